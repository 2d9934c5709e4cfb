/*
 * Implements the column and key adders and the per-index table families. A family descriptor
 * drives two passes over the same numbers, desc.first to desc.last. SRegisterCfgFamily builds each
 * path, tests it with SCfgFamilyHasFile and registers that number's declaration under the built
 * name. SFetchCfgFamily later walks the same numbers to fill a slot array indexed n - desc.first,
 * so both passes must get the same descriptor. Readers that go into the shared name map are kept
 * there once per name.
 */
#include "config/cfg_family.h"

#include <memory>

#include "config/cfg_note.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"

namespace {

// Adds each name, or format % n for n = first .. last, with `add` (a column
// or key adder of the declaration).
template <class Creator>
void AddNames(Creator& creator, void (Creator::*add)(const char*), std::initializer_list<const char*> names)
{
    for (const char* name : names)
        (creator.*add)(name);
}

// Both ends are included: first 3 and last 5 add three names, and first greater than last adds
// none.
template <class Creator>
void AddNumbered(Creator& creator, void (Creator::*add)(const char*), const char* format, int32_t first,
                 int32_t last)
{
    for (int32_t n = first; n <= last; ++n)
        (creator.*add)(SCfgName(format, n));
}

} // namespace

void SAddIntColumns(STabConfigCreator& creator, std::initializer_list<const char*> names)
{
    AddNames(creator, &STabConfigCreator::AddIntColumn, names);
}

void SAddStrColumns(STabConfigCreator& creator, std::initializer_list<const char*> names)
{
    AddNames(creator, &STabConfigCreator::AddStrColumn, names);
}

void SAddIntColumns(STabConfigCreator& creator, const char* format, int32_t first, int32_t last)
{
    AddNumbered(creator, &STabConfigCreator::AddIntColumn, format, first, last);
}

void SAddStrColumns(STabConfigCreator& creator, const char* format, int32_t first, int32_t last)
{
    AddNumbered(creator, &STabConfigCreator::AddStrColumn, format, first, last);
}

void SAddIntKeys(SIniConfigCreator& creator, std::initializer_list<const char*> names)
{
    AddNames(creator, &SIniConfigCreator::AddIntKey, names);
}

void SAddIntKeys(SIniConfigCreator& creator, const char* format, int32_t first, int32_t last)
{
    AddNumbered(creator, &SIniConfigCreator::AddIntKey, format, first, last);
}

SCfgRow SCfgRowById(ILogicCfg* table, int64_t id)
{
    SCfgRow view;
    // Ids count from 1, so id 1 reads row 0 and an id equal to the row count reads the last row.
    // The range test runs on the 64-bit id before it is narrowed to a row index.
    if (id < 1 || id > SCfgGetRowCount(table))
        return view;
    SCfgGetRow(table, static_cast<int32_t>(id - 1), &view);
    return view;
}

bool SCfgLocalFiles()
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    return mgr && mgr->IsLocal();
}

namespace {

bool PakExists(const char* path)
{
    if (SPakfileMgr* mgr = SGetPakfileMgr())
        return mgr->Exists(path) != 0;
    // Without a manager the pack file object reads loose files only.
    char loose[kPathBufSize];
    // A path that cannot be turned into a loose path counts as absent.
    return SMakeLoosePath(path, loose, sizeof loose) && SLooseFileExists(loose);
}

bool Opens(const char* path)
{
    SPakfile file;
    // The file is only opened for reading and closed at once; the only thing that matters is
    // whether opening succeeds.
    if (!file.Open(path, nullptr, kPakfileRead, 0))
        return false;
    file.Close();
    return true;
}

} // namespace

bool SCfgFamilyHasFile(const SCfgFamilyDesc& desc, const char* path)
{
    switch (desc.rule) {
    case ECfgFamilyRule::kOpens:
        return Opens(path);
    case ECfgFamilyRule::kPakExists:
        return PakExists(path);
    case ECfgFamilyRule::kBundled:
        // In loose-file mode the bundle is skipped, so a file edited on disk is found even when
        // the bundle lacks it.
        if (SCfgLocalFiles())
            return PakExists(path);
        return SFindBundledFile(desc.bundleSlot, path) != nullptr;
    }
    // Reached only for a rule value outside the enum's named values.
    return false;
}

bool SRegisterCfgFamily(ILogicCfgMgr* mgr, const SCfgFamilyDesc& desc,
                        const std::function<STabConfigCreator*(int32_t)>& creatorAt)
{
    if (!mgr)
        return false;
    for (int32_t n = desc.first; n <= desc.last; ++n) {
        const SCfgName path(desc.pathFormat, n);
        // For example, with numbers 1 to 10 and files only for 1, 2 and 4, stopAtGap registers 1
        // and 2, while without it 1, 2 and 4 are registered.
        if (!SCfgFamilyHasFile(desc, path)) {
            if (desc.stopAtGap)
                break;
            continue;
        }
        STabConfigCreator* creator = creatorAt(n);
        // A missing declaration ends the pass with false; numbers registered before it stay
        // registered.
        if (!creator)
            return false;
        // The declaration gets the same path that passed the existence test.
        creator->SetPath(path);
        if (!mgr->Register(SCfgName(desc.nameFormat, n), creator, desc.stage))
            return false;
    }
    return true;
}

void SFetchCfgFamily(ILogicCfgMgr* mgr, const SCfgFamilyDesc& desc, ILogicCfgReader** slots,
                     SCfgReaderMap* nameMap)
{
    if (!slots)
        return;
    for (int32_t n = desc.first; n <= desc.last; ++n) {
        // The array must hold last - first + 1 entries. Each slot is cleared first, so a missing
        // manager or an unregistered name leaves it null.
        ILogicCfgReader*& slot = slots[n - desc.first];
        slot = nullptr;
        if (!mgr)
            continue;
        const SCfgName name(desc.nameFormat, n);
        ILogicCfgReader* reader = mgr->GetReader(name);
        if (!reader)
            continue;
        if (nameMap) {
            auto [it, added] = nameMap->emplace(std::string(name), reader);
            // emplace keeps the entry already in the map. The reader just taken is released so
            // that only one reader per name is held, and the slot shares the mapped one.
            if (!added) {
                reader->Release();
                reader = it->second;
            }
        }
        slot = reader;
    }
}

ILogicCfg* SCfgSlotTable(ILogicCfgReader* const* slots, int32_t count, int64_t index)
{
    // The index is checked against count before the slot is read, so a negative or too-large index
    // never touches the array.
    if (!slots || index < 0 || index >= count || !slots[index])
        return nullptr;
    return slots[index]->GetCfg();
}

void SReadBundledTabText(STabConfigHelper* table, int bundleSlot)
{
    if (!table)
        return;
    if (SCfgLocalFiles()) {
        // The qualified call skips virtual dispatch and runs the base class's file reading even
        // when the table overrides ReadFile.
        table->STabConfigHelper::ReadFile();
        return;
    }
    const std::string bundle = SBundleFileOfSlot(bundleSlot);
    const SBundleEntry* entry = SFindBundledFile(bundleSlot, table->GetPath().c_str());
    if (entry == nullptr) {
        // The failure note names the bundle that was searched.
        table->NoteFailure(SCannotReadNote(table->GetPath().c_str(), ("not in the bundle " + bundle).c_str()));
        return;
    }
    table->SetText(SDupBundledText(entry), true, " (in the bundle " + bundle + ")");
}
