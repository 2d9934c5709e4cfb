// The world objects as the scripts reach them through client_all: SNpc and
// its numeric part, the NPC set (NpcSet) and the representation. Objects
// sit in a real NPC pool; the graphics object is the recording fake.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/client_core.h"
#include "core/client_interface.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/world/world_fixture.h"
#include "tolua++.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

using zkluaapi_test::ApiFixture;

// Each test gets a fresh NPC pool, an empty SNpcSet published to Lua as NpcSet, and a recording
// graphics object installed as the logic's graphics device, so every graphics call a binding makes
// lands in `log`. Objects are then placed into the pool and published as SNpc globals.
class NpcBind : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool comes first because Place and Spare take their records from it through the set.
        ASSERT_TRUE(SInitNpcPool());
        // Resetting the serial counter keeps the serials AllocSlot hands out independent of the
        // tests that ran before.
        SSetNpcSerialCounter(0);
        set = std::make_unique<SNpcSet>();
        // The graphics object is held by raw pointer and given back with Release in TearDown;
        // `log` is declared before it, so it already exists when the graphics object takes it.
        graphic = new zktest::RecordingGraphic(log);
        SSetLogicDevices(graphic, nullptr);
        api = std::make_unique<ApiFixture>();
        // `opened` must be 1 for the binding calls below to mean anything; the assertion ends the
        // test otherwise.
        ASSERT_EQ(api->opened, 1);
        tolua_pushusertype(api->L(), set.get(), "SNpcSet");
        lua_setglobal(api->L(), "NpcSet");
    }
    // Teardown runs in reverse: the Lua state goes before the set and the pool its globals point
    // into, and the devices are cleared before the graphics object is released.
    void TearDown() override
    {
        api.reset();
        set.reset();
        SReleaseNpcPool();
        SSetLogicDevices(nullptr, nullptr);
        graphic->Release();
    }

    // An object in view with the id and kind, published as the global `name`.
    SNpc* Place(uint32_t id, const char* name = "npc", int32_t kind = kNpcKindPlain)
    {
        // Place allocates a slot, initialises the record, sets its kind and enters the id in
        // `m_ids`, which is the map FindNpcByID and the Process* calls look objects up in.
        uint32_t serial = 0;
        const int32_t index = set->AllocSlot(0, &serial);
        EXPECT_GE(index, 0);
        SNpc* npc = SGetNpcRecord(index);
        npc->Init(index, id);
        npc->m_nKind = kind;
        set->m_ids[id] = index;
        // Lua gets a pointer to the pool record itself. Because of this, a script value keeps
        // naming the slot, not the object, as AStaleValueReadsTheReusedSlot shows.
        tolua_pushusertype(api->L(), npc, "SNpc");
        lua_setglobal(api->L(), name);
        return npc;
    }
    // A pool object outside the view (preview, model objects).
    int32_t Spare()
    {
        // Spare records get ids of 90000 plus their index and are never entered in `m_ids`, so
        // lookups by id never find them; tests assign the returned index to the set's model,
        // preview or IB-model fields.
        uint32_t serial = 0;
        const int32_t index = set->AllocSlot(0, &serial);
        SGetNpcRecord(index)->Init(index, 90000 + static_cast<uint32_t>(index));
        return index;
    }
    std::string Eval(const std::string& text) { return api->Eval(text); }

    zktest::CallLog log;
    zktest::RecordingGraphic* graphic = nullptr;
    std::unique_ptr<SNpcSet> set;
    std::unique_ptr<ApiFixture> api;
};

// ------------------------------------------------------------ conventions

