// The movement and action messages of world objects, built by the test
// peers' codec and handed to the NPC set: where each one places the object
// and what it asks of the object's action (watched through the action tap,
// so the tests do not depend on the machine's own answers).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sys/clock.h"
#include "tests/logic/world/action_tap_fixture.h"
#include "tests/logic/world/codec_peer.h"
#include "config/skill_tables.h"
#include "tests/logic/world/pos_fixture.h"
#include "tests/logic/world/skill_rows_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Messages in the codec's JSON form ({"msg": N, ...} of the "npc" kind),
// encoded in one run of the peer.
std::vector<Bytes> Encode(const std::vector<std::string>& messages)
{
    return worldtest::EncodeWithPeer("npc_codec.py", "npc", messages);
}

constexpr uint32_t kOther = 21;
constexpr uint32_t kOwn = 1;
constexpr uint32_t kSecond = 22;
const SPoint3 kHome{5000, 5000, 0};

class MoveMsgTest : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        if (HasFatalFailure())
            return;
        if (!Ready())
            GTEST_SKIP() << "world objects could not be made";
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
        MakeMe();
        own = Make(kOwn, kNpcKindAvatar, true);
        other = Make(kOther);
        second = Make(kSecond);
        ASSERT_TRUE(own != nullptr && other != nullptr && second != nullptr);
        ASSERT_TRUE(own->IsOwnAvatar());
        for (SNpc* npc : {own, other, second})
            ASSERT_TRUE(Place(npc, map, kHome));
    }

    // Sends a message in a buffer of exactly its length, so a read past the
    // end is caught by the address sanitizer.
    void Send(const Bytes& m)
    {
        auto exact = std::make_unique<uint8_t[]>(m.size());
        std::memcpy(exact.get(), m.data(), m.size());
        npcs->OnMessage(exact.get(), static_cast<uint32_t>(m.size()));
    }

    // Back home, idle and free (the machine as a fresh slot has it), not
    // lagging, nothing recorded.
    void Reset(SNpc* npc)
    {
        npc->MoveTo(kHome, 0);
        npc->m_action.Init(npc->m_nIndex);
        npc->m_nOutOfStepTime = 0;
        npc->m_nBlockState = -1;
    }

    SMap* map = nullptr;
    SNpc* own = nullptr;
    SNpc* other = nullptr;
    SNpc* second = nullptr;
    worldtest::ActionTapRecorder tap;
    std::vector<std::string>& requests = tap.lines;
};

