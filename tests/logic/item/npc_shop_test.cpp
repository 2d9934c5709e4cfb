// The NPC shop: the open-shop and row-state messages, unit prices against
// the Python model, the sale info, the purchase test with its messages, and
// the requests.
#include <climits>
#include <cstring>
#include <memory>
#include <sstream>

#include "skill/skill_ports.h"
#include "tests/logic/item/npc_shop_fixture.h"
#include "tests/support/test_support.h"

using playertest::TaggedInt;
using namespace shoptest;

namespace {

// A buffer of exactly the message's length, so ASan sees any read past it.
void OpenExact(SPlayerBuySell& shop, const std::vector<uint8_t>& m)
{
    // The copy sits in a heap block of exactly m.size() bytes, so any read by OnOpenShop past the
    // stated length falls outside the allocation instead of into spare vector capacity.
    auto exact = std::make_unique<uint8_t[]>(m.size());
    std::memcpy(exact.get(), m.data(), m.size());
    shop.OnOpenShop(exact.get(), static_cast<uint32_t>(m.size()));
}

} // namespace

// ---------------------------------------------------------------- messages

TEST_F(ShopWorld, OpenShopFillsRowsCategoriesAndFactors)
{
    // One shop with the defaults of shoptest::Shop: name "Shop", money type 0, param 0 and no
    // currency text.
    InstallShops({{}});
    Goods weapon;
    weapon.cate = 1;
    Goods stray;
    stray.cate = 17;  // no category
    // Shop 1 gets four rows: rows 1 and 3 are plain herbs in category 0, row 2 is in category 1,
    // and row 4 is in category 17, which the test expects no category list to hold.
    InstallGoods(1, {Goods{}, weapon, Goods{}, stray});

    // The last factor is 65535, the largest uint16, so the test also checks that each of the eight
    // factors is kept exactly as sent.
    const std::vector<uint16_t> factors{1, 2, 3, 4, 5, 6, 7, 65535};
    // Row 0 and row 5 (beyond the four rows) are skipped.
    OpenExact(Shop(), OpenShopMsg(1, 9000, factors, {{2, 0, 5000}, {0, 0, 1}, {5, 0, 1}, {4, 1, 20000}}));
    // One open yields exactly one OpenSale event, carrying the shop id.
    EXPECT_EQ(Logged(), Events{"OnPlayerEvent.OpenSale 1"});
    EXPECT_EQ(Shop().GetCurShopID(), 1);
    EXPECT_EQ(Shop().GetPriceBase(), 9000);
    for (int32_t l = 0; l < 8; ++l)
        EXPECT_EQ(Shop().GetLevelFactor(l), factors[static_cast<size_t>(l)]);
    // There is one state per goods row of the shop, not per entry in the message, so the four
    // entries (two of them skipped) still give four states.
    ASSERT_EQ(Shop().RowStates().size(), 4u);
    // Pairs are {canBuy, percent} per row index. Rows are numbered from 1, so entry {2,0,5000}
    // lands at index 1 and entry {4,1,20000} at index 3, while rows 1 and 3 keep the defaults 1
    // and 10000.
    const int32_t expected[4][2] = {{1, 10000}, {0, 5000}, {1, 10000}, {1, 20000}};
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(Shop().RowStates()[r].canBuy, expected[r][0]) << r;
        EXPECT_EQ(Shop().RowStates()[r].pricePercent, expected[r][1]) << r;
    }
    // Category lists hold 1-based row numbers: rows 1 and 3 are in category 0 and row 2 is in
    // category 1, while row 4 at 17 is in neither.
    EXPECT_EQ(Shop().Category(0), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Shop().Category(1), (std::vector<int32_t>{2}));
    // The total count includes the category-17 row, while counting by category 17 or -1 gives 0.
    EXPECT_EQ(Shop().GetCurShopItemNum(), 4);
    EXPECT_EQ(Shop().GetCurShopItemNumByCate(0), 2);
    EXPECT_EQ(Shop().GetCurShopItemNumByCate(17), 0);
    EXPECT_EQ(Shop().GetCurShopItemNumByCate(-1), 0);
}

