// A world object in its map: moves inside the cell grid, the objects that
// ride on it, its dynamic obstacle, and the queries around its position.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "tests/logic/world/pos_fixture.h"

namespace {

// Fixture for objects placed in a loaded map: each test starts with map 1 loaded, and a test may
// point `map` at another loaded map so later calls to At place objects there.
class PosTest : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        // The ASSERT stops the test inside SetUp, so no test body runs against a pool or world
        // that failed to start.
        ASSERT_TRUE(Ready()) << "the NPC pool and world objects did not come up";
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
    }
    // A world object standing in the map.
    SNpc* At(uint32_t id, const SPoint3& pos, int32_t kind = kNpcKindPlain)
    {
        // EXPECT rather than ASSERT lets the helper return null; each caller checks the pointers
        // itself. A failed Place is recorded, but the object is still returned.
        SNpc* npc = Make(id, kind);
        EXPECT_NE(npc, nullptr);
        if (npc != nullptr) {
            EXPECT_TRUE(Place(npc, map, pos));
        }
        return npc;
    }
    bool InCell(const SNpc* npc, int32_t cell) const
    {
        // A cell index outside the grid gives no cell, which counts as "not in it". Find returns
        // kCellListEnd when the object's pool index is not in that cell's list.
        SMapCell* c = map->Cell(cell);
        return c != nullptr && c->Npcs.Find(npc->m_nIndex) != kCellListEnd;
    }
    // Templates by column (template id = place + 1).
    void Templates(const std::vector<cfgtest::Row>& rows)
    {
        ASSERT_TRUE(Rows(postest::kTemplateSlot, gNpcTemplateSetCreator, rows));
    }

    SMap* map = nullptr;
};

// The map is 16,000 units square: four columns and rows of 4,096 units.
TEST_F(PosTest, MovesOutsideTheGridAreIgnored)
{
    // Four cells of 4,096 per row: (5000, 5000) is column 1, row 1, so the cell is 1 * 4 + 1 = 5.
    SNpc* npc = At(11, SPoint3{5000, 5000, 10});
    ASSERT_NE(npc, nullptr);
    const int32_t cell = npc->m_nCellIndex;
    ASSERT_EQ(cell, 5);
    // 16384 = 4 * 4096 is the first x or y past the last column or row. A negative z is rejected
    // as well.
    const SPoint3 outside[] = {
        {-1, 5000, 10}, {5000, -1, 10}, {5000, 5000, -1}, {16384, 5000, 10}, {5000, 16384, 10}, {-4096, -4096, 0},
    };
    for (const SPoint3& p : outside) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        npc->MoveTo(p, 1);
        // A refused move keeps the position, the cell index and the cell list's entry as they
        // were.
        EXPECT_EQ(npc->m_pos, (SPoint3{5000, 5000, 10}));
        EXPECT_EQ(npc->m_nCellIndex, cell);
        EXPECT_TRUE(InCell(npc, cell));
    }
}

