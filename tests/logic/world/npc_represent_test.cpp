/*
 * Drives an SNpcRepresent against the fixture's recording graphics object and checks every request
 * it sends by its logged text, along with the fields it keeps. The Represent fixture owns one
 * model in rp and releases it through ReleaseModels. Its Hero helper creates, places and faces
 * that model, then clears the log so a test sees only its own calls. Has, Index, SlotOf and
 * KeptEffects read the log and the effect table, a grid of groups by slots. Tests that need a
 * model with other figures or flags build a local SNpcRepresent instead of using rp.
 */
#include "world/represent/npc_represent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/logic/world/represent_fixture.h"
#include "world/npc/npc.h"

// A character's models on the recording graphics object: what each request
// sends, what it keeps, and the figure and body-effect rules.

namespace {

using reptest::kEfBadGroup;
using reptest::kEfCount;
using reptest::kEfGroup0;
using reptest::kEfGroup1;
using reptest::kEfNoRes;
using reptest::kEfPlain;
using reptest::kEfScreen;
using reptest::kEfScreenZ;
using reptest::kEfScript;
using reptest::kEfTurning;
using reptest::kFlat;
using reptest::kGiant;
using reptest::kHero;
using reptest::kNoRes;

// Turns a number into the decimal text the logged calls use, so expected strings can embed handles
// and values.
std::string S(int32_t v)
{
    return std::to_string(v);
}

class Represent : public reptest::RepresentTest {
protected:
    // Drops the fixture's model by resetting rp; rp is null after this, so nothing later may use
    // it.
    void ReleaseModels() override { rp.reset(); }

