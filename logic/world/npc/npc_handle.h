#pragma once
#include <cstdint>

// A reference to a world object that survives reuse of its pool slot: the
// object's id and its pool index. It is valid while the index is a valid
// pool index whose record still has that id and is not marked for
// destruction (SIsNpcHandleValid, npc_set.cpp).
struct SNpcHandle {
    uint32_t id = 0;
    int32_t index = -1;
    friend bool operator==(const SNpcHandle&, const SNpcHandle&) = default;
};

bool SIsNpcHandleValid(const SNpcHandle& handle);
