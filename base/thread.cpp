#include "base/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace {

std::atomic<int32_t> g_liveThreads{0};

} // namespace

int32_t SThread::LiveThreads() { return g_liveThreads.load(std::memory_order_acquire); }

SThread::~SThread()
{
    Stop();
}

int SThread::Run()
{
    return 1;
}

void SThread::OnStop() {}

void SThread::Entry(SThread* self)
{
    self->m_nThreadId.store(static_cast<uint32_t>(::syscall(SYS_gettid)), std::memory_order_release);
    self->m_nThreadId.notify_all();

    self->m_bRunning.store(1, std::memory_order_release);
    self->Run();
    self->m_bRunning.store(0, std::memory_order_release);
    // The thread's exit code is 1 whatever the body answered.
    self->m_nExitCode.store(1, std::memory_order_release);
}

int SThread::Start()
{
    if (m_hThread.joinable())
        return 0;
    m_nThreadId.store(0, std::memory_order_relaxed);
    m_nExitCode.store(kNoExitCode, std::memory_order_relaxed);
    try {
        m_hThread = std::thread(&SThread::Entry, this);
    } catch (const std::system_error&) {
        return 0;
    }
    g_liveThreads.fetch_add(1, std::memory_order_acq_rel);
    m_bStarted.store(1, std::memory_order_release);
    // The id is the thread's own to read; wait until it has published it.
    m_nThreadId.wait(0, std::memory_order_acquire);
    return 1;
}

void SThread::Stop()
{
    if (!m_hThread.joinable())
        return;
    if (m_hThread.get_id() == std::this_thread::get_id()) {
        // Joining itself would never return: the thread ends on its own.
        m_hThread.detach();
        g_liveThreads.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    m_hThread.join();
    g_liveThreads.fetch_sub(1, std::memory_order_acq_rel);
}
