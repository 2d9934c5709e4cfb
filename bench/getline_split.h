#pragma once
// The plain way of reading a tab table, the baseline the table benchmarks
// measure against: std::getline per line (a CR before the LF dropped) and a
// split at TAB into strings.
#include <istream>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::vector<std::string>> GetlineSplitRows(std::istream& in)
{
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            if (tab == std::string::npos) {
                cells.emplace_back(line, start);
                break;
            }
            cells.emplace_back(line, start, tab - start);
            start = tab + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}
