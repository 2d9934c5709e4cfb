// Where the own avatar aims a skill: along the camera for an ordinary
// skill, along a camera ray to the ground point picked on the screen when
// the point lies within the skill's reach, or out to the reach when there
// is no point or it lies too far; an avatar that may not act keeps its own
// heading. The cast's target resolution takes that aim.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fixed_math.h"
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "control/player_ctrl_world.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "skill/skill_mgr.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/world/kinds_fixture.h"
#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/skill_rows_fixture.h"
#include "world/npc/npc.h"
#include "world/scene/scene_env.h"

namespace {

using skillrows::Skill;

constexpr int32_t kOrdinarySkill = 1;
constexpr int32_t kGroundSkill = 2;
constexpr int32_t kCastAction = 67;  // what cast action 1 plays
constexpr int32_t kReach = 1000;
constexpr int32_t kOwnHeading = 1234;
const SPoint3 kHere{5000, 5000, 0};

// The camera and the ray as a test sets them; the ray's calls are kept.
class AimGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;

    // Library order: pitch, distance, heading.
    void GetCameraValues(int32_t v[3]) override
    {
        ++cameraReads;
        v[0] = camera[0];
        v[1] = camera[1];
        v[2] = camera[2];
    }
    void TraceCameraRay(int32_t kind, float distance, int32_t out[3], const int32_t* target, int32_t d, int32_t e,
                        int32_t f, int32_t g) override
    {
        ++traces;
        traceKind = kind;
        traceDistance = static_cast<int32_t>(distance);
        traceTarget = target != nullptr;
        traceOffsets = {d, e, f, g};
        out[0] = rayEnd.x;
        out[1] = rayEnd.y;
        out[2] = rayEnd.z;
    }
    bool PickScene(const char*, int32_t, int32_t, int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t,
                   SScenePick* out) override
    {
        pickedAt = {x, y};
        *out = pick;
        return true;
    }

    int32_t camera[3] = {0, 0, 0};
    SPoint3 rayEnd{0, 0, 0};
    SScenePick pick;
    std::array<int32_t, 2> pickedAt{-1, -1};  // the screen point of the last pick
    int32_t cameraReads = 0;
    int32_t traces = 0;
    int32_t traceKind = -1;
    int32_t traceDistance = -1;
    bool traceTarget = false;
    std::array<int32_t, 4> traceOffsets{};
};

class SkillAim : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        if (HasFatalFailure())
            return;
        SSetLogicDevices(nullptr, nullptr);
        graphic->Release();
        aim = new AimGraphic(log);
        graphic = aim;
        SSetLogicDevices(graphic, nullptr);
        const std::string reach = std::to_string(kReach);
        ASSERT_TRUE(tables.InstallTab(
            SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator,
            {Skill({{"skill_attr_attack_radius", reach}}),
             Skill({{"skill_attr_attack_radius", reach}, {"skill_special_flag", "4"}})}));
        // The cast motion's first hit point leaves the caster 10, 20, 30
        // units off its feet.
        Motions({motiontest::ActId(kCastAction, 10, R"("hits":[{"i32":{"0":2,"8":10,"12":20,"16":30}}])")});
        if (HasFatalFailure())
            return;
        skills = std::make_unique<SSkillMgr>();
    }
    void TearDown() override
    {
        SUnloadScene();
        SSetPlayerCtrlWorld(nullptr);
        ctrl.reset();
        skills.reset();
        KindsWorld::TearDown();
    }

    SNpc* Me()
    {
        MakeMe();
        SNpc* me = At(77, kHere, kNpcKindAvatar, true);
        if (me != nullptr) {
            me->m_nSync[kSyncBaseFigure] = kMotionFigure;
            me->m_nHeading = kOwnHeading;
            me->m_nPlayerSlot = 0;  // as the own avatar's entry message leaves it
        }
        return me;
    }
    void ShowScene()
    {
        ASSERT_EQ(SLoadScene("aim"), 1);
        SSwitchScene("");
        ASSERT_STREQ(SGetShownSceneName(), "aim");
    }

    AimGraphic* aim = nullptr;
    std::unique_ptr<SSkillMgr> skills;
    std::unique_ptr<SClientPlayerCtrMgr> ctrl;
    // The player control's view of the world, for the tests that install it.
    ctrltest::FakeCtrlWorld ctrlWorld{log};
};

