#pragma once
// The local player with a compound shop: the rule table, shop 1 with its
// rows in entry order, and the item kinds of the list fixture plus upgrade
// stones of two grades and a second equipment item. Requests are
// recorded; events logged as in the list fixture.
//
// Rules by id:
//   1  two potions needed (condition 1), a herb optional
//   2  a robe as source, one potion needed
//   3  like 1, every laid item must match a filter (perfect match)
//   4  a herb of count 0 only (no counted material)
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/cfg_list.h"
#include "config/item_compound_tables.h"
#include "item/compound.h"
#include "player/player.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace cmptest {

using itemtest::Cells;
using listtest::Events;
using listtest::kHerb;
using listtest::kNote;
using listtest::kPotion;
using listtest::kRobe;

inline constexpr SItemKind kStone1{2, 1, 4, 0};   // upgrade stone, grade 1
inline constexpr SItemKind kStone2{2, 2, 4, 0};   // upgrade stone, grade 2
inline constexpr SItemKind kHat{0, 1, 1, 1};      // a second equipment item

inline const std::string kPotions = "1|3|0|0|2|-1|-1|-1|-1";
inline const std::string kOnePotion = "1|3|0|0|1|-1|-1|-1|-1";
inline const std::string kAnyHerb = "1|1|0|0|1|-1|-1|-1|-1";

inline Cells RuleRow(int id, std::string source, std::vector<std::pair<std::string, int>> materials, int perfect)
{
    Cells row{{kCompoundRuleId, std::to_string(id)},
              {kCompoundRuleType, "1"},
              {kCompoundRuleSubType, std::to_string(10 + id)},
              {kCompoundRuleSrcItem, std::move(source)},
              {kCompoundRuleIsPerfectMatch, std::to_string(perfect)},
              {kCompoundRuleDesc, "rule" + std::to_string(id)}};
    for (size_t k = 0; k < materials.size(); ++k) {
        row[kCompoundRuleMaterialItem0 + static_cast<int>(k)] = materials[k].first;
        row[kCompoundRuleConditionType0 + static_cast<int>(k)] = std::to_string(materials[k].second);
        row[kCompoundRuleConfigValue0 + static_cast<int>(k)] = "0";
    }
    return row;
}

// A row of a shop's table.
struct ShopRow {
    int rule;
    int cost;
    int fatigue;
    int costRule;
};

