#pragma once
// Small fixtures for the table declaration tests: table texts built from a
// declaration's own columns, tables parsed from such texts, a scoped
// configuration manager and bundle bytes made in memory.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/ini_config.h"
#include "config/logic_cfg.h"
#include "config/res_bundle.h"
#include "config/tab_config.h"

namespace cfgtest {

struct Released {
    void operator()(ILogicCfg* t) const
    {
        if (t)
            t->Release();
    }
};
using TablePtr = std::unique_ptr<ILogicCfg, Released>;

// One data row: column number -> cell text (missing columns stay empty).
using Row = std::map<int32_t, std::string>;

// A tab text whose header names every column of the declaration (in
// declaration order), a line of update flags, then the rows.
inline std::string TabText(const STabConfigCreator& creator, const std::vector<Row>& rows)
{
    const auto& cols = creator.GetSchema().columns;
    std::string text;
    for (size_t c = 0; c < cols.size(); ++c)
        text += (c ? "\t" : "") + cols[c].name;
    text += "\r\n";
    for (size_t c = 0; c < cols.size(); ++c)
        text += c ? "\t0" : "0";
    text += "\r\n";
    for (const Row& row : rows) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c)
                text += "\t";
            auto it = row.find(static_cast<int32_t>(c));
            if (it != row.end())
                text += it->second;
        }
        text += "\r\n";
    }
    return text;
}

inline char* Dup(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A version of the declaration parsed from `text` (Helper: the tab or INI
// table class, which takes the text); null when Parse fails.
template <class Helper>
TablePtr ParseWith(ILogicCfgCreator& creator, const std::string& text)
{
    ILogicCfg* t = creator.Create();
    static_cast<Helper*>(t)->SetText(Dup(text), true);
    if (!t->Parse(nullptr)) {
        t->Release();
        return nullptr;
    }
    return TablePtr(t);
}

inline TablePtr ParseTab(ILogicCfgCreator& creator, const std::string& text)
{
    return ParseWith<STabConfigHelper>(creator, text);
}

inline TablePtr ParseRows(STabConfigCreator& creator, const std::vector<Row>& rows)
{
    return ParseTab(creator, TabText(creator, rows));
}

inline TablePtr ParseIni(ILogicCfgCreator& creator, const std::string& text)
{
    return ParseWith<SIniConfigHelper>(creator, text);
}

// A declared column: the declaration has `count` columns and column
// `column` is named `name` (and has the type, unless it is -1).
struct ColumnCase {
    const STabConfigCreator* creator;
    size_t count;
    int32_t column;
    const char* name;
    int32_t type = -1;
};

inline void ExpectColumns(std::initializer_list<ColumnCase> cases)
{
    for (const ColumnCase& c : cases) {
        const auto& cols = c.creator->GetSchema().columns;
        EXPECT_EQ(cols.size(), c.count) << c.name;
        ASSERT_LT(static_cast<size_t>(c.column), cols.size()) << c.name;
        EXPECT_EQ(cols[static_cast<size_t>(c.column)].name, c.name);
        if (c.type >= 0) {
            EXPECT_EQ(cols[static_cast<size_t>(c.column)].type, c.type) << c.name;
        }
    }
}

// The process's manager for the lifetime of the object.
class ScopedCfgMgr {
public:
    ScopedCfgMgr()
    {
        m_mgr = SCreateLogicCfgMgr();
        gLogicCfgMgr = m_mgr;
    }
    ~ScopedCfgMgr()
    {
        gLogicCfgMgr = nullptr;
        m_mgr->ReleaseAll();
        m_mgr->Release();
    }
    ScopedCfgMgr(const ScopedCfgMgr&) = delete;
    ScopedCfgMgr& operator=(const ScopedCfgMgr&) = delete;
    ILogicCfgMgr* operator->() const { return m_mgr; }
    ILogicCfgMgr* get() const { return m_mgr; }

private:
    ILogicCfgMgr* m_mgr;
};

// The current version of a registered table through a short-lived reader
// (the manager keeps the version alive).
inline ILogicCfg* Current(ILogicCfgMgr* mgr, const char* name)
{
    ILogicCfgReader* r = mgr->GetReader(name);
    if (!r)
        return nullptr;
    ILogicCfg* t = r->GetCfg();
    r->Release();
    return t;
}

// Plain bundle bytes: a 4-byte header, then {path, NUL, u32 size, bytes}.
inline std::string BundleBytes(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string b(4, '\0');
    for (const auto& [path, data] : files) {
        b += path;
        b += '\0';
        const uint32_t n = static_cast<uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((n >> (8 * i)) & 0xFF);
        b += data;
    }
    return b;
}

inline bool LoadBundle(int slot, const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string b = BundleBytes(files);
    return SLoadBundleBytes(b.data(), b.size(), slot);
}

} // namespace cfgtest