TEST_F(ShopWorld, OpenShopOfOnlyTheHeadOrMalformedLengths)
{
    InstallShops({{}});
    InstallGoods(1, {Goods{}, Goods{}});
    // Only the head: every row at 100 %.
    OpenExact(Shop(), OpenShopMsg(1, 10000, kFullFactors));
    // With no entries after the 21-byte head, both goods rows still get a state, buyable and at
    // 10000.
    ASSERT_EQ(Shop().RowStates().size(), 2u);
    EXPECT_EQ(Shop().RowStates()[1].pricePercent, 10000);
    EXPECT_EQ(Shop().RowStates()[1].canBuy, 1);
    // Drops the OpenSale event of this open so that the check after the loop proves the short
    // messages raise none.
    ClearRaised();

    // Under 21 bytes: ignored whole (the shop stays, no event); never a
    // negative number of rows.
    for (uint32_t n : {0u, 1u, 3u, 20u}) {
        // Shop 7 and base 1 differ from the open shop, so any partial read of a short message
        // would show up as a changed shop id.
        std::vector<uint8_t> m = OpenShopMsg(7, 1, kFullFactors);
        m.resize(n);
        // Length 0 comes with a null pointer, which the handler must reject before it touches the
        // buffer.
        if (n == 0)
            Shop().OnOpenShop(nullptr, 0);
        else
            OpenExact(Shop(), m);
        // After each short message, shop 1 and its two rows are still in place.
        EXPECT_EQ(Shop().GetCurShopID(), 1) << n;
        EXPECT_EQ(Shop().RowStates().size(), 2u) << n;
    }
    EXPECT_EQ(Logged(), Events{});

    // A row state cut short is not read.
    std::vector<uint8_t> cut = OpenShopMsg(1, 10000, kFullFactors, {{1, 0, 3000}, {2, 0, 4000}});
    // The full message is 21 + 5 × 2 = 31 bytes; cut to 30, the second entry has only 4 of its 5
    // bytes, so only the entry at bytes 21..25 is read.
    cut.resize(cut.size() - 1);
    OpenExact(Shop(), cut);
    // Row 1 takes 3000 from the complete entry, and row 2 falls back to 10000 because its entry
    // was cut short.
    EXPECT_EQ(Shop().RowStates()[0].pricePercent, 3000);
    EXPECT_EQ(Shop().RowStates()[1].pricePercent, 10000);

    // A shop without goods, or above 100, has no rows.
    for (uint16_t shop : {0, 2, 101, 65535}) {
        // Shop 0, shop 2 (no goods installed), and shops 101 and 65535 still become the current
        // id. Their single row entry has no goods row to land on.
        OpenExact(Shop(), OpenShopMsg(shop, 10000, kFullFactors, {{1, 0, 1}}));
        EXPECT_EQ(Shop().GetCurShopID(), shop);
        EXPECT_TRUE(Shop().RowStates().empty()) << shop;
        EXPECT_EQ(Shop().GetCurShopItemNum(), 0) << shop;
    }
}

TEST_F(ShopWorld, RowStateChangeFiresEvenOutsideTheShop)
{
    InstallShops({{}});
    InstallGoods(1, {Goods{}, Goods{}});
    Open(1);
    // Each case sends one change and gives the expected canBuy of rows 1 and 2 afterwards. The
    // shop is opened only once, so the changes pile up from case to case.
    const struct {
        uint16_t row;
        uint8_t canBuy;
        uint8_t row1, row2;
    } cases[] = {{2, 0, 1, 0}, {1, 7, 7, 0}, {0, 0, 7, 0}, {3, 0, 7, 0}, {65535, 0, 7, 0}};
    for (const auto& c : cases) {
        // Layout: byte 0 is type 118, bytes 1..2 hold the row number in little-endian order, and
        // byte 3 holds the new canBuy.
        uint8_t m[4] = {118, 0, 0, c.canBuy};
        StoreLe16(m + 1, c.row);
        Shop().OnRowStateChanged(m);
        // SaleChged is raised for every row number, even 0, 3 and 65535, which match no goods row
        // and leave the states alone.
        EXPECT_EQ(Logged(), Events{"OnItemEvent.SaleChged " + std::to_string(c.row)});
        // Worked values: case {2,0} sets row 2 to 0 while row 1 keeps its default 1. Then {1,7}
        // sets row 1 to 7, and the later out-of-range rows leave it at 7.
        EXPECT_EQ(Shop().RowStates()[0].canBuy, c.row1) << c.row;
        EXPECT_EQ(Shop().RowStates()[1].canBuy, c.row2) << c.row;
    }
}

// ---------------------------------------------------------------- prices

