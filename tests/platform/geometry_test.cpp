// The geometry of the running build: an empty flat world for every scene.
#include "platform/geometry/null_geometry.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "platform/graphics/null_graphic.h"
#include "tests/support/fakes/recording_graphic.h"

namespace {

TEST(NullGeometry, TheGraphicsObjectCarriesAFlatEmptyWorld)
{
    SSmtPtr<IGraphic> graphic(SCreateGraphic());
    IGeometryLibrary* lib = graphic->GetGeometryLibrary();
    ASSERT_NE(lib, nullptr);
    // A library of another make has no geometry of its own.
    zktest::CallLog log;
    SSmtPtr<zktest::RecordingGraphic> recording(new zktest::RecordingGraphic(log));
    EXPECT_EQ(recording->GetGeometryLibrary(), nullptr);

    int32_t h1 = -1, h2 = -1;
    IGeometry* a = lib->CreateGeometry("any", &h1, SGeoMapSize{16000, 8000, 0});
    IGeometry* b = lib->CreateGeometry("", &h2, SGeoMapSize{-1, -1, 0});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(h1, 1);
    EXPECT_EQ(h2, 2);
    EXPECT_EQ(static_cast<SNullGeometryLibrary*>(lib)->LiveCount(), 2);

    SGeoQuery q;
    SGeoResult r;
    int32_t height = 77;
    EXPECT_EQ(a->QueryGround(100, 200, q, &r, &height, 500, 0, 3), 1);
    EXPECT_EQ(height, 0);
    height = 77;
    EXPECT_EQ(a->QueryGround(100, 200, q, &r, &height, -5, 0, 3), 0);  // looking from under the ground
    EXPECT_EQ(height, 77);
    EXPECT_EQ(a->Sweep(SPoint3{0, 0, 0}, SPoint3{5, 6, 7}, q, &r, 14, 0, 3), 1);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(a->TestPoint(SPoint3{1, 2, 3}, q, &r, 0, 3), 0);
    EXPECT_EQ(a->TestPoint(SPoint3{1, 2, 0}, q, &r, 0, 3), 1) << "a point on the floor touches it";
    EXPECT_EQ(a->RayCast(SPoint3{0, 0, 0}, SPoint3{1000, 0, 0}, q, &r, 0, 3), 0);
    SPoint3 points[4];
    SGeoPath path{points, 4, 0};
    EXPECT_EQ(a->FindPath(SPoint3{300, 400, 50}, SPoint3{0, 0, 0}, &path, &r, 0, q, 0xFFFF, 0, 0, 3), 1);
    ASSERT_EQ(path.count, 1);
    EXPECT_EQ(points[0].x, 300);
    EXPECT_EQ(points[0].z, 0);
    SGeoPath none{points, 0, 0};
    EXPECT_EQ(a->FindPath(SPoint3{300, 400, 50}, SPoint3{0, 0, 0}, &none, &r, 0, q, 0xFFFF, 0, 0, 3), 0);
    float x = 0, y = 0, z = 0;
    a->Trace(1, 2, 3, 40, 50, q, &x, &y, &z, 0, 3, 3);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_EQ(lib->ReadObstacle("./settings/obstacle/a.dnav", "idle", nullptr, 0), 0);

    // Bodies get handles of their own while registered, counted up per object.
    SGeoAgent first, second;
    a->AddObstacle(h1, &first);
    a->AddObstacle(h1, &second);
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);
    a->RemoveObstacle(&first);
    EXPECT_EQ(first.id, 0);
    a->RemoveObstacle(&second);
    SPoint3 point;
    EXPECT_EQ(a->GetPoint(&point, SPoint3{1, 2, 3}, 1), 0);

    lib->ReleaseGeometry(a, h1);
    lib->ReleaseGeometry(b, h2);
    EXPECT_EQ(static_cast<SNullGeometryLibrary*>(lib)->LiveCount(), 0);
}

// A move goes at most its length toward the target, on the ground, and
// lands exactly on the target once the length covers the distance (to
// within the part of a unit a whole-unit square root leaves off).
TEST(NullGeometry, MoveAlongGoesAtMostItsLength)
{
    struct Case {
        const char* what;
        SPoint3 start, target;
        int32_t length;
        SPoint3 reached;
    };
    const Case cases[] = {
        {"short step along x", {0, 0, 0}, {1000, 0, 0}, 100, {100, 0, 0}},
        {"short step on a slant (3-4-5)", {100, 200, 0}, {700, 1000, 0}, 250, {250, 400, 0}},
        {"short step south, lifted start", {8000, 8000, 30}, {8000, 1000, 30}, 140, {8000, 7860, 0}},
        {"short step rounds to the nearest unit", {0, 0, 0}, {3, 1, 0}, 2, {2, 1, 0}},
        {"length exactly the distance", {0, 0, 0}, {300, 400, 0}, 500, {300, 400, 0}},
        {"whole-unit root of the distance arrives", {0, 0, 0}, {7, 7, 0}, 9, {7, 7, 0}},
        {"one unit short of the whole-unit root stays short", {0, 0, 0}, {0, 10, 0}, 9, {0, 9, 0}},
        {"zero length stays", {40, 50, 20}, {900, -400, 0}, 0, {40, 50, 0}},
        {"negative length stays", {40, 50, 0}, {900, -400, 0}, -5, {40, 50, 0}},
        {"zero length onto the start", {40, 50, 0}, {40, 50, 0}, 0, {40, 50, 0}},
        {"step longer than the distance", {0, 0, 30}, {900, -400, 30}, 7237, {900, -400, 0}},
        {"step far longer than a long way", {-2000000000, 0, 0}, {2000000000, 0, 0}, 2147483647,
         {-2000000000 + 2147483647, 0, 0}},
    };
    SNullGeometry geometry(SGeoMapSize{16000, 16000, 0});
    const SGeoQuery q;
    for (const Case& c : cases) {
        SGeoResult r;
        r.kind = 7;
        EXPECT_EQ(geometry.MoveAlong(c.start, c.target, q, c.length, &r, 0, 3, 0, 0), 1) << c.what;
        EXPECT_EQ(r.kind, 0) << c.what;
        EXPECT_EQ(r.point.x, c.reached.x) << c.what;
        EXPECT_EQ(r.point.y, c.reached.y) << c.what;
        EXPECT_EQ(r.point.z, c.reached.z) << c.what;
    }
    // Without a result record the move is still answered.
    EXPECT_EQ(geometry.MoveAlong(SPoint3{}, SPoint3{10, 0, 0}, q, 5, nullptr, 0, 3, 0, 0), 1);
}

} // namespace
