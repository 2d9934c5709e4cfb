// What the rest of the client asks and tells a living world object: its
// target, heading, a few action starts, the reaction to a move, and the
// queries on its template, figure, map, player and action.
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/fixed_text.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/npc_tables.h"
#include "config/player_tables.h"
#include "config/text_filter.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_set.h"
#include "platform/graphics/graphic.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// The player control steers the own avatar directly (control style 1).
bool DirectControl()
{
    // Style 1 is checked against the controller each time it is needed; it is not cached.
    SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    return ctrl != nullptr && ctrl->GetCtrlStyle() == 1;
}

// A missing template row reads 0 for every template getter below.
int32_t TemplateInt(const SNpc* npc, int32_t column)
{
    const SCfgTableRow row = SGetNpcTemplateRow(npc->m_nTemplateId);
    return row ? row.GetInt(column) : 0;
}

// The figure row is chosen by the base figure sync word, not by the template.
int32_t FigureInt(const SNpc* npc, int32_t column)
{
    const SCfgTableRow row = SGetNpcFigureRow(npc->m_nSync[kSyncBaseFigure]);
    return row ? row.GetInt(column) : 0;
}

// The spawn table of the object's map and its spawn row; null when there is
// no map, table or row.
ILogicCfg* SpawnTable(const SNpc* npc, int32_t* row)
{
    // *row is written before any check, so callers see the spawn row even when null is returned.
    const SMap* map = npc->GetMap();
    *row = npc->m_nSync[kSyncSpawnRow];
    ILogicCfg* table = map != nullptr ? SGetMapSpawnTable(map->MapId) : nullptr;
    if (table == nullptr || *row < 0 || *row >= SCfgGetRowCount(table))
        return nullptr;
    return table;
}

// Saturates a 64-bit value, for example 3,000,000,000 becomes INT32_MAX. Differences and products
// of 32-bit coordinates are formed in 64 bits and passed through here.
int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Copies a text into a fixed field (cut to the field less its terminator);
// true when the field changed.
template <size_t N>
bool StoreText(char (&field)[N], const char* text)
{
    // The new text is built in a scratch buffer, and all N bytes of both buffers are compared, so
    // a change of the text itself is what sets the caller's change flag.
    char next[N];
    SCopyFixedText(next, text);
    if (std::memcmp(field, next, N) == 0)
        return false;
    std::memcpy(field, next, N);
    return true;
}

constexpr int32_t kCastActionCount = 67;

// Fills four runs of animation ids: indices 0..31 give 66..97, 32..41 give 201..210, 42..51 give
// 223..232, and 52..66 give 235..249. Index 40, for example, gives 201 + 8 = 209.
constexpr std::array<int32_t, kCastActionCount> BuildCastActionIds()
{
    std::array<int32_t, kCastActionCount> ids{};
    for (int32_t i = 0; i < kCastActionCount; ++i) {
        if (i < 32)
            ids[i] = 66 + i;
        else if (i < 42)
            ids[i] = 201 + (i - 32);
        else if (i < 52)
            ids[i] = 223 + (i - 42);
        else
            ids[i] = 235 + (i - 52);
    }
    return ids;
}

// Filled during static initialisation; SInitCastActionIds rebuilds the same content.
std::array<int32_t, kCastActionCount> g_castActionIds = BuildCastActionIds();

}  // namespace

// -------------------------------------------------------------------- target

void SNpc::SetTargetNpc(int32_t index)
{
    uint32_t id = 0;
    // Index -1 clears with id 0. An index with no object is ignored, so the old target stays.
    if (index != -1) {
        const SNpc* target = SGetNpc(index);
        if (target == nullptr)
            return;
        id = target->m_nId;
    }
    // Setting the same target twice raises no event. Storing the id beside the index lets
    // ValidateTargetNpc notice when the slot later holds another object.
    if (index == m_nTargetIndex && static_cast<uint32_t>(m_nSync[kSyncTargetId]) == id)
        return;
    // The old index is captured before the overwrite so OnTargetChanged can untint the previous
    // target.
    const int32_t old = m_nTargetIndex;
    m_nSync[kSyncTargetId] = static_cast<int32_t>(id);
    m_nTargetIndex = index;
    OnTargetChanged(old);
}

