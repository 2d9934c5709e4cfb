#include "core/net_client.h"

#include "base/compressor.h"
#include "base/locks.h"
#include "base/log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/game_peer.h"
#include "tests/support/test_support.h"

namespace {

using zktest::GamePeer;
using zktest::WaitUntil;

struct ReleaseClient {
    void operator()(SClient* c) const { c->Release(); }
};
using ClientPtr = std::unique_ptr<SClient, ReleaseClient>;

ClientPtr MakeClient(uint32_t recvRing = kNetRecvRingBytes, uint32_t slots = kNetSlotCount)
{
    ClientPtr client(new SClient());
    EXPECT_EQ(1, client->Init(kNetSendRingBytes, recvRing, kNetMaxMessageBytes, slots));
    return client;
}

using zktest::ToHex;

// Polls Receive until a frame comes; its body as hex, or "timeout".
std::string ReceiveHex(IConnection* c, int ms = 5000, int* nullsBefore = nullptr)
{
    std::string out = "timeout";
    WaitUntil(
        [&] {
            uint32_t n = 0;
            uint8_t* body = c->Receive(&n);
            if (body == nullptr) {
                if (nullsBefore)
                    ++*nullsBefore;
                return false;
            }
            out = ToHex(body, n);
            return true;
        },
        ms);
    return out;
}

// The client's own threads (a sanitizer may run threads of its own).
int CountThreads() { return SThread::LiveThreads(); }

// A plain loopback listener for tests that need no protocol.
class Listener {
public:
    explicit Listener(bool listenNow = true, int backlog = 16)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (listenNow)
            Listen(backlog);
    }
    ~Listener()
    {
        for (int fd : m_accepted)
            ::close(fd);
        ::close(m_fd);
    }
    void Listen(int backlog) { ::listen(m_fd, backlog); }
    uint16_t port() const { return m_port; }
    // Accepts one connection (waiting up to `ms`); -1 when none came.
    int Accept(int ms = 5000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return -1;
        int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd >= 0)
            m_accepted.push_back(fd);
        return fd;
    }
    // Closes an accepted connection with a reset (a zero linger).
    void Reset(int fd)
    {
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
        m_accepted.erase(std::find(m_accepted.begin(), m_accepted.end(), fd));
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<int> m_accepted;
};

// Reads exactly n bytes from a blocking socket (or fewer on close/time-out).
std::string ReadExactly(int fd, size_t n, int ms = 5000)
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char buf[65536];
        ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0)
            break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

int64_t MillisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// ---------------------------------------------------------------------------
// Set-up and shutdown

TEST(NetClientInit, RefusesRingsThatCannotHoldTwoMessages)
{
    struct Case {
        uint32_t send, recv, max;
        int32_t result;
    } cases[] = {
        {65536, 1048576, 8192, 1},
        {2 * 8192 + 4, 1048576, 8192, 0},   // send ring not larger than 2 * max + 4
        {2 * 8192 + 5, 1048576, 8192, 1},
        {65536, 2 * 8192 + 4, 8192, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.send << "/" << c.recv << "/" << c.max);
        ClientPtr client(new SClient());
        EXPECT_EQ(c.result, client->Init(c.send, c.recv, c.max, 2));
        EXPECT_EQ(c.result ? 2u : 0u, client->SlotCount());
        EXPECT_EQ(c.result != 0, client->IsRunning());
    }
}

TEST(NetClientInit, ThreadsStartWithInitAndAreJoinedByShutdown)
{
    const int before = CountThreads();
    ClientPtr client(new SClient());
    ASSERT_EQ(1, client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, 5));
    EXPECT_EQ(before + 2, CountThreads());
    EXPECT_EQ(0, client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, 5))
        << "a running client refuses a second Init";

    client->Shutdown();
    EXPECT_EQ(before, CountThreads());
    EXPECT_EQ(0u, client->SlotCount());
    EXPECT_EQ(nullptr, client->Connect("127.0.0.1", 1, 1)) << "no slots after Shutdown";
    client->Shutdown();   // a second Shutdown does nothing

    // A failed Init starts no thread and leaves nothing behind.
    EXPECT_EQ(0, client->Init(100, 100, 8192, 5));
    EXPECT_EQ(before, CountThreads());
    // And the client can be set up again.
    EXPECT_EQ(1, client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, 1));
    EXPECT_EQ(before + 2, CountThreads());
}

