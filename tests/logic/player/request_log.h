#pragma once
// The player tests with a server connection that keeps every named request
// the player's members send, decoded as "Name i5 u7 sText".
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/player/player_test_util.h"

namespace playertest {

// One named request as text; "?" marks bytes that are not a request.
inline std::string DecodeRequest(const std::vector<uint8_t>& m)
{
    if (m.size() < 33 || m[0] != 0)
        return "?";
    std::string out(reinterpret_cast<const char*>(m.data() + 1), strnlen(reinterpret_cast<const char*>(m.data() + 1), 32));
    size_t at = 33;
    while (at < m.size()) {
        const uint8_t tag = m[at];
        if ((tag == 'i' || tag == 'u') && at + 5 <= m.size()) {
            const uint32_t v = LoadLe32(m.data() + at + 1);
            out += ' ';
            out += static_cast<char>(tag);
            out += tag == 'i' ? std::to_string(static_cast<int32_t>(v)) : std::to_string(v);
            at += 5;
        } else if (tag == 's' && at + 3 <= m.size()) {
            const uint32_t len = LoadLe16(m.data() + at + 1);
            if (at + 4 + len > m.size())
                return out + " ?";
            out += " s" + std::string(reinterpret_cast<const char*>(m.data() + at + 3), len);
            at += 4 + len;
        } else {
            return out + " ?";
        }
    }
    return out;
}

class PlayerRequests : public PlayerCore {
protected:
    void SetUp() override
    {
        PlayerCore::SetUp();
        SSetServerConnection(&connection);
    }
    void TearDown() override
    {
        SSetServerConnection(nullptr);
        PlayerCore::TearDown();
    }
    // The requests sent since the last call.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const auto& m : connection.sent)
            out.push_back(DecodeRequest(m));
        connection.sent.clear();
        return out;
    }

    coretest::FakeConnection connection;
};

} // namespace playertest
