// The world objects in the running client: the client core wired as the
// program wires it, on its headless scene, logged in against the scripted
// game server. What the objects' models get from the scene and what the
// scripts hear and call is checked through the real wiring: the NPC set's
// objects, the player control, the display models of the character views,
// the Lua API and the graphics object.
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "map/map_world.h"
#include "platform/graphics/headless_scene.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

using zktest::GamePeer;

int g_worldJoinsWindow = 0;

// The model events the scene raised, and whether they reach the NPC set.
std::mutex g_readyLock;
std::vector<SNpcModelEvent> g_ready;
bool g_readyDropped = false;
SModelEventCallback g_readyTarget = nullptr;

void RecordReady(const SNpcModelEvent* event)
{
    SModelEventCallback target = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_readyLock);
        g_ready.push_back(*event);
        if (!g_readyDropped)
            target = g_readyTarget;
    }
    if (target != nullptr)
        target(event);
}

bool WasReady(const SNpc* npc)
{
    std::lock_guard<std::mutex> hold(g_readyLock);
    for (const SNpcModelEvent& e : g_ready)
        if (e.index == npc->m_nIndex && e.id == npc->m_nId)
            return true;
    return false;
}

constexpr const char* kWorldJoinsUi = R"(
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
}
created = {}
hairNotices = 0
tabMapNotices = 0
OnRepresentEvent = {
  OnNpcRPCreate = function(npc) table.insert(created, npc:GetID()) end,
  UserHairColorChged = function() hairNotices = hairNotices + 1 end,
}
OnPlayerEvent = {
  UpdateNpcByTabMap = function(npc, flag) tabMapNotices = tabMapNotices + 1 end,
}
function WasCreated(id)
  for _, v in ipairs(created) do if v == id then return true end end
  return false
end
)";

// The headless scene, with what it does not keep of the models written
// down: their colour parameters and face names; and the model events it
// raises, passed on to the NPC set unless the test drops them.
class WorldJoinsScene : public SHeadlessScene {
public:
    void SetModelEventCallback(SModelEventCallback callback) override
    {
        {
            std::lock_guard<std::mutex> hold(g_readyLock);
            g_readyTarget = callback;
        }
        SHeadlessScene::SetModelEventCallback(callback != nullptr ? RecordReady : nullptr);
    }
    void SetObjectParamColor(int32_t handle, const char* param, uint32_t colour) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_colours.push_back(std::to_string(handle) + " " + param + " " + std::to_string(colour));
        SHeadlessScene::SetObjectParamColor(handle, param, colour);
    }
    void SetObjectFaceName(int32_t handle, const char* name) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_faces.push_back(std::to_string(handle) + " " + name);
        SHeadlessScene::SetObjectFaceName(handle, name);
    }
    bool HasColour(const std::string& entry) const { return Has(m_colours, entry); }
    bool HasFace(const std::string& entry) const { return Has(m_faces, entry); }

protected:
    ~WorldJoinsScene() override = default;

private:
    bool Has(const std::vector<std::string>& list, const std::string& entry) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const std::string& e : list)
            if (e == entry)
                return true;
        return false;
    }
    mutable std::mutex m_lock;
    std::vector<std::string> m_colours;
    std::vector<std::string> m_faces;
};

// A tab table's text with data cells replaced: {row, column name, text};
// rows 0 and 1 are the names and the column kinds.
struct WorldJoinsCell {
    size_t row;
    std::string column;
    std::string text;
};

void WorldJoinsEditTable(const std::filesystem::path& path, const std::vector<WorldJoinsCell>& cells)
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
        if (!line.empty() && line.back() == '\t')
            row.emplace_back();
        rows.push_back(row);
    }
    for (const WorldJoinsCell& c : cells) {
        size_t col = 0;
        while (col < rows[0].size() && rows[0][col] != c.column)
            ++col;
        ASSERT_LT(col, rows[0].size()) << c.column;
        if (rows[c.row].size() <= col)
            rows[c.row].resize(col + 1);
        rows[c.row][col] = c.text;
    }
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            out += (i ? "\t" : "") + row[i];
        out += "\r\n";
    }
    zktest::WriteFile(path.string(), out);
}

// The avatar 9001 (template 1, profession 0) enters map 1 at (8000, 7000);
// then a grey wolf (7001, template 3) and the merchant (7002, template 5,
// function 0x1) come into view beside it, both in fight stance.
constexpr const char* kWorldJoinsObjects = R"(
    {"send": [{"npc": {"msg": 26, "id": 7001, "x": 8100, "y": 7000, "template": 3, "level": 5}},
              {"npc": {"msg": 26, "id": 7002, "x": 8200, "y": 7100, "template": 5, "level": 10}},
              {"npc": {"msg": 28, "id": 7001, "flags": 4}},
              {"npc": {"msg": 28, "id": 7002, "flags": 4}}]},
)";

