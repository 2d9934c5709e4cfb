// The null graphics backend (what the headless scene builds on), and the
// recording fake that the shell's tests drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/zenkar.h"
#include "platform/graphics/null_graphic.h"
#include "tests/support/fakes/recording_graphic.h"

namespace {

// Only its address is used, as a non-null window for the display descriptors.
int g_dummyWindow = 0;

// Gives a descriptor that Init accepts; tests break one field at a time to see Init refuse it.
SGraphicDisplayDesc Display(int32_t w = 800, int32_t h = 600)
{
    SGraphicDisplayDesc d;
    d.window = &g_dummyWindow;
    d.clientWidth = w;
    d.clientHeight = h;
    return d;
}

// Nothing is handed out before a successful Init. A missing window or a negative width makes Init
// answer 0. Afterwards, each created object takes the next handle from one counter shared by all
// kinds, in creation order.
TEST(NullGraphic, ObjectsOnlyAfterInitWithHandlesCountedUp)
{
    SSmtPtr<IGraphic> g(new SNullGraphic());
    ASSERT_TRUE(g);
    // Used before Init: the start-up order is wrong, nothing is handed out.
    EXPECT_EQ(g->CreateWindowTarget(), nullptr);
    EXPECT_EQ(g->CreateAudio(), nullptr);

    SGraphicDisplayDesc noWindow = Display();
    noWindow.window = nullptr;
    EXPECT_EQ(g->Init(noWindow, {}), 0);
    EXPECT_EQ(g->Init(Display(-1, 600), {}), 0);
    ASSERT_NE(g->Init(Display(), {}), 0);

    SSmtPtr<IGraphicWindow> w(g->CreateWindowTarget());
    SSmtPtr<IUiRenderer> r(g->CreateUiRenderer());
    SSmtPtr<IAudio> a(g->CreateAudio());
    ASSERT_TRUE(w && r && a);
    EXPECT_EQ(static_cast<SNullGraphicWindow*>(w.Get())->Handle(), 1u);
    EXPECT_EQ(static_cast<SNullUiRenderer*>(r.Get())->Handle(), 2u);
    EXPECT_EQ(static_cast<SNullAudio*>(a.Get())->Handle(), 3u);
    EXPECT_EQ(static_cast<SNullGraphic*>(g.Get())->HandlesIssued(), 3u);

    // A window target's Init succeeds only when given a non-null window in its second argument.
    EXPECT_EQ(w->Init(nullptr, nullptr, 0), 0);
    EXPECT_NE(w->Init(nullptr, &g_dummyWindow, 0), 0);
    EXPECT_TRUE(g->IsDeviceReady());   // loads complete at once
}

TEST(NullGraphic, KeepsWhatTheClientReadsBack)
{
    SSmtPtr<IGraphic> g(new SNullGraphic());
    ASSERT_NE(g->Init(Display(), {}), 0);
    auto* null = static_cast<SNullGraphic*>(g.Get());

    EXPECT_FALSE(g->IsActive());
    g->SetActive(true);
    EXPECT_TRUE(g->IsActive());

    // Quality: 0..3 only; the default stays what the library had.
    struct Case { int32_t set; int32_t expect; };
    // Values outside 0..3 leave the previous quality in place: 4 and -1 both keep 3, and 0 is then
    // accepted. Asking for the default ignores all of these settings.
    for (Case c : {Case{3, 3}, Case{4, 3}, Case{-1, 3}, Case{0, 0}}) {
        g->SetDisplayQuality(c.set);
        EXPECT_EQ(g->GetDisplayQuality(false), c.expect) << c.set;
    }
    EXPECT_EQ(g->GetDisplayQuality(true), SNullGraphic::kDefaultQuality);

    g->SetMouseSensitivity(0.75f);
    EXPECT_FLOAT_EQ(g->GetMouseSensitivity(false), 0.75f);
    EXPECT_FLOAT_EQ(g->GetMouseSensitivity(true), SNullGraphic::kDefaultSensitivity);

    g->SetTimeScale(0.0f);   // never valid; ignored
    EXPECT_FLOAT_EQ(null->TimeScale(), 1.0f);
    g->SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(null->TimeScale(), 0.5f);

    // The fields are, in order, width, height, then fullWindow.
    g->ResizeTarget({1024, 768, 1, 0});
    EXPECT_EQ(null->Target().clientWidth, 1024);
    EXPECT_EQ(null->Target().fullWindow, 1);
    g->SetScreenshotDir("shots/");
    EXPECT_EQ(null->ScreenshotDir(), "shots/");
    // Render frames and logic frames are counted separately: two render calls and one logic call
    // give 2 and 1.
    g->RenderFrame();
    g->RenderFrame();
    g->LogicFrame();
    EXPECT_EQ(null->FrameCount(), 2u);
    EXPECT_EQ(null->LogicFrameCount(), 1u);

    SSmtPtr<IAudio> a(g->CreateAudio());
    a->SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(a->GetMusicVolume(false), 0.25f);
    EXPECT_FLOAT_EQ(a->GetMusicVolume(true), SNullAudio::kDefaultMusicVolume);
    EXPECT_FLOAT_EQ(a->GetSoundVolume(false), SNullAudio::kDefaultSoundVolume);
}

// Releasing the graphics object drops its last reference and answers 0. The audio device it made
// keeps its own count, so it is still usable and reaches 0 on its own release.
TEST(NullGraphic, ObjectsOutliveTheGraphicsObjectByTheirOwnReference)
{
    IGraphic* g = new SNullGraphic();
    ASSERT_NE(g->Init(Display(), {}), 0);
    IAudio* a = g->CreateAudio();
    EXPECT_EQ(g->Release(), 0);
    a->SetSoundVolume(0.1f);   // still valid: the audio device has its own count
    EXPECT_EQ(a->Release(), 0);
}

// The world objects' scene on the null backend: what is made gets handles
// counted up with the window objects; nothing is made before Init or without
// a name; no model loads, so node queries and picks find nothing.
TEST(NullGraphic, SceneObjectsGetHandlesAndQueriesFindAnEmptyScene)
{
    SSmtPtr<IGraphic> g(new SNullGraphic());
    // Before Init, scene object creation answers -1 rather than a handle.
    EXPECT_EQ(g->CreateMesh(5, 1), -1);   // before Init
    ASSERT_NE(g->Init(Display(), {}), 0);
    // The audio object takes handle 1, so the first scene object gets 2. The four refused
    // creations in between consume none, which is why the mesh still gets 2.
    SSmtPtr<IAudio> a(g->CreateAudio());  // handle 1

    SEffectCreateParam effect;
    SScreenEffectParam screen;
    EXPECT_EQ(g->CreateEffect(effect, 0, 0), -1);   // no name
    EXPECT_EQ(g->CreateScreenEffect(screen), -1);
    EXPECT_EQ(g->CreateImage(""), -1);
    EXPECT_EQ(g->CreateImage(nullptr), -1);
    std::snprintf(effect.name, sizeof effect.name, "fx_fire");
    std::snprintf(screen.name, sizeof screen.name, "fx_rain");
    EXPECT_EQ(g->CreateMesh(5, 1), 2);
    EXPECT_EQ(g->CreateEffect(effect, 0, 0), 3);
    EXPECT_EQ(g->CreateScreenEffect(screen), 4);
    EXPECT_EQ(g->CreateImage("portrait"), 5);
    // All five handles, the audio and the four scene objects, come from the same counter.
    EXPECT_EQ(static_cast<SNullGraphic*>(g.Get())->HandlesIssued(), 5u);

    int32_t out[3] = {9, 9, 9};
    g->GetNodePosition(out, 77);
    // ORing the three values checks that each was cleared to 0.
    EXPECT_EQ(out[0] | out[1] | out[2], 0);
    int32_t value = 9;
    g->GetModelValue(77, "height", 0, &value);
    EXPECT_EQ(value, 0);
    SPickResult pick;
    pick.kind = 0;
    const uint32_t nodes[1] = {77};
    g->PickScene(&pick, "scene1", 10, 20, 4, 0, 0, nodes, 1, 0);
    EXPECT_EQ(pick.kind, 3);   // nothing hit

    SModelEventCallback model = [](const SNpcModelEvent*) {};
    g->SetModelEventCallback(model);
    EXPECT_EQ(static_cast<SNullGraphic*>(g.Get())->ModelEventCallback(), model);
}

// ---------------------------------------------------------------------------

std::vector<std::pair<int32_t, const void*>> g_fired;
// Shared by both event and represent callbacks, so g_fired shows the order in which either one
// fired.
void RecordEvent(int32_t kind, const void* record) { g_fired.emplace_back(kind, record); }

TEST(RecordingGraphic, LogsCallsAndFiresTheCallbacksTheTestAsksFor)
{
    zktest::CallLog log;
    SSmtPtr<zktest::RecordingGraphic> g(new zktest::RecordingGraphic(log));
    SGraphicStartDesc start;
    start.downloadStart = 1;
    g->Init(Display(640, 480), start);
    SSmtPtr<IAudio> a(g->CreateAudio());
    a->Init(1.0f, 32, 1);
    a->PlaySound("hit", 1.0f, 1.0f, 0, 0, -1, 0);
    g->SetDisplayQuality(3);

    // Each call is logged as interface, method and arguments. Strings are quoted, the window
    // pointer shows as ptr, and a null pointer shows as null.
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{
                               "IGraphic::Init(ptr,640,480,0,0,null,0,0,1,-1)",
                               "IGraphic::CreateAudio()",
                               "IAudio::Init(1,32,1)",
                               "IAudio::PlaySound('hit',1,1,0,0,-1,0)",
                               "IGraphic::SetDisplayQuality(3)",
                           }));
    EXPECT_EQ(g->audio->handle, 1u);
    SSmtPtr<IUiRenderer> r(g->CreateUiRenderer());
    EXPECT_EQ(g->renderer->handle, 2u);

    g_fired.clear();
    int record = 7;
    // Firing answers false until a callback is registered for that kind of event.
    EXPECT_FALSE(g->FireEvent(1, &record));   // nothing registered yet
    g->SetEventCallback(RecordEvent);
    g->SetRepresentCallback(RecordEvent);
    EXPECT_TRUE(g->FireEvent(1, &record));
    EXPECT_TRUE(g->FireRepresent(0, nullptr));
    // Clearing the represent callback makes later represent fires answer false again; only the two
    // earlier fires reached g_fired.
    g->SetRepresentCallback(nullptr);
    EXPECT_FALSE(g->FireRepresent(0, nullptr));
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0], std::make_pair(1, static_cast<const void*>(&record)));
    EXPECT_EQ(g_fired[1].first, 0);
}

