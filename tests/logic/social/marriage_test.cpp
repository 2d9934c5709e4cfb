// Marriage: who may be proposed to, the proposal movie and the proposal kept
// for the scripts, the requests with their checks, the wedding gift items,
// the prices and the wedding movie with the couple dressed.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_feature_tables.h"
#include "social/marriage.h"
#include "social/society_utility.h"
#include "tests/logic/item/item_move_fixture.h"
#include "tests/logic/player/request_log.h"

namespace {

using movetest::kKeepsake;
using movetest::kPebble;

// Settings parsed into the MarrageCfg slot. Request prices are set only for kinds 0 and 3, and
// kind 1's movie id is 0. There are scene-effect prices, two wedding movies with their prices and
// a discount, and dress part indexes and values for profession prefixes knight and archer. Role
// names groom and bride are what FindNpcRole is asked for.
const char* const kMarriageIni =
    "[ReqMarrage]\r\n"
    "req_marrage_cost_money_0=100\r\nreq_marrage_cost_ib_0=10\r\n"
    "req_marrage_cost_money_3=400\r\nreq_marrage_cost_ib_3=40\r\n"
    "req_marrage_movie_id_0=501\r\nreq_marrage_movie_id_1=0\r\n"
    "req_marrage_movie_id_2=503\r\nreq_marrage_movie_id_3=504\r\n"
    "title_fiance=7\r\n"
    "[Wedding]\r\n"
    "wedding_scene_ef_cost_money=1000\r\nwedding_scene_ef_cost_ib=11\r\n"
    "wedding_local_scene_ef_cost_money=2000\r\nwedding_local_scene_ef_cost_ib=22\r\n"
    "wedding_world_scene_ef_cost_money=3000\r\nwedding_world_scene_ef_cost_ib=33\r\n"
    "wedding_movie_id_0=601\r\nwedding_movie_id_1=602\r\n"
    "wedding_cost_money_0=5000\r\nwedding_cost_ib_0=50\r\n"
    "wedding_cost_money_1=9000\r\nwedding_cost_ib_1=90\r\n"
    "wedding_discount=80\r\n"
    "wedding_knight_figureidx_0=1\r\nwedding_knight_figureidx_4=2\r\n"
    "wedding_knight_figureval_0=110\r\nwedding_knight_figureval_4=120\r\n"
    "wedding_archer_figureidx_0=3\r\nwedding_archer_figureidx_4=4\r\n"
    "wedding_archer_figureval_0=230\r\nwedding_archer_figureval_4=240\r\n"
    "wedding_rolename_man=groom\r\nwedding_rolename_woman=bride\r\n";

// What the marriage asked of the movie module.
class RecordingStage final : public IMarriageStage {
public:
    // Each stage call is recorded as a string, so the tests can compare both the calls and their
    // order.
    void PlayMovie(int32_t movieId) override { calls.push_back("Play " + std::to_string(movieId)); }
    void BeginPlay() override { calls.push_back("BeginPlay"); }
    void SetRoleNpcModelVal(const char* roleName, int32_t value) override
    {
        calls.push_back(std::string("Model ") + roleName + " " + std::to_string(value));
    }
    // Returns the NPC that RoleNpc registered under this role name, or nullptr for any other name.
    SNpc* FindNpcRole(const char* roleName) override
    {
        const auto it = roles.find(roleName);
        return it != roles.end() ? it->second : nullptr;
    }
    // A negative `map` reports that there is no current map and leaves `*mapId` untouched.
    bool GetCurMapId(int32_t* mapId) override
    {
        if (map < 0)
            return false;
        *mapId = map;
        return true;
    }

