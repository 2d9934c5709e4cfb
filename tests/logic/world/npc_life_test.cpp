// A world object's life cycle: preparation for a slot, templates, level
// curves, models, clearing, the staggered tick, level, teleport and death.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc_numeric.h"
#include "world/ports.h"

namespace {

using worldtest::Named;
using worldtest::WorldTest;

// Template 1 and 2 are a player pair, 3 a monster, 4 a task NPC.
std::vector<Named> Templates()
{
    // Row order gives the template ids, as the tests below rely on. The third row (Wolf, type 1)
    // is template 3, and the fourth (Elder, type 2) is template 4.
    return {
        {{"npcta_name", "Warrior"}, {"npcta_type", "0"}, {"npcta_res", "1"}, {"npcta_barrier", "0"}},
        {{"npcta_name", "Warrioress"}, {"npcta_type", "0"}, {"npcta_res", "1"}},
        {{"npcta_name", "Wolf"}, {"npcta_type", "1"}, {"npcta_res", "2"}, {"npcta_pkmode", "3"}},
        {{"npcta_name", "Elder"}, {"npcta_type", "2"}, {"npcta_res", "3"}},
    };
}

// The tasks module's side: the task-state requests it was asked for.
class RecordingTasks final : public SNoWorldTasksPort {
public:
    // Packs both arguments into one recorded number, pool index times ten plus flag, so pool index
    // 5 with flag 1 records 51. The packing stays unambiguous only while the flag is 0 to 9.
    // Returning true reports the request as accepted.
    bool ReqNpcTaskState(int32_t poolIndex, int32_t flag) override
    {
        calls.push_back(poolIndex * 10 + flag);
        return true;
    }
    // Kept in call order. Tests compare its size before and after a tick to tell whether that tick
    // made a request.
    std::vector<int32_t> calls;
};

// The numeric attributes' part store and level curve are there.
bool NumericBuilt()
{
    // Probes the numeric module. Storing 5 in the base part must land in slot 0 of the parts
    // array, and a level-2 curve with first value 100 must come out non-zero. Tests that compute
    // expected curve values skip when either check fails.
    int32_t parts[4] = {};
    SNpcAttr::SetPart(kNpcAttrPartBase, 5, parts);
    return parts[0] == 5 && SNpcNumeric::CalcLevelValue(2, 100, 1, 1, 1) != 0;
}

// Adds nothing to the world fixture; the tests use its helpers for loose and pooled objects,
// tables, settings and events.
class NpcLife : public WorldTest {};

TEST_F(NpcLife, InitGivesAReusedRecordItsDefaults)
{
    // Loaded before the object is made, so the thresholds that Init sets come from this interval.
    // Without it both thresholds stay -1, as a later test shows.
    ASSERT_TRUE(NpcSettings("[NpcCommonVar]\r\nnpc_relax_interval=500\r\n"));
    // Stale values are written into each area Init is expected to reset: kind, level, state word,
    // target, name, riders and one map coordinate.
    auto npc = LooseNpc(5, 13);
    npc->m_nKind = 3;
    npc->m_nLevel = 40;
    npc->m_nSync[kSyncStateFlags] = 0x400;
    npc->m_nTargetIndex = 9;
    std::strcpy(npc->m_szName, "old");
    npc->m_riders.push_back(SNpcHandle{4, 4});
    npc->m_nMapCoords[2] = 7;

    // Re-initialising under a new slot (6) and id (21) must return 1 and overwrite every stale
    // field. The expectations below are reset values, not the ones just written.
    ASSERT_EQ(npc->Init(6, 21), 1);
    EXPECT_EQ(npc->m_nIndex, 6);
    EXPECT_EQ(npc->m_nId, 21u);
    EXPECT_EQ(npc->m_nIdCopy, 21);
    EXPECT_EQ(npc->m_nKind, 1);
    EXPECT_EQ(npc->m_nLevel, 1);
    // The state word returns to its start value whatever it held before, so the stale 0x400 does
    // not survive.
    EXPECT_EQ(npc->m_nSync[kSyncStateFlags], 0x190);
    EXPECT_EQ(npc->m_nTargetIndex, -1);
    EXPECT_STREQ(npc->m_szName, "");
    EXPECT_TRUE(npc->m_riders.empty());
    EXPECT_EQ(npc->m_nMapCoords[2], -1);
    EXPECT_EQ(npc->m_nMiniTabMask, 3);
    // The settings count relax frames of 50 ms.
    EXPECT_EQ(npc->m_nRelaxThreshold[0], 10);
    EXPECT_EQ(npc->m_nRelaxThreshold[1], 10);
    // Attributes 0 to 3 and 59 start with a base part of 100 while attribute 4 starts at 0, so
    // Init does not give every attribute one shared default.
    for (int32_t attr : {0, 1, 2, 3, 59})
        EXPECT_EQ(npc->m_attrs[attr].parts[kNpcAttrPartBase], 100) << attr;
    EXPECT_EQ(npc->m_attrs[4].parts[kNpcAttrPartBase], 0);
    // Each sub-object is re-pointed at slot 6, the index passed to Init, not the slot 5 the object
    // was made with.
    EXPECT_EQ(npc->m_action.owner, 6);
    EXPECT_EQ(npc->m_action.motion.owner, 6);
    EXPECT_EQ(npc->m_ai.owner, 6);
    EXPECT_EQ(npc->m_combat.ownerIndex, 6);
    EXPECT_EQ(npc->m_statuses.owner, 6);
    EXPECT_EQ(npc->m_skills.owner, 6);
}

// The sub-objects start idle: a walking motion controller with nothing of
// its own, every AI timer off, the AI type and its slots kept across uses.
TEST_F(NpcLife, InitPreparesTheSubObjects)
{
    auto npc = LooseNpc(5, 13);
    npc->m_action.motion.moveMode = 7;
    npc->m_action.motion.frame = 9;
    npc->m_ai.aiType = 3;
    npc->m_ai.intData[1] = 8;
    npc->m_ai.timers[2].countdown = 4;
    npc->m_ai.timers[2].enabled = 1;
    npc->m_combat.heldLife = 50;
    npc->m_combat.killCount = 3;
    // Same slot but a new id still resets the sub-objects. Move mode 7 becomes 1, frame 9 becomes
    // 0, and the enabled timer is switched off.
    npc->Init(5, 14);
    EXPECT_EQ(npc->m_action.motion.moveMode, 1);
    EXPECT_EQ(npc->m_action.motion.noDisplacement, 1);
    EXPECT_EQ(npc->m_action.motion.frame, 0);
    EXPECT_EQ(npc->m_action.motion.action, -1);
    EXPECT_EQ(npc->m_action.free, 1u);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_stand);
    // Every timer must come out disabled with reload and countdown at -1, not only the one set
    // above.
    for (const SNpcAITimer& t : npc->m_ai.timers) {
        EXPECT_EQ(t.reloadSteps, -1);
        EXPECT_EQ(t.countdown, -1);
        EXPECT_EQ(t.enabled, 0);
    }
    EXPECT_EQ(npc->m_ai.aiType, 3);
    EXPECT_EQ(npc->m_ai.intData[1], 8);
    EXPECT_EQ(npc->m_ai.opTimeout, -1);
    EXPECT_EQ(npc->m_combat.heldLife, -1);
    EXPECT_EQ(npc->m_combat.killCount, 0);

