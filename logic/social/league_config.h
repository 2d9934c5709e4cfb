#pragma once
#include <cstdint>

// The league rules the client reads from the league configuration
// ("LeagueCfg", section LeagueCommonVar): 40 integer keys addressed by index.
enum : int32_t {
    kLgCfgCreateLv = 0,
    kLgCfgCreateGold = 1,
    kLgCfgCreateRespondNum = 2,
    kLgCfgUseLv = 3,
    kLgCfgChgPosNameGold = 6,
    kLgCfgChgDeclaGold = 7,
    kLgCfgChgBulletinGold = 8,
    kLgCfgGoldConvertNum = 10,
    kLgCfgGoldConvertConbNum = 11,
    kLgCfgIbConvertNum = 12,
    kLgCfgIbConvertConbNum = 13,
    kLgCfgApplyLandNeedVal = 20,
    kLgCfgPrayCostConb = 22,
    kLgCfgScaleCfg0 = 28,
    kLgCfgScaleCfg1 = 29,
    kLgCfgBuildCfg0 = 30,
    kLgCfgBuildCfg1 = 31,
    kLgCfgWarMaxMember = 33,
    kLgCfgCommonCount = 40,
};

// The key name of a common index; null outside 0 to 39.
const char* SLeagueCfgKeyName(int32_t index);
// The value of a common key; -1 when the table has no data, lacks the key
// or the index is outside 0 to 39.
int32_t SGetLeagueCfgInt(int32_t index);

// Text keys of the league configuration; the empty text when missing.
// The default name of position 0 to 4 ("league_posname%d").
const char* SLeagueCfgDefPosName(int32_t position);
// The name of building 0 to 5 ("league_buildname%d").
const char* SLeagueCfgBuildName(int32_t building);
// The exchange item text "g,d,p,l" of index 0 to 4 ("pray_item%d").
const char* SLeagueCfgPrayItem(int32_t index);
// The war award item text of index 0 to 7 ("war_lv0_arawditem%d").
const char* SLeagueCfgWarAwardItem(int32_t index);

// Up to four integers separated by commas ("%d,%d,%d,%d"); the numbers that
// are missing or do not parse are 0.
void SLeagueParseItemKeys(const char* text, int32_t (&values)[4]);