// Unit prices and display prices of many rows against tools/npc_shop_reference.py.
TEST_F(ShopWorld, UnitPriceLeftToRightAgainstPythonModel)
{
    struct Case {
        int32_t price, level;
        uint16_t percent;
    };
    // The factors span 100 %, just under it, half, the uint16 maximum, 1 and 0, so level scaling
    // can raise a price, lower it, or zero it.
    const std::vector<uint16_t> factors{10000, 9999, 5000, 65535, 1, 0, 15000, 12345};
    const uint16_t base = 20000;
    // Each case is {price, level, percent}. Levels -1 and 8 fall outside the eight factors. Prices
    // 0, -50 and INT32_MIN and percent 0 cover results of zero or below.
    const std::vector<Case> cases = {
        {100, 0, 10000},       {3, 2, 15000},        {1, 1, 10000},          // truncation at the first step
        {7, 6, 65535},         {2147483647, 3, 65535},                       // far past 32 bits
        {2000000000, 3, 10000}, {999, 7, 1},          {12345, 4, 65535},
        {100, 5, 10000},       {100, -1, 10000},     {100, 8, 10000},       {0, 0, 10000},
        {-50, 0, 10000},       {INT32_MIN, 3, 10000}, {50, 0, 0},
    };
    InstallShops({{}});
    std::vector<Goods> goods;
    std::vector<RowState> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        Goods g;
        g.price = cases[i].price;
        g.level = cases[i].level;
        goods.push_back(g);
        // Case i becomes row i+1, with a state entry that carries its percent.
        rows.push_back({static_cast<uint16_t>(i + 1), 1, cases[i].percent});
    }
    InstallGoods(1, goods);
    OpenExact(Shop(), OpenShopMsg(1, base, factors, rows));

    // Each input line holds a query word, the price, the level, the eight factors, the base and
    // the percent. All "price" lines come first, so output line i is case i's unit price and line
    // cases.size()+i is its display price.
    std::ostringstream input;
    for (const char* what : {"price", "display"})
        for (const Case& c : cases) {
            input << what << ' ' << c.price << ' ' << c.level;
            for (uint16_t f : factors)
                input << ' ' << f;
            input << ' ' << base << ' ' << c.percent << '\n';
        }
    // The reference script reads the queries on stdin. A nonzero exit fails the test and shows the
    // script's output.
    const zktest::CommandResult r = zktest::RunTool("npc_shop_reference.py", {}, input.str());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> lines = zktest::Lines(r.out);
    ASSERT_EQ(lines.size(), 2 * cases.size());

    // Proves that at least one case really produced a unit price above INT32_MAX, so the 64-bit
    // arithmetic is exercised.
    bool sawWide = false;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const uint32_t row = static_cast<uint32_t>(i + 1);
        const int64_t price = Shop().GetUnitPrice(row);
        EXPECT_EQ(std::to_string(price), lines[i]);
        sawWide = sawWide || price > INT32_MAX;
        const SSellItemInfo* info = Shop().GetSaleInfo(row);
        // A unit price of zero or less gives no sale info, so only the unit price is compared for
        // such rows.
        if (price <= 0) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->DescItem, nullptr);
        // Both the sale info's Price and the described item's user price must equal the model's
        // display price.
        EXPECT_EQ(std::to_string(info->Price), lines[cases.size() + i]);
        EXPECT_EQ(std::to_string(info->DescItem->GetUserPrice()), lines[cases.size() + i]);
    }
    EXPECT_TRUE(sawWide);
    // A row one past the table and row 0 both have no sale info.
    EXPECT_EQ(Shop().GetSaleInfo(static_cast<uint32_t>(cases.size() + 1)), nullptr);
    EXPECT_EQ(Shop().GetSaleInfo(0), nullptr);
}