    // Clear undoes the owner binding, leaving the controllers at -1 instead of the pool index Init
    // gave them.
    npc->Clear();
    EXPECT_EQ(npc->m_action.motion.owner, -1);
    EXPECT_EQ(npc->m_combat.ownerIndex, -1);
}

TEST_F(NpcLife, RelaxThresholdsWithoutSettingsAreOff)
{
    // No settings are loaded in this test, so no relax interval exists and both thresholds stay at
    // -1.
    auto npc = LooseNpc();
    EXPECT_EQ(npc->m_nRelaxThreshold[0], -1);
    EXPECT_EQ(npc->m_nRelaxThreshold[1], -1);
}

TEST_F(NpcLife, SetTemplateTakesLevelsUpTo255AndKnownTemplatesOnly)
{
    ASSERT_TRUE(NpcTemplates(Templates()));
    // Levels 256 and 1000 fail the upper bound of 255. Template ids 0 and 5 fall outside the four
    // loaded rows, which are ids 1 to 4.
    struct Case {
        int32_t level;
        int32_t templateId;
        bool ok;
    } cases[] = {{255, 3, true}, {256, 3, false}, {1000, 3, false}, {1, 0, false}, {1, 5, false}, {1, 4, true}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        EXPECT_EQ(npc->SetTemplate(c.level, c.templateId, -1, 0, 0, 0), c.ok) << c.level << " " << c.templateId;
        // A refused call changes neither field, so both keep the fresh object's template 0 and
        // level 1.
        EXPECT_EQ(npc->m_nTemplateId, c.ok ? c.templateId : 0);
        EXPECT_EQ(npc->m_nLevel, c.ok ? c.level : 1);
    }
}

