#pragma once
// Compound on the player's side: the rules of the current compound shop,
// the local test the server will run (items, money, fatigue), the search of
// the item box for a rule's items, and the requests. The server performs
// the compound; its items come back as item messages.
#include <cstdint>
#include <vector>

#include "config/item_rule.h"
#include "config/item_templates.h"

class SItem;
class SPlayerItemList;

// The result codes the scripts see as Itemdef constants.
enum ECompoundCode : int32_t {
    kCompoundOk = 0,
    kCompoundFailed = 1,
    kCompoundLessSrcItem = 2,
    kCompoundLessMatItem = 3,
    kCompoundNoRule = 4,
    kCompoundItemLocked = 5,
    kCompoundNoEnoughMoney = 6,
    kCompoundNoEnoughBindMoney = 7,
    kCompoundNoEnoughFatigue = 18,
    kCompoundMoreUpgradeEquip = 23,
    kCompoundDiffUpgradeLv = 24,
};

// Who pays a row (the value CmpGetCostResult reports).
enum ECompoundPayer : int32_t {
    kCompoundPayerNone = 0,
    kCompoundPayerBindAndMoney = 1,
    kCompoundPayerMoney = 2,
};

// The payer of a row's cost rule ("compound_shop_attr_rule_cost_rule"):
// 0 money, 1 bound money with money, 2 the same when something bound takes
// part and money otherwise; anything else nobody.
int32_t SCompoundPayerOf(int32_t costRule, bool anyBound);
// Whether the payer covers cost x times from the money and bound money
// given (64-bit sums; a negative purse counts as empty). A payer of none
// never covers.
bool SCompoundPayerCovers(int32_t payer, int64_t cost, int64_t times, int32_t money, int32_t bindMoney);

// What a window request of upgrade stones with one equipment item asks.
struct SCompoundUpgrade {
    uint32_t equipId = 0;
    SItemKind stoneKind{};
    int32_t stoneCount = 0;
};
// Whether one of the eight ids names an upgrade stone (general 2,
// particular 4) held in the list.
bool SCompoundHasUpgradeStone(const SPlayerItemList& list, const uint32_t ids[8]);
// The upgrade the eight ids describe: 0 with `out` filled, 23 for two
// equipment items, 24 for stones of two grades, 1 without equipment or
// without a stone. The stone count is capped at `maxStones`.
int32_t SCompoundDetectUpgrade(const SPlayerItemList& list, const uint32_t ids[8], int32_t maxStones,
                               SCompoundUpgrade* out);

// The shop rows the scripts list (the filtered rules of the current shop).
// Every question answers for the local player's current shop.
class SClientCompound {
public:
    int32_t GetNum() const { return static_cast<int32_t>(m_rows.size()); }
    int32_t GetRuleIdx(int32_t i) const;

    int32_t GetMaterialNum(int32_t i) const;
    SItem* GetMaterial(int32_t i, int32_t k) const;
    int32_t GetMoneyVal(int32_t i) const;
    int32_t GetFatigueCost(int32_t i) const;
    const char* GetRuleTag(int32_t i) const;
    const char* GetRuleDesc(int32_t i) const;
    const char* GetRuleTipDesc(int32_t i) const;
    const char* GetTipsBriefDesc(int32_t i) const;
    const char* GetTipsDetailDesc(int32_t i) const;
    const char* GetTipsOtherDesc(int32_t i) const;
    int32_t IsImportantRule(int32_t i) const;
    int32_t IsRusultBind(int32_t i) const;
    int32_t GetRuleSubType(int32_t i) const;
    int32_t GetResultNum(int32_t i) const;
    SItem* GetResult(int32_t i) const;
    int32_t GetLifeSkillId(int32_t i) const;
    int32_t GetGainCondParam(int32_t i) const;
    int32_t GetExcLifeSkillLv(int32_t i) const;
    int32_t GetProfencyGain(int32_t i) const;
    int32_t GetGainCond(int32_t i) const;

