#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "config/cfg_family.h"
#include "config/string_tables.h"

// Ranking tables.
//
// Registered names and their declarations:
//   "RankList"        stage 0  gRankListSetCreator (after "InstanceChoice" and
//                              "MapTemplate", which its records read)
//   "Rankwrd"         stage 0  gRankWrdSetCreator
//   "ActRankList"     stage 1  gActRankListCreator
//   "pointrank"       stage 1  gScoreTypeSetCreator
//   "RechargeRank%d"  stage 1  gRechargeRankCreators[n - 1], n = 1..8, by
//                              SRegisterRechargeRankCfgs (kRechargeRankFamily)

constexpr const char* kRankListName = "RankList";
constexpr int32_t kRankListMaxColumns = 7;
constexpr int32_t kRankListMaxLabels = 7;
constexpr int32_t kRankListInstLabels = 3;   // labels of a generated instance list
constexpr int32_t kRankListTemplateRow = 13; // the row generated lists copy from
constexpr int32_t kRankListInstanceType = 12;
constexpr int32_t kRechargeRankKinds = 8;

extern const SCfgFamilyDesc kRechargeRankFamily;

// Columns of the rank list table.
enum : int32_t {
    kRankListId = 0,
    kRankListNameCol = 1,
    kRankListDesc = 2,
    kRankListGroupId = 3,
    kRankListEnable = 4,
    kRankListType = 5,
    kRankListScoreType = 6,
    kRankListOrderId = 7,
    kRankListDataType = 8,
    kRankListGainsId = 9,
    kRankListOftenLookOver = 10,
    kRankListShowType = 11,
    kRankListShowEffect = 12,
    kRankListCol0 = 13,      // column k: 13 + 5k .. 17 + 5k (name + 3, width + 4)
    kRankListLabel0 = 48,    // label k: 48 + 5k .. 52 + 5k
    kRankListColumnCount = 83,
};

struct SRankListColumn {
    uint8_t width = 0;
    char name[17] = {};
};

struct SRankListLabel {
    char name[17] = {};
    int32_t scoreType = 0;
    uint8_t gainsId = 0;
    uint8_t showBanner = 0;
    uint8_t showEffect = 0;
};

// One rank list as the ranking screens show it.
struct SRankListRecord {
    char name[17] = {};
    char desc[128] = {};
    int32_t listId = 0;
    int32_t scoreKey = 0;  // score type, or map id * 65,536 (+ code) for instance lists
    uint8_t enable = 0;
    uint8_t type = 0;
    uint8_t dataType = 0;
    uint8_t oftenLookOver = 0;
    int32_t groupId = 0;
    int32_t orderId = 0;
    int32_t gainsId = 0;
    int32_t columnCount = 0;
    SRankListColumn columns[kRankListMaxColumns];
    int32_t labelCount = 0;
    SRankListLabel labels[kRankListMaxLabels];
    uint8_t showType = 0;
};

// After loading, one record per row, then one generated instance-time list
// per map of the instance-choice index (ascending). A row of type 12 gets
// the score key F * 65,536 + 1 (F the smallest instance map) and label
// score types F * 65,536 | (2 - k); when the instance-choice index holds no
// map, such a row is read like any other row (its own score type columns).
class SRankListSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // The plain parse, then the records from the current "InstanceChoice"
    // and "MapTemplate" tables (the parse fails without them, unless the
    // table has no rows).
    bool Parse(ILogicCfg* previous) override;
    // Reads "InstanceChoice" and "MapTemplate" through the manager.
    bool ParsesAlone() const override { return false; }
    // Builds the records from the given tables; false when either is
    // missing or the first is no instance-choice table.
    bool BuildRecords(ILogicCfg* instanceChoice, ILogicCfg* mapTemplate);

    int32_t GetRecordCount() const { return static_cast<int32_t>(m_records.size()); }
    // The record of list id n (record n - 1); null out of range.
    const SRankListRecord* GetRecord(int32_t listId) const;

    // The first label of the list with that score type; -1 when none or the
    // list id is out of range.
    int32_t FindLabelByScoreType(int32_t listId, int32_t scoreType) const;
    // A label's score type when above 0, else the list's score key when not
    // negative, else 0; 0 for a list out of range.
    int32_t GetLabelScoreType(int32_t labelIndex, int32_t listId) const;
    // A label's gains id, or the list's for an index outside its labels; 0
    // for a list out of range.
    int32_t GetLabelGainsId(int32_t listId, int32_t labelIndex) const;
    // For an index below the label count: a negative index gives the row's
    // "ranklist_is_show_effect", another the label's flag; 0 otherwise.
    int32_t IsShowEffect(int32_t listId, int32_t labelIndex);
    // The generated list id of an instance map; 0 when it has none.
    int32_t FindListByKey(int32_t instanceMapId) const;

protected:
    ~SRankListSet() override = default;

private:
    std::vector<SRankListRecord> m_records;
    std::map<int32_t, int32_t> m_instanceLists;  // instance map id -> list id
};
class SRankListSetCreator : public STabCreatorOf<SRankListSet> {
public:
    SRankListSetCreator();
};

// The rank list table behind a version (null for anything else).
SRankListSet* SAsRankListSet(ILogicCfg* table);

// Activity rank lists: the rows enabled ([2] not 0) with a map id other
// than 0, by map id (a later row replaces an earlier one).
class SActRankListCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    // The row of a map's activity rank list; -1 when none.
    int32_t FindByMapId(int32_t mapId) const;

    // Answers of the ranking module on this table.
    static int32_t IsActEnableByMapID(ILogicCfg* table, int32_t mapId);
    // "actranklist_mapid" of a row (from 0); -1 out of range.
    static int32_t GetActMapIDByIdx(ILogicCfg* table, int32_t row);
    // "actranklist_name" of a row; empty out of range.
    static const char* GetActName(ILogicCfg* table, int32_t row);

protected:
    ~SActRankListCfg() override = default;

private:
    std::map<int32_t, int32_t> m_maps;
};
class SActRankListCreator : public STabCreatorOf<SActRankListCfg> {
public:
    SActRankListCreator();
};

class SRankWrdSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SRankWrdSet() override = default;
};
class SRankWrdSetCreator : public STabCreatorOf<SRankWrdSet> {
public:
    SRankWrdSetCreator();
};

class SScoreTypeSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SScoreTypeSet() override = default;
};
class SScoreTypeSetCreator : public STabCreatorOf<SScoreTypeSet> {
public:
    SScoreTypeSetCreator();
};

class SRechargeRankCreator : public STabConfigCreator {
public:
    SRechargeRankCreator();
};

// Registers "RechargeRank%d" for every n = 1..8 whose file opens; the
// others are skipped. False when a Register is refused.
bool SRegisterRechargeRankCfgs(ILogicCfgMgr* mgr);

// The recharge-rank readers of the client core: kind n at index n - 1.
struct SRechargeRankReaders {
    ILogicCfgReader* slot[kRechargeRankKinds] = {};
    void Fetch(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap);
};

// Row rank - 1 of the table of a kind (1..8); false with an empty view when
// the kind is out of range or has no table, or the rank has no row.
bool SGetRechargeRankRow(int32_t kind, const SRechargeRankReaders& readers, SCfgRow* out, int32_t rank);

extern SRankListSetCreator gRankListSetCreator;
extern SRankWrdSetCreator gRankWrdSetCreator;
extern SActRankListCreator gActRankListCreator;
extern SScoreTypeSetCreator gScoreTypeSetCreator;
extern SRechargeRankCreator gRechargeRankCreators[kRechargeRankKinds];
