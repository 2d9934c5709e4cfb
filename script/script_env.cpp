/*
 * Implements the Lua-backed script environment: Open builds a state on a counting allocator with
 * the base, table, string and math libraries, and keeps registry references to an error-trace
 * handler and to two helpers that read or write a table under lua_pcall. Most methods answer
 * false, 0, null or "" until Open has succeeded. Name lookups go through PushField and IndexTop,
 * and stores through StoreTop; these use raw access and only run __index or __newindex under a
 * protected call. Failed loads and calls reach PrintErrorObject, which writes the error to the
 * printer and to the shared error sink.
 */
#include "script/script_env_impl.h"

#include "pak/pakfile.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/lua_number.h"
#include "script/script_call.h"
#include "script/script_dbg.h"
#include "script/tagged_args.h"
#include "tolua++.h"

namespace {

// Shared by every environment; being atomic, it can be set from one thread while another prints an
// error.
std::atomic<SScriptErrorSink> g_errorSink{nullptr};

// Caps the path part of a chunk name: at most 254 bytes follow the "@".
constexpr size_t kMaxChunkName = 255;
// Longest segment GetFieldByPath accepts outside in-place mode, and the longest prefix SetGlobal
// will resolve.
constexpr size_t kMaxSegment = 255;

// Runs under lua_pcall with the table at 1 and the key at 2, so an error raised by an __index
// metamethod ends in the pcall instead of unwinding through C++ frames.
int ProtectedGet(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Runs under lua_pcall with table, key and value at 1 to 3; lua_settable consumes the key and the
// value.
int ProtectedSet(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

// Reader state for lua_load; the whole chunk is handed over in one piece.
struct ChunkReader {
    const char* data;
    size_t size;
};

// Returns the whole buffer on the first call and null afterwards, which lua_load takes as the end
// of input; null or zero-length data loads an empty chunk.
const char* ReadWhole(lua_State*, void* ud, size_t* size)
{
    auto* r = static_cast<ChunkReader*>(ud);
    if (!r->data || r->size == 0) {
        *size = 0;
        return nullptr;
    }
    const char* d = r->data;
    *size = r->size;
    // Cleared so that the next call reports the end of input.
    r->data = nullptr;
    r->size = 0;
    return d;
}

// A metatable's field, raw.
bool HasMetaField(lua_State* L, int obj, const char* field)
{
    // Uses lua_rawget on the metatable, so a metatable that has a metatable of its own cannot run
    // code here; pops both the field and the metatable.
    if (!lua_getmetatable(L, obj))
        return false;
    lua_pushstring(L, field);
    lua_rawget(L, -2);
    bool has = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return has;
}

// Lua refuses nil and NaN as table keys and raises an error; checking first lets StoreTop return
// false without raising outside a protected call.
bool IsBadKey(lua_State* L, int index)
{
    return lua_isnil(L, index) ||
           (lua_type(L, index) == LUA_TNUMBER && std::isnan(lua_tonumber(L, index)));
}

} // namespace

void SSetScriptErrorSink(SScriptErrorSink sink) { g_errorSink.store(sink); }

// When Open fails, Release drops the single reference the caller would otherwise have held.
IScriptEnv* SCreateScriptEnv()
{
    auto* env = new SScriptEnv();
    if (!env->Open()) {
        env->Release();
        return nullptr;
    }
    return env;
}

// Close also unregisters the environment from an attached debugger server.
SScriptEnv::~SScriptEnv()
{
    Close();
}

// Refuses a second Open while open. Because Close clears m_L and m_opened, a closed environment
// can be opened again.
bool SScriptEnv::Open()
{
    if (m_opened || m_L)
        return false;
    // The allocator is passed to lua_newstate by pointer, so it must outlive the state; Close
    // resets it only after lua_close.
    m_alloc = std::make_unique<SScriptMemAllocator>();
    m_L = lua_newstate(&SScriptMemAllocator::Realloc, m_alloc.get());
    if (!m_L) {
        m_alloc.reset();
        return false;
    }
    static const struct {
        lua_CFunction open;
        const char* name;
    } kLibs[] = {{luaopen_base, ""}, {luaopen_table, LUA_TABLIBNAME},
                 {luaopen_string, LUA_STRLIBNAME}, {luaopen_math, LUA_MATHLIBNAME}};
    // Each library opener runs under lua_pcall with its name as the one argument; base gets "".
    // Any failure closes the half-built state.
    for (const auto& lib : kLibs) {
        lua_pushcfunction(m_L, lib.open);
        lua_pushstring(m_L, lib.name);
        if (lua_pcall(m_L, 1, 0, 0) != 0) {
            Close();
            return false;
        }
    }
    // The handler is a closure whose upvalue 1 is this environment, which FromUpvalue reads back
    // to put the environment's name into the trace.
    lua_pushlightuserdata(m_L, this);
    lua_pushcclosure(m_L, &SScriptEnv::ErrorHandler, 1);
    m_errRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_L, ProtectedGet);
    m_getRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_L, ProtectedSet);
    m_setRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    if (m_errRef == LUA_NOREF || m_getRef == LUA_NOREF || m_setRef == LUA_NOREF ||
        m_errRef == LUA_REFNIL || !InstallEnvFunctions()) {
        Close();
        return false;
    }
    // The default name takes effect only once opening has succeeded; GetEnvName returns "" before
    // that.
    m_name = "Client";
    m_opened = true;
    return true;
}

