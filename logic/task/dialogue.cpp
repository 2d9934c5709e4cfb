#include "task/dialogue.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "base/le_reader.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/res_bundle.h"
#include "config/string_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr const char* kDialoguePreload = "./scripts/dialogue/preload_c.lua";
constexpr uint32_t kSayHeadLen = 4;     // 127, sub-id, u16 V
constexpr uint32_t kSayStrHeadLen = 6;  // 127, sub-id, u16 V, u16 string id

// A NUL-terminated text that must end inside the message.
bool ReadText(SLeReader& r, std::string* out)
{
    *out = r.CText(r.Remaining());
    return r.Ok();
}

// 127/3: u32 A, u32 B, the text, then option texts to the end.
int OnFixDlg(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    const uint32_t a = r.U32();
    const uint32_t b = r.U32();
    std::string text;
    if (!ReadText(r, &text))
        return 0;
    std::vector<std::string> options;
    while (r.Remaining() > 0) {
        std::string option;
        if (!ReadText(r, &option))
            return 0;  // an option cut by the message end: the whole message is refused
        options.push_back(std::move(option));
    }

    SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        if (ctrl->TriggerAutoActScript() != 0)
            return 0;
    me->RegUIPos();
    if (b == 0)
        me->LastDialogNpc = SPlayerDialogNpc{};
    SNpc* npc = SGetNpc(me->GetLastDlgerIndex());

    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return 0;
    SScriptCall call(env, "DiagEnv", "ShowFixDlg", true);
    if (!call.IsFound())
        return 1;
    if (npc == nullptr || !env->PushUserType({npc, "SNpc"}))
        env->PushNil();
    env->PushUInt(a);
    env->PushString(text.c_str());
    env->PushUInt(b);
    env->NewTable();
    const int table = env->GetTop();
    for (size_t i = 0; i < options.size(); ++i) {
        env->PushInt(static_cast<int32_t>(i + 1));
        env->PushString(options[i].c_str());
        env->SetTable(table);
    }
    call.Call();
    return 1;
}

// 127/5: u16 V, the text.
int OnSayDlg(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    const int32_t v = r.I16();
    std::string text;
    if (length < kSayHeadLen || !ReadText(r, &text))
        return 0;
    SRaiseLuaMethodEvent("DiagEnv", "ShowSayDlg", {v, text.c_str()});
    return 1;
}

// 127/6: u16 V, u16 string id, up to four argument texts.
int OnSayStrDlg(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    const int32_t v = r.I16();
    const uint16_t stringId = r.U16();
    if (!r.Ok())
        return 0;
    std::string args[kDialogueArgMax];
    int32_t argCount = 0;
    if (length > kSayStrHeadLen) {
        while (argCount < kDialogueArgMax && r.Remaining() > 0) {
            if (!ReadText(r, &args[argCount]))
                return 0;
            ++argCount;
        }
    }
    const char* format = SGetStringResText(stringId);
    if (format == nullptr || format[0] == '\0')
        return 0;
    const std::string text = SFormatSayText(format, args, argCount);
    SRaiseLuaMethodEvent("DiagEnv", "ShowSayDlg", {v, text.c_str()});
    return 1;
}

} // namespace

std::string SFormatSayText(const char* format, const std::string* args, int32_t argCount)
{
    // The server decides how many texts come; the format always gets four,
    // the missing ones as "", so a format naming more shows them empty.
    const char* a[kDialogueArgMax] = {"", "", "", ""};
    for (int32_t i = 0; i < argCount && i < kDialogueArgMax; ++i)
        a[i] = args[i].c_str();
    char out[kDialogueTextMax + 1];
    SFormatChecked(out, sizeof out, format, {a[0], a[1], a[2], a[3]});
    return out;
}

int SOnDialogueMsg(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case kTaskSubFixDlg:
        return OnFixDlg(data, length);
    case kTaskSubCloseDlg:
        SRaiseLuaEvent("OnDialogEvent", "OnClose");
        return 1;
    case kTaskSubSayDlg:
        return OnSayDlg(data, length);
    case kTaskSubSayStrDlg:
        return OnSayStrDlg(data, length);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- module

std::unique_ptr<IClientLogicModule> SMakeDialogMgr() { return std::make_unique<SClientDialogMgr>(); }

bool SClientDialogMgr::Init()
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return false;
    // As the task scripts: from the dialogue bundle whenever one is loaded
    // and loose files are not asked for.
    const bool useBundle = !SCfgLocalFiles() && SIsBundleLoaded(kBundleDlg);
    if (useBundle)
        env->SetScriptLoader(this);
    bool ok = env->Dofile(kDialoguePreload);
    if (ok) {
        char path[256];
        for (int32_t n = 1; n <= kDialogueScriptCount; ++n) {
            std::snprintf(path, sizeof path, "./scripts/dialogue/%d_c.lua", n);
            // Most numbers have no script; a missing or failing one is skipped.
            env->Dofile(path);
        }
    }
    if (useBundle)
        env->SetScriptLoader(nullptr);
    return ok;
}

bool SClientDialogMgr::LoadScript(const char* path, const char** data, uint32_t* length)
{
    const SBundleEntry* entry = SFindBundledFile(kBundleDlg, path);
    if (entry == nullptr || data == nullptr || length == nullptr)
        return false;
    *data = entry->data;
    *length = entry->size;
    return true;
}
