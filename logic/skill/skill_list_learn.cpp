// A character's skill list: learning, levelling, enhancement requests, the
// main series of the player's profession and the prayer settings. Costs and
// requirements are checked against the player's money, experience, energy
// points and, in league mode, the league's contribution and resources.
#include <algorithm>
#include <climits>
#include <string>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/league_tables.h"
#include "config/player_tables.h"
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "skill/skill.h"
#include "skill/skill_list_util.h"
#include "skill/skill_mgr.h"
#include "skill/skill_ports.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_skill_list.h"
#include "world/ports.h"

using namespace skilllist;

namespace {

constexpr int32_t kActStyleProduce = 2;
constexpr int32_t kActStyleMake = 3;
constexpr int32_t kActStylePray = 5;
// Cost type codes are checked by CanPayLevelUp and sent unchanged in SkillLvUp.
constexpr int32_t kCostExp = 0;
constexpr int32_t kCostProficiency = 1;
constexpr int32_t kCostEnergy = 2;
constexpr int32_t kAppSkillLevel = 3;
// The league power checked before sending prayer settings.
constexpr int32_t kLeaguePowerPray = 64;
// The number of enhance slots, each one a bit of GetEnhanceState.
constexpr int32_t kEnhanceSlots = 7;
// The prayer group keys run from 0 to kPraySeriesKeys - 1.
constexpr int32_t kPraySeriesKeys = 4;
// System messages of the prayer settings.
constexpr int32_t kStrPrayNoMoney = 76;
constexpr int32_t kStrPrayNoFunds = 2662;
constexpr int32_t kStrPrayNoPower = 2334;

int32_t IniIntNamed(const SIniConfigCreator& creator, ILogicCfg* table, int32_t section, const char* key)
{
    // Finds the key by name in the creator's section and uses its position as the column. Returns
    // -1 for a null key, a bad section or a missing key, which cannot be told apart from a stored
    // -1.
    const auto& sections = creator.GetSections();
    if (key == nullptr || section < 0 || static_cast<size_t>(section) >= sections.size())
        return -1;
    const auto& keys = sections[static_cast<size_t>(section)].keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == key)
            return SIniCfgGetInt(table, section, static_cast<int32_t>(i));
    return -1;
}

int32_t SkillInt(uint32_t id, int32_t column) { return SGetSkillTemplateRow(id).GetInt(column); }

// The league port, or null with the absence logged once per caller.
ISkillLeaguePort* League(bool* reported)
{
    ISkillLeaguePort* league = SGetSkillLeaguePort();
    if (league == nullptr)
        SReportPortAbsent("league", reported);
    return league;
}

// The league's level of a skill; -1 (no league) without the port.
int32_t LeagueSkillLv(uint32_t id)
{
    static bool reported = false;
    ISkillLeaguePort* league = League(&reported);
    return league != nullptr ? league->GetLeagueSkillLv(id) : -1;
}

struct LeagueRecord {
    int32_t skillRes = 0;
    int32_t prayFunds = 0;
    // Fields keep their zero defaults unless GetRecord writes them.
    int32_t praySeriesLimit = 0;
};
// The league record; false without a league, a record or the port.
bool GetLeagueRecord(LeagueRecord* out)
{
    static bool reported = false;
    ISkillLeaguePort* league = League(&reported);
    // True only when the port exists, a league is present and GetRecord succeeds.
    return league != nullptr && league->HasLeague() &&
           league->GetRecord(&out->skillRes, &out->prayFunds, &out->praySeriesLimit);
}

// Counts only the bag box.
int64_t BagMoney(SPlayer& player) { return player.GetItemList().GetItemboxMoney(SPlayerItemList::kBagBox); }
int64_t BagBindMoney(SPlayer& player)
{
    return player.GetItemList().GetItemboxBindMoney(SPlayerItemList::kBagBox);
}

int32_t SendLevelUp(uint32_t id, int32_t costType, uint32_t times)
{
    SRpcMsg msg;
    // Returns 0 if the message cannot be started or any argument fails to pack, and otherwise
    // whatever Send returns.
    if (!msg.Begin("SkillLvUp") || !msg.Args().PutUInt(id) || !msg.Args().PutInt(costType) ||
        !msg.Args().PutUInt(times))
        return 0;
    return msg.Send();
}

