#include "pak/update_pack.h"

#include "base/byte_order.h"
#include "base/crc32.h"
#include "pak/tab_file.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"
#include "sys/last_error.h"
#include "sys/loose_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Appends the decimal form of `v` at `out`; the end of what was written.
char* PutDecimal(char* out, uint32_t v)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// "DIR/I_A_B.EXT" for the hashes of `path`; 0 when it does not fit. Built
// by hand: the update pack's name is made on every open.
int BuildHashedName(const char* dir, const char* path, const char* ext, char* dest, size_t cap)
{
    uint32_t h[3];
    if (!dest || cap == 0 || !SGetPackPathHashes(path, h))
        return 0;
    // "/" + three numbers of at most 10 digits + "_" "_" "." + NUL.
    char tail[3 * 10 + 4];
    char* end = tail;
    *end++ = '/';
    end = PutDecimal(end, h[0]);
    *end++ = '_';
    end = PutDecimal(end, h[1]);
    *end++ = '_';
    end = PutDecimal(end, h[2]);
    *end++ = '.';
    const size_t dirLen = std::strlen(dir), tailLen = static_cast<size_t>(end - tail), extLen = std::strlen(ext);
    if (dirLen + tailLen + extLen >= cap) {
        dest[0] = '\0';
        return 0;
    }
    std::memcpy(dest, dir, dirLen);
    std::memcpy(dest + dirLen, tail, tailLen);
    std::memcpy(dest + dirLen + tailLen, ext, extLen + 1);
    return 1;
}

// The size of the data before the trailer, or -1 when the file's size
// cannot be read or is too small to hold a trailer.
int64_t DataEnd(SUpdatePack* pack)
{
    const int64_t size = SGetFileSize(pack->hFile);
    if (size < static_cast<int64_t>(kUpdatePackTrailerSize)) {
        if (size >= 0)
            plat::SetLastError(kPakErrBadArchive);
        return -1;
    }
    return size - kUpdatePackTrailerSize;
}

// Unsigned decimal of a cell ("%u"): digits after optional blanks; 0
// without any.
uint32_t ParseUnsigned(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    uint64_t v = 0;
    bool any = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + static_cast<uint32_t>(*text - '0');
        v &= 0xFFFFFFFFu;
        any = true;
    }
    return any ? static_cast<uint32_t>(v) : 0;
}

// "a.b.c.d" into four numbers; all four or none.
void ParseVersion(const char* text, uint32_t out[4])
{
    int v[4] = {0, 0, 0, 0};
    char tail = 0;
    if (std::sscanf(text, "%d.%d.%d.%d%c", &v[0], &v[1], &v[2], &v[3], &tail) >= 4) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint32_t>(v[i]);
    }
}

// The first folders that were not there at the last look: for those the
// working directory's listing is asked first (one stat call while it stays
// the same) rather than the folder itself.
class AbsentFolders {
public:
    bool Contains(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_folders.count(folder) != 0;
    }
    void Note(const std::string& folder, bool absent)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!absent) {
            m_folders.erase(folder);
            return;
        }
        if (m_folders.size() >= 256)
            m_folders.clear();
        m_folders.insert(folder);
    }

private:
    std::mutex m_mutex;
    std::unordered_set<std::string> m_folders;
};

AbsentFolders& Absent()
{
    static AbsentFolders* folders = new AbsentFolders;  // used until the very end
    return *folders;
}