class WorldJoins : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> hold(g_readyLock);
            g_ready.clear();
            g_readyDropped = false;
        }
        PrepareGameFolder();
        // The wolf lists a task relation mode and a task effect.
        WorldJoinsEditTable(m_game / "settings/npc/npctemplate.txt",
                            {{4, "npcta_npc_task_rp", "4"}, {4, "npcta_npc_task_special_ef", "17"}});
        m_scene = SSmtPtr<WorldJoinsScene>(new WorldJoinsScene());
        SGraphicDisplayDesc display;
        display.window = &g_worldJoinsWindow;
        display.clientWidth = 800;
        display.clientHeight = 600;
        ASSERT_EQ(1, m_scene->Init(display, {}));
        StartClient(kWorldJoinsUi, m_scene.Get());
        SSetGeometryLibrary(&m_flatWorld);
    }

    // In the game, and the avatar on its map.
    bool EnterWithAvatar(int port)
    {
        return WiredClient::EnterWithAvatar(port) &&
               TickUntil([&] { return SGetMyNpc() != nullptr && SGetMyNpc()->GetMap() != nullptr; });
    }

    static SNpc* Object(uint32_t id)
    {
        SNpcSet* set = SGetNpcSet();
        return set != nullptr ? SGetNpc(set->FindNpcIndex(id)) : nullptr;
    }
    SHeadlessScene::SObjectState Body(const SNpc* npc)
    {
        SHeadlessScene::SObjectState state;
        EXPECT_TRUE(m_scene->Object(npc->m_represent.m_body.m_nHandle, &state));
        return state;
    }

    SSmtPtr<WorldJoinsScene> m_scene;
};

// Every object that comes into view gets its model with the simplified
// resource of its kind, its show pose's face, and the scripts hear of its
// representation; the own avatar's moves are snapped to the scene's ground.
TEST_F(WorldJoins, ModelsComeWithTheirResourceAndPoseAndTheAvatarIsSnapped)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + kWorldJoinsObjects +
                    R"(
        {"send": [{"npc": {"msg": 65, "id": 9001, "x": 8600, "y": 7300, "z": 0, "movie": 0, "flag": 0}}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Object(7001) != nullptr && Object(7002) != nullptr; })) << server.Record();

    SNpc* me = SGetMyNpc();
    SNpc* wolf = Object(7001);
    EXPECT_EQ(Body(me).simpleResource, "simple_prof0");
    EXPECT_EQ(Body(wolf).simpleResource, "simple_npc");
    EXPECT_EQ(Body(Object(7002)).simpleResource, "simple_npc");
    EXPECT_TRUE(m_scene->HasFace(std::to_string(wolf->m_represent.m_body.m_nHandle) + " face_normal"));
    EXPECT_EQ("true", Eval("return WasCreated(9001) and WasCreated(7001) and WasCreated(7002)"));

    // The teleport moves the avatar, and the scene keeps it on its ground.
    ASSERT_TRUE(TickUntil([&] { return me->m_pos.x == 8600; })) << server.Record();
    SHeadlessScene::SGroundSnap snap;
    ASSERT_TRUE(m_scene->GroundSnap(&snap));
    EXPECT_EQ(snap.x, me->m_pos.x);
    EXPECT_EQ(snap.y, me->m_pos.y);
    EXPECT_EQ(snap.z, me->m_pos.z);
    EXPECT_EQ(snap.flags, 0x4008);
    EXPECT_EQ(snap.mode, 2);
    // Another object's moves leave the snap alone.
    const int32_t before[3] = {snap.x, snap.y, snap.z};
    wolf->MoveTo(SPoint3{wolf->m_pos.x + 300, wolf->m_pos.y, wolf->m_pos.z}, 1);
    ASSERT_TRUE(m_scene->GroundSnap(&snap));
    EXPECT_EQ(snap.x, before[0]);
    EXPECT_EQ(snap.y, before[1]);
    EXPECT_EQ(snap.z, before[2]);
}

// The objects the NPC set makes from the server's enter-view message carry
// placement state 1: the map that takes them in leaves their models alone,
// and the scene's model event, raised once a model is loaded, puts each
// where its object stands. Dropped, they stay out of sight. The own avatar,
// put in by the map set, carries 0 and stands where it does at once; its
// copy for the character views is in no map and never in sight.
TEST_F(WorldJoins, ObjectsMadeFromAMessageArePlacedByTheModelEvent)
{
    {
        std::lock_guard<std::mutex> hold(g_readyLock);
        g_readyDropped = true;
    }
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + kWorldJoinsObjects +
                    R"(
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] {
        return Object(7001) != nullptr && Object(7002) != nullptr && WasReady(Object(7001)) &&
               WasReady(Object(7002));
    })) << server.Record();

    IMapNpcs& npcs = SGetMapNpcs();
    SNpc* me = SGetMyNpc();
    EXPECT_EQ(npcs.GetPlacementState(Object(7001)->m_nIndex), 1);
    EXPECT_EQ(npcs.GetPlacementState(Object(7002)->m_nIndex), 1);
    EXPECT_EQ(npcs.GetPlacementState(me->m_nIndex), 0);
    EXPECT_TRUE(Body(me).placed);
    EXPECT_EQ(Body(me).x, me->m_pos.x);
    for (uint32_t id : {7001u, 7002u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Body(Object(id)).placed) << "the map left it, and its model event was dropped";
    }
    const SNpc* display = SGetNpc(SGetNpcSet()->m_nDisplay[0]);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->m_nMapIndex, -1);

    // The model events go through now, as the scene raised them.
    std::vector<SNpcModelEvent> raised;
    SModelEventCallback target = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_readyLock);
        raised = g_ready;
        target = g_readyTarget;
    }
    ASSERT_NE(target, nullptr);
    for (const SNpcModelEvent& e : raised)
        target(&e);
    for (uint32_t id : {7001u, 7002u, 9001u}) {
        SCOPED_TRACE(id);
        const SNpc* npc = Object(id);
        ASSERT_NE(npc, nullptr);
        const SHeadlessScene::SObjectState body = Body(npc);
        EXPECT_TRUE(body.placed);
        EXPECT_EQ(body.x, npc->m_pos.x);
        EXPECT_EQ(body.y, npc->m_pos.y);
    }
    EXPECT_TRUE(WasReady(display));
    EXPECT_FALSE(Body(display).placed) << "in no map: (-1, -1) is no place";
}

