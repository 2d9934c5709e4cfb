#include "config/tab_config.h"

#include "config/cfg_note.h"

#include "pak/pakfile.h"
#include <cstring>
#include <new>
#include <string>

#include "pak/tab_file.h"

namespace {

// Every text getter returns this instead of null, so callers may always dereference the result.
const char kEmptyText[] = "";

// The tab table behind a getter's argument, or null.
inline STabConfigHelper* AsTab(ILogicCfg* table)
{
    // The kind check is what makes the static_cast below valid; any other config reads as no
    // table.
    if (!table || table->GetCfgKind() != kLogicCfgTab)
        return nullptr;
    return static_cast<STabConfigHelper*>(table);
}

// The cell of a loaded tab table when row and column are in range and the
// column has the wanted type; null otherwise.
inline const uint8_t* TypedCell(ILogicCfg* table, int32_t column, int32_t row, int32_t type)
{
    const STabConfigHelper* tab = AsTab(table);
    // ColumnType gives -1 for an out-of-range column, which matches no type, so one comparison
    // checks both range and type.
    if (!tab || row < 0 || row >= tab->GetRowCount() || tab->ColumnType(column) != type)
        return nullptr;
    return tab->CellAt(column, row);
}

inline int32_t LoadInt(const uint8_t* cell)
{
    int32_t v;
    // memcpy reads the cell's bytes without relying on the buffer's type or alignment.
    std::memcpy(&v, cell, sizeof v);
    return v;
}

inline float LoadFloat(const uint8_t* cell)
{
    float v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}

inline const char* LoadText(const uint8_t* cell)
{
    const char* p;
    std::memcpy(&p, cell, sizeof p);
    // Parse stores null for an empty text, so a null cell reads as "".
    return p ? p : kEmptyText;
}

constexpr size_t RoundUp1K(size_t n)
{
    // Rounds up to a multiple of 1024: 1 gives 1024, 1024 stays 1024, 0 stays 0.
    return (n + 1023) & ~static_cast<size_t>(1023);
}

} // namespace

// ---------------------------------------------------------------- creator

STabConfigCreator::STabConfigCreator(const char* path) : m_path(path ? path : "") {}

void STabConfigCreator::SetPath(const char* path)
{
    m_path = path ? path : "";
}

void STabConfigCreator::ShareSchema(const STabConfigCreator& declared)
{
    // From here GetSchema returns the shared schema, and this creator's own columns are dropped.
    m_pShared = &declared.GetSchema();
    m_schema = SCfgSchema();
}

void STabConfigCreator::AddColumn(const char* name, int32_t type)
{
    // A column added after sharing first copies the shared columns, so the other creator's schema
    // is never changed.
    if (m_pShared) {
        m_schema = *m_pShared;
        m_pShared = nullptr;
    }
    SCfgColumn col;
    col.name = name ? name : "";
    col.size = kCfgCellSize;
    col.type = type;
    // Each cell is kCfgCellSize wide, so column c lies at 8 * c, which is the offset CellAt
    // computes. For example, the third column sits at 16 and rowSize becomes 24.
    col.offset = m_schema.columns.empty()
                     ? 0
                     : m_schema.columns.back().offset + m_schema.columns.back().size;
    m_schema.columns.push_back(std::move(col));
    m_schema.rowSize += kCfgCellSize;
}

void STabConfigCreator::AddIntColumn(const char* name)
{
    AddColumn(name, kCfgColInt);
}

void STabConfigCreator::AddStrColumn(const char* name)
{
    AddColumn(name, kCfgColStr);
}

ILogicCfg* STabConfigCreator::Create()
{
    // Null when memory runs out; the table keeps a pointer to this creator's schema, so the
    // creator must outlive it.
    return new (std::nothrow) STabConfigHelper(m_path, &GetSchema());
}

// ---------------------------------------------------------------- table

