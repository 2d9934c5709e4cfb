#include "pak/pak_downloader.h"

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "pak/update_pack.h"
#include "sys/clock.h"
#include "sys/loose_path.h"

#include <lzma.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

// A file descriptor closed when the holder goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    int Close()
    {
        int r = 0;
        if (m_fd >= 0)
            r = ::close(m_fd);
        m_fd = -1;
        return r;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

ssize_t ReadSome(int fd, uint8_t* data, size_t n)
{
    for (;;) {
        const ssize_t r = ::read(fd, data, n);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

// Decodes the stream of `in` into `out`; true when the stream ended soundly.
bool DecodeLzmaAlone(int in, int out)
{
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&strm, kLzmaMemLimit) != LZMA_OK)
        return false;

    constexpr size_t kChunk = 64 * 1024;
    std::vector<uint8_t> inBuf(kChunk);
    std::vector<uint8_t> outBuf(kChunk);
    // No update pack reaches 0xFFFFFFFF bytes; a stream that claims more, or
    // keeps producing past it, is not one of ours.
    constexpr uint64_t kMaxOutput = 0xFFFFFFFEull;
    uint64_t produced = 0;
    bool inputEnded = false;
    bool sizeChecked = false;
    bool ok = false;

    strm.next_out = outBuf.data();
    strm.avail_out = outBuf.size();
    for (;;) {
        if (strm.avail_in == 0 && !inputEnded) {
            const ssize_t r = ReadSome(in, inBuf.data(), inBuf.size());
            if (r < 0)
                break;
            if (r == 0)
                inputEnded = true;
            strm.next_in = inBuf.data();
            strm.avail_in = static_cast<size_t>(r);
            if (!sizeChecked && strm.total_in == 0 && r >= 13) {
                // The header's size field: all ones means "ends with a marker".
                const uint64_t declared = LoadLe64(inBuf.data() + 5);
                if (declared != UINT64_MAX && declared > kMaxOutput)
                    break;
                sizeChecked = true;
            }
        }
        const lzma_ret ret = lzma_code(&strm, inputEnded ? LZMA_FINISH : LZMA_RUN);
        const size_t have = outBuf.size() - strm.avail_out;
        if (have > 0 && (ret == LZMA_OK || ret == LZMA_STREAM_END)) {
            produced += have;
            if (produced > kMaxOutput || !WriteAll(out, outBuf.data(), have))
                break;
            strm.next_out = outBuf.data();
            strm.avail_out = outBuf.size();
        }
        if (ret == LZMA_STREAM_END) {
            ok = true;
            break;
        }
        if (ret != LZMA_OK)
            break;  // damaged, cut short, or over the memory limit
        if (inputEnded && strm.avail_in == 0 && have == 0)
            break;  // no progress is possible any more
    }
    lzma_end(&strm);
    return ok;
}

// The unpacked update pack is sound: at least a trailer, below 4 GB - 1,
// the magic, data size = file size - 32, and the CRC-32 of the data
// matches the trailer's.
bool VerifyUpdatePackFile(const std::string& file)
{
    SFileHandle h = SOpenFile(kOpenRead, file.c_str());
    if (h == kInvalidFileHandle)
        return false;
    const int64_t size = SGetFileSize(h);
    uint8_t trailer[kUpdatePackTrailerSize];
    uint32_t got = 0;
    if (size < static_cast<int64_t>(kUpdatePackTrailerSize) || size >= 0xFFFFFFFFll ||
        SSeekFile(h, 0, size - kUpdatePackTrailerSize) < 0 || !SReadFile(h, trailer, &got, sizeof trailer) ||
        got != sizeof trailer || LoadLe32(trailer) != kUpdatePackMagic ||
        LoadLe32(trailer + 20) != static_cast<uint64_t>(size) - kUpdatePackTrailerSize || SSeekFile(h, 0, 0) != 0) {
        SCloseFile(h);
        return false;
    }
    SUpdatePack pack;
    pack.hFile = h;
    std::memcpy(pack.trailer, trailer, sizeof trailer);
    pack.nDataSize = LoadLe32(trailer + 20);
    pack.nCrc = LoadLe32(trailer + 28);
    const int verified = SUpdatePackVerifyCrc(&pack);
    SCloseFile(h);
    return verified != 0;
}

void SleepOneMs()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// ---------------------------------------------------------------- events

SPakDownloadEvent::Record SPakDownloadEvent::Encode() const
{
    Record rec{};
    StoreLe32(rec.data(), static_cast<uint32_t>(m_nKind));
    const size_t n = std::min<size_t>(m_strPath.size(), kPathBytes - 1);
    std::memcpy(rec.data() + 4, m_strPath.data(), n);
    StoreLe64(rec.data() + 520, static_cast<uint64_t>(m_nValueA));
    StoreLe64(rec.data() + 528, static_cast<uint64_t>(m_nValueB));
    return rec;
}

bool SPakDownloadEvent::Decode(const void* record, SPakDownloadEvent* out)
{
    if (!record || !out)
        return false;
    const auto* p = static_cast<const uint8_t*>(record);
    out->m_nKind = static_cast<int32_t>(LoadLe32(p));
    const char* text = reinterpret_cast<const char*>(p + 4);
    out->m_strPath.assign(text, strnlen(text, kPathBytes - 1));
    out->m_nValueA = static_cast<int64_t>(LoadLe64(p + 520));
    out->m_nValueB = static_cast<int64_t>(LoadLe64(p + 528));
    return true;
}

// ---------------------------------------------------------------- LZMA

int SUnpackLzmaAloneFile(const char* src, const char* dst)
{
    if (!src || !dst)
        return 0;
    Fd in(::open(src, O_RDONLY | O_CLOEXEC));
    if (!in.ok())
        return 0;
    Fd out(::open(dst, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok())
        return 0;
    bool ok = DecodeLzmaAlone(in.get(), out.get());
    if (out.Close() != 0)
        ok = false;
    if (!ok) {
        ::unlink(dst);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- downloader

SPakDownloader::SPakDownloader()
{
    // The lock gets its event now, so requests queue (and wait for each
    // other) even when Init never ran or failed.
    m_queueLock.m_nSpin.store(kQueueSpinCount);
    m_queueLock.CreateEvent();
}

SPakDownloader::~SPakDownloader()
{
    Stop();
    m_queue.clear();
    m_pending.clear();
    m_queueLock.Close();
}

int SPakDownloader::Init(const char* downloadFolder, const char* downloadAddress, uint32_t eventRingBytes)
{
    if (!downloadFolder || !downloadAddress)
        return 0;
    SMakeDirs(downloadFolder, 0);  // an existing folder is fine

    m_queueLock.m_nSpin.store(kQueueSpinCount);
    m_pEventBuf.reset(new (std::nothrow) uint8_t[eventRingBytes]);
    if (!m_pEventBuf || !m_events.Init(eventRingBytes, kEventMaxRecord, m_pEventBuf.get())) {
        m_pEventBuf.reset();
        return 0;
    }
    m_bEventsReady.store(1);

    m_bStopFlag.store(0);
    m_strAddress = downloadAddress;
    m_strFolder = downloadFolder;
    m_nSpeedCap.store(-1);
    m_bBusy.store(0);
    m_current = CurrentDownload();

    auto* download = new (std::nothrow) SHttpDownLoad();
    if (!download)
        return 0;
    download->SetLog(m_pHttpLog);
    m_pDownload = download;
    return Start();
}

int SPakDownloader::Request(const char* path, int atBack)
{
    if (!path || !*path)
        return 0;
    if (!m_queueLock.Enter())
        return 0;
    QueuedRequest req{path, kRequestDownload};
    if (atBack)
        m_queue.push_back(std::move(req));
    else
        m_queue.push_front(std::move(req));
    m_bIdle.store(false);
    m_queueLock.Leave();
    return 1;
}

void SPakDownloader::Cancel(const char* path)
{
    if (!path)
        return;
    if (!m_queueLock.Enter())
        return;
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const QueuedRequest& r) { return r.strPath == path; }),
                  m_queue.end());
    m_queue.push_front(QueuedRequest{path, kRequestCancel});
    m_bIdle.store(false);
    m_queueLock.Leave();
}

size_t SPakDownloader::QueuedRequests()
{
    if (!m_queueLock.Enter())
        return 0;
    const size_t n = m_queue.size();
    m_queueLock.Leave();
    return n;
}

const void* SPakDownloader::PopEvent()
{
    if (!m_bEventsReady.load())
        return nullptr;
    uint32_t length = 0;
    const uint8_t* rec = m_events.PopRecord(&length);
    if (!rec || length != SPakDownloadEvent::kRecordBytes)
        return nullptr;
    std::memcpy(m_lastEvent.data(), rec, SPakDownloadEvent::kRecordBytes);
    return m_lastEvent.data();
}

void SPakDownloader::Stop()
{
    m_bStopFlag.store(1);
    SThread::Stop();
    // Without a thread (Init failed) nothing ran; with one, the loop has
    // already stopped the HTTP download and let go of the lock file.
    AbandonCurrent();
    m_bEventsReady.store(0);
    m_backlog.clear();
    m_pEventBuf.reset();
    if (m_pDownload) {
        m_pDownload->Release();
        m_pDownload = nullptr;
    }
}

int SPakDownloader::Run()
{
    while (!m_bStopFlag.load()) {
        TakeRequests();
        if (m_bBusy.load())
            PumpHttpEvents();
        ApplySpeedCap();
        RetryPendingInstalls();
        FlushBacklog();
        UpdateIdle();
        SleepOneMs();
    }
    if (m_pDownload)
        m_pDownload->Stop();
    AbandonCurrent();
    return 1;
}

void SPakDownloader::TakeRequests()
{
    for (;;) {
        QueuedRequest req;
        bool taken = false;
        if (!m_queueLock.Enter())
            return;
        if (!m_queue.empty()) {
            const QueuedRequest& front = m_queue.front();
            // A download waits at the front (and holds up the rest) while
            // another one runs; a cancel is always taken.
            if (!(front.nKind == kRequestDownload && m_bBusy.load())) {
                req = std::move(m_queue.front());
                m_queue.pop_front();
                taken = true;
            }
        }
        m_queueLock.Leave();
        if (!taken)
            return;
        if (req.nKind == kRequestDownload) {
            StartDownload(req.strPath);
            return;
        }
        if (m_bBusy.load() && m_current.strPath == req.strPath && m_pDownload)
            m_pDownload->Pause();
    }
}

void SPakDownloader::StartDownload(const std::string& path)
{
    SMoveUpdatePackFromPackFolder(path.c_str());
    SPakfileMgr* mgr = SGetPakfileMgr();
    if (!mgr) {
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }
    if (!mgr->NeedUpdate(path.c_str())) {
        PushEvent(kPakDownReady, path, 0, 0);
        return;
    }
    SVersionFileInfo info;
    if (!SReadVersionFileInfo(&info, path.c_str())) {
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }
    // The remote name becomes a file name in the download folder: only a
    // plain name may, or a version file could write anywhere.
    if (!SIsPlainFileName(info.strRemoteName.c_str())) {
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }
    std::string url = m_strAddress;
    if (!SAppendUrlPath(&url, info.strRemoteFolder.c_str()) ||
        !SAppendUrlPath(&url, info.strRemoteName.c_str())) {
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }
    const std::string local = SJoinPath(m_strFolder, info.strRemoteName);
    // The job item holds 255 characters; a cut URL or path would name
    // something else.
    if (url.size() >= sizeof m_item.m_szUrl || local.size() >= sizeof m_item.m_szLocalPath) {
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }

    // The lock file: an exclusive flock that another client holding it
    // refuses at once. The name must still be the file that was locked (a
    // holder that finishes removes it).
    const std::string lockPath = local + ".lok";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }
    struct stat held, named;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(lockPath.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        PushEvent(kPakDownFailed, path, 0, 0);
        return;
    }
    if (::ftruncate(fd, 0) != 0) {
        // An unwritable lock file still locks; its contents do not matter.
    }

    m_current.strPath = path;
    m_current.strLocalFile = local;
    m_current.strLockFile = lockPath;
    m_current.strRemoteName = info.strRemoteName;
    m_current.strRemoteFolder = info.strRemoteFolder;
    m_current.bPacked = 1;
    m_current.nLockFd = fd;

    m_item = SDownLoadItem();
    std::snprintf(m_item.m_szName, sizeof m_item.m_szName, "%s", path.c_str());
    m_item.m_nSize = 0;
    std::snprintf(m_item.m_szUrl, sizeof m_item.m_szUrl, "%s", url.c_str());
    std::snprintf(m_item.m_szLocalPath, sizeof m_item.m_szLocalPath, "%s", local.c_str());
    m_item.m_nCrc = 0;

    if (m_pDownload && m_pDownload->StartAsync(&m_item, 1)) {
        m_bBusy.store(1);
        ApplySpeedCap();  // the worker exists now: the cap holds from the first read
        return;
    }
    Finish(false);
}

