/*
 * Formats printf-style text from a format that comes from data. Format walks the format once,
 * taking one SFmtArg in order for each conversion and checking its letter against the argument's
 * kind. It rebuilds each conversion with a length modifier of its own and passes it to AppendOne,
 * which prints it through snprintf. When any conversion fails the check, the partly built output
 * is discarded and the caller gets the format text unchanged. The buffer overload formats into a
 * string first and then copies into the caller's buffer.
 */
#include "base/checked_format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Says how arg.i is cut before printing: Bits64 for ll and I64, Bits32 for h, hh, l, I32 or no
// modifier.
enum class Width { Bits32, Bits64 };

// Appends printf's output for one checked conversion. `conversion` holds '%',
// the flags, width and precision (no length modifier); `conv` is the
// conversion letter.
void AppendOne(std::string& out, const std::string& conversion, char conv, Width width, const SFmtArg& arg)
{
    char buf[512];
    std::string f = conversion;
    int n = 0;
    switch (conv) {
    case 'd': case 'i':
        // The value always goes to snprintf as long long under "lld", so the modifier matches the
        // argument. With Bits32, an arg.i of 4294967295 (from a uint32_t) becomes int32_t -1 and
        // prints "-1".
        f += "lld";
        n = std::snprintf(buf, sizeof buf, f.c_str(),
                          static_cast<long long>(width == Width::Bits64 ? arg.i
                                                                         : static_cast<int32_t>(arg.i)));
        break;
    case 'u': case 'o': case 'x': case 'X':
        // Bits32 keeps only the low 32 bits, so an int32_t -1 under %x prints "ffffffff" and not
        // sixteen f's.
        f += "ll";
        f += conv;
        n = std::snprintf(buf, sizeof buf, f.c_str(),
                          static_cast<unsigned long long>(width == Width::Bits64
                                                              ? static_cast<uint64_t>(arg.i)
                                                              : static_cast<uint32_t>(arg.i)));
        break;
    case 'c':
        f += 'c';
        n = std::snprintf(buf, sizeof buf, f.c_str(), static_cast<int>(static_cast<unsigned char>(arg.i)));
        break;
    case 's':
        f += 's';
        n = std::snprintf(buf, sizeof buf, f.c_str(), arg.s != nullptr ? arg.s : "");
        // snprintf returns the full length even when it cuts the text, so n of 512 or more means
        // the buffer held only part of it.
        if (n >= static_cast<int>(sizeof buf)) {
            // Long texts do not fit the scratch buffer: print them directly.
            std::string big(static_cast<size_t>(n) + 1, '\0');
            std::snprintf(big.data(), big.size(), f.c_str(), arg.s != nullptr ? arg.s : "");
            big.resize(static_cast<size_t>(n));
            out += big;
            return;
        }
        break;
    default:   // f F e E g G
        f += conv;
        n = std::snprintf(buf, sizeof buf, f.c_str(), arg.d);
        break;
    }
    // A negative n appends nothing. Output longer than the buffer is limited to the 511 bytes
    // snprintf wrote.
    if (n > 0)
        out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The formatted text, or false when the format does not match the arguments.
bool Format(std::string& out, const char* format, std::initializer_list<SFmtArg> args)
{
    const SFmtArg* next = args.begin();
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Only the flags, width and precision are copied into the conversion; the length modifiers
        // below are skipped because AppendOne appends its own.
        std::string conversion = "%";
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            conversion += *p++;
        // Widths and precisions stay small so the scratch buffer holds the
        // output of a number.
        int digits = 0;
        while (IsDigit(*p)) {
            conversion += *p++;
            // A width or precision of more than three digits (for example "%1000d") fails the
            // whole format.
            if (++digits > 3)
                return false;
        }
        if (*p == '.') {
            conversion += *p++;
            digits = 0;
            while (IsDigit(*p)) {
                conversion += *p++;
                if (++digits > 3)
                    return false;
            }
        }
        Width width = Width::Bits32;
        if (p[0] == 'h') {
            p += p[1] == 'h' ? 2 : 1;
        } else if (p[0] == 'l' && p[1] == 'l') {
            width = Width::Bits64;
            p += 2;
        } else if (p[0] == 'l') {
            p += 1;
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            width = Width::Bits64;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        }
        const char conv = *p;
        // A format that ends after '%' or a modifier, or a conversion with no argument left, makes
        // the format print as plain text.
        if (conv == '\0' || next == args.end())
            return false;
        ++p;
        const SFmtArg& arg = *next++;
        // Int and Int64 both pass for integer letters; the printed width comes from the modifier,
        // not from the kind.
        const bool isInt = arg.kind == SFmtArg::Kind::Int || arg.kind == SFmtArg::Kind::Int64;
        if (std::strchr("diuoxXc", conv) != nullptr) {
            if (!isInt)
                return false;
        } else if (std::strchr("fFeEgG", conv) != nullptr) {
            if (arg.kind != SFmtArg::Kind::Double)
                return false;
        } else if (conv == 's') {
            if (arg.kind != SFmtArg::Kind::Str)
                return false;
        } else {
            // Any other letter, including n, p and '*', is refused.
            return false;
        }
        AppendOne(out, conversion, conv, width, arg);
    }
    return true;
}

} // namespace

std::string SFormatChecked(const char* format, std::initializer_list<SFmtArg> args)
{
    if (format == nullptr)
        return std::string();
    std::string out;
    if (!Format(out, format, args))
        return std::string(format);
    return out;
}

int32_t SFormatChecked(char* out, size_t cap, const char* format, std::initializer_list<SFmtArg> args)
{
    if (out == nullptr || cap == 0)
        return 0;
    const std::string text = SFormatChecked(format, args);
    // The copy is cut to cap - 1 bytes: cap 4 with "hello" writes "hel" and returns 3.
    const size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int32_t>(n);
}
