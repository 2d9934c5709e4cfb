// Ground objects: messages 124 and 125, lifetimes, the drop flight and the
// pick, the nearest-object search, and the pool and cell grid they live in.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/ground_fixture.h"

namespace {

using groundtest::AddMsg;
using groundtest::RemoveMsg;

// Each owner in the tests below gets an id offset from this one, so every case has an owner of its
// own and none is left over from an earlier case.
constexpr uint32_t kOwnerId = 500;
// A removal message whose picker is this id counts as a pick by the local player; kMeId + 1 stands
// for any other player.
constexpr uint32_t kMeId = 77;
const SPoint3 kAt{5000, 6000, 0};

// Gives SObj userdata a __tostring, so the script event logger writes "obj<id>" and the expected
// event strings such as "ObjAdd obj7" can match; a userdata without a pointer prints "obj?".
int ObjToString(lua_State* L)
{
    auto* obj = static_cast<SObj*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, obj != nullptr ? ("obj" + std::to_string(obj->id)).c_str() : "obj?");
    return 1;
}

class ObjSetTest : public groundtest::GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        if (HasFatalFailure())
            return;
        // The metatable must carry __tostring before any object reaches the scripts. The final pop
        // leaves the Lua stack as it was.
        tolua_usertype(L(), "SObj");
        luaL_getmetatable(L(), "SObj");
        lua_pushcfunction(L(), ObjToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        // Template 1: a model, a flight model and sounds; 2: a long life;
        // 3: no lifetime at all.
        Templates({{{"obj_attr_lifetime", "120"},
                    {"obj_attr_represent", "coin.mdl"},
                    {"obj_attr_showef", "fly.mdl"},
                    {"obj_attr_destroyef", "sparkle"},
                    {"obj_attr_picksound", "pick.wav"},
                    {"obj_attr_dropsound", "drop.wav"}},
                   {{"obj_attr_lifetime", "5000"}, {"obj_attr_represent", "box.mdl"}},
                   {{"obj_attr_lifetime", "0"}}});
        // Colour effect names by colour number. The colour-2 object of type 1 in the lying test is
        // the one expected to create an effect.
        ItemSettings("[ItemStrVar]\r\nitem_obj_color_ef_0=glow_white\r\nitem_obj_color_ef_2=glow_blue\r\n");
    }

    // A world object in view with the id, standing at `pos`.
    SNpc* Owner(uint32_t id, const SPoint3& pos, bool dead = false)
    {
        // Registering the id in npcs->m_ids lets the object set find the owner named in message
        // 124. Position and the dead flag are the two owner facts the tests vary.
        SNpc* npc = PoolNpc(false, id);
        if (npc == nullptr)
            return nullptr;
        npcs->m_ids[id] = npc->m_nIndex;
        npc->m_pos = pos;
        if (dead)
            npc->m_nSync[kSyncStateFlags] |= kNpcStateDead;
        return npc;
    }
    // The local player with its avatar.
    SNpc* Me()
    {
        // MakeMe gives the local player. The avatar is then pooled and registered under kMeId, so
        // a pick naming kMeId finds it.
        MakeMe();
        SNpc* avatar = PoolNpc(true, kMeId);
        if (avatar != nullptr)
            npcs->m_ids[kMeId] = avatar->m_nIndex;
        return avatar;
    }
    bool HasEvent(const std::string& e)
    {
        // Searches the whole event log, so the order of events does not matter here.
        const auto events = Events();
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

// ---------------------------------------------------------------- adding

TEST_F(ObjSetTest, LifetimeComesFromTheTemplateWithinItsBounds)
{
    // Covers a lifetime as written, one above the 3600 cap, zero, no template, and a row the table
    // lacks; the last three all get the default of 60.
    struct Case {
        int16_t templateId;
        int32_t lifetime;
    } cases[] = {
        {1, 120},   // as written
        {2, 3600},  // 5,000 capped
        {3, 60},    // 0 means the default
        {0, 60},    // no template
        {9, 60},    // a row the table does not have
    };
    // Each case adds a fresh id, so Obj(id) finds only that case's object.
    uint32_t id = 1;
    for (const Case& c : cases) {
        Send(AddMsg(id, c.templateId, 0, kAt, 0, 2, 0));
        const SObj* obj = Obj(id);
        ASSERT_NE(obj, nullptr) << "template " << c.templateId;
        EXPECT_EQ(obj->lifetime, c.lifetime) << "template " << c.templateId;
        ++id;
    }
}

TEST_F(ObjSetTest, WithoutItsOwnerInViewTheObjectJustLies)
{
    // The owner 500 is not in view, so there is no carrier and no flight: the object lies at the
    // server's position, with a body model, no flight model and no motion.
    Send(AddMsg(7, 1, kOwnerId, kAt, 2, 1, 0, "Gold coins"));
    SObj* obj = Obj(7);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->state, kObjLying);
    EXPECT_EQ(obj->pos, kAt);
    EXPECT_STREQ(obj->name, "Gold coins");
    EXPECT_EQ(obj->type, 1);
    EXPECT_EQ(obj->color, 2);
    EXPECT_EQ(obj->mapSlot, 0);
    EXPECT_EQ(CellObjs(kAt), std::vector<int32_t>{obj->index});
    EXPECT_NE(obj->body.m_nHandle, -1);
    EXPECT_EQ(obj->flight.m_nHandle, -1);
    // The colour effect of a type-1 object sits on its body.
    EXPECT_FALSE(Calls("IGraphic::CreateEffect").empty());
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.ObjAdd obj7"});
    EXPECT_TRUE(scene->motions.empty());
}

