/*
 * Tests SLoginScene against RecordingWorld. Each fixture test creates a client core with a script
 * environment and installs Lua handlers that append every OnLoginEvent call to a global string. It
 * serves in-memory tables through TablesMgr, then arms the scene on the fake world. Tests drive
 * the selection and creation views, slot selection, action-end chains, picking, hovering, turning,
 * look options, the start background and the table texts. Each result is checked against the
 * world's call log and the event string read by Events(). A last test without the fixture checks
 * the scene with no client core at all.
 */
#include "login/login_scene.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/login_scene_table.h"
#include "config/player_tables.h"
#include "config/style_tables.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "login/login_env.h"
#include "login/role_info.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/login/login_scene_fake.h"

// The login scene on a recording world: what it builds, selects, picks and
// turns, the events the scripts see, and the texts it reads from its tables.

namespace {

using scenetest::RecordingWorld;

// ---------------------------------------------------------------- tables

class FixedReader : public SZenkarObject<ILogicCfgReader> {
public:
    // The table is not owned: the TablePtr held in TablesMgr::tables keeps it alive for the test.
    explicit FixedReader(ILogicCfg* cfg) : m_cfg(cfg) {}
    ILogicCfg* GetCfg() override { return m_cfg; }
    // Reports no change and syncs nothing, so the table stays exactly as parsed.
    bool HasChanged() override { return false; }
    void Sync() override {}

protected:
    ~FixedReader() override = default;

private:
    ILogicCfg* m_cfg;
};

// A manager that answers every name: with the version the test gave for
// it, else with an empty reader, so the core's reader block fills.
class TablesMgr : public SZenkarObject<ILogicCfgMgr> {
public:
    // Refuses registration; every table comes from the `tables` map instead.
    bool Register(const char*, ILogicCfgCreator*, int32_t) override { return false; }
    void Unregister(const char*) override {}
    ILogicCfgReader* GetReader(const char* name) override
    {
        // Lookup is by exact name, and each hit returns a new reader over the same parsed table.
        auto it = tables.find(name);
        if (it != tables.end())
            return new FixedReader(it->second.get());
        // Families answer only for the numbers the test gave.
        return std::string(name).rfind("namegen", 0) == 0 ? nullptr : new FixedReader(nullptr);
    }
    ILogicCfgWriter* GetWriter(const char*) override { return nullptr; }
    ILogicCfgUpdater* CreateUpdater(int32_t) override { return nullptr; }
    bool LoadAll() override { return true; }
    uint64_t GetMemSize() override { return 0; }
    void ReleaseAll() override {}