class CompoundWorld : public listtest::ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        // A world with the stones, the hat and the stone cap as well.
        world.reset();
        itemtest::ItemTables t = listtest::ListTables();
        auto stone = [](const char* name, const SItemKind& k, const char* grade) {
            Cells c = listtest::Row(name, k, 20);
            c[kItemAttrQuality] = grade;
            return c;
        };
        t.templates["itemmaterial"] = {stone("Stone1", kStone1, "1"), stone("Stone2", kStone2, "2")};
        t.templates["itemhelm"] = {listtest::Row("Hat", kHat, 0)};
        t.itemCfg[{kItemCfgCommonVar, kItemUpgradeMaxStone}] = "50";
        world = std::make_unique<itemtest::ItemWorld>(t);
        // Room for a dozen items in the item box.
        InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=16\r\n");
        List().Reset(0);

        // The tables keep their creators' columns: the process's creators.
        SItemCompoundRuleCreator& creator = gItemCompoundRuleCreator;
        const std::vector<Cells> rules = {
            RuleRow(1, "", {{kPotions, 1}, {kAnyHerb, 0}}, 0),
            RuleRow(2, "0|2|1|-1|-1|-1|-1|-1|-1", {{kOnePotion, 1}}, 0),
            RuleRow(3, "", {{kPotions, 1}, {kAnyHerb, 0}}, 1),
            RuleRow(4, "", {{"1|1|0|-1|0|-1|-1|-1|-1", 1}}, 0),
        };
        InstallFixed(SCfgSlotOf(kItemCompoundRuleName),
                     itemtest::Parse<STabConfigHelper>(creator, itemtest::TabText(creator, rules)));
        SCompoundShopInfoCreator& infoCreator = gCompoundShopInfoCreator;
        m_info = itemtest::Parse<STabConfigHelper>(
            infoCreator, itemtest::TabText(infoCreator, {{{kCompoundShopId, "1"},
                                                          {kCompoundShopName, "Smith"},
                                                          {kCompoundShopType, "1"}},
                                                         {{kCompoundShopId, "2"},
                                                          {kCompoundShopName, "Garden"},
                                                          {kCompoundShopType, "2"}}}));
        m_infoReader = new itemtest::FixedReader(m_info);
        Readers().info = m_infoReader;
        Me().m_Fatigue.Fatigue = 100;
    }

    void TearDown() override
    {
        SSetCompoundPoll(nullptr, nullptr);
        DropShop();
        Readers().info = nullptr;
        if (m_infoReader != nullptr) {
            m_infoReader->Release();
            m_info->Release();
        }
        ItemListWorld::TearDown();
    }

    static SCompoundCfgReaders& Readers() { return SGetClientCfgList().m_compound; }
    static SPlayer& Me() { return *SGetMe(); }
    static SPlayerCompound& Compound() { return SGetMe()->GetCompound(); }

    // Shop 1 with these rows, its entry list in row order (the first
    // `entries` rows when not -1); the player has it open.
    void Shop(const std::vector<ShopRow>& rows, int entries = -1)
    {
        DropShop();
        SCompoundShopCfgCreator& creator = gCompoundShopCfgCreators[0];
        std::vector<Cells> cells;
        for (const ShopRow& r : rows)
            cells.push_back({{kCompoundShopAttrRuleId, std::to_string(r.rule)},
                             {kCompoundShopAttrCost, std::to_string(r.cost)},
                             {kCompoundShopAttrFatigue, std::to_string(r.fatigue)},
                             {kCompoundShopAttrTag, "tag" + std::to_string(r.rule)},
                             {kCompoundShopAttrRuleCostRule, std::to_string(r.costRule)}});
        m_shop = itemtest::Parse<STabConfigHelper>(creator, itemtest::TabText(creator, cells));
        m_shopReader = new itemtest::FixedReader(m_shop);
        Readers().shops[0] = m_shopReader;
        Readers().entries[0].clear();
        for (size_t i = 0; i < rows.size() && (entries < 0 || static_cast<int>(i) < entries); ++i)
            Readers().entries[0].push_back({static_cast<int32_t>(i), rows[i].rule});
        Compound().OpenShop(1);
        ClearRaised();
    }

    void Purse(int32_t money, int32_t bindMoney)
    {
        List().SetBoxMoney(SPlayerItemList::kBagBox, money);
        List().SetBoxBindMoney(SPlayerItemList::kBagBox, bindMoney);
        ClearRaised();
    }

    // The compound events logged since the last look (item box changes and
    // the like left out).
    Events CompoundEvents()
    {
        Events out;
        for (const std::string& e : Logged())
            for (const char* prefix : {"OnItemEvent.CompoundResult", "OnItemEvent.OnMatchSrcItemId",
                                       "OnItemEvent.CmpGetCostResult", "OnPlayerEvent.OpenCompound",
                                       "OnPlayerEvent.OnLifeProduceOpen"})
                if (e.rfind(prefix, 0) == 0)
                    out.push_back(e);
        return out;
    }

    // The request frames of one name, in order.
    std::vector<std::string> Sent(const std::string& name) const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < requests.frames.size(); ++i)
            if (requests.Name(i) == name)
                out.push_back(requests.Args(i));
        return out;
    }

    static std::string U(uint32_t v) { return playertest::TaggedInt('u', v); }
    static std::string I(int32_t v) { return playertest::TaggedInt('i', static_cast<uint32_t>(v)); }
    // The arguments of "ReqComp".
    static std::string Comp(int32_t row, uint32_t source, std::vector<uint32_t> ids, uint32_t extra = 0,
                            uint32_t creature = 0)
    {
        ids.resize(7, 0);
        std::string s = I(row) + U(source);
        for (uint32_t id : ids)
            s += U(id);
        return s + U(extra) + U(creature);
    }

private:
    void DropShop()
    {
        Readers().shops[0] = nullptr;
        Readers().entries[0].clear();
        if (m_shopReader != nullptr) {
            m_shopReader->Release();
            m_shop->Release();
        }
        m_shopReader = nullptr;
        m_shop = nullptr;
    }

    ILogicCfg* m_info = nullptr;
    ILogicCfgReader* m_infoReader = nullptr;
    ILogicCfg* m_shop = nullptr;
    ILogicCfgReader* m_shopReader = nullptr;
};

} // namespace cmptest
