/*
 * Feeds peer messages with id 128 through the fixture and checks the script events the team
 * manager raises for each search result. It also covers the local lookups: players in view with
 * their talent name, destinations chosen from the map, instance-choice, task and task-series
 * tables for a level, the recommended instance, instance map iteration, the random-instance
 * request and the search requests. Entries and Repeat build long JSON lists and expected texts for
 * the limit cases. TeamDestTest fills the world tables in SetUp for each test, and a case that
 * adds rows removes them again.
 */
#include <functional>

#include "tests/logic/social/team_fixture.h"

namespace teamtest {
namespace {

// n entries of a list as JSON objects made by `entry`(k).
std::string Entries(int n, const std::function<std::string(int)>& entry)
{
    // Entries are joined with ", " inside brackets, so n = 0 gives "[]" and n = 2 with an entry of
    // "{}" gives "[{}, {}]".
    std::string s = "[";
    for (int k = 0; k < n; ++k)
        s += (k != 0 ? ", " : "") + entry(k);
    return s + "]";
}

std::string Repeat(const std::string& item, int n)
{
    // Items are separated by single spaces with none before the first, matching how a list of
    // records is printed; Repeat("a", 3) is "a a a".
    std::string s;
    for (int k = 0; k < n; ++k)
        s += (k != 0 ? " " : "") + item;
    return s;
}

// One incoming message and the events it should raise, compared in order.
struct ResultCase {
    const char* name;
    std::string json;
    Lines events;
};

// The result messages reach the scripts as tables of records; entries past
// the limits are dropped, captains come first.
TEST_F(TeamTest, SearchResultsReachTheScripts)
{
    // Printed as team/type/desc/current, so this entry reads team44/-1/cave/3; its id and level do
    // not appear in that text.
    const std::string team7 = R"({"type": -1, "id": 5, "level": 9, "desc": "cave", "team": 44, "current": 3})";
    // Limits traced here: 104 teams keep 32, 31 detail members keep 30, 11 players keep 10 and 31
    // member ids keep 30. In detail and member-id lists slot 1 is the captain, a kind 2 entry,
    // shown as "-" when there is none. With two captains the later one takes the slot, giving
    // [id3* id1]. Task-team ids and floors above 2^31 come through unchanged.
    const ResultCase cases[] = {
        {"teams", R"({"msg": 128, "sub": 7, "a": 2, "b": 1, "teams": [)" + team7 + "]}",
         {"OnTeamEvent.OnSearchRet 2 1 [team44/-1/cave/3]"}},
        {"104 teams keep 32",
         R"({"msg": 128, "sub": 7, "teams": )" + Entries(104, [&](int) { return team7; }) + "}",
         {"OnTeamEvent.OnSearchRet 0 0 [" + Repeat("team44/-1/cave/3", 32) + "]"}},
        {"a cut entry is not read", R"({"msg": 128, "sub": 7, "teams": [)" + team7 + ", " + team7 + R"(], "cut": 158})",
         {"OnTeamEvent.OnSearchRet 0 0 [team44/-1/cave/3]"}},
        {"team detail with the captain second", R"({"msg": 128, "sub": 8, "c": 6, "members": [
             {"name": "Ann", "level": 3, "prof": 1}, {"name": "Bo", "level": 4, "prof": 2, "kind": 2}]})",
         {"OnTeamEvent.OnSearchDetailRet 6 [Bo/4/2* Ann/3/1]"}},
        {"team detail without a captain leaves slot 1 empty",
         R"({"msg": 128, "sub": 8, "members": [{"name": "Ann"}]})",
         {"OnTeamEvent.OnSearchDetailRet 0 [- Ann/0/0]"}},
        {"31 detail entries keep 30",
         R"({"msg": 128, "sub": 8, "members": )" +
             Entries(31, [](int k) { return R"({"name": "m)" + std::to_string(k) + R"("})"; }) + "}",
         {"OnTeamEvent.OnSearchDetailRet 0 [- " +
          [] {
              // Names m0 to m29, each with level 0 and profession 0 because the entries carry only
              // names; m30 is dropped.
              std::string s;
              for (int k = 0; k < 30; ++k)
                  s += (k != 0 ? " m" : "m") + std::to_string(k) + "/0/0";
              return s;
          }() +
          "]"}},
        {"11 players keep 10",
         R"({"msg": 128, "sub": 9, "a": 1, "b": 15, "players": )" +
             Entries(11, [](int k) { return R"({"name": "P", "social": "S", "id": )" + std::to_string(k) + "}"; }) +
             "}",
         {"OnTeamEvent.OnSearchPlayerRet 1 15 [P#0/S P#1/S P#2/S P#3/S P#4/S P#5/S P#6/S P#7/S P#8/S P#9/S]"}},
        {"member ids, the last captain in slot 1",
         R"({"msg": 128, "sub": 10, "entries": [{"id": 1}, {"id": 2, "kind": 2}, {"id": 3, "kind": 2}]})",
         {"OnTeamEvent.OnSearchTeamMemInfo [id3* id1]"}},
        {"31 member ids keep 30",
         R"({"msg": 128, "sub": 10, "entries": )" +
             Entries(31, [](int k) { return R"({"id": )" + std::to_string(k + 1) + "}"; }) + "}",
         {"OnTeamEvent.OnSearchTeamMemInfo [- " + [] {
              // Ids 1 to 30 follow the empty captain slot; id 31 is dropped.
              std::string s;
              for (int k = 1; k <= 30; ++k)
                  s += (k != 1 ? " id" : "id") + std::to_string(k);
              return s;
          }() + "]"}},
        {"teams of a task as tables",
         R"({"msg": 128, "sub": 11, "teams": [{"id": 4000000000, "captain": "Ann", "name": "Red", "level": 50,
             "members": 3, "floor": 3000000000}]})",
         {"OnTaskEvent.OnSpcTeamSearchRet [[CapFloor=3000000000 CapLv=50 CapName=Ann MembCnt=3 TeamId=4000000000 "
          "TeamName=Red]]"}},
        {"count 255 with a short body reads the entries there are",
         R"({"msg": 128, "sub": 11, "count": 255, "teams": [{"id": 1}, {"id": 2}], "cut": 150})",
         {"OnTaskEvent.OnSpcTeamSearchRet [[CapFloor=0 CapLv=0 CapName= MembCnt=0 TeamId=1 TeamName=]]"}},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Apply returns the events raised by that one message, so each case is judged only on its
        // own output.
        EXPECT_EQ(Apply(Peer1(c.json)), c.events);
    }
}

