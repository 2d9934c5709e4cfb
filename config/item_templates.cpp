/*
 * Declares the item template tables and their random batch sets, registers them with the manager,
 * and indexes what has loaded. kItemTemplateTables gives each registered table its name, path and
 * slot; its first kItemTemplateTableCount entries belong to gItemTemplateCreators and the rest to
 * gItemRandomBatchCreators, in the same order. Fetch takes one reader per table into the slot
 * array, sharing readers through an optional name map. BuildIndex maps item names to kind records,
 * and FindTemplate and SGetItemTableByKind turn a kind record into a slot and row. SCfgRowPos
 * pairs a row with a reader, and a null reader reads as "" or 0.
 */
#include "config/item_templates.h"

#include <array>
#include <cstddef>

#include "config/cfg_list.h"

// ---------------------------------------------------------------- kinds

bool SKindRecordIsSet(const SItemKind& kind)
{
    // Only the all-zero record counts as unset; a single non-zero field such as {0, 0, 0, 1} sets
    // it.
    return kind.general != 0 || kind.detail != 0 || kind.particular != 0 || kind.level != 0;
}

// ---------------------------------------------------------------- declarations

SItemTemplateCreator::SItemTemplateCreator(const char* path) : SItemTabCreatorOf<SItemTemplateCfg>(path)
{
    // The order of these calls is the column order. The column constants used below
    // (kItemAttrName, kItemAttrGeneral, kItemAttrLvReq and so on) index into it, so inserting or
    // moving a column shifts them.
    SAddStrColumns(*this, {"item_attr_name", "item_attr_design_desc"});
    SAddIntColumns(*this, {"item_attr_general", "item_attr_detail", "item_attr_particualr", "item_attr_level",
                           "item_attr_objtype"});
    SAddStrColumns(*this, {"item_attr_intro", "item_attr_image", "item_attr_miniimage"});
    SAddIntColumns(*this, {"item_attr_color", "item_attr_quality", "item_attr_repairprice", "item_attr_sellprice",
                           "item_attr_statck", "item_attr_durability"});
    AddStrColumn("item_attr_target");
    // The range 0..0 adds the one column item_attr_status_0.
    SAddIntColumns(*this, "item_attr_status_%d", 0, 0);
    SAddIntColumns(*this, {"item_attr_bs_nobroken_status", "item_attr_group", "item_attr_cdtime",
                           "item_attr_actiontime", "item_attr_log_lv", "item_attr_figure_part"});
    // The columns come in pairs per profession: prof0_man, prof0_woman, prof1_man, and so on, not
    // all men's columns first.
    for (int32_t p = 0; p < kItemResProfCount; ++p) {
        AddIntColumn(SCfgName("item_attr_res_prof%d_man", p));
        AddIntColumn(SCfgName("item_attr_res_prof%d_woman", p));
    }
    AddIntColumn("item_attr_lvreq");
    AddStrColumn("item_attr_reqpro");
    SAddIntColumns(*this, {"item_attr_candiscard", "item_attr_canexchange", "item_attr_cansell", "item_attr_dropmode",
                           "item_attr_restrictcount", "item_attr_equipbind", "item_attr_pickupbind",
                           "item_attr_usetype", "item_attr_armorset_id", "item_attr_dlg_id"});
    AddStrColumn("item_attr_inlay_desc");
    SAddIntColumns(*this, {"item_attr_flags", "item_attr_useaction"});
    SAddIntColumns(*this, "item_attr_cate_%d", 0, kItemCateCount - 1);
    for (int32_t i = 0; i < kItemRandomSkillCount; ++i) {
        AddIntColumn(SCfgName("item_random_skill_id_%d", i));
        AddIntColumn(SCfgName("item_random_skill_prob_%d", i));
    }
    SAddIntColumns(*this, {"item_attr_active_type", "item_attr_active_cnt"});
    SAddIntColumns(*this, "item_attr_active_type_%d", 0, kItemActiveCount - 1);
    SAddIntColumns(*this, "item_attr_active_val_%d", 0, kItemActiveCount - 1);
    AddIntColumn("item_attr_active_elem");
    for (int32_t i = 0; i < kItemSelectCount; ++i) {
        AddIntColumn(SCfgName("item_attr_select_type_%d", i));
        AddIntColumn(SCfgName("item_attr_select_val_%d", i));
    }
    SAddIntColumns(*this, "item_attr_upgrade_main_%d", 0, kItemUpgradeMainCount - 1);
    SAddIntColumns(*this, {"item_attr_fatigue", "item_attr_relsound", "item_random_attr_type_methord"});
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i) {
        AddIntColumn(SCfgName("item_random_attr_type_%d", i));
        AddIntColumn(SCfgName("item_random_attr_val_%d", i));
    }
    for (int32_t i = 0; i < kItemBatchRandCount; ++i) {
        AddIntColumn(SCfgName("item_attr_batch_rand_id_%d", i));
        AddIntColumn(SCfgName("item_attr_batch_rand_p_%d", i));
    }
    SAddIntColumns(*this, "item_attr_random_color_%d", 0, kItemRandomColorCount - 1);
    SAddIntColumns(*this, {"item_attr_value", "item_attr_inlay_effect_table", "item_attr_droppickstatus",
                           "item_attr_random_potency_max", "item_attr_random_potency_min",
                           "item_attr_tips_param_type", "item_attr_use_times", "item_attr_overdate_time",
                           "item_attr_reqtalent", "item_attr_user_defined_val", "item_attr_requspos"});
    AddStrColumn("item_attr_reqtalent_series");
    SAddIntColumns(*this, {"item_attr_keep_status", "item_attr_durability_display_style",
                           "item_attr_overdata_candiscard"});
    AddStrColumn("item_attr_rp_represent");
    AddIntColumn("item_attr_usebind");
    AddStrColumn("item_attr_user_defined_pack_item");
    SAddIntColumns(*this, {"item_attr_packitem_useib", "item_attr_doublerandtype"});
}

