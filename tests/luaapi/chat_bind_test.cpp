// The chat module, the chat image table, the recent contacts with the
// activity-code query and the questions to the game masters as the scripts
// reach them through client_all (ChatMgr, SGetChatImageSet, SocietyUtility,
// GMMgr): the lines on the wire read back by the chat peer, the refusals
// shown as system messages, the script lines only a game master may run,
// the contact list's bounds, the activity code against a local HTTP server,
// and the question list's records.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_feature_tables.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "luaapi/client_all.h"
#include "player/player.h"
#include "social/chat_mgr.h"
#include "social/friend_mgr.h"
#include "social/gm_mgr.h"
#include "social/society_utility.h"
#include "sys/clock.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/player/feature_fixture.h"
#include "tests/logic/social/auction_peer.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/social/activity_server.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using Lines = std::vector<std::string>;

// One function NPC near the player, for the automatic reply; no NPC in view
// by id or name, nobody blacklisted, no sounds.
class OneNpcWorld final : public IChatWorld {
public:
    // Lookups by id or by name always find nothing here; only FindBestFunctionNpc hands the chat
    // module an NPC.
    SNpc* FindNpcByID(uint32_t) override { return nullptr; }
    SNpc* FindNpcByName(const char*) override { return nullptr; }
    // Returns the address of m_slot as the NPC, a fixed non-null handle; NpcName and
    // NpcInteractive ignore their argument, so this class never reads through it.
    SNpc* FindBestFunctionNpc() override { return reinterpret_cast<SNpc*>(&m_slot); }
    // The same name for any NPC; it is the second word the auto-reply format receives in the
    // formatter test.
    const char* NpcName(SNpc*) override { return "Guard"; }
    int32_t NpcInteractive(SNpc*) override { return 1; }
    // Nobody counts as blacklisted, touching a contact and playing audio do nothing, and every
    // string maps to audio id 0.
    bool IsBlacklistedFriend(const char*) override { return false; }
    void TouchContact(const char*) override {}
    int32_t StringAudioId(int32_t) override { return 0; }
    void PlayAudio(int32_t) override {}

private:
    // Lives as long as the world object, so the handle from FindBestFunctionNpc stays the same
    // address for the whole test.
    uint64_t m_slot = 0;
};

