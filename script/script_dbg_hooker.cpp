/*
 * Implements the debugger inside one script environment. The constructor installs a Lua line hook
 * and a registry entry; Hook finds the object through that entry and runs OnLine for each line of
 * the environment's own thread while a connection is set. OnLine first reads remote calls, which
 * are handed to the C2S gate. It then decides from the run mode, the stack depth and the
 * breakpoints whether to stop. Hold sends the stack, locals and watches, then keeps polling until
 * a command changes the mode. Layer selection publishes the chosen frame in Zenkar.Debug, and
 * Detach resets all debugging state once the connection is lost.
 */
#include "script/script_dbg_hooker.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "script/dbg_gate.h"
#include "script/dbg_net.h"
#include "script/dbg_rpc_msg.h"
#include "script/script_call.h"
#include "script/script_dbg.h"

namespace {
// The constructor stores this object under this registry key as light userdata, and FromState
// reads it back inside the hook.
const char kRegistryKey[] = "SDbgHooker";
const char kTypeName[] = "SScriptDbgHooker";
const char kGatePath[] = "Zenkar.Debug.C2SRPCGate";

// This consumes the value on top in every path. When both tables exist, the stack before
// lua_rawset is value, Zenkar, Debug, key, copy. The rawset pops the key and copy, and the later
// pops remove Debug, Zenkar and the value. When either table is missing, the value is dropped
// unstored.
void SetDebugField(lua_State* L, const char* field)
{
    // Value on top; stored as Zenkar.Debug[field] when that table exists.
    lua_getglobal(L, "Zenkar");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "Debug");
        if (lua_istable(L, -1)) {
            lua_pushstring(L, field);
            lua_pushvalue(L, -4);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

// A result of a call as text; "" for values that are not strings or numbers.
std::string TextAt(lua_State* L, int index)
{
    size_t len = 0;
    // lua_isstring also accepts numbers, so a number comes back as its text. lua_tolstring
    // converts it in place on the stack.
    const char* s = lua_isstring(L, index) ? lua_tolstring(L, index, &len) : nullptr;
    return s ? std::string(s, len) : std::string();
}
} // namespace

SScriptDbgHooker::SScriptDbgHooker(IScriptEnv* env, int32_t envId, IScriptRemoteDbgSvr* server)
    : m_env(env), m_envId(envId), m_server(server)
{
    // A null environment or state leaves the object unregistered. The hook then never finds it,
    // and the destructor skips the Lua cleanup.
    if (lua_State* L = m_env ? m_env->GetLuaState() : nullptr) {
        lua_pushstring(L, kRegistryKey);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
        // Line events only: the call depth is read from the stack itself when
        // it is needed, so call and return events would cost without use.
        lua_sethook(L, &SScriptDbgHooker::Hook, LUA_MASKLINE, 0);
    }
}

SScriptDbgHooker::~SScriptDbgHooker()
{
    if (lua_State* L = m_env ? m_env->GetLuaState() : nullptr) {
        // The hook and the key are removed only while this object is still the registered one, so
        // a newer hooker on the same state keeps its hook.
        if (FromState(L) == this) {
            lua_sethook(L, nullptr, 0, 0);
            lua_pushstring(L, kRegistryKey);
            lua_pushnil(L);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
        zk_dbg::ForgetGateObject(m_env, this, kTypeName, kGatePath);
    }
    // The exchange takes the pointer and leaves null behind, so the owned connection is closed
    // exactly once.
    if (IScriptDbgNetConnection* conn = m_conn.exchange(nullptr))
        conn->Close();
}

SScriptDbgHooker* SScriptDbgHooker::FromState(lua_State* L)
{
    if (!L)
        return nullptr;
    lua_pushstring(L, kRegistryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Any other value under the key, including nil, yields null.
    void* p = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<SScriptDbgHooker*>(p);
}

int SScriptDbgHooker::StackDepth(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return 0;
    // lua_getstack walks the call list from the top, so probe by doubling
    // and then halve the gap instead of trying every level.
    int have = 0;
    // Example with five levels (0 to 4): probes 1, 2 and 4 succeed and 8 fails, so have = 4 and
    // miss = 8. Probes 6 and 5 then fail, the gap closes and the result is 5. Past 2^28 levels the
    // probing stops early.
    int miss = 1;
    while (lua_getstack(L, miss, &ar)) {
        have = miss;
        if (miss > (1 << 28))
            return miss + 1;
        miss *= 2;
    }
    while (miss - have > 1) {
        const int mid = have + (miss - have) / 2;
        if (lua_getstack(L, mid, &ar))
            have = mid;
        else
            miss = mid;
    }
    return have + 1;
}

// ---------------------------------------------------------------- connection

void SScriptDbgHooker::SetConnection(IScriptDbgNetConnection* connection)
{
    // Handing over the same connection again keeps it open. A different previous connection is
    // closed, because the hooker owns it.
    IScriptDbgNetConnection* old = m_conn.exchange(connection, std::memory_order_acq_rel);
    if (old && old != connection)
        old->Close();
}

bool SScriptDbgHooker::CheckRemoteAttached()
{
    IScriptDbgNetConnection* conn = m_conn.load(std::memory_order_acquire);
    if (!conn)
        return false;
    if (conn->IsConnected())
        return true;
    // A dropped connection is detached here on the script thread. Breakpoints, watches and the
    // server's user entry are cleared at the first check that notices it.
    Detach();
    return false;
}

void SScriptDbgHooker::Detach()
{
    if (IScriptDbgNetConnection* conn = m_conn.exchange(nullptr, std::memory_order_acq_rel))
        conn->Close();
    // Breakpoints and watches belong to the departed debugger, so the next one starts empty.
    // Resetting the mode lets held or stepping scripts run freely.
    m_breakPoints.clear();
    m_watches.clear();
    m_runMode = kRunning;
    // Only now may the server hand the environment to another debugger.
    if (m_server)
        m_server->ClearRemoteUser(m_envId);
}

void SScriptDbgHooker::PollRemote()
{
    for (;;) {
        IScriptDbgNetConnection* conn = m_conn.load(std::memory_order_acquire);
        if (!conn || !conn->IsConnected())
            return;
        // Reads until no data is left, so every queued call is handled on this line.
        const uint32_t n = conn->Receive(m_recv, kReceiveBuffer);
        if (n == 0)
            return;
        // Only type 0 frames, the remote calls, are acted on. Any other frame from the attached
        // debugger is dropped.
        if (m_recv[0] != 0)
            continue;
        zk_dbg::CallGate(m_env, this, kTypeName, kGatePath, m_recv, n);
    }
}

// ---------------------------------------------------------------- the hook

void SScriptDbgHooker::Hook(lua_State* L, lua_Debug* ar)
{
    SScriptDbgHooker* self = FromState(L);
    if (!self || !self->m_env || ar->event != LUA_HOOKLINE)
        return;
    // Without a connection the hook returns before any stack or network work, so an environment
    // nobody debugs pays only these checks per line.
    if (!self->m_conn.load(std::memory_order_acquire))
        return;
    // Lines run in coroutines arrive with their own lua_State and are skipped.
    if (L != self->m_env->GetLuaState())
        return;
    self->OnLine(L, ar);
}

void SScriptDbgHooker::OnLine(lua_State* L, lua_Debug* ar)
{
    // The second check is needed because the connection may be lost while PollRemote handles
    // calls, and then nothing should stop.
    if (!CheckRemoteAttached())
        return;
    PollRemote();
    if (!CheckRemoteAttached())
        return;

    // The depth comes from the stack itself: Lua 5.1 reports no return for
    // frames that an error unwinds, so a count of calls and returns would
    // drift after every caught error.
    bool stop = false;
    switch (m_runMode) {
    case kStepInto:
    case kHeld:
        stop = true;
        break;
    // Example: held at depth 3, StepOver stores 3. Lines in a callee at depth 4 run on, and the
    // next line at depth 3 or lower stops. StepOut with the same 3 stops only at depth 2 or lower.
    case kStepOver:
        m_callDepth = StackDepth(L);
        stop = m_callDepth <= m_stepDepth;
        break;
    case kStepOut:
        m_callDepth = StackDepth(L);
        stop = m_callDepth < m_stepDepth;
        break;
    default:
        break;
    }
    // Breakpoints are checked only when no step already stops, and lua_getinfo is skipped when
    // none are set. The lookup uses short_src, so breakpoints must be added under that form of the
    // source name.
    if (!stop && !m_breakPoints.empty() && lua_getinfo(L, "Sl", ar))
        stop = HasBreakPoint(ar->short_src, ar->currentline);
    if (stop) {
        // The depth is recorded at every stop, so a following StepOver or StepOut measures from
        // this line.
        m_callDepth = StackDepth(L);
        Hold();
    }
}

void SScriptDbgHooker::Hold()
{
    m_runMode = kHeld;
    // Everything the scripts print while held goes to the debugger.
    IScriptPrinter* previous = m_env->SetPrinter(this);
    // Layer 0 with offset 0 is the function whose line triggered the hook.
    SelectLayer(0, 0);
    SendBreak();
    SendLocals();
    SendWatches();
    // Polls at 1 ms intervals. A Go or step command changes m_runMode, and a lost connection fails
    // the check; either one ends the wait.
    while (CheckRemoteAttached()) {
        PollRemote();
        if (m_runMode != kHeld)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_env->SetPrinter(previous);
    // Clearing the selection also sets Zenkar.Debug.StackFrame to nil, so the scripts see no
    // selected frame once they go on.
    SelectLayer(-1, 0);
}

// ---------------------------------------------------------------- sending

void SScriptDbgHooker::SendText(const char* name, const std::string& text)
{
    IScriptDbgNetConnection* conn = m_conn.load(std::memory_order_acquire);
    if (!conn)
        return;
    SDbgRpcMsg msg;
    if (msg.Begin(conn, name) && msg.PutString(text.data(), text.size()))
        msg.Send();
}

void SScriptDbgHooker::Print(const char* text)
{
    if (text)
        SendText("PrintMsg", text);
}

void SScriptDbgHooker::SendBreak()
{
    lua_State* L = m_env->GetLuaState();
    // Whole levels only: a stack too deep for one packet is cut at a level
    // boundary instead of not being sent at all.
    const size_t room = SDbgRpcMsg::MaxSingleString(std::strlen("Break"));
    std::string text;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Snl", &ar))
            break;
        // Only sources beginning with '@' and frames with a known line are listed; C functions and
        // other chunks are skipped.
        if (ar.source[0] != '@' || ar.currentline <= 0)
            continue;
        std::string entry = "\n@";
        entry += ar.short_src;
        entry += '@';
        entry += std::to_string(ar.currentline);
        if (ar.namewhat && *ar.namewhat) {
            entry += "@In function ";
            entry += ar.name ? ar.name : "";
        } else if (ar.what && std::strcmp(ar.what, "main") == 0) {
            entry += "@In main chunk";
        } else if (ar.what && (*ar.what == 'C' || std::strcmp(ar.what, "tail") == 0)) {
            entry += "@?";
        } else {
            entry += "@In function <";
            entry += ar.short_src;
            entry += ',';
            entry += std::to_string(ar.linedefined);
        }
        // The first level that would overflow ends the list, so every deeper level is dropped as
        // well.
        if (text.size() + entry.size() > room)
            break;
        text += entry;
    }
    SendText("Break", text);
}

void SScriptDbgHooker::SendLocals()
{
    lua_State* L = m_env->GetLuaState();
    // Nothing is sent without a selected layer. lua_checkstack reserves slots for the local, the
    // error function, DumpExp and its two results.
    if (!m_hasLayer || !lua_checkstack(L, 8))
        return;
    lua_Debug ar = m_layerRecord;
    for (int n = 1;; ++n) {
        const int top = lua_gettop(L);
        const char* local = lua_getlocal(L, &ar, n);
        if (!local)
            break;
        const std::string name = local;
        // Names starting with '(' are Lua's internal temporaries, such as loop control values.
        // They are popped and skipped.
        if (name[0] == '(') {
            lua_settop(L, top);
            continue;
        }
        const int value = lua_gettop(L);
        m_env->PushErrorFunc();
        const int errfunc = lua_gettop(L);
        m_env->GetFieldByPath("Zenkar.Debug.DumpExp", false, nullptr);
        // If DumpExp cannot be found, no later local could be shown either, so the loop ends. A
        // call that errors skips only that one local.
        if (lua_gettop(L) == errfunc || !lua_isfunction(L, -1)) {
            lua_settop(L, top);
            break;
        }
        lua_pushvalue(L, value);
        if (lua_pcall(L, 1, 2, errfunc) != 0) {
            lua_settop(L, top);
            continue;
        }
        // Each local goes out as its own "Expressions" message, "@l@name@first@second", built from
        // DumpExp's two results. settop drops the local, the error function and the results.
        const std::string text = "@l@" + name + "@" + TextAt(L, -2) + "@" + TextAt(L, -1);
        lua_settop(L, top);
        SendText("Expressions", text);
    }
}

void SScriptDbgHooker::SendWatch(const std::string& expression)
{
    std::string type = "Unkown";
    std::string value = "Unkown";
    {
        // The call object's scope ends before SendText, so the message uses only the copied texts.
        SScriptCall call(m_env);
        if (call.BeginPath("Zenkar.Debug:ExpParseToDumpAtLayer")) {
            m_env->PushString(expression.c_str());
            // Each of the two texts is its own result: a function that
            // answers only the type still has its type shown.
            if (call.Call()) {
                lua_State* L = m_env->GetLuaState();
                if (call.GetResultCount() >= 1)
                    type = TextAt(L, call.GetFuncIndex());
                if (call.GetResultCount() >= 2)
                    value = TextAt(L, call.GetFuncIndex() + 1);
            }
        }
    }
    // A failed lookup or call still sends a line, carrying the placeholder texts.
    SendText("Expressions", "@w@" + expression + "@" + type + "@" + value);
}

void SScriptDbgHooker::SendWatches()
{
    for (const std::string& expression : m_watches)
        SendWatch(expression);
}

// ---------------------------------------------------------------- remote calls

void SScriptDbgHooker::AddBreakPoint(const char* source, int line)
{
    if (source)
        m_breakPoints[source].insert(line);
}

void SScriptDbgHooker::RemoveBreakPoint(const char* source, int line)
{
    if (!source)
        return;
    auto it = m_breakPoints.find(std::string_view(source));
    if (it == m_breakPoints.end())
        return;
    it->second.erase(line);
    // An emptied source is erased so that the empty() test in OnLine shows whether any breakpoint
    // exists.
    if (it->second.empty())
        m_breakPoints.erase(it);
}

bool SScriptDbgHooker::HasBreakPoint(std::string_view source, int line) const
{
    // The std::less<> comparator lets a string_view be looked up without building a std::string.
    auto it = m_breakPoints.find(source);
    return it != m_breakPoints.end() && it->second.count(line) != 0;
}

size_t SScriptDbgHooker::BreakPointCount() const
{
    size_t n = 0;
    for (const auto& source : m_breakPoints)
        n += source.second.size();
    return n;
}

void SScriptDbgHooker::AddWatchExpression(const char* expression)
{
    if (!expression)
        return;
    // Only a newly added expression is evaluated at once, and only while held. Otherwise it is
    // first sent at the next stop.
    if (m_watches.insert(expression).second && m_runMode == kHeld)
        SendWatch(expression);
}

void SScriptDbgHooker::RemoveWatchExpression(const char* expression)
{
    if (expression)
        m_watches.erase(expression);
}

void SScriptDbgHooker::StepInto()
{
    // Step and Go commands act only while held; while running they are ignored.
    if (m_runMode == kHeld)
        m_runMode = kStepInto;
}

void SScriptDbgHooker::StepOver()
{
    if (m_runMode == kHeld) {
        m_runMode = kStepOver;
        // m_callDepth holds the depth recorded at the stop, so the step is measured from the held
        // line.
        m_stepDepth = m_callDepth;
    }
}

void SScriptDbgHooker::StepOut()
{
    if (m_runMode == kHeld) {
        m_runMode = kStepOut;
        m_stepDepth = m_callDepth;
    }
}

void SScriptDbgHooker::Go()
{
    if (m_runMode == kHeld)
        m_runMode = kRunning;
}

void SScriptDbgHooker::Pause()
{
    // Pause only sets the held mode. The hook stops on the next executed line, because OnLine
    // treats kHeld as a stop.
    if (m_runMode == kRunning)
        m_runMode = kHeld;
}

void SScriptDbgHooker::DoString(const char* text)
{
    if (m_runMode != kHeld || !m_env || !text)
        return;
    {
        SScriptCall call(m_env);
        if (call.BeginPath("Zenkar.Debug:DoStringAtLayer")) {
            m_env->PushString(text);
            // Whatever the call's outcome, locals and watches are resent, since the text may have
            // changed them.
            call.Call();
        }
    }
    SendLocals();
    SendWatches();
}

void SScriptDbgHooker::ChangeCurStackLayer(int layer)
{
    if (m_runMode != kHeld || layer < 0)
        return;
    // One level deeper than the hook: this runs inside the binding that the
    // remote call reached.
    if (!SelectLayer(layer, 1))
        return;
    SendLocals();
    SendWatches();
}

// ---------------------------------------------------------------- layers

bool SScriptDbgHooker::SelectLayer(int layer, int offset)
{
    lua_State* L = m_env ? m_env->GetLuaState() : nullptr;
    if (!L || !lua_checkstack(L, 4))
        return false;
    if (layer < 0) {
        m_layer = -1;
        m_hasLayer = false;
        lua_pushnil(L);
        SetDebugField(L, "StackFrame");
        return true;
    }
    lua_Debug ar{};
    // When lua_getstack fails, the old selection, record and published fields stay as they were.
    if (!lua_getstack(L, layer + offset, &ar))
        return false;
    m_layer = layer;
    m_layerRecord = ar;
    m_hasLayer = true;
    // The scripts see the frame's environment and a marker that a frame is
    // selected; the frame itself never leaves this object.
    if (lua_getinfo(L, "f", &ar) && lua_isfunction(L, -1)) {
        lua_getfenv(L, -1);
        SetDebugField(L, "FrameEnv");
    }
    // Pops the function that lua_getinfo pushed. SetDebugField has already consumed its
    // environment.
    lua_pop(L, 1);
    // The marker points into this object, so it stays valid only while the hooker lives.
    lua_pushlightuserdata(L, &m_layerRecord);
    SetDebugField(L, "StackFrame");
    return true;
}

void SScriptDbgHooker::EnterBreak(int offset)
{
    // Unlike Hold, it neither sends anything nor waits. It only sets the mode and the selection.
    m_runMode = kHeld;
    SelectLayer(0, offset);
}

void SScriptDbgHooker::LeaveBreak()
{
    SelectLayer(-1, 0);
    // A step or Go issued in the meantime is kept. Only a mode that is still held goes back to
    // running.
    if (m_runMode == kHeld)
        m_runMode = kRunning;
}
