// Placeholder bodies until the map object is built.
#include "map/map.h"

SMap::~SMap() = default;

// Returns null for every slot, so callers find no map in any slot.
SMap* SGetMapInSlot(int32_t)
{
    return nullptr;
}

// No index is valid: every argument, 0 included, gives false.
bool SIsMapIndexValid(int32_t)
{
    return false;
}

// Reports failure for every argument set, so a caller that checks the result does not go on to use
// the map.
bool SMap::Init(int32_t, SMap*, int32_t, int32_t)
{ return false; }

void SMap::Release(SMap*)
{}

// Every position maps to cell 0.
int32_t SMap::GetCellIndex(const SPoint3&) const
{ return 0; }

void SMap::GetCellCoords(const SPoint3&, int32_t*, int32_t*) const
{}

bool SMap::ContainsPos(const SPoint3&) const
{ return false; }

// Writes nothing into the output array and reports 0 cells, so a caller's loop over the result
// runs zero times.
int32_t SMap::GetNearbyCells(SMapCell**, int32_t, int32_t, const SPoint3&) const
{ return 0; }

bool SMap::AddNpc(const SPoint3&, int32_t)
{ return false; }

void SMap::RemoveNpcFromGrid(int32_t)
{}

void SMap::RemoveNpc(int32_t)
{}

bool SMap::LinkNpcToCell(int32_t, int32_t)
{ return false; }

void SMap::UnlinkNpcFromCell(int32_t, int32_t)
{}

bool SMap::AddMissle(const SPoint3&, int32_t)
{ return false; }

void SMap::RemoveMissle(int32_t)
{}

bool SMap::LinkMissleToCell(int32_t, int32_t)
{ return false; }

void SMap::UnlinkMissleFromCell(int32_t, int32_t)
{}

bool SMap::AddObj(int32_t, const SPoint3&)
{ return false; }

void SMap::RemoveObj(int32_t)
{}

bool SMap::LinkObjToCell(int32_t, int32_t)
{ return false; }

void SMap::UnlinkObjFromCell(int32_t, int32_t)
{}

// Returns false without writing the output point, so *out keeps whatever the caller put there.
bool SMap::GetGroundPos(SPoint3*, const SPoint3&, const SGeoAgent*, int32_t, int32_t, int32_t)
{ return false; }

bool SMap::CanNpcStandAt(int32_t, const SPoint3&, SPoint3*)
{ return false; }

int32_t SMap::GetAreaAt(const SPoint3&) const
{ return 0; }

bool SMap::GetRevivePos(int32_t, SPoint3*) const
{ return false; }

// Leaves the vector as given: nothing is appended and nothing is cleared.
void SMap::GetTrapInstanceChoices(std::vector<int32_t>*) const
{}

// Names are empty literals, never null, so callers can pass the result straight to string code.
const char* SMap::GetName() const
{ return ""; }

const char* SMap::GetResName() const
{ return ""; }

int32_t SMap::GetType() const
{ return 0; }

int32_t SMap::IsInstance() const
{ return 0; }

// No category matches, so ReadMapFacts in instance_world.cpp finds none of its listed categories
// and sets instanceCate false.
bool SMap::IsCate(int32_t) const
{ return false; }

int32_t SMap::GetBarrierStyle() const
{ return 0; }

int32_t SMap::GetLvBalanceMethod() const
{ return 0; }

bool SMap::HasLvBalance() const
{ return false; }

int32_t SMap::GetLvBalanceParam(int32_t) const
{ return 0; }

int32_t SMap::GetSkillLimitCate(int32_t) const
{ return 0; }

int32_t SMap::GetItemLimitCate(int32_t) const
{ return 0; }

int32_t SMap::GetCampRpStyle() const
{ return 0; }

int32_t SMap::GetUserReviveDetail() const
{ return 0; }

int32_t SMap::GetReviveCostIB(int32_t) const
{ return 0; }

int32_t SMap::GetParentMapId() const
{ return 0; }

const char* SMap::GetEnterUIEffect() const
{ return ""; }

int32_t SMap::GetTabMapScale() const
{ return 0; }

int32_t SMap::GetTabPicWidth() const
{ return 0; }

int32_t SMap::GetTabPicHight() const
{ return 0; }

int32_t SMap::GetMiniMapScale() const
{ return 0; }

int32_t SMap::GetMiniMapPicWidth() const
{ return 0; }

int32_t SMap::GetMiniMapPicHight() const
{ return 0; }

int32_t SMap::GetMiniMapXNum() const
{ return 0; }

int32_t SMap::GetMiniMapYNum() const
{ return 0; }

// Always false, so ReadMapFacts records gamingInstance as false for any map it reads.
bool SMap::IsGamingInstance() const
{ return false; }

bool SMap::NeedHideTitle() const
{ return false; }

bool SMap::CanReplay() const
{ return false; }

int32_t SMap::GetInstRwdId() const
{ return 0; }

int32_t SMap::GetInstRwdCnt() const
{ return 0; }

void SMap::SetSpecialFlags(uint32_t)
{}

void SMap::OnBossDead()
{}

void SMap::ShowHideNpcs(bool)
{}

void SMap::SpawnClientNpcs()
{}