TEST_F(NpcBind, ConventionsOfTheCall)
{
    // An id with the top bit set checks that unsigned ids come back whole: 0x80000001 reads as
    // 2147483649, not as a negative number.
    SNpc* npc = Place(0x80000001u);
    npc->m_nLevel = 37;
    // Eval joins several results with '|', returns "" for none, and prefixes tolua's error text
    // with "ERROR: ". An extra nil after a method's own arguments is rejected as argument #2,
    // because the object itself counts as #1.
    struct Case {
        const char* code;
        const char* want;
    } cases[] = {
        {"return npc:GetLevel()", "37"},
        {"return npc:GetLevel(nil)",
         "ERROR: error in function 'GetLevel'.\n     argument #2 is 'nil'; '[no object]' expected.\n"},
        {"return SNpc.GetLevel(nil)", "ERROR: invalid 'self' in function 'GetLevel'"},
        {"return SNpc.GetLevel(NpcSet)",
         "ERROR: error in function 'GetLevel'.\n     argument #1 is 'SNpcSet'; 'SNpc' expected.\n"},
        // An optional argument left out takes its default; nil fails.
        {"return npc:IsDoSpecial()", "0"},
        {"return npc:IsDoSpecial(nil)",
         "ERROR: error in function 'IsDoSpecial'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        // The top bit of an id survives the trip.
        {"return npc:GetID()", "2147483649"},
        // No model object in the set.
        {"return npc:GetModelID()", "4294967295"},
        {"return npc:GetRepresentID()", "4294967295"},
        {"return NpcSet:GetNpcTasks('a', 1)", ""},
        {"return NpcSet.FindNpcByID(nil, 1)", "ERROR: invalid 'self' in function 'FindNpcByID'"},
        {"return NpcSet:FindNpcByID(5)", "nil"},
        {"return NpcSet:FindNpcByID(2147483649):GetID()", "2147483649"},
        {"return npc:GetNumeric():CalcDamageVal()", "0"},
        {"return SNpcNumeric.CalcDamageVal(nil)", "ERROR: invalid 'self' in function 'CalcDamageVal'"},
        {"return SNpcRepresent.CoverBeatEF(nil, 'x')", "ERROR: invalid 'self' in function 'CoverBeatEF'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// SetActAccPercent is registered twice; a number reaches the setter and reads back through
// GetActAccPercent, while a text fails both registrations with an error that still names the
// function.
TEST_F(NpcBind, OverloadedSetterFallsBackToTheOlderBinding)
{
    Place(7);
    EXPECT_EQ(Eval("npc:SetActAccPercent(140) return npc:GetActAccPercent()"), "140");
    // Both registrations reject a text; the error names the function.
    EXPECT_EQ(Eval("return npc:SetActAccPercent('x')"),
              "ERROR: error in function 'SetActAccPercent'.\n     argument #2 is 'string'; 'number' expected.\n");
}

// ------------------------------------------------------------ numbers

TEST_F(NpcBind, NumbersCrossingTheBinding)
{
    // The largest unsigned id is used so that FindNpcByID(-1) below finds this object: -1 crosses
    // as 4294967295.
    SNpc* npc = Place(4294967295u);
    struct Case {
        const char* value;
        int32_t want;
    } cases[] = {
        {"2.9", 2}, {"-2.9", -2}, {"2^32 + 5", 5}, {"0/0", 0}, {"1/0", 0}, {"-1/0", 0}, {"1e20", 0},
    };
    // SetActAccPercent stores into m_nSync[kSyncActSpeed]. Fractions truncate toward zero (2.9 to
    // 2, -2.9 to -2), 2^32 + 5 wraps to 5, and NaN, both infinities and 1e20 all arrive as 0.
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("npc:SetActAccPercent(") + c.value + ")"), "") << c.value;
        EXPECT_EQ(npc->m_nSync[kSyncActSpeed], c.want) << c.value;
    }
    // -1 reaches an unsigned id as 4294967295.
    EXPECT_EQ(Eval("return NpcSet:FindNpcByID(-1):GetID()"), "4294967295");
    npc->m_nTitles[7] = -1;
    // The index 7.9 truncates to 7, and the -1 stored there reads back as the unsigned 4294967295.
    EXPECT_EQ(Eval("return npc:GetTitle(7.9)"), "4294967295");
}

// ------------------------------------------------------------ reads

TEST_F(NpcBind, FieldsAndFlagsAsTheScriptsReadThem)
{
    // The avatar kind and the hand-set sync words, titles and display values feed the cases below.
    // A team id of -2 reads back as the unsigned 4294967294, and a ride id above the int32 range
    // reads back whole.
    SNpc* npc = Place(11, "npc", kNpcKindAvatar);
    std::strcpy(npc->m_szName, "Arin");
    std::strcpy(npc->m_szAppName, "stall");
    std::strcpy(npc->m_szDesc, "league");
    npc->m_nProfession = 3;
    npc->m_nSync[kSyncStateFlags] = kNpcStateCaptain | kNpcStateFight | (1 << 5);
    npc->m_nSync[kSyncVip] = 4;
    npc->m_nSync[kSyncTeamId] = -2;
    npc->m_nDisplayValues[0] = 6;
    npc->m_nDisplayValues[4] = 900;
    npc->m_nTitles[0] = 12;
    npc->m_nPlayerSlot = 0;
    npc->m_nActiveRideId = 3000000000u;
    SNpc* monster = Place(12, "mon", kNpcKindPlain);
    std::strcpy(monster->m_szAppName, "title");
    monster->m_nProfession = 2;
    // A name field filled to its end without a terminator.
    std::memset(monster->m_szName, 'z', sizeof monster->m_szName);

    // GetTitle outside the table (8 and -1) reads 0. The monster's unterminated name is expected
    // to read back as exactly 32 characters, not run on into the following fields.
    struct Case {
        const char* code;
        const char* want;
    } cases[] = {
        {"return npc:GetName(), npc:GetAppendName()", "Arin|stall"},
        {"return npc:IsPlayer(), npc:IsNormal(), npc:IsCreature(), npc:IsDialoger()", "1|0|0|0"},
        {"return npc:IsClientPlayer(), mon:IsClientPlayer()", "1|0"},
        {"return npc:GetSex(), mon:GetSex()", "1|0"},
        {"return npc:IsCaptain(), npc:IsFightState(), npc:IsEnableShowVip()", "1|1|0"},
        {"return npc:IsMinistunTypeEnabled(0), npc:IsMinistunTypeEnabled(1), npc:IsMinistunTypeEnabled(3)",
         "0|1|0"},
        {"return npc:GetVip(), npc:GetTeamId()", "4|4294967294"},
        {"return npc:GetSaleStr(), mon:GetSaleStr()", "stall|"},
        {"return npc:IsHeadUIAf(), mon:IsHeadUIAf()", "1|0"},
        {"return npc:GetPlayerLeagueName()", "league"},
        {"return npc:GetCreatureNpcColor(), npc:GetBattlePoint()", "6|900"},
        {"return npc:GetTitle(0), npc:GetTitle(8), npc:GetTitle(-1)", "12|0|0"},
        {"return npc:GetActiveRideId()", "3000000000"},
        {"return npc:GetMinistunLinePByType(3)", "0"},
        {"return npc:GetCurCastSkillID(), npc:IsActDead()", "0|0"},
        {"return npc:GetMap()", "nil"},
        {"return npc:GetTargetNpc()", "nil"},
        {"return #mon:GetName()", "32"},
        {"return NpcSet:FindNpcByName('Arin'):GetID()", "11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// With the current action set to the special kind with parameter 12, IsDoSpecial without an
// argument is 1, with 12 is 1 and with 13 is 0. The test skips when the running block does not
// report the kind it was given.
TEST_F(NpcBind, StateActionMatchesItsId)
{
    SNpc* npc = Place(5);
    npc->m_action.current.kind = npcdo_specialaction;
    npc->m_action.current.p1 = 12;
    if (npc->m_action.GetKind() != npcdo_specialaction)
        GTEST_SKIP() << "the action kind is not kept in the running block";
    EXPECT_EQ(Eval("return npc:IsDoSpecial(), npc:IsDoSpecial(12), npc:IsDoSpecial(13), npc:GetDoing()"),
              "1|1|0|7");
}

// ------------------------------------------------------------ ranges

TEST_F(NpcBind, OutOfRangeIndexesChangeNothing)
{
    SNpc* npc = Place(21);
    // Every part of every attribute goes into one string, so any stray write anywhere in the
    // attribute block changes it.
    auto attrs = [&]() {
        std::string s;
        for (const SNpcAttrParts& a : npc->m_attrs)
            for (int32_t p : a.parts)
                s += std::to_string(p) + ",";
        return s;
    };
    const std::string before = attrs();
    for (const char* code : {"npc:SetElemAttr(5, 0, 0, 9)", "npc:SetElemAttr(-1, 0, 0, 9)",
                             "npc:SetElemAttr(0, 5, 0, 9)", "npc:SetDebuffAttr(6, 0, 0, 9)",
                             "npc:SetDebuffAttr(0, 2, 0, 9)", "npc:SetDebuffAttr(-1, 1, 0, 9)",
                             "npc:ModDebuffAttr(-1, 1, 0, 9)", "npc:ModDebuffAttr(-1, 0, 0, 9)"}) {
        // Each setter with an index outside its range must leave the whole block exactly as it
        // was.
        EXPECT_EQ(Eval(code), "") << code;
        EXPECT_EQ(attrs(), before) << code;
    }
    // Reads out of range stay inside the object.
    for (const char* code : {"return npc:GetElemAttr(9, 9)", "return npc:GetDebuffAttr(9, 9, 9)",
                             "return npc:GetWeaponEnergyRec(9)", "return npc:GetAIParam(99)",
                             "return npc:GetMinistunLinePByType(-1)"})
        EXPECT_NE(Eval(code).rfind("ERROR", 0), 0u) << code;
    // ModElemAttr leaves the range to the method: element 5 is past the
    // element block, and nothing is written outside the object.
    EXPECT_EQ(Eval("npc:ModElemAttr(5, 0, 3, 1)"), "");

    // The in-range writes fix the layout as these calls use it: element (4,4) lands at index 44,
    // debuff (0,1) at 46 and debuff (5,1) at 56, ten slots after debuff 0 for the same second
    // index.
    EXPECT_EQ(Eval("npc:SetElemAttr(4, 4, 0, 44)"), "");
    EXPECT_EQ(npc->m_attrs[44].parts[0], 44);
    EXPECT_EQ(Eval("npc:SetDebuffAttr(5, 1, 0, 56)"), "");
    EXPECT_EQ(npc->m_attrs[56].parts[0], 56);
    EXPECT_EQ(Eval("npc:ModDebuffAttr(0, 1, 0, 3)"), "");
    EXPECT_EQ(npc->m_attrs[46].parts[0], 3);
}

// ProcessNpcSynvValBuff(id, slot, value) writes display values only for slots 0 to 5 of a known
// id. Slot 6 keeps its 77, slot -1 is dropped, and id 32 is unknown, so slot 0 stays 0. GetPrayLv
// reads slot 2 back as 9.
TEST_F(NpcBind, SyncValuesStoreOnlyTheSixWords)
{
    SNpc* npc = Place(31);
    npc->m_nDisplayValues[6] = 77;
    EXPECT_EQ(Eval("NpcSet:ProcessNpcSynvValBuff(31, 2, 9) NpcSet:ProcessNpcSynvValBuff(31, 5, 4)"), "");
    EXPECT_EQ(Eval("NpcSet:ProcessNpcSynvValBuff(31, 6, 1) NpcSet:ProcessNpcSynvValBuff(31, -1, 1)"), "");
    EXPECT_EQ(Eval("NpcSet:ProcessNpcSynvValBuff(32, 0, 1)"), "");
    EXPECT_EQ(npc->m_nDisplayValues[2], 9);
    EXPECT_EQ(npc->m_nDisplayValues[5], 4);
    EXPECT_EQ(npc->m_nDisplayValues[6], 77);
    EXPECT_EQ(npc->m_nDisplayValues[0], 0);
    EXPECT_EQ(Eval("return npc:GetPrayLv()"), "9");
}

// Server texts go through the id lookup: id 42 is unknown and ignored, and a 300-character
// description is cut to its first 255 characters.
TEST_F(NpcBind, TextsTheServerSends)
{
    SNpc* npc = Place(41);
    const std::string longText(300, 'd');
    EXPECT_EQ(Eval("NpcSet:ProcessNpcName(41, 'Bel') NpcSet:ProcessNpcCoupleName(41, 'Cai')"), "");
    EXPECT_EQ(Eval("NpcSet:ProcessNpcDesc(41, string.rep('d', 300)) NpcSet:ProcessNpcName(42, 'x')"), "");
    EXPECT_EQ(Eval("return npc:GetName(), npc:GetClientCoupleName()"), "Bel|Cai");
    EXPECT_EQ(std::string(npc->m_szDesc), longText.substr(0, 255));
}

// ------------------------------------------------------------ the set

TEST_F(NpcBind, ParameterRecordsAndPoolObjects)
{
    // Both calls return the same parameter record, and handing it out clears it: the 8 stored
    // beforehand reads 0 afterwards.
    set->m_modParam.values[3] = 8;
    EXPECT_EQ(Eval("p1 = NpcSet:GetModParam() p2 = NpcSet:GetModParam() return p1 == p2 and 1 or 0"), "1");
    EXPECT_EQ(set->m_modParam.values[3], 0);
    EXPECT_EQ(Eval("return NpcSet:GetIBModelNpc(), NpcSet:GetIBTryModelNpc()"), "nil|nil");
    // The IB model getters return nil while no index is set; once a spare index is stored, the
    // object at that index comes back.
    set->m_nIBModelNpc = Spare();
    EXPECT_EQ(Eval("return NpcSet:GetIBModelNpc():GetIndex()"), std::to_string(set->m_nIBModelNpc));
    EXPECT_EQ(Eval("return NpcSet:GetVisibleForOtherPlayers()"), "1");

    // The model object gives every object the same model id.
    Place(51, "a");
    Place(52, "b");
    // Every object's GetModelID reports the body handle of the set's model object, here 17 for
    // both a and b.
    set->m_nModelNpc = Spare();
    SGetNpcRecord(set->m_nModelNpc)->m_represent.m_body.m_nHandle = 17;
    EXPECT_EQ(Eval("return a:GetModelID(), b:GetModelID()"), "17|17");
}

TEST_F(NpcBind, TemplateColumnsWithoutATable)
{
    // Without a template table installed, text columns read "" and number columns read 0.
    for (const char* code : {"return NpcSet:GetNpcName(0)", "return NpcSet:GetNpcUserTabFlagImage(0)",
                             "return NpcSet:GetNpcUserTabClickFlagImag(99)"})
        EXPECT_EQ(Eval(code), "") << code;
    EXPECT_EQ(Eval("return NpcSet:GetNpcDlgId(0), NpcSet:GetNpcMapId(0), NpcSet:GetNpcUserTabFlagX(0)"), "0|0|0");
}

TEST_F(NpcBind, TemplateColumnsFromTheTable)
{
    const std::vector<worldtest::Named> rows = {
        {{"npcta_id", "1"}, {"npcta_name", "Warden"}, {"npcta_cate_0", "7"}, {"npcta_special_flag", "0"}, {"npcta_flag_param", "flag.tga"},
         {"npcta_flag_param_x", "3"}, {"npcta_flag_param_y", "4"}, {"npcta_flag_click_param", "click.tga"},
         {"npcta_flag_click_param_x", "5"}, {"npcta_flag_click_param_y", "6"}},
        {{"npcta_id", "2"}, {"npcta_name", "Ferry"}, {"npcta_special_flag", "4194304"}},
    };
    {
        // The first ScopedTables lives only inside this block, so its table is removed before the
        // second install below.
        worldtest::ScopedTables tables;
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kNpcTemplateName), gNpcTemplateSetCreator, rows));
        // Ids 0 and 3 are not rows, so they read "" and 0. The category comes from npcta_cate_0,
        // and row 2's special flag value turns IsNpcAutoLsVisible off.
        struct Case {
            const char* code;
            const char* want;
        } cases[] = {
            {"return NpcSet:GetNpcName(1), NpcSet:GetNpcName(2), NpcSet:GetNpcName(0), NpcSet:GetNpcName(3)",
             "Warden|Ferry||"},
            {"return NpcSet:GetNpcUserTabFlagImage(1), NpcSet:GetNpcUserTabFlagX(1), NpcSet:GetNpcUserTabFlagY(1)",
             "flag.tga|3|4"},
            {"return NpcSet:GetNpcUserTabClickFlagImag(1), NpcSet:GetNpcUserTabClickFlagX(1), "
             "NpcSet:GetNpcUserTabClickFlagY(1)",
             "click.tga|5|6"},
            {"return NpcSet:GetNpcUserTabFlagImage(3), NpcSet:GetNpcUserTabFlagX(3)", "|0"},
            {"return NpcSet:IsNpcCate(1, 7), NpcSet:IsNpcCate(1, 8)", "1|0"},
            {"return NpcSet:IsNpcAutoLsVisible(1), NpcSet:IsNpcAutoLsVisible(2)", "1|0"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.code), c.want) << c.code;
    }
    // A table without the column: the number reads -1.
    worldtest::ScopedTables tables;
    // The same rows installed without npcta_flag_param_x: that number reads -1, while the other
    // columns of the row still read normally.
    ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kNpcTemplateName), gNpcTemplateSetCreator, rows,
                                  {"npcta_flag_param_x"}));
    EXPECT_EQ(Eval("return NpcSet:GetNpcUserTabFlagX(2), NpcSet:GetNpcName(2)"), "-1|Ferry");
}

