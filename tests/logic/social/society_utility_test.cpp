// The society utility: the recent contacts, their facts fetched with "Rp"
// once a tick, and the activity-code query against a local HTTP server.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "social/society_utility.h"
#include "tests/logic/player/request_log.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/social/activity_server.h"

namespace {

// Logs OnChatEvent and OnTaskEvent, and clears the friend facts lookup at both ends so a lookup
// set in one test never reaches the next.
class Society : public playertest::PlayerRequests {
protected:
    void SetUp() override
    {
        PlayerRequests::SetUp();
        Lua(zktest::LuaEventLoggerScript({"OnChatEvent", "OnTaskEvent"}).c_str());
        SSetFriendFactsLookup(nullptr);
    }
    void TearDown() override
    {
        SSetFriendFactsLookup(nullptr);
        PlayerRequests::TearDown();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const SRecentTouch& e : mgr.GetContacts())
            out.push_back(e.name);
        return out;
    }
    // Runs one tick and returns the requests it sent.
    std::vector<std::string> Tick()
    {
        mgr.OnTick();
        return Sent();
    }

    SClientSocietyUtiliyMgr mgr;
};

TEST_F(Society, ThirtySeventhNameDropsTheOldestAndATouchMovesToTheFront)
{
    // Thirty-six names fill the list; p1 is the oldest until it is touched again.
    for (int i = 1; i <= 36; ++i)
        mgr.Touch(("p" + std::to_string(i)).c_str());
    mgr.RpNotify("p1", "calm", 40, 2, 1);
    mgr.Touch("p1");
    ASSERT_EQ(Names().size(), 36u);
    EXPECT_EQ(Names().front(), "p1");
    EXPECT_EQ(Names().back(), "p2");
    EXPECT_EQ(mgr.GetContacts().front().lv, 40) << "facts kept on a move";
    EXPECT_EQ(mgr.GetContacts().front().feel, "calm");

    // A 37th name evicts the oldest, which is p2 now that p1 has moved to the front.
    mgr.Touch("p37");
    ASSERT_EQ(Names().size(), 36u);
    EXPECT_EQ(Names().front(), "p37");
    EXPECT_EQ(Names().back(), "p3") << "p2 was the oldest";
    const SRecentTouch& fresh = mgr.GetContacts().front();
    // A new entry starts with flag 1, a pending refresh and level 0.
    EXPECT_EQ(fresh.flags, 1);
    EXPECT_EQ(fresh.refresh, 1);
    EXPECT_EQ(fresh.lv, 0);

    // Empty and null names are ignored.
    mgr.Touch("");
    mgr.Touch(nullptr);
    EXPECT_EQ(Names().size(), 36u);
    mgr.Reset();
    EXPECT_TRUE(Names().empty());
}

TEST_F(Society, IterationWalksMostRecentFirstAndSurvivesMovesAndRemovals)
{
    // On an empty list both calls return null.
    EXPECT_EQ(mgr.BeginItrRecentTouch(), nullptr);
    EXPECT_EQ(mgr.NextRecentTouch(), nullptr);
    mgr.Touch("c");
    mgr.Touch("b");
    mgr.Touch("a");
    EXPECT_STREQ(mgr.BeginItrRecentTouch(), "a");
    EXPECT_STREQ(mgr.NextRecentTouch(), "b");
    // The entry under the position moves to the front: the walk goes on
    // with the entry after it, never back over the list.
    mgr.Touch("b");
    EXPECT_STREQ(mgr.NextRecentTouch(), nullptr) << "was on c after stepping off b";

    mgr.Reset();
    for (int i = 1; i <= 36; ++i)
        mgr.Touch(("n" + std::to_string(i)).c_str());
    // The walk runs from newest to oldest, n36 down to n1.
    EXPECT_STREQ(mgr.BeginItrRecentTouch(), "n36");
    for (int i = 35; i >= 2; --i)
        ASSERT_STREQ(mgr.NextRecentTouch(), ("n" + std::to_string(i)).c_str());
    EXPECT_STREQ(mgr.NextRecentTouch(), "n1");
    mgr.Touch("n37");  // removes n1, under the position
    EXPECT_EQ(mgr.NextRecentTouch(), nullptr);
    EXPECT_EQ(mgr.NextRecentTouch(), nullptr) << "stays at the end";
}