// The profession row of the owner's player: false outside professions 0..4
// or for a series value other than 0.
bool ProfessionOf(const SNpcSkillList& list, int32_t* prof, int32_t* series)
{
    SPlayer* player = AvatarPlayer(list);
    if (player == nullptr)
        return false;
    *prof = Owner(list)->m_nProfession;
    *series = player->GetAttr(kAttrSeries);
    return *prof >= 0 && *prof < kProfessionCount && *series == 0;
}

// Cell `mainseries_subskill_%d` (%d = i) of a series; cells below 1 and
// places outside the row read 0.
uint32_t SeriesSkill(int32_t series, int32_t i)
{
    if (i < 0 || i >= kMainSeriesSubSkillCount)
        return 0;
    // The row is looked up by id with series as given.
    const int32_t cell = SCfgTableRowById(SGetMainSeriesRelationSet(), series).GetInt(kMainSeriesSubSkill0 + i);
    return cell < 1 ? 0 : static_cast<uint32_t>(cell);
}

int32_t SeriesSkillCount(int32_t series)
{
    const SMainSeriesRelationSet* set = SGetMainSeriesRelationSet();
    // Series are 1-based here: series 1 reads GetSubSkillCount(0), while 0 or a value past the row
    // count gives 0.
    if (set == nullptr || series < 1 || series > SCfgGetRowCount(const_cast<SMainSeriesRelationSet*>(set)))
        return 0;
    return set->GetSubSkillCount(series - 1);
}

} // namespace

int32_t SkillPlayerCfgInt(int32_t section, const char* key) { return SPlayerCfgIntNamed(section, key); }

int32_t SkillLeagueCfgInt(int32_t section, const char* key)
{
    // Shares IniIntNamed's -1 for a missing key or section.
    return IniIntNamed(gLeagueCfgCreator, SGetCfgByName("LeagueCfg"), section, key);
}

int64_t SkillLocalUnixTime()
{
    const SClientCore* core = SGetClientCore();
    // Prefers the client core's clock and falls back to the platform's Unix time when there is no
    // core.
    return core != nullptr ? int64_t{core->GetClock()} : plat::UnixTime();
}

// ---------------------------------------------------------------- learning

int32_t SNpcSkillList::IsLeagueMode() const { return AvatarPlayer(*this) != nullptr ? leagueMode : 0; }

int32_t SNpcSkillList::IsLearnable(uint32_t id) const
{
    int32_t prof = 0, series = 0;
    // The checks run in this order: avatar owner and indexed id, then a non-zero main series and a
    // valid template, then the act-style limits. Prayer-style skills defer entirely to
    // CanEnergyLearn with the stored mode.
    if (AvatarPlayer(*this) == nullptr || !SIsIndexedSkillId(id))
        return 0;
    const SMainSeriesRelationSet* relations = SGetMainSeriesRelationSet();
    const int32_t mainSeries = relations != nullptr ? relations->GetMainSeriesOfSkill(id) : 0;
    if (mainSeries == 0 || !SGetSkillTemplateRow(id).IsValid())
        return 0;
    const int32_t style = SkillInt(id, kSkillAttrActStyle);
    if ((style == kActStyleProduce || style == kActStyleMake) && actStyleCounts[style] != 0)
        return 0;
    if (style == kActStylePray)
        return CanEnergyLearn(id, -1);
    // In league mode, a non-prayer skill needs a non-zero league level. Without the port the level
    // is -1, which passes this check.
    if (IsLeagueMode() != 0 && !SSkillMgr::IsPraySkill(id) && LeagueSkillLv(id) == 0)
        return 0;
    if (SkillInt(id, kSkillAttrTalentReq) > 0)
        return 0;
    if (!ProfessionOf(*this, &prof, &series))
        return 0;
    const SProfSkillMainSeriesRelationSet* profs = SGetProfSkillMainSeriesRelationSet();
    if (profs == nullptr)
        return 0;
    // The skill's main series must match one of the profession's kProfMainSeriesCount entries;
    // entries below 1 never match.
    for (int32_t n = 0; n < kProfMainSeriesCount; ++n) {
        const int32_t m = profs->GetMainSeries(prof, series, n);
        if (m >= 1 && m == mainSeries)
            return 1;
    }
    return 0;
}

