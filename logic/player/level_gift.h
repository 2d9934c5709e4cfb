#pragma once
#include <cstdint>

// The battle record of the player: the gift score the battle scripts set.
struct SPlayerBattleMan {
    int32_t owner = -1;
    int32_t GiftScore = 0;

    void Reset(int32_t ownerIndex)
    {
        owner = ownerIndex;
        GiftScore = 0;
    }
    // Only index 0 is kept: GiftScore and OnPlayerEvent.BattleScoreChged(0, score).
    void ChgGiftScore(int32_t score, int32_t index);
};

// Task values of the level features.
inline constexpr int32_t kTaskValLvGifts = 30;     // bit n: level-gift row n taken
inline constexpr int32_t kTaskValDoubleExp = 6;
inline constexpr int32_t kTaskValTribbleExp = 9;
// Task value 30 has a bit for rows 0..31 only; later rows cannot be marked
// as taken, so they count as taken: never asked for, never shown waiting.
inline constexpr int32_t kLvGiftTrackedRows = 32;
inline constexpr int32_t kLvGiftAppIcon = 4;
inline constexpr int32_t kLvLearnableSkillCount = 5;
inline constexpr int32_t kLvGiftItemCount = 8;
// Display flag bit 0 of a description item: its stack count is shown.
inline constexpr uint32_t kDescItemShowCount = 1;
