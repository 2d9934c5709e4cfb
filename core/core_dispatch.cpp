/*
 * Receives and routes server messages for the client core: Poll drains the connection, Dispatch
 * checks each message against the fixed-length table, and Deliver hands each id to the ping,
 * server-call or module handler. Bundles are checked whole by OpenBundle and then walked by
 * WalkBundles on an explicit stack of levels. Compressed levels borrow pooled unpack buffers, and
 * all levels of one top-level message draw on a single unpack budget. A rejected top-level message
 * makes Poll close the connection and record a loss text, while a rejected sub-message or a server
 * call that cannot run is only logged. Ping state (ignore time, round-trip window, average) is
 * shared by SendPing, the window calls and HandlePingReply.
 */
#include "core/core_dispatch.h"

#include <cstring>
#include <new>
#include <string>

#include <lua.hpp>

#include "base/byte_order.h"
#include "base/compressor.h"
#include "base/log.h"
#include "core/client_modules.h"
#include "core/frame_scheduler.h"
#include "core/net_client.h"
#include "core/rpc_msg.h"
#include "sys/clock.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Index of the frame statistics slot that HandleServerCall's probe adds its time to.
constexpr int32_t kProbeServerCall = 17;
constexpr const char* kServerCallScript = "./scripts/s2crpc.lua";
constexpr const char* kServerCallTable = "S2CGate";

// One entry of the length table: a server id and the exact byte count, id byte included, that its
// messages must have.
struct FixedLength {
    uint8_t id;
    int32_t length;
};

// Ids not listed take any length.
constexpr FixedLength kFixedLengths[] = {
    {1, 5},
    // player set
    {4, 109}, {6, 9}, {7, 5}, {8, 7}, {9, 2}, {10, 74}, {11, 278}, {12, 9}, {13, 1}, {14, 7},
    {15, 3}, {16, 2}, {17, 513}, {19, 6}, {20, 505}, {22, 5}, {24, 1},
    // NPC set
    {26, 36}, {27, 14}, {31, 6}, {32, 21}, {33, 8}, {37, 13}, {38, 36}, {39, 5}, {40, 32},
    {41, 22}, {42, 21}, {43, 12}, {44, 13}, {45, 15}, {46, 13}, {47, 12}, {48, 13}, {49, 5},
    {50, 28}, {51, 19}, {52, 35}, {53, 9}, {54, 21}, {55, 41}, {56, 29}, {57, 27}, {59, 25},
    {60, 11}, {61, 5}, {62, 17}, {63, 26}, {64, 26}, {65, 20}, {66, 11}, {67, 8}, {68, 5},
    {69, 17}, {73, 7}, {74, 7}, {75, 9}, {76, 20}, {77, 17}, {78, 9}, {79, 25}, {82, 117},
    {84, 121}, {85, 7},
    // skills
    {87, 7}, {90, 17}, {91, 32}, {92, 47}, {93, 52}, {94, 27}, {96, 22}, {97, 617}, {98, 5},
    // statuses
    {100, 11}, {101, 12}, {102, 9}, {103, 10},
    // items
    {105, 10}, {106, 6}, {107, 4}, {108, 9}, {109, 43}, {110, 39}, {112, 14}, {113, 10},
    {116, 294}, {118, 4}, {123, 10},
    // ground objects
    {125, 10},
};

// Lookup by id of kFixedLengths; an array of 256 covers every uint8_t id, so SGetMsgFixedLength
// and CheckMessage index it without a range check.
struct LengthTable {
    int32_t len[256];
    LengthTable() { Reset(); }
    // Fills every slot with -1 first so ids absent from kFixedLengths accept any length, then
    // writes the listed lengths; calling it again undoes SClearUnownedMsgLengths.
    void Reset()
    {
        for (int32_t& v : len)
            v = -1;
        for (const FixedLength& f : kFixedLengths)
            len[f.id] = f.length;
    }
};

// Built by its constructor during static initialization, so the table is filled before any message
// is checked.
LengthTable g_lengths;

