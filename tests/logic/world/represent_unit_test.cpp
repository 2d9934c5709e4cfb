// Representation units on the recording graphics object: what reaches the
// scene, what the units keep, the handle registry, the library's callbacks
// and the pick.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "core/client_interface.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/world/world_fixture.h"
#include "world/represent/npc_represent.h"
#include "world/represent/represent_unit.h"

namespace {

using Calls = std::vector<std::string>;

// The recording graphics object as the logic's graphics device, and the
// math tables the moves measure with.
class Units : public ::testing::Test {
protected:
    // Builds the math tables only when nothing has built them yet, puts the recording graphic in
    // as the logic's graphics device, hooks the node callback, and empties the log so each test
    // sees only the calls it makes itself.
    void SetUp() override
    {
        // True only when this fixture did the Init and it returned 1, so TearDown releases only
        // tables it built and leaves alone tables built elsewhere.
        m_mathBuilt = !g_MathUtility.IsBuilt() && g_MathUtility.Init() == 1;
        // Every IGraphic call the recording object receives is written into log as text such as
        // "IGraphic::DestroyObject(2)", which is what the expected call lists are compared
        // against.
        graphic = new zktest::RecordingGraphic(log);
        SSetLogicDevices(graphic, nullptr);
        // As the core hands it over at start-up.
        graphic->SetRepresentCallback(SOnUnitNodeEvent);
        // Clears the callback registration from the log so it does not appear in every expected
        // list.
        log.Clear();
    }
    void TearDown() override
    {
        // The device is unset before the graphic is released, so the logic no longer holds the
        // object when it goes.
        SSetLogicDevices(nullptr, nullptr);
        graphic->Release();
        if (m_mathBuilt)
            g_MathUtility.Release();
    }
    // A model made and its creation calls forgotten.
    void Make(SMeshUnit& mesh, int32_t mask = 0, const int32_t* owner = nullptr)
    {
        ASSERT_EQ(mesh.Create(owner, mask, 1), 1);
        // The creation calls are dropped, so a test's expected list starts at its own first call.
        log.Clear();
    }
    // Keeps only the calls to one IGraphic method, e.g. Named("TurnObjectTo") yields just the turn
    // calls.
    Calls Named(const char* name) const { return log.Named(std::string("IGraphic::") + name); }

    zktest::CallLog log;
    zktest::RecordingGraphic* graphic = nullptr;

private:
    bool m_mathBuilt = false;
};

// Renders a handle as the decimal text the recorded calls carry, for building expected strings.
std::string H(int32_t handle) { return std::to_string(handle); }

// ---------------------------------------------------------------------------
// Rotation: the pitch clamp and change detection

TEST(PitchClamp, HoldsThePitchWithinThirtyDegreesUpOrDown)
{
    // With 65536 to a full turn, 5461 is a twelfth, or thirty degrees, and 60075 is 65536 - 5461.
    // Values 0..32767 are capped at 5461 and 32768..60074 are raised to 60075. Values from 60075
    // to 65535, and negatives such as -5, come back unchanged.
    const struct {
        int32_t pitch, sent;
    } cases[] = {
        {0, 0},         {5461, 5461},   {5462, 5461},   {10000, 5461}, {32767, 5461},
        {32768, 60075}, {60074, 60075}, {60075, 60075}, {65535, 65535}, {-5, -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SClampPitch(c.pitch), c.sent) << c.pitch;
}

// The whole pitch 10000 is kept in every layer, but only the clamped 5461 is sent. Each recorded
// call ends with selector 2 (both layers) and mask 7 (every angle bit).
TEST_F(Units, RotationSendsTheClampedPitchStoresItWholeAndIsNotSentTwice)
{
    SMeshUnit mesh;
    Make(mesh);
    mesh.SetRotation(1000, 10000, 0);
    // Both layers hold the angles as given, not as clamped, and RotateTo compares against these
    // stored values.
    for (const SMeshAnimChannel& layer : mesh.m_layers) {
        EXPECT_EQ(layer.pitch, 10000);
        EXPECT_EQ(layer.heading, 1000);
        EXPECT_EQ(layer.roll, 0);
    }
    mesh.RotateTo(1000, 10000, 0, 300);   // unchanged: nothing sent
    mesh.RotateTo(2000, 10000, 0, 300);
    mesh.SetRotation(2000, 10000, 0);     // always sent
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::SetObjectOrientation(1,5461,1000,0,2,7)",
                               "IGraphic::TurnObjectTo(1,5461,2000,0,300,2,7)",
                               "IGraphic::SetObjectOrientation(1,5461,2000,0,2,7)",
                           }));
}

