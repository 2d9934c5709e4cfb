#include "config/logic_cfg.h"
#include "config/cfg_note.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

#include "config/cfg_updater.h"
#include "config/logic_cfg_entry.h"
#include "pak/data_fault.h"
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

// A table that stops the load: what its version noted (the file, and the
// row and column of a refused value) as a data fault that names the table,
// then the manager's own line.
void ReportLoadFailure(const std::string& name, const std::string& failure)
{
    SReportDataFault(name + ": " + (failure.empty() ? "the table could not be read or parsed" : failure));
    LogLine(name + " Cfg Load Failed");
}

} // namespace

void SSetLogicCfgLog(SCfgLogFn fn)
{
    gCfgLog.store(fn, std::memory_order_release);
}

SCfgLogFn SGetLogicCfgLog() { return gCfgLog.load(std::memory_order_acquire); }

namespace {

std::atomic<int32_t> gCfgLoadThreads{0};

// Processors this process may run on (its affinity, which a pinned process
// narrows), never more than the machine has.
int32_t UsableProcessors()
{
    int32_t n = static_cast<int32_t>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int32_t allowed = CPU_COUNT(&set);
        if (allowed > 0 && (n <= 0 || allowed < n))
            n = allowed;
    }
    return n;
}

} // namespace

void SSetCfgLoadThreads(int32_t threads)
{
    gCfgLoadThreads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

int32_t SGetCfgLoadThreads()
{
    int32_t n = gCfgLoadThreads.load(std::memory_order_relaxed);
    if (n == 0)
        n = UsableProcessors();
    return std::clamp(n, int32_t{1}, kCfgLoadMaxThreads);
}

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
        // The table stays as it was; the user learns which file to mend.
        const std::string failure = m_pNew->DescribeFailure();
        SReportDataFault(m_entry->name + ": reload failed, the loaded table stays: " +
                         (failure.empty() ? std::string("the table could not be read or parsed") : failure));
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
    bool LoadEntry(SLogicCfgEntry& entry, std::string* failure);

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

// Reads and parses a new version against the entry's current one.
bool ReadAndParse(SLogicCfgEntry& entry, ILogicCfg* version)
{
    version->ReadFile();
    ILogicCfg* previous = entry.AcquireCurrent();
    const bool parsed = version->Parse(previous);
    ReleaseVersion(previous);
    return parsed;
}

// Makes a parsed version the entry's current one; takes the version over.
bool Install(SLogicCfgEntry& entry, ILogicCfg* version)
{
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

// A parse handed out to the workers: state is guarded by the load's lock.
enum class EParseState : uint8_t { kWaiting, kParsed, kFailed };

// One LoadAll over several threads. Every version is made up front on the
// calling thread, in load order; the workers take the tables that parse
// alone in that order. The calling thread walks the order: it parses a
// table nobody has taken yet (and every table that reads others) itself,
// waits for one a worker has taken, and installs. The first failure stops
// the workers; what they parsed past it is released, never installed.
class SParallelLoad {
public:
    explicit SParallelLoad(const std::vector<std::shared_ptr<SLogicCfgEntry>>& order)
        : m_order(order), m_versions(order.size(), nullptr), m_alone(order.size(), false),
          m_claimed(std::make_unique<std::atomic<bool>[]>(order.size())),
          m_state(order.size(), EParseState::kWaiting)
    {
        for (size_t i = 0; i < order.size(); ++i) {
            m_versions[i] = order[i]->creator->Create();
            if (m_versions[i] != nullptr && m_versions[i]->ParsesAlone()) {
                m_alone[i] = true;
                m_jobs.push_back(i);
            }
        }
    }
    ~SParallelLoad()
    {
        m_stop.store(true, std::memory_order_release);
        for (std::thread& t : m_workers)
            t.join();
        for (ILogicCfg* v : m_versions)
            ReleaseVersion(v);
    }
    SParallelLoad(const SParallelLoad&) = delete;
    SParallelLoad& operator=(const SParallelLoad&) = delete;

    // Starts up to `extra` workers; a thread that cannot be started leaves
    // its share to the calling thread.
    void StartWorkers(int32_t extra)
    {
        const size_t wanted = std::min(static_cast<size_t>(extra), m_jobs.size() > 0 ? m_jobs.size() - 1 : 0);
        for (size_t i = 0; i < wanted; ++i) {
            try {
                m_workers.emplace_back([this] { Work(); });
            } catch (const std::exception&) {
                break;
            }
        }
    }

    // Why table i failed, as its version noted it (empty when unknown).
    std::string FailureOf(size_t i) const
    {
        return m_versions[i] != nullptr ? m_versions[i]->DescribeFailure() : std::string("out of memory");
    }

    // Parses (or waits for) and installs table i; false when it failed.
    bool Finish(size_t i)
    {
        ILogicCfg* version = m_versions[i];
        if (version == nullptr)
            return false;
        bool parsed;
        if (!m_alone[i] || !m_claimed[i].exchange(true, std::memory_order_acq_rel)) {
            parsed = ReadAndParse(*m_order[i], version);
        } else {
            std::unique_lock<std::mutex> lock(m_lock);
            m_done.wait(lock, [&] { return m_state[i] != EParseState::kWaiting; });
            parsed = m_state[i] == EParseState::kParsed;
        }
        if (!parsed)
            return false;
        m_versions[i] = nullptr;
        return Install(*m_order[i], version);
    }

private:
    void Work()
    {
        while (!m_stop.load(std::memory_order_acquire)) {
            const size_t job = m_next.fetch_add(1, std::memory_order_relaxed);
            if (job >= m_jobs.size())
                return;
            const size_t i = m_jobs[job];
            if (m_claimed[i].exchange(true, std::memory_order_acq_rel))
                continue;
            const bool parsed = ReadAndParse(*m_order[i], m_versions[i]);
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_state[i] = parsed ? EParseState::kParsed : EParseState::kFailed;
            }
            m_done.notify_all();
        }
    }

    const std::vector<std::shared_ptr<SLogicCfgEntry>>& m_order;
    std::vector<ILogicCfg*> m_versions;  // made, not yet installed
    std::vector<bool> m_alone;
    std::vector<size_t> m_jobs;          // indices of the tables that parse alone
    std::unique_ptr<std::atomic<bool>[]> m_claimed;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_done;
    std::vector<EParseState> m_state;
    std::vector<std::thread> m_workers;
};

bool SLogicCfgMgr::LoadEntry(SLogicCfgEntry& entry, std::string* failure)
{
    ILogicCfg* version = entry.creator->Create();
    if (!version) {
        *failure = "out of memory";
        return false;
    }
    if (!ReadAndParse(entry, version)) {
        *failure = version->DescribeFailure();
        version->Release();
        return false;
    }
    return Install(entry, version);
}

bool SLogicCfgMgr::LoadAll()
{
    std::vector<std::shared_ptr<SLogicCfgEntry>> ordered;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ordered.reserve(m_order.size());
        for (int32_t stage : {1, 0})
            for (const std::string& name : m_order) {
                const std::shared_ptr<SLogicCfgEntry>& entry = m_registry[name];
                if (entry->stage == stage)
                    ordered.push_back(entry);
            }
    }
    const int32_t threads = SGetCfgLoadThreads();
    if (threads <= 1 || ordered.size() < 2) {
        for (const auto& entry : ordered) {
            std::string failure;
            if (!LoadEntry(*entry, &failure)) {
                ReportLoadFailure(entry->name, failure);
                return false;
            }
        }
        return true;
    }
    SParallelLoad load(ordered);
    load.StartWorkers(threads - 1);
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (!load.Finish(i)) {
            ReportLoadFailure(ordered[i]->name, load.FailureOf(i));
            return false;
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

std::string SCannotReadNote(const char* path, const char* why)
{
    std::string note = "cannot read ";
    note += path != nullptr ? path : "(no path)";
    if (why != nullptr && *why != '\0') {
        note += ": ";
        note += why;
    }
    return note;
}

ILogicCfgMgr* SCreateLogicCfgMgr()
{
    return new (std::nothrow) SLogicCfgMgr();
}
