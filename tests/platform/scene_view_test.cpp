// The headless scene's top-down view as a window shows it: the whole map
// fitted to the window until the avatar stands in it, then the view around
// the avatar; the ground grid, names that cover no marker and no other
// name, the target tinted by the logic, objects drawn where they are at the
// moment of drawing (the walking avatar gliding between the logic's snaps),
// effects as markers, the avatar's heading, only what was placed, and picks
// that hit what is drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/headless_scene.h"
#include "platform/graphics/scene_canvas.h"
#include "sys/clock.h"
#include "tests/support/headless_scene_support.h"

namespace {

int g_viewWindow = 0;

constexpr const char* kViewTable = "name\tlength\thits\tradius\ttriggers\r\nbolt\t5000\t\t\t\r\n";

// A canvas in memory.
class ViewCanvas final : public ISceneCanvas {
public:
    ViewCanvas(int32_t w, int32_t h) : m_w(w), m_h(h), m_pixels(static_cast<size_t>(w * h), 0) {}
    bool BeginScene(int32_t* width, int32_t* height) override
    {
        *width = m_w;
        *height = m_h;
        return true;
    }
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgb) override
    {
        for (int32_t j = std::max(0, y); j < std::min(m_h, y + height); ++j)
            for (int32_t i = std::max(0, x); i < std::min(m_w, x + width); ++i)
                m_pixels[static_cast<size_t>(j * m_w + i)] = rgb;
    }
    void EndScene() override {}
    uint32_t At(int32_t x, int32_t y) const
    {
        return x < 0 || y < 0 || x >= m_w || y >= m_h ? 0 : m_pixels[static_cast<size_t>(y * m_w + x)];
    }

private:
    int32_t m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

class SceneViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(1000, 0);
        scene = zktest::StartHeadlessScene(&g_viewWindow, kW, kH, kViewTable);
        ASSERT_TRUE(scene);
        scene->LogicFrame();
    }
    void TearDown() override
    {
        if (m_geometry != nullptr)
            scene->GetGeometryLibrary()->ReleaseGeometry(m_geometry, m_geometryHandle);
        plat::ClearTestClock();
    }
    // The map the scene's world has, as a loaded map gives it.
    void LoadMap(int32_t width, int32_t height)
    {
        if (m_geometry != nullptr)
            scene->GetGeometryLibrary()->ReleaseGeometry(m_geometry, m_geometryHandle);
        m_geometry = scene->GetGeometryLibrary()->CreateGeometry("scene1", &m_geometryHandle,
                                                                  SGeoMapSize{width, height, 0});
    }
    uint32_t MarkerAt(const ViewCanvas& canvas, int32_t handle)
    {
        return zktest::MarkerPixel(*scene, handle, [&](int32_t x, int32_t y) { return canvas.At(x, y); });
    }

    static constexpr int32_t kW = 800, kH = 600;
    SSmtPtr<SHeadlessScene> scene;
    IGeometry* m_geometry = nullptr;
    int32_t m_geometryHandle = 0;
};

} // namespace

TEST_F(SceneViewTest, TheWholeMapFitsTheWindowAtAWholeScale)
{
    struct Case {
        const char* label;
        int32_t mapW, mapH;
        int32_t scale;   // world units a pixel
    };
    // The room is the window less 8 pixels a side: 784 x 584.
    for (const Case& c : {Case{"square, the height decides", 16000, 16000, 28},
                          Case{"wide, the width decides", 16000, 8000, 21},
                          Case{"exactly the room", 784 * 5, 584 * 5, 5},
                          Case{"small: never closer than 4 units a pixel", 1000, 1000, 4}}) {
        SCOPED_TRACE(c.label);
        LoadMap(c.mapW, c.mapH);
        EXPECT_EQ(scene->ViewScale(), c.scale);
        // The map's middle at the window's, its corners inside the window.
        int32_t sx = 0, sy = 0;
        scene->WorldToScreen(c.mapW / 2, c.mapH / 2, &sx, &sy);
        EXPECT_EQ(sx, kW / 2);
        EXPECT_EQ(sy, kH / 2);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{c.mapW, c.mapH}}) {
            scene->WorldToScreen(x, y, &sx, &sy);
            EXPECT_GE(sx, SHeadlessScene::kViewMargin - 1);
            EXPECT_LE(sx, kW - SHeadlessScene::kViewMargin);
            EXPECT_GE(sy, SHeadlessScene::kViewMargin - 1);
            EXPECT_LE(sy, kH - SHeadlessScene::kViewMargin);
        }
        // The outline is drawn there.
        ViewCanvas canvas(kW, kH);
        scene->Draw(canvas);
        scene->WorldToScreen(0, c.mapH / 2, &sx, &sy);
        EXPECT_EQ(canvas.At(sx, sy), SHeadlessScene::kMapColour);
    }
}

