/*
 * Encodes named requests into one 8,192-byte buffer. Begin writes a 33-byte header (id byte 0,
 * then the NUL-padded name) and points the SRpcArgWriter at the remaining 8,159 bytes. The Put
 * calls append tagged values there. Send hands header and arguments as one frame to whatever
 * connection the installed source answers. SCallSvr drives this from scripts through PutLuaValues,
 * which rolls the writer back on any failure.
 */
#include "core/rpc_msg.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include <lua.hpp>

#include "base/byte_order.h"
#include "core/net_client.h"
#include "script/lua_number.h"
#include "script/script_env.h"
#include "script/tagged_args.h"

namespace {

// The writer's tags are the ones the scripts' decoder reads.
using zk_script::kTagFloat;
using zk_script::kTagInt;
using zk_script::kTagNil;
using zk_script::kTagString;
using zk_script::kTagTable;
using zk_script::kTagUInt;
constexpr uint32_t kMaxStringBytes = 0xFFFF;
// A number this close to a whole number travels as that whole number.
constexpr double kWholeTolerance = 0.0001;

// Atomic, so a send that races with installing or removing the source always loads a whole
// pointer.
std::atomic<SRequestConnectionSource> g_requestSource{nullptr};

} // namespace

// ---------------------------------------------------------------------------
// SRpcArgWriter

void SRpcArgWriter::Reset(uint8_t* base, uint32_t capacity)
{
    m_pBase = base;
    // With no buffer the capacity is forced to 0, so Free() is 0 and every later Put answers 0
    // without touching memory.
    m_nCapacity = base != nullptr ? capacity : 0;
    m_nUsed = 0;
}

int32_t SRpcArgWriter::PutTagged(uint8_t tag, uint32_t bits)
{
    // One tag byte plus four little-endian bytes, e.g. PutInt(-1) writes 'i' FF FF FF FF.
    if (Free() < 5)
        return 0;
    uint8_t* p = m_pBase + m_nUsed;
    p[0] = tag;
    StoreLe32(p + 1, bits);
    m_nUsed += 5;
    return 1;
}

int32_t SRpcArgWriter::PutInt(int32_t value) { return PutTagged(kTagInt, static_cast<uint32_t>(value)); }

int32_t SRpcArgWriter::PutUInt(uint32_t value) { return PutTagged(kTagUInt, value); }

int32_t SRpcArgWriter::PutFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return PutTagged(kTagFloat, bits);
}

int32_t SRpcArgWriter::PutString(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    if (length > kMaxStringBytes)
        return 0;
    return PutString(text, static_cast<uint32_t>(length));
}

int32_t SRpcArgWriter::PutString(const char* text, uint32_t length)
{
    if ((text == nullptr && length != 0) || length > kMaxStringBytes)
        return 0;
    // A string takes the tag, two length bytes, the text and a NUL, so "abc" needs 7 bytes and an
    // empty string 4.
    if (uint64_t{length} + 4 > Free())
        return 0;
    uint8_t* p = m_pBase + m_nUsed;
    p[0] = kTagString;
    StoreLe16(p + 1, static_cast<uint16_t>(length));
    if (length != 0)
        std::memcpy(p + 3, text, length);
    p[3 + length] = 0;
    m_nUsed += length + 4;
    return 1;
}

int32_t SRpcArgWriter::BeginTable()
{
    if (Free() < 1)
        return 0;
    m_pBase[m_nUsed++] = kTagTable;
    return 1;
}

int32_t SRpcArgWriter::PutNil()
{
    if (Free() < 1)
        return 0;
    m_pBase[m_nUsed++] = kTagNil;
    return 1;
}

int32_t SRpcArgWriter::PutInt2(int32_t a, int32_t b) { return PutInt(a) && PutInt(b) ? 1 : 0; }

int32_t SRpcArgWriter::PutUIntX2(uint32_t a, uint32_t b) { return PutUInt(a) && PutUInt(b) ? 1 : 0; }

int32_t SRpcArgWriter::PutUIntX3(uint32_t a, uint32_t b, uint32_t c)
{
    return PutUInt(a) && PutUInt(b) && PutUInt(c) ? 1 : 0;
}

int32_t SRpcArgWriter::PutIntX4(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return PutInt(a) && PutInt(b) && PutInt(c) && PutInt(d) ? 1 : 0;
}

int32_t SWriteArgIntUInt(SRpcArgWriter& writer, int32_t a, uint32_t b)
{
    return writer.PutInt(a) && writer.PutUInt(b) ? 1 : 0;
}

