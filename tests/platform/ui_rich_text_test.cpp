// The UI's windows filled with rich text by the scripts (over a factory of
// recording rich-text objects: the layout engine is a layer above), and the
// functions the UI gives the scripts through its script environment.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/ui_manager.h"
#include "platform/ui/ui_rich_text.h"
#include "script/ui_script_env.h"
#include "tests/support/test_support.h"

namespace {

struct UiPublishLuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

// Rich-text objects that record the markup they get and what they are asked
// to draw, into one journal.
struct UiPublishJournal {
    std::vector<std::string> lines;
};

class UiPublishRichText final : public IUiRichText {
public:
    UiPublishRichText(UiPublishJournal& journal, int id, IUiTextPainter* painter)
        : m_journal(journal), m_id(id), m_painter(painter)
    {
    }
    SUiRichTextLayout SetMarkup(const char* markup) override
    {
        m_journal.lines.push_back("text" + std::to_string(m_id) + " markup '" + markup + "'");
        // Something the painter measured, so its use shows.
        const int32_t unit = m_painter->UnitWidth(u'x', SUiFont{});
        return SUiRichTextLayout{1, static_cast<int32_t>(std::string(markup).size()), unit, 7};
    }
    void Render(int32_t x, int32_t y, float alpha) override
    {
        m_journal.lines.push_back("text" + std::to_string(m_id) + " render " + std::to_string(x) + "," +
                                  std::to_string(y) + " " + std::to_string(alpha));
    }

private:
    UiPublishJournal& m_journal;
    int m_id;
    IUiTextPainter* m_painter;
};

class UiPublishFactory final : public IUiRichTextFactory {
public:
    std::unique_ptr<IUiRichText> Create(IUiTextPainter* painter) override
    {
        journal.lines.push_back("create " + std::to_string(++made));
        return std::make_unique<UiPublishRichText>(journal, made, painter);
    }
    UiPublishJournal journal;
    int made = 0;
};

class UiPublishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetUiLogger()->Clear();
        luaL_openlibs(L.get());
    }
    void TearDown() override { GetUiLogger()->Clear(); }

    // Runs Lua and answers its results joined by ',' ("ERROR ..." on an error).
    std::string Eval(const char* lua)
    {
        lua_State* s = L.get();
        const int top = lua_gettop(s);
        std::string out;
        if (luaL_loadstring(s, lua) != 0 || lua_pcall(s, 0, LUA_MULTRET, 0) != 0) {
            out = std::string("ERROR ") + lua_tostring(s, -1);
        } else {
            for (int i = top + 1; i <= lua_gettop(s); ++i) {
                if (i > top + 1)
                    out += ",";
                const char* t = lua_isboolean(s, i) ? (lua_toboolean(s, i) ? "true" : "false") : lua_tostring(s, i);
                out += t != nullptr ? t : luaL_typename(s, i);
            }
        }
        lua_settop(s, top);
        return out;
    }

    std::unique_ptr<lua_State, UiPublishLuaCloser> L{luaL_newstate()};
    SLuaUiScriptEnv script{L.get()};
    std::ostringstream log;
};

// A function given to the scripts: it gets strings and integers (numbers cut
// toward zero, anything else as a null string), answers integers, and raises
// its error as a Lua error.
class UiPublishEcho final : public IUiScriptFunction {
public:
    int32_t Call(const SUiScriptArg* args, int32_t count, int64_t* results, std::string* error) override
    {
        seen.clear();
        for (int32_t i = 0; i < count; ++i) {
            if (args[i].kind == SUiScriptArg::kInteger)
                seen.push_back("#" + std::to_string(args[i].integer));
            else if (args[i].text == nullptr)
                seen.push_back("null");
            else
                seen.push_back("'" + std::string(args[i].text, args[i].length) + "'");
        }
        if (count == 0) {
            *error = "echo: nothing to echo";
            return -1;
        }
        for (int32_t i = 0; i < count; ++i)
            results[i] = i + 1;
        return count;
    }
    std::vector<std::string> seen;
};

TEST_F(UiPublishTest, PublishedFunctionsTakeTextsAndNumbersAndAnswerNumbers)
{
    UiPublishEcho echo;
    ASSERT_TRUE(script.PublishFunction("Echo.Call", &echo));
    EXPECT_EQ(Eval("return Echo.Call('a\\0b', 2.9, -2.9, 0/0, nil, {}, true)"), "1,2,3,4,5,6,7");
    EXPECT_EQ(echo.seen, (std::vector<std::string>{std::string("'a\0b'", 5), "#2", "#-2", "#0", "null", "null",
                                                   "null"}));
    EXPECT_EQ(Eval("return pcall(Echo.Call)"), "false,echo: nothing to echo");
    EXPECT_EQ(lua_gettop(L.get()), 0);

    // A table of that name that exists keeps its other entries; a global
    // that is no table, and paths of another form, are refused.
    ASSERT_EQ(Eval("Other = {keep = 1} return 0"), "0");
    EXPECT_TRUE(script.PublishFunction("Other.Call", &echo));
    EXPECT_EQ(Eval("return Other.keep, Other.Call('x')"), "1,1");
    ASSERT_EQ(Eval("NotATable = 5 return 0"), "0");
    for (const char* path : {"NotATable.Call", "NoDot", ".Call", "Echo.", "A.B.C"})
        EXPECT_FALSE(script.PublishFunction(path, &echo)) << path;
    EXPECT_FALSE(script.PublishFunction("Echo.Call", nullptr));
}

