// The world object's life cycle: preparing a pool record for an id,
// applying its template and models, clearing it, and its per-frame tick.
#include "world/npc/npc.h"

#include <cstring>

namespace {

// N is deduced from the array type, so only real char arrays are accepted, never a pointer whose
// size would be unknown.
template <size_t N>
void ClearText(char (&text)[N])
{
    // Zeroing all N bytes, not just the first, removes any tail left by a longer earlier text.
    std::memset(text, 0, N);
}

// npc_relax_interval of the NPC settings; -1 while the NPC tables are not
// loaded.
int32_t RelaxInterval() { return -1; }

}  // namespace

SNpc::SNpc() {}

SNpc::~SNpc() {}

// Brings a pool record back to the defaults for a new id, so nothing of the slot's previous object
// survives; the sub-objects (action, skills, statuses, combat, AI) are bound to the same pool
// index. It returns 1 in every case.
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
    m_nMapIndex = -1;
    m_nCellIndex = -1;
    m_obstacle = SNpcObstacle();
    m_bObstacleRegistered = 0;
    // A position of -1,-1,-1 marks an object that has not been placed yet; the marker and
    // auxiliary model use the same value below.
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
    // The copy size comes from m_nSync, so this table must keep exactly as many entries as that
    // array has words.
    static constexpr int32_t kSyncDefaults[kNpcSyncWords] = {0, -1, 0, 0x190, 0, 100, 0, -1, 0, 0, 0, 0, 0};
    std::memcpy(m_nSync, kSyncDefaults, sizeof m_nSync);
    for (SNpcAttrParts& a : m_attrs)
        a = SNpcAttrParts();
    // For attributes 0 to 3 and 59, the final part is recomputed from the parts after the base is
    // set to 100, so final and base agree from the start.
    for (int32_t attr : {0, 1, 2, 3, 59}) {
        m_attrs[attr].parts[kNpcAttrPartBase] = 100;
        m_attrs[attr].parts[kNpcAttrPartFinal] = SNpcAttr::CalcFinal(m_attrs[attr].parts);
    }
    for (int32_t& p : m_nFigureParts)
        p = 0;
    for (int32_t& t : m_nTitles)
        t = 0;
    // The action machine is initialised with the same pool index and in turn binds its motion
    // controller to it.
    m_action.Init(poolIndex);
    // Both thresholds take the settings value, which is -1 while the NPC tables are not loaded.
    m_nRelaxThreshold[0] = m_nRelaxThreshold[1] = RelaxInterval();
    // The numeric helper's back pointer is rewritten on each Init, because it must name this
    // record's own address.
    m_numeric.m_pNpc = this;
    m_skills.Reset(poolIndex);
    m_statuses.SetOwner(poolIndex);
    m_nKillExp = 0;
    m_nTargetIndex = -1;
    m_areas.clear();
    static constexpr int32_t kAreaDefaults[5] = {0, -1, 0, -1, 0};
    std::memcpy(m_nAreaWords, kAreaDefaults, sizeof m_nAreaWords);
    // The unsigned id is reinterpreted as signed, so an id of 0x80000001 is stored as -2147483647.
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
    // The percentages start at 100, matching the full life and mana of 100 set above.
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

bool SNpc::SetTemplate(int32_t level, int32_t templateId, int32_t variant, int32_t modelFlag, int32_t optionA, int32_t optionB)
{
    return false;
}

void SNpc::ApplyTemplateCurves(int32_t variant) {}

void SNpc::CreateModel(int32_t optionA, int32_t optionB) {}

void SNpc::ApplyFigurePart(int32_t part, int32_t groupChanged) {}

void SNpc::Clear() {}

void SNpc::Tick() {}

void SNpc::SetLevel(int32_t level, int32_t effectFlag) {}

bool SNpc::TeleportTo(int32_t movieIdAndFlag, const SPoint3& pos)
{
    return false;
}

void SNpc::OnDeath() {}

void SNpc::StartDeathLocal(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3) {}