TEST_F(SceneViewTest, ModelsAtOneSpotListTheirNamesAndNoNameCoversAMarker)
{
    // No map: 4 units a pixel around the camera's point.
    scene->SetCameraPosition(1000, 1000, 0, 0);
    const int32_t first = zktest::PlaceModel(*scene, 1000, 1000, "horse");
    const int32_t second = zktest::PlaceModel(*scene, 1000, 1000, "wolf");
    // A model right of them, where the names would go.
    const int32_t beside = zktest::PlaceModel(*scene, 1040, 1000, "knight");
    ViewCanvas canvas(kW, kH);
    scene->Draw(canvas);
    EXPECT_EQ(MarkerAt(canvas, beside), SHeadlessScene::kModelColour);
    // The first column of each name's first letter ("H", "W" and "K" all
    // start with a full column): the names stand on separate lines beside
    // the markers, one line apart, none on the marker beside them.
    std::vector<int32_t> lines;
    const int32_t x = kW / 2 + scene->MarkerRadius(first) + 3;
    for (int32_t y = 0; y < kH; ++y)
        if (canvas.At(x, y) == SHeadlessScene::kTextColour && canvas.At(x, y - 1) != SHeadlessScene::kTextColour)
            lines.push_back(y);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1] - lines[0], SHeadlessScene::kLabelLine);
    (void)second;
}

TEST_F(SceneViewTest, TheTargetTintedByTheLogicIsRed)
{
    scene->SetCameraPosition(1000, 1000, 0, 0);
    const int32_t merchant = zktest::PlaceModel(*scene, 1100, 1000, "merchant");
    auto tint = [&](int32_t on) {
        SMaterialParam p;
        p.kind = 5;
        p.count = 2;
        p.words[0] = on;
        p.words[1] = static_cast<int32_t>(0xff11376a);
        scene->SetObjectMaterial(merchant, p);
    };
    ViewCanvas canvas(kW, kH);
    for (const auto& [on, rgb] : {std::pair{1, SHeadlessScene::kTargetColour}, std::pair{0, SHeadlessScene::kModelColour}}) {
        tint(on);
        scene->Draw(canvas);
        EXPECT_EQ(MarkerAt(canvas, merchant), rgb) << on;
    }
}

// Between two of the logic's steps (it may sleep until its next event) a
// frame still shows a moving object where it is, an effect on it with it,
// and a free effect (a missile) as a marker of its own with its name.
TEST_F(SceneViewTest, MovesAndEffectsAreDrawnWhereTheyAreWhenDrawn)
{
    scene->SetCameraPosition(1000, 1000, 0, 0);
    const int32_t wolf = zktest::PlaceModel(*scene, 1000, 1000, "wolf");
    SEffectCreateParam onWolf;
    std::snprintf(onWolf.name, sizeof onWolf.name, "glow");
    onWolf.attached = 1;
    onWolf.parent = wolf;
    const int32_t glow = scene->CreateEffect(onWolf, 0, 0);
    ASSERT_NE(glow, -1);
    SEffectCreateParam missile;
    std::snprintf(missile.name, sizeof missile.name, "bolt");
    missile.x = 800, missile.y = 1200;
    ASSERT_NE(scene->CreateEffect(missile, 0, 0), -1);

    SMoveToParam to;
    to.x = 1400, to.y = 1000;
    scene->MoveObjectTo(wolf, to, 1000, 400, 0);
    plat::AdvanceTestClock(500);   // no step
    ViewCanvas canvas(kW, kH);
    scene->Draw(canvas);
    // Half-way: 200 units east, 50 pixels.
    const int32_t wx = kW / 2 + 50, wy = kH / 2;
    EXPECT_EQ(canvas.At(wx, wy), SHeadlessScene::kModelColour);
    // Neither the wolf nor the glow on it is left where the move began.
    EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kBackground);
    // The missile 200 units west, 200 north: its marker, and its name beside it.
    int32_t mx = 0, my = 0;
    scene->WorldToScreen(800, 1200, &mx, &my);
    EXPECT_EQ(canvas.At(mx, my), SHeadlessScene::kEffectColour);
    EXPECT_EQ(canvas.At(mx + SHeadlessScene::kEffectMarkerSize / 2 + 3, my - SHeadlessScene::kEffectMarkerSize / 2),
              SHeadlessScene::kTextColour);
}

