// The player's tasks and the player's items: the condition check of one
// item against a condition text, and quest items leaving the player.
#include <string>
#include <vector>

#include "item/item.h"
#include "player/player_task.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace {

using namespace listtest;

class PlayerTaskItems : public ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        SGetMe()->GetTask().Init(SGetMe()->GetIndex());
    }
    void TearDown() override
    {
        SGetMe()->GetTask().Clean();
        ItemListWorld::TearDown();
    }
    SPlayerTask& Task() { return SGetMe()->GetTask(); }
};

TEST_F(PlayerTaskItems, ConditionCheckOfOneItem)
{
    ASSERT_TRUE(Give(kPotion, 7, 500, kPosItemBox, 0));
    SItem* potion = List().SearchID(500);
    ASSERT_NE(potion, nullptr);
    potion->SetColor(2);
    potion->fields[kItemFldLevelReq] = 30;
    const struct {
        const char* condition;
        int32_t want;
    } cases[] = {
        {"1,3,0,0", 7},
        {"1,3,0,0,2,30", 7},          // colour and requirement are lowest values
        {"1,3,0,0,3", 0},
        {"1,3,0,0,2,31", 0},
        {"1,3,0,0,-1,30", 7},
        {"1,-1,-1,-1", 7},            // -1 matches anything
        {"1,4", 0},
        {"2", 0},
        {"", 7},                      // nothing asked: the item's count
        {"1,3,x,5", 7},               // reading stops at the first bad number
        {"1,3,0,0,99999999999", 0},   // kept within 32 bits, not overflowed
        {"-99999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(c.want, Task().CondItemChk(500, c.condition));
    }
    EXPECT_EQ(7, Task().CondItemChk(500, nullptr));
    EXPECT_EQ(0, Task().CondItemChk(501, "1,3,0,0")) << "no such item";
    potion->fields[kItemFldLockCount] = 1;
    EXPECT_EQ(0, Task().CondItemChk(500, "1,3,0,0")) << "a locked item never meets a condition";
}

TEST_F(PlayerTaskItems, QuestItemLossMarksConditionsUnusable)
{
    Lua("OnTaskEvent = { ItemCondChg = function(id, item) events[#events + 1] = 'ItemCondChg ' .. id end }");
    Task().AddProcTask(20);
    Task().AddProcTask(21);
    Task().GetProcTaskQuery(20)->SetItemUsable(kNote.general, kNote.detail, kNote.particular, kNote.level, 1);
    Task().GetProcTaskQuery(21)->SetItemUsable(kNote.general, kNote.detail, kNote.particular, 1, 1);
    ASSERT_TRUE(Give(kNote, 1, 600, kPosTaskBox, 0));
    ClearRaised();

    Task().OnCondItemChg(kNote);
    EXPECT_TRUE(Raised().empty()) << "the task box still holds a note";
    SItemKind first{};
    EXPECT_TRUE(Task().GetProcTaskQuery(20)->GetFirstUsableCond(&first));

    List().Clear();
    List().Reset(0);
    Task().OnCondItemChg(kNote);
    // Only the task whose condition has exactly this key hears of it.
    EXPECT_EQ(Raised(), (std::vector<std::string>{"ItemCondChg 20"}));
    EXPECT_FALSE(Task().GetProcTaskQuery(20)->GetFirstUsableCond(&first));
    EXPECT_TRUE(Task().GetProcTaskQuery(21)->GetFirstUsableCond(&first));
}

}  // namespace
