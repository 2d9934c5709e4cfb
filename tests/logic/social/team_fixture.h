/*
 * Each TeamTest gets a new SClientTeamMgr set between two fake worlds. FakeTeamWorld answers the
 * manager's questions about avatars, maps and the finder's tables from plain fields, and records
 * body effects as text. TeamPlayerWorld keeps the team id the manager writes. Script calls reach
 * kTeamLogger, which adds one line per call to the Lua events list, and records in those calls are
 * printed through DescribeRecord. Messages go in through SendExact; sent requests can be read raw
 * or decoded by the Python peer.
 */
#pragma once
// What the team tests share: a world with the local avatar, other avatars
// in view and the team finder's tables; the core with "Hero" (id 77) in the
// game; OnTeamEvent, OnTaskEvent and OnChatEvent logged with records shown
// by their keys; requests decoded by the Python peer.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "social/chat_mgr.h"
#include "social/team_mgr.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace teamtest {

using activitytest::Bytes;
using Lines = std::vector<std::string>;

// Messages 128 built by the Python peer from their JSON form.
inline std::vector<Bytes> Peer(std::vector<std::string> json)
{
    // Newlines become spaces, so JSON that a test writes over several lines reaches the peer as a
    // single line.
    for (std::string& j : json)
        std::replace(j.begin(), j.end(), '\n', ' ');
    return worldtest::EncodeWithPeer("team_codec.py", "team", json);
}
// Only the first encoded message is returned. at throws if the peer gave back none.
inline Bytes Peer1(const std::string& json) { return Peer({json}).at(0); }

// A table cell: absent, an integer or a text.
using Cell = std::variant<std::monostate, int32_t, std::string>;
using Row = std::vector<Cell>;

// Each query reads its field. An empty optional or a missing id gives false and leaves the output
// untouched.
struct FakeTeamWorld final : ITeamWorld {
    std::optional<STeamAvatarFacts> local;
    std::map<uint32_t, STeamAvatarFacts> inView;
    std::optional<STeamMapFacts> map;
    // Effects are logged as "add <id> <effect>" or "rmv <id> <effect>", in call order.
    Lines effects;
    std::map<int32_t, std::vector<int32_t>> instanceMaps;
    std::vector<int32_t> trapChoices;
    std::vector<int32_t> activityTasks;
    std::map<ETeamTable, std::vector<Row>> tables;

    bool LocalAvatar(STeamAvatarFacts* out) override
    {
        if (!local)
            return false;
        *out = *local;
        return true;
    }
    bool MemberAvatar(uint32_t playerId, STeamAvatarFacts* out) override
    {
        auto it = inView.find(playerId);
        if (it == inView.end())
            return false;
        *out = it->second;
        return true;
    }
    bool CurrentMap(STeamMapFacts* out) override
    {
        if (!map)
            return false;
        *out = *map;
        return true;
    }
    void AddBodyEffect(uint32_t id, int32_t effect) override
    {
        effects.push_back("add " + std::to_string(id) + " " + std::to_string(effect));
    }
    void RemoveBodyEffect(uint32_t id, int32_t effect) override
    {
        effects.push_back("rmv " + std::to_string(id) + " " + std::to_string(effect));
    }
    // The avatars come out in ascending player id, because inView is a std::map.
    std::vector<STeamAvatarFacts> PlayersInView() override
    {
        std::vector<STeamAvatarFacts> out;
        for (const auto& [id, a] : inView)
            out.push_back(a);
        return out;
    }
    std::vector<int32_t> InstanceMapsOf(int32_t mapId) override
    {
        auto it = instanceMaps.find(mapId);
        return it != instanceMaps.end() ? it->second : std::vector<int32_t>{};
    }
    std::vector<int32_t> TrapInstanceChoices() override { return trapChoices; }
    std::vector<int32_t> ActivityTaskIds() override { return activityTasks; }
    // Returns null for an unknown table, a negative index, or a row or column past the end. Short
    // rows therefore simply lack their later cells.
    const Cell* At(ETeamTable t, int32_t row, int32_t col) const
    {
        auto it = tables.find(t);
        if (it == tables.end() || row < 0 || static_cast<size_t>(row) >= it->second.size() || col < 0 ||
            static_cast<size_t>(col) >= it->second[row].size())
            return nullptr;
        return &it->second[row][col];
    }
    int32_t RowCount(ETeamTable t) override
    {
        auto it = tables.find(t);
        return it != tables.end() ? static_cast<int32_t>(it->second.size()) : 0;
    }
    bool IntCell(ETeamTable t, int32_t row, int32_t col, int32_t* out) override
    {
        const Cell* c = At(t, row, col);
        // An absent cell or a text cell both give false; only an integer cell counts.
        if (c == nullptr || !std::holds_alternative<int32_t>(*c))
            return false;
        *out = std::get<int32_t>(*c);
        return true;
    }
    bool TextCell(ETeamTable t, int32_t row, int32_t col, std::string* out) override
    {
        const Cell* c = At(t, row, col);
        if (c == nullptr || !std::holds_alternative<std::string>(*c))
            return false;
        *out = std::get<std::string>(*c);
        return true;
    }
    // The map template's row whose column 0 holds the map id.
    int32_t MapTemplateRow(int32_t mapId) override
    {
        auto it = tables.find(ETeamTable::MapTemplate);
        if (it == tables.end())
            return -1;
        // Only an integer in column 0 can match, so a text cell there is skipped. The first
        // matching row wins, and empty rows are passed over.
        for (size_t r = 0; r < it->second.size(); ++r)
            if (!it->second[r].empty() && it->second[r][0] == Cell{mapId})
                return static_cast<int32_t>(r);
        return -1;
    }
};