// `a` lies before `b` on the wrapping millisecond timer.
bool TicksBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

} // namespace

int32_t SGetMsgFixedLength(uint8_t id) { return g_lengths.len[id]; }

void SClearUnownedMsgLengths()
{
    // Only ids 144 and up are opened to any length; the listed ids below keep their fixed lengths.
    for (int id = 144; id < 256; ++id)
        g_lengths.len[id] = -1;
}

void SResetMsgFixedLengths() { g_lengths.Reset(); }

bool SIsServerCallName(const char* name, uint32_t length)
{
    // Zero length is refused, so a server call with L = 0 never runs; 255 is the most the single
    // length byte of a server call can give.
    if (name == nullptr || length == 0 || length > 255)
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        // A NUL or any byte outside the word set rejects the name, which lets HandleServerCall
        // treat the name as a C string ending at byte 2 + L.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

SClientCommunication::~SClientCommunication() { m_nRoundTrips = 0; }

int32_t SClientCommunication::Init()
{
    IScriptEnv* env = m_ctx.scriptEnv;
    if (env == nullptr || env->GetLuaState() == nullptr)
        return 0;
    // The script runs before SCallSvr is registered; if it fails, nothing is registered and the
    // ping state is left as it was.
    if (!env->Dofile(kServerCallScript))
        return 0;
    lua_State* L = env->GetLuaState();
    // Publishes SCallSvr as a Lua global so scripts can call back into the client.
    lua_pushcfunction(L, &SCallSvr);
    lua_setfield(L, LUA_GLOBALSINDEX, "SCallSvr");
    m_nRoundTrips = 0;
    m_nLastAverage = 0;
    m_nIgnoreBefore = 0;
    return 1;
}

void SClientCommunication::SetConnection(IConnection* connection)
{
    // Closing only a different connection lets the same pointer be stored again without closing
    // it.
    if (m_pConnection != nullptr && m_pConnection != connection)
        m_pConnection->Close();
    m_pConnection = connection;
    // With no connection there are no replies to time, so evaluation stops until StartPingWindow.
    if (connection == nullptr)
        m_nIgnoreBefore = 0;
}

void SClientCommunication::CloseConnection()
{
    if (m_pConnection != nullptr)
        m_pConnection->Close();
    m_pConnection = nullptr;
    m_nIgnoreBefore = 0;
}

void SClientCommunication::StartPingWindow()
{
    // Unsigned addition wraps with the timer; HandlePingReply compares the result through
    // TicksBefore, which reads the difference as signed.
    uint32_t t = plat::TickCount() + kPingQuietAfterLoadMs;
    // 0 means "not evaluated"; one millisecond later is as good.
    m_nIgnoreBefore = t != 0 ? t : 1;
    // Round trips measured before the map load are discarded.
    m_nRoundTrips = 0;
}

void SClientCommunication::StopPingWindow()
{
    m_nIgnoreBefore = 0;
    m_nRoundTrips = 0;
}

int32_t SClientCommunication::SendPing()
{
    if (m_pConnection == nullptr)
        return 0;
    const uint32_t now = plat::TickCount();
    // The 5-byte ping is the id followed by the current tick in little-endian order; the reply
    // carries this stamp back in bytes 1-4.
    uint8_t msg[5] = {kMsgPing};
    StoreLe32(msg + 1, now);
    return m_pConnection->Send(msg, sizeof msg) != 0 ? 1 : 0;
}

int32_t SClientCommunication::Poll(uint32_t clock)
{
    IConnection* cnn = m_pConnection;
    if (cnn == nullptr)
        return 0;
    // A connection already reported closed goes straight to the loss path without reading.
    bool lost = cnn->IsConnected() == 0;
    bool refused = false;
    while (!lost) {
        uint32_t length = 0;
        // Each call yields one whole frame, or null when none is waiting; the loop ends on an
        // empty queue, a rejected message or a swapped connection.
        const uint8_t* data = cnn->Receive(&length);
        if (data == nullptr) {
            // Pings go out only on a frame with nothing left to read; unsigned subtraction keeps
            // the interval right when clock wraps.
            if (clock - m_nLastPing >= kPingIntervalSeconds) {
                SendPing();
                m_nLastPing = clock;
            }
            return 0;
        }
        // A rejected message leaves its reason in m_refusal through NoteRefused, and the loss text
        // below quotes it.
        if (!Dispatch(data, length)) {
            lost = refused = true;
            break;
        }
        // A handler released (or replaced) the connection: the frames of
        // the old one are not ours any more.
        if (m_pConnection != cnn)
            return 0;
    }
    const char* address = nullptr;
    uint16_t port = 0;
    // The peer is read before CloseConnection, which forgets the pointer.
    cnn->GetPeerAddress(&address, &port);
    m_loss.peer = SNetLogAddress(address != nullptr ? address : "", port);
    m_loss.reason = refused ? "the server sent a message that cannot be read (" + m_refusal + ")"
                            : SNetConnectionEndText(cnn);
    CloseConnection();
    return 1;
}

namespace {

// WalkBundles compares reasons to this object by address, so only this exact pointer marks the
// over-budget case.
constexpr const char* kOverUnpackBudget =
    "its bundles unpack to more than 1,048,576 bytes; the rest of the message is dropped";

static_assert(kMaxUnpackedBytesPerMessage == 1048576 && kMaxBundleDepth == 4096,
              "the log texts name these limits");

} // namespace

// One open bundle on WalkBundles's stack: its content (in the parent's bytes or its own unpack
// buffer), its size, and the offset of the next length word.
struct SClientCommunication::BundleLevel {
    std::unique_ptr<uint8_t[]> unpacked;   // compressed bundles only
    const uint8_t* content = nullptr;
    uint32_t size = 0;
    uint32_t at = 0;                       // next sub-message
};

// Static and stateless; used both for top-level messages and for each sub-message. E.g. an id 9
// message of 3 bytes is refused because the table gives 2.
const char* SClientCommunication::CheckMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return "empty message";
    if (length > kMaxMessageBytes)
        return "longer than 8,192 bytes";
    const int32_t fixed = g_lengths.len[data[0]];
    if (fixed != -1 && static_cast<uint32_t>(fixed) != length)
        return "not the fixed length of its id";
    return nullptr;
}

