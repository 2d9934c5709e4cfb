/*
 * These tests drive SClientTeamMgr with team messages (msg 128, built from JSON by the Python
 * peer) and with direct calls. They check the script events it raises, the member records it
 * keeps, the body effects it adds or removes and the requests it sends. Most event checks go
 * through TeamEventTable, which builds a new manager for each case and clears view avatars,
 * effects and the team id. Each case prepares its state, clears the raised events, acts, and
 * compares only the events raised by its action. The usual team comes from JoinTeam: Ann (50,
 * captain, group 0), Bo (90, group 1) and the local Hero (77, group 0).
 */
#include <functional>

#include "tests/logic/social/team_fixture.h"

namespace teamtest {
namespace {

// A sub 1 snapshot of team 900, in which the local player has kind 1 and Ann is the captain (kind
// 2). Bo gives only an id, a name and group 1, so all his other fields take the manager's
// defaults.
const char* kSnapshot = R"({"msg": 128, "sub": 1, "team": 900, "kind": 1, "mode": 0, "pick_mode": 1, "pick_line": 3,
    "group": 0, "members": [{"id": 50, "name": "Ann", "kind": 2, "prof": 2, "sex": 1},
                            {"id": 90, "name": "Bo", "group": 1}]})";

// The snapshot stores the own record from the world, the members of the
// message, then joins the team chat and tells the scripts.
TEST_F(TeamTest, SnapshotBuildsOwnRecordAndJoins)
{
    // The team id starts at 0 so that storing 900 from the snapshot can be seen.
    player.teamId = 0;
    // Only Ann raises OnAddMember. Hero is the local record, and Bo sits in group 1 while the own
    // group is 0. After that come joining chat channel 5, the "joined" notice (string 43) and
    // OnJoin.
    EXPECT_EQ(Apply(Peer1(kSnapshot)), (Lines{"OnTeamEvent.OnAddMember m50", Channel5(),
                                              "OnPlayerEvent.RuntimeMessage joined 2000 0", "OnTeamEvent.OnJoin 900"}));
    EXPECT_EQ(player.teamId, 900);
    EXPECT_EQ(team->OwnMemberKind, 1);
    EXPECT_EQ(team->GetPickMode(), 1);
    EXPECT_EQ(team->GetPickLine(), 3);
    // There are three records: the local one, built from the world, and the two named in the
    // message.
    EXPECT_EQ(team->GetMembNum(), 3);
    const SClientTeamMemberInfo* own = team->FindTeamMembByID(77);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->Name, "Hero");
    EXPECT_EQ(own->Level, 30);
    EXPECT_EQ(own->Sex, 1) << "profession 1 counts as female";
    // These values come from world.local, which is Avatar(77, "Hero", 30): life 80, map 9, channel
    // 2, x = 100 + 77 = 177 and combat 500.
    EXPECT_EQ(own->LifeP, 80);
    EXPECT_EQ(own->Pos.MapId, 9);
    EXPECT_EQ(own->Pos.Channel, 2);
    EXPECT_EQ(own->Pos.X, 177);
    EXPECT_EQ(own->CombatVal, 500);
    // The own record starts with no flag; its flag X is -1.
    EXPECT_EQ(own->FlagPos.X, -1);
    const SClientTeamMemberInfo* ann = team->FindTeamMembByID(50);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->MemberType, 2);
    EXPECT_EQ(ann->Sex, 1);
    EXPECT_EQ(ann->Prof, 2);
    // The message gives Ann no life value, so she gets the default of 100.
    EXPECT_EQ(ann->LifeP, 100);
    EXPECT_STREQ(team->GetCaptainName(), "Ann");
    EXPECT_EQ(team->GetCaptainId(), 50u);
    // Ann and Bo carry no level in the message, so theirs are 0, while Hero's is 30. That gives a
    // lowest level of 0 and an average of (0 + 0 + 30) / 3 = 10.
    EXPECT_EQ(team->LowestLevel, 0);
    EXPECT_EQ(team->AverageLevel, 10);
}

