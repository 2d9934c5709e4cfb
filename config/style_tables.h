#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/string_arena.h"
#include "pak/tab_file.h"
#include "config/string_tables.h"

// General tables read by numeric id: sound names, the cut-scene movie list,
// the representation styles and the script texts. The entry with id n is
// row n - 1.

constexpr const char* kAudioCfgName = "AudioCfg";
constexpr const char* kAudioCfgPath = "./settings/other/audiocfg.txt";
constexpr const char* kMovieName = "Movie";
constexpr const char* kMoviePath = "./settings/other/movie.txt";
constexpr const char* kRepresentStyleName = "RepresentStyle";
constexpr const char* kRepresentStylePath = "./settings/representstyle.txt";
constexpr const char* kScriptResName = "scriptres";

// ---------------------------------------------------------------- sounds

class SAudioCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SAudioCfg() override = default;
};
class SAudioCfgCreator : public STabCreatorOf<SAudioCfg> {
public:
    SAudioCfgCreator();  // "audio_name"
};

// The resource name of sound id n; empty for an id without a row.
const char* SGetAudioName(int32_t id, ILogicCfg* table);

// ---------------------------------------------------------------- movies

// Column numbers of the movie table.
enum : int32_t {
    kMovieId = 0,
    kMovieProfChg0 = 1,  // .. 5: the movie played instead for professions 0..4
    kMovieFlag = 6,
    kMovieFadeType = 7,
    kMovieDesc = 8,
    kMoviePlayChgPos = 9,
    kMovieEndMainRoleX = 10,
    kMovieEndMainRoleY = 11,
    kMovieEndMainRoleZ = 12,
    kMovieEndMainRole = 13,
    kMovieEndMainPitch = 14,
    kMovieEndMainYaw = 15,
    kMovieSpawnExchangeId = 16,
    kMovieWebNoUse = 17,
    kMovieColumnCount = 18,
};

class SMovieCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SMovieCfg() override = default;
};
class SMovieCreator : public STabCreatorOf<SMovieCfg> {
public:
    SMovieCreator();
};

// The integer cell of row id - 1 in the column; 0 when the id is 0 (or
// below) or above the row count. A row with an empty cell reads -1.
int32_t SCfgGetIntById(int32_t id, ILogicCfg* table, int32_t column);
// The option bits of movie id n (column 6); 0 as SCfgGetIntById.
int32_t SGetMovieCfgFlag(int32_t id, ILogicCfg* table);

// ---------------------------------------------------------------- styles

class SRepresentStyle : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SRepresentStyle() override = default;
};
class SRepresentStyleCreator : public STabCreatorOf<SRepresentStyle> {
public:
    SRepresentStyleCreator();  // "STYLE"
};

// The style description of style id n; empty for an id without a row.
const char* SGetRepresentStyle(int32_t id, ILogicCfg* table);

// ---------------------------------------------------------------- script texts

// Texts shown by dialogue, task, AI, status and movie scripts, addressed by
// kind 1..5 ("dlg", "task", "ai", "status", "movie"), script id 1..7,168 and
// index 0..63.
//
// Read from the combined file "./misc/scriptres.cfg" (lines 3 on: kind 0..4,
// script id, index, text), whose texts are used where the tab reader keeps
// them, or, when the pack list asks for loose files, from one file a script,
// "./settings/scriptres/<kind>_<id>_res.txt" (line 3 + i: the text of index
// i in its second cell), whose texts are copied into 2,048-byte blocks.
//
// The slots are kept in two levels: one pointer per (kind, script id) to a
// block of 64 text pointers made only for scripts that have texts, so a
// lookup is still two index computations while an empty table costs about
// 280 KB instead of the 18 MB of one flat array of every slot.
class SToolTxt : public SZenkarObject<ILogicCfg> {
public:
    static constexpr int32_t kKinds = 5;
    static constexpr int32_t kScripts = 7168;
    static constexpr int32_t kIndices = 64;
    static constexpr int32_t kArenaBlock = 2048;
    // Longest text of a separate file, in bytes.
    static constexpr int32_t kMaxLocalText = kArenaBlock - 1;

    SToolTxt();

    // Always true: ReadFile does the work, and a missing or faulty source
    // only leaves texts out.
    bool Parse(ILogicCfg* previous) override;
    // Clears every slot and reads the texts; the pack manager's local mode
    // picks the source (no manager: the combined file).
    void ReadFile() override;
    uint32_t GetMemSize() override { return 0; }

    // The same with the source given.
    void ReadTexts(bool localFiles);

    // The stored text, or the empty text when an argument is out of range
    // or the slot is empty.
    const char* GetText(int32_t kind, int32_t scriptId, int32_t index) const;

    // Bytes this version holds: the slot index, the blocks of slots, the
    // copied texts and the combined file's text.
    size_t GetHeldBytes() const;

private:
    ~SToolTxt() override;

    void Clear();
    void SetSlot(int32_t kind, int32_t scriptId, int32_t index, const char* text);
    void ReadCombined();
    void ReadSeparate();

    struct Block {
        const char* text[kIndices] = {};
    };
    std::vector<std::unique_ptr<Block>> m_scripts;  // kKinds * kScripts
    size_t m_nBlocks = 0;
    // The combined file's cells; the slots point into it.
    std::unique_ptr<STabCtrl> m_tab;
    size_t m_nTabBytes = 0;
    // Copies of the separate files' texts.
    std::unique_ptr<SStringArena> m_arena;
};

class SToolTxtCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};

// The declarations, registered at stage 0 by the start-up.
extern SAudioCfgCreator gAudioCfgCreator;
extern SMovieCreator gMovieCreator;
extern SRepresentStyleCreator gRepresentStyleCreator;
extern SToolTxtCreator gToolTxtCreator;