// The local player's world: an avatar whose team id sticks, on a map.
struct TeamPlayerWorld final : AvatarOnlyWorld {
    // The manager writes this through SetAvatarTeamId; tests read and preset it directly.
    int32_t teamId = 0;
    int32_t level = 30;
    std::optional<SPlayerMapFacts> map;
    // Every npc gets the same answer: the fixture's level and profession 1.
    bool GetNpcLevelProf(int32_t, int32_t* lv, int32_t* prof) override
    {
        *lv = level;
        *prof = 1;
        return true;
    }
    int32_t GetAvatarTeamId() override { return teamId; }
    void SetAvatarTeamId(int32_t id) override { teamId = id; }
    bool GetAvatarMap(SPlayerMapFacts* facts) override
    {
        if (!map)
            return false;
        *facts = *map;
        return true;
    }
};

// Shows a record the module handed to the scripts by its key fields.
inline int DescribeRecord(lua_State* L)
{
    tolua_Error err;
    std::string s = "?";
    // Each known type is tried in turn and the first match decides the text. Any other value
    // prints "?".
    if (tolua_isusertype(L, 1, "SClientTeamMemberInfo", 0, &err)) {
        auto* r = static_cast<SClientTeamMemberInfo*>(tolua_tousertype(L, 1, nullptr));
        // Member records print as "m" plus their id, for example "m50" in the expected events.
        s = "m" + std::to_string(r->PlayerID);
    } else if (tolua_isusertype(L, 1, "SClientTeamSearchRet", 0, &err)) {
        auto* r = static_cast<SClientTeamSearchRet*>(tolua_tousertype(L, 1, nullptr));
        s = "team" + std::to_string(r->TeamId) + "/" + std::to_string(r->DestType) + "/" + r->Desc + "/" +
            std::to_string(r->MembCurrent);
    } else if (tolua_isusertype(L, 1, "SClientTeamSearchDetailRet", 0, &err)) {
        auto* r = static_cast<SClientTeamSearchDetailRet*>(tolua_tousertype(L, 1, nullptr));
        // The name, level and profession, with a trailing "*" for the captain.
        s = std::string(r->MembName) + "/" + std::to_string(r->Lv) + "/" + std::to_string(r->Prof) +
            (r->IsCaptain != 0 ? "*" : "");
    } else if (tolua_isusertype(L, 1, "SClientPlayerSearchRet", 0, &err)) {
        auto* r = static_cast<SClientPlayerSearchRet*>(tolua_tousertype(L, 1, nullptr));
        s = std::string(r->Name) + "#" + std::to_string(r->Id) + "/" + r->Social;
    } else if (tolua_isusertype(L, 1, "SClientTeamSearchMemInfoRet", 0, &err)) {
        auto* r = static_cast<SClientTeamSearchMemInfoRet*>(tolua_tousertype(L, 1, nullptr));
        s = "id" + std::to_string(r->PlayerID) + (r->IsCaptain != 0 ? "*" : "");
    } else if (tolua_isusertype(L, 1, "SItem", 0, &err)) {
        s = "item";
    }
    lua_pushstring(L, s.c_str());
    return 1;
}

