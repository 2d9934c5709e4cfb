#pragma once
#include <cstdint>

#include "config/cfg_family.h"
#include "config/ini_config.h"
#include "config/string_tables.h"

// League tables (all registered at stage 1).
//
// Registered names and their declarations:
//   "LeagueBuild"         gLeagueBuildSetCreator (with the main registration)
//   "LeagueTask"          gLeagueTaskSetCreator
//   "LeagueCfg"           gLeagueCfgCreator (INI)
//   "LeagueBuildUpgrade"  gLeagueBuildUpgradeSetCreator
//   "LeagueShopSell"      gLeagueShopSellSetCreator
//   "LeagueWarAward"      gLeagueWarAwardCfgCreator

// Sections of "LeagueCfg" by index.
enum : int32_t {
    kLeagueSecCommon = 0,
    kLeagueSecPosition = 1,
    kLeagueSecBuild = 2,
    kLeagueSecMaintain = 3,
    kLeagueSecHouse = 4,
    kLeagueSecPray = 5,
    kLeagueSecScore = 6,
    kLeagueSecSkill = 7,
    kLeagueSecWarRule = 8,
    kLeagueSecWarTime = 9,
    kLeagueSecWarStr = 10,
    kLeagueSecWarLevelCfg = 11,
    kLeagueSecWarAwardItem = 12,
    kLeagueSecWarScoreCfg = 13,
    kLeaguePrayWeight0 = 5,  // key of "pray_item_weight0" in the pray section
    kLeaguePrayItems = 5,
};

// The league rules. After the INI parse it keeps the pray weight total: the
// five "pray_item_weight%d" keys summed (a missing key counts -1), kept
// within the signed 32-bit range.
class SLeagueCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    bool ParseText(const char* text) override;
    int32_t GetPrayWeightTotal() const { return m_nPrayWeightTotal; }

protected:
    ~SLeagueCfg() override = default;

private:
    void SumPrayWeights();

    int32_t m_nPrayWeightTotal = 0;
};
class SLeagueCfgCreator : public SIniCreatorOf<SLeagueCfg> {
public:
    SLeagueCfgCreator();
};

// Buildings: 0 the league's scale, 1 coffers, 2 shop, 3 house, 4 store,
// 5 college.
constexpr int32_t kLeagueBuildings = 6;

class SLeagueBuildUpgradeSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // The gold cost of a building's upgrade at a level (row level - 1); -1
    // for another building or a level without a row.
    static int32_t GetCostGold(ILogicCfg* table, int32_t level, int32_t building);
    // The prosperity cost: the scale's own column for building 0, the shared
    // building column for 1..5; -1 otherwise.
    static int32_t GetCostProsperity(ILogicCfg* table, int32_t building, int32_t level);

protected:
    ~SLeagueBuildUpgradeSet() override = default;
};
class SLeagueBuildUpgradeSetCreator : public STabCreatorOf<SLeagueBuildUpgradeSet> {
public:
    SLeagueBuildUpgradeSetCreator();
};

class SLeagueBuildSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SLeagueBuildSet() override = default;
};
class SLeagueBuildSetCreator : public STabCreatorOf<SLeagueBuildSet> {
public:
    SLeagueBuildSetCreator();
};

class SLeagueTaskSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SLeagueTaskSet() override = default;
};
class SLeagueTaskSetCreator : public STabCreatorOf<SLeagueTaskSet> {
public:
    SLeagueTaskSetCreator();
};

class SLeagueShopSellSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SLeagueShopSellSet() override = default;
};
class SLeagueShopSellSetCreator : public STabCreatorOf<SLeagueShopSellSet> {
public:
    SLeagueShopSellSetCreator();
};

class SLeagueWarAwardCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SLeagueWarAwardCfg() override = default;
};
class SLeagueWarAwardCfgCreator : public STabCreatorOf<SLeagueWarAwardCfg> {
public:
    SLeagueWarAwardCfgCreator();
};

extern SLeagueCfgCreator gLeagueCfgCreator;
extern SLeagueBuildSetCreator gLeagueBuildSetCreator;
extern SLeagueBuildUpgradeSetCreator gLeagueBuildUpgradeSetCreator;
extern SLeagueTaskSetCreator gLeagueTaskSetCreator;
extern SLeagueShopSellSetCreator gLeagueShopSellSetCreator;
extern SLeagueWarAwardCfgCreator gLeagueWarAwardCfgCreator;
