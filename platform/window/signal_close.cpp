/*
 * Counts SIGINT and SIGTERM in one process-wide atomic counter that the handler bumps. Each
 * SSignalClose remembers the count it last saw, so Take reports a close whenever the count has
 * changed, and reports a quit once kQuitDelayMs has passed since the first unanswered signal.
 */
#include "platform/window/signal_close.h"

#include <signal.h>

#include <atomic>
#include <cstring>

namespace {

// Raised by the signal handler (async-signal-safe: one lock-free add), read
// by the windows that take signals in.
std::atomic<uint32_t> g_signals{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

extern "C" void OnCloseSignal(int)
{
    g_signals.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void SSignalClose::Enable()
{
    m_enabled = true;
    m_seen = g_signals.load(std::memory_order_relaxed);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnCloseSignal;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART, system calls cut short by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

SSignalClose::Step SSignalClose::Take()
{
    Step step;
    if (!m_enabled)
        return step;
    const auto now = std::chrono::steady_clock::now();
    const uint32_t raised = g_signals.load(std::memory_order_relaxed);
    // Several signals between two calls still give only one close. Testing inequality rather than
    // "greater than" keeps this working when the counter wraps.
    if (raised != m_seen) {
        m_seen = raised;
        step.close = true;
        // Later signals do not push the quit back; the delay runs from the first one.
        if (!m_quitDue) {
            m_quitDue = true;
            m_since = now;
        }
    }
    if (m_quitDue && now - m_since >= std::chrono::milliseconds(kQuitDelayMs)) {
        m_quitDue = false;
        step.quit = true;
    }
    return step;
}
