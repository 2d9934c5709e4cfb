// Feeds arbitrary bytes to the debugger's wire as they would arrive on its
// TCP port: the frame reader of a connection takes them from a socket, and
// every frame is handed to both ends' remote-call gates (the program's
// debug hooker and a debugger client) and the client's packet handler.
// Frames must come whole and within the buffer, and calls must leave the Lua
// stack as they found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <lua.hpp>

#include "script/dbg_gate.h"
#include "script/dbg_net.h"
#include "script/script_dbg_client.h"
#include "script/script_dbg_hooker.h"
#include "script/script_env.h"

namespace {

struct Sinks final : IScriptRemoteDbgClientSink, IScriptRemoteDbgListener {
    void OnBreak(const char* text) override { seen += std::strlen(text); }
    void OnExpressions(const char* text) override { seen += std::strlen(text); }
    void OnLoginReply(int status) override { seen += static_cast<size_t>(status); }
    void OnEnvList(int count, const void* records) override
    {
        const auto* p = static_cast<const uint8_t*>(records);
        for (int i = 0; i < count * 196; ++i)
            seen += p[i];
    }
    void OnAttachReply(int status) override { seen += static_cast<size_t>(status); }
    void OnPrintMsg(const char* text) override { seen += std::strlen(text); }
    size_t seen = 0;
};

struct World {
    IScriptEnv* env = SCreateScriptEnv();
    Sinks sinks;
    SScriptDbgHooker* hooker = nullptr;
    SScriptRemoteDbgClient* client = nullptr;
    World()
    {
        if (!env)
            std::abort();
        hooker = new SScriptDbgHooker(env, 0, nullptr);
        client = new SScriptRemoteDbgClient(env, &sinks, &sinks);
    }
};

// A call of the hooker's DoString runs the debugger's Lua text: that is
// what a logged-in debugger may do, not a parser, and a loop in it would
// only stall the run.
bool RunsCode(const uint8_t* frame, uint32_t n)
{
    const char* name = nullptr;
    uint32_t nameLength = 0;
    const uint8_t* args = nullptr;
    uint32_t argsLength = 0;
    if (!zk_dbg::ParseRemoteCall(frame, n, &name, &nameLength, &args, &argsLength))
        return false;
    if (name < reinterpret_cast<const char*>(frame) || args + argsLength != frame + n)
        std::abort();
    return std::string(name, nameLength) == "DoString";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World w;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        std::abort();
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // The whole input waits in the socket (MAX_LEN is far below its buffer),
    // then the peer's end is shut, as a debugger that sent it and left.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);

    // The hooker's buffer size; the first byte picks a smaller one now and
    // then, so that frames that do not fit are met too.
    uint32_t capacity = SScriptDbgHooker::kReceiveBuffer;
    if (size > 0 && data[0] < 16)
        capacity = data[0] + 1u;
    static uint8_t frame[SScriptDbgHooker::kReceiveBuffer];

    auto* conn = new SScriptDbgNetConnection(fds[0]);
    lua_State* L = w.env->GetLuaState();
    const int top = lua_gettop(L);
    // Each pass takes at least one byte, or ends the connection.
    for (size_t pass = 0; pass <= size + 2 && conn->IsConnected(); ++pass) {
        const uint32_t n = conn->Receive(frame, capacity);
        if (n > capacity)
            std::abort();
        if (n == 0)
            continue;
        if (!RunsCode(frame, n))
            zk_dbg::CallGate(w.env, w.hooker, "SScriptDbgHooker", "Zenkar.Debug.C2SRPCGate", frame, n);
        w.client->HandlePacket(frame, n);
        if (lua_gettop(L) != top)
            std::abort();
    }
    conn->Close();   // closes fds[0] and deletes the connection
    ::close(fds[1]);
    return 0;
}
