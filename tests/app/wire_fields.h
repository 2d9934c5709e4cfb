#pragma once
// What the scripted game server received, read back field by field from the
// wire layouts: the fixed client messages by their byte offsets, the named
// requests by their name and the tag and value of each argument. Written
// from the layouts, not from the client's encoders, so that a wrong field
// (a pool slot where a server id belongs, a lost run flag) fails the test
// that reads it, where a check of the message's name would pass.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/game_peer.h"

namespace zktest {

// One field of a fixed layout: 'B' u8, 'h' i16, 'H' u16, 'i' i32, 'I' u32,
// little-endian.
struct WireField {
    const char* name;
    size_t offset;
    char type;
};

// A fixed client message: its id (byte 0), its sub-operation (byte 1; -1
// when it has none), its exact length and its fields.
struct WireLayout {
    const char* what;
    uint8_t id;
    int sub;
    size_t length;
    std::vector<WireField> fields;
};

// Client message 10, the move request.
inline const WireLayout kMoveRequestLayout{
    "move request", 10, -1, 12, {{"heading", 1, 'h'}, {"x", 3, 'i'}, {"y", 7, 'i'}, {"run", 11, 'B'}}};

// Client message 16, sub-operation 1: a cast. "target" is the target value:
// the object's server id when "kind" is -1.
inline const WireLayout kSkillCastLayout{"skill cast",
                                         16,
                                         1,
                                         33,
                                         {{"skill", 2, 'H'},
                                          {"kind", 4, 'i'},
                                          {"target", 8, 'i'},
                                          {"extra", 12, 'i'},
                                          {"x", 16, 'i'},
                                          {"y", 20, 'i'},
                                          {"z", 24, 'i'},
                                          {"extra_value", 28, 'i'},
                                          {"flag", 32, 'B'}}};

// Client message 8, a bound avatar's struggle: the one byte, nothing more.
inline const WireLayout kStruggleLayout{"struggle", 8, -1, 1, {}};

using WireFields = std::map<std::string, int64_t>;

inline std::vector<uint8_t> WireHexBytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline int64_t WireRead(const std::vector<uint8_t>& b, size_t at, char type)
{
    auto le = [&](size_t n) {
        uint64_t v = 0;
        for (size_t k = 0; k < n; ++k)
            v |= uint64_t{b[at + k]} << (8 * k);
        return v;
    };
    switch (type) {
    case 'B': return static_cast<int64_t>(le(1));
    case 'h': return static_cast<int16_t>(le(2));
    case 'H': return static_cast<int64_t>(le(2));
    case 'i': return static_cast<int32_t>(le(4));
    default: return static_cast<int64_t>(le(4));
    }
}

inline size_t WireSize(char type)
{
    return type == 'B' ? 1 : (type == 'h' || type == 'H') ? 2 : 4;
}

// The received frames of the layout's message (its id, and its sub-operation
// when it has one), in order, each decoded; a frame of that message with
// another length fails the test and is left out.
inline std::vector<WireFields> ReceivedAs(const GamePeer& server, const WireLayout& layout)
{
    std::vector<WireFields> out;
    for (const std::string& hex : server.ReceivedHex()) {
        if (hex.find('[') != std::string::npos)
            continue;  // a login request with hidden ranges
        const std::vector<uint8_t> body = WireHexBytes(hex);
        if (body.empty() || body[0] != layout.id)
            continue;
        if (layout.sub >= 0 && (body.size() < 2 || body[1] != layout.sub))
            continue;
        if (body.size() != layout.length) {
            ADD_FAILURE() << layout.what << " of " << body.size() << " bytes, not " << layout.length << ": " << hex;
            continue;
        }
        WireFields fields;
        for (const WireField& f : layout.fields) {
            EXPECT_LE(f.offset + WireSize(f.type), body.size()) << layout.what << " " << f.name;
            fields[f.name] = WireRead(body, f.offset, f.type);
        }
        out.push_back(fields);
    }
    return out;
}

// A named request (client message 0): a 32-byte NUL-padded name, then each
// argument as its tag ('i' i32, 'u' u32) and four bytes.
struct RequestLayout {
    const char* name;
    std::vector<std::pair<const char*, char>> args;
};

// The name of a named request's hex body; empty for any other frame.
inline std::string WireRequestName(const std::string& hex)
{
    constexpr size_t kNameBytes = 32;
    if (hex.find('[') != std::string::npos)
        return {};
    const std::vector<uint8_t> body = WireHexBytes(hex);
    if (body.size() < 1 + kNameBytes || body[0] != 0)
        return {};
    std::string name;
    for (size_t i = 1; i <= kNameBytes && body[i] != 0; ++i)
        name += static_cast<char>(body[i]);
    return name.size() < kNameBytes ? name : std::string();
}

// The received requests of that name, in order, their arguments by name; a
// request of that name whose arguments differ in number or tag from the
// layout fails the test and is left out.
inline std::vector<WireFields> ReceivedRequests(const GamePeer& server, const RequestLayout& layout)
{
    constexpr size_t kNameBytes = 32;
    std::vector<WireFields> out;
    for (const std::string& hex : server.ReceivedHex()) {
        if (WireRequestName(hex) != layout.name)
            continue;
        const std::vector<uint8_t> body = WireHexBytes(hex);
        WireFields fields;
        size_t at = 1 + kNameBytes;
        bool fits = true;
        for (const auto& [arg, tag] : layout.args) {
            if (at + 5 > body.size() || body[at] != static_cast<uint8_t>(tag)) {
                fits = false;
                break;
            }
            fields[arg] = WireRead(body, at + 1, tag == 'i' ? 'i' : 'I');
            at += 5;
        }
        if (!fits || at != body.size()) {
            ADD_FAILURE() << "request " << layout.name << " does not have its layout's arguments: " << hex;
            continue;
        }
        out.push_back(fields);
    }
    return out;
}

} // namespace zktest