int32_t SNpcSkillList::CanLearnFirstLevel(uint32_t id) const
{
    if (IsLearnable(id) == 0)
        return 0;
    SSkillMgr* mgr = SGetSkillMgr();
    SSkill* desc = mgr != nullptr ? mgr->GetDescSkill(id) : nullptr;
    if (desc == nullptr)
        return 0;
    // The shared description skill is set to level 0 so that GetLvUpReqOnetime(1) reads the first
    // level's requirement. This change stays on that object. Owner is non-null because IsLearnable
    // passed.
    desc->m_nLevel = 0;
    return Owner(*this)->m_nLevel >= desc->GetLvUpReqOnetime(1) ? 1 : 0;
}

int32_t SNpcSkillList::ChkLevelUpCond(uint32_t id) const
{
    const SSkill* skill = FindSkill(id);
    // A skill not yet held falls back to the first-level check.
    if (skill == nullptr)
        return CanLearnFirstLevel(id);
    if (AvatarPlayer(*this) == nullptr)
        return 0;
    int32_t cap = skill->GetMaxLevel();
    if (IsLeagueMode() != 0 && !SSkillMgr::IsPraySkill(id))
        cap = LeagueSkillLv(id);
    // Next is formed in 64 bits so a level at INT32_MAX cannot wrap. At level 4 with cap 5, next
    // is 5 and passes; at level 5 it fails.
    const int64_t next = int64_t{skill->m_nLevel} + 1;
    if (next > cap || next > kMaxLevel)
        return 0;
    if (Owner(*this)->m_nLevel < skill->GetLvUpReqOnetime(static_cast<int32_t>(next)))
        return 0;
    return skill->GetStatus() == kSkillStatusUsable ? 1 : 0;
}

int32_t SNpcSkillList::CanPayLevelUp(int32_t costType, SSkill* skill) const
{
    SPlayer* player = AvatarPlayer(*this);
    if (player == nullptr || skill == nullptr)
        return 0;
    const auto id = static_cast<uint32_t>(skill->GetSkillId());
    if (ChkLevelUpCond(id) == 0)
        return 0;
    const int32_t next = skill->m_nLevel + 1;
    // Payment is checked in two stages: first league contribution and resources, or money, then
    // the cost type.
    if (IsLeagueMode() != 0) {
        static bool reported = false;
        ISkillLeaguePort* league = League(&reported);
        LeagueRecord record;
        if (league == nullptr || skill->GetLvUpCostContributeOnetime(next) > league->GetCurContribute() ||
            !GetLeagueRecord(&record) || skill->GetLvUpLeagueResOnetime(next) > record.skillRes)
            return 0;
    } else {
        const int64_t cost = skill->GetLvUpCostMoney(next);
        // Prayer skills must be paid from bag money alone; others may add bound money. A cost of
        // 100 against 60 bag and 50 bound passes for a normal skill but fails for a prayer skill.
        const int64_t money = SSkillMgr::IsPraySkill(id) ? BagMoney(*player) : BagMoney(*player) + BagBindMoney(*player);
        if (money < cost)
            return 0;
    }
    switch (costType) {
    case kCostExp: {
        const int64_t cost = skill->GetLvUpCostExpOnetime(next);
        // A non-positive exp cost always passes, and the cast to unsigned happens only for a
        // positive cost.
        return cost <= 0 || player->GetExp() >= static_cast<uint64_t>(cost) ? 1 : 0;
    }
    case kCostProficiency: {
        const SSkillMgr* mgr = SGetSkillMgr();
        const bool life = mgr != nullptr ? mgr->IsLifeSkill(id) : false;
        // Proficiency can pay only for life skills; without a skill manager it is refused.
        return life && skill->GetLvUpCostProfeciency(next) <= skill->GetPrficiency() ? 1 : 0;
    }
    case kCostEnergy:
        return skill->GetLvUpCostEnergyOnetime(next) <= player->GetAttr(kAttrEnergy) ? 1 : 0;
    default:
        return 0;
    }
}

int32_t SNpcSkillList::CanLevelUpSkill(uint32_t id, int32_t costType) const
{
    SSkill* skill = FindSkill(id);
    // For a skill not held this checks only learnability, not the first-level requirement that
    // LevelUpSkill applies.
    return skill != nullptr ? CanPayLevelUp(costType, skill) : IsLearnable(id);
}

