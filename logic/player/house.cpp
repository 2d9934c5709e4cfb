/*
 * Answers the scripts' house queries by combining live NPC data from the installed IHouseWorld
 * with the house level table and the league configuration, and sends upgrade, rename, signature
 * and cooldown requests. HouseNpcIndex is the shared state: OnHouseNpcIdChanged and
 * MatchTrackedNpc set it, ReleaseTrackedNpc clears it, and queries check it through Present before
 * reading the world. Once the house is present, Tick finds the land's marker NPC and puts the
 * league house effect on it, and ReleaseTrackedNpc can take the effect off again. Requests check
 * locally first and report refusals through system messages.
 */
#include "player/house.h"

#include <cstdio>
#include <cstring>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/league_tables.h"
#include "config/player_feature_tables.h"
#include "config/tab_config.h"
#include "config/text_filter.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"

namespace {

// Null is allowed: Present and the other guards then treat every NPC as absent.
IHouseWorld* g_world = nullptr;

enum : int32_t {
    kColHouseCost = 1,
    kColUpPlantLand = 6,
    kColUpOutput = 11,
    kColCurPlant = 15,
    kColUpPlant = 16,
    kKeyHouseEffect = 21,   // in the common section
};
// Signatures are cut to 255 characters before they are compared and stored.
constexpr int32_t kHouseDescSize = 256;
// The league home maps by region index.
constexpr int32_t kHomeMaps[] = {146, 432, 433};

const SPlayerHouseLv* LvTable() { return dynamic_cast<const SPlayerHouseLv*>(SGetHouseLvTable()); }
int32_t LvRows() { return SCfgGetRowCount(SGetHouseLvTable()); }

// Level n is table row n - 1, so level 3 reads row 2. A level below 1, or a row the table lacks,
// yields an empty SCfgRow{}.
SCfgRow LvRow(int32_t level)
{
    SCfgRow row;
    if (level < 1 || !SCfgGetRow(SGetHouseLvTable(), level - 1, &row))
        return SCfgRow{};
    return row;
}

int32_t LeagueInt(int32_t section, int32_t key) { return SIniCfgGetInt(SGetFixedCfg(SCfgSlotOf("LeagueCfg")), section, key); }
int32_t HouseEffect() { return LeagueInt(kLeagueSecCommon, kKeyHouseEffect); }

// An index counts as present only while the world reports a non-zero id at it.
bool Present(int32_t index) { return g_world != nullptr && index >= 0 && g_world->NpcId(index) != 0; }

// Either argument may be null to leave it out. The string goes before the int, and any failed step
// returns false without sending.
bool SendRequest(const char* name, const char* text, const int32_t* value)
{
    SRpcMsg msg;
    if (msg.Begin(name) == 0)
        return false;
    if (text != nullptr && msg.Args().PutString(text) == 0)
        return false;
    if (value != nullptr && msg.Args().PutInt(*value) == 0)
        return false;
    return msg.Send() != 0;
}

} // namespace

void SSetHouseWorld(IHouseWorld* world) { g_world = world; }
IHouseWorld* SGetHouseWorld() { return g_world; }

bool SPlayerHouse::InGame() const { return Owner >= 0 && SGetMe() != nullptr; }
bool SPlayerHouse::HasHouse() const { return Present(HouseNpcIndex); }

int32_t SPlayerHouse::PartLevel(int32_t part) const
{
    // Gives 0 for parts outside 0..3 or without a house, so later table lookups see level 0.
    return HasHouse() && part >= 0 && part <= 3 ? g_world->NpcPartLevel(HouseNpcIndex, part) : 0;
}

std::string SPlayerHouse::GetHouseName() const { return HasHouse() ? g_world->NpcName(HouseNpcIndex) : std::string(); }

std::string SPlayerHouse::GetHouseSignature() const
{
    return HasHouse() ? g_world->NpcDesc(HouseNpcIndex) : std::string();
}

int32_t SPlayerHouse::GetPlantLandNum() const { return HasHouse() ? g_world->NpcPlantLandNum(HouseNpcIndex) : 0; }
int32_t SPlayerHouse::GetOutputAddition() const { return HasHouse() ? g_world->NpcOutputAddition(HouseNpcIndex) : 0; }