// With the whole map in view a model is far smaller than its marker; a
// click anywhere on the marker hits the model.
TEST_F(SceneViewTest, AClickOnAMarkerHitsItsModelAtAnyScale)
{
    LoadMap(16000, 16000);
    ASSERT_EQ(scene->ViewScale(), 28);
    const int32_t model = zktest::PlaceModel(*scene, 8000, 8000, "merchant");   // sphere of 50 units
    scene->SetObjectPickMask(model, 2);
    struct Case {
        int32_t dx;   // pixels right of the marker's middle
        int32_t kind;
    };
    for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{-4, 0}, Case{6, 1}}) {
        SCOPED_TRACE(c.dx);
        SScenePick pick;
        scene->PickScene("scene1", 4, 2, kW / 2 + c.dx, kH / 2, 0, 0, 0, 0, &pick);
        EXPECT_EQ(pick.kind, c.kind);
        EXPECT_EQ(pick.handle, c.kind == 0 ? static_cast<uint32_t>(model) : 0u);
    }
}

// The logic hands the scene the own avatar's position on each change (the
// ground snap): the model the camera follows, the avatar, is drawn there,
// green, once its glide there is over, even while a motion of its own runs;
// other models stay put, and without a followed model the snap moves
// nothing.
TEST_F(SceneViewTest, TheGroundSnapPutsTheFollowedAvatarWhereTheLogicHasIt)
{
    scene->SetCameraPosition(1000, 1000, 0, 0);
    const int32_t avatar = zktest::PlaceModel(*scene, 1000, 1000, "hero");
    const int32_t wolf = zktest::PlaceModel(*scene, 900, 1000, "wolf");
    const int32_t first[3] = {1020, 1000, 0};
    scene->SnapToGround(first, 0x4008, 2);
    SHeadlessScene::SObjectState state;
    ASSERT_TRUE(scene->Object(avatar, &state));
    EXPECT_EQ(state.x, 1000) << "not followed yet";

    scene->SetCameraFollowObject(avatar);
    SMotionParam run;
    std::snprintf(run.name, sizeof run.name, "%s", "bolt");
    run.x = 1000, run.y = 1000;
    ASSERT_EQ(scene->StartMotion(avatar, run), 1);
    for (const int32_t step : {40, 80, 120}) {
        SCOPED_TRACE(step);
        const int32_t at[3] = {1000, 1000 + step, 3};
        scene->SnapToGround(at, 0x4008, 2);
        // Past the glide, within the motion's time.
        plat::SetTestClock(1000 + static_cast<uint32_t>(step) * 10, 0);
        scene->LogicFrame();
        ASSERT_TRUE(scene->Object(avatar, &state));
        EXPECT_EQ(state.x, 1000);
        EXPECT_EQ(state.y, 1000 + step);
        EXPECT_EQ(state.z, 3);
        EXPECT_TRUE(state.moving) << "the motion keeps its time";
        ViewCanvas canvas(kW, kH);
        scene->Draw(canvas);
        EXPECT_EQ(MarkerAt(canvas, avatar), SHeadlessScene::kAvatarColour);
    }
    ASSERT_TRUE(scene->Object(wolf, &state));
    EXPECT_EQ(state.x, 900);
    EXPECT_EQ(state.y, 1000);
}

