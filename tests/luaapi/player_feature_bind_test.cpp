// The player's achievements and titles, votes, marriage, faces, life plant
// and stall as the scripts see them through client_all: table cells by id,
// indices from scripts out of range, the one description title, titles
// removed under the iterator or while a script holds one, and the requests.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_feature_tables.h"
#include "config/player_tables.h"
#include "luaapi/client_all.h"
#include "player/achievement_title.h"
#include "player/feature_world.h"
#include "player/func_switch.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/player/request_log.h"

namespace {

using cfgtest::Row;

// The avatar's eight title slots.
class Wearer final : public ITitleWearer {
public:
    int32_t slots[kTitleColourCount] = {};
    bool HasAvatar() const override { return true; }
    int32_t GetTitleSlot(int32_t colour) const override { return slots[colour]; }
    void SetTitleSlot(int32_t colour, int32_t id) override { slots[colour] = id; }
    void MarkHeadRefresh() override {}
};

// One NPC (id 9) in view, with an avatar; no item icons.
class PlantWorld final : public ILifePlantWorld {
public:
    int32_t FindNpcByID(int32_t npcId) const override { return npcId == 9 ? 3 : -1; }
    bool HasAvatar() const override { return true; }
    bool IsResourceInMap(int32_t, int32_t) const override { return true; }
    int32_t GetNpcStateWord(int32_t) const override { return 0; }
    int32_t GetNpcLife(int32_t) const override { return 0; }
    const char* GetItemIcon(const int32_t*) const override { return ""; }
};

// Every description item is the same stand-in address (never read).
class Items final : public SNoPlayerFeatureWorld {
public:
    bool HasAvatar() override { return true; }
    int32_t AvatarProf() override { return 0; }
    SItem* GetDescItem(const int32_t*, int32_t, uint32_t) override { return Item(); }
    SItem* LongestItemOfCategory(int32_t) override { return nullptr; }
    int32_t CountBagItems(int32_t, int32_t, int32_t) override { return 0; }
    SItem* FirstGiftGoods(int32_t, int32_t) override { return nullptr; }
    int32_t FirstGiftRPId(int32_t, int32_t) override { return 0; }

private:
    SItem* Item() { return reinterpret_cast<SItem*>(&m_item); }
    uint64_t m_item = 0;
};

const char* const kMarriageIni =
    "[ReqMarrage]\r\n"
    "req_marrage_cost_money_0=100\r\nreq_marrage_cost_ib_0=10\r\n"
    "req_marrage_cost_money_3=400\r\nreq_marrage_cost_ib_3=40\r\n"
    "[Wedding]\r\n"
    "wedding_cost_money_0=5000\r\nwedding_cost_ib_0=50\r\n"
    "wedding_cost_money_1=9000\r\nwedding_cost_ib_1=90\r\n"
    "wedding_discount=80\r\n";

// Title table columns.
constexpr int kTitleColor = 3, kTitleAppend0 = 4, kTitlePersist = 122, kTitlePriority = 123, kTitleEf = 124,
              kTitleValid = 125, kTitleParent = 126, kTitleNameType = 127;

class FeatureBind : public playertest::PlayerRequests {
protected:
    // Gives the base fixture client_all_open as the package it opens, so every class these tests
    // reach is bound the way the scripts see it.
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }

