/*
 * Gives Windows-style path, file and folder calls on POSIX. Paths arrive with either separator and
 * are turned to '/'; a name that is not found as written is looked up under other letter cases
 * through the plat loose-path helpers, and failures are reported with plat::SetLastError in
 * Windows error numbers. File handles are plain descriptors. Deleting and copying trees look at
 * each entry with lstat or O_NOFOLLOW and remove a link itself rather than reach into its target.
 * Temporary names are made inside one private folder per process, created once on demand and
 * removed at normal exit by the process that made it.
 */
#include "base/file_utils.h"

#include "sys/last_error.h"
#include "sys/loose_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Windows numbers without a name in last_error.h.
constexpr uint32_t kErrNegativeSeek = 131;

// Both separators count because callers may still pass '\' paths.
bool IsSep(char c) { return c == '/' || c == '\\'; }

// Copies `s` with its terminator into `dst` when it fits in `cap` bytes.
bool CopyFitting(const std::string& s, char* dst, size_t cap)
{
    // The terminator counts: "ab" needs a capacity of 3.
    if (s.size() + 1 > cap)
        return false;
    std::memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

// Drops trailing "/" (but keeps a lone "/"), so that a path naming a link
// is never resolved through it by a trailing separator.
std::string StripTrailingSlashes(std::string p)
{
    // Example: "a//" becomes "a", while "/" stays "/".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The on-disk name of an existing entry, or the path as given (in "/" form)
// when nothing matches under any spelling.
std::string LooseExisting(const char* path)
{
    std::string resolved;
    if (plat::ResolveLoosePath(path, &resolved))
        return StripTrailingSlashes(resolved);
    return StripTrailingSlashes(plat::ToForwardSlashes(path));
}

// lstat, so a link to a folder is not taken for a real folder.
bool LstatOk(const std::string& p, struct stat* st) { return ::lstat(p.c_str(), st) == 0; }

bool IsRealDir(const std::string& p)
{
    struct stat st;
    return LstatOk(p, &st) && S_ISDIR(st.st_mode);
}

// Opens a folder for listing, refusing a symbolic link in its place; null
// with the last error set on failure.
DIR* OpenDirNoFollow(int dirfd, const char* path)
{
    // O_NOFOLLOW fails with ELOOP when the last part is a link, and O_DIRECTORY fails when it is
    // not a folder.
    int fd = ::openat(dirfd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        plat::SetLastErrorFromErrno();
        return nullptr;
    }
    // On success the DIR owns the descriptor and closedir closes it; on failure it has to be
    // closed here.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        plat::SetLastErrorFromErrno();
        ::close(fd);
    }
    return d;
}

// Reads every entry name of an open folder except "." and "..". False when
// reading the folder failed part way.
bool ReadNames(DIR* d, std::vector<std::string>* names)
{
    for (;;) {
        // readdir returns null both at the end and on error; only errno, reset before each call,
        // tells the two apart.
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e)
            return errno == 0;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names->push_back(e->d_name);
    }
}

