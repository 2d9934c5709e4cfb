// The objective, item and path descriptions the task scripts ask the task
// module to read.
#include <cstring>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Values of the path `type` argument: a literal map position, a revive point of a map, or an NPC
// template's automatic-path target.
constexpr int32_t kPathPos = 1;
constexpr int32_t kPathRevive = 2;
constexpr int32_t kPathNpc = 3;

// Null and "" both count as empty, so callers need no separate null check.
bool IsEmptyText(const char* text) { return text == nullptr || text[0] == '\0'; }

// The profession of the local player's avatar; 0 without either.
int32_t OwnProfession()
{
    // Chains local player, then its NPC index, then that NPC; the first step that is missing makes
    // the result 0.
    SPlayer* me = SGetMe();
    SNpc* avatar = me != nullptr ? SGetNpc(me->NpcIndex) : nullptr;
    return avatar != nullptr ? avatar->m_nProfession : 0;
}

// The automatic-path target of an NPC template; false without one.
bool NpcPathTarget(int32_t templateId, SNpcMapPos* pos)
{
    // Without an NPC set the answer is false and `pos` is left unwritten.
    SNpcSet* set = SGetNpcSet();
    return set != nullptr && set->GetNpcAutoPathPos(templateId, pos);
}

} // namespace

// Every item this module returns is this one member, so each call overwrites the item behind any
// pointer handed out earlier.
void STaskMgr::BuildItem(const SItemKind& key) { m_gainItemDesc.Item.InitFromDesc(key, -1, 0, 1); }

STaskKillNpcDesc* STaskMgr::ObjDescToKillCount(const char* text)
{
    // The result points at a member that the next call of this method reparses in place.
    SParseKillCountDesc(text, &m_killDesc);
    return &m_killDesc;
}

STaskTimeDesc* STaskMgr::ObjDescToTimer(const char* text)
{
    SParseTimerDesc(text, &m_timeDesc);
    return &m_timeDesc;
}

SComplexCondDesc* STaskMgr::ObjDescToComplex(const char* text)
{
    SParseComplexDesc(text, &m_complexDesc);
    return &m_complexDesc;
}

STaskDlgNpcDesc* STaskMgr::SObjDescToDlgNpc(const char* text)
{
    SParseDlgNpcDesc(text, &m_dlgNpcDesc);
    return &m_dlgNpcDesc;
}

STaskGainItemDesc* STaskMgr::ObjDescToItemCount(const char* text)
{
    SItemKind key;
    // Reset first, so a text that leaves these unset yields 0 and an empty string rather than the
    // last description's values.
    m_gainItemDesc.Count = 0;
    m_gainItemDesc.Desc[0] = '\0';
    m_gainItemDesc.IsCounting = 0;
    SParseItemCountDesc(text, &key, &m_gainItemDesc.Count, m_gainItemDesc.Desc, &m_gainItemDesc.IsCounting);
    BuildItem(key);
    return &m_gainItemDesc;
}

SItem* STaskMgr::ItemFromKeyText(const char* text, bool withCount)
{
    // Zero-filled, so numbers the text lacks read 0; "1,2,3,4,7" with a count gives key {1,2,3,4}
    // and a stack count of 7.
    int32_t k[5] = {};
    SParseIntList(text, k, withCount ? 5 : 4);
    BuildItem(SItemKind{k[0], k[1], k[2], k[3]});
    if (withCount)
        m_gainItemDesc.Item.SetItemCount(k[4]);
    return &m_gainItemDesc.Item;
}

SItem* STaskMgr::ObjDescToItem(const char* text)
{
    // Unlike the receive and reward forms, this clears the count fields as ObjDescToItemCount
    // does.
    m_gainItemDesc.Count = 0;
    m_gainItemDesc.Desc[0] = '\0';
    m_gainItemDesc.IsCounting = 0;
    return ItemFromKeyText(text, false);
}

// A null text returns null rather than building an item from zeros.
SItem* STaskMgr::RecvDescToItem(const char* text) { return text != nullptr ? ItemFromKeyText(text, false) : nullptr; }

SItem* STaskMgr::RwdDescToItem(const char* text) { return text != nullptr ? ItemFromKeyText(text, true) : nullptr; }