int32_t SNpcSkillList::LevelUpSkill(uint32_t id, int32_t costType, uint32_t times)
{
    if (AvatarPlayer(*this) == nullptr)
        return 0;
    SSkill* skill = FindSkill(id);
    // The first level is requested after CanLearnFirstLevel alone, with no payment check. A held
    // skill must pass CanPayLevelUp.
    if (skill == nullptr)
        return CanLearnFirstLevel(id) != 0 ? SendLevelUp(id, costType, times) : 0;
    if (CanPayLevelUp(costType, skill) == 0)
        return 0;
    // Removes the skill-level reminder before sending. If the port is absent, that is logged once.
    if (ISkillAppsPort* apps = SGetSkillAppsPort()) {
        apps->RmvApp(kAppSkillLevel);
    } else {
        static bool reported = false;
        SReportPortAbsent("task reminders", &reported);
    }
    return SendLevelUp(id, costType, times);
}

int32_t SNpcSkillList::SendReqSkillLevelUp(uint32_t id, int32_t costType, uint32_t times)
{
    // Sends with no checks at all.
    return SendLevelUp(id, costType, times);
}

void SNpcSkillList::ProcessSkillLevelUp(uint32_t id)
{
    SSkill* skill = FindSkill(id);
    if (skill == nullptr)
        return;
    // Runs on the server's confirmation. The new level is copied to each linked skill in the row,
    // up to the first 0 entry; linked skills not held are skipped.
    const int32_t level = ++skill->m_nLevel;
    const SCfgRowRef row = SGetSkillTemplateRow(id);
    for (int32_t n = 0; n < kSkillLvConnectCount; ++n) {
        const int32_t linked = row.GetInt(kSkillLvConnect0 + n);
        if (linked == 0)
            break;
        if (SSkill* other = FindSkill(static_cast<uint32_t>(linked)))
            other->m_nLevel = level;
    }
    if (IsOwnPlayer(*this))
        SRaiseLuaEvent("OnSkillEvent", "LvUpSkill", {id});
}

void SNpcSkillList::ReqRmvSkill(uint32_t id)
{
    // Only asks the server. The skill stays until RemoveSkill runs.
    if (AvatarPlayer(*this) == nullptr)
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqRmvSkill") && msg.Args().PutUInt(id))
        msg.Send();
}

void SNpcSkillList::ReqEnhance(uint32_t id, int32_t index)
{
    const SSkill* skill = FindSameSubSkill(id);
    // Requires at least one skill point and a non-zero enhance main.
    if (skillPoints < 1 || skill == nullptr || skill->GetEnhanceMain() == 0)
        return;
    // A slot 0..6 whose bit is already set is refused; with state 0b100, index 2 is refused. An
    // index outside that range is sent without a bit check.
    if (index >= 0 && index < kEnhanceSlots && (skill->GetEnhanceState() & (1 << index)) != 0)
        return;
    SRpcMsg msg;
    if (msg.Begin("SkillEnhce") && msg.Args().PutUInt(id) && msg.Args().PutInt(index))
        msg.Send();
}

int32_t SNpcSkillList::IsCurCanLearn(uint32_t id) const
{
    if (const SSkill* skill = FindSkill(id))
        return skill->GetStatus() == kSkillStatusUsable ? 1 : 0;
    // A held skill answers by its status; an unheld one uses the template's initial-usable column,
    // or 0 without a template.
    return SGetSkillTemplateRow(id).IsValid() ? SkillInt(id, kSkillAttrInitUsable) : 0;
}

void SNpcSkillList::OpenLearnSkill(int32_t a, int32_t b, int32_t mode, int32_t d)
{
    learnContext1 = a;
    learnContext2 = b;
    // The stored mode drives IsLeagueMode and CanEnergyLearn(id, -1) until it is next opened.
    leagueMode = mode;
    SRaiseLuaEvent("OnSkillEvent", "OpenLearn", {a, b, static_cast<uint32_t>(mode), d});
}

void SNpcSkillList::ReqOpenLifeOpUI(uint32_t id)
{
    const int32_t style = SkillInt(id, kSkillAttrActStyle);
    const SNpc* npc = Owner(*this);
    // Only produce and make styles open the window, and only with an owner.
    if ((style != kActStyleProduce && style != kActStyleMake) || npc == nullptr)
        return;
    // The life-skill window opens with a cast at the owner's own place.
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->ForceCastSkill(id, npc->m_pos.x, npc->m_pos.y, 2);
}