// Builds the chat, recent-contact and game-master modules on the zoned player core; chat bytes
// land in raw, named requests in the base fixture's connection, and raised script events in the
// event log.
class SocialBind : public playertest::ZonedFeatureCore {
protected:
    // client_all_open gives the Lua state every binding these tests call (ChatMgr, SocietyUtility,
    // GMMgr and the rest).
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        // Stops on a fatal failure in the base setup, since the rest needs its core, player and
        // Lua state.
        if (HasFatalFailure())
            return;
        // Points the server connection at raw so the chat module's outgoing frames are recorded
        // there; TearDown sets it back to nullptr.
        SSetServerConnection(&raw);
        // The logger turns each event raised on these four tables into a "Table.Event args" line
        // that Log() returns.
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnChatEvent", "OnPlayerEvent", "OnTaskEvent", "OnGMEnv"})
                            .c_str()));
        // A minimum chat interval of 5: with a line sent at 1000, one at 1004 is refused as too
        // fast and one at 1005 passes the interval check.
        ASSERT_TRUE(InstallIni(SCfgSlotOf(kPlayerCfgName), gPlayerCfgCreator,
                               "[PlayerCommonVar]\r\nplayer_chat_mininterval=5\r\n"));
        // Readable texts for the string ids the refusals show, so the expected Shown() lines can
        // name them.
        playertest::Strings()[kStrChatMuted] = "muted";
        playertest::Strings()[kStrChatBadLength] = "bad length";
        playertest::Strings()[kStrChatTooFast] = "too fast";
        playertest::Strings()[kGMStrWait] = "wait";
        // The chat world is installed before chat.Init.
        SSetChatWorld(&world);
        ASSERT_TRUE(chat.Init());
        // Held by pointer so TearDown can destroy the game-master and then the society module
        // before unhooking the chat world and the connection.
        society = std::make_unique<SClientSocietyUtiliyMgr>();
        ASSERT_TRUE(society->Init());
        gm = std::make_unique<SClientGameMasterMgr>();
        ASSERT_TRUE(gm->Init());
        // The player starts without the game-master flag, so lines holding "SSDo" go out as
        // ordinary chat unless a test sets it.
        me->GMFlag = 0;
        // Clears whatever Init sent or raised, so each test sees only the frames, requests and
        // events it causes.
        raw.frames.clear();
        connection.frames.clear();
        connection.sent.clear();
        ClearRaised();
    }
    void TearDown() override
    {
        gm.reset();
        society.reset();
        SSetChatWorld(nullptr);
        SSetServerConnection(nullptr);
        ZonedFeatureCore::TearDown();
    }
    void SetNow(int64_t unixTime)
    {
        // Sets both clock values the test clock takes; UpdateClock makes the core read them, so
        // the chat interval and TimeToString see the new time.
        plat::SetTestClock(20000, unixTime);
        core->UpdateClock();
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    // The chat lines sent since the last call, as the chat peer reads them.
    Lines ChatSent()
    {
        // Drops named requests too, then decodes and empties raw's frames, so each call returns
        // only the lines sent since the previous call.
        connection.sent.clear();
        return worldtest::DecodeWithPeer("chat_codec.py", "decode", &Frames());
    }
    // The named requests of the game-master module, as their peer reads them.
    Lines GMSent()
    {
        connection.sent.clear();
        // The game-master requests are read from the connection's frames by the auction peer's
        // decoder.
        return auctiontest::DecodeSent(connection.frames);
    }
    // Copies raw's string frames into byte vectors kept in m_frames and empties raw, so the
    // returned reference stays valid until the next call.
    std::vector<std::vector<uint8_t>>& Frames()
    {
        m_frames.clear();
        for (const std::string& f : raw.frames)
            m_frames.emplace_back(f.begin(), f.end());
        raw.frames.clear();
        return m_frames;
    }
    Lines Log()
    {
        // Takes and clears the raised events, so consecutive calls never report the same event
        // twice.
        Lines out = Raised();
        ClearRaised();
        return out;
    }

    // The game messages (the request connection records named requests only).
    zktest::RecordingConnection raw;
    OneNpcWorld world;
    SClientChatMgr chat;
    std::unique_ptr<SClientSocietyUtiliyMgr> society;
    std::unique_ptr<SClientGameMasterMgr> gm;

private:
    // Backing storage for the reference Frames() returns.
    std::vector<std::vector<uint8_t>> m_frames;
};

// The event line expected when text is shown to the player as a runtime message, with the fixed
// 2000 and 0 that follow it.
std::string Shown(const std::string& text) { return "OnPlayerEvent.RuntimeMessage " + text + " 2000 0"; }

// ---------------------------------------------------------------- chat

