/*
 * Checks two ordered lists against the client's expected order: the start-up registration list
 * (SCfgStartupList) and the reader block's fixed reader names (kCfgReaderNames). MatchInOrder
 * walks each code list forward through the expected table. A name that cannot be found ahead of
 * the cursor fails the test. Expected names that are skipped or not yet declared are only printed
 * as pending. The family tests build a scratch game folder for each case, holding a pack list,
 * loose files and bundles, register one family entry into a fresh manager and compare the names it
 * registered. Two further tests cover grouped registration order and refused or undeclared
 * families.
 */
#include "config/cfg_startup.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "config/res_bundle.h"
#include "config/text_filter.h"
#include "pak/pak_manager.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/spy_cfg_mgr.h"
#include "tests/support/test_support.h"

// The two ordered lists of the tables (registration and the reader block's
// fixed readers) against the client's vocabulary, and the start-up that
// registers and loads them.

namespace {

using zktest::RegisteredNames;
using zktest::TempDir;
using zktest::WriteFile;

// ---------------------------------------------------------------- the lists

struct ExpectedEntry {
    // The table name, or for a family its printf form with one or two %d.
    const char* name;
    // Stage the code entry must carry; compared with EXPECT_EQ against SCfgStartupEntry::stage.
    int32_t stage;
    // True when the code entry must report IsFamily().
    bool family;
};

// The client's registration order, every table and family of every module.
const ExpectedEntry kExpectedRegistration[] = {
    {"StringRes", 0, false},
    {"scriptres", 0, false},
    {"RepresentStyle", 0, false},
    {"MultiVal", 0, false},
    {"ChatFace", 0, false},
    {"TextFilter", 0, false},
    {"Movie", 0, false},
    {"TooltipCfg", 0, false},
    {"TooltipDescCfg", 0, false},
    {"task", 0, false},
    {"lvgift", 0, false},
    {"vipcfg", 0, false},
    {"app", 0, false},
    {"VCard", 0, false},
    {"GBoss", 0, false},
    {"TaskSeries", 0, false},
    {"AudioCfg", 0, false},
    {"lifeskillsource", 0, false},
    {"houselv", 0, false},
    {"taskrandrange", 1, false},
    {"circletaskseries", 1, false},
    {"pointrank", 1, false},
    {"constellation", 1, false},
    {"constellbuff", 1, false},
    {"constellstar", 1, false},
    {"constellcfg", 1, false},
    {"scheduletasks", 1, false},
    {"scheduletasksrwd", 1, false},
    {"firstgift", 1, false},
    {"instanlist", 1, false},
    {"randomtask", 1, false},
    {"upgradecommend", 1, false},
    {"answerquestion", 1, false},
    {"AnswerCommonCfg", 1, false},
    {"questionreward", 1, false},
    {"starsoul", 1, false},
    {"starsoulquery", 1, false},
    {"starsoulattr", 1, false},
    {"SvrOpenTask", 1, false},
    {"FestivalTask", 1, false},
    {"BattleRaceCfg", 1, false},
    {"RechargeRank%d", 1, true},
    {"PlayerCfg", 0, false},
    {"PlayerFace", 0, false},
    {"FatigueCfg", 0, false},
    {"MarrageCfg", 0, false},
    {"achievement", 0, false},
    {"PlayerTitle", 0, false},
    {"PlayerLvGuide", 0, false},
    {"PlayerTitleColorGroup", 0, false},
    {"PlayerAchieveColorGroup", 0, false},
    {"taskvaldesc", 0, false},
    {"CoolDownCfg", 1, false},
    {"FuncSwitch", 1, false},
    {"PriceFix", 1, false},
    {"ItemCostReward", 1, false},
    {"namegen%d", 0, true},
    {"MapTemplate", 0, false},
    {"LoginScence", 0, false},
    {"InstanceChoice", 0, false},
    {"InstanceClean", 0, false},
    {"MSpawn_%d", 0, true},
    {"MArea_%d", 0, true},
    {"MReve_%d", 0, true},
    {"MTrap_%d", 0, true},
    {"instrwd%d", 0, true},
    {"PathSet", 0, false},
    {"RankList", 0, false},
    {"Rankwrd", 0, false},
    {"PlayerLv%d%d", 1, true},
    {"SkillTemplate", 0, false},
    {"MainSkill", 0, false},
    {"ProfSeriesSkill", 0, false},
    {"SkillLevel", 0, false},
    {"NpcStatus", 0, false},
    {"SkillEnhance", 0, false},
    {"Talent", 0, false},
    {"TalentGroup", 0, false},
    {"SkillRtCfg", 0, false},
    {"SkillEffectGroup", 0, false},
    {"itemhorse", 0, false},
    {"itemarmorup", 0, false},
    {"itemarmordown", 0, false},
    {"itemhelm", 0, false},
    {"itemboot", 0, false},
    {"itemshoulder", 0, false},
    {"itemmantle", 0, false},
    {"itemearring", 0, false},
    {"itemring", 0, false},
    {"itemcuff", 0, false},
    {"itempendant", 0, false},
    {"itemmedicine", 0, false},
    {"itemquest", 0, false},
    {"itemmaterial", 0, false},
    {"itemtarget", 0, false},
    {"itemchest", 0, false},
    {"itemtail", 0, false},
    {"itemhair", 0, false},
    {"itemface", 0, false},
    {"itemnamebound", 0, false},
    {"itematker", 0, false},
    {"itemlifer", 0, false},
    {"itemdefender", 0, false},
    {"itemmagicer", 0, false},
    {"itemexploder", 0, false},
    {"itemexploddfder", 0, false},
    {"itemrecover", 0, false},
    {"itemprotector", 0, false},
    {"itemspeeder", 0, false},
    {"itemstone", 0, false},
    {"ridesit", 0, false},
    {"ridedrop", 0, false},
    {"rand_itemstone", 0, false},
    {"rand_itematker", 0, false},
    {"rand_itemlifer", 0, false},
    {"rand_itemdefender", 0, false},
    {"rand_itemmagicer", 0, false},
    {"rand_itemexploder", 0, false},
    {"rand_itemexploddfder", 0, false},
    {"rand_itemrecover", 0, false},
    {"rand_itemprotector", 0, false},
    {"rand_itemspeeder", 0, false},
    {"rand_ride_sit", 0, false},
    {"rand_ride_drop", 0, false},
    {"Abrade", 1, false},
    {"obj", 1, false},
    {"buysellinfo", 1, false},
    {"buysell%d", 1, true},
    {"ItemCfg", 1, false},
    {"armorset", 1, false},
    {"armormapping", 1, false},
    {"ItemInlay", 1, false},
    {"InlayEffect", 1, false},
    {"ItemCompund", 1, false},
    {"compoundinfo", 1, false},
    {"compound%d", 1, true},
    {"CompoundFlag", 1, false},
    {"enhance_base", 1, false},
    {"enhance_weight", 1, false},
    {"compoundrandom%d", 1, true},
    {"inlayeffectcfg%d", 1, true},
    {"taskrewarditem%d", 1, true},
    {"enhance_rule", 1, false},
    {"sign_in_rule", 1, false},
    {"TreasureCfg", 1, false},
    {"TreasureAreaCfg", 1, false},
    {"LotteryAreaCfg", 1, false},
    {"LotteryCfg", 1, false},
    {"SmeltGoldCfg", 1, false},
    {"MembershipCard", 1, false},
    {"WelfareHouseReceiveItemCfg", 1, false},
    {"WelfareHouseItemBaseRandCfg", 1, false},
    {"WelfareHouseItemAmendRandCfg", 1, false},
    {"WelfareHouseDiamondBaseRandCfg", 1, false},
    {"WelfareHouseCfg", 1, false},
    {"EquipAttrDescCfg", 1, false},
    {"AttrGroupCfg", 1, false},
    {"SuitUpgradeCfg", 1, false},
    {"ActRankList", 1, false},
    {"LeagueBuild", 1, false},
    {"LeagueTask", 1, false},
    {"LeagueCfg", 1, false},
    {"LeagueBuildUpgrade", 1, false},
    {"LeagueShopSell", 1, false},
    {"LeagueWarAward", 1, false},
    {"enhance_prof%d", 1, true},
    {"NpcTemplate", 0, false},
    {"NpcPKRelation", 1, false},
    {"NpcCfg", 1, false},
    {"Anicfgs", 1, false},
    {"NpcFigure", 1, false},
    {"NpcRes", 1, false},
    {"creature", 1, false},
    {"CreatureCfg", 1, false},
    {"creaturelv", 1, false},
    {"ride", 1, false},
    {"ridefeed", 1, false},
    {"MotionCfg", 1, false},
    {"MissleTemplate", 1, false},
    {"rideskill", 1, false},
    {"rideskillgroup", 1, false},
    {"ridecfg", 1, false},
    {"CreatureSkillEffect", 1, false},
    {"CreatureDamage", 1, false},
    {"CreatureAward", 1, false},
    {"CreatureFightAward", 1, false},
    {"CreatureFightCost", 1, false},
    {"PowerCommonCfg", 1, false},
    {"PowerTemplateCfg", 1, false},
    {"PowerNpcCfg", 1, false},
    {"PowerModelCfg", 1, false},
    {"PowerShopCfg", 1, false},
    {"PowerGroupCfg", 1, false},
};

// The client's 133 fixed readers in the order they are taken.
const char* const kExpectedFixedReaders[] = {
    "StringRes", "scriptres", "RepresentStyle", "MultiVal", "FatigueCfg", "PlayerCfg", "MapTemplate",
    "PathSet", "NpcCfg", "NpcTemplate", "NpcPKRelation", "SkillTemplate", "MissleTemplate", "MainSkill",
    "ProfSeriesSkill", "SkillLevel", "NpcStatus", "obj", "NpcRes", "PlayerFace", "ChatFace", "TextFilter",
    "ItemCfg", "AnswerCommonCfg", "armorset", "armormapping", "ItemInlay", "InlayEffect", "ItemCompund",
    "LoginScence", "NpcFigure", "InstanceChoice", "TooltipCfg", "TooltipDescCfg", "MotionCfg", "task",
    "TaskSeries", "Anicfgs", "Abrade", "AudioCfg", "RankList", "CompoundFlag", "SkillEnhance", "enhance_base",
    "enhance_weight", "houselv", "MarrageCfg", "achievement", "PlayerTitle", "LeagueBuild", "LeagueTask",
    "Talent", "TalentGroup", "SkillRtCfg", "creature", "CreatureCfg", "lifeskillsource", "creaturelv", "ride",
    "ridefeed", "enhance_rule", "taskrandrange", "sign_in_rule", "circletaskseries", "PlayerLvGuide",
    "pointrank", "constellation", "constellbuff", "constellstar", "LeagueCfg", "PlayerTitleColorGroup",
    "PlayerAchieveColorGroup", "scheduletasks", "scheduletasksrwd", "LeagueBuildUpgrade", "taskvaldesc",
    "LeagueShopSell", "lvgift", "app", "vipcfg", "firstgift", "instanlist", "randomtask", "upgradecommend",
    "answerquestion", "VCard", "questionreward", "GBoss", "Rankwrd", "starsoul", "starsoulquery",
    "starsoulattr", "Movie", "SvrOpenTask", "FestivalTask", "rideskill", "rideskillgroup", "ridecfg",
    "SkillEffectGroup", "CreatureSkillEffect", "CreatureDamage", "CreatureFightAward", "CreatureFightCost",
    "CreatureAward", "constellcfg", "CoolDownCfg", "TreasureCfg", "TreasureAreaCfg", "LotteryAreaCfg",
    "LotteryCfg", "SmeltGoldCfg", "MembershipCard", "FuncSwitch", "PriceFix", "ItemCostReward",
    "InstanceClean", "WelfareHouseReceiveItemCfg", "WelfareHouseItemBaseRandCfg",
    "WelfareHouseItemAmendRandCfg", "WelfareHouseDiamondBaseRandCfg", "WelfareHouseCfg", "EquipAttrDescCfg",
    "LeagueWarAward", "PowerCommonCfg", "PowerTemplateCfg", "PowerNpcCfg", "PowerModelCfg", "PowerShopCfg",
    "PowerGroupCfg", "BattleRaceCfg", "AttrGroupCfg", "SuitUpgradeCfg", "ActRankList",
};

// Expected settings of one numbered family, looked up by name for each family entry of the
// registration list.
struct ExpectedFamily {
    const char* name;
    // Compared only when the family is not `always`, because families that take every number
    // register without looking for files.
    ECfgFamilyRule rule;
    // When true, numbering ends at the first missing file. For example, namegen files 1, 2 and 4
    // give namegen1 and namegen2. RechargeRank does not stop, so the same gap gives 1, 2 and 4.
    bool stopAtGap;
    // Registers every number from first to last whether or not a file exists. PlayerLv%d%d with
    // 0..4 gives PlayerLv00 to PlayerLv40.
    bool always;
    const char* pathForm;
    // Inclusive number range. Map families run 1..512, which matches the 512 map slots the reader
    // block exposes.
    int32_t first;
    int32_t last;
    // Bundle slot the file must be found in; compared only for kBundled entries, and -1 where no
    // bundle applies.
    int32_t bundleSlot;
};

using Rule = ECfgFamilyRule;
// One entry for each of the 14 family names flagged true in kExpectedRegistration. A registered
// family with no row here fails the ASSERT in the registration check.
const ExpectedFamily kExpectedFamilies[] = {
    {"RechargeRank%d", Rule::kOpens, false, false, "./settings/task/rechargerank/%d.txt", 1, 8, -1},
    {"namegen%d", Rule::kOpens, true, false, "./settings/player/names/gen%d.txt", 1, 10, -1},
    {"MSpawn_%d", Rule::kBundled, false, false, "./settings/map/spawn/%d.txt", 1, 512, kBundleSpawn},
    {"MArea_%d", Rule::kPakExists, false, false, "./settings/map/area/%d.txt", 1, 512, -1},
    {"MReve_%d", Rule::kBundled, false, false, "./settings/map/revive/%d.txt", 1, 512, kBundleRevive},
    {"MTrap_%d", Rule::kBundled, false, false, "./settings/map/trap/%d.txt", 1, 512, kBundleTrap},
    {"instrwd%d", Rule::kOpens, true, false, "./settings/map/instrwd/r%d.txt", 1, 64, -1},
    {"PlayerLv%d%d", Rule::kOpens, false, true, "./settings/player/playerlv/levelup_%d_%d.txt", 0, 4, -1},
    {"buysell%d", Rule::kBundled, true, false, "./settings/item/buysell/%d.txt", 1, 100, kBundleItem},
    {"compound%d", Rule::kBundled, true, false, "./settings/item/compound/%d.txt", 1, 100, kBundleItem},
    {"compoundrandom%d", Rule::kBundled, false, false, "./settings/item/compound/random%d.txt", 1, 4, kBundleItem},
    {"inlayeffectcfg%d", Rule::kBundled, false, false, "./settings/item/inlayeffectcfg%d.txt", 1, 9, kBundleItem},
    {"taskrewarditem%d", Rule::kOpens, false, false, "./settings/task/taskrewarditem%d.txt", 1, 10, -1},
    {"enhance_prof%d", Rule::kOpens, false, true, "./settings/item/enhance_main%d.txt", 0, 4, -1},
};

// Walks a list of the code against the expected one: every name of the code
// must come in the expected order (a misplaced, misspelt or extra name fails);
// expected names the code does not hold yet, or holds without a declaration,
// are pending and reported.
template <class Code, class Expected, class NameOf, class Check>
std::vector<std::string> MatchInOrder(const Code& code, const Expected& expected, NameOf nameOf, Check check)
{
    // Expected names that the code skipped or ran past, in expected order; the caller appends
    // undeclared names after them.
    std::vector<std::string> pending;
    // Cursor into `expected`: every expected index below e has already been either matched or
    // reported as pending.
    size_t e = 0;
    for (const auto& item : code) {
        const std::string name = nameOf(item);
        // The search starts at the cursor, never before it, so a name appearing earlier than its
        // expected place is not found and counts as misplaced.
        size_t at = e;
        while (at < std::size(expected) && name != expected[at].name)
            ++at;
        // A failed name leaves the cursor where it was, so the names after it are still matched in
        // order. That is why each bad list in the matcher test yields exactly one failure.
        if (at == std::size(expected)) {
            ADD_FAILURE() << "\"" << name << "\" is misplaced, misspelt or not a table of the client";
            continue;
        }
        // Every expected name jumped over to reach the match is pending. With expected a, b, c, d
        // and code a, c, matching c at index 2 records b, and the cursor moves to 3.
        for (; e < at; ++e)
            pending.push_back(expected[e].name);
        check(item, expected[at]);
        // Step past the matched name so that a repeat of it cannot match the same expected entry
        // again.
        ++e;
    }
    // Expected names after the last match are pending too; in the a, c example this adds d, giving
    // {b, d}.
    for (; e < std::size(expected); ++e)
        pending.push_back(expected[e].name);
    return pending;
}

// Prints pending names to stdout instead of failing, so tables not yet written do not break the
// build. The output looks like "registration: 2 pending: b d".
void Report(const char* what, const std::vector<std::string>& pending)
{
    std::string text;
    for (const std::string& n : pending)
        text += " " + n;
    std::printf("%s: %zu pending:%s\n", what, pending.size(), text.c_str());
}

TEST(CfgLists, RegistrationOrderMatchesTheClient)
{
    // Names that are in the code list but whose entry IsPending, meaning the build holds the place
    // without a declaration.
    std::vector<std::string> undeclared;
    std::vector<std::string> pending = MatchInOrder(
        SCfgStartupList(), kExpectedRegistration, [](const SCfgStartupEntry& e) { return std::string(e.name); },
        [&](const SCfgStartupEntry& e, const ExpectedEntry& x) {
            // Labels every failure in this lambda with the entry's name, since all entries share
            // one check.
            SCOPED_TRACE(e.name);
            EXPECT_EQ(e.stage, x.stage);
            EXPECT_EQ(e.IsFamily(), x.family);
            if (e.IsPending())
                undeclared.push_back(e.name);
            // Single tables are fully checked by stage and family flag; only families have more
            // settings.
            if (!e.IsFamily())
                return;
            // Linear search over kExpectedFamilies by printf form. The last matching row wins,
            // though the names are unique.
            const ExpectedFamily* f = nullptr;
            for (const ExpectedFamily& c : kExpectedFamilies)
                if (std::string(c.name) == e.name)
                    f = &c;
            // A fatal assertion inside a lambda returns from the lambda only, so the remaining
            // entries are still checked.
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(e.always, f->always);
            // Families that take every number never consult their rule, so its value is not part
            // of the contract.
            if (!e.always) {
                EXPECT_EQ(e.rule, f->rule);
            }
            EXPECT_EQ(e.stopAtGap, f->stopAtGap);
            EXPECT_STREQ(e.pathForm, f->pathForm);
            EXPECT_EQ(e.first, f->first);
            EXPECT_EQ(e.last, f->last);
            // bundleSlot means something only when the code's own rule is kBundled; for other
            // rules it is not compared.
            if (e.rule == Rule::kBundled) {
                EXPECT_EQ(e.bundleSlot, f->bundleSlot);
            }
            // Only PlayerLv%d%d formats a second (sub) number, as in PlayerLv30 for profession 3
            // and sub number 0.
            EXPECT_EQ(e.withSubNumber, std::string(e.name) == "PlayerLv%d%d");
        });
    // Undeclared names follow the skipped ones in the report, so both kinds of unfinished tables
    // are listed together.
    pending.insert(pending.end(), undeclared.begin(), undeclared.end());
    Report("registration", pending);
    // Names are unique.
    std::set<std::string> seen;
    // set::insert returns false for a name already seen, so any repeated registration name fails
    // here.
    for (const SCfgStartupEntry& e : SCfgStartupList())
        EXPECT_TRUE(seen.insert(e.name).second) << e.name;
}

TEST(CfgLists, FixedReadersMatchTheClient)
{
    // Gives the plain name array the `.name` member that MatchInOrder reads from expected entries.
    struct Named {
        const char* name;
    };
    std::vector<Named> expected;
    for (const char* n : kExpectedFixedReaders)
        expected.push_back({n});
    // Guards the hand-written table against an accidental edit; the client takes 133 fixed
    // readers.
    ASSERT_EQ(expected.size(), 133u);
    std::vector<std::string> undeclared;
    std::vector<std::string> pending = MatchInOrder(
        kCfgReaderNames, expected, [](const char* n) { return std::string(n); },
        [&](const char* n, const Named&) {
            // Every fixed reader is a registered single table.
            const SCfgStartupEntry* e = SFindCfgStartupEntry(n);
            ASSERT_NE(e, nullptr) << n;
            // Families are reached through their own indexed accessors, never through the fixed
            // reader list.
            EXPECT_FALSE(e->IsFamily()) << n;
            // Declared in the reader list but not yet backed by a registrar, so it is reported
            // rather than failed.
            if (e->IsPending())
                undeclared.push_back(n);
        });
    pending.insert(pending.end(), undeclared.begin(), undeclared.end());
    Report("fixed readers", pending);
}

// The matcher itself: a swapped pair, a misspelt and an extra name fail;
// names left out are pending.
TEST(CfgLists, MatcherCatchesMisplacedMisspeltAndExtraNames)
{
    // Four expected names with dummy stage and family values; the check lambda ignores them.
    const ExpectedEntry expected[] = {{"a", 0, false}, {"b", 0, false}, {"c", 0, false}, {"d", 0, false}};
    auto run = [&](std::vector<std::string> code) {
        return MatchInOrder(code, expected, [](const std::string& s) { return s; },
                            [](const std::string&, const ExpectedEntry&) {});
    };
    // a matches index 0 and c matches index 2, skipping b; d is never reached, so the pending list
    // is {b, d}.
    EXPECT_EQ(run({"a", "c"}), (std::vector<std::string>{"b", "d"}));
    // Swapped order: b matches index 1 and leaves a pending, then a is searched from index 2 and
    // fails. A misspelt "bb" and an extra "x" are each not found anywhere ahead.
    for (const auto& bad : std::vector<std::vector<std::string>>{{"b", "a"}, {"a", "bb"}, {"a", "x", "b"}}) {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            run(bad);
        }
        // Exactly one failure, because a failed name does not move the cursor and the rest of the
        // list still matches.
        EXPECT_EQ(failures.size(), 1) << bad[0] << " " << bad[1];
    }
}