int32_t SRpcArgWriter::PutLuaValue(lua_State* L, int index, int depth)
{
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return PutNil();
    case LUA_TNUMBER: {
        const double x = lua_tonumber(L, index);
        // Positive numbers try 'u', the rest try 'i', and a value within 0.0001 of its truncation
        // goes as that whole number. For example, 3.00005 sends 'u' 3 and 2.5 sends 'f'. With 5e9,
        // the low 32 bits give 705032704, far from x, so it too goes as 'f'.
        if (x > 0) {
            // Truncated to 64 bits, then its low 32 bits: huge values and
            // infinities give a defined (and distant) whole number.
            const uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(zk_lua::NumberToInt64(x)));
            if (std::fabs(static_cast<double>(u) - x) < kWholeTolerance)
                return PutUInt(u);
        } else {
            const int32_t v = zk_lua::NumberToInt32(x);   // NaN gives 0
            if (std::fabs(static_cast<double>(v) - x) < kWholeTolerance)
                return PutInt(v);
        }
        return PutFloat(zk_lua::NumberToFloat(x));
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        if (length > kMaxStringBytes)
            return 0;
        return PutString(text, static_cast<uint32_t>(length));
    }
    case LUA_TTABLE: {
        // Depth counts nesting from the top-level value; checkstack keeps room for the key and
        // value this level pushes before recursing.
        if (depth >= kRpcMaxTableDepth || !lua_checkstack(L, 3))
            return 0;
        if (!BeginTable())
            return 0;
        const int top = lua_gettop(L);
        // Pushing the iteration key shifts relative indices, so a negative index is made absolute
        // first, e.g. -1 with 4 values on the stack becomes 4.
        const int table = index < 0 ? top + index + 1 : index;
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            // Key at -2, value at -1; the key is only read, never converted,
            // so next can go on from it.
            if (!PutLuaValue(L, -2, depth + 1) || !PutLuaValue(L, -1, depth + 1)) {
                // Drops the key and value next left; bytes already written for this table stay
                // until PutLuaValues rewinds them.
                lua_settop(L, top);
                return 0;
            }
            lua_pop(L, 1);
        }
        // The closing 'n'; an empty table costs two bytes, 't' then 'n'.
        return PutNil();
    }
    default:
        return 0;   // boolean, function, userdata, thread
    }
}

int32_t SRpcArgWriter::PutLuaValues(lua_State* L, int first, int count)
{
    if (L == nullptr || count < 0)
        return 0;
    const int top = lua_gettop(L);
    int start = first;
    if (first < 1) {
        // Relative start: 0 is no slot, it may not reach below the bottom, and count may not pass
        // the top; e.g. top 5, first -2 allows at most 2 values, starting at 4.
        if (first == 0 || -static_cast<int64_t>(first) > top || count > -first)
            return 0;
        start = top + first + 1;
    } else if (static_cast<int64_t>(first) + count - 1 > top) {
        return 0;
    }
    const uint32_t before = m_nUsed;
    for (int i = 0; i < count; ++i) {
        if (!PutLuaValue(L, start + i, 0)) {
            // Rewinds every byte this call wrote, half-built tables included, so a refused call
            // leaves the writer where it stood.
            m_nUsed = before;
            lua_settop(L, top);
            return 0;
        }
    }
    lua_settop(L, top);
    return 1;
}

int32_t SRpcArgWriter::PutLuaValues(IScriptEnv* env, int first, int count)
{
    return env != nullptr ? PutLuaValues(env->GetLuaState(), first, count) : 0;
}

// ---------------------------------------------------------------------------
// SRpcMsg

SRpcMsg::SRpcMsg()
{
    m_Buffer[0] = 0;
    m_Writer.Reset(nullptr, 0);
}

int32_t SRpcMsg::Begin(const char* name)
{
    m_Writer.Reset(nullptr, 0);
    // Cleared before validation, so a refused name leaves Length 0, SendTo answering 0, and a
    // zero-capacity writer refusing every argument.
    m_nHeaderLen = -1;
    if (name == nullptr)
        return 0;
    // Reads at most 32 bytes, so an overlong name is refused without scanning further.
    const size_t length = ::strnlen(name, kRpcMaxNameChars + 1);
    if (length > kRpcMaxNameChars)
        return 0;
    m_Buffer[0] = 0;
    // Zeroing bytes 1 to 32 keeps byte 32 a NUL even under a 31-character name.
    std::memset(m_Buffer + 1, 0, kRpcHeaderBytes - 1);
    std::memcpy(m_Buffer + 1, name, length);
    m_nHeaderLen = static_cast<int32_t>(kRpcHeaderBytes);
    m_Writer.Reset(m_Buffer + kRpcHeaderBytes, kRpcArgCapacity);
    return 1;
}

uint32_t SRpcMsg::Length() const
{
    return m_nHeaderLen < 0 ? 0 : static_cast<uint32_t>(m_nHeaderLen) + m_Writer.Used();
}

int32_t SRpcMsg::SendTo(IConnection* connection)
{
    if (m_nHeaderLen < 0 || connection == nullptr)
        return 0;
    return connection->Send(m_Buffer, Length()) != 0 ? 1 : 0;
}

int32_t SRpcMsg::Send() { return SendTo(SGetRequestConnection()); }

void SSetRequestConnectionSource(SRequestConnectionSource source) { g_requestSource.store(source); }

IConnection* SGetRequestConnection()
{
    SRequestConnectionSource source = g_requestSource.load();
    return source != nullptr ? source() : nullptr;
}

// ---------------------------------------------------------------------------
// SCallSvr

int SCallSvr(lua_State* L)
{
    int32_t result = 0;
    const int count = lua_gettop(L);
    const int type = count >= 1 ? lua_type(L, 1) : LUA_TNONE;
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // About 8 KB on the C stack per call. With the name alone, count - 1 is 0, which
        // PutLuaValues accepts, so only the 33-byte header is sent.
        SRpcMsg msg;
        // A number name is converted in place; argument 1 is not walked again.
        if (msg.Begin(lua_tostring(L, 1)) && msg.Args().PutLuaValues(L, 2, count - 1))
            result = msg.Send();
    }
    lua_settop(L, count);
    lua_pushnumber(L, result);
    return 1;
}
