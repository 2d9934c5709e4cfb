/*
 * Handles the verification exchange with the server. OnMessage turns the picture message's grey
 * levels into m_picture through the process's renderer and raises a script event with it; the Req
 * methods send the player's requests; RecVerifyRes writes the verified bit of task value 1 and, on
 * a final verdict, runs the server's script through SRunGateSandboxed, which gives that chunk a
 * fresh global table holding copies of the S2CGate functions.
 */
#include "social/verify_mgr.h"

#include <cstring>

#include <lua.hpp>

#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "core/rpc_send.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_env.h"

namespace {

constexpr const char* kGateTable = "S2CGate";
constexpr uint32_t kVerifiedMask = 1u << kVerifyTaskBit;

} // namespace

SClientVerifyMgr::SClientVerifyMgr() = default;

SClientVerifyMgr::~SClientVerifyMgr() = default;

std::unique_ptr<IClientLogicModule> SMakeVerifyMgr() { return std::make_unique<SClientVerifyMgr>(); }

bool SClientVerifyMgr::Init()
{
    std::memset(m_picture, 0, sizeof m_picture);
    return SSetLuaGlobalObject("VerifyMgr", this, "SClientVerifyMgr");
}

int SClientVerifyMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // The whole picture or nothing: a short one would be read past its end.
    if (data == nullptr || length < kVerifyPictureMsgLen || data[1] != kVerifySubPicture)
        return 0;
    const int32_t value = data[2];
    // GreyToARGB ORs into its output, so the previous picture must be cleared first.
    std::memset(m_picture, 0, sizeof m_picture);
    SGetVerificationCode()->GreyToARGB(data + 3, kVerifyPicWidth, kVerifyPicHeight, m_picture, kVerifyPicPixels);
    // Arguments: the pixels, their 16,384 bytes (4,096 pixels of four bytes), width 128, height
    // 32, and message byte 2 unchanged.
    SRaiseLuaEvent("OnPlayerEvent", "ReceivedVerificationBuffer",
                   {SLuaUserArg{m_picture, nullptr}, static_cast<uint32_t>(sizeof m_picture),
                    static_cast<int32_t>(kVerifyPicWidth), static_cast<int32_t>(kVerifyPicHeight), value});
    return 1;
}

uint32_t SClientVerifyMgr::IsVerified() const
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetTask().GetTaskValBit(kVerifyTaskVal, kVerifyTaskBit) != 0 ? 1u : 0u;
}

int32_t SClientVerifyMgr::ReqOpen(int32_t value, const char* text)
{
    // Already verified counts as success without anything sent.
    if (IsVerified() != 0)
        return 1;
    SRpcMsg msg;
    if (msg.Begin("ReqOpenVer") == 0 || msg.Args().PutInt(value) == 0 ||
        msg.Args().PutString(text != nullptr ? text : "") == 0)
        return 0;
    return msg.Send();
}

int32_t SClientVerifyMgr::ReqClose() { return SSendUIntRequest("ReqCloseVer", {}); }

int32_t SClientVerifyMgr::ReqChgBmp() { return SSendUIntRequest("ReqChgBmp", {}); }

int32_t SClientVerifyMgr::ReqVerify(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return SSendUIntRequest("ReqVer", {a, b, c, d});
}

void SClientVerifyMgr::RecVerifyRes(uint32_t result, int32_t triesLeft, const char* script)
{
    if (result != 0 || triesLeft < 1) {
        if (SPlayer* me = SGetMe()) {
            SPlayerTask& task = me->GetTask();
            uint32_t v = static_cast<uint32_t>(task.GetTaskVal(kVerifyTaskVal));
            // A result other than 0 sets bit 26; a final failure clears it. Value 5 with result 1
            // becomes 0x4000005. Nothing changes and no script runs without a local player.
            v = result != 0 ? v | kVerifiedMask : v & ~kVerifiedMask;
            task.SetTaskVal(static_cast<int32_t>(v), kVerifyTaskVal);
            SRunGateSandboxed(script);
        }
    }
    SRaiseLuaEvent("OnPlayerEvent", "ReceiveVerifyResult", {result, triesLeft});
}

bool SRunGateSandboxed(const char* script)
{
    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    if (L == nullptr || script == nullptr || !lua_checkstack(L, 8))
        return false;
    const size_t length = std::strlen(script);
    // A precompiled chunk can break out of any environment: text only.
    if (length > 0 && script[0] == LUA_SIGNATURE[0])
        return false;
    // From here every return restores the stack to this height.
    const int top = lua_gettop(L);
    if (!env->PushErrorFunc())
        return false;
    const int errIndex = lua_gettop(L);
    // With the "=" prefix, error messages name the chunk verify as given.
    if (luaL_loadbuffer(L, script, length, "=verify") != 0) {
        lua_settop(L, top);
        return false;
    }
    // Globals of the chunk: the gate's functions, copied, so the chunk can
    // neither reach the real globals nor change the gate.
    lua_newtable(L);   // env
    lua_newtable(L);   // gate copy
    lua_pushstring(L, kGateTable);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            // Stack: env copy gate key value
            if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
                // Key and value are pushed twice: once for the copy table, once for env, leaving
                // the original key on top for lua_next.
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, -6);   // copy[key] = value
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -6);   // env[key] = value
            } else {
                lua_pop(L, 1);
            }
        }
    }
    // Pops the real gate, or the non-table found there; env then still gets an empty S2CGate copy.
    lua_pop(L, 1);                 // the real gate
    lua_pushstring(L, kGateTable);
    lua_insert(L, -2);
    lua_rawset(L, -3);             // env.S2CGate = copy
    // Stack now holds the error function, the chunk and env; the chunk takes env as its globals
    // and env is popped.
    lua_setfenv(L, -2);
    // Errors go to the handler at errIndex; results are discarded.
    const bool ok = lua_pcall(L, 0, 0, errIndex) == 0;
    lua_settop(L, top);
    return ok;
}
