#include "config/logic_cfg.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "config/cfg_updater.h"
#include "config/logic_cfg_entry.h"
#include "pak/pakfile.h"

ILogicCfgMgr* gLogicCfgMgr = nullptr;

namespace {

std::atomic<SCfgLogFn> gCfgLog{nullptr};

void LogLine(const std::string& line)
{
    if (SCfgLogFn fn = gCfgLog.load(std::memory_order_acquire))
        fn(line.c_str());
}

void ReleaseVersion(ILogicCfg* version)
{
    if (version)
        version->Release();
}

} // namespace

void SSetLogicCfgLog(SCfgLogFn fn)
{
    gCfgLog.store(fn, std::memory_order_release);
}

SCfgLogFn SGetLogicCfgLog() { return gCfgLog.load(std::memory_order_acquire); }

// ---------------------------------------------------------------- entry

ILogicCfg* SLogicCfgEntry::InstallLocked(ILogicCfg* version)
{
    ILogicCfg* replaced = current.load(std::memory_order_relaxed);
    int32_t synced = 0;
    if (version) {
        for (const SLogicCfgReader* r : readers)
            if (r->SeenLocked() == version)
                ++synced;
    }
    // Synced count first, then the version: a reader that sees the new
    // pointer never finds a stale count.
    syncedCount.store(synced, std::memory_order_release);
    current.store(version, std::memory_order_release);
    return replaced;
}

ILogicCfg* SLogicCfgEntry::AcquireCurrent()
{
    std::lock_guard<std::mutex> guard(lock);
    ILogicCfg* cur = current.load(std::memory_order_relaxed);
    if (cur)
        cur->AddRef();
    return cur;
}

// ---------------------------------------------------------------- reader

SLogicCfgReader::SLogicCfgReader(std::shared_ptr<SLogicCfgEntry> entry) : m_entry(std::move(entry))
{
    std::lock_guard<std::mutex> guard(m_entry->lock);
    m_entry->readers.push_back(this);
    m_entry->readerCount.fetch_add(1, std::memory_order_acq_rel);
    ILogicCfg* cur = m_entry->current.load(std::memory_order_relaxed);
    if (cur) {
        cur->AddRef();
        m_pSeen = cur;
        m_entry->syncedCount.fetch_add(1, std::memory_order_acq_rel);
    }
}

SLogicCfgReader::~SLogicCfgReader()
{
    ILogicCfg* seen = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_entry->lock);
        auto& list = m_entry->readers;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == this) {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
        m_entry->readerCount.fetch_sub(1, std::memory_order_acq_rel);
        // A reader that goes while it counts as synced takes itself out of
        // the count too, so the others still decide when the old version
        // may go.
        if (m_pSeen && m_pSeen == m_entry->current.load(std::memory_order_relaxed))
            m_entry->syncedCount.fetch_sub(1, std::memory_order_acq_rel);
        seen = m_pSeen;
        m_pSeen = nullptr;
    }
    ReleaseVersion(seen);
}

bool SLogicCfgReader::HasChanged()
{
    return m_pSeen != m_entry->current.load(std::memory_order_acquire);
}

void SLogicCfgReader::Sync()
{
    if (!HasChanged())
        return;
    ILogicCfg* dropped = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_entry->lock);
        ILogicCfg* cur = m_entry->current.load(std::memory_order_relaxed);
        if (cur == m_pSeen)
            return;
        dropped = m_pSeen;
        m_pSeen = cur;
        if (cur) {
            cur->AddRef();
            m_entry->syncedCount.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    ReleaseVersion(dropped);
}

// ---------------------------------------------------------------- writer

SLogicCfgWriter::~SLogicCfgWriter()
{
    // Readers hold their own references, so what the writer still holds can
    // go with it.
    ReleaseVersion(m_pNew);
    ReleaseVersion(m_pOld);
}

void SLogicCfgWriter::Begin()
{
    ReleaseVersion(m_pNew);
    m_pNew = m_entry->creator ? m_entry->creator->Create() : nullptr;
    if (m_pNew)
        m_pNew->ReadFile();
}

bool SLogicCfgWriter::Commit()
{
    if (!m_pNew)
        return false;
    ILogicCfg* previous = m_entry->AcquireCurrent();
    const bool parsed = m_pNew->Parse(previous);
    ReleaseVersion(previous);
    if (!parsed) {
        ReleaseVersion(m_pNew);
        m_pNew = nullptr;
        return false;
    }
    ILogicCfg* replaced = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_entry->lock);
        replaced = m_entry->InstallLocked(m_pNew);
    }
    m_pNew = nullptr;
    // A second commit before the first old version was freed: that one is
    // no longer needed for a rollback, and readers keep their own hold.
    ReleaseVersion(m_pOld);
    m_pOld = replaced;
    return true;
}

bool SLogicCfgWriter::AllSynced()
{
    std::lock_guard<std::mutex> guard(m_entry->lock);
    return m_entry->syncedCount.load(std::memory_order_relaxed) ==
           m_entry->readerCount.load(std::memory_order_relaxed);
}

bool SLogicCfgWriter::ReleaseOld()
{
    if (m_pOld && AllSynced()) {
        ReleaseVersion(m_pOld);
        m_pOld = nullptr;
    }
    return true;
}

bool SLogicCfgWriter::Rollback()
{
    ILogicCfg* committed = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_entry->lock);
        if (m_entry->syncedCount.load(std::memory_order_relaxed) != 0)
            return false;
        if (!m_pOld)
            return true;
        // Readers that never moved see the old version again and count as
        // synced to it.
        committed = m_entry->InstallLocked(m_pOld);
        m_pOld = nullptr;
    }
    ReleaseVersion(committed);
    return true;
}

// ---------------------------------------------------------------- manager

