// The obstacle files: which figures' files are read, for which animations,
// and where the answers are kept.
#include "map/obstacle_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pak/pak_manager.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/test_support.h"

namespace {

using zktest::CallLog;
using zktest::FakeGeometryLibrary;
using zktest::ScopedGeometryLibrary;

class FakeTables final : public IObstacleTables {
public:
    bool IsObstacleLoaded() override { return loaded; }
    void SetObstacleLoaded() override { loaded = true; }
    int32_t FigureCount() override { return static_cast<int32_t>(figures.size()); }
    const char* FigureRes(int32_t row) override
    {
        return row >= 0 && row < FigureCount() ? figures[static_cast<size_t>(row)] : nullptr;
    }
    const char* AnimationName(int32_t j) override
    {
        // Each name is kept in `names` so the returned pointer stays valid after the call.
        names[j] = j == 5 ? "" : "anim" + std::to_string(j);
        return names[j].c_str();
    }
    int32_t MotionRowCount() override { return motionRows; }
    void SetObstacle(int32_t row, int32_t animation, int32_t value) override { stored[{row, animation}] = value; }

    bool loaded = false;
    std::vector<const char*> figures{"hero", nullptr, "beast", "ghost", "nofile"};
    int32_t motionRows = 5;
    std::map<int32_t, std::string> names;
    std::map<std::pair<int32_t, int32_t>, int32_t> stored;
};

class ObstacleFilesTest : public ::testing::Test {
protected:
    // The working directory is moved to the temporary one so the relative ./settings/obstacle
    // paths resolve there.
    ObstacleFilesTest() : cwd(dir.path())
    {
        for (const char* name : {"hero", "beast", "ghost"})
            zktest::WriteFile(dir / ("settings/obstacle/" + std::string(name) + ".dnav"), "nav");
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[Paks]\n\n[Local]\n1\n");
        mgr = SCreatePakfileMgr();
        // The manager must accept this pak list before it is installed for the loader.
        EXPECT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
        SSetPakfileMgr(mgr);
        // The answer names the figure and the animation.
        lib.obstacle = [](const char* path, const char* anim) {
            // For example, './settings/obstacle/hero.dnav' has 29 characters and 'anim7' has 5,
            // giving 29005.
            return static_cast<int32_t>(std::string(path).size() * 1000 + std::string(anim).size());
        };
    }
    ~ObstacleFilesTest() override
    {
        // The manager is uninstalled before Release, so no global is left pointing at a freed
        // manager.
        SSetPakfileMgr(nullptr);
        mgr->Release();
    }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
    IPakfileMgr* mgr = nullptr;
    CallLog log;
    FakeGeometryLibrary lib{log};
    // Declared after `lib`, so the library is installed after it exists and removed before it is
    // destroyed.
    ScopedGeometryLibrary installed{&lib};
    FakeTables tables;
};

TEST_F(ObstacleFilesTest, EveryAnimationOfEachFigureWithAFileOnce)
{
    SLoadObstacleFiles(&tables);
    EXPECT_TRUE(tables.loaded);
    const auto reads = log.Named("Lib::ReadObstacle");
    ASSERT_EQ(reads.size(), 3u * kObstacleAnimations);
    EXPECT_EQ(reads[0], "Lib::ReadObstacle('./settings/obstacle/hero.dnav','anim0',1048576)");
    EXPECT_EQ(reads[5], "Lib::ReadObstacle('./settings/obstacle/hero.dnav','',1048576)");
    // Hero's animations take entries 0 to 255, so entry 256 is beast's first.
    EXPECT_EQ(reads[256], "Lib::ReadObstacle('./settings/obstacle/beast.dnav','anim0',1048576)");
    EXPECT_EQ(reads[767], "Lib::ReadObstacle('./settings/obstacle/ghost.dnav','anim255',1048576)");

    EXPECT_EQ(tables.stored.size(), 3u * kObstacleAnimations);
    EXPECT_EQ((tables.stored[{0, 7}]), 29 * 1000 + 5);
    EXPECT_EQ((tables.stored[{2, 255}]), 30 * 1000 + 7);
    EXPECT_EQ(tables.stored.count({1, 0}), 0u);  // no resource name: no file
    EXPECT_EQ(tables.stored.count({4, 0}), 0u);  // no file

    // Later switches read nothing again.
    log.Clear();
    // The loaded flag set by the first call stops any further reads.
    SLoadObstacleFiles(&tables);
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(ObstacleFilesTest, OnlyRowsTheMotionTableHasAreAskedAndStored)
{
    // With two motion rows only rows 0 and 1 are asked, and row 1 has no name, so only hero is
    // read.
    tables.motionRows = 2;
    SLoadObstacleFiles(&tables);
    EXPECT_EQ(log.Count("Lib::ReadObstacle"), static_cast<size_t>(kObstacleAnimations));
    for (const auto& [key, value] : tables.stored)
        EXPECT_LT(key.first, 2);
    EXPECT_TRUE(tables.loaded);

    FakeTables none;
    none.motionRows = 0;
    log.Clear();
    SLoadObstacleFiles(&none);
    EXPECT_TRUE(none.stored.empty());
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(ObstacleFilesTest, WhatStopsTheLoad)
{
    // No tables set (the world-object module not there): nothing.
    SLoadObstacleFiles(SGetObstacleTables());
    EXPECT_TRUE(log.Calls().empty());

    // No pack manager: nothing, and a later switch tries again.
    SSetPakfileMgr(nullptr);
    SLoadObstacleFiles(&tables);
    EXPECT_FALSE(tables.loaded);
    SSetPakfileMgr(mgr);

    // No graphics library: nothing read, but done for the run.
    {
        // Without a geometry library nothing is read, yet the flag is set and later calls read
        // nothing.
        ScopedGeometryLibrary absent(nullptr);
        SLoadObstacleFiles(&tables);
    }
    EXPECT_TRUE(tables.loaded);
    EXPECT_TRUE(tables.stored.empty());
    EXPECT_TRUE(log.Calls().empty());
}

} // namespace
