// Bodies are filled in by the module's next change.
#include "world/npc/npc_set.h"

#include "base/obj_pool.h"
#include "world/npc/npc.h"

bool SInitNpcPool()
{
    return false;
}

void SReleaseNpcPool() {}

SObjPool* SGetNpcPool()
{
    return nullptr;
}

// Returns -1; STakeReservedNpcSlot gives the same -1, so no slot index is ever handed out.
int32_t SGetOwnPlayerSlot()
{
    return -1;
}

// Null for every index, as is SGetNpcRecord.
SNpc* SGetNpc(int32_t index)
{
    return nullptr;
}

SNpc* SGetNpcRecord(int32_t index)
{
    return nullptr;
}

int32_t STakeReservedNpcSlot()
{
    return -1;
}

void SReturnReservedNpcSlot(int32_t index) {}

uint32_t SNextNpcSerial()
{
    return 0;
}

void SSetNpcSerialCounter(uint32_t last) {}

// Every handle, whatever its fields, is reported invalid.
bool SIsNpcHandleValid(const SNpcHandle& handle)
{
    return false;
}

