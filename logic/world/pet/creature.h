#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/client_modules.h"
#include "world/npc/npc_numeric.h"
#include "world/pet/creature_mix.h"

struct SNpc;
class SPlayer;
class SSkill;
class SItem;

// Pets ("creatures" in the scripts' names). The server owns them; the local
// player's record keeps a copy in its pet list (SCreatureList), filled and
// updated by message 136, each pet shown through a client NPC that carries
// its model. The module SCreatureMgr reads message 136 and is published to
// the scripts as the global CreatureMgr. Everything runs on the logic thread
// but the local id counter, which is atomic.

// ---------------------------------------------------------------- sizes

// Capacity of the pet pool.
inline constexpr int32_t kCreaturePoolSize = 180;
// The first id the client gives a pet that has no server id; the ids then
// count up through 32 bits and never give 0.
inline constexpr int32_t kFirstLocalCreatureId = -1000;
// A name holds at most 16 characters and a NUL.
inline constexpr int32_t kCreatureNameSize = 17;
inline constexpr int32_t kCreatureNameChars = kCreatureNameSize - 1;
inline constexpr int32_t kCreatureUnaryCount = 13;
inline constexpr int32_t kCreatureAttrCount = 6;
inline constexpr int32_t kCreatureDescSkillSlots = 9;
// Description skill ids outside 1..4000 are dropped.
inline constexpr int32_t kCreatureMaxSkillId = 4000;
inline constexpr int32_t kCreatureTradeSetMax = 5;
inline constexpr int32_t kCreatureGuardSlots = 2;

// ---------------------------------------------------------------- message 136

inline constexpr uint8_t kMsgCreature = 136;
enum : uint8_t {
    kCreatureSubAdd = 0,
    kCreatureSubUnary = 1,
    kCreatureSubCompound = 2,
    kCreatureSubSkills = 3,
    kCreatureSubRefresh = 4,
    kCreatureSubView = 5,
    kCreatureSubFightRank = 6,
    kCreatureSubChallenge = 7,
    kCreatureSubFightResult = 8,
};
// Sub-ids 0 and 4: the pet record up to the name, then the name with its
// NUL (so at least 73 bytes in all).
inline constexpr uint32_t kCreatureRecordFixedLen = 72;
// Sub-ids 1 to 3: the header and the pet id.
inline constexpr uint32_t kCreatureIdHeadLen = 6;
inline constexpr uint32_t kCreatureUnaryRecordLen = 5;
inline constexpr uint32_t kCreatureSkillsLen = kCreatureIdHeadLen + 4 * kCreatureDescSkillSlots;
// The full pet record that LoadFromNetData reads.
inline constexpr uint32_t kCreatureNetDataLen = 171;

// Unary attribute indexes (sub-id 1).
enum : int32_t {
    kCrtUnaryGuardType = 0,
    kCrtUnaryLevel = 1,
    kCrtUnaryExp = 2,
    kCrtUnaryFit = 3,
    kCrtUnaryLoyal = 4,
    kCrtUnaryLifetime = 5,
    kCrtUnaryGuardState = 6,
    kCrtUnaryMixTimes = 7,
    kCrtUnaryLockState = 8,
    kCrtUnaryTimeLimit = 9,
    kCrtUnaryBind = 10,
    kCrtUnaryValue11 = 11,
    kCrtUnaryFlags = 12,
};
// Bits of the flags value (unary 12).
inline constexpr int32_t kCrtFlagLog = 1;
inline constexpr int32_t kCrtFlagPlayerLock = 4;

// Attribute indexes.
enum : int32_t {
    kCrtAttrPhyAtk = 0,
    kCrtAttrMagAtk = 1,
    kCrtAttrPhyDefense = 2,
    kCrtAttrMagDefense = 3,
    kCrtAttrExplode = 4,
    kCrtAttrExplodeDefense = 5,
};

// Codes of SCreatureList::CanUpmix (OnUpmixError).
enum : int32_t {
    kUpmixOk = 0,
    kUpmixNoPet = 1,
    kUpmixUseLevel = 2,
    kUpmixFit = 3,
    kUpmixMoney = 4,
    kUpmixNoOwner = 5,
    kUpmixTimeLimit = 6,
};

// Results of SCreature::ChkInvalid and reasons of CanBeActive.
inline constexpr int32_t kCrtActiveOk = -1;

