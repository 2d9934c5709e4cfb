// Message 72 as the combat results' peer codec (tools/combat_codec.py)
// writes it from the wire layout, read back by the client: every layout's
// results in their fixed order, and every message cut short rejected whole.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/codec_peer.h"
#include "world/combat/combat.h"

namespace {

// One result as "kind other value xEXTRA fFLAGS sSOURCE:ID", then "A" when
// it names the acting object, "S" for a state-flag result, and the ten
// parameters when any is set.
std::string Show(const SCombatMsgHit& h)
{
    // Only the record inside the hit is printed field by field; the two flags on the hit itself
    // add the "A" and "S" markers after it.
    const SHitRecord& r = h.hit;
    std::string s = std::to_string(r.kind) + " " + std::to_string(r.otherId) + " " + std::to_string(r.value) +
                    " x" + std::to_string(r.extra) + " f" + std::to_string(r.flags) + " s" +
                    std::to_string(r.source) + ":" + std::to_string(r.sourceId);
    if (h.namesActor)
        s += " A";
    if (h.stateFlag)
        s += " S";
    // A parameter of -1 counts as unset, so a result whose ten parameters are all -1 prints no
    // bracket at all, as in the "a hurt type without parameters" case.
    bool any = false;
    for (int32_t p : r.params)
        any = any || p != -1;
    if (any) {
        s += " [";
        // When any parameter is set, all ten are printed, including the trailing -1s: "push" gives
        // five values in its JSON and expects five -1 after them.
        for (int32_t i = 0; i < 10; ++i)
            s += (i != 0 ? " " : "") + std::to_string(r.params[i]);
        s += "]";
    }
    return s;
}

// One round-trip case: the peer encodes json, and the client's parse must give back hitIndex,
// hitCount, actor and exactly the hits strings, in order.
struct Case {
    const char* name;
    const char* json;
    int32_t hitIndex;
    int32_t hitCount;
    uint32_t actor;
    std::vector<std::string> hits;
};

const std::vector<Case>& Cases()
{
    // Built once as a function-local static, so repeated calls from Encoded and both tests index
    // the same vector, and case n lines up with encoded message n.
    static const std::vector<Case> cases = {
        {"damage then miss (flags 0x14)",
         R"({"msg": 72, "layout": 0, "hit_index": -1, "hit_count": 3, "source": 0, "source_id": 12, "actor": 500,
             "entries": [{"target": 77, "value": -7, "miss": true}]})",
         -1, 3, 500, {"0 77 -7 x0 f0 s0:12", "2 77 0 x0 f0 s0:12"}},
        {"every entry field in its order",
         R"({"msg": 72, "layout": 0, "hit_index": 4, "source": 1, "source_id": 3, "actor": 500,
             "entries": [{"target": 77, "flags2": 6, "extra": 9, "value": -100, "value16": -5, "miss": true,
                          "actor_value": 30, "actor_value2": -4}]})",
         4, 0, 500,
         {"5 77 0 x9 f6 s1:3", "0 77 -100 x0 f6 s1:3", "1 77 -5 x0 f6 s1:3", "2 77 0 x0 f0 s1:3",
          "0 500 30 x0 f0 s1:3 A", "1 500 -4 x0 f0 s1:3 A", "6 500 1024 x0 f0 s1:3 A", "6 500 32 x0 f0 s1:3 A"}},
        {"two entries, then the state flags",
         R"({"msg": 72, "layout": 0, "hit_index": 0, "hit_count": 2, "source": 2, "source_id": 70000, "actor": 9,
             "state_flags": 4, "entries": [{"target": 1, "value16": 3}, {"target": 2, "flags2": 1, "value": 8}]})",
         0, 2, 9, {"1 1 3 x0 f0 s2:70000", "0 2 8 x0 f1 s2:70000", "6 9 4 x0 f0 s2:70000 A S"}},
        {"state flag bits 0 to 9, 11 and 12",
         R"({"msg": 72, "layout": 0, "source": 0, "source_id": 5, "actor": 9, "state_flags": 8191})", -1, 0, 9,
         {"6 9 1 x0 f0 s0:5 A S", "6 9 2 x0 f0 s0:5 A S", "6 9 4 x0 f0 s0:5 A S", "6 9 8 x0 f0 s0:5 A S",
          "6 9 16 x0 f0 s0:5 A S", "6 9 32 x0 f0 s0:5 A S", "6 9 64 x0 f0 s0:5 A S", "6 9 128 x0 f0 s0:5 A S",
          "6 9 256 x0 f0 s0:5 A S", "6 9 512 x0 f0 s0:5 A S", "6 9 2048 x0 f0 s0:5 A S",
          "6 9 4096 x0 f0 s0:5 A S"}},
        {"one entry, 16-bit source id, no state flags",
         R"({"msg": 72, "layout": 1, "hit_index": 2, "source": 2, "source_id": 4660, "actor": 9,
             "entry": {"target": 5, "value": 40}})",
         2, 0, 9, {"0 5 40 x0 f0 s2:4660"}},
        {"stagger",
         R"({"msg": 72, "layout": 2, "hit_index": 1, "actor": 9, "target": 5, "hurt_type": 1, "family": 2,
             "source": 0, "source_id": 12, "params": [-300, 65000, 4100, -4200, 70000, 200]})",
         1, 0, 9, {"3 5 0 x0 f18 s0:12 [-300 65000 4100 -4200 70000 200 -1 -1 -1 -1]"}},
        {"hurt-away",
         R"({"msg": 72, "layout": 2, "hit_index": 0, "actor": 9, "target": 5, "hurt_type": 2, "family": 3,
             "source": 2, "source_id": 7, "params": [10, -11, 12, 65000, 14, 15, -16, -17, 18, 255]})",
         0, 0, 9, {"3 5 0 x0 f35 s2:7 [10 -11 12 65000 14 15 -16 -17 18 255]"}},
        {"push",
         R"({"msg": 72, "layout": 2, "actor": 9, "target": 5, "hurt_type": 3, "source": 0, "source_id": 1,
             "params": [-20, 65535, 1, 2, -3]})",
         -1, 0, 9, {"3 5 0 x0 f48 s0:1 [-20 65535 1 2 -3 -1 -1 -1 -1 -1]"}},
        {"hit stop",
         R"({"msg": 72, "layout": 2, "actor": 9, "target": 5, "hurt_type": 4, "family": 15, "source": 0,
             "source_id": 1, "params": [200, 60000]})",
         -1, 0, 9, {"3 5 0 x0 f79 s0:1 [200 60000 -1 -1 -1 -1 -1 -1 -1 -1]"}},
        {"a hurt type without parameters",
         R"({"msg": 72, "layout": 2, "actor": 9, "target": 5, "hurt_type": 6, "source": 3, "source_id": 0})", -1,
         0, 9, {"3 5 0 x0 f96 s3:0"}},
        {"state flags only; bit 10 is not a result",
         R"({"msg": 72, "layout": 3, "hit_index": 7, "hit_count": 4, "source": 0, "source_id": 2, "actor": 9,
             "state_flags": 1025})",
         7, 4, 9, {"6 9 1 x0 f0 s0:2 A S"}},
    };
    return cases;
}

