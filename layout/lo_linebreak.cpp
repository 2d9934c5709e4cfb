#include "layout/lo_linebreak.h"

namespace {

// Pair table: the action between a unit of class "before" (row) and one of
// class "after" (column), classes OP..JT. P prohibited, D direct, I indirect,
// C combining indirect, X combining prohibited.
constexpr int kPairClasses = LB_JT + 1;
constexpr const char* kPairRows[kPairClasses] = {
    "PPPPPPPPPPPPPPPPPPPXPPPPPP",  // OP
    "DPIIPPPPIIIIDDIIDDPCPDDDDD",  // CL
    "PPIIIPPPIIIIIIIIIIPCPIIIII",  // QU
    "IPIIIPPPIIIIIIIIIIPCPIIIII",  // GL
    "DPIIIPPPDDDDDDIIDDPCPDDDDD",  // NS
    "DPIIIPPPDIDIDDIIDDPCPDDDDD",  // EX
    "IPIIIPPPIIIIDDIIDDPCPDDDDD",  // SY
    "DPIIIPPPDDIIDDIIDDPCPDDDDD",  // IS
    "IPIIIPPPIIIIIDIIDDPCPIIIII",  // PR
    "IPIIIPPPIIIIDDIIDDPCPDDDDD",  // PO
    "IPIIIIPPIIIIDIIIDDPCPDDDDD",  // NU
    "IPIIIPPPIIIIDIIIDDPCPDDDDD",  // AL
    "DPIIIPPPDIDDDIIIDDPCPDDDDD",  // ID
    "DPIIIPPPDDDDDIIIDDPCPDDDDD",  // IN
    "IPIIIPPPIIIDDDIIDDPCPDDDDD",  // HY
    "DPIIIPPPDDDDDDIIDDPCPDDDDD",  // BA
    "IPIIIPPPIIIIIIIIIIPCPIIIII",  // BB
    "DPIIIPPPDDDDDDIIDPPCPDDDDD",  // B2
    "DDDDDDDDDDDDDDDDDDPDDDDDDD",  // ZW
    "DPIIIPPPDDIIDIIIDDPCPDDDDD",  // CM
    "IPIIIPPPIIIIIIIIIIPCPIIIII",  // WJ
    "DPIIIPPPDIDDDIIIDDPCPDDDII",  // H2
    "DPIIIPPPDIDDDIIIDDPCPDDDDI",  // H3
    "DPIIIPPPDIDDDIIIDDPCPIIIID",  // JL
    "DPIIIPPPDIDDDIIIDDPCPDDDII",  // JV
    "DPIIIPPPDIDDDIIIDDPCPDDDDI",  // JT
};

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

uint32_t PairCodePoint(char16_t hi, char16_t lo)
{
    return 0x10000u + ((static_cast<uint32_t>(hi) - 0xD800u) << 10) + (static_cast<uint32_t>(lo) - 0xDC00u);
}

// Grapheme cluster boundary between two classes (Unicode 5.0, UAX #29).
bool GraphemeBoundary(int before, int after)
{
    if (before == GB_CR && after == GB_LF)
        return false;
    if (before == GB_CR || before == GB_LF || before == GB_CONTROL)
        return true;
    if (after == GB_CR || after == GB_LF || after == GB_CONTROL)
        return true;
    if (before == GB_L && (after == GB_L || after == GB_V || after == GB_LV || after == GB_LVT))
        return false;
    if ((before == GB_LV || before == GB_V) && (after == GB_V || after == GB_T))
        return false;
    if ((before == GB_LVT || before == GB_T) && after == GB_T)
        return false;
    if (after == GB_EXTEND)
        return false;
    return true;
}

}  // namespace

