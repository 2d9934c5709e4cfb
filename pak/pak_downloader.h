#pragma once
#include "base/http_download.h"
#include "base/locks.h"
#include "base/ring_buffer.h"
#include "base/thread.h"
#include "pak/pak_manager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The background downloader of the pack manager: a worker thread that
// fetches newer versions of single files while the game runs and installs
// them as update packs (pak/update_pack.h).
//
// A request names a path of the game. The worker asks the pack manager
// whether the path needs a newer version; when it does, it reads the path's
// version file, fetches "ADDRESS/REMOTE_FOLDER/REMOTE_NAME" over HTTP into
// the download folder, unpacks it (LZMA-alone stream), checks it as an
// update pack (trailer and CRC-32) and installs it. Progress and results
// leave as 536-byte event records through a ring that one reader polls.
//
// Files of a download, for a remote name N from the version file:
//   FOLDER/N        the downloaded (packed) file
//   FOLDER/N.lok    lock file: an exclusive flock held while N downloads,
//                   so two clients never fetch the same file at once
//   FOLDER/N.ctmp   the unpacked update pack, until it is installed
// N becomes a local file name only when it is a plain name (no "/", "\",
// ".." or control characters); URL segments are percent-encoded.
//
// The worker uses the process-wide pack manager (SGetPakfileMgr); a request
// handled while none is published fails.

// Kinds of the download event record.
enum : int32_t {
    kPakDownReady = 0,     // the path needed no update, or its update pack is installed
    kPakDownFailed = 1,    // the download of the path failed
    kPakDownProgress = 2,  // A: bytes present locally, B: the file's total size
    kPakDownSpeed = 3,     // A: bytes per second (whole number), B: 0
};

// A download event record, stored little-endian:
//   0 kind (4)   4 path, NUL-terminated (516)   520 A (8)   528 B (8)
struct SPakDownloadEvent {
    static constexpr uint32_t kPathBytes = 516;
    static constexpr uint32_t kRecordBytes = 536;
    using Record = std::array<uint8_t, kRecordBytes>;

    int32_t m_nKind = 0;
    std::string m_strPath;  // at most 515 characters
    int64_t m_nValueA = 0;
    int64_t m_nValueB = 0;

    Record Encode() const;
    // Reads a record of kRecordBytes bytes; false for null.
    static bool Decode(const void* record, SPakDownloadEvent* out);
};

// Unpacks an LZMA-alone stream (5 property bytes, an 8-byte little-endian
// size, or all ones when the stream ends with a marker, then the range-coded
// data) from the file `src` into the file `dst`, which is created or
// emptied. 1 when the whole stream was decoded. Refused: a damaged or cut
// stream, a dictionary that would need more than kLzmaMemLimit bytes, and
// output of 0xFFFFFFFF bytes or more (no update pack is that large). A
// failure leaves no `dst`.
constexpr uint64_t kLzmaMemLimit = 256u << 20;
int SUnpackLzmaAloneFile(const char* src, const char* dst);

class SPakDownloader final : public SThread, public IPakDownloader {
public:
    static constexpr uint32_t kEventRingBytes = 0x200000;
    static constexpr uint32_t kEventMaxRecord = 4288;
    static constexpr int32_t kQueueSpinCount = 5000;
    static constexpr uint32_t kInstallRetryMs = 100;

    SPakDownloader();
    ~SPakDownloader() override;

    // Makes the download folder (with its parents), sets up the event ring
    // and the HTTP download, and starts the worker. 1 when the worker runs.
    // `eventRingBytes` is the size of the event ring (tests use a small one).
    int Init(const char* downloadFolder, const char* downloadAddress,
             uint32_t eventRingBytes = kEventRingBytes);

    // Queues a download of `path`: at the back with `atBack`, else at the
    // front. 1, or 0 for a null or empty path.
    int Request(const char* path, int atBack) override;
    // Drops every queued request for `path` (exact text) and puts a cancel
    // in front: a running download of the path then ends with event 1.
    void Cancel(const char* path) override;
    // The next 536-byte event record, or null. Valid until the next call.
    // One reader only.
    const void* PopEvent() override;
    // Bytes per second that the transfer is held to; -1 (or any value
    // below 1) means no cap. Takes effect at once, also mid-download.
    void SetSpeedCap(int32_t cap) override { m_nSpeedCap.store(cap); }
    // Stops and joins the worker, frees the event ring and the HTTP
    // download. Safe after a failed or missing Init and when called twice.
    void Stop() override;

    // The log the HTTP download writes its diagnostics to; null (the
    // default) is the update log. Set it before Init; it must outlive the
    // downloader.
    void SetHttpLog(SLog* log) { m_pHttpLog = log; }

    // True once the worker has nothing left to do: no queued request, no
    // running download, no pending install and no result waiting for room
    // in the ring. For tests and diagnostics.
    bool IsIdle() const { return m_bIdle.load(); }
    // Requests that no pass of the worker has taken yet.
    size_t QueuedRequests();
    bool IsBusy() const { return m_bBusy.load() != 0; }
    int32_t GetSpeedCap() const { return m_nSpeedCap.load(); }

protected:
    int Run() override;

private:
    enum RequestKind : int32_t { kRequestDownload = 1, kRequestCancel = 2 };
    struct QueuedRequest {
        std::string strPath;
        int32_t nKind = kRequestDownload;
    };
    struct PendingInstall {
        std::string strPath;
        std::string strFile;
        uint32_t nRetryAt = 0;
    };
    struct CurrentDownload {
        std::string strPath;
        std::string strLocalFile;
        std::string strLockFile;
        std::string strRemoteName;
        std::string strRemoteFolder;
        int32_t bPacked = 0;
        int nLockFd = -1;
    };

    void TakeRequests();
    void StartDownload(const std::string& path);
    void PumpHttpEvents();
    void ApplySpeedCap();
    void Finish(bool success);
    void RetryPendingInstalls();
    // Installs `file` as the update pack of `path`; 1 on success (the file
    // is then gone and event 0 pushed).
    int Install(const std::string& path, const std::string& file);
    void ReleaseLock();
    void AbandonCurrent();
    void PushEvent(int32_t kind, const std::string& path, int64_t a, int64_t b);
    void FlushBacklog();
    void UpdateIdle();

    std::string m_strFolder;
    std::string m_strAddress;
    std::atomic<int32_t> m_bStopFlag{0};
    std::atomic<int32_t> m_nSpeedCap{-1};
    IDownLoad* m_pDownload = nullptr;
    SLog* m_pHttpLog = nullptr;
    std::atomic<int32_t> m_bBusy{0};
    CurrentDownload m_current;
    SDownLoadItem m_item;

    SSpinWaitLock m_queueLock;
    std::deque<QueuedRequest> m_queue;
    std::vector<PendingInstall> m_pending;  // worker only

    SRingBuffer m_events;
    std::unique_ptr<uint8_t[]> m_pEventBuf;
    std::atomic<int32_t> m_bEventsReady{0};
    // Final events (kinds 0 and 1) that found the ring full wait here, in
    // order, until the reader makes room; progress events are dropped
    // instead. Worker only.
    std::deque<SPakDownloadEvent::Record> m_backlog;
    SPakDownloadEvent::Record m_lastEvent{};  // reader only

    std::atomic<bool> m_bIdle{true};
};
