// Player control: jump, catch, fly-gallop and the control skill slots.
//
// The slots map a control action (jump, catch, dodge, charge...) to the
// skill the avatar uses for it; they follow the avatar's skill list by the
// skills' def-func value. The guide robot's reach table is kept here too,
// since it changes with the same skill list events.
#include <algorithm>

#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/lua_event.h"
#include "login/login_env.h"
#include "map/map.h"
#include "sys/clock.h"

namespace {

// Control slots the actions here take their skills from.
constexpr int32_t kSlotFallJump = 2;
constexpr int32_t kSlotCatch = 3;
constexpr int32_t kSlotCatchHeld = 7;
constexpr int32_t kSlotAction4Jump = 9;
constexpr int32_t kSlotJump = 16;
constexpr int32_t kSlotFlyGallop = 21;
constexpr int32_t kSlotSkillJump = 22;

// Skill template columns.
constexpr int32_t kColHeldSkill = 148;     // 1: a held skill
constexpr int32_t kColJumpFollowUp = 150;  // the skill a jump turns the running skill into
constexpr int32_t kColCatchKind = 215;     // 3 or 7: a catch
constexpr int32_t kColForwardFollowUp = 232;
constexpr int32_t kColBackFollowUp = 233;

// The skill category whose running skills jump into the slot-22 skill.
constexpr int32_t kCateJumpIntoSkill = 32;
// Every check the player's own casts go through.
constexpr int32_t kCheckSetAll = 7;
// The point-test filter that tells whether a jump may start at a place.
constexpr int32_t kJumpPointFilter = 8200;
// The catch pick: units of mask 4, extra mask 2.
constexpr int32_t kCatchPickMask = 4;
constexpr int32_t kCatchPickExtraMask = 2;
constexpr int32_t kCatchBitSlot3 = 0x100;
constexpr int32_t kCatchBitSlot7 = 0x200;

constexpr uint32_t kJumpPauseMs = 200;
constexpr uint32_t kFlyGallopPauseMs = 100;
// Motion animations index a table of 256.
constexpr int32_t kMotionAnimations = 256;

IPlayerCtrlWorld& World()
{
    return SGetPlayerCtrlWorld();
}

// A throttle time has passed (unsigned difference: the clock's wrap does
// not matter).
bool Past(uint32_t now, uint32_t stamp)
{
    return static_cast<int32_t>(now - stamp) > 0;
}

int32_t TemplateCol(uint32_t skill, int32_t column, int32_t missing)
{
    int32_t value = missing;
    if (!World().SkillTemplateCol(skill, column, &value))
        return missing;
    return value;
}

bool IsHeldSkill(uint32_t skill)
{
    return TemplateCol(skill, kColHeldSkill, 0) == 1;
}

// The check and the cast of a skill aimed with a heading, the avatar's
// facing and the directional flag; true when it went out.
bool CastWithHeading(uint32_t skill, int32_t heading, int32_t facing, int32_t dirFlag)
{
    if (skill == 0 || World().TryCastSkill(skill, heading, facing, dirFlag, kCheckSetAll, nullptr) != 0)
        return false;
    World().ReqCastSkill(skill, heading, facing, dirFlag, 1, -1);
    return true;
}

// The tests Jump and FlyGallop share: an avatar free to leave the ground,
// past the action's throttle time, outside a movie.
bool MayLeaveGround(SClientPlayerCtrMgr& ctrl, uint32_t throttle)
{
    IPlayerCtrlWorld& world = World();
    const int32_t avatar = world.AvatarNpcIndex();
    if (avatar < 0 || world.IsPlayerFlag1())
        return false;
    if ((world.NpcFlags(avatar) & 1) != 0 && world.SceneState() == 0)
        return false;
    if (!ctrl.JumpPositionTest() || !Past(plat::TickCount(), throttle))
        return false;
    return !ctrl.MoviePlaying();
}

// The player's own key: the robot lets go, and a held forward key counts
// from now.
void NoteOwnInput(SClientPlayerCtrMgr& ctrl)
{
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->NoteInput();
    if (ctrl.forwardHoldStart != 0)
        ctrl.forwardHoldStart = plat::TickCount();
}

} // namespace

bool SClientPlayerCtrMgr::JumpPositionTest()
{
    // The normal client has the whole scene; the small clients may stand
    // where the scene is not there yet, which the point test tells.
    if (SGetLoginStartMode() == 0)
        return true;
    SPoint3 pos;
    SMap* map = AvatarMap(&pos);
    if (map == nullptr)
        return false;
    SCtrlWalker walker;
    if (!World().GetWalker(World().AvatarNpcIndex(), &walker))
        return false;
    return map->Geometry.TestPoint(pos, walker.agent, kJumpPointFilter, 0, nullptr) == 0;
}

