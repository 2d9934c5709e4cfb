// The headless scene that the client runs with: its timing table, the object
// events it fires from the frame step (hit, action trigger, animation end,
// move end), moves, picks against bounding spheres and its top-down drawing.
// Time comes from the settable test clock; each frame step is driven by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/zenkar.h"
#include "platform/graphics/headless_scene.h"
#include "platform/graphics/scene_canvas.h"
#include "sys/clock.h"
#include "tests/support/headless_scene_support.h"

namespace {

int g_dummyWindow = 0;

// Lines end in CR LF, as the data files are written.
constexpr const char* kTable =
    "name\tlength\thits\tradius\ttriggers\r\n"
    "attack1\t800\t300;550\t\t\r\n"
    "cast\t1000\t\t\t\r\n"
    "run\t400\t\t\t\r\n"
    "wolf\t\t\t80\t\r\n"
    "odd\t-5\t100;9000;x\t0\t\r\n"
    "pick\t600\t\t\t300\r\n"
    "combo\t1000\t200\t\t700;100;2000\r\n";

// What the scene's callbacks reported, in order.
std::vector<std::string> g_events;

int32_t RecordHit(const SObjectEventHandler& h)
{
    g_events.push_back("hit " + std::string(h.name) + " #" + std::to_string(h.values[2]));
    return 0;
}
int32_t RecordEnd(const SObjectEventHandler& h)
{
    g_events.push_back("end " + std::string(h.name) + " @" + std::to_string(h.target));
    return 0;
}
int32_t RecordTrigger(const SObjectEventHandler& h)
{
    g_events.push_back("trigger " + std::string(h.name) + " @" + std::to_string(h.target));
    return 0;
}
int32_t RecordMoveEnd(const SObjectEventHandler& h)
{
    g_events.push_back("moved " + std::string(h.name) + " @" + std::to_string(h.target));
    return 0;
}
void RecordNode(int32_t kind, const void* record)
{
    const auto* e = static_cast<const SUnitNodeEvent*>(record);
    g_events.push_back("node " + std::to_string(kind) + " " + std::to_string(e->handle) + "=" +
                       std::to_string(e->node));
}
void RecordMotion(uint32_t id) { g_events.push_back("motion " + std::to_string(id)); }
void RecordReady(const SNpcModelEvent* e)
{
    g_events.push_back("ready " + std::to_string(e->index) + "/" + std::to_string(e->id));
}

SObjectEventHandler Handler(SObjectEventFn fn, int32_t target, const char* name, int32_t hitIndex = 0)
{
    SObjectEventHandler h;
    h.callback = fn;
    h.target = target;
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.values[2] = hitIndex;
    return h;
}

SAnimPlayParam Play(int32_t object, const char* name, int32_t loops, float speed = 1.0f, int32_t layer = 2)
{
    SAnimPlayParam p;
    p.object = object;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.loopCount = loops;
    p.speed = speed;
    p.layer = layer;
    return p;
}

class HeadlessSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(0xFFFFFF00u, 0);   // across the timer's wrap
        scene = zktest::StartHeadlessScene(&g_dummyWindow, 800, 600, kTable);
        ASSERT_TRUE(scene);
        scene->LogicFrame();   // the scene clock starts at 0
        g_events.clear();
    }
    void TearDown() override { plat::ClearTestClock(); }

    // Moves the clock on and runs one frame step.
    void StepMs(uint32_t ms)
    {
        plat::AdvanceTestClock(ms);
        scene->LogicFrame();
    }
    int32_t Model(int32_t x = 0, int32_t y = 0, const char* resource = nullptr)
    {
        return zktest::PlaceModel(*scene, x, y, resource);
    }
    SHeadlessScene::SObjectState State(int32_t handle)
    {
        SHeadlessScene::SObjectState s;
        EXPECT_TRUE(scene->Object(handle, &s)) << handle;
        return s;
    }

    SSmtPtr<SHeadlessScene> scene;
};

} // namespace

