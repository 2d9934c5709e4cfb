#pragma once
// Server messages built by a test peer's codec in tools/ from their JSON
// form ({"msg": N, ...} of one kind), all of them in one run of the peer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_modules.h"
#include "tests/support/test_support.h"

namespace worldtest {

inline std::vector<std::vector<uint8_t>> EncodeWithPeer(const std::string& tool, const std::string& kind,
                                                        const std::vector<std::string>& messages)
{
    std::string input;
    for (const std::string& m : messages)
        input += "{\"" + kind + "\": " + m + "}\n";
    const zktest::CommandResult r = zktest::RunTool(tool, {"encode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& hex : zktest::Lines(r.out)) {
        EXPECT_EQ(hex.rfind("bad", 0), std::string::npos) << hex;
        const std::string raw = zktest::FromHex(hex);
        out.emplace_back(raw.begin(), raw.end());
    }
    EXPECT_EQ(out.size(), messages.size());
    return out;
}

// Frames the client sent, one line each as a peer's command reads them
// (`tool` `command`, for example game_wire.py decode-request); the frames
// are taken. No frames, no run of the peer.
template <class Frame>
std::vector<std::string> DecodeWithPeer(const std::string& tool, const std::string& command, std::vector<Frame>* frames)
{
    std::string input;
    for (const Frame& f : *frames)
        input += zktest::ToHex(std::string(f.begin(), f.end())) + "\n";
    frames->clear();
    if (input.empty())
        return {};
    const zktest::CommandResult r = zktest::RunTool(tool, {command}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

// Hands a message to a module in a buffer of exactly its length, so a read
// past the end is caught by the address sanitizer; the module's answer.
inline int SendExact(IClientLogicModule& module, const std::vector<uint8_t>& m)
{
    auto exact = std::make_unique<uint8_t[]>(m.size());
    if (!m.empty())
        std::memcpy(exact.get(), m.data(), m.size());
    return module.OnMessage(exact.get(), static_cast<uint32_t>(m.size()));
}

} // namespace worldtest
