#pragma once
#include "base/locks.h"
#include "base/zenkar.h"
#include "pak/pack_archive.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The process-wide pack manager: it keeps the pack archives named by the
// pack list open and finds paths in them for the pack file object
// (pak/pakfile.h), answers whether a path exists at all or needs a newer
// version, and owns the background downloader when one runs.
//
// Failures are reported by result and by the thread's last error (30000
// plus a Windows code, see pak/pack_archive.h); nothing is logged.

// The pack list ("./paklist.txt") as read from disk.
struct SPakList {
    std::string m_strPakDir;        // [PakDir]: "./" form, no trailing "/"
    std::string m_strSeriesPrefix;  // [PakUpdateNamePerfix]
    std::string m_strVersionDir;    // [AutoDownload]: folder of the version files
    std::string m_strDownloadDir;   // [AutoDownloadDir]: where downloads go
    std::vector<std::string> m_paks;       // [Paks] lines as written
    std::vector<std::string> m_onlyInPak;  // [OnlyInPak] lines
    int32_t m_nLocal = 0;                  // [Local]
    // The first tag that was not found (the list was read up to it), or
    // empty when all seven were.
    std::string m_strMissingTag;
};

// Reads the pack list at `listPath` (matched the loose-file way). The seven
// tags are searched in their fixed order, each from the line after the
// previous value; a missing tag leaves it and every later field at its
// default. False only when the file cannot be read.
bool SReadPakList(const char* listPath, SPakList* list);
// The same over the text of a list file that lives at `listPath`.
void SParsePakList(const std::string& text, const char* listPath, SPakList* list);

// A pack that CheckPacks found damaged.
struct SPakCheckFailure {
    int32_t nCode = 0;
    std::string strPath;
};

// Open flags of Init.
enum : uint32_t {
    kPakMgrOpenRead = 0,
    kPakMgrOpenReadWrite = 1,
};

// Priority of RequestDownload: 1 queues behind earlier requests, anything
// else goes first.
constexpr int kPakDownloadAtBack = 1;

class IPakfileMgr : public IZenkar {
public:
    // 1 once the list was read and its packs opened (however many); 0 for a
    // null path or a list file that does not exist. `downloadAddress` may be
    // null or empty.
    virtual int Init(const char* listPath, uint32_t openFlags, const char* downloadAddress) = 0;
    // Stops the downloader and closes every pack. No member may be open.
    virtual void Shutdown() = 0;
    // Opens every pack that the list at `listPath` names and appends the
    // damaged ones ({0, pack path}); 1 when none is damaged.
    virtual int CheckPacks(const char* listPath, std::vector<SPakCheckFailure>* failures) = 0;
    // 1 when the version file of `path` names a version that no local copy
    // has (see pak/update_pack.h).
    virtual int NeedUpdate(const char* path) = 0;
    // 1 when the path can be found as a loose file, update pack or member.
    virtual int Exists(const char* path) = 0;
    // 1 when queued; 0 without a downloader or for an empty path.
    virtual int RequestDownload(const char* path, int priority) = 0;
    // The next 536-byte download event record, or null (always null
    // without a downloader). Valid until the next call.
    virtual const void* PopDownloadEvent() = 0;
    virtual void CancelDownload(const char* path) = 0;
    // -1 means no cap.
    virtual void SetDownloadSpeedCap(int32_t cap) = 0;
    // Appends to the pack-only list.
    virtual void AddOnlyInPak(const char* text) = 0;
    virtual int IsLocal() = 0;
};

// What the manager needs of its background downloader. The downloader is
// its own module; the manager only starts, feeds and stops it.
class IPakDownloader {
public:
    virtual ~IPakDownloader() = default;
    virtual int Request(const char* path, int atBack) = 0;
    virtual void Cancel(const char* path) = 0;
    virtual const void* PopEvent() = 0;
    virtual void SetSpeedCap(int32_t cap) = 0;
    // Stops the worker and waits for it.
    virtual void Stop() = 0;
};

