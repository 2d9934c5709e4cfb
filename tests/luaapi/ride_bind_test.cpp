// Mounts, the mount list and the two viewers as the scripts reach them
// through the client_all package: the mounts' test world (local player 77,
// ride pool, mount and feeding tables, ride skill 12) with the package
// opened on its Lua state.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "control/player_ctrl_mgr.h"
#include "luaapi/client_all.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/world/ride_fixture.h"
#include "world/pet/ride.h"

namespace {

using zkluaapi_test::EvalOn;

// Fixture over the mounts' test world that opens client_all on its Lua state and publishes the
// mount list and both viewers as the globals Rides, Viewer and PetViewer, so each test starts with
// them in place.
class RideBinding : public ridetest::RideWorld {
protected:
    void SetUp() override
    {
        // The base set-up runs first because L() and player come from it.
        RideWorld::SetUp();
        // A fatal failure or skip in the base set-up returns here, so nothing is pushed onto a
        // state that was never built.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The opener must report 1 before any global is put; otherwise the SRide types are unknown
        // to tolua and every call below would fail.
        ASSERT_EQ(client_all_open(L()), 1);
        Put("Rides", &list(), "SRideList");
        Put("Viewer", &player->GetRideViewer(), "SPlayerRideViewer");
        Put("PetViewer", &player->GetCreatureViewer(), "SPlayerCreatureViewer");
    }

