// The debugger's wire: frames as they arrive over TCP, the socket layer's
// limits, remote-call packets, and the debugger client's packet handlers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "script/dbg_net.h"
#include "script/dbg_rpc_msg.h"
#include "script/script_dbg_client.h"
#include "tests/script/dbg_test_util.h"
#include "tests/script/script_test_util.h"

using zkdbg_test::RunClient;
using zkdbg_test::RunningServer;
using zkdbg_test::WaitFor;

namespace {

TEST(DbgWire, FramesArriveWholeFromThePython)
{
    RunningServer srv;
    ASSERT_TRUE(srv.started);
    // The 129-byte login of "dev" / "pw".
    const std::string login = "01" + std::string("646576") + std::string(61 * 2, '0') + "7077" +
                              std::string(62 * 2, '0');
    // The login here is one type byte and two 64-byte fields, 1 + 3 + 61 + 2 + 62 = 129 bytes;
    // frame_bytewise delivers it in pieces and the server must join them before answering.
    EXPECT_EQ(RunClient(srv.port, R"([["frame_bytewise",")" + login + R"("],["list"]])"),
              "login 0\nlist 0 2\n");
    // Both replies come back: the second frame was not lost behind the first.
    EXPECT_EQ(RunClient(srv.port, R"([["frames_together",")" + login + R"(","02"],["quiet",300]])"),
              "login 0\nlist 0 2\nquiet\n");
}

TEST(DbgWire, FrameLargerThanTheServersBufferCloses)
{
    RunningServer srv;
    ASSERT_TRUE(srv.started);
    // 16385 is one byte past 16384; that and a 60000-byte frame both close the connection rather
    // than being read in part.
    EXPECT_EQ(RunClient(srv.port, R"([["big_frame",16385],["expect_closed"]])"), "closed\n");
    EXPECT_EQ(RunClient(srv.port, R"([["big_frame",60000],["expect_closed"]])"), "closed\n");
}

// A listener and one raw client socket connected to it.
struct RawPair {
    SScriptDbgNetServer* net = SCreateScriptDbgNetServer();
    IScriptDbgNetConnection* conn = nullptr;
    int client = -1;
    RawPair()
    {
        if (!net->Listen("127.0.0.1", 0))
            return;
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // TCP_NODELAY sends each Put at once as its own segment, so byte-at-a-time tests really
        // deliver partial frames.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(net->LocalPort());
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            return;
        WaitFor([&] { return (conn = net->Accept()) != nullptr; }, 3000);
    }
    ~RawPair()
    {
        if (conn)
            conn->Close();
        if (client >= 0)
            ::close(client);
        net->Release();
    }
    void Put(const std::string& bytes)
    {
        ASSERT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Receives until a frame comes or `ms` pass; "" when none.
    std::string Take(uint32_t capacity = 4096, int ms = 1000)
    {
        std::vector<char> buf(capacity);
        std::string got;
        WaitFor([&] {
            // Receive yields a whole payload's length or 0; the wait ends on a frame or on a drop,
            // so a disconnected peer returns "" without using up ms.
            const uint32_t n = conn->Receive(buf.data(), capacity);
            if (n)
                got.assign(buf.data(), n);
            return n != 0 || !conn->IsConnected();
        }, ms);
        return got;
    }
    // Everything the client socket has received within `ms`.
    std::string Drain(int ms = 300)
    {
        std::string all;
        char buf[8192];
        for (;;) {
            pollfd pfd{client, POLLIN, 0};
            if (::poll(&pfd, 1, ms) <= 0)
                break;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            all.append(buf, size_t(n));
            // After the first bytes the wait falls to 50 ms, so the drain ends once the stream has
            // been quiet that long.
            ms = 50;
        }
        return all;
    }
};

std::string Frame(const std::string& payload)
{
    std::string f;
    f += char(payload.size() & 0xFF);
    f += char(payload.size() >> 8);
    return f + payload;
}

TEST(DbgNet, FrameIsTakenOnlyWhenWhole)
{
    RawPair p;
    ASSERT_TRUE(p.conn);
    char buf[64];
    const std::string frame = Frame("hello");
    // Every byte but the last, one at a time: Receive must report nothing while the frame is
    // incomplete, here for 6 of its 7 bytes.
    for (size_t i = 0; i + 1 < frame.size(); ++i) {
        p.Put(frame.substr(i, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(p.conn->Receive(buf, sizeof buf), 0u) << "after " << i + 1 << " bytes";
    }
    p.Put(frame.substr(frame.size() - 1));
    EXPECT_EQ(p.Take(), "hello");

    // Two frames and an empty one in one segment: one per call, none lost.
    p.Put(Frame("one") + Frame("") + Frame("two"));
    EXPECT_EQ(p.Take(), "one");
    // The empty frame between them brings no payload, so the next Take returns "two" rather than
    // stopping at it.
    EXPECT_EQ(p.Take(), "two");
    EXPECT_TRUE(p.conn->IsConnected());
}

TEST(DbgNet, FrameLargerThanTheBufferDisconnects)
{
    RawPair p;
    ASSERT_TRUE(p.conn);
    p.Put(Frame(std::string(100, 'x')));
    // A 100-byte payload can never fit a 99-byte buffer; the connection is dropped instead of the
    // frame waiting forever.
    EXPECT_EQ(p.Take(99), "");
    EXPECT_FALSE(p.conn->IsConnected()) << "the frame could never be taken: no stall";
}

TEST(DbgNet, PeerClosingInsideAFrameDisconnects)
{
    RawPair p;
    ASSERT_TRUE(p.conn);
    // 4 of the frame's 7 bytes, then the peer half-closes: the partial frame is given up and the
    // connection marked down.
    p.Put(Frame("whole").substr(0, 4));
    ::shutdown(p.client, SHUT_WR);
    EXPECT_EQ(p.Take(), "");
    EXPECT_FALSE(p.conn->IsConnected());
}

TEST(DbgNet, SendLimits)
{
    RawPair p;
    ASSERT_TRUE(p.conn);
    const std::string big(65536, 'b');
    // Refused: null data, zero length, and 65536, which the 2-byte length cannot hold.
    EXPECT_FALSE(p.conn->Send(nullptr, 3));
    EXPECT_FALSE(p.conn->Send("x", 0));
    EXPECT_FALSE(p.conn->Send(big.data(), 65536));
    EXPECT_TRUE(p.conn->Send(big.data(), 65535));
    EXPECT_TRUE(p.conn->Send("ab", 2));
    const std::string got = p.Drain();
    // The stream holds both frames: 2 + 65535 for the first, whose header is ff ff, then 2 + 2 for
    // "ab", 65541 bytes, the second header at offset 65537.
    ASSERT_EQ(got.size(), 2u + 65535 + 4);
    EXPECT_EQ(got.substr(0, 2), "\xff\xff");
    EXPECT_EQ(got.substr(65537), std::string("\x02\x00" "ab", 4));
}

TEST(DbgNet, SendToAPeerThatStopsReadingTimesOut)
{
    RawPair p;
    ASSERT_TRUE(p.conn);
    // SetSendTimeout is reached through the concrete type; 300 ms bounds how long a blocked Send
    // waits.
    static_cast<SScriptDbgNetConnection*>(p.conn)->SetSendTimeout(300);
    const std::string chunk(60000, 'z');
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    // The raw client never reads, so the socket buffers fill and a Send times out; 2000 sends of
    // 60000 bytes end the loop if they never do.
    while (sent < 2000 && p.conn->Send(chunk.data(), uint32_t(chunk.size())))
        ++sent;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(sent, 2000) << "the socket buffers never filled";
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(p.conn->IsConnected()) << "a frame may be cut: the stream is given up";
    EXPECT_FALSE(p.conn->Send("a", 1));
}

TEST(DbgRpcMsgTest, LayoutAndWholeCallsOnly)
{
    RawPair p;
    ASSERT_TRUE(p.conn);
    SDbgRpcMsg msg;
    ASSERT_TRUE(msg.Begin(p.conn, "Expressions"));
    EXPECT_TRUE(msg.PutString("@l@x@number@1"));
    EXPECT_TRUE(msg.PutInt(-2));
    EXPECT_TRUE(msg.PutUInt(3));
    EXPECT_TRUE(msg.PutNil());
    ASSERT_TRUE(msg.Send());
    // Layout: a zero byte, the call name, a zero byte, then each argument as a tag: s with a
    // 2-byte length, the text and a zero; i and u with 4 bytes little-endian, -2 as fe ff ff ff; n
    // alone. "Expressions" has 11 characters, 13 bytes with its zeros, and the 13-character text
    // gives length 0d 00.
    const std::string expected = std::string("\0Expressions\0", 13) + "s" + std::string("\x0d\x00", 2) +
                                 "@l@x@number@1" + std::string(1, '\0') + "i" +
                                 std::string("\xfe\xff\xff\xff", 4) + "u" +
                                 std::string("\x03\x00\x00\x00", 4) + "n";
    EXPECT_EQ(p.Drain(), Frame(expected));

    // A text that fills the packet exactly goes; one byte more and the call
    // is not sent at all rather than sent without its argument.
    const size_t most = SDbgRpcMsg::MaxSingleString(5);
    ASSERT_TRUE(msg.Begin(p.conn, "Break"));
    EXPECT_TRUE(msg.PutString(std::string(most, 'a').c_str()));
    EXPECT_EQ(msg.Length(), SDbgRpcMsg::kCapacity);
    EXPECT_TRUE(msg.Send());
    EXPECT_EQ(p.Drain().size(), 2 + SDbgRpcMsg::kCapacity);

    ASSERT_TRUE(msg.Begin(p.conn, "Break"));
    EXPECT_FALSE(msg.PutString(std::string(most + 1, 'a').c_str()));
    // 7 bytes is the call header alone: zero, the 5 characters of Break, zero.
    EXPECT_EQ(msg.Length(), 7u) << "nothing of the text was written";
    EXPECT_FALSE(msg.PutNil()) << "a call with a missing argument takes nothing more";
    EXPECT_FALSE(msg.Send());
    EXPECT_EQ(p.Drain(100), "");

    EXPECT_TRUE(msg.Begin(p.conn, std::string(255, 'n').c_str()));
    // Names end at 255 characters; after the failed Begin, the message takes no argument and no
    // Send.
    EXPECT_FALSE(msg.Begin(p.conn, std::string(256, 'n').c_str()));
    EXPECT_FALSE(msg.PutInt(1));
    EXPECT_FALSE(msg.Send());
    EXPECT_FALSE(msg.Begin(p.conn, nullptr));
    // A null name fails Begin but a null connection does not; the failure comes only at Send.
    ASSERT_TRUE(msg.Begin(nullptr, "Go"));
    EXPECT_FALSE(msg.Send()) << "no connection";
}

// The debugger's side: the client's handlers of the program's replies.
struct RecordingListener : IScriptRemoteDbgListener, IScriptRemoteDbgClientSink {
    std::vector<std::string> events;
    void OnLoginReply(int status) override { events.push_back("login " + std::to_string(status)); }
    void OnEnvList(int count, const void* records) override
    {
        const auto* r = static_cast<const char*>(records);
        // The name is read from 4 bytes into the first record, the offset the handler test writes
        // it at; only that record is printed.
        events.push_back("list " + std::to_string(count) + " " + std::string(r + 4));
    }
    void OnAttachReply(int status) override { events.push_back("attach " + std::to_string(status)); }
    void OnPrintMsg(const char* text) override { events.push_back(std::string("print ") + text); }
    void OnBreak(const char* text) override { events.push_back(std::string("break ") + text); }
    void OnExpressions(const char* text) override { events.push_back(std::string("exp ") + text); }
};

// A remote-call payload with one string argument, in the layout SDbgRpcMsg sends: zero, name,
// zero, s, 2-byte length, text, zero.
std::string Call(const char* name, const std::string& text)
{
    std::string p(1, '\0');
    p += name;
    p += '\0';
    p += 's';
    p += char(text.size() & 0xFF);
    p += char(text.size() >> 8);
    return p + text + std::string(1, '\0');
}

TEST(DbgClientHandlers, StatesAndCalls)
{
    zkscript_test::EnvFixture fx;
    RecordingListener rec;
    SScriptRemoteDbgClient client(fx.env, &rec, &rec);
    auto feed = [&](const std::string& packet) { client.HandlePacket(packet.data(), uint32_t(packet.size())); };

    feed(Call("PrintMsg", "early"));            // not attached: no listener
    feed(std::string("\x03\x00", 2));            // attach reply before login: ignored
    feed(std::string("\x01\x02", 2));            // refused: stays logged out
    EXPECT_EQ(client.GetState(), SScriptRemoteDbgClient::kNotLoggedIn);
    feed(std::string("\x01\x00", 2));
    EXPECT_EQ(client.GetState(), SScriptRemoteDbgClient::kLoggedIn);
    feed(std::string("\x01\x00", 2));            // a second reply: ignored

    std::string list("\x02\x02", 2);             // claims two records, carries one
    std::string record(196, '\0');
    record.replace(4, 5, "Alpha");
    // The event shows 1, not the claimed 2: only records actually present in the payload are
    // reported.
    feed(list + record);
    feed(std::string("\x02\x00", 2));            // none: nothing to tell

    feed(std::string("\x03\x00", 2));
    EXPECT_EQ(client.GetState(), SScriptRemoteDbgClient::kAttached);
    feed(Call("Break", "\n@a.lua@3@In main chunk"));
    feed(Call("Expressions", "@l@x@number@1"));
    feed(Call("PrintMsg", "late"));
    feed(Call("NoSuchCall", "x"));
    // Call("Break", "") is 11 bytes; 9 stops inside the length field.
    feed(Call("Break", "").substr(0, 9));        // arguments cut short: skipped

    // Seven events: the early print, the ignored replies, the empty list, the unknown call and the
    // cut Break add none.
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              "login 2", "login 0", "list 1 Alpha", "attach 0",
                              "break \n@a.lua@3@In main chunk", "exp @l@x@number@1", "print late"}));
    EXPECT_EQ(fx.printer.Errors(), 0) << fx.printer.Joined();
}

} // namespace
