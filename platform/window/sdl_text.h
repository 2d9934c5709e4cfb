#pragma once
#include <string>
#include <string_view>

// Text conversions between SDL's UTF-8, the UTF-16 units that the window
// messages carry, and the system's 8-bit code page that the game's data and
// scripts are written in (GBK by default).

// The system code page's name for iconv: $ZK_CODEPAGE when set, else "GBK".
const char* SSystemCodePage();

// UTF-8 to UTF-16 units. A malformed sequence, an overlong form, a surrogate
// or a value above U+10FFFF gives one U+FFFD per bad byte.
std::u16string SUtf8ToUtf16(std::string_view utf8);
// UTF-16 units to UTF-8; a lone surrogate becomes U+FFFD.
std::string SUtf16ToUtf8(std::u16string_view utf16);

// The character units that a text-input event gives the window procedure:
// its UTF-16 units without the control characters (below 32, and 127),
// which arrive as keys instead.
std::u16string STextInputUnits(std::string_view utf8);

// Code-page text to UTF-8 and back. A character that the target cannot hold,
// and a byte that is not valid in the source, becomes '?'.
std::string SCodePageToUtf8(std::string_view text, const char* codePage = SSystemCodePage());
std::string SUtf8ToCodePage(std::string_view utf8, const char* codePage = SSystemCodePage());
