// The dialogue module: its scripts from the dialogue bundle, and the
// dialogue messages 127/3 to 127/6 shown through DiagEnv.
#include <string>

#include <gtest/gtest.h>

#include "player/player.h"
#include "tests/logic/task/task_mgr_fixture.h"

namespace {

using tasktest::Bytes;

// Builders for the dialogue sub-messages; each starts from Sub with its sub-id and appends fields
// through the fixture's Put helpers.
class DialogueTest : public tasktest::TaskWorld {
protected:
    // Two 32-bit values, then the text, then each option as its own text. cutLastNul drops the
    // final byte so the last text runs off the end of the message.
    static Bytes Fix(uint32_t a, uint32_t b, const std::string& text, std::vector<std::string> options,
                     bool cutLastNul = false)
    {
        Bytes m = Sub(kTaskSubFixDlg);
        Put32(m, a);
        Put32(m, b);
        PutText(m, text);
        for (const std::string& o : options)
            PutText(m, o);
        if (cutLastNul)
            m.pop_back();
        return m;
    }
    // The signed value travels as its 16-bit pattern; the script still sees -2 as -2.
    static Bytes Say(int16_t v, const std::string& text)
    {
        Bytes m = Sub(kTaskSubSayDlg);
        Put16(m, static_cast<uint16_t>(v));
        PutText(m, text);
        return m;
    }
    // Value, string-table id, then any number of argument texts.
    static Bytes SayStr(int16_t v, uint16_t id, std::vector<std::string> args)
    {
        Bytes m = Sub(kTaskSubSayStrDlg);
        Put16(m, static_cast<uint16_t>(v));
        Put16(m, id);
        for (const std::string& a : args)
            PutText(m, a);
        return m;
    }
};

TEST_F(DialogueTest, FixedDialogueWithOptions)
{
    SPlayer* me = MakeMe();
    // Options reach the script as a 1-based table in the event's last field. A message whose text
    // or last option lacks its end is refused with 0, as are an 8-byte head with no text and a
    // 7-byte head.
    struct {
        const char* name;
        Bytes msg;
        int result;
        std::vector<std::string> events;
    } cases[] = {
        {"text ends the message", Fix(7, 1, "Hello", {}), 1, {"DiagEnv.ShowFixDlg {} nil 7 Hello 1 {}"}},
        {"two options", Fix(7, 1, "Hello", {"Yes", "No"}), 1, {"DiagEnv.ShowFixDlg {} nil 7 Hello 1 {1=Yes,2=No}"}},
        {"empty option", Fix(7, 1, "Hello", {""}), 1, {"DiagEnv.ShowFixDlg {} nil 7 Hello 1 {1=}"}},
        {"option cut by the end", Fix(7, 1, "Hello", {"Yes", "No"}, true), 0, {}},
        {"text cut by the end", Fix(7, 1, "Hello", {}, true), 0, {}},
        {"no text at all", Sub(kTaskSubFixDlg, Bytes(8, 0)), 0, {}},
        {"short head", Sub(kTaskSubFixDlg, Bytes(7, 0)), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        EXPECT_EQ(Msg(c.msg), c.result);
        EXPECT_EQ(Events(), c.events);
    }
    // B = 0 forgets the last dialogue partner before the call.
    me->LastDialogNpc = SPlayerDialogNpc{55, 3};
    ClearEvents();
    EXPECT_EQ(Msg(Fix(1, 0, "Bye", {})), 1);
    // -1 and 0 are the cleared partner values.
    EXPECT_EQ(me->LastDialogNpc.index, -1);
    EXPECT_EQ(me->LastDialogNpc.id, 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"DiagEnv.ShowFixDlg {} nil 1 Bye 0 {}"}));
}

// Without MakeMe there is no local player, so the fixed dialogue is refused and nothing is shown.
TEST_F(DialogueTest, FixedDialogueNeedsTheLocalPlayer)
{
    EXPECT_EQ(Msg(Fix(7, 1, "Hello", {})), 0);
    EXPECT_TRUE(Events().empty());
}

