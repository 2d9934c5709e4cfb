#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/cfg_family.h"
#include "config/logic_cfg.h"

// The configuration side of the logic's start-up: the client's version
// numbers, the manager, the start-up bundles, and every table registered
// under its name and stage in one fixed order, then loaded (stage 1 first).
//
// The order is part of the client's vocabulary: the modules find their
// tables by these names, and the load order decides which table a failing
// start-up names. It is one ordered list (SCfgStartupList); an entry
// without a declaration (no module of the client declares that table)
// stays in the list for its place and is not registered.

// ---------------------------------------------------------------- version

// The four numbers of section "Version" of "./version.ini", sent in the
// login request; 0 when not given.
struct SLogicVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t build = 0;
};
const SLogicVersion& SGetLogicVersion();
// Reads the numbers ("MajorVersion", "MinorVersion", "RevisionVersion",
// "BuildVersion"); a missing key gives 0, a file that cannot be read leaves
// all four 0. A missing file is said in the configuration log (on standard
// error while none is set).
void SReadLogicVersion(const char* path = "./version.ini");

// ---------------------------------------------------------------- the list

struct SCfgStartupEntry {
    // The table's name, or a family's name form ("MSpawn_%d").
    const char* name = nullptr;
    int32_t stage = 0;
    // A single table's declaration.
    ILogicCfgCreator* creator = nullptr;
    // A family: its numbers, file form, how a number is found to have its
    // file (every number has one when `always`), and whether the first
    // number without one ends the family.
    bool family = false;
    ECfgFamilyRule rule = ECfgFamilyRule::kOpens;
    bool always = false;
    bool stopAtGap = false;
    const char* pathForm = nullptr;
    int32_t first = 0;
    int32_t last = 0;
    int32_t bundleSlot = -1;
    // The name and path take the number and a second number 0 ("PlayerLv%d%d").
    bool withSubNumber = false;
    // The owning module's registration of the entry: a family's numbers, and
    // the tables the module registers together with them (a shop family's
    // list table, the run of item templates).
    bool (*registrar)(ILogicCfgMgr* mgr) = nullptr;
    // The table is registered by the registrar of a neighbouring entry of
    // its group; the entry itself registers nothing.
    bool grouped = false;

    bool IsFamily() const { return family; }
    // No declaration: the entry is skipped.
    bool IsPending() const
    {
        if (registrar != nullptr || grouped)
            return false;
        return IsFamily() || creator == nullptr;
    }
};

// Every table of the client in registration order.
std::span<const SCfgStartupEntry> SCfgStartupList();

// The entry of a single table or a family (by its name form); null when
// the list has none.
const SCfgStartupEntry* SFindCfgStartupEntry(const char* name);
// True when the list names the table but no declaration comes with it.
bool SIsCfgPending(const char* name);

// Registers one entry with the manager: a single table by its declaration,
// an entry with a registrar through it (every chosen number of a family and
// the tables of its group). A pending or grouped entry registers nothing
// and succeeds; a refused name fails.
bool SRegisterCfgEntry(ILogicCfgMgr* mgr, const SCfgStartupEntry& entry);
// Registers the entries in order; false at the first refusal.
bool SRegisterCfgList(ILogicCfgMgr* mgr, std::span<const SCfgStartupEntry> list);

// ---------------------------------------------------------------- start-up

// Work of a higher layer run at its place in the start-up, after the
// version file; a hook left null skips it (the client wiring fills the cast
// action ids itself, before the whole start-up).
struct SLogicCfgStartupHooks {
    // Fills the world objects' table of cast action ids.
    void (*initCastActionIds)() = nullptr;
};
void SSetLogicCfgStartupHooks(const SLogicCfgStartupHooks& hooks);

// The whole configuration start-up: version file, cast action ids, a new
// manager (false when one exists already or it cannot be made), the
// start-up bundles, the registration of the list and LoadAll. False at the
// first step that fails; what was made stays for SReleaseLogicCfg.
bool SInitLogicCfg();
// The same over another list (tests).
bool SInitLogicCfgWith(std::span<const SCfgStartupEntry> list);
// At shutdown: frees every bundle, releases every table and the manager
// and clears the global pointer.
void SReleaseLogicCfg();