    void SetUp() override
    {
        // The base SetUp can fail with a fatal assertion; the return below keeps the world hooks
        // and tables from being installed on a half-built fixture.
        PlayerRequests::SetUp();
        if (HasFatalFailure())
            return;
        // The three world hooks go in before any table is installed or the player entered.
        // TearDown clears them in reverse order before the base teardown runs.
        SSetTitleWearer(&wearer);
        SSetPlayerFeatureWorld(&items);
        SSetLifePlantWorld(&plants);
        // String 101 is set to "System". In StallChatTextsAndResults the message from the sender
        // "System" is the one counted under index 0, and the other senders land under index 1.
        playertest::Strings()[101] = "System";
        // Row 1 fills most achievement columns and row 2 only a few, so the tests can read both
        // filled cells and defaults. For example, status column 8 is 7 for row 1 and -1 for row 2,
        // and the script reads the -1 back as 4294967295.
        achievements = Install(SCfgSlotOf(kPlayerAchieveName), gPlayerAchieveCreator,
                               {
                                   {{0, "1"}, {1, "First"}, {2, "g1"}, {3, "2"}, {4, "c1"}, {5, "10"},
                                    {6, "d1"}, {7, "x1"}, {8, "7"}, {9, "100"}, {10, "200"}, {11, "300"},
                                    {12, "1,2,3,4"}, {16, "ef1"}, {17, "s1"}, {18, "1"}, {19, "2"}},
                                   {{0, "2"}, {1, "Second"}, {3, "5"}, {8, "-1"}, {16, "ef2"}, {18, "0"}},
                               });
        // Two colour groups, so Ach:GetMaxColorNum() answers 2; Ach:GetColorDescStr(1) reads
        // "#00f" and index 2 is past the end.
        Install(SCfgSlotOf(kAchieveColorGroupName), gAchieveColorGroupSetCreator,
                {{{0, "red"}, {1, "#f00"}}, {{0, "blue"}, {1, "#00f"}}});
        // Title 3 has kTitleValid 0, and AddTitle(3) later refuses it. Title 2 alone has a finite
        // persist value (3600). Title 1's parent of -1 reads back from GetParentTitle as 0.
        titles = Install(SCfgSlotOf(kPlayerTitleName), gPlayerTitleSetCreator,
                         {
                             {{0, "1"}, {1, "Brave"}, {2, "bold"}, {kTitleColor, "2"}, {kTitleAppend0, "5"},
                              {kTitlePersist, "-1"}, {kTitlePriority, "3"}, {kTitleEf, "glow"}, {kTitleValid, "1"},
                              {kTitleParent, "-1"}, {kTitleNameType, "4"}},
                             {{0, "2"}, {1, "Swift"}, {kTitleColor, "2"}, {kTitlePersist, "3600"}, {kTitleValid, "1"}},
                             {{0, "3"}, {1, "Gone"}, {kTitleColor, "1"}, {kTitlePersist, "-1"}, {kTitleValid, "0"}},
                             {{0, "4"}, {1, "Last"}, {kTitleColor, "5"}, {kTitlePersist, "-1"}, {kTitleValid, "1"}},
                         });
        // One title colour group, so Titles:GetMaxColorNum() answers 1 and only index 0 has text.
        Install(SCfgSlotOf(kTitleColorGroupName), gTitleColorGroupSetCreator, {{{0, "gold"}, {1, "#ff0"}}});
        // Face ids 1 and 2 only; IsValidFace answers 0 for 0 and 3, and GetFaceImage(3) is empty.
        faces = Install(SCfgSlotOf(kPlayerFaceName), gPlayerFaceSetCreator,
                        {{{0, "1"}, {1, "a.tga"}}, {{0, "2"}, {1, "b.tga"}}});
        // Resource 1 is named Herb, and its column 8 value of 12 is what Plant:NeedLifeSkillLv()
        // returns once a plant of that resource is opened.
        Install(SCfgSlotOf("lifeskillsource"), gLifeResSetCreator, {{{0, "1"}, {1, "Herb"}, {8, "12"}}});
        // The marriage settings come from INI text rather than a tab table; an ASSERT failure here
        // ends SetUp before the player is entered.
        cfgtest::TablePtr ini = cfgtest::ParseIni(gMarriageCfgCreator, kMarriageIni);
        ASSERT_NE(ini, nullptr);
        Keep(SCfgSlotOf("MarrageCfg"), std::move(ini));
        // SGetMe is read only after Enter; the objects published below are members of that live
        // player.
        Enter();
        SPlayer* me = SGetMe();
        // Each sub-object is pushed as tolua userdata under a short global and stays owned by the
        // player, so the scripts act on the same objects that Held() reads from C++.
        Publish(&me->GetAchievement(), "SPlayerAchievement", "Ach");
        Publish(&me->GetTitle(), "SPlayerTitle", "Titles");
        Publish(&me->GetVote(), "SPlayerVote", "Votes");
        Publish(&me->m_Marriager, "SPlayerMarriager", "Marriage");
        Publish(&me->GetMarriageCooperate(), "SPlayerMarriageCooper", "Cooper");
        Publish(&me->GetLifePlant(), "SPlayerLifePlant", "Plant");
        Publish(&me->GetPlayerSale(), "SPlayerSale", "Sale");
        // Sent() returns and clears the requests logged so far. Calling it here discards whatever
        // setup sent, so each test's first Sent() sees only its own requests.
        Sent();
    }
    void TearDown() override
    {
        SSetLifePlantWorld(nullptr);
        SSetPlayerFeatureWorld(nullptr);
        SSetTitleWearer(nullptr);
        PlayerRequests::TearDown();
        // The readers are heap-allocated in Keep and released only after the base teardown has
        // finished with the cfg list.
        for (ILogicCfgReader* r : m_readers)
            r->Release();
    }

