#pragma once
// Helpers for the player feature tests: a connection that records the named
// requests sent, with their arguments.
#include <string>
#include <vector>

#include "core/rpc_msg.h"
#include "tests/support/fakes/recording_connection.h"

namespace playertest {

class RequestLog final : public zktest::RecordingConnection {
public:
    static RequestLog*& Current()
    {
        static RequestLog* current = nullptr;
        return current;
    }
    void Install()
    {
        Current() = this;
        SSetRequestConnectionSource([]() -> IConnection* { return Current(); });
    }
    ~RequestLog() override
    {
        if (Current() == this) {
            Current() = nullptr;
            SSetRequestConnectionSource(nullptr);
        }
    }
};

// 'i' / 'u' tagged values as the request carries them.
inline std::string TaggedInt(char tag, uint32_t v)
{
    std::string s(1, tag);
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

} // namespace playertest
