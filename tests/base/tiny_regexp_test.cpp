/*
 * Tests the small regular-expression engine at three levels: the node program STinyRegexpImp
 * compiles, the analysis it derives (start character, anchoring, required literal), and search
 * results through the reference-counted ITinyRegexp that SCreateTinyRegexp returns. TinyFinds
 * compiles through the factory and matches. CompileError builds an implementation that is expected
 * to fail and returns its message. TopLevelSequence walks the compiled bytes and names each node.
 * The last test builds random patterns together with equivalent Python spellings, lets an external
 * Python tool answer re.search for each pattern and text, and compares the two engines case by
 * case.
 */
#include "base/tiny_regexp.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zktest::Lines;
using zktest::ToHex;

// Holds the reference a factory returned.
using TinyPtr = SSmtPtr<ITinyRegexp>;

// A pattern that fails to compile records a test failure and returns false, so callers see a
// mismatch rather than a null dereference.
bool TinyFinds(const std::string& pattern, const std::string& text, bool caseSensitive = true)
{
    // The smart pointer holds the factory's reference and releases it when the function returns.
    TinyPtr re(SCreateTinyRegexp(pattern.c_str(), caseSensitive));
    EXPECT_TRUE(re) << "pattern " << pattern << " should compile";
    return re && re->Match(text.c_str());
}

std::string CompileError(const char* pattern)
{
    // The implementation is built directly so its error text can be read, because the factory only
    // returns null for a bad pattern.
    STinyRegexpImp imp(pattern);
    EXPECT_FALSE(imp.IsCompiled()) << (pattern ? pattern : "(null)");
    return imp.GetError();
}

// The node sequence reached from the operand of the first top-level BRANCH
// by following next offsets, read from the compiled program's layout:
// opcode, 16-bit little-endian offset (backwards for BACK), operand.
std::string TopLevelSequence(const STinyRegexpImp& imp)
{
    // This table is indexed by opcode. Codes from 14 up are not in it and are printed as OPEN, or
    // as CLOSE when above 30, followed by the group number op % 10.
    static const char* const kNames[] = {"END",   "BOL",     "EOL",     "ANY",  "ANYOF",
                                         "ANYBUT", "BRANCH", "BACK",    "EXACTLY", "NOTHING",
                                         "STAR",  "PLUS",    "WORDA",   "WORDZ"};
    const char* prog = imp.Program();
    std::string out;
    size_t at = 4;  // magic byte, then the first BRANCH's 3 bytes
    // The guard stops the walk after 100 nodes in case the offsets form a loop.
    for (int guard = 0; guard < 100; ++guard) {
        const int op = prog[at];
        // The two bytes after the opcode, low byte first, give the distance to the next node; zero
        // means there is none.
        const int offset = static_cast<unsigned char>(prog[at + 1]) | (static_cast<unsigned char>(prog[at + 2]) << 8);
        if (!out.empty())
            out += ' ';
        out += op < 14 ? kNames[op] : (op > 30 ? "CLOSE" : "OPEN") + std::to_string(op % 10);
        // ANYOF, ANYBUT and EXACTLY carry a NUL-terminated string right after the 3-byte header.
        if (op == 4 || op == 5 || op == 8)
            out += "(" + std::string(prog + at + 3) + ")";
        if (op == 10 || op == 11) {  // the operand node of STAR and PLUS
            // The operand node begins at at+3, and its string, if any, three bytes later at at+6.
            // For ab*c the STAR node's operand is EXACTLY holding b, printed as STAR(EXACTLY:b).
            const int inner = prog[at + 3];
            out += "(" + std::string(kNames[inner]) + (inner == 8 || inner == 4 || inner == 5 ? ":" + std::string(prog + at + 6) : "") + ")";
        }
        if (op == 0 || offset == 0)
            break;
        // BACK offsets point backwards, so they are subtracted; every other offset moves forward.
        at = op == 7 ? at - size_t(offset) : at + size_t(offset);
    }
    return out;
}

} // namespace

