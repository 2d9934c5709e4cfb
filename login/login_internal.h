#pragma once
// Pieces the login module's two source files share.
#include <cstdint>
#include <initializer_list>

#include "core/client_core.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace login_detail {

// One argument of an event: a signed number or a text.
struct EventArg {
    bool isText;
    int32_t number;
    const char* text;
    EventArg(int32_t n) : isText(false), number(n), text(nullptr) {}
    EventArg(const char* t) : isText(true), number(0), text(t) {}
};

// Raises table.event(args...) in the core's scripts; nothing when the
// scripts do not define it.
inline void FireEvent(const char* table, const char* event, std::initializer_list<EventArg> args = {})
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    SScriptCall call(env, table, event);
    if (!call.IsFound())
        return;
    for (const EventArg& a : args) {
        if (a.isText)
            env->PushString(a.text != nullptr ? a.text : "");
        else
            env->PushInt(a.number);
    }
    call.Call();
}

} // namespace login_detail
