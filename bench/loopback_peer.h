#pragma once
// The far end of a loopback TCP connection for the network benchmarks: a
// listener that hands out the server end of one connection, and a thread
// that keeps writing whole frames to it.
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <string>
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
