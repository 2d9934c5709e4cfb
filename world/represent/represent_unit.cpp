// Bodies are filled in by the module's next change.
#include "world/represent/represent_unit.h"

#include "world/npc/npc.h"

SRepresentUnit::~SRepresentUnit() {}

void SRepresentUnit::SetRotation(int32_t a, int32_t b, int32_t c) {}

void SRepresentUnit::RotateTo(int32_t a, int32_t b, int32_t c, uint32_t durationMs) {}

void SRepresentUnit::Release() {}

void SRepresentUnit::SetScale(float scale) {}

void SRepresentUnit::ScaleTo(float scale, uint32_t durationMs) {}

void SRepresentUnit::SetColor(int32_t value) {}

void SRepresentUnit::SetColorRGB(int32_t r, int32_t g, int32_t b) {}

void SRepresentUnit::SetOutlineMode(int32_t mode) {}

void SRepresentUnit::SetAlpha(int32_t value) {}

void SRepresentUnit::Detach() {}

int32_t SRepresentUnit::SetPosition(int32_t x, int32_t y, int32_t z, int32_t heading)
{
    return 0;
}

int32_t SRepresentUnit::MoveTo(int32_t x, int32_t y, int32_t z, uint32_t durationMs, int32_t flag)
{
    return 0;
}

void SRepresentUnit::MoveAlongPath(uint32_t durationMs, const char* pathName) {}

void SRepresentUnit::SetPositionWithAction(int32_t x, int32_t y, int32_t z, const char* actionName, int32_t value) {}

int32_t SRepresentUnit::SetMotionRates(const int32_t rates[6])
{
    return 0;
}

int32_t SRepresentUnit::GetNodePosition(int32_t* x, int32_t* y, int32_t* z)
{
    return 0;
}

void SRepresentUnit::GetNodeRotation(int32_t angles[3]) {}

void SRepresentUnit::SetHandler(uintptr_t func, uintptr_t context) {}

void SRepresentUnit::AttachTo(int32_t parent, const char* nodeName, int32_t flag, const char* text) {}

void SRepresentUnit::SetVisible(int32_t visible, int32_t fade) {}

int32_t SRepresentUnit::IsVisible() const
{
    return 0;
}

void SRepresentUnit::SetPickMask(int32_t mask) {}

SMeshUnit::~SMeshUnit() {}

void SMeshUnit::SetRotation(int32_t heading, int32_t pitch, int32_t roll) {}

void SMeshUnit::RotateTo(int32_t heading, int32_t pitch, int32_t roll, uint32_t durationMs) {}

void SMeshUnit::Release() {}

void SMeshUnit::Detach() {}

int32_t SMeshUnit::Create(const int32_t* owner, int32_t pickMask, int32_t resourceId)
{
    return 0;
}

int32_t SMeshUnit::LoadResource(const char* name)
{
    return 0;
}

void SMeshUnit::PlayAnimation(const char* name, int32_t playKind, int32_t loopCount, float speed, int32_t layer, int32_t playTag, int32_t valueA, int32_t valueB) {}

void SMeshUnit::StopAnimation(int32_t layer, int32_t onlyIfLayersDiffer) {}

int32_t SMeshUnit::EndLayerAnimation(const char* name)
{
    return 0;
}

void SMeshUnit::SetAnimationSpeed(const char* name, float speed) {}

void SMeshUnit::SetSpeedFactor(float factor) {}

void SMeshUnit::StopLooping(const char* name) {}

int32_t SMeshUnit::IsPlaying(const char* name) const
{
    return 0;
}

int32_t SMeshUnit::IsLooping(const char* name) const
{
    return 0;
}

int32_t SMeshUnit::GetLayerHeading(int32_t selector) const
{
    return 0;
}

int32_t SMeshUnit::HasAnimation(const char* name)
{
    return 0;
}

void SMeshUnit::SetPart(const char* slot, const char* resource) {}

void SMeshUnit::ClearPart(const char* slot) {}

void SMeshUnit::SetPartParam(const char* param, const char* resource) {}

void SMeshUnit::SetColorParam(const char* param, uint32_t argb) {}

int32_t SMeshUnit::GetModelParam(const char* name, int32_t index)
{
    return 0;
}

void SMeshUnit::SetEffectIntensity(float intensity) {}

int32_t SMeshUnit::SetAnimationTime(const char* name, int32_t time)
{
    return 0;
}

void SMeshUnit::PlayTargetedEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t value, int32_t radius, int32_t value2, int32_t value3) {}

void SMeshUnit::EnableActionTrigger(const char* actionName, int32_t kind, const char* triggerName) {}

void SMeshUnit::AddHitHandler(uintptr_t callerObject, int32_t callerValue, const char* name, int32_t v1, int32_t v2, int32_t v3) {}

void SMeshUnit::AddMarkHandler(int32_t callerValue, const char* name) {}

void SMeshUnit::AddMotionEndHandler(int32_t npcIndex, const char* name) {}

void SMeshUnit::TurnLayersTo(int32_t selector, int32_t heading, int32_t pitch, int32_t roll, uint32_t durationMs, int32_t axisMask) {}

SEffectUnit::~SEffectUnit() {}

void SEffectUnit::Release() {}

int32_t SEffectUnit::Create(const char* name, int32_t x, int32_t y, int32_t z, const SEffectAttachInfo* info)
{
    return 0;
}

SImageUnit::~SImageUnit() {}

bool SImageUnit::Create(const char* picture)
{
    return false;
}

void SImageUnit::Release() {}

void SImageUnit::MoveTo(int32_t x, int32_t y, int32_t z, uint32_t durationMs, int32_t flag) {}

void SImageUnit::ScaleTo(float sx, float sy) {}

void SImageUnit::SetAlpha(float alpha) {}

void SImageUnit::FadeTo(float alpha) {}

int32_t SPlayOneShotEffect(const char* name, const SEffectAttachInfo* info, int32_t x, int32_t y, int32_t z, int32_t valueD, int32_t valueE)
{
    return 0;
}

int32_t SCreateAttachedEffect(const SEffectAttachInfo* info, SMeshUnit* mesh, int32_t group, const char* name, int32_t autoRelease)
{
    return 0;
}

void SRotateEffectTo(int32_t effectHandle, SMeshUnit* mesh, int32_t heading) {}

void SRegisterUnitHandle(int32_t handle, SRepresentUnit* unit) {}

void SUnregisterUnitHandle(int32_t handle) {}

SRepresentUnit* SFindUnitByHandle(int32_t handle)
{
    return nullptr;
}

void SReplaceAllUnits() {}

void SClearUnitRegistry() {}

void SSetActTrigger(int32_t actionIndex, const char* triggerName, SNpcRepresent* represent, int32_t enable) {}

int32_t SPickScene(SPickResult* out, const char* sceneName, int32_t pickMask, int32_t x, int32_t y, int32_t flagA, int32_t flagB, int32_t referenceValue, int32_t secondMask)
{
    return 0;
}

void SNpc::ClientSleepTrigger(SMeshUnit* unit, const char* actionName, int32_t kind, const char* triggerName) {}