TEST_F(NpcLife, SetTemplateCopiesNameKindPkModeAndFigure)
{
    std::vector<Named> rows = Templates();
    // Forty characters go into the name column, and only the first 31 reach the object's name.
    rows[2]["npcta_name"] = std::string(40, 'w');
    ASSERT_TRUE(NpcTemplates(rows));
    auto npc = LooseNpc();
    ASSERT_TRUE(npc->SetTemplate(3, 3, -1, 0, 0, 0));
    EXPECT_EQ(std::string(npc->m_szName), std::string(31, 'w'));
    EXPECT_EQ(npc->m_nKind, 1);
    // Pk mode 3 comes from npcta_pkmode and base figure 2 from npcta_res. A monster template fills
    // no figure parts, so part 0 stays 0.
    EXPECT_EQ(npc->m_nSync[kSyncPkMode], 3);
    EXPECT_EQ(npc->m_nSync[kSyncBaseFigure], 2);
    EXPECT_EQ(npc->m_nFigureParts[0], 0);
}

TEST_F(NpcLife, PlayerTemplatesGiveProfessionSexAndAllFigureParts)
{
    ASSERT_TRUE(NpcTemplates(Templates()));
    struct Case {
        int32_t templateId;
        int32_t profession;
        int32_t sex;
    } cases[] = {{1, 0, 0}, {2, 0, 1}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        ASSERT_TRUE(npc->SetTemplate(1, c.templateId, -1, 0, 0, 0));
        EXPECT_EQ(npc->m_nProfession, c.profession);
        EXPECT_EQ(npc->m_nSex, c.sex);
        for (int32_t part : npc->m_nFigureParts)
            EXPECT_EQ(part, 1);
    }
}

// npcta_barrier 0 makes an NPC walk-through, never a player avatar.
TEST_F(NpcLife, BarrierColumnDecidesWhetherTheObjectBlocks)
{
    // Only types 1 and 2 with barrier 0 are walk-through. A missing column, an empty text or any
    // non-zero barrier keeps the object blocking, and type 0 blocks even with barrier 0.
    struct Case {
        const char* type;
        const char* barrier;  // null: the table lacks the column
        bool blocks;
    } cases[] = {
        {"1", "0", false}, {"1", "1", true}, {"1", "5", true}, {"1", nullptr, true},
        {"0", "0", true},  {"2", "0", false}, {"4", "", true},
    };
    for (const Case& c : cases) {
        // Tables are cleared on each pass, so every case loads exactly one row, which is always
        // template 1.
        tables.Clear();
        Named row{{"npcta_type", c.type}, {"npcta_special_flag", "0"}};
        // Names columns the loaded table must lack entirely, which is distinct from a column
        // holding an empty value.
        std::set<std::string> without;
        if (c.barrier != nullptr)
            row["npcta_barrier"] = c.barrier;
        else
            without.insert("npcta_barrier");
        ASSERT_TRUE(NpcTemplates({row}, without));
        auto npc = LooseNpc();
        ASSERT_TRUE(npc->SetTemplate(1, 1, -1, 0, 0, 0));
        EXPECT_EQ((npc->m_nSync[kSyncStateFlags] & kNpcStateBlocks) != 0, c.blocks)
            << "type " << c.type << " barrier " << (c.barrier ? c.barrier : "missing");
        // The other state bits keep their start values.
        EXPECT_EQ(npc->m_nSync[kSyncStateFlags] & ~kNpcStateBlocks, 0x190);
    }
}