// Once withdrawn, the function is gone from its table, and a copy a script
// kept raises an error instead of calling an object that may be gone.
TEST_F(UiPublishTest, AWithdrawnFunctionIsNeverCalledAgain)
{
    UiPublishEcho echo;
    ASSERT_TRUE(script.PublishFunction("Echo.Call", &echo));
    ASSERT_EQ(Eval("kept = Echo.Call return kept('x')"), "1");
    script.WithdrawFunction("Echo.Call", &echo);
    EXPECT_EQ(Eval("return type(Echo.Call)"), "nil");
    echo.seen.clear();
    EXPECT_EQ(Eval("return pcall(kept, 'x')"), "false,the UI that gave this function is gone");
    EXPECT_TRUE(echo.seen.empty());
}

// The scripts fill windows by name: each window gets one rich-text object
// from the factory, over the UI's painter, and the call answers its lines,
// width and height; the UI draws every window when it renders.
TEST_F(UiPublishTest, ScriptsFillWindowsWithRichText)
{
    UiPublishFactory factory;
    SSmtPtr<IUiManager> ui(SCreateUiManager(&factory));
    ASSERT_TRUE(ui->Init(&log, nullptr, &script, 0, nullptr, nullptr, nullptr, nullptr));
    // The recording objects answer the markup's length as lines, the
    // painter's width of a narrow unit and 7.
    EXPECT_EQ(Eval("return UIRichText.SetText('Tip', '<P>ab</P>')"), "9,5,7");
    EXPECT_EQ(Eval("return UIRichText.SetText('Chat', '<C/>')"), "4,5,7");
    EXPECT_EQ(Eval("return UIRichText.SetText('Tip', '<P>abcd</P>')"), "11,5,7");
    ui->Render();
    EXPECT_EQ(factory.journal.lines, (std::vector<std::string>{
                                         "create 1", "text1 markup '<P>ab</P>'", "create 2", "text2 markup '<C/>'",
                                         "text1 markup '<P>abcd</P>'", "text2 render 0,0 1.000000",
                                         "text1 render 0,0 1.000000"}));

    struct BadCall {
        const char* lua;
        const char* error;
    };
    const BadCall bad[] = {
        {"return pcall(UIRichText.SetText)", "false,UIRichText.SetText: a window name and a markup text expected"},
        {"return pcall(UIRichText.SetText, 'Tip')", "false,UIRichText.SetText: a window name and a markup text expected"},
        {"return pcall(UIRichText.SetText, '', 'x')", "false,UIRichText.SetText: a window name and a markup text expected"},
        {"return pcall(UIRichText.SetText, 'Tip', nil)", "false,UIRichText.SetText: a window name and a markup text expected"},
    };
    for (const BadCall& b : bad)
        EXPECT_EQ(Eval(b.lua), b.error) << b.lua;
    EXPECT_EQ(factory.made, 2);
}

// Without a factory the UI has no rich text: filling a window is a script
// error, never a silent success.
TEST_F(UiPublishTest, WithoutAFactoryFillingAWindowFails)
{
    SSmtPtr<IUiManager> ui(SCreateUiManager());
    ASSERT_TRUE(ui->Init(&log, nullptr, &script, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Eval("return pcall(UIRichText.SetText, 'Tip', '<P>ab</P>')"),
              "false,UIRichText.SetText: this UI has no rich text");
    ui->Render();
}

// The application's quit is the scripts' to ask for (the window's close only
// asks them); a UI given no application refuses it loudly, and a released
// UI takes it back.
TEST_F(UiPublishTest, TheScriptsQuitThroughTheApplication)
{
    IUiManager* ui = SCreateUiManager();
    ASSERT_TRUE(ui->Init(&log, nullptr, &script, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Eval("return type(UIApp.Quit)"), "function");
    EXPECT_EQ(Eval("return pcall(UIApp.Quit)"), "false,UIApp.Quit: this UI has no application to quit");
    ui->Release();
    EXPECT_EQ(Eval("return type(UIApp.Quit)"), "nil");
}

// A released UI manager takes its function back: a script that kept it (the
// end-of-game events run after the UI is gone) gets an error.
TEST_F(UiPublishTest, AReleasedUiTakesItsFunctionBack)
{
    UiPublishFactory factory;
    IUiManager* ui = SCreateUiManager(&factory);
    ASSERT_TRUE(ui->Init(&log, nullptr, &script, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Eval("kept = UIRichText.SetText return kept('Tip', 'x')"), "1,5,7");
    ui->Release();
    EXPECT_EQ(Eval("return type(UIRichText.SetText)"), "nil");
    EXPECT_EQ(Eval("return pcall(kept, 'Tip', 'y')"), "false,the UI that gave this function is gone");
    EXPECT_EQ(factory.made, 1);
}

} // namespace
