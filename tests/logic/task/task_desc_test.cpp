// The objective texts of the task scripts parsed into their records.
#include <string>

#include <gtest/gtest.h>

#include "task/task_desc.h"

namespace {

// One kill-objective case: the text, then the expected template id, count, description and
// counting flag.
struct KillCase {
    const char* text;
    uint32_t templ;
    int32_t count;
    std::string desc;
    uint32_t counting;
};

// The fields are template/count/description/flag. A number that overflows saturates: -1 becomes
// 4294967295, the count 99999999999 becomes 2147483647, and the flag 4294967296 becomes
// 4294967295.
TEST(TaskDescKill, FieldsQuotesAndMisses)
{
    // The 300-character fields exceed the limit. The unquoted one keeps 255 characters and the
    // quoted one keeps 254.
    const std::string long300(300, 'k');
    const std::string quoted300 = "'" + std::string(300, 'q') + "'";
    const std::string longText = "7/2/" + long300 + "/1";
    const std::string longQuoted = "7/2/" + quoted300 + "/1";
    const KillCase cases[] = {
        {"1201/5/Wolves/1", 1201, 5, "Wolves", 1},
        {"1201/5/'Grey wolves'/1", 1201, 5, "Grey wolves", 1},
        // A slash ends the field even inside quotes; the next number then misses.
        {"1201/5/'a/b'/1", 1201, 5, "a", 0},
        {"1201/5/''/1", 1201, 5, "", 1},
        {"1201/5/'open/1", 1201, 5, "open", 1},
        {"1201/x/Wolves/1", 1201, 0, "", 0},
        {"1201", 1201, 0, "", 0},
        {"", 0, 0, "", 0},
        {"1201/5//1", 1201, 5, "", 0},
        {" 1201/ -5/Wolves/ 2", 1201, -5, "Wolves", 2},
        {"-1/99999999999/W/4294967296", 4294967295u, 2147483647, "W", 4294967295u},
        // An over-long field keeps 255 characters and the fields after it.
        {longText.c_str(), 7, 2, long300.substr(0, 255), 1},
        {longQuoted.c_str(), 7, 2, std::string(254, 'q'), 1},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 40));
        STaskKillNpcDesc d;
        // Count is preset to 77, so the cases that expect 0 prove that the parser writes the count
        // even when a field misses.
        d.Count = 77;
        SParseKillCountDesc(c.text, &d);
        EXPECT_EQ(d.ulTemplateId, c.templ);
        EXPECT_EQ(d.Count, c.count);
        EXPECT_EQ(std::string(d.Desc), c.desc);
        EXPECT_EQ(d.IsCounting, c.counting);
    }
    // A null text leaves the template id at 0.
    STaskKillNpcDesc d;
    SParseKillCountDesc(nullptr, &d);
    EXPECT_EQ(d.ulTemplateId, 0u);
}

