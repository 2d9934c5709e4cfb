#include "base/crash_filter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The dump file name (name, 16 digits, ".dmp") must fit in the 255 bytes a
// file name may have, or no dump could ever be written.
constexpr size_t kNameMax = 255 - 16 - 4;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;

// Written at installation, read by the handler.
char g_dumpName[kNameMax + 1];
std::atomic<int> g_reporterFd{-1};
std::atomic<pid_t> g_reporterPid{-1};
SCrashCallbackFunc g_callback = nullptr;
std::atomic<bool> g_installed{false};
// Thread id of the thread that is writing a dump (0: none).
std::atomic<pid_t> g_crashingThread{0};

bool IsPlainNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// ---------------------------------------------------------------------------
// Async-signal-safe text output: a small buffer in front of write().

class SafeWriter {
public:
    explicit SafeWriter(int fd) : m_fd(fd) {}
    ~SafeWriter() { Flush(); }

    void Put(const char* text)
    {
        while (*text)
            PutChar(*text++);
    }
    void PutChar(char c)
    {
        if (m_len == sizeof m_buf)
            Flush();
        m_buf[m_len++] = c;
    }
    void PutHex(uint64_t value, int digits)
    {
        static const char kHex[] = "0123456789ABCDEF";
        Put("0x");
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            PutChar(kHex[(value >> shift) & 0xF]);
    }
    void PutDec(long long value)
    {
        char tmp[24];
        int n = 0;
        unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                         : static_cast<unsigned long long>(value);
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0)
            PutChar('-');
        while (n)
            PutChar(tmp[--n]);
    }
    bool Flush()
    {
        size_t done = 0;
        while (done < m_len) {
            ssize_t w = ::write(m_fd, m_buf + done, m_len - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                m_failed = true;
                break;
            }
            done += static_cast<size_t>(w);
        }
        m_len = 0;
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    int m_fd;
    char m_buf[1024];
    size_t m_len = 0;
    bool m_failed = false;
};

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    }
    return "?";
}

uint64_t InstructionAddress(const void* context)
{
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return 0;
#if defined(__x86_64__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uint64_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

void PutRegisters(SafeWriter& out, const void* context)
{
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return;
#if defined(__x86_64__)
    static const struct {
        const char* name;
        int index;
    } kRegs[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX},
        {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP},
        {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},
        {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15},
        {"rip", REG_RIP}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
    };
    for (const auto& r : kRegs) {
        out.Put(r.name);
        out.Put(": ");
        out.PutHex(static_cast<uint64_t>(uc->uc_mcontext.gregs[r.index]), 16);
        out.PutChar('\n');
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out.PutChar('x');
        out.PutDec(i);
        out.Put(": ");
        out.PutHex(uc->uc_mcontext.regs[i], 16);
        out.PutChar('\n');
    }
    out.Put("sp: ");
    out.PutHex(uc->uc_mcontext.sp, 16);
    out.Put("\npc: ");
    out.PutHex(uc->uc_mcontext.pc, 16);
    out.Put("\npstate: ");
    out.PutHex(uc->uc_mcontext.pstate, 16);
    out.PutChar('\n');
#endif
}

// name + 16 hexadecimal digits + ".dmp" into `out` (kNameMax + 22 bytes).
void FormatDumpFileName(char* out, const char* name, uint64_t address)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    while (name[n] && n < kNameMax) {
        out[n] = name[n];
        ++n;
    }
    for (int shift = 60; shift >= 0; shift -= 4)
        out[n++] = kHex[(address >> shift) & 0xF];
    std::memcpy(out + n, ".dmp", 5);
}

// The return addresses of the calling thread's frames, innermost first, by
// the unwinder the program already carries for C++ exceptions. glibc's
// backtrace() walks with the same unwinder but loads it from libgcc_s with
// dlopen on its first call, which costs every start of the program a library
// load.
struct FrameList {
    void** frames;
    int max;
    int count;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* arg)
{
    FrameList* list = static_cast<FrameList*>(arg);
    const uintptr_t ip = _Unwind_GetIP(context);
    if (ip == 0 || list->count >= list->max)
        return _URC_END_OF_STACK;
    list->frames[list->count++] = reinterpret_cast<void*>(ip);
    return _URC_NO_REASON;
}

int CollectFrames(void** frames, int max)
{
    FrameList list{frames, max, 0};
    _Unwind_Backtrace(CollectFrame, &list);
    return list.count;
}

