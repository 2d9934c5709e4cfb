// The player control as the map set's control host in a real map switch.
#include <gtest/gtest.h>

#include "control/player_ctrl_mgr.h"
#include "tests/logic/map/map_set_fixture.h"

namespace {

class PlayerCtrlSwitchTest : public mapsettest::MapSetCore {
protected:
    void SetUp() override
    {
        MapSetCore::SetUp();
        SSetMapControlHost(&ctrl);
        ctrl.Init();
    }

    SClientPlayerCtrMgr ctrl;
};

TEST_F(PlayerCtrlSwitchTest, SwitchRecordsTheLoadAndSceneAndEndsTheLegAndGuide)
{
    ctrl.autoPathing = 1;
    ctrl.autoRun = 1;
    ctrl.legDest = SPoint3{1, 2, 3};
    ctrl.waypoint = SPoint3{4, 5, 6};
    ctrl.legScript = "leg";
    ctrl.path.Count = 3;
    ctrl.guideActive = 1;
    ctrl.guidePoint = SPoint3{7, 8, 9};

    Switch(1);
    EXPECT_EQ(ctrl.loadFlags, 0x91u);
    EXPECT_EQ(ctrl.sceneName, "forest");
    EXPECT_EQ(ctrl.sceneMusic, "wind");
    EXPECT_EQ(ctrl.sceneExtra, "ef0");
    EXPECT_EQ(ctrl.legDest, SPoint3{});
    EXPECT_EQ(ctrl.waypoint, SPoint3{});
    EXPECT_EQ(ctrl.legScript, "");
    EXPECT_EQ(ctrl.path.Count, 0);
    EXPECT_EQ(ctrl.autoRun, 0);
    EXPECT_EQ(ctrl.guideActive, 0);
    EXPECT_EQ(ctrl.guidePoint, kNoCtrlPoint);
    // The run itself goes on in the new map.
    EXPECT_EQ(ctrl.autoPathing, 1);

    // The loading screen lasts until the slow step applies the scene
    // change, which ends every part of it.
    ctrl.ApplySceneChange();
    EXPECT_EQ(ctrl.loadFlags, 0u);
    Switch(2);
    EXPECT_EQ(ctrl.loadFlags, 0x11u);
}

} // namespace
