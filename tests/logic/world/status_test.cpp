// Statuses: messages 99 to 103 built by the test peers' codec
// (tools/status_codec.py) and handed to the status module, the status lists
// of world objects with their script events, the removal requests read back
// by the peer, the local instance ids, and the template getters.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_startup.h"
#include "config/status_table.h"
#include "tests/config/cfg_test_util.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/logic/world/world_fixture.h"
#include "world/status/status.h"
#include "world/world_seams.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Raised = std::vector<std::string>;

// Messages in the status codec's JSON form, encoded by the peer.
std::vector<Bytes> Encode(const std::vector<std::string>& messages)
{
    return worldtest::EncodeWithPeer("status_codec.py", "status", messages);
}

// The peer's reading of the frames the client sent, one line each.
std::vector<std::string> DecodeRequests(const std::vector<std::string>& frames)
{
    std::string input;
    for (const std::string& f : frames)
        input += zktest::ToHex(f) + "\n";
    const zktest::CommandResult r = zktest::RunTool("status_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

std::string RmvStatusJson(int32_t instance)
{
    return R"({"request": "RmvStatus", "instance": )" + std::to_string(instance) + "}";
}

// "status<instance>/<template>" for a status handed to the scripts.
int StatusToString(lua_State* L)
{
    auto* status = static_cast<SStatus*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, status != nullptr
                          ? ("status" + std::to_string(status->id) + "/" + std::to_string(status->templateId)).c_str()
                          : "status?");
    return 1;
}

constexpr uint32_t kMeId = 77;
constexpr uint32_t kOtherId = 21;
constexpr uint32_t kTargetId = 22;

// Status templates: 1 with an icon, removable; 2 without an icon; 3 with an
// icon and a progress bar, not removable; 4 with an icon, removed on a
// right-button release; 5 a progress bar without an icon, removed on a
// release too.
const std::vector<worldtest::Named> kTemplates = {
    {{"status_name", "Shield"}, {"status_icon", "shield.png"}, {"status_persist", "30"}, {"status_manual", "1"},
     {"status_processbar", "-1"}, {"status_extra_param_0", "7"}, {"status_extra_param_2", "9"},
     {"status_desc", "Blocks"}, {"status_custom_desc", "Custom"}, {"status_desc_paramaffect", "4"}},
    {{"status_name", "Hidden"}, {"status_persist", "0"}, {"status_manual", "1"}, {"status_processbar", "-1"}},
    {{"status_name", "Charm"}, {"status_icon", "charm.png"}, {"status_persist", "5000"}, {"status_manual", "0"},
     {"status_processbar", "3"}},
    {{"status_name", "Slow"}, {"status_icon", "slow.png"}, {"status_manual", "2"}, {"status_processbar", "-1"}},
    {{"status_name", "Mark"}, {"status_manual", "2"}, {"status_processbar", "1"}},
};

class StatusTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        ASSERT_EQ(1, SCreateStatusPool(0));
        SResetStatusSerial();
        tolua_usertype(L(), "SStatus");
        luaL_getmetatable(L(), "SStatus");
        lua_pushcfunction(L(), StatusToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnStatusEvent", "OnDlyAction"})));
        ASSERT_TRUE(Templates(kTemplates));
        mgr = std::make_unique<SStatusMgr>();
        ASSERT_NE(MakeMe(), nullptr);
        me = Object(true, kMeId);
        other = Object(false, kOtherId);
        target = Object(false, kTargetId);
        ASSERT_TRUE(me != nullptr && other != nullptr && target != nullptr);
        ASSERT_TRUE(me->IsOwnAvatar());
        // Targets hold only among objects of a loaded map.
        ASSERT_NE(LoadMap(1), nullptr);
        for (SNpc* npc : {me, other, target})
            npc->m_nMapIndex = 0;
        me->SetTargetNpc(target->m_nIndex);
        ASSERT_EQ(me->GetTargetNpc(), target);
        ClearEvents();
    }
    void TearDown() override
    {
        mgr.reset();
        WorldTest::TearDown();
        g_StatusPool.Free();
    }

    bool Templates(const std::vector<worldtest::Named>& rows, const std::set<std::string>& without = {})
    {
        return tables.InstallTab(SCfgSlotOf(kNpcStatusName), gStatusTemplateSetCreator, rows, without);
    }
    SNpc* Object(bool own, uint32_t id)
    {
        SNpc* npc = PoolNpc(own, id);
        if (npc != nullptr && !own)
            npcs->m_ids[id] = npc->m_nIndex;
        return npc;
    }
    // In a buffer of exactly the message's length; the module's answer.
    int Send(const Bytes& m) { return worldtest::SendExact(*mgr, m); }
    void SendAll(const std::vector<std::string>& json)
    {
        for (const Bytes& m : Encode(json))
            Send(m);
    }
    // The statuses of an object as "instance/template", in list order.
    static std::vector<std::string> Held(const SNpc* npc)
    {
        std::vector<std::string> out;
        for (const SStatus* s : npc->m_statuses.records)
            out.push_back(std::to_string(s->id) + "/" + std::to_string(s->templateId));
        return out;
    }
    std::string Id(const SNpc* npc) const { return std::to_string(npc->m_nId); }

    std::unique_ptr<SStatusMgr> mgr;
    SNpc* me = nullptr;
    SNpc* other = nullptr;
    SNpc* target = nullptr;
};

