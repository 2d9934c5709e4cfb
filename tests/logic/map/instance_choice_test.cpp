// The instance choice dialog: selections and their events, the captain
// rule of the requests, the counts the server reports (message 8), the
// recommendation, and the index lookups with values from anywhere.
#include <climits>

#include "map/map.h"
#include "tests/logic/map/instance_fixture.h"

namespace {

using namespace insttest;

// Fixture that loads one player config, map template and instance-choice table for every test, so
// the case tables can name maps 1 to 6 and groups 1 and 2 by number, and keeps a pointer to the
// player's choicer.
class InstanceChoice : public InstanceCore {
protected:
    void SetUp() override
    {
        InstanceCore::SetUp();
        // The choice time of 45 is what Open reports as the second field of its event and what
        // GetChooseTime returns until a config without the key is loaded.
        UsePlayerCfg("[PlayerCommonVar]\r\nplayer_instance_choice_time=45\r\n");
        // Maps 1..3 form group 1 with minimum levels 10, 20, 30; map 4's
        // parent lies outside the instance-choice index; map 6 is a copy of
        // map 1 (its parent).
        UseMapTemplate({
            {{"map_parent_id", "0"}, {"map_instance_lv_min_0", "10"}, {"map_instance_timeslimit_lv_0", "3"}},
            {{"map_parent_id", "0"}, {"map_instance_lv_min_0", "20"}, {"map_instance_timeslimit_lv_0", "0"}},
            {{"map_parent_id", "0"}, {"map_instance_lv_min_0", "-2147483648"}},
            {{"map_parent_id", "600"}},
            {{"map_parent_id", "0"}},
            {{"map_parent_id", "1"}},
        });
        // Group 1: maps 1 (levels 1 and 2 enabled, needs map 7 at level 2),
        // 2 (needs map 1 at level 0) and 3. Group 2 claims 20 maps.
        UseInstanceChoice({
            {{"instance_choice_group_id", "1"}, {"instance_choice_group_mapcount", "3"},
             {"instance_choice_map_id0_lv0", "1"}, {"instance_choice_map_lvmask0", "6"},
             {"instance_choice_map_cond_mapid0", "7"}, {"instance_choice_map_cond_lv0", "2"},
             {"instance_choice_map_id1_lv0", "2"}, {"instance_choice_map_lvmask1", "1"},
             {"instance_choice_map_cond_mapid1", "1"}, {"instance_choice_map_cond_lv1", "0"},
             {"instance_choice_map_id2_lv0", "3"}, {"instance_choice_map_lvmask2", "1"},
             {"instance_choice_map_cond_mapid2", "0"}, {"instance_choice_map_cond_lv2", "0"}},
            {{"instance_choice_group_id", "2"}, {"instance_choice_group_mapcount", "20"},
             {"instance_choice_map_id0_lv0", "5"}},
        });
        choicer = &me->GetInstanceChoicer();
        // Events raised while the tables were loaded are dropped, so each test's first look at
        // Raised() sees only what the test itself caused.
        ClearRaised();
    }

    // Taken from the player's accessor in SetUp, so tests act on the same choicer the player
    // object uses.
    SPlayerInstanceChoicer* choicer = nullptr;
};

TEST_F(InstanceChoice, OpenResetsTheSelectionRaisesTheEventAndTellsTheGuide)
{
    // A group without a row in the choice table raises nothing and makes no call on the instance
    // side.
    choicer->Open(99);  // no such group
    EXPECT_TRUE(Raised().empty());
    EXPECT_TRUE(inst.calls.empty());

    // Non-default values are set first, so the reset that Open performs is visible in the checks
    // below.
    choicer->CurSelIdx = 2;
    choicer->CurSelLv = 1;
    choicer->CurSelMode = 1;
    choicer->Open(1);
    // The fields are the group 1, the choose time 45 from the config, then the reset index -1,
    // level 0 and mode 0.
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.InstanceChoiceOpen 1 45 -1 0 0"}), Raised());
    EXPECT_EQ((std::vector<std::string>{"GuideDialogOpened"}), inst.calls);
    EXPECT_EQ(1, choicer->GetCurSelGroup());
    EXPECT_EQ(-1, choicer->GetCurSelIdx());
    EXPECT_EQ(0, choicer->GetCurSelLv());
    EXPECT_EQ(0, choicer->GetCurSelMode());

    // Close empties the ranking's instance times and keeps the selection.
    ClearRaised();
    inst.calls.clear();
    choicer->SelInstance(1);
    choicer->Close();
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.InstanceSel 1", "OnInstanceEvent.InstanceChoiceClose"}),
              Raised());
    EXPECT_EQ((std::vector<std::string>{"ClearAllInst"}), inst.calls);
    // Close leaves the index chosen just before it at 1.
    EXPECT_EQ(1, choicer->GetCurSelIdx());
}