TEST_F(ObjSetTest, ALivingOwnerInCarryModeHidesAndCarriesIt)
{
    // The owner is alive, in view, and the add uses mode 3, so the body is hidden and the object's
    // id is appended to the owner's carried list. The pick offer is not raised.
    SNpc* owner = Owner(kOwnerId, SPoint3{4000, 4000, 0});
    ZK_NEED_NPC_POOL();
    ASSERT_NE(owner, nullptr);
    Send(AddMsg(8, 1, kOwnerId, kAt, 0, 2, 3));
    SObj* obj = Obj(8);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->state, kObjLying);
    EXPECT_EQ(obj->body.IsVisible(), 0);
    EXPECT_EQ(owner->m_carriedObjs, std::vector<int32_t>{8});
    EXPECT_FALSE(HasEvent("OnPlayerEvent.OnCanPick"));
    EXPECT_TRUE(scene->motions.empty());
}

// A carrier that dies or leaves its map puts down what it carries where it
// stands then, half its height up, and shows it again; its list is emptied.
// An object that went away meanwhile is passed over.
TEST_F(ObjSetTest, ACarrierPutsItsObjectsDownWhenItDiesOrLeaves)
{
    ZK_NEED_NPC_POOL();
    // The owner's figure is set to 1 below, so the put-down height can come from this table's
    // height of 80: z 100 + 80 / 2 = 140.
    ASSERT_TRUE(NpcFigures({{{"npc_figure_h", "80"}}}));
    struct Case {
        const char* what;
        void (*end)(SNpc&);
    } cases[] = {
        {"dies", [](SNpc& npc) { npc.OnDeath(); }},
        {"leaves its map", [](SNpc& npc) { npc.LeaveMap(); }},
    };
    uint32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t ownerId = kOwnerId + id;
        SNpc* owner = Owner(ownerId, SPoint3{4000, 4000, 100});
        ASSERT_NE(owner, nullptr);
        owner->m_nSync[kSyncBaseFigure] = 1;
        owner->m_nMapIndex = map->SlotIndex;
        Send(AddMsg(id, 1, ownerId, kAt, 0, 2, 3));
        // The second object is removed by message 125 while its id stays in the owner's carried
        // list. This is the object that "went away meanwhile" and must be passed over.
        Send(AddMsg(id + 1, 1, ownerId, kAt, 0, 2, 3));
        Send(RemoveMsg(id + 1, 0, 0));
        ASSERT_EQ(owner->m_carriedObjs, (std::vector<int32_t>{static_cast<int32_t>(id), static_cast<int32_t>(id + 1)}));
        SObj* obj = Obj(id);
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(obj->body.IsVisible(), 0);
        // The owner moves after picking up, so the check shows the put-down uses where it stands
        // now, not where it stood.
        owner->m_pos = SPoint3{4500, 4200, 100};  // it walked on since
        // The log is cleared so that only the put-down's graphics calls are counted.
        log.Clear();

        c.end(*owner);
        EXPECT_TRUE(owner->m_carriedObjs.empty());
        EXPECT_EQ((SPoint3{obj->body.m_nX, obj->body.m_nY, obj->body.m_nZ}), (SPoint3{4500, 4200, 140}));
        EXPECT_EQ(obj->body.IsVisible(), 1);
        const std::string h = std::to_string(obj->body.m_nHandle);
        // Exactly one visibility call: the removed second id produced none.
        EXPECT_EQ(log.Named("IGraphic::SetObjectVisible"),
                  std::vector<std::string>{"IGraphic::SetObjectVisible(" + h + ",1,0)"});
        EXPECT_EQ(log.Named("IGraphic::SetObjectActive"),
                  std::vector<std::string>{"IGraphic::SetObjectActive(" + h + ",1)"});
        // The object stays where the server put it and lies there as before.
        EXPECT_EQ(obj->pos, kAt);
        EXPECT_EQ(obj->state, kObjLying);
        // A second drop has nothing left to put down.
        log.Clear();
        // The carried list is already empty, so a second put-down makes no graphics calls.
        owner->DropCarriedObjs();
        EXPECT_TRUE(log.Named("IGraphic::SetObjectVisible").empty());
        // Each case uses two ids, the kept object and the removed one.
        id += 2;
    }
}

