#pragma once
// Line-break opportunities of UTF-16 text: the pair-table method of the
// Unicode line breaking algorithm over Unicode 5.0's classes, with complex
// scripts (Thai and the like) broken like ideographs.
#include <cstddef>
#include <cstdint>

// Break type after a unit.
enum : int32_t {
    LOBRK_NONE = 0,
    LOBRK_HYPHEN = 1,   // after a soft hyphen
    LOBRK_ALLOWED = 2,
    LOBRK_FORCED = 3,
};

// One record per UTF-16 unit.
struct SLOCharAttr {
    int32_t nBreak = LOBRK_NONE;  // may a line end after this unit
    int32_t bWhite = 0;           // SP, CR, LF or BK
    int32_t bGrapheme = 1;        // a cursor may stop before this unit
};

// Line-break classes, in the order of the pair table.
enum SLOLineBreakClass : int {
    LB_OP, LB_CL, LB_QU, LB_GL, LB_NS, LB_EX, LB_SY, LB_IS, LB_PR, LB_PO, LB_NU,
    LB_AL, LB_ID, LB_IN, LB_HY, LB_BA, LB_BB, LB_B2, LB_ZW, LB_CM, LB_WJ, LB_H2,
    LB_H3, LB_JL, LB_JV, LB_JT, LB_SA, LB_SG, LB_SP, LB_CR, LB_LF, LB_BK,
};
// Grapheme cluster classes.
enum SLOGraphemeClass : int {
    GB_OTHER, GB_CR, GB_LF, GB_CONTROL, GB_EXTEND, GB_L, GB_V, GB_T, GB_LV, GB_LVT,
};

// Unicode 5.0's line-break class (AI, CB, NL, XX and unassigned taken as AL;
// surrogates SG) and grapheme cluster class of a code point.
void LookupCharClasses(uint32_t cp, int& lineBreak, int& grapheme);

// Analyses `count` units of `text` into `count` records.
void ComputeLineBreaks(const char16_t* text, size_t count, SLOCharAttr* records);
