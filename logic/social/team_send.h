#pragma once
#include <cstdint>

#include "core/rpc_msg.h"

// A team request built argument by argument; it goes out only when every
// argument fitted, so the server never sees a request cut short.
class STeamRequest {
public:
    explicit STeamRequest(const char* name) { m_ok = m_msg.Begin(name) != 0; }
    STeamRequest& I(int32_t value)
    {
        m_ok = m_ok && m_msg.Args().PutInt(value) != 0;
        return *this;
    }
    STeamRequest& U(uint32_t value)
    {
        m_ok = m_ok && m_msg.Args().PutUInt(value) != 0;
        return *this;
    }
    STeamRequest& S(const char* text)
    {
        m_ok = m_ok && m_msg.Args().PutString(text != nullptr ? text : "") != 0;
        return *this;
    }
    // 1 when the request went out.
    int32_t Send() { return m_ok ? m_msg.Send() : 0; }

private:
    SRpcMsg m_msg;
    bool m_ok = false;
};