// Once the avatar stands in a loaded map the view follows it, a few
// thousand units across: its neighbours a few hundred units away stand
// apart, each marker as large as its model's pick sphere, and a click hits
// exactly what is drawn. The map's outline is drawn where it is in view.
TEST_F(SceneViewTest, TheViewFollowsTheAvatarAndItsNeighboursStandApart)
{
    struct Case {
        const char* label;
        int32_t mapSize;
        int32_t avatarX, avatarY;
        bool outlineInView;
    };
    // 3000 units across the 600 pixels of the shorter side: 5 a pixel.
    constexpr int32_t kScale = 5;
    for (const Case& c : {Case{"in the middle of a large map", 16000, 8000, 8000, false},
                          Case{"near the map's west edge", 16000, 600, 8000, true}}) {
        SCOPED_TRACE(c.label);
        // The objects of the case before stand thousands of units away.
        LoadMap(c.mapSize, c.mapSize);
        const int32_t avatar = zktest::PlaceModel(*scene, c.avatarX, c.avatarY, "hero");
        const int32_t wolf = zktest::PlaceModel(*scene, c.avatarX + 400, c.avatarY, "wolf");
        const int32_t merchant = zktest::PlaceModel(*scene, c.avatarX + 100, c.avatarY - 300, "merchant");
        for (const int32_t h : {wolf, merchant})
            scene->SetObjectPickMask(h, 2);
        scene->SetCameraFollowObject(avatar);
        ASSERT_EQ(scene->ViewScale(), kScale);
        int32_t sx = 0, sy = 0;
        scene->WorldToScreen(c.avatarX, c.avatarY, &sx, &sy);
        EXPECT_EQ(sx, kW / 2);
        EXPECT_EQ(sy, kH / 2);

        ViewCanvas canvas(kW, kH);
        scene->Draw(canvas);
        // The default sphere of 50 units: a disc of 10 pixels.
        ASSERT_EQ(scene->MarkerRadius(wolf), 10);
        const int32_t wx = kW / 2 + 80, wy = kH / 2;
        EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kAvatarColour);
        EXPECT_EQ(canvas.At(wx, wy), SHeadlessScene::kModelColour);
        EXPECT_EQ(canvas.At(kW / 2 + 20, kH / 2 + 60), SHeadlessScene::kModelColour) << "the merchant";
        EXPECT_EQ(canvas.At(wx, wy - 10), SHeadlessScene::kModelColour) << "the disc's edge";
        EXPECT_NE(canvas.At(wx, wy - 12), SHeadlessScene::kModelColour) << "beyond it";
        // What a click hits is what is drawn: the disc's edge hits the wolf,
        // the ground beside it carries the world point under the pointer.
        for (const auto& [dy, kind] : {std::pair{0, 0}, std::pair{-10, 0}, std::pair{-12, 1}}) {
            SScenePick pick;
            scene->PickScene("scene1", 4, 2, wx, wy + dy, 0, 0, 0, 0, &pick);
            EXPECT_EQ(pick.kind, kind) << dy;
            if (kind == 1) {
                EXPECT_EQ(pick.x, c.avatarX + 400);
                EXPECT_EQ(pick.y, c.avatarY - dy * kScale);
            }
        }
        // The map's west edge: 600 units, 120 pixels, left of the avatar.
        const int32_t edgeX = kW / 2 - c.avatarX / kScale;
        EXPECT_EQ(canvas.At(edgeX, kH / 2) == SHeadlessScene::kMapColour, c.outlineInView);
    }
}