void SClientPlayerCtrMgr::Jump()
{
    if (!MayLeaveGround(*this, jumpTime))
        return;
    NoteOwnInput(*this);

    IPlayerCtrlWorld& world = World();
    const int32_t facing = world.Heading();
    const int32_t code = HeldKeysCode();
    const int32_t heading = code < 0 ? facing : CameraHeading(code);
    const int32_t dirFlag = code < 0 ? 0 : 1;

    if (world.IsAction4Free()) {
        const uint32_t skill = skillSlots[kSlotAction4Jump];
        if (skill != 0 && world.TryCastSkill(skill, -2, heading, 0, kCheckSetAll, nullptr) == 0)
            world.ReqCastSkill(skill, -2, heading, 0, 1, -1);
        return;
    }

    if (world.ActionKind() == 3) {
        const uint32_t running = world.RunningSkill();
        if (world.IsSkillCate(running, kCateJumpIntoSkill)) {
            const uint32_t skill = skillSlots[kSlotSkillJump];
            SPoint3 pos;
            SCastParams p;
            if (skill != 0 && world.CanCastSkill(skill) && AvatarPos(nullptr, &pos) &&
                ComputeCastParams(&p, skill, world.GetTargetNpc(), pos.x, pos.y, pos.z, 1) &&
                world.TryCastSkill(p.skill, p.first, p.second, p.third, kCheckSetAll, nullptr) == 0) {
                SendSkillOut(p.second, p.first, p.skill, p.third, p.extra);
                jumpTime = plat::TickCount() + kJumpPauseMs;
                StopAutoPath();
            }
            return;
        }
        const int32_t followUp = TemplateCol(running, kColJumpFollowUp, 0);
        if (followUp > 0 && CastWithHeading(static_cast<uint32_t>(followUp), heading, facing, dirFlag))
            return;
    }

    if (world.ActionKind() == 11 && world.IsActionBusy()) {
        if (CastWithHeading(skillSlots[kSlotFallJump], heading, facing, dirFlag)) {
            jumpTime = plat::TickCount() + kJumpPauseMs;
            StopAutoPath();
        }
        return;
    }

    if (CastWithHeading(skillSlots[kSlotJump], heading, facing, dirFlag))
        return;

    if (world.CanJump()) {
        world.SendMoveReport(heading, dirFlag, world.IsRunning() ? 1 : 0);
        jumpTime = plat::TickCount() + kJumpPauseMs;
        StopAutoPath();
    }
}

void SClientPlayerCtrMgr::Catch(int32_t x, int32_t y)
{
    IPlayerCtrlWorld& world = World();
    int32_t avatar = -1;
    SPoint3 pos;
    if (!AvatarPos(&avatar, &pos))
        return;
    // A second press lets a creature already being caught go.
    const uint32_t running = world.RunningSkill();
    if (running != 0) {
        const int32_t kind = TemplateCol(running, kColCatchKind, 0);
        if (kind == 3 || kind == 7) {
            world.ReqCancelSkill();
            return;
        }
    }

    int32_t target = -1;
    SScenePick pick;
    if (PickScene(kCatchPickMask, kCatchPickExtraMask, x, y, ctrlStyle == 1 ? 1 : 0, pos, &pick) &&
        pick.kind == kPickUnit) {
        int32_t unitKind = 0, npc = -1;
        if (!world.FindUnitByHandle(pick.handle, &unitKind, &npc))
            return;
        if (unitKind == 1)
            target = npc;
    }

    const uint32_t catchSkill = skillSlots[kSlotCatch];
    if (catchSkill == 0 || FindOwnSkill(catchSkill) == 0)
        return;
    if (target < 0) {
        target = world.FindAutoTarget(catchSkill, world.Heading());
        if (target < 0 || !world.IsNpcInUse(target))
            return;
    }

    const int32_t bits = world.NeedTabView(target);
    uint32_t skill = 0;
    if ((bits & kCatchBitSlot3) != 0)
        skill = catchSkill;
    if ((bits & kCatchBitSlot7) != 0) {
        if (skillSlots[kSlotCatchHeld] == 0)
            return;
        skill = skillSlots[kSlotCatchHeld];
    }
    if (skill == 0)
        return;
    SPoint3 at;
    if (!world.GetNpcPos(target, &at))
        at = SPoint3{};
    CastAtNpc(skill, target, at.x, at.y, at.z);
}

