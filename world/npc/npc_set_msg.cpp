// Bodies are filled in by the module's next change.
#include "world/npc/npc_set.h"

#include "world/npc/npc.h"

// Returns 0 for any message without reading data, whatever length is, including a null data
// pointer with length 0.
int SNpcSet::OnMessage(const uint8_t* data, uint32_t length)
{
    return 0;
}

// None of these handlers reads msg or changes the set, for any length.
void SNpcSet::OnOwnAvatarEnter(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnNpcEnterView(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnSpawnEnterView(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnPlayerDetails(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnNpcLeaveView(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnSkillDisplacement(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnAttachRelease(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnMarkerModel(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnHeading(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnKind(const uint8_t* msg, uint32_t length) {}

void SNpcSet::OnLevel(const uint8_t* msg, uint32_t length) {}

// DropUnhandled does nothing for any message id.
void SNpcSet::DropUnhandled(uint8_t id) {}