void SNpc::ClearTargetNpc()
{
    // Already clear means no event.
    if (m_nTargetIndex == -1 && m_nSync[kSyncTargetId] == 0)
        return;
    const int32_t old = m_nTargetIndex;
    m_nTargetIndex = -1;
    m_nSync[kSyncTargetId] = 0;
    OnTargetChanged(old);
}

void SNpc::ValidateTargetNpc()
{
    if (m_nSync[kSyncTargetId] == 0)
        return;
    // The handle pairs the stored id with the index. The target is dropped when its slot is empty
    // or the handle is not in this object's map.
    const SNpcHandle handle{static_cast<uint32_t>(m_nSync[kSyncTargetId]), m_nTargetIndex};
    if (SGetNpc(m_nTargetIndex) == nullptr || !SIsNpcInSameMap(m_nIndex, handle))
        ClearTargetNpc();
}

SNpc* SNpc::GetTargetNpc()
{
    // Validation runs first so that a stale or vanished target reads as null.
    ValidateTargetNpc();
    return m_nSync[kSyncTargetId] != 0 ? SGetNpc(m_nTargetIndex) : nullptr;
}

void SSetNpcTarget(SNpc* target, SNpc* npc)
{
    if (npc != nullptr)
        npc->SetTargetNpc(target != nullptr ? target->m_nIndex : -1);
}

void SNpc::OnTargetChanged(int32_t oldIndex)
{
    // Only the own avatar untints its old target and raises the event. A target equal to the
    // avatar itself is reported as null.
    if (!IsOwnAvatar())
        return;
    SNpc* old = SGetNpc(oldIndex);
    if (old != nullptr)
        old->m_represent.SetTintColor(0);
    SNpc* now = SGetNpc(m_nTargetIndex);
    SRaiseNpcEvent("OnTargetNpcEvent", "TargetChged", {old, now == this ? nullptr : now});
}

// ------------------------------------------------------------------- heading

void SNpc::SetDirection(int32_t heading, int32_t notify, int32_t turn, int32_t setTarget, int32_t value)
{
    // One turn is added or taken once: callers hand headings just outside
    // the circle, never several turns away.
    if (heading < 0)
        heading += 65536;
    else if (heading >= 65536)
        heading -= 65536;
    // setTarget stores the heading, and turn chooses the skill path or the plain notify path.
    // ApplyTargetDirection always runs afterwards, so any stored target heading still takes effect
    // when the action allows it.
    if (setTarget != 0)
        m_nTargetHeading = heading;
    if (turn != 0) {
        if (m_action.GetKind() == npcdo_skill)
            SetSkillDirection(-1, heading, m_action.GetSkillTurnParam());
        else
            SetDirectionNotify(heading, notify, value);
    }
    ApplyTargetDirection();
}

void SNpc::ApplyTargetDirection()
{
    // While the action cannot be interrupted, the target heading is kept and applied on a later
    // call.
    if (m_nHeading == m_nTargetHeading || !m_action.IsInterruptible())
        return;
    if (m_action.GetKind() == npcdo_skill)
        SetSkillDirection(-1, m_nTargetHeading, m_action.GetSkillTurnParam());
    else
        SetDirectionNotify(m_nTargetHeading, IsOwnAvatar() && DirectControl() ? 1 : 0, 0);
}

void SNpc::FacePoint(const SPoint3& point)
{
    // Differences are taken in 64 bits. Within 8 units on both axes no turn is made, for example
    // dx 5 and dy -8, so a near-zero vector never sets a heading.
    const int64_t dx = int64_t{point.x} - m_pos.x;
    const int64_t dy = int64_t{point.y} - m_pos.y;
    if (std::llabs(dx) <= 8 && std::llabs(dy) <= 8)
        return;
    m_nTargetHeading = g_MathUtility.GetAngle(ClampToInt32(dx), ClampToInt32(dy));
    ApplyTargetDirection();
}

