/*
 * Declares the quiz and battle race table classes, their creators and the global creator
 * instances. Each table class only inherits its reading from the INI or tab helper. Its destructor
 * is protected, so code outside cannot delete it through its own type. The creators' constructors
 * lay out the keys and columns.
 */
#pragma once
#include <cstdint>

#include "config/cfg_family.h"
#include "config/ini_config.h"
#include "config/string_tables.h"

// Quiz and battle race tables (all registered at stage 1).
//
// Registered names and their declarations:
//   "AnswerCommonCfg"  gAnswerCommonCfgCreator (INI)
//   "answerquestion"   gAnswerQuestCfgCreator
//   "questionreward"   gQuestionRewardCfgCreator
//   "BattleRaceCfg"    gBattleRaceCfgCreator (INI)

// Sections of "BattleRaceCfg".
enum : int32_t {
    // These match the order in which the creator adds its sections. A new section must be added in
    // the same position as its constant.
    kBattleRaceSecCommon = 0,
    kBattleRaceSecQualify = 1,
    kBattleRaceSecFinals = 2,
    kBattleRaceSecAward = 3,
};

class SAnswerCommonCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
protected:
    ~SAnswerCommonCfg() override = default;
};
class SAnswerCommonCfgCreator : public SIniCreatorOf<SAnswerCommonCfg> {
public:
    SAnswerCommonCfgCreator();
};

class SAnswerQuestCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SAnswerQuestCfg() override = default;
};
class SAnswerQuestCfgCreator : public STabCreatorOf<SAnswerQuestCfg> {
public:
    SAnswerQuestCfgCreator();
};

class SQuestionRewardCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SQuestionRewardCfg() override = default;
};
class SQuestionRewardCfgCreator : public STabCreatorOf<SQuestionRewardCfg> {
public:
    SQuestionRewardCfgCreator();
};

class SBattleRaceCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
protected:
    ~SBattleRaceCfg() override = default;
};
class SBattleRaceCfgCreator : public SIniCreatorOf<SBattleRaceCfg> {
public:
    SBattleRaceCfgCreator();
};

extern SAnswerCommonCfgCreator gAnswerCommonCfgCreator;
extern SAnswerQuestCfgCreator gAnswerQuestCfgCreator;
extern SQuestionRewardCfgCreator gQuestionRewardCfgCreator;
extern SBattleRaceCfgCreator gBattleRaceCfgCreator;
