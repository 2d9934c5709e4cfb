// Parses the input as an INI text and looks up the sections and keys it
// names (and some it does not) through each accessor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pak/ini_file.h"

namespace {

void Query(const SIniCtrl& ini, const std::string& section, const std::string& key)
{
    // A found value is cut to fit and always terminated.
    char small[4];
    if (ini.GetString(section.c_str(), key.c_str(), small, sizeof small) &&
        std::memchr(small, 0, sizeof small) == nullptr)
        std::abort();
    char none[1] = {'x'};
    if (ini.GetString(section.c_str(), key.c_str(), none, 0) && none[0] != 'x')
        std::abort();
    int32_t i = 0;
    ini.GetInt(section.c_str(), key.c_str(), &i, -1);
    float f = 0;
    ini.GetFloat(section.c_str(), key.c_str(), &f, -1.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> copy(data, data + size);
    SIniCtrl ini;
    if (!ini.Parse(copy.empty() ? nullptr : copy.data(), copy.size()))
        return 0;

    // Names as the lines give them: "[x]" lines and the part before "=".
    std::vector<std::string> sections{"MAIN", "[MAIN]", ""};
    std::vector<std::string> keys{""};
    const std::string text(copy.begin(), copy.end());
    size_t start = 0;
    while (start < text.size() && sections.size() + keys.size() < 24) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == '[')
            sections.push_back(line);
        else if (size_t eq = line.find('='); eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
        start = end + 1;
    }
    for (const std::string& s : sections)
        for (const std::string& k : keys)
            Query(ini, s, k);
    return 0;
}
