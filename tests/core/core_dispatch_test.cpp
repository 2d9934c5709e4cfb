/*
 * Exercises SClientCommunication, whose Dispatch takes one server message, checks it against the
 * fixed length of its first byte, and then passes it to the owning module, unpacks an id 0 bundle
 * (plain or LZO-compressed, nested), calls an S2CGate function in Lua for id 2, or evaluates an id
 * 1 ping reply; Poll drains a connection frame by frame and sends a ping every six seconds. The
 * fixture joins a real script environment, compressor, recording modules and a LineLog into the
 * communication context. Deliveries land in the shared Journal, ping averages in the Lua global
 * log, and dropped messages as lines in LineLog; each case clears these first. Tests that set the
 * test clock rely on TearDown to clear it.
 */
#include "core/core_dispatch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/compressor.h"
#include "base/output.h"
#include "sys/clock.h"
#include "script/script_env.h"
#include "tests/core/core_test_util.h"

namespace {

using coretest::Bytes;
using coretest::BundleContent;
using coretest::Journal;
using coretest::Msg;
using coretest::MsgOfLength;
using coretest::PlainBundle;

// Each Printf of the communication object is one log line.
class LineLog : public SOutput {
public:
    int Write(const void* data, uint32_t length) override
    {
        // Each Write becomes one line, and the whole length is reported as written.
        lines.emplace_back(static_cast<const char*>(data), length);
        return static_cast<int>(length);
    }
    // The lines that contain `part`.
    size_t Count(const std::string& part) const
    {
        // Counts lines, not occurrences: a line that holds part twice adds 1.
        size_t n = 0;
        for (const auto& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Journal lives outside the fixture, and the fixed lengths are shared state that
        // UnownedIdsPassAfterTheInterfaceClearsTheirLengths rewrites, so both are reset before
        // each test.
        Journal().Clear();
        SResetMsgFixedLengths();
        ASSERT_NE(env, nullptr);
        comm.SetContext({lzo, env, &modules, nullptr, &log});
        ASSERT_TRUE(env->DoString(coretest::kEventRecorder));
    }
    void TearDown() override
    {
        plat::ClearTestClock();
        // Both were created by the member initializers, one fixture per test, so each test
        // releases its own.
        env->Release();
        lzo->Release();
    }

    // Returns Dispatch's verdict: 1 when the message is accepted, 0 when it is refused.
    int32_t Send(const Bytes& m) { return comm.Dispatch(m.data(), static_cast<uint32_t>(m.size())); }

    Bytes Compressed(const Bytes& content)
    {
        // The buffer holds the two header bytes plus the compressor's worst case, so Compress
        // cannot run out of room.
        Bytes out(SMLZOCompressor::WorstCaseSize(static_cast<uint32_t>(content.size())) + 2);
        // len goes in as the space after the header and comes back as the compressed size, which
        // the resize keeps.
        uint32_t len = static_cast<uint32_t>(out.size() - 2);
        EXPECT_EQ(1, lzo->Compress(out.data() + 2, &len, content.data(), static_cast<uint32_t>(content.size()), 0));
        out.resize(len + 2);
        // Id 0 marks a bundle and a second byte of 1 selects compressed content, while Msg({0, 0})
        // is the empty plain bundle.
        out[0] = 0;
        out[1] = 1;
        return out;
    }

    std::vector<std::string> Delivered() const
    {
        // Each "msg " entry with the prefix cut, such as "SPlayerSet 4 109" for a 109-byte message
        // with id 4 that reached SPlayerSet.
        std::vector<std::string> out;
        for (const auto& e : Journal().events)
            if (e.rfind("msg ", 0) == 0)
                out.push_back(e.substr(4));
        return out;
    }

    // Ping averages are written to the Lua global log as "Ping N;" entries.
    std::string Log() { return coretest::LuaGlobal(env->GetLuaState(), "log"); }

    // Members are built in this order before SetUp runs; comm comes last, so it is destroyed
    // before the objects its context points to.
    IScriptEnv* env = SCreateScriptEnv();
    SMLZOCompressor* lzo = new SMLZOCompressor();
    SClientModules modules{coretest::RecFactories()};
    LineLog log;
    SClientCommunication comm;
};

// ---------------------------------------------------------------- lengths

TEST_F(Dispatch, FixedLengthsDecideAndModulesReceiveTheirIds)
{
    struct Case {
        Bytes msg;
        int32_t accepted;
        std::string delivered;  // "" when no module gets it
    };
    // Id 4 accepts only 109 bytes, id 97 only 617, id 125 only 10, and id 1 (a ping reply) neither
    // 4 nor 6. Ids 150 and 200 have no module: frames of 1, 77 and 8,192 bytes are accepted
    // without delivery, while 8,193 is refused.
    const Case cases[] = {
        {MsgOfLength(4, 108), 0, ""},
        {MsgOfLength(4, 109), 1, "SPlayerSet 4 109"},
        {MsgOfLength(4, 110), 0, ""},
        {MsgOfLength(13, 1), 1, "SPlayerSet 13 1"},
        {MsgOfLength(1, 4), 0, ""},
        {MsgOfLength(1, 6), 0, ""},
        {MsgOfLength(97, 616), 0, ""},
        {MsgOfLength(97, 617), 1, "SSkillMgr 97 617"},
        {MsgOfLength(139, 3), 1, "SMapSet 139 3"},
        {MsgOfLength(3, 1), 1, "SClientLoginMgr 3 1"},
        {MsgOfLength(126, 40), 1, "SClientChatMgr 126 40"},
        {MsgOfLength(125, 9), 0, ""},
        {MsgOfLength(125, 10), 1, "SObjSet 125 10"},
        {MsgOfLength(150, 1), 1, ""},   // no module: ignored
        {MsgOfLength(200, 77), 1, ""},
        {MsgOfLength(200, 8192), 1, ""},
        {MsgOfLength(200, 8193), 0, ""},  // never a frame
    };
    for (const Case& c : cases) {
        Journal().events.clear();
        log.lines.clear();
        EXPECT_EQ(c.accepted, Send(c.msg)) << int(c.msg[0]) << " length " << c.msg.size();
        const auto got = Delivered();
        if (c.delivered.empty())
            EXPECT_TRUE(got.empty()) << got.front();
        else
            EXPECT_EQ(std::vector<std::string>{c.delivered}, got);
        // A refused message leaves one line with its id; an accepted one none.
        if (c.accepted) {
            EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        } else {
            ASSERT_EQ(1u, log.lines.size());
            // The line names the id and the full message length, as in "Server message 4 of 108
            // bytes dropped".
            EXPECT_EQ(1u, log.Count("Server message " + std::to_string(c.msg[0]) + " of " +
                                    std::to_string(c.msg.size()) + " bytes dropped"))
                << log.lines[0];
        }
    }
    log.lines.clear();
    // A null pointer with a length and a zero length with a pointer are both refused and logged as
    // empty.
    EXPECT_EQ(0, comm.Dispatch(nullptr, 5));
    const uint8_t one = 200;
    EXPECT_EQ(0, comm.Dispatch(&one, 0));
    EXPECT_EQ(2u, log.Count("empty message"));
}

TEST_F(Dispatch, UnownedIdsPassAfterTheInterfaceClearsTheirLengths)
{
    // Ids 144 to 255 get -1, the value id 0 already has, while owned ids keep their lengths: 109
    // for id 4 and 5 for id 1.
    SClearUnownedMsgLengths();
    for (int id = 144; id < 256; ++id)
        EXPECT_EQ(-1, SGetMsgFixedLength(static_cast<uint8_t>(id)));
    EXPECT_EQ(109, SGetMsgFixedLength(4));
    EXPECT_EQ(-1, SGetMsgFixedLength(0));
    EXPECT_EQ(5, SGetMsgFixedLength(1));
}

// ---------------------------------------------------------------- bundles

TEST_F(Dispatch, BundlesAreUnpackedWalkedOrRejectedWhole)
{
    const Bytes a = MsgOfLength(4, 109), b = MsgOfLength(13, 1), c = MsgOfLength(126, 30);
    const Bytes good = BundleContent({a, b});
    // The last length claims one byte more than remains.
    Bytes truncated = BundleContent({a, b, c});
    truncated.pop_back();
    Bytes odd = BundleContent({a, b});
    // One byte after the last complete entry, too short to be a length.
    odd.push_back(7);
    Bytes claimsHuge = BundleContent({a});
    // A length field of 65,534, per the case name, followed by a single byte.
    claimsHuge.push_back(0xFE);
    claimsHuge.push_back(0xFF);
    claimsHuge.push_back(126);

    struct Case {
        const char* what;
        Bytes msg;
        int32_t accepted;
        std::vector<std::string> delivered;
    };
    // A broken bundle structure refuses the whole message and delivers none of it, while a wrong
    // fixed length or an empty entry only drops that entry. Flag 0 with no content is an empty
    // bundle and accepted; flag 1 with no content, or with bytes that do not unpack, is refused.
    const Case cases[] = {
        {"plain", PlainBundle(good), 1, {"SPlayerSet 4 109", "SPlayerSet 13 1"}},
        {"compressed", Compressed(good), 1, {"SPlayerSet 4 109", "SPlayerSet 13 1"}},
        {"nested plain in compressed", Compressed(BundleContent({a, PlainBundle(BundleContent({c})), b})), 1,
         {"SPlayerSet 4 109", "SClientChatMgr 126 30", "SPlayerSet 13 1"}},
        {"wrong fixed length drops only that one",
         PlainBundle(BundleContent({a, MsgOfLength(4, 108), Bytes{}, b})), 1,
         {"SPlayerSet 4 109", "SPlayerSet 13 1"}},
        {"truncated last length", PlainBundle(truncated), 0, {}},
        {"truncated inside compressed", Compressed(truncated), 0, {}},
        {"lone trailing byte", PlainBundle(odd), 0, {}},
        {"length 65,534 past the end", PlainBundle(claimsHuge), 0, {}},
        {"empty", Msg({0, 0}), 1, {}},
        {"no flag byte", Msg({0}), 0, {}},
        {"compressed garbage", Msg({0, 1, 0x11, 0x22, 0x33, 0x44, 0x55}), 0, {}},
        {"compressed nothing", Msg({0, 1}), 0, {}},
    };
    for (const Case& k : cases) {
        Journal().events.clear();
        EXPECT_EQ(k.accepted, Send(k.msg)) << k.what;
        EXPECT_EQ(k.delivered, Delivered()) << k.what;
    }
}

TEST_F(Dispatch, UnpackedBundlesAreBoundedBy8192Bytes)
{
    // One sub-message of 8,190 bytes: exactly 8,192 bytes of content.
    const Bytes fits = BundleContent({MsgOfLength(126, 8190)});
    // A 2-byte length plus 8,190 bytes of message: 8,192.
    ASSERT_EQ(8192u, fits.size());
    EXPECT_EQ(1, Send(Compressed(fits)));
    EXPECT_EQ(std::vector<std::string>{"SClientChatMgr 126 8190"}, Delivered());

    Journal().events.clear();
    Bytes over = BundleContent({MsgOfLength(126, 8190), MsgOfLength(200, 1)});
    // 8,192 plus another 2-byte length and a 1-byte message gives 8,195, three past the bound, so
    // the frame is refused even though its compressed form is small.
    ASSERT_EQ(8195u, over.size());
    EXPECT_EQ(0, Send(Compressed(over)));
    EXPECT_TRUE(Delivered().empty());
}

// Nesting never drops a well-formed bundle: every depth a frame can hold is
// delivered, plain or compressed at every level, and the unpack buffers do
// not live on the stack level by level.
TEST_F(Dispatch, BundlesNestedAsDeepAsAFrameHoldsAreDelivered)
{
    const Bytes inner = MsgOfLength(13, 1);
    // Wraps the message in a one-entry bundle once per level; a plain level adds 4 bytes, the
    // 2-byte bundle header and the 2-byte length.
    auto nest = [&](int levels, bool compressed) {
        Bytes m = inner;
        for (int i = 0; i < levels; ++i)
            m = compressed ? Compressed(BundleContent({m})) : PlainBundle(BundleContent({m}));
        return m;
    };
    struct Case {
        const char* what;
        Bytes msg;
    };
    const Case cases[] = {
        {"64 plain", nest(64, false)},
        {"64 compressed", nest(64, true)},
        // 2,047 levels of 4 bytes and the message: 8,189 bytes.
        {"as deep as 8,192 bytes go", nest(2047, false)},
        {"compressed around plain", Compressed(BundleContent({nest(1500, false)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must still fit one frame, or a refusal would test the frame size instead of
        // nesting.
        ASSERT_LE(c.msg.size(), kMaxMessageBytes);
        Journal().events.clear();
        log.lines.clear();
        EXPECT_EQ(1, Send(c.msg));
        EXPECT_EQ(std::vector<std::string>{"SPlayerSet 13 1"}, Delivered());
        // Deep nesting is also never logged as a drop.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

// Dropped sub-messages leave one line each, with the id and the reason;
// the rest of the bundle still counts.
TEST_F(Dispatch, DroppedSubMessagesAreLogged)
{
    const Bytes a = MsgOfLength(4, 109), b = MsgOfLength(13, 1);
    Bytes untiled = BundleContent({a});
    untiled.push_back(7);
    // Entries: a valid, a wrong-length id 4, an empty one, a nested bundle with b and a
    // wrong-length id 6, a plain bundle with a stray trailing byte, a compressed bundle that does
    // not unpack, and b again. The stray-byte bundle is dropped whole, so its copy of a is not
    // delivered.
    const Bytes msg = PlainBundle(BundleContent(
        {a, MsgOfLength(4, 108), Bytes{}, PlainBundle(BundleContent({b, MsgOfLength(6, 1)})),
         PlainBundle(untiled), Msg({0, 1, 0x11, 0x22}), b}));
    EXPECT_EQ(1, Send(msg));
    EXPECT_EQ((std::vector<std::string>{"SPlayerSet 4 109", "SPlayerSet 13 1", "SPlayerSet 13 1"}), Delivered());
    ASSERT_EQ(5u, log.lines.size());
    EXPECT_EQ(1u, log.Count("Server message 4 of 108 bytes dropped (bundle level 1): not the fixed length"));
    EXPECT_EQ(1u, log.Count("(empty, bundle level 1): empty message"));
    EXPECT_EQ(1u, log.Count("Server message 6 of 1 bytes dropped (bundle level 2): not the fixed length"));
    // 2 header bytes, 2 length bytes, 109 bytes of a and the stray byte: 114.
    EXPECT_EQ(1u, log.Count("Server message 0 of 114 bytes dropped (bundle level 1): lone byte"));
    // The compressed entry Msg({0, 1, 0x11, 0x22}) is 4 bytes long.
    EXPECT_EQ(1u, log.Count("Server message 0 of 4 bytes dropped (bundle level 1): compressed bundle does not unpack"));
}

// Small compressed bundles that unpack to many more: the work of one frame
// stays bounded, the rest of the message is dropped with one line, and the
// connection stays.
TEST_F(Dispatch, UnpackingOfOneMessageIsBounded)
{
    // Each leaf unpacks to 8,190 bytes: a 2-byte length and 8,188 bytes of message.
    const Bytes leaf = Compressed(BundleContent({MsgOfLength(126, 8188)}));
    // The leaf count keeps each middle's plain content at most 7,000 bytes, counting a 2-byte
    // length per entry, so the compressed layers stay inside one frame.
    std::vector<Bytes> leaves(7000 / (leaf.size() + 2), leaf);
    const Bytes middle = Compressed(BundleContent(leaves));
    std::vector<Bytes> middles(7000 / (middle.size() + 2), middle);
    const Bytes top = Compressed(BundleContent(middles));
    ASSERT_LE(top.size(), kMaxMessageBytes);
    const uint64_t wouldUnpack = uint64_t(middles.size()) * leaves.size() * 8190;
    // Three layers of compression multiply the content, so the whole message would unpack to more
    // than twice the per-message bound.
    ASSERT_GT(wouldUnpack, 2u * kMaxUnpackedBytesPerMessage) << "the test message must exceed the bound";

    // Reaching the bound still accepts the message, so the connection is kept, and deliveries stop
    // at about bound / 8,190 messages.
    EXPECT_EQ(1, Send(top));
    EXPECT_EQ(1u, log.Count("unpack to more than 1,048,576 bytes")) << log.lines.size();
    EXPECT_EQ(1u, log.lines.size());
    EXPECT_LE(Journal().Count("msg "), static_cast<int>(kMaxUnpackedBytesPerMessage / 8190));

    // The next message starts with the whole bound again.
    Journal().events.clear();
    log.lines.clear();
    // Two leaves of 8,190 bytes each unpack in full, so the count is not carried over from the
    // previous message.
    EXPECT_EQ(1, Send(Compressed(BundleContent({leaf, leaf}))));
    EXPECT_EQ(2, Journal().Count("msg "));
    EXPECT_TRUE(log.lines.empty());
}

// ---------------------------------------------------------------- server calls

Bytes Call(const std::string& name, const Bytes& args, int nameLen = -1)
{
    // Layout: id 2, a name length byte (nameLen overrides it to build bad frames), the name, a
    // NUL, then the encoded arguments.
    Bytes m;
    m.reserve(3 + name.size() + args.size());
    m.push_back(2);
    m.push_back(static_cast<uint8_t>(nameLen < 0 ? name.size() : nameLen));
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    m.insert(m.end(), args.begin(), args.end());
    return m;
}

TEST_F(Dispatch, ServerCallsReachS2CGateOnly)
{
    // These arguments arrive in Lua as 3, "hi" and nil, as the expected "Hit(3,hi,nil);" shows.
    const Bytes args = Msg({'u', 3, 0, 0, 0, 's', 2, 0, 'h', 'i', 0, 'n'});
    ASSERT_TRUE(env->DoString(R"(
        calls = ""
        S2CGate = {}
        function S2CGate.Hit(...)
          local t = {}
          for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
          calls = calls .. "Hit(" .. table.concat(t, ",") .. ");"
        end
        function S2CGate.Boom() calls = calls .. "Boom;"; error("boom") end
        function S2CGate.a_B9() calls = calls .. "a_B9;" end
    )"));
    Bytes noNul = Call("Hit", args);
    // Offset 2 starts the name, so 2 + 3 is the NUL after "Hit"; it becomes 'x'.
    noNul[2 + 3] = 'x';
    // The name claims 10 bytes in a 5-byte message.
    Bytes pastEnd = Msg({2, 10, 'H', 'i', 't'});
    Bytes nulAtEnd = Msg({2, 3, 'H', 'i', 't'});   // the NUL would be byte 5
    struct Case {
        const char* what;
        Bytes msg;
        std::string calls;
        const char* logged;   // the reason in the one log line of a dropped call
    };
    // Every case is accepted: a bad server call is dropped with one log line and never costs the
    // connection, and a Lua error inside the called function is not logged.
    const Case cases[] = {
        {"arguments", Call("Hit", args), "Hit(3,hi,nil);", nullptr},
        {"no arguments", Call("Hit", {}), "Hit();", nullptr},
        {"letters digits underscore", Call("a_B9", {}), "a_B9;", nullptr},
        {"script error is contained", Call("Boom", {}), "Boom;", nullptr},
        {"no NUL after the name", noNul, "", "not closed by a NUL"},
        {"name longer than the message", pastEnd, "", "not closed by a NUL"},
        {"NUL outside the message", nulAtEnd, "", "not closed by a NUL"},
        {"empty name", Call("", args), "", "name of other than"},
        {"dotted name", Call("Hit.x", {}), "", "name of other than"},
        {"embedded NUL", Call(std::string("Hi\0t", 4), {}), "", "name of other than"},
        {"not in S2CGate", Call("print", Msg({'s', 1, 0, 'x', 0})), "",
         "server call print: S2CGate has no function of that name"},
        {"undecodable arguments", Call("Hit", Msg({'u', 1, 2})), "", "server call Hit: arguments cannot be decoded"},
        {"bad tag", Call("Hit", Msg({'x'})), "", "server call Hit: arguments cannot be decoded"},
        {"length 1", Msg({2}), "", "server call without a name"},
    };
    lua_State* L = env->GetLuaState();
    for (const Case& c : cases) {
        ASSERT_TRUE(env->DoString("calls = ''"));
        log.lines.clear();
        // The Lua stack must be back at this height after each call, including the one that raises
        // an error.
        const int top = lua_gettop(L);
        EXPECT_EQ(1, Send(c.msg)) << c.what;
        EXPECT_EQ(c.calls, coretest::LuaGlobal(L, "calls")) << c.what;
        EXPECT_EQ(top, lua_gettop(L)) << c.what;
        if (c.logged == nullptr) {
            EXPECT_TRUE(log.lines.empty()) << c.what << ": " << log.lines.front();
        } else {
            ASSERT_EQ(1u, log.lines.size()) << c.what;
            EXPECT_NE(std::string::npos, log.lines[0].find("Server message 2 of ")) << log.lines[0];
            EXPECT_NE(std::string::npos, log.lines[0].find(c.logged)) << log.lines[0];
        }
    }
}

TEST_F(Dispatch, ServerCallLookupsIgnoreMetatables)
{
    // Lookups read _G and S2CGate directly: a function reachable only through an __index
    // metamethod is never called, and a non-table S2CGate is accepted without a call.
    lua_State* L = env->GetLuaState();
    // S2CGate only reachable through _G's metatable.
    ASSERT_TRUE(env->DoString(R"(
        calls = ""
        S2CGate = nil
        setmetatable(_G, {__index = function(t, k)
          if k == "S2CGate" then return { Hit = function() calls = calls .. "viaG;" end } end
        end})
    )"));
    EXPECT_EQ(1, Send(Call("Hit", {})));
    EXPECT_EQ("", coretest::LuaGlobal(L, "calls"));

    // The function only reachable through S2CGate's metatable.
    ASSERT_TRUE(env->DoString(R"(
        setmetatable(_G, nil)
        S2CGate = setmetatable({}, {__index = function(t, k)
          return function() calls = calls .. "viaIndex:" .. k .. ";" end
        end})
    )"));
    EXPECT_EQ(1, Send(Call("Hit", {})));
    // "os" also resolves through __index here, and is still not called.
    EXPECT_EQ(1, Send(Call("os", {})));
    EXPECT_EQ("", coretest::LuaGlobal(L, "calls"));

    // S2CGate not a table.
    ASSERT_TRUE(env->DoString("S2CGate = 'Hit'"));
    EXPECT_EQ(1, Send(Call("Hit", {})));
}

TEST(ServerCallName, AllowsOnlyWordCharacters)
{
    // Only ASCII letters, digits and underscore pass; an empty name, a null pointer, punctuation,
    // a space and bytes above 127 all fail.
    EXPECT_TRUE(SIsServerCallName("OnHit_2", 7));
    EXPECT_FALSE(SIsServerCallName("", 0));
    EXPECT_FALSE(SIsServerCallName(nullptr, 3));
    for (const char* bad : {"a b", "a.b", "a:b", "a-b", "a\xc3\xa9"})
        EXPECT_FALSE(SIsServerCallName(bad, static_cast<uint32_t>(strlen(bad)))) << bad;
}

// ---------------------------------------------------------------- pings

Bytes PingReply(uint32_t t)
{
    // Id 1 and the send time in four bytes, low byte first: five bytes, the fixed length of id 1.
    return Msg({1, int(t & 0xFF), int((t >> 8) & 0xFF), int((t >> 16) & 0xFF), int(t >> 24)});
}

TEST_F(Dispatch, PingRoundTripsCountUpTo1500Ms)
{
    // Three starts: one far from the wrap, one whose quiet period crosses 2^32, and one whose
    // quiet period ends exactly at 0xFFFFFFFF.
    for (uint32_t start : {100000u, 0xFFFFF000u, 0xFFFFFFFFu - kPingQuietAfterLoadMs}) {
        plat::SetTestClock(start, 1000);
        comm.StartPingWindow();
        ASSERT_NE(0u, comm.GetIgnorePingsBefore());
        plat::AdvanceTestClock(kPingQuietAfterLoadMs + 5000);
        const uint32_t now = plat::TickCount();
        ASSERT_TRUE(env->DoString("log = ''"));

        // Replies 1,500, 1,501, 500, -1 and 0 ms old: 1,501 is over the limit and the one from the
        // future is skipped, leaving 1,500, 500 and 0; each counted reply logs the running
        // average, 1,500, then 2,000 / 2 = 1,000, then 2,000 / 3 = 666.
        EXPECT_EQ(1, Send(PingReply(now - 1500)));
        EXPECT_EQ(1, Send(PingReply(now - 1501)));
        EXPECT_EQ(1, Send(PingReply(now - 500)));
        EXPECT_EQ(1, Send(PingReply(now + 1)));   // from the future
        EXPECT_EQ(1, Send(PingReply(now)));       // 0 ms
        EXPECT_EQ("Ping 1500;Ping 1000;Ping 666;", Log()) << std::hex << start;
        EXPECT_EQ(3u, comm.GetRoundTripCount());
    }
}

TEST_F(Dispatch, PingAverageCoversTheLastSix)
{
    plat::SetTestClock(0xFFFFE000u, 1000);  // the window ends after the wrap
    comm.StartPingWindow();
    plat::AdvanceTestClock(kPingQuietAfterLoadMs + 2000);
    // Seven round trips of 100 to 700 ms; only six are kept, so the seventh drops 100 and the
    // average jumps from 350 to 450.
    for (uint32_t rtt = 100; rtt <= 700; rtt += 100) {
        const uint32_t now = plat::TickCount();
        Send(PingReply(now - rtt));
        plat::AdvanceTestClock(3);
    }
    EXPECT_EQ(6u, comm.GetRoundTripCount());
    EXPECT_EQ(450u, comm.GetLastAverage());  // (200 + ... + 700) / 6
    EXPECT_EQ("Ping 100;Ping 150;Ping 200;Ping 250;Ping 300;Ping 350;Ping 450;", Log());
}

TEST_F(Dispatch, NoPingIsMeasuredWithinTenSecondsOfAMapLoad)
{
    plat::SetTestClock(0xFFFFF000u, 1000);
    // Before any map load: replies are not evaluated.
    EXPECT_EQ(1, Send(PingReply(plat::TickCount() - 10)));
    EXPECT_EQ("", Log());

    comm.StartPingWindow();
    const uint32_t loadEnd = plat::TickCount();
    // A ping sent 9,999 ms after the load and answered at 10,100 ms: not counted.
    plat::AdvanceTestClock(kPingQuietAfterLoadMs + 100);
    EXPECT_EQ(1, Send(PingReply(loadEnd + kPingQuietAfterLoadMs - 1)));
    EXPECT_EQ("", Log());
    // One sent at 10,000 ms counts.
    EXPECT_EQ(1, Send(PingReply(loadEnd + kPingQuietAfterLoadMs)));
    EXPECT_EQ("Ping 100;", Log());

    // A new map load empties the list; releasing the connection stops it all.
    comm.StartPingWindow();
    EXPECT_EQ(0u, comm.GetRoundTripCount());
    // Releasing the connection sets the start back to 0, and then no reply is evaluated, even 20
    // seconds later.
    comm.SetConnection(nullptr);
    EXPECT_EQ(0u, comm.GetIgnorePingsBefore());
    plat::AdvanceTestClock(kPingQuietAfterLoadMs * 2);
    EXPECT_EQ(1, Send(PingReply(plat::TickCount() - 5)));
    EXPECT_EQ("Ping 100;", Log());
}

// ---------------------------------------------------------------- poll

TEST_F(Dispatch, PollDrainsEveryFrameAndPingsEverySixSeconds)
{
    plat::SetTestClock(0x12345678u, 1000);
    coretest::FakeConnection cnn;
    for (int i = 0; i < 50; ++i)
        cnn.incoming.push_back(MsgOfLength(126, 5 + i));
    comm.SetConnection(&cnn);
    // Poll's argument is in the clock's seconds; it returns 0 after dispatching all 50 frames,
    // then pings because none was sent yet.
    EXPECT_EQ(0, comm.Poll(100));
    EXPECT_EQ(50u, Delivered().size());
    ASSERT_EQ(1u, cnn.sent.size());  // no frame left: the first check pings
    // The ping is id 1 and the tick count 0x12345678 set above, low byte first.
    EXPECT_EQ(Msg({1, 0x78, 0x56, 0x34, 0x12}), cnn.sent[0]);
    EXPECT_EQ(100u, comm.GetLastPing());

    // 105 is only 5 seconds after the ping at 100, so no ping; at 106 the 6 seconds are up.
    EXPECT_EQ(0, comm.Poll(105));
    EXPECT_EQ(1u, cnn.sent.size());
    EXPECT_EQ(0, comm.Poll(106));
    EXPECT_EQ(2u, cnn.sent.size());
    // The clock's seconds compare by unsigned difference too.
    comm.SetLastPing(0xFFFFFFFEu);
    // 3 - 0xFFFFFFFE wraps to 5, too soon; 4 gives 6 and pings.
    EXPECT_EQ(0, comm.Poll(3));
    EXPECT_EQ(2u, cnn.sent.size());
    EXPECT_EQ(0, comm.Poll(4));
    EXPECT_EQ(3u, cnn.sent.size());
    EXPECT_EQ(0, cnn.closes);
}

TEST_F(Dispatch, PollReleasesTheConnectionOnARejectedMessage)
{
    coretest::FakeConnection cnn;
    cnn.incoming = {MsgOfLength(13, 1), MsgOfLength(4, 108), MsgOfLength(13, 1)};
    comm.SetConnection(&cnn);
    // The refused second frame makes Poll return 1, close and release the connection, and leave
    // the third frame unread; no ping goes out.
    EXPECT_EQ(1, comm.Poll(100));
    EXPECT_EQ(std::vector<std::string>{"SPlayerSet 13 1"}, Delivered());
    EXPECT_EQ(1, cnn.closes);
    EXPECT_EQ(nullptr, comm.GetConnection());
    EXPECT_EQ(1u, cnn.incoming.size());
    EXPECT_TRUE(cnn.sent.empty());
    EXPECT_EQ(0, comm.Poll(200));  // nothing left to poll
}

TEST_F(Dispatch, PollDoesNotDispatchFramesOfAClosedSocket)
{
    coretest::FakeConnection cnn;
    cnn.incoming = {MsgOfLength(13, 1)};
    cnn.connected = false;
    comm.SetConnection(&cnn);
    // A connection that reports itself closed is closed and released without a single receive, and
    // Poll returns 1.
    EXPECT_EQ(1, comm.Poll(100));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(1, cnn.closes);
    EXPECT_EQ(0, cnn.receives);
}

TEST_F(Dispatch, PollStopsWhenAHandlerReleasesTheConnection)
{
    coretest::FakeConnection cnn;
    cnn.incoming = {MsgOfLength(13, 1), MsgOfLength(13, 1)};
    Journal().onMessage = [&](const uint8_t*, uint32_t) { comm.SetConnection(nullptr); };
    comm.SetConnection(&cnn);
    // A handler that releases the connection ends Poll after that frame, with 0 rather than the
    // error return.
    EXPECT_EQ(0, comm.Poll(100));
    EXPECT_EQ(1u, Delivered().size());
    EXPECT_EQ(1, cnn.closes);
    EXPECT_EQ(1u, cnn.incoming.size());
    EXPECT_TRUE(cnn.sent.empty());
}

TEST_F(Dispatch, ReplacingTheConnectionClosesTheOldOne)
{
    coretest::FakeConnection first, second;
    comm.SetConnection(&first);
    // Setting the same connection again does not close it; a different one closes the old, and
    // SendPing returns 1 only while a connection is set.
    comm.SetConnection(&first);
    EXPECT_EQ(0, first.closes);
    comm.SetConnection(&second);
    EXPECT_EQ(1, first.closes);
    EXPECT_EQ(&second, comm.GetConnection());
    EXPECT_EQ(1, comm.SendPing());
    comm.SetConnection(nullptr);
    EXPECT_EQ(1, second.closes);
    EXPECT_EQ(0, comm.SendPing());
}

} // namespace