std::string SPlayerHouse::GetExtPlant() const { return SCfgRow::GetStr(kColCurPlant, LvRow(PartLevel(3))); }

int32_t SPlayerHouse::GetHouseLevelLmt() { return LvTable() ? LvTable()->GetHouseLimitLevel() : 0; }
int32_t SPlayerHouse::GetPlantLandNumLmt() { return LvTable() ? LvTable()->GetPlantLandLimit() : 0; }
int32_t SPlayerHouse::GetOutputAdditionLmt() { return LvTable() ? LvTable()->GetOutputLimit() : 0; }
std::string SPlayerHouse::GetEnablePlantLmt() { return LvTable() ? LvTable()->GetPlantLimit() : std::string(); }

int32_t SPlayerHouse::GetLevelUpCost() const
{
    const SCfgRow row = LvRow(GetHouseLevel());
    // kHouseNone signals that there is no row, for example with no house or a level the table
    // lacks.
    return row.row != nullptr ? SCfgRow::GetInt(kColHouseCost, row) : kHouseNone;
}

int32_t SPlayerHouse::UpgradeRow(int32_t part) const
{
    const int32_t level = PartLevel(part);
    const int32_t marker = LvTable() ? LvTable()->GetLimitMarker(part) : 0;
    // A part can rise while its level is within the table and below its limit marker. With 10 rows
    // and marker 5, level 3 gives row 2 and level 5 gives -1.
    return level >= 1 && level <= LvRows() && level < marker ? level - 1 : -1;
}

// Returns the next house level rather than a cost, e.g. level 4 gives 5 while it can rise.
int32_t SPlayerHouse::GetHouseUpLvRes() const { return UpgradeRow(0) >= 0 ? GetHouseLevel() + 1 : 0; }

int32_t SPlayerHouse::GetPlantLandUpLvRes() const
{
    const int32_t row = UpgradeRow(1);
    // row + 1 turns the row back into a level, so level 3 reads table row 2, the current level's
    // row.
    return row >= 0 ? SCfgRow::GetInt(kColUpPlantLand, LvRow(row + 1)) : 0;
}

int32_t SPlayerHouse::GetOutputUpLvRes() const
{
    const int32_t row = UpgradeRow(2);
    return row >= 0 ? SCfgRow::GetInt(kColUpOutput, LvRow(row + 1)) : 0;
}

std::string SPlayerHouse::GetExtPlantUpLvRes() const
{
    const int32_t row = UpgradeRow(3);
    return row >= 0 ? SCfgRow::GetStr(kColUpPlant, LvRow(row + 1)) : "";
}

int32_t SPlayerHouse::RaisableLevel(int32_t part) const
{
    // Unlike UpgradeRow, this does not check the level against the table's row count, only against
    // the marker.
    if (part < 0 || part > 3 || !HasHouse() || LvTable() == nullptr)
        return -1;
    const int32_t level = PartLevel(part);
    return level < LvTable()->GetLimitMarker(part) ? level : -1;
}

int32_t SPlayerHouse::GetUpLvPreConditions(int32_t part) const
{
    const int32_t level = RaisableLevel(part);
    // kHouseNone here makes CanLevelUp refuse with the level message.
    return level < 0 ? kHouseNone : SPlayerHouseLv::GetUpLvNeedHouseLv(SGetHouseLvTable(), level, part);
}

int32_t SPlayerHouse::GetUpLvCostContribute(int32_t part) const
{
    const int32_t level = RaisableLevel(part);
    return level < 0 ? kHouseNone : SPlayerHouseLv::GetUpLvCost(SGetHouseLvTable(), level, part);
}

