#include "pak/pak_manager.h"

#include "base/file_utils.h"
#include "pak/data_fault.h"
#include "pak/pak_downloader.h"
#include "pak/pakfile.h"
#include "pak/update_pack.h"
#include "sys/last_error.h"
#include "sys/loose_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<SPakfileMgr*> g_pakfileMgr{nullptr};

// Lines of the list are read into a 512-byte buffer, so a line (with its
// LF) of more than 511 bytes cannot be read whole; the list ends there.
constexpr size_t kListLineBuffer = 512;

// The lines of a list file with their line ends, as a reader with a
// 512-byte line buffer would get them: it stops at a line too long for the
// buffer. A NUL ends the text of its line.
std::vector<std::string> SplitListLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        if (end - pos > kListLineBuffer - 1)
            break;
        std::string line = text.substr(pos, end - pos);
        size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        lines.push_back(std::move(line));
        pos = end;
    }
    return lines;
}

// Drops up to two trailing CR or LF characters.
std::string StripLineEnd(std::string s)
{
    for (int i = 0; i < 2 && !s.empty() && (s.back() == '\r' || s.back() == '\n'); ++i)
        s.pop_back();
    return s;
}

// The C library's decimal conversion, clamped to 32 bits.
int32_t ParseDecimal(const std::string& s)
{
    errno = 0;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void ReportPackFailure(const std::string& path, uint32_t error, const std::string& more = std::string())
{
    SReportDataFault("Cannot open pack " + path + ": " + SDescribeReadError(error) + more);
    plat::SetLastError(error);
}

bool IsPackDamage(uint32_t code)
{
    return code == kPakErrNotSupported || code == kPakErrBadArchive;
}

// The manager lock held shared for one scope.
class SharedHold {
public:
    explicit SharedHold(SRWLock& lock) : m_lock(lock), m_bHeld(lock.EnterShared() != 0) {}
    ~SharedHold()
    {
        if (m_bHeld)
            m_lock.Leave();
    }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

private:
    SRWLock& m_lock;
    bool m_bHeld;
};

std::string SeriesPackPath(const std::string& pakDir, const std::string& prefix, int32_t n)
{
    return pakDir + "/" + prefix + std::to_string(n) + ".spk";
}

// The background downloader is made here and nowhere else: when the pack
// list names a download folder and an address was given. A downloader whose
// start fails is kept all the same; it never runs, so its requests wait and
// no event comes.
std::unique_ptr<IPakDownloader> CreatePakDownloader(const std::string& downloadDir, const std::string& address)
{
    auto downloader = std::make_unique<SPakDownloader>();
    downloader->Init(downloadDir.c_str(), address.c_str());
    return downloader;
}

// After a member of `archive` failed to open: unless the archive simply
// does not hold `name`, it is damaged, and the first such pack of a lookup
// is noted in `out` with why. A pack whose tables list the name but whose
// block entry holds no file was cut short (the block table is its last part)
// or garbled. The last error is left as the open set it.
void NoteDamage(SPakArchive* archive, const char* name, SPakMemberHold* out)
{
    const uint32_t error = plat::GetLastError();
    if (out->nDamageError != 0)
        return;
    if (error == kPakErrNotFound) {
        if (!SArcHasMember(archive, name)) {
            plat::SetLastError(error);
            return;
        }
        out->nDamageError = kPakErrTruncatedTable;
        out->strDamage = "damaged pack (it lists the file, but the file's block entry holds none: cut short or "
                         "garbled?)";
    } else {
        out->nDamageError = error;
        out->strDamage = SDescribeReadError(error);
    }
    out->strDamage += std::string(" (in pack ") + SArcGetArchivePath(archive) + ")";
    plat::SetLastError(error);
}

} // namespace

// ---------------------------------------------------------------- pack list