STabConfigHelper::STabConfigHelper(const std::string& path, const SCfgSchema* schema)
    : SZenkarObject<ILogicCfg>(kLogicCfgTab), m_path(path), m_pSchema(schema)
{
    if (m_pSchema) {
        // Row size and column types are cached so the getters need not go through the schema.
        m_nRowSize = static_cast<size_t>(m_pSchema->rowSize);
        m_columnTypes.reserve(m_pSchema->columns.size());
        for (const SCfgColumn& c : m_pSchema->columns)
            m_columnTypes.push_back(c.type);
    }
}

STabConfigHelper::~STabConfigHelper()
{
    FreeText();
}

void STabConfigHelper::FreeText()
{
    // Borrowed text is only forgotten, never deleted.
    if (m_bOwnsText)
        delete[] m_pText;
    m_pText = nullptr;
    m_bOwnsText = false;
}

void STabConfigHelper::SetText(char* text, bool owns, const std::string& source)
{
    FreeText();
    m_pText = text;
    // A null text never counts as owned, and it clears the source so DescribeFile shows just the
    // path.
    m_bOwnsText = text && owns;
    m_source = text ? source : std::string();
}

void STabConfigHelper::ReadFile()
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    std::string why;
    std::string source;
    // On failure the note is made and the current text stays; Parse then reports "not found" if
    // there is none.
    if (!SReadWholePakfile(m_path.c_str(), nullptr, &text, &size, &why, &source)) {
        NoteFailure(SCannotReadNote(m_path.c_str(), why.c_str()));
        return;
    }
    // Ownership passes to the table, and FreeText later frees it with delete[].
    SetText(text.release(), true, source);
}

bool STabConfigHelper::RefuseCell(int32_t row, int32_t column, const char* why)
{
    std::string name = "?";
    std::string value;
    // Without a valid column the note names "?" and no value. The value is read through the public
    // getters, so an out-of-range row shows -1, 0.0 or "".
    if (m_pSchema && column >= 0 && static_cast<size_t>(column) < m_pSchema->columns.size()) {
        name = m_pSchema->columns[static_cast<size_t>(column)].name;
        switch (ColumnType(column)) {
        case kCfgColInt:
            value = std::to_string(SCfgGetInt(column, this, row));
            break;
        case kCfgColFloat:
            value = std::to_string(SCfgGetFloat(column, this, row));
            break;
        default:
            value = std::string("\"") + SCfgGetStr(column, this, row) + "\"";
            break;
        }
    }
    // Row 1 is the first row of values, on the file's third line.
    std::string text = DescribeFile() + ": row " + std::to_string(row + 1) + " (line " + std::to_string(row + 3) +
                       "), column \"" + name + "\": value " + value + " refused";
    if (why && *why)
        text += std::string(" (") + why + ")";
    return NoteFailure(text);
}