TEST_F(Society, QuestionsAddAndMarkButTheFeelOnlyReads)
{
    // GetFeel on an unknown name returns "" and adds nothing; GetLv adds the name with a pending
    // refresh.
    EXPECT_STREQ(mgr.GetFeel("ghost"), "");
    EXPECT_TRUE(Names().empty()) << "GetFeel adds nothing";
    EXPECT_EQ(mgr.GetLv("ghost"), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"ghost"});
    // Null and empty names return 0 and add nothing.
    EXPECT_EQ(mgr.GetOnlineState(nullptr), 0);
    EXPECT_EQ(mgr.GetProf(""), 0);
    EXPECT_EQ(Names().size(), 1u);

    // Flags 0x3 has bit 1 set, so the contact reads online; an answer for a listed contact raises
    // ChaterInfoChg with its name.
    mgr.RpNotify("ghost", "busy", 55, 3, 0x3);
    EXPECT_EQ(mgr.GetOnlineState("ghost"), 1);
    EXPECT_EQ(mgr.GetLv("ghost"), 55);
    EXPECT_EQ(mgr.GetProf("ghost"), 3);
    EXPECT_STREQ(mgr.GetFeel("ghost"), "busy");
    EXPECT_EQ(Raised(), std::vector<std::string>{"OnChatEvent.ChaterInfoChg ghost"});
    ClearRaised();

    mgr.RpNotify("stranger", "x", 1, 1, 1);
    EXPECT_TRUE(Raised().empty()) << "not a contact";
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(Society, AnOfflineAnswerTakesLevelAndProfessionFromTheFriendList)
{
    // The lookup knows only "pal", at level 61 with profession 2.
    SSetFriendFactsLookup([](const char* name, SFriendFacts* out) {
        if (std::string(name) != "pal")
            return false;
        out->level = 61;
        out->prof = 2;
        return true;
    });
    struct Case {
        const char* name;
        int32_t flags;
        int32_t lv, prof, online;
    };
    const Case cases[] = {
        {"pal", 0, 61, 2, 0},     // offline friend: the friend record's facts
        {"pal", 1, 7, 1, 1},      // online: the answer's own
        {"nobody", 0, 0, 0, 0},   // offline and no friend: zeros
        {"nobody", 4, 0, 0, 0},   // other bits do not count as online
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        mgr.Touch(c.name);
        // Each answer carries level 7 and profession 1. Only bit 1 of the flags counts as online,
        // so flags 4 is offline and, with no friend record, gives zeros.
        mgr.RpNotify(c.name, nullptr, 7, 1, c.flags);
        const SRecentTouch& e = mgr.GetContacts().front();
        EXPECT_EQ(e.lv, c.lv);
        EXPECT_EQ(e.prof, c.prof);
        EXPECT_EQ(e.flags & 1, c.online);
        EXPECT_EQ(e.feel, "");
        // An answer clears the pending refresh and stamps the update time.
        EXPECT_EQ(e.refresh, 0);
        EXPECT_EQ(e.updateTime, 10000u);
    }
}

TEST_F(Society, EachTickSendsOneRpPerPendingContact)
{
    mgr.Touch("a");
    mgr.Touch("b");
    // Requests go newest first: b was touched after a.
    EXPECT_EQ(Tick(), (std::vector<std::string>{"Rp sb", "Rp sa"})) << "new entries are pending";
    EXPECT_TRUE(Tick().empty());

    // Asked twice before the tick: still one request.
    mgr.GetLv("a");
    mgr.GetOnlineState("a");
    mgr.GetFeel("b");
    EXPECT_EQ(Tick(), std::vector<std::string>{"Rp sa"});
    mgr.RpNotify("a", "", 1, 1, 1);
    EXPECT_TRUE(Tick().empty());

    // Without a connection the mark is dropped all the same.
    mgr.GetProf("b");
    // Without a connection the tick still clears the marks, so the next tick after reconnecting
    // sends nothing.
    SSetServerConnection(nullptr);
    mgr.OnTick();
    SSetServerConnection(&connection);
    EXPECT_TRUE(Tick().empty());
}

TEST_F(Society, InitPublishesTheModuleAndTicksEverySecond)
{
    // The usertype is registered before Init, which publishes the manager as the Lua global
    // SocietyUtility.
    tolua_usertype(L(), "SClientSocietyUtiliyMgr");
    ASSERT_TRUE(mgr.Init());
    EXPECT_EQ(LuaText("SocietyUtility ~= nil"), "true");
}

