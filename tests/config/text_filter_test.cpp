#include "config/text_filter.h"

#include <gtest/gtest.h>

#include "config/logic_cfg.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry {
    int type;
    std::string text;
    int list;
};

// A filter the test owns outright (the table class is otherwise freed by its
// last Release).
class TestFilter : public STextFilter {
public:
    ~TestFilter() override = default;
};

std::unique_ptr<TestFilter> MakeFilter(const std::vector<Entry>& entries)
{
    auto f = std::make_unique<TestFilter>();
    for (const auto& e : entries)
        f->AddEntry(e.type, e.text.c_str(), e.list);
    f->FinishLoading();
    return f;
}

// Offset of the hit, or -1.
long FindAt(const std::string& text, const std::string& word)
{
    const char* hit = SFindFilterWord(text.c_str(), word.c_str());
    return hit ? long(hit - text.c_str()) : -1;
}

// "\xB0\x61" is one two-byte character whose second byte is the code of "a".
const std::string kHanA = "\xB0\x61";
const std::string kHanUpperA = "\xB0\x41";

TEST(FilterWordSearch, CasesAndCharacterSteps)
{
    const struct {
        std::string text, word;
        long at;
    } cases[] = {
        {"hello world", "WORLD", 6},
        {"HeLLo", "hello", 0},
        {"abc", "abcd", -1},
        {"", "a", -1},
        // A one-byte word never matches the trail byte of a two-byte character.
        {kHanA + "x", "a", -1},
        {kHanA + "a", "a", 2},
        {kHanA + "A", "a", 2},
        // Nor does a word that starts on a trail byte.
        {kHanA + "b", "ab", -1},
        {"x" + kHanA + "b", kHanA + "B", 1},
        // Trail bytes are compared exactly: "\xB0\x41" is another character.
        {"x" + kHanUpperA, kHanUpperA, 1},
        {"x" + kHanUpperA, kHanA, -1},
        {"x" + kHanA, kHanUpperA, -1},
        // A lead byte at the very end has no character after it.
        {"ab\xB0", "\xB0", -1},
        {"ab\xB0", "b\xB0", 1},
        // An empty word matches at the first one-byte character.
        {kHanA + "z", "", 2},
        {kHanA, "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAt(c.text, c.word), c.at) << c.text << " / " << c.word;
    EXPECT_EQ(SFindFilterWord(nullptr, "a"), nullptr);
    EXPECT_EQ(SFindFilterWord("a", nullptr), nullptr);
}

TEST(FilterWordSearch, FindsWordsFarIntoLongTexts)
{
    std::string text(2000, 'x');
    text.replace(1990, 3, "BAD");
    EXPECT_EQ(FindAt(text, "bad"), 1990);
    // A run of two-byte characters before it keeps the steps aligned.
    std::string cjk;
    for (int i = 0; i < 400; ++i)
        cjk += kHanA;
    EXPECT_EQ(FindAt(cjk + "a", "a"), 800);
    EXPECT_EQ(FindAt(cjk, "a"), -1);
}

TEST(FilterLoading, EntriesByTypeAndList)
{
    TestFilter f;
    EXPECT_FALSE(f.AddEntry(0, "word", 3));
    EXPECT_FALSE(f.AddEntry(0, "word", -1));
    EXPECT_FALSE(f.AddEntry(1, "(unclosed", 0));
    EXPECT_TRUE(f.AddEntry(-5, "plain", 0));
    EXPECT_TRUE(f.AddEntry(0, "", 0));
    EXPECT_TRUE(f.AddEntry(0, "pl", 0));
    EXPECT_TRUE(f.AddEntry(0, "plainer", 0));
    EXPECT_TRUE(f.AddEntry(1, "^gm", 1));
    EXPECT_TRUE(f.AddEntry(2, "^gm", 1));
    EXPECT_TRUE(f.AddEntry(0, std::string(300, 'w').c_str(), 2));
    f.FinishLoading();

    for (int n = 0; n < kFilterListCount; ++n) {
        size_t words = 0;
        for (const auto& b : f.List(n).buckets)
            words += b.size();
        EXPECT_EQ(size_t(f.List(n).nWordCount), words) << n;
    }
    EXPECT_EQ(f.List(0).nWordCount, 4);
    EXPECT_EQ(f.List(0).buckets[0].size(), 1u);
    const auto& p = f.List(0).buckets['p'];
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].text, "plainer");
    EXPECT_EQ(p[1].text, "plain");
    EXPECT_EQ(p[2].text, "pl");
    EXPECT_EQ(f.List(1).patterns.size(), 2u);
    EXPECT_EQ(f.List(1).nWordCount, 0);
    EXPECT_EQ(f.List(2).buckets['w'].at(0).text.size(), kFilterMaxEntry);
}

