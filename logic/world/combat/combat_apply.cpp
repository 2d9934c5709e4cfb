// Showing a combat result: the scripts' combat texts and events, hurt
// reactions, kill blows, hit effects, the hit and kill counters and the
// damage direction on the local player's screen.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/skill_tables.h"
#include "config/status_table.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "world/combat/combat.h"

#include <algorithm>
#include "world/combat/combat_internal.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// String texts: the local player's own name, damage and heal texts, and the
// kill texts (another object killed, the local player killed).
constexpr int32_t kStrSelfName = 97;
constexpr int32_t kStrDamage = 99;
constexpr int32_t kStrHeal = 167;
constexpr int32_t kStrKill = 2106;
constexpr int32_t kStrKilledSelf = 2107;
// Every name and text passes through Cut, so none is longer than 127 bytes.
constexpr size_t kTextMax = 127;

constexpr int32_t kFallStateAction = 185;
constexpr int32_t kHurtEffect = 255;
// ShakeCamera lasts steps × 50 ms: a hit stop of 4 steps shakes for 200 ms, computed in 64 bits
// before narrowing.
constexpr int32_t kCameraShakeStepMs = 50;

// Hurt types of a kind-3 result.
constexpr int32_t kHurtStagger = 1;
constexpr int32_t kHurtAway = 2;
constexpr int32_t kHurtPush = 3;
constexpr int32_t kHurtStop = 4;
constexpr int32_t kHurtJolt = 5;
constexpr int32_t kHurtAwayGiven = 6;

// Null until the player module calls SSetHitCountLimitSource; while it is null, HurtReaction skips
// the hit counter and reports the absence once.
SHitCountLimitFn g_hitCountLimit = nullptr;

std::string Cut(std::string text)
{
    if (text.size() > kTextMax)
        text.resize(kTextMax);
    return text;
}

// The local avatar is named by a string-table text, not by m_szName; other names are read with
// strnlen, so a name filling its whole buffer stays bounded.
std::string NameOf(const SNpc& npc)
{
    if (npc.IsOwnAvatar()) {
        const char* self = SGetStringResText(kStrSelfName);
        return Cut(self != nullptr ? self : "");
    }
    return Cut(std::string(npc.m_szName, strnlen(npc.m_szName, sizeof npc.m_szName)));
}

std::string SourceName(const SHitRecord& hit)
{
    const char* name = nullptr;
    // Only skill sources, and status sources with an id of 1 or more, have a name; any other
    // source gives an empty string.
    if (hit.source == kHitFromSkill)
        name = SGetSkillTemplateRow(hit.sourceId).GetStr(kSkillAttrName);
    else if (hit.source == kHitFromStatus && hit.sourceId >= 1)
        name = SGetStatusTemplateRow(hit.sourceId).GetStr(kStatusName);
    return Cut(name != nullptr ? name : "");
}

// A string-table text used as a format: the checked formatter shows a
// format that does not fit its arguments as plain text.
std::string Text(int32_t id, std::initializer_list<SFmtArg> args)
{
    const char* format = SGetStringResText(id);
    return Cut(SFormatChecked(format != nullptr ? format : "", args));
}

SLuaEventArg NpcArg(SNpc* npc) { return SLuaEventArg(SLuaUserArg{npc, "SNpc"}); }

// Kill texts and the hit and kill counters are kept only for targets of these two kinds.
bool IsPlayerOrNpc(const SNpc& npc) { return npc.m_nKind == kNpcKindAvatar || npc.m_nKind == kNpcKindPlain; }

void FireNoLandDamaged() { SRaiseLuaEvent("OnPlayerEvent", "OnNoLandDmged"); }
void FireLandDamaged() { SRaiseLuaEvent("OnPlayerEvent", "OnLandDmged"); }

const char* CommonName(int32_t key)
{
    const SNpcResSet* res = SGetNpcResSet();
    return res != nullptr ? res->GetCommonName(key) : nullptr;
}

