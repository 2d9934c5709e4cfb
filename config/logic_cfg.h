#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/zenkar.h"

// Configuration tables of the game logic.
//
// Every table is registered with the manager under a short name, together
// with its declaration (an ILogicCfgCreator, a static object that knows the
// file and the columns) and a load stage. Consumers never keep a table: they
// hold a reader handle and ask it for the version it sees. A writer handle
// builds a fresh version of a table from its file and installs it while the
// readers keep working on the version they hold; each reader moves to the
// new version only when it syncs.
//
// Every reader holds its own reference on the version it sees, so a version
// stays alive for as long as any reader can still reach it, whatever order
// writers, readers and the manager release things in.

// Kind of a table object, so that the cell getters can check what they were
// handed without a virtual call.
enum ELogicCfgKind : int32_t {
    kLogicCfgOther = 0,
    kLogicCfgTab = 1,
    kLogicCfgIni = 2,
};

// One loaded version of one table.
class ILogicCfg : public IZenkar {
public:
    // Turns the text read by ReadFile into the table's cells. With a previous
    // version, cells of columns or keys that are not marked updatable are
    // taken from it. False when there is no text or it cannot be used.
    virtual bool Parse(ILogicCfg* previous) = 0;
    // Reads the table's file and keeps its text; a file that cannot be read
    // leaves no text, and Parse then fails.
    virtual void ReadFile() {}
    // Bytes held by the version's cells.
    virtual uint32_t GetMemSize() = 0;
    // True when ReadFile and Parse touch nothing but this version (and the
    // previous one): the manager may then run them on a worker thread while
    // other tables load. A table whose Parse reads other registered tables
    // answers false and is parsed in load order, once every table before it
    // is installed.
    virtual bool ParsesAlone() const { return true; }

    ELogicCfgKind GetCfgKind() const { return m_nCfgKind; }
    // Why the last ReadFile or Parse failed, naming the file (and for a
    // refused value its row and column); empty when nothing was noted. The
    // manager reports it with the table's name when the table stops a load.
    const std::string& GetFailure() const { return m_failure; }
    // The failure as the manager reports it: the note, or for a failure
    // that noted nothing the file it was read from (DescribeFile).
    std::string DescribeFailure() const
    {
        if (!m_failure.empty())
            return m_failure;
        const std::string file = DescribeFile();
        return file.empty() ? std::string() : file + ": the table could not be read or parsed";
    }
    // The one file the version reads, with where it lay when that was not a
    // loose file (" (in pack ./paks/a.spk)"); empty for a version without
    // one file.
    virtual std::string DescribeFile() const { return std::string(); }
    // Notes why reading or parsing failed (the first note of a failure is
    // the most precise: later ones do not replace it) and gives false, so a
    // parser can return it.
    bool NoteFailure(const std::string& text)
    {
        if (m_failure.empty())
            m_failure = text;
        return false;
    }

protected:
    explicit ILogicCfg(ELogicCfgKind kind = kLogicCfgOther) : m_nCfgKind(kind) {}
    ~ILogicCfg() override = default;

private:
    ELogicCfgKind m_nCfgKind;
    std::string m_failure;
};

// The declaration of one table. Not reference counted; declarations are
// static objects that outlive the manager.
class ILogicCfgCreator {
public:
    virtual ~ILogicCfgCreator() = default;
    // A new, empty version with reference count 1, or null.
    virtual ILogicCfg* Create() = 0;
};

// A consumer's view of one table.
class ILogicCfgReader : public IZenkar {
public:
    // The version this reader sees (null before the table's first load when
    // the reader was made earlier). Valid until the reader syncs or goes.
    virtual ILogicCfg* GetCfg() = 0;
    // True when the table's current version is not the one this reader sees.
    virtual bool HasChanged() = 0;
    // Moves to the table's current version when it differs.
    virtual void Sync() = 0;

protected:
    ~ILogicCfgReader() override = default;
};

// The reloading side of one table.
class ILogicCfgWriter : public IZenkar {
public:
    // Builds a new, empty version and has it read its file.
    virtual void Begin() = 0;
    // Parses the new version against the current one and installs it. False
    // when there is no new version or it does not parse (the table is then
    // left as it was).
    virtual bool Commit() = 0;
    // True when every live reader sees the current version.
    virtual bool AllSynced() = 0;
    // Frees the replaced version once every reader has moved. Always true.
    virtual bool ReleaseOld() = 0;
    // Puts the replaced version back as long as no reader has moved to the
    // committed one. False, with nothing changed, once one has.
    virtual bool Rollback() = 0;

protected:
    ~ILogicCfgWriter() override = default;
};