    // Turns the rows into tab text and parses it with the table's own creator. On a parse failure
    // it records a non-fatal failure and returns nullptr, leaving the slot untouched.
    ILogicCfg* Install(int32_t slot, STabConfigCreator& creator, const std::vector<Row>& rows)
    {
        cfgtest::TablePtr table = cfgtest::ParseTab(creator, cfgtest::TabText(creator, rows));
        EXPECT_NE(table, nullptr);
        return table != nullptr ? Keep(slot, std::move(table)) : nullptr;
    }
    // The fixture owns both the table (m_tables) and its reader (m_readers); the cfg list slot is
    // overwritten with the reader. The returned pointer stays valid for the whole test.
    ILogicCfg* Keep(int32_t slot, cfgtest::TablePtr table)
    {
        ILogicCfg* cfg = table.get();
        auto* reader = new playertest::TableReader(cfg);
        m_tables.push_back(std::move(table));
        m_readers.push_back(reader);
        SGetClientCfgList().m_fixed[slot] = reader;
        return cfg;
    }
    void Publish(void* object, const char* type, const char* global)
    {
        // Only the pointer and the tolua type name go to Lua; the object itself stays where it
        // lives in C++.
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), global);
    }
    // The values of a Lua expression list, joined by "|".
    std::string Eval(const std::string& expr) { return zkluaapi_test::EvalOn(L(), "return " + expr); }

    struct Case {
        const char* expr;
        const char* want;
    };
    // Each case is evaluated on its own, and a mismatch names the expression, so one bad answer
    // does not hide the others.
    void Check(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.expr), c.want) << c.expr;
    }

    SPlayerTitle& Held() { return SGetMe()->GetTitle(); }

    // The hooks point at these members, so they must outlive every call made through the hooks;
    // TearDown clears the hooks first.
    Wearer wearer;
    Items items;
    PlantWorld plants;
    // Raw pointers into m_tables, kept so TablesFromTheirGetters can register the tables under
    // their host names.
    ILogicCfg* achievements = nullptr;
    ILogicCfg* titles = nullptr;
    ILogicCfg* faces = nullptr;

private:
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_readers;
};

// Indices and ids that scripts pass beyond every range: answers as for a
// missing entry, and nothing touched outside the objects (the test build
// runs under AddressSanitizer and UndefinedBehaviorSanitizer).
TEST_F(FeatureBind, OutOfRangeArgumentsAnswerLikeMissingEntries)
{
    // Missing entries answer with sentinels rather than errors. For example,
    // GetWeddingGoldCost(-5) gives 4294967295, which is -1 read as unsigned, while
    // GetAchColor(-2^31) gives a signed -1.
    Check({
        {"Marriage:GetWeddingGoldCost(-5)", "4294967295"},
        {"Marriage:GetWeddingIBCost(2^31 - 1)", "4294967295"},
        {"Ach:IsGained(513), Ach:IsGained(0), Ach:IsRwded(600), Ach:IsGained(-2^31)", "0|0|0|0"},
        {"Ach:GetAchRwdItem(1, 4), Ach:GetAchRwdItem(1, -1), Ach:GetAchRwdItem(1, 2^31)", "nil|nil|nil"},
        {"Titles:GetTitleByColor(8), Titles:GetTitleByColor(-1)", "0|0"},
        {"Sale:GetChatMsg(2, 0), Sale:GetChatMsg(0, -1), Sale:GetChatSender(-1, 0)", "||"},
        {"Sale:GetChatMsgCnt(7), Sale:GetChatMsgCnt(-1)", "0|0"},
        {"Ach:GetAchName(-2^31), Ach:GetAchColor(-2^31), Ach:GetAchVal(-2^31)", "|-1|-1"},
        {"Ach:GetAchEFName(-2^31), Ach:GetAchEFName(2^31 - 1)", "|"},
        {"Ach:GetColorDescStr(-1), Ach:GetColorDescName(2)", "|"},
        {"Titles:GetColorDescStr(-2^31), Titles:IsEnabled(-2^31)", "|4294967295"},
        {"Titles:GetDescTitle(-2^31), Titles:GetTitleById(-2^31)", "nil|nil"},
        {"tostring(SGetPlayerFaceSet == nil)", "false"},
        {"Plant:NeedLifeSkillLv()", "-1"},
    });
    // A resource id of -2^31 still opens without a Lua error, and the check below shows that no
    // resource name or level was taken from it.
    EXPECT_TRUE(Lua("Plant:Open(9, -2^31, 'x', 0)"));
    Check({{"Plant:GetName(), Plant:NeedLifeSkillLv()", "|-1"}});
}

