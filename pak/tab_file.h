#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/string_arena.h"

// Tab-separated text tables: every configuration table, resource list and
// version file of the client is one. Row 1 is the header row naming the
// columns; what the other rows mean is up to the table's user. Rows and
// columns are numbered from 1.
//
// Lines end at CR LF or a lone CR; the byte after a lone CR starts the next
// line. An LF alone stays inside its cell (data cells hold multi-line texts),
// so a text whose lines end in LF alone is one row. Cells are split at TAB;
// a line with n TABs
// gives n + 1 cells. Blanks are removed from the header cells so that
// "Max Level" is found as "MaxLevel". The text ends at its first NUL.
class STabCtrl {
public:
    // Longest line kept, in characters; the rest of a longer line is dropped.
    static constexpr size_t kMaxLineChars = 32767;
    static constexpr int32_t kArenaBlockSize = 32768;

    STabCtrl();
    virtual ~STabCtrl();
    STabCtrl(const STabCtrl&) = delete;
    STabCtrl& operator=(const STabCtrl&) = delete;

    // Appends the rows of a NUL-terminated text. False only when memory ran
    // out (the rows read so far stay).
    bool Parse(const char* text);
    // The same over a buffer of `size` bytes that need not be terminated;
    // the text ends at the first NUL or after `size` bytes.
    bool Parse(const char* data, size_t size);

    int GetRowCount() const;
    // 1-based column whose header cell equals `name` byte for byte, or -1.
    int FindColumn(const char* name) const;

    // True when the cell exists and is not empty: *text = the cell text and
    // *size (when given) = its length + 1. A missing cell leaves *text as the
    // caller set it; an empty cell sets it to "" and returns false. *size is
    // 0 whenever the result is false.
    bool GetCell(int row, int column, const char** text, int* size = nullptr) const;
    // Copies the cell, cut to bufferSize - 1 characters and NUL-terminated.
    // A missing or empty cell zeroes the whole buffer and returns false.
    // A null buffer or a size below 1 writes nothing and returns false.
    bool GetString(int row, int column, char* buffer, int bufferSize) const;
    // Length of the cell text; 0 when missing or empty.
    int GetCellLen(int row, int column) const;
    // Text of column 4 ("" when empty), or null when the row has no column 4.
    const char* GetCellCol4(int row) const;
    // Decimal value of the cell in the column named `name` (leading white
    // space, optional sign, digits up to the first other character; 0 without
    // digits; clamped to the 32-bit range). False with 0 for a missing or
    // empty cell.
    bool GetIntByName(int row, const char* name, int* value) const;

protected:
    struct Cell {
        const char* text;   // NUL-terminated, in the arena
        int32_t size;       // bytes the cell took in its line, plus one
    };

    const Cell* FindCell(int row, int column) const;
    bool StoreCell(const char* cell, size_t length, bool header);

    SStringArena m_arena;
    // All cells in file order; row r (0-based) holds the cells
    // m_rowStart[r] .. m_rowStart[r + 1] - 1 (the last row runs to the end).
    std::vector<Cell> m_cells;
    std::vector<size_t> m_rowStart;
};

class STabFile : public STabCtrl {
public:
    // Reads the whole file and parses it; false when it cannot be opened,
    // its size does not fit 32 bits or it cannot be read whole (the table is
    // then left as it was).
    bool Load(const char* path);
};


// Decimal conversions of the C library in the C locale, whatever locale the
// process runs under. Out-of-range integers are clamped to the int32 range;
// out-of-range floats become +-infinity (or 0 when too small).
int32_t ParseDecimalInt(const char* text);
float ParseDecimalFloat(const char* text);
