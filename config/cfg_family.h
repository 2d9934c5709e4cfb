#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "config/logic_cfg.h"
#include "config/ini_config.h"
#include "config/tab_config.h"

// Helpers shared by the table declarations: column names built from a
// format, per-index table families (one declaration per number, registered
// only for the numbers whose file is there), the reader slots that the
// client core keeps for a family, and table texts read from a resource
// bundle.

// A column or key name built from a format with one or two numbers.
class SCfgName {
public:
    SCfgName(const char* format, int32_t a) { std::snprintf(m_text, sizeof m_text, format, a); }
    SCfgName(const char* format, int32_t a, int32_t b) { std::snprintf(m_text, sizeof m_text, format, a, b); }
    operator const char*() const { return m_text; }

private:
    char m_text[128];
};

// Runs of columns of one type, in order.
void SAddIntColumns(STabConfigCreator& creator, std::initializer_list<const char*> names);
void SAddStrColumns(STabConfigCreator& creator, std::initializer_list<const char*> names);
// Columns format % n for n = first .. last.
void SAddIntColumns(STabConfigCreator& creator, const char* format, int32_t first, int32_t last);
void SAddStrColumns(STabConfigCreator& creator, const char* format, int32_t first, int32_t last);
// The same for the integer keys of an INI declaration's current section.
void SAddIntKeys(SIniConfigCreator& creator, std::initializer_list<const char*> names);
void SAddIntKeys(SIniConfigCreator& creator, const char* format, int32_t first, int32_t last);

// The row of entry `id` (row id - 1) of a tab table; an empty view when the
// id is below 1 or above the row count, or there is no table.
SCfgRow SCfgRowById(ILogicCfg* table, int64_t id);

// The readers the client core holds, by registered name, so that it can
// release every one of them at shutdown.
using SCfgReaderMap = std::map<std::string, ILogicCfgReader*>;

// How a family decides that number n has a table.
enum class ECfgFamilyRule : int32_t {
    // The file opens through a new pack file object.
    kOpens = 0,
    // The pack manager's Exists says so (without a manager: the loose file
    // exists), whatever the mode.
    kPakExists = 1,
    // In loose-file mode as kPakExists; otherwise the file is in the
    // family's resource bundle slot.
    kBundled = 2,
};

struct SCfgFamilyDesc {
    const char* nameFormat;  // "MSpawn_%d"
    const char* pathFormat;  // "./settings/map/spawn/%d.txt"
    int32_t first;           // first number
    int32_t last;            // last number (included)
    int32_t stage;
    ECfgFamilyRule rule;
    int32_t bundleSlot;      // for kBundled
    // The first number without a file ends the family (instead of being
    // skipped).
    bool stopAtGap;
};

// True when the pack manager is set and works on loose files (without a
// manager the bundles are used, as at start-up).
bool SCfgLocalFiles();
// Whether number n of a family has its file, by the family's rule.
bool SCfgFamilyHasFile(const SCfgFamilyDesc& desc, const char* path);

// Registers the family: for each number in increasing order whose file is
// there, sets the path of the declaration `creatorAt(n)` returns and
// registers it under the built name. False when a Register is refused (or
// no declaration is given for a number); numbers without a file are no
// failure.
bool SRegisterCfgFamily(ILogicCfgMgr* mgr, const SCfgFamilyDesc& desc,
                        const std::function<STabConfigCreator*(int32_t)>& creatorAt);

// The same over an array of declarations, element n - desc.first for
// number n.
template <class Creator, size_t N>
bool SRegisterCfgFamily(ILogicCfgMgr* mgr, const SCfgFamilyDesc& desc, Creator (&creators)[N])
{
    return SRegisterCfgFamily(mgr, desc, [&creators, &desc](int32_t n) -> STabConfigCreator* {
        const int64_t i = int64_t{n} - desc.first;
        return i >= 0 && i < static_cast<int64_t>(N) ? &creators[i] : nullptr;
    });
}

// Takes a reader for every number of the family: slot n - desc.first gets
// the reader of number n, or null when that name is not registered; every
// reader also goes into the name map under its name (a name already in the
// map keeps its reader, which the slot then shares).
void SFetchCfgFamily(ILogicCfgMgr* mgr, const SCfgFamilyDesc& desc, ILogicCfgReader** slots,
                     SCfgReaderMap* nameMap);

// The version the reader of `slots[index]` sees; null when the index is
// outside 0..count - 1 or the slot is empty.
ILogicCfg* SCfgSlotTable(ILogicCfgReader* const* slots, int32_t count, int64_t index);

// Gives a tab table the text of its file: in loose-file mode read as usual,
// otherwise (also without a pack manager) a terminated copy of the file's
// entry in the bundle slot (no text when the bundle lacks it). The bundle's
// bytes are never written.
void SReadBundledTabText(STabConfigHelper* table, int bundleSlot);