// Without a local avatar the snapshot changes nothing; a second snapshot
// keeps the members it does not name.
TEST_F(TeamTest, SnapshotNeedsAvatarAndKeepsMissingMembers)
{
    // With no local avatar, the snapshot raises nothing and stores no record.
    world.local.reset();
    EXPECT_EQ(Apply(Peer1(kSnapshot)), Lines{});
    EXPECT_EQ(team->GetMembNum(), 0);
    world.local = Avatar(77, "Hero", 30);
    Apply(Peer1(kSnapshot));
    // This second snapshot names only Ann and gives kind 2. Bo and the own record stay (three
    // members), Ann is renamed, and the local player becomes captain.
    Apply(Peer1(R"({"msg": 128, "sub": 1, "team": 900, "kind": 2, "members": [{"id": 50, "name": "Ann2"}]})"));
    EXPECT_EQ(team->GetMembNum(), 3);
    EXPECT_STREQ(team->FindTeamMembByID(50)->Name, "Ann2");
    EXPECT_EQ(team->IsCaptain(), 1);
}

// A table case. prepare may be null and is then skipped. events lists only what act raises.
struct EventCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> act;
    Lines events;
};

Bytes Msg(const std::string& json) { return Peer1(json); }

class TeamEventTable : public TeamTest {
public:
    void Check(const EventCase& c)
    {
        SCOPED_TRACE(c.name);
        // A new manager for every case, so no members, marks or group views carry over from the
        // case before.
        team = std::make_unique<SClientTeamMgr>();
        ASSERT_TRUE(team->Init());
        // The view avatars, the recorded effects and the team id are shared fixture state, so they
        // are reset here too.
        world.inView.clear();
        world.effects.clear();
        player.teamId = 0;
        if (c.prepare)
            c.prepare();
        // Events raised while preparing, such as those of a custom JoinTeam, are dropped before
        // act runs.
        ClearRaised();
        c.act();
        EXPECT_EQ(Raised(), c.events);
    }
    void Send(const std::string& json) { SendExact(*team, Msg(json)); }
};

