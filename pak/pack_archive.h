#pragma once
#include <cstddef>
#include <cstdint>

// Pack archives (".spk"): one file holding many members, each found by the
// hashes of its path. The archive keeps its hash and block tables in memory
// once opened; members are read sector by sector, plain or enciphered.
//
// Every operation reports failure by its result and sets the thread's last
// error (plat::GetLastError) to 30000 plus a Windows error code, or passes on
// the Windows code of a failed file open (2 for a missing archive). Nothing
// is logged.

struct SPakArchive;
struct SPakMember;

// Last-error values set by the archive code.
enum : uint32_t {
    kPakErrNotFound = 30002,       // member not found, or its block holds none
    kPakErrNoMemory = 30008,
    kPakErrBadArchive = 30011,     // no header, a table past the end, or a
                                   // hash count that is not a power of two
    kPakErrNothingUnpacked = 30031,
    kPakErrShortRead = 30038,      // fewer bytes than asked
    kPakErrNotSupported = 30050,   // header size, version, sector size,
                                   // or member flags
    kPakErrInvalidArgument = 30087,
    kPakErrReadFailed = 31003,     // reading, deciphering or unpacking failed
    kPakErrTruncatedTable = 31392,
    kPakErrNoVersion = 35000,
};

// Block flags.
enum : uint32_t {
    kPakBlockExists = 0x80000000u,
    kPakBlockSectors = 0x00000200u,
    kPakBlockEncrypted = 0x00010000u,
    kPakBlockScrambled = 0x00100000u,
    kPakBlockUnsupported = 0x7FEEFDFFu,
};

// Access modes of SArcOpenArchive.
enum : uint32_t {
    kPakOpenRead = 1,
    kPakOpenReadWrite = 3,
};

// Failure value of the 32-bit position and size operations.
constexpr uint32_t kPakInvalidPosition = 0xFFFFFFFFu;

// The special member holding per-block CRCs, times, MD5s and versions.
constexpr const char* kPakAttributesName = "(attributes)";

// ---- Path hashes -----------------------------------------------------------

// The three 32-bit hashes under which a path is stored. The text is hashed
// exactly as passed, ASCII letters folded to upper case; callers normalise
// paths first (SNormalizePath).
uint32_t SPakHashIndex(const char* text);
uint32_t SPakHashNameA(const char* text);
uint32_t SPakHashNameB(const char* text);

struct SPathHashes {
    uint32_t index = 0;
    uint32_t nameA = 0;
    uint32_t nameB = 0;
};
SPathHashes SGetPathHashes(const char* text);

// The pack path form of `src`: "./", then the path with a leading "." and
// one following separator skipped, CR and LF dropped, ASCII upper case
// lowered and "\" turned into "/". With `cutTrailingSlash` a final "/" is
// removed (so an empty source gives "."). `capacity` is the size of `dest`
// in bytes, terminator included. Returns 1, or 0 when `src` or `dest` is
// null or the result does not fit (then `dest` holds an empty text when
// capacity allows).
int SNormalizePath(char* dest, size_t capacity, const char* src, int cutTrailingSlash);

// ---- Archives and members --------------------------------------------------

// The version record of a member (a.b.c.d), from the "(attributes)" member.
struct SPakVersionRecord {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t d = 0;
    uint32_t reserved = 0;
};

// Opens the archive at `path` (matched the loose-file way). 1 and the
// archive, or 0 and null.
int SArcOpenArchive(uint32_t mode, const char* path, SPakArchive** archive);

// Frees the archive; its members must be closed first. 1, or 0 (30087) for
// something that is not an open archive.
int SArcCloseArchive(SPakArchive* archive);

// The path the archive was opened with ("" for something that is not an
// open archive), for messages that name a damaged pack.
const char* SArcGetArchivePath(const SPakArchive* archive);

// 1 when a hash entry matches `name` (its block is not looked at).
int SArcHasMember(SPakArchive* archive, const char* name);

// Opens a member. With `ownHandle` the member reads through its own handle
// on the archive file.
int SArcOpenMember(SPakArchive* archive, const char* name, SPakMember** member, int ownHandle);

int SArcCloseMember(SPakMember* member);

// Reads `length` bytes at the read position, which advances by the bytes
// produced; `countRead` (may be null) receives that count. 1 only when all
// `length` bytes were read. A failed sector read gives 0 with a count of 0
// and the position unchanged.
int SArcReadMember(SPakMember* member, void* buffer, uint32_t* countRead, uint32_t length);

// `method`: 0 from the start, 1 from the read position, 2 from the end.
// `high` must be null or hold 0. Returns the new position, or
// kPakInvalidPosition.
uint32_t SArcSeekMember(SPakMember* member, int32_t* high, uint32_t method, int32_t distance);
uint32_t SArcTellMember(SPakMember* member, int32_t* high);
uint32_t SArcGetFileSize(SPakMember* member, int32_t* high);

// 1 and the member's version record; 0 with 35000 when the archive has no
// version records.
int SArcGetMemberVersion(SPakMember* member, SPakVersionRecord* record);

// Unpacks one stored sector: equal sizes copy; otherwise the first byte is a
// method mask (0x40: the following bytes are the content). Returns the bytes
// produced (at most outSize), 0 on failure.
uint32_t SArcDecompress(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize);
