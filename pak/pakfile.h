#pragma once
#include "base/file_utils.h"
#include "base/zenkar.h"
#include "pak/pak_manager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct SUpdatePack;

// The one file object through which the client reads its data: a loose file
// below the working directory, a member of a pack archive or an update pack.
// Which source wins is decided from the pack manager's local mode and its
// pack-only list:
//   - no pack manager: the loose file;
//   - local mode: the loose file when it exists (and nothing else when that
//     open fails), else the update pack, else the archives;
//   - otherwise: the update pack, else the archives, else - unless the path
//     is pack-only - the loose file.
// Members and update packs are read-only. Every failure is a result (0 or
// -1) with the thread's last error set.

// Access flags of Open.
enum : uint32_t {
    kPakfileWrite = 1,
    kPakfileRead = 2,
};

// Seek methods.
enum : uint32_t {
    kPakfileSeekSet = 0,
    kPakfileSeekCur = 1,
    kPakfileSeekEnd = 2,
};

// Failure value of GetSize, Seek and Tell.
constexpr uint32_t kPakfileInvalid = 0xFFFFFFFFu;

class IPakfile : public IZenkar {
public:
    // Creates a loose file (and its missing folders) for reading and
    // writing; an existing file is replaced only with `overwrite`.
    virtual int Create(const char* path, int overwrite) = 0;
    virtual int Open(const char* path, const char* pakName, uint32_t access, int ownHandle) = 0;
    virtual void Close() = 0;
    // Low 32 bits of the size (high part stored when `high` is given).
    virtual uint32_t GetSize(int32_t* high) = 0;
    // `distance` is signed. With `high` the distance is the 64-bit value
    // high:distance and the new high part is stored there.
    virtual uint32_t Seek(int32_t distance, int32_t* high, uint32_t method) = 0;
    virtual uint32_t Tell(int32_t* high) = 0;
    virtual int IsEof() = 0;
    virtual int Read(void* buffer, uint32_t length, uint32_t* countRead) = 0;
    virtual int Write(const void* buffer, uint32_t length, uint32_t* countWritten) = 0;
};

class SPakfile : public SZenkarObject<IPakfile> {
public:
    enum Kind : int32_t { kNone = 0, kLoose = 1, kMember = 2, kUpdatePack = 3 };

    SPakfile() = default;
    // A local object closes its file when it goes; a heap one is released.
    ~SPakfile() override;
    SPakfile(const SPakfile&) = delete;
    SPakfile& operator=(const SPakfile&) = delete;

    int Create(const char* path, int overwrite) override;
    int Open(const char* path, const char* pakName, uint32_t access, int ownHandle) override;
    void Close() override;
    uint32_t GetSize(int32_t* high) override;
    uint32_t Seek(int32_t distance, int32_t* high, uint32_t method) override;
    uint32_t Tell(int32_t* high) override;
    int IsEof() override;
    int Read(void* buffer, uint32_t length, uint32_t* countRead) override;
    int Write(const void* buffer, uint32_t length, uint32_t* countWritten) override;

    Kind GetKind() const { return m_nKind; }
    // Where an open file lies, for a failure's message: " (in pack PATH)"
    // for an archive member, " (in an update pack)", or nothing for a loose
    // file.
    std::string DescribeSource() const;
    // Why the last Open failed, from the last error it left: for a path
    // that a damaged pack holds, the damage with the pack named, else what
    // the error means ("not found", ...).
    std::string DescribeOpenFailure(uint32_t error) const;
    bool IsOpen() const { return m_bOpen != 0; }

private:
    // `knownFile`: a folder listing has just shown `loosePath`, spelled so,
    // to be a regular file, so the open needs no check of its own that it
    // is not a folder.
    int OpenLoose(const char* loosePath, uint32_t access, bool knownFile = false);

    SFileHandle m_hFile = kInvalidFileHandle;
    SPakMemberHold m_member;
    SPakfileMgr* m_pMgr = nullptr;  // the manager that opened the member
    SUpdatePack* m_pUpdatePack = nullptr;
    Kind m_nKind = kNone;
    int32_t m_bOpen = 0;
};

// The loose form of a path: copied with every "\" turned into "/". 0 when
// `path` is null or does not fit in `cap` bytes: a longer path would name a
// different file, so it is refused rather than cut.
int SMakeLoosePath(const char* path, char* dest, size_t cap = kPathBufSize);

// A loose file exists when its attributes can be read or reading them fails
// for any reason other than a missing file or folder.
int SLooseFileExists(const char* loosePath);

// Reads the whole file `path` through the pack file object (`pakName` names
// the pack to prefer, or null). `text` receives the bytes followed by one NUL
// that `size` does not count. False when the file cannot be opened, is 4 GB or
// larger, or cannot be read whole; the outputs are then left alone.
bool SReadWholePakfile(const char* path, const char* pakName, std::unique_ptr<char[]>* text, size_t* size);
// The same; on failure `why` (may be null) receives what went wrong, for a
// message that names the file: "not found", "damaged data (...) (in pack
// ./paks/a.spk)", "shorter than its size (...)". On success `source` (may be
// null) receives where the file lay, as DescribeSource gives it.
bool SReadWholePakfile(const char* path, const char* pakName, std::unique_ptr<char[]>* text, size_t* size,
                       std::string* why, std::string* source = nullptr);
