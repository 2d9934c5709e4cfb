/*
 * Table-driven checks of the team manager's outgoing requests. Each case puts the local player in
 * a standing, runs some requests on a fresh manager, and compares two things with the expected
 * lines: the messages sent, as decoded by the peer, and the events raised to the scripts. Stand
 * rebuilds the manager and clears both logs, and Check calls it before each action, so nothing
 * carries from one case to the next. Two further tests check the flag request's effect on the
 * player's own record, and that a request whose arguments do not fit a message is not sent.
 */
#include <functional>

#include "tests/logic/social/team_fixture.h"

namespace teamtest {
namespace {

// Where the local player stands when a request is made.
enum class Standing { Alone, Member, Captain };

// One row of the request table. Both line lists are compared whole and in order, so a case lists
// every message it expects, and an empty list asserts that nothing at all was sent or raised.
struct RequestCase {
    const char* name;
    Standing standing;
    std::function<void(SClientTeamMgr&)> act;
    Lines sent;            // decoded by the peer
    Lines events = {};     // what the scripts were told
};

class TeamRequestTest : public TeamTest {
protected:
    // Replaces the manager so earlier cases leave no members or modes behind. In a team it passes
    // 2 to JoinTeam for a captain and 1 for a member, then sets team id 900. Clearing the events
    // and sent messages last keeps whatever the join produced out of the comparison.
    void Stand(Standing s)
    {
        team = std::make_unique<SClientTeamMgr>();
        player.teamId = 0;
        if (s != Standing::Alone) {
            JoinTeam(0, s == Standing::Captain ? 2 : 1);
            player.teamId = 900;
        }
        ClearRaised();
        connection.sent.clear();
    }
    // Standing first, then the action, so the two logs hold only that action's output.
    // SCOPED_TRACE names the failing case in the report.
    void Check(const RequestCase& c)
    {
        SCOPED_TRACE(c.name);
        Stand(c.standing);
        c.act(*team);
        EXPECT_EQ(SentDecoded(), c.sent);
        EXPECT_EQ(Raised(), c.events);
    }
};

// Lengths on either side of the limits tested below: 15 and 16 for a name to join by, 63 and 64
// for a team description.
const std::string k15(15, 'n');
const std::string k16(16, 'n');
const std::string k63(63, 'd');
const std::string k64(64, 'd');

TEST_F(TeamRequestTest, ChecksAndArguments)
{
    // A case that makes several calls lists only the calls that pass their checks, in call order.
    // Every other call in that case is expected to send nothing.
    const RequestCase cases[] = {
        {"create alone", Standing::Alone, [](SClientTeamMgr& t) { t.ReqCreate(); }, {R"({"request": "CTeam"})"}},
        {"create in a team", Standing::Member, [](SClientTeamMgr& t) { t.ReqCreate(); }, {}},
        {"customised creation has no length check", Standing::Alone,
         [](SClientTeamMgr& t) { t.ReqCreateCustomized(1, -2, 3, k64.c_str(), 4, 5, 6); },
         {R"({"request": "CTeamCus", "type": 1, "id": -2, "level": 3, "desc": ")" + k64 +
          R"(", "low": 4, "high": 5, "total": 6})"}},
        {"dismiss by a member", Standing::Member, [](SClientTeamMgr& t) { t.ReqDismiss(); }, {}},
        {"dismiss by the captain", Standing::Captain, [](SClientTeamMgr& t) { t.ReqDismiss(); },
         {R"({"request": "DTeam"})"}},
        {"kick a member and a stranger", Standing::Captain,
         [](SClientTeamMgr& t) {
             // Only 90 is expected: 91 is not a member of the fixture's team, so kicking it sends
             // nothing.
             t.ReqKick(90);
             t.ReqKick(91);
         },
         {R"({"request": "KTMemb", "player": 90})"}},
        {"leave alone and in a team", Standing::Member, [](SClientTeamMgr& t) { t.ReqLeave(); },
         {R"({"request": "LTeam"})"}},
        {"pick mode, line and team mode only when they change", Standing::Captain,
         [](SClientTeamMgr& t) {
             // Only the second call of each pair reaches the wire, so the values 1, 3 and 0 match
             // what the team already holds. The captain swap to 50 goes out too.
             t.ReqSwtPMode(1);
             t.ReqSwtPMode(2);
             t.ReqSwtPLine(3);
             t.ReqSwtPLine(-1);
             t.ReqSwtMod(0);
             t.ReqSwtMod(1);
             t.ReqSwtCap(50);
         },
         {R"({"request": "TeamPM", "mode": 2})", R"({"request": "TeamPL", "line": -1})",
          R"({"request": "TeamM", "mode": 1})", R"({"request": "STCap", "player": 50})"}},
        {"invitations and joins alone", Standing::Alone,
         [](SClientTeamMgr& t) {
             // ReplyJoin is the one call here that sends nothing. The same call goes out for a
             // captain in a later case.
             t.ReqInviteId(5);
             t.ReqInviteName("Cy");
             t.ReplyInvite(1, 2);
             t.ReqJoin(900);
             t.ReplyJoin(1, 2);
         },
         {R"({"request": "TInvtId", "player": 5})", R"({"request": "TInvtNm", "name": "Cy"})",
          R"({"request": "TrpyIvt", "a": 1, "b": 2})", R"({"request": "TRqJoin", "team": 900})"}},
        {"join by a name of 15 and 16 characters and an empty one", Standing::Alone,
         [](SClientTeamMgr& t) {
             // Only the 15-character name is sent. A 16-character name, an empty one and a null
             // pointer are each refused without a message.
             t.ReqJoinByPlayerName(k15.c_str());
             t.ReqJoinByPlayerName(k16.c_str());
             t.ReqJoinByPlayerName("");
             t.ReqJoinByPlayerName(nullptr);
         },
         {R"({"request": "TRqJoinN", "name": ")" + k15 + R"("})"}},
        {"description of 63 characters is sent", Standing::Captain,
         [](SClientTeamMgr& t) { t.ReqChgTeamDesc(0, 1, 2, k63.c_str(), 3, 4, 5); },
         {R"({"request": "TModi", "type": 0, "id": 1, "level": 2, "desc": ")" + k63 +
          R"(", "low": 3, "high": 4, "total": 5})"}},
        {"description of 64 characters shows string 711", Standing::Captain,
         [](SClientTeamMgr& t) { t.ReqChgTeamDesc(0, 1, 2, k64.c_str(), 3, 4, 5); },
         {},
         {"OnPlayerEvent.RuntimeMessage too long 2000 0"}},
        {"description by a member", Standing::Member,
         [](SClientTeamMgr& t) { t.ReqChgTeamDesc(0, 1, 2, "x", 3, 4, 5); }, {}},
        {"group 4, the same group and a stranger send nothing", Standing::Captain,
         [](SClientTeamMgr& t) {
             // Only group 3 is sent. Group 4 and -1 are refused, 1 is the group member 90 already
             // has, and 91 is not in the team.
             t.ReqChgGroupIdx(90, 4);
             t.ReqChgGroupIdx(90, -1);
             t.ReqChgGroupIdx(90, 1);
             t.ReqChgGroupIdx(91, 2);
             t.ReqChgGroupIdx(90, 3);
         },
         {R"({"request": "TChgG", "player": 90, "group": 3})"}},
        {"a full group sends nothing", Standing::Captain,
         [](SClientTeamMgr& t) {
             // Five members in group 2 fill it, so moving 90 there is refused. Once member 5 is
             // erased the group holds four, and the same request goes out.
             for (uint32_t id = 1; id <= 5; ++id) {
                 t.Members[id].PlayerID = id;
                 t.Members[id].GroupIdx = 2;
             }
             t.ReqChgGroupIdx(90, 2);
             t.Members.erase(5);
             t.ReqChgGroupIdx(90, 2);
         },
         {R"({"request": "TChgG", "player": 90, "group": 2})"}},
        {"a mark by a member shows team message 7", Standing::Member,
         [](SClientTeamMgr& t) { t.ReqMark(50, 1); },
         {},
         {"OnPlayerEvent.RuntimeMessage not captain 2000 0"}},
        {"a mark by the captain", Standing::Captain, [](SClientTeamMgr& t) { t.ReqMark(50, 1); },
         {R"({"request": "TMark", "player": 50, "mark": 1})"}},
        {"a flag outside a team is still sent", Standing::Alone,
         [](SClientTeamMgr& t) { t.ReqFlag(3, -1, 2, 3); },
         {R"({"request": "TFlag", "map": 3, "x": -1, "y": 2, "z": 3})"}},
        {"views, revives, items and transfers of a member", Standing::Member,
         [](SClientTeamMgr& t) {
             // As a member, the view of 90, the revive, the gamble and the transfer are sent.
             // Viewing 91, assigning items, editing the info and replying to joins send nothing.
             t.ReqView(90);
             t.ReqView(91);
             t.ReqRevive(50);
             t.ReqAssignItem(1, 2);
             t.ReqGambleItem(3, -4);
             t.ReqTeamTrans();
             t.ReqEditInfo();
             t.ReplyJoin(1, 2);
         },
         {R"({"request": "Tview", "player": 90})", R"({"request": "ReqReviveTeamb", "player": 50})",
          R"({"request": "TeamGmb", "a": 3, "b": -4})", R"({"request": "TTrans"})"}},
        {"captain-only item and join requests", Standing::Captain,
         [](SClientTeamMgr& t) {
             t.ReqAssignItem(1, 2);
             t.ReqEditInfo();
             t.ReplyJoin(3, 4);
         },
         {R"({"request": "TeamAsn", "a": 1, "b": 2})", R"({"request": "TReqEdit"})",
          R"({"request": "TRplJoin", "a": 3, "b": 4})"}},
        {"requests that need a team, alone", Standing::Alone,
         [](SClientTeamMgr& t) {
             t.ReqLeave();
             t.ReqTeamTrans();
             t.ReqGambleItem(1, 1);
             t.ReqView(77);
         },
         {}},
    };
    // Each case starts from a freshly stood manager, so the order of the table does not matter.
    for (const RequestCase& c : cases)
        Check(c);
}

