#include "core/net_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "base/hex_text.h"
#include "base/log.h"

namespace {

constexpr uint32_t kStoragePage = 4096;
// A pending connect looks at its stop conditions this often.
constexpr int kConnectSliceMs = 5;
// The connect thread's pause between attempts while a later connect fails.
constexpr int kRetryMs = 1;

// Milliseconds of a monotonic clock cut to 32 bits, for network time-outs.
// Not the program's settable timer: a frozen test clock must not keep a
// connect waiting for ever.
uint32_t MonotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Why this thread's last immediate connect failed (errno values).
thread_local int t_lastConnectError = 0;

void CopyAddress(char* out, const char* text)
{
    std::memset(out, 0, kNetAddressChars + 1);
    if (text == nullptr)
        return;
    for (uint32_t i = 0; i < kNetAddressChars && text[i] != '\0'; ++i)
        out[i] = text[i];
}

} // namespace

// ---------------------------------------------------------------------------
// SAEIOCnn

void SAEIOCnn::GetPeerAddress(const char** address, uint16_t* port)
{
    bool resolved = m_bResolved.load(std::memory_order_acquire) != 0;
    if (address != nullptr)
        *address = resolved ? m_szPeerAddr : m_szGivenAddr;
    if (port != nullptr)
        *port = resolved ? m_nPeerPort : m_nGivenPort;
}

void SAEIOCnn::GetLocalAddress(const char** address, uint16_t* port)
{
    static const char kEmpty[1] = {'\0'};
    bool resolved = m_bResolved.load(std::memory_order_acquire) != 0;
    if (address != nullptr)
        *address = resolved ? m_szLocalAddr : kEmpty;
    if (port != nullptr)
        *port = resolved ? m_nLocalPort : 0;
}

void SAEIOCnn::SetResolved(const char* peer, uint16_t peerPort, const char* local, uint16_t localPort)
{
    CopyAddress(m_szPeerAddr, peer);
    CopyAddress(m_szLocalAddr, local);
    m_nPeerPort = peerPort;
    m_nLocalPort = localPort;
    m_bResolved.store(1, std::memory_order_release);
}

void SAEIOCnn::SetGiven(const char* address, uint16_t port)
{
    CopyAddress(m_szGivenAddr, address);
    m_nGivenPort = port;
}

void SAEIOCnn::ClearAddresses()
{
    m_bResolved.store(0, std::memory_order_relaxed);
    CopyAddress(m_szGivenAddr, nullptr);
    CopyAddress(m_szPeerAddr, nullptr);
    CopyAddress(m_szLocalAddr, nullptr);
    m_nGivenPort = m_nPeerPort = m_nLocalPort = 0;
}

// ---------------------------------------------------------------------------
// SPollCnn

SPollCnn::~SPollCnn()
{
    CloseSocket();
    FreeRings();
}

bool SPollCnn::InitRings(int32_t index, uint32_t sendBytes, uint32_t recvBytes, uint32_t maxMessage)
{
    m_nIndex = index;
    // Storage in whole pages; the ring itself uses exactly the size given.
    // The pages come zeroed and untouched: a receive ring is touched only
    // as far as traffic fills it, not cleared up front.
    auto allocate = [](uint32_t bytes, SZeroedBlock& storage) {
        return storage.Allocate((uint64_t{bytes} + kStoragePage - 1) / kStoragePage * kStoragePage);
    };
    if (!allocate(sendBytes, m_SendStorage) || !m_SendRing.InitZeroed(sendBytes, maxMessage, m_SendStorage.Get()))
        return false;
    if (!allocate(recvBytes, m_RecvStorage) || !m_RecvRing.InitZeroed(recvBytes, maxMessage, m_RecvStorage.Get()))
        return false;
    return true;
}

void SPollCnn::FreeRings()
{
    // A ring over freed storage must never be used again: re-arm it empty.
    m_SendRing.~SRingBuffer();
    new (&m_SendRing) SRingBuffer();
    m_RecvRing.~SRingBuffer();
    new (&m_RecvRing) SRingBuffer();
    m_SendStorage.Free();
    m_RecvStorage.Free();
}

