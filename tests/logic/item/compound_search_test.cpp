// The item search of a compound row: the items are found in the item box,
// partial stacks merged, and the 300 ms wait for the merges serves the
// connection, which may change or free anything the search saw before.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "item/item_mgr.h"
#include "sys/clock.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/item/compound_fixture.h"

namespace {

using cmptest::CompoundWorld;
using listtest::Events;
using listtest::kHerb;
using listtest::kPotion;

class CompoundSearch : public CompoundWorld {
protected:
    void SetUp() override
    {
        CompoundWorld::SetUp();
        Shop({{1, 0, 0, 0}});
        requests.frames.clear();
        // Item moves go out on the server connection.
        SSetServerConnection(&cnn);
    }
    void TearDown() override
    {
        SSetServerConnection(nullptr);
        CompoundWorld::TearDown();
    }

    // Runs `during` at the first poll of the wait and counts the polls.
    void OnWait(std::function<void()> during)
    {
        m_during = std::move(during);
        polls = 0;
        SSetCompoundPoll(
            [](void* self) {
                auto* t = static_cast<CompoundSearch*>(self);
                EXPECT_TRUE(SCompoundSearchWaiting());
                if (t->polls++ == 0 && t->m_during)
                    t->m_during();
            },
            this);
    }
    // The server deletes an item (message 106).
    void Delete(uint32_t id)
    {
        uint8_t msg[kItemDeleteMsgLen] = {106};
        StoreLe32(msg + 1, id);
        world->Mgr().OnMessage(msg, sizeof msg);
    }