// Reload states of the updater's tables.
enum ECfgReloadState : int32_t {
    kCfgReloadNone = 0,       // the name is not in the reload set
    kCfgReloadPending = 1,    // waiting for the thread to load it
    kCfgReloadCommitted = 2,  // installed, readers are moving to it
    kCfgReloadFailed = 3,     // no writer, or the new version did not load
    kCfgReloadReleased = 4,   // every reader moved, the old version is freed
};

// Reloads a set of tables on a thread of its own (config/cfg_updater.h).
class ILogicCfgUpdater : public IZenkar {
public:
    // Starts reloading the named tables (empty names are skipped). False when
    // a reload runs, a name occurs twice, or the thread cannot be started.
    virtual bool Start(const std::vector<std::string>& names) = 0;
    // The state of a table of the reload set; kCfgReloadNone when absent.
    virtual int32_t GetState(const char* name) = 0;
    // True when every table of the set is committed (an empty set is).
    virtual bool AllCommitted() = 0;
    // The thread ends once every table is released.
    virtual void RequestFinish() = 0;
    virtual bool IsRunning() = 0;
    // The thread rolls back what it can and ends at its next pass.
    virtual void Cancel() = 0;
    // Empties the reload set; nothing while the thread runs.
    virtual void Reset() = 0;

protected:
    ~ILogicCfgUpdater() override = default;
};

// The registry of every table.
class ILogicCfgMgr : public IZenkar {
public:
    // False for a null name or creator, or a name already registered (the
    // existing entry stays as it was). Nothing is read yet.
    virtual bool Register(const char* name, ILogicCfgCreator* creator, int32_t stage) = 0;
    // Forgets the table and releases its current version. Handles that are
    // still alive keep what they see.
    virtual void Unregister(const char* name) = 0;
    // A new reader owned by the caller, or null for an unknown name.
    virtual ILogicCfgReader* GetReader(const char* name) = 0;
    // A new writer owned by the caller, or null for an unknown name.
    virtual ILogicCfgWriter* GetWriter(const char* name) = 0;
    // A new reload updater bound to this manager; with `reopenPackList` set
    // it reopens the pack list around a reload.
    virtual ILogicCfgUpdater* CreateUpdater(int32_t reopenPackList) = 0;
    // Loads every stage 1 table, then every stage 0 table, each pass in
    // registration order. Stops at the first failure, which is logged as the
    // table's name followed by " Cfg Load Failed". Tables that parse alone
    // are read and parsed ahead on worker threads (SSetCfgLoadThreads); the
    // versions are installed, and the other tables parsed, in load order on
    // the calling thread, so the outcome is that of the one-by-one load.
    virtual bool LoadAll() = 0;
    // Sum of GetMemSize of every current version.
    virtual uint64_t GetMemSize() = 0;
    // Drops the current version of every table. Readers keep the version
    // they see until they sync (they then see no table).
    virtual void ReleaseAll() = 0;

protected:
    ~ILogicCfgMgr() override = default;
};

// A new manager with reference count 1, or null.
ILogicCfgMgr* SCreateLogicCfgMgr();

// The process's manager: set by the configuration start-up, cleared at
// shutdown after ReleaseAll and Release.
extern ILogicCfgMgr* gLogicCfgMgr;

// Where the manager writes its " Cfg Load Failed" lines: the start-up points
// it at the game log. Null (the default) writes nothing.
using SCfgLogFn = void (*)(const char* line);
void SSetLogicCfgLog(SCfgLogFn fn);
SCfgLogFn SGetLogicCfgLog();

// Threads LoadAll parses on, the calling thread included: 0 (the default)
// takes the processors this process may run on, at most
// kCfgLoadMaxThreads; 1 parses every table inline, one after another.
constexpr int32_t kCfgLoadMaxThreads = 8;
void SSetCfgLoadThreads(int32_t threads);
// The number LoadAll will use (at least 1).
int32_t SGetCfgLoadThreads();