    // A hero made and placed at (100, 200, 300) facing 1,000; the log
    // cleared.
    SNpcRepresent& Hero(int32_t flags = 0)
    {
        // Creation must report 1; index 7 and pick mask 0x4 end up in m_body.m_nOwnerIndex and
        // m_nPickMask, as the creation test checks.
        EXPECT_EQ(rp->CreateModel(kHero, 7, 0x4, flags), 1);
        // Kind 1 is the immediate placement (SetObjectPosition in UpdatePositionByKind), so later
        // second-model calls carry (100, 200, 300).
        rp->UpdatePosition({100, 200, 300}, -1, 1, 0, 0, 0);
        // Heading 1,000 is what later tests compare against: a turn to 1,000 sends nothing, and
        // TurnLayer skips a layer still at 1,000.
        rp->SetDirection(1000, 1, -1, 0);
        // The body handle is captured before the log is cleared so tests can build expected call
        // text from it.
        body = rp->m_body.m_nHandle;
        // Clearing here keeps the creation and placement calls out of every test's expectations.
        log.Clear();
        return *rp;
    }
    bool Has(const std::string& call) const
    {
        // Matches whole call text only; tests that check just a prefix use rfind instead.
        const std::vector<std::string> calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Position of a call in the log, -1 when absent.
    int Index(const std::string& call) const
    {
        const std::vector<std::string> calls = Calls();
        auto it = std::find(calls.begin(), calls.end(), call);
        // Only the first occurrence counts, and a missing call gives -1, which would sort before
        // any found call; this is why order checks first assert a position is at least 0.
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }
    int32_t SlotOf(int32_t group, int32_t id) const
    {
        // Returns the first slot in the group whose id matches, or -1; empty slots hold id 0, so
        // callers must pass real ids.
        for (int32_t i = 0; i < SNpcRepresent::kEffectSlots; ++i)
            if (rp->m_effects[group][i].id == id)
                return i;
        return -1;
    }
    int32_t KeptEffects() const
    {
        // Counts occupied slots across all groups, taking id 0 as empty; release and remove-all
        // tests expect 0.
        int32_t n = 0;
        for (const auto& group : rp->m_effects)
            for (const SBodyEffectSlot& slot : group)
                n += slot.id != 0 ? 1 : 0;
        return n;
    }

    // Each test starts with a fresh, uncreated model.
    std::unique_ptr<SNpcRepresent> rp = std::make_unique<SNpcRepresent>();
    // Stays -1 until Hero records the body handle.
    int32_t body = -1;
};

// ---------------------------------------------------------------- life

TEST_F(Represent, CreateModelShowsTheFigureFacingZero)
{
    // Creation is done without Hero so the log still holds every creation call.
    ASSERT_EQ(rp->CreateModel(kHero, 7, 0x4, 0), 1);
    const int32_t h = rp->m_body.m_nHandle;
    ASSERT_NE(h, -1);
    // Exactly one mesh is made; no second model exists yet.
    EXPECT_EQ(Named("CreateMesh"), std::vector<std::string>{"CreateMesh(1,1)"});
    EXPECT_TRUE(Has("LoadObjectResource(" + S(h) + ",'hero',2)"));
    EXPECT_TRUE(Has("EnableActionTrigger(" + S(h) + ",1,'','',0)"));
    EXPECT_TRUE(Has("EnableActionTrigger(" + S(h) + ",2,'','',0)"));
    ASSERT_EQ(Named("PlayAnimation").size(), 1u);
    // Prefix match only, because the stand animation's trailing arguments are not fixed by this
    // test.
    EXPECT_EQ(Named("PlayAnimation")[0].rfind("PlayAnimation(" + S(h) + ",'stand',0,2,-1,1,0,", 0), 0u);
    EXPECT_TRUE(Has("SetObjectMaterial(" + S(h) + ",6,0.3)"));
    EXPECT_TRUE(Has("SetObjectOrientation(" + S(h) + ",0,0,0,2,2)"));
    EXPECT_TRUE(Has("SetObjectFaceName(" + S(h) + ",'face_normal')"));
    // A plain resource loads, so no visibility call is made; compare the figures whose resource is
    // not plain.
    EXPECT_EQ(Named("SetObjectVisible").size(), 0u);
    EXPECT_EQ(rp->m_bCreated, 1);
    EXPECT_EQ(rp->m_nFigureId, kHero);
    EXPECT_EQ(rp->m_nHeading, 0);
    EXPECT_EQ(rp->m_nPickMask, 0x4);
    EXPECT_EQ(rp->m_body.m_nOwnerKind, 1);
    EXPECT_EQ(rp->m_body.m_nOwnerIndex, 7);
    // Every hide-reason permit starts at 1.
    for (int32_t permit : rp->m_nVisible)
        EXPECT_EQ(permit, 1);
    // With no second model, the body is the active model.
    EXPECT_EQ(rp->GetActiveModel(), &rp->m_body);
    EXPECT_EQ(rp->GetSecondModelInUse(), nullptr);
}

TEST_F(Represent, CreationFlagsChooseMeshIntensityOutlineAndAlpha)
{
    // Each row names one call that the flags must produce, so a flag value can appear in several
    // rows; rows with flags 0 show the defaults.
    const struct {
        int32_t flags;
        std::string call;  // "%h" is the body's handle
    } cases[] = {
        {0x00, "CreateMesh(1,1)"},
        {0x80, "CreateMesh(0,1)"},
        {0x01, "SetObjectMaterial(%h,6,1)"},
        {0x00, "SetObjectMaterial(%h,2,0,0,2)"},
        {0x02, "SetObjectMaterial(%h,2,1,1,2)"},
        {0x40, "SetObjectMaterial(%h,3,1)"},
    };
    for (const auto& c : cases) {
        // A fresh local model for each row keeps one row's flags out of the next.
        SNpcRepresent model;
        log.Clear();
        ASSERT_EQ(model.CreateModel(kHero, 1, 0, c.flags), 1);
        std::string call = c.call;
        // Swaps the placeholder for this model's handle, which is known only after creation.
        if (const size_t at = call.find("%h"); at != std::string::npos)
            call.replace(at, 2, S(model.m_body.m_nHandle));
        EXPECT_TRUE(Has(call)) << c.flags << " " << call;
        // Outline mode follows flag 0x2 alone: 2 when it is set, 0 otherwise.
        EXPECT_EQ(model.m_nOutlineMode, (c.flags & 0x2) != 0 ? 2 : 0);
        // The creation flags are kept unchanged in m_nFlags.
        EXPECT_EQ(model.m_nFlags, c.flags);
    }
}

// A figure resource goes to the library as a path only when it is plain;
// anything else is no resource, and the body stays hidden.
TEST_F(Represent, FigureResourcesThatAreNotPlainAreNeverLoaded)
{
    // kNoRes and figures 5 to 8 have no plain resource; creation still returns 1, but the body is
    // hidden and made inactive instead of loaded.
    for (int32_t figure : {kNoRes, 5, 6, 7, 8}) {
        SNpcRepresent model;
        log.Clear();
        ASSERT_EQ(model.CreateModel(figure, 1, 0, 0), 1) << figure;
        const std::string h = S(model.m_body.m_nHandle);
        EXPECT_EQ(Named("LoadObjectResource").size(), 0u) << figure;
        EXPECT_TRUE(Has("SetObjectVisible(" + h + ",0,0)")) << figure;
        EXPECT_TRUE(Has("SetObjectActive(" + h + ",0)")) << figure;
        EXPECT_EQ(model.m_body.m_bVisible, 0);
        // Loading the same figure later onto an explicit handle sends nothing either.
        model.LoadFigureRes(figure, 99);
        EXPECT_EQ(Named("LoadObjectResource").size(), 0u) << figure;
    }
    log.Clear();
    // For comparison, a plain figure loaded onto handle 99 sends exactly one request.
    rp->LoadFigureRes(kHero, 99);
    EXPECT_EQ(Calls(), std::vector<std::string>{"LoadObjectResource(99,'hero',2)"});
}

TEST_F(Represent, FailedOrMissingGraphicsLeaveItNotCreated)
{
    // When the graphics object refuses to create, CreateModel returns 0 and m_bCreated stays 0.
    graphic->failCreate = true;
    EXPECT_EQ(rp->CreateModel(kHero, 1, 0, 0), 0);
    EXPECT_EQ(rp->m_bCreated, 0);
    graphic->failCreate = false;

    // The same holds with no graphics device registered; the device is put back so the rest of the
    // test and the teardown have it.
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(rp->CreateModel(kHero, 1, 0, 0), 0);
    EXPECT_EQ(rp->m_bCreated, 0);
    SSetLogicDevices(graphic, nullptr);
}

TEST_F(Represent, CreatingAgainReleasesTheOldModelFirst)
{
    Hero();
    // Creating over an existing model destroys the old body before the new mesh is made, which the
    // two log positions below show.
    ASSERT_EQ(rp->CreateModel(kGiant, 1, 0, 0), 1);
    const int destroyed = Index("DestroyObject(" + S(body) + ")");
    ASSERT_GE(destroyed, 0);
    EXPECT_LT(destroyed, Index("CreateMesh(1,1)"));
    EXPECT_EQ(rp->m_nFigureId, kGiant);
}

TEST_F(Represent, ReleaseDropsEffectsHidesWithFlag0x20AndForgetsTheFigure)
{
    // Flag 0x20 is what makes Release hide the body before destroying it.
    Hero(0x20);
    // The first plain effect lands in slot 4 of group 0.
    SNpc::ClientAddBodyEF(kEfPlain, rp.get(), 1);
    const int32_t effect = rp->m_effects[0][4].handle;
    ASSERT_NE(effect, -1);
    log.Clear();
    rp->Release();
    // The three positions fix the order: effects detached, then the body hidden, then destroyed.
    const int detach = Index("DetachObjectEffect(" + S(body) + "," + S(effect) + ",0)");
    const int hide = Index("SetObjectVisible(" + S(body) + ",0,1)");
    const int destroy = Index("DestroyObject(" + S(body) + ")");
    ASSERT_GE(detach, 0);
    ASSERT_GE(hide, 0);
    EXPECT_TRUE(Has("SetObjectActive(" + S(body) + ",0)"));
    EXPECT_LT(detach, hide);
    EXPECT_LT(hide, destroy);
    EXPECT_EQ(rp->m_bCreated, 0);
    // Release also resets the figure id to 0 and the body handle to -1.
    EXPECT_EQ(rp->m_nFigureId, 0);
    EXPECT_EQ(KeptEffects(), 0);
    EXPECT_EQ(rp->m_body.m_nHandle, -1);

    // Without the flag the body is not hidden first.
    Hero(0);
    rp->Release();
    // Without flag 0x20, release makes no visibility call at all.
    EXPECT_EQ(Named("SetObjectVisible").size(), 0u);
}

// ------------------------------------------------------------ second model

TEST_F(Represent, Part6AboveOneHangsTheBodyOnASecondModelAndBack)
{
    Hero();
    // Part 6 with option 3 builds a second model loaded as 'dragon' and attaches the body to it;
    // the second model takes over the body's position (100, 200, 300) and heading 1,000.
    ASSERT_EQ(rp->SetFigurePart(6, 3), 1);
    const int32_t second = rp->m_second.m_nHandle;
    ASSERT_NE(second, -1);
    const std::string s = S(second), b = S(body);
    EXPECT_TRUE(Has("LoadObjectResource(" + s + ",'dragon',2)"));
    EXPECT_TRUE(Has("SetObjectVisible(" + s + ",1,0)"));
    EXPECT_TRUE(Has("AttachObject(" + s + "," + b + ",'dragon',0,'')"));
    EXPECT_TRUE(Has("SetObjectOrientation(" + s + ",0,1000,0,2,7)"));
    EXPECT_TRUE(Has("SetObjectPosition(" + s + ",100,200,300,0)"));
    EXPECT_EQ(rp->m_nFigureParts[6], 3);
    // While the second model exists it is both the active model and the one reported in use.
    EXPECT_EQ(rp->GetActiveModel(), &rp->m_second);
    EXPECT_EQ(rp->GetSecondModelInUse(), &rp->m_second);

    // Actions play on both models while the second is in use.
    log.Clear();
    // With two models in use, one action request yields two PlayAnimation calls.
    rp->PlayAction(1, 0, 1, -1, 1.0f, 2, 0);
    EXPECT_EQ(Named("PlayAnimation").size(), 2u);

    log.Clear();
    // Option 1 returns to the body alone: the body is detached, the second model destroyed, and
    // only then is the body placed and faced again at the kept position and heading.
    ASSERT_EQ(rp->SetFigurePart(6, 1), 1);
    const int detach = Index("DetachObject(" + s + "," + b + ",0)");
    const int destroy = Index("DestroyObject(" + s + ")");
    const int place = Index("SetObjectPosition(" + b + ",100,200,300,0)");
    ASSERT_GE(detach, 0);
    EXPECT_LT(detach, destroy);
    EXPECT_LT(destroy, place);
    EXPECT_TRUE(Has("SetObjectOrientation(" + b + ",0,1000,0,2,7)"));
    // No new mesh is made; the existing body is reused.
    EXPECT_EQ(Named("CreateMesh").size(), 0u);
    EXPECT_EQ(rp->m_second.m_nHandle, -1);
    EXPECT_EQ(rp->GetActiveModel(), &rp->m_body);
    EXPECT_EQ(rp->m_nFigureParts[6], 1);

    // The same option again changes nothing.
    log.Clear();
    // Repeating the current option of part 6 returns 0 and sends nothing.
    EXPECT_EQ(rp->SetFigurePart(6, 1), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Represent, SecondModelResourceMustBePlain)
{
    Hero();
    // The option's resource is not plain: the change is still reported, but nothing is made,
    // loaded or attached.
    ASSERT_EQ(rp->SetFigurePart(6, 4), 1);  // "../dragon"
    EXPECT_EQ(Named("CreateMesh").size(), 0u);
    EXPECT_EQ(Named("LoadObjectResource").size(), 0u);
    EXPECT_EQ(Named("AttachObject").size(), 0u);
}

// ---------------------------------------------------------------- parts

TEST_F(Represent, FigurePartsClearTheOldOptionAndSetTheNew)
{
    Hero();
    const std::string b = S(body);
    // The first option on an empty slot sends only a set, with no clear.
    EXPECT_EQ(rp->SetFigurePart(3, 1), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetObjectPart(" + b + ",'upper','robe')"});
    log.Clear();
    // A different option clears the old part first, then sets the new one.
    EXPECT_EQ(rp->SetFigurePart(3, 2), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ClearObjectPart(" + b + ",'upper')",
                                                 "SetObjectPart(" + b + ",'upper','mail')"}));
    log.Clear();
    // Unlike part 6, repeating the same option here still returns 1, though it sends nothing.
    EXPECT_EQ(rp->SetFigurePart(3, 2), 1);
    EXPECT_TRUE(Calls().empty());
    // Option 0 only clears the slot.
    EXPECT_EQ(rp->SetFigurePart(3, 0), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ClearObjectPart(" + b + ",'upper')"});
    log.Clear();
    // Parts -1 and 24 are rejected with 0 and no calls.
    for (int32_t bad : {-1, 24}) {
        EXPECT_EQ(rp->SetFigurePart(bad, 1), 0);
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Represent, PartResourcesThatAreNotPlainAreNotHandedOn)
{
    Hero();
    // Both options are stored through SetFigurePart, which returns 1, and are also applied
    // straight to handle 99; neither path hands the resource on to SetObjectPart.
    for (int32_t option : {3, 4}) {  // "../../etc/passwd", "/abs/robe"
        EXPECT_EQ(rp->SetFigurePart(3, option), 1);
        rp->ApplyPartOption(3, option, 99, kHero);
    }
    EXPECT_EQ(Named("SetObjectPart").size(), 0u);
}

TEST_F(Represent, HairSetsTheTwoHairParametersNeverAPartSlot)
{
    Hero();
    const std::string b = S(body);
    // Part 20 sets the haircolor and hairspec parameters, clearing each before it is set.
    EXPECT_EQ(rp->SetFigurePart(20, 2), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "ClearObjectParam(" + b + ",'haircolor')",
                           "SetObjectParamResource(" + b + ",'haircolor','hair02')",
                           "ClearObjectParam(" + b + ",'hairspec')",
                           "SetObjectParamResource(" + b + ",'hairspec','hair02')",
                       }));
    log.Clear();
    // On a raw handle the apply sets without clearing first, and ClearPartRaw clears both
    // parameters.
    rp->ApplyPartOption(20, 1, 99, kHero);
    rp->ClearPartRaw(20, 99);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "SetObjectParamResource(99,'haircolor','hair01')",
                           "SetObjectParamResource(99,'hairspec','hair01')",
                           "ClearObjectParam(99,'haircolor')",
                           "ClearObjectParam(99,'hairspec')",
                       }));
}

