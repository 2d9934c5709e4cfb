#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

// A worker thread whose body is the virtual Run.
//
// Stopping: the owner sets its own stop flag (an atomic the body polls
// between passes), then calls Stop (or lets the object go). Stop never kills
// a thread; when the body is still inside Run it waits for it to return.
// A body that never looks at its owner's flag therefore keeps Stop waiting.
//
// A derived class must make sure the thread has ended before its own part is
// destroyed (call Stop in its destructor, or have the owner stop it first):
// the base destructor runs after the derived part is already gone.
class SThread {
public:
    // Exit code recorded when no thread has finished since the last Start.
    static constexpr int32_t kNoExitCode = -1;

    SThread() = default;
    virtual ~SThread();

    SThread(const SThread&) = delete;
    SThread& operator=(const SThread&) = delete;

    // The body. The base does nothing and returns 1.
    virtual int Run();
    // No caller in the engine; kept for derived classes that want a hook.
    virtual void OnStop();

    // Creates the thread. 1 on success; 0 when the system cannot create it,
    // or when this object already has a thread that was not stopped (a
    // second thread would orphan the first).
    int Start();

    // Waits for the thread (if any) to end and forgets it. Harmless when no
    // thread was ever started or when called again. Called from the body's
    // own thread, it lets the thread finish on its own instead of waiting.
    void Stop();

    // True while a thread exists that has not been stopped yet.
    bool HasThread() const { return m_hThread.joinable(); }

    // Threads of this process started here and not stopped yet: the
    // program's own threads, whatever else (a sanitizer, a library) runs.
    static int32_t LiveThreads();

    // 1 while the body runs on the thread.
    std::atomic<int32_t> m_bRunning{0};
    // 1 once a thread was created.
    std::atomic<int32_t> m_bStarted{0};
    // The kernel's id of the thread, written before Start returns.
    std::atomic<uint32_t> m_nThreadId{0};
    // The thread's exit code: 1 whatever Run returned, once the thread is
    // done; kNoExitCode before.
    std::atomic<int32_t> m_nExitCode{kNoExitCode};

protected:
    std::thread m_hThread;

private:
    static void Entry(SThread* self);
};

// Runs one member function of its owner on the thread, then an optional
// completion member with a fixed argument. Usually a member of the owner,
// which fills m_pOwner and m_pfnBody just before Start.
template <class T>
class SThreadHelper : public SThread {
public:
    using Body = void (T::*)();
    using Done = void (T::*)(int32_t);

    SThreadHelper() = default;
    ~SThreadHelper() override { Stop(); }

    int Run() override
    {
        if (m_pOwner && m_pfnBody)
            (m_pOwner->*m_pfnBody)();
        if (m_pOwner && m_pfnDone)
            (m_pOwner->*m_pfnDone)(m_nDoneArg);
        return 1;
    }

    T* m_pOwner = nullptr;
    Body m_pfnBody = nullptr;
    Done m_pfnDone = nullptr;
    int32_t m_nDoneArg = 0;
};