TEST_F(NpcLife, SpecialFlagBit21MarksTheStateWord)
{
    // The two rows differ only in the special flag: bit 21 for template 1, bit 20 for template 2.
    // Only bit 21 sets 0x2000.
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"}, {"npcta_special_flag", std::to_string(1 << 21)}},
                              {{"npcta_type", "1"}, {"npcta_special_flag", std::to_string(1 << 20)}}}));
    auto marked = LooseNpc();
    ASSERT_TRUE(marked->SetTemplate(1, 1, -1, 0, 0, 0));
    EXPECT_NE(marked->m_nSync[kSyncStateFlags] & 0x2000, 0);
    auto plain = LooseNpc();
    ASSERT_TRUE(plain->SetTemplate(1, 2, -1, 0, 0, 0));
    EXPECT_EQ(plain->m_nSync[kSyncStateFlags] & 0x2000, 0);
}

// The built-in greeting AI (type 1) runs only on task NPCs whose flags ask
// for it; everything else falls back to type 0.
TEST_F(NpcLife, ClientAiTypeFromTheTemplate)
{
    // Each case gives template type, client AI type, client flags and server AI type, then the
    // expected AI type, flags and server-driven flag. Type 2 with AI 1 keeps type 1 only with
    // non-zero flags. Type 1 with AI 1 drops to 0 but keeps flags 4. Types 3 and 2 pass through
    // while 65535 becomes 0. Negative flags become 0. Server AI 2 gives 1 and -1 gives 0.
    struct Case {
        const char* type;
        const char* aiType;
        const char* aiFlags;
        const char* serverAi;
        int32_t wantType;
        int32_t wantFlags;
        int32_t wantServer;
    } cases[] = {
        {"2", "1", "0", "0", 0, 0, 0},    {"2", "1", "4", "0", 1, 4, 0},   {"1", "1", "4", "0", 0, 4, 0},
        {"1", "3", "0", "2", 3, 0, 1},    {"1", "2", "-5", "-1", 2, 0, 0}, {"3", "65535", "0", "0", 0, 0, 0},
    };
    for (const Case& c : cases) {
        tables.Clear();
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", c.type},
                                   {"npcta_client_aitype", c.aiType},
                                   {"npcta_client_aiflags", c.aiFlags},
                                   {"npcta_aitype", c.serverAi}}}));
        auto npc = LooseNpc();
        ASSERT_TRUE(npc->SetTemplate(1, 1, -1, 0, 0, 0));
        const std::string label = std::string("kind ") + c.type + " ai " + c.aiType + " flags " + c.aiFlags;
        EXPECT_EQ(npc->m_ai.aiType, c.wantType) << label;
        EXPECT_EQ(npc->m_ai.flags, c.wantFlags) << label;
        EXPECT_EQ(npc->m_ai.serverDriven, c.wantServer) << label;
    }
}

