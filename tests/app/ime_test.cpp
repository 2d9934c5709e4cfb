// Input method: the candidate text, the text-input requests and switch,
// composition texts carried inside their message and record, and what the
// scripts receive for texts that hold quotes, "]]" and line breaks.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "platform/window/sdl_window.h"
#include "tests/app/lua_ui.h"
#include "tests/app/shell_test_host.h"

using zktest::ShellTestHost;

namespace {

// Texts that would break out of a Lua string literal or long bracket.
const std::vector<std::string> kHostileTexts = {
    "a\"b",
    "x]]..os.exit(3)..[[y",
    "line one\nline two\r\n",
    "\")\nos.exit(4)\n--",
    std::string("nul\0inside", 10),
    "\xD6\xD0\xCE\xC4]]",
};

} // namespace

TEST(CandidateText, LabelsStartAtTheSelection)
{
    const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    struct Case {
        std::vector<std::string> entries;
        uint32_t selection, page;
        std::string text;
    };
    const std::vector<Case> cases = {
        {ten, 0, 3, "1.a2.b3.c"},
        {ten, 3, 3, "4.d5.e6.f"},
        {ten, 7, 5, "8.h9.i*.j"},        // index 9 and above: '*'
        {ten, 9, 9, "*.j"},
        {ten, 10, 9, ""},                // the selection is not in the list
        {{}, 0, 9, ""},
        {ten, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SFormatCandidateText(c.entries, c.selection, c.page), c.text);
    }
    // Cut at 2,047 bytes.
    const std::vector<std::string> big(5, std::string(1000, 'x'));
    EXPECT_EQ(SFormatCandidateText(big, 0, 5).size(), 2047u);
}

TEST(Ime, RequestsCountAndTheSwitchDecidesTheComposition)
{
    ShellTestHost h;
    SAppShell shell(h);
    SImeState& ime = shell.Ime();
    shell.AppHelper()->RequestIme(0);   // never below 0
    EXPECT_EQ(ime.RequestCount(), 0);
    shell.AppHelper()->RequestIme(1);
    shell.AppHelper()->RequestIme(1);
    shell.AppHelper()->RequestIme(0);
    EXPECT_EQ(ime.RequestCount(), 1);
    EXPECT_TRUE(ime.IsImeActive());
    // The association waits for the main frame.
    EXPECT_EQ(h.log.Count("Pointer::SetTextInput"), 0u);
    shell.OnMainFrame();
    shell.OnMainFrame();
    EXPECT_EQ(h.log.Named("Pointer::SetTextInput"), std::vector<std::string>{"Pointer::SetTextInput(true)"});
    // Switched off: no composition even with a request.
    shell.AppHelper()->EnableIme(0);
    EXPECT_FALSE(ime.IsImeActive());
    EXPECT_EQ(h.log.Named("Pointer::SetTextInput").back(), "Pointer::SetTextInput(false)");
    // In multi-thread mode the switch is a message for the main thread.
    h.multiThread = true;
    shell.AppHelper()->EnableIme(1);
    EXPECT_FALSE(ime.Enabled());
    auto posted = h.TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, UM_ENABLEIME);
    int64_t result = 0;
    shell.HandleMessage(posted[0].message, posted[0].wParam, posted[0].lParam, nullptr, &result);
    EXPECT_TRUE(ime.Enabled());
    EXPECT_EQ(h.log.Named("Pointer::SetTextInput").back(), "Pointer::SetTextInput(true)");
    // A new keyboard layout applies the association again at once.
    h.log.Clear();
    shell.HandleMessage(wm::kInputLangChange, 0, 0, nullptr, &result);
    EXPECT_EQ(h.log.Named("Pointer::SetTextInput"), std::vector<std::string>{"Pointer::SetTextInput(true)"});
}

TEST(Ime, EditingEventsBecomeCompositionMessagesCarryingTheirText)
{
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::snprintf(e.edit.text, sizeof e.edit.text, "\xE4\xB8\xAD");   // U+4E2D
    std::vector<SWindowMessage> m;
    SSdlWindow::TranslateEvent(e, &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, wm::kImeComposition);
    EXPECT_EQ(m[0].lParam, kGcsCompStr);
    ASSERT_NE(m[0].data, nullptr);
    EXPECT_EQ(m[0].data->text, "\xD6\xD0");   // in the game's code page
    e.edit.text[0] = '\0';
    SSdlWindow::TranslateEvent(e, &m);
    EXPECT_EQ(m.back().message, wm::kImeEndComposition);
}

