// A player's talent styles: message 97 from the test peer
// (tools/talent_codec.py) through the skill manager, adding and switching
// styles, the point rules, the pre-add and its request read back by the
// peer, the switch cooldown on server time and the server's verdicts.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_tables.h"
#include "player/player.h"
#include "skill/skill_check.h"
#include "skill/skill_ports.h"
#include "skill/talent_list.h"
#include "tests/logic/skill/skill_list_fixture.h"
#include "world/ports.h"
#include "world/world_seams.h"

namespace {

using skilltest::Bytes;
using skilltest::Named;

// The profession's two talent groups (profession 0).
constexpr int32_t kMainGroup = 1;
constexpr int32_t kSecondGroup = 2;
// Talents by id (row id): their group and rules.
constexpr int32_t kBase = 1;       // group 1, up to 5 points
constexpr int32_t kDeep = 2;       // group 1, needs 2 points in the group and 2 in kBase
constexpr int32_t kSide = 3;       // group 2, up to 5 points
constexpr int32_t kSkilled = 4;    // group 1, needs skill 7
constexpr int32_t kForeign = 5;    // group 3: no group of the profession
constexpr int32_t kSingle = 6;     // group 1, one point at most
constexpr int32_t kTop = 7;        // group 1, needs 4 points in the group
constexpr int32_t kSideDeep = 8;   // group 2, needs 1 point in kSide

// Maps: 1 switches with a cooldown (category 3), 4 is free (category 0).
constexpr int32_t kCdMap = 1;
constexpr int32_t kFreeMap = 4;
constexpr int32_t kCdSeconds = 600;
// The server's clock runs apart from the local one.
constexpr uint32_t kNow = 1750000000;
// The string id the hook below resolves; every other id reads as empty text.
constexpr int32_t kCdString = 2920;

const char* StringText(int32_t id) { return id == kCdString ? "talent cooling down" : ""; }

// The pair the server-time hook hands out: the server's unix time and the local tick at which it
// was taken; ServerTime always reports success.
uint32_t g_serverTime = 0;
uint32_t g_serverStamp = 0;
bool ServerTime(uint32_t* unixTime, uint32_t* stampMs)
{
    *unixTime = g_serverTime;
    *stampMs = g_serverStamp;
    return true;
}

// Encodes each JSON message into one wire frame with the peer tool.
std::vector<Bytes> Encode(const std::vector<std::string>& messages)
{
    return worldtest::EncodeWithPeer("talent_codec.py", "talent", messages);
}

// Feeds the lines to the tool's command, one per line, and returns its output lines; a nonzero
// exit fails the test but the output is still returned.
std::vector<std::string> PeerLines(const char* command, const std::vector<std::string>& lines)
{
    std::string input;
    for (const std::string& l : lines)
        input += l + "\n";
    const zktest::CommandResult r = zktest::RunTool("talent_codec.py", {command}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

// Sets up a player with an avatar at level 30 and 1,000 money, two talent groups, eight talents,
// level points per level and server time at kNow; TearDown puts back the hooks and tables it
// replaced.
class TalentTest : public skilltest::SkillWorld {
protected:
    void SetUp() override
    {
        SkillWorld::SetUp();
        // A failed or skipped base setup leaves nothing to hook.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The hooks in force are kept so TearDown can restore them; m_hooksSet stops TearDown from
        // restoring a copy never taken.
        m_hooks = SGetClientCoreHooks();
        m_hooksSet = true;
        SClientCoreHooks hooks = m_hooks;
        hooks.stringResText = StringText;
        hooks.serverTime = ServerTime;
        SSetClientCoreHooks(hooks);
        // Events raised on these three Lua tables are logged for Events().
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnTalentEvent", "OnTaskEvent", "OnPlayerEvent"})));
        SSetSkillTalentsPort(STalentSkillPort());
        SSetTalentsPort(STalentWorldPort());

        // Binds the record to the test's player id and to the avatar; several tests cut one link
        // or the other to see what is refused.
        player->Init(0, skilltest::kMeId, "me", nullptr);
        player->NpcIndex = me->m_nIndex;
        me->m_nLevel = 30;
        // Exactly the extra-style money below, so the second style's money check is met at its
        // edge.
        player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 1000);

        // Profession 0, series 0 owns groups 1 and 2; changing the series or the profession later
        // leaves no group.
        ASSERT_TRUE(ProfSeries({{{"prof_main_prof", "0"}, {"prof_main_series", "0"},
                                 {"prof_main_talent_0", std::to_string(kMainGroup)},
                                 {"prof_main_talent_1", std::to_string(kSecondGroup)}}}));
        // The rows become ids 1 to 8 in order, matching the constants above; row 2 asks for 2
        // points in its group and talent 1 at level 2.
        ASSERT_TRUE(Talents({
            TalentRow(kMainGroup, 5),
            TalentRow(kMainGroup, 3, {{"talent_group_cond", "2"}, {"talent_cond_id_0", "1"}, {"talent_cond_lv_0", "2"}}),
            TalentRow(kSecondGroup, 5),
            TalentRow(kMainGroup, 5, {{"talent_cond_skill", "7"}}),
            TalentRow(3, 5),
            TalentRow(kMainGroup, 1),
            TalentRow(kMainGroup, 5, {{"talent_group_cond", "4"}}),
            TalentRow(kSecondGroup, 5, {{"talent_cond_id_0", "3"}, {"talent_cond_lv_0", "1"}}),
        }));
        // The first style opens at level 10, the second at level 20 for 1,000 money; a group-2
        // talent needs 3 points in the main group; switching cools down for 600 s.
        ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\n"
                                   "player_talent_gainfirtgroup_lv=10\r\n"
                                   "player_talent_maintalent_p=3\r\n"
                                   "player_talent_gainscdgroup_lv=20\r\n"
                                   "player_talent_gainextratalent_money=1000\r\n"
                                   "player_common_talent_cd_time=600\r\n"));
        // lv_talent of levels 1, 2, 3, ...: 1, 2, 4, 8, then 1 each.
        std::vector<cfgtest::Row> levels;
        // A level's points sum lv_talent of the levels below it: level 4 reads 1 + 2 + 4 = 7,
        // level 10 reads 15 + 5 = 20; past level 41 missing rows count -1 each (level 43: 15 + 36
        // - 2).
        for (int32_t level = 1; level <= 40; ++level)
            levels.push_back({{kLvLevel, std::to_string(level)}, {kLvExpLow, "0"}, {kLvExpHigh, "0"},
                              {kLvTalent, std::to_string(level <= 4 ? 1 << (level - 1) : 1)}});
        m_levels = cfgtest::ParseRows(gPlayerLvCreators[0], levels);
        ASSERT_NE(m_levels, nullptr);
        // The reader is owned here and released in TearDown once detached from the config list.
        m_levelReader = new maptest::FixedReader(m_levels.get());
        SGetClientCfgList().m_playerLv[0] = m_levelReader;

        // Last, so the setup's own events are cleared and the tests start at kNow.
        SetServerTime(kNow);
        ClearEvents();
    }
    void TearDown() override
    {
        // Ports go first, the reader is detached before release, the avatar leaves its map, the
        // hooks come back and only then the base tears down.
        SSetSkillTalentsPort(nullptr);
        SSetTalentsPort(nullptr);
        if (m_levelReader != nullptr) {
            SGetClientCfgList().m_playerLv[0] = nullptr;
            m_levelReader->Release();
        }
        if (me != nullptr)
            me->m_nMapIndex = -1;
        if (m_hooksSet)
            SSetClientCoreHooks(m_hooks);
        SkillWorld::TearDown();
    }
    // Map ids index the default rows from 1; category 3 makes map 1 a cooldown map and category 0
    // makes map 4 free.
    std::vector<maptest::MapRow> MapRows() const override
    {
        std::vector<maptest::MapRow> rows = worldtest::DefaultMapRows();
        rows[kCdMap - 1].extra[kMapTplCate] = "3";
        rows[kFreeMap - 1].extra[kMapTplCate] = "0";
        return rows;
    }