SItemRandomBatchSetCreator::SItemRandomBatchSetCreator(const char* path)
    : SItemTabCreatorOf<SItemRandomBatchSet>(path)
{
    SAddIntColumns(*this, {"item_random_batch_id", "item_random_batch_itemlvreq", "item_random_batch_vachoice_type",
                           "item_random_batch_vachoice_param", "item_random_batch_prob_min",
                           "item_random_batch_prob_max"});
    for (int32_t b = 0; b < kRandBatchAttrCount; ++b) {
        AddIntColumn(SCfgName("item_random_batch_%d_attr_type", b));
        AddIntColumn(SCfgName("item_random_batch_%d_attr_val", b));
    }
    // As in the templates, the range 0..0 adds a single status column.
    SAddIntColumns(*this, "item_random_batch_status_%d", 0, 0);
    AddStrColumn("item_random_batch_userdesc");
}

SMembershipCardCfgCreator::SMembershipCardCfgCreator()
    : SItemTabCreatorOf<SMembershipCardCfg>("./settings/item/membershipcard.txt")
{
    AddIntColumn("MembershipCard_idx");
    AddStrColumn("MembershipCard_name");
    AddIntColumn("MembershipCard_type");
    // Adds the four columns MembershipCard_desc0 to MembershipCard_desc3.
    SAddStrColumns(*this, "MembershipCard_desc%d", 0, 3);
}

