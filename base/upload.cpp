#include "base/upload.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/curl_api.h"
#include "base/file_utils.h"
#include "base/regexp.h"

namespace {

constexpr uint32_t kPieceSize = 3072;
// The limit applies to the address after its spaces are removed in ParseUploadAddress.
constexpr size_t kAddressMax = 255;
constexpr long kHttpConnectTimeoutMs = 60000;
constexpr long kFtpConnectTimeoutMs = 10000;
// A transfer that moves less than one byte per second for this long is
// given up instead of blocking the caller for ever.
constexpr long kStallSeconds = 60;

// Group 1 is host with an optional port, group 2 the path (possibly empty).
const char kHttpPattern[] = "^[Hh][Tt][Tt][Pp]://([^/]+)(.*)$";
// Groups: 1 user, 2 password, 3 host (must contain a dot), 4 path starting with "/", 6 the
// optional port digits.
const char kFtpPattern[] =
    "^[Ff][Tt][Pp]://([^:]+?):([^:@]+?)@([^/]+?\\.[^/]+?)(/[^:]+?)(:(\\d+))?$";

// libcurl's global setup must run once per process before any easy handle; call_once also makes
// concurrent first uploads wait for it.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { SCurl().global_init(CURL_GLOBAL_DEFAULT); });
}

