// The league house: tracking the house NPC, the level-up checks and costs,
// the requests and the marker effect.
#include <map>
#include <set>

#include "config/league_tables.h"
#include "player/house.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/logic/player/player_test_util.h"

namespace {

using Events = std::vector<std::string>;

// A fake NPC record stored in FakeWorld; the house code never sees it directly, only through the
// IHouseWorld accessors below.
struct Npc {
    uint32_t id = 0;
    std::string name, desc;
    // Four part levels, indices 0..3, which NpcPartLevel indexes directly; the fixture gives part
    // 0 level 2 and part 1 level 3.
    int32_t levels[4] = {};
    std::set<int32_t> statuses;
    int32_t templateId = 0;
    // AddBodyEffect appends the id and RemoveBodyEffect appends its negation, so the vector keeps
    // the order of adds and removes; adding 77 and then removing it would read {77, -77}.
    std::vector<int32_t> effects;
};

// An in-memory IHouseWorld keyed by NPC index; tests edit npcs and the league fields directly and
// read back results and effects.
class FakeWorld final : public IHouseWorld {
public:
    std::map<int32_t, Npc> npcs;
    int32_t contribution = 0, landId = 0, leagueId = 0, region = 0;
    std::vector<int32_t> results;
    // Looks the index up with count before operator[], so an absent index is never inserted; NpcId
    // gives 0 for it, while the name, description, level, status, template and effect accessors
    // dereference the result and need the index present.
    Npc* At(int32_t i) { return npcs.count(i) ? &npcs[i] : nullptr; }
    uint32_t NpcId(int32_t i) override { return At(i) ? At(i)->id : 0; }
    // Linear search over the map in ascending index order, so with duplicate ids the lowest index
    // wins; -1 when no NPC has the id.
    int32_t FindNpcIndex(uint32_t id) override
    {
        for (auto& [i, n] : npcs)
            if (n.id == id)
                return i;
        return -1;
    }
    std::string NpcName(int32_t i) override { return At(i)->name; }
    void SetNpcName(int32_t i, const char* name) override { At(i)->name = name; }
    std::string NpcDesc(int32_t i) override { return At(i)->desc; }
    void SetNpcDesc(int32_t i, const char* text) override { At(i)->desc = text; }
    int32_t NpcPartLevel(int32_t i, int32_t part) override { return At(i)->levels[part]; }
    // Fixed answers for every NPC: 4 plant lands and output addition 9; the tracking test checks
    // GetPlantLandNum against this 4.
    int32_t NpcPlantLandNum(int32_t) override { return 4; }
    int32_t NpcOutputAddition(int32_t) override { return 9; }
    bool NpcHasStatus(int32_t i, int32_t s) override { return At(i)->statuses.count(s) != 0; }
    int32_t NpcTemplateId(int32_t i) override { return At(i)->templateId; }
    // Ignores its first argument and returns the lowest index whose name matches exactly, or -1;
    // the marker test gives its NPC the name "r3" alongside landId 3.
    int32_t FindNearbyNpcByName(int32_t, const char* name) override
    {
        for (auto& [i, n] : npcs)
            if (n.name == name)
                return i;
        return -1;
    }
    void AddBodyEffect(int32_t i, int32_t e) override { At(i)->effects.push_back(e); }
    void RemoveBodyEffect(int32_t i, int32_t e) override { At(i)->effects.push_back(-e); }
    int32_t LeagueId() override { return leagueId; }
    int32_t LeagueLandId() override { return landId; }
    int32_t LeagueRegion() override { return region; }
    int32_t Contribution() override { return contribution; }
    // No avatar map: -1 for every call, and MapCoordToTab below returns the coordinate unchanged.
    int32_t AvatarMapId() override { return -1; }
    int32_t MapCoordToTab(int32_t, int32_t c, bool) override { return c; }
    // Keeps every result code in call order so a test can check both which codes were shown and
    // how many.
    void ShowResultMsg(int32_t code) override { results.push_back(code); }
};

class HouseTest : public playertest::PlayerCore {
protected:
    // Runs the player core first, then installs the OnLeagueEnv recorder and the fake world, then
    // puts the house NPC at index 5 with id 900, levels 2 and 3 and the description "old words".
    void SetUp() override
    {
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        // Every field read on OnLeagueEnv yields a recorder, so any callback the house code raises
        // becomes one event string with its arguments joined by spaces, such as
        // "OnLeagueEnv.OnRefHouseDesc old words".
        Lua(R"(rawset(_G, "OnLeagueEnv", setmetatable({}, { __index = function(_, name)
                 return function(...)
                   local parts = { "OnLeagueEnv." .. name }
                   for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
                   events[#events + 1] = table.concat(parts, " ")
                 end end })))");
        SSetHouseWorld(&world);
        house = &SGetMe()->m_House;
        Npc h;
        h.id = 900;
        h.name = "Home";
        h.desc = "old words";
        h.levels[0] = 2;
        h.levels[1] = 3;
        world.npcs[5] = h;
    }
    void TearDown() override
    {
        // Detaching the world first keeps the house from reaching this fixture's FakeWorld once it
        // is destroyed; the config slot is cleared before the reader is released so it never holds
        // a freed pointer.
        SSetHouseWorld(nullptr);
        if (m_league != nullptr) {
            SGetClientCfgList().m_fixed[SCfgSlotOf("LeagueCfg")] = nullptr;
            m_league->Release();
        }
        PlayerCore::TearDown();
    }
    // Turns each \n into \r\n before parsing, so "a\nb" becomes "a\r\nb"; an ASSERT failure here
    // returns only from this helper, and the caller's test continues.
    void League(const std::string& ini)
    {
        std::string text;
        for (char c : ini)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        m_leagueTable = cfgtest::ParseIni(gLeagueCfgCreator, text);
        ASSERT_NE(m_leagueTable, nullptr);
        m_league = new playertest::TableReader(m_leagueTable.get());
        SGetClientCfgList().m_fixed[SCfgSlotOf("LeagueCfg")] = m_league;
    }
    // Sends the house attribute with id 900, which FakeWorld.FindNpcIndex maps to index 5.
    void Track() { Send(Attr(kAttrHouseNpc, 900)); }

    FakeWorld world;
    SPlayerHouse* house = nullptr;
    cfgtest::TablePtr m_leagueTable;
    playertest::TableReader* m_league = nullptr;
};

