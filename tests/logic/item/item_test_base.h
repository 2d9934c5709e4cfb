#pragma once
// The fixture world of the item object's tests (tests/item/item_fixture.h)
// for each test, with the test clock set.
#include <gtest/gtest.h>

#include <memory>

#include "item/item.h"
#include "item/item_pool.h"
#include "sys/clock.h"
#include "tests/logic/item/item_fixture.h"

namespace itemtest {

class ItemWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(1000, 1700000000);
        m_world = std::make_unique<ItemWorld>(FixtureTables());
    }
    void TearDown() override
    {
        m_world.reset();
        plat::ClearTestClock();
    }

    // A new pool item of the kind; the test fails when there is none.
    SItem& Make(const SItemKind& kind, int32_t count = 1)
    {
        const int32_t index = SCreateItem(0, kind, count);
        EXPECT_GE(index, 0);
        return *SGetItem(index);
    }

    std::unique_ptr<ItemWorld> m_world;
};

} // namespace itemtest