// The damage direction on the local player's screen.
void ShowHurtDirection(const SNpc& acting, const SNpc& target)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return;
    const int32_t from[3] = {acting.m_pos.x, acting.m_pos.y, acting.m_pos.z};
    const int32_t to[3] = {target.m_pos.x, target.m_pos.y, target.m_pos.z};
    // Example: angle 120 gives the left effect turned 120 degrees; angle 30 gives the right effect
    // turned -150.
    const SHurtDirection dir = SChooseHurtDirection(g->GetDirectionAngle(from, to));
    int32_t width = 0;
    int32_t height = 0;
    g->GetScreenSize(&width, &height);
    const char* name = CommonName(dir.left ? kHurtEFLName : kHurtEFRName);
    SScreenEffectParam p;
    std::strncpy(p.name, name != nullptr ? name : "", sizeof p.name - 1);
    // The effect is centred on the screen, whose size the graphics object fills in.
    p.x = width / 2;
    p.y = height / 2;
    p.floatWord = dir.turn;
    g->CreateScreenEffect(p);
}

void ShakeCamera(int32_t steps)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return;
    SCameraShakeParam shake;
    shake.durationMs = static_cast<int32_t>(static_cast<int64_t>(steps) * kCameraShakeStepMs);
    const int32_t values[10] = {1000, 1000, 1000, 1000, 1800, 1800, 1800, 8, 8, 8};
    std::memcpy(shake.values, values, sizeof values);
    shake.enabled = 1;
    g->StartCameraShake(shake);
}

// (cos or sin of the angle) x speed, scaled back from the tables' 65,536.
int32_t Project(int32_t trig, int32_t speed)
{
    // The 64-bit product cannot overflow before the shift; example: trig 32768 (half of 65536) and
    // speed 200 give 100.
    return static_cast<int32_t>((static_cast<int64_t>(trig) * speed) >> 16);
}

void HurtReaction(SNpcCombat& combat, SNpc& owner, SNpc& target, const SHitRecord& hit)
{
    // The hurt type is the high nibble of the low byte and the family is the low nibble: flags
    // 0x23 is type 2 (hurt-away) with family 3.
    const int32_t type = (hit.flags >> 4) & 0xF;
    const int32_t family = hit.flags & 0xF;
    const int32_t* p = hit.params;

    // Only hits by the local avatar on players or NPCs are counted, and a hit stop never is.
    if (owner.IsOwnAvatar() && IsPlayerOrNpc(target) && type != kHurtStop) {
        int32_t limit = 0;
        if (g_hitCountLimit != nullptr && g_hitCountLimit(&limit)) {
            // Past the bound the counter stays one above it (no more events,
            // no overflow).
            combat.hitCount = limit <= 1 ? 1 : std::min(combat.hitCount, limit) + 1;
            if (combat.hitCount <= limit)
                SRaiseLuaEvent("OnRepresentEvent", "OnHitCnt",
                               {combat.hitCount, SGetPlayerCfgInt(kPlayerCfgHitClearTime)});
        } else {
            static bool reported = false;
            SReportPortAbsent("hit-count limit", &reported);
        }
    }
    // A dead target is still counted above but gets no reaction.
    if (target.IsDead())
        return;
    const bool self = target.IsOwnAvatar();
    switch (type) {
    case kHurtStagger:
        target.MoveTo(SPoint3{p[2], p[3], p[4]}, 3);
        target.m_action.StartHurt(family, 102, 0, 0, kHurtStagger, p[0], p[1], p[5], -1, 0);
        target.m_represent.PlayEffectById(kHurtEffect, 0);
        if (self)
            FireNoLandDamaged();
        break;
    case kHurtAway: {
        target.MoveTo(SPoint3{p[0], p[1], p[2]}, 5);
        // p[3] goes to the fixed-point Cos and Sin and p[6] scales them; the results become the x
        // and y passed to StartHurt.
        const int32_t x = Project(g_MathUtility.Cos(p[3]), p[6]);
        const int32_t y = Project(g_MathUtility.Sin(p[3]), p[6]);
        target.m_action.StartHurt(family, p[8], p[5], 0, kHurtAway, x, y, p[7], p[4], p[9]);
        target.m_represent.PlayEffectById(kHurtEffect, 0);
        if (self)
            FireLandDamaged();
        break;
    }
    case kHurtPush:
        target.MoveTo(SPoint3{p[2], p[3], p[4]}, 5);
        target.m_action.StartHurt(family, 102, 0, 0, kHurtPush, p[0], p[1], 0, -1, 0);
        target.m_represent.PlayEffectById(kHurtEffect, 0);
        if (self)
            FireNoLandDamaged();
        break;
    case kHurtStop:
        // A hit stop holds the acting object, not the target, for p[0] action steps; the camera
        // shakes only when the target is the local avatar.
        owner.SkipActionSteps(p[0]);
        if (self) {
            ShakeCamera(p[0]);
            FireNoLandDamaged();
        }
        break;
    case kHurtJolt:
        SCombatHitJolt(target);
        if (self)
            FireNoLandDamaged();
        break;
    case kHurtAwayGiven:
        target.MoveTo(SPoint3{p[0], p[1], p[2]}, 5);
        // Like hurt-away, but the components p[3] and p[4] come ready-made and hit.value replaces
        // the family from the flags.
        target.m_action.StartHurt(hit.value, p[8], p[7], 0, kHurtAway, p[3], p[4], p[5], p[6], p[9]);
        target.m_represent.PlayEffectById(kHurtEffect, 0);
        if (self)
            FireLandDamaged();
        break;
    default:
        break;
    }
}