void SNpc::SetSkillDirection(int32_t pitchParam, int32_t heading, int32_t pitch)
{
    if (m_action.GetKind() != npcdo_skill)
        return;
    // A turn-state answer of 1 ends the call before the cast direction is stored or announced.
    if (m_action.SetSkillTurnState(heading, pitch, pitchParam) == 1)
        return;
    m_action.StoreCastDirection(heading, pitch, pitchParam);
    SetDirectionNotify(heading, 1, 0);
    IWorldSkillsPort* skills = SGetSkillsPort();
    if (skills == nullptr) {
        // Without the skill templates no skill has a row: the pitch stays.
        static bool reported = false;
        SReportPortAbsent("skills", &reported);
        return;
    }
    int32_t pitchAf = -1;
    // The pitch is applied only when the casting skill has a nonzero pitch setting;
    // m_nSkillTurnHeading then keeps the pitch value.
    if (!skills->GetSkillPitchAf(GetCastingSkill(), &pitchAf) || pitchAf == 0)
        return;
    m_nSkillTurnHeading = pitch;
    m_action.TurnModelTo(pitch, IsOwnAvatar() && DirectControl() ? 1 : 0);
}

void SNpc::ApplySkillHeading(int32_t heading, int32_t pitch, int32_t pitchParam)
{
    // The own avatar needs an interruptible skill action, while other objects take the heading
    // whenever they are casting.
    if (m_action.GetKind() != npcdo_skill || (IsOwnAvatar() && !m_action.IsInterruptible()))
        return;
    m_nTargetHeading = heading;
    SetSkillDirection(pitchParam, heading, pitch);
}

// ------------------------------------------------------------------- actions

void SNpc::CmdMoveTo(const SPoint3& target, int32_t value)
{
    // The command is recorded as the pending block before it is applied, with value carried as
    // unsigned.
    m_action.pending = SActionBlock{npcdo_run, target.x, target.y, 0, static_cast<uint32_t>(value), {}};
    m_action.ApplyCommand(npcdo_run, target.x, target.y, 0, static_cast<uint32_t>(value), 0);
}

void SNpc::PlayStateAction(int32_t actionId, int32_t playKind, int32_t first, int32_t second, int32_t third,
                           int32_t force)
{
    // An unknown animation or a play kind above 2 is ignored.
    if (GetAniEntry(actionId) == nullptr || playKind > 2)
        return;
    // force only idles a living object; a dead one keeps its death action and the state action
    // still starts.
    if (force != 0 && IsAlive())
        ForceIdle();
    m_action.StartStateAction(playKind, 0, first, actionId, -1, second, 100, third);
}

void SNpc::StartTurnAction(const SPoint3& target, int32_t distancePerStep)
{
    // A step below 1 is ignored, so an approach never moves by zero per step.
    if (distancePerStep >= 1)
        m_action.StartApproach(target, distancePerStep);
}

void SNpc::ForceIdle() { m_action.StopToIdle(1); }

void SNpc::SkipActionSteps(int32_t count)
{
    m_action.skipTicks = count;
    // The representation updates every count × 50, saturated, so a count of 3 gives 150. A zero
    // count leaves the interval as it was.
    if (count != 0)
        m_represent.SetUpdateInterval(ClampToInt32(int64_t{count} * 50));
}

void SNpc::SetFightState(int32_t flag)
{
    // Only the fight bit changes; the other state bits are kept through SetSyncAttr.
    const int32_t words = m_nSync[kSyncStateFlags];
    SetSyncAttr(kSyncStateFlags, flag != 0 ? (words | kNpcStateFight) : (words & ~kNpcStateFight));
}

void SNpc::ReapplyAction()
{
    m_action.ReapplyAnimation();
    if (IsOwnAvatar())
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->OnFightChged();
}

// ------------------------------------------------------------ position hooks