// The timer text is limit,type,description, and the description takes the rest of the text,
// slashes included. A ';' after the first number stops parsing, so the type stays 0. An empty
// first field misses everything.
TEST(TaskDescTimer, RestOfTextKeepsSlashes)
{
    struct {
        const char* text;
        uint32_t limit, type;
        std::string desc;
    } cases[] = {
        {"600,1,Escort the cart", 600, 1, "Escort the cart"},
        // Signed in the text, kept as their unsigned bits.
        {"-1,-2,x", 4294967295u, 4294967294u, "x"},
        {"600,1,'to the inn / fast'", 600, 1, "to the inn / fast"},
        {"600,1,a/b/c", 600, 1, "a/b/c"},
        {"600,1,", 600, 1, ""},
        {"600;1,x", 600, 0, ""},
        {",1,x", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        STaskTimeDesc d;
        SParseTimerDesc(c.text, &d);
        EXPECT_EQ(d.TimeLimit, c.limit);
        EXPECT_EQ(d.TimerType, c.type);
        EXPECT_EQ(std::string(d.Desc), c.desc);
    }
    STaskTimeDesc d;
    // A rest of 300 characters is cut to 255.
    SParseTimerDesc(("1,2," + std::string(300, 'r')).c_str(), &d);
    EXPECT_EQ(std::string(d.Desc), std::string(255, 'r'));
}

// The fields are description/style/param0/param1, and param1 takes the rest unless it is quoted. A
// non-numeric style gives 0 with empty params, and an empty description misses everything after
// it.
TEST(TaskDescComplex, ThreeTextsEachMayBeQuoted)
{
    struct {
        const char* text;
        std::string desc;
        int32_t style;
        std::string p0, p1;
    } cases[] = {
        {"Gather herbs/1/3/ten", "Gather herbs", 1, "3", "ten"},
        {"'Gather'/2/'a'/'b/c'", "Gather", 2, "a", "b/c"},
        {"Gather/2/p0/rest/with/slashes", "Gather", 2, "p0", "rest/with/slashes"},
        {"Gather/x/p0/p1", "Gather", 0, "", ""},
        {"/1/p0/p1", "", 0, "", ""},
        {"Gather/1/p0", "Gather", 1, "p0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SComplexCondDesc d;
        SParseComplexDesc(c.text, &d);
        EXPECT_EQ(std::string(d.Desc), c.desc);
        EXPECT_EQ(d.ShowStyle, c.style);
        EXPECT_EQ(std::string(d.Param0), c.p0);
        EXPECT_EQ(std::string(d.Param1), c.p1);
    }
}

TEST(TaskDescDlgNpc, TemplateThenRest)
{
    STaskDlgNpcDesc d;
    SParseDlgNpcDesc("3005/'Talk to / the keeper'", &d);
    EXPECT_EQ(d.TmplateId, 3005u);
    EXPECT_EQ(std::string(d.Desc), "Talk to / the keeper");
    // The same record is reused: a non-numeric template sets the id to 0 and the description to
    // empty.
    SParseDlgNpcDesc("keeper/3005", &d);
    EXPECT_EQ(d.TmplateId, 0u);
    EXPECT_EQ(std::string(d.Desc), "");
}

// The return value counts the fields filled: four key numbers, then count, description and flag, 7
// in all, or 6 without the flag. With three key numbers it returns 3, the fourth key number is 0,
// and nothing after the key is read.
TEST(TaskDescItem, KeyCountTextAndFlag)
{
    struct {
        const char* text;
        int32_t matched;
        SItemKind key;
        int32_t count;
        std::string desc;
        uint32_t counting;
    } cases[] = {
        {"3,1,7,1/5/'Herbs'/1", 7, {3, 1, 7, 1}, 5, "Herbs", 1},
        {"3,1,7,1/5/Herbs", 6, {3, 1, 7, 1}, 5, "Herbs", 0},
        {"3,1,7,1", 4, {3, 1, 7, 1}, 0, "", 0},
        {"3,1,7/5/Herbs/1", 3, {3, 1, 7, 0}, 0, "", 0},
        {"", 0, {}, 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SItemKind key;
        int32_t count = 0;
        char desc[kTaskDescTextLen] = {};
        uint32_t counting = 0;
        EXPECT_EQ(SParseItemCountDesc(c.text, &key, &count, desc, &counting), c.matched);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::string(desc), c.desc);
        EXPECT_EQ(counting, c.counting);
    }
}

TEST(TaskDescNumbers, IntListAndRewardNpc)
{
    int32_t v[4] = {9, 9, 9, 9};
    // The return value is the count of numbers read, and slots past that count stay untouched.
    EXPECT_EQ(SParseIntList("101,20,30", v, 4), 3);
    EXPECT_EQ(v[2], 30);
    EXPECT_EQ(v[3], 9) << "a number the text lacks stays as it was";
    // A first field that is not a number stops the list at 0.
    EXPECT_EQ(SParseIntList("a,1", v, 4), 0);

    // An id is read only from a leading "<N=". The closing '>' is optional, and an empty number
    // gives 0.
    struct {
        const char* text;
        int32_t id;
    } ids[] = {{"<N=3005>Keeper", 3005}, {"<N=12", 12}, {"Keeper<N=3005>", 0}, {"", 0}, {nullptr, 0}, {"<N=>", 0}};
    for (const auto& c : ids)
        EXPECT_EQ(SParseRwdNpcId(c.text), c.id) << (c.text ? c.text : "(null)");
}

} // namespace
