// The world object's life cycle: preparing a pool record for an id,
// applying its template and models, clearing it, and its per-frame tick.
#include "world/npc/npc.h"

#include <cstring>

#include "config/npc_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "sys/clock.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"
#include "world/scene/scene_env.h"

namespace {

// Zeros every byte of a fixed-size char array. N comes from the array's type, so the whole buffer
// is cleared and not just the text up to the first zero.
template <size_t N>
void ClearText(char (&text)[N])
{
    std::memset(text, 0, N);
}

// Init copies this configured value into both relax thresholds of a freshly prepared object.
int32_t RelaxInterval() { return SGetNpcCfgInt(kNpcCommonVar, kNpcRelaxInterval); }

// The column group of a level curve for the variant: -1 (and any negative)
// the first four columns, 0..2 the next groups; -1 for a variant above 2.
int32_t CurveGroup(int32_t variant)
{
    if (variant < 0)
        return 0;
    // Variant 3 or above returns -1, which CurveValue turns into a value of 0.
    return variant <= 2 ? variant + 1 : -1;
}

// The level curve of one family of template columns; 0 without a group or
// with a scale below 1.
int32_t CurveValue(const SCfgTableRow& row, int32_t firstColumn, int32_t variant, int32_t level)
{
    const int32_t group = CurveGroup(variant);
    if (group < 0)
        return 0;
    // Each group is four consecutive columns: a scale followed by three parameters for
    // CalcLevelValue. For example, variant 1 gives group 2 and reads columns firstColumn+8 to
    // firstColumn+11, while variant -1 reads firstColumn to firstColumn+3.
    const int32_t c = firstColumn + group * 4;
    const int32_t scale = row.GetInt(c);
    if (scale < 1)
        return 0;
    return SNpcNumeric::CalcLevelValue(level, scale, row.GetInt(c + 1), row.GetInt(c + 2), row.GetInt(c + 3));
}

// Reads false when there is no movies port, so callers need no null check of their own.
bool MoviePlaying()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->IsPlaying();
}

// The display object in slot 0 of the NPC set (the own avatar's double on
// the user interface), or null.
SNpc* DisplayNpc0()
{
    SNpcSet* set = SGetNpcSet();
    return set != nullptr ? SGetNpc(set->m_nDisplay[0]) : nullptr;
}

// The camera follows the model the avatar shows: the mount while one is in
// use, else the body; without a model it is set free. Through the scene
// environment, so its record knows what the camera follows.
void FollowWithCamera(SNpcRepresent& represent)
{
    constexpr int32_t kFollowMs = 500;
    // The mount model counts only if it has a live handle; otherwise the body is used. When the
    // body has no handle either, null is passed and the camera is released.
    SMeshUnit* model = represent.GetSecondModelInUse();
    if (model == nullptr || model->m_nHandle < 0)
        model = &represent.m_body;
    SSetCameraTarget(model->m_nHandle >= 0 ? model : nullptr, 0, &SGetSceneCamera(), kFollowMs, 1);
}

}  // namespace

// ------------------------------------------------------------ shared helpers

bool SRaiseNpcEvent(const char* table, const char* name, std::initializer_list<const SNpc*> npcs)
{
    // Each object is wrapped as a Lua user argument tagged "SNpc". The const is cast away because
    // the argument holds a mutable pointer.
    auto user = [](const SNpc* npc) { return SLuaEventArg(SLuaUserArg{const_cast<SNpc*>(npc), "SNpc"}); };
    const SNpc* const* n = npcs.begin();
    switch (npcs.size()) {
    case 0:
        return SRaiseLuaEvent(table, name);
    case 1:
        return SRaiseLuaEvent(table, name, {user(n[0])});
    // With two or more objects, only the first two are passed to the script; any further ones are
    // dropped.
    default:
        return SRaiseLuaEvent(table, name, {user(n[0]), user(n[1])});
    }
}