void SClientPlayerCtrMgr::FlyGallop()
{
    if (!MayLeaveGround(*this, skillFollowTime))
        return;
    NoteOwnInput(*this);

    IPlayerCtrlWorld& world = World();
    const uint32_t skill = skillSlots[kSlotFlyGallop];
    if (skill == 0 || FindOwnSkill(skill) == 0 || !world.CanCastSkill(skill))
        return;
    SPoint3 pos;
    SCastParams p;
    if (!AvatarPos(nullptr, &pos) || !ComputeCastParams(&p, skill, world.GetTargetNpc(), pos.x, pos.y, pos.z, 1))
        return;
    const int32_t result = world.TryCastSkill(p.skill, p.first, p.second, p.third, kCheckSetAll, nullptr);
    if (result != 0) {
        world.ShowSkillResult(result);
        return;
    }
    SendSkillOut(p.second, p.first, p.skill, p.third, p.extra);
    skillFollowTime = plat::TickCount() + kFlyGallopPauseMs;
    ChgCtrlStyle(1);
    StopAutoPath();
}

int32_t SClientPlayerCtrMgr::DirectionalFollowUp(int32_t code)
{
    if (code != 0 && code != 1)
        return 0;
    IPlayerCtrlWorld& world = World();
    const uint32_t running = world.RunningSkill();
    if (world.AvatarNpcIndex() < 0 || running == 0)
        return 0;
    const int32_t followUp = TemplateCol(running, code == 0 ? kColForwardFollowUp : kColBackFollowUp, 0);
    if (followUp <= 0)
        return 0;
    const uint32_t skill = static_cast<uint32_t>(followUp);
    if (!world.CanCastSkill(skill) || FindOwnSkill(skill) == 0)
        return 0;
    int32_t x = 0, y = 0;
    FetchScreenPos(&x, &y);
    ForceCastSkill(skill, x, y, 2);
    return 1;
}

// ---------------------------------------------------------------- the slots

void SClientPlayerCtrMgr::OnSkillAdded(uint32_t skill)
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0 || !world.HasSkill(skill))
        return;
    const bool userCast = world.GetCanUserCast(skill) != 0;
    const int32_t defFunc = world.GetDefFunc(skill);
    if (userCast && defFunc >= 1 && defFunc < kCtrlSkillSlots)
        skillSlots[defFunc] = skill;

    SClientRobotMgr* robot = SGetRobotMgr();
    if (robot == nullptr || robot->skillReach.count(skill) != 0)
        return;
    // The robot fights with the damaging skills the player could put on the
    // bar (and the two basic attacks), never with held ones.
    if (world.GetSkillKind(skill) != 2 || !userCast)
        return;
    if (defFunc != 5 && defFunc != 6 && !world.CanUiDragout(skill))
        return;
    if (!world.SkillTemplateExists(skill) || IsHeldSkill(skill))
        return;
    bool damaging = false;
    for (int32_t i = 0; i < 2; ++i)
        damaging = damaging || world.GetDamageVal(skill, i) > 0 || world.GetDamageLvP(skill, i) > 0;
    if (!damaging)
        return;
    const int32_t ani = world.GetActionAniIndex(world.GetCastAction(skill));
    int32_t frames = 0;
    if (ani < 0 || ani >= kMotionAnimations || !world.GetAvatarMotionFrames(ani, &frames) || frames <= 0)
        return;
    robot->skillReach[skill] = std::max(world.CalcAttackRadius(skill, frames - 1), world.CalcMissleReach(skill));
}

void SClientPlayerCtrMgr::RefreshSkillSlots(uint32_t skill)
{
    IPlayerCtrlWorld& world = World();
    // An empty slot holds 0: refilling "the slots of skill 0" would fill
    // every empty slot behind the skill list's back.
    if (skill == 0 || world.AvatarNpcIndex() < 0)
        return;
    for (int32_t slot = 0; slot < kCtrlSkillSlots; ++slot)
        if (skillSlots[slot] == skill)
            skillSlots[slot] = slot >= 1 ? world.FindSkillByDefFunc(slot) : 0;
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->skillReach.erase(skill);
}

void SClientPlayerCtrMgr::OnOwnSkillCast(uint32_t skill)
{
    if (!IsHeldSkill(skill))
        skillFollowTime = 0;
}

// ---------------------------------------------------------------- events

void SClientPlayerCtrMgr::OnJump(int32_t value)
{
    SRaiseLuaEvent("OnPlayerEvent", "OnJump", {value});
}
