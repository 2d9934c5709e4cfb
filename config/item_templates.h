#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "config/cfg_family.h"
#include "config/item_read.h"
#include "config/logic_cfg.h"
#include "config/tab_config.h"

// Item templates: every item is described by one row of one of the 32
// item-type tables under "./settings/item/"; equipment of the attribute and
// ride parts, and stones, also have a random-batch table each. The template
// index turns an item's kind record into its template row once, and the
// item keeps that position for every later cell read.

// ---------------------------------------------------------------- kinds

// An item's kind: general kind, detail kind, particular kind, level. Tables
// that name an item write it as "%d,%d,%d,%d" in this order.
struct SItemKind {
    int32_t general = 0;
    int32_t detail = 0;
    int32_t particular = 0;
    int32_t level = 0;

    friend bool operator==(const SItemKind&, const SItemKind&) = default;
};
// The name the scripts' item bindings know the record by.
using SItemTemplateId = SItemKind;

// True when any of the four numbers is non-zero (an empty kind has none).
bool SKindRecordIsSet(const SItemKind& kind);

// General kinds (the scripts know them by the names in the comments).
inline constexpr int32_t kItemGenreEquip = 0;      // "item_equip"
inline constexpr int32_t kItemGenreMedicine = 1;   // "item_medicine"
inline constexpr int32_t kItemGenreMaterials = 2;  // "item_materials"
inline constexpr int32_t kItemGenreTask = 3;       // "item_task"
inline constexpr int32_t kItemGenreTarget = 4;     // "item_target"
inline constexpr int32_t kItemGenreHorse = 5;      // "item_horse"
inline constexpr int32_t kItemGenreStone = 6;      // "item_stone"
inline constexpr int32_t kItemGenreNumber = 13;    // "item_genre_number"

// Equipment parts: the detail kind of general kind 0.
inline constexpr int32_t kEquipWeapon = 0;
inline constexpr int32_t kEquipHelm = 1;
inline constexpr int32_t kEquipArmorUp = 2;
inline constexpr int32_t kEquipArmorDown = 3;
inline constexpr int32_t kEquipCuff = 4;
inline constexpr int32_t kEquipBoots = 5;
inline constexpr int32_t kEquipRing = 6;
inline constexpr int32_t kEquipPendant = 7;
inline constexpr int32_t kEquipMantle = 8;
inline constexpr int32_t kEquipShoulder = 9;
inline constexpr int32_t kEquipEarring = 10;
inline constexpr int32_t kEquipChest = 11;
inline constexpr int32_t kEquipTail = 12;
inline constexpr int32_t kEquipHair = 13;
inline constexpr int32_t kEquipFace = 14;
inline constexpr int32_t kEquipNameBound = 15;
inline constexpr int32_t kEquipValAtker = 16;       // first attribute part
inline constexpr int32_t kEquipValLifer = 17;
inline constexpr int32_t kEquipValDefender = 18;
inline constexpr int32_t kEquipValMagicer = 19;
inline constexpr int32_t kEquipValExploder = 20;
inline constexpr int32_t kEquipValExplodDfder = 21;
inline constexpr int32_t kEquipValRecover = 22;
inline constexpr int32_t kEquipValProtector = 23;
inline constexpr int32_t kEquipValSpeeder = 24;
inline constexpr int32_t kEquipValSit = 25;         // ride parts
inline constexpr int32_t kEquipValDrop = 26;
inline constexpr int32_t kEquipDetailNum = 27;

// ---------------------------------------------------------------- columns

