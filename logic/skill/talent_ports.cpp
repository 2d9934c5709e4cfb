#include "player/player.h"
#include "skill/skill_ports.h"
#include "skill/talent_list.h"
#include "world/npc/npc.h"
#include "world/ports.h"
#include "world/world_seams.h"

namespace {

// Message 97 for the local player's record (the skill module has checked
// that slot 0 holds one).
class SSkillTalents final : public ISkillTalentsPort {
public:
    void OnTalentMsg(const uint8_t* msg, uint32_t length) override
    {
        if (SPlayer* me = SGetPlayerInSlot(0))
            me->GetTalent().OnTalentMsg(msg, length);
    }
};

// What the world objects and the cast checks ask of a player's talents.
class SWorldTalents final : public IWorldTalentsPort {
public:
    void RefreshSwitchTalentCD(SNpc* npc, SMap* map) override
    {
        if (SPlayer* player = npc != nullptr ? npc->GetPlayer() : nullptr)
            player->GetTalent().RefreshSwitchTalentCD(map);
    }
    bool GetCurMainTalent(int32_t playerSlot, int32_t* talent) override
    {
        const SPlayer* player = SGetPlayerInSlot(playerSlot);
        if (player == nullptr)
            return false;
        *talent = player->GetTalent().GetCurMainTalent();
        return true;
    }
};

SSkillTalents g_skillTalents;
SWorldTalents g_worldTalents;

} // namespace

ISkillTalentsPort* STalentSkillPort() { return &g_skillTalents; }
IWorldTalentsPort* STalentWorldPort() { return &g_worldTalents; }

// The player control compares a skill's talent requirement with it.
int32_t SWorldCtrlNpcs::GetCurMainTalent()
{
    const SPlayer* me = SGetPlayerInSlot(0);
    return me != nullptr ? me->GetTalent().GetCurMainTalent() : 0;
}