// String-table ids.
inline constexpr int32_t kStrCrtOverdateFormat = 921;
inline constexpr int32_t kStrCrtTimeLimited = 2558;
inline constexpr int32_t kStrBagNoRoom = 77;

// ---------------------------------------------------------------- SCreature

class SCreatureList;

// One pet: a record of the pet pool.
class SCreature {
public:
    SCreature() = default;
    SCreature(const SCreature&) = delete;
    SCreature& operator=(const SCreature&) = delete;

    // A new pet from the pool for the server id (0: a local id) and the
    // template (1..rows of creature.txt), set from the template; null when
    // the template is not in the table or the pool is exhausted.
    static SCreature* Create(uint32_t id, int32_t templateId);
    // A pool object with only its id set (a local id for 0); null when the
    // pool is exhausted or absent.
    static SCreature* Alloc(uint32_t id);
    // Releases the model NPC and gives the object back to the pool; null is
    // ignored.
    static void Free(SCreature* pet);

    // Every field to its initial value with this id and template, then the
    // template applied; false (and the fields left reset) when the template
    // row is absent.
    bool Init(uint32_t id, int32_t templateId);
    bool ApplyTemplate();
    // The full pet record of kCreatureNetDataLen bytes at `data`; false when
    // `length` is shorter (nothing is changed then).
    bool LoadFromNetData(const uint8_t* data, uint32_t length);

    // ---- message handlers (the bodies after the pet id)
    // Sub-ids 0 and 4: the record fields, name, model and attributes. The
    // record is checked by the caller.
    struct Record;
    void ApplyRecord(const Record& record, int32_t ownerIndex);
    void ApplyUnary(int32_t index, int32_t value);
    void ApplyCompound(int32_t attr, int32_t part, int32_t value);
    void ApplySkills(const uint32_t ids[kCreatureDescSkillSlots]);

    // ---- model NPC
    void UpdateModelNpc(int32_t npcTemplate);
    void ReleaseNpc();
    SNpc* GetModelNpc() const;
    int32_t GetResId() const;

    // ---- attributes
    void RecalcAttrs();
    int32_t CalcAttrBase(int32_t n) const;
    int32_t GetBaseAttr(int32_t n, int32_t best) const;
    int32_t CalcBaseStarPercent() const;
    int32_t CalcMaxGrow() const;
    int32_t CalcFightVal() const;
    int32_t GetFitDelta(int32_t n, int32_t v) const;

    // ---- names and requests
    // 1 when the name changed.
    int32_t SetName(const char* text);
    int32_t ReqResetName(const char* text) const;
    int32_t ReqSwitchGuardType(int32_t value) const;
    int32_t ReqSwitchGuardState(int32_t a, int32_t b) const;
    int32_t Dismiss() const;
    int32_t ReqPlayerLock(uint32_t lock) const;

    // ---- validity
    int32_t ChkInvalid() const;
    int32_t CanBeActive() const;
    int32_t IsOverdate() const;
    // The time limit as local date and time through string 921; "" without
    // a time limit. Valid until the next call.
    const char* GetOverdateTime() const;