std::vector<std::vector<uint8_t>> Encoded()
{
    std::vector<std::string> json;
    for (const Case& c : Cases()) {
        // The raw strings span several source lines, so each newline becomes a space before the
        // JSON is handed to the peer.
        std::string line = c.json;  // the peer reads one message a line
        for (char& ch : line)
            ch = ch == '\n' ? ' ' : ch;
        json.push_back(line);
    }
    // One encoded byte vector is expected back per JSON line, in the same order as Cases().
    return worldtest::EncodeWithPeer("combat_codec.py", "combat", json);
}

TEST(CombatMsg, EveryLayoutGivesItsResultsInOrder)
{
    const auto messages = Encoded();
    // Checked before the loop so that Cases()[n] below cannot run past the case list if the peer
    // returned a different number of messages.
    ASSERT_EQ(messages.size(), Cases().size());
    for (size_t n = 0; n < messages.size(); ++n) {
        const Case& c = Cases()[n];
        SCOPED_TRACE(c.name);
        SCombatMsg msg;
        // ASSERT rather than EXPECT: a parse failure ends the whole test here, so the field checks
        // below never read a message that was refused.
        ASSERT_TRUE(SParseCombatResult(messages[n].data(), static_cast<uint32_t>(messages[n].size()), &msg));
        EXPECT_EQ(msg.hitIndex, c.hitIndex);
        EXPECT_EQ(msg.hitCount, c.hitCount);
        EXPECT_EQ(msg.actingId, c.actor);
        std::vector<std::string> shown;
        for (const SCombatMsgHit& h : msg.hits)
            shown.push_back(Show(h));
        // Comparing the whole vector checks count and order together; a missing, extra or swapped
        // result fails the case.
        EXPECT_EQ(shown, c.hits);

        // Bytes after the layout are not read.
        std::vector<uint8_t> longer = messages[n];
        // Three 0xEE bytes are appended after the full message; the parse must still succeed and
        // yield the same number of hits, so trailing data is ignored rather than refused.
        longer.resize(longer.size() + 3, 0xEE);
        SCombatMsg again;
        ASSERT_TRUE(SParseCombatResult(longer.data(), static_cast<uint32_t>(longer.size()), &again));
        EXPECT_EQ(again.hits.size(), msg.hits.size());
    }
}