    std::vector<std::string> calls;
    std::map<std::string, SNpc*> roles;
    // Defaults to 7. The wedding test switches it to 30, and to -1 for the "no current map" case.
    int32_t map = 7;
};

// Function-local static, so the capture-free FindFriend, passed as a plain function pointer, can
// read it. SetUp reassigns it for every test.
std::map<std::string, int32_t>& FriendAppellations()
{
    static std::map<std::string, int32_t> friends;
    return friends;
}

// Friend lookup handed to SSetFriendFactsLookup. A name missing from the map is not a friend. For
// a friend, only `appellationId` is filled.
bool FindFriend(const char* name, SFriendFacts* out)
{
    const auto it = FriendAppellations().find(name);
    if (it == FriendAppellations().end())
        return false;
    out->appellationId = it->second;
    return true;
}

// Fixture for the marriage tests. SetUp runs the item-move world, installs the marriage settings,
// then hooks the recording stage and the friend lookup. TearDown unhooks both before the base
// teardown, because `stage` is destroyed together with the fixture.
class Marriage : public movetest::MoveWorld {
protected:
    void SetUp() override
    {
        MoveWorld::SetUp();
        if (HasFatalFailure())
            return;
        // Show and RoleNpc allocate from the NPC pool, so a test cannot run without it.
        ASSERT_TRUE(npcReady);
        InstallFixed(SCfgSlotOf("MarrageCfg"), itemtest::Parse<SIniConfigHelper>(gMarriageCfgCreator, kMarriageIni));
        SSetMarriageStage(&stage);
        FriendAppellations() = {{"Ann", 0}, {"Bo", 0}, {"Di", 4}, {"Ed", 5}, {"Fay", 3}};
        SSetFriendFactsLookup(FindFriend);
        // This base figure is the value the wedding movie passes for the own avatar, as in "Model
        // groom 900".
        Own().m_nSync[kSyncBaseFigure] = 900;
        // Frames from earlier setup are dropped, so Requests() returns only what the test itself
        // sent.
        requests.frames.clear();
    }
    void TearDown() override
    {
        SSetFriendFactsLookup(nullptr);
        SSetMarriageStage(nullptr);
        MoveWorld::TearDown();
    }

    SPlayerMarriager& M() { return SGetMe()->m_Marriager; }
    SNpc& Own() { return *SGetNpc(SGetMe()->NpcIndex); }
    // Another player's avatar in view.
    SNpc* Show(uint32_t roleId, const char* name, int32_t prof, int32_t baseFigure = 0)
    {
        uint32_t serial = 0;
        const int32_t index = npcs->AllocSlot(0, &serial);
        EXPECT_GE(index, 0);
        SNpc* npc = SGetNpcRecord(index);
        npc->Init(index, 10000 + roleId);
        npc->m_nRoleId = roleId;
        npc->m_nProfession = prof;
        npc->m_nSync[kSyncBaseFigure] = baseFigure;
        std::snprintf(npc->m_szName, sizeof npc->m_szName, "%s", name);
        npcs->m_ids[10000 + roleId] = index;
        npcs->m_roles[roleId] = index;
        return npc;
    }
    // Removes only the `m_roles` entry; the slot and the `m_ids` entry stay.
    void Hide(uint32_t roleId) { npcs->m_roles.erase(roleId); }
    // Allocates an NPC and registers it under `role` for FindNpcRole. Its id is 20000+index, which
    // keeps it apart from the 10000-based ids that Show uses.
    SNpc* RoleNpc(const char* role)
    {
        uint32_t serial = 0;
        const int32_t index = npcs->AllocSlot(0, &serial);
        SNpc* npc = SGetNpcRecord(index);
        npc->Init(index, 20000 + static_cast<uint32_t>(index));
        stage.roles[role] = npc;
        return npc;
    }
    // Decodes every captured frame and then clears them, so each call returns only the requests
    // made since the previous call.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const std::string& f : requests.frames)
            out.push_back(playertest::DecodeRequest(std::vector<uint8_t>(f.begin(), f.end())));
        requests.frames.clear();
        return out;
    }
    std::vector<std::string> StageCalls()
    {
        // After the move, the stage vector is cleared explicitly, because a moved-from vector's
        // contents are unspecified.
        std::vector<std::string> out = std::move(stage.calls);
        stage.calls.clear();
        return out;
    }