// A sub-id shorter than its fixed layout is dropped whole: nothing changes
// and the scripts hear nothing.
TEST_F(TeamTest, ShortMessagesAreDroppedWhole)
{
    JoinTeam();
    // Each message with a byte length shorter than its encoding; the body is cut there and must be
    // refused whole.
    const struct {
        const char* json;
        int cut;
    } cases[] = {
        {R"({"msg": 128, "sub": 0, "member": {"id": 60, "name": "Cy"}})", 27},
        {R"({"msg": 128, "sub": 1, "team": 901})", 9},
        {R"({"msg": 128, "sub": 2, "id": 50, "level": 9})", 36},
        {R"({"msg": 128, "sub": 3, "item": 1})", 478},
        {R"({"msg": 128, "sub": 4, "item": 1})", 6},
        {R"({"msg": 128, "sub": 5, "id": 90, "group": 0})", 6},
        {R"({"msg": 128, "sub": 6, "desc": "x"})", 74},
        {R"({"msg": 128, "sub": 7})", 2},
        {R"({"msg": 128, "sub": 8})", 70},
        {R"({"msg": 128, "sub": 9})", 2},
        {R"({"msg": 128, "sub": 10})", 6},
        {R"({"msg": 128, "sub": 11})", 2},
        {R"({"msg": 128, "sub": 0, "member": {"id": 60}})", 1},
    };
    // The level is read before the cuts so the checks at the end can show that no partly read
    // message changed a member.
    const int32_t levelBefore = team->FindTeamMembByID(50)->Level;
    // Clearing the team id lets the last check prove that no cut snapshot wrote one.
    player.teamId = 0;
    for (const auto& c : cases) {
        Bytes m = Peer1(c.json);
        // Guards the table itself: a cut at or past the message's length would test nothing.
        ASSERT_GT(m.size(), static_cast<size_t>(c.cut)) << c.json;
        m.resize(static_cast<size_t>(c.cut));
        // Starting from -1 shows that Apply writes the answer; every refused message answers 0.
        int answer = -1;
        EXPECT_EQ(Apply(m, &answer), Lines{}) << c.json;
        EXPECT_EQ(answer, 0) << c.json;
    }
    // The joined team's three members, member 50's level and member 90's group 1 are all unchanged
    // after every cut.
    EXPECT_EQ(team->GetMembNum(), 3);
    EXPECT_EQ(team->FindTeamMembByID(50)->Level, levelBefore);
    EXPECT_EQ(team->FindTeamMembByID(90)->GroupIdx, 1);
    EXPECT_EQ(player.teamId, 0) << "the cut snapshot set no team id";
    // Sub-ids past 11 have no handler.
    for (int sub : {12, 200, 255})
        EXPECT_EQ(SendExact(*team, Bytes{128, static_cast<uint8_t>(sub), 1, 2, 3}), 0);
}