TEST(TinyRegexp, CompilesToTheExpectedNodes)
{
    struct Case {
        const char* pattern;
        const char* nodes;
    };
    // Adjacent literals merge into one EXACTLY, but a literal followed by * or + is split so that
    // the quantifier applies only to its last character: abc+ gives EXACTLY(ab) PLUS(EXACTLY:c).
    // Escaped metacharacters become plain text, and a newline ends the running literal and begins
    // a new one.
    const Case cases[] = {
        {"", "NOTHING END"},
        {"abc", "EXACTLY(abc) END"},
        {"ab*c", "EXACTLY(a) STAR(EXACTLY:b) EXACTLY(c) END"},
        {"abc+", "EXACTLY(ab) PLUS(EXACTLY:c) END"},
        {"a.*[xy]+[^z]", "EXACTLY(a) STAR(ANY) PLUS(ANYOF:xy) ANYBUT(z) END"},
        {"a\\.b\\*", "EXACTLY(a.b*) END"},
        {"\\<cat\\>", "WORDA EXACTLY(cat) WORDZ END"},
        {"^a$", "BOL EXACTLY(a) EOL END"},
        {"x\\.*", "EXACTLY(x) STAR(EXACTLY:.) END"},
        {"a\nb", "EXACTLY(a) EXACTLY(\nb) END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        STinyRegexpImp imp(c.pattern);
        ASSERT_TRUE(imp.IsCompiled()) << imp.GetError();
        // A compiled program starts with a fixed magic byte, which is checked before the walk that
        // skips it.
        EXPECT_EQ(static_cast<unsigned char>(imp.Program()[0]), 156);
        EXPECT_EQ(TopLevelSequence(imp), c.nodes);
    }
}

TEST(TinyRegexp, AnalysisFindsStartCharacterAnchorAndMustLiteral)
{
    struct Case {
        const char* pattern;
        char start;
        bool anchored;
        const char* must;  // null: none
    };
    // In x*bcd[0-9]ef the literals are bcd (length 3) and ef (length 2), so bcd is required. In
    // x*ab[0-9]ef both have length 2, and ef, the later one, wins. A leading literal sets
    // StartChar, while ^ sets IsAnchored instead.
    const Case cases[] = {
        {"abc+", 'a', false, nullptr},
        {"^ab", 0, true, nullptr},
        {"x*bcd[0-9]ef", 0, false, "bcd"},
        {"x*ab[0-9]ef", 0, false, "ef"},  // the later one on equal lengths
        {"a|b", 0, false, nullptr},       // two top-level branches: no analysis
        {".*", 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        STinyRegexpImp imp(c.pattern);
        ASSERT_TRUE(imp.IsCompiled());
        EXPECT_EQ(imp.StartChar(), c.start);
        EXPECT_EQ(imp.IsAnchored(), c.anchored);
        if (c.must == nullptr) {
            EXPECT_EQ(imp.MustLiteral(), nullptr);
        } else {
            ASSERT_NE(imp.MustLiteral(), nullptr);
            EXPECT_STREQ(imp.MustLiteral(), c.must);
            // MustLength equals the literal's length, for example 3 for bcd.
            EXPECT_EQ(imp.MustLength(), strlen(c.must));
        }
    }
}

TEST(TinyRegexp, FindsPatternsInTexts)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool found;
    };
    // The cases cover word boundaries, anchors, set edge cases, groups and backtracking. A - at
    // either end of a set and a ] right after [ are members. For (a|ab)c on abc, the branch a
    // fails when c meets b, and ab is tried next. The signed-byte ranges are read like this: in
    // [\xf0-\x10], 0xf0 counts as -16 and 0x10 as 16, so 0x05 lies inside and 0x11 (17) outside.
    const Case cases[] = {
        {"", "", true},
        {"", "anything", true},
        {"ab*c", "xxacyy", true},
        {"ab*c", "xabcx", true},
        {"ab*c", "abbbc", true},
        {"ab*c", "adc", false},
        {"abc+", "zabcccz", true},
        {"abc+", "zabz", false},
        {"\\<cat\\>", "a cat ran", true},
        {"\\<cat\\>", "concat", false},
        {"\\<cat\\>", "cats", false},
        {"\\<cat\\>", "cat", true},
        {"\\<cat", "_cat", false},
        {"^ab", "abc", true},
        {"^ab", "cab", false},
        {"ab$", "cab", true},
        {"ab$", "abc", false},
        {"[a-]", "-", true},
        {"[-a]", "-", true},
        {"[a-]", "b", false},
        {"[]a]", "]", true},
        {"[]a]", "a", true},
        {"[]a]", "b", false},
        {"[a\\]", "\\", true},  // a backslash inside a set is a member
        {"(a|ab)c", "abc", true},
        {"(a|ab)(c|bcd)(d*)", "abcd", true},
        {"x(ab)*y", "xababy", true},
        {"x(ab)+y", "xy", false},
        {"colou?r", "color", true},
        {"colou?r", "colour", true},
        {"\\.txt$", "a.txt", true},
        {"\\.txt$", "atxt", false},
        {"a\\|b", "a|b", true},
        {"[\x80-\xff]", "\xe4", true},   // ranges compare bytes as signed values
        {"[\x80-\xff]", "a", false},
        // A range from 0x80..0xFF up to 0x00..0x7F holds every byte between,
        // and the members after it still count.
        {"[\x80-\x7f]", "a", true},
        {"[\x80-\x7f]", "\xe4", true},
        {"[\x80-\x7f]", "\x7f", true},
        {"[\xf0-\x10]x", "\x05x", true},
        {"[\xf0-\x10]x", "\x11x", false},
        {"[\xff-\x01z]", "z", true},
        {"^[\xff-\x01z]+$", "\xff\x01zz", true},
        {"^[^\xff-\x01z]", "z", false},
        {"^[^\xff-\x01z]", "y", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(TinyFinds(c.pattern, c.text), c.found);
    }
}

TEST(TinyRegexp, CaseInsensitiveRewriting)
{
    // Each letter outside a set becomes a two-letter set, upper case first. Letters inside
    // brackets and other characters stay as written, and a backslash is copied without protecting
    // the letter after it.
    EXPECT_EQ(STinyRegexpCaseless("ab"), "[Aa][Bb]");
    EXPECT_EQ(STinyRegexpCaseless("a[bc]d"), "[Aa][bc][Dd]");
    EXPECT_EQ(STinyRegexpCaseless("x1.*"), "[Xx]1.*");
    EXPECT_EQ(STinyRegexpCaseless("\\a"), "\\[Aa]");

    struct Case {
        const char* pattern;
        const char* text;
        bool found;
    };
    // The results follow the rewriting above. [ab] is left unchanged and misses A, and \a becomes
    // \[Aa], which matches the four literal characters [Aa].
    const Case cases[] = {
        {"ab", "AB", true},
        {"ab", "aB", true},
        {"ab", "ab", true},
        {"ab", "ba", false},
        {"[ab]", "A", false},  // sets keep their case
        {"[ab]", "a", true},
        {"^hello world$", "HeLLo WoRLD", true},
        // An escaped letter becomes an escaped "[" and the rest as literals.
        {"\\a", "a", false},
        {"\\a", "A", false},
        {"\\a", "[Aa]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(TinyFinds(c.pattern, c.text, false), c.found);
    }
}

TEST(TinyRegexp, CompileErrorsHaveTheirMessages)
{
    struct Case {
        const char* pattern;
        const char* message;
    };
    // a** and a?* stack quantifiers. (^)*, ^* and (a|)+ quantify something that can match empty.
    // Ten groups exceed the limit, while the nine below compile.
    const Case cases[] = {
        {"a**", "nested *?+"},
        {"a?*", "nested *?+"},
        {"(^)*", "*+ operand could be empty"},
        {"^*", "*+ operand could be empty"},
        {"(a|)+", "*+ operand could be empty"},
        {"ab\\", "trailing \\"},
        {"\\", "trailing \\"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
        {"(ab", "unterminated ()"},
        {"ab)", "unmatched ()"},
        {"[z-a]", "invalid [] range"},
        {"[abc", "unmatched []"},
        {"*a", "?+* follows nothing"},
        {"a|+b", "?+* follows nothing"},
        {"(?:a)", "?+* follows nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(CompileError(c.pattern), c.message);
        // The factory returns null for every pattern that fails to compile.
        EXPECT_EQ(SCreateTinyRegexp(c.pattern, true), nullptr);
    }
    // A null pattern has its own message, and the factory returns null for it whichever case
    // setting is used.
    EXPECT_EQ(CompileError(nullptr), "SNULL argument to regcomp");
    EXPECT_EQ(SCreateTinyRegexp(nullptr, true), nullptr);
    EXPECT_EQ(SCreateTinyRegexp(nullptr, false), nullptr);

    // Nine groups are allowed.
    EXPECT_TRUE(TinyFinds("(a)(b)(c)(d)(e)(f)(g)(h)(i)", "abcdefghi"));
}

TEST(TinyRegexp, ProgramSizeLimit)
{
    // Magic, BRANCH, EXACTLY with its NUL, END: 11 bytes around the literal.
    STinyRegexpImp largest(std::string(32755, 'a').c_str());
    ASSERT_TRUE(largest.IsCompiled());
    // 32755 + 11 = 32766 bytes, the largest program accepted. One more a would need 32767 and is
    // refused as too big.
    EXPECT_EQ(largest.ProgramSize(), 32766u);
    // The 32755-character literal is found in a text one character longer, but not in a text one
    // character shorter.
    EXPECT_TRUE(largest.Search((std::string(32755, 'a') + "!").c_str()));
    EXPECT_FALSE(largest.Search(std::string(32754, 'a').c_str()));

    EXPECT_EQ(CompileError(std::string(32756, 'a').c_str()), "STinyRegexpImp too big");
}

TEST(TinyRegexp, MatchErrorsAndReferenceCount)
{
    auto* re = new STinyRegexp(new STinyRegexpImp("a+"));
    EXPECT_EQ(re->GetRefCount(), 1);
    // A null text fails and leaves an error message, which the next Match clears.
    EXPECT_FALSE(re->Match(nullptr));
    EXPECT_EQ(re->GetError(), "SNULL argument to regexec");
    EXPECT_TRUE(re->Match("baa"));
    EXPECT_EQ(re->GetError(), "") << "every match empties the error texts";
    EXPECT_EQ(re->AddRef(), 2);
    EXPECT_EQ(re->Release(), 1);
    EXPECT_EQ(re->Release(), 0);

    // A wrapper with no implementation fails every match and reports its own message.
    auto* empty = new STinyRegexp(nullptr);
    EXPECT_FALSE(empty->Match("a"));
    EXPECT_EQ(empty->GetError(), "SNULL STinyRegexpImp");
    empty->Release();

    // Codes 0 and 25 give the generic text, while 24 names the missing implementation.
    EXPECT_STREQ(STinyRegexpErrorText(0), "Unknown error");
    EXPECT_STREQ(STinyRegexpErrorText(25), "Unknown error");
    EXPECT_STREQ(STinyRegexpErrorText(24), "SNULL STinyRegexpImp");
}

// Random patterns in the syntax both engines share, each searched in random
// texts, against Python's re.search.
TEST(TinyRegexp, AgreesWithPythonOnRandomPatterns)
{
    // The fixed seed produces the same random cases on every run.
    std::mt19937 gen(20240611);
    auto pick = [&](int n) { return int(gen() % unsigned(n)); };

    struct Pattern {
        std::string ours, python;
    };
    std::function<Pattern(int)> expr;
    // Each atom is spelled the same in both syntaxes except the word boundaries, which become
    // lookarounds in the Python spelling. Groups come only from cases 10 and 11, which pick(10)
    // never reaches, so nesting stops at depth 2.
    auto atom = [&](int depth) -> Pattern {
        switch (pick(depth < 2 ? 12 : 10)) {
        case 0: case 1: case 2: {
            std::string c(1, "abc"[pick(3)]);
            return {c, c};
        }
        case 3: return {".", "."};
        case 4: {
            static const char* const sets[] = {"[ab]", "[^a]", "[a-c]", "[b-]", "[-a]", "[^.b]", "[.]"};
            std::string s = sets[pick(7)];
            return {s, s};
        }
        case 5: {
            // An escaped metacharacter is a literal in both engines.
            std::string e = std::string("\\") + ".*+?([$^|"[pick(9)];
            return {e, e};
        }
        case 6: return {"^", "^"};
        case 7: return {"$", "$"};
        case 8: return {"\\<", "(?:(?<!\\w)(?=\\w))"};
        case 9: return {"\\>", "(?!\\w)"};
        default: {
            Pattern inner = expr(depth + 1);
            return {"(" + inner.ours + ")", "(" + inner.python + ")"};
        }
        }
    };
    auto branch = [&](int depth) {
        Pattern b;
        // A branch has 0 to 4 atoms, so empty branches and empty patterns occur. Each atom gets a
        // quantifier with chance one in three.
        for (int n = pick(5); n > 0; --n) {
            Pattern a = atom(depth);
            if (pick(3) == 0) {
                const char q = "*+?"[pick(3)];
                a.ours += q;
                a.python += q;
            }
            b.ours += a.ours;
            b.python += a.python;
        }
        return b;
    };
    expr = [&](int depth) {
        Pattern e = branch(depth);
        // Each further alternative is added with chance one in four.
        while (pick(4) == 0) {
            Pattern b = branch(depth);
            e.ours += "|" + b.ours;
            e.python += "|" + b.python;
        }
        return e;
    };

    struct Case {
        std::string pattern, text;
    };
    std::vector<Case> cases;
    std::string input;
    // Generation runs until there are 6000 pattern and text pairs, 12 texts for each pattern that
    // compiles.
    while (cases.size() < 6000) {
        const Pattern p = expr(0);
        STinyRegexpImp probe(p.ours.c_str());
        if (!probe.IsCompiled())
            continue;  // e.g. a quantified group that can match nothing
        for (int t = 0; t < 12; ++t) {
            std::string text;
            for (int n = pick(9); n > 0; --n)
                text += "abc.*( _"[pick(8)];
            cases.push_back({p.ours, text});
            // Both strings are sent as hex so that any character survives the one-line-per-case
            // input. Lines stay in case order.
            input += ToHex(p.python) + " " + ToHex(text) + "\n";
        }
    }
    const auto ref = zktest::RunTool("regex_reference.py", {}, input);
    ASSERT_EQ(ref.exitCode, 0);
    const auto lines = Lines(ref.out);
    // The tool answers one line per case: 1 for a match, error when Python refuses the pattern.
    ASSERT_EQ(lines.size(), cases.size());

    int compared = 0, found = 0, failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (lines[i] == "error")
            continue;  // Python refuses, e.g. a quantifier on an anchor
        ++compared;
        const bool ours = TinyFinds(cases[i].pattern, cases[i].text);
        found += ours;
        // Every mismatch is counted, but only the first 20 are reported.
        if (ours != (lines[i] == "1") && ++failures <= 20)
            ADD_FAILURE() << "pattern \"" << cases[i].pattern << "\" text \"" << cases[i].text
                          << "\": ours " << ours << ", Python " << lines[i];
    }
    EXPECT_EQ(failures, 0);
    // More than 5000 cases must be comparable, and matches must make up between a fifth and four
    // fifths of them.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(found, compared / 5) << "the cases must exercise both answers";
    EXPECT_LT(found, compared * 4 / 5);
}