    int polls = 0;
    coretest::FakeConnection cnn;

private:
    std::function<void()> m_during;
};

TEST_F(CompoundSearch, RepeatedRequestsFindTheSameItems)
{
    ASSERT_TRUE(Give(kHerb, 1, 14, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 1, 12, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPotion, 3, 11, kPosItemBox, 2));
    ClearRaised();
    OnWait(nullptr);
    EXPECT_EQ(Compound().ChkRulePass(0), 1);
    Compound().ReqCompound(0, 3);
    const std::string one = Comp(0, 0, {11, 14});
    EXPECT_EQ(Sent("ReqComp"), (std::vector<std::string>{one, one, one}));
    EXPECT_EQ(polls, 0);
    EXPECT_TRUE(cnn.sent.empty());
    EXPECT_TRUE(Logged().empty());

    // Rows outside the entries and times below 1 do nothing.
    requests.frames.clear();
    Compound().ReqCompound(1, 1);
    Compound().ReqCompound(-1, 1);
    Compound().ReqCompound(0, 0);
    EXPECT_EQ(Compound().ChkRulePass(1), 0);
    EXPECT_TRUE(requests.frames.empty());
}

// Potions of 1 and 1 must merge into a stack of 2 first; what happens
// while the search waits decides the outcome.
TEST_F(CompoundSearch, WhatTheWaitBrings)
{
    struct Case {
        const char* what;
        std::function<void()> during;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"the merge arrives",
         [this] {
             List().SearchID(12)->SetItemCount(2);
             Delete(13);
         },
         {Comp(0, 0, {12, 14})}},
        {"nothing arrives", [] {}, {}},
        // The herb was found before the wait; it is gone afterwards.
        {"a found item is deleted",
         [this] {
             List().SearchID(12)->SetItemCount(2);
             Delete(13);
             Delete(14);
         },
         {}},
        {"the merging stacks are deleted",
         [this] {
             Delete(12);
             Delete(13);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List().Clear();
        List().Reset(0);
        ASSERT_TRUE(Give(kHerb, 1, 14, kPosItemBox, 0));
        ASSERT_TRUE(Give(kPotion, 1, 12, kPosItemBox, 1));
        ASSERT_TRUE(Give(kPotion, 1, 13, kPosItemBox, 2));
        requests.frames.clear();
        cnn.sent.clear();
        ClearRaised();
        OnWait(c.during);
        const uint32_t start = plat::TickCount();
        Compound().ReqCompound(0, 1);
        EXPECT_EQ(polls, 300);
        EXPECT_EQ(plat::TickCount() - start, 300u);
        EXPECT_FALSE(SCompoundSearchWaiting());
        EXPECT_EQ(Sent("ReqComp"), c.sent);
        // The merge went out as a move before the wait.
        EXPECT_EQ(cnn.sent.size(), 1u);
        EXPECT_EQ(requests.frames.size(), c.sent.size()) << requests.Names();
        // A failed search stops without a result event.
        EXPECT_TRUE(CompoundEvents().empty());
    }
}

TEST_F(CompoundSearch, NoMergeToStartFailsAtOnce)
{
    ASSERT_TRUE(Give(kPotion, 3, 11, kPosItemBox, 0));
    OnWait(nullptr);
    Compound().ReqCompound(0, 1);   // no herb anywhere
    EXPECT_EQ(Compound().ChkRulePass(0), 0);
    EXPECT_EQ(polls, 0);
    EXPECT_TRUE(requests.frames.empty());
}

// Events raised by the messages served during the wait may run scripts
// that call compound again: those calls are refused whole.
TEST_F(CompoundSearch, CallsDuringTheWaitAreRefused)
{
    ASSERT_TRUE(Give(kHerb, 1, 14, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 1, 12, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPotion, 1, 13, kPosItemBox, 2));
    ASSERT_TRUE(Give(kPotion, 4, 15, kPosTaskBox, 0));
    ClearRaised();
    std::vector<int32_t> answers;
    OnWait([this, &answers] {
        answers.push_back(Compound().ChkRulePass(0));
        answers.push_back(Compound().ChkRuleExceptSrc(0, 1));
        Compound().ReqCompound(0, 1);
        Compound().ReqCompoundExceptSrc(0, 1);
        Compound().ReqCompound(0, 15, 0, 0, 0, 0, 0, 0, 0, 0);
        Compound().ReqGetCost(0, 15);
        Compound().NotifyOpenShop(2);
        Compound().OpenShop(2);
        List().SearchID(12)->SetItemCount(2);
        Delete(13);
    });
    Compound().ReqCompound(0, 1);
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Compound().GetCurShopId(), 1);
    EXPECT_EQ(Sent("ReqComp"), std::vector<std::string>{Comp(0, 0, {12, 14})});
    EXPECT_TRUE(Sent("ReqCompES").empty());
    EXPECT_TRUE(Sent("NtfOpShop").empty());
    EXPECT_TRUE(CompoundEvents().empty());
}

// The connection drops during the wait: the client core's disconnect
// handling takes the player and its items away. The search must fail
// without touching any of them (the sanitizer build sees every read).
TEST_F(CompoundSearch, ConnectionDropDuringTheWait)
{
    ASSERT_TRUE(Give(kHerb, 1, 14, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 1, 12, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPotion, 1, 13, kPosItemBox, 2));
    cnn.connected = false;
    SSetCompoundPoll(nullptr, nullptr);   // the client core's own poll
    const int before = g_Items.GetLiveCount();

    Compound().ReqCompound(0, 2);
    EXPECT_EQ(SGetMe(), nullptr);
    EXPECT_EQ(Sent("ReqComp"), std::vector<std::string>{});
    EXPECT_LT(g_Items.GetLiveCount(), before);
    EXPECT_EQ(cnn.closes, 1);
    const Events ev = Logged();
    auto count = [&ev](const char* prefix) {
        return std::count_if(ev.begin(), ev.end(), [prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("OnCoreEvent.Disconnect"), 1) << ::testing::PrintToString(ev);
    EXPECT_EQ(count("OnItemEvent.CompoundResult"), 0);

    // A new role for the fixture's end.
    SSetServerConnection(nullptr);
    Enter();
}

} // namespace
