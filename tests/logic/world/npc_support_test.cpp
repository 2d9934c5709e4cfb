// What holds a world object up after each action step: the ground, nothing
// (it falls, by kind), or another object's dynamic obstacle, which carries
// it as a rider when its template lets it (npcta_barrier_autoflag bit 0x2)
// and pushes it back onto its surface when it has sunk in.
//
// The carrier is a cylinder of radius 100 and height 50 at (5000, 5000, 0);
// the fake geometry's bodies carry what stands on them, so a point on its
// top touches it (1) and a point inside is sunk in (2).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "tests/logic/world/action_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_motion.h"

namespace {

// Templates: 1 a plain object without a body, 2 a body that carries riders,
// 3 a body that does not (bit 0x1 only), 4 a body without the column's bits.
constexpr int32_t kTplPlain = 1;
constexpr int32_t kTplCarrier = 2;
constexpr int32_t kTplNoRide = 3;
constexpr int32_t kTplZero = 4;
constexpr int32_t kTop = 50;
const SPoint3 kCarrierAt{5000, 5000, 0};

class SupportTest : public actiontest::ActionWorld {
protected:
    void SetUp() override
    {
        ActionWorld::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        geometry.bodiesCarry = true;
        ASSERT_TRUE(Rows(postest::kTemplateSlot, gNpcTemplateSetCreator,
                         {{{kNpcTaBarrier, "0"}, {kNpcTaBarrierAutoFlag, "0"}, {kNpcTaSpecialFlag, "0"}},
                          {{kNpcTaBarrier, "1"}, {kNpcTaBarrierAutoFlag, "2"}, {kNpcTaSpecialFlag, "0"}},
                          {{kNpcTaBarrier, "1"}, {kNpcTaBarrierAutoFlag, "1"}, {kNpcTaSpecialFlag, "0"}},
                          {{kNpcTaBarrier, "1"}, {kNpcTaBarrierAutoFlag, "0"}, {kNpcTaSpecialFlag, "0"}}}));
        ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", "40"},
                                 {"npc_figure_walk_distance", "20"},
                                 {"npc_figure_r", "100"},
                                 {"npc_figure_h", std::to_string(kTop)}}}));
    }

    // An object with a registered body of the template's kind.
    SNpc* Body(uint32_t id, int32_t templateId, const SPoint3& pos = kCarrierAt)
    {
        SNpc* npc = Mover(id, pos);
        if (npc == nullptr)
            return nullptr;
        npc->m_nTemplateId = templateId;
        npc->m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
        npc->RegisterObstacle();
        EXPECT_EQ(npc->m_bObstacleRegistered, 1);
        return npc;
    }
    // A plain idle object at `pos` whose next step tests its support.
    SNpc* Rider(uint32_t id, const SPoint3& pos)
    {
        SNpc* npc = Mover(id, pos);
        if (npc == nullptr)
            return nullptr;
        npc->m_nTemplateId = kTplPlain;
        npc->m_action.StopToIdle(1);
        npc->m_action.supportCheckDue = 1;
        return npc;
    }
    // A motion table whose figure 1 has one action, the carrier's bearing
    // animation (151), of 20 frames.
    void BearingMotion()
    {
        std::string names = "name\r\n0\r\n";
        for (int32_t action = 0; action < kBearing; ++action)
            names += "a" + std::to_string(action) + "\r\n";
        names += "bearing\r\n";
        const std::string groups = "action_group_name\r\n0\r\nunarmed\r\n";
        const std::string json = "{\"version\":2,\"groups\":[{\"name\":\"unarmed\",\"actions\":["
                                 "{\"name\":\"bearing\",\"frames\":20,\"move_mode\":0}]}]}";
        zktest::TempDir dir;
        const zktest::CommandResult r = zktest::RunTool("sct_writer.py", {dir / "f.sct"}, json);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string bytes = zktest::ReadFile(dir / "f.sct");
        auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
        const bool parsed = ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size());
        auto* set = static_cast<SNpcMotionSet*>(gNpcMotionSetCreator.Create());
        set->Table().Reset(1);
        if (parsed)
            set->Table().ParseFigureFile(actiontest::kFigureMover, reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), *ani);
        ani->Release();
        ASSERT_TRUE(parsed);
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kNpcMotionName), set));
    }
    static constexpr int32_t kBearing = 151;

    static bool Rides(const SNpc* rider, const SNpc* carrier)
    {
        const SNpcHandle me{rider->m_nId, rider->m_nIndex};
        bool listed = false;
        for (const SNpcHandle& h : carrier->m_riders)
            listed = listed || h == me;
        return rider->m_carrier == (SNpcHandle{carrier->m_nId, carrier->m_nIndex}) && listed;
    }
};