// The on-disk name of the update pack file `name` ("FOLDER/I_A_B.ssk"), its
// letter case matched the loose-file way. Asked on every open of a data file,
// so it answers from the cached folder listings: a stat of FOLDER (and of the
// working directory when FOLDER is not there under that spelling) instead of
// a scan. False with "file not found" or "path not found" set.
// With `sibling` (a name in FOLDER as spelled in `name`), `siblingIsFile`
// tells from that same listing whether it is a regular file.
bool FindUpdatePackFile(const char* name, std::string* onDisk, const std::string* sibling = nullptr,
                        bool* siblingIsFile = nullptr)
{
    const char* slash = std::strchr(name, '/');
    if (!slash || slash == name || !slash[1]) {
        plat::SetLastError(plat::kErrPathNotFound);
        return false;
    }
    // Reused between calls: this runs on every open.
    thread_local std::string folder, file, found;
    folder.assign(name, static_cast<size_t>(slash - name));
    file.assign(slash + 1);
    bool isFolder = false;
    if (Absent().Contains(folder)) {
        if (!plat::FindInFolderNoCase("", folder, &found)) {
            plat::SetLastError(plat::kErrPathNotFound);
            return false;
        }
        Absent().Note(folder, false);
    }
    if (!plat::FindInFolderNoCase(folder, file, &found, &isFolder, sibling, siblingIsFile)) {
        if (isFolder) {
            plat::SetLastError(plat::kErrFileNotFound);
            return false;
        }
        // The folder may be there under another letter case.
        std::string spelled;
        if (!plat::FindInFolderNoCase("", folder, &spelled) || spelled == folder) {
            Absent().Note(folder, true);
            plat::SetLastError(plat::kErrPathNotFound);
            return false;
        }
        Absent().Note(folder, false);
        if (!plat::FindInFolderNoCase(spelled, file, &found, &isFolder)) {
            plat::SetLastError(isFolder ? plat::kErrFileNotFound : plat::kErrPathNotFound);
            return false;
        }
        folder = spelled;
    }
    *onDisk = folder + "/" + found;
    return true;
}

} // namespace

int SGetPackPathHashes(const char* path, uint32_t hashes[3])
{
    if (!path || !*path || !hashes)
        return 0;
    char norm[kPathBufSize];
    if (!SNormalizePath(norm, sizeof norm, path, 0))
        return 0;
    hashes[0] = SPakHashIndex(norm);
    hashes[1] = SPakHashNameA(norm);
    hashes[2] = SPakHashNameB(norm);
    return 1;
}

int SGetFirstFolder(char* dest, const char* path, size_t cap)
{
    if (!dest || cap < 2 || !path)
        return 0;
    size_t n = 0;
    for (size_t i = 0; path[i] && n < kPathBufSize - 1;) {
        const char c = path[i];
        if (c == '.') {
            // A "." and whatever follows it are dropped.
            i += path[i + 1] ? 2 : 1;
            continue;
        }
        if (c == '/' || c == '\\')
            break;
        if (n + 1 >= cap) {
            dest[0] = '\0';
            return 0;
        }
        dest[n++] = c;
        ++i;
    }
    if (n == 0)
        dest[n++] = '.';
    dest[n] = '\0';
    return 1;
}

int SGetUpdatePackPath(const char* path, char* dest, size_t cap)
{
    char folder[kPathBufSize];
    if (!SGetFirstFolder(folder, path, sizeof folder))
        return 0;
    return BuildHashedName(folder, path, "ssk", dest, cap);
}

int SUpdatePackExists(const char* path)
{
    char name[kPathBufSize];
    std::string onDisk;
    if (!SGetUpdatePackPath(path, name, sizeof name) || !FindUpdatePackFile(name, &onDisk))
        return 0;
    return 1;
}

int SOpenUpdatePack(const char* path, SUpdatePack** pack)
{
    return SOpenUpdatePack(path, pack, nullptr);
}

