/*
 * Serves the pack file object: Open picks a source in the order the pack manager's mode calls for
 * and records it in m_nKind, and every later call dispatches on that kind to the loose-file
 * helpers, the archive member functions or the update pack functions. m_bOpen gates each call.
 * m_pMgr and m_member tie an open member to the manager that must take it back, so Close has to
 * run before the object goes; the destructor sees to that. SReadWholePakfile builds on Open,
 * GetSize and Read, and turns failures into text with DescribeOpenFailure and DescribeSource.
 */
#include "pak/pakfile.h"

#include <new>

#include "pak/data_fault.h"
#include "pak/update_pack.h"
#include "sys/last_error.h"
#include "sys/loose_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

int SMakeLoosePath(const char* path, char* dest, size_t cap)
{
    // Null or zero-size input fails without touching the last error; only an overlong path sets
    // it.
    if (!path || !dest || cap == 0)
        return 0;
    // A path that does not fit is refused, not cut: the cut path could name
    // another file.
    if (std::strlen(path) >= cap) {
        plat::SetLastError(kPakErrInvalidArgument);
        return 0;
    }
    return SCopyPath(path, dest, cap);
}

int SLooseFileExists(const char* loosePath)
{
    return SPathExists(loosePath);
}

SPakfile::~SPakfile()
{
    Close();
}

int SPakfile::OpenLoose(const char* loosePath, uint32_t access, bool knownFile)
{
    // Only this path skips the folder check; a failed open here falls through to SOpenFile, which
    // sets the error the caller sees.
    if (knownFile) {
        // The file helper's open without its folder check (an fstat, a
        // system call as dear as the open itself); anything unexpected
        // takes the full path below.
        int mode = O_RDONLY;
        // Access 3 gives O_RDWR, 1 gives O_WRONLY, and 2 or 0 gives O_RDONLY.
        if ((access & kPakfileRead) && (access & kPakfileWrite))
            mode = O_RDWR;
        else if (access & kPakfileWrite)
            mode = O_WRONLY;
        const int fd = ::open(loosePath, mode | O_CLOEXEC);
        if (fd >= 0) {
            m_hFile = fd;
            m_nKind = kLoose;
            return 1;
        }
    }
    // Our access bits are the file helper's swapped: 2 reads, 1 writes.
    uint32_t flags = 0;
    if (access & kPakfileRead)
        flags |= kOpenRead;
    if (access & kPakfileWrite)
        flags |= kOpenWrite;
    SFileHandle h = SOpenFile(flags, loosePath);
    if (h == kInvalidFileHandle)
        return 0;
    m_hFile = h;
    m_nKind = kLoose;
    return 1;
}

int SPakfile::Open(const char* path, const char* pakName, uint32_t access, int ownHandle)
{
    if (!path || m_bOpen)
        return 0;
    // FindInPacks sets these only when it meets a damaged pack, so stale damage from an earlier
    // Open would otherwise be reported for this one.
    m_member.nDamageError = 0;
    m_member.strDamage.clear();
    char loose[kPathBufSize];
    if (!SMakeLoosePath(path, loose, sizeof loose))
        return 0;

    SPakfileMgr* mgr = SGetPakfileMgr();
    // Recorded before the lookup so that Close gives a member back to the manager that opened it,
    // even if the published manager changes meanwhile.
    m_pMgr = mgr;
    int opened = 0;
    if (!mgr) {
        opened = OpenLoose(loose, access);
    } else if (mgr->IsLocal()) {
        if (SLooseFileExists(loose)) {
            // A loose file that exists but will not open is an error of its
            // own; no other source stands in for it.
            opened = OpenLoose(loose, access);
        } else if (SOpenUpdatePack(loose, &m_pUpdatePack)) {
            m_nKind = kUpdatePack;
            opened = 1;
        } else if (mgr->FindInPacks(&m_member, loose, pakName, ownHandle)) {
            m_nKind = kMember;
            opened = 1;
        }
    } else {
        // The update pack's search reads the listing of the folder a loose
        // file at the top of a data folder is in; what it says of the file
        // spares the open a system call.
        bool looseIsFile = false;
        // The same call also tells whether the loose file was seen in a folder listing, which
        // spares OpenLoose a check later.
        if (SOpenUpdatePack(loose, &m_pUpdatePack, &looseIsFile)) {
            m_nKind = kUpdatePack;
            opened = 1;
        } else if (mgr->FindInPacks(&m_member, loose, pakName, ownHandle)) {
            m_nKind = kMember;
            opened = 1;
        } else if (mgr->IsOnlyInPak(loose)) {
            plat::SetLastError(m_member.nDamageError != 0 ? m_member.nDamageError : kPakErrNotFound);
        } else {
            opened = OpenLoose(loose, access, looseIsFile);
            // Without a loose file, a pack that holds the path damaged is
            // why it cannot be read.
            if (!opened && m_member.nDamageError != 0 && SIsMissingFileError(plat::GetLastError()))
                plat::SetLastError(m_member.nDamageError);
        }
    }
    // Resetting the kind makes a later Close or the destructor do nothing for this failed attempt.
    if (!opened) {
        m_nKind = kNone;
        m_pMgr = nullptr;
        return 0;
    }
    m_bOpen = 1;
    return 1;
}

