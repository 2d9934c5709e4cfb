// The skill manager's missile messages, built by the test peers' codec:
// 90 and 92 to 96, their layouts cut short, and the wait of a missile for
// a caster that is not in view yet.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/skill/missle_fixture.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using missiletest::MissileTest;
using missiletest::Named;
using missiletest::Tpl;

// Turns JSON message descriptions into bytes through the Python codec peer and hands them to the
// missile set's OnSkillMsg, whose 1 or 0 says whether a message was taken. SetUp, after the
// fixture's, skips when the NPC pool is missing, installs two Still templates and places the local
// avatar. Tests then look missiles up by id with FindMissle to check what a message set, or run
// set->Tick to see a created missile wait for a caster not yet in view. kCasterId is the caster id
// every created missile names.
constexpr uint32_t kCasterId = 900;

// Template row whose speed 0 and path yaw 100 differ from the message values, so the tests can
// tell which a missile took.
Named Still(const Named& extra = {})
{
    const Named row{{"missle_desc", "bolt"},        {"missle_move_kind", "1"},      {"missle_ignore_barrier", "1"},
              {"missle_colide_range", "100"}, {"missle_lifetime", "20000"},   {"missle_startwaittime", "0"},
              {"missle_mcolide_flag", "80"},  {"missle_represent_flag", "0"}, {"missle_ef_1", "fly.sfx"},
              {"missle_speed", "0"},          {"missle_com_moveline_yaw", "100"}};
    return missiletest::WithCells(row, extra);
}

// One encoded message per description, in the same order.
std::vector<std::vector<uint8_t>> Encode(const std::vector<std::string>& messages)
{
    return worldtest::EncodeWithPeer("missile_codec.py", "missile", messages);
}

class MissleMsgTest : public MissileTest {
protected:
    void SetUp() override
    {
        MissileTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!poolReady)
            GTEST_SKIP() << "the NPC pool could not be made";
        // The second template differs only by a negative start wait.
        ASSERT_TRUE(Templates({Still(), Still({{"missle_startwaittime", "-100"}})}));
        ASSERT_NE(Me({5000, 5000, 0}), nullptr);
    }
    int Apply(const std::vector<uint8_t>& msg)
    {
        return set->OnSkillMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    }
    // Message 92 for missile `id` at (5000, 6000, 100) flying along x.
    static std::string Create(int32_t id, const std::string& more = "")
    {
        return "{\"msg\": 92, \"id\": " + std::to_string(id) + ", \"template\": 1, \"skill\": 7, \"x\": 5000, " +
               "\"y\": 6000, \"z\": 100, \"dir\": [65536, 0, 0], \"speed\": 40, \"zspeed\": -3, \"caster\": " +
               std::to_string(kCasterId) + ", \"tick\": 2" + more + "}";
    }
};

TEST_F(MissleMsgTest, MessagesShorterThanTheirLayoutChangeNothing)
{
    ASSERT_EQ(Apply(Encode({Create(5)})[0]), 1);
    SMissle* m = set->FindMissle(5);
    ASSERT_NE(m, nullptr);
    const SPoint3 pos = m->m_Pos;
    // Entries with a cut value are shortened messages and must be refused; the whole ones among
    // them are taken.
    const struct {
        std::string json;
        int accepted;
    } cases[] = {
        {Create(6, ", \"cut\": 46"), 0},
        {Create(6), 1},
        {"{\"msg\": 90, \"id\": 5, \"x\": 1, \"cut\": 16}", 0},
        {"{\"msg\": 90, \"id\": 5, \"x\": 1}", 1},
        {"{\"msg\": 93, \"id\": 7, \"template\": 1, \"x\": 5000, \"y\": 6000, \"cut\": 51}", 0},
        {"{\"msg\": 94, \"id\": 5, \"x\": 6000, \"y\": 6000, \"cut\": 26}", 0},
        {"{\"msg\": 96, \"id\": 5, \"speed\": 9, \"cut\": 21}", 0},
        {"{\"msg\": 95, \"id\": 5, \"op\": 0, \"cut\": 5}", 0},
        {"{\"msg\": 95, \"id\": 5, \"op\": 1, \"npc\": 3, \"cut\": 9}", 0},
        {"{\"msg\": 95, \"id\": 5, \"op\": 1, \"npc\": 3, \"cut\": 6}", 0},
    };
    std::vector<std::string> json;
    for (const auto& c : cases)
        json.push_back(c.json);
    const auto encoded = Encode(json);
    // Sizes must agree before results are paired with cases by index.
    ASSERT_EQ(encoded.size(), std::size(cases));
    for (size_t i = 0; i < encoded.size(); ++i)
        EXPECT_EQ(Apply(encoded[i]), cases[i].accepted) << cases[i].json;
    // Only the whole 92 made a missile; missile 5 kept its place, speed and
    // life.
    EXPECT_EQ(set->m_ids.size(), 2u);
    EXPECT_EQ(set->FindMissle(7), nullptr);
    EXPECT_EQ(m->m_Pos, pos);
    EXPECT_EQ(m->m_nSpeed, 40);
    EXPECT_EQ(m->m_nState, kMisslePlaced);
    // A whole 95 of operation 1 ends it.
    EXPECT_EQ(Apply(Encode({"{\"msg\": 95, \"id\": 5, \"op\": 1, \"npc\": 3}"})[0]), 1);
    EXPECT_EQ(m->m_nState, kMissleEnded);
}

