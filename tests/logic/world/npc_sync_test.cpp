/*
 * Drives SNpc's handlers for the attribute messages with byte buffers built to each wire layout,
 * then checks the fields and script events that result. VariableMessages lists each message with
 * its handler, the offsets where its texts end and the cuts that leave it whole. The first two
 * tests use these to require that cut, overlong or unended buffers are refused with no field
 * changed. The remaining tests take one message or setter each. They check how values are stored,
 * clamped or held back, and that repeating the same values raises no event and sets no change
 * flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fakes/recording_connection.h"
#include "tests/logic/world/npc_sync_fixture.h"
#include "world/npc/npc.h"

namespace {

using synctest::Bytes;
using synctest::MsgBuilder;
using synctest::NpcState;
using synctest::SyncTest;
using Raised = std::vector<std::string>;

// ---------------------------------------------------------------- messages

Bytes Msg25(uint16_t life, int32_t lifeLimit, int32_t weaponRec, const std::string& name = "Hero",
            const std::string& app = "Brave")
{
    MsgBuilder m(25);
    m.U32(700).U16(1).U8(0);  // bytes 1..7: read by the NPC set
    // Life and mana (40) are 16 bits; the three words after them go to the life limit
    // attrs[0].parts[0], to attrs[1].parts[0] (500) and to the ministun line (60).
    m.U16(life).U16(40).I32(lifeLimit).I32(500).I32(60);
    m.I32(11).I32(12).I32(13).I32(14);  // damages 61, 60, 63, 62
    m.I32(21).I32(22).I32(23).I32(24).I32(25).I32(26);  // 6, 5, 7, 8, 12, 13
    m.I32(77).I32(weaponRec);  // weapon energy, recovery
    // 0x1234 is split by nibble, high first, into figure parts 19, 20, 21 and 16 (1, 2, 3, 4); 99
    // goes to the kSyncAux word.
    m.U16(0x1234).I32(99);     // packed parts, word 11
    // Each text ends with a NUL, so with the defaults the last 11 bytes are Hero, NUL, Brave, NUL,
    // and Hero's NUL sits at size - 7.
    return m.Text(name).Text(app).Done();
}

Bytes Msg26(uint8_t runSpeed, uint16_t heading, uint16_t spawn)
{
    MsgBuilder m(26);
    // runSpeed becomes the final run speed attrs[2].parts[3], heading is 16 bits, and spawn keeps
    // the spawn row in its low ten bits.
    m.U32(700).Zeros(8).U8(runSpeed).U8(0).U16(heading).U8(1).I32(1).I32(2).I32(3).I32(4).U16(spawn);
    return m.Done();
}

// A fixed 14-byte message, used only for the cut checks.
Bytes Msg27() { return MsgBuilder(27).U32(700).Zeros(4).U8(0xFC).U8(0xFF).Zeros(3).Done(); }

Bytes Msg28(uint16_t flags, const std::string& name = "Wolf", const std::string& app = "")
{
    // flags replace the whole state word; 50, 60 and 70 are the life, mana and ministun percents,
    // and 3 goes to m_nDisplayValues[0].
    return MsgBuilder(28).U32(700).U16(flags).U8(50).U8(60).U8(70).U8(3).Text(name).Text(app).Done();
}

// Message 29 with the fields of the given mask bits, in their wire order.
Bytes Msg29(uint16_t mask)
{
    // The header is 7 bytes: the id, object id 700 and the 16-bit mask.
    MsgBuilder m(29);
    m.U32(700).U16(mask);
    if (mask & 0x0001) m.U32(901);
    if (mask & 0x0002) m.I32(5);
    if (mask & 0x0004) m.U16(130);
    if (mask & 0x0008) m.I32(4444);
    if (mask & 0x0010) m.I32(702);
    if (mask & 0x0020) m.U8(150);
    if (mask & 0x0080) m.U16(31);
    if (mask & 0x0100) m.U16(2);
    if (mask & 0x0200) m.U8(3);
    if (mask & 0x0400) m.U8(0x0F);
    if (mask & 0x0800) m.U16(0x0B0B);
    // Bit 12 holds the packed parts 0x5678, a count of 2, then entries whose low five bits name a
    // figure part and whose higher bits are its value, so 3 | (17 << 5) sets part 3 to 17.
    if (mask & 0x1000) m.U16(0x5678).U8(2).U16(3 | (17 << 5)).U16(30 | (9 << 5));
    // Bit 6 comes after bit 12 rather than in bit order; its six words become
    // m_nDisplayValues[0..5], followed by one text.
    if (mask & 0x0040) m.I32(61).I32(62).I32(63).I32(64).I32(65).I32(66).Text("Guild");
    if (mask & 0x2000) m.U8(4).U8(1);
    if (mask & 0x4000) m.Text("Farmer");
    // Bit 15 carries two texts: the league name, then the couple name.
    if (mask & 0x8000) m.Text("League").Text("Mate");
    return m.Done();
}

Bytes Msg30(uint8_t flags)
{
    MsgBuilder m(30);
    // The word after the object id sets both the player and the role id; flag 1 adds the hair
    // colour word and flag 2 adds the eight title bytes.
    m.U32(700).U32(0x01020304).U8(flags);
    if (flags & 1) m.I32(0x7F112233);
    if (flags & 2) m.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8);
    return m.Done();
}

Bytes Msg32() { return MsgBuilder(32).U32(700).I32(80).I32(90).I32(5).I32(33).Done(); }
Bytes Msg33(uint8_t life) { return MsgBuilder(33).U32(700).U8(life).U8(20).U8(30).Done(); }

Bytes Msg34(std::initializer_list<std::pair<uint8_t, int32_t>> entries)
{
    MsgBuilder m(34);
    m.U32(700);
    // Each entry is a word index byte and a 32-bit value, so each adds 5 bytes to the 5-byte
    // header.
    for (auto [index, value] : entries)
        m.U8(index).I32(value);
    return m.Done();
}

Bytes Msg35()
{
    // Attribute 14: base and percent; attribute 60 (skipped, consumed);
    // attribute 2: final only.
    return MsgBuilder(35).U32(700).U8(14).U8(0x05).I32(10).I32(50).U8(60).U8(0x03).I32(1).I32(2).U8(2).U8(0x08).I32(
        120).Done();
}

// Kind 1 with mask 0x11 carries two words, 40 and 80, for attrs 62 and 63; kind 2 with mask 0x01
// carries one word the handler skips.
Bytes Msg36() { return MsgBuilder(36).U32(700).U8(1).U8(0x11).I32(40).I32(80).U8(2).U8(0x01).I32(5).Done(); }
// Three index/value byte pairs of two bytes each, so the whole cuts fall at 5, 7 and 9.
Bytes Msg70() { return MsgBuilder(70).U32(700).U8(3).U8(9).U8(24).U8(1).U8(23).U8(7).Done(); }
Bytes Msg71() { return MsgBuilder(71).U32(700).U8(0).U8(5).U8(8).U8(1).U8(7).U8(6).Done(); }

using Apply = std::function<bool(SNpc*, const Bytes&)>;

struct MsgCase {
    std::string name;
    Bytes msg;
    Apply apply;
    // Offsets of the NULs that end the message's texts.
    std::vector<size_t> textEnds;
    // Cuts that leave a whole message of fewer entries or groups.
    std::vector<size_t> wholeAt;
};

Apply Member(bool (SNpc::*fn)(const uint8_t*, uint32_t))
{
    // Wraps a handler taking (data, size) so every case can be applied the same way.
    return [fn](SNpc* npc, const Bytes& m) { return (npc->*fn)(m.data(), static_cast<uint32_t>(m.size())); };
}

// Collects each zero byte from offset from onward; callers start past the header because the
// object id and mask hold zero bytes.
std::vector<size_t> Nuls(const Bytes& m, size_t from)
{
    std::vector<size_t> out;
    for (size_t i = from; i < m.size(); ++i)
        if (m[i] == 0)
            out.push_back(i);
    return out;
}

std::vector<MsgCase> VariableMessages()
{
    std::vector<MsgCase> cases;
    const Bytes m25 = Msg25(300, 1000, 7);
    cases.push_back({"25", m25,
                     [](SNpc* npc, const Bytes& m) {
                         return npc->OnSyncNpcAttrs(m.data(), static_cast<uint32_t>(m.size()), 8);
                     },
                     {m25.size() - 7, m25.size() - 1}, {}});
    cases.push_back({"26", Msg26(120, 100, 5), Member(&SNpc::ApplyEnterView), {}, {}});
    cases.push_back({"27", Msg27(), Member(&SNpc::ApplySpawnEnterView), {}, {}});
    const Bytes m28 = Msg28(0x8004, "Wolf", "Alpha");
    // As with message 25: Wolf's NUL at size - 7, then Alpha's at size - 1.
    cases.push_back({"28", m28, Member(&SNpc::ApplyStateInfo), {m28.size() - 7, m28.size() - 1}, {}});
    for (int bit = 0; bit < 16; ++bit) {
        const Bytes m = Msg29(static_cast<uint16_t>(1u << bit));
        std::vector<size_t> ends;
        // For bits 14 and 15, every zero past the 7-byte header ends a text: Farmer, or League and
        // Mate.
        if (bit == 6 || bit == 14 || bit == 15)
            ends = Nuls(m, 7);
        // Bit 6's words hold zero bytes themselves (61 is 3D 00 00 00), so only the last NUL,
        // ending Guild, is taken.
        if (bit == 6)
            ends = {m.size() - 1};
        cases.push_back({"29 bit " + std::to_string(bit), m, Member(&SNpc::ApplyMaskedUpdate), ends, {}});
    }
    const Bytes all29 = Msg29(0xFFFF);
    cases.push_back({"29 all", all29, Member(&SNpc::ApplyMaskedUpdate), {}, {}});
    for (uint8_t flags : {0, 1, 2, 3})
        cases.push_back({"30 flags " + std::to_string(flags), Msg30(flags), Member(&SNpc::ApplyPlayerInfo), {}, {}});
    cases.push_back({"32", Msg32(), Member(&SNpc::ApplyLifeMana), {}, {}});
    cases.push_back({"33", Msg33(40), Member(&SNpc::ApplyPercents), {}, {}});
    // Header 5 bytes plus two 5-byte entries: a cut at 5 or 10 leaves a whole message with zero or
    // one entry.
    cases.push_back({"34", Msg34({{1, 9}, {12, 3}}), Member(&SNpc::ApplySyncWords), {}, {5, 10}});
    // Groups of 10, 10 and 6 bytes (index, mask, one word per mask bit) end at 15, 25 and 31.
    cases.push_back({"35", Msg35(), Member(&SNpc::ApplyAttrParts), {}, {5, 15, 25}});
    // Groups of 10 and 6 bytes end at 15 and 21.
    cases.push_back({"36", Msg36(), Member(&SNpc::ApplyDamageParts), {}, {5, 15}});
    cases.push_back({"70", Msg70(), Member(&SNpc::ApplyFigureParts), {}, {5, 7, 9}});
    cases.push_back({"71", Msg71(), Member(&SNpc::ApplyTitleSlots), {}, {5, 7, 9}});
    return cases;
}

// Whole messages apply; cut anywhere or with a text that never ends they
// are refused and nothing of them lands.
TEST_F(SyncTest, CutMessagesAndUnendedTextsAreRejectedWhole)
{
    MakeSelf();
    npc->m_nMapIndex = 0;  // in a map, so the enter-view messages act
    for (const MsgCase& c : VariableMessages()) {
        SCOPED_TRACE(c.name);
        const NpcState before = NpcState::Of(*npc);
        // Every shorter length from 0 up is tried, except the cuts that leave a whole message.
        for (size_t len = 0; len < c.msg.size(); ++len) {
            if (std::find(c.wholeAt.begin(), c.wholeAt.end(), len) != c.wholeAt.end())
                continue;
            Bytes cut(c.msg.begin(), c.msg.begin() + static_cast<std::ptrdiff_t>(len));
            EXPECT_FALSE(c.apply(npc.get(), cut)) << "length " << len;
            EXPECT_TRUE(NpcState::Of(*npc) == before) << "length " << len;
        }
        for (size_t end : c.textEnds) {
            Bytes unended = c.msg;
            // Replacing a text's NUL with 'x' leaves that text running on, so the handler must
            // refuse the message.
            unended[end] = 'x';
            EXPECT_FALSE(c.apply(npc.get(), unended)) << "text ending at " << end;
            EXPECT_TRUE(NpcState::Of(*npc) == before) << "text ending at " << end;
        }
        // None of the refused attempts may have raised an event.
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(c.apply(npc.get(), c.msg));
        // The whole message lands and its events are drained; the next case starts from this state
        // with an empty log and takes its own snapshot.
        Events();
    }
}

TEST_F(SyncTest, MessagesWithPartialTrailingEntriesAreRejected)
{
    struct Case {
        const char* name;
        Bytes msg;
        Apply apply;
    } cases[] = {
        {"34", Msg34({{1, 9}}), Member(&SNpc::ApplySyncWords)},
        {"35", Msg35(), Member(&SNpc::ApplyAttrParts)},
        {"36", Msg36(), Member(&SNpc::ApplyDamageParts)},
        {"70", Msg70(), Member(&SNpc::ApplyFigureParts)},
        {"71", Msg71(), Member(&SNpc::ApplyTitleSlots)},
    };
    for (const Case& c : cases) {
        // One stray byte after the last whole entry or group must be refused with nothing applied.
        Bytes longer = c.msg;
        longer.push_back(1);
        const NpcState before = NpcState::Of(*npc);
        EXPECT_FALSE(c.apply(npc.get(), longer)) << c.name;
        EXPECT_TRUE(NpcState::Of(*npc) == before) << c.name;
    }
    // A group header alone ends nothing whole either.
    const Bytes header = MsgBuilder(35).U32(700).U8(14).U8(0x01).Done();
    EXPECT_FALSE(npc->ApplyAttrParts(header.data(), static_cast<uint32_t>(header.size())));
    // An empty body is a whole message with nothing in it.
    const Bytes empty = MsgBuilder(35).U32(700).Done();
    EXPECT_TRUE(npc->ApplyAttrParts(empty.data(), static_cast<uint32_t>(empty.size())));
}

// ---------------------------------------------------------------- message 25

TEST_F(SyncTest, FullSyncOfTheOwnAvatar)
{
    MakeSelf();
    // Kind 1 first, so the test sees the message set the kind back to kNpcKindAvatar.
    npc->m_nKind = 1;
    const Bytes m = Msg25(300, 1000, 7);
    ASSERT_TRUE(npc->OnSyncNpcAttrs(m.data(), static_cast<uint32_t>(m.size()), 8));
    EXPECT_EQ(npc->m_nKind, kNpcKindAvatar);
    EXPECT_EQ(npc->m_nLife, 300);
    EXPECT_EQ(npc->m_nMana, 40);
    EXPECT_EQ(npc->m_nMinistunLine, 60);
    EXPECT_EQ(npc->m_attrs[0].parts[0], 1000);
    EXPECT_EQ(npc->m_attrs[1].parts[0], 500);
    EXPECT_EQ(npc->m_attrs[61].parts[0], 11);
    EXPECT_EQ(npc->m_attrs[60].parts[0], 12);
    EXPECT_EQ(npc->m_attrs[63].parts[0], 13);
    EXPECT_EQ(npc->m_attrs[62].parts[0], 14);
    const int attrs[6] = {6, 5, 7, 8, 12, 13};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(npc->m_attrs[attrs[i]].parts[3], 21 + i);
    // The recovery argument 7 becomes the final weapon energy speed attrs[14].parts[3] and is the
    // value carried by its event.
    EXPECT_EQ(npc->m_attrs[14].parts[3], 7);
    EXPECT_EQ(npc->m_nWeaponEnergy, 77);
    EXPECT_EQ(npc->m_nSync[kSyncAux], 99);
    EXPECT_EQ(npc->m_nFigureParts[19], 1);
    EXPECT_EQ(npc->m_nFigureParts[20], 2);
    EXPECT_EQ(npc->m_nFigureParts[21], 3);
    EXPECT_EQ(npc->m_nFigureParts[16], 4);
    EXPECT_EQ(npc->m_nServerHeading, 0);
    const Raised expected = {
        "OnPlayerEvent.LifeChged",          "OnPlayerEvent.ManaChged", "OnPlayerEvent.MinistunLChged npc",
        "OnPlayerEvent.LifeChged",          "OnPlayerEvent.ManaChged", "OnPlayerEvent.WeapEnergySpeedChged 7",
        "OnPlayerEvent.WeapEnergyChged 77", "OnPlayerEvent.SelfAttrChged",
    };
    EXPECT_EQ(Events(), expected);
    // After the single trailing SelfAttrChged, the self-attribute change flag is left clear.
    EXPECT_EQ(npc->m_nChangeFlags & kNpcChgSelfAttr, 0);
    // The same values again change nothing and tell nobody.
    ASSERT_TRUE(npc->OnSyncNpcAttrs(m.data(), static_cast<uint32_t>(m.size()), 8));
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- message 29

TEST_F(SyncTest, MaskedUpdateReadsBitSixAfterTheFigureBlock)
{
    // All sixteen bits at once, so each field sits at its position in Msg29's wire order.
    const Bytes m = Msg29(0xFFFF);
    ASSERT_TRUE(npc->ApplyMaskedUpdate(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nOwnerId, 901u);
    EXPECT_EQ(npc->m_nSync[kSyncTitleColor], 5);
    EXPECT_EQ(npc->m_attrs[4].parts[3], 130);
    EXPECT_EQ(npc->m_nSync[kSyncTeamId], 4444);
    EXPECT_EQ(npc->m_nSync[kSyncTargetId], 702);
    EXPECT_EQ(npc->m_nSync[kSyncActSpeed], 150);
    EXPECT_EQ(npc->m_nSync[kSyncBaseFigure], 31);
    EXPECT_EQ(npc->m_nSync[kSyncCamp], 2);
    EXPECT_EQ(npc->m_nSync[kSyncPkMode], 3);
    EXPECT_EQ(npc->m_nSync[kSyncLayerMask], 0x0F);
    EXPECT_EQ(npc->m_nSync[kSyncAux], 0x0B0B);
    EXPECT_EQ(npc->m_nFigureParts[3], 17);   // entry
    EXPECT_EQ(npc->m_nFigureParts[19], 5);   // packed 0x5678
    EXPECT_EQ(npc->m_nFigureParts[20], 6);
    EXPECT_EQ(npc->m_nFigureParts[21], 7);
    EXPECT_EQ(npc->m_nFigureParts[16], 8);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(npc->m_nDisplayValues[i], 61 + i);
    EXPECT_EQ(npc->m_nSync[kSyncVip], 4);
    EXPECT_NE(npc->m_nSync[kSyncStateFlags] & kNpcStateShowVip, 0);
    EXPECT_STREQ(npc->m_szOwnerName, "Farmer");
    EXPECT_STREQ(npc->m_szLeagueName, "League");
    EXPECT_STREQ(npc->m_szCoupleName, "Mate");
    EXPECT_NE(npc->m_nRebuildFlags & 4, 0);
    EXPECT_NE(npc->m_nChangeFlags & kNpcChgHeadInfo, 0);
    // The new base figure makes the model again, which takes the old head
    // information down first.
    EXPECT_EQ(Events(), (Raised{"OnRepresentEvent.RmvHeadInfo npc", "OnPlayerEvent.VipNpcHeadChged npc"}));
}

TEST_F(SyncTest, MaskedUpdateDetails)
{
    // An empty figure block still applies the packed parts.
    Bytes m = MsgBuilder(29).U32(700).U16(0x1000).U16(0x1234).U8(0).Done();
    ASSERT_TRUE(npc->ApplyMaskedUpdate(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nFigureParts[19], 1);
    EXPECT_EQ(npc->m_nFigureParts[16], 4);
    // A count beyond the bytes left is refused before anything lands.
    m = MsgBuilder(29).U32(700).U16(0x1000).U16(0).U8(200).U16(1).Done();
    EXPECT_FALSE(npc->ApplyMaskedUpdate(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nFigureParts[19], 1);
    // The VIP display flag cleared takes bit 15 of word 3 with it.
    npc->m_nSync[kSyncStateFlags] = 0x8004;
    m = MsgBuilder(29).U32(700).U16(0x2000).U8(0).U8(0).Done();
    ASSERT_TRUE(npc->ApplyMaskedUpdate(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nSync[kSyncStateFlags], 0x0004);
    // The league name keeps at most 255 characters.
    m = MsgBuilder(29).U32(700).U16(0x8000).Text(std::string(300, 'L')).Text("").Done();
    ASSERT_TRUE(npc->ApplyMaskedUpdate(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(std::string(npc->m_szLeagueName), std::string(255, 'L'));
}

// ---------------------------------------------------------------- 26, 27

TEST_F(SyncTest, EnterViewOnlyInAMap)
{
    MakeSelf();
    // 70000 does not fit 16 bits; 70000 & 0xFFFF = 4464 is what the heading keeps.
    const Bytes m = Msg26(120, 70000 & 0xFFFF, 1023);
    ASSERT_TRUE(npc->ApplyEnterView(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_attrs[2].parts[3], 0);  // not in a map: nothing
    npc->m_nMapIndex = 0;
    npc->m_nChangeTime = 5;
    ASSERT_TRUE(npc->ApplyEnterView(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_attrs[2].parts[3], 120);  // the run speed is the final value
    EXPECT_EQ(npc->m_nServerHeading, 70000 & 0xFFFF);
    EXPECT_EQ(npc->m_nSync[kSyncSpawnRow], -1);  // 1023: none
    // Entering view sets rebuild flag 1, resets the change time from 5 to 0 and marks the self
    // attributes changed.
    EXPECT_EQ(npc->m_nRebuildFlags, 1);
    EXPECT_EQ(npc->m_nChangeTime, 0u);
    EXPECT_EQ(npc->m_nChangeFlags & kNpcChgSelfAttr, kNpcChgSelfAttr);
    const Bytes spawn = Msg26(120, 0, 0x0C05);  // bits 10 and 11 are not the row
    ASSERT_TRUE(npc->ApplyEnterView(spawn.data(), static_cast<uint32_t>(spawn.size())));
    // 0x0C05 & 0x3FF = 5: only the low ten bits form the row, and 1023, all ten bits set, means
    // none.
    EXPECT_EQ(npc->m_nSync[kSyncSpawnRow], 5);
}

TEST_F(SyncTest, TaskMarkLevelsAndEffects)
{
    struct Case {
        int32_t flags, level;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {8, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SNpc::GetTaskMarkLevel(c.flags), c.level) << c.flags;
        npc->UpdateTaskState(c.flags);
        EXPECT_EQ(npc->m_nTaskFlags, c.flags);
    }
    // Levels 1..3 mark with the common effects 7, 8 and 9.
    EXPECT_EQ(npc->GetTaskMarkEffect(1), 7);
    EXPECT_EQ(npc->GetTaskMarkEffect(2), 8);
    EXPECT_EQ(npc->GetTaskMarkEffect(3), 9);
    EXPECT_EQ(npc->GetTaskMarkEffect(0), 0);
    // Every case changes the flags, so each UpdateTaskState raised one event.
    EXPECT_EQ(Events().size(), std::size(cases));
}

// ---------------------------------------------------------------- 28, 30, 33

TEST_F(SyncTest, StateInfoReplacesTheWholeStateWord)
{
    // High bits the message does not carry, so the test shows the word is replaced rather than
    // merged.
    npc->m_nSync[kSyncStateFlags] = 0x7FFF0000;
    const Bytes m = Msg28(0x8000);
    ASSERT_TRUE(npc->ApplyStateInfo(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nSync[kSyncStateFlags], 0x8000);
    EXPECT_EQ(npc->m_nLifePercent, 50);
    EXPECT_EQ(npc->m_nManaPercent, 60);
    EXPECT_EQ(npc->m_nMinistunPercent, 70);
    EXPECT_EQ(npc->m_nDisplayValues[0], 3);
    EXPECT_EQ(npc->m_nRebuildFlags & 2, 2);
    // The change time is reset to 0 and the life, mana and ministun change flags are set.
    EXPECT_EQ(npc->m_nChangeTime, 0u);
    EXPECT_EQ(npc->m_nChangeFlags & (kNpcChgLife | kNpcChgMana | kNpcChgMinistun),
              kNpcChgLife | kNpcChgMana | kNpcChgMinistun);
}

TEST_F(SyncTest, PlayerInfoTakesTheRoleIdAsOneField)
{
    // Flags 3 include both the hair colour word and the title bytes, 1 to 8.
    const Bytes m = Msg30(3);
    ASSERT_TRUE(npc->ApplyPlayerInfo(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nPlayerId, 0x01020304u);
    EXPECT_EQ(npc->m_nRoleId, 0x01020304u);
    EXPECT_EQ(npc->m_nSync[kSyncHairColor], 0x7F112233);
    for (int i = 0; i < kNpcTitleSlots; ++i)
        EXPECT_EQ(npc->m_nTitles[i], i + 1);
    EXPECT_NE(npc->m_nChangeFlags & kNpcChgHeadInfo, 0);
}

TEST_F(SyncTest, PercentsWaitWhileTheHitDisplayHoldsLife)
{
    Bytes m = Msg33(40);
    ASSERT_TRUE(npc->ApplyPercents(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nLifePercent, 40);
    EXPECT_EQ(npc->m_nManaPercent, 20);
    EXPECT_EQ(npc->m_nMinistunPercent, 30);
    // A non-zero hold end makes life be held: each new percent is parked in heldLife, and
    // m_nLifePercent takes the previously held one, so 30 shows only when 20 arrives.
    npc->m_combat.holdEnd = 1;
    m = Msg33(30);
    ASSERT_TRUE(npc->ApplyPercents(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nLifePercent, 40);
    EXPECT_EQ(npc->m_combat.heldLife, 30);
    m = Msg33(20);
    ASSERT_TRUE(npc->ApplyPercents(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nLifePercent, 30);
    EXPECT_EQ(npc->m_combat.heldLife, 20);
}

// ---------------------------------------------------------------- 34..36, 70, 71

TEST_F(SyncTest, SyncWordsNotifyOnlyRealChanges)
{
    MakeSelf();
    npc->m_nTargetIndex = 5;
    Bytes m = Msg34({{kSyncTargetId, 0}, {kSyncVip, 0}, {13, 7}, {255, 7}});
    ASSERT_TRUE(npc->ApplySyncWords(m.data(), static_cast<uint32_t>(m.size())));
    // Nothing changed, yet the target's pool index was looked up again.
    EXPECT_EQ(npc->m_nTargetIndex, -1);
    EXPECT_TRUE(Events().empty());
    m = Msg34({{kSyncVip, 2}, {kSyncActSpeed, 300}});
    ASSERT_TRUE(npc->ApplySyncWords(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nSync[kSyncVip], 2);
    // An act speed of 300 reads back as an acceleration percent of 255.
    EXPECT_EQ(npc->GetActAccPercent(), 255);
    EXPECT_EQ(Events(), (Raised{"OnPlayerEvent.VipNpcHeadChged npc", "OnPlayerEvent.OnMaxSmeltCntChged"}));
}

TEST_F(SyncTest, AttrPartsEndWithOneSelfAttrChanged)
{
    MakeSelf();
    const Bytes m = Msg35();
    ASSERT_TRUE(npc->ApplyAttrParts(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_attrs[14].parts[0], 10);
    EXPECT_EQ(npc->m_attrs[14].parts[2], 50);
    // Base 10 with percent 50 gives the final value 15.
    EXPECT_EQ(npc->m_attrs[14].parts[3], 15);
    EXPECT_EQ(npc->m_attrs[60].parts[0], 0);  // skipped
    EXPECT_EQ(npc->m_attrs[2].parts[3], 120);
    EXPECT_EQ(Events(), (Raised{"OnPlayerEvent.WeapEnergySpeedChged 10", "OnPlayerEvent.WeapEnergySpeedChged 15",
                                "OnPlayerEvent.SelfAttrChged"}));
    // A repeat writes equal values and so raises nothing.
    ASSERT_TRUE(npc->ApplyAttrParts(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_TRUE(Events().empty());
}

TEST_F(SyncTest, DamagePartsLowAndHighByMask)
{
    MakeSelf();
    const Bytes m = Msg36();
    ASSERT_TRUE(npc->ApplyDamageParts(m.data(), static_cast<uint32_t>(m.size())));
    // Kind 1's two words: mask bit 0 goes to attr 62 and bit 4 to attr 63.
    EXPECT_EQ(npc->m_attrs[62].parts[0], 40);
    EXPECT_EQ(npc->m_attrs[63].parts[0], 80);
    EXPECT_EQ(npc->m_attrs[60].parts[0], 0);  // kind 2 skipped
    EXPECT_EQ(Events(), Raised{"OnPlayerEvent.SelfAttrChged"});
    ASSERT_TRUE(npc->ApplyDamageParts(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_TRUE(Events().empty());
}

TEST_F(SyncTest, FigurePartsAndTitleSlotsSkipOutOfRange)
{
    Bytes m = Msg70();
    ASSERT_TRUE(npc->ApplyFigureParts(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nFigureParts[3], 9);
    EXPECT_EQ(npc->m_nFigureParts[23], 7);
    m = Msg71();
    ASSERT_TRUE(npc->ApplyTitleSlots(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nTitles[0], 5);
    EXPECT_EQ(npc->m_nTitles[7], 6);
    // Changed slots set only the head-info flag, and a repeat with equal slots sets none.
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgHeadInfo);
    npc->m_nChangeFlags = 0;
    ASSERT_TRUE(npc->ApplyTitleSlots(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(npc->m_nChangeFlags, 0);
}

// ---------------------------------------------------------------- setters

TEST_F(SyncTest, SettersRaiseOnlyOnRealChanges)
{
    MakeSelf();
    struct Case {
        const char* name;
        std::function<void(SNpc*)> set;
        Raised first;
    } cases[] = {
        {"life", [](SNpc* n) { n->SetLife(-5); }, {"OnPlayerEvent.SelfAttrChged", "OnPlayerEvent.LifeChged"}},
        {"mana", [](SNpc* n) { n->SetMana(7); }, {"OnPlayerEvent.SelfAttrChged", "OnPlayerEvent.ManaChged"}},
        {"ministun", [](SNpc* n) { n->SetMinistunLine(8); }, {"OnPlayerEvent.MinistunLChged npc"}},
        {"life percent", [](SNpc* n) { n->SetLifePercent(9); }, {"OnPlayerEvent.SelfAttrChged"}},
        {"mana percent", [](SNpc* n) { n->SetManaPercent(9); }, {"OnPlayerEvent.SelfAttrChged"}},
        {"vip", [](SNpc* n) { n->SetSyncAttr(kSyncVip, 3); },
         {"OnPlayerEvent.VipNpcHeadChged npc", "OnPlayerEvent.OnMaxSmeltCntChged"}},
        {"task", [](SNpc* n) { n->UpdateTaskState(6); }, {"OnTaskEvent.UpdateNpcTaskState npc"}},
        {"title", [](SNpc* n) { n->SetTitleSlot(2, 4); }, {}},
    };
    // Each setter is called twice, with the change flags cleared in between: the first call must
    // raise its listed events, the second, with the same value, nothing and no flag.
    for (const Case& c : cases) {
        c.set(npc.get());
        EXPECT_EQ(Events(), c.first) << c.name;
        npc->m_nChangeFlags = 0;
        c.set(npc.get());
        EXPECT_TRUE(Events().empty()) << c.name;
        EXPECT_EQ(npc->m_nChangeFlags, 0) << c.name;
    }
    EXPECT_EQ(npc->m_nLife, 0);  // negative life stored as 0
    EXPECT_EQ(npc->m_nTaskFlags, 6);
}

TEST_F(SyncTest, ChangeTimeFollowsLifeManaAndMinistun)
{
    // A clock value near the top of 32 bits must be stored unchanged as the change time.
    plat::SetTestClock(0xFFFFFF00u, 1700000000);
    npc->SetMana(1);
    EXPECT_EQ(npc->m_nChangeTime, 0xFFFFFF00u);
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgSelfAttr | kNpcChgMana);
}

TEST_F(SyncTest, PercentGettersOfTheOwnAvatarAndOthers)
{
    // Not the own avatar, so stored values are returned: the ministun getter picks
    // m_nMinistunPercent for type 0, head values 0 and 1 for types 1 and 2, and 0 otherwise.
    npc->m_nLifePercent = 33;
    npc->m_nMinistunPercent = 44;
    npc->m_nHeadValues[0] = 55;
    npc->m_nHeadValues[1] = 66;
    EXPECT_EQ(npc->GetLifePercent(), 33);
    EXPECT_EQ(npc->GetMinistunLinePByType(0), 44);
    EXPECT_EQ(npc->GetMinistunLinePByType(1), 55);
    EXPECT_EQ(npc->GetMinistunLinePByType(2), 66);
    EXPECT_EQ(npc->GetMinistunLinePByType(3), 0);
    MakeSelf();
    npc->m_nLife = 150;
    EXPECT_EQ(npc->GetLifePercent(), 0);  // no limit
    npc->m_attrs[0].parts[3] = 200;
    // 150 of a limit of 200 is 75%.
    EXPECT_EQ(npc->GetLifePercent(), 75);
    EXPECT_EQ(npc->GetLife(), 150);
    npc->m_nLife = 2147483647;
    npc->m_attrs[0].parts[3] = 2147483647;
    // Life and limit both at INT32_MAX still give 100.
    EXPECT_EQ(npc->GetLifePercent(), 100);
    npc->m_attrs[0].parts[3] = 100;
    // Life above the limit is reported as the limit, and the percent as 100.
    EXPECT_EQ(npc->GetLife(), 100);
    EXPECT_EQ(npc->GetLifePercent(), 100);
    npc->m_nMinistunLine = 30;
    npc->m_attrs[8].parts[3] = 0;
    EXPECT_EQ(npc->GetMinistunLinePercent(), 0);
    npc->m_attrs[8].parts[3] = 20;
    EXPECT_EQ(npc->GetMinistunLinePercent(), 100);
    npc->m_attrs[8].parts[3] = 120;
    // 30 of 120 is 25%; a limit of 0 gives 0, and a limit below the line gives 100.
    EXPECT_EQ(npc->GetMinistunLinePercent(), 25);
}

TEST_F(SyncTest, SwitchPkIsAskedOnlyForTheOwnAvatar)
{
    zktest::RecordingConnection connection;
    zktest::ScopedRequestConnection scoped(&connection);
    // Not the own avatar, so no frame may be sent.
    npc->ReqSwitchPK(2);
    EXPECT_TRUE(connection.frames.empty());
    MakeSelf();
    npc->ReqSwitchPK(2);
    ASSERT_EQ(connection.Names(), "SwitchPK");
    const std::string args = connection.Args(0);
    // The arguments are the tag 'i' followed by the value 2 as four little-endian bytes.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], 'i');
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(args.data() + 1)), 2u);
}

TEST_F(SyncTest, ScaleAttributeAndOwnAvatarEvents)
{
    MakeSelf();
    struct Case {
        int32_t attr;
        Raised events;
    } cases[] = {
        {0, {"OnPlayerEvent.LifeChged"}},
        {1, {"OnPlayerEvent.ManaChged"}},
        {14, {"OnPlayerEvent.WeapEnergySpeedChged 9"}},
        {33, {"OnPlayerEvent.ElemAttrChged 2 3"}},
        {56, {"OnPlayerEvent.DebuffAttrChged 5 1"}},
        {5, {}},
    };
    for (const Case& c : cases) {
        npc->m_nChangeFlags = 0;
        // Part 0 set to 9 raises the event that belongs to the attribute, or none, but always sets
        // the self-attribute flag.
        npc->SetAttrPart(0, 9, c.attr);
        EXPECT_EQ(Events(), c.events) << c.attr;
        EXPECT_EQ(npc->m_nChangeFlags, kNpcChgSelfAttr) << c.attr;
    }
    // A separate object on which MakeSelf was not called sets no flag and raises nothing.
    SNpc other;
    other.SetAttrPart(0, 9, 0);
    EXPECT_EQ(other.m_nChangeFlags, 0);
    EXPECT_TRUE(Events().empty());
}

// A hair colour change reaches the scripts' character views only for the
// own avatar, and only when the colour really changed.
TEST_F(SyncTest, OnlyTheOwnAvatarsHairColourIsAnnounced)
{
    for (const bool own : {false, true}) {
        if (own)
            MakeSelf();
        Events();
        // The avatar pass adds 1, so its value differs from the one stored by the first pass and
        // counts as a real change.
        npc->SetSyncAttr(kSyncHairColor, static_cast<int32_t>(0xff112233u) + (own ? 1 : 0));
        EXPECT_EQ(Count(Events(), "OnRepresentEvent.UserHairColorChged"), own ? 1 : 0) << own;
        // Writing back the stored value must announce nothing.
        npc->SetSyncAttr(kSyncHairColor, npc->m_nSync[kSyncHairColor]);
        EXPECT_EQ(Count(Events(), "OnRepresentEvent.UserHairColorChged"), 0) << own;
    }
}

}  // namespace