TEST_F(PosTest, MovesRelinkTheCellOnlyWhenItChanges)
{
    SNpc* npc = At(11, SPoint3{5000, 5000, 10}, kNpcKindAvatar);
    ASSERT_NE(npc, nullptr);
    // The blocking state bit is needed for registration to add the obstacle; without it the later
    // UpdateObstacle counts would stay zero.
    npc->m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
    npc->RegisterObstacle();
    ASSERT_EQ(npc->m_bObstacleRegistered, 1);
    // Clearing the log makes the UpdateObstacle counts below start from zero.
    geoLog.Clear();

    // A move inside the same cell still moves the obstacle record, both its position and its shape
    // position, with one geometry update.
    npc->MoveTo(SPoint3{6000, 7000, 10}, 1);  // same cell
    EXPECT_EQ(npc->m_nCellIndex, 5);
    EXPECT_EQ(npc->m_pos, (SPoint3{6000, 7000, 10}));
    EXPECT_EQ(npc->m_obstacle.pos, npc->m_pos);
    EXPECT_EQ(npc->m_obstacle.shapePos, npc->m_pos);
    EXPECT_EQ(geoLog.Count("Geo::UpdateObstacle"), 1u);

    // 9000 / 4096 puts x in column 2, so the cell becomes 1 * 4 + 2 = 6. The object is unlinked
    // from cell 5 and linked into cell 6.
    npc->MoveTo(SPoint3{9000, 7000, 10}, 1);  // one cell to the right
    EXPECT_EQ(npc->m_nCellIndex, 6);
    EXPECT_TRUE(InCell(npc, 6));
    EXPECT_FALSE(InCell(npc, 5));
    EXPECT_EQ(geoLog.Count("Geo::UpdateObstacle"), 2u);

    // Not in a map: nothing moves.
    npc->UnregisterObstacle();
    // The map's cell list drops the object while the object keeps its own cell index of 6.
    map->UnlinkNpcFromCell(6, npc->m_nIndex);
    npc->MoveTo(SPoint3{1000, 1000, 0}, 1);
    EXPECT_EQ(npc->m_pos, (SPoint3{9000, 7000, 10}));
}

TEST_F(PosTest, RidersFollowTheirCarriersMoves)
{
    SNpc* carrier = At(20, SPoint3{5000, 5000, 100});
    SNpc* rider = At(21, SPoint3{5100, 5000, 300});
    SNpc* gone = At(22, SPoint3{5200, 5000, 300});
    SNpc* elsewhere = At(23, SPoint3{5300, 5000, 300});
    SNpc* other = At(24, SPoint3{6000, 6000, 0});
    ASSERT_TRUE(carrier && rider && gone && elsewhere && other);
    // Each of the three riders links to the carrier.
    for (SNpc* r : {rider, gone, elsewhere})
        r->LinkToCarrier(carrier->m_nIndex);
    // Linking twice lists the rider once.
    rider->LinkToCarrier(carrier->m_nIndex);
    // Three riders, not four: the second link of `rider` adds no duplicate handle.
    ASSERT_EQ(carrier->m_riders.size(), 3u);
    // The handle pairs the carrier's id (20) with its pool index.
    EXPECT_EQ(rider->m_carrier, (SNpcHandle{20, carrier->m_nIndex}));

    // The stored handle {22, index} no longer matches the object in that slot. The pruned rider
    // list checked after MoveRiders holds only `rider`.
    gone->m_nId = 99;  // its slot now holds another object
    // Linking to a second carrier removes `elsewhere` from the first carrier's list, which leaves
    // `rider` and the stale handle.
    elsewhere->LinkToCarrier(other->m_nIndex);
    EXPECT_EQ(carrier->m_riders.size(), 2u) << "stepping over unlinks from the first carrier";

    // Offset (4000, 0, 50): rider (5100, 5000, 300) goes to (9100, 5000, 350). x 9100 falls in
    // column 2, so the cell changes from 5 to 6.
    carrier->MoveRiders(SPoint3{4000, 0, 50});
    EXPECT_EQ(rider->m_pos, (SPoint3{9100, 5000, 350}));
    EXPECT_EQ(rider->m_nCellIndex, 6) << "a rider is moved through the grid";
    EXPECT_EQ(elsewhere->m_pos, (SPoint3{5300, 5000, 300}));
    EXPECT_EQ(carrier->m_riders, (std::vector<SNpcHandle>{{21, rider->m_nIndex}}));

    // A carrier's own move takes its riders along.
    carrier->MoveTo(SPoint3{5000, 9000, 100}, 1);
    EXPECT_EQ(rider->m_pos, (SPoint3{9100, 9000, 350}));
    EXPECT_EQ(rider->m_nCellIndex, 10);

    // Unlinking empties the carrier's list and sets the rider's carrier index to -1.
    rider->UnlinkFromCarrier();
    EXPECT_TRUE(carrier->m_riders.empty());
    EXPECT_EQ(rider->m_carrier.index, -1);
}

