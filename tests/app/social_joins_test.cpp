// The team and the player's activities in the running client: the client
// core wired as the program wires it, logged in against the scripted game
// server. The team reads the channel from the map the avatar stands in, the
// team finder the open activities from the task module, and the activity
// icon the sign-up countdown from the player's tasks.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "player/player_set.h"
#include "social/team_mgr.h"
#include "sys/clock.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"

namespace {

using zktest::GamePeer;

constexpr const char* kSocialJoinsUi = R"(
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
}
TaskEnv = TaskEnv or {}
function TaskEnv:CanActivityRcv(id) return id == 4 end
activityEvents = ""
OnTaskEvent = OnTaskEvent or {}
function OnTaskEvent.OnActivityOn(id) activityEvents = activityEvents .. "on" .. id .. ";" end
function OnTaskEvent.OnActivityOff(id) activityEvents = activityEvents .. "off" .. id .. ";" end
appAdds = ""
OnAppEvent = OnAppEvent or {}
function OnAppEvent.Add(app, value) appAdds = appAdds .. app .. ":" .. value .. ";" end
)";

// The task table's rows as tab-separated cells.
std::vector<std::vector<std::string>> SocialJoinsReadRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');)
            row.push_back(f);
        if (line.back() == '\t')
            row.emplace_back();
        rows.push_back(row);
    }
    return rows;
}

// Appends to the task table a copy of its last row with the named cells set.
void SocialJoinsAddTaskRow(const std::filesystem::path& path,
                           const std::vector<std::pair<std::string, std::string>>& cells)
{
    auto rows = SocialJoinsReadRows(zktest::ReadFile(path.string()));
    ASSERT_GE(rows.size(), 3u);
    std::vector<std::string> row = rows.back();
    for (const auto& [column, text] : cells) {
        size_t col = 0;
        while (col < rows[0].size() && rows[0][col] != column)
            ++col;
        ASSERT_LT(col, rows[0].size()) << column;
        row.resize(std::max(row.size(), col + 1));
        row[col] = text;
    }
    rows.push_back(row);
    std::string out;
    for (const auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i)
            out += (i ? "\t" : "") + r[i];
        out += "\r\n";
    }
    zktest::WriteFile(path.string(), out);
}

// The body of a named request with one unsigned argument, as hex: message
// id 0, the name NUL-padded to 32 bytes, tag 'u', the value little-endian.
std::string SocialJoinsRequestU32Hex(const std::string& name, uint32_t value)
{
    std::string body(1, '\0');
    body += name;
    body.resize(1 + 32, '\0');
    body += 'u';
    for (int i = 0; i < 4; ++i)
        body += static_cast<char>((value >> (8 * i)) & 0xFF);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : body) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

class SocialJoins : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        // Task 4 is an activity open to everyone the server lets in.
        SocialJoinsAddTaskRow(m_game / "settings/task/task.txt", {{"id", "4"},
                                                                   {"name", "Ridge race"},
                                                                   {"flags", "0"},
                                                                   {"enabled", "1"},
                                                                   {"category", "3"},
                                                                   {"publish", "1"},
                                                                   {"direactive", "0"},
                                                                   {"apptype", "0"},
                                                                   {"scheduleval", "0"}});
        StartClient(kSocialJoinsUi);
        SSetGeometryLibrary(&m_flatWorld);
    }


    // The frames the server received whose hex starts like a named request
    // of this name.
    static std::vector<std::string> RequestsNamed(const GamePeer& server, const std::string& name)
    {
        const std::string head = SocialJoinsRequestU32Hex(name, 0).substr(0, 2 * (1 + 32));
        std::vector<std::string> out;
        for (const std::string& hex : server.ReceivedHex())
            if (hex.rfind(head, 0) == 0)
                out.push_back(hex);
        return out;
    }

    // The activity destinations of the team finder, "id name;" each.
    std::string ActivityDestinations()
    {
        return Eval(R"(
            local n, out = TeamMgr:RefreshTeamDestLs(), ""
            for i = 0, n - 1 do
              local d = TeamMgr:GetTeamDestByIdx(i)
              if d.DestType == 1 then out = out .. d.DestId .. " " .. d.DestDesc .. ";" end
            end
            return out)");
    }
};

