#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/client_modules.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/logic/world/npc_set_fixture.h"
#include "tests/support/lua_event_log.h"

#include "tolua++.h"

namespace npcsettest {
namespace {

using Bytes = std::vector<uint8_t>;

// A message of `length` bytes with the id and an object id at bytes 1-4.
Bytes Msg(uint8_t id, uint32_t length, uint32_t objectId)
{
    Bytes m(length, 0);
    m[0] = id;
    if (length >= 5)
        StoreLe32(m.data() + 1, objectId);
    return m;
}

// Hands the message over in a buffer of exactly its length, so a read past
// the end is caught by the address sanitizer.
void Send(SNpcSet& set, const Bytes& m)
{
    auto exact = std::make_unique<uint8_t[]>(m.size());
    if (!m.empty())
        std::memcpy(exact.get(), m.data(), m.size());
    set.OnMessage(exact.get(), static_cast<uint32_t>(m.size()));
}

class NpcSetMsgTest : public NpcSetTest {};

// Every id the module owns, at every length up to past its longest layout,
// naming an object in view, the own avatar or nobody: nothing reads outside
// the message.
TEST_F(NpcSetMsgTest, DispatchNeverReadsPastTheMessage)
{
    const int32_t own = Place(1, kNpcKindAvatar, 10, true);
    Place(2, kNpcKindAvatar, 20);
    Place(3);
    ASSERT_GE(own, 0);
    for (int id = 25; id <= 85; ++id) {
        for (uint32_t length = 1; length <= 48; ++length) {
            for (uint32_t objectId : {1u, 3u, 99u}) {
                // 31 and 26 would remove the object; keep it in view.
                if (id == 31 || id == 26 || id == 27)
                    objectId = 99;
                Send(*set, Msg(static_cast<uint8_t>(id), length, objectId));
            }
        }
    }
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{1, 2, 3}));
    // Ids outside the module's range and empty input are ignored.
    EXPECT_EQ(set->OnMessage(nullptr, 0), 0);
    const uint8_t foreign[8] = {24, 1, 0, 0, 0, 0, 0, 0};
    set->OnMessage(foreign, sizeof foreign);
}

// A creation message cut anywhere is rejected whole: the object that holds
// the id stays in view (a whole one would destroy it first).
TEST_F(NpcSetMsgTest, ShortEnterMessagesAreRejectedWhole)
{
    struct Case {
        uint8_t id;
        uint32_t length;
    };
    const Case cases[] = {{26, 36}, {27, 14}};
    for (const Case& c : cases) {
        Place(77);
        for (uint32_t cut = 1; cut < c.length; ++cut) {
            Send(*set, Msg(c.id, cut, 77));
            ASSERT_NE(set->FindNpcByID(77), nullptr) << int(c.id) << " cut at " << cut;
        }
        // The whole message destroys the old object first; without a current
        // map nothing new is created.
        Send(*set, Msg(c.id, c.length, 77));
        EXPECT_EQ(set->FindNpcByID(77), nullptr) << int(c.id);
        EXPECT_TRUE(set->m_ids.empty());
    }
}

TEST_F(NpcSetMsgTest, OwnAvatarMessageBelowItsFixedPartCreatesNothing)
{
    const int32_t own = SGetOwnPlayerSlot();
    for (uint32_t cut = 1; cut < 78; ++cut) {
        Bytes m = Msg(25, cut, 5);
        if (cut >= 7)
            StoreLe16(m.data() + 5, 1);
        Send(*set, m);
    }
    // Template 0 ignores the message at any length.
    Send(*set, Msg(25, 120, 5));
    EXPECT_EQ(SGetNpc(own), nullptr);
    EXPECT_EQ(set->AllocSlot(1, nullptr), own);
}

TEST_F(NpcSetMsgTest, LeaveMessageCutShortLeavesTheObject)
{
    Place(4);
    for (uint32_t cut = 1; cut < 6; ++cut)
        Send(*set, Msg(31, cut, 4));
    EXPECT_NE(set->FindNpcByID(4), nullptr);
    Send(*set, Msg(31, 6, 4));
    EXPECT_EQ(set->FindNpcByID(4), nullptr);
}

