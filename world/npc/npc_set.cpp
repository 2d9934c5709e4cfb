// Bodies are filled in by the module's next change.
#include "world/npc/npc_set.h"

#include "world/npc/npc.h"

// Each cursor starts at the end of the container it walks, m_tickCursor and m_refreshCursor over
// m_ids and m_roleCursor over m_roles, so a cursor is never left singular before the first walk.
SNpcSet::SNpcSet() : m_tickCursor(m_ids.end()), m_roleCursor(m_roles.end()), m_refreshCursor(m_ids.end()) {}

SNpcSet::~SNpcSet() {}

// Init reports failure with false; Shutdown and Reset do nothing.
bool SNpcSet::Init()
{
    return false;
}

void SNpcSet::Shutdown() {}

void SNpcSet::Reset() {}

// Gives -1, no slot, and leaves *serial unwritten, so serial must not be read after this result.
int32_t SNpcSet::AllocSlot(int32_t reserved, uint32_t* serial)
{
    return -1;
}

void SNpcSet::FreeSlot(int32_t index, int32_t reserved) {}

// Creation returns index -1 and map insertion false, whatever template, level or position.
int32_t SNpcSet::CreateNpcObject(uint32_t id, int32_t templateId, int32_t level, int32_t variant, int32_t reserved, int32_t modelOption)
{
    return -1;
}

bool SNpcSet::AddNpcToMap(int32_t mapIndex, int32_t index, const SPoint3& pos)
{
    return false;
}

int32_t SNpcSet::CreateNpcInMap(int32_t mapIndex, int32_t templateId, int32_t level, const SPoint3& pos, uint32_t id, int32_t modelOption)
{
    return -1;
}

void SNpcSet::DetachNpc(int32_t index) {}

void SNpcSet::DestroyNpc(int32_t index) {}

void SNpcSet::DestroyAllButSelf() {}

void SNpcSet::RmvGroup(const char* name) {}

// Every lookup by id, template, spawn row, name, role or function type finds nothing: indices are
// -1, pointers null.
int32_t SNpcSet::FindNpcIndex(uint32_t id) const
{
    return -1;
}

SNpc* SNpcSet::FindNpcByID(uint32_t id) const
{
    return nullptr;
}

SNpc* SNpcSet::FindNpcByTemplateId(int32_t templateId) const
{
    return nullptr;
}

SNpc* SNpcSet::FindNpcBySpawnRow(int32_t spawnRow) const
{
    return nullptr;
}

int32_t SNpcSet::FindNpcIndexByName(const char* name) const
{
    return -1;
}

SNpc* SNpcSet::FindNpcByName(const char* name) const
{
    return nullptr;
}

SNpc* SNpcSet::FindNpcBySpawnName(const char* name) const
{
    return nullptr;
}

int32_t SNpcSet::FindPlayerNpcIndex(uint32_t roleId) const
{
    return -1;
}

SNpc* SNpcSet::FindPlayerNpc(uint32_t roleId) const
{
    return nullptr;
}

SNpc* SNpcSet::FindNpcByFunctionType(int32_t mask) const
{
    return nullptr;
}

SNpc* SNpcSet::FindBestFunctionNpc() const
{
    return nullptr;
}

SNpc* SNpcSet::FindNpcInWorldOf(const SNpc* npc, uint32_t id) const
{
    return nullptr;
}

void SNpcSet::BeginNpcIteration() {}

// Returns null on the first call, so a BeginNpcIteration and NextNpc loop runs zero times.
SNpc* SNpcSet::NextNpc()
{
    return nullptr;
}

uint64_t SNpcSet::GetDistSq(int32_t index, const SNpc* npc) const
{
    return 0;
}

// No hit record is handed out; GiveHitRecord takes one back without effect and PrepareHitPool
// reports false.
SHitRecord* SNpcSet::TakeHitRecord()
{
    return nullptr;
}

void SNpcSet::GiveHitRecord(SHitRecord* record) {}

bool SNpcSet::PrepareHitPool(int32_t maxPages)
{
    return false;
}

void SNpcSet::Tick25() {}

void SNpcSet::Tick200() {}

SNpcAttrParam* SNpcSet::GetModParam()
{
    return nullptr;
}

SNpcAttrParam* SNpcSet::GetCompParam()
{
    return nullptr;
}

// Returns null, so the result must be tested before use.
SNpcSet* SGetNpcSet()
{
    return nullptr;
}

