// The armour-set states the scripts get from the local player's item list
// and from the item viewer: both calls hand out a const record, which
// reaches Lua as "const SArmorSetState" and must answer IsPartActivated.
// The equipment arrives as the server sends it (messages 104, 106 and 115,
// written by the item module's peer), so the records are the ones the
// product builds.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "item/item_mgr.h"
#include "luaapi/client_all.h"
#include "social/view_utility.h"
#include "tests/logic/item/item_side_fixture.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tolua++.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string KindJson(const SItemKind& k)
{
    return "{\"general\": " + std::to_string(k.general) + ", \"detail\": " + std::to_string(k.detail) +
           ", \"particular\": " + std::to_string(k.particular) + ", \"level\": " + std::to_string(k.level) + "}";
}

// 104: a new item put on at an equipment part.
std::string WearJson(uint32_t id, const SItemKind& k, int part)
{
    return "{\"msg\": 104, \"gain\": 0, \"id\": " + std::to_string(id) + ", \"general\": " +
           std::to_string(k.general) + ", \"detail\": " + std::to_string(k.detail) + ", \"particular\": " +
           std::to_string(k.particular) + ", \"level\": " + std::to_string(k.level) +
           ", \"place\": 0, \"column\": " + std::to_string(part) + ", \"count\": 1}";
}

class ArmorsetStateBind : public sidetest::SideWorld {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        SideWorld::SetUp();
        if (HasFatalFailure())
            return;
        tolua_pushusertype(L(), &List(), "SPlayerItemList");
        lua_setglobal(L(), "list");
        tolua_pushusertype(L(), &SGetMe()->GetItemViewer(), "SPlayerItemViewer");
        lua_setglobal(L(), "viewer");
        // "set:parts" of a state, or "nil": its variables and every part
        // from -1 to 11 that reads 1.
        Eval("function describe(s) if s == nil then return 'nil' end "
             "local parts = {} for n = -1, 11 do if s:IsPartActivated(n) == 1 then parts[#parts + 1] = n end end "
             "return tolua.type(s) .. ' ' .. s.ArmorID .. ':' .. s.ActivedCount .. '[' .. "
             "table.concat(parts, ',') .. ']' end");
    }
    void Deliver(const std::vector<std::string>& messages)
    {
        for (const Bytes& m : worldtest::EncodeWithPeer("item_codec.py", "item", messages))
            EXPECT_EQ(worldtest::SendExact(world->Mgr(), m), 1);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }

    // The view cache the viewer's messages go through.
    SClientViewUtilityMgr cache;
};

TEST_F(ArmorsetStateBind, TheItemListsStatesAnswerForTheWornPieces)
{
    Deliver({WearJson(901, sidetest::kBlade, 17), WearJson(902, sidetest::kAmulet, 18),
             WearJson(903, sidetest::kShield, 19)});
    const std::string sets = "return describe(list:FindArmorSetState(1)), describe(list:FindArmorSetState(2)), "
                             "describe(list:FindArmorSetState(3))";
    EXPECT_EQ(Eval(sets), "const SArmorSetState 1:2[0,1]|const SArmorSetState 2:1[4]|nil");

    // Taking the amulet off rebuilds the records.
    Deliver({"{\"msg\": 106, \"id\": 902, \"reason\": 0}"});
    EXPECT_EQ(Eval(sets), "const SArmorSetState 1:1[0]|const SArmorSetState 2:1[4]|nil");
}

TEST_F(ArmorsetStateBind, TheViewersStatesAnswerForTheViewedPieces)
{
    // The base part (59 bytes: the name "Other", level 30 at 17), then the
    // equipment entries.
    const std::string base = "4f74686572" + std::string(24, '0') + "1e" + std::string(82, '0');
    Deliver({"{\"msg\": 115, \"player\": 88, \"view_kind\": 0, \"argument\": 7, \"parts\": 17, \"sections\": \"" +
             base + "\", \"entries\": "
             "[[17, {\"kind\": " + KindJson(sidetest::kBlade) + "}], [18, {\"kind\": " +
             KindJson(sidetest::kAmulet) + "}]]}"});
    EXPECT_EQ(Eval("return describe(viewer:GetArmorsetState(1)), describe(viewer:GetArmorsetState(2))"),
              "const SArmorSetState 1:2[0,1]|nil");
}

} // namespace