TEST_F(TeamEventTable, Sequences)
{
    auto joined = [this] { JoinTeam(); };
    auto bigTeam = [this] { JoinTeam(1); };
    const EventCase cases[] = {
        {"a join of a known id replaces the record and shows the notice again",
         [this] {
             JoinTeam();
             // Level 40 is set so that the following join of id 50 can be seen to replace the
             // record: the level goes back to 0.
             this->team->FindTeamMembByID(50)->Level = 40;
         },
         [this] {
             Send(
                 R"({"msg": 128, "sub": 0, "member": {"id": 50, "name": "Ann", "kind": 2}})");
             EXPECT_EQ(this->team->FindTeamMembByID(50)->Level, 0);
             EXPECT_EQ(this->team->FindTeamMembByID(50)->LifeP, 100);
         },
         {"OnTeamEvent.OnAddMember m50", "OnPlayerEvent.RuntimeMessage Ann joins 2000 0"}},
        {"a state message of a synchronised avatar in view takes the client's values", joined,
         [this] {
             // The avatar's level 0x133 is kept only in its low 8 bits, 0x33, instead of the
             // message's 1. Life 11 and map 4 also come from the avatar, channel 7 from the local
             // map, and X = 100 + 50 = 150 from Avatar. Combat 999, the dead bit (bits 2) and the
             // flag come from the message; the flag Z is absent and reads -1.
             STeamAvatarFacts a = Avatar(50, "Ann", 0x133);
             a.lifeP = 11;
             a.mapId = 4;
             this->world.inView[50] = a;
             // The third map value is false here. The next case sets it to true, and there the
             // channel becomes 0 instead of 7.
             this->world.map = STeamMapFacts{4, 7, false};
             Send(R"({"msg": 128, "sub": 2, "id": 50, "level": 1, "life": 2,
                 "mana": 3, "map": 5, "channel": 6, "x": 1, "y": 2, "z": 3, "combat": 999, "bits": 2,
                 "flag_map": 8, "flag_x": -5, "flag_y": -6})");
             const SClientTeamMemberInfo* r = this->team->FindTeamMembByID(50);
             EXPECT_EQ(r->Level, 0x33) << "the avatar's level, low 8 bits";
             EXPECT_EQ(r->LifeP, 11);
             EXPECT_EQ(r->Pos.MapId, 4);
             EXPECT_EQ(r->Pos.Channel, 7) << "the local player's channel";
             EXPECT_EQ(r->Pos.X, 150);
             EXPECT_EQ(r->CombatVal, 999);
             EXPECT_EQ(r->IsDead(), 1);
             EXPECT_EQ(r->FlagPos.MapId, 8);
             EXPECT_EQ(r->FlagPos.X, -5);
             EXPECT_EQ(r->FlagPos.Z, -1);
         },
         {"OnTeamEvent.OnUpdateMember m50"}},
        {"in an instance a synchronised avatar's channel is 0 whatever the line", joined,
         [this] {
             STeamAvatarFacts a = Avatar(50, "Ann", 20);
             a.mapId = 4;
             this->world.inView[50] = a;
             this->world.map = STeamMapFacts{4, 7, true};
             Send(R"({"msg": 128, "sub": 2, "id": 50, "level": 1, "map": 4, "channel": 6})");
             EXPECT_EQ(this->team->FindTeamMembByID(50)->Pos.Channel, 0);
         },
         {"OnTeamEvent.OnUpdateMember m50"}},
        {"a state message of a member out of view takes the message's values", joined,
         [this] {
             // Bo is not in view, so the record takes level, channel and x straight from the
             // message. Bo is in group 1, not Hero's group 0, and the case expects no event.
             Send(
                 R"({"msg": 128, "sub": 2, "id": 90, "level": 12, "map": 5, "channel": 6, "x": -9})");
             const SClientTeamMemberInfo* r = this->team->FindTeamMembByID(90);
             EXPECT_EQ(r->Level, 12);
             EXPECT_EQ(r->Pos.Channel, 6);
             EXPECT_EQ(r->Pos.X, -9);
         },
         {}},
        {"a state message without a valid current map or for a stranger does nothing", joined,
         [this] {
             // Id 91 is not a member. The map is then cleared, so even Ann's update is ignored and
             // her level stays at the 0 from the snapshot.
             Send(R"({"msg": 128, "sub": 2, "id": 91, "level": 12})");
             this->world.map.reset();
             Send(R"({"msg": 128, "sub": 2, "id": 50, "level": 12})");
             EXPECT_EQ(this->team->FindTeamMembByID(50)->Level, 0);
         },
         {}},
        {"the own group change leaves the old group and enters the new, self excluded", joined,
         [this] { Send(R"({"msg": 128, "sub": 5, "id": 77, "group": 1})"); },
         {"OnTeamEvent.OnMembChgGroup 0 m77", "OnTeamEvent.OnDelMember m50 -1", "OnTeamEvent.OnAddMember m90"}},
        {"another member moves into my group", joined,
         [this] { Send(R"({"msg": 128, "sub": 5, "id": 90, "group": 0})"); },
         {"OnTeamEvent.OnMembChgGroup 1 m90", "OnTeamEvent.OnAddMember m90"}},
        {"a group change of a stranger does nothing", joined,
         [this] { Send(R"({"msg": 128, "sub": 5, "id": 5, "group": 0})"); },
         {}},
        {"a big team adds the big-team events", bigTeam,
         [this] {
             // In a big team (mode 1), joining and leaving also raise the big-team events.
             // MembLeave's reason, 4, shows up in OnDelMember, and the notices fill Cy into
             // strings 33 and 39.
             Send(R"({"msg": 128, "sub": 0, "member": {"id": 60, "name": "Cy"}})");
             // The leave reason is passed into OnDelMember unchanged.
             this->team->MembLeave(60, 4);
         },
         {"OnTeamEvent.OnAddMember m60", "OnTeamEvent.OnBigTeamAddMember m60",
          "OnPlayerEvent.RuntimeMessage Cy joins 2000 0", "OnTeamEvent.OnDelMember m60 4",
          "OnTeamEvent.OnBigTeamDelMember m60", "OnPlayerEvent.RuntimeMessage Cy left 2000 0"}},
        {"a big-team member update outside my group", bigTeam,
         [this] { this->team->ReqFlag(3, 1, 2, 3); this->connection.sent.clear(); },
         {"OnTeamEvent.OnUpdateMember m77", "OnTeamEvent.OnBigTeamUpdateMember m77"}},
        {"a kicked member outside my group shows only the notice", joined,
         [this] { this->team->KickMemb(90, 1); },
         {"OnPlayerEvent.RuntimeMessage Bo kicked 2000 0"}},
        {"SwtCap moves the captain's mark and names the new captain", joined,
         [this] {
             // Ann drops from kind 2 to 1, which raises an update for m50. Then come the "leads"
             // notice with Bo's name and OnSwitchCap. The local player's own kind stays 1.
             this->team->SwtCap(90);
             EXPECT_EQ(this->team->FindTeamMembByID(50)->MemberType, 1);
             EXPECT_EQ(this->team->GetCaptainId(), 90u);
             EXPECT_EQ(this->team->OwnMemberKind, 1);
         },
         {"OnTeamEvent.OnUpdateMember m50", "OnPlayerEvent.RuntimeMessage Bo leads 2000 0",
          "OnTeamEvent.OnSwitchCap m90"}},
        {"SwtCap naming the local player while captain leaves the own kind at 1",
         [this] { JoinTeam(0, 2); },
         [this] {
             // JoinTeam(0, 2) marks both Ann and Hero as captain, so both lose the mark before
             // Hero takes it again.
             this->team->SwtCap(77);
             EXPECT_EQ(this->team->OwnMemberKind, 1);
             EXPECT_EQ(this->team->FindTeamMembByID(77)->MemberType, 2);
         },
         // Both marked captains lose the mark first; then the named one takes it.
         {"OnTeamEvent.OnUpdateMember m50", "OnTeamEvent.OnUpdateMember m77", "OnTeamEvent.OnUpdateMember m77",
          "OnPlayerEvent.RuntimeMessage Hero leads 2000 0", "OnTeamEvent.OnSwitchCap m77"}},
        {"SwtMod tells the mode and rebuilds every group view", joined,
         [this] {
             // Switching to mode 1 shows string 48 ("big") and OnModChg, then rebuilds the group
             // view of every member, as the expected list shows member by member.
             this->team->SwtMod(1);
             EXPECT_EQ(this->team->IsBigTeam(), 1);
         },
         {"OnPlayerEvent.RuntimeMessage big 2000 0", "OnTeamEvent.OnModChg 1", "OnTeamEvent.OnMembChgGroup 0 m50",
          "OnTeamEvent.OnDelMember m50 -1", "OnTeamEvent.OnAddMember m50", "OnTeamEvent.OnMembChgGroup 0 m77",
          "OnTeamEvent.OnDelMember m50 -1", "OnTeamEvent.OnAddMember m50", "OnTeamEvent.OnMembChgGroup 1 m90"}},
        {"the refresh updates the members in view through the scheduler", joined,
         [this] {
             // Ann and Bo are placed in view with levels 44 and 45. Their x values become 150 and
             // 190.
             this->world.inView[50] = Avatar(50, "Ann", 44);
             this->world.inView[90] = Avatar(90, "Bo", 45);
             // Init registers the refresh in scheduler group 6 with the manager as context.
             // Calling the last callback runs the refresh directly.
             const SFrameScheduler::SGroup& g = this->core->GetScheduler().GetGroup(6);
             ASSERT_FALSE(g.callbacks.empty());
             const SFrameScheduler::SCallback& cb = g.callbacks.back();
             ASSERT_EQ(cb.context, this->team.get());
             cb.func(cb.context);
             EXPECT_EQ(this->team->FindTeamMembByID(90)->Level, 45);
             EXPECT_EQ(this->team->FindTeamMembByID(90)->Pos.X, 190);
             // Ann's combat value stays the record's 0 and does not take the avatar's 500. Only
             // m50 raises an update, Bo being outside the own group.
             EXPECT_EQ(this->team->FindTeamMembByID(50)->CombatVal, 0) << "the record's own combat value";
         },
         {"OnTeamEvent.OnUpdateMember m50"}},
        {"Create makes the local player captain without the joined notice", nullptr,
         [this] {
             // Create adds chat channel 5, shows string 30 ("created") and raises OnCreate, but
             // does not show the "joined" notice. The local record gets kind 2.
             this->team->Create(901);
             EXPECT_EQ(this->player.teamId, 901);
             EXPECT_EQ(this->team->IsCaptain(), 1);
             EXPECT_EQ(this->team->FindTeamMembByID(77)->MemberType, 2);
         },
         {"OnChatEvent.AddChannel 5 " + std::string(SChatChannelName(5)),
          "OnPlayerEvent.RuntimeMessage created 2000 0", "OnTeamEvent.OnCreate 901"}},
        {"Destroy, Kicked and Leaved clear the team", joined,
         [this] {
             // Kicked empties the table, sets the team id back to 0, leaves channel 5 and shows
             // string 36. On the empty team, Destroy and Leaved together add only OnDestroy.
             this->team->Kicked();
             EXPECT_EQ(this->team->GetMembNum(), 0);
             EXPECT_EQ(this->player.teamId, 0);
             this->team->Destroy();
             this->team->Leaved();
         },
         {"OnChatEvent.RmvChannel 5", "OnPlayerEvent.RuntimeMessage you were kicked 2000 0",
          "OnTeamEvent.OnDestroy"}},
        {"notices that only reach the scripts", nullptr,
         [this] {
             this->team->Invited("Ann", 7, "hi");
             this->team->NotiReqJoin("Bo", 8, "me");
             // Each kind is sent with kind + 1. Kinds 0, 3 and 6 raise the cancel events with 1, 4
             // and 7. Kind 7 raises nothing, and so does 0xFFFFFFFF, whose + 1 wraps to 0.
             for (uint32_t kind : {0u, 3u, 6u, 7u, 0xFFFFFFFFu})
                 this->team->NotiEvent(kind, kind + 1);
             this->team->SwtPMod(3);
             this->team->SwtPLine(4);
             // Of these four result codes, only one raises a notice: string 27, "done".
             for (int32_t code : {-1, 44, 0, 43})
                 this->team->ProcOpResult(code);
         },
         {"OnTeamEvent.OnInvited Ann 7 hi", "OnTeamEvent.OnReqJoin Bo 8 me", "OnTeamEvent.CancelOnInvited 1",
          "OnTeamEvent.CancelOnJoin 4", "OnTeamEvent.CancelAssignItem 7", "OnTeamEvent.OnPickModeSwitch 3",
          "OnTeamEvent.OnPickLineSwitch 4", "OnPlayerEvent.RuntimeMessage done 2000 0"}},
        {"the information edit passes its values on", nullptr,
         [this] {
             // The info edit values come through unchanged and in order, the negative type
             // included.
             Send(R"({"msg": 128, "sub": 6, "type": -1, "id": 70000, "level": 200,
                 "desc": "go", "low": 1, "high": 2, "total": 3})");
         },
         {"OnTeamEvent.OnInfoEdited -1 70000 200 go 1 2 3"}},
        {"world hooks", joined,
         [this] {
             // OnMembCome for 51, which is not a member, raises nothing. The other three hooks
             // pass their arguments through unchanged.
             this->team->FireMembMove(50, 3, 4);
             this->team->OnMembCome(50, 5, 6);
             this->team->OnMembCome(51, 5, 6);
             this->team->FireMembLeave(50);
         },
         {"OnTeamEvent.OnMembMove 50 3 4", "OnTeamEvent.OnMembCome 50 5 6", "OnTeamEvent.OnMembLeave 50"}},
    };
    for (const EventCase& c : cases)
        Check(c);
}