// Copies a /proc file into the dump (for the memory map, which places the
// addresses of the backtrace).
void CopyProcFile(SafeWriter& out, const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            out.PutChar(buf[i]);
    }
    ::close(fd);
}

bool WriteDump(const char* file, int sig, const siginfo_t* info, const void* context, uint64_t pc)
{
    int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok;
    {
        SafeWriter out(fd);
        out.Put("crash dump 1\nsignal: ");
        out.PutDec(sig);
        out.PutChar(' ');
        out.Put(SignalName(sig));
        out.Put("\ncode: ");
        out.PutDec(info ? info->si_code : 0);
        out.Put("\nfault address: ");
        out.PutHex(info ? reinterpret_cast<uint64_t>(info->si_addr) : 0, 16);
        out.Put("\ninstruction address: ");
        out.PutHex(pc, 16);
        out.Put("\nprocess: ");
        out.PutDec(::getpid());
        out.Put("\nthread: ");
        out.PutDec(static_cast<long long>(::syscall(SYS_gettid)));
        out.Put("\n[registers]\n");
        PutRegisters(out, context);
        out.Put("[backtrace]\n");
        out.Flush();
        void* frames[kMaxFrames];
        int n = CollectFrames(frames, kMaxFrames);
        if (n > 0)
            ::backtrace_symbols_fd(frames, n, fd);
        out.Put("[memory map]\n");
        CopyProcFile(out, "/proc/self/maps");
        out.Put("[end]\n");
        ok = out.Flush();
    }
    return ::close(fd) == 0 && ok;
}

// Hands the dump to the reporter together with the working directory and
// waits until the reporter has run the callback and ended.
bool HandOverToReporter(const char* file)
{
    int sock = g_reporterFd.load();
    if (sock < 0)
        return false;
    int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    iovec iov{const_cast<char*>(file), std::strlen(file)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (dir >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &dir, sizeof(int));
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (dir >= 0)
        ::close(dir);
    if (sent < 0)
        return false;
    // The reporter closes its end when it is done.
    char c;
    ssize_t r;
    do {
        r = ::read(sock, &c, 1);
    } while (r > 0 || (r < 0 && errno == EINTR));
    pid_t reporter = g_reporterPid.load();
    if (reporter > 0)
        while (::waitpid(reporter, nullptr, 0) < 0 && errno == EINTR) {}
    return true;
}

void RestoreDefaultActions()
{
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : kCrashSignals)
        ::sigaction(sig, &dfl, nullptr);
}

void CrashHandler(int sig, siginfo_t* info, void* context)
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t expected = 0;
    if (!g_crashingThread.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            // Another thread is writing its dump; the process ends when it is
            // done. Wait here rather than write a second one.
            for (;;)
                ::pause();
        }
        // A crash inside the handler: end by the default action.
        RestoreDefaultActions();
        ::raise(sig);
        return;
    }

    uint64_t pc = InstructionAddress(context);
    if (pc == 0 && info)
        pc = reinterpret_cast<uint64_t>(info->si_addr);
    char file[kNameMax + 32];
    FormatDumpFileName(file, g_dumpName, pc);
    if (WriteDump(file, sig, info, context, pc))
        HandOverToReporter(file);

    // The signal is blocked while the handler runs, so raising it leaves it
    // pending; on return the default action ends the process (a faulting
    // instruction would fault again in any case).
    RestoreDefaultActions();
    ::raise(sig);
}

bool SetHandler(int sig)
{
    struct sigaction sa{};
    sa.sa_sigaction = CrashHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kCrashSignals)
        sigaddset(&sa.sa_mask, s);
    return ::sigaction(sig, &sa, nullptr) == 0;
}

// ---------------------------------------------------------------------------
// Reporter process.

[[noreturn]] void ReporterMain(int sock, SCrashCallbackFunc callback)
{
    // A crash of the reporter itself is not reported again, and keys at the
    // terminal leave it to the program it watches.
    RestoreDefaultActions();
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    ::prctl(PR_SET_NAME, "crash-reporter");

    char name[kNameMax + 32];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec iov{name, sizeof name - 1};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        ::_exit(0);   // the program ended without a crash
    name[n] = '\0';
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            int dir;
            std::memcpy(&dir, CMSG_DATA(c), sizeof dir);
            if (::fchdir(dir) != 0) {
                // Stay where we are; the name is then looked up here.
            }
            ::close(dir);
        }
    }
    callback(name);
    ::_exit(0);
}