TEST_F(ObjSetTest, ADeadOwnerOrAnotherModeDropsItWithAFlight)
{
    ZK_NEED_NPC_POOL();
    struct Case {
        const char* what;
        bool dead;
        int32_t mode;
    } cases[] = {{"dead, carry mode", true, 3}, {"alive, mode 0", false, 0}};
    uint32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* owner = Owner(kOwnerId + id, SPoint3{4000, 4000, 100}, c.dead);
        ASSERT_NE(owner, nullptr);
        // Log, events and motions are reset so each case checks only its own add.
        log.Clear();
        ClearEvents();
        scene->motions.clear();
        Send(AddMsg(id, 1, kOwnerId + id, kAt, 0, 2, c.mode));
        SObj* obj = Obj(id);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->state, kObjDropping);
        EXPECT_NE(obj->dropTime, 0u);
        EXPECT_TRUE(owner->m_carriedObjs.empty());
        EXPECT_NE(obj->flight.m_nHandle, -1);
        EXPECT_TRUE(HasEvent("OnPlayerEvent.OnCanPick"));
        // The first motion moves the body to its server position 5000, 6000, 0. The second moves
        // the flight model, starting at the owner's x and y.
        ASSERT_EQ(scene->motions.size(), 2u);
        EXPECT_EQ(scene->motions[0].handle, obj->body.m_nHandle);
        EXPECT_EQ(log.Named("IGraphic::SetObjectMotion")[0],
                  "IGraphic::SetObjectMotion(" + std::to_string(obj->body.m_nHandle) +
                      ",1,'-1 1 5000 6000 0 1 800 1000 0 3600 1',0)");
        EXPECT_EQ(log.Named("IGraphic::SetObjectMotion")[1],
                  "IGraphic::SetObjectMotion(" + std::to_string(obj->flight.m_nHandle) +
                      ",1,'-1 1 4000 4000 48 1 800 1000 0 960 1',0)");
        // The drop sound is template 1's obj_attr_dropsound.
        EXPECT_EQ(log.Named("IAudio::PlaySound"), std::vector<std::string>{"IAudio::PlaySound('drop.wav',1,1,0,0,-1,0)"});
        ++id;
    }
}

