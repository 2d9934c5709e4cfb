// The missile module and record: creation, the end of a missile and its
// fade-out, lifetimes, the caster's neighbourhood and the small operations.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "tests/logic/skill/missle_fixture.h"

namespace {

using missiletest::MissileTest;
using missiletest::Named;
using missiletest::Tpl;

// Exercises the missile set and its missile records against a loaded map. Each test builds
// templates through the fixture, creates missiles with Make or CreateMissle, drives set->Tick(),
// and then reads the pool's live count, the id map m_ids, the missile's cell and the logged
// graphics calls and skill events. kAlongX is a direction of length 65,536 along +x, the same
// scale the casting tests use for unit directions.
const SPoint3 kAlongX{65536, 0, 0};

// A missile that stays where it is: speed 0, no barrier, no object tests.
Named Still(const Named& extra = {})
{
    // Collide range 100 is the distance the end test uses to tell open air from a barrier. Effects
    // 1, 2, 4 and 5 carry distinct names, so the end tests can tell the fly, end, hit and wall
    // effects apart in the log.
    const Named row{{"missle_desc", "bolt"},        {"missle_move_kind", "1"},      {"missle_ignore_barrier", "1"},
              {"missle_colide_range", "100"}, {"missle_lifetime", "20000"},   {"missle_startwaittime", "0"},
              {"missle_mcolide_flag", "80"},  {"missle_represent_flag", "0"}, {"missle_ef_1", "fly.sfx"},
              {"missle_ef_2", "end.sfx"},     {"missle_ef_4", "hit.sfx"},     {"missle_ef_5", "wall.sfx"},
              {"missle_speed", "0"}};
    // Callers pass extra cells to change single columns, such as the lifetime or the represent
    // flag.
    return missiletest::WithCells(row, extra);
}

class MissleSetTest : public MissileTest {};

TEST_F(MissleSetTest, CreationRefusesWhatCannotBeAMissile)
{
    ASSERT_TRUE(Templates({Still()}));
    // This first missile with id 7 must succeed, so that the duplicate-id case has something to
    // clash with and the live count and m_ids both stay at 1 in every failing case.
    ASSERT_GE(set->CreateMissle(Tpl(0), map->SlotIndex, 1000, 1000, 0, 7), 0);
    const struct {
        int32_t templateId;
        int32_t mapSlot;
        int32_t x;
        int32_t id;
        const char* what;
    } cases[] = {
        {Tpl(0), map->SlotIndex, 1000, 7, "an id already in use"},
        {Tpl(0), 1, 1000, 8, "a map slot without a map"},
        {Tpl(5), map->SlotIndex, 1000, 8, "a template without a row"},
        {0, map->SlotIndex, 1000, 8, "template 0"},
        {Tpl(0), map->SlotIndex, 20000, 8, "a position outside the grid"},
    };
    // Each refused creation must answer -1 and leave the pool and the id map exactly as they were.
    // No slot may be taken and no id registered.
    for (const auto& c : cases) {
        EXPECT_EQ(set->CreateMissle(c.templateId, c.mapSlot, c.x, 1000, 0, c.id), -1) << c.what;
        EXPECT_EQ(g_Missles.GetLiveCount(), 1) << c.what;
        EXPECT_EQ(set->m_ids.size(), 1u) << c.what;
    }
}

TEST_F(MissleSetTest, AMissileInTheGridIsFoundByIdAndByCell)
{
    ASSERT_TRUE(Templates({Still()}));
    // A negative id is accepted as an ordinary key.
    const int32_t index = set->CreateMissle(Tpl(0), map->SlotIndex, 5000, 9000, 0, -3);
    ASSERT_GE(index, 0);
    EXPECT_EQ(set->FindMissleIndex(-3), index);
    const SMissle* m = set->FindMissle(-3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nCellIndex, map->GetCellIndex({5000, 9000, 0}));
    // The missile is the first and only entry of its cell's list.
    EXPECT_EQ(map->Cell(m->m_nCellIndex)->Missles.Find(index), 0);
    // Destroying a missile removes its id, unlinks it from its cell and frees its pool slot. The
    // three checks below cover each of these.
    set->DestroyMissle(index);
    EXPECT_EQ(set->FindMissle(-3), nullptr);
    EXPECT_EQ(map->Cell(map->GetCellIndex({5000, 9000, 0}))->Missles.Size(), 0);
    EXPECT_EQ(g_Missles.GetLiveCount(), 0);
}

TEST_F(MissleSetTest, AFinishedMissileStaysFortyOneTicks)
{
    ASSERT_TRUE(Templates({Still()}));
    SMissle* m = Make(Tpl(0), {5000, 9000, 0}, kAlongX, -1, 4);
    ASSERT_NE(m, nullptr);
    // End operation 2 only marks the missile finished. It stays findable while it fades out: 40
    // ticks later it is still there, and the 41st tick removes it.
    m->OnEndMsg(2, 0);
    EXPECT_EQ(m->m_bFinished, 1);
    for (int32_t i = 0; i < 40; ++i)
        set->Tick();
    EXPECT_NE(set->FindMissle(4), nullptr);
    set->Tick();
    EXPECT_EQ(set->FindMissle(4), nullptr);
    EXPECT_EQ(g_Missles.GetLiveCount(), 0);
}

TEST_F(MissleSetTest, LifetimesCountFromTheLaunch)
{
    // The four templates have lifetimes -1, 0, 0 after a start wait of 150, and 100.
    ASSERT_TRUE(Templates({Still({{"missle_lifetime", "-1"}}), Still({{"missle_lifetime", "0"}}),
                           Still({{"missle_lifetime", "0"}, {"missle_startwaittime", "150"}}),
                           Still({{"missle_lifetime", "100"}})}));
    const struct {
        int32_t templateId;
        int32_t endsAtTick;  // 0: never within the run
    } cases[] = {{Tpl(0), 0}, {Tpl(1), 1}, {Tpl(2), 4}, {Tpl(3), 3}};
    int32_t id = 1;
    for (const auto& c : cases) {
        SMissle* m = Make(c.templateId, {5000, 9000, 0}, kAlongX, -1, id++);
        ASSERT_NE(m, nullptr);
        int32_t ticks = 0;
        // The 300-tick cap stops the loop for an endless missile, so 300 stands for "never".
        while (m->m_nState != kMissleEnded && ticks < 300) {
            set->Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.endsAtTick == 0 ? 300 : c.endsAtTick) << c.templateId;
        // Each case destroys its missile, so the next one starts from an empty set.
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleSetTest, AMissileFarFromItsCasterEndsWithItsEndEffect)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Still()}));
    SNpc* caster = Npc(100, {1000, 1000, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    // Cells are 4,096 wide: one cell apart stays, two cells apart ends.
    SMissle* near = Make(Tpl(0), {5000, 5000, 0}, kAlongX, caster->m_nIndex, 1);
    // With 4,096-wide cells the caster at (1000,1000) is in cell (0,0). The near missile at
    // (5000,5000) is in cell (1,1), one cell away, and the far one at (9000,1000) is in cell
    // (2,0), two cells away.
    SMissle* far = Make(Tpl(0), {9000, 1000, 0}, kAlongX, caster->m_nIndex, 2);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    // Creation effects are cleared so that only what this tick plays is counted.
    log.Clear();
    set->Tick();
    EXPECT_EQ(near->m_nState, kMissleFlying);
    EXPECT_EQ(far->m_nState, kMissleEnded);
    int32_t endEffects = 0;
    for (const std::string& c : log.Named("IGraphic::CreateEffect"))
        endEffects += c.find("end.sfx") != std::string::npos ? 1 : 0;
    // Only the far missile ends, and it plays the end effect once. The near one plays none.
    EXPECT_EQ(endEffects, 1);
}

TEST_F(MissleSetTest, TheHeadMarkerShowsAtLaunchAndGoesAtTheEnd)
{
    // Represent flag 8 on template 0 gives the head marker; template 1 has flag 0.
    ASSERT_TRUE(Templates({Still({{"missle_represent_flag", "8"}}), Still()}));
    SMissle* marked = Make(Tpl(0), {5000, 9000, 0}, kAlongX, -1, 11);
    SMissle* plain = Make(Tpl(1), {5000, 9000, 0}, kAlongX, -1, 12);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(plain, nullptr);
    // Events from creation are dropped so that only the first tick's output is compared.
    ClearEvents();
    set->Tick();
    // The event carries the missile id, its body handle, the description "bolt" and 1 for shown.
    // The unmarked missile sends nothing on this tick.
    const std::string shown =
        "OnSkillEvent.MissleHeadShow 11 " + std::to_string(static_cast<uint32_t>(marked->m_Body.m_nHandle)) + " bolt 1";
    EXPECT_EQ(Events(), (std::vector<std::string>{shown}));
    ClearEvents();
    // Ending sends a head event with a trailing 0 for each missile, the unmarked one included. The
    // events come in the order the ends are called: 12 first, then 11.
    plain->OnEndMsg(1, 300);
    marked->OnEndMsg(0, 0);
    const auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("OnSkillEvent.MissleHeadShow 12 ", 0), 0u) << events[0];
    EXPECT_EQ(events[0].substr(events[0].size() - 7), " bolt 0");
    EXPECT_EQ(events[1].rfind("OnSkillEvent.MissleHeadShow 11 ", 0), 0u) << events[1];
}