SPlayer* SGetPlayerInSlot(int32_t slot)
{
    // A negative slot, or a slot whose player has Id 0, counts as no player.
    if (slot < 0)
        return nullptr;
    SPlayer* player = gPlayers.Get<SPlayer>(slot);
    return player != nullptr && player->Id != 0 ? player : nullptr;
}

bool SNpcHasFigureAction(const SNpc* npc, int32_t action)
{
    const int32_t figure = npc->m_nSync[kSyncBaseFigure];
    int32_t group = npc->GetAniGroup();
    // An animation group outside 0..5 is read as group 0.
    if (group < 0 || group > 5)
        group = 0;
    const SNpcMotionTable* table = SGetMotionTable();
    if (SIsMotionDisabled(figure, group, action, table))
        return false;
    // An entry for the current group decides alone: it counts only if it has frames, and a
    // zero-frame entry gives false without trying group 0. Only when the group has no entry at all
    // does an entry in group 0 count.
    if (const SNpcMotion* motion = SFindAniEntry(figure, group, action, table))
        return SGetMotionFrameCount(motion) != 0;
    return SFindAniEntry(figure, 0, action, table) != nullptr;
}

SNpc::SNpc() {}

SNpc::~SNpc() {}

// Resets every field of a pool record for a new id and binds the action, skills, statuses, combat
// and AI parts to the pool index. It always returns 1.
int32_t SNpc::Init(int32_t poolIndex, uint32_t id)
{
    m_nDestroy = 0;
    m_nKind = kNpcKindPlain;
    m_nIndex = poolIndex;
    m_nPlayerSlot = -1;
    m_nId = id;
    ClearText(m_szName);
    ClearText(m_szAppName);
    m_nSex = 0;
    m_nFrame = 0;
    m_nPosChangeFrame = 0;
    m_nTemplateId = 0;
    ClearText(m_szDesc);
    for (int32_t& v : m_nDisplayValues)
        v = 0;
    m_nActiveCreatureId = 0;
    m_nActiveRideId = 0;
    m_nTaskVersion = 0;
    m_nHistory = 0;
    ClearText(m_szHeadLeagueName);
    m_nMapIndex = -1;
    m_nCellIndex = -1;
    m_obstacle = SNpcObstacle();
    m_bObstacleRegistered = 0;
    m_spawnPos = SPoint3{-1, -1, -1};
    m_bMoved = 1;
    m_pos = SPoint3{-1, -1, -1};
    m_nHeading = 0;
    m_nTargetHeading = 0;
    m_nProfession = 0;
    m_nLevel = 1;
    m_nLife = 100;
    m_nMana = 100;
    m_nMinistunLine = 100;
    m_nStunValues[0] = m_nStunValues[1] = 0;
    m_nWeaponEnergy = 0;
    static constexpr int32_t kSyncDefaults[kNpcSyncWords] = {0, -1, 0, 0x190, 0, 100, 0, -1, 0, 0, 0, 0, 0};
    // Copies the whole sync array from the default table in one step.
    std::memcpy(m_nSync, kSyncDefaults, sizeof m_nSync);
    for (SNpcAttrParts& a : m_attrs)
        a = SNpcAttrParts();
    // Only attributes 0, 1, 2, 3 and 59 start with a base of 100 and a final value recomputed from
    // their parts; all other attributes stay at their defaults.
    for (int32_t attr : {0, 1, 2, 3, 59}) {
        m_attrs[attr].parts[kNpcAttrPartBase] = 100;
        m_attrs[attr].parts[kNpcAttrPartFinal] = SNpcAttr::CalcFinal(m_attrs[attr].parts);
    }
    for (int32_t& p : m_nFigureParts)
        p = 0;
    for (int32_t& t : m_nTitles)
        t = 0;
    m_action.Init(poolIndex);
    m_nRelaxThreshold[0] = m_nRelaxThreshold[1] = RelaxInterval();
    // The numeric helper keeps a back-pointer to this object, which is set again on every Init.
    m_numeric.m_pNpc = this;
    m_skills.Reset(poolIndex);
    m_statuses.SetOwner(poolIndex);
    m_nKillExp = 0;
    m_nTargetIndex = -1;
    m_areas.clear();
    static constexpr int32_t kAreaDefaults[5] = {0, -1, 0, -1, 0};
    std::memcpy(m_nAreaWords, kAreaDefaults, sizeof m_nAreaWords);
    m_nIdCopy = static_cast<int32_t>(id);
    m_nWord39 = -1;
    m_strSpawnGroup.clear();
    m_nBodyEffectMarks = 0;
    m_nUiShowType = -1;
    m_nTaskMarkLevel = 0;
    m_nRoleId = 0;
    m_nOutOfStepTime = 0;
    m_marker.pos = SPoint3{-1, -1, -1};
    m_marker.shown = 0;
    m_auxModel.pos = SPoint3{-1, -1, -1};
    m_auxModel.shown = 0;
    m_combat.Init(poolIndex);
    m_ai.Reset(poolIndex);
    m_nLifePercent = m_nManaPercent = m_nMinistunPercent = 100;
    m_nHeadValues[0] = m_nHeadValues[1] = 100;
    m_nBarrierMask = -1;
    m_nWord51 = 0;
    for (int32_t& c : m_nMapCoords)
        c = -1;
    m_nMiniTabMask = 3;
    m_nMsg29First = 0;
    m_nCoordStale = -1;
    m_syncExtra.clear();
    m_nChangeFlags = 0;
    m_nChangeTime = 0;
    m_nHeadingReportTime = 0;
    m_bHeadingReportDue = 0;
    m_nFigureFlag = 0;
    m_nSkillTurnHeading = 0;
    m_bMovieRole = 0;
    m_bNonNegativeAttrs = 1;
    m_bHeadInfoShown = m_bNameInfoShown = m_bBloodInfoShown = 1;
    m_bHeadRefreshPending = 0;
    ClearText(m_szLeagueName);
    ClearText(m_szOwnerName);
    ClearText(m_szCoupleName);
    m_nPlayerId = 0;
    m_nOwnerId = 0;
    m_nOwnerIndex = -1;
    m_nTaskFlags = 0;
    m_nServerHeading = 0;
    m_nRebuildFlags = 0;
    m_nBlockState = -1;
    m_carrier = SNpcHandle();
    m_riders.clear();
    m_carriedObjs.clear();
    m_bPosJumped = 0;
    m_nLastAttackerId = 0;
    m_nLastAttackerFlag = 0;
    return 1;
}