// Between the logic's steps the avatar walks on; the view stays centred on
// it, and a pick at that moment maps the pointer with the same view.
TEST_F(SceneViewTest, TheViewMovesWithTheWalkingAvatarAndPicksFollowIt)
{
    LoadMap(16000, 16000);
    const int32_t avatar = zktest::PlaceModel(*scene, 8000, 8000, "hero");
    const int32_t wolf = zktest::PlaceModel(*scene, 8400, 8000, "wolf");
    scene->SetObjectPickMask(wolf, 2);
    scene->SetCameraFollowObject(avatar);
    SMoveToParam to;
    to.x = 8000, to.y = 9000;
    scene->MoveObjectTo(avatar, to, 1000, 1000, 0);
    plat::AdvanceTestClock(500);   // no step: the avatar is 500 units north
    ViewCanvas canvas(kW, kH);
    scene->Draw(canvas);
    EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kAvatarColour);
    // The wolf 400 east and 500 south of it: 80 and 100 pixels.
    EXPECT_EQ(canvas.At(kW / 2 + 80, kH / 2 + 100), SHeadlessScene::kModelColour);
    SScenePick pick;
    scene->PickScene("scene1", 4, 2, kW / 2 + 80, kH / 2 + 100, 0, 0, 0, 0, &pick);
    EXPECT_EQ(pick.kind, 0);
    EXPECT_EQ(pick.handle, static_cast<uint32_t>(wolf));
}

// A model the logic makes and never puts in the map (a pet's display model,
// the own model of a UI window) is neither drawn nor picked at the world's
// corner, nor where the logic puts an object that is in no map, (-1, -1);
// a position, a move or an attachment to a placed model brings it into
// view.
TEST_F(SceneViewTest, OnlyPlacedModelsAreDrawnAndPicked)
{
    scene->SetCameraPosition(0, 0, 0, 0);
    auto unplaced = [&](const char* name) {
        const int32_t h = scene->CreateMesh(1, 1);
        scene->LoadObjectResource(h, name, 2);
        scene->SetObjectPickMask(h, 2);
        return h;
    };
    const int32_t pet = unplaced("wolf");
    const int32_t inNoMap = unplaced("avatar");
    scene->SetObjectPosition(inNoMap, -1, -1, -1, 0);
    ViewCanvas canvas(kW, kH);
    scene->Draw(canvas);
    EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kBackground);
    SScenePick pick;
    scene->PickScene("scene1", 4, 2, kW / 2, kH / 2, 0, 0, 0, 0, &pick);
    EXPECT_EQ(pick.kind, 1) << "the ground, not the pet";
    SHeadlessScene::SObjectState state;
    for (int32_t h : {pet, inNoMap}) {
        ASSERT_TRUE(scene->Object(h, &state));
        EXPECT_FALSE(state.placed) << h;
    }

    struct Case {
        const char* label;
        std::function<void(int32_t)> place;
        int32_t x, y;   // where it is drawn, in world units
    };
    // Out of sight itself, so that only what rides it is drawn there.
    const int32_t horse = zktest::PlaceModel(*scene, 400, 400, "horse");
    scene->SetObjectVisible(horse, 0, 0);
    const Case cases[] = {
        {"a position", [&](int32_t h) { scene->SetObjectPosition(h, 400, 0, 0, 0); }, 400, 0},
        {"a move", [&](int32_t h) {
             SMoveToParam to;
             to.x = 0, to.y = 400;
             scene->MoveObjectTo(h, to, 0, 0, 0);
             scene->LogicFrame();
         }, 0, 400},
        {"a motion, from its end point", [&](int32_t h) {
             SMotionParam bolt;
             std::snprintf(bolt.name, sizeof bolt.name, "bolt");
             bolt.x = 200, bolt.y = 0;
             scene->StartMotion(h, bolt);
         }, 200, 0},
        {"attached to a placed model", [&](int32_t h) { scene->AttachObject(horse, h, "saddle", 0, ""); }, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t h = unplaced("rider");
        c.place(h);
        scene->Draw(canvas);
        int32_t sx = 0, sy = 0;
        scene->WorldToScreen(c.x, c.y, &sx, &sy);
        EXPECT_EQ(canvas.At(sx, sy), SHeadlessScene::kModelColour);
        const uint32_t node = static_cast<uint32_t>(h);
        scene->PickScene(&pick, "scene1", sx, sy, 2, 0, 0, &node, 1, 0);
        EXPECT_EQ(pick.kind, 0);
        EXPECT_EQ(pick.handle, node);
    }
    // An attachment to a model that is not placed itself stays out of view.
    const int32_t rider = unplaced("rider");
    scene->AttachObject(pet, rider, "saddle", 0, "");
    scene->Draw(canvas);
    EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kBackground);

    // A move of a model that had no place starts at its end point, not
    // where the model was kept; a move out of every map is no placement.
    const int32_t walker = unplaced("walker");
    SMoveToParam to;
    to.x = -400, to.y = -400;
    scene->MoveObjectTo(walker, to, 10000, 0, 0);
    scene->Draw(canvas);
    int32_t sx = 0, sy = 0;
    scene->WorldToScreen(-400, -400, &sx, &sy);
    EXPECT_EQ(canvas.At(sx, sy), SHeadlessScene::kBackground);
    EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kBackground);
    to.x = 200, to.y = 200;
    scene->MoveObjectTo(walker, to, 10000, 0, 0);
    scene->Draw(canvas);
    scene->WorldToScreen(200, 200, &sx, &sy);
    EXPECT_EQ(canvas.At(sx, sy), SHeadlessScene::kModelColour);
    EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kBackground);
}

