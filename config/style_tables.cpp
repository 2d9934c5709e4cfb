/*
 * Declares the audio, movie and style tables and holds the script-text store SToolTxt, which fills
 * a fixed grid of slots indexed by kind, script id and text index. ReadFile picks the source:
 * separate per-script files when the pack manager reports local files, and otherwise one combined
 * file. ReadTexts clears the store, sizes the slot vector and then calls one reader. Both readers
 * store text pointers through SetSlot, and GetText reads them back, giving the empty text for any
 * missing slot.
 */
#include "config/style_tables.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pak/pak_manager.h"
#include "pak/pakfile.h"

SAudioCfgCreator gAudioCfgCreator;
SMovieCreator gMovieCreator;
SRepresentStyleCreator gRepresentStyleCreator;
SToolTxtCreator gToolTxtCreator;

// ---------------------------------------------------------------- plain tables

SAudioCfgCreator::SAudioCfgCreator() : STabCreatorOf<SAudioCfg>(kAudioCfgPath)
{
    AddStrColumn("audio_name");
}

SMovieCreator::SMovieCreator() : STabCreatorOf<SMovieCfg>(kMoviePath)
{
    // Column 0 is the id and columns 1 to 5 are the profession changes, so the flag is column 6.
    AddIntColumn("movie_cfg_id");
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "movie_prof_chg_%d", i);
        AddIntColumn(name);
    }
    AddIntColumn("movie_cfg_flag");
    AddIntColumn("movie_cfg_fadtype");
    AddStrColumn("movie_cfg_desc");
    AddIntColumn("movie_cfg_playchgpos");
    AddIntColumn("movie_cfg_endmainrole_x");
    AddIntColumn("movie_cfg_endmainrole_y");
    AddIntColumn("movie_cfg_endmainrole_z");
    AddIntColumn("movie_cfg_endmainrol");
    AddIntColumn("movie_cfg_endmainpitch");
    AddIntColumn("movie_cfg_endmainyaw");
    AddIntColumn("movie_cfg_spawn_exchage_id");
    AddIntColumn("movie_cfg_webnouse");
}

SRepresentStyleCreator::SRepresentStyleCreator() : STabCreatorOf<SRepresentStyle>(kRepresentStylePath)
{
    AddStrColumn("STYLE");
}

const char* SGetAudioName(int32_t id, ILogicCfg* table)
{
    return id > 0 ? SCfgGetStr(0, table, id - 1) : "";
}

const char* SGetRepresentStyle(int32_t id, ILogicCfg* table)
{
    return id > 0 ? SCfgGetStr(0, table, id - 1) : "";
}

// Unlike the text lookups above, this also checks the id against the row count and returns 0 for
// ids outside 1..count.
int32_t SCfgGetIntById(int32_t id, ILogicCfg* table, int32_t column)
{
    if (id <= 0 || id > SCfgGetRowCount(table))
        return 0;
    return SCfgGetInt(column, table, id - 1);
}

int32_t SGetMovieCfgFlag(int32_t id, ILogicCfg* table)
{
    return SCfgGetIntById(id, table, kMovieFlag);
}

// ---------------------------------------------------------------- script texts

namespace {

const char* const kKindNames[SToolTxt::kKinds] = {"dlg", "task", "ai", "status", "movie"};

constexpr const char* kCombinedPath = "./misc/scriptres.cfg";
constexpr const char* kSeparateDir = "./settings/scriptres";

int32_t CellInt(const STabCtrl& tab, int row, int column)
{
    // A cell that GetCell reports as absent reads as 0, which ReadCombined accepts as kind 0 but
    // rejects as a script id.
    const char* text = "";
    return tab.GetCell(row, column, &text) ? ParseDecimalInt(text) : 0;
}

// Reads a whole file through the pack file object into a tab reader.
bool LoadTab(const char* path, STabCtrl* tab, size_t* bytes)
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    if (!SReadWholePakfile(path, nullptr, &text, &size))
        return false;
    if (bytes)
        *bytes = size;
    return tab->Parse(text.get(), size);
}

} // namespace

ILogicCfg* SToolTxtCreator::Create()
{
    return new (std::nothrow) SToolTxt();
}

SToolTxt::SToolTxt() = default;
SToolTxt::~SToolTxt() = default;

bool SToolTxt::Parse(ILogicCfg* previous)
{
    return true;
}

void SToolTxt::ReadFile()
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    ReadTexts(mgr && mgr->IsLocal());
}

