#pragma once
// The environment's class, shared by its sources (script_env.cpp and
// env_functions.cpp) and by the call record (script_call.cpp), which takes
// short cuts on it; the rest of the program uses IScriptEnv.
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "script/script_env.h"
#include "script/script_file.h"
#include "script/script_mem_allocator.h"

class SScriptEnv final : public SZenkarObject<IScriptEnv> {
public:
    SScriptEnv() = default;

    bool Open();

    const char* GetEnvName() override;
    bool SetEnvName(const char* name) override;
    lua_State* GetLuaState() override { return m_L; }
    bool SetScriptPak(const char* pakName) override;
    bool SetDofileFilter(IScriptDofileFilter* filter) override;
    bool Dofile(const char* path) override;
    bool IsLoaded(const char* path) override;
    void ClearLoaded() override { m_loaded.clear(); }
    bool DoString(const char* text) override;
    IScriptPrinter* SetPrinter(IScriptPrinter* printer) override;
    void Print(const char* text) override;
    bool SetGlobalModiMode(bool allow) override;
    uint32_t GetCurMemUsed() override;
    bool RegisterFunctions(const char* tableName, const SScriptFunction* list) override;
    bool AttachDebugger(IScriptRemoteDbgSvr* server) override;
    bool IsDebuggerAttached() override { return m_L && m_dbgEnvId != -1; }
    bool SetTop(int index) override;
    int GetTop() override { return m_L ? lua_gettop(m_L) : 0; }
    bool Pop(int n) override;
    bool CheckStack(int n) override { return m_L && n >= 0 && lua_checkstack(m_L, n); }
    bool PushArgBuffer(const SScriptArgBuffer& args) override;
    bool PushUserType(const SScriptUserType& object) override;
    bool PushNil() override;
    bool PushString(const char* text) override;
    bool PushFloat(float value) override;
    bool PushUInt(uint32_t value) override;
    bool PushInt(int32_t value) override;
    bool NewTable() override;
    bool PushValue(int index) override;
    bool GetTable(int index) override;
    bool SetTable(int index) override;
    bool Next(int index) override;
    bool ToUserData(int index, void** out) override;
    bool ToStdString(int index, std::string* out) override;
    bool ToString(int index, const char** out) override;
    bool ToFloat(int index, float* out) override;
    bool ToIntOrBool(int index, int32_t* out) override;
    bool ToInt(int index, int32_t* out) override;
    bool GetFieldByNames(const char* const* names) override;
    bool GetFieldByPath(const char* path, bool inPlace, bool* colon) override;
    bool SetFieldByNames(const char* const* names) override;
    bool SetGlobal(const char* path) override;
    bool PushErrorFunc() override;
    bool PCall(int nargs, int nresults, int errfunc) override;
    bool SetScriptLoader(IScriptLoader* loader) override;

    // The environment behind `env` when it is this class, else null. Calls
    // through the result reach the members directly: the class is final.
    static SScriptEnv* FromEnv(IScriptEnv* env)
    {
        return env && typeid(*env) == typeid(SScriptEnv) ? static_cast<SScriptEnv*>(env) : nullptr;
    }

    // The steps of SScriptCall, for a caller that knows the stack top
    // (`top`) and so spares the reads of it.
    // Pushes the error handler, then what `names` lead to, as
    // PushErrorFunc and GetFieldByNames do one after the other, and answers
    // the function's index, with room for one more value above it; 0 when
    // nothing was found (the caller drops what was pushed).
    int PushHandlerAndFunction(const char* const* names, int top);
    // lua_pcall with the error handler at `errfunc`, both indexes known to
    // lie on the stack; an error is printed.
    bool PCallKnown(int nargs, int nresults, int errfunc);

    // Pushes one tagged value (script/tagged_args.h).
    bool DecodeTaggedValue(const uint8_t* data, size_t avail, size_t* used, uint8_t* tag = nullptr);

    // Loads and compiles a script file, leaving the chunk on the stack; on a
    // compile error prints it and pushes nothing.
    bool LoadFileChunk(const char* path);

    // The error handler: turns the error object at index 1 into the trace text.
    static int ErrorHandler(lua_State* L);
    static SScriptEnv* FromUpvalue(lua_State* L);

    // Pushes the Zenkar table, the debugger classes and the Lua text
    // (env_functions.cpp).
    bool InstallEnvFunctions();

protected:
    ~SScriptEnv() override;

private:
    void Close();
    bool IsValidIndex(int index) const;
    int AbsIndex(int index) const;
    // Replaces the key on top by obj[key]; values that cannot be indexed,
    // and metamethods that fail, give nil.
    void IndexTop(int obj);
    // Stores obj[key] = value with key and value on top (both popped);
    // metamethod errors are printed and give false.
    bool StoreTop(int obj);
    // Pushes the field `name` (length `len`) of the value at obj and answers
    // the type of what it pushed (LUA_TNIL: no such field). `objType` is the
    // type of the value at obj, or LUA_TNONE when the caller does not know it.
    // Inline: it is the step of every lookup by names (script_env.cpp only).
    inline int PushField(int obj, int objType, const char* name, size_t len);
    // GetFieldByNames on a stack whose top is `top`, its room checked;
    // answers the index of the last value found, 0 when a name leads nowhere.
    int PushNames(const char* const* names, int top);
    void PrintErrorObject();

    lua_State* m_L = nullptr;
    std::unique_ptr<SScriptMemAllocator> m_alloc;
    std::string m_name;
    std::string m_pak;
    IScriptRemoteDbgSvr* m_dbgServer = nullptr;
    int32_t m_dbgEnvId = -1;
    IScriptPrinter* m_printer = nullptr;
    IScriptDofileFilter* m_filter = nullptr;
    IScriptLoader* m_loader = nullptr;
    bool m_opened = false;
    int m_errRef = LUA_NOREF;
    int m_getRef = LUA_NOREF;   // protected obj[key]
    int m_setRef = LUA_NOREF;   // protected obj[key] = value
    std::set<zk_script::ScriptPathKey> m_loaded;
};
