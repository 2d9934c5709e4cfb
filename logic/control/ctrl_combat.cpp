// Player control: the input gate, skill casts (at a screen point, at an NPC,
// by the combo and exchange rules), the follow-attack command, steering and
// facing, target choice, the fight and PK switches, revive and the
// destination marker.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "sys/clock.h"
#include "world/scene/scene_env.h"

namespace {

constexpr int32_t kActionSkill = 3;
constexpr int32_t kActionBound = 9;
// The one-byte client message that counts a struggle against a bind.
constexpr uint8_t kStruggleMessage = 8;
constexpr uint32_t kComboPauseMs = 64;
constexpr int64_t kMaxSkillId = 4000;
// How far the combo chain is followed: a table whose follow-ups form a
// cycle would otherwise be walked for ever.
constexpr int32_t kMaxComboSteps = 4000;
// The skill checks' sets: the full one for a cast, the one without range
// for starting a follow-attack.
constexpr int32_t kCheckCast = 7;
constexpr int32_t kCheckFollowStart = 3;
constexpr int32_t kResultFarAway = 10;
constexpr int32_t kFollowAttackPause = 10;  // command ticks between casts
constexpr int32_t kFollowApproachStop = 80;
constexpr int32_t kNpcPoolSlots = 778;
constexpr int64_t kSwitchRangeSq = 4194304;  // 2,048 units
constexpr uint32_t kStateFighting = 0x4;
constexpr uint32_t kMapNoUserPkChange = 1;
constexpr int32_t kPickTargetMask = 6;
constexpr int32_t kUnitNpc = 1;
constexpr int32_t kStyleTarget = 0;
constexpr int32_t kStyleDirection = 2;
constexpr int32_t kActStyleNoAim = 1;
// A skill of this use type or act style keeps a running auto-path.
constexpr int32_t kDefUseKeepsPath = 15;
constexpr int32_t kActStyleKeepsPath = 4;
constexpr uint32_t kForwardKey = 4;
constexpr uint32_t kBackKey = 8;
constexpr int32_t kCatchSlot = 3;
constexpr int32_t kHeadingTurn = 65536;
// The camera value whose middle word is the camera's own heading.
constexpr int32_t kCameraHeadingKind = 10;

IPlayerCtrlWorld& World()
{
    return SGetPlayerCtrlWorld();
}

bool AvatarAlive()
{
    return World().AvatarNpcIndex() >= 0 && World().IsAvatarAlive();
}

// A skill template cell; `fallback` when the row or the column is missing.
int32_t SkillCell(uint32_t skill, const char* column, int32_t fallback)
{
    int32_t value = fallback;
    return World().SkillTemplateInt(skill, column, &value) ? value : fallback;
}

bool IsSkillId(int64_t value)
{
    return value >= 1 && value <= kMaxSkillId;
}

// The skill has a row and players may cast it by hand (a missing
// skill_attr_canuser_cast allows it).
bool UserCastable(uint32_t skill)
{
    return World().SkillTemplateExists(skill) && SkillCell(skill, "skill_attr_canuser_cast", 1) != 0;
}

// Whether following the combo follow-ups from `from` reaches `running`.
bool ComboChainReaches(uint32_t from, uint32_t running)
{
    uint32_t at = from;
    for (int32_t steps = 0; at != running; ++steps) {
        int32_t next = 0;
        if (steps >= kMaxComboSteps || !World().SkillTemplateInt(at, "skill_attr_direct_insect_skill", &next) ||
            !IsSkillId(next) || static_cast<uint32_t>(next) == at)
            return false;
        at = static_cast<uint32_t>(next);
    }
    return true;
}

// The skill chosen by the combo rule while the avatar runs a combo skill;
// `skill` itself when no combo runs.
uint32_t ComboSkill(uint32_t skill, int32_t source)
{
    IPlayerCtrlWorld& world = World();
    if (world.ActionKind() != kActionSkill)
        return skill;
    const uint32_t running = world.RunningSkill();
    int32_t follow = 0;
    if (!IsSkillId(running) || !world.SkillTemplateExists(running) ||
        !world.SkillTemplateInt(running, "skill_attr_direct_insect_skill", &follow) || !IsSkillId(follow))
        return skill;
    // A left click keeps the combo going whatever skill it asked for; the
    // right button and the scripts cast what they asked for.
    const uint32_t otherwise = source == 0 ? static_cast<uint32_t>(follow) : skill;
    if (!ComboChainReaches(skill, running))
        return otherwise;
    if (world.CanCastSkill(static_cast<uint32_t>(follow)))
        return static_cast<uint32_t>(follow);
    if (SkillCell(running, "skill_attr_direct_insect_skill_cond", 0) == 1)
        return running;
    return otherwise;
}

// The skill that replaces `combo` under the held keys, in the air or
// without a valid target; `asked` when `combo` cannot be cast by hand.
uint32_t ExchangedSkill(uint32_t asked, uint32_t combo, uint32_t keyMask)
{
    IPlayerCtrlWorld& world = World();
    if (!UserCastable(combo))
        return asked;
    uint32_t skill = combo;
    int32_t other = 0;
    if ((keyMask & kForwardKey) != 0 && (other = SkillCell(combo, "skill_exchg_skill_forward", 0)) != 0)
        skill = static_cast<uint32_t>(other);
    if ((keyMask & kBackKey) != 0 && (other = SkillCell(combo, "skill_exchg_skill_backward", 0)) != 0)
        skill = static_cast<uint32_t>(other);
    if (world.GetPosBlockState() == 0 && (other = SkillCell(combo, "skill_exchg_skill_sky", 0)) != 0)
        skill = static_cast<uint32_t>(other);
    const int32_t noTarget = SkillCell(combo, "skill_exchg_skill_no_target", 0);
    if (noTarget >= 1 && world.SkillTemplateExists(static_cast<uint32_t>(noTarget)) &&
        SkillCell(combo, "skill_attr_style", -1) == kStyleTarget) {
        int32_t mask = -1;  // every target flag when the column is missing
        world.SkillTemplateInt(combo, "skill_attr_target", &mask);
        const int32_t target = world.GetTargetNpc();
        if (target < 0 || !world.IsValidTarget(target, static_cast<uint32_t>(mask)))
            skill = static_cast<uint32_t>(noTarget);
    }
    return skill;
}

// One pass of the target pick: the nearest NPC within 2,048 units whose
// squared distance is not below the last pick's, other than the avatar and
// its current target (the lowest slot on a tie). Found: it becomes the
// target and its distance the last pick's.
bool PickNextTarget(int32_t lastPick[2])
{
    IPlayerCtrlWorld& world = World();
    const int64_t last = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(lastPick[1])) << 32) |
                                              static_cast<uint32_t>(lastPick[0]));
    const int32_t avatar = world.AvatarNpcIndex();
    const int32_t current = world.GetTargetNpc();
    int64_t best = kSwitchRangeSq;
    int32_t found = -1;
    for (int32_t slot = 0; slot < kNpcPoolSlots; ++slot) {
        if (slot == avatar || slot == current || !world.IsNpcInUse(slot) || world.NpcServerId(slot) == 0)
            continue;
        const int64_t distSq = world.GetDistSq(avatar, slot);
        if (distSq >= last && distSq < best) {
            best = distSq;
            found = slot;
        }
    }
    if (found < 0)
        return false;
    world.SetTargetNpc(found);
    lastPick[0] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(best)));
    lastPick[1] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(best) >> 32));
    return true;
}

} // namespace