    // Every condition column, five condition slots included, defaults to 0, so a row names only
    // what differs.
    static Named TalentRow(int32_t group, int32_t max, const Named& more = {})
    {
        Named row = {{"talent_parent_group_id", std::to_string(group)}, {"talent_lv_max", std::to_string(max)},
                     {"talent_cond_skill", "0"}, {"talent_group_cond", "0"}};
        for (int32_t n = 0; n < 5; ++n) {
            row["talent_cond_id_" + std::to_string(n)] = "0";
            row["talent_cond_lv_" + std::to_string(n)] = "0";
        }
        for (const auto& [k, v] : more)
            row[k] = v;
        return row;
    }

    // The server's time as its last time message gave it, taken now.
    static void SetServerTime(uint32_t unix)
    {
        // Paired with the current local tick, so the hook reports this time until more local time
        // passes.
        g_serverTime = unix;
        g_serverStamp = plat::TickCount();
    }
    // The avatar stands in a map (each map loaded once, in its own slot).
    void StandIn(int32_t mapId)
    {
        // A map is loaded on first use into the next slot, numbered by how many are loaded; later
        // calls reuse that slot.
        auto it = m_loaded.find(mapId);
        if (it == m_loaded.end()) {
            SMap* map = LoadMap(mapId, static_cast<int32_t>(m_loaded.size()));
            ASSERT_NE(map, nullptr);
            it = m_loaded.emplace(mapId, map->SlotIndex).first;
        }
        me->m_nMapIndex = it->second;
    }

    STalentList& list() { return player->GetTalent(); }
    // The cooldown's end as a unix time on the server clock, kept in a task value; 0 means none.
    int32_t CdEnd() const { return player->GetTask().GetTaskVal(kTalentSwitchCdTask); }

    // Message 97 in a buffer of exactly its length through the skill
    // manager; the manager's answer.
    int Send97(const std::string& json)
    {
        // -1 when the peer gave other than one frame, to tell it apart from the manager's answers.
        const std::vector<Bytes> m = Encode({json});
        return m.size() == 1 ? Send(m[0]) : -1;
    }

    // The peer's reading of every frame sent so far; forgets them.
    std::vector<std::string> Sent()
    {
        // The frames go to the peer as hex; with none sent the tool is not run.
        std::vector<std::string> hex;
        for (const std::string& f : connection.frames)
            hex.push_back(zktest::ToHex(f));
        connection.frames.clear();
        return hex.empty() ? hex : PeerLines("decode", hex);
    }