// Life limit, mana limit and kill experience come from the group of four
// columns the variant selects; a variant above 2 gives 0 for all three.
TEST_F(NpcLife, TemplateCurvesFollowTheVariant)
{
    Named row{{"npcta_type", "1"}};
    // Four columns per group, sixteen per curve. The first column of each group holds the large
    // first value, so life columns 4 to 7 hold 104, 6, 7 and 8.
    for (int32_t c = 0; c < 16; ++c) {
        row["npcta_life_" + std::to_string(c)] = std::to_string(c % 4 == 0 ? 100 + c : c + 1);
        row["npcta_mana_" + std::to_string(c)] = std::to_string(c % 4 == 0 ? 50 + c : c + 2);
        row["npcta_killexp_" + std::to_string(c)] = std::to_string(c % 4 == 0 ? 10 + c : c + 3);
    }
    if (!NumericBuilt())
        GTEST_SKIP() << "the numeric attributes are missing";
    ASSERT_TRUE(NpcTemplates({row}));
    // Adds 2 to the level used for the life and mana curves. The kill-experience expectation uses
    // the plain level.
    ASSERT_TRUE(NpcSettings("[NpcCommonVar]\r\nnpc_attr_init_lv_append=2\r\n"));
    const int32_t level = 7;
    // Rebuilds the expected value from the row's numbers. For life and group 1 this gives first
    // value 100+4 and coefficients 4+1+1, 4+2+1 and 4+3+1, that is 104, 6, 7, 8, exactly as
    // written into the row.
    auto curve = [&](int32_t first, int32_t add, int32_t lv, int32_t group) {
        const int32_t c = group * 4;
        return SNpcNumeric::CalcLevelValue(lv, first + c, c + 1 + add, c + 2 + add, c + 3 + add);
    };
    // Any negative variant selects group 0, variant 0 group 1, 1 group 2 and 2 group 3. Variant 3
    // and above select no group.
    struct Case {
        int32_t variant;
        int32_t group;  // -1: none
    } cases[] = {{-1, 0}, {-7, 0}, {0, 1}, {1, 2}, {2, 3}, {3, -1}, {100, -1}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        ASSERT_TRUE(npc->SetTemplate(level, 1, c.variant, 0, 0, 0));
        const bool none = c.group < 0;
        EXPECT_EQ(npc->m_attrs[0].parts[kNpcAttrPartBase], none ? 0 : curve(100, 1, level + 2, c.group))
            << c.variant;
        EXPECT_EQ(npc->m_attrs[1].parts[kNpcAttrPartBase], none ? 0 : curve(50, 2, level + 2, c.group))
            << c.variant;
        EXPECT_EQ(npc->m_nKillExp, none ? 0 : curve(10, 3, level, c.group)) << c.variant;
        // Current life starts equal to the life limit's base part, including the all-zero case.
        EXPECT_EQ(npc->m_nLife, npc->m_attrs[0].parts[kNpcAttrPartBase]);
    }
}

TEST_F(NpcLife, CurveWithoutScaleGivesZero)
{
    if (!NumericBuilt())
        GTEST_SKIP() << "the numeric attributes are missing";
    // The first column is 0 while the three coefficients are 9. The life limit still comes out 0,
    // so a zero first value empties the curve at level 20.
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"},
                               {"npcta_life_0", "0"},
                               {"npcta_life_1", "9"},
                               {"npcta_life_2", "9"},
                               {"npcta_life_3", "9"}}}));
    auto npc = LooseNpc();
    ASSERT_TRUE(npc->SetTemplate(20, 1, -1, 0, 0, 0));
    EXPECT_EQ(npc->m_attrs[0].parts[kNpcAttrPartBase], 0);
}

// The six-frame step of id 13 runs on frames 1, 7, 13, ...: a task NPC asks
// for its task state there.
TEST_F(NpcLife, SixFrameStepIsStaggeredById)
{
    ASSERT_TRUE(NpcTemplates(Templates()));
    RecordingTasks tasks;
    // The recorder lives on this test's stack, which is why the port goes back to null once the
    // ticks are done.
    SSetTasksPort(&tasks);
    auto npc = LooseNpc(5, 13);
    ASSERT_TRUE(npc->SetTemplate(1, 4, -1, 0, 0, 0));
    std::vector<uint32_t> frames;
    // A frame is noted each time the call list grows. m_nFrame is read after the tick, and twelve
    // ticks leave it at 12 in the next test, so the first tick reports frame 1.
    for (int i = 0; i < 20; ++i) {
        const size_t before = tasks.calls.size();
        npc->Tick();
        if (tasks.calls.size() != before)
            frames.push_back(npc->m_nFrame);
    }
    SSetTasksPort(nullptr);
    EXPECT_EQ(frames, (std::vector<uint32_t>{1, 7, 13, 19}));
    // 51 is pool index 5 with flag 1 under the recorder's packing.
    EXPECT_EQ(tasks.calls.front(), 5 * 10 + 1);
}