// ---------------------------------------------------------------- the input gate

bool SClientPlayerCtrMgr::AcceptInput()
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0)
        return false;
    if (world.ActionKind() != kActionBound) {
        autoRun = 0;
        return true;
    }
    // Bound: the input only counts as a struggle; from the eighth on each
    // one tells the server.
    if (struggleCount > INT32_MIN)
        --struggleCount;
    if (struggleCount < 1)
        SSendPacket(&kStruggleMessage, 1);
    return false;
}

// ---------------------------------------------------------------- casting

int32_t SClientPlayerCtrMgr::ForceCastSkill(uint32_t skill, int32_t x, int32_t y, int32_t source)
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0 || !AcceptInput() || cameraPushed != 0 || MoviePlaying())
        return 0;
    if (forwardHoldStart != 0)
        forwardHoldStart = plat::TickCount();
    SPoint3 here;
    if (!world.SkillTemplateExists(skill) || !AvatarPos(nullptr, &here))
        return 0;
    const int32_t style = SkillCell(skill, "skill_attr_style", -1);
    const bool aims = SkillCell(skill, "skill_attr_act_style", -1) != kActStyleNoAim;
    if (style == kStyleDirection && aims)
        return CastComboSkill(skill, here.x, here.y, here.z, source);

    SScenePick pick;
    const int32_t mask = style == kStyleTarget && aims ? kPickTargetMask : 0;
    if (!PickScene(mask, 0, x, y, ctrlStyle == 1 ? 1 : 0, here, &pick))
        return 0;
    switch (pick.kind) {
    case kPickGround:
        return CastComboSkill(skill, pick.x, pick.y, pick.z, source);
    case kPickUnit: {
        int32_t unitKind = 0, npc = -1;
        if (!world.FindUnitByHandle(pick.handle, &unitKind, &npc))
            return 0;
        if (unitKind == kUnitNpc) {
            SPoint3 at;
            return world.GetNpcPos(npc, &at) ? CastComboSkill(skill, at.x, at.y, at.z, source) : 0;
        }
        return style == kStyleTarget ? CastComboSkill(skill, -1, -1, -1, source) : 0;
    }
    case kPickNothing:
        return style == kStyleTarget ? CastComboSkill(skill, 0, 0, 0, source) : 0;
    default:  // a head plate: the target resolution takes the selected target
        return CastComboSkill(skill, -1, -1, -1, source);
    }
}

