// The UI's own Lua modules "GameUI" and "SUITooltip": what they register
// (against tests/luaapi/data/game_ui_manifest.txt) and the label parser,
// translator and tooltip generator driven from Lua, including elements that
// a script keeps after the generator let them go.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "luaapi/game_ui.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/script/script_test_util.h"
#include "tests/support/test_support.h"
#include "uitext/tooltip.h"

namespace {

using zkluaapi_test::EvalOn;

struct GameUiFixture : zkscript_test::EnvFixture {
    // Sets ZK_CODEPAGE to GBK before the generator is fetched and the modules are registered.
    // Registration must return 1 and leave the Lua stack empty, so every test starts with nothing
    // pushed.
    GameUiFixture()
    {
        ::setenv("ZK_CODEPAGE", "GBK", 1);
        EXPECT_NE(SGetTooltipGenerator(), nullptr);
        EXPECT_EQ(SRegisterGameUI(L()), 1);
        EXPECT_EQ(lua_gettop(L()), 0);
    }
    // Releases whatever generator is current when the fixture ends, so each test starts over. A
    // test that already released it leaves Current() to report none.
    ~GameUiFixture()
    {
        if (STooltipGenerator* g = STooltipGenerator::Current())
            g->Release();
    }
    // The result comes from EvalOn: the returned values joined by "|", or an "ERROR: ..." text, as
    // the expectations below show.
    std::string Eval(const std::string& text) { return EvalOn(L(), text); }
};

// ------------------------------------------------------------ manifest

struct ClassEntry {
    std::string path;   // where the class table is reached from the globals
    // Empty when the manifest gives "-" for the base.
    std::string base;
    // Names of the C functions held directly in the class table, leaving out metamethods and
    // tolua's dot-prefixed keys.
    std::set<std::string> functions;
    std::map<std::string, bool> variables;   // name -> read-only
};

// What the two modules must register, read from the manifest file by ReadManifest.
struct Manifest {
    std::map<std::string, ClassEntry> classes;   // by type name
    std::map<std::string, std::map<std::string, std::string>> constants;   // module -> name -> value
    // Type names that must have a metatable in the registry, with or without a class table.
    std::set<std::string> userTypes;
};

// Reads lines of whitespace-separated words: a kind, then up to three words. Blank lines and lines
// starting with '#' are skipped. An unknown kind adds a failure but reading goes on.
Manifest ReadManifest()
{
    Manifest m;
    std::ifstream in(zktest::SourceDir() + "/tests/luaapi/data/game_ui_manifest.txt");
    // If the file is missing, this only records a failure and the loop reads nothing. The
    // class-count assertion in the test then stops it.
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, a, b, c;
        // Words a line lacks stay empty, so a "usertype" line needs only its one name.
        words >> kind >> a >> b >> c;
        if (kind == "class") {
            // The map creates the entry on first use, so "fn" and "var" lines for a type may come
            // before its "class" line.
            m.classes[b].path = a;
            m.classes[b].base = c == "-" ? "" : c;
        } else if (kind == "fn") {
            m.classes[a].functions.insert(b);
        } else if (kind == "var") {
            // Only the word "ro" marks a variable read-only; anything else means writable.
            m.classes[a].variables[b] = c == "ro";
        } else if (kind == "constant") {
            m.constants[a][b] = c;
        } else if (kind == "usertype") {
            m.userTypes.insert(a);
        } else {
            ADD_FAILURE() << "manifest line: " << line;
        }
    }
    return m;
}

// Pushes the value at a dotted path of the globals (nil when missing).
void PushPath(lua_State* L, const std::string& path)
{
    // Starts at the globals table and swaps the current table for one field per dot-separated
    // part, so exactly one value stays pushed. An empty path leaves the globals table itself.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '.')) {
        // A part reached through a non-table gives nil rather than a Lua error. For "A.B" with A
        // absent, A's nil is replaced by nil here.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_getfield(L, -1, part.c_str());
        lua_remove(L, -2);
    }
}

