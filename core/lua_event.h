#pragma once
#include <cstdint>
#include <initializer_list>

// Raising the scripts' event functions (a category table and an event name,
// such as OnPlayerEvent.ExpChged) with a short list of arguments. A function
// the scripts do not define is skipped, and nothing happens without a core
// or its script environment.

// An object handed to the scripts as a user value of a type the Lua API
// package registers (nil when the scripts do not know the type).
struct SLuaUserArg {
    void* object = nullptr;
    const char* typeName = nullptr;
};

struct SLuaEventArg {
    enum class Kind : uint8_t { Int, UInt, Str, Float, User };
    Kind kind;
    int32_t i = 0;
    uint32_t u = 0;
    const char* s = nullptr;
    float f = 0.0f;
    void* p = nullptr;

    SLuaEventArg(int32_t v) : kind(Kind::Int), i(v) {}
    SLuaEventArg(uint32_t v) : kind(Kind::UInt), u(v) {}
    SLuaEventArg(float v) : kind(Kind::Float), f(v) {}
    SLuaEventArg(const char* v) : kind(Kind::Str), s(v != nullptr ? v : "") {}
    SLuaEventArg(SLuaUserArg v) : kind(Kind::User), s(v.typeName), p(v.object) {}
};

// True when the function existed and ran without a script error.
bool SRaiseLuaEvent(const char* table, const char* name, std::initializer_list<SLuaEventArg> args = {});
// The same, called method-style: the table is the first argument.
bool SRaiseLuaMethodEvent(const char* table, const char* name, std::initializer_list<SLuaEventArg> args = {});

// Stores an object as a script global of a user type (null: nil), with the
// creation of globals allowed for that moment (the guard against new globals
// is then left as it was found). A user type the scripts do not know is
// refused: the global is then left as it was. False without a script
// environment or when the global was not set.
bool SPublishLuaGlobal(const char* name, void* object, const char* typeName);
// Stores the value on top of the script environment's stack (popped) as the
// global `name`, with the creation of globals allowed for that moment: the
// guard against new globals is left as it was found, so a store made before
// the UI scripts ran does not turn the guard on for them. False without a
// script environment or when the global was not set.
bool SStoreLuaGlobal(const char* name);
// The name the modules' Init uses; the same store (the guard is left as it
// was found, so the scripts that run later stay free to make globals).
bool SSetLuaGlobalObject(const char* name, void* object, const char* typeName);
