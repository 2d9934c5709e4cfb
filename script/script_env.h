#pragma once
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "base/zenkar.h"

class IScriptEnv;
class IScriptRemoteDbgSvr;

// Where script output and error texts go.
class IScriptPrinter {
public:
    virtual void Print(const char* text) = 0;
protected:
    ~IScriptPrinter() = default;
};

// Supplies script files from preloaded text. While one is set on the
// environment, every script file comes from it and nothing else.
class IScriptLoader {
public:
    // True with the script's bytes (owned by the loader) and their count.
    virtual bool LoadScript(const char* path, const char** data, uint32_t* length) = 0;
protected:
    ~IScriptLoader() = default;
};

// Asked before every script file runs; non-zero lets it run.
class IScriptDofileFilter {
public:
    virtual int AcceptFile(const char* path) = 0;
protected:
    ~IScriptDofileFilter() = default;
};

// A run of tagged values (see script/tagged_args.h).
struct SScriptArgBuffer {
    const void* data = nullptr;
    uint32_t length = 0;
};

// An object for the scripts: with a type name a tolua user type, without one
// plain user data.
struct SScriptUserType {
    void* object = nullptr;
    const char* typeName = nullptr;
};

// A C function for RegisterFunctions; a list ends with a null function.
struct SScriptFunction {
    const char* name;
    lua_CFunction func;
};

// The one way in which the logic reaches Lua. Lookups leave what they pushed
// on the stack; callers note GetTop before and SetTop it afterwards. A names
// list holds at most four names, ended by a null entry when shorter. Every
// operation on an environment that is not open does nothing and answers
// 0, false, null or "".
class IScriptEnv : public IZenkar {
public:
    virtual const char* GetEnvName() = 0;
    virtual bool SetEnvName(const char* name) = 0;
    virtual lua_State* GetLuaState() = 0;
    virtual bool SetScriptPak(const char* pakName) = 0;
    virtual bool SetDofileFilter(IScriptDofileFilter* filter) = 0;
    virtual bool Dofile(const char* path) = 0;
    virtual bool IsLoaded(const char* path) = 0;
    virtual void ClearLoaded() = 0;
    virtual bool DoString(const char* text) = 0;
    virtual IScriptPrinter* SetPrinter(IScriptPrinter* printer) = 0;
    virtual void Print(const char* text) = 0;
    virtual bool SetGlobalModiMode(bool allow) = 0;
    virtual uint32_t GetCurMemUsed() = 0;
    virtual bool RegisterFunctions(const char* tableName, const SScriptFunction* list) = 0;
    virtual bool AttachDebugger(IScriptRemoteDbgSvr* server) = 0;
    virtual bool IsDebuggerAttached() = 0;
    virtual bool SetTop(int index) = 0;
    virtual int GetTop() = 0;
    virtual bool Pop(int n) = 0;
    virtual bool CheckStack(int n) = 0;
    virtual bool PushArgBuffer(const SScriptArgBuffer& args) = 0;
    virtual bool PushUserType(const SScriptUserType& object) = 0;
    virtual bool PushNil() = 0;
    virtual bool PushString(const char* text) = 0;
    virtual bool PushFloat(float value) = 0;
    virtual bool PushUInt(uint32_t value) = 0;
    virtual bool PushInt(int32_t value) = 0;
    virtual bool NewTable() = 0;
    virtual bool PushValue(int index) = 0;
    virtual bool GetTable(int index) = 0;
    virtual bool SetTable(int index) = 0;
    virtual bool Next(int index) = 0;
    virtual bool ToUserData(int index, void** out) = 0;
    virtual bool ToStdString(int index, std::string* out) = 0;
    virtual bool ToString(int index, const char** out) = 0;
    virtual bool ToFloat(int index, float* out) = 0;
    virtual bool ToIntOrBool(int index, int32_t* out) = 0;
    virtual bool ToInt(int index, int32_t* out) = 0;
    virtual bool GetFieldByNames(const char* const* names) = 0;
    virtual bool GetFieldByPath(const char* path, bool inPlace, bool* colon) = 0;
    virtual bool SetFieldByNames(const char* const* names) = 0;
    virtual bool SetGlobal(const char* path) = 0;
    virtual bool PushErrorFunc() = 0;
    virtual bool PCall(int nargs, int nresults, int errfunc) = 0;
    virtual bool SetScriptLoader(IScriptLoader* loader) = 0;
};

// Where every environment's script errors (a script that does not compile,
// an error raised while a file, a text or an event function runs) go besides
// the environment's printer: the application's game log. The text is the
// error with its stack trace, ending in a line end. Null: the printer alone.
using SScriptErrorSink = void (*)(const char* text);
void SSetScriptErrorSink(SScriptErrorSink sink);

// Creates an environment and opens it ("Client", pooled allocator, base,
// table, string and math libraries, the Zenkar table); null when opening
// fails. The caller holds the one reference.
IScriptEnv* SCreateScriptEnv();
