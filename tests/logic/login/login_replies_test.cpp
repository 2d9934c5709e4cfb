// The server's login messages (id 3) through the login states, the role
// list and the role requests with their local refusals.
#include "login/login_mgr.h"

#include <gtest/gtest.h>

#include "login/login_scene.h"
#include "tests/logic/login/login_mgr_test_util.h"
#include "tests/logic/login/login_scene_fake.h"

namespace {

using namespace logintest;

class LoginReplies : public LoginCore {
protected:
    void SetUp() override
    {
        LoginCore::SetUp();
        Texts()[114] = "bad name";        // code 8
        Texts()[597] = "server busy";     // code 10
        Texts()[2844] = "wait %s";        // code 19
        Texts()[115] = "d";
        Texts()[116] = "h";
        Texts()[117] = "m";
        Texts()[118] = "s";
    }

    // Drives the module into `state` through its real transitions.
    FakeConnection* Reach(int state)
    {
        if (state == 0)
            return nullptr;
        FakeConnection* conn = LogIn();
        if (state == 2)
            return conn;
        Deliver(Result(1));
        if (state == 6)
            return conn;
        Deliver(RoleList({{.name = "alice", .key = 1}, {.name = "bob", .key = 2}}));
        switch (state) {
        case 4:
            mgr->CreateRole("newbie", 0, 0, 0);
            break;
        case 5:
            mgr->DelRole("alice", "pw");
            break;
        case 7:
        case 8:
            mgr->SelectRole("alice");
            if (state == 8)
                mgr->BeginEnterGame();
            break;
        default:
            break;
        }
        EXPECT_EQ(state, mgr->GetLoginState());
        return conn;
    }
};

TEST_F(LoginReplies, MessageThreeByStateSubAndCode)
{
    struct Case {
        int state;
        Bytes msg;
        int wantState;
        const char* wantLog;
        bool keepsConnection;
    };
    const Case cases[] = {
        // Login result: any code but 1 first ends the loading screen's
        // panel and blur (0x81).
        {2, Result(1), 6, "LoginAccountRet 1;", true},
        {2, Result(18), 6, "EnterExc;StopLoad 129;LoginAccountRet 18;", true},
        {2, Result(7), 2, "StopLoad 129;LoginAccountRet 7;", true},
        {2, ResultWithParam(19, 60), 2, "StopLoad 129;LoginAccountRet 19;", true},
        {2, Result(19), 2, "", true},                       // code 19 without its parameter: ignored
        {2, Result(5), 0, "StopLoad 129;LoginAccountRet 5;", false},
        {2, Result(13), 0, "StopLoad 129;LoginAccountRet 13;", false},
        {2, Queue(4), 2, "", true},                          // other sub-messages: ignored
        {2, {3, 1}, 2, "", true},                            // too short for a code
        // Role screen.
        {3, Result(1), 3, "", true},
        {3, Result(8), 3, "ErrorMessage bad name;", true},
        {3, ResultWithParam(19, 7200), 3, "ErrorMessage wait 2h;", true},
        {3, Result(13), 0, "Disconnect 13;", false},         // not recoverable on the role screen
        {3, Result(18), 0, "Disconnect 18;", false},
        {7, Result(10), 3, "ErrorMessage server busy;", true},
        {7, Result(1), 7, "", true},
        // Create and delete answers.
        {4, Result(1), 6, "CreateRoleRet 1;", true},
        {4, Result(9), 3, "CreateRoleRet 9;", true},
        {4, Result(3), 0, "CreateRoleRet 3;Disconnect 3;", false},
        {5, Result(1), 6, "DelRoleRet 1;", true},
        {5, Result(12), 3, "DelRoleRet 12;", true},
        {5, Result(6), 0, "DelRoleRet 6;Disconnect 6;", false},
        // Queue.
        {6, Queue(5), 6, "OnQueueChge 5;", true},
        {6, Queue(1), 6, "", true},
        {6, {3, 2, 5, 0, 0}, 6, "", true},                  // a short queue message is ignored
        {6, Result(1), 6, "", true},
        // States without replies.
        {8, Result(1), 8, "", true},
        {0, Result(1), 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " sub " + std::to_string(c.msg[1]) + " code " +
                     std::to_string(c.msg.size() > 2 ? c.msg[2] : -1));
        mgr->CancelLogin();
        SSetServerConnection(nullptr);
        FakeConnection* conn = Reach(c.state);
        ClearLog();
        Deliver(c.msg);
        EXPECT_EQ(c.wantState, mgr->GetLoginState());
        EXPECT_EQ(c.wantLog, Log());
        if (conn != nullptr) {
            EXPECT_EQ(c.keepsConnection, CoreConnection() == conn);
            EXPECT_EQ(c.keepsConnection ? 0 : 1, conn->closes);
        }
    }
}

TEST_F(LoginReplies, FailedLoginForgetsTheStoredLogin)
{
    Reach(2);
    Deliver(Result(5));
    EXPECT_EQ("", mgr->GetAccount());
    EXPECT_FALSE(mgr->HasPassword());
    mgr->CheckAutoLogin();
    EXPECT_EQ(0, mgr->GetResumeMode());
}

// The scripts hear a refusal only as its code: the game log keeps its
// meaning, the string table's text where it has one.
TEST_F(LoginReplies, RefusalsReachTheGameLogWithTheirText)
{
    struct Case {
        int state;
        Bytes msg;
        std::vector<std::string> wantLines;
    };
    const Case cases[] = {
        {2, Result(1), {}},
        {2, Result(18), {}},
        {2, Result(8), {"Login refused: code 8 (bad name)"}},
        {2, ResultWithParam(19, 7200), {"Login refused: code 19 (wait 2h)"}},
        {2, Result(13), {"Login refused: code 13"}},          // no text for 13
        {2, Result(5), {"Login refused: code 5"}},            // a row the table lacks
        {2, Result(200), {"Login refused: code 200"}},        // beyond the code texts
        {3, Result(10), {}},                                  // shown to the player as an error message
        {3, Result(13), {"Connection dropped: code 13"}},
        {7, Result(8), {}},
        {5, Result(6), {"Connection dropped: code 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " code " + std::to_string(c.msg[2]));
        mgr->CancelLogin();
        SSetServerConnection(nullptr);
        Reach(c.state);
        {
            std::lock_guard<std::mutex> hold(GameLogLock());
            GameLog().clear();
        }
        Deliver(c.msg);
        std::lock_guard<std::mutex> hold(GameLogLock());
        EXPECT_EQ(c.wantLines, GameLog());
    }
}

TEST_F(LoginReplies, WaitTextFormatFromTheTableIsChecked)
{
    // A string-table text with more conversions than the one time text is
    // shown as it stands, never handed to printf.
    Texts()[2844] = "%s %s %n";
    Reach(3);
    ClearLog();
    Deliver(ResultWithParam(19, 60));
    EXPECT_EQ("ErrorMessage %s %s %n;", Log());
}

TEST_F(LoginReplies, SevenRecordsKeepFiveLargestKeyFirstWrapping)
{
    Reach(6);
    ClearLog();
    std::vector<RoleRec> recs;
    const uint32_t keys[7] = {5, 9, 30, 2, 30, 40, 1};   // the 6th and 7th are beyond the five kept
    for (int i = 0; i < 7; ++i)
        recs.push_back({.name = "r" + std::to_string(i), .key = keys[i]});
    Deliver(RoleList(recs, 7, 1, 12, 0, 0x01020304));
    ASSERT_EQ(3, mgr->GetLoginState());
    ASSERT_EQ(5, mgr->GetRoleCount());
    // Among the kept records 2 and 4 share the largest key; the later wins.
    const char* want[5] = {"r4", "r0", "r1", "r2", "r3"};
    const int wantIndex[5] = {4, 0, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(want[i], mgr->GetRole(i).RoleName);
        EXPECT_EQ(wantIndex[i], mgr->GetRole(i).listIndex);
    }
    EXPECT_EQ(0x01020304u, mgr->GetSvrId());
    EXPECT_EQ(12, mgr->GetTotalRoleCnt());
    EXPECT_EQ("LoginRoleList #5 0;", Log());
    EXPECT_EQ(1, mgr->GetSceneView());
}

TEST_F(LoginReplies, RoleRecordFields)
{
    Reach(6);
    RoleRec r{.name = "hero", .flags = 0x1F, .prof = 4, .level = 99, .face = 7, .lastMap = -2,
              .color = 0x80FF0000u, .element = 3, .key = 1, .stateByte = 6};
    Deliver(RoleList({r, {.name = "none", .flags = 0x02, .element = 255}}));
    const SClientRoleInfo& a = mgr->GetRole(0);
    EXPECT_STREQ("hero", a.RoleName);
    EXPECT_EQ(1u, a.FobidChat);
    EXPECT_EQ(1u, a.Freeze);
    EXPECT_EQ(1, a.sex);
    EXPECT_EQ(3u, a.Rename);
    EXPECT_EQ(4, a.Prof);
    EXPECT_EQ(99, a.Level);
    EXPECT_EQ(7, a.Face);
    EXPECT_EQ(-2, a.LastMapTemplateId);
    EXPECT_EQ(0x80FF0000u, a.modelColor);
    EXPECT_EQ(3, a.element);
    EXPECT_EQ(6, a.stateByte);
    EXPECT_EQ(1, a.figureParts[0]);
    EXPECT_EQ(24, a.figureParts[23]);
    EXPECT_STREQ("", a.DestroyTime);
    const SClientRoleInfo& b = mgr->GetRole(1);
    EXPECT_EQ(-1, b.element);
    EXPECT_EQ(0u, b.FobidChat);
    EXPECT_EQ(1u, b.Freeze);
    EXPECT_EQ(0u, b.Rename);
}

TEST_F(LoginReplies, DestroyTimeTexts)
{
    struct Case {
        uint32_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {1000, "1h"}, {3600, "1h"}, {86400, "24h"}, {86401, "1d"}, {3 * 86400 + 5, "3d"}, {0, "1h"},
        {0xFFFFFFFFu, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.text, SRoleDestroyTimeText(c.seconds));
    }
    // And as the role list writes it.
    Reach(6);
    Deliver(RoleList({{.name = "old", .destroySeconds = 86401}}));
    EXPECT_STREQ("1d", mgr->GetRole(0).DestroyTime);
}

TEST_F(LoginReplies, NameWithoutNulIsCutToSixteen)
{
    Reach(6);
    Deliver(RoleList({{.name = "", .nameWithoutNul = true}}));
    ASSERT_EQ(1, mgr->GetRoleCount());
    EXPECT_EQ(std::string(16, 'x'), mgr->GetRole(0).RoleName);
}

TEST_F(LoginReplies, RoleCountBeyondTheBytesIsIgnoredWhole)
{
    Reach(6);
    ClearLog();
    // Three records announced, two present.
    Deliver(RoleList({{.name = "a"}, {.name = "b"}}, 3, 0));
    EXPECT_EQ(6, mgr->GetLoginState());
    EXPECT_EQ(0, mgr->GetRoleCount());
    EXPECT_EQ(1, mgr->GetCanCreateRole());
    EXPECT_EQ("", Log());
    // A header cut short.
    Deliver({3, 0, 1, 1, 0});
    EXPECT_EQ(6, mgr->GetLoginState());
    // Ten announced, five present: five is all the client keeps, so it fits.
    Bytes five = RoleList({{.name = "a"}, {.name = "b"}, {.name = "c"}, {.name = "d"}, {.name = "e"}}, 10);
    Deliver(five);
    EXPECT_EQ(3, mgr->GetLoginState());
    EXPECT_EQ(5, mgr->GetRoleCount());
}

TEST_F(LoginReplies, EmptyRoleListPreparesNoScene)
{
    Reach(6);
    ClearLog();
    Deliver(RoleList({}));
    EXPECT_EQ(3, mgr->GetLoginState());
    EXPECT_EQ(0, mgr->GetSceneView());
    EXPECT_EQ("LoginRoleList #0 0;", Log());
}

TEST_F(LoginReplies, CreateRoleLocalRefusals)
{
    FakeConnection* conn = Reach(3);
    const size_t sentBefore = conn->sent.size();
    struct Case {
        const char* name;
        int prof;
        int sex;
        const char* wantLog;
    };
    const Case cases[] = {
        {"", 0, 0, "CreateRoleRet 8;"},
        {"agmx", 0, 0, "CreateRoleRet 8;"},                 // refused by the name list
        {"verybad", 0, 0, "CreateRoleRet 8;"},              // refused by the general list
        {"seventeen_chars_x", 0, 0, "CreateRoleRet 8;"},    // longer than 16
        {"fine", 5, 0, ""},                                 // profession out of range: nothing
        {"fine", 0, 2, ""},                                 // sex out of range: nothing
        {"fine", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        mgr->CreateRole(c.name, c.prof, c.sex, 0);
        EXPECT_EQ(c.wantLog, Log());
        EXPECT_EQ(3, mgr->GetLoginState());
    }
    EXPECT_EQ(sentBefore, conn->sent.size());

    // Without the create permission even a good name is refused with 9.
    Deliver(RoleList({{.name = "alice"}}, -1, 0));
    ClearLog();
    mgr->CreateRole("fine", 0, 0, 0);
    EXPECT_EQ("CreateRoleRet 9;", Log());
    EXPECT_EQ(3, mgr->GetLoginState());
    EXPECT_EQ(sentBefore, conn->sent.size());

    // With it, the request goes out (choices are sent one-based).
    Deliver(RoleList({{.name = "alice"}}, -1, 1));
    mgr->CreateRole("fine", 2, 1, 0, 1, 2);
    EXPECT_EQ(4, mgr->GetLoginState());
    ASSERT_EQ(sentBefore + 1, conn->sent.size());
    const Bytes& req = conn->sent.back();
    ASSERT_EQ(24u, req.size());
    EXPECT_EQ(2, req[0]);
    EXPECT_EQ(1, req[1]);
    EXPECT_EQ(2, req[2]);
    EXPECT_EQ(1, req[3]);
    EXPECT_EQ(2, req[4]);   // hair style 1 + 1
    EXPECT_EQ(3, req[5]);   // hair colour 2 + 1
    EXPECT_EQ(1, req[6]);   // face 0 + 1
    EXPECT_STREQ("fine", reinterpret_cast<const char*>(&req[7]));
}

TEST_F(LoginReplies, DeleteRoleLocalRefusals)
{
    // Destruction already pending: refused with 9, the connection stays.
    FakeConnection* conn = Reach(3);
    Deliver(RoleList({{.name = "alice", .destroySeconds = 500}, {.name = "bob"}}));
    ClearLog();
    mgr->DelRole("alice", "pw");
    EXPECT_EQ("DelRoleRet 9;", Log());
    EXPECT_EQ(3, mgr->GetLoginState());
    EXPECT_EQ(CoreConnection(), conn);
    // A name not in the list: nothing.
    ClearLog();
    mgr->DelRole("carol", "pw");
    EXPECT_EQ("", Log());

    struct Case {
        const char* label;
        std::string password;
    };
    const Case cases[] = {{"no password", ""}, {"password of 256", std::string(256, 'p')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mgr->CancelLogin();
        SSetServerConnection(nullptr);
        FakeConnection* cn = Reach(3);
        ClearLog();
        mgr->DelRole("bob", c.password.c_str());
        EXPECT_EQ("DelRoleRet 6;Disconnect 6;", Log());
        EXPECT_EQ(0, mgr->GetLoginState());
        EXPECT_EQ(nullptr, CoreConnection());
        EXPECT_EQ(1, cn->closes);
    }

    // 255 characters is the longest that is sent.
    mgr->CancelLogin();
    SSetServerConnection(nullptr);
    FakeConnection* cn = Reach(3);
    mgr->DelRole("bob", std::string(255, 'p').c_str());
    EXPECT_EQ(5, mgr->GetLoginState());
    ASSERT_FALSE(cn->sent.empty());
    EXPECT_EQ(275u, cn->sent.back().size());
    EXPECT_EQ(2, cn->sent.back()[1]);
}

TEST_F(LoginReplies, RequestsWithoutAConnectionChangeNothing)
{
    Reach(3);
    SSetServerConnection(nullptr);
    mgr->CreateRole("fine", 0, 0, 0);
    EXPECT_EQ(3, mgr->GetLoginState());
    mgr->DelRole("alice", "pw");
    EXPECT_EQ(3, mgr->GetLoginState());
    mgr->SelectRole("alice");
    EXPECT_EQ(3, mgr->GetLoginState());
}

TEST_F(LoginReplies, SelectRoleAndPages)
{
    FakeConnection* conn = Reach(3);
    Deliver(RoleList({{.name = "alice"}, {.name = "bob"}}, -1, 1, 10, 0));
    mgr->SelectRole("Alice");   // lookups are case-sensitive
    EXPECT_EQ(3, mgr->GetLoginState());
    mgr->SelectRole("");
    EXPECT_EQ(3, mgr->GetLoginState());

    const size_t before = conn->sent.size();
    // Ten roles: pages 0, 1 and 2 exist; the current page is not asked again.
    for (int page : {-1, 0, 1, 2, 3})
        mgr->SwitchRoleList(page);
    ASSERT_EQ(before + 2, conn->sent.size());
    EXPECT_EQ((Bytes{2, 4, 1}), conn->sent[before]);
    EXPECT_EQ((Bytes{2, 4, 2}), conn->sent[before + 1]);

    mgr->SelectRole("bob");
    EXPECT_EQ(7, mgr->GetLoginState());
    ASSERT_EQ(19u, conn->sent.back().size());
    EXPECT_EQ(3, conn->sent.back()[1]);
    EXPECT_STREQ("bob", reinterpret_cast<const char*>(&conn->sent.back()[2]));
}

TEST_F(LoginReplies, RenameAnswerComesBeforeTheList)
{
    FakeConnection* conn = Reach(3);
    mgr->Rename(2, "x");    // out of range: nothing
    mgr->Rename(-1, "x");
    const size_t before = conn->sent.size();
    // The list shows bob (the larger key) first.
    mgr->Rename(1, "newalice");
    ASSERT_EQ(before + 1, conn->sent.size());
    const Bytes& req = conn->sent.back();
    ASSERT_EQ(36u, req.size());
    EXPECT_STREQ("alice", reinterpret_cast<const char*>(&req[2]));
    EXPECT_STREQ("newalice", reinterpret_cast<const char*>(&req[19]));
    EXPECT_EQ(3, mgr->GetLoginState());
    ClearLog();
    Deliver(RoleList({{.name = "newalice"}}));
    EXPECT_EQ("OnRenameDone;LoginRoleList #1 0;", Log());
    ClearLog();
    Deliver(RoleList({{.name = "newalice"}}));
    EXPECT_EQ("LoginRoleList #1 0;", Log());
}

TEST_F(LoginReplies, DoubleClickOnARoleModel)
{
    scenetest::RecordingWorld world;
    mgr->GetScene().SetWorld(&world);
    struct Unset {
        SLoginScene& scene;
        ~Unset() { scene.SetWorld(nullptr); }
    } unset{mgr->GetScene()};
    FakeConnection* conn = Reach(6);
    // bob (the larger key) stands in slot 0 and must be renamed first.
    Deliver(RoleList({{.name = "alice", .key = 1}, {.name = "bob", .flags = 1 << 3, .key = 2}}));
    const size_t sent = conn->sent.size();
    struct Case {
        int32_t picked;
        const char* wantLog;
        int wantState;
    };
    const Case cases[] = {
        {-1, "", 3},                 // nothing under the point
        {3, "", 3},                  // a slot without a role
        {0, "OnRenameNeed;", 3},
        {1, "", 7},                  // alice is selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        world.pickedSlot = c.picked;
        ClearLog();
        mgr->MouseDBClick(10, 20);
        EXPECT_EQ(c.wantLog, Log());
        EXPECT_EQ(c.wantState, mgr->GetLoginState());
    }
    ASSERT_EQ(sent + 1, conn->sent.size());
    EXPECT_STREQ("alice", reinterpret_cast<const char*>(&conn->sent.back()[2]));
    // Out of the role screen a double click selects nothing.
    world.pickedSlot = 1;
    mgr->MouseDBClick(10, 20);
    EXPECT_EQ(sent + 1, conn->sent.size());
}

TEST_F(LoginReplies, ShowLoginAccountUnlessBackToRoleList)
{
    mgr->ShowLoginAccount();
    EXPECT_EQ("OnShowAccount;", Log());
    ClearLog();
    mgr->SetLoginMode(kLoginModeRoleList);
    mgr->ShowLoginAccount();
    EXPECT_EQ("", Log());
}

} // namespace
