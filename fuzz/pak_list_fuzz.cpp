// Parses the input as the pack list, once as found beside the program and
// once in a sub-folder (which the pack folder is then taken relative to).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pak/pak_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SPakList list;
    SParsePakList(text, "./paklist.txt", &list);
    SParsePakList(text, "cfg\\sub/paklist.txt", &list);
    SParsePakList(text, nullptr, &list);
    return 0;
}