// show prints userdata through describe. Tables print as "[...]", with the array part first (a nil
// hole prints as '-') and the other keys after it, sorted, as k=v. Each of the three event tables
// returns a logging function for any field name, so OnTeamEvent.OnDelMember(record 50, -1) adds
// "OnTeamEvent.OnDelMember m50 -1" to events.
inline constexpr const char* kTeamLogger = R"(
local function show(v)
  if type(v) == 'userdata' then return describe(v) end
  if type(v) ~= 'table' then return tostring(v) end
  local n, keys = 0, {}
  for k in pairs(v) do
    if type(k) == 'number' then if k > n then n = k end else keys[#keys + 1] = k end
  end
  table.sort(keys)
  local parts = {}
  for i = 1, n do parts[#parts + 1] = v[i] == nil and '-' or show(v[i]) end
  for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. show(v[k]) end
  return '[' .. table.concat(parts, ' ') .. ']'
end
for _, c in ipairs({'OnTeamEvent', 'OnTaskEvent', 'OnChatEvent'}) do
  _G[c] = setmetatable({}, { __index = function(_, name) return function(...)
    local p = { c .. '.' .. name }
    for i = 1, select('#', ...) do p[#p + 1] = show((select(i, ...))) end
    events[#events + 1] = table.concat(p, ' ') end end })
end
)";

// x is 100 + id, so Ann gets 150, Hero 177 and Bo 190, as the tests expect. Every avatar is
// synced, on map 9, channel 2.
inline STeamAvatarFacts Avatar(uint32_t id, const std::string& name, int32_t level)
{
    STeamAvatarFacts a;
    a.playerId = id;
    a.name = name;
    a.level = level;
    a.prof = 1;
    a.lifeP = 80;
    a.manaP = 70;
    a.hasMap = true;
    a.mapId = 9;
    a.channel = 2;
    a.x = 100 + static_cast<int32_t>(id);
    a.y = 200;
    a.z = 300;
    a.combatVal = 500;
    a.synced = true;
    return a;
}

class TeamTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        SSetPlayerWorld(&player);
        SSetTeamWorld(&world);
        // These types are registered with tolua so that DescribeRecord's tolua_isusertype checks
        // can recognise them.
        for (const char* t : {"SClientTeamMgr", "SClientTeamMemberInfo", "SClientTeamSearchRet",
                              "SClientTeamSearchDetailRet", "SClientPlayerSearchRet", "SClientTeamSearchMemInfoRet",
                              "SClientTeamDest", "SItem"})
            tolua_usertype(L(), t);
        lua_register(L(), "describe", DescribeRecord);
        ASSERT_TRUE(Lua(kTeamLogger));
        // These are the texts the notices use. A "%s" is filled with the member's name, so string
        // 33 becomes "Ann joins".
        for (const auto& [id, text] : std::map<int32_t, std::string>{{43, "joined"},
                                                                     {33, "%s joins"},
                                                                     {37, "%s kicked"},
                                                                     {39, "%s left"},
                                                                     {45, "%s leads"},
                                                                     {48, "big"},
                                                                     {49, "normal"},
                                                                     {30, "created"},
                                                                     {34, "dissolved"},
                                                                     {36, "you were kicked"},
                                                                     {38, "you left"},
                                                                     {711, "too long"},
                                                                     {22, "not captain"},
                                                                     {27, "done"},
                                                                     {66, "no talent"}})
            playertest::Strings()[id] = text;
        // The player's map, the local avatar's map and the current map are all map 9 to begin
        // with.
        player.map = SPlayerMapFacts{9, 0, 0, 0};
        world.local = Avatar(77, "Hero", 30);
        world.map = STeamMapFacts{9, 2, false};
        team = std::make_unique<SClientTeamMgr>();
        ASSERT_TRUE(team->Init());
        // Events and requests from setup and Init are dropped, so each test starts with empty
        // logs.
        ClearRaised();
        connection.sent.clear();
    }
    void TearDown() override
    {
        // The manager is destroyed while its team world is still installed; the player world then
        // goes back to the fixture's maps.
        team.reset();
        SSetTeamWorld(nullptr);
        SSetPlayerWorld(&maps);
        ActivityCore::TearDown();
    }
    Lines Apply(const Bytes& m, int* answer = nullptr)
    {
        ClearRaised();
        // SendExact's return value is handed out only when the caller asks for it.
        const int a = SendExact(*team, m);
        if (answer != nullptr)
            *answer = a;
        return Raised();
    }
    template <typename F> Lines Run(F&& f)
    {
        ClearRaised();
        f();
        return Raised();
    }
    // Ann (50, captain, group 0) and Bo (90, group 1) with Hero (77) in group 0.
    void JoinTeam(int32_t mode = 0, int32_t ownKind = 1)
    {
        Apply(Peer1(R"({"msg": 128, "sub": 1, "team": 900, "kind": )" + std::to_string(ownKind) +
                    R"(, "mode": )" + std::to_string(mode) +
                    R"(, "pick_mode": 1, "pick_line": 3, "group": 0,
                        "members": [{"id": 50, "name": "Ann", "kind": 2, "prof": 2, "sex": 1},
                                    {"id": 90, "name": "Bo", "group": 1}]})"));
        ClearRaised();
        connection.sent.clear();
    }
    // The requests sent since the last call, decoded by the peer.
    Lines SentDecoded()
    {
        std::string input;
        for (const Bytes& m : SentRaw())
            input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
        // With nothing sent, the peer is not run and the result is empty.
        if (input.empty())
            return {};
        // Each request goes to the peer as one hex line. The exit code must be 0, and the peer's
        // output is shown if it fails.
        const zktest::CommandResult r = zktest::RunTool("team_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }
    std::string Channel5() const { return std::string("OnChatEvent.AddChannel 5 ") + SChatChannelName(5); }

    FakeTeamWorld world;
    TeamPlayerWorld player;
    std::unique_ptr<SClientTeamMgr> team;
};

} // namespace teamtest