// The negative index is turned into an absolute one before pushnil and lua_next move the top. With
// the table on top, -1 becomes gettop(). A non-table gives an empty set.
std::set<std::string> Keys(lua_State* L, int index, bool functionsOnly)
{
    std::set<std::string> keys;
    index = lua_gettop(L) + 1 + index;
    if (!lua_istable(L, index))
        return keys;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // The string-type check keeps lua_tostring from converting a number key in place, which
        // would confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && (!functionsOnly || lua_iscfunction(L, -1)))
            keys.insert(lua_tostring(L, -2));
        // Pops the value and keeps the key, as lua_next needs for the following step.
        lua_pop(L, 1);
    }
    return keys;
}

TEST(GameUiModules, MatchTheManifest)
{
    const Manifest m = ReadManifest();
    // Nine classes are expected, so a truncated or empty read fails here before the Lua side is
    // checked.
    ASSERT_EQ(m.classes.size(), 9u);
    GameUiFixture fx;
    lua_State* L = fx.L();

    // For each module, the set of number-valued fields in its table must equal the manifest's
    // names exactly. Each value, printed as an integer, must match the manifest text.
    for (const auto& [module, constants] : m.constants) {
        SCOPED_TRACE("module " + module);
        PushPath(L, module);
        ASSERT_TRUE(lua_istable(L, -1));
        std::set<std::string> numbers;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -1) == LUA_TNUMBER)
                numbers.insert(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        std::set<std::string> want;
        for (const auto& [name, value] : constants) {
            want.insert(name);
            lua_getfield(L, -1, name.c_str());
            // A missing or non-numeric field compares as empty text.
            EXPECT_EQ(lua_isnumber(L, -1) ? std::to_string(lua_tointeger(L, -1)) : "", value) << name;
            lua_pop(L, 1);
        }
        EXPECT_EQ(numbers, want);
        lua_pop(L, 1);
    }

    // Checks each class table's identity, its base, its own functions and its variables.
    for (const auto& [type, want] : m.classes) {
        SCOPED_TRACE("class " + type);
        PushPath(L, want.path);
        ASSERT_TRUE(lua_istable(L, -1));
        luaL_getmetatable(L, type.c_str());
        // Raw equality: the class table reached from the globals must be the very table registered
        // as the type's metatable.
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the class table is the type's metatable";
        lua_pop(L, 1);
        std::string base;
        // The class table's own metatable is looked up in the registry, which maps it back to a
        // type name. "?" marks a non-string result, and tolua_commonclass counts as no base.
        if (lua_getmetatable(L, -1)) {
            lua_rawget(L, LUA_REGISTRYINDEX);
            base = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
        }
        EXPECT_EQ(base == "tolua_commonclass" ? "" : base, want.base);
        std::set<std::string> own;
        // Metamethods ("__...") and tolua's internal keys (".get", ".set" and the like) are not
        // counted as the class's functions.
        for (const auto& f : Keys(L, -1, true))
            if (f.compare(0, 2, "__") != 0 && f[0] != '.')
                own.insert(f);
        EXPECT_EQ(own, want.functions);
        // Variables live in the ".get" and ".set" tables. The getters must match the manifest
        // exactly, and each listed variable must have a setter unless it is "ro".
        lua_getfield(L, -1, ".get");
        const auto gets = Keys(L, -1, false);
        lua_pop(L, 1);
        lua_getfield(L, -1, ".set");
        const auto sets = Keys(L, -1, false);
        lua_pop(L, 1);
        std::set<std::string> wantGets;
        for (const auto& [v, ro] : want.variables) {
            wantGets.insert(v);
            EXPECT_EQ(sets.count(v) == 0, ro) << v;
        }
        EXPECT_EQ(gets, wantGets);
        // No class may have a ".collector" entry, so no bound type has a collect function.
        lua_getfield(L, -1, ".collector");
        EXPECT_TRUE(lua_isnil(L, -1)) << "no collect function";
        // Pops the ".collector" value and the class table.
        lua_pop(L, 2);
    }

    for (const auto& t : m.userTypes) {
        luaL_getmetatable(L, t.c_str());
        EXPECT_TRUE(lua_istable(L, -1)) << "user type " << t;
        lua_pop(L, 1);
    }
    // tolua.takeownership must not be reachable from scripts.
    lua_getglobal(L, "tolua");
    lua_getfield(L, -1, "takeownership");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
}

