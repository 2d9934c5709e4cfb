// The friend module (FrdMgr) and the treasure bowl as the scripts reach them
// through client_all: result codes, the star relation as a bit mask, the
// widths of the friend record's fields, the bowl's record iteration, and
// friend records a script keeps after the friend is gone.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "core/lua_event.h"
#include "luaapi/client_all.h"
#include "player/treasure_bowl.h"
#include "social/friend_mgr.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;
using Lines = std::vector<std::string>;

// Groups 1, 2, 3 and 9; Ann in group 1, Bo (level 30, relations 3, 4
// bowls) in 9, Cy in 2.
const char* kList = R"({"msg": 129, "sub": 0, "feel": "calm",
    "groups": [{"name": "Friends", "id": 1}, {"name": "Black", "id": 2}, {"name": "Contacts", "id": 3},
               {"name": "Pals", "id": 9}],
    "friends": [{"name": "Ann", "group": 1}, {"name": "Bo", "group": 9, "online": 1, "prof": 2, "level": 30,
                 "map": 7, "relations": 3, "bowls": 4},
                {"name": "Cy", "group": 2}]})";

class FriendBind : public activitytest::ActivityCore {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }

    void SetUp() override
    {
        ActivityCore::SetUp();
        frd = std::make_unique<SClientFriendMgr>();
        ASSERT_TRUE(frd->Init());
        ASSERT_TRUE(Lua("OnFriendEvent = { OnFriendAdded = function(name, group, rec) kept[name] = rec end } "
                        "kept = {}"));
        std::string list = kList;
        for (char& c : list)
            if (c == '\n')
                c = ' ';
        SendExact(*frd, worldtest::EncodeWithPeer("friend_codec.py", "friend", {list}).at(0));
        // The bowl is the local player's sub-object.
        tolua_pushusertype(L(), &me->GetTreasureBowl(), "SPlayerTreasureBowl");
        lua_setglobal(L(), "Bowl");
        ClearRaised();
    }
    void TearDown() override
    {
        frd.reset();
        ActivityCore::TearDown();
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }

    std::unique_ptr<SClientFriendMgr> frd;
};

TEST_F(FriendBind, ResultCodesAndRelations)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return FrdMgr:RemoveFriend('Nobody')", "11"},
        // An empty fixed group, a group with friends, a group that is not there.
        {"return FrdMgr:DestroyGroup(3), FrdMgr:DestroyGroup(9), FrdMgr:DestroyGroup(42)", "1|7|6"},
        {"return FrdMgr:ChgGroup('Nobody', 1), FrdMgr:RenameGroup(1, 'x')", "11|1"},
        {"return FrdMgr:HaveFrdInGroup('Bo', 9), FrdMgr:HaveFrdInGroup('Bo', 1)", "1|0"},
        // The relation is a mask: any of its bits counts.
        {"return FrdMgr:IsAppendRelation('Bo', 1), FrdMgr:IsAppendRelation('Bo', 4), "
         "FrdMgr:IsAppendRelation('Bo', 6), FrdMgr:IsAppendRelation('Ann', 1)",
         "1|0|1|0"},
        {"return FrdMgr:IsAppendRelation('', 1), FrdMgr:IsAppendRelation('Zed', 1)", "0|0"},
        {"return FrdMgr:CreateGroup(0, 'Mates'), FrdMgr:CreateGroup(0, 'Mates')", "0|4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_EQ(Eval("FrdMgr:ChgFriendOnlineNotify(0)"), "");
    EXPECT_EQ(frd->GetOnlineNotify(), 0);
    EXPECT_EQ(Eval("FrdMgr:ChgFriendOnlineNotify(2)"), "");
    EXPECT_EQ(frd->GetOnlineNotify(), 2);
}

// The bowl count is 16 bits wide; the other numbers are 32-bit.
TEST_F(FriendBind, FriendRecordFieldWidths)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"local r = kept.Bo return r.Level, r.Prof, r.Online, r.MapTeamplateId, r.AppendRelation, r.TBowlCnt",
         "30|2|1|7|3|4"},
        {"kept.Bo.TBowlCnt = 70000 return kept.Bo.TBowlCnt", "4464"},
        {"kept.Bo.TBowlCnt = -1 return kept.Bo.TBowlCnt", "65535"},
        {"kept.Bo.IntimityVal = -1 return kept.Bo.IntimityVal", "4294967295"},
        {"kept.Bo.Prof = 4294967295 return kept.Bo.Prof", "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// A friend record kept after the friend was removed reads the friend's last
// data (stale, never freed: AddressSanitizer watches the reads).
TEST_F(FriendBind, FriendRecordKeptAfterRemovalReadsStaleData)
{
    EXPECT_EQ(Eval("return FrdMgr:RemoveFriend('Bo'), FrdMgr:RemoveFriend('Ann')"), "0|0");
    EXPECT_EQ(Eval("return kept.Bo.Level, kept.Bo.TBowlCnt, kept.Ann.Level"), "30|4|0");
    frd->Reset();
    EXPECT_EQ(Eval("return kept.Cy.Level"), "0");
}

// Records come one by one after BeginTBowlIter, the newest first; the end
// is nil, and a reloaded list starts over.
TEST_F(FriendBind, BowlRecordsIterate)
{
    setenv("TZ", "UTC", 1);
    tzset();
    playertest::Strings()[kStrTBowlTime] = "%02d-%02d %02d:%02d";
    EXPECT_EQ(Eval("Bowl:BeginTBowlIter() return Bowl:NextTBowlIter()"), "nil");
    EXPECT_EQ(Eval("Bowl:AddTBowlRecord('Ann', 1700000000, 3) Bowl:AddTBowlRecord('Bo', 1700003600, 4) "
                   "Bowl:BeginTBowlIter() local first = Bowl:NextTBowlIter() local second = Bowl:NextTBowlIter() "
                   "return first.TBowlFrdName, first.TBowlTimeStr, second.TBowlFrdName, second.TBowlTimeStr, "
                   "Bowl:NextTBowlIter(), Bowl:GetTBowlCnt()"),
              "Bo|11-14 23:13|Ann|11-14 22:13|nil|4");
    ASSERT_TRUE(Lua("Bowl:BeginTBowlIter() keptBowl = Bowl:NextTBowlIter()"));
    // The server's log replaces the list: an empty one. A record the script
    // kept reads its last contents (AddressSanitizer watches the read).
    Bytes log(6, 0);
    log[0] = 129;
    log[1] = 3;
    ASSERT_TRUE(me->GetTreasureBowl().OnLoadTBowlInfo(log.data(), static_cast<uint32_t>(log.size())));
    EXPECT_EQ(Eval("Bowl:BeginTBowlIter() return Bowl:NextTBowlIter()"), "nil");
    EXPECT_EQ(Eval("return keptBowl.TBowlFrdName"), "Bo");
    // The record time's format comes from the string table: one that asks
    // for other values than the four numbers shows as plain text.
    playertest::Strings()[kStrTBowlTime] = "%s%s%n";
    EXPECT_EQ(Eval("Bowl:AddTBowlRecord('Cy', 0, 1) Bowl:BeginTBowlIter() return Bowl:NextTBowlIter().TBowlTimeStr"),
              "%s%s%n");
    EXPECT_EQ(Eval("return Bowl:GetTBowlCntLmt(), Bowl:GetSelfTBowlCntLmt(), Bowl:GetTBowlGainsIB()"), "-1|-1|-1");
    EXPECT_EQ(Eval("return Bowl:IsTBowlFriend('')"), "0");
}

} // namespace
