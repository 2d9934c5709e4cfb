// Items as the scripts reach them through client_all: template cells and
// what an item without a template gives, the fixed answers, the ranges of
// positions and indexes, the value cache, the kinds told by genre and
// particular, the profession and talent questions with hostile arguments,
// expiry against the server clock, and the walk over a pack item's content
// with the shared pack description item.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/client_core.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "luaapi/client_all.h"
#include "sys/clock.h"
#include "tests/logic/item/item_query_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tolua++.h"
#include "world/status/status.h"

namespace {

using itemqtest::KindRow;
using itemtest::Cells;

constexpr SItemKind kHelm{0, kEquipHelm, 1, 1};
constexpr SItemKind kAtker{0, kEquipValAtker, 1, 1};
constexpr SItemKind kNote{3, 1, 0, 1};     // a task item of level 1
constexpr SItemKind kLetter{3, 2, 0, 2};   // a task item of level 2 (the next row)
constexpr SItemKind kHerb{1, 1, 0, 0};

class ItemBind : public itemqtest::ItemQueryWorld {
protected:
    void SetUp() override
    {
        ItemQueryWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
    }

    // The helm's template: every cell the bindings read themselves.
    static Cells HelmCells()
    {
        return {{kItemAttrIntro, "A helm"},
                {kItemAttrQuality, "4"},
                {kItemAttrSellPrice, "120"},
                {kItemAttrStack, "1"},
                {kItemAttrGroup, "7"},
                {kItemAttrCdTime, "1500"},
                {kItemAttrFigurePart, "3"},
                {kItemAttrLvReq, "30"},
                {kItemAttrDropMode, "2"},
                {kItemAttrRestrictCount, "9"},
                {kItemAttrDlgId, "-1"},
                {kItemAttrActiveCnt, "2"},
                {kItemAttrActiveType0, "11"},
                {kItemAttrActiveType0 + 4, "15"},
                {kItemAttrFatigue, "6"},
                {kItemAttrTipsParamType, "8"},
                {kItemAttrOverdateTime, "3600"},
                {kItemAttrReqUsPos, "12"},
                {kItemAttrDurabilityDisplayStyle, "1"},
                {kItemAttrOverdataCanDiscard, "-1"},
                {kItemAttrPackItemUseIb, "50"},
                {kItemAttrDoubleRandType, "2"}};
    }