TEST_F(Represent, RawHandlePartsAndColours)
{
    // Each case calls the uncreated fixture model against raw handle 99, so none of these needs a
    // created body.
    const struct {
        void (*run)(SNpcRepresent&);
        std::vector<std::string> calls;
    } cases[] = {
        {[](SNpcRepresent& r) { r.ApplyPartOption(3, 2, 99, kHero); }, {"SetObjectPart(99,'upper','mail')"}},
        {[](SNpcRepresent& r) { r.ApplyPartOption(3, 9, 99, kHero); }, {}},
        {[](SNpcRepresent& r) { r.ClearPartRaw(3, 99); }, {"ClearObjectPart(99,'upper')"}},
        {[](SNpcRepresent& r) { r.ClearPartRaw(24, 99); }, {}},
        {[](SNpcRepresent& r) { r.SetPartColor(19, 0x80112233u, 99); },
         {"SetObjectParamColor(99,'haircolor'," + std::to_string(0x80112233u) + ")"}},
        {[](SNpcRepresent& r) { r.SetPartColor(19, 0x00112233u, 99); }, {"ClearObjectParam(99,'haircolor')"}},
        {[](SNpcRepresent& r) { r.PlayPoseAction(99); }, {"PlayAnimation(99,'pose',1,2,-1,1,0,0.5,200,0,0)"}},
    };
    for (const auto& c : cases) {
        log.Clear();
        // Option 9 of part 3 and part 24 send nothing; a colour with 0x00 in its top byte clears
        // the parameter, while 0x80 sends the full value; the pose action has fixed trailing
        // arguments.
        c.run(*rp);
        EXPECT_EQ(Calls(), c.calls);
    }
}

