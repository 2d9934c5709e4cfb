/*
 * Builds a map's grid of 4,096-unit cells from the cell pool, links each cell to up to eight
 * neighbours, and turns positions into cells. Init must run before any lookup. Release clears
 * every cell through SMapCell::Clear and gives the cells back, and Init calls it first so that
 * re-initialising returns the previous cells.
 */
#include "map/map_cell_grid.h"

namespace {

// Cells needed to cover `units`; 0 for none or a negative size.
int64_t CellsFor(int32_t units)
{
    // Example: 10,000 units gives (10,000 + 4,095) / 4,096 = 3 cells.
    return units <= 0 ? 0 : (static_cast<int64_t>(units) + kMapCellSize - 1) / kMapCellSize;
}

struct SSideOffset {
    int32_t dx, dy;
};
// Indexed by EMapCellSide, so Neighbours[s] and the order of nearby cells agree.
constexpr SSideOffset kSideOffsets[kMapCellNeighbours] = {
    {0, 1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1},
};

} // namespace

bool SMapCellGrid::Init(int32_t mapSlot, int32_t width, int32_t height)
{
    Release();
    const int64_t cellsX = CellsFor(width);
    const int64_t cellsY = CellsFor(height);
    // Both factors can reach 524,288: the product needs 64 bits.
    const int64_t count = cellsX * cellsY;
    // Checked before any cell is created, so a refused grid takes nothing from the pool.
    if (count > kMaxMapCells)
        return false;
    const auto cx = static_cast<int32_t>(cellsX);
    const auto cy = static_cast<int32_t>(cellsY);
    const auto n = static_cast<int32_t>(count);
    for (int32_t i = 0; i < n; ++i) {
        m_cells[i] = SMapCell::Create();
        // When the pool runs dry, the cells already taken are given back before failing.
        if (m_cells[i] == nullptr) {
            for (int32_t j = 0; j < i; ++j) {
                SMapCell::Destroy(m_cells[j]);
                m_cells[j] = nullptr;
            }
            return false;
        }
    }
    for (int32_t r = 0; r < cy; ++r) {
        for (int32_t c = 0; c < cx; ++c) {
            // Row-major order: column 3, row 2 in a grid 10 cells wide is index 23.
            const int32_t index = c + r * cx;
            SMapCell* cell = m_cells[index];
            SMapCell::Setup(cell, c, r, mapSlot, index);
            for (int32_t s = 0; s < kMapCellNeighbours; ++s) {
                const int32_t nc = c + kSideOffsets[s].dx;
                const int32_t nr = r + kSideOffsets[s].dy;
                // Cells on an edge keep -1 for the sides that fall outside the grid.
                if (nc >= 0 && nc < cx && nr >= 0 && nr < cy)
                    cell->Neighbours[s] = nc + nr * cx;
            }
        }
    }
    m_nCellsX = cx;
    m_nCellsY = cy;
    m_nCellCount = n;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void SMapCellGrid::Release()
{
    for (int32_t i = 0; i < m_nCellCount; ++i)
        SMapCell::Clear(m_cells[i]);
    const int32_t n = m_nCellCount;
    // The count is zeroed before the destroys, so Cell() answers null for every index from this
    // point on.
    m_nCellCount = 0;
    for (int32_t i = 0; i < n; ++i) {
        SMapCell::Destroy(m_cells[i]);
        m_cells[i] = nullptr;
    }
    m_nCellsX = m_nCellsY = 0;
    m_nWidth = m_nHeight = 0;
}

int32_t SMapCellGrid::GetCellIndex(const SPoint3& pos) const
{
    // Negative coordinates are refused first because integer division truncates toward zero: x =
    // -100 would otherwise land in column 0.
    if (m_nCellCount == 0 || pos.x < 0 || pos.y < 0 || pos.z < 0)
        return -1;
    const int32_t c = pos.x / kMapCellSize;
    const int32_t r = pos.y / kMapCellSize;
    if (c >= m_nCellsX || r >= m_nCellsY)
        return -1;
    return c + r * m_nCellsX;
}

void SMapCellGrid::GetCellCoords(const SPoint3& pos, int32_t* column, int32_t* row) const
{
    const bool none = m_nCellCount == 0 || pos.x < 0 || pos.y < 0 || pos.z < 0;
    if (column != nullptr)
        *column = none ? -1 : pos.x / kMapCellSize;
    if (row != nullptr)
        *row = none ? -1 : pos.y / kMapCellSize;
}

bool SMapCellGrid::ContainsPos(const SPoint3& pos) const
{
    // This test is tighter than the cell test alone. With width 10,000 the three cells reach x =
    // 12,287, but x = 11,000 is still outside the map.
    return pos.x >= 0 && pos.y >= 0 && pos.z >= 0 && pos.x < m_nWidth && pos.y < m_nHeight &&
           GetCellIndex(pos) != -1;
}

int32_t SMapCellGrid::GetNearbyCells(SMapCell** out, int32_t maxCount, int32_t margin, const SPoint3& pos) const
{
    if (out == nullptr || maxCount < 1)
        return 0;
    const int32_t own = GetCellIndex(pos);
    if (own == -1)
        return 0;
    int32_t n = 0;
    out[n++] = m_cells[own];
    // Example with margin 500 at (8,300, 4,200): the own cell is column 2, row 1, with fx = 108
    // and fy = 104. So above, left and above-left are wanted, and they are listed in that order
    // after the own cell.
    const int32_t fx = pos.x % kMapCellSize;
    const int32_t fy = pos.y % kMapCellSize;
    const bool below = kMapCellSize - fy < margin;
    const bool above = fy < margin;
    const bool left = fx < margin;
    const bool right = kMapCellSize - fx < margin;
    const bool wanted[kMapCellNeighbours] = {
        below, above, left, right, below && left, below && right, above && left, above && right,
    };
    const SMapCell* cell = m_cells[own];
    for (int32_t s = 0; s < kMapCellNeighbours && n < maxCount; ++s)
        if (wanted[s] && cell->Neighbours[s] != -1)
            out[n++] = m_cells[cell->Neighbours[s]];
    return n;
}
