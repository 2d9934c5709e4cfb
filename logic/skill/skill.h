#pragma once
#include <cstdint>
#include <string>

#include "base/fixed_math.h"
#include "core/logic_pools.h"

struct SNpc;

// Skill status constants (word 0).
inline constexpr int32_t kSkillStatusInactive = 0;
inline constexpr int32_t kSkillStatusActive = 1;
inline constexpr int32_t kSkillStatusUsable = 2;

// Skill styles (`skill_attr_style`) and act styles (`skill_attr_act_style`).
inline constexpr int32_t kSkillStyleTarget = 0;
inline constexpr int32_t kSkillStyleNoAim = 1;
inline constexpr int32_t kSkillStyleDirection = 2;
inline constexpr int32_t kSkillStylePosition = 3;
inline constexpr int32_t kSkillActStyleRide = 4;

// Cost types (`skill_attr_cost_type`).
inline constexpr int32_t kSkillCostNone = -1;
inline constexpr int32_t kSkillCostLife = 0;
inline constexpr int32_t kSkillCostMana = 1;
inline constexpr int32_t kSkillCostEnergy = 2;
inline constexpr int32_t kSkillCostPowerEnergy = 3;

// Numbers of the server-kept words of a skill.
inline constexpr int32_t kSkillWordCount = 50;
enum : int32_t {
    kSkillWordStatus = 0,
    kSkillWordExtraCd = 1,
    kSkillWordExtraCost = 2,
    kSkillWordCostPercent = 3,
    kSkillWordEnhanceMask = 4,
    kSkillWordOverrideFlags = 5,
    kSkillWordInsectLvBonus = 6,
    kSkillWordExtraDmg0 = 7,        // pair n: value at 7 + 2n, percent at 8 + 2n
    kSkillWordRadiusBonus = 43,
    kSkillWordWidthBonus = 44,
    kSkillWordAngleBonus = 45,
    kSkillWordProficiency = 46,
    kSkillWordExtraLevel = 47,
    kSkillWordChgDirFlag = 48,
    kSkillWordInterruptCond = 49,
};

// What a skill's enhancements add to one of its missiles.
struct SSkillMissleDeltas {
    int32_t lifetime = 0;
    int32_t collideRange = 0;
    int32_t speed = 0;
    int32_t distance = 0;
};

// The area record of the area shape tests.
struct SSkillArea {
    int32_t heading = 0;
    int32_t headingOffset = 0;
    int32_t width = 0;         // box width or sector angle
    int32_t innerRadius = 0;
    int32_t measure = 0;       // output
};

// The approach record the cast check fills when the caster must walk closer.
struct SSkillApproach {
    uint32_t flags = 0;        // bit 0: walk closer
    SPoint3 pos{0, 0, 0};
};

// One skill as a character has it. A plain record of the skill pool;
// everything not kept here is read from the skill's table rows.
class SSkill {
public:
    // ---------------------------------------------------------------- fields
    int32_t m_nId = 0;
    uint32_t m_nCoolDownEnd = 0;           // millisecond clock; 0 ready
    int32_t m_words[kSkillWordCount] = {};
    int32_t m_nLevel = 0;
    int32_t m_nCastActOverride = -1;
    int32_t m_nType9Value = -1;
    int32_t m_nCastSpeedBonus = 0;

    // ---------------------------------------------------------------- life cycle
    void Init(int32_t id, int32_t status);
    static void CopyState(const SSkill* from, SSkill* to);
    void AddExtraLevel(int32_t delta);

    // ---------------------------------------------------------------- record
    int32_t GetSkillId() const { return m_nId; }
    int32_t GetStatus() const { return m_words[kSkillWordStatus]; }
    int32_t GetLevel() const { return m_nLevel + m_words[kSkillWordExtraLevel]; }
    int32_t GetOriginalLv() const { return m_nLevel; }
    int32_t GetExtraLv() const { return m_words[kSkillWordExtraLevel]; }
    int32_t GetPrficiency() const { return m_words[kSkillWordProficiency]; }
    int32_t GetEnhanceState() const { return m_words[kSkillWordEnhanceMask]; }
    bool IsCooling() const;
    double GetCoolDownSeconds() const;
    bool IsRadiusAffect() const;
    bool IsProficiencyAve() const;

