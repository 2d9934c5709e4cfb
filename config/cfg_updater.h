#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "config/logic_cfg.h"

// Reloads a set of tables on a thread of its own: one writer per table,
// Begin and Commit, then waits until every reader of the table has synced
// and frees the old version. Cancel undoes the commits that no reader has
// moved to yet.
//
// The thread body, in passes 1 ms apart, over the set in name order:
//   pending   -> take a writer, Begin, Commit: committed, or failed
//   committed -> once every reader synced: ReleaseOld, released
// It ends when every table is released and RequestFinish was called, or on
// Cancel (after rolling back), or when the pack list cannot be reopened.
//
// Made with the reopen flag, the thread first initialises the process's
// pack manager again from "./paklist.txt" (no manager, or a failed Init,
// ends it at once) and shuts it down when it ends.
class SLogicCfgUpdater : public SZenkarObject<ILogicCfgUpdater> {
public:
    SLogicCfgUpdater(ILogicCfgMgr* mgr, int32_t reopenPackList);

    bool Start(const std::vector<std::string>& names) override;
    int32_t GetState(const char* name) override;
    bool AllCommitted() override;
    void RequestFinish() override;
    bool IsRunning() override;
    void Cancel() override;
    void Reset() override;

protected:
    ~SLogicCfgUpdater() override;

private:
    struct ReloadEntry {
        SSmtPtr<ILogicCfgWriter> writer;
        std::atomic<int32_t> state{kCfgReloadPending};
    };

    void ThreadBody();
    // One pass over the set; true when every entry was already released.
    bool RunPass();
    void RollbackAll();

    std::unique_ptr<SThreadHelper<SLogicCfgUpdater>> m_thread;
    // Built before the thread starts and left alone while it runs.
    std::map<std::string, std::unique_ptr<ReloadEntry>> m_set;
    std::atomic<int32_t> m_bCancel{0};
    const int32_t m_bReopen;
    std::atomic<int32_t> m_bFinish{0};
    std::atomic<int32_t> m_bRunning{0};
    // The updater keeps its manager alive while it exists.
    SSmtPtr<ILogicCfgMgr> m_mgr;
};

// Made by the manager's CreateUpdater; reference count 1, or null.
ILogicCfgUpdater* SCreateLogicCfgUpdater(ILogicCfgMgr* mgr, int32_t reopenPackList);