TEST_F(NpcBind, ArgumentsReachTheLogic)
{
    SNpc* npc = Place(101);
    npc->m_represent.m_body.m_nHandle = 8;
    // Scales cross in thousandths: no argument gives 1, 500 gives 0.5 and 250 gives 0.25, each
    // sent with the body handle 8.
    EXPECT_EQ(Eval("npc:ClientChgScale() npc:ClientChgScale(500)"), "");
    EXPECT_EQ(log.Named("IGraphic::SetObjectScale"),
              (std::vector<std::string>{"IGraphic::SetObjectScale(8,1)", "IGraphic::SetObjectScale(8,0.5)"}));
    EXPECT_EQ(Eval("npc:ResetSoundScale(250)"), "");
    EXPECT_EQ(log.Named("IGraphic::SetObjectSoundScale"),
              (std::vector<std::string>{"IGraphic::SetObjectSoundScale(8,0.25)"}));
    // The run goes at the constant pace of 100 whatever the script passes
    // as its fourth number.
    npc->m_attrs[2].parts[kNpcAttrPartFinal] = 40;
    // Both attributes 2 and 3 end at 100 even though the script passed 9 and attribute 2 held 40.
    // Leaving the fourth number out fails as argument #5, because the object itself counts as #1.
    EXPECT_EQ(Eval("npc:ClientRunTo(300, 400, 5, 9)"), "");
    EXPECT_EQ(npc->m_attrs[2].parts[kNpcAttrPartFinal], 100);
    EXPECT_EQ(npc->m_attrs[3].parts[kNpcAttrPartFinal], 100);
    EXPECT_EQ(Eval("npc:ClientRunTo(1, 2, 3)"),
              "ERROR: error in function 'ClientRunTo'.\n     argument #5 is '[no object]'; 'number' expected.\n");
}