// The point test gives out the body it touched and only a body: the ground
// and the static world give no obstacle, and a body leads to its owner.
TEST_F(SupportTest, PointTestNamesTheBodyTouched)
{
    SNpc* carrier = Body(60, kTplCarrier);
    ASSERT_NE(carrier, nullptr);
    geometry.boxes.push_back(zktest::GeoBox{7000, 7000, 0, 7100, 7100, 100});
    struct Case {
        const char* name;
        SPoint3 pos;
        int32_t state;
        bool body;
    };
    const Case cases[] = {
        {"on its top", {5050, 5000, kTop}, 1, true},
        {"sunk into it", {5050, 5000, 20}, 2, true},
        {"on the ground beside it", {5300, 5000, 0}, 1, false},
        {"inside a box", {7050, 7050, 50}, 1, false},
        {"in the air", {5300, 5000, 300}, 0, false},
    };
    uint32_t id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Rider(++id, c.pos);
        ASSERT_NE(npc, nullptr);
        int32_t obstacle = -1;
        EXPECT_EQ(npc->TestPosBlockState(&obstacle), c.state);
        EXPECT_EQ(npc->GetPosBlockState(), c.state) << "the answer is cached";
        EXPECT_EQ(obstacle, c.body ? carrier->m_obstacle.agent.id : 0);
        EXPECT_EQ(npc->FindObstacleOwner(obstacle), c.body ? carrier : nullptr);
    }
    // An object's own body is never in its way.
    int32_t own = -1;
    EXPECT_EQ(carrier->TestPosBlockState(&own), 1);
    EXPECT_EQ(own, 0);
}

// A body leads to its owner only while that object is in use and the body
// is in the geometry.
TEST_F(SupportTest, StaleBodiesLeadToNoObject)
{
    SNpc* carrier = Body(60, kTplCarrier);
    SNpc* rider = Rider(61, SPoint3{5050, 5000, kTop});
    ASSERT_TRUE(carrier && rider);
    const int32_t handle = carrier->m_obstacle.agent.id;
    ASSERT_NE(handle, 0);
    EXPECT_EQ(rider->FindObstacleOwner(handle), carrier);
    carrier->m_nId = 0;  // its slot no longer holds an object
    EXPECT_EQ(rider->FindObstacleOwner(handle), nullptr);
    carrier->m_nId = 60;
    carrier->UnregisterObstacle();
    EXPECT_EQ(carrier->m_obstacle.agent.id, 0);
    EXPECT_EQ(rider->FindObstacleOwner(handle), nullptr);
    EXPECT_EQ(rider->FindObstacleOwner(0), nullptr);
}

