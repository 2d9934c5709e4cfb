// The verification picture module: message 141 as the peer builds it, the
// player's requests as the peer reads them, the server's verdict and the
// sandbox its script text runs in.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "player/player.h"
#include "social/verify_mgr.h"
#include "tests/logic/player/feature_fixture.h"
#include "tests/logic/player/request_log.h"
#include "tests/logic/world/codec_peer.h"
#include "tolua++.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;

// Bit 26 of task value 1 holds the verified state. Setting it alone makes IsVerified answer 1, and
// a final verdict sets or clears it while the other bits of the value stay.
constexpr uint32_t kVerifiedBit = 1u << 26;

Bytes Peer(const std::string& json)
{
    // The reference peer encodes one JSON description. Anything other than exactly one message
    // comes back as an empty buffer.
    const std::vector<Bytes> m = worldtest::EncodeWithPeer("verify_reference.py", "verify", {json});
    return m.size() == 1 ? m[0] : Bytes{};
}

class VerifyMgrTest : public playertest::ZonedFeatureCore {
protected:
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        // The type name is registered before the manager is made and initialised, so objects it
        // pushes to scripts carry a known type. The picture event shows one arriving as userdata.
        tolua_usertype(L(), "SClientVerifyMgr");
        mgr = std::make_unique<SClientVerifyMgr>();
        ASSERT_TRUE(mgr->Init());
        // Events raised while Init ran are dropped, so each test counts only its own.
        ClearRaised();
    }
    void TearDown() override
    {
        // The manager goes first, while the core's Lua state and connection it used still exist.
        mgr.reset();
        ZonedFeatureCore::TearDown();
    }
    int Send141(const Bytes& m)
    {
        // Events are cleared per message so a test sees only what this one raised.
        // worldtest::SendExact delivers it and returns the module's answer.
        ClearRaised();
        return worldtest::SendExact(*mgr, m);
    }
    // The requests sent since the last call, as the peer reads them.
    std::vector<std::string> SentDecoded()
    {
        std::string input;
        for (const playertest::SentRequest& r : connection.sent) {
            // Each request is framed for the peer as a 33-byte head, then its argument bytes. Byte
            // 0 is zero and the request name starts at byte 1, padded with zeros. For example,
            // ReqChgBmp fills bytes 1 to 9 and has no arguments.
            Bytes m(33, 0);
            std::copy(r.name.begin(), r.name.end(), m.begin() + 1);
            m.insert(m.end(), r.args.begin(), r.args.end());
            input += zktest::ToHex(m.data(), m.size()) + "\n";
        }
        // Cleared so the next call reports only requests sent after this one.
        connection.sent.clear();
        // With nothing sent, the decoder is not run and the answer is an empty list.
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("verify_reference.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0);
        return zktest::Lines(r.out);
    }
    // The events raised, without those of the task value that the verdict
    // changes on its way.
    Events RaisedOwn()
    {
        Events out;
        for (const std::string& e : Raised())
            if (e.rfind("OnTaskEvent.", 0) != 0 && e.rfind("OnPlayerEvent.OnTaskValChged", 0) != 0)
                out.push_back(e);
        return out;
    }
    // Read as unsigned so it compares directly with kVerifiedBit and the 0x5 marker bits.
    uint32_t TaskVal1() { return static_cast<uint32_t>(me->GetTask().GetTaskVal(1)); }

    std::unique_ptr<SClientVerifyMgr> mgr;
};

TEST_F(VerifyMgrTest, PictureFromThePeerIsShownTopRowFirst)
{
    EXPECT_EQ(LuaText("VerifyMgr ~= nil"), "true");
    const Bytes m = Peer(R"({"msg": 141, "value": 9, "pattern": 3})");
    // The message is a three-byte head followed by 128 × 32 grey bytes, one per pixel (3 + 4096).
    ASSERT_EQ(m.size(), 4099u);
    ASSERT_EQ(Send141(m), 1);
    const Events e = Raised();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].rfind("OnPlayerEvent.ReceivedVerificationBuffer userdata: ", 0), 0u) << e[0];
    // The event ends with 16384 (128 × 32 pixels of four bytes), the width 128, the height 32 and
    // the value 9 given to the peer.
    EXPECT_EQ(e[0].substr(e[0].size() - 15), " 16384 128 32 9") << e[0];
    // Message row 0 is the picture's bottom row.
    const uint32_t* pic = mgr->Picture();
    // grey(row, x) is the message byte for message row `row`, column x, at 3 + row × 128 + x.
    const auto grey = [&](int row, int x) { return m[3 + row * 128 + x]; };
    // Message row 0 lands in picture row 31 and row 31 in row 0. Each grey byte g becomes opaque
    // 0xFF000000 + g × 0x010101, so g = 0x40 gives 0xFF404040.
    EXPECT_EQ(pic[31 * 128 + 5], 0xFF000000u + grey(0, 5) * 0x010101u);
    EXPECT_EQ(pic[0 * 128 + 127], 0xFF000000u + grey(31, 127) * 0x010101u);
}