// The selector picks layer 0 (0), layer 1 (1), both layers (2 or more), or none (negative). Mask
// bit 2 is the heading and bit 1 the pitch. A turn is sent only if a selected layer differs in a
// masked angle, and only masked angles are stored.
TEST_F(Units, LayerTurnsCompareOnlyTheMaskedAnglesOfTheSelectedLayers)
{
    const struct {
        int32_t selector, heading, pitch, mask;
        bool sent;
        int32_t heading0, heading1, pitch0, pitch1;
    } cases[] = {
        // start: both layers heading 100, pitch 0, roll 0
        {0, 100, 0, 7, false, 100, 100, 0, 0},
        {0, 200, 0, 2, true, 200, 100, 0, 0},      // layer 0 only
        {1, 300, 0, 2, true, 100, 300, 0, 0},      // layer 1 only
        {2, 300, 0, 2, true, 300, 300, 0, 0},      // layer 0 differs
        {5, 600, 0, 2, true, 600, 600, 0, 0},      // 2 and more: both
        {2, 100, 9, 2, false, 100, 100, 0, 0},     // pitch not in the mask: not compared, not stored
        {2, 100, 9, 1, true, 100, 100, 9, 9},
        {-1, 700, 0, 7, false, 100, 100, 0, 0},    // no layer
    };
    // A fresh unit per case, turned to heading 100 with its log cleared, so every case starts from
    // the same two layers.
    for (const auto& c : cases) {
        SMeshUnit mesh;
        Make(mesh);
        mesh.SetRotation(100, 0, 0);
        log.Clear();
        mesh.TurnLayersTo(c.selector, c.heading, c.pitch, 0, 250, c.mask);
        Calls sent;
        // The selector and mask reach the call as given, so selector 5 is sent as 5 although it
        // only means both layers.
        if (c.sent)
            sent.push_back("IGraphic::TurnObjectTo(" + H(mesh.m_nHandle) + "," + std::to_string(c.pitch) + "," +
                           std::to_string(c.heading) + ",0,250," + std::to_string(c.selector) + "," +
                           std::to_string(c.mask) + ")");
        EXPECT_EQ(Named("TurnObjectTo"), sent) << c.selector << "/" << c.mask;
        EXPECT_EQ(mesh.m_layers[0].heading, c.heading0);
        EXPECT_EQ(mesh.m_layers[1].heading, c.heading1);
        EXPECT_EQ(mesh.m_layers[0].pitch, c.pitch0);
        EXPECT_EQ(mesh.m_layers[1].pitch, c.pitch1);
        // The layer getter given 2 is expected to answer with layer 1's heading.
        EXPECT_EQ(mesh.GetLayerHeading(0), c.heading0);
        EXPECT_EQ(mesh.GetLayerHeading(2), c.heading1);
    }
}

// Layer 1 is turned to 900 while layer 0 stays at 100. On detach, layer 0's rotation (pitch 0,
// heading 100, roll 0) is sent to both layers over 200 ms with the full mask.
TEST_F(Units, DetachPutsLayerZerosRotationBackWhenTheLayersDisagree)
{
    SMeshUnit parent, mesh;
    Make(parent);
    Make(mesh);
    mesh.SetRotation(100, 0, 0);
    mesh.AttachTo(parent.m_nHandle, "bip01", 0, "");
    mesh.TurnLayersTo(1, 900, 0, 0, 100, 2);
    log.Clear();
    mesh.Detach();
    // This detach finds no parent and records nothing.
    mesh.Detach();   // no parent any more; the layers agree again
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::DetachObject(1,2,0)",
                               "IGraphic::TurnObjectTo(2,0,100,0,200,2,7)",
                           }));
    // -1 marks a unit with no parent.
    EXPECT_EQ(mesh.m_nParent, -1);
}

// ---------------------------------------------------------------------------
// Animation layers

TEST_F(Units, AnUpperBodyPlayKeepsToItsLayerAndHandsBackWhatTheOtherPlays)
{
    // The recorded play carries handle, name, kind, layer, loop count, speed and tag, then 0.5 and
    // 200, then the last two arguments. For example, wave goes out as
    // (1,'wave',2,1,1,2,9,0.5,200,3,4).
    SMeshUnit mesh;
    Make(mesh);
    mesh.SetRotation(500, 0, 0);
    mesh.PlayAnimation("stand", 1, -1, 1.5f, 2, 7, 0, 0);
    mesh.PlayAnimation("wave", 2, 1, 2.0f, 1, 9, 3, 4);
    EXPECT_EQ(mesh.m_layers[0].name, "stand");
    EXPECT_EQ(mesh.m_layers[1].name, "wave");
    // A loop count of 1 is stored as not looping (0), while -1 later shows up as looping (1).
    EXPECT_EQ(mesh.m_layers[1].loop, 0);
    EXPECT_EQ(mesh.m_layers[1].heading, 500);   // its rotation stays
    EXPECT_EQ(log.Named("IGraphic::PlayAnimation"),
              (Calls{"IGraphic::PlayAnimation(1,'stand',1,2,-1,1.5,7,0.5,200,0,0)",
                     "IGraphic::PlayAnimation(1,'wave',2,1,1,2,9,0.5,200,3,4)"}));
    // Every play asks for its end.
    EXPECT_EQ(log.Named("IGraphic::AddObjectEventHandler")[1],
              "IGraphic::AddObjectEventHandler(1,4,ptr,1,null,0,'wave',0,0,0,0)");

    // The end event runs one handler, and layer 1 takes back what layer 0 plays: its name, its
    // speed 1.5, its tag 7 and its looping. Layer 1's own heading of 500 is left in place.
    EXPECT_EQ(graphic->FireObjectEvent(mesh.m_nHandle, kObjectEventAnimEnd, "wave"), 1);
    EXPECT_EQ(mesh.m_layers[1].name, "stand");
    EXPECT_EQ(mesh.m_layers[1].speed, 1.5f);
    EXPECT_EQ(mesh.m_layers[1].playTag, 7);
    EXPECT_EQ(mesh.m_layers[1].loop, 1);
    EXPECT_EQ(mesh.m_layers[1].heading, 500);
}

