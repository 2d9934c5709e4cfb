#include "base/crc32.h"

#include <zlib.h>

#include "sys/last_error.h"
#include "sys/loose_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The file is read in pieces of this size.
constexpr size_t kFilePiece = 1023;

// Opens an existing file for reading; -1 with the last error set.
int OpenForReading(const char* path)
{
    std::string onDisk;
    if (!plat::ResolveLoosePath(path, &onDisk)) {
        plat::SetLastError(plat::kErrFileNotFound);
        return -1;
    }
    int fd = ::open(onDisk.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        plat::SetLastErrorFromErrno();
    return fd;
}

} // namespace

void SCrc32Update(const void* data, size_t length, uint32_t* crc)
{
    if (!crc || (!data && length))
        return;
    // zlib's crc32 complements on the way in and out; the register kept here
    // is the raw one, so undo both. Lengths beyond uInt go in pieces.
    const auto* p = static_cast<const Bytef*>(data);
    uLong c = static_cast<uLong>(~*crc & 0xFFFFFFFFu);
    while (length > 0) {
        const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        c = crc32(c, p, piece);
        p += piece;
        length -= piece;
    }
    *crc = ~static_cast<uint32_t>(c);
}

bool SCrc32File(const char* path, uint32_t* result)
{
    if (!result)
        return false;
    *result = 0;
    if (!path || !*path) {
        plat::SetLastError(plat::kErrInvalidParameter);
        return false;
    }
    int fd = OpenForReading(path);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size == 0) {
        ::close(fd);
        return true;
    }
    unsigned char piece[kFilePiece];
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t total = 0;
    for (;;) {
        ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        SCrc32Update(piece, static_cast<size_t>(got), &crc);
        total += static_cast<uint64_t>(got);
    }
    ::close(fd);
    if (total != size)
        return false;
    *result = ~crc;
    return true;
}
