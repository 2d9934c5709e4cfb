/*
 * Checks the duel requests of SPlayerFight and the publishing of SFightMgr on the ActivityCore
 * fixture. The fixture fakes the player's level through levels.level and the map type through
 * maps.mapType. It records outgoing requests in Sent() and raised events in Raised(). SetUp writes
 * the duel level into the PlayerCfg slot and gives the two refusal strings readable texts, so a
 * refusal shows up as a RuntimeMessage event quoting that text.
 */
#include "task/fight_mgr.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_tables.h"
#include "player/player.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Events;

constexpr int32_t kDuelLevel = 20;

class FightTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        // Only the battle level key is written, and the level checks below compare the faked
        // player level against it.
        ASSERT_TRUE(InstallIni(SCfgSlotOf("PlayerCfg"), gPlayerCfgCreator,
                               "[SPlayerBattleAttr]\r\nplayer_battle_lv=" + std::to_string(kDuelLevel) + "\r\n"));
        playertest::Strings()[kStrFightLevelTooLow] = "too low";
        playertest::Strings()[kStrFightNoTarget] = "no target";
    }
    SPlayerFight& Fight() { return me->GetFight(); }
};

const Events kTooLow{"OnPlayerEvent.RuntimeMessage too low 2000 0"};
const Events kNoTarget{"OnPlayerEvent.RuntimeMessage no target 2000 0"};

TEST_F(FightTest, PublishesItself)
{
    // The type name is registered in the Lua state before Init, which is expected to publish a
    // global FightMgr that LuaText can then see.
    tolua_usertype(L(), "SFightMgr");
    SFightMgr mgr;
    EXPECT_TRUE(mgr.Init());
    EXPECT_EQ(LuaText("FightMgr ~= nil"), "true");
}

TEST_F(FightTest, RequestsCheckTargetThenLevel)
{
    // The name is 9000 characters long, and the last case expects a return of 0 with no request
    // and no event.
    const std::string longName(9000, 'x');
    // The table's order shows the rule. A missing target (role 0, a null name or an empty name) is
    // reported even at level 1, so the target check comes before the level check. A valid target
    // below the duel level gets the level message instead.
    struct Case {
        const char* what;
        int32_t level;
        std::function<int32_t(SPlayerFight&)> call;
        std::vector<std::string> sent;
        Events shown;
    } cases[] = {
        {"role 0", kDuelLevel, [](SPlayerFight& f) { return f.ReqFight(0); }, {}, kNoTarget},
        {"role 0 whatever the level", 1, [](SPlayerFight& f) { return f.ReqFight(0); }, {}, kNoTarget},
        {"below the duel level", kDuelLevel - 1, [](SPlayerFight& f) { return f.ReqFight(5); }, {}, kTooLow},
        {"a role", kDuelLevel, [](SPlayerFight& f) { return f.ReqFight(5); }, {"ReqFight u5"}, {}},
        {"no name", kDuelLevel, [](SPlayerFight& f) { return f.ReqFightByName(nullptr); }, {}, kNoTarget},
        {"empty name", 1, [](SPlayerFight& f) { return f.ReqFightByName(""); }, {}, kNoTarget},
        {"name, low level", kDuelLevel - 1, [](SPlayerFight& f) { return f.ReqFightByName("Bob"); }, {}, kTooLow},
        {"a name", kDuelLevel, [](SPlayerFight& f) { return f.ReqFightByName("Bob"); }, {"ReqFightN sBob"}, {}},
        {"reply", kDuelLevel, [](SPlayerFight& f) { return f.ReplyInvite("Bob", 1); }, {"RpyIvtFight sBob u1"}, {}},
        {"reply without name", kDuelLevel, [](SPlayerFight& f) { return f.ReplyInvite("", 1); }, {}, kNoTarget},
        {"reply, low level", 0, [](SPlayerFight& f) { return f.ReplyInvite("Bob", 0); }, {}, kTooLow},
        // A name that does not fit a request: nothing goes out, in part or whole.
        {"reply with a name too long", kDuelLevel,
         [&](SPlayerFight& f) { return f.ReplyInvite(longName.c_str(), 1); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        levels.level = c.level;
        ClearRaised();
        // A call returns 1 exactly when a request went out, so the expected return is derived from
        // the sent list.
        EXPECT_EQ(c.call(Fight()), c.sent.empty() ? 0 : 1);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Raised(), c.shown);
    }
}

// With the player cleared, every call returns 0 silently, even those that would otherwise raise
// the no-target message.
TEST_F(FightTest, NothingWithoutThePlayer)
{
    levels.level = kDuelLevel;
    me->Clear();
    EXPECT_EQ(Fight().ReqFight(0), 0);
    EXPECT_EQ(Fight().ReqFightByName(""), 0);
    EXPECT_EQ(Fight().ReplyInvite("Bob", 1), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Raised().empty());
}

TEST_F(FightTest, DuelsOnOpenMapsOnly)
{
    struct Case {
        int32_t mapType, can;
    } cases[] = {{0, 1}, {4, 1}, {5, 1}, {1, 0}, {6, 0}, {-1, 0}};
    for (const Case& c : cases) {
        maps.mapType = c.mapType;
        EXPECT_EQ(Fight().CanInviteFight(), c.can) << c.mapType;
    }
    maps.mapType = 0;
    me->Clear();
    EXPECT_EQ(Fight().CanInviteFight(), 0);
}

} // namespace

namespace {

TEST_F(FightTest, PeerReadsTheRequests)
{
    levels.level = kDuelLevel;
    // 0xFFFFFFF0 must come back as 4294967280, so the role id travels as an unsigned 32-bit value
    // with no sign extension.
    Fight().ReqFight(0xFFFFFFF0u);
    Fight().ReqFightByName("Bob");
    Fight().ReplyInvite("Ann", 0);
    EXPECT_EQ(activitytest::PeerDecode(SentRaw()),
              (std::vector<std::string>{R"({"request": "ReqFight", "id": 4294967280})",
                                        R"({"request": "ReqFightN", "name": "Bob"})",
                                        R"({"request": "RpyIvtFight", "name": "Ann", "answer": 0})"}));
}

} // namespace