TEST_F(InstanceChoice, SelectionsAcceptOnlyTheirRangeAndRaiseOnChange)
{
    enum Kind { Index, Level, Mode };
    struct Case {
        const char* what;
        Kind kind;
        int32_t value;
        int32_t result;
        const char* event;  // "" none
    };
    // Group 1 has three maps, so an index is accepted from 0 to 2; levels go from 0 to 2 and modes
    // from 0 to 1. Choosing the value already held returns 1 but raises no event.
    const Case cases[] = {
        {"index: the current one", Index, -1, 1, ""},
        {"index: the map count", Index, 3, 0, ""},
        {"index: negative", Index, -2, 0, ""},
        {"index: the last map", Index, 2, 1, "InstanceSel 2"},
        {"level: -1", Level, -1, 0, ""},
        {"level: 3", Level, 3, 0, ""},
        {"level: the current one", Level, 0, 1, ""},
        {"level: 2", Level, 2, 1, "InstanceLvSel 2"},
        {"mode: -1", Mode, -1, 0, ""},
        {"mode: 2", Mode, 2, 0, ""},
        {"mode: INT_MIN", Mode, INT32_MIN, 0, ""},
        {"mode: 1", Mode, 1, 1, "InstanceModSel 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choicer->Open(1);
        ClearRaised();
        const int32_t result = c.kind == Index   ? choicer->SelInstance(c.value)
                               : c.kind == Level ? choicer->SelLv(c.value)
                                                 : choicer->SelMode(c.value);
        EXPECT_EQ(c.result, result);
        const std::vector<std::string> events = Raised();
        // An empty event text means the case expects no event at all.
        if (*c.event == 0) {
            EXPECT_TRUE(events.empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{std::string("OnInstanceEvent.") + c.event}, events);
        }
        const int32_t after = c.kind == Index   ? choicer->GetCurSelIdx()
                              : c.kind == Level ? choicer->GetCurSelLv()
                                                : choicer->GetCurSelMode();
        // Open leaves the index at -1 and the level and mode at 0, so a refused value must leave
        // exactly these.
        const int32_t opened = c.kind == Index ? -1 : 0;
        // For example, "index: the map count" returns 0, so the index stays -1, while "level: 2"
        // returns 1 and the level becomes 2.
        EXPECT_EQ(c.result == 1 ? c.value : opened, after);
    }
}

TEST_F(InstanceChoice, WithoutAnOpenGroupIndexAndLevelAreAcceptedUnchanged)
{
    // Setting the group field directly skips Open, so the index and level keep their starting -1
    // and 0.
    choicer->CurSelGroup = 9;  // no such row
    // Without a row, SelInstance and SelLv report success yet change nothing.
    EXPECT_EQ(1, choicer->SelInstance(7));
    EXPECT_EQ(1, choicer->SelLv(5));
    EXPECT_EQ(-1, choicer->GetCurSelIdx());
    EXPECT_EQ(0, choicer->GetCurSelLv());
    // The mode does not look at the group.
    EXPECT_EQ(0, choicer->SelMode(2));
    EXPECT_EQ(1, choicer->SelMode(1));
    // Only the accepted mode raises an event; the accepted index and level raised none, since
    // neither changed.
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.InstanceModSel 1"}), Raised());
}

TEST_F(InstanceChoice, OnlyTheDecisionMakerSendsTheSixChoiceRequests)
{
    // A replayable gaming instance lets ReCreateInst's own conditions pass, so only the captain
    // rule decides what is sent.
    inst.map.gamingInstance = true;
    inst.map.specialFlags = kMapSpecialCanReplay;
    const auto sendAll = [&] {
        choicer->ReqSelInstance(2);
        choicer->ReqSelLv(1);
        choicer->ReqSelMode(-1);
        choicer->ReqClose();
        choicer->ReqEnter();
        choicer->ReCreateInst();
        choicer->ReqCanEnter();
    };
    const std::vector<std::string> all = {"ReqSelIsMap i2", "ReqSelIsLv i1", "ReqSelIsMd i-1", "ReqSellsClose",
                                          "ReqEnter",       "ReqRecreateIst", "ReqIsCanE"};
    struct Case {
        bool inTeam, captain;
        bool chooses;
    };
    // A player without a team chooses, a captain chooses, and a member who is not captain does
    // not; ReqCanEnter is sent in all three cases.
    for (const Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "in team " << c.inTeam << ", captain " << c.captain);
        inst.inTeam = c.inTeam;
        inst.captain = c.captain;
        // CanChoice returns 1 exactly in the cases where the requests go out.
        EXPECT_EQ(c.chooses ? 1 : 0, choicer->CanChoice());
        sendAll();
        EXPECT_EQ(c.chooses ? all : std::vector<std::string>{"ReqIsCanE"}, Requests());
    }
}