    // Name to parsed table. AddIni and AddRows fill it before SInitClientCfgList reads it.
    std::map<std::string, cfgtest::TablePtr> tables;
};

// Scene settings as INI text with CRLF line ends. The normal and web start movies are 11 and 12,
// with start frames 120 and 125. The creation frames are 300 and 305, and the return frames 420
// and 425. Role names are prefixed "sel" and "new". Only creation models 0 and 1 have figure
// values. Profession k's focus frame is 310 + 10k. Only profession 0 has the full set of intro
// texts, and profession 4 has only a name.
const char* kSceneIni =
    "[login_scence_map]\r\n"
    "login_start_movie_id=11\r\nlogin_webstart_movie_id=12\r\n"
    "login_start_frame=120\r\nlogin_webstart_frame=125\r\n"
    "login_newrole_frame=300\r\nlogin_webnewrole_frame=305\r\n"
    "login_newroleret_frame=420\r\nlogin_webnewroleret_frame=425\r\n"
    "[login_scence_role]\r\n"
    "login_scene_movierole_predef=sel\r\nlogin_scene_newrole_predef=new\r\n"
    "[login_scence_newrole0]\r\nfigure_0=3\r\nfigure_1=-2\r\nfigure_2=0\r\n"
    "[login_scence_newrole1]\r\nfigure_0=4\r\n"
    "[login_scence_prof_0_intro]\r\ngamemethord=melee\r\nhistroy=old order\r\nprofname=Swordsman\r\n"
    "focuseframe=310\r\nbasicintro=steady fighter\r\nskilldesc=cuts\r\ndifficult=2\r\npos=front\r\n"
    "[login_scence_prof_1_intro]\r\nfocuseframe=320\r\n"
    "[login_scence_prof_2_intro]\r\nfocuseframe=330\r\n"
    "[login_scence_prof_3_intro]\r\nfocuseframe=340\r\n"
    "[login_scence_prof_4_intro]\r\nprofname=Guardian\r\nfocuseframe=350\r\n";

constexpr int32_t kElemStatus0 = 900;   // "player_elem_buffid_0"; element e names status 900 + e

// ---------------------------------------------------------------- fixture

class LoginScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start mode and core hooks are reset before the core is created, so earlier tests
        // leave nothing behind.
        SSetLoginStartMode(0);
        SSetClientCoreHooks({});
        // Empty factories, so the core is built with no modules; static so it outlives SetUp.
        static SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        // Each handler appends its name and its tostring'd arguments, space-separated and ended by
        // ';'. For example, OnRoleNodeCret(0, 100) adds "OnRoleNodeCret 0 100;".
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "events = ''\n"
            "OnLoginEvent = {}\n"
            "for _, n in ipairs{'OnRoleNodeCret', 'OnNewRoleNodeCret', 'OnRoleNodeDestroy', 'OnRoleSel',\n"
            "                   'OnNewRoleSel', 'OnSwitchDone'} do\n"
            "  OnLoginEvent[n] = function(...)\n"
            "    local t = {n}\n"
            "    for i = 1, select('#', ...) do t[#t + 1] = tostring(select(i, ...)) end\n"
            "    events = events .. table.concat(t, ' ') .. ';'\n"
            "  end\n"
            "end\n"));

        AddIni("LoginScence", gLoginScenceCfgCreator, kSceneIni);
        std::string playerCfg = "[PlayerCommonVar]\r\n";
        // Element e gets status 900 + e, for e from 0 to 4.
        for (int e = 0; e < 5; ++e)
            playerCfg += "player_elem_buffid_" + std::to_string(e) + "=" + std::to_string(kElemStatus0 + e) + "\r\n";
        AddIni("PlayerCfg", playerCreator, playerCfg);
        // Profession 0 has levels 1 and 2.
        AddRows("PlayerLv00", lvCreator, {{{0, "1"}, {1, "10"}, {2, "0"}}, {{0, "2"}, {1, "20"}, {2, "0"}}});
        // Audio ids 1..7: "snd<id>".
        std::vector<cfgtest::Row> sounds;
        // The creation tests expect "snd7" for slot 1 and "snd5" for slot 3 from these rows.
        for (int id = 1; id <= 7; ++id)
            sounds.push_back({{0, "snd" + std::to_string(id)}});
        AddRows("AudioCfg", audioCreator, sounds);
        // namegen1 has five words and namegen3 one. namegen2 is never given, so TablesMgr answers
        // null for it.
        AddRows("namegen1", nameCreator, {{{0, "Ash"}}, {{0, "Birch"}}, {{0, "Cedar"}}, {{0, "Dusk"}}, {{0, "Elm"}}});
        AddRows("namegen3", nameCreator, {{{0, "Kai"}}});
        // The manager must be global before SInitClientCfgList reads its tables; TearDown clears
        // it again.
        gLogicCfgMgr = &mgr;
        ASSERT_TRUE(SInitClientCfgList());

        // The world is set and the scene armed last, once the core and tables exist.
        scene.SetWorld(&world);
        scene.Arm();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. Resetting the start mode keeps a web-mode test from
        // leaking into the next one.
        SReleaseClientCfgList();
        gLogicCfgMgr = nullptr;
        SDeleteClientCore();
        SSetLoginStartMode(0);
    }

    void AddIni(const char* name, ILogicCfgCreator& creator, const std::string& text)
    {
        mgr.tables[name] = cfgtest::ParseIni(creator, text);
        ASSERT_NE(mgr.tables[name], nullptr) << name;
    }
    void AddRows(const char* name, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
    {
        mgr.tables[name] = cfgtest::ParseRows(creator, rows);
        ASSERT_NE(mgr.tables[name], nullptr) << name;
    }

    // The events the scripts received since the last call.
    std::string Events()
    {
        // Reads the global string, then resets it to empty, so each call returns only the events
        // raised since the previous call.
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "events");
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        SGetScriptEnv()->DoString("events = ''");
        return s;
    }

    // A role of profession 0 standing at movie role "sel<i>".
    SClientRoleInfo Role(int32_t prof = 0, int32_t sex = 0)
    {
        SClientRoleInfo r;
        r.Prof = prof;
        r.sex = sex;
        r.Level = 1;
        // Each part's value equals its index, so a logged "SetFigurePart 0 7 7" shows which stored
        // value was sent.
        for (int32_t p = 0; p < 24; ++p)
            r.figureParts[p] = p;
        return r;
    }
    void PlaceMovieRoles(const char* predef)
    {
        // Role i stands at {10i, 20i, 30i, 1000i}. Slot 2 is therefore created at 20 40 60 and
        // turned with 2000, as the selection test expects.
        for (int32_t i = 0; i < 5; ++i)
            world.movieRoles[predef + std::to_string(i)] = {10 * i, 20 * i, 30 * i, 1000 * i};
    }
    // Templates of the five creation models (rows 1, 3, 5, 7, 9) and the
    // movie roles they stand at.
    void CreationWorld()
    {
        // Slot s uses template row 2s + 1 with figure key 500 + s. Slot 2 therefore asks look
        // counts with key 502.
        for (int32_t slot = 0; slot < 5; ++slot)
            world.templateKeys[2 * slot + 1] = 500 + slot;
        PlaceMovieRoles("new");
    }
    // The selection view with `count` roles of profession 0 (template row
    // 0), the log and the events cleared.
    void EnterSelection(int32_t count)
    {
        // Every kept role is filled, and `count` decides how many the scene uses.
        SClientRoleInfo roles[kMaxKeptRoles];
        for (SClientRoleInfo& r : roles)
            r = Role();
        // The template row is 2 * profession + sex. For example, profession 0 with sex 1 uses row
        // 1, and profession 2 with sex 0 uses row 4.
        world.templateKeys[0] = 40;
        PlaceMovieRoles("sel");
        scene.PrepareSelRole(roles, count);
        // The log and the events are cleared so the test sees only what follows entering the view.
        world.Clear();
        Events();
    }
    void EnterCreation()
    {
        CreationWorld();
        scene.PrepareCreateRole();
        world.Clear();
        Events();
    }

    SPlayerCfgCreator playerCreator;
    SPlayerLvCreator lvCreator;
    SAudioCfgCreator audioCreator;
    SNameGenAttrCreator nameCreator;
    TablesMgr mgr;
    RecordingWorld world;
    SLoginScene scene;
};

using Calls = std::vector<std::string>;