// ---------------------------------------------------------------- effects

TEST_F(Represent, SameBodyEffectTwiceKeepsOne)
{
    Hero();
    SNpc::ClientAddBodyEF(kEfPlain, rp.get(), 1);
    // Adding an id that is already kept creates no second effect.
    SNpc::ClientAddBodyEF(kEfPlain, rp.get(), 1);
    EXPECT_EQ(Named("CreateEffect").size(), 1u);
    EXPECT_EQ(KeptEffects(), 1);
}

// Five slots a group, filled from the last: a sixth effect of the group
// is not kept.
TEST_F(Represent, SixEffectsOfOneGroupKeepFive)
{
    Hero();
    // All six ids fall in group 0, so there are six ids for five slots.
    const int32_t ids[] = {kEfPlain, kEfGroup0, kEfGroup0 + 1, kEfGroup0 + 2, kEfGroup0 + 3, kEfGroup0 + 4};
    for (int32_t id : ids)
        SNpc::ClientAddBodyEF(id, rp.get(), 1);
    EXPECT_EQ(Named("CreateEffect").size(), 5u);
    // Slots fill from 4 downward: kEfPlain takes 4, kEfGroup0 takes 3, and so on down to kEfGroup0
    // + 3 in slot 0, which leaves nothing for kEfGroup0 + 4.
    EXPECT_EQ(SlotOf(0, kEfPlain), 4);
    EXPECT_EQ(SlotOf(0, kEfGroup0 + 3), 0);
    EXPECT_EQ(SlotOf(0, kEfGroup0 + 4), -1);

    // A freed slot takes the next one.
    rp->RemoveBodyEffect(kEfGroup0 + 1);
    // kEfGroup0 + 1 had slot 2, so its removal frees slot 2 for the id that found no slot before.
    SNpc::ClientAddBodyEF(kEfGroup0 + 4, rp.get(), 1);
    EXPECT_EQ(SlotOf(0, kEfGroup0 + 4), 2);
}