TEST(SceneTiming, ListedNamesDefaultsAndHitTimes)
{
    SSceneTiming t;
    ASSERT_TRUE(t.Parse(kTable, std::strlen(kTable)));
    struct Case {
        const char* name;
        int32_t length;
        std::vector<int32_t> hits;
        int32_t radius;
    };
    for (const Case& c : {Case{"attack1", 800, {300, 550}, SSceneTiming::kDefaultRadius},
                          Case{"cast", 1000, {}, SSceneTiming::kDefaultRadius},
                          Case{"wolf", SSceneTiming::kDefaultLengthMs, {}, 80},   // a model's row only
                          // A bad length takes the default; hits past it and bad ones are dropped.
                          Case{"odd", SSceneTiming::kDefaultLengthMs, {100}, SSceneTiming::kDefaultRadius},
                          Case{"unlisted", SSceneTiming::kDefaultLengthMs, {}, SSceneTiming::kDefaultRadius}}) {
        SCOPED_TRACE(c.name);
        const SAnimTiming a = t.Animation(c.name);
        EXPECT_EQ(a.lengthMs, c.length);
        EXPECT_EQ(a.hitsMs, c.hits);
        EXPECT_EQ(t.Radius(c.name), c.radius);
    }
    EXPECT_TRUE(t.Listed("attack1"));
    EXPECT_FALSE(t.Listed("wolf"));
    EXPECT_FALSE(t.Listed("unlisted"));

    // Hit index k: the k-th time, the last past the list, the first below 0,
    // half the length when none is listed.
    const SAnimTiming attack = t.Animation("attack1");
    struct HitCase {
        int32_t index;
        int32_t ms;
    };
    for (HitCase c : {HitCase{0, 300}, HitCase{1, 550}, HitCase{7, 550}, HitCase{-1, 300}})
        EXPECT_EQ(SSceneTiming::HitTime(attack, c.index), c.ms) << c.index;
    EXPECT_EQ(SSceneTiming::HitTime(t.Animation("cast"), 0), 500);

    SSceneTiming none;
    EXPECT_FALSE(none.Parse("length\thits\r\n800\t1\r\n", 20));   // no name column

    // Trigger times: the listed ones in order (those past the pass dropped),
    // else the first hit, else half the length.
    struct TriggerCase {
        const char* name;
        std::vector<int32_t> times;
    };
    for (const TriggerCase& c : {TriggerCase{"pick", {300}}, TriggerCase{"combo", {100, 700}},
                                 TriggerCase{"attack1", {300}}, TriggerCase{"cast", {500}},
                                 TriggerCase{"unlisted", {SSceneTiming::kDefaultLengthMs / 2}}})
        EXPECT_EQ(SSceneTiming::TriggerTimes(t.Animation(c.name)), c.times) << c.name;
    // A row with only a trigger time is an animation of the default length.
    SSceneTiming onlyTrigger;
    ASSERT_TRUE(onlyTrigger.Parse("name\ttriggers\r\nwave\t250\r\n", 27));
    EXPECT_TRUE(onlyTrigger.Listed("wave"));
    EXPECT_EQ(SSceneTiming::TriggerTimes(onlyTrigger.Animation("wave")), std::vector<int32_t>{250});
}

TEST_F(HeadlessSceneTest, HitEventsFireAtTheHitTimeOfTheirIndex)
{
    struct Case {
        const char* label;
        float speed;
        int32_t hitIndex;
        uint32_t registerAfterMs;   // the handler arrives this late
        uint32_t firesAtMs;         // scene time of the hit
    };
    for (const Case& c : {Case{"first hit", 1.0f, 0, 0, 300}, Case{"second hit", 1.0f, 1, 0, 550},
                          Case{"double speed", 2.0f, 1, 0, 275}, Case{"index past the list", 1.0f, 5, 0, 550},
                          // The hit time has passed when the handler arrives: the next step.
                          Case{"late handler", 1.0f, 0, 400, 410}}) {
        SCOPED_TRACE(c.label);
        g_events.clear();
        const int32_t h = Model();
        scene->PlayAnimation(Play(h, "attack1", 1, c.speed));
        const double start = scene->SceneTimeMs();
        if (c.registerAfterMs > 0)
            StepMs(c.registerAfterMs);
        scene->AddObjectEventHandler(h, kObjectEventHit, Handler(RecordHit, h, "attack1", c.hitIndex));
        // Step 10 ms at a time: nothing before the hit, the hit once at it.
        while (scene->SceneTimeMs() - start + 10 < c.firesAtMs) {
            StepMs(10);
            ASSERT_TRUE(g_events.empty()) << scene->SceneTimeMs() - start;
        }
        StepMs(10);
        EXPECT_EQ(g_events, std::vector<std::string>{"hit attack1 #" + std::to_string(c.hitIndex)});
        StepMs(1000);
        EXPECT_EQ(g_events.size(), 1u);
        EXPECT_EQ(State(h).handlers, 0u);
        scene->DestroyObject(h);
    }

    // A hit for an animation the object is not playing is not lost.
    const int32_t h = Model();
    g_events.clear();
    scene->AddObjectEventHandler(h, kObjectEventHit, Handler(RecordHit, h, "cast", 0));
    StepMs(1);
    EXPECT_EQ(g_events, std::vector<std::string>{"hit cast #0"});
}

