// The client program as a user runs it, in an SDL window on a real X server
// (Xvfb, skipped only when it is not installed), on the sample game folder
// and against the scripted game server. The pointer and the buttons are the
// X server's own (its test extension), so a click takes the whole way a
// player's does: the window's events, the window procedure, the input rules,
// the UI scripts' Ctrl handlers, the player control and the scene's pick
// under the pointer. Where to click is read off the screen, from the
// avatar's disc in the middle of the view and the wolf's beside it; what
// the click did is read from the server's record (the move request's
// bytes) and from the screen (the view following the avatar, the target's
// red disc).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/graphics/headless_scene.h"
#include "tests/core/game_peer.h"
#include "tests/support/servers.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

using zktest::GamePeer;

constexpr int32_t kAvatarX = 8000, kAvatarY = 8000;
constexpr int32_t kWolfX = 8400, kWolfY = 8000;
constexpr int32_t kMerchantX = 8100, kMerchantY = 7700;
// Open ground north of the avatar, less than 800 units (the range in which
// a target is tinted) from the merchant.
constexpr int32_t kGroundX = 8000, kGroundY = 8400;

// The sample's log-in as the main job plays it, the avatar in the sample
// valley, a wolf 400 units east and the merchant south of it; then two move
// requests (message 10), and the server waits to be closed.
std::string Scenario()
{
    return R"({"timeout": 60, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}}]},
        {"send": [{"role_list": {"create": 1, "total": 1, "page": 0, "server_id": 7,
                                 "roles": [{"name": "Aldric", "prof": 1, "level": 12, "face": 2, "sex": 0,
                                            "map_id": 101, "key": 20}]}},
                  {"call": {"name": "AutoSelectRole"}}]},
        {"expect": {"role_request": 3}},
        {"send": [{"enter_game": {"role_id": 1001, "name": "Aldric", "text32": "sample realm",
                                  "flag": 0, "server_value": 0}},
                  {"base_data": {"exp": 1500, "money": 12345}}, {"start_game": {}},
                  {"npc": {"msg": 25, "id": 100001, "template": 1, "level": 12, "life": 480, "mana": 220,
                           "life_limit": 500, "mana_limit": 250, "ministun_line": 30, "name": "Aldric",
                           "app_name": ""}}]},
        {"send": [{"map_enter": {"map_id": 1, "x": 8000, "y": 8000, "z": 0, "line": 1, "level": 0,
                                 "owner": ""}}]},
        {"expect": {"request": "MapLReady"}},
        {"send": [{"npc": {"msg": 26, "id": 200001, "x": 8400, "y": 8000, "z": 0, "template": 3, "level": 10,
                           "run_speed": 100, "heading": 49152, "action": 1}},
                  {"npc": {"msg": 26, "id": 200003, "x": 8100, "y": 7700, "z": 0, "template": 5, "level": 30,
                           "run_speed": 100, "heading": 0, "action": 1}}]},
        {"note": "objects in view"},
        {"expect": {"npc_client": {"msg": 10}}},
        {"expect": {"npc_client": {"msg": 10}}},
        {"wait_close": true}]})";
}

