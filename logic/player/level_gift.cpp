// The level features of the local player: whether it may ask for the next
// level, the experience that takes, the level gifts with their icon, the
// experience-bonus times, the history value and the battle gift score.
#include "player/level_gift.h"

#include <cstdio>

#include <lua.hpp>
#include <limits>
#include <string>

#include "config/activity_tables.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "script/lua_number.h"
#include "script/script_env.h"

namespace {

int32_t CommonInt(const char* key) { return SPlayerCfgIntNamed(kPlayerCommonVar, key); }

// The row depends on the avatar's profession, the player's series attribute and the level.
SCfgRow LvRow(const SPlayer& player, int32_t level)
{
    return SGetPlayerLvRow(SPlayerFeatureWorld().AvatarProf(), player.Attr[kAttrSeries], level);
}

int32_t LvTableRows(const SPlayer& player)
{
    const int32_t prof = SPlayerFeatureWorld().AvatarProf();
    // Rows are counted only for series 0 and a profession within the table slots; any other case
    // gives 0.
    if (player.Attr[kAttrSeries] != 0 || prof < 0 || prof >= kCfgPlayerLvSlots)
        return 0;
    ILogicCfgReader* reader = SGetClientCfgList().m_playerLv[prof];
    return reader != nullptr ? SCfgGetRowCount(reader->GetCfg()) : 0;
}

} // namespace

void SPlayerBattleMan::ChgGiftScore(int32_t score, int32_t index)
{
    // Any index other than 0 is ignored: no score is stored and no event is raised.
    if (index != 0)
        return;
    GiftScore = score;
    SRaiseLuaEvent("OnPlayerEvent", "BattleScoreChged", {0, score});
}

uint64_t SPlayer::GetCurLvExp() const
{
    // A missing or non-integer half reads -1: all of its bits set.
    return static_cast<uint64_t>(SPlayerLvCfg::GetLevelUpExp(LvRow(*this, SPlayerFeatureWorld().AvatarLevel())));
}

bool SPlayer::IsBelowMaxLevel() const
{
    const int32_t level = SPlayerFeatureWorld().AvatarLevel();
    // The check on the int32 maximum keeps level + 1 from overflowing. A level with no next row
    // counts as the maximum.
    if (level >= std::numeric_limits<int32_t>::max() || LvRow(*this, level + 1).row == nullptr)
        return false;
    return level < CommonInt("player_open_max_level");
}

// With no row, the cost reads as the largest uint64, so Exp reaches it only when Exp itself has
// every bit set.
bool SPlayer::CanLevelUp() const { return IsBelowMaxLevel() && Exp >= GetCurLvExp(); }

void SPlayer::ReqLevelUp() const
{
    // Checked locally so that no request is sent that CanLevelUp would refuse.
    if (!CanLevelUp())
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqLvUp"))
        msg.Send();
}

int32_t SPlayer::GetMaxLv() const
{
    const int32_t rows = LvTableRows(*this);
    const int32_t open = CommonInt("player_open_max_level");
    // The smaller of the two wins: an open level of 60 over 80 rows gives 60. A non-zero series
    // has 0 rows, so this gives the open level only when that level is 0 or below.
    return open < rows ? open : rows;
}

int32_t SPlayer::GetLvLearnableSkill(int32_t level, int32_t n) const
{
    // Level 0 and n outside 0 to 4 read 0; n selects column "lv_skill_learn_id_n".
    if (level == 0 || n < 0 || n >= kLvLearnableSkillCount)
        return 0;
    const SCfgRow row = LvRow(*this, level);
    if (row.row == nullptr)
        return 0;
    const std::string column = "lv_skill_learn_id_" + std::to_string(n);
    return SCfgRowIntNamed(row, column.c_str());
}

bool SPlayer::IsLvGiftRowTaken(int32_t row) const
{
    if (row < 0)
        return false;
    if (row >= kLvGiftTrackedRows)
        return true;
    // Shift binds tighter than &, so this tests bit `row`: row 3 with a task value of 8 counts as
    // taken.
    return (static_cast<uint32_t>(m_Task.GetTaskVal(kTaskValLvGifts)) >> row & 1u) != 0;
}

void SPlayer::ReqLvUpGift(int32_t level) const
{
    const int32_t row = SLGift::FindRowByLevel(level, SGetLvGiftTable());
    // Nothing is sent for a level with no gift row, or for one already taken.
    if (row < 0 || IsLvGiftRowTaken(row))
        return;
    SRpcMsg msg;
    if (msg.Begin("LvGfit") && msg.Args().PutInt(level))
        msg.Send();
}

bool SPlayer::IsLvUPGiftGained(int32_t level) const
{
    const int32_t row = SLGift::FindRowByLevel(level, SGetLvGiftTable());
    return row >= 0 && IsLvGiftRowTaken(row);
}

