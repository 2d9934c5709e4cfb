/*
 * Answers the team module's member-figure query, and fetches the module from the client core's
 * module container.
 */
#include "social/team_mgr.h"

#include "core/client_core.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

bool SClientTeamMgr::GetMemberFigure(int32_t k, int32_t* figure, int32_t* objectId) const
{
    *figure = 0;
    *objectId = -1;
    // k indexes the map in ascending id order; std::advance on a map iterator takes k steps.
    if (k < 0 || static_cast<size_t>(k) >= Members.size())
        return false;
    auto it = Members.begin();
    std::advance(it, k);
    const SClientTeamMemberInfo& member = it->second;
    SNpcSet* npcs = SGetNpcSet();
    const SNpc* avatar = npcs != nullptr ? npcs->FindPlayerNpc(member.PlayerID) : nullptr;
    // The figure comes from the record when the avatar is not in view; for example, Sex 1 and Prof
    // 3 give 1 + 6 + 1 = 8.
    if (avatar != nullptr) {
        *figure = avatar->m_nTemplateId;
        *objectId = static_cast<int32_t>(avatar->m_nId);
    } else {
        *figure = member.Sex + 2 * member.Prof + 1;
    }
    return true;
}

SClientTeamMgr* SGetTeamMgr()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // Only the team module's own factory fills this slot.
    return static_cast<SClientTeamMgr*>(core->GetModules().GetModule(EClientModule::TeamMgr));
}
