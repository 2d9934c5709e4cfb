#pragma once
// The item tables of the item object's tests: one weapon with random
// attributes and batches, stones for its slots, the batch table, statuses,
// inlay effect rules and an "itemcfg.ini". The numbers are chosen so that
// every derived value can be worked out by hand (see the tests).

#include <string>
#include <vector>

#include "config/item_settings.h"
#include "config/item_templates.h"
#include "tests/logic/item/item_world.h"

namespace itemtest {

// Kinds of the fixture.
inline constexpr SItemKind kBlade{0, 16, 1, 1};     // weapon, random attributes by roll
inline constexpr SItemKind kPlainBlade{0, 16, 2, 1}; // weapon, fixed random attributes
inline constexpr SItemKind kRobe{0, 2, 1, 1};       // ordinary equipment
inline constexpr SItemKind kStoneA{6, 1, 0, 0};     // quality 4, level 3 for inlay effects
inline constexpr SItemKind kStoneB{6, 2, 0, 0};     // quality 2, level 0
inline constexpr SItemKind kStoneC{6, 3, 0, 0};     // quality 1, level 2
inline constexpr SItemKind kTaskNote{3, 1, 0, 1};   // a task item of level 1
inline constexpr SItemKind kHerb{1, 1, 0, 0};       // stacks to 20

// Batches of the weapon when none is given: 0 certain with id 1, 1 left to
// chance, 2 certain without an id, the others by the colour's settings.
inline void AddDefaultBatches(Cells& row)
{
    for (int k = 0; k < 10; ++k) {
        row[kItemAttrBatchRandP0 + 2 * k] = k == 0 || k == 2 ? "1000" : k == 1 ? "500" : "0";
        row[kItemAttrBatchRandId0 + 2 * k] = k == 0 ? "1" : "0";
    }
}

inline Cells BladeRow()
{
    Cells row = {{kItemAttrName, "Blade"},
            {kItemAttrGeneral, "0"},
            {kItemAttrDetail, "16"},
            {kItemAttrParticular, "1"},
            {kItemAttrLevel, "1"},
            {kItemAttrColor, "2"},
            {kItemAttrQuality, "3"},
            {kItemAttrSellPrice, "40"},
            {kItemAttrStack, "1"},
            {kItemAttrDurability, "100"},
            {kItemAttrStatus0, "2"},
            {kItemAttrLvReq, "30"},
            {kItemRandomAttrTypeMethod, "1"},
            {kItemRandomAttrType0, "10"},
            {kItemRandomAttrVal0, "200"},
            {kItemRandomAttrType0 + 2, "11"},
            {kItemRandomAttrVal0 + 2, "50"},
            {kItemRandomAttrType0 + 4, "12"},
            {kItemRandomAttrVal0 + 4, "7"},
            {kItemRandomAttrType0 + 6, "-1"},
            {kItemRandomAttrType0 + 8, "-1"},
            {kItemAttrSelectType0, "10"},
            {kItemAttrSelectVal0, "15"},
            {kItemRandomSkillProb0, "1000"},
            {kItemRandomSkillProb0 + 2, "0"},
            {kItemRandomSkillProb0 + 4, "1000"},
            {kItemAttrValue, "1000"},
            {kItemAttrInlayEffectTable, "1"},
            {kItemAttrUseTimes, "0"}};
    AddDefaultBatches(row);
    return row;
}

inline Cells PlainBladeRow()
{
    Cells row = BladeRow();
    row[kItemAttrName] = "Plain blade";
    row[kItemAttrParticular] = "2";
    row[kItemRandomAttrTypeMethod] = "0";
    return row;
}

inline Cells RobeRow()
{
    return {{kItemAttrName, "Robe"},       {kItemAttrGeneral, "0"},       {kItemAttrDetail, "2"},
            {kItemAttrParticular, "1"},    {kItemAttrLevel, "1"},         {kItemAttrColor, "6"},
            {kItemAttrStack, "0"},         {kItemAttrDurability, "50"},   {kItemAttrLvReq, "5"},
            {kItemRandomAttrTypeMethod, "0"}, {kItemRandomAttrType0, "10"}, {kItemRandomAttrVal0, "9"},
            {kItemAttrUseTimes, "3"},      {kItemAttrOverdateTime, "600"}};
}

inline Cells StoneRow(int detail, int quality, int level, int colour)
{
    return {{kItemAttrName, "Stone " + std::to_string(detail)},
            {kItemAttrGeneral, "6"},
            {kItemAttrDetail, std::to_string(detail)},
            {kItemAttrParticular, "0"},
            {kItemAttrLevel, "0"},
            {kItemAttrColor, std::to_string(colour)},
            {kItemAttrQuality, std::to_string(quality)},
            {kItemAttrStack, "1"},
            {kItemAttrUserDefinedVal, std::to_string(level)},
            {kItemRandomAttrTypeMethod, "0"},
            {kItemRandomAttrType0, "10"},
            {kItemRandomAttrVal0, "8"}};
}

// Batch rows, id = row + 1:
//   1: fixed values, type 10 = 40 and type 11 = 10, status 3
//   2: by level requirement: 50 x "item_attr_lvreq" / 100, type 12
//   3: an unknown value kind: always 0
inline std::vector<Cells> BladeBatchRows()
{
    auto row = [](const char* id, const char* choice, const char* param, std::vector<std::string> types,
                  std::vector<std::string> vals, const char* status) {
        Cells c{{kRandBatchId, id},
                {kRandBatchVaChoiceType, choice},
                {kRandBatchVaChoiceParam, param},
                {kRandBatchStatus0, status},
                {kRandBatchUserDesc, "+%d of %d"}};
        for (int j = 0; j < 5; ++j) {
            c[kRandBatchAttrType0 + 2 * j] = types[static_cast<size_t>(j)];
            c[kRandBatchAttrVal0 + 2 * j] = vals[static_cast<size_t>(j)];
        }
        return c;
    };
    return {row("1", "0", "0", {"10", "11", "-1", "-1", "-1"}, {"40", "10", "0", "0", "0"}, "3"),
            row("2", "1", "50", {"12", "-1", "-1", "-1", "-1"}, {"0", "0", "0", "0", "0"}, "-1"),
            row("3", "7", "0", {"-1", "-1", "-1", "-1", "-1"}, {"9", "9", "9", "9", "9"}, "0")};
}

// "itemcfg.ini": colour c has the quality factor 100 + 10c and the batch
// affect 2c; weapons open up to 9 slots; value entries 0 (type 10, by 50 %),
// 1 (type 11, by level requirement x 20 %) and 2 (type 12, a kind that adds
// nothing); no key 52.
inline IniKeys FixtureItemCfg()
{
    IniKeys k;
    for (int c = 0; c < 6; ++c) {
        k[{kItemCfgCommonVar, kItemRandomQualityGenParam0 + c}] = std::to_string(100 + 10 * c);
        k[{kItemCfgAffectRandom, c}] = std::to_string(2 * c);
    }
    k[{kItemCfgCommonVar, kItemRandomBasePDef}] = "80";
    k[{kItemCfgCommonVar, kItemUnbindCntLmt}] = "5";
    k[{kItemCfgStrVar, kItemDegradeSound}] = "degrade.wav";
    k[{kItemCfgCreateSlot, kItemArmsCreateSlotLmt}] = "9";
    k[{kItemCfgValidAttrId, 0}] = "2";
    for (int b = 0; b < 10; ++b)
        k[{kItemCfgRandBatch, SItemRandBatchKey(2, b)}] = b == 3 ? "1000" : "0";
    const char* entries[3][3] = {{"10", "0", "50"}, {"11", "1", "20"}, {"12", "5", "99"}};
    for (int i = 0; i < 3; ++i) {
        k[{kItemCfgValueSettings, SItemValAttrTypeKey(i)}] = entries[i][0];
        k[{kItemCfgValueSettings, SItemValTypeKey(i)}] = entries[i][1];
        k[{kItemCfgValueSettings, SItemValValueKey(i)}] = entries[i][2];
    }
    return k;
}

// Inlay effect rules, id = row + 1:
//   1: a stone of kind 6,1 and a stone of quality 4; statuses 11..15
//   2: a stone of kind 6,9 (none in the fixture); status 99
//   3: a stone of kind 6,3; status 21 at level 1 only
inline std::vector<Cells> InlayEffectRows()
{
    return {{{kInlayEffectRuleId, "1"},
             {kInlayEffectStone0, "6|1|-1|-1|-1|-1|-1|-1|-1"},
             {kInlayEffectStone0 + 1, "-1|-1|-1|-1|-1|4|-1|-1|-1"},
             {kInlayEffectStatusId0, "11"},
             {kInlayEffectStatusId0 + 1, "12"},
             {kInlayEffectStatusId0 + 2, "13"},
             {kInlayEffectStatusId0 + 3, "14"},
             {kInlayEffectStatusId0 + 4, "15"}},
            {{kInlayEffectRuleId, "2"}, {kInlayEffectStone0, "6|9|-1|-1|-1|-1|-1|-1|-1"}, {kInlayEffectStatusId0, "99"}},
            {{kInlayEffectRuleId, "3"}, {kInlayEffectStone0, "6|3|-1|-1|-1|-1|-1|-1|-1"}, {kInlayEffectStatusId0, "21"}}};
}

// Statuses 1, 2, 3 worth 5, 7 and 11.
inline std::vector<Cells> StatusRows()
{
    return {{{kStatusId, "1"}, {kStatusValue, "5"}},
            {{kStatusId, "2"}, {kStatusValue, "7"}},
            {{kStatusId, "3"}, {kStatusValue, "11"}}};
}

inline ItemTables FixtureTables()
{
    ItemTables t;
    t.templates["itematker"] = {BladeRow(), PlainBladeRow()};
    t.templates["itemarmorup"] = {RobeRow()};
    t.templates["rand_itematker"] = BladeBatchRows();
    t.templates["itemstone"] = {StoneRow(1, 4, 3, 1), StoneRow(2, 2, 0, 1), StoneRow(3, 1, 2, 1)};
    t.templates["itemquest"] = {{{kItemAttrName, "Note"}, {kItemAttrGeneral, "3"}, {kItemAttrDetail, "1"},
                                 {kItemAttrParticular, "0"}, {kItemAttrLevel, "1"}, {kItemAttrColor, "0"},
                                 {kItemAttrStack, "50"}}};
    t.templates["itemmedicine"] = {{{kItemAttrName, "Herb"}, {kItemAttrGeneral, "1"}, {kItemAttrDetail, "1"},
                                    {kItemAttrParticular, "0"}, {kItemAttrLevel, "0"}, {kItemAttrColor, "0"},
                                    {kItemAttrStack, "20"}}};
    t.itemCfg = FixtureItemCfg();
    t.statuses = StatusRows();
    t.inlayEffects = InlayEffectRows();
    t.inlayEffectList = {1, 2, 3};
    return t;
}

} // namespace itemtest
