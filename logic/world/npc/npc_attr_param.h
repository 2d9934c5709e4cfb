#pragma once
#include <cstdint>

// The attribute-modification record of the attribute previews: 14 pairs of
// (percent, addition), 112 bytes, in the order run speed, attack speed,
// life limit, mana limit, explode resist, explode, ministun, ministun
// resist, physical damage low and high, physical defense, magic damage low
// and high, magic defense.
struct SNpcAttrParam {
    static constexpr int32_t kPairs = 14;
    int32_t values[kPairs * 2] = {};

    void Clear()
    {
        for (int32_t& v : values)
            v = 0;
    }
};
static_assert(sizeof(SNpcAttrParam) == 112, "14 pairs of 32-bit values");
