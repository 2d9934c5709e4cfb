// The headless scene in an SDL window on a real X server (Xvfb, skipped only
// when it is not installed): the screen read back from Xvfb's frame buffer
// shows the markers of the kept objects where the top-down view puts them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "base/zenkar.h"
#include "platform/graphics/headless_scene.h"
#include "platform/window/sdl_window.h"
#include "tests/support/headless_scene_support.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

// The system's D-Bus library keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

class HeadlessSceneWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fb = new zktest::TempDir();
        s_xvfb = new zktest::XvfbDisplay();
        if (!s_xvfb->StartForSdl(s_fb->path()))
            return;
    }
    static void TearDownTestSuite()
    {
        delete s_xvfb;
        delete s_fb;
    }
    void SetUp() override
    {
        if (s_xvfb->Display().empty()) {
            if (!s_xvfb->Installed())
                GTEST_SKIP() << "Xvfb is not installed";
            FAIL() << "Xvfb is installed but did not start";
        }
        window = SSdlWindow::Open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->RegisterClass("VM Game"));
        SWindowCreateDesc desc;
        desc.className = "VM Game";
        desc.title = "scene";
        desc.style = wm::kStylePopup;
        desc.width = kWidth;
        desc.height = kHeight;
        ASSERT_TRUE(window->Create(desc));
        window->Move(0, 0, kWidth, kHeight, true);
        window->Show(wm::kShowShow);
    }
    void TearDown() override
    {
        scene = SSmtPtr<SHeadlessScene>();
        window.reset();
    }

    static zktest::TempDir* s_fb;
    static zktest::XvfbDisplay* s_xvfb;
    std::unique_ptr<SSdlWindow> window;
    SSmtPtr<SHeadlessScene> scene;
};

zktest::TempDir* HeadlessSceneWindowTest::s_fb = nullptr;
zktest::XvfbDisplay* HeadlessSceneWindowTest::s_xvfb = nullptr;

} // namespace

TEST_F(HeadlessSceneWindowTest, ScreenshotShowsMarkersAtTheObjectsPositions)
{
    scene = zktest::StartHeadlessScene(window->Handle(), kWidth, kHeight, "name\r\n");
    ASSERT_TRUE(scene);
    const int32_t avatar = zktest::PlaceModel(*scene, 1000, 1000, "avatar_m");
    const int32_t target = zktest::PlaceModel(*scene, 1200, 1000, "wolf");
    const int32_t npc = zktest::PlaceModel(*scene, 1000, 800, "merchant");
    scene->SetCameraFollowObject(avatar);
    zktest::MarkTarget(*scene, target);

    struct Case {
        int32_t handle;
        uint32_t rgb;
    };
    const Case cases[] = {{avatar, SHeadlessScene::kAvatarColour},
                          {target, SHeadlessScene::kTargetColour},
                          {npc, SHeadlessScene::kModelColour}};
    auto drawn = [&](const zktest::XvfbScreen& screen) {
        for (const Case& c : cases)
            if (zktest::MarkerPixel(*scene, c.handle, [&](int32_t x, int32_t y) { return screen.At(x, y); }) != c.rgb)
                return false;
        return true;
    };

    // The window is mapped by the X server in its own time: draw frames and
    // answer the window's messages until the screen shows the view, within
    // a bound.
    zktest::XvfbScreen screen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        SWindowMessage m;
        while (window->PeekMessage(&m)) {
        }
        scene->RenderFrame();
        shown = screen.Load(s_fb->path()) && drawn(screen);
    }
    ASSERT_TRUE(shown);

    // The avatar in the middle, the others 200 units (50 pixels) away.
    EXPECT_EQ(screen.At(160, 120), SHeadlessScene::kAvatarColour);
    EXPECT_EQ(screen.At(210, 120), SHeadlessScene::kTargetColour);
    EXPECT_EQ(screen.At(160, 170), SHeadlessScene::kModelColour);
    // The edges of a marker, the ground between, nothing outside the window.
    EXPECT_EQ(screen.At(206, 116), SHeadlessScene::kTargetColour);
    EXPECT_EQ(screen.At(214, 124), SHeadlessScene::kTargetColour);
    EXPECT_EQ(screen.At(200, 150), SHeadlessScene::kBackground);
    EXPECT_EQ(screen.At(kWidth + 20, kHeight + 20), 0u);

    // The view moves with the avatar: the target's marker is at the centre.
    scene->SetObjectPosition(avatar, 1200, 1000, 0, 0);
    scene->SetObjectPosition(target, 1200, 1000, 0, 0);
    shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        scene->RenderFrame();
        shown = screen.Load(s_fb->path()) && screen.At(110, 170) == SHeadlessScene::kModelColour;
    }
    EXPECT_TRUE(shown);
}
