#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/ring_buffer.h"
#include "base/thread.h"
#include "base/zeroed_block.h"
#include "base/zenkar.h"

// The network client: every TCP connection of the game client.
//
// A fixed number of connection slots, each with a send ring and a receive
// ring. Two worker threads do all socket work: the input/output thread moves
// bytes between the sockets and the rings, the connect thread opens the
// connections that were asked to connect later. The logic side never touches
// a socket; it pushes whole frames into a slot's send ring (Send) and takes
// whole frames out of its receive ring (Receive).
//
// Wire format: a stream of frames, each a 32-bit little-endian body length
// and the body. A frame this client sends has at most largest-message - 4
// body bytes (the length word and the body fit in the largest message); a
// frame it receives may have a body of up to the largest message. A received
// length word above the largest message cannot be a frame: the stream is out
// of step, and the connection is closed (IsConnected answers 0 from then on).
//
// Threads: for each slot the owner of the connection (one thread at a time:
// the login module's connect thread, then the logic thread) is the only
// writer of the send ring and the only reader of the receive ring; the
// input/output thread is the other side of both. Nothing else touches the
// rings while a slot is in use.
//
// Neither worker wakes on a timer while nothing happens: the input/output
// thread blocks in poll on its sockets and an eventfd that Send, Close, a
// completed connect and Shutdown signal; when a receive ring is full it
// stops reading that socket until the owner has taken frames out of it.
// The connect thread sleeps until a later connect is asked for.

// The sizes the client interface gives to IClient::Init.
constexpr uint32_t kNetSendRingBytes = 65536;
constexpr uint32_t kNetRecvRingBytes = 1048576;
constexpr uint32_t kNetMaxMessageBytes = 8192;
constexpr uint32_t kNetSlotCount = 5;
// Address texts keep at most this many characters (dotted IPv4 needs 15).
constexpr uint32_t kNetAddressChars = 19;
// A connect that has not completed after this long fails.
constexpr uint32_t kNetDefaultConnectTimeoutMs = 10000;

// One connection. Not reference counted: AddRef and GetRefCount answer 1,
// Release does nothing and answers 0; a connection lives exactly as long as
// the client that owns it.
class IConnection : public IZenkar {
public:
    // Appends one frame (the length word, then the bytes) to the send ring,
    // whole or not at all. 0 when it does not fit in the free space or when
    // length + 4 exceeds the largest message. A frame sent on a connection
    // that is still connecting waits in the ring and goes out once connected.
    virtual int32_t Send(const void* data, uint32_t length) = 0;

    // The body of the next whole received frame and its length, or null with
    // *length 0. The body stays valid until the next Receive or ReceiveBytes
    // on this connection; a frame that lies across the end of the ring is
    // handed out as one contiguous copy. A frame of length 0 is consumed and
    // answers null.
    virtual uint8_t* Receive(uint32_t* length) = 0;

    // Raw bytes into the send ring, without a length word; 1 or 0.
    virtual int32_t SendRaw(const void* data, uint32_t length) = 0;

    // The next `count` raw bytes of the receive ring, or null when `count` is
    // 0 or fewer bytes are stored.
    virtual uint8_t* ReceiveBytes(uint32_t count) = 0;

    // Asks the input/output thread to close the socket and free the slot. The
    // caller must drop its pointer at once: a later Connect reuses the slot.
    virtual void Close() = 0;

    // 1 while the slot has an open socket whose stream is sound; 0 while
    // still connecting, and after an error, a peer close or a bad length.
    virtual int32_t IsConnected() = 0;

    // Before the connection is up: the address text and port given to
    // Connect, and an empty local address with port 0. Once it is up: the
    // addresses read back from the socket. The text stays valid while the
    // caller owns the connection.
    virtual void GetPeerAddress(const char** address, uint16_t* port) = 0;
    virtual void GetLocalAddress(const char** address, uint16_t* port) = 0;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 0; }
    int32_t GetRefCount() override { return 1; }
};

// Called on the network client's input/output thread when something waits
// for the connection's owner: bytes arrived, or a connection ended.
using SNetWakeFunc = void (*)(void* context);

// The network client.
class IClient : public IZenkar {
public:
    // Creates `slotCount` slots with rings of the given sizes and starts the
    // two threads; 1 or 0. Fails at once when the client already has slots
    // or its threads run. A ring must be larger than 2 * largest message + 4.
    virtual int32_t Init(uint32_t sendRingBytes, uint32_t recvRingBytes, uint32_t maxMessageBytes,
                         uint32_t slotCount) = 0;

