#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/lua_event.h"

// What the league handlers share: the texts they cut into fixed fields, the
// events they raise in OnLeagueEnv, and the room every list keeps.

// The most records a list holds: a list message counts them in one byte.
inline constexpr size_t kLgListCapacity = 255;

// Copies a text into a field of N bytes, cut to N - 1 characters; null
// copies as empty.
void SLgCopyText(char* out, size_t cap, const char* text);
template <size_t N>
void SLgCopyText(char (&out)[N], const char* text)
{
    SLgCopyText(out, N, text);
}
// The text at `p` that ends at its NUL or after `avail` bytes, whichever
// comes first, cut into the field; answers the length of the whole text.
uint32_t SLgTextAt(char* out, size_t cap, const uint8_t* p, uint32_t avail);
template <size_t N>
uint32_t SLgTextAt(char (&out)[N], const uint8_t* p, uint32_t avail)
{
    return SLgTextAt(out, N, p, avail);
}

// OnLeagueEnv.<event>(args...).
void SLgRaise(const char* event, std::initializer_list<SLuaEventArg> args = {});
