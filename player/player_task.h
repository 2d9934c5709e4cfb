#pragma once
#include <cstdint>

// The player's task values 1..512 that other features read as player data
// (gift bits, experience-bonus times, last gift times, ...).
inline constexpr int32_t kTaskValCount = 512;
// Value 45: the extended new-role flags.
inline constexpr int32_t kTaskValNewroleFlagsEx = 45;
// The application icon of the running activity.
inline constexpr int32_t kActivityAppIcon = 10;

class SPlayerTask {
public:
    void Reset(int32_t owner);
    // Value n (1..512); 0 for other n.
    int32_t GetTaskVal(int32_t n) const;
    // Stores value n; when it changed, OnTaskEvent.OnTaskValChg(n, value).
    // Other n are ignored.
    void SetTaskVal(int32_t value, int32_t n);

    int32_t owner = -1;

private:
    int32_t m_values[kTaskValCount] = {};
};
