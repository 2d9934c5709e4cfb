#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The headless scene's timing table: how long each animation lasts, where
// its hits fall, and how big a model is for picks. The scene draws no mesh,
// so these numbers stand in for what a model's files would tell.
//
// The file is a tab table with a header row:
//   name    length   hits      radius   triggers
//   attack1 800      300;550
//   pick    600                         300
//   wolf             (empty)   60
// `length` is one pass of the animation in milliseconds at speed 1.0,
// `hits` the hit times within that pass separated by ';' (hit index 0 is
// the first), `radius` the bounding sphere's radius in world units of a
// model whose resource has that name, `triggers` the times within a pass at
// which the action's trigger fires. Empty cells take the defaults; the
// `triggers` column may be missing.
struct SAnimTiming {
    int32_t lengthMs = 0;
    std::vector<int32_t> hitsMs;
    std::vector<int32_t> triggersMs;
};

class SSceneTiming {
public:
    // What a name that the table does not list gets: a pass of one second
    // with one hit halfway, and a sphere of 50 units.
    static constexpr int32_t kDefaultLengthMs = 1000;
    static constexpr int32_t kDefaultRadius = 50;
    static constexpr const char* kPath = "./settings/other/scenetiming.txt";

    // Parses the table's text; false when it has no "name" column (nothing
    // is kept then). Rows with an empty name are skipped; a length or radius
    // that is not above 0 takes the default; hit times that are not whole
    // numbers or fall outside the pass are dropped, the rest kept in time
    // order.
    bool Parse(const char* text, size_t size);
    // Reads kPath through the pack file object.
    bool Load();

    bool Listed(const std::string& name) const { return m_anims.count(name) != 0; }
    SAnimTiming Animation(const std::string& name) const;
    int32_t Radius(const std::string& name) const;
    // The time of hit `index` within a pass of `timing`: the listed time,
    // the last listed one for an index past the list, the first for a
    // negative index, half the length when none is listed.
    static int32_t HitTime(const SAnimTiming& timing, int32_t index);
    // The trigger times within a pass of `timing`, in time order: the listed
    // ones; else the first hit time, because an action's trigger marks the
    // point where its blow lands (a cast's trigger is its hit point); else
    // half the length, where an action without a listed hit lands too.
    static std::vector<int32_t> TriggerTimes(const SAnimTiming& timing);

private:
    std::map<std::string, SAnimTiming> m_anims;
    std::map<std::string, int32_t> m_radius;
};
