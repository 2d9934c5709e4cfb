#pragma once
#include <cstdint>

struct lua_State;
class IConnection;
class IScriptEnv;

// Named requests: message id 0 in the client's id space.
//
//   byte 0       0
//   bytes 1-32   the request name, at most 31 characters, NUL-padded
//   bytes 33-    tagged arguments, one after another, without a count
//
// Tagged values (little-endian):
//   'i' int32, 'u' uint32, 'f' float32           5 bytes
//   's' uint16 length L, L bytes, one NUL         L + 4 bytes
//   't' key/value pairs of tagged values, then 'n'
//   'n' nil, and the end of a table               1 byte
// The reading side is script/tagged_args.h.

constexpr uint32_t kRpcBufferBytes = 8192;
constexpr uint32_t kRpcHeaderBytes = 33;
constexpr uint32_t kRpcMaxNameChars = 31;
constexpr uint32_t kRpcArgCapacity = kRpcBufferBytes - kRpcHeaderBytes;   // 8,159
// Lua tables nested deeper than this are refused (a table that contains
// itself would otherwise never end). A level takes at least four bytes of
// the 8,159 an request holds, so the buffer fills first: any nesting that
// fits the request is sent, as deep as the reading side accepts.
constexpr int kRpcMaxTableDepth = 4096;

// Appends tagged values to a caller's buffer. Every write answers 1, or 0
// without writing anything of that value (never a part of one).
class SRpcArgWriter {
public:
    SRpcArgWriter() = default;

    // Writes go to `base`, at most `capacity` bytes; nothing used yet.
    void Reset(uint8_t* base, uint32_t capacity);

    int32_t PutInt(int32_t value);
    int32_t PutUInt(uint32_t value);
    // Null, or text longer than 65,535 characters, is refused.
    int32_t PutString(const char* text);
    // `length` bytes of `text` (which may hold NULs), then the NUL.
    int32_t PutString(const char* text, uint32_t length);
    int32_t BeginTable();
    // Nil; also closes a table.
    int32_t PutNil();

    // Several values in order; 0 at the first one that does not fit, the
    // ones before it stay written.
    int32_t PutInt2(int32_t a, int32_t b);
    int32_t PutUIntX2(uint32_t a, uint32_t b);
    int32_t PutUIntX3(uint32_t a, uint32_t b, uint32_t c);
    int32_t PutIntX4(int32_t a, int32_t b, int32_t c, int32_t d);

    // Encodes `count` consecutive values of the Lua stack starting at
    // `first` (below 1: relative to the top, -1 is the top) by their Lua
    // types:
    //   nil -> 'n'; string -> 's'; table -> 't', its pairs in the order of
    //   next (key, then value), 'n'.
    //   number x > 0: its 64-bit truncation keeps its low 32 bits u; 'u' u
    //     when |u - x| < 0.0001, else 'f'.
    //   number x <= 0 or NaN: its 32-bit truncation v; 'i' v when
    //     |v - x| < 0.0001, else 'f'.
    //   (NaN, infinities and numbers beyond 64 bits truncate to 0, so they
    //   travel as 'f'; beyond the float range as an infinity.)
    //   boolean, function, userdata, thread: refused.
    // 0 when the stack holds fewer values, a value is refused, tables nest
    // deeper than kRpcMaxTableDepth or the buffer is full; the writer then
    // stands where it stood before the call. The Lua stack is left as found.
    int32_t PutLuaValues(IScriptEnv* env, int first, int count);
    int32_t PutLuaValues(lua_State* L, int first, int count);

    uint8_t* Base() const { return m_pBase; }
    uint32_t Capacity() const { return m_nCapacity; }
    uint32_t Used() const { return m_nUsed; }
    uint32_t Free() const { return m_nCapacity - m_nUsed; }

private:
    int32_t PutFloat(float value);
    int32_t PutTagged(uint8_t tag, uint32_t bits);
    int32_t PutLuaValue(lua_State* L, int index, int depth);

    uint8_t* m_pBase = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nUsed = 0;
};

// 'i' a, 'u' b; 0 at the first that does not fit.
int32_t SWriteArgIntUInt(SRpcArgWriter& writer, int32_t a, uint32_t b);

// A named request under construction, normally a local of the sending
// function (it holds the whole 8,192-byte message; nothing is allocated).
class SRpcMsg {
public:
    SRpcMsg();

    // Starts the request. Refuses a null name or one of 32 characters or more
    // (the request can then not be sent and takes no argument); answers 1 or 0.
    int32_t Begin(const char* name);

    SRpcArgWriter& Args() { return m_Writer; }

    // Sends the header and the arguments as one frame on the server
    // connection (SSetRequestConnectionSource); 1 when the connection took it.
    // 0 when the name was refused, there is no connection, or the connection
    // refused the frame (send ring full, or more than 8,188 bytes).
    int32_t Send();
    // The same on a given connection (null answers 0).
    int32_t SendTo(IConnection* connection);

    // The message as built so far; Length 0 when the name was refused.
    const uint8_t* Data() const { return m_Buffer; }
    uint32_t Length() const;
    int32_t HeaderLength() const { return m_nHeaderLen; }

    SRpcArgWriter m_Writer;
    uint8_t m_Buffer[kRpcBufferBytes];
    int32_t m_nHeaderLen = -1;
};

// Where SRpcMsg::Send and SCallSvr send: a function answering the core's
// current server connection, or null when there is none. The client core
// installs it when it is created and removes it (null) when it goes; with
// no source installed every request answers 0.
using SRequestConnectionSource = IConnection* (*)();
void SSetRequestConnectionSource(SRequestConnectionSource source);
IConnection* SGetRequestConnection();

// The Lua global SCallSvr(name, ...): a named request from a script. The
// name is argument 1 (a string, or a number as its text), the arguments are
// encoded with PutLuaValues. Pushes exactly one number: 1 when the request
// was sent, else 0 (no arguments, a bad name or value, no connection, a full
// send ring). Register it as a plain C function in the global table.
int SCallSvr(lua_State* L);
