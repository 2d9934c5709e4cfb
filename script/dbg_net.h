#pragma once
// The socket layer of the script debugger: a TCP listener and the framed
// connections it accepts. A frame is an unsigned 16-bit little-endian payload
// length followed by the payload.
#include <cstddef>
#include <cstdint>
#include <string>

// One debugger connection. It belongs to one thread at a time (the server's
// worker until a debugger attaches, then the script thread); it is not
// reference counted: Close deletes it.
class IScriptDbgNetConnection {
public:
    // False once the peer closed the connection, a receive or send failed, a
    // send timed out or a frame did not fit the receiver's buffer.
    virtual bool IsConnected() = 0;
    // Sends one frame; false for an empty or null payload, one above 65,535
    // bytes, or when the whole frame could not be sent in time (the
    // connection is then marked disconnected).
    virtual bool Send(const void* data, uint32_t length) = 0;
    // Takes one whole frame into `buffer` and answers its length; 0 when no
    // whole frame is there yet. Never blocks.
    virtual uint32_t Receive(void* buffer, uint32_t capacity) = 0;
    // Closes the socket and deletes the object.
    virtual void Close() = 0;
protected:
    virtual ~IScriptDbgNetConnection() = default;
};

class IScriptDbgNetServer {
public:
    // Listens on a dotted IPv4 address and a port (0: any free port).
    virtual bool Listen(const char* address, uint16_t port) = 0;
    virtual void Close() = 0;
    // One waiting connection, or null.
    virtual IScriptDbgNetConnection* Accept() = 0;
    // Closes and deletes the listener.
    virtual void Release() = 0;
protected:
    virtual ~IScriptDbgNetServer() = default;
};

class SScriptDbgNetConnection final : public IScriptDbgNetConnection {
public:
    // Takes a connected non-blocking socket.
    explicit SScriptDbgNetConnection(int fd);
    SScriptDbgNetConnection(const SScriptDbgNetConnection&) = delete;
    SScriptDbgNetConnection& operator=(const SScriptDbgNetConnection&) = delete;

    bool IsConnected() override { return m_connected; }
    bool Send(const void* data, uint32_t length) override;
    uint32_t Receive(void* buffer, uint32_t capacity) override;
    void Close() override;

    // The longest a Send may wait for a peer that does not read.
    static constexpr uint32_t kDefaultSendTimeoutMs = 5000;
    void SetSendTimeout(uint32_t ms) { m_sendTimeoutMs = ms; }

private:
    ~SScriptDbgNetConnection() override;
    void MarkDisconnected() { m_connected = false; }

    int m_fd;
    bool m_connected = true;
    bool m_inFrame = false;
    uint32_t m_frameLength = 0;
    uint32_t m_sendTimeoutMs = kDefaultSendTimeoutMs;
};

class SScriptDbgNetServer final : public IScriptDbgNetServer {
public:
    SScriptDbgNetServer() = default;
    SScriptDbgNetServer(const SScriptDbgNetServer&) = delete;
    SScriptDbgNetServer& operator=(const SScriptDbgNetServer&) = delete;

    bool Listen(const char* address, uint16_t port) override;
    void Close() override;
    IScriptDbgNetConnection* Accept() override;
    void Release() override;

    // The bound port and address ("a.b.c.d"), 0 and "" when not listening.
    uint16_t LocalPort() const;
    std::string LocalAddress() const;

private:
    ~SScriptDbgNetServer() override;
    int m_fd = -1;
};

// A listener with no socket yet.
SScriptDbgNetServer* SCreateScriptDbgNetServer();