// The X server's test extension, reached through the system's libraries.
class XPointer {
public:
    explicit XPointer(const std::string& display)
    {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (m_x11 == nullptr || m_xtst == nullptr)
            return;
        m_open = reinterpret_cast<OpenFn>(dlsym(m_x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseFn>(dlsym(m_x11, "XCloseDisplay"));
        m_sync = reinterpret_cast<SyncFn>(dlsym(m_x11, "XSync"));
        m_motion = reinterpret_cast<MotionFn>(dlsym(m_xtst, "XTestFakeMotionEvent"));
        m_button = reinterpret_cast<ButtonFn>(dlsym(m_xtst, "XTestFakeButtonEvent"));
        if (m_open != nullptr && m_close != nullptr && m_sync != nullptr && m_motion != nullptr &&
            m_button != nullptr)
            m_display = m_open(display.c_str());
    }
    ~XPointer()
    {
        if (m_display != nullptr)
            m_close(m_display);
        if (m_xtst != nullptr)
            dlclose(m_xtst);
        if (m_x11 != nullptr)
            dlclose(m_x11);
    }
    bool ok() const { return m_display != nullptr; }
    void MoveTo(int x, int y)
    {
        m_motion(m_display, 0, x, y, 0);
        m_sync(m_display, 0);
    }
    void LeftClick()
    {
        m_button(m_display, 1, 1, 0);
        m_sync(m_display, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_button(m_display, 1, 0, 0);
        m_sync(m_display, 0);
    }

private:
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    using SyncFn = int (*)(void*, int);
    using MotionFn = int (*)(void*, int, int, int, unsigned long);
    using ButtonFn = int (*)(void*, unsigned int, int, unsigned long);
    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
    OpenFn m_open = nullptr;
    CloseFn m_close = nullptr;
    SyncFn m_sync = nullptr;
    MotionFn m_motion = nullptr;
    ButtonFn m_button = nullptr;
};

constexpr int kScreenW = 640, kScreenH = 480;

struct Spot {
    int x = -1, y = -1;
    bool operator==(const Spot& o) const { return x == o.x && y == o.y; }
};

// The centre of the disc of `rgb` that holds the pixel (x, y): the middle of
// its row there, then the middle of its column.
Spot DiscCentre(const zktest::XvfbScreen& screen, uint32_t rgb, int x, int y)
{
    int left = x, right = x;
    while (left > 0 && screen.At(left - 1, y) == rgb)
        --left;
    while (right + 1 < kScreenW && screen.At(right + 1, y) == rgb)
        ++right;
    const int cx = (left + right) / 2;
    int top = y, bottom = y;
    while (top > 0 && screen.At(cx, top - 1) == rgb)
        --top;
    while (bottom + 1 < kScreenH && screen.At(cx, bottom + 1) == rgb)
        ++bottom;
    return Spot{cx, (top + bottom) / 2};
}

// The disc of the others' colour (yellow) reaching furthest east, or west;
// false when none is drawn.
bool FindOutermost(const zktest::XvfbScreen& screen, bool east, Spot* at)
{
    Spot found;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            if (screen.At(x, y) == SHeadlessScene::kModelColour &&
                (found.x < 0 || (east ? x > found.x : x < found.x)))
                found = Spot{x, y};
    if (found.x < 0)
        return false;
    *at = DiscCentre(screen, SHeadlessScene::kModelColour, found.x, found.y);
    return true;
}
// The wolf stands east of the merchant.
bool FindWolf(const zktest::XvfbScreen& screen, Spot* at) { return FindOutermost(screen, true, at); }
bool FindMerchant(const zktest::XvfbScreen& screen, Spot* at) { return FindOutermost(screen, false, at); }

// The centre of the avatar's marker: the middle of the extent of the
// pixels of its colour; false when none is drawn.
bool FindAvatar(const zktest::XvfbScreen& screen, int* cx, int* cy)
{
    int left = kScreenW, top = kScreenH, right = -1, bottom = -1;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            if (screen.At(x, y) == SHeadlessScene::kAvatarColour) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return false;
    *cx = (left + right) / 2;
    *cy = (top + bottom) / 2;
    return true;
}

// The move requests the server received: {x, y} of each message 10, its
// fields read from its bytes (id, heading word, x, y, run flag; 12 bytes).
struct MoveRequest {
    size_t length = 0;
    int32_t x = 0, y = 0;
    int flag = -1;
};

int32_t Le32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

std::vector<MoveRequest> MoveRequests(const GamePeer& server)
{
    std::vector<MoveRequest> out;
    for (const std::string& hex : server.ReceivedHex()) {
        // The record hides the secret parts of other requests.
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 10)
            continue;
        MoveRequest r;
        r.length = bytes.size();
        if (bytes.size() == 12) {
            r.x = Le32(bytes, 3);
            r.y = Le32(bytes, 7);
            r.flag = static_cast<unsigned char>(bytes[11]);
        }
        out.push_back(r);
    }
    return out;
}

class WindowClickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_xvfb.Installed())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_xvfb.StartForSdl(m_fb.path())) << "Xvfb is installed but did not start";
        // The client's settings go to a home of the test's own.
        setenv("HOME", m_home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        const zktest::CommandResult prepared = zktest::RunCommand(
            {zktest::PythonPath(), zktest::SourceDir() + "/sample/prepare.py", m_game.path(), ZK_CLIENT_PROGRAM});
        ASSERT_EQ(prepared.exitCode, 0);
    }
    void TearDown() override { m_client.Stop(); }

    // Starts the client in the game folder with the main job's command line.
    void StartClient(int port)
    {
        zktest::ScopedCwd cwd(m_game.path());
        std::string error;
        ASSERT_TRUE(m_client.Start({m_game / "zkclient", "127.0.0.1:" + std::to_string(port), "Sample Server",
                                    "1.0.0", "sample", "tester", "sample-password", "", "normal"},
                                   false, &error))
            << error;
    }

    // Reads the screen until `done` holds for it (bounded).
    bool ScreenUntil(const std::function<bool(const zktest::XvfbScreen&)>& done, int ms = 20000)
    {
        return zktest::WaitUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return m_screen.Load(m_fb.path()) && done(m_screen);
            },
            ms);
    }

    zktest::TempDir m_fb, m_home, m_game;
    zktest::XvfbDisplay m_xvfb;
    zktest::ServerProcess m_client;
    zktest::XvfbScreen m_screen;
};

} // namespace

