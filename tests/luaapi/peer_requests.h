#pragma once
// The named requests a test caught, as the game-protocol peer
// (tools/game_wire.py) reads them: one "ok NAME VALUES" line each.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace zkluaapi_test {

// Decodes the frames and empties the list; nothing for no frames.
inline std::vector<std::string> PeerReads(std::vector<std::string>& frames)
{
    std::string input;
    for (const std::string& f : frames)
        input += zktest::ToHex(f) + "\n";
    frames.clear();
    if (input.empty())
        return {};
    const zktest::CommandResult r = zktest::RunTool("game_wire.py", {"decode-request"}, input);
    EXPECT_EQ(r.exitCode, 0);
    return zktest::Lines(r.out);
}

} // namespace zkluaapi_test