// ---------------------------------------------------------------- main series

int32_t SNpcSkillList::GetMainSeriesNum() const
{
    int32_t prof = 0, series = 0;
    const SProfSkillMainSeriesRelationSet* profs = SGetProfSkillMainSeriesRelationSet();
    if (!ProfessionOf(*this, &prof, &series) || profs == nullptr)
        return 0;
    return profs->GetMainSeriesCount(prof, series);
}

int32_t SNpcSkillList::GetMainSeriesId(int32_t i) const
{
    int32_t prof = 0, series = 0;
    const SProfSkillMainSeriesRelationSet* profs = SGetProfSkillMainSeriesRelationSet();
    if (!ProfessionOf(*this, &prof, &series) || profs == nullptr)
        return 0;
    // The index is passed to the table unchecked.
    return profs->GetMainSeries(prof, series, i);
}

int32_t SNpcSkillList::GetMainSeriesSkillCnt(int32_t series) const { return SeriesSkillCount(series); }

int32_t SNpcSkillList::GetMainSeriesSkill(int32_t series, int32_t i) const
{
    return AvatarPlayer(*this) != nullptr ? static_cast<int32_t>(SeriesSkill(series, i)) : 0;
}

const char* SNpcSkillList::GetMainSeriesIcon(int32_t series) const
{
    // Non-avatar owners get an empty string.
    if (AvatarPlayer(*this) == nullptr)
        return "";
    return SCfgTableRowById(SGetMainSeriesRelationSet(), series).GetStr(kMainSeriesIcon);
}

const char* SNpcSkillList::GetMainSeriesName(int32_t series) const
{
    if (AvatarPlayer(*this) == nullptr)
        return "";
    return SCfgTableRowById(SGetMainSeriesRelationSet(), series).GetStr(kMainSeriesName);
}

void SNpcSkillList::BeginInteratorMainSeries(int32_t series, int32_t skip)
{
    seriesCursorId = static_cast<uint32_t>(series);
    seriesCursorPos = 0;
    const int32_t limit = SeriesSkillCount(series);
    // Skips `skip` held skills, moving past unheld ids without counting them. With cells [held,
    // unheld, held, ...] and skip 2, the cursor ends at 3.
    for (int32_t passed = 0; passed < skip && seriesCursorPos < limit;) {
        const uint32_t id = SeriesSkill(series, seriesCursorPos);
        ++seriesCursorPos;
        if (FindSameSubSkill(id) != nullptr)
            ++passed;
    }
}

SSkill* SNpcSkillList::NextInteratorMainSeries()
{
    const auto series = static_cast<int32_t>(seriesCursorId);
    const int32_t limit = SeriesSkillCount(series);
    // The cursor advances before each return, so every call resumes after the last skill returned.
    // A position of -1 left by Reset yields null.
    while (seriesCursorPos >= 0 && seriesCursorPos < limit) {
        const uint32_t id = SeriesSkill(series, seriesCursorPos);
        ++seriesCursorPos;
        SSkill* skill = FindSameSubSkill(id);
        // Only usable, held skills whose parent group column is 0 or below are returned.
        if (skill != nullptr && skill->GetStatus() == kSkillStatusUsable &&
            SkillInt(static_cast<uint32_t>(skill->GetSkillId()), kSkillAttrParentSkillGroup) <= 0)
            return skill;
    }
    return nullptr;
}

// ---------------------------------------------------------------- prayer

int32_t SNpcSkillList::CanEnergyLearn(uint32_t id, int32_t mode) const
{
    SPlayer* player = AvatarPlayer(*this);
    if (player == nullptr)
        return 0;
    // A mode of -1 takes the stored leagueMode.
    if (mode == -1)
        mode = leagueMode;
    if (!SGetSkillTemplateRow(id).IsValid() || !SSkillMgr::IsPraySkill(id))
        return 0;
    if (mode != 0) {
        static bool reported = false;
        ISkillLeaguePort* league = League(&reported);
        LeagueRecord record;
        // League mode needs the port, a league record and the port's verdict; otherwise the
        // player's own prayer data decides.
        return league != nullptr && GetLeagueRecord(&record) && league->IsSkillCanPray(id) ? 1 : 0;
    }
    return player->GetPrayer().IsSkillCanPray(static_cast<int32_t>(id)) != 0 ? 1 : 0;
}