// ---------------------------------------------------------------- HTTP

TEST(ActivityAnswer, ChunksAppendAndTheLeadingNumberCounts)
{
    struct Case {
        std::vector<std::string> chunks;
        int32_t value;
    };
    // Value skips leading whitespace, takes an optional sign and digits, stops at the first other
    // character and clamps to the int32 range: " \t-7x" gives -7.
    const Case cases[] = {
        {{"12ab"}, 12},
        {{""}, 0},
        {{}, 0},
        {{"ab12"}, 0},
        {{"12", "34"}, 1234},  // a second read appends, never overwrites
        {{"1", "", "2", "3"}, 123},
        {{" \t-7x"}, -7},
        {{"+8"}, 8},
        {{"99999999999"}, INT32_MAX},
        {{"-99999999999"}, INT32_MIN},
    };
    for (const Case& c : cases) {
        SActivityAnswer a;
        for (const std::string& p : c.chunks)
            a.Append(p.data(), p.size());
        EXPECT_EQ(a.Value(), c.value) << a.Text();
    }

    SActivityAnswer big;
    const std::string thousand(1000, '7');
    big.Append(thousand.data(), thousand.size());
    big.Append(thousand.data(), thousand.size());
    // Two 1,000-byte appends keep 1,023 bytes, all digits, so the value clamps to INT32_MAX.
    EXPECT_EQ(big.Text().size(), 1023u) << "at most 1,023 bytes kept";
    EXPECT_EQ(big.Value(), INT32_MAX);
}

