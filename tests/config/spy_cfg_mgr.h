#pragma once
// A configuration manager for the reader block's tests: it answers for the
// names it was given (any version, null included), notes every name it is
// asked for, and counts the readers that are alive.
#include <map>
#include <string>
#include <vector>

#include "config/logic_cfg.h"

namespace cfgtest {

inline int g_liveSpyReaders = 0;

class SpyReader : public SZenkarObject<ILogicCfgReader> {
public:
    explicit SpyReader(ILogicCfg* cfg) : m_cfg(cfg) { ++g_liveSpyReaders; }
    ILogicCfg* GetCfg() override { return m_cfg; }
    bool HasChanged() override { return false; }
    void Sync() override {}

protected:
    ~SpyReader() override { --g_liveSpyReaders; }

private:
    ILogicCfg* m_cfg;
};

class SpyMgr : public SZenkarObject<ILogicCfgMgr> {
public:
    bool Register(const char*, ILogicCfgCreator*, int32_t) override { return false; }
    void Unregister(const char*) override {}
    ILogicCfgReader* GetReader(const char* name) override
    {
        asked.push_back(name);
        auto it = tables.find(name);
        return it == tables.end() ? nullptr : new SpyReader(it->second);
    }
    ILogicCfgWriter* GetWriter(const char*) override { return nullptr; }
    ILogicCfgUpdater* CreateUpdater(int32_t) override { return nullptr; }
    bool LoadAll() override { return true; }
    uint64_t GetMemSize() override { return 0; }
    void ReleaseAll() override {}

    std::map<std::string, ILogicCfg*> tables;  // null versions are fine
    std::vector<std::string> asked;
};

} // namespace cfgtest