// What the logic starts in the middle of a long frame starts then, not at the
// last step: its events do not come early by the frame's length.
TEST_F(HeadlessSceneTest, WhatStartsBetweenStepsCountsFromItsStart)
{
    const int32_t h = Model();
    plat::AdvanceTestClock(150);   // a long frame, no step yet
    scene->PlayAnimation(Play(h, "attack1", 1, 1.0f));
    scene->AddObjectEventHandler(h, kObjectEventHit, Handler(RecordHit, h, "attack1", 0));
    StepMs(290);   // 140 ms after the first hit would be due from the last step
    EXPECT_TRUE(g_events.empty());
    StepMs(20);    // 310 ms after the play: past its first hit at 300
    EXPECT_EQ(g_events, std::vector<std::string>{"hit attack1 #0"});

    // A move started then takes its whole time from that start.
    plat::AdvanceTestClock(100);
    SMoveToParam to;
    to.x = to.x2 = 1000;
    scene->MoveObjectTo(h, to, 200, 1000, 0);
    StepMs(100);   // 200 ms after the last step, 100 after the move began
    int32_t pos[3] = {};
    ASSERT_EQ(scene->GetNodePosition(pos, static_cast<uint32_t>(h)), 1);
    EXPECT_EQ(pos[0], 500);
    StepMs(100);
    scene->GetNodePosition(pos, static_cast<uint32_t>(h));
    EXPECT_EQ(pos[0], 1000);
}

TEST_F(HeadlessSceneTest, ActionTriggersFireAtTheirTimesInEveryPass)
{
    struct Case {
        const char* label;
        const char* anim;
        int32_t loops;
        float speed;
        int32_t layer;
        std::vector<uint32_t> firesAtMs;   // scene times of the triggers, in the first 3000 ms
    };
    for (const Case& c : {Case{"listed time", "pick", 1, 1.0f, 2, {300}},
                          Case{"first hit when none listed", "attack1", 1, 1.0f, 1, {300}},
                          Case{"half the length without hits", "cast", 1, 1.0f, 0, {500}},
                          Case{"double speed", "pick", 1, 2.0f, 2, {150}},
                          Case{"two triggers a pass", "combo", 1, 1.0f, 2, {100, 700}},
                          Case{"once a loop", "pick", 3, 1.0f, 2, {300, 900, 1500}},
                          Case{"endless loop", "pick", -1, 1.0f, 2, {300, 900, 1500, 2100, 2700}}}) {
        SCOPED_TRACE(c.label);
        const int32_t h = Model();
        scene->PlayAnimation(Play(h, c.anim, c.loops, c.speed, c.layer));
        scene->AddObjectEventHandler(h, kObjectEventActionTrigger, Handler(RecordTrigger, h, c.anim));
        // Another action's trigger on the same object stays silent.
        scene->AddObjectEventHandler(h, kObjectEventActionTrigger, Handler(RecordTrigger, h, "run"));
        g_events.clear();
        std::vector<uint32_t> fired;
        for (uint32_t ms = 10; ms <= 3000; ms += 10) {
            StepMs(10);
            for (const std::string& e : g_events) {
                EXPECT_EQ(e, "trigger " + std::string(c.anim) + " @" + std::to_string(h));
                fired.push_back(ms);
            }
            g_events.clear();
        }
        EXPECT_EQ(fired, c.firesAtMs);
        // The records stay with the object for the next time it plays.
        EXPECT_EQ(State(h).handlers, 2u);
        scene->DestroyObject(h);
    }
}