    // The list as "cur=C | main/left/suit g1{t:p,..}=total g2{..}=total | ...".
    std::string State() const
    {
        // Each style lists main/left/suit, then its groups in the order held, each with
        // talent:points pairs and its total.
        const STalentList& l = player->GetTalent();
        std::string s = "cur=" + std::to_string(l.GetCurTalentStyle());
        for (const STalentStyle& style : l.Styles()) {
            s += " | " + std::to_string(style.mainTalent) + "/" + std::to_string(style.leftPoints) + "/" +
                 std::to_string(style.suit);
            for (const auto& [id, g] : style.groups) {
                s += " g" + std::to_string(id) + "{";
                bool first = true;
                for (const auto& [t, p] : g.talents) {
                    s += (first ? "" : ",") + std::to_string(t) + ":" + std::to_string(p);
                    first = false;
                }
                s += "}=" + std::to_string(g.total);
            }
        }
        return s;
    }

    // A point rule's answer for each talent of a table of cases.
    struct RuleCase {
        const char* what;
        int32_t talent;
        int32_t answer;
    };
    // Calls the rule on the list for each case's talent and prints the state on a mismatch.
    void ExpectRule(int32_t (STalentList::*rule)(int32_t) const, std::initializer_list<RuleCase> cases)
    {
        for (const RuleCase& c : cases)
            EXPECT_EQ((list().*rule)(c.talent), c.answer) << c.what << "; " << State();
    }

    cfgtest::TablePtr m_levels;
    maptest::FixedReader* m_levelReader = nullptr;
    SClientCoreHooks m_hooks;
    bool m_hooksSet = false;
    std::map<int32_t, int32_t> m_loaded;
};

// Two styles: main group 1 with talents 1 and 2, main group 2 with talent 3.
const std::string kTwoStyles =
    R"({"msg": 97, "current": 1, "styles": [)"
    R"({"main": 1, "left": 4, "suit": 2, "groups": [[[1, 3], [2, 1]], [[3, 2]]]},)"
    R"({"main": 2, "left": 9, "suit": -1, "groups": [[[3, 1]]]}]})";
// Style 1's only record lands in g2 because talent 3 belongs to group 2; both profession groups
// always show, empty ones at 0.
const std::string kTwoStylesState = "cur=1 | 1/4/2 g1{1:3,2:1}=4 g2{3:2}=2 | 2/9/-1 g1{}=0 g2{3:1}=1";

// ---------------------------------------------------------------- message 97

TEST_F(TalentTest, MessageBuildsStylesFromTheRecords)
{
    // The manager accepts with 1; each style added raises AddMainTalent and a switch to its index,
    // so the list ends on style 1, whose main is 2.
    ASSERT_EQ(Send97(kTwoStyles), 1);
    EXPECT_EQ(State(), kTwoStylesState);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTalentEvent.AddMainTalent", "OnTalentEvent.SwitchTalent 0",
                                                  "OnTalentEvent.AddMainTalent", "OnTalentEvent.SwitchTalent 1"}));
    EXPECT_EQ(list().GetCurMainTalent(), 2);

    // Each talent goes to its own group, whatever record carries it; a
    // talent of a group the profession lacks is dropped; the two bytes
    // before a group's count are not read.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 0, "styles": [{"main": 1, "left": 0, "suit": -1, "groups": [)"
                     R"({"talents": [[3, 2], [5, 4], [1, 1]], "lead": [9, 9]}]}]})"),
              1);
    // Talent 5, of group 3, is dropped; talent 3 goes to g2 and talent 1 to g1, though all came in
    // one record.
    EXPECT_EQ(State(), "cur=0 | 1/0/-1 g1{1:1}=1 g2{3:2}=2");

    // A current-style byte that names no style leaves none current.
    ClearEvents();
    // Only style 0 exists, so current 1 names none: the switch to 0 made while adding is followed
    // by one to -1.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 1, "styles": [{"main": 2}]})"), 1);
    EXPECT_EQ(list().GetCurTalentStyle(), -1);
    EXPECT_EQ(list().GetCurMainTalent(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTalentEvent.AddMainTalent", "OnTalentEvent.SwitchTalent 0",
                                                  "OnTalentEvent.SwitchTalent -1"}));
}

TEST_F(TalentTest, AnotherMessageReplacesTheStylesNeverAppends)
{
    ASSERT_EQ(Send97(kTwoStyles), 1);
    // A repeated message gives two styles, not four.
    ASSERT_EQ(Send97(kTwoStyles), 1);
    EXPECT_EQ(list().GetTalentStyleCnt(), 2);
    EXPECT_EQ(State(), kTwoStylesState);

    ASSERT_EQ(Send97(R"({"msg": 97, "current": 0, "styles": [{"main": 2, "left": 1, "suit": 5}]})"), 1);
    // A style without group records still shows both profession groups at 0.
    EXPECT_EQ(State(), "cur=0 | 2/1/5 g1{}=0 g2{}=0");

    // Points pending on the old styles go with them.
    list().PreAddPoint(kSide, 1);
    ASSERT_EQ(Send97(kTwoStyles), 1);
    // The pending choice went with the old styles.
    EXPECT_EQ(list().PreHasChoice(), 0);
    EXPECT_EQ(State(), kTwoStylesState);
}

