#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"

class SSkill;

// The skill module: server messages 86 to 98, client message 16 (the skill
// operations), the cast-result reports, and the scripts' questions about
// skills and talents that need no character's own skill list. Published to
// the scripts as the global SkillMgr. The skills a character owns live in
// its skill list (world/npc/npc_skill_list.h). Everything runs on the logic
// thread.

// ---------------------------------------------------------------- messages

inline constexpr uint8_t kMsgSkillList = 86;        // variable: 5 + 9 per record
inline constexpr uint8_t kMsgSkillCastResult = 87;  // 7
inline constexpr uint8_t kMsgSkillWords = 88;       // variable: 3 + 5 per record
inline constexpr uint8_t kMsgSkillCoolDown = 89;    // variable, at least 8
inline constexpr uint8_t kMsgMisslePosition = 90;
inline constexpr uint8_t kMsgMissleCast = 91;
inline constexpr uint8_t kMsgMissleEnd = 95;
inline constexpr uint8_t kMsgTalents = 97;
inline constexpr uint8_t kMsgSkillPoints = 98;      // 5
inline constexpr uint8_t kMsgSkillFirst = kMsgSkillList;
inline constexpr uint8_t kMsgSkillLast = kMsgSkillPoints;

inline constexpr uint32_t kSkillListHeadLen = 5;
inline constexpr uint32_t kSkillListRecordLen = 9;
inline constexpr uint32_t kSkillCastResultLen = 7;
inline constexpr uint32_t kSkillWordsHeadLen = 3;
inline constexpr uint32_t kSkillWordsRecordLen = 5;
inline constexpr uint32_t kSkillCoolDownLen = 8;
inline constexpr uint32_t kSkillPointsLen = 5;

// Client message 16: every sub-operation is 33 bytes.
inline constexpr uint8_t kClientMsgSkill = 16;
inline constexpr uint32_t kClientMsgSkillLen = 33;
enum : uint8_t {
    kSkillOpCast = 1,
    kSkillOpHeading = 2,
    kSkillOpCancel = 3,
    kSkillOpHeadingMoving = 4,
    kSkillOpPair = 5,
};

// ---------------------------------------------------------------- results

// Cast result codes (the scripts' skill_string_* constants).
enum : int32_t {
    kSkillResultSucess = 0,
    kSkillResultCommonFailed = 1,
    kSkillResultCoolDowning = 2,
    kSkillResultUnuseable = 3,
    kSkillResultCostManaFailed = 4,
    kSkillResultCostLifeFailed = 5,
    kSkillResultTargetNeeded = 6,
    kSkillResultWrongTarget = 7,
    kSkillResultWeaponNeed = 8,
    kSkillResultTargetObstacle = 9,
    kSkillResultFarAway = 10,
    kSkillResultInvalidPlace = 11,
    kSkillResultCostWpEnergyFailed = 12,
    kSkillResultCostPhysicalFailed = 13,
    kSkillResultInvalidTalent = 14,
    kSkillResultFightStateNeed = 15,
    kSkillResultTalentCoolDown = 16,
    kSkillResultNoActJump = 17,
    kSkillResultNoActLanding = 18,
    kSkillResultNoActHurt = 19,
    kSkillResultNoActHurtAway = 20,
    kSkillResultNoActSky = 21,
    kSkillResultCount = 22,
};

// The string-table id of a result code; 0 for a code outside the table.
int32_t SSkillResultStringId(int32_t code);
// Shows the result's text as a system message (with its sound).
void SGetSkillResultString(int32_t code);
// OnSkillEvent.CastFailed(code).
void SFireSkillCastFailed(int32_t code);

// ---------------------------------------------------------------- sending
// Each answers what sending answered: 0 when nothing was sent (no core, no
// connection, or a check below failed).

// Sub-op 1; only while the own avatar exists and the skill has a template
// row. Position bytes are the avatar's current position.
int SReqCastSkill(uint32_t skillId, int32_t targetKind, int32_t targetValue, int32_t targetExtra,
                  int32_t flag, int32_t extraValue);
// Sub-op 2 (the player control's pending heading triple while standing).
int SReqSkillOp2(int32_t heading, int32_t first, int32_t second);
// Sub-op 3.
int SReqCancelSkill();
// Sub-op 4 (the same triple while moving); only while the avatar exists.
int SReqSkillOp4(int32_t heading, int32_t first, int32_t second);
// Sub-op 5 (the pending pair); only while the avatar exists.
int SReqSkillOp5(int32_t first, int32_t second);

// ---------------------------------------------------------------- module

class SSkillMgr final : public IClientLogicModule {
public:
    static constexpr int32_t kScratchCount = 32;

    SSkillMgr();
    ~SSkillMgr() override;
    SSkillMgr(const SSkillMgr&) = delete;
    SSkillMgr& operator=(const SSkillMgr&) = delete;

