/*
 * Lays out the quiz tables and the battle race settings. Each creator's constructor adds, in file
 * order, a tab file's columns or an INI file's sections and keys, and that order fixes each
 * value's index. Loops add numbered keys one group at a time, so keys that share a number sit next
 * to each other.
 */
#include "config/quiz_race_tables.h"

SAnswerCommonCfgCreator gAnswerCommonCfgCreator;
SAnswerQuestCfgCreator gAnswerQuestCfgCreator;
SQuestionRewardCfgCreator gQuestionRewardCfgCreator;
SBattleRaceCfgCreator gBattleRaceCfgCreator;

namespace {

// Passed with every text key of the battle race settings.
constexpr int32_t kText = 64;

} // namespace

SAnswerCommonCfgCreator::SAnswerCommonCfgCreator()
    : SIniCreatorOf<SAnswerCommonCfg>("./settings/task/questioncfg.ini")
{
    // A single section, section 0, with seven integer keys at indices 0 to 6.
    AddSection("QuestionCommonVar");
    SAddIntKeys(*this, {"prepare_time", "total_time", "available_time", "exp_param_a", "exp_param_b",
                        "gold_param_a", "gold_param_b"});
}

SAnswerQuestCfgCreator::SAnswerQuestCfgCreator()
    : STabCreatorOf<SAnswerQuestCfg>("./settings/task/answerquestion.txt")
{
    AddIntColumn("answerquestion_question__id");
    // Text columns 1 to 6, then integer columns 7 to 9.
    SAddStrColumns(*this, {"answerquestion_question_content", "answerquestion_choice_a", "answerquestion_choice_b",
                           "answerquestion_choice_c", "answerquestion_choice_d", "answerquestion_right_choice"});
    SAddIntColumns(*this, {"answerquestion_right_answer", "answerquestion_buffer_right",
                           "answerquestion_buffer_wrong"});
}

SQuestionRewardCfgCreator::SQuestionRewardCfgCreator()
    : STabCreatorOf<SQuestionRewardCfg>("./settings/task/questionreward.txt")
{
    // Four integer columns and no text.
    SAddIntColumns(*this, {"questionreward_rank_id", "questionreward_exp_num", "questionreward_gold_num",
                           "questionreward_rank_interval_low"});
}

SBattleRaceCfgCreator::SBattleRaceCfgCreator() : SIniCreatorOf<SBattleRaceCfg>("./settings/task/battleracecfg.ini")
{
    // Sections are added in kBattleRaceSec* order: common 0, qualify 1, finals 2, award 3.
    AddSection("BattleRaceCommonVar");
    SAddIntKeys(*this, {"com_continue_weeks", "com_need_level", "com_winwager_minpro", "com_losewager_pro",
                        "com_awardwager_cfg0", "com_awardwager_cfg1", "com_flower_costib", "com_egg_costib",
                        "com_drawlots_week"});
    // Index 9, after the nine integer keys.
    AddStrKey("com_drawlots_time", kText);

    AddSection("BattleRaceQualifyVar");
    SAddIntKeys(*this, {"qualifyrace_mapid", "qualifyrace_maxcnt", "qualifyrace_maxmate", "allqualify_end_week"});
    AddStrKey("allqualify_end_time", kText);
    AddIntKey("qualifybegin_banner_strid");
    // Five text keys, "qualify_work_time0" to 4.
    for (int32_t n = 0; n < 5; ++n)
        AddStrKey(SCfgName("qualify_work_time%d", n), kText);
    AddStrKey("fullcnt_award", kText);
    AddIntKey("fullcnt_award_isbind");
    AddStrKey("winhalf_award", kText);
    AddIntKey("winhalf_award_isbind");

    AddSection("BattleRaceFinalsVar");
    SAddIntKeys(*this, {"finalsrace_mapid", "finals_notify_prebegin_time"});
    // Keys are grouped by n. Section 2 runs: 0 mapid, 1 notify time, 2 maxnum0, 3 costnum0, 4
    // revivepos00, 5 revivepos01, 6 maxnum1, and so on up to 9 revivepos11.
    for (int32_t n = 0; n < 2; ++n) {
        AddIntKey(SCfgName("finalswatch_maxnum%d", n));
        AddIntKey(SCfgName("finalswatch_costnum%d", n));
        for (int32_t k = 0; k < 2; ++k)
            AddIntKey(SCfgName("finalswatch_revivepos%d%d", n, k));
    }
    // Six keys per n, so n = 2's group ends at key 27.
    for (int32_t n = 0; n < 3; ++n) {
        AddIntKey(SCfgName("finals_work_week%d", n));
        AddStrKey(SCfgName("finals_work_time%d", n), kText);
        AddStrKey(SCfgName("finals_watch_time%d", n), kText);
        AddStrKey(SCfgName("finals_begin_time%d", n), kText);
        AddIntKey(SCfgName("finalsbegin_banner_strid%d", n));
        AddIntKey(SCfgName("finalsend_banner_strid%d", n));
    }
    // Four offset and string-id pairs, keys 28 to 35.
    for (int32_t n = 0; n < 4; ++n) {
        AddIntKey(SCfgName("finalsend_prebanner_offsetsecond%d", n));
        AddIntKey(SCfgName("finalsend_prebanner_strid%d", n));
    }

    AddSection("BattleRaceAward");
    // Item and isbind alternate: item0 is key 0, isbind0 key 1, item7 key 14.
    for (int32_t n = 0; n < 8; ++n) {
        AddStrKey(SCfgName("role_award_item%d", n), kText);
        AddIntKey(SCfgName("role_award_item_isbind%d", n));
    }
    // For each g, ten text keys and then ten integer keys. Group 1 therefore starts at key 36.
    for (int32_t g = 0; g < 2; ++g) {
        for (int32_t k = 0; k < 10; ++k)
            AddStrKey(SCfgName("op_award_item%d%d", g, k), kText);
        for (int32_t k = 0; k < 10; ++k)
            AddIntKey(SCfgName("op_award_item_isbind%d%d", g, k));
    }
}