// Deletes `name` relative to the folder `dirfd` without following links:
// the folder is opened with O_NOFOLLOW and emptied through its descriptor,
// so a link swapped in along the way cannot redirect the delete.
bool DeleteAt(int dirfd, const char* name)
{
    struct stat st;
    // A link is seen as itself, not its target, so it goes down the unlink path and its target is
    // untouched.
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        plat::SetLastErrorFromErrno();
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dirfd, name, 0) != 0) {
            plat::SetLastErrorFromErrno();
            return false;
        }
        return true;
    }
    DIR* d = OpenDirNoFollow(dirfd, name);
    if (!d)
        return false;
    std::vector<std::string> names;
    // Every name is read before anything is deleted, so the listing is not changed while it is
    // being read.
    bool complete = ReadNames(d, &names);
    if (!complete)
        plat::SetLastErrorFromErrno();
    // A child's failure is not checked here; it surfaces when removing the no longer empty folder
    // below fails. The recursion goes as deep as the tree.
    for (const std::string& n : names)
        DeleteAt(::dirfd(d), n.c_str());
    ::closedir(d);
    // A partly read folder is left in place, since unread entries may remain.
    if (!complete)
        return false;
    if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0) {
        plat::SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool DeleteTree(const std::string& path)
{
    if (path.empty()) {
        plat::SetLastError(plat::kErrPathNotFound);
        return false;
    }
    return DeleteAt(AT_FDCWD, path.c_str());
}

// Creates missing parents first by recursion ("a/b/c" tries "a/b", which tries "a"), and only when
// lstat of the parent fails with ENOENT or ENOTDIR. A parent's failure is not checked; the final
// mkdir reports it. With deleteFirst, a parent is only reached when it is missing, so nothing
// existing is deleted there.
int MakeDirsImpl(const std::string& p, bool deleteFirst)
{
    if (deleteFirst)
        DeleteTree(p);
    size_t slash = p.rfind('/');
    // slash > 0 keeps "/a" from trying to create the root.
    if (slash != std::string::npos && slash > 0) {
        std::string parent = p.substr(0, slash);
        struct stat st;
        if (!LstatOk(parent, &st) && (errno == ENOENT || errno == ENOTDIR))
            MakeDirsImpl(parent, deleteFirst);
    }
    // The mode is reduced by the process umask.
    if (::mkdir(p.c_str(), 0777) == 0)
        return 1;
    // Each failure becomes a Windows error number: an existing entry, a missing parent, or the
    // errno mapped.
    if (errno == EEXIST)
        plat::SetLastError(plat::kErrAlreadyExists);
    else if (errno == ENOENT)
        plat::SetLastError(plat::kErrPathNotFound);
    else
        plat::SetLastErrorFromErrno();
    return 0;
}

bool WriteAll(int fd, const char* p, size_t n)
{
    // write may take fewer bytes than asked; the rest is sent again, and an interrupted call is
    // retried.
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool CopyRegularFile(const std::string& src, const std::string& dst, bool overwrite)
{
    // O_NONBLOCK keeps opening a FIFO from hanging; the flag is cleared before reading. A link as
    // source fails with ELOOP, reported as access denied.
    int in = ::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        plat::SetLastError(errno == ELOOP ? plat::kErrAccessDenied : plat::ErrorFromErrno(errno));
        return false;
    }
    struct stat sst;
    // Only regular files are copied; devices and FIFOs are refused.
    if (::fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
        plat::SetLastError(plat::kErrAccessDenied);
        ::close(in);
        return false;
    }
    // Copying a file onto itself would empty it before it is read.
    struct stat dstSt;
    // stat follows links, so a destination that is a link to the source is caught too.
    if (::stat(dst.c_str(), &dstSt) == 0 && dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) {
        plat::SetLastError(plat::kErrSharingViolation);
        ::close(in);
        return false;
    }
    // Without overwrite, O_EXCL fails on any existing destination. A new file starts at 0600 and
    // gets the source's mode only after a successful copy.
    int outFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    int out = ::open(dst.c_str(), outFlags, 0600);
    if (out < 0 && errno == ELOOP && overwrite) {
        // The destination is a link: replace the link, never write through it.
        if (::unlink(dst.c_str()) == 0)
            out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (out < 0) {
        plat::SetLastErrorFromErrno();
        ::close(in);
        return false;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            plat::SetLastError(plat::kErrReadFault);
            ok = false;
            break;
        }
        if (r == 0)
            break;
        if (!WriteAll(out, buf, static_cast<size_t>(r))) {
            plat::SetLastErrorFromErrno();
            ok = false;
            break;
        }
    }
    // Mode and times are copied on success only; their own failures are not checked.
    if (ok) {
        ::fchmod(out, sst.st_mode & 07777);
        struct timespec times[2] = {sst.st_atim, sst.st_mtim};
        ::futimens(out, times);
    }
    // A failing close counts as a failed copy, since write errors can be reported only then.
    if (::close(out) != 0 && ok) {
        plat::SetLastErrorFromErrno();
        ok = false;
    }
    ::close(in);
    if (!ok)
        ::unlink(dst.c_str());  // no half-copied file is left behind
    return ok;
}

bool CopyLink(const std::string& src, const std::string& dst, bool overwrite)
{
    // readlink does not add a NUL; a result filling the whole buffer may be cut short, so the
    // buffer doubles (4096, 8192, ...) until the target fits with room to spare.
    std::vector<char> target(4096);
    for (;;) {
        ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
        if (n < 0) {
            plat::SetLastErrorFromErrno();
            return false;
        }
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    std::string to(target.begin(), target.end());
    struct stat st;
    if (LstatOk(dst, &st)) {
        if (!overwrite) {
            plat::SetLastError(plat::kErrFileExists);
            return false;
        }
        // An existing folder in the way is deleted as a tree, anything else unlinked.
        if (S_ISDIR(st.st_mode) ? !DeleteTree(dst) : ::unlink(dst.c_str()) != 0) {
            plat::SetLastErrorFromErrno();
            return false;
        }
    }
    // The target text is copied as is, so a relative target resolves from the new link's place.
    if (::symlink(to.c_str(), dst.c_str()) != 0) {
        plat::SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// True when `inner` is `outer` or lies inside it, after resolving links and
// "." / ".." in the parts that exist.
bool IsSameOrInside(const std::string& outer, const std::string& inner)
{
    std::error_code ec;
    std::filesystem::path o = std::filesystem::weakly_canonical(outer, ec);
    if (ec)
        return false;
    std::filesystem::path i = std::filesystem::weakly_canonical(inner, ec);
    if (ec)
        return false;
    // Trailing '/' is dropped, and the prefix ends in '/', so "/a/bc" does not count as inside
    // "/a/b", while "/a/b/c" does.
    std::string os = o.string(), is = i.string();
    while (os.size() > 1 && os.back() == '/')
        os.pop_back();
    while (is.size() > 1 && is.back() == '/')
        is.pop_back();
    if (is == os)
        return true;
    std::string prefix = os == "/" ? os : os + "/";
    return is.compare(0, prefix.size(), prefix) == 0;
}

void CollectName(const char* name, void* names)
{
    static_cast<std::vector<std::string>*>(names)->push_back(name);
}

// `dir`/`name` with one "/" between them.
std::string ChildPath(const std::string& dir, const std::string& name)
{
    // Room for both parts, one added '/' and the NUL; listed names never begin with a separator,
    // so at most one character is added.
    std::vector<char> path(dir.size() + name.size() + 2);
    std::memcpy(path.data(), dir.c_str(), dir.size() + 1);
    SJoinPath(name.c_str(), path.data(), path.size());
    return path.data();
}

// Dispatches on the entry's own type from lstat: links are recreated as links, regular files
// copied, folders copied entry by entry, and anything else refused.
bool CopyEntry(const std::string& src, const std::string& dst, bool overwrite)
{
    struct stat st;
    if (!LstatOk(src, &st))
        return CopyRegularFile(src, dst, overwrite);  // reports the missing source
    if (S_ISLNK(st.st_mode))
        return CopyLink(src, dst, overwrite);
    if (S_ISREG(st.st_mode))
        return CopyRegularFile(src, dst, overwrite);
    if (!S_ISDIR(st.st_mode)) {
        plat::SetLastError(plat::kErrNotSupported);
        return false;
    }
    // A folder copied into itself or below itself would keep finding its own new copies.
    if (IsSameOrInside(src, dst)) {
        plat::SetLastError(plat::kErrInvalidParameter);
        return false;
    }
    // With overwrite an existing destination folder is deleted first. The result is not checked
    // here; IsRealDir below decides.
    MakeDirsImpl(dst, overwrite);
    if (!IsRealDir(dst)) {
        // Missing, a file, or a link: never copy into what a link points to.
        plat::SetLastError(plat::kErrPathNotFound);
        return false;
    }
    std::vector<std::string> names;
    // A failed listing or a failed child sets the result to false, but every name that was read is
    // still copied.
    bool ok = SForEachFile(src.c_str(), CollectName, &names) != 0;
    for (const std::string& n : names) {
        if (!CopyEntry(ChildPath(src, n), ChildPath(dst, n), overwrite))
            ok = false;
    }
    return ok;
}

// This process's private folder for temporary files, made on first use and
// removed when the process exits normally.
class PrivateTempDir {
public:
    // call_once makes one mkdtemp even when threads race; when it fails the path stays empty and
    // is not tried again.
    const std::string& Get()
    {
        std::call_once(m_once, [this] {
            const char* base = std::getenv("TMPDIR");
            std::string tmpl = (base && *base) ? base : "/tmp";
            tmpl = StripTrailingSlashes(tmpl) + "/zk-XXXXXX";
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            if (::mkdtemp(buf.data())) {  // mode 0700
                m_path = buf.data();
                // A forked child inherits this object; recording the creator's pid keeps the
                // child's exit from deleting the parent's folder.
                m_owner = ::getpid();
            }
        });
        return m_path;
    }
    // Runs during static destruction, so only a normal exit removes the folder.
    ~PrivateTempDir()
    {
        if (!m_path.empty() && m_owner == ::getpid())
            DeleteTree(m_path);
    }

private:
    std::once_flag m_once;
    std::string m_path;
    pid_t m_owner = 0;
};

PrivateTempDir& TempFolder()
{
    static PrivateTempDir dir;
    return dir;
}

} // namespace

// ---------------------------------------------------------------- paths

void SToSlashes(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text == '\\')
            *text = '/';
}

int SCopyPath(const char* src, char* dst, size_t cap)
{
    if (!src || !dst || cap == 0)
        return 0;
    // Copies at most cap - 1 characters and cuts the rest: "abcdef" with cap 4 gives "abc".
    // memmove lets src and dst overlap.
    size_t n = ::strnlen(src, cap - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
    SToSlashes(dst);
    return 1;
}

int SJoinPath(const char* name, char* dir, size_t cap)
{
    // An empty dir gives 0. When the result does not fit, dir is left as it was.
    if (!name || !dir || !*dir)
        return 0;
    std::string joined = SJoinPath(std::string(dir), std::string(name));
    return CopyFitting(joined, dir, cap) ? 1 : 0;
}

std::string SJoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return dir;
    std::string out = dir;
    // Exactly one separator joins the parts: "a/" + "/b" and "a" + "b" both give "a/b". An empty
    // name yields "a/".
    if (!name.empty() && IsSep(name[0])) {
        if (IsSep(out.back()))
            out.pop_back();
    } else if (!IsSep(out.back())) {
        out.push_back('/');
    }
    out += name;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

int SGetDirPart(char* dst, const char* path, size_t cap)
{
    if (!dst || !path)
        return 0;
    std::string p = path;
    size_t slash = p.find_last_of("/\\");
    // The part keeps its trailing separator: "x\y.txt" gives "x/", and a bare name gives "./".
    std::string part = slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
    if (!CopyFitting(part, dst, cap))
        return 0;
    SToSlashes(dst);
    return 1;
}

int SGetParentDir(char* dst, const char* path, size_t cap)
{
    if (!dst || !path)
        return 0;
    std::string p = path;
    // Without a trailing separator and with no answer for a bare name: "a/b" gives "a", and "/a"
    // gives an empty string.
    size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos)
        return 0;
    if (!CopyFitting(p.substr(0, slash), dst, cap))
        return 0;
    SToSlashes(dst);
    return 1;
}

int SMakeTempName(char* buf, const char* prefix, size_t cap)
{
    if (!buf || cap == 0)
        return 0;
    buf[0] = '\0';
    std::string pre = prefix ? prefix : "";
    // A separator in the prefix would put the file outside the private folder.
    if (pre.find_first_of("/\\") != std::string::npos) {
        plat::SetLastError(plat::kErrInvalidParameter);
        return 0;
    }
    const std::string& folder = TempFolder().Get();
    if (folder.empty()) {
        plat::SetLastError(plat::kErrPathNotFound);
        return 0;
    }
    std::string tmpl = folder + "/" + pre + "XXXXXX.tmp";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // The capacity is checked before mkstemps, so no file is created for a name that cannot be
    // returned.
    if (name.size() > cap) {
        plat::SetLastError(plat::kErrInsufficientBuffer);
        return 0;
    }
    // The 4 is the ".tmp" suffix after the six replaced characters. The file is created empty and
    // closed; only its name is returned, and the file stays.
    int fd = ::mkstemps(name.data(), 4);  // mode 0600, never an existing name
    if (fd < 0) {
        plat::SetLastErrorFromErrno();
        return 0;
    }
    ::close(fd);
    std::memcpy(buf, name.data(), name.size());
    SToSlashes(buf);
    return 1;
}

int SPathExists(const char* path)
{
    if (!path)
        return 0;
    std::string norm = plat::ToForwardSlashes(path);
    if (norm.empty())
        return 0;
    struct stat st;
    // Success of lstat counts, so a link whose target is gone still exists.
    if (::lstat(norm.c_str(), &st) == 0)
        return 1;
    // Errors other than ENOENT or ENOTDIR, such as EACCES, count as existing.
    if (errno != ENOENT && errno != ENOTDIR)
        return 1;
    std::string resolved;
    return plat::ResolveLoosePath(norm, &resolved) ? 1 : 0;
}

// ---------------------------------------------------------------- files

SFileHandle SOpenFile(uint32_t flags, const char* path)
{
    if (!path)
        return kInvalidFileHandle;
    int mode;
    // Neither read nor write opens read-only; truncation applies only with write.
    if ((flags & kOpenRead) && (flags & kOpenWrite))
        mode = O_RDWR;
    else if (flags & kOpenWrite)
        mode = O_WRONLY;
    else
        mode = O_RDONLY;
    if ((flags & kOpenWrite) && (flags & kOpenTruncate))
        mode |= O_TRUNC;
    // The name as written first; only a name that is not there is looked
    // for under other letter cases.
    const std::string norm = plat::ToForwardSlashes(path);
    int fd = norm.empty() ? -1 : ::open(norm.c_str(), mode | O_CLOEXEC);
    if (fd < 0 && (norm.empty() || errno == ENOENT || errno == ENOTDIR)) {
        std::string real;
        // The result of the case-insensitive lookup decides: a match is opened, and a missing file
        // or missing folder gives its own error.
        switch (plat::LookUpLoosePath(norm, &real)) {
        case plat::LooseLookup::kFound:
            fd = ::open(real.c_str(), mode | O_CLOEXEC);
            break;
        case plat::LooseLookup::kMissingFile:
            plat::SetLastError(plat::kErrFileNotFound);
            return kInvalidFileHandle;
        case plat::LooseLookup::kMissingFolder:
            plat::SetLastError(plat::kErrPathNotFound);
            return kInvalidFileHandle;
        }
    }
    if (fd < 0) {
        plat::SetLastError(errno == EISDIR ? plat::kErrAccessDenied : plat::ErrorFromErrno(errno));
        return kInvalidFileHandle;
    }
    struct stat st;
    // POSIX opens a folder read-only without complaint, so folders are refused here as Windows
    // refuses them.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        plat::SetLastError(plat::kErrAccessDenied);
        return kInvalidFileHandle;
    }
    return fd;
}

SFileHandle SCreateFile(const char* path)
{
    if (!path)
        return kInvalidFileHandle;
    // The name is mapped to its on-disk spelling first, so an existing file under another case is
    // truncated rather than a second one made; the mode is reduced by the umask.
    std::string real = plat::MapLoosePath(path);
    int fd = ::open(real.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            plat::SetLastError(plat::kErrPathNotFound);
        else if (errno == EISDIR)
            plat::SetLastError(plat::kErrAccessDenied);
        else
            plat::SetLastErrorFromErrno();
        return kInvalidFileHandle;
    }
    return fd;
}

int SCloseFile(SFileHandle h)
{
    if (h == kInvalidFileHandle)
        return 0;
    if (::close(static_cast<int>(h)) != 0) {
        plat::SetLastErrorFromErrno();
        return 0;
    }
    return 1;
}

namespace {

// EBADF on a descriptor that is open means it lacks the access asked for:
// that is denied access (kErrAccessDenied), the same answer a folder read as
// a file gets, rather than an invalid handle.
void SetIoError(int fd)
{
    // fcntl fails on a closed descriptor, so that case keeps its own errno mapping.
    if (errno == EBADF && ::fcntl(fd, F_GETFL) != -1)
        plat::SetLastError(plat::kErrAccessDenied);
    else if (errno == EISDIR)
        plat::SetLastError(plat::kErrAccessDenied);
    else
        plat::SetLastErrorFromErrno();
}

} // namespace

// Reads until toRead bytes or end of file; a short count at the end still returns 1. On an error
// *count stays 0 even when bytes were read before it.
int SReadFile(SFileHandle h, void* buf, uint32_t* count, uint32_t toRead)
{
    if (count)
        *count = 0;
    if (h == kInvalidFileHandle || !buf)
        return 0;
    int fd = static_cast<int>(h);
    char* p = static_cast<char*>(buf);
    uint32_t done = 0;
    while (done < toRead) {
        ssize_t r = ::read(fd, p + done, toRead - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            SetIoError(fd);
            return 0;
        }
        if (r == 0)
            break;
        done += static_cast<uint32_t>(r);
    }
    if (count)
        *count = done;
    return 1;
}

// Writes until all bytes are taken, retrying interrupted calls; on an error *count stays 0.
int SWriteFile(SFileHandle h, const void* buf, uint32_t* count, uint32_t toWrite)
{
    if (count)
        *count = 0;
    if (h == kInvalidFileHandle || !buf)
        return 0;
    int fd = static_cast<int>(h);
    const char* p = static_cast<const char*>(buf);
    uint32_t done = 0;
    while (done < toWrite) {
        ssize_t w = ::write(fd, p + done, toWrite - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            SetIoError(fd);
            return 0;
        }
        done += static_cast<uint32_t>(w);
    }
    if (count)
        *count = done;
    return 1;
}

int64_t SSeekFile(SFileHandle h, int origin, int64_t offset)
{
    if (h == kInvalidFileHandle)
        return -1;
    int whence;
    // Origins 0, 1 and 2 are start, current position and end; anything else is refused.
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default:
        plat::SetLastError(plat::kErrInvalidParameter);
        return -1;
    }
    off_t pos = ::lseek(static_cast<int>(h), static_cast<off_t>(offset), whence);
    if (pos < 0) {
        // lseek gives EINVAL, for example, when the offset would land before the start.
        plat::SetLastError(errno == EINVAL ? kErrNegativeSeek : plat::ErrorFromErrno(errno));
        return -1;
    }
    return static_cast<int64_t>(pos);
}