// Detaches the debugger before the state is closed; the registry references become invalid once
// the state is gone, so they are reset to LUA_NOREF.
void SScriptEnv::Close()
{
    if (m_dbgServer)
        AttachDebugger(nullptr);
    if (m_L) {
        lua_close(m_L);
        m_L = nullptr;
    }
    m_alloc.reset();
    m_opened = false;
    m_errRef = m_getRef = m_setRef = LUA_NOREF;
}

// Upvalue 1 holds the environment both in the error handler and in every function that
// RegisterFunctions installs.
SScriptEnv* SScriptEnv::FromUpvalue(lua_State* L)
{
    return static_cast<SScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// ---------------------------------------------------------------- names, printer

const char* SScriptEnv::GetEnvName()
{
    return m_opened ? m_name.c_str() : "";
}

bool SScriptEnv::SetEnvName(const char* name)
{
    if (!m_opened || !name)
        return false;
    m_name = name;
    return true;
}

bool SScriptEnv::SetScriptPak(const char* pakName)
{
    if (!m_opened)
        return false;
    m_pak = pakName ? pakName : "";   // null: no pack preferred
    return true;
}

bool SScriptEnv::SetDofileFilter(IScriptDofileFilter* filter)
{
    // Unlike most setters, this one has no open check, so it can be set before Open.
    m_filter = filter;
    return true;
}

bool SScriptEnv::SetScriptLoader(IScriptLoader* loader)
{
    m_loader = loader;
    return true;
}

// Returns the previous printer so the caller can restore it; null when the environment is not
// open.
IScriptPrinter* SScriptEnv::SetPrinter(IScriptPrinter* printer)
{
    if (!m_opened)
        return nullptr;
    IScriptPrinter* old = m_printer;
    m_printer = printer;
    return old;
}

void SScriptEnv::Print(const char* text)
{
    if (!m_opened || !text)
        return;
    if (m_printer) {
        m_printer->Print(text);
    } else {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

// Reads the error object at the top without popping it; callers pop it or restore the stack top. A
// non-string error object prints nothing.
void SScriptEnv::PrintErrorObject()
{
    if (!lua_isstring(m_L, -1))
        return;
    // An error ends its line, so what is written after it (the printer's
    // next text, a start-up line on standard error) begins a line of its
    // own; a compile error's message has no line end of its own.
    size_t length = 0;
    const char* message = lua_tolstring(m_L, -1, &length);
    std::string text(message, length);
    if (text.empty() || text.back() != '\n')
        text += '\n';
    Print(text.c_str());
    // The sink receives the same newline-ended text as the printer.
    if (const SScriptErrorSink sink = g_errorSink.load())
        sink(text.c_str());
}

uint32_t SScriptEnv::GetCurMemUsed()
{
    return m_opened && m_alloc ? m_alloc->GetUsedBytes() : 0;
}

// Calls the Lua function Zenkar.GlobalModiMode through SScriptCall with 1 or 0 as its argument;
// the result is Call's success.
bool SScriptEnv::SetGlobalModiMode(bool allow)
{
    if (!m_opened)
        return false;
    SScriptCall call(this);
    call.BeginPath("Zenkar.GlobalModiMode");
    PushInt(allow ? 1 : 0);
    return call.Call();
}

// ---------------------------------------------------------------- error trace

int SScriptEnv::ErrorHandler(lua_State* L)
{
    SScriptEnv* env = FromUpvalue(L);
    // A non-string error object, such as a table, gets this fixed text as its message, and no
    // trace.
    if (!lua_isstring(L, 1)) {
        lua_pushstring(L, "UnkownError");
        return 1;
    }
    std::string text = "[";
    text += env ? env->m_name : std::string();
    text += "] Error:\n";
    size_t len = 0;
    const char* msg = lua_tolstring(L, 1, &len);
    text.append(msg, len);
    text += "\nStackTrace:\n";
    lua_Debug ar;
    // Stops at the first level that lua_getstack does not find, which is the bottom of the call
    // stack.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Snl", &ar))
            break;
        text += ar.short_src;
        if (ar.currentline > 0) {
            text += " Line:";
            text += std::to_string(ar.currentline);
        }
        if (ar.namewhat && *ar.namewhat) {
            text += " In function ";
            text += ar.name ? ar.name : "";
        } else if (ar.what && std::strcmp(ar.what, "main") == 0) {
            text += " in main chunk";
        } else if (ar.what && (*ar.what == 'C' || std::strcmp(ar.what, "tail") == 0)) {
            text += " ?";
        } else {
            text += " In function <";
            text += ar.short_src;
            text += ',';
            text += std::to_string(ar.linedefined);
        }
        text += "\n";
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Dofile and DoString push it first, so it sits at top+1 as the errfunc for their lua_pcall.
bool SScriptEnv::PushErrorFunc()
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_errRef);
    return true;
}

// ---------------------------------------------------------------- loading

bool SScriptEnv::LoadFileChunk(const char* path)
{
    // On success, leaves exactly one value on the stack, the compiled chunk. On failure the stack
    // is unchanged, because a compile error is printed and then popped.
    if (!m_opened || !path || !lua_checkstack(m_L, 2))
        return false;
    // The "@" prefix makes Lua report the chunk by its file name in messages and traces.
    std::string chunkName = "@";
    chunkName.append(path, strnlen(path, kMaxChunkName - 1));

    std::unique_ptr<char[]> owned;
    ChunkReader reader{nullptr, 0};
    if (m_loader) {
        const char* data = nullptr;
        uint32_t length = 0;
        // The loader keeps ownership of its bytes. Null data with a nonzero length is rejected,
        // while null data with zero length loads an empty chunk.
        if (!m_loader->LoadScript(path, &data, &length) || (!data && length))
            return false;
        reader = {data, length};
    } else {
        // Through the pack file object, preferring the environment's pack.
        size_t size = 0;
        // The buffer is owned by `owned`, which lives until lua_load has read it.
        if (!SReadWholePakfile(path, m_pak.empty() ? nullptr : m_pak.c_str(), &owned, &size))
            return false;
        reader = {owned.get(), size};
    }
    if (lua_load(m_L, &ReadWhole, &reader, chunkName.c_str()) != 0) {
        PrintErrorObject();
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

// The filter runs before anything is pushed; a 0 from AcceptFile skips the file. The stack then
// holds the handler at top+1 and the chunk at top+2.
bool SScriptEnv::Dofile(const char* path)
{
    if (!m_opened || !path)
        return false;
    if (m_filter && !m_filter->AcceptFile(path))
        return false;
    const int top = lua_gettop(m_L);
    if (!PushErrorFunc())
        return false;
    bool ok = false;
    if (LoadFileChunk(path)) {
        if (lua_pcall(m_L, 0, 0, top + 1) == 0)
            ok = true;
        else
            PrintErrorObject();
    }
    // Restores the caller's top after both success and failure, dropping the handler and any error
    // object.
    lua_settop(m_L, top);
    // Only files that ran without error are recorded, keyed by the same MakeScriptPathKey that
    // IsLoaded uses.
    if (ok)
        m_loaded.insert(zk_script::MakeScriptPathKey(path));
    return ok;
}

bool SScriptEnv::IsLoaded(const char* path)
{
    if (!m_opened || !path)
        return false;
    return m_loaded.count(zk_script::MakeScriptPathKey(path)) != 0;
}

bool SScriptEnv::DoString(const char* text)
{
    if (!m_opened || !text)
        return false;
    const int top = lua_gettop(m_L);
    if (!PushErrorFunc())
        return false;
    bool ok = false;
    // luaL_loadstring names the chunk after the text itself, so errors quote the start of the
    // code.
    if (luaL_loadstring(m_L, text) != 0)
        PrintErrorObject();
    else if (lua_pcall(m_L, 0, 0, top + 1) != 0)
        PrintErrorObject();
    else
        ok = true;
    lua_settop(m_L, top);
    return ok;
}

// The function and its nargs arguments must already be on the stack, so nargs + 1 may not exceed
// the top; an errfunc of 0 means no handler. On failure the printed error object stays on the
// stack for the caller's SetTop.
bool SScriptEnv::PCall(int nargs, int nresults, int errfunc)
{
    if (!m_opened || nargs < 0 || nargs + 1 > lua_gettop(m_L))
        return false;
    if (errfunc != 0 && !IsValidIndex(errfunc))
        return false;
    return PCallKnown(nargs, nresults, errfunc);
}

// Calls with no checks; only for callers that have already validated the stack.
bool SScriptEnv::PCallKnown(int nargs, int nresults, int errfunc)
{
    if (lua_pcall(m_L, nargs, nresults, errfunc) != 0) {
        PrintErrorObject();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- stack

bool SScriptEnv::IsValidIndex(int index) const
{
    if (index <= LUA_REGISTRYINDEX)
        return index >= LUA_GLOBALSINDEX;   // registry, environment, globals
    const int top = lua_gettop(m_L);
    if (index > 0)
        return index <= top;
    return index < 0 && -index <= top;
}

int SScriptEnv::AbsIndex(int index) const
{
    // Turns a relative index into an absolute one so that it still names the same slot after
    // pushes; with a top of 5, -2 becomes 4. Pseudo-indices and positive indices pass through
    // unchanged.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(m_L) + index + 1 : index;
}

bool SScriptEnv::SetTop(int index)
{
    if (!m_opened)
        return false;
    const int top = lua_gettop(m_L);
    // Growing the stack needs room for the new slots, which Lua fills with nil. A negative index
    // may go as far as -(top+1); with a top of 3, SetTop(-4) empties the stack.
    if (index >= 0) {
        if (index > top && !lua_checkstack(m_L, index - top))
            return false;
    } else if (-index > top + 1) {
        return false;
    }
    lua_settop(m_L, index);
    return true;
}

bool SScriptEnv::Pop(int n)
{
    if (!m_opened || n < 0 || n > lua_gettop(m_L))
        return false;
    lua_pop(m_L, n);
    return true;
}

bool SScriptEnv::PushArgBuffer(const SScriptArgBuffer& args)
{
    if (!m_opened || !args.data)
        return false;
    // Every top-level value becomes one stack value; at the first that
    // cannot be decoded the ones before it stay (the caller restores its top).
    const auto* data = static_cast<const uint8_t*>(args.data);
    size_t pos = 0;
    while (pos < args.length) {
        size_t used = 0;
        if (!DecodeTaggedValue(data + pos, args.length - pos, &used))
            return false;
        pos += used;
    }
    return true;
}

// The optional tag output is passed straight through to the shared decoder.
bool SScriptEnv::DecodeTaggedValue(const uint8_t* data, size_t avail, size_t* used, uint8_t* tag)
{
    if (!m_opened)
        return false;
    return zk_script::DecodeTaggedValue(m_L, data, avail, used, tag);
}

bool SScriptEnv::PushUserType(const SScriptUserType& object)
{
    // Two slots cover the metatable check and the pushed object; an empty type name pushes plain
    // user data.
    if (!m_opened || !lua_checkstack(m_L, 2))
        return false;
    if (object.typeName && *object.typeName) {
        // tolua++ assumes the type is registered; for a name the state does
        // not know it would index a nil metatable.
        luaL_getmetatable(m_L, object.typeName);
        const bool known = lua_istable(m_L, -1);
        lua_pop(m_L, 1);
        if (!known)
            return false;
        tolua_pushusertype(m_L, object.object, object.typeName);
    } else
        tolua_pushuserdata(m_L, object.object);
    return true;
}

bool SScriptEnv::PushNil()
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_pushnil(m_L);
    return true;
}

bool SScriptEnv::PushString(const char* text)
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_pushstring(m_L, text);   // null pushes nil
    return true;
}

bool SScriptEnv::PushFloat(float value)
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_pushnumber(m_L, static_cast<lua_Number>(value));
    return true;
}

bool SScriptEnv::PushUInt(uint32_t value)
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_pushnumber(m_L, static_cast<lua_Number>(value));
    return true;
}

bool SScriptEnv::PushInt(int32_t value)
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_pushnumber(m_L, static_cast<lua_Number>(value));
    return true;
}

bool SScriptEnv::NewTable()
{
    if (!m_opened || !lua_checkstack(m_L, 1))
        return false;
    lua_newtable(m_L);
    return true;
}

bool SScriptEnv::PushValue(int index)
{
    if (!m_opened || !IsValidIndex(index) || !lua_checkstack(m_L, 1))
        return false;
    lua_pushvalue(m_L, index);
    return true;
}

// Replaces the key at the top with obj[key], and obj must be absolute. A table is read raw first,
// and that result is kept when it is non-nil or when there is no __index. A value without __index
// gives nil. Otherwise ProtectedGet runs under pcall; its error is dropped unprinted and nil
// stands in.
void SScriptEnv::IndexTop(int obj)
{
    lua_State* L = m_L;
    if (lua_type(L, obj) == LUA_TTABLE) {
        lua_pushvalue(L, -1);
        lua_rawget(L, obj);
        if (!lua_isnil(L, -1) || !HasMetaField(L, obj, "__index")) {
            lua_replace(L, -2);
            return;
        }
        lua_pop(L, 1);
    } else if (!HasMetaField(L, obj, "__index")) {
        lua_pop(L, 1);
        lua_pushnil(L);   // nothing to index: the walk ends here
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_getRef);
    lua_pushvalue(L, obj);
    // After the getter and obj are pushed, the key sits at -3.
    lua_pushvalue(L, -3);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    // The result takes the key's slot, so the stack grows by none.
    lua_replace(L, -2);
}

// Consumes the key and the value at the top on every path. A raw set is used when the table has no
// __newindex or already holds the key. Otherwise ProtectedSet runs under pcall, and its error is
// printed.
bool SScriptEnv::StoreTop(int obj)
{
    lua_State* L = m_L;
    if (IsBadKey(L, -2)) {
        lua_pop(L, 2);
        return false;
    }
    if (lua_type(L, obj) == LUA_TTABLE) {
        bool raw = !HasMetaField(L, obj, "__newindex");
        if (!raw) {
            lua_pushvalue(L, -2);
            lua_rawget(L, obj);
            raw = !lua_isnil(L, -1);   // an existing field never reaches __newindex
            lua_pop(L, 1);
        }
        if (raw) {
            lua_rawset(L, obj);
            return true;
        }
    } else if (!HasMetaField(L, obj, "__newindex")) {
        lua_pop(L, 2);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_setRef);
    lua_pushvalue(L, obj);
    // The first copy takes the key, then the same offset reaches the value, because each push
    // shifts it one place.
    lua_pushvalue(L, -4);
    lua_pushvalue(L, -4);
    const bool ok = lua_pcall(L, 3, 0, 0) == 0;
    if (!ok) {
        PrintErrorObject();
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return ok;
}

// Always pushes exactly one value and returns its type. LUA_TNONE means the type of obj is looked
// up first. A raw nil is kept as the result when the table has no __index; otherwise it is popped
// and IndexTop retries.
inline int SScriptEnv::PushField(int obj, int objType, const char* name, size_t len)
{
    lua_State* L = m_L;
    if (objType == LUA_TNONE)
        objType = lua_type(L, obj);
    // The common case first: a plain table field, without the copies of the
    // key that the general lookup needs in case __index must run.
    if (objType == LUA_TTABLE) {
        lua_pushlstring(L, name, len);
        lua_rawget(L, obj);
        const int type = lua_type(L, -1);
        if (type != LUA_TNIL)
            return type;
        if (!HasMetaField(L, obj, "__index"))
            return LUA_TNIL;
        lua_pop(L, 1);
    }
    lua_pushlstring(L, name, len);
    IndexTop(obj);
    return lua_type(L, -1);
}

bool SScriptEnv::GetTable(int index)
{
    // Four slots cover IndexTop's getter, object, key and its metatable check. AbsIndex keeps the
    // table's index fixed while values are pushed above it.
    if (!m_opened || !IsValidIndex(index) || lua_gettop(m_L) < 1 || !lua_checkstack(m_L, 4))
        return false;
    if (lua_type(m_L, index) != LUA_TTABLE)
        return false;
    IndexTop(AbsIndex(index));
    return true;
}

// The key and the value at the top are both consumed, whether the store succeeds or not.
bool SScriptEnv::SetTable(int index)
{
    if (!m_opened || !IsValidIndex(index) || lua_gettop(m_L) < 2 || !lua_checkstack(m_L, 5))
        return false;
    if (lua_type(m_L, index) != LUA_TTABLE)
        return false;
    return StoreTop(AbsIndex(index));
}

// The key at the top (nil to begin with) is replaced by the next key and its value; at the end the
// key is popped and false is returned.
bool SScriptEnv::Next(int index)
{
    if (!m_opened || !IsValidIndex(index) || lua_gettop(m_L) < 1 || !lua_checkstack(m_L, 2))
        return false;
    if (lua_type(m_L, index) != LUA_TTABLE)
        return false;
    return lua_next(m_L, index) != 0;
}

// ---------------------------------------------------------------- reading values

bool SScriptEnv::ToUserData(int index, void** out)
{
    if (!m_opened || !out)
        return false;
    *out = IsValidIndex(index) ? tolua_touserdata(m_L, index, nullptr) : nullptr;
    return true;
}

bool SScriptEnv::ToStdString(int index, std::string* out)
{
    if (!m_opened || !out || !IsValidIndex(index))
        return false;
    // Nil gives an empty string and true.
    int t = lua_type(m_L, index);
    if (t == LUA_TNIL) {
        out->clear();
        return true;
    }
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
        return false;
    size_t len = 0;
    // lua_tolstring turns a number on the stack into a string in place, which disturbs lua_next
    // when it is used on a key during Next.
    const char* s = lua_tolstring(m_L, index, &len);
    out->assign(s, len);
    return true;
}

bool SScriptEnv::ToString(int index, const char** out)
{
    if (!m_opened || !out || !IsValidIndex(index))
        return false;
    int t = lua_type(m_L, index);
    // Unlike ToStdString, nil sets "" but answers false.
    if (t == LUA_TNIL) {
        *out = "";
        return false;
    }
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
        return false;
    *out = lua_tostring(m_L, index);
    return true;
}

bool SScriptEnv::ToFloat(int index, float* out)
{
    // lua_isnumber also accepts numeric strings such as "2.5", unlike ToInt.
    if (!m_opened || !out || !IsValidIndex(index) || !lua_isnumber(m_L, index))
        return false;
    *out = zk_lua::NumberToFloat(lua_tonumber(m_L, index));
    return true;
}

// Numbers go through NumberToInt32; true gives 1 and false gives 0; strings are refused.
bool SScriptEnv::ToIntOrBool(int index, int32_t* out)
{
    if (!m_opened || !out || !IsValidIndex(index))
        return false;
    int t = lua_type(m_L, index);
    if (t == LUA_TNUMBER) {
        *out = zk_lua::NumberToInt32(lua_tonumber(m_L, index));
        return true;
    }
    if (t == LUA_TBOOLEAN) {
        *out = lua_toboolean(m_L, index) ? 1 : 0;
        return true;
    }
    return false;
}

bool SScriptEnv::ToInt(int index, int32_t* out)
{
    // Only an actual number is accepted; "3" is refused.
    if (!m_opened || !out || !IsValidIndex(index) || lua_type(m_L, index) != LUA_TNUMBER)
        return false;
    *out = zk_lua::NumberToInt32(lua_tonumber(m_L, index));
    return true;
}

// ---------------------------------------------------------------- names and paths

bool SScriptEnv::GetFieldByNames(const char* const* names)
{
    // Every value found stays on the stack; the answer is true only when the last one is non-nil.
    if (!m_opened || !names || !names[0] || !lua_checkstack(m_L, 8))
        return false;
    return PushNames(names, lua_gettop(m_L)) != 0;
}

// names[0] is read from the globals, then up to three more names, each from the value just pushed
// at top+i. The walk stops at the first nil. For {"a","b",null}, a lands at top+1 and a.b at
// top+2, and top+2 is returned; 0 is returned when the last value is nil.
int SScriptEnv::PushNames(const char* const* names, int top)
{
    // The globals are always a table; each found value sits one above the
    // last, and its type, known from the lookup, spares asking again.
    int type = PushField(LUA_GLOBALSINDEX, LUA_TTABLE, names[0], std::strlen(names[0]));
    int i = 1;
    for (; i < 4 && names[i] && type != LUA_TNIL; ++i)
        type = PushField(top + i, type, names[i], std::strlen(names[i]));
    return type != LUA_TNIL ? top + i : 0;
}

int SScriptEnv::PushHandlerAndFunction(const char* const* names, int top)
{
    // One check of room for the handler and the names' lookup (one slot,
    // then eight above it) is the same test as the two made in turn.
    if (!m_opened || !lua_checkstack(m_L, 9))
        return 0;
    // The handler is pushed even when names is empty; the function then sits at top+2 or deeper,
    // above it.
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_errRef);
    if (!names || !names[0])
        return 0;
    return PushNames(names, top + 1);
}

// Splits on '.' and ':', reading the first segment from the globals and each later one from the
// value before it. A nil ends the walk with that nil left pushed. *colon follows each separator in
// turn, so for "a.b:c" it ends true.
bool SScriptEnv::GetFieldByPath(const char* path, bool inPlace, bool* colon)
{
    if (!m_opened || !path || !lua_checkstack(m_L, 8))
        return false;
    // Segments are pushed by pointer and length: the caller's text is never
    // written, whichever mode is asked. Without the in-place mode a segment
    // must be 1 to 255 characters long, as if copied into a 256-byte buffer.
    const char* seg = path;
    bool first = true;
    for (;;) {
        const char* end = seg;
        while (*end && *end != '.' && *end != ':')
            ++end;
        const size_t len = static_cast<size_t>(end - seg);
        if (!inPlace && (len == 0 || len > kMaxSegment))
            return false;
        if (!lua_checkstack(m_L, 6))
            return false;
        const int obj = first ? LUA_GLOBALSINDEX : lua_gettop(m_L);
        if (PushField(obj, LUA_TNONE, seg, len) == LUA_TNIL)
            return false;
        first = false;
        if (!*end)
            return true;
        if (colon)
            *colon = *end == ':';
        seg = end + 1;
    }
}

// Needs at least two names and the value at the top. Every name but the last is walked, and the
// last is stored into the final holder: for {"a","b","c"}, a.b.c = value. After the store, the
// stack is cut back to just below the value.
bool SScriptEnv::SetFieldByNames(const char* const* names)
{
    if (!m_opened || !names || !names[0] || !names[1] || lua_gettop(m_L) < 1 ||
        !lua_checkstack(m_L, 10))
        return false;
    const int valueIndex = lua_gettop(m_L);
    int count = 1;
    while (count < 4 && names[count])
        ++count;
    if (PushField(LUA_GLOBALSINDEX, LUA_TTABLE, names[0], std::strlen(names[0])) == LUA_TNIL)
        return false;
    for (int i = 1; i < count - 1; ++i) {
        if (PushField(lua_gettop(m_L), LUA_TNONE, names[i], std::strlen(names[i])) == LUA_TNIL)
            return false;
    }
    // The stack slot just pushed holds the final holder, the table that receives the last name.
    const int holder = lua_gettop(m_L);
    lua_pushstring(m_L, names[count - 1]);
    lua_pushvalue(m_L, valueIndex);
    const bool ok = StoreTop(holder);
    lua_settop(m_L, valueIndex - 1);
    return ok;
}

// A path without '.' or ':' stores a global. Otherwise everything before the last separator is
// resolved, and the rest is stored there: "a.b:c" sets field c of a.b. The value and all lookups
// are removed on every path past the checks.
bool SScriptEnv::SetGlobal(const char* path)
{
    if (!m_opened || !path || lua_gettop(m_L) < 1 || !lua_checkstack(m_L, 10))
        return false;
    const int valueIndex = lua_gettop(m_L);
    const char* lastSep = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '.' || *p == ':')
            lastSep = p;
    }
    bool ok = false;
    if (!lastSep) {
        lua_pushstring(m_L, path);
        lua_pushvalue(m_L, valueIndex);
        ok = StoreTop(LUA_GLOBALSINDEX);
    } else {
        const size_t prefixLen = static_cast<size_t>(lastSep - path);
        if (prefixLen <= kMaxSegment) {
            std::string prefix(path, prefixLen);
            // Its answer is unused: the top is checked instead, because a failed walk can still
            // have pushed values.
            GetFieldByPath(prefix.c_str(), false, nullptr);
            if (lua_gettop(m_L) > valueIndex && !lua_isnil(m_L, -1)) {
                const int holder = lua_gettop(m_L);
                lua_pushstring(m_L, lastSep + 1);
                lua_pushvalue(m_L, valueIndex);
                ok = StoreTop(holder);
            }
        }
    }
    lua_settop(m_L, valueIndex - 1);
    return ok;
}

