#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logic/world/action_fixture.h"
#include "world/npc/npc.h"

// The own avatar's moves are put on the scene's ground by the graphics
// library; nobody else's are.

namespace {

class GroundSnapTest : public actiontest::ActionWorld {};

TEST_F(GroundSnapTest, OnlyTheOwnAvatarsMovesAreSnapped)
{
    SMap* seventh = LoadMap(7, 1);
    ASSERT_NE(seventh, nullptr);
    SNpc* own = Mover(77, SPoint3{5000, 5000, 0}, true);
    SNpc* other = Mover(300, SPoint3{5000, 5000, 0});
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);

    log.Clear();
    own->MoveTo(SPoint3{6000, 5200, 0}, 0);
    EXPECT_EQ(Calls("IGraphic::SnapToGround"),
              std::vector<std::string>{"IGraphic::SnapToGround(6000,5200,0,16392,2)"});
    // Standing still is no position change.
    log.Clear();
    own->MoveTo(SPoint3{6000, 5200, 0}, 0);
    EXPECT_TRUE(Calls("IGraphic::SnapToGround").empty());
    // Nobody else's moves.
    other->MoveTo(SPoint3{6100, 5300, 0}, 0);
    EXPECT_TRUE(Calls("IGraphic::SnapToGround").empty());

    // Map 7 asks for the other flags.
    map->UnlinkNpcFromCell(own->m_nCellIndex, own->m_nIndex);
    ASSERT_TRUE(Place(own, seventh, SPoint3{5000, 5000, 0}));
    log.Clear();
    own->MoveTo(SPoint3{7000, 5400, 0}, 0);
    EXPECT_EQ(Calls("IGraphic::SnapToGround"),
              std::vector<std::string>{"IGraphic::SnapToGround(7000,5400,0,8192,2)"});
}

} // namespace
