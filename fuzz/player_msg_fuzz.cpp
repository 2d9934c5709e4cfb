// Feeds arbitrary player messages (ids 4 to 24) to the player set, with the
// local player in the game: every handler reads only inside its message,
// whatever length it is given, and leaves the Lua stack as it found it.
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/logic_pools.h"
#include "fuzz/player_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zkfuzz::PlayerWorld* world = [] {
        // The pool gives its storage back at exit without running the
        // player's destructor; destroy the player first so what it holds
        // (titles and the like) is freed rather than reported as lost.
        std::atexit([] { gPlayers.Free(); });
        return new zkfuzz::PlayerWorld();
    }();
    if (size == 0 || size > 1024)
        return 0;
    // As given, and with its first byte turned into a player message id.
    world->EnsurePlayer();
    world->Feed(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> msg(data, data + size);
    msg[0] = static_cast<uint8_t>(4 + data[0] % 21);
    world->EnsurePlayer();
    world->Feed(msg);
    return 0;
}