TEST(NetClientInit, CreateClientUsesTheStandardSizes)
{
    IClient* client = SCreateClient();
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(5u, static_cast<SClient*>(client)->SlotCount());
    EXPECT_EQ(1, client->AddRef());
    EXPECT_EQ(1, client->GetRefCount());
    client->Shutdown();
    EXPECT_EQ(0, client->Release());
}

// ---------------------------------------------------------------------------
// Slots and addresses

TEST(NetClientSlots, SixthConnectFailsUntilASlotIsClosed)
{
    Listener listener;
    ClientPtr client = MakeClient();
    std::vector<IConnection*> connections;
    for (int i = 0; i < 5; ++i) {
        IConnection* c = client->Connect("127.0.0.1", listener.port(), 0);
        ASSERT_NE(nullptr, c) << i;
        EXPECT_EQ(1, c->IsConnected());
        connections.push_back(c);
    }
    EXPECT_EQ(nullptr, client->Connect("127.0.0.1", listener.port(), 0));
    EXPECT_EQ(EBUSY, SNetLastConnectError());
    EXPECT_EQ(nullptr, client->Connect("127.0.0.1", listener.port(), 1));

    connections[2]->Close();
    IConnection* again = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (again = client->Connect("127.0.0.1", listener.port(), 0)); }));
    EXPECT_EQ(connections[2], again) << "the closed slot is reused";
    EXPECT_EQ(0, SNetLastConnectError());
}

TEST(NetClientSlots, FailedImmediateConnectFreesItsSlot)
{
    Listener closed(false);   // bound, not listening: connects are refused
    ClientPtr client = MakeClient(kNetRecvRingBytes, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nullptr, client->Connect("127.0.0.1", closed.port(), 0));
        EXPECT_EQ(ECONNREFUSED, SNetLastConnectError());
    }
    EXPECT_EQ(nullptr, client->Connect("not an address", 80, 0));
    EXPECT_EQ(EINVAL, SNetLastConnectError());

    Listener open;
    EXPECT_NE(nullptr, client->Connect("127.0.0.1", open.port(), 0)) << "the one slot is still free";
    EXPECT_EQ(0, SNetLastConnectError());
    client->Shutdown();
    EXPECT_EQ(nullptr, client->Connect("127.0.0.1", open.port(), 0));
    EXPECT_EQ(ESHUTDOWN, SNetLastConnectError());
}

// The reason of a failed connect, as the login's log line gives it: the
// client's own cases in words of their own, the system's in its words.
TEST(NetClientSlots, ConnectFailureReasonsReadAsTheUserSeesThem)
{
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ECONNREFUSED, "connection refused (nothing listens at that port)"},
        {ETIMEDOUT, "no answer within the connect time-out"},
        {EINVAL, "the address is not a dotted IPv4 address"},
        {EBUSY, "every connection slot is in use"},
        {ESHUTDOWN, "the network client is not running"},
        {ENETUNREACH, std::strerror(ENETUNREACH)},
        {EHOSTUNREACH, std::strerror(EHOSTUNREACH)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, SNetConnectErrorText(c.error)) << c.error;
}