    void Publish(void* object, const char* name)
    {
        tolua_pushusertype(L(), object, "SItem");
        lua_setglobal(L(), name);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

// Template cells read on the spot; an item without a template gives 0 (or
// "") for each, and a stored -1 reads unsigned where the result is.
TEST_F(ItemBind, TemplateCellsAndTheItemWithoutTemplate)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    Publish(&Make(kHelm), "it");
    SItem bare;
    Publish(&bare, "bare");
    const struct {
        const char* call;
        const char* helm;
        const char* none;
    } cases[] = {
        {"GetItemQuality()", "4", "0"},
        {"CanOverdataDiscard()", "4294967295", "0"},
        {"GetDeathDropType()", "2", "0"},
        {"GetRestrictCount()", "9", "0"},
        {"GetDlgId()", "4294967295", "0"},
        {"GetMaxStackCount()", "1", "0"},
        {"GetSellPrice()", "120", "0"},
        {"GetIntro()", "A helm", ""},
        {"GetGroup()", "7", "0"},
        {"GetCDTime()", "1500", "0"},
        {"GetDurStyle()", "1", "0"},
        {"GetLevelRequirementFromTemplate()", "30", "0"},
        {"GetActivateAttrCnt()", "2", "0"},
        {"GetUpgradeAttrCnt()", "2", "0"},
        {"GetFeedAttrCnt()", "2", "0"},
        {"GetOverDateLeftTime()", "3600", "0"},
        {"GetTipsParamType()", "8", "0"},
        {"GetGuidShortcut()", "12", "0"},
        {"GetResType()", "3", "0"},
        {"GetUseItemCostIB()", "50", "0"},
        {"GetDoubleRandType()", "2", "0"},
        {"GetStoneRuleIdx()", "6", "0"},
        {"GetFeedAttrType(0)", "11", "0"},
        {"GetFeedAttrType(4)", "15", "0"},
        // Outside the five active types, with or without a template.
        {"GetFeedAttrType(5)", "-1", "-1"},
        {"GetFeedAttrType(-1)", "-1", "-1"},
        {"GetActivateAttrType(0)", "11", "0"},
        {"GetUpgradeAttrType(4)", "15", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(std::string("return it:") + c.call), c.helm) << c.call;
        EXPECT_EQ(Eval(std::string("return bare:") + c.call), c.none) << "without template: " << c.call;
    }
}

// The questions with fixed answers give them for every item.
TEST_F(ItemBind, FixedAnswersForEveryItem)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    Publish(&Make(kHelm), "it");
    SItem bare;
    Publish(&bare, "bare");
    const std::string calls =
        "o:GetMaxBasicStatusCount(), o:GetMaxInlayStatusCount(), o:GetMaxInlayArrangeStatusNum(), o:IsIdentified(7), "
        "o:CanRoll(), o:IsType(1, 2, 3, 4), o:GetCurActivateAttrVal(0), o:GetFeedMoney(1), o:GetFeedIB(1), "
        "o:GetCurFeedAttrVal(0), o:GetModAttr(1), o:GetUpgradeAttrModVal(0), o:GetSelectableAttrCnt(), "
        "o:GetMaxRandomBatchAttrCnt(0), o:GetPotencyAttrCnt(), o:GetMaxRandomBatchCnt(), o:GetDescInlayStatus(0), "
        "o:GetDescInlayStatus(0, 1)";
    for (const char* who : {"it", "bare"})
        EXPECT_EQ(Eval("local o = " + std::string(who) + " return " + calls),
                  "1|1|1|1|1|0|0|0|0|0|0|0|3|5|5|10|nil|nil")
            << who;
}

// Positions and indexes are tested before any array is read.
TEST_F(ItemBind, PositionsOutsideTheirRanges)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    SItem& helm = Make(kHelm);
    for (int32_t g = 1; g <= kItemUpgradeGradeCount; ++g)
        helm.fields[kItemFldUpgradeGain1 + g - 1] = 100 + g;
    helm.batches[9] = {3, 50};
    helm.batchVals[9][4] = 77;
    helm.resetBatches[0] = {2, 10};
    helm.resetBatchVals[0][0] = 33;
    helm.resetFlags = 0x7;
    helm.inlayArrangeStatus[0] = 21;
    helm.inlayArrangeStatus[4] = 25;
    std::snprintf(helm.inlayArrangeDesc, sizeof helm.inlayArrangeDesc, "%s", "three reds");
    Publish(&helm, "it");
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"it:GetRandomAttrType(-1), it:GetRandomAttrVal(-1), it:GetRandomAttrVal(-1, 1)", "-1|-1|-1"},
        {"it:IsResetType(-1), it:IsResetType(0), it:IsResetType(2), it:IsResetType(3)", "0|1|1|0"},
        {"it:GetRandomBatchUserDesc(10), it:GetRandomBatchUserDesc(-1)", "nil|nil"},
        {"it:GetResetBatchUserDesc(-1), it:GetResetBatchUserDesc(10)", "nil|nil"},
        {"it:GetUpgradeLvAttrP(0), it:GetUpgradeLvAttrP(1), it:GetUpgradeLvAttrP(24), it:GetUpgradeLvAttrP(25)",
         "0|101|124|0"},
        {"it:IsRandomBatchValid(9), it:IsRandomBatchValid(0), it:IsRandomBatchValid(10), it:IsRandomBatchValid(-1)",
         "1|0|0|0"},
        {"it:GetRandomBatchAttrVal(9, 4), it:GetRandomBatchAttrVal(9, 5), it:GetRandomBatchAttrVal(10, 0), "
         "it:GetRandomBatchAttrVal(-1, 0)",
         "77|0|0|0"},
        {"it:IsResetBatchValid(0), it:IsResetBatchValid(1), it:IsResetBatchValid(10)", "1|0|0"},
        {"it:GetResetBatchAttrVal(0, 0), it:GetResetBatchAttrVal(0, -1), it:GetResetBatchAttrVal(10, 0)", "33|0|0"},
        // A position of an empty batch, and a batch id that no row has.
        {"it:GetRandomBatchAttrFullVal(0), it:GetRandomBatchAttrFullVal(10), it:GetRandomBatchAttrFullVal(9, 5)",
         "0|0|0"},
        {"it:GetBatchAttrFullVal(0, 0)", "0"},
        {"it:GetInlayArrangeStatusID(), it:GetInlayArrangeStatusID(4), it:GetInlayArrangeStatusID(5), "
         "it:GetInlayArrangeStatusID(-1)",
         "21|25|0|0"},
        {"it:GetDescInlayArrangeStatus(1), it:GetDescInlayArrangeStatus(5), it:GetDescInlayArrangeStatus(-1)",
         "nil|nil|nil"},
        {"it:GetInlayArrangeDesc()", "three reds"},
        {"it:GetDescInlayItem(), it:GetDescInlayItem(99), it:GetInlayStoneByIdx(-1)", "nil|nil|nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.code), c.want) << c.code;
}