TEST_F(TalentTest, MessageBeyondItsRoomChangesNothing)
{
    ASSERT_EQ(Send97(kTwoStyles), 1);
    const std::string full = R"({"main": 1, "groups": [[], [], [[1, 1]]]})";
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"three styles", R"({"msg": 97, "count": 3, "styles": [{"main": 1}, {"main": 2}]})"},
        {"255 styles", R"({"msg": 97, "count": 255, "styles": []})"},
        {"four groups in style 0", R"({"msg": 97, "styles": [{"main": 1, "count": 4}]})"},
        {"four groups in style 1", R"({"msg": 97, "styles": [{"main": 1}, {"main": 2, "count": 4}]})"},
        {"49 talents in group 2 of style 1",
         R"({"msg": 97, "styles": [{"main": 1}, {"main": 2, "groups": [[], [], {"count": 49}]}]})"},
        {"255 talents in group 0", R"({"msg": 97, "styles": [{"main": 1, "groups": [{"count": 255}]}]})"},
        {"cut by one byte", R"({"msg": 97, "styles": [)" + full + R"(], "cut": 616})"},
        {"only the used records", R"({"msg": 97, "styles": [{"main": 1}], "cut": 310})"},
        {"the id alone", R"({"msg": 97, "cut": 1})"},
    };
    // Each case follows a valid kTwoStyles, so an unchanged state shows the whole message was
    // dropped and none of it applied.
    for (const auto& c : cases) {
        ClearEvents();
        EXPECT_EQ(Send97(c.json), 1) << c.what;  // the manager takes it; the list does not
        EXPECT_EQ(State(), kTwoStylesState) << c.what;
        EXPECT_TRUE(Events().empty()) << c.what;
    }
    // Counts at the room's edge are whole.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 1, "styles": [{"main": 1, "groups": [[], [], [)" +
                     std::string(R"([1, 1],)") + std::string(R"([2, 1],)") + R"([6, 1]]]}, {"main": 2}], "extra": 3})"),
              1);
    // All three talents of the third record belong to group 1 and total 3 there.
    EXPECT_EQ(State(), "cur=1 | 1/0/-1 g1{1:1,2:1,6:1}=3 g2{}=0 | 2/0/-1 g1{}=0 g2{}=0");
}

TEST_F(TalentTest, MessageReachesTheRecordWithoutAnAvatar)
{
    // Without an avatar the message still reaches the record.
    player->NpcIndex = -1;
    ASSERT_EQ(Send97(kTwoStyles), 1);
    EXPECT_EQ(list().GetTalentStyleCnt(), 2);
    // Without a record in slot 0 the manager drops it.
    player->Id = 0;
    // Still answered 1, though the message is dropped.
    EXPECT_EQ(Send97(R"({"msg": 97, "styles": []})"), 1);
    player->Id = skilltest::kMeId;
    EXPECT_EQ(list().GetTalentStyleCnt(), 2);
}

// ---------------------------------------------------------------- adding styles