TEST_F(ShopWorld, SaleInfoFieldsAndCategoryIndex)
{
    // Money type 4 is what GetStyle reports for this shop.
    InstallShops({{"Arms", 4, 0, ""}});
    Goods sword;
    sword.cate = 1;
    sword.bind = 0;
    sword.price = 250;
    Goods bad;
    bad.kind = "1,1";  // not four numbers
    bad.cate = 1;
    InstallGoods(1, {Goods{}, sword, bad});
    Open(1, {{2, 0, 10000}});

    // Category 1 holds row 2 (the sword) and row 3 (the bad kind), and index 0 is the sword.
    const SSellItemInfo* info = Shop().GetSaleInfoByCateIdx(1, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->SellId, 2u);
    EXPECT_EQ(info->Cate, 1);
    EXPECT_EQ(info->Price, 250);
    EXPECT_EQ(info->PriceType, 4);
    // CanBuy 0 comes from the row state sent by Open, and BuyBind 0 from sword.bind.
    EXPECT_EQ(info->CanBuy, 0u);
    EXPECT_EQ(info->BuyBind, 0u);
    ASSERT_NE(info->DescItem, nullptr);
    EXPECT_EQ(info->DescItem->kind, listtest::kHerb);
    EXPECT_EQ(Shop().GetSaleInfoByCateIdx(1, 1), nullptr);  // the unparsable kind
    EXPECT_EQ(Shop().GetSaleInfoByCateIdx(1, 2), nullptr);
    EXPECT_EQ(Shop().GetSaleInfoByCateIdx(1, -1), nullptr);
    EXPECT_EQ(Shop().GetSaleInfoByCateIdx(17, 0), nullptr);
    EXPECT_EQ(Shop().GetSaleInfoByIdx(1)->CanBuy, 1u);

    EXPECT_STREQ(Shop().GetCurShopName(), "Arms");
    EXPECT_STREQ(Shop().GetCurShopDesc(), "Arms desc");
    EXPECT_EQ(Shop().GetStyle(), 4);
    // Shop 2 has no row in "buysellinfo", so its name is empty and its style is -1.
    Open(2);
    EXPECT_STREQ(Shop().GetCurShopName(), "");
    EXPECT_EQ(Shop().GetStyle(), -1);
}

TEST_F(ShopWorld, LimitQuestionsOfMissingRows)
{
    InstallShops({{}});
    Goods limited;
    limited.limitType = 1;
    limited.limitNum = 3;
    InstallGoods(1, {limited});
    Open(1);
    EXPECT_EQ(Shop().GetBuysellLimitType(1), 1);
    EXPECT_EQ(Shop().GetBuysellLimitNum(1), 3);
    // For a missing row the answers are -1 and 0, the same values Goods carries when no limit is
    // set.
    EXPECT_EQ(Shop().GetBuysellLimitType(2), -1);
    EXPECT_EQ(Shop().GetBuysellLimitNum(2), 0);
}

// ---------------------------------------------------------------- currencies

TEST_F(ShopWorld, CurrencyNameAndAmountByMoneyType)
{
    playertest::Strings()[84] = "gold";
    // Shops 1..6 in order: money type 0 reads bag money, type 1 reads a task value chosen by
    // param, type 2 counts an item currency, type 4 reads the VIP score, and type 9 is unknown.
    // F's param of 513 gives nothing, as the cases expect.
    InstallShops({{"A", 0, 0, ""},
                  {"B", 1, 7, ""},
                  {"C", 2, 0, KindText(Token())},
                  {"D", 4, 0, ""},
                  {"E", 9, 0, ""},
                  {"F", 1, 513, ""}});
    SetMoney(1234);
    // The expectations show shop B, with param 7, reading 55 from this task value.
    SGetMe()->GetTask().SetTaskVal(55, 7);
    SGetMe()->Attr[kAttrVipScore] = 66;
    // Shop C's amount is the sum over the token stacks: 30 + 12 = 42.
    ASSERT_TRUE(Give(Token(), 30, 501, kPosItemBox, 0));
    ASSERT_TRUE(Give(Token(), 12, 502, kPosItemBox, 1));
    const struct {
        uint16_t shop;
        const char* name;
        int32_t have;
    } cases[] = {{1, "gold", 1234}, {2, "", 55}, {3, "Token", 42}, {4, "VIP points", 66}, {5, "", 0}, {6, "", 0},
                 {0, "", 0}};
    for (const auto& c : cases) {
        Open(c.shop);
        EXPECT_STREQ(Shop().GetCurMoneyName(), c.name) << c.shop;
        EXPECT_EQ(Shop().GetCurMoneyHave(), c.have) << c.shop;
    }
}

// ---------------------------------------------------------------- purchase test