void SParsePakList(const std::string& text, const char* listPath, SPakList* list)
{
    *list = SPakList();
    const std::vector<std::string> lines = SplitListLines(text);
    size_t next = 0;

    // Searches for the tag from the current line on; the line holding it is
    // consumed.
    auto findTag = [&](const char* tag) {
        while (next < lines.size()) {
            if (lines[next++].find(tag) != std::string::npos)
                return true;
        }
        list->m_strMissingTag = tag;
        return false;
    };
    auto takeLine = [&](std::string* out) {
        if (next >= lines.size())
            return false;
        *out = lines[next++];
        return true;
    };
    auto takeList = [&](std::vector<std::string>* out) {
        std::string line;
        while (takeLine(&line)) {
            line = StripLineEnd(line);
            if (line.empty())
                break;
            out->push_back(line);
        }
    };

    std::string line;
    if (!findTag("[PakDir]") || !takeLine(&line))
        return;
    // A list line is below 512 bytes, so the normalised form always fits.
    char dir[kListLineBuffer + 8];
    SNormalizePath(dir, sizeof dir, line.c_str(), 1);
    list->m_strPakDir = dir;
    if (listPath) {
        std::string lp = plat::ToForwardSlashes(listPath);
        size_t slash = lp.rfind('/');
        if (slash != std::string::npos && lp.substr(0, slash) != ".")
            list->m_strPakDir = lp.substr(0, slash) + "/" + dir;
    }

    if (!findTag("[PakUpdateNamePerfix]") || !takeLine(&line))
        return;
    list->m_strSeriesPrefix = StripLineEnd(line);
    if (!findTag("[AutoDownload]") || !takeLine(&line))
        return;
    list->m_strVersionDir = StripLineEnd(line);
    if (!findTag("[AutoDownloadDir]") || !takeLine(&line))
        return;
    list->m_strDownloadDir = StripLineEnd(line);
    if (!findTag("[Paks]"))
        return;
    takeList(&list->m_paks);
    if (!findTag("[Local]") || !takeLine(&line))
        return;
    list->m_nLocal = ParseDecimal(StripLineEnd(line));
    if (!findTag("[OnlyInPak]"))
        return;
    takeList(&list->m_onlyInPak);
}

bool SReadPakList(const char* listPath, SPakList* list)
{
    *list = SPakList();
    if (!listPath)
        return false;
    SFileHandle h = SOpenFile(kOpenRead, listPath);
    if (h == kInvalidFileHandle)
        return false;
    std::string text;
    char buf[4096];
    for (;;) {
        uint32_t got = 0;
        if (!SReadFile(h, buf, &got, sizeof buf)) {
            SCloseFile(h);
            return false;
        }
        if (got == 0)
            break;
        text.append(buf, got);
    }
    SCloseFile(h);
    SParsePakList(text, listPath, list);
    return true;
}

// ---------------------------------------------------------------- manager

SPakfileMgr::SPakfileMgr() = default;

SPakfileMgr::~SPakfileMgr()
{
    Shutdown();
}

IPakfileMgr* SCreatePakfileMgr()
{
    return new SPakfileMgr();
}

SPakfileMgr* SGetPakfileMgr()
{
    return g_pakfileMgr.load(std::memory_order_acquire);
}

void SSetPakfileMgr(IPakfileMgr* mgr)
{
    g_pakfileMgr.store(dynamic_cast<SPakfileMgr*>(mgr), std::memory_order_release);
}

