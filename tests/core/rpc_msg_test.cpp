/*
 * Tests the RPC request path from the argument writer up to the wire. SRpcArgWriter encodes each
 * value as a tag byte followed by its payload into a caller's buffer. SRpcMsg puts one such writer
 * behind a fixed-width header that holds the request name. A request goes either to a given
 * connection through SendTo, or through Send to whatever connection the installed source answers
 * at that moment. The Lua tests drive SCallSvr, which turns script values into the same encoding,
 * and check the bytes against a recording connection, the game_wire.py decoder and a live
 * GamePeer.
 */
#include "core/rpc_msg.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/net_client.h"
#include "script/script_env.h"
#include "tests/core/game_peer.h"
#include "tests/support/test_support.h"
#include "tests/support/fakes/recording_connection.h"

namespace {

using zktest::GamePeer;

using zktest::ToHex;

// Hex of only the bytes written since the last Reset, so a test compares the exact encoding and
// nothing of the buffer's unused tail.
std::string WriterHex(const SRpcArgWriter& w) { return ToHex(w.Base(), w.Used()); }

// A connection that keeps what is sent on it, each frame as hex.
class RecordingConnection final : public zktest::RecordingConnection {
public:
    // Answers 0 without recording while refuse is set, so a refused frame never appears in frames;
    // otherwise it records the frame and answers 1.
    int32_t Send(const void* data, uint32_t length) override
    {
        if (refuse)
            return 0;
        frames.push_back(ToHex(static_cast<const uint8_t*>(data), length));
        return 1;
    }
};

// The connection that CurrentConnection hands out. Tests install CurrentConnection as the request
// source and then change this pointer, and Send picks up each change on its next call.
IConnection* g_connection = nullptr;
IConnection* CurrentConnection() { return g_connection; }

// The hex of a request header for `name`.
std::string HeaderHex(const std::string& name)
{
    // Zero-filled, then the name is copied from byte 1 on, so a shorter name leaves the rest as
    // zero padding and byte 0 stays zero. Because the width is fixed, the frame of a request with
    // no arguments equals this hex exactly.
    uint8_t h[kRpcHeaderBytes] = {};
    std::memcpy(h + 1, name.data(), name.size());
    return ToHex(h, sizeof h);
}

// ---------------------------------------------------------------------------
// The writer

TEST(RpcArgWriter, EachValueHasItsTaggedLayout)
{
    // Each case writes into a fresh 64-byte buffer and must answer 1 and leave exactly the
    // expected bytes. An integer is a tag and four little-endian bytes (258 = 0x0102 gives 02 01
    // 00 00). A string is a tag, a two-byte little-endian length, its bytes and a trailing zero,
    // so "hi" takes 2 + 4 = 6 bytes, and an embedded NUL survives because the length is explicit.
    struct Case {
        const char* what;
        int32_t (*write)(SRpcArgWriter&);
        const char* hex;
    } cases[] = {
        {"int -1", [](SRpcArgWriter& w) { return w.PutInt(-1); }, "69ffffffff"},
        {"int 258", [](SRpcArgWriter& w) { return w.PutInt(258); }, "6902010000"},
        {"uint max", [](SRpcArgWriter& w) { return w.PutUInt(0xFFFFFFFFu); }, "75ffffffff"},
        {"string", [](SRpcArgWriter& w) { return w.PutString("hi"); }, "7302006869" "00"},
        {"empty string", [](SRpcArgWriter& w) { return w.PutString(""); }, "73000000"},
        {"string with NUL", [](SRpcArgWriter& w) { return w.PutString("a\0b", 3); }, "7303006100620" "0"},
        {"table", [](SRpcArgWriter& w) { return w.BeginTable(); }, "74"},
        {"nil", [](SRpcArgWriter& w) { return w.PutNil(); }, "6e"},
        {"int2", [](SRpcArgWriter& w) { return w.PutInt2(1, -2); }, "6901000000" "69feffffff"},
        {"uintx2", [](SRpcArgWriter& w) { return w.PutUIntX2(1, 2); }, "7501000000" "7502000000"},
        {"uintx3", [](SRpcArgWriter& w) { return w.PutUIntX3(1, 2, 3); },
         "7501000000" "7502000000" "7503000000"},
        {"intx4", [](SRpcArgWriter& w) { return w.PutIntX4(1, 2, 3, 4); },
         "6901000000" "6902000000" "6903000000" "6904000000"},
        {"int uint", [](SRpcArgWriter& w) { return SWriteArgIntUInt(w, -1, 1); },
         "69ffffffff" "7501000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t buffer[64];
        SRpcArgWriter w;
        w.Reset(buffer, sizeof buffer);
        EXPECT_EQ(1, c.write(w));
        EXPECT_EQ(c.hex, WriterHex(w));
    }
}

TEST(RpcArgWriter, AValueThatDoesNotFitLeavesNothingOfIt)
{
    uint8_t buffer[64];
    SRpcArgWriter w;

    // A string of length L needs L + 4 bytes.
    w.Reset(buffer, 9);
    // The refused string leaves Used at 0: neither its tag nor its length bytes remain.
    EXPECT_EQ(0, w.PutString("hello!"));   // needs 10
    EXPECT_EQ(0u, w.Used());
    EXPECT_EQ(1, w.PutString("hello"));     // needs 9
    EXPECT_EQ(0u, w.Free());
    // The writer is now exactly full, so even the one-byte nil and table markers are refused.
    EXPECT_EQ(0, w.PutNil());
    EXPECT_EQ(0, w.BeginTable());

    w.Reset(buffer, 4);
    // An integer needs 5 bytes, the tag and four value bytes, which is one more than the 4
    // available.
    EXPECT_EQ(0, w.PutInt(1));
    EXPECT_EQ(0, w.PutUInt(1));
    EXPECT_EQ(0u, w.Used());

    // The multi-value writers keep what fit before the first refusal.
    w.Reset(buffer, 12);
    // With 12 bytes the first two integers take 10, and the third would need 15 in all. The call
    // answers 0, but the first two stay written, unlike a single value, which is all or nothing.
    EXPECT_EQ(0, w.PutIntX4(1, 2, 3, 4));
    EXPECT_EQ("6901000000" "6902000000", WriterHex(w));

    w.Reset(buffer, sizeof buffer);
    // A null string is refused, while an empty one is written.
    EXPECT_EQ(0, w.PutString(nullptr));
    std::string longText(65536, 'x');
    std::vector<uint8_t> big(70000);
    w.Reset(big.data(), static_cast<uint32_t>(big.size()));
    // 65,536 characters are refused even with 70,000 bytes of room, while 65,535 fit, so the limit
    // here is the length word and not the buffer.
    EXPECT_EQ(0, w.PutString(longText.c_str())) << "the length word has 16 bits";
    EXPECT_EQ(1, w.PutString(longText.c_str(), 65535));
}

// ---------------------------------------------------------------------------
// The request

TEST(RpcMsg, NamesUpTo31CharactersAreAccepted)
{
    RecordingConnection connection;
    SRpcMsg msg;
    // SendTo before any Begin answers 0 and sends nothing.
    EXPECT_EQ(0, msg.SendTo(&connection)) << "nothing begun";

    const std::string name31(31, 'N'), name32(32, 'N');
    ASSERT_EQ(1, msg.Begin(name31.c_str()));
    // A 31-character name gives a 33-byte header, and Begin leaves the whole argument capacity
    // free.
    EXPECT_EQ(33, msg.HeaderLength());
    EXPECT_EQ(kRpcArgCapacity, msg.Args().Free());
    EXPECT_EQ(1, msg.Args().PutInt(7));
    EXPECT_EQ(1, msg.SendTo(&connection));
    ASSERT_EQ(1u, connection.frames.size());
    EXPECT_EQ(HeaderHex(name31) + "6907000000", connection.frames[0]);

    // One more character is refused. After that the message reports header length -1 and length 0
    // and refuses to send, and a null name is refused the same way. The frame count stays at one
    // throughout.
    EXPECT_EQ(0, msg.Begin(name32.c_str()));
    EXPECT_EQ(-1, msg.HeaderLength());
    EXPECT_EQ(0, msg.Args().PutInt(7)) << "a refused request takes no argument";
    EXPECT_EQ(0, msg.SendTo(&connection));
    EXPECT_EQ(0u, msg.Length());
    EXPECT_EQ(0, msg.Begin(nullptr));
    EXPECT_EQ(1u, connection.frames.size());

    // Begin starts afresh: nothing of an earlier request remains.
    ASSERT_EQ(1, msg.Begin("Ab"));
    EXPECT_EQ(1, msg.SendTo(&connection));
    EXPECT_EQ(HeaderHex("Ab"), connection.frames[1]);
}

TEST(RpcMsg, SendGoesToTheInstalledConnection)
{
    RecordingConnection connection;
    SRpcMsg msg;
    ASSERT_EQ(1, msg.Begin("ReqX"));
    // Send resolves its connection through the installed source on every call, so with no source
    // it answers 0.
    SSetRequestConnectionSource(nullptr);
    EXPECT_EQ(0, msg.Send()) << "no source";

    g_connection = nullptr;
    SSetRequestConnectionSource(&CurrentConnection);
    EXPECT_EQ(0, msg.Send()) << "no current connection";

    // Only the first of these two Send calls records a frame. The refused one answers 0 and leaves
    // nothing behind, as the frame count shows.
    g_connection = &connection;
    EXPECT_EQ(1, msg.Send());
    connection.refuse = true;
    EXPECT_EQ(0, msg.Send()) << "the connection's refusal is the answer";
    EXPECT_EQ(1u, connection.frames.size());
    // Uninstalled again, so later tests start with no source and no current connection.
    SSetRequestConnectionSource(nullptr);
    g_connection = nullptr;
}

TEST(RpcMsg, FullRequestIsBuiltButOnly8188BytesAreSent)
{
    // The peer expects Big and then Big2, in that order, so the oversized Big2 attempt in the loop
    // must never reach it.
    GamePeer server(R"({"steps": [{"expect": {"request": "Big"}}, {"expect": {"request": "Big2"}}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    SClient* client = new SClient();
    ASSERT_EQ(1, client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, 1));
    IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, c);

    // 8,159 bytes of arguments: one string of 8,155 characters fills them.
    SRpcMsg msg;
    ASSERT_EQ(1, msg.Begin("Big"));
    std::string text(8155, 'q');
    EXPECT_EQ(1, msg.Args().PutString(text.c_str()));
    EXPECT_EQ(0u, msg.Args().Free());
    // The 33 header bytes plus these 8,159 make 8,192.
    EXPECT_EQ(8192u, msg.Length());
    EXPECT_EQ(0, msg.SendTo(c)) << "8,192 bytes exceed the largest frame";

    // 8,188 bytes go out; 8,189 do not.
    for (uint32_t length : {8189u, 8188u}) {
        ASSERT_EQ(1, msg.Begin(length == 8188 ? "Big" : "Big2"));
        text.assign(length - 33 - 4, 'q');
        ASSERT_EQ(1, msg.Args().PutString(text.c_str()));
        ASSERT_EQ(length, msg.Length());
        EXPECT_EQ(length == 8188 ? 1 : 0, msg.SendTo(c)) << length;
    }
    // An empty Big2 follows, so the peer sees exactly two requests: the 8,188-byte Big and this
    // one.
    ASSERT_EQ(1, msg.Begin("Big2"));
    ASSERT_EQ(1, msg.SendTo(c));

    EXPECT_TRUE(server.WaitRecord("c0 done")) << server.Record();
    std::vector<std::string> got = server.Received();
    ASSERT_EQ(2u, got.size());
    // The decoded string holds the 8,151 characters of the 8,188-byte request.
    EXPECT_EQ("request Big s\"" + std::string(8188 - 37, 'q') + "\"", got[0]);
    EXPECT_EQ("request Big2", got[1]);
    // Release ends the client that was allocated with new above.
    client->Release();
}

// ---------------------------------------------------------------------------
// Lua values

class LuaValues : public testing::Test {
protected:
    // Registers SCallSvr in the script environment and points the request source at the recording
    // connection. Every script call therefore lands in m_connection unless a test changes
    // g_connection.
    void SetUp() override
    {
        m_env = SCreateScriptEnv();
        ASSERT_NE(nullptr, m_env);
        L = m_env->GetLuaState();
        const SScriptFunction functions[] = {{"SCallSvr", &SCallSvr}, {nullptr, nullptr}};
        ASSERT_TRUE(m_env->RegisterFunctions(nullptr, functions));
        g_connection = &m_connection;
        SSetRequestConnectionSource(&CurrentConnection);
    }
    void TearDown() override
    {
        // Undone in reverse, so no source is left pointing at this fixture's connection after the
        // fixture is gone.
        SSetRequestConnectionSource(nullptr);
        g_connection = nullptr;
        if (m_env)
            m_env->Release();
    }