void SNpc::OnPositionChanged(const SPoint3& oldPos, const SPoint3& newPos)
{
    // Riders move by the same per-axis offset, clamped. Steps are handled next, and the frame
    // stamp records when the position last changed.
    MoveRiders(SPoint3{ClampToInt32(int64_t{newPos.x} - oldPos.x), ClampToInt32(int64_t{newPos.y} - oldPos.y),
                       ClampToInt32(int64_t{newPos.z} - oldPos.z)});
    FireStepEvents();
    m_nPosChangeFrame = m_nFrame;

    if (IsOwnAvatar()) {
        // The scene keeps the avatar's place on its own ground; map 7 asks
        // the library for another way of finding it.
        if (IGraphic* graphic = SGetGraphic()) {
            const int32_t at[3] = {newPos.x, newPos.y, newPos.z};
            graphic->SnapToGround(at, GetMapId() == 7 ? 0x2000 : 0x4008, 2);
        }
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->FocusNearestObj();
    }

    const SNpc* own = SGetMyNpc();
    // Moves of members of the own avatar's team (same nonzero team id) are reported to the social
    // port; the avatar itself is not reported.
    if (own != nullptr && own != this && own->m_nSync[kSyncTeamId] != 0 &&
        own->m_nSync[kSyncTeamId] == m_nSync[kSyncTeamId]) {
        if (IWorldSocialPort* social = SGetSocialPort()) {
            social->FireMembMove(m_nId, newPos.x, newPos.y);
        } else {
            static bool reported = false;
            SReportPortAbsent("social", &reported);
        }
    }

    SMapSet* maps = SGetMapSet();
    const SMap* current = maps != nullptr ? maps->GetCurMap() : nullptr;
    if (current == nullptr)
        return;
    // A nonzero m_nWord51 forces both map coordinates to be stored and announced even when
    // unchanged. Negative converted coordinates are neither stored nor announced. Mask bit 2
    // selects the mini map and bit 1 the tab map.
    const bool stale = m_nWord51 != 0;
    const int32_t mapId = current->MapId;
    const int32_t miniX = maps->MapCoordX2MiniCoord(mapId, newPos.x);
    const int32_t miniY = maps->MapCoordY2MiniCoord(mapId, newPos.y);
    if ((stale || miniX != m_nMapCoords[0] || miniY != m_nMapCoords[1]) && miniX >= 0 && miniY >= 0) {
        m_nMapCoords[0] = miniX;
        m_nMapCoords[1] = miniY;
        if ((m_nMiniTabMask & 2) != 0)
            NotifyMiniMapPos();
    }
    const int32_t tabX = maps->MapCoordX2TabCoord(mapId, newPos.x);
    const int32_t tabY = maps->MapCoordY2TabCoord(mapId, newPos.y);
    if ((stale || tabX != m_nMapCoords[2] || tabY != m_nMapCoords[3]) && tabX >= 0 && tabY >= 0) {
        m_nMapCoords[2] = tabX;
        m_nMapCoords[3] = tabY;
        if ((m_nMiniTabMask & 1) != 0)
            NotifyTabMapPos();
    }
}

void SNpc::FireStepEvents()
{
    if (!IsOwnAvatar())
        return;
    // The guide's player is always read from slot 0.
    SPlayer* me = SGetPlayerInSlot(0);
    // The new-role guide asks to be told of steps (bit 0x20 of the flags).
    if (me != nullptr && m_nKind == kNpcKindAvatar && (me->NewRoleFlag & 0x20) != 0) {
        SRaiseLuaEvent("OnPlayerEvent", "Step");
        const int32_t* mark = me->UIPos;
        // A mark with any negative coordinate means no mark is set. Moved fires once the squared
        // distance exceeds 0x40000 (512 squared), and the mark is reset so that it fires once.
        if (mark[0] >= 0 && mark[1] >= 0 && mark[2] >= 0) {
            const int64_t dx = int64_t{m_pos.x} - mark[0];
            const int64_t dy = int64_t{m_pos.y} - mark[1];
            const int64_t dz = int64_t{m_pos.z} - mark[2];
            if (dx * dx + dy * dy + dz * dz > 0x40000) {
                SRaiseLuaEvent("OnPlayerEvent", "Moved");
                me->UIPos[0] = me->UIPos[1] = me->UIPos[2] = -1;
            }
        }
    }
    // The switch targets are reset on every own-avatar step, whether or not the guide flag is set.
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->switchTarget[0] = ctrl->switchTarget[1] = -1;
}

