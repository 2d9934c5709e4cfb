/*
 * Tests the local player's league membership record against its league object. The fixture's Join
 * puts the player in the league at a position. Handle feeds hand-built message buffers to the
 * record's handlers by sub-id. State flattens the readable fields into one string so whole states
 * compare at once. Raised collects the script events the record fires, and ClearRaised empties
 * that log between steps. Further tests cover synced attributes, the power edit copy, the title,
 * contributions and applications, and the house and control views that read the same membership.
 */
#include "social/player_league.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "tests/logic/social/player_league_fixture.h"
#include "world/world_seams.h"

namespace {

using leaguetest::Bytes;
using leaguetest::Lines;

// Message 134 sub-id 14: type and value.
Bytes Notify(uint32_t type, uint32_t value)
{
    // Ten bytes: the two header bytes, then the type at offset 2 and the value at offset 6, each
    // as a little-endian 32-bit word; Notify(2, 3) gives 134, 14, 2, 0, 0, 0, 3, 0, 0, 0.
    Bytes m(10, 0);
    m[0] = 134;
    m[1] = 14;
    StoreLe32(m.data() + 2, type);
    StoreLe32(m.data() + 6, value);
    return m;
}

// A fixed-size text field of a league message.
void PutText(Bytes& m, size_t at, const char* text) { std::memcpy(m.data() + at, text, std::strlen(text)); }

class PlayerLeagueTest : public leaguetest::LeagueFixture {
protected:
    // The membership as text, to compare whole states.
    std::string State()
    {
        // Land prints as id/area, so after ProcSyncAttr(1, 9) and ProcSyncAttr(2, 2) it reads
        // "land=9/2".
        return "in=" + std::to_string(Lg().IsInLeague()) + " apply=" + std::to_string(Lg().IsApplyingLeague()) +
               " resp=" + std::to_string(Lg().IsRespondingLeague()) + " pos=" + std::to_string(Lg().GetPosition()) +
               " ready=" + std::to_string(Lg().IsReadyExchange()) +
               " remain=" + std::to_string(Lg().GetExchangeRemainCnt()) + " land=" + std::to_string(Lg().GetLandId()) +
               "/" + std::to_string(Lg().GetLandArea());
    }
    void Handle(const Bytes& m)
    {
        // The handlers get a copy sized exactly to the message, so a short message stays short;
        // m.at(1) throws std::out_of_range when the message has fewer than two bytes.
        const Bytes exact = m;
        // Dispatch is on the sub-id in byte 1: 14 goes to the base notify handler, 20 to the
        // position handler, and any other value to the leave handler.
        switch (m.at(1)) {
        case 14:
            Lg().OnMsgBaseNotify(exact.data(), static_cast<uint32_t>(exact.size()));
            break;
        case 20:
            Lg().OnMsgPosition(exact.data(), static_cast<uint32_t>(exact.size()));
            break;
        default:
            Lg().OnMsgLeave(exact.data(), static_cast<uint32_t>(exact.size()));
            break;
        }
    }
};

TEST_F(PlayerLeagueTest, FreshRecordIsOutsideTheLeagueWithTheLeaguePowersToEdit)
{
    // Before Join the record already points at the fixture's league object, but it is outside the
    // league at position -1 with no land.
    EXPECT_EQ(Lg().GetLeagueObj(), &Obj());
    EXPECT_EQ(State(), "in=0 apply=0 resp=0 pos=-1 ready=0 remain=0 land=0/0");
    EXPECT_EQ(Lg().IsLeader(), 0);
    EXPECT_EQ(Lg().HaveLand(), 0);
    EXPECT_EQ(Lg().GetLeagueSkillLv(7), -1);
    // Each position's edit mask starts from these defaults; 4094 has every bit from 2 through 2048
    // set.
    const uint32_t defaults[] = {4094, 766, 14, 0, 0};
    for (int32_t p = 0; p < 5; ++p)
        EXPECT_EQ(Lg().GetEditPower(p), defaults[p]) << p;
    // The player's HasLeague follows the record: it is false until Join.
    EXPECT_FALSE(me->HasLeague());
    Join(4);
    EXPECT_TRUE(me->HasLeague());
}

TEST_F(PlayerLeagueTest, PowerFollowsPositionStateAndBitRange)
{
    const struct {
        int32_t position;
        int32_t state;
        uint32_t bit;
        uint32_t expected;
    } cases[] = {
        {1, 1, 4, 4},        // vice leader with the default powers
        {1, 0, 4, 0},        // a league still being founded grants nothing
        {1, 1, 1024, 0},     // not a vice leader's power
        {0, 1, 2048, 2048},  // the highest bit
        {0, 1, 4096, 0},     // beyond the highest bit, for every position
        {1, 1, 4096, 0},
        {4, 1, 4096, 0},
        {0, 1, 0, 0},
        {2, 1, 8, 8},        // an official
        {4, 1, 2, 0},        // a member
        {-1, 1, 2, 0},       // no position
        {5, 1, 2, 0},
    };
    // Each case sets the league object's state attribute and the position, then asks for one bit.
    // A bit is granted only when the state is 1 and the bit lies in that position's mask. The vice
    // leader's 766 holds bits 2 to 512, so 4 is granted and 1024 is not; the official's 14 holds
    // 8.
    for (const auto& c : cases) {
        Obj().SetAttr(kLgAttrState, c.state);
        Lg().SetPosition(c.position);
        EXPECT_EQ(Lg().HavePower(c.bit), c.expected) << c.position << " " << c.state << " " << c.bit;
    }
}

// Each notification type with what it shows and raises; leaving types clear
// the membership, drop chat channel 7 and the title.
TEST_F(PlayerLeagueTest, BaseNotificationsTable)
{
    // Clearing drops the land id to 0 but keeps the area 2.
    const std::string cleared = "in=0 apply=0 resp=0 pos=-1 ready=0 remain=0 land=0/2";
    const Lines clear = {"OnChatEvent.RmvChannel 7", "OnLeagueEnv.OnPlyLgInfoChg"};
    // Appends b to a copy of a, for types whose own events follow the clearing pair.
    auto with = [&](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string kept = "in=1 apply=1 resp=1 pos=2 ready=1 remain=3 land=9/2";
    // The notice line a type raises: the string id, then the fixed 2000 and 1.
    const auto notice = [](int32_t id) { return "OnPlayerEvent.RuntimeMessage s" + std::to_string(id) + " 2000 1"; };
    // Type 2 writes its value as the position and raises OnBeNewLeader only for 0; types 16 and
    // 0xFFFFFFFF raise nothing and change nothing.
    const struct {
        uint32_t type, value;
        Lines events;
        std::string state;
    } cases[] = {
        {0, 0, clear, cleared},
        {1, 0, clear, cleared},
        {2, 3, {}, "in=1 apply=1 resp=1 pos=3 ready=1 remain=3 land=9/2"},
        {2, 0, {"OnLeagueEnv.OnBeNewLeader"}, "in=1 apply=1 resp=1 pos=0 ready=1 remain=3 land=9/2"},
        {3, 0, {notice(1181), "OnLeagueEnv.OnRespondSuc"}, kept},
        {4, 0, with(clear, {notice(1181), "OnLeagueEnv.OnCancelRespondSuc"}), cleared},
        {5, 0, {notice(1189), "OnLeagueEnv.OnApplyCrtLgSuc"}, kept},
        {6, 0, {notice(181), "OnLeagueEnv.OnApplyInLgSuc"}, kept},
        {7, 0, with(clear, {"OnLeagueEnv.OnQuitLgSuc"}), cleared},
        {12, 0, with(clear, {"OnLeagueEnv.OnQuitLgSuc"}), cleared},
        {8, 0, {"OnLeagueEnv.OnRefBulletin"}, kept},
        {9, 0, {"OnLeagueEnv.OnRefDeclaration"}, kept},
        {10, 0, {"OnLeagueEnv.OnModPosNameSuc"}, kept},
        {11, 0, {"OnLeagueEnv.OnCanUseLeagueFunc"}, kept},
        {13, 0, {"OnLeagueEnv.OnOtherApplySuc"}, kept},
        {14, 0, {"OnLeagueEnv.OnOtherApplySuc"}, kept},
        {15, 0, {notice(1181), "OnLeagueEnv.OnSetWarLimitSuc"}, kept},
        {16, 0, {}, kept},
        {0xFFFFFFFF, 0, {}, kept},
    };
    for (const auto& c : cases) {
        // Every case starts from the same full state: joined at position 2, applying and
        // responding, land 9 in area 2, an exchange ready with 3 left, and a title. A case that
        // clears therefore shows every field it resets.
        Join(2);
        Lg().SetApplying(1);
        Lg().SetResponding(1);
        Lg().ProcSyncAttr(1, 9);
        Lg().ProcSyncAttr(2, 2);
        Lg().ExchgItemSuc(1, 3);
        avatar->SetDescText("old title", 0);
        // Events from the setup are dropped so only the notification's own events are compared.
        ClearRaised();
        Handle(Notify(c.type, c.value));
        EXPECT_EQ(Raised(), c.events) << c.type;
        EXPECT_EQ(State(), c.state) << c.type;
        // Only the clearing types also empty the avatar's title.
        const bool clears = c.state == cleared;
        EXPECT_STREQ(avatar->m_szDesc, clears ? "" : "old title") << c.type;
    }
}

TEST_F(PlayerLeagueTest, ShortOrForeignMessagesChangeNothing)
{
    Join(2);
    const std::string before = State();
    Bytes shortNotify = Notify(0, 0);
    // Nine of the ten bytes: the notify is dropped whole.
    shortNotify.pop_back();
    Handle(shortNotify);
    // A position message with no position byte is dropped too.
    Handle(Bytes{134, 20});
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Raised(), Lines{});

    // A record that holds no role is not touched by the league messages.
    SPlayerLeague detached;
    // Init(5) with no role attached; all three handlers then leave the values set below unchanged
    // and raise nothing.
    detached.Init(5);
    detached.SetInLeague(1);
    detached.SetPosition(2);
    const Bytes notify = Notify(2, 0), position{134, 20, 3}, leave{134, 23};
    detached.OnMsgBaseNotify(notify.data(), static_cast<uint32_t>(notify.size()));
    detached.OnMsgPosition(position.data(), static_cast<uint32_t>(position.size()));
    detached.OnMsgLeave(leave.data(), static_cast<uint32_t>(leave.size()));
    EXPECT_EQ(detached.GetPosition(), 2);
    EXPECT_EQ(detached.IsInLeague(), 1);
    EXPECT_EQ(Raised(), Lines{});
}

TEST_F(PlayerLeagueTest, PositionAndLeaveMessagesRaiseNothing)
{
    Join(4);
    // The position message carries the new position in byte 2.
    Handle(Bytes{134, 20, 1});
    EXPECT_EQ(Lg().GetPosition(), 1);
    // Leave clears membership but leaves the position at 1.
    Handle(Bytes{134, 23});
    EXPECT_EQ(Lg().IsInLeague(), 0);
    EXPECT_EQ(Lg().GetPosition(), 1);
    EXPECT_EQ(Raised(), Lines{});
}

// The league module hands sub-ids 14, 20 and 23 to the local player's
// membership; the messages are built by the peer and passed in buffers of
// exactly their length.
TEST_F(PlayerLeagueTest, PeerBuiltMessagesThroughTheLeagueModule)
{
    // The external encoder script builds the five messages; the last one asks it to cut the
    // message short.
    const std::vector<Bytes> messages = worldtest::EncodeWithPeer(
        "league_codec.py", "league",
        {R"({"msg": 134, "sub": 20, "position": 1})", R"({"msg": 134, "sub": 14, "type": 2, "value": 0})",
         R"({"msg": 134, "sub": 14, "type": 6, "value": 0})", R"({"msg": 134, "sub": 23})",
         R"({"msg": 134, "sub": 14, "type": 2, "value": 3, "cut": 9})"});
    ASSERT_EQ(messages.size(), 5u);
    const struct {
        std::string state;
        Lines events;
    } after[] = {
        {"in=1 apply=0 resp=0 pos=1 ready=0 remain=0 land=0/0", {}},
        {"in=1 apply=0 resp=0 pos=0 ready=0 remain=0 land=0/0", {"OnLeagueEnv.OnBeNewLeader"}},
        {"in=1 apply=0 resp=0 pos=0 ready=0 remain=0 land=0/0",
         {"OnPlayerEvent.RuntimeMessage s181 2000 1", "OnLeagueEnv.OnApplyInLgSuc"}},
        {"in=0 apply=0 resp=0 pos=0 ready=0 remain=0 land=0/0", {}},
        // Shorter than its layout: dropped whole.
        {"in=0 apply=0 resp=0 pos=0 ready=0 remain=0 land=0/0", {}},
    };
    // Joining at position 4 makes the first message's move to position 1 visible.
    Join(4);
    for (size_t i = 0; i < messages.size(); ++i) {
        // SendExact goes through the league module, which routes each sub-id to the membership.
        SendExact(*mgr, messages[i]);
        EXPECT_EQ(State(), after[i].state) << i;
        EXPECT_EQ(Raised(), after[i].events) << i;
        ClearRaised();
    }
}

TEST_F(PlayerLeagueTest, SyncedAttributesAndExchange)
{
    // Attribute 0 sets the exchange remaining count, 1 the land id and 2 the land area; 3 and -1
    // change none of the fields shown.
    Lg().ProcSyncAttr(0, 4);
    Lg().ProcSyncAttr(1, 12);
    Lg().ProcSyncAttr(2, 1);
    Lg().ProcSyncAttr(3, 99);
    Lg().ProcSyncAttr(-1, 99);
    EXPECT_EQ(State(), "in=0 apply=0 resp=0 pos=-1 ready=0 remain=4 land=12/1");
    EXPECT_EQ(Lg().HaveLand(), 1);

    // An index outside 0 to 4 is kept but raises nothing.
    Lg().ExchgItemSuc(7, 2);
    // The index, the count and the ready flag are stored even though no event is raised.
    EXPECT_EQ(Lg().GetExchangeItemIdx(), 7);
    EXPECT_EQ(Lg().GetExchangeRemainCnt(), 2);
    EXPECT_EQ(Lg().IsReadyExchange(), 1);
    EXPECT_EQ(Raised(), Lines{});
    // Without exchange items configured the item is nil.
    Lg().ExchgItemSuc(4, 1);
    // The event carries the item, nil here, and the count.
    EXPECT_EQ(Raised(), Lines{"OnLeagueEnv.OnExchgItemSucess nil 1"});
}

TEST_F(PlayerLeagueTest, PowerEditCopy)
{
    // UI index i maps to bit 1 << (i + 1): index 9 sets 1024 on position 1, giving 766 | 1024 =
    // 1790.
    Lg().CachePosPower(1, 9, 1);
    EXPECT_EQ(Lg().GetEditPower(1), 766u | 1024u);
    // Index 0 maps to bit 2; a flag of 0 clears it from the leader's 4094, giving 4092.
    Lg().CachePosPower(0, 0, 0);
    EXPECT_EQ(Lg().GetEditPower(0), 4094u & ~2u);
    // UI indexes outside 0 to 10 and positions outside 0 to 4 change nothing.
    for (const auto& [position, index] : {std::pair{1, 11}, std::pair{1, -1}, std::pair{5, 0}, std::pair{-1, 0}})
        Lg().CachePosPower(position, index, 1);
    EXPECT_EQ(Lg().GetEditPower(1), 766u | 1024u);
    EXPECT_EQ(Lg().GetEditPower(3), 0u);
    // RestorePosPower drops the edits and brings each position back to its default mask.
    Lg().RestorePosPower(1);
    Lg().RestorePosPower(0);
    EXPECT_EQ(Lg().GetEditPower(1), 766u);
    EXPECT_EQ(Lg().GetEditPower(0), 4094u);
}

TEST_F(PlayerLeagueTest, TitleOverTheAvatar)
{
    // Nineteen bytes: the header, then the name field from offset 2.
    Bytes name(19, 0);
    name[0] = 134;
    name[1] = 6;
    PutText(name, 2, "Alpha");
    Obj().OnMsgName(name.data(), static_cast<uint32_t>(name.size()));
    // 47 bytes = 2 header bytes + five 9-byte name fields, one for each position from 0 to 4.
    Bytes positions(47, 0);
    positions[0] = 134;
    positions[1] = 7;
    const char* names[] = {"Boss", "Vice", "Off", "Elite", "Mem"};
    for (int i = 0; i < 5; ++i)
        PutText(positions, 2 + 9 * static_cast<size_t>(i), names[i]);
    Obj().OnMsgPosNames(positions.data(), static_cast<uint32_t>(positions.size()));
    ASSERT_STREQ(Obj().GetName(), "Alpha");

    // Position 0 with flag 1 gives "<league> position-name", position 3 gives the league name
    // alone, flag 0 empties the title, and outside the league the title is untouched.
    const struct {
        int32_t inLeague, position, flag;
        const char* title;
    } cases[] = {
        {1, 0, 1, "<Alpha> Boss"},
        {1, 3, 1, "<Alpha>"},
        {1, 0, 0, ""},
        {0, 0, 1, "kept"},  // outside the league the title is left alone
    };
    for (const auto& c : cases) {
        // Title and change flags are reset each case so the flags show whether this call wrote.
        avatar->SetDescText("kept", 0);
        avatar->m_nChangeFlags = 0;
        Join(c.position);
        Lg().SetInLeague(c.inLeague);
        Lg().RefreshTitle(c.flag);
        EXPECT_STREQ(avatar->m_szDesc, c.title) << c.position << " " << c.flag;
        // The avatar's change flags are set exactly when the title was written.
        EXPECT_EQ(avatar->m_nChangeFlags != 0, std::strcmp(c.title, "kept") != 0);
    }
    // No avatar: nothing to write.
    me->NpcIndex = -1;
    Lg().RefreshTitle(1);
}

TEST_F(PlayerLeagueTest, ContributionsSkillsAndApplications)
{
    // The two getters read back the player's task value and point: 35 and 70 here.
    me->GetTask().SetTaskVal(35, 24);
    me->SetPoint(43, 70);
    EXPECT_EQ(Lg().GetCurContribute(), 35);
    EXPECT_EQ(Lg().GetAllContribute(), 70);

    const Bytes skill{134, 9, 7, 0, 0, 0, 3, 0, 0, 0};
    // The skill message holds id 7 and level 3 as little-endian 32-bit words after the header; the
    // record reports -1 until the player is in the league.
    Obj().OnMsgSkillLv(skill.data(), static_cast<uint32_t>(skill.size()));
    EXPECT_EQ(Lg().GetLeagueSkillLv(7), -1);
    // Applications received outside the league are not stored on the league object.
    Lg().RecvApplyIn(5, "Bo", 30, 2, "let me in");
    Lg().RecvApplyLand(6, "Cy", 31, 4);
    EXPECT_EQ(Obj().FindApplyIn(5), nullptr);
    EXPECT_EQ(Obj().FindApplyLand(6), nullptr);

    Join(4);
    EXPECT_EQ(Lg().GetLeagueSkillLv(7), 3);
    Lg().RecvApplyIn(5, "Bo", 30, 2, "let me in");
    Lg().RecvApplyLand(6, "Cy", 31, 4);
    ASSERT_NE(Obj().FindApplyIn(5), nullptr);
    EXPECT_STREQ(Obj().FindApplyIn(5)->Name, "Bo");
    ASSERT_NE(Obj().FindApplyLand(6), nullptr);

    // Invites are not stored; each raises one event carrying its two names.
    Lg().RecvInvite("Alpha", "Ann");
    Lg().RecvInviteRsp("Beta", "Bo");
    EXPECT_EQ(Raised(), (Lines{"OnLeagueEnv.RevInvite Alpha Ann", "OnLeagueEnv.RevInviteRsp Beta Bo"}));

    // A record that holds no role has no contribution.
    SPlayerLeague detached;
    // With no role attached, both contributions read 0.
    detached.Init(5);
    EXPECT_EQ(detached.GetCurContribute(), 0);
    EXPECT_EQ(detached.GetAllContribute(), 0);
}

// The house and player control read the local player's membership.
TEST_F(PlayerLeagueTest, HouseAndControlSeeTheMembership)
{
    // Both views read the local player's membership at each call, so values set after their
    // construction show.
    SWorldHouseNpcs house;
    SWorldCtrlNpcs control;
    EXPECT_EQ(house.LeagueId(), 0);
    EXPECT_FALSE(control.HasLeague());
    // After Join they see league id 1, land 12 and region 2 from attributes 1 and 2, and
    // contribution 35.
    Join(4);
    Lg().ProcSyncAttr(1, 12);
    Lg().ProcSyncAttr(2, 2);
    me->GetTask().SetTaskVal(35, 24);
    EXPECT_EQ(house.LeagueId(), 1);
    EXPECT_TRUE(control.HasLeague());
    EXPECT_EQ(house.LeagueLandId(), 12);
    EXPECT_EQ(house.LeagueRegion(), 2);
    EXPECT_EQ(house.Contribution(), 35);
}

} // namespace