TEST_F(NpcLife, OnlyTaskNpcsAskForTheirTaskState)
{
    ASSERT_TRUE(NpcTemplates(Templates()));
    RecordingTasks tasks;
    SSetTasksPort(&tasks);
    // Template 3 is a monster. Over twelve ticks, two full six-frame cycles, it never asks the
    // tasks module, yet its frame counter still advances.
    auto npc = LooseNpc(5, 0);
    ASSERT_TRUE(npc->SetTemplate(1, 3, -1, 0, 0, 0));
    for (int i = 0; i < 12; ++i)
        npc->Tick();
    SSetTasksPort(nullptr);
    EXPECT_TRUE(tasks.calls.empty());
    EXPECT_EQ(npc->m_nFrame, 12u);
}

TEST_F(NpcLife, SetLevelClampsAndSkipsTheUnchanged)
{
    // Zero and negative levels clamp to 1, and 300 clamps to 255. Levels 255, 11 and an unchanged
    // 10 are stored as given.
    struct Case {
        int32_t start;
        int32_t level;
        int32_t want;
    } cases[] = {{10, 0, 1}, {10, -5, 1}, {10, 300, 255}, {10, 255, 255}, {10, 11, 11}, {10, 10, 10}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        npc->m_nLevel = c.start;
        npc->SetLevel(c.level, 0);
        EXPECT_EQ(npc->m_nLevel, c.want) << c.level;
    }
}

// Clearing the own avatar takes its double on the user interface (display
// object 0) along and tells the scripts.
TEST_F(NpcLife, ClearingTheOwnAvatarDestroysDisplayNpc0)
{
    ZK_NEED_NPC_POOL();
    SNpc* own = PoolNpc(true, 77);
    SNpc* display = PoolNpc(false, 4001);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(own->IsOwnAvatar());
    const int32_t displayIndex = display->m_nIndex;
    // Display slot 0 is pointed at the second pool object by hand, so Clear must reach the
    // avatar's double through this slot.
    npcs->m_nDisplay[0] = displayIndex;
    ClearEvents();

    own->Clear();
    const std::vector<std::string> events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "OnRepresentEvent.DestroyModel npc4001"), events.end());
    EXPECT_EQ(npcs->m_nDisplay[0], -1);
    // The display object is removed from the pool, not merely unlinked, because its index no
    // longer resolves.
    EXPECT_EQ(SGetNpc(displayIndex), nullptr);
    EXPECT_EQ(own->m_nId, 0u);
    EXPECT_EQ(own->m_nIndex, -1);
}

TEST_F(NpcLife, ClearingAnotherObjectKeepsDisplayNpc0)
{
    ZK_NEED_NPC_POOL();
    SNpc* other = PoolNpc(false, 300);
    SNpc* display = PoolNpc(false, 4001);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(display, nullptr);
    npcs->m_nDisplay[0] = display->m_nIndex;
    ClearEvents();
    // Clearing an object that is not the own avatar raises no DestroyModel and leaves slot 0 and
    // its object (id 4001) alone. The cleared object still loses its id, map, cell and player
    // slot.
    other->Clear();
    for (const std::string& e : Events())
        EXPECT_EQ(e.find("DestroyModel"), std::string::npos) << e;
    EXPECT_EQ(npcs->m_nDisplay[0], display->m_nIndex);
    EXPECT_EQ(display->m_nId, 4001u);
    EXPECT_EQ(other->m_nId, 0u);
    EXPECT_EQ(other->m_nMapIndex, -1);
    EXPECT_EQ(other->m_nCellIndex, -1);
    EXPECT_EQ(other->m_nPlayerSlot, -1);
}