// A message that fails the check, or a bundle that cannot be opened, ends the connection through
// Poll; problems inside an opened bundle are only logged by WalkBundles.
int32_t SClientCommunication::Dispatch(const uint8_t* data, uint32_t length)
{
    if (const char* reason = CheckMessage(data, length)) {
        NoteRefused(data, length, reason);
        return 0;
    }
    if (data[0] != kMsgBundle) {
        Deliver(data, length);
        return 1;
    }
    // One budget for the whole top-level message: OpenBundle deducts from it here, and each nested
    // OpenBundle draws on what is left.
    uint32_t budget = kMaxUnpackedBytesPerMessage;
    std::vector<BundleLevel> levels(1);
    if (const char* reason = OpenBundle(data, length, &levels[0], &budget)) {
        NoteRefused(data, length, reason);
        // The level may already hold a buffer, e.g. when decompression failed after the buffer was
        // taken, so it goes back to the pool.
        ReturnUnpackBuffer(std::move(levels[0].unpacked));
        return 0;
    }
    // Validation already passed, so the message counts as accepted even if sub-messages are
    // dropped during the walk.
    WalkBundles(levels, budget);
    return 1;
}

void SClientCommunication::Deliver(const uint8_t* data, uint32_t length)
{
    // Bundles never reach here; Dispatch and WalkBundles send id 0 to OpenBundle instead.
    switch (data[0]) {
    case kMsgServerCall:
        if (length > 1)
            HandleServerCall(data, length);
        else
            NoteDropped(data, length, "server call without a name");
        break;
    case kMsgPingReply:
        // Replies are timed only while a ping window is open; the fixed length 5 of id 1
        // guarantees the four stamp bytes HandlePingReply reads.
        if (m_nIgnoreBefore != 0)
            HandlePingReply(data);
        break;
    default:
        // An id with no module, or no module table at all, is ignored without a log line.
        if (m_ctx.modules != nullptr) {
            if (IClientLogicModule* module = m_ctx.modules->GetMsgModule(data[0]))
                module->OnMessage(data, length);
        }
        break;
    }
}

