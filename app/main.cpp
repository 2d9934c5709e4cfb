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

// The client's entry: reads the launch record from the command line, runs
// the application's states until they end (a closed window, a quit, a failed
// start-up) and starts the launcher when a restart was asked for. Always
// exits with 0. The client wiring is undone once the application is gone.
int main(int argc, char** argv)
{
    SPrepareStartupHeap();
    auto app = std::make_unique<SWinApplication>();
    SLaunchParams params;
    SParseLaunchArgs(argc, argv, &params);
    SInstallClientWiring(params);
    app->SetLaunchParams(params);
    app->Run();
    // The application shut the client down; its modules' neighbours go with it.
    app.reset();
    SRemoveClientWiring();
    return 0;
}