// Entering a view leaves the scene first: every empty slot is announced
// with the handle -1.
const std::string kEmptySlotsLeft = "OnRoleNodeDestroy -1;OnRoleNodeDestroy -1;OnRoleNodeDestroy -1;"
                                    "OnRoleNodeDestroy -1;OnRoleNodeDestroy -1;";

// ---------------------------------------------------------------- views

TEST_F(LoginScene, NoRolesBuildsNothingAndSelectsNothing)
{
    SClientRoleInfo roles[1] = {Role()};
    world.templateKeys[0] = 42;
    PlaceMovieRoles("sel");
    // Zero and negative counts behave alike: phase 1, no models, no selection.
    for (int count : {0, -3}) {
        scene.PrepareSelRole(roles, count);
        EXPECT_EQ(world.Count("CreateModel"), 0);
        EXPECT_EQ(world.Count("PlayAction"), 0);
        EXPECT_EQ(scene.GetSelectedSlot(), -1);
        EXPECT_EQ(scene.GetPhase(), 1);
        EXPECT_EQ(Events(), kEmptySlotsLeft);
    }
    // A null role list with a positive count also builds nothing.
    scene.PrepareSelRole(nullptr, 3);
    EXPECT_EQ(world.Count("CreateModel"), 0);
    EXPECT_EQ(scene.GetSelectedSlot(), -1);
    EXPECT_EQ(Events(), kEmptySlotsLeft);
    // The selection view jumps to its frame once; entering it again does not.
    EXPECT_EQ(world.Calls("CameraOperation"), Calls{"CameraOperation 2 0 1 0 0"});
    EXPECT_EQ(world.Calls("JumpMovieToFrame"), Calls{"JumpMovieToFrame 120"});
}

TEST_F(LoginScene, SelectionViewBuildsTheKeptRolesAndSelectsTheFirst)
{
    SClientRoleInfo roles[3] = {Role(0, 1), Role(1, 0), Role(2, 0)};
    roles[0].figureParts[3] = -4;
    roles[0].modelColor = 0x80112233u;
    // Alpha 0x80 on slot 0 is non-zero, so that colour is sent.
    roles[2].modelColor = 0x00FFFFFFu;   // alpha 0: not applied
    world.templateKeys = {{1, 41}, {2, 42}, {4, 44}};
    PlaceMovieRoles("sel");
    world.movieRoles.erase("sel1");      // no place: skipped, the next role is still built

    scene.PrepareSelRole(roles, 3);

    // Slot 1 has no place, so it gets no model. Slot 2 still takes its own place, sel2 at 20 40
    // 60, and key 44 from row 4.
    EXPECT_EQ(world.Calls("CreateModel"), (Calls{"CreateModel 0 41 0 0 0", "CreateModel 2 44 20 40 60"}));
    // The turn direction is the place's fourth value, 1000 × slot; the time is 0.
    EXPECT_EQ(world.Calls("TurnModel"), (Calls{"TurnModel 0 0 0", "TurnModel 2 2000 0"}));
    Calls slot0Parts;
    for (const std::string& c : world.Calls("SetFigurePart 0 "))
        slot0Parts.push_back(c);
    ASSERT_EQ(slot0Parts.size(), 24u);   // 23 parts without part 6, then part 20 again over the colour
    // Part 0 holds 0 and part 3 holds -4, yet both are sent as 1.
    EXPECT_EQ(slot0Parts[0], "SetFigurePart 0 0 1");
    EXPECT_EQ(slot0Parts[3], "SetFigurePart 0 3 1");
    // Log entry 6 is part 7, because part 6 is never sent.
    EXPECT_EQ(slot0Parts[6], "SetFigurePart 0 7 7");
    EXPECT_EQ(slot0Parts.back(), "SetFigurePart 0 20 20");
    EXPECT_EQ(world.Calls("SetColorParam"), Calls{"SetColorParam 0 80112233"});
    // Part 6 is still stored in the scene even though it is not sent to the model.
    EXPECT_EQ(scene.GetSlotFigure(0, 6), 6);
    // Slot 2 only idles, with action 0 looped and not chained.
    EXPECT_EQ(world.Calls("PlayAction 2"), Calls{"PlayAction 2 0 1 0"});
    // Slot 0 selected: action 155 once, chained, outlined.
    EXPECT_EQ(world.Calls("PlayAction 0"), (Calls{"PlayAction 0 0 1 0", "PlayAction 0 155 0 1"}));
    EXPECT_EQ(world.Calls("SetOutline"), Calls{"SetOutline 0 1"});
    EXPECT_EQ(scene.GetSelectedSlot(), 0);
    // Handles 100 and 101 follow creation order, since slot 1 created nothing.
    EXPECT_EQ(Events(), kEmptySlotsLeft + "OnRoleNodeCret 0 100;OnRoleNodeCret 2 101;OnRoleSel 0;");

    // Leaving announces and releases every model; hiding touches only models.
    scene.HideModels();
    EXPECT_EQ(world.Calls("SetModelVisible"), (Calls{"SetModelVisible 0 0", "SetModelVisible 2 0"}));
    scene.Leave();
    EXPECT_EQ(world.Calls("ReleaseModel"), (Calls{"ReleaseModel 0", "ReleaseModel 2"}));
    EXPECT_EQ(Events(), "OnRoleNodeDestroy 100;OnRoleNodeDestroy -1;OnRoleNodeDestroy 101;OnRoleNodeDestroy -1;"
                        "OnRoleNodeDestroy -1;");
    EXPECT_EQ(scene.GetSlotHandle(0), -1);
    // After Leave, the stored part 6 reads 1 instead of 6.
    EXPECT_EQ(scene.GetSlotFigure(0, 6), 1);
}