bool STaskMgr::IsSuitItemProfLmt(const char* text) const
{
    // The sixth number limits the profession; when absent it stays -1 and every profession
    // matches, so "1,2,3,4,5,3" matches only profession 3.
    int32_t v[6] = {0, 0, 0, 0, 0, -1};
    SParseIntList(text, v, 6);
    return v[5] == -1 || v[5] == OwnProfession();
}

// ---------------------------------------------------------------- automatic paths

SAutoPathDesc* STaskMgr::PathDescToDetail(uint32_t taskId, int32_t type, const char* text)
{
    // Returns before the reset, so an empty text leaves the previous description untouched.
    if (IsEmptyText(text))
        return nullptr;
    // Cleared so fields a branch does not set (PosId, NpcId, the position of a map-only revive
    // target) read zero.
    m_pathDesc = SAutoPathDesc{};
    switch (type) {
    // Text "map,x,y,z"; missing numbers read 0.
    case kPathPos: {
        int32_t v[4] = {};
        SParseIntList(text, v, 4);
        m_pathDesc.MapId = static_cast<uint32_t>(v[0]);
        m_pathDesc.PosX = v[1];
        m_pathDesc.PosY = v[2];
        m_pathDesc.PosZ = v[3];
        return &m_pathDesc;
    }
    case kPathRevive: {
        int32_t map = 0;
        int32_t point = 0;
        // The running task's own find info wins over the text; the return value is ignored and map
        // and point stay 0 when neither yields them.
        RevivePathTarget(taskId, text, &map, &point);
        ILogicCfg* revive = SGetMapReviveTable(map);
        if (revive == nullptr)
            return nullptr;
        m_pathDesc.MapId = static_cast<uint32_t>(map);
        // Point 0 means the whole map: only MapId is set.
        if (point == 0)
            return &m_pathDesc;
        SPoint3 pos;
        if (!SMapReviveCfg::GetPosition(revive, point, &pos))
            return nullptr;
        m_pathDesc.PosX = pos.x;
        m_pathDesc.PosY = pos.y;
        m_pathDesc.PosZ = pos.z;
        m_pathDesc.PosId = static_cast<uint32_t>(point);
        return &m_pathDesc;
    }
    // Only the first number is read, as the NPC template id.
    case kPathNpc: {
        int32_t templateId = 0;
        SParseIntList(text, &templateId, 1);
        SNpcMapPos pos;
        if (!NpcPathTarget(templateId, &pos))
            return nullptr;
        m_pathDesc.MapId = static_cast<uint32_t>(pos.mapId);
        m_pathDesc.PosX = pos.x;
        m_pathDesc.PosY = pos.y;
        m_pathDesc.PosZ = pos.z;
        m_pathDesc.NpcId = static_cast<uint32_t>(templateId);
        return &m_pathDesc;
    }
    default:
        return nullptr;
    }
}

bool STaskMgr::NeedProcessAutorun(uint32_t taskId, int32_t type, const char* text)
{
    if (IsEmptyText(text))
        return false;
    // Automatic running needs bit value 2 of the task row's autorun mask.
    SCfgTableRow row = STaskRow(taskId);
    if (!row || (row.GetInt(kTaskColAutorunMask) & 2) == 0)
        return false;
    switch (type) {
    case kPathPos: {
        int32_t v[4] = {};
        SParseIntList(text, v, 4);
        // All four must be nonzero: "5,100,0,20" is refused because y is 0.
        return v[0] != 0 && v[1] != 0 && v[2] != 0 && v[3] != 0;
    }
    case kPathRevive: {
        int32_t map = 0;
        int32_t point = 0;
        RevivePathTarget(taskId, text, &map, &point);
        ILogicCfg* revive = SGetMapReviveTable(map);
        if (revive == nullptr)
            return false;
        SPoint3 pos;
        // Point 0 skips the lookup, leaving the answer to `map != 0`.
        if (point != 0 && !SMapReviveCfg::GetPosition(revive, point, &pos))
            return false;
        return map != 0;
    }
    case kPathNpc: {
        int32_t templateId = 0;
        SParseIntList(text, &templateId, 1);
        SNpcMapPos pos;
        // The NPC lookup must succeed, and both the map and the template must be nonzero.
        return NpcPathTarget(templateId, &pos) && pos.mapId != 0 && templateId != 0;
    }
    default:
        return false;
    }
}
