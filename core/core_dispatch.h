#pragma once
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

class ICompressor;
class IConnection;
class IScriptEnv;
class SClientModules;
class SOutput;
struct SFrameStats;

// The lowest logic layer of the game protocol inside the client core: drains
// the current server connection once per logic frame, checks each message
// against the table of fixed lengths, handles the ids that belong to the core
// (bundles, ping replies, server calls into the scripts) and hands every
// other message to the logic module registered for its id. It also sends the
// periodic ping and measures the round trip.
//
// A message is one frame body: byte 0 is the message id (server id space).
//
//   id 0  bundle: byte 1 compressed flag (nonzero: LZO1X), then a run of
//         sub-messages, each a 16-bit little-endian length and the message.
//         The content (unpacked into at most 8,192 bytes) must be tiled
//         exactly by its sub-messages: a length that does not fit in what
//         remains, or a lone trailing byte, rejects the bundle before any of
//         it is dispatched. Sub-messages are dispatched like top-level ones,
//         but a rejected sub-message is only dropped. Nested bundles are
//         walked with a stack of levels on the heap, never by recursion, so
//         every nesting a frame can hold is delivered.
//   id 1  ping reply: bytes 1-4 the client's 32-bit millisecond stamp.
//   id 2  server call: byte 1 name length L, the name, a NUL at byte 2 + L,
//         then tagged arguments; calls S2CGate[name](arguments) in Lua.
//
// Every message that is refused (the connection ends) or dropped (a
// sub-message, or a server call that cannot run) leaves one line in the log
// with its id and the reason.
//
// Runs on the thread that owns the core; nothing is locked.

inline constexpr uint32_t kMaxMessageBytes = 8192;
// Bundles inside bundles: the top-level bundle is depth 1. Each level takes
// at least 4 bytes of its parent (length word, id, flag), so no frame of
// kMaxMessageBytes reaches this depth; it only bounds compressed levels.
inline constexpr int32_t kMaxBundleDepth = static_cast<int32_t>(kMaxMessageBytes / 2);
// Bytes that the compressed bundles of one top-level message may unpack to
// in all. Small compressed bundles that unpack to many more compressed
// bundles would otherwise multiply the work of one frame without bound; the
// rest of such a message is dropped.
inline constexpr uint32_t kMaxUnpackedBytesPerMessage = 128 * kMaxMessageBytes;
// Round trips above this many milliseconds are not counted.
inline constexpr uint32_t kPingMaxRoundTripMs = 1500;
// The average covers at most this many round trips.
inline constexpr uint32_t kPingAverageCount = 6;
// Round trips are measured only from this long after a map load.
inline constexpr uint32_t kPingQuietAfterLoadMs = 10000;
// Seconds of the core clock between two pings.
inline constexpr uint32_t kPingIntervalSeconds = 6;

// The message ids that the core handles itself.
inline constexpr uint8_t kMsgBundle = 0;
inline constexpr uint8_t kMsgPingReply = 1;
inline constexpr uint8_t kMsgServerCall = 2;
// The ping the client sends (client id space).
inline constexpr uint8_t kMsgPing = 1;

// The table of fixed lengths by server message id: -1 for any length,
// otherwise the exact length (id byte included).
int32_t SGetMsgFixedLength(uint8_t id);
// Sets ids 144 to 255 to -1 (run by the client interface's InitLogic; the
// client has no module for them, so they pass the check and are ignored).
void SClearUnownedMsgLengths();
// Puts the table back as it is at program start (tests).
void SResetMsgFixedLengths();

// Whether `name` (length bytes) may be called as a server call: 1 to 255
// letters, digits and '_' only.
bool SIsServerCallName(const char* name, uint32_t length);

// What the communication object works with; owned by the core.
struct SClientCommContext {
    ICompressor* compressor = nullptr;   // unpacks compressed bundles; none: they are rejected
    IScriptEnv* scriptEnv = nullptr;     // server calls and the Ping event; none: skipped
    SClientModules* modules = nullptr;   // receivers of the other ids; none: ignored
    SFrameStats* stats = nullptr;        // probe 17 around server calls; none: not counted
    SOutput* log = nullptr;              // refused and dropped messages; none: the global log
};

class SClientCommunication {
public:
    SClientCommunication() = default;
    ~SClientCommunication();
    SClientCommunication(const SClientCommunication&) = delete;
    SClientCommunication& operator=(const SClientCommunication&) = delete;

