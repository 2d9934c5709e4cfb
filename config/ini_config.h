#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "config/logic_cfg.h"
#include "config/tab_config.h"

// INI configuration tables: one set of named settings per file.
//
// A table is declared by a static SIniConfigCreator listing sections and
// typed keys in order. The table object reads the file and stores every
// key's value in one data block, section after section, so that a key is
// read by section index and key index.
//
// On a reload a key keeps the previous version's value unless its section
// holds a companion key named after it with "Updatable" appended whose value
// reads as a non-zero number.

// One declared section. Its keys are SCfgColumn records {name, size, type,
// offset within the section}: integer (4 bytes), text of at most n
// characters (n + 1 bytes), float (4 bytes).
struct SIniCfgSection {
    int32_t size = 0;    // sum of the keys' sizes
    int32_t offset = 0;  // within the data block
    std::string name;
    std::vector<SCfgColumn> keys;
};

class SIniConfigCreator : public ILogicCfgCreator {
public:
    explicit SIniConfigCreator(const char* path = "");
    ~SIniConfigCreator() override = default;

    // Appends a section and makes it the one keys are added to. Nothing for
    // a null or empty name.
    void AddSection(const char* name);
    // Append a key to the current section; nothing without a current
    // section or for a null or empty name.
    void AddIntKey(const char* name);
    // A text key of at most n characters (nothing for a negative n).
    void AddStrKey(const char* name, int32_t n);

    void SetPath(const char* path);
    const std::string& GetPath() const { return m_path; }
    const std::vector<SIniCfgSection>& GetSections() const { return m_sections; }

    // A new, empty SIniConfigHelper on this declaration. A creator of a
    // derived table overrides this to make its own class.
    ILogicCfg* Create() override;

protected:
    void AddKey(const char* name, int32_t size, int32_t type);

    std::string m_path;
    std::vector<SIniCfgSection> m_sections;
    int32_t m_nCurrent = -1;  // index of the current section, -1 for none
};

class SIniConfigHelper : public SZenkarObject<ILogicCfg> {
public:
    // An empty table. `sections` belongs to the creator and must outlive
    // the table.
    SIniConfigHelper(const std::string& path, const std::vector<SIniCfgSection>* sections);

    bool Parse(ILogicCfg* previous) override;
    void ReadFile() override;
    uint32_t GetMemSize() override;
    // Fills the data block from a text given by the caller (not kept), with
    // no previous version.
    virtual bool ParseText(const char* text);

    // As STabConfigHelper::SetText and DescribeFile.
    void SetText(char* text, bool owns, const std::string& source = std::string());
    std::string DescribeFile() const override { return m_path + m_source; }
    bool HasText() const { return m_pText != nullptr; }

    const std::vector<SIniCfgSection>* GetSections() const { return m_pSections; }
    const std::string& GetPath() const { return m_path; }
    // The key's bytes, or null when there is no data block or the indices
    // are out of range.
    const uint8_t* KeyAt(int32_t section, int32_t key) const;
    uint8_t* KeyAt(int32_t section, int32_t key)
    {
        return const_cast<uint8_t*>(static_cast<const SIniConfigHelper*>(this)->KeyAt(section, key));
    }

protected:
    ~SIniConfigHelper() override;

private:
    bool Fill(const char* text, SIniConfigHelper* previous);
    void FreeText();

    std::unique_ptr<uint8_t[]> m_pData;
    const std::vector<SIniCfgSection>* m_pSections;
    std::string m_path;
    std::string m_source;   // where the text lay; empty for a loose file
    char* m_pText = nullptr;
    bool m_bOwnsText = false;
};

// Key getters: section and key are indices in declaration order. -1, the
// empty text or 0.0 when the table has no data block or an index is out of
// range. The getters do not look at the key's type: each key is read with
// the getter of its declared type.
int32_t SIniCfgGetInt(ILogicCfg* table, int32_t section, int32_t key);
const char* SIniCfgGetStr(ILogicCfg* table, int32_t section, int32_t key);
float SIniCfgGetFloat(ILogicCfg* table, int32_t section, int32_t key);
// The index of the key named `name` in a section; -1 when the table, the
// section or the key is missing.
int32_t SIniCfgKeyIndex(ILogicCfg* table, int32_t section, const char* name);
// Overwrites an integer key of the first section in memory.
void SIniCfgSetInt(ILogicCfg* table, int32_t key, int32_t value);

// A creator of a derived INI table class: the declaration's sections and
// keys, and Create making the table class on them.
template <class Table>
class SIniCreatorOf : public SIniConfigCreator {
public:
    using SIniConfigCreator::SIniConfigCreator;
    ILogicCfg* Create() override { return new (std::nothrow) Table(m_path, &m_sections); }
};
