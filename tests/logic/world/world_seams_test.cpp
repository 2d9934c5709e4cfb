#include "world/world_seams.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/npc_tables.h"
#include "config/cfg_list.h"
#include "core/client_interface.h"
#include "core/global_data.h"
#include "core/logic_pools.h"
#include "item/item_box.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "tests/config/table_fixture.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/logic/map/map_test_util.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// ------------------------------------------------------------ nothing in view

// Installed while no NPC set and no pool exist, every seam answers as the
// old modules' own "none" did, for any index, and no command touches
// anything.
TEST(WorldSeamsWithoutWorld, EveryQueryAnswersNone)
{
    SInstallWorldSeams();
    IMapCellObjects& cells = SGetMapCellObjects();
    IMapNpcs& npcs = SGetMapNpcs();
    IPlayerCtrlWorld& ctrl = SGetPlayerCtrlWorld();
    IPlayerWorld* player = SGetPlayerWorld();
    ASSERT_NE(player, nullptr);
    IPlayerFeatureWorld& features = SPlayerFeatureWorld();

    for (const int32_t index : {-1, 0, 1, kNpcPoolSize - 1, kNpcPoolSize, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(cells.IsNpcValid(index));
        EXPECT_FALSE(cells.IsLocalAvatar(index));
        cells.DestroyNpc(index);
        cells.DetachNpc(index);
        EXPECT_EQ(npcs.GetKind(index), -1);
        EXPECT_EQ(npcs.GetMapSlot(index), -1);
        EXPECT_EQ(npcs.GetCellIndex(index), -1);
        EXPECT_EQ(npcs.GetTemplateId(index), 0);
        EXPECT_EQ(npcs.GetCollisionRecord(index), nullptr);
        EXPECT_FALSE(npcs.IsDead(index));
        EXPECT_FALSE(npcs.IsBodyVisible(index));
        EXPECT_EQ(npcs.GetAttrWord(index, kNpcAttrCamp), 0);
        npcs.SetMapSlot(index, 1);
        npcs.SetAttrWord(index, kNpcAttrCamp, 3);
        npcs.SetSpawnName(index, "x");
        EXPECT_FALSE(ctrl.IsNpcInUse(index));
        EXPECT_TRUE(ctrl.IsNpcDead(index));
        EXPECT_EQ(ctrl.NpcServerId(index), 0u);
        EXPECT_EQ(ctrl.NpcKind(index), -1);
        EXPECT_EQ(ctrl.NpcMapId(index), -1);
        EXPECT_EQ(ctrl.GetDistSq(index, 0), INT64_MAX);
        EXPECT_EQ(ctrl.GetRelation(index, 0), kNpcRelationNeutral);
        EXPECT_EQ(ctrl.GetOwner(index), index);
        EXPECT_EQ(ctrl.GetNpcObject(index), nullptr);
        SPoint3 pos;
        EXPECT_FALSE(ctrl.GetNpcPos(index, &pos));
        uint32_t id = 7;
        EXPECT_FALSE(player->GetNpcId(index, &id));
        EXPECT_FALSE(player->IsAvatarInNpcRange(index));
        EXPECT_EQ(features.DistSqToAvatar(index), -1);
        EXPECT_EQ(features.NpcCurAct(index), -1);
    }
    EXPECT_EQ(npcs.CreateNpcInMap(1, 1, SPoint3{100, 100, 0}, 0), -1);
    EXPECT_EQ(ctrl.AvatarNpcIndex(), -1);
    EXPECT_FALSE(ctrl.IsAvatarAlive());
    EXPECT_EQ(ctrl.FindNpcByID(5), -1);
    EXPECT_EQ(ctrl.FindNpcByTemplateId(5), -1);
    EXPECT_FALSE(player->HasAvatar());
    EXPECT_EQ(player->FindNpcIndex(5), -1);
    int32_t pos[3] = {1, 2, 3};
    EXPECT_FALSE(player->GetAvatarPos(pos));
    EXPECT_FALSE(features.HasAvatar());
    EXPECT_EQ(features.AvatarLevel(), 0);
    std::vector<int32_t> view;
    features.ViewNpcs(&view);
    EXPECT_TRUE(view.empty());
    SRemoveWorldSeams();
}

// Removing the seams gives the modules their own "none" back.
TEST(WorldSeamsWithoutWorld, RemovePutsTheNoneAnswersBack)
{
    SInstallWorldSeams();
    EXPECT_NE(dynamic_cast<SWorldMapNpcs*>(&SGetMapNpcs()), nullptr);
    SRemoveWorldSeams();
    EXPECT_EQ(dynamic_cast<SWorldMapNpcs*>(&SGetMapNpcs()), nullptr);
    EXPECT_EQ(dynamic_cast<SWorldCellObjects*>(&SGetMapCellObjects()), nullptr);
    EXPECT_EQ(dynamic_cast<SWorldCtrlNpcs*>(&SGetPlayerCtrlWorld()), nullptr);
    EXPECT_EQ(SGetPlayerWorld(), nullptr);
    EXPECT_EQ(SGetMapEnterWorld(), nullptr);
    EXPECT_EQ(SGetMapSetWorld(), nullptr);
}

// ------------------------------------------------------------ templates

// An NPC template table of rows given by column name (columns left out of
// `without` are declared, the others missing), seen through the reader
// block while the object lives.
class ScopedNpcTemplates {
public:
    explicit ScopedNpcTemplates(const std::vector<mapobj::Named>& rows, const std::set<std::string>& without = {})
        : m_table(cfgtest::ParseTab(gNpcTemplateSetCreator, mapobj::TabText(gNpcTemplateSetCreator, rows, without)))
    {
        if (m_table == nullptr)
            return;
        m_reader = new maptest::FixedReader(m_table.get());
        ILogicCfgReader*& slot = SGetClientCfgList().m_fixed[SCfgSlotOf(kNpcTemplateName)];
        m_before = slot;
        slot = m_reader;
    }
    ~ScopedNpcTemplates()
    {
        if (m_reader == nullptr)
            return;
        SGetClientCfgList().m_fixed[SCfgSlotOf(kNpcTemplateName)] = m_before;
        m_reader->Release();
    }
    ScopedNpcTemplates(const ScopedNpcTemplates&) = delete;
    ScopedNpcTemplates& operator=(const ScopedNpcTemplates&) = delete;
    bool Ready() const { return m_reader != nullptr; }

private:
    cfgtest::TablePtr m_table;
    ILogicCfgReader* m_reader = nullptr;
    ILogicCfgReader* m_before = nullptr;
};

// The template questions of the map, the map set, the features and the
// player control read the NPC template table by row id (id - 1): a missing
// row answers "no template", a missing or non-integer column -1.
TEST(WorldSeamsTemplates, AnswerFromTheTemplateRow)
{
    SInstallWorldSeams();
    auto tables = std::make_unique<ScopedNpcTemplates>(std::vector<mapobj::Named>{
        {{"npcta_type", "2"}, {"npcta_function", "256"}, {"npcta_special_flag", "2"}, {"npcta_spawn_flag", "2"},
         {"npcta_introduce", "a smith"}},
        {{"npcta_type", "1"}, {"npcta_function", "0"}, {"npcta_special_flag", "0"}, {"npcta_spawn_flag", "0"},
         {"npcta_introduce", ""}}});
    ASSERT_TRUE(tables->Ready());

    struct Case {
        int32_t templateId;
        bool exists;
        int32_t type;
        int32_t function;
        int32_t special;
        int32_t spawn;
        bool introduced;
    };
    const Case cases[] = {
        {1, true, 2, 256, 2, 2, true},
        {2, true, 1, 0, 0, 0, false},
        {0, false, -1, -1, -1, -1, false},
        {3, false, -1, -1, -1, -1, false},
        {-1, false, -1, -1, -1, -1, false},
    };
    IPlayerCtrlWorld& ctrl = SGetPlayerCtrlWorld();
    IMapSetWorld* maps = SGetMapSetWorld();
    ASSERT_NE(maps, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        EXPECT_EQ(ctrl.NpcTemplateExists(c.templateId), c.exists);
        EXPECT_EQ(ctrl.NpcTemplateType(c.templateId), c.type);
        EXPECT_EQ(ctrl.NpcTemplateFunction(c.templateId), c.function);

        SNpcTemplateFacts facts;
        ASSERT_EQ(SGetMapNpcs().GetTemplateFacts(c.templateId, &facts), c.exists);
        int32_t kind = 99;
        bool introduced = !c.introduced;
        ASSERT_EQ(maps->GetNpcTemplateKind(c.templateId, &kind, &introduced), c.exists);
        int32_t function = 99;
        ASSERT_EQ(SPlayerFeatureWorld().NpcTemplateFunction(c.templateId, &function), c.exists);
        if (!c.exists)
            continue;
        EXPECT_EQ(facts.specialFlag, c.special);
        EXPECT_EQ(facts.spawnFlag, c.spawn);
        EXPECT_EQ(kind, c.type);
        EXPECT_EQ(introduced, c.introduced);
        EXPECT_EQ(function, c.function);
    }

    // A table without the special-flag and function columns answers -1 for
    // them, while the row still exists.
    tables.reset();
    tables = std::make_unique<ScopedNpcTemplates>(std::vector<mapobj::Named>{{{"npcta_type", "1"}}},
                                                  std::set<std::string>{"npcta_special_flag", "npcta_function"});
    ASSERT_TRUE(tables->Ready());
    SNpcTemplateFacts facts;
    ASSERT_TRUE(SGetMapNpcs().GetTemplateFacts(1, &facts));
    EXPECT_EQ(facts.specialFlag, -1);
    EXPECT_TRUE(ctrl.NpcTemplateExists(1));
    EXPECT_EQ(ctrl.NpcTemplateFunction(1), -1);
    int32_t function = 0;
    ASSERT_TRUE(SPlayerFeatureWorld().NpcTemplateFunction(1, &function));
    EXPECT_EQ(function, -1);
    SRemoveWorldSeams();
}

// The system report's device text comes from the graphics library, cut to
// the caller's room and always ended; without the library there is none.
TEST(WorldSeamsDevice, PlayerReadsTheGraphicsDeviceCutToItsRoom)
{
    SInstallWorldSeams();
    IPlayerWorld* world = SGetPlayerWorld();
    ASSERT_NE(world, nullptr);
    char text[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    uint32_t first = 0;
    uint32_t second = 0;
    EXPECT_FALSE(world->GetGraphicsDevice(text, sizeof text, &first, &second));

    zktest::CallLog log;
    SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(log));
    graphic->deviceKnown = true;
    graphic->deviceText = "Adapter 9000";
    graphic->deviceA = 4096;
    graphic->deviceB = 7;
    SSetLogicDevices(graphic.Get(), nullptr);
    ASSERT_TRUE(world->GetGraphicsDevice(text, sizeof text, &first, &second));
    EXPECT_STREQ(text, "Adapter");
    EXPECT_EQ(first, 4096u);
    EXPECT_EQ(second, 7u);
    graphic->deviceKnown = false;
    EXPECT_FALSE(world->GetGraphicsDevice(text, sizeof text, &first, &second));
    SSetLogicDevices(nullptr, nullptr);
    SRemoveWorldSeams();
}

// ------------------------------------------------------------ a small world

constexpr uint32_t kAvatarId = 500;
constexpr uint32_t kNpcId = 600;
constexpr uint32_t kPlayerId = 77;

// The own avatar in the reserved slot, the local player pointing at it, and
// one NPC in view: both in the NPC set's id map, neither in a map.
class WorldSeamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SInstallWorldSeams();
        if (!SInitNpcPool())
            GTEST_SKIP() << "the NPC pool could not be made";
        set = std::make_unique<SNpcSet>();
        uint32_t serial = 0;
        avatarIndex = set->AllocSlot(1, &serial);
        npcIndex = set->AllocSlot(0, &serial);
        ASSERT_GE(avatarIndex, 0);
        ASSERT_GE(npcIndex, 0);
        avatar = SGetNpcRecord(avatarIndex);
        npc = SGetNpcRecord(npcIndex);
        avatar->Init(avatarIndex, kAvatarId);
        avatar->m_nKind = kNpcKindAvatar;
        avatar->m_nPlayerSlot = 0;
        avatar->m_nLevel = 42;
        avatar->m_nProfession = 3;
        avatar->m_pos = SPoint3{4100, 8200, 30};
        npc->Init(npcIndex, kNpcId);
        npc->m_nTemplateId = 9;
        npc->m_pos = SPoint3{5000, 9000, 0};
        set->m_ids[kAvatarId] = avatarIndex;
        set->m_ids[kNpcId] = npcIndex;

        ASSERT_EQ(1, SCreatePlayerPoolOfPlayers(0));
        SPlayer* me = gPlayers.New<SPlayer>();
        ASSERT_NE(me, nullptr);
        me->Id = kPlayerId;
        me->NpcIndex = avatarIndex;
        ASSERT_EQ(SGetMyNpc(), avatar);
    }

    void TearDown() override
    {
        if (set != nullptr) {
            set->m_ids.clear();
            avatar->Clear();
            npc->Clear();
            set->FreeSlot(npcIndex, 0);
            set->FreeSlot(avatarIndex, 1);
            set.reset();
            gPlayers.Free();
            SReleaseNpcPool();
        }
        SRemoveWorldSeams();
    }

    std::unique_ptr<SNpcSet> set;
    int32_t avatarIndex = -1;
    int32_t npcIndex = -1;
    SNpc* avatar = nullptr;
    SNpc* npc = nullptr;
};

