#pragma once
#include "base/file_utils.h"

#include <cstddef>
#include <cstdint>
#include <string>

class SPakfileMgr;

// Update packs (".ssk") carry a newer version of one file without rebuilding
// the archives: the file's bytes followed by a 32-byte trailer
//   0  magic "KPSM" (0x4D53504B)   20  data size (bytes before the trailer)
//   28 CRC-32 of the data            (the other bytes are not read)
// stored as "FOLDER/I_A_B.ssk", FOLDER being the first folder of the path
// and I, A, B the three hashes of its pack path form (the numbers under
// which the archives hold the same path).
//
// Version files (".shw", in the version folder of the pack list, same
// numbers) are tab tables whose first row says what the current version is:
//   remote file name, CRC-32 of the update pack's data ("%u"),
//   version "a.b.c.d", remote folder.
//
// Nothing here keeps state or logs; failures are results.

constexpr uint32_t kUpdatePackMagic = 0x4D53504Bu;
constexpr uint32_t kUpdatePackTrailerSize = 32;

// An open update pack.
struct SUpdatePack {
    SFileHandle hFile = kInvalidFileHandle;
    uint8_t trailer[kUpdatePackTrailerSize] = {};
    uint32_t nDataSize = 0;  // from the trailer
    uint32_t nCrc = 0;       // from the trailer
};

// What a version file says about where the newer version is downloaded.
struct SVersionFileInfo {
    std::string strRemoteName;    // column 1
    std::string strRemoteFolder;  // column 4
    int32_t bPacked = 1;          // downloads always come packed
};

// The contents of a version file's first row.
struct SVersionRow {
    std::string strRemoteName;
    uint32_t nCrc = 0;
    uint32_t version[4] = {0, 0, 0, 0};
    std::string strRemoteFolder;
};

// The three hashes of the pack path form of `path`; 0 for a null or empty
// path or one too long to normalise.
int SGetPackPathHashes(const char* path, uint32_t hashes[3]);

// The first folder of `path`: its characters up to the first "/" or "\",
// every "." being dropped with the character after it (so a leading "./"
// vanishes). A path for which that leaves nothing gets "." so that the
// update pack never lands in the file system's root. 0 when it does not fit.
int SGetFirstFolder(char* dest, const char* path, size_t cap = kPathBufSize);

// "FOLDER/I_A_B.ssk" for `path`; 0 when it cannot be built or does not fit.
int SGetUpdatePackPath(const char* path, char* dest, size_t cap = kPathBufSize);

// 1 when the update pack file of `path` exists (its contents unchecked).
int SUpdatePackExists(const char* path);

// Opens the update pack of `path` when it exists and its trailer is sound
// (at least 32 bytes, below 4 GB - 1, magic, data size = size - 32); the
// read position is then at the start of the data. 1 and the pack, or 0 and
// null.
int SOpenUpdatePack(const char* path, SUpdatePack** pack);
// The same; when there is no pack, `looseIsFile` also tells whether `path`
// itself is known, from the folder listing the search just used, to be a
// regular file under exactly that name (false whenever that listing cannot
// tell: `path` in another folder, another spelling, a link).
int SOpenUpdatePack(const char* path, SUpdatePack** pack, bool* looseIsFile);
void SCloseUpdatePack(SUpdatePack* pack);

// Reading an open update pack: the data only, never the trailer.
// Size of the data, or kPakfileInvalid (0xFFFFFFFF) when the file's size
// cannot be read or it has shrunk below a trailer.
uint32_t SUpdatePackGetSize(SUpdatePack* pack, int32_t* high);
// Signed distance; method 2 counts from the end of the data. The new
// position, or 0xFFFFFFFF (a position before the start is refused).
uint32_t SUpdatePackSeek(SUpdatePack* pack, int32_t distance, uint32_t method);
uint32_t SUpdatePackTell(SUpdatePack* pack, int32_t* high);
// Reads at most the bytes left before the end of the data (none at or past
// it); 1 when the read succeeded.
int SUpdatePackRead(SUpdatePack* pack, void* buffer, uint32_t length, uint32_t* countRead);

// Installs a copy of `sourceFile` as the update pack of `path`, atomically
// (temp file and rename; readers of the old pack keep it); 1 on success.
int SInstallUpdatePack(const char* path, const char* sourceFile);

// 1 when the data from the current position to the end hold exactly the
// trailer's data size and their CRC-32 equals the trailer's (a CRC of 0 or
// empty data never verifies).
int SUpdatePackVerifyCrc(SUpdatePack* pack);

// "VERSIONDIR/I_A_B.shw" for `path`; 0 for an empty path, a manager
// without a version folder, or a name that does not fit.
int SGetVersionFilePath(const char* path, SPakfileMgr* mgr, char* dest, size_t cap = kPathBufSize);

// Reads the first row of the version file of `path` through the pack file
// object (so it may come from an archive). Missing or malformed cells stay
// empty or zero. 0 when the file cannot be named or loaded.
int SReadVersionRow(const char* path, SPakfileMgr* mgr, SVersionRow* row);

// The download side of the version file, for the global pack manager.
int SReadVersionFileInfo(SVersionFileInfo* info, const char* path);

// Moves the update pack of `path` that a patcher left in the pack folder
// ("PAKDIR/I_A_B.ssk") to its place, replacing what is there, after making
// the first folder. Nothing happens without such a file.
void SMoveUpdatePackFromPackFolder(const char* path);