    // ---- readers
    uint32_t GetID() const { return id; }
    int32_t GetTemplateID() const { return templateId; }
    const char* GetName() const { return name; }
    int32_t GetType() const { return type; }
    int32_t IsOriginal() const { return type == 0 ? 1 : 0; }
    int32_t GetMixProb() const { return mixProb; }
    int32_t GetGenius() const { return genius; }
    int32_t GetGrow() const { return grow; }
    int32_t GetCharacter() const { return character; }
    int32_t GetBaseStarP() const { return baseStarPercent; }
    int32_t GetDescSkillCnt() const { return static_cast<int32_t>(descSkills.size()); }
    SSkill* GetDescSkillByIdx(int32_t i) const;
    SSkill* GetMaunualSkill() const;
    int32_t GetSkillNumByType(int32_t category, int32_t excludePassive) const;
    int32_t GetGuardType() const { return unaryAttrs[kCrtUnaryGuardType]; }
    int32_t GetLv() const { return unaryAttrs[kCrtUnaryLevel]; }
    uint32_t GetExp() const { return static_cast<uint32_t>(unaryAttrs[kCrtUnaryExp]); }
    int32_t GetFit() const { return unaryAttrs[kCrtUnaryFit]; }
    int32_t GetLoyal() const { return unaryAttrs[kCrtUnaryLoyal]; }
    int32_t GetLifetime() const { return unaryAttrs[kCrtUnaryLifetime]; }
    int32_t GetGuardState() const { return unaryAttrs[kCrtUnaryGuardState]; }
    int32_t IsGuard() const { return unaryAttrs[kCrtUnaryGuardState] != 0 ? 1 : 0; }
    int32_t GetMixTimes() const { return unaryAttrs[kCrtUnaryMixTimes]; }
    uint32_t GetTimeLimit() const { return static_cast<uint32_t>(unaryAttrs[kCrtUnaryTimeLimit]); }
    int32_t IsTimeLimit() const { return unaryAttrs[kCrtUnaryTimeLimit] != 0 ? 1 : 0; }
    int32_t IsBind() const { return unaryAttrs[kCrtUnaryBind] != 0 ? 1 : 0; }
    int32_t IsPlayerLock() const { return (unaryAttrs[kCrtUnaryFlags] & kCrtFlagPlayerLock) != 0 ? 1 : 0; }
    int32_t CanRecordLog() const;
    int32_t GetPhyAtk() const { return attrAccs[kCrtAttrPhyAtk].parts[kNpcAttrPartFinal]; }
    int32_t GetMagAtk() const { return attrAccs[kCrtAttrMagAtk].parts[kNpcAttrPartFinal]; }
    int32_t GetPhyDefense() const { return attrAccs[kCrtAttrPhyDefense].parts[kNpcAttrPartFinal]; }
    int32_t GetMagDefense() const { return attrAccs[kCrtAttrMagDefense].parts[kNpcAttrPartFinal]; }
    int32_t GetExplode() const { return attrAccs[kCrtAttrExplode].parts[kNpcAttrPartFinal]; }
    int32_t GetExplodeDefense() const { return attrAccs[kCrtAttrExplodeDefense].parts[kNpcAttrPartFinal]; }
    int32_t GetBasePhyAtk(int32_t best) const { return GetBaseAttr(kCrtAttrPhyAtk, best); }
    int32_t GetBaseMagAtk(int32_t best) const { return GetBaseAttr(kCrtAttrMagAtk, best); }
    int32_t GetBaseExplode(int32_t best) const { return GetBaseAttr(kCrtAttrExplode, best); }
    int32_t GetBaseExplodeDefense(int32_t best) const { return GetBaseAttr(kCrtAttrExplodeDefense, best); }
    int32_t GetBasePhyDefense(int32_t best) const { return GetBaseAttr(kCrtAttrPhyDefense, best); }
    int32_t GetBaseMagDefense(int32_t best) const { return GetBaseAttr(kCrtAttrMagDefense, best); }
    int32_t GetPhyAtkFitDelta(int32_t v) const { return GetFitDelta(kCrtAttrPhyAtk, v); }
    int32_t GetMagAtkFitDelta(int32_t v) const { return GetFitDelta(kCrtAttrMagAtk, v); }
    int32_t GetPhyDefenseFitDelta(int32_t v) const { return GetFitDelta(kCrtAttrPhyDefense, v); }
    int32_t GetMagDefenseFitDelta(int32_t v) const { return GetFitDelta(kCrtAttrMagDefense, v); }
    int32_t GetExplodeFitDelta(int32_t v) const { return GetFitDelta(kCrtAttrExplode, v); }
    int32_t GetExplodeDefenseFitDelta(int32_t v) const { return GetFitDelta(kCrtAttrExplodeDefense, v); }
    int32_t GetMaxGrow() const { return maxGrow; }
    int32_t GetSellPrice() const { return sellPrice; }
    int32_t GetGuardCate() const;

    // ---- template values
    const char* GetIcon() const;
    const char* GetSquareIcon() const;
    int32_t GetUseLv() const;
    int32_t GetColor() const;
    int32_t GetFitAddP() const;
    int32_t GetUpMixPro() const;
    int32_t GetUpMixDegrade() const;
    int32_t GetNextMixLv() const;
    int32_t GetMaxLifeTime() const;
    int32_t GetCurLvExpUpLimit() const;