// A batch position names the batch id stored there; GetBatchAttrFullVal
// takes the id itself.
TEST_F(ItemBind, BatchPositionsAndBatchIds)
{
    Build(itemtest::FixtureTables());
    SItem& blade = Make(itemtest::kBlade);
    blade.batches[0] = {2, 100};
    blade.batches[2] = {1, 50};
    Publish(&blade, "it");
    const int32_t first = blade.GetBatchAttrFullVal(1, 0);
    const int32_t second = blade.GetBatchAttrFullVal(1, 1);
    ASSERT_NE(first, 0);
    ASSERT_NE(first, second);
    EXPECT_EQ(Eval("return it:GetRandomBatchAttrFullVal(2), it:GetRandomBatchAttrFullVal(2, 1), "
                   "it:GetBatchAttrFullVal(1, 0), it:GetRandomBatchAttrFullVal(1)"),
              std::to_string(first) + "|" + std::to_string(second) + "|" + std::to_string(first) + "|0");
    EXPECT_EQ(Eval("return it:IsRandomBatchValid(2), it:IsRandomBatchValid(1)"), "1|0");
}

// The arrangement status comes back as the one shared description status.
TEST_F(ItemBind, ArrangementStatusIsTheSharedDescription)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    SItem& helm = Make(kHelm);
    helm.inlayArrangeStatus[0] = 21;
    helm.inlayArrangeStatus[3] = 24;
    Publish(&helm, "it");
    ASSERT_EQ(Eval("a = it:GetDescInlayArrangeStatus() b = it:GetDescInlayArrangeStatus(3) return rawequal(a, b) and 1 or 0"),
              "1");
    lua_getglobal(L(), "a");
    const auto* status = static_cast<SStatus*>(tolua_tousertype(L(), -1, nullptr));
    lua_pop(L(), 1);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->templateId, 24);
    // An id beyond the signed range describes nothing.
    helm.inlayArrangeStatus[1] = 0x80000000u;
    EXPECT_EQ(Eval("return it:GetDescInlayArrangeStatus(1), it:GetInlayArrangeStatusID(1)"), "nil|2147483648");
}

