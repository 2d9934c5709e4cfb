/*
 * Keeps a per-thread last-error code and translates errno values into the program's own error
 * codes.
 */
#include "sys/last_error.h"

#include <cerrno>

namespace plat {
namespace {
// Each thread sees only the codes it set itself, starting from 0.
thread_local uint32_t t_lastError = 0;
}

uint32_t GetLastError() { return t_lastError; }
void SetLastError(uint32_t code) { t_lastError = code; }

uint32_t ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return kErrSuccess;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE: case ENFILE: return kErrTooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case EEXIST: return kErrFileExists;
    case EINVAL: return kErrInvalidParameter;
    case ENOSPC: return kErrDiskFull;
    case ENOTEMPTY: return kErrDirNotEmpty;
    case EBUSY: case ETXTBSY: return kErrSharingViolation;
    case ENOSYS: case EOPNOTSUPP: return kErrNotSupported;
    // A name that is too long is reported like a missing path.
    case ENAMETOOLONG: return kErrPathNotFound;
    // Any errno not listed becomes kErrInvalidParameter.
    default: return kErrInvalidParameter;
    }
}

void SetLastErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }

} // namespace plat