TEST_F(MissleMsgTest, ACreatedMissileTakesTheMessagesValues)
{
    // The caster is in view before the message, so the set can resolve its pool index at once.
    SNpc* caster = Npc(kCasterId, {5000, 6500, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    ASSERT_EQ(Apply(Encode({Create(5)})[0]), 1);
    const SMissle* m = set->FindMissle(5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_Pos, (SPoint3{5000, 6000, 100}));
    EXPECT_EQ(m->m_Dir, (SPoint3{65536, 0, 0}));
    EXPECT_EQ(m->m_nYaw, 0);
    EXPECT_EQ(m->m_nSpeed, 40);
    EXPECT_EQ(m->m_nZSpeed, -3);
    EXPECT_EQ(m->m_nTick, 2);
    EXPECT_EQ(m->m_nSkillId, 7);
    EXPECT_EQ(m->m_nCasterId, kCasterId);
    EXPECT_EQ(m->m_nCasterIndex, caster->m_nIndex);
    // No follow target: id 0 and index -1.
    EXPECT_EQ(m->m_nFollowId, 0u);
    EXPECT_EQ(m->m_nFollowIndex, -1);
    // No skill table: the filter of a skill without a row.
    EXPECT_EQ(m->m_nTargetFilter, 10);
    EXPECT_EQ(m->m_bWaitingSync, 1);
    EXPECT_EQ(m->m_nState, kMisslePlaced);
}

TEST_F(MissleMsgTest, ASecondCreateReplacesTheMissileAndKeepsItsAttachOffset)
{
    ASSERT_EQ(Apply(Encode({Create(5)})[0]), 1);
    // An offset set after creation, to see whether a replacement carries it.
    set->FindMissle(5)->m_AttachOffset = {1, 2, 3};
    // Template 2 starts with a negative wait, which becomes 0.
    const auto again = Encode({"{\"msg\": 92, \"id\": 5, \"template\": 2, \"x\": 7000, \"y\": 6000}",
                               "{\"msg\": 93, \"id\": 5, \"template\": 1, \"x\": 7000, \"y\": 6000}"});
    ASSERT_EQ(Apply(again[0]), 1);
    // One id and one live pool slot: the replacement removed the old missile instead of adding a
    // second.
    EXPECT_EQ(set->m_ids.size(), 1u);
    EXPECT_EQ(g_Missles.GetLiveCount(), 1);
    SMissle* m = set->FindMissle(5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nTemplateId, Tpl(1));
    EXPECT_EQ(m->m_Pos.x, 7000);
    EXPECT_EQ(m->m_AttachOffset, (SPoint3{1, 2, 3}));
    EXPECT_EQ(m->m_nStartWait, 0);
    // Message 93 replaces it without carrying the offset.
    ASSERT_EQ(Apply(again[1]), 1);
    // Looked up again, since message 93 replaced the missile.
    m = set->FindMissle(5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_AttachOffset, (SPoint3{0, 0, 0}));
}

TEST_F(MissleMsgTest, CreateByAnglesAimsBySineAndCosineAndPlacesOnThePath)
{
    ASSERT_EQ(Apply(Encode({"{\"msg\": 93, \"id\": 9, \"template\": 1, \"skill\": 3, \"tick\": 12, "
                            "\"yaw\": 16384, \"pitch\": 0, \"roll\": 300, \"x\": 5000, \"y\": 6000, \"z\": 50, "
                            "\"sums\": [1, -2, 3], \"branch\": 255, \"segment\": 4, \"limits\": 0}"})[0]),
              1);
    const SMissle* m = set->FindMissle(9);
    ASSERT_NE(m, nullptr);
    // (sine, cosine, tangent) of the angles: a quarter turn points along x.
    EXPECT_EQ(m->m_Dir, (SPoint3{g_MathUtility.Sin(16384), g_MathUtility.Cos(16384), g_MathUtility.Tan(0)}));
    EXPECT_EQ(m->m_nYaw, g_MathUtility.GetAngle(m->m_Dir.x, m->m_Dir.y));
    EXPECT_EQ(m->m_nTick, 12);
    // The message's angles replace the template's (yaw 100 there).
    EXPECT_EQ(m->m_nPathYaw, 16384);
    EXPECT_EQ(m->m_nPathPitch, 0);
    EXPECT_EQ(m->m_nPathRoll, 300);
    // The branch byte 255 reads back as -1.
    EXPECT_EQ(m->m_nPathBranch, -1);
    EXPECT_EQ(m->m_nPathSegment, 4);
    EXPECT_EQ(m->m_aPathSums[1], -2);
    EXPECT_EQ(m->m_bSpeedLimits, 0);
    EXPECT_EQ(m->m_Pos, (SPoint3{5000, 6000, 50}));
}

TEST_F(MissleMsgTest, PlaceAndSpeedMessagesChangeAnExistingMissile)
{
    ASSERT_EQ(Apply(Encode({Create(5)})[0]), 1);
    // Messages 94 and 96 for id 5, then both for id 6, which was never created.
    const auto msgs = Encode({"{\"msg\": 94, \"id\": 5, \"x\": 9000, \"y\": 6000, \"z\": 10, \"sums\": [4, 5, 6], "
                              "\"branch\": 2, \"segment\": 7, \"limits\": 0}",
                              "{\"msg\": 96, \"id\": 5, \"speed\": -12, \"zspeed\": 8, \"limits\": 1}",
                              "{\"msg\": 94, \"id\": 6, \"x\": 1}", "{\"msg\": 96, \"id\": 6, \"speed\": 1}"});
    SMissle* m = set->FindMissle(5);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(Apply(msgs[0]), 1);
    EXPECT_EQ(m->m_Pos, (SPoint3{9000, 6000, 10}));
    EXPECT_EQ(m->m_nPathBranch, 2);
    EXPECT_EQ(m->m_nPathSegment, 7);
    EXPECT_EQ(m->m_aPathSums[2], 6);
    EXPECT_EQ(m->m_bSpeedLimits, 0);
    ASSERT_EQ(Apply(msgs[1]), 1);
    // A negative speed is taken as given.
    EXPECT_EQ(m->m_nSpeed, -12);
    EXPECT_EQ(m->m_nZSpeed, 8);
    EXPECT_EQ(m->m_bSpeedLimits, 1);
    // The speed message relinked the missile to the cell of its new place.
    EXPECT_EQ(m->m_nCellIndex, map->GetCellIndex({9000, 6000, 10}));
    // No missile 6 exists, so both are refused.
    EXPECT_EQ(Apply(msgs[2]), 0);
    EXPECT_EQ(Apply(msgs[3]), 0);
}

TEST_F(MissleMsgTest, AMissileWaitsUpTo200StepsForItsCasterAndCatchesUp)
{
    // Each case lets a created missile tick `waits` times without its caster, then brings the
    // caster into view or not and ticks once more.
    const struct {
        int32_t waits;      // ticks before the caster comes into view
        bool casterComes;
        int32_t tick;       // the missile's step count afterwards
        int32_t state;
    } cases[] = {
        {5, true, 2 + 5, kMissleFlying},
        {200, true, 2 + 200, kMissleFlying},
        {200, false, 2, kMissleEnded},
    };
    // Level flight, so the 200 steps stay above the ground.
    const std::vector<uint8_t> create = Encode({Create(5, ", \"zspeed\": 0")})[0];
    for (const auto& c : cases) {
        ASSERT_EQ(Apply(create), 1);
        SMissle* m = set->FindMissle(5);
        ASSERT_NE(m, nullptr);
        for (int32_t i = 0; i < c.waits; ++i)
            set->Tick();
        // While waiting, the step count stays at the message's 2 and the missile stays placed.
        EXPECT_EQ(m->m_nTick, 2) << c.waits;
        EXPECT_EQ(m->m_nState, kMisslePlaced) << c.waits;
        SNpc* caster = c.casterComes ? Npc(kCasterId, {5000, 6500, 0}, missiletest::kCasterCamp, kNpcKindPlain)
                                     : nullptr;
        set->Tick();
        // With the caster, one tick catches the count up to 2 plus the ticks waited; without it
        // after 200, the missile ends with its count still 2.
        EXPECT_EQ(m->m_nTick, c.tick) << c.waits << " " << c.casterComes;
        EXPECT_EQ(m->m_nState, c.state) << c.waits << " " << c.casterComes;
        set->DestroyMissle(m->m_nPoolIndex);
        if (caster != nullptr) {
            EXPECT_EQ(m->m_bWaitingSync, 0) << c.waits;
            // The caster leaves the pool and the id map, so the next case starts with it out of
            // view.
            npcs->DestroyNpc(caster->m_nIndex);
            npcs->m_ids.erase(kCasterId);
        }
    }
}

} // namespace
