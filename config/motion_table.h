#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/zenkar.h"
#include "config/logic_cfg.h"

class SNpcAniCfgSet;

// The motion table ("MotionCfg"): for every figure of "npcfigures.txt" the
// motion records of its ".sct" file by animation group and action, the
// action flag words and the navigation handles, plus the shared move lines
// of "moveline.sct".

constexpr const char* kNpcMotionName = "MotionCfg";
constexpr const char* kNpcMotionPathForm = "./settings/npc/motion/%s.sct";
constexpr const char* kNpcMoveLinePath = "./settings/npc/motion/moveline.sct";

constexpr int32_t kMotionGroupCount = 6;
constexpr int32_t kMotionActionCount = 256;
// What a motion file may take of memory; the rest of a bigger file is not read.
constexpr size_t kMotionFileMax = 1048576;

// Sizes of the file's fixed pieces.
constexpr size_t kMotionFileHeaderSize = 8;
constexpr size_t kMotionNamedHeaderSize = 68;  // group header and action header
constexpr size_t kMotionNameSize = 64;
constexpr size_t kMotionKeySize = 28;
constexpr size_t kMotionSegmentSize = 48;
constexpr size_t kMotionHitSize = 566;
constexpr size_t kMotionHitSizeV1 = 546;

// One key frame: frame number, displacement x, y, z and three values the
// client carries along.
struct SNpcMotionKey {
    int32_t frame = 0;
    int32_t d[3] = {0, 0, 0};
    int32_t extra[3] = {0, 0, 0};
};

// Segment values by position.
enum ENpcMotionSegmentValue : int32_t {
    kSegEndFrame = 0,
    kSegCondType = 1,
    kSegCondValue = 2,
    kSegType = 3,
    kSegStart = 4,
    kSegUnused = 5,
    kSegVelocity = 6,  // x, y, z
    kSegAccel = 9,     // x, y, z
};
constexpr int32_t kSegTypeHold = 1;

struct SNpcMotionSegment {
    int32_t v[12] = {};
};

// A hit point as the skill and combat code read it: the stored bytes
// (little-endian) with accessors for the fields they use.
struct SNpcMotionHit {
    std::array<uint8_t, kMotionHitSize> bytes{};

    int32_t I32(size_t offset) const;
    int32_t Frame() const { return I32(0); }
    int32_t Kind() const { return I32(54); }
};

struct SNpcMotion {
    int32_t moveMode = 0;
    int32_t byte1 = 0;
    int32_t frameCount = 0;
    int32_t pathFlag = 0;
    int32_t upperNibble = 0;
    int32_t lowerNibble = 0;
    std::vector<SNpcMotionKey> keys;
    std::vector<SNpcMotionSegment> segments;
    std::vector<SNpcMotionHit> hits;
    uint16_t actionFrame = 0;
    uint16_t actionFrameHigh = 0;
};

// One figure's arrays.
struct SNpcMotionBlock {
    std::array<SNpcMotion*, kMotionGroupCount * kMotionActionCount> refs{};
    std::array<uint16_t, kMotionGroupCount * kMotionActionCount> flags{};
    std::array<int32_t, kMotionActionCount> nav;

    SNpcMotionBlock() { nav.fill(-1); }
};

// Flag word bits.
constexpr uint16_t kMotionFlagDisabled = 0x0001;   // low byte
constexpr uint16_t kMotionFlagMoves = 0x0100;      // high byte bit 0

class SNpcMotionTable {
public:
    // One empty block per figure (ids 1..count).
    void Reset(int32_t figureCount);
    // Parses a figure's file into its block; what was read before a damaged
    // or cut place stays. Group and action names go through `ani`.
    void ParseFigureFile(int32_t figureId, const uint8_t* data, size_t size, const SNpcAniCfgSet& ani);
    // Parses the move-line file (its names are not looked up).
    void ParseMoveLines(const uint8_t* data, size_t size);

    // The record of (figure, group, action), with the group-0 fallback;
    // null for a disabled action, a figure out of range or no record.
    const SNpcMotion* Find(int32_t figureId, int32_t group, int32_t action) const;
    // The flag word; 0 out of range.
    uint16_t GetFlagWord(int32_t figureId, int32_t group, int32_t action) const;
    // The navigation handle; -1 out of range.
    int32_t GetNavHandle(int32_t figureId, int32_t action) const;
    // The map code fills the handles; null out of range.
    int32_t* NavHandleSlot(int32_t figureId, int32_t action);
    int32_t GetFigureCount() const { return static_cast<int32_t>(m_blocks.size()); }
    // The obstacle files' values went into the navigation handles (once per
    // table: a new parse clears the mark with the handles).
    bool IsObstacleLoaded() const { return m_obstacleLoaded; }
    void SetObstacleLoaded() { m_obstacleLoaded = true; }

    // Index of a move line; -1 for a null, empty or unknown name.
    int32_t FindMoveLine(const char* name) const;
    // The move line at an index; null out of range.
    const SNpcMotion* GetMoveLine(int32_t index) const;
    int32_t GetMoveLineCount() const { return static_cast<int32_t>(m_moveLines.size()); }

private:
    std::vector<SNpcMotionBlock> m_blocks;
    // Records keep their address for the table's life.
    std::deque<SNpcMotion> m_records;
    std::vector<SNpcMotion> m_moveLines;
    std::map<std::string, int32_t> m_moveLineIds;
    bool m_obstacleLoaded = false;
};

// The body parse: reads one action body of a file of `version` from `size`
// bytes into `out` (lists appended, single fields overwritten). Answers the
// bytes taken, or -1 when a piece does not fit or the version is unknown;
// `moveFlags` receives the high byte of the flag word.
int64_t SParseMotionBody(int32_t version, const uint8_t* data, size_t size, SNpcMotion* out, uint16_t* moveFlags);

class SNpcMotionSet : public SZenkarObject<ILogicCfg> {
public:
    SNpcMotionSet() = default;

    // Reads the figure list and every figure's motion file (see above);
    // fails without a pack manager, without "Anicfgs" or when the figure
    // list cannot be read.
    bool Parse(ILogicCfg* previous) override;
    // Reads "Anicfgs" through the manager.
    bool ParsesAlone() const override { return false; }
    void ReadFile() override {}
    uint32_t GetMemSize() override { return 0; }

    // The same with the action names given by the caller.
    bool ParseWith(const SNpcAniCfgSet* ani);

    const SNpcMotionTable& Table() const { return m_table; }
    SNpcMotionTable& Table() { return m_table; }

protected:
    ~SNpcMotionSet() override = default;

private:
    SNpcMotionTable m_table;
};

// Index of a move line by name in `table`; -1 for a missing table or a
// missing, empty or unknown name.
int32_t SFindIdByName(const SNpcMotionTable* table, const char* name);

class SNpcMotionSetCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};

extern SNpcMotionSetCreator gNpcMotionSetCreator;