void SPollCnn::CloseSocket()
{
    int fd = m_hSocket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void SPollCnn::ResetSlot()
{
    CloseSocket();
    m_SendRing.Reset();
    m_RecvRing.Reset();
    ClearAddresses();
    m_bConnectPending.store(0);
    m_bCloseRequested.store(0);
    m_bStreamBroken.store(0);
    m_bWantRoom.store(0);
    m_nEndReason.store(0);
}

int32_t SPollCnn::Send(const void* data, uint32_t length)
{
    const int32_t pushed = m_SendRing.PushRecord(data, length);
    if (pushed != 0)
        m_pClient->WakeIoIfWaiting();
    return pushed;
}

void SPollCnn::AfterTake(bool gotData)
{
    // The input/output thread stopped reading because the ring was full.
    // Wake it once half the ring is free, or at once when the owner ran out
    // of whole frames (the rest of one may still wait in the socket). While
    // frames keep coming every 32nd take looks (the half mark is not a sharp
    // line); a take that comes back empty handed always looks, after a
    // fence, so it sees the flag set before the thread went to sleep.
    if (gotData && (++m_nTakes & 31u) != 0)
        return;
    if (!gotData)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_bWantRoom.load(std::memory_order_relaxed) == 0)
        return;
    if (gotData && m_RecvRing.UsedBytes() > m_RecvRing.Capacity() / 2)
        return;
    if (m_bWantRoom.exchange(0) != 0)
        m_pClient->WakeIo();
}

uint8_t* SPollCnn::Receive(uint32_t* length)
{
    uint8_t* body = m_RecvRing.PopRecord(length);
    if (body == nullptr && m_RecvRing.BadRecordLength() != 0 && m_bStreamBroken.exchange(1) == 0)
        m_pClient->WakeIo();
    AfterTake(body != nullptr);
    return body;
}

int32_t SPollCnn::SendRaw(const void* data, uint32_t length)
{
    const int32_t written = m_SendRing.Write(data, length);
    if (written != 0)
        m_pClient->WakeIoIfWaiting();
    return written;
}

uint8_t* SPollCnn::ReceiveBytes(uint32_t count)
{
    if (count == 0)
        return nullptr;
    uint8_t* bytes = m_RecvRing.Read(count);
    AfterTake(bytes != nullptr);
    return bytes;
}

void SPollCnn::Close()
{
    if (m_nInUse.load() == 1) {
        m_bCloseRequested.store(1);
        m_pClient->WakeIo();
        m_pClient->WakeConnectThread();
    }
}

int32_t SPollCnn::IsConnected()
{
    return m_hSocket.load() >= 0 && m_bStreamBroken.load() == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// SClient

SClient::SClient()
{
    m_IoThread.m_pOwner = this;
    m_IoThread.m_pfnBody = &SClient::IoThreadBody;
    m_ConnectThread.m_pOwner = this;
    m_ConnectThread.m_pfnBody = &SClient::ConnectThreadBody;
}

SClient::~SClient() { Shutdown(); }

int32_t SClient::Release()
{
    Shutdown();
    delete this;
    return 0;
}

int32_t SClient::Init(uint32_t sendRingBytes, uint32_t recvRingBytes, uint32_t maxMessageBytes,
                      uint32_t slotCount)
{
    if (m_pSlots != nullptr || m_hIoWake >= 0 || m_IoThread.HasThread() || m_ConnectThread.HasThread())
        return 0;
    m_hIoWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_hIoWake < 0)
        return 0;
    m_pSlots = new (std::nothrow) SPollCnn[slotCount];
    if (m_pSlots == nullptr) {
        Shutdown();
        return 0;
    }
    m_nSlots = slotCount;
    for (uint32_t i = 0; i < slotCount; ++i) {
        m_pSlots[i].m_pClient = this;
        if (!m_pSlots[i].InitRings(static_cast<int32_t>(i), sendRingBytes, recvRingBytes,
                                   maxMessageBytes)) {
            Shutdown();
            return 0;
        }
    }
    m_bRunning.store(1);
    if (!m_IoThread.Start() || !m_ConnectThread.Start()) {
        Shutdown();   // joins whichever thread did start
        return 0;
    }
    return 1;
}

void SClient::Shutdown()
{
    m_bRunning.store(0);
    // Immediate connects on other threads notice the flag within a slice.
    while (m_nConnectsInFlight.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_hIoWake >= 0)
        WakeIo();
    WakeConnectThread();
    m_IoThread.Stop();
    m_ConnectThread.Stop();
    if (m_hIoWake >= 0) {
        ::close(m_hIoWake);
        m_hIoWake = -1;
    }
    if (m_pSlots != nullptr) {
        for (uint32_t i = 0; i < m_nSlots; ++i) {
            SPollCnn& slot = m_pSlots[i];
            slot.CloseSocket();
            slot.FreeRings();
            slot.ResetSlot();
            slot.m_nIndex = -1;
            slot.m_nBusy.store(0);
            slot.m_nInUse.store(0);
        }
        delete[] m_pSlots;
        m_pSlots = nullptr;
    }
    m_nSlots = 0;
}