// With a map loaded, a point outside it is no placement: a model put there
// is neither drawn nor picked, and one placed before leaves the view when
// it is put there (the logic's (-1, -1) of an object that left its map).
// A click near the map's corner finds the ground only inside the map.
TEST_F(SceneViewTest, APointOutsideTheLoadedMapIsNoPlacement)
{
    constexpr int32_t kMapW = 8000, kMapH = 6000;
    LoadMap(kMapW, kMapH);
    struct Case {
        const char* label;
        int32_t x, y;
        bool placed;
    };
    const Case cases[] = {
        {"in no map", -1, -1, false},
        {"west of the map", -300, 1000, false},
        {"south of the map", 1000, -300, false},
        {"east of the map", kMapW, 1000, false},
        {"north of the map", 1000, kMapH, false},
        {"the south-west corner", 0, 0, true},
        {"inside", 4000, 3000, true},
        {"the north-east corner", kMapW - 1, kMapH - 1, true},
    };
    ViewCanvas canvas(kW, kH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t h = zktest::PlaceModel(*scene, c.x, c.y, "wolf");
        scene->SetObjectPickMask(h, 2);
        SHeadlessScene::SObjectState state;
        ASSERT_TRUE(scene->Object(h, &state));
        EXPECT_EQ(state.placed, c.placed);
        scene->Draw(canvas);
        int32_t sx = 0, sy = 0;
        scene->WorldToScreen(c.x, c.y, &sx, &sy);
        EXPECT_EQ(canvas.At(sx, sy) == SHeadlessScene::kModelColour, c.placed);
        SScenePick pick;
        scene->PickScene("scene1", 4, 2, sx, sy, 0, 0, 0, 0, &pick);
        EXPECT_EQ(pick.kind == 0 && pick.handle == static_cast<uint32_t>(h), c.placed);
        if (c.placed) {
            // Put where the logic puts an object that left its map.
            scene->SetObjectPosition(h, -1, -1, -1, 0);
            scene->Draw(canvas);
            EXPECT_NE(canvas.At(sx, sy), SHeadlessScene::kModelColour);
            scene->PickScene("scene1", 4, 2, sx, sy, 0, 0, 0, 0, &pick);
            EXPECT_NE(pick.kind, 0);
        }
        scene->DestroyObject(h);
    }

    // Clicks around the south-west corner: the ground inside, nothing outside.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-40, -40}, {-40, 40}, {40, -40}, {40, 40}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        int32_t sx = 0, sy = 0;
        scene->WorldToScreen(x, y, &sx, &sy);
        SScenePick pick;
        scene->PickScene("scene1", 4, 2, sx, sy, 0, 0, 0, 0, &pick);
        if (x > 0 && y > 0) {
            EXPECT_EQ(pick.kind, 1);
            EXPECT_GE(pick.x, 0);
            EXPECT_GE(pick.y, 0);
        } else {
            EXPECT_EQ(pick.kind, 3) << "no point outside the map";
        }
    }
}

