// The player's features in the running client: the client core wired as the
// program wires it, logged in against the scripted game server and driven
// through the scripts' bound functions as the UI drives them. Instance
// choice, titles and reward items ask the team, the avatar and the item
// manager through the seams the wiring installs.
#include <string>
#include <vector>

#include "map/instance_choice.h"
#include "map/map.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/app/wire_fields.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

using zktest::GamePeer;

class FeatureFlow : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        // The first achievement rewards a healing potion.
        zktest::EditTableFile(m_game / "settings/player/achievement.txt", {{2, "achieve_item_0", "1,2,0,1"}});
        // The town may be swept with gold at its first level: one gold a
        // run and no combat value needed.
        zktest::EditTableFile(m_game / "settings/map/maptemplate.txt", {{3, "map_instanceclean_rule", "1"}});
        zktest::EditTableFile(m_game / "settings/map/instanceclean.txt",
                              {{2, "instanceclean_gold_costfightval_lv0", "0"}});
        StartClient(zktest::kKeepFirstRole);
        // The flat ground the graphics library gives the running client, so
        // that the map has its cells and the avatar stands in it.
        SSetGeometryLibrary(&m_flatWorld);
    }

    // The title requests and instance choices the server received, by their
    // arguments.
    static std::vector<zktest::WireFields> Titles(const GamePeer& server)
    {
        return zktest::ReceivedRequests(server, {"ReqSwtTitle", {{"colour", 'i'}, {"title", 'u'}}});
    }
    static std::vector<zktest::WireFields> Choices(const GamePeer& server)
    {
        return zktest::ReceivedRequests(server, {"ReqSelIsMap", {{"index", 'i'}}});
    }
};

// The team decides who may choose: a plain member's choice is not sent, the
// captain's is; the title request comes between the two as the server's cue
// to make the player captain.
TEST_F(FeatureFlow, OnlyTheCaptainChoosesAnInstanceAndATitleIsWorn)
{
    GamePeer server(zktest::EnterWithAvatarScenario(R"(
        {"send": [{"team": {"msg": 128, "sub": 1, "team": 77, "kind": 1,
                            "members": [{"id": 4242, "kind": 1, "name": "Hero"},
                                        {"id": 5000, "kind": 2, "name": "Lead"}]}}]},
        {"expect": {"request": "ReqSwtTitle"}},
        {"send": [{"team": {"msg": 128, "sub": 1, "team": 77, "kind": 2,
                            "members": [{"id": 4242, "kind": 2, "name": "Hero"},
                                        {"id": 5000, "kind": 1, "name": "Lead"}]}}]},
        {"expect": {"request": "ReqSelIsMap"}},
        {"wait_close": true})"));
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Eval("return Me:IsInTeam()") == "1"; })) << server.Record();

    // A plain member.
    EXPECT_EQ("0", Eval("return Me:GetInstanceChoicer():CanChoice()"));
    Eval("Me:GetInstanceChoicer():ReqSelInstance(1)");

    // The avatar wears an owned title.
    Eval("Me:GetTitle():AddTitle(1)");
    ASSERT_EQ("1", Eval("return Me:GetTitle():HaveTitle(1)"));
    Eval("Me:GetTitle():ReqSwitchTitle(0, 1)");
    ASSERT_TRUE(TickUntil([&] { return !Titles(server).empty(); })) << server.Record();
    EXPECT_EQ(Titles(server), (std::vector<zktest::WireFields>{{{"colour", 0}, {"title", 1}}}));
    Eval("Me:GetTitle():SwitchTitle(0, 1)");
    EXPECT_EQ(1, SGetMyNpc()->m_nTitles[0]);
    EXPECT_EQ("1", Eval("return Me:GetTitle():GetTitleByColor(0)"));

    // The captain.
    ASSERT_TRUE(TickUntil([&] { return Eval("return Me:GetInstanceChoicer():CanChoice()") == "1"; }))
        << server.Record();
    Eval("Me:GetInstanceChoicer():ReqSelInstance(2)");
    ASSERT_TRUE(TickUntil([&] { return !Choices(server).empty(); })) << server.Record();
    // Only the captain's choice went out.
    EXPECT_EQ(Choices(server), (std::vector<zktest::WireFields>{{{"index", 2}}})) << server.Record();
}