void SNpc::SnapToGround()
{
    SMap* map = GetMap();
    if (map == nullptr)
        return;
    SPoint3 ground;
    // The object is moved only when a ground point is found.
    if (map->GetGroundPos(&ground, m_pos, &m_obstacle.agent, GetMoveMode(), 3, GetBarrierMask()))
        MoveTo(ground, 5, 1);
}

// Returns 0 without a map or when the position block state is 1. Ground found above the object
// also gives 0. Otherwise the result is the height above the ground, for example z 1200 over
// ground at 1150 gives 50, and out receives the ground point.
int32_t SNpc::GetHeightAboveGround(SPoint3* out, int32_t probeOffset)
{
    SMap* map = GetMap();
    if (map == nullptr || GetPosBlockState() == 1)
        return 0;
    const SPoint3 probe{m_pos.x, m_pos.y, ClampToInt32(int64_t{m_pos.z} + probeOffset)};
    const int32_t mask = GetBarrierMask();
    int32_t height = -1;
    const int32_t answer = map->Geometry.GetGroundHeight(probe, &m_obstacle.agent, mask, &height);
    // An answer of 1 with barrier mask 0 or 3 reads as 1000, with out left untouched.
    if (answer == 1 && (mask == 0 || mask == 3))
        return 1000;
    if (height > m_pos.z)
        return 0;
    if (out != nullptr)
        *out = SPoint3{m_pos.x, m_pos.y, height};
    return ClampToInt32(int64_t{m_pos.z} - height);
}

// ---------------------------------------------------------- cast action table

void SInitCastActionIds() { g_castActionIds = BuildCastActionIds(); }

int32_t SGetActionAniIndex(int32_t castActionIndex)
{
    // An index outside 0..66 gives -1.
    if (castActionIndex < 0 || castActionIndex >= kCastActionCount)
        return -1;
    return g_castActionIds[static_cast<size_t>(castActionIndex)];
}

// ------------------------------------------------------------------- queries

bool SNpc::IsDead() const
{
    // Any one of the three signs counts as dead.
    return m_action.GetKind() == npcdo_death || (m_nSync[kSyncStateFlags] & kNpcStateDead) != 0 ||
           m_action.deathStarted != 0;
}

bool SNpc::IsAlive() const { return !IsDead(); }

int32_t SNpc::GetCastingSkill() const
{
    // A non-skill action reads as casting skill 0.
    return m_action.GetKind() == npcdo_skill ? m_action.state.skillId : 0;
}

int32_t SNpc::IsHaveStatus(int32_t statusId) const { return FindStatus(statusId) != nullptr ? 1 : 0; }

SStatus* SNpc::FindStatus(int32_t templateId) const { return m_statuses.FindByTemplate(templateId); }

void SNpc::ClientRmvBodyEF(int32_t effectId)
{
    const SNpcResSet* res = SGetNpcResSet();
    // Only ids from 1 to the body-effect count are removed; others are ignored.
    if (res != nullptr && effectId >= 1 && effectId <= res->GetBodyEffectCount())
        m_represent.RemoveBodyEffect(effectId);
}

int32_t SNpc::GetCalcLevel() const
{
    // A missing key reads -1: the level less one, as the settings' default.
    return ClampToInt32(int64_t{m_nLevel} + SGetNpcCfgInt(kNpcCommonVar, kNpcAttrInitLvAppend));
}

namespace {

// A missing key of the player settings reads -1, which makes both
// evolution answers what the settings' absence should give.
int32_t EvolutionLevel() { return SPlayerCfgIntNamed(kPlayerCommonVar, "player_evolution_level"); }

}  // namespace

// A step of 0 gives 0, so the division is never by zero. With a step of 50, level 120 gives 119 /
// 50 = 2 and level 100 gives 1.
int32_t SNpc::GetTransCnt() const
{
    const int32_t step = EvolutionLevel();
    if (step == 0)
        return 0;
    return ClampToInt32((int64_t{m_nLevel} - 1) / step);
}

int32_t SNpc::GetTransLevel() const
{
    const int32_t step = EvolutionLevel();
    if (step == 0)
        return m_nLevel;
    // With a step of 50, level 120 leaves 20, and level 100 leaves 0, which reads as 50. Levels
    // 51..100 therefore map to 1..50.
    const int32_t rest = static_cast<int32_t>(int64_t{m_nLevel} % step);
    return rest == 0 ? step : rest;
}

