/*
 * Keeps one process-wide pointer to the live SObjSet, which SGetObjSet hands out to other code.
 * The constructor records the instance and the destructor clears the pointer only for that same
 * instance. Ids are resolved through m_ids, which maps an object id to its pool index, with -1 for
 * an id it does not hold.
 */
#include "world/obj/obj_set.h"

namespace {
// Null until a set is constructed; each new set replaces the one recorded before it.
SObjSet* g_objSet = nullptr;
}

// Bodies below are filled in by the ground objects change.
void SObj::SetPosition(int32_t x, int32_t y, int32_t z) { pos = SPoint3{x, y, z}; }
SPoint3 SObj::GetScenePosition() const { return SPoint3{-1, -1, -1}; }

SObj* SGetObj(int32_t index) { return nullptr; }

SObjSet::SObjSet() { g_objSet = this; }
SObjSet::~SObjSet()
{
    // Clears the pointer only if it still names this set, so destroying an older, replaced set
    // leaves the newer one registered.
    if (g_objSet == this)
        g_objSet = nullptr;
}

bool SObjSet::Init() { return true; }
void SObjSet::Shutdown() {}
void SObjSet::Reset() {}
int SObjSet::OnMessage(const uint8_t* data, uint32_t length) { return 0; }
int32_t SObjSet::FindObjIndex(uint32_t id) const
{
    // find keeps the const lookup from inserting anything: an id mapped to 7 answers 7, and an id
    // that was never added answers -1.
    auto it = m_ids.find(id);
    return it != m_ids.end() ? it->second : -1;
}
int32_t SObjSet::FindNearestObj(const SPoint3& pos, uint32_t kindMask) const { return -1; }
void SObjSet::RemoveObj(int32_t index) {}
void SObjSet::RemoveAll() {}

// Null before any set is built and after the registered set is destroyed.
SObjSet* SGetObjSet() { return g_objSet; }
// The constructor registers the new set, so SGetObjSet answers it as soon as this returns, for as
// long as the caller keeps the pointer alive.
std::unique_ptr<IClientLogicModule> SMakeObjSet() { return std::make_unique<SObjSet>(); }