// The logic snaps the walking avatar on at each of its steps, 200 units
// every 100 ms: between the snaps it is drawn gliding from where it was
// drawn to the last snap, so the walk runs at the display's rate, and a
// pick hits what is drawn there. What the logic reads back is the place it
// gave. A jump to another place, and a placement, are drawn at once.
TEST_F(SceneViewTest, TheWalkingAvatarGlidesBetweenTheLogicsSnaps)
{
    // 3000 units across 600 pixels: 5 a pixel.
    LoadMap(16000, 16000);
    const int32_t avatar = zktest::PlaceModel(*scene, 8000, 8000, "hero");
    const int32_t wolf = zktest::PlaceModel(*scene, 8400, 8000, "wolf");
    for (const int32_t h : {avatar, wolf})
        scene->SetObjectPickMask(h, 2);
    scene->SetCameraFollowObject(avatar);
    int32_t placedY = 8000;
    const auto snap = [&](int32_t y) {
        const int32_t at[3] = {8000, y, 0};
        scene->SnapToGround(at, 0x4008, 2);
        placedY = y;
    };
    snap(8000);   // standing: nothing to glide
    struct Case {
        const char* label;
        uint32_t ms;        // clock, past the first snap
        int32_t snapTo;     // -1: no snap at this moment
        bool step;          // the logic's frame step runs
        int32_t drawnY;     // where the avatar is drawn
    };
    const Case cases[] = {
        {"first step snapped", 100, 8200, true, 8000},
        {"half-way to it, between the steps", 150, -1, false, 8100},
        {"a quarter further, after a step", 175, -1, true, 8150},
        {"second step snapped on arrival", 200, 8400, true, 8200},
        {"a quarter of the way to it", 225, -1, false, 8250},
        {"third step snapped early, half-way", 250, 8600, false, 8300},
        {"the rest in the time left", 275, -1, false, 8450},
        {"arrived, standing", 400, -1, true, 8600},
        {"a jump to another place", 500, 3000, true, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        plat::SetTestClock(1000 + c.ms, 0);
        if (c.snapTo >= 0)
            snap(c.snapTo);
        if (c.step)
            scene->LogicFrame();
        // The view is centred where the avatar is drawn.
        int32_t x = 0, y = 0;
        scene->ScreenToWorld(kW / 2, kH / 2, &x, &y);
        EXPECT_EQ(x, 8000);
        EXPECT_EQ(y, c.drawnY);
        ViewCanvas canvas(kW, kH);
        scene->Draw(canvas);
        EXPECT_EQ(canvas.At(kW / 2, kH / 2), SHeadlessScene::kAvatarColour);
        SScenePick pick;
        scene->PickScene("scene1", 4, 2, kW / 2, kH / 2, 0, 0, 0, 0, &pick);
        EXPECT_EQ(pick.handle, static_cast<uint32_t>(avatar));
        SHeadlessScene::SObjectState state;
        ASSERT_TRUE(scene->Object(avatar, &state));
        EXPECT_EQ(state.y, placedY) << "the logic's place is read back";
        // The wolf stands still: it slides under the view by the avatar's way.
        const int32_t wolfY = kH / 2 + (c.drawnY - 8000) / 5;
        if (wolfY >= 0 && wolfY < kH) {
            EXPECT_EQ(canvas.At(kW / 2 + 80, wolfY), SHeadlessScene::kModelColour);
            scene->PickScene("scene1", 4, 2, kW / 2 + 80, wolfY, 0, 0, 0, 0, &pick);
            EXPECT_EQ(pick.handle, static_cast<uint32_t>(wolf));
        }
    }
    // A placement mid-glide is drawn at once.
    plat::SetTestClock(1600, 0);
    snap(3200);
    plat::SetTestClock(1610, 0);
    scene->SetObjectPosition(avatar, 8000, 3100, 0, 0);
    int32_t x = 0, y = 0;
    scene->ScreenToWorld(kW / 2, kH / 2, &x, &y);
    EXPECT_EQ(y, 3100);
}

// A faint grid every 500 world units lies inside the map's outline, under
// the discs; where its lines would stand closer than a few pixels it is
// left out.
TEST_F(SceneViewTest, AGroundGridLiesInsideTheMapUnderTheDiscs)
{
    struct Probe {
        int32_t wx, wy;     // a world point
        uint32_t rgb;
    };
    struct Case {
        const char* label;
        int32_t mapSize;
        bool followed;      // the avatar at (600, 8000), else the whole map
        std::vector<Probe> probes;
    };
    // The followed avatar comes last: the cases before show the whole map.
    const Case cases[] = {
        {"the whole map, 28 units a pixel",
         16000,
         false,
         {{8000, 8250, SHeadlessScene::kGridColour}, {8000 + 250, 8250, SHeadlessScene::kBackground}}},
        {"the lines too close: no grid",
         100000,
         false,
         {{50000, 50250, SHeadlessScene::kBackground}}},
        {"around the avatar, 5 units a pixel",
         16000,
         true,
         {{500, 8130, SHeadlessScene::kGridColour},
          {1000, 8130, SHeadlessScene::kGridColour},
          {750, 8500, SHeadlessScene::kGridColour},
          {750, 8130, SHeadlessScene::kBackground},
          {-200, 8500, SHeadlessScene::kBackground},   // beyond the west edge
          {600, 8000, SHeadlessScene::kAvatarColour},   // on a line's crossing
          {1100, 8000, SHeadlessScene::kModelColour}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoadMap(c.mapSize, c.mapSize);
        if (c.followed) {
            scene->SetCameraFollowObject(zktest::PlaceModel(*scene, 600, 8000, "hero"));
            zktest::PlaceModel(*scene, 1100, 8000, "wolf");
        }
        ViewCanvas canvas(kW, kH);
        scene->Draw(canvas);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(::testing::Message() << p.wx << "," << p.wy);
            int32_t sx = 0, sy = 0;
            scene->WorldToScreen(p.wx, p.wy, &sx, &sy);
            EXPECT_EQ(canvas.At(sx, sy), p.rgb);
        }
    }
}

// The dotted line from the avatar shows the heading its model faces, which
// a cast of it takes, counted as the logic counts headings: 0 east, 16384
// north (up), -16384 south. While the player steers the avatar (local-avatar
// mode) its model faces the camera's heading, and the line shows that.
TEST_F(SceneViewTest, TheLineFromTheAvatarShowsItsHeadingAsTheLogicCountsIt)
{
    LoadMap(16000, 16000);
    const int32_t avatar = zktest::PlaceModel(*scene, 8000, 8000, "hero");
    scene->SetCameraFollowObject(avatar);
    const int32_t r = scene->MarkerRadius(avatar);
    struct Case {
        const char* label;
        int32_t modelHeading;
        int32_t localMode;
        int32_t cameraTurn;
        int32_t dx, dy;     // the line's way on the screen
    };
    const Case cases[] = {
        {"east", 0, 0, 0, 1, 0},
        {"north", 16384, 0, 0, 0, -1},
        {"south", -16384, 0, 0, 0, 1},
        {"west", 32768, 0, 0, -1, 0},
        {"the camera turned: the avatar's own heading still", 0, 0, 16384, 1, 0},
        {"steered: the camera's heading", 0, 1, 16384, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene->ResetCamera();
        scene->RotateCamera(0, c.cameraTurn);
        scene->SetLocalAvatarMode(c.localMode);
        scene->SetObjectOrientation(avatar, 0, c.modelHeading, 0, 2, 2);
        ViewCanvas canvas(kW, kH);
        scene->Draw(canvas);
        // Every dot is seen (the avatar's name, drawn east of it, moves
        // out of the line's way); none goes the other way.
        for (int32_t along = r + 4; along <= r + 26; along += 2) {
            SCOPED_TRACE(along);
            EXPECT_EQ(canvas.At(kW / 2 + c.dx * along, kH / 2 + c.dy * along), SHeadlessScene::kCameraColour);
            EXPECT_NE(canvas.At(kW / 2 - c.dx * along, kH / 2 - c.dy * along), SHeadlessScene::kCameraColour);
        }
    }
}