    RecordingStage stage;
};

TEST_F(Marriage, OnlyAFriendOfTheOtherSexInViewWithoutAppellation4Or5MayBeAsked)
{
    Show(201, "Ann", 1);
    Show(202, "Bo", 2);
    Show(203, "Cy", 3);
    Show(204, "Di", 1);
    Show(205, "Ed", 3);
    Show(206, "Fay", 1);
    struct Case {
        uint32_t id;
        uint32_t can;
        const char* why;
    };
    const Case cases[] = {
        {201, 1, "female friend"},
        {206, 1, "appellation 3"},
        {999, 0, "out of view"},
        {202, 0, "same sex"},
        {203, 0, "not a friend"},
        {204, 0, "appellation 4"},
        {205, 0, "appellation 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M().CanReqMarriage(c.id), c.can) << c.why;

    // Profession 3 reads as female here, like Ann's profession 1. With the own avatar female, Bo's
    // profession 2 becomes the other sex.
    Own().m_nProfession = 3;  // now female
    EXPECT_EQ(M().CanReqMarriage(201), 0u);
    EXPECT_EQ(M().CanReqMarriage(202), 1u);
    // With no avatar index, the own sex is taken as male, so the answers for 201 and 202 flip
    // back.
    SGetMe()->NpcIndex = -1;
    EXPECT_EQ(M().CanReqMarriage(202), 0u) << "no avatar counts as male";
    EXPECT_EQ(M().CanReqMarriage(201), 1u);
}

TEST_F(Marriage, AProposalPlaysItsKindsMovieAndIsKeptOnlyWhenMadeToUs)
{
    const uint32_t me = SGetMe()->Id;
    struct Case {
        uint32_t target;
        int32_t kind;
        std::vector<std::string> calls;
        int32_t pending;
    };
    const std::vector<std::string> none;
    // Traced cases. A kind-0 proposal to us plays movie 501 and is kept. Kind 3 to someone else
    // still plays 504 but is not kept. Kind 1 has movie id 0, so nothing plays. Kinds 4, -1 and
    // 1000 are outside the kinds read and do nothing.
    const Case cases[] = {
        {me, 0, {"Play 501", "BeginPlay"}, 1},
        {me + 1, 3, {"Play 504", "BeginPlay"}, 0},
        {me, 1, none, 0},   // movie id 0
        {me, 4, none, 0},   // would read the fiance title as a movie id
        {me, -1, none, 0},
        {me, 1000, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // Reset clears any kept proposal, so each case starts with nothing pending.
        M().Reset();
        M().OnReqMarrrage(201, c.target, c.kind);
        EXPECT_EQ(StageCalls(), c.calls);
        EXPECT_EQ(M().IsProposalPending(), c.pending);
        EXPECT_EQ(M().GetProposerId(), c.pending != 0 ? 201u : 0u);
    }
}

TEST_F(Marriage, AKeptProposalWaitsForTheProposerToBeInView)
{
    // The proposal is kept while Ann (201) is not yet shown.
    M().OnReqMarrrage(201, SGetMe()->Id, 2);
    ClearRaised();
    SFireReqMarriage(&M());
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(M().IsProposalPending(), 1) << "proposer out of view: still kept";

    Show(201, "Ann", 1);
    SFireReqMarriage(&M());
    // Firing while the proposer is in view raises one event with the proposer's name and clears
    // the kept proposal. A second fire, or a fire with nullptr, raises nothing.
    EXPECT_EQ(Raised(), std::vector<std::string>{"OnPlayerEvent.OnReqMarriage Ann 30"});
    EXPECT_EQ(M().IsProposalPending(), 0);
    ClearRaised();
    SFireReqMarriage(&M());
    SFireReqMarriage(nullptr);
    EXPECT_TRUE(Raised().empty());
}

TEST_F(Marriage, RequestsAndTheirChecks)
{
    M().ReqAcceptMarrage(1);
    M().ReqSwitchWeddingType(7);
    for (int32_t type : {0, 1, 2, -1})
        M().ReqStartWedding(type);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"ReqRspMar u1", "ReqChgWT u7", "ReqStartWedding u0",
                                                    "ReqStartWedding u1"}));
    SPlayer* me = SGetMe();
    const uint32_t id = me->Id;
    // A zero player id means no server id yet, so the request is dropped. The id is restored right
    // after.
    me->Id = 0;
    me->m_Marriager.ReqStartWedding(0);
    me->Id = id;
    EXPECT_TRUE(Requests().empty()) << "no server id yet";

    struct Case {
        size_t textLength;
        int32_t amount;
        bool sent;
    };
    // Gift money is sent only in the range 1000 to 100000000 inclusive, and text of 512 characters
    // or more is refused. For example, 999 and 100000001 fail, while 511 characters with 5000
    // passes.
    const Case cases[] = {
        {3, 999, false},       {3, 1000, true},       {3, 100000000, true}, {3, 100000001, false},
        {3, -1, false},        {3, INT32_MIN, false}, {511, 5000, true},    {512, 5000, false},
    };
    for (const Case& c : cases) {
        const std::string text(c.textLength, 'w');
        M().ReqSendGift(text.c_str(), c.amount);
        const std::vector<std::string> want =
            c.sent ? std::vector<std::string>{"ReqSendGift s" + text + " i" + std::to_string(c.amount)}
                   : std::vector<std::string>{};
        EXPECT_EQ(Requests(), want) << c.textLength << " / " << c.amount;
    }
    M().ReqSendGift(nullptr, 5000);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Marriage, GiftItemsComeFromTheItemBoxTradableAtMostTwo)
{
    ASSERT_TRUE(Give(kPebble, 1, 11, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPebble, 1, 12, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPebble, 1, 13, kPosItemBox, 2));
    ASSERT_TRUE(Give(kKeepsake, 1, 14, kPosItemBox, 3));
    ASSERT_TRUE(Give(kPebble, 1, 15, kPosStore, 0)) << "outside the item box";

    // Only the first 11 is taken. The duplicate 11, the keepsake 14, the stored 15 and the unknown
    // 99 are all refused.
    for (uint32_t id : {11u, 11u, 14u, 15u, 99u})
        M().PushItem(id);
    EXPECT_EQ(M().GetGiftItems(), std::vector<uint32_t>{11});
    SItem* twelve = List().SearchID(12);
    ASSERT_NE(twelve, nullptr);
    // Setting the bind field makes item 12 refused; clearing it lets 12 in.
    twelve->fields[kItemFldBind] = 1;
    M().PushItem(12);
    EXPECT_EQ(M().GetGiftItems(), std::vector<uint32_t>{11}) << "bound";
    twelve->fields[kItemFldBind] = 0;
    M().PushItem(12);
    M().PushItem(13);
    EXPECT_EQ(M().GetGiftItems(), (std::vector<uint32_t>{11, 12})) << "a third is refused";

    M().ReqSendGift("to you", 2000);
    // The gift request appends each held item id after the text and the amount, in push order.
    EXPECT_EQ(Requests(), std::vector<std::string>{"ReqSendGift sto you i2000 u11 u12"});
    // PopItem frees a place, so 13 now fits as the second item.
    M().PopItem(11);
    M().PushItem(13);
    EXPECT_EQ(M().GetGiftItems(), (std::vector<uint32_t>{12, 13}));
    M().ClearWeddingGift();
    EXPECT_TRUE(M().GetGiftItems().empty());
}

