// The NPC set's services: relations, spawn placement, template queries, the
// description text, display NPCs, the display switches, the boss, looks on
// user-interface models and the NPC scripts.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/map_tables.h"
#include "tests/logic/world/pos_fixture.h"
#include "world/ports.h"

namespace {

using cfgtest::Row;

// NPC-set services that need only the world fixture, with no objects made.
class ServicesTest : public postest::PosWorld {};

// The services on world objects of the pool.
class ObjectServicesTest : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        // Skips rather than fails when the pool or world objects are not ready; a fatal failure in
        // the base setup is left to report itself.
        if (!HasFatalFailure() && !Ready())
            GTEST_SKIP() << "the NPC pool or the world objects are missing";
    }
    SNpc* In(uint32_t id, int32_t kind, SMap* map)
    {
        // Given a map, the object is placed at (5000, 5000 + id, 0), so objects with different ids
        // stand apart.
        SNpc* npc = Make(id, kind);
        if (npc != nullptr && map != nullptr) {
            EXPECT_TRUE(Place(npc, map, SPoint3{5000, 5000 + static_cast<int32_t>(id), 0}));
        }
        return npc;
    }
    // The local player's avatar in the reserved slot.
    SNpc* Own(uint32_t id, SMap* map)
    {
        // The local player is made first, then its avatar with the extra argument true.
        MakeMe();
        SNpc* npc = Make(id, kNpcKindAvatar, true);
        if (npc == nullptr)
            return nullptr;
        // Player slot 0 is what SGetMyNpc then reports as the local avatar, as the hiding test
        // asserts.
        npc->m_nPlayerSlot = 0;
        if (map != nullptr) {
            // The avatar stands at (4000, 4000, 0), away from objects placed by In.
            EXPECT_TRUE(Place(npc, map, SPoint3{4000, 4000, 0}));
        }
        return npc;
    }
};

// The PK relation rules: mode 0 makes plain NPCs enemies (mask bit 16) and
// team-mates friends (bit 4); mode 1 starts with a closing row; mode 2 makes
// everyone but team-mates enemies.
std::vector<Row> PkRows()
{
    // Each row fills the mode, condition, match and result columns, with the switch column fixed
    // at "0".
    const auto row = [](int mode, int cond, int match, int result) {
        return Row{{kNpcPkMode, std::to_string(mode)},
                   {kNpcPkCond, std::to_string(cond)},
                   {kNpcPkMatch, std::to_string(match)},
                   {kNpcPkResult, std::to_string(result)},
                   {kNpcPkSwitch, "0"}};
    };
    // Mode 0 has three rows, mode 1 opens with a condition of -1, and mode 2 has a single row with
    // match 0.
    return {row(0, 16, 1, 8), row(0, 4, 1, 4), row(0, 1, 0, 16),
            row(1, -1, 1, 8), row(1, 1, 1, 8),
            row(2, 4, 0, 8)};
}