TEST_F(MissleSetTest, EndOperationsPlayTheirEffects)
{
    ASSERT_TRUE(Templates({Still()}));
    // The flat ground is at height 0: 500 is in the open, 50 (closer than
    // 100) counts as a barrier.
    const struct {
        int32_t op;
        int32_t z;
        const char* effect;  // null: none
        bool ends;
    } cases[] = {{0, 500, "hit.sfx", true}, {0, 50, "wall.sfx", true}, {1, 500, "end.sfx", true},
                 {2, 500, "end.sfx", true}, {3, 500, nullptr, false}};
    int32_t id = 1;
    // Operation 0 chooses hit or wall by the height above the ground. Operations 1 and 2 play the
    // end effect, and operation 3 plays nothing and leaves the missile flying.
    for (const auto& c : cases) {
        SMissle* m = Make(Tpl(0), {5000, 9000, c.z}, kAlongX, -1, id++);
        ASSERT_NE(m, nullptr);
        // The missile is launched before the log is cleared, so its fly effect is not counted with
        // the end's effects.
        m->Launch();
        log.Clear();
        m->OnEndMsg(c.op, 0);
        std::vector<std::string> effects;
        for (const std::string& call : log.Named("IGraphic::CreateEffect"))
            effects.push_back(call);
        EXPECT_EQ(effects.size(), c.effect != nullptr ? 1u : 0u) << c.op << " " << c.z;
        // The guard keeps a case that produced no effect from indexing an empty vector; its size
        // check has already failed.
        if (c.effect != nullptr && !effects.empty()) {
            EXPECT_NE(effects[0].find(c.effect), std::string::npos) << c.op << " " << c.z;
        }
        EXPECT_EQ(m->m_nState == kMissleEnded, c.ends) << c.op << " " << c.z;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleSetTest, SmallOperationsKeepTheirBounds)
{
    ASSERT_TRUE(Templates({Still({{"missle_speed", "2000"}})}));
    SMissle* m = Make(Tpl(0), {5000, 9000, 0}, kAlongX, -1);
    ASSERT_NE(m, nullptr);

    const struct {
        int32_t hitHeight, range, radius;
    } radii[] = {{-1, 200, 200}, {-1, 0, 80}, {-1, 30, 48}, {10, 500, 48}, {300, 0, 300}};
    for (const auto& c : radii) {
        m->m_nHitHeight = c.hitHeight;
        m->m_nCollideRange = c.range;
        EXPECT_EQ(m->GetHitRadius(), c.radius) << c.hitHeight << " " << c.range;
    }

    const struct {
        int32_t start, delta, sum;
    } angles[] = {{60000, 5536, 65536}, {60000, 5537, 1}, {100, -200, 65436}, {0, 0, 0}};
    for (const auto& c : angles) {
        m->m_nPathYaw = c.start;
        m->SetPathAngles(c.delta, 0, 0);
        EXPECT_EQ(m->m_nPathYaw, c.sum) << c.start << " " << c.delta;
    }

    const struct {
        int32_t wait, delta, after;
    } waits[] = {{5, -10, 0}, {5, 3, 8}, {-1, 10, -1}};
    for (const auto& c : waits) {
        m->m_nStartWait = c.wait;
        m->AdjustStartWait(c.delta);
        EXPECT_EQ(m->m_nStartWait, c.after) << c.wait << " " << c.delta;
    }

    // The template speed is 100 a step: +50 scales by 1.5.
    m->m_nSpeed = 100;
    m->m_nZSpeed = 40;
    // A +50 percent change scales each speed by 150/100: 100 becomes 150 and 40 becomes 60. Path
    // scale entry 0 records the new 150.
    m->ScaleSpeed(50);
    EXPECT_EQ(m->m_nSpeed, 150);
    EXPECT_EQ(m->m_nZSpeed, 60);
    EXPECT_EQ(m->m_aPathScale[0], 150);
}

TEST_F(MissleSetTest, CastSerialsSkipZero)
{
    // From 65534 the next serial is 65535, and after that the count passes over 0 to 1.
    set->m_nCastSerial = 65534;
    EXPECT_EQ(set->NextCastSerial(), 65535);
    EXPECT_EQ(set->NextCastSerial(), 1);
    EXPECT_EQ(set->NextCastSerial(), 2);
}

TEST_F(MissleSetTest, InitTicksTheModuleEvery50Ms)
{
    const SFrameScheduler& scheduler = core->GetScheduler();
    // Both scans keep the last group holding a callback whose context is the set. -1 before Init
    // means the set is not registered yet.
    int32_t group = -1;
    for (int32_t g = 0; g < SFrameScheduler::kGroupCount; ++g)
        for (const auto& callback : scheduler.GetGroup(g).callbacks)
            if (callback.context == set.get())
                group = g;
    EXPECT_EQ(group, -1);
    ASSERT_TRUE(set->Init());
    for (int32_t g = 0; g < SFrameScheduler::kGroupCount; ++g)
        for (const auto& callback : scheduler.GetGroup(g).callbacks)
            if (callback.context == set.get())
                group = g;
    ASSERT_GE(group, 0);
    // After Init the set's callback sits in a group whose interval is 50 ms.
    EXPECT_EQ(SFrameScheduler::kGroupIntervals[group], 50);
}

} // namespace
