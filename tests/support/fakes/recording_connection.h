#pragma once
// A game connection that keeps every frame sent on it and receives nothing;
// the named requests' connection for tests that check what the client asks
// of the server.
#include <cstdint>
#include <string>
#include <vector>

#include "core/net_client.h"
#include "core/rpc_msg.h"

namespace zktest {

class RecordingConnection : public IConnection {
public:
    // The bytes of each frame sent, oldest first.
    std::vector<std::string> frames;
    // Refuses every frame (Send answers 0) while set.
    bool refuse = false;

    int32_t Send(const void* data, uint32_t length) override
    {
        if (refuse)
            return 0;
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
    void GetPeerAddress(const char** a, uint16_t* p) override { *a = "", *p = 0; }
    void GetLocalAddress(const char** a, uint16_t* p) override { *a = "", *p = 0; }

    // The request name of frame i (the text after the header's first byte).
    std::string Name(size_t i) const
    {
        if (i >= frames.size() || frames[i].size() < 2)
            return {};
        return std::string(frames[i].c_str() + 1);
    }
    // The request names of the frames sent, joined by ";".
    std::string Names() const
    {
        std::string out;
        for (size_t i = 0; i < frames.size(); ++i)
            out += (i == 0 ? "" : ";") + Name(i);
        return out;
    }
    // The argument bytes of request i.
    std::string Args(size_t i) const
    {
        return i < frames.size() && frames[i].size() >= kRpcHeaderBytes ? frames[i].substr(kRpcHeaderBytes) : "";
    }
};

// Makes a connection the named requests' connection for the scope.
class ScopedRequestConnection {
public:
    explicit ScopedRequestConnection(IConnection* connection)
    {
        Current() = connection;
        SSetRequestConnectionSource([]() -> IConnection* { return Current(); });
    }
    ~ScopedRequestConnection()
    {
        Current() = nullptr;
        SSetRequestConnectionSource(nullptr);
    }
    ScopedRequestConnection(const ScopedRequestConnection&) = delete;
    ScopedRequestConnection& operator=(const ScopedRequestConnection&) = delete;

private:
    static IConnection*& Current()
    {
        static IConnection* current = nullptr;
        return current;
    }
};

} // namespace zktest