const char* SClientCommunication::OpenBundle(const uint8_t* data, uint32_t length, BundleLevel* level,
                                             uint32_t* unpackBudget)
{
    // A bundle of exactly 2 bytes has empty content and is accepted with no sub-messages.
    if (length < 2)
        return "bundle without its flag byte";
    const uint8_t* content = data + 2;
    uint32_t size = length - 2;
    if (data[1] != 0) {
        if (m_ctx.compressor == nullptr)
            return "compressed bundle and no compressor";
        // The level owns the buffer from here, so on every early return below the caller must give
        // it back.
        level->unpacked = TakeUnpackBuffer();
        if (!level->unpacked)
            return "no memory to unpack the bundle";
        // outLen goes in as the buffer capacity and comes back as the unpacked size.
        uint32_t outLen = kMaxMessageBytes;
        if (!m_ctx.compressor->Decompress(level->unpacked.get(), &outLen, content, size) ||
            outLen > kMaxMessageBytes)
            return "compressed bundle does not unpack into 8,192 bytes";
        // Example: with 1,048,576 left, a bundle that unpacks to 8,192 bytes leaves 1,040,384 for
        // the rest of the message.
        if (outLen > *unpackBudget)
            return kOverUnpackBudget;
        *unpackBudget -= outLen;
        content = level->unpacked.get();
        size = outLen;
    }
    // The sub-messages must tile the content exactly; check before any of
    // them is applied.
    for (uint32_t at = 0; at < size;) {
        // Example: 7 bytes holding a length word of 3 with its message, then a length word of 0,
        // move at through 0, 5 and 7 and end exactly. One spare byte at the end would trip this
        // check.
        if (size - at < 2)
            return "lone byte after the last sub-message of the bundle";
        const uint32_t m = LoadLe16(content + at);
        // Compared against the remaining count rather than adding to at, so the sum cannot
        // overflow; m equal to all that is left after the word is allowed.
        if (m > size - at - 2)
            return "sub-message longer than the rest of the bundle";
        at += 2 + m;
    }
    // WalkBundles relies on the tiling checked above and reads the lengths again without checking
    // them.
    level->content = content;
    level->size = size;
    level->at = 0;
    return nullptr;
}

void SClientCommunication::WalkBundles(std::vector<BundleLevel>& levels, uint32_t unpackBudget)
{
    // Depth first, in order: a nested bundle is walked whole before the
    // sub-message after it. Each level's content lies in its parent's (or
    // in its own unpack buffer), which stays put until the level is done.
    while (!levels.empty()) {
        // The reference is taken fresh on each pass because push_back below can move the vector's
        // elements.
        BundleLevel& top = levels.back();
        if (top.at >= top.size) {
            // A finished level returns its unpack buffer, if it has one, before it is popped.
            ReturnUnpackBuffer(std::move(top.unpacked));
            levels.pop_back();
            continue;
        }
        const uint32_t m = LoadLe16(top.content + top.at);
        const uint8_t* sub = top.content + top.at + 2;
        // Advanced before the sub-message is handled, so a level that resumes after a nested one
        // continues past it.
        top.at += 2 + m;
        // A sub-message that is rejected is dropped; the rest still count.
        if (const char* reason = CheckMessage(sub, m)) {
            // The logged level is that of the bundle holding the sub-message, 1 for the top-level
            // bundle.
            NoteDropped(sub, m, reason, levels.size());
            continue;
        }
        if (sub[0] != kMsgBundle) {
            Deliver(sub, m);
            continue;
        }
        // At 4,096 open levels a further nested bundle is dropped whole, while its siblings are
        // still delivered.
        if (levels.size() >= static_cast<size_t>(kMaxBundleDepth)) {
            NoteDropped(sub, m, "bundles nested deeper than 4,096 levels", levels.size());
            continue;
        }
        BundleLevel next;
        if (const char* reason = OpenBundle(sub, m, &next, &unpackBudget)) {
            NoteDropped(sub, m, reason, levels.size());
            ReturnUnpackBuffer(std::move(next.unpacked));
            // Comparing by identity with the shared constant picks out the budget case.
            if (reason == kOverUnpackBudget) {
                // One line for the whole rest of the message.
                for (BundleLevel& level : levels)
                    ReturnUnpackBuffer(std::move(level.unpacked));
                levels.clear();
            }
            continue;
        }
        // Moving the unique_ptr keeps the unpack buffer at the same address, so the content
        // pointers of open levels stay valid while the vector grows.
        levels.push_back(std::move(next));   // `top` is not used past here
    }
}