int32_t SNpc::GetMaxElemDmgType() const
{
    int32_t best = -1;
    int32_t bestValue = 0;
    // Takes the highest positive value of the five elements, and a tie keeps the lower element.
    // With no positive value the result is -1.
    for (int32_t element = 0; element < 5; ++element) {
        const int32_t v = GetElemAttr(element, 0, 3);
        if (v > bestValue) {
            best = element;
            bestValue = v;
        }
    }
    return best;
}

int32_t SNpc::IsPlayerOrPlainNpc() const { return m_nKind == kNpcKindAvatar || m_nKind == kNpcKindPlain ? 1 : 0; }

int32_t SNpc::HasAnimationSet() const { return SNpcHasFigureAction(this, 19) ? 1 : 0; }

int32_t SNpc::HasProf1Or3() const { return m_nProfession == 1 || m_nProfession == 3 ? 1 : 0; }

int32_t SNpc::GetFunctionType() const { return TemplateInt(this, kNpcTaFunction); }

int32_t SNpc::GetSpawnHeading() const
{
    int32_t row = -1;
    ILogicCfg* table = SpawnTable(this, &row);
    return table != nullptr ? SCfgGetInt(kSpawnDir, table, row) : 0;
}

int32_t SNpc::IsAction4Free() { return m_action.GetKind() == npcdo_hurt && GetPosBlockState() == 0 ? 1 : 0; }

int32_t SNpc::IsCastingOrAction11()
{
    const int32_t kind = m_action.GetKind();
    // A jump, or a skill in sub-motion 2, counts only when the position block state is 0.
    const bool jumping = kind == npcdo_jump || (kind == npcdo_skill && m_action.state.subMotion == 2);
    return jumping && GetPosBlockState() == 0 ? 1 : 0;
}

int32_t SNpc::GetActionStateParam() const
{
    // Each action kind has its own meaning for this parameter; other kinds read 0.
    switch (m_action.GetKind()) {
    case npcdo_hurt:
        return m_action.state.hurtLanded;
    case npcdo_death:
        return m_action.state.deathResting;
    case npcdo_posture:
        return m_action.current.p2 == 1 ? 1 : 0;
    default:
        return 0;
    }
}

int32_t SNpc::GetSkillActionFlag4() const
{
    // Any action that is not a skill reads 1.
    if (m_action.GetKind() != npcdo_skill)
        return 1;
    return (m_action.state.skillFlags & 4) != 0 ? 1 : 0;
}

int32_t SNpc::IsInHurtState() const
{
    // A negative template value disables the check. With a value of 30 and a life percent of 25,
    // the object is in hurt state.
    const int32_t line = TemplateInt(this, kNpcTaHurtStateBloodPerc);
    return line >= 0 && line >= GetLifePercent() ? 1 : 0;
}

int32_t SNpc::GetRadius() const { return TemplateInt(this, kNpcTaRadius); }
int32_t SNpc::GetDiaId() const { return TemplateInt(this, kNpcTaDlgId); }
int32_t SNpc::GetRelaxDlgInterval() const { return TemplateInt(this, kNpcTaRelaxDlgTimeIntv); }
int32_t SNpc::GetDlgStyle() const { return TemplateInt(this, kNpcTaDlgStyle); }
int32_t SNpc::GetTemplateCol17() const { return TemplateInt(this, kNpcTaDlgTime); }
int32_t SNpc::GetBarrierAutoFlag() const { return TemplateInt(this, kNpcTaBarrierAutoFlag); }
int32_t SNpc::GetDeathMovieId() const { return TemplateInt(this, kNpcTaDeathMovieId); }
int32_t SNpc::NeedTabView() const { return TemplateInt(this, kNpcTaSpecialFlag); }

int32_t SNpc::IsCate(int32_t category) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
    if (!row)
        return 0;
    // The first kNpcTaCateCount columns from kNpcTaCate0 are searched, and any match counts.
    for (int32_t n = 0; n < kNpcTaCateCount; ++n)
        if (row.GetInt(kNpcTaCate0 + n) == category)
            return 1;
    return 0;
}