// ---------------------------------------------------------------- message 99

// The entries are as many whole six-byte records as follow the object id; a
// message too short for the object id is refused whole.
TEST_F(StatusTest, StatusListReadsWholeEntriesOnly)
{
    struct Case {
        const char* what;
        std::string json;
        size_t length;
        int answer;
        std::vector<std::string> held;
    } cases[] = {
        {"length 4", R"({"msg": 99, "id": 21, "statuses": [[5, 1]], "cut": 4})", 4, 0, {}},
        {"length 5", R"({"msg": 99, "id": 21})", 5, 1, {}},
        {"length 10", R"({"msg": 99, "id": 21, "statuses": [[5, 1]], "cut": 10})", 10, 1, {}},
        {"length 11", R"({"msg": 99, "id": 21, "statuses": [[5, 1]]})", 11, 1, {"5/1"}},
        {"length 18", R"({"msg": 99, "id": 21, "statuses": [[5, 1], [-6, 2]], "extra": 1})", 18, 1, {"5/1", "-6/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other->m_statuses.Clear();
        const Bytes m = Encode({c.json}).at(0);
        ASSERT_EQ(m.size(), c.length);
        EXPECT_EQ(Send(m), c.answer);
        EXPECT_EQ(Held(other), c.held);
    }
}

TEST_F(StatusTest, StatusListAddsOnlyWhatTheObjectLacks)
{
    SendAll({R"({"msg": 100, "id": 21, "instance": 5, "template": 1})",
             R"({"msg": 99, "id": 21, "statuses": [[5, 2], [6, 2], [7, 99], [8, 0], [9, -1], [6, 1]]})",
             // Nobody in view has this id.
             R"({"msg": 99, "id": 4242, "statuses": [[10, 1]]})"});
    // 5 was held, 7 to 9 name no template, the second 6 is held by then.
    EXPECT_EQ(Held(other), (std::vector<std::string>{"5/1", "6/2"}));
    EXPECT_EQ(g_StatusPool.GetLiveCount(), 2);
}

// ---------------------------------------------------------------- fixed lengths

// Every fixed message one byte short is refused and changes nothing.
TEST_F(StatusTest, ShortFixedMessagesAreRefusedWhole)
{
    SendAll({R"({"msg": 100, "id": 77, "instance": 5, "template": 1})"});
    ClearEvents();
    const std::vector<std::string> json = {
        R"({"msg": 100, "id": 21, "instance": 6, "template": 1, "cut": 10})",
        R"({"msg": 101, "instance": 7, "template": 1, "elapsed": 3, "pile": 2, "cut": 11})",
        R"({"msg": 101, "instance": 5, "template": 1, "elapsed": 3, "pile": 2, "cut": 11})",
        R"({"msg": 102, "id": 77, "instance": 5, "cut": 8})",
        R"({"msg": 103, "instance": 5, "field": 0, "value": 9, "cut": 9})",
    };
    for (const Bytes& m : Encode(json))
        EXPECT_EQ(Send(m), 0) << int{m[0]};
    EXPECT_EQ(Held(me), std::vector<std::string>{"5/1"});
    EXPECT_TRUE(other->m_statuses.records.empty());
    EXPECT_EQ(me->m_statuses.records[0]->elapsed, 0);
    EXPECT_TRUE(Events().empty());
    // Ids outside the module's range and empty messages are not its own.
    const uint8_t id98 = 98;
    const uint8_t id104 = 104;
    EXPECT_EQ(mgr->OnMessage(&id98, 1), 0);
    EXPECT_EQ(mgr->OnMessage(&id104, 1), 0);
    EXPECT_EQ(mgr->OnMessage(nullptr, 0), 0);
}

// ---------------------------------------------------------------- message 100 and 102

TEST_F(StatusTest, RepeatedAddChangesNothingEvenWithAnotherTemplate)
{
    SendAll({R"({"msg": 100, "id": 77, "instance": 5, "template": 1})"});
    EXPECT_EQ(Events(), Raised{"OnStatusEvent.SelfAdd status5/1"});
    ClearEvents();
    SendAll({R"({"msg": 100, "id": 77, "instance": 5, "template": 1})",
             R"({"msg": 100, "id": 77, "instance": 5, "template": 3})"});
    EXPECT_EQ(Held(me), std::vector<std::string>{"5/1"});
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(g_StatusPool.GetLiveCount(), 1);
}

// Who hears of an add and of a removal: the own avatar and its target by
// icon, the cast bar of a status with a progress bar on any object.
TEST_F(StatusTest, AddAndRemoveEventsPerObjectAndTemplate)
{
    struct Case {
        uint32_t object;
        int32_t templateId;
        Raised added;
        Raised removed;
    } cases[] = {
        {kMeId, 1, {"OnStatusEvent.SelfAdd status5/1"}, {"OnStatusEvent.SelfRmv status5/1"}},
        // Without an icon nothing tells of the add, yet the removal is told.
        {kMeId, 2, {}, {"OnStatusEvent.SelfRmv status5/2"}},
        {kMeId, 3,
         {"OnStatusEvent.SelfAdd status5/3", "OnDlyAction.New 5000 2 3"},
         {"OnStatusEvent.SelfRmv status5/3", "OnDlyAction.Cancel 2"}},
        {kTargetId, 1, {"OnStatusEvent.TargetAdd status5/1"}, {"OnStatusEvent.TargetRmv status5/1"}},
        {kTargetId, 2, {}, {"OnStatusEvent.TargetRmv status5/2"}},
        {kTargetId, 3,
         {"OnStatusEvent.TargetAdd status5/3", "OnDlyAction.New 5000 2 3"},
         {"OnDlyAction.Cancel 2", "OnStatusEvent.TargetRmv status5/3"}},
        {kOtherId, 1, {}, {}},
        {kOtherId, 5, {"OnDlyAction.New -1 2 1"}, {"OnDlyAction.Cancel 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " template " + std::to_string(c.templateId));
        const std::string obj = std::to_string(c.object);
        SendAll({R"({"msg": 100, "id": )" + obj + R"(, "instance": 5, "template": )" +
                 std::to_string(c.templateId) + "}"});
        EXPECT_EQ(Events(), c.added);
        ClearEvents();
        SendAll({R"({"msg": 102, "id": )" + obj + R"(, "instance": 5})"});
        EXPECT_EQ(Events(), c.removed);
        ClearEvents();
        EXPECT_EQ(g_StatusPool.GetLiveCount(), 0);
    }
}

// A record outside the pool whose owner index names the avatar's slot is not
// the avatar: its statuses tell nothing of the avatar's and leave the
// avatar's model alone.
TEST_F(StatusTest, OwnerIsTheRecordHoldingTheList)
{
    auto loose = LooseNpc(me->m_nIndex, 99);
    ASSERT_EQ(loose->m_statuses.owner, me->m_nIndex);
    ASSERT_NE(loose->m_statuses.AddIfAbsent(5, 1), nullptr);
    EXPECT_TRUE(loose->m_statuses.Remove(5));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Held(me).empty());
}

TEST_F(StatusTest, RemovalOfWhatIsNotThereDoesNothing)
{
    SendAll({R"({"msg": 100, "id": 21, "instance": 5, "template": 1})"});
    SendAll({R"({"msg": 102, "id": 21, "instance": 6})", R"({"msg": 102, "id": 4242, "instance": 5})",
             R"({"msg": 102, "id": 22, "instance": 5})"});
    EXPECT_EQ(Held(other), std::vector<std::string>{"5/1"});
    SendAll({R"({"msg": 102, "id": 21, "instance": 5})"});
    EXPECT_TRUE(Held(other).empty());
    EXPECT_EQ(g_StatusPool.GetLiveCount(), 0);
}

// ---------------------------------------------------------------- messages 101 and 103

// 101 adds a status of the own avatar with its values, and on a held one
// sets both values with their events, changed or not.
TEST_F(StatusTest, OwnStatusSyncAddsOrSetsBothValues)
{
    SendAll({R"({"msg": 101, "instance": 5, "template": 1, "elapsed": 12, "pile": 3})"});
    ASSERT_EQ(Held(me), std::vector<std::string>{"5/1"});
    const SStatus* s = me->m_statuses.records[0];
    EXPECT_EQ(s->elapsed, 12);
    EXPECT_EQ(s->pile, 3);
    EXPECT_EQ(Events(), Raised{"OnStatusEvent.SelfAdd status5/1"});
    ClearEvents();

    // The same values again, then new ones: both events each time; the
    // template id of a held status is not changed.
    SendAll({R"({"msg": 101, "instance": 5, "template": 1, "elapsed": 12, "pile": 3})",
             R"({"msg": 101, "instance": 5, "template": 2, "elapsed": 20, "pile": 255})"});
    EXPECT_EQ(Events(), (Raised{"OnStatusEvent.SelfPersistChg status5/1", "OnStatusEvent.SelfPileChg status5/1",
                                "OnStatusEvent.SelfPersistChg status5/1", "OnStatusEvent.SelfPileChg status5/1"}));
    EXPECT_EQ(s->templateId, 1);
    EXPECT_EQ(s->elapsed, 20);
    EXPECT_EQ(s->pile, 255);
    ClearEvents();

    // Without an icon the values change silently.
    SendAll({R"({"msg": 101, "instance": 6, "template": 2, "elapsed": 1, "pile": 1})",
             R"({"msg": 101, "instance": 6, "template": 2, "elapsed": 2, "pile": 2})"});
    ASSERT_EQ(Held(me), (std::vector<std::string>{"5/1", "6/2"}));
    EXPECT_EQ(me->m_statuses.records[1]->elapsed, 2);
    EXPECT_TRUE(Events().empty());
    // A template outside the table adds nothing.
    SendAll({R"({"msg": 101, "instance": 7, "template": 6, "elapsed": 1, "pile": 1})"});
    EXPECT_EQ(Held(me).size(), 2u);
}

TEST_F(StatusTest, OwnStatusFieldSetsOneValue)
{
    SendAll({R"({"msg": 101, "instance": 5, "template": 1, "elapsed": 12, "pile": 3})"});
    const SStatus* s = me->m_statuses.records.at(0);
    struct Case {
        std::string json;
        int32_t elapsed;
        int32_t pile;
        Raised events;
    } cases[] = {
        {R"({"msg": 103, "instance": 5, "field": 0, "value": -40})", -40, 3, {"OnStatusEvent.SelfPersistChg status5/1"}},
        {R"({"msg": 103, "instance": 5, "field": 1, "value": 7})", -40, 7, {"OnStatusEvent.SelfPileChg status5/1"}},
        {R"({"msg": 103, "instance": 5, "field": 2, "value": 9})", -40, 7, {}},
        {R"({"msg": 103, "instance": 6, "field": 0, "value": 9})", -40, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ClearEvents();
        SendAll({c.json});
        EXPECT_EQ(s->elapsed, c.elapsed);
        EXPECT_EQ(s->pile, c.pile);
        EXPECT_EQ(Events(), c.events);
    }
}

// Without the local player there is no own avatar to update.
TEST_F(StatusTest, OwnAvatarMessagesNeedTheLocalPlayer)
{
    gPlayers.Free();
    ASSERT_EQ(SGetMe(), nullptr);
    SendAll({R"({"msg": 101, "instance": 5, "template": 1, "elapsed": 12, "pile": 3})",
             R"({"msg": 103, "instance": 5, "field": 0, "value": 1})"});
    EXPECT_TRUE(Held(me).empty());
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- local ids

// A status the server sends with instance id 0 gets a local one: counting
// up from -1000, wrapping through 32 bits, never 0.
TEST_F(StatusTest, LocalInstanceIdsStartAtMinus1000AndSkipZero)
{
    SendAll({R"({"msg": 100, "id": 21, "instance": 0, "template": 2})",
             R"({"msg": 99, "id": 22, "statuses": [[0, 2], [0, 2]]})"});
    EXPECT_EQ(Held(other), std::vector<std::string>{"-1000/2"});
    EXPECT_EQ(Held(target), (std::vector<std::string>{"-999/2", "-998/2"}));

    struct Case {
        int32_t next;
        std::vector<int32_t> given;
    } cases[] = {{-1, {-1, 1, 2}}, {0, {1, 2}}, {INT32_MAX, {INT32_MAX, INT32_MIN}}};
    for (const Case& c : cases) {
        SSetStatusSerialCounter(c.next);
        std::vector<int32_t> given;
        for (size_t i = 0; i < c.given.size(); ++i) {
            SStatus* s = SCreateStatus(2, 0);
            ASSERT_NE(s, nullptr);
            given.push_back(s->id);
            SReleaseStatus(s);
        }
        EXPECT_EQ(given, c.given) << c.next;
    }
    // A server id is kept as sent and takes nothing from the counter.
    SSetStatusSerialCounter(-5);
    SStatus* s = SCreateStatus(2, 31);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, 31);
    SReleaseStatus(s);
    EXPECT_EQ(SNextLocalStatusId(), -5);
}

// ---------------------------------------------------------------- creation

TEST_F(StatusTest, CreationNeedsATemplateRowAndARecord)
{
    for (int32_t templateId : {0, -1, 6, INT32_MAX}) {
        EXPECT_EQ(SCreateStatus(templateId, 5), nullptr) << templateId;
        EXPECT_EQ(other->m_statuses.AddIfAbsent(5, templateId), nullptr) << templateId;
    }
    EXPECT_EQ(g_StatusPool.GetLiveCount(), 0);

    g_StatusPool.Free();
    ASSERT_EQ(1, SCreateStatusPool(2));
    SendAll({R"({"msg": 99, "id": 21, "statuses": [[1, 1], [2, 1], [3, 1]]})"});
    EXPECT_EQ(Held(other), (std::vector<std::string>{"1/1", "2/1"}));
    // A full pool adds nothing and tells nobody.
    ClearEvents();
    SendAll({R"({"msg": 100, "id": 77, "instance": 4, "template": 1})"});
    EXPECT_TRUE(Held(me).empty());
    EXPECT_TRUE(Events().empty());
}

// Clearing an object gives its records back without events; the records'
// first two words are cleared.
TEST_F(StatusTest, ClearingTheObjectGivesTheRecordsBackSilently)
{
    SendAll({R"({"msg": 99, "id": 77, "statuses": [[1, 1], [2, 3]]})"});
    ASSERT_EQ(g_StatusPool.GetLiveCount(), 2);
    SStatus* first = me->m_statuses.records[0];
    ClearEvents();
    me->m_statuses.Clear();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(me->m_statuses.records.empty());
    EXPECT_EQ(g_StatusPool.GetLiveCount(), 0);
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->templateId, 0);
}

// ---------------------------------------------------------------- queries

TEST_F(StatusTest, FindByInstanceAndByTemplate)
{
    SendAll({R"({"msg": 99, "id": 21, "statuses": [[1, 2], [2, 1], [3, 1]]})"});
    EXPECT_EQ(other->FindStatus(1), other->m_statuses.Find(2));
    EXPECT_EQ(other->FindStatus(4), nullptr);
    EXPECT_EQ(other->IsHaveStatus(2), 1);
    EXPECT_EQ(other->IsHaveStatus(3), 0);
    EXPECT_EQ(other->m_statuses.Find(4), nullptr);
    // The house's question through the world seams.
    EXPECT_TRUE(SWorldHouseNpcs().NpcHasStatus(other->m_nIndex, 1));
    EXPECT_FALSE(SWorldHouseNpcs().NpcHasStatus(other->m_nIndex, 5));
}

TEST_F(StatusTest, IterationGoesInArrivalOrderAndRestarts)
{
    SendAll({R"({"msg": 99, "id": 21, "statuses": [[3, 1], [1, 2], [2, 1]]})"});
    SNpcStatusList& list = other->m_statuses;
    for (int round = 0; round < 2; ++round) {
        list.BeginInterator();
        std::vector<int32_t> seen;
        while (const SStatus* s = list.NextIterator())
            seen.push_back(s->id);
        EXPECT_EQ(seen, (std::vector<int32_t>{3, 1, 2}));
        EXPECT_EQ(list.NextIterator(), nullptr);
    }
    target->m_statuses.BeginInterator();
    EXPECT_EQ(target->m_statuses.NextIterator(), nullptr);
}

// The getters read the template; outside the table integers are 0 and
// texts empty, a column the file lacks reads -1 or empty.
TEST_F(StatusTest, GettersReadTheTemplate)
{
    SStatus s;
    s.templateId = 1;
    s.elapsed = 12;
    EXPECT_EQ(s.GetPersist(), 18);
    EXPECT_EQ(s.GetTotalPersist(), 30);
    EXPECT_EQ(s.GetParam(0), 7);
    EXPECT_EQ(s.GetParam(1), -1);  // empty cell
    EXPECT_EQ(s.GetParam(2), 9);
    EXPECT_EQ(s.GetParam(3), 0);
    EXPECT_EQ(s.GetParam(-1), 0);
    EXPECT_STREQ(s.GetIcon(), "shield.png");
    EXPECT_STREQ(s.GetName(), "Shield");
    EXPECT_STREQ(s.GetDesc(), "Blocks");
    EXPECT_STREQ(s.GetCustomDesc(), "Custom");
    EXPECT_EQ(s.GetDescParamAffect(), 4);

    // A template without a duration gives its value as it is.
    s.templateId = 2;
    EXPECT_EQ(s.GetPersist(), 0);
    s.templateId = 4;  // empty cell: -1
    EXPECT_EQ(s.GetPersist(), -1);
    // An elapsed time far out of range does not overflow.
    s.templateId = 1;
    s.elapsed = INT32_MIN;
    EXPECT_EQ(s.GetPersist(), static_cast<int32_t>(30u - 0x80000000u));

    for (int32_t templateId : {0, 6}) {
        s.templateId = templateId;
        EXPECT_EQ(s.GetPersist(), 0);
        EXPECT_EQ(s.GetTotalPersist(), 0);
        EXPECT_EQ(s.GetParam(0), 0);
        EXPECT_EQ(s.GetDescParamAffect(), 0);
        EXPECT_STREQ(s.GetIcon(), "");
        EXPECT_STREQ(s.GetName(), "");
    }

    ASSERT_TRUE(Templates({{{"status_name", "Bare"}}},
                          {"status_persist", "status_extra_param_0", "status_desc_paramaffect", "status_icon"}));
    s.templateId = 1;
    EXPECT_EQ(s.GetTotalPersist(), -1);
    EXPECT_EQ(s.GetPersist(), -1);
    EXPECT_EQ(s.GetParam(0), -1);
    EXPECT_EQ(s.GetDescParamAffect(), -1);
    EXPECT_STREQ(s.GetIcon(), "");
}

TEST_F(StatusTest, DescribedTemplateIsTheScratchRecord)
{
    EXPECT_EQ(mgr->GetDescStatus(0), nullptr);
    EXPECT_EQ(mgr->GetDescStatus(-3), nullptr);
    SStatus* a = mgr->GetDescStatus(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(a->templateId, 3);
    EXPECT_EQ(a->GetTotalPersist(), 5000);
    // The next call refills the same record, also beyond the table.
    EXPECT_EQ(mgr->GetDescStatus(40), a);
    EXPECT_EQ(a->templateId, 40);
    EXPECT_EQ(a->elapsed, 0);
    EXPECT_EQ(a->pile, 0);
    EXPECT_EQ(g_StatusPool.GetLiveCount(), 0);
}

// ---------------------------------------------------------------- removal requests

// The player may ask to remove a held status its template allows; the
// peer reads each request as "RmvStatus" with the instance id.
TEST_F(StatusTest, RemovalRequestsFollowTheTemplate)
{
    zktest::RecordingConnection connection;
    zktest::ScopedRequestConnection scoped(&connection);
    SendAll({R"({"msg": 99, "id": 77, "statuses": [[5, 1], [-6, 3], [7, 4], [8, 5], [9, 2]]})"});

    SNpcStatusList& list = me->m_statuses;
    list.ReqRmvStatus(5);    // allowed
    list.ReqRmvStatus(-6);   // status_manual 0
    list.ReqRmvStatus(12);   // not held
    list.ReqRmvStatus(7);    // allowed (2)
    EXPECT_EQ(DecodeRequests(connection.frames), (std::vector<std::string>{RmvStatusJson(5), RmvStatusJson(7)}));

    // The right-button release asks for those with status_manual 2, one
    // request each, through the player control's world.
    connection.frames.clear();
    SWorldCtrlNpcs().ReqRmvCancelableStatus();
    EXPECT_EQ(DecodeRequests(connection.frames), (std::vector<std::string>{RmvStatusJson(7), RmvStatusJson(8)}));

    // A file without the column lets any status be removed.
    ASSERT_TRUE(Templates({{{"status_name", "Free"}}}, {"status_manual"}));
    SendAll({R"({"msg": 100, "id": 21, "instance": -1000, "template": 1})"});
    connection.frames.clear();
    other->m_statuses.ReqRmvStatus(-1000);
    other->m_statuses.ReqRmvCancelableStatus();
    EXPECT_EQ(DecodeRequests(connection.frames), std::vector<std::string>{RmvStatusJson(-1000)});
}

TEST_F(StatusTest, NoConnectionNoRequest)
{
    SendAll({R"({"msg": 100, "id": 77, "instance": 5, "template": 1})"});
    zktest::RecordingConnection connection;
    {
        zktest::ScopedRequestConnection scoped(&connection);
        connection.refuse = true;
        me->m_statuses.ReqRmvStatus(5);
    }
    me->m_statuses.ReqRmvStatus(5);
    EXPECT_TRUE(connection.frames.empty());
}

// ---------------------------------------------------------------- the module

// Init publishes the module as StatusMgr when the scripts know its type.
TEST_F(StatusTest, InitPublishesTheModule)
{
    EXPECT_FALSE(mgr->Init());
    tolua_usertype(L(), "SStatusMgr");
    ASSERT_TRUE(mgr->Init());
    lua_getglobal(L(), "StatusMgr");
    EXPECT_EQ(tolua_tousertype(L(), -1, nullptr), mgr.get());
    lua_pop(L(), 1);
    EXPECT_EQ(SGetStatusMgr(), mgr.get());
}

// ---------------------------------------------------------------- the table

// The column numbers the code reads by are the declared columns' places.
TEST(StatusTable, ColumnNumbersMatchTheDeclaration)
{
    const SCfgSchema& schema = gStatusTemplateSetCreator.GetSchema();
    ASSERT_EQ(schema.columns.size(), static_cast<size_t>(kStatusColumnCount));
    const std::pair<int32_t, const char*> named[] = {
        {kStatusName, "status_name"},
        {kStatusPersist, "status_persist"},
        {kStatusCategory0 + 2, "status_category_2"},
        {kStatusManual, "status_manual"},
        {kStatusExtraParam0, "status_extra_param_0"},
        {kStatusIcon, "status_icon"},
        {kStatusDesc, "status_desc"},
        {kStatusCustomDesc, "status_custom_desc"},
        {kStatusDescParamAffect, "status_desc_paramaffect"},
        {kStatusBodyEfId0 + 4, "status_body_efid_4"},
        {kStatusProcessBar, "status_processbar"},
        {kStatusValue, "status_value"},
    };
    for (const auto& [column, name] : named)
        EXPECT_EQ(schema.columns[static_cast<size_t>(column)].name, name) << column;
    for (int32_t text : {kStatusName, kStatusIcon, kStatusDesc, kStatusCustomDesc})
        EXPECT_EQ(schema.columns[static_cast<size_t>(text)].type, kCfgColStr) << text;
}

// The sample game's status table loads at start-up with the others, and the
// body effect of its first status comes on the object's model with the
// status and goes with it.
TEST(StatusSample, BodyEffectComesAndGoesWithTheStatus)
{
    struct Scope {
        ~Scope()
        {
            npcs.reset();
            SReleaseNpcPool();
            g_StatusPool.Free();
            SReleaseClientCfgList();
            SReleaseLogicCfg();
        }
        std::unique_ptr<SNpcSet> npcs;
    } scope;
    zktest::GameFolder game(true);
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());
    ASSERT_EQ(SCfgGetRowCount(SGetStatusTemplateTable()), 3);
    EXPECT_STREQ(SGetStatusTemplateRow(1).GetStr(kStatusName), "Iron Skin");
    const int32_t effect = SGetStatusTemplateRow(1).GetInt(kStatusBodyEfId0);
    const SNpcBodyEffect* row = SGetNpcResSet() != nullptr ? SGetNpcResSet()->GetBodyEffect(effect) : nullptr;
    ASSERT_NE(row, nullptr);

    ASSERT_EQ(1, SCreateStatusPool(0));
    ASSERT_TRUE(SInitNpcPool());
    scope.npcs = std::make_unique<SNpcSet>();
    const int32_t index = scope.npcs->AllocSlot(0, nullptr);
    SNpc* npc = SGetNpcRecord(index);
    ASSERT_NE(npc, nullptr);
    npc->Init(index, 21);
    auto shown = [&] {
        for (const SBodyEffectSlot& slot : npc->m_represent.m_effects[row->pos])
            if (slot.id == effect)
                return true;
        return false;
    };
    ASSERT_NE(npc->m_statuses.AddIfAbsent(9, 1), nullptr);
    EXPECT_TRUE(shown());
    // A status without body effects leaves the model alone.
    ASSERT_NE(npc->m_statuses.AddIfAbsent(10, 3), nullptr);
    EXPECT_TRUE(npc->m_statuses.Remove(10));
    EXPECT_TRUE(shown());
    EXPECT_TRUE(npc->m_statuses.Remove(9));
    EXPECT_FALSE(shown());
    npc->Clear();
}

} // namespace
