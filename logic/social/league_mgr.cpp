/*
 * Routes the league's server messages and answers the scripts' league questions. OnMessage reads
 * the sub-id in byte 1 and looks it up in kObjHandlers first, which fill the manager's SLeagueObj.
 * Sub-ids 14, 20 and 23 go to the local player's SPlayerLeague instead, and any other sub-id is
 * left unhandled. The constructor records the manager so SGetLeagueMgr can find it, and Init
 * publishes it to the scripts before the data object is set up.
 */
#include "social/league_mgr.h"

#include <cstring>

#include "config/text_filter.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/league_config.h"
#include "social/league_lists.h"
#include "social/player_league.h"

namespace {

// The most recently constructed manager. The destructor clears it only while it still points at
// that instance, so destroying an older manager leaves a newer one reachable.
SLeagueMgr* g_leagueMgr = nullptr;

// Result codes of CheckPosNames, one per check, returned for the first name that fails.
constexpr int32_t kPosNameEmpty = 33;
constexpr int32_t kPosNameRepeated = 34;
constexpr int32_t kPosNameRefused = 54;

using ObjHandler = void (SLeagueObj::*)(const uint8_t*, uint32_t);
using LocalHandler = void (SPlayerLeague::*)(const uint8_t*, uint32_t);

// The handlers of sub-ids 0 to 36 that fill the data object; null where the
// sub-id does nothing or concerns the local player.
constexpr ObjHandler kObjHandlers[37] = {
    &SLeagueObj::OnMsgBaseInfo,        &SLeagueObj::OnMsgNames,         &SLeagueObj::OnMsgAttrs,
    &SLeagueObj::OnMsgTaxes,           &SLeagueObj::OnMsgBulletin,      &SLeagueObj::OnMsgDeclaration,
    &SLeagueObj::OnMsgName,            &SLeagueObj::OnMsgPosNames,      &SLeagueObj::OnMsgPosPower,
    &SLeagueObj::OnMsgSkillLv,         &SLeagueObj::OnMsgSkillPairs,    nullptr,
    nullptr,                           &SLeagueObj::OnMsgApplyReply,    nullptr,
    &SLeagueObj::OnMsgTaskList,        &SLeagueObj::OnMsgTaskSwap,      &SLeagueObj::OnMsgTaskFinCnt,
    &SLeagueObj::OnMsgTaskState,       &SLeagueObj::OnMsgCanApplyLeader, nullptr,
    nullptr,                           nullptr,                         nullptr,
    &SLeagueObj::OnMsgSearchList,      &SLeagueObj::OnMsgMemList,       &SLeagueObj::OnMsgCoreMemList,
    &SLeagueObj::OnMsgQuitMemList,     &SLeagueObj::OnMsgStatistics,    &SLeagueObj::OnMsgCourse,
    &SLeagueObj::OnMsgApplyInList,     &SLeagueObj::OnMsgApplyLandList, &SLeagueObj::OnMsgApplyLeaderList,
    &SLeagueObj::OnMsgLandApplicants,  &SLeagueObj::OnMsgWarSignList,   &SLeagueObj::OnMsgWarRankList,
    &SLeagueObj::OnMsgWarAgainst,
};

// Sub-ids that act on the local player's own league record. Each of them is null in kObjHandlers,
// so OnMessage reaches this only after the table lookup finds nothing.
LocalHandler LocalHandlerOf(uint8_t subId)
{
    switch (subId) {
    case 14:
        return &SPlayerLeague::OnMsgBaseNotify;
    case 20:
        return &SPlayerLeague::OnMsgPosition;
    case 23:
        return &SPlayerLeague::OnMsgLeave;
    default:
        return nullptr;
    }
}

} // namespace

SLeagueMgr::SLeagueMgr() { g_leagueMgr = this; }

SLeagueMgr::~SLeagueMgr()
{
    if (g_leagueMgr == this)
        g_leagueMgr = nullptr;
}

SLeagueMgr* SGetLeagueMgr() { return g_leagueMgr; }

std::unique_ptr<IClientLogicModule> SMakeLeagueMgr() { return std::make_unique<SLeagueMgr>(); }

// Fails without touching the data object when the core or its script environment is missing, or
// when publishing LeagueMgr fails. The data object is initialised last, so its defaults exist only
// after a successful publication.
bool SLeagueMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("LeagueMgr", this, "SLeagueMgr"))
        return false;
    return m_obj.Init();
}

// Shutdown and Reset both only clear the data object; the checked position names survive both.
void SLeagueMgr::Shutdown() { m_obj.Reset(); }