// Columns of an item template table. Families are given by their first
// column; the comment says how the others follow.
enum EItemTemplateColumn : int32_t {
    kItemAttrName = 0,                 // text
    kItemAttrDesignDesc = 1,           // text
    kItemAttrGeneral = 2,
    kItemAttrDetail = 3,
    kItemAttrParticular = 4,
    kItemAttrLevel = 5,
    kItemAttrObjType = 6,
    kItemAttrIntro = 7,                // text
    kItemAttrImage = 8,                // text
    kItemAttrMiniImage = 9,            // text
    kItemAttrColor = 10,
    kItemAttrQuality = 11,
    kItemAttrRepairPrice = 12,
    kItemAttrSellPrice = 13,
    kItemAttrStack = 14,
    kItemAttrDurability = 15,
    kItemAttrTarget = 16,              // text
    kItemAttrStatus0 = 17,
    kItemAttrBsNoBrokenStatus = 18,
    kItemAttrGroup = 19,
    kItemAttrCdTime = 20,
    kItemAttrActionTime = 21,
    kItemAttrLogLv = 22,
    kItemAttrFigurePart = 23,
    kItemAttrResProf0Man = 24,         // profession p: man 24 + 2p, woman 25 + 2p
    kItemAttrResProf0Woman = 25,
    kItemAttrLvReq = 34,
    kItemAttrReqPro = 35,              // text
    kItemAttrCanDiscard = 36,
    kItemAttrCanExchange = 37,
    kItemAttrCanSell = 38,
    kItemAttrDropMode = 39,
    kItemAttrRestrictCount = 40,
    kItemAttrEquipBind = 41,
    kItemAttrPickupBind = 42,
    kItemAttrUseType = 43,
    kItemAttrArmorsetId = 44,
    kItemAttrDlgId = 45,
    kItemAttrInlayDesc = 46,           // text
    kItemAttrFlags = 47,
    kItemAttrUseAction = 48,
    kItemAttrCate0 = 49,               // 49 + i, i = 0 .. 2
    kItemRandomSkillId0 = 52,          // skill i: id 52 + 2i, probability 53 + 2i
    kItemRandomSkillProb0 = 53,
    kItemAttrActiveType = 58,
    kItemAttrActiveCnt = 59,
    kItemAttrActiveType0 = 60,         // 60 + i, i = 0 .. 4
    kItemAttrActiveVal0 = 65,          // 65 + i
    kItemAttrActiveElem = 70,
    kItemAttrSelectType0 = 71,         // choice i: type 71 + 2i, value 72 + 2i
    kItemAttrSelectVal0 = 72,
    kItemAttrUpgradeMain0 = 77,        // 77 + i, i = 0 .. 4
    kItemAttrFatigue = 82,
    kItemAttrRelSound = 83,
    kItemRandomAttrTypeMethod = 84,
    kItemRandomAttrType0 = 85,         // attribute i: type 85 + 2i, value 86 + 2i
    kItemRandomAttrVal0 = 86,
    kItemAttrBatchRandId0 = 95,        // batch i: id 95 + 2i, probability 96 + 2i
    kItemAttrBatchRandP0 = 96,
    kItemAttrRandomColor0 = 115,       // 115 + i, i = 0 .. 5
    kItemAttrValue = 121,
    kItemAttrInlayEffectTable = 122,
    kItemAttrDropPickStatus = 123,
    kItemAttrRandomPotencyMax = 124,
    kItemAttrRandomPotencyMin = 125,
    kItemAttrTipsParamType = 126,
    kItemAttrUseTimes = 127,
    kItemAttrOverdateTime = 128,
    kItemAttrReqTalent = 129,
    kItemAttrUserDefinedVal = 130,
    kItemAttrReqUsPos = 131,
    kItemAttrReqTalentSeries = 132,    // text
    kItemAttrKeepStatus = 133,
    kItemAttrDurabilityDisplayStyle = 134,
    kItemAttrOverdataCanDiscard = 135,
    kItemAttrRpRepresent = 136,        // text
    kItemAttrUseBind = 137,
    kItemAttrUserDefinedPackItem = 138, // text
    kItemAttrPackItemUseIb = 139,
    kItemAttrDoubleRandType = 140,
    kItemTemplateColumnCount = 141,
};

