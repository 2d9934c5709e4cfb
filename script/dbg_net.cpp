/*
 * Carries the script debugger's traffic over TCP on a POSIX system. A listening server hands out
 * non-blocking connections. Each connection exchanges frames made of a 2-byte little-endian length
 * followed by 1 to 65,535 payload bytes. Send writes the header and payload with a bounded wait.
 * Receive returns at most one whole frame per call and leaves partial data in the socket until it
 * is complete. Both objects live on the heap and are freed by their own Close or Release.
 */
#include "script/dbg_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/byte_order.h"
#include "sys/clock.h"

namespace {

// Large socket buffers absorb the bursts of stack and variable texts that a
// break sends.
constexpr int kSocketBufferBytes = 1048576;
constexpr uint32_t kMaxFrame = 65535;

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    // The existing status flags are kept, and only O_NONBLOCK is added.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool WouldBlock(int err)
{
    // EINTR is handled like a full buffer: the operation is simply tried again later.
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

// True when the peer has shut its side: the bytes still queued are all
// that will ever come.
bool PeerHasClosed(int fd)
{
    // A zero timeout makes this a check that never waits; POLLRDHUP reports that the peer shut its
    // writing side.
    pollfd pfd{fd, POLLRDHUP, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace

// ---------------------------------------------------------------- connection

SScriptDbgNetConnection::SScriptDbgNetConnection(int fd) : m_fd(fd) {}

SScriptDbgNetConnection::~SScriptDbgNetConnection()
{
    // A negative descriptor means there is nothing to close.
    if (m_fd >= 0)
        ::close(m_fd);
}

void SScriptDbgNetConnection::Close()
{
    // The object frees itself, so the caller must drop its pointer right after Close.
    delete this;
}

bool SScriptDbgNetConnection::Send(const void* data, uint32_t length)
{
    // Empty frames, and frames too long for the 16-bit header, are refused before anything is
    // written.
    if (!data || length == 0 || length > kMaxFrame || !m_connected)
        return false;
    uint8_t header[2];
    StoreLe16(header, uint16_t(length));
    struct Piece {
        const uint8_t* p;
        size_t n;
    } pieces[2] = {{header, 2}, {static_cast<const uint8_t*>(data), length}};

    // The socket stays non-blocking; waiting for room is bounded, so a peer
    // that stops reading cannot hold the caller (the script thread) forever.
    const uint32_t start = plat::TickCount();
    for (Piece& piece : pieces) {
        while (piece.n > 0) {
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
            // that would end the process.
            const ssize_t sent = ::send(m_fd, piece.p, piece.n, MSG_NOSIGNAL);
            if (sent > 0) {
                piece.p += sent;
                piece.n -= static_cast<size_t>(sent);
                continue;
            }
            // Any error other than a full buffer ends the connection.
            if (sent < 0 && !WouldBlock(errno)) {
                MarkDisconnected();
                return false;
            }
            const uint32_t waited = plat::TicksSince(plat::TickCount(), start);
            if (waited >= m_sendTimeoutMs) {
                // Part of a frame may be out: the stream cannot be resumed.
                MarkDisconnected();
                return false;
            }
            pollfd pfd{m_fd, POLLOUT, 0};
            // Each wait lasts at most 100 ms and never runs past the timeout: with 500 ms allowed
            // and 430 already waited, the poll waits 70.
            const uint32_t left = m_sendTimeoutMs - waited;
            ::poll(&pfd, 1, static_cast<int>(left < 100 ? left : 100));
        }
    }
    return true;
}

uint32_t SScriptDbgNetConnection::Receive(void* buffer, uint32_t capacity)
{
    if (!buffer || capacity == 0 || !m_connected)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (!m_inFrame) {
        uint8_t header[2];
        // Peeking leaves a lone first header byte in the socket, so the header is consumed only
        // once both bytes have arrived.
        const ssize_t n = ::recv(m_fd, header, 2, MSG_PEEK);
        // A zero return from recv means the peer shut down in an orderly way.
        if (n == 0 || (n < 0 && !WouldBlock(errno))) {
            MarkDisconnected();
            return 0;
        }
        if (n < 2) {
            if (PeerHasClosed(m_fd))
                MarkDisconnected();
            return 0;
        }
        if (::recv(m_fd, header, 2, 0) != 2) {
            MarkDisconnected();
            return 0;
        }
        m_frameLength = LoadLe16(header);
        // m_inFrame records that the header was consumed, so later calls wait for the body without
        // reading a new header.
        m_inFrame = true;
    }
    // A zero-length frame is consumed and reported as 0, the same as when no data is waiting.
    if (m_frameLength == 0) {
        m_inFrame = false;
        return 0;
    }
    if (m_frameLength > capacity) {
        // The frame could never be taken; waiting for it would stall the
        // connection for good.
        MarkDisconnected();
        return 0;
    }
    // The body is peeked first so that a partly arrived frame stays queued: 300 bytes of a
    // 512-byte frame give 0 now, and a later call returns all 512.
    const ssize_t n = ::recv(m_fd, out, m_frameLength, MSG_PEEK);
    if (n == 0 || (n < 0 && !WouldBlock(errno))) {
        MarkDisconnected();
        return 0;
    }
    if (n < static_cast<ssize_t>(m_frameLength)) {
        if (PeerHasClosed(m_fd))
            MarkDisconnected();
        return 0;
    }
    if (::recv(m_fd, out, m_frameLength, 0) != static_cast<ssize_t>(m_frameLength)) {
        MarkDisconnected();
        return 0;
    }
    m_inFrame = false;
    return m_frameLength;
}

// ---------------------------------------------------------------- listener

SScriptDbgNetServer* SCreateScriptDbgNetServer()
{
    // The caller frees the server with Release.
    return new SScriptDbgNetServer();
}

SScriptDbgNetServer::~SScriptDbgNetServer()
{
    Close();
}

void SScriptDbgNetServer::Release()
{
    delete this;
}

bool SScriptDbgNetServer::Listen(const char* address, uint16_t port)
{
    // A server holds one listening socket at a time, and the address must be IPv4 dotted text.
    if (m_fd >= 0 || !address)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address, &sa.sin_addr) != 1)
        return false;
    // Close-on-exec: a child process must not keep the port or a debugger's
    // connection alive.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while an older connection on it is still in
    // TIME_WAIT.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 || !SetNonBlocking(fd) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    // m_fd is set only after every step has succeeded, so a failed Listen leaves the server not
    // listening.
    m_fd = fd;
    return true;
}

void SScriptDbgNetServer::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

IScriptDbgNetConnection* SScriptDbgNetServer::Accept()
{
    if (m_fd < 0)
        return nullptr;
    for (;;) {
        // With the listening socket non-blocking, an empty queue makes accept4 fail and null is
        // returned; the new socket is made non-blocking and close-on-exec in the same call.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call, or a connection aborted before it was taken, is retried with
            // the next pending one.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return nullptr;
        }
        // Failures to set the buffer sizes are ignored, and the connection then runs with the
        // default sizes.
        const int size = kSocketBufferBytes;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        return new SScriptDbgNetConnection(fd);
    }
}

uint16_t SScriptDbgNetServer::LocalPort() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 0;
    // After binding port 0, this reports the port the system picked; it is 0 when not listening.
    return ntohs(sa.sin_port);
}

std::string SScriptDbgNetServer::LocalAddress() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text))
        return {};
    // The result is empty when not listening or when the address cannot be formatted.
    return text;
}
