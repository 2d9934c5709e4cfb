// Player control: movement keys, the movement step, directional casts,
// control styles and the low-life warning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "world/scene/scene_env.h"

namespace {

// The values index the four-entry tables in KeyBit and TapCode, so every key must stay in the
// range 0 to 3.
enum EMoveKey : int32_t { kKeyLeft = 0, kKeyRight = 1, kKeyForward = 2, kKeyBack = 3 };

// keyMask bits as the keys set them without reversed controls.
constexpr uint32_t kBitLeft = 1;
constexpr uint32_t kBitRight = 2;
constexpr uint32_t kBitForward = 4;
constexpr uint32_t kBitBack = 8;
// The player flags bit that swaps left with right and forward with back.
constexpr int32_t kFlagReversedControls = 0x2;

// Values of world.ActionKind() that KeyMove and DodgeCast branch on.
constexpr int32_t kActionSkill = 3;
constexpr int32_t kActionSpecial = 4;
constexpr int32_t kActionFall = 11;

// A step is longer once a key has been held for this many steps.
constexpr int32_t kLongStepAfter = 20;
// For a run distance of 150, a short step is llround(150 * 2.4) = 360 and a long step is 600.
constexpr double kShortStepFactor = 2.4;
constexpr double kLongStepFactor = 4.0;
// Added to the avatar's height for the sweep's target point in KeyMove.
constexpr int32_t kTargetRise = 300;
// A move that got less than this far on both axes was blocked.
constexpr int32_t kBlockedSpan = 8;
constexpr int32_t kSlidePlanValue = 300;
// Backward keys turn a running avatar only this close to its facing.
constexpr int32_t kBackTurnSlack = 5461;

// After each sent directional cast, dodgeTime is set this far ahead, and both cast paths refuse
// until it has passed.
constexpr uint32_t kDodgeIntervalMs = 100;
// Passed to TryCastSkill as the check set for directional casts.
constexpr int32_t kDodgeCheckSet = 7;
constexpr int32_t kChargeDodgeCate = 33;
// Indices into skillSlots: the plain dodge, the special action's cast, the special action's dodge,
// the charge dodge, and the slot that SelectRSkillID fills.
constexpr int32_t kSlotDodge = 1;
constexpr int32_t kSlotSpecialCast = 10;
constexpr int32_t kSlotSpecialDodge = 11;
constexpr int32_t kSlotChargeDodge = 23;
constexpr int32_t kSlotSelected = 5;

// Longer effect names are cut to this length before the effect is created.
constexpr size_t kEffectNameMax = 63;

IPlayerCtrlWorld& World()
{
    return SGetPlayerCtrlWorld();
}

// False when there is no player, so the plain key tables apply.
bool ReversedControls()
{
    const SPlayer* me = SGetMe();
    return me != nullptr && (me->GetAttr(kAttrFlags) & kFlagReversedControls) != 0;
}

// With reversed controls the left key sets kBitRight and the forward key sets kBitBack. For
// example, pressing left gives kReversed[0] = kBitRight.
uint32_t KeyBit(EMoveKey key)
{
    static constexpr uint32_t kPlain[4] = {kBitLeft, kBitRight, kBitForward, kBitBack};
    static constexpr uint32_t kReversed[4] = {kBitRight, kBitLeft, kBitBack, kBitForward};
    return ReversedControls() ? kReversed[key] : kPlain[key];
}

// The bits of the pair a bit belongs to (left/right or forward/back).
uint32_t PairOf(uint32_t bit)
{
    // Expects a single bit: kBitRight (2) gives mask 3, and kBitBack (8) gives mask 12.
    return (bit & (kBitLeft | kBitRight)) != 0 ? (kBitLeft | kBitRight) : (kBitForward | kBitBack);
}

// The direction code of the first held key in the order left, right,
// forward, back; -1 when none.
int32_t FirstHeldCode(uint32_t keyMask)
{
    // These codes match TapCode's plain table, so a held key and a double tap of the same key give
    // the same direction code.
    if ((keyMask & kBitLeft) != 0)
        return 2;
    if ((keyMask & kBitRight) != 0)
        return 3;
    if ((keyMask & kBitForward) != 0)
        return 0;
    if ((keyMask & kBitBack) != 0)
        return 1;
    return -1;
}

// The dodge code of a double-tapped key.
int32_t TapCode(EMoveKey key)
{
    // The reversed table is the plain one with each pair swapped, matching KeyBit's reversal.
    static constexpr int32_t kPlain[4] = {2, 3, 0, 1};
    static constexpr int32_t kReversed[4] = {3, 2, 1, 0};
    return ReversedControls() ? kReversed[key] : kPlain[key];
}

// Wrap-safe tick comparison. With now = 5 and stamp = 0xFFFFFFF0, now - stamp is 21, so the result
// is true. Equal stamps give false, so a wait lasts strictly past the stamp.
bool Past(uint32_t now, uint32_t stamp)
{
    return static_cast<int32_t>(now - stamp) > 0;
}

int32_t Saturate(int64_t v)
{
    // Clamps a wide value into int32 range instead of letting it wrap.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The walking step: the run distance times 2.4, or 4.0 once the key has been
// held long enough, rounded. Computed wide and saturated: the distance comes
// from a data table.
int32_t StepLength(int32_t runDistance, int32_t holdTicks)
{
    // With a run distance of 150: a hold of 19 ticks gives 360, and a hold of 20 ticks gives 600.
    const double factor = holdTicks < kLongStepAfter ? kShortStepFactor : kLongStepFactor;
    return Saturate(std::llround(static_cast<double>(runDistance) * factor));
}

bool IsBackwardCode(int32_t code)
{
    // Code 1 is the back key's code from FirstHeldCode and TapCode.
    return code == 1 || code == 8 || code == 9;
}

// A cast toward the camera's heading with a direction code, at no target.
SCastParams CameraCast(int32_t heading, int32_t code)
{
    // The extra value of -1 becomes ReqCastSkill's last argument.
    SCastParams p;
    p.first = heading;
    p.second = code;
    p.third = 0;
    p.extra = -1;
    return p;
}

// The slot's skill, checked and sent as a directional cast; dodgeTime is
// moved on only when the cast was sent.
void SendDirectionalCast(SClientPlayerCtrMgr& ctrl, uint32_t skill, const SCastParams& p, uint32_t now)
{
    // A nonzero check result means the cast is refused: nothing is sent and dodgeTime stays, so
    // the next attempt is not delayed.
    SCastCheckOut out;
    if (World().TryCastSkill(skill, p.first, p.second, p.third, kDodgeCheckSet, &out) != 0)
        return;
    World().ReqCastSkill(skill, p.first, p.second, p.third, 1, p.extra);
    ctrl.dodgeTime = now + kDodgeIntervalMs;
}

} // namespace

// ---------------------------------------------------------------- keys

namespace {

// The steps run in order: the input gate, noting robot input, the movie skip key, then the key
// mask.
void KeyDown(SClientPlayerCtrMgr& ctrl, EMoveKey key, int32_t mode)
{
    if (!ctrl.AcceptInput())
        return;
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->NoteInput();
    // The left key is the one the movies' skip prompt listens to.
    if (key == kKeyLeft && ctrl.MoviePlaying())
        return;
    const uint32_t bit = KeyBit(key);
    // An already held bit is ignored, so key repeat neither restarts the forward hold stamp nor
    // steps again.
    if ((ctrl.keyMask & bit) != 0)
        return;
    ctrl.keyMode = mode;
    // Pressing a key releases its opposite. With mask 5 (left and forward), pressing right gives
    // (5 & ~3) | 2 = 6.
    ctrl.keyMask = (ctrl.keyMask & ~PairOf(bit)) | bit;
    // The hold stamp is set only when the forward key really sets the forward bit, so it is
    // skipped under reversed controls.
    if (key == kKeyForward && bit == kBitForward)
        ctrl.forwardHoldStart = plat::TickCount();
    // Moves at once instead of waiting for the next step.
    ctrl.StepMovement(true);
}

void KeyUp(SClientPlayerCtrMgr& ctrl, EMoveKey key)
{
    // The bit is computed again at release, from the reversal flag as it is now.
    const uint32_t bit = KeyBit(key);
    ctrl.keyMask &= ~bit;
    if (key != kKeyForward || bit != kBitForward)
        return;
    // Releasing forward ends the hold and cancels a charge skill in progress.
    ctrl.forwardHoldStart = 0;
    if (ctrl.CastingChargeSkill())
        World().ReqCancelSkill();
}

// The key is pressed first, so it stays held after the dodge. DodgeCast runs its own input and
// movie checks, even when KeyDown returned early.
void DoubleTap(SClientPlayerCtrMgr& ctrl, EMoveKey key, int32_t a)
{
    KeyDown(ctrl, key, a);
    ctrl.DodgeCast(TapCode(key));
}

} // namespace

// Each button handler below only forwards its key to the shared helpers above.
void SClientPlayerCtrMgr::LButtonDown(int32_t mode)
{
    KeyDown(*this, kKeyLeft, mode);
}

void SClientPlayerCtrMgr::RButtonDown(int32_t mode)
{
    KeyDown(*this, kKeyRight, mode);
}

void SClientPlayerCtrMgr::UpButtonDown(int32_t mode)
{
    KeyDown(*this, kKeyForward, mode);
}

void SClientPlayerCtrMgr::DownButtonDown(int32_t mode)
{
    KeyDown(*this, kKeyBack, mode);
}

void SClientPlayerCtrMgr::LButtonUp()
{
    KeyUp(*this, kKeyLeft);
}

void SClientPlayerCtrMgr::RButtonUp()
{
    KeyUp(*this, kKeyRight);
}

void SClientPlayerCtrMgr::UpButtonUp()
{
    KeyUp(*this, kKeyForward);
}

void SClientPlayerCtrMgr::DownButtonUp()
{
    KeyUp(*this, kKeyBack);
}

void SClientPlayerCtrMgr::LButtonDClick(int32_t a)
{
    DoubleTap(*this, kKeyLeft, a);
}

void SClientPlayerCtrMgr::RButtonDClick(int32_t a)
{
    DoubleTap(*this, kKeyRight, a);
}

void SClientPlayerCtrMgr::UpButtonDClick(int32_t a)
{
    DoubleTap(*this, kKeyForward, a);
}

void SClientPlayerCtrMgr::DownButtonDClick(int32_t a)
{
    DoubleTap(*this, kKeyBack, a);
}

// ---------------------------------------------------------------- the scripts' small setters

void SClientPlayerCtrMgr::StartAutorun()
{
    // Autorun needs an avatar, and it stops auto path so that the two do not both steer.
    if (World().AvatarNpcIndex() < 0)
        return;
    StopAutoPath();
    // While set, StepMovement moves with code 0 whatever keys are held.
    autoRun = 1;
}

void SClientPlayerCtrMgr::StopAutorun()
{
    autoRun = 0;
}

void SClientPlayerCtrMgr::ForceAutorun(int32_t n)
{
    forceAutorun = n;
}

void SClientPlayerCtrMgr::SelectRSkillID(uint32_t skill)
{
    skillSlots[kSlotSelected] = skill;
}

void SClientPlayerCtrMgr::CleanSwitchTarget()
{
    // -1 marks both switch target entries as empty.
    switchTarget[0] = switchTarget[1] = -1;
}

void SClientPlayerCtrMgr::ChgEnimeyPlayerBloodStyle(int32_t n)
{
    enemyBloodStyle = n;
}

// ---------------------------------------------------------------- styles

void SClientPlayerCtrMgr::ChgCtrlStyle(int32_t style)
{
    // The style changes only with an avatar, a different style and CanSwitchFight() nonzero. The
    // style is set locally before the request is sent.
    if (World().AvatarNpcIndex() < 0 || style == ctrlStyle || CanSwitchFight() == 0)
        return;
    SetCtrlStyle(style);
    World().ReqSwFight();
}

void SClientPlayerCtrMgr::SetCtrlStyle(int32_t style)
{
    // Setting the same style again is a no-op, so the Lua event is not raised twice.
    if (style == ctrlStyle)
        return;
    ctrlStyle = style;
    mouseFollow = 0;
    leftHoldStart = 0;
    // The flag is 1 only for style 1.
    SSetCtrlStyleFlag(style == 1 ? 1 : 0);
    SRaiseLuaEvent("OnPlayerEvent", "OnCtrlStyleChg");
}

// ---------------------------------------------------------------- the movement step

void SClientPlayerCtrMgr::StepMovement(bool immediate)
{
    if (MoviePlaying() || World().AvatarNpcIndex() < 0)
        return;
    // Counts the steps with any key held, stops at INT32_MAX, and restarts at 0 once all keys are
    // up. StepLength reads this count.
    keyHoldTicks = keyMask != 0 ? (keyHoldTicks < INT32_MAX ? keyHoldTicks + 1 : keyHoldTicks) : 0;
    // Pressing a movement key cancels auto path.
    if (autoPathing != 0 && keyMask != 0)
        StopAutoPath();

    // A nonzero key mode never walks. Only when its bit 1 is set does it dodge toward the first
    // held key.
    if (keyMode != 0) {
        const int32_t code = FirstHeldCode(keyMask);
        if ((keyMode & 1) != 0 && code >= 0)
            DodgeCast(code);
        return;
    }
    // During a busy action with its state parameter set, held keys make a special action cast
    // instead of a walk.
    if (World().GetActionStateParam() != 0 && World().IsActionBusy()) {
        const int32_t code = FirstHeldCode(keyMask);
        if (code >= 0)
            SpecialActionCast(code);
        return;
    }
    // A negative code from HeldKeysCode means no move.
    const int32_t code = autoRun != 0 ? 0 : HeldKeysCode();
    if (code >= 0)
        KeyMove(code, immediate);
}

void SClientPlayerCtrMgr::KeyMove(int32_t code, bool immediate)
{
    IPlayerCtrlWorld& world = World();
    SPoint3 here;
    SMap* map = AvatarMap(&here);
    const int32_t npc = world.AvatarNpcIndex();
    SCtrlWalker walker;
    // Without a map or a walker for the avatar, nothing happens, and the pending command is kept.
    if (map == nullptr || !world.GetWalker(npc, &walker))
        return;
    const bool heldInScene = (world.NpcFlags(npc) & 1) != 0 && world.SceneState() == 0;
    if (heldInScene || world.IsPlayerFlag1() || MoviePlaying() || cameraPushed != 0)
        return;

    // Any pending command is dropped before a key move takes over.
    ClearCommand();
    const int32_t heading = CameraHeading(code);
    const int32_t kind = world.ActionKind();

    // While falling with a zero block state, keys only steer the fall, and only through SendMsg7.
    if (kind == kActionFall && world.GetPosBlockState() == 0) {
        // The fall's own drift, not the avatar's facing: a straight fall
        // drifts nowhere and is steered whatever way the avatar faces.
        if (world.IsFallingToward(heading))
            return;
        if (world.IsFallStartFree())
            world.SendMsg7(heading);
        return;
    }

    // During a skill that does not block moving, keys aim the skill instead of walking the avatar.
    if (kind == kActionSkill && world.ActionBlocksMove() == 0) {
        if (DirectionalFollowUp(code) != 0 || !world.IsInSkillWindow())
            return;
        const uint32_t skill = world.RunningSkill();
        int32_t speed = 0, limit = 0;
        world.SkillTemplateInt(skill, "skill_contichg_speed_val", &speed);
        world.SkillTemplateInt(skill, "skill_contichg_speed_limit_dist", &limit);
        // A positive limit is used as it is. Otherwise, with a speed of 150 and a limit of 0, the
        // reach is 300.
        const int32_t reach = limit > 0 ? limit : Saturate(2 * static_cast<int64_t>(speed));
        SPoint3 aim = here;
        SMoveAlongAngle(heading, aim, reach);
        // Only the aim point is stored here; no walk is issued.
        skillAimPoint[0] = aim.x;
        skillAimPoint[1] = aim.y;
        return;
    }

    SPoint3 target = here;
    SMoveAlongAngle(heading, target, StepLength(world.GetFigureRunDistance(), keyHoldTicks));
    // Saturated, so a height near INT32_MAX cannot overflow when the rise is added.
    target.z = Saturate(static_cast<int64_t>(here.z) + kTargetRise);
    SPoint3 end = here;
    // end receives the point the walker's sweep from here to target reaches.
    SCtrlSweep(walker, here, target, &end);

    // Faces the swept end when FigureState is above 1 and the code is not backward. A backward
    // code turns the avatar only while it runs within kBackTurnSlack of the heading.
    if (world.FigureState() > 1 &&
        (!IsBackwardCode(code) || (world.IsRunning() && SAngleDiff(world.Heading(), heading) < kBackTurnSlack)))
        world.FacePoint(end, 0);

    int32_t keep = 0;
    const int64_t dx = static_cast<int64_t>(end.x) - here.x, dy = static_cast<int64_t>(end.y) - here.y;
    // Counts as blocked when the move is under 8 on both axes. For example, dx = 5 and dy = -3 is
    // blocked.
    if (dx > -kBlockedSpan && dx < kBlockedSpan && dy > -kBlockedSpan && dy < kBlockedSpan) {
        SPoint3 slide = here;
        SMoveAlongAngle(heading, slide, map->Geometry.GetExtent());
        // A plan result of 1 replaces the end with the slide point, and keep = 1 is passed on to
        // WalkTo.
        if (map->Geometry.PlanMove(walker.agent, slide, 0, nullptr, kSlidePlanValue, 0) == 1) {
            end = slide;
            keep = 1;
        }
    }
    SRaiseLuaEvent("OnPlayerEvent", "KeyMove");
    // An immediate step passes 0 as WalkTo's third argument; otherwise it passes 1.
    WalkTo(end, keep, immediate ? 0 : 1);
}

// ---------------------------------------------------------------- directional casts

void SClientPlayerCtrMgr::DodgeCast(int32_t code)
{
    IPlayerCtrlWorld& world = World();
    if (!AcceptInput() || MoviePlaying())
        return;
    SPoint3 here;
    if (AvatarMap(&here) == nullptr || !JumpPositionTest())
        return;
    const uint32_t now = plat::TickCount();
    // Refused until dodgeTime has passed, or while FigureState is above 1.
    if (!Past(now, dodgeTime) || world.FigureState() > 1)
        return;

    SCastParams p = CameraCast(CameraHeading(0), code);
    const int32_t kind = world.ActionKind();
    uint32_t skill = 0;
    // The charge dodge needs exactly the forward bit held (keyMask == 4) during a running skill of
    // kChargeDodgeCate.
    if (kind == kActionSkill && keyMask == kBitForward && world.IsSkillCate(world.RunningSkill(), kChargeDodgeCate)) {
        skill = skillSlots[kSlotChargeDodge];
        // ComputeCastParams rewrites p for the charge dodge, and a false result cancels the cast.
        if (skill == 0 || !ComputeCastParams(&p, skill, world.GetTargetNpc(), here.x, here.y, here.z, 1))
            return;
    } else {
        const int32_t sub = kind == kActionSpecial ? world.GetActionSubState() : 0;
        // Special action sub-states 1 and 3 use the special dodge slot; every other case uses the
        // plain dodge slot.
        skill = skillSlots[kind == kActionSpecial && (sub == 1 || sub == 3) ? kSlotSpecialDodge : kSlotDodge];
    }
    // A zero result from FindOwnSkill means the avatar has no matching skill.
    if (skill == 0 || FindOwnSkill(skill) == 0 || !world.CanCastSkill(skill))
        return;
    SendDirectionalCast(*this, skill, p, now);
}

void SClientPlayerCtrMgr::SpecialActionCast(int32_t code)
{
    // Unlike DodgeCast, there is no input or movie check here. dodgeTime is shared, so either cast
    // holds the other back for 100 ms.
    if (AvatarMap() == nullptr)
        return;
    const uint32_t now = plat::TickCount();
    const uint32_t skill = skillSlots[kSlotSpecialCast];
    if (!Past(now, dodgeTime) || skill == 0)
        return;
    SendDirectionalCast(*this, skill, CameraCast(CameraHeading(0), code), now);
}

uint32_t SClientPlayerCtrMgr::FindOwnSkill(uint32_t skill)
{
    // Returns 0 without an avatar, which DodgeCast treats as not owned.
    if (World().AvatarNpcIndex() < 0)
        return 0;
    return World().FindSameSubSkill(skill);
}

// ---------------------------------------------------------------- the low-life warning

void SClientPlayerCtrMgr::UpdateLowLifeWarning()
{
    IPlayerCtrlWorld& world = World();
    const int32_t npc = world.AvatarNpcIndex();
    if (npc < 0)
        return;
    // -1 when the table lacks the line: no life percent is below it.
    const int32_t line = SGetPlayerCfgInt(kPlayerBloodLine);
    // With a line of 20, a life of 20 hides the warning and a life of 19 shows it.
    if (world.IsNpcDead(npc) || world.GetLifePercent() >= line) {
        HideLowLifeWarning();
        return;
    }
    // Already shown: repeated calls neither create a second effect nor restart the sound.
    if (lowLifeEffect != -1)
        return;
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr)
        return;
    int32_t width = 0, height = 0;
    graphic->GetScreenSize(&width, &height);
    std::string effect = world.NpcResCommonText("CommonHardHurtEFName");
    if (effect.size() > kEffectNameMax)
        effect.resize(kEffectNameMax);
    // The effect is centered on the screen.
    lowLifeEffect = graphic->CreateScreenEffect(effect.c_str(), width / 2, height / 2);
    // The loop starts only with the effect that ends it: without one, every
    // slow step would start another loop that nothing stops.
    if (lowLifeEffect == -1)
        return;
    if (IAudio* audio = SGetAudio()) {
        const std::string sound = world.NpcResCommonText("CommonBloodSound");
        audio->PlaySound(sound.c_str(), 1.0f, 1.0f, 1, 0, -1, 0);
    }
}

void SClientPlayerCtrMgr::HideLowLifeWarning()
{
    // Returns early when nothing is shown, so the sound is stopped only once.
    if (lowLifeEffect == -1)
        return;
    if (IGraphic* graphic = SGetGraphic())
        graphic->DestroyObject(lowLifeEffect);
    if (IAudio* audio = SGetAudio())
        audio->StopSound(SGetPlayerCtrlWorld().NpcResCommonText("CommonBloodSound").c_str());
    // Resetting the handle lets the next UpdateLowLifeWarning create the effect again.
    lowLifeEffect = -1;
}
