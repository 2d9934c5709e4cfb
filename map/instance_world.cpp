// The instance features' default view of the maps: the map set's current
// map and its queries. Tests install their own IInstanceWorld instead.
#include <algorithm>
#include <iterator>

#include "control/robot_mgr.h"
#include "map/instance_choice.h"
#include "map/map.h"
#include "map/map_set.h"
#include "player/feature_world.h"

namespace {

// Categories (map_cate) whose maps are instances of their own kind: a sweep
// cannot start from inside them.
constexpr int32_t kInstanceCates[] = {6, 7, 10};

bool ReadMapFacts(const SMap* map, SInstMapFacts* out)
{
    if (map == nullptr || out == nullptr)
        return false;
    out->mapId = map->MapId;
    out->gamingInstance = map->IsGamingInstance();
    out->specialFlags = map->SpecialFlags;
    out->instanceCate = std::any_of(std::begin(kInstanceCates), std::end(kInstanceCates),
                                    [map](int32_t cate) { return map->IsCate(cate); });
    return true;
}

} // namespace

bool IInstanceWorld::GetCurMap(SInstMapFacts* out)
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr && ReadMapFacts(set->GetCurMap(), out);
}

bool IInstanceWorld::GetAvatarMap(SInstMapFacts* out)
{
    // The avatar always stands in the current map.
    return SPlayerFeatureWorld().AvatarInMap() && GetCurMap(out);
}

void IInstanceWorld::OnInstanceChoiceOpened()
{
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->OnInstanceChoiceOpen();
}

int32_t IInstanceWorld::GetInstanceMinLv(int32_t mapId, int32_t level)
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr ? set->GetInstanceMinLv(mapId, level) : 0;
}

int32_t IInstanceWorld::GetFatigueCost(int32_t mapId, int32_t level)
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr ? set->GetFatigueCost(mapId, level) : 0;
}