TEST_F(ObjectServicesTest, RelationsBetweenWorldObjects)
{
    // Installs the PK rows into the PK table slot before any relation is read.
    ASSERT_TRUE(Rows(postest::kPkSlot, gNpcPKRelationCreator, PkRows()));
    // Two maps where relations differ: avatars in different camps are friends (4) on the first and
    // enemies (8) on the second.
    SMap* outside = LoadMap(1, 0);
    SMap* battle = LoadMap(3, 1);
    ASSERT_TRUE(outside && battle);

    // A side defaults to a standing, live object with no camp, PK mode or team.
    struct Side {
        int32_t kind;
        SMap* map;
        int32_t camp = 0;
        int32_t pk = 0;
        int32_t team = 0;
        int32_t action = npcdo_stand;
        int32_t destroy = 0;
    };
    struct Case {
        const char* what;
        Side a, b;
        int32_t relation;
    };
    const Case cases[] = {
        {"a kind-2 object", {kNpcKindPlain, battle}, {kNpcKindTaskState, battle, 2}, 16},
        {"a kind-2 object first", {kNpcKindTaskState, battle}, {kNpcKindAvatar, battle}, 16},
        {"avatars outside, camps apart", {kNpcKindAvatar, outside, 1}, {kNpcKindAvatar, outside, 2}, 4},
        {"avatars, one in no map", {kNpcKindAvatar, battle, 1}, {kNpcKindAvatar, nullptr, 2}, 4},
        {"avatars in battle, camps apart", {kNpcKindAvatar, battle, 1}, {kNpcKindAvatar, battle, 2}, 8},
        {"avatars in battle, one camp", {kNpcKindAvatar, battle, 3}, {kNpcKindAvatar, battle, 3}, 4},
        {"plain objects, camps apart", {kNpcKindPlain, battle, 1}, {kNpcKindPlain, battle, 2, 0, 4}, 8},
        {"only one camp set", {kNpcKindPlain, battle, 0}, {kNpcKindPlain, battle, 5}, 8},
        {"PK mode 0 against a plain object", {kNpcKindPlain, battle}, {kNpcKindPlain, battle}, 8},
        {"PK mode 0 between team-mates", {kNpcKindAvatar, battle, 0, 0, 6}, {kNpcKindAvatar, battle, 0, 0, 6}, 4},
        {"PK mode 0, no row applies", {kNpcKindAvatar, battle}, {kNpcKindAvatar, battle}, 1},
        {"PK mode 1 stops at its negative row", {kNpcKindPlain, battle, 0, 1}, {kNpcKindPlain, battle}, 1},
        {"PK mode 2 against a stranger", {kNpcKindAvatar, battle, 0, 2}, {kNpcKindAvatar, battle}, 8},
        {"PK mode 2 between team-mates", {kNpcKindAvatar, battle, 0, 2, 6}, {kNpcKindAvatar, battle, 0, 0, 6}, 1},
        {"a PK mode without rows", {kNpcKindPlain, battle, 0, 7}, {kNpcKindPlain, battle}, 1},
        {"a dead object", {kNpcKindPlain, battle}, {kNpcKindPlain, battle, 0, 0, 0, npcdo_death}, 1},
        {"an object marked for destruction", {kNpcKindPlain, battle}, {kNpcKindPlain, battle, 0, 0, 0, 1, 1}, 1},
    };
    // Ids start at 101 and keep rising across cases, so every object made is new.
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* objs[2] = {};
        const Side* sides[2] = {&c.a, &c.b};
        for (int i = 0; i < 2; ++i) {
            const Side& s = *sides[i];
            SNpc* npc = In(++id, s.kind, s.map);
            ASSERT_NE(npc, nullptr);
            // Camp, PK mode and team are written straight into the synced values the relation
            // reads.
            npc->m_nSync[kSyncCamp] = s.camp;
            npc->m_nSync[kSyncPkMode] = s.pk;
            npc->m_nSync[kSyncTeamId] = s.team;
            npc->m_action.current.kind = s.action;
            npc->m_nDestroy = s.destroy;
            objs[i] = npc;
        }
        // The relation is asked by pool index, first object against second.
        EXPECT_EQ(npcs->GetRelation(objs[0]->m_nIndex, objs[1]->m_nIndex), c.relation);
    }
}

TEST_F(ObjectServicesTest, RelationOfTheSameOrAnInvalidObject)
{
    SNpc* npc = In(5, kNpcKindTaskState, nullptr);
    ASSERT_NE(npc, nullptr);
    // An object against itself gives 2 with mask 3; an index outside the pool, -1 or kNpcPoolSize,
    // gives 1 with mask 0.
    EXPECT_EQ(npcs->GetRelation(npc->m_nIndex, npc->m_nIndex), 2);
    EXPECT_EQ(npcs->GetRelation(npc->m_nIndex, -1), 1);
    EXPECT_EQ(npcs->GetRelation(-1, npc->m_nIndex), 1);
    EXPECT_EQ(npcs->GetRelation(npc->m_nIndex, kNpcPoolSize), 1);
    EXPECT_EQ(npcs->GetNpcRelationMask(npc->m_nIndex, npc->m_nIndex), 3);
    EXPECT_EQ(npcs->GetNpcRelationMask(npc->m_nIndex, -1), 0);
}

