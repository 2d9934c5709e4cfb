/*
 * Supplies item tables with text, either from loose files or from the item-bundle entry matching
 * the table's path, and reports whether such a file exists.
 */
#include "config/item_read.h"

#include "config/cfg_family.h"
#include "config/cfg_note.h"
#include "config/res_bundle.h"

void SReadItemTableText(STabConfigHelper* table)
{
    SReadBundledTabText(table, kBundleItem);
}

void SReadItemTableText(SIniConfigHelper* table)
{
    if (!table)
        return;
    // In loose-file mode, a table with an empty path is left without text.
    if (SCfgLocalFiles()) {
        if (!table->GetPath().empty())
            table->SIniConfigHelper::ReadFile();
        return;
    }
    // A copy: the bundle's bytes are shared and stay as they were loaded.
    const std::string bundle = SBundleFileOfSlot(kBundleItem);
    const SBundleEntry* entry = SFindBundledFile(kBundleItem, table->GetPath().c_str());
    if (entry == nullptr) {
        // A path missing from the bundle is noted on the table together with the bundle's name,
        // and the table gets no text.
        table->NoteFailure(SCannotReadNote(table->GetPath().c_str(), ("not in the bundle " + bundle).c_str()));
        return;
    }
    table->SetText(SDupBundledText(entry), true, " (in the bundle " + bundle + ")");
}

bool SItemTableExists(const char* path)
{
    if (!path)
        return false;
    SCfgFamilyDesc desc{};
    desc.rule = ECfgFamilyRule::kBundled;
    desc.bundleSlot = kBundleItem;
    return SCfgFamilyHasFile(desc, path);
}
