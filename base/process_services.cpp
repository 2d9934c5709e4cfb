#include "base/process_services.h"

#include <clocale>
#include <csignal>
#include <atomic>
#include <locale>
#include <stdexcept>

#include "base/machine_info.h"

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
// later queries fast.
void FillMachineInfoCaches()
{
    SCpuInfo cpu{};
    SGetCpuInfo(&cpu);
    SOsInfo os{};
    SGetOsInfo(&os);
}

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