TEST_F(FeatureBind, AchievementCellsStatesAndReward)
{
    // Ach.GetRowNum is nil, so a row-count method of the table is not reachable through the
    // achievement object; the count comes from GetTotalAchievementCnt.
    Check({
        {"Ach:GetTotalAchievementCnt(), Ach.GetRowNum", "2|nil"},
        {"Ach:GetAchName(1), Ach:GetAchGroup(1), Ach:GetAchCond(1), Ach:GetAchDesc(1)", "First|g1|c1|d1"},
        {"Ach:GetAchExtraDesc(1), Ach:GetSimpDesc(1)", "x1|s1"},
        {"Ach:GetAchColor(1), Ach:GetAchVal(1), Ach:GetAchExp(1)", "2|10|100"},
        {"Ach:GetAchMoney(1), Ach:GetAchBindMoney(1), Ach:GetAchParentId(1)", "200|300|2"},
        // An id past the table: empty text, -1, and -1 as unsigned.
        {"Ach:GetAchName(3), Ach:GetAchColor(3), Ach:GetAchStatusId(3)", "|-1|4294967295"},
        {"Ach:GetAchStatusId(1), Ach:GetAchStatusId(2)", "7|4294967295"},
        // The effect of the entry one higher.
        {"Ach:GetAchEFName(0), Ach:GetAchEFName(1), Ach:GetAchEFName(2)", "ef1|ef2|"},
        {"Ach:GetAchRwdMaxCnt(0), Ach:GetAchRwdMaxCnt(99)", "4|4"},
        {"Ach:GetAchPriority(1)", "-1"},
        {"type(Ach:GetAchRwdItem(1, 0)), Ach:GetAchRwdItem(1, 1), Ach:GetAchRwdItem(2, 0)", "userdata|nil|nil"},
        {"Ach:GetColorDescName(0), Ach:GetColorDescStr(1), Ach:GetMaxColorNum()", "red|#00f|2"},
        {"Ach:IsEnabled(1), Ach:IsEnabled(2), Ach:IsEnabled(3)", "1|0|4294967295"},
    });
    // Gaining achievement 1 adds its value column (10) to the total, but the reward stays
    // unclaimed until ProcessAchieveRwded.
    ASSERT_TRUE(Lua("Ach:GainAchievement(1)"));
    Check({{"Ach:IsGained(1), Ach:IsRwded(1), Ach:GetTotalAchieveVal()", "1|0|10"}});
    // Asking for the reward only sends the request, with the achievement id as an unsigned 1.
    ASSERT_TRUE(Lua("Ach:ReqRwd(1)"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"RqAchRwd u1"}));
    ASSERT_TRUE(Lua("Ach:ProcessAchieveRwded(1)"));
    Check({{"Ach:IsGained(1), Ach:IsRwded(1)", "1|1"}});
    // The truth values are numbers, never Lua booleans.
    Check({{"type(Ach:IsGained(1)), type(Ach:IsGained(2))", "number|number"}});
}

TEST_F(FeatureBind, TablesFromTheirGetters)
{
    zkluaapi_test::ScopedHost host;
    // The host getters look tables up by these names; ScopedHost keeps this mapping for the test's
    // scope.
    zkluaapi_test::Rec().tables = {{"achievement", achievements}, {"PlayerTitle", titles}, {"PlayerFace", faces}};
    Check({
        {"SGetPlayerAchieveCfg():GetRowNum(), SGetPlayerAchieveCfg():GetGroup(1)", "2|g1"},
        {"SGetPlayerAchieveCfg():GetColor(2), SGetPlayerAchieveCfg():GetColor(0)", "5|-1"},
        {"SGetPlayerTitleSet():GetTemplateNum(), SGetPlayerTitleSet():GetColor(4)", "4|5"},
        {"SGetPlayerFaceSet():GetFaceNum(), SGetPlayerFaceSet():GetFaceImage(2)", "2|b.tga"},
        {"SGetPlayerFaceSet():IsValidFace(0), SGetPlayerFaceSet():IsValidFace(2)", "0|1"},
        {"SGetPlayerFaceSet():IsValidFace(3), SGetPlayerFaceSet():GetFaceImage(3)", "0|"},
    });
    // The face set is handed out as a const object.
    EXPECT_EQ(Eval("tolua.type(SGetPlayerFaceSet())"), "const SPlayerFaceSet");
    // A table of another class under the name is not handed out as this one.
    zkluaapi_test::Rec().tables = {{"achievement", faces}, {"PlayerTitle", achievements}, {"PlayerFace", titles}};
    // With each name bound to a table of another class, all three getters answer nil rather than
    // handing the table out under the wrong type.
    Check({{"SGetPlayerAchieveCfg(), SGetPlayerTitleSet(), SGetPlayerFaceSet()", "nil|nil|nil"}});
}

