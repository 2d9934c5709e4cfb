#include "pak/ini_file.h"

#include "pak/data_fault.h"
#include "pak/pakfile.h"
#include "sys/last_error.h"

#include <cstring>
#include <new>
#include <string>

uint32_t SIniHashName(const char* text)
{
    uint32_t h = 0;
    if (!text)
        return h ^ 0x12345678u;
    for (uint32_t i = 0; text[i]; ++i) {
        const int32_t byte = static_cast<signed char>(text[i]);
        const uint32_t t = h + (i + 1) * static_cast<uint32_t>(byte);
        const uint32_t r = t % 0x8000000Bu;
        h = 0u - 17u * r;
    }
    return h ^ 0x12345678u;
}

namespace {

constexpr char kMainSection[] = "[MAIN]";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Copies at most `length` bytes of `src` without blanks and tabs into `dst`
// (room for length + 1 bytes) and terminates it.
void CopyWithoutBlanks(char* dst, const char* src, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (!IsBlank(src[i]))
            *dst++ = src[i];
    }
    *dst = 0;
}

// The bracketed form of a section name as callers pass it: "[name]" unless
// the name starts with "[", cut to 127 characters either way, the same cut
// that section lines get.
void BracketedSectionName(const char* name, char (&out)[SIniCtrl::kSectionBufSize])
{
    constexpr size_t cap = SIniCtrl::kSectionBufSize - 1;
    size_t n = 0;
    if (name[0] != '[')
        out[n++] = '[';
    for (size_t i = 0; name[i] && n < cap; ++i)
        out[n++] = name[i];
    if (name[0] != '[' && n < cap)
        out[n++] = ']';
    out[n] = 0;
}

} // namespace

SIniCtrl::SIniCtrl()
    : m_arena(kArenaBlockSize)
{
}

SIniCtrl::~SIniCtrl() = default;

void SIniCtrl::Clear()
{
    m_sections.clear();
    m_arena.FreeBlocks();
}

bool SIniCtrl::Parse(const char* text)
{
    return Parse(text, text ? std::strlen(text) : 0);
}