// Copies whole or not at all. For cap 64, a 63-character text fits with its NUL and a 64-character
// one is refused. An embedded NUL is refused too, since the C copy would silently end there.
bool CopyField(char* dst, size_t cap, const std::string& src)
{
    if (src.size() >= cap || src.find('\0') != std::string::npos)
        return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

// Decimal port; 0 (and no text) means the scheme's default.
bool ParsePort(const std::string& text, int32_t defaultPort, int32_t& port)
{
    if (text.empty()) {
        port = defaultPort;
        return true;
    }
    // Five digits at most keeps stoi from overflowing. "99999" passes this check and is then
    // refused by the range test.
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int value = std::stoi(text);
    if (value > 65535)
        return false;
    port = value == 0 ? defaultPort : value;
    return true;
}

// Host characters only; an empty host passes here and is rejected later by PrepareJob.
bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The local file, read in pieces by libcurl.
class PieceReader {
public:
    // m_remaining stays -1 when the open fails, which makes Ok false.
    explicit PieceReader(const char* path) : m_file(SOpenFile(kOpenRead, path))
    {
        if (m_file != kInvalidFileHandle)
            m_size = m_remaining = SGetFileSize(m_file);
    }
    ~PieceReader()
    {
        if (m_file != kInvalidFileHandle)
            SCloseFile(m_file);
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    bool Ok() const { return m_file != kInvalidFileHandle && m_remaining >= 0; }
    curl_off_t Size() const { return static_cast<curl_off_t>(m_size); }
    bool Failed() const { return m_failed; }

    // Hands out at most one piece, never more than the size announced: a
    // file that grows meanwhile is sent as it was, one that shrinks (or a
    // read error) aborts the transfer.
    static size_t Read(char* buf, size_t size, size_t count, void* user)
    {
        PieceReader* self = static_cast<PieceReader*>(user);
        uint64_t room = static_cast<uint64_t>(size) * count;
        // Example: buffer room 16384 and 5000 bytes left gives 3072, then 1928, then 0. A return
        // of 0 tells libcurl the body is complete.
        uint64_t want = std::min<uint64_t>({room, kPieceSize, static_cast<uint64_t>(self->m_remaining)});
        if (want == 0)
            return 0;
        uint32_t got = 0;
        // A zero-byte read while bytes are still owed means the file got shorter than announced.
        if (!SReadFile(self->m_file, buf, &got, static_cast<uint32_t>(want)) || got == 0) {
            self->m_failed = true;
            return CURL_READFUNC_ABORT;
        }
        self->m_remaining -= got;
        return got;
    }

private:
    SFileHandle m_file;
    int64_t m_remaining = -1;
    int64_t m_size = 0;
    bool m_failed = false;
};

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// Owns one easy handle and its header list and frees both; a null handle from easy_init shows as
// Get() returning null.
class CurlEasy {
public:
    CurlEasy()
    {
        InitCurlOnce();
        m_curl = SCurl().easy_init();
    }
    ~CurlEasy()
    {
        if (m_curl)
            SCurl().easy_cleanup(m_curl);
        if (m_headers)
            SCurl().slist_free_all(m_headers);
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* Get() const { return m_curl; }
    void AddHeader(const char* header) { m_headers = SCurl().slist_append(m_headers, header); }
    curl_slist* Headers() const { return m_headers; }

private:
    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
};

// Settings shared by both schemes: quiet, no signals, one protocol, no
// redirects, the local file as the body.
void SetCommonOptions(CURL* c, const char* protocol, const std::string& url, PieceReader& reader)
{
    SCurl().easy_setopt(c, CURLOPT_VERBOSE, 0L);
    SCurl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    SCurl().easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    SCurl().easy_setopt(c, CURLOPT_URL, url.c_str());
    // Limiting both the request and any redirect to the one protocol means the address cannot
    // switch scheme.
    SCurl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocol);
    SCurl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocol);
    SCurl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Together with LOW_SPEED_TIME, libcurl aborts when the speed stays under 1 byte per second
    // for kStallSeconds.
    SCurl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    SCurl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    SCurl().easy_setopt(c, CURLOPT_READFUNCTION, &PieceReader::Read);
    SCurl().easy_setopt(c, CURLOPT_READDATA, &reader);
    // Response bodies are read and dropped so that nothing is written to standard output.
    SCurl().easy_setopt(c, CURLOPT_WRITEFUNCTION, DiscardBody);
}

std::string UrlOf(const char* scheme, const UploadJob& job, int schemeId)
{
    // Credentials never enter the URL; the FTP sender passes them as separate options.
    return std::string(scheme) + "://" + job.host + ":" + std::to_string(job.port) +
           EncodeUploadPath(job.remotePath, schemeId);
}

// One upload's local file and transfer handle, with the settings both
// schemes share already made.
struct UploadTransfer {
    // The reader is declared before curl, so it exists when SetCommonOptions stores its address.
    // Curl is destroyed first, so the handle is gone before the file closes.
    UploadTransfer(const UploadJob& job, const char* scheme, int schemeId) : reader(job.localPath)
    {
        if (reader.Ok() && curl.Get())
            SetCommonOptions(curl.Get(), scheme, UrlOf(scheme, job, schemeId), reader);
    }
    // Null when the file or the handle could not be had.
    CURL* Handle() const { return reader.Ok() ? curl.Get() : nullptr; }

    PieceReader reader;
    CurlEasy curl;
};

// The local path is taken whole or not at all: a cut path could name
// another file.
bool SetLocalPath(UploadJob& job, const char* local)
{
    size_t len = std::strlen(local);
    if (len >= sizeof job.localPath)
        return false;
    std::memcpy(job.localPath, local, len + 1);
    return true;
}

void DeleteAfterSuccess(const UploadJob& job, bool sent)
{
    if (sent && job.deleteAfter)
        SDeletePath(job.localPath);
}

} // namespace

UploadJob::~UploadJob()
{
    // explicit_bzero is used because the compiler may not drop it as a dead store, so the
    // credentials are actually cleared.
    explicit_bzero(password, sizeof password);
    explicit_bzero(user, sizeof user);
}

int GetUploadScheme(const char* pszAddress)
{
    if (!pszAddress)
        return kSchemeNone;
    if (strncasecmp(pszAddress, "http://", 7) == 0)
        return kSchemeHttp;
    if (strncasecmp(pszAddress, "ftp://", 6) == 0)
        return kSchemeFtp;
    return kSchemeNone;
}