// What each message asks, for the object in the state the case sets up.
TEST_F(MoveMsgTest, PlacementAndCommandPerId)
{
    struct Case {
        const char* what;
        std::string json;
        int32_t kind = 0;  // the object's current action kind (0 idle)
        int32_t p3 = 0;
        uint32_t p4 = 0;
        std::vector<std::string> want;
        int32_t heavy = 0;  // the stagger plays its heavy animation
    };
    const std::vector<Case> cases = {
        {"38 hurt-away at once without an attacker in view",
         R"({"msg": 38, "id": 21, "x": 5100, "y": 5000, "z": 0, "m1": -40, "m2": 30, "m3": 1, "m4": 9, "v5": 2,)"
         R"( "hurt_type": 243, "v6": 200, "v7": 4, "attacker": 999})",
         0, 0, 0,
         {"npc21 place 5100 5000 0 1", "npc21 hurt -40 30 65540 " + std::to_string(2 | 200 << 8 | 9 << 16 | 2 << 24 |
                                                                                   3u << 28)}},
        {"38 waits for the attacker's cast",
         R"({"msg": 38, "id": 21, "x": 5100, "hurt_type": 2, "attacker": 22, "mark2": 300, "mark1": 2})", 0, 0, 0,
         {"npc21 queued 22 3 2 300 98"}},
        {"39 ends a heavy stagger", R"({"msg": 39, "id": 21})", npcdo_hurt, 1 << 16, 1u << 24,
         {"npc21 hold 3 0 0 0"}, 1},
        {"39 leaves a heavy command the figure staggers lightly", R"({"msg": 39, "id": 21})", npcdo_hurt, 1 << 16,
         1u << 24, {}},
        {"39 leaves a light stagger", R"({"msg": 39, "id": 21})", npcdo_hurt, 0, 1u << 24, {}},
        {"39 leaves a hurt-away", R"({"msg": 39, "id": 21})", npcdo_hurt, 1 << 16, 2u << 24, {}},
        {"40 death at once", R"({"msg": 40, "id": 21, "killer": 22, "x": 5010, "y": 5000, "m1": 1, "m2": 2, "m3": 3, "m4": 7,)"
                             R"( "heading": 100, "type_style": 50})",
         0, 0, 0, {"npc21 place 5010 5000 0 5", "npc21 death 2 7 1 2 3"}},
        {"41 posture", R"({"msg": 41, "id": 21, "heading": 9, "a1": 1, "a2": 2, "x": 5100, "y": 5200, "a3": 3})", 0,
         0, 0, {"npc21 place 5100 5200 0 5", "npc21 command 13 1 2 3 0 0"}},
        {"42 timed turn", R"({"msg": 42, "id": 21, "a1": 300, "a2": 4, "a3": 5, "x": 5100, "y": 5000})", 0, 0, 0,
         {"npc21 place 5100 5000 0 5", "npc21 command 15 300 4 5 0 0"}},
        {"43 run", R"({"msg": 43, "id": 21, "x": 6000, "y": 6100})", 0, 0, 0,
         {"npc21 command 2 6000 6100 0 0 0"}},
        {"43 ignored for the own avatar", R"({"msg": 43, "id": 1, "x": 6000, "y": 6100})", 0, 0, 0, {}},
        {"45 walk, also for the own avatar", R"({"msg": 45, "id": 1, "x": 6000, "y": 6100, "unread": 255})", 0, 0,
         0, {"npc1 command 2 6000 6100 1 0 0"}},
        {"47 second word", R"({"msg": 47, "id": 21, "x": 6000, "y": 6100})", 0, 0, 0,
         {"npc21 command 2 6000 6100 0 1 0"}},
        {"44 carries t", R"({"msg": 44, "id": 21, "x": 6000, "y": 5000, "t": 1000})", 0, 0, 0,
         {"npc21 command 2 6000 5000 0 256000 0"}},
        {"46 walk", R"({"msg": 46, "id": 21, "x": 6000, "y": 5000, "t": 3})", 0, 0, 0,
         {"npc21 command 2 6000 5000 1 768 0"}},
        {"48 second word", R"({"msg": 48, "id": 21, "x": 6000, "y": 5000, "t": 3})", 0, 0, 0,
         {"npc21 command 2 6000 5000 0 769 0"}},
        {"44 no command for the own avatar", R"({"msg": 44, "id": 1, "x": 6000, "y": 5000, "t": 3})", 0, 0, 0, {}},
        {"49 stops a move", R"({"msg": 49, "id": 21})", npcdo_run, 0, 0, {"npc21 idle"}},
        {"49 leaves a cast", R"({"msg": 49, "id": 21})", npcdo_skill, 0, 0, {}},
        {"50 299 units: with the action",
         R"({"msg": 50, "id": 21, "extra_value": 3, "mode": -1, "target": 22, "a4": 7, "z": 0, "x": 5299,)"
         R"( "y": 5000, "skill": 12})",
         0, 0, 0, {"npc21 place 5299 5000 0 5", "npc21 command 3 12 -1 22 7 3"}},
        {"50 300 units: at once", R"({"msg": 50, "id": 21, "mode": -2, "z": 300, "x": 5000, "y": 5000, "skill": 1})",
         0, 0, 0, {"npc21 place 5000 5000 300 1", "npc21 command 3 1 -2 0 0 0"}},
        {"50 in a jump clears the gravity channel", R"({"msg": 50, "id": 21, "x": 5000, "y": 5000, "skill": 1})",
         npcdo_jump, 0, 0,
         {"npc21 place 5000 5000 0 5", "npc21 impulse 0 0 0 0 0 0 0 0 0", "npc21 command 3 1 0 0 0 0"}},
        {"51 at a position, height with its sign",
         R"({"msg": 51, "id": 21, "target": 5, "a4": 6, "extra_value": 9, "z": -20, "x": 5000, "y": 5000,)"
         R"( "skill": 2})",
         0, 0, 0, {"npc21 place 5000 5000 -20 5", "npc21 command 3 2 -2 5 6 9"}},
        {"52 jumps, then casts",
         R"({"msg": 52, "id": 21, "mode": -1, "target": 22, "a4": 1, "z": 0, "j1": 1, "j2": -2, "j3": 30, "j4": 1,)"
         R"( "x": 5000, "y": 5000, "skill": 4})",
         0, 0, 0,
         {"npc21 place 5000 5000 0 5", "npc21 idle", "npc21 command 11 1 -2 30 1 0", "npc21 command 3 4 -1 22 1 0"}},
        {"52 already jumping only casts", R"({"msg": 52, "id": 21, "x": 5000, "y": 5000, "skill": 4})", npcdo_jump,
         0, 0, {"npc21 place 5000 5000 0 5", "npc21 command 3 4 0 0 0 0"}},
        {"58 places without a duration", R"({"msg": 58, "id": 21, "op": 0, "x": 5100, "tx": 9, "duration": 0})", 0,
         0, 0, {"npc21 place 5100 0 0 5"}},
        {"58 approach", R"({"msg": 58, "id": 21, "op": 0, "x": 5100, "y": 5000, "tx": 9, "ty": 8, "tz": 7,)"
                        R"( "duration": 20})",
         0, 0, 0, {"npc21 place 5100 5000 0 5", "npc21 command 14 9 8 7 20 0"}},
        {"58 advances a running approach", R"({"msg": 58, "id": 21, "op": 1, "time": 6})", npcdo_approach, 0, 0,
         {"npc21 approach 1 6"}},
        {"58 ends a running approach", R"({"msg": 58, "id": 21, "op": 2})", npcdo_approach, 0, 0,
         {"npc21 approach 2 -1"}},
        {"58 without an approach", R"({"msg": 58, "id": 21, "op": 1, "time": 6})", 0, 0, 0, {}},
        {"58 unknown operation", R"({"msg": 58, "id": 21, "op": 3})", npcdo_approach, 0, 0, {}},
        {"59 state action",
         R"({"msg": 59, "id": 21, "a1": 40, "b6": 1, "b7": 2, "b8": 3, "b9": 4, "heading": 258, "b12": 5,)"
         R"( "x": 5000, "y": 5000})",
         0, 0, 0,
         {"npc21 place 5000 5000 0 5",
          "npc21 command 7 40 " + std::to_string(100 * 65536 + 258) + " " + std::to_string(4 * 65536 + 3) + " " +
              std::to_string(258 * 256 + 5) + " 0"}},
        {"60 attach", R"({"msg": 60, "id": 21, "holder": 22, "a2": 1, "a3": 2})", 0, 0, 0,
         {"npc21 command 9 22 1 2 0 0"}},
        {"63 jump", R"({"msg": 63, "id": 21, "x": 5000, "y": 5000, "z": 10, "j1": 1, "j2": 2, "j3": 3, "j4": 33})", 0,
         0, 0, {"npc21 place 5000 5000 10 5", "npc21 command 11 1 2 3 258 0"}},
        {"64 outside a jump only moves", R"({"msg": 64, "id": 21, "x": 5000, "y": 5000, "z": 10})", 0, 0, 0,
         {"npc21 place 5000 5000 10 0"}},
        {"64 corrects a jump", R"({"msg": 64, "id": 21, "x": 5000, "y": 5000, "z": 10, "j1": -1, "j3": 5,)"
                               R"( "frame": 4})",
         npcdo_jump, 0, 0,
         {"npc21 place 5000 5000 10 0", "npc21 jumpfix -1 0 5 4", "npc21 place 5000 5000 10 5"}},
        {"68 revive", R"({"msg": 68, "id": 21})", 0, 0, 0, {"npc21 command 6 0 0 0 0 0"}},
        {"76 impulse", R"({"msg": 76, "id": 21, "remaining": 300, "channel": 3, "vx": 1, "vy": -2, "vz": 3,)"
                       R"( "ax": -4, "ay": 5, "az": -6})",
         0, 0, 0, {"npc21 impulse 3 1 -2 3 -4 5 -6 1 300"}},
        {"76 unlimited", R"({"msg": 76, "id": 21, "channel": 0, "vz": 3})", 0, 0, 0,
         {"npc21 impulse 0 0 0 3 0 0 0 0 0"}},
        {"76 channel 4 changes nothing", R"({"msg": 76, "id": 21, "channel": 4, "vz": 3})", 0, 0, 0, {}},
        {"77 reachable point: a move of its distance", R"({"msg": 77, "id": 21, "x": 5000, "y": 5000, "z": 50})", 0,
         0, 0, {"npc21 command 2 5000 5000 0 0 0"}},
        {"77 own avatar is placed", R"({"msg": 77, "id": 1, "x": 5000, "y": 5000, "z": 50})", 0, 0, 0,
         {"npc1 place 5000 5000 50 1"}},
        {"79 far from another action: placed", R"({"msg": 79, "id": 21, "action": 9, "x": 5100, "y": 5000})", 0, 0, 0,
         {"npc21 place 5100 5000 0 1"}},
        {"79 at the far corner of the coordinates: the distance saturates",
         R"({"msg": 79, "id": 21, "action": 9, "x": 2147483647, "y": -2147483648, "z": -2147483648})", 0, 0, 0,
         {"npc21 place 2147483647 -2147483648 -2147483648 1"}},
        {"79 near another action: ignored", R"({"msg": 79, "id": 21, "action": 9, "x": 5099, "y": 5000})", 0, 0, 0,
         {}},
    };
    std::vector<std::string> json;
    for (const Case& c : cases)
        json.push_back(c.json);
    const std::vector<Bytes> bytes = Encode(json);
    ASSERT_EQ(bytes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        for (SNpc* npc : {own, other, second})
            Reset(npc);
        other->m_action.current.kind = c.kind;
        other->m_action.current.p3 = c.p3;
        other->m_action.current.p4 = c.p4;
        other->m_action.body.heavy = c.heavy;
        requests.clear();
        Send(bytes[i]);
        EXPECT_EQ(requests, c.want);
    }
}

