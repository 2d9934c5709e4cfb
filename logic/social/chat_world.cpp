// The chat module's view of the running client: the NPC set, the string and
// sound tables, the player control's sound, and the friend and contact hooks.
#include "config/cfg_list.h"
#include "config/string_tables.h"
#include "control/player_ctrl_mgr.h"
#include "social/chat_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Copied in whole by SSetChatSocialHooks; either callback may be null, so each use checks its own
// pointer first.
SChatSocialHooks g_socialHooks;
// Null until SSetChatWorld installs a world; SGetChatWorld then falls back to the silent
// SNoChatWorld, so callers never get a null world.
IChatWorld* g_world = nullptr;

// Looks up the NPC set anew on each call, so every NPC query answers null while the set is absent.
class SNpcSetChatWorld final : public IChatWorld {
public:
    SNpc* FindNpcByID(uint32_t serverId) override
    {
        SNpcSet* set = SGetNpcSet();
        return set != nullptr ? set->FindNpcByID(serverId) : nullptr;
    }
    SNpc* FindNpcByName(const char* name) override
    {
        const SNpcSet* set = SGetNpcSet();
        return set != nullptr ? SGetNpc(set->FindNpcIndexByName(name)) : nullptr;
    }
    SNpc* FindBestFunctionNpc() override
    {
        SNpcSet* set = SGetNpcSet();
        return set != nullptr ? set->FindBestFunctionNpc() : nullptr;
    }
    const char* NpcName(SNpc* npc) override { return npc != nullptr ? npc->m_szName : ""; }
    int32_t NpcInteractive(SNpc* npc) override
    {
        if (npc == nullptr)
            return 0;
        // Interactive when the NPC has a function type, any of the low three task-flag bits, or
        // the low head-info bit; task flags of 8 alone give 8 & 7 = 0, so they don't count.
        return npc->GetFunctionType() != 0 || (npc->m_nTaskFlags & 7) != 0 || (npc->m_bHeadInfoShown & 1) != 0 ? 1 : 0;
    }
    bool IsBlacklistedFriend(const char* name) override
    {
        // False unless both the hook and the name are present.
        return g_socialHooks.isBlacklistedFriend != nullptr && name != nullptr && g_socialHooks.isBlacklistedFriend(name);
    }
    void TouchContact(const char* name) override
    {
        if (g_socialHooks.touchContact != nullptr && name != nullptr)
            g_socialHooks.touchContact(name);
    }
    int32_t StringAudioId(int32_t id) override { return SGetStringResAudioId(id, SGetStringResTable()); }
    void PlayAudio(int32_t audioId) override
    {
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->PlayAudio(audioId, 0, 0, 0);
    }
};

// Without the client's world (a chat line read before the wiring is in, or
// after it is undone) no NPC speaks and nothing sounds.
class SNoChatWorld final : public IChatWorld {
public:
    SNpc* FindNpcByID(uint32_t) override { return nullptr; }
    SNpc* FindNpcByName(const char*) override { return nullptr; }
    SNpc* FindBestFunctionNpc() override { return nullptr; }
    const char* NpcName(SNpc*) override { return ""; }
    int32_t NpcInteractive(SNpc*) override { return 0; }
    bool IsBlacklistedFriend(const char*) override { return false; }
    void TouchContact(const char*) override {}
    int32_t StringAudioId(int32_t) override { return 0; }
    void PlayAudio(int32_t) override {}
};

} // namespace

// One instance lives for the whole program; it only takes effect once handed to SSetChatWorld.
IChatWorld* SClientChatWorld()
{
    static SNpcSetChatWorld world;
    return &world;
}

// Stores the pointer as given, so the world must outlive its installation; null brings back the
// silent fallback.
void SSetChatWorld(IChatWorld* world) { g_world = world; }

IChatWorld& SGetChatWorld()
{
    static SNoChatWorld none;
    return g_world != nullptr ? *g_world : none;
}

void SSetChatSocialHooks(const SChatSocialHooks& hooks) { g_socialHooks = hooks; }
const SChatSocialHooks& SGetChatSocialHooks() { return g_socialHooks; }
