#pragma once
#include <cstdint>

// An item rule names the items a table accepts: nine numbers compared with
// an item's own, each -1 for "any". Tables write it as the text
// "%d|%d|%d|%d|%d|%d|%d|%d|%d" in this field order.
struct SItemRule {
    int32_t general = -1;
    int32_t detail = -1;
    int32_t particular = -1;
    int32_t level = -1;
    int32_t count = -1;
    int32_t quality = -1;
    int32_t colour = -1;
    int32_t bind = -1;
    int32_t upgrade = -1;

    static constexpr int32_t kFieldCount = 9;

    // Field i in text order; -1 for an index outside 0..8.
    int32_t Field(int32_t i) const;
    void SetField(int32_t i, int32_t value);
    // Every field -1: the rule accepts anything, which the tables treat as
    // "no rule".
    bool IsEmpty() const;
    // Every field 0 (the form a table keeps for an unreadable rule).
    static SItemRule Zero();

    bool operator==(const SItemRule&) const = default;
};

// Reads a rule from its text. The numbers are read from the front as far as
// they go: a number that is missing or unreadable ends the reading and it
// and every later field stay -1; a number beyond the 32-bit range saturates.
// True when the text is a rule, that is when at least one field is not -1;
// a null or empty text is no rule. `out` is always filled.
bool SParseItemRule(const char* text, SItemRule* out);