// ------------------------------------------------------------ GameUI

TEST(GameUiModules, LabelParser)
{
    GameUiFixture fx;
    // ParseText returns the parsed item and two strings. Here they are the label itself and an
    // empty string.
    EXPECT_EQ(fx.Eval("local i, a, b = GameUI.SUILableParser:Instance():ParseText('<Q=12>', '') "
                      "return i.m_Type, i:GetDataAsInt(0), a, tostring(b == '')"),
              "6|12|<Q=12>|true");
    // The same stored value reads as 4294967295 unsigned and -1 signed at index 0, while index 6
    // gives 0 unsigned and -1 signed.
    EXPECT_EQ(fx.Eval("local i = GameUI.SUILableParser:Instance():ParseText('<SND=4294967295>', '') "
                      "return i:GetDataAsUInt(6), i:GetDataAsInt(6), i:GetDataAsInt(0), i:GetDataAsUInt(0)"),
              "0|-1|-1|4294967295");
    // m_Content takes a number or a string. A table is refused with tolua's assignment error in
    // the next case.
    EXPECT_EQ(fx.Eval("local i = GameUI.SUILableParser:Instance():ParseText('<Q=1>', '') "
                      "i.m_Content = 42 local a = i.m_Content i.m_Content = 'x' return a, i.m_Content"),
              "42|x");
    EXPECT_EQ(fx.Eval("local i = GameUI.SUILableParser:Instance():ParseText('<Q=1>', '') i.m_Content = {}"),
              "ERROR: invalid type in variable assignment.\n     value is 'table'; 'string' expected.\n");
    // A dot call passes no self, so tolua's argument check fails. Only the first line's start is
    // compared.
    EXPECT_EQ(fx.Eval("return GameUI.SUILableParser.Instance()").substr(0, 36),
              "ERROR: error in function 'Instance'.");
    // A nil self is refused by the bindings rather than dereferenced.
    EXPECT_EQ(fx.Eval("return GameUI.SUILableParser.ParseText(nil, '<Q=1>', '')"),
              "ERROR: invalid 'self' in function 'ParseText'");
    EXPECT_EQ(fx.Eval("return GameUI.SLT_Num, SUITooltip.ZNK_AttrType_Num"), "12|19");
}

TEST(GameUiModules, Translator)
{
    GameUiFixture fx;
    // The element written back as text uses \255 bytes where the input had angle brackets. The
    // input string is returned as the second value.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() "
                      "local e, s = t:TextToElemInfo('<Q=1203>') return tolua.type(e), s, "
                      "tostring(t:ElemInfoToText(e) == '\\255Q=1203\\255')"),
              "SLOElemInfo|<Q=1203>|true");
    // Plain text holds one unsigned per byte: 104 and 105 are 'h' and 'i'. The index defaults to
    // 0, and an index past the end gives 0.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() local e = t:TextToElemInfo('hi') "
                      "return t:ElemInfoToUIntByIdx(e), t:ElemInfoToUIntByIdx(e, 1), t:ElemInfoToUIntByIdx(e, 2), "
                      "t:GetElemInfoUIntCount(e), t:GetAnsiContext(e)"),
              "104|105|0|2|hi");
    // A nil element gives empty text and a count of 0 rather than an error.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() return t:ElemInfoToText(nil), "
                      "t:GetElemInfoUIntCount(nil)"),
              "|0");
    // The item type is pushed as a const type. A part missing from '3|2' reads -1.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() local it, s = t:ParseItemType('3|2') "
                      "return tolua.type(it), it.Genre, it.Detail, it.Particular, s"),
              "const SUITranslator::SItemType|3|2|-1|3|2");
    // The double space before the parameter is skipped: the command is 'w' and the first parameter
    // 'Bob'.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() local n, s = t:ParseCommand('/w  Bob hi') "
                      "return n, s, t:GetCommand(), t:GetParam()"),
              "2|/w  Bob hi|w|Bob");
    // The text before the separator comes first, then the two arguments come back, so the joined
    // result holds '|' several times.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() return t:GetLeftString('ab|cd', '|')"), "ab|ab|cd||");
    // The position is a byte offset: the two non-ASCII bytes ahead of 'xy' count as 2.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() return t:FindSubStr('\\214\\208xy', 'xy')"),
              "2|\xD6\xD0xy|xy");
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() return t:SetCodePage('GBK')"), "GBK");
    // After an empty code page, GetTmpElem still gives an element, one with no values.
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() t:SetCodePage('') "
                      "local e = t:GetTmpElem() return tolua.type(e), t:GetElemInfoUIntCount(e)"),
              "SLOElemInfo|0");
    // UTC fixes the calendar getters. A time of -1 gives year 0.
    zktest::ScopedTimeZone tz("UTC0");
    EXPECT_EQ(fx.Eval("local t = GameUI.SUITranslator:Instance() "
                      "return t:GetYear(1331337600), t:GetMonth(1331337600), t:GetDay(1331337600), t:GetYear(-1)"),
              "2012|3|10|0");
}

