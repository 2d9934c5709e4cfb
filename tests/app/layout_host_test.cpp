// The UI manager the program makes, on the wired client's Lua state: the
// windows the scripts fill with rich text are laid out by the layout engine.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <sstream>
#include <string>

#include "app/application.h"
#include "platform/ui/ui_manager.h"
#include "script/ui_script_env.h"
#include "tests/app/wired_client.h"

namespace {

class LayoutHostClient : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        StartClient("printed = {}; print = function(s) printed[#printed + 1] = s end");
        if (HasFatalFailure())
            return;
        // The UI stage as the program runs it: the tooltip generator, the
        // UI's own modules, then the UI manager over the client's Lua state.
        const SAppServices services = SDefaultAppServices();
        ASSERT_TRUE(services.createTooltipGenerator());
        services.registerGameUI(m_env->GetLuaState());
        m_script.SetLuaState(m_env->GetLuaState());
        m_ui = services.createUiManager();
        ASSERT_NE(m_ui, nullptr);
        ASSERT_TRUE(m_ui->Init(&m_log, nullptr, &m_script, 0, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (m_ui != nullptr)
            m_ui->Release();
        m_ui = nullptr;
        WiredClient::TearDown();
    }

    std::string Printed() { return Eval("return table.concat(printed, '\\n')"); }

    SLuaUiScriptEnv m_script;
    IUiManager* m_ui = nullptr;
    std::ostringstream m_log;
};

// The sample UI script puts the parsed tooltip's frame around a text in its
// 120-pixel tooltip window: the newline ends the name's line and the
// description wraps into two more (the cell font: 5 pixels a unit, lines of
// 12 and the tooltip's 2 extra).
TEST_F(LayoutHostClient, TheSampleScriptsTooltipWindowIsLaidOut)
{
    ASSERT_TRUE(m_ui->DoString("dofile('./scripts/ui/znk_main.lua')")) << m_log.str();
    const std::string printed = Printed();
    EXPECT_NE(printed.find("[sample ui] \"rich text\" \"TooltipWnd\" \"laid out in\" 3 \"lines,\" 120 \"by\" 42 "
                           "\"pixels\""),
              std::string::npos)
        << printed;
    m_ui->Render();
    EXPECT_EQ(m_log.str(), "");
}

// A script fills a window through the UI manager and gets the engine's
// answer: lines, width and height; new text replaces the window's old text.
TEST_F(LayoutHostClient, ScriptFilledWindowsAnswerTheEnginesLayout)
{
    struct Case {
        const char* markup;
        const char* answer;
    };
    const Case cases[] = {
        {"<Chat w=100><Seg f=wrap><Obj>Well met</Obj></Seg></Chat>", "1 40 12"},
        // Two lines of chat, the second wrapping at the window's width; the
        // sender's colour breaks the run in two.
        {"<Chat w=100><Seg f=wrap><Obj>Well met</Obj></Seg><Seg f=wrap><Obj c=255,215,0,255>Aldric: </Obj>"
         "<Obj>Fine wares, Oda! Fine wares indeed.</Obj></Seg></Chat>",
         "4 100 48"},
        {"<Chat w=100></Chat>", "0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        lua_State* L = m_env->GetLuaState();
        lua_pushstring(L, c.markup);
        lua_setglobal(L, "markup");
        EXPECT_EQ(Eval("local l, w, h = UIRichText.SetText('ChatWnd', markup) return l .. ' ' .. w .. ' ' .. h"),
                  c.answer);
    }
    m_ui->Render();
}

} // namespace
