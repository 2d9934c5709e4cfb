#include "base/process_services.h"

#include <clocale>
#include <csignal>
#include <atomic>
#include <locale>
#include <stdexcept>

namespace {

std::atomic<bool> g_servicesOn{false};

// The user's character classification, everything else the classic locale,
// for both the C library and C++ streams.
void SetProgramLocale()
{
    std::locale program = std::locale::classic();
    try {
        program = std::locale(std::locale::classic(), std::locale(""), std::locale::ctype);
    } catch (const std::runtime_error&) {
        // The environment names a locale this machine does not have.
    }
    std::locale::global(program);
    // Whatever the combined locale's name made of the C library's
    // categories, only LC_CTYPE may follow the user.
    std::setlocale(LC_ALL, "C");
    if (!std::setlocale(LC_CTYPE, ""))
        std::setlocale(LC_CTYPE, "C");
}

// The processor and system records are gathered once and cached; filling the
// caches here, on the main thread before any other thread exists, keeps
// later queries fast and free of races. The machine-information module is
// not in the tree yet: this is where its SGetCpuInfo and SGetOsInfo calls go.
void FillMachineInfoCaches() {}

}  // namespace

int InitProcessServices()
{
    std::signal(SIGPIPE, SIG_IGN);
    SetProgramLocale();
    FillMachineInfoCaches();
    g_servicesOn.store(true, std::memory_order_release);
    return 1;
}

void ShutdownProcessServices()
{
    g_servicesOn.store(false, std::memory_order_release);
}

bool ProcessServicesActive()
{
    return g_servicesOn.load(std::memory_order_acquire);
}