TEST_F(NpcSetMsgTest, HeadingTurnsOthersButNeverTheOwnAvatar)
{
    struct Case {
        uint8_t id;
        uint32_t length;
        uint32_t headingAt;
    };
    const Case cases[] = {{73, 7, 5}, {74, 7, 5}, {75, 9, 7}};
    const int32_t own = Place(1, kNpcKindAvatar, 10, true);
    const int32_t other = Place(2);
    for (const Case& c : cases) {
        SGetNpc(own)->m_nTargetHeading = 0;
        SGetNpc(other)->m_nTargetHeading = 0;
        auto heading = [&](uint32_t target) {
            Bytes m = Msg(c.id, c.length, target);
            StoreLe16(m.data() + c.headingAt, 40000);
            if (c.id == 75)
                StoreLe16(m.data() + 5, 123);  // not read
            return m;
        };
        Bytes cut = heading(2);
        cut.pop_back();
        Send(*set, cut);
        EXPECT_EQ(SGetNpc(other)->m_nTargetHeading, 0) << int(c.id);
        Send(*set, heading(1));
        Send(*set, heading(2));
        EXPECT_EQ(SGetNpc(own)->m_nTargetHeading, 0) << int(c.id);
        EXPECT_EQ(SGetNpc(other)->m_nTargetHeading, 40000) << int(c.id);
    }
}

TEST_F(NpcSetMsgTest, KindAndWeaponEnergyAreStored)
{
    const int32_t index = Place(6);
    Bytes kind = Msg(78, 9, 6);
    StoreLe32(kind.data() + 5, 3);
    Send(*set, Bytes(kind.begin(), kind.end() - 1));
    EXPECT_EQ(SGetNpc(index)->m_nKind, kNpcKindPlain);
    Send(*set, kind);
    EXPECT_EQ(SGetNpc(index)->m_nKind, 3);

    Bytes life = Msg(32, 21, 6);
    StoreLe32(life.data() + 17, 55);
    Send(*set, Bytes(life.begin(), life.end() - 1));
    EXPECT_EQ(SGetNpc(index)->m_nWeaponEnergy, 0);
    Send(*set, life);
    EXPECT_EQ(SGetNpc(index)->m_nWeaponEnergy, 55);
}

// The own avatar's life and mana message: every value lands and the
// scripts hear one SelfAttrChged for the whole message, at its end.
class NpcSetEventsTest : public NpcSetTest {
protected:
    void SetUp() override
    {
        NpcSetTest::SetUp();
        if (HasFatalFailure())
            return;
        plat::SetTestClock(50000, 1700000000);
        SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        IScriptEnv* env = SGetScriptEnv();
        ASSERT_NE(env, nullptr);
        tolua_open(env->GetLuaState());
        tolua_usertype(env->GetLuaState(), "SNpc");
        ASSERT_TRUE(env->DoString(zktest::LuaEventLoggerScript({"OnPlayerEvent"}).c_str()));
    }
    void TearDown() override
    {
        SDeleteClientCore();
        plat::ClearTestClock();
        NpcSetTest::TearDown();
    }
    std::vector<std::string> Events()
    {
        std::vector<std::string> out = zktest::LuaEventsRaised(SGetScriptEnv()->GetLuaState());
        SGetScriptEnv()->DoString("events = {}");
        for (std::string& e : out)
            e = e.substr(0, e.find(" userdata"));
        return out;
    }
};

TEST_F(NpcSetEventsTest, OwnLifeAndManaEndWithOneSelfAttrChanged)
{
    const int32_t own = Place(1, kNpcKindAvatar, 10, true);
    Bytes life = Msg(32, 21, 1);
    StoreLe32(life.data() + 5, 80);
    StoreLe32(life.data() + 9, 90);
    StoreLe32(life.data() + 13, 5);
    StoreLe32(life.data() + 17, 33);
    Send(*set, life);
    const SNpc* npc = SGetNpc(own);
    EXPECT_EQ(npc->m_nLife, 80);
    EXPECT_EQ(npc->m_nMana, 90);
    EXPECT_EQ(npc->m_nMinistunLine, 5);
    EXPECT_EQ(npc->m_nWeaponEnergy, 33);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnPlayerEvent.LifeChged", "OnPlayerEvent.ManaChged",
                                                  "OnPlayerEvent.MinistunLChged", "OnPlayerEvent.WeapEnergyChged 33",
                                                  "OnPlayerEvent.SelfAttrChged"}));
    // The same values again change nothing and say nothing.
    Send(*set, life);
    EXPECT_TRUE(Events().empty());
}

} // namespace
} // namespace npcsettest