TEST_F(HouseTest, AttributeSevenFindsTheHouseNpc)
{
    EXPECT_FALSE(house->HasHouse());
    EXPECT_EQ(house->GetHouseName(), "");
    EXPECT_EQ(house->GetHouseLevel(), 0);
    EXPECT_EQ(house->GetLevelUpCost(), kHouseNone);
    Track();
    EXPECT_EQ(house->HouseNpcIndex, 5);
    EXPECT_EQ(house->GetHouseName(), "Home");
    EXPECT_EQ(house->GetHouseLevel(), 2);
    EXPECT_EQ(house->GetPlantLandNum(), 4);
    // Attribute value 0 drops the tracked house: the index goes back to -1.
    Send(Attr(kAttrHouseNpc, 0));
    EXPECT_EQ(house->HouseNpcIndex, -1);
}

// One IB per started six minutes; no overflow at the top of the range.
TEST_F(HouseTest, IbCostOfTheRemainingCoolDown)
{
    // Ceiling of seconds over 360 for positive input and 0 otherwise; the last case is 2147483647
    // / 360 = 5965232 remainder 127, so 5965233.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 0},   {0, 0},   {1, 1},
                                                 {360, 1},  {361, 2}, {INT32_MAX, INT32_MAX / 360 + 1}};
    for (auto [seconds, ib] : cases)
        EXPECT_EQ(SPlayerHouse::GetHouseLvUpIBCost(seconds), ib) << seconds;
}

TEST_F(HouseTest, CoolDownOfAPart)
{
    League("[LeagueHouse]\nplantland_cooldown0=600\nplantland_cooldown1=60\nhouse_cooldown0=2000000000\n"
           "house_cooldown1=1\n");
    Track();
    // The expected values fit a base (key 1) plus a step (key 0) times the part's level, with
    // plant-land keys for part 1 and house keys for part 0: 60 + 600 x 3 = 1860.
    EXPECT_EQ(house->GetUpLvCoolDown(1), 1860);
    // 1 + 2,000,000,000 x 2 does not fit: held at the top, never wrapped.
    EXPECT_EQ(house->GetUpLvCoolDown(0), INT32_MAX);
    // Missing keys count -1: -1 + -1 x 0.
    EXPECT_EQ(house->GetUpLvCoolDown(2), -1);
    // Parts outside 0..3 have no cool-down at all.
    for (int32_t part : {-1, 4})
        EXPECT_EQ(house->GetUpLvCoolDown(part), 0) << part;
}

TEST_F(HouseTest, PartsOutsideTheRangeGetNeutralAnswers)
{
    Track();
    for (int32_t part : {-1, 4}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(house->GetUpLvPreConditions(part), kHouseNone);
        EXPECT_EQ(house->GetUpLvCostContribute(part), kHouseNone);
        EXPECT_EQ(house->IsLevelUpLmt(part), 1);
        EXPECT_EQ(house->CanLevelUp(part), 0);
    }
}