TEST_F(VerifyMgrTest, ABlackFirstRowIsTheBottomRow)
{
    // Every grey byte is 200 except the first message row, zeroed below. The head is set by hand
    // as id 141, sub-id 0.
    Bytes m(4099, 200);
    m[0] = 141;
    m[1] = 0;
    std::memset(m.data() + 3, 0, 128);
    ASSERT_EQ(Send141(m), 1);
    const uint32_t* pic = mgr->Picture();
    for (int x = 0; x < 128; ++x) {
        // The black first message row is the last picture row, 0xFF000000. The row above keeps 200
        // = 0xC8 in each colour byte.
        ASSERT_EQ(pic[31 * 128 + x], 0xFF000000u) << x;
        ASSERT_EQ(pic[30 * 128 + x], 0xFFC8C8C8u) << x;
    }
}

TEST_F(VerifyMgrTest, ShortOrOtherMessagesChangeNothing)
{
    // A first good picture gives a known state that the rejected messages must leave untouched.
    ASSERT_EQ(Send141(Peer(R"({"msg": 141, "pattern": 1})")), 1);
    const std::vector<uint32_t> before(mgr->Picture(), mgr->Picture() + 4096);
    struct Case {
        const char* what;
        std::string json;
        int answer;
    } cases[] = {
        {"4,098 bytes", R"({"msg": 141, "pattern": 2, "cut": 4098})", 0},
        {"the head alone", R"({"msg": 141, "cut": 3})", 0},
        {"two bytes", R"({"msg": 141, "cut": 2})", 0},
    };
    // Each message shorter than 4099 bytes answers 0, raises nothing and leaves all 4096 pixels as
    // before, whether one byte or the whole picture is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send141(Peer(c.json)), c.answer);
        EXPECT_EQ(Raised(), Events{});
        EXPECT_EQ(std::vector<uint32_t>(mgr->Picture(), mgr->Picture() + 4096), before);
    }
    Bytes other = Peer(R"({"msg": 141, "pattern": 2})");
    // Byte 1 is the sub-id. The same full-size message with sub-id 1 is refused.
    other[1] = 1;
    EXPECT_EQ(Send141(other), 0) << "only sub-id 0";
    EXPECT_EQ(Raised(), Events{});
    // Bytes after the picture are not looked at.
    EXPECT_EQ(Send141(Peer(R"({"msg": 141, "pattern": 2, "extra": 5})")), 1);
}

TEST_F(VerifyMgrTest, RequestsAsThePeerReadsThem)
{
    // With no arguments ReqOpen sends value 2 and empty text. A null text is also sent as empty,
    // and quotes in the text reach the peer unchanged.
    EXPECT_EQ(mgr->ReqOpen(), 1);
    EXPECT_EQ(mgr->ReqOpen(-7, "why \"now\""), 1);
    EXPECT_EQ(mgr->ReqOpen(3, nullptr), 1);
    EXPECT_EQ(mgr->ReqChgBmp(), 1);
    // The third argument is unsigned, so 4294967295 arrives whole rather than as -1.
    EXPECT_EQ(mgr->ReqVerify(1, 0, 4294967295u, 77), 1);
    EXPECT_EQ(mgr->ReqClose(), 1);
    EXPECT_EQ(SentDecoded(), (std::vector<std::string>{
                                 R"({"request": "ReqOpenVer", "value": 2, "text": ""})",
                                 R"({"request": "ReqOpenVer", "value": -7, "text": "why \"now\""})",
                                 R"({"request": "ReqOpenVer", "value": 3, "text": ""})",
                                 R"({"request": "ReqChgBmp"})",
                                 R"({"request": "ReqVer", "a": 1, "b": 0, "c": 4294967295, "d": 77})",
                                 R"({"request": "ReqCloseVer"})",
                             }));
    // Once verified, opening sends nothing and answers 1.
    me->GetTask().SetTaskVal(static_cast<int32_t>(kVerifiedBit), 1);
    EXPECT_EQ(mgr->IsVerified(), 1u);
    EXPECT_EQ(mgr->ReqOpen(), 1);
    // ReqOpen still answers 1 but adds nothing to the connection's log.
    EXPECT_TRUE(connection.sent.empty());
    // Without a connection nothing goes out.
    SSetRequestConnectionSource(nullptr);
    // With the request connection source cleared, both requests answer 0.
    EXPECT_EQ(mgr->ReqClose(), 0);
    EXPECT_EQ(mgr->ReqVerify(1, 2, 3, 4), 0);
}