TEST_F(TalentTest, SecondStyleGetsTheFirstStylesWholePointCount)
{
    me->m_nLevel = 4;  // 1 + 2 + 4 level points
    // With no style owned, beginning a pre-add adds the first style with all 7 level points.
    list().BeginPreAdd(kMainGroup);
    EXPECT_EQ(State(), "cur=0 | 1/7/-1 g1{}=0 g2{}=0");
    list().PreAddPoint(kBase, 3);
    // Applies the pending 3 points to kBase, leaving 4.
    list().ExcPreAdd();
    me->m_nLevel = 20;
    // Drops the pre-add's request so only the next one is read.
    Sent();
    ClearEvents();

    // Asked for the main group again, the second style takes the other
    // group; the request carries what was asked for.
    list().ReqAddTalentStyle(kMainGroup);
    // The new style gets 7, the first style's 4 left plus its 3 assigned, not the 30 level 20
    // gives; it becomes current with main 2.
    EXPECT_EQ(State(), "cur=1 | 1/4/-1 g1{1:3}=3 g2{}=0 | 2/7/-1 g1{}=0 g2{}=0");
    EXPECT_EQ(Sent(), (std::vector<std::string>{R"({"request": "ReqAddTalentStlye", "main": 1})"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTalentEvent.AddMainTalent", "OnTalentEvent.SwitchTalent 1"}));
}

TEST_F(TalentTest, AddingAStyleRefusedSendsNothing)
{
    const struct {
        const char* what;
        int32_t styles;  // styles owned first
        int32_t level;
        int32_t money;
        int32_t main;
        bool avatar;
    } cases[] = {
        {"first style below its level", 0, 9, 1000, kMainGroup, true},
        {"first style for a group of another profession", 0, 30, 1000, 3, true},
        {"first style for group 0", 0, 30, 1000, 0, true},
        {"first style without an avatar", 0, 30, 1000, kMainGroup, false},
        {"second style below its level", 1, 19, 1000, kSecondGroup, true},
        {"second style short of money", 1, 30, 999, kSecondGroup, true},
        {"a third style", 2, 30, 1000, kSecondGroup, true},
    };
    for (const auto& c : cases) {
        player->NpcIndex = me->m_nIndex;
        // The count field sets how many of the two styles the message keeps: 0, 1 or 2.
        ASSERT_EQ(Send97(R"({"msg": 97, "styles": [{"main": 1}, {"main": 2}], "count": )" +
                         std::to_string(c.styles) + "}"),
                  1);
        me->m_nLevel = c.level;
        player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, c.money);
        if (!c.avatar)
            player->NpcIndex = -1;
        // Cleared so any request or event a refusal produced would show.
        connection.frames.clear();
        ClearEvents();
        list().ReqAddTalentStyle(c.main);
        EXPECT_EQ(list().GetTalentStyleCnt(), c.styles) << c.what;
        EXPECT_TRUE(connection.frames.empty()) << c.what;
        EXPECT_TRUE(Events().empty()) << c.what;
    }
    // At the thresholds both styles are added.
    player->NpcIndex = me->m_nIndex;
    ASSERT_EQ(Send97(R"({"msg": 97, "styles": []})"), 1);
    // Level 10 is the first style's edge; it opens for group 2 with 15 + 5 = 20 points.
    me->m_nLevel = 10;
    list().ReqAddTalentStyle(kSecondGroup);
    me->m_nLevel = 20;
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 1000);
    // Level 20 and 1,000 money are the second's edges; asked for group 2 again, it takes group 1
    // and copies the 20.
    list().ReqAddTalentStyle(kSecondGroup);
    EXPECT_EQ(State(), "cur=1 | 2/20/-1 g1{}=0 g2{}=0 | 1/20/-1 g1{}=0 g2{}=0");
    // Added locally, a third style is not made either.
    list().DoAddTalentStyle(kMainGroup);
    EXPECT_EQ(list().GetTalentStyleCnt(), 2);
}

TEST_F(TalentTest, LevelPointsAndGroupIds)
{
    const struct {
        int32_t level;
        int32_t points;
    } cases[] = {{1, 0}, {0, 0}, {-5, 0}, {2, 1}, {3, 3}, {5, 15}, {40, 15 + 35}, {43, 15 + 36 - 2}};
    for (const auto& c : cases) {
        me->m_nLevel = c.level;
        EXPECT_EQ(list().CalcCurLvPoints(), c.points) << "level " << c.level;  // a missing row reads -1
    }
    me->m_nLevel = 5;
    me->m_nProfession = 1;  // no level table, no profession row
    EXPECT_EQ(list().CalcCurLvPoints(), 0);
    EXPECT_EQ(list().GetTalentGroupId(0), 0);
    me->m_nProfession = 0;
    // Without an avatar the level cannot be read and the points are 0.
    player->NpcIndex = -1;
    EXPECT_EQ(list().CalcCurLvPoints(), 0);
    player->NpcIndex = me->m_nIndex;

    EXPECT_EQ(list().GetTalentGroupCnt(), 2);
    EXPECT_EQ(list().GetTalentGroupId(0), kMainGroup);
    EXPECT_EQ(list().GetTalentGroupId(1), kSecondGroup);
    EXPECT_EQ(list().GetTalentGroupId(2), 0);
    // Series 1 has no profession row, so no group id.
    player->Attr[kAttrSeries] = 1;
    EXPECT_EQ(list().GetTalentGroupId(0), 0);
}

// ---------------------------------------------------------------- point rules

TEST_F(TalentTest, PreCanAddPoint)
{
    // One style, main 1 with 10 left, g1 holding kBase at 1 and g2 holding kSide at its maximum 5.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 0, "styles": [)"
                     R"({"main": 1, "left": 10, "groups": [[[1, 1]], [[3, 5]]]}]})"),
              1);
    // Skill 7 at level 2 meets kSkilled's condition.
    ASSERT_EQ(me->m_skills.AddSkill(7, 2), 1);
    auto check = [&](std::initializer_list<RuleCase> cases) { ExpectRule(&STalentList::PreCanAddPoint, cases); };
    // Each check reads the current style only; kSideDeep also needs the main group to hold the 3
    // points of player_talent_maintalent_p.
    check({
        {"a talent with room", kBase, 1},
        {"below the group's points", kDeep, 0},
        {"needs a skill the avatar owns", kSkilled, 1},
        {"a group the style lacks", kForeign, 0},
        {"no row", 99, 0},
        {"a secondary talent while the main group holds 1 of 3", kSideDeep, 0},
    });
    list().DoAddPoint(0, kBase, 1);  // kBase 2: group 1 holds 2
    check({
        {"group and condition met", kDeep, 1},
        {"the group's points not met", kTop, 0},
    });
    list().DoAddPoint(0, kSingle, 1);  // group 1 holds 3
    check({
        {"a one-point talent held", kSingle, 0},
        {"a secondary talent at its maximum", kSide, 0},
        {"a secondary talent once the main group holds 3", kSideDeep, 1},
    });
    list().DoAddPoint(0, kBase, -1);  // kBase 1: below kDeep's condition, group 1 still at 2
    check({{"a condition talent below its level", kDeep, 0}});
    me->m_skills.RemoveSkill(7);
    check({{"the skill is gone", kSkilled, 0}});
    list().DoAddPoint(0, kSide, -5);  // condition talent kSide at 0
    check({{"a condition talent at 0 points", kSideDeep, 0}});
    // Drains the style's left points to 0.
    list().AddTalentRes(-list().GetTalentLeftPoint(0));
    check({{"no points left", kBase, 0}});
    list().DoSwitchStyle(-1);
    // The resource lands, but with no current style kBase stays refused.
    list().AddTalentRes(5);
    check({{"no current style", kBase, 0}});
    // Index 3 lies past the only style.
    list().DoSwitchStyle(3);
    check({{"a current style that names none", kBase, 0}});
}