// A reward the scripts show is the item manager's item with its icon.
TEST_F(FeatureFlow, AnAchievementRewardShowsItsItemIcon)
{
    GamePeer server(zktest::EnterWithAvatarScenario(R"({"wait_close": true})"));
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    EXPECT_EQ("icon_potion_red", Eval("return Me:GetAchievement():GetAchRwdItem(1, 0):GetImage()"));
    EXPECT_EQ("nil", Eval("return Me:GetAchievement():GetAchRwdItem(2, 0)"));
}

// The sweep asks the map the avatar stands in, the map set's level and
// fatigue rules, the bag's gold and its free slots: with room for two
// rewards a run the request is sent, with too many runs for the bag's slots
// it is not.
TEST_F(FeatureFlow, ASweepWithFreeBagSlotsIsSent)
{
    GamePeer server(zktest::EnterWithAvatarScenario(R"(
        {"expect": {"request": "ReqStartInstClean"}},
        {"wait_close": true})"));
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([] { return SGetMyNpc()->GetMap() != nullptr; })) << server.Record();
    ASSERT_EQ("1", Eval("return Me:GetInstanceClean():CanCleanInstanceLv(2, 0)"));

    const int32_t slots = SInstanceWorld().GetFreeBagSlots();
    ASSERT_GE(slots, 2);
    // More runs than the bag holds rewards for.
    const std::string tooMany = std::to_string(slots / 2 + 1);
    EXPECT_EQ("11", Eval("return Me:GetInstanceClean():ChkInstClean(2, 0, 0, " + tooMany + ", 0)"));
    Eval("Me:GetInstanceClean():ReqStartInstClean(2, 0, 0, " + tooMany + ", 0)");
    // One run.
    EXPECT_EQ("0", Eval("return Me:GetInstanceClean():ChkInstClean(2, 0, 0, 1, 0)"));
    Eval("Me:GetInstanceClean():ReqStartInstClean(2, 0, 0, 1, 0)");
    const zktest::RequestLayout sweep{
        "ReqStartInstClean", {{"map", 'u'}, {"level", 'i'}, {"type", 'i'}, {"count", 'i'}, {"items", 'i'}}};
    ASSERT_TRUE(TickUntil([&] { return !zktest::ReceivedRequests(server, sweep).empty(); })) << server.Record();
    EXPECT_EQ(zktest::ReceivedRequests(server, sweep),
              (std::vector<zktest::WireFields>{{{"map", 2}, {"level", 0}, {"type", 0}, {"count", 1}, {"items", 0}}}))
        << server.Record();
}

} // namespace

// A role that leaves takes its avatar out of the world: kicked back to the
// login screen, the avatar is gone from the NPC set and its slot is free,
// and the next entry's avatar takes that slot again.
TEST_F(FeatureFlow, ALeavingRoleTakesItsAvatarOutOfTheWorld)
{
    const std::string enter = std::string(R"({"steps": [)") + zktest::kEnterWithAvatar;
    GamePeer server(R"({"timeout": 20, "connections": [)" + enter + R"(
        {"expect": {"request": "KickMe"}}, {"send": [{"kicked": {"reason": 5}}]}, {"wait_close": true}]},
        )" + enter + R"(
        {"wait_close": true}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    const int32_t slot = SGetMyNpc()->m_nIndex;
    ASSERT_EQ(slot, SGetMe()->NpcIndex);

    ASSERT_EQ("1", Eval("return SCallSvr('KickMe')"));
    ASSERT_TRUE(TickUntil([] { return SGetMe() == nullptr; })) << server.Record();
    EXPECT_EQ(nullptr, SGetNpcSet()->FindNpcByID(9001));
    EXPECT_EQ(nullptr, SGetNpc(slot));

    ASSERT_TRUE(TickUntil([&] { return LoginState() == 3; })) << server.Record();
    ASSERT_EQ("Hero", Eval("LoginMgr:SelectRole(firstRole); return firstRole"));
    ASSERT_TRUE(TickUntil([&] { return SGetMyNpc() != nullptr && LoginState() == 9; })) << server.Record();
    EXPECT_EQ(slot, SGetMyNpc()->m_nIndex);
    EXPECT_EQ(SGetMyNpc(), SGetNpcSet()->FindNpcByID(9001));
}