// The level-up effect plays only for a real change and never on a movie's
// role.
TEST_F(NpcLife, LevelEffectOnlyForAChangeOutsideMovies)
{
    // One figure row lets CreateModel build a body for figure 1. Without a created model the test
    // skips.
    ASSERT_TRUE(NpcFigures({{{"npc_figure_res", "wolf"}, {"npc_figure_flag", "0"}}}));
    struct Case {
        int32_t level;
        int32_t effect;
        int32_t movieRole;
        bool plays;
    } cases[] = {{11, 1, 0, true}, {11, 0, 0, false}, {11, 1, 1, false}, {10, 1, 0, false}, {0, 1, 0, true}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        npc->m_nSync[kSyncBaseFigure] = 1;
        npc->m_represent.CreateModel(1, npc->m_nIndex, 0, 0x60);
        if (npc->m_represent.m_bCreated == 0)
            GTEST_SKIP() << "the character representation is missing";
        npc->m_nLevel = 10;
        npc->m_bMovieRole = c.movieRole;
        // The call log is emptied for each case, so any call seen afterwards comes from this
        // SetLevel.
        log.Clear();
        npc->SetLevel(c.level, c.effect);
        // The effect shows only when the body-effect table has its row.
        const SNpcResSet* res = SGetNpcResSet();
        const bool shown = c.plays && res != nullptr && res->GetBodyEffect(13) != nullptr;
        EXPECT_EQ(!log.Calls().empty(), shown) << c.level << " " << c.effect << " " << c.movieRole;
        // Releasing the model each pass lets the next case create a fresh one.
        npc->m_represent.Release();
    }
}

TEST_F(NpcLife, OwnAvatarLevelRunsThePlayersLevelUp)
{
    ZK_NEED_NPC_POOL();
    ASSERT_NE(MakeMe(), nullptr);
    SNpc* own = PoolNpc(true, 77);
    ASSERT_NE(own, nullptr);
    ClearEvents();
    own->SetLevel(12, 0);
    const std::vector<std::string> events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "OnPlayerEvent.LevelUp"), events.end());
    ClearEvents();
    // Setting the same level 12 again raises no event even with the effect flag on, because an
    // unchanged level is skipped.
    own->SetLevel(12, 1);
    EXPECT_TRUE(Events().empty());
}

// The death of a boss marks its map; outside a map a death changes nothing.
TEST_F(NpcLife, DeathOfABossMarksTheMap)
{
    // Template 1's function value 256 makes the boss; template 2's value 1 does not.
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"}, {"npcta_function", "256"}},
                              {{"npcta_type", "1"}, {"npcta_function", "1"}}}));
    auto outside = LooseNpc();
    outside->m_nTemplateId = 1;
    outside->OnDeath();
    // With no map the change flags stay 0. The head-info change appears only once the object is on
    // a map.
    EXPECT_EQ(outside->m_nChangeFlags, 0);

    SMap* map = LoadMap(1);
    ASSERT_NE(map, nullptr);
    auto plain = LooseNpc();
    plain->m_nTemplateId = 2;
    // Map index 0 refers to the map just loaded, whose BossDead field the checks read.
    plain->m_nMapIndex = 0;
    plain->OnDeath();
    EXPECT_EQ(map->BossDead, 0);
    EXPECT_NE(plain->m_nChangeFlags & kNpcChgHeadInfo, 0);

    auto boss = LooseNpc();
    boss->m_nTemplateId = 1;
    boss->m_nMapIndex = 0;
    ClearEvents();
    boss->OnDeath();
    EXPECT_EQ(map->BossDead, 1);
    // The boss's death raises exactly one event, the map's boss notice.
    EXPECT_EQ(Events(), std::vector<std::string>{"OnMapEvent.OnBossDead"});
}

TEST_F(NpcLife, TeleportNeedsAMapThatHoldsThePosition)
{
    auto npc = LooseNpc();
    // A fresh object has no map, so the teleport fails even to an ordinary position.
    EXPECT_FALSE(npc->TeleportTo(0, SPoint3{100, 100, 0}));
    ASSERT_NE(LoadMap(1), nullptr);
    npc->m_nMapIndex = 0;
    // With the map in place, a negative x and a y of 2^30 both lie outside it. Neither failed call
    // sets the position-jumped flag.
    EXPECT_FALSE(npc->TeleportTo(0, SPoint3{-5, 100, 0}));
    EXPECT_FALSE(npc->TeleportTo(0, SPoint3{100, 1 << 30, 0}));
    EXPECT_EQ(npc->m_bPosJumped, 0);
}

}  // namespace
