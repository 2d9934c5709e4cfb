#include <cstdint>

#include "base/byte_order.h"
#include "base/fixed_math.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/scene/scene_env.h"

// Where the own avatar aims a skill: along the camera, or, for a skill cast
// at a ground point picked on the screen, along a camera ray traced to that
// point (or out to the skill's reach when the point is missing or too far).

namespace {

constexpr int32_t kGroundPickFlag = 0x4;
constexpr int32_t kTraceToReach = 12;
constexpr int32_t kTraceToPoint = 13;
constexpr int32_t kPitchTop = 65535;

// How far the skill reaches and where its cast leaves the caster.
struct SAimShape {
    int32_t reach = 0;
    int32_t off[3] = {0, 0, 0};
};

SAimShape AimShapeOf(const SSkill& skill, const SNpc* caster)
{
    SAimShape shape;
    shape.reach = skill.GetRange();
    const int32_t action = SGetActionAniIndex(skill.GetCastAction());
    const SNpcMotion* motion =
        action < 0 ? nullptr : SFindAniEntry(caster->GetFigureId(), 0, action, SGetMotionTable());
    if (motion == nullptr || motion->frameCount == 0 || motion->hits.empty())
        return shape;
    const uint8_t* hit = motion->hits.front().bytes.data();
    for (int32_t i = 0; i < 3; ++i)
        shape.off[i] = SScaleByModel(
            caster, static_cast<int32_t>(LoadLe32(hit + kSkillHitPointSourceOff + 4 * static_cast<uint32_t>(i))));
    SSkillMissleSlot slot;
    if (SReadMissleSlot(hit, 0, &slot) && slot.missleId != 0) {
        shape.reach = skill.CalcMissleReach(caster);
        shape.off[0] += slot.offX;
        shape.off[1] += slot.offY;
        shape.off[2] += slot.offZ;
    }
    return shape;
}

// The script's screen position is asked for again before the camera ray;
// its answer is not needed here.
void AskScreenPos()
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, "OnPlayerEvent", "OnFetchScreenPos");
    if (call.IsFound())
        call.Call();
}

int64_t Sq(int64_t v) { return v * v; }

} // namespace

void SNpc::GetSkillTargetPos(int32_t skillId, int32_t* heading, int32_t* pitch, int32_t* secondHeading)
{
    int32_t h = m_nHeading;
    int32_t p = 0;
    const bool own = IsOwnAvatar();
    SClientPlayerCtrMgr* ctrl = own ? SGetPlayerCtrMgr() : nullptr;
    SSkillMgr* mgr = SGetSkillMgr();
    const SSkill* skill = mgr != nullptr ? mgr->GetDescSkill(static_cast<uint32_t>(skillId)) : nullptr;
    // Camera values: out 1 is its heading, out 2 its pitch.
    int32_t camHeading = 0;
    int32_t camPitch = 0;
    if (ctrl != nullptr && !ctrl->CanAct()) {
        // Keeps the own heading, pitch 0.
    } else if (own && skill != nullptr && skill->GetSpecialFlag() != -1 &&
               (skill->GetSpecialFlag() & kGroundPickFlag) != 0) {
        SPoint3 point{0, 0, 0};
        FetchScreenPick(this, &point);
        const SAimShape shape = AimShapeOf(*skill, this);
        const int64_t flatSq = Sq(int64_t{point.x} - m_pos.x) + Sq(int64_t{point.y} - m_pos.y);
        SPoint3 traced{0, 0, 0};
        if ((point.x == 0 && point.y == 0) || flatSq > Sq(shape.reach)) {
            AskScreenPos();
            SGetCameraParams(&camHeading, &camPitch, nullptr);
            p = kPitchTop - camPitch;
            STraceCameraRay(-1, shape.reach, &traced.x, &traced.y, &traced.z, kTraceToReach, 0, shape.off[0],
                            shape.off[1], shape.off[2], 0);
        } else {
            const int32_t dist = g_MathUtility.Sqrt64(flatSq + Sq(int64_t{point.z} - m_pos.z));
            STraceCameraRay(-1, dist, &traced.x, &traced.y, &traced.z, kTraceToPoint, 0, shape.off[0],
                            shape.off[1], shape.off[2], 0);
        }
        const int64_t dx = int64_t{traced.x} - m_pos.x;
        const int64_t dy = int64_t{traced.y} - m_pos.y;
        const int64_t dz = int64_t{traced.z} - (int64_t{m_pos.z} + shape.off[2]);
        if (dx != 0 || dy != 0)
            h = g_MathUtility.GetAngle(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
        const int32_t flat = g_MathUtility.Sqrt64(dx * dx + dy * dy);
        const int32_t up = g_MathUtility.GetAngle(flat, static_cast<int32_t>(dz));
        p = kPitchTop - up;
    } else {
        SGetCameraParams(&camHeading, &camPitch, nullptr);
        h = camHeading;
        p = kPitchTop - camPitch;
    }
    if (heading != nullptr)
        *heading = h;
    if (pitch != nullptr)
        *pitch = p;
    if (secondHeading != nullptr)
        *secondHeading = h;
}