bool ParseUploadAddress(const char* pszAddress, int scheme, UploadJob& job)
{
    if (!pszAddress || (scheme != kSchemeHttp && scheme != kSchemeFtp))
        return false;
    std::string address;
    // Spaces are dropped anywhere in the address, including inside the path and the password.
    for (const char* p = pszAddress; *p; ++p)
        if (*p != ' ')
            address += *p;
    if (address.size() > kAddressMax)
        return false;

    std::vector<std::string> groups;
    std::string host;
    if (scheme == kSchemeHttp) {
        if (!SRegexpSearch(kHttpPattern, address.c_str(), groups) || groups.size() < 3)
            return false;
        std::vector<std::string> pieces;
        size_t start = 0;
        const std::string& hostPort = groups[1];
        // Splits on every colon and skips empty pieces. "host:8080" gives port 8080; "host:" and
        // "host" give 80; any piece after the second is ignored.
        while (start <= hostPort.size()) {
            size_t colon = hostPort.find(':', start);
            if (colon == std::string::npos)
                colon = hostPort.size();
            if (colon > start)
                pieces.push_back(hostPort.substr(start, colon - start));
            start = colon + 1;
        }
        if (!pieces.empty())
            host = pieces[0];
        if (!ParsePort(pieces.size() > 1 ? pieces[1] : std::string(), 80, job.port))
            return false;
        if (!CopyField(job.remotePath, sizeof job.remotePath, groups[2]))
            return false;
        // Plain HTTP jobs carry no credentials.
        job.user[0] = job.password[0] = '\0';
    } else {
        if (!SRegexpSearch(kFtpPattern, address.c_str(), groups) || groups.size() < 7)
            return false;
        host = groups[3];
        if (!CopyField(job.user, sizeof job.user, groups[1]) ||
            !CopyField(job.password, sizeof job.password, groups[2]) ||
            !CopyField(job.remotePath, sizeof job.remotePath, groups[4]) ||
            !ParsePort(groups[6], 21, job.port))
            return false;
    }
    // The working copies held the user and password, so they are wiped before their memory is
    // freed.
    explicit_bzero(address.data(), address.size());
    for (std::string& g : groups)
        explicit_bzero(g.data(), g.size());
    if (!std::all_of(host.begin(), host.end(), IsHostChar))
        return false;
    return CopyField(job.host, sizeof job.host, host);
}