// A summon stands for its owner: the owner's PK mode and life count, the
// mask is still the pair's own.
TEST_F(ObjectServicesTest, SummonsTakeTheirOwnersSide)
{
    ASSERT_TRUE(Rows(postest::kPkSlot, gNpcPKRelationCreator, PkRows()));
    SMap* battle = LoadMap(3, 0);
    ASSERT_NE(battle, nullptr);
    SNpc* owner = In(1, kNpcKindAvatar, battle);
    SNpc* summon = In(2, kNpcKindOwned, battle);
    SNpc* stranger = In(3, kNpcKindAvatar, battle);
    ASSERT_TRUE(owner && summon && stranger);
    // The summon's own mode 7 has no rows, so the 8 against the stranger comes from the owner's
    // mode 2.
    owner->m_nSync[kSyncPkMode] = 2;
    summon->m_nSync[kSyncPkMode] = 7;
    // The summon is tied to its owner by both id and pool index.
    summon->m_nOwnerId = owner->m_nId;
    summon->m_nOwnerIndex = owner->m_nIndex;
    EXPECT_EQ(npcs->GetRelation(summon->m_nIndex, stranger->m_nIndex), 8);
    // The mask for the pair stays 1 even though the relation follows the owner.
    EXPECT_EQ(npcs->GetNpcRelationMask(summon->m_nIndex, stranger->m_nIndex), 1);
    // With the owner dead, the summon's relation drops to 1.
    owner->m_action.current.kind = npcdo_death;
    EXPECT_EQ(npcs->GetRelation(summon->m_nIndex, stranger->m_nIndex), 1);
}

TEST_F(ServicesTest, TemplateQueriesAndTheirDefaults)
{
    // Row 1 is a full template, row 2 a sparse one, and id 3 has no row; row 1's special flag 1 <<
    // 22 is set where auto visibility reads 0, and row 2's flag is 0 where it reads 1.
    ASSERT_TRUE(Rows(postest::kTemplateSlot, gNpcTemplateSetCreator,
                     {{{kNpcTaName, "Smith"},
                       {kNpcTaDlgId, "-5"},
                       {kNpcTaSpecialFlag, std::to_string(1 << 22)},
                       {kNpcTaCate0, "3"},
                       {kNpcTaCate0 + 1, "7"},
                       {kNpcTaCate0 + 2, "9"},
                       {kNpcTaFlagParam, "flag.tga"},
                       {kNpcTaFlagParamX, "10"},
                       {kNpcTaFlagParamY, "20"},
                       {kNpcTaFlagClickParam, "click.tga"},
                       {kNpcTaFlagClickParamX, "30"},
                       {kNpcTaFlagClickParamY, "40"}},
                      {{kNpcTaDlgId, "12"}, {kNpcTaSpecialFlag, "0"}, {kNpcTaCate0 + 2, "7"}}}));
    EXPECT_EQ(npcs->GetNpcName(1), "Smith");
    EXPECT_EQ(npcs->GetNpcName(3), "");
    EXPECT_EQ(npcs->GetNpcDlgId(1), 0) << "a negative dialogue id reads 0";
    EXPECT_EQ(npcs->GetNpcDlgId(2), 12);
    EXPECT_EQ(npcs->GetNpcDlgId(0), 0);
    EXPECT_EQ(npcs->IsNpcAutoLsVisible(1), 0);
    EXPECT_EQ(npcs->IsNpcAutoLsVisible(2), 1);
    EXPECT_EQ(npcs->IsNpcAutoLsVisible(3), 0);
    // Any of the three category columns matches: 9 is row 1's third column and 7 is row 2's third.
    EXPECT_EQ(npcs->IsNpcCate(1, 9), 1);
    EXPECT_EQ(npcs->IsNpcCate(2, 7), 1);
    EXPECT_EQ(npcs->IsNpcCate(1, 4), 0);
    EXPECT_EQ(npcs->IsNpcCate(3, 0), 0);
    // A row without a flag image gives an empty string; an id without a row gives null.
    EXPECT_STREQ(npcs->GetNpcUserTabFlagImage(1), "flag.tga");
    EXPECT_STREQ(npcs->GetNpcUserTabFlagImage(2), "");
    EXPECT_EQ(npcs->GetNpcUserTabFlagImage(3), nullptr);
    EXPECT_STREQ(npcs->GetNpcUserTabClickFlagImag(1), "click.tga");
    EXPECT_EQ(npcs->GetNpcUserTabClickFlagImag(-1), nullptr);
    EXPECT_EQ(npcs->GetNpcUserTabFlagX(1), 10);
    EXPECT_EQ(npcs->GetNpcUserTabFlagY(1), 20);
    EXPECT_EQ(npcs->GetNpcUserTabClickFlagX(1), 30);
    EXPECT_EQ(npcs->GetNpcUserTabClickFlagY(1), 40);
    // Coordinates for an id without a row read 0.
    EXPECT_EQ(npcs->GetNpcUserTabFlagX(3), 0);
    EXPECT_EQ(npcs->GetNpcUserTabClickFlagY(3), 0);
}

