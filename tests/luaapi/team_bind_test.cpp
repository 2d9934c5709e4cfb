// The team module as the scripts reach it through client_all (TeamMgr): the
// preconditions of its requests as exact requests or refusals, the widths
// of the record fields, the limits of a full team, marks, and records that
// a script keeps after their member or result is gone.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lua_event.h"
#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/social/team_fixture.h"

namespace teamtest {
namespace {

enum class Standing { Alone, Member, Captain };

class TeamBind : public TeamTest {
public:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }

    // A fresh module where the local player stands as given, published as
    // TeamMgr: Ann (50, captain unless the player is), Bo (90, group 1) and
    // Hero (77).
    void Stand(Standing s, int32_t mode = 0)
    {
        team = std::make_unique<SClientTeamMgr>();
        player.teamId = 0;
        ASSERT_TRUE(SSetLuaGlobalObject("TeamMgr", team.get(), "SClientTeamMgr"));
        if (s != Standing::Alone) {
            JoinTeam(mode, s == Standing::Captain ? 2 : 1);
            player.teamId = 900;
        }
        ClearRaised();
        connection.sent.clear();
    }
    // `count` members in all (the three of the team and made-up ones).
    void FillTo(size_t count, int32_t group = 0)
    {
        for (uint32_t id = 1000; team->Members.size() < count; ++id) {
            team->Members[id].PlayerID = id;
            team->Members[id].GroupIdx = group;
        }
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
};

struct PreconditionCase {
    const char* name;
    Standing standing;
    int32_t mode;
    std::function<void(TeamBind&)> setup;
    const char* code;     // run through the scripts
    const char* result;   // what the code returns
    Lines sent;           // decoded by the peer
    Lines events = {};
};

// Each request is either sent exactly or refused without a word to the
// server; the queries read the module's state.
TEST_F(TeamBind, PreconditionsAsRequestsOrRefusals)
{
    const auto none = [](TeamBind&) {};
    const PreconditionCase cases[] = {
        {"kick as captain", Standing::Captain, 0, none, "TeamMgr:ReqKick(90)", "",
         {R"({"request": "KTMemb", "player": 90})"}},
        {"kick as member", Standing::Member, 0, none, "TeamMgr:ReqKick(90)", "", {}},
        {"kick a stranger as captain", Standing::Captain, 0, none, "TeamMgr:ReqKick(91)", "", {}},
        {"group change into a group of 5", Standing::Captain, 0, [](TeamBind& t) { t.FillTo(8, 2); },
         "TeamMgr:ReqChgGroupIdx(90, 2)", "", {}},
        {"group change into a group of 4", Standing::Captain, 0, [](TeamBind& t) { t.FillTo(7, 2); },
         "TeamMgr:ReqChgGroupIdx(90, 2)", "", {R"({"request": "TChgG", "player": 90, "group": 2})"}},
        {"normal team of 4", Standing::Member, 0, [](TeamBind& t) { t.FillTo(4); }, "return TeamMgr:IsFull()",
         "0", {}},
        {"normal team of 5", Standing::Member, 0, [](TeamBind& t) { t.FillTo(5); }, "return TeamMgr:IsFull()",
         "1", {}},
        {"big team of 29", Standing::Member, 1, [](TeamBind& t) { t.FillTo(29); }, "return TeamMgr:IsFull()",
         "0", {}},
        {"big team of 30", Standing::Member, 1, [](TeamBind& t) { t.FillTo(30); }, "return TeamMgr:IsFull()",
         "1", {}},
        {"event kind 6 reaches the module", Standing::Member, 0, none, "TeamMgr:NotiEvent(6, 4000000000)", "", {},
         {"OnTeamEvent.CancelAssignItem 4000000000"}},
        {"event kind 7 does nothing", Standing::Member, 0, none, "TeamMgr:NotiEvent(7, 5)", "", {}, {}},
        {"event kinds 0 and 3", Standing::Member, 0, none, "TeamMgr:NotiEvent(0, 1) TeamMgr:NotiEvent(3, 2)", "",
         {}, {"OnTeamEvent.CancelOnInvited 1", "OnTeamEvent.CancelOnJoin 2"}},
        {"eleven values in order", Standing::Alone, 0, none,
         "TeamMgr:ReqTeamRandomInstance(-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9.9)", "",
         {R"({"request": "RandT", "v0": -1, "v1": 0, "v2": 1, "v3": 2, "v4": 3, "v5": 4, "v6": 5, )"
          R"("v7": 6, "v8": 7, "v9": 8, "v10": 9})"}},
        {"ids pass as unsigned", Standing::Alone, 0, none, "TeamMgr:ReqInviteId(-1)", "",
         {R"({"request": "TInvtId", "player": 4294967295})"}},
        {"queries in a team", Standing::Captain, 0, none,
         "return TeamMgr:IsCaptain(), TeamMgr:GetMembNum(), TeamMgr:GetPickMode(), TeamMgr:GetPickLine(), "
         "TeamMgr:GetCurOpMode(), TeamMgr:IsPlayerIn(90), TeamMgr:IsPlayerIn(91), TeamMgr:GetCaptainId(), "
         "TeamMgr:GetCaptainName()",
         "1|3|1|3|0|1|0|50|Ann", {}},
        {"queries alone", Standing::Alone, 0, none,
         "return TeamMgr:IsCaptain(), TeamMgr:GetMembNum(), TeamMgr:IsFull(), TeamMgr:GetCaptainName(), "
         "TeamMgr:FindTeamMembByID(90), TeamMgr:GetClientPlayerRet(0), TeamMgr:GetTeamDestByIdx(-1)",
         "0|0|0||nil|nil|nil", {}},
        // The gamble and assign intervals are missing from the configuration.
        {"missing intervals", Standing::Alone, 0, none, "return TeamMgr:GetGambleTime(), TeamMgr:GetAssignTime()",
         "4294967295|4294967295", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stand(c.standing, c.mode);
        c.setup(*this);
        EXPECT_EQ(Eval(c.code), c.result);
        EXPECT_EQ(SentDecoded(), c.sent);
        EXPECT_EQ(Raised(), c.events);
    }
}

// The module's own notifications store first and then tell the scripts.
TEST_F(TeamBind, NotificationsStoreThenAnnounce)
{
    Stand(Standing::Member);
    EXPECT_EQ(Eval("TeamMgr:SwtMod(-1) return TeamMgr:IsBigTeam()"), "4294967295");
    EXPECT_EQ(Eval("TeamMgr:SwtPMod(2) TeamMgr:SwtPLine(-3) return TeamMgr:GetPickMode(), TeamMgr:GetPickLine()"),
              "2|-3");
    ClearRaised();
    EXPECT_EQ(Eval("TeamMgr:SwtMod(0) return TeamMgr:IsBigTeam()"), "0");
    const Lines events = Raised();
    EXPECT_NE(std::find(events.begin(), events.end(), "OnTeamEvent.OnModChg 0"), events.end());
    // Kicked and left differ in the message shown, not in the removal.
    EXPECT_EQ(Eval("TeamMgr:KickMemb(90, 1) TeamMgr:MembLeave(50, 2) return TeamMgr:GetMembNum()"), "1");
}

// The record's fields keep their widths: ids are unsigned, positions are
// copied whole, names cannot be assigned.
TEST_F(TeamBind, MemberRecordFields)
{
    Stand(Standing::Member);
    team->FindTeamMembByID(90)->Pos = SWorldPos{-1, 3, -7, 8, 9};
    team->FindTeamMembByID(90)->FlagPos = SWorldPos{12, 0, 13, 14, 0};
    team->FindTeamMembByID(90)->StateBits = 2;
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"local m = TeamMgr:FindTeamMembByID(90) return m.PlayerID, m.Name, m.GroupIdx, m.MemberType",
         "90|Bo|1|1"},
        {"local m = TeamMgr:FindTeamMembByID(90) return m:GetMapTemplateId(), m:GetPosX(), m:GetPosY()",
         "4294967295|-7|8"},
        {"local m = TeamMgr:FindTeamMembByID(90) return m:GetFlagMapTemplateId(), m:GetFlagPosX(), m:GetFlagPosY()",
         "12|13|14"},
        {"local m = TeamMgr:FindTeamMembByID(90) return m:IsInstanceReady(), m:IsDead()", "0|1"},
        {"local m = TeamMgr:FindTeamMembByID(90) m.PlayerID = -1 local v = m.PlayerID m.PlayerID = 90 return v",
         "4294967295"},
        {"local m = TeamMgr:FindTeamMembByID(90) m.Level = 4294967297 return m.Level", "1"},
        // Assigning a position copies all five fields from the other record.
        {"local a, b = TeamMgr:FindTeamMembByID(90), TeamMgr:FindTeamMembByID(50) b.Pos = a.Pos "
         "return b:GetMapTemplateId(), b:GetPosX(), b:GetPosY()",
         "4294967295|-7|8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_EQ(team->FindTeamMembByID(50)->Pos.Z, 9);
    EXPECT_NE(Eval("TeamMgr:FindTeamMembByID(90).Pos = nil").find("invalid type in variable assignment"),
              std::string::npos);
}

// A member record kept by a script after the member left, and the record
// handed to OnDelMember, read the member's last data (stale, not freed:
// AddressSanitizer watches the reads).
TEST_F(TeamBind, MemberRecordKeptAfterLeavingReadsStaleData)
{
    Stand(Standing::Member);
    ASSERT_TRUE(Lua("kept = TeamMgr:FindTeamMembByID(90) "
                    "OnTeamEvent.OnBigTeamDelMember = function(r) fromEvent = r end"));
    team->TeamMode = 1;
    EXPECT_EQ(Eval("TeamMgr:MembLeave(90, 0) return TeamMgr:FindTeamMembByID(90)"), "nil");
    EXPECT_EQ(Eval("return kept.PlayerID, kept.Name, fromEvent.PlayerID, fromEvent.Name"), "90|Bo|90|Bo");
    // Members come and go; the whole team is cleared.
    for (int round = 0; round < 3; ++round) {
        FillTo(30);
        team->ClearTeam();
    }
    EXPECT_EQ(Eval("local n = kept.Name return kept.GroupIdx >= 0 and 1 or 0, type(n), type(fromEvent.Name)"),
              "1|string|string");
}

// Search results come as records numbered from 1; a script that keeps one
// after the event reads it (until the next result of its kind refills it).
TEST_F(TeamBind, SearchRecordKeptAfterTheEventStaysReadable)
{
    Stand(Standing::Alone);
    ASSERT_TRUE(Lua("OnTeamEvent.OnSearchRet = function(a, b, teams) keptTeams = teams end "
                    "OnTeamEvent.OnSearchPlayerRet = function(a, b, players) keptPlayers = players end"));
    const std::string team7 = R"({"type": 1, "id": 5, "level": 9, "desc": "cave", "team": 44, "current": 3})";
    Apply(Peer1(R"({"msg": 128, "sub": 7, "a": 2, "b": 1, "teams": [)" + team7 + ", " + team7 + "]}"));
    Apply(Peer1(R"({"msg": 128, "sub": 9, "players": [{"name": "Zed", "level": 40, "prof": 3, "id": 70}]})"));
    EXPECT_EQ(Eval("return #keptTeams, keptTeams[2].TeamId, keptTeams[2].Desc, keptTeams[2].MembCurrent, "
                   "keptTeams[1].DestType"),
              "2|44|cave|3|1");
    EXPECT_EQ(Eval("return keptPlayers[1].Name, keptPlayers[1].Lv, keptPlayers[1].Id"), "Zed|40|70");
    // A shorter result refills the first record only.
    ASSERT_TRUE(Lua("firstTeams = keptTeams"));
    Apply(Peer1(R"({"msg": 128, "sub": 7, "teams": [{"type": 2, "team": 45, "desc": "hill"}]})"));
    EXPECT_EQ(Eval("return #keptTeams, firstTeams[1].TeamId, firstTeams[1].Desc, firstTeams[2].TeamId"),
              "1|45|hill|44");
    // A destination held across the next refresh of the list.
    EXPECT_EQ(Eval("dest = TeamMgr:GetTeamDestByIdx(TeamMgr:RefreshTeamDestLs() - 1) return dest.DestType, "
                   "dest.DestId"),
              "2|19");
    for (int round = 0; round < 3; ++round)
        team->RefreshTeamDestLs();
    EXPECT_EQ(Eval("return type(dest.DestDesc), dest.DestType >= 0 and 1 or 0"), "string|1");
}

// Marks 1 to 5 show their effect; any other value shows none and takes the
// old one away.
TEST_F(TeamBind, MarksOutsideTheListShowNoEffect)
{
    Stand(Standing::Member);
    world.inView[50] = Avatar(50, "Ann", 20);
    world.effects.clear();
    EXPECT_EQ(Eval("TeamMgr:Mark(50, 7) TeamMgr:Mark(50, -1) TeamMgr:Mark(50, 6)"), "");
    EXPECT_TRUE(world.effects.empty());
    EXPECT_EQ(Eval("TeamMgr:Mark(50, 2) TeamMgr:Mark(50, 4294967295) TeamMgr:Mark(50, 5)"), "");
    EXPECT_EQ(world.effects, (Lines{"add 50 337", "rmv 50 337", "add 50 339"}));
    // A member whose entry carries a mark outside the list joins without one.
    world.inView[60] = Avatar(60, "Di", 20);
    world.effects.clear();
    Apply(Peer1(R"({"msg": 128, "sub": 0, "member": {"id": 60, "name": "Di", "mark": 200}})"));
    ASSERT_NE(team->FindTeamMembByID(60), nullptr);
    EXPECT_TRUE(world.effects.empty());
    Eval("TeamMgr:MembLeave(60, 0)");
    EXPECT_TRUE(world.effects.empty());
}

} // namespace
} // namespace teamtest
