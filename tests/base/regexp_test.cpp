/*
 * Checks the wrapper that SCreateRegexp returns: a reference-counted IRegexp, or null when the
 * pattern is refused. Case tables compare whole-text Match with substring Find, and cover group
 * capture, Split, Replace and pattern swapping. Each case runs under SCOPED_TRACE so a failure
 * names it. Calls that return groups append to the caller's vector rather than clearing it, which
 * the tests show by seeding or reusing the vector. Errors that boost throws while matching must
 * come back as plain failures, and one object is shared by four threads.
 */
#include "base/regexp.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Groups = std::vector<std::string>;

// Holds the single reference SCreateRegexp hands out and drops it when the scope ends; re stays
// null when the pattern was refused, so tests check re.re before calling through operator->.
struct RegexpHolder {
    explicit RegexpHolder(const char* pattern, bool caseSensitive = true)
        : re(SCreateRegexp(caseSensitive, pattern))
    {
    }
    ~RegexpHolder()
    {
        if (re)
            re->Release();
    }
    IRegexp* operator->() const { return re; }
    IRegexp* re;
};

// A pattern whose matching exceeds the library's backtracking limits.
constexpr const char* kRunawayPattern = "(x+x+)+y";
// Forty x's and no y: the nested quantifiers give an exponential number of ways to split the run
// before every attempt fails, which is what drives boost past its limit.
const std::string kRunawayText(40, 'x');

} // namespace