TEST_F(SocialBind, ChatLinesGoOutAsMessage17OrShowWhyNot)
{
    // 255 characters is the longest channel line that is sent; the 256-character case is refused
    // as "bad length".
    const std::string max(255, 'a');
    struct Case {
        const char* what;
        int64_t now;
        uint32_t muteEnd;
        std::string code;
        Lines sent;
        Lines shown;
    } cases[] = {
        {"channel line of 255 characters", 1000, 0, "ChatMgr:ReqChatInRoom(2, string.rep('a', 255))",
         {R"({"msg": 17, "op": 0, "channel": 2, "text": ")" + max + "\"}"}, {}},
        {"within the interval", 1004, 0, "ChatMgr:ReqChatInRoom(2, 'x')", {}, {Shown("too fast")}},
        {"256 characters", 1005, 0, "ChatMgr:ReqChatInRoom(2, string.rep('a', 256))", {}, {Shown("bad length")}},
        {"muted", 1005, 1005, "ChatMgr:ReqChatInRoom(3, 'x')", {}, {Shown("muted")}},
        // The channel is a uint: -1 reaches the wire as all ones.
        {"channel -1", 1010, 0, "ChatMgr:ReqChatInRoom(-1, 'x')",
         {R"({"msg": 17, "op": 0, "channel": 4294967295, "text": "x"})"}, {}},
        {"private line, the name cut to its 17-byte field", 1020, 0,
         "ChatMgr:ReqPrivateChat('A-name-of-20-chars', 'psst')",
         {R"({"msg": 17, "op": 1, "name": "A-name-of-20-cha", "text": "psst"})"}, {}},
        {"private line too long", 1030, 0, "ChatMgr:ReqPrivateChat('Bob', string.rep('b', 256))", {},
         {Shown("bad length")}},
        // Typing needs no interval and sends the state's low byte.
        {"typing", 1030, 0, "ChatMgr:ChgPrivateTyping(258, 'Bob')",
         {R"({"msg": 17, "op": 2, "name": "Bob", "state": 2})"}, {}},
        {"interrupt", 1040, 0, "ChatMgr:ReqIterpt('x')", {}, {}},
        {"system message, the numbers ignored", 1040, 0, "ChatMgr:SysMessage('hi', 3, 4) ChatMgr:SysMessage('hi')",
         {}, {Shown("hi"), Shown("hi")}},
    };
    // The cases run in order on one module, so the interval counts from the last line actually
    // sent: sent at 1000, refused at 1004, sent again at 1010.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetNow(c.now);
        // Set on every case: only the "muted" case has an end time (1005) not before the clock,
        // and the rest clear it to 0.
        chat.SetMuteEndTime(c.muteEnd);
        ASSERT_TRUE(Lua(c.code.c_str()));
        EXPECT_EQ(ChatSent(), c.sent);
        EXPECT_EQ(Log(), c.shown);
    }
}

TEST_F(SocialBind, TypingStateIsTwentyBytes)
{
    ASSERT_TRUE(Lua("ChatMgr:ChgPrivateTyping(1, 'Bob')"));
    // A typing change goes out as one 20-byte frame whose last byte is the state.
    ASSERT_EQ(raw.frames.size(), 1u);
    EXPECT_EQ(raw.frames[0].size(), 20u);
    EXPECT_EQ(static_cast<uint8_t>(raw.frames[0][19]), 1);
}

// A system-channel line holding "SSDo" runs as a chunk only for a game
// master; anyone else's goes out as an ordinary line with every check, and
// a line another player sent is only shown.
TEST_F(SocialBind, ScriptLinesRunOnlyWhileTheGameMasterFlagIsSet)
{
    SetNow(2000);
    // The text after "--" is a Lua comment, so running the line as a chunk only sets ran to 1.
    ASSERT_TRUE(Lua("line = 'ran = 1 -- SSDo'"));
    ASSERT_TRUE(Lua("ran = nil ChatMgr:ReqChatInRoom(1, line)"));
    EXPECT_EQ(LuaText("ran"), "nil");
    EXPECT_EQ(ChatSent(), Lines{R"({"msg": 17, "op": 0, "channel": 1, "text": "ran = 1 -- SSDo"})"});
    // The ordinary line keeps its checks: the interval refuses the next.
    ASSERT_TRUE(Lua("ChatMgr:ReqChatInRoom(1, line)"));
    EXPECT_EQ(Log(), Lines{Shown("too fast")});
    EXPECT_EQ(LuaText("ran"), "nil");

    // With the flag set the line runs locally and nothing goes to the wire.
    me->GMFlag = 1;
    ASSERT_TRUE(Lua("ChatMgr:ReqChatInRoom(1, line)"));
    EXPECT_EQ(LuaText("ran"), "1");
    EXPECT_EQ(ChatSent(), Lines{});
    me->GMFlag = 0;

    // Another player's channel line holding the same text.
    ASSERT_TRUE(Lua("ran = nil"));
    // The chat peer encodes another player's channel line with the same text, delivered to the
    // module as received bytes.
    const std::vector<std::vector<uint8_t>> heard = worldtest::EncodeWithPeer(
        "chat_codec.py", "chat", {R"({"sub":5,"sender":"Ann","channel":1,"text":"ran = 1 -- SSDo","flags":0})"});
    ASSERT_EQ(heard.size(), 1u);
    // The flag is set before delivery, so it alone does not make received text run.
    me->GMFlag = 1;
    worldtest::SendExact(chat, heard[0]);
    EXPECT_EQ(LuaText("ran"), "nil");
}

