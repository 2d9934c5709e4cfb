#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

// printf-style formatting of texts that come from data files (string
// tables, configuration tables): the format is outside input, so each of its
// conversions is checked against the argument the call site passes at that
// position before anything is printed. A format whose conversions do not
// match its arguments is shown as plain text, never handed to printf.

// One argument of a checked format.
struct SFmtArg {
    enum class Kind : uint8_t { Int, Int64, Double, Str };
    Kind kind;
    union {
        int64_t i;    // Int (a 32-bit value, sign- or zero-extended) and Int64
        double d;
        const char* s;
    };
    SFmtArg(int32_t v) : kind(Kind::Int), i(v) {}
    SFmtArg(uint32_t v) : kind(Kind::Int), i(static_cast<int64_t>(v)) {}
    SFmtArg(int64_t v) : kind(Kind::Int64), i(v) {}
    SFmtArg(uint64_t v) : kind(Kind::Int64), i(static_cast<int64_t>(v)) {}
    SFmtArg(double v) : kind(Kind::Double), d(v) {}
    SFmtArg(const char* v) : kind(Kind::Str), s(v) {}
    SFmtArg(const std::string& v) : kind(Kind::Str), s(v.c_str()) {}
};

// Writes `format` with `args` into `out` (`cap` bytes, cut and always
// NUL-terminated when cap > 0); answers the length written.
//
// Accepted conversions, each taking the next argument:
//   d i c u o x X   an integer argument; the length modifiers h, hh, l, ll,
//                   I32 and I64 may stand before them (ll and I64 print 64
//                   bits, the others 32, as the data's Windows formats mean)
//   f F e E g G     a floating-point argument
//   s               a text argument (null prints as an empty text)
// with the flags "-+ #0", a width and a precision written as digits. "%%"
// prints one '%'. Anything else (a '*' width, %n, %p, a conversion with no
// argument left, an argument of another kind) makes the whole format print
// as plain text. Arguments left over are ignored, as printf does.
int32_t SFormatChecked(char* out, size_t cap, const char* format, std::initializer_list<SFmtArg> args);
std::string SFormatChecked(const char* format, std::initializer_list<SFmtArg> args);
