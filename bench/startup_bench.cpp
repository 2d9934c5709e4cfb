// Start-up of the client on the sample data: from starting the process to
// the end of its start-up, the game log's "Init application succeed." line
// (the first frame follows in the same logic pass), against starting the Lua
// interpreter with a one-line chunk. The sample game folder is laid out
// once by sample/prepare.py in a private temp folder; no game server is
// needed for the start-up itself. ZK_STARTUP_CLIENT names another client
// program to lay out (an older build, to compare two builds in one run).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string g_game;   // the laid-out game folder

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool LogSaysStarted(const std::string& log)
{
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("Init application succeed.") != std::string::npos;
}

// Seconds from the spawn to the start-up line, or a negative value when the
// client ended or took longer than 60 s.
double StartClientOnce()
{
    const std::string log = g_game + "/vmc_game.log";
    ::unlink(log.c_str());
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, g_game.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE) < 0) {
        if (watch >= 0)
            ::close(watch);
        return -1;
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn({g_game + "/zkclient", "127.0.0.1:9", "Sample Server", "1.0.0", "sample", "tester",
                             "sample-password", "", "normal"},
                            g_game);
    double seconds = -1;
    while (pid > 0 && Clock::now() - start < std::chrono::seconds(60)) {
        if (LogSaysStarted(log)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        struct pollfd p = {watch, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char events[4096];
            (void)!::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    return seconds;
}

void BM_StartUp(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = StartClientOnce();
        if (seconds < 0) {
            state.SkipWithError("the client did not start");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StartUp_Baseline(benchmark::State& state)
{
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = Spawn({"lua5.1", "-e", "print(1)"}, "");
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("lua5.1 did not run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StartUp_Baseline)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

bool LayOutGame()
{
    char tmpl[] = "/tmp/zk_startup_bench_XXXXXX";
    if (!::mkdtemp(tmpl))
        return false;
    g_game = std::string(tmpl) + "/game";
    const char* other = std::getenv("ZK_STARTUP_CLIENT");
    const std::string client = other != nullptr && *other ? other : ZK_CLIENT_PATH;
    const std::string cmd = "/usr/bin/python3 '" ZK_SOURCE_DIR "/sample/prepare.py' '" + g_game + "' '" + client +
                            "' >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool ready = LayOutGame();
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    else
        std::fprintf(stderr, "could not lay out the sample game folder\n");
    benchmark::Shutdown();
    if (!g_game.empty()) {
        const std::string cmd = "rm -rf '" + g_game.substr(0, g_game.rfind('/')) + "'";
        (void)!std::system(cmd.c_str());
    }
    return ready ? 0 : 1;
}