TEST_F(HeadlessSceneTest, ActionTriggersOfReplayedSkippedAndLongSteps)
{
    const int32_t h = Model();
    scene->AddObjectEventHandler(h, kObjectEventActionTrigger, Handler(RecordTrigger, h, "pick"));
    const std::vector<std::string> once{"trigger pick @" + std::to_string(h)};

    // Played again after it ended: the kept record fires again.
    for (int round = 0; round < 2; ++round) {
        scene->PlayAnimation(Play(h, "pick", 1));
        StepMs(299);
        EXPECT_TRUE(g_events.empty()) << round;
        StepMs(1);
        EXPECT_EQ(g_events, once) << round;
        g_events.clear();
        StepMs(1000);
        EXPECT_TRUE(g_events.empty()) << round;
    }

    // A step over three passes of a loop fires one pass's worth.
    scene->PlayAnimation(Play(h, "pick", -1));
    StepMs(1900);
    EXPECT_EQ(g_events, once);
    g_events.clear();

    // Time set past the trigger: the part skipped fires nothing; set back
    // before it, it fires when passed anew.
    scene->PlayAnimation(Play(h, "pick", 1));
    SAnimTimeParam at;
    std::snprintf(at.name, sizeof at.name, "pick");
    at.time = 400;
    EXPECT_EQ(scene->SetAnimationTime(h, at), 1);
    StepMs(100);
    EXPECT_TRUE(g_events.empty());
    at.time = 200;
    scene->SetAnimationTime(h, at);
    StepMs(100);
    EXPECT_EQ(g_events, once);
    g_events.clear();

    // Replaced before its trigger: nothing.
    scene->PlayAnimation(Play(h, "pick", 1));
    StepMs(200);
    scene->PlayAnimation(Play(h, "run", -1));
    StepMs(1000);
    EXPECT_TRUE(g_events.empty());

    // A trigger handler may play the next animation from inside the step.
    static SHeadlessScene* s_scene = nullptr;
    s_scene = scene.Get();
    SObjectEventHandler chain = Handler(
        [](const SObjectEventHandler& e) {
            g_events.push_back("chain");
            s_scene->PlayAnimation(Play(e.target, "pick", 1));
            return 0;
        },
        h, "cast");
    scene->AddObjectEventHandler(h, kObjectEventActionTrigger, chain);
    scene->PlayAnimation(Play(h, "cast", 1));
    StepMs(500);
    EXPECT_EQ(g_events, std::vector<std::string>{"chain"});
    StepMs(300);
    EXPECT_EQ(g_events, (std::vector<std::string>{"chain", once[0]}));
}

TEST_F(HeadlessSceneTest, AnimationsEndAfterLengthTimesLoopsAtTheirSpeed)
{
    struct Case {
        const char* label;
        int32_t loops;
        float speed;
        int32_t layer;
        int32_t endsAtMs;   // -1: never
    };
    for (const Case& c : {Case{"once", 1, 1.0f, 2, 800}, Case{"loop count 0 plays once", 0, 1.0f, 0, 800},
                          Case{"three loops", 3, 1.0f, 1, 2400}, Case{"half speed", 1, 0.5f, 2, 1600},
                          Case{"endless", -1, 1.0f, 2, -1}}) {
        SCOPED_TRACE(c.label);
        g_events.clear();
        const int32_t h = Model();
        scene->PlayAnimation(Play(h, "attack1", c.loops, c.speed, c.layer));
        scene->AddObjectEventHandler(h, kObjectEventAnimEnd, Handler(RecordEnd, h, "attack1"));
        if (c.endsAtMs < 0) {
            StepMs(100000);
            EXPECT_TRUE(g_events.empty());
            EXPECT_EQ(State(h).layerAnim[c.layer == 1 ? 1 : 0], "attack1");
        } else {
            StepMs(static_cast<uint32_t>(c.endsAtMs - 1));
            EXPECT_TRUE(g_events.empty());
            StepMs(1);
            // Once, though both layers played it; the layers are free again.
            EXPECT_EQ(g_events, std::vector<std::string>{"end attack1 @" + std::to_string(h)});
            EXPECT_EQ(State(h).layerAnim[0], "");
            EXPECT_EQ(State(h).layerAnim[1], "");
        }
        scene->DestroyObject(h);
    }
}

