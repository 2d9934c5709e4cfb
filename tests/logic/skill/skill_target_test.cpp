// Aiming a cast: the automatic target, the target triple of the local
// player's casts, and the reach of a skill from its cast motion's hit
// points.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skill/skill.h"
#include "skill/skill_check.h"
#include "sys/clock.h"
#include "tests/logic/skill/skill_fixture.h"
#include "tests/logic/world/motion_fixture.h"
#include "world/npc/npc_motion.h"

namespace {

using skilltest::Row;
using skilltest::SkillRow;

// Adds nothing to the positioned-world fixture; the aiming tests share its world, its tables and
// its At helper.
class SkillTargetTest : public skilltest::SkillPosWorld {};

// Candidates come from the caster's cell, then its neighbours; the nearest
// in the quarter-turn sector ahead wins, the first visited on a tie.
TEST_F(SkillTargetTest, AutomaticTargetIsTheNearestAhead)
{
    Skills({SkillRow()});  // range 500: candidates up to 1,000 away
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);
    SNpc* caster = At(1, SPoint3{4090, 5000, 0}, kNpcKindAvatar, 1);
    SNpc* neighbour = At(2, SPoint3{4390, 5400, 0});  // cell to the east, 500 away
    SNpc* own = At(3, SPoint3{4090, 5500, 0});        // the caster's cell, 500 away
    SNpc* behind = At(4, SPoint3{4090, 4700, 0});
    // The friend shares the caster's last argument, 1, and stands only 100 ahead, the nearest of
    // all, yet it is never the answer in any check below.
    SNpc* friendNpc = At(5, SPoint3{4090, 5100, 0}, kNpcKindPlain, 1);
    // At 1,100 straight ahead this one lies past the 1,000 limit, so it never wins, even once
    // everything else is gone.
    SNpc* far = At(6, SPoint3{4090, 6100, 0});
    ASSERT_TRUE(caster && neighbour && own && behind && friendNpc && far);
    // 16384 is a quarter of the 65536 full turn the shapes below use, so 3 * north (49152) faces
    // the opposite way, toward smaller y.
    const int32_t north = 16384;

    // own is 500 straight ahead and neighbour is 300 east and 400 ahead, also 500 away; both
    // squared distances are 250,000, so only the order the cells are visited in separates them.
    EXPECT_EQ(caster->GetDistSqTo(own), caster->GetDistSqTo(neighbour));
    EXPECT_EQ(caster->m_nCellIndex, own->m_nCellIndex);
    EXPECT_NE(caster->m_nCellIndex, neighbour->m_nCellIndex);
    EXPECT_EQ(skill->FindAutoTarget(caster->m_nIndex, north), own->m_nIndex) << "tie: own cell first";
    // neighbour moves to (300, 800) off, about 854 away, and own comes to 100 ahead but 501 up;
    // own would be the nearest, so the answer shows the height limit.
    neighbour->m_pos.y = 5800;
    own->m_pos = SPoint3{4090, 5100, 501};
    EXPECT_EQ(skill->FindAutoTarget(caster->m_nIndex, north), neighbour->m_nIndex) << "too high above";
    own->m_pos.z = 500;
    EXPECT_EQ(skill->FindAutoTarget(caster->m_nIndex, north), own->m_nIndex) << "500 up is allowed";
    // With own at 500 up and accepted again, marking it destroyed drops it and the farther
    // neighbour wins.
    own->m_nDestroy = 1;
    EXPECT_EQ(skill->FindAutoTarget(caster->m_nIndex, north), neighbour->m_nIndex) << "marked for destruction";
    // Facing south only behind, 300 away, lies in the sector ahead; neighbour and own are then
    // behind the caster.
    EXPECT_EQ(skill->FindAutoTarget(caster->m_nIndex, 3 * north), behind->m_nIndex) << "facing south";
    neighbour->m_nDestroy = 1;
    // own and neighbour are destroyed, behind is behind the caster when facing north, far is 1,100
    // away and the friend is excluded, so no candidate is left.
    EXPECT_EQ(skill->FindAutoTarget(caster->m_nIndex, north), -1) << "only the friend and one too far left";
    // An invalid caster index gives -1 as well.
    EXPECT_EQ(skill->FindAutoTarget(-1, north), -1);
}

