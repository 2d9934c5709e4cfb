// Bodies are filled in by the module's next change.
#include "world/npc/npc.h"

// Neither move routine changes the position or notifies anyone, whatever representKind and flag
// hold.
void SNpc::MoveTo(const SPoint3& pos, int32_t representKind, int32_t flag) {}

void SNpc::SetPositionRaw(const SPoint3& pos, int32_t representKind, int32_t notify) {}

// Returns 0 and never writes to out, so the caller's SPoint3 keeps whatever it held before the
// call.
uint32_t SNpc::TryMoveAlong(const SPoint3& direction, int32_t distance, SPoint3* out)
{
    return 0;
}

int32_t SNpc::GetPosBlockState()
{
    return 0;
}

int32_t SNpc::TestPosBlockState()
{
    return 0;
}

// Reports 0 cells and leaves out untouched; margin changes nothing.
int32_t SNpc::GetNearbyCells(SMapCell** out, int32_t margin)
{
    return 0;
}

// Name and id lookups around the object find nothing and return null.
SNpc* SNpc::FindNearbyNpcByName(const char* name)
{
    return nullptr;
}

SNpc* SNpc::FindAroundNpc(uint32_t id)
{
    return nullptr;
}

void SNpc::SetDirectionNotify(int32_t heading, int32_t notify, int32_t value) {}

void SNpc::ReportHeading() {}

void SNpc::ReqMoveTo(const SPoint3& target, int32_t value, int32_t flag) {}

void SNpc::SendMsg7(int32_t value) {}

void SNpc::OnEnterMap() {}

void SNpc::LeaveMap() {}

void SNpc::RegisterObstacle() {}

void SNpc::UnregisterObstacle() {}

void SNpc::RefreshObstacleShape() {}

// Carrier links, rider moves and carried objects are all left as they were by these calls.
void SNpc::LinkToCarrier(int32_t carrierIndex) {}

void SNpc::UnlinkFromCarrier() {}

void SNpc::MoveRiders(const SPoint3& delta) {}

void SNpc::TurnRiders(int32_t angle) {}

void SNpc::AddCarriedObj(int32_t id) {}

void SNpc::DropCarriedObjs() {}

// Each string getter returns an empty std::string, never a null pointer.
std::string SNpc::GetHeadImage() const
{
    return {};
}

int32_t SNpc::GetHealthBarSize() const
{
    return 0;
}

int32_t SNpc::GetAIParam(int32_t n) const
{
    return 0;
}

int32_t SNpc::GetTemplateColFilter() const
{
    return 0;
}

int32_t SNpc::GetTemplateCol176() const
{
    return 0;
}

int32_t SNpc::GetTemplateCol189() const
{
    return 0;
}

int32_t SNpc::GetDeathLieFrame() const
{
    return 0;
}

std::string SNpc::GetRandomDlgSound() const
{
    return {};
}

std::string SNpc::GetDeathEffect() const
{
    return {};
}

std::string SNpc::GetReviveEffect() const
{
    return {};
}

std::string SNpc::GetPickEffect() const
{
    return {};
}

// Forward and raw do not affect the answer; every distance getter here returns 0.
int32_t SNpc::GetFigureRunDistance(int32_t forward, int32_t raw) const
{
    return 0;
}

int32_t SNpc::GetFigureWalkDistance(int32_t forward, int32_t raw) const
{
    return 0;
}

int32_t SNpc::GetStepDistance(int32_t direction, int32_t mode, int32_t raw) const
{
    return 0;
}

int32_t SNpc::GetFigureId() const
{
    return 0;
}

int32_t SNpc::GetAniGroup() const
{
    return 0;
}

// Returns null, matching SFindAniEntry, which also gives null for every figure, group and action.
const SNpcMotion* SNpc::GetAniEntry(int32_t action) const
{
    return nullptr;
}

// The key pointer is null for every index and action.
const uint8_t* SNpc::GetActionAniKey(int32_t index, int32_t action) const
{
    return nullptr;
}

int32_t SNpc::GetActionShapeKey(int32_t action) const
{
    return 0;
}

int32_t SNpc::GetActionFrameCount(int32_t action) const
{
    return 0;
}

SNpc* SNpc::GetKind9ActionNpc()
{
    return nullptr;
}

// StartHurt takes four values and starts nothing; IsValidTarget rejects every target index and
// flag set.
void SNpc::StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4) {}

bool SNpc::IsValidTarget(int32_t targetIndex, int32_t flags)
{
    return false;
}

// No own NPC is found, so the pointer is null.
SNpc* SGetMyNpc()
{
    return nullptr;
}

// Sends nothing for any npc, direction or flags, null npc included.
void SendMoveReport(SNpc* npc, int32_t direction, int32_t flagA, int32_t flagB) {}