// ------------------------------------------------------------ SUITooltip

TEST(GameUiModules, TooltipTextsRoundTrip)
{
    // Each text is parsed, and ParseTooltip must return its argument. The written form is then
    // parsed again and must regenerate unchanged. Colours come out lower-case, anything not a
    // layout element falls back to the default layout, and a layout of 300 is written as 44.
    GameUiFixture fx;
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"##Layout=2|FF102030##FixedAttr=0|100|0|5##", "##Layout=2|ff102030##FixedAttr=0|100|0|5##"},
        {"a#b##c", "##Layout=0|ff000000##"},
        {"####", "##Layout=0|ff000000##"},
        {"Layout 3|FF0000FF", "##Layout=3|ff0000ff##"},
        {"layout=1|0", "##Layout=0|ff000000##"},
        {"300|80FF0000", "##Layout=0|ff000000##"},
        {"Layout=300|80FF0000", "##Layout=44|80ff0000##"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Passed as a global, so the case text needs no escaping inside the Lua source.
        lua_pushstring(fx.L(), c.text);
        lua_setglobal(fx.L(), "TEXT");
        EXPECT_EQ(fx.Eval("local g = SUITooltip.STooltipGenerator:Instance() "
                          "local echoed = g:ParseTooltip(TEXT) assert(echoed == TEXT) "
                          "local w = g:GeneratorFormateStr() g:ParseTooltip(w) "
                          "assert(g:GeneratorFormateStr() == w) return w"),
                  c.written);
    }
    // The layout element as the scripts see it, 'le=44' from 300.
    EXPECT_EQ(fx.Eval("local g = SUITooltip.STooltipGenerator:Instance() g:ParseTooltip('Layout=300|80FF0000') "
                      "local l = g:GetLayoutElem() local t = tolua.type(l) "
                      "l = tolua.cast(l, 'SLayoutElem') "
                      "return t, l:GetElemType(), l:GetLineExtHeight(), l:GetColor(), l:GenerateLayoutBegin(), "
                      "l:GenerateLayoutEnd()"),
              "STooltipElement|0|44|2164195328|<Seg f=wrap le=44 c=255,0,0,128><Obj>|</Obj></Seg>");
}