// Say and close need no player. Below, a text without its end and a value cut to one of its two
// bytes are both refused.
TEST_F(DialogueTest, SayAndCloseWithoutPlayer)
{
    EXPECT_EQ(Msg(Say(-2, "Good day")), 1);
    EXPECT_EQ(Msg(Sub(kTaskSubCloseDlg)), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"DiagEnv.ShowSayDlg {} -2 Good day", "OnDialogEvent.OnClose"}));
    ClearEvents();
    Bytes cut = Say(1, "No end");
    cut.pop_back();
    EXPECT_EQ(Msg(cut), 0);
    EXPECT_EQ(Msg(Sub(kTaskSubSayDlg, {1})), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(DialogueTest, StringTableFormatsAreChecked)
{
    // Two 1500-character arguments make 3000 characters, so the shown text stops at 2047.
    const std::string longArg(1500, 'x');
    // A missing argument formats as empty text and arguments past the fourth are ignored. A format
    // with %n, a star width, a number conversion or a fifth conversion is shown unformatted.
    struct {
        const char* name;
        std::string format;
        std::vector<std::string> args;
        std::string shown;  // empty: nothing shown
    } cases[] = {
        {"two texts joined", "%s-%s", {"Wolf", "Den"}, "Wolf-Den"},
        {"fewer texts than conversions", "%s and %s", {"Wolf"}, "Wolf and "},
        {"no texts", "%s!", {}, "!"},
        {"five texts, four read", "%s%s%s%s", {"a", "b", "c", "d", "e"}, "abcd"},
        {"%n is never run", "%s%n", {"Wolf"}, "%s%n"},
        {"a star width is never run", "%*d", {"Wolf"}, "%*d"},
        {"a number conversion on a text", "%d", {"Wolf"}, "%d"},
        {"a fifth conversion", "%s%s%s%s%s", {"a", "b", "c", "d"}, "%s%s%s%s%s"},
        {"over-long output is cut", "%s%s", {longArg, longArg}, std::string(2047, 'x')},
        {"no text for the id", "", {"Wolf"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Id 900 gets each case's format before the message asks for it; an empty format shows
        // nothing and is answered 0.
        tasktest::Strings()[900] = c.format;
        ClearEvents();
        EXPECT_EQ(Msg(SayStr(3, 900, c.args)), c.shown.empty() ? 0 : 1);
        EXPECT_EQ(Events(), c.shown.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"DiagEnv.ShowSayDlg {} 3 " + c.shown});
    }
    // A plain format here means the remaining checks can fail only on the message's shape.
    tasktest::Strings()[900] = "%s";
    Bytes cut = SayStr(3, 900, {"Wolf"});
    cut.pop_back();
    EXPECT_EQ(Msg(cut), 0) << "an argument text must end inside the message";
    // Three bytes cannot hold both 16-bit fields.
    EXPECT_EQ(Msg(Sub(kTaskSubSayStrDlg, {3, 0, 0x84})), 0) << "short head";
}

// ---------------------------------------------------------------- scripts

class DialogueScripts : public tasktest::TaskWorld {
protected:
    // The fixture does not start the module, so each test loads a bundle and then builds and inits
    // its own SClientDialogMgr.
    bool StartModule() const override { return false; }
    static void LoadDlgBundle(const std::vector<std::pair<std::string, std::string>>& files)
    {
        ASSERT_TRUE(tasktest::LoadBundle(kBundleDlg, files));
    }
    // Reads a global as Lua's tostring renders it, through the scratch global probe.
    std::string Global(const char* name)
    {
        Lua(std::string("probe = tostring(") + name + ")");
        lua_getglobal(L(), "probe");
        std::string s = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return s;
    }
};

// preload_c runs first, then numbered scripts in ascending order. 2 fails and is skipped, missing
// numbers are passed over and 5001 never runs, so seen ends as 1,17,5000.
TEST_F(DialogueScripts, NumberedScriptsRunInOrderMissingAndFailingSkipped)
{
    LoadDlgBundle({{"./scripts/dialogue/preload_c.lua", "seen = ''"},
                   {"./scripts/dialogue/1_c.lua", "seen = seen .. '1'"},
                   {"./scripts/dialogue/2_c.lua", "error('broken')"},
                   {"./scripts/dialogue/17_c.lua", "seen = seen .. ',17'"},
                   {"./scripts/dialogue/5000_c.lua", "seen = seen .. ',5000'"},
                   {"./scripts/dialogue/5001_c.lua", "seen = seen .. ',5001'"}});
    SClientDialogMgr dlg;
    ASSERT_TRUE(dlg.Init());
    EXPECT_EQ(Global("seen"), "1,17,5000");
    // The loader is gone again: a loose script is not found through it.
    EXPECT_FALSE(core->GetScriptEnv()->Dofile("./scripts/dialogue/1_c.lua"));
}

TEST_F(DialogueScripts, PreloadFailureFailsInit)
{
    {
        SClientDialogMgr dlg;
        EXPECT_FALSE(dlg.Init()) << "no bundle";
    }
    // A failing preload script fails Init even with the bundle present.
    LoadDlgBundle({{"./scripts/dialogue/preload_c.lua", "error('broken')"}});
    SClientDialogMgr dlg;
    EXPECT_FALSE(dlg.Init());
}

} // namespace