// The layer argument is 2 for both layers, 1 for layer 1 and 0 for layer 0. Kind 1 fills both
// layers whatever layer it names, and kind 3 changes no stored name. Kind 2 on layer 1 spreads to
// layer 0 when layer 0 has nothing.
TEST_F(Units, WhichLayersRecordAPlay)
{
    const struct {
        const char* what;
        int32_t playKind, layer;
        bool firstPlaysBefore;
        const char* name0;
        const char* name1;
    } cases[] = {
        {"kind 3 touches no layer", 3, 1, true, "stand", "stand"},
        {"kind 2 over an empty layer takes both", 2, 1, false, "run", "run"},
        {"kind 2 on both layers takes both", 2, 2, true, "run", "run"},
        {"kind 2 on layer 0 over layer 1", 2, 0, true, "run", "stand"},
        {"kind 1 takes both", 1, 1, true, "run", "run"},
    };
    // A fresh unit per case; firstPlaysBefore decides whether stand is already on both layers when
    // run is played.
    for (const auto& c : cases) {
        SMeshUnit mesh;
        Make(mesh);
        if (c.firstPlaysBefore)
            mesh.PlayAnimation("stand", 1, -1, 1.0f, 2, 0, 0, 0);
        mesh.PlayAnimation("run", c.playKind, -1, 1.0f, c.layer, 0, 0, 0);
        EXPECT_EQ(mesh.m_layers[0].name, c.name0) << c.what;
        EXPECT_EQ(mesh.m_layers[1].name, c.name1) << c.what;
    }
}

// StopAnimation takes the layer first, then the flag. Attack was played on both layers with tag 5.
// With the flag set, a name both layers share is kept. Without it, the stop is sent with the tag
// and both names are emptied.
TEST_F(Units, StoppingALayerEndsTheNameOnBothOrLeavesASharedOneWithTheFlag)
{
    SMeshUnit mesh;
    Make(mesh);
    mesh.PlayAnimation("attack", 1, 1, 1.0f, 2, 5, 0, 0);
    log.Clear();
    mesh.StopAnimation(0, 1);   // both layers play it: nothing
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(mesh.IsPlaying("attack"), 1);
    mesh.StopAnimation(0, 0);
    EXPECT_EQ(log.Calls(), (Calls{"IGraphic::StopAnimation(1,'attack',5)"}));
    EXPECT_EQ(mesh.IsPlaying("attack"), 0);
    EXPECT_TRUE(mesh.m_layers[0].name.empty() && mesh.m_layers[1].name.empty());

    // With the layers apart the flag does not hold the stop back; the layer
    // takes over the other one's play and its own tag is sent.
    mesh.PlayAnimation("stand", 1, -1, 1.0f, 2, 1, 0, 0);
    // Wave on layer 1 alone, tag 2, over stand on both layers with tag 1, so the layers now hold
    // different names.
    mesh.PlayAnimation("wave", 2, 1, 1.0f, 1, 2, 0, 0);
    log.Clear();
    // The layers differ, so the stop goes out with wave's tag 2 and layer 1 goes back to stand
    // with stand's tag 1.
    mesh.StopAnimation(1, 1);
    mesh.StopAnimation(7, 0);   // no such layer
    EXPECT_EQ(log.Calls(), (Calls{"IGraphic::StopAnimation(1,'wave',2)"}));
    EXPECT_EQ(mesh.m_layers[1].name, "stand");
    EXPECT_EQ(mesh.m_layers[1].playTag, 1);
}

int g_hookCalls = 0;
uintptr_t g_hookContext = 0;
// Counts only end events (kind 4) arriving with 0 and 1, but records the context of every call, so
// the test can check what context reached the hook.
void CountHook(int32_t kind, uintptr_t context, int32_t a, int32_t b)
{
    if (kind == 4 && a == 0 && b == 1)
        ++g_hookCalls;
    g_hookContext = context;
}

