/*
 * Answers the scripts' questions about power templates, grades, models and the shop, keeps the
 * winger model the user interface shows, maps error codes to system messages and sends the power
 * view request. Every template question goes through TemplateRow, which reads row templateId - 1,
 * so template ids start at 1. Init must succeed before the scripts can reach the object as
 * PowerMgr.
 */
#include "item/power_mgr.h"

#include <algorithm>
#include <limits>

#include "base/byte_order.h"
#include "config/npc_tables.h"
#include "config/power_tables.h"
#include "config/string_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/player_power.h"
#include "player/player.h"
#include "player/player_set.h"
#include "item/power.h"
#include "script/script_env.h"

namespace {

// Widened before one is subtracted, so templateId INT32_MIN gives a negative 64-bit row index
// instead of overflowing.
SCfgRow TemplateRow(int32_t templateId) { return SGetPowerTemplateRow(int64_t{templateId} - 1); }

int32_t TemplateInt(int32_t templateId, int32_t column) { return SCfgRow::GetInt(column, TemplateRow(templateId)); }

const char* TemplateStr(int32_t templateId, int32_t column) { return SCfgRow::GetStr(column, TemplateRow(templateId)); }

} // namespace

SPowerMgr::SPowerMgr() = default;
SPowerMgr::~SPowerMgr() = default;

std::unique_ptr<IClientLogicModule> SMakePowerMgr() { return std::make_unique<SPowerMgr>(); }

bool SPowerMgr::Init()
{
    SClientCore* core = SGetClientCore();
    // Publishing needs the script environment. Without it Init fails and the module stays
    // unreachable from the scripts.
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("PowerMgr", this, "SPowerMgr");
}

// ---------------------------------------------------------------- errors

int32_t SGetPowerErrorMsgId(int32_t code)
{
    // System message ids of the check codes 0 to 19.
    static constexpr int32_t kIds[kPowerErrorCount] = {27,   44,   2456, 3089, 3090, 3091, 3092, 882,  3098, 3093,
                                                       3094, 3095, 3096, 3097, 3100, 3103, 3107, 2479, 29,   44};
    // Codes outside 0 to 19 map to 0 and never index past the table.
    return code >= 0 && code < kPowerErrorCount ? kIds[code] : 0;
}

// ---------------------------------------------------------------- client message 22/15

int32_t SSendPowerViewRequest(uint32_t playerId)
{
    // Bytes 0 and 1 are message 22 and sub-id 15. The player id follows little-endian in bytes 2
    // to 5, which makes the 6 bytes.
    uint8_t msg[kPowerReqViewEquipLen] = {kClientMsgPower, kPowerReqViewEquip};
    StoreLe32(msg + 2, playerId);
    return SSendPacket(msg, sizeof msg);
}

// Viewing one's own powers needs no request, nor can one be asked before the
// local player exists.
void SPlayerPowerViewer::ReqViewEquip(uint32_t playerId)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr || me->Id == playerId)
        return;
    SSendPowerViewRequest(playerId);
}

// ---------------------------------------------------------------- table questions

const char* SPowerMgr::GetPowerName(int32_t templateId) const { return TemplateStr(templateId, kPowerTplName); }

int32_t SPowerMgr::GetPowerAttrType(int32_t templateId, int32_t attrIndex) const
{
    if (attrIndex < 0 || attrIndex >= kPowerAttrCount)
        return -1;
    // Attribute ids and values alternate in the table, so the id of attribute i sits at
    // kPowerTplAttr0Id + 2i. For example, attribute 2 reads column kPowerTplAttr0Id + 4.
    return TemplateInt(templateId, kPowerTplAttr0Id + 2 * attrIndex);
}

int32_t SPowerMgr::GetPowerAttrValue(int32_t templateId, int32_t attrIndex, int32_t level) const
{
    if (attrIndex < 0 || attrIndex >= kPowerAttrCount)
        return -1;
    // Unsigned multiplication is defined modulo 2^32; the cast back is the
    // two's-complement reading of the product the scripts are given.
    const int32_t value = TemplateInt(templateId, kPowerTplAttr0Val + 2 * attrIndex);
    // Example: a value of 100000 at level 50000 is 5000000000, which wraps to 705032704.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(level));
}

const char* SPowerMgr::GetPowerEffect(int32_t templateId) const { return TemplateStr(templateId, kPowerTplEffect); }
int32_t SPowerMgr::GetPowerQuality(int32_t templateId) const { return TemplateInt(templateId, kPowerTplQuality); }
int32_t SPowerMgr::GetPowerPrice(int32_t templateId) const { return TemplateInt(templateId, kPowerTplSellPrice); }
int32_t SPowerMgr::GetPowerType(int32_t templateId) const { return TemplateInt(templateId, kPowerTplType); }
int32_t SPowerMgr::GetPowerDevourExp(int32_t templateId) const
{
    return TemplateInt(templateId, kPowerTplSwallowExp);
}

