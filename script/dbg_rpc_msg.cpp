/*
 * Builds one debugger call packet in a fixed buffer. Begin writes a zero byte, the name and its
 * terminator; each writer appends one tag byte and its value in little-endian order; Send hands
 * the whole packet to the connection as one frame. Any refusal clears m_ok, after which every
 * writer and Send fail until the next Begin.
 */
#include "script/dbg_rpc_msg.h"

#include <cstring>

#include "base/byte_order.h"
#include "script/dbg_net.h"
#include "script/tagged_args.h"

bool SDbgRpcMsg::Begin(IScriptDbgNetConnection* connection, const char* name)
{
    m_conn = connection;
    m_used = 0;
    m_ok = false;
    if (!name)
        return false;
    // strnlen reads at most 256 bytes, so a name with no terminator in that range is refused as
    // too long instead of read past.
    const size_t len = strnlen(name, kMaxName + 1);
    if (len > kMaxName)
        return false;
    m_buf[0] = 0;
    std::memcpy(m_buf + 1, name, len);
    m_buf[1 + len] = 0;
    m_used = len + 2;
    m_ok = true;
    return true;
}

bool SDbgRpcMsg::Reserve(size_t n)
{
    if (!m_ok)
        return false;
    // Compared as a subtraction so a huge n cannot overflow; m_used never exceeds kCapacity.
    if (n > kCapacity - m_used) {
        m_ok = false;
        return false;
    }
    return true;
}

bool SDbgRpcMsg::PutInt(int32_t value)
{
    if (!Reserve(5))
        return false;
    m_buf[m_used] = zk_script::kTagInt;
    StoreLe32(m_buf + m_used + 1, static_cast<uint32_t>(value));
    m_used += 5;
    return true;
}

bool SDbgRpcMsg::PutUInt(uint32_t value)
{
    if (!Reserve(5))
        return false;
    m_buf[m_used] = zk_script::kTagUInt;
    StoreLe32(m_buf + m_used + 1, value);
    m_used += 5;
    return true;
}

bool SDbgRpcMsg::PutFloat(float value)
{
    if (!Reserve(5))
        return false;
    uint32_t bits;
    // Sends the float's own bit pattern as a 32-bit value.
    std::memcpy(&bits, &value, sizeof bits);
    m_buf[m_used] = zk_script::kTagFloat;
    StoreLe32(m_buf + m_used + 1, bits);
    m_used += 5;
    return true;
}

bool SDbgRpcMsg::PutString(const char* text)
{
    // A null text fails the whole call, not just this argument.
    if (!text) {
        m_ok = false;
        return false;
    }
    return PutString(text, std::strlen(text));
}

bool SDbgRpcMsg::PutString(const char* text, size_t length)
{
    if (!text || length > 0xFFFF) {
        m_ok = false;
        return false;
    }
    // Tag, two length bytes, the text and a trailing zero: "abc" takes 7 bytes.
    if (!Reserve(length + 4))
        return false;
    uint8_t* p = m_buf + m_used;
    p[0] = zk_script::kTagString;
    StoreLe16(p + 1, uint16_t(length));
    std::memcpy(p + 3, text, length);
    p[3 + length] = 0;
    m_used += length + 4;
    return true;
}

bool SDbgRpcMsg::BeginTable()
{
    if (!Reserve(1))
        return false;
    m_buf[m_used++] = zk_script::kTagTable;
    return true;
}

bool SDbgRpcMsg::PutNil()
{
    if (!Reserve(1))
        return false;
    m_buf[m_used++] = zk_script::kTagNil;
    return true;
}

bool SDbgRpcMsg::Send()
{
    if (!m_ok || !m_conn)
        return false;
    return m_conn->Send(m_buf, static_cast<uint32_t>(m_used));
}