// The avatar stands on line 1 of map 1. A member's record carries the line
// of its map; a captain ready on the same line is not followed, one on
// line 2 is, with "ChgCnl" for line 2.
TEST_F(SocialJoins, AMemberFollowsTheCaptainToTheLineOfTheMap)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + R"(
        {"send": [{"team": {"msg": 128, "sub": 1, "team": 77, "kind": 1,
                            "members": [{"id": 5000, "kind": 2, "name": "Lead"}]}}]},
        {"expect": {"request": "TFlag"}},
        {"send": [{"team": {"msg": 128, "sub": 2, "id": 5000, "level": 40, "map": 1, "channel": 1, "bits": 1}},
                  {"team": {"msg": 128, "sub": 2, "id": 4242, "level": 30, "map": 1, "channel": 1, "bits": 1}}]},
        {"note": "same line sent"},
        {"expect": {"request": "TFlag"}},
        {"send": [{"team": {"msg": 128, "sub": 2, "id": 5000, "level": 40, "map": 1, "channel": 2, "bits": 1}},
                  {"team": {"msg": 128, "sub": 2, "id": 4242, "level": 30, "map": 1, "channel": 1, "bits": 1}}]},
        {"expect": {"request": "ChgCnl"}},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Eval("return TeamMgr:GetMembNum()") == "2"; })) << server.Record();

    // The own record, built from the avatar, is on the map's line.
    const SClientTeamMemberInfo* own = SGetTeamMgr()->FindTeamMembByID(4242);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(1, own->Pos.MapId);
    EXPECT_EQ(1, own->Pos.Channel);

    // The flag request paces the server: the states after it come in order.
    Eval("TeamMgr:ReqFlag(1, 0, 0, 0)");
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("same line sent") != std::string::npos; }))
        << server.Record();
    ASSERT_TRUE(TickUntil([&] { return SGetTeamMgr()->FindTeamMembByID(4242)->StateBits == 1; }))
        << server.Record();
    // Same line: nothing to follow.
    EXPECT_TRUE(RequestsNamed(server, "ChgCnl").empty()) << server.Record();

    Eval("TeamMgr:ReqFlag(1, 0, 0, 0)");
    ASSERT_TRUE(TickUntil([&] { return !RequestsNamed(server, "ChgCnl").empty(); })) << server.Record();
    for (const std::string& hex : RequestsNamed(server, "ChgCnl"))
        EXPECT_EQ(SocialJoinsRequestU32Hex("ChgCnl", 2), hex);
}

// An activity the server opens and the task script accepts is a
// destination of the team finder, under its task name, until it closes.
TEST_F(SocialJoins, TheTeamFinderOffersTheOpenActivities)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + R"(
        {"expect": {"request": "TFlag"}},
        {"send": [{"task": {"msg": 127, "sub": 12, "task": 4, "state": 1}}]},
        {"expect": {"request": "TFlag"}},
        {"send": [{"task": {"msg": 127, "sub": 12, "task": 4, "state": 0}}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    EXPECT_EQ("", ActivityDestinations());

    Eval("TeamMgr:ReqFlag(1, 0, 0, 0)");
    ASSERT_TRUE(TickUntil([&] { return Eval("return activityEvents") == "on4;"; })) << server.Record();
    EXPECT_EQ("4 Ridge race;", ActivityDestinations());
    // Asked again, the list is made afresh, not added to.
    EXPECT_EQ("4 Ridge race;", ActivityDestinations());

    Eval("TeamMgr:ReqFlag(1, 0, 0, 0)");
    ASSERT_TRUE(TickUntil([&] { return Eval("return activityEvents") == "on4;off4;"; })) << server.Record();
    EXPECT_EQ("", ActivityDestinations());
}

// The activity icon shows what is left of the sign-up countdown the
// player's tasks keep.
TEST_F(SocialJoins, TheActivityIconShowsTheSignupCountdownLeft)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + R"(
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();

    plat::SetTestClock(1000, 1'700'000'000);
    Eval("appAdds = ''; Me:GetTask():UpdateTimer(0, 120)");
    plat::SetTestClock(21'000, 1'700'000'020);
    Eval("Me:TranActivityToApp(0)");
    plat::SetTestClock(221'000, 1'700'000'220);
    Eval("Me:TranActivityToApp(0)");
    const std::string adds = Eval("return appAdds");
    plat::ClearTestClock();
    // Set, 20 s later, and long after it ran out.
    EXPECT_EQ("10:120;10:100;10:0;", adds);
}

} // namespace
