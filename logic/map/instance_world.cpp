// The instance features' view of the running client: the map set's current
// map and its queries, the avatar, the team, the rankings, the guide, player
// control, the task scripts and the items.
#include <algorithm>
#include <iterator>

#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "map/instance_choice.h"
#include "map/map.h"
#include "map/map_set.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/team_mgr.h"
#include "task/ranking.h"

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

bool SMapInstanceWorld::GetCurMap(SInstMapFacts* out)
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr && ReadMapFacts(set->GetCurMap(), out);
}

bool SMapInstanceWorld::GetAvatarMap(SInstMapFacts* out)
{
    // The avatar always stands in the current map.
    return SPlayerFeatureWorld().AvatarInMap() && GetCurMap(out);
}

int32_t SMapInstanceWorld::GetInstanceMinLv(int32_t mapId, int32_t level)
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr ? set->GetInstanceMinLv(mapId, level) : 0;
}

int32_t SMapInstanceWorld::GetFatigueCost(int32_t mapId, int32_t level)
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr ? set->GetFatigueCost(mapId, level) : 0;
}

int32_t SMapInstanceWorld::GetAvatarLevel() { return SPlayerFeatureWorld().AvatarLevel(); }

bool SMapInstanceWorld::IsInTeam()
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->IsInTeam() != 0;
}

bool SMapInstanceWorld::IsTeamCaptain()
{
    const SClientTeamMgr* team = SGetTeamMgr();
    return team != nullptr && team->IsCaptain() != 0;
}

int32_t SMapInstanceWorld::GetTeamLowestLevel()
{
    // The team keeps its largest value while it knows no member: that is no
    // level at all.
    const SClientTeamMgr* team = SGetTeamMgr();
    return team != nullptr && !team->Members.empty() ? team->LowestLevel : 0;
}

void SMapInstanceWorld::ClearAllInst()
{
    if (SClientRankingMgr* ranking = SGetRankingMgr())
        ranking->ClearAllInst();
}

void SMapInstanceWorld::OnInstanceChoiceOpened()
{
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->OnInstanceChoiceOpen();
}

int32_t SMapInstanceWorld::GetAutoPathTargetMap()
{
    const SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    return ctrl != nullptr && ctrl->autoPathing != 0 ? ctrl->targetMapId : 0;
}

void SMapInstanceWorld::GetMapRelatedTasks(int32_t mapId, std::vector<int32_t>* out)
{
    SGetMapRelatedTasks(mapId, out);
}

int32_t SMapInstanceWorld::GetFreeBagSlots() { return SGetFreeSlotCount(SGetMe()); }

SItem* SMapInstanceWorld::GetDescItemByItemIdStr(const char* text)
{
    SItemMgr* items = SGetItemMgr();
    return items != nullptr ? items->GetDescItemByItemIdStr(text) : nullptr;
}