// ------------------------------------------------------------------ template

bool SNpc::SetTemplate(int32_t level, int32_t templateId, int32_t variant, int32_t modelFlag, int32_t optionA,
                       int32_t optionB)
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    // Levels 256 and above, or a template without a row, fail before any field is touched, so the
    // object keeps its previous template.
    if (level >= 256 || !row)
        return false;
    m_nTemplateId = templateId;
    m_nLevel = level;
    ClearText(m_szName);
    std::strncpy(m_szName, row.GetStr(kNpcTaName), kNpcNameLen - 1);
    m_nKind = row.GetInt(kNpcTaType);
    m_nSync[kSyncPkMode] = row.GetInt(kNpcTaPkMode);

    // A template may make its objects walk-through, but never a player's.
    const bool blocks = row.GetInt(kNpcTaBarrier) != 0 || m_nKind == kNpcKindAvatar;
    // The blocking bit is set or cleared on every call, so a previous template's setting does not
    // linger.
    m_nSync[kSyncStateFlags] = blocks ? (m_nSync[kSyncStateFlags] | kNpcStateBlocks)
                                      : (m_nSync[kSyncStateFlags] & ~kNpcStateBlocks);
    const bool special21 = (static_cast<uint32_t>(row.GetInt(kNpcTaSpecialFlag)) & (1u << 21)) != 0;
    // Bit 21 of the template's special flag is mirrored into state bit 0x2000, set or cleared the
    // same way.
    m_nSync[kSyncStateFlags] = special21 ? (m_nSync[kSyncStateFlags] | 0x2000) : (m_nSync[kSyncStateFlags] & ~0x2000);

    // The run speed goes into the additive part of attribute 2, while the attack speed goes into
    // the base part of attribute 4.
    SNpcAttr::SetPart(kNpcAttrPartAdd, row.GetInt(kNpcTaRunSpeed), m_attrs[2].parts);
    SNpcAttr::SetPart(kNpcAttrPartBase, row.GetInt(kNpcTaAttackSpeed), m_attrs[4].parts);

    if (m_nKind != kNpcKindAvatar) {
        // At level 0 the curves are skipped, so life and mana keep whatever base parts they
        // already had.
        if (m_nLevel != 0)
            ApplyTemplateCurves(variant);
        // Current life, mana, ministun line and stun values are set to their base parts, so a
        // non-avatar starts full.
        m_nLife = m_attrs[0].parts[kNpcAttrPartBase];
        m_nMana = m_attrs[1].parts[kNpcAttrPartBase];
        m_nMinistunLine = m_attrs[8].parts[kNpcAttrPartBase];
        m_nStunValues[0] = m_attrs[9].parts[kNpcAttrPartBase];
        m_nStunValues[1] = m_attrs[10].parts[kNpcAttrPartBase];

        const int32_t aiType = row.GetInt(kNpcTaClientAiType);
        // A type of 65535 or above leaves the AI type unchanged.
        if (aiType < 65535) {
            m_ai.aiType = aiType;
            m_ai.SetAIType();
        }
        const int32_t aiFlags = row.GetInt(kNpcTaClientAiFlags);
        // Negative flags are read as 0.
        m_ai.flags = aiFlags < 0 ? 0 : aiFlags;
        m_ai.serverDriven = row.GetInt(kNpcTaAiType) > 0 ? 1 : 0;
        // The built-in behaviour greets the player; only task NPCs that ask
        // for it in their flags run it.
        if (m_ai.aiType == 1 && !(m_nKind == kNpcKindTaskState && m_ai.flags != 0)) {
            m_ai.aiType = 0;
            m_ai.SetAIType();
        }
        m_ai.ReadTemplate();
    } else {
        // An avatar's template id carries profession and sex. For example, id 5 gives profession 2
        // and sex 0, and id 6 gives profession 2 and sex 1.
        m_nProfession = (templateId - 1) / 2;
        m_nSex = templateId % 2 == 0 ? 1 : 0;
    }

    m_nSync[kSyncBaseFigure] = row.GetInt(kNpcTaRes);
    if (m_nKind == kNpcKindAvatar)
        for (int32_t& part : m_nFigureParts)
            part = 1;

    if (modelFlag != 0) {
        // A model is built right away, and its head info is reset and refreshed, then hidden.
        CreateModel(optionA, optionB);
        ResetHeadInfoDisplay();
        RefreshHeadDisplay();
        HideHeadInfo();
    }
    m_nChangeTime = 0;
    return true;
}