int SPakfileMgr::Init(const char* listPath, uint32_t openFlags, const char* downloadAddress)
{
    if (!listPath) {
        plat::SetLastError(kPakErrInvalidArgument);
        return 0;
    }
    if (m_bInitialised.load())
        Shutdown();
    m_nOpenFlags = openFlags;

    char norm[kPathBufSize];
    if (!SNormalizePath(norm, sizeof norm, listPath, 0)) {
        plat::SetLastError(kPakErrInvalidArgument);
        return 0;
    }
    if (!SPathExists(norm)) {
        SReportDataFault(std::string("Cannot read the pack list ") + norm + ": not found");
        plat::SetLastError(plat::kErrFileNotFound);
        return 0;
    }

    m_nLocal = 0;
    SPakList list;
    if (!SReadPakList(norm, &list)) {
        // A list that is there but cannot be read names no packs: without
        // them nothing of the game's data could be found.
        const uint32_t error = plat::GetLastError();
        SReportDataFault(std::string("Cannot read the pack list ") + norm + ": " + SDescribeReadError(error));
        plat::SetLastError(error);
        return 0;
    }
    m_strPakDir = list.m_strPakDir;
    m_strSeriesPrefix = list.m_strSeriesPrefix;
    m_strVersionDir = list.m_strVersionDir;
    m_strDownloadDir = list.m_strDownloadDir;
    m_nLocal = list.m_nLocal;
    m_onlyInPak = list.m_onlyInPak;
    OpenPacks(list, norm);
    if (m_series.empty() && m_listed.empty() && m_nLocal == 0)
        ReportNoPack(list, norm);

    m_lock.Init();
    m_pDownloader.reset();
    m_bInitialised.store(1);

    if (downloadAddress && *downloadAddress && !m_strDownloadDir.empty())
        m_pDownloader = CreatePakDownloader(m_strDownloadDir, downloadAddress);
    return 1;
}

int SPakfileMgr::OpenPack(const std::string& path, PackEntry* entry)
{
    if (m_nOpenFlags == kPakMgrOpenReadWrite) {
        if (path.empty()) {
            plat::SetLastError(kPakErrInvalidArgument);
            return 0;
        }
        if (!SPathExists(path.c_str())) {
            plat::SetLastError(kPakErrNotFound);
            return 0;
        }
    }
    SPakArchive* archive = nullptr;
    uint32_t mode = m_nOpenFlags == kPakMgrOpenReadWrite ? kPakOpenReadWrite : kPakOpenRead;
    if (!SArcOpenArchive(mode, path.c_str(), &archive))
        return 0;
    entry->pArchive = archive;
    entry->lock = std::make_unique<SRWLock>();
    entry->lock->Init();
    return 1;
}

void SPakfileMgr::ReportNoPack(const SPakList& list, const std::string& listPath)
{
    // Outside local mode the game's data comes from the packs alone: a list
    // that opens none leaves every table "not found", so the list is named.
    std::string why;
    const bool readUpToPaks = list.m_strMissingTag.empty() || list.m_strMissingTag == "[Local]" ||
                              list.m_strMissingTag == "[OnlyInPak]";
    if (!readUpToPaks)
        why = "it has no " + list.m_strMissingTag + " line (garbled?), so nothing after it is read";
    else if (list.m_paks.empty())
        why = "it lists none";
    else
        why = "none of the packs it lists opens";
    SReportDataFault("The pack list " + listPath + " opens no pack: " + why);
}

void SPakfileMgr::OpenPacks(const SPakList& list, const std::string& listPath)
{
    // A list without a pack folder names no packs; the series would
    // otherwise be looked for at the root of the file system.
    if (m_strPakDir.empty())
        return;
    for (int32_t n = 0;; ++n) {
        SeriesPack pack;
        pack.n = n;
        pack.strPath = SeriesPackPath(m_strPakDir, m_strSeriesPrefix, n);
        if (!OpenPack(pack.strPath, &pack.entry)) {
            // The first number without a pack ends the series; one that is
            // there but will not open is damaged.
            const uint32_t error = plat::GetLastError();
            if (!SIsMissingFileError(error))
                ReportPackFailure(pack.strPath, error);
            break;
        }
        m_series.push_back(std::move(pack));
    }
    for (const std::string& name : list.m_paks) {
        PackEntry entry;
        std::string path = m_strPakDir + "/" + name;
        if (!OpenPack(path, &entry)) {
            // The client goes on without it (its files are looked for in
            // the other packs), but what it held will be missing. A pack
            // that is not there may be misspelt in the list.
            const uint32_t error = plat::GetLastError();
            ReportPackFailure(path, error,
                              SIsMissingFileError(error) ? " (named in the pack list " + listPath + ")" : "");
            continue;
        }
        auto it = m_listed.find(path);
        if (it != m_listed.end()) {
            // A pack listed twice: the later open replaces the earlier one.
            ClosePack(&it->second);
            it->second = std::move(entry);
        } else {
            m_listed.emplace(std::move(path), std::move(entry));
        }
    }
}

