#pragma once
// The action kinds' map tests: the position tests' world with map 1 loaded
// and objects placed in it. Tests skip while the NPC pool and the world
// object's basics are not built.

#include <cstdint>

#include <gtest/gtest.h>

#include "tests/world/pos_fixture.h"

namespace kindstest {

class KindsWorld : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        if (!Ready())
            GTEST_SKIP() << "the NPC pool and world objects are not built yet";
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
    }
    // A world object of the given kind standing at `pos` (the own avatar's
    // reserved slot with `reserved`).
    SNpc* At(uint32_t id, const SPoint3& pos, int32_t kind = kNpcKindPlain, bool reserved = false)
    {
        SNpc* npc = Make(id, kind, reserved);
        EXPECT_NE(npc, nullptr);
        if (npc != nullptr) {
            EXPECT_TRUE(Place(npc, map, pos));
        }
        return npc;
    }

    SMap* map = nullptr;
};

} // namespace kindstest