int32_t SClientPlayerCtrMgr::CastComboSkill(uint32_t skill, int32_t x, int32_t y, int32_t z, int32_t source)
{
    IPlayerCtrlWorld& world = World();
    const uint32_t now = plat::TickCount();
    // Casts wait until the clock is past the stamp, compared by signed
    // difference so the clock's wrap neither blocks casts nor lifts a pause
    // early; the stamp may lie further ahead than this pause (a fly-gallop
    // sets 100 ms).
    if (!AvatarAlive() || static_cast<int32_t>(now - skillFollowTime) <= 0)
        return 0;
    const uint32_t combo = ComboSkill(skill, source);
    const uint32_t cast = ExchangedSkill(skill, combo, keyMask);
    if (!UserCastable(cast))
        return 0;
    const int32_t code = world.CanActSkill(cast);
    if (code != 0) {
        world.FireSkillCastFailed(code);
        if (code != 1)
            world.ShowSkillResult(code);
        return 0;
    }
    const int32_t result = CastAtNpc(cast, world.GetTargetNpc(), x, y, z);
    if (result == 1 && source == 0)
        SRaiseLuaEvent("OnPlayerEvent", "LAttack");
    else if (result == 1 && source == 1)
        SRaiseLuaEvent("OnPlayerEvent", "RAttack");
    skillFollowTime = now + kComboPauseMs;
    if (SkillCell(combo, "skill_attr_def_use_type", -1) != kDefUseKeepsPath &&
        SkillCell(combo, "skill_attr_act_style", -1) != kActStyleKeepsPath)
        StopAutoPath();
    return result;
}

int32_t SClientPlayerCtrMgr::CastAtNpc(uint32_t skill, int32_t npc, int32_t x, int32_t y, int32_t z)
{
    IPlayerCtrlWorld& world = World();
    SCastParams p;
    if (!AvatarAlive() || MoviePlaying() || !ComputeCastParams(&p, skill, npc, x, y, z, 1))
        return 0;
    const int32_t code = world.TryCastSkill(p.skill, p.first, p.second, p.third, kCheckCast, nullptr);
    if (code == 0) {
        SendSkillOut(p.second, p.first, p.skill, p.third, p.extra);
        return 1;
    }
    if (code >= 1 && code <= 3)
        return 0;
    if (code == kResultFarAway && p.first == -1 && world.IsNpcInUse(p.second)) {
        // Out of reach of an NPC: walk up to it and cast once there.
        const uint32_t id = world.NpcServerId(p.second);
        if (id != 0) {
            FollowAttack(id, p.skill, 1);
            return 0;
        }
    }
    world.FireSkillCastFailed(code);
    world.ShowSkillResult(code);
    return 0;
}

bool SClientPlayerCtrMgr::ComputeCastParams(SCastParams* p, uint32_t skill, int32_t npc, int32_t x, int32_t y,
                                            int32_t z, int32_t show)
{
    IPlayerCtrlWorld& world = World();
    if (p == nullptr || world.AvatarNpcIndex() < 0)
        return false;
    p->skill = skill;
    if (!world.HasSkill(skill))
        return false;
    const int32_t code = world.ResolveCastTarget(skill, npc, SPoint3{x, y, z}, p);
    if (code == 0)
        return true;
    if (code != 1 && show != 0)
        world.ShowSkillResult(code);
    return false;
}