bool SIniCtrl::Parse(const char* data, size_t size)
{
    Clear();
    if (!data)
        return true;
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(nul) - data);
    bool ok = false;
    try {
        ok = ParseLines(data, size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        Clear();
    return ok;
}

bool SIniCtrl::ParseLines(const char* data, size_t size)
{
    char section[kSectionBufSize];
    std::memcpy(section, kMainSection, sizeof(kMainSection));

    // A text saved with a UTF-8 byte-order mark would otherwise read the
    // mark as part of its first line, losing the first section and its keys.
    const char* p = data;
    const char* const end = data + size;
    if (size >= sizeof(kUtf8Bom) - 1 && std::memcmp(p, kUtf8Bom, sizeof(kUtf8Bom) - 1) == 0)
        p += sizeof(kUtf8Bom) - 1;
    // A line ends at CR, taking one LF right after it along. A text without
    // any CR (written with LF line ends) ends its lines at LF instead: read
    // as one line, every key in it would be lost. Where CRs end the lines, a
    // bare LF stays part of its line.
    const char lineEnd = std::memchr(p, '\r', static_cast<size_t>(end - p)) ? '\r' : '\n';
    while (p < end) {
        const char* e = static_cast<const char*>(std::memchr(p, lineEnd, static_cast<size_t>(end - p)));
        if (!e)
            e = end;
        const size_t length = static_cast<size_t>(e - p);
        const char* line = p;
        p = e;
        if (p < end) {
            ++p;                            // the CR or the LF
            if (lineEnd == '\r' && p < end && *p == '\n')
                ++p;                        // and the LF of a CR LF pair
        }

        if (length == 0 || length >= kLineBufSize - 1)
            continue;                       // empty or too long: skipped whole
        if (line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            CopyWithoutBlanks(section, line, length < kSectionBufSize - 1 ? length : kSectionBufSize - 1);
            continue;
        }
        if (!StoreKey(section, line, length))
            return false;
    }
    return true;
}

bool SIniCtrl::StoreKey(const char* sectionName, const char* line, size_t length)
{
    const char* eq = static_cast<const char*>(std::memchr(line, '=', length));
    const size_t keyLength = eq ? static_cast<size_t>(eq - line) : length;
    char keyName[kLineBufSize];
    CopyWithoutBlanks(keyName, line, keyLength);

    const uint32_t sectionHash = SIniHashName(sectionName);
    Section* section = nullptr;
    for (Section& s : m_sections) {
        if (s.hash == sectionHash) {
            section = &s;
            break;
        }
    }
    if (!section) {
        const size_t n = std::strlen(sectionName) + 1;
        char* name = m_arena.Alloc(static_cast<int32_t>(n));
        if (!name)
            return false;
        std::memcpy(name, sectionName, n);
        m_sections.push_back(Section{sectionHash, name, {}});
        section = &m_sections.back();
    }

    const uint32_t keyHash = SIniHashName(keyName);
    Key* key = nullptr;
    for (Key& k : section->keys) {
        if (k.hash == keyHash) {
            key = &k;
            break;
        }
    }
    if (!key) {
        const size_t n = std::strlen(keyName) + 1;
        char* name = m_arena.Alloc(static_cast<int32_t>(n));
        if (!name)
            return false;
        std::memcpy(name, keyName, n);
        section->keys.push_back(Key{keyHash, name, nullptr});
        key = &section->keys.back();
    }

    const char* valueStart = eq ? eq + 1 : line + length;
    const size_t valueLength = static_cast<size_t>(line + length - valueStart);
    char* value = m_arena.Alloc(static_cast<int32_t>(valueLength + 1));
    if (!value)
        return false;
    std::memcpy(value, valueStart, valueLength);
    value[valueLength] = 0;
    key->value = value;
    return true;
}

const SIniCtrl::Key* SIniCtrl::FindKey(const char* section, const char* key) const
{
    if (!section || !key)
        return nullptr;
    char bracketed[kSectionBufSize];
    BracketedSectionName(section, bracketed);
    const uint32_t sectionHash = SIniHashName(bracketed);
    for (const Section& s : m_sections) {
        if (s.hash != sectionHash)
            continue;
        const uint32_t keyHash = SIniHashName(key);
        for (const Key& k : s.keys) {
            if (k.hash == keyHash)
                return &k;
        }
        return nullptr;
    }
    return nullptr;
}

bool SIniCtrl::GetString(const char* section, const char* key, char* buffer, int bufferSize) const
{
    const Key* k = FindKey(section, key);
    if (!k)
        return false;
    if (buffer && bufferSize > 0) {
        const size_t cap = static_cast<size_t>(bufferSize) - 1;
        size_t n = std::strlen(k->value);
        if (n > cap)
            n = cap;
        std::memcpy(buffer, k->value, n);
        buffer[n] = 0;
    }
    return true;
}

bool SIniCtrl::GetInt(const char* section, const char* key, int32_t* value, int32_t defaultValue) const
{
    char text[32];
    const bool found = GetString(section, key, text, sizeof(text));
    if (value)
        *value = found ? ParseDecimalInt(text) : defaultValue;
    return found;
}

bool SIniCtrl::GetFloat(const char* section, const char* key, float* value, float defaultValue) const
{
    char text[64];
    const bool found = GetString(section, key, text, sizeof(text));
    if (value)
        *value = found ? ParseDecimalFloat(text) : defaultValue;
    return found;
}

bool SIniFile::Load(const char* path)
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    std::string why;
    if (!SReadWholePakfile(path, nullptr, &text, &size, &why)) {
        // A missing file is the caller's to judge (most INI files are
        // optional); one that is there but cannot be read is a fault.
        const uint32_t error = plat::GetLastError();
        if (!SIsMissingFileError(error)) {
            SReportDataFault(std::string("Cannot read ") + (path ? path : "(no path)") + ": " + why);
            plat::SetLastError(error);
        }
        return false;
    }
    return Parse(text.get(), size);
}