// Counts of the column families above.
inline constexpr int32_t kItemResProfCount = 5;
inline constexpr int32_t kItemCateCount = 3;
inline constexpr int32_t kItemRandomSkillCount = 3;
inline constexpr int32_t kItemActiveCount = 5;
inline constexpr int32_t kItemSelectCount = 3;
inline constexpr int32_t kItemUpgradeMainCount = 5;
inline constexpr int32_t kItemRandomAttrCount = 5;
inline constexpr int32_t kItemBatchRandCount = 10;
inline constexpr int32_t kItemRandomColorCount = 6;

// Columns of a random-batch table.
enum EItemRandomBatchColumn : int32_t {
    kRandBatchId = 0,
    kRandBatchItemLvReq = 1,
    kRandBatchVaChoiceType = 2,
    kRandBatchVaChoiceParam = 3,
    kRandBatchProbMin = 4,
    kRandBatchProbMax = 5,
    kRandBatchAttrType0 = 6,   // batch b: type 6 + 2b, value 7 + 2b, b = 0 .. 4
    kRandBatchAttrVal0 = 7,
    kRandBatchStatus0 = 16,
    kRandBatchUserDesc = 17,   // text
    kRandBatchColumnCount = 18,
};
inline constexpr int32_t kRandBatchAttrCount = 5;

// Columns of the membership card table.
enum EMembershipCardColumn : int32_t {
    kMembershipCardIdx = 0,
    kMembershipCardName = 1,   // text
    kMembershipCardType = 2,
    kMembershipCardDesc0 = 3,  // text, 3 + i, i = 0 .. 3
    kMembershipCardColumnCount = 7,
};

// ---------------------------------------------------------------- tables

// A template table: rows used as parsed, text from the item tables' source.
class SItemTemplateCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SItemTemplateCfg() override = default;
};

class SItemRandomBatchSet : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SItemRandomBatchSet() override = default;
};

class SMembershipCardCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SMembershipCardCfg() override = default;
};

// The declarations: each made for its file, with the columns above.
class SItemTemplateCreator : public SItemTabCreatorOf<SItemTemplateCfg> {
public:
    explicit SItemTemplateCreator(const char* path = "");
};

class SItemRandomBatchSetCreator : public SItemTabCreatorOf<SItemRandomBatchSet> {
public:
    explicit SItemRandomBatchSetCreator(const char* path = "");
};

class SMembershipCardCfgCreator : public SItemTabCreatorOf<SMembershipCardCfg> {
public:
    SMembershipCardCfgCreator();
};

// The 44 registered tables in registration order: the 32 template tables,
// then the 12 random-batch tables; `slot` is the table's slot in the
// template index.
struct SItemTemplateTableDesc {
    const char* name;
    const char* path;
    int32_t slot;
};

inline constexpr int32_t kItemTemplateTableCount = 32;
inline constexpr int32_t kItemRandomBatchTableCount = 12;
inline constexpr int32_t kItemTemplateRegisteredCount = kItemTemplateTableCount + kItemRandomBatchTableCount;

extern const SItemTemplateTableDesc kItemTemplateTables[kItemTemplateRegisteredCount];

// Element i declares table i of kItemTemplateTables (random batches:
// table kItemTemplateTableCount + i).
extern SItemTemplateCreator gItemTemplateCreators[kItemTemplateTableCount];
extern SItemRandomBatchSetCreator gItemRandomBatchCreators[kItemRandomBatchTableCount];
extern SMembershipCardCfgCreator gMembershipCardCfgCreator;

// The declaration of table i of kItemTemplateTables; null outside 0..43.
STabConfigCreator* SItemTemplateTableCreator(int32_t i);

// Registers the 44 tables at stage 0 in order; false at the first
// registration the manager refuses (the later ones stay unregistered).
bool SRegisterItemTemplateCfgs(ILogicCfgMgr* mgr);

// ---------------------------------------------------------------- positions

