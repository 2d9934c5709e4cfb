#pragma once
#include <cstdint>

// The messages behind the result codes of the activities' local checks
// (battle race, rankings, first gift, server-open and festival tasks, and
// the house, constellation and league requests). A check answers a code;
// 0 lets the request go, any other code is shown to the player.

// Codes 0..159 have a string; other codes show string 0 (nothing).
inline constexpr int32_t kResultMsgCount = 160;

// The string id of a code; 0 for a code outside 0..159.
int32_t SGetResultMsgId(int32_t code);

// Shows the string of `code` as a system message with `value`
// (SSysMessageId). Code 134 and codes outside the table show nothing.
void SShowResultMsg(int32_t code, int32_t value);