// The hook is tied to the name in m_strEndHookAnim. The end of run passes it by, the end of die
// calls it with the unit's context, and once the unit is released the event finds no unit at all.
TEST_F(Units, TheEndHookHearsOnlyItsOwnAnimationOfAUnitStillRegistered)
{
    SMeshUnit mesh;
    Make(mesh);
    int context = 0;
    mesh.m_strEndHookAnim = "die";
    mesh.m_pEndHook = CountHook;
    mesh.m_pEndHookContext = reinterpret_cast<uintptr_t>(&context);
    mesh.PlayAnimation("run", 1, -1, 1.0f, 2, 0, 0, 0);
    mesh.PlayAnimation("die", 1, 1, 1.0f, 2, 0, 0, 0);
    g_hookCalls = 0;
    graphic->FireObjectEvent(mesh.m_nHandle, kObjectEventAnimEnd, "run");
    EXPECT_EQ(g_hookCalls, 0);
    graphic->FireObjectEvent(mesh.m_nHandle, kObjectEventAnimEnd, "die");
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookContext, reinterpret_cast<uintptr_t>(&context));
    // The handle is taken before Release, so the later event can still be addressed to it.
    const int32_t old = mesh.m_nHandle;
    mesh.Release();
    graphic->FireObjectEvent(old, kObjectEventAnimEnd, "die");   // no unit: ignored
    EXPECT_EQ(g_hookCalls, 1);
}

// Stand plays at 2.0 with tag 3 on both layers, and wave at 1.0 with tag 4 on layer 1. A factor of
// 1.004 differs too little from the starting 1 to send anything. At 0.5, stand is sent 2 x 0.5 = 1
// and wave 0.5, then the object's time scale.
TEST_F(Units, SpeedsAreSentTimesTheFactorAndSmallFactorChangesAreIgnored)
{
    SMeshUnit mesh;
    Make(mesh);
    mesh.PlayAnimation("stand", 1, -1, 2.0f, 2, 3, 0, 0);
    mesh.PlayAnimation("wave", 2, -1, 1.0f, 1, 4, 0, 0);
    log.Clear();
    mesh.SetSpeedFactor(1.004f);
    EXPECT_TRUE(log.Calls().empty());
    mesh.SetSpeedFactor(0.5f);
    // The speed is stored as asked (4.0) but sent multiplied by the current factor: 4 x 0.5 = 2.
    mesh.SetAnimationSpeed("wave", 4.0f);
    mesh.StopLooping("wave");
    mesh.StopLooping("jump");   // not playing
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::SetAnimationSpeed(1,1,'stand',3)",
                               "IGraphic::SetAnimationSpeed(1,0.5,'wave',4)",
                               "IGraphic::SetObjectTimeScale(1,0.5)",
                               "IGraphic::SetAnimationSpeed(1,2,'wave',4)",
                               "IGraphic::SetAnimationLoop(1,'wave',0)",
                           }));
    EXPECT_EQ(mesh.m_layers[1].speed, 4.0f);
    EXPECT_EQ(mesh.IsLooping("wave"), 0);
    EXPECT_EQ(mesh.IsLooping("stand"), 1);
}

// ---------------------------------------------------------------------------
// Parts, parameters and materials

TEST_F(Units, PartsAndParametersNeedTheirNamesAndAColourNeedsItsAlpha)
{
    // A colour's top byte acts as its alpha. 0x00ffffff has alpha 0 and clears skin instead of
    // setting it, while 0x01000000 is sent as 16777216. An empty parameter resource clears the
    // parameter. Requests with an empty part or parameter name record nothing.
    SMeshUnit mesh;
    Make(mesh);
    mesh.SetPart("hat", "hat_02");
    mesh.SetPart("hat", "");
    mesh.SetPart("", "hat_02");
    mesh.ClearPart("hat");
    mesh.SetPartParam("hair", "hair_red");
    mesh.SetPartParam("hair", "");
    mesh.SetPartParam("", "hair_red");
    mesh.SetColorParam("skin", 0x00ffffffu);
    mesh.SetColorParam("skin", 0x01000000u);
    // Outline modes 1 and 2 both become material kind 2; they differ only in the fourth value, 0
    // or 1.
    mesh.SetOutlineMode(1);
    mesh.SetOutlineMode(2);
    mesh.SetEffectIntensity(0.3f);
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::SetObjectPart(1,'hat','hat_02')",
                               "IGraphic::ClearObjectPart(1,'hat')",
                               "IGraphic::SetObjectParamResource(1,'hair','hair_red')",
                               "IGraphic::ClearObjectParam(1,'hair')",
                               "IGraphic::ClearObjectParam(1,'skin')",
                               "IGraphic::SetObjectParamColor(1,'skin',16777216)",
                               "IGraphic::SetObjectMaterial(1,2,1,0,2)",
                               "IGraphic::SetObjectMaterial(1,2,1,1,2)",
                               "IGraphic::SetObjectMaterial(1,6,0.3)",
                           }));
}

