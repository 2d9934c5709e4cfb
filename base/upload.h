#pragma once
#include <cstdint>
#include <string>

#include "base/zenkar.h"

// Upload of one local file to a remote address, synchronously, over libcurl:
// HTTP PUT for "http://" addresses, FTP (passive, binary) for "ftp://" ones.
// Used by the error report to send dumps and report logs.
//
// The objects count references without atomics: each belongs to one thread.
// Nothing here logs or prints; user names and passwords taken from an
// address are never written anywhere and are wiped from the job when a send
// ends.
//
// Address forms (blanks anywhere are ignored; at most 255 characters):
//   http://host[:port]/path             port 80 by default
//   ftp://user:password@host.domain/path[:port]
//                                       port 21 by default, after the path;
//                                       the host must contain a dot
// The host may hold only letters, digits, '.', '-' and '_'. The path is sent
// percent-encoded: '/' separates segments, already encoded "%XX" triplets are
// kept, every other byte outside the URL's plain characters is encoded (for
// HTTP a '?' starts the query, which is kept; for FTP nothing is special, so
// ";type=a" or '?' are parts of the file name).

class IFileTransmit : public IZenkar {
public:
    ~IFileTransmit() override = default;
    // True when the file was sent to the address.
    virtual bool Send(const char* pszRemote, const char* pszLocal) = 0;
};

class IHTTPUpload : public IZenkar {
public:
    ~IHTTPUpload() override = default;
    // PUT of the local file; true only for an answer with a 2xx status.
    virtual bool Send(const char* pszRemote, const char* pszLocal) = 0;
};

class IFTPUpload : public IZenkar {
public:
    ~IFTPUpload() override = default;
    // Stores the local file; false without sending anything when the remote
    // file exists already (it is never overwritten).
    virtual bool Send(const char* pszRemote, const char* pszLocal) = 0;
};

// Picks the uploader by the address's scheme. Made with new (count 1) and
// released with Release.
class SFileTransmit : public SZenkarPlainObject<IFileTransmit> {
public:
    SFileTransmit() = default;
    bool Send(const char* pszRemote, const char* pszLocal) override;

protected:
    ~SFileTransmit() override = default;
};

class SHTTPUpload : public SZenkarPlainObject<IHTTPUpload> {
public:
    SHTTPUpload() = default;
    ~SHTTPUpload() override = default;
    bool Send(const char* pszRemote, const char* pszLocal) override;
};

class SFTPUpload : public SZenkarPlainObject<IFTPUpload> {
public:
    SFTPUpload() = default;
    ~SFTPUpload() override = default;
    bool Send(const char* pszRemote, const char* pszLocal) override;
};

// ------------------------------------------------------------------------
// The pieces, for callers that check addresses and for tests.

enum UploadScheme { kSchemeNone = 0, kSchemeHttp = 1, kSchemeFtp = 2 };

// 1 for an address starting with "http://", 2 for "ftp://" (any letter
// case), 0 otherwise and for null.
int GetUploadScheme(const char* pszAddress);

// What one upload needs; the password is wiped when the job goes.
struct UploadJob {
    char host[256] = {};
    int32_t port = 0;
    char user[64] = {};
    char password[64] = {};
    char localPath[256] = {};
    char remotePath[256] = {};
    int32_t deleteAfter = 0;   // delete the local file after a successful send

    UploadJob() = default;
    UploadJob(const UploadJob&) = delete;
    UploadJob& operator=(const UploadJob&) = delete;
    ~UploadJob();
};

// Fills host, port, user, password and remote path from an address of the
// given scheme. False for an address that does not match its form, a port
// outside 1..65535 (0 means the default), a host with other characters than
// the allowed ones, or a part too long for its field.
bool ParseUploadAddress(const char* pszAddress, int scheme, UploadJob& job);

// The path as it goes into the URL (see the address forms above).
std::string EncodeUploadPath(const std::string& path, int scheme);
