#pragma once
// Configuration tables for the fuzz targets of the game logic: a table
// parsed from a text and a reader that hands it out through the client's
// reader block.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/zenkar.h"
#include "config/logic_cfg.h"
#include "config/tab_config.h"

namespace zkfuzz {

// A reader over one parsed table; the table stays the caller's.
class TableReader final : public SZenkarObject<ILogicCfgReader> {
public:
    explicit TableReader(ILogicCfg* cfg) : m_cfg(cfg) {}
    ILogicCfg* GetCfg() override { return m_cfg; }
    bool HasChanged() override { return false; }
    void Sync() override {}

private:
    ILogicCfg* m_cfg;
};

// The tab table of a declaration parsed from `text`; aborts when it does not
// parse, as the target would otherwise test nothing.
inline ILogicCfg* ParseTable(ILogicCfgCreator& creator, const std::string& text)
{
    ILogicCfg* table = creator.Create();
    auto* tab = dynamic_cast<STabConfigHelper*>(table);
    if (tab == nullptr)
        std::abort();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    tab->SetText(copy, true);
    if (!table->Parse(nullptr))
        std::abort();
    return table;
}

// The two head lines of a tab text of the declaration: the column names,
// then `flag` under every column.
inline std::string TabHead(const SCfgSchema& schema, const char* flag)
{
    std::string head, flags;
    for (const SCfgColumn& c : schema.columns) {
        head += (head.empty() ? "" : "\t") + c.name;
        flags += (flags.empty() ? "" : "\t") + std::string(flag);
    }
    return head + "\r\n" + flags + "\r\n";
}

} // namespace zkfuzz