void SPakDownloader::PumpHttpEvents()
{
    if (!m_pDownload)
        return;
    while (m_bBusy.load()) {
        const SDownLoadEvent* ev = m_pDownload->PopEvent();
        if (!ev)
            return;
        switch (ev->m_nType) {
        case kDownEventFileProgress:
            PushEvent(kPakDownProgress, m_current.strPath, ev->m_nValueA, ev->m_nValueB);
            break;
        case kDownEventSpeed: {
            const double speed = ev->DoubleA();
            // Truncated toward zero; a value outside 64 bits cannot be
            // converted and is reported as 0.
            const int64_t whole = (speed > -9.2e18 && speed < 9.2e18) ? static_cast<int64_t>(speed) : 0;
            PushEvent(kPakDownSpeed, m_current.strPath, whole, 0);
            break;
        }
        case kDownEventFileFailed:
        case kDownEventCancelled:
        case kDownEventSessionFailed:
            Finish(false);
            break;
        case kDownEventJobDone:
            Finish(true);
            break;
        default:
            break;
        }
    }
}

void SPakDownloader::ApplySpeedCap()
{
    if (!m_pDownload)
        return;
    // The cap is what the transfer is held to. (Passing the excess of the
    // measured speed over the cap would hold a fast line near that excess,
    // and leave the first ten seconds of every download uncapped.)
    const int32_t cap = m_nSpeedCap.load();
    m_pDownload->SetLimits(cap >= 1 ? cap : -1, 5);
}