int32_t SPlayerHouse::GetUpLvCoolDown(int32_t part) const
{
    if (part < 0 || part > 3)
        return 0;
    // Keys 2p + 1 (the base) and 2p (per level); worked in 64 bits and kept
    // within the 32-bit range, since the keys and level are outside data.
    const int64_t base = LeagueInt(kLeagueSecHouse, 2 * part + 1);
    const int64_t perLevel = LeagueInt(kLeagueSecHouse, 2 * part);
    // For example, base 600, per level 60 and level 3 give 780.
    const int64_t value = base + perLevel * PartLevel(part);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

int32_t SPlayerHouse::IsLevelUpLmt(int32_t part) const
{
    if (part < 0 || part > 3 || !HasHouse())
        return 1;
    const int32_t marker = LvTable() ? LvTable()->GetLimitMarker(part) : 0;
    // A marker of 0 or less, which includes having no table, counts as already at the limit.
    return marker <= 0 || PartLevel(part) >= marker ? 1 : 0;
}

int32_t SPlayerHouse::CanLevelUp(int32_t part, int32_t show) const
{
    // The checks run in a fixed order, so the first failing reason is the one shown: no house,
    // cooldown status, limit, then house level. Only show == 1 prints the message.
    auto refuse = [show](int32_t id) {
        if (show == 1)
            SSysMessageId(id, 0);
        return 0;
    };
    if (!HasHouse())
        return refuse(kStrHouseNone);
    if (g_world->NpcHasStatus(HouseNpcIndex, kHouseUpgradeStatus))
        return refuse(kStrHouseCoolDown);
    if (IsLevelUpLmt(part) == 1)
        return refuse(kStrHouseAtLimit);
    const int32_t need = GetUpLvPreConditions(part);
    // A need of kHouseNone also falls through to the level refusal.
    if (need != kHouseNone && GetHouseLevel() >= need)
        return 1;
    return refuse(kStrHouseNeedLevel);
}

int32_t SPlayerHouse::GetHouseLvUpIBCost(int32_t seconds)
{
    // Rounded up without adding first, so that seconds near the top of the
    // range do not overflow.
    if (seconds <= 0)
        return 0;
    // For example, 361 seconds gives 1 + 1 = 2 and 720 gives exactly 2.
    return seconds / kHouseIbSeconds + (seconds % kHouseIbSeconds != 0 ? 1 : 0);
}

int32_t SPlayerHouse::HousePos(bool isY) const
{
    // Works only inside the league's home map for its region, e.g. region 1 requires map 432. The
    // region is checked against 0..2 before kHomeMaps is indexed.
    if (!InGame() || g_world == nullptr || g_world->LeagueId() == 0)
        return -1;
    const int32_t mapId = g_world->AvatarMapId();
    const int32_t land = g_world->LeagueLandId();
    const int32_t region = g_world->LeagueRegion();
    if (mapId < 0 || land == 0 || region < 0 || region > 2 || mapId != kHomeMaps[region])
        return -1;
    ILogicCfg* spawn = SGetMapSpawnTable(mapId);
    if (spawn == nullptr)
        return -1;
    char name[16];
    // Land 12 looks for a spawn row named l12. The first match wins, and its column 4 or 5 is the
    // x or y coordinate.
    std::snprintf(name, sizeof(name), "l%d", land);
    const int32_t rows = SCfgGetRowCount(spawn);
    for (int32_t r = 0; r < rows; ++r) {
        SCfgRow row;
        if (SCfgGetRow(spawn, r, &row) && std::strcmp(SCfgRow::GetStr(0, row), name) == 0)
            return g_world->MapCoordToTab(mapId, SCfgRow::GetInt(isY ? 5 : 4, row), isY);
    }
    return -1;
}

int32_t SPlayerHouse::ReqLevelUp(int32_t part)
{
    // CanLevelUp has already shown its refusal and guarantees a house, so g_world is non-null
    // below.
    if (CanLevelUp(part, 1) == 0)
        return 0;
    if (g_world->Contribution() < GetUpLvCostContribute(part)) {
        SSysMessageId(kStrHouseContribution, 0);
        return 0;
    }
    return SendRequest("UpHouse", nullptr, &part) ? 1 : 0;
}

int32_t SPlayerHouse::ReqChgName(const char* name)
{
    if (!HasHouse() || name == nullptr || name[0] == '\0')
        return 0;
    // Names the filter rejects are refused locally with a message and never sent.
    if (SIsValidName(name) == 0) {
        SSysMessageId(kStrHouseBadName, 0);
        return 0;
    }
    return SendRequest("ChgHouseN", name, nullptr) ? 1 : 0;
}

int32_t SPlayerHouse::ReqChgSignature(const char* text)
{
    if (!HasHouse() || text == nullptr || text[0] == '\0')
        return 0;
    if (SIsTextAllowed(text, 0) == 0) {
        // Puts the current signature back into the scripts' edit box.
        const std::string current = GetHouseSignature();
        OnRefHouseDesc(current.c_str());
        return 0;
    }
    return SendRequest("ChgHouseSign", text, nullptr) ? 1 : 0;
}

int32_t SPlayerHouse::ReqClearCDTime()
{
    if (!InGame())
        return 0;
    // Code 1 for no house and 134 for no upgrade cooldown are shown to the player, but the request
    // is still sent in every in-game case.
    const int32_t result = !HasHouse()                                               ? 1
                           : !g_world->NpcHasStatus(HouseNpcIndex, kHouseUpgradeStatus) ? 134
                                                                                     : 0;
    if (result != 0 && g_world != nullptr)
        g_world->ShowResultMsg(result);
    return SendRequest("ClearHouseCD", nullptr, nullptr) ? 1 : 0;
}

void SPlayerHouse::OnChgHouseNameSuc(const char* name)
{
    if (!HasHouse())
        return;
    // Updates the local NPC at once, then tells the scripts. A null name is stored as empty but
    // passed to the event as null.
    g_world->SetNpcName(HouseNpcIndex, name != nullptr ? name : "");
    SRaiseLuaEvent("OnLeagueEnv", "OnChgHouseNameSuc", {name});
}

void SPlayerHouse::OnRefHouseDesc(const char* text)
{
    if (!HasHouse())
        return;
    // The stored copy is cut and written only when it differs, while the event receives the full,
    // uncut text.
    const std::string value = text != nullptr ? std::string(text).substr(0, kHouseDescSize - 1) : std::string();
    if (value != g_world->NpcDesc(HouseNpcIndex))
        g_world->SetNpcDesc(HouseNpcIndex, value.c_str());
    SRaiseLuaEvent("OnLeagueEnv", "OnRefHouseDesc", {text});
}

void SPlayerHouse::OnHouseNpcIdChanged(uint32_t npcId)
{
    // An id of 0 or no world clears the index. Otherwise the result is the world's lookup, -1 when
    // the NPC is not in view, which MatchTrackedNpc can fill in later.
    HouseNpcIndex = npcId == 0 || g_world == nullptr ? -1 : g_world->FindNpcIndex(npcId);
}

void SPlayerHouse::MatchTrackedNpc(int32_t npcIndex, uint32_t houseNpcId)
{
    if (!InGame() || g_world == nullptr)
        return;
    const uint32_t id = g_world->NpcId(npcIndex);
    if (id != 0 && id == houseNpcId)
        HouseNpcIndex = npcIndex;
}

void SPlayerHouse::ReleaseTrackedNpc(int32_t npcIndex)
{
    // Acts only when the leaving index is the house's, or -1. The marker effect is removed only
    // when that index also equals MarkNpcIndex; otherwise MarkNpcIndex is kept.
    if (npcIndex != HouseNpcIndex && npcIndex != -1)
        return;
    if (npcIndex == MarkNpcIndex && Present(MarkNpcIndex)) {
        g_world->RemoveBodyEffect(MarkNpcIndex, HouseEffect());
        MarkNpcIndex = -1;
    }
    HouseNpcIndex = -1;
}

void SPlayerHouse::Tick()
{
    // Searches only while the house is present and no marker is held, so the effect is added once
    // for each marker found.
    if (!HasHouse() || Present(MarkNpcIndex))
        return;
    const int32_t land = g_world->LeagueLandId();
    if (land <= 0)
        return;
    char name[16];
    std::snprintf(name, sizeof(name), "r%d", land);
    const int32_t marker = g_world->FindNearbyNpcByName(HouseNpcIndex, name);
    // The nearby NPC named "r" plus the land id, e.g. r5, must be present and use the marker
    // template before it is marked.
    if (Present(marker) && g_world->NpcTemplateId(marker) == kHouseMarkerTemplate) {
        MarkNpcIndex = marker;
        g_world->AddBodyEffect(marker, HouseEffect());
    }
}
