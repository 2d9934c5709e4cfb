/*
 * Builds a named request of unsigned values in list order, sending only when every value fits.
 */
#include "core/rpc_send.h"

#include "core/rpc_msg.h"

int32_t SSendUIntRequest(const char* name, std::initializer_list<uint32_t> values)
{
    SRpcMsg msg;
    if (msg.Begin(name) == 0)
        return 0;
    for (uint32_t v : values)
        if (msg.Args().PutUInt(v) == 0)
            return 0;
    return msg.Send();
}