// ---------------------------------------------------------------- players in view

TEST_F(TeamTest, PlayersInViewAndTheirTalent)
{
    // Talent group 2's name has 300 characters, and the stored talent is cut to 255 as checked
    // below. Bo has no main talent group and gets "no talent".
    world.tables[ETeamTable::TalentGroup] = {{1, std::string("Fire")}, {2, std::string(300, 't')}};
    STeamAvatarFacts a = Avatar(5, "Ann", 7);
    a.mainTalentGroup = 1;
    STeamAvatarFacts b = Avatar(6, "Bo", 8);
    STeamAvatarFacts c = Avatar(8, "Cy", 9);
    c.mainTalentGroup = 2;
    world.inView = {{5, a}, {6, b}, {8, c}};
    ASSERT_EQ(team->SearchClientPlayerLs(), 3);
    // The search copies what it finds, so the results stay readable after the view is emptied.
    world.inView.clear();  // the list keeps what it collected
    const SClientPlayerSearchRet* r = team->GetClientPlayerRet(0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->Name, "Ann");
    EXPECT_EQ(r->Id, 5u);
    EXPECT_EQ(r->Lv, 7);
    EXPECT_EQ(r->X, 105);
    EXPECT_STREQ(r->MainTalent, "Fire");
    EXPECT_STREQ(r->Social, "");
    EXPECT_STREQ(team->GetClientPlayerRet(1)->MainTalent, "no talent");
    EXPECT_EQ(std::string(team->GetClientPlayerRet(2)->MainTalent), std::string(255, 't'));
    // Index 3 is one past the three results and -1 is below them; both give null.
    EXPECT_EQ(team->GetClientPlayerRet(3), nullptr);
    EXPECT_EQ(team->GetClientPlayerRet(-1), nullptr);
    // Without a local player the search finds nothing, and the results of the earlier search are
    // gone as well.
    world.local.reset();
    EXPECT_EQ(team->SearchClientPlayerLs(), 0);
    EXPECT_EQ(team->GetClientPlayerRet(0), nullptr);
}

// ---------------------------------------------------------------- destinations

// Map template rows: id, name, then minimum levels at 13 to 15 and required
// counts at 19 to 21.
Row MapRow(int32_t id, const std::string& name, std::array<int32_t, 3> minLv, std::array<int32_t, 3> need = {1, 1, 1})
{
    // 22 columns so that index 21 exists. MapRow(101, "Near", {0, 26, 40}) sets difficulty minima
    // 0, 26 and 40 with counts 1, 1 and 1.
    Row r(22);
    r[0] = id;
    r[1] = name;
    for (int d = 0; d < 3; ++d) {
        r[13 + d] = minLv[d];
        r[19 + d] = need[d];
    }
    return r;
}

// An instance-choice row with a group name and its maps at 5 + 14 k.
Row ChoiceRow(const std::string& group, std::vector<int32_t> maps)
{
    // Column 4 holds the map count and each map id sits 14 columns after the previous one. Two
    // maps make a row of 33 cells, with the ids at 5 and 19.
    Row r(5 + 14 * maps.size());
    r[1] = group;
    r[4] = static_cast<int32_t>(maps.size());
    for (size_t k = 0; k < maps.size(); ++k)
        r[5 + 14 * k] = maps[k];
    return r;
}

class TeamDestTest : public TeamTest {
protected:
    void SetUp() override
    {
        TeamTest::SetUp();
        // Hero's level is the base data's; the team's average wins when set.
        world.tables[ETeamTable::MapTemplate] = {
            MapRow(101, "Near", {0, 26, 40}),  // lowest 26: 4 below 30
            MapRow(102, "Far", {25, 0, 0}),    // lowest 25: 5 below 30
            MapRow(103, "Zero", {0, 0, 0}),    // never offered
            MapRow(104, "High", {31, 35, 40}), // above the level
        };
        // "Odd" holds a map with only zero minima, a high map and 999, which has no template row;
        // "Empty" has no maps.
        world.tables[ETeamTable::InstanceChoice] = {ChoiceRow("Caves", {101, 102}), ChoiceRow("Odd", {103, 104, 999}),
                                                    ChoiceRow("Empty", {})};
        world.tables[ETeamTable::Task] = {{1, std::string("Hunt")}, {2, std::string("Fish")}};
        // Series rows are found by position: only row 18 carries an id and name, 19 "Arena", and
        // the other eighteen are blank.
        std::vector<Row> series(19, Row{0, std::string("")});
        series[18] = {19, std::string("Arena")};
        world.tables[ETeamTable::TaskSeries] = series;
        // Only tasks 2 and 1 become destinations, in that order; the 0 and the repeated 1 add
        // nothing, as the list of five below shows.
        world.activityTasks = {2, 1, 0, 1};
    }
    // Prints each destination as type:id:desc:group:recommended and stops at the first null, so
    // the check also requires indices to run densely from 0.
    std::string Dests()
    {
        std::string s;
        for (int32_t i = 0; SClientTeamDest* d = team->GetTeamDestByIdx(i); ++i)
            s += (i != 0 ? " " : "") + std::to_string(d->DestType) + ":" + std::to_string(d->DestId) + ":" +
                 d->DestDesc + ":" + d->DestGroup + ":" + std::to_string(d->Recommanded);
        return s;
    }
};