TEST_F(PosTest, RidersTurnWithTheirCarrier)
{
    SNpc* carrier = At(20, SPoint3{5000, 5000, 0});
    SNpc* rider = At(21, SPoint3{5100, 5000, 50});
    ASSERT_TRUE(carrier && rider);
    rider->LinkToCarrier(carrier->m_nIndex);
    // The rider's offset (100, 0) from the carrier turns to (0, 100), giving (5000, 5100). The
    // rider's z is untouched, and the obstacle record's heading follows the carrier's.
    carrier->SetDirectionNotify(16384, 0, 0);  // a quarter turn
    EXPECT_EQ(carrier->m_nHeading, 16384);
    EXPECT_EQ(carrier->m_obstacle.heading, 16384);
    EXPECT_EQ(rider->m_pos, (SPoint3{5000, 5100, 50}));
    // The heading goes from 16384 to 32768, one more quarter: the offset (0, 100) becomes (-100,
    // 0), giving (4900, 5000).
    carrier->SetDirectionNotify(32768, 0, 0);  // another quarter
    EXPECT_EQ(rider->m_pos, (SPoint3{4900, 5000, 50}));
}

TEST_F(PosTest, LinkingNeedsACarrierInTheSameMap)
{
    SNpc* rider = At(21, SPoint3{5100, 5000, 50});
    // Made but never placed, so `away` is in no map.
    SNpc* away = Make(30);
    ASSERT_TRUE(rider && away);
    rider->LinkToCarrier(away->m_nIndex);  // in no map
    EXPECT_EQ(rider->m_carrier.index, -1);
    EXPECT_TRUE(away->m_riders.empty());
    // A negative index and the rider's own index are both refused as carriers.
    rider->LinkToCarrier(-1);
    rider->LinkToCarrier(rider->m_nIndex);
    EXPECT_EQ(rider->m_carrier.index, -1);
}

