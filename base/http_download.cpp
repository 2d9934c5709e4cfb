/*
 * Downloads a list of files over HTTP into their local paths, either on a worker thread or on the
 * caller's thread. SHttpDownLoad owns an SHttpDownLoadThread, hands it an item array and either
 * raises m_bJobPending for Run to pick up or calls RunJob directly. RunJob walks the items with
 * retries; each attempt checks any existing file's CRC, probes the length with one request,
 * decides whether the ".tmp" file is resumed, complete or restarted, then FetchRanges appends
 * successive byte ranges with a running CRC before the file is renamed into place. HttpRequest
 * drives one libcurl transfer per request through the job's multi handle and hands the body out by
 * pulling. Progress and outcomes reach the owner as fixed-size records in a ring that PopEvent
 * decodes.
 */
#include "base/http_download.h"

#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/curl_api.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "sys/clock.h"
#include "sys/last_error.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Sizes of the worker's reads and of the pieces a partial file is checked in.
constexpr uint32_t kReadBytes = 4095;
constexpr uint32_t kCrcPieceBytes = 16383;
// WinINet's "header not found", logged when a response has no usable length.
constexpr uint32_t kErrHeaderNotFound = 12150;
// Room kept free in the event ring for the events that must not be lost:
// progress events are dropped before they eat into it.
constexpr uint32_t kEventReserveRecords = 64;

// At most cap characters are taken, so a fixed field filled to its end without a NUL still gives a
// bounded string; text must not be null.
std::string Bounded(const char* text, size_t cap)
{
    return std::string(text, strnlen(text, cap));
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-escapes one byte with uppercase hex digits, e.g. a space (0x20) becomes "%20".
void AppendEscaped(std::string* out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out->push_back('%');
    out->push_back(kHex[c >> 4]);
    out->push_back(kHex[c & 15]);
}

// Only the text's letters are lowered, so prefix must already be lowercase ASCII: "HTTP/1.1"
// matches "http/", but a prefix of "Http/" never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// A decimal number of at most 18 digits (blanks around it allowed); -1 for
// anything else.
int64_t ParseDecimal(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // With at most 18 digits the largest value is below 10^18, well under the int64 limit, so the
    // loop cannot overflow; blank-only text ends up empty and gives -1.
    if (text.empty() || text.size() > 18)
        return -1;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// libcurl's global setup runs once per process, guarded by call_once so concurrent callers wait
// for it; a failure is cached and never retried.
bool CurlGlobalInit()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = SCurl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// Loopback addresses never go through a proxy; other addresses follow the
// system's (environment's) proxy settings.
std::string NoProxyList()
{
    const char* env = std::getenv("no_proxy");
    if (!env || !*env)
        env = std::getenv("NO_PROXY");
    std::string list = env ? env : "";
    if (list == "*")
        return list;
    if (!list.empty())
        list += ",";
    return list + "127.0.0.1,localhost,::1";
}

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so changes of the wall clock do not shorten or stretch time-outs.
uint64_t ElapsedMs(Clock::time_point since)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// One HTTP GET driven through the session's multi handle, read by pulling:
// the body is buffered (at most about 64 KiB, the transfer pauses beyond
// that) and handed out by Read. Every wait gives up when the cancel test
// answers true, and when no byte arrives within the time-out.
class HttpRequest {
public:
    // kReady: the awaited condition holds; kEnded: the transfer finished (m_code tells how);
    // kFailed: an error or time-out recorded in m_code; kCancelled: the cancel test answered true.
    enum class Wait { kReady, kEnded, kFailed, kCancelled };

    // cancel may be empty; Pump then never cancels. connectMs also counts towards the budget Send
    // gives the headers.
    HttpRequest(CURLM* multi, std::function<bool()> cancel, uint32_t connectMs, uint32_t receiveMs)
        : m_multi(multi), m_cancel(std::move(cancel)), m_connectMs(connectMs), m_receiveMs(receiveMs)
    {
    }
    ~HttpRequest() { Close(); }
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Prepares the request; false when the handle cannot be made.
    bool Open(const std::string& url, bool acceptAll)
    {
        // A failed handle is recorded as out of memory so Code() still has something to report for
        // the log.
        m_easy = SCurl().easy_init();
        if (!m_easy) {
            m_code = CURLE_OUT_OF_MEMORY;
            return false;
        }
        m_headers = SCurl().slist_append(m_headers, "Pragma: no-cache");
        m_headers = SCurl().slist_append(m_headers, acceptAll ? "Accept: */*" : "Accept:");
        const std::string noProxy = NoProxyList();
        CURLcode c = CURLE_OK;
        // Applies options in order and stops at the first failure, keeping its code. Both the
        // first URL and redirects are limited to plain http, NOSIGNAL keeps libcurl off signals on
        // this worker thread, and the receive time-out is not a libcurl option: Pump enforces it
        // as an idle limit.
        auto set = [&](CURLoption o, auto v) {
            if (c == CURLE_OK)
                c = SCurl().easy_setopt(m_easy, o, v);
        };
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_USERAGENT, "SDownLoad");
        set(CURLOPT_PROTOCOLS_STR, "http");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 5L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_NOPROXY, noProxy.c_str());
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectMs));
        set(CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
        set(CURLOPT_HEADERDATA, this);
        if (c != CURLE_OK) {
            m_code = c;
            return false;
        }
        return true;
    }

    // Sends the request with the extra header line (or none) and waits
    // until the final response's headers are in.
    Wait Send(const char* extraHeader)
    {
        // The extra line joins the same list freed by Close, so the list outlives the transfer
        // that reads it.
        if (extraHeader)
            m_headers = SCurl().slist_append(m_headers, extraHeader);
        CURLcode c = SCurl().easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        if (c != CURLE_OK) {
            m_code = c;
            return Wait::kFailed;
        }
        // Adding the handle to the multi handle is what starts the transfer; m_added tells Close
        // it must be detached again.
        if (SCurl().multi_add_handle(m_multi, m_easy) != CURLM_OK) {
            m_code = CURLE_FAILED_INIT;
            return Wait::kFailed;
        }
        m_added = true;
        // The sum is taken in 64 bits so two large uint32 time-outs cannot wrap; the wait ends
        // once the final response's header block is complete.
        Wait w = Pump([this] { return m_headersDone; }, m_connectMs + uint64_t{m_receiveMs});
        // A transfer that finished counts as ready only when it succeeded and a status line was
        // seen; anything else is a failure.
        if (w == Wait::kEnded)
            w = (m_code == CURLE_OK && m_status != 0) ? Wait::kReady : Wait::kFailed;
        // Guarantees that Code() never reports success for a failed send, e.g. a connection that
        // ended with no status line reports CURLE_RECV_ERROR.
        if (w == Wait::kFailed && m_code == CURLE_OK)
            m_code = CURLE_RECV_ERROR;
        return w;
    }

    int Status() const { return m_status; }
    int64_t ContentLength() const { return m_contentLength; }
    const std::string& ContentRange() const { return m_contentRange; }
    bool HasContentRange() const { return m_hasContentRange; }
    uint32_t Code() const { return static_cast<uint32_t>(m_code); }

    // Up to `max` body bytes into `buf`. kReady with *got > 0; kEnded with
    // *got 0 at the end of the body; kFailed or kCancelled.
    Wait Read(void* buf, uint32_t max, uint32_t* got)
    {
        *got = 0;
        // The transfer is driven only when nothing is buffered; it is unpaused first because a
        // transfer paused by OnBody would never deliver more.
        if (Buffered() == 0) {
            Resume();
            Wait w = Pump([this] { return Buffered() > 0; }, m_receiveMs);
            if (Buffered() == 0) {
                // Nothing buffered: an ended transfer is the end of the body only when it
                // succeeded, otherwise a failure; time-outs and cancels pass through unchanged.
                if (w == Wait::kEnded && m_code != CURLE_OK)
                    return Wait::kFailed;
                return w == Wait::kReady ? Wait::kEnded : w;
            }
        }
        const size_t n = std::min<size_t>(max, Buffered());
        std::memcpy(buf, m_body.data() + m_bodyOffset, n);
        m_bodyOffset += n;
        // Once everything buffered has been handed out the vector is emptied, so the buffer never
        // grows with bytes already read.
        if (m_bodyOffset == m_body.size()) {
            m_body.clear();
            m_bodyOffset = 0;
        }
        *got = static_cast<uint32_t>(n);
        // Reading brought the buffer below the limit, so a transfer paused by OnBody may carry on.
        if (Buffered() < kMaxBuffered)
            Resume();
        return Wait::kReady;
    }

    // Ends the request (an unfinished transfer is abandoned with its
    // connection). False when the handle could not be detached.
    bool Close()
    {
        // Safe to call more than once: every member is cleared after release. Only a failed detach
        // makes it return false; the handle is cleaned up either way.
        bool ok = true;
        if (m_easy) {
            if (m_added && SCurl().multi_remove_handle(m_multi, m_easy) != CURLM_OK)
                ok = false;
            SCurl().easy_cleanup(m_easy);
            m_easy = nullptr;
        }
        m_added = false;
        if (m_headers) {
            SCurl().slist_free_all(m_headers);
            m_headers = nullptr;
        }
        return ok;
    }