IConnection* SClient::Connect(const char* address, uint16_t port, int32_t connectLater)
{
    t_lastConnectError = 0;
    if (address == nullptr) {
        t_lastConnectError = EINVAL;
        return nullptr;
    }
    // Announce the call before looking at the running flag: Shutdown clears
    // the flag before it waits for the count, so one of the two sees the other.
    m_nConnectsInFlight.fetch_add(1);
    struct Leave {
        std::atomic<int32_t>& n;
        ~Leave() { n.fetch_sub(1); }
    } leave{m_nConnectsInFlight};
    if (m_bRunning.load() == 0 || m_pSlots == nullptr) {
        t_lastConnectError = ESHUTDOWN;
        return nullptr;
    }

    SPollCnn* slot = nullptr;
    for (uint32_t i = 0; i < m_nSlots && slot == nullptr; ++i) {
        int32_t expected = 0;
        if (m_pSlots[i].m_nInUse.compare_exchange_strong(expected, 1))
            slot = &m_pSlots[i];
    }
    if (slot == nullptr) {
        t_lastConnectError = EBUSY;
        return nullptr;
    }
    slot->SetGiven(address, port);
    if (connectLater != 0) {
        // Last: the connect thread reads the address once it sees this.
        slot->m_bConnectPending.store(1, std::memory_order_release);
        WakeConnectThread();
        return slot;
    }
    if (ConnectSlot(*slot, false)) {
        WakeIo();
        return slot;
    }
    slot->ResetSlot();
    slot->m_nInUse.store(0);
    return nullptr;
}

int32_t SClient::ConnectSlot(SPollCnn& slot, bool watchClose)
{
    if (slot.m_hSocket.load() >= 0)
        return 0;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(slot.m_nGivenPort);
    if (::inet_pton(AF_INET, slot.m_szGivenAddr, &peer.sin_addr) != 1) {
        t_lastConnectError = EINVAL;
        return 0;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        t_lastConnectError = errno;
        return 0;
    }
    // Every failure notes its reason for the caller.
    auto fail = [fd](int error) {
        t_lastConnectError = error;
        ::close(fd);
        return 0;
    };

    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (r != 0 && errno != EINPROGRESS && errno != EINTR)
        return fail(errno);
    if (r != 0) {
        const uint32_t start = MonotonicMs();
        const uint32_t limit = m_nConnectTimeoutMs.load();
        for (;;) {
            if (m_bRunning.load() == 0)
                return fail(ESHUTDOWN);
            if (watchClose && slot.m_bCloseRequested.load() != 0)
                return fail(ECANCELED);
            if (MonotonicMs() - start >= limit)
                return fail(ETIMEDOUT);
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, kConnectSliceMs);
            if (n < 0 && errno != EINTR)
                return fail(errno);
            if (n > 0)
                break;
        }
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            return fail(errno);
        if (error != 0)
            return fail(error);
    }

    int one = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        return fail(errno);
    sockaddr_in remote{}, local{};
    socklen_t remoteLen = sizeof remote, localLen = sizeof local;
    char remoteText[INET_ADDRSTRLEN] = {}, localText[INET_ADDRSTRLEN] = {};
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLen) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
        ::inet_ntop(AF_INET, &remote.sin_addr, remoteText, sizeof remoteText) == nullptr ||
        ::inet_ntop(AF_INET, &local.sin_addr, localText, sizeof localText) == nullptr)
        return fail(errno != 0 ? errno : EIO);
    slot.SetResolved(remoteText, ntohs(remote.sin_port), localText, ntohs(local.sin_port));
    slot.m_hSocket.store(fd);
    return 1;
}

void SClient::WakeIo()
{
    const uint64_t one = 1;
    // The counter cannot overflow in practice; a full one is readable anyway.
    ssize_t n = ::write(m_hIoWake, &one, sizeof one);
    (void)n;
}