int SPakfile::Create(const char* path, int overwrite)
{
    if (!path || m_bOpen)
        return 0;
    char loose[kPathBufSize];
    if (!SMakeLoosePath(path, loose, sizeof loose))
        return 0;
    char folder[kPathBufSize];
    // For "data/a/b.txt" the folder "data/a" is made when missing; a bare file name has an empty
    // parent and makes nothing.
    if (SGetParentDir(folder, loose, sizeof folder) && folder[0] && !SPathExists(folder)) {
        if (!SMakeDirs(folder, 0))
            return 0;
    }
    // Folders that exist under another letter case are used as they are.
    const std::string onDisk = plat::MapLoosePath(loose);
    // Without overwrite, O_EXCL turns an existing file into EEXIST, reported as kErrFileExists;
    // with it, O_TRUNC empties the file.
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    int fd = ::open(onDisk.c_str(), flags, 0644);
    if (fd < 0) {
        plat::SetLastError(errno == EEXIST ? plat::kErrFileExists : plat::ErrorFromErrno(errno));
        return 0;
    }
    struct stat st{};
    // Anything but a regular file, such as a device, is closed again and refused as access denied.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        plat::SetLastError(plat::kErrAccessDenied);
        return 0;
    }
    m_hFile = fd;
    m_nKind = kLoose;
    m_bOpen = 1;
    return 1;
}

// On a closed object only the fields are reset, so calling it again, as the destructor does,
// changes nothing.
void SPakfile::Close()
{
    switch (m_nKind) {
    case kLoose:
        SCloseFile(m_hFile);
        m_hFile = kInvalidFileHandle;
        break;
    case kMember:
        // The manager that opened the member takes it back.
        if (m_pMgr)
            m_pMgr->CloseMember(&m_member);
        break;
    case kUpdatePack:
        SCloseUpdatePack(m_pUpdatePack);
        m_pUpdatePack = nullptr;
        break;
    case kNone:
        break;
    }
    m_nKind = kNone;
    m_pMgr = nullptr;
    m_bOpen = 0;
}

namespace {

uint32_t SplitPosition(int64_t pos, int32_t* high)
{
    // A negative position is the helper's failure; `high` is then left as it was.
    if (pos < 0)
        return kPakfileInvalid;
    // Position 0x100000010 gives high 1 and returns 0x10.
    if (high)
        *high = static_cast<int32_t>(static_cast<uint64_t>(pos) >> 32);
    return static_cast<uint32_t>(pos);
}

} // namespace

uint32_t SPakfile::GetSize(int32_t* high)
{
    if (!m_bOpen)
        return kPakfileInvalid;
    switch (m_nKind) {
    case kLoose:
        return SplitPosition(SGetFileSize(m_hFile), high);
    case kMember:
        return SArcGetFileSize(m_member.pMember, high);
    case kUpdatePack:
        return SUpdatePackGetSize(m_pUpdatePack, high);
    default:
        return kPakfileInvalid;
    }
}

uint32_t SPakfile::Seek(int32_t distance, int32_t* high, uint32_t method)
{
    if (!m_bOpen)
        return kPakfileInvalid;
    switch (m_nKind) {
    case kLoose: {
        // Only the loose case checks the method here; larger values never reach the seek helper.
        if (method > kPakfileSeekEnd) {
            plat::SetLastError(plat::kErrInvalidParameter);
            return kPakfileInvalid;
        }
        // Without a high part the distance is a signed 32-bit value, so a
        // negative one moves backwards.
        int64_t move = high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                                   static_cast<uint32_t>(distance))
                            : static_cast<int64_t>(distance);
        // With high 1 and distance -16 the low part is taken unsigned, so the move is 0x1FFFFFFF0.
        return SplitPosition(SSeekFile(m_hFile, static_cast<int>(method), move), high);
    }
    case kMember:
        return SArcSeekMember(m_member.pMember, high, method, distance);
    case kUpdatePack:
        // Update pack positions are 32-bit here, so the high part is always 0.
        if (high)
            *high = 0;
        return SUpdatePackSeek(m_pUpdatePack, distance, method);
    default:
        return kPakfileInvalid;
    }
}

uint32_t SPakfile::Tell(int32_t* high)
{
    if (!m_bOpen)
        return kPakfileInvalid;
    switch (m_nKind) {
    case kLoose:
        return SplitPosition(STellFile(m_hFile), high);
    case kMember:
        return SArcTellMember(m_member.pMember, high);
    case kUpdatePack:
        return SUpdatePackTell(m_pUpdatePack, high);
    default:
        return kPakfileInvalid;
    }
}