TEST_F(ServicesTest, MissingTemplateColumnsReadMinusOneOrEmpty)
{
    worldtest::Named row;
    row["npcta_name"] = "Smith";
    // The template table is installed without the three named columns, so their readers return
    // their missing-column values.
    ASSERT_TRUE(tables.InstallTab(postest::kTemplateSlot, gNpcTemplateSetCreator, {row},
                                  {"npcta_flag_param_x", "npcta_flag_click_param_y", "npcta_flag_click_param"}));
    // A missing coordinate column reads -1, unlike a missing row, which reads 0.
    EXPECT_EQ(npcs->GetNpcUserTabFlagX(1), -1);
    EXPECT_EQ(npcs->GetNpcUserTabClickFlagY(1), -1);
    EXPECT_STREQ(npcs->GetNpcUserTabClickFlagImag(1), "");
}

TEST_F(ServicesTest, AutoPathPositionFromTheTemplate)
{
    // Row 1 has both a fixed and a plain auto-path text, row 2 only a plain one, row 3 neither,
    // and row 4 two malformed texts.
    ASSERT_TRUE(Rows(postest::kTemplateSlot, gNpcTemplateSetCreator,
                     {{{kNpcTaNpcAutoPathFix, "4,100,200,300"}, {kNpcTaNpcAutoPath, "2,1,1,1"}},
                      {{kNpcTaNpcAutoPath, "2,10,20,30"}},
                      {},
                      {{kNpcTaNpcAutoPathFix, "4,100"}, {kNpcTaNpcAutoPath, "x"}}}));
    SNpcMapPos pos;
    // untouched is preset to show the lookup writes only the map id and the coordinates.
    pos.untouched = 77;
    // When both texts are present, the fixed text is used.
    ASSERT_TRUE(npcs->GetNpcAutoPathPos(1, &pos));
    EXPECT_EQ((std::vector<int32_t>{pos.mapId, pos.untouched, pos.x, pos.y, pos.z}),
              (std::vector<int32_t>{4, 77, 100, 200, 300}));
    ASSERT_TRUE(npcs->GetNpcAutoPathPos(2, &pos));
    EXPECT_EQ((std::vector<int32_t>{pos.mapId, pos.x, pos.y, pos.z}), (std::vector<int32_t>{2, 10, 20, 30}));
    EXPECT_FALSE(npcs->GetNpcAutoPathPos(3, &pos));
    // Row 4's short fixed text and non-numeric plain text give no position, and neither does id 9,
    // which has no row.
    EXPECT_FALSE(npcs->GetNpcAutoPathPos(4, &pos));
    EXPECT_FALSE(npcs->GetNpcAutoPathPos(9, &pos));
    // The map id comes from the same text and reads 0 wherever no position is found.
    EXPECT_EQ(npcs->GetNpcMapId(1), 4);
    EXPECT_EQ(npcs->GetNpcMapId(2), 2);
    EXPECT_EQ(npcs->GetNpcMapId(3), 0) << "both texts empty";
    EXPECT_EQ(npcs->GetNpcMapId(4), 0);
}

TEST_F(ServicesTest, SpawnPositionsGoOnTheGround)
{
    ASSERT_TRUE(Rows(postest::kTemplateSlot, gNpcTemplateSetCreator,
                     {{{kNpcTaSpecialFlag, "0"}}, {{kNpcTaSpecialFlag, "2"}}}));
    SMap* map = LoadMap(1, 0);
    ASSERT_NE(map, nullptr);
    // Ground is reported at height 40 under any point.
    geometry.groundHeight = 40;
    const SPoint3 origin{1000, 1000, 0};
    SPoint3 out;
    // Template 9 has no row, so fitting fails and the point is copied out unchanged.
    EXPECT_FALSE(npcs->FitSpawnPos(SPoint3{2000, 1000, 5}, 9, map->SlotIndex, origin, &out));
    EXPECT_EQ(out, (SPoint3{2000, 1000, 5}));
    // Template 2, with special flag 2, keeps the point exactly as given.
    EXPECT_TRUE(npcs->FitSpawnPos(SPoint3{2000, 1000, 5}, 2, map->SlotIndex, origin, &out));
    EXPECT_EQ(out, (SPoint3{2000, 1000, 5})) << "this template stands anywhere";
    // Template 1 is put on the ground: only z changes, to 40.
    EXPECT_TRUE(npcs->FitSpawnPos(SPoint3{2000, 1000, 5}, 1, map->SlotIndex, origin, &out));
    EXPECT_EQ(out, (SPoint3{2000, 1000, 40}));
    // No ground under the point: no place.
    geometry.Script("QueryGround", 0);
    // With QueryGround answering 0 there is no ground, and fitting fails.
    EXPECT_FALSE(npcs->FitSpawnPos(SPoint3{2000, 1000, 5}, 1, map->SlotIndex, origin, &out));
}

