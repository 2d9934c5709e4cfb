/*
 * Emulates a main window without a display. Each command takes m_lock, records itself as one line
 * through Record and updates plain state fields, and the getters below read those fields back for
 * tests. Messages flow from PostMessage and PostQuit into m_queue and the quit flag. PeekMessage
 * hands out queued messages ahead of the quit, and WaitMessage blocks on m_arrived until a post, a
 * quit or a Wake arrives. Pending signal steps are turned into queue entries by TakeSignals at the
 * start of every peek and wait. Create succeeds only after a successful RegisterClass, and only
 * once until Destroy.
 */
#include "platform/window/headless_window.h"

#include <chrono>

namespace {

// Bound on recorded lines. Once it is reached, Record drops the oldest line before appending, so
// Calls() holds at most this many while CallCount keeps counting.
constexpr size_t kCallsKept = 4096;

} // namespace

SHeadlessWindow::SHeadlessWindow()
{
    // The current mode is 1920 by 1080 and also appears in the list below. SetScreen replaces the
    // mode, the list and the desktop for tests.
    m_current = {1920, 1080, 32, 60};
    m_modes = {{800, 600, 32, 60},   {1024, 768, 32, 60}, {1280, 720, 32, 60},
               {1280, 1024, 32, 60}, {1366, 768, 32, 60}, {1600, 900, 32, 60},
               {1920, 1080, 32, 60}, {1024, 768, 16, 60}};
    // The desktop uses the same left, top, right, bottom form that m_placement uses.
    m_desktop = {0, 0, 1920, 1040};
}

SHeadlessWindow::~SHeadlessWindow() = default;

// The caller must hold m_lock. The deque works as a ring of the latest kCallsKept lines while
// m_callCount counts every line ever recorded, so CallCount() minus Calls().size() gives how many
// were dropped.
void SHeadlessWindow::Record(std::string line)
{
    // Called with m_lock held.
    if (m_calls.size() == kCallsKept)
        m_calls.pop_front();
    m_calls.push_back(std::move(line));
    ++m_callCount;
}

bool SHeadlessWindow::RegisterClass(const std::string& className)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("RegisterClass " + className + (m_failRegister ? " failed" : ""));
    // A failed registration also clears an earlier success, so a later Create fails until
    // registration succeeds again.
    m_registered = !m_failRegister;
    return m_registered;
}

bool SHeadlessWindow::Create(const SWindowCreateDesc& desc)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Create needs a successful RegisterClass, no forced failure and no live window, so a second
    // Create before Destroy fails. The line is recorded either way, with " failed" appended on
    // refusal.
    const bool ok = m_registered && !m_failCreate && !m_created;
    Record("Create " + desc.className + " '" + desc.title + "' style " + std::to_string(desc.style) + " " +
           std::to_string(desc.x) + "," + std::to_string(desc.y) + " " + std::to_string(desc.width) + "x" +
           std::to_string(desc.height) + (ok ? "" : " failed"));
    if (!ok)
        return false;
    m_created = true;
    m_title = desc.title;
    m_style = desc.style;
    // Placement is kept as edges, not sizes: x 10 with width 800 gives left 10 and right 810.
    m_placement = {desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
    return true;
}

void SHeadlessWindow::Destroy()
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("Destroy");
    // Only the created flag drops. Title, style and placement stay readable, and registration
    // stays, so Create may run again.
    m_created = false;
}

SWindowHandle SHeadlessWindow::Handle() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The window's own address serves as the handle while it is created; the handle is null before
    // Create and after Destroy.
    return m_created ? const_cast<SHeadlessWindow*>(this) : nullptr;
}

void SHeadlessWindow::Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("Move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
           std::to_string(height));
    m_placement = {x, y, x + width, y + height};
}

void SHeadlessWindow::SetTopmost(bool topmost)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record(topmost ? "SetTopmost 1" : "SetTopmost 0");
    m_topmost = topmost;
}

void SHeadlessWindow::SetStyle(uint32_t style)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("SetStyle " + std::to_string(style));
    m_style = style;
}

void SHeadlessWindow::Show(int32_t command)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("Show " + std::to_string(command));
    // Any command other than minimise clears the minimised state.
    m_minimised = command == wm::kShowMinimize;
}

bool SHeadlessWindow::IsMinimised() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_minimised;
}

void SHeadlessWindow::SetTitle(const std::string& title)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("SetTitle '" + title + "'");
    m_title = title;
}

void SHeadlessWindow::Flash(bool start)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record(start ? "Flash 1" : "Flash 0");
}

void SHeadlessWindow::Enable(bool enabled)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_enabled = enabled;
    Record(enabled ? "Enable 1" : "Enable 0");
}

bool SHeadlessWindow::IsEnabled() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_enabled;
}