TEST_F(Represent, ScreenEffectIsPlacedInThousandthsOfTheScreen)
{
    Hero();
    // Screen effects are kept in group 2 and made as screen effects rather than attached; the two
    // ids differ only in the second-to-last argument, 1 against 0.
    SNpc::ClientAddBodyEF(kEfScreen, rp.get(), 1);
    SNpc::ClientAddBodyEF(kEfScreenZ, rp.get(), 1);
    EXPECT_EQ(Named("CreateScreenEffect"), (std::vector<std::string>{
                                               "CreateScreenEffect('ef/screen',0,0,-1,800,225,1,100)",
                                               "CreateScreenEffect('ef/screen_z',0,0,-1,800,225,0,100)",
                                           }));
    // kEfScreen, added first, holds slot 4 of group 2.
    const int32_t handle = rp->m_effects[2][4].handle;
    log.Clear();
    rp->RemoveBodyEffect(kEfScreen);
    // Removing a kept screen effect destroys it by its handle.
    EXPECT_EQ(Calls(), std::vector<std::string>{"DestroyScreenEffect(" + S(handle) + ")"});
    EXPECT_EQ(SlotOf(2, kEfScreen), -1);

    // Played without keeping: released by the library.
    log.Clear();
    // Compared with the kept call, only the third argument differs: 1 instead of 0.
    rp->PlayEffectById(kEfScreen, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"CreateScreenEffect('ef/screen',0,1,-1,800,225,1,100)"});
}

// The attached effect's block: scale from the figure's height (170 is
// 100 percent), intensity and flag D from the creation flags, flag E the
// caller's value in group 1.
TEST_F(Represent, AttachedEffectBlockFollowsFigureAndFlags)
{
    // tail holds everything after the body handle, so each row fixes the whole attached-effect
    // block; for example, kGiant with flags 0x11 gives 200, 1 and 1 where kHero with flags 0 gives
    // 100, 0.3 and 0.
    const struct {
        int32_t figure;
        int32_t flags;
        int32_t id;
        int32_t value;
        std::string tail;  // after "CreateEffect('name',1,0,<body>,"
    } cases[] = {
        {kHero, 0, kEfPlain, 1, "0,0,0,0,0,-1,0,0,0,100,0.3,0,1,1,0,0)"},
        {kGiant, 0x11, kEfPlain, 1, "0,0,0,0,0,-1,0,0,0,200,1,1,1,1,0,0)"},
        {kFlat, 0, kEfPlain, 1, "0,0,0,0,0,-1,0,0,0,100,0.3,0,1,1,0,0)"},
        {kHero, 0, kEfGroup1, 0, "1,5,6,7,0,-1,0,0,0,100,0.3,0,0,1,0,0)"},
        {kHero, 0, kEfGroup1, 7, "1,5,6,7,0,-1,0,0,0,100,0.3,0,7,1,0,0)"},
    };
    for (const auto& c : cases) {
        // A fresh model for each row, created with the row's figure and flags.
        SNpcRepresent model;
        ASSERT_EQ(model.CreateModel(c.figure, 1, 0, c.flags), 1);
        log.Clear();
        SNpc::ClientAddBodyEF(c.id, &model, c.value);
        // kEfPlain plays 'ef/one'; the group-1 id plays 'ef/two'.
        const std::string name = c.id == kEfPlain ? "ef/one" : "ef/two";
        EXPECT_EQ(Named("CreateEffect"), std::vector<std::string>{"CreateEffect('" + name + "',1,0," +
                                                                  S(model.m_body.m_nHandle) + "," + c.tail});
    }
}

TEST_F(Represent, IdsThatNameNoUsableEffectAreIgnored)
{
    Hero();
    // Zero, negative and past-the-end ids, an id with a bad group and one with no resource are
    // ignored, as are a null model and removals or plays of unusable ids.
    for (int32_t id : {0, -1, kEfCount + 1, kEfBadGroup, kEfNoRes})
        SNpc::ClientAddBodyEF(id, rp.get(), 1);
    SNpc::ClientAddBodyEF(kEfPlain, nullptr, 1);
    rp->RemoveBodyEffect(0);
    rp->RemoveBodyEffect(kEfCount + 1);
    rp->PlayEffectById(0, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(KeptEffects(), 0);
}

TEST_F(Represent, ScriptEffectsRunWithTheRepresentationPublished)
{
    Hero();
    // The add script raises added to 1 and finds the representation (seen is true), yet CurNpcRP
    // reads nil afterwards, so it is published only while the script runs.
    SNpc::ClientAddBodyEF(kEfScript, rp.get(), 1);
    EXPECT_EQ(Global("added"), "1");
    EXPECT_EQ(Global("seen"), "true");
    EXPECT_EQ(Global("CurNpcRP"), "nil");
    // The script effect is kept in slot 4 of group 3 with handle -1, since nothing is made on the
    // graphics side.
    EXPECT_EQ(rp->m_effects[3][4].id, kEfScript);
    EXPECT_EQ(rp->m_effects[3][4].handle, -1);
    rp->RemoveBodyEffect(kEfScript);
    EXPECT_EQ(Global("removed"), "1");
    EXPECT_EQ(KeptEffects(), 0);
    // Played by id: the add script, nothing kept.
    rp->PlayEffectById(kEfScript, 0);
    // Playing by id runs the add script again (added is 2) but keeps nothing.
    EXPECT_EQ(Global("added"), "2");
    EXPECT_EQ(KeptEffects(), 0);
    // Script effects make no graphics calls at all.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Represent, KeptEffectsAreDetachedAdvancedAndTurned)
{
    Hero();
    SNpc::ClientAddBodyEF(kEfPlain, rp.get(), 1);
    SNpc::ClientAddBodyEF(kEfScreen, rp.get(), 1);
    SNpc::ClientAddBodyEF(kEfScript, rp.get(), 1);
    SNpc::ClientAddBodyEF(kEfTurning, rp.get(), 1);
    // Each effect goes to its own group (plain 0, screen 2, script 3, turning 4), and each is in
    // slot 4.
    const int32_t plain = rp->m_effects[0][4].handle;
    const int32_t screen = rp->m_effects[2][4].handle;
    const int32_t turning = rp->m_effects[4][4].handle;
    log.Clear();
    // The body advances first, then each kept effect that has a handle, in group order; the script
    // effect has none and is skipped.
    rp->AdvanceTime(50);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "AdvanceObjectTime(" + S(body) + ",50)",
                           "AdvanceObjectTime(" + S(plain) + ",50)",
                           "AdvanceObjectTime(" + S(screen) + ",50)",
                           "AdvanceObjectTime(" + S(turning) + ",50)",
                       }));
    log.Clear();
    // Only the turning effect is rotated, to the given heading, with a fixed last argument of 200.
    rp->TurnBodyEffect6(4000);
    EXPECT_EQ(Calls(), std::vector<std::string>{"RotateObjectTo(" + S(turning) + ",0,4000,0,200)"});
    log.Clear();
    // Removing an attached effect detaches it from the body with last argument 0.
    rp->RemoveBodyEffect(kEfPlain);
    EXPECT_EQ(Calls(), std::vector<std::string>{"DetachObjectEffect(" + S(body) + "," + S(plain) + ",0)"});
    log.Clear();
    // Remove-all destroys the screen effect before it detaches the turning effect (last argument
    // 4), and runs the script effect's remove script, which sets removed to 1.
    rp->RemoveAllBodyEffects();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DestroyScreenEffect(" + S(screen) + ")",
                                                 "DetachObjectEffect(" + S(body) + "," + S(turning) + ",4)"}));
    EXPECT_EQ(Global("removed"), "1");
    EXPECT_EQ(KeptEffects(), 0);
}

