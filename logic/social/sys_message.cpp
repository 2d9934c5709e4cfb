#include "social/sys_message.h"

#include "config/cfg_list.h"
#include "config/string_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "movie/movie_scene_mgr.h"
#include "world/npc/npc.h"

int32_t SSysMessage(const char* text, int32_t kind, int32_t value)
{
    if (text == nullptr || *text == 0)
        return 0;
    SRaiseLuaEvent("OnPlayerEvent", "RuntimeMessage", {text, kind, value});
    return 1;
}

void SFireErrorMessage(const char* text) { SRaiseLuaEvent("OnPlayerEvent", "ErrorMessage", {text}); }

namespace {

// A cut-scene silences the message sounds unless it keeps the game's sounds.
bool MovieSilencesSounds()
{
    const SMovieSceneMgr* movies = SGetMovieSceneMgr();
    return movies != nullptr && movies->IsPlaying() != 0 && !movies->KeepsSound();
}

} // namespace

void SPlaySysMessageSound(const char* name)
{
    if (name == nullptr || *name == 0 || SGetLogicFlag() != 0 || MovieSilencesSounds())
        return;
    // The sound comes from the avatar's model when there is one to place it
    // at, from everywhere otherwise.
    const SNpc* avatar = SGetMyNpc();
    const int32_t body = avatar != nullptr ? avatar->m_represent.m_body.m_nHandle : -1;
    SPlaySoundByName(name, body, 0, 0);
}

void SSysMessageId(int32_t id, int32_t value)
{
    SSysMessage(SGetStringResText(id), kSysMessageKind, value);
    SPlaySysMessageSound(SGetStringResSound(id, SGetStringResTable(), SGetAudioCfgTable()));
}