// SetColor keeps 0 to 5; the bind mark changes only the item.
TEST_F(ItemBind, ColourAndBindMark)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    Publish(&Make(kHelm), "it");
    const struct {
        int colour;
        const char* after;
    } cases[] = {{3, "3"}, {6, "3"}, {-1, "3"}, {0, "0"}, {5, "5"}, {2147483647, "5"}};
    for (const auto& c : cases)
        EXPECT_EQ(Eval("it:SetColor(" + std::to_string(c.colour) + ") return it:GetColor()"), c.after) << c.colour;
    EXPECT_EQ(Eval("it:ChgBind(-1) return it:IsBind()"), "4294967295");
    EXPECT_EQ(Eval("it:ChgBind(0) return it:IsBind()"), "0");
}

// The value is computed while the cache reads -1, and kept afterwards.
TEST_F(ItemBind, ValueComputedOnceAndKept)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    SItem& helm = Make(kHelm);
    Publish(&helm, "it");
    const int32_t computed = helm.GetValue();
    helm.valueCache = -1;
    EXPECT_EQ(Eval("return it:GetValue()"), std::to_string(computed));
    EXPECT_EQ(helm.valueCache, computed);
    // A kept value is not computed again.
    helm.valueCache = 4321;
    EXPECT_EQ(Eval("return it:GetValue(), it:GetValue()"), "4321|4321");
}

// Flags and stored fields read as the scripts compare them: 1 or 0.
TEST_F(ItemBind, StoredFieldsAndFlagBits)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    SItem& helm = Make(kHelm);
    Publish(&helm, "it");
    const struct {
        int32_t flags, lockCount, durability;
        const char* want;   // IsActivated, IsGainByCostIB, IsInheritBatch, IsBeInheritBatch, IsLocked, IsBroken
    } cases[] = {
        {0, 0, 0, "0|0|0|0|0|1"},
        {kItemFlagActivated, 1, 5, "1|0|0|0|1|0"},
        {kItemFlagGainByCostIB | kItemFlagInheritBatch, -3, -1, "0|1|1|0|0|0"},
        {kItemFlagBeInheritBatch | 0x08, 2147483647, 1, "0|0|0|1|1|0"},
    };
    for (const auto& c : cases) {
        helm.fields[kItemFldFlags] = c.flags;
        helm.fields[kItemFldLockCount] = c.lockCount;
        helm.fields[kItemFldDurability] = c.durability;
        EXPECT_EQ(Eval("return it:IsActivated(), it:IsGainByCostIB(), it:IsInheritBatch(), it:IsBeInheritBatch(), "
                       "it:IsLocked(), it:IsBroken()"),
                  c.want)
            << c.flags;
    }
    // Offline time shares the durability fields; its limit reads unsigned.
    helm.fields[kItemFldDurability] = 70;
    helm.fields[kItemFldMaxDurability] = -1;
    EXPECT_EQ(Eval("return it:GetContainOfflineTime(), it:GetDurability(), it:GetContainOfflineTimeUpLimit(), "
                   "it:GetMaxDurability()"),
              "70|70|4294967295|-1");
}