// Entry i pairs with gItemTemplateCreators[i] when i < kItemTemplateTableCount, and with
// gItemRandomBatchCreators[i - kItemTemplateTableCount] after that, so the order here must follow
// both arrays. The slot is where Fetch puts the table's reader.
const SItemTemplateTableDesc kItemTemplateTables[kItemTemplateRegisteredCount] = {
    {"itemhorse", "./settings/item/horse.txt", kItemSlotHorse},
    {"itemarmorup", "./settings/item/armorup.txt", kItemSlotEquip0 + kEquipArmorUp},
    {"itemarmordown", "./settings/item/armordown.txt", kItemSlotEquip0 + kEquipArmorDown},
    {"itemhelm", "./settings/item/helm.txt", kItemSlotEquip0 + kEquipHelm},
    {"itemboot", "./settings/item/boot.txt", kItemSlotEquip0 + kEquipBoots},
    {"itemshoulder", "./settings/item/shoulder.txt", kItemSlotEquip0 + kEquipShoulder},
    {"itemmantle", "./settings/item/mantle.txt", kItemSlotEquip0 + kEquipMantle},
    {"itemearring", "./settings/item/earring.txt", kItemSlotEquip0 + kEquipEarring},
    {"itemring", "./settings/item/ring.txt", kItemSlotEquip0 + kEquipRing},
    {"itemcuff", "./settings/item/cuff.txt", kItemSlotEquip0 + kEquipCuff},
    {"itempendant", "./settings/item/pendant.txt", kItemSlotEquip0 + kEquipPendant},
    {"itemmedicine", "./settings/item/medicine.txt", kItemSlotMedicine},
    {"itemquest", "./settings/item/quest.txt", kItemSlotQuest},
    {"itemmaterial", "./settings/item/material.txt", kItemSlotMaterial},
    {"itemtarget", "./settings/item/target.txt", kItemSlotTarget},
    {"itemchest", "./settings/item/chest.txt", kItemSlotEquip0 + kEquipChest},
    {"itemtail", "./settings/item/tail.txt", kItemSlotEquip0 + kEquipTail},
    {"itemhair", "./settings/item/hair.txt", kItemSlotEquip0 + kEquipHair},
    {"itemface", "./settings/item/face.txt", kItemSlotEquip0 + kEquipFace},
    {"itemnamebound", "./settings/item/namebound.txt", kItemSlotEquip0 + kEquipNameBound},
    {"itematker", "./settings/item/val_atker.txt", kItemSlotEquip0 + kEquipValAtker},
    {"itemlifer", "./settings/item/val_lifer.txt", kItemSlotEquip0 + kEquipValLifer},
    {"itemdefender", "./settings/item/val_dfder.txt", kItemSlotEquip0 + kEquipValDefender},
    {"itemmagicer", "./settings/item/val_magier.txt", kItemSlotEquip0 + kEquipValMagicer},
    {"itemexploder", "./settings/item/val_exploder.txt", kItemSlotEquip0 + kEquipValExploder},
    {"itemexploddfder", "./settings/item/val_explodedfder.txt", kItemSlotEquip0 + kEquipValExplodDfder},
    {"itemrecover", "./settings/item/val_recover.txt", kItemSlotEquip0 + kEquipValRecover},
    {"itemprotector", "./settings/item/val_protector.txt", kItemSlotEquip0 + kEquipValProtector},
    {"itemspeeder", "./settings/item/val_speeder.txt", kItemSlotEquip0 + kEquipValSpeeder},
    {"itemstone", "./settings/item/stones.txt", kItemSlotStone},
    {"ridesit", "./settings/item/ride_sit.txt", kItemSlotEquip0 + kEquipValSit},
    {"ridedrop", "./settings/item/ride_drop.txt", kItemSlotEquip0 + kEquipValDrop},
    {"rand_itemstone", "./settings/item/randombatch/stones.txt", kItemSlotRandStone},
    {"rand_itematker", "./settings/item/randombatch/val_atker.txt", kItemSlotRandEquip0 + kEquipValAtker},
    {"rand_itemlifer", "./settings/item/randombatch/val_lifer.txt", kItemSlotRandEquip0 + kEquipValLifer},
    {"rand_itemdefender", "./settings/item/randombatch/val_dfder.txt", kItemSlotRandEquip0 + kEquipValDefender},
    {"rand_itemmagicer", "./settings/item/randombatch/val_magier.txt", kItemSlotRandEquip0 + kEquipValMagicer},
    {"rand_itemexploder", "./settings/item/randombatch/val_exploder.txt", kItemSlotRandEquip0 + kEquipValExploder},
    {"rand_itemexploddfder", "./settings/item/randombatch/val_explodedfder.txt",
     kItemSlotRandEquip0 + kEquipValExplodDfder},
    {"rand_itemrecover", "./settings/item/randombatch/val_recover.txt", kItemSlotRandEquip0 + kEquipValRecover},
    {"rand_itemprotector", "./settings/item/randombatch/val_protector.txt",
     kItemSlotRandEquip0 + kEquipValProtector},
    {"rand_itemspeeder", "./settings/item/randombatch/val_speeder.txt", kItemSlotRandEquip0 + kEquipValSpeeder},
    {"rand_ride_sit", "./settings/item/randombatch/equip_val_sit.txt", kItemSlotRandEquip0 + kEquipValSit},
    {"rand_ride_drop", "./settings/item/randombatch/equip_val_drop.txt", kItemSlotRandEquip0 + kEquipValDrop},
};

// Each declaration is made with its table's path, before any start-up code
// runs (the descriptions above are constant-initialised).
SItemTemplateCreator gItemTemplateCreators[kItemTemplateTableCount];
SItemRandomBatchSetCreator gItemRandomBatchCreators[kItemRandomBatchTableCount];
SMembershipCardCfgCreator gMembershipCardCfgCreator;

