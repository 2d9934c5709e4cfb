/*
 * Checks the serial counter, the slot pool with its reserved own-avatar slot, handle checks, each
 * removal path, the two 25-tick walks, lookups, distance, movie-role lookups and the hit-record
 * pool of SNpcSet. Each fixture test starts from a fresh pool, a serial counter of 0 and an empty
 * set, then places objects by hand and sets map cursors directly. The cursor tests show that a
 * walk parked on an entry stays usable after that entry is erased.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "tests/logic/world/npc_set_fixture.h"
#include "world/ports.h"

namespace npcsettest {
namespace {

// ---------------------------------------------------------------- serials

TEST(NpcSerial, RunsOneTo4999AndWrapsToOneNeverZero)
{
    // last is the value stored into the counter, and next lists what successive SNextNpcSerial
    // calls must return after it.
    struct Case {
        uint32_t last;
        std::vector<uint32_t> next;
    };
    const Case cases[] = {
        {0, {1, 2, 3}},
        {4997, {4998, 4999, 1, 2}},
        // A counter left anywhere past the top still comes back to 1.
        {4999, {1}},
        {0xFFFFFFFFu, {1}},
    };
    for (const Case& c : cases) {
        SSetNpcSerialCounter(c.last);
        for (uint32_t expected : c.next)
            EXPECT_EQ(SNextNpcSerial(), expected) << "after " << c.last;
    }
    // From 0, three full cycles of 4999 give 14997 calls, and every one must be nonzero, so the
    // wrap from 4999 always goes to 1.
    SSetNpcSerialCounter(0);
    for (int n = 0; n < 3 * 4999; ++n)
        ASSERT_NE(SNextNpcSerial(), 0u);
}

// ---------------------------------------------------------------- pool and slots

TEST_F(NpcSetTest, ReservedSlotIsTakenOnceAndComesBack)
{
    const int32_t own = SGetOwnPlayerSlot();
    ASSERT_GE(own, 0);
    uint32_t serial = 0;
    // Passing 1 as the first argument asks for the reserved slot, and only one holder fits at a
    // time.
    EXPECT_EQ(set->AllocSlot(1, &serial), own);
    // The fixture reset the counter to 0, so the first grant gets serial 1. The later grant gets
    // 2, so the refused request in between took no serial.
    EXPECT_EQ(serial, 1u);
    EXPECT_EQ(set->AllocSlot(1, &serial), -1);
    set->FreeSlot(own, 1);
    EXPECT_EQ(set->AllocSlot(1, &serial), own);
    EXPECT_EQ(serial, 2u);
}

TEST_F(NpcSetTest, FullPoolHandsOutNothingAndNeverTheReservedSlot)
{
    const int32_t own = SGetOwnPlayerSlot();
    std::vector<int32_t> taken;
    // Drains the general slots one by one until AllocSlot returns -1, passing nullptr because no
    // serial is wanted.
    for (int32_t index = set->AllocSlot(0, nullptr); index >= 0; index = set->AllocSlot(0, nullptr)) {
        ASSERT_NE(index, own);
        taken.push_back(index);
    }
    // Every slot but the reserved one is handed out.
    EXPECT_EQ(static_cast<int32_t>(taken.size()), kNpcPoolSize - 1);
    EXPECT_EQ(set->AllocSlot(0, nullptr), -1);
    // Object creation also reports -1 once the general slots are gone.
    EXPECT_EQ(set->CreateNpcObject(0, 1, 1, -1, 0, 0), -1);
    // The own avatar's slot is still there for it.
    EXPECT_EQ(set->AllocSlot(1, nullptr), own);
}

TEST_F(NpcSetTest, HandleIsValidOnlyForTheSameIdAndNoDestroyMark)
{
    // A handle is the pair {id, index}, and it is valid only while the record in that slot still
    // holds the same id.
    const int32_t index = Place(40);
    EXPECT_TRUE(SIsNpcHandleValid({40, index}));
    EXPECT_FALSE(SIsNpcHandleValid({41, index}));
    EXPECT_FALSE(SIsNpcHandleValid({40, -1}));
    // kNpcPoolSize is one past the last slot.
    EXPECT_FALSE(SIsNpcHandleValid({40, kNpcPoolSize}));
    SGetNpc(index)->m_nDestroy = 1;
    EXPECT_FALSE(SIsNpcHandleValid({40, index}));
}

// ---------------------------------------------------------------- removal

TEST_F(NpcSetTest, OwnAvatarGoesBackToTheReservedSlot)
{
    // own = true places the record in the reserved slot with player slot 0.
    const int32_t own = Place(7, kNpcKindAvatar, 900, true);
    const int32_t other = Place(8);
    set->DestroyNpc(own);
    set->DestroyNpc(other);
    EXPECT_TRUE(set->m_ids.empty());
    EXPECT_TRUE(set->m_roles.empty());
    // The own record stays built in its slot; the other one is gone.
    EXPECT_NE(SGetNpcRecord(own), nullptr);
    // The general slot's record is released, while the reserved slot keeps its record and becomes
    // free to allocate again.
    EXPECT_EQ(SGetNpcRecord(other), nullptr);
    EXPECT_EQ(set->AllocSlot(1, nullptr), own);
}

TEST_F(NpcSetTest, DestroyMovesEveryCursorStandingOnTheErasedEntry)
{
    // Role ids are id + 1000, so both maps hold four parallel entries.
    for (uint32_t id : {10u, 20u, 30u, 40u})
        Place(id, kNpcKindAvatar, id + 1000);
    set->m_tickCursor = set->m_ids.find(20);
    set->m_refreshCursor = set->m_ids.find(20);
    set->m_roleCursor = set->m_roles.find(1020);
    set->DestroyNpc(set->m_ids.at(20));
    // Erasing 20 moves the tick and refresh cursors to 30 and the role cursor to 1030, its
    // successor, so a walk parked there can go on.
    ASSERT_NE(set->m_tickCursor, set->m_ids.end());
    EXPECT_EQ(set->m_tickCursor->first, 30u);
    EXPECT_EQ(set->m_refreshCursor->first, 30u);
    EXPECT_EQ(set->m_roleCursor->first, 1030u);
    // At the last entry the cursors move to the end.
    set->m_tickCursor = set->m_ids.find(40);
    set->m_roleCursor = set->m_roles.find(1040);
    set->DestroyNpc(set->m_ids.at(40));
    EXPECT_EQ(set->m_tickCursor, set->m_ids.end());
    EXPECT_EQ(set->m_roleCursor, set->m_roles.end());
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{10, 30}));
}

TEST_F(NpcSetTest, LeaveMessageOnTheEntryUnderTheCursors)
{
    for (uint32_t id : {5u, 6u, 9u})
        Place(id);
    set->m_refreshCursor = set->m_ids.find(6);
    set->m_tickCursor = set->m_ids.find(6);
    // Message 31 is six bytes long and carries the object id little-endian in bytes 1-4, here 6.
    const uint8_t leave[6] = {31, 6, 0, 0, 0, 0};
    set->OnMessage(leave, sizeof leave);
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{5, 9}));
    EXPECT_EQ(set->m_refreshCursor->first, 9u);
    EXPECT_EQ(set->m_tickCursor->first, 9u);
    // Id 0 is never an object.
    const uint8_t zero[6] = {31, 0, 0, 0, 0, 1};
    set->OnMessage(zero, sizeof zero);
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{5, 9}));
}

TEST_F(NpcSetTest, DestroyAllButSelfEmptiesTheViewWithoutAPlayerInGame)
{
    const int32_t own = Place(3, kNpcKindAvatar, 33, true);
    for (uint32_t id : {1u, 2u, 4u, 8u})
        Place(id);
    // The refresh cursor is parked mid-map to show that clearing the view also moves it to end.
    set->m_refreshCursor = set->m_ids.find(4);
    set->DestroyAllButSelf();
    // No local player: the own avatar goes as well, back to its slot.
    EXPECT_TRUE(set->m_ids.empty());
    EXPECT_EQ(set->m_refreshCursor, set->m_ids.end());
    EXPECT_EQ(set->m_tickCursor, set->m_ids.end());
    EXPECT_EQ(set->AllocSlot(1, nullptr), own);
}

TEST_F(NpcSetTest, GroupRemovalTakesOnlyThatGroup)
{
    for (uint32_t id : {1u, 2u, 3u, 4u})
        Place(id);
    // "wolves2" starts with "wolves" yet survives, so the group name must match in full.
    SGetNpc(set->m_ids.at(2))->m_strSpawnGroup = "wolves";
    SGetNpc(set->m_ids.at(4))->m_strSpawnGroup = "wolves";
    SGetNpc(set->m_ids.at(3))->m_strSpawnGroup = "wolves2";
    set->RmvGroup("wolves");
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{1, 3}));
    // A null group name removes nothing.
    set->RmvGroup(nullptr);
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{1, 3}));
}

// ---------------------------------------------------------------- ticks

TEST_F(NpcSetTest, DestroyMarkRemovesOnTheNextTickOfItsParity)
{
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u})
        Place(id);
    for (uint32_t id : {2u, 3u, 4u})
        SGetNpc(set->m_ids.at(id))->m_nDestroy = 1;
    // m_nFrame counts ticks, and only ids with the frame's parity are checked. Frame 1 removes
    // marked id 3, frame 2 removes 2 and 4, and the tick cursor ends at end.
    set->Tick25();  // frame 1: odd ids
    EXPECT_EQ(set->m_nFrame, 1u);
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{1, 2, 4, 5}));
    set->Tick25();  // frame 2: even ids
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(set->m_tickCursor, set->m_ids.end());
}

TEST_F(NpcSetTest, RefreshCursorGoesRoundRobinEightAtATime)
{
    for (uint32_t id = 1; id <= 10; ++id)
        Place(id);
    // The refresh cursor starts at the first entry and steps eight: it checks 1 to 8 and stops on
    // 9.
    set->Tick25();
    ASSERT_NE(set->m_refreshCursor, set->m_ids.end());
    EXPECT_EQ(set->m_refreshCursor->first, 9u);
    set->Tick25();
    // 9, 10, then wrapping 1 .. 6.
    EXPECT_EQ(set->m_refreshCursor->first, 7u);
    // Fewer than eight objects: one round, back where it started.
    set->m_ids.clear();
    set->m_refreshCursor = set->m_ids.end();
    for (uint32_t id : {50u, 60u, 70u})
        set->m_ids[id] = Place(id);
    set->m_refreshCursor = set->m_ids.find(60);
    set->Tick25();
    EXPECT_EQ(set->m_refreshCursor->first, 60u);
}

TEST_F(NpcSetTest, ShutdownDestroysEveryObjectInView)
{
    // The view holds the own avatar, a plain object and an avatar with a role. Shutdown empties
    // both maps and frees the reserved slot.
    const int32_t own = Place(2, kNpcKindAvatar, 22, true);
    Place(5);
    Place(6, kNpcKindAvatar, 66);
    set->Shutdown();
    EXPECT_TRUE(set->m_ids.empty());
    EXPECT_TRUE(set->m_roles.empty());
    EXPECT_EQ(set->AllocSlot(1, nullptr), own);
}

// ---------------------------------------------------------------- lookups

TEST_F(NpcSetTest, LookupsByIdRoleAndIteration)
{
    // The own avatar is removed from the id map next, so the lookup below must find it by another
    // route.
    const int32_t own = Place(100, kNpcKindAvatar, 1, true);
    // The own avatar is found by its id even when the id map lacks it.
    set->m_ids.erase(100);
    const int32_t a = Place(200, kNpcKindAvatar, 2);
    const int32_t b = Place(300, kNpcKindAvatar, 3);
    EXPECT_EQ(set->FindNpcByID(100), SGetNpc(own));
    EXPECT_EQ(set->FindNpcByID(200), SGetNpc(a));
    EXPECT_EQ(set->FindNpcByID(0), nullptr);
    EXPECT_EQ(set->FindNpcIndex(0), -1);
    EXPECT_EQ(set->FindNpcIndex(300), b);
    // FindPlayerNpc and FindPlayerNpcIndex look up by role id: 3 gives b, and 4 names nothing.
    EXPECT_EQ(set->FindPlayerNpc(3), SGetNpc(b));
    EXPECT_EQ(set->FindPlayerNpcIndex(4), -1);

    // Iteration walks the role map in role-id order, 1, 2, 3, which here is own, a and then b.
    set->BeginNpcIteration();
    EXPECT_EQ(set->NextNpc(), SGetNpc(own));
    EXPECT_EQ(set->NextNpc(), SGetNpc(a));
    // An entry whose record is no longer valid stops the walk, in place.
    SGetNpcRecord(b)->m_nId = 0;
    EXPECT_EQ(set->NextNpc(), nullptr);
    // The cursor stays on role 3, so every later call returns null again instead of skipping
    // ahead.
    EXPECT_EQ(set->m_roleCursor->first, 3u);
    EXPECT_EQ(set->NextNpc(), nullptr);
}

TEST_F(NpcSetTest, LookupsByNameTemplateAndSpawnRowTakeTheLowestId)
{
    // All three records share a name, a template and a spawn row. The avatar has the lowest id, 5,
    // so the name and template lookups return it, while the spawn-row lookup skips avatars and
    // returns id 11.
    const int32_t low = Place(11);
    const int32_t high = Place(12);
    const int32_t avatar = Place(5, kNpcKindAvatar);
    for (int32_t index : {low, high, avatar}) {
        std::snprintf(SGetNpc(index)->m_szName, kNpcNameLen, "guard");
        SGetNpc(index)->m_nTemplateId = 9;
        SGetNpc(index)->m_nSync[kSyncSpawnRow] = 4;
    }
    EXPECT_EQ(set->FindNpcByName("guard"), SGetNpc(avatar));
    EXPECT_EQ(set->FindNpcIndexByName("guard"), avatar);
    // Names are compared whole, so a prefix finds nothing.
    EXPECT_EQ(set->FindNpcByName("guar"), nullptr);
    EXPECT_EQ(set->FindNpcByName(nullptr), nullptr);
    EXPECT_EQ(set->FindNpcIndexByName("nobody"), -1);
    EXPECT_EQ(set->FindNpcByTemplateId(9), SGetNpc(avatar));
    // Avatars never stand for a spawn row.
    EXPECT_EQ(set->FindNpcBySpawnRow(4), SGetNpc(low));
    EXPECT_EQ(set->FindNpcBySpawnRow(5), nullptr);
}

TEST_F(NpcSetTest, DistanceBetweenObjects)
{
    const int32_t a = Place(1);
    const int32_t b = Place(2);
    SNpc* na = SGetNpc(a);
    SNpc* nb = SGetNpc(b);
    struct Case {
        int32_t mapA, mapB;
        SPoint3 posA, posB;
        uint64_t expected;
    };
    // The value for objects on different maps, or with only one of them outside every map.
    const uint64_t far = static_cast<uint64_t>(INT64_MAX);
    // Case one: 3² + 4² + 12² = 169. Case five: the gap is 200000, squared 40000000000, which does
    // not fit in 32 bits.
    const Case cases[] = {
        {0, 0, {0, 0, 0}, {3, 4, 12}, 169},
        {-1, -1, {0, 0, 0}, {3, 4, 0}, 25},  // both outside every map
        {0, 1, {0, 0, 0}, {0, 0, 0}, far},
        {-1, 0, {0, 0, 0}, {0, 0, 0}, far},
        {0, 0, {-100000, 0, 0}, {100000, 0, 0}, 40000000000ull},
    };
    for (const Case& c : cases) {
        na->m_nMapIndex = c.mapA;
        nb->m_nMapIndex = c.mapB;
        na->m_pos = c.posA;
        nb->m_pos = c.posB;
        EXPECT_EQ(set->GetDistSq(a, nb), c.expected);
    }
    // An index that names no object gives 0, not the "far away" value.
    EXPECT_EQ(set->GetDistSq(-1, nb), 0u);
    EXPECT_EQ(set->GetDistSq(kNpcPoolSize, nb), 0u);
}

// A movie that knows one role object by id.
class OneRoleMovie final : public SNoWorldMoviesPort {
public:
    // Only FindRoleNpcById answers: it returns the given role when the id matches, and every other
    // member is stubbed.
    explicit OneRoleMovie(SNpc* role) : m_role(role) {}
    bool IsPlaying() override { return true; }
    int32_t GetMovieCfgFlag(int32_t) override { return 0; }
    bool Play(int32_t, const SPoint3&, int32_t) override { return false; }
    void BeginPlay() override {}
    SNpc* FindNpcRole(const char*) override { return nullptr; }
    SNpc* FindRoleNpcById(uint32_t id) override { return id == m_role->m_nId ? m_role : nullptr; }
    void RelinkRoleNpc(const char*) override {}
    void OnSelfRPChged(int32_t, int32_t) override {}

private:
    SNpc* m_role;
};

TEST_F(NpcSetTest, ObjectsOfAMovieFindTheMovieRolesOthersTheView)
{
    const int32_t inView = Place(30);
    const int32_t roleIndex = Place(31);
    SNpc* role = SGetNpc(roleIndex);
    // Marking the record as a movie role makes FindNpcInWorldOf search the movies port instead of
    // the view.
    set->m_ids.erase(31);  // movie roles live outside the id map
    role->m_bMovieRole = 1;
    EXPECT_EQ(set->FindNpcInWorldOf(nullptr, 30), nullptr);
    EXPECT_EQ(set->FindNpcInWorldOf(SGetNpc(inView), 30), SGetNpc(inView));
    // Id 31 was erased from the id map, so an object in the view cannot find it.
    EXPECT_EQ(set->FindNpcInWorldOf(SGetNpc(inView), 31), nullptr);
    // Without a movie module a role finds nothing rather than a world object.
    EXPECT_EQ(set->FindNpcInWorldOf(role, 30), nullptr);
    OneRoleMovie movie(role);
    // The port points at a local object, so it is cleared before the test returns.
    SSetMoviesPort(&movie);
    EXPECT_EQ(set->FindNpcInWorldOf(role, 31), role);
    EXPECT_EQ(set->FindNpcInWorldOf(role, 30), nullptr);
    SSetMoviesPort(nullptr);
}

TEST_F(NpcSetTest, DetachLeavesAnEntryThatNamesAnotherRecord)
{
    const int32_t inView = Place(50);
    const int32_t role = Place(60);
    set->m_ids.erase(60);
    // A role took over the id of an object in view.
    SGetNpc(role)->m_nId = 50;
    set->DestroyNpc(role);
    EXPECT_EQ(set->FindNpcIndex(50), inView);
}

// ---------------------------------------------------------------- hit records

TEST_F(NpcSetTest, HitRecordPoolGrowsByPagesUpToItsCap)
{
    // TakeHitRecord gives nullptr until PrepareHitPool has run, and PrepareHitPool succeeds only
    // the first time.
    EXPECT_EQ(set->TakeHitRecord(), nullptr);  // not prepared
    ASSERT_TRUE(set->PrepareHitPool(2));
    EXPECT_FALSE(set->PrepareHitPool(2));
    std::vector<SHitRecord*> taken;
    for (SHitRecord* r = set->TakeHitRecord(); r != nullptr; r = set->TakeHitRecord())
        taken.push_back(r);
    // Two pages were prepared, and taking stops exactly when both are used up.
    EXPECT_EQ(static_cast<int32_t>(taken.size()), 2 * kHitRecordsPerPage);
    EXPECT_EQ(set->m_hitPages.size(), 2u);
    // A record given back is handed out again, cleared.
    taken[5]->value = 77;
    set->GiveHitRecord(taken[5]);
    SHitRecord* again = set->TakeHitRecord();
    ASSERT_EQ(again, taken[5]);
    EXPECT_EQ(again->value, 0);
    EXPECT_EQ(again->params[9], -1);
    EXPECT_EQ(set->TakeHitRecord(), nullptr);
}

TEST_F(NpcSetTest, PreviewRecordsAreHandedOutCleared)
{
    // The fields are dirtied directly, and the getters hand them back cleared.
    set->m_modParam.values[3] = 9;
    set->m_compParam.values[27] = 4;
    EXPECT_EQ(set->GetModParam()->values[3], 0);
    EXPECT_EQ(set->GetCompParam()->values[27], 0);
}

TEST(NpcSetModule, InitFailsWithoutACore)
{
    // A plain test with no client core: constructing the set registers it as the one SGetNpcSet
    // returns, and Init then fails.
    SNpcSet set;
    EXPECT_EQ(SGetNpcSet(), &set);
    EXPECT_FALSE(set.Init());
}

} // namespace
} // namespace npcsettest
