#pragma once
#include <cstdint>

// A per-thread "last error" value with the Windows numbers that callers and
// stored reports expect (the pack code adds 30000 to them).
namespace plat {

enum : uint32_t {
    kErrSuccess = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpenFiles = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrInvalidData = 13,
    kErrNoMoreFiles = 18,
    kErrWriteFault = 29,
    kErrReadFault = 30,
    kErrSharingViolation = 32,
    kErrHandleEof = 38,
    kErrNotSupported = 50,
    kErrFileExists = 80,
    kErrInvalidParameter = 87,
    kErrDiskFull = 112,
    kErrInsufficientBuffer = 122,
    kErrDirNotEmpty = 145,
    kErrAlreadyExists = 183,
};

uint32_t GetLastError();
void SetLastError(uint32_t code);

// The Windows number for an errno value (ENOENT -> 2, EACCES -> 5, ...).
uint32_t ErrorFromErrno(int err);

// SetLastError(ErrorFromErrno(errno)).
void SetLastErrorFromErrno();

} // namespace plat