void SClient::WakeIoIfWaiting()
{
    // Pairs with the fence in IoThreadBody: either this side sees the
    // thread about to wait, or the thread sees the change made before.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_nIoWaiting.load(std::memory_order_relaxed) != 0 && m_nIoWaiting.exchange(0) != 0)
        WakeIo();
}

void SClient::WakeConnectThread()
{
    {
        std::lock_guard<std::mutex> lock(m_ConnectLock);
        m_bConnectSignal = true;
    }
    m_ConnectWake.notify_one();
}

void SClient::SetReceiveWake(SNetWakeFunc wake, void* context)
{
    std::lock_guard<std::mutex> hold(m_WakeLock);
    m_pWake = wake;
    m_pWakeContext = context;
}

void SClient::WakeOwner()
{
    std::lock_guard<std::mutex> hold(m_WakeLock);
    if (m_pWake != nullptr)
        m_pWake(m_pWakeContext);
}

void SClient::ServiceSlot(SPollCnn& slot)
{
    // Close processing: the owner dropped the slot.
    if (slot.m_bCloseRequested.load() != 0) {
        int32_t expected = 0;
        if (slot.m_nBusy.compare_exchange_strong(expected, 1)) {
            slot.ResetSlot();
            slot.m_nBusy.store(0);
            slot.m_nInUse.store(0);
        }
        return;
    }
    if (slot.m_bConnectPending.load() != 0 || slot.m_hSocket.load() < 0)
        return;
    if (slot.m_bStreamBroken.load() != 0) {
        slot.CloseSocket();
        WakeOwner();
        return;
    }
    const int fd = slot.m_hSocket.load();

    // Sending: everything the ring holds, until the socket would block.
    for (;;) {
        uint32_t n = 0;
        uint8_t* p = slot.m_SendRing.ReadSpan(&n);
        if (n == 0)
            break;
        ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            slot.m_SendRing.CommitRead(static_cast<uint32_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        slot.m_nEndReason.store(sent < 0 ? errno : EIO);
        slot.CloseSocket();
        WakeOwner();
        return;
    }

    // Receiving: into the contiguous free run, until the socket is empty or
    // the ring is full (the rest waits in the socket's buffers until the
    // owner makes room and wakes this thread).
    bool received = false;
    for (;;) {
        uint32_t n = 0;
        uint8_t* p = slot.m_RecvRing.WriteSpan(&n);
        if (n == 0) {
            if (slot.m_bWantRoom.load(std::memory_order_relaxed) == 0) {
                // Announce the wait, then look again: the owner may have
                // taken frames between the two looks (see AfterTake).
                slot.m_bWantRoom.store(1, std::memory_order_relaxed);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                slot.m_RecvRing.WriteSpan(&n);
                if (n != 0) {
                    slot.m_bWantRoom.store(0, std::memory_order_relaxed);
                    continue;
                }
            }
            break;
        }
        ssize_t got = ::recv(fd, p, n, MSG_DONTWAIT);
        if (got > 0) {
            slot.m_RecvRing.CommitWrite(static_cast<uint32_t>(got));
            received = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        slot.m_nEndReason.store(got == 0 ? SPollCnn::kPeerClosed : errno);
        slot.CloseSocket();
        WakeOwner();
        return;
    }
    if (received)
        WakeOwner();
}

void SClient::IoThreadBody()
{
    std::vector<pollfd> waits;
    waits.reserve(m_nSlots + 1);
    while (m_bRunning.load() != 0) {
        waits.clear();
        waits.push_back(pollfd{m_hIoWake, POLLIN, 0});
        for (uint32_t i = 0; i < m_nSlots; ++i) {
            SPollCnn& slot = m_pSlots[i];
            if (slot.m_nInUse.load() != 1)
                continue;
            ServiceSlot(slot);
            // What would let this slot go on: bytes to read while the
            // receive ring has room, room to send what is left.
            const int fd = slot.m_hSocket.load();
            if (fd < 0 || slot.m_bConnectPending.load() != 0 || slot.m_bCloseRequested.load() != 0)
                continue;
            uint32_t room = 0, left = 0;
            slot.m_RecvRing.WriteSpan(&room);
            slot.m_SendRing.ReadSpan(&left);
            short events = static_cast<short>((room != 0 ? POLLIN : 0) | (left != 0 ? POLLOUT : 0));
            if (events != 0)
                waits.push_back(pollfd{fd, events, 0});
        }

        // Announce the wait, then look once more for frames sent since their
        // slot was served: their Send saw no waiter and signalled nothing.
        m_nIoWaiting.store(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        bool work = m_bRunning.load() == 0;
        for (uint32_t i = 0; i < m_nSlots && !work; ++i) {
            SPollCnn& slot = m_pSlots[i];
            if (slot.m_nInUse.load() != 1 || slot.m_hSocket.load() < 0 || slot.m_bConnectPending.load() != 0)
                continue;
            uint32_t left = 0;
            slot.m_SendRing.ReadSpan(&left);
            work = left != 0;
        }
        if (!work) {
            int n = ::poll(waits.data(), waits.size(), -1);
            (void)n;
        }
        m_nIoWaiting.store(0, std::memory_order_relaxed);
        if ((waits[0].revents & POLLIN) != 0) {
            uint64_t count = 0;
            ssize_t got = ::read(m_hIoWake, &count, sizeof count);
            (void)got;
        }
    }
}

void SClient::ConnectThreadBody()
{
    while (m_bRunning.load() != 0) {
        bool waiting = false;   // a later connect still to be made
        for (uint32_t i = 0; i < m_nSlots; ++i) {
            SPollCnn& slot = m_pSlots[i];
            if (slot.m_nInUse.load() != 1 || slot.m_bConnectPending.load() == 0 ||
                slot.m_bCloseRequested.load() != 0)
                continue;
            int32_t expected = 0;
            if (!slot.m_nBusy.compare_exchange_strong(expected, 1)) {
                waiting = true;
                continue;
            }
            // The rings are left alone rather than emptied before each
            // attempt: the owner writes the send ring and reads the receive
            // ring meanwhile, and the input/output thread is their other
            // side, so emptying them here would race with both; and the
            // frames the owner sends while the connection opens (its first
            // request) would be lost at every retry.
            if (slot.m_bConnectPending.load() != 0 && ConnectSlot(slot, true))
                slot.m_bConnectPending.store(0);
            else
                waiting = true;
            slot.m_nBusy.store(0);
            // The socket to watch, or a close that waited for this slot.
            WakeIo();
        }
        std::unique_lock<std::mutex> lock(m_ConnectLock);
        if (waiting)
            m_ConnectWake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return m_bConnectSignal; });
        else
            m_ConnectWake.wait(lock, [this] { return m_bConnectSignal; });
        m_bConnectSignal = false;
    }
}

int SNetLastConnectError() { return t_lastConnectError; }

std::string SNetConnectErrorText(int error)
{
    switch (error) {
    case 0:
        return "no error";
    case ECONNREFUSED:
        return "connection refused (nothing listens at that port)";
    case ETIMEDOUT:
        return "no answer within the connect time-out";
    case EINVAL:
        return "the address is not a dotted IPv4 address";
    case EBUSY:
        return "every connection slot is in use";
    case ESHUTDOWN:
        return "the network client is not running";
    case ECANCELED:
        return "the connect was cancelled";
    default:
        return SErrnoText(error);
    }
}

std::string SPollCnn::EndText()
{
    // The receive ring is the owner's side: reading its bad length is ours.
    if (m_bStreamBroken.load() != 0)
        return "the server sent a frame length of " + std::to_string(m_RecvRing.BadRecordLength()) +
               " bytes, more than the largest message of " + std::to_string(m_RecvRing.MaxRecord()) + " bytes";
    const int32_t reason = m_nEndReason.load();
    if (reason == kPeerClosed)
        return "the server closed the connection";
    if (reason > 0)
        return SErrnoText(reason);
    return "the connection ended";
}

std::string SNetConnectionEndText(IConnection* connection)
{
    auto* slot = dynamic_cast<SPollCnn*>(connection);
    return slot != nullptr ? slot->EndText() : "the connection ended";
}

std::string SNetLogAddress(const std::string& host, uint16_t port)
{
    std::string out = "\"";
    for (char c : host) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7f) {
            char digits[2];
            WriteHexDigits(digits, &b, 1, kUpperHexDigits);
            out += "\\x";
            out.append(digits, 2);
        } else {
            out += c;
        }
    }
    out += "\":";
    out += std::to_string(port);
    return out;
}

IClient* SCreateClient()
{
    SClient* client = new (std::nothrow) SClient();
    if (client == nullptr) {
        SGlobalLog().Printf("SCreateClient Init Failed");
        return nullptr;
    }
    if (!client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount)) {
        client->Release();
        return nullptr;
    }
    return client;
}