TEST_F(ObjectServicesTest, DescriptionTextIsKeptWithoutAChangeFlag)
{
    SNpc* npc = In(8, kNpcKindPlain, nullptr);
    ASSERT_NE(npc, nullptr);
    // Change flags at 0 show that storing the text marks no change.
    npc->m_nChangeFlags = 0;
    npcs->ProcessNpcDesc(8, "A smith of the old town.");
    EXPECT_STREQ(npc->m_szDesc, "A smith of the old town.");
    EXPECT_EQ(npc->m_nChangeFlags, 0);
    // A 400-character text is cut to 255 characters.
    const std::string longText(400, 'x');
    npcs->ProcessNpcDesc(8, longText.c_str());
    EXPECT_EQ(std::string(npc->m_szDesc), std::string(255, 'x'));
    // A null text and an id with no object both leave the stored text as it was.
    npcs->ProcessNpcDesc(8, nullptr);
    npcs->ProcessNpcDesc(9, "nobody");
    EXPECT_EQ(std::string(npc->m_szDesc), std::string(255, 'x'));
}

TEST_F(ObjectServicesTest, DisplayNpcsKeepTheirSlotAndId)
{
    // Display NPC 3 takes a pool slot, which is recorded in m_nDisplay[3].
    SNpc* first = npcs->CreateLocalNpc(3, 1);
    ASSERT_NE(first, nullptr);
    const int32_t index = npcs->m_nDisplay[3];
    const uint32_t id = first->m_nId;
    EXPECT_EQ(first->m_nIndex, index);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(first->m_represent.m_nVisible[0], 0) << "never shown in the world scene";
    EXPECT_EQ(npcs->FindNpcByID(id), nullptr) << "display NPCs are not in view";

    // Asking for the same display number again returns the same object, slot and id, whatever the
    // second argument.
    SNpc* again = npcs->CreateLocalNpc(3, 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(npcs->m_nDisplay[3], index);
    EXPECT_EQ(again->m_nId, id);
    // Display numbers 10 and -1 are outside the table.
    EXPECT_EQ(npcs->CreateLocalNpc(10, 1), nullptr);
    EXPECT_EQ(npcs->CreateLocalNpc(-1, 1), nullptr);
}

TEST_F(ObjectServicesTest, DisplayNpcOfAFullPoolIsNone)
{
    uint32_t serial = 0;
    // Allocates until the allocator returns -1, bounded by the pool size plus two, which leaves
    // the pool full.
    for (int i = 0; i < kNpcPoolSize + 2 && npcs->AllocSlot(0, &serial) != -1; ++i) {
    }
    EXPECT_EQ(npcs->CreateLocalNpc(4, 1), nullptr);
    // With no free slot the display entry stays -1.
    EXPECT_EQ(npcs->m_nDisplay[4], -1);
}

// Spawn rows with map_spawn_moviestay keep their objects visible while a
// movie plays.
TEST_F(ObjectServicesTest, MoviesHideAllButTheirStayingObjects)
{
    SMap* map = LoadMap(1, 0);
    ASSERT_NE(map, nullptr);
    // A reference to the first spawn-table reader slot, so the reader can be swapped and later put
    // back.
    ILogicCfgReader*& slot = SGetClientCfgList().m_maps.spawn[0];
    ILogicCfgReader* before = slot;
    const auto spawnRow = [](const char* stay) {
        return Row{{kSpawnObjId, "1"}, {kSpawnLvOffset, "0"}, {kSpawnRange, "0"}, {kSpawnMovieStay, stay}};
    };
    cfgtest::TablePtr spawn = cfgtest::ParseRows(gMapSpawnCfgCreators[0], {spawnRow("1"), spawnRow("0")});
    ASSERT_NE(spawn, nullptr);
    // The fixed reader serves the two parsed rows: row 0 stays during movies, row 1 does not.
    auto* reader = new maptest::FixedReader(spawn.get());
    slot = reader;

    SNpc* stays = In(1, kNpcKindPlain, map);
    SNpc* goes = In(2, kNpcKindPlain, map);
    SNpc* unspawned = In(3, kNpcKindPlain, map);
    ASSERT_TRUE(stays && goes && unspawned);
    // Each object points at its spawn row; -1 means it has none.
    stays->m_nSync[kSyncSpawnRow] = 0;
    goes->m_nSync[kSyncSpawnRow] = 1;
    unspawned->m_nSync[kSyncSpawnRow] = -1;
    // Mode 0 clears permit 1 for every object except those whose spawn row stays, including
    // objects with no row at all.
    npcs->SetMovieHide(0);
    EXPECT_EQ(stays->m_represent.m_nVisible[1], 1);
    EXPECT_EQ(goes->m_represent.m_nVisible[1], 0);
    EXPECT_EQ(unspawned->m_represent.m_nVisible[1], 0);
    // Mode 1 gives every object the permit back.
    npcs->SetMovieHide(1);
    for (SNpc* npc : {stays, goes, unspawned})
        EXPECT_EQ(npc->m_represent.m_nVisible[1], 1);

    // The original reader is restored before the test's own reader is released.
    slot = before;
    reader->Release();
}

TEST_F(ObjectServicesTest, HidingOtherPlayersSparesTeamMatesAndOwnSummons)
{
    SMap* map = LoadMap(3, 0);
    ASSERT_NE(map, nullptr);
    SNpc* own = Own(1, map);
    SNpc* mate = In(2, kNpcKindAvatar, map);
    SNpc* stranger = In(3, kNpcKindAvatar, map);
    SNpc* ownSummon = In(4, kNpcKindOwned, map);
    SNpc* strangersSummon = In(5, kNpcKindOwned, map);
    SNpc* monster = In(6, kNpcKindPlain, map);
    ASSERT_TRUE(own && mate && stranger && ownSummon && strangersSummon && monster);
    ASSERT_EQ(SGetMyNpc(), own);
    // Team 9 is shared by the own avatar and the mate.
    own->m_nSync[kSyncTeamId] = 9;
    mate->m_nSync[kSyncTeamId] = 9;
    // Summons are tied to their owners by both id and pool index.
    ownSummon->m_nOwnerId = own->m_nId;
    ownSummon->m_nOwnerIndex = own->m_nIndex;
    strangersSummon->m_nOwnerId = stranger->m_nId;
    strangersSummon->m_nOwnerIndex = stranger->m_nIndex;

    // Switching visibility for all players off writes permit 2: the own avatar, the team-mate, the
    // own summon and the plain object keep 1, while the stranger and the stranger's summon get 0.
    npcs->VisibleForAllPlayer(0);
    EXPECT_EQ(npcs->m_bVisibleForAll, 0);
    const auto permits = [&] {
        std::vector<int32_t> out;
        for (SNpc* n : {own, mate, stranger, ownSummon, strangersSummon, monster})
            out.push_back(n->m_represent.m_nVisible[2]);
        return out;
    };
    EXPECT_EQ(permits(), (std::vector<int32_t>{1, 1, 0, 1, 0, 1}));
    // Switching it on again restores every permit.
    npcs->VisibleForAllPlayer(1);
    EXPECT_EQ(permits(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
}

TEST_F(ObjectServicesTest, TheFollowedBossIsClearedOnlyByItself)
{
    SNpc* boss = In(31, kNpcKindPlain, nullptr);
    SNpc* other = In(32, kNpcKindPlain, nullptr);
    ASSERT_TRUE(boss && other);
    // The boss is recorded by id.
    npcs->SetBoss(boss);
    EXPECT_EQ(npcs->m_nBossId, 31u);
    // Clearing with another object leaves the boss in place.
    npcs->ClearBoss(other);
    EXPECT_EQ(npcs->m_nBossId, 31u);
    npcs->ClearBoss(boss);
    EXPECT_EQ(npcs->m_nBossId, 0u);
    // A second clear by the boss raises no event; only the set and the single real clear are
    // recorded.
    npcs->ClearBoss(boss);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnRepresentEvent.SwitchBoss npc31", "OnRepresentEvent.SwitchBoss nil"}));
}

// An items port that records each view request and reports success.
class RecordingItems final : public IWorldItemsPort {
public:
    bool ReqViewEquip(uint32_t roleId, int32_t viewKind, int32_t handle) override
    {
        log.Add("ReqViewEquip", roleId, viewKind, handle);
        return true;
    }
    bool ReqViewEquipByName(const char* name, int32_t viewKind, int32_t handle) override
    {
        log.Add("ReqViewEquipByName", name, viewKind, handle);
        return true;
    }
    zktest::CallLog log;
};

TEST_F(ServicesTest, OtherPlayersLooksAreRequestedThroughTheItems)
{
    RecordingItems items;
    // No local player: nothing at all.
    npcs->SwitchRPByPlayerID(500, 7);
    // With a port but no local player, nothing is requested.
    SSetItemsPort(&items);
    npcs->SwitchRPByPlayerID(500, 7);
    EXPECT_TRUE(items.log.Calls().empty());

    SPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr);
    // The local player gets a name so a request by that name can be told apart as its own.
    std::snprintf(me->Name, sizeof(me->Name), "%s", "Hero");
    // Requests use view kind 2, with the caller's handle last.
    npcs->SwitchRPByPlayerID(500, 7);
    npcs->SwitchRPByPlayerName(8, "Villain");
    npcs->SwitchRPByPlayerID(77, 9);      // the own avatar, which is not there
    // A request by the own name sends nothing.
    npcs->SwitchRPByPlayerName(9, "Hero");
    SSetItemsPort(nullptr);
    npcs->SwitchRPByPlayerID(501, 7);  // port gone: logged, nothing sent
    // Only the two requests for other players reach the port.
    EXPECT_EQ(items.log.Calls(),
              (std::vector<std::string>{"ReqViewEquip(500,2,7)", "ReqViewEquipByName('Villain',2,8)"}));
}

TEST_F(ServicesTest, LooksGoOnTheModelOfTheProfessionsTemplate)
{
    // Professions 0, 1: template rows 0 and 3 (ids 1 and 4).
    ASSERT_TRUE(Rows(postest::kTemplateSlot, gNpcTemplateSetCreator,
                     {{{kNpcTaRes, "2"}}, {}, {}, {{kNpcTaRes, "3"}}}));
    int32_t parts[kNpcFigureParts] = {};
    // Neither 1 << 30 nor 2 finds a template row, so the model is left alone.
    npcs->ApplyLookToModel(1 << 30, 55, parts, -1);
    npcs->ApplyLookToModel(2, 55, parts, -1);  // row 4 (id 5) does not exist
    EXPECT_TRUE(Calls("IGraphic::SetObjectVisible").empty());
    // Value 1 finds a template, and the visibility call on handle 55 hides it.
    npcs->ApplyLookToModel(1, 55, parts, -1);
    EXPECT_EQ(Calls("IGraphic::SetObjectVisible"), (std::vector<std::string>{"IGraphic::SetObjectVisible(55,0,0)"}));
}

TEST_F(ServicesTest, NpcScriptsLoadOnceButThePreloadEveryTime)
{
    // The preload counts every run and the ai script for 1 counts its runs, while the ai script
    // for 3 is not valid Lua and does not make reloading fail.
    zktest::WriteFile("scripts/npc/preload_c.lua", "preloads = (preloads or 0) + 1");
    zktest::WriteFile("scripts/npc/ai/1_c.lua", "ai1 = (ai1 or 0) + 1");
    zktest::WriteFile("scripts/npc/ai/3_c.lua", "this is no script");
    ASSERT_TRUE(npcs->ReloadScripts());
    ASSERT_TRUE(npcs->ReloadScripts());
    // Both counters are read through one string, so a single comparison checks them.
    ASSERT_TRUE(Lua("probe = tostring(preloads) .. ',' .. tostring(ai1)"));
    lua_getglobal(L(), "probe");
    EXPECT_STREQ(lua_tostring(L(), -1), "2,1");
    lua_pop(L(), 1);

    // A broken preload, unlike a broken ai script, makes the reload fail.
    zktest::WriteFile("scripts/npc/preload_c.lua", "this is no script");
    EXPECT_FALSE(npcs->ReloadScripts());
}

} // namespace
