/*
 * Checks how the league object takes in the sub-ids of message 134 and how Init fills defaults
 * from the configuration tables. The sub-ids cover base information, attributes, taxes, texts,
 * position names and powers, skill levels and pairs, and the leader flags. Each test encodes a
 * message from JSON with Peer1 and feeds it through the fixture's Apply or ApplyJson. It then
 * compares the events raised, in order, and a text Snapshot of the object, with the local member's
 * state read alongside where a message syncs it. LoadFullBase first puts the object into a known
 * full state, so a later message shows both what it changed and what it left alone.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/skill_tables.h"
#include "tests/logic/social/league_fixture.h"

namespace {

using SkillPairMap = std::map<uint16_t, std::set<uint16_t>>;

using leaguetest::Bytes;
using leaguetest::Lines;
using leaguetest::Peer1;

// A base message of a created league: every fixed field set, two skills, a
// skill pair, bulletin and declaration.
const char* kFullBase = R"({"msg": 134, "sub": 0, "name": "Oaks", "leader": "Ann", "level": 3, "state": 1,
    "members": 12, "builds": [1, 2, 3, 4, 5], "may_apply": 1, "gold": 500, "prosperity": 60, "popularity": 70,
    "resources": 80, "cur_build": -1, "progress": 9, "discuss_exp": 11, "dis_skill": 4001, "lands": [1, 2, 3],
    "active_lmt": 6,
    "positions": [["Chief", 4094], ["Second", 766], ["Clerk", 14], ["Knight", 0], ["Member", 0]],
    "skills": [[7, 2], [9, 5]], "pairs": [[1, 2], [1, 3]], "bulletin": "Meet at noon",
    "declaration": "We grow oaks"})";

// Adds two format strings and the snapshot helpers on top of the shared league fixture; each test
// below starts from the fixture's object and local member.
class LeagueObjTest : public leaguetest::LeagueCore {
protected:
    // The base SetUp runs first. String entries 2634 and 2633 then get the formats that the
    // expected ShowSysMsg lines below are built from, e.g. "Bulletin: Raid tonight".
    void SetUp() override
    {
        LeagueCore::SetUp();
        playertest::Strings()[2634] = "Bulletin: %s";
        playertest::Strings()[2633] = "Declaration: %s";
    }
    // The object's scalar state as text, to see what a message changed.
    std::string Snapshot()
    {
        // Fields come out in a fixed order, so one expected string covers the whole state. The
        // order is: names, the kLgAttrCount attributes, the kLgTaxCount taxes, name:power per
        // position, id:level per skill, the number of keys in the pair map, bulletin|declaration,
        // and the two flags run together, e.g. "10" for may-apply 1 and applied 0.
        SLeagueObj& o = obj();
        std::string s = std::string(o.GetName()) + "/" + o.GetLeaderName() + " attrs";
        for (int32_t i = 0; i < kLgAttrCount; ++i)
            s += " " + std::to_string(o.GetAttr(i));
        s += " taxes";
        for (int32_t i = 0; i < kLgTaxCount; ++i)
            s += " " + std::to_string(o.GetTax(i));
        s += " pos";
        for (int32_t p = 0; p < kLgPositions; ++p)
            s += " " + std::string(o.GetPositionName(p)) + ":" + std::to_string(o.GetPositionPower(p));
        s += " skills";
        for (const auto& [id, lv] : o.GetSkillLevels())
            s += " " + std::to_string(id) + ":" + std::to_string(lv);
        s += " pairs " + std::to_string(o.GetSkillPairs().Map().size());
        s += " texts " + std::string(o.GetBulletin()) + "|" + o.GetDeclaration();
        s += " flags " + std::to_string(o.CanApplyLeader()) + std::to_string(o.IsAppliedLeader());
        return s;
    }
    // Raised events are cleared after the load, so a test's next Apply returns only that message's
    // events.
    void LoadFullBase()
    {
        ApplyJson(kFullBase);
        ClearRaised();
    }
};

TEST_F(LeagueObjTest, BaseInformationFillsTheObjectAndSyncsTheMember)
{
    // Position 3 is set first so that the base message's state 1 makes the local player a member;
    // the first two expected events come from that sync.
    local().SetPosition(3);
    const Lines raised = ApplyJson(kFullBase);
    EXPECT_EQ(raised, (Lines{"OnChatEvent.AddChannel 7 ", "OnLeagueEnv.OnPlyLgInfoChg", "OnLeagueEnv.OnRefBaseInfo",
                             "OnLeagueEnv.OnRefMemCnt", "OnLeagueEnv.OnRefBuildLs", "OnLeagueEnv.OnRefLeagueSkill"}));
    // Attributes in index order: 0 level 3, 1 members 12, 2 gold 500, 3 to 7 the five building
    // levels, 8 state 1, 10 to 12 prosperity, popularity and resources, 13 current building -1, 14
    // progress 9, 15 discuss_exp 11, 16 skill under research 4001, 17 active limit 6, 18 to 20 the
    // three land counts. may_apply lands in the first flag, not in attribute 9.
    EXPECT_EQ(Snapshot(), "Oaks/Ann attrs 3 12 500 1 2 3 4 5 1 0 60 70 80 -1 9 11 4001 6 1 2 3 taxes 0 0 0 0 "
                          "pos Chief:4094 Second:766 Clerk:14 Knight:0 Member:0 skills 7:2 9:5 pairs 1 "
                          "texts Meet at noon|We grow oaks flags 10");
    // Both pairs share key 1, so the map holds one key with the set {2, 3}.
    EXPECT_EQ(obj().GetSkillPairs().Map(), (SkillPairMap{{1, {2, 3}}}));
    EXPECT_EQ(local().IsInLeague(), 1);
    // Building level 0 reads the league level (3), 5 the fifth building (5), and 6 is past the
    // buildings and gives 0.
    EXPECT_EQ(obj().GetLeagueBuildLv(0), 3);
    EXPECT_EQ(obj().GetLeagueBuildLv(5), 5);
    EXPECT_EQ(obj().GetLeagueBuildLv(6), 0);
    // The free land count sums the three land attributes: 1 + 2 + 3 = 6.
    EXPECT_EQ(obj().GetFreeLandCnt(), 6);
}

// Exactly 158 bytes: the fixed part and the two counts; the skill levels,
// the pairs and the texts stay as they were.
TEST_F(LeagueObjTest, BaseInformationOfTheFixedPartOnlyKeepsSkillsAndTexts)
{
    LoadFullBase();
    const Bytes m = Peer1(R"({"msg": 134, "sub": 0, "name": "Elms", "leader": "Bo", "state": 5, "skills": [[1, 1]]})");
    // The cut drops everything after the two counts, including the skill record [1, 1], so the
    // expected snapshot still shows the loaded 7:2 9:5.
    Bytes head(m.begin(), m.begin() + kLgBaseHeadBytes);
    ASSERT_EQ(head.size(), 158u);
    Apply(head);
    // Fields the JSON leaves out arrive as encoded. Attributes drop to zero (cur_build shows -1),
    // position names and powers empty, and the may-apply flag goes to 0. Only what lies past the
    // head survives.
    EXPECT_EQ(Snapshot(), "Elms/Bo attrs 0 0 0 0 0 0 0 0 5 0 0 0 0 -1 0 0 0 0 0 0 0 taxes 0 0 0 0 "
                          "pos :0 :0 :0 :0 :0 skills 7:2 9:5 pairs 1 texts Meet at noon|We grow oaks flags 00");
}

// A message shorter than its fixed part is dropped whole; one whose counts
// reach past its end applies its fixed part as a message of 158 bytes does,
// keeping the skill levels, pairs and texts.
TEST_F(LeagueObjTest, BaseInformationThatDoesNotFitKeepsWhatDoesNotFit)
{
    LoadFullBase();
    const std::string before = Snapshot();
    Bytes under = Peer1(kFullBase);
    // One byte short of kLgBaseFixedBytes: no event is raised and nothing changes.
    under.resize(kLgBaseFixedBytes - 1);
    EXPECT_EQ(Apply(under), Lines{});
    EXPECT_EQ(Snapshot(), before);

    struct Case {
        const char* what;
        Bytes message;
    };
    // Each case claims more data than the message holds. A pair block length of 4294967295 added
    // to a 32-bit offset would wrap to a small number, so this case pins that it still counts as
    // past the end.
    const std::vector<Case> cases = {
        {"skill count past the end",
         Peer1(R"({"msg": 134, "sub": 0, "name": "X", "skills": [[1, 1]], "skill_count": 9})")},
        {"pair block past the end",
         Peer1(R"({"msg": 134, "sub": 0, "name": "X", "pairs": [[1, 2]], "pair_len": 4000})")},
        {"pair block length near 2^32",
         Peer1(R"({"msg": 134, "sub": 0, "name": "X", "pairs": [[1, 2]], "pair_len": 4294967295})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFullBase();
        // The reference is the same starting state with only the head applied. The full message
        // must raise the same events and leave the same snapshot, so the over-long counts change
        // nothing beyond the head.
        const Lines headRaised = Apply(Bytes(c.message.begin(), c.message.begin() + kLgBaseHeadBytes));
        const std::string head = Snapshot();
        LoadFullBase();
        EXPECT_EQ(Apply(c.message), headRaised);
        EXPECT_EQ(Snapshot(), head);
        EXPECT_STREQ(obj().GetName(), "X");
        EXPECT_STREQ(obj().GetBulletin(), "Meet at noon");
        EXPECT_EQ(obj().GetSkillLevels().size(), 2u);
    }
}

TEST_F(LeagueObjTest, BaseInformationWithoutADeclarationKeepsTheOldOne)
{
    LoadFullBase();
    // Empty pairs and a bulletin, with the message ending before any declaration. Skills and pairs
    // become empty and the bulletin is replaced, but the old declaration stays.
    ApplyJson(R"({"msg": 134, "sub": 0, "name": "Oaks", "pairs": [], "bulletin": "Only this"})");
    EXPECT_STREQ(obj().GetBulletin(), "Only this");
    EXPECT_STREQ(obj().GetDeclaration(), "We grow oaks");
    EXPECT_EQ(obj().GetSkillLevels().size(), 0u);
    EXPECT_EQ(obj().GetSkillPairs().Map().size(), 0u);
}

TEST_F(LeagueObjTest, NamesPassTheFilterOrLeaveTheLeagueNameEmpty)
{
    InstallFilter();
    struct Case {
        const char* name;
        const char* stored;
    };
    // A name refused by the installed filter is stored as empty rather than leaving the previous
    // name, and an empty name stays empty. Sub-id 1 raises the same three events whether the name
    // passed or not.
    for (const Case& c : {Case{"Oaks", "Oaks"}, Case{"badlands", ""}, Case{"gmclub", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        const std::string json =
            std::string(R"({"msg": 134, "sub": 1, "name": ")") + c.name + R"(", "leader": "Ann"})";
        EXPECT_EQ(ApplyJson(json), (Lines{"OnLeagueEnv.OnRefBaseInfo", "OnLeagueEnv.OnRefTaskLs",
                                          "OnLeagueEnv.OnRefBuildLs"}));
        EXPECT_STREQ(obj().GetName(), c.stored);
        EXPECT_STREQ(obj().GetLeaderName(), "Ann");
        // Sub-id 6 renames with the same filter and the declaration's event.
        EXPECT_EQ(ApplyJson(std::string(R"({"msg": 134, "sub": 6, "name": ")") + c.name + R"("})"),
                  Lines{"OnLeagueEnv.OnRefDeclaration"});
        EXPECT_STREQ(obj().GetName(), c.stored);
    }
}

// Each attribute record goes through SetAttr: an unchanged value and an
// index beyond 20 raise nothing.
TEST_F(LeagueObjTest, AttributeRecordsRaiseTheEventOfTheirIndex)
{
    LoadFullBase();
    struct Case {
        int32_t index;
        int32_t value;
        Lines raised;
    };
    // Gold already at 500 raises nothing, and 21 and 255 lie past the attributes. Index 17 is
    // stored but raises nothing. Indexes 19 and 20 carry their value in the event. Building levels
    // and indexes 13 and 14 share OnRefBuildLs, while 15 and 16 raise the skill event.
    const std::vector<Case> cases = {
        {2, 500, {}},
        {21, 9, {}},
        {255, 9, {}},
        {0, 4, {"OnLeagueEnv.OnRefBaseInfo"}},
        {1, 13, {"OnLeagueEnv.OnRefMemCnt"}},
        {2, 501, {"OnLeagueEnv.OnRefMoney"}},
        {6, 9, {"OnLeagueEnv.OnRefBuildLs"}},
        {13, 2, {"OnLeagueEnv.OnRefBuildLs"}},
        {14, 10, {"OnLeagueEnv.OnRefBuildLs"}},
        {9, 3, {"OnLeagueEnv.OnRefBaseInfo"}},
        {15, 12, {"OnLeagueEnv.OnRefLeagueSkill"}},
        {16, -1, {"OnLeagueEnv.OnRefLeagueSkill"}},
        {17, 8, {}},
        {19, 4, {"OnLeagueEnv.OnRefFreeLand 4"}},
        {20, -2, {"OnLeagueEnv.OnRefFreeLand -2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string json = "{\"msg\": 134, \"sub\": 2, \"records\": [[" + std::to_string(c.index) + ", " +
                                 std::to_string(c.value) + "]]}";
        EXPECT_EQ(ApplyJson(json), c.raised);
        if (c.index < kLgAttrCount) {
            EXPECT_EQ(obj().GetAttr(c.index), c.value);
        }
    }
    EXPECT_EQ(obj().GetActiveLmtCnt(), 8);
    // Area 1 reads the 4 that record 19 set; areas 3 and -1 fall outside and give 0.
    EXPECT_EQ(obj().GetFreeLandCntByArea(1), 4);
    EXPECT_EQ(obj().GetFreeLandCntByArea(3), 0);
    EXPECT_EQ(obj().GetFreeLandCntByArea(-1), 0);
    // Several records in one message, in order; a trailing partial record is
    // not read.
    Bytes m = Peer1(R"({"msg": 134, "sub": 2, "records": [[1, 20], [2, 30]]})");
    // The extra byte 9 is shorter than a record, so only the two full records raise events.
    m.push_back(9);
    EXPECT_EQ(Apply(m), (Lines{"OnLeagueEnv.OnRefMemCnt", "OnLeagueEnv.OnRefMoney"}));
}

// The league state (attribute 8) adjusts the local membership by position.
TEST_F(LeagueObjTest, LeagueStateSyncsTheLocalMembership)
{
    struct Case {
        int32_t position;
        int32_t state;
        Lines raised;
        int32_t inLeague, applying, responding;
    };
    const std::vector<Case> cases = {
        {3, 1,
         {"OnChatEvent.AddChannel 7 ", "OnLeagueEnv.OnPlyLgInfoChg", "OnLeagueEnv.OnRefBaseInfo"},
         1, 0, 0},
        {2, 0, {"OnLeagueEnv.OnRefBaseInfo"}, 0, 0, 0},
        {0, 0, {"OnLeagueEnv.OnRefBaseInfo"}, 0, 1, 0},
        {4, 0, {"OnLeagueEnv.OnRefBaseInfo"}, 0, 0, 1},
        {4, -1, {"OnLeagueEnv.OnRefBaseInfo"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.state));
        // Each case starts from a cleared membership and a state of 7, so the state record is
        // always a change and raises OnRefBaseInfo.
        local().Init(0);
        local().SetPosition(c.position);
        obj().SetAttr(kLgAttrState, 7);
        // State 1 makes the player a member (at position 3 here). State 0 marks position 0 as
        // applying, position 4 as responding and position 2 as neither. State -1 marks nothing.
        EXPECT_EQ(ApplyJson("{\"msg\": 134, \"sub\": 2, \"records\": [[8, " + std::to_string(c.state) + "]]}"),
                  c.raised);
        EXPECT_EQ(local().IsInLeague(), c.inLeague);
        EXPECT_EQ(local().IsApplyingLeague(), c.applying);
        EXPECT_EQ(local().IsRespondingLeague(), c.responding);
    }
}

TEST_F(LeagueObjTest, TaxRecordsAboveThreeAndUnchangedOnesAreSkipped)
{
    // [0, 5] raises OnRefBaseInfo and [2, 7] raises OnRefTax. [4, 9] is past index 3 and the
    // repeated [2, 7] changes nothing. [0, 6] raises OnRefBaseInfo again, leaving taxes 0 and 2 at
    // 6 and 7.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 3, "records": [[0, 5], [2, 7], [4, 9], [2, 7], [0, 6]]})"),
              (Lines{"OnLeagueEnv.OnRefBaseInfo", "OnLeagueEnv.OnRefTax", "OnLeagueEnv.OnRefBaseInfo"}));
    EXPECT_EQ(obj().GetTax(0), 6);
    EXPECT_EQ(obj().GetTax(2), 7);
}

TEST_F(LeagueObjTest, BulletinAndDeclarationAreFilteredStoredAndShown)
{
    InstallFilter();
    LoadFullBase();
    // Longer than the 255 characters kept.
    const std::string longText(300, 'x');
    struct Case {
        int sub;
        std::string text;
        Lines raised;
        std::string stored;
    };
    // A refused text is stored as empty and shows no system message, while an empty text is still
    // shown. A long text is cut to 255 characters both in storage and in the shown message.
    const std::vector<Case> cases = {
        {4, "Raid tonight", {"OnChatEvent.ShowSysMsg Bulletin: Raid tonight 11 0", "OnLeagueEnv.OnRefBulletin"},
         "Raid tonight"},
        {4, "bad words", {"OnLeagueEnv.OnRefBulletin"}, ""},
        {4, "", {"OnChatEvent.ShowSysMsg Bulletin:  11 0", "OnLeagueEnv.OnRefBulletin"}, ""},
        {4, longText,
         {"OnChatEvent.ShowSysMsg Bulletin: " + longText.substr(0, 255) + " 11 0", "OnLeagueEnv.OnRefBulletin"},
         longText.substr(0, 255)},
        {5, "We rise", {"OnChatEvent.ShowSysMsg Declaration: We rise 11 0", "OnLeagueEnv.OnRefDeclaration"},
         "We rise"},
        {5, "so bad", {"OnLeagueEnv.OnRefDeclaration"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(ApplyJson("{\"msg\": 134, \"sub\": " + std::to_string(c.sub) + ", \"text\": \"" + c.text + "\"}"),
                  c.raised);
        EXPECT_EQ(c.sub == 4 ? obj().GetBulletin() : obj().GetDeclaration(), c.stored);
    }
    // A text that reaches the end of the message without its NUL is read up
    // to the end.
    Bytes m = Peer1(R"({"msg": 134, "sub": 4, "text": "No end"})");
    // Drops the terminating NUL, so the text runs to the end of the message.
    m.pop_back();
    Apply(m);
    EXPECT_STREQ(obj().GetBulletin(), "No end");
}

TEST_F(LeagueObjTest, PositionNamesAndPowers)
{
    local().SetPosition(1);
    // Sub-id 7 raises the declaration event, not a position event.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 7, "names": ["Lord", "Hand", "Scribe", "Guard", "Folk"]})"),
              Lines{"OnLeagueEnv.OnRefDeclaration"});
    EXPECT_STREQ(obj().GetPositionName(0), "Lord");
    EXPECT_STREQ(obj().GetPositionName(4), "Folk");
    // Positions outside 0 to 4 give an empty name.
    EXPECT_STREQ(obj().GetPositionName(7), "");
    EXPECT_STREQ(obj().GetPositionName(-1), "");

    // Setting position 2's power also copies it into the local member's edit power for that
    // position. Position 5 is ignored and raises nothing.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 8, "position": 2, "power": 30})"), Lines{"OnLeagueEnv.OnRefPosPower 2"});
    EXPECT_EQ(obj().GetPositionPower(2), 30u);
    EXPECT_EQ(local().GetEditPower(2), 30u);
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 8, "position": 5, "power": 30})"), Lines{});
    EXPECT_EQ(obj().GetPositionPower(4), 0u);
}

// The default powers: UI index u stands for bit 2^(u+1).
TEST_F(LeagueObjTest, PowersByUiIndex)
{
    struct Case {
        int32_t position, ui;
        uint32_t power;
    };
    // Position 1 holds 766: ui 2 means bit 8 (set) and ui 9 bit 1024 (not set). Position 0 holds
    // 4094, so ui 10 gives 2048. Position 2 holds 14, giving 2 for ui 0 and 0 for ui 3. A ui of -1
    // or 11, a position outside 0 to 4, and position 4 with power 0 all give 0.
    for (const Case& c : {Case{1, 2, 8}, Case{2, 3, 0}, Case{0, 10, 2048}, Case{1, 9, 0}, Case{2, 0, 2},
                          Case{0, -1, 0}, Case{0, 11, 0}, Case{5, 0, 0}, Case{-1, 0, 0}, Case{4, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.ui));
        EXPECT_EQ(obj().HavePowerByUI(c.position, c.ui), c.power);
    }
}

TEST_F(LeagueObjTest, SkillLevelsAndPairs)
{
    // A skill id above 2^31 is kept unsigned, and the level message sets both the level and its
    // limit.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 9, "skill": 4000000000, "level": 3})"),
              Lines{"OnLeagueEnv.OnSkillUpLvLmt 4000000000 3"});
    EXPECT_EQ(obj().GetSkillLv(4000000000u), 3);
    EXPECT_EQ(obj().GetSkillLvLmt(4000000000u), 3);
    EXPECT_EQ(obj().GetSkillLv(5), 0);

    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 10, "pairs": [[4, 5], [4, 6], [7, 8]]})"), Lines{});
    const SkillPairMap replaced{{4, {5, 6}}, {7, {8}}};
    EXPECT_EQ(obj().GetSkillPairs().Map(), replaced);
    // A block longer than the message, and a pair count beyond the block,
    // leave the map as it is and empty it respectively.
    ApplyJson(R"({"msg": 134, "sub": 10, "pairs": [[1, 1]], "block_len": 100})");
    EXPECT_EQ(obj().GetSkillPairs().Map(), replaced);
    ApplyJson(R"({"msg": 134, "sub": 10, "pairs": [[1, 1]], "pair_count": 1000})");
    EXPECT_EQ(obj().GetSkillPairs().Map().size(), 0u);
}

// Every sub-id with a fixed layout drops a message one byte short whole.
TEST_F(LeagueObjTest, ShortMessagesAreDroppedWhole)
{
    LoadFullBase();
    local().SetPosition(2);
    // The snapshot of the full base is the reference that each shortened message must leave as it
    // is.
    const std::string before = Snapshot();
    const std::vector<std::string> messages = {
        R"({"msg": 134, "sub": 1, "name": "Elms", "leader": "Bo"})",
        R"({"msg": 134, "sub": 6, "name": "Elms"})",
        R"({"msg": 134, "sub": 7, "names": ["a", "b", "c", "d", "e"]})",
        R"({"msg": 134, "sub": 8, "position": 1, "power": 9})",
        R"({"msg": 134, "sub": 9, "skill": 7, "level": 9})",
        R"({"msg": 134, "sub": 10, "pairs": [[1, 1]], "block_len": 0})",
        R"({"msg": 134, "sub": 19, "flag": 0})",
    };
    for (const std::string& json : messages) {
        SCOPED_TRACE(json);
        Bytes m = Peer1(json);
        m.pop_back();
        EXPECT_EQ(Apply(m), Lines{});
        EXPECT_EQ(Snapshot(), before);
    }
    // The short power message for position 1 left the member's edit power at its default 766.
    EXPECT_EQ(local().GetEditPower(1), 766u);
}

TEST_F(LeagueObjTest, LeaderApplicationFlag)
{
    ApplyJson(R"({"msg": 134, "sub": 19, "flag": 1})");
    EXPECT_EQ(obj().CanApplyLeader(), 1);
    // Clearing the flag stores it but raises no event.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 19, "flag": 0})"), Lines{});
    EXPECT_EQ(obj().CanApplyLeader(), 0);
}

// Init takes the position names from the configuration and the league's
// skills from the main skill series 18.
TEST_F(LeagueObjTest, InitSetsDefaultsFromTheTables)
{
    ASSERT_TRUE(InstallIni(SCfgSlotOf("LeagueCfg"), gLeagueCfgCreator,
                           "[LeaguePosition]\r\nleague_posname0=Grandmaster\r\nleague_posname1=Vice\r\n"));
    std::vector<cfgtest::Row> series(18);
    // Rows get main series ids 1 to 18; only the eighteenth carries the two sub-skills 301 and
    // 302.
    for (int32_t i = 0; i < 18; ++i)
        series[static_cast<size_t>(i)] = {{kMainSeriesId, std::to_string(i + 1)}};
    series[17][kMainSeriesSubSkill0] = "301";
    series[17][kMainSeriesSubSkill0 + 1] = "302";
    ASSERT_TRUE(InstallFixed(SCfgSlotOf(kMainSkillName), gMainSeriesRelationSetCreator, series));
    ApplyJson(kFullBase);
    ClearRaised();
    ASSERT_TRUE(obj().Init());
    // Init raises only the building-list and skill events.
    EXPECT_EQ(Raised(), (Lines{"OnLeagueEnv.OnRefBuildLs", "OnLeagueEnv.OnRefLeagueSkill"}));
    // Init wipes the name, attributes, taxes, pairs and texts loaded before, and sets cur_build
    // and the research to -1. Names are cut to eight characters (Grandmaster becomes Grandmas),
    // powers take 4094, 766, 14, 0, 0, and the skills are the series' sub-skills at level 0.
    EXPECT_EQ(Snapshot(), "/ attrs 0 0 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 -1 0 0 0 0 taxes 0 0 0 0 "
                          "pos Grandmas:4094 Vice:766 :14 :0 :0 skills 301:0 302:0 pairs 0 texts | flags 10");
    EXPECT_EQ(obj().GetWarLimintInfo()->MinPosition, 4);
    EXPECT_EQ(obj().GetWarLimintInfo()->MinLevel, 1);
    EXPECT_EQ(obj().GetWarAgainstGroupIdx(), -1);
}

} // namespace