// The cells tell live NPCs and the own avatar by pool index.
TEST_F(WorldSeamsTest, CellsTellLiveNpcsAndTheAvatar)
{
    IMapCellObjects& cells = SGetMapCellObjects();
    struct Case {
        int32_t index;
        bool valid;
        bool avatar;
    };
    const Case cases[] = {
        {avatarIndex, true, true}, {npcIndex, true, false}, {-1, false, false}, {kNpcPoolSize, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(cells.IsNpcValid(c.index), c.valid);
        EXPECT_EQ(cells.IsLocalAvatar(c.index), c.avatar);
    }
    // A cleared record (id 0) is no longer a live NPC.
    npc->m_nId = 0;
    EXPECT_FALSE(cells.IsNpcValid(npcIndex));
    npc->m_nId = kNpcId;
}

// The map reads and writes the NPC it names, never another one; attribute
// words outside 0..12 read 0 and are not written.
TEST_F(WorldSeamsTest, MapWritesReachTheNamedNpc)
{
    IMapNpcs& npcs = SGetMapNpcs();
    npcs.SetMapSlot(npcIndex, 1);
    npcs.SetCellIndex(npcIndex, 37);
    npcs.SetSpawnHome(npcIndex, SPoint3{1, 2, 3});
    npcs.SetSpawnName(npcIndex, "guards");
    npcs.SetAttrWord(npcIndex, kNpcAttrSpawnRow, 4);
    npcs.SetHeading(npcIndex, 16384);
    EXPECT_EQ(npc->m_nMapIndex, 1);
    EXPECT_EQ(npc->m_nCellIndex, 37);
    EXPECT_EQ(npc->m_spawnPos, (SPoint3{1, 2, 3}));
    EXPECT_EQ(npc->m_strSpawnGroup, "guards");
    EXPECT_EQ(npc->m_nSync[kSyncSpawnRow], 4);
    EXPECT_EQ(npc->m_nHeading, 16384);
    EXPECT_EQ(npcs.GetMapSlot(npcIndex), 1);
    EXPECT_EQ(npcs.GetCellIndex(npcIndex), 37);
    EXPECT_EQ(npcs.GetAttrWord(npcIndex, kNpcAttrSpawnRow), 4);
    EXPECT_EQ(avatar->m_nMapIndex, -1);
    EXPECT_EQ(avatar->m_strSpawnGroup, "");

    npcs.SetSpawnName(npcIndex, nullptr);
    EXPECT_EQ(npc->m_strSpawnGroup, "");
    for (const int32_t word : {-1, kNpcSyncWords, 100}) {
        npcs.SetAttrWord(npcIndex, word, 9);
        EXPECT_EQ(npcs.GetAttrWord(npcIndex, word), 0) << word;
    }
    EXPECT_EQ(npcs.GetKind(avatarIndex), kNpcKindAvatar);
    EXPECT_EQ(npcs.GetTemplateId(npcIndex), 9);
    EXPECT_EQ(npcs.GetCollisionRecord(npcIndex), &npc->m_obstacle.agent);
}

// The player's actions see the avatar of player slot 0: its place, its
// state flags as display flags, its team word with the old value handed on.
TEST_F(WorldSeamsTest, PlayerSeesItsAvatar)
{
    IPlayerWorld* world = SGetPlayerWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->HasAvatar());
    int32_t pos[3] = {};
    ASSERT_TRUE(world->GetAvatarPos(pos));
    EXPECT_EQ(pos[0], 4100);
    EXPECT_EQ(pos[1], 8200);
    EXPECT_EQ(pos[2], 30);
    avatar->m_nSync[kSyncStateFlags] = kNpcStateShowVip | kNpcStateFight;
    uint32_t flags = 0;
    ASSERT_TRUE(world->GetAvatarDisplayFlags(&flags));
    EXPECT_EQ(flags, static_cast<uint32_t>(kNpcStateShowVip | kNpcStateFight));
    world->SetAvatarTeamId(12);
    EXPECT_EQ(world->GetAvatarTeamId(), 12);
    EXPECT_EQ(avatar->m_nSync[kSyncTeamId], 12);
    uint32_t id = 0;
    ASSERT_TRUE(world->GetNpcId(npcIndex, &id));
    EXPECT_EQ(id, kNpcId);
    // Without a map there is neither a map fact nor anything around.
    SPlayerMapFacts facts;
    EXPECT_FALSE(world->GetAvatarMap(&facts));
    EXPECT_FALSE(world->ObjectsAroundAvatar());

    // The player's level and profession are its avatar's; without an avatar
    // (or without the world) both are 0.
    SPlayer* me = SGetMe();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->GetLevel(), 42);
    EXPECT_EQ(me->GetProf(), 3);
    EXPECT_EQ(me->GetSex(), 1);
    me->NpcIndex = -1;
    EXPECT_EQ(me->GetLevel(), 0);
    EXPECT_EQ(me->GetProf(), 0);
    me->NpcIndex = avatarIndex;
    SRemoveWorldSeams();
    EXPECT_EQ(me->GetLevel(), 0);
    SInstallWorldSeams();

    // The bag is the player's bag box: room while a slot is open and free,
    // full once none is; no revive item in an empty bag.
    SItemBox* bag = me->GetItemList().BoxOfPlace(1);
    ASSERT_NE(bag, nullptr);
    bag->Reset(4);
    EXPECT_EQ(world->BagFullState(), 0);
    EXPECT_EQ(world->CountItemsInBag(1, 2, 3), 0);
    EXPECT_FALSE(world->FindItemInBag(1, 2, 3, -1));
    bag->Reset(0);
    EXPECT_EQ(world->BagFullState(), 1);
}