// States 1 and 2 against the obstacle touched, as one table: where the
// object stands, what it rode before, and what the check leaves.
TEST_F(SupportTest, TouchingABodyRidesOnlyACarrier)
{
    enum Before { kNone, kOnCarrier, kOnOther };
    struct Case {
        const char* name;
        int32_t templateId;  // of the body at kCarrierAt
        SPoint3 pos;
        Before before;
        bool rides;        // rides the body afterwards
        bool ridesOther;   // still rides the other carrier
        bool retest;       // tests again at the next step
        SPoint3 after;
    };
    const Case cases[] = {
        {"on a carrier", kTplCarrier, {5050, 5000, kTop}, kNone, true, false, true, {5050, 5000, kTop}},
        {"on a carrier it rides", kTplCarrier, {5050, 5000, kTop}, kOnCarrier, true, false, true,
         {5050, 5000, kTop}},
        {"from another carrier onto this one", kTplCarrier, {5050, 5000, kTop}, kOnOther, true, false, true,
         {5050, 5000, kTop}},
        {"on a body without bit 0x2", kTplNoRide, {5050, 5000, kTop}, kOnOther, false, true, true,
         {5050, 5000, kTop}},
        {"on a body without any bit", kTplZero, {5050, 5000, kTop}, kNone, false, false, true, {5050, 5000, kTop}},
        {"on the ground", kTplCarrier, {5300, 5000, 0}, kOnOther, false, false, false, {5300, 5000, 0}},
        {"sunk into a carrier", kTplCarrier, {5050, 5000, 20}, kNone, false, false, false, {5050, 5000, kTop}},
        {"sunk into a body without bit 0x2", kTplNoRide, {5050, 5000, 20}, kNone, false, false, false,
         {5050, 5000, 20}},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* body = Body(++id, c.templateId);
        SNpc* other = Body(++id, kTplCarrier, SPoint3{9000, 9000, 0});
        SNpc* rider = Rider(++id, c.pos);
        ASSERT_TRUE(body && other && rider);
        if (c.before == kOnCarrier)
            rider->LinkToCarrier(body->m_nIndex);
        if (c.before == kOnOther)
            rider->LinkToCarrier(other->m_nIndex);

        rider->m_action.CheckSupport();
        EXPECT_EQ(Rides(rider, body), c.rides);
        EXPECT_EQ(Rides(rider, other), c.ridesOther);
        EXPECT_EQ(body->m_riders.size(), c.rides ? 1u : 0u) << "listed once";
        EXPECT_EQ(rider->m_action.supportCheckDue, c.retest ? 1u : 0u);
        EXPECT_EQ(rider->m_pos, c.after);

        rider->UnlinkFromCarrier();
        for (SNpc* npc : {body, other, rider}) {
            npc->UnregisterObstacle();
            map->UnlinkNpcFromCell(npc->m_nCellIndex, npc->m_nIndex);
        }
    }
}

// A carrier plays its bearing animation when a rider steps on; the rider
// standing on from step to step does not start it again.
TEST_F(SupportTest, RidingOnLeavesTheBearingAnimationPlaying)
{
    BearingMotion();
    if (HasFatalFailure())
        return;
    SNpc* carrier = Body(60, kTplCarrier);
    SNpc* rider = Rider(61, SPoint3{5050, 5000, kTop});
    ASSERT_TRUE(carrier && rider);
    rider->m_action.CheckSupport();
    ASSERT_TRUE(Rides(rider, carrier));
    EXPECT_EQ(carrier->m_action.GetKind(), npcdo_specialaction);
    EXPECT_EQ(carrier->m_action.motion.action, kBearing);
    Ticks(carrier, 3);
    const int32_t frame = carrier->m_action.motion.frame;
    EXPECT_GT(frame, 0);
    rider->m_action.CheckSupport();
    EXPECT_TRUE(Rides(rider, carrier));
    EXPECT_EQ(carrier->m_action.motion.frame, frame) << "not started again";
}

// A body that belongs to no world object (a bare record in the geometry)
// lets the object step off its carrier, and is tested again every step.
TEST_F(SupportTest, ABodyOfNoObjectStepsOff)
{
    SNpc* other = Body(60, kTplCarrier, SPoint3{9000, 9000, 0});
    SNpc* rider = Rider(61, SPoint3{5050, 5000, kTop});
    ASSERT_TRUE(other && rider);
    SGeoAgent bare;
    bare.pos = kCarrierAt;
    bare.radius = 100;
    bare.height = kTop;
    ASSERT_TRUE(SMapGeometry::AddDynamicObstacle(&map->Geometry, &bare));
    rider->LinkToCarrier(other->m_nIndex);
    rider->m_action.CheckSupport();
    EXPECT_EQ(rider->m_carrier.index, -1);
    EXPECT_TRUE(other->m_riders.empty());
    EXPECT_EQ(rider->m_action.supportCheckDue, 1u);
    SMapGeometry::DestroyDynamicObstacle(&bare, &map->Geometry);
}

