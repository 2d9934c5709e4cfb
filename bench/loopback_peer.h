#pragma once
// The far end of a loopback TCP connection for the network benchmarks: a
// listener that hands out the server end of one connection, a thread that
// keeps writing whole frames to it, and the baseline reader that the
// client's own receive path is measured against.
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct Loopback {
    int listenFd = -1;
    uint16_t port = 0;

    Loopback()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listenFd, 8);
        socklen_t len = sizeof a;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Loopback() { ::close(listenFd); }
    int Accept() { return ::accept(listenFd, nullptr, nullptr); }
};

// Writes frames of `body` bytes (4-byte length word, then the body, whose
// first byte is `firstByte`) to `fd` as fast as the reader takes them, until
// stopped: the destructor shuts the socket down to end a blocked send.
class FrameSender {
public:
    FrameSender(int fd, uint32_t body, uint8_t firstByte = 0x5a) : m_fd(fd)
    {
        // About 64 KB of whole frames per send.
        std::string frame(4 + body, '\x5a');
        frame[0] = static_cast<char>(body);
        frame[1] = static_cast<char>(body >> 8);
        frame[2] = frame[3] = 0;
        if (body > 0)
            frame[4] = static_cast<char>(firstByte);
        while (m_batch.size() + frame.size() <= 65536 || m_batch.empty())
            m_batch += frame;
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                size_t off = 0;
                while (off < m_batch.size() && !m_stop.load()) {
                    ssize_t n = ::send(m_fd, m_batch.data() + off, m_batch.size() - off, MSG_NOSIGNAL);
                    if (n <= 0)
                        return;
                    off += static_cast<size_t>(n);
                }
            }
        });
    }
    ~FrameSender()
    {
        m_stop.store(true);
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }

private:
    int m_fd;
    std::string m_batch;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The baseline: a plain blocking TCP client that cuts whole frames out of
// what recv returns, in one 1 MB buffer.
class RawFrameReader {
public:
    explicit RawFrameReader(uint16_t port) : m_buffer(1 << 20)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawFrameReader()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }
    RawFrameReader(const RawFrameReader&) = delete;
    RawFrameReader& operator=(const RawFrameReader&) = delete;

    bool Connected() const { return m_connected; }

    // The body of the next whole frame, valid until the next call; false
    // when recv fails.
    bool Next(const uint8_t** body, uint32_t* length)
    {
        for (;;) {
            if (m_end - m_begin >= 4) {
                const uint8_t* p = m_buffer.data() + m_begin;
                const uint32_t n = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                if (m_end - m_begin >= 4 + n) {
                    *body = p + 4;
                    *length = n;
                    m_begin += 4 + n;
                    return true;
                }
            }
            if (m_begin == m_end) {
                m_begin = m_end = 0;
            } else if (m_buffer.size() - m_end < 65536) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
                m_end -= m_begin;
                m_begin = 0;
            }
            const ssize_t got = ::recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, 0);
            if (got <= 0)
                return false;
            m_end += static_cast<size_t>(got);
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0, m_end = 0;
};