// ResolveCastTarget fills a kind, a value, an extra word and an aim flag for the local player's
// cast, or returns a nonzero answer (1 or the target-needed string id) whose outputs are not
// checked.
TEST_F(SkillTargetTest, TargetTripleOfALocalCast)
{
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar, 1);
    SNpc* enemy = At(2, SPoint3{5000, 5300, 0});
    SNpc* friendNpc = At(3, SPoint3{5300, 5000, 0}, kNpcKindPlain, 1);
    ASSERT_TRUE(caster && enemy && friendNpc);
    // The defaults before the own player's aim takes over (that aim has its
    // own tests with the world objects).
    caster->m_nPlayerSlot = 1;
    // A direction-style cast returns this heading, 100, unchanged as its value.
    caster->m_nHeading = 100;
    // Passed only to the cases marked withGround; a position-style skill returns its three
    // coordinates as kind, value and extra.
    const SPoint3 ground{5300, 5000, 40};
    // The angle for the enemy's offset (0, 300) from the caster; an NPC target carries it shifted
    // into the upper 16 bits of extra.
    const int32_t north = g_MathUtility.GetAngle(0, 300);
    // In value, -2 stands for the enemy's index and -1 for the caster's, resolved after the call
    // because the indexes are known only at run time.
    const struct {
        const char* what;
        Row row;
        SNpc* selected;
        bool withGround;
        int32_t answer, kind, value, extra;
    } cases[] = {
        {"enemy selected", SkillRow(), enemy, false, 0, kSkillTargetNpc, -2, north << 16},
        {"friend selected, no ground point", SkillRow(), friendNpc, false, kSkillStringTargetNeeded, 0, 0, 0},
        {"friend selected, the skill may aim at its caster", SkillRow({{kSkillAttrTarget, "11"}}), friendNpc,
         false, 0, kSkillTargetNpc, -1, 0},
        {"nothing selected, automatic target toward the ground point", SkillRow(), nullptr, true,
         kSkillStringTargetNeeded, 0, 0, 0},
        {"position skill without a point", SkillRow({{kSkillAttrStyle, "3"}}), nullptr, false, 1, 0, 0, 0},
        {"position skill", SkillRow({{kSkillAttrStyle, "3"}}), nullptr, true, 0, 5300, 5000, 40},
        {"direction skill keeps the own heading", SkillRow({{kSkillAttrStyle, "2"}}), nullptr, false, 0,
         kSkillTargetDirection, 100, 0},
        {"act style 1 cannot be aimed", SkillRow({{kSkillAttrActStyle, "1"}}), enemy, false, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skills({c.row});
        SSkill* skill = NewSkill(1);
        ASSERT_NE(skill, nullptr);
        int32_t kind = 0;
        int32_t value = 0;
        int32_t extra = 0;
        // -5 is a sentinel: each accepted case must overwrite the aim with 0.
        int32_t aim = -5;
        const int32_t answer = skill->ResolveCastTarget(caster, c.selected, c.withGround ? &ground : nullptr, &kind,
                                                        &value, &extra, &aim);
        EXPECT_EQ(answer, c.answer);
        // On a refusal the outputs are not part of the result, so only the answer is checked.
        if (answer != 0)
            continue;
        const int32_t expectValue = c.value == -2 ? enemy->m_nIndex : c.value == -1 ? caster->m_nIndex : c.value;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(value, expectValue);
        EXPECT_EQ(extra, c.extra);
        EXPECT_EQ(aim, 0);
    }
}

// Skill reach from the hit points of the caster's cast motion (cast action
// 0 plays action 66).
class SkillReachTest : public skilltest::SkillPosWorld {
protected:
    // Builds one hit point as JSON for the motion installer: the kind goes under key "526" and e1
    // to e4 under the next four keys, 4 apart; more is spliced into the same i32 object and must
    // start with a comma.
    static std::string Hit(int32_t kind, int32_t e1, int32_t e2, int32_t e3, int32_t e4, const std::string& more = "")
    {
        return "{\"i32\":{\"526\":" + std::to_string(kind) + ",\"530\":" + std::to_string(e1) +
               ",\"534\":" + std::to_string(e2) + ",\"538\":" + std::to_string(e3) + ",\"542\":" +
               std::to_string(e4) + more + "}}";
    }
    // Installs action 66 with these hit points and key frames; the tests below reinstall it per
    // case and expect the new hit points to take effect.
    void Motion(const std::vector<std::string>& hits, const std::string& keys = "[]")
    {
        std::string list;
        // Joins the records with commas and no leading separator, giving the body of a JSON array.
        for (size_t i = 0; i < hits.size(); ++i)
            list += (i ? "," : "") + hits[i];
        motiontest::InstallMotions(tables, 1, {motiontest::ActId(66, 10, "\"hits\":[" + list + "],\"keys\":" + keys)});
    }
    SNpc* Caster()
    {
        // One figure row with radius 20 and height 180; the height is what an attack height below
        // 1 falls back to. On failure the helper returns null so the calling test's ASSERT_NE
        // stops it.
        if (!Rows(postest::kFigureSlot, gNpcFigureSetCreator, {{{kNpcFigureR, "20"}, {kNpcFigureH, "180"}}})) {
            ADD_FAILURE() << "figure table";
            return nullptr;
        }
        SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindPlain, 1);
        if (caster != nullptr) {
            // The caster's figure inputs; attribute 59 part 3 at 100 is later raised to 200 to
            // show the source offset scaling with the model.
            caster->m_nSync[kSyncBaseFigure] = 1;
            caster->m_attrs[59].parts[3] = 100;
        }
        return caster;
    }
};