TEST(NetClientSlots, AddressesBeforeAndAfterConnecting)
{
    Listener closed(false);
    ClientPtr client = MakeClient();
    const char* text = nullptr;
    uint16_t port = 0;

    // Connect later to an address that never answers: the text given, cut.
    IConnection* pending = client->Connect("127.0.0.1-and-a-long-tail", closed.port(), 1);
    ASSERT_NE(nullptr, pending);
    pending->GetPeerAddress(&text, &port);
    EXPECT_STREQ("127.0.0.1-and-a-lon", text);
    EXPECT_EQ(19u, std::strlen(text));
    EXPECT_EQ(closed.port(), port);
    pending->GetLocalAddress(&text, &port);
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, port);
    EXPECT_EQ(0, pending->IsConnected());
    pending->Close();

    Listener open;
    IConnection* c = client->Connect("127.0.0.1", open.port(), 0);
    ASSERT_NE(nullptr, c);
    c->GetPeerAddress(&text, &port);
    EXPECT_STREQ("127.0.0.1", text);
    EXPECT_EQ(open.port(), port);
    c->GetLocalAddress(&text, &port);
    EXPECT_STREQ("127.0.0.1", text);
    EXPECT_NE(0, port);
    EXPECT_NE(open.port(), port);
    EXPECT_EQ(1, c->AddRef());
    EXPECT_EQ(0, c->Release()) << "connections are not counted";
    EXPECT_EQ(1, c->IsConnected());
}

// ---------------------------------------------------------------------------
// Frames in both directions