void SClientPlayerCtrMgr::SendSkillOut(int32_t second, int32_t first, uint32_t skill, int32_t third, int32_t extra)
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0 || world.IsPlayerFlag1())
        return;
    // A cast at an NPC goes out only while its slot holds an NPC the server
    // knows. The slot itself travels on: the cast request names the target
    // by its server id, looked up once, there.
    if (first == -1 && (!world.IsNpcInUse(second) || world.NpcServerId(second) == 0))
        return;
    if (!world.HasSkill(skill))
        return;
    // The server must see the avatar where it stands before the cast.
    FireWalkTimer();
    std::fill(std::begin(pendingHeading), std::end(pendingHeading), -1);
    world.ReqCastSkill(skill, first, second, third, 1, extra);
    world.FireSkillOut(skill);
}

// ---------------------------------------------------------------- follow-attack

void SClientPlayerCtrMgr::FollowAttack(uint32_t targetId, uint32_t skill, int32_t count)
{
    IPlayerCtrlWorld& world = World();
    if (!AvatarAlive())
        return;
    if (targetId == 0 && cmdMode == kCmdFollowAttack)
        targetId = cmdTarget;
    const int32_t target = world.FindNpcByID(targetId);
    SCastParams p;
    if (target < 0 || !ComputeCastParams(&p, skill, target, 0, 0, 0, 1))
        return;
    const int32_t code = world.TryCastSkill(p.skill, p.first, target, 0, kCheckFollowStart, nullptr);
    if (code == 0) {
        ClearCommand();
        cmdParams[0] = static_cast<int32_t>(p.skill);
        cmdParams[1] = p.first;
        cmdParams[2] = p.second;
        cmdParams[3] = p.third;
        cmdParams[4] = p.extra;
        cmdParams[5] = count;
        cmdMode = kCmdFollowAttack;
        cmdTarget = targetId;
    } else if (code != 1) {
        world.ShowSkillResult(code);
    }
}

void SClientPlayerCtrMgr::FollowAttackStep()
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0)
        return;
    const int32_t target = world.FindNpcByID(cmdTarget);
    SPoint3 pos;
    if (target < 0 || world.IsNpcDead(target) || !world.GetNpcPos(target, &pos)) {
        cmdMode = cmdFlag = 0;
        cmdTarget = 0;
        std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
        ClearAutoRunTarget();
        return;
    }
    world.FacePoint(pos, 1);
    const auto skill = static_cast<uint32_t>(cmdParams[0]);
    SCastCheckOut out;
    if (world.TryCastSkill(skill, cmdParams[1], cmdParams[2], cmdParams[3], kCheckCast, &out) != 0) {
        if ((out.flags & 1) != 0)
            ApproachPoint(out.point, kFollowApproachStop);
        return;
    }
    if (!world.CanCastSkill(skill))
        return;
    SendSkillOut(cmdParams[2], cmdParams[1], skill, cmdParams[3], -1);
    cmdDelay = kFollowAttackPause;
    if (cmdParams[5] != -1 && --cmdParams[5] <= 0)
        ClearCommand();
}

// ---------------------------------------------------------------- cancelling and steering

void SClientPlayerCtrMgr::CancelCurSkill()
{
    IPlayerCtrlWorld& world = World();
    // Only a skill held while the button is (cast type 1) is cancelled.
    if (world.AvatarNpcIndex() < 0 || !world.IsSkillFlagged())
        return;
    const uint32_t running = world.RunningSkill();
    // The catch skill ends on its own terms.
    const uint32_t catchSkill = skillSlots[kCatchSlot];
    if (catchSkill != 0 && FindOwnSkill(catchSkill) == running)
        return;
    world.ReqCancelSkill();
}

void SClientPlayerCtrMgr::SteerSkillHeading(int32_t heading, int32_t a, int32_t b)
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0 || !world.IsInterruptible())
        return;
    if (heading == world.Heading() && heading == appliedHeading[0] && a == appliedHeading[1] &&
        b == appliedHeading[2])
        return;
    if (world.ActionKind() != kActionSkill)
        return;
    const uint32_t running = world.RunningSkill();
    if (!world.HasSkill(running))
        return;
    if (world.SkillDirSensitive(running) == 0)
        world.ApplySkillHeading(heading, a, b);
    pendingHeading[0] = appliedHeading[0] = heading;
    pendingHeading[1] = appliedHeading[1] = a;
    pendingHeading[2] = appliedHeading[2] = b;
}