TEST_F(TalentTest, PreCanRmvPoint)
{
    auto check = [&](std::initializer_list<RuleCase> cases) { ExpectRule(&STalentList::PreCanRmvPoint, cases); };
    // One style, main 1, 20 left, nothing assigned.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 0, "styles": [{"main": 1, "left": 20}]})"), 1);
    list().PreAddPoint(kBase, 2);
    list().PreAddPoint(kDeep, 1);  // needs 2 points in the group and kBase at 2
    // A point cannot go while a later pending talent's condition needs it: kDeep wants group 1 at
    // 2 and kBase at 2.
    check({
        {"the group condition of a later pending talent", kBase, 0},
        {"the last pending talent", kDeep, 1},
        {"a talent never pre-added", kSide, 0},
        {"no row", 99, 0},
    });
    list().PreRmvPoint(kDeep, 1);  // kDeep back at 0, still listed
    check({
        {"its dependant taken back", kBase, 1},
        {"a pending entry at 0", kDeep, 0},
    });

    // Two points held before the pre-add meet kDeep's group condition;
    // then kBase's own level decides.
    const std::string held = R"({"msg": 97, "current": 0, "styles": [{"main": MAIN, "left": 20, )"
                             R"("groups": [[[6, 1], [7, 1]]]}]})";
    // With main 1, kSingle and kTop hold 1 each, so group 1 has 2 before any pre-add.
    ASSERT_EQ(Send97(std::string(held).replace(held.find("MAIN"), 4, "1")), 1);
    list().PreAddPoint(kBase, 2);
    list().PreAddPoint(kDeep, 1);
    // The held points meet the group condition, but kBase at 2 is exactly kDeep's level, so it
    // cannot drop.
    check({{"below the level a pending talent's condition asks", kBase, 0}});
    list().PreAddPoint(kBase, 1);
    // At 3 one point is spare.
    check({{"a point above that level", kBase, 1}});
    // Without a main talent the points held before do not count.
    ASSERT_EQ(Send97(std::string(held).replace(held.find("MAIN"), 4, "0")), 1);
    list().PreAddPoint(kBase, 3);
    list().PreAddPoint(kDeep, 1);
    check({{"a style without a main talent", kBase, 0}});
    // With no current style nothing is removable.
    list().DoSwitchStyle(-1);
    check({{"no current style", kDeep, 0}});
}

// ---------------------------------------------------------------- pre-add and its request

TEST_F(TalentTest, PreAddRequestIsByteExact)
{
    // Current style 1, main 1, 20 left; style 0 is not touched.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 1, "styles": [{"main": 1}, {"main": 1, "left": 20}]})"), 1);
    list().PreAddPoint(kBase, 2);
    list().PreAddPoint(kSide, 1);
    // More points for a pending talent merge into its entry, kBase now 3.
    list().PreAddPoint(kBase, 1);
    list().PreRmvPoint(kSide, 1);  // an entry back at 0 is still sent
    list().PreAddPoint(kSingle, 1);
    EXPECT_EQ(list().PreHasChoice(), 1);
    // 20 - 3 - 0 - 1 = 16 left; kSide shows at 0 in g2.
    EXPECT_EQ(State(), "cur=1 | 1/0/-1 g1{}=0 g2{}=0 | 1/16/-1 g1{1:3,6:1}=4 g2{3:0}=0");
    // Sends the request and clears the choice.
    list().ExcPreAdd();
    // Sent once more with nothing pending.
    list().ExcPreAdd();
    EXPECT_EQ(list().PreHasChoice(), 0);
    // The points stay applied.
    EXPECT_EQ(State(), "cur=1 | 1/0/-1 g1{}=0 g2{}=0 | 1/16/-1 g1{1:3,6:1}=4 g2{3:0}=0");

    // The peer encodes the expected requests; the frames must match them byte for byte, then Sent
    // decodes the same frames back and clears them.
    const std::vector<std::string> expected = PeerLines(
        "encode", {R"({"request": "ReqPreAdd", "style": 1, "entries": [[1, 3], [3, 0], [6, 1]]})",
                   R"({"request": "ReqPreAdd", "style": 1, "entries": []})"});
    ASSERT_EQ(connection.frames.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(zktest::ToHex(connection.frames[i]), expected[i]) << i;
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          R"({"request": "ReqPreAdd", "style": 1, "entries": [[1, 3], [3, 0], [6, 1]]})",
                          R"({"request": "ReqPreAdd", "style": 1, "entries": []})"}));
}

TEST_F(TalentTest, PreAddTooLongForOneRequestIsNotSentInPart)
{
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 0, "styles": [{"main": 1, "left": 20}]})"), 1);
    // Talents without a row change no group but are still listed.
    for (int32_t talent = 1000; talent < 1400; ++talent)
        list().PreAddPoint(talent, 1);
    // 400 pending entries do not fit one request: nothing is sent, the choice is dropped and the
    // style keeps its 20 left points.
    list().ExcPreAdd();
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_EQ(list().PreHasChoice(), 0);
    EXPECT_EQ(State(), "cur=0 | 1/20/-1 g1{}=0 g2{}=0");
}