void SPakfileMgr::ClosePack(PackEntry* entry)
{
    if (entry->pArchive)
        SArcCloseArchive(entry->pArchive);
    entry->pArchive = nullptr;
    entry->lock.reset();
}

void SPakfileMgr::Shutdown()
{
    if (!m_bInitialised.load())
        return;
    if (m_pDownloader) {
        m_pDownloader->Stop();
        m_pDownloader.reset();
    }
    for (SeriesPack& p : m_series)
        ClosePack(&p.entry);
    m_series.clear();
    for (auto& kv : m_listed)
        ClosePack(&kv.second);
    m_listed.clear();
    m_bInitialised.store(0);
}

int SPakfileMgr::SearchPack(PackEntry& entry, SPakMemberHold* out, const char* name, int ownHandle)
{
    SRWLock& lock = *entry.lock;
    const bool held = lock.EnterShared() != 0;
    int found;
    if (out) {
        SPakMember* member = nullptr;
        found = SArcOpenMember(entry.pArchive, name, &member, ownHandle);
        if (found) {
            // This hold belongs to the open member until CloseMember.
            lock.EnterShared();
            out->pMember = member;
            out->pArchive = entry.pArchive;
        } else {
            NoteDamage(entry.pArchive, name, out);
        }
    } else {
        found = SArcHasMember(entry.pArchive, name);
    }
    if (held)
        lock.Leave();
    return found;
}

int SPakfileMgr::FindInPacks(SPakMemberHold* out, const char* path, const char* pakName, int ownHandle)
{
    if (!m_bInitialised.load() || !path) {
        plat::SetLastError(kPakErrInvalidArgument);
        return 0;
    }
    char name[kPathBufSize];
    if (!SNormalizePath(name, sizeof name, path, 0)) {
        plat::SetLastError(kPakErrInvalidArgument);
        return 0;
    }
    if (out) {
        out->nDamageError = 0;
        out->strDamage.clear();
    }
    plat::SetLastError(kPakErrNotFound);
    SharedHold hold(m_lock);
    // Not found anywhere: a pack that lists the path but is damaged is what
    // the caller must be told of.
    auto notFound = [out]() {
        plat::SetLastError(out && out->nDamageError != 0 ? out->nDamageError : kPakErrNotFound);
        return 0;
    };
    for (SeriesPack& p : m_series) {
        if (SearchPack(p.entry, out, name, ownHandle))
            return 1;
    }
    if (pakName) {
        char key[kPathBufSize];
        if (!SNormalizePath(key, sizeof key, pakName, 0)) {
            plat::SetLastError(kPakErrInvalidArgument);
            return 0;
        }
        auto it = m_listed.find(key);
        if (it == m_listed.end())
            return notFound();
        return SearchPack(it->second, out, name, ownHandle) ? 1 : notFound();
    }
    for (auto& kv : m_listed) {
        if (SearchPack(kv.second, out, name, ownHandle))
            return 1;
    }
    return notFound();
}

void SPakfileMgr::CloseMember(SPakMemberHold* hold)
{
    if (!hold || !hold->pMember)
        return;
    SArcCloseMember(hold->pMember);
    SPakArchive* archive = hold->pArchive;
    hold->pMember = nullptr;
    hold->pArchive = nullptr;

    SharedHold managerHold(m_lock);
    for (SeriesPack& p : m_series) {
        if (p.entry.pArchive == archive) {
            p.entry.lock->Leave();
            return;
        }
    }
    for (auto& kv : m_listed) {
        if (kv.second.pArchive == archive) {
            kv.second.lock->Leave();
            return;
        }
    }
}

int SPakfileMgr::IsOnlyInPak(const char* path)
{
    if (!path)
        return 0;
    // Paths name loose files the Windows way, so the pack-only texts are
    // matched as such: "Settings\x" is under "settings/".
    auto fold = [](char c) { return c == '\\' ? '/' : plat::AsciiLower(c); };
    const size_t len = std::strlen(path);
    for (const std::string& text : m_onlyInPak) {
        if (text.size() > len)
            continue;
        for (size_t at = 0; at + text.size() <= len; ++at) {
            size_t i = 0;
            while (i < text.size() && fold(path[at + i]) == fold(text[i]))
                ++i;
            if (i == text.size())
                return 1;
        }
    }
    return 0;
}

