#pragma once
#include <cstdint>

#include "config/ini_config.h"
#include "config/string_tables.h"

// The player's rule tables under "./settings/player/": levels and
// experience, titles, achievements, faces, fatigue and the tuning values of
// "playercfg.ini". Every table here is registered at stage 0 except the
// level tables (stage 1).

// ---------------------------------------------------------------- names

constexpr const char* kFatigueCfgName = "FatigueCfg";
constexpr const char* kPlayerFaceName = "PlayerFace";
constexpr const char* kPlayerTitleName = "PlayerTitle";
constexpr const char* kTitleColorGroupName = "PlayerTitleColorGroup";
constexpr const char* kPlayerLvGuideName = "PlayerLvGuide";
constexpr const char* kPlayerAchieveName = "achievement";
constexpr const char* kAchieveColorGroupName = "PlayerAchieveColorGroup";
constexpr const char* kPlayerCfgName = "PlayerCfg";

// The level tables: one per profession 0..4, named and found with the
// profession and a second number that is always 0.
constexpr int kPlayerLvProfCount = 5;
constexpr const char* kPlayerLvNameForm = "PlayerLv%d%d";
constexpr const char* kPlayerLvPathForm = "./settings/player/playerlv/levelup_%d_%d.txt";

// ---------------------------------------------------------------- plain tables

#define ZK_PLAIN_TAB_TABLE(Table, Creator)                           \
    class Table : public STabConfigHelper {                          \
    public:                                                          \
        using STabConfigHelper::STabConfigHelper;                    \
    protected:                                                       \
        ~Table() override = default;                                 \
    };                                                               \
    class Creator : public STabCreatorOf<Table> {                    \
    public:                                                          \
        Creator();                                                   \
    };

ZK_PLAIN_TAB_TABLE(SFatigueSet, SFatigueSetCreator)
ZK_PLAIN_TAB_TABLE(SPlayerFaceSet, SPlayerFaceSetCreator)
ZK_PLAIN_TAB_TABLE(SPlayerTitleSet, SPlayerTitleSetCreator)
ZK_PLAIN_TAB_TABLE(SPlayerLvGuideCfg, SPlayerLvGuideCreator)
ZK_PLAIN_TAB_TABLE(SPlayerAchieveCfg, SPlayerAchieveCreator)
ZK_PLAIN_TAB_TABLE(SachieveColorGroupSet, SachieveColorGroupSetCreator)

#undef ZK_PLAIN_TAB_TABLE

// The title colours are read like the titles themselves.
class STitleColorGroupSetCreator : public STabCreatorOf<SPlayerTitleSet> {
public:
    STitleColorGroupSetCreator();
};

// Column counts, for the readers that walk them.
constexpr int32_t kTitleAppendCount = 118;   // "title_attr_append_0" .. 117, columns 4..121
constexpr int32_t kAchieveItemCount = 4;     // "achieve_item_0" .. 3, columns 12..15

// ---------------------------------------------------------------- level tables

// Columns of a level table (row r describes level r + 1).
enum : int32_t {
    kLvLevel = 0,
    kLvExpLow = 1,    // low 32 bits of the experience the level needs, unsigned
    kLvExpHigh = 2,   // high 32 bits
    kLvLifeUpLimit = 3,
    kLvTip = 50,      // the only text column
    kLvTalent = 51,
    kLvColumnCount = 64,
};

// A level table. Its parse refuses a table whose experience could read as
// negative: fewer than 3 columns, a column 2 that is not an integer column,
// a negative "lv_exp_high", or a negative "lv_exp_low" where the high half
// is 0.
class SPlayerLvCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;

    // The experience the row's level needs: "lv_exp_high" * 2^32 plus
    // "lv_exp_low" read as unsigned; each half reads -1 when missing.
    static int64_t GetLevelUpExp(const SCfgRow& row);
    static int32_t GetLifeUpLimit(const SCfgRow& row) { return SCfgRow::GetInt(kLvLifeUpLimit, row); }
    static int32_t GetTalent(const SCfgRow& row) { return SCfgRow::GetInt(kLvTalent, row); }

protected:
    ~SPlayerLvCfg() override = default;
};

class SPlayerLvCreator : public STabCreatorOf<SPlayerLvCfg> {
public:
    SPlayerLvCreator();
};

// ---------------------------------------------------------------- playercfg.ini

constexpr const char* kPlayerCfgPath = "./settings/player/playercfg.ini";

// Sections of "PlayerCfg" in order, and their key counts.
enum : int32_t {
    kPlayerCommonVar = 0,
    kPlayerPray = 1,
    kPlayerRandTask = 2,
    kPlayerTreasureBowl = 3,
    kPlayerGBoss = 4,
    kPlayerBillboardFigure = 5,
    kPlayerBattleAttr = 6,
    kPlayerInstClean = 7,
    kPlayerOfflineBack = 8,
    kPlayerCfgSectionCount = 9,
};
constexpr int32_t kPlayerCommonVarKeys = 285;

// Keys of "PlayerCommonVar" that other code names.
enum : int32_t {
    kPlayerInstanceChoiceTime = 61,   // the same key again at 67
    kPlayerInstanceChoiceTime2 = 67,
    kPlayerBloodLine = 98,            // the low-life warning's percent
    kPlayerElemBuffId0 = 185,         // .. 189
};

class SPlayerCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

protected:
    ~SPlayerCfg() override = default;
};

class SPlayerCfgCreator : public SIniConfigCreator {
public:
    SPlayerCfgCreator();
    ILogicCfg* Create() override;
};

// ---------------------------------------------------------------- declarations

extern SFatigueSetCreator gFatigueSetCreator;
extern SPlayerFaceSetCreator gPlayerFaceSetCreator;
extern SPlayerTitleSetCreator gPlayerTitleSetCreator;
extern STitleColorGroupSetCreator gTitleColorGroupSetCreator;
extern SPlayerLvGuideCreator gPlayerLvGuideCreator;
extern SPlayerAchieveCreator gPlayerAchieveCreator;
extern SachieveColorGroupSetCreator gAchieveColorGroupSetCreator;
extern SPlayerCfgCreator gPlayerCfgCreator;
// Professions 0..4; their paths are set at registration.
extern SPlayerLvCreator gPlayerLvCreators[kPlayerLvProfCount];

// Registers "PlayerLv00" .. "PlayerLv40" at stage 1, file or not; false
// when there is no manager or it refuses one.
bool SRegisterPlayerLvCfgs(ILogicCfgMgr* mgr);