    // ---------------------------------------------------------------- column getters
    std::string GetName() const;
    std::string GetTipDesc() const;
    std::string GetIcon() const;
    std::string GetDesc() const;
    std::string GetSimpleDesc() const;
    std::string GetCastEfName() const;
    std::string GetHurtAwayEfName() const;
    std::string GetUnableImage() const;
    int32_t GetStyle() const;
    int32_t GetActStyle() const;
    int32_t GetMaxLevel() const;
    int32_t GetOrignalMaxLevel() const;
    int32_t IsCommonCDAffect() const;
    int32_t NeedSpecialCD() const;
    int32_t GetTargetType() const;
    int32_t GetCostType() const;
    int32_t GetCastRadius() const;
    int32_t GetAttackRadius() const;
    int32_t GetAttackHeight() const;
    int32_t GetNeedWeaponType() const;
    int32_t CalcCurNpcDmgP() const;
    int32_t GetCatchEf() const;
    int32_t GetChgDirAngleLimit() const;
    int32_t GetMixRunType() const;
    int32_t GetDefFunc() const;
    int32_t GetCanUserCast() const;
    int32_t GetPitchAf() const;
    int32_t GetContiChgSpeedVal() const;
    int32_t GetContiChgSpeedLimitDist() const;
    int32_t GetSpecialFlag() const;
    int32_t GetTalentGroup() const;
    int32_t GetEnhanceMain() const;
    int32_t GetDirSensitive() const;
    int32_t GetCastLine() const;
    int32_t GetCastLineStyle() const;
    int32_t GetInitRegUIPos() const;
    int32_t IsToGuide() const;
    int32_t GetSpecialUserData0() const;
    bool IsPhysical() const;
    bool IsUserCd2() const;
    bool IsSphereRange() const;
    bool CanUiDragout() const;
    bool IsNeedWeapon(int32_t weaponType) const;
    int32_t GetLinkedSkill(int32_t n) const;
    int32_t GetEnhancePrecond(int32_t n) const;
    int32_t GetEnhanceRelyRoleLevel(int32_t n) const;
    int32_t GetEnhanceCost(int32_t n) const;
    int32_t GetMaxEnhanceCount() const;

    // ---------------------------------------------------------------- derived getters
    int32_t GetCastAction() const;
    int32_t GetCastSpeed() const;
    int32_t GetInsectLv() const;
    bool CanMoveCast() const;
    bool IsInterruptMode40() const;
    bool IsInterruptMode01() const;
    bool CanTurnCast() const;
    bool IsTargetStyle() const;
    bool IsDirectionStyle() const;
    bool IsPositionStyle() const;
    int32_t GetRange() const;
    bool NeedsLineOfSight() const;
    bool CanNoFightUse() const;
    int32_t GetMainSeriesId() const;
    std::string GetDefFuncStr() const;
    bool IsUsableTopSkill() const;
    std::string GetEnahnceName(int32_t n) const;
    std::string GetEnhanceDesc(int32_t n) const;
    std::string GetEnhanceImage(int32_t n) const;
    int32_t GetEnhanceStatusId(int32_t n) const;
    int32_t GetEnhancedCount() const;
    bool IsEnhanced(int32_t n) const;

    // ---------------------------------------------------------------- arithmetic
    int32_t GetCoolDown() const;
    int32_t GetBaseCost(int32_t lv) const;
    int32_t GetCost(const SNpc* caster) const;
    int32_t GetTotalCost() const;
    bool CanPayCost(const SNpc* caster) const;
    int32_t GetDamageVal(int32_t n) const;
    int32_t GetDamageLvP(int32_t n) const;
    int32_t CalcCurDamageVal(int32_t n, const SNpc* npc) const;
    int32_t ClientShowCurDamageVal(const SNpc* npc, int32_t n) const;
    int32_t ClientShowCurUserVal(int32_t n) const;
    int32_t ClientShowCurUserValType(int32_t n) const;
    double CalcActSpeedScale(const SNpc* caster) const;
    double CalcTotalActTime(const SNpc* caster) const;

    // ---------------------------------------------------------------- level-up costs
    int32_t GetLvUpReqOnetime(int32_t lv) const;
    int32_t GetLvUpCostExpOnetime(int32_t lv) const;
    int32_t GetLvUpCostMoney(int32_t lv) const;
    int32_t GetLvUpCostProfeciency(int32_t lv) const;
    int32_t GetLvUpCostEnergyOnetime(int32_t lv) const;
    int32_t GetLvUpCostContributeOnetime(int32_t lv) const;
    int32_t GetLvUpLeagueResOnetime(int32_t lv) const;
    int32_t GetRideCountAtLevel(int32_t lv) const;