TEST(FilterLoading, ReadsTheFilterFile)
{
    zktest::TempDir dir;
    std::string path = dir / "settings/chat/textfilter.txt";
    zktest::WriteFile(path,
                      "type\ttext\tlist\r\n"
                      "0\tbad\t0\r\n"     // lines 1 and 2 are headers only
                      "\tplain\t\r\n"      // empty type and list: a word of list 0
                      "-5\tminus\t1\r\n"
                      "0\tthree\t3\r\n"
                      "0\tneg\t-1\r\n"
                      "2\t^gm\t1\r\n"
                      "1\t(\t0\r\n"        // does not compile
                      "0\twatch\t2\r\n"
                      "0\tlast\n");          // no list cell
    TestFilter f;
    {
        zktest::ScopedCwd cwd(dir.path());
        ASSERT_TRUE(f.Parse(nullptr));
        // The declaration makes empty versions that read the same file.
        ILogicCfg* made = gTextFilterCreator.Create();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->Parse(nullptr));
        EXPECT_EQ(STextFilter::IsTextAllowed("GM tom", static_cast<STextFilter*>(made), 1), 0);
        EXPECT_EQ(made->Release(), 0);
    }
    EXPECT_EQ(f.List(0).nWordCount, 2);
    EXPECT_EQ(f.List(0).buckets['p'].size(), 1u);
    EXPECT_EQ(f.List(0).buckets['l'].size(), 1u);
    EXPECT_TRUE(f.List(0).buckets['b'].empty());
    EXPECT_TRUE(f.List(0).patterns.empty());
    EXPECT_EQ(f.List(1).nWordCount, 1);
    EXPECT_EQ(f.List(1).patterns.size(), 1u);
    EXPECT_EQ(f.List(2).nWordCount, 1);
    EXPECT_EQ(STextFilter::IsTextAllowed("GM tom", &f, 1), 0);

    TestFilter missing;
    EXPECT_FALSE(missing.LoadFile((dir / "nothing.txt").c_str()));
    TestFilter empty;
    zktest::WriteFile(dir / "empty.txt", "");
    EXPECT_TRUE(empty.LoadFile((dir / "empty.txt").c_str()));
}

TEST(FilterNames, ValidNamesPassListOneThenListZero)
{
    auto f = MakeFilter({{0, "gm", 1}, {0, "bad", 0}, {1, "^[0-9]", 1}});
    const struct {
        const char* name;
        int valid;
    } cases[] = {{"tom", 1}, {"", 0}, {nullptr, 0}, {"gm_tom", 0}, {"badtom", 0}, {"9lives", 0}, {"lives9", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(SIsValidNameWith(c.name, f.get()), c.valid) << (c.name ? c.name : "null");
    EXPECT_EQ(SIsValidNameWith("tom", nullptr), 0);
}

TEST(FilterNames, NameWordTablesStopAtTheFirstMissingFile)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "settings/player/names/gen1.txt", "namgen_keyword\r\n0\r\nbrave\r\nswift\r\n");
    zktest::WriteFile(dir / "settings/player/names/gen3.txt", "namgen_keyword\r\n0\r\nnever\r\n");
    zktest::ScopedCwd cwd(dir.path());

    EXPECT_FALSE(SRegisterNameGenCfgs(gLogicCfgMgr));  // no manager
    gLogicCfgMgr = SCreateLogicCfgMgr();
    ASSERT_TRUE(SRegisterNameGenCfgs(gLogicCfgMgr));
    ASSERT_TRUE(gLogicCfgMgr->LoadAll());
    ILogicCfgReader* one = gLogicCfgMgr->GetReader("namegen1");
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(SCfgGetStr(0, one->GetCfg(), 1), "swift");
    EXPECT_EQ(gLogicCfgMgr->GetReader("namegen2"), nullptr);
    EXPECT_EQ(gLogicCfgMgr->GetReader("namegen3"), nullptr);
    one->Release();
    // A second registration of the same names is refused.
    EXPECT_FALSE(SRegisterNameGenCfgs(gLogicCfgMgr));
    gLogicCfgMgr->ReleaseAll();
    gLogicCfgMgr->Release();
    gLogicCfgMgr = nullptr;
}