TEST_F(HeadlessSceneTest, ReplacedStoppedAndRetimedAnimations)
{
    const int32_t h = Model();
    auto playWithEnd = [&](const char* name, int32_t layer) {
        scene->PlayAnimation(Play(h, name, 1, 1.0f, layer));
        scene->AddObjectEventHandler(h, kObjectEventAnimEnd, Handler(RecordEnd, h, name));
    };
    // Replaced on its layer: no end; restarted: one end, at the new time.
    playWithEnd("attack1", 2);
    StepMs(500);
    playWithEnd("cast", 0);   // layer 1 still plays attack1
    playWithEnd("cast", 0);
    StepMs(300);
    EXPECT_EQ(g_events, std::vector<std::string>{"end attack1 @" + std::to_string(h)});
    g_events.clear();
    StepMs(699);
    EXPECT_TRUE(g_events.empty());
    StepMs(1);
    EXPECT_EQ(g_events, std::vector<std::string>{"end cast @" + std::to_string(h)});

    // Stopped: no end, nothing left waiting.
    g_events.clear();
    playWithEnd("run", 2);
    scene->StopAnimation(h, "run", 0);
    StepMs(1000);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(State(h).handlers, 0u);

    // Speed changed half-way: the rest runs at the new speed (400 + 200).
    playWithEnd("attack1", 2);
    StepMs(400);
    scene->SetAnimationSpeed(h, 2.0f, "attack1", 0);
    StepMs(199);
    EXPECT_TRUE(g_events.empty());
    StepMs(1);
    EXPECT_EQ(g_events.size(), 1u);

    // Time scale of the library: 0.5 makes 800 ms take 1600.
    g_events.clear();
    scene->SetTimeScale(0.5f);
    playWithEnd("attack1", 2);
    StepMs(1599);
    EXPECT_TRUE(g_events.empty());
    StepMs(1);
    EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(HeadlessSceneTest, MovesAdvanceWithTheFrameStepAndReportTheirEnd)
{
    scene->SetRepresentCallback(RecordNode);
    const int32_t h = Model(0, 0, "wolf");
    StepMs(1);
    // The model's node arrives from the frame step; it answers the position.
    ASSERT_EQ(g_events, std::vector<std::string>{"node 0 " + std::to_string(h) + "=" + std::to_string(h)});
    g_events.clear();

    scene->AddObjectEventHandler(h, kObjectEventMotionEnd, Handler(RecordMoveEnd, 7, ""));
    scene->AddObjectEventHandler(h, kObjectEventMotionEnd, Handler(RecordMoveEnd, 8, "run"));
    SMoveToParam to;
    to.x = to.x2 = 1000;
    to.y = to.y2 = -200;
    scene->MoveObjectTo(h, to, 500, 1020, 0);
    StepMs(250);
    int32_t pos[3] = {};
    ASSERT_EQ(scene->GetNodePosition(pos, static_cast<uint32_t>(h)), 1);
    EXPECT_EQ(pos[0], 500);
    EXPECT_EQ(pos[1], -100);
    EXPECT_TRUE(g_events.empty());
    StepMs(250);
    // A plain move ends: only the handler that waits for any move.
    EXPECT_EQ(g_events, std::vector<std::string>{"moved  @7"});
    scene->GetNodePosition(pos, static_cast<uint32_t>(h));
    EXPECT_EQ(pos[0], 1000);
    EXPECT_FALSE(State(h).moving);

    // A motion lasts its animation's length (run: 400 ms), aimed anew
    // mid-way it keeps its end time.
    g_events.clear();
    SMotionParam run;
    std::snprintf(run.name, sizeof run.name, "run");
    run.x = 1000, run.y = 200;
    ASSERT_EQ(scene->StartMotion(h, run), 1);
    StepMs(200);
    run.y = 600;
    scene->UpdateMotion(h, run);
    // Placing the object does not end a motion.
    scene->SetObjectPosition(h, 1000, 0, 0, 0);
    StepMs(199);
    EXPECT_TRUE(g_events.empty());
    StepMs(1);
    EXPECT_EQ(g_events, std::vector<std::string>{"moved run @8"});
    EXPECT_EQ(State(h).y, 600);

    // Placing ends a plain move without an event; a stopped motion reports none.
    g_events.clear();
    scene->AddObjectEventHandler(h, kObjectEventMotionEnd, Handler(RecordMoveEnd, 9, ""));
    scene->MoveObjectTo(h, to, 500, 0, 0);
    scene->SetObjectPosition(h, 5, 5, 0, 0);
    ASSERT_EQ(scene->StartMotion(h, run), 1);
    EXPECT_EQ(scene->StopMotion(h, run), 1);
    StepMs(1000);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(State(h).x, 5);

    // A scripted motion that reports its end, with the caller's id.
    SObjectMotion m;
    m.onEnd = RecordMotion;
    m.id = 42;
    scene->SetObjectMotion(h, 3, m);
    StepMs(SSceneTiming::kDefaultLengthMs);
    EXPECT_EQ(g_events, std::vector<std::string>{"motion 42"});
}

// A model the logic named a world object for raises the model event once it
// is loaded, after its node, from the frame step; once only. A model named
// after its load raises it at the next step; one without a name, or never
// loaded, raises none.
TEST_F(HeadlessSceneTest, ALoadedModelOfAWorldObjectRaisesTheModelEventOnce)
{
    scene->SetRepresentCallback(RecordNode);
    scene->SetModelEventCallback(RecordReady);
    auto model = [&](const char* resource) {
        const int32_t h = scene->CreateMesh(1, 1);
        if (resource != nullptr)
            scene->LoadObjectResource(h, resource, 2);
        return h;
    };
    const int32_t named = model("wolf");
    scene->SetObjectModelEvent(named, SNpcModelEvent{5, 7001});
    const int32_t anonymous = model("wolf");
    const int32_t unloaded = model(nullptr);
    scene->SetObjectModelEvent(unloaded, SNpcModelEvent{6, 7002});
    EXPECT_EQ(scene->MsUntilEvent(), 0);
    EXPECT_TRUE(g_events.empty());
    StepMs(1);
    auto node = [](int32_t h) { return "node 0 " + std::to_string(h) + "=" + std::to_string(h); };
    EXPECT_EQ(g_events, (std::vector<std::string>{node(named), node(anonymous), "ready 5/7001"}));
    EXPECT_EQ(scene->MsUntilEvent(), -1);
    g_events.clear();
    StepMs(1);
    EXPECT_TRUE(g_events.empty());

    scene->SetObjectModelEvent(anonymous, SNpcModelEvent{8, 9001});
    EXPECT_EQ(scene->MsUntilEvent(), 0);
    StepMs(1);
    EXPECT_EQ(g_events, std::vector<std::string>{"ready 8/9001"});
}

TEST_F(HeadlessSceneTest, PicksHitBoundingSpheresNearestFirst)
{
    // The view is centred on the followed model, 4 world units a pixel.
    const int32_t avatar = Model(1000, 1000, "knight");        // radius 50
    const int32_t wolf = Model(1040, 1000, "wolf");            // radius 80, overlaps
    const int32_t far = Model(2000, 1000, "knight");
    scene->SetCameraFollowObject(avatar);
    for (int32_t h : {avatar, wolf, far})
        scene->SetObjectPickMask(h, 4);
    scene->SetObjectPickMask(far, 8);
    int32_t sx = 0, sy = 0;
    scene->WorldToScreen(1040, 1020, &sx, &sy);
    EXPECT_EQ(sx, 410);
    EXPECT_EQ(sy, 295);

    struct Case {
        const char* label;
        int32_t x, y;     // world point under the pointer
        int32_t mask;
        int32_t kind;
        int32_t handle;
    };
    for (const Case& c : {Case{"both spheres: the higher one", 1020, 1000, 4, 0, wolf},
                          Case{"only the avatar's sphere", 956, 1000, 4, 0, avatar},
                          Case{"no model of the mask there", 1020, 1000, 8, 1, 0},
                          Case{"the far model by its own mask", 2000, 1000, 8, 0, far},
                          Case{"ground", 1300, 1300, 4, 1, 0}}) {
        SCOPED_TRACE(c.label);
        scene->WorldToScreen(c.x, c.y, &sx, &sy);
        SScenePick pick;
        EXPECT_TRUE(scene->PickScene("scene1", c.mask, 0, sx, sy, 0, 0, 0, 0, &pick));
        EXPECT_EQ(pick.kind, c.kind);
        EXPECT_EQ(pick.handle, static_cast<uint32_t>(c.handle));
        if (c.kind == 1) {
            EXPECT_EQ(pick.x, c.x);
            EXPECT_EQ(pick.y, c.y);
            EXPECT_EQ(pick.z, 0);
        }
    }

    // The units' pick tests the nodes they hand over only; a hidden model
    // is not hit.
    scene->WorldToScreen(1020, 1000, &sx, &sy);
    SPickResult pick;
    const uint32_t avatarOnly[] = {static_cast<uint32_t>(avatar)};
    scene->PickScene(&pick, "scene1", sx, sy, 4, 0, 0, avatarOnly, 1, 0);
    EXPECT_EQ(pick.kind, 0);
    EXPECT_EQ(pick.handle, static_cast<uint32_t>(avatar));
    scene->SetObjectVisible(avatar, 0, 0);
    scene->PickScene(&pick, "scene1", sx, sy, 4, 0, 0, avatarOnly, 1, 0);
    EXPECT_EQ(pick.kind, 1);
    scene->PickScene(&pick, "scene1", sx, sy, 4, 0, 0, nullptr, 3, 0);
    EXPECT_EQ(pick.kind, 1);
    SScenePick unregistered;
    scene->UnregisterPick(wolf);
    scene->PickScene("scene1", 4, 0, sx, sy, 0, 0, 0, 0, &unregistered);
    EXPECT_EQ(unregistered.kind, 1);

    // Outside the map there is no ground.
    SGeoMapSize size{1500, 1500, 0};
    int32_t geoHandle = 0;
    IGeometry* geo = scene->GetGeometryLibrary()->CreateGeometry("scene1", &geoHandle, size);
    scene->WorldToScreen(1600, 1000, &sx, &sy);
    scene->PickScene(&pick, "scene1", sx, sy, 4, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(pick.kind, 3);
    scene->GetGeometryLibrary()->ReleaseGeometry(geo, geoHandle);
}

namespace {

// A canvas in memory.
class MemoryCanvas final : public ISceneCanvas {
public:
    MemoryCanvas(int32_t w, int32_t h) : m_w(w), m_h(h), m_pixels(static_cast<size_t>(w * h), 0) {}
    bool BeginScene(int32_t* width, int32_t* height) override
    {
        *width = m_w;
        *height = m_h;
        ++begun;
        return true;
    }
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgb) override
    {
        for (int32_t j = std::max(0, y); j < std::min(m_h, y + height); ++j)
            for (int32_t i = std::max(0, x); i < std::min(m_w, x + width); ++i)
                m_pixels[static_cast<size_t>(j * m_w + i)] = rgb;
    }
    void EndScene() override { ++shown; }
    uint32_t At(int32_t x, int32_t y) const { return m_pixels[static_cast<size_t>(y * m_w + x)]; }
    int begun = 0, shown = 0;

private:
    int32_t m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

} // namespace

TEST_F(HeadlessSceneTest, DrawsMarkersTopDownAndNothingHeadless)
{
    const int32_t avatar = Model(1000, 1000, "knight");
    const int32_t target = Model(1200, 1000, "wolf");
    const int32_t other = Model(1000, 800, "wolf");
    const int32_t hidden = Model(800, 1000, "wolf");
    scene->SetCameraFollowObject(avatar);
    zktest::MarkTarget(*scene, target);
    scene->SetObjectVisible(hidden, 0, 0);

    // Headless (the window has no canvas): a frame draws nothing and fails not.
    scene->RenderFrame();

    MemoryCanvas canvas(800, 600);
    scene->Draw(canvas);
    EXPECT_EQ(canvas.shown, 1);
    struct Case {
        int32_t handle;
        uint32_t rgb;
    };
    constexpr int32_t kHalf = SHeadlessScene::kMarkerSize / 2;
    for (Case c : {Case{avatar, SHeadlessScene::kAvatarColour}, Case{target, SHeadlessScene::kTargetColour},
                   Case{other, SHeadlessScene::kModelColour}, Case{hidden, SHeadlessScene::kBackground}}) {
        // The middle and the lower left corner of the marker.
        EXPECT_EQ(zktest::MarkerPixel(*scene, c.handle, [&](int32_t x, int32_t y) { return canvas.At(x, y); }), c.rgb)
            << c.handle;
        EXPECT_EQ(zktest::MarkerPixel(*scene, c.handle,
                                      [&](int32_t x, int32_t y) { return canvas.At(x - kHalf, y + kHalf); }),
                  c.rgb);
    }
    // The name beside the target's marker: the first column of its "W".
    int32_t sx = 0, sy = 0;
    scene->WorldToScreen(1200, 1000, &sx, &sy);
    const int32_t radius = scene->MarkerRadius(target);
    EXPECT_EQ(radius, 20) << "the wolf's sphere of 80 units at 4 units a pixel";
    EXPECT_EQ(canvas.At(sx + radius + 3, sy - std::min(radius, SHeadlessScene::kLabelLine / 2)),
              SHeadlessScene::kTextColour);

    // The marker follows a move.
    SMoveToParam to;
    to.x = 1000, to.y = 1200;
    scene->MoveObjectTo(other, to, 100, 400, 0);
    StepMs(100);
    scene->Draw(canvas);
    scene->WorldToScreen(1000, 1200, &sx, &sy);
    EXPECT_EQ(canvas.At(sx, sy), SHeadlessScene::kModelColour);
}

// The logic thread sleeps what MsUntilEvent answers, then steps: every hit,
// move end and animation end still fires at its scene time, at any time
// scale, and with nothing left the answer is -1.
TEST_F(HeadlessSceneTest, SleepingUntilTheNextEventFiresEachAtItsTime)
{
    struct Case {
        const char* label;
        float scale;
        int64_t firstWaitMs;   // from the start to the first hit, real time
    };
    for (const Case& c : {Case{"normal speed", 1.0f, 300}, Case{"twice as fast", 2.0f, 150},
                          Case{"half speed", 0.5f, 600}}) {
        SCOPED_TRACE(c.label);
        scene->SetTimeScale(c.scale);
        EXPECT_EQ(scene->MsUntilEvent(), -1) << "nothing in the scene waits";
        const int32_t h = Model(0, 0, "wolf");
        EXPECT_EQ(scene->MsUntilEvent(), 0) << "the load is reported on the next step";
        StepMs(0);
        g_events.clear();

        scene->PlayAnimation(Play(h, "attack1", 1));
        scene->AddObjectEventHandler(h, kObjectEventHit, Handler(RecordHit, h, "attack1", 0));
        scene->AddObjectEventHandler(h, kObjectEventHit, Handler(RecordHit, h, "attack1", 1));
        scene->AddObjectEventHandler(h, kObjectEventAnimEnd, Handler(RecordEnd, h, "attack1"));
        scene->AddObjectEventHandler(h, kObjectEventMotionEnd, Handler(RecordMoveEnd, 7, ""));
        SMoveToParam to;
        to.x = to.x2 = 1000;
        scene->MoveObjectTo(h, to, 500, 0, 0);
        const double start = scene->SceneTimeMs();
        EXPECT_EQ(scene->MsUntilEvent(), c.firstWaitMs);

        std::vector<std::string> timeline;
        for (int64_t wait = scene->MsUntilEvent(); wait >= 0; wait = scene->MsUntilEvent()) {
            ASSERT_LT(timeline.size(), 10u) << "the waits do not come to an end";
            const size_t before = g_events.size();
            StepMs(static_cast<uint32_t>(wait));
            ASSERT_GT(g_events.size(), before) << "woke with nothing due, " << wait << " ms";
            for (size_t i = before; i < g_events.size(); ++i)
                timeline.push_back(g_events[i] + " at " +
                                   std::to_string(static_cast<int>(scene->SceneTimeMs() - start)));
        }
        const std::string end = "end attack1 @" + std::to_string(h) + " at 800";
        EXPECT_EQ(timeline, (std::vector<std::string>{"hit attack1 #0 at 300", "moved  @7 at 500",
                                                      "hit attack1 #1 at 550", end}));
        scene->DestroyObject(h);
        StepMs(0);
    }
}
