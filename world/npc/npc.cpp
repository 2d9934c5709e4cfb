// Bodies are filled in by the module's next change.
#include "world/npc/npc.h"

SNpc::SNpc() {}

SNpc::~SNpc() {}

int32_t SNpc::Init(int32_t poolIndex, uint32_t id)
{
    return 0;
}

bool SNpc::SetTemplate(int32_t level, int32_t templateId, int32_t variant, int32_t modelFlag, int32_t optionA, int32_t optionB)
{
    return false;
}

void SNpc::ApplyTemplateCurves(int32_t variant) {}

void SNpc::CreateModel(int32_t optionA, int32_t optionB) {}

void SNpc::ApplyFigurePart(int32_t part, int32_t groupChanged) {}

void SNpc::Clear() {}

void SNpc::Tick() {}

void SNpc::SetLevel(int32_t level, int32_t effectFlag) {}

bool SNpc::TeleportTo(int32_t movieIdAndFlag, const SPoint3& pos)
{
    return false;
}

void SNpc::OnDeath() {}

void SNpc::StartDeathLocal(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3) {}

