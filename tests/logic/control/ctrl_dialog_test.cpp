// Dialogue replies and the capture of special input: the requests the
// server gets, the pace of captured input, and the act script an automatic
// run leaves for its next dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logic/control/ctrl_mouse_fixture.h"

namespace {

using mousetest::MouseTest;
using Sends = std::vector<std::string>;

TEST_F(MouseTest, CapturedInputIsPacedByTheInterval)
{
    ctrl.BeginCatchUserInput(7, 500);
    EXPECT_EQ(Events(), "BeginSpecailInput(7);");
    EXPECT_EQ(ctrl.catchKind, 7);
    EXPECT_EQ(ctrl.catchTime, kNow);

    // The capture's own start counts as the last input.
    ctrl.UserInput(7);
    EXPECT_EQ(Requests(), Sends{});

    Advance(500);
    ctrl.UserInput(7);
    EXPECT_EQ(Requests(), Sends{"ReqSpecialInput i7"});
    // 200 ms later: dropped, not queued.
    Advance(200);
    ctrl.UserInput(7);
    EXPECT_EQ(Requests(), Sends{});
    // 600 ms after the first: the second.
    Advance(400);
    ctrl.UserInput(7);
    EXPECT_EQ(Requests(), Sends{"ReqSpecialInput i7"});
    EXPECT_EQ(ctrl.catchTime, kNow + 1100);

    // Another kind sends nothing and leaves the time alone.
    Advance(1000);
    ctrl.UserInput(8);
    EXPECT_EQ(Requests(), Sends{});
    EXPECT_EQ(ctrl.catchTime, kNow + 1100);

    // A new capture replaces the running one.
    ctrl.BeginCatchUserInput(-3, 0);
    ctrl.UserInput(7);
    ctrl.UserInput(-3);
    ctrl.UserInput(-3);
    EXPECT_EQ(Requests(), (Sends{"ReqSpecialInput i-3", "ReqSpecialInput i-3"}));
    EXPECT_EQ(Events(), "BeginSpecailInput(-3);");

    // Ending raises its event even without a capture; kind 0 is then the
    // idle kind and is still forwarded at the pace.
    ctrl.EndCatchUserInput();
    ctrl.EndCatchUserInput();
    EXPECT_EQ(Events(), "EndSpecailInput();EndSpecailInput();");
    EXPECT_EQ(ctrl.catchKind, 0);
    ctrl.UserInput(0);
    EXPECT_EQ(Requests(), Sends{"ReqSpecialInput i0"});
}

TEST_F(MouseTest, PacingSurvivesTheClockWrap)
{
    plat::SetTestClock(0xFFFFFF00u, 1700000000);
    ctrl.BeginCatchUserInput(1, 500);
    Advance(499);  // past the wrap (256 ms to it), 499 ms on
    ctrl.UserInput(1);
    EXPECT_EQ(Requests(), Sends{});
    Advance(1);
    ctrl.UserInput(1);
    EXPECT_EQ(Requests(), Sends{"ReqSpecialInput i1"});
}

TEST_F(MouseTest, DialogueRepliesAndClosing)
{
    ctrl.ResponseDialogInput("yes, 1");
    EXPECT_EQ(Requests(), Sends{"DiaInput syes, 1"});
    EXPECT_EQ(log.Named("FaceLastDialogNpc").size(), 1u);

    ctrl.ReqCloseCurDlg();
    EXPECT_EQ(Requests(), Sends{"CloseDlg"});

    // Closing needs no avatar; answering does.
    log.Clear();
    world.avatar = -1;
    ctrl.ReqCloseCurDlg();
    ctrl.ResponseDialogInput("no");
    EXPECT_EQ(Requests(), Sends{"CloseDlg"});
    EXPECT_EQ(log.Count("FaceLastDialogNpc"), 0u);

    // Without a connection nothing goes out and nothing fails.
    SSetServerConnection(nullptr);
    ctrl.ReqCloseCurDlg();
    EXPECT_EQ(Requests(), Sends{});
}

TEST_F(MouseTest, AutoActScriptRunsOnceInARun)
{
    ASSERT_TRUE(SGetScriptEnv()->DoString("runs = 0"));
    ctrl.actScript = "runs = runs + 1";

    // Outside an automatic run the text waits.
    EXPECT_EQ(ctrl.TriggerAutoActScript(), 0);
    EXPECT_EQ(ctrl.actScript, "runs = runs + 1");

    ctrl.autoPathing = 1;
    EXPECT_EQ(ctrl.TriggerAutoActScript(), 1);
    EXPECT_EQ(ctrl.TriggerAutoActScript(), 0);
    EXPECT_EQ(ctrl.actScript, "");
    ASSERT_TRUE(SGetScriptEnv()->DoString("probe = runs"));
    lua_State* L = SGetScriptEnv()->GetLuaState();
    lua_getglobal(L, "probe");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_pop(L, 1);

    // A broken script still counts as run and is not tried again.
    ctrl.actScript = "error('broken')";
    EXPECT_EQ(ctrl.TriggerAutoActScript(), 1);
    EXPECT_EQ(ctrl.actScript, "");
}

} // namespace
