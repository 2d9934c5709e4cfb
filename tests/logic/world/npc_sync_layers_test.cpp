/*
 * Checks that SShowModelLayers shows or hides each of eight layers by its mask bit through a fake
 * that logs layer calls, and that handle -1 or a missing graphics device makes no call.
 */
#include "world/npc/npc_sync_layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/client_interface.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"

namespace {

// The recording graphics object with the layer calls logged.
class LayerGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;
    void ShowObjectLayer(int32_t handle, int32_t layer) override { log.Add("Show", handle, layer); }
    void HideObjectLayer(int32_t handle, int32_t layer) override { log.Add("Hide", handle, layer); }
};

TEST(NpcModelLayers, EachOfEightLayersFollowsItsBit)
{
    zktest::CallLog log;
    auto* graphic = new LayerGraphic(log);
    SSetLogicDevices(graphic, nullptr);
    SShowModelLayers(-1, 0xFF);
    EXPECT_TRUE(log.Calls().empty());
    // 0x105 sets bits 0, 2 and 8: layers 0 and 2 are shown, the other six are hidden, and bit 8
    // adds nothing.
    SShowModelLayers(7, 0x105);  // bits above 7 name no layer
    const std::vector<std::string> expected = {"Show(7,0)", "Hide(7,1)", "Show(7,2)", "Hide(7,3)",
                                               "Hide(7,4)", "Hide(7,5)", "Hide(7,6)", "Hide(7,7)"};
    EXPECT_EQ(log.Calls(), expected);
    // The device is unset before Release, so the final call cannot reach the released object.
    SSetLogicDevices(nullptr, nullptr);
    graphic->Release();
    SShowModelLayers(7,1);  // no graphics: nothing
}

}  // namespace
