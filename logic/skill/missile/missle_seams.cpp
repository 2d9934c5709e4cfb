// The cells' side of missiles: a cleared cell asks the missile module to
// destroy what it holds.

#include "skill/missile/missle.h"
#include "world/world_seams.h"

bool SWorldCellObjects::IsMissleValid(int32_t missle) { return SIsMissleSlotValid(missle); }

void SWorldCellObjects::DestroyMissle(int32_t missle)
{
    if (SMissleSet* set = SGetMissleSet())
        set->DestroyMissle(missle);
}