TEST(GameUiModules, TooltipElementsFromLua)
{
    // GetElem pushes the base type STooltipElement, so a derived method fails under pcall until
    // tolua.cast is used. An index past the count gives nil.
    GameUiFixture fx;
    EXPECT_EQ(fx.Eval("G = SUITooltip.STooltipGenerator:Instance() "
                      "G:ParseTooltip('FixedAttr=1|10|0|0##RangeAttr=2|3|0|4|0|7##FixedAttr=3|30|0|0') "
                      "local e = G:GetElem(0) local pushed = tolua.type(e) "
                      "local ok = pcall(function() return e:GetValue() end) "
                      "local f = tolua.cast(e, 'SFixedAttrElem') "
                      "return G:GetElemCount(), G:GetElem(3), pushed, e:GetElemType(), tostring(ok), f:GetValue(), "
                      "f:GetPcnt()"),
              "3|nil|STooltipElement|1|false|10|0");

    // RemoveElem, then PushBackElem of the removed element.
    EXPECT_EQ(fx.Eval("R = G:GetElem(1) G:RemoveElem(1) local n = G:GetElemCount() "
                      "local r = tolua.cast(R, 'SRangeAttrElem') "
                      "local v = r:GetHighValue() G:PushBackElem(R) "
                      "return n, v, G:GetElemCount(), G:GeneratorFormateStr()"),
              "2|4|3|##Layout=0|ff000000##FixedAttr=1|10|0|0##FixedAttr=3|30|0|0##RangeAttr=2|3|0|4|0|7##");
    // In the list already, or the layout element: refused.
    EXPECT_EQ(fx.Eval("G:PushBackElem(R) G:InsertElem(0, G:GetLayoutElem()) G:InsertElem(9, nil) "
                      "return G:GetElemCount()"),
              "3");

    // DeleteElem, then the script's old value of the deleted element is nil
    // to the bindings.
    EXPECT_EQ(fx.Eval("D = G:GetElem(0) G:DeleteElem(0) return G:GetElemCount()"), "2");
    // After DeleteElem, the handle the script kept fails the self check instead of reaching a
    // freed object.
    EXPECT_EQ(fx.Eval("return D:GetElemType()"), "ERROR: invalid 'self' in function 'GetElemType'");
    // A cast to the right derived type still fails the same check.
    EXPECT_EQ(fx.Eval("return tolua.cast(D, 'SFixedAttrElem'):GetValue()"),
              "ERROR: invalid 'self' in function 'GetValue'");

    // A removed element is kept across ParseTooltip; one still in the list
    // is destroyed by it. The stale one is looked at before anything new is
    // made, so no new element can have taken its address.
    EXPECT_EQ(fx.Eval("K = G:GetElem(1) L = G:GetElem(0) G:RemoveElem(1) G:ParseTooltip('') "
                      "local ok, err = pcall(function() return L:GetAttrType() end) "
                      // A stale element given as an argument is nil: a null entry.
                      "G:PushBackElem(L) local n, e = G:GetElemCount(), G:GetElem(0) "
                      "G:ParseTooltip('FixedAttr=5|50|0|0') "
                      "local k = tolua.cast(K, 'SRangeAttrElem') "
                      "G:InsertElem(0, K) "
                      "return k:GetLowValue(), tostring(ok), string.match(err, 'invalid.*'), n, tostring(e), "
                      "G:GeneratorFormateStr()"),
              "3|false|invalid 'self' in function 'GetAttrType'|1|nil|"
              "##Layout=0|ff000000##RangeAttr=2|3|0|4|0|7##FixedAttr=5|50|0|0##");
    // A wrong cast is no way around the check.
    EXPECT_EQ(fx.Eval("return tolua.cast(K, 'SLayoutElem'):GetColor()"),
              "ERROR: invalid 'self' in function 'GetColor'");

    // Left removed at the end: the generator frees it when it goes (ASan).
    EXPECT_EQ(fx.Eval("G:RemoveElem(0) G:SetLineExtHeight(300) G:SetColor(-1) "
                      "local l = tolua.cast(G:GetLayoutElem(), 'SLayoutElem') "
                      "return l:GetLineExtHeight(), l:GetColor(), l:GenerateLayoutBegin()"),
              "44|4294967295|");
    // A generator released behind the script's back is nil to the bindings.
    STooltipGenerator::Current()->Release();
    // The released generator's old handle now fails the self check. Instance then yields a
    // generator with no elements.
    EXPECT_EQ(fx.Eval("return G:GetElemCount()"), "ERROR: invalid 'self' in function 'GetElemCount'");
    EXPECT_EQ(fx.Eval("return SUITooltip.STooltipGenerator:Instance():GetElemCount()"), "0");
}

} // namespace