// The object's own state decides some messages.
TEST_F(MoveMsgTest, ObjectStateDecides)
{
    const std::vector<Bytes> m = Encode({
        R"({"msg": 40, "id": 21, "killer": 22, "x": 5010, "type_style": 2})",
        R"({"msg": 64, "id": 21, "x": 5200, "y": 5000})",
        R"({"msg": 79, "id": 21, "action": 7, "frame": 3, "x": 5001, "y": 5000, "v1": 1, "v2": -1, "v3": 2})",
        R"({"msg": 63, "id": 1, "heading": 16384, "x": 5000, "y": 5000})",
        R"({"msg": 39, "id": 21})",
    });
    ASSERT_EQ(m.size(), 5u);

    // A killer in the middle of a cast keeps the death for its hit; the
    // killer and the death style are stored all the same.
    second->m_action.current.kind = npcdo_skill;
    ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator,
                                  std::vector<worldtest::Named>(7, skillrows::Skill())));
    ASSERT_NE(second->m_combat.BeginCast(7, 1, -1, other->m_nIndex, 0), 0);
    Send(m[0]);
    EXPECT_EQ(requests, std::vector<std::string>{"npc21 queued 22 4 0 7 0"}) << "hit index 0, skill 7";
    EXPECT_EQ(other->m_nLastAttackerId, kSecond);
    EXPECT_EQ(other->m_pos, kHome);
    second->m_action.current.kind = 0;
    second->m_combat.Reset();
    second->m_combat.Init(second->m_nIndex);

    // A correction pulling an object that stands in a blocked place moves
    // nothing.
    requests.clear();
    other->m_nBlockState = 1;
    other->m_nOutOfStepTime = 5;
    Send(m[1]);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(other->m_pos, kHome);
    EXPECT_EQ(other->m_nOutOfStepTime, 5u);
    other->m_nBlockState = -1;
    Send(m[1]);
    EXPECT_EQ(other->m_pos, (SPoint3{5200, 5000, 0}));
    EXPECT_EQ(other->m_nOutOfStepTime, 0u);

    // The action being played takes the server's frame and velocity.
    requests.clear();
    other->m_action.state.actionId = 7;
    Send(m[2]);
    EXPECT_EQ(requests, (std::vector<std::string>{"npc21 place 5001 5000 0 5", "npc21 resync 3 1 -1 2"}));

    // The own avatar keeps its heading on a jump; others turn.
    requests.clear();
    own->m_nHeading = 0;
    Send(m[3]);
    EXPECT_EQ(own->m_nHeading, 0);
    EXPECT_EQ(requests, (std::vector<std::string>{"npc1 place 5000 5000 0 5", "npc1 command 11 0 0 0 0 0"}));

    // The end of a heavy stagger leaves no down steps to count; a light one
    // keeps its own.
    for (const int32_t heavy : {1, 0}) {
        SCOPED_TRACE(heavy);
        Reset(other);
        other->m_action.current.kind = npcdo_hurt;
        other->m_action.current.p3 = 1 << 16;
        other->m_action.current.p4 = 1u << 24;
        other->m_action.body.heavy = heavy;
        other->m_action.body.downSteps = 12;
        Send(m[4]);
        EXPECT_EQ(other->m_action.body.downSteps, heavy != 0 ? 0 : 12);
    }
}

