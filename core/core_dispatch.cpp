#include "core/core_dispatch.h"

#include <cstring>

#include <lua.hpp>

#include "base/byte_order.h"
#include "base/compressor.h"
#include "core/client_modules.h"
#include "core/frame_scheduler.h"
#include "core/net_client.h"
#include "core/rpc_msg.h"
#include "sys/clock.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "script/tagged_args.h"

namespace {

constexpr int32_t kProbeServerCall = 17;
constexpr const char* kServerCallScript = "./scripts/s2crpc.lua";
constexpr const char* kServerCallTable = "S2CGate";

struct FixedLength {
    uint8_t id;
    int32_t length;
};

// Ids not listed take any length.
constexpr FixedLength kFixedLengths[] = {
    {1, 5},
    // player set
    {4, 109}, {6, 9}, {7, 5}, {8, 7}, {9, 2}, {10, 74}, {11, 278}, {12, 9}, {13, 1}, {14, 7},
    {15, 3}, {16, 2}, {17, 513}, {19, 6}, {20, 505}, {22, 5}, {24, 1},
    // NPC set
    {26, 36}, {27, 14}, {31, 6}, {32, 21}, {33, 8}, {37, 13}, {38, 36}, {39, 5}, {40, 32},
    {41, 22}, {42, 21}, {43, 12}, {44, 13}, {45, 15}, {46, 13}, {47, 12}, {48, 13}, {49, 5},
    {50, 28}, {51, 19}, {52, 35}, {53, 9}, {54, 21}, {55, 41}, {56, 29}, {57, 27}, {59, 25},
    {60, 11}, {61, 5}, {62, 17}, {63, 26}, {64, 26}, {65, 20}, {66, 11}, {67, 8}, {68, 5},
    {69, 17}, {73, 7}, {74, 7}, {75, 9}, {76, 20}, {77, 17}, {78, 9}, {79, 25}, {82, 117},
    {84, 121}, {85, 7},
    // skills
    {87, 7}, {90, 17}, {91, 32}, {92, 47}, {93, 52}, {94, 27}, {96, 22}, {97, 617}, {98, 5},
    // statuses
    {100, 11}, {101, 12}, {102, 9}, {103, 10},
    // items
    {105, 10}, {106, 6}, {107, 4}, {108, 9}, {109, 43}, {110, 39}, {112, 14}, {113, 10},
    {116, 294}, {118, 4}, {123, 10},
    // ground objects
    {125, 10},
};

struct LengthTable {
    int32_t len[256];
    LengthTable() { Reset(); }
    void Reset()
    {
        for (int32_t& v : len)
            v = -1;
        for (const FixedLength& f : kFixedLengths)
            len[f.id] = f.length;
    }
};

LengthTable g_lengths;

// `a` lies before `b` on the wrapping millisecond timer.
bool TicksBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

} // namespace

int32_t SGetMsgFixedLength(uint8_t id) { return g_lengths.len[id]; }

void SClearUnownedMsgLengths()
{
    for (int id = 144; id < 256; ++id)
        g_lengths.len[id] = -1;
}

void SResetMsgFixedLengths() { g_lengths.Reset(); }