// The flag also moves the own record's flag position and tells the scripts.
TEST_F(TeamRequestTest, FlagMovesTheOwnFlag)
{
    Stand(Standing::Member);
    team->ReqFlag(3, 10, 20, 30);
    // Member 77 is the player's own record in the fixture's team. The flag's map and coordinates
    // are copied into it, and one update event names it.
    const SClientTeamMemberInfo* own = team->FindTeamMembByID(77);
    EXPECT_EQ(own->GetFlagMapTemplateId(), 3);
    EXPECT_EQ(own->GetFlagPosX(), 10);
    EXPECT_EQ(own->GetFlagPosY(), 20);
    EXPECT_EQ(own->FlagPos.Z, 30);
    EXPECT_EQ(Raised(), Lines{"OnTeamEvent.OnUpdateMember m77"});
}

// A request whose arguments do not all fit the message is not sent at all.
TEST_F(TeamRequestTest, RequestThatDoesNotFitIsNotSent)
{
    Stand(Standing::Alone);
    const std::string huge(9000, 'x');
    // 9000 characters are more than one message holds. None of the three requests goes out, not
    // even with the text shortened.
    team->ReqCreateCustomized(1, 2, 3, huge.c_str(), 4, 5, 6);
    team->SearchLocalTeamLs(huge.c_str(), 7);
    team->SearchLocalPlayerLs("Bo", 1, 2, 3, huge.c_str(), 4, 5, 6);
    EXPECT_EQ(SentDecoded(), Lines{});
}

} // namespace
} // namespace teamtest