void SPakfileMgr::AddOnlyInPak(const char* text)
{
    if (text)
        m_onlyInPak.emplace_back(text);
}

int SPakfileMgr::IsLocal()
{
    return m_nLocal;
}

int SPakfileMgr::Exists(const char* path)
{
    if (!path || !*path)
        return 0;
    char loose[kPathBufSize];
    if (!SMakeLoosePath(path, loose, sizeof loose))
        return 0;
    if (IsLocal()) {
        if (SLooseFileExists(loose))
            return 1;
        if (SUpdatePackExists(loose))
            return 1;
        return FindInPacks(nullptr, loose, nullptr, 0);
    }
    if (FindInPacks(nullptr, loose, nullptr, 0))
        return 1;
    if (IsOnlyInPak(loose))
        return 0;
    if (SUpdatePackExists(loose))
        return 1;
    return SLooseFileExists(loose);
}

int SPakfileMgr::NeedUpdate(const char* path)
{
    if (!path)
        return 0;
    char loose[kPathBufSize];
    if (!SMakeLoosePath(path, loose, sizeof loose))
        return 0;
    // A loose file is never replaced.
    if (SLooseFileExists(loose))
        return 0;
    SVersionRow row;
    if (!SReadVersionRow(loose, this, &row))
        return 0;

    SUpdatePack* pack = nullptr;
    if (SOpenUpdatePack(loose, &pack)) {
        const bool current = pack->nCrc == row.nCrc;
        SCloseUpdatePack(pack);
        if (current)
            return 0;
    }

    SPakMemberHold member;
    if (!FindInPacks(&member, loose, nullptr, 1))
        return 1;
    SPakVersionRecord record;
    const int haveRecord = SArcGetMemberVersion(member.pMember, &record);
    CloseMember(&member);
    if (haveRecord && record.a == row.version[0] && record.b == row.version[1] &&
        record.c == row.version[2] && record.d == row.version[3])
        return 0;
    return 1;
}

int SPakfileMgr::CheckPacks(const char* listPath, std::vector<SPakCheckFailure>* failures)
{
    if (!listPath)
        return 0;
    char norm[kPathBufSize];
    if (!SNormalizePath(norm, sizeof norm, listPath, 0))
        return 0;
    SPakList list;
    SReadPakList(norm, &list);

    int sound = 1;
    auto check = [&](const std::string& path) {
        SPakArchive* archive = nullptr;
        if (SArcOpenArchive(kPakOpenRead, path.c_str(), &archive)) {
            SArcCloseArchive(archive);
            return;
        }
        if (IsPackDamage(plat::GetLastError())) {
            sound = 0;
            if (failures)
                failures->push_back({0, path});
        }
    };
    if (list.m_strPakDir.empty())
        return sound;
    for (int32_t n = 0;; ++n) {
        std::string path = SeriesPackPath(list.m_strPakDir, list.m_strSeriesPrefix, n);
        if (!SPathExists(path.c_str()))
            break;
        check(path);
    }
    for (const std::string& name : list.m_paks)
        check(list.m_strPakDir + "/" + name);
    return sound;
}

int SPakfileMgr::RequestDownload(const char* path, int priority)
{
    if (!m_pDownloader || !path || !*path)
        return 0;
    return m_pDownloader->Request(path, priority == kPakDownloadAtBack ? 1 : 0);
}

const void* SPakfileMgr::PopDownloadEvent()
{
    return m_pDownloader ? m_pDownloader->PopEvent() : nullptr;
}

void SPakfileMgr::CancelDownload(const char* path)
{
    if (m_pDownloader && NeedUpdate(path))
        m_pDownloader->Cancel(path);
}

void SPakfileMgr::SetDownloadSpeedCap(int32_t cap)
{
    if (m_pDownloader)
        m_pDownloader->SetSpeedCap(cap);
}
