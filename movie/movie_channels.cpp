/*
 * Stores movie script commands per channel, each channel being an ordered map from frame to
 * command text, and runs such text with a role object published as a Lua global. Record appends
 * text to a channel and frame entry. At and LatestBefore read entries back and treat empty strings
 * as absent. EraseFrame and Clear remove entries across all channels.
 */
#include "movie/movie_channels.h"

#include <lua.hpp>

#include "script/script_env.h"
#include "core/client_core.h"

// A count of zero or less gives no channels, so every later channel index is rejected.
SMovieChannels::SMovieChannels(int32_t count) : m_channels(count > 0 ? static_cast<size_t>(count) : 0) {}

const SMovieChannel* SMovieChannels::Get(int32_t channel) const
{
    if (channel < 0 || channel >= Count())
        return nullptr;
    return &m_channels[static_cast<size_t>(channel)];
}

bool SMovieChannels::Record(int32_t recordFrame, int32_t channel, const std::string& text)
{
    if (recordFrame < 0 || channel < 0 || channel >= Count())
        return false;
    // Several calls for one channel and frame join into one command.
    std::string& command = m_channels[static_cast<size_t>(channel)][static_cast<uint32_t>(recordFrame)];
    // Each piece gets a leading space, so recording "a" and then "b" for frame 10 leaves " a b".
    command += ' ';
    command += text;
    return true;
}

void SMovieChannels::EraseFrame(uint32_t frame)
{
    for (SMovieChannel& channel : m_channels)
        channel.erase(frame);
}

const std::string* SMovieChannels::At(int32_t channel, uint32_t frame) const
{
    const SMovieChannel* map = Get(channel);
    if (map == nullptr)
        return nullptr;
    // An entry that exists but holds an empty string counts as absent.
    auto it = map->find(frame);
    if (it == map->end() || it->second.empty())
        return nullptr;
    return &it->second;
}

// Returns only strictly earlier frames. With commands at 5 and 10, asking at 10 returns the one at
// 5 and sets *at to 5.
const std::string* SMovieChannels::LatestBefore(int32_t channel, uint32_t frame, uint32_t* at) const
{
    const SMovieChannel* map = Get(channel);
    if (map == nullptr)
        return nullptr;
    // Walk back from the first command at or after `frame`, skipping empty ones.
    for (auto it = map->lower_bound(frame); it != map->begin();) {
        --it;
        if (!it->second.empty()) {
            if (at != nullptr)
                *at = it->first;
            return &it->second;
        }
    }
    return nullptr;
}

void SMovieChannels::Clear()
{
    for (SMovieChannel& channel : m_channels)
        channel.clear();
}

void SMovieRunRoleScript(const char* global, void* object, const char* typeName, const std::string& text)
{
    if (text.empty())
        return;
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    // Publishing the role makes a global; the guard against new globals is
    // put back as it was found.
    lua_State* L = env->GetLuaState();
    const int top = env->GetTop();
    bool guarded = false;
    // lua_getmetatable pushes a value only when a metatable exists, so the pop happens only in
    // that branch. The presence of a metatable is taken to mean the guard is on.
    if (L != nullptr && lua_getmetatable(L, LUA_GLOBALSINDEX) != 0) {
        guarded = true;
        lua_pop(L, 1);
    }
    env->SetGlobalModiMode(true);
    if (object == nullptr || !env->PushUserType({object, typeName}))
        env->PushNil();
    env->SetGlobal(global);
    // Resetting the stack after each step drops whatever the push, the script's results or an
    // error left behind.
    env->SetTop(top);
    env->DoString(text.c_str());
    env->SetTop(top);
    // The global is set back to nil so the role object is no longer reachable from Lua once this
    // call returns.
    env->PushNil();
    env->SetGlobal(global);
    env->SetTop(top);
    if (guarded)
        env->SetGlobalModiMode(false);
}