TEST_F(SocialBind, ComposedTextsGoThroughTheCheckedFormatter)
{
    // Each case sets the auto-reply and player-link formats, and both results are read back in one
    // call, joined by "|".
    auto& s = playertest::Strings();
    struct Case {
        const char* what;
        const char* reply;
        const char* link;
        std::string want;
    } cases[] = {
        {"formats that fit", "%s waits at %s", "%s%d:%s%s", "Hero waits at Guard|\xFF" "7:Bob\xFF"},
        // A format asking for more, or for %n, is shown as plain text.
        {"formats that do not fit", "%s %s %s %n", "%s%d%s%s%d%n", "%s %s %s %n|%s%d%s%s%d%n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s[kStrChatAutoReply] = c.reply;
        s[kStrChatPlayerLink] = c.link;
        EXPECT_EQ(Eval("return ChatMgr:GetCurAutoRply(), ChatMgr:GetPlayerLinkStr('Bob', 7)"), c.want);
    }
    // An empty player name gives an empty link whatever the format.
    EXPECT_EQ(Eval("return ChatMgr:GetPlayerLinkStr('', 7)"), "");
}

TEST_F(SocialBind, TimeToStringShowsTheCurrentLocalTimeWhateverItIsGiven)
{
    // 2023-11-14 22:13:20 UTC; the fixture's zone is three hours ahead.
    SetNow(1700000000);
    // Both arguments give the same text, the current local time, so the argument has no effect on
    // the result.
    EXPECT_EQ(Eval("return ChatMgr:TimeToString(0), ChatMgr:TimeToString(1e9)"),
              "2023-11-15 01:13:20|2023-11-15 01:13:20");
}

TEST(ChatImageSetBind, RowsByImageNumber)
{
    zkluaapi_test::ApiFixture fx;
    ASSERT_EQ(fx.opened, 1);
    // A two-column table of three rows keyed 1 to 3, so 0 and 4 are outside it.
    zkluaapi_test::TestTableOf<STabCreatorOf<SChatImageSet>> images(
        {{"chat_face_id", false}, {"chat_face_image", true}}, {"1\tsmile.png", "2\twink.png", "3\tcry.png"});
    ASSERT_TRUE(images.Ok());
    // Registered under "ChatFace", the name SGetChatImageSet reads the table from.
    zkluaapi_test::Rec().tables["ChatFace"] = images.Cfg();
    ASSERT_TRUE(fx.Run("set = SGetChatImageSet()"));
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return set:GetImageNum()", "3"},
        {"return set:IsValidImage(0), set:IsValidImage(1), set:IsValidImage(3), set:IsValidImage(4)", "0|1|1|0"},
        // -1 is the uint 4294967295, far past the rows.
        {"return set:IsValidImage(-1), set:GetImage(-1)", "0|"},
        {"return set:GetImage(0), set:GetImage(1), set:GetImage(3), set:GetImage(4)", "|smile.png|cry.png|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(c.code), c.want) << c.code;
    // An extra argument fails the binding's argument check and returns a tolua error.
    const std::string extra = fx.Eval("return SGetChatImageSet(1)");
    EXPECT_EQ(extra.find("ERROR: error in function 'SGetChatImageSet'."), 0u) << extra;
    // With no table registered, SGetChatImageSet returns nil.
    zkluaapi_test::Rec().tables.clear();
    EXPECT_EQ(fx.Eval("return SGetChatImageSet()"), "nil");
}

// ---------------------------------------------------------------- recent contacts

TEST_F(SocialBind, RecentContactsKeepThirtySixAndOnlyQuestionsAdd)
{
    // Most recent first: after p1 to p36 the iteration starts at p36, then p35.
    ASSERT_TRUE(Lua("for i = 1, 36 do SocietyUtility:Touch('p' .. i) end"));
    EXPECT_EQ(Eval("return SocietyUtility:BeginItrRecentTouch(), SocietyUtility:NextRecentTouch()"), "p36|p35");
    // The feel of an unknown name reads "" and adds nothing.
    EXPECT_EQ(Eval("return SocietyUtility:GetFeel('stranger')"), "");
    // Reading the feel of an unknown name leaves the list at 36 with p1 still oldest.
    EXPECT_EQ(society->GetContacts().size(), 36u);
    EXPECT_EQ(society->GetContacts().back().name, "p1");
    // The level of an unknown name adds it as the most recent: the 37th
    // drops the oldest.
    EXPECT_EQ(Eval("return SocietyUtility:GetLv('stranger'), SocietyUtility:GetProf('stranger'), "
                   "SocietyUtility:GetOnlineState('stranger')"),
              "0|0|1");
    // The list stays at 36: the unknown name is now first, and p1 has been dropped, leaving p2 as
    // the oldest.
    EXPECT_EQ(society->GetContacts().size(), 36u);
    EXPECT_EQ(society->GetContacts().front().name, "stranger");
    EXPECT_EQ(society->GetContacts().back().name, "p2");
    // Touching a name held moves it to the front without a copy.
    ASSERT_TRUE(Lua("SocietyUtility:Touch('p2')"));
    // Walks the whole list counting p2, so a copy left behind by Touch would give a count above 1.
    EXPECT_EQ(Eval("local n, seen = SocietyUtility:BeginItrRecentTouch(), 0 "
                   "while n do if n == 'p2' then seen = seen + 1 end n = SocietyUtility:NextRecentTouch() end "
                   "return SocietyUtility:BeginItrRecentTouch(), seen"),
              "p2|1");
    // A report about a contact, then about a name not in the list.
    ASSERT_TRUE(Lua("SocietyUtility:RpNotify('p2', 'sunny', 40, 3, 1) SocietyUtility:RpNotify('nobody', 'x', 1, 1, 1)"));
    // The report fills the held contact's feel, level and profession; the one about an unlisted
    // name leaves no feel to read.
    EXPECT_EQ(Eval("return SocietyUtility:GetFeel('p2'), SocietyUtility:GetLv('p2'), SocietyUtility:GetProf('p2')"),
              "sunny|40|3");
    EXPECT_EQ(Eval("return SocietyUtility:GetFeel('nobody')"), "");
}

TEST_F(SocialBind, AnEmptyListIteratesToNil)
{
    // Both calls on an empty list give nil.
    EXPECT_EQ(Eval("return SocietyUtility:BeginItrRecentTouch(), SocietyUtility:NextRecentTouch()"), "nil|nil");
    // Only "solo" iterates, so touching the empty name adds nothing to the list.
    ASSERT_TRUE(Lua("SocietyUtility:Touch('') SocietyUtility:Touch('solo')"));
    EXPECT_EQ(Eval("return SocietyUtility:BeginItrRecentTouch(), SocietyUtility:NextRecentTouch(), "
                   "SocietyUtility:NextRecentTouch()"),
              "solo|nil|nil");
}

// Both names are registered twice; a call the second refuses reaches the
// first, whose check raises the error under the same name.
TEST_F(SocialBind, TheIterationPairHandsABadCallToTheFirstRegistration)
{
    for (const char* fn : {"BeginItrRecentTouch", "NextRecentTouch"}) {
        SCOPED_TRACE(fn);
        // A number in place of no argument goes to the first registration, whose error names the
        // function and the bad argument.
        const std::string extra = Eval(std::string("return SocietyUtility:") + fn + "(1)");
        EXPECT_EQ(extra.find(std::string("ERROR: error in function '") + fn + "'."), 0u) << extra;
        EXPECT_NE(extra.find("argument #2 is 'number'; '[no object]' expected."), std::string::npos) << extra;
        // A nil self gives the "invalid 'self'" error for both names.
        EXPECT_EQ(Eval(std::string("return SClientSocietyUtiliyMgr.") + fn + "(nil)"),
                  std::string("ERROR: invalid 'self' in function '") + fn + "'");
    }
}

TEST_F(SocialBind, OwnFeelGoesThroughTheFriendModule)
{
    // Before any friend module exists, SetFeel sends nothing and the own feel still reads "".
    EXPECT_EQ(Eval("SocietyUtility:SetFeel('calm') return SocietyUtility:SelfFeel()"), "");
    EXPECT_TRUE(connection.sent.empty()) << "nothing to send it with";
    SClientFriendMgr friends;
    // A 40-character feel reads back as 32 characters and goes out as the single named request
    // "Fl".
    ASSERT_TRUE(Lua(("SocietyUtility:SetFeel('" + std::string(40, 'f') + "')").c_str()));
    EXPECT_EQ(Eval("return SocietyUtility:SelfFeel()"), std::string(32, 'f'));
    ASSERT_EQ(SentNames(), Lines{"Fl"});
}

// ---------------------------------------------------------------- activity code

std::string TestHost() { return "127.0.0.1"; }

using socialtest::ActivityServer;

class ActivityCodeBind : public SocialBind {
protected:
    void SetUp() override
    {
        SocialBind::SetUp();
        if (HasFatalFailure())
            return;
        // The host source returns the loopback address, so requests reach the local test server;
        // TearDown clears it.
        SClientSocietyUtiliyMgr::SetHostSource(TestHost);
        // String 3683 is the request path format: role name, number, server and code.
        playertest::Strings()[3683] = "act?role=%s&n=%d&svr=%u&code=%s";
        // The role name the path's first field receives.
        std::snprintf(me->Text32, sizeof me->Text32, "%s", "Agent");
    }
    void TearDown() override
    {
        SClientSocietyUtiliyMgr::SetHostSource(nullptr);
        SocialBind::TearDown();
    }
    Lines Check(ActivityServer& server, const std::string& code)
    {
        // Each check aims the HTTP settings at the test server's port and returns only the events
        // it raised.
        society->HttpSettings().port = server.process.Port();
        ClearRaised();
        EXPECT_TRUE(Lua(("SocietyUtility:ActivityCode(" + code + ")").c_str()));
        return Log();
    }
};

TEST_F(ActivityCodeBind, TheCodeArrivesPercentEncodedAndTheAnswerCounts)
{
    // The server answers in two chunks, "12" and "345", and the result reports them joined as
    // 12345.
    ActivityServer server("answer", {"12", "345"});
    ASSERT_TRUE(server.ok) << server.error;
    EXPECT_EQ(Check(server, "'a/b?c%d'"), Lines{"OnTaskEvent.ActivityCodeResult 12345"});
    const std::string got = server.Requests();
    // Compares the request line up to the first space after the method: the code's "/", "?" and
    // "%" arrive as %2F, %3F and %25.
    EXPECT_EQ(got.substr(0, got.find(' ', 4)), "GET /act?role=Agent&n=" + std::to_string(me->BaseValueA) +
                                                   "&svr=0&code=a%2Fb%3Fc%25d");
}

TEST_F(ActivityCodeBind, ControlCharactersAndEmptyCodesSendNothing)
{
    ActivityServer server("answer", {"9"});
    ASSERT_TRUE(server.ok) << server.error;
    // A code with CR and LF, or another control character, reports 0 without sending; an empty
    // code raises no event at all.
    EXPECT_EQ(Check(server, "'c\\r\\nHost: elsewhere'"), Lines{"OnTaskEvent.ActivityCodeResult 0"});
    EXPECT_EQ(Check(server, "'c\\1'"), Lines{"OnTaskEvent.ActivityCodeResult 0"});
    EXPECT_EQ(Check(server, "''"), Lines{});
    EXPECT_EQ(server.Requests(), "");
}

TEST_F(ActivityCodeBind, ASilentServerGivesZeroWithinTheTimeOut)
{
    ActivityServer server("silent", {});
    ASSERT_TRUE(server.ok) << server.error;
    // With a 300 ms total time-out the silent server yields 0, well inside the 5-second bound
    // below.
    society->HttpSettings().totalTimeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Check(server, "'c'"), Lines{"OnTaskEvent.ActivityCodeResult 0"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// ---------------------------------------------------------------- game-master questions

TEST_F(SocialBind, QuestionsGoOutAsNamedRequests)
{
    // 255 characters is sent; 256, type 4 and empty text send nothing, as does a rating of 4,
    // while a fetch without an argument sends value 0.
    const std::string text255(255, 'q');
    struct Case {
        const char* what;
        std::string code;
        Lines sent;
    } cases[] = {
        {"255 characters", "GMMgr:ReqCmtQue(3, string.rep('q', 255))",
         {R"({"request": "ReqCmtQue", "type": 3, "text": ")" + text255 + R"("})"}},
        {"256 characters", "GMMgr:ReqCmtQue(3, string.rep('q', 256))", {}},
        {"type 4", "GMMgr:ReqCmtQue(4, 'Help')", {}},
        {"empty text", "GMMgr:ReqCmtQue(0, '')", {}},
        {"fetch with its default", "GMMgr:ReqGetQue() GMMgr:ReqGetQue(0)",
         {R"({"request": "ReqGetQue", "value": 0})", R"({"request": "ReqGetQue", "value": 0})"}},
        {"rating", "GMMgr:ReqAssess(7, 3) GMMgr:ReqAssess(7, 4)",
         {R"({"request": "ReqAssess", "id": 7, "rating": 3})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Lua(c.code.c_str()));
        EXPECT_EQ(GMSent(), c.sent);
    }
    // The refused questions raise no event.
    EXPECT_EQ(Log(), Lines{});
}

TEST_F(SocialBind, TheQuestionListAndItsRecords)
{
    // An empty list has count 0 and no record at index 0.
    EXPECT_EQ(Eval("return GMMgr:GetCurQueNum(), GMMgr:GetQueDesc(0)"), "0|nil");
    const std::string list =
        R"({"msg": 135, "a": 0, "b": 0, "questions": [)"
        R"({"id": 11, "type": 2, "question": "Lost my hat", "answer": "Found it", "assess": 1}, )"
        R"({"id": 12, "type": 0, "question": "Why", "answer": "", "assess": 0}]})";
    // A message 135 holding two questions, encoded by the auction peer and delivered straight to
    // the game-master module.
    ASSERT_EQ(worldtest::SendExact(*gm, worldtest::EncodeWithPeer("auction_codec.py", "gm", {list}).at(0)), 1);
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return GMMgr:GetCurQueNum(), GMMgr:GetQueDesc(2), GMMgr:GetQueDesc(-1)", "2|nil|nil"},
        {"local q = GMMgr:GetQueDesc(0) return q.QuestionID, q.QuestionType, q.QuestionDesc, q.AnswerDesc, "
         "q.AssessType",
         "11|2|Lost my hat|Found it|1"},
        {"local q = GMMgr:GetQueDesc(1) q.QuestionID = -1 q.AssessType = 3 return q.QuestionID, q.AssessType",
         "4294967295|3"},
    };
    // QuestionID is unsigned, so assigning -1 reads back as 4294967295; AssessType takes the
    // assigned 3.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    // The texts have no setter: an assignment never reaches the record.
    Eval("GMMgr:GetQueDesc(0).QuestionDesc = 'x'");
    // The text field still holds the received question after the script's assignment.
    EXPECT_STREQ(gm->GetQueDesc(0)->QuestionDesc, "Lost my hat");
    // A string assigned to a numeric field gives a tolua type error.
    EXPECT_EQ(Eval("GMMgr:GetQueDesc(0).AssessType = 'x'").find("ERROR: invalid type in variable assignment."), 0u);
}

} // namespace