void KillBlow(SNpcCombat& combat, SNpc& owner, SNpc& target, const SHitRecord& hit, const std::string& acting,
              const std::string& targetName)
{
    // A target that is already dead gets nothing, not even the kill counter.
    if (target.IsDead())
        return;
    const int32_t* p = hit.params;
    if (owner.IsOwnAvatar() && IsPlayerOrNpc(target)) {
        ++combat.killCount;
        combat.lastKillTime = plat::TickCount();
        SRaiseLuaEvent("OnRepresentEvent", "OnKillTrigger", {combat.killCount});
    }
    // Movie actors raise no kill text; when the local avatar is the target, the killed-self text
    // is used.
    if (owner.m_bMovieRole == 0 && IsPlayerOrNpc(target)) {
        const std::string text =
            Text(target.IsOwnAvatar() ? kStrKilledSelf : kStrKill, {acting.c_str(), targetName.c_str()});
        SRaiseLuaEvent("OnCombatEvent", "Kill", {text.c_str(), owner.IsOwnAvatar() ? 1 : 0});
    }
    target.MoveTo(SPoint3{p[0], p[1], p[2]}, 5);
    // The heading is the signed high half of p[7], mapped into 0 to 65535: p[7] = 0xFFFF0005 gives
    // -1 and so 65535, and its low byte gives the death argument 5.
    int32_t heading = static_cast<int16_t>(static_cast<uint32_t>(p[7]) >> 16);
    if (heading < 0)
        heading += 65536;
    target.m_nTargetHeading = heading;
    target.ApplyTargetDirection();
    // The death starts only if the target is still alive after the move and turn.
    if (!target.IsDead())
        target.StartDeathLocal(p[7] & 0xFF, p[6], p[3], p[4], p[5]);
    // The hurt-away effect plays only when a position was sent and the source is a skill with a
    // valid row.
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
        const SCfgRowRef skill = SGetSkillTemplateRow(hit.sourceId);
        if (hit.source == kHitFromSkill && skill.IsValid())
            target.m_represent.PlayEffect(skill.GetStr(kSkillAttrHurtAwayEfName), 0);
    }
}

} // namespace

void SSetHitCountLimitSource(SHitCountLimitFn fn) { g_hitCountLimit = fn; }
SHitCountLimitFn SGetHitCountLimitSource() { return g_hitCountLimit; }

SHurtDirection SChooseHurtDirection(float angle)
{
    SHurtDirection d;
    // Example: -90 is not below -90, so it picks the right effect turned -270 degrees.
    d.left = angle >= 90.0f || angle < -90.0f;
    d.turn = d.left ? angle : angle - 180.0f;
    return d;
}

SNpc* SCombatFindTarget(const SNpc& owner, uint32_t id)
{
    // A movie actor's targets are looked up only among movie roles; without the movies port
    // nothing is found and the absence is logged once.
    if (owner.m_bMovieRole != 0) {
        IWorldMoviesPort* movies = SGetMoviesPort();
        if (movies == nullptr) {
            static bool reported = false;
            SReportPortAbsent("movies", &reported);
            return nullptr;
        }
        return movies->FindRoleNpcById(id);
    }
    SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->FindNpcByID(id) : nullptr;
}

