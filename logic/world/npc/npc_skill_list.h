#pragma once
#include <cstdint>
#include <map>

class SSkill;
struct SSkillApproach;

// The skills of one world object, keyed by skill id, with their cooldowns
// and what learning, levelling and prayer need. For the own player the list
// mirrors the server (messages 86, 89 and 98) and is the only one that
// raises script events; for other objects the client fills it when it
// replays their casts. The list owns its SSkill records: removing or
// clearing gives them back to the skill pool. Logic thread only.
struct SNpcSkillList {
    static constexpr int32_t kMaxSkills = 256;
    static constexpr int32_t kMaxLevel = 100;
    static constexpr int32_t kActStyleCount = 6;
    // Added to every cooldown the client starts and to the durations the
    // scripts are told, so the client never frees a skill before the server.
    static constexpr uint32_t kCoolDownMargin = 200;

    std::map<uint32_t, SSkill*> skills;       // at most 256 entries
    std::map<uint32_t, SSkill*> seriesIndex;  // the same entries, by series
    int32_t owner = -1;
    uint32_t commonCooldownEnd = 0;
    int32_t skillPoints = 0;
    int32_t actStyleCounts[kActStyleCount] = {0, 0, 0, 0, 0, 0};
    int32_t seriesCursorPos = 0;
    uint32_t seriesCursorId = 0;
    int32_t learnContext1 = 0;
    int32_t learnContext2 = 0;
    int32_t leagueMode = 0;
    std::map<uint32_t, int32_t> prayerSettings;

    SNpcSkillList() = default;
    SNpcSkillList(const SNpcSkillList&) = delete;
    SNpcSkillList& operator=(const SNpcSkillList&) = delete;

    // ---- lifecycle
    // Binds the list to a pool index; counters, cooldowns, contexts and the
    // prayer settings to their start values. The skills are not touched.
    void Reset(int32_t ownerIndex);
    // Gives every record back to the pool and empties both maps.
    void Clear();

    // ---- lookups
    // The skill of exactly that id; null outside 1..4000.
    SSkill* FindSkill(uint32_t id) const;
    // The owned skill of the same sub-skill: a level id is taken back to
    // its level-1 id first.
    SSkill* FindSameSubSkill(uint32_t id) const;
    // The first skill in id order with state 2 serving that control slot.
    SSkill* FindSkillByDefFunc(int32_t defFunc) const;

    // ---- adding and removing
    SSkill* InsertSkill(int32_t state, uint32_t id);
    // 1 when added; 0 when full, present, or the pool refused.
    int32_t AddSkill(uint32_t id, int32_t state);
    void ProcessAddSkill(uint32_t id, int32_t state) { AddSkill(id, state); }
    void RemoveSkill(uint32_t id);
    void ProcessRemoveSkill(uint32_t id) { RemoveSkill(id); }
    void EraseSkill(std::map<uint32_t, SSkill*>::iterator it);
    void OnActStyleAdded(SSkill* skill);
    void OnActStyleRemoved(SSkill* skill);

    // ---- cooldowns
    void StartCommonCoolDown();
    // ms -1: the skill's configured cooldown.
    void CoolDown(int32_t ms, SSkill* skill);
    // Series lookup, then the configured cooldown.
    void CoolDown(uint32_t id);
    void ClearCoolDown(uint32_t id);
    uint32_t GetSkillTotalLeftCD(uint32_t id) const;
    int32_t GetSkillPoint() const { return skillPoints; }
    // Flags bit 0 asks for the common and user cooldowns; the whole word
    // goes on to the cast check. Answers a cast result code.
    int32_t TryCastSkill(uint32_t id, int32_t p1, int32_t p2, int32_t p3, int32_t flags, SSkillApproach* out);

    // ---- learning and levelling (cost types 0 experience, 1 proficiency,
    // 2 energy)
    int32_t IsLearnable(uint32_t id) const;
    int32_t CanLearnFirstLevel(uint32_t id) const;
    int32_t ChkLevelUpCond(uint32_t id) const;
    int32_t CanPayLevelUp(int32_t costType, SSkill* skill) const;
    int32_t CanLevelUpSkill(uint32_t id, int32_t costType) const;
    int32_t LevelUpSkill(uint32_t id, int32_t costType, uint32_t times = 1);
    int32_t SendReqSkillLevelUp(uint32_t id, int32_t costType, uint32_t times = 1);
    void ProcessSkillLevelUp(uint32_t id);
    void ReqRmvSkill(uint32_t id);
    void ReqEnhance(uint32_t id, int32_t index);
    int32_t IsCurCanLearn(uint32_t id) const;
    int32_t IsLeagueMode() const;
    void OpenLearnSkill(int32_t a, int32_t b, int32_t mode, int32_t d = 0);
    void ReqOpenLifeOpUI(uint32_t id);

    // ---- main series
    int32_t GetMainSeriesNum() const;
    int32_t GetMainSeriesId(int32_t i) const;
    int32_t GetMainSeriesSkillCnt(int32_t series) const;
    int32_t GetMainSeriesSkill(int32_t series, int32_t i) const;
    const char* GetMainSeriesIcon(int32_t series) const;
    const char* GetMainSeriesName(int32_t series) const;
    void BeginInteratorMainSeries(int32_t series, int32_t skip);
    SSkill* NextInteratorMainSeries();

    // ---- prayer
    int32_t CanEnergyLearn(uint32_t id, int32_t mode = -1) const;
    int32_t GetPraySkillSeriesId(int32_t i) const;
    int32_t GetCurPraySkillSeriresMxCnt(int32_t i) const;
    void OpenLearnPraySetting(int32_t mode);
    void BeginResetSkillLearn() { prayerSettings.clear(); }
    void ChgSkillLearn(uint32_t id, int32_t wanted) { prayerSettings[id] = wanted; }
    int32_t CalcCurPrayCost() const;
    void EndResetSkillLearn();

    // ---- the skill module's messages (already checked for length by the
    // module: 86 at least 5 bytes with whole records, 89 at least 8, 98 5)
    void OnSkillListMsg(const uint8_t* msg, uint32_t length);
    void OnCoolDownMsg(const uint8_t* msg);
    void OnSkillPointMsg(const uint8_t* msg);
};