// The control asks the avatar's action whether it may move: a free avatar
// may, a rooted one not while it plays no movie role; a busy action may
// not. A skill the avatar does not know answers as missing.
TEST_F(WorldSeamsTest, ControlAsksTheAvatarsActionAndSkills)
{
    IPlayerCtrlWorld& ctrl = SGetPlayerCtrlWorld();
    struct Case {
        const char* name;
        uint32_t free;
        int32_t flags;
        int32_t movieRole;
        int32_t mayMove;
        bool busy;
    };
    const Case cases[] = {
        {"free", 1, 0, 0, 1, false},
        {"rooted", 1, kNpcStateRooted, 0, 0, false},
        {"rooted in a movie role", 1, kNpcStateRooted, 1, 1, false},
        {"busy", 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        avatar->m_action.free = c.free;
        avatar->m_nSync[kSyncStateFlags] = c.flags;
        avatar->m_bMovieRole = c.movieRole;
        EXPECT_EQ(ctrl.ActionBlocksMove(), c.mayMove);
        EXPECT_EQ(ctrl.IsActionBusy(), c.busy);
        EXPECT_EQ(ctrl.SceneState(), c.movieRole);
    }
    avatar->m_action.free = 1;
    avatar->m_nSync[kSyncStateFlags] = 0;
    avatar->m_bMovieRole = 0;

    constexpr uint32_t kUnknown = 77;
    EXPECT_FALSE(ctrl.HasSkill(kUnknown));
    EXPECT_EQ(ctrl.GetDefFunc(kUnknown), -1);
    EXPECT_EQ(ctrl.GetCastAction(kUnknown), -1);
    EXPECT_EQ(ctrl.GetCanUserCast(kUnknown), 0);
    EXPECT_EQ(ctrl.FindAutoTarget(kUnknown, 0), -1);
    EXPECT_EQ(ctrl.CalcMissleReach(kUnknown), 0);
    EXPECT_FALSE(ctrl.CanPayCost(kUnknown));
    EXPECT_FALSE(ctrl.TestHitTarget(kUnknown, npcIndex, SCastParams{}));
    SCastParams p;
    EXPECT_NE(ctrl.ResolveCastTarget(kUnknown, npcIndex, SPoint3{}, &p), 0);
    EXPECT_FALSE(ctrl.InCatchState());
}

// The player control's avatar questions read the avatar, its NPC questions
// the NPC they name.
TEST_F(WorldSeamsTest, ControlReadsTheAvatarAndTheNamedNpc)
{
    IPlayerCtrlWorld& ctrl = SGetPlayerCtrlWorld();
    EXPECT_EQ(ctrl.AvatarNpcIndex(), avatarIndex);
    SPoint3 pos;
    ASSERT_TRUE(ctrl.GetNpcPos(npcIndex, &pos));
    EXPECT_EQ(pos, (SPoint3{5000, 9000, 0}));
    EXPECT_TRUE(ctrl.IsPlayerAvatar(avatarIndex));
    EXPECT_FALSE(ctrl.IsPlayerAvatar(npcIndex));
    EXPECT_EQ(ctrl.NpcServerId(npcIndex), kNpcId);
    npc->m_nSync[kSyncStateFlags] = kNpcStateDead | kNpcStateRooted;
    EXPECT_EQ(ctrl.NpcFlags(npcIndex), static_cast<uint32_t>(kNpcStateDead | kNpcStateRooted));
    EXPECT_EQ(ctrl.NpcStateFlags(npcIndex), ctrl.NpcFlags(npcIndex));
    EXPECT_EQ(static_cast<SNpc*>(ctrl.GetNpcObject(npcIndex)), npc);

    // The mount part of the figure is the figure state and the display state.
    avatar->m_nFigureParts[6] = 2;
    avatar->m_represent.m_body.m_nHandle = 31;
    avatar->m_represent.m_second.m_nHandle = 32;
    EXPECT_EQ(ctrl.FigureState(), 2);
    int64_t body = 0;
    int64_t second = 0;
    int32_t display = 0;
    ASSERT_TRUE(ctrl.GetAvatarModels(&body, &second, &display));
    EXPECT_EQ(body, 31);
    EXPECT_EQ(second, 32);
    EXPECT_EQ(display, 2);
    avatar->m_represent.m_body.m_nHandle = -1;
    avatar->m_represent.m_second.m_nHandle = -1;

    // The heading report: sent clears the pending flag, unsent sets it, both
    // stamp the time.
    ctrl.MarkHeadingUnsent(0xFFFFFFF0u);
    EXPECT_EQ(avatar->m_bHeadingReportDue, 1);
    EXPECT_EQ(avatar->m_nHeadingReportTime, 0xFFFFFFF0u);
    ctrl.MarkHeadingSent(5);
    EXPECT_EQ(avatar->m_bHeadingReportDue, 0);
    EXPECT_EQ(avatar->m_nHeadingReportTime, 5u);
    ctrl.SetAvatarHeading(1000);
    ctrl.SetTargetDirection(2000);
    EXPECT_EQ(avatar->m_nHeading, 1000);
    EXPECT_EQ(avatar->m_nTargetHeading, 2000);
    EXPECT_EQ(npc->m_nHeading, 0);
    EXPECT_EQ(npc->m_nTargetHeading, 0);

    // Busy is the avatar's action not being free; a pick-up needs the avatar
    // in a map and the object to exist, and says whether it began.
    EXPECT_FALSE(ctrl.IsActionBusy());
    avatar->m_action.free = 0;
    EXPECT_TRUE(ctrl.IsActionBusy());
    avatar->m_action.free = 1;
    EXPECT_FALSE(ctrl.StartPickup(0));
    EXPECT_NE(avatar->m_action.GetKind(), npcdo_pick);
}

// The features list the NPCs in view without the own avatar and read the
// avatar's level and profession.
TEST_F(WorldSeamsTest, FeaturesSeeTheViewWithoutTheAvatar)
{
    IPlayerFeatureWorld& features = SPlayerFeatureWorld();
    EXPECT_TRUE(features.HasAvatar());
    EXPECT_FALSE(features.AvatarInMap());
    EXPECT_EQ(features.AvatarLevel(), 42);
    EXPECT_EQ(features.AvatarProf(), 3);
    std::vector<int32_t> view;
    features.ViewNpcs(&view);
    EXPECT_EQ(view, std::vector<int32_t>{npcIndex});
    npc->m_nSync[kSyncStateFlags] = 0x1000;
    EXPECT_EQ(features.NpcDisplayFlags(npcIndex), 0x1000u);
}

// The league house reads its levels from the house NPC: level, then the
// creature-colour and achievement values; unknown parts read 0.
TEST_F(WorldSeamsTest, HousePartLevels)
{
    SWorldHouseNpcs house;
    npc->m_nLevel = 5;
    npc->m_nDisplayValues[0] = 3;
    npc->m_nDisplayValues[1] = 4;
    npc->m_nDisplayValues[2] = 8;
    const struct {
        int32_t part;
        int32_t level;
    } cases[] = {{0, 5}, {1, 3}, {2, 4}, {3, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(house.NpcPartLevel(npcIndex, c.part), c.level) << c.part;
    EXPECT_EQ(house.NpcPartLevel(-1, 0), 0);
    EXPECT_EQ(house.NpcId(npcIndex), kNpcId);
    EXPECT_EQ(house.NpcId(-1), 0u);
    EXPECT_EQ(house.NpcTemplateId(npcIndex), 9);
    // Without the house level table the plant land and output are 0.
    EXPECT_EQ(house.NpcPlantLandNum(npcIndex), 0);
    EXPECT_EQ(house.NpcOutputAddition(npcIndex), 0);
}

// The life-skill resource reads the first attribute word and the life of
// its NPC; a player's avatar is never a resource.
TEST_F(WorldSeamsTest, LifePlantReadsItsNpc)
{
    SWorldLifePlantNpcs plant;
    npc->m_nSync[0] = 2;
    npc->m_nLife = 70;
    EXPECT_TRUE(plant.HasAvatar());
    EXPECT_EQ(plant.GetNpcStateWord(npcIndex), 2);
    EXPECT_EQ(plant.GetNpcLife(npcIndex), 70);
    EXPECT_EQ(plant.GetNpcLife(-1), 0);
    EXPECT_FALSE(plant.IsResourceInMap(static_cast<int32_t>(kAvatarId), avatarIndex));
    EXPECT_STREQ(plant.GetItemIcon(nullptr), "");
}

// The title slots, the VIP level, the act permission and the instance
// entries the features read are the avatar's and the local player's own.
TEST_F(WorldSeamsTest, FeatureHostsReadAndWriteTheAvatar)
{
    SWorldTitleWearer titles;
    SWorldVipServices vip;
    IPlayerFeatureWorld& features = SPlayerFeatureWorld();
    EXPECT_TRUE(titles.HasAvatar());
    titles.SetTitleSlot(2, 7);
    EXPECT_EQ(avatar->m_nTitles[2], 7);
    EXPECT_EQ(titles.GetTitleSlot(2), 7);
    for (const int32_t colour : {-1, kNpcTitleSlots}) {
        titles.SetTitleSlot(colour, 5);
        EXPECT_EQ(titles.GetTitleSlot(colour), 0) << colour;
    }
    avatar->m_bHeadRefreshPending = 0;
    titles.MarkHeadRefresh();
    EXPECT_EQ(avatar->m_bHeadRefreshPending, 1);
    avatar->m_nSync[kSyncVip] = 3;
    EXPECT_EQ(vip.GetVipLevel(), 3);
    EXPECT_EQ(features.InstanceEnterTimes(4, 1), 0);
    SGetMe()->GetInstanceChoicer().SetEnterTimes({4, 1}, 6);
    EXPECT_EQ(features.InstanceEnterTimes(4, 1), 6);
    // An idle avatar may act.
    EXPECT_EQ(features.AvatarActPermission(), 1);
}

} // namespace

namespace {

// The movie module as the seams see it: what was asked of it.
class RecordingMovies final : public SNoWorldMoviesPort {
public:
    bool IsPlaying() override { return false; }
    int32_t GetMovieCfgFlag(int32_t) override { return 0; }
    bool Play(int32_t movieId, const SPoint3& pos, int32_t heading) override
    {
        calls.push_back("Play " + std::to_string(movieId) + " " + std::to_string(pos.x) + "," +
                        std::to_string(pos.y) + "," + std::to_string(pos.z) + " " + std::to_string(heading));
        return true;
    }
    void BeginPlay() override {}
    SNpc* FindNpcRole(const char*) override { return nullptr; }
    SNpc* FindRoleNpcById(uint32_t) override { return nullptr; }
    void RelinkRoleNpc(const char*) override {}
    void OnSelfRPChged(int32_t, int32_t) override {}
    int32_t LoadedMovieId() override { return loaded; }
    void JumpLoaded(int32_t frame, int32_t exact) override
    {
        calls.push_back("Jump " + std::to_string(frame) + " " + std::to_string(exact));
    }
    bool PlaysInWorld() override { return inWorld; }

    int32_t loaded = 0;
    bool inWorld = false;
    std::vector<std::string> calls;
};

} // namespace

// The features' and the player control's movie questions reach the movie
// module: the loaded movie, a movie at the avatar's place, a jump, and
// whether the playing movie leaves the game's sounds and effects on.
TEST_F(WorldSeamsTest, MovieQuestionsReachTheMovieModule)
{
    IPlayerFeatureWorld& features = SPlayerFeatureWorld();
    IPlayerCtrlWorld& ctrl = SGetPlayerCtrlWorld();
    // Without the movie module nothing is loaded and nothing plays.
    EXPECT_EQ(features.LoadedMovieId(), 0);
    features.PlayMovieAtAvatar(5);
    features.JumpLoadedMovie(450, 1);
    EXPECT_FALSE(ctrl.MovieKeepsSounds());

    RecordingMovies movies;
    SSetMoviesPort(&movies);
    movies.loaded = 9;
    EXPECT_EQ(features.LoadedMovieId(), 9);
    features.PlayMovieAtAvatar(5);
    features.JumpLoadedMovie(450, 1);
    EXPECT_FALSE(ctrl.MovieKeepsSounds());
    EXPECT_FALSE(ctrl.MovieKeepsLocalEffects());
    movies.inWorld = true;
    EXPECT_TRUE(ctrl.MovieKeepsSounds());
    EXPECT_TRUE(ctrl.MovieKeepsLocalEffects());
    EXPECT_EQ(movies.calls, (std::vector<std::string>{"Play 5 4100,8200,30 0", "Jump 450 1"}));
    SSetMoviesPort(nullptr);
}
