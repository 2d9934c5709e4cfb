#pragma once
#include "base/ring_buffer.h"
#include "base/thread.h"
#include "base/zenkar.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class SLog;

// Downloads lists of files over HTTP on a worker thread.
//
// A job is an array of items that the caller keeps alive until the job ends.
// Each item is fetched into "<local path>.tmp" and renamed into place when it
// is complete; a partial ".tmp" of an item with an expected CRC-32 is resumed
// where it stopped, and the CRC-32 then covers the old bytes and the new
// ones. Files are requested in ranges of 100 MiB. Failed files are retried
// after a pause, a speed limit can hold the transfer rate near a value, and
// progress is reported as fixed-size event records through a ring that the
// owner polls with PopEvent. Diagnostics go to the update log.
//
// Requests go only to "http://" addresses. User name and password in an
// address are never sent and never logged.

// One file of a job, filled by the caller.
struct SDownLoadItem {
    char m_szName[256] = {};       // shown in events and log lines
    int64_t m_nSize = 0;           // expected size, 0 when not given
    char m_szUrl[256] = {};        // "http://host[:port]/path"
    char m_szLocalPath[256] = {};  // where the finished file goes
    uint32_t m_nCrc = 0;           // expected CRC-32 of the file, 0 for none
};

// Event types of the ring.
enum : int32_t {
    kDownEventJobStart = 0,     // A: number of items
    kDownEventFileExists = 1,   // file present and valid, nothing fetched
    kDownEventFileBegin = 2,    // transfer of the file begins
    kDownEventFileProgress = 3, // A: bytes present locally, B: file size
    kDownEventFileDone = 4,     // file downloaded and in place
    kDownEventFileFailed = 5,   // all attempts failed; the job ended
    kDownEventCancelled = 6,    // stop while waiting, or pause; the job ended
    kDownEventJobProgress = 8,  // A: bytes done in the job, B: job total
    kDownEventSpeed = 9,        // A: bytes per second, B: seconds left (doubles)
    kDownEventJobDone = 10,     // every item downloaded or present
    kDownEventSessionFailed = 11, // the HTTP session could not be opened
};

// An event as PopEvent hands it out. In the ring it is stored byte by byte
// as type (32-bit), name (260 bytes), A (64-bit), B (64-bit), little-endian;
// the doubles of the speed event are stored as their bit patterns.
struct SDownLoadEvent {
    static constexpr uint32_t kNameBytes = 260;
    static constexpr uint32_t kRecordBytes = 4 + kNameBytes + 8 + 8;

    int32_t m_nType = 0;
    char m_szName[kNameBytes] = {};
    int64_t m_nValueA = 0;
    int64_t m_nValueB = 0;

