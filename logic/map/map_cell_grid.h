#pragma once
#include <cstdint>

#include "base/fixed_math.h"
#include "map/map_cell.h"

// A map's grid of cells: squares of 4,096 world units laid over the map's
// plane from (0, 0), row by row (cell column + row x CellsX), at most
// 1,296 of them. The map object embeds one; its cells come from the cell
// pool and go back to it when the map is released.

inline constexpr int32_t kMapCellSize = 4096;
inline constexpr int32_t kMaxMapCells = 1296;
// Nearby cells: the position's own and its eight neighbours.
inline constexpr int32_t kMaxNearbyCells = 9;

// The neighbour slots of a cell, in the order nearby cells are listed.
enum EMapCellSide : int32_t {
    kSideBelow,       // (0, +1)
    kSideAbove,       // (0, -1)
    kSideLeft,        // (-1, 0)
    kSideRight,       // (+1, 0)
    kSideBelowLeft,   // (-1, +1)
    kSideBelowRight,  // (+1, +1)
    kSideAboveLeft,   // (-1, -1)
    kSideAboveRight,  // (+1, -1)
};

class SMapCellGrid {
public:
    SMapCellGrid() = default;
    ~SMapCellGrid() { Release(); }
    SMapCellGrid(const SMapCellGrid&) = delete;
    SMapCellGrid& operator=(const SMapCellGrid&) = delete;

    // Lays the grid over a map of width x height units for the map in pool
    // slot `mapSlot`. A width or height that is not positive gives a grid
    // without cells (true). False, with no cell taken, when the grid would
    // need more than 1,296 cells or the cell pool runs out.
    bool Init(int32_t mapSlot, int32_t width, int32_t height);
    // Clears every cell (SMapCell::Clear) and gives the cells back.
    void Release();

    // The cell index of a position; -1 without cells, for a negative
    // coordinate or beyond the last column or row.
    int32_t GetCellIndex(const SPoint3& pos) const;
    // (x / 4096, y / 4096); (-1, -1) without cells or for a negative
    // coordinate (no upper bound).
    void GetCellCoords(const SPoint3& pos, int32_t* column, int32_t* row) const;
    // Inside the map: x < width, y < height, and in a cell.
    bool ContainsPos(const SPoint3& pos) const;
    // The position's cell, then the neighbours whose shared edge lies
    // within `margin` units of it (below, above, left, right, then the
    // corners below-left, below-right, above-left, above-right), at most
    // `maxCount`. The number written; 0 for no output, a count below 1 or a
    // position without a cell.
    int32_t GetNearbyCells(SMapCell** out, int32_t maxCount, int32_t margin, const SPoint3& pos) const;

    SMapCell* Cell(int32_t index) const
    {
        return index >= 0 && index < m_nCellCount ? m_cells[index] : nullptr;
    }
    int32_t CellsX() const { return m_nCellsX; }
    int32_t CellsY() const { return m_nCellsY; }
    int32_t CellCount() const { return m_nCellCount; }
    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }

private:
    SMapCell* m_cells[kMaxMapCells] = {};
    int32_t m_nCellsX = 0;
    int32_t m_nCellsY = 0;
    int32_t m_nCellCount = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};