TEST_F(FeatureBind, TitlesHeldShownAndDescribed)
{
    // No title is held yet, while the total counts all four template rows, including the invalid
    // one.
    Check({{"Titles:GetTitleCnt(), Titles:GetTotalTitleCnt()", "0|4"}});
    // On an empty list, NextTitle right after RestartIter answers nil rather than failing.
    ASSERT_TRUE(Lua("Titles:RestartIter()"));
    Check({{"Titles:NextTitle()", "nil"}});
    // Three adds but only two titles held, because title 3 is marked not valid.
    ASSERT_TRUE(Lua("Titles:AddTitle(1) Titles:AddTitle(3) Titles:AddTitle(4)"));
    Check({
        // Title 3 is not in use: not added.
        {"Titles:GetTitleCnt(), Titles:HaveTitle(1), Titles:HaveTitle(3)", "2|1|0"},
        {"Titles:IsEnabled(1), Titles:IsEnabled(3), Titles:IsEnabled(9)", "1|0|4294967295"},
        {"Titles:GetColorDescName(0), Titles:GetColorDescStr(0), Titles:GetMaxColorNum()", "gold|#ff0|1"},
    });
    // One title's table row through its record.
    ASSERT_TRUE(Lua("t = Titles:GetTitleById(1)"));
    // GetAttr(0) reads the 5 put in column kTitleAppend0. A persist of -1 shows as an ExpireTime
    // of -1 both as a field and from GetExpireTime.
    Check({
        {"t:GetName(), t:GetDesc(), t:GetColor(), t:GetAttr(0), t:GetAttr(118)", "Brave|bold|2|5|-1"},
        {"t:GetDisplayEF(), t:GetPriority(), t:GetNameType(), t:GetParentTitle()", "glow|3|4|0"},
        {"t:GetExpireTime(), t.ExpireTime", "-1|-1"},
        {"Titles:GetTitleById(2), Titles:GetTitleById(0), Titles:GetTitleById(5)", "nil|nil|nil"},
    });
    // The expiry is 64-bit; GetExpireTime keeps its low 32 bits, signed.
    Check({
        {"(function() t.ExpireTime = 2^40 + 0.7 return t.ExpireTime, t:GetExpireTime() end)()", "1099511627776|0"},
        {"(function() t.ExpireTime = 2^31 + 5 return t:GetExpireTime() end)()", "-2147483643"},
        {"(function() t.ExpireTime = 0/0 return t.ExpireTime end)()", "0"},
        {"(function() t.ExpireTime = -2.9 return t.ExpireTime, t:GetExpireTime() end)()", "-2|-1"},
    });
    // A string cannot be assigned to the numeric field: tolua rejects it with this message.
    EXPECT_NE(Eval("(function() t.ExpireTime = 'soon' end)()").find("invalid type in variable assignment"),
              std::string::npos);
    // The failed assignment leaves the earlier -2 in place.
    Check({{"t.ExpireTime", "-2"}});

    // Showing a title: the request, then the slot the server confirms.
    ASSERT_TRUE(Lua("Titles:ReqSwitchTitle(2, 1)"));
    // The request carries the colour as a signed value and the title id as an unsigned one.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ReqSwtTitle i2 u1"}));
    // SwitchTitle writes into the wearer's slot for colour 2, so GetTitleByColor(2) reads title 1;
    // colour 8 is past the eight slots and answers 0.
    ASSERT_TRUE(Lua("Titles:SwitchTitle(2, 1)"));
    Check({{"Titles:GetTitleByColor(2), Titles:GetTitleByColor(8)", "1|0"}});
}