void StopReporter()
{
    int fd = g_reporterFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    pid_t pid = g_reporterPid.exchange(-1);
    if (pid > 0)
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    g_callback = nullptr;
}

bool StartReporter(SCrashCallbackFunc callback)
{
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
        return false;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(sv[0]);
        ::close(sv[1]);
        return false;
    }
    if (pid == 0) {
        ::close(sv[0]);
        ReporterMain(sv[1], callback);
    }
    ::close(sv[1]);
    g_reporterPid.store(pid);
    g_callback = callback;
    g_reporterFd.store(sv[0]);
    return true;
}

// The alternate stack of one thread, released (and the one it replaced put
// back) when the thread ends.
struct AltStack {
    void* mapping = nullptr;
    size_t mappingSize = 0;
    stack_t previous{};

    ~AltStack()
    {
        if (!mapping)
            return;
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 &&
            current.ss_sp == static_cast<char*>(mapping) + ::getpagesize()) {
            if (previous.ss_flags & SS_DISABLE) {
                stack_t off{};
                off.ss_flags = SS_DISABLE;
                ::sigaltstack(&off, nullptr);
            } else {
                ::sigaltstack(&previous, nullptr);
            }
        }
        ::munmap(mapping, mappingSize);
    }
};

thread_local AltStack t_altStack;

} // namespace

std::string ReduceDumpName(std::string_view name)
{
    std::string out(name.substr(0, kNameMax));
    for (char& c : out)
        if (!IsPlainNameChar(c))
            c = '_';
    return out;
}

std::string DumpFileName(std::string_view name, unsigned long long address)
{
    std::string reduced = ReduceDumpName(name);
    char file[kNameMax + 32];
    FormatDumpFileName(file, reduced.c_str(), address);
    return file;
}

bool InstallCrashAltStack()
{
    if (t_altStack.mapping)
        return true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0)
        return false;
    if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return true;
    const size_t page = static_cast<size_t>(::getpagesize());
    const size_t size = kAltStackSize + page;   // a guard page below the stack
    void* mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED)
        return false;
    ::mprotect(mem, page, PROT_NONE);
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(mem) + page;
    ss.ss_size = kAltStackSize;
    if (::sigaltstack(&ss, nullptr) != 0) {
        ::munmap(mem, size);
        return false;
    }
    t_altStack.mapping = mem;
    t_altStack.mappingSize = size;
    t_altStack.previous = current;
    return true;
}

int SInstallDumpFilter(const char* pszName, SCrashCallbackFunc pfnCallback)
{
    if (!pszName)
        return 0;
    std::string reduced = ReduceDumpName(pszName);
    std::memcpy(g_dumpName, reduced.c_str(), reduced.size() + 1);

    if (pfnCallback != g_callback || (pfnCallback && g_reporterFd.load() < 0)) {
        StopReporter();
        if (pfnCallback && !StartReporter(pfnCallback))
            return 0;
    }

    // The unwinder sets up its tables on its first walk, which is better
    // done here than inside a signal handler.
    void* frames[2];
    CollectFrames(frames, 2);

    InstallCrashAltStack();
    for (int sig : kCrashSignals)
        if (!SetHandler(sig))
            return 0;
    g_installed.store(true);
    return 1;
}

void SKeepDumpFilter()
{
    if (!g_installed.load())
        return;
    for (int sig : kCrashSignals) {
        struct sigaction current{};
        if (::sigaction(sig, nullptr, &current) != 0)
            continue;
        if (!(current.sa_flags & SA_SIGINFO) || current.sa_sigaction != CrashHandler)
            SetHandler(sig);
    }
}

int SIsDebuggerAttached()
{
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[4096];
    size_t len = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf + len, sizeof buf - 1 - len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        len += static_cast<size_t>(n);
        if (len == sizeof buf - 1)
            break;
    }
    ::close(fd);
    buf[len] = '\0';
    const char* line = std::strstr(buf, "\nTracerPid:");
    if (!line)
        return 0;
    line += std::strlen("\nTracerPid:");
    while (*line == ' ' || *line == '\t')
        ++line;
    return (*line >= '1' && *line <= '9') ? 1 : 0;
}