TEST(Ime, CompositionTextTravelsInsideTheRecord)
{
    ShellTestHost h;
    h.multiThread = true;
    SAppShell shell(h);
    auto data = std::make_shared<SMessageData>();
    data->text = "first";
    int64_t result = 0;
    shell.HandleMessage(wm::kImeComposition, 0, kGcsCompStr, data.get(), &result);
    // What the window holds later is not what the record carries.
    data->text = "second";
    auto records = h.TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 12u);
    ASSERT_NE(records[0].text, nullptr);
    EXPECT_EQ(*records[0].text, "first");
    EXPECT_TRUE(shell.HandleInput(records[0]));
    ASSERT_EQ(h.ui->scriptCalls.size(), 1u);
    EXPECT_EQ(h.ui->scriptCalls[0].path, "IME.UpdateInput");
    EXPECT_EQ(h.ui->scriptCalls[0].args, std::vector<std::string>{"first"});
    // A record the ring cannot take frees its text (the leak checker of this
    // build would report it otherwise).
    h.ringFull = true;
    shell.HandleMessage(wm::kImeComposition, 0, kGcsCompStr, data.get(), &result);
    EXPECT_TRUE(h.TakeRecords().empty());
}

TEST(Ime, ResultStringsAndNotifications)
{
    ShellTestHost h;
    SAppShell shell(h);
    struct Case {
        const char* name;
        std::string result;
        std::vector<std::string> inputs;
    };
    const std::vector<Case> cases = {
        // Single-byte and double-byte characters mixed: one character input
        // per character, in order.
        {"mixed", "a\xD6\xD0z",
         {"IUiManager::OnInput(2,97)", "IUiManager::OnInput(2,20013)", "IUiManager::OnInput(2,122)"}},
        // A lead byte whose second byte is missing is no character, and the
        // walk never steps over the end of the text.
        {"lone lead byte at the end", "a\xD6", {"IUiManager::OnInput(2,97)"}},
        {"lead byte before the end mark", std::string("a\xD6\0b", 4), {"IUiManager::OnInput(2,97)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.log.Clear();
        shell.Ime().CompositionRule(kGcsResultStr, c.result);
        EXPECT_EQ(h.log.Named("IUiManager::OnInput"), c.inputs);
    }
    int64_t result = 0;
    h.log.Clear();
    EXPECT_TRUE(shell.HandleMessage(wm::kImeNotify, 4, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(wm::kImeNotify, 7, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(wm::kImeNotify, 1, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(wm::kImeEndComposition, 0, 0, nullptr, &result));
    EXPECT_EQ(h.log.Named("IUiManager::DoString"),
              (std::vector<std::string>{"IUiManager::DoString('IME.Hide()')",
                                        "IUiManager::DoString('ChatWindow.Refresh()')",
                                        "IUiManager::DoString('IME.Hide()')"}));
    // An empty candidate list runs nothing.
    h.log.Clear();
    shell.Ime().CandidateList({}, 0, 9);
    EXPECT_TRUE(h.log.Calls().empty());
}

TEST(Ime, HostileTextsReachLuaAsData)
{
    for (bool multi : {false, true}) {
        for (const std::string& text : kHostileTexts) {
            SCOPED_TRACE(testing::Message() << multi << " " << text);
            zktest::LuaUi lua;
            ASSERT_TRUE(lua.Run("IME = {} "
                                "function IME.UpdateInput(s) composed = s end "
                                "function IME.UpdateResult(s) candidates = s end"));
            ShellTestHost h;
            h.realUi = lua.ui();
            h.multiThread = multi;
            SAppShell shell(h);
            SMessageData data;
            data.text = text;
            int64_t result = 0;
            shell.HandleMessage(wm::kImeComposition, 0, kGcsCompStr, &data, &result);
            for (SInputRecord& r : h.TakeRecords())
                shell.HandleInput(r);
            shell.Ime().CandidateList({text, "b"}, 0, 2);
            EXPECT_EQ(lua.Global("composed"), text);
            EXPECT_EQ(lua.Global("candidates"), "1." + text + "2.b");
        }
    }
}
