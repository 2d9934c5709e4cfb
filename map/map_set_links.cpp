// Placeholder bodies until the map links and queries are built.
#include "map/map_set.h"

#include "map/map.h"

// Builds nothing, and the exit queries below find no exit whatever the order of calls.
void SMapSet::BuildExits()
{}

// Returns false without writing either output, so the map id and point stay as the caller set
// them.
bool SMapSet::FindExitToCity(const SMapPos&, int32_t*, SPoint3*) const
{ return false; }

// Same as FindExitToCity: false, with the point left unwritten.
bool SMapSet::FindRouteExit(const SMapPos&, int32_t, SPoint3*) const
{ return false; }

// No map reaches any other, not even itself, and the visited set is left untouched.
bool SMapSet::CanReach(int32_t, int32_t, std::set<int32_t>*) const
{ return false; }

// Adds nothing to the set, so a caller that did not clear it beforehand sees only its old
// contents.
void SMapSet::CollectInstanceMaps(int32_t, std::set<int32_t>*) const
{}

// Reports false and leaves *out unwritten.
bool SMapSet::GetEntryPoint(int32_t, SMapPos*) const
{ return false; }

int32_t SMapSet::GetMapEnterMapId(int32_t) const
{ return 0; }

// Text getters in this file return an empty std::string by value, so the caller owns the result
// and may keep it.
std::string SMapSet::GetMapEnterDesc(int32_t) const
{ return {}; }

void SMapSet::AddExtraTrapData(uint32_t, int32_t, int32_t, const std::string&)
{}

// Null means no extra trap links for any id. AddExtraTrapData above stores nothing, so even an id
// just added is not found.
const std::vector<SExtraTrapLink>* SMapSet::FindExtraTrapData(uint32_t) const
{ return nullptr; }

const SPoint3* SMapSet::FindNpcSpawnPos(int32_t) const
{ return nullptr; }

// Every coordinate conversion returns 0, so a round trip loses the input: tab x 120 converted to
// map x and back gives 0.
int32_t SMapSet::TabCoord2MapCoordX(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::TabCoord2MapCoordY(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::MapCoordX2TabCoord(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::MapCoordY2TabCoord(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::MiniCoord2MapCoordX(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::MiniCoord2MapCoordY(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::MapCoordX2MiniCoord(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::MapCoordY2MiniCoord(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::TabCoord2MapCoordZ(int32_t, int32_t, int32_t) const
{ return 0; }

std::string SMapSet::GetMapName(int32_t) const
{ return {}; }

std::string SMapSet::GetMapDesc(int32_t) const
{ return {}; }

int32_t SMapSet::GetMapType(int32_t) const
{ return 0; }

// 0 for every map and level. IInstanceWorld::GetInstanceMinLv and GetFatigueCost pass this
// straight through, so instance features see a minimum level and a fatigue cost of 0.
int32_t SMapSet::GetInstanceMinLv(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetFatigueCost(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetReqPlayerCount(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetRecommendLv(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetInstExtraGiftCost(int32_t, int32_t) const
{ return 0; }

// The reward text getters return null rather than an empty string, unlike the std::string getters,
// so callers must check the pointer before using it.
const char* SMapSet::GetMapItemRwdDesc(int32_t, int32_t) const
{ return nullptr; }

const char* SMapSet::GetMapRwdDesc(int32_t, int32_t) const
{ return nullptr; }

int32_t SMapSet::GetMapCondRefreshType(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetRecMinLv(int32_t) const
{ return 0; }

int32_t SMapSet::GetRecMaxLv(int32_t) const
{ return 0; }

int32_t SMapSet::GetTabPX(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetTabPY(int32_t, int32_t) const
{ return 0; }

std::string SMapSet::GetTabPDesc(int32_t, int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupName(int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupDesc(int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupImage(int32_t) const
{ return {}; }

// 0 maps in any group, so a loop over a group's members runs zero times.
int32_t SMapSet::GetInstacneGroupMapNum(int32_t) const
{ return 0; }

int32_t SMapSet::GetInstanceGroupMapSubId(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetInstanceGroupMapSubPosX(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetInstanceGroupMapSubPosY(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetInstanceGroupMapSubPriority(int32_t, int32_t) const
{ return 0; }

std::string SMapSet::GetInstanceGroupMapSubDesc(int32_t, int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupMapSubBossImage(int32_t, int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupMapSubBossMiniDisable(int32_t, int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupMapSubBossMiniEnable(int32_t, int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupMapSubPageName(int32_t, int32_t) const
{ return {}; }

std::string SMapSet::GetInstanceGroupMapSubFlag(int32_t, int32_t) const
{ return {}; }

// No sub-level is enabled for any group, map or level.
bool SMapSet::IsInstanceGroupMapSubLvEnabled(int32_t, int32_t, int32_t) const
{ return false; }

int32_t SMapSet::GetInstanceGroupMapSubRwdItemCnt(int32_t, int32_t, int32_t) const
{ return 0; }

// Reports no reward item and leaves the output code unwritten.
bool SMapSet::GetInstanceGroupMapSubRwdItemCode(int32_t, int32_t, int32_t, int32_t, int32_t*) const
{ return false; }

int32_t SMapSet::GetInstanceGroupMapSubRwdExp(int32_t, int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetInstSelId(int32_t) const
{ return 0; }

int32_t SMapSet::GetInstanceChoiceGroup(int32_t) const
{ return 0; }

int32_t SMapSet::GetRevPosX(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetRevPosY(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetRevPosZ(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetTrapPosX(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetTrapPosY(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetTrapPosZ(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetTrapInstanceGroupId(int32_t, int32_t) const
{ return 0; }

int32_t SMapSet::GetTrapStyle(int32_t, int32_t) const
{ return 0; }
