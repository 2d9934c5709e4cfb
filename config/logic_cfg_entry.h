#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/logic_cfg.h"

// Internal parts of the manager, shared by its handles and the updater.

class SLogicCfgReader;

// One registered table. Shared between the registry and every handle on it,
// so a handle that outlives its registration (or the manager) still points
// at a live entry.
//
// The lock guards the version switch and the reader list; it is taken by
// the writer, by Sync and by making or releasing a reader, never by GetCfg.
struct SLogicCfgEntry {
    SLogicCfgEntry() = default;
    SLogicCfgEntry(const SLogicCfgEntry&) = delete;
    SLogicCfgEntry& operator=(const SLogicCfgEntry&) = delete;
    // The last owner (registry or handle) drops the entry's version.
    ~SLogicCfgEntry()
    {
        if (ILogicCfg* cur = current.load(std::memory_order_relaxed))
            cur->Release();
    }

    std::mutex lock;
    // The current version; the entry holds one reference on it.
    std::atomic<ILogicCfg*> current{nullptr};
    // Live readers.
    std::atomic<int32_t> readerCount{0};
    // Live readers whose seen version is the current one (and not null).
    std::atomic<int32_t> syncedCount{0};
    int32_t stage = 0;
    ILogicCfgCreator* creator = nullptr;
    std::string name;
    // Every live reader, so the synced count can be recounted whenever the
    // current version changes.
    std::vector<SLogicCfgReader*> readers;

    // Installs `version` (the entry takes over the caller's reference) and
    // returns the replaced one (the caller takes over that reference).
    // Recounts the synced readers. Call with the lock held.
    ILogicCfg* InstallLocked(ILogicCfg* version);
    // Takes a reference on the current version (null when none).
    ILogicCfg* AcquireCurrent();
};

class SLogicCfgReader : public SZenkarObject<ILogicCfgReader> {
public:
    explicit SLogicCfgReader(std::shared_ptr<SLogicCfgEntry> entry);

    ILogicCfg* GetCfg() override { return m_pSeen; }
    bool HasChanged() override;
    void Sync() override;

    // Read under the entry's lock by InstallLocked.
    ILogicCfg* SeenLocked() const { return m_pSeen; }

protected:
    ~SLogicCfgReader() override;

private:
    ILogicCfg* m_pSeen = nullptr;  // holds a reference
    std::shared_ptr<SLogicCfgEntry> m_entry;
};

class SLogicCfgWriter : public SZenkarObject<ILogicCfgWriter> {
public:
    explicit SLogicCfgWriter(std::shared_ptr<SLogicCfgEntry> entry) : m_entry(std::move(entry)) {}

    void Begin() override;
    bool Commit() override;
    bool AllSynced() override;
    bool ReleaseOld() override;
    bool Rollback() override;

protected:
    ~SLogicCfgWriter() override;

private:
    std::shared_ptr<SLogicCfgEntry> m_entry;
    ILogicCfg* m_pNew = nullptr;  // built by Begin, not yet installed
    ILogicCfg* m_pOld = nullptr;  // replaced by Commit, kept for Rollback
};