int32_t SNpcSkillList::GetPraySkillSeriesId(int32_t i) const
{
    if (i < 0 || i >= kPraySeriesKeys)
        return 0;
    // Reads keys "player_pray_skillgroup_id_0" through "_3"; other values of i give 0.
    const std::string key = "player_pray_skillgroup_id_" + std::to_string(i);
    return SkillPlayerCfgInt(kPlayerPray, key.c_str());
}

int32_t SNpcSkillList::GetCurPraySkillSeriresMxCnt(int32_t i) const
{
    (void)i;
    if (AvatarPlayer(*this) == nullptr)
        return 0;
    // Outside league mode the limit is 1 for every i. In league mode it is the record's limit, or
    // 0 without a record.
    if (IsLeagueMode() == 0)
        return 1;
    LeagueRecord record;
    return GetLeagueRecord(&record) ? record.praySeriesLimit : 0;
}

void SNpcSkillList::OpenLearnPraySetting(int32_t mode)
{
    // Unlike OpenLearnSkill, the learn contexts are left unchanged.
    leagueMode = mode;
    SRaiseLuaEvent("OnPlayerEvent", "OpenPraySetting", {static_cast<uint32_t>(mode)});
}

int32_t SNpcSkillList::CalcCurPrayCost() const
{
    SPlayer* player = AvatarPlayer(*this);
    if (player == nullptr)
        return 0;
    const bool inLeague = IsLeagueMode() != 0;
    int64_t changes = 0;
    for (const auto& [id, wanted] : prayerSettings) {
        // Only entries wanting a non-zero value and differing from the current state count. Three
        // such changes at 500 each cost 1500.
        if (wanted == 0)
            continue;
        int32_t current = 0;
        if (inLeague) {
            static bool reported = false;
            ISkillLeaguePort* league = League(&reported);
            current = league != nullptr && league->IsSkillCanPray(id) ? 1 : 0;
        } else {
            current = player->GetPrayer().IsSkillCanPray(static_cast<int32_t>(id)) != 0 ? 1 : 0;
        }
        if (wanted != current)
            ++changes;
    }
    const int32_t each = inLeague ? SkillLeagueCfgInt(kLeagueSecCommon, "league_praysettings_cost")
                                  : SkillPlayerCfgInt(kPlayerCommonVar, "player_pray_setting_chg_cost");
    // At most 256 entries are ever set by hand, but the map has no bound:
    // the product is formed in 64 bits and held within 32.
    const int64_t cost = changes * int64_t{each};
    return static_cast<int32_t>(std::clamp<int64_t>(cost, INT32_MIN, INT32_MAX));
}

void SNpcSkillList::EndResetSkillLearn()
{
    SPlayer* player = AvatarPlayer(*this);
    if (player == nullptr)
        return;
    const int32_t cost = CalcCurPrayCost();
    // On a failed check the settings are kept and nothing is sent.
    if (IsLeagueMode() == 0) {
        if (cost > BagMoney(*player)) {
            SSysMessageId(kStrPrayNoMoney, 0);
            return;
        }
    } else {
        LeagueRecord record;
        if (!GetLeagueRecord(&record))
            return;
        if (cost > record.prayFunds) {
            SSysMessageId(kStrPrayNoFunds, 0);
            return;
        }
        // This lookup bypasses League(), so a missing port is not logged here.
        ISkillLeaguePort* league = SGetSkillLeaguePort();
        if (league == nullptr || !league->HavePower(kLeaguePowerPray)) {
            SSysMessageId(kStrPrayNoPower, 0);
            return;
        }
    }
    SRpcMsg msg;
    bool built = msg.Begin("SetPray") && msg.Args().BeginTable();
    for (const auto& [id, wanted] : prayerSettings)
        if (built && wanted != CanEnergyLearn(id, -1))
            built = msg.Args().PutUInt(id) && msg.Args().PutUInt(static_cast<uint32_t>(wanted));
    if (built && msg.Args().PutNil())
        msg.Send();
    // Settings are cleared once the checks pass, whether or not the message was sent.
    prayerSettings.clear();
}