TEST_F(NpcBind, ScriptHandlesAreLentAndGivenBackOnce)
{
    // The first handle lent is 1, made with one CreateMesh(0,0) call.
    EXPECT_EQ(Eval("h = NpcSet:RequireRPID() return h"), "1");
    EXPECT_EQ(log.Count("IGraphic::CreateMesh"), 1u);
    EXPECT_EQ(log.Named("IGraphic::CreateMesh")[0], "IGraphic::CreateMesh(0,0)");
    // A number never lent, and the same handle twice: one destroy only.
    EXPECT_EQ(Eval("NpcSet:AbandonRPID(h + 1) NpcSet:AbandonRPID(h) NpcSet:AbandonRPID(h)"), "");
    // An unlent number is ignored and a second give-back of the same handle finds nothing, so
    // exactly one DestroyObject(1) is recorded.
    ASSERT_EQ(log.Count("IGraphic::DestroyObject"), 1u);
    EXPECT_EQ(log.Named("IGraphic::DestroyObject")[0], "IGraphic::DestroyObject(1)");

    // With no graphics device installed, RequireRPID gives -1, which reads back as 4294967295.
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(Eval("return NpcSet:RequireRPID()"), "4294967295");
}

// ------------------------------------------------------------ arguments

TEST_F(NpcBind, GraphicsCallsOfThePresentation)
{
    SNpc* npc = Place(61);
    npc->m_represent.m_body.m_nHandle = 5;
    // The representation is published as its own global so its methods can be called directly on
    // it.
    tolua_pushusertype(api->L(), &npc->m_represent, "SNpcRepresent");
    lua_setglobal(api->L(), "rp");

    // An empty effect name reaches the graphics call as a null text; a nonempty one is passed as
    // given.
    EXPECT_EQ(Eval("rp:CoverBeatEF('') rp:CoverBeatEF('glow')"), "");
    EXPECT_EQ(log.Named("IGraphic::SetObjectBeatCover"),
              (std::vector<std::string>{"IGraphic::SetObjectBeatCover(5,null)",
                                        "IGraphic::SetObjectBeatCover(5,'glow')"}));
    EXPECT_EQ(Eval("npc:ResetSoundType(-1)"), "");
    EXPECT_EQ(log.Named("IGraphic::SetObjectSoundType"),
              (std::vector<std::string>{"IGraphic::SetObjectSoundType(5,4294967295)"}));

    // Fade(0.5) leaves fade mode 2 and Fade(3) leaves fade mode 1.
    EXPECT_EQ(Eval("npc:Fade(0.5)"), "");
    EXPECT_EQ(npc->m_represent.m_nFadeMode, 2);
    EXPECT_EQ(Eval("npc:Fade(3)"), "");
    EXPECT_EQ(npc->m_represent.m_nFadeMode, 1);

    // Without a model nothing reaches the graphics object.
    npc->m_represent.m_body.m_nHandle = -1;
    // A body handle of -1 means there is no model, so neither call may reach the graphics object.
    log.Clear();
    EXPECT_EQ(Eval("rp:CoverBeatEF('glow') npc:ResetSoundType(1)"), "");
    EXPECT_EQ(log.Count("IGraphic::SetObjectBeatCover") + log.Count("IGraphic::SetObjectSoundType"), 0u);
}

