#include "movie/movie_channels.h"

#include <vector>

#include <lua.hpp>

#include "script/script_env.h"
#include "core/client_core.h"

namespace {

// The objects published to the scripts that run now, innermost last (a
// role's script may make another role run its own).
struct SPublished {
    const char* global;
    const void* object;
};
std::vector<SPublished> g_published;

// The globals table carries the guard against new globals.
bool GlobalsGuarded(IScriptEnv* env)
{
    lua_State* L = env->GetLuaState();
    if (L == nullptr || lua_getmetatable(L, LUA_GLOBALSINDEX) == 0)
        return false;
    lua_pop(L, 1);
    return true;
}

void SetGlobalNil(IScriptEnv* env, const char* global)
{
    const int top = env->GetTop();
    env->PushNil();
    env->SetGlobal(global);
    env->SetTop(top);
}

}  // namespace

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
    auto it = map->find(frame);
    if (it == map->end() || it->second.empty())
        return nullptr;
    return &it->second;
}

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

void SMovieRunRoleScript(const char* global, void* object, const char* typeName, const std::string& text)
{
    if (text.empty())
        return;
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    // Publishing the role makes a global; the guard against new globals is
    // put back as it was found.
    const int top = env->GetTop();
    const bool guarded = GlobalsGuarded(env);
    env->SetGlobalModiMode(true);
    if (object == nullptr || !env->PushUserType({object, typeName}))
        env->PushNil();
    env->SetGlobal(global);
    env->SetTop(top);
    g_published.push_back({global, object});
    env->DoString(text.c_str());
    g_published.pop_back();
    SetGlobalNil(env, global);
    if (guarded)
        env->SetGlobalModiMode(false);
}

void SMovieForgetRoleScriptObject(const void* object)
{
    IScriptEnv* env = SGetScriptEnv();
    for (SPublished& p : g_published) {
        if (p.object != object || object == nullptr)
            continue;
        p.object = nullptr;
        if (env != nullptr) {
            const bool guarded = GlobalsGuarded(env);
            env->SetGlobalModiMode(true);
            SetGlobalNil(env, p.global);
            if (guarded)
                env->SetGlobalModiMode(false);
        }
    }
}