TEST_F(TeamDestTest, DestinationsForTheTeamsLevel)
{
    // No team: the average is 0 and the player's level counts.
    player.level = 30;
    me->NpcIndex = 0;  // the avatar's slot: the level comes from the world
    team->AverageLevel = 0;
    ASSERT_EQ(me->GetLevel(), 30);
    // At level 30, map 101's lowest non-zero minimum of 26 and map 102's of 25 both qualify. 103
    // has only zeros and 104 starts at 31, so neither is offered. 101, four levels below the
    // player, is the one marked.
    EXPECT_EQ(team->RefreshTeamDestLs(), 5);
    EXPECT_EQ(Dests(), "0:101:Near:Caves:1 0:102:Far:Caves:0 1:2:Fish::0 1:1:Hunt::0 2:19:Arena::0");
    EXPECT_EQ(team->GetTeamDestByIdx(5), nullptr);
    EXPECT_EQ(team->GetTeamDestByIdx(-1), nullptr);
}

TEST_F(TeamDestTest, TheTeamsAverageLevelWins)
{
    // At 36, map 104's minimum of 31 is reached and it joins the list. No map is marked at this
    // level.
    team->AverageLevel = 36;
    EXPECT_EQ(team->RefreshTeamDestLs(), 6);
    EXPECT_EQ(Dests(), "0:101:Near:Caves:0 0:102:Far:Caves:0 0:104:High:Odd:0 1:2:Fish::0 1:1:Hunt::0 2:19:Arena::0");
    // With the series table removed and no activity tasks, level 1 leaves only 2:19, whose name is
    // now empty.
    world.tables.erase(ETeamTable::TaskSeries);
    world.activityTasks.clear();
    team->AverageLevel = 1;
    EXPECT_EQ(team->RefreshTeamDestLs(), 1);
    EXPECT_EQ(Dests(), "2:19:::0");
}

TEST_F(TeamDestTest, DestinationTexts)
{
    struct Case {
        int32_t type;
        int32_t id;
        int32_t difficulty;
        const char* text;
    };
    // A name containing %s comes back as plain text, 100%s(Lv1), not used as a format.
    world.tables[ETeamTable::MapTemplate].push_back(MapRow(105, "100%s", {1, 1, 1}));
    // Difficulties 0 to 2 add "(LvN)" to the map name, while 3 and -1 give the bare name. Unknown
    // ids, type 2 with id 0, and type 3 all give an empty string.
    for (const Case& c : {Case{0, 101, 2, "Near(Lv2)"}, Case{0, 101, 0, "Near(Lv0)"}, Case{0, 101, 3, "Near"},
                          Case{0, 101, -1, "Near"}, Case{0, 105, 1, "100%s(Lv1)"}, Case{0, 999, 1, ""},
                          Case{1, 2, 0, "Fish"}, Case{1, 3, 0, ""}, Case{2, 19, 0, "Arena"}, Case{2, 20, 0, ""},
                          Case{2, 0, 0, ""}, Case{3, 1, 0, ""}})
        EXPECT_STREQ(team->DestDetailToDesc(c.type, c.id, c.difficulty), c.text)
            << c.type << " " << c.id << " " << c.difficulty;
}