void ComputeLineBreaks(const char16_t* text, size_t count, SLOCharAttr* records)
{
    if (count == 0 || text == nullptr || records == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        records[i] = SLOCharAttr{};

    // A surrogate pair is one character: the break before it is recorded on
    // the unit before the pair, never between its two halves. `prevEnd` and
    // `prevPrevEnd` are the last units of the previous two characters.
    int gov = 0;
    int prevG = 0;
    size_t i = 1;
    if (count > 1 && IsHigh(text[0]) && IsLow(text[1])) {
        LookupCharClasses(PairCodePoint(text[0], text[1]), gov, prevG);
        records[1].bGrapheme = 0;
        i = 2;
    } else {
        LookupCharClasses(text[0], gov, prevG);
        if (gov == LB_SG)
            gov = LB_AL;
    }
    if (gov == LB_LF)
        gov = LB_BK;
    if (gov == LB_SP || gov == LB_BK)
        records[0].bWhite = 1;
    int prev = gov;
    size_t prevEnd = i - 1;
    size_t prevPrevEnd = SIZE_MAX;

    for (; i < count; ++i) {
        int nc = 0;
        int ng = 0;
        LookupCharClasses(text[i], nc, ng);
        size_t start = i;  // first unit of this character
        if (nc == LB_SG) {
            if (IsHigh(text[i]) && i + 1 < count && IsLow(text[i + 1])) {
                // Decided together with the low half, as one character.
                records[i].bGrapheme = GraphemeBoundary(prevG, GB_OTHER) ? 1 : 0;
                continue;
            }
            if (IsLow(text[i]) && i > 0 && IsHigh(text[i - 1]) && i - 1 > prevEnd) {
                LookupCharClasses(PairCodePoint(text[i - 1], text[i]), nc, ng);
                records[i - 1].bGrapheme = GraphemeBoundary(prevG, ng) ? 1 : 0;
                records[i].bGrapheme = 0;
                start = i - 1;
            } else {
                nc = LB_AL;
                records[i].bGrapheme = GraphemeBoundary(prevG, ng) ? 1 : 0;
            }
        } else {
            records[i].bGrapheme = GraphemeBoundary(prevG, ng) ? 1 : 0;
        }
        if (nc >= LB_SP)
            records[i].bWhite = 1;

        int brk = LOBRK_NONE;
        if (gov == LB_LF || gov == LB_BK)
            brk = LOBRK_FORCED;
        else if (gov == LB_CR)
            brk = nc == LB_LF ? LOBRK_NONE : LOBRK_FORCED;

        bool takeGov = true;
        if (nc == LB_SP) {
            takeGov = false;
        } else if (nc == LB_CR || nc == LB_LF || nc == LB_BK) {
            // the hard break governs what follows
        } else if (gov == LB_SA && nc == LB_SA) {
            brk = LOBRK_ALLOWED;
        } else {
            if (gov >= LB_SA)
                gov = LB_ID;
            const int after = nc == LB_SA ? LB_ID : nc;
            switch (kPairRows[gov][after]) {
            case 'D':
                brk = text[prevEnd] == 0x00AD ? LOBRK_HYPHEN : LOBRK_ALLOWED;
                break;
            case 'I':
                brk = prev == LB_SP ? LOBRK_ALLOWED : LOBRK_NONE;
                break;
            case 'C':
                brk = LOBRK_NONE;
                if (prev == LB_SP) {
                    if (prevPrevEnd != SIZE_MAX)
                        records[prevPrevEnd].nBreak = LOBRK_ALLOWED;
                } else {
                    takeGov = false;
                }
                break;
            case 'X':
                brk = LOBRK_NONE;
                takeGov = prev == LB_SP;
                break;
            default:  // 'P': the break stays as the hard break left it
                break;
            }
        }
        if (takeGov)
            gov = nc;
        prev = nc;
        prevG = ng;
        records[prevEnd].nBreak = brk;
        if (start != i)
            records[start].nBreak = LOBRK_NONE;  // never inside the pair
        prevPrevEnd = prevEnd;
        prevEnd = i;
    }
    records[count - 1].nBreak = LOBRK_FORCED;
}