// An archive member opened by FindInPacks. It keeps one shared hold on its
// archive's lock until CloseMember.
struct SPakMemberHold {
    SPakMember* pMember = nullptr;
    SPakArchive* pArchive = nullptr;
    // After a lookup that found no member: the first pack that lists the
    // path but could not open it (a damaged pack), as the error and why, the
    // pack named: "damaged pack (...) (in pack ./paks/a.spk)". 0 and empty
    // when no pack holds the path.
    uint32_t nDamageError = 0;
    std::string strDamage;
};

class SPakfileMgr final : public SZenkarObject<IPakfileMgr> {
public:
    SPakfileMgr();

    int Init(const char* listPath, uint32_t openFlags, const char* downloadAddress) override;
    void Shutdown() override;
    int CheckPacks(const char* listPath, std::vector<SPakCheckFailure>* failures) override;
    int NeedUpdate(const char* path) override;
    int Exists(const char* path) override;
    int RequestDownload(const char* path, int priority) override;
    const void* PopDownloadEvent() override;
    void CancelDownload(const char* path) override;
    void SetDownloadSpeedCap(int32_t cap) override;
    void AddOnlyInPak(const char* text) override;
    int IsLocal() override;

    // Looks `path` up in the series packs (in order), then in the listed
    // pack named `pakName` only, or without a name in every listed pack in
    // byte-wise order of their paths. With `out` the member is opened (with
    // its own file handle when `ownHandle` is set) and must be given back
    // with CloseMember; without, the archives are only asked whether they
    // hold the name. 1 when found. A pack that lists the path but cannot
    // open it is passed over as one that does not hold it; when no pack
    // serves the path, `out` then names the first such pack and the last
    // error is its damage instead of "not found".
    int FindInPacks(SPakMemberHold* out, const char* path, const char* pakName, int ownHandle);
    // Closes a member opened by FindInPacks and gives back its archive hold.
    void CloseMember(SPakMemberHold* hold);
    // 1 when one of the pack-only texts occurs in `path`. Letter case and
    // the kind of separator do not matter, as everywhere else in paths.
    int IsOnlyInPak(const char* path);

    // The texts read from the pack list.
    const std::string& GetPakDir() const { return m_strPakDir; }
    const std::string& GetVersionDir() const { return m_strVersionDir; }
    const std::string& GetDownloadDir() const { return m_strDownloadDir; }
    // Number of open series packs and listed packs.
    size_t GetSeriesCount() const { return m_series.size(); }
    size_t GetListedCount() const { return m_listed.size(); }
    bool HasDownloader() const { return m_pDownloader != nullptr; }

private:
    ~SPakfileMgr() override;

    struct PackEntry {
        SPakArchive* pArchive = nullptr;
        std::unique_ptr<SRWLock> lock;
    };
    struct SeriesPack {
        int32_t n = 0;
        std::string strPath;
        PackEntry entry;
    };

    void OpenPacks(const SPakList& list, const std::string& listPath);
    static void ReportNoPack(const SPakList& list, const std::string& listPath);
    int OpenPack(const std::string& path, PackEntry* entry);
    int SearchPack(PackEntry& entry, SPakMemberHold* out, const char* name, int ownHandle);
    static void ClosePack(PackEntry* entry);

    std::atomic<int32_t> m_bInitialised{0};
    uint32_t m_nOpenFlags = 0;
    std::vector<SeriesPack> m_series;
    std::map<std::string, PackEntry> m_listed;  // ordered byte-wise by path
    SRWLock m_lock;
    std::unique_ptr<IPakDownloader> m_pDownloader;
    std::string m_strPakDir;
    std::string m_strSeriesPrefix;
    std::string m_strVersionDir;
    std::string m_strDownloadDir;
    int32_t m_nLocal = 0;
    std::vector<std::string> m_onlyInPak;
};

// A new manager with a reference count of 1, not yet initialised.
IPakfileMgr* SCreatePakfileMgr();

// The process-wide pack manager used by the pack file object, the update
// packs and the downloader; null until the start-up publishes it. Setting
// takes no reference: the owner clears it before releasing the manager.
SPakfileMgr* SGetPakfileMgr();
void SSetPakfileMgr(IPakfileMgr* mgr);