std::string SPowerMgr::GetPowerUserDesc(int32_t templateId) const
{
    const SCfgRow row = TemplateRow(templateId);
    // Counts the attributes among 0 to 3 whose id is not -1, the value an absent attribute reads.
    int32_t set = 0;
    // Attribute 4 does not count: the description names at most four.
    for (int32_t i = 0; i < 4; ++i)
        if (SCfgRow::GetInt(kPowerTplAttr0Id + 2 * i, row) != -1)
            ++set;
    if (set == 1)
        return SGetAttrTransName(SCfgRow::GetInt(kPowerTplAttr0Id, row), SGetStringResTable());
    if (set > 1)
        return SCfgRow::GetStr(kPowerTplAttrDesc, row);
    return "";
}

int32_t SPowerMgr::GetSoarPhase(int32_t grade) const { return SGetPowerCommonInt(grade, kPowerGradeSoarPhase); }
int32_t SPowerMgr::GetOriginalModelID(int32_t grade) const
{
    return SGetPowerCommonInt(grade, kPowerGradeWingModel);
}
int32_t SPowerMgr::GetPowerScoreLimit(int32_t grade) const
{
    return SGetPowerCommonInt(grade, kPowerGradeActiveScoreLimit);
}

int64_t SPowerMgr::GetMaxExpByLv(int32_t templateId, int32_t level) const
{
    const SCfgRow row = TemplateRow(templateId);
    // A missing template row, a level of 0 or less, or a level above the common section's max
    // level each give -1.
    if (row.row == nullptr || level <= 0 || SGetPowerCommonInt(kPowerSecCommon, kPowerCommonMaxLv) < level)
        return -1;
    const int64_t base = SCfgRow::GetInt(kPowerTplOriginalExp, row);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // 2^L - 1 fits for L up to 62; beyond, and whenever the product would
    // leave 64 bits, the result saturates toward the sign of the base.
    if (base == 0)
        return 0;
    // 1 << 63 would leave int64, so these levels saturate without building the factor.
    if (level >= 63)
        return base > 0 ? kMax : kMin;
    // Example: base 10 at level 3 gives factor 7 and result 70.
    const int64_t factor = (int64_t{1} << level) - 1;
    // The bound is checked before multiplying, so the product is formed only when it fits. At
    // level 62, kMax / factor is 2, so base 2 still fits and base 3 saturates to kMax. A negative
    // base is bounded by kMin / factor instead.
    if (base > 0 ? base > kMax / factor : base < kMin / factor)
        return base > 0 ? kMax : kMin;
    return base * factor;
}

void SPowerMgr::ReCreateGlobalWingerRp(int32_t modelId)
{
    // Released first, so a model without a resource leaves the unit empty rather than still
    // showing the previous model.
    m_winger.Release();
    const char* resource = SCfgRow::GetStr(kPowerModelRes, SGetPowerModelRow(int64_t{modelId} - 1));
    if (resource == nullptr || *resource == '\0')
        return;
    // A handle of -1 means the unit has no graphics object yet, so one is created before loading.
    if (m_winger.m_nHandle == -1)
        m_winger.Create(nullptr, 0, 0);
    m_winger.LoadResource(resource);
    m_winger.SetVisible(0, 0);
    const auto* ani = dynamic_cast<const SNpcAniCfgSet*>(SGetFixedCfg(SCfgSlotOf("Anicfgs")));
    // Plays the first action name of the NPC animation config set. When that config is not an
    // SNpcAniCfgSet, the name is empty.
    m_winger.PlayAnimation(ani != nullptr ? ani->GetActionName(0) : "", 1, -1, 1.0f, 2, 0, 0, 0);
}

// A handle of -1 reads as 4294967295 through the unsigned cast.
uint32_t SPowerMgr::GetGlobalWingerRp() const { return static_cast<uint32_t>(m_winger.m_nHandle); }

const char* SPowerMgr::GetWingerMiniImage(int32_t modelId) const
{
    return SCfgRow::GetStr(kPowerModelHeadImage, SGetPowerModelRow(int64_t{modelId} - 1));
}

uint32_t SPowerMgr::CanPowerExcFunc(int32_t templateId, int32_t mask) const
{
    // Nonzero when any bit of mask is set in the template's function flags. A flag value read as
    // -1 has every bit set, so it passes any mask.
    return static_cast<uint32_t>(TemplateInt(templateId, kPowerTplFunctionFlag) & mask);
}

// Shop indexes go straight to SGetPowerShopRow with no offset, unlike template ids.
int32_t SPowerMgr::GetPowerShopTotalCnt() const { return SCfgGetRowCount(SGetPowerShopCfgTable()); }
int32_t SPowerMgr::GetPowerTempIDByIdxInShop(int32_t shopIndex) const
{
    return SCfgRow::GetInt(kPowerShopTempId, SGetPowerShopRow(shopIndex));
}
const char* SPowerMgr::GetPowerDescByIdxInShop(int32_t shopIndex) const
{
    return SCfgRow::GetStr(kPowerShopAttrDesc, SGetPowerShopRow(shopIndex));
}
int32_t SPowerMgr::GetPowerPriceByIdxInShop(int32_t shopIndex) const
{
    return SCfgRow::GetInt(kPowerShopPowerPrice, SGetPowerShopRow(shopIndex));
}
