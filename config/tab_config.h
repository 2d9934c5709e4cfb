#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/string_arena.h"
#include "config/logic_cfg.h"

// Tab-separated configuration tables.
//
// A table is declared once by a static STabConfigCreator that holds the file
// path and the typed columns in order. The manager asks it for an empty
// STabConfigHelper, which reads the file and converts every cell once into
// fixed-size rows, so that reads during play are an index computation and
// one load.
//
// File: line 1 holds the column headers (found by exact, case-sensitive
// name; the first match wins; the order of columns in the file is free),
// line 2 the update flags (1 marks a column whose values a reload takes from
// the new file; anything else keeps the previous version's values in the
// rows that existed before), line n + 3 is row n. An empty or absent cell
// reads as -1, 0.0 or the empty text.
//
// Cells are 8 bytes wide and aligned: a 32-bit integer, a 32-bit float, or
// the full address of the cell's text, which lives in the table's own
// string arena (texts longer than an arena block get a block of their own).

enum ECfgColumnType : int32_t {
    kCfgColInt = 0,
    kCfgColStr = 1,
    kCfgColFloat = 2,
};

// Bytes one cell takes in its row.
constexpr int32_t kCfgCellSize = 8;
// Block size of the tables' string arenas.
constexpr int32_t kCfgArenaBlock = 4096;

// One declared column (also one declared INI key, config/ini_config.h).
struct SCfgColumn {
    std::string name;
    int32_t size = 0;    // bytes of the cell (tab tables: kCfgCellSize)
    int32_t type = kCfgColInt;
    int32_t offset = 0;  // byte offset within the row (or the INI section)
};

// The columns of one table, shared by every version of it.
struct SCfgSchema {
    int32_t rowSize = 0;
    std::vector<SCfgColumn> columns;  // index = column number of the getters
};

class STabConfigHelper;

class STabConfigCreator : public ILogicCfgCreator {
public:
    explicit STabConfigCreator(const char* path = "");
    ~STabConfigCreator() override = default;

    void AddIntColumn(const char* name);
    void AddStrColumn(const char* name);
    // Per-index families are declared with an empty path and given the real
    // one just before they are registered.
    void SetPath(const char* path);
    const std::string& GetPath() const { return m_path; }
    const SCfgSchema& GetSchema() const { return m_pShared ? *m_pShared : m_schema; }

    // Takes the columns of `declared` (a creator that outlives this one)
    // as this table's, shared instead of copied: a family of hundreds of
    // per-map tables declares its columns once. A column added afterwards
    // goes to a copy of this creator's own.
    void ShareSchema(const STabConfigCreator& declared);

    // A new, empty STabConfigHelper on this declaration. A creator of a
    // derived table overrides this to make its own class.
    ILogicCfg* Create() override;

protected:
    void AddColumn(const char* name, int32_t type);

    SCfgSchema m_schema;
    const SCfgSchema* m_pShared = nullptr;   // another creator's, when shared
    std::string m_path;
};

class STabConfigHelper : public SZenkarObject<ILogicCfg> {
public:
    // An empty table: no rows, no text. `schema` belongs to the creator and
    // must outlive the table.
    STabConfigHelper(const std::string& path, const SCfgSchema* schema);

    bool Parse(ILogicCfg* previous) override;
    void ReadFile() override;
    uint32_t GetMemSize() override;

    // Uses `text` (NUL-terminated) as the loaded text instead of reading the
    // file: with `owns` the table takes it over (it must come from new[]),
    // without it the text belongs to someone else (a resource bundle) and
    // must stay valid until Parse. Null clears the loaded text. `source`
    // says where the text lay, as DescribeFile adds it to the path.
    void SetText(char* text, bool owns, const std::string& source = std::string());
    // The path, and where its text lay when not in a loose file: " (in pack
    // ./paks/a.spk)", " (in the bundle ./misc/item.cfg)". Every note of the
    // table names the file so.
    std::string DescribeFile() const override { return m_path + m_source; }
    bool HasText() const { return m_pText != nullptr; }

    int32_t GetRowCount() const { return m_nRowCount; }
    const SCfgSchema* GetSchema() const { return m_pSchema; }
    const std::string& GetPath() const { return m_path; }

    // The start of a checked row (null for a table without columns).
    const uint8_t* RowAt(int32_t row) const
    {
        return m_pRows ? m_pRows.get() + static_cast<size_t>(row) * m_nRowSize : nullptr;
    }
    // The cell of a checked row and column (used by the getters below):
    // column c lies at c cells into its row.
    const uint8_t* CellAt(int32_t column, int32_t row) const
    {
        return RowAt(row) + static_cast<size_t>(column) * kCfgCellSize;
    }
    uint8_t* CellAt(int32_t column, int32_t row)
    {
        return const_cast<uint8_t*>(static_cast<const STabConfigHelper*>(this)->CellAt(column, row));
    }
    // The column's type, or -1 when the column number is out of range.
    int32_t ColumnType(int32_t column) const
    {
        if (column < 0 || static_cast<size_t>(column) >= m_columnTypes.size())
            return -1;
        return m_columnTypes[static_cast<size_t>(column)];
    }

