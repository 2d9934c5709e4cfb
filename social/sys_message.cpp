#include "social/sys_message.h"

#include "config/cfg_list.h"
#include "config/string_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"

int32_t SSysMessage(const char* text, int32_t kind, int32_t value)
{
    if (text == nullptr || *text == 0)
        return 0;
    SRaiseLuaEvent("OnPlayerEvent", "RuntimeMessage", {text, kind, value});
    return 1;
}

void SFireErrorMessage(const char* text) { SRaiseLuaEvent("OnPlayerEvent", "ErrorMessage", {text}); }

void SSysMessageId(int32_t id, int32_t value)
{
    SSysMessage(SGetStringResText(id), kSysMessageKind, value);
    // No avatar exists in this build, so the sound is never placed at one.
    SPlayMessageSound(SGetStringResSound(id, SGetStringResTable(), SGetAudioCfgTable()));
}