// An empty or null name means "_G", read raw from the globals. A missing table is created, filled
// and then stored; a value that is not a table fails. Each named entry becomes a closure with this
// environment as upvalue 1, null names are skipped, and the stack is restored.
bool SScriptEnv::RegisterFunctions(const char* tableName, const SScriptFunction* list)
{
    if (!m_opened || !list || !lua_checkstack(m_L, 6))
        return false;
    const int top = lua_gettop(m_L);
    const char* name = (tableName && *tableName) ? tableName : "_G";
    lua_pushstring(m_L, name);
    lua_rawget(m_L, LUA_GLOBALSINDEX);
    bool created = false;
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        lua_newtable(m_L);
        created = true;
    } else if (!lua_istable(m_L, -1)) {
        lua_settop(m_L, top);
        return false;
    }
    for (const SScriptFunction* f = list; f->func; ++f) {
        if (!f->name)
            continue;
        lua_pushstring(m_L, f->name);
        lua_pushlightuserdata(m_L, this);
        lua_pushcclosure(m_L, f->func, 1);
        lua_rawset(m_L, -3);
    }
    if (created) {
        lua_pushstring(m_L, name);
        lua_pushvalue(m_L, -2);
        lua_rawset(m_L, LUA_GLOBALSINDEX);
    }
    lua_settop(m_L, top);
    return true;
}

// Passing the current server changes nothing. Passing null only detaches, after unregistering from
// the old server; the id is -1 while detached. The answer is always true.
bool SScriptEnv::AttachDebugger(IScriptRemoteDbgSvr* server)
{
    if (server == m_dbgServer)
        return true;
    if (m_dbgServer) {
        m_dbgServer->UnregisterEnv(m_dbgEnvId);
        m_dbgServer = nullptr;
        m_dbgEnvId = -1;
    }
    if (server) {
        m_dbgEnvId = server->RegisterEnv(this);
        m_dbgServer = server;
    }
    return true;
}