// Marks show as body effects on avatars in view only.
TEST_F(TeamTest, MarksFollowTheAvatarsInView)
{
    // The expected effects show mark 2 adding 337 on Ann. Mark 5 then removes 337 and adds 339. Bo
    // is out of view, so mark 3 adds nothing and his record keeps mark 0. Ann coming into view
    // adds 339 again, and kicking her removes it.
    JoinTeam();
    world.inView[50] = Avatar(50, "Ann", 1);
    team->Mark(50, 2);
    team->Mark(50, 5);
    team->Mark(90, 3);
    EXPECT_EQ(team->FindTeamMembByID(90)->Mark, 0) << "out of view: the old mark stays";
    team->OnMembCome(50, 0, 0);
    team->KickMemb(50, 0);
    EXPECT_EQ(world.effects, (Lines{"add 50 337", "rmv 50 337", "add 50 339", "add 50 339", "rmv 50 339"}));
}

// The captain's channel is followed only by a member whose ready bit is set,
// when the captain is ready and on the same map in another channel.
TEST_F(TeamTest, FollowsTheReadyCaptainsChannel)
{
    // ownKind is the local player's kind, and captainBits the captain's state bits. The captain's
    // map and channel are compared with the local record's map 9 and channel 2.
    struct Case {
        int32_t ownKind;
        int32_t captainBits;
        int32_t captainMap;
        int32_t captainChannel;
        bool follows;
    };
    for (const Case& c : {Case{1, 1, 9, 3, true}, Case{1, 0, 9, 3, false}, Case{2, 1, 9, 3, false},
                          Case{1, 1, 8, 3, false}, Case{1, 1, 9, 2, false}, Case{1, 1, 9, 0, false}}) {
        // The trace packs each case's fields into digits; for example, the first case shows 1193.
        SCOPED_TRACE(c.ownKind * 1000 + c.captainBits * 100 + c.captainMap * 10 + c.captainChannel);
        // A new manager per case, so a follow request from one case is not counted in the next.
        team = std::make_unique<SClientTeamMgr>();
        JoinTeam(0, c.ownKind);
        SClientTeamMemberInfo* cap = team->FindTeamMembByID(50);
        cap->StateBits = static_cast<uint8_t>(c.captainBits);
        cap->Pos.MapId = c.captainMap;
        cap->Pos.Channel = c.captainChannel;
        SClientTeamMemberInfo* own = team->FindTeamMembByID(77);
        // This puts the local record on map 9, channel 2. The expected request, if any, must come
        // from this update.
        team->SetMemberState(*own, 30, 1, 1, 9, 2, 0, 0, 0, 0, 1, 0, 0, 0);
        const Lines sent = Sent();
        EXPECT_EQ(sent.size(), c.follows ? 1u : 0u);
        if (c.follows) {
            // The request names channel 3, which is the captain's. A captain on the same channel
            // 2, or on channel 0, is not followed.
            EXPECT_EQ(sent[0], "ChgCnl u3");
        }
    }
}