TEST_F(ObjSetTest, ADroppedObjectLandsAndLetsItsFlightGo)
{
    ZK_NEED_NPC_POOL();
    ASSERT_NE(Owner(kOwnerId, SPoint3{4000, 4000, 0}), nullptr);
    Send(AddMsg(19, 1, kOwnerId, kAt, 0, 2, 0));
    SObj* obj = Obj(19);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->state, kObjDropping);
    // This effect is asked for while the object is still in flight. The landing tick below is
    // where it is created.
    obj->CastEF("dust");
    // Delivers the library's loaded notice for the body's node before the ticks read its position.
    const SUnitNodeEvent loaded{obj->body.m_nHandle, 900};
    SOnUnitNodeEvent(kNodeEventLoaded, &loaded);

    // Still in the air, and the flight is young.
    scene->nodePosition[0] = 4000, scene->nodePosition[1] = 4000, scene->nodePosition[2] = 90;
    plat::SetTestClock(worldtest::kStart + 300, 1700000000);
    objs->TickAnimations();
    EXPECT_EQ(obj->state, kObjDropping);
    EXPECT_NE(obj->flight.m_nHandle, -1);

    // Within 100 units of its place it lands; the flight model goes after 300 ms.
    scene->nodePosition[0] = 5000, scene->nodePosition[1] = 6060, scene->nodePosition[2] = 70;
    plat::SetTestClock(worldtest::kStart + 301, 1700000000);
    log.Clear();
    objs->TickAnimations();
    EXPECT_EQ(obj->state, kObjLying);
    EXPECT_EQ(obj->flight.m_nHandle, -1);
    EXPECT_EQ(obj->dropTime, 0u);
    // Exactly one effect is created, the deferred "dust".
    ASSERT_EQ(log.Named("IGraphic::CreateEffect").size(), 1u);
    EXPECT_NE(log.Named("IGraphic::CreateEffect")[0].find("'dust'"), std::string::npos);
}

TEST_F(ObjSetTest, ASecondAddForTheSameIdReplacesTheObject)
{
    Send(AddMsg(9, 1, 0, kAt, 0, 2, 0));
    const SPoint3 elsewhere{9000, 9000, 0};
    // The second add reuses id 9 with another template, type and place. The old record leaves its
    // cell and raises ObjRmv before the new one is added, so one object stays live.
    Send(AddMsg(9, 2, 0, elsewhere, 0, 3, 0));
    EXPECT_EQ(g_Objs.GetLiveCount(), 1);
    EXPECT_TRUE(CellObjs(kAt).empty());
    SObj* obj = Obj(9);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->type, 3);
    EXPECT_EQ(CellObjs(elsewhere), std::vector<int32_t>{obj->index});
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnRepresentEvent.ObjAdd obj9", "OnRepresentEvent.ObjRmv obj9",
                                                  "OnRepresentEvent.ObjAdd obj9"}));
}

TEST_F(ObjSetTest, MessagesAreReadWithinTheirLength)
{
    // The fixed part cut short: nothing is added.
    std::vector<uint8_t> cut = AddMsg(10, 1, 0, kAt, 0, 2, 0, "", 0);
    cut.pop_back();
    Send(cut);
    EXPECT_EQ(Obj(10), nullptr);
    EXPECT_EQ(g_Objs.GetLiveCount(), 0);
    // A name of exactly 32 bytes keeps 31; a name cut by the message's end
    // keeps what came.
    Send(AddMsg(11, 1, 0, kAt, 0, 2, 0, std::string(32, 'n')));
    ASSERT_NE(Obj(11), nullptr);
    EXPECT_EQ(std::string(Obj(11)->name), std::string(31, 'n'));
    // The name is cut after 6 of its bytes, and only those bytes are kept.
    Send(AddMsg(12, 1, 0, kAt, 0, 2, 0, "dragonscale", 6));
    ASSERT_NE(Obj(12), nullptr);
    EXPECT_STREQ(Obj(12)->name, "dragon");
    // A short 125 removes nothing.
    std::vector<uint8_t> shortRemove = RemoveMsg(11, 0, 0);
    shortRemove.pop_back();
    Send(shortRemove);
    EXPECT_NE(Obj(11), nullptr);
}