TEST_F(VerifyMgrTest, TheVerdictSetsTheStateAndRunsTheTextWhenFinal)
{
    // Note is defined on S2CGate, the table the server's text resolves names in. It logs what it
    // gets, so a run shows as a "note ran" event.
    ASSERT_TRUE(Lua("S2CGate.Note = function(v) events[#events + 1] = 'note ' .. tostring(v) end"));
    struct Case {
        uint32_t result;
        int32_t tries;
        bool runs;
        uint32_t verified;
        const char* event;
    } cases[] = {
        {0, 2, false, 0, "OnPlayerEvent.ReceiveVerifyResult 0 2"},
        {1, 2, true, 1, "OnPlayerEvent.ReceiveVerifyResult 1 2"},
        {0, 0, true, 0, "OnPlayerEvent.ReceiveVerifyResult 0 0"},
        {4294967295u, -1, true, 1, "OnPlayerEvent.ReceiveVerifyResult 4294967295 -1"},
    };
    // The text runs and the state is set for a nonzero result, or for result 0 with tries 0.
    // Result 0 with tries 2 changes nothing but still raises the event, which follows the text's
    // own output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Other bits of the task value stay as they are.
        me->GetTask().SetTaskVal(c.verified != 0 ? 0x5 : static_cast<int32_t>(kVerifiedBit | 0x5), 1);
        ClearRaised();
        mgr->RecVerifyRes(c.result, c.tries, "Note('ran')");
        Events want;
        if (c.runs)
            want.push_back("note ran");
        want.push_back(c.event);
        EXPECT_EQ(RaisedOwn(), want);
        // Each case starts with the verified bit opposite to the verdict it may set, plus bits
        // 0x5. A final verdict visibly flips bit 26; a skipped one leaves 0x5 or 0x5 | bit 26 as
        // it was.
        const uint32_t before = c.verified != 0 ? 0x5 : kVerifiedBit | 0x5;
        EXPECT_EQ(TaskVal1(), c.runs ? (0x5 | (c.verified != 0 ? kVerifiedBit : 0)) : before);
        // IsVerified follows the new verdict when it was applied, and the starting bit otherwise.
        EXPECT_EQ(mgr->IsVerified(), c.runs ? c.verified : (before & kVerifiedBit) != 0 ? 1u : 0u);
    }
}

TEST_F(VerifyMgrTest, TheServersTextReachesOnlyTheGate)
{
    // SSDo and leaked are globals of the client's scripts, used to show that the text cannot reach
    // or create them.
    ASSERT_TRUE(Lua("S2CGate.Note = function(v) events[#events + 1] = 'note ' .. tostring(v) end\n"
                    "SSDo = function() events[#events + 1] = 'SSDo ran' end\n"
                    "leaked = nil"));
    // Not even the base library: Note gets nil for each of these.
    const char* script = "Note(_G) Note(loadstring) Note(SSDo) Note(os) Note(setfenv) Note(require)"
                         " S2CGate.Note('through the gate table')"
                         " S2CGate.Note = nil leaked = 1";
    ClearRaised();
    // Inside the text, bare Note and S2CGate.Note both resolve, but _G, loadstring, os, SSDo,
    // setfenv and require read as nil. The assignments to S2CGate.Note and leaked do not reach the
    // real tables.
    mgr->RecVerifyRes(1, 0, script);
    EXPECT_EQ(RaisedOwn(), (Events{"note nil", "note nil", "note nil", "note nil", "note nil", "note nil",
                                "note through the gate table", "OnPlayerEvent.ReceiveVerifyResult 1 0"}));
    EXPECT_EQ(LuaText("type(S2CGate.Note)"), "function") << "the gate itself is not changed";
    EXPECT_EQ(LuaText("leaked"), "nil") << "no global of the client's scripts is made";

    // A precompiled chunk is refused (it could reach anything).
    ASSERT_TRUE(Lua("dumped = string.dump(function() SSDo() end)"));
    lua_getglobal(L(), "dumped");
    // string.dump output can hold NUL bytes, so the chunk is copied with its length from
    // lua_objlen.
    const std::string chunk(lua_tostring(L(), -1), lua_objlen(L(), -1));
    lua_pop(L(), 1);
    EXPECT_FALSE(SRunGateSandboxed(chunk.c_str()));
    // A failing or unloadable text leaves the state and the stack as they were.
    const int top = lua_gettop(L());
    EXPECT_FALSE(SRunGateSandboxed("error('x')"));
    EXPECT_FALSE(SRunGateSandboxed("this is not lua"));
    EXPECT_TRUE(SRunGateSandboxed(""));
    EXPECT_EQ(lua_gettop(L()), top);
    ClearRaised();
    // A null text runs nothing; only the verdict event is raised.
    mgr->RecVerifyRes(1, 0, nullptr);
    EXPECT_EQ(RaisedOwn(), Events{"OnPlayerEvent.ReceiveVerifyResult 1 0"});
}

} // namespace
