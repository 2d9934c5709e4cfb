// Bodies are filled in by the module's next change.
#include "world/represent/npc_represent.h"

#include "world/npc/npc.h"

SNpcRepresent::SNpcRepresent() {}

SNpcRepresent::~SNpcRepresent() {}

int32_t SNpcRepresent::CreateModel(int32_t figureId, int32_t ownerIndex, int32_t pickMask, int32_t flags)
{
    return 0;
}

void SNpcRepresent::Release() {}

int32_t SNpcRepresent::SetFigurePart(int32_t part, int32_t option)
{
    return 0;
}

void SNpcRepresent::SetSecondModel(int32_t option) {}

void SNpcRepresent::LoadFigureRes(int32_t figureId, int32_t handle) {}

void SNpcRepresent::SetPartColor(int32_t part, uint32_t argb, int32_t handle) {}

void SNpcRepresent::ApplyPartOption(int32_t part, int32_t option, int32_t handle, int32_t figureId) {}

void SNpcRepresent::ClearPartRaw(int32_t part, int32_t handle) {}

void SNpcRepresent::StartJump(const SObjectJumpParam* jump) {}

void SNpcRepresent::PlayPoseAction(int32_t handle) {}

void SNpcRepresent::RemoveBodyEffect(int32_t effectId) {}

void SNpcRepresent::RemoveEffect(const SBodyEffectRow* row, int32_t effectId) {}

void SNpcRepresent::RemoveAllBodyEffects() {}

void SNpcRepresent::PlayEffectById(int32_t effectId, int32_t value) {}

void SNpcRepresent::PlayEffect(const char* name, int32_t attached) {}

void SNpcRepresent::TurnBodyEffect6(int32_t heading) {}

void SNpcRepresent::RunScript(const char* text) {}

void SNpcRepresent::PlayAction(int32_t action, int32_t valueB, int32_t playKind, int32_t loopCount, float speed, int32_t layer, int32_t valueA) {}

void SNpcRepresent::StopAction(int32_t action) {}

void SNpcRepresent::SetActionSpeed(int32_t action, float speed) {}

void SNpcRepresent::SetSpeedFactor(float factor) {}

int32_t SNpcRepresent::IsPlayingAction(int32_t action)
{
    return 0;
}

int32_t SNpcRepresent::IsActionLooping(int32_t action)
{
    return 0;
}

void SNpcRepresent::StopActionLoop(int32_t action) {}

int32_t SNpcRepresent::SetActionTime(int32_t action, int32_t time)
{
    return 0;
}

int32_t SNpcRepresent::CheckAction155()
{
    return 0;
}

int32_t SNpcRepresent::PlayActionByIndex(const SPoint3& pos, int32_t action, int32_t a, int32_t b, int32_t flag, int32_t c, int32_t d)
{
    return -1;
}

void SNpcRepresent::SetActionEndHook(int32_t action, SMeshEndHook hook, uintptr_t context) {}

int32_t SNpcRepresent::StartMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t flag1, int32_t flag2)
{
    return 0;
}

int32_t SNpcRepresent::UpdateMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t flag1, int32_t flag2)
{
    return 0;
}

int32_t SNpcRepresent::StartMotionEx(int32_t action, const SPoint3& pos, int32_t value)
{
    return 0;
}

int32_t SNpcRepresent::StartMotionWithSpeed(int32_t action, const SPoint3& pos, int32_t value, int32_t value2)
{
    return 0;
}

int32_t SNpcRepresent::StopMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t value2)
{
    return 0;
}

void SNpcRepresent::UpdatePosition(const SPoint3& pos, int32_t action, int32_t kind, int32_t b, int32_t c, int32_t d) {}

void SNpcRepresent::SetDirection(int32_t heading, int32_t atOnce, int32_t durationMs, int32_t smooth) {}

void SNpcRepresent::TurnLayer(int32_t heading, int32_t layer, int32_t atOnce, int32_t skipIfSame, int32_t durationMs) {}

int32_t SNpcRepresent::GetModelHeading(int32_t layer)
{
    return 0;
}

int32_t SNpcRepresent::GetNodePosition(int32_t* x, int32_t* y, int32_t* z)
{
    return 0;
}

void SNpcRepresent::GetModelRotation(int32_t angles[3]) {}

SMeshUnit* SNpcRepresent::GetActiveModel()
{
    return nullptr;
}

SMeshUnit* SNpcRepresent::GetSecondModelInUse()
{
    return nullptr;
}

void SNpcRepresent::SetHideReason(int32_t condition, int32_t value, int32_t fade) {}

void SNpcRepresent::SetOutlineSelected() {}

void SNpcRepresent::SetTintColor(int32_t on) {}

void SNpcRepresent::SetPickMask(int32_t mask) {}

void SNpcRepresent::SetGroundFlag(int32_t flag) {}

void SNpcRepresent::SetLocalAvatarMode(int32_t mode) {}

void SNpcRepresent::LinkModels(int32_t value) {}

void SNpcRepresent::SetGeometryInfo(const int32_t* record, int32_t words) {}

void SNpcRepresent::SetUpdateInterval(int32_t ms) {}

void SNpcRepresent::AdvanceTime(int32_t ms) {}

void SNpcRepresent::AttachBodyTo(SRepresentUnit* parent, const char* nodeName, const char* text) {}

void SPlaceMarkerModel(const SPoint3& pos, SNpcMarkerModel* marker) {}

void SNpc::ClientAddBodyEF(int32_t effectId, SNpcRepresent* represent, int32_t value) {}

