#pragma once
// What the client sent, read back by the auction house's peer
// (tools/auction_codec.py): one JSON line a message.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace auctiontest {

using Lines = std::vector<std::string>;

// The frames as the peer decodes them (client message 20 or a named
// request); the frames are emptied.
inline Lines DecodeSent(std::vector<std::string>& frames)
{
    std::string input;
    for (const std::string& f : frames)
        input += zktest::ToHex(f) + "\n";
    frames.clear();
    if (input.empty())
        return {};
    const zktest::CommandResult r = zktest::RunTool("auction_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

// The system message a refused request shows.
inline Lines Shown(const std::string& text)
{
    return text.empty() ? Lines{} : Lines{"OnPlayerEvent.RuntimeMessage " + text + " 2000 1"};
}

} // namespace auctiontest