TEST_F(SkillReachTest, AttackRadiusAndShapeByHitPointKind)
{
    // Five hit points, index 0 to 4, of kinds 1, 2, 4, 0 and 3; the kind 0 record holds 999s that
    // must show up nowhere in its shape.
    Motion({Hit(1, 300, 150, 200, 0, ",\"8\":100,\"28\":1000"), Hit(2, 120, 4000, 600, 0), Hit(4, 50, 700, 90, 3000),
            Hit(0, 999, 999, 999, 999), Hit(3, 250, 0, 0, 0)});
    // Filter parameters 11 and 22 become the width and inner radius wherever a hit point gives
    // none; attack height 0 defers to the figure's 180.
    Skills({SkillRow({{kSkillAttrFilterParam1, "11"},
                      {kSkillAttrFilterParam2, "22"},
                      {kSkillAttrAttackH, "0"},
                      {kSkillAttrCastAction, "0"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);
    SNpc* caster = Caster();
    ASSERT_NE(caster, nullptr);
    // The radius bonus 10 lands on every nonzero reach; as the table's numbers show, the width
    // bonus 5 lands on kind 2 and the angle bonus 7 on the width of kinds 1 and 4.
    skill->m_words[kSkillWordRadiusBonus] = 10;
    skill->m_words[kSkillWordWidthBonus] = 5;
    skill->m_words[kSkillWordAngleBonus] = 7;

    // Worked rows: kind 1 reaches 300 + 10, height 150, width 200 + 7, offset 1000 from key "28";
    // kind 2 reaches 600 + 10, height 120, width 4000 + 5; kind 4 reaches 700 + 10, height 90,
    // width 3000 + 7, inner 50; kind 3 reaches 250 + 10 with the columns' 11 and 22; kind 0
    // reaches 0. A missing index 9 falls back to the column radius 500 + 10.
    const struct {
        int32_t index;
        int32_t attackRadius;
        int32_t answer, reach, height, width, inner, offset;
    } cases[] = {
        {0, 310, 2, 310, 150, 207, 22, 1000},
        {1, 610, 1, 610, 120, 4005, 22, 0},
        {2, 710, 2, 710, 90, 3007, 50, 0},
        {3, 0, 0, 0, 180, 11, 22, 0},
        {4, 260, 0, 260, 180, 11, 22, 0},
        // No such hit point: the columns, the filter type as the answer.
        {9, 510, 1, 510, 180, 11, 22, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // CalcAttackRadius must agree with the reach GetHitPointShape writes for the same index.
        EXPECT_EQ(skill->CalcAttackRadius(caster, c.index), c.attackRadius);
        SSkillArea area;
        int32_t reach = 0;
        int32_t height = 0;
        SPoint3 source = caster->m_pos;
        // Heading 5 goes straight into the area; the answer is 2 for kinds 1 and 4, 1 for kind 2
        // and for the missing index, 0 for kinds 0 and 3.
        EXPECT_EQ(skill->GetHitPointShape(caster->m_nIndex, c.index, 5, &area, &reach, &height, &source), c.answer);
        EXPECT_EQ(reach, c.reach);
        EXPECT_EQ(height, c.height) << "an attack height below 1 reads the figure's";
        EXPECT_EQ(area.width, c.width);
        EXPECT_EQ(area.innerRadius, c.inner);
        EXPECT_EQ(area.heading, 5);
        EXPECT_EQ(area.headingOffset, c.offset);
    }

    // The hit point's source offset turns with the caster and scales with
    // its model.
    caster->m_nHeading = 16384;
    // Facing a quarter turn with model value 200, the source of hit point 0 must land 200 toward
    // +y, at (5000, 5200), within 1 for rounding.
    caster->m_attrs[59].parts[3] = 200;
    SSkillArea area;
    int32_t reach = 0;
    int32_t height = 0;
    SPoint3 source = caster->m_pos;
    // Only the source is checked here; hit point 0 is the record carrying the extra keys.
    skill->GetHitPointShape(caster->m_nIndex, 0, 0, &area, &reach, &height, &source);
    EXPECT_NEAR(source.x, 5000, 1);
    EXPECT_NEAR(source.y, 5200, 1);
}

TEST_F(SkillReachTest, AffectedAreaWalksTheKeyFrames)
{
    // One kind 3 hit point of radius 250 on frame 4, and key frames 2, 4 and 5 whose second values
    // are 30, 5 and 1000; frame 5 lies past the hit and must not count.
    Motion({Hit(3, 250, 0, 0, 0, ",\"0\":4")}, "[[2, 30, 0, 0, 0, 0, 0], [4, 5, 0, 0, 0, 0, 0], [5, 1000, 0, 0, 0, 0, 0]]");
    // Attack height 60 is read from the column here rather than from the figure, and filter type 0
    // replaces the default.
    Skills({SkillRow({{kSkillAttrAttackH, "60"}, {kSkillAttrCastAction, "0"}, {kSkillAttrFilterType, "0"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);
    SNpc* caster = Caster();
    ASSERT_NE(caster, nullptr);
    int32_t height = 0;
    int32_t radius = 0;
    int32_t angle = 0;
    skill->GetAffectShape(&height, &radius, &angle, caster);
    EXPECT_EQ(radius, 250 + 30 + 5) << "key frames up to the hit's frame 4 add their x";
    EXPECT_EQ(height, 60);
    // A kind 3 hit point covers the full turn, 65536.
    EXPECT_EQ(angle, 65536);
    // Without a caster no motion is read.
    skill->GetAffectShape(&height, &radius, &angle, nullptr);
    EXPECT_EQ(radius, 500) << "without a caster: the column alone";
}


// The missile slots of hit point 0: flight distance by the templates'
// per-step units, capped and shortened by 100 above 200.
class SkillMissleReachTest : public SkillReachTest {
protected:
    // Builds the missile template table from rows, parses it and links its records to the motion
    // table, so the motion must be installed first. On failure the table is released before the
    // assertion returns from the helper.
    void Missles(const std::vector<Row>& rows)
    {
        ILogicCfg* t = gMissleTemplateSetCreator.Create();
        auto* set = static_cast<SMissleTemplateSet*>(t);
        set->SetText(cfgtest::Dup(cfgtest::TabText(gMissleTemplateSetCreator, rows)), true);
        const bool parsed = set->STabConfigHelper::Parse(nullptr) && set->BuildRecords(SGetMotionTable());
        if (!parsed)
            t->Release();
        ASSERT_TRUE(parsed);
        ASSERT_TRUE(tables.Install(skilltest::kMissleSlot, t));
    }
    // A straight flyer with no acceleration or vertical speed; the cases below read its flight as
    // lifetime times speed, capped by maxDist. Entries in more override any column.
    static Row Flying(const char* lifetimeMs, const char* speedPerSecond, const char* maxDist, Row more = {})
    {
        Row row = {{kMissleMoveKind, "1"},        {kMissleFollowStyle, "0"}, {kMissleLifetime, lifetimeMs},
                   {kMissleSpeed, speedPerSecond}, {kMissleAccelerate, "0"},  {kMissleZSpeed, "0"},
                   {kMissleZAcceleration, "0"},    {kMissleMaxFlyedDist, maxDist}};
        for (const auto& [k, v] : more)
            row[k] = v;
        return row;
    }
    // Slot k's template id goes under i32 key 111 + 41k and its enhancement condition under u8 key
    // 111 + 41k + 40: slot 0 is key 111, slot 1 key 152 with its condition at 192. The hit point
    // itself is kind 3 with radius 250.
    static std::string HitWithSlots(const std::vector<std::pair<int32_t, int32_t>>& slots,
                                    const std::vector<std::pair<int32_t, int32_t>>& conds = {})
    {
        std::string i32 = "\"526\":3,\"530\":250";
        for (const auto& [k, id] : slots)
            i32 += ",\"" + std::to_string(111 + 41 * k) + "\":" + std::to_string(id);
        std::string u8;
        for (const auto& [k, cond] : conds)
            u8 += (u8.empty() ? "" : ",") + std::string("\"") + std::to_string(111 + 41 * k + 40) + "\":" +
                  std::to_string(cond);
        return "{\"i32\":{" + i32 + "},\"u8\":{" + u8 + "}}";
    }
};

TEST_F(SkillMissleReachTest, LongestFlightOfTheSlots)
{
    SNpc* caster = Caster();
    ASSERT_NE(caster, nullptr);
    // Missile id 3 in the skill row is what slot value 26 resolves to.
    Skills({SkillRow({{kSkillAttrCastAction, "0"}, {kSkillAttrMissleId, "3"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);
    // Templates are ids 1 to 5 in row order. Id 1: 1000 ms at 400/s is 400, less 100 gives 300. Id
    // 3: 800 capped at 500, less 100 gives 400. Id 4: 2000 capped at 2000 gives 1900. Id 5: 200 is
    // not above 200 and stays. Id 2 has move kind 4 and counts 0.
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> slots;
        std::vector<std::pair<int32_t, int32_t>> conds;
        int32_t enhanceMask;
        int32_t reach;
    } cases[] = {
        {"20 steps of 20", {{0, 1}}, {}, 0, 300},
        {"the longest slot; empty slots skipped", {{0, 1}, {2, 3}}, {}, 0, 400},
        {"a long flight held to its maximum distance", {{0, 4}}, {}, 0, 1900},
        {"26 names the skill's own missile", {{0, 26}}, {}, 0, 400},
        {"class 1 is not counted", {{0, 2}}, {}, 0, 0},
        {"a slot of an enhancement the skill lacks", {{0, 1}, {1, 3}}, {{1, 4}}, 0, 300},
        {"a slot of an enhancement the skill has", {{0, 1}, {1, 3}}, {{1, 4}}, 0x2, 400},
        {"a missile without a template makes it 0", {{0, 3}, {3, 9}}, {}, 0, 0},
        {"short flights are not shortened", {{0, 5}}, {}, 0, 200},
    };
    // Installed before the templates, whose parsing links against the motion table; each case then
    // reinstalls its own hit point.
    Motion({HitWithSlots({})});
    Missles({Flying("1000", "400", "10000"),
             Flying("1000", "400", "10000", {{kMissleMoveKind, "4"}, {kMissleFollowSelectType, "0"}}),
             Flying("2000", "400", "500"), Flying("5000", "400", "2000"), Flying("500", "400", "10000")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Motion({HitWithSlots(c.slots, c.conds)});
        // Slot 1's condition 4 counts under mask 0x2 and not under mask 0.
        skill->m_words[kSkillWordEnhanceMask] = c.enhanceMask;
        EXPECT_EQ(skill->CalcMissleReach(caster), c.reach);
    }
}

// Keep the last capsule and target the sweep hook saw; returning true makes every hooked sweep a
// hit.
SSkillSweepCapsule g_swept;
int32_t g_sweepTarget = -1;
bool RecordSweep(SMap*, const SSkillSweepCapsule& capsule, int32_t target)
{
    g_swept = capsule;
    g_sweepTarget = target;
    return true;
}

TEST_F(SkillMissleReachTest, LocalHitTest)
{
    SNpc* caster = Caster();
    SNpc* target = At(2, SPoint3{5200, 5000, 0});
    ASSERT_TRUE(caster && target);
    Skills({SkillRow({{kSkillAttrCastAction, "0"}, {kSkillAttrHurtLand, "1"}})});
    Motion({HitWithSlots({{0, 1}})});  // sphere of 250 around the caster, and one missile
    // Collision range 0 and missile height 30 lead to the capsule's 80 radius and its centre
    // raised by 30.
    Missles({Flying("1000", "400", "10000", {{kMissleColideRange, "0"}, {kMissleMColideZ, "-1"}, {kMissleHight, "30"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);

    // The target at 200 lies inside the 250 hit sphere.
    EXPECT_TRUE(skill->TestHitTarget(caster, target, kSkillTargetNpc, target->m_nIndex, 0));
    target->m_nDestroy = 1;
    EXPECT_FALSE(skill->TestHitTarget(caster, target, kSkillTargetNpc, target->m_nIndex, 0));
    target->m_nDestroy = 0;
    // At 260 the target lies past the 250 sphere.
    target->SetPositionRaw(SPoint3{5260, 5000, 0}, 0, 0);
    EXPECT_FALSE(skill->TestHitTarget(caster, target, kSkillTargetNpc, target->m_nIndex, 0))
        << "out of the hit point's reach; without a sweep the missile reaches nothing";

    SSetSkillSweepHook(RecordSweep);
    // A direction cast whose value 4000 is the heading and whose last argument 20000 is the pitch.
    EXPECT_TRUE(skill->TestHitTarget(caster, target, kSkillTargetDirection, 4000, 20000));
    // Cleared at once so no later test sees the hook.
    SSetSkillSweepHook(nullptr);
    EXPECT_EQ(g_sweepTarget, target->m_nIndex);
    EXPECT_EQ(g_swept.halfLength, 150) << "flight 300, halved";
    EXPECT_EQ(g_swept.radius, 80) << "a collision range below 1 reads 80";
    EXPECT_EQ(g_swept.halfHeight, 40) << "the radius, halved";
    EXPECT_EQ(g_swept.heading, 4000) << "a direction cast sweeps along its heading";
    EXPECT_EQ(g_swept.pitch, 65535 - 16384) << "pitch 20,000 held to a quarter turn";
    EXPECT_EQ(g_swept.center, (SPoint3{5000, 5000, 30})) << "the caster's place raised by the missile's height";
}

// Without a hook the map's geometry answers the sweep: only an overlap that
// names the target's own body reaches it.
TEST_F(SkillMissleReachTest, GeometrySweepReachesOnlyTheTargetsBody)
{
    SNpc* caster = Caster();
    SNpc* target = At(2, SPoint3{5260, 5000, 0});  // out of the hit point's reach
    ASSERT_TRUE(caster && target);
    Skills({SkillRow({{kSkillAttrCastAction, "0"}, {kSkillAttrHurtLand, "1"}})});
    Motion({HitWithSlots({{0, 1}})});
    Missles({Flying("1000", "400", "10000", {{kMissleColideRange, "0"}, {kMissleMColideZ, "-1"}, {kMissleHight, "30"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);
    // Each case sets the target's body id and scripts the overlap answer and hit value; only
    // answer 1 with a hit value equal to a nonzero body id counts as a hit.
    struct Case {
        const char* what;
        int32_t body;
        int32_t answer;
        int32_t hitValue;
        bool hit;
    };
    for (const Case& c : {Case{"nothing overlapped", 77, 0, 77, false}, Case{"another body", 77, 1, 78, false},
                          Case{"the target's body", 77, 1, 77, true},
                          Case{"a target without a body in the geometry", 0, 1, 0, false}}) {
        SCOPED_TRACE(c.what);
        target->m_obstacle.agent.id = c.body;
        SGeoResult result;
        result.hitValue = c.hitValue;
        geometry.Script("Overlap", c.answer, result);
        EXPECT_EQ(skill->TestHitTarget(caster, target, kSkillTargetNpc, target->m_nIndex, 0), c.hit);
    }
    // Restores the body id the last case changed.
    target->m_obstacle.agent.id = 0;
}

// A missile that starts on the ground sweeps from the ground's height;
// where no ground is found such a missile is never made, so the sweep
// misses.
TEST_F(SkillMissleReachTest, GroundMissileSweepNeedsGround)
{
    SNpc* caster = Caster();
    SNpc* target = At(2, SPoint3{5260, 5000, 0});
    ASSERT_TRUE(caster && target);
    Skills({SkillRow({{kSkillAttrCastAction, "0"}, {kSkillAttrHurtLand, "1"}})});
    Motion({HitWithSlots({{0, 1}})});
    // Move style 0 makes the missile start on the ground.
    Missles({Flying("1000", "400", "10000", {{kMissleMoveStyle, "0"}, {kMissleHight, "30"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);
    // Ground at 12 plus the missile height 30 gives the sweep centre z of 42.
    geometry.groundHeight = 12;
    SSetSkillSweepHook(RecordSweep);
    // Reset so a stale record cannot satisfy the check below.
    g_sweepTarget = -1;
    EXPECT_TRUE(skill->TestHitTarget(caster, target, kSkillTargetNpc, target->m_nIndex, 0));
    EXPECT_EQ(g_swept.center.z, 42);
    g_sweepTarget = -1;
    // Scripts the ground query to fail.
    geometry.Script("QueryGround", 0);
    EXPECT_FALSE(skill->TestHitTarget(caster, target, kSkillTargetNpc, target->m_nIndex, 0));
    EXPECT_EQ(g_sweepTarget, -1) << "no sweep without ground";
    SSetSkillSweepHook(nullptr);
}

} // namespace
