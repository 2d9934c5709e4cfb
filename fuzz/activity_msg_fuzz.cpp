// Feeds runs of activity messages to their modules with the local player in
// the game: sign-up data (137), star signs (138) and the quiz state (140).
// The input is a run of chunks {u16 body length, selector byte, body}: the
// selector picks the id (137 + selector % 3, 139 standing for 140), the
// body follows the id. Every handler reads only inside its message,
// whatever its length and counts, and leaves the Lua stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/player_fuzz_world.h"
#include "player/signup.h"
#include "task/constellation_mgr.h"
#include "task/quiz.h"
#include "task/signup_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zkfuzz::PlayerWorld* world = new zkfuzz::PlayerWorld();
    static SSignupMgr* signup = new SSignupMgr();
    static SConstellationMgr* signs = new SConstellationMgr();
    static SAnswerMgr* quiz = new SAnswerMgr();
    static const uint8_t kIds[3] = {137, 138, 140};
    IClientLogicModule* modules[3] = {signup, signs, quiz};
    if (size > 4096)
        return 0;
    world->EnsurePlayer();
    lua_State* L = world->env->GetLuaState();
    const int top = lua_gettop(L);
    size_t at = 0;
    while (size - at >= 3) {
        const size_t len = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
        const uint8_t pick = data[at + 2] % 3;
        at += 3;
        const size_t body = len < size - at ? len : size - at;
        // Exactly the message's bytes, so that reads past the end are caught.
        std::vector<uint8_t> msg(1 + body);
        msg[0] = kIds[pick];
        for (size_t i = 0; i < body; ++i)
            msg[1 + i] = data[at + i];
        at += body;
        modules[pick]->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        if (lua_gettop(L) != top)
            std::abort();
    }
    quiz->Reset();
    // The run ends without the player pool running destructors: hold no
    // list memory between inputs, so the exit's leak check stays quiet.
    std::vector<int32_t>().swap(SGetMe()->m_Signup.SignupTimes);
    return 0;
}