bool SIsServerCallName(const char* name, uint32_t length)
{
    if (name == nullptr || length == 0 || length > 255)
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

SClientCommunication::~SClientCommunication() { m_nRoundTrips = 0; }

int32_t SClientCommunication::Init()
{
    IScriptEnv* env = m_ctx.scriptEnv;
    if (env == nullptr || env->GetLuaState() == nullptr)
        return 0;
    if (!env->Dofile(kServerCallScript))
        return 0;
    lua_State* L = env->GetLuaState();
    lua_pushcfunction(L, &SCallSvr);
    lua_setfield(L, LUA_GLOBALSINDEX, "SCallSvr");
    m_nRoundTrips = 0;
    m_nLastAverage = 0;
    m_nIgnoreBefore = 0;
    return 1;
}

void SClientCommunication::SetConnection(IConnection* connection)
{
    if (m_pConnection != nullptr && m_pConnection != connection)
        m_pConnection->Close();
    m_pConnection = connection;
    if (connection == nullptr)
        m_nIgnoreBefore = 0;
}

void SClientCommunication::CloseConnection()
{
    if (m_pConnection != nullptr)
        m_pConnection->Close();
    m_pConnection = nullptr;
    m_nIgnoreBefore = 0;
}

void SClientCommunication::StartPingWindow()
{
    uint32_t t = plat::TickCount() + kPingQuietAfterLoadMs;
    // 0 means "not evaluated"; one millisecond later is as good.
    m_nIgnoreBefore = t != 0 ? t : 1;
    m_nRoundTrips = 0;
}

int32_t SClientCommunication::SendPing()
{
    if (m_pConnection == nullptr)
        return 0;
    const uint32_t now = plat::TickCount();
    uint8_t msg[5] = {kMsgPing};
    StoreLe32(msg + 1, now);
    return m_pConnection->Send(msg, sizeof msg) != 0 ? 1 : 0;
}

int32_t SClientCommunication::Poll(uint32_t clock)
{
    IConnection* cnn = m_pConnection;
    if (cnn == nullptr)
        return 0;
    bool lost = cnn->IsConnected() == 0;
    while (!lost) {
        uint32_t length = 0;
        const uint8_t* data = cnn->Receive(&length);
        if (data == nullptr) {
            if (clock - m_nLastPing >= kPingIntervalSeconds) {
                SendPing();
                m_nLastPing = clock;
            }
            return 0;
        }
        if (!Dispatch(data, length)) {
            lost = true;
            break;
        }
        // A handler released (or replaced) the connection: the frames of
        // the old one are not ours any more.
        if (m_pConnection != cnn)
            return 0;
    }
    CloseConnection();
    return 1;
}

int32_t SClientCommunication::Dispatch(const uint8_t* data, uint32_t length)
{
    return DispatchAt(data, length, 0);
}

int32_t SClientCommunication::DispatchAt(const uint8_t* data, uint32_t length, int32_t depth)
{
    if (data == nullptr || length == 0 || length > kMaxMessageBytes)
        return 0;
    const uint8_t id = data[0];
    const int32_t fixed = g_lengths.len[id];
    if (fixed != -1 && static_cast<uint32_t>(fixed) != length)
        return 0;
    switch (id) {
    case kMsgBundle:
        return HandleBundle(data, length, depth + 1);
    case kMsgServerCall:
        if (length > 1)
            HandleServerCall(data, length);
        return 1;
    case kMsgPingReply:
        if (m_nIgnoreBefore != 0)
            HandlePingReply(data);
        return 1;
    default:
        if (m_ctx.modules != nullptr) {
            if (IClientLogicModule* module = m_ctx.modules->GetMsgModule(id))
                module->OnMessage(data, length);
        }
        return 1;
    }
}

int32_t SClientCommunication::HandleBundle(const uint8_t* data, uint32_t length, int32_t depth)
{
    if (depth > kMaxBundleDepth || length < 2)
        return 0;
    const uint8_t* content = data + 2;
    uint32_t size = length - 2;
    uint8_t unpacked[kMaxMessageBytes];
    if (data[1] != 0) {
        if (m_ctx.compressor == nullptr)
            return 0;
        uint32_t outLen = sizeof unpacked;
        if (!m_ctx.compressor->Decompress(unpacked, &outLen, content, size) || outLen > sizeof unpacked)
            return 0;
        content = unpacked;
        size = outLen;
    }
    // The sub-messages must tile the content exactly; check before any of
    // them is applied.
    for (uint32_t at = 0; at < size;) {
        if (size - at < 2)
            return 0;
        const uint32_t m = LoadLe16(content + at);
        if (m > size - at - 2)
            return 0;
        at += 2 + m;
    }
    for (uint32_t at = 0; at < size;) {
        const uint32_t m = LoadLe16(content + at);
        // A sub-message that is rejected is dropped; the rest still count.
        DispatchAt(content + at + 2, m, depth);
        at += 2 + m;
    }
    return 1;
}

void SClientCommunication::HandlePingReply(const uint8_t* data)
{
    const uint32_t sent = LoadLe32(data + 1);
    const uint32_t now = plat::TickCount();
    if (TicksBefore(sent, m_nIgnoreBefore) || TicksBefore(now, sent))
        return;
    const uint32_t rtt = now - sent;
    if (rtt > kPingMaxRoundTripMs)
        return;
    if (m_nRoundTrips >= kPingAverageCount) {
        std::memmove(m_aRoundTrips, m_aRoundTrips + 1, (kPingAverageCount - 1) * sizeof m_aRoundTrips[0]);
        m_nRoundTrips = kPingAverageCount - 1;
    }
    m_aRoundTrips[m_nRoundTrips++] = rtt;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < m_nRoundTrips; ++i)
        sum += m_aRoundTrips[i];
    m_nLastAverage = static_cast<uint32_t>(sum / m_nRoundTrips);
    IScriptEnv* env = m_ctx.scriptEnv;
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, "OnCoreEvent", "Ping");
    if (call.IsFound()) {
        env->PushInt(static_cast<int32_t>(m_nLastAverage));
        call.Call();
    }
}

void SClientCommunication::HandleServerCall(const uint8_t* data, uint32_t length)
{
    SFrameStatProbe probe(m_ctx.stats, kProbeServerCall);
    // byte 1 = L, the name at 2 .. 2 + L - 1, the NUL at 2 + L: all of it
    // inside the message before anything is read.
    const uint32_t nameLen = data[1];
    if (2u + nameLen >= length || data[2 + nameLen] != 0)
        return;
    const char* name = reinterpret_cast<const char*>(data + 2);
    if (!SIsServerCallName(name, nameLen))
        return;
    IScriptEnv* env = m_ctx.scriptEnv;
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    if (L == nullptr || !lua_checkstack(L, 4))
        return;
    const int top = lua_gettop(L);
    // Raw lookups only: nothing of _G's or S2CGate's metatables runs.
    lua_pushstring(L, kServerCallTable);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_settop(L, top);
        return;
    }
    lua_pushlstring(L, name, nameLen);
    lua_rawget(L, -2);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return;
    }
    // Stack: ... S2CGate func. The error handler goes below the function.
    lua_remove(L, -2);
    if (!env->PushErrorFunc()) {
        lua_settop(L, top);
        return;
    }
    lua_insert(L, -2);
    const int errIndex = lua_gettop(L) - 1;
    const int funcIndex = lua_gettop(L);
    const uint32_t argsAt = 3 + nameLen;
    if (!zk_script::PushTaggedValues(L, data + argsAt, length - argsAt)) {
        lua_settop(L, top);
        return;
    }
    env->PCall(lua_gettop(L) - funcIndex, 0, errIndex);
    lua_settop(L, top);
}