void SNpc::ApplyTemplateCurves(int32_t variant)
{
    const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
    // A missing append key reads -1, which is the level minus 1 as well.
    const int32_t attrLevel = m_nLevel + SGetNpcCfgInt(kNpcCommonVar, kNpcAttrInitLvAppend);
    SNpcAttr::SetPart(kNpcAttrPartBase, CurveValue(row, kNpcTaLife0, variant, attrLevel), m_attrs[0].parts);
    SNpcAttr::SetPart(kNpcAttrPartBase, CurveValue(row, kNpcTaMana0, variant, attrLevel), m_attrs[1].parts);
    m_nKillExp = CurveValue(row, kNpcTaKillExp0, variant, m_nLevel);
}

// -------------------------------------------------------------------- models

void SNpc::CreateModel(int32_t optionA, int32_t optionB)
{
    const bool own = IsOwnAvatar();
    const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
    // The figure flag comes from the figure row unless the template forces its own flag; without a
    // figure row it is 0.
    if (!row || row.GetInt(kNpcTaForceUseFigureFlag) == 0) {
        const SCfgTableRow figure = SGetNpcFigureRow(m_nSync[kSyncBaseFigure]);
        m_nFigureFlag = figure ? figure.GetInt(kNpcFigureFlag) : 0;
    } else {
        m_nFigureFlag = row.GetInt(kNpcTaFigureFlag);
    }

    // The old head info and representation are dropped before the new model is built.
    NotifyRmvHeadInfo();
    if (m_represent.m_bCreated != 0)
        m_represent.Release();

    const bool flag4 = (m_nFigureFlag & 4) != 0;
    // For example, an own avatar with figure flag 4, optionA 0 and optionB 0 gets 0x60 + 2 + 13 +
    // 0x80 = 239. With optionA set and action 27 present, the start value is 0x20 instead of 0x60.
    int32_t flags = optionA != 0 && SNpcHasFigureAction(this, 27) ? 0x20 : 0x60;
    if (flag4)
        flags += 2;
    if (own)
        flags += flag4 ? 13 : 9;
    if (optionB == 0)
        flags += 0x80;
    int32_t mode = 0;
    // The own avatar always uses mode 0. Other objects with figure flag bit 2 get mode 4 when they
    // are task-state objects and mode 2 otherwise.
    if (!own && (m_nFigureFlag & 2) != 0)
        mode = m_nKind == kNpcKindTaskState ? 4 : 2;
    m_represent.CreateModel(m_nSync[kSyncBaseFigure], m_nIndex, mode, flags);
    // The library names this object in its model event once the model is
    // ready; the event puts the model where the object stands then, which
    // is how a model the map leaves alone gets its place.
    IGraphic* graphic = SGetGraphic();
    if (graphic != nullptr && m_represent.m_body.m_nHandle != -1)
        graphic->SetObjectModelEvent(m_represent.m_body.m_nHandle, SNpcModelEvent{m_nIndex, m_nId});

    if (own) {
        // The own avatar also gets its display double created in local slot 0 of the NPC set, and
        // the scripts are told about it.
        SNpcSet* set = SGetNpcSet();
        if (SNpc* display = set != nullptr ? set->CreateLocalNpc(0, m_nTemplateId) : nullptr)
            SRaiseNpcEvent("OnRepresentEvent", "CreateModel", {display});
    }

    // The new model is placed and turned to the object's current position and heading right away.
    m_represent.UpdatePosition(m_pos, -1, 1, m_nHeading, 0, 0);
    m_represent.SetDirection(m_nHeading, 1, -1, 0);
    SetModelTitle();

    if (GetMap() != nullptr) {
        // The record holds 16 words: move mode, collision class and two words of 3, followed at
        // index 4 by the 12 obstacle shape words.
        int32_t record[16] = {GetMoveMode(), m_obstacle.collisionClass, 3, 3};
        const int32_t shape[12] = {m_obstacle.shapeKind,    m_obstacle.heading,     m_obstacle.reserved8[0],
                                   m_obstacle.reserved8[1], m_obstacle.bossBit,     m_obstacle.shapePos.x,
                                   m_obstacle.shapePos.y,   m_obstacle.shapePos.z,  m_obstacle.heightOrShape,
                                   m_obstacle.radius,       m_obstacle.zero40[0],   m_obstacle.zero40[1]};
        std::memcpy(record + 4, shape, sizeof shape);
        m_represent.SetGeometryInfo(record, 16);
    }

    m_nChangeFlags |= kNpcChgHeadInfo;
    // The head info, self attribute and mana changes are flagged with the current tick. Only the
    // own avatar flushes them at once.
    OnLifeChanged();
    m_nChangeFlags |= kNpcChgSelfAttr | kNpcChgMana;
    m_nChangeTime = plat::TickCount();
    if (own)
        FlushSelfAttrChanged();

    // Each set figure part is applied twice: first cleared, then restored, and each time the
    // action is told whether the animation group changed. For example, a part that moves the group
    // from 0 to 3 reports a change both when it is cleared (3 to 0) and when it is restored (0 to
    // 3).
    for (int32_t part = 0; part < kNpcFigureParts; ++part) {
        const int32_t value = m_nFigureParts[part];
        if (value == 0)
            continue;
        const int32_t before = GetAniGroup();
        m_nFigureParts[part] = 0;
        const int32_t cleared = GetAniGroup();
        ApplyFigurePart(part, before != cleared ? 1 : 0);
        m_nFigureParts[part] = value;
        ApplyFigurePart(part, cleared != GetAniGroup() ? 1 : 0);
    }

    m_action.ReapplyAnimation();
    if (own) {
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->OnFightChged();
        if (!MoviePlaying())
            FollowWithCamera(m_represent);
    }
    // The motion is refreshed after the animation is reapplied and the camera is set, and before
    // the created check below.
    m_action.RefreshMotion();

    // The new model takes up the object's action (idle, or lying dead) and
    // its show pose; then the scripts may hang their elements on it.
    if (m_represent.m_bCreated == 0)
        return;
    m_action.OnModelCreated();
    m_action.PlayShowPose();
    NotifyRepresentCreate();
}