    // ---------------------------------------------------------------- enhancements
    void SetEnhanceMask(int32_t mask);
    void ApplyEnhancement(int32_t n);
    void RemoveEnhancement(int32_t n);
    void GetEnhanceMissileDeltas(SSkillMissleDeltas* out, int32_t missleId) const;
    void ApplyEnhanceActTriggers(SNpc* npc, int32_t actionId) const;
    void UpdateEnhanceActTriggers(SNpc* npc) const;

    // ---------------------------------------------------------------- cut-in and script
    // Whether `next` may interrupt `running`, whose repeat count is given;
    // *raise is set when the new skill's cut-in level is higher.
    static bool CanInsectSkill(const SSkill* running, const SSkill* next, int32_t repeatCount, bool* raise);
    void RunActScript(SNpc* npc) const;

    // ---------------------------------------------------------------- cast checks (skill_check.h)
    // Result code of a cast (the skill_string_ codes). Check flag 2: state
    // checks; 4: range checks.
    int32_t CanCast(int32_t casterSlot, int32_t targetKind, int32_t targetValue, int32_t targetExtra,
                    int32_t checkFlags, SSkillApproach* approach) const;
    // 0 on success, 1 when the skill cannot be aimed, 6 when a target is
    // needed and none is found.
    int32_t ResolveCastTarget(SNpc* caster, SNpc* selected, const SPoint3* groundPoint, int32_t* kind,
                              int32_t* value, int32_t* extra, int32_t* aimValue) const;
    int32_t FindAutoTarget(int32_t casterSlot, int32_t heading) const;
    void GetAffectShape(int32_t* height, int32_t* radius, int32_t* angle, const SNpc* caster) const;
    int32_t CalcAttackRadius(const SNpc* caster, int32_t hitPointIndex) const;
    int32_t CalcMissleReach(const SNpc* caster) const;
    int32_t GetHitPointShape(int32_t casterSlot, int32_t hitPointIndex, int32_t heading, SSkillArea* area,
                             int32_t* reach, int32_t* height, SPoint3* source) const;
    bool TestHitTarget(SNpc* caster, SNpc* target, int32_t targetKind, int32_t targetValue,
                       int32_t targetExtra) const;

    // ---------------------------------------------------------------- cast missiles (skill_cast.cpp)
    // 1 when the launch ran, 0 when a check failed.
    static int32_t StartCast(int32_t targetValue, int32_t casterSlot, SSkill* skill, int32_t targetKind,
                             int32_t targetExtra, int32_t spawningMissle, int32_t hitPointIndex,
                             int32_t elapsedMs, int32_t afterDistHeading, int32_t serial,
                             const SPoint3* visualOffset, uint8_t classMask);
    // 1 when a missile was created (hit point path) or the volley path ran.
    static int32_t LaunchCastMissiles(SSkill* skill, int32_t casterSlot, int32_t targetKind, int32_t targetValue,
                                      int32_t targetExtra, int32_t spawningMissle, int32_t hitPointIndex,
                                      int32_t elapsedMs, int32_t afterDistHeading, int32_t serial,
                                      const SPoint3* visualOffset, uint8_t classMask);
    // Missile pool index, or -1. missleId 0 means the skill's own missile.
    static int32_t CreateCastMissile(int32_t missleId, SSkill* skill, int32_t casterSlot, int32_t targetSlot,
                                     const SSkillMissleDeltas& deltas, const SPoint3& start,
                                     const SPoint3& direction, int32_t delaySteps, int32_t collideTurns,
                                     uint32_t registerId);
};

// ---------------------------------------------------------------- pool

// Records of the skill pool.
inline constexpr int32_t kSkillPoolCapacity = 199168;
// The pool of skill records (g_SkillPool of core/logic_pools.h).
inline SLogicPool& g_Skills = g_SkillPool;

// Creates the skill pool for SSkill records (the global data set-up's hook);
// records are allocated in blocks as they are taken. 1 on success.
int SCreateSkillPool(int32_t capacity);
// A record of the pool initialised with SSkill::Init; null when the status
// is 3 or more, the id is 0 or above the row count of the skill table, or
// the pool is exhausted. Creates the pool first when nobody did.
SSkill* SNewSkill(uint32_t id, int32_t status);
// Gives a record back to the pool (null does nothing).
void SFreeSkill(SSkill* skill);