TEST_F(ObjSetTest, APlacementOutsideTheMapGivesTheRecordBack)
{
    // x -50000 lies outside the map, so no cell takes the object. The pooled record is freed
    // again, and no add event is raised.
    Send(AddMsg(13, 1, 0, SPoint3{-50000, 10, 0}, 0, 2, 0));
    EXPECT_EQ(Obj(13), nullptr);
    EXPECT_EQ(g_Objs.GetLiveCount(), 0);
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- removing and picking

TEST_F(ObjSetTest, RemovalByAnotherPlayerTakesItAwayAtOnce)
{
    Me();
    Send(AddMsg(14, 1, 0, kAt, 0, 1, 0));
    ClearEvents();
    log.Clear();
    // Reason 4 with another player's id: the object goes at once, with no pick animation.
    Send(RemoveMsg(14, 4, kMeId + 1));
    EXPECT_EQ(Obj(14), nullptr);
    EXPECT_EQ(g_Objs.GetLiveCount(), 0);
    EXPECT_TRUE(CellObjs(kAt).empty());
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.ObjRmv obj14"});
    EXPECT_FALSE(log.Named("IGraphic::DestroyObject").empty());
    // An id that is not there changes nothing.
    Send(RemoveMsg(99, 0, 0));
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(ObjSetTest, APickByTheLocalPlayerPlaysThePickAndExpiresSoon)
{
    ZK_NEED_NPC_POOL();
    ASSERT_NE(Me(), nullptr);
    Send(AddMsg(15, 1, 0, kAt, 0, 1, 0));
    // The script moves the pick its own way.
    ASSERT_TRUE(Lua("rawset(OnRepresentEvent, 'ObjTryMove', function(id, t) "
                    "events[#events + 1] = 'try ' .. id .. ' ' .. t; return 5, 6, 7 end)"));
    ClearEvents();
    log.Clear();
    Send(RemoveMsg(15, 4, kMeId));
    SObj* obj = Obj(15);
    ASSERT_NE(obj, nullptr);
    // A pick by the local avatar does not remove the object. It shortens its lifetime and marks
    // the pick as started.
    EXPECT_EQ(obj->lifetime, kObjPickLifetime);
    EXPECT_EQ(obj->pickStarted, 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"try 15 1", "OnRepresentEvent.ObjRmv obj15",
                                                  "OnPlayerEvent.OnPickUp"}));
    ASSERT_EQ(scene->motions.size(), 1u);
    EXPECT_EQ(log.Named("IGraphic::SetObjectMotion")[0],
              "IGraphic::SetObjectMotion(" + std::to_string(obj->body.m_nHandle) + ",3,'5 6 7 100',15)");
    EXPECT_EQ(log.Named("IAudio::PlaySound"), std::vector<std::string>{"IAudio::PlaySound('pick.wav',1,1,0,0,-1,0)"});
    // The picked object is no longer offered.
    EXPECT_EQ(objs->FindNearestObj(kAt, 7), -1);

    // A second pick message runs the animation again but keeps the lifetime.
    objs->TickLifetimes();
    EXPECT_EQ(obj->lifetime, kObjPickLifetime - 1);
    // The repeated pick replays the motion but does not reset the lifetime already counted down.
    Send(RemoveMsg(15, 4, kMeId));
    EXPECT_EQ(obj->lifetime, kObjPickLifetime - 1);
    EXPECT_EQ(scene->motions.size(), 2u);

    // The library ends the motion: the body goes.
    scene->motions[0].motion.onEnd(scene->motions[0].motion.id);
    EXPECT_EQ(obj->state, kObjPickedReleased);
    EXPECT_EQ(obj->body.m_nHandle, -1);
    objs->TickLifetimes();
    objs->TickLifetimes();
    EXPECT_EQ(Obj(15), nullptr);
    EXPECT_EQ(g_Objs.GetLiveCount(), 0);
}

TEST_F(ObjSetTest, APickForTheLocalIdWithoutAnAvatarRemovesIt)
{
    // There is a local player but no avatar, so a pick naming kMeId removes the object outright.
    MakeMe();
    Send(AddMsg(16, 1, 0, kAt, 0, 2, 0));
    Send(RemoveMsg(16, 4, kMeId));
    EXPECT_EQ(Obj(16), nullptr);
}

