#include <iostream>

#include "app/application.h"
#include "app/client_wiring.h"
#include "app/launch_params.h"
#include "app/startup_heap.h"

// First of the program's constructors (the lowest priority number that is
// not reserved runs first), so the ones after it allocate from a heap that is
// already in place.
__attribute__((constructor(101))) static void PrepareStaticInitHeap()
{
    SPrepareStaticInitHeap();
}

// The client's entry: reads the launch record from the command line (--help,
// --version and a command line it cannot start with are answered at once; a
// start without a server address or an account is said on standard error),
// runs the application's states until they end (a closed window, a quit, a
// failed start-up) and starts the launcher when a restart was asked for.
// Exits with 0, kExitStartFailed after a failed start or kExitBadCommandLine.
// The client wiring is undone once the application is gone.
int main(int argc, char** argv)
{
    SLaunchParams params;
    const int answered = SAnswerCommandLine(argc, argv, SProgramFolder(), &params, std::cout, std::cerr);
    if (answered >= 0)
        return answered;
    SPrepareStartupHeap();
    auto app = std::make_unique<SWinApplication>();
    SInstallClientWiring(params);
    app->SetLaunchParams(params);
    const int status = app->Run();
    // The application shut the client down; its modules' neighbours go with it.
    app.reset();
    SRemoveClientWiring();
    return status;
}
