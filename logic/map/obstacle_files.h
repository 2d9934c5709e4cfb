#pragma once
#include <cstdint>

// The obstacle files: one ".dnav" file per NPC figure, named after the
// figure's resource, from which the graphics library reads the obstacle of
// each animation when the client names it. The client keeps the library's
// answer per figure row and animation in the NPC motion table.
//
// The NPC tables belong to the world-object module, which provides them
// through IObstacleTables (SNpcObstacleTables).

inline constexpr int32_t kObstacleAnimations = 256;
inline constexpr int32_t kObstacleScratchSize = 1048576;
inline constexpr const char* kObstacleFolder = "./settings/obstacle/";
inline constexpr const char* kObstacleSuffix = ".dnav";

class IObstacleTables {
public:
    // The motion table's flag that the obstacle files were read.
    virtual bool IsObstacleLoaded() = 0;
    virtual void SetObstacleLoaded() = 0;
    // Rows of the NPC figure table and the resource name of one (null or
    // empty when it has none).
    virtual int32_t FigureCount() = 0;
    virtual const char* FigureRes(int32_t row) = 0;
    // The name of an animation 0..255 (null or empty when it has none).
    virtual const char* AnimationName(int32_t animation) = 0;
    // Figure rows the motion table has, and its setter for one obstacle.
    virtual int32_t MotionRowCount() = 0;
    virtual void SetObstacle(int32_t row, int32_t animation, int32_t value) = 0;

protected:
    ~IObstacleTables() = default;
};

// The tables the map set hands the loader; null when none are installed.
// No ownership.
void SSetObstacleTables(IObstacleTables* tables);
IObstacleTables* SGetObstacleTables();

// Reads the obstacles of every figure whose file the pack manager has, once
// per run: nothing without a pack manager or tables, or once the loaded flag
// is set. Without the graphics library nothing is read, but the flag is set
// all the same. Only rows the motion table has are asked for and stored.
void SLoadObstacleFiles(IObstacleTables* tables);