// A message cut anywhere (a header, an entry, one of its fields or a
// parameter block past the end) is rejected whole; the cut copies are
// exact-size heap buffers so that a read past them would be caught.
TEST(CombatMsg, EveryCutIsRejectedWhole)
{
    const auto messages = Encoded();
    for (size_t n = 0; n < messages.size(); ++n) {
        SCOPED_TRACE(Cases()[n].name);
        // len runs from 0 to size - 1, so every strict prefix, the empty one included, is tried;
        // the full length is covered by the first test.
        for (size_t len = 0; len < messages[n].size(); ++len) {
            // The copy holds exactly len bytes, so any read at or past len leaves the buffer.
            std::vector<uint8_t> cut(messages[n].begin(), messages[n].begin() + static_cast<std::ptrdiff_t>(len));
            SCombatMsg msg;
            // The parse that fills an SCombatMsg must refuse every prefix.
            EXPECT_FALSE(SParseCombatResult(cut.data(), static_cast<uint32_t>(len), &msg)) << "length " << len;
            // The decode call that takes no output struct must also refuse every prefix.
            EXPECT_FALSE(SDecodeCombatResult(cut.data(), static_cast<uint32_t>(len))) << "length " << len;
        }
    }
}

TEST(CombatMsg, UnknownLayoutsAndOtherIdsAreRefused)
{
    // Byte 0 is the message id and byte 1 the layout: two buffers pair id 72 with layouts 4 and
    // 255, which no case uses, and one pairs id 71 with layout 3, a layout that is accepted under
    // id 72.
    for (const std::vector<uint8_t>& m : std::vector<std::vector<uint8_t>>{
             {72, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
             {72, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
             {71, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         }) {
        SCombatMsg msg;
        // On failure the message prints the id and layout as numbers, so the output shows which
        // buffer was accepted.
        EXPECT_FALSE(SParseCombatResult(m.data(), static_cast<uint32_t>(m.size()), &msg)) << int(m[0]) << "/"
                                                                                             << int(m[1]);
    }
    SCombatMsg msg;
    // A null buffer paired with a nonzero length must be refused.
    EXPECT_FALSE(SParseCombatResult(nullptr, 20, &msg));
}

} // namespace