    // Stops and joins the threads, closes every socket and frees the slots.
    // Safe to call twice. Every IConnection pointer is invalid afterwards.
    virtual void Shutdown() = 0;

    // Takes the first free slot and connects it to a dotted IPv4 address
    // (the text is cut to 19 characters; host names are the caller's to
    // resolve). With `connectLater` nonzero the slot is answered at once and
    // the connect thread opens it, retrying until it succeeds or the
    // connection is closed. Otherwise the connect happens on the caller's
    // thread, bounded by the connect time-out; on failure the slot is freed
    // and the answer is null. Null also when every slot is in use or the
    // client is not running.
    virtual IConnection* Connect(const char* address, uint16_t port, int32_t connectLater) = 0;

    // Whom to wake when bytes arrive or a connection ends (null: nobody),
    // so the owner can sleep until then instead of polling. Any thread, at
    // any time.
    virtual void SetReceiveWake(SNetWakeFunc wake, void* context) = 0;
};

class SClient;

// The addressing part of a connection.
class SAEIOCnn : public IConnection {
public:
    void GetPeerAddress(const char** address, uint16_t* port) override;
    void GetLocalAddress(const char** address, uint16_t* port) override;

protected:
    // Writer: the connecting thread, before it publishes the socket.
    void SetResolved(const char* peer, uint16_t peerPort, const char* local, uint16_t localPort);
    void SetGiven(const char* address, uint16_t port);
    void ClearAddresses();

    // What Connect was given; written before the slot is handed out.
    char m_szGivenAddr[kNetAddressChars + 1] = {};
    uint16_t m_nGivenPort = 0;
    // Read back from the connected socket; written once per connection,
    // before m_bResolved is set, and not again until the slot is freed.
    char m_szPeerAddr[kNetAddressChars + 1] = {};
    char m_szLocalAddr[kNetAddressChars + 1] = {};
    uint16_t m_nPeerPort = 0;
    uint16_t m_nLocalPort = 0;
    std::atomic<int32_t> m_bResolved{0};
};

// A connection slot of the client.
class SPollCnn final : public SAEIOCnn {
public:
    SPollCnn() = default;
    ~SPollCnn() override;
    SPollCnn(const SPollCnn&) = delete;
    SPollCnn& operator=(const SPollCnn&) = delete;

    int32_t Send(const void* data, uint32_t length) override;
    uint8_t* Receive(uint32_t* length) override;
    int32_t SendRaw(const void* data, uint32_t length) override;
    uint8_t* ReceiveBytes(uint32_t count) override;
    void Close() override;
    int32_t IsConnected() override;

    // Why the socket ended (SNetConnectionEndText); the owner's call.
    std::string EndText();

private:
    friend class SClient;

    bool InitRings(int32_t index, uint32_t sendBytes, uint32_t recvBytes, uint32_t maxMessage);
    void FreeRings();
    void CloseSocket();
    // Back to free: socket closed, rings empty, flags and addresses cleared.
    // Only while no caller owns the slot and no other thread works on it.
    void ResetSlot();
    // After the owner took bytes out of the receive ring (or found none).
    void AfterTake(bool gotData);

    int32_t m_nIndex = -1;
    SRingBuffer m_SendRing;
    SZeroedBlock m_SendStorage;
    SRingBuffer m_RecvRing;
    SZeroedBlock m_RecvStorage;
    std::atomic<int> m_hSocket{-1};
    std::atomic<int32_t> m_bConnectPending{0};
    std::atomic<int32_t> m_bCloseRequested{0};
    // Set by the receiving side when a length word exceeded the largest
    // message; the input/output thread then closes the socket.
    std::atomic<int32_t> m_bStreamBroken{0};
    // 1 while a worker thread closes or connects this slot.
    std::atomic<int32_t> m_nBusy{0};
    // 1 while the slot belongs to a caller.
    std::atomic<int32_t> m_nInUse{0};
    // Why the input/output thread closed the socket, stored before it
    // closes it: kPeerClosed, or the errno of a failed send or receive.
    // 0 while the socket is open, and after the slot is reset.
    static constexpr int32_t kPeerClosed = -1;
    std::atomic<int32_t> m_nEndReason{0};
    // Set by the input/output thread when the receive ring is full and it
    // stopped reading this socket; the receiving side clears it and wakes
    // the thread once it has made room (half the ring, or it ran dry).
    std::atomic<int32_t> m_bWantRoom{0};
    uint32_t m_nTakes = 0;   // receiving side only
    SClient* m_pClient = nullptr;
};

// The only implementation of IClient. Not reference counted: AddRef and
// GetRefCount answer 1, Release shuts the client down, destroys it and
// answers 0.
class SClient final : public IClient {
public:
    SClient();
    ~SClient() override;
    SClient(const SClient&) = delete;
    SClient& operator=(const SClient&) = delete;