void SNpcCombat::ApplyHit(const SHitRecord& hit)
{
    SNpc* owner = SGetNpc(ownerIndex);
    if (owner == nullptr)
        return;
    // busy stays 1 while the hit is applied and is reset on each return after this line; a missing
    // owner returns before it is set.
    busy = 1;
    SNpc* target = SCombatFindTarget(*owner, hit.otherId);
    if (target == nullptr) {
        busy = 0;
        return;
    }
    std::string acting = NameOf(*owner);
    const std::string targetName = NameOf(*target);
    // Equal names clear the acting name, so a result an object gives itself raises no Dot text.
    if (acting == targetName)
        acting.clear();
    const std::string source = SourceName(hit);

    switch (hit.kind) {
    case kHitValue: {
        if (!acting.empty()) {
            const bool heal = hit.value > 0;
            // Damage is shown as a positive amount, so -50 gives 50; negating through unsigned
            // avoids signed overflow. A value of 0 counts as damage.
            const int32_t amount = heal ? hit.value : static_cast<int32_t>(0u - static_cast<uint32_t>(hit.value));
            const std::string text =
                Text(heal ? kStrHeal : kStrDamage, {acting.c_str(), source.c_str(), targetName.c_str(), amount});
            if (owner->m_bMovieRole == 0)
                SRaiseLuaEvent("OnCombatEvent", "Dot", {text.c_str(), hit.value, owner->IsOwnAvatar() ? 1 : 0});
        }
        // OnCombatInfo is raised even when the text was skipped.
        SRaiseLuaEvent("OnRepresentEvent", "OnCombatInfo", {NpcArg(target), kHitValue, hit.flags, hit.value});
        if (hit.source == kHitFromFall) {
            const char* sound = CommonName(kCommonFellSoundName);
            if (IAudio* audio = SGetAudio(); audio != nullptr && sound != nullptr)
                audio->PlaySound(sound, 1.0f, 1.0f, 0, 0, -1, 0);
            // The fall action plays only if the target's figure has it.
            if (SNpcHasFigureAction(target, kFallStateAction))
                target->m_action.StartStateAction(0, 0, 1, kFallStateAction, -1, 1, 100, 1);
        }
        target->m_combat.ApplyHeldLife();
        // The direction effect is shown only when the local avatar loses life.
        if (target->IsOwnAvatar() && hit.value < 0)
            ShowHurtDirection(*owner, *target);
        break;
    }
    case kHitSecondValue:
        SRaiseLuaEvent("OnRepresentEvent", "OnCombatInfo", {NpcArg(target), kHitSecondValue, hit.flags, hit.value});
        break;
    case kHitMiss:
        SRaiseLuaEvent("OnRepresentEvent", "OnCombatInfo", {NpcArg(target), kHitMiss, hit.flags, 0});
        break;
    case kHitHurt:
        HurtReaction(*this, *owner, *target, hit);
        break;
    case kHitKill:
        KillBlow(*this, *owner, *target, hit, acting, targetName);
        break;
    case kHitStateFlag:
        SRaiseLuaEvent("OnRepresentEvent", "OnSpecialHit", {NpcArg(target), hit.value});
        break;
    default:
        break;
    }
    busy = 0;
}

void SPlayHitEffect(const SNpcCombat& acting, const SHitRecord& hit)
{
    // Only hurt, kill and extra-only results have a hit effect.
    if (hit.kind != kHitHurt && hit.kind != kHitKill && hit.kind != kHitExtraOnly)
        return;
    SNpc* owner = SGetNpc(acting.ownerIndex);
    if (owner == nullptr)
        return;
    SNpc* target = SCombatFindTarget(*owner, hit.otherId);
    if (target == nullptr)
        return;
    SHitEffectSource from;
    // A skill's effect starts from the acting object's position, figure sizes and model; a
    // missile's comes from SCombatMissleEffectSource, which can fail; any other source has none.
    if (hit.source == kHitFromSkill) {
        const char* name = SGetSkillTemplateRow(hit.sourceId).GetStr(kSkillAttrAffectEfName);
        from.name = name != nullptr ? name : "";
        from.pos = owner->m_pos;
        from.size1 = owner->GetFigureHeight();
        from.size2 = owner->GetFigureRadius();
        from.handle = owner->m_represent.m_body.m_nHandle;
    } else if (hit.source != kHitFromMissle || !SCombatMissleEffectSource(*target, hit, &from)) {
        return;
    }
    if (from.name.empty())
        return;
    // hit.extra, the entry's extra byte, is passed last.
    target->m_represent.m_body.PlayTargetedEffect(from.name.c_str(), from.pos.x, from.pos.y, from.pos.z, from.size1,
                                                  from.size2, from.handle, hit.extra);
}
