// Statuses as the scripts reach them through client_all: iterating a
// character's list while statuses come and go, the status module's one
// description, and what the getters give for templates with and without a
// row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/status_table.h"
#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/world/world_fixture.h"
#include "tolua++.h"
#include "world/npc/npc.h"
#include "world/status/status.h"

namespace {

// Template 1 lasts 30 with an icon and texts; 2 has no icon and lasts 0.
const std::vector<worldtest::Named> kTemplates = {
    {{"status_name", "Shield"}, {"status_icon", "shield.png"}, {"status_persist", "30"}, {"status_manual", "1"},
     {"status_processbar", "-1"}, {"status_extra_param_0", "7"}, {"status_desc", "Blocks"},
     {"status_custom_desc", "Custom"}},
    {{"status_name", "Hidden"}, {"status_persist", "0"}, {"status_manual", "1"}, {"status_processbar", "-1"}},
};

class StatusBind : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        ASSERT_EQ(1, SCreateStatusPool(0));
        SResetStatusSerial();
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kNpcStatusName), gStatusTemplateSetCreator, kTemplates));
        mgr = std::make_unique<SStatusMgr>();
        npc = PoolNpc(false, 21);
        ASSERT_NE(npc, nullptr);
        npcs->m_ids[21] = npc->m_nIndex;
        ASSERT_EQ(client_all_open(L()), 1);
        // The module publishes itself as the scripts' StatusMgr.
        ASSERT_TRUE(mgr->Init());
        tolua_pushusertype(L(), &npc->m_statuses, "SNpcStatusList");
        lua_setglobal(L(), "list");
    }
    void TearDown() override
    {
        if (npc != nullptr)
            npc->m_statuses.Clear();
        mgr.reset();
        WorldTest::TearDown();
        g_StatusPool.Free();
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    SStatus* Add(int32_t id, int32_t templateId)
    {
        SStatus* status = npc->m_statuses.AddIfAbsent(id, templateId);
        EXPECT_NE(status, nullptr) << id;
        return status;
    }

    std::unique_ptr<SStatusMgr> mgr;
    SNpc* npc = nullptr;
};

// A status removed while the scripts iterate is never handed out, and the
// ones still held are each handed out once.
TEST_F(StatusBind, IterationSurvivesRemovals)
{
    for (int32_t id = 1; id <= 5; ++id)
        Add(id, 1);
    EXPECT_EQ(Eval("list:BeginInterator() return list:NextIterator():GetID(), list:NextIterator():GetID()"), "1|2");
    // The status handed out last, one handed out before and one still ahead.
    ASSERT_TRUE(npc->m_statuses.Remove(2));
    ASSERT_TRUE(npc->m_statuses.Remove(1));
    ASSERT_TRUE(npc->m_statuses.Remove(4));
    EXPECT_EQ(Eval("return list:NextIterator():GetID()"), "3");
    Add(6, 2);
    EXPECT_EQ(Eval("return list:NextIterator():GetID(), list:NextIterator():GetID(), list:NextIterator()"),
              "5|6|nil");
    // A second BeginInterator restarts from the first status.
    npc->m_statuses.Clear();
    Add(7, 1);
    Add(8, 1);
    EXPECT_EQ(Eval("list:BeginInterator() list:NextIterator() list:BeginInterator() return list:NextIterator():GetID()"),
              "7");
}

TEST_F(StatusBind, GettersAndTheOneDescription)
{
    SStatus* held = Add(-1000, 1);
    ASSERT_NE(held, nullptr);
    held->elapsed = 12;
    SStatus* still = Add(9, 2);
    ASSERT_NE(still, nullptr);
    still->elapsed = 5;
    EXPECT_EQ(Eval("list:BeginInterator() a = list:NextIterator() b = list:NextIterator() return a:GetID()"),
              "4294966296");
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return a:GetPersist(), a:GetTotalPersist(), a:GetTempID()", "18|30|1"},
        // status_persist 0 or below is given unchanged.
        {"return b:GetPersist(), b:GetTotalPersist()", "0|0"},
        {"return a:GetParam(0), a:GetParam(3), a:GetParam(-1)", "7|0|0"},
        {"return a:GetIcon(), a:GetDesc(), a:GetCustomDesc(), a:GetName()", "shield.png|Blocks|Custom|Shield"},
        // A row without the texts gives empty texts.
        {"return b:GetIcon(), b:GetName()", "|Hidden"},
        {"return StatusMgr:GetDescStatus(0), StatusMgr:GetDescStatus(-1)", "nil|nil"},
        // Without a row: nil for icon and descriptions, "" for the name.
        {"local d = StatusMgr:GetDescStatus(99) return d:GetIcon(), d:GetDesc(), d:GetCustomDesc(), d:GetName()",
         "nil|nil|nil|"},
        {"local d = StatusMgr:GetDescStatus(1) local e = StatusMgr:GetDescStatus(2) "
         "return tostring(rawequal(d, e)), d:GetTempID(), d:GetID(), d:GetCurPileCount(), d:GetPersist()",
         "true|2|0|0|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

} // namespace