TEST_F(TalentTest, CancelPreAddUndoesOnlyPendingPoints)
{
    // Style 0, main 1, 5 left, kBase at 1.
    ASSERT_EQ(Send97(R"({"msg": 97, "current": 0, "styles": [{"main": 1, "left": 5, "groups": [[[1, 1]]]}]})"), 1);
    list().PreAddPoint(kBase, 2);
    list().PreAddPoint(kSide, 1);
    list().DoAddPoint(7, kSingle, 1);  // not pending
    // Cancel hands kBase's 2 and kSide's 1 back, keeps kSide listed at 0 and keeps kSingle's
    // direct point: 5 - 1 = 4 left.
    list().CancelPreAdd();
    EXPECT_EQ(State(), "cur=0 | 1/4/-1 g1{1:1,6:1}=2 g2{3:0}=0");
    EXPECT_EQ(list().PreHasChoice(), 0);
    // Beginning a pre-add cancels the previous one; with a style owned it
    // adds none.
    list().PreAddPoint(kBase, 1);
    list().BeginPreAdd(kSecondGroup);
    EXPECT_EQ(State(), "cur=0 | 1/4/-1 g1{1:1,6:1}=2 g2{3:0}=0");
    // Removing what was never pre-added does nothing.
    list().PreRmvPoint(kSingle, 1);
    EXPECT_EQ(State(), "cur=0 | 1/4/-1 g1{1:1,6:1}=2 g2{3:0}=0");
}

TEST_F(TalentTest, ClearAndResourceKeepThePointTotal)
{
    ASSERT_EQ(Send97(kTwoStyles), 1);
    ClearEvents();
    // Clearing style 0 returns its 4 + 2 assigned points to its 4 left, giving 10, and keeps the
    // suit; indexes 2 and -1 are ignored, so one event only.
    list().ClearTalentStyle(0);
    list().ClearTalentStyle(2);
    list().ClearTalentStyle(-1);
    // The resource goes to every style: 10 + 3 = 13 and 9 + 3 = 12.
    list().AddTalentRes(3);
    EXPECT_EQ(State(), "cur=1 | 1/13/2 g1{}=0 g2{}=0 | 2/12/-1 g1{}=0 g2{3:1}=1");
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTalentEvent.OnClearTalentSucess 0", "OnTalentEvent.AddRes 3"}));
}

TEST_F(TalentTest, SuitsAndOutOfRangeQueries)
{
    ASSERT_EQ(Send97(kTwoStyles), 1);
    ClearEvents();
    // Style 2 is out of range: only style 1's save raises an event.
    list().SaveSuitByTalent(1, 6);
    list().SaveSuitByTalent(2, 6);
    // Request only: style 0's local suit stays 2, and the -1 request is not sent.
    list().ReqSaveSuitByTalent(0, 3);
    list().ReqSaveSuitByTalent(-1, 3);
    EXPECT_EQ(list().GetSuitByTalent(1), 6);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTalentEvent.OnSaveSuitTalentSuc 1 6"}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{R"({"request": "ReqSaveSBT", "style": 0, "suit": 3})"}));

    // Out-of-range styles read 0, or -1 for the suit.
    for (int32_t style : {-1, 2}) {
        EXPECT_EQ(list().GetSuitByTalent(style), -1);
        EXPECT_EQ(list().GetTalentLeftPoint(style), 0);
        EXPECT_EQ(list().GetTalentGroupArranged(style, kMainGroup), 0);
        EXPECT_EQ(list().GetTalentP(style, kBase), 0);
        EXPECT_EQ(list().GetMainTalent(style), 0);
    }
    // Style 0's group 1 holds kBase 3 + kDeep 1 = 4.
    EXPECT_EQ(list().GetTalentGroupArranged(0, kMainGroup), 4);
    EXPECT_EQ(list().GetTalentGroupArranged(0, 3), 0);
    EXPECT_EQ(list().GetTalentP(0, kBase), 3);
    EXPECT_EQ(list().GetTalentP(0, kSingle), 0);
    EXPECT_EQ(list().GetTalentP(0, kForeign), 0);

    // A released record is no live player: nothing is saved or sent.
    player->Id = 0;
    list().SaveSuitByTalent(0, 9);
    list().ReqSaveSuitByTalent(0, 9);
    player->Id = skilltest::kMeId;
    // The suit from the message, 2, survives.
    EXPECT_EQ(list().GetSuitByTalent(0), 2);
    EXPECT_TRUE(connection.frames.empty());
}

// ---------------------------------------------------------------- switching and its cooldown