struct Aim {
    int32_t heading;
    int32_t pitch;
    int32_t second;
};

Aim AimOf(SNpc* npc, int32_t skill)
{
    Aim a{-1, -1, -1};
    npc->GetSkillTargetPos(skill, &a.heading, &a.pitch, &a.second);
    return a;
}

TEST_F(SkillAim, AvatarThatMayNotActKeepsItsHeading)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(me->IsOwnAvatar());
    ctrl = std::make_unique<SClientPlayerCtrMgr>();  // no steering style: may not act
    ASSERT_FALSE(ctrl->CanAct());
    aim->camera[2] = 40000;
    for (int32_t skill : {kOrdinarySkill, kGroundSkill}) {
        SCOPED_TRACE(skill);
        const Aim a = AimOf(me, skill);
        EXPECT_EQ(a.heading, kOwnHeading);
        EXPECT_EQ(a.pitch, 0);
        EXPECT_EQ(a.second, kOwnHeading);
    }
    EXPECT_EQ(aim->cameraReads, 0);
    EXPECT_EQ(aim->traces, 0);
}

// The player control decides the own avatar's aim: with the click-to-walk
// control (no steering style, no movement key held) the avatar may not act
// and a cast goes the way it faces, however the camera is turned; the
// steering style or a held movement key lets it act, and the cast goes
// along the camera, unless its action cannot be broken off.
TEST_F(SkillAim, ThePlayerControlChoosesOwnHeadingOrCamera)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    ctrlWorld.avatar = me->m_nIndex;
    SSetPlayerCtrlWorld(&ctrlWorld);
    ctrl = std::make_unique<SClientPlayerCtrMgr>();
    aim->camera[0] = 100;
    aim->camera[2] = 40000;
    struct Case {
        const char* name;
        int32_t style;
        uint32_t keys;
        bool interruptible;
        bool camera;   // aimed along the camera, else the own heading
    };
    const Case cases[] = {
        {"click-to-walk, no key held", 0, 0, true, false},
        {"a movement key held", 0, 4, true, true},
        {"the steering style", 1, 0, true, true},
        {"steering, in an action that cannot be broken off", 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl->ctrlStyle = c.style;
        ctrl->keyMask = c.keys;
        ctrlWorld.interruptible = c.interruptible;
        ASSERT_EQ(ctrl->CanAct(), c.camera);
        aim->cameraReads = 0;
        const Aim a = AimOf(me, kOrdinarySkill);
        EXPECT_EQ(a.heading, c.camera ? 40000 : kOwnHeading);
        EXPECT_EQ(a.pitch, c.camera ? 65535 - 100 : 0);
        EXPECT_EQ(a.second, a.heading);
        EXPECT_EQ(aim->cameraReads, c.camera ? 1 : 0);
    }
}

