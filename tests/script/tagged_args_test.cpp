#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "script/script_env.h"
#include "script/tagged_args.h"
#include "tests/script/script_test_util.h"

using zkscript_test::EnvFixture;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes B(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
    return b;
}

// Decodes one value from an exact-size heap copy, so a read past the end is
// an ASan error.
struct Decoded {
    bool ok;
    size_t used;
    uint8_t tag;
    int pushed;
};

Decoded DecodeOne(lua_State* L, const Bytes& in)
{
    Bytes copy(in);
    const int top = lua_gettop(L);
    Decoded d{false, 0, 0, 0};
    d.ok = zk_script::DecodeTaggedValue(L, copy.empty() ? nullptr : copy.data(), copy.size(),
                                        &d.used, &d.tag);
    d.pushed = lua_gettop(L) - top;
    return d;
}

TEST(TaggedArgs, VectorsOfTheFormat)
{
    EnvFixture fx;
    lua_State* L = fx.L();

    auto d = DecodeOne(L, B({'s', 2, 0, 'h', 'i', 0}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 6u);
    EXPECT_EQ(d.tag, 's');
    EXPECT_STREQ(lua_tostring(L, -1), "hi");

    d = DecodeOne(L, B({'u', 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 5u);
    EXPECT_EQ(lua_tonumber(L, -1), 4294967295.0);

    d = DecodeOne(L, B({'i', 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(lua_tonumber(L, -1), -1.0);

    d = DecodeOne(L, B({'f', 0x00, 0x00, 0x20, 0x40}));   // 2.5f
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(lua_tonumber(L, -1), 2.5);

    d = DecodeOne(L, B({'t', 's', 1, 0, 'a', 0, 'i', 5, 0, 0, 0, 'n'}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 12u);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "a");
    EXPECT_EQ(lua_tonumber(L, -1), 5.0);
    lua_pop(L, 1);

    d = DecodeOne(L, B({'t', 'n'}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 2u);
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, -2), 0) << "empty table";

    d = DecodeOne(L, B({'n'}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 1u);
    EXPECT_TRUE(lua_isnil(L, -1));

    // A zero inside the text ends it; the end byte is never part of it.
    d = DecodeOne(L, B({'s', 3, 0, 'a', 0, 'b', 'X'}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 7u);
    size_t len = 0;
    lua_tolstring(L, -1, &len);
    EXPECT_EQ(len, 1u);

    // Nested tables and a nil value (no field stored).
    d = DecodeOne(L, B({'t', 'u', 1, 0, 0, 0, 't', 'u', 2, 0, 0, 0, 'n', 'n',
                        's', 1, 0, 'k', 0, 'n', 'n'}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.used, 21u);
    lua_rawgeti(L, -1, 1);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_rawgeti(L, -1, 2);
    EXPECT_TRUE(lua_isnil(L, -1));
}

struct Hostile {
    const char* name;
    Bytes bytes;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

Bytes Repeat(Bytes head, int n, Bytes unit, Bytes tail = {})
{
    for (int i = 0; i < n; ++i)
        head.insert(head.end(), unit.begin(), unit.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// `depth` tables, each the key of the one around it (with a nil value): the
// fewest bytes a level can take, three.
Bytes KeyNesting(int depth)
{
    return Repeat(Repeat({}, depth - 1, B({'t'})), 1, B({'t', 'n'}), Repeat({}, depth - 1, B({'n', 'n'})));
}

// `depth` tables, each the value of key {} in the one around it, the
// innermost holding 1 = 1: four bytes a level.
Bytes ValueNesting(int depth)
{
    return Repeat(Repeat({}, depth - 1, B({'t', 't', 'n'})), 1, B({'t', 'u', 1, 0, 0, 0, 'u', 1, 0, 0, 0, 'n'}),
                  Repeat({}, depth - 1, B({'n'})));
}

class TaggedArgsHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(TaggedArgsHostile, FailsCleanlyAndLeavesNothing)
{
    EnvFixture fx;
    lua_State* L = fx.L();
    auto d = DecodeOne(L, GetParam().bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.pushed, 0) << "a failed value leaves nothing on the stack";
    EXPECT_EQ(lua_gettop(L), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaggedArgsHostile,
    ::testing::Values(
        Hostile{"Empty", {}},
        Hostile{"UnknownTag", B({'x'})},
        Hostile{"TruncatedInt", B({'i', 1, 2, 3})},
        Hostile{"TruncatedUInt", B({'u'})},
        Hostile{"TruncatedFloat", B({'f', 0, 0})},
        Hostile{"StringWithoutLength", B({'s', 1})},
        Hostile{"StringLongerThanBuffer", B({'s', 10, 0, 'a', 'b', 'c', 'd', 'e'})},
        Hostile{"StringWithoutEndByte", B({'s', 2, 0, 'h', 'i'})},
        Hostile{"StringLength65535", Repeat(B({'s', 0xFF, 0xFF}), 100, B({'a'}))},
        Hostile{"TableWithoutEnd", B({'t', 's', 1, 0, 'a', 0, 'i', 5, 0, 0, 0})},
        Hostile{"TableKeyWithoutValue", B({'t', 'i', 1, 0, 0, 0})},
        Hostile{"TableValueTruncated", B({'t', 'i', 1, 0, 0, 0, 's', 9, 0, 'x'})},
        Hostile{"TableWithBadTagInside", B({'t', 'i', 1, 0, 0, 0, 'q', 'n'})},
        Hostile{"TableWithNaNKey", B({'t', 'f', 0, 0, 0xC0, 0x7F, 'i', 1, 0, 0, 0, 'n'})},
        Hostile{"DeepNesting", Repeat({}, 100000, B({'t', 'u', 1, 0, 0, 0}))},
        Hostile{"NestingJustOverTheCap", KeyNesting(zk_script::kMaxTableDepth + 1)},
        Hostile{"ThousandsOfNilKeysUnclosed", Repeat(B({'t'}), 50000, B({'i', 0, 0, 0, 0, 'n'}))}),
    [](const auto& info) { return std::string(info.param.name); });

// Every nesting that fits a message of 8,192 bytes is decoded, whichever
// way it nests; the cap lies beyond them.
TEST(TaggedArgs, NestingThatFitsAMessageIsAccepted)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int valueLevels;   // 0: keys with nil values keep nothing to walk
    };
    const Case cases[] = {
        {"keys, as deep as 8,192 bytes go", KeyNesting(8192 / 3), 0},
        {"values, as deep as 8,192 bytes go", ValueNesting(8192 / 4 - 3), 8192 / 4 - 3},
        {"keys, up to the cap", KeyNesting(zk_script::kMaxTableDepth), 0},
        {"a hundred levels of values", ValueNesting(100), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvFixture fx;
        auto d = DecodeOne(fx.L(), c.bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.used, c.bytes.size());
        if (c.valueLevels == 0)
            continue;
        // Down the values to the innermost table, which holds 1 = 1.
        lua_State* L = fx.L();
        int levels = 1;
        for (;;) {
            ASSERT_TRUE(lua_istable(L, -1));
            lua_pushnil(L);
            ASSERT_NE(lua_next(L, -2), 0);
            if (!lua_istable(L, -1)) {
                EXPECT_EQ(lua_tonumber(L, -1), 1);
                break;
            }
            lua_replace(L, -3);
            lua_pop(L, 1);
            ++levels;
        }
        EXPECT_EQ(levels, c.valueLevels);
    }
}

TEST(TaggedArgs, ArgBufferPushesEveryValue)
{
    EnvFixture fx;
    Bytes b = B({'i', 7, 0, 0, 0, 's', 1, 0, 'z', 0, 'n', 't', 'n'});
    EXPECT_TRUE(fx.env->PushArgBuffer({b.data(), static_cast<uint32_t>(b.size())}));
    EXPECT_EQ(fx.env->GetTop(), 4);
    fx.env->SetTop(0);
    // Length 0 pushes nothing and succeeds; a null buffer fails.
    EXPECT_TRUE(fx.env->PushArgBuffer({b.data(), 0}));
    EXPECT_EQ(fx.env->GetTop(), 0);
    EXPECT_FALSE(fx.env->PushArgBuffer({nullptr, 4}));
    // A bad value stops the run; the values before it stay.
    Bytes bad = B({'i', 7, 0, 0, 0, 'x'});
    EXPECT_FALSE(fx.env->PushArgBuffer({bad.data(), static_cast<uint32_t>(bad.size())}));
    EXPECT_EQ(fx.env->GetTop(), 1);
}

TEST(TaggedArgs, ThousandsOfNilArgumentsStopAtTheStackLimit)
{
    EnvFixture fx;
    Bytes b(20000, 'n');
    EXPECT_FALSE(fx.env->PushArgBuffer({b.data(), static_cast<uint32_t>(b.size())}));
    EXPECT_GT(fx.env->GetTop(), 1000);
    fx.env->SetTop(0);
    // The state is still sound.
    EXPECT_TRUE(fx.env->DoString("x = 1"));
}

TEST(TaggedArgs, BufferIsNeverWritten)
{
    EnvFixture fx;
    const Bytes original = B({'s', 2, 0, 'h', 'i', 'Z'});
    Bytes b(original);
    size_t used = 0;
    EXPECT_TRUE(zk_script::DecodeTaggedValue(fx.L(), b.data(), b.size(), &used));
    EXPECT_EQ(b, original);
    EXPECT_STREQ(lua_tostring(fx.L(), -1), "hi");
}

TEST(TaggedArgs, TagIsReportedEvenWhenDecodingFails)
{
    EnvFixture fx;
    Bytes b = B({'s', 5});
    size_t used = 0;
    uint8_t tag = 0;
    EXPECT_FALSE(zk_script::DecodeTaggedValue(fx.L(), b.data(), b.size(), &used, &tag));
    EXPECT_EQ(tag, 's');
}

// A text of `n` bytes ('a', 'b', ...) with a zero at `zeroAt` (none when
// negative) and a non-zero end byte.
Bytes TextValue(size_t n, int zeroAt)
{
    Bytes b = B({'s', static_cast<int>(n & 0xFF), static_cast<int>(n >> 8)});
    for (size_t i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<int>(i) == zeroAt ? 0 : 'a' + i % 26));
    b.push_back('X');
    return b;
}

// Texts shorter and longer than the length up to which the zero byte is
// searched without memchr: both searches end the text at its first zero and
// never at the end byte, alone and in a run of values.
TEST(TaggedArgs, TextsOfEveryLengthEndAtTheirFirstZero)
{
    EnvFixture fx;
    lua_State* L = fx.L();
    for (size_t n : {0, 1, 2, 15, 16, 17, 31, 32, 33, 64, 300}) {
        for (int zeroAt : {-1, 0, 1, static_cast<int>(n) / 2, static_cast<int>(n) - 1}) {
            if (zeroAt >= static_cast<int>(n))
                continue;
            SCOPED_TRACE(::testing::Message() << "length " << n << " zero at " << zeroAt);
            const Bytes value = TextValue(n, zeroAt);
            const size_t expectLen = zeroAt < 0 ? n : static_cast<size_t>(zeroAt);
            std::string expect;
            for (size_t i = 0; i < expectLen; ++i)
                expect.push_back(static_cast<char>('a' + i % 26));

            auto d = DecodeOne(L, value);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.used, n + 4);
            size_t len = 0;
            const char* text = lua_tolstring(L, -1, &len);
            EXPECT_EQ(std::string(text, len), expect);

            // The same text between two numbers, as call arguments.
            Bytes run = B({'u', 1, 0, 0, 0});
            run.insert(run.end(), value.begin(), value.end());
            run.insert(run.end(), {'i', 2, 0, 0, 0});
            lua_settop(L, 0);
            ASSERT_TRUE(fx.env->PushArgBuffer({run.data(), static_cast<uint32_t>(run.size())}));
            ASSERT_EQ(lua_gettop(L), 3);
            text = lua_tolstring(L, 2, &len);
            EXPECT_EQ(std::string(text, len), expect);
            EXPECT_EQ(lua_tonumber(L, 3), 2.0);
            lua_settop(L, 0);
        }
    }
}

// Writes a value as text: tables with their pairs in key order.
std::string Describe(lua_State* L, int index)
{
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TNUMBER: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L, index));
        return buf;
    }
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        return "'" + std::string(s, len) + "'";
    }
    case LUA_TTABLE: {
        std::vector<std::string> pairs;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            pairs.push_back(Describe(L, -2) + "=" + Describe(L, -1));
            lua_pop(L, 1);
        }
        std::sort(pairs.begin(), pairs.end());
        std::string all = "{";
        for (const auto& p : pairs)
            all += p + ",";
        return all + "}";
    }
    default:
        return "?";
    }
}

// A run of call arguments of every kind pushes what decoding them one by one
// pushes.
TEST(TaggedArgs, RunMatchesValueByValueDecoding)
{
    EnvFixture fx;
    lua_State* L = fx.L();
    const Bytes run = B({'i', 0xF9, 0xFF, 0xFF, 0xFF,                  // -7
                         'u', 0x40, 0x9C, 0, 0,                         // 40000
                         'f', 0x00, 0x00, 0xC0, 0xBF,                   // -1.5f
                         's', 5, 0, 'h', 'e', 'l', 'l', 'o', 0,
                         'n',
                         't', 's', 1, 0, 'k', 0, 't', 'i', 1, 0, 0, 0, 'u', 2, 0, 0, 0, 'n', 'n',
                         'i', 0, 0, 0, 0x80,                             // INT32_MIN
                         't', 'n',
                         'u', 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(fx.env->PushArgBuffer({run.data(), static_cast<uint32_t>(run.size())}));
    const int count = lua_gettop(L);
    std::vector<std::string> fromRun;
    for (int i = 1; i <= count; ++i)
        fromRun.push_back(Describe(L, i));
    lua_settop(L, 0);

    std::vector<std::string> oneByOne;
    size_t pos = 0;
    while (pos < run.size()) {
        size_t used = 0;
        ASSERT_TRUE(zk_script::DecodeTaggedValue(L, run.data() + pos, run.size() - pos, &used));
        oneByOne.push_back(Describe(L, -1));
        lua_pop(L, 1);
        pos += used;
    }
    EXPECT_EQ(fromRun, oneByOne);
    EXPECT_EQ(fromRun, (std::vector<std::string>{"-7", "40000", "-1.5", "'hello'", "nil",
                                                 "{'k'={1=2,},}", "-2147483648", "{}",
                                                 "4294967295"}));
}

// A run that ends inside a value of any kind fails; the values before stay.
TEST(TaggedArgs, RunCutShortInsideAnyValue)
{
    const Bytes cuts[] = {B({'i', 1, 0, 0}),    B({'u'}),           B({'f', 0, 0}),
                          B({'s', 4, 0, 'a'}),  B({'s', 1}),        B({'s', 2, 0, 'a', 'b'}),
                          B({'t', 'i', 1, 0, 0, 0}),
                          B({'t'}),             B({'q'})};
    for (const Bytes& cut : cuts) {
        SCOPED_TRACE(::testing::Message() << "tail of " << cut.size() << " bytes, tag " << cut[0]);
        EnvFixture fx;
        Bytes run = B({'i', 7, 0, 0, 0});
        run.insert(run.end(), cut.begin(), cut.end());
        EXPECT_FALSE(fx.env->PushArgBuffer({run.data(), static_cast<uint32_t>(run.size())}));
        EXPECT_EQ(lua_gettop(fx.L()), 1);
    }
}

} // namespace