TEST_F(Marriage, PricesOfTheSettings)
{
    EXPECT_EQ(M().GetReqCostMoney(0), 100);
    EXPECT_EQ(M().GetReqCostIB(3), 40);
    // An in-range kind without its key reads as -1, while an out-of-range kind (4 or -1) reads as
    // INT32_MAX.
    EXPECT_EQ(M().GetReqCostMoney(1), -1) << "missing key";
    EXPECT_EQ(M().GetReqCostMoney(4), INT32_MAX);
    EXPECT_EQ(M().GetReqCostIB(-1), INT32_MAX);
    EXPECT_EQ(M().GetSceneEFCostMoney(), 1000);
    EXPECT_EQ(M().GetSceneEFCostIB(), 11);
    // Index 0 takes the local scene-effect price; any other index, including 5 and -1, takes the
    // world price.
    EXPECT_EQ(M().GetScreenEfCostMoney(0), 2000);
    EXPECT_EQ(M().GetScreenEfCostMoney(5), 3000);
    EXPECT_EQ(M().GetScreenEFCostIB(0), 22);
    EXPECT_EQ(M().GetScreenEFCostIB(-1), 33);
    EXPECT_EQ(M().GetWeddingGoldCost(0), 5000);
    EXPECT_EQ(M().GetWeddingIBCost(1), 90);
    // Wedding prices for types outside 0 and 1 read as -1.
    EXPECT_EQ(M().GetWeddingGoldCost(INT32_MAX), -1);
    EXPECT_EQ(M().GetWeddingIBCost(INT32_MIN), -1);
    EXPECT_EQ(M().GetLuxuryWeddingDisCount(), 80);
}

