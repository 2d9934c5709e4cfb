/*
 * Declares INI tables as ordered sections of typed keys and reads each file into one zeroed data
 * block, where every key sits at its section's offset plus its own offset. SIniConfigCreator
 * builds that layout as sections and keys are added, and Create hands the table a pointer to it
 * instead of a copy. A table's ReadFile or SetText must supply the text before Parse; Parse builds
 * the block through Fill and then frees the text. On a reload, Fill copies a key's old value from
 * the previous table unless its companion "Updatable" key is non-zero. The free getters read keys
 * by section and key index.
 */
#include "config/ini_config.h"

#include "config/cfg_note.h"

#include "pak/pakfile.h"
#include <cstring>
#include <new>

#include "pak/ini_file.h"

namespace {

// Returned by SIniCfgGetStr when no key is found, so that getter never returns null.
const char kEmptyText[] = "";

// Zero bytes after the data block: a key read with the getter of another
// type (which the getters allow) never reads past the allocation.
constexpr size_t kDataGuard = 8;

// Casts only when the kind tag says the table is an INI table, so a table of another class is
// never reinterpreted. Null or another kind gives null, which every getter maps to its default
// value.
inline SIniConfigHelper* AsIni(ILogicCfg* table)
{
    if (!table || table->GetCfgKind() != kLogicCfgIni)
        return nullptr;
    return static_cast<SIniConfigHelper*>(table);
}

// Pads to a multiple of 1024: 1 and 1024 both give 1024, 1025 gives 2048, and 0 stays 0.
constexpr size_t RoundUp1K(size_t n)
{
    return (n + 1023) & ~static_cast<size_t>(1023);
}

// The unpadded size of the data block; 0 for a null or empty declaration.
size_t SectionBytes(const std::vector<SIniCfgSection>* sections)
{
    size_t total = 0;
    if (sections)
        for (const SIniCfgSection& s : *sections)
            total += static_cast<size_t>(s.size);
    return total;
}

} // namespace

// ---------------------------------------------------------------- creator

SIniConfigCreator::SIniConfigCreator(const char* path) : m_path(path ? path : "") {}

void SIniConfigCreator::SetPath(const char* path)
{
    m_path = path ? path : "";
}

void SIniConfigCreator::AddSection(const char* name)
{
    if (!name || !*name)
        return;
    SIniCfgSection section;
    section.name = name;
    // A new section starts where the last one ends. If the first section holds an integer key and
    // a 15-character text key, its size is 4 + 16 = 20, so the next section starts at 20.
    if (!m_sections.empty())
        section.offset = m_sections.back().offset + m_sections.back().size;
    m_sections.push_back(std::move(section));
    // Later AddKey calls go to this section until another section is added.
    m_nCurrent = static_cast<int32_t>(m_sections.size()) - 1;
}

void SIniConfigCreator::AddKey(const char* name, int32_t size, int32_t type)
{
    if (m_nCurrent < 0 || !name || !*name)
        return;
    SIniCfgSection& section = m_sections[static_cast<size_t>(m_nCurrent)];
    SCfgColumn key;
    key.name = name;
    key.size = size;
    key.type = type;
    // A key's offset is counted from the start of its section, not from the start of the block.
    key.offset = section.keys.empty() ? 0 : section.keys.back().offset + section.keys.back().size;
    section.keys.push_back(std::move(key));
    section.size += size;
    // Sections declared after this one move up (keys are normally declared
    // right after their section, so there are none).
    for (size_t i = static_cast<size_t>(m_nCurrent) + 1; i < m_sections.size(); ++i)
        m_sections[i].offset = m_sections[i - 1].offset + m_sections[i - 1].size;
}

void SIniConfigCreator::AddIntKey(const char* name)
{
    AddKey(name, 4, kCfgColInt);
}

void SIniConfigCreator::AddStrKey(const char* name, int32_t n)
{
    // n + 1 is the stored size, counting the terminator, so n must leave room for that addition
    // within int32_t.
    if (n < 0 || n == INT32_MAX)
        return;
    AddKey(name, n + 1, kCfgColStr);
}