// Message 44: the third field is the server's distance to the target. Far
// off from ours, an object starts lagging (and keeps the time it started);
// the own avatar never starts, but is cleared like any other.
TEST_F(MoveMsgTest, CheckedMoveTestsTheLag)
{
    struct Case {
        const char* what;
        uint32_t id;
        int32_t t;
        uint32_t before;
        uint32_t after;  // 1: now
    };
    const uint32_t now = plat::TickCount();
    const Case cases[] = {
        {"in step", kOther, 3000, 77, 0},
        {"far behind", kOther, 15000, 0, now},
        {"already lagging", kOther, 15000, 77, 77},
        {"own avatar in step", kOwn, 3000, 77, 0},
        {"own avatar far behind", kOwn, 15000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* npc = c.id == kOwn ? own : other;
        Reset(npc);
        npc->m_nOutOfStepTime = c.before;
        const std::vector<Bytes> m = Encode({R"({"msg": 44, "id": )" + std::to_string(c.id) +
                                             R"(, "x": 8000, "y": 5000, "t": )" + std::to_string(c.t) + "}"});
        ASSERT_EQ(m.size(), 1u);
        Send(m[0]);
        EXPECT_EQ(npc->m_nOutOfStepTime, c.after);
    }
}

// A message cut anywhere changes nothing: no request, no move, no lag
// change.
TEST_F(MoveMsgTest, ShortMessagesAreRejectedWhole)
{
    const std::vector<std::string> json = {
        R"({"msg": 38, "id": 21, "x": 1})",
        R"({"msg": 40, "id": 21, "x": 1})",
        R"({"msg": 41, "id": 21, "x": 1})",
        R"({"msg": 42, "id": 21, "x": 1})",
        R"({"msg": 43, "id": 21, "x": 1})",
        R"({"msg": 44, "id": 21, "x": 1})",
        R"({"msg": 50, "id": 21, "x": 1})",
        R"({"msg": 51, "id": 21, "x": 1})",
        R"({"msg": 52, "id": 21, "x": 1})",
        R"({"msg": 54, "id": 21, "x": 1})",
        R"({"msg": 58, "id": 21, "op": 0, "x": 1, "duration": 5})",
        R"({"msg": 58, "id": 21, "op": 1, "time": 5})",
        R"({"msg": 59, "id": 21, "x": 1})",
        R"({"msg": 60, "id": 21, "holder": 1})",
        R"({"msg": 63, "id": 21, "x": 1})",
        R"({"msg": 64, "id": 21, "x": 1})",
        R"({"msg": 65, "id": 21, "x": 1})",
        R"({"msg": 76, "id": 21, "channel": 1})",
        R"({"msg": 77, "id": 21, "x": 1})",
        R"({"msg": 79, "id": 21, "x": 1})",
    };
    const std::vector<Bytes> messages = Encode(json);
    ASSERT_EQ(messages.size(), json.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        for (size_t cut = 1; cut < messages[i].size(); ++cut) {
            SCOPED_TRACE(json[i] + " cut at " + std::to_string(cut));
            Reset(other);
            other->m_nOutOfStepTime = 9;
            other->m_action.current.kind = npcdo_approach;
            requests.clear();
            Send(Bytes(messages[i].begin(), messages[i].begin() + static_cast<ptrdiff_t>(cut)));
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(other->m_pos, kHome);
            EXPECT_EQ(other->m_nOutOfStepTime, 9u);
        }
    }
}

// Messages that name nobody in view, or an object outside every map, are
// dropped; placing steps of the others do nothing outside a map.
TEST_F(MoveMsgTest, UnknownObjectsAndObjectsOutsideMaps)
{
    const std::vector<Bytes> m = Encode({
        R"({"msg": 41, "id": 99, "x": 1})",
        R"({"msg": 50, "id": 21, "x": 5000, "y": 5000, "skill": 1})",
        R"({"msg": 54, "id": 21, "x": 5000, "y": 5000})",
    });
    ASSERT_EQ(m.size(), 3u);
    Send(m[0]);
    EXPECT_TRUE(requests.empty());
    map->UnlinkNpcFromCell(other->m_nCellIndex, other->m_nIndex);
    other->m_nCellIndex = -1;
    other->m_nMapIndex = -1;
    ASSERT_EQ(other->GetMap(), nullptr);
    Send(m[1]);
    Send(m[2]);
    EXPECT_TRUE(requests.empty());
}

// Landing on a slope tilts the model: the ground is sampled a sixth and a
// third of the figure height ahead and behind. A rise of 60 under both
// points ahead averages to 40 over the 200 units between the two sides,
// a slope of about 2059 in the 65,536-step circle; the same rise behind
// tilts the other way by as much.
TEST_F(MoveMsgTest, LandingTiltsTheModelToTheSlope)
{
    ASSERT_TRUE(NpcFigures({{{"npc_figure_h", "600"}}}));
    struct Case {
        const char* what;
        zktest::GeoBox rise;
        int32_t pitch;  // the skill-turn heading as an angle 0..65535
    };
    const Case cases[] = {
        {"rise ahead", {5050, 4000, -100, 5300, 6000, 60}, 65536 - 2059},
        {"rise behind", {4700, 4000, -100, 4950, 6000, 60}, 2059},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.boxes = {c.rise};
        Reset(other);
        other->m_nHeading = 0;
        other->m_nSync[kSyncBaseFigure] = 1;
        ASSERT_EQ(other->GetFigureHeight(), 600);
        other->AlignPitchToGround();
        EXPECT_NEAR(other->m_nSkillTurnHeading & 0xFFFF, c.pitch, 4);
    }
}

} // namespace