    // ---- fields, in order
    uint32_t id = 0;
    int32_t modelNpcTemplate = 0;
    int32_t ownerIndex = -1;
    int32_t templateId = 0;
    char name[kCreatureNameSize] = {};
    int32_t type = 0;
    int32_t mixProb = 0;
    int32_t baseAddend = 0;
    int32_t fitAttrFactor = 0;
    int32_t genius = 0;
    int32_t grow = 0;
    int32_t character = 0;
    int32_t baseStarPercent = 0;
    int32_t manualSkillIndex = -1;
    std::vector<int32_t> descSkills;
    int32_t unaryAttrs[kCreatureUnaryCount] = {};
    SNpcAttrParts attrAccs[kCreatureAttrCount];
    int32_t randPercent[kCreatureAttrCount] = {};
    int32_t maxRandPercent = 0;
    int32_t npcSlot = -1;
    int32_t maxGrow = 0;
    int32_t sellPrice = 0;

    // The pet record of sub-ids 0 and 4 as read from the message.
    struct Record {
        uint32_t id = 0;
        int32_t templateId = 0;
        int32_t modelNpcTemplate = 0;
        int32_t type = 0;
        int32_t mixProb = 0;
        int32_t baseAddend = 0;
        int32_t fitAttrFactor = 0;
        int32_t genius = 0;
        int32_t grow = 0;
        int32_t character = 0;
        int32_t guardType = 0;
        int32_t lifetime = 0;
        int32_t level = 0;
        uint32_t exp = 0;
        int32_t fit = 0;
        int32_t loyal = 0;
        int32_t manualSkillIndex = 0;
        int32_t mixTimes = 0;
        uint32_t timeLimit = 0;
        int32_t bind = 0;
        int32_t value11 = 0;
        uint32_t flags = 0;
        int32_t randPercent[kCreatureAttrCount] = {};
        char name[kCreatureNameSize] = {};
    };
    // Reads a record message (sub-id 0 or 4) whole: the fixed part and a
    // name whose NUL lies in the message. False (record untouched) otherwise.
    static bool ReadRecord(const uint8_t* data, uint32_t length, Record* out);

    // The object is a live object of the pet pool (a script that heard of
    // a change may have removed the pet).
    bool IsLive() const;

private:
    void RaiseUnaryEvents(int32_t index) const;
    bool HasOwnerPlayer() const;
};

// Creates the pet pool (the global data set-up's pool hook) and puts the
// local id counter back to kFirstLocalCreatureId; 1 or 0.
int SCreateCreaturePool(int32_t capacity);
// Sets the counter so that the next local id is `next` (0 is then skipped).
void SSetCreatureSerialCounter(int32_t next);
// The next local pet id: one atomic step of the counter, 0 skipped.
int32_t SNextLocalCreatureId();

// ---------------------------------------------------------------- SCreatureList

struct SCreatureGuardSlot {
    uint32_t id = 0;
    int32_t state = 0;
    int32_t previous = 0;
};

// The local player's pets: a member of the player record.
class SCreatureList {
public:
    SCreatureList() = default;
    ~SCreatureList();
    SCreatureList(const SCreatureList&) = delete;
    SCreatureList& operator=(const SCreatureList&) = delete;

    // With the player record: the owner slot (also of the mixing object and
    // the fight record), guard slots, extra places and cooldown reset.
    void Init(int32_t ownerIndex);
    // Every pet's model NPC released and the pet back to the pool; the
    // owner becomes -1.
    void Clear();

    // Appends the pet (OnAdd) unless the list is full (OnCreatureMaximum,
    // the pet freed); true when appended.
    bool Add(SCreature* pet);
    // 1 when the pet was taken out (OnRemove, then freed).
    int32_t Remove(uint32_t id);
    SCreature* SearchID(uint32_t id) const;
    int32_t IndexOf(uint32_t id) const;

    int32_t GetCreatureCnt() const { return static_cast<int32_t>(pets.size()); }
    SCreature* GetCreatureByIdx(int32_t i) const;
    int32_t GetCreatureMaxCnt() const;
    int32_t CalcUpmixCost(int32_t i) const;
    int32_t CalcSwitchGuardTypeCost() const;
    int32_t CanOpGuard() const { return 1; }
    int32_t CanOpView() const { return 1; }
    int32_t ResetName(uint32_t id, const char* text);
    int32_t GetCurGuardCretureIdx(int32_t slot) const;
    SCreature* GetCurGuardCreture() const;
    void SendCurGuardCreature(uint32_t id, int32_t state, int32_t slot);
    void SetExtendNum(int32_t n);
    int32_t GetExtendNum() const { return extendNum; }
    void ProcessSelfTradeCrtChg(uint32_t id, int32_t value, uint32_t flag);
    void ProcessTarTradeCrtChg(uint32_t id, int32_t value, uint32_t flag);
    // Both trade sets emptied (a trade was cancelled).
    void ClearTradeSets();
    void NotifyCoolDownSkill(int32_t seconds);
    // -1 for an id the player does not own, else the pet's own answer.
    int32_t ChkInvalidCreature(uint32_t id) const;
    int32_t CanUpmix(int32_t first, int32_t second) const;