int64_t SHeadlessWindow::DefaultProcedure(uint32_t message, uint64_t wParam, int64_t lParam)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Nothing handles the message: it is only recorded and answered with 0.
    Record("Default " + std::to_string(message));
    return 0;
}

int32_t SHeadlessWindow::ScreenWidth() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_current.width;
}

int32_t SHeadlessWindow::ScreenHeight() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_current.height;
}

SWindowRect SHeadlessWindow::DesktopRect() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_desktop;
}

SDisplayMode SHeadlessWindow::CurrentDisplayMode() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_current;
}

std::vector<SDisplayMode> SHeadlessWindow::DisplayModes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_modes;
}

// Not recorded as a call. The next CurrentDisplayMode, DisplayModes and DesktopRect return these
// values.
void SHeadlessWindow::SetScreen(const SDisplayMode& current, const std::vector<SDisplayMode>& modes,
                                const SWindowRect& desktop)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_current = current;
    m_modes = modes;
    m_desktop = desktop;
}

bool SHeadlessWindow::PostMessage(uint32_t message, uint64_t wParam, int64_t lParam,
                                  std::shared_ptr<const SMessageData> data)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("Post " + std::to_string(message));
    m_queue.push_back({message, wParam, lParam, std::move(data)});
    // Wakes any WaitMessage blocked on m_arrived. Posting cannot be refused here, so the answer is
    // always true.
    m_arrived.notify_all();
    return true;
}

void SHeadlessWindow::PostQuit(int32_t exitCode)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record("PostQuit " + std::to_string(exitCode));
    // Several quits collapse into one: the flag is set again and the last exit code wins.
    m_quitPosted = true;
    m_quitCode = exitCode;
    m_arrived.notify_all();
}

void SHeadlessWindow::TakeSignals()
{
    // Called with m_lock held.
    const SSignalClose::Step step = m_signals.Take();
    // A close step becomes a queued wm::kClose, and a quit step sets the quit flag with code 0.
    // Because PeekMessage drains the queue before the quit, the close is delivered first even when
    // both arrive in one step.
    if (step.close) {
        Record("Signal close");
        m_queue.push_back({wm::kClose, 0, 0, nullptr});
    }
    if (step.quit) {
        m_quitPosted = true;
        m_quitCode = 0;
    }
}

bool SHeadlessWindow::PeekMessage(SWindowMessage* message)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        TakeSignals();
        // Queued messages go out oldest first. The quit is handed out only once the queue is
        // empty.
        if (!m_queue.empty()) {
            *message = std::move(m_queue.front());
            m_queue.pop_front();
            Record("Peek " + std::to_string(message->message));
            return true;
        }
        if (m_quitPosted) {
            // The quit is delivered once. Its exit code is sign-extended into wParam, so -1
            // arrives with all bits set.
            m_quitPosted = false;
            *message = {wm::kQuit, static_cast<uint64_t>(static_cast<int64_t>(m_quitCode)), 0, nullptr};
            Record("Peek " + std::to_string(wm::kQuit));
            return true;
        }
        // An empty peek is recorded too, so the call log shows each poll.
        Record("Peek none");
    }
    return false;
}

bool SHeadlessWindow::WaitMessage(uint32_t ms)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // Signals are taken first, so a pending close is already queued and the wait below ends at
    // once.
    TakeSignals();
    // wait_for with a predicate returns the predicate's value. It is true for a wake, a quit or a
    // queued message, and false when ms pass without one; ms 0 only checks.
    const bool ended = m_arrived.wait_for(hold, std::chrono::milliseconds(ms),
                                          [this] { return m_woken || m_quitPosted || !m_queue.empty(); });
    // A wake is consumed by the wait that sees it, whether or not the wait ended on that wake.
    m_woken = false;
    return ended;
}

void SHeadlessWindow::Wake()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Setting the flag under the lock stops a waiter from checking the predicate between the
        // set and the notify and then missing the wake. The notify itself needs no lock.
        m_woken = true;
    }
    m_arrived.notify_all();
}

void SHeadlessWindow::EnableSignalClose()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_signals.Enable();
}

std::vector<std::string> SHeadlessWindow::Calls() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Returns a copy, oldest first, so the caller can read it while the window keeps recording.
    return {m_calls.begin(), m_calls.end()};
}

uint64_t SHeadlessWindow::CallCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_callCount;
}

size_t SHeadlessWindow::Pending() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The quit flag lives outside m_queue, so a pending quit is not counted.
    return m_queue.size();
}

bool SHeadlessWindow::Created() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_created;
}

std::string SHeadlessWindow::Title() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_title;
}

uint32_t SHeadlessWindow::Style() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_style;
}

SWindowRect SHeadlessWindow::Placement() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_placement;
}

bool SHeadlessWindow::Topmost() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_topmost;
}