// The player control's option for the marks of function NPCs is off in a
// fresh client: the merchant (function 0x1) loses the state bit 0x4 the
// server gave it on its next tick; the wolf keeps its fight stance.
TEST_F(WorldJoins, FunctionMarksFollowThePlayerControlsOption)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + kWorldJoinsObjects +
                    R"(
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] {
        const SNpc* wolf = Object(7001);
        return wolf != nullptr && (wolf->m_nSync[kSyncStateFlags] & kNpcStateFight) != 0;
    })) << server.Record();
    ASSERT_NE(SGetPlayerCtrMgr(), nullptr);
    EXPECT_EQ(SGetPlayerCtrMgr()->functionMarks, 0);
    EXPECT_TRUE(TickUntil([&] {
        const SNpc* merchant = Object(7002);
        return merchant != nullptr && merchant->m_nFrame > 2 &&
               (merchant->m_nSync[kSyncStateFlags] & kNpcStateFight) == 0;
    })) << server.Record();
    EXPECT_NE(Object(7001)->m_nSync[kSyncStateFlags] & kNpcStateFight, 0);
}

// The own avatar's new hair colour reaches the character view's display
// model and the scripts hear of it once; another player's does neither.
TEST_F(WorldJoins, OwnHairColourReachesTheCharacterView)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + R"(
        {"send": [{"npc": {"msg": 30, "id": 9001, "role_id": 4242, "hair_color": 4281558681}}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Eval("return hairNotices") == "1"; })) << server.Record();
    EXPECT_EQ(SGetMyNpc()->m_nSync[kSyncHairColor], static_cast<int32_t>(0xff336699u));
    const SNpc* display = SGetNpc(SGetNpcSet()->m_nDisplay[0]);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(m_scene->HasColour(std::to_string(display->m_represent.m_body.m_nHandle) + " haircolor " +
                                   std::to_string(0xff336699u)));
}

// The scripts call the world objects' head-information and mark methods;
// each answers what the object's module answers.
TEST_F(WorldJoins, ScriptsReadTheHeadAndMarkMethods)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar + kWorldJoinsObjects +
                    R"(
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Object(7001) != nullptr; })) << server.Record();
    SNpc* wolf = Object(7001);
    const std::string self = "local n = NpcSet:FindNpcByID(7001); return ";
    const struct {
        const char* method;
        int32_t value;
        std::string want;
    } cases[] = {
        // A plain monster 100 units from the avatar: no relation shown.
        {"GetPKDisplayRelation()", wolf->GetPKDisplayRelation(), "-1"},
        {"IsOtherPlayersObject()", wolf->IsOtherPlayersObject(), "0"},
        {"GetTaskRelationMode()", wolf->GetTaskRelationMode(), "4"},
        {"GetTaskSpecialEffect()", wolf->GetTaskSpecialEffect(), "17"},
        {"GetSpawnInt18()", wolf->GetSpawnInt18(), "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(self + "n:" + c.method), c.want) << c.method;
        EXPECT_EQ(std::to_string(c.value), c.want) << c.method;
    }
    // Not a plant of the player: no tab map notice.
    EXPECT_EQ("nil", Eval(self + "n:CheckOwnPlant()"));
    EXPECT_EQ("0", Eval("return tabMapNotices"));
    // A number far out of range starts nothing; the sample's motions name
    // the first idle variant (action 110), which the wolf then plays.
    const int32_t kind = wolf->m_action.GetKind();
    EXPECT_EQ("nil", Eval(self + "n:PlayIdleVariant(2147483647)"));
    EXPECT_EQ(wolf->m_action.GetKind(), kind);
    EXPECT_EQ("nil", Eval(self + "n:PlayIdleVariant(1)"));
    EXPECT_EQ(wolf->m_action.GetActionId(), 110);
}

} // namespace