// Ordinary skills, and ground skills of any object but the own avatar,
// aim along the camera: its heading, its pitch turned over.
TEST_F(SkillAim, CameraAimsWhatIsNotPickedOnTheGround)
{
    SNpc* me = Me();
    SNpc* other = Figured(5, SPoint3{kHere.x + 300, kHere.y, 0});
    ASSERT_NE(me, nullptr);
    ASSERT_NE(other, nullptr);
    struct Case {
        const char* name;
        SNpc* caster;
        int32_t skill;
        int32_t cameraPitch;
        int32_t cameraHeading;
    };
    const Case cases[] = {
        {"own avatar, ordinary skill", me, kOrdinarySkill, 100, 20000},
        {"own avatar, level camera", me, kOrdinarySkill, 0, 65535},
        {"another object's ground skill", other, kGroundSkill, 65000, 7},
        {"skill without a row", me, 99, 300, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aim->camera[0] = c.cameraPitch;
        aim->camera[1] = 777;  // the distance never counts
        aim->camera[2] = c.cameraHeading;
        aim->traces = 0;
        const Aim a = AimOf(c.caster, c.skill);
        EXPECT_EQ(a.heading, c.cameraHeading);
        EXPECT_EQ(a.pitch, 65535 - c.cameraPitch);
        EXPECT_EQ(a.second, a.heading);
        EXPECT_EQ(aim->traces, 0);
    }
}

// A ground skill traces the camera ray: to the picked point when it lies
// within the reach (kind 13), else out to the reach (kind 12); heading and
// pitch follow the point the ray reached, seen from the cast's source.
TEST_F(SkillAim, GroundSkillTracesToThePointOrTheReach)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    struct Case {
        const char* name;
        bool scene;     // a shown scene to pick in
        int32_t kind;   // the pick's hit kind
        SPoint3 point;  // what the pick hit
        int32_t traceKind;
        int32_t traceDistance;
    };
    const Case cases[] = {
        {"point well inside", true, 0, {kHere.x + 600, kHere.y, 0}, 13, 600},
        {"point at the reach", true, 1, {kHere.x, kHere.y - kReach, 0}, 13, kReach},
        {"point one unit past", true, 0, {kHere.x + kReach + 1, kHere.y, 0}, 12, kReach},
        {"pick hit nothing", true, 3, {kHere.x + 100, kHere.y, 0}, 12, kReach},
        {"no scene shown", false, 0, {kHere.x + 100, kHere.y, 0}, 12, kReach},
    };
    const SPoint3 rayEnd{kHere.x - 300, kHere.y + 400, 530};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scene)
            ShowScene();
        else
            SUnloadScene();
        aim->pick = SScenePick{c.kind, c.point.x, c.point.y, c.point.z, 0};
        aim->rayEnd = rayEnd;
        aim->camera[0] = 9;
        aim->camera[2] = 50000;
        aim->traces = 0;
        const Aim a = AimOf(me, kGroundSkill);
        EXPECT_EQ(aim->traces, 1);
        EXPECT_EQ(aim->traceKind, c.traceKind);
        EXPECT_EQ(aim->traceDistance, c.traceDistance);
        EXPECT_FALSE(aim->traceTarget);
        EXPECT_EQ(aim->traceOffsets, (std::array<int32_t, 4>{10, 20, 30, 0}));
        // 500 units away, 500 units above the source (30 over the feet).
        EXPECT_EQ(a.heading, g_MathUtility.GetAngle(-300, 400));
        EXPECT_EQ(a.pitch, 65535 - g_MathUtility.GetAngle(500, 500));
        EXPECT_EQ(a.second, a.heading);
    }
}

// The ground point is picked where the scripts say the pointer is: the
// first two results of OnPlayerEvent.OnFetchScreenPos, numbers only.
TEST_F(SkillAim, GroundPointIsPickedAtTheScriptsScreenPosition)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    ShowScene();
    aim->pick = SScenePick{0, kHere.x + 100, kHere.y, 0, 0};
    struct Case {
        const char* script;
        int32_t x, y;
    };
    const Case cases[] = {
        {"return 320, 240", 320, 240},
        {"return -7.9, 5.5", -7, 5},
        {"return 9", 9, 0},
        {"return nil, 5", 0, 5},
        {"return 1, true", 1, 0},
        {"return '12', '34'", 0, 0},
        {"return", 0, 0},
        {"error('broken')", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(Lua(std::string("rawset(_G, 'OnPlayerEvent', {OnFetchScreenPos = function() ") + c.script +
                        " end})"));
        aim->pickedAt = {-1, -1};
        AimOf(me, kGroundSkill);
        EXPECT_EQ(aim->pickedAt, (std::array<int32_t, 2>{c.x, c.y}));
    }
}

// The own avatar's direction cast takes the aim: heading and pitch, and
// the aim value is the second heading.
TEST_F(SkillAim, CastTargetTakesTheAim)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    aim->camera[0] = 65000;
    aim->camera[2] = 30000;
    SSkill* skill = skills->GetDescSkill(kOrdinarySkill);
    ASSERT_NE(skill, nullptr);
    int32_t kind = 0, value = 0, extra = 0, aimValue = 0;
    ASSERT_EQ(skill->ResolveCastTarget(me, nullptr, nullptr, &kind, &value, &extra, &aimValue), 0);
    EXPECT_EQ(kind, kSkillTargetDirection);
    EXPECT_EQ(value, 30000);
    EXPECT_EQ(extra, 535);
    EXPECT_EQ(aimValue, 30000);
}

} // namespace