TEST_F(InstanceChoice, RecreateNeedsAReplayableGamingInstance)
{
    struct Case {
        const char* what;
        bool avatarInMap, gaming;
        uint32_t flags;
        bool sent;
    };
    // The first case shows that extra flag bits beside the replay flag do not block the request,
    // while another flag on its own does.
    const Case cases[] = {
        {"replayable", true, true, kMapSpecialCanReplay | 1, true},
        {"not replayable", true, true, kMapSpecialCanUseSpecialShort, false},
        {"not a gaming instance", true, false, kMapSpecialCanReplay, false},
        {"avatar in no map", false, true, kMapSpecialCanReplay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inst.avatarInMap = c.avatarInMap;
        inst.map.gamingInstance = c.gaming;
        inst.map.specialFlags = c.flags;
        choicer->ReCreateInst();
        // Each call to Requests() here must yield only this case's request, or nothing.
        EXPECT_EQ(c.sent ? std::vector<std::string>{"ReqRecreateIst"} : std::vector<std::string>{}, Requests());
    }
}

TEST_F(InstanceChoice, AFallingCompletionCountIsStoredButNeverSubtracted)
{
    // A count equal to the absent count of 0 stores no entry.
    choicer->SetEnterTimes({1, 0}, 0);  // equal to the absent count: nothing stored
    EXPECT_TRUE(choicer->Times.empty());

    choicer->SetEnterTimes({1, 0}, 2);
    choicer->SetCmpTimes({1, 0}, 3);
    EXPECT_EQ(2, choicer->GetEnterTimes(1, 0));
    EXPECT_EQ(3, choicer->GetCmpTimes(1, 0));
    // The sum starts from the first completion count of 3.
    EXPECT_EQ(3, choicer->TotalCompletions);
    EXPECT_EQ(1, choicer->IsChallengedInstance());

    // A lower count replaces the stored value but leaves the sum at 3.
    choicer->SetCmpTimes({1, 0}, 1);  // a new day
    EXPECT_EQ(1, choicer->GetCmpTimes(1, 0));
    EXPECT_EQ(2, choicer->GetEnterTimes(1, 0));
    EXPECT_EQ(3, choicer->TotalCompletions);
    // Rising from 1 to 2 adds only the difference, so the sum goes from 3 to 4.
    choicer->SetCmpTimes({1, 0}, 2);
    EXPECT_EQ(4, choicer->TotalCompletions);

    // The sum stops at the largest int instead of wrapping.
    choicer->SetCmpTimes({2, 0}, INT32_MAX);
    // Adding INT32_MAX to 4 would pass the largest int, so the sum holds at INT32_MAX.
    EXPECT_EQ(INT32_MAX, choicer->TotalCompletions);
    EXPECT_EQ(1, choicer->IsChallengedInstance());
}

TEST_F(InstanceChoice, FirstCompletionIsRaisedOnceAndOnlyInAGamingInstance)
{
    struct Step {
        bool gaming;
        SInstTimesKey key;
        int32_t count;
        const char* event;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The event needs a count of exactly 1 in a gaming instance with a current map. A first
    // completion outside an instance uses up the chance, so the later one inside raises nothing.
    const Case cases[] = {
        {"first in an instance, then another",
         {{true, {7, 1}, 1, "OnInstanceEvent.FirstComp 7"}, {true, {8, 0}, 1, ""}}},
        {"first outside, then inside", {{false, {7, 1}, 1, ""}, {true, {8, 0}, 1, ""}}},
        {"two at once", {{true, {7, 1}, 2, ""}}},
        {"no current map", {{true, {7, 1}, 1, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh choicer, so completions from earlier cases cannot count as the
        // first.
        SPlayerInstanceChoicer fresh;  // a player just set up
        // Only the last case runs without a current map.
        inst.curMap = std::string(c.what) != "no current map";
        for (const Step& s : c.steps) {
            inst.map.gamingInstance = s.gaming;
            ClearRaised();
            fresh.SetCmpTimes(s.key, s.count);
            EXPECT_EQ(*s.event ? std::vector<std::string>{s.event} : std::vector<std::string>{}, Raised());
        }
    }
}

TEST_F(InstanceChoice, TheCountMessageStoresEnterThenCompletionCounts)
{
    // map 300, level 2, 5 entries, 10,000 completions
    Send({8, 0x2C, 0x01, 2, 5, 0x10, 0x27});
    EXPECT_EQ(5, choicer->GetEnterTimes(300, 2));
    EXPECT_EQ(10000, choicer->GetCmpTimes(300, 2));
    EXPECT_EQ(10000, choicer->TotalCompletions);
    // A level of -1 matches any level of the map; a given level matches only that level.
    EXPECT_EQ(1, choicer->HasEntered(300, -1));
    EXPECT_EQ(1, choicer->HasEntered(300, 2));
    EXPECT_EQ(0, choicer->HasEntered(300, 1));
    EXPECT_EQ(0, choicer->HasEntered(301, -1));

    Send({8, 0x2C, 0x01, 2, 6, 0x10});  // one byte short: ignored
    EXPECT_EQ(5, choicer->GetEnterTimes(300, 2));

    // Entries without a completion do not count as entered.
    Send({8, 0x2D, 0x01, 0, 1, 0, 0});
    EXPECT_EQ(1, choicer->GetEnterTimes(301, 0));
    EXPECT_EQ(0, choicer->HasEntered(301, -1));
}

TEST_F(InstanceChoice, EnterLimitsAndAvailableEntries)
{
    struct Case {
        int32_t mapId, level;
        int32_t entered;
        int32_t limit, available;
    };
    // The available count is the limit minus the entries, with no floor: 3 - 5 gives -2. A limit
    // of -1, a limit of 0, a missing row and a level outside 0 to 2 all give 0 available when
    // nothing was entered.
    const Case cases[] = {
        {1, 0, 1, 3, 2},
        {1, 0, 5, 3, -2},           // the server's count may pass the limit
        {1, 1, 0, -1, 0},           // no limit column value
        {2, 0, 0, 0, 0},            // limit 0
        {99, 0, 0, 0, 0},           // no template row
        {1, 3, 0, 0, 0},            // no level 3
        {1, -1, 0, 0, 0},           // nor a negative one
        {1, INT32_MIN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapId << " level " << c.level << " entered " << c.entered);
        // The entries are stored before each read, since the available count depends on them.
        choicer->SetEnterTimes({c.mapId, c.level}, c.entered);
        EXPECT_EQ(c.limit, choicer->GetEnterTimesLimit(c.mapId, c.level));
        EXPECT_EQ(c.available, choicer->GetAvalbleTimes(c.mapId, c.level));
    }
}

TEST_F(InstanceChoice, FailedConditionsComeFromTheIndexWhateverTheMapIdOrLevel)
{
    struct Case {
        int32_t mapId, level;
        int32_t condMap, condLv;
    };
    // The cases show the rule. A level above the record's lowest enabled level gives the same map
    // id one level down; otherwise the answer is the record's condition map and level. Map 1's
    // level mask enables levels 1 and 2, so level 2 gives map 1 at level 1. A map without a record
    // reads as empty with a lowest level of 0, so map 600 at level 2 gives 600 and 1, and map
    // INT32_MAX at level INT32_MAX gives INT32_MAX and INT32_MAX - 1.
    const Case cases[] = {
        {1, 2, 1, 1},                 // above its lowest level (1): the level below
        {1, 1, 7, 2},                 // at it: the condition map and level
        {1, -1, 7, 2},
        {6, 2, 6, 1},                 // map 6 reads its parent's record
        {6, 0, 7, 2},
        {2, 0, 1, 0},
        {4, 1, 4, 0},                 // parent 600 is outside the index: an empty record
        {4, 0, 0, 0},
        {-5, 0, 0, 0},                // no row
        {600, 2, 600, 1},
        {INT32_MIN, INT32_MIN, 0, 0},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.mapId << " level " << c.level);
        EXPECT_EQ(c.condMap, choicer->GetFaildEnterCondMapId(c.mapId, c.level));
        EXPECT_EQ(c.condLv, choicer->GetFailedEnterCondLv(c.mapId, c.level));
    }
}

TEST_F(InstanceChoice, RecommendationPrefersTheAutoPathTargetThenTheLaterMatch)
{
    struct Case {
        const char* what;
        int32_t group;
        std::set<int32_t> canEnter;
        int32_t level;             // the avatar's
        int32_t teamLowest;        // INT32_MIN: not in a team
        int32_t target;
        std::map<int32_t, std::vector<int32_t>> related;
        int32_t expected;
    };
    // The later of two matches wins. A related task at index 2 beats the level match at index 1,
    // and the level match at index 1 beats a related task at index 0. In a team, the team's lowest
    // level replaces the avatar's. Level INT32_MAX is not close to a minimum of INT32_MIN, and a
    // group claiming more maps than it lists gives 0.
    const Case cases[] = {
        {"nothing matches", 1, {}, 50, INT32_MIN, 0, {}, 0},
        {"the auto-path target", 1, {0, 1}, 25, INT32_MIN, 3, {{1, {4}}}, 2},
        {"the closest minimum level at or below", 1, {0, 1}, 25, INT32_MIN, 0, {}, 1},
        {"only enterable maps count", 1, {0}, 25, INT32_MIN, 0, {}, 0},
        {"every minimum level too high", 1, {1}, 5, INT32_MIN, 0, {}, 0},
        {"a related task after a closer level", 1, {0, 1}, 25, INT32_MIN, 0, {{3, {9}}}, 2},
        {"a closer level after a related task", 1, {1}, 25, INT32_MIN, 0, {{1, {9}}}, 1},
        {"the team's lowest level", 1, {0, 1}, 12, 25, 0, {}, 1},
        {"levels 2^32 apart are not close", 1, {2}, INT32_MAX, INT32_MIN, 0, {}, 0},
        {"a team level of INT_MIN", 1, {0, 1, 2}, 50, INT32_MIN + 1, 0, {}, 2},
        {"a group without a row", 9, {0}, 50, INT32_MIN, 1, {}, 0},
        {"a group claiming 20 maps", 2, {}, 50, INT32_MIN, 0, {{5, {1}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choicer->CurSelGroup = c.group;
        choicer->CanEnter = c.canEnter;
        inst.level = c.level;
        // INT32_MIN in the case table stands for having no team.
        inst.inTeam = c.teamLowest != INT32_MIN;
        inst.teamLowest = c.teamLowest;
        inst.autoTarget = c.target;
        inst.related = c.related;
        EXPECT_EQ(c.expected, choicer->RecommendSelIdx());
    }
}

TEST_F(InstanceChoice, EnterableIndicesAreMarkedAndEmptied)
{
    choicer->MarkCanEnter(2);
    choicer->MarkCanEnter(0);
    choicer->MarkCanEnter(2);
    // Marking the same index twice keeps one entry.
    EXPECT_EQ((std::set<int32_t>{0, 2}), choicer->CanEnter);
    choicer->OnCanEnters();
    EXPECT_TRUE(choicer->CanEnter.empty());
}

TEST_F(InstanceChoice, RelatedTasksOfAGroupMapWithTheIndexCheckedAtBothEnds)
{
    inst.related = {{2, {11, 12}}, {-1, {99}}};
    // Index 1 of group 1 is map 2, whose tasks are 11 and 12; once they are used up, the iterator
    // keeps returning 0.
    choicer->RestartGetRelatedTask(1, 1);
    EXPECT_EQ(2, choicer->GetRelatedTaskCnt());
    EXPECT_EQ(11, choicer->IterGetRelatedTask());
    EXPECT_EQ(12, choicer->IterGetRelatedTask());
    EXPECT_EQ(0, choicer->IterGetRelatedTask());
    EXPECT_EQ(0, choicer->IterGetRelatedTask());

    for (const auto& [group, index] : std::vector<std::pair<int32_t, int32_t>>{
             {1, -1}, {1, 15}, {1, INT32_MIN}, {1, INT32_MAX}, {99, 1}, {-1, 0}}) {
        SCOPED_TRACE(testing::Message() << "group " << group << " index " << index);
        // A valid start comes first, so each bad group or index has to clear that earlier list
        // rather than simply find it empty.
        choicer->RestartGetRelatedTask(1, 1);
        choicer->RestartGetRelatedTask(group, index);
        EXPECT_EQ(0, choicer->GetRelatedTaskCnt());
        EXPECT_EQ(0, choicer->IterGetRelatedTask());
    }
}

TEST_F(InstanceChoice, ChoiceMapsIterateAscendingAndStayAtTheEnd)
{
    std::vector<int32_t> seen;
    choicer->RestartIterChoiceMap();
    for (int i = 0; i < 6; ++i)
        seen.push_back(choicer->NextIterChoiceMap());
    // Maps 1, 2 and 3 of group 1 come first, then group 2's map 5, after which the iterator
    // returns 0 until it is restarted.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 5, 0, 0}), seen);
    choicer->RestartIterChoiceMap();
    EXPECT_EQ(1, choicer->NextIterChoiceMap());
}

TEST_F(InstanceChoice, TheGuideEntersTheMapOfItsTaskUnderTheCaptainRule)
{
    inst.related = {{2, {40}}, {3, {41, 42}}};
    choicer->Open(1);
    // Requests() is read once here to drop anything sent before the guide acts.
    Requests();
    choicer->AutoEnterForTask(42);
    // Task 42 belongs to map 3, index 2 of the open group 1, so the guide selects that index and
    // level 0 and then enters.
    EXPECT_EQ((std::vector<std::string>{"ReqSelIsMap i2", "ReqSelIsLv i0", "ReqEnter"}), Requests());
    choicer->AutoEnterForTask(7);
    EXPECT_TRUE(Requests().empty());

    inst.inTeam = true;
    // In a team, with the captain flag not set in this test, the guide sends nothing.
    choicer->AutoEnterForTask(40);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(InstanceChoice, ClearKeepsTheSelectionAndTheCompletionSum)
{
    choicer->Open(1);
    choicer->SelInstance(2);
    choicer->MarkCanEnter(1);
    choicer->SetCmpTimes({1, 0}, 2);
    inst.related = {{2, {11}}};
    choicer->RestartGetRelatedTask(1, 1);

    me->Clear();
    // Clear drops the owner, the stored counts and the related tasks, but keeps the selection, the
    // enterable indices and the completion sum.
    EXPECT_EQ(-1, choicer->Owner);
    EXPECT_TRUE(choicer->Times.empty());
    EXPECT_EQ(0, choicer->GetRelatedTaskCnt());
    EXPECT_EQ(2, choicer->GetCurSelIdx());
    EXPECT_EQ((std::set<int32_t>{1}), choicer->CanEnter);
    EXPECT_EQ(2, choicer->TotalCompletions);
}

TEST_F(InstanceChoice, ConditionFailuresAndTheChooseTime)
{
    choicer->OnFailedCond(-3, 4000000000u);
    // The code and the unsigned value reach the event as given, with 4000000000 printed unsigned.
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.InstanceCondFailed -3 4000000000"}), Raised());
    EXPECT_EQ(45, choicer->GetChooseTime());
    UsePlayerCfg("[PlayerCommonVar]\r\n");
    // Without the key in the config, the choose time reads -1.
    EXPECT_EQ(-1, choicer->GetChooseTime());
}

// The related tasks through the client's world: the scripts' function.
TEST_F(InstanceChoice, RelatedTasksComeFromTheScriptsMethodUpToTheFirstNonNumber)
{
    SMapInstanceWorld client;
    // Installing this world routes SGetMapRelatedTasks to the script's TaskEnv.
    SSetInstanceWorld(&client);
    std::vector<int32_t> tasks;
    SGetMapRelatedTasks(3, &tasks);  // TaskEnv is not defined
    EXPECT_TRUE(tasks.empty());

    // TaskEnv is defined while global modification mode is on, and that mode is switched off again
    // before the calls under test.
    core->GetScriptEnv()->SetGlobalModiMode(true);
    ASSERT_TRUE(Lua(R"(
        TaskEnv = {}
        asked = 0
        function TaskEnv:GetMapRelatedTask(id)
          asked = (self == TaskEnv) and id or -1
          if id == 3 then return { [0] = 5, [1] = 6, [2] = "x", [3] = 9 } end
          if id == 4 then return 17 end
          if id == 5 then error("broken") end
          return {}
        end
    )"));
    core->GetScriptEnv()->SetGlobalModiMode(false);
    // The stack top is recorded to check that every call below, including those that fail, leaves
    // the Lua stack as it found it.
    const int top = lua_gettop(L());
    SGetMapRelatedTasks(3, &tasks);
    // Keys 0 and 1 are read and reading stops at the text at key 2, so the 9 at key 3 is never
    // taken.
    EXPECT_EQ((std::vector<int32_t>{5, 6}), tasks);
    // The script stores the id only when it is called as a method on TaskEnv, so "3" shows that
    // self was passed.
    EXPECT_EQ("3", LuaText("asked"));
    // A number result, a raised error and an empty table each give an empty list.
    for (int32_t mapId : {4, 5, 6}) {
        tasks.clear();
        SGetMapRelatedTasks(mapId, &tasks);
        EXPECT_TRUE(tasks.empty()) << mapId;
    }
    EXPECT_EQ(top, lua_gettop(L()));

    // A map id travels unsigned.
    SGetMapRelatedTasks(-1, &tasks);
    // An id of -1 passed as an unsigned 32-bit value reads 4294967295.
    EXPECT_EQ("4294967295", LuaText("asked"));

    // The recommendation sees them: map 3 (index 2) has tasks.
    ASSERT_TRUE(Lua("function TaskEnv:GetMapRelatedTask(id) if id == 3 then return { [0] = 1 } end end"));
    choicer->CurSelGroup = 1;
    // No enterable index is set, yet the related task of map 3 alone makes index 2 the
    // recommendation.
    EXPECT_EQ(2, choicer->RecommendSelIdx());
}

} // namespace