// Each row fails at one check; the first failing check decides and shows its
// message (2850 limit, 76 money, 2845 task value or VIP score).
TEST_F(ShopWorld, CanBuyOrderAndMessages)
{
    struct Case {
        const char* name;
        int32_t shop;
        Goods goods;
        bool dead;
        bool result;
        Events events;
    };
    // Every other row starts as a copy of this herb at 100 and changes one field, so each case
    // fails at exactly one check.
    Goods base;  // the herb at 100
    Goods battle = base;
    battle.limitType = 0;
    // Limit type 0 at 50 is one above the point of 49 set below, and the vip row's 3 is one above
    // VIP level 2.
    battle.limitNum = 50;
    Goods vip = base;
    vip.limitType = 1;
    vip.limitNum = 3;
    Goods free = base;
    free.price = 0;
    Goods outOfLevel = base;
    outOfLevel.level = 8;
    Goods charm = base;
    charm.kind = KindText(Charm());
    Goods noKind = base;
    noKind.kind = "9,9,9,9";
    Goods pricey = base;
    pricey.price = 2147483647;  // 64-bit sums: never "affordable" by wrapping

    // Each refusal that shows a message raises one RuntimeMessage event with the string text
    // followed by 2000 1.
    const std::string money = "OnPlayerEvent.RuntimeMessage Too poor 2000 1";
    const std::string limit = "OnPlayerEvent.RuntimeMessage Not allowed yet 2000 1";
    const std::string currency = "OnPlayerEvent.RuntimeMessage Not enough currency 2000 1";
    const std::vector<Case> cases = {
        {"buyable", 1, base, false, true, {}},
        {"battle score too low", 1, battle, false, false, {limit}},
        {"vip level too low", 1, vip, false, false, {limit}},
        {"limit before death", 1, battle, true, false, {limit}},
        {"dead", 1, base, true, false, {}},
        {"dead before price", 1, free, true, false, {}},
        {"no price", 1, free, false, false, {}},
        {"level outside 0..7", 1, outOfLevel, false, false, {}},
        {"money short", 2, base, false, false, {money}},
        {"largest price", 1, pricey, false, false, {money}},
        {"task value short", 3, base, false, false, {currency}},
        {"task value number outside 1..512", 4, base, false, false, {currency}},
        {"item currency short", 5, base, false, false, {}},
        {"league absent", 6, base, false, false, {}},
        {"vip score short", 7, base, false, false, {currency}},
        {"unknown money type", 8, base, false, false, {}},
        {"unknown kind", 1, noKind, false, false, {}},
        {"unique item held", 1, charm, false, false, {}},
    };
    playertest::Strings()[76] = "Too poor";
    // Shops 1..8 are: money (1 rich, 2 poor); task value 9; task number 600, outside 1..512;
    // tokens; league type 3; VIP score; and unknown type 9.
    InstallShops({{"rich", 0, 0, ""},
                  {"poor", 0, 0, ""},
                  {"task", 1, 9, ""},
                  {"bad task", 1, 600, ""},
                  {"tokens", 2, 0, KindText(Token())},
                  {"league", 3, 0, ""},
                  {"vip", 4, 0, ""},
                  {"odd", 9, 0, ""}});
    SGetMe()->SetPoint(5, 49);
    avatar->m_nSync[kSyncVip] = 2;
    SGetMe()->GetTask().SetTaskVal(99, 9);
    SGetMe()->Attr[kAttrVipScore] = 99;
    // 99 tokens against the herb's price of 100 leave shop 5 short. The held charm, with restrict
    // count 1, blocks buying another.
    ASSERT_TRUE(Give(Token(), 99, 501, kPosItemBox, 0));
    ASSERT_TRUE(Give(Charm(), 1, 502, kPosItemBox, 1));
    ClearRaised();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reinstalling replaces the shop's table with one row, so row 1 is always this case's
        // goods.
        InstallGoods(c.shop, {c.goods});
        Open(static_cast<uint16_t>(c.shop));
        // Shop 2 gets 99 money, one short of the herb's 100; every other shop gets 1000.
        SetMoney(c.shop == 2 ? 99 : 1000);
        // The dead flag is set or cleared on every case, because all cases share one avatar.
        if (c.dead)
            avatar->m_nSync[kSyncStateFlags] |= kNpcStateDead;
        else
            avatar->m_nSync[kSyncStateFlags] &= ~kNpcStateDead;
        requests.frames.clear();
        EXPECT_EQ(Shop().CanBuy(1), c.result);
        EXPECT_EQ(Logged(), c.events);
        // The request runs the same test and sends only when it passes.
        EXPECT_EQ(Shop().ReqBuy(1, 3), c.result ? 1 : 0);
        ClearRaised();
        ASSERT_EQ(requests.frames.size(), c.result ? 1u : 0u);
        if (c.result) {
            EXPECT_EQ(requests.Name(0), "Buy");
            // Buy carries the row as unsigned and the count as signed.
            EXPECT_EQ(requests.Args(0), TaggedInt('u', 1) + TaggedInt('i', 3));
        }
    }
}

