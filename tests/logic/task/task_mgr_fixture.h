#pragma once
// The task module in the world objects' test world: the task and dialogue
// scripts come from bundles built by the test, the scripts log the task
// events, client messages are caught on a recording connection, and the
// string table holds the test's texts.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "config/res_bundle.h"
#include "config/task_tables.h"
#include "core/client_core.h"
#include "core/rpc_msg.h"
#include "pak/pack_archive.h"
#include "task/dialogue.h"
#include "task/task_mgr.h"
#include "tests/config/table_fixture.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/logic/world/world_fixture.h"

namespace tasktest {

using Bytes = std::vector<uint8_t>;

inline std::map<int32_t, std::string>& Strings()
{
    static std::map<int32_t, std::string> strings;
    return strings;
}
inline const char* StringText(int32_t id)
{
    const auto it = Strings().find(id);
    return it == Strings().end() ? nullptr : it->second.c_str();
}

// Loads a bundle into a slot; the paths are stored normalised, as the
// bundle writer stores them.
inline bool LoadBundle(int slot, const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<std::pair<std::string, std::string>> stored;
    for (const auto& [path, text] : files) {
        char norm[512];
        SNormalizePath(norm, sizeof norm, path.c_str(), 0);
        stored.emplace_back(norm, text);
    }
    return cfgtest::LoadBundle(slot, stored);
}

// The script tables the task module calls, logged like the world's events.
inline const std::string kTaskEventLogger = zktest::LuaEventLoggerScript(
    {"OnAppEvent", "TaskEnv", "DiagEnv", "OnDialogEvent", "OnPlayerEvent", "OnTaskEvent"});

class TaskWorld : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        Strings().clear();
        SClientCoreHooks hooks;
        hooks.stringResText = StringText;
        SSetClientCoreHooks(hooks);
        worldtest::WorldTest::SetUp();
        lua_State* L = core->GetScriptEnv()->GetLuaState();
        for (const char* type : {"STaskMgr", "SItem"})
            tolua_usertype(L, type);
        SSetServerConnection(&connection);
        if (StartModule()) {
            LoadQuestBundle(kTaskEventLogger);
            mgr = std::make_unique<STaskMgr>();
            ASSERT_TRUE(mgr->Init());
        }
        ClearEvents();
    }
    void TearDown() override
    {
        mgr.reset();
        SSetServerConnection(nullptr);
        SFreeAllFileBundles();
        worldtest::WorldTest::TearDown();
        SSetClientCoreHooks({});
    }
    virtual bool StartModule() const { return true; }

    static void LoadQuestBundle(const std::string& preload)
    {
        ASSERT_TRUE(LoadBundle(kBundleQuest, {{"./scripts/task/preload_c.lua", preload}}));
    }

    // The task table with rows given by column name (task id n = row n).
    bool TaskTable(const std::vector<worldtest::Named>& rows)
    {
        return tables.InstallTab(SCfgSlotOf(kTaskCfgName), gTaskCfgSetCreator, rows);
    }

    int Msg(const Bytes& m) { return mgr->OnMessage(m.data(), static_cast<uint32_t>(m.size())); }
    static Bytes Sub(uint8_t sub, Bytes body = {})
    {
        Bytes m{kMsgTask, sub};
        m.insert(m.end(), body.begin(), body.end());
        return m;
    }
    static void Put32(Bytes& b, uint32_t v)
    {
        uint8_t x[4];
        StoreLe32(x, v);
        b.insert(b.end(), x, x + 4);
    }
    static void Put16(Bytes& b, uint16_t v)
    {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void PutText(Bytes& b, const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }

    // The client messages sent since the last call.
    std::vector<Bytes> Sent()
    {
        std::vector<Bytes> out;
        for (const std::string& f : connection.frames)
            out.emplace_back(f.begin(), f.end());
        connection.frames.clear();
        return out;
    }
    // The named requests sent since the last call, as their names.
    std::vector<std::string> SentNames()
    {
        std::vector<std::string> out;
        for (const Bytes& m : Sent())
            if (m.size() >= kRpcHeaderBytes && m[0] == 0)
                out.emplace_back(reinterpret_cast<const char*>(m.data() + 1),
                                 strnlen(reinterpret_cast<const char*>(m.data() + 1), 32));
        return out;
    }

    zktest::RecordingConnection connection;
    std::unique_ptr<STaskMgr> mgr;
};

} // namespace tasktest