TEST_F(Represent, EffectsPlayedWithoutKeeping)
{
    Hero();
    const std::string b = S(body);
    // Played by id, the given 3 takes the place where kept effects carry -1.
    rp->PlayEffectById(kEfPlain, 3);
    rp->PlayEffect("ef/x", 1);
    // With second argument 0 the effect is not attached: handle -1 is sent, and the model's
    // position (100, 200, 300) follows it.
    rp->PlayEffect("ef/y", 0);
    // An empty name sends nothing.
    rp->PlayEffect("", 1);
    EXPECT_EQ(Named("CreateEffect"), (std::vector<std::string>{
                                         "CreateEffect('ef/one',1,1," + b + ",0,0,0,0,0,3,0,0,0,100,0.3,0,1,1,0,0)",
                                         "CreateEffect('ef/x',1,1," + b + ",0,0,0,0,0,-1,0,0,0,100,0.3,0,1,1,0,0)",
                                         "CreateEffect('ef/y',0,1,-1,0,100,200,300,0,-1,0,0,0,100,0.3,0,1,1,0,0)",
                                     }));
    // Nothing played here is kept.
    EXPECT_EQ(KeptEffects(), 0);
}

// -------------------------------------------------------------- turning

TEST_F(Represent, TurnDurationIsTheGapOver13HeldBetween20And300)
{
    // Worked through: heading 2,600 from 0 gives 2,600 / 13 = 200; 5,200 / 13 = 400 is held to
    // 300; 100 / 13 is about 7, held to 20; 65,536 − 2,600 is a gap of 2,600 the short way, so
    // 200; half a turn, 32,768, gives 2,520, held to 300.
    const struct {
        int32_t heading;
        int32_t given;
        int32_t ms;
    } cases[] = {
        {5200, -1, 300},   // 400 ms is above the bound
        {100, -1, 20},     // 7 ms is below it
        {2600, -1, 200},
        {65536 - 2600, -1, 200},  // the shorter way round
        {32768, -1, 300},
        {2600, 0, 0},      // a given duration wins
        {2600, 77, 77},
    };
    for (const auto& c : cases) {
        // A fresh model faces 0, so the gap equals the target heading.
        SNpcRepresent model;
        ASSERT_EQ(model.CreateModel(kHero, 1, 0, 0), 1);
        log.Clear();
        // A given duration of -1 asks for the computed one; 0 and 77 are used as given.
        model.SetDirection(c.heading, 0, c.given, 0);
        EXPECT_EQ(Named("TurnObjectTo"), std::vector<std::string>{"TurnObjectTo(" + S(model.m_body.m_nHandle) +
                                                                  ",0," + S(c.heading) + ",0," + S(c.ms) + ",2,2)"})
            << c.heading << " " << c.given;
        // The heading is stored whatever duration was used.
        EXPECT_EQ(model.m_nHeading, c.heading);
    }
}

TEST_F(Represent, TurningMeasuresFromTheLoadedModelsHeading)
{
    Hero();
    // Simulates the load event for the body, tying graphics node 77 to it.
    SUnitNodeEvent loaded;
    loaded.handle = body;
    loaded.node = 77;
    SOnUnitNodeEvent(0, &loaded);
    // The recording graphics reports 5,000 as the node's angle, which becomes the heading the turn
    // is measured from.
    graphic->nodeAngle[1] = 5000;
    // From 5,000 to 5,100 the gap is 100; 100 / 13 is below the floor, so the turn takes 20 rather
    // than the 300 that measuring from 0 would give.
    rp->SetDirection(5100, 0, -1, 0);
    EXPECT_TRUE(Has("GetNodeAngle(77,2)"));
    EXPECT_TRUE(Has("TurnObjectTo(" + S(body) + ",0,5100,0,20,2,2)"));
    EXPECT_EQ(rp->GetModelHeading(0), 5000);
}

