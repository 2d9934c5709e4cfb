#pragma once
#include <cstdint>

#include "core/rpc_msg.h"

// Pieces the ranking and battle race handlers share: the record-count check
// of their variable-length messages and the sending of their named requests.

// Whether `count` records of `size` bytes follow a head of `head` bytes
// inside a message of `length` bytes (worked out in 64 bits, so no count
// from the server can wrap it).
inline bool SRecordsFit(uint32_t length, uint32_t head, uint64_t count, uint32_t size)
{
    return length >= head && uint64_t{length} - head >= count * size;
}

// Sends the named request `name` with the arguments `fill` writes (it
// answers 0 when one does not fit: the request is then not sent at all).
// 1 when sent.
template <class Fill>
int32_t SSendFilledRequest(const char* name, Fill fill)
{
    SRpcMsg msg;
    if (msg.Begin(name) == 0 || fill(msg.Args()) == 0)
        return 0;
    return msg.Send();
}