// The simplified stand-in the library shows for the body model at a
// distance: a player avatar's comes with its profession, every other
// object's is the common one; objects of kind 4 get none.
void SNpc::SetModelTitle()
{
    IGraphic* graphic = SGetGraphic();
    const SNpcResSet* res = SGetNpcResSet();
    const int32_t handle = m_represent.m_body.m_nHandle;
    if (graphic == nullptr || res == nullptr || handle < 0 || m_nKind == kNpcKindNoTitle)
        return;
    const char* name = nullptr;
    if (m_nKind != kNpcKindAvatar)
        name = res->GetCommonName(kCommonNpcSimpResName);
    else if (m_nProfession >= 0 && m_nProfession < kNpcCommonNameCount - kCommonProfSimpResName0)
        name = res->GetCommonName(kCommonProfSimpResName0 + m_nProfession);
    // A profession the settings have no text for gets none rather than a
    // neighbouring setting's text.
    if (name != nullptr)
        graphic->SetObjectSimpleResource(handle, name);
}

void SNpc::ApplyFigurePart(int32_t part, int32_t groupChanged)
{
    // A part index outside 0..kNpcFigureParts-1 is ignored.
    if (part < 0 || part >= kNpcFigureParts)
        return;
    const int32_t value = m_nFigureParts[part];
    m_represent.SetFigurePart(part, value);
    const bool own = IsOwnAvatar();
    // For part 6, a running interruptible action other than standing is stopped to idle and the
    // model is repositioned. For the own avatar, its auto-run target is also cleared.
    if (part == 6) {
        if (m_action.GetKind() != npcdo_stand && m_action.IsInterruptible())
            m_action.StopToIdle(1);
        m_represent.UpdatePosition(m_pos, -1, 1, m_nHeading, 0, 0);
        if (own)
            if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
                ctrl->ClearAutoRunTarget();
    }
    if (own) {
        // The own avatar refreshes its idle pose only while standing. Every part except 6 is
        // mirrored onto the display double.
        if (m_action.GetKind() == npcdo_stand)
            RefreshIdlePose(part);
        if (part != 6)
            if (SNpc* display = DisplayNpc0()) {
                display->ClientChgFigure(part, value);
                display->RefreshIdlePose(part);
            }
        // While a movie plays, the movie gets the change instead of the camera being re-aimed.
        if (MoviePlaying()) {
            SGetMoviesPort()->OnSelfRPChged(part, value);
        } else if (part == 6) {
            FollowWithCamera(m_represent);
        }
        // The scripts hear of every change of the own avatar's figure except part 2.
        if (part != 2)
            SRaiseNpcEvent("OnRepresentEvent", "SelfRPChged", {});
    }
    // Parts 19 and 20 reapply the synced hair colour.
    if (part == 19 || part == 20)
        ApplyHairColor(m_nSync[kSyncHairColor]);
    if (groupChanged != 0)
        m_action.OnRepresentChanged();
}