    // Publishes the module as the script global SkillMgr and sets the
    // scratch index to 0; false when the core or its scripts are missing or
    // publishing failed.
    bool Init() override;
    void Shutdown() override {}
    void Reset() override {}
    // Messages 86 to 98 by data[0]; 0 for any other id. A message too short
    // for its layout, or whose last record is cut short, changes nothing.
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- queries published to the scripts
    // A scratch record for the id at skill_attr_lv with status 2, lent until
    // 32 further scratch requests; null (and no record used) for an id
    // without a template row.
    SSkill* GetDescSkill(uint32_t id);
    bool IsSameSubSkill(uint32_t a, uint32_t b) const;
    int ModifySkillDmgParam(const char* figure, const char* action, int32_t index, int32_t value,
                            double first, double second);
    SSkill* GetClientDsplyOrgLvSkill(uint32_t id, int32_t level);
    SSkill* GetClientDsplySkill(uint32_t id, int32_t level);
    int32_t GetClientDsplySkillOrgLv(uint32_t id) const;
    int32_t GetClientDsplySkillLv(uint32_t id) const;
    int32_t GetExTalentGainLv() const;
    int32_t GetEnableTalentStyleCost() const;
    const char* GetTalentGroupName(int32_t group) const;
    const char* GetTalentGroupIcon(int32_t group) const;
    const char* GetTalentGroupCateIcon(int32_t group) const;
    const char* GetTalentGroupDesc(int32_t group) const;
    const char* GetTalentGroupTips(int32_t group) const;
    int32_t GetTalentSpecialSkillId(int32_t group, int32_t n) const;
    const char* GetTalentName(int32_t talent) const;
    const char* GetTalentIcon(int32_t talent) const;
    const char* GetTalentIntro(int32_t talent) const;
    const char* GetTalentDesc(int32_t talent, int32_t n) const;
    int32_t GetTalentMaxP(int32_t talent) const;
    int32_t GetTalentCondSkillId(int32_t talent) const;
    int32_t GetTalentCondGroupP(int32_t talent) const;
    int32_t GetTalentRltCondId(int32_t talent, int32_t n) const;
    int32_t GetTalentRltCondCnt(int32_t talent, int32_t n) const;
    bool IsLifeSkill(uint32_t id) const;
    bool IsProduceSkill(uint32_t id) const;
    bool IsLifeSkillGroup(int32_t number) const { return number == 13; }
    int32_t GetSkillLearnExp(uint32_t id);
    int32_t GetSkillLearnMoney(uint32_t id);
    int32_t GetSkillLearnLv(uint32_t id);
    int32_t GetSkillLearnProfeciency(uint32_t id);
    int32_t GetLearnContribute(uint32_t id);
    int32_t GetLearnLeagueRes(uint32_t id);
    int32_t GetLearnEnergy(uint32_t id);
    int32_t GetSkillInitStatus(uint32_t id) const;
    int32_t GetLearnOriginalMax(uint32_t id) const;
    bool IsCate(uint32_t id, int32_t category) const;
    bool IsCreatureSkill(uint32_t id) const;
    int32_t GetSkillLearnType(uint32_t id) const;
    bool MatchLearnSkill(uint32_t id, int32_t type) const;
    int32_t GetMainSeriesLearnType(int32_t series) const;
    bool MatchLearnSeries(int32_t series, int32_t type) const;
    bool IsShortcutSkill(uint32_t id) const;
    bool NeedPressCast(uint32_t id) const;
    int32_t GetSkillUplimitEnhanceExp(int32_t n) const;

    // ---- for the skill list and talents (not published)
    static bool IsPraySkill(uint32_t id);
    // The largest talent_group_cond over the talent and the talents its
    // conditions name, each talent counted once (a cycle in the table ends).
    static int32_t GetTalentMaxGroupCond(int32_t talent);

    // The scratch index (for tests).
    int32_t ScratchIndex() const { return m_scratchIndex; }

private:
    int OnSkillList(const uint8_t* data, uint32_t length);
    int OnCastResult(const uint8_t* data, uint32_t length);
    int OnSkillWords(const uint8_t* data, uint32_t length);
    int OnCoolDown(const uint8_t* data, uint32_t length);
    int OnMisslePosition(const uint8_t* data, uint32_t length);
    int OnMissleCast(const uint8_t* data, uint32_t length);
    int OnMissleMsg(const uint8_t* data, uint32_t length);
    int OnTalents(const uint8_t* data, uint32_t length);
    int OnSkillPoints(const uint8_t* data, uint32_t length);

    // A cost of learning the skill (its level-up cost to level 1, read on a
    // scratch description at level 0); 0 when the id has no row.
    int32_t LearnCost(uint32_t id, int32_t (SSkill::*cost)(int32_t) const);

    std::unique_ptr<SSkill[]> m_scratch;
    int32_t m_scratchIndex = 0;
};

// The module while one exists, else null.
SSkillMgr* SGetSkillMgr();
std::unique_ptr<IClientLogicModule> SMakeSkillMgr();

// OnSkillEvent.AddSkill(skill, loading flag): 1 until the login module
// reports the game settled (in game for more than 5,000 ms), else 0.
void SFireSkillAdded(SSkill* skill);