    // Item descriptions of the item-gated requests (null: none).
    SItem* GetResetItem(uint32_t id) const;
    SItem* GetResetItemByIB(uint32_t id) const;
    SItem* GetUpFitItem(uint32_t id) const;

    // Requests: 1 when sent.
    int32_t EnableAutoFeedParam(int32_t a, int32_t b, uint32_t c) const;
    int32_t ReqAddLoyal() const;
    int32_t ReqReset(uint32_t id, uint32_t lock) const;
    int32_t ReqResetByIB(uint32_t id, uint32_t lock) const;
    int32_t ReqUpFitByItem(uint32_t id) const;
    int32_t ReqExtractSkill(uint32_t id, int32_t kind) const;
    int32_t ReqStudySkill(uint32_t id, uint32_t itemId, uint32_t a = static_cast<uint32_t>(-1), int32_t b = -1,
                          int32_t c = -1, int32_t d = -1) const;
    int32_t ReqReplaceSkill(uint32_t value) const;
    int32_t ReqUpmix(int32_t first, int32_t second) const;
    int32_t ChoiceCreature(int32_t index) const;
    int32_t CleanChoiceCreature() const;
    int32_t ReqExpand() const;

    // The owner player when its slot holds one with a nonzero id.
    SPlayer* OwnerPlayer() const;

    SCreatureMix& GetCreatureMix() { return mix; }
    SCreatureActivity& GetActivity() { return activity; }

    // ---- fields, in order
    int32_t ownerIndex = -1;
    SCreatureMix mix;
    SCreatureActivity activity;
    std::vector<SCreature*> pets;
    SCreatureGuardSlot guardSlots[kCreatureGuardSlots];
    int32_t extendNum = 0;
    std::map<uint32_t, int32_t> selfTradePets;
    uint32_t skillCooldownEnd = 0;
    std::map<uint32_t, int32_t> targetTradePets;
};

// The local player's pet list, null without a local player.
SCreatureList* SGetMyCreatureList();

// ---------------------------------------------------------------- SCreatureMgr

class SCreatureMgr final : public IClientLogicModule {
public:
    SCreatureMgr();
    ~SCreatureMgr() override;
    SCreatureMgr(const SCreatureMgr&) = delete;
    SCreatureMgr& operator=(const SCreatureMgr&) = delete;

    // Publishes the module as the script global CreatureMgr.
    bool Init() override;
    // Frees the local player's creature-fight record stores.
    void Shutdown() override;
    void Reset() override {}
    // Message 136 by sub-id. 1 when the message was read (whether or not
    // its pet was found), 0 when it was refused (short, malformed, not 136,
    // or no local player).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // Template queries by template id ("" / -1 when absent).
    const char* GetCreatureIcon(int32_t t) const;
    const char* GetSquareIcon(int32_t t) const;
    const char* GetCreatureName(int32_t t) const;
    int32_t GetCreatureColor(int32_t t) const;
    SItem* GetExtractSkillItem(int32_t kind) const;
    SItem* GetDefStudySkillItem() const;
    SItem* GetLockSkillItem() const;
    int32_t GetLockSkillCostIB(int32_t n) const;
    int32_t GetSoulAddAttrPro() const;

    // The module's text buffer (GetOverdateTime formats into it).
    char* TextBuffer() { return m_text; }

private:
    bool OnAddCreature(const uint8_t* data, uint32_t length);
    bool OnCreatureUnary(const uint8_t* data, uint32_t length);
    bool OnCreatureCompound(const uint8_t* data, uint32_t length);
    bool OnCreatureSkills(const uint8_t* data, uint32_t length);
    bool OnCreatureRefresh(const uint8_t* data, uint32_t length);

    char m_text[1024] = {};
};

// The module while one exists, else null.
SCreatureMgr* SGetCreatureMgr();
std::unique_ptr<IClientLogicModule> SMakeCreatureMgr();
