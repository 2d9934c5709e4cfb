#pragma once
#include <cstddef>
#include <cstdint>

struct lua_State;

// Reader of the tagged values that named calls carry (server calls into the
// scripts, debugger remote calls): one tag byte, then
//   'i' int32 | 'u' uint32 | 'f' float32      (little-endian, 5 bytes in all)
//   's' uint16 length n, n bytes, one end byte (n + 4 bytes)
//   'n' nil                                     (1 byte)
//   't' key/value pairs of tagged values closed by an 'n' key.
// The buffer is outside input: nothing past `avail` is read, the buffer is
// never written, and the Lua stack is checked for room before every push.
namespace zk_script {

constexpr uint8_t kTagInt = 'i';
constexpr uint8_t kTagUInt = 'u';
constexpr uint8_t kTagFloat = 'f';
constexpr uint8_t kTagString = 's';
constexpr uint8_t kTagNil = 'n';
constexpr uint8_t kTagTable = 't';

// Tables nested deeper than this are refused. A table level takes at least
// three bytes ('t', a key holding the next level, the closing 'n', and a nil
// value), so no message of 8,192 bytes reaches it: every nesting a server
// can send is decoded. It bounds the recursion for longer buffers.
constexpr int kMaxTableDepth = 4096;

// Pushes one value decoded from `data` (`avail` bytes) and stores the bytes it
// took in `used`. `tag`, when given, receives the first byte as soon as it is
// read, also when the decoding then fails. On failure nothing of the value
// stays on the stack.
bool DecodeTaggedValue(lua_State* L, const uint8_t* data, size_t avail, size_t* used,
                       uint8_t* tag = nullptr);

} // namespace zk_script