ILogicCfg* SIniConfigCreator::Create()
{
    // Yields null if allocation fails. The table keeps a pointer to m_sections, so it reads this
    // creator's declaration directly.
    return new (std::nothrow) SIniConfigHelper(m_path, &m_sections);
}

// ---------------------------------------------------------------- table

SIniConfigHelper::SIniConfigHelper(const std::string& path, const std::vector<SIniCfgSection>* sections)
    : SZenkarObject<ILogicCfg>(kLogicCfgIni), m_pSections(sections), m_path(path)
{
}

SIniConfigHelper::~SIniConfigHelper()
{
    FreeText();
}

void SIniConfigHelper::FreeText()
{
    // Deletes only text the table owns, but always drops the pointer.
    if (m_bOwnsText)
        delete[] m_pText;
    m_pText = nullptr;
    m_bOwnsText = false;
}

void SIniConfigHelper::SetText(char* text, bool owns, const std::string& source)
{
    FreeText();
    m_pText = text;
    // Ownership is recorded only for a real buffer, and a null text also clears the source.
    m_bOwnsText = text && owns;
    m_source = text ? source : std::string();
}

void SIniConfigHelper::ReadFile()
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    std::string why;
    std::string source;
    // On failure only a note is recorded, and any text set earlier stays in place.
    if (!SReadWholePakfile(m_path.c_str(), nullptr, &text, &size, &why, &source)) {
        NoteFailure(SCannotReadNote(m_path.c_str(), why.c_str()));
        return;
    }
    // The buffer passes from the unique_ptr to the table, which deletes it in FreeText.
    SetText(text.release(), true, source);
}