void SClientPlayerCtrMgr::FacingStep()
{
    IPlayerCtrlWorld& world = World();
    if (!CanAct())
        return;
    if (world.ActionKind() == kActionSkill) {
        int32_t heading = 0, a = 0, b = 0;
        if (world.GetSkillTargetPos(world.RunningSkill(), &heading, &a, &b))
            SteerSkillHeading(heading, a, b);
        return;
    }
    int64_t heading = SGetCameraParam(kCameraHeadingKind);
    if (heading < 0)
        heading += kHeadingTurn;
    else if (heading >= kHeadingTurn)
        heading -= kHeadingTurn;
    const auto wrapped = static_cast<int32_t>(std::clamp<int64_t>(heading, 0, kHeadingTurn - 1));
    if (world.Heading() == wrapped && appliedHeading[0] == wrapped)
        return;
    world.SetTargetDirection(wrapped);
    world.ApplyTargetDirection();
    appliedHeading[0] = wrapped;
    appliedHeading[1] = 0;
}

// ---------------------------------------------------------------- targets

int32_t SClientPlayerCtrMgr::SetPlayerTarget(uint32_t roleId)
{
    IPlayerCtrlWorld& world = World();
    if (world.AvatarNpcIndex() < 0)
        return 0;
    // A role without an avatar in view leaves no stale target behind.
    const int32_t npc = world.FindPlayerNpcIndex(roleId);
    world.SetTargetNpc(npc < 0 ? -1 : npc);
    return npc < 0 ? 0 : 1;
}

void SClientPlayerCtrMgr::SwitchTarget()
{
    if (World().AvatarNpcIndex() < 0 || PickNextTarget(switchTarget))
        return;
    // Everything around was picked in turn: start again from the nearest.
    switchTarget[0] = switchTarget[1] = -1;
    PickNextTarget(switchTarget);
}

// ---------------------------------------------------------------- fight, PK and revive

void SClientPlayerCtrMgr::SwitchFight()
{
    if (!MoviePlaying() && World().AvatarNpcIndex() >= 0)
        World().ReqSwFight();
}

int32_t SClientPlayerCtrMgr::CanSwitchFight()
{
    const SMap* map = AvatarMap();
    return map != nullptr && !map->HaveSpecialFlagBit(kMapNoUserPkChange) ? 1 : 0;
}

void SClientPlayerCtrMgr::OnFightChged()
{
    IPlayerCtrlWorld& world = World();
    const int32_t avatar = world.AvatarNpcIndex();
    if (avatar < 0)
        return;
    SRaiseLuaEvent("OnPlayerEvent", "OnFightChged");
    SetCtrlStyle((world.NpcStateFlags(avatar) & kStateFighting) != 0 ? 1 : 0);
}

void SClientPlayerCtrMgr::SwitchPKMode(int32_t mode)
{
    if (World().AvatarNpcIndex() >= 0)
        World().ReqSwitchPK(mode);
}

void SClientPlayerCtrMgr::Revive()
{
    if (World().AvatarNpcIndex() < 0 || World().IsAvatarAlive())
        return;
    SRpcMsg msg;
    if (msg.Begin("Revive") != 0)
        msg.Send();
}

// ---------------------------------------------------------------- the destination marker

void SClientPlayerCtrMgr::ShowMoveMarker(int32_t x, int32_t y, int32_t z, int32_t restart)
{
    const std::string name =
        SGetPlayerCtrlWorld().NpcResCommonText(mouseFollow != 0 ? "CommonKeepEFName" : "RunTargetEFName");
    const SPoint3 at{x, y, z};
    if (name.empty() || at == markerPos)
        return;
    markerPos = at;
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr)
        return;
    if (markerHandle != -1 && restart == 0 && markerEffect == name) {
        graphic->SetObjectPosition(markerHandle, x, y, z, 0);
        return;
    }
    if (markerHandle != -1)
        graphic->DestroyObject(markerHandle);
    markerHandle = graphic->CreateSceneEffect(name.c_str(), x, y, z);
    markerEffect = markerHandle != -1 ? name : std::string();
}