int32_t SNpc::GetFigureRadius() const { return FigureInt(this, kNpcFigureR); }
int32_t SNpc::GetFigureHeight() const { return FigureInt(this, kNpcFigureH); }
int32_t SNpc::GetPopupChance() const { return FigureInt(this, kNpcFigurePopupP); }

int32_t SGetDefaultGravity()
{
    const int32_t g = SGetNpcCfgInt(kNpcCommonVar, kNpcDefgNormal);
    // A negative setting becomes 1, while 0 is kept.
    return g < 0 ? 1 : g;
}

int32_t SNpc::GetBarrierMask() const
{
    const SMap* map = GetMap();
    // Without a map the style reads -1, which keeps every bit of the object's own mask.
    return (map != nullptr ? map->GetBarrierStyle() : -1) & m_nBarrierMask;
}

int32_t SNpc::GetMoveMode() const
{
    // The checks go in order: an object that does not collide gives 0, bit 20 of the special flag
    // gives 6, and no map or no default query mode gives 0. Collision class 0 or an unregistered
    // obstacle gives 4; otherwise class 2 gives 5, class 1 gives 6 and any other class gives 7.
    if ((m_nSync[kSyncStateFlags] & kNpcStateCollides) == 0)
        return 0;
    if ((static_cast<uint32_t>(NeedTabView()) & (1u << 20)) != 0)
        return 6;
    const SMap* map = GetMap();
    if (map == nullptr || !map->Geometry.HasDefaultQueryMode())
        return 0;
    const int32_t agent = m_obstacle.collisionClass;
    if (agent == 0 || m_bObstacleRegistered == 0)
        return 4;
    return agent == 2 ? 5 : agent == 1 ? 6 : 7;
}

void SNpc::SetName(const char* text)
{
    if (StoreText(m_szName, text))
        m_nChangeFlags |= kNpcChgHeadInfo;
}

void SNpc::SetAppName(const char* text)
{
    char next[kNpcNameLen];
    SCopyFixedText(next, text);
    // Only a non-empty avatar name passes through the text filter.
    if (m_nKind == kNpcKindAvatar && next[0] != '\0') {
        ILogicCfg* filter = SGetFixedCfg(SCfgSlotOf(kTextFilterName));
        SFilterText(next, dynamic_cast<STextFilter*>(filter), 42);
    }
    if (StoreText(m_szAppName, next))
        m_nChangeFlags |= kNpcChgHeadInfo;
}

void SNpc::SetDescText(const char* text, int32_t flag)
{
    // A null text is ignored. Otherwise the text is stored anyway, and flag only decides whether a
    // change flags the head info.
    if (text == nullptr)
        return;
    if (StoreText(m_szDesc, text) && flag != 0)
        m_nChangeFlags |= kNpcChgHeadInfo;
}

void SNpc::SetHairColor(int32_t argb)
{
    // The same colour does nothing. A new colour is stored, applied and then announced.
    if (m_nSync[kSyncHairColor] == argb)
        return;
    m_nSync[kSyncHairColor] = argb;
    ApplyHairColor(argb);
    OnHairColorChged();
}

SMapCell* SNpc::GetCell() const
{
    const SMap* map = GetMap();
    // The cell index must lie within the map's grid.
    if (map == nullptr || m_nCellIndex < 0 || m_nCellIndex >= map->Grid.CellCount())
        return nullptr;
    return map->Cell(m_nCellIndex);
}

SPlayer* SNpc::GetPlayer() const { return m_nKind == kNpcKindAvatar ? SGetPlayerInSlot(m_nPlayerSlot) : nullptr; }

SMap* SNpc::GetMap() const { return SGetMapInSlot(m_nMapIndex); }

int32_t SNpc::GetMapId() const
{
    const SMap* map = GetMap();
    return map != nullptr ? map->MapId : 0;
}

int32_t SNpc::GetArea() const
{
    const SMap* map = GetMap();
    return map != nullptr ? map->GetAreaAt(m_pos) : 0;
}