    void SetContext(const SClientCommContext& context) { m_ctx = context; }
    const SClientCommContext& GetContext() const { return m_ctx; }

    // Runs "./scripts/s2crpc.lua" (which defines S2CGate), registers the Lua
    // global SCallSvr, empties the round trips and clears the ignore time.
    // 0 when there is no environment or the script or the registration fails.
    int32_t Init();

    // One logic frame: dispatches every whole frame waiting on the
    // connection. Answers 1 when the connection was lost (it is then closed
    // and forgotten): it stopped reporting connected, or a message was
    // rejected; GetLoss then says where it led and why. Otherwise 0; when no
    // frame is left, a ping goes out if at least 6 seconds of `clock` (the
    // core clock) passed since the last one.
    int32_t Poll(uint32_t clock);

    // The last connection Poll found lost: its peer as the logs show it
    // ("127.0.0.1":7000) and why it ended ("the server closed the
    // connection", "the server sent a message that cannot be read (...)").
    struct Loss {
        std::string peer;
        std::string reason;
    };
    const Loss& GetLoss() const { return m_loss; }

    // One message: 1 accepted, 0 rejected (a rejected top-level message ends
    // the connection). The message is read in place and never written.
    int32_t Dispatch(const uint8_t* data, uint32_t length);

    // Sends the ping (id 1 and the millisecond timer); 0 without a connection.
    int32_t SendPing();

    // The current connection. SetConnection closes a previous one; storing
    // null also clears the ignore time (ping replies are then not evaluated).
    IConnection* GetConnection() const { return m_pConnection; }
    void SetConnection(IConnection* connection);
    // Closes and forgets the connection and clears the ignore time.
    void CloseConnection();

    // After a map load: round trips count only for pings sent from ten
    // seconds on; the list of round trips is emptied.
    void StartPingWindow();
    // While a map loads: the list of round trips is emptied and replies are
    // not evaluated until StartPingWindow.
    void StopPingWindow();

    uint32_t GetLastPing() const { return m_nLastPing; }
    void SetLastPing(uint32_t clock) { m_nLastPing = clock; }
    uint32_t GetIgnorePingsBefore() const { return m_nIgnoreBefore; }
    uint32_t GetRoundTripCount() const { return m_nRoundTrips; }
    // The average reported by the last counted reply; 0 before any.
    uint32_t GetLastAverage() const { return m_nLastAverage; }

private:
    struct BundleLevel;

    // Why a message cannot be taken as it stands (null: it can).
    static const char* CheckMessage(const uint8_t* data, uint32_t length);
    // Every id but the bundle: handled at once.
    void Deliver(const uint8_t* data, uint32_t length);
    // Checks a bundle and points the level at its content (unpacked into a
    // buffer of the level when compressed); the reason when it is refused.
    const char* OpenBundle(const uint8_t* data, uint32_t length, BundleLevel* level, uint32_t* unpackBudget);
    void WalkBundles(std::vector<BundleLevel>& levels, uint32_t unpackBudget);
    void HandlePingReply(const uint8_t* data);
    void HandleServerCall(const uint8_t* data, uint32_t length);
    // A rejected top-level message: its log line, and the text a loss
    // gives for it.
    void NoteRefused(const uint8_t* data, uint32_t length, const char* reason);
    // The one log line of a refused or dropped message.
    void NoteDropped(const uint8_t* data, uint32_t length, const char* reason, size_t depth = 0);
    std::unique_ptr<uint8_t[]> TakeUnpackBuffer();
    void ReturnUnpackBuffer(std::unique_ptr<uint8_t[]> buffer);

    SClientCommContext m_ctx;
    IConnection* m_pConnection = nullptr;
    uint32_t m_aRoundTrips[kPingAverageCount] = {};  // oldest first
    uint32_t m_nRoundTrips = 0;
    uint32_t m_nLastAverage = 0;
    uint32_t m_nLastPing = 0;
    uint32_t m_nIgnoreBefore = 0;  // ms timer; 0: replies not evaluated
    // The last rejected top-level message, and the last loss.
    std::string m_refusal;
    Loss m_loss;
    // Unpack buffers of kMaxMessageBytes kept for the next compressed
    // bundle; a buffer in use is owned by its level, so a handler that
    // dispatches again takes its own.
    std::vector<std::unique_ptr<uint8_t[]>> m_spareUnpackBuffers;
};