TEST_F(HouseTest, LevelUpRefusedInTheUpgradeCoolDownSendsNothing)
{
    playertest::RequestLog log;
    log.Install();
    // Refused before Track because no house NPC is tracked yet.
    EXPECT_EQ(house->ReqLevelUp(0), 0);   // no house
    Track();
    // The upgrade status on the house NPC marks the upgrade cool-down, which makes CanLevelUp and
    // ReqLevelUp refuse.
    world.npcs[5].statuses.insert(kHouseUpgradeStatus);
    EXPECT_EQ(house->CanLevelUp(0), 0);
    EXPECT_EQ(house->ReqLevelUp(0), 0);
    EXPECT_TRUE(log.frames.empty());

    // Clearing the cool-down is always asked; without the status the
    // player is told why.
    EXPECT_EQ(house->ReqClearCDTime(), 1);
    world.npcs[5].statuses.clear();
    EXPECT_EQ(house->ReqClearCDTime(), 1);
    // Two requests but one result code: only the call made without the status shows 134.
    EXPECT_EQ(world.results, (std::vector<int32_t>{134}));
    EXPECT_EQ(log.Names(), "ClearHouseCD;ClearHouseCD");
}

TEST_F(HouseTest, NameAndSignature)
{
    playertest::RequestLog log;
    log.Install();
    Track();
    // No text filter is loaded, so every text is refused: the scripts get
    // the current signature back.
    ClearRaised();
    EXPECT_EQ(house->ReqChgSignature("new words"), 0);
    EXPECT_EQ(Raised(), (Events{"OnLeagueEnv.OnRefHouseDesc old words"}));
    // An empty name is refused too, and neither refusal sends a frame.
    EXPECT_EQ(house->ReqChgName(""), 0);
    EXPECT_TRUE(log.frames.empty());

    ClearRaised();
    house->OnChgHouseNameSuc("Villa");
    house->OnRefHouseDesc(std::string(300, 'x').c_str());
    EXPECT_EQ(world.npcs[5].name, "Villa");
    // The 300-character description is cut to its first 255 characters.
    EXPECT_EQ(world.npcs[5].desc, std::string(255, 'x'));
    ASSERT_EQ(Raised().size(), 2u);
    // Two events in order, the name change first.
    EXPECT_EQ(Raised()[0], "OnLeagueEnv.OnChgHouseNameSuc Villa");

    // Without a house nothing at all happens.
    Send(Attr(kAttrHouseNpc, 0));
    ClearRaised();
    house->OnChgHouseNameSuc("Other");
    house->OnRefHouseDesc("x");
    EXPECT_TRUE(Raised().empty());
}

TEST_F(HouseTest, MarkerEffectFollowsTheMarkerNpc)
{
    // The marker's body effect id comes from LeagueCommonVar.
    League("[LeagueCommonVar]\nleague_house_effectid=77\n");
    world.landId = 3;
    Npc marker;
    marker.id = 950;
    marker.name = "r3";
    marker.templateId = kHouseMarkerTemplate;
    world.npcs[8] = marker;
    Track();
    // The first tick finds the NPC named "r3" with the marker template at index 8 and adds effect
    // 77; a second tick with it still present adds nothing.
    house->Tick();
    EXPECT_EQ(house->MarkNpcIndex, 8);
    EXPECT_EQ(world.npcs[8].effects, (std::vector<int32_t>{77}));
    house->Tick();   // present: no second effect
    EXPECT_EQ(world.npcs[8].effects.size(), 1u);

    // The marker leaves the map: the index stays; the tick finds it again
    // only once the index names no present NPC.
    house->ReleaseTrackedNpc(8);
    // Releasing the marker index clears nothing: the marker index stays 8 and the house index
    // stays 5.
    EXPECT_EQ(house->MarkNpcIndex, 8);
    EXPECT_EQ(house->HouseNpcIndex, 5);
    world.npcs.erase(8);
    marker.templateId = 1;   // a look-alike of another template
    world.npcs[9] = marker;
    // Index 8 is now absent and the only NPC named "r3" is index 9 with template 1; the expected
    // index stays 8.
    house->Tick();
    EXPECT_EQ(house->MarkNpcIndex, 8);

    // The house leaves: no longer tracked.
    house->ReleaseTrackedNpc(5);
    EXPECT_EQ(house->HouseNpcIndex, -1);
    // Matching index 5 with the house id 900 makes it the tracked house again.
    house->MatchTrackedNpc(5, 900);
    EXPECT_EQ(house->HouseNpcIndex, 5);
}

} // namespace
