#include <SDL2/SDL.h>

#include <dlfcn.h>

// Not through sdl_api.h's redirections: this file fills the table.
#define ZK_SDL_API_NO_REDIRECT
#include "platform/window/sdl_api.h"

namespace {

struct Loaded {
    SSdlApi api{};
    bool ok = false;

    Loaded()
    {
        // Kept open for the rest of the program: SDL's own threads and
        // handlers may outlive any one window.
        void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (lib == nullptr)
            return;
        bool all = true;
#define ZK_SDL_FIND(name)                                             \
    if (void* sym = ::dlsym(lib, #name))                              \
        api.name = reinterpret_cast<decltype(&::name)>(sym);          \
    else                                                              \
        all = false;
        ZK_SDL_CALLS(ZK_SDL_FIND)
#undef ZK_SDL_FIND
        ok = all;
    }
};

const Loaded& TheLibrary()
{
    static const Loaded loaded;
    return loaded;
}

} // namespace

bool SSdlLoad() { return TheLibrary().ok; }

const SSdlApi& SSdl() { return TheLibrary().api; }
