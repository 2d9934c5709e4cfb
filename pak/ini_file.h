#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pak/tab_file.h"

// Hash of a section or key name: the INI store compares names by this value
// alone. Bytes count as signed values.
uint32_t SIniHashName(const char* text);

// Settings in INI form: sections of key/value pairs.
//
// Lines end at CR or CR LF; a bare LF is part of its line, except in a text
// that holds no CR at all, whose lines end at LF. A UTF-8 byte-order mark at
// the start is skipped. Empty lines and lines of 2,047 characters or more
// are skipped. A line starting with ";" or
// "#" is a comment; one starting with "[" names the current section (blanks
// removed, cut to 127 characters, brackets and anything after them kept).
// Any other line is "key=value": blanks are removed from the key, the value
// is kept exactly. Keys before the first section line belong to "[MAIN]".
class SIniCtrl {
public:
    static constexpr int32_t kArenaBlockSize = 4096;
    static constexpr size_t kLineBufSize = 2048;      // longest line: 2,046
    static constexpr size_t kSectionBufSize = 128;    // longest section name: 127

    SIniCtrl();
    virtual ~SIniCtrl();
    SIniCtrl(const SIniCtrl&) = delete;
    SIniCtrl& operator=(const SIniCtrl&) = delete;

    // Replaces the whole content with that of a NUL-terminated text. False
    // only when memory ran out (the store is then empty).
    bool Parse(const char* text);
    // The same over a buffer of `size` bytes that need not be terminated;
    // the text ends at the first NUL or after `size` bytes.
    bool Parse(const char* data, size_t size);

    // Section names are taken as "[name]" unless they start with "[";
    // key names are taken exactly as given. True when the key exists: the
    // value is copied cut to bufferSize - 1 characters and NUL-terminated
    // (nothing is written when bufferSize is below 1). A missing key leaves
    // the buffer untouched.
    bool GetString(const char* section, const char* key, char* buffer, int bufferSize) const;
    // Decimal value of the key (first 31 characters, C locale); the default
    // and false when the key is missing. An existing key that holds no
    // number reads as 0 with true.
    bool GetInt(const char* section, const char* key, int32_t* value, int32_t defaultValue) const;
    // The same for a floating-point value (first 63 characters).
    bool GetFloat(const char* section, const char* key, float* value, float defaultValue) const;

protected:
    struct Key {
        uint32_t hash;
        const char* name;
        const char* value;
    };
    struct Section {
        uint32_t hash;
        const char* name;
        std::vector<Key> keys;
    };

    const Key* FindKey(const char* section, const char* key) const;
    bool StoreKey(const char* sectionName, const char* line, size_t length);
    bool ParseLines(const char* data, size_t size);
    void Clear();

    SStringArena m_arena;
    std::vector<Section> m_sections;
};

class SIniFile : public SIniCtrl {
public:
    // Reads the whole file and parses it; false when it cannot be opened,
    // its size does not fit 32 bits or it cannot be read whole (the store is
    // then left as it was). A file that is there but cannot be read is
    // reported as a data fault naming it; a missing one is not.
    bool Load(const char* path);
};