int SOpenUpdatePack(const char* path, SUpdatePack** pack, bool* looseIsFile)
{
    if (looseIsFile)
        *looseIsFile = false;
    if (!pack)
        return 0;
    *pack = nullptr;
    char name[kPathBufSize];
    std::string onDisk;
    if (!SGetUpdatePackPath(path, name, sizeof name))
        return 0;
    // `path` is "FOLDER/NAME" exactly when it starts with the pack's folder
    // as spelled there and has no further separator: the listing read for
    // the pack then also knows the loose file.
    thread_local std::string sibling;
    const char* const slash = std::strchr(name, '/');
    const size_t folderLen = slash ? static_cast<size_t>(slash - name) : 0;
    const bool sameFolder = looseIsFile && slash && std::strncmp(path, name, folderLen + 1) == 0 &&
                            path[folderLen + 1] && !std::strchr(path + folderLen + 1, '/');
    if (sameFolder)
        sibling.assign(path + folderLen + 1);
    if (!FindUpdatePackFile(name, &onDisk, sameFolder ? &sibling : nullptr, looseIsFile))
        return 0;
    if (looseIsFile)
        *looseIsFile = false;
    SFileHandle h = SOpenFile(kOpenRead, onDisk.c_str());
    if (h == kInvalidFileHandle)
        return 0;
    auto refuse = [&](uint32_t code) {
        SCloseFile(h);
        plat::SetLastError(code);
        return 0;
    };
    const int64_t size = SGetFileSize(h);
    if (size < static_cast<int64_t>(kUpdatePackTrailerSize) || size >= 0xFFFFFFFFll)
        return refuse(kPakErrBadArchive);
    uint8_t trailer[kUpdatePackTrailerSize];
    uint32_t got = 0;
    if (SSeekFile(h, 0, size - kUpdatePackTrailerSize) < 0 || !SReadFile(h, trailer, &got, sizeof trailer) ||
        got != sizeof trailer)
        return refuse(kPakErrBadArchive);
    const uint32_t dataSize = LoadLe32(trailer + 20);
    if (LoadLe32(trailer) != kUpdatePackMagic || dataSize != static_cast<uint64_t>(size) - kUpdatePackTrailerSize)
        return refuse(kPakErrBadArchive);
    if (SSeekFile(h, 0, 0) != 0)
        return refuse(kPakErrBadArchive);

    auto* p = new SUpdatePack;
    p->hFile = h;
    std::memcpy(p->trailer, trailer, sizeof trailer);
    p->nDataSize = dataSize;
    p->nCrc = LoadLe32(trailer + 28);
    *pack = p;
    return 1;
}

void SCloseUpdatePack(SUpdatePack* pack)
{
    if (!pack)
        return;
    SCloseFile(pack->hFile);
    delete pack;
}

uint32_t SUpdatePackGetSize(SUpdatePack* pack, int32_t* high)
{
    if (!pack)
        return kPakfileInvalid;
    const int64_t end = DataEnd(pack);
    if (end < 0)
        return kPakfileInvalid;
    if (high)
        *high = 0;
    return static_cast<uint32_t>(end);
}

uint32_t SUpdatePackSeek(SUpdatePack* pack, int32_t distance, uint32_t method)
{
    if (!pack)
        return kPakfileInvalid;
    int64_t base;
    switch (method) {
    case kPakfileSeekSet:
        base = 0;
        break;
    case kPakfileSeekCur:
        base = STellFile(pack->hFile);
        break;
    case kPakfileSeekEnd:
        base = DataEnd(pack);
        break;
    default:
        plat::SetLastError(plat::kErrInvalidParameter);
        return kPakfileInvalid;
    }
    if (base < 0)
        return kPakfileInvalid;
    const int64_t pos = SSeekFile(pack->hFile, 0, base + distance);
    if (pos < 0 || pos >= 0xFFFFFFFFll)
        return kPakfileInvalid;
    return static_cast<uint32_t>(pos);
}

uint32_t SUpdatePackTell(SUpdatePack* pack, int32_t* high)
{
    if (!pack)
        return kPakfileInvalid;
    const int64_t pos = STellFile(pack->hFile);
    if (pos < 0 || pos >= 0xFFFFFFFFll)
        return kPakfileInvalid;
    if (high)
        *high = 0;
    return static_cast<uint32_t>(pos);
}

int SUpdatePackRead(SUpdatePack* pack, void* buffer, uint32_t length, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (!pack)
        return 0;
    const int64_t end = DataEnd(pack);
    const int64_t pos = STellFile(pack->hFile);
    if (end < 0 || pos < 0)
        return 0;
    if (pos >= end)
        return 1;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(length, end - pos));
    return SReadFile(pack->hFile, buffer, countRead, n);
}

