#pragma once
#include <new>

#include "config/ini_config.h"
#include "config/tab_config.h"

// Where the item tables (tab and INI alike) take their text from: in
// loose-file mode the file itself through the pack manager, otherwise the
// file's entry in the item bundle (slot 9, "./misc/item.cfg") found by the
// table's path. The bundle's bytes are shared by every table and never
// written: the table gets a terminated copy, so a file whose last line has
// no line end keeps its last character. A file that neither source has
// leaves the table without text, and its Parse fails.
void SReadItemTableText(STabConfigHelper* table);
void SReadItemTableText(SIniConfigHelper* table);

// Whether an item table file is there: the pack manager's Exists in
// loose-file mode, otherwise the item bundle holds the path.
bool SItemTableExists(const char* path);

// An item table class: the tab or INI table whose ReadFile is the one
// above. Table classes of the item tables derive from SItemTabTable or
// SItemIniTable (or use them as they are for plain tables).
template <class Base>
class SItemTableOf : public Base {
public:
    using Base::Base;
    void ReadFile() override { SReadItemTableText(this); }

protected:
    ~SItemTableOf() override = default;
};

using SItemTabTable = SItemTableOf<STabConfigHelper>;
using SItemIniTable = SItemTableOf<SIniConfigHelper>;

// Declarations that make a given item table class (default: the plain one).
template <class Table = SItemTabTable>
class SItemTabCreatorOf : public STabConfigCreator {
public:
    using STabConfigCreator::STabConfigCreator;
    ILogicCfg* Create() override { return new (std::nothrow) Table(m_path, &GetSchema()); }
};

template <class Table = SItemIniTable>
class SItemIniCreatorOf : public SIniConfigCreator {
public:
    using SIniConfigCreator::SIniConfigCreator;
    ILogicCfg* Create() override { return new (std::nothrow) Table(m_path, &m_sections); }
};