TEST_F(FeatureBind, TwoDescriptionTitlesAreOneRecord)
{
    // Both calls return the same userdata; its name is that of the last id asked for, here 3
    // ("Gone"), even though that title is not valid.
    ASSERT_TRUE(Lua("a = Titles:GetDescTitle(1) b = Titles:GetDescTitle(3)"));
    // The description record is not added to the held titles, so the count stays 0.
    Check({
        {"tostring(rawequal(a, b)), a:GetName(), b:GetName(), a.ExpireTime", "true|Gone|Gone|0"},
        // Not one of the held titles.
        {"Titles:HaveTitle(3), Titles:GetTitleCnt()", "0|0"},
        {"Titles:GetDescTitle(0), Titles:GetDescTitle(5), tostring(Titles:GetDescTitle(4) ~= nil)", "nil|nil|true"},
    });
}

TEST_F(FeatureBind, RemovingTheTitleUnderTheIterator)
{
    // Titles are added in the order 4, 1, 2 but walked in ascending id order.
    ASSERT_TRUE(Lua("Titles:AddTitle(4) Titles:AddTitle(1) Titles:AddTitle(2)"));
    // Ascending ids; the iterator stands on 2 after the first step.
    ASSERT_TRUE(Lua("Titles:RestartIter() first = Titles:NextTitle() Titles:RmvTitle(2) second = Titles:NextTitle()"));
    // The first step returns 1 and leaves the iterator on 2. Removing 2 moves it on to 4, so the
    // next step gives Last and the one after that gives nil.
    Check({{"first:GetName(), second:GetName(), Titles:NextTitle()", "Brave|Last|nil"}});
    // Removing the title just handed out, and adding behind the iterator.
    ASSERT_TRUE(Lua("Titles:RestartIter() x = Titles:NextTitle():GetName() Titles:RmvTitle(1) Titles:AddTitle(2) "
                    "y = Titles:NextTitle():GetName() z = Titles:NextTitle():GetName()"));
    // After the first step the held titles are 2 and 4; removing 1 and adding 2 leaves Swift and
    // Last still ahead of the iterator.
    Check({{"x, y, z, Titles:NextTitle()", "Brave|Swift|Last|nil"}});
    // A whole walk, emptying the list on the way.
    ASSERT_TRUE(Lua("Titles:RestartIter() n = 0 "
                    "while true do local t = Titles:NextTitle() if t == nil then break end "
                    "n = n + 1 Titles:RmvTitle(2) Titles:RmvTitle(4) end"));
    // Only titles 2 and 4 were left. The first step returns 2, the loop then removes both, and the
    // next step ends the walk, so n is 1.
    Check({{"n, Titles:GetTitleCnt()", "1|0"}});
}

TEST_F(FeatureBind, ATitleHeldAcrossItsRemovalStaysReadable)
{
    ASSERT_TRUE(Lua("Titles:AddTitle(1) held = Titles:GetTitleById(1)"));
    // The record's address is kept to check, further down, that it is reused rather than freed.
    const SPlayerTitleObj* record = Held().GetTitleById(1);
    ASSERT_NE(record, nullptr);
    // Removed: the script's value still reads the record it had.
    ASSERT_TRUE(Lua("Titles:RmvTitle(1)"));
    // HaveTitle reports the removal, but the userdata still reads the record's old name and
    // expiry.
    Check({{"Titles:HaveTitle(1), held:GetName(), held.ExpireTime, held:GetExpireTime()", "0|Brave|-1|-1"}});
    // The login's full list replaces every title; records are reused in
    // place, never freed while the player lives.
    Held().Release();
    ASSERT_TRUE(Lua("Titles:AddTitle(2)"));
    EXPECT_EQ(Held().GetTitleById(2), record);
    // The old Lua value now reads the new title, and it is the same userdata the binding returns
    // for id 2.
    Check({{"held:GetName(), tostring(rawequal(held, Titles:GetTitleById(2)))", "Swift|true"}});
    ASSERT_TRUE(Lua("held.ExpireTime = 5"));
    // Writing through the old value changes the live record.
    EXPECT_EQ(Held().GetTitleById(2)->ExpireTime, 5);
}