void SPakDownloader::ReleaseLock()
{
    if (m_current.nLockFd >= 0) {
        // Removed while still locked, so nobody locks the old file after us.
        if (!m_current.strLockFile.empty())
            ::unlink(m_current.strLockFile.c_str());
        ::close(m_current.nLockFd);
        m_current.nLockFd = -1;
    }
}

void SPakDownloader::AbandonCurrent()
{
    ReleaseLock();
    m_current = CurrentDownload();
    m_bBusy.store(0);
}

void SPakDownloader::Finish(bool success)
{
    ReleaseLock();
    const std::string path = m_current.strPath;
    if (!success) {
        PushEvent(kPakDownFailed, path, 0, 0);
        AbandonCurrent();
        return;
    }
    std::string check = m_current.strLocalFile;
    bool sound = true;
    if (m_current.bPacked) {
        const std::string unpacked = m_current.strLocalFile + ".ctmp";
        sound = SUnpackLzmaAloneFile(m_current.strLocalFile.c_str(), unpacked.c_str()) != 0;
        SDeletePath(m_current.strLocalFile.c_str());
        check = unpacked;
    }
    sound = sound && VerifyUpdatePackFile(check);
    AbandonCurrent();
    if (sound) {
        if (!Install(path, check))
            m_pending.push_back(PendingInstall{path, check, plat::TickCount() + kInstallRetryMs});
        return;
    }
    PushEvent(kPakDownFailed, path, 0, 0);
    ::unlink(check.c_str());
}