void SToolTxt::Clear()
{
    m_scripts.clear();
    m_nBlocks = 0;
    m_tab.reset();
    m_nTabBytes = 0;
    m_arena.reset();
}

void SToolTxt::ReadTexts(bool localFiles)
{
    Clear();
    try {
        // On allocation failure the vector stays empty, and GetText then returns the empty text
        // for every request.
        m_scripts.resize(size_t(kKinds) * kScripts);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (localFiles)
        ReadSeparate();
    else
        ReadCombined();
}

void SToolTxt::SetSlot(int32_t kind, int32_t scriptId, int32_t index, const char* text)
{
    // Kinds and script ids are 1-based here: kind 1, script 1 maps to slot 0, and kind 2, script 1
    // maps to slot kScripts. Blocks are created on first use, so an untouched script costs one
    // empty pointer.
    auto& block = m_scripts[size_t(kind - 1) * kScripts + size_t(scriptId - 1)];
    if (!block) {
        block.reset(new (std::nothrow) Block());
        if (!block)
            return;
        ++m_nBlocks;
    }
    block->text[index] = text;
}

void SToolTxt::ReadCombined()
{
    auto tab = std::make_unique<STabCtrl>();
    if (!LoadTab(kCombinedPath, tab.get(), &m_nTabBytes))
        return;
    m_tab = std::move(tab);
    const int rows = m_tab->GetRowCount();
    // Kinds in this file are 0-based and become 1-based in SetSlot. Any row with a kind, script or
    // index out of range is skipped rather than stopping the read.
    for (int row = 3; row <= rows; ++row) {
        const int32_t kind = CellInt(*m_tab, row, 1);
        const int32_t script = CellInt(*m_tab, row, 2);
        const int32_t index = CellInt(*m_tab, row, 3);
        if (kind < 0 || kind >= kKinds || script < 1 || script > kScripts || index < 0 || index >= kIndices)
            continue;
        if (const char* text = m_tab->GetCellCol4(row))
            SetSlot(kind + 1, script, index, text);
    }
}

void SToolTxt::ReadSeparate()
{
    m_arena = std::make_unique<SStringArena>(kArenaBlock);
    char path[256];
    for (int32_t k = 0; k < kKinds; ++k) {
        // Script id 7,168 has no separate file.
        for (int32_t script = 1; script < kScripts; ++script) {
            std::snprintf(path, sizeof path, "%s/%s_%d_res.txt", kSeparateDir, kKindNames[k], script);
            STabCtrl tab;
            if (!LoadTab(path, &tab, nullptr))
                continue;
            const int rows = tab.GetRowCount();
            if (rows < 3)
                continue;
            // Clamps to the slot count: with 5 rows, last is 2, so rows 3, 4 and 5 fill indices 0,
            // 1 and 2. Rows beyond kIndices are ignored.
            const int last = rows - 3 < kIndices - 1 ? rows - 3 : kIndices - 1;
            for (int i = 0; i <= last; ++i) {
                const char* text = "";
                if (!tab.GetCell(3 + i, 2, &text))
                    continue;  // an empty text reads the same as none
                // A text too long for a block is left out; the others of this
                // file and every later file are still read.
                const int len = tab.GetCellLen(3 + i, 2);
                if (len > kMaxLocalText)
                    continue;
                char* copy = m_arena->Alloc(len + 1);
                // A failed arena allocation ends the whole read, so later files are left unread.
                if (!copy)
                    return;
                std::memcpy(copy, text, size_t(len));
                copy[len] = '\0';
                SetSlot(k + 1, script, i, copy);
            }
        }
    }
}

const char* SToolTxt::GetText(int32_t kind, int32_t scriptId, int32_t index) const
{
    if (kind < 1 || kind > kKinds || scriptId < 1 || scriptId > kScripts || index < 0 || index >= kIndices)
        return "";
    if (m_scripts.empty())
        return "";
    const auto& block = m_scripts[size_t(kind - 1) * kScripts + size_t(scriptId - 1)];
    const char* text = block ? block->text[index] : nullptr;
    return text ? text : "";
}

size_t SToolTxt::GetHeldBytes() const
{
    // An estimate: the slot vector's capacity, each allocated block, the combined file's byte
    // size, and every arena block at its full size whether or not it is filled.
    size_t bytes = m_scripts.capacity() * sizeof(m_scripts[0]) + m_nBlocks * sizeof(Block) + m_nTabBytes;
    if (m_arena)
        bytes += m_arena->m_blocks.size() * size_t(kArenaBlock);
    return bytes;
}