std::string EncodeUploadPath(const std::string& path, int scheme)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        // An existing escape such as "%2F" passes unchanged, so an already encoded path is not
        // escaped twice; "%zz" becomes "%25zz".
        if (c == '%' && i + 2 < path.size() && IsHexDigit(path[i + 1]) && IsHexDigit(path[i + 2])) {
            out.append(path, i, 3);
            i += 2;
            continue;
        }
        bool keep = IsUnreserved(c) || c == '/';
        // The c != '\0' test is needed because strchr would match a NUL against the string's
        // terminator.
        if (scheme == kSchemeHttp && c != '\0' && std::strchr("!$&'()*+,;=:@?", c))
            keep = true;
        if (keep) {
            out += c;
        } else {
            // Example: a space becomes "%20"; for FTP "?" becomes "%3F", while HTTP keeps it.
            unsigned char b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

bool SFileTransmit::Send(const char* pszRemote, const char* pszLocal)
{
    if (!pszRemote || !pszLocal)
        return false;
    switch (GetUploadScheme(pszRemote)) {
    case kSchemeHttp: {
        SHTTPUpload upload;
        return upload.Send(pszRemote, pszLocal);
    }
    case kSchemeFtp: {
        SFTPUpload upload;
        return upload.Send(pszRemote, pszLocal);
    }
    default:
        return false;
    }
}

namespace {

// The job of one upload: an address of the sender's own scheme with a host
// and a remote path, and a local file.
bool PrepareJob(const char* pszRemote, const char* pszLocal, int scheme, UploadJob& job)
{
    if (!pszRemote || !pszLocal || GetUploadScheme(pszRemote) != scheme)
        return false;
    if (!ParseUploadAddress(pszRemote, scheme, job) || !SetLocalPath(job, pszLocal))
        return false;
    return job.host[0] && job.localPath[0] && job.remotePath[0];
}

} // namespace

bool SHTTPUpload::Send(const char* pszRemote, const char* pszLocal)
{
    UploadJob job;
    if (!PrepareJob(pszRemote, pszLocal, kSchemeHttp, job))
        return false;

    UploadTransfer transfer(job, "http", kSchemeHttp);
    CURL* c = transfer.Handle();
    if (!c)
        return false;
    PieceReader& reader = transfer.reader;
    // An empty proxy string makes libcurl ignore proxy environment variables.
    SCurl().easy_setopt(c, CURLOPT_PROXY, "");   // direct, whatever the environment says
    SCurl().easy_setopt(c, CURLOPT_USERAGENT, "FileSession");
    SCurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kHttpConnectTimeoutMs);
    SCurl().easy_setopt(c, CURLOPT_UPLOAD, 1L);
    SCurl().easy_setopt(c, CURLOPT_INFILESIZE_LARGE, reader.Size());
    // A header with nothing after the colon removes the one libcurl would add.
    transfer.curl.AddHeader("Expect:");   // send the body at once, without waiting for "100 Continue"
    SCurl().easy_setopt(c, CURLOPT_HTTPHEADER, transfer.curl.Headers());

    CURLcode rc = SCurl().easy_perform(c);
    long status = 0;
    SCurl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The server must have taken the file: a transfer that went through but
    // was answered with an error status is a failed upload.
    bool sent = rc == CURLE_OK && !reader.Failed() && status >= 200 && status < 300;
    // Deletion happens only after a confirmed send; any failure leaves the local file in place.
    DeleteAfterSuccess(job, sent);
    return sent;
}

bool SFTPUpload::Send(const char* pszRemote, const char* pszLocal)
{
    UploadJob job;
    if (!PrepareJob(pszRemote, pszLocal, kSchemeFtp, job))
        return false;

    UploadTransfer transfer(job, "ftp", kSchemeFtp);
    CURL* c = transfer.Handle();
    if (!c)
        return false;
    PieceReader& reader = transfer.reader;
    SCurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kFtpConnectTimeoutMs);
    // Without a user, libcurl logs in with its own default (anonymous) credentials.
    if (job.user[0]) {
        SCurl().easy_setopt(c, CURLOPT_USERNAME, job.user);
        SCurl().easy_setopt(c, CURLOPT_PASSWORD, job.password);
    }
    SCurl().easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);           // binary
    SCurl().easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, 0L);

    // An existing remote file is never replaced. Only "no such file" lets
    // the upload go on; any other answer (or no connection) ends it here.
    SCurl().easy_setopt(c, CURLOPT_NOBODY, 1L);
    // This probe uses the same handle, so the login and the URL carry over to the upload that
    // follows.
    CURLcode rc = SCurl().easy_perform(c);
    if (rc != CURLE_REMOTE_FILE_NOT_FOUND && rc != CURLE_FTP_COULDNT_RETR_FILE)
        return false;

    // NOBODY must be turned off again, or the second perform would repeat the probe instead of
    // uploading.
    SCurl().easy_setopt(c, CURLOPT_NOBODY, 0L);
    SCurl().easy_setopt(c, CURLOPT_UPLOAD, 1L);
    SCurl().easy_setopt(c, CURLOPT_INFILESIZE_LARGE, reader.Size());
    rc = SCurl().easy_perform(c);
    // No status check is made here; libcurl reports FTP failures through rc, and a short file
    // shows through reader.Failed().
    bool sent = rc == CURLE_OK && !reader.Failed();
    DeleteAfterSuccess(job, sent);
    return sent;
}
