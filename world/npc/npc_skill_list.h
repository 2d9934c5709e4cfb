#pragma once
#include <cstdint>
#include <map>

class SSkill;

// The skills of one world object. Fields and Reset/Clear are here; the
// skill operations come with the skills change.
struct SNpcSkillList {
    std::map<uint32_t, SSkill*> skills;       // at most 256 entries
    std::map<uint32_t, SSkill*> seriesIndex;  // the same entries, by series
    int32_t owner = -1;
    uint32_t commonCooldownEnd = 0;
    int32_t skillPoints = 0;
    int32_t actStyleCounts[6] = {0, 0, 0, 0, 0, 0};
    int32_t seriesCursorPos = 0;
    uint32_t seriesCursorId = 0;
    int32_t learnContext1 = 0;
    int32_t learnContext2 = 0;
    int32_t leagueMode = 0;
    std::map<uint32_t, int32_t> prayerSettings;

    SNpcSkillList() = default;
    SNpcSkillList(const SNpcSkillList&) = delete;
    SNpcSkillList& operator=(const SNpcSkillList&) = delete;

    // Binds the list to a pool index, empty.
    void Reset(int32_t ownerIndex);
    // Empties the list. The skill pool does not exist yet, so no record is
    // ever held; the skills change gives the records back here.
    void Clear();
    // Not built yet: no skill is ever found.
    SSkill* FindSkill(uint32_t id) const;
};