TEST_F(Represent, TurnsThatChangeNothingOrAreNotAllowedSendNothing)
{
    Hero();
    // A turn to the current heading sends nothing.
    rp->SetDirection(1000, 0, -1, 0);  // already facing 1,000
    // Smooth kind 2 sends nothing either.
    rp->SetDirection(2000, 0, -1, 2);  // smooth kind 2 is not ours
    // In local avatar mode 1, neither this SetDirection nor TurnLayer sends anything, and the
    // stored heading stays 1,000.
    rp->SetLocalAvatarMode(1);
    log.Clear();
    rp->SetDirection(3000, 1, -1, 0);
    rp->TurnLayer(3000, 0, 1, 0, -1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(rp->m_nHeading, 1000);

    rp->SetLocalAvatarMode(0);
    log.Clear();
    // Back in mode 0, smooth kind 1 sends TurnObjectSmooth with a fixed last argument of 230
    // instead of TurnObjectTo.
    rp->SetDirection(3000, 0, -1, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"TurnObjectSmooth(" + S(body) + ",2,0,3000,0,230)"});
}

TEST_F(Represent, TurnLayerSkipsALayerThatAlreadyFacesTheHeading)
{
    Hero();
    // Layer 1 still faces the placement heading of 1,000, so this turn is skipped.
    rp->TurnLayer(1000, 1, 1, 1, -1);
    EXPECT_TRUE(Calls().empty());
    // A new heading with these arguments is set at once through SetObjectOrientation and changes
    // layer 1 only; layer 0 keeps 1,000.
    rp->TurnLayer(3000, 1, 1, 1, -1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetObjectOrientation(" + S(body) + ",0,3000,0,1,2)"});
    EXPECT_EQ(rp->m_body.m_layers[1].heading, 3000);
    EXPECT_EQ(rp->m_body.m_layers[0].heading, 1000);
    log.Clear();
    // With a given duration of 40 the layer is turned with TurnObjectTo; layer 0 is still at
    // 1,000, so it is not skipped.
    rp->TurnLayer(3000, 0, 0, 0, 40);
    EXPECT_EQ(Calls(), std::vector<std::string>{"TurnObjectTo(" + S(body) + ",0,3000,0,40,0,2)"});
}

// ---------------------------------------------------------- visibility

TEST_F(Represent, HideReasonsHideBothModelsUntilAllFourPermit)
{
    Hero();
    // The second model is added so that both handles have to follow the hide reasons.
    rp->SetFigurePart(6, 3);
    const std::string b = S(body), s = S(rp->m_second.m_nHandle);
    log.Clear();
    // Denying reason 2 with last argument 1 hides and deactivates both models, body first.
    rp->SetHideReason(2, 0, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetObjectVisible(" + b + ",0,1)", "SetObjectActive(" + b + ",0)",
                                                 "SetObjectVisible(" + s + ",0,1)", "SetObjectActive(" + s + ",0)"}));
    // Reason 1 is denied as well; this call's output is not checked.
    rp->SetHideReason(1, 0, 0);
    log.Clear();
    // Reason 2 permits again, but reason 1 still denies, so both models stay hidden, now with last
    // argument 0.
    rp->SetHideReason(2, 1, 0);
    EXPECT_EQ(Named("SetObjectVisible"),
              (std::vector<std::string>{"SetObjectVisible(" + b + ",0,0)", "SetObjectVisible(" + s + ",0,0)"}));
    log.Clear();
    // Once reason 1 permits too, every permit is 1 and both models are shown.
    rp->SetHideReason(1, 1, 0);
    EXPECT_EQ(Named("SetObjectVisible"),
              (std::vector<std::string>{"SetObjectVisible(" + b + ",1,0)", "SetObjectVisible(" + s + ",1,0)"}));
    log.Clear();
    // Reasons 4 and -1 are out of range and change nothing.
    rp->SetHideReason(4, 0, 0);
    rp->SetHideReason(-1, 0, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(rp->m_body.m_bVisible, 1);
}

// ------------------------------------------------------------ placement

TEST_F(Represent, UpdatePositionByKind)
{
    // Kind 1 places at once, kind 2 moves, and kind 5 places with the action named by index: 1 is
    // 'run', and -1 gives an empty name.
    const struct {
        int32_t kind;
        int32_t action;
        std::string call;  // "%h" the body; the call's leading part
    } cases[] = {
        {1, -1, "SetObjectPosition(%h,10,20,30,5)"},
        {2, -1, "MoveObjectTo(%h,10,20,30,10,20,30,"},
        {5, 1, "SetObjectPositionWithAction(%h,'run',10,20,30,9)"},
        {5, -1, "SetObjectPositionWithAction(%h,'',10,20,30,9)"},
    };
    for (const auto& c : cases) {
        SNpcRepresent model;
        ASSERT_EQ(model.CreateModel(kHero, 1, 0, 0), 1);
        log.Clear();
        model.UpdatePosition({10, 20, 30}, c.action, c.kind, 5, 30, 9);
        std::string call = c.call;
        // Prefix only, because a move's trailing arguments include its duration.
        call.replace(call.find("%h"), 2, S(model.m_body.m_nHandle));
        const std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), 1u) << c.kind;
        EXPECT_EQ(calls[0].rfind(call, 0), 0u) << calls[0];
        // The position fields are updated for every kind.
        EXPECT_EQ(model.m_nX, 10);
        EXPECT_EQ(model.m_nZ, 30);
    }
    // Timed moves: 136 ms, 100 ms, and the given time + 20 ms.
    const struct {
        int32_t kind;
        std::string ms;
    } moves[] = {{2, ",136,"}, {3, ",100,"}, {4, ",50,"}};
    for (const auto& m : moves) {
        SNpcRepresent model;
        ASSERT_EQ(model.CreateModel(kHero, 1, 0, 0), 1);
        log.Clear();
        model.UpdatePosition({10, 20, 30}, -1, m.kind, 5, 30, 9);
        ASSERT_EQ(Named("MoveObjectTo").size(), 1u);
        EXPECT_NE(Named("MoveObjectTo")[0].find(m.ms), std::string::npos) << Named("MoveObjectTo")[0];
    }
    log.Clear();
    // Unknown kind 9 sends nothing but still stores the position.
    rp->UpdatePosition({1, 2, 3}, -1, 9, 0, 0, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(rp->m_nY, 2);
}

