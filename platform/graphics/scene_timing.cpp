/*
 * Reads a tab table of animation timings and model radii into two maps keyed by name, and answers
 * lookups with defaults for names not listed. Parse rebuilds both maps from text, and Load feeds
 * it the pack file. Parse skips the header row and rows without a name; a row with only a radius
 * lands in the radius map alone. HitTime and TriggerTimes are static and derive times from one
 * SAnimTiming. They fall back to listed hits first and then to half the length.
 */
#include "platform/graphics/scene_timing.h"

#include <algorithm>
#include <memory>

#include "pak/pakfile.h"
#include "pak/tab_file.h"

namespace {

std::string Cell(const STabCtrl& tab, int row, int column)
{
    // A column below 1 (a missing column), a failed lookup or a cell holding only its NUL all give
    // an empty string.
    const char* text = nullptr;
    int size = 0;
    // The size counts the cell's NUL.
    if (column < 1 || !tab.GetCell(row, column, &text, &size) || text == nullptr || size <= 1)
        return {};
    // Drops that NUL: a cell "800" comes with size 4 and gives three characters.
    return std::string(text, static_cast<size_t>(size - 1));
}

// A text of decimal digits only as a number; -1 for anything else.
int32_t Count(const std::string& text)
{
    // At most nine digits keep the value below 1e9, inside int32; signs or spaces give -1, e.g.
    // "-5" or " 300".
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return ParseDecimalInt(text.c_str());
}

// A whole cell as a positive count; 0 when empty or not above 0.
int32_t Positive(const std::string& cell) { return std::max(0, Count(cell)); }

// Times within a pass of `lengthMs` separated by ';', in time order; those
// that are not whole numbers or fall outside the pass are dropped.
std::vector<int32_t> TimeList(const std::string& cell, int32_t lengthMs)
{
    std::vector<int32_t> times;
    size_t at = 0;
    // The loop runs while at <= size, so an empty cell or trailing ';' yields an empty piece,
    // which Count rejects; "900;300" with length 800 keeps only 300.
    while (at <= cell.size()) {
        size_t end = cell.find(';', at);
        if (end == std::string::npos)
            end = cell.size();
        const int32_t ms = Count(cell.substr(at, end - at));
        if (ms >= 0 && ms <= lengthMs)
            times.push_back(ms);
        at = end + 1;
    }
    // Sorting makes hit index 0 the earliest time.
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

bool SSceneTiming::Parse(const char* text, size_t size)
{
    STabCtrl tab;
    if (!tab.Parse(text, size))
        return false;
    const int nameCol = tab.FindColumn("name");
    if (nameCol < 1)
        return false;
    const int lengthCol = tab.FindColumn("length");
    const int hitsCol = tab.FindColumn("hits");
    const int radiusCol = tab.FindColumn("radius");
    const int triggersCol = tab.FindColumn("triggers");
    // Cleared only after both checks pass, so a rejected text keeps the previous table.
    m_anims.clear();
    m_radius.clear();
    // Row 1 is the header.
    for (int row = 2; row <= tab.GetRowCount(); ++row) {
        const std::string name = Cell(tab, row, nameCol);
        if (name.empty())
            continue;
        // A radius-only row such as "wolf" reaches m_radius but not m_anims, so Listed("wolf") is
        // false.
        if (const int32_t radius = Positive(Cell(tab, row, radiusCol)); radius > 0)
            m_radius[name] = radius;
        const std::string length = Cell(tab, row, lengthCol);
        const std::string hits = Cell(tab, row, hitsCol);
        const std::string triggers = Cell(tab, row, triggersCol);
        if (length.empty() && hits.empty() && triggers.empty())
            continue;
        SAnimTiming timing;
        timing.lengthMs = Positive(length);
        // Hit and trigger times are then filtered against 1000.
        if (timing.lengthMs == 0)
            timing.lengthMs = kDefaultLengthMs;
        timing.hitsMs = TimeList(hits, timing.lengthMs);
        timing.triggersMs = TimeList(triggers, timing.lengthMs);
        // A later row with the same name replaces the earlier one.
        m_anims[name] = timing;
    }
    return true;
}

bool SSceneTiming::Load()
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    if (!SReadWholePakfile(kPath, nullptr, &text, &size))
        return false;
    return Parse(text.get(), size);
}

SAnimTiming SSceneTiming::Animation(const std::string& name) const
{
    if (auto it = m_anims.find(name); it != m_anims.end())
        return it->second;
    SAnimTiming timing;
    // With no hits, HitTime gives 500 for such a name.
    timing.lengthMs = kDefaultLengthMs;
    return timing;
}

int32_t SSceneTiming::Radius(const std::string& name) const
{
    auto it = m_radius.find(name);
    return it != m_radius.end() ? it->second : kDefaultRadius;
}

int32_t SSceneTiming::HitTime(const SAnimTiming& timing, int32_t index)
{
    // Length 800 with no hits gives 400.
    if (timing.hitsMs.empty())
        return timing.lengthMs / 2;
    if (index < 0)
        return timing.hitsMs.front();
    // Hits [300,550] with index 5 give 550.
    if (static_cast<size_t>(index) >= timing.hitsMs.size())
        return timing.hitsMs.back();
    return timing.hitsMs[static_cast<size_t>(index)];
}

std::vector<int32_t> SSceneTiming::TriggerTimes(const SAnimTiming& timing)
{
    if (!timing.triggersMs.empty())
        return timing.triggersMs;
    // Hits [300,550] give {300}; no hits give {lengthMs / 2}.
    return {HitTime(timing, 0)};
}