int SInstallUpdatePack(const char* path, const char* sourceFile)
{
    // The copy goes to a fresh, unpredictable name beside the update pack and
    // is renamed over it once it is complete and on disk, so nobody ever sees
    // it half-written; a reader that has the old pack open reads it to its end.
    char name[kPathBufSize];
    char folder[kPathBufSize];
    if (!path || !sourceFile || !SGetUpdatePackPath(path, name, sizeof name) ||
        !SGetFirstFolder(folder, path, sizeof folder))
        return 0;
    // The first update pack of a folder: the folder may not exist yet.
    SMakeDirs(folder, 0);
    // Land where the readers look: a folder that exists under another case
    // is used as it is.
    const std::string target = plat::MapLoosePath(name);

    const int in = ::open(sourceFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (in < 0)
        return 0;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return 0;
    }
    std::string tmp = target + ".XXXXXX";
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return 0;
    }
    bool ok = true;
    std::vector<uint8_t> buf(64 * 1024);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < r;) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(r - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return 0;
    }
    // The next open must see the new pack even where the folder's time
    // stamp did not move.
    plat::ForgetFolderListings();
    return 1;
}

int SUpdatePackVerifyCrc(SUpdatePack* pack)
{
    if (!pack || pack->nCrc == 0)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t total = 0;
    std::vector<uint8_t> piece(8191);
    for (;;) {
        uint32_t got = 0;
        if (!SUpdatePackRead(pack, piece.data(), static_cast<uint32_t>(piece.size()), &got) || got == 0)
            break;
        SCrc32Update(piece.data(), got, &crc);
        total += got;
    }
    return total != 0 && total == pack->nDataSize && ~crc == pack->nCrc ? 1 : 0;
}

int SGetVersionFilePath(const char* path, SPakfileMgr* mgr, char* dest, size_t cap)
{
    if (!path || !*path || !mgr || !dest)
        return 0;
    // Without a version folder there are no version files; the name would
    // otherwise point at the file system's root.
    if (mgr->GetVersionDir().empty())
        return 0;
    return BuildHashedName(mgr->GetVersionDir().c_str(), path, "shw", dest, cap);
}

int SReadVersionRow(const char* path, SPakfileMgr* mgr, SVersionRow* row)
{
    if (!row)
        return 0;
    *row = SVersionRow();
    char name[kPathBufSize];
    if (!SGetVersionFilePath(path, mgr, name, sizeof name))
        return 0;
    STabFile table;
    if (!table.Load(name))
        return 0;
    char cell[kPathBufSize];
    if (table.GetString(1, 1, cell, sizeof cell))
        row->strRemoteName = cell;
    if (table.GetString(1, 2, cell, sizeof cell))
        row->nCrc = ParseUnsigned(cell);
    if (table.GetString(1, 3, cell, sizeof cell))
        ParseVersion(cell, row->version);
    if (table.GetString(1, 4, cell, sizeof cell))
        row->strRemoteFolder = cell;
    return 1;
}

int SReadVersionFileInfo(SVersionFileInfo* info, const char* path)
{
    if (!info)
        return 0;
    SVersionRow row;
    if (!SReadVersionRow(path, SGetPakfileMgr(), &row))
        return 0;
    info->strRemoteName = row.strRemoteName;
    info->strRemoteFolder = row.strRemoteFolder;
    info->bPacked = 1;
    return 1;
}

void SMoveUpdatePackFromPackFolder(const char* path)
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    char folder[kPathBufSize];
    char target[kPathBufSize];
    char source[kPathBufSize];
    if (!mgr || !SGetFirstFolder(folder, path, sizeof folder) || !SGetUpdatePackPath(path, target, sizeof target) ||
        !BuildHashedName(mgr->GetPakDir().c_str(), path, "ssk", source, sizeof source))
        return;
    std::string from;
    if (!plat::ResolveLoosePath(source, &from))
        return;
    SMakeDirs(folder, 0);
    const std::string to = plat::MapLoosePath(target);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // Another file system: copy, then drop the original.
        if (SCopyFileOrDir(from.c_str(), to.c_str(), 1))
            SDeletePath(from.c_str());
    }
    plat::ForgetFolderListings();
}