int SPakDownloader::Install(const std::string& path, const std::string& file)
{
    if (!SInstallUpdatePack(path.c_str(), file.c_str()))
        return 0;
    ::unlink(file.c_str());
    PushEvent(kPakDownReady, path, 0, 0);
    return 1;
}

void SPakDownloader::RetryPendingInstalls()
{
    const uint32_t now = plat::TickCount();
    for (size_t i = 0; i < m_pending.size();) {
        PendingInstall& p = m_pending[i];
        if (static_cast<int32_t>(now - p.nRetryAt) >= 0) {
            if (Install(p.strPath, p.strFile)) {
                m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            p.nRetryAt = now + kInstallRetryMs;
        }
        ++i;
    }
}

void SPakDownloader::PushEvent(int32_t kind, const std::string& path, int64_t a, int64_t b)
{
    if (!m_bEventsReady.load())
        return;
    SPakDownloadEvent ev;
    ev.m_nKind = kind;
    ev.m_strPath = path;
    ev.m_nValueA = a;
    ev.m_nValueB = b;
    const SPakDownloadEvent::Record rec = ev.Encode();
    const bool progress = kind == kPakDownProgress || kind == kPakDownSpeed;
    FlushBacklog();
    // A result must reach the caller, or it waits for the path for ever:
    // results that find no room wait in order; progress is only a hint and
    // is dropped.
    if (!m_backlog.empty()) {
        if (!progress)
            m_backlog.push_back(rec);
        return;
    }
    if (!m_events.PushRecord(rec.data(), SPakDownloadEvent::kRecordBytes) && !progress)
        m_backlog.push_back(rec);
}

void SPakDownloader::FlushBacklog()
{
    while (!m_backlog.empty() && m_bEventsReady.load()) {
        if (!m_events.PushRecord(m_backlog.front().data(), SPakDownloadEvent::kRecordBytes))
            return;
        m_backlog.pop_front();
    }
}

void SPakDownloader::UpdateIdle()
{
    if (!m_queueLock.Enter())
        return;
    m_bIdle.store(m_queue.empty() && !m_bBusy.load() && m_pending.empty() && m_backlog.empty());
    m_queueLock.Leave();
}