// Until the loaded node event gives the unit a node, its queries send nothing: position fails with
// 0, any animation counts as present, and a model value reads 0.
TEST_F(Units, NodeQueriesWaitForTheLoadedModel)
{
    SMeshUnit mesh;
    Make(mesh);
    graphic->nodePosition[0] = 7;
    graphic->hasAnimation = 0;
    graphic->modelValue = 42;
    int32_t x = -1, y = -1, z = -1;
    EXPECT_EQ(mesh.GetNodePosition(&x, &y, &z), 0);
    EXPECT_EQ(mesh.HasAnimation("fly"), 1);   // not loaded: taken to have it
    EXPECT_EQ(mesh.GetModelParam("height", 0), 0);
    EXPECT_TRUE(log.Calls().empty());

    // The loaded event hands over node 77, and from then on the queries are addressed to 77, not
    // to the object handle.
    ASSERT_TRUE(graphic->FireNodeEvent(kNodeEventLoaded, mesh.m_nHandle, 77));
    EXPECT_EQ(mesh.GetNodePosition(&x, &y, &z), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(mesh.HasAnimation("fly"), 0);
    // An empty animation name answers 1 without a call; the log holds only the fly query.
    EXPECT_EQ(mesh.HasAnimation(""), 1);
    EXPECT_EQ(mesh.GetModelParam("height", 2), 42);
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::GetNodePosition(77)",
                               "IGraphic::HasAnimation(77,'fly',0)",
                               "IGraphic::GetModelValue(77,'height',2)",
                           }));
}

// ---------------------------------------------------------------------------
// Registry and the node callback

TEST_F(Units, TheRegistryFollowsCreationReleaseAndDestruction)
{
    // No unit is registered under -1, the handle an uncreated or failed unit holds.
    EXPECT_EQ(SFindUnitByHandle(-1), nullptr);
    int32_t gone = -1;
    {
        SMeshUnit mesh;
        const int32_t owner[2] = {1, 12};
        // The owner array gives kind then index, here 1 and 12.
        ASSERT_EQ(mesh.Create(owner, 4, 3), 1);
        EXPECT_EQ(SFindUnitByHandle(mesh.m_nHandle), &mesh);
        EXPECT_EQ(mesh.m_nOwnerKind, 1);
        EXPECT_EQ(mesh.m_nOwnerIndex, 12);

        graphic->FireNodeEvent(kNodeEventLoaded, mesh.m_nHandle, 77);
        EXPECT_EQ(mesh.m_nNode, 77u);
        // Kind 5 and an unknown handle (999) both leave the node at 77. Only the loaded and
        // unloaded kinds, for a registered handle, change it.
        graphic->FireNodeEvent(5, mesh.m_nHandle, 88);   // other kinds ignored
        graphic->FireNodeEvent(kNodeEventLoaded, 999, 88);
        EXPECT_EQ(mesh.m_nNode, 77u);
        graphic->FireNodeEvent(kNodeEventUnloaded, mesh.m_nHandle, 77);
        EXPECT_EQ(mesh.m_nNode, 0u);

        // A second creation lets go of the first object.
        const int32_t first = mesh.m_nHandle;
        // The old object is destroyed and its handle unregistered before the new one is made, and
        // the null owner resets the owner kind to 0.
        ASSERT_EQ(mesh.Create(nullptr, 0, 3), 1);
        EXPECT_EQ(SFindUnitByHandle(first), nullptr);
        EXPECT_EQ(mesh.m_nOwnerKind, 0);
        gone = mesh.m_nHandle;
        EXPECT_EQ(log.Named("IGraphic::DestroyObject"), (Calls{"IGraphic::DestroyObject(" + H(first) + ")"}));
    }
    // Leaving the scope runs the destructor, which unregisters the handle and destroys its object.
    EXPECT_EQ(SFindUnitByHandle(gone), nullptr);
    EXPECT_EQ(log.Named("IGraphic::DestroyObject").back(), "IGraphic::DestroyObject(" + H(gone) + ")");
}

TEST_F(Units, AFailedCreationLeavesTheUnitEmptyAndUnregistered)
{
    // Every creation on the fake fails from here on.
    graphic->failCreate = true;
    SMeshUnit mesh;
    SEffectUnit effect;
    EXPECT_EQ(mesh.Create(nullptr, 4, 1), 0);
    EXPECT_EQ(effect.Create("fx", 1, 2, 3, nullptr), 0);
    EXPECT_EQ(mesh.m_nHandle, -1);
    EXPECT_EQ(effect.m_nHandle, -1);
    EXPECT_EQ(SFindUnitByHandle(-1), nullptr);
    log.Clear();
    // With no handle, none of these calls reaches the graphics object.
    mesh.SetPosition(1, 2, 3, 4);
    mesh.PlayAnimation("stand", 1, -1, 1.0f, 2, 0, 0, 0);
    mesh.SetVisible(0, 0);
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(mesh.IsVisible(), 0);
}

