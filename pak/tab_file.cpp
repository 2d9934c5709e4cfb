#include "pak/tab_file.h"

#include "pak/pakfile.h"

#include "sys/loose_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// STabCtrl

namespace {

// Shared answer of GetCell for an empty cell.
const char kEmptyText[1] = {0};

// TAB and CR: the bytes that end a cell. An LF alone is cell text: data
// cells hold multi-line texts whose lines end in LF.
inline bool IsCellEnd(unsigned char c)
{
    return c == '\t' || c == '\r';
}

} // namespace

STabCtrl::STabCtrl()
    : m_arena(kArenaBlockSize)
{
}

STabCtrl::~STabCtrl() = default;

bool STabCtrl::Parse(const char* text)
{
    if (!text)
        return true;
    return Parse(text, std::strlen(text));
}

bool STabCtrl::Parse(const char* data, size_t size)
{
    if (!data || size == 0)
        return true;
    // The text ends at its first NUL.
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(nul) - data);

    try {
        // Room for every row and cell up front: a TAB or CR ends at most one
        // cell, so large tables are not copied while their index grows.
        size_t lineEnds = 0, tabs = 0;
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            lineEnds += c == '\r';
            tabs += c == '\t';
        }
        const size_t rows = lineEnds + 1;
        const size_t cells = lineEnds + tabs + 1;
        if (m_rowStart.capacity() < m_rowStart.size() + rows)
            m_rowStart.reserve(m_rowStart.size() + rows);
        if (m_cells.capacity() < m_cells.size() + cells)
            m_cells.reserve(m_cells.size() + cells);

        const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
        const unsigned char* const end = p + size;
        while (p < end) {
            // One line: cells end at TAB, the line at CR, and nothing
            // beyond kMaxLineChars characters is kept.
            const bool header = m_rowStart.empty();
            m_rowStart.push_back(m_cells.size());
            const unsigned char* const lineStart = p;
            const unsigned char* const keepEnd =
                static_cast<size_t>(end - p) > kMaxLineChars ? p + kMaxLineChars : end;
            const unsigned char* cell = p;
            for (;;) {
                while (p < keepEnd && !IsCellEnd(*p))
                    ++p;
                if (!StoreCell(reinterpret_cast<const char*>(cell), static_cast<size_t>(p - cell), header))
                    return false;
                if (p < keepEnd && *p == '\t') {
                    cell = ++p;
                    continue;
                }
                break;
            }
            // Past the cut: drop the rest of an over-long line.
            if (p == keepEnd && p - lineStart == static_cast<ptrdiff_t>(kMaxLineChars)) {
                while (p < end && *p != '\r')
                    ++p;
            }
            // CR LF and a lone CR each end one line. Whatever follows a lone
            // CR belongs to the next line: skipping it would lose data.
            if (p < end) {
                if (*p == '\r' && p + 1 < end && p[1] == '\n')
                    p += 2;
                else
                    p += 1;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool STabCtrl::StoreCell(const char* cell, size_t n, bool header)
{
    char* text = m_arena.Alloc(static_cast<int32_t>(n + 1));   // n <= kMaxLineChars
    if (!text)
        return false;
    std::memcpy(text, cell, n);
    text[n] = 0;
    if (header) {
        // Header names are matched without their blanks.
        char* w = text;
        for (const char* r = text; *r; ++r) {
            if (*r != ' ' && *r != '\t')
                *w++ = *r;
        }
        *w = 0;
    }
    m_cells.push_back(Cell{text, static_cast<int32_t>(n + 1)});
    return true;
}

int STabCtrl::GetRowCount() const
{
    return m_rowStart.size() > static_cast<size_t>(INT_MAX) ? INT_MAX
                                                            : static_cast<int>(m_rowStart.size());
}

const STabCtrl::Cell* STabCtrl::FindCell(int row, int column) const
{
    if (row < 1 || static_cast<size_t>(row) > m_rowStart.size() || column < 1)
        return nullptr;
    const size_t r = static_cast<size_t>(row) - 1;
    const size_t begin = m_rowStart[r];
    const size_t end = r + 1 < m_rowStart.size() ? m_rowStart[r + 1] : m_cells.size();
    if (static_cast<size_t>(column) > end - begin)
        return nullptr;
    return &m_cells[begin + static_cast<size_t>(column) - 1];
}

int STabCtrl::FindColumn(const char* name) const
{
    if (!name || m_rowStart.empty())
        return -1;
    const size_t end = m_rowStart.size() > 1 ? m_rowStart[1] : m_cells.size();
    for (size_t i = 0; i < end; ++i) {
        if (std::strcmp(m_cells[i].text, name) == 0)
            return static_cast<int>(i + 1);
    }
    return -1;
}

bool STabCtrl::GetCell(int row, int column, const char** text, int* size) const
{
    if (size)
        *size = 0;
    const Cell* cell = FindCell(row, column);
    if (!cell)
        return false;
    if (cell->text[0] == 0) {
        if (text)
            *text = kEmptyText;
        return false;
    }
    if (text)
        *text = cell->text;
    if (size)
        *size = cell->size;
    return true;
}

bool STabCtrl::GetString(int row, int column, char* buffer, int bufferSize) const
{
    if (!buffer || bufferSize < 1)
        return false;
    const char* text = nullptr;
    int size = 0;
    if (!GetCell(row, column, &text, &size)) {
        std::memset(buffer, 0, static_cast<size_t>(bufferSize));
        return false;
    }
    // A header cell keeps the size it had before its blanks went, so the
    // copy may carry bytes past its NUL; they all belong to the cell.
    const int n = size < bufferSize ? size : bufferSize;
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n - 1] = 0;
    return true;
}

int STabCtrl::GetCellLen(int row, int column) const
{
    const Cell* cell = FindCell(row, column);
    return cell && cell->size > 1 ? cell->size - 1 : 0;
}

const char* STabCtrl::GetCellCol4(int row) const
{
    const Cell* cell = FindCell(row, 4);
    return cell ? cell->text : nullptr;
}

bool STabCtrl::GetIntByName(int row, const char* name, int* value) const
{
    const char* text = nullptr;
    const int column = FindColumn(name);
    if (column < 1 || !GetCell(row, column, &text)) {
        if (value)
            *value = 0;
        return false;
    }
    if (value)
        *value = ParseDecimalInt(text);
    return true;
}

// ---------------------------------------------------------------------------
// STabFile

// The file comes through the pack file object: a loose file, an archive
// member or an update pack alike.
bool STabFile::Load(const char* path)
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    if (!SReadWholePakfile(path, nullptr, &text, &size))
        return false;
    return Parse(text.get(), size);
}

// ---------------------------------------------------------------------------
// Conversions

int32_t ParseDecimalInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate towards the sign so that INT32_MIN is reachable; stop
    // growing once past the range.
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (v <= static_cast<int64_t>(INT32_MAX) + 1)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        return v > static_cast<int64_t>(INT32_MAX) ? INT32_MIN : static_cast<int32_t>(-v);
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

float ParseDecimalFloat(const char* text)
{
    if (!text)
        return 0.0f;
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale)
        return 0.0f;
    return ::strtof_l(text, nullptr, cLocale);
}
