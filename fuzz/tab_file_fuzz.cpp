// Parses the input as a tab table and reads every cell of the first rows
// through each accessor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pak/tab_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy without a terminator: a read past the end
    // hits the redzone.
    std::vector<char> copy(data, data + size);
    STabCtrl table;
    if (!table.Parse(copy.empty() ? nullptr : copy.data(), copy.size()))
        return 0;
    const int rows = table.GetRowCount();
    if (rows < 0)
        std::abort();
    for (int r = 1; r <= rows && r <= 32; ++r) {
        for (int c = 0; c <= 9; ++c) {
            const char* text = nullptr;
            int cellSize = -1;
            const bool has = table.GetCell(r, c, &text, &cellSize);
            const int len = table.GetCellLen(r, c);
            // Header cells lose their blanks, so their text may be shorter
            // than the length they took in the line.
            if (has && std::strlen(text) > size_t(len))
                std::abort();
            if (r > 1 && (has != (len > 0) || (has && std::strlen(text) != size_t(len))))
                std::abort();
            if (!has && cellSize != 0)
                std::abort();
            char small[5];
            const bool copied = table.GetString(r, c, small, sizeof small);
            if (copied != has || std::strlen(small) > 4)
                std::abort();
            if (has && r == 1)
                table.FindColumn(text);
            if (has) {
                ParseDecimalInt(text);
                ParseDecimalFloat(text);
            }
        }
        table.GetCellCol4(r);
        int value = 0;
        const char* header = nullptr;
        if (table.GetCell(1, 1 + r % 4, &header))
            table.GetIntByName(r, header, &value);
    }
    // Parsing appends: the rows of a second pass come after the first.
    if (!table.Parse(copy.empty() ? nullptr : copy.data(), copy.size()))
        return 0;
    if (table.GetRowCount() < rows)
        std::abort();
    return 0;
}