// ------------------------------------------------------------------- clearing

void SNpc::Clear()
{
    // The subsystems are cleared and the motion is detached from its owner before the models are
    // released.
    m_skills.Clear();
    m_statuses.Clear();
    m_action.motion.Detach();
    m_ai.Clear();
    m_combat.Reset();
    NotifyRmvHeadInfo();
    NotifyMapInfoDel();

    if (IsOwnAvatar()) {
        SNpcSet* set = SGetNpcSet();
        // DisplayNpc0 returns an object only when the NPC set exists, so set is non-null here. The
        // double's index is read before it is cleared, because Clear sets it to -1.
        if (SNpc* display = DisplayNpc0()) {
            SRaiseNpcEvent("OnRepresentEvent", "DestroyModel", {display});
            const int32_t index = display->m_nIndex;
            display->Clear();
            set->FreeSlot(index, 0);
            set->m_nDisplay[0] = -1;
        }
    }

    NotifyRepresentDestroy();
    m_represent.Release();
    // The marker and auxiliary models are released only if they are shown.
    for (SNpcMarkerModel* model : {&m_marker, &m_auxModel}) {
        if (model->shown != 0) {
            model->unit.Release();
            model->shown = 0;
        }
    }

    // An id of 0 and an index of -1 mark the record as free. The remaining fields wait for Init to
    // reset them.
    m_nId = 0;
    m_nIndex = -1;
    m_nPlayerSlot = -1;
    m_nMapIndex = -1;
    m_nCellIndex = -1;
}