    double DoubleA() const { return BitsToDouble(m_nValueA); }
    double DoubleB() const { return BitsToDouble(m_nValueB); }
    static double BitsToDouble(int64_t bits)
    {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    static int64_t DoubleToBits(double d)
    {
        int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
};

// Last error codes of the worker (the latest failure).
enum : int32_t {
    kDownErrNone = 0,
    kDownErrSessionOpen = 1,
    kDownErrCloseRequest = 2,
    kDownErrCloseConnection = 3,
    kDownErrSplitUrl = 4,
    kDownErrConnect = 5,
    kDownErrOpenRequest = 6,
    kDownErrSendRequest = 7,
    kDownErrContentLength = 8,
    kDownErrSizeMismatch = 9,
    kDownErrCrcComplete = 10,
    kDownErrCrcPartial = 11,
    kDownErrReopen = 12,
    kDownErrOpenRange = 13,
    kDownErrSendRange = 14,
    kDownErrStatus = 15,   // also: a ranged request not answered by a matching 206
    kDownErrTooMany = 16,
    kDownErrRead = 17,
    kDownErrNoData = 18,
    kDownErrWrite = 19,
    kDownErrCrcMismatch = 20,
    kDownErrIncomplete = 21,
    kDownErrRename = 22,
};

class IDownLoad : public IZenkar {
public:
    // True when the worker exists or was created and started.
    virtual bool EnsureThread() = 0;
    // Stop, then frees what is left of the worker.
    virtual void Shutdown() = 0;
    // Hands the job to the worker. True at once for no items.
    virtual bool StartAsync(const SDownLoadItem* items, uint32_t count) = 0;
    // Runs the job on the calling thread without events; its result.
    virtual bool RunSync(const SDownLoadItem* items, uint32_t count) = 0;
    // Stops the worker thread (a running job ends quietly) and deletes it.
    virtual void Stop() = 0;
    // Cancels the running job: it ends with event 6.
    virtual void Pause() = 0;
    // The next event, or null. The record belongs to the worker: it stays
    // valid until the next PopEvent, Stop or Shutdown.
    virtual const SDownLoadEvent* PopEvent() = 0;
    // limit in bytes per second, -1 for none; tolerance in percent.
    virtual void SetLimits(int64_t limit, int32_t tolerance) = 0;
    // The long-window average speed in bytes per second.
    virtual double AvgSpeed() = 0;
    // Extra attempts per file (negative: none) and the pause between them.
    virtual void SetRetry(int32_t count, uint32_t intervalMs) = 0;
    virtual int32_t LastError() = 0;
};

// ------------------------------------------------------------ helpers

// True for a name that may become a file name in a local folder: not empty,
// not "." or "..", no ".." anywhere, no "/" or "\" and no control character.
bool SIsPlainFileName(const char* name);

// Percent-encodes every byte of `segment` except the unreserved characters
// A-Z a-z 0-9 - . _ ~ ("/" included, so the text stays one segment).
std::string SEncodeUrlSegment(const std::string& segment);

// Appends "/" and the segments of `relPath` (split at "/" and "\"; empty
// segments skipped), each percent-encoded, to `url`. False (url untouched)
// when a segment is "." or "..".
bool SAppendUrlPath(std::string* url, const char* relPath);

// The address with the password of its user part replaced by "***", for
// logs. Addresses without a password come back unchanged.
std::string SRedactUrl(const char* url);

// The parts of an "http://" address that a request uses. User name and
// password are dropped; "\" in the path becomes "/"; bytes that may not
// appear in a request line (controls, blanks, non-ASCII, "\"<>^`{|}") are
// percent-encoded, existing escapes are kept.
struct SHttpUrlParts {
    std::string host;       // at most 127 characters; IPv6 in brackets
    uint16_t port = 80;
    std::string path;       // "/..." with the query, at most 255 characters
    std::string RequestUrl() const;  // "http://host:port/path"
};
bool SSplitHttpUrl(const char* url, SHttpUrlParts* parts);

// A Content-Range header "bytes first-last/total" (blanks allowed around the
// parts). False for any other form, "*" included.
bool SParseContentRange(const std::string& value, int64_t* first, int64_t* last, int64_t* total);

// The two speed windows of a download.
class SDownloadSpeedMeter {
public:
    // Both windows start over at `now`.
    void Restart(uint32_t now);
    // After a read of `bytes` that took `readMs`. True when the short window
    // closed (the reported speed was renewed).
    bool Update(uint32_t bytes, uint32_t readMs, uint32_t now);

    double CurrentSpeed() const { return m_dCurrent; }
    double ReportedSpeed() const { return m_dReported; }
    double AverageSpeed() const { return m_dAverage; }
    void ResetSpeeds() { m_dCurrent = m_dReported = m_dAverage = 0; }

    static constexpr uint32_t kShortWindowMs = 100;
    static constexpr uint32_t kLongWindowMs = 10000;

private:
    double m_dCurrent = 0;
    double m_dReported = 0;
    double m_dAverage = 0;
    uint32_t m_nShortBytes = 0;
    uint32_t m_nShortStart = 0;
    uint32_t m_nLongStart = 0;
    uint32_t m_nLongBytes = 0;
    uint32_t m_nLongReadMs = 0;
};

// The throttle's next sleep in milliseconds (at most 1,000) from the current
// speed, the limit (both bytes per second, limit above 0), the tolerance in
// percent and the sleep so far.
uint32_t SNextThrottleSleep(double current, double limit, int32_t tolerance, uint32_t sleepMs);

// ------------------------------------------------------------ the object

class SHttpDownLoad;

// The worker: its thread runs jobs handed over by the owner.
class SHttpDownLoadThread : public SThread {
public:
    static constexpr uint32_t kRingBytes = 524288;
    static constexpr uint32_t kRingMaxRecord = 512;
    static constexpr int64_t kDefaultRangeBytes = 0x6400000;

    SHttpDownLoadThread();
    ~SHttpDownLoadThread() override;

    // Flags, job, ring and settings to their starting values. False when
    // the ring cannot be set up.
    bool Init();
    int Run() override;
    void OnStop() override {}

    // The job on the calling thread; its result.
    bool RunJob();

    std::atomic<int32_t> m_bStop{0};
    std::atomic<int32_t> m_bEvents{0};
    const SDownLoadItem* m_pItems = nullptr;
    uint32_t m_nItems = 0;
    std::atomic<int32_t> m_bJobPending{0};
    std::atomic<int32_t> m_bPause{0};

    SRingBuffer m_ring;
    std::unique_ptr<uint8_t[]> m_pRingBuf;

    int64_t m_nJobTotal = 0;
    int64_t m_nJobDone = 0;
    std::atomic<double> m_dSpeedLimit{0};
    std::atomic<int32_t> m_nTolerance{5};
    uint32_t m_nThrottleSleep = 0;
    SDownloadSpeedMeter m_speed;
    std::atomic<double> m_dAvgSpeed{0};
    std::atomic<int32_t> m_nRetryCount{2};
    std::atomic<uint32_t> m_nRetryInterval{500};
    std::atomic<int32_t> m_nLastError{0};

    // Set by the owner; read when a request or range starts.
    std::atomic<int64_t> m_nRangeBytes{kDefaultRangeBytes};
    std::atomic<uint32_t> m_nConnectTimeoutMs{30000};
    std::atomic<uint32_t> m_nReceiveTimeoutMs{30000};
    std::atomic<SLog*> m_pLog{nullptr};

    // Owner side: the next event, decoded into m_lastEvent.
    const SDownLoadEvent* PopEvent();

private:
    class Session;
    struct AttemptState;
    // One attempt at one item; the result codes of the job loop: 0 present,
    // 1 done, 2 stop, 11 pause, others failures.
    int RunAttempt(Session& session, const SDownLoadItem& item, AttemptState& state);
    int AttemptSteps(Session& session, const SDownLoadItem& item, AttemptState& state);
    int FetchRanges(const SDownLoadItem& item, AttemptState& state, int64_t total, int64_t present);
    void ReportProgress(const char* name, int64_t present, int64_t total);
    void Throttle();
    // Writes an event when events are on. Progress events (3, 8, 9) are
    // dropped when the ring is nearly full; the others wait for room while
    // the worker is not stopped.
    void PushEvent(int32_t type, const char* name, int64_t a, int64_t b);
    bool StopOrPause() const { return m_bStop.load() || m_bPause.load(); }
    int StopOrPauseResult() const { return m_bStop.load() ? 2 : 11; }
    SLog& Log();

    SDownLoadEvent m_lastEvent;
};

class SHttpDownLoad : public SZenkarObject<IDownLoad> {
public:
    SHttpDownLoad() = default;

    bool EnsureThread() override;
    void Shutdown() override;
    bool StartAsync(const SDownLoadItem* items, uint32_t count) override;
    bool RunSync(const SDownLoadItem* items, uint32_t count) override;
    void Stop() override;
    void Pause() override;
    const SDownLoadEvent* PopEvent() override;
    void SetLimits(int64_t limit, int32_t tolerance) override;
    double AvgSpeed() override;
    void SetRetry(int32_t count, uint32_t intervalMs) override;
    int32_t LastError() override;

    // The size of the ranges files are requested in (100 MiB unless set;
    // values below 1 restore it). Kept across workers.
    void SetRangeBytes(int64_t bytes);
    // Time-outs of the connection and of a wait for data (30 s each unless
    // set). Kept across workers.
    void SetTimeouts(uint32_t connectMs, uint32_t receiveMs);
    // The log the worker writes to; null: the update log. Kept across
    // workers; it must outlive them. A log belongs to one thread: change it
    // only while no job runs.
    void SetLog(SLog* log);
    // True while the events not yet read leave no room for another one (the
    // worker then waits with its next file or job event).
    bool EventRingFull() const;

protected:
    ~SHttpDownLoad() override;

private:
    std::unique_ptr<SHttpDownLoadThread> m_pThread;
    int32_t m_nSavedError = 0;
    int64_t m_nRangeBytes = SHttpDownLoadThread::kDefaultRangeBytes;
    uint32_t m_nConnectTimeoutMs = 30000;
    uint32_t m_nReceiveTimeoutMs = 30000;
    SLog* m_pLog = nullptr;
};