// Level statistics: an empty table, and a removal leaves the member out
// (30 and 40 remain, not 30, 40 and the removed 5).
TEST_F(TeamTest, LevelStatisticsLeaveTheRemovedMemberOut)
{
    // On an empty table the lowest level starts at 0x7FFFFFFF and the average at 0.
    EXPECT_EQ(team->LowestLevel, 0x7FFFFFFF);
    EXPECT_EQ(team->AverageLevel, 0);
    JoinTeam();
    world.inView[50] = Avatar(50, "Ann", 40);
    world.inView[90] = Avatar(90, "Bo", 5);
    // Updates do not recompute the statistics; the next removal does.
    team->RefreshMemberInfo();
    EXPECT_EQ(team->LowestLevel, 0);
    // Once Bo is removed, Hero (30) and Ann (40) are left: the lowest is 30 and the average (30 +
    // 40) / 2 = 35.
    team->MembLeave(90, 0);
    EXPECT_EQ(team->LowestLevel, 30);
    EXPECT_EQ(team->AverageLevel, 35);
}

// SwtchView visits each member in id order, then one call sends nothing,
// then it starts again.
TEST_F(TeamTest, SwtchViewOverThreeMembers)
{
    JoinTeam();
    player.teamId = 900;
    Lines views;
    // Five calls: ids 50, 77 and 90 in turn, then one call that sends nothing, then 50 again.
    for (int i = 0; i < 5; ++i) {
        team->SwtchView();
        const Lines sent = SentDecoded();
        // "-" stands for a call that sent no request.
        views.push_back(sent.empty() ? "-" : sent.at(0));
    }
    EXPECT_EQ(views, (Lines{R"({"request": "Tview", "player": 50})", R"({"request": "Tview", "player": 77})",
                            R"({"request": "Tview", "player": 90})", "-", R"({"request": "Tview", "player": 50})"}));
}