// ---------------------------------------------------------------------- tick

void SNpc::Tick()
{
    // Runs once per 50 ms frame, which matches the 50 ms passed to the action below.
    ++m_nFrame;
    if (m_bHeadRefreshPending != 0)
        UpdateHeadInfo();
    ReportHeading();
    UpdateFunctionMarks();
    RequestStateWhenOutOfStep();

    // The slower steps are spread over the frames by the object's id.
    if (m_nFrame % 6 == m_nId % 6) {
        // A stale target index is resolved again from the synced target id.
        if (SGetNpc(m_nTargetIndex) == nullptr && m_nSync[kSyncTargetId] != 0)
            if (SNpcSet* set = SGetNpcSet())
                m_nTargetIndex = set->FindNpcIndex(static_cast<uint32_t>(m_nSync[kSyncTargetId]));
        m_ai.Tick();
        if (m_nKind == kNpcKindTaskState) {
            if (IWorldTasksPort* tasks = SGetTasksPort()) {
                tasks->ReqNpcTaskState(m_nIndex, 1);
            } else {
                // One flag is shared by every object that finds the tasks port absent.
                static bool reported = false;
                SReportPortAbsent("tasks", &reported);
            }
        }
    }
    ApplyTargetDirection();
    // Every 20th frame, offset by id in the same way, the object ticks combat and updates its
    // gather mark.
    if (m_nFrame % 20 == m_nId % 20) {
        m_combat.Tick();
        UpdateGatherMark();
    }
    m_action.Tick(50);
}

// ---------------------------------------------------------------------- level

void SNpc::SetLevel(int32_t level, int32_t effectFlag)
{
    // The comparison happens before clamping. For example, at level 255 a call for 300 still
    // passes and sets 255 again.
    if (level == m_nLevel)
        return;
    m_nLevel = level < 1 ? 1 : level > 255 ? 255 : level;
    const bool own = IsOwnAvatar();
    if (own)
        if (SPlayer* me = SGetPlayerInSlot(0))
            me->OnLevelUp(m_nLevel);
    // Effect 13 plays on any level change unless the object is a movie role; the own avatar also
    // plays effect 256.
    if (effectFlag != 0 && m_bMovieRole == 0) {
        m_represent.PlayEffectById(13, 0);
        if (own)
            m_represent.PlayEffectById(256, 0);
    }
}

// ------------------------------------------------------------------- teleport