TEST(NetClientFrames, SendLimitIsTheLargestMessageWithItsLengthWord)
{
    GamePeer server(R"({"steps": [{"expect": {}, "count": 2}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ClientPtr client = MakeClient();
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);

    std::string big(8188, '\0'), tooBig(8189, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = tooBig[i] = static_cast<char>(i * 7);
    EXPECT_EQ(1, c->Send(big.data(), 8188));
    EXPECT_EQ(0, c->Send(tooBig.data(), 8189));
    EXPECT_EQ(1, c->Send("\x01\x02\x03\x04\x05", 5));

    ASSERT_TRUE(server.WaitRecord("c0 done")) << server.Record();
    std::vector<std::string> hex = server.ReceivedHex();
    ASSERT_EQ(2u, hex.size());
    EXPECT_EQ(ToHex(reinterpret_cast<const uint8_t*>(big.data()), 8188), hex[0]);
    EXPECT_EQ("0102030405", hex[1]);
}

TEST(NetClientFrames, SendRingFullRefusesWholeFramesOnly)
{
    Listener closed(false);
    ClientPtr client = MakeClient();
    IConnection* c = client->Connect("127.0.0.1", closed.port(), 1);   // never drains
    ASSERT_NE(nullptr, c);
    std::string body(8000, 'x');
    int sent = 0;
    while (c->Send(body.data(), 8000))
        ++sent;
    // Capacity 65,536 - 8,192 - 4 = 57,340, one byte kept free: seven frames.
    EXPECT_EQ(7, sent);
    EXPECT_EQ(1, c->Send(body.data(), 57339 - 7 * 8004 - 4)) << "the exact rest still fits";
    EXPECT_EQ(0, c->Send("", 0)) << "not even an empty frame after that";
    c->Close();
}

TEST(NetClientFrames, FrameSplitByteByByteArrivesWhole)
{
    // A 300-byte frame, an empty frame and a ping reply, one byte per write.
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += "0123456789abcdef"[i % 16];
    GamePeer server(R"({"steps": [{"send": [{"body": ")" + body +
                    R"("}, {"body": ""}, {"ping_reply": 305419896}], "split": "bytes", "gap_ms": 1}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ClientPtr client = MakeClient();
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);

    int nulls = 0;
    EXPECT_EQ(body, ReceiveHex(c, 10000, &nulls));
    EXPECT_GT(nulls, 10) << "the partial frame was never handed out";
    EXPECT_EQ("0178563412", ReceiveHex(c, 10000)) << "the empty frame is consumed silently";
    uint32_t n = 99;
    EXPECT_EQ(nullptr, c->Receive(&n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(1, c->IsConnected());
}

// Checks the numbered frames of game_server.py: sequence from `next`.
void CheckNumbered(const uint8_t* p, uint32_t n, uint32_t* next)
{
    ASSERT_GE(n, 4u);
    uint32_t seq = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    ASSERT_EQ(*next, seq);
    for (uint32_t i = 4; i < n; ++i)
        ASSERT_EQ(static_cast<uint8_t>(seq + i), p[i]) << "frame " << seq << " byte " << i;
    ++*next;
}

TEST(NetClientFrames, FramesAcrossTheEndOfTheRingArriveWhole)
{
    // A receive ring of 20,000 bytes (capacity 11,804): almost every frame
    // of up to 8,192 bytes wraps somewhere in 600 frames.
    GamePeer server(R"({"steps": [{"send": [{"numbered": {"count": 600, "min": 4, "max": 8192, "seed": 7}}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ClientPtr client = MakeClient(20000);
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);

    uint32_t next = 0;
    WaitUntil(
        [&] {
            uint32_t n = 0;
            while (uint8_t* p = c->Receive(&n)) {
                CheckNumbered(p, n, &next);
                if (testing::Test::HasFatalFailure())
                    return true;
            }
            return next == 600;
        },
        20000);
    EXPECT_EQ(600u, next);
    EXPECT_EQ(1, c->IsConnected());
}

TEST(NetClientFrames, AFullReceiveRingLosesNothing)
{
    // 300 KB against a ring of 20,000 bytes that nobody reads for a while:
    // the rest waits in the socket until the logic side takes frames out.
    GamePeer server(R"({"steps": [{"send": [{"numbered": {"count": 150, "min": 1000, "max": 3000, "seed": 3}}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ClientPtr client = MakeClient(20000);
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    uint32_t next = 0;
    WaitUntil(
        [&] {
            uint32_t n = 0;
            while (uint8_t* p = c->Receive(&n))
                CheckNumbered(p, n, &next);
            return next == 150 || testing::Test::HasFatalFailure();
        },
        20000);
    EXPECT_EQ(150u, next);
}

TEST(NetClientFrames, LengthWordAboveTheLargestMessageClosesTheConnection)
{
    struct Case {
        uint32_t length;
        bool closes;
    } cases[] = {{8192, false}, {8193, true}, {0xFFFFFFFFu, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        std::string tail = k.closes ? R"({"raw": "00112233"})" : R"({"raw": ")" + std::string(2 * 8192, 'a') + R"("})";
        GamePeer server(R"({"steps": [{"send": [{"ping_reply": 1}, {"length_word": )" +
                        std::to_string(k.length) + "}, " + tail + R"(, {"ping_reply": 2}]}]})");
        ASSERT_TRUE(server.ok()) << server.error();
        ClientPtr client = MakeClient();
        IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
        ASSERT_NE(nullptr, c);

        EXPECT_EQ("0101000000", ReceiveHex(c));
        if (k.closes) {
            EXPECT_EQ("timeout", ReceiveHex(c, 300));
            EXPECT_EQ(0, c->IsConnected()) << "an out-of-step stream is not reported connected";
            EXPECT_EQ("the server sent a frame length of " + std::to_string(k.length) +
                          " bytes, more than the largest message of 8192 bytes",
                      SNetConnectionEndText(c));
            EXPECT_TRUE(server.WaitRecord("c0 peer-closed")) << "the socket is really closed";
        } else {
            EXPECT_EQ(std::string(2 * 8192, 'a'), ReceiveHex(c));
            EXPECT_EQ("0102000000", ReceiveHex(c));
            EXPECT_EQ(1, c->IsConnected());
        }
    }
}

TEST(NetClientFrames, PeerCloseIsSeenAndTheSlotStaysTakenUntilClose)
{
    // The second connection is left open by the server, so that its state
    // right after the connect does not race with a close from the peer.
    GamePeer server(R"({"connections": [{"steps": [{"send": [{"ping_reply": 9}]}, {"close": true}]},
                                        {"steps": [{"wait_close": true}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ClientPtr client = MakeClient(kNetRecvRingBytes, 1);
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);

    EXPECT_TRUE(WaitUntil([&] { return c->IsConnected() == 0; }));
    EXPECT_EQ("the server closed the connection", SNetConnectionEndText(c));
    EXPECT_EQ("0109000000", ReceiveHex(c, 100)) << "what came before the close is kept";
    EXPECT_EQ(1, c->Send("x", 1)) << "sending into the ring still works";
    EXPECT_EQ(nullptr, client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0))
        << "the slot belongs to its owner until Close";

    c->Close();
    IConnection* again = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return (again = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0));
    }));
    uint32_t n = 0;
    EXPECT_EQ(nullptr, again->Receive(&n)) << "the reused slot starts with empty rings";
    EXPECT_EQ(1, again->IsConnected());
    EXPECT_EQ("the connection ended", SNetConnectionEndText(again)) << "the reused slot forgot the old reason";
}