TEST_F(Represent, AppearanceSettingsSendOnlyChanges)
{
    Hero();
    const std::string b = S(body);
    // A setting repeated with the same value sends once; LinkModels with a new value sends again.
    rp->SetTintColor(1);
    rp->SetGroundFlag(0);
    rp->SetGroundFlag(0);
    rp->LinkModels(3);
    rp->LinkModels(3);
    rp->LinkModels(4);
    rp->SetLocalAvatarMode(2);
    rp->SetLocalAvatarMode(2);
    rp->SetPickMask(0x10);
    rp->SetUpdateInterval(250);
    // Selecting the outline sends the same material call as creation flag 0x2, sets flags 0x6 and
    // outline mode 2.
    rp->SetOutlineSelected();
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "SetObjectMaterial(" + b + ",5,1," + S(static_cast<int32_t>(0xff11376au)) + ")",
                           "SetObjectFloating(" + b + ",1)",
                           "LinkObject(" + b + ",1,3)",
                           "LinkObject(" + b + ",1,4)",
                           "SetLocalAvatarMode(2)",
                           "SetObjectPickMask(" + b + ",16)",
                           "SetObjectUpdateInterval(" + b + ",250)",
                           "SetObjectMaterial(" + b + ",2,1,1,2)",
                       }));
    // SetPickMask also updates the kept mask.
    EXPECT_EQ(rp->m_nPickMask, 0x10);
    EXPECT_EQ(rp->m_nFlags & 0x6, 0x6);
    EXPECT_EQ(rp->m_nOutlineMode, 2);
}

TEST_F(Represent, ActionsByIndexOnTheActiveModel)
{
    Hero();
    const std::string b = S(body);
    // Index 2 has no name and 256 is past the action table, so neither sends anything.
    rp->PlayAction(2, 0, 1, -1, 1.0f, 2, 0);    // no name
    rp->PlayAction(256, 0, 1, -1, 1.0f, 2, 0);  // outside the table
    EXPECT_TRUE(Calls().empty());
    // Index 1 names 'run'; the speed 2.0 and the last two arguments, 3 and 4, show up at their own
    // places in the call.
    rp->PlayAction(1, 4, 1, -1, 2.0f, 2, 3);
    EXPECT_EQ(Named("PlayAnimation"), std::vector<std::string>{"PlayAnimation(" + b + ",'run',1,2,-1,2,0,0.5,200,3,4)"});
    // The action started here reports both playing and looping until it is stopped.
    EXPECT_EQ(rp->IsPlayingAction(1), 1);
    EXPECT_EQ(rp->IsActionLooping(1), 1);
    EXPECT_EQ(rp->IsPlayingAction(2), 0);
    log.Clear();
    // Stopping sends StopAnimation by name and clears the playing state.
    rp->StopAction(1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"StopAnimation(" + b + ",'run',0)"});
    EXPECT_EQ(rp->IsPlayingAction(1), 0);

    log.Clear();
    // Each index-based motion call looks up 'run' for index 1 and returns 1; index 2, which has no
    // name, returns 0 and sends nothing.
    EXPECT_EQ(rp->PlayActionByIndex(7, 1, 10, 11, 0, 12, 13), 1);
    EXPECT_EQ(rp->StartMotion(1, {1, 2, 3}, 4, 1, 1), 1);
    EXPECT_EQ(rp->UpdateMotion(1, {1, 2, 3}, 4, 1, 0), 1);
    EXPECT_EQ(rp->StartMotionEx(1, {1, 2, 3}, 4), 1);
    EXPECT_EQ(rp->StartMotionWithSpeed(1, {1, 2, 3}, 4, 5), 1);
    EXPECT_EQ(rp->StopMotion(1, {1, 2, 3}, 4, 6), 1);
    EXPECT_EQ(rp->StartMotion(2, {1, 2, 3}, 4, 1, 1), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "PlayActionByName(" + b + ",'run',10,11,7,1,12,13)",
                           "StartMotion(" + b + ",'run',1,2,3,4,3)",
                           "UpdateMotion(" + b + ",'run',1,2,3,4,2)",
                           "StartMotionEx(" + b + ",'run',1,2,3,4,0)",
                           "StartMotionWithSpeed(" + b + ",'run',1,2,3,4,5)",
                           "StopMotion(" + b + ",'run',1,2,3,4,6)",
                       }));
    // Without a loaded model the check answers 1.
    EXPECT_EQ(rp->CheckAction155(), 1);
}

TEST_F(Represent, MarkerIsShownWhereItIsPlaced)
{
    // A marker without a created unit only stores the position.
    SNpcMarkerModel marker;
    SPlaceMarkerModel({5, 6, 7}, &marker);
    EXPECT_EQ(marker.pos, (SPoint3{5, 6, 7}));
    EXPECT_TRUE(Calls().empty());
    // Once the unit exists, placing the marker shows it, activates it and positions it, in that
    // order.
    ASSERT_EQ(marker.unit.Create(nullptr, 0, 1), 1);
    const std::string m = S(marker.unit.m_nHandle);
    log.Clear();
    SPlaceMarkerModel({8, 9, 10}, &marker);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetObjectVisible(" + m + ",1,0)", "SetObjectActive(" + m + ",1)",
                                                 "SetObjectPosition(" + m + ",8,9,10,0)"}));
    EXPECT_EQ(marker.shown, 1);
    // The marker's unit is released before the test ends.
    marker.unit.Release();
}

}  // namespace
