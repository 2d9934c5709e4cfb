#pragma once
#include <cstdint>
#include <initializer_list>

// Sends the named request with its arguments as unsigned 32-bit values, in
// order; 1 when the connection took it, 0 otherwise (see SRpcMsg::Send).
int32_t SSendUIntRequest(const char* name, std::initializer_list<uint32_t> values);