std::unique_ptr<uint8_t[]> SClientCommunication::TakeUnpackBuffer()
{
    // The most recently returned buffer is reused first.
    if (!m_spareUnpackBuffers.empty()) {
        std::unique_ptr<uint8_t[]> buffer = std::move(m_spareUnpackBuffers.back());
        m_spareUnpackBuffers.pop_back();
        return buffer;
    }
    // nothrow new yields null when allocation fails, and OpenBundle turns that into a refusal
    // instead of an exception.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kMaxMessageBytes]);
}

void SClientCommunication::ReturnUnpackBuffer(std::unique_ptr<uint8_t[]> buffer)
{
    // A few are kept; deeply nested compressed bundles are rare.
    constexpr size_t kKeptBuffers = 4;
    // Null buffers (from uncompressed levels) are ignored; a buffer beyond the fourth is freed
    // when its unique_ptr goes out of scope.
    if (buffer && m_spareUnpackBuffers.size() < kKeptBuffers)
        m_spareUnpackBuffers.push_back(std::move(buffer));
}

void SClientCommunication::NoteRefused(const uint8_t* data, uint32_t length, const char* reason)
{
    // Logged at level 0; the text is then kept as the reason for Poll's loss.
    NoteDropped(data, length, reason);
    // Example text: "message 9 of 3 bytes: not the fixed length of its id".
    m_refusal = data == nullptr || length == 0
                    ? std::string(reason)
                    : "message " + std::to_string(data[0]) + " of " + std::to_string(length) + " bytes: " + reason;
}

void SClientCommunication::NoteDropped(const uint8_t* data, uint32_t length, const char* reason, size_t depth)
{
    // Falls back to the global log when the context has none.
    SOutput& log = m_ctx.log != nullptr ? *m_ctx.log : SGlobalLog();
    if (data == nullptr || length == 0) {
        log.Printf("Server message dropped (empty, bundle level %zu): %s", depth, reason);
        return;
    }
    log.Printf("Server message %u of %u bytes dropped (bundle level %zu): %s", data[0], length, depth, reason);
}

void SClientCommunication::HandlePingReply(const uint8_t* data)
{
    // Bytes 1-4 are the stamp that SendPing wrote.
    const uint32_t sent = LoadLe32(data + 1);
    const uint32_t now = plat::TickCount();
    // Stamps from before the ignore time belong to pings sent during the quiet period; a stamp
    // later than now cannot be a real round trip.
    if (TicksBefore(sent, m_nIgnoreBefore) || TicksBefore(now, sent))
        return;
    const uint32_t rtt = now - sent;
    if (rtt > kPingMaxRoundTripMs)
        return;
    // The window keeps the newest six: when it is full, the oldest entry at index 0 is shifted out
    // and the new one is written at index 5.
    if (m_nRoundTrips >= kPingAverageCount) {
        std::memmove(m_aRoundTrips, m_aRoundTrips + 1, (kPingAverageCount - 1) * sizeof m_aRoundTrips[0]);
        m_nRoundTrips = kPingAverageCount - 1;
    }
    m_aRoundTrips[m_nRoundTrips++] = rtt;
    // Summed in 64 bits, and the average truncates: 100, 101 and 103 give 304 / 3 = 101.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < m_nRoundTrips; ++i)
        sum += m_aRoundTrips[i];
    m_nLastAverage = static_cast<uint32_t>(sum / m_nRoundTrips);
    IScriptEnv* env = m_ctx.scriptEnv;
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    // OnCoreEvent receives the average for Ping only when that handler is found; either way the
    // value stays readable through GetLastAverage.
    SScriptCall call(env, "OnCoreEvent", "Ping");
    if (call.IsFound()) {
        env->PushInt(static_cast<int32_t>(m_nLastAverage));
        call.Call();
    }
}