// ---------------------------------------------------------------- families

// Declarations the tests register under names the list uses.
STabConfigCreator gAnyDeclaration("");

// The code's entry of a family.
SCfgStartupEntry FamilyEntry(const std::string& name)
{
    // Returns a copy, so a test may change it (clearing the registrar below) without touching the
    // shared list. An unknown name records a failure and yields a default entry.
    const SCfgStartupEntry* code = SFindCfgStartupEntry(name.c_str());
    EXPECT_NE(code, nullptr) << name;
    return code != nullptr ? *code : SCfgStartupEntry{};
}

struct FamilyCase {
    const char* what;
    // Chooses the pack list mode; the cases show that loose spawn files count only in loose mode.
    bool local;                          // the pack list asks for loose files
    std::vector<std::string> loose;      // files below the game folder
    // Pairs of a bundle slot and the paths stored in that bundle. A file in the wrong slot is not
    // found, as the revive file placed in the spawn bundle shows.
    std::vector<std::pair<int, std::vector<std::string>>> bundles;
    const char* family;
    // Names the family must register, in order; an empty list means nothing registers.
    std::vector<std::string> expected;
};

TEST(CfgFamilies, NumbersChosenByEachRule)
{
    // Covers each rule. Opened families see loose files. Bundled families need the file in their
    // own slot unless the pack list is in loose mode. Area files are found loose even in bundle
    // mode. Families that take every number need no file.
    const FamilyCase cases[] = {
        {"third name-word file absent", true,
         {"settings/player/names/gen1.txt", "settings/player/names/gen2.txt", "settings/player/names/gen4.txt"}, {},
         "namegen%d", {"namegen1", "namegen2"}},
        {"recharge files 1, 2 and 4", true,
         {"settings/task/rechargerank/1.txt", "settings/task/rechargerank/2.txt", "settings/task/rechargerank/4.txt"},
         {}, "RechargeRank%d", {"RechargeRank1", "RechargeRank2", "RechargeRank4"}},
        {"instance rewards end at a gap", true,
         {"settings/map/instrwd/r1.txt", "settings/map/instrwd/r2.txt", "settings/map/instrwd/r4.txt"}, {},
         "instrwd%d", {"instrwd1", "instrwd2"}},
        {"spawn file in its bundle", false, {}, {{kBundleSpawn, {"./settings/map/spawn/3.txt"}}}, "MSpawn_%d",
         {"MSpawn_3"}},
        {"spawn file without an area file", false, {}, {{kBundleSpawn, {"./settings/map/spawn/3.txt"}}},
         "MArea_%d", {}},
        {"loose spawn file in no bundle", false, {"settings/map/spawn/5.txt"}, {}, "MSpawn_%d", {}},
        {"loose spawn file in loose mode", true, {"settings/map/spawn/5.txt"}, {}, "MSpawn_%d", {"MSpawn_5"}},
        {"loose area file, bundle mode", false, {"settings/map/area/5.txt"}, {}, "MArea_%d", {"MArea_5"}},
        {"revive file in the spawn bundle", false, {}, {{kBundleSpawn, {"./settings/map/revive/7.txt"}}},
         "MReve_%d", {}},
        {"trap file in its bundle", false, {}, {{kBundleTrap, {"./settings/map/trap/512.txt"}}}, "MTrap_%d",
         {"MTrap_512"}},
        {"task reward items with only n = 2", true, {"settings/task/taskrewarditem2.txt"}, {},
         "taskrewarditem%d", {"taskrewarditem2"}},
        {"level tables need no file", true, {}, {}, "PlayerLv%d%d",
         {"PlayerLv00", "PlayerLv10", "PlayerLv20", "PlayerLv30", "PlayerLv40"}},
        {"bundled item files end at the first missing", false, {},
         {{kBundleItem, {"./settings/item/buysell/1.txt", "./settings/item/buysell/2.txt",
                         "./settings/item/buysell/4.txt"}}},
         "buysell%d", {"buysell1", "buysell2"}},
        {"bundled item files with gaps", false, {},
         {{kBundleItem, {"./settings/item/compound/random1.txt", "./settings/item/compound/random3.txt"}}},
         "compoundrandom%d", {"compoundrandom1", "compoundrandom3"}},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so files from one case never satisfy the next.
        TempDir dir;
        // Relative paths such as ./paklist.txt and ./settings/... resolve inside the scratch
        // folder while this case runs.
        zktest::ScopedCwd cwd(dir.path());
        WriteFile("paklist.txt", zktest::PakListText(c.local));
        for (const std::string& f : c.loose)
            WriteFile(f, "x\ty\n1\t1\n");
        for (const auto& [slot, paths] : c.bundles) {
            zktest::WriteBundleOf(dir / "b.cfg", paths);
            // A bundle that fails to load would leave the case testing nothing, so the loop stops
            // here.
            ASSERT_TRUE(SLoadFileBundle((dir / "b.cfg").c_str(), slot));
        }
        IPakfileMgr* pak = SCreatePakfileMgr();
        ASSERT_TRUE(pak->Init("./paklist.txt", kPakMgrOpenRead, nullptr));
        // Installed globally before the family is registered, because registration consults the
        // current pack manager.
        SSetPakfileMgr(pak);
        // A new manager per case, so names registered by earlier cases cannot collide.
        ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
        const SCfgStartupEntry entry = FamilyEntry(c.family);
        EXPECT_TRUE(SRegisterCfgEntry(mgr, entry));
        EXPECT_EQ(RegisteredNames(mgr, entry), c.expected);
        mgr->Release();
        SFreeAllFileBundles();
        // The global pointer is cleared before the manager is shut down and released, so it never
        // refers to a released object.
        SSetPakfileMgr(nullptr);
        pak->Shutdown();
        pak->Release();
    }
}