TEST_F(TeamDestTest, RecommendedInstance)
{
    struct Case {
        const char* name;
        std::vector<int32_t> choices;
        int32_t average;
        std::vector<Row> maps;
        int32_t mapId;
        int32_t difficulty;
    };
    // Choices are counted from 1: choice 1 is "Caves" and 4 is the row "T" a case appends after
    // SetUp's three. At 30, Caves offers 101 at difficulty 1, whose minimum 26 is closer than
    // 102's 25. In the count case, A's difficulty 0 needs 2 and is passed over for its difficulty
    // 1 at 20; B needs 9 everywhere.
    const Case cases[] = {
        {"no instance choices", {}, 30, {}, 0, 0},
        {"the closest minimum level", {1}, 30, {}, 101, 1},
        {"a tie keeps the first candidate",
         {4},
         30,
         {MapRow(201, "A", {20, 0, 0}), MapRow(202, "B", {20, 0, 0})},
         201,
         0},
        {"the required count must be met",
         {4},
         30,
         {MapRow(201, "A", {29, 20, 0}, {2, 1, 1}), MapRow(202, "B", {30, 30, 30}, {9, 9, 9})},
         201,
         1},
        {"a missing choice row is skipped", {9, 1}, 30, {}, 101, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.trapChoices = c.choices;
        team->AverageLevel = c.average;
        auto& maps = world.tables[ETeamTable::MapTemplate];
        const size_t before = maps.size();
        maps.insert(maps.end(), c.maps.begin(), c.maps.end());
        if (!c.maps.empty())
            world.tables[ETeamTable::InstanceChoice].push_back(ChoiceRow("T", {201, 202}));
        team->RefreshRecommandInstance();
        EXPECT_EQ(team->GetRecommandInstanceMapId(), c.mapId);
        EXPECT_EQ(team->GetRecommandInstanceLv(), c.difficulty);
        // Removing the added rows gives the next case SetUp's tables again.
        maps.resize(before);
        if (!c.maps.empty())
            world.tables[ETeamTable::InstanceChoice].pop_back();
    }
}

TEST_F(TeamDestTest, InstanceMapIteration)
{
    // Map 9's list is stored out of order; iteration hands it out sorted, then 0 once exhausted.
    // Without a map both calls give 0.
    world.instanceMaps[9] = {30, 10, 20};
    EXPECT_EQ(team->BeginIterInstanceMapId(), 10);
    EXPECT_EQ(team->NextIterInstanceMapId(), 20);
    EXPECT_EQ(team->NextIterInstanceMapId(), 30);
    EXPECT_EQ(team->NextIterInstanceMapId(), 0);
    world.map.reset();
    EXPECT_EQ(team->BeginIterInstanceMapId(), 0);
    EXPECT_EQ(team->NextIterInstanceMapId(), 0);
}

TEST_F(TeamDestTest, RandomInstanceNeedsASmallTeamsCaptainOrNoTeam)
{
    // Values -1 to 9 go out as v0 to v10 unchanged, the negative first one included.
    int32_t values[11];
    for (int k = 0; k < 11; ++k)
        values[k] = k - 1;
    EXPECT_EQ(team->CanRandomInstance(), 1);
    team->ReqTeamRandomInstance(values);
    const Lines sent = SentDecoded();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], R"({"request": "RandT", "v0": -1, "v1": 0, "v2": 1, "v3": 2, "v4": 3, "v5": 4, "v6": 5, )"
                       R"("v7": 6, "v8": 7, "v9": 8, "v10": 9})");
    JoinTeam(0, 2);
    player.teamId = 900;
    EXPECT_EQ(team->CanRandomInstance(), 1);
    // Members 1 and 2 bring the joined team of three up to five.
    for (uint32_t id = 1; id <= 2; ++id)
        team->Members[id].PlayerID = id;
    EXPECT_EQ(team->CanRandomInstance(), 0) << "a captain of five";
    team->ReqTeamRandomInstance(values);
    // The request is not sent while CanRandomInstance gives 0.
    EXPECT_EQ(SentDecoded(), Lines{});
    team->Members.erase(1);
    team->OwnMemberKind = 1;
    EXPECT_EQ(team->CanRandomInstance(), 0) << "a member of four";
}

TEST_F(TeamDestTest, SearchRequests)
{
    // Each search request is sent as given and in call order, outside any team.
    team->SearchLocalTeamLs("cave", 3);
    team->SearchLocalPlayerLs("Bo", 1, 2, 3, "x", 4, 5, 6);
    team->ReqDetail(7);
    team->ReqSearchMemInfo(8);
    EXPECT_EQ(SentDecoded(),
              (Lines{R"({"request": "TSerch", "text": "cave", "n": 3})",
                     R"({"request": "TSerchP", "name": "Bo", "a": 1, "b": 2, "c": 3, "text": "x", "d": 4, "e": 5, "f": 6})",
                     R"({"request": "TSum", "team": 7})", R"({"request": "TMInfo", "team": 8})"}));
}

} // namespace
} // namespace teamtest