void SClientCommunication::HandleServerCall(const uint8_t* data, uint32_t length)
{
    // Times the whole call, from the checks through the Lua call, into slot kProbeServerCall while
    // statistics are on.
    SFrameStatProbe probe(m_ctx.stats, kProbeServerCall);
    // byte 1 = L, the name at 2 .. 2 + L - 1, the NUL at 2 + L: all of it
    // inside the message before anything is read.
    const uint32_t nameLen = data[1];
    // Example: the name "Go" has L = 2, so the message needs at least 5 bytes, byte 4 must be 0,
    // and the arguments start at byte 5.
    if (2u + nameLen >= length || data[2 + nameLen] != 0) {
        NoteDropped(data, length, "server call name not closed by a NUL inside the message");
        return;
    }
    const char* name = reinterpret_cast<const char*>(data + 2);
    if (!SIsServerCallName(name, nameLen)) {
        NoteDropped(data, length, "server call name of other than letters, digits and '_'");
        return;
    }
    // The name is a checked word from here on: the log lines may show it.
    const std::string why = std::string("server call ") + name + ": ";
    IScriptEnv* env = m_ctx.scriptEnv;
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    // Room is made for the stack slots pushed below before any of them is pushed.
    if (L == nullptr || !lua_checkstack(L, 4)) {
        NoteDropped(data, length, (why + "no script environment to run it").c_str());
        return;
    }
    // Every exit path restores this height, so a failed lookup leaves nothing behind on the Lua
    // stack.
    const int top = lua_gettop(L);
    // Raw lookups only: nothing of _G's or S2CGate's metatables runs.
    lua_pushstring(L, kServerCallTable);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_settop(L, top);
        NoteDropped(data, length, (why + "S2CGate is not a table").c_str());
        return;
    }
    // Pushed with its length, so the key matches the table field exactly.
    lua_pushlstring(L, name, nameLen);
    lua_rawget(L, -2);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, top);
        NoteDropped(data, length, (why + "S2CGate has no function of that name").c_str());
        return;
    }
    // Stack: ... S2CGate func. The error handler goes below the function.
    lua_remove(L, -2);
    if (!env->PushErrorFunc()) {
        lua_settop(L, top);
        NoteDropped(data, length, (why + "no room for the error handler").c_str());
        return;
    }
    // Before this the stack is ... func err; after it, ... err func, so errIndex names the handler
    // and funcIndex the function.
    lua_insert(L, -2);
    const int errIndex = lua_gettop(L) - 1;
    const int funcIndex = lua_gettop(L);
    // Skips the id, the length byte, the L name bytes and the NUL; L = 2 gives 5.
    const uint32_t argsAt = 3 + nameLen;
    // The argument bytes run to the end of the message; if they cannot be decoded, the call is
    // dropped before anything runs.
    if (!env->PushArgBuffer(SScriptArgBuffer{data + argsAt, length - argsAt})) {
        lua_settop(L, top);
        NoteDropped(data, length, (why + "arguments cannot be decoded").c_str());
        return;
    }
    // The argument count is whatever PushArgBuffer pushed above the function; no results are kept,
    // and errIndex is passed as the message handler.
    env->PCall(lua_gettop(L) - funcIndex, 0, errIndex);
    // Removes the handler and anything the call left.
    lua_settop(L, top);
}