// The scene calls of the world objects: logged with their records' fields;
// the test fires node, model and object events.
std::vector<std::string> g_objectEvents;
// Records "target:name" for each handler that fires and answers 0.
int32_t RecordObjectEvent(const SObjectEventHandler& h)
{
    g_objectEvents.push_back(std::to_string(h.target) + ":" + h.name);
    return 0;
}
SUnitNodeEvent g_node;
// Copies the record so the test can read it after FireNodeEvent returns.
void RecordNode(int32_t kind, const void* record) { g_node = *static_cast<const SUnitNodeEvent*>(record); }

TEST(RecordingGraphic, LogsSceneRecordsAndFiresObjectEvents)
{
    zktest::CallLog log;
    SSmtPtr<zktest::RecordingGraphic> g(new zktest::RecordingGraphic(log));
    const int32_t mesh = g->CreateMesh(12, 1);
    SAnimPlayParam play;
    play.object = mesh;
    std::snprintf(play.name, sizeof play.name, "stand");
    g->PlayAnimation(play);
    SMaterialParam tint;
    tint.kind = 5;
    tint.count = 2;
    tint.words[0] = 1;
    tint.words[1] = 7;
    g->SetObjectMaterial(mesh, tint);
    SMaterialParam intensity;
    intensity.kind = 6;
    intensity.real = 0.5f;
    g->SetObjectMaterial(mesh, intensity);
    // With failCreate set, creation answers -1 but is still logged.
    g->failCreate = true;
    EXPECT_EQ(g->CreateImage("x"), -1);
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{
                               "IGraphic::CreateMesh(12,1)",
                               "IGraphic::PlayAnimation(1,'stand',1,2,-1,1,0,0.5,200,0,0)",
                               "IGraphic::SetObjectMaterial(1,5,1,7)",
                               "IGraphic::SetObjectMaterial(1,6,0.5)",
                               "IGraphic::CreateImage('x')",
                           }));

    g_objectEvents.clear();
    SObjectEventHandler end;
    end.callback = RecordObjectEvent;
    end.target = mesh;
    std::snprintf(end.name, sizeof end.name, "run");
    g->AddObjectEventHandler(mesh, kObjectEventAnimEnd, end);
    std::snprintf(end.name, sizeof end.name, "stand");
    g->AddObjectEventHandler(mesh, kObjectEventAnimEnd, end);
    // A named fire reaches only handlers with that name, so it answers 1. An unnamed fire reaches
    // both, in registration order, and answers 2. The first handler still reports "run" after the
    // shared record was renamed, so AddObjectEventHandler keeps its own copy.
    EXPECT_EQ(g->FireObjectEvent(mesh, kObjectEventAnimEnd, "stand"), 1);
    // No handler is registered for motion end, so nothing fires and the answer is 0.
    EXPECT_EQ(g->FireObjectEvent(mesh, kObjectEventMotionEnd), 0);
    EXPECT_EQ(g->FireObjectEvent(mesh, kObjectEventAnimEnd), 2);
    EXPECT_EQ(g_objectEvents, (std::vector<std::string>{"1:stand", "1:run", "1:stand"}));

    // Node events go through the represent callback, so they answer false until one is set and
    // then deliver a record carrying the handle and node.
    EXPECT_FALSE(g->FireNodeEvent(kNodeEventLoaded, mesh, 99));
    g->SetRepresentCallback(RecordNode);
    EXPECT_TRUE(g->FireNodeEvent(kNodeEventLoaded, mesh, 99));
    EXPECT_EQ(g_node.handle, mesh);
    EXPECT_EQ(g_node.node, 99u);
    // Answers false here, since the test sets no model callback on this object.
    EXPECT_FALSE(g->FireModelEvent(3, 4));
}

} // namespace