// Collision mode, class and shape by kind and template filter (npcta_barrier;
// player avatars always filter 1), and the record's bytes.
TEST_F(PosTest, ObstacleRecordByKindAndFilter)
{
    // Templates 1 to 3 have barrier filters 0, 1 and 2. Template 4 has filter 1 plus function 256,
    // which is what sets word 16 of the packed record.
    Templates({{{kNpcTaBarrier, "0"}}, {{kNpcTaBarrier, "1"}}, {{kNpcTaBarrier, "2"}},
               {{kNpcTaBarrier, "1"}, {kNpcTaFunction, "256"}}});
    struct Case {
        int32_t kind;
        int32_t templateId;
        int32_t mode, cls, shape;
        bool added;
    };
    // Columns: kind, template id, expected collision mode, collision class, shape kind, and
    // whether the geometry gained an obstacle. A task-state object is added with mode 0 and class
    // -1, and a no-title object is added only when its filter is not 0.
    const Case cases[] = {
        {kNpcKindAvatar, 1, 2, 1, 5, true},    // filter 1 whatever the template says
        {kNpcKindPlain, 1, 0, -1, 5, false},   // filter 0: never added
        {kNpcKindPlain, 2, 1, 0, 5, true},
        {kNpcKindPlain, 3, 1, 0, 1, true},     // filter 2: the action's navigation shape
        {kNpcKindTaskState, 2, 0, -1, 5, true},
        {kNpcKindTaskState, 3, 0, -1, 1, true},
        {kNpcKindNoTitle, 2, 4, 2, 5, true},
        {kNpcKindNoTitle, 1, 4, 2, 5, false},
        {kNpcKindOwned, 4, 1, 0, 5, true},
    };
    // Every case uses a fresh object with ids from 41 up, so no registration carries over.
    uint32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " template " << c.templateId);
        SNpc* npc = At(++id, SPoint3{5000, 6000, 70}, c.kind);
        ASSERT_NE(npc, nullptr);
        npc->m_nTemplateId = c.templateId;
        npc->m_nHeading = 1234;
        npc->m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
        // The count is compared as a delta, because earlier registrations in the process may
        // already be counted.
        const int32_t before = SGetDynamicObstacleCount();
        npc->RegisterObstacle();
        EXPECT_EQ(npc->m_obstacle.collisionMode, c.mode);
        EXPECT_EQ(npc->m_obstacle.collisionMode2, c.mode);
        EXPECT_EQ(npc->m_obstacle.collisionClass, c.cls);
        EXPECT_EQ(npc->m_obstacle.shapeKind, c.shape);
        EXPECT_EQ(npc->m_bObstacleRegistered, c.added ? 1 : 0);
        EXPECT_EQ(npc->m_obstacle.agent.registered, c.added ? 1 : 0);
        EXPECT_EQ(SGetDynamicObstacleCount(), before + (c.added ? 1 : 0));

        // The packed record is read as little-endian 32-bit words at fixed byte offsets. x is at
        // 20, z at 28 and y at 84. The mode appears at both 48 and 76, and the two words at 104
        // and 108 mirror the registration.
        uint8_t bytes[kNpcObstacleBytes];
        SPackNpcObstacle(*npc, bytes);
        const auto word = [&](uint32_t at) { return static_cast<int32_t>(LoadLe32(bytes + at)); };
        EXPECT_EQ(word(0), c.shape);
        EXPECT_EQ(word(4), 1234);
        EXPECT_EQ(word(16), c.templateId == 4 ? 1 : 0);
        EXPECT_EQ(word(20), 5000);
        EXPECT_EQ(word(28), 70);
        EXPECT_EQ(word(48), c.mode);
        EXPECT_EQ(word(52), -1);
        EXPECT_EQ(word(68), npc->m_nIndex);
        EXPECT_EQ(word(72), c.cls);
        EXPECT_EQ(word(76), c.mode);
        EXPECT_EQ(word(84), 6000);
        EXPECT_EQ(word(104), c.added ? 1 : 0);
        EXPECT_EQ(word(108), c.added ? 1 : 0);

        // Unregistering returns the count to its earlier value, whether or not the case added an
        // obstacle.
        npc->UnregisterObstacle();
        EXPECT_EQ(npc->m_bObstacleRegistered, 0);
        EXPECT_EQ(npc->m_obstacle.agent.registered, 0);
        EXPECT_EQ(SGetDynamicObstacleCount(), before);
    }
}

TEST_F(PosTest, ObstaclesNeedTheStateBitAndAMapThatTakesThem)
{
    SNpc* npc = At(11, SPoint3{5000, 5000, 0}, kNpcKindAvatar);
    ASSERT_NE(npc, nullptr);
    // With the blocking bit cleared, registration still fills the record (mode 2 for an avatar)
    // but adds nothing.
    npc->m_nSync[kSyncStateFlags] &= ~kNpcStateBlocks;
    npc->RegisterObstacle();
    EXPECT_EQ(npc->m_bObstacleRegistered, 0);
    EXPECT_EQ(npc->m_obstacle.collisionMode, 2) << "the record is filled all the same";

    // Registering twice adds once.
    npc->m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
    // The second call adds nothing, and the second unregister removes nothing. The log shows one
    // call of each.
    npc->RegisterObstacle();
    npc->RegisterObstacle();
    EXPECT_EQ(geoLog.Count("Geo::AddObstacle"), 1u);
    npc->UnregisterObstacle();
    npc->UnregisterObstacle();
    EXPECT_EQ(geoLog.Count("Geo::RemoveObstacle"), 1u);

    // A map whose flags refuse dynamic obstacles: nothing at all.
    map = LoadMap(postest::kMapNoObstacles, 1);
    ASSERT_NE(map, nullptr);
    SNpc* refused = At(12, SPoint3{5000, 5000, 0}, kNpcKindAvatar);
    ASSERT_NE(refused, nullptr);
    refused->m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
    refused->RegisterObstacle();
    EXPECT_EQ(refused->m_bObstacleRegistered, 0);
    EXPECT_EQ(geoLog.Count("Geo::AddObstacle"), 1u);
}