TEST_F(TalentTest, SwitchInACooldownMapStartsTheCooldownOnServerTime)
{
    // Standing in the cooldown map makes a switch need the cooldown.
    StandIn(kCdMap);
    ASSERT_EQ(Send97(kTwoStyles), 1);
    ClearEvents();
    EXPECT_EQ(list().CanNeedCDSwtTalent(), 1);
    // The switch applies locally at once, sends its request and sets the end to kNow + 600 on the
    // server clock.
    list().ReqSwitchTalentStyle(0);
    EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + kCdSeconds));
    EXPECT_EQ(list().GetSwitchCDTime(), kCdSeconds);
    EXPECT_EQ(list().GetCurTalentStyle(), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{R"({"request": "ReqSwtchTalentStlye", "style": 0})"}));

    // One second before the end the switch is refused with the message.
    SetServerTime(kNow + kCdSeconds - 1);
    // The remaining time follows the server clock, not the local one.
    EXPECT_EQ(list().GetSwitchCDTime(), 1);
    ClearEvents();
    list().ReqSwitchTalentStyle(1);
    EXPECT_EQ(list().GetCurTalentStyle(), 0);
    EXPECT_TRUE(connection.frames.empty());
    // The cooldown string reaches the player as a runtime message; nothing is sent or switched.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnPlayerEvent.RuntimeMessage talent cooling down 2000 0"}));

    // At the end it goes through and starts again; -1 sends and switches nothing.
    SetServerTime(kNow + kCdSeconds);
    EXPECT_EQ(list().GetSwitchCDTime(), 0);
    // Exactly at the end the cooldown is over: -1 is sent, nothing switches and the end moves to
    // kNow + 600 + 600.
    list().ReqSwitchTalentStyle(-1);
    EXPECT_EQ(list().GetCurTalentStyle(), 0);
    EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + 2 * kCdSeconds));
    // An index beyond the styles is sent as given.
    SetServerTime(kNow + 3 * kCdSeconds);
    // At kNow + 1800 the cooldown has passed; 5 goes out unchanged though no style 5 exists.
    list().ReqSwitchTalentStyle(5);
    EXPECT_EQ(list().GetCurTalentStyle(), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{R"({"request": "ReqSwtchTalentStlye", "style": -1})",
                                                R"({"request": "ReqSwtchTalentStlye", "style": 5})"}));
}

TEST_F(TalentTest, SwitchElsewhereIsFreeAndEnteringAFreeMapEndsTheCooldown)
{
    ASSERT_EQ(Send97(kTwoStyles), 1);
    // A cooldown still running 100 s past kNow.
    player->GetTask().SetTaskVal(static_cast<int32_t>(kNow + 100), kTalentSwitchCdTask);
    // The first pass stays where the setup left the avatar, the second stands in the free map;
    // neither needs the cooldown, so both switches go through and the end stays.
    for (int32_t mapId : {0, kFreeMap}) {
        if (mapId != 0)
            StandIn(mapId);
        EXPECT_EQ(list().CanNeedCDSwtTalent(), 0) << mapId;
        list().ReqSwitchTalentStyle(mapId == 0 ? 0 : 1);
        EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + 100)) << mapId;
    }
    EXPECT_EQ(list().GetCurTalentStyle(), 1);
    EXPECT_EQ(Sent().size(), 2u);

    // Entering a map: a free map clears the cooldown, a cooldown map or no
    // map keeps it.
    ClearEvents();
    // With no map the end stays.
    STalentWorldPort()->RefreshSwitchTalentCD(me, nullptr);
    EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + 100));
    StandIn(kCdMap);
    me->OnEnterMap();
    EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + 100));
    StandIn(kFreeMap);
    me->OnEnterMap();
    EXPECT_EQ(CdEnd(), 0);
    // The clearing is the first event, a task value change to 0.
    EXPECT_EQ(Events().front(), "OnTaskEvent.OnTaskValChg 54 0");
}

TEST_F(TalentTest, SendTalentOpResult)
{
    ASSERT_EQ(Send97(kTwoStyles), 1);
    ClearEvents();
    // A nonzero first argument changes nothing and raises no event.
    list().SendTalentOpResult(1, 0, 30);
    EXPECT_EQ(list().GetCurTalentStyle(), 1);
    EXPECT_TRUE(Events().empty());

    // With 0 it switches to style 0 and sets the end 30 s past kNow.
    list().SendTalentOpResult(0, 0, 30);
    EXPECT_EQ(list().GetCurTalentStyle(), 0);
    EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + 30));

    ClearEvents();
    // With the other arguments at their defaults it switches to -1, keeps the end and shows the
    // cooldown message.
    list().SendTalentOpResult(0);
    EXPECT_EQ(list().GetCurTalentStyle(), -1);
    EXPECT_EQ(list().GetCurMainTalent(), 0);
    EXPECT_EQ(CdEnd(), static_cast<int32_t>(kNow + 30));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTalentEvent.SwitchTalent -1",
                                                  "OnPlayerEvent.RuntimeMessage talent cooling down 2000 0"}));
    // A style index the list does not hold is kept but names no style.
    list().SendTalentOpResult(0, 7);
    EXPECT_EQ(list().GetCurTalentStyle(), 7);
    EXPECT_EQ(list().GetCurMainTalent(), 0);
    // The current index names no style, so the point lands nowhere.
    list().DoAddPoint(0, kBase, 1);
    EXPECT_EQ(State(), "cur=7" + kTwoStylesState.substr(5));
}

// ---------------------------------------------------------------- the cast check's main talent

TEST_F(TalentTest, TheMainTalentReachesTheCastCheckAndThePlayerControl)
{
    // Before any message there is no style, so the cast check and the player control both read
    // main talent 0.
    SWorldCtrlNpcs control;
    int32_t talent = -1;
    EXPECT_TRUE(SSkillGetMainTalent(me, &talent));
    EXPECT_EQ(talent, 0);
    EXPECT_EQ(control.GetCurMainTalent(), 0);
    ASSERT_EQ(Send97(kTwoStyles), 1);
    // After kTwoStyles the current style 1 gives main 2.
    EXPECT_TRUE(SSkillGetMainTalent(me, &talent));
    EXPECT_EQ(talent, 2);
    EXPECT_EQ(control.GetCurMainTalent(), 2);
    // An NPC other than the own avatar gets no answer.
    EXPECT_FALSE(SSkillGetMainTalent(other, &talent));
}

} // namespace