namespace {

// Gives every element its path once the arrays are built (same unit, so
// this runs after them).
const bool g_pathsSet = [] {
    // The arrays are default-constructed, and the path of each element is set here from its table
    // entry.
    for (int32_t i = 0; i < kItemTemplateTableCount; ++i)
        gItemTemplateCreators[i].SetPath(kItemTemplateTables[i].path);
    for (int32_t i = 0; i < kItemRandomBatchTableCount; ++i)
        gItemRandomBatchCreators[i].SetPath(kItemTemplateTables[kItemTemplateTableCount + i].path);
    return true;
}();

} // namespace

STabConfigCreator* SItemTemplateTableCreator(int32_t i)
{
    // The same index split as the table: templates first, then random batch sets shifted down by
    // kItemTemplateTableCount.
    if (i >= 0 && i < kItemTemplateTableCount)
        return &gItemTemplateCreators[i];
    if (i >= kItemTemplateTableCount && i < kItemTemplateRegisteredCount)
        return &gItemRandomBatchCreators[i - kItemTemplateTableCount];
    return nullptr;
}

bool SRegisterItemTemplateCfgs(ILogicCfgMgr* mgr)
{
    if (!mgr)
        return false;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        if (!mgr->Register(kItemTemplateTables[i].name, SItemTemplateTableCreator(i), 0))
            return false;
    return true;
}

// ---------------------------------------------------------------- positions

namespace {

ILogicCfg* TableOf(const SCfgRowPos& pos) { return pos.reader ? pos.reader->GetCfg() : nullptr; }

} // namespace

bool SCfgRowPos::IsValid(const SCfgRowPos& pos)
{
    // Negative rows and rows at or past the table's row count are refused, as is a position
    // without a reader.
    return pos.reader && pos.row >= 0 && pos.row < SCfgGetRowCount(TableOf(pos));
}

const char* SCfgRowPos::GetString(const SCfgRowPos& pos, int32_t column)
{
    // A null reader gives "" here and 0 in GetInt without calling the getter.
    return pos.reader ? SCfgGetStr(column, TableOf(pos), pos.row) : "";
}

int32_t SCfgRowPos::GetInt(const SCfgRowPos& pos, int32_t column)
{
    return pos.reader ? SCfgGetInt(column, TableOf(pos), pos.row) : 0;
}

int32_t SItemCfgRef::GetCol34(const SCfgRowPos& templatePos)
{
    // Reads the level requirement column of the template row.
    return SCfgRowPos::GetInt(templatePos, kItemAttrLvReq);
}

bool SItemCfgRef::IsOrdinaryKind(const SItemKind& kind)
{
    // True for equipment whose detail lies outside the closed range kEquipValAtker..kEquipValDrop;
    // detail equal to kEquipValAtker gives false.
    return kind.general == kItemGenreEquip && (kind.detail < kEquipValAtker || kind.detail > kEquipValDrop);
}

// The description is column 2 of the given row.
const char* SArmorsetQueryer::GetDesc(const SCfgRow& view) { return SCfgRow::GetStr(2, view); }

// ---------------------------------------------------------------- the index

SItemTemplateIndex::SItemTemplateIndex() = default;
SItemTemplateIndex::~SItemTemplateIndex() = default;

void SItemTemplateIndex::Clear()
{
    // The slots are only forgotten, not released; each reader's reference stays with its holder,
    // e.g. the name map passed to Fetch.
    for (ILogicCfgReader*& slot : m_slots)
        slot = nullptr;
    m_nameIndex.clear();
}

namespace {

// The registered tables in the order Fetch takes them: by slot, the
// templates (0, 2 .. 32) first, then the stones' random batches (60) and
// the equipment parts' (49 .. 59).
std::array<int32_t, kItemTemplateRegisteredCount> FetchOrder()
{
    std::array<int32_t, kItemTemplateRegisteredCount> order{};
    // -1 marks slots that no registered table uses, and take skips them.
    int32_t slotTable[kItemTemplateSlotCount];
    for (int32_t& t : slotTable)
        t = -1;
    // The table is indexed by slot, so if two entries named the same slot, the later one would
    // replace the earlier.
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        slotTable[kItemTemplateTables[i].slot] = i;
    size_t n = 0;
    // Each range is walked in slot order, and the matching table indices are appended to order.
    auto take = [&](int32_t first, int32_t last) {
        for (int32_t s = first; s <= last; ++s)
            if (slotTable[s] >= 0)
                order[n++] = slotTable[s];
    };
    take(0, kItemSlotStone);
    take(kItemSlotRandStone, kItemSlotRandStone);
    // Then the slots from kItemSlotRandEquip0 up to just below kItemSlotRandStone.
    take(kItemSlotRandEquip0, kItemSlotRandStone - 1);
    return order;
}

} // namespace

