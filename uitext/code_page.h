#pragma once
// Conversions between the game's 8-bit texts and UTF-16LE (char16_t units).
//
// A code page is named by a text. The empty name means the system's ANSI code
// page: the setting SSystemCodePage() ($ZK_CODEPAGE, "GBK" by default), the
// double-byte page the data and scripts are written in. Any other name is
// handed to iconv as it stands.
//
// Two kinds of conversion:
// - whole-text conversions on the ANSI code page (SAnsiToUtf16 and
//   SUtf16ToAnsi): what the layout engine and the element records use;
// - conversion pairs with buffers that grow and never shrink (SCodePagePair):
//   what the label parsers and the text translator use to split and search
//   8-bit text on wide characters. A result points into the pair's buffer and
//   stays valid until the next conversion in the same direction by that pair.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The system code page's name for iconv (the ANSI code page).
const char* SAnsiCodePageName();

// 8-bit text in the ANSI code page to UTF-16. A byte sequence that is not
// valid in the page gives one U+FFFD per byte skipped; a character cut short
// at the end gives one U+FFFD.
std::u16string SAnsiToUtf16(std::string_view text);
// UTF-16 to the ANSI code page. A character the page has no place for, and a
// lone surrogate, becomes '?'.
std::string SUtf16ToAnsi(std::u16string_view text);

// The length of a NUL-terminated UTF-16 text in units.
size_t SUtf16Length(const char16_t* text);

// A pair of conversions (8-bit to wide and back) with its two buffers.
class SCodePagePair {
public:
    // Both buffers start with `initialSize` bytes and units.
    explicit SCodePagePair(size_t initialSize);

    // 8-bit text (NUL-terminated; null is the empty text) to wide text in the
    // named code page. With a named page, an invalid or cut byte is skipped
    // and the conversion goes on after it; a name iconv does not know gives
    // the empty text.
    const char16_t* AnsiToWide(const char* text, const char* codePage);
    // `units` UTF-16 units of `text` to 8-bit text. With a named page the
    // whole text up to its terminating 0 is converted (`units` is not used)
    // and a character the page cannot represent, or a name iconv does not
    // know, gives the empty text.
    const char* WideToAnsi(const char16_t* text, size_t units, const char* codePage);

    size_t WideCapacity() const { return m_wide.size(); }
    size_t AnsiCapacity() const { return m_ansi.size(); }

private:
    const char16_t* AnsiToWideSystem(const char* text);
    const char16_t* AnsiToWideNamed(const char* text, const char* codePage);
    const char* WideToAnsiSystem(const char16_t* text, size_t units);
    const char* WideToAnsiNamed(const char16_t* text, const char* codePage);

    std::vector<char16_t> m_wide;
    std::vector<char> m_ansi;
};

// The label parsers' pair (1,024 bytes and units to start with).
SCodePagePair& SLabelCodePages();
const char16_t* SAnsiToWide(const char* text, const char* codePage);
const char* SWideToAnsi(const char16_t* text, size_t units, const char* codePage);