// The position of one row of a tab table: the row and the table's reader
// (not the table, so a reloaded table is seen through the same position).
// Row 0 without a reader is the empty position.
struct SCfgRowPos {
    int32_t row = 0;
    ILogicCfgReader* reader = nullptr;

    // True when there is a reader and the row is below the row count of
    // the reader's current table.
    static bool IsValid(const SCfgRowPos& pos);
    // The text cell of the row; "" without a reader and in SCfgGetStr's cases.
    static const char* GetString(const SCfgRowPos& pos, int32_t column);
    // The integer cell of the row (SCfgGetInt's -1 cases); 0 without a
    // reader.
    static int32_t GetInt(const SCfgRowPos& pos, int32_t column);
};

struct SItemCfgRef {
    // "item_attr_lvreq" of a template position; 0 without a template.
    static int32_t GetCol34(const SCfgRowPos& templatePos);
    // An equipment item that is neither an attribute part nor a ride part.
    static bool IsOrdinaryKind(const SItemKind& kind);
};

// Column 2 as text of a row view (SCfgRow::GetStr rules): the armour-set
// and power rows' description.
struct SArmorsetQueryer {
    static const char* GetDesc(const SCfgRow& view);
};

// ---------------------------------------------------------------- the index

// Slots of the template index.
inline constexpr int32_t kItemSlotHorse = 0;
inline constexpr int32_t kItemSlotEquip0 = 1;        // equipment part d at 1 + d (the weapon's stays empty)
inline constexpr int32_t kItemSlotMedicine = 28;
inline constexpr int32_t kItemSlotQuest = 29;
inline constexpr int32_t kItemSlotMaterial = 30;
inline constexpr int32_t kItemSlotTarget = 31;
inline constexpr int32_t kItemSlotStone = 32;
inline constexpr int32_t kItemSlotRandEquip0 = 33;   // random batches of part d at 33 + d (16 .. 26 only)
inline constexpr int32_t kItemSlotRandStone = 60;
inline constexpr int32_t kItemTemplateSlotCount = 61;

class SItemTemplateIndex {
public:
    SItemTemplateIndex();
    ~SItemTemplateIndex();
    SItemTemplateIndex(const SItemTemplateIndex&) = delete;
    SItemTemplateIndex& operator=(const SItemTemplateIndex&) = delete;

    // Takes the reader of every registered table from the manager into its
    // slot (slot 0, 2 to 32, then 60 and 49 to 59) and enters it in the
    // name map, which owns it. False at the first name without a reader:
    // the later slots stay empty. The slots are emptied first.
    bool Fetch(ILogicCfgMgr* mgr, SCfgReaderMap* names);
    // The name index over the template tables (slots 0 to 32 in order):
    // name -> kind record, a later row or table replacing an earlier entry.
    void BuildIndex();
    // Empties the slots and the name index (the name map releases the
    // readers).
    void Clear();

    // The template row of a kind record; the empty position when the kind
    // does not resolve or its row is not in the table.
    SCfgRowPos FindTemplate(const SItemKind& kind) const;

    ILogicCfgReader* Slot(int32_t slot) const
    {
        return slot >= 0 && slot < kItemTemplateSlotCount ? m_slots[slot] : nullptr;
    }
    const std::map<std::string, SItemKind>& GetNameIndex() const { return m_nameIndex; }

private:
    ILogicCfgReader* m_slots[kItemTemplateSlotCount] = {};
    std::map<std::string, SItemKind> m_nameIndex;
};

// The process's index: the one the client configuration list holds.
SItemTemplateIndex& SGetItemTemplateIndex();

// The random-batch table of an item kind in `index`: general 0 with detail
// 0 to 26 that detail's table, general 6 the stones'; null for any other
// kind or an empty slot.
ILogicCfg* SGetItemTableByKind(const SItemTemplateIndex& index, const SItemKind& kind);
// The same in the process's index.
ILogicCfg* SGetItemTableByKind(const SItemKind& kind);
