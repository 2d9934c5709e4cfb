#pragma once
#include <cstdint>
#include <new>

#include "config/tab_config.h"

// Small tab tables of texts looked up by number: the string table of every
// text shown to the player, the tooltip templates and descriptions, and the
// multi-value table of short value lists. The entry with id n is row n - 1.
// Every lookup takes the table version a reader returns and gives the empty
// text (never null) for an id without a row, an empty cell or no table.

// A creator of a plain table class: the declaration's columns, and Create
// making the table class on them.
template <class Table>
class STabCreatorOf : public STabConfigCreator {
public:
    using STabConfigCreator::STabConfigCreator;
    ILogicCfg* Create() override { return new (std::nothrow) Table(m_path, &GetSchema()); }
};

// ---------------------------------------------------------------- names

constexpr const char* kStringResName = "StringRes";
constexpr const char* kStringResPath = "./settings/stringres.txt";
constexpr const char* kTooltipName = "TooltipCfg";
constexpr const char* kTooltipPath = "./settings/other/tooltiptemplate.txt";
constexpr const char* kTooltipDescName = "TooltipDescCfg";
constexpr const char* kTooltipDescPath = "./settings/other/tooltipdesc.txt";
constexpr const char* kMultiValName = "MultiVal";
constexpr const char* kMultiValPath = "./settings/multivaluecfg.txt";

// Column numbers.
enum : int32_t {
    kStringResText = 0,    // "STRING"
    kStringResAudioId = 1, // "AudioId": row id of the sound table, 0 or empty: none
};
constexpr int32_t kMultiValCount = 10;  // "multival_0" .. "multival_9", columns 2..11

// Numbers of the fixed id lists.
constexpr int kLoginCodeCount = 20;
constexpr int kInstLevelCount = 3;
constexpr int kAttrNameCount = 121;

// ---------------------------------------------------------------- string table

class SStringRes : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // The text of a login result code 0..19 (ids 109, 27, 2902, ...); empty
    // for other codes and for the codes without a text (13, 18).
    static const char* LoginCode2Msg(int32_t code, ILogicCfg* table);
    // The instance difficulty name of level 0..2; empty otherwise.
    static const char* GetInstLvName(int32_t level, ILogicCfg* table);

protected:
    ~SStringRes() override = default;
};

class SStringResCreator : public STabCreatorOf<SStringRes> {
public:
    SStringResCreator();
};

// The "STRING" cell of string id n (row n - 1).
const char* SGetStringResText(int32_t id, ILogicCfg* table);
// The "AudioId" cell of string id n; 0 when the id has no row or the cell
// is empty, negative or 0 (no sound).
int32_t SGetStringResAudioId(int32_t id, ILogicCfg* table);
// The sound name to play when string id n is shown as a system message:
// the "audio_name" cell of the sound table's row for the string's "AudioId";
// empty when the string has no sound.
const char* SGetStringResSound(int32_t id, ILogicCfg* stringTable, ILogicCfg* audioTable);
// The name text of attribute index 0..120; empty outside that range.
const char* SGetAttrTransName(int32_t index, ILogicCfg* table);

// ---------------------------------------------------------------- tooltips

class STooltipTemplate : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~STooltipTemplate() override = default;
};
class STooltipTemplateCreator : public STabCreatorOf<STooltipTemplate> {
public:
    STooltipTemplateCreator();
};

class STooltipDesc : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~STooltipDesc() override = default;
};
class STooltipDescCreator : public STabCreatorOf<STooltipDesc> {
public:
    STooltipDescCreator();
};

// The only column of row id - 1 of "TooltipCfg" or "TooltipDescCfg".
const char* SIdToTipTemplate(int32_t id, ILogicCfg* table);
const char* SIdToTipDesc(int32_t id, ILogicCfg* table);

// ---------------------------------------------------------------- multi-value

class SMultivalCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SMultivalCfg() override = default;
};
class SMultivalCfgCreator : public STabCreatorOf<SMultivalCfg> {
public:
    SMultivalCfgCreator();
};

// The "multival_<index>" cell of row id - 1 for index 0..9; empty for any
// other index.
const char* SIdToMultiVal(int32_t id, int32_t index, ILogicCfg* table);

// ---------------------------------------------------------------- declarations

// The static declarations, registered at stage 0 by the start-up.
extern SStringResCreator gStringResCreator;
extern STooltipTemplateCreator gTooltipTemplateCreator;
extern STooltipDescCreator gTooltipDescCreator;
extern SMultivalCfgCreator gMultivalCfgCreator;