    void Clear() { m_rows.clear(); }
    void Add(int32_t row) { m_rows.push_back(row); }

private:
    // The rule id of entry i of the local player's current shop; 0 when
    // there is none (no player, i outside, entry -1, no rule).
    int32_t RuleIdOf(int32_t i, int32_t* shop = nullptr, int32_t* row = nullptr) const;
    int32_t RuleInt(int32_t i, int32_t column, int32_t absent) const;
    const char* RuleText(int32_t i, int32_t column) const;

    std::vector<int32_t> m_rows;
};

class SPlayerCompound {
public:
    static constexpr int32_t kIds = 7;

    void Reset(int32_t owner);
    void Clear();

    int32_t GetCurShopId() const { return m_shop; }
    const char* GetCurShopName() const;
    void OpenShop(int32_t shop);
    void NotifyOpenShop(int32_t shop);
    SClientCompound* FilterRules();
    SClientCompound* GetFilterRules() { return &m_rules; }
    int32_t GetCost(int32_t row) const;

    int32_t ChkRuleExceptSrc(int32_t row, int32_t times = 1);
    void ReqCompoundExceptSrc(int32_t row, int32_t times);
    int32_t ChkRulePass(int32_t row);
    // The row form: up to `times` requests for a row, its items searched
    // in the item box each time.
    void ReqCompound(int32_t row, int32_t times);
    // The window form: the items laid into the window (x takes part only
    // in the upgrade detection). The scripts' binding supplies the zeros of
    // the optional places.
    void ReqCompound(uint32_t x, uint32_t id1, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5, uint32_t id6,
                     uint32_t id7, uint32_t extra, uint32_t creatureId);
    void ReqPreCompound(uint32_t x, uint32_t id1, uint32_t id2 = 0, uint32_t id3 = 0, uint32_t id4 = 0,
                        uint32_t id5 = 0, uint32_t id6 = 0, uint32_t id7 = 0, uint32_t y = 0, uint32_t creatureId = 0);
    void ReqGetCost(uint32_t x, uint32_t id1, uint32_t id2 = 0, uint32_t id3 = 0, uint32_t id4 = 0, uint32_t id5 = 0,
                    uint32_t id6 = 0, uint32_t id7 = 0, uint32_t y = 0, uint32_t creatureId = 0);
    void ReqBindItem(uint32_t id1, uint32_t id2 = 0, uint32_t id3 = 0, uint32_t id4 = 0, uint32_t id5 = 0,
                     uint32_t id6 = 0, uint32_t id7 = 0, uint32_t id8 = 0);
    void ReqCancel();

    int32_t GetMatchedRow() const { return m_matchedRow; }
    uint32_t GetStoredId(int32_t k) const { return k >= 0 && k < kIds ? m_ids[k] : 0; }

private:
    // The rule matcher over the current shop's entries; `direct` is the
    // form ReqGetCost runs. The result code; the source id found.
    int32_t MatchRules(const uint32_t ids[kIds], uint32_t creatureId, bool direct, uint32_t* source);
    bool AnyBound(uint32_t source) const;

    int32_t m_owner = -1;
    int32_t m_shop = 0;
    uint32_t m_ids[kIds] = {};
    SClientCompound m_rules;
    int32_t m_matchedRow = -1;
};

// The rule id of a row of a shop: 0 for a shop outside 1..100, a row
// outside the shop's table or a row without a rule.
int32_t SCompoundRuleOfRow(int32_t shop, int32_t row);

// The item search for a rule of the player in pool slot `owner`: the source
// id (0 without a source filter) and the seven material ids (0 where the
// rule has none). When a requirement has no item, the partial stacks of its
// kind are merged and the search waits 300 ms while the connection is
// served, then looks again; nothing found before the wait is trusted after
// it (the player, its box and its items are looked up again). False when
// the player or the rule is missing or a requirement stays without item.
bool SCompoundSearchRuleItems(int32_t owner, int32_t ruleId, uint32_t* source, uint32_t materials[7]);

// True while an item search waits: compound calls from the scripts made in
// that time (from events the served messages raise) are refused.
bool SCompoundSearchWaiting();

// The service the wait runs each millisecond; null restores the client
// core's connection poll. Tests put their own there.
using SCompoundPollFn = void (*)(void* context);
void SSetCompoundPoll(SCompoundPollFn fn, void* context);