    int32_t AddRef() override { return 1; }
    int32_t Release() override;
    int32_t GetRefCount() override { return 1; }

    int32_t Init(uint32_t sendRingBytes, uint32_t recvRingBytes, uint32_t maxMessageBytes,
                 uint32_t slotCount) override;
    void Shutdown() override;
    IConnection* Connect(const char* address, uint16_t port, int32_t connectLater) override;
    void SetReceiveWake(SNetWakeFunc wake, void* context) override;

    // Bound of a connect attempt, immediate or on the connect thread.
    void SetConnectTimeout(uint32_t ms) { m_nConnectTimeoutMs.store(ms); }
    uint32_t SlotCount() const { return m_nSlots; }
    bool IsRunning() const { return m_bRunning.load() != 0; }
    // The kernel's ids of the two worker threads (0 before Init).
    uint32_t IoThreadId() const { return m_IoThread.m_nThreadId.load(); }
    uint32_t ConnectThreadId() const { return m_ConnectThread.m_nThreadId.load(); }

private:
    friend class SPollCnn;

    void IoThreadBody();
    void ConnectThreadBody();
    void ServiceSlot(SPollCnn& slot);
    // Ends the input/output thread's wait at once.
    void WakeIo();
    // The same, but only when the thread is about to wait or waiting: for
    // the frequent events (a frame sent, room made), whose callers have
    // published their change before calling.
    void WakeIoIfWaiting();
    void WakeConnectThread();
    // Runs the receive wake (input/output thread).
    void WakeOwner();
    // Opens the slot's socket; 1 on success. Gives up when the time-out
    // passes, the client stops or (for `watchClose`) the slot is closed.
    int32_t ConnectSlot(SPollCnn& slot, bool watchClose);

    SThreadHelper<SClient> m_IoThread;
    SThreadHelper<SClient> m_ConnectThread;
    std::atomic<int32_t> m_bRunning{0};
    SPollCnn* m_pSlots = nullptr;
    uint32_t m_nSlots = 0;
    // Immediate connects in progress on callers' threads; Shutdown waits for
    // them (they give up as soon as the running flag falls).
    std::atomic<int32_t> m_nConnectsInFlight{0};
    std::atomic<uint32_t> m_nConnectTimeoutMs{kNetDefaultConnectTimeoutMs};
    // The input/output thread blocks in poll on the sockets and this
    // eventfd; m_nIoWaiting is 1 from just before that wait until it ends.
    int m_hIoWake = -1;
    std::atomic<int32_t> m_nIoWaiting{0};
    // The connect thread sleeps on this until a later connect is asked for,
    // a slot is closed or the client stops.
    std::mutex m_ConnectLock;
    std::condition_variable m_ConnectWake;
    bool m_bConnectSignal = false;
    // The receive wake; its lock keeps a call from racing a change.
    std::mutex m_WakeLock;
    SNetWakeFunc m_pWake = nullptr;
    void* m_pWakeContext = nullptr;
};

// Why the calling thread's last immediate Connect (connectLater 0) answered
// null, as an errno value; 0 after one that answered a connection. Among
// them: ECONNREFUSED (nothing listens there), ETIMEDOUT (no answer within
// the connect time-out), EHOSTUNREACH, ENETUNREACH, EINVAL (the address is
// not dotted IPv4), EBUSY (every slot is in use), ESHUTDOWN (the client is
// not running).
int SNetLastConnectError();
// The reason as a user reads it ("connection refused", "the address is not
// a dotted IPv4 address", ...).
std::string SNetConnectErrorText(int error);

// Why a connection that answers IsConnected 0 ended, as a user reads it:
// "the server closed the connection", "the server sent a frame length of N
// bytes, more than the largest message of 8,192 bytes", or the socket's
// error ("Connection reset by peer"). "the connection ended" when no reason
// is known (still connecting, or not a connection of this client). Called
// by the connection's owner.
std::string SNetConnectionEndText(IConnection* connection);

// An address as the logs show it: the host in double quotes, so that a
// space or an empty host shows ('"' and '\\' escaped, control bytes as
// \xNN), then ':' and the port: "127.0.0.1":7000.
std::string SNetLogAddress(const std::string& host, uint16_t port);

// Creates the client with the standard sizes (65,536-byte send rings,
// 1,048,576-byte receive rings, 8,192-byte largest message, 5 slots) and
// starts it; null when it cannot be allocated or initialised. The caller
// calls Shutdown and Release at the end.
IClient* SCreateClient();