// A peer that resets the connection (a close with a zero linger): the
// reason is the socket's error.
TEST(NetClientFrames, AResetConnectionNamesTheSocketsError)
{
    Listener listener;
    ClientPtr client = MakeClient();
    IConnection* c = client->Connect("127.0.0.1", listener.port(), 0);
    ASSERT_NE(nullptr, c);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    listener.Reset(peer);
    ASSERT_TRUE(WaitUntil([&] { return c->IsConnected() == 0; }));
    EXPECT_EQ(SErrnoText(ECONNRESET), SNetConnectionEndText(c));
    c->Close();
}

// The logs quote the host, so that a space, an empty host or a stray byte
// shows.
TEST(NetClientSlots, LogAddressesQuoteTheHost)
{
    const struct {
        const char* host;
        uint16_t port;
        const char* text;
    } cases[] = {
        {"127.0.0.1", 7000, R"("127.0.0.1":7000)"},
        {" 127.0.0.1", 1, R"(" 127.0.0.1":1)"},
        {"", 65535, R"("":65535)"},
        {"a\"b\\c", 80, R"("a\"b\\c":80)"},
        {"line\nbreak\x7f", 80, R"("line\x0Abreak\x7F":80)"},
        {"h\xe9te", 80, "\"h\xe9te\":80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, SNetLogAddress(c.host, c.port)) << c.host;
}

TEST(NetClientFrames, PeerCoreMessagesHaveTheirLayouts)
{
    // The peer's bundles (plain and LZO) and server calls as the client gets
    // them; the compressed one must unpack with the client's compressor.
    GamePeer server(R"({"steps": [{"send": [
        {"bundle": {"compressed": false, "messages": [{"ping_reply": 1}, {"body": "0a0b"}]}},
        {"bundle": {"compressed": true, "messages": [{"ping_reply": 2}, {"body": "2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a"}]}},
        {"call": {"name": "OnHi", "args": [{"u": 5}, "ok", null, {"t": [[{"i": 1}, {"f": 0.5}]]}]}}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ClientPtr client = MakeClient();
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);

    EXPECT_EQ("0000" "0500" "0101000000" "0200" "0a0b", ReceiveHex(c));

    uint32_t n = 0;
    uint8_t* body = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (body = c->Receive(&n)) != nullptr; }));
    ASSERT_GE(n, 2u);
    EXPECT_EQ(0, body[0]);
    EXPECT_NE(0, body[1]) << "compressed flag";
    SMLZOCompressor* lzo = new SMLZOCompressor();
    uint8_t unpacked[8192];
    uint32_t size = sizeof unpacked;
    ASSERT_EQ(1, lzo->Decompress(unpacked, &size, body + 2, n - 2));
    lzo->Release();
    EXPECT_EQ("0500" "0102000000" "1000" "2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a", ToHex(unpacked, size));

    EXPECT_EQ("02" "04" "4f6e4869" "00"
              "7505000000" "7302006f6b00" "6e" "74" "6901000000" "660000003f" "6e",
              ReceiveHex(c));
}

// ---------------------------------------------------------------------------
// Connecting later and connect time-outs

TEST(NetClientConnect, FramesSentBeforeALaterConnectAreKept)
{
    Listener listener(false);   // refuses until it listens
    ClientPtr client = MakeClient();
    IConnection* c = client->Connect("127.0.0.1", listener.port(), 1);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1, c->Send("abc", 3));
    EXPECT_EQ(1, c->Send("defg", 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));   // a few refused attempts
    EXPECT_EQ(0, c->IsConnected());

    listener.Listen(4);
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WaitUntil([&] { return c->IsConnected() == 1; }));
    EXPECT_EQ(std::string("\x03\0\0\0abc\x04\0\0\0defg", 15), ReadExactly(fd, 15));

    // And the other way round.
    ASSERT_EQ(9, ::send(fd, "\x05\0\0\0hello", 9, MSG_NOSIGNAL));
    EXPECT_EQ("68656c6c6f", ReceiveHex(c));
}