    // Runs `r = SCallSvr(args)` and answers r (-1 when the script failed).
    int Call(const std::string& args)
    {
        // A script error gives -1 and a non-number in r gives -2, so any answer other than 0 or 1
        // marks a broken call rather than a refused request.
        if (!m_env->DoString(("r = SCallSvr(" + args + ")").c_str()))
            return -1;
        lua_getglobal(L, "r");
        int r = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : -2;
        lua_pop(L, 1);
        return r;
    }

    IScriptEnv* m_env = nullptr;
    lua_State* L = nullptr;
    RecordingConnection m_connection;
};

TEST_F(LuaValues, NumbersStringsAndTablesMatchThePeerDecoder)
{
    // Non-negative integers up to 4,294,967,295 decode as u, and negative ones down to
    // -2,147,483,648 decode as i; anything past those ranges goes as a float. A value 0.00005 past
    // an integer, away from zero, still goes as that integer (3.00005, -2.00005), while one just
    // short of it (2.99995) goes as a float. Floats read back with single-precision rounding, so
    // 4294967297 becomes 4294967296.0 and 1e300 becomes inf.
    struct Case {
        const char* lua;        // the arguments after the name
        const char* decoded;    // what tools/game_wire.py reads back
    } cases[] = {
        {"3", "u3"},
        {"0", "i0"},
        {"-2", "i-2"},
        {"2.5", "f2.5"},
        {"3.00005", "u3"},
        {"2.99995", "f2.9999499320983887"},
        {"3.0001", "f3.0000998973846436"},
        {"-2.00005", "i-2"},
        {"-1.99995", "f-1.9999500513076782"},
        {"0.00005", "u0"},
        {"4294967295", "u4294967295"},
        {"4294967295.00005", "u4294967295"},
        {"4294967296", "f4294967296.0"},
        {"4294967297", "f4294967296.0"},
        {"-2147483648", "i-2147483648"},
        {"-2147483649", "f-2147483648.0"},
        {"2^53", "f9007199254740992.0"},
        {"2^64 + 2^60", "f1.95996655783164e+19"},
        {"0/0", "fnan"},
        {"1/0", "finf"},
        {"-1/0", "f-inf"},
        {"1e300", "finf"},
        {"-1e300", "f-inf"},
        {"nil", "n"},
        {"'hi'", "s\"hi\""},
        {"''", "s\"\""},
        {"'a\\0b'", "s\"a\\u0000b\""},
        {"{}", "t{}"},
        {"{a = 5}", "t{s\"a\":u5}"},
        {"{{7}}", "t{u1:t{u1:u7}}"},
        {"1, 'x', {}, -1", "u1 s\"x\" t{} i-1"},
    };
    // The frames are joined, one hex line each, and decoded in a single run of the tool. The
    // answers are then matched line by line in case order.
    std::string input;
    for (const Case& c : cases) {
        m_connection.frames.clear();
        ASSERT_EQ(1, Call("'Val', " + std::string(c.lua))) << c.lua;
        ASSERT_EQ(1u, m_connection.frames.size()) << c.lua;
        input += m_connection.frames[0] + "\n";
    }
    zktest::CommandResult peer = zktest::RunTool("game_wire.py", {"decode-request"}, input);
    ASSERT_EQ(0, peer.exitCode);
    size_t pos = 0;
    for (const Case& c : cases) {
        size_t end = peer.out.find('\n', pos);
        ASSERT_NE(std::string::npos, end) << c.lua;
        EXPECT_EQ(std::string("ok Val ") + c.decoded, peer.out.substr(pos, end - pos)) << c.lua;
        pos = end + 1;
    }
}

TEST_F(LuaValues, RefusedValuesSendNothing)
{
    // Builds a table that holds itself, a helper that makes a chain of n tables (each one the
    // first entry of the one above), two such chains, and a table with a boolean value.
    const char* setup =
        "cyclic = {}; cyclic.self = cyclic\n"
        "function Deep(n) local r = {}; local t = r; for i = 2, n do t[1] = {}; t = t[1] end return r end\n"
        "deep1000, deep1200 = Deep(1000), Deep(1200)\n"
        "withBool = {a = true}\n";
    ASSERT_TRUE(m_env->DoString(setup));
    const std::string name31 = "'" + std::string(31, 'n') + "'";
    const std::string name32 = "'" + std::string(32, 'n') + "'";
    // The result is both the expected return and the expected number of frames, because a refused
    // call must send nothing. For the chains, 1,000 levels at 7 bytes are 7,000 bytes and fit in
    // the 8,159 of argument room, while 1,200 levels need 8,400 and are refused.
    struct Case {
        std::string args;
        int result;
    } cases[] = {
        {"", 0},                        // no arguments at all
        {"true", 0},                    // the name must be text
        {"{}", 0},
        {"'Val', true", 0},
        {"'Val', false", 0},
        {"'Val', print", 0},
        {"'Val', coroutine.create(function() end)", 0},
        {"'Val', withBool", 0},
        {"'Val', cyclic", 0},
        {"'Val', 1, cyclic", 0},
        // Nesting is bounded by the request's room (7 bytes a level here),
        // not by a depth of its own.
        {"'Val', deep1000", 1},
        {"'Val', deep1200", 0},
        {name31, 1},
        {name32, 0},
        {name32 + ", 1", 0},
        {"'Val', string.rep('x', 8156)", 0},   // 8,160 bytes of arguments
        {"'Val', string.rep('x', 8155)", 1},   // 8,159: built (this fake sends anything)
    };
    for (const Case& c : cases) {
        m_connection.frames.clear();
        // The stack height is compared after every call, so a value refused midway, such as a
        // cyclic table, must leave nothing pushed.
        const int top = lua_gettop(L);
        EXPECT_EQ(c.result, Call(c.args)) << c.args;
        EXPECT_EQ(static_cast<size_t>(c.result), m_connection.frames.size()) << c.args;
        EXPECT_EQ(top, lua_gettop(L));
    }
}

TEST_F(LuaValues, NumberNameAndExactlyOneResult)
{
    // select('#') counts SCallSvr's results. The numeric name 123 goes into the header as the text
    // "123", and 4 goes out as an unsigned integer.
    ASSERT_TRUE(m_env->DoString("n = select('#', SCallSvr(123, 4))"));
    lua_getglobal(L, "n");
    EXPECT_EQ(1, lua_tonumber(L, -1));
    lua_pop(L, 1);
    ASSERT_EQ(1u, m_connection.frames.size());
    EXPECT_EQ(HeaderHex("123") + "7504000000", m_connection.frames[0]);

    g_connection = nullptr;
    EXPECT_EQ(0, Call("'Val', 1")) << "no connection";
}

TEST_F(LuaValues, StackIndexRules)
{
    uint8_t buffer[64];
    SRpcArgWriter w;
    w.Reset(buffer, sizeof buffer);
    // The stack becomes 1, "a", -3 at indexes 1 to 3, which are also -3 to -1 counted from the
    // top.
    lua_settop(L, 0);
    lua_pushnumber(L, 1);
    lua_pushstring(L, "a");
    lua_pushnumber(L, -3);

    // From index -2, two values are written: the one-character string (5 bytes) and -3 as a signed
    // integer (5 bytes).
    EXPECT_EQ(1, w.PutLuaValues(m_env, -2, 2));
    EXPECT_EQ("7301006100" "69fdffffff", WriterHex(w));
    EXPECT_EQ(0, w.PutLuaValues(m_env, -2, 3)) << "more values than from -2 to the top";
    EXPECT_EQ(0, w.PutLuaValues(m_env, -4, 1)) << "below the bottom";
    EXPECT_EQ(0, w.PutLuaValues(m_env, 2, 3)) << "past the top";
    EXPECT_EQ(10u, w.Used()) << "failures write nothing";
    EXPECT_EQ(1, w.PutLuaValues(m_env, 1, 3));
    // A count of zero from the index just past the top answers 1.
    EXPECT_EQ(1, w.PutLuaValues(m_env, 4, 0));
    EXPECT_EQ(3, lua_gettop(L));

    // A failure half-way through leaves the writer where it was.
    lua_pushboolean(L, 1);
    const uint32_t before = w.Used();
    // The boolean at index 4 comes after three values that could be encoded, yet the writer is
    // rolled back to where it was. This differs from PutIntX4, which keeps the values that fit.
    EXPECT_EQ(0, w.PutLuaValues(m_env, 1, 4));
    EXPECT_EQ(before, w.Used());
    // A null script environment is refused.
    EXPECT_EQ(0, w.PutLuaValues(static_cast<IScriptEnv*>(nullptr), 1, 1));
    lua_settop(L, 0);
}

TEST_F(LuaValues, CallSvrReachesTheGameServer)
{
    GamePeer server(R"({"steps": [{"expect": {"request": "ReqHello"}}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    SClient* client = new SClient();
    ASSERT_EQ(1, client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, 1));
    // Here the current connection is a live client, so the frame from SCallSvr goes through a real
    // connection to GamePeer.
    g_connection = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
    ASSERT_NE(nullptr, g_connection);

    EXPECT_EQ(1, Call("'ReqHello', 1, -1, 'name', {x = 1.5}"));
    EXPECT_TRUE(server.WaitRecord("c0 done")) << server.Record();
    std::vector<std::string> got = server.Received();
    ASSERT_EQ(1u, got.size());
    // The table's 1.5 reads back as a float, under its string key.
    EXPECT_EQ("request ReqHello u1 i-1 s\"name\" t{s\"x\":f1.5}", got[0]);
    g_connection = nullptr;
    client->Release();
}

} // namespace