private:
    // OnBody pauses only once this much is already buffered, so the buffer can exceed it by one
    // delivered chunk.
    static constexpr size_t kMaxBuffered = 65536;

    size_t Buffered() const { return m_body.size() - m_bodyOffset; }

    // Unpauses only a transfer that OnBody paused.
    void Resume()
    {
        if (m_paused && m_easy) {
            m_paused = false;
            SCurl().easy_pause(m_easy, CURLPAUSE_CONT);
        }
    }

    // Drives the transfer until `ready` holds (kReady), the transfer ends
    // (kEnded, m_code tells how), the cancel test fires (kCancelled) or
    // nothing arrives for `idleMs` (kFailed, time-out).
    template <class Ready>
    Wait Pump(Ready ready, uint64_t idleMs)
    {
        // The idle timer starts at entry and is restarted by every header or body byte, so idleMs
        // limits silence, not the whole wait.
        Clock::time_point lastActivity = Clock::now();
        for (;;) {
            // Checked before driving the transfer, so a condition already met, or an earlier end,
            // returns at once without another perform.
            if (ready())
                return Wait::kReady;
            if (m_done)
                return Wait::kEnded;
            if (m_cancel && m_cancel())
                return Wait::kCancelled;
            int running = 0;
            // Cleared before each perform; the callbacks set it when anything arrives during that
            // perform.
            m_activity = false;
            if (SCurl().multi_perform(m_multi, &running) != CURLM_OK) {
                m_code = CURLE_FAILED_INIT;
                return Wait::kFailed;
            }
            int left = 0;
            while (CURLMsg* msg = SCurl().multi_info_read(m_multi, &left)) {
                // Only the completion of this request's own handle is taken; libcurl hands each
                // completion message out once.
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) {
                    m_done = true;
                    m_code = msg->data.result;
                    // A successful end with a status line also counts as headers done, so a Send
                    // still waiting sees kReady at the next check.
                    if (m_code == CURLE_OK && m_status != 0)
                        m_headersDone = true;
                }
            }
            if (ready())
                return Wait::kReady;
            if (m_done)
                return Wait::kEnded;
            if (m_activity) {
                lastActivity = Clock::now();
            } else if (ElapsedMs(lastActivity) > idleMs) {
                m_code = CURLE_OPERATION_TIMEDOUT;
                return Wait::kFailed;
            }
            // Waits at most 10 ms for socket activity, which keeps the loop from spinning and
            // bounds how late the cancel test and the time-out are checked.
            SCurl().multi_poll(m_multi, nullptr, 0, 10, nullptr);
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        // Body bytes come only after the final response's headers, so they also end Send's wait.
        self->m_headersDone = true;
        self->m_activity = true;
        // Returning the pause value makes libcurl keep this chunk and deliver it again after
        // CURLPAUSE_CONT; nothing is appended meanwhile.
        if (self->Buffered() >= kMaxBuffered) {
            self->m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self->m_body.insert(self->m_body.end(), data, data + n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        self->m_activity = true;
        // Header lines arrive with their CR LF; trimming them lets the blank line that ends a
        // header block show up as empty.
        std::string_view line(data, n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (StartsWithNoCase(line, "http/")) {
            // A new response begins (interim, redirect or final).
            const size_t sp = line.find(' ');
            // The status is read from the three characters after the first space: "HTTP/1.1 206
            // Partial Content" gives 206; anything unparsable gives -1, clamped to 0.
            self->m_status = sp == std::string_view::npos
                                 ? 0
                                 : static_cast<int>(std::max<int64_t>(
                                       0, ParseDecimal(line.substr(sp + 1, 3))));
            // Every response starts over, so headers of an interim or redirect response never leak
            // into the final one.
            self->m_contentLength = -1;
            self->m_contentRange.clear();
            self->m_hasContentRange = false;
            self->m_hasLocation = false;
        } else if (line.empty()) {
            // The blank line ends a header block; it completes the headers only for a final
            // response: interim 1xx answers and redirects that libcurl will follow (3xx with a
            // Location) keep the wait going.
            const int s = self->m_status;
            const bool followed =
                self->m_hasLocation && (s == 301 || s == 302 || s == 303 || s == 307 || s == 308);
            if (s >= 200 && !followed)
                self->m_headersDone = true;
        } else {
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                std::string_view name = line.substr(0, colon);
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                    value.remove_prefix(1);
                // The length test together with the prefix test is an exact case-insensitive name
                // match, so a longer name such as "Content-Length-X" is not taken.
                if (name.size() == 14 && StartsWithNoCase(name, "content-length"))
                    self->m_contentLength = ParseDecimal(value);
                else if (name.size() == 13 && StartsWithNoCase(name, "content-range")) {
                    self->m_contentRange.assign(value);
                    self->m_hasContentRange = true;
                } else if (name.size() == 8 && StartsWithNoCase(name, "location"))
                    self->m_hasLocation = true;
            }
        }
        // Returning the full count tells libcurl the line was consumed; any other value would
        // abort the transfer.
        return n;
    }

    CURLM* m_multi;
    std::function<bool()> m_cancel;
    uint32_t m_connectMs;
    uint32_t m_receiveMs;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    bool m_added = false;
    bool m_done = false;
    bool m_paused = false;
    // Set by the callbacks during a perform and cleared by Pump before the next one.
    bool m_activity = false;
    bool m_headersDone = false;
    bool m_hasLocation = false;
    bool m_hasContentRange = false;
    int m_status = 0;
    int64_t m_contentLength = -1;
    std::string m_contentRange;
    CURLcode m_code = CURLE_OK;
    // The unread body bytes are m_body from m_bodyOffset to its end.
    std::vector<uint8_t> m_body;
    size_t m_bodyOffset = 0;
};

// Splits an address; 0 or the URL parser's error number.
uint32_t SplitHttpUrl(const char* url, SHttpUrlParts* parts)
{
    // On any failure parts is left untouched; it is written only once every check has passed.
    if (!url || !parts)
        return CURLUE_BAD_HANDLE;
    const std::string_view text(url);
    const size_t sep = text.find("://");
    if (sep == std::string_view::npos || !StartsWithNoCase(text, "http://") || sep != 4)
        return CURLUE_UNSUPPORTED_SCHEME;
    // The authority ends at the first of these; what follows is the path.
    const size_t authEnd = text.find_first_of("/\\?#", sep + 3);
    // Scheme and authority are passed on unchanged; only the path, query and fragment are
    // rewritten.
    std::string prepared(text.substr(0, authEnd == std::string_view::npos ? text.size() : authEnd));
    if (authEnd != std::string_view::npos) {
        // Backslashes before the query become "/" ("/a\b.pak" gives "/a/b.pak"); a "%" not
        // followed by two hex digits becomes "%25" ("/50%off" gives "/50%25off") while valid
        // escapes such as "%20" stay; controls, spaces, non-ASCII bytes and the listed characters,
        // backslashes in the query among them, are escaped.
        bool inQuery = false;
        const std::string_view rest = text.substr(authEnd);
        for (size_t i = 0; i < rest.size(); ++i) {
            const auto c = static_cast<unsigned char>(rest[i]);
            if (c == '?')
                inQuery = true;
            if (c == '#')
                break;  // the fragment is never sent
            if (c == '\\' && !inQuery)
                prepared.push_back('/');
            else if (c == '%' && !(i + 2 < rest.size() && IsHex(rest[i + 1]) && IsHex(rest[i + 2])))
                AppendEscaped(&prepared, c);
            else if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c))
                AppendEscaped(&prepared, c);
            else
                prepared.push_back(static_cast<char>(c));
        }
    }

    CURLU* h = SCurl().url();
    if (!h)
        return CURLUE_OUT_OF_MEMORY;
    uint32_t result = 0;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    char* query = nullptr;
    CURLUcode c = SCurl().url_set(h, CURLUPART_URL, prepared.c_str(), 0);
    if (c == CURLUE_OK)
        c = SCurl().url_get(h, CURLUPART_HOST, &host, 0);
    if (c == CURLUE_OK)
        c = SCurl().url_get(h, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    if (c == CURLUE_OK)
        c = SCurl().url_get(h, CURLUPART_PATH, &path, 0);
    // A URL without a query is not an error; query then stays null.
    if (c == CURLUE_OK) {
        CURLUcode q = SCurl().url_get(h, CURLUPART_QUERY, &query, 0);
        if (q != CURLUE_OK && q != CURLUE_NO_QUERY)
            c = q;
    }
    if (c != CURLUE_OK) {
        result = c;
    } else {
        // The path always starts with "/" and carries the query, so it is the complete request
        // target.
        std::string p = path;
        if (p.empty() || p[0] != '/')
            p.insert(p.begin(), '/');
        if (query)
            p += std::string("?") + query;
        const long portNumber = std::strtol(port, nullptr, 10);
        // Host must be 1 to 127 characters, path with query at most 255, and the port 1 to 65,535.
        if (!*host || std::strlen(host) > 127 || p.size() > 255 || portNumber <= 0 || portNumber > 65535) {
            result = CURLUE_MALFORMED_INPUT;
        } else {
            parts->host = host;
            parts->port = static_cast<uint16_t>(portNumber);
            parts->path = p;
        }
    }
    // The parts are freed on every path; curl_free accepts null for the parts never fetched.
    SCurl().free(host);
    SCurl().free(port);
    SCurl().free(path);
    SCurl().free(query);
    SCurl().url_cleanup(h);
    return result;
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// ------------------------------------------------------------ helpers

bool SIsPlainFileName(const char* name)
{
    // Any "..", even inside a name such as "a..b", is refused, as are ".", separators and control
    // characters.
    if (!name || !*name)
        return false;
    if (std::strstr(name, ".."))
        return false;
    if (std::strcmp(name, ".") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// Keeps only RFC 3986 unreserved characters, so "/" is escaped too and the result stays one
// segment: "my file.pak" gives "my%20file.pak".
std::string SEncodeUrlSegment(const std::string& segment)
{
    std::string out;
    out.reserve(segment.size());
    for (unsigned char c : segment) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            out.push_back(static_cast<char>(c));
        else
            AppendEscaped(&out, c);
    }
    return out;
}

bool SAppendUrlPath(std::string* url, const char* relPath)
{
    if (!url || !relPath)
        return false;
    // Both separators split segments; empty segments from leading or doubled separators are
    // skipped, and a "." or ".." segment refuses the whole path with url left unchanged, because
    // tail is appended only at the end.
    std::vector<std::string> segments;
    SplitString(relPath, "/\\", segments);
    std::string tail;
    for (const std::string& s : segments) {
        if (s.empty())
            continue;
        if (s == "." || s == "..")
            return false;
        tail.push_back('/');
        tail += SEncodeUrlSegment(s);
    }
    if (!url->empty() && url->back() == '/' && !tail.empty())
        url->pop_back();
    *url += tail;
    return true;
}

std::string SRedactUrl(const char* url)
{
    if (!url)
        return std::string();
    std::string text(url);
    const size_t sep = text.find("://");
    const size_t start = sep == std::string::npos ? 0 : sep + 3;
    // The user part ends at the last "@" before the query or fragment; a
    // password holding "/" still counts as part of it.
    const size_t end = text.find_first_of("?#", start);
    const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
    // No "@" inside the address part means no user information, so the text is returned as is.
    if (at == std::string::npos || at < start)
        return text;
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at)
        return text;
    return text.substr(0, colon + 1) + "***" + text.substr(at);
}

std::string SHttpUrlParts::RequestUrl() const
{
    return "http://" + host + ":" + std::to_string(port) + path;
}

bool SSplitHttpUrl(const char* url, SHttpUrlParts* parts)
{
    return SplitHttpUrl(url, parts) == 0;
}

bool SParseContentRange(const std::string& value, int64_t* first, int64_t* last, int64_t* total)
{
    std::string_view v(value);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (!StartsWithNoCase(v, "bytes") || v.size() < 6 || v[5] != ' ')
        return false;
    v.remove_prefix(6);
    const size_t dash = v.find('-');
    const size_t slash = v.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return false;
    const int64_t f = ParseDecimal(v.substr(0, dash));
    const int64_t l = ParseDecimal(v.substr(dash + 1, slash - dash - 1));
    const int64_t t = ParseDecimal(v.substr(slash + 1));
    if (f < 0 || l < f || t <= l)
        return false;
    *first = f;
    *last = l;
    *total = t;
    return true;
}

void SDownloadSpeedMeter::Restart(uint32_t now)
{
    // Both windows start at now with nothing counted.
    m_nShortBytes = 0;
    m_nShortStart = now;
    m_nLongBytes = 0;
    m_nLongReadMs = 0;
    m_nLongStart = now;
}

bool SDownloadSpeedMeter::Update(uint32_t bytes, uint32_t readMs, uint32_t now)
{
    bool closed = false;
    m_nShortBytes += bytes;
    const uint32_t shortElapsed = plat::TicksSince(now, m_nShortStart);
    // No time has passed: no rate can be measured, the last one stands.
    if (shortElapsed > 0)
        m_dCurrent = static_cast<double>(m_nShortBytes) * 1000.0 / shortElapsed;
    // When the short window has run its length the rate becomes the reported one and the window
    // starts over; the true result is what makes the caller publish progress.
    if (shortElapsed > kShortWindowMs) {
        m_dReported = m_dCurrent;
        m_nShortBytes = 0;
        m_nShortStart = now;
        closed = true;
    }
    m_nLongBytes += bytes;
    m_nLongReadMs += readMs;
    // The long average divides by the time spent in reads only, so throttling sleeps do not lower
    // it: 1,048,576 bytes over 2,048 ms of reads give 512,000 bytes per second. It is recomputed
    // only when some read time was counted.
    if (plat::TicksSince(now, m_nLongStart) > kLongWindowMs && m_nLongReadMs > 0) {
        m_dAverage = static_cast<double>(m_nLongBytes) * 1000.0 / m_nLongReadMs;
        m_nLongBytes = 0;
        // The read time belongs to the bytes it carried: both start over.
        m_nLongReadMs = 0;
        m_nLongStart = now;
    }
    return closed;
}

uint32_t SNextThrottleSleep(double current, double limit, int32_t tolerance, uint32_t sleepMs)
{
    // A zero, negative or NaN limit means no throttling, so the sleep is left as it is.
    if (!(limit > 0))
        return sleepMs;
    double ratio = current * 100.0 / limit;
    if (!(ratio >= 0))
        ratio = 0;
    // p is the current speed as a truncated percentage of the limit, clamped at 10^15 so the
    // conversion to int64 is defined; a negative or NaN ratio counts as 0.
    const int64_t p = ratio >= 1e15 ? int64_t{1000000000000000} : static_cast<int64_t>(ratio);
    const int64_t t = tolerance < 0 ? 0 : tolerance;
    int64_t sleep = sleepMs;
    // Above the band the sleep grows: current 300,000, limit 100,000 and tolerance 5 give p 300,
    // adding 300 / 105 = 2 ms.
    if (p > t + 100) {
        sleep += p / (t + 100);
    } else if (p >= 100 - t) {
        if (sleep > 0)
            sleep -= 1;
    } else if (p <= 0 || sleep <= 1) {
        sleep = 0;
    } else {
        // Below the band, far from the limit (more than 30,720 bytes per second) the cut is p *
        // sleep / (100 - t), else (100 - t) / p: current 50,000, limit 100,000, t 5 and sleep 20
        // give a cut of 50 * 20 / 95 = 10, leaving 10 ms.
        const int64_t cut = std::fabs(current - limit) > 30720.0 ? p * sleep / (100 - t) : (100 - t) / p;
        sleep = cut >= sleep ? 0 : sleep - cut;
    }
    // Never more than one second per read.
    return static_cast<uint32_t>(std::min<int64_t>(sleep, 1000));
}

// ------------------------------------------------------------ worker

class SHttpDownLoadThread::Session {
public:
    ~Session() { Close(); }
    // One multi handle per job; it cannot be made when libcurl's global setup failed.
    bool Open()
    {
        if (!CurlGlobalInit())
            return false;
        m_multi = SCurl().multi_init();
        return m_multi != nullptr;
    }
    // True when nothing was open; otherwise whether libcurl's cleanup succeeded.
    bool Close()
    {
        if (!m_multi)
            return true;
        const CURLMcode c = SCurl().multi_cleanup(m_multi);
        m_multi = nullptr;
        return c == CURLM_OK;
    }
    CURLM* Multi() const { return m_multi; }

private:
    CURLM* m_multi = nullptr;
};

// Built afresh for every attempt, so nothing of a failed attempt carries into the next.
struct SHttpDownLoadThread::AttemptState {
    CURLM* multi = nullptr;
    std::string requestUrl;    // the address as requested
    std::unique_ptr<HttpRequest> request;
    bool connected = false;
    SFileHandle file = kInvalidFileHandle;
    bool counted = false;      // the bytes present were added to the job
    int64_t doneBefore = 0;    // the job's done bytes before that
    std::string name;
    std::string url;           // as logged: without a password
    std::string tmpPath;
};

SHttpDownLoadThread::SHttpDownLoadThread() = default;

SHttpDownLoadThread::~SHttpDownLoadThread()
{
    // The stop flag goes up before the thread is stopped so Run's loop and any wait in PushEvent
    // or a retry pause end.
    m_bStop.store(1);
    SThread::Stop();
}

// Prepares the worker for a new life: the ring's memory is allocated once and reset by later
// calls, events stay off until StartAsync, and the defaults are two retries (three attempts) 500
// ms apart, no speed limit and a tolerance of 5.
bool SHttpDownLoadThread::Init()
{
    m_bStop.store(0);
    m_bEvents.store(0);
    m_bJobPending.store(0);
    m_bPause.store(0);
    m_pItems = nullptr;
    m_nItems = 0;
    if (!m_pRingBuf) {
        m_pRingBuf.reset(new (std::nothrow) uint8_t[kRingBytes]);
        if (!m_pRingBuf || !m_ring.Init(kRingBytes, kRingMaxRecord, m_pRingBuf.get()))
            return false;
    } else if (!m_ring.Reset()) {
        return false;
    }
    m_nJobDone = 0;
    m_speed.Restart(plat::TickCount());
    m_speed.ResetSpeeds();
    m_dAvgSpeed.store(0);
    m_dSpeedLimit.store(0);
    m_nThrottleSleep = 0;
    m_nRetryCount.store(2);
    m_nTolerance.store(5);
    m_nRetryInterval.store(500);
    return true;
}

int SHttpDownLoadThread::Run()
{
    // The acquire load pairs with the release store in StartAsync, so the item pointer and count
    // written before the flag are seen here.
    while (!m_bStop.load()) {
        if (m_bJobPending.load(std::memory_order_acquire))
            RunJob();
        SleepMs(1);
    }
    return 1;
}

SLog& SHttpDownLoadThread::Log()
{
    // Falls back to the global log when no log was set.
    SLog* log = m_pLog.load();
    return log ? *log : SGlobalLog();
}

void SHttpDownLoadThread::PushEvent(int32_t type, const char* name, int64_t a, int64_t b)
{
    // With events off (RunSync) nothing is recorded, so the job never waits on a reader that does
    // not exist.
    if (!m_bEvents.load())
        return;
    // Record layout: type as LE32 at 0, the name zero-padded at 4 with at most kNameBytes - 1
    // characters, then the two values as LE64.
    uint8_t rec[SDownLoadEvent::kRecordBytes] = {};
    StoreLe32(rec, static_cast<uint32_t>(type));
    if (name)
        std::memcpy(rec + 4, name, strnlen(name, SDownLoadEvent::kNameBytes - 1));
    StoreLe64(rec + 4 + SDownLoadEvent::kNameBytes, static_cast<uint64_t>(a));
    StoreLe64(rec + 12 + SDownLoadEvent::kNameBytes, static_cast<uint64_t>(b));

    const bool progress =
        type == kDownEventFileProgress || type == kDownEventJobProgress || type == kDownEventSpeed;
    if (progress) {
        // Progress is dropped while fewer than 64 records of kRecordBytes + 4 bytes would stay
        // free, keeping room for the start, done, failure and cancel events.
        const uint32_t reserve = kEventReserveRecords * (SDownLoadEvent::kRecordBytes + 4);
        if (m_ring.UsedBytes() + reserve >= m_ring.Capacity())
            return;
        m_ring.PushRecord(rec, sizeof rec);
        return;
    }
    // The owner learns from these how the job went: wait for room rather
    // than lose one, unless the owner is stopping the worker.
    while (!m_ring.PushRecord(rec, sizeof rec)) {
        if (m_bStop.load())
            return;
        SleepMs(1);
    }
}

// Records of any other length are skipped; the returned pointer refers to m_lastEvent and is
// overwritten by the next call.
const SDownLoadEvent* SHttpDownLoadThread::PopEvent()
{
    for (;;) {
        uint32_t length = 0;
        const uint8_t* p = m_ring.PopRecord(&length);
        if (!p)
            return nullptr;
        if (length != SDownLoadEvent::kRecordBytes)
            continue;
        m_lastEvent.m_nType = static_cast<int32_t>(LoadLe32(p));
        std::memcpy(m_lastEvent.m_szName, p + 4, SDownLoadEvent::kNameBytes);
        m_lastEvent.m_szName[SDownLoadEvent::kNameBytes - 1] = '\0';
        m_lastEvent.m_nValueA = static_cast<int64_t>(LoadLe64(p + 4 + SDownLoadEvent::kNameBytes));
        m_lastEvent.m_nValueB = static_cast<int64_t>(LoadLe64(p + 12 + SDownLoadEvent::kNameBytes));
        return &m_lastEvent;
    }
}

bool SHttpDownLoadThread::RunJob()
{
    // Clears m_bJobPending on every return path, so Run starts the job only once.
    struct ClearPending {
        std::atomic<int32_t>& flag;
        ~ClearPending() { flag.store(0); }
    } clearPending{m_bJobPending};

    // An empty job still tells the owner it is done.
    if (!m_pItems || m_nItems == 0) {
        PushEvent(kDownEventJobDone, "", 0, 0);
        return true;
    }
    m_speed.Restart(plat::TickCount());
    PushEvent(kDownEventJobStart, "", m_nItems, 0);

    Session session;
    if (!session.Open()) {
        Log().Printf("InternetOpen Error Code : %u", static_cast<uint32_t>(CURLE_FAILED_INIT));
        m_nLastError.store(kDownErrSessionOpen);
        PushEvent(kDownEventSessionFailed, "", 0, 0);
        return false;
    }
    // Items of size 0 add nothing to the job's total.
    m_nJobTotal = 0;
    for (uint32_t i = 0; i < m_nItems; ++i)
        m_nJobTotal += m_pItems[i].m_nSize;
    m_nJobDone = 0;

    auto closeSession = [&] {
        if (!session.Close())
            Log().Printf("Failed close handle");
    };

    for (uint32_t i = 0; i < m_nItems; ++i) {
        const SDownLoadItem& item = m_pItems[i];
        const std::string name = Bounded(item.m_szName, sizeof item.m_szName);
        // A negative retry count counts as none, so every item gets at least one attempt.
        int32_t attempts = std::max(0, m_nRetryCount.load()) + 1;
        bool first = true;
        bool cancelled = false;
        uint32_t lastEnd = 0;
        int result = 0;
        for (;;) {
            if (!first) {
                // Waits out the retry interval from the end of the previous attempt, checking the
                // stop flag each millisecond; a pause does not cut this wait short.
                while (plat::TicksSince(plat::TickCount(), lastEnd) < m_nRetryInterval.load()) {
                    if (m_bStop.load()) {
                        cancelled = true;
                        break;
                    }
                    SleepMs(1);
                }
                if (cancelled)
                    break;
            }
            first = false;
            AttemptState state;
            result = RunAttempt(session, item, state);
            if (state.request && !state.request->Close()) {
                Log().Printf(" Failed close handle-hRequest ");
                m_nLastError.store(kDownErrCloseRequest);
            }
            state.request.reset();
            state.connected = false;  // closing a connection cannot fail here
            lastEnd = plat::TickCount();

            // Result 2 ends the whole job at once with true and no event; 11 is reported as a
            // cancel below.
            if (result == 2) {
                closeSession();
                return true;
            }
            if (result == 1) {
                PushEvent(kDownEventFileDone, name.c_str(), 0, 0);
                break;
            }
            if (result == 0) {
                Log().Printf("Dwload File Exist! File : %s", name.c_str());
                PushEvent(kDownEventFileExists, name.c_str(), 0, 0);
                break;
            }
            // Every result other than 0, 1 and 2 is retried until the attempts run out.
            if (--attempts <= 0)
                break;
        }
        // Any failure ends the job: later items are not tried and no job-done event follows.
        if (result == 0 || result == 1)
            continue;
        if (result == 11 || cancelled) {
            Log().Printf("Dwload File Canceled! File : %s", name.c_str());
            closeSession();
            PushEvent(kDownEventCancelled, name.c_str(), 0, 0);
        } else {
            Log().Printf("Dwload File Failed! File : %s", name.c_str());
            closeSession();
            PushEvent(kDownEventFileFailed, name.c_str(), 0, 0);
        }
        return false;
    }
    closeSession();
    PushEvent(kDownEventJobDone, "", 0, 0);
    return true;
}

int SHttpDownLoadThread::RunAttempt(Session& session, const SDownLoadItem& item, AttemptState& state)
{
    state.name = Bounded(item.m_szName, sizeof item.m_szName);
    // The address kept for the log has its password masked.
    state.url = SRedactUrl(Bounded(item.m_szUrl, sizeof item.m_szUrl).c_str());
    int result = AttemptSteps(session, item, state);
    // The file is closed whatever way the attempt ended.
    if (state.file != kInvalidFileHandle) {
        SCloseFile(state.file);
        state.file = kInvalidFileHandle;
    }
    // Unless the file's bytes are all in place (1, or 10 for a failed rename) the job's done count
    // goes back to what it was before this attempt, so a retry does not count the same bytes
    // twice.
    if (state.counted && result != 1 && result != 10)
        m_nJobDone = state.doneBefore;
    return result;
}

int SHttpDownLoadThread::AttemptSteps(Session& session, const SDownLoadItem& item, AttemptState& state)
{
    const char* name = state.name.c_str();
    const char* url = state.url.c_str();
    const std::string localPath = Bounded(item.m_szLocalPath, sizeof item.m_szLocalPath);
    // Data goes to "<local path>.tmp" and is renamed into place only once complete.
    state.tmpPath = localPath + ".tmp";
    const char* tmp = state.tmpPath.c_str();

    // Already in place with the expected CRC-32: nothing to fetch.
    if (item.m_nCrc != 0) {
        uint32_t crc = 0;
        if (SCrc32File(localPath.c_str(), &crc) && crc == item.m_nCrc) {
            // A file already present counts fully towards the job's progress.
            m_nJobDone += item.m_nSize;
            Log().Printf("Dwload file exist : [%s] [%s] ", name, url);
            return 0;
        }
    }
    if (StopOrPause())
        return StopOrPauseResult();

    SHttpUrlParts parts;
    const std::string rawUrl = Bounded(item.m_szUrl, sizeof item.m_szUrl);
    if (uint32_t code = SplitHttpUrl(rawUrl.c_str(), &parts)) {
        Log().Printf("InternetCrackUrl Fail : %u", code);
        Log().Printf("URL: %s port: %u Host: %s port: %u", url, unsigned{parts.port}, parts.host.c_str(),
                     unsigned{parts.port});
        m_nLastError.store(kDownErrSplitUrl);
        return 4;
    }
    // No network traffic happens until a request is sent.
    state.connected = true;
    state.multi = session.Multi();
    state.requestUrl = parts.RequestUrl();
    if (StopOrPause())
        return StopOrPauseResult();

    auto cancel = [this] { return StopOrPause(); };
    state.request = std::make_unique<HttpRequest>(session.Multi(), cancel, m_nConnectTimeoutMs,
                                                  m_nReceiveTimeoutMs);
    // This first request only learns the length; its body is never read, and FetchRanges closes it
    // before sending the ranged requests.
    if (!state.request->Open(state.requestUrl, false)) {
        Log().Printf("HttpOpenRequest Error Code : %u", state.request->Code());
        m_nLastError.store(kDownErrOpenRequest);
        return 4;
    }
    if (StopOrPause())
        return StopOrPauseResult();

    HttpRequest::Wait w = state.request->Send(nullptr);
    if (w == HttpRequest::Wait::kCancelled)
        return StopOrPauseResult();
    if (w != HttpRequest::Wait::kReady) {
        Log().Printf("HttpSendRequest Fail before query length [%s] Error Code : %u", name,
                     state.request->Code());
        m_nLastError.store(kDownErrSendRequest);
        return 6;
    }
    // -1 means the final response carried no usable Content-Length.
    const int64_t total = state.request->ContentLength();
    if (total < 0) {
        Log().Printf("HttpQuery file len [%s] Error Code : %u", name, kErrHeaderNotFound);
        m_nLastError.store(kDownErrContentLength);
        return 6;
    }
    // A declared size of 0 accepts any length.
    if (item.m_nSize != 0 && item.m_nSize != total) {
        Log().Printf("refFileInfo.Size != n64BytesTotal [%s]", name);
        m_nLastError.store(kDownErrSizeMismatch);
        return 7;
    }
    if (StopOrPause())
        return StopOrPauseResult();

    // The temporary file: resumed, found complete, or started afresh.
    int64_t present = 0;
    bool complete = false;
    // Deletes the temporary file and starts an empty one.
    auto discard = [&] {
        SCloseFile(state.file);
        ::unlink(tmp);
        state.file = SCreateFile(tmp);
        present = 0;
    };
    state.file = SOpenFile(kOpenRead, tmp);
    if (state.file == kInvalidFileHandle) {
        char dir[kPathBufSize];
        if (SGetDirPart(dir, tmp, sizeof dir)) {
            size_t len = std::strlen(dir);
            // The directory part loses a trailing slash, and an empty or "." directory needs no
            // creating.
            if (len > 0 && dir[len - 1] == '/')
                dir[--len] = '\0';
            if (len > 0 && std::strcmp(dir, ".") != 0)
                SMakeDirs(dir, 0);
        }
        state.file = SCreateFile(tmp);
    } else if (item.m_nCrc == 0) {
        discard();
    } else {
        present = SGetFileSize(state.file);
        // A full-size file is kept only when its CRC matches, and then nothing is fetched.
        if (present == total) {
            uint32_t crc = 0;
            if (!SCrc32File(tmp, &crc)) {
                Log().Printf("SGetFileCrc Fail : %s", name);
                m_nLastError.store(kDownErrCrcComplete);
                discard();
            } else if (crc == item.m_nCrc) {
                complete = true;
            } else {
                discard();
            }
        } else if (present < 0 || present > total) {
            discard();
        }
    }
    if (StopOrPause())
        return StopOrPauseResult();
    // Marks the present bytes as counted so RunAttempt can take them back if the attempt fails.
    state.doneBefore = m_nJobDone;
    state.counted = true;
    m_nJobDone += present;

    int result = 1;
    if (!complete)
        result = FetchRanges(item, state, total, present);

    // The file is closed before the rename.
    SCloseFile(state.file);
    state.file = kInvalidFileHandle;
    if (result == 1 && ::rename(tmp, localPath.c_str()) != 0) {
        // The rename's errno is moved into the platform's last error so the log shows it.
        plat::SetLastErrorFromErrno();
        Log().Printf("File [%s] [%s] Rename failed! Error Code : %u", name, url, plat::GetLastError());
        m_nLastError.store(kDownErrRename);
        result = 10;
    }
    return result;
}

int SHttpDownLoadThread::FetchRanges(const SDownLoadItem& item, AttemptState& state, int64_t total,
                                     int64_t present)
{
    const char* name = state.name.c_str();
    const char* url = state.url.c_str();
    const char* tmp = state.tmpPath.c_str();
    const int64_t setBytes = m_nRangeBytes.load();
    // A range size of 0 or less uses the default.
    const int64_t rangeBytes = setBytes > 0 ? setBytes : kDefaultRangeBytes;

    if (StopOrPause())
        return StopOrPauseResult();
    // The running CRC-32 starts at all ones and is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    // A resumed file's CRC is rebuilt from its present bytes in 16,383-byte pieces, only when the
    // file's size still equals present; reading fewer bytes than that fails the attempt.
    if (present > 0 && SGetFileSize(state.file) == present) {
        std::vector<uint8_t> piece(kCrcPieceBytes);
        int64_t got = 0;
        SSeekFile(state.file, 0, 0);
        for (;;) {
            uint32_t n = 0;
            if (!SReadFile(state.file, piece.data(), &n, kCrcPieceBytes) || n == 0)
                break;
            SCrc32Update(piece.data(), n, &crc);
            got += n;
        }
        if (got != present) {
            Log().Printf("Failed get dwload file's crc, name : %s", tmp);
            m_nLastError.store(kDownErrCrcPartial);
            return 4;
        }
    }

    SCloseFile(state.file);
    // Reopened for reading and writing, since the handle from AttemptSteps may have been opened
    // for reading only.
    state.file = SOpenFile(kOpenRead | kOpenWrite, tmp);
    if (state.file == kInvalidFileHandle) {
        Log().Printf("Failed Reopen file to write, Error Code : %u", plat::GetLastError());
        m_nLastError.store(kDownErrReopen);
        return 4;
    }
    SSeekFile(state.file, present > 0 ? 2 : 0, 0);
    PushEvent(kDownEventFileBegin, name, 0, 0);

    // A fresh file smaller than one range is fetched by one plain GET with no Range header.
    const bool noRangeHeader = present == 0 && total < rangeBytes;
    std::vector<uint8_t> buf(kReadBytes);
    int64_t position = present;
    while (position < total) {
        if (StopOrPause())
            return StopOrPauseResult();
        // Each range gets a new request; the first pass closes the length probe.
        state.request->Close();
        state.request = std::make_unique<HttpRequest>(state.multi, [this] { return StopOrPause(); },
                                                      m_nConnectTimeoutMs, m_nReceiveTimeoutMs);
        if (!state.request->Open(state.requestUrl, true)) {
            Log().Printf("HttpQuery file len [%s] Error Code : %u", name, state.request->Code());
            m_nLastError.store(kDownErrOpenRange);
            return 4;
        }
        // The range asked for: [position, rangeEnd).
        const int64_t rangeEnd = std::min(total, position + rangeBytes);
        char header[96] = {};
        if (!noRangeHeader) {
            if (position + rangeBytes <= total)
                std::snprintf(header, sizeof header, "Range: bytes=%lld-%lld",
                              static_cast<long long>(position),
                              static_cast<long long>(position + rangeBytes - 1));
            else
                std::snprintf(header, sizeof header, "Range: bytes=%lld-", static_cast<long long>(position));
        }
        const HttpRequest::Wait w = state.request->Send(noRangeHeader ? nullptr : header);
        if (w == HttpRequest::Wait::kCancelled)
            return StopOrPauseResult();
        if (w != HttpRequest::Wait::kReady) {
            Log().Printf("Send HttpSendRequest2 [%s] [%s] Error Code : %u", name, url, state.request->Code());
            m_nLastError.store(kDownErrSendRange);
            return 4;
        }
        // A ranged request is only good when answered by exactly that
        // range: a server that sends the whole file (200) or another part
        // would have it appended at the wrong place.
        const int status = state.request->Status();
        bool statusOk = status > 0 && status < 400;
        if (statusOk && !noRangeHeader) {
            int64_t first = 0, last = 0, length = 0;
            // The answer must be 206 with a Content-Range naming exactly position to rangeEnd - 1
            // of the same total.
            statusOk = status == 206 && state.request->HasContentRange() &&
                       SParseContentRange(state.request->ContentRange(), &first, &last, &length) &&
                       first == position && last == rangeEnd - 1 && length == total;
        }
        if (!statusOk) {
            Log().Printf("HttpQueryInfo2 [%s] [%s] Error Code : %u RetCode : %u", name, url,
                         state.request->Code(), static_cast<uint32_t>(status));
            m_nLastError.store(kDownErrStatus);
            return 4;
        }
        if (present > total) {
            Log().Printf("Download failed, n64BytesCurDw > n64BytesTotal, Error Code : %u",
                         state.request->Code());
            m_nLastError.store(kDownErrTooMany);
            return 5;
        }
        // Reads of up to 4,095 bytes continue until the range is in the file.
        while (present < rangeEnd) {
            if (StopOrPause())
                return StopOrPauseResult();
            // The read's duration feeds the long average in the speed meter.
            const uint32_t began = plat::TickCount();
            uint32_t got = 0;
            const HttpRequest::Wait r = state.request->Read(buf.data(), kReadBytes, &got);
            if (r == HttpRequest::Wait::kCancelled)
                return StopOrPauseResult();
            // A failed or empty read ends this range; the outer loop then stops and the attempt
            // reports an incomplete file.
            if (r == HttpRequest::Wait::kFailed) {
                Log().Printf("Failed Dwload File [%s] [%s] Error Code : %u", name, url, state.request->Code());
                m_nLastError.store(kDownErrRead);
                break;
            }
            if (got == 0) {
                Log().Printf("Dwload interrupt :%s curdwload=%lld totalbytes=%lld  Error Code : %u", name,
                             static_cast<long long>(present), static_cast<long long>(total),
                             state.request->Code());
                m_nLastError.store(kDownErrNoData);
                break;
            }
            // Bytes count as present only once they are in the file, so a
            // failed last write can never pass for a complete file.
            uint32_t written = 0;
            if (!SWriteFile(state.file, buf.data(), &written, got) || written != got) {
                Log().Printf("Failed write File [%s] [%s] Error Code : %u", name, url, plat::GetLastError());
                m_nLastError.store(kDownErrWrite);
                break;
            }
            present += got;
            m_nJobDone += got;
            // The CRC covers exactly the bytes written.
            SCrc32Update(buf.data(), got, &crc);
            const uint32_t now = plat::TickCount();
            // Progress is published only when the short speed window closes, which bounds the rate
            // of events.
            if (m_speed.Update(got, plat::TicksSince(now, began), now))
                ReportProgress(name, present, total);
            m_dAvgSpeed.store(m_speed.AverageSpeed());
            Throttle();
        }
        // The next range follows on from what is in the file; after an
        // interrupted range there is no point asking for the next one.
        if (present < rangeEnd)
            break;
        position = rangeEnd;
    }

    const uint32_t crcOut = ~crc;
    if (present == total) {
        // A CRC of 0 skips the check. On a mismatch the full-size ".tmp" stays, and a retry finds
        // its CRC wrong and starts afresh.
        if (item.m_nCrc != 0 && item.m_nCrc != crcOut) {
            Log().Printf("File [%s] [%s] fail to check crc after download!", name, url);
            m_nLastError.store(kDownErrCrcMismatch);
            return 8;
        }
        return 1;
    }
    Log().Printf("File [%s] [%s] Not download complete! Error Code : %u", name, url,
                 state.request ? state.request->Code() : 0u);
    m_nLastError.store(kDownErrIncomplete);
    return 9;
}

void SHttpDownLoadThread::ReportProgress(const char* name, int64_t present, int64_t total)
{
    // Falls back to the file's total when no item declared a size.
    const int64_t jobTotal = m_nJobTotal > 0 ? m_nJobTotal : total;
    PushEvent(kDownEventFileProgress, name, present, total);
    PushEvent(kDownEventJobProgress, "", m_nJobDone, jobTotal);
    const double speed = m_speed.ReportedSpeed();
    if (speed > 1e-10) {
        // Seconds left at the reported speed: 5,000,000 bytes at 500,000 bytes per second give 10;
        // both doubles travel as their bits in the int64 values.
        const double left = static_cast<double>(jobTotal - m_nJobDone) / speed;
        PushEvent(kDownEventSpeed, "", SDownLoadEvent::DoubleToBits(speed), SDownLoadEvent::DoubleToBits(left));
    }
}

void SHttpDownLoadThread::Throttle()
{
    const double limit = m_dSpeedLimit.load();
    // Without a limit no sleep happens and the stored sleep is left as it is.
    if (!(limit > 1e-10))
        return;
    m_nThrottleSleep = SNextThrottleSleep(m_speed.CurrentSpeed(), limit, m_nTolerance.load(), m_nThrottleSleep);
    // Slept in slices so that a stop or pause is not held up by it.
    uint32_t left = m_nThrottleSleep;
    while (left > 0 && !StopOrPause()) {
        const uint32_t slice = std::min<uint32_t>(left, 10);
        SleepMs(slice);
        left -= slice;
    }
}

// ------------------------------------------------------------ owner

SHttpDownLoad::~SHttpDownLoad()
{
    Shutdown();
}

bool SHttpDownLoad::EnsureThread()
{
    // An existing worker is reused, keeping its settings and event ring.
    if (m_pThread)
        return true;
    std::unique_ptr<SHttpDownLoadThread> worker(new (std::nothrow) SHttpDownLoadThread);
    if (!worker || !worker->Init())
        return false;
    // Settings are copied before Start so the worker has them from its first job.
    worker->m_nRangeBytes = m_nRangeBytes;
    worker->m_nConnectTimeoutMs = m_nConnectTimeoutMs;
    worker->m_nReceiveTimeoutMs = m_nReceiveTimeoutMs;
    worker->m_pLog = m_pLog;
    if (!worker->Start())
        return false;
    m_pThread = std::move(worker);
    return true;
}

void SHttpDownLoad::Shutdown()
{
    Stop();
    m_pThread.reset();
}

bool SHttpDownLoad::StartAsync(const SDownLoadItem* items, uint32_t count)
{
    // Nothing to fetch: true, no worker created and no events. The item array is read by the
    // worker while the job runs, so it must stay valid until then.
    if (!items || count == 0)
        return true;
    if (!EnsureThread())
        return false;
    m_pThread->m_pItems = items;
    m_pThread->m_nItems = count;
    m_pThread->m_bEvents.store(1);
    m_pThread->m_bPause.store(0);
    // The release store publishes the items, count and flags written above to Run's acquire load.
    m_pThread->m_bJobPending.store(1, std::memory_order_release);
    return true;
}

// Runs the job on the caller's thread with events off; the worker thread only idles meanwhile.
bool SHttpDownLoad::RunSync(const SDownLoadItem* items, uint32_t count)
{
    if (!EnsureThread())
        return false;
    m_pThread->m_pItems = items;
    m_pThread->m_nItems = count;
    m_pThread->m_bEvents.store(0);
    m_pThread->m_bPause.store(0);
    return m_pThread->RunJob();
}

void SHttpDownLoad::Stop()
{
    if (!m_pThread)
        return;
    m_pThread->m_bStop.store(1);
    m_pThread->SThread::Stop();
    // The last error is saved because the worker is destroyed next and LastError must still
    // answer.
    m_nSavedError = m_pThread->m_nLastError.load();
    m_pThread.reset();
}

void SHttpDownLoad::Pause()
{
    // Cleared again by the next StartAsync or RunSync.
    if (m_pThread)
        m_pThread->m_bPause.store(1);
}

const SDownLoadEvent* SHttpDownLoad::PopEvent()
{
    return m_pThread ? m_pThread->PopEvent() : nullptr;
}

void SHttpDownLoad::SetLimits(int64_t limit, int32_t tolerance)
{
    // Limits belong to the current worker only: without one nothing is stored, and a new worker
    // starts from Init's defaults.
    if (!m_pThread)
        return;
    // -1 means no limit (stored as 0); the tolerance's sign is dropped, and INT32_MIN, whose
    // absolute value does not fit, becomes INT32_MAX.
    m_pThread->m_dSpeedLimit.store(limit == -1 ? 0.0 : static_cast<double>(limit));
    m_pThread->m_nTolerance.store(tolerance == INT32_MIN ? INT32_MAX : std::abs(tolerance));
}

bool SHttpDownLoad::EventRingFull() const
{
    if (!m_pThread)
        return false;
    const SRingBuffer& ring = m_pThread->m_ring;
    // True when fewer than two records of kRecordBytes + 4 bytes would still fit.
    return ring.UsedBytes() + 2 * (SDownLoadEvent::kRecordBytes + 4) > ring.Capacity();
}

double SHttpDownLoad::AvgSpeed()
{
    return m_pThread ? m_pThread->m_dAvgSpeed.load() : 0.0;
}

void SHttpDownLoad::SetRetry(int32_t count, uint32_t intervalMs)
{
    if (!m_pThread)
        return;
    // A negative count means no retries, i.e. one attempt per item; like the limits, it is lost
    // when the worker is replaced.
    m_pThread->m_nRetryCount.store(count < 0 ? 0 : count);
    m_pThread->m_nRetryInterval.store(intervalMs);
}

int32_t SHttpDownLoad::LastError()
{
    return m_pThread ? m_pThread->m_nLastError.load() : m_nSavedError;
}

void SHttpDownLoad::SetRangeBytes(int64_t bytes)
{
    // Kept for workers created later as well as sent to the current one.
    m_nRangeBytes = bytes > 0 ? bytes : SHttpDownLoadThread::kDefaultRangeBytes;
    if (m_pThread)
        m_pThread->m_nRangeBytes = m_nRangeBytes;
}

void SHttpDownLoad::SetTimeouts(uint32_t connectMs, uint32_t receiveMs)
{
    // Stored for later workers and forwarded; a running job uses them from its next request.
    m_nConnectTimeoutMs = connectMs;
    m_nReceiveTimeoutMs = receiveMs;
    if (m_pThread) {
        m_pThread->m_nConnectTimeoutMs = connectMs;
        m_pThread->m_nReceiveTimeoutMs = receiveMs;
    }
}

void SHttpDownLoad::SetLog(SLog* log)
{
    m_pLog = log;
    if (m_pThread)
        m_pThread->m_pLog = log;
}