// A listener whose accept queue is full: further SYNs are dropped, so a
// connect to it neither succeeds nor fails until it gives up.
class FullListener {
public:
    FullListener() : m_listener(true, 0)
    {
        for (int i = 0; i < 8 && !m_full; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(m_listener.port());
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(fd);
            pollfd p{fd, POLLOUT, 0};
            m_full = ::poll(&p, 1, 200) == 0;
        }
    }
    ~FullListener()
    {
        for (int fd : m_fillers)
            ::close(fd);
    }
    bool full() const { return m_full; }
    uint16_t port() const { return m_listener.port(); }

private:
    Listener m_listener;
    std::vector<int> m_fillers;
    bool m_full = false;
};

TEST(NetClientConnect, ImmediateConnectGivesUpAtItsTimeOut)
{
    FullListener hang;
    if (!hang.full())
        GTEST_SKIP() << "this kernel answers every connect";
    ClientPtr client = MakeClient(kNetRecvRingBytes, 1);
    client->SetConnectTimeout(300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, client->Connect("127.0.0.1", hang.port(), 0));
    EXPECT_EQ(ETIMEDOUT, SNetLastConnectError());
    int64_t took = MillisSince(start);
    EXPECT_GE(took, 290);
    EXPECT_LT(took, 3000);
    client->SetConnectTimeout(kNetDefaultConnectTimeoutMs);
    Listener open;
    EXPECT_NE(nullptr, client->Connect("127.0.0.1", open.port(), 0)) << "the slot was freed";
}

TEST(NetClientConnect, ShutdownIsNotStuckBehindAConnect)
{
    FullListener hang;
    if (!hang.full())
        GTEST_SKIP() << "this kernel answers every connect";
    const int before = CountThreads();

    // On the connect thread.
    {
        ClientPtr client = MakeClient();
        IConnection* c = client->Connect("127.0.0.1", hang.port(), 1);
        ASSERT_NE(nullptr, c);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto start = std::chrono::steady_clock::now();
        client->Shutdown();
        EXPECT_LT(MillisSince(start), 1000);
    }
    // On a caller's thread, while another thread shuts the client down.
    {
        ClientPtr client = MakeClient();
        std::thread caller([&] { EXPECT_EQ(nullptr, client->Connect("127.0.0.1", hang.port(), 0)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto start = std::chrono::steady_clock::now();
        client->Shutdown();
        EXPECT_LT(MillisSince(start), 1000);
        caller.join();
    }
    EXPECT_EQ(before, CountThreads());
}

TEST(NetClientConnect, ClosingAConnectingSlotFreesIt)
{
    FullListener hang;
    if (!hang.full())
        GTEST_SKIP() << "this kernel answers every connect";
    ClientPtr client = MakeClient(kNetRecvRingBytes, 1);
    IConnection* c = client->Connect("127.0.0.1", hang.port(), 1);
    ASSERT_NE(nullptr, c);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c->Close();
    Listener open;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return client->Connect("127.0.0.1", open.port(), 0) != nullptr; }, 2000));
    EXPECT_LT(MillisSince(start), 1000);
}

// ---------------------------------------------------------------------------
// Waiting without a timer

// Nanoseconds a thread of this process has run, or -1 when unreadable.
int64_t ThreadCpuNs(uint32_t tid)
{
    const std::string base = "/proc/self/task/" + std::to_string(tid);
    if (FILE* f = std::fopen((base + "/schedstat").c_str(), "r")) {
        long long ns = -1;
        const int got = std::fscanf(f, "%lld", &ns);
        std::fclose(f);
        if (got == 1)
            return ns;
    }
    return -1;
}

