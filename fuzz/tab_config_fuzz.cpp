// Feeds arbitrary bytes to a declared configuration table: the text up to
// the first NUL is one version of the table, the text after it a reload on
// top of that version (update flags decide which columns it keeps). Every
// cell of every row reads back through the getters without reading past
// the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/tab_config.h"

namespace {

volatile size_t sink = 0;

// A declaration with every column type, and one column the files rarely
// name.
class FuzzCreator final : public STabConfigCreator {
public:
    FuzzCreator() : STabConfigCreator("settings/fuzz.txt")
    {
        AddIntColumn("ID");
        AddStrColumn("Name");
        AddColumn("Rate", kCfgColFloat);
        AddIntColumn("Max Level");
        AddStrColumn("Desc");
        AddColumn("Missing", kCfgColFloat);
    }
};

char* OwnedText(const uint8_t* data, size_t size)
{
    char* text = new char[size + 1];
    if (size)
        std::memcpy(text, data, size);
    text[size] = 0;
    return text;
}

void ReadAll(ILogicCfg* table, size_t columns)
{
    const int32_t rows = SCfgGetRowCount(table);
    if (rows < 0)
        std::abort();
    size_t total = 0;
    for (int32_t r = -1; r <= rows && r < 200; ++r) {
        for (int32_t c = -1; c <= static_cast<int32_t>(columns); ++c) {
            total += static_cast<size_t>(SCfgGetInt(c, table, r));
            total += std::strlen(SCfgGetStr(c, table, r));
            total += static_cast<size_t>(SCfgGetFloat(c, table, r) != 0.0f);
            SCfgRow view;
            if (SCfgGetRow(table, r, &view) != (r >= 0 && r < rows))
                std::abort();
            if (view.row) {
                total += static_cast<size_t>(SCfgRow::GetInt(c, view));
                total += std::strlen(SCfgRow::GetStr(c, view));
            }
        }
    }
    sink = total;   // keeps the reads
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCreator creator;
    const void* nul = std::memchr(data, 0, size);
    const size_t firstSize = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;

    auto* first = static_cast<STabConfigHelper*>(creator.Create());
    first->SetText(OwnedText(data, firstSize), true);
    const bool firstOk = first->Parse(nullptr);
    if (firstOk)
        ReadAll(first, creator.GetSchema().columns.size());

    if (nul) {
        auto* second = static_cast<STabConfigHelper*>(creator.Create());
        second->SetText(OwnedText(data + firstSize + 1, size - firstSize - 1), true);
        if (second->Parse(firstOk ? first : nullptr))
            ReadAll(second, creator.GetSchema().columns.size());
        second->Release();
    }
    first->Release();
    return 0;
}