TEST(FilterAllowed, EmptyTextsAndListNumbers)
{
    auto f = MakeFilter({{0, "bad", 0}});
    for (int list : {-1, 0, 1, 2, 3, 100}) {
        EXPECT_EQ(STextFilter::IsTextAllowed("", f.get(), list), 1) << list;
        EXPECT_EQ(STextFilter::IsTextAllowed(nullptr, f.get(), list), 1) << list;
    }
    EXPECT_EQ(STextFilter::IsTextAllowed("fine", f.get(), 3), 0);
    EXPECT_EQ(STextFilter::IsTextAllowed("fine", f.get(), -1), 0);
    EXPECT_EQ(STextFilter::IsTextAllowed("fine", f.get(), 0), 1);
    // Without a loaded filter nothing can be vouched for.
    EXPECT_EQ(STextFilter::IsTextAllowed("fine", nullptr, 0), 0);
}

TEST(FilterAllowed, WordsPatternsBucketsAndCase)
{
    auto f = MakeFilter({{0, "bad", 0},
                         {0, "Evil", 0},
                         {0, "a", 1},
                         {0, kHanUpperA, 0},
                         {1, "^gm", 1},
                         {2, "^admin", 1},
                         {0, "gold", 2}});
    const struct {
        std::string text;
        int list;
        int allowed;
    } cases[] = {
        {"a bad thing", 0, 0},
        {"BAD", 0, 1},             // no "b" in the text: the bucket is never opened
        {"BAD but b", 0, 0},       // "b" occurs, and the search ignores case
        {"evil", 0, 1},            // the word is filed under "E"
        {"EVIL", 0, 0},
        {"Evil", 0, 0},
        {kHanA, 1, 1},             // "a" only as a trail byte
        {kHanA + "a", 1, 0},
        {"x" + kHanUpperA, 0, 0},
        {"x" + kHanA, 0, 1},       // another character with the same lead byte
        {"gm_tom", 1, 0},
        {"GM_tom", 1, 1},          // type 1 keeps case
        {"gm_tom", 0, 1},          // lists are separate
        {"ADMINistrator", 1, 0},   // type 2 ignores case
        {"gold", 0, 1},
        {"gold", 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(STextFilter::IsTextAllowed(c.text.c_str(), f.get(), c.list), c.allowed)
            << c.text << " list " << c.list;
}

TEST(FilterAllowed, LongTexts)
{
    auto f = MakeFilter({{0, "bad", 0}, {1, "zz", 0}});
    // A word near the end of the tested part is found...
    std::string text(1000, 'x');
    text.replace(990, 3, "bad");
    EXPECT_EQ(STextFilter::IsTextAllowed(text.c_str(), f.get(), 0), 0);
    // ...while bytes past 1,023 are not tested, by words or by patterns.
    std::string longer(1100, 'x');
    longer.replace(1050, 3, "bad");
    longer.replace(1060, 2, "zz");
    EXPECT_EQ(STextFilter::IsTextAllowed(longer.c_str(), f.get(), 0), 1);
    longer.replace(1020, 3, "bad");
    EXPECT_EQ(STextFilter::IsTextAllowed(longer.c_str(), f.get(), 0), 0);
}

TEST(FilterMask, MasksGeneralWordsAndReportsWatchedOnes)
{
    auto f = MakeFilter({{0, "bad", 0},
                         {0, "abcd", 0},
                         {0, "ab", 0},
                         {0, "q", 0},
                         {0, "name", 1},
                         {1, "bad", 0},
                         {0, "gold", 2}});
    const struct {
        std::string in, out;
        int flags;
    } cases[] = {
        {"you are bad, BAD!", "you are ***, ***!", 0},
        {"BAD only", "BAD only", 0},
        // The longer word goes first, so the shorter one no longer finds it.
        {"abcd ab", "**** **", 0},
        {"\xB0q q", "\xB0q *", 0},   // the first "q" is a trail byte
        {"my name", "my name", 0},   // list 1 plays no part
        {"sell gold", "sell gold", 1},
        {"GOLD, bad gold", "GOLD, *** gold", 1},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(SFilterText(text.data(), f.get(), '*'), c.flags) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(FilterMask, LimitsEmptyTextsAndLongTexts)
{
    auto f = MakeFilter({{0, "bad", 0}, {0, "gold", 2}});
    std::string empty;
    EXPECT_EQ(SFilterText(empty.data(), f.get(), '*'), 0);
    EXPECT_EQ(SFilterText(nullptr, f.get(), '*'), 0);
    std::string fine = "bad";
    EXPECT_EQ(SFilterText(fine.data(), nullptr, '*'), 0);
    EXPECT_EQ(fine, "bad");

    // Twelve occurrences: ten are masked.
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "bad ";
    SFilterText(twelve.data(), f.get(), '#');
    std::string expect;
    for (int i = 0; i < 12; ++i)
        expect += i < 10 ? "### " : "bad ";
    EXPECT_EQ(twelve, expect);

    // Words far into a long text are masked and watched too.
    std::string text(1500, 'x');
    text.replace(1400, 3, "BAD");
    text.replace(10, 1, "b");
    text.replace(1490, 4, "gold");
    EXPECT_EQ(SFilterText(text.data(), f.get(), '*'), 1);
    EXPECT_EQ(text.substr(1400, 3), "***");

    // A NUL fill does not end the text: the words after the first mask are
    // masked and watched too.
    std::string nul = "ok bad and bad gold";
    ASSERT_EQ(SFilterText(nul.data(), f.get(), '\0'), 1);
    EXPECT_EQ(nul, std::string("ok \0\0\0 and \0\0\0 gold", 19));
}

// The first hit of a word between from and end: a NUL that masking wrote
// does not end the text, so the plain search runs over each stretch between
// NULs (a word never holds a NUL, and a NUL always starts a character).
const char* FindBefore(const char* from, const char* end, const char* word)
{
    for (const char* part = from; part < end; part += std::strlen(part) + 1)
        if (const char* hit = SFindFilterWord(part, word))
            return hit;
    return nullptr;
}

// The masking walk written straight from its description on top of the
// plain word search, to check the indexed search against it.
int ReferenceFilterText(char* text, const STextFilter& f, char fill)
{
    if (!*text)
        return 0;
    int flags = 0;
    bool seen[256] = {};
    const size_t length = std::strlen(text);
    for (size_t pos = 0; pos < length; ++pos) {
        auto b = static_cast<unsigned char>(text[pos]);
        if (seen[b])
            continue;
        if (!(flags & 1)) {
            for (const auto& w : f.List(2).buckets[b]) {
                if (FindBefore(text, text + length, w.text.c_str())) {
                    flags |= 1;
                    break;
                }
            }
        }
        for (const auto& w : f.List(0).buckets[b]) {
            char* from = text;
            for (int n = 0; n < 10 && from < text + length; ++n) {
                const char* hit = FindBefore(from, text + length, w.text.c_str());
                if (!hit)
                    break;
                char* at = text + (hit - text);
                std::memset(at, static_cast<unsigned char>(fill), w.text.size());
                from = at + w.text.size();
            }
        }
        seen[b] = true;
    }
    return flags;
}

TEST(FilterMask, AgreesWithThePlainSearchOnRandomTexts)
{
    std::mt19937 rng(5);
    // A small alphabet with capitals and two-byte characters whose second
    // byte is a letter, so words are found often and inside characters.
    const std::vector<std::string> pieces{"a", "b", "A", "B", " ", "\xB0" "a", "\xB0" "A", "\xB1" "b", "\xB0"};
    auto pick = [&](int n) {
        std::string out;
        std::uniform_int_distribution<size_t> d(0, pieces.size() - 1);
        for (int i = 0; i < n; ++i)
            out += pieces[d(rng)];
        return out;
    };
    std::uniform_int_distribution<int> wordLen(1, 3), textLen(0, 60), listOf(0, 2);
    for (int round = 0; round < 300; ++round) {
        TestFilter f;
        for (int i = 0; i < 6; ++i)
            f.AddEntry(0, pick(wordLen(rng)).c_str(), listOf(rng));
        f.FinishLoading();
        const std::string text = pick(textLen(rng));
        for (char fill : {'*', '\0', '\xA1', 'a'}) {
            std::string ours = text, ref = text;
            const int a = SFilterText(ours.data(), &f, fill);
            const int b = ReferenceFilterText(ref.data(), f, fill);
            ASSERT_EQ(a, b) << "round " << round << " fill " << int(fill);
            ASSERT_EQ(ours, ref) << "round " << round << " fill " << int(fill);
        }
    }
}

} // namespace