TEST_F(PosTest, NearbyNamesAreStrictlyWithin4096Units)
{
    SNpc* self = At(11, SPoint3{5000, 5000, 0});
    // `far` is exactly 4096 units away and is excluded. `near` is 4095 units away and is included.
    SNpc* far = At(12, SPoint3{9096, 5000, 0});
    SNpc* near = At(13, SPoint3{5000, 9095, 0});
    SNpc* other = At(14, SPoint3{5010, 5000, 0});
    ASSERT_TRUE(self && far && near && other);
    std::strcpy(far->m_szName, "guard");
    std::strcpy(near->m_szName, "guard");
    std::strcpy(other->m_szName, "Guard");
    EXPECT_EQ(self->FindNearbyNpcByName("guard"), near);
    // Names must match whole and with the same case: "guard2" and "Guard" do not answer "guard".
    std::strcpy(near->m_szName, "guard2");
    EXPECT_EQ(self->FindNearbyNpcByName("guard"), nullptr);
    EXPECT_EQ(self->FindNearbyNpcByName("Guard"), other);
    // An empty or null name finds nothing.
    EXPECT_EQ(self->FindNearbyNpcByName(""), nullptr);
    EXPECT_EQ(self->FindNearbyNpcByName(nullptr), nullptr);
}

TEST_F(PosTest, AroundNpcIsInTheSameMap)
{
    SNpc* self = At(11, SPoint3{5000, 5000, 0});
    // Found though it is about 14,000 units away: this lookup asks only for the same map. Its
    // argument is the object's id.
    SNpc* same = At(12, SPoint3{15000, 15000, 0});
    SNpc* away = Make(13);
    ASSERT_TRUE(self && same && away);
    EXPECT_EQ(self->FindAroundNpc(12), same);
    EXPECT_EQ(self->FindAroundNpc(13), nullptr);
    EXPECT_EQ(self->FindAroundNpc(404), nullptr);
}

TEST_F(PosTest, BlockStateIsCachedAndTwoOutsideAnyMap)
{
    SNpc* npc = At(11, SPoint3{5000, 5000, 0});
    SNpc* loose = Make(12);
    ASSERT_TRUE(npc && loose);
    // A box enclosing the position makes the block state 1.
    geometry.boxes.push_back(zktest::GeoBox{4900, 4900, -10, 5100, 5100, 100});
    EXPECT_EQ(npc->GetPosBlockState(), 1);
    geometry.boxes.clear();
    // Get returns the stored state. Only Test recomputes it, and after the box is gone Test yields
    // 0.
    EXPECT_EQ(npc->GetPosBlockState(), 1) << "cached until tested again";
    EXPECT_EQ(npc->TestPosBlockState(), 0);
    EXPECT_EQ(npc->GetPosBlockState(), 0);
    // An object in no map reports 2.
    EXPECT_EQ(loose->GetPosBlockState(), 2);
}