// GetMemberFigure of a member in view gives the avatar's template and id.
TEST_F(TeamTest, MemberFigureOfAnAvatarInView)
{
    JoinTeam();
    STeamAvatarFacts a = Avatar(50, "Ann", 1);
    a.templateId = 321;
    a.objectId = 4444;
    world.inView[50] = a;
    int32_t figure = 0, object = 0;
    // The index follows id order (50, 77, 90). Ann, at index 0, is in view, so she gives her
    // avatar's template and object id.
    ASSERT_TRUE(team->GetMemberFigure(0, &figure, &object));
    EXPECT_EQ(figure, 321);
    EXPECT_EQ(object, 4444);
    // Bo, at index 2, is not in view. He gets figure 1 from sex 0 and prof 0, with object -1.
    ASSERT_TRUE(team->GetMemberFigure(2, &figure, &object));
    EXPECT_EQ(figure, 1) << "Bo: sex 0, prof 0";
    EXPECT_EQ(object, -1);
}

// Reset leaves the team but keeps the pick settings; an item message of a
// template the item tables do not know raises nothing.
TEST_F(TeamTest, ResetAndUnknownItems)
{
    JoinTeam(1, 2);
    player.teamId = 900;
    team->Reset();
    EXPECT_EQ(team->GetMembNum(), 0);
    EXPECT_EQ(team->IsBigTeam(), 0);
    EXPECT_EQ(team->IsCaptain(), 0);
    EXPECT_EQ(player.teamId, 0);
    EXPECT_EQ(team->GetPickMode(), 1);
    EXPECT_EQ(team->GetPickLine(), 3);
    for (int sub : {3, 4}) {
        int answer = -1;
        // Item 5 is unknown to the item tables. Both item subs raise nothing, and SendExact still
        // returns 1.
        EXPECT_EQ(Apply(Peer1(R"({"msg": 128, "sub": )" + std::to_string(sub) + R"(, "item": 5, "key": [1, 2, 3, 4]})"),
                        &answer),
                  Lines{});
        EXPECT_EQ(answer, 1);
    }
}

// IsFull: 5 members fill a normal team, 30 a big team.
TEST_F(TeamTest, IsFullByTeamMode)
{
    struct Case {
        int32_t mode;
        int32_t members;
        int32_t full;
    };
    for (const Case& c : {Case{0, 4, 0}, Case{0, 5, 1}, Case{1, 5, 0}, Case{1, 29, 0}, Case{1, 30, 1}}) {
        // The table is filled directly with ids 1..n, skipping the messages. Only the count and
        // TeamMode decide IsFull.
        team->Members.clear();
        team->TeamMode = c.mode;
        for (int32_t i = 0; i < c.members; ++i)
            team->Members[static_cast<uint32_t>(i + 1)].PlayerID = static_cast<uint32_t>(i + 1);
        EXPECT_EQ(team->IsFull(), c.full) << c.mode << " " << c.members;
    }
}

} // namespace
} // namespace teamtest