bool SNpc::TeleportTo(int32_t movieIdAndFlag, const SPoint3& pos)
{
    SMap* map = GetMap();
    SPoint3 at = pos;
    // Fails when there is no map, the position lies outside it, or the object cannot stand there.
    // CanNpcStandAt may adjust the target point in at.
    if (map == nullptr || !map->ContainsPos(pos) || !map->CanNpcStandAt(m_nIndex, pos, &at))
        return false;
    // The message's 16-bit movie id and, above it, its flag byte (which asks
    // for the loading screen).
    const int32_t movieId = movieIdAndFlag & 0xFFFF;
    const int32_t flagByte = (movieIdAndFlag >> 16) & 0xFF;
    bool movieStarted = false;
    if (IsOwnAvatar()) {
        SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
        if (ctrl != nullptr)
            ctrl->ResetOnMapSwitch(movieId == 0 && !MoviePlaying() && flagByte != 0 ? 1 : 0, 1);
        IWorldMoviesPort* movies = SGetMoviesPort();
        if (movieId != 0) {
            if (movies == nullptr) {
                static bool reported = false;
                SReportPortAbsent("movies", &reported);
            } else if ((movies->GetMovieCfgFlag(movieId) & 2) != 0 && movies->Play(movieId, at, m_nHeading)) {
                movies->BeginPlay();
                movieStarted = true;
            }
        }
        if (ctrl != nullptr && ctrl->IsAutoPathing() == 2)
            ctrl->StopAutoPath();
    }
    // The second argument is 0 when a movie started and 1 otherwise.
    MoveTo(at, movieStarted ? 0 : 1, 0);
    if (!MoviePlaying()) {
        // Without a movie playing, the jump is marked. Non-avatars also hold idle for 20.
        m_bPosJumped = 1;
        if (m_nKind != kNpcKindAvatar)
            m_action.HoldIdle(20);
    }
    return true;
}

// ---------------------------------------------------------------------- death

void SNpc::OnDeath()
{
    SMap* map = GetMap();
    if (map == nullptr)
        return;
    if (m_nKind == kNpcKindAvatar) {
        if (SPlayer* player = SGetPlayerInSlot(m_nPlayerSlot)) {
            const int32_t mapIndex = m_nMapIndex;
            const int32_t mapId = map->MapId;
            // The map index and id are captured before the player's death step, so a change of map
            // can be detected afterwards.
            player->OnDeath();
            // The player's death step may have taken the avatar to another
            // map (a revive elsewhere): that map has no part in this death.
            map = GetMap();
            if (map == nullptr || m_nMapIndex != mapIndex || map->MapId != mapId)
                return;
        }
    }
    // A function type with bit 0x100 tells the map that its boss died.
    if ((static_cast<uint32_t>(GetFunctionType()) & 0x100) != 0)
        map->OnBossDead();
    m_combat.EndCast();
    SetLifePercent(0);
    DropCarriedObjs();

    SNpc* own = SGetMyNpc();
    // Kill experience counts only when the own avatar landed the last attack with its flag set and
    // bit 1 of the tab view is set.
    if (own != nullptr && m_nLastAttackerId != 0 && m_nLastAttackerId == own->m_nId && m_nLastAttackerFlag != 0 &&
        (NeedTabView() & 1) != 0)
        SFireKillExpContributed(this);

    if (m_nKind == kNpcKindPlain || m_nKind == kNpcKindOwned || m_nKind == kNpcKindNoTitle) {
        // Plain, owned and no-title objects stop being pickable on death.
        m_represent.SetPickMask(0);
    }
    m_nChangeFlags |= kNpcChgHeadInfo;

    // When auto-barrier bit 1 is set and the object blocks, the blocking bit is cleared. The
    // obstacle is then unregistered and registered again, so the map takes up the change.
    if ((GetBarrierAutoFlag() & 1) != 0 && (m_nSync[kSyncStateFlags] & kNpcStateBlocks) != 0) {
        SetSyncAttr(kSyncStateFlags, m_nSync[kSyncStateFlags] & ~kNpcStateBlocks);
        UnregisterObstacle();
        RegisterObstacle();
    }
}

void SNpc::StartDeathLocal(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3)
{
    m_action.StartDeath(family, lie, a1, a2, a3);
    // Life is set to 0 only if it is not 0 already, so an object that is already dead gets no
    // second SetLife.
    if (m_nLife != 0)
        SetLife(0);
}