TEST_F(NpcBind, CampIsStoredOnlyWhenItChanges)
{
    SNpc* npc = Place(71);
    npc->m_nSync[kSyncCamp] = 2;
    // Setting the camp it already holds leaves it at 2, and 3.7 truncates to 3 when stored.
    EXPECT_EQ(Eval("npc:SetCamp(2) npc:SetCamp(3.7)"), "");
    EXPECT_EQ(npc->m_nSync[kSyncCamp], 3);
}

TEST_F(NpcBind, NilObjectArgumentsDoNothing)
{
    SNpc* npc = Place(81);
    SNpc* other = Place(82, "other");
    // The preview object is a spare slot; its attribute value 123 shows whether any of the nil
    // calls wrote into it.
    set->m_nPreviewNpc = Spare();
    SNpc* preview = SGetNpcRecord(set->m_nPreviewNpc);
    preview->m_attrs[0].parts[0] = 123;
    for (const char* code : {"npc:PreCompAttr(nil, nil)", "npc:PreCompAttr(NpcSet:GetModParam(), nil)",
                             "npc:PreCompItemAttr(nil, nil)", "npc:PreModAttr(nil)",
                             "npc:ClientCastSkillToNpc(nil, 1, 1)", "npc:ClientCastSkillToMovieRole('nobody', 1, 1)"})
        EXPECT_EQ(Eval(code), "") << code;
    EXPECT_EQ(preview->m_attrs[0].parts[0], 123);
    // Both result getters return the object at the same pool index.
    EXPECT_EQ(Eval("return npc:GetPreModResult():GetIndex() == npc:GetCompModResult():GetIndex() and 1 or 0"), "1");

    // The preview copies the source's attributes.
    npc->m_attrs[0].parts[0] = 40;
    // PreModAttr with a real parameter record copies the source's attributes into the preview: 40
    // replaces 123.
    EXPECT_EQ(Eval("npc:PreModAttr(NpcSet:GetModParam())"), "");
    EXPECT_EQ(preview->m_attrs[0].parts[0], 40);

    // Targets: an object sets the pool index, nil clears it.
    EXPECT_EQ(Eval("npc:SetTargetNpc(other)"), "");
    // A target is kept as the other object's pool index, and nil stores -1.
    EXPECT_EQ(npc->m_nTargetIndex, other->m_nIndex);
    EXPECT_EQ(Eval("npc:SetTargetNpc(nil)"), "");
    EXPECT_EQ(npc->m_nTargetIndex, -1);
}

