// The item module where it meets its neighbours in the running client: the
// client core wired as the program wires it, logged in against the scripted
// game server and driven through the scripts' bound functions as the UI
// drives them. The stall asks the avatar the server's messages shaped; the
// recharge ranking's rewards are the item manager's description items.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "item/stall.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"

namespace {

using zktest::GamePeer;

constexpr const char* kItemJoinsUi = R"(
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
}
)";

// Sets cells of a tab table file: {data row (0 the first), column, text}.
struct ItemJoinsCell {
    size_t row;
    std::string column;
    std::string text;
};

void ItemJoinsEditTable(const std::filesystem::path& path, const std::vector<ItemJoinsCell>& cells)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(zktest::ReadFile(path.string()));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');)
            row.push_back(f);
        rows.push_back(row);
    }
    for (const ItemJoinsCell& c : cells) {
        size_t col = 0;
        while (col < rows[0].size() && rows[0][col] != c.column)
            ++col;
        ASSERT_LT(col, rows[0].size()) << c.column;
        ASSERT_LT(c.row + 2, rows.size());
        std::vector<std::string>& row = rows[c.row + 2];
        if (row.size() <= col)
            row.resize(col + 1);
        row[col] = c.text;
    }
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            out += (i ? "\t" : "") + row[i];
        out += "\r\n";
    }
    zktest::WriteFile(path.string(), out);
}

class ItemJoins : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        // Monday's first place rewards three healing potions; its second
        // item names a lone number, which is no item.
        ItemJoinsEditTable(m_game / "settings/task/rechargerank/1.txt",
                           {{0, "rechargerank_awarditem0", "1,2,0,1"},
                            {0, "rechargerank_awarditem_cnt0", "3"},
                            {0, "rechargerank_awarditem1", "501"}});
        if (HasFatalFailure())
            return;
        StartClient(kItemJoinsUi);
        // The flat ground the graphics library gives the running client, so
        // that the map has its cells and the avatar stands in it.
        SSetGeometryLibrary(&m_flatWorld);
    }

    // In the game, and the avatar on its map.
    bool EnterWithAvatar(int port)
    {
        return WiredClient::EnterWithAvatar(port) &&
               TickUntil([&] { return SGetMyNpc() != nullptr && SGetMyNpc()->GetMap() != nullptr; });
    }

    // The server's record of the frames it received that start with `prefix`.
    static std::vector<std::string> Requests(const GamePeer& server, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : server.Received())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
};

// A stall is refused while the avatar rides (figure part 6 above 1, message
// 70) and while another object holds it (message 60) until it lets go
// (message 61); on its own feet and free it opens, and the request goes out.
// Each "ReqOpenView" is the test's cue for the server's next messages.
TEST_F(ItemJoins, AStallOpensOnlyOnFootAndFree)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + R"(
        {"send": [{"attr": {"type": 1, "value": 4}}, {"npc": {"msg": 70, "id": 9001, "pairs": [[6, 2]]}}]},
        {"expect": {"request": "ReqOpenView"}},
        {"send": [{"npc": {"msg": 70, "id": 9001, "pairs": [[6, 1]]}}, {"body": "3c292300000f2700000000"}]},
        {"expect": {"request": "ReqOpenView"}},
        {"send": [{"body": "3d29230000"}]},
        {"expect": {"request": "ReqOpenUserSale"}},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    const std::string canSale = "return Me:GetPlayerSale():CanSale()";
    const std::string openSale = "Me:GetPlayerSale():ReqOpenSale(601)";

    // Riding.
    ASSERT_TRUE(TickUntil([] {
        return SGetMyNpc()->m_nFigureParts[6] == 2 && (SGetMe()->Attr[kAttrFlags] & kSaleAllowedFlag) != 0;
    })) << server.Record();
    EXPECT_EQ("0", Eval(canSale));
    Eval(openSale);

    // On foot, but caught by an object that is not in view.
    Eval("Me:GetPlayerSale():ReqView(1)");
    ASSERT_TRUE(TickUntil([] {
        const SNpc* avatar = SGetMyNpc();
        return avatar->m_nFigureParts[6] == 1 && avatar->m_action.GetKind() == npcdo_attached;
    })) << server.Record();
    EXPECT_EQ("0", Eval(canSale));
    Eval(openSale);

    // Let go: back on its feet and free.
    Eval("Me:GetPlayerSale():ReqView(2)");
    ASSERT_TRUE(TickUntil([] {
        const SNpc* avatar = SGetMyNpc();
        return avatar->m_action.GetKind() != npcdo_attached && avatar->m_action.free != 0;
    })) << server.Record();
    EXPECT_EQ("1", Eval(canSale));
    EXPECT_TRUE(Requests(server, "request ReqOpenUserSale").empty()) << server.Record();
    Eval(openSale);
    ASSERT_TRUE(TickUntil([&] { return !Requests(server, "request ReqOpenUserSale").empty(); }))
        << server.Record();
    EXPECT_EQ(Requests(server, "request ReqOpenUserSale"), std::vector<std::string>{"request ReqOpenUserSale i601"});
}

// A reward cell names its item by the four kind numbers; the ranking hands
// back the item manager's description item of them with the reward's count.
TEST_F(ItemJoins, ARechargeRewardIsTheItemManagersItem)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + R"(
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    EXPECT_EQ("icon_potion_red", Eval("return Me:GetRechargeRank():GetAwardItem(1, 0, 1):GetImage()"));
    EXPECT_EQ("3", Eval("return Me:GetRechargeRank():GetAwardItem(1, 0, 1):GetItemCount()"));
    EXPECT_EQ("nil", Eval("return Me:GetRechargeRank():GetAwardItem(1, 1, 1)"));
}

} // namespace