// What the genre, detail type, particular and level tell.
TEST_F(ItemBind, KindsByGenreAndParticular)
{
    const std::string calls =
        "it:IsEquip(), it:IsDress(), it:GetEquipPartType(), it:IsUpgradeStone(), it:IsGemStone(), "
        "it:IsUninlayRune(), it:IsCreateSlotChisel(), it:IsResetValuable(), it:IsUnbindStone(), "
        "it:IsCrtSkillItem(), it:IsRideSkillItem(), it:IsStoneCompound(), it:IsInheritRund(3), "
        "it:GetResetValuableFunc(), it:IsShowRangeVal(), it:IsShowMaxAppendVal(), it:GetActiveElem()";
    const struct {
        SItemKind kind;
        const char* want;
    } cases[] = {
        // A dress hides its maximum appended value.
        {kHelm, "1|1|1|0|0|0|0|0|0|0|0|0|0|-1|1|0|-1"},
        // An attribute part is no dress; its active element counts.
        {kAtker, "1|0|17|0|0|0|0|0|0|0|0|0|0|-1|1|1|9"},
        {{2, 1, 4, 0}, "0|0|-1|1|0|0|0|0|0|0|0|0|0|-1|1|1|-1"},
        {{2, 1, 1, 0}, "0|0|-1|0|1|0|0|0|0|0|0|0|0|-1|0|0|-1"},
        {{2, 1, 2, 0}, "0|0|-1|0|0|1|0|0|0|0|0|0|0|-1|1|1|-1"},
        {{2, 1, 7, 0}, "0|0|-1|0|0|0|1|0|0|0|0|0|0|-1|1|1|-1"},
        {{2, 1, 5, 8}, "0|0|-1|0|0|0|0|1|0|0|0|0|0|8|1|1|-1"},
        {{2, 1, 9, 0}, "0|0|-1|0|0|0|0|0|1|0|0|0|0|-1|1|1|-1"},
        {{2, 1, 6, 0}, "0|0|-1|0|0|0|0|0|0|1|0|0|0|-1|1|1|-1"},
        {{2, 1, 10, 0}, "0|0|-1|0|0|0|0|0|0|0|1|0|0|-1|1|1|-1"},
        {{2, 1, 12, 0}, "0|0|-1|0|0|0|0|0|0|0|0|1|0|-1|1|1|-1"},
        {{2, 1, 3, 3}, "0|0|-1|0|0|0|0|0|0|0|0|0|1|-1|1|1|-1"},
        {{2, 1, 3, 4}, "0|0|-1|0|0|0|0|0|0|0|0|0|0|-1|1|1|-1"},
        // The same particulars outside the materials mean nothing.
        {{1, 1, 4, 0}, "0|0|-1|0|0|0|0|0|0|0|0|0|0|-1|1|1|-1"},
    };
    for (const auto& c : cases) {
        SItem item;
        item.kind = c.kind;
        item.activeElem = 9;
        Publish(&item, "it");
        EXPECT_EQ(Eval("return " + calls), c.want)
            << c.kind.general << "," << c.kind.detail << "," << c.kind.particular << "," << c.kind.level;
    }
}

// Professions outside 0 to 4 and a nil player never index anything.
TEST_F(ItemBind, ProfessionsAndNilPlayers)
{
    const struct {
        const char* requirement;
        const char* want;   // IsMatchProfRequire 0, 1, 2, 4, 9, -1, 2147483647; HasProfRequire
    } cases[] = {
        {"1.0.1.0", "1|0|1|0|0|0|0|1"},
        {"1.1.1.1", "1|1|1|0|0|0|0|0"},
        // Allowing every profession still says no to one that is none.
        {"2.1.1.1", "1|1|1|1|0|0|0|0"},
    };
    for (const auto& c : cases) {
        Cells cells = HelmCells();
        cells[kItemAttrReqPro] = c.requirement;
        cells[kItemAttrReqTalentSeries] = "1,2";
        Build({{"itemhelm", {KindRow(kHelm, cells)}}});
        Publish(&Make(kHelm), "it");
        EXPECT_EQ(Eval("return it:IsMatchProfRequire(0), it:IsMatchProfRequire(1), it:IsMatchProfRequire(2), "
                       "it:IsMatchProfRequire(4), it:IsMatchProfRequire(9), it:IsMatchProfRequire(-1), "
                       "it:IsMatchProfRequire(2147483647), it:HasProfRequire()"),
                  c.want)
            << c.requirement;
        // A nil player answers without looking at a player.
        EXPECT_EQ(Eval("return it:IsPersuiting(nil), it:IsMatchTalentRequirement(nil)"), "0|0") << c.requirement;
    }
}

// Expiry against the server clock, compared unsigned; 0 never expires.
TEST_F(ItemBind, ExpiryAgainstTheServerClock)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    SItem& helm = Make(kHelm);
    Publish(&helm, "it");
    const uint32_t now = SSvrUnixTimeStamp();
    ASSERT_GT(now, 1u);
    const struct {
        uint32_t expiry;
        const char* want;
    } cases[] = {
        {0, "0"}, {now - 1, "1"}, {now, "0"}, {now + 1, "0"}, {0xFFFFFFFFu, "0"}, {1, "1"},
    };
    for (const auto& c : cases) {
        helm.fields[kItemFldExpiry] = static_cast<int32_t>(c.expiry);
        EXPECT_EQ(Eval("return it:IsOverdate()"), c.want) << c.expiry;
    }
}