TEST_F(Units, UnitsLetGoOfTheRegistryEvenWhenTheGraphicsObjectIsGone)
{
    // A unit outliving the graphics object must not leave its address in
    // the registry: the next lookup or pick would read freed memory.
    int32_t handle = -1;
    {
        SMeshUnit mesh;
        Make(mesh);
        handle = mesh.m_nHandle;
        // The unit is destroyed while no device is set, so it has no object to destroy but must
        // still leave the registry.
        SSetLogicDevices(nullptr, nullptr);
    }
    SSetLogicDevices(graphic, nullptr);
    EXPECT_EQ(SFindUnitByHandle(handle), nullptr);
    // With the device back, a replacement pass that records nothing shows no unit is left
    // registered.
    SReplaceAllUnits();
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(Units, AfterASceneSwitchEveryUnitIsPlacedAgain)
{
    SMeshUnit a, b;
    SEffectUnit fx;
    Make(a);
    Make(b);
    a.SetPosition(10, 20, 30, 400);
    // The move is stored as the unit's position, so it is placed at (3,4,0) with 0 in the last
    // place, while a keeps the 400 it was given.
    b.MoveTo(3, 4, 0, 100, 1);   // 5 from where it stood
    ASSERT_EQ(fx.Create("fx_fire", 7, 8, 9, nullptr), 1);
    log.Clear();
    // One SetObjectPosition per registered unit, meshes and the effect alike, from each unit's
    // stored values. Here they come in handle order 1, 2, 3.
    SReplaceAllUnits();
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::SetObjectPosition(1,10,20,30,400)",
                               "IGraphic::SetObjectPosition(2,3,4,0,0)",
                               "IGraphic::SetObjectPosition(3,7,8,9,0)",
                           }));
}

TEST_F(Units, PlacementCallsCarryTheirRecords)
{
    SMeshUnit mesh;
    Make(mesh);
    mesh.SetPosition(100, 0, 0, 0);
    // From (100,0,0) to (103,4,0) the offset is 3,4, so the distance sent is 5. The target is sent
    // twice, then the start, the time and the flag.
    mesh.MoveTo(103, 4, 0, 250, 1);
    mesh.SetPositionWithAction(1, 2, 3, "sit", 9);
    mesh.MoveAlongPath(500, "path01");
    const int32_t rates[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(mesh.SetMotionRates(rates), 1);
    mesh.ScaleTo(1.5f, 300u);
    mesh.SetColorRGB(1, 2, 3);
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::SetObjectPosition(1,100,0,0,0)",
                               "IGraphic::MoveObjectTo(1,103,4,0,103,4,0,100,0,0,250,5,1)",
                               "IGraphic::SetObjectPositionWithAction(1,'sit',1,2,3,9)",
                               "IGraphic::MoveObjectAlongPath('path01',1,500,1,1)",
                               "IGraphic::SetObjectMotionRates(1,1,2,3,4,5,6)",
                               "IGraphic::ScaleObjectTo(1,1.5,300)",
                               "IGraphic::SetObjectMaterial(1,1,1,2,3)",
                           }));
    // SetPositionWithAction stores its x and z as the unit's position, so the move's target no
    // longer counts.
    EXPECT_EQ(mesh.m_nX, 1);
    EXPECT_EQ(mesh.m_nZ, 3);
}

// ---------------------------------------------------------------------------
// Effects

TEST_F(Units, EffectRecordsTakeWhatEachCreationCopiesFromTheBlock)
{
    // Only fields that some creation reads are filled in, and the D, E, F flags differ from the
    // 0,1,1 a standalone creation sends.
    SEffectAttachInfo block;
    block.node = 3;
    block.offset[0] = 11, block.offset[1] = 12, block.offset[2] = 13;
    block.angles[1] = 500;
    block.scalePercent = 80;
    block.intensity = 0.3f;
    block.valueC = 6;
    block.flagD = 1;
    block.flagE = 0;
    block.flagF = 0;

    SMeshUnit body;
    Make(body);
    SEffectUnit kept;
    // A standalone effect takes value C, node, angles, scale and intensity from the block, but not
    // its offset or flags. It uses its own x, y, z, and then turns its pick mask off.
    ASSERT_EQ(kept.Create("fx_kept", 1, 2, 3, &block), 1);
    EXPECT_EQ(SFindUnitByHandle(kept.m_nHandle), &kept);
    // A one-shot is created with auto-release 1, and its two angles are sent in reverse order
    // (800, 700) in a rotation call.
    EXPECT_EQ(SPlayOneShotEffect("fx_once", &block, 4, 5, 6, 700, 800), 1);
    // An attached effect takes the block's offset as its position and the block's flags, names the
    // body (handle 1) as parent, carries the group (2), and returns its new handle.
    EXPECT_EQ(SCreateAttachedEffect(&block, &body, 2, "fx_body", 0), 4);
    // With no block, the defaults are position 0, value 0, node -1, angles 0, scale 100 and
    // intensity 1. The final 1 gives auto-release.
    EXPECT_EQ(SCreateAttachedEffect(nullptr, &body, 0, "fx_plain", 1), 5);
    EXPECT_EQ(log.Calls(), (Calls{
        // name, attached, auto-release, parent, group, x, y, z, value C, node,
        // angles, scale, intensity, flags D E F, the two zeros
        "IGraphic::CreateEffect('fx_kept',0,0,-1,0,1,2,3,6,3,0,500,0,80,0.3,0,1,1,0,0)",
        "IGraphic::SetObjectPickMask(2,0)",
        "IGraphic::CreateEffect('fx_once',0,1,-1,0,4,5,6,6,3,0,500,0,80,0.3,0,1,1,0,0)",
        "IGraphic::SetObjectRotation(3,800,700,0)",
        "IGraphic::CreateEffect('fx_body',1,0,1,2,11,12,13,6,3,0,500,0,80,0.3,1,0,0,0,0)",
        "IGraphic::CreateEffect('fx_plain',1,1,1,0,0,0,0,0,-1,0,0,0,100,1,0,1,1,0,0)",
    }));

    log.Clear();
    // The heading is sent as a turn over 200 ms. Handle -1 sends nothing.
    SRotateEffectTo(4, &body, 1234);
    SRotateEffectTo(-1, &body, 1234);
    // Release first removes the object's handler, then destroys it, empties the name and
    // unregisters the handle.
    kept.Release();
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::RotateObjectTo(4,0,1234,0,200)",
                               "IGraphic::SetObjectHandler(2,null,null)",
                               "IGraphic::DestroyObject(2)",
                           }));
    EXPECT_TRUE(kept.m_strName.empty());
    EXPECT_EQ(SFindUnitByHandle(2), nullptr);
}