TEST(Regexp, WholeMatchAndSearch)
{
    struct Case {
        const char* pattern;
        bool caseSensitive;
        const char* text;
        bool match;  // the whole text
        bool find;   // somewhere
    };
    // The anchors decide the lazy case: ^a.*?b$ on axxbxxb must stretch to the final b. Inline
    // (?i) overrides caseSensitive being true, and an empty pattern matches an empty text whole
    // but is only found inside x.
    const Case cases[] = {
        {"b", true, "abc", false, true},
        {"abc", true, "abc", true, true},
        {"abc", true, "ABC", false, false},
        {"abc", false, "ABC", true, true},
        {"a\\d+z", true, "xa123zx", false, true},
        {"\\s+", true, "a \t b", false, true},
        {"^a.*?b$", true, "axxbxxb", true, true},
        {"[[:alpha:]]+", true, "123", false, false},
        {"(?i)abc", true, "aBc", true, true},
        {"", true, "", true, true},
        {"", true, "x", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        RegexpHolder re(c.pattern, c.caseSensitive);
        ASSERT_NE(re.re, nullptr);
        EXPECT_EQ(re->Match(c.text), c.match);
        EXPECT_EQ(re->Find(c.text), c.find);
    }
}

TEST(Regexp, GroupsAreAppendedInOrder)
{
    Groups groups{"kept"};
    // Appends group 0, then each group in order, with an empty string for the optional (c) that
    // took no part; the seeded kept entry survives.
    EXPECT_TRUE(SRegexpSearch("^a(b)(c)?$", "ab", groups));
    EXPECT_EQ(groups, (Groups{"kept", "ab", "b", ""}));

    groups.clear();
    EXPECT_FALSE(SRegexpSearch("^a(b)$", "abc", groups)) << "the whole text must match";
    EXPECT_TRUE(groups.empty());

    RegexpHolder re("(\\d+)-(\\d+)");
    groups.clear();
    // MatchGroups needs the whole text, so it fails here, while Search takes the first match
    // anywhere and ignores 56-78.
    EXPECT_FALSE(re->MatchGroups("tel 12-34 x", groups));
    EXPECT_TRUE(re->Search("tel 12-34 and 56-78", groups));
    EXPECT_EQ(groups, (Groups{"12-34", "12", "34"})) << "the first match only";
    EXPECT_TRUE(re->MatchGroups("5-6", groups));
    EXPECT_EQ(groups, (Groups{"12-34", "12", "34", "5-6", "5", "6"}));

    RegexpHolder alt("(a)|(b)");
    groups.clear();
    EXPECT_TRUE(alt->Search("xb", groups));
    // The branch that did not take part still gets its slot, as an empty string.
    EXPECT_EQ(groups, (Groups{"b", "", "b"}));

    // The address form the upload splits.
    RegexpHolder url("^(\\w+)://([^/:]+)(?::(\\d+))?(/.*)?$");
    groups.clear();
    EXPECT_TRUE(url->MatchGroups("ftp://host.example:2121/up/file.bin", groups));
    EXPECT_EQ(groups, (Groups{"ftp://host.example:2121/up/file.bin", "ftp", "host.example", "2121", "/up/file.bin"}));
}

TEST(Regexp, Split)
{
    struct Case {
        const char* pattern;
        const char* text;
        Groups pieces;
        const char* left;  // what remains in the text
    };
    // With capturing groups, each match's groups become pieces and the text keeps only what
    // follows the last match. Without groups, the pieces are the stretches between separators: a
    // separator at either edge adds no empty piece, an inner empty stretch does, and the text is
    // left empty.
    const Case cases[] = {
        {"(<.*?>)", "<b>bold</b>tail", {"<b>", "</b>"}, "tail"},
        {"(<.*?>)", "no tags", {}, "no tags"},
        {"(<)(/?)(\\w+)>", "x<a>y</a>z", {"<", "", "a", "<", "/", "a"}, "z"},
        {"\\s+", "one two  three", {"one", "two", "three"}, ""},
        {"\\s+", "  lead and trail  ", {"lead", "and", "trail"}, ""},
        {",", "a,,b", {"a", "", "b"}, ""},
        {",", "word", {"word"}, ""},
        {",", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        RegexpHolder re(c.pattern);
        std::string text = c.text;
        Groups pieces{"before"};
        EXPECT_EQ(re->Split(text, pieces), c.pieces.size());
        Groups expected{"before"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected);
        EXPECT_EQ(text, c.left);
    }
}

TEST(Regexp, Replace)
{
    struct Case {
        const char* pattern;
        const char* input;
        const char* format;
        const char* result;
    };
    // Every match is rewritten with $n and $& references and result is overwritten. An empty
    // pattern matches before each character and at the end, turning ab into -a-b-.
    const Case cases[] = {
        {"a", "banana", "o", "bonono"},
        {"(\\w+)@(\\w+)", "mail bob@home now", "$2 of $1", "mail home of bob now"},
        {"\\d+", "a1b22c", "<$&>", "a<1>b<22>c"},
        {"x", "none here", "y", "none here"},
        {"", "ab", "-", "-a-b-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        RegexpHolder re(c.pattern);
        std::string result = "old";
        re->Replace(c.input, c.format, result);
        EXPECT_EQ(result, c.result);
    }
}

TEST(Regexp, SetPatternAndInvalidPatterns)
{
    RegexpHolder re("abc");
    // The second argument is case sensitivity, so afterwards x+ accepts mixed case and abc no
    // longer matches.
    EXPECT_TRUE(re->SetPattern("x+", false));
    EXPECT_TRUE(re->Match("XxX"));
    EXPECT_FALSE(re->Match("abc"));

    // An invalid pattern is refused and the old one stays.
    EXPECT_FALSE(re->SetPattern("(unclosed", true));
    // Still a case-insensitive x+, so the refused call kept both the previous pattern and its
    // flag.
    EXPECT_TRUE(re->Match("xX"));
    EXPECT_FALSE(re->SetPattern(nullptr, true));

    EXPECT_EQ(SCreateRegexp(true, "[z-a]"), nullptr);
    EXPECT_EQ(SCreateRegexp(true, nullptr), nullptr);
    Groups groups;
    EXPECT_FALSE(SRegexpSearch("a(", "a(", groups));
    EXPECT_TRUE(groups.empty());

    // Null texts are no match rather than a crash.
    EXPECT_FALSE(re->Match(nullptr));
    EXPECT_FALSE(re->Find(nullptr));
    EXPECT_FALSE(re->Search(nullptr, groups));
    EXPECT_FALSE(re->MatchGroups(nullptr, groups));
    std::string result = "old";
    re->Replace(nullptr, "y", result);
    EXPECT_EQ(result, "");
}

TEST(Regexp, LibraryErrorsWhileMatchingAreCaught)
{
    // The library itself throws on this case: the wrapper must not.
    EXPECT_ANY_THROW(boost::regex_search(kRunawayText, boost::regex(kRunawayPattern)));

    RegexpHolder re(kRunawayPattern);
    ASSERT_NE(re.re, nullptr);
    Groups groups;
    EXPECT_FALSE(re->Match(kRunawayText.c_str()));
    EXPECT_FALSE(re->Find(kRunawayText.c_str()));
    EXPECT_FALSE(re->Search(kRunawayText.c_str(), groups));
    EXPECT_FALSE(re->MatchGroups(kRunawayText.c_str(), groups));
    EXPECT_TRUE(groups.empty());

    std::string text = kRunawayText;
    EXPECT_EQ(re->Split(text, groups), 0u);
    EXPECT_EQ(text, kRunawayText) << "nothing was processed";
    std::string result;
    re->Replace(kRunawayText.c_str(), "z", result);  // returns, whatever it produced

    // Split keeps the pieces found before the error and leaves the text whole.
    RegexpHolder blanks("(?:x+x+)+y| ");
    // The space branch matches first and yields a; the scan then reaches the x's, where the
    // runaway branch throws.
    const std::string input = "a " + kRunawayText + " b";
    text = input;
    groups.clear();
    EXPECT_EQ(blanks->Split(text, groups), 1u);
    EXPECT_EQ(groups, (Groups{"a"}));
    EXPECT_EQ(text, input);

    // SplitOrFail tells the error apart from no match and appends nothing.
    groups.clear();
    // Unlike Split, it returns false on the error; a text with no match, like none below, still
    // returns true with nothing appended.
    EXPECT_FALSE(blanks->SplitOrFail(input, groups));
    EXPECT_TRUE(groups.empty());
    RegexpHolder pairs("(\\w)=(\\w)");
    EXPECT_TRUE(pairs->SplitOrFail("none", groups));
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(pairs->SplitOrFail("a=1 b=2", groups));
    EXPECT_EQ(groups, (Groups{"a", "1", "b", "2"}));
}

TEST(Regexp, CountsReferencesAndServesSeveralThreads)
{
    // A new object starts with one reference and AddRef returns the new count; the first Release
    // at the end drops this extra reference.
    IRegexp* re = SCreateRegexp(true, "^(\\w+)=(\\d+)$");
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(re->GetRefCount(), 1);
    EXPECT_EQ(re->AddRef(), 2);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // All threads call MatchGroups on one object, each with its own vector; failures are
        // counted in an atomic because several threads update it at once.
        threads.emplace_back([re, t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                const std::string text = "key" + std::to_string(t) + "=" + std::to_string(i);
                Groups g;
                if (!re->MatchGroups(text.c_str(), g) || g.size() != 3 || g[2] != std::to_string(i))
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(re->Release(), 1);
    EXPECT_EQ(re->Release(), 0);
}
