/*
 * Keeps the obstacle tables pointer for the map set and fills the motion table by asking the
 * graphics library to read each figure's file, once per animation, into one shared scratch buffer.
 */
#include "map/obstacle_files.h"

#include <algorithm>
#include <memory>
#include <string>

#include "pak/pak_manager.h"
#include "platform/geometry/geometry.h"

namespace {

IObstacleTables* g_pTables = nullptr;

std::string ObstaclePath(const char* res)
{
    // The name is put in as it is, whatever its length.
    return std::string(kObstacleFolder) + (res != nullptr ? res : "") + kObstacleSuffix;
}

} // namespace

void SSetObstacleTables(IObstacleTables* tables) { g_pTables = tables; }
IObstacleTables* SGetObstacleTables() { return g_pTables; }

void SLoadObstacleFiles(IObstacleTables* tables)
{
    SPakfileMgr* pak = SGetPakfileMgr();
    if (pak == nullptr || tables == nullptr || tables->IsObstacleLoaded())
        return;
    IGeometryLibrary* library = SGetGeometryLibrary();
    // Allocated once per call and reused by every read; it is freed on return.
    const auto scratch = std::make_unique<unsigned char[]>(kObstacleScratchSize);
    const int32_t figures = tables->FigureCount();
    // A figure row past the motion table's has nowhere to keep its values.
    const int32_t rows = std::min(figures, tables->MotionRowCount());
    for (int32_t i = 0; i < rows; ++i) {
        const std::string path = ObstaclePath(tables->FigureRes(i));
        if (library == nullptr || pak->Exists(path.c_str()) == 0)
            continue;
        for (int32_t j = 0; j < kObstacleAnimations; ++j) {
            const char* name = tables->AnimationName(j);
            const int32_t value =
                library->ReadObstacle(path.c_str(), name != nullptr ? name : "", scratch.get(), kObstacleScratchSize);
            // Every animation slot of the row is written, and an unnamed animation is read with an
            // empty name.
            tables->SetObstacle(i, j, value);
        }
    }
    tables->SetObstacleLoaded();
}