int32_t SNpc::IsInPeaceMap() const
{
    const SMap* map = GetMap();
    // No map counts as a peace map; map types 0, 1, 4 and 5 are peace maps.
    if (map == nullptr)
        return 1;
    const int32_t type = map->GetType();
    return type == 0 || type == 1 || type == 4 || type == 5 ? 1 : 0;
}

int32_t SNpc::IsInType2Map() const
{
    const SMap* map = GetMap();
    return map != nullptr && map->GetType() == 2 ? 1 : 0;
}

std::string SNpc::GetMovieRoleName() const
{
    int32_t row = -1;
    ILogicCfg* table = SpawnTable(this, &row);
    return table != nullptr ? SCfgGetStr(kSpawnMovieRoleName, table, row) : std::string();
}

uint64_t SNpc::GetDistSqTo(const SNpc* other) const
{
    const SNpcSet* set = SGetNpcSet();
    // With no other object or no set, the answer is INT64_MAX as unsigned, farther than any
    // distance the set reports.
    if (other == nullptr || set == nullptr)
        return static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return set->GetDistSq(m_nIndex, other);
}

bool SIsPlayerInRange(int32_t playerSlot, const SNpc* npc)
{
    const SPlayer* player = SGetPlayerInSlot(playerSlot);
    const SNpcSet* set = SGetNpcSet();
    if (player == nullptr || npc == nullptr || set == nullptr || SGetNpc(player->NpcIndex) == nullptr)
        return false;
    // The radius is squared in 64 bits and the test is inclusive, so a radius of 0 matches only
    // distance 0.
    const int64_t radius = npc->GetRadius();
    return set->GetDistSq(player->NpcIndex, npc) <= static_cast<uint64_t>(radius * radius);
}

int32_t SNpc::IsPlayerFlag1() const
{
    if (m_nKind != kNpcKindAvatar)
        return 0;
    const SPlayer* player = SGetPlayerInSlot(m_nPlayerSlot);
    // An avatar with no player reads 1; otherwise the answer is bit 0 of NewRoleFlag.
    return player == nullptr ? 1 : (player->NewRoleFlag & 1);
}

int32_t SNpc::IsPraying() const
{
    // The current action id is compared with the pray action setting.
    return m_action.GetActionId() == SPlayerCfgIntNamed(kPlayerCommonVar, "player_pray_act_id") ? 1 : 0;
}

int32_t SNpc::IsFallStartFree()
{
    // A jump counts only with position block state 0 and no jump corrections.
    return m_action.GetKind() == npcdo_jump && GetPosBlockState() == 0 && m_action.state.jumpCorrections == 0 ? 1
                                                                                                                : 0;
}

// A CanActSkill answer of 0 means the skill may be cast.
int32_t SNpc::CanCastSkill(int32_t skillId) { return CanActSkill(skillId) == 0 ? 1 : 0; }


int32_t SNpc::IsRunning() const
{
    // Runs count directly, skills in sub-motion 1 and special actions in their moving state also
    // count, and any other action does not.
    switch (m_action.GetKind()) {
    case npcdo_run:
        return 1;
    case npcdo_skill:
        return m_action.state.subMotion == 1 ? 1 : 0;
    case npcdo_specialaction:
        return m_action.state.stateMoving == 1 ? 1 : 0;
    default:
        return 0;
    }
}


// Compares this object's index with the own player slot; a negative index is never the own avatar.
bool SNpc::IsOwnAvatar() const { return m_nIndex >= 0 && m_nIndex == SGetOwnPlayerSlot(); }

bool SIsNpcInSameMap(int32_t index, const SNpcHandle& handle)
{
    const SNpc* npc = SGetNpc(index);
    return npc != nullptr && SIsNpcHandleInMap(handle, npc->m_nMapIndex);
}

bool SIsNpcHandleInMap(const SNpcHandle& handle, int32_t mapIndex)
{
    // The handle must be valid and the map slot occupied; then the object at the handle's index
    // must sit in that map.
    if (!SIsNpcHandleValid(handle) || SGetMapInSlot(mapIndex) == nullptr)
        return false;
    const SNpc* npc = SGetNpc(handle.index);
    return npc != nullptr && npc->m_nMapIndex == mapIndex;
}