TEST_F(LoginScene, SelectionViewStopsAtAMissingTemplate)
{
    // The second role has no template row (row 7 missing, or a profession
    // whose row number does not fit): the third is not built either.
    for (int32_t prof : {3, INT_MAX}) {
        SCOPED_TRACE(prof);
        SClientRoleInfo roles[3] = {Role(0, 0), Role(prof, 1), Role(0, 0)};
        world.templateKeys = {{0, 40}};
        PlaceMovieRoles("sel");
        // The world is reused across iterations, so the log is cleared for each profession.
        world.Clear();
        scene.PrepareSelRole(roles, 3);
        EXPECT_EQ(world.Calls("CreateModel"), Calls{"CreateModel 0 40 0 0 0"});
        EXPECT_EQ(scene.GetSelectedSlot(), 0);
    }
}

TEST_F(LoginScene, NothingIsBuiltOutsideAnArmedSceneOrWithoutAWorld)
{
    SClientRoleInfo roles[1] = {Role()};
    world.templateKeys[0] = 40;
    PlaceMovieRoles("sel");
    // A deactivated scene makes no world call at all, not even a movie jump or camera operation.
    scene.Deactivate();
    scene.PrepareSelRole(roles, 1);
    scene.PrepareCreateRole();
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(scene.GetSelectedSlot(), -1);

    // Without a world the values and the selection still run.
    scene.SetWorld(nullptr);
    scene.Arm();
    scene.PrepareSelRole(roles, 1);
    EXPECT_EQ(scene.GetPhase(), 1);
    EXPECT_EQ(scene.GetSelectedSlot(), 0);
    EXPECT_EQ(Events(), kEmptySlotsLeft + "OnRoleSel 0;");
    EXPECT_EQ(scene.MouseClick(1, 2), -1);
    EXPECT_EQ(scene.GetLookOptionNum(21), 0);
    // The old world stays untouched by every call above.
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(LoginScene, ElementEffectRules)
{
    struct Case {
        const char* what;
        int32_t element;
        int32_t level;
        bool statusExists;
        int32_t effect;   // 0: none added
    } cases[] = {
        {"element 2 at level 1", 2, 1, true, 77},
        {"element 4 at level 2", 4, 2, true, 77},
        {"no element", -1, 1, true, 0},
        {"element beyond the five", 5, 1, true, 0},
        {"level without a level row", 2, 3, true, 0},
        {"level 0", 2, 0, true, 0},
        {"status missing", 2, 1, false, 0},
    };
    world.templateKeys[0] = 40;
    PlaceMovieRoles("sel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.statusEffects.clear();
        // The answer is stored at status 900 + element. Element -1 gives 899 and element 5 gives
        // 905, so neither matches a configured element status.
        if (c.statusExists)
            world.statusEffects[kElemStatus0 + c.element] = 77;
        SClientRoleInfo role = Role();
        role.element = c.element;
        role.Level = c.level;
        world.Clear();
        scene.PrepareSelRole(&role, 1);
        // An effect appears only with an element from 0 to 4, an existing level row and an
        // existing status.
        const Calls expected = c.effect != 0 ? Calls{"AddBodyEffect 0 " + std::to_string(c.effect)} : Calls{};
        EXPECT_EQ(world.Calls("AddBodyEffect"), expected);
    }
}

TEST_F(LoginScene, CreationViewStopsAtTheFirstMissingTemplate)
{
    // The build stops at row 5, so row 7 is never reached even though it exists.
    world.templateKeys = {{1, 501}, {3, 503}, {7, 507}};   // row 5 (slot 2) missing
    PlaceMovieRoles("new");
    scene.PrepareCreateRole();
    // 300 is the normal creation frame, login_newrole_frame.
    EXPECT_EQ(world.Calls("JumpMovieToFrame"), Calls{"JumpMovieToFrame 300"});
    EXPECT_EQ(world.Calls("CreateModel"), (Calls{"CreateModel 0 501 0 0 0", "CreateModel 1 503 10 20 30"}));
    // Figure values of the creation model: below 0 (and missing keys) read 1.
    EXPECT_EQ(world.Calls("SetFigurePart 0 0 "), Calls{"SetFigurePart 0 0 3"});
    EXPECT_EQ(world.Calls("SetFigurePart 0 1 "), Calls{"SetFigurePart 0 1 1"});
    EXPECT_EQ(world.Calls("SetFigurePart 0 2 "), Calls{"SetFigurePart 0 2 1"});
    // Model 1's section has only figure_0, so it sends 4.
    EXPECT_EQ(world.Calls("SetFigurePart 1 0 "), Calls{"SetFigurePart 1 0 4"});
    // Every creation model plays action 101 once, unlooped, both as action and as motion.
    EXPECT_EQ(world.Calls("PlayAction"), (Calls{"PlayAction 0 101 0 0", "PlayAction 1 101 0 0"}));
    EXPECT_EQ(world.Calls("StartMotion"), (Calls{"StartMotion 0 101 0", "StartMotion 1 101 0"}));
    EXPECT_EQ(world.Count("ClearHideReasons"), 0);
    EXPECT_EQ(world.Count("AddBodyEffect") + world.Count("SetColorParam"), 0);
    EXPECT_EQ(scene.GetSelectedSlot(), -1);
    // Creation raises no selection event in normal mode.
    EXPECT_EQ(Events(), kEmptySlotsLeft + "OnNewRoleNodeCret 0 100;OnNewRoleNodeCret 1 101;");
}

TEST_F(LoginScene, CreationViewInWebMode)
{
    SSetLoginStartMode(kLoginStartModeWeb);
    CreationWorld();
    scene.PrepareCreateRole();
    // Web mode uses its own creation frame, 305.
    EXPECT_EQ(world.Calls("JumpMovieToFrame"), Calls{"JumpMovieToFrame 305"});
    // Web mode plays action 1 once, then looped.
    EXPECT_EQ(world.Calls("PlayAction 0"), (Calls{"PlayAction 0 1 0 0", "PlayAction 0 1 1 0"}));
    EXPECT_EQ(world.Calls("StartMotion 0"), Calls{"StartMotion 0 1 0"});
    // Hide reasons are cleared on all five models, but only model 0 is made visible.
    EXPECT_EQ(world.Count("ClearHideReasons"), 5);
    EXPECT_EQ(world.Calls("SetModelVisible"), Calls{"SetModelVisible 0 1"});
    // No focus jump and no sound in web mode.
    EXPECT_EQ(world.Count("JumpMovieToFrame"), 1);
    EXPECT_EQ(world.Count("PlaySound"), 0);
    // After all five models are built, web mode reports the switch and selects slot 0 by itself.
    EXPECT_EQ(Events(), kEmptySlotsLeft + "OnNewRoleNodeCret 0 100;OnNewRoleNodeCret 1 101;OnNewRoleNodeCret 2 102;"
                        "OnNewRoleNodeCret 3 103;OnNewRoleNodeCret 4 104;OnSwitchDone;OnNewRoleSel 0;");
    // Another selection puts the previous model back in its pose.
    world.Clear();
    scene.ShowNewRole(2);
    EXPECT_EQ(world.Calls("ResetPose"), Calls{"ResetPose 0"});
    // Unlike normal mode, the previous model is kept rather than rebuilt.
    EXPECT_EQ(world.Count("ReleaseModel"), 0);
    EXPECT_EQ(Events(), "OnNewRoleSel 2;");
}

// ---------------------------------------------------------------- selection

TEST_F(LoginScene, ReselectingTheSelectedSlotRaisesNothing)
{
    // The selection view already selected slot 0 when entered.
    EnterSelection(2);
    scene.ShowNewRole(0);
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(Events(), "");

    EnterCreation();
    // -1 while nothing is selected is also a no-op.
    scene.ShowNewRole(-1);   // nothing selected already
    scene.ShowNewRole(4);
    world.Clear();
    Events();
    scene.ShowNewRole(4);
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(Events(), "");
    // Numbers that are no slot select nothing.
    for (int32_t bad : {5, -2, INT_MIN}) {
        scene.ShowNewRole(bad);
        EXPECT_EQ(scene.GetSelectedSlot(), 4);
    }
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(LoginScene, SelectionInTheCreationView)
{
    EnterCreation();
    scene.ShowNewRole(1);
    // The order is camera, then the focus frame of profession 1 (320), then the chained motion,
    // then the slot's sound.
    EXPECT_EQ(world.calls, (Calls{"CameraOperation 2 0 1 0 0", "JumpMovieToFrame 320", "StartMotion 1 101 1",
                                  "PlaySound snd7 1.0 1.0 0 0 -1 0"}));
    EXPECT_EQ(Events(), "OnNewRoleSel 1;");

    // The previous model is rebuilt with its values and its sound stopped.
    world.Clear();
    scene.ShowNewRole(4);
    EXPECT_EQ(world.Calls("ReleaseModel"), Calls{"ReleaseModel 1"});
    // The model is recreated at new1's place with key 501. It gets handle 105 because 100 to 104
    // went to the first five models.
    EXPECT_EQ(world.Calls("CreateModel"), Calls{"CreateModel 1 501 10 20 30"});
    EXPECT_EQ(world.Calls("PlayAction 1"), (Calls{"PlayAction 1 101 0 0", "PlayAction 1 101 0 0"}));
    EXPECT_EQ(world.Calls("StopSound"), Calls{"StopSound snd7 -1"});
    // 350 is the focus frame of profession 4.
    EXPECT_EQ(world.Calls("JumpMovieToFrame"), Calls{"JumpMovieToFrame 350"});
    EXPECT_EQ(world.Count("PlaySound"), 0);   // slot 4 has no sound
    EXPECT_EQ(Events(), "OnRoleNodeDestroy 101;OnNewRoleNodeCret 1 105;OnNewRoleSel 4;");

    // Back to the list: nothing selected, then the return frame.
    world.Clear();
    scene.ReturnNewRole();
    EXPECT_EQ(scene.GetSelectedSlot(), -1);
    // 420 is login_newroleret_frame in normal mode.
    EXPECT_EQ(world.Calls("JumpMovieToFrame"), Calls{"JumpMovieToFrame 420"});
    // Returning also rebuilds the deselected slot 4, which now gets handle 106.
    EXPECT_EQ(Events(), "OnRoleNodeDestroy 104;OnNewRoleNodeCret 4 106;OnNewRoleSel -1;");
}

TEST_F(LoginScene, ActionEndChainOfSlot3With212)
{
    EnterCreation();
    scene.ShowNewRole(3);
    EXPECT_EQ(world.Calls("StartMotion"), Calls{"StartMotion 3 101 1"});
    // Slot 3 takes "snd5" from the audio rows.
    EXPECT_EQ(world.Calls("PlaySound"), Calls{"PlaySound snd5 1.0 1.0 0 0 -1 0"});
    world.Clear();
    // 101 ends: slot 3 turns a quarter, takes part 2's value 11, plays 212
    // once with its effects.
    scene.OnActionEnd(3);
    EXPECT_EQ(world.calls, (Calls{"TurnModel 3 19384 0", "SetFigurePart 3 2 11", "PlayAction 3 212 0 1",
                                  "StartEffect 3 E_zts03", "StartEffect 3 E_zts04"}));
    world.Clear();
    // 212 ends: action 1 loops, and the chain is done.
    scene.OnActionEnd(3);
    // Only the end of 212 leads to the looping action 1.
    EXPECT_EQ(world.calls, Calls{"PlayAction 3 1 1 0"});
    world.Clear();
    // Once the chain is done, a further end event does nothing.
    scene.OnActionEnd(3);
    EXPECT_TRUE(world.calls.empty());

    // Another slot plays 212 without turning.
    scene.ShowNewRole(2);
    world.Clear();
    scene.OnActionEnd(2);
    EXPECT_EQ(world.Count("TurnModel") + world.Count("SetFigurePart 2 2"), 0);
    EXPECT_EQ(world.Calls("PlayAction"), Calls{"PlayAction 2 212 0 1"});
}

TEST_F(LoginScene, ActionEndChainOfTheSelectionView)
{
    EnterSelection(2);
    scene.ShowNewRole(1);
    world.Clear();
    // 155 ends: the idle action loops; nothing follows it.
    scene.OnActionEnd(1);
    EXPECT_EQ(world.calls, Calls{"PlayAction 1 0 1 0"});
    world.Clear();
    scene.OnActionEnd(1);
    // Slots without a model, and numbers that are not slots, are ignored.
    scene.OnActionEnd(4);    // no model
    scene.OnActionEnd(-1);
    scene.OnActionEnd(9);
    EXPECT_TRUE(world.calls.empty());
}

// ---------------------------------------------------------------- picking

TEST_F(LoginScene, MouseClickAnswers)
{
    struct Case {
        const char* what;
        bool web;
        bool creation;
        bool sceneEmpty;
        bool pickOk;
        int32_t picked;
        int32_t answer;
        bool picks;
    } cases[] = {
        {"pick fails", false, false, false, false, 0, -1, true},
        {"no current scene", false, false, true, true, 2, -1, false},
        {"handle of no unit", false, false, false, true, -1, 0, true},
        {"slot above 4", false, false, false, true, 7, -1, true},
        {"slot 2", false, false, false, true, 2, 2, true},
        {"web selection view picks", true, false, false, true, 2, 2, true},
        {"web creation view answers the selection", true, true, false, true, 2, 0, false},
        {"creation view picks", false, true, false, true, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SSetLoginStartMode(c.web ? kLoginStartModeWeb : 0);
        // In normal mode the creation view selects nothing by itself, so slot 0 is selected
        // explicitly. Models and handles carry over from case to case.
        if (c.creation) {
            CreationWorld();
            scene.PrepareCreateRole();
            scene.ShowNewRole(0);
        } else {
            EnterSelection(5);
        }
        ASSERT_EQ(scene.GetSelectedSlot(), 0);
        world.Clear();
        world.sceneNameEmpty = c.sceneEmpty;
        world.pickOk = c.pickOk;
        world.pickedSlot = c.picked;
        // A picked value of -1 answers 0 here, while a failed pick, an empty scene or a slot above
        // 4 answers -1.
        EXPECT_EQ(scene.MouseClick(5, 6), c.answer);
        // Every pick passes the mask 15 with the click position.
        EXPECT_EQ(world.Calls("Pick"), c.picks ? Calls{"Pick 5 6 15"} : Calls{});
        // A non-negative answer becomes the selection; otherwise slot 0 stays selected.
        EXPECT_EQ(scene.GetSelectedSlot(), c.answer >= 0 ? c.answer : 0);
    }
}

TEST_F(LoginScene, PickSlotSelectsNothing)
{
    world.pickedSlot = 3;
    // PickSlot passes back slots 0 to 4 and maps anything else, or a failed pick, to -1. It never
    // changes the selection.
    EXPECT_EQ(scene.PickSlot(1, 1), 3);
    world.pickedSlot = 5;
    EXPECT_EQ(scene.PickSlot(1, 1), -1);
    world.pickOk = false;
    EXPECT_EQ(scene.PickSlot(1, 1), -1);
    EXPECT_EQ(scene.GetSelectedSlot(), -1);
}

TEST_F(LoginScene, HoverInTheCreationView)
{
    EnterCreation();
    world.pickedSlot = 1;
    scene.MouseHover(1, 1);
    EXPECT_EQ(scene.GetHoveredSlot(), 1);
    // A newly hovered slot plays 153 once, both as action and motion, and gets an outline.
    EXPECT_EQ(world.calls, (Calls{"Pick 1 1 15", "PlayAction 1 153 0 0", "StartMotion 1 153 0", "SetOutline 1 1"}));
    world.Clear();
    scene.MouseHover(1, 1);   // still on slot 1
    EXPECT_EQ(world.calls, Calls{"Pick 1 1 15"});
    world.Clear();
    world.pickedSlot = 3;      // slot 3 does not play the hover action
    scene.MouseHover(1, 1);
    // Leaving slot 1 puts it back on 101 and removes its outline. Slot 3 plays no hover action but
    // is still outlined.
    EXPECT_EQ(world.calls, (Calls{"Pick 1 1 15", "PlayAction 1 101 0 0", "StartMotion 1 101 0", "SetOutline 1 0",
                                  "SetOutline 3 1"}));
    world.Clear();
    world.pickOk = false;
    scene.MouseHover(1, 1);
    // A failed pick clears the hover: slot 3's motion goes back to 101 and its outline goes off.
    EXPECT_EQ(world.calls, (Calls{"Pick 1 1 15", "StartMotion 3 101 0", "SetOutline 3 0"}));
    EXPECT_EQ(scene.GetHoveredSlot(), -1);

    // With a selection the selected slot gets no outline, others do.
    scene.ShowNewRole(2);
    world.Clear();
    world.pickOk = true;
    world.pickedSlot = 2;
    scene.MouseHover(1, 1);
    // Hovering the selected slot only picks; no outline is added.
    EXPECT_EQ(world.calls, Calls{"Pick 1 1 15"});
    world.Clear();
    world.pickedSlot = 0;
    scene.MouseHover(1, 1);
    // Leaving the selected slot 2 still sends it "outline off".
    EXPECT_EQ(world.calls, (Calls{"Pick 1 1 15", "SetOutline 2 0", "SetOutline 0 1"}));

    // In web mode hovering the creation view does nothing.
    SSetLoginStartMode(kLoginStartModeWeb);
    world.Clear();
    world.pickedSlot = 4;
    scene.MouseHover(1, 1);
    EXPECT_TRUE(world.calls.empty());
    // The web-mode hover does not even pick, so the hovered slot stays 0.
    EXPECT_EQ(scene.GetHoveredSlot(), 0);
}

TEST_F(LoginScene, HoverInTheSelectionViewKeepsTheSelectedOutline)
{
    EnterSelection(2);
    world.pickedSlot = 0;
    scene.MouseHover(1, 1);
    world.pickedSlot = 1;
    scene.MouseHover(1, 1);
    // Slot 0 is selected and keeps its outline when the hover moves on. The selection view never
    // plays hover actions.
    EXPECT_EQ(world.Calls("SetOutline"), (Calls{"SetOutline 0 1", "SetOutline 1 1"}));
    EXPECT_EQ(world.Count("PlayAction"), 0);
}

// ---------------------------------------------------------------- turning and looks

TEST_F(LoginScene, TurningTheSelectedModel)
{
    EnterCreation();
    scene.TurnFront();
    scene.TurnRole(10);
    // Without a selection, both turns do nothing.
    EXPECT_TRUE(world.calls.empty());   // nothing selected
    scene.ShowNewRole(3);
    world.Clear();
    world.rotation = 700;
    scene.TurnFront();
    scene.TurnRole(-50);
    // TurnRole adds its step to the current rotation, 700 - 50 = 650, over 100; TurnFront uses a
    // fixed direction over 200.
    EXPECT_EQ(world.calls, (Calls{"TurnModel 3 19384 200", "TurnModel 3 650 100"}));
    world.Clear();
    world.canPlayAction1 = false;
    scene.TurnFront();
    scene.TurnRole(1);
    // When action 1 cannot be played, both turns are blocked in normal mode.
    EXPECT_TRUE(world.calls.empty());
    SSetLoginStartMode(kLoginStartModeWeb);   // web mode turns regardless
    scene.TurnRole(1);
    // 700 + 1 = 701.
    EXPECT_EQ(world.calls, Calls{"TurnModel 3 701 100"});
}

TEST_F(LoginScene, LookOptionsOfTheSelectedModel)
{
    EnterCreation();
    world.lookCounts = {{21, 6}, {19, 4}, {20, 3}};
    world.lookDescs[{21, 1}] = "round face";
    world.hairColors[2] = 0xFF8040u;
    // Nothing selected.
    EXPECT_EQ(scene.GetLookOptionNum(21), 0);
    EXPECT_EQ(scene.GetLookOptionDesc(21, 1), "");
    EXPECT_EQ(scene.GetHairColor(2), 0u);
    scene.SwitchNewRoleFace(0);
    EXPECT_TRUE(world.calls.empty());

    scene.ShowNewRole(2);
    world.Clear();
    EXPECT_EQ(scene.GetLookOptionNum(21), 6);
    // The count is asked with the selected slot's figure key, 502 for slot 2.
    EXPECT_EQ(world.lookCountKey[21], 502);
    EXPECT_EQ(scene.GetLookOptionNum(19), 4);
    EXPECT_EQ(scene.GetLookOptionDesc(21, 1), "round face");
    EXPECT_EQ(scene.GetLookOptionDesc(21, 9), "");
    EXPECT_EQ(scene.GetHairColor(2), 0xFF8040u);
    scene.SwitchNewRoleFace(0);
    scene.SwitchNewRoleHairStyle(2);
    scene.SwitchNewRoleHairColor(1);
    // Each switch sends option + 1. For example, face 0 becomes part 21 value 1 and hair style 2
    // becomes part 19 value 3.
    EXPECT_EQ(world.calls, (Calls{"SetFigurePart 2 21 1", "SetFigurePart 2 19 3", "SetFigurePart 2 20 2"}));
    EXPECT_EQ(scene.GetSlotFigure(2, 21), 1);
}

TEST_F(LoginScene, StartBackground)
{
    scene.ShowStartBackScence();
    // The movie is 11 in normal mode, and the camera mode 7 comes from the world.
    EXPECT_EQ(world.calls, (Calls{"IsMoviePlaying", "PlayBackgroundMovie 11", "CameraOperation 7 0 1 0 0"}));
    world.Clear();
    SSetLoginStartMode(kLoginStartModeWeb);
    scene.ShowStartBackScence();
    EXPECT_EQ(world.Calls("PlayBackgroundMovie"), Calls{"PlayBackgroundMovie 12"});
    world.Clear();
    world.moviePlaying = true;
    scene.ShowStartBackScence();
    // An already playing movie is neither restarted nor followed by a camera operation.
    EXPECT_EQ(world.calls, Calls{"IsMoviePlaying"});
}

// ---------------------------------------------------------------- texts

TEST_F(LoginScene, ProfessionTexts)
{
    EXPECT_STREQ(scene.GetProfGameTrick(0), "melee");
    EXPECT_STREQ(scene.GetProfHistroy(0), "old order");
    EXPECT_STREQ(scene.GetProfNickName(0), "Swordsman");
    EXPECT_STREQ(scene.GetProfIntro(0), "steady fighter");
    EXPECT_STREQ(scene.GetProfSkillDesc(0), "cuts");
    EXPECT_EQ(scene.GetProfDiff(0), 2);
    EXPECT_STREQ(scene.GetProfDef(0), "front");
    EXPECT_STREQ(scene.GetProfNickName(4), "Guardian");
    // Profession 1's section has no `difficult` key.
    EXPECT_EQ(scene.GetProfDiff(1), -1);   // no value
    // Numbers outside 0 to 4 give empty texts and -1.
    for (int32_t prof : {-1, 5, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(prof);
        EXPECT_STREQ(scene.GetProfGameTrick(prof), "");
        EXPECT_STREQ(scene.GetProfHistroy(prof), "");
        EXPECT_STREQ(scene.GetProfNickName(prof), "");
        EXPECT_STREQ(scene.GetProfIntro(prof), "");
        EXPECT_STREQ(scene.GetProfSkillDesc(prof), "");
        EXPECT_EQ(scene.GetProfDiff(prof), -1);
        EXPECT_STREQ(scene.GetProfDef(prof), "");
    }
}

TEST_F(LoginScene, NameWords)
{
    // Rows are numbered from 1, so row 5 of namegen1 is its last word.
    EXPECT_STREQ(scene.GetNewroleName(1, 1), "Ash");
    EXPECT_STREQ(scene.GetNewroleName(1, 5), "Elm");
    EXPECT_STREQ(scene.GetNewroleName(3, 1), "Kai");
    EXPECT_EQ(scene.GetNewroleTbWordCnt(1), 5);
    EXPECT_EQ(scene.GetNewroleTbWordCnt(3), 1);
    const struct {
        int32_t table;
        int32_t row;
    } empty[] = {{0, 1}, {11, 1}, {-1, 1}, {INT_MIN, 1}, {2, 1}, {10, 1}, {1, 0}, {1, 6}, {1, INT_MIN}};
    for (const auto& e : empty)
        EXPECT_STREQ(scene.GetNewroleName(e.table, e.row), "") << e.table << " " << e.row;
    for (int32_t table : {0, 11, -1, 2, INT_MAX})
        EXPECT_EQ(scene.GetNewroleTbWordCnt(table), 0) << table;
}

TEST_F(LoginScene, GainAllNewroleWordPublishesTheOddRows)
{
    lua_State* L = SGetScriptEnv()->GetLuaState();
    const int top = lua_gettop(L);
    ASSERT_TRUE(scene.GainAllNewroleWord(1, "Words"));
    // The call leaves the Lua stack as it found it.
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_TRUE(SGetScriptEnv()->DoString(
        "local keys = {}\n"
        "for k, v in pairs(Words) do keys[#keys + 1] = k end\n"
        "table.sort(keys)\n"
        "local out = {}\n"
        "for _, k in ipairs(keys) do out[#out + 1] = k .. '=' .. Words[k] end\n"
        "listed = table.concat(out, ',')\n"));
    lua_getglobal(L, "listed");
    // Only odd rows are published, keyed by their row numbers.
    EXPECT_STREQ(lua_tostring(L, -1), "1=Ash,3=Cedar,5=Elm");
    lua_pop(L, 1);

    // A table number outside 1..10 publishes nothing.
    for (int32_t table : {0, 11, -5}) {
        EXPECT_FALSE(scene.GainAllNewroleWord(table, "Other"));
        lua_getglobal(L, "Other");
        EXPECT_TRUE(lua_isnil(L, -1)) << table;
        lua_pop(L, 1);
    }
    // A null or empty global name publishes nothing and answers false.
    EXPECT_FALSE(scene.GainAllNewroleWord(1, nullptr));
    EXPECT_FALSE(scene.GainAllNewroleWord(1, ""));
    // A table that is not loaded gives an empty table.
    ASSERT_TRUE(scene.GainAllNewroleWord(2, "None"));
    ASSERT_TRUE(SGetScriptEnv()->DoString("noneCount = 0 for _ in pairs(None) do noneCount = noneCount + 1 end"));
    lua_getglobal(L, "noneCount");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST(LoginSceneNoCore, EventsAndWordsNeedTheScriptEnvironment)
{
    // Runs outside the fixture, so no client core exists.
    ASSERT_EQ(SGetClientCore(), nullptr);
    RecordingWorld world;
    world.templateKeys[1] = 501;
    world.movieRoles["0"] = {};
    SLoginScene scene;
    scene.SetWorld(&world);
    scene.Arm();
    // Only template row 1 is given, so exactly one model is built.
    scene.PrepareCreateRole();   // no table, no environment: builds, raises nothing
    EXPECT_EQ(world.Count("CreateModel"), 1);
    // Without a script environment, no word table can be published.
    EXPECT_FALSE(scene.GainAllNewroleWord(1, "Words"));
}

} // namespace