TEST_F(Marriage, TheWeddingMovieDressesTheCoupleByProfession)
{
    Show(201, "Ann", 1, 777);
    SNpc* groom = RoleNpc("groom");
    SNpc* bride = RoleNpc("bride");
    M().OnPlayMarriageMovie(SGetMe()->Id, 201);
    // Model calls follow the argument order: the own base figure 900 first, then Ann's 777.
    EXPECT_EQ(StageCalls(), (std::vector<std::string>{"Play 601", "Model groom 900", "Model bride 777", "BeginPlay"}));
    // The groom gets the knight dress: part index 1 gets value 110 and part 2 gets 120. Ann gets
    // the archer dress: part 3 gets 230 and part 4 gets 240.
    EXPECT_EQ(groom->m_nFigureParts[1], 110) << "knight dress";
    EXPECT_EQ(groom->m_nFigureParts[2], 120);
    EXPECT_EQ(bride->m_nFigureParts[3], 230) << "archer dress";
    EXPECT_EQ(bride->m_nFigureParts[4], 240);

    stage.map = 30;
    M().OnPlayMarriageMovie(201, SGetMe()->Id);
    EXPECT_EQ(StageCalls(), (std::vector<std::string>{"Play 602", "Model bride 777", "Model groom 900", "BeginPlay"}));

    struct Case {
        const char* what;
        uint32_t first, second;
        int32_t map;
    };
    // If the partner is not in view or there is no current map, nothing reaches the stage, not
    // even Play.
    const Case quiet[] = {
        {"partner out of view", SGetMe()->Id, 999, 7},
        {"no current map", SGetMe()->Id, 201, -1},
    };
    for (const Case& c : quiet) {
        stage.map = c.map;
        M().OnPlayMarriageMovie(c.first, c.second);
        EXPECT_TRUE(StageCalls().empty()) << c.what;
    }
}

TEST_F(Marriage, AnAvatarOfAnUnknownProfessionIsNotDressed)
{
    Show(201, "Ann", 1, 777);
    // Profession 6 has no dress keys. The movie and the models still play, but the figure parts
    // are left as they were.
    Own().m_nProfession = 6;
    SNpc* groom = RoleNpc("groom");
    const int32_t before[3] = {groom->m_nFigureParts[1], groom->m_nFigureParts[2], groom->m_nFigureParts[3]};
    M().OnPlayMarriageMovie(SGetMe()->Id, 201);
    EXPECT_EQ(StageCalls(), (std::vector<std::string>{"Play 601", "Model groom 900", "Model bride 777", "BeginPlay"}));
    EXPECT_EQ(groom->m_nFigureParts[1], before[0]);
    EXPECT_EQ(groom->m_nFigureParts[2], before[1]);
    EXPECT_EQ(groom->m_nFigureParts[3], before[2]);
}

} // namespace