TEST_F(FeatureBind, MarriageCostsAndArgumentOnlyCalls)
{
    // Indices 4 and -1 have no keys in the INI text and answer 2147483647. GetWeddingGoldCost(2)
    // answers 80, the same value as the wedding_discount key.
    Check({
        {"Marriage:GetReqCostMoney(4), Marriage:GetReqCostMoney(-1), Marriage:GetReqCostMoney(0)",
         "2147483647|2147483647|100"},
        {"Marriage:GetReqCostIB(3), Marriage:GetReqCostIB(0)", "40|10"},
        {"Marriage:GetWeddingGoldCost(0), Marriage:GetWeddingGoldCost(1), Marriage:GetWeddingGoldCost(2)",
         "5000|9000|80"},
        {"Marriage:GetWeddingIBCost(0), Marriage:GetWeddingIBCost(1), Marriage:GetLuxuryWeddingDisCount()",
         "50|90|80"},
    });
    // Checked, then nothing done.
    ASSERT_TRUE(Lua("Marriage:ReqMarriage(1, 2) Marriage:ChoiceWedding(1, 2, 3) Marriage:WeddingGift(1) "
                    "Marriage:WeddingGift(1, 'for you')"));
    // These calls pass the argument checks but send nothing.
    EXPECT_TRUE(Sent().empty());
    // Each case has a wrong type, too few or too many arguments, or a missing second argument. The
    // expected text is the function name the error should report.
    const Case refused[] = {
        {"Marriage:ReqMarriage('x', 2)", "ReqMarriage"},
        {"Marriage:ChoiceWedding(1, 2)", "ChoiceWedding"},
        {"Marriage:WeddingGift(1, 'a', 3)", "WeddingGift"},
        {"Marriage:WeddingGift({}, 'a')", "WeddingGift"},
        {"Cooper:ReqCloseWeddingChoose(nil)", "ReqCloseWeddingChoose"},
        {"Votes:GetVoteState(1)", "GetVoteState"},
    };
    for (const Case& c : refused) {
        const std::string out = Eval(c.expr);
        // The error must begin at the start of the output, so a message that merely mentions the
        // name further on does not pass.
        EXPECT_EQ(out.find(std::string("ERROR: error in function '") + c.want + "'."), 0u) << c.expr << ": " << out;
    }
    // A dot call with nil as self fails the self check before any argument is read.
    EXPECT_EQ(Eval("Marriage.GetWeddingGoldCost(nil, 0)"),
              "ERROR: invalid 'self' in function 'GetWeddingGoldCost'");
    EXPECT_TRUE(Sent().empty());
    // The wedding choice closes alike with and without the unused number.
    ASSERT_TRUE(Lua("Cooper:ReqCloseWeddingChoose() Cooper:ReqCloseWeddingChoose(7)"));
    // Both forms send the same close request; the extra number changes nothing.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ReqCloseWed", "ReqCloseWed"}));
    Check({{"Votes:GetVoteState(1, 5), Votes:GetVoteState(1, 0), Votes:GetVoteState(0, 5)", "1|1|0"}});
}

TEST_F(FeatureBind, LifePlantKeepsItsOwnerCut)
{
    // Before any Open, the names are empty and HasHarvest is 0 while CanHarvest is 1.
    Check({{"Plant:GetName(), Plant:GetOwnerName(), Plant:HasHarvest(), Plant:CanHarvest()", "||0|1"}});
    // A 20-letter owner name is kept as its first 16 letters, "ABCDEFGHIJKLMNOP".
    ASSERT_TRUE(Lua("Plant:Open(9, 1, 'ABCDEFGHIJKLMNOPQRST', 0)"));
    Check({{"Plant:GetName(), Plant:GetOwnerName(), Plant:NeedLifeSkillLv(), Plant:HasHarvest()",
            "Herb|ABCDEFGHIJKLMNOP|12|0"}});
    // The optional fifth argument of 1 turns HasHarvest on; the shorter name replaces the cut one.
    ASSERT_TRUE(Lua("Plant:Open(9, 1, 'Bo', 0, 1)"));
    Check({{"Plant:GetOwnerName(), Plant:HasHarvest()", "Bo|1"}});
    // An NPC not in view opens nothing.
    ASSERT_TRUE(Lua("Plant:Open(8, 1, 'Cy', 0)"));
    Check({{"Plant:GetOwnerName()", "Bo"}});
}