namespace {

class SLogicCfgMgr : public SZenkarObject<ILogicCfgMgr> {
public:
    bool Register(const char* name, ILogicCfgCreator* creator, int32_t stage) override;
    void Unregister(const char* name) override;
    ILogicCfgReader* GetReader(const char* name) override;
    ILogicCfgWriter* GetWriter(const char* name) override;
    ILogicCfgUpdater* CreateUpdater(int32_t reopenPackList) override;
    bool LoadAll() override;
    uint64_t GetMemSize() override;
    void ReleaseAll() override;

protected:
    ~SLogicCfgMgr() override { ReleaseAll(); }

private:
    std::shared_ptr<SLogicCfgEntry> Find(const char* name);
    bool LoadEntry(SLogicCfgEntry& entry);

    // Guards the registry and the order; registration normally happens on
    // the start-up path only, but an updater may ask for writers meanwhile.
    std::mutex m_lock;
    std::vector<std::string> m_order;
    std::map<std::string, std::shared_ptr<SLogicCfgEntry>> m_registry;
};

std::shared_ptr<SLogicCfgEntry> SLogicCfgMgr::Find(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_registry.find(name);
    return it == m_registry.end() ? nullptr : it->second;
}

bool SLogicCfgMgr::Register(const char* name, ILogicCfgCreator* creator, int32_t stage)
{
    if (!name || !creator)
        return false;
    auto entry = std::make_shared<SLogicCfgEntry>();
    entry->stage = stage;
    entry->creator = creator;
    entry->name = name;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_registry.emplace(entry->name, entry).second)
        return false;
    m_order.push_back(entry->name);
    return true;
}

void SLogicCfgMgr::Unregister(const char* name)
{
    if (!name)
        return;
    std::shared_ptr<SLogicCfgEntry> entry;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_registry.find(name);
        if (it == m_registry.end())
            return;
        entry = it->second;
        m_registry.erase(it);
        for (auto o = m_order.begin(); o != m_order.end(); ++o) {
            if (*o == name) {
                m_order.erase(o);
                break;
            }
        }
    }
    ILogicCfg* dropped = nullptr;
    {
        std::lock_guard<std::mutex> guard(entry->lock);
        dropped = entry->InstallLocked(nullptr);
    }
    ReleaseVersion(dropped);
}

ILogicCfgReader* SLogicCfgMgr::GetReader(const char* name)
{
    std::shared_ptr<SLogicCfgEntry> entry = Find(name);
    if (!entry)
        return nullptr;
    return new (std::nothrow) SLogicCfgReader(std::move(entry));
}

ILogicCfgWriter* SLogicCfgMgr::GetWriter(const char* name)
{
    std::shared_ptr<SLogicCfgEntry> entry = Find(name);
    if (!entry)
        return nullptr;
    return new (std::nothrow) SLogicCfgWriter(std::move(entry));
}

ILogicCfgUpdater* SLogicCfgMgr::CreateUpdater(int32_t reopenPackList)
{
    return SCreateLogicCfgUpdater(this, reopenPackList);
}

bool SLogicCfgMgr::LoadEntry(SLogicCfgEntry& entry)
{
    ILogicCfg* version = entry.creator->Create();
    if (!version)
        return false;
    version->ReadFile();
    ILogicCfg* previous = entry.AcquireCurrent();
    const bool parsed = version->Parse(previous);
    ReleaseVersion(previous);
    if (!parsed) {
        version->Release();
        return false;
    }
    ILogicCfg* replaced = nullptr;
    bool hadReaders = false;
    {
        std::lock_guard<std::mutex> guard(entry.lock);
        replaced = entry.InstallLocked(version);
        hadReaders = entry.readerCount.load(std::memory_order_relaxed) != 0;
    }
    // Readers that still see the replaced version hold their own reference
    // on it, so the entry's can go either way.
    ReleaseVersion(replaced);
    // Replacing a version under readers is a reload without a writer: the
    // new version stays, but the load is reported. A first load while
    // readers wait for the table replaces nothing they could still see; it
    // is no failure, as reporting it would leave every later table unloaded
    // for a load that worked.
    return !(hadReaders && replaced);
}

bool SLogicCfgMgr::LoadAll()
{
    std::vector<std::shared_ptr<SLogicCfgEntry>> ordered;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ordered.reserve(m_order.size());
        for (const std::string& name : m_order)
            ordered.push_back(m_registry[name]);
    }
    for (int32_t stage : {1, 0}) {
        for (const auto& entry : ordered) {
            if (entry->stage != stage)
                continue;
            if (!LoadEntry(*entry)) {
                LogLine(entry->name + " Cfg Load Failed");
                return false;
            }
        }
    }
    return true;
}

uint64_t SLogicCfgMgr::GetMemSize()
{
    std::vector<std::shared_ptr<SLogicCfgEntry>> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& [name, entry] : m_registry)
            entries.push_back(entry);
    }
    uint64_t total = 0;
    for (const auto& entry : entries) {
        ILogicCfg* cur = entry->AcquireCurrent();
        if (cur) {
            total += cur->GetMemSize();
            cur->Release();
        }
    }
    return total;
}

void SLogicCfgMgr::ReleaseAll()
{
    std::vector<std::shared_ptr<SLogicCfgEntry>> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& [name, entry] : m_registry)
            entries.push_back(entry);
    }
    for (const auto& entry : entries) {
        ILogicCfg* dropped = nullptr;
        {
            std::lock_guard<std::mutex> guard(entry->lock);
            dropped = entry->InstallLocked(nullptr);
        }
        ReleaseVersion(dropped);
    }
}

} // namespace

ILogicCfgMgr* SCreateLogicCfgMgr()
{
    return new (std::nothrow) SLogicCfgMgr();
}