int SPakfile::IsEof()
{
    if (!m_bOpen)
        return 1;
    if (m_nKind == kLoose)
        return SIsEof(m_hFile);
    int32_t posHigh = 0;
    int32_t sizeHigh = 0;
    const uint32_t pos = Tell(&posHigh);
    const uint32_t size = GetSize(&sizeHigh);
    // A size that cannot be read counts as the end, so a read loop stops.
    if (size == kPakfileInvalid)
        return 1;
    const uint64_t p = (static_cast<uint64_t>(static_cast<uint32_t>(posHigh)) << 32) | pos;
    const uint64_t s = (static_cast<uint64_t>(static_cast<uint32_t>(sizeHigh)) << 32) | size;
    // Position 100 in a 100-byte member gives 1; position 99 gives 0.
    return p >= s ? 1 : 0;
}

int SPakfile::Read(void* buffer, uint32_t length, uint32_t* countRead)
{
    // Zeroed first so that every failure, including a closed file, reports nothing read.
    if (countRead)
        *countRead = 0;
    if (!m_bOpen)
        return 0;
    switch (m_nKind) {
    case kLoose:
        return SReadFile(m_hFile, buffer, countRead, length);
    case kMember: {
        uint32_t got = 0;
        const int ok = SArcReadMember(m_member.pMember, buffer, &got, length);
        if (countRead)
            *countRead = got;
        return ok;
    }
    case kUpdatePack:
        return SUpdatePackRead(m_pUpdatePack, buffer, length, countRead);
    default:
        return 0;
    }
}

int SPakfile::Write(const void* buffer, uint32_t length, uint32_t* countWritten)
{
    if (countWritten)
        *countWritten = 0;
    // Members and update packs are read-only, so only a loose file is written; the others return
    // 0.
    if (!m_bOpen || m_nKind != kLoose)
        return 0;
    return SWriteFile(m_hFile, buffer, countWritten, length);
}

bool SReadWholePakfile(const char* path, const char* pakName, std::unique_ptr<char[]>* text, size_t* size)
{
    return SReadWholePakfile(path, pakName, text, size, nullptr);
}

bool SReadWholePakfile(const char* path, const char* pakName, std::unique_ptr<char[]>* text, size_t* size,
                       std::string* why, std::string* source)
{
    if (!path || !text || !size) {
        if (why)
            *why = "no path";
        return false;
    }
    SPakfile file;
    // An empty pack name counts as none; the member is opened with its own file handle.
    if (!file.Open(path, pakName && *pakName ? pakName : nullptr, kPakfileRead, 1)) {
        if (why)
            *why = file.DescribeOpenFailure(plat::GetLastError());
        return false;
    }
    // Where a read failure happened: a damaged pack is named with the file.
    auto failed = [&](const std::string& what) {
        if (why)
            *why = what + file.DescribeSource();
        return false;
    };
    int32_t high = 0;
    const uint32_t n = file.GetSize(&high);
    if (n == kPakfileInvalid)
        return failed("its size cannot be read: " + SDescribeReadError(plat::GetLastError()));
    // A nonzero high part means 4 GB or more, which a single 32-bit Read cannot take.
    if (high != 0)
        return failed("4 GB or larger");
    // One byte more for the NUL: a 10-byte file gets an 11-byte buffer with buf[10] = 0 and size
    // 10.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (!buf)
        return failed("out of memory");
    uint32_t got = 0;
    // An empty file skips Read; got stays 0, matches n, and the result is a buffer holding just
    // the NUL.
    if (n != 0 && !file.Read(buf.get(), n, &got))
        return failed(SDescribeReadError(plat::GetLastError()));
    if (got != n)
        return failed("shorter than its size (" + std::to_string(got) + " of " + std::to_string(n) + " bytes read)");
    buf[n] = '\0';
    if (source)
        *source = file.DescribeSource();
    *text = std::move(buf);
    *size = n;
    return true;
}

std::string SPakfile::DescribeOpenFailure(uint32_t error) const
{
    // The damage text is used only when the error still equals the stored damage error; any other
    // error left by Open, such as one from the loose open, gets the generic description.
    if (m_member.nDamageError != 0 && error == m_member.nDamageError)
        return m_member.strDamage;
    return SDescribeReadError(error);
}

std::string SPakfile::DescribeSource() const
{
    // The answer follows m_nKind, so it is empty once the file is closed; call it while the file
    // is still open.
    switch (m_nKind) {
    case kMember:
        return m_member.pArchive ? std::string(" (in pack ") + SArcGetArchivePath(m_member.pArchive) + ")"
                                 : std::string();
    case kUpdatePack:
        return " (in an update pack)";
    default:
        return std::string();
    }
}