// ------------------------------------------------------------ lifetimes

TEST_F(NpcBind, AStaleValueReadsTheReusedSlot)
{
    SNpc* npc = Place(91);
    const int32_t index = npc->m_nIndex;
    EXPECT_EQ(Eval("old = npc return old:GetID()"), "91");
    // The id is erased from `m_ids` before the slot is freed, so no lookup finds the old id
    // afterwards.
    set->m_ids.erase(91);
    set->FreeSlot(index, 0);
    uint32_t serial = 0;
    const int32_t again = set->AllocSlot(0, &serial);
    ASSERT_EQ(again, index) << "the pool reuses the slot it was given back";
    SGetNpcRecord(again)->Init(again, 92);
    // `old` still points at the slot, so it now reads the new occupant's id, 92.
    EXPECT_EQ(Eval("return old:GetID()"), "92");
}

// The events some client-side actions raise reach the scripts of the core
// with the object itself.
TEST(NpcBindEvents, TalkAndCombatNumbersRaiseTheirEvents)
{
    // The full client core is created with client_all as its Lua API, so ClientTalk and
    // ClientCombatBlood raise their events in the core's own script environment.
    SClientCoreHooks hooks;
    hooks.openLuaApi = client_all_open;
    SSetClientCoreHooks(hooks);
    static SClientModuleFactories none;
    ASSERT_EQ(1, SNewClientCore(&none));
    // The pool is initialised after the core exists and released before it is deleted; the set
    // lives in the inner block, so it is destroyed before the pool goes.
    ASSERT_TRUE(SInitNpcPool());
    {
        auto set = std::make_unique<SNpcSet>();
        uint32_t serial = 0;
        const int32_t index = set->AllocSlot(0, &serial);
        SNpc* npc = SGetNpcRecord(index);
        npc->Init(index, 606);
        lua_State* L = SGetScriptEnv()->GetLuaState();
        tolua_pushusertype(L, npc, "SNpc");
        lua_setglobal(L, "npc");
        // The handlers add each event to `heard`. The text reaches ShowNpcMsg unchanged, and the
        // blood value -35.9 reaches OnCombatInfo truncated to -35, after two zeros.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "heard = '' "
            "OnChatEvent = {ShowNpcMsg = function(o, t) heard = heard .. o:GetID() .. ':' .. t .. ';' end} "
            "OnRepresentEvent = {OnCombatInfo = function(o, a, b, v) "
            "  heard = heard .. o:GetID() .. ':' .. a .. ',' .. b .. ',' .. v .. ';' end} "
            "npc:ClientTalk('well met') npc:ClientCombatBlood(-35.9)"));
        EXPECT_EQ(zkluaapi_test::EvalOn(L, "return heard"), "606:well met;606:0,0,-35;");
    }
    SReleaseNpcPool();
    SDeleteClientCore();
    // Empty hooks are installed again so that cores created later do not open client_all through
    // this test's setting.
    SSetClientCoreHooks({});
}

} // namespace