void SPlayer::RefreshLvGiftApp()
{
    ILogicCfg* table = SGetLvGiftTable();
    const int32_t level = SPlayerFeatureWorld().AvatarLevel();
    const int32_t rows = SCfgGetRowCount(table);
    bool waiting = false;
    for (int32_t row = 0; row < rows; ++row) {
        SCfgRow view;
        // The scan stops at the first row whose level is above the avatar's, so later rows are not
        // looked at.
        if (!SCfgGetRow(table, row, &view) || level < SCfgRowIntNamed(view, "lv_gift_attr_lv"))
            break;
        // The first reachable row not yet taken is enough: at level 20 with rows at 10, 20 and 30,
        // row 0 taken and row 1 not, the icon shows.
        if (!IsLvGiftRowTaken(row)) {
            waiting = true;
            break;
        }
    }
    // The icon is added or removed only when the state changes, so repeated calls do nothing.
    if (static_cast<int32_t>(waiting) == LvGiftAppShown)
        return;
    LvGiftAppShown = waiting ? 1 : 0;
    if (waiting)
        SPlayerFeatureWorld().AddApp(kLvGiftAppIcon, -1);
    else
        SPlayerFeatureWorld().RmvApp(kLvGiftAppIcon);
}

int32_t SPlayer::GetDoubleExpTime() const
{
    // Below the configured level the bonus time reads 0, whatever the task value holds.
    return SPlayerFeatureWorld().AvatarLevel() >= CommonInt("player_double_lv") ? m_Task.GetTaskVal(kTaskValDoubleExp)
                                                                                : 0;
}

int32_t SPlayer::GetTribbleExpTime() const
{
    return SPlayerFeatureWorld().AvatarLevel() >= CommonInt("player_tribble_lv")
               ? m_Task.GetTaskVal(kTaskValTribbleExp)
               : 0;
}

void SPlayer::ProcessHistroy(int32_t value)
{
    Histroy = value;
    // The event carries the value as uint32, so a negative value arrives as a large unsigned
    // number.
    SRaiseLuaEvent("OnPlayerEvent", "HistroyChged", {static_cast<uint32_t>(value)});
}

const char* SPlayer::GetDisplyHistroy()
{
    // The value is in tenths: shown as "%2f" of value / 10 shows it in the C
    // locale, always with a '.'. Built from the digits, so that a locale set
    // by the program or a library (LC_NUMERIC) never turns it into a ','.
    const int64_t value = Histroy;
    // Negating a value widened to int64 cannot overflow, even for the int32 minimum.
    const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
    // Six decimal places, as %f gives: 7 becomes "0.700000" and -25 becomes "-2.500000". The text
    // lives in the member buffer, and each call overwrites it.
    std::snprintf(HistroyText, sizeof(HistroyText), "%s%llu.%u00000", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10), static_cast<unsigned>(magnitude % 10));
    return HistroyText;
}

uint64_t SPlayer::GetLvExp() const { return IsBelowMaxLevel() ? GetCurLvExp() : 0; }

SItem* SPlayer::GetLvUpGift(int32_t n, int32_t level) const
{
    // n selects the item and count columns with suffix 0 to 7.
    if (n < 0 || n >= kLvGiftItemCount)
        return nullptr;
    ILogicCfg* table = SGetLvGiftTable();
    SCfgRow row;
    if (!SCfgGetRow(table, SLGift::FindRowByLevel(level, table), &row))
        return nullptr;
    const std::string countColumn = "lv_gift_attr_item_cnt_" + std::to_string(n);
    const int32_t count = SCfgRowIntNamed(row, countColumn.c_str());
    // A slot with no positive count means the slot is empty.
    if (count <= 0)
        return nullptr;
    const std::string itemColumn = "lv_gift_attr_item_" + std::to_string(n);
    return SDescItemOfText(SCfgRowStrNamed(row, itemColumn.c_str()), count, kDescItemShowCount);
}

int32_t SPlayer::GetBattleGroup(int32_t result) const
{
    // The battle group bounds are the task scripts' rule: TaskEnv.BattleGroup
    // (player) answers them; its results 1 to 3 are read, a missing one as 0.
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    // Checking the stack for 5 slots covers the table, the function, the argument and the three
    // results.
    if (L == nullptr || result < 1 || result > 3 || !lua_checkstack(L, 5))
        return 0;
    // Every exit below restores this top, so the call leaves the Lua stack as it found it.
    const int top = lua_gettop(L);
    lua_getglobal(L, "TaskEnv");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_getfield(L, -1, "BattleGroup");
    SScriptUserType self;
    self.object = const_cast<SPlayer*>(this);
    self.typeName = "SPlayer";
    int32_t value = 0;
    // On an error, lua_pcall leaves only the error object, and the settop below drops it; value
    // stays 0.
    if (lua_isfunction(L, -1) && env->PushUserType(self) && lua_pcall(L, 1, 3, 0) == 0) {
        const int at = result - 4;   // results 1, 2, 3 at -3, -2, -1
        // A result that is not a number leaves 0.
        if (lua_isnumber(L, at))
            value = zk_lua::NumberToInt32(lua_tonumber(L, at));
    }
    lua_settop(L, top);
    return value;
}