// The player sees the valley around the avatar: its green disc in the
// middle of the window, 3,000 world units across the window's height, the
// wolf's and the merchant's yellow discs where they stand. A left click on
// open ground walks there: the move request carries the world point under
// the pointer, and the view follows the avatar (the wolf's disc moves down
// the screen as the avatar goes north). The pointer on the wolf makes it
// the target and a click on it walks to the wolf's own position. The
// pointer on the merchant makes it the target, which the scene shows red
// (the logic tints a merchant or a player it targets when it is in range; a
// monster it leaves untinted).
TEST_F(WindowClickTest, ClicksWalkToTheGroundAndTargetWhatIsUnderThePointer)
{
    GamePeer server(Scenario());
    ASSERT_TRUE(server.ok()) << server.error();
    StartClient(server.port());
    ASSERT_TRUE(server.WaitRecord("objects in view", 60000)) << server.Record();

    // The window fills the screen; the view's scale: 3,000 units across its
    // 480 pixels, a whole number of units a pixel.
    constexpr int32_t kScale = (SHeadlessScene::kViewSpan + kScreenH - 1) / kScreenH;
    // World units as pixels, rounded as the view rounds them.
    auto px = [](int32_t units) { return static_cast<int>(std::lround(static_cast<double>(units) / kScale)); };
    // Right after the map's load the view may still be settling on the
    // avatar: what is measured is the picture once the avatar stands at the
    // view's middle and it and the wolf stand still in two pictures running
    // (one alone may catch them passing by).
    int ax = -1, ay = -1;
    Spot wolf, avatarSeen, wolfSeen;
    ASSERT_TRUE(ScreenUntil([&](const zktest::XvfbScreen& s) {
        const Spot avatarBefore = avatarSeen, wolfBefore = wolfSeen;
        avatarSeen = wolfSeen = Spot{};
        if (!FindAvatar(s, &ax, &ay) || !FindWolf(s, &wolf))
            return false;
        avatarSeen = Spot{ax, ay};
        wolfSeen = wolf;
        return avatarSeen == avatarBefore && wolfSeen == wolfBefore && std::abs(ax - kScreenW / 2) <= 1 &&
               std::abs(ay - kScreenH / 2) <= 1 && std::abs(wolf.x - (ax + px(kWolfX - kAvatarX))) <= 1;
    })) << "avatar " << ax << "," << ay << ", wolf " << wolf.x << "," << wolf.y;
    EXPECT_NEAR(ax, kScreenW / 2, 1) << "the view is centred on the avatar";
    EXPECT_NEAR(ay, kScreenH / 2, 1);
    EXPECT_NEAR(wolf.y, ay, 1);
    // The merchant south-east of the avatar; its disc as large as its pick
    // sphere (the default 50 units): 7 pixels from its middle is still it.
    const int32_t radius = (50 + kScale / 2) / kScale;
    const Spot merchant{ax + px(kMerchantX - kAvatarX), ay + px(kAvatarY - kMerchantY)};
    EXPECT_EQ(m_screen.At(merchant.x, merchant.y), SHeadlessScene::kModelColour);
    EXPECT_EQ(m_screen.At(merchant.x, merchant.y - radius + 1), SHeadlessScene::kModelColour);
    EXPECT_GT(wolf.x - merchant.x, 2 * radius) << "the neighbours stand apart";

    XPointer pointer(m_xvfb.Display());
    ASSERT_TRUE(pointer.ok()) << "the X server's test extension";

    // A click on the ground: the request carries the point under the
    // pointer, to the pixel.
    pointer.MoveTo(ax + px(kGroundX - kAvatarX), ay - px(kGroundY - kAvatarY));
    // Right after the map's load the avatar may not have settled yet: the
    // player clicks again until it sets off.
    ASSERT_TRUE(zktest::WaitUntil(
        [&] {
            pointer.LeftClick();
            return zktest::WaitUntil([&] { return !MoveRequests(server).empty(); }, 1000);
        },
        20000))
        << server.Record();
    int32_t groundX = kGroundX, groundY = kGroundY;
    {
        const MoveRequest r = MoveRequests(server).front();
        EXPECT_EQ(r.length, 12u);
        EXPECT_NEAR(r.x, kGroundX, kScale);
        EXPECT_NEAR(r.y, kGroundY, kScale);
        EXPECT_EQ(r.flag, 1) << "a run";
        groundX = r.x;
        groundY = r.y;
    }
    // The view follows the avatar north: the wolf's disc goes down the
    // screen, more than half the way, and stays east of the avatar.
    const int fromY = wolf.y, away = px(kGroundY - kAvatarY);
    EXPECT_TRUE(ScreenUntil([&](const zktest::XvfbScreen& s) { return FindWolf(s, &wolf) && wolf.y >= fromY + away / 2; }))
        << "the wolf's disc at " << wolf.x << "," << wolf.y << ", from " << fromY;
    EXPECT_NEAR(wolf.x, ax + px(kWolfX - kAvatarX), 2);
    // The avatar comes to rest on the clicked ground, and the view with it:
    // only then does the disc under the pointer stay the wolf's until the
    // click (a click while the view moves may land on the ground beside it).
    // The player may have clicked twice before the avatar set off: it rests
    // where the last of those requests leads, and the disc must stand there
    // in two pictures running (one alone may catch it passing by).
    Spot wolfAtRest, seen;
    ASSERT_TRUE(ScreenUntil([&](const zktest::XvfbScreen& s) {
        const MoveRequest last = MoveRequests(server).back();
        groundX = last.x;
        groundY = last.y;
        wolfAtRest = Spot{ax + px(kWolfX - groundX), ay + px(groundY - kWolfY)};
        const Spot before = seen;
        if (!FindWolf(s, &wolf))
            return false;
        seen = wolf;
        return seen == before && std::abs(wolf.x - wolfAtRest.x) <= 1 && std::abs(wolf.y - wolfAtRest.y) <= 1;
    })) << "the wolf's disc at " << wolf.x << "," << wolf.y << ", at rest at " << wolfAtRest.x << "," << wolfAtRest.y;
    // The wolf under the pointer becomes the target; a click walks to it.
    const std::string scriptLog = m_game / "vmc_update.log";
    EXPECT_TRUE(zktest::WaitUntil(
        [&] {
            if (m_screen.Load(m_fb.path()) && FindWolf(m_screen, &wolf))
                pointer.MoveTo(wolf.x, wolf.y);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return zktest::ReadFile(scriptLog).find("\"OnTargetNpcEvent.TargetChged from\" \"(none)\" \"to\" "
                                                    "\"Grey Wolf#200001") != std::string::npos;
        },
        10000));
    const size_t before = MoveRequests(server).size();
    pointer.LeftClick();
    ASSERT_TRUE(zktest::WaitUntil([&] { return MoveRequests(server).size() > before; }, 10000)) << server.Record();
    {
        const MoveRequest r = MoveRequests(server)[before];
        EXPECT_EQ(r.length, 12u);
        EXPECT_EQ(r.x, kWolfX);
        EXPECT_EQ(r.y, kWolfY);
        EXPECT_EQ(r.flag, 1) << "a run";
    }

    // The merchant under the pointer becomes the target; its disc turns red
    // when it is within the 800 units in which the logic tints a target
    // (where the avatar came to a stop by the wolf is the logic's; out of
    // that range the disc stays yellow). It stands west of the wolf: the
    // westernmost of the others' discs, followed with the pointer while the
    // view moves.
    Spot at;
    bool inRange = false;
    EXPECT_TRUE(ScreenUntil([&](const zktest::XvfbScreen& s) {
        int cx = -1, cy = -1;
        if (at.x >= 0 && FindAvatar(s, &cx, &cy)) {
            const double dx = at.x - cx, dy = at.y - cy;
            inRange = (dx * dx + dy * dy) * kScale * kScale < 790.0 * 790.0;
        }
        const bool targeted =
            zktest::ReadFile(scriptLog).find("\"to\" \"Merchant Oda#200003") != std::string::npos;
        if (at.x >= 0 && targeted &&
            s.At(at.x, at.y) == (inRange ? SHeadlessScene::kTargetColour : SHeadlessScene::kModelColour))
            return true;
        if (FindMerchant(s, &at))
            pointer.MoveTo(at.x, at.y);
        return false;
    })) << "the merchant's disc at " << at.x << "," << at.y << (inRange ? ", in range: " : ", out of range: ")
        << std::hex << m_screen.At(at.x, at.y);
    EXPECT_NE(zktest::ReadFile(scriptLog).find("\"to\" \"Merchant Oda#200003"), std::string::npos);
}