TEST_F(ShopWorld, CanBuyNeedsAvatarRowAndRoom)
{
    InstallShops({{}});
    InstallGoods(1, {Goods{}});
    Open(1);
    SetMoney(1000);
    EXPECT_TRUE(Shop().CanBuy(1));
    // Rows 2 and 0 do not exist in the one-row table.
    EXPECT_FALSE(Shop().CanBuy(2));
    EXPECT_FALSE(Shop().CanBuy(0));

    // The four open slots of the bag hold full stacks of the herb: no room.
    for (int32_t c = 0; c < listtest::kBagOpen; ++c)
        ASSERT_TRUE(Give(listtest::kHerb, 20, 600 + static_cast<uint32_t>(c), kPosItemBox, c));
    ClearRaised();
    // All four open bag slots hold herb stacks of 20, the herb's limit, so the buy is refused for
    // lack of room.
    EXPECT_FALSE(Shop().CanBuy(1));
    // A stack with room takes one more.
    List().GetItemByPlace(kPosItemBox, 2)->SetItemCount(19);
    EXPECT_TRUE(Shop().CanBuy(1));

    const int32_t index = SGetMe()->NpcIndex;
    // With no avatar, CanBuy refuses without a message, as the next check shows.
    SGetMe()->NpcIndex = -1;
    EXPECT_FALSE(Shop().CanBuy(1));
    EXPECT_TRUE(Logged().empty());
    SGetMe()->NpcIndex = index;
}

// ---------------------------------------------------------------- requests

TEST_F(ShopWorld, SellBuyBackAndVipShopRequests)
{
    ASSERT_TRUE(Give(listtest::kPotion, 7, 700, kPosItemBox, 0));
    ClearRaised();
    const struct {
        const char* name;
        uint32_t id;
        int32_t count;
        int32_t sentCount;  // -1: nothing sent
    } sells[] = {{"one", 700, 1, 1}, {"whole stack", 700, -1, 7}, {"more than held", 700, 9, 9},
                 {"absent", 701, 1, -1}};
    for (const auto& c : sells) {
        SCOPED_TRACE(c.name);
        requests.frames.clear();
        EXPECT_EQ(Shop().ReqSell(c.id, c.count), c.sentCount >= 0 ? 1 : 0);
        if (c.sentCount < 0) {
            EXPECT_TRUE(requests.frames.empty());
            EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage No such item 2000 1"});
            continue;
        }
        ASSERT_EQ(requests.frames.size(), 1u);
        EXPECT_EQ(requests.Name(0), "Sell");
        EXPECT_EQ(requests.Args(0), TaggedInt('u', c.id) + TaggedInt('i', static_cast<uint32_t>(c.sentCount)));
    }

    // The potion is in the item box, not the sell box: no buy-back.
    requests.frames.clear();
    EXPECT_EQ(Shop().ReqBuyBack(700, 1), 0);
    EXPECT_TRUE(requests.frames.empty());
    EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage No such item 2000 1"});
    // Buy-back of an unknown id is priced at 0.
    EXPECT_EQ(Shop().CalcBuybackPrice(999), 0u);

    EXPECT_EQ(Shop().ReqOpenVipShop(), 1);
    ASSERT_EQ(requests.frames.size(), 1u);
    EXPECT_EQ(requests.Name(0), "OpVipShop");
    // OpVipShop goes out with no arguments.
    EXPECT_EQ(requests.Args(0), "");
}

TEST_F(ShopWorld, BuyBackOfASellBoxItem)
{
    // The sell box (place 9) holds the potion; the bind money pays.
    ASSERT_TRUE(Give(listtest::kPotion, 5, 800, kPosSellBox, 0));
    List().Box(SPlayerItemList::kBagBox).bindMoney = 1000000;
    requests.frames.clear();
    // Two of the five potions held are asked for, and the count is sent as asked.
    ASSERT_EQ(Shop().ReqBuyBack(800, 2), 1);
    ASSERT_EQ(requests.frames.size(), 1u);
    EXPECT_EQ(requests.Name(0), "BuyBk");
    EXPECT_EQ(requests.Args(0), TaggedInt('u', 800) + TaggedInt('i', 2));
}