    // Notes a value the table refuses at `row` (from 0) and `column` (in
    // declaration order), naming the file, the row (and its line in the
    // file), the column and the value, with `why` when given; false, so a
    // parser can return it.
    bool RefuseCell(int32_t row, int32_t column, const char* why = nullptr);

protected:
    ~STabConfigHelper() override;

    // Copies a text into an arena (or a block of its own when it is longer
    // than an arena block); null when memory ran out.
    static const char* StoreText(SStringArena& arena, std::vector<std::unique_ptr<char[]>>& big,
                                 const char* text);

private:
    void FreeText();

    // Rows, 8-byte aligned; row r starts at r * rowSize.
    std::unique_ptr<uint8_t[]> m_pRows;
    int32_t m_nRowCount = 0;
    std::unique_ptr<SStringArena> m_arena;
    // Texts too long for an arena block.
    std::vector<std::unique_ptr<char[]>> m_bigTexts;
    char* m_pText = nullptr;
    bool m_bOwnsText = false;
    std::string m_path;
    std::string m_source;   // where the text lay; empty for a loose file
    const SCfgSchema* m_pSchema;
    size_t m_nRowSize = 0;
    // Column types copied from the schema, for the getters' checks.
    std::vector<int32_t> m_columnTypes;
};

// A row view: {schema, row}; an empty view has no row.
struct SCfgRow {
    const SCfgSchema* schema = nullptr;
    const uint8_t* row = nullptr;

    // -1 when the view is empty, the column is out of range or not an
    // integer column.
    static int32_t GetInt(int32_t column, const SCfgRow& view);
    // The empty text in the corresponding cases.
    static const char* GetStr(int32_t column, const SCfgRow& view);

    // Readers of single columns, named by their column number (the level
    // tables' rows are read through them).
    static int32_t GetIntCol0(const SCfgRow& view) { return GetInt(0, view); }
    static int32_t GetIntCol2(const SCfgRow& view) { return GetInt(2, view); }
    static int32_t GetIntCol4(const SCfgRow& view) { return GetInt(4, view); }
    static int32_t GetIntCol7(const SCfgRow& view) { return GetInt(7, view); }
    static int32_t GetIntCol8(const SCfgRow& view) { return GetInt(8, view); }
    static int32_t GetIntCol9(const SCfgRow& view) { return GetInt(9, view); }
    static int32_t GetIntCol10(const SCfgRow& view) { return GetInt(10, view); }
    static int32_t GetIntCol6(const SCfgRow& view) { return GetInt(6, view); }
    static int32_t GetIntCol5(const SCfgRow& view) { return GetInt(5, view); }
    static int32_t GetIntCol11(const SCfgRow& view) { return GetInt(11, view); }
    static int32_t GetIntCol12(const SCfgRow& view) { return GetInt(12, view); }
    static int32_t GetIntCol16(const SCfgRow& view) { return GetInt(16, view); }
    static int32_t GetIntCol17(const SCfgRow& view) { return GetInt(17, view); }
    static int32_t GetIntCol18(const SCfgRow& view) { return GetInt(18, view); }
    static int32_t GetIntCol19(const SCfgRow& view) { return GetInt(19, view); }
    static int32_t GetIntCol20(const SCfgRow& view) { return GetInt(20, view); }
    static int32_t GetIntCol21(const SCfgRow& view) { return GetInt(21, view); }
    static int32_t GetIntCol22(const SCfgRow& view) { return GetInt(22, view); }
    static int32_t GetIntCol48(const SCfgRow& view) { return GetInt(48, view); }
    static int32_t GetIntCol49(const SCfgRow& view) { return GetInt(49, view); }
    static int32_t GetIntCol52(const SCfgRow& view) { return GetInt(52, view); }
    static int32_t GetIntCol55(const SCfgRow& view) { return GetInt(55, view); }
    static int32_t GetIntCol56(const SCfgRow& view) { return GetInt(56, view); }
    static int32_t GetIntCol62(const SCfgRow& view) { return GetInt(62, view); }
    static const char* GetStrCol50(const SCfgRow& view) { return GetStr(50, view); }
    // The integer widened to 64 bits with its sign.
    static int64_t GetInt64Col53(const SCfgRow& view) { return GetInt(53, view); }
};

// Cell getters: column in declaration order, row from 0. `table` is the
// version a reader returns; anything but a loaded tab table reads as empty.
// An integer reads -1 and a float 0.0 when the row or column is out of
// range or of another type; a text reads as the empty text (never null).
int32_t SCfgGetInt(int32_t column, ILogicCfg* table, int32_t row);
const char* SCfgGetStr(int32_t column, ILogicCfg* table, int32_t row);
float SCfgGetFloat(int32_t column, ILogicCfg* table, int32_t row);
// Overwrites an integer cell in memory; nothing where SCfgGetInt reads -1
// for being out of range or of another type.
void SCfgSetInt(int32_t column, ILogicCfg* table, int32_t row, int32_t value);
// Fills a row view; false when the row is out of range.
bool SCfgGetRow(ILogicCfg* table, int32_t row, SCfgRow* out);
// The number of rows of a tab table; 0 for anything else.
int32_t SCfgGetRowCount(ILogicCfg* table);