TEST(ActivityText, EncodingControlCharactersAndHosts)
{
    // Unreserved characters pass through; every other byte, high bytes included, becomes % and two
    // upper-case hex digits.
    EXPECT_EQ(SPercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(SPercentEncode("a b&c=d/e?f#g%"), "a%20b%26c%3Dd%2Fe%3Ff%23g%25");
    EXPECT_EQ(SPercentEncode("\xC4\xE3"), "%C4%E3");

    // Control characters are the bytes below 0x20 and 0x7F; high bytes are not.
    EXPECT_FALSE(SHasControlChar("code-1 x"));
    EXPECT_FALSE(SHasControlChar("\xC4\xE3"));
    EXPECT_TRUE(SHasControlChar("a\r\nHost: evil"));
    EXPECT_TRUE(SHasControlChar("a\tb"));
    EXPECT_TRUE(SHasControlChar("\x7F"));

    // A plain host has only letters, digits, dots and hyphens and starts with neither a dot nor a
    // hyphen; ports, paths, user parts, spaces and brackets fail.
    for (const char* ok : {"act.example.com", "127.0.0.1", "a-b.c"})
        EXPECT_TRUE(SIsPlainHostName(ok)) << ok;
    for (const char* bad : {"", "evil.com/x", "a@b", "a:81", "a b", "-a", ".a", "[::1]", "a\r\n"})
        EXPECT_FALSE(SIsPlainHostName(bad)) << bad;
}

using socialtest::ActivityServer;

// The host that the manager's host source returns; each test sets it before querying.
std::string g_host;
std::string TestHost() { return g_host; }

class ActivityCode : public Society {
protected:
    void SetUp() override
    {
        Society::SetUp();
        g_host = "127.0.0.1";
        SClientSocietyUtiliyMgr::SetHostSource(TestHost);
        // String-table entry 3683 is the path format, filled with the role text, a number, a
        // server value and the code.
        playertest::Strings()[3683] = "act/check?role=%s&n=%d&svr=%u&code=%s";
    }
    void TearDown() override
    {
        SClientSocietyUtiliyMgr::SetHostSource(nullptr);
        Society::TearDown();
    }
    void EnterAs(const std::string& text32)
    {
        // Enters the game only once, then overwrites Text32, the text the request uses as role.
        if (SGetMe() == nullptr)
            Send(EnterGame(77, "Hero", text32));
        ASSERT_NE(SGetMe(), nullptr);
        std::snprintf(SGetMe()->Text32, sizeof SGetMe()->Text32, "%s", text32.c_str());
        // A 66-byte message with first byte 5 and 4242 at offset 1; the request then carries
        // n=4242.
        playertest::Bytes base(66, 0);
        base[0] = 5;
        StoreLe32(base.data() + 1, 4242);
        Send(base);
        ClearRaised();
    }
    std::vector<std::string> Check(ActivityServer& server, const char* code)
    {
        // Points the request at this server's port and returns only the events this query raised.
        mgr.HttpSettings().port = server.process.Port();
        ClearRaised();
        mgr.ActivityCode(code);
        return Raised();
    }
};

TEST_F(ActivityCode, TheRequestLineCarriesTheEncodedArgumentsAndTheAnswerCounts)
{
    ActivityServer server("answer", {"12ab"});
    ASSERT_TRUE(server.ok) << server.error;
    EnterAs("Agent One");
    EXPECT_EQ(Check(server, "x y&z/\xC4\xE3"), std::vector<std::string>{"OnTaskEvent.ActivityCodeResult 12"});
    // The server logs each request line, then a tab and the agent text.
    EXPECT_EQ(server.Requests(),
              "GET /act/check?role=Agent%20One&n=4242&svr=0&code=x%20y%26z%2F%C4%E3 HTTP/1.0\tAgent One\n");
}

TEST_F(ActivityCode, AnAnswerSplitOverTwoWritesGivesTheWholeNumber)
{
    ActivityServer server("answer", {"12", "345", "\n"});
    ASSERT_TRUE(server.ok) << server.error;
    EnterAs("a");
    EXPECT_EQ(Check(server, "c"), std::vector<std::string>{"OnTaskEvent.ActivityCodeResult 12345"});
}

TEST_F(ActivityCode, ASilentServerGivesZeroWithinTheTimeOut)
{
    ActivityServer server("silent", {});
    ASSERT_TRUE(server.ok) << server.error;
    EnterAs("a");
    // With a 300 ms total limit, a server that never answers gives 0 well inside five seconds.
    mgr.HttpSettings().totalTimeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Check(server, "c"), std::vector<std::string>{"OnTaskEvent.ActivityCodeResult 0"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(server.Requests(), "") << "the request did arrive";
}

TEST_F(ActivityCode, TheHostFallsBackToTheStringTable)
{
    ActivityServer server("answer", {"5"});
    ASSERT_TRUE(server.ok) << server.error;
    EnterAs("a");
    // An empty host from the source falls back to string-table entry 3682.
    g_host = "";
    playertest::Strings()[3682] = "127.0.0.1";
    EXPECT_EQ(Check(server, "c"), std::vector<std::string>{"OnTaskEvent.ActivityCodeResult 5"});
}

TEST_F(ActivityCode, UnsafeInputIsRefusedWithoutARequest)
{
    ActivityServer server("answer", {"9"});
    ASSERT_TRUE(server.ok) << server.error;
    struct Case {
        const char* what;
        std::string agent;
        const char* code;
        std::string host;
    };
    const Case cases[] = {
        {"line break in the code", "a", "c\r\nX-Evil: 1", "127.0.0.1"},
        {"control character in the agent", "a\tb", "c", "127.0.0.1"},
        {"host with a path", "a", "c", "127.0.0.1/other"},
        {"host with a user part", "a", "c", "evil@127.0.0.1"},
    };
    // Each refused input still raises the result 0, and the server records no request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnterAs(c.agent);
        g_host = c.host;
        EXPECT_EQ(Check(server, c.code), std::vector<std::string>{"OnTaskEvent.ActivityCodeResult 0"});
    }
    EXPECT_EQ(server.Requests(), "");
}

TEST_F(ActivityCode, APathFormatThatDoesNotFitItsArgumentsIsNeverFormatted)
{
    ActivityServer server("answer", {"3"});
    ASSERT_TRUE(server.ok) << server.error;
    EnterAs("Agent");
    // A format ending in %n does not fit the expected arguments; the query still raises one result
    // but sends no path with the role.
    playertest::Strings()[3683] = "act?%s%n";
    EXPECT_EQ(Check(server, "c").size(), 1u);
    EXPECT_EQ(server.Requests().find("?Agent"), std::string::npos) << server.Requests();
}

TEST_F(ActivityCode, NothingHappensWithoutACodeOrAPlayer)
{
    ActivityServer server("answer", {"9"});
    ASSERT_TRUE(server.ok) << server.error;
    // Without a local player, an empty code or a null code, no event is raised and no request is
    // sent.
    EXPECT_TRUE(Check(server, "c").empty()) << "no local player";
    EnterAs("a");
    EXPECT_TRUE(Check(server, "").empty());
    EXPECT_TRUE(Check(server, nullptr).empty());
    EXPECT_EQ(server.Requests(), "");
}

} // namespace