int64_t STellFile(SFileHandle h)
{
    if (h == kInvalidFileHandle)
        return -1;
    off_t pos = ::lseek(static_cast<int>(h), 0, SEEK_CUR);
    if (pos < 0) {
        plat::SetLastErrorFromErrno();
        return -1;
    }
    return static_cast<int64_t>(pos);
}

int64_t SGetFileSize(SFileHandle h)
{
    if (h == kInvalidFileHandle)
        return -1;
    struct stat st;
    if (::fstat(static_cast<int>(h), &st) != 0) {
        plat::SetLastErrorFromErrno();
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

int SIsEof(SFileHandle h)
{
    int64_t size = SGetFileSize(h);
    int64_t pos = STellFile(h);
    // A handle whose size or position cannot be read counts as at the end, and so does a position
    // past the size.
    if (size < 0 || pos < 0)
        return 1;
    return pos < size ? 0 : 1;
}

// ---------------------------------------------------------------- folders

int SMakeDirs(const char* path, int deleteFirst)
{
    if (!path)
        return 0;
    // "/" stays "/" after stripping, so its mkdir fails as already existing.
    std::string p = StripTrailingSlashes(plat::MapLoosePath(path));
    if (p.empty())
        return 0;
    return MakeDirsImpl(p, deleteFirst != 0);
}

int SDeletePath(const char* path)
{
    if (!path)
        return 0;
    // Works on the on-disk spelling; a link is removed itself, not its target.
    return DeleteTree(LooseExisting(path)) ? 1 : 0;
}

int SCopyFileOrDir(const char* src, const char* dst, int overwrite)
{
    if (!src || !dst)
        return 0;
    // The source must exist under some spelling; the destination is only mapped, as it may not
    // exist yet.
    std::string from = LooseExisting(src);
    std::string to = StripTrailingSlashes(plat::MapLoosePath(dst));
    if (from.empty() || to.empty())
        return 0;
    return CopyEntry(from, to, overwrite != 0) ? 1 : 0;
}

int SForEachFile(const char* dir, SForEachFileCallback fn, void* context)
{
    if (!dir || !fn)
        return 0;
    // Wraps the C callback and its context into the std::function form.
    return SForEachFile(dir, [fn, context](const char* name) { fn(name, context); });
}

int SForEachFile(const char* dir, const std::function<void(const char* name)>& fn)
{
    if (!dir || !fn)
        return 0;
    std::string real = LooseExisting(dir);
    // An empty name lists the working folder. opendir follows links, unlike the delete and copy
    // walks.
    DIR* d = ::opendir(real.empty() ? "." : real.c_str());
    if (!d) {
        plat::SetLastError(errno == ENOENT ? plat::kErrPathNotFound : plat::ErrorFromErrno(errno));
        return 0;
    }
    // The whole listing is read before the first call, so a callback that
    // adds or removes entries does not change what the walk visits.
    std::vector<std::string> names;
    const bool complete = ReadNames(d, &names);
    if (!complete)
        plat::SetLastErrorFromErrno();
    ::closedir(d);
    for (std::string& name : names) {
        // Names are handed over in '/' form.
        for (char& c : name)
            if (c == '\\')
                c = '/';
        fn(name.c_str());
    }
    // A partly read listing returns 0, yet the callback has already run for each name that was
    // read.
    return complete ? 1 : 0;
}
