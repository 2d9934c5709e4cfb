#include "uitext/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/window/sdl_text.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr char kUtf16[] = "UTF-16LE";
constexpr char16_t kReplacement = 0xFFFD;

// One converter opened for a pair of names, closed when it goes.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != kNoConverter)
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return m_cd != kNoConverter; }
    // Converts as much as fits; false with errno set when it stopped early.
    bool Run(const char** in, size_t* inLeft, char** out, size_t* outLeft)
    {
        return iconv(m_cd, const_cast<char**>(in), inLeft, out, outLeft) != static_cast<size_t>(-1);
    }
    void ResetState() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

// The ANSI code page's two converters, kept per thread and opened again
// when the setting names another page.
struct AnsiConverters {
    std::string name;
    std::unique_ptr<Converter> toWide;
    std::unique_ptr<Converter> toAnsi;

    void Refresh()
    {
        const char* current = SAnsiCodePageName();
        if (toWide && name == current)
            return;
        name = current;
        toWide = std::make_unique<Converter>(kUtf16, current);
        toAnsi = std::make_unique<Converter>(current, kUtf16);
    }
};

AnsiConverters& Ansi()
{
    thread_local AnsiConverters converters;
    converters.Refresh();
    return converters;
}

// UTF-16LE bytes of the units, whatever the host's byte order.
const char* LittleEndianBytes(const char16_t* units, size_t count, std::string* scratch)
{
    if constexpr (std::endian::native == std::endian::little) {
        return reinterpret_cast<const char*>(units);
    } else {
        scratch->resize(count * 2);
        for (size_t i = 0; i < count; ++i) {
            (*scratch)[2 * i] = static_cast<char>(units[i] & 0xFF);
            (*scratch)[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        return scratch->data();
    }
}

// Puts UTF-16LE bytes that iconv wrote into char16_t storage into host order.
void FixByteOrder(char16_t* units, size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

const char* SAnsiCodePageName() { return SSystemCodePage(); }

size_t SUtf16Length(const char16_t* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

namespace {

// Converts all of `in`, marking what the converter refuses: at an invalid or
// unconvertible character (or one cut off by the end) `replacement` goes to
// the output and `skip` says how many input bytes to step over.
template <class Skip>
std::string ConvertMarking(Converter& cv, std::string_view in, std::string_view replacement, Skip skip)
{
    cv.ResetState();
    std::string out(in.size() * 2 + 8, '\0');
    const char* p = in.data();
    size_t left = in.size();
    size_t written = 0;
    while (left > 0) {
        char* o = out.data() + written;
        size_t oLeft = out.size() - written;
        const bool done = cv.Run(&p, &left, &o, &oLeft);
        written = out.size() - oLeft;
        if (done)
            break;
        const bool full = errno == E2BIG;
        if (full || out.size() - written < replacement.size()) {
            out.resize(std::max(out.size() * 2, written + replacement.size()));
            if (full)
                continue;
        }
        std::copy(replacement.begin(), replacement.end(), out.begin() + static_cast<std::ptrdiff_t>(written));
        written += replacement.size();
        const size_t n = std::min(left, skip(static_cast<size_t>(p - in.data())));
        p += n;
        left -= n;
        cv.ResetState();
    }
    out.resize(written);
    return out;
}

} // namespace

std::u16string SAnsiToUtf16(std::string_view text)
{
    std::u16string out;
    if (text.empty())
        return out;
    AnsiConverters& ansi = Ansi();
    if (!ansi.toWide->ok()) {
        // The setting names a page iconv does not know: ASCII passes, every
        // other byte is marked.
        for (unsigned char c : text)
            out.push_back(c < 0x80 ? c : kReplacement);
        return out;
    }
    // An invalid byte, or a character cut off by the end: one U+FFFD, and
    // the conversion goes on after the byte.
    const std::string bytes = ConvertMarking(*ansi.toWide, text, "\xFD\xFF", [](size_t) { return size_t{1}; });
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string SUtf16ToAnsi(std::u16string_view text)
{
    if (text.empty())
        return {};
    AnsiConverters& ansi = Ansi();
    if (!ansi.toAnsi->ok()) {
        std::string out;
        for (char16_t u : text)
            out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
        return out;
    }
    std::string scratch;
    const char* bytes = LittleEndianBytes(text.data(), text.size(), &scratch);
    // A character the page cannot hold, a lone surrogate or a high surrogate
    // at the end: one '?' for the whole character.
    return ConvertMarking(*ansi.toAnsi, std::string_view(bytes, text.size() * 2), "?", [&](size_t at) {
        const size_t unit = at / 2;
        const bool pair =
            IsHighSurrogate(text[unit]) && unit + 1 < text.size() && IsLowSurrogate(text[unit + 1]);
        return size_t{pair ? 4u : 2u};
    });
}

// ------------------------------------------------------------ the pairs

SCodePagePair::SCodePagePair(size_t initialSize) : m_wide(std::max<size_t>(initialSize, 4)), m_ansi(std::max<size_t>(initialSize, 8)) {}

const char16_t* SCodePagePair::AnsiToWide(const char* text, const char* codePage)
{
    if (text == nullptr)
        text = "";
    if (codePage == nullptr || codePage[0] == '\0')
        return AnsiToWideSystem(text);
    return AnsiToWideNamed(text, codePage);
}

const char* SCodePagePair::WideToAnsi(const char16_t* text, size_t units, const char* codePage)
{
    static const char16_t kEmpty[1] = {0};
    if (text == nullptr) {
        text = kEmpty;
        units = 0;
    }
    if (codePage == nullptr || codePage[0] == '\0')
        return WideToAnsiSystem(text, units);
    return WideToAnsiNamed(text, codePage);
}

const char16_t* SCodePagePair::AnsiToWideSystem(const char* text)
{
    const std::u16string wide = SAnsiToUtf16(text);
    const size_t n = wide.size();
    if (m_wide.size() < n + 1)
        m_wide.resize(2 * n);
    std::copy(wide.begin(), wide.end(), m_wide.begin());
    m_wide[n] = 0;
    return m_wide.data();
}

const char* SCodePagePair::WideToAnsiSystem(const char16_t* text, size_t units)
{
    const std::string ansi = SUtf16ToAnsi(std::u16string_view(text, units));
    const size_t n = ansi.size();
    if (m_ansi.size() < n + 1)
        m_ansi.resize(2 * n);
    std::copy(ansi.begin(), ansi.end(), m_ansi.begin());
    m_ansi[n] = '\0';
    return m_ansi.data();
}

const char16_t* SCodePagePair::AnsiToWideNamed(const char* text, const char* codePage)
{
    for (;;) {
        // The input holds its terminating NUL, so a whole conversion ends
        // the output with a 0 unit; the cleared buffer ends it otherwise.
        const char* in = text;
        size_t inLeft = std::strlen(text) + 1;
        char* out = reinterpret_cast<char*>(m_wide.data());
        size_t outLeft = m_wide.size() * 2 - 2;
        std::fill(m_wide.begin(), m_wide.end(), 0);
        Converter cv(kUtf16, codePage);
        if (!cv.ok())
            return m_wide.data();
        bool grow = false;
        for (;;) {
            if (cv.Run(&in, &inLeft, &out, &outLeft)) {
                FixByteOrder(m_wide.data(), m_wide.size());
                return m_wide.data();
            }
            if (errno == E2BIG || outLeft < 6) {
                grow = true;
                break;
            }
            if (inLeft == 0) {
                m_wide[0] = 0;
                return m_wide.data();
            }
            // Drop the byte that cannot start a character; the next one is
            // read from the converter's initial state.
            ++in;
            --inLeft;
            cv.ResetState();
        }
        if (grow)
            m_wide.resize(m_wide.size() * 2);
    }
}

const char* SCodePagePair::WideToAnsiNamed(const char16_t* text, const char* codePage)
{
    const size_t units = SUtf16Length(text) + 1;   // with the terminating 0
    std::string scratch;
    const char* bytes = LittleEndianBytes(text, units, &scratch);
    for (;;) {
        const char* in = bytes;
        size_t inLeft = units * 2;
        char* out = m_ansi.data();
        size_t outLeft = m_ansi.size() - 1;
        std::fill(m_ansi.begin(), m_ansi.end(), '\0');
        Converter cv(codePage, kUtf16);
        if (!cv.ok())
            return m_ansi.data();
        if (cv.Run(&in, &inLeft, &out, &outLeft))
            return m_ansi.data();
        if (errno != E2BIG && outLeft >= 6) {
            // A character the page cannot represent, or invalid input: the
            // whole result is empty, nothing is skipped.
            m_ansi[0] = '\0';
            return m_ansi.data();
        }
        m_ansi.resize(m_ansi.size() * 2);
    }
}

SCodePagePair& SLabelCodePages()
{
    static SCodePagePair pair(1024);
    return pair;
}

const char16_t* SAnsiToWide(const char* text, const char* codePage)
{
    return SLabelCodePages().AnsiToWide(text, codePage);
}

const char* SWideToAnsi(const char16_t* text, size_t units, const char* codePage)
{
    return SLabelCodePages().WideToAnsi(text, units, codePage);
}