TEST_F(FeatureBind, StallChatTextsAndResults)
{
    // Three messages arrive from three senders: the "System" one is counted under index 0 and the
    // other two under index 1, in arrival order.
    ASSERT_TRUE(Lua("Sale:OnChatMsg('Bob', 'hi') Sale:OnChatMsg('System', 'note') Sale:OnChatMsg('Cy', 'yo')"));
    Check({
        {"Sale:GetChatMsgCnt(0), Sale:GetChatMsgCnt(1)", "1|2"},
        {"Sale:GetChatMsg(0, 0), Sale:GetChatSender(1, 0), Sale:GetChatMsg(1, 1)", "note|Bob|yo"},
        {"Sale:GetChatMsg(0, Sale:GetChatMsgCnt(0)), Sale:GetChatSender(1, 2)", "|"},
        // ReqRename and EditIntro answer 1; Rename and ReqEditIntro nothing.
        {"Sale:EditIntro('come in'), Sale:GetIntro()", "1|come in"},
        {"select('#', Sale:Rename('Shop')), Sale:GetName()", "0|Shop"},
        {"select('#', Sale:ReqEditIntro('x'))", "0"},
        {"Sale:FindSaleItem(12345), Sale:FindSaleCreature(12345)", "nil|nil"},
        {"Sale:BeginIterItems(), Sale:NextIterItems(), Sale:NextIterCreatures()", "nil|nil|nil"},
    });
    Sent();
    // ReqRename returns 1 to the script; the Sent() calls around it keep its request out of the
    // close check.
    ASSERT_TRUE(Lua("r = Sale:ReqRename('New')"));
    Check({{"r", "1"}});
    Sent();
    // Closing the dialogue goes out whatever the stall's state.
    ASSERT_TRUE(Lua("Sale:ReqClose()"));
    // Only the close request goes out, though no stall was opened.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"CloseDlg"}));
}

// The registration order of the package: the items of these classes at
// their places among the classes and global functions around them, as the
// package's declaration files list them (tolua++ registers in that order).
TEST(PlayerFeaturePackage, RegisteredAtTheirPlaces)
{
    // The check reads the package declaration files from the source tree rather than the generated
    // binding.
    const std::string dir = zktest::SourceDir() + "/luaapi/pkg/";
    std::vector<std::string> order;
    // A $pfile line names an included part file. Within the parts, class lines and "@ SGet…("
    // global functions are collected in the order they appear.
    const std::regex pfile("^\\$pfile \"([^\"]+)\"");
    const std::regex cls("^class (\\w+)");
    const std::regex global("@ (SGet\\w+)\\(");
    std::vector<std::string> files{"client_all.pkg"};
    std::ifstream main(dir + "client_all.pkg");
    ASSERT_TRUE(main.good());
    std::string line;
    std::smatch m;
    // Only the included part files are scanned for names; the main package file supplies just the
    // include order.
    while (std::getline(main, line)) {
        if (!std::regex_search(line, m, pfile))
            continue;
        std::ifstream part(dir + m[1].str());
        // A missing part file is reported, but the scan goes on, so the order check below also
        // fails for the names that file would have held.
        EXPECT_TRUE(part.good()) << m[1];
        std::string inner;
        while (std::getline(part, inner)) {
            std::smatch n;
            if (std::regex_search(inner, n, cls) || std::regex_search(inner, n, global))
                order.push_back(n[1]);
        }
    }
    // In this order, with other classes allowed between them.
    const std::vector<std::string> want = {
        "SPlayerSet",         "SPlayerFaceSet",       "SPlayerVote",          "SPlayerMarriager",
        "SPlayerMarriageCooper", "SPlayerAchievement", "SGetPlayerFaceSet",   "SPlayerTitleObj",
        "SPlayerTitle",       "SPlayerLifePlant",     "SPlayerSale",          "SGetLvGuide",
        "SPlayerAchieveCfg",  "SGetPlayerAchieveCfg", "SPlayerTitleSet",      "SGetPlayerTitleSet",
    };
    // Each name is searched only past the previous match, so other names may sit in between. Order
    // [A, X, B] passes a want of [A, B], while [B, A] fails.
    size_t at = 0;
    for (const std::string& name : want) {
        const auto found = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), name);
        ASSERT_NE(found, order.end()) << name << " missing or out of order";
        at = static_cast<size_t>(found - order.begin()) + 1;
    }
    // The tables' getters follow their classes directly.
    for (const auto& [cls, getter] : {std::pair<std::string, std::string>{"SPlayerAchieveCfg", "SGetPlayerAchieveCfg"},
                                      {"SPlayerTitleSet", "SGetPlayerTitleSet"}}) {
        // Unlike the loose order above, each table's getter must come directly after its class.
        const auto c = std::find(order.begin(), order.end(), cls);
        ASSERT_NE(c, order.end());
        ASSERT_NE(c + 1, order.end());
        EXPECT_EQ(*(c + 1), getter);
    }
    // The achievements close the run that SGetPlayerFaceSet ends.
    const auto face = std::find(order.begin(), order.end(), "SGetPlayerFaceSet");
    // This guards the step back below, which would otherwise read before the first element.
    ASSERT_NE(face, order.begin());
    EXPECT_EQ(*(face - 1), "SPlayerAchievement");
}

} // namespace