// Each table is registered once, at its place in the list and with its
// stage, whether its own entry or its group's registrar registers it (the
// shop list tables and the item templates come with their groups).
TEST(CfgFamilies, GroupedTablesRegisterOnceAtTheirPlace)
{
    // Accepts every name and records the name and stage in call order, so no real declaration is
    // needed and duplicates stay visible.
    struct RecordingMgr : cfgtest::SpyMgr {
        bool Register(const char* name, ILogicCfgCreator*, int32_t stage) override
        {
            registered.emplace_back(name, stage);
            return true;
        }
        std::vector<std::pair<std::string, int32_t>> registered;
    };
    TempDir dir;
    // An empty folder as the working directory, so families that depend on files find none.
    zktest::ScopedCwd cwd(dir.path());
    auto* mgr = new RecordingMgr();
    ASSERT_TRUE(SRegisterCfgList(mgr, SCfgStartupList()));
    // Without files only the families that take every number register.
    std::vector<std::pair<std::string, int32_t>> expected;
    // Rebuilds the expected order from the list itself. Pending entries and file-dependent
    // families add nothing, single tables add one name each, and families that take every number
    // add all of their names at their place.
    for (const SCfgStartupEntry& e : SCfgStartupList()) {
        if (e.IsPending() || (e.IsFamily() && !e.always))
            continue;
        if (!e.IsFamily()) {
            expected.emplace_back(e.name, e.stage);
            continue;
        }
        for (const std::string& name : zktest::FamilyNames(e))
            expected.emplace_back(name, e.stage);
    }
    // Tables registered by a group's registrar must appear exactly where their own list entry
    // sits, with that entry's stage.
    EXPECT_EQ(mgr->registered, expected);
    const auto count = [&](const char* name) {
        return std::count_if(mgr->registered.begin(), mgr->registered.end(),
                             [&](const auto& r) { return r.first == name; });
    };
    // Samples from the grouped tables and the last level table; a count above one would mean both
    // the group and the entry registered it.
    for (const char* name : {"buysellinfo", "compoundinfo", "itemhorse", "rand_ride_drop", "PlayerLv40"})
        EXPECT_EQ(count(name), 1) << name;
    mgr->Release();
}

// A name the manager refuses inside a family fails the registration; a
// family this build does not declare registers nothing and succeeds.
TEST(CfgFamilies, RefusedNameFailsAndPendingFamilySucceeds)
{
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    // Taking PlayerLv20 first makes the family's third name collide, since the manager refuses a
    // name it already holds.
    ASSERT_TRUE(mgr->Register("PlayerLv20", &gAnyDeclaration, 0));
    // One refused name fails the whole family entry, even though PlayerLv00 and PlayerLv10 came
    // before it.
    EXPECT_FALSE(SRegisterCfgEntry(mgr, FamilyEntry("PlayerLv%d%d")));
    SCfgStartupEntry pending = FamilyEntry("PlayerLv%d%d");
    // An entry without a registrar counts as pending, as IsPending confirms on the next line.
    pending.registrar = nullptr;
    EXPECT_TRUE(pending.IsPending());
    // A pending family registers nothing and reports success, so an unfinished module does not
    // stop start-up.
    EXPECT_TRUE(SRegisterCfgEntry(mgr, pending));
    // A null manager fails even for a declared family.
    EXPECT_FALSE(SRegisterCfgEntry(nullptr, FamilyEntry("PlayerLv%d%d")));
    mgr->Release();
}

} // namespace