    // Wraps an object the C++ side owns as a tolua value of the named type under a Lua global; the
    // object must outlive every script that reads that global.
    void Put(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    // Runs a chunk on the fixture's state; as the expected texts show, several results come back
    // joined by '|' and a raised error comes back as text starting with "ERROR: ".
    std::string Eval(const std::string& text) { return EvalOn(L(), text); }

    // A mount of the template put straight into the list.
    SRide* AddRide(uint32_t id, int32_t templateId)
    {
        // Creates the mount owned by the list with the given template; the expectation flags a
        // failed create without stopping the test, and the caller's ASSERT_NE then stops it.
        SRide* ride = SRide::Create(id, &list(), templateId, -1);
        EXPECT_NE(ride, nullptr);
        // A mount the list refuses is handed back to the pool at once so it is not left live, and
        // the caller sees nullptr.
        if (ride != nullptr && !list().AddRide(ride)) {
            SRide::Release(ride);
            return nullptr;
        }
        return ride;
    }
};

// One script chunk and the exact text Eval must return for it.
struct EvalCase {
    const char* lua;
    const char* expected;
};

TEST_F(RideBinding, MountValuesAndNumbers)
{
    // 0x80000009 is 2^31 + 9 = 2147483657, above the signed 32-bit range; GetID must give it back
    // unsigned.
    SRide* ride = AddRide(0x80000009u, 1);
    ASSERT_NE(ride, nullptr);
    // The speed is read as a percentage by integer division: 12345 / 100 = 123.
    ride->accs[kRideAccSpeed].final = 12345;
    // The attack values are 10, 20, … by index, so index 5 reads 60 and the expected score of 210
    // equals 10 + 20 + … + 60; a fractional index 5.9 reads index 5, NaN reads index 0, and
    // 4294967297 wraps to index 1 (20).
    for (int32_t i = 0; i < kRideAtkAttrCount; ++i)
        ride->accs[kRideAccAtkAttr0 + i].final = 10 * (i + 1);
    // 2^53 + 1 has no double of its own: the nearest is 2^53.
    ride->exp = (int64_t{1} << 53) + 1;
    // Events raised while the mount was being built are dropped.
    ClearEvents();
    // Published only after the values above are set, because the cases read the live object.
    Put("R", ride, "SRide");
    const EvalCase cases[] = {
        {"return R:GetID()", "2147483657"},
        {"return R:GetName(), R:GetTemplateId(), R:GetOriginalName()", "Horse|1|Horse"},
        {"return tostring(R:GetExp() == 2^53)", "true"},
        {"return R:GetSpeed(), R:GetSpeedP()", "12345|123"},
        {"return R:GetAtkAttrVal(0), R:GetAtkAttrVal(5), R:GetAtkAttrVal(5.9)", "10|60|60"},
        {"return R:GetAtkAttrVal(6), R:GetAtkAttrVal(-1), R:GetAtkAttrVal(0/0)", "0|0|10"},
        {"return R:GetAtkAttrVal(4294967296 + 1)", "20"},
        {"return R:GetAtkAttrName(6), R:GetAtkAttrName(-1)", "|"},
        {"return R:CalcValueScore()", "210"},
        {"return R:ChkFalg(2), R:ChkFalg(1), R:ChkFalg(-1)", "1|0|1"},
        {"return R:IsLocked(), R:IsBind()", "0|0"},
        {"return R:GetSkillNum(), R:GetSkillByIdx(0)", "0|nil"},
        {"return tostring(R:GetAtkAttrGrowVal(0) == R:GetAtkAttrGrowVal(0.5))", "true"},
        {"return R:GetAtkAttrGrowVal(nil)",
         "ERROR: error in function 'GetAtkAttrGrowVal'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"return R:GetAtkAttrGrowVal(1, 2)",
         "ERROR: error in function 'GetAtkAttrGrowVal'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"return SRide.GetLv(nil)", "ERROR: invalid 'self' in function 'GetLv'"},
        {"return Rides.GetRideCnt(nil)", "ERROR: invalid 'self' in function 'GetRideCnt'"},
        // The calls that the binding adapts name the Lua function too.
        {"return SRide.GetExp(nil)", "ERROR: invalid 'self' in function 'GetExp'"},
        {"return SRide.GetExpLimit(nil)", "ERROR: invalid 'self' in function 'GetExpLimit'"},
        {"return SRide.Rename(nil, 'x')", "ERROR: invalid 'self' in function 'Rename'"},
        {"return Rides.GetFeedItem(nil, 0)", "ERROR: invalid 'self' in function 'GetFeedItem'"},
        {"return Rides.GetCurFeedSucRate(nil, 0)", "ERROR: invalid 'self' in function 'GetCurFeedSucRate'"},
        {"return Rides.ReqFeed(nil, 0)", "ERROR: invalid 'self' in function 'ReqFeed'"},
        {"return tostring(Rides:FindRideByID(2147483657) == R), Rides:FindRideByID(-1)", "true|nil"},
    };
    // Each case is checked on its own, and the chunk is printed when it fails.
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;
    // -150 / 100 gives -1 and not -2, so the percentage truncates toward zero.
    ride->accs[kRideAccSpeed].final = -150;
    EXPECT_EQ(Eval("return R:GetSpeedP()"), "-1");
    // With template 0, colour and log permission both read 0.
    ride->unary[kRideUnaryTemplate] = 0;
    EXPECT_EQ(Eval("return R:GetColor(), R:CanRecordLog()"), "0|0");
}

// An empty name is ignored and raises no event; a long name is cut to 31 characters and raises
// exactly one change event.
TEST_F(RideBinding, RenameSkipsAnEmptyName)
{
    // Template 2 gives the mount the name Mule.
    SRide* ride = AddRide(9, 2);
    ASSERT_NE(ride, nullptr);
    Put("R", ride, "SRide");
    ClearEvents();
    EXPECT_EQ(Eval("R:Rename('') return R:GetName()"), "Mule");
    EXPECT_TRUE(Events().empty());
    // 40 characters, 9 more than the 31 the name keeps.
    const std::string forty(40, 'n');
    EXPECT_EQ(Eval("R:Rename('" + forty + "') return R:GetName()"), std::string(31, 'n'));
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRideEvent.OnRideChged ride9"});
}

// The list's counts and tables, and the purchase requests, which leave the ride count unchanged
// and put no frame on the connection.
TEST_F(RideBinding, ListTablesAndDoNothingCalls)
{
    const EvalCase cases[] = {
        {"return Rides:GetRideCnt(), Rides:GetMaxRideCnt()", "0|3"},
        {"return Rides:GetFeedP(0), Rides:GetFeedP(-1), Rides:GetFeedP(1.5)", "0|0|-1"},
        {"return Rides:GetTmpIcon(1), Rides:GetTmpIcon(0), Rides:GetTmpIcon(4)", "horse.png||"},
        {"return Rides:GetCurActivatedRide(), Rides:GetCurFeedCost(), Rides:GetCurFeedSucRate(7)", "nil|0|0"},
        {"Rides:ReqBuyReviveItem(1) Rides:ReqBuyFeedItem(1) return Rides:GetRideCnt()", "0"},
        {"return Rides:ReqBuyFeedItem()",
         "ERROR: error in function 'ReqBuyFeedItem'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"return Rides:GetReviveItem(3)", "nil"},
        {"return Rides:BeginIterRides(), Rides:IterNextRides()", "nil|nil"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;
    // None of the calls above may have sent anything.
    EXPECT_TRUE(Sent().empty());
}

// A mount value kept after the mount left the list reads the pool's object,
// and a walk over the list stays on the list when it changes under it.
TEST_F(RideBinding, DestroyedMountsAndWalksStaySafe)
{
    // Mounts 3, 5 and 7, all of template 2, so the walk below meets them in that order.
    for (uint32_t id : {3u, 5u, 7u})
        ASSERT_NE(AddRide(id, 2), nullptr);
    // Mount 5 gets two skills so that the script value b can be told apart from the other mounts.
    SRide* five = list().FindRideByID(5);
    five->skills = {4, 6};
    // a holds mount 3 and b holds mount 5 after the walk's first two steps.
    EXPECT_EQ(Eval("a = Rides:BeginIterRides() b = Rides:IterNextRides() return a:GetID(), b:GetSkillNum()"), "3|2");
    // Mount 5 is destroyed while both the walk and b still refer to it.
    Eval("Rides:Destroy(5)");
    EXPECT_EQ(list().GetRideCnt(), 2);
    // b now reads zero skills and no skill at index 1.
    EXPECT_EQ(Eval("return b:GetSkillNum(), b:GetSkillByIdx(1)"), "0|nil");
    // The walk continues after the destroyed mount's id.
    EXPECT_EQ(Eval("return Rides:IterNextRides():GetID(), Rides:IterNextRides()"), "7|nil");
    // Once the walk has ended, further steps stay nil.
    EXPECT_EQ(Eval("return Rides:IterNextRides()"), "nil");
    // Emptied between two calls, the walk ends.
    EXPECT_EQ(Eval("return Rides:BeginIterRides():GetID()"), "3");
    Eval("Rides:Destroy(3) Rides:Destroy(7)");
    EXPECT_EQ(Eval("return Rides:IterNextRides(), Rides:GetRideCnt()"), "nil|0");
    // The pool's live count is back at the fixture's baseline, so every destroyed or released
    // mount went back to the pool.
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools);
}

// The server-side handlers: activation picks a mount by id, and a rename from the server keeps the
// old name when the new one is empty.
TEST_F(RideBinding, ActivationByIdAndRenameByTheServer)
{
    ASSERT_NE(AddRide(4, 2), nullptr);
    ClearEvents();
    EXPECT_EQ(Eval("Rides:ProcessActiveRide(4) return Rides:GetCurActivatedRide():GetID()"), "4");
    // An unknown id clears the active mount.
    EXPECT_EQ(Eval("Rides:ProcessActiveRide(99) return Rides:GetCurActivatedRide()"), "nil");
    // The empty rename on the next line leaves this name "Dun" in place.
    EXPECT_EQ(Eval("Rides:ProcessRename(4, 'Dun') return Rides:FindRideByID(4):GetName()"), "Dun");
    EXPECT_EQ(Eval("Rides:ProcessRename(4, '') return Rides:FindRideByID(4):GetName()"), "Dun");
}

// The control world of the summon: it records which skill the control
// module looks up, and has none, so nothing further happens.
class SummonWorld : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;
    // Each lookup is logged with its skill id before it answers that the skill does not exist.
    bool SkillTemplateExists(uint32_t skill) override
    {
        log.Add("SkillTemplateExists", skill);
        return false;
    }
};

// The summon reaches the ride skill, 12, through the control module only when a manager exists,
// and it takes no arguments.
TEST_F(RideBinding, SummonCastsTheRideSkillThroughTheControlModule)
{
    // Without a control module the summon does nothing.
    EXPECT_EQ(Eval("Rides:ReqSummon() return 0"), "0");
    // The fake control world is scoped to this test, and constructing the manager makes a control
    // module present for the second summon.
    zktest::CallLog calls;
    SummonWorld world(calls);
    ctrltest::ScopedCtrlWorld scoped(&world);
    SClientPlayerCtrMgr ctrl;
    EXPECT_EQ(Eval("Rides:ReqSummon() return 0"), "0");
    // Exactly one lookup, for skill 12: the first summon, made with no module, looked up nothing.
    EXPECT_EQ(calls.Named("SkillTemplateExists"), std::vector<std::string>{"SkillTemplateExists(12)"});
    // A summon given an extra argument fails its argument check, so it adds no lookup and the
    // count stays at 1.
    EXPECT_EQ(Eval("return Rides:ReqSummon(1)"),
              "ERROR: error in function 'ReqSummon'.\n     argument #2 is 'number'; '[no object]' expected.\n");
    EXPECT_EQ(calls.Count("SkillTemplateExists"), 1u);
}

} // namespace
