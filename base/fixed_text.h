#pragma once
#include <cstddef>
#include <cstring>

// Stores a text in a fixed-size field: at most N - 1 characters, the rest of
// the field zeroed, so the field ends with a NUL whatever the text's length
// and two fields holding the same text are equal byte for byte. A null text
// stores the empty text. The text must not lie inside the field.
template <size_t N>
void SCopyFixedText(char (&field)[N], const char* text)
{
    static_assert(N > 0, "a text field holds at least its NUL");
    const size_t n = text != nullptr ? strnlen(text, N - 1) : 0;
    if (n != 0)
        std::memcpy(field, text, n);
    std::memset(field + n, 0, N - n);
}