// Standing on a body, the object tests its support at every step (the
// carrier may move off); on the ground only when something asks for it.
TEST_F(SupportTest, OnABodyEveryStepTestsAgain)
{
    SNpc* carrier = Body(60, kTplCarrier);
    SNpc* rider = Rider(61, SPoint3{5050, 5000, kTop});
    SNpc* walker = Rider(62, SPoint3{6000, 5000, 0});
    ASSERT_TRUE(carrier && rider && walker);
    const auto tests = [&](const SNpc* npc) {
        size_t n = 0;
        for (const std::string& call : geoLog.Named("Geo::TestPoint"))
            n += call.find("Geo::TestPoint(" + std::to_string(npc->m_pos.x) + ",") == 0 ? 1 : 0;
        return n;
    };
    geoLog.Clear();
    Ticks(rider, 4);
    Ticks(walker, 4);
    EXPECT_EQ(tests(rider), 4u);
    EXPECT_EQ(tests(walker), 1u);
    EXPECT_TRUE(Rides(rider, carrier));
    EXPECT_EQ(carrier->m_riders.size(), 1u) << "riding on, not linked again";

    // The carrier moves away: the next step finds the rider in the air; it
    // steps off and comes down.
    carrier->MoveTo(SPoint3{9000, 9000, 0}, 1);
    rider->MoveTo(SPoint3{5050, 5000, kTop}, 1);  // the carrier took it along; put it back
    Ticks(rider, 1);
    EXPECT_EQ(rider->m_carrier.index, -1);
    EXPECT_TRUE(carrier->m_riders.empty());
    EXPECT_EQ(rider->m_pos.z, 0) << "settled on the ground";
}

// Nothing under the object: it leaves its carrier, then falls by kind. A
// jump comes down once its motion has been stopped on the way.
TEST_F(SupportTest, InTheAirStepsOffAndFallsByKind)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t jumpBlocked;
        int32_t moveMode;  // the motion's mode before the check
        bool falls;        // the fall impulse starts
        bool settles;      // put on the ground
    };
    const Case cases[] = {
        {"idle", npcdo_stand, 0, 0, false, true},
        {"jump stopped on its way", npcdo_jump, 1, 0, true, false},
        {"jump still rising", npcdo_jump, 0, 0, false, false},
        {"state action tracing the ground", npcdo_specialaction, 0, 1, true, false},
        {"state action in its own flight", npcdo_specialaction, 0, 0, false, false},
        {"get-up", npcdo_getup, 0, 1, false, false},
    };
    uint32_t id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* carrier = Body(++id, kTplCarrier, SPoint3{9000, 9000, 0});
        SNpc* npc = Rider(++id, SPoint3{5000, 6000, 300});
        ASSERT_TRUE(carrier && npc);
        npc->LinkToCarrier(carrier->m_nIndex);
        SNpcAction& a = npc->m_action;
        if (c.kind != npcdo_stand)
            a.Begin(c.kind, 0, 0, 0, 0, 0);
        a.body.jump.blocked = c.jumpBlocked;
        a.motion.moveMode = c.moveMode;
        a.supportCheckDue = 1;

        a.CheckSupport();
        EXPECT_EQ(npc->m_carrier.index, -1);
        EXPECT_TRUE(carrier->m_riders.empty());
        EXPECT_EQ(a.motion.moveMode == 2 && a.motion.channels[0].accel[2] < 0, c.falls);
        EXPECT_EQ(npc->m_pos.z, c.settles ? 0 : 300);

        carrier->UnregisterObstacle();
        for (SNpc* o : {carrier, npc})
            map->UnlinkNpcFromCell(o->m_nCellIndex, o->m_nIndex);
    }
}

} // namespace