// Clear runs first, so a failure partway leaves the slots filled up to the missing table and the
// rest null.
bool SItemTemplateIndex::Fetch(ILogicCfgMgr* mgr, SCfgReaderMap* names)
{
    Clear();
    // The order depends only on the constant table, so it is built once on the first call.
    static const std::array<int32_t, kItemTemplateRegisteredCount> order = FetchOrder();
    for (int32_t i : order) {
        const SItemTemplateTableDesc& desc = kItemTemplateTables[i];
        ILogicCfgReader* reader = mgr ? mgr->GetReader(desc.name) : nullptr;
        if (!reader)
            return false;
        if (names) {
            // emplace inserts only when the name is new; otherwise the entry already in the map is
            // returned.
            auto [it, added] = names->emplace(desc.name, reader);
            if (!added) {
                // The map already holds a reader of this table: share it.
                reader->Release();
                reader = it->second;
            }
        }
        // Without a name map, every slot keeps the reader the manager handed out.
        m_slots[desc.slot] = reader;
    }
    return true;
}

void SItemTemplateIndex::BuildIndex()
{
    // Rebuilt from scratch over the template slots 0..kItemSlotStone only; the random batch slots
    // are not indexed. When two rows share a name, the later slot or row wins.
    m_nameIndex.clear();
    for (int32_t s = 0; s <= kItemSlotStone; ++s) {
        ILogicCfg* table = m_slots[s] ? m_slots[s]->GetCfg() : nullptr;
        const int32_t rows = SCfgGetRowCount(table);
        for (int32_t r = 0; r < rows; ++r) {
            const SItemKind kind{SCfgGetInt(kItemAttrGeneral, table, r), SCfgGetInt(kItemAttrDetail, table, r),
                                 SCfgGetInt(kItemAttrParticular, table, r), SCfgGetInt(kItemAttrLevel, table, r)};
            m_nameIndex[SCfgGetStr(kItemAttrName, table, r)] = kind;
        }
    }
}

SCfgRowPos SItemTemplateIndex::FindTemplate(const SItemKind& kind) const
{
    int32_t slot = -1;
    int32_t row = -1;
    // For equipment, detail picks the slot and particular is the row from 1: {equipment, 2, 5, x}
    // gives slot kItemSlotEquip0 + 2, row 4.
    if (kind.general == kItemGenreEquip) {
        // The unsigned cast turns a negative detail into a large value, so one comparison rejects
        // both ends.
        if (static_cast<uint32_t>(kind.detail) < static_cast<uint32_t>(kEquipDetailNum) && kind.particular >= 1) {
            slot = kItemSlotEquip0 + kind.detail;
            row = kind.particular - 1;
        }
    } else if (kind.general >= kItemGenreMedicine && kind.general <= kItemGenreStone && kind.detail >= 1) {
        static constexpr int32_t kSlotOfGenre[] = {-1, kItemSlotMedicine, kItemSlotMaterial, kItemSlotQuest,
                                                   kItemSlotTarget, kItemSlotHorse, kItemSlotStone};
        slot = kSlotOfGenre[kind.general];
        row = kind.detail - 1;
    }
    // Kinds matching neither branch give the default position, which has no reader.
    if (slot < 0)
        return {};
    const SCfgRowPos pos{row, m_slots[slot]};
    // The row is also checked against the slot's loaded table, so a row past its end, or an empty
    // slot, gives the default position.
    return SCfgRowPos::IsValid(pos) ? pos : SCfgRowPos{};
}

SItemTemplateIndex& SGetItemTemplateIndex() { return SGetClientCfgList().m_itemTemplates; }

ILogicCfg* SGetItemTableByKind(const SItemTemplateIndex& index, const SItemKind& kind)
{
    int32_t slot = -1;
    // Equipment detail picks the random equipment slot and any stone kind the single random stone
    // slot; other kinds leave slot at -1, which is handed to Slot as it is.
    if (kind.general == kItemGenreEquip && kind.detail >= 0 && kind.detail < kEquipDetailNum)
        slot = kItemSlotRandEquip0 + kind.detail;
    else if (kind.general == kItemGenreStone)
        slot = kItemSlotRandStone;
    ILogicCfgReader* reader = index.Slot(slot);
    return reader ? reader->GetCfg() : nullptr;
}

ILogicCfg* SGetItemTableByKind(const SItemKind& kind) { return SGetItemTableByKind(SGetItemTemplateIndex(), kind); }
