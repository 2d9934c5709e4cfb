#pragma once
#include <cstdint>
#include <vector>

#include "config/item_templates.h"

// The records of the paid draws of the item list: the draw panel's show
// entries (eight common ones and one middle one) and the treasure link
// texts the server sends after a draw (message 120). The scripts read them
// through the field names below; the operations are methods of the item
// list (item/treasure.cpp, item/lottery.cpp).

// Message 120: a 17-byte text, value A, the record count n, value B, then
// n records of 256 bytes. Every record the count names must be in the
// message; only the first 50 are kept.
inline constexpr uint8_t kMsgTreasureLinks = 120;
inline constexpr uint32_t kTreasureLinkHeadLen = 21;
inline constexpr uint32_t kTreasureLinkTextLen = 17;
inline constexpr uint32_t kTreasureLinkRecordLen = 256;
inline constexpr int32_t kTreasureLinkKeep = 50;

// Six areas, three draw types (low, middle, high), eight common entries.
inline constexpr int32_t kTreasureAreaCount = 6;
inline constexpr int32_t kTreasureDrawTypes = 3;
inline constexpr int32_t kTreasureCommonShow = 8;

// Four lottery panels; at most 12 draws in one request.
inline constexpr int32_t kLotteryPanels = 4;
inline constexpr int32_t kLotteryMaxDraws = 12;

// Five reward types of a cost reward row, three gifts each.
inline constexpr int32_t kCostRewardTypes = 5;
inline constexpr int32_t kCostRewardGifts = 3;

// One show entry; an entry the draw leaves unfilled is all zero.
struct STreasureInfo {
    int32_t Id = 0;
    SItemTemplateId TemplateId{};
    int32_t Weight = 0;
};

// One treasure link: a NUL-terminated text the client does not interpret.
struct SLinkInfo {
    char ItemLink[kTreasureLinkRecordLen] = {};
};

// What the item list keeps of the draws.
struct STreasureState {
    STreasureInfo common[kTreasureCommonShow];
    STreasureInfo middle;
    std::vector<SLinkInfo> links;

    // The show entries back to zero; the links stay.
    void ClearShow()
    {
        for (STreasureInfo& e : common)
            e = STreasureInfo{};
        middle = STreasureInfo{};
    }
};

// The level range of a level for the treasure show draw: the ten keys
// "explore_treasure_lvrange<k>" of "ItemTreasure" are walked in order; a key
// of 0 or less ends the walk at range 0, a key above the level at range k.
// A level that passes all ten keys is in range 0 again.
int32_t STreasureLevelRange(int32_t level);

// Whether message 120 carries the 21-byte head and every record its count
// names.
bool STreasureLinkMsgFits(const uint8_t* message, uint32_t length);