// Whether `caster` may aim at a target with the flags: bit 0 itself, bits 1
// and 3 enemies (other objects, avatars), bits 2 and 4 friends, bit 5 the
// dead too. The battle map (3) keeps avatars apart.
TEST_F(PosTest, ValidTargetsByStateAndRelation)
{
    SMap* battle = LoadMap(3, 1);
    ASSERT_NE(battle, nullptr);
    // The map pointer is switched so that At places every object in the battle map.
    map = battle;
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar);
    SNpc* enemy = At(2, SPoint3{5100, 5000, 0});
    SNpc* friendNpc = At(3, SPoint3{5200, 5000, 0});
    SNpc* enemyAvatar = At(4, SPoint3{5300, 5000, 0}, kNpcKindAvatar);
    SNpc* friendAvatar = At(5, SPoint3{5400, 5000, 0}, kNpcKindAvatar);
    SNpc* taskNpc = At(6, SPoint3{5500, 5000, 0}, kNpcKindTaskState);
    SNpc* elsewhere = Make(7);
    ASSERT_TRUE(caster && enemy && friendNpc && enemyAvatar && friendAvatar && taskNpc && elsewhere);
    // Camps: 1 for the caster's side, 2 for the enemies.
    for (SNpc* n : {caster, friendNpc, friendAvatar})
        n->m_nSync[kSyncCamp] = 1;
    for (SNpc* n : {enemy, enemyAvatar})
        n->m_nSync[kSyncCamp] = 2;

    struct Case {
        const char* what;
        SNpc* target;
        int32_t flags;
        bool valid;
    };
    // 0x3E sets every bit except bit 0. 0x3F sets all six bits.
    const Case cases[] = {
        {"self with bit 0", caster, 0x1, true},
        {"self without bit 0", caster, 0x3E, false},
        {"enemy with bit 1", enemy, 0x2, true},
        {"enemy with the avatar bit only", enemy, 0x8, false},
        {"enemy avatar with bit 3", enemyAvatar, 0x8, true},
        {"enemy avatar with bit 1 only", enemyAvatar, 0x2, false},
        {"friend with bit 2", friendNpc, 0x4, true},
        {"friend with bit 4 only", friendNpc, 0x10, false},
        {"friend avatar with bit 4", friendAvatar, 0x10, true},
        {"task NPC with every bit", taskNpc, 0x3F, false},
        {"another map", elsewhere, 0x3F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(caster->IsValidTarget(c.target->m_nIndex, c.flags), c.valid);
    }
    // Index -1, and a large index that names no object here, are never valid targets.
    EXPECT_FALSE(caster->IsValidTarget(-1, 0x3F));
    EXPECT_FALSE(caster->IsValidTarget(postest::kStart, 0x3F));

    // States that rule a pair out whatever the flags say.
    enemy->m_nSync[kSyncStateFlags] |= 0x2;
    EXPECT_FALSE(caster->IsValidTarget(enemy->m_nIndex, 0x3F));
    enemy->m_nSync[kSyncStateFlags] &= ~0x2;
    enemy->m_nSync[kSyncStateFlags] |= 0x2000;
    EXPECT_FALSE(caster->IsValidTarget(enemy->m_nIndex, 0x3F));
    enemy->m_nSync[kSyncStateFlags] &= ~0x2000;
    caster->m_nSync[kSyncStateFlags] |= 0x2;
    EXPECT_FALSE(caster->IsValidTarget(enemy->m_nIndex, 0x3F));
    caster->m_nSync[kSyncStateFlags] &= ~0x2;
    enemy->m_action.current.kind = npcdo_revive;
    EXPECT_FALSE(caster->IsValidTarget(enemy->m_nIndex, 0x3F));

    // The dead count only with bit 5.
    enemy->m_action.current.kind = npcdo_death;
    ASSERT_TRUE(enemy->IsDead());
    EXPECT_FALSE(caster->IsValidTarget(enemy->m_nIndex, 0x2));
    // 0x22 is bits 1 and 5: the dead enemy is valid while the camps still differ.
    EXPECT_TRUE(caster->IsValidTarget(enemy->m_nIndex, 0x22)) << "camps decide before death";
    enemy->m_nSync[kSyncCamp] = 0;
    caster->m_nSync[kSyncCamp] = 0;
    // With both camps at 0, even all six bits do not make the dead object valid.
    EXPECT_FALSE(caster->IsValidTarget(enemy->m_nIndex, 0x3F)) << "the relation of a dead object is neutral";
}

} // namespace