TEST_F(Units, EffectsNeedANameAGraphicsObjectAndAParentWithAHandle)
{
    SMeshUnit noBody;
    SEffectUnit fx;
    EXPECT_EQ(fx.Create("", 0, 0, 0, nullptr), 0);
    EXPECT_EQ(SPlayOneShotEffect("", nullptr, 0, 0, 0, 0, 0), 0);
    // The body was never created, so there is no parent handle, and -1 comes back with nothing
    // sent.
    EXPECT_EQ(SCreateAttachedEffect(nullptr, &noBody, 0, "fx", 1), -1);
    EXPECT_TRUE(log.Calls().empty());
    // Without a device, even named effects fail with 0 and record nothing.
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(fx.Create("fx", 0, 0, 0, nullptr), 0);
    EXPECT_EQ(SPlayOneShotEffect("fx", nullptr, 0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(log.Calls().empty());
}

// ---------------------------------------------------------------------------
// Images

TEST_F(Units, AnImageIsMadeAgainOverTheOldOneAndLetGoOnDestruction)
{
    {
        SImageUnit image;
        // An empty name makes no image.
        EXPECT_FALSE(image.Create(""));
        ASSERT_TRUE(image.Create("portrait"));
        // Making an image again destroys the old image (1) before creating the new one (2).
        ASSERT_TRUE(image.Create("portrait2"));
        image.MoveTo(1, 2, 3, 400, 1);
        image.ScaleTo(0.5f, 2.0f, 300);
        image.SetAlpha(0.25f);
        image.FadeTo(1.0f, 500);
    }
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::CreateImage('portrait')",
                               "IGraphic::DestroyImage(1)",
                               "IGraphic::CreateImage('portrait2')",
                               "IGraphic::MoveImageTo(2,1,2,3,400,1)",
                               "IGraphic::ScaleImageTo(2,0.5,2,300)",
                               "IGraphic::SetImageAlpha(2,0.25)",
                               "IGraphic::FadeImageTo(2,1,500)",
                               "IGraphic::DestroyImage(2)",
                           }));
}

// ---------------------------------------------------------------------------
// Pick

TEST_F(Units, ThePickOffersAtMost512LoadedCandidatesOfTheMasks)
{
    std::vector<std::unique_ptr<SMeshUnit>> units;
    for (int i = 0; i < 600; ++i) {
        auto mesh = std::make_unique<SMeshUnit>();
        // Every third unit answers only the second mask, one in ten has
        // another mask, and unit 1 never loads.
        const int32_t mask = i % 10 == 5 ? 0x40 : (i % 3 == 0 ? 0x10 : 0x4);
        ASSERT_EQ(mesh->Create(nullptr, mask, 1), 1);
        if (i != 1)
            graphic->FireNodeEvent(kNodeEventLoaded, mesh->m_nHandle, 1000 + i);
        units.push_back(std::move(mesh));
    }
    graphic->pickAnswer = SPickResult{0, 5, 6, 7, static_cast<uint32_t>(units[0]->m_nHandle)};
    SPickResult out;
    // Asked for masks 0x4 and 0x10. The call carries the first mask, the flag bits (1), the 9, the
    // candidate count (512) and the second mask.
    ASSERT_EQ(SPickScene(&out, "scene1", 0x4, 100, 200, 1, 0, 9, 0x10), 1);
    EXPECT_EQ(Named("PickScene"), (Calls{"IGraphic::PickScene('scene1',100,200,4,1,9,512,16)"}));
    ASSERT_EQ(graphic->pickNodes.size(), 512u);
    // Unit 0 (mask 0x10) comes first, and none of the 0x40 units (node ending in 5) is offered.
    EXPECT_EQ(graphic->pickNodes[0], 1000u);
    EXPECT_EQ(graphic->pickNodes[1], 1002u);   // unit 1 is not loaded
    for (uint32_t node : graphic->pickNodes)
        EXPECT_NE(node % 10, 5u) << node;
    EXPECT_EQ(out.kind, 0);
    EXPECT_EQ(out.x, 5);
    // The handle in the answer maps back to unit 0 through the registry.
    EXPECT_EQ(SFindUnitByHandle(static_cast<int32_t>(out.handle)), units[0].get());
}

