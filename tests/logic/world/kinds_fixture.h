#pragma once
// The action kinds' map tests: the position tests' world with map 1 loaded
// and objects placed in it. Tests skip when the NPC pool or the world
// object's basics are missing.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/pos_fixture.h"

namespace kindstest {

class KindsWorld : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        ASSERT_TRUE(Ready()) << "the NPC pool and world objects did not come up";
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

    // Gives the motion figure the actions given (named by number, see
    // motion_fixture.h).
    void Motions(const std::vector<std::string>& actions)
    {
        motiontest::InstallMotions(tables, kMotionFigure, actions);
    }
    // An object like At() that wears the motion figure and acts at normal
    // speed.
    SNpc* Figured(uint32_t id, const SPoint3& pos, int32_t kind = kNpcKindPlain)
    {
        SNpc* npc = At(id, pos, kind);
        if (npc != nullptr) {
            npc->m_nSync[kSyncBaseFigure] = kMotionFigure;
            npc->m_nSync[kSyncActSpeed] = 100;
        }
        return npc;
    }

    static constexpr int32_t kMotionFigure = 1;
    SMap* map = nullptr;
};

} // namespace kindstest
