// Bodies are filled in by the module's next change.
#include "world/npc/npc.h"

void SNpc::SetLife(int32_t value) {}

void SNpc::SetMana(int32_t value) {}

void SNpc::SetMinistunLine(int32_t value) {}

void SNpc::SetLifePercent(int32_t value) {}

void SNpc::SetManaPercent(int32_t value) {}

void SNpc::SetSyncAttr(int32_t index, int32_t value) {}

void SNpc::ClientChgFigure(int32_t part, int32_t value) {}

void SNpc::SetTitleSlot(int32_t slot, int32_t title) {}

void SNpc::UpdateTaskState(int32_t flags) {}

void SNpc::ReqSwitchPK(int32_t mode) {}

void SNpc::SetCoupleName(const char* text) {}

void SNpc::SetPlantEffect(int32_t on) {}

int32_t SNpc::GetTaskMarkEffect(int32_t level) const
{
    return 0;
}

void SNpc::OnLifeChanged() {}

void SNpc::FlushSelfAttrChanged() {}

void SNpc::OnSyncAttrChanged(int32_t index, int32_t oldValue) {}

void SNpc::OnAttrFinalChanged(int32_t attr) {}

int32_t SNpc::GetLife() const
{
    return 0;
}

int32_t SNpc::GetMana() const
{
    return 0;
}

int32_t SNpc::GetLifePercent() const
{
    return 0;
}

int32_t SNpc::GetManaPercent() const
{
    return 0;
}

int32_t SNpc::GetMinistunLinePercent() const
{
    return 0;
}

int32_t SNpc::GetMinistunLinePByType(int32_t type) const
{
    return 0;
}

int32_t SNpc::GetMinistunLine() const
{
    return 0;
}

int32_t SNpc::GetActAccPercent() const
{
    return 0;
}

void SNpc::SetActAccPercent(int32_t value) {}

SNpc* SNpc::GetOwner()
{
    return nullptr;
}

bool SNpc::OnSyncNpcAttrs(const uint8_t* msg, uint32_t length, uint32_t offset)
{
    return false;
}

bool SNpc::ApplyEnterView(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplySpawnEnterView(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyStateInfo(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyMaskedUpdate(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyPlayerInfo(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyLifeMana(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyPercents(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplySyncWords(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyAttrParts(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyDamageParts(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyFigureParts(const uint8_t* msg, uint32_t length)
{
    return false;
}

bool SNpc::ApplyTitleSlots(const uint8_t* msg, uint32_t length)
{
    return false;
}

