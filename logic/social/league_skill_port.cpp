// The local player's league as the skill lists and the shops ask it: the
// player's membership and contribution from its league part, the league's
// skill levels, funds and prayer from the league data object.
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill_ports.h"
#include "social/league_mgr.h"
#include "social/league_obj.h"
#include "social/player_league.h"

namespace {

class LeagueAnswers final : public ISkillLeaguePort {
public:
    bool HasLeague() override { return MyLeague() != nullptr; }
    int32_t GetCurContribute() override
    {
        const SPlayer* me = SGetMe();
        return me != nullptr ? me->GetLeague().GetCurContribute() : 0;
    }
    int32_t GetLeagueSkillLv(uint32_t skillId) override
    {
        const SPlayer* me = SGetMe();
        return me != nullptr ? me->GetLeague().GetLeagueSkillLv(static_cast<int32_t>(skillId)) : -1;
    }
    bool HavePower(int32_t power) override
    {
        const SPlayer* me = SGetMe();
        return me != nullptr && power > 0 && me->GetLeague().HavePower(static_cast<uint32_t>(power)) != 0;
    }
    // The league's record as learning reads it: its resources pay for skill
    // levels, its gold is the prayer's funds, and its level bounds the prayer
    // series (the league's GetPrayMaxCnt).
    bool GetRecord(int32_t* skillRes, int32_t* prayFunds, int32_t* praySeriesLimit) override
    {
        const SLeagueObj* league = MyLeague();
        if (league == nullptr)
            return false;
        *skillRes = league->GetResource();
        *prayFunds = league->GetGold();
        *praySeriesLimit = league->GetPrayMaxCnt();
        return true;
    }
    // The league's prayer: any set of the league's skill pairs holding the
    // skill, as the player's own prayer answers from its sets.
    bool IsSkillCanPray(uint32_t skillId) override
    {
        const SLeagueObj* league = MyLeague();
        if (league == nullptr || skillId > 0xFFFF)
            return false;
        for (const auto& [group, skills] : league->GetSkillPairs().Map())
            if (skills.count(static_cast<uint16_t>(skillId)) != 0)
                return true;
        return false;
    }

private:
    // The league data object while the local player is in a league.
    static const SLeagueObj* MyLeague()
    {
        const SPlayer* me = SGetMe();
        if (me == nullptr || me->GetLeague().IsInLeague() == 0)
            return nullptr;
        return me->GetLeague().GetLeagueObj();
    }
};

LeagueAnswers g_leagueSkillPort;

} // namespace

ISkillLeaguePort* SLeagueSkillPort() { return &g_leagueSkillPort; }