// Settings of the item configuration file.
TEST_F(ItemBind, SettingsOfTheItemFile)
{
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}}, {{{kItemCfgCommonVar, kItemUpgradeFullibCost}, "250"}});
    Publish(&Make(kHelm), "it");
    EXPECT_EQ(Eval("return it:GetFullProbCostIB(), it:GetUnBindCntLmt()"), "250|5");
    Build({{"itemhelm", {KindRow(kHelm, HelmCells())}}});
    Publish(&Make(kHelm), "it");
    EXPECT_EQ(Eval("return it:GetFullProbCostIB()"), "-1");
}

// A task item of level 1 stacks nowhere, yet buys by 20.
TEST_F(ItemBind, StackOfATaskItem)
{
    Build({{"itemquest", {KindRow(kNote, {{kItemAttrStack, "50"}, {kItemAttrName, "Note"}}),
                          KindRow(kLetter, {{kItemAttrStack, "50"}, {kItemAttrName, "Letter"}})}}});
    Publish(&Make(kNote), "note");
    Publish(&Make(kLetter), "letter");
    EXPECT_EQ(Eval("return note:GetMaxStackCount(), note:GetMaxBuyCont(), letter:GetMaxStackCount()"), "0|20|50");
    EXPECT_EQ(Eval("return note:GetDegradeGain() == note:GetDegradeGain(1) and 1 or 0"), "1");
}

// The content walk: nil before it begins; each entry on the one pack
// description item, counted by its kind; an entry without template is
// passed over as nil and the walk goes on.
TEST_F(ItemBind, PackContentWalk)
{
    Build({{"itemquest", {KindRow(kNote, {{kItemAttrStack, "50"}, {kItemAttrName, "Note"}}),
                          KindRow(kLetter, {{kItemAttrStack, "50"}, {kItemAttrName, "Letter"}})}},
           {"itemmedicine", {KindRow(kHerb, {{kItemAttrStack, "20"}, {kItemAttrName, "Herb"}}),
                             KindRow({1, 2, 0, 0}, {{kItemAttrStack, "0"}})}}});
    SItem& pack = Make(kHerb);
    pack.contents = {{3, 1, 0, 1, 7, 0},  {3, 2, 0, 2, 70, 1}, {1, 1, 0, 0, 70000, 0},
                     {9, 9, 9, 9, 5, 0},  {1, 2, 0, 0, 9, 1},  {1, 1, 0, 0, -3, 0}};
    pack.packIter = SIZE_MAX;
    Publish(&pack, "pack");
    EXPECT_EQ(Eval("return pack:IsPackItem(), pack:GetPackItemNum(), pack:NextPackItemIter()"), "1|6|nil");
    EXPECT_EQ(Eval("pack:BeginPackItemIter() local out = {} local first = pack:NextPackItemIter() "
                   "out[1] = first:GetItemCount() .. '/' .. first:IsBind() "
                   "for i = 2, 7 do local it = pack:NextPackItemIter() "
                   "  out[i] = it and (it:GetItemCount() .. '/' .. it:IsBind() .. (rawequal(it, first) and '' or '!'))"
                   "       or 'nil' end "
                   "return table.concat(out, ' ')"),
              "1/0 50/1 20/0 nil 1/1 -3/0 nil");
    EXPECT_EQ(Eval("pack:BeginPackItemIter() return pack:NextPackItemIter():GetLevel()"), "1");
    SItem empty;
    Publish(&empty, "empty");
    EXPECT_EQ(Eval("empty:BeginPackItemIter() return empty:IsPackItem(), empty:NextPackItemIter()"), "0|nil");
}

} // namespace