uint32_t STabConfigHelper::GetMemSize()
{
    if (!m_pSchema)
        return 0;
    // Counts only the rows, not the arena or the long texts. For example, 100 rows of 24 bytes is
    // 2400, which rounds to 3072.
    const size_t bytes =
        static_cast<size_t>(m_pSchema->rowSize) * static_cast<size_t>(m_nRowCount);
    const size_t rounded = RoundUp1K(bytes);
    return rounded > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

const char* STabConfigHelper::StoreText(SStringArena& arena, std::vector<std::unique_ptr<char[]>>& big,
                                        const char* text)
{
    // len includes the terminator, so a text of 4095 characters still fits one 4096-byte arena
    // block.
    const size_t len = std::strlen(text) + 1;
    if (len <= static_cast<size_t>(kCfgArenaBlock)) {
        char* p = arena.Alloc(static_cast<int32_t>(len));
        if (p)
            std::memcpy(p, text, len);
        return p;
    }
    // Longer than a block: a block of its own, freed with the table.
    std::unique_ptr<char[]> own(new (std::nothrow) char[len]);
    if (!own)
        return nullptr;
    std::memcpy(own.get(), text, len);
    const char* p = own.get();
    // A failed append is turned into the null result that Parse reports as out of memory.
    try {
        big.push_back(std::move(own));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return p;
}

bool STabConfigHelper::Parse(ILogicCfg* previous)
{
    // Precondition: ReadFile or SetText must have supplied text.
    if (!m_pText)
        return NoteFailure(SCannotReadNote(m_path.c_str(), "not found"));
    if (!m_pSchema)
        return NoteFailure(DescribeFile() + ": the table has no columns declared");
    STabCtrl tab;
    if (!tab.Parse(m_pText))
        return NoteFailure(DescribeFile() + ": out of memory");
    FreeText();

    const int32_t lines = tab.GetRowCount();
    // A file holding only its header line has 1 line and is refused.
    if (lines < 2)
        return NoteFailure(DescribeFile() + ": " + std::to_string(lines) +
                           " line(s); a table needs its header line and its update-flag line (truncated?)");
    const int32_t rows = lines - 2;
    const size_t columns = m_pSchema->columns.size();
    // Zero rows with declared columns is accepted as an empty table.
    if (rows == 0 && columns == 0)
        return NoteFailure(DescribeFile() + ": no rows");

    const size_t rowSize = static_cast<size_t>(m_pSchema->rowSize);
    // For example, 10 rows of 24 bytes round to 1024 zeroed bytes. With no rows or no columns this
    // is 0, so the buffer stays null and RowAt returns null.
    const size_t bytes = RoundUp1K(static_cast<size_t>(rows) * rowSize);
    // new[] aligns the rows for any scalar, and every cell is 8 bytes wide,
    // so every cell is aligned for the address it may hold.
    std::unique_ptr<uint8_t[]> buffer;
    if (bytes) {
        buffer.reset(new (std::nothrow) uint8_t[bytes]);
        if (!buffer)
            return NoteFailure(DescribeFile() + ": out of memory");
        std::memset(buffer.get(), 0, bytes);
    }

    // The file column of every declared column, and its update flag.
    std::vector<int32_t> fileColumn(columns, -1);
    std::vector<bool> updatable(columns, false);
    for (size_t c = 0; c < columns; ++c) {
        fileColumn[c] = tab.FindColumn(m_pSchema->columns[c].name.c_str());
        const char* flag = nullptr;
        if (fileColumn[c] > 0 && tab.GetCell(2, fileColumn[c], &flag) && flag)
            updatable[c] = ParseDecimalInt(flag) == 1;
    }

    // A null or non-tab previous version means nothing is carried.
    STabConfigHelper* prev = AsTab(previous);
    const int32_t prevRows = prev ? prev->GetRowCount() : 0;

    // The texts of this parse go into a fresh arena, installed with the rows.
    auto arena = std::make_unique<SStringArena>(kCfgArenaBlock);
    std::vector<std::unique_ptr<char[]>> bigTexts;

    bool ok = true;
    for (int32_t r = 0; r < rows && ok; ++r) {
        uint8_t* rowBase = buffer.get() + static_cast<size_t>(r) * rowSize;
        for (size_t c = 0; c < columns; ++c) {
            const SCfgColumn& col = m_pSchema->columns[c];
            uint8_t* cell = rowBase + col.offset;
            // For example, with 5 previous rows and 7 new ones, a non-updatable column copies rows
            // 0..4 from the previous version and reads rows 5..6 from the file. A value written by
            // SCfgSetInt is carried the same way.
            const bool carry = !updatable[c] && prev && r < prevRows;
            const char* text = nullptr;
            // A carried cell is not read from the file; otherwise a missing column or cell falls
            // to the defaults below.
            const bool has = !carry && fileColumn[c] > 0 && tab.GetCell(r + 3, fileColumn[c], &text) && text;
            const int32_t column = static_cast<int32_t>(c);
            switch (col.type) {
            case kCfgColInt: {
                const int32_t v = carry ? SCfgGetInt(column, prev, r) : has ? ParseDecimalInt(text) : -1;
                std::memcpy(cell, &v, sizeof v);
                break;
            }
            case kCfgColFloat: {
                const float v = carry ? SCfgGetFloat(column, prev, r) : has ? ParseDecimalFloat(text) : 0.0f;
                std::memcpy(cell, &v, sizeof v);
                break;
            }
            case kCfgColStr: {
                // A carried text is copied again into the new arena, so the new version does not
                // depend on the previous version's memory.
                const char* src = carry ? SCfgGetStr(column, prev, r) : has ? text : kEmptyText;
                // Empty texts take no arena space: a null cell reads as "".
                const char* copy = *src ? StoreText(*arena, bigTexts, src) : nullptr;
                // The break leaves only the switch; ok stops both the column loop and the row
                // loop.
                if (*src && !copy) {
                    ok = false;
                    break;
                }
                std::memcpy(cell, &copy, sizeof copy);
                break;
            }
            default:
                break;
            }
            if (!ok)
                break;
        }
    }
    if (!ok)
        return NoteFailure(DescribeFile() + ": out of memory");
    // Commit point: the old rows, arena and long texts are released only here.
    m_pRows = std::move(buffer);
    m_nRowCount = rows;
    m_arena = std::move(arena);
    m_bigTexts = std::move(bigTexts);
    return true;
}

// ---------------------------------------------------------------- getters

int32_t SCfgGetInt(int32_t column, ILogicCfg* table, int32_t row)
{
    const uint8_t* cell = TypedCell(table, column, row, kCfgColInt);
    // -1 is also what an empty cell holds, so callers cannot tell a missing cell from an invalid
    // read.
    return cell ? LoadInt(cell) : -1;
}

const char* SCfgGetStr(int32_t column, ILogicCfg* table, int32_t row)
{
    const uint8_t* cell = TypedCell(table, column, row, kCfgColStr);
    return cell ? LoadText(cell) : kEmptyText;
}

float SCfgGetFloat(int32_t column, ILogicCfg* table, int32_t row)
{
    const uint8_t* cell = TypedCell(table, column, row, kCfgColFloat);
    return cell ? LoadFloat(cell) : 0.0f;
}

void SCfgSetInt(int32_t column, ILogicCfg* table, int32_t row, int32_t value)
{
    STabConfigHelper* tab = AsTab(table);
    // These are the same checks as TypedCell, so a write happens exactly where SCfgGetInt would
    // read a real cell.
    if (!tab || row < 0 || row >= tab->GetRowCount() || tab->ColumnType(column) != kCfgColInt)
        return;
    std::memcpy(tab->CellAt(column, row), &value, sizeof value);
}

bool SCfgGetRow(ILogicCfg* table, int32_t row, SCfgRow* out)
{
    const STabConfigHelper* tab = AsTab(table);
    if (!tab || !out || row < 0 || row >= tab->GetRowCount())
        return false;
    out->schema = tab->GetSchema();
    // The view points into this version's rows and stays valid only while that version lives; a
    // table without columns yields a view with no row.
    out->row = tab->RowAt(row);
    return true;
}

int32_t SCfgGetRowCount(ILogicCfg* table)
{
    const STabConfigHelper* tab = AsTab(table);
    return tab ? tab->GetRowCount() : 0;
}

namespace {

inline const uint8_t* RowCell(int32_t column, const SCfgRow& view, int32_t type)
{
    // A view has no table, so the column's range and type are checked against the schema, and the
    // column's offset is used.
    if (!view.row || !view.schema || column < 0 ||
        static_cast<size_t>(column) >= view.schema->columns.size())
        return nullptr;
    const SCfgColumn& col = view.schema->columns[static_cast<size_t>(column)];
    if (col.type != type)
        return nullptr;
    return view.row + col.offset;
}

} // namespace

int32_t SCfgRow::GetInt(int32_t column, const SCfgRow& view)
{
    const uint8_t* cell = RowCell(column, view, kCfgColInt);
    return cell ? LoadInt(cell) : -1;
}

const char* SCfgRow::GetStr(int32_t column, const SCfgRow& view)
{
    const uint8_t* cell = RowCell(column, view, kCfgColStr);
    return cell ? LoadText(cell) : kEmptyText;
}