// Two connected, silent slots: the worker threads sleep until something
// happens instead of waking every millisecond.
TEST(NetClientIdle, WorkerThreadsSleepWhileNothingHappens)
{
    Listener listener;
    ClientPtr client = MakeClient();
    IConnection* a = client->Connect("127.0.0.1", listener.port(), 0);
    IConnection* b = client->Connect("127.0.0.1", listener.port(), 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_GE(listener.Accept(), 0);
    ASSERT_GE(listener.Accept(), 0);
    const uint32_t tids[] = {client->IoThreadId(), client->ConnectThreadId()};
    auto total = [&] {
        int64_t sum = 0;
        for (uint32_t tid : tids) {
            const int64_t ns = ThreadCpuNs(tid);
            if (ns < 0)
                return int64_t{-1};
            sum += ns;
        }
        return sum;
    };
    const int64_t before = total();
    if (before < 0)
        GTEST_SKIP() << "no per-thread scheduler statistics here";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int64_t used = total() - before;
    // Far above what sleeping threads use (nothing), far below a thread
    // that wakes every millisecond (several per cent of a core).
    EXPECT_LT(used, 15 * 1000 * 1000) << "ns of CPU in 1.5 s";

    // And they still wake at once for a send.
    const uint8_t frame[] = {1, 2, 3};
    ASSERT_EQ(1, a->Send(frame, sizeof frame));
}

// A frame larger than half the receive ring that only partly fits behind a
// small one: once the owner has taken the small one and finds nothing more,
// the reading resumes and the large frame arrives whole.
TEST(NetClientIdle, FrameLargerThanHalfTheRingArrivesAfterTheRingFilled)
{
    Listener listener;
    // Capacity 8,193 bytes: a 1,004-byte record and most of an 8,004-byte one.
    ClientPtr client = MakeClient(2 * kNetMaxMessageBytes + 5);
    IConnection* c = client->Connect("127.0.0.1", listener.port(), 0);
    ASSERT_NE(nullptr, c);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    std::string bytes;
    for (uint32_t body : {1000u, 8000u}) {
        const char word[4] = {static_cast<char>(body), static_cast<char>(body >> 8), 0, 0};
        bytes.append(word, 4);
        bytes.append(body, static_cast<char>(body / 1000));
    }
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    // Gives the ring time to fill; the test holds either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto hexOf = [](uint32_t body) {
        const std::string text(body, static_cast<char>(body / 1000));
        return ToHex(reinterpret_cast<const uint8_t*>(text.data()), body);
    };
    EXPECT_EQ(hexOf(1000), ReceiveHex(c));
    EXPECT_EQ(hexOf(8000), ReceiveHex(c));
}

// The owner sleeps on its own event and is woken by the input/output thread
// for a frame from the peer and for the peer's close; nothing wakes it while
// the line is quiet. Bounds of an hour: a lost wake fails the test's limit.
TEST(NetClientIdle, ArrivingFramesAndACloseWakeTheOwner)
{
    Listener listener;
    ClientPtr client = MakeClient();
    SAutoResetEvent wake;
    client->SetReceiveWake([](void* event) { static_cast<SAutoResetEvent*>(event)->Set(); }, &wake);
    IConnection* c = client->Connect("127.0.0.1", listener.port(), 0);
    ASSERT_NE(nullptr, c);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_FALSE(wake.WaitFor(0)) << "a connect is nothing to read";

    const char frame[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    ASSERT_EQ(static_cast<ssize_t>(sizeof frame), ::send(peer, frame, sizeof frame, MSG_NOSIGNAL));
    // Each wake comes after its bytes are in the ring (the frame may come
    // in pieces, each with its wake).
    uint32_t n = 0;
    uint8_t* body = nullptr;
    while ((body = c->Receive(&n)) == nullptr)
        ASSERT_TRUE(wake.WaitFor(3600 * 1000));
    EXPECT_EQ("616263", ToHex(body, n));

    ::close(peer);
    while (c->IsConnected() != 0)
        ASSERT_TRUE(wake.WaitFor(3600 * 1000));

    client->SetReceiveWake(nullptr, nullptr);
    c->Close();
}

} // namespace
