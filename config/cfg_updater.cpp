/*
 * Start fills a name-ordered map of entries, each with its own atomic state, and launches a worker
 * thread. The worker sweeps the map every millisecond, moving each entry from pending to committed
 * or failed, and then to released once its readers have synced. The calling side only reads states
 * and sets the finish and cancel flags, which the worker checks after each pass. Reset and Start
 * change the map only while the updater is not running.
 */
#include "config/cfg_updater.h"

#include <chrono>
#include <new>
#include <thread>

#include "pak/pak_manager.h"

// A null manager gives null, and so does an allocation failure under the nothrow new.
ILogicCfgUpdater* SCreateLogicCfgUpdater(ILogicCfgMgr* mgr, int32_t reopenPackList)
{
    if (!mgr)
        return nullptr;
    return new (std::nothrow) SLogicCfgUpdater(mgr, reopenPackList);
}

SLogicCfgUpdater::SLogicCfgUpdater(ILogicCfgMgr* mgr, int32_t reopenPackList)
    : m_bReopen(reopenPackList)
{
    mgr->AddRef();
    m_mgr = mgr;
}

SLogicCfgUpdater::~SLogicCfgUpdater()
{
    // The cancel flag is set before Stop so that a body still looping rolls back committed entries
    // and leaves its loop.
    if (IsRunning()) {
        m_bCancel.store(1, std::memory_order_release);
        m_thread->Stop();
    }
    Reset();
}

bool SLogicCfgUpdater::Start(const std::vector<std::string>& names)
{
    if (IsRunning())
        return false;
    Reset();
    for (const std::string& name : names) {
        // Empty names are skipped. A duplicate name, as in {"A", "", "A"}, fails the whole Start
        // and clears the entries already made.
        if (name.empty())
            continue;
        auto entry = std::make_unique<ReloadEntry>();
        if (!m_set.emplace(name, std::move(entry)).second) {
            Reset();
            return false;
        }
    }
    m_thread.reset(new (std::nothrow) SThreadHelper<SLogicCfgUpdater>());
    if (!m_thread) {
        Reset();
        return false;
    }
    m_thread->m_pOwner = this;
    m_thread->m_pfnBody = &SLogicCfgUpdater::ThreadBody;
    // Running from here on, so that a caller asking right after Start never
    // finds the updater idle and resets the set under the new thread.
    m_bRunning.store(1, std::memory_order_release);
    // Clearing the flag again keeps IsRunning false, so a later Reset or Start can go ahead.
    if (!m_thread->Start()) {
        m_bRunning.store(0, std::memory_order_release);
        return false;
    }
    return true;
}

int32_t SLogicCfgUpdater::GetState(const char* name)
{
    if (!name)
        return kCfgReloadNone;
    auto it = m_set.find(name);
    return it == m_set.end() ? kCfgReloadNone : it->second->state.load(std::memory_order_acquire);
}

bool SLogicCfgUpdater::AllCommitted()
{
    // True for an empty set. Only kCfgReloadCommitted counts, so any failed or already released
    // entry makes it false.
    for (const auto& [name, entry] : m_set)
        if (entry->state.load(std::memory_order_acquire) != kCfgReloadCommitted)
            return false;
    return true;
}

void SLogicCfgUpdater::RequestFinish()
{
    m_bFinish.store(1, std::memory_order_release);
}

bool SLogicCfgUpdater::IsRunning()
{
    return m_thread && m_bRunning.load(std::memory_order_acquire) != 0;
}

void SLogicCfgUpdater::Cancel()
{
    m_bCancel.store(1, std::memory_order_release);
}

void SLogicCfgUpdater::Reset()
{
    if (IsRunning())
        return;
    m_bCancel.store(0, std::memory_order_release);
    m_set.clear();
    m_thread.reset();
    m_bFinish.store(0, std::memory_order_release);
}

void SLogicCfgUpdater::ThreadBody()
{
    m_bRunning.store(1, std::memory_order_release);
    if (m_bReopen) {
        IPakfileMgr* pak = SGetPakfileMgr();
        if (!pak || !pak->Init("./paklist.txt", 0, nullptr)) {
            m_bRunning.store(0, std::memory_order_release);
            return;
        }
    }
    for (;;) {
        // Finish is honoured only after a pass that found every entry released, so an early
        // RequestFinish keeps the thread working; cancel is checked after every pass.
        const bool allReleased = RunPass();
        if (allReleased && m_bFinish.load(std::memory_order_acquire))
            break;
        if (m_bCancel.load(std::memory_order_acquire)) {
            RollbackAll();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_bReopen) {
        if (IPakfileMgr* pak = SGetPakfileMgr())
            pak->Shutdown();
    }
    m_bRunning.store(0, std::memory_order_release);
}

bool SLogicCfgUpdater::RunPass()
{
    bool allReleased = true;
    for (auto& [name, entry] : m_set) {
        // The state is read once per entry, so an entry advances at most one step per pass, and a
        // table committed now is checked for synced readers on the next pass.
        const int32_t state = entry->state.load(std::memory_order_relaxed);
        if (state != kCfgReloadReleased)
            allReleased = false;
        if (state == kCfgReloadPending) {
            ILogicCfgWriter* writer = m_mgr->GetWriter(name.c_str());
            // A table without a writer fails on its own; the other entries carry on.
            if (!writer) {
                entry->state.store(kCfgReloadFailed, std::memory_order_release);
                continue;
            }
            entry->writer = writer;
            writer->Begin();
            entry->state.store(writer->Commit() ? kCfgReloadCommitted : kCfgReloadFailed,
                               std::memory_order_release);
        } else if (state == kCfgReloadCommitted) {
            if (entry->writer->AllSynced()) {
                entry->writer->ReleaseOld();
                entry->state.store(kCfgReloadReleased, std::memory_order_release);
            }
        }
    }
    return allReleased;
}

void SLogicCfgUpdater::RollbackAll()
{
    for (auto& [name, entry] : m_set)
        if (entry->state.load(std::memory_order_relaxed) == kCfgReloadCommitted)
            entry->writer->Rollback();
}