TEST_F(ObjSetTest, LifetimesRunOutOnTheSecondTicks)
{
    // Replaces the template table, so template 1 now lives 2 ticks; template 0 keeps the default
    // of 60.
    Templates({{{"obj_attr_lifetime", "2"}}});
    Send(AddMsg(17, 1, 0, kAt, 0, 2, 0));
    Send(AddMsg(18, 0, 0, kAt, 0, 2, 0));
    objs->TickLifetimes();
    EXPECT_NE(Obj(17), nullptr);
    ClearEvents();
    objs->TickLifetimes();
    EXPECT_EQ(Obj(17), nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.ObjRmv obj17"});
    ASSERT_NE(Obj(18), nullptr);
    EXPECT_EQ(Obj(18)->lifetime, 58);
    // RemoveAll clears the id map, the pool and the cell grid together.
    objs->RemoveAll();
    EXPECT_TRUE(objs->m_ids.empty());
    EXPECT_EQ(g_Objs.GetLiveCount(), 0);
    EXPECT_TRUE(CellObjs(kAt).empty());
}

// ---------------------------------------------------------------- nearest object

TEST_F(ObjSetTest, NearestObjectFollowsTheKindMaskAndTakesTheFirstOnATie)
{
    // id: type at distance from the origin point.
    Send(AddMsg(31, 0, 0, SPoint3{1100, 1000, 0}, 0, 1, 0));  // type 1, 100
    Send(AddMsg(32, 0, 0, SPoint3{1000, 1300, 0}, 0, 2, 0));  // type 2, 300
    Send(AddMsg(33, 0, 0, SPoint3{1200, 1000, 0}, 0, 3, 0));  // type 3, 200
    Send(AddMsg(34, 0, 0, SPoint3{1000, 1500, 0}, 0, 5, 0));  // type 5, 500
    Send(AddMsg(35, 0, 0, SPoint3{1000, 800, 0}, 0, 3, 0));   // type 3, 200: a tie with 33
    const SPoint3 from{1000, 1000, 0};
    struct Case {
        uint32_t mask;
        uint32_t id;  // 0: none
    } cases[] = {
        {0, 34}, {1, 32}, {2, 31}, {4, 33}, {6, 31}, {5, 33},
    };
    // Mask 6 picks 31 at 100 over 33 at 200. Mask 5 picks 33 over 32 at 300, and 33 beats 35, also
    // at 200, because it was added first.
    for (const Case& c : cases) {
        SObj* found = SGetObj(objs->FindNearestObj(from, c.mask));
        ASSERT_NE(found, nullptr) << "mask " << c.mask;
        EXPECT_EQ(found->id, c.id) << "mask " << c.mask;
    }
    objs->RemoveAll();
    // An empty set answers -1 whatever the mask.
    EXPECT_EQ(objs->FindNearestObj(from, 7), -1);
}

} // namespace

namespace {

// The same messages written by the independent peer (tools/ground_codec.py).
std::vector<std::vector<uint8_t>> PeerMessages(const std::string& json)
{
    // The tool prints one hex line per message; a failing tool is reported without stopping the
    // test.
    const zktest::CommandResult r = zktest::RunTool("ground_codec.py", {}, json);
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::vector<uint8_t>> out;
    size_t start = 0;
    while (start < r.out.size()) {
        // The last line may lack its newline; then the line runs to the end of the output.
        size_t end = r.out.find('\n', start);
        if (end == std::string::npos)
            end = r.out.size();
        std::vector<uint8_t> bytes;
        // Each pair of hex digits becomes one byte. An odd trailing digit is ignored, and a
        // trailing newline ends the loop with no empty message.
        for (size_t i = start; i + 1 < end; i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(r.out.substr(i, 2), nullptr, 16)));
        out.push_back(bytes);
        start = end + 1;
    }
    return out;
}

TEST_F(ObjSetTest, MessagesFromThePeerAddAndRemove)
{
    // Template 2's lifetime of 5000 is capped to kObjMaxLifetime. Owner 9 is not in view, so the
    // object lies at the given position, z included. The second message, cut at 24 bytes, must add
    // nothing.
    const auto messages = PeerMessages(R"([
        {"ground": {"msg": 124, "id": 41, "template": 2, "owner": 9, "x": 5000, "y": 6000, "z": 10,
                    "color": 1, "type": 3, "mode": 0, "name": "herb"}},
        {"ground": {"msg": 124, "id": 42, "template": 1, "x": 5000, "y": 6000, "cut": 24}},
        {"ground": {"msg": 125, "id": 41, "reason": 1, "picker": 0}}
    ])");
    ASSERT_EQ(messages.size(), 3u);
    Send(messages[0]);
    SObj* obj = Obj(41);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->pos, (SPoint3{5000, 6000, 10}));
    EXPECT_EQ(obj->type, 3);
    EXPECT_EQ(obj->color, 1);
    EXPECT_EQ(obj->lifetime, kObjMaxLifetime);
    EXPECT_STREQ(obj->name, "herb");
    Send(messages[1]);
    EXPECT_EQ(Obj(42), nullptr);
    Send(messages[2]);
    EXPECT_EQ(Obj(41), nullptr);
    EXPECT_EQ(g_Objs.GetLiveCount(), 0);
}

} // namespace