void SLeagueMgr::Reset() { m_obj.Reset(); }

int SLeagueMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Byte 1 holds the sub-id, so shorter input answers 0. Every handler receives the whole
    // message, its two header bytes included.
    if (data == nullptr || length < 2)
        return 0;
    const uint8_t subId = data[1];
    if (subId < std::size(kObjHandlers) && kObjHandlers[subId] != nullptr) {
        (m_obj.*kObjHandlers[subId])(data, length);
        return 1;
    }
    if (LocalHandler handler = LocalHandlerOf(subId)) {
        if (SPlayer* me = SGetMe())
            (me->GetLeague().*handler)(data, length);
        // The message counts as handled even when there is no local player, in which case it is
        // dropped.
        return 1;
    }
    return 0;
}

int32_t SLeagueMgr::CheckPosNames(const char* name0, const char* name1, const char* name2, const char* name3,
                                  const char* name4)
{
    // Names are copied first, so the checks below judge the stored, possibly cut text, and a null
    // name becomes empty. The copies stay even when a check fails.
    const char* names[kLgPositions] = {name0, name1, name2, name3, name4};
    for (int32_t i = 0; i < kLgPositions; ++i)
        SLgCopyText(m_posNames[i], names[i]);
    // Each name runs all its checks before the next name starts, so the first failing name decides
    // the code: for A, B, A, empty, C the loop answers 34 at name 0 and never reaches the empty
    // name 3.
    for (int32_t i = 0; i < kLgPositions; ++i) {
        const char* name = m_posNames[i];
        if (name[0] == '\0')
            return kPosNameEmpty;
        for (int32_t j = i + 1; j < kLgPositions; ++j)
            if (std::strcmp(name, m_posNames[j]) == 0)
                return kPosNameRepeated;
        if (SIsTextAllowed(name, 1) == 0 || SIsTextAllowed(name, 0) == 0)
            return kPosNameRefused;
    }
    return 0;
}

const char* SLeagueMgr::GetCheckedPosName(int32_t i) const
{
    return i >= 0 && i < kLgPositions ? m_posNames[i] : "";
}

// Each getter forwards one key to SGetLeagueCfgInt on every call; the manager keeps no copy of the
// values.
int32_t SLeagueMgr::GetCrtLgMemLv() const { return SGetLeagueCfgInt(kLgCfgCreateLv); }
int32_t SLeagueMgr::GetCrtLgGold() const { return SGetLeagueCfgInt(kLgCfgCreateGold); }
int32_t SLeagueMgr::GetCrtLgRespMemCnt() const { return SGetLeagueCfgInt(kLgCfgCreateRespondNum); }
int32_t SLeagueMgr::GetModPosNameGold() const { return SGetLeagueCfgInt(kLgCfgChgPosNameGold); }
int32_t SLeagueMgr::GetModDeclarationGold() const { return SGetLeagueCfgInt(kLgCfgChgDeclaGold); }
int32_t SLeagueMgr::GetModBulletinGold() const { return SGetLeagueCfgInt(kLgCfgChgBulletinGold); }
int32_t SLeagueMgr::GetGoldConvertNum() const { return SGetLeagueCfgInt(kLgCfgGoldConvertNum); }
int32_t SLeagueMgr::GetGoldConvertConbVal() const { return SGetLeagueCfgInt(kLgCfgGoldConvertConbNum); }
int32_t SLeagueMgr::GetIBConvertNum() const { return SGetLeagueCfgInt(kLgCfgIbConvertNum); }
int32_t SLeagueMgr::GetIBConverConbVal() const { return SGetLeagueCfgInt(kLgCfgIbConvertConbNum); }
int32_t SLeagueMgr::GetApplyLandNeedVal() const { return SGetLeagueCfgInt(kLgCfgApplyLandNeedVal); }
int32_t SLeagueMgr::GetWarMaxMember() const { return SGetLeagueCfgInt(kLgCfgWarMaxMember); }

const char* SLeagueMgr::GetDefPositionName(int32_t position) const { return SLeagueCfgDefPosName(position); }

// The 0 to 2 result is the same area range that SLeagueObj::GetFreeLandCntByArea accepts; -1 falls
// outside it, so that query answers 0.
int32_t SLeagueMgr::GetLandAreaByMapTmpId(int32_t mapTemplateId) const
{
    switch (mapTemplateId) {
    case 146:
        return 0;
    case 432:
        return 1;
    case 433:
        return 2;
    default:
        return -1;
    }
}
