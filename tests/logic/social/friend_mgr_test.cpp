/*
 * Tests SClientFriendMgr, the client module that applies message 129 to the friend list. It raises
 * OnFriendEvent and OnPlayerEvent script events, calls the notice and marriage-movie hooks, and
 * sends requests after local checks. A Python peer builds each message from JSON, and it is handed
 * over in a buffer of exactly its length. The same peer decodes the requests sent, so both
 * directions are checked against a separate codec. The fixture installs a Lua recorder for
 * OnFriendEvent and logging hooks, then creates a fresh module for each test.
 */
#include "social/friend_mgr.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/player_set.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;
using Lines = std::vector<std::string>;

// Messages 129 built by the Python peer from their JSON form.
std::vector<Bytes> Peer(std::vector<std::string> json)
{
    // One message a line.
    for (std::string& j : json)
        std::replace(j.begin(), j.end(), '\n', ' ');
    return worldtest::EncodeWithPeer("friend_codec.py", "friend", json);
}
// Encodes a single message. at(0) throws if the peer returned nothing.
Bytes Peer1(const std::string& json) { return Peer({json}).at(0); }

// What the module told its neighbours.
struct HookLog {
    Lines calls;
};
HookLog& Hooks()
{
    // The function-local static outlives each test, which is why SetUp assigns a fresh HookLog
    // before installing the hooks.
    static HookLog log;
    return log;
}
void NoticeHook(const char* name, int32_t level, int32_t prof, bool online)
{
    // online is formatted with std::to_string, so true is logged as 1.
    Hooks().calls.push_back("notice " + std::string(name) + " " + std::to_string(level) + " " +
                            std::to_string(prof) + " " + std::to_string(online));
}
void MovieHook(uint32_t first, uint32_t second)
{
    Hooks().calls.push_back("movie " + std::to_string(first) + " " + std::to_string(second));
}

// Groups 1, 2, 3 and 9; Ann in group 1, Bo (online, level 30) in 9, Cy in 2;
// the list also names the local player Hero, who is not stored.
const char* kFullList = R"({"msg": 129, "sub": 0, "feel": "calm",
    "groups": [{"name": "Friends", "id": 1}, {"name": "Black", "id": 2}, {"name": "Contacts", "id": 3},
               {"name": "Pals", "id": 9}],
    "friends": [{"name": "Ann", "group": 1, "appellation": 2}, {"name": "Hero", "group": 1},
                {"name": "Bo", "group": 9, "online": 1, "prof": 2, "level": 30, "map": 7, "appellation": 5,
                 "relations": 3, "bowls": 4},
                {"name": "Cy", "group": 2}]})";

class FriendMgrTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        // With these usertypes registered, friend records reach Lua as userdata, which the
        // recorder prints as rec.
        tolua_usertype(L(), "SClientFriendMgr");
        tolua_usertype(L(), "SFriendRtInfo");
        // Friend records show as "rec"; every other value as its text.
        Lua("OnFriendEvent = setmetatable({}, { __index = function(_, name) return function(...)\n"
            "  local p = { 'OnFriendEvent.' .. name }\n"
            "  for i = 1, select('#', ...) do local v = (select(i, ...))\n"
            "    p[#p + 1] = type(v) == 'userdata' and 'rec' or tostring(v) end\n"
            "  events[#events + 1] = table.concat(p, ' ') end end })");
        // Each string id the module may show gets the text s plus its number. Shown runtime
        // messages can then be compared as plain strings such as s54.
        for (int32_t id : {44, 54, 57, 58, 59, 63, 2188, 2809, 61})
            playertest::Strings()[id] = "s" + std::to_string(id);
        Hooks() = HookLog{};
        SFriendMgrHooks hooks;
        hooks.friendNotice = NoticeHook;
        hooks.marriageMovie = MovieHook;
        // The hooks are installed before the module is created. TearDown clears them again so no
        // later test logs into this fixture.
        SSetFriendMgrHooks(hooks);
        frd = std::make_unique<SClientFriendMgr>();
        // After Init, the global FrdMgr must exist in Lua. ClearRaised then drops whatever startup
        // raised.
        ASSERT_TRUE(frd->Init());
        EXPECT_EQ(LuaText("FrdMgr ~= nil"), "true");
        ClearRaised();
    }
    void TearDown() override
    {
        // The module is destroyed first, then the hooks are cleared, and only then does the core
        // tear down the Lua state.
        frd.reset();
        SSetFriendMgrHooks({});
        ActivityCore::TearDown();
    }
    Lines Apply(const Bytes& m)
    {
        ClearRaised();
        // Raised returns only this message's events because the log was cleared just before.
        SendExact(*frd, m);
        return Raised();
    }
    void LoadFullList()
    {
        // Events and hook calls from loading are dropped, so a test sees only what its later steps
        // cause.
        Apply(Peer1(kFullList));
        ClearRaised();
        Hooks().calls.clear();
    }
    // The friend list as text, to see that a message changed nothing.
    std::string Snapshot() const
    {
        // Records the feel, each group with its members in order, and each friend's group, online,
        // level and contact values. Two equal snapshots mean a message changed none of these.
        std::string s = std::string("feel=") + frd->SelfFeel();
        for (const auto& [id, g] : frd->Groups()) {
            s += " g" + std::to_string(id) + ":" + g.name + "[";
            for (const std::string& m : g.members)
                s += m + ",";
            s += "]";
        }
        for (const auto& [name, r] : frd->Friends())
            s += " " + name + ":" + std::to_string(r.groupId) + "/" + std::to_string(r.Online) + "/" +
                 std::to_string(r.Level) + "/" + std::to_string(r.IsContacter);
        return s;
    }
    // The requests sent since the last call, decoded by the peer.
    Lines SentDecoded()
    {
        std::string input;
        for (const Bytes& m : SentRaw())
            input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
        if (input.empty())
            return {};
        // A non-zero exit from the peer fails the test and prints its output.
        const zktest::CommandResult r = zktest::RunTool("friend_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }

    std::unique_ptr<SClientFriendMgr> frd;
};

// A full list that names the local player stores every other friend, and
// raises OnFriendAdded for all of them, the refused one included.
TEST_F(FriendMgrTest, FullListNamingThePlayer)
{
    // Events come in list order: the feel, then every group, then every friend, Hero included
    // although he is never stored.
    EXPECT_EQ(Apply(Peer1(kFullList)),
              (Lines{"OnFriendEvent.OnRefSelfFeel", "OnFriendEvent.OnGroupAdded 1 Friends",
                     "OnFriendEvent.OnGroupAdded 2 Black", "OnFriendEvent.OnGroupAdded 3 Contacts",
                     "OnFriendEvent.OnGroupAdded 9 Pals", "OnFriendEvent.OnFriendAdded Ann 1 rec",
                     "OnFriendEvent.OnFriendAdded Hero 1 rec", "OnFriendEvent.OnFriendAdded Bo 9 rec",
                     "OnFriendEvent.OnFriendAdded Cy 2 rec"}));
    // Hero appears in no group and has no record. Cy sits in group 2, which is why he is marked
    // blacklisted below.
    EXPECT_EQ(Snapshot(), "feel=calm g1:Friends[Ann,] g2:Black[Cy,] g3:Contacts[] g9:Pals[Bo,] Ann:1/0/0/0 "
                          "Bo:9/1/30/0 Cy:2/0/0/0");
    const SFriendRecord* bo = frd->FindFriendByName("Bo");
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(bo->Prof, 2);
    EXPECT_EQ(bo->MapTeamplateId, 7u);
    EXPECT_EQ(bo->AppellationId, 5u);
    EXPECT_EQ(bo->AppendRelation, 3u);
    EXPECT_EQ(bo->TBowlCnt, 4);
    EXPECT_EQ(frd->FindFriendByName("Cy")->blacklisted, 1);
    // The notice hook fires once for each listed friend, Hero too, with level, profession and
    // online. Friends sent without those fields report 0.
    EXPECT_EQ(Hooks().calls, (Lines{"notice Ann 0 0 0", "notice Hero 0 0 0", "notice Bo 30 2 1", "notice Cy 0 0 0"}));

    // The same list again: groups of known names are refused, known friends
    // stay where they are.
    const std::string before = Snapshot();
    Apply(Peer1(kFullList));
    EXPECT_EQ(Snapshot(), before);
}

// A group the list sends without an id is announced under the id it got,
// which the scripts can then use to rename it.
TEST_F(FriendMgrTest, AListGroupWithoutAnIdIsAnnouncedUnderItsNewId)
{
    // Id 0 means no id, so the group takes the counter's first value. -999 read as a uint32_t is
    // 4294966297.
    EXPECT_EQ(Apply(Peer1(R"({"msg": 129, "sub": 0, "feel": "", "groups": [{"name": "Loose", "id": 0}],
                             "friends": []})")),
              (Lines{"OnFriendEvent.OnRefSelfFeel", "OnFriendEvent.OnGroupAdded 4294966297 Loose"}));
    EXPECT_EQ(frd->RenameGroup(4294966297u, "Found"), kFrdOk);
    // No group is stored under id 0 itself.
    EXPECT_EQ(frd->FindGroup(0), nullptr);
}

TEST_F(FriendMgrTest, FriendAddedAndMoved)
{
    LoadFullList();
    // Sub-id 1 adds one friend, taking level and online from the message.
    EXPECT_EQ(Apply(Peer1(R"({"msg": 129, "sub": 1, "name": "Dee", "group": 9, "level": 12, "online": 1})")),
              (Lines{"OnFriendEvent.OnFriendAdded Dee 9 rec"}));
    EXPECT_EQ(frd->FindFriendByName("Dee")->Level, 12);
    // A known friend named for another group moves there.
    EXPECT_EQ(Apply(Peer1(R"({"msg": 129, "sub": 1, "name": "Ann", "group": 2})")),
              (Lines{"OnFriendEvent.OnFriendChgGroup Ann 2", "OnFriendEvent.OnFriendAdded Ann 2 rec"}));
    EXPECT_EQ(frd->FindFriendByName("Ann")->blacklisted, 1);
    // Both adds call the notice hook. For Ann, who was moved, it reports her stored zeros.
    EXPECT_EQ(Hooks().calls, (Lines{"notice Dee 12 0 1", "notice Ann 0 0 0"}));
}

// Sub-id 2 as a table: the events each state change raises, in order.
TEST_F(FriendMgrTest, FriendStateEvents)
{
    // Each case starts from the state the one before it left. Setting contact raises OnFriendAdded
    // for group 3 while Bo's own group stays 9, and clearing it raises OnFriendRmved from 3.
    // OnFriendOnline appears only where online changed with notices on. A stranger raises nothing
    // and leaves Bo's values as they were.
    LoadFullList();
    struct Case {
        const char* what;
        int32_t notices;
        const char* json;
        Lines events;
        std::string bo;  // group/online/level/contact afterwards
    };
    const Case cases[] = {
        {"same online, contact set", 1, R"("name": "Bo", "online": 1, "level": 31, "contact": 1)",
         {"OnFriendEvent.OnFriendUpdate Bo 9 rec", "OnFriendEvent.OnFriendAdded Bo 3 rec"}, "9/1/31/1"},
        {"nothing changed", 1, R"("name": "Bo", "online": 1, "level": 31, "contact": 1)",
         {"OnFriendEvent.OnFriendUpdate Bo 9 rec"}, "9/1/31/1"},
        {"offline, contact cleared", 1, R"("name": "Bo", "online": 0, "level": 31, "contact": 0)",
         {"OnFriendEvent.OnFriendOnline Bo 0", "OnFriendEvent.OnFriendUpdate Bo 9 rec",
          "OnFriendEvent.OnFriendRmved 3 Bo"},
         "9/0/31/0"},
        {"online with notices off", 0, R"("name": "Bo", "online": 2, "level": 31, "contact": 0)",
         {"OnFriendEvent.OnFriendUpdate Bo 9 rec"}, "9/2/31/0"},
        {"a stranger", 1, R"("name": "Zed", "online": 1, "contact": 1)", {}, "9/2/31/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets whether online changes are announced. Each case sets it before its message.
        frd->ChgFriendOnlineNotify(c.notices);
        EXPECT_EQ(Apply(Peer1(std::string(R"({"msg": 129, "sub": 2, )") + c.json + "}")), c.events);
        const SFriendRecord* bo = frd->FindFriendByName("Bo");
        EXPECT_EQ(std::to_string(bo->groupId) + "/" + std::to_string(bo->Online) + "/" + std::to_string(bo->Level) +
                      "/" + std::to_string(bo->IsContacter),
                  c.bo);
    }
    EXPECT_EQ(frd->HaveFrdInGroup("Bo", 3), 0) << "Bo is in group 9, not 1";
    ASSERT_EQ(frd->ChgGroup("Bo", 1), kFrdOk);
    // Bo now sits in group 1 with contact set, so HaveFrdInGroup reports him in groups 1 and 3 but
    // not in 2.
    Apply(Peer1(R"({"msg": 129, "sub": 2, "name": "Bo", "contact": 1})"));
    EXPECT_EQ(frd->HaveFrdInGroup("Bo", 3), 1);
    EXPECT_EQ(frd->HaveFrdInGroup("Bo", 1), 1);
    EXPECT_EQ(frd->HaveFrdInGroup("Bo", 2), 0);
    // Bo's relation value from the list is 3, yet asking for 4 gives 0. A stranger gives 0 as
    // well.
    EXPECT_EQ(frd->IsAppendRelation("Bo", 4), 0);
    EXPECT_EQ(frd->IsAppendRelation("Zed", 1), 0);
}

// A script that drops the friend while hearing he came online: the rest of
// the state message finds him gone and stops (nothing written to the freed
// record).
TEST_F(FriendMgrTest, ScriptRemovesTheFriendInHisOnlineEvent)
{
    LoadFullList();
    // The C function cannot capture, so it reaches the module through a static pointer that is set
    // here for each run.
    static SClientFriendMgr* module = nullptr;
    module = frd.get();
    lua_pushcfunction(L(), [](lua_State* S) {
        lua_pushnumber(S, module->RemoveFriend(lua_tostring(S, 1)));
        return 1;
    });
    lua_setglobal(L(), "remove_friend");
    // Only OnFriendOnline is defined now. It removes Bo from inside his own online event and
    // stores the returned code in removed.
    Lua("OnFriendEvent = { OnFriendOnline = function(name) removed = remove_friend(name) end }");
    Apply(Peer1(R"({"msg": 129, "sub": 2, "name": "Bo", "online": 0, "level": 50, "contact": 1})"));
    // removed reads 0, which is kFrdOk, and Bo is gone from both the records and group 9.
    EXPECT_EQ(LuaText("removed"), "0");
    EXPECT_EQ(frd->FindFriendByName("Bo"), nullptr);
    EXPECT_TRUE(frd->FindGroup(9)->members.empty());
}

// Sub-ids 3 and 4 go to the local player's treasure bowl, 5 to the
// marriage logic.
TEST_F(FriendMgrTest, TreasureBowlAndMarriageMessagesGoOn)
{
    // Sub-id 3 loads treasure-bowl records into the local player and raises OnLoadTBowlInfo.
    EXPECT_EQ(Apply(Peer1(R"({"msg": 129, "sub": 3, "records": [["Bo", 1700000000]]})")),
              Lines{"OnPlayerEvent.OnLoadTBowlInfo"});
    EXPECT_EQ(me->GetTreasureBowl().GetRecords().size(), 1u);
    Apply(Peer1(R"({"msg": 129, "sub": 4, "names": ["Bo", "Cy"]})"));
    EXPECT_EQ(me->GetTreasureBowl().IsTBowlFriend("Cy"), 1);
    // Sub-id 5 raises no script event. Both of its values reach the movie hook unchanged,
    // including 4000000000, which is beyond the int32_t range.
    EXPECT_EQ(Apply(Peer1(R"({"msg": 129, "sub": 5, "first": 3, "second": 4000000000})")), Lines{});
    EXPECT_EQ(Hooks().calls, Lines{"movie 3 4000000000"});
}

// Messages cut short or counting more entries than they hold are rejected
// whole: nothing changes, nothing is raised, nothing past the end is read.
TEST_F(FriendMgrTest, ShortAndOverCountedMessagesChangeNothing)
{
    LoadFullList();
    std::vector<std::string> json = {
        R"({"msg": 129, "sub": 0, "feel": "new", "groups": [{"name": "X", "id": 20}], "friends": [{"name": "Eve"}], "cut": 85})",
        R"({"msg": 129, "sub": 0, "feel": "new", "groups": [{"name": "X", "id": 20}], "friends": [{"name": "Eve"}], "friend_count": 2})",
        R"({"msg": 129, "sub": 0, "feel": "new", "groups": [{"name": "X", "id": 20}], "group_count": 255})",
        R"({"msg": 129, "sub": 0, "cut": 36})",
        R"({"msg": 129, "sub": 1, "name": "Eve", "cut": 35})",
        R"({"msg": 129, "sub": 2, "name": "Bo", "online": 0, "level": 99, "cut": 32})",
        R"({"msg": 129, "sub": 5, "first": 1, "cut": 13})",
    };
    const std::string before = Snapshot();
    // Every bad message is checked against the snapshot taken before the first one, so any partly
    // applied message would show.
    for (const Bytes& m : Peer(json)) {
        SCOPED_TRACE(m.size());
        EXPECT_EQ(Apply(m), Lines{});
        EXPECT_EQ(Snapshot(), before);
    }
    // A bare message id with no sub-id, and a sub-id with no handler, are dropped the same way.
    EXPECT_EQ(Apply(Bytes{129}), Lines{});
    EXPECT_EQ(Apply(Bytes{129, 9, 0}), Lines{}) << "a sub-id without a handler";
    // None of the bad messages reached either hook.
    EXPECT_EQ(Hooks().calls, Lines{});
}

// The requests as a table: a failed check shows the code's text and sends
// nothing; a passed one sends the request the peer reads back.
TEST_F(FriendMgrTest, RequestsAndTheirChecks)
{
    LoadFullList();
    struct Case {
        const char* what;
        std::function<void(SClientFriendMgr&)> call;
        Lines sent;
        Lines shown;
    };
    const std::string msg = "OnPlayerEvent.RuntimeMessage ";
    // A failed check shows RuntimeMessage with the code's string id followed by 2000 0, and sends
    // nothing. A star for a friend outside group 1 first sends an add to group 1, then the
    // relation request. Removing a relation to oneself, setting an unchanged prevent value, or
    // replying to a summon with a null name is dropped silently.
    const Case cases[] = {
        {"create", [](auto& f) { f.ReqCrtGrp("Mates"); }, {R"({"request": "FCrtGrp", "name": "Mates"})"}, {}},
        {"create, bad name", [](auto& f) { f.ReqCrtGrp("abcdefghijk"); }, {}, {msg + "s54 2000 0"}},
        {"delete built-in empty", [](auto& f) { f.ReqDelGrp(3); }, {}, {msg + "s44 2000 0"}},
        {"delete with members", [](auto& f) { f.ReqDelGrp(1); }, {}, {msg + "s59 2000 0"}},
        {"delete missing", [](auto& f) { f.ReqDelGrp(77); }, {}, {msg + "s58 2000 0"}},
        {"rename", [](auto& f) { f.ReqRenGrp(9, "New"); },
         {R"({"request": "FRenGrp", "group": 9, "name": "New"})"}, {}},
        {"remove stranger", [](auto& f) { f.ReqRmvFrd("Zed"); }, {}, {msg + "s63 2000 0"}},
        {"remove", [](auto& f) { f.ReqRmvFrd("Bo"); }, {R"({"request": "FRmvFrd", "name": "Bo"})"}, {}},
        {"summon", [](auto& f) { f.ReqSummon("Ann"); }, {R"({"request": "FReqSummon", "name": "Ann"})"}, {}},
        {"intimate action, stranger", [](auto& f) { f.ReqImtAction("Zed"); }, {}, {msg + "s63 2000 0"}},
        {"add own name", [](auto& f) { f.ReqAddFrd("Hero", 1); }, {}, {msg + "s44 2000 0"}},
        {"add", [](auto& f) { f.ReqAddFrd("Dee", 1); }, {R"({"request": "FAddFrd", "name": "Dee", "group": 1})"}, {}},
        {"add, already blacklisted", [](auto& f) { f.ReqAddFrd("Cy", 2); }, {}, {msg + "s2188 2000 0"}},
        {"star, not in group 1", [](auto& f) { f.ReqAddStarFrd("Bo"); },
         {R"({"request": "FAddFrd", "name": "Bo", "group": 1})", R"({"request": "FAddAR", "name": "Bo", "bits": 1})"},
         {}},
        {"star, in group 1", [](auto& f) { f.ReqAddStarFrd("Ann"); },
         {R"({"request": "FAddAR", "name": "Ann", "bits": 1})"}, {}},
        {"relation to oneself", [](auto& f) { f.ReqRmvAppendRelation("Hero", 1); }, {}, {}},
        {"relation off", [](auto& f) { f.ReqRmvAppendRelation("Bo", 2); },
         {R"({"request": "FRmvAR", "name": "Bo", "bits": 2})"}, {}},
        {"prevent, unchanged", [](auto& f) { f.SetPreventUnFamiliar(0); }, {}, {}},
        {"prevent", [](auto& f) { f.SetPreventUnFamiliar(1); }, {R"({"request": "ReqSetPrevent", "value": 1})"}, {}},
        {"reply to add", [](auto& f) { f.ReplyReqAddFrd(7, "Bo", 1); },
         {R"({"request": "FRplAddFrd", "a": 7, "name": "Bo", "b": 1})"}, {}},
        {"reply to summon", [](auto& f) { f.ReplyReqSummon(7, "Bo", 0); },
         {R"({"request": "FRplSummon", "a": 7, "name": "Bo", "b": 0})"}, {}},
        {"reply to summon, no name", [](auto& f) { f.ReplyReqSummon(7, nullptr, 0); }, {}, {}},
        {"feel", [](auto& f) { f.SetFeel("happy"); }, {R"({"request": "Fl", "text": "happy"})"}, {}},
    };
    // All cases act on one module in order, so the feel set by the last case is still held
    // afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        c.call(*frd);
        EXPECT_EQ(SentDecoded(), c.sent);
        EXPECT_EQ(Raised(), c.shown);
    }
    // SetFeel keeps the text locally as well as sending it.
    EXPECT_STREQ(frd->SelfFeel(), "happy");
    for (const char* name : {"A", "B"})
        ASSERT_EQ(frd->CreateGroup(0, name), kFrdOk);
    ClearRaised();
    frd->ReqCrtGrp("Seventh");
    EXPECT_EQ(SentDecoded(), Lines{});
    EXPECT_EQ(Raised(), Lines{msg + "s57 2000 0"});
}

// The own-name refusal comes after the base check: a full default group
// answers 28 even for the player's own name.
TEST_F(FriendMgrTest, AddCheckReturnsTheBaseCodeFirst)
{
    LoadFullList();
    // Ann is already in group 1, so 149 more fill it to 150.
    for (int i = 1; i < 150; ++i)
        ASSERT_EQ(frd->AddFriend(("f" + std::to_string(i)).c_str(), 1, nullptr, nullptr), kFrdOk);
    // For the own name, group 9 gives kFrdFailed, but a full group or a missing group is reported
    // ahead of it.
    EXPECT_EQ(frd->CanAddFriend("Hero", 1), kFrdDefaultGroupFull);
    EXPECT_EQ(frd->CanAddFriend("Hero", 50), kFrdGroupNotExist);
    EXPECT_EQ(frd->CanAddFriend("Hero", 9), kFrdFailed);
    EXPECT_EQ(frd->CanAddFriend("Dee", 9), kFrdOk);
    ClearRaised();
    // The request shows the string for code 28, s2809, and sends nothing.
    frd->ReqAddFrd("Dee", 1);
    EXPECT_EQ(Raised(), Lines{"OnPlayerEvent.RuntimeMessage s2809 2000 0"});
    EXPECT_EQ(SentDecoded(), Lines{});
}

// The script-called list operations raise their events only on success;
// a group created without an id is announced with the id it got.
TEST_F(FriendMgrTest, ScriptOperationsRaiseOnSuccess)
{
    LoadFullList();
    struct Case {
        const char* what;
        std::function<int32_t(SClientFriendMgr&)> call;
        int32_t code;
        Lines events;
    };
    // Later cases depend on earlier ones. Bo must leave group 9 before it can be destroyed, and
    // once he is removed the second removal reports him unknown. 4294966297 is the counter's first
    // id, -999, as a uint32_t.
    const Case cases[] = {
        {"create without id", [](auto& f) { return f.CreateGroup(0, "Auto"); }, kFrdOk,
         {"OnFriendEvent.OnGroupAdded 4294966297 Auto"}},
        {"create under Pals' id", [](auto& f) { return f.CreateGroup(9, "Mates"); }, kFrdOk,
         {"OnFriendEvent.OnGroupAdded 9 Mates"}},
        {"create, name taken", [](auto& f) { return f.CreateGroup(0, "Auto"); }, kFrdGroupAlreadyExist, {}},
        {"destroy with members", [](auto& f) { return f.DestroyGroup(9); }, kFrdGroupNotEmpty, {}},
        {"move", [](auto& f) { return f.ChgGroup("Bo", 1); }, kFrdOk, {"OnFriendEvent.OnFriendChgGroup Bo 1"}},
        {"move stranger", [](auto& f) { return f.ChgGroup("Zed", 1); }, kFrdNotAdded, {}},
        {"destroy emptied", [](auto& f) { return f.DestroyGroup(9); }, kFrdOk, {"OnFriendEvent.OnGroupDeled 9"}},
        {"rename", [](auto& f) { return f.RenameGroup(4294966297u, "Other"); }, kFrdOk,
         {"OnFriendEvent.OnGroupRenamed 4294966297 Other"}},
        {"rename built-in", [](auto& f) { return f.RenameGroup(1, "Other2"); }, kFrdFailed, {}},
        {"remove", [](auto& f) { return f.RemoveFriend("Bo"); }, kFrdOk, {"OnFriendEvent.OnFriendRmved 1 Bo"}},
        {"remove stranger", [](auto& f) { return f.RemoveFriend("Bo"); }, kFrdNotAdded, {}},
        {"prevent confirmed", [](auto& f) { f.OnSetPrevent(2); return 0; }, kFrdOk,
         {"OnFriendEvent.OnSetPreventSuc 2"}},
        {"asked to add", [](auto& f) { f.OnReqAddFrd("Eve"); f.OnReqAddFrd(nullptr); return 0; }, kFrdOk,
         {"OnFriendEvent.OnReqAddFrd Eve"}},
        {"asked to summon", [](auto& f) { f.OnReqSummon("Eve", 4000000000u); return 0; }, kFrdOk,
         {"OnFriendEvent.OnReqSummon Eve 4000000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        EXPECT_EQ(c.call(*frd), c.code);
        EXPECT_EQ(Raised(), c.events);
    }
    // OnSetPrevent stored the confirmed value 2.
    EXPECT_EQ(frd->GetPrevent(), 2u);
    frd->SetPreventUnFamiliar(2);
    EXPECT_EQ(SentDecoded(), Lines{}) << "the confirmed value is not asked again";
    // Reset empties the friends and sets the prevent value back to 0.
    frd->Reset();
    EXPECT_TRUE(frd->Friends().empty());
    EXPECT_EQ(frd->GetPrevent(), 0u);
}

TEST(FriendMgrAlone, NothingWithoutALocalPlayer)
{
    // With no local player, the module still creates groups but refuses adds with kFrdFailed.
    SClientFriendMgr frd;
    EXPECT_EQ(frd.CreateGroup(0, "Any"), kFrdOk);
    // The group's id was assigned by the counter, so it is read from the map.
    const uint32_t id = frd.Groups().begin()->first;
    EXPECT_EQ(frd.CanAddFriend("Ann", id), kFrdFailed);
    EXPECT_EQ(frd.AddFriend("Ann", id, nullptr, nullptr), kFrdFailed);
    // Without a local player, OnMessage returns 0 for this 14-byte sub-id 5 message.
    const uint8_t movie[14] = {129, 5};
    EXPECT_EQ(frd.OnMessage(movie, sizeof movie), 0);
    // Code 28 maps to string id 2809, while 33, 34 and -1 map to 0.
    EXPECT_EQ(SFrdErrorStringId(28), 2809);
    EXPECT_EQ(SFrdErrorStringId(33), 0);
    EXPECT_EQ(SFrdErrorStringId(-1), 0);
    EXPECT_EQ(SFrdErrorStringId(34), 0);
}

} // namespace
