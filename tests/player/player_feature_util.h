#pragma once
// Helpers for the player feature tests: a connection that records the named
// requests sent, with their arguments.
#include <string>
#include <vector>

#include "core/rpc_msg.h"
#include "core/net_client.h"

namespace playertest {

class RequestLog final : public IConnection {
public:
    std::vector<std::string> frames;
    int32_t Send(const void* data, uint32_t length) override
    {
        frames.emplace_back(static_cast<const char*>(data), length);
        return 1;
    }
    uint8_t* Receive(uint32_t* length) override
    {
        *length = 0;
        return nullptr;
    }
    int32_t SendRaw(const void*, uint32_t) override { return 0; }
    uint8_t* ReceiveBytes(uint32_t) override { return nullptr; }
    void Close() override {}
    int32_t IsConnected() override { return 1; }
    void GetPeerAddress(const char** a, uint16_t* p) override { *a = ""; *p = 0; }
    void GetLocalAddress(const char** a, uint16_t* p) override { *a = ""; *p = 0; }

    // The names of the requests sent, joined by ";".
    std::string Names() const
    {
        std::string out;
        for (const auto& f : frames)
            out += (out.empty() ? "" : ";") + std::string(f.c_str() + 1);
        return out;
    }
    // The argument bytes of request i.
    std::string Args(size_t i) const { return i < frames.size() ? frames[i].substr(kRpcHeaderBytes) : ""; }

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
