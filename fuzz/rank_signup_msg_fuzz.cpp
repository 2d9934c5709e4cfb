// Feeds arbitrary ranking lists (message 132, sub-ids 5 to 7) and sign-up
// data (message 137, sub-id 0) to the local player: every handler reads only
// inside its message, whatever its length and counts, and leaves the Lua
// stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/player_fuzz_world.h"
#include "player/recharge_rank.h"
#include "player/signup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zkfuzz::PlayerWorld* world = zkfuzz::KeptWorld<zkfuzz::PlayerWorld>();
    if (size < 2 || size > 1024)
        return 0;
    world->EnsurePlayer();
    lua_State* L = world->env->GetLuaState();
    const int top = lua_gettop(L);
    // Exactly the input's bytes, so that reads past the end are caught.
    std::vector<uint8_t> msg(data, data + size);
    msg[0] = 132;
    msg[1] = static_cast<uint8_t>(5 + data[1] % 3);
    SApplyRechargeRankMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    msg[0] = 137;
    msg[1] = 0;
    SApplySignupMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    if (lua_gettop(L) != top)
        std::abort();
    // The run ends without the player pool running destructors: hold no
    // list memory between inputs, so the exit's leak check stays quiet.
    SPlayer* me = SGetMe();
    std::vector<SRechargeRankInfo>().swap(me->m_RechargeRank.RankList);
    std::vector<SRechargeRankHistoryInfo>().swap(me->m_RechargeRank.HistoryList);
    std::vector<SCostRankInfo>().swap(me->m_RechargeRank.CostRankList);
    std::vector<int32_t>().swap(me->m_Signup.SignupTimes);
    return 0;
}