uint32_t SIniConfigHelper::GetMemSize()
{
    // The same padded size that Fill allocates, without the guard bytes, capped at UINT32_MAX.
    const size_t bytes = RoundUp1K(SectionBytes(m_pSections));
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

const uint8_t* SIniConfigHelper::KeyAt(int32_t section, int32_t key) const
{
    if (!m_pData || !m_pSections || section < 0 || static_cast<size_t>(section) >= m_pSections->size())
        return nullptr;
    const SIniCfgSection& s = (*m_pSections)[static_cast<size_t>(section)];
    if (key < 0 || static_cast<size_t>(key) >= s.keys.size())
        return nullptr;
    // For example, with a section at offset 20 whose second key lies at offset 4, the key's bytes
    // start at byte 24 of the block.
    return m_pData.get() + static_cast<size_t>(s.offset) + static_cast<size_t>(s.keys[static_cast<size_t>(key)].offset);
}

bool SIniConfigHelper::Parse(ILogicCfg* previous)
{
    // Text must have come from ReadFile or SetText first.
    if (!m_pText)
        return NoteFailure(SCannotReadNote(m_path.c_str(), "not found"));
    // A previous table of another kind becomes null here, so every key is read again from the
    // text.
    const bool ok = Fill(m_pText, AsIni(previous));
    // The text is dropped only after success; on failure it stays for another attempt.
    if (ok)
        FreeText();
    else
        NoteFailure(DescribeFile() + ": out of memory, or no keys declared");
    return ok;
}

bool SIniConfigHelper::ParseText(const char* text)
{
    // The caller's text is neither stored nor freed, and without a previous table every key is
    // read from it.
    return text && Fill(text, nullptr);
}

bool SIniConfigHelper::Fill(const char* text, SIniConfigHelper* previous)
{
    SIniCtrl ini;
    // An unreadable text returns before allocation, so the old block stays readable.
    if (!ini.Parse(text))
        return false;
    const size_t total = RoundUp1K(SectionBytes(m_pSections));
    // Catches both a null declaration and one without keys; this check also keeps the later
    // dereference of m_pSections safe from null.
    if (total == 0)
        return false;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[total + kDataGuard]);
    if (!data)
        return false;
    // Zeroing makes missing text keys empty and keeps the guard bytes at 0.
    std::memset(data.get(), 0, total + kDataGuard);

    for (size_t s = 0; s < m_pSections->size(); ++s) {
        const SIniCfgSection& section = (*m_pSections)[s];
        const char* sectionName = section.name.c_str();
        for (size_t k = 0; k < section.keys.size(); ++k) {
            const SCfgColumn& key = section.keys[k];
            uint8_t* field = data.get() + section.offset + key.offset;
            // For key "Speed" the companion is "SpeedUpdatable" in the same section.
            const std::string companion = key.name + "Updatable";
            int32_t flag = 0;
            ini.GetInt(sectionName, companion.c_str(), &flag, 0);
            // Every key is read from the text when there is no previous table; otherwise only
            // those with a non-zero companion are.
            const bool reread = flag != 0 || !previous;
            const int32_t si = static_cast<int32_t>(s);
            const int32_t ki = static_cast<int32_t>(k);
            switch (key.type) {
            case kCfgColInt: {
                // -1 is both the starting value and the default passed to GetInt for a missing
                // key.
                int32_t v = -1;
                if (reread)
                    ini.GetInt(sectionName, key.name.c_str(), &v, -1);
                else
                    v = SIniCfgGetInt(previous, si, ki);
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case kCfgColFloat: {
                float v = 0.0f;
                if (reread)
                    ini.GetFloat(sectionName, key.name.c_str(), &v, 0.0f);
                else
                    v = SIniCfgGetFloat(previous, si, ki);
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case kCfgColStr: {
                char* out = reinterpret_cast<char*>(field);
                if (reread) {
                    // A missing key leaves the zeroed field: the empty text.
                    ini.GetString(sectionName, key.name.c_str(), out, key.size);
                } else {
                    const char* old = SIniCfgGetStr(previous, si, ki);
                    // Copies at most size - 1 characters; the bytes after them are already zero.
                    const size_t n = strnlen(old, static_cast<size_t>(key.size - 1));
                    std::memcpy(out, old, n);
                }
                // Terminates even when GetString filled the whole field.
                out[key.size - 1] = '\0';
                break;
            }
            default:
                break;
            }
        }
    }
    // The block is replaced only on success.
    m_pData = std::move(data);
    return true;
}

// ---------------------------------------------------------------- getters

int32_t SIniCfgKeyIndex(ILogicCfg* table, int32_t section, const char* name)
{
    const SIniConfigHelper* ini = AsIni(table);
    if (ini == nullptr || ini->GetSections() == nullptr || name == nullptr)
        return -1;
    const auto& sections = *ini->GetSections();
    if (section < 0 || static_cast<size_t>(section) >= sections.size())
        return -1;
    const auto& keys = sections[static_cast<size_t>(section)].keys;
    // Linear search; with duplicate names the first declared key wins.
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].name == name)
            return static_cast<int32_t>(k);
    return -1;
}

int32_t SIniCfgGetInt(ILogicCfg* table, int32_t section, int32_t key)
{
    const SIniConfigHelper* ini = AsIni(table);
    const uint8_t* p = ini ? ini->KeyAt(section, key) : nullptr;
    if (!p)
        return -1;
    int32_t v;
    // memcpy reads the 4 bytes without assuming alignment, since keys are packed at arbitrary byte
    // offsets.
    std::memcpy(&v, p, sizeof v);
    return v;
}

const char* SIniCfgGetStr(ILogicCfg* table, int32_t section, int32_t key)
{
    const SIniConfigHelper* ini = AsIni(table);
    const uint8_t* p = ini ? ini->KeyAt(section, key) : nullptr;
    return p ? reinterpret_cast<const char*>(p) : kEmptyText;
}

float SIniCfgGetFloat(ILogicCfg* table, int32_t section, int32_t key)
{
    const SIniConfigHelper* ini = AsIni(table);
    const uint8_t* p = ini ? ini->KeyAt(section, key) : nullptr;
    if (!p)
        return 0.0f;
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void SIniCfgSetInt(ILogicCfg* table, int32_t key, int32_t value)
{
    SIniConfigHelper* ini = AsIni(table);
    // Only section 0 is addressed, and the key's declared type is not checked before the 4 bytes
    // are written.
    uint8_t* p = ini ? ini->KeyAt(0, key) : nullptr;
    if (p)
        std::memcpy(p, &value, sizeof value);
}