TEST_F(Units, APickWithoutMaskStillAsksForTheGroundAndTheFlagsFollowTheStyles)
{
    SMeshUnit mesh;
    Make(mesh, 0x4);
    graphic->FireNodeEvent(kNodeEventLoaded, mesh.m_nHandle, 50);
    const struct {
        int32_t flagA, flagB, flags;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {5, 7, 3}};
    for (const auto& c : cases) {
        log.Clear();
        SPickResult out;
        // A first mask of 0 still sends the pick, which is how the ground is asked for.
        ASSERT_EQ(SPickScene(&out, "s", 0, 1, 2, c.flagA, c.flagB, 0, 0x4), 1);
        EXPECT_EQ(Named("PickScene"),
                  (Calls{"IGraphic::PickScene('s',1,2,0," + std::to_string(c.flags) + ",0,0,4)"}));
        EXPECT_EQ(out.kind, 3);   // the fake's answer: nothing
    }

    SSetLogicDevices(nullptr, nullptr);
    SPickResult untouched;
    untouched.kind = 9;
    // Without a device the pick fails with 0 and leaves the result as it was.
    EXPECT_EQ(SPickScene(&untouched, "s", 4, 1, 2, 0, 0, 0, 0), 0);
    EXPECT_EQ(untouched.kind, 9);
}

// ---------------------------------------------------------------------------
// Event handlers

int32_t g_hits = 0;
int32_t CountHit(const SObjectEventHandler& h)
{
    // Adds only callerValue, so a handler's share of g_hits shows whether it reached this
    // callback.
    g_hits += h.callerValue;
    return 0;
}

TEST_F(Units, HitMarkAndMotionEndHandlersCarryTheirRecords)
{
    SMeshUnit mesh;
    Make(mesh);
    SSetUnitHitCallback(CountHit);
    int owner = 0;
    // Kind 2 with both pointers set and the owner's value 3. The trailing 1 marks a hit, where the
    // mark below ends with its own 4 and the motion end (kind 6) carries the object's index, 12.
    mesh.AddHitHandler(reinterpret_cast<uintptr_t>(&owner), 3, "hit01", 7, 8, 9);
    mesh.AddMarkHandler(4, "mark");
    mesh.AddMotionEndHandler(12, "jump");
    // The callback is cleared before the event fires, yet the hit handler still reaches CountHit:
    // a handler keeps the callback that was set when it was added.
    SSetUnitHitCallback(nullptr);
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::AddObjectEventHandler(1,2,ptr,0,ptr,3,'hit01',7,8,9,1)",
                               "IGraphic::AddObjectEventHandler(1,2,ptr,0,null,4,'mark',0,0,0,4)",
                               "IGraphic::AddObjectEventHandler(1,6,null,12,null,0,'jump',0,0,0,0)",
                           }));
    g_hits = 0;
    EXPECT_EQ(graphic->FireObjectEvent(mesh.m_nHandle, kObjectEventHit), 2);
    EXPECT_EQ(g_hits, 3);   // the mark is only waited for
}

// ---------------------------------------------------------------------------
// Action triggers

TEST_F(Units, ActionTriggersNameTheTablesActionOnTheBody)
{
    // A name table and a one-row group table are parsed and installed for the "Anicfgs" slot while
    // tables lives.
    auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
    const std::string names = "n\r\n0\r\nnull\r\nstand\r\nattack\r\n";
    const std::string groups = "action_group_name\r\n0\r\n";
    ASSERT_TRUE(ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()));
    worldtest::ScopedTables tables;
    ASSERT_TRUE(tables.Install(SCfgSlotOf("Anicfgs"), ani));

    SNpcRepresent rep;
    // With no body model, or no representation at all, nothing is sent.
    SSetActTrigger(2, "hit", &rep, 1);   // no body model yet
    SSetActTrigger(2, "hit", nullptr, 1);
    EXPECT_TRUE(log.Calls().empty());
    ASSERT_EQ(rep.m_body.Create(nullptr, 0, 1), 1);
    log.Clear();
    // Index 2 of the installed table is sent as 'attack'. Passing 1 enables the trigger and
    // passing 0 puts it to sleep.
    SSetActTrigger(2, "hit", &rep, 1);
    SSetActTrigger(2, "hit", &rep, 0);
    SSetActTrigger(256, "hit", &rep, 1);   // past the table: the empty name
    EXPECT_EQ(log.Calls(), (Calls{
                               "IGraphic::EnableActionTrigger(1,0,'hit','attack',0)",
                               "IGraphic::SleepActionTrigger(1,0,'hit','attack',0)",
                               "IGraphic::EnableActionTrigger(1,0,'hit','',0)",
                           }));
}

} // namespace
