/*
 * Handles the packets that a debugger front end receives from the program, chosen by the first
 * byte. Type 0 remote calls go to the S2C gate. Login and attach replies move the client's state
 * forward and reach the listener. Environment lists are passed on, cut down to the records
 * actually received.
 */
#include "script/script_dbg_client.h"

#include "script/dbg_gate.h"

namespace {
const char kTypeName[] = "SScriptRemoteDbgClient";
const char kGatePath[] = "Zenkar.Debug.S2CRPCGate";
} // namespace

SScriptRemoteDbgClient::~SScriptRemoteDbgClient()
{
    zk_dbg::ForgetGateObject(m_env, this, kTypeName, kGatePath);
}

void SScriptRemoteDbgClient::HandlePacket(const void* data, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || length == 0)
        return;
    switch (p[0]) {
    case 0:
        zk_dbg::CallGate(m_env, this, kTypeName, kGatePath, p, length);
        break;
    case 1:
        // A login reply counts only before login. Status 0 moves to kLoggedIn, and any other
        // status is still reported.
        if (length < 2 || m_state != kNotLoggedIn)
            return;
        if (p[1] == 0)
            m_state = kLoggedIn;
        if (m_listener)
            m_listener->OnLoginReply(p[1]);
        break;
    case 2: {
        if (length < 2)
            return;
        // Only records that are really there are handed on.
        const uint32_t whole = (length - 2) / 196;
        // For example, a declared count of 2 with a length of 302 gives whole = (302 - 2) / 196 =
        // 1, so only one record is handed on.
        const uint32_t count = p[1] < whole ? p[1] : whole;
        if (count > 0 && m_listener)
            m_listener->OnEnvList(static_cast<int>(count), p + 2);
        break;
    }
    case 3:
        if (length < 2 || m_state != kLoggedIn)
            return;
        if (p[1] == 0)
            m_state = kAttached;
        if (m_listener)
            m_listener->OnAttachReply(p[1]);
        break;
    default:
        break;
    }
}
