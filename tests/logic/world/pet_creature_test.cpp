// Pets: message 136 sub-ids 0 to 4 built by the test peers' codec
// (tools/pet_codec.py) and handed to the pet module, the pet list with its
// events, model NPCs and pools, the attribute formulas, validity, and the
// pet requests read back by the peer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/pet_tables.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/logic/world/world_fixture.h"
#include "world/pet/creature.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Raised = std::vector<std::string>;

std::vector<Bytes> Encode(const std::vector<std::string>& messages)
{
    return worldtest::EncodeWithPeer("pet_codec.py", "pet", messages);
}

Bytes EncodeOne(const std::string& json) { return Encode({json}).at(0); }

// The peer's reading of the frames the client sent, one JSON line each.
std::vector<std::string> DecodeRequests(const std::vector<std::string>& frames)
{
    std::string input;
    for (const std::string& f : frames)
        input += zktest::ToHex(f) + "\n";
    const zktest::CommandResult r = zktest::RunTool("pet_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

// "pet<id>" for a pet handed to the scripts.
int PetToString(lua_State* L)
{
    auto* pet = static_cast<SCreature*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, pet != nullptr ? ("pet" + std::to_string(pet->id)).c_str() : "pet?");
    return 1;
}

std::map<int32_t, std::string>& StringTexts()
{
    static std::map<int32_t, std::string> texts;
    return texts;
}

const char* StringText(int32_t id)
{
    const auto it = StringTexts().find(id);
    return it != StringTexts().end() ? it->second.c_str() : nullptr;
}

// A record message (sub-id 0 or 4) in the codec's JSON form.
std::string Record(uint32_t id, int32_t templateId, const std::string& more = "", int sub = 0)
{
    return R"({"msg": 136, "sub": )" + std::to_string(sub) + R"(, "id": )" + std::to_string(id) +
           R"(, "template": )" + std::to_string(templateId) + R"(, "model": 1)" + more + "}";
}

// Pet templates: 1 "Rex" (random percentages up to 90, hold up to 9), 2 a
// template whose lowest roll is its whole range (base_randp_4 100), 3 a
// template of a higher use level.
const std::vector<worldtest::Named> kPetTemplates = {
    {{"creature_attr_name", "Rex"}, {"creature_attr_icon", "rex.png"}, {"creature_attr_square_icon", "rexsq.png"},
     {"creature_attr_type", "0"}, {"creature_attr_guard_type", "2"}, {"creature_attr_uselv", "10"},
     {"creature_attr_upmix_cost", "500"}, {"creature_attr_color", "1"}, {"creature_attr_base_npc_id", "1"},
     {"creature_attr_base_randp_0", "50"}, {"creature_attr_base_randp_1", "60"},
     {"creature_attr_base_randp_2", "70"}, {"creature_attr_base_randp_3", "80"},
     {"creature_attr_base_randp_4", "90"}, {"creature_attr_hold_0", "5"}, {"creature_attr_hold_1", "9"},
     {"creature_attr_hold_2", "3"}, {"creature_attr_base_attr_0", "100"}, {"creature_attr_base_attr_1", "200"},
     {"creature_attr_base_attr_2", "300"}, {"creature_attr_base_attr_3", "400"},
     {"creature_attr_base_attr_4", "500"}, {"creature_attr_base_attr_5", "600"},
     {"creature_attr_fit_attr_0", "10"}},
    {{"creature_attr_name", "Flat"}, {"creature_attr_base_npc_id", "1"}, {"creature_attr_base_randp_4", "100"},
     {"creature_attr_base_attr_0", "100"}, {"creature_attr_base_attr_1", "100"},
     {"creature_attr_base_attr_2", "100"}, {"creature_attr_base_attr_3", "100"},
     {"creature_attr_base_attr_4", "100"}, {"creature_attr_base_attr_5", "100"}},
    {{"creature_attr_name", "Elder"}, {"creature_attr_base_npc_id", "1"}, {"creature_attr_uselv", "20"},
     {"creature_attr_upmix_cost", "100"}, {"creature_attr_color", "3"}},
};

constexpr const char* kPetSettings =
    "[CreatureCommonVar]\r\nmoney_chg_type=1000\r\nfitparam=2\r\nmax_loyal=80\r\nmax_fit=10\r\n"
    "max_lifetime=999\r\n"
    "[CreatureFitLv]\r\nfitupdate3=45\r\n"
    "[CreatureFitProb]\r\nattr0=10\r\nattr1=0\r\n"
    "[Creaturegrew]\r\nattr0=3\r\nattr1=4\r\n"
    "[CreatureFitFaild]\r\nlevel_range0=2\r\nlevel_range1=5\r\nlevel_range2=8\r\nlevel_range3=10\r\n"
    "degrade_lv0=1\r\ndegrade_lv1=2\r\ndegrade_lv2=3\r\ndegrade_lv3=4\r\n"
    "[CreatureMixTimes]\r\nmixtimes1_needlv=30\r\nmixtimes2_needlv=60\r\n"
    "[CreatureFitConst]\r\nfit_const0=5\r\nfit_const1=0\r\n"
    "[CreatureStudySkill]\r\nstudyskill_lock_costib0=11\r\nstudyskill_lock_costib1=22\r\n"
    "studyskill_lock_costib2=33\r\n";

class PetTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        ASSERT_EQ(1, SCreateCreaturePool(0));
        tolua_usertype(L(), "SCreature");
        luaL_getmetatable(L(), "SCreature");
        lua_pushcfunction(L(), PetToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnCreatureEvent", "OnTradeEvent", "OnPlayerEvent"})));
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", "3"}}}));
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kCreatureName), gCreatureTemplateSetCreator, kPetTemplates));
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kCreatureCfgName),
                                   cfgtest::ParseIni(gCreatureCfgCreator, kPetSettings).release()));
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kCreatureLvName), gCreatureLevelUpAttrCreator,
                                      {{{"create_exp_low", "100"}}, {{"create_exp_low", "250"}}}));
        auto* filter = new STextFilter();
        filter->AddEntry(0, "bad", 0);
        filter->FinishLoading();
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kTextFilterName), filter));
        m_hooks = SGetClientCoreHooks();
        SClientCoreHooks hooks = m_hooks;
        hooks.stringResText = StringText;
        SSetClientCoreHooks(hooks);
        StringTexts() = {{kStrCrtOverdateFormat, "%d-%02d-%02d %02d:%02d"}, {kStrCrtTimeLimited, "limited"}};

        mgr = std::make_unique<SCreatureMgr>();
        player = MakeMe();
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(gPlayers.IndexOf(player), 0);
        list = &player->GetCreatureList();
        list->Init(0);
        // Without a level table the level row reads -1 places: room for
        // extendNum - 1 pets.
        list->extendNum = 11;
        ClearEvents();
    }
    void TearDown() override
    {
        if (list != nullptr)
            list->Clear();
        mgr.reset();
        SSetClientCoreHooks(m_hooks);
        WorldTest::TearDown();
        g_CreaturePool.Free();
    }

    // In a buffer of exactly the message's length; the module's answer.
    int Send(const Bytes& m) { return worldtest::SendExact(*mgr, m); }
    void SendAll(const std::vector<std::string>& json)
    {
        for (const Bytes& m : Encode(json))
            EXPECT_EQ(Send(m), 1);
    }
    SCreature* Pet(uint32_t id) const { return list->SearchID(id); }
    // The pet, trade and player events (the model NPCs' own representation
    // and map events left out).
    Raised Events()
    {
        Raised out;
        for (const std::string& e : WorldTest::Events())
            if (e.rfind("OnRepresentEvent.", 0) != 0 && e.rfind("OnMapEvent.", 0) != 0)
                out.push_back(e);
        return out;
    }

    std::unique_ptr<SCreatureMgr> mgr;
    SPlayer* player = nullptr;
    SCreatureList* list = nullptr;
    SClientCoreHooks m_hooks;
};

// ---------------------------------------------------------------- lengths

// Every message cut anywhere short of a whole message is refused and
// changes nothing; sub-id 2 takes exactly the lengths that end on a whole
// group, sub-id 1 any length past the pet id (its record here repeats the
// stored level, so a whole one changes nothing either).
TEST_F(PetTest, CutMessagesAreRejectedWhole)
{
    SendAll({Record(7, 1, R"(, "name": "Rex")")});
    const int32_t pets = g_CreaturePool.GetLiveCount();
    const int32_t npcs = g_NpcPool.GetLiveCount();
    ClearEvents();
    struct Case {
        const char* what;
        std::string json;
        std::vector<size_t> accepted;  // cut lengths that still form a whole message
    } cases[] = {
        {"sub-id 0", Record(8, 1, R"(, "name": "Max")"), {}},
        {"sub-id 0 without a name", Record(8, 1), {}},
        {"sub-id 1", R"({"msg": 136, "sub": 1, "id": 7, "unary": [[1, 1]]})", {6, 7, 8, 9, 10}},
        {"sub-id 2", R"({"msg": 136, "sub": 2, "id": 7, "groups": [[0, 3, [1, 2]], [1, 16, []]]})", {6, 16}},
        {"sub-id 3", R"({"msg": 136, "sub": 3, "id": 7, "skills": [1, 2, 3]})", {}},
        {"sub-id 4", Record(7, 1, R"(, "name": "Newname", "level": 9)", 4), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes whole = EncodeOne(c.json);
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            if (std::find(c.accepted.begin(), c.accepted.end(), length) != c.accepted.end())
                continue;
            EXPECT_EQ(Send(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))), 0);
        }
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), pets);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs);
    ASSERT_NE(Pet(7), nullptr);
    EXPECT_STREQ(Pet(7)->name, "Rex");
    EXPECT_EQ(Pet(7)->GetLv(), 1);
    EXPECT_TRUE(Pet(7)->descSkills.empty());
    EXPECT_EQ(list->GetCreatureCnt(), 1);
}

// A name must end inside the message; the 72 fixed bytes alone, or a name
// running to the end without its NUL, are refused.
TEST_F(PetTest, RecordNeedsATerminatedName)
{
    struct Case {
        const char* what;
        std::string more;
        int answer;
        int pets;
    } cases[] = {
        {"unterminated", R"(, "name_raw": "414243")", 0, 0},
        {"fixed part only", R"(, "name_raw": "")", 0, 0},
        {"empty name", R"(, "name_raw": "00")", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Clear();
        list->Init(0);
        list->extendNum = 11;
        EXPECT_EQ(Send(EncodeOne(Record(7, 1, c.more))), c.answer);
        EXPECT_EQ(list->GetCreatureCnt(), c.pets);
    }
}

// Groups of sub-id 2 cut inside their values refuse the message even when
// the first groups are whole.
TEST_F(PetTest, CompoundGroupsMustEndWhole)
{
    SendAll({Record(7, 1)});
    ClearEvents();
    const std::vector<std::string> json = {
        R"({"msg": 136, "sub": 2, "id": 7, "groups": [[0, 1, [5]]], "extra": 1})",
        R"({"msg": 136, "sub": 2, "id": 7, "groups": [[0, 1, [5]], [1, 15, [1, 2, 3]]]})",
    };
    for (const Bytes& m : Encode(json))
        EXPECT_EQ(Send(m), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Pet(7)->GetLv(), 1);
}

// ---------------------------------------------------------------- sub-id 0 and 4

TEST_F(PetTest, AddCreatesThePetWithItsModel)
{
    const int32_t npcs = g_NpcPool.GetLiveCount();
    SendAll({Record(7, 1,
                    R"(, "name": "Rex", "type": 0, "genius": 12, "level": 4, "exp": 4294967295, "fit": 3,)"
                    R"( "loyal": 50, "guard_type": 1, "lifetime": 20, "manual_skill": 2, "mix_times": 1,)"
                    R"( "time_limit": 0, "bind": 1, "value11": -7, "flags": 5, "rand": [50, 50, 50, 50, 50, 50])")});
    ASSERT_EQ(list->GetCreatureCnt(), 1);
    SCreature* pet = list->GetCreatureByIdx(0);
    EXPECT_EQ(pet->GetID(), 7u);
    EXPECT_EQ(pet->ownerIndex, 0);
    EXPECT_EQ(pet->GetGenius(), 12);
    EXPECT_EQ(pet->GetLv(), 4);
    EXPECT_EQ(pet->GetExp(), 4294967295u);
    EXPECT_EQ(pet->GetLoyal(), 50);
    EXPECT_EQ(pet->GetGuardType(), 1);
    EXPECT_EQ(pet->manualSkillIndex, 2);
    EXPECT_EQ(pet->GetMixTimes(), 1);
    EXPECT_EQ(pet->IsBind(), 1);
    EXPECT_EQ(pet->unaryAttrs[kCrtUnaryValue11], -7);
    EXPECT_EQ(pet->IsPlayerLock(), 1);
    EXPECT_EQ(pet->CanRecordLog(), 1);
    EXPECT_EQ(pet->GetMaxGrow(), 9);
    EXPECT_EQ(pet->maxRandPercent, 90);
    // The model NPC is a client NPC of the model template.
    ASSERT_NE(pet->GetModelNpc(), nullptr);
    EXPECT_EQ(pet->GetModelNpc()->m_nTemplateId, 1);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs + 1);
    EXPECT_EQ(Events(), Raised{"OnCreatureEvent.OnAdd pet7"});
}

// A record whose name differs from the template's is renamed before it is
// added; a name the filter refuses keeps the template's.
TEST_F(PetTest, RecordNameRaisesNameChangeBeforeAdd)
{
    SendAll({Record(7, 1, R"(, "name": "Rex")"), Record(8, 1, R"(, "name": "Biscuit")"),
             Record(9, 1, R"(, "name": "badboy")"), Record(10, 1, R"(, "name": "ABCDEFGHIJKLMNOPQRST")")});
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.OnAdd pet7", "OnCreatureEvent.OnNameChgd 8 Biscuit",
                                "OnCreatureEvent.OnAdd pet8", "OnCreatureEvent.OnAdd pet9",
                                "OnCreatureEvent.OnNameChgd 10 ABCDEFGHIJKLMNOP", "OnCreatureEvent.OnAdd pet10"}));
    EXPECT_STREQ(Pet(9)->GetName(), "Rex");
    EXPECT_STREQ(Pet(10)->GetName(), "ABCDEFGHIJKLMNOP");
}

TEST_F(PetTest, AddWithoutATemplateCreatesNothing)
{
    const int32_t npcs = g_NpcPool.GetLiveCount();
    SendAll({Record(7, 0), Record(8, 4), Record(9, 65535)});
    EXPECT_EQ(list->GetCreatureCnt(), 0);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), 0);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs);
    EXPECT_TRUE(Events().empty());
}

// A pet arriving at a full list raises OnCreatureMaximum once and leaves
// neither a pet object nor a model NPC behind.
TEST_F(PetTest, FullListLeavesNoPetAndNoModel)
{
    list->extendNum = 3;  // two places
    SendAll({Record(7, 1), Record(8, 1)});
    ASSERT_EQ(list->GetCreatureCnt(), 2);
    const int32_t pets = g_CreaturePool.GetLiveCount();
    const int32_t npcs = g_NpcPool.GetLiveCount();
    ClearEvents();
    SendAll({Record(9, 1)});
    EXPECT_EQ(Events(), Raised{"OnCreatureEvent.OnCreatureMaximum"});
    EXPECT_EQ(list->GetCreatureCnt(), 2);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), pets);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs);
}

// Sub-id 0 for an id the list holds updates that pet as sub-id 4 does;
// one id never names two pets, and the pools keep their counts.
TEST_F(PetTest, AddForAHeldIdRefreshesIt)
{
    SendAll({Record(7, 1, R"(, "level": 2)")});
    const int32_t pets = g_CreaturePool.GetLiveCount();
    const int32_t npcs = g_NpcPool.GetLiveCount();
    ClearEvents();
    for (int sub : {0, 4}) {
        SCOPED_TRACE(sub);
        SendAll({Record(7, 3, R"(, "level": 6, "name": "Elder")", sub)});
        EXPECT_EQ(list->GetCreatureCnt(), 1);
        EXPECT_EQ(Pet(7)->GetTemplateID(), 3);
        EXPECT_EQ(Pet(7)->GetLv(), 6);
        EXPECT_EQ(Pet(7)->ownerIndex, 0);
        EXPECT_NE(Pet(7)->GetModelNpc(), nullptr);
        EXPECT_EQ(g_CreaturePool.GetLiveCount(), pets);
        EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs);
    }
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.OnNameChgd 7 Elder", "OnCreatureEvent.ResetAttrFsh 7",
                                "OnCreatureEvent.ResetAttrFsh 7"}));
    // Id 0, which no search finds, is held once as well.
    SendAll({Record(0, 1), Record(0, 1)});
    EXPECT_EQ(list->GetCreatureCnt(), 2);
    EXPECT_EQ(list->IndexOf(0), 1);
    list->Remove(0);
    // A refresh of a pet not in the list changes nothing.
    ClearEvents();
    SendAll({Record(99, 1, "", 4)});
    EXPECT_EQ(list->GetCreatureCnt(), 1);
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- sub-id 1

TEST_F(PetTest, UnaryValuesRaiseTheirEvents)
{
    SendAll({Record(7, 1, R"(, "level": 2, "loyal": 30)")});
    ClearEvents();
    struct Case {
        int32_t index;
        int64_t value;
        Raised raised;
    } cases[] = {
        {0, 3, {"OnCreatureEvent.UnaryAttrChg 7"}},
        {1, 5, {"OnCreatureEvent.OnLevelUp 7 5", "OnCreatureEvent.UnaryAttrChg 7"}},
        {1, 5, {}},  // unchanged
        {2, 4294967290LL, {"OnCreatureEvent.OnExpChgd 7 4294967290", "OnCreatureEvent.UnaryAttrChg 7"}},
        {3, 2, {"OnCreatureEvent.UnaryAttrChg 7"}},
        {4, 31, {"OnCreatureEvent.OnLoyalChgd 7 31", "OnCreatureEvent.UnaryAttrChg 7"}},
        {5, -1, {"OnCreatureEvent.OnLifeTimeChgd 7 -1", "OnCreatureEvent.UnaryAttrChg 7"}},
        {6, 2, {"OnCreatureEvent.OnGuardStateChgd 7 2", "OnCreatureEvent.UnaryAttrChg 7"}},
        {8, 1, {"OnCreatureEvent.OnLockStateChgd 7 1", "OnCreatureEvent.UnaryAttrChg 7"}},
        {12, 4, {"OnCreatureEvent.UnaryAttrChg 7"}},
        {13, 9, {}},
        {255, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ClearEvents();
        SendAll({R"({"msg": 136, "sub": 1, "id": 7, "unary": [[)" + std::to_string(c.index) + ", " +
                 std::to_string(c.value) + "]]}"});
        EXPECT_EQ(Events(), c.raised);
    }
    EXPECT_EQ(Pet(7)->GetLv(), 5);
    EXPECT_EQ(Pet(7)->IsGuard(), 1);
    EXPECT_EQ(Pet(7)->GetGuardCate(), 0);
    EXPECT_EQ(Pet(7)->IsPlayerLock(), 1);
}

SCreatureList* g_removing = nullptr;

// RemovePet(id) for the scripts of the test.
int RemovePet(lua_State* L)
{
    g_removing->Remove(static_cast<uint32_t>(lua_tonumber(L, 1)));
    return 0;
}

// A script that removes the pet while it hears of one record ends the
// message: the records after it are not written into a freed pet.
TEST_F(PetTest, PetRemovedByAScriptStopsTheMessage)
{
    SendAll({Record(7, 1), Record(8, 1)});
    g_removing = list;
    lua_register(L(), "RemovePet", RemovePet);
    ASSERT_TRUE(Lua("local log = OnCreatureEvent.OnLevelUp\n"
                    "OnCreatureEvent.OnLevelUp = function(id, level) log(id, level) RemovePet(id) end"));
    ClearEvents();
    SendAll({R"({"msg": 136, "sub": 1, "id": 7, "unary": [[1, 3], [4, 9], [1, 4]]})",
             R"({"msg": 136, "sub": 2, "id": 8, "groups": [[0, 1, [5]], [0, 2, [6]]]})"});
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.OnLevelUp 7 3", "OnCreatureEvent.OnRemove 7",
                                "OnCreatureEvent.UnaryAttrChg 7", "OnCreatureEvent.CompoundAttrChg 8",
                                "OnCreatureEvent.CompoundAttrChg 8"}));
    EXPECT_EQ(list->GetCreatureCnt(), 1);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), 1);
    // A refresh whose new name makes a script remove the pet gives the
    // model NPC nobody could release.
    const int32_t npcs = g_NpcPool.GetLiveCount();
    ASSERT_TRUE(Lua("OnCreatureEvent.OnNameChgd = function(id) RemovePet(id) end"));
    SendAll({Record(8, 1, R"(, "name": "Gone")", 4)});
    EXPECT_EQ(list->GetCreatureCnt(), 0);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), 0);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs - 1);
    g_removing = nullptr;
}

// A record of index 13 is skipped and the next one still read; a message of
// the pet id alone changes nothing; a tail shorter than a record is left
// unread and the whole records before it are applied.
TEST_F(PetTest, UnaryIndexThirteenIsSkipped)
{
    SendAll({Record(7, 1)});
    ClearEvents();
    SendAll({R"({"msg": 136, "sub": 1, "id": 7, "unary": [[13, 77], [1, 3]]})",
             R"({"msg": 136, "sub": 1, "id": 7})", R"({"msg": 136, "sub": 1, "id": 99, "unary": [[1, 9]]})"});
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.OnLevelUp 7 3", "OnCreatureEvent.UnaryAttrChg 7"}));
    EXPECT_EQ(Pet(7)->GetLv(), 3);
    for (int32_t extra = 1; extra <= 4; ++extra) {
        SCOPED_TRACE(extra);
        ClearEvents();
        const std::string level = std::to_string(10 + extra);
        EXPECT_EQ(Send(EncodeOne(R"({"msg": 136, "sub": 1, "id": 7, "unary": [[1, )" + level +
                                 "]], \"extra\": " + std::to_string(extra) + "}")),
                  1);
        EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.OnLevelUp 7 " + level, "OnCreatureEvent.UnaryAttrChg 7"}));
    }
}

// ---------------------------------------------------------------- sub-id 2

TEST_F(PetTest, CompoundGroupsConsumeOneValuePerMaskBit)
{
    SendAll({Record(7, 2)});
    ClearEvents();
    // Attribute 6 with mask 0x0F takes 16 bytes and stores nothing; mask
    // bits 4 to 7 take nothing; the group after them is still read.
    SendAll({R"({"msg": 136, "sub": 2, "id": 7, "groups": [[6, 15, [1, 2, 3, 4]], [1, 240, []], [2, 6, [10, 50]]]})"});
    const SNpcAttrParts& acc = Pet(7)->attrAccs[2];
    EXPECT_EQ(acc.parts[kNpcAttrPartAdd], 10);
    EXPECT_EQ(acc.parts[kNpcAttrPartPercent], 50);
    EXPECT_EQ(acc.parts[kNpcAttrPartFinal], (acc.parts[kNpcAttrPartBase] + 10) * 150 / 100);
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.CompoundAttrChg 7", "OnCreatureEvent.CompoundAttrChg 7"}));
    // The final part is stored as received; a value equal to the stored
    // one raises nothing.
    ClearEvents();
    SendAll({R"({"msg": 136, "sub": 2, "id": 7, "groups": [[2, 8, [-5]], [2, 2, [10]]]})"});
    EXPECT_EQ(acc.parts[kNpcAttrPartFinal], -5);
    EXPECT_EQ(Events(), Raised{"OnCreatureEvent.CompoundAttrChg 7"});
}

// Final values saturate at 2147483647 and -2147483647.
TEST_F(PetTest, CompoundFinalSaturates)
{
    SendAll({Record(7, 2)});
    struct Case {
        int64_t base;
        int64_t add;
        int64_t percent;
        int32_t final;
    } cases[] = {
        {2147483647, 1, 100, 2147483647},
        {-2147483647, -1, 100, -2147483647},
        {-2147483648LL, 0, 0, -2147483647},
        {1000, 0, -50, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        SendAll({R"({"msg": 136, "sub": 2, "id": 7, "groups": [[0, 7, [)" + std::to_string(c.base) + ", " +
                 std::to_string(c.add) + ", " + std::to_string(c.percent) + "]]]}"});
        EXPECT_EQ(Pet(7)->GetPhyAtk(), c.final);
    }
}

// ---------------------------------------------------------------- sub-id 3

TEST_F(PetTest, SkillsOutsideTheRangeAreDropped)
{
    SendAll({Record(7, 1)});
    ClearEvents();
    SendAll({R"({"msg": 136, "sub": 3, "id": 7, "skills": [0, 12, 4001, 4000, 1, 0, 0, 0, 4294967295]})"});
    EXPECT_EQ(Pet(7)->descSkills, (std::vector<int32_t>{12, 4000, 1}));
    EXPECT_EQ(Pet(7)->GetDescSkillCnt(), 3);
    SendAll({R"({"msg": 136, "sub": 3, "id": 7, "skills": []})"});
    EXPECT_TRUE(Pet(7)->descSkills.empty());
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.DescSkillChged 7", "OnCreatureEvent.DescSkillChged 7"}));
}

// ---------------------------------------------------------------- dispatch

TEST_F(PetTest, ModulePublishesItself)
{
    tolua_usertype(L(), "SCreatureMgr");
    EXPECT_TRUE(mgr->Init());
    ASSERT_TRUE(Lua("probe = tostring(CreatureMgr ~= nil)"));
    lua_getglobal(L(), "probe");
    EXPECT_STREQ(lua_tostring(L(), -1), "true");
    lua_pop(L(), 1);
}

TEST_F(PetTest, MessagesNeedALocalPlayer)
{
    const Bytes add = EncodeOne(Record(7, 1));
    // A fight result (sub-id 8, 220 bytes) goes to the local player's list.
    Bytes result(220, 0);
    result[0] = 136;
    result[1] = 8;
    player->Id = 0;
    EXPECT_EQ(Send(add), 0);
    EXPECT_EQ(Send(result), 0);
    player->Id = 77;
    EXPECT_EQ(list->GetCreatureCnt(), 0);
    EXPECT_EQ(Send(result), 1);
    // Other ids and sub-ids above 8 are not read.
    Bytes other = add;
    other[0] = 135;
    EXPECT_EQ(Send(other), 0);
    Bytes high = add;
    high[1] = 9;
    EXPECT_EQ(Send(high), 0);
    EXPECT_EQ(mgr->OnMessage(nullptr, 0), 0);
    EXPECT_EQ(list->GetCreatureCnt(), 0);
    EXPECT_EQ(Send(add), 1);
    EXPECT_EQ(list->GetCreatureCnt(), 1);
}

// ---------------------------------------------------------------- list

TEST_F(PetTest, RemoveAndClearGiveEverythingBack)
{
    const int32_t npcs = g_NpcPool.GetLiveCount();
    SendAll({Record(7, 1), Record(8, 1), Record(9, 1)});
    ClearEvents();
    EXPECT_EQ(list->Remove(8), 1);
    EXPECT_EQ(list->Remove(8), 0);
    EXPECT_EQ(Events(), Raised{"OnCreatureEvent.OnRemove 8"});
    EXPECT_EQ(list->GetCreatureByIdx(1)->id, 9u);
    EXPECT_EQ(list->SearchID(0), nullptr);
    EXPECT_EQ(list->GetCreatureByIdx(2), nullptr);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), 2);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs + 2);
    player->Clear();
    EXPECT_EQ(list->GetCreatureCnt(), 0);
    EXPECT_EQ(list->ownerIndex, -1);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), 0);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcs);
}

TEST_F(PetTest, GuardSlots)
{
    SendAll({Record(7, 1), Record(8, 1)});
    ClearEvents();
    list->SendCurGuardCreature(8, 2, 0);
    list->SendCurGuardCreature(8, 0, 0);
    list->SendCurGuardCreature(99, 1, 1);
    list->SendCurGuardCreature(7, 1, 2);
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.OnChgSelCreature pet8 0", "OnCreatureEvent.OnChgSelCreature pet8 0",
                                "OnCreatureEvent.OnChgSelCreature nil 1"}));
    EXPECT_EQ(list->guardSlots[0].previous, 2);
    EXPECT_EQ(list->GetCurGuardCreture(), nullptr);  // state 0
    EXPECT_EQ(list->GetCurGuardCretureIdx(0), 1);
    EXPECT_EQ(list->GetCurGuardCretureIdx(1), -1);
    EXPECT_EQ(list->GetCurGuardCretureIdx(2), -1);
    list->SendCurGuardCreature(7, 3, 0);
    EXPECT_EQ(list->GetCurGuardCreture(), Pet(7));
}

// A sixth pet offered in a trade is not kept, yet the scripts hear of it.
TEST_F(PetTest, TradeSetsHoldFivePets)
{
    for (uint32_t id = 1; id <= 6; ++id)
        list->ProcessSelfTradeCrtChg(id, 10, 1);
    EXPECT_EQ(list->selfTradePets.size(), 5u);
    EXPECT_EQ(list->selfTradePets.count(6), 0u);
    EXPECT_EQ(Events().back(), "OnTradeEvent.OnSelfCrtChg 6 10 1");
    list->ProcessSelfTradeCrtChg(3, 0, 0);
    list->ProcessTarTradeCrtChg(4, 5, 1);
    EXPECT_EQ(list->selfTradePets.size(), 4u);
    EXPECT_EQ(list->targetTradePets.size(), 1u);
    list->ClearTradeSets();
    EXPECT_TRUE(list->selfTradePets.empty());
    EXPECT_TRUE(list->targetTradePets.empty());
}

TEST_F(PetTest, CooldownExtendAndLocalIds)
{
    list->NotifyCoolDownSkill(-1);
    EXPECT_EQ(list->skillCooldownEnd, 0u);
    list->NotifyCoolDownSkill(30);
    EXPECT_EQ(list->skillCooldownEnd, core->GetClock() + 30);
    list->SetExtendNum(6);
    EXPECT_EQ(list->GetCreatureMaxCnt(), 5);
    EXPECT_EQ(Events(), (Raised{"OnCreatureEvent.StartSkillCD 30", "OnCreatureEvent.OnExtendChgd"}));
    // Without an owner there is no room at all.
    list->ownerIndex = -1;
    EXPECT_EQ(list->GetCreatureMaxCnt(), 0);
    list->ownerIndex = 0;
    // Pets without a server id count up from -1000 and never get 0.
    SSetCreatureSerialCounter(-1);
    SCreature* a = SCreature::Create(0, 1);
    SCreature* b = SCreature::Create(0, 1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(static_cast<int32_t>(a->id), -1);
    EXPECT_EQ(b->id, 1u);
    SCreature::Free(a);
    SCreature::Free(b);
    // Creating the pool again fails and leaves the counter alone.
    EXPECT_EQ(SCreateCreaturePool(0), 0);
    EXPECT_EQ(SNextLocalCreatureId(), 2);
}

// ---------------------------------------------------------------- upmix

TEST_F(PetTest, UpmixChecksInOrder)
{
    zktest::RecordingConnection connection;
    zktest::ScopedRequestConnection scoped(&connection);
    SendAll({Record(1, 1, R"(, "fit": 2, "genius": 5)"), Record(2, 1, R"(, "fit": 1, "genius": 2)"),
             Record(3, 3, R"(, "genius": 9)"), Record(4, 1, R"(, "time_limit": 5)")});
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 500);
    ClearEvents();
    struct Case {
        int32_t first;
        int32_t second;
        int32_t code;
    } cases[] = {
        {1, 1, kUpmixNoOwner}, {0, 7, kUpmixNoPet}, {3, 0, kUpmixTimeLimit}, {0, 3, kUpmixTimeLimit},
        {2, 0, kUpmixUseLevel}, {0, 1, kUpmixFit}, {1, 0, kUpmixOk}, {0, 2, kUpmixOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        EXPECT_EQ(list->CanUpmix(c.first, c.second), c.code);
    }
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 499);
    EXPECT_EQ(list->CanUpmix(1, 0), kUpmixMoney);
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 500);
    ClearEvents();
    EXPECT_EQ(list->ReqUpmix(2, 2), 0);
    EXPECT_EQ(list->ReqUpmix(1, 0), 1);
    EXPECT_EQ(Events(), Raised{"OnCreatureEvent.OnUpmixError 5"});
    EXPECT_EQ(DecodeRequests(connection.frames),
              std::vector<std::string>{R"({"request": "ReqUpmix", "first": 1, "second": 0})"});
}

// ---------------------------------------------------------------- requests

TEST_F(PetTest, RequestsReadBackByThePeer)
{
    zktest::RecordingConnection connection;
    zktest::ScopedRequestConnection scoped(&connection);
    SendAll({Record(7, 1, R"(, "name": "Rex", "flags": 4)"), Record(8, 1)});
    SCreature* pet = Pet(7);
    EXPECT_EQ(pet->ReqResetName("Nox"), 1);
    EXPECT_EQ(pet->ReqResetName("Rex"), 0);     // the current name
    EXPECT_EQ(pet->ReqResetName(""), 0);
    EXPECT_EQ(pet->ReqResetName("badname"), 0); // the filter refuses it
    EXPECT_EQ(pet->ReqPlayerLock(1), 0);        // flags bit 2 is set
    EXPECT_EQ(pet->ReqPlayerLock(0), 1);
    EXPECT_EQ(pet->ReqSwitchGuardState(2, -3), 1);
    EXPECT_EQ(pet->ReqSwitchGuardType(1), 0);   // 1000 money needed
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 1000);
    EXPECT_EQ(pet->ReqSwitchGuardType(1), 1);
    EXPECT_EQ(pet->Dismiss(), 1);
    EXPECT_EQ(list->EnableAutoFeedParam(-1, 2, 3), 1);
    EXPECT_EQ(list->ReqAddLoyal(), 1);
    EXPECT_EQ(list->ReqReplaceSkill(4000000000u), 1);
    EXPECT_EQ(list->ChoiceCreature(1), 1);
    EXPECT_EQ(list->ChoiceCreature(2), 0);
    EXPECT_EQ(list->CleanChoiceCreature(), 1);
    EXPECT_EQ(DecodeRequests(connection.frames),
              (std::vector<std::string>{
                  R"({"request": "ReqRstName", "id": 7, "name": "Nox"})",
                  R"({"request": "LockCrt", "id": 7, "lock": 0})",
                  R"({"request": "ReqChgGudState", "id": 7, "a": 2, "b": -3})",
                  R"({"request": "ReqChgGudType", "id": 7, "value": 1})",
                  R"({"request": "Dismiss", "id": 7})",
                  R"({"request": "AutoFeed", "a": -1, "b": 2, "c": 3})",
                  R"({"request": "AddLoyal"})",
                  R"({"request": "ReqCrtRplSkl", "value": 4000000000})",
                  R"({"request": "ChoiceCrt", "id": 8})",
                  R"({"request": "ChoiceCrt", "id": 0})",
              }));
}

// Without the item module the item-gated requests are not sent; a pet with a
// time limit shows string 2558 first.
TEST_F(PetTest, ItemGatedRequestsNeedTheItemBox)
{
    zktest::RecordingConnection connection;
    zktest::ScopedRequestConnection scoped(&connection);
    SendAll({Record(7, 1), Record(8, 1, R"(, "time_limit": 5)")});
    ClearEvents();
    EXPECT_EQ(list->ReqReset(7, 0), 0);
    EXPECT_EQ(list->ReqResetByIB(7, 1), 0);
    EXPECT_EQ(list->ReqUpFitByItem(7), 0);
    EXPECT_EQ(list->ReqExtractSkill(7, 16), 0);
    EXPECT_EQ(list->ReqExtractSkill(8, 16), 0);
    EXPECT_EQ(list->ReqStudySkill(8, 3), 0);
    EXPECT_EQ(list->ReqExpand(), 0);
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_EQ(Events(), (Raised{"OnPlayerEvent.RuntimeMessage limited 2000 0",
                                "OnPlayerEvent.RuntimeMessage limited 2000 0"}));
}

// ---------------------------------------------------------------- formulas

// base = randPercent x base attribute / 100 + addend, d = base - fit_const,
// X = (fitparam x fit + 100) x d x F, Y = grow x G x 100,
// r = (X + Y) x level x 100 / 10^4 / 100 / 100 + factor x fit attribute / 100.
TEST_F(PetTest, AttributeBaseFormula)
{
    SCreature* pet = SCreature::Create(5, 1);
    ASSERT_NE(pet, nullptr);
    struct Case {
        const char* what;
        int32_t rand;
        int32_t addend;
        int32_t fit;
        int32_t grow;
        int32_t level;
        int32_t factor;
        int32_t attr;
        int32_t expected;
    } cases[] = {
        // base 55, d 50, X = 106 x 50 x 10 = 53000, Y = 7 x 3 x 100 = 2100:
        // 55100 x 200 x 100 / 10^8 = 11, plus 50 x 10 / 100 = 5.
        {"worked", 50, 5, 3, 7, 200, 50, 0, 16},
        {"level 1", 50, 5, 3, 7, 1, 0, 0, 0},
        // Attribute 1: fit probability 0, G = 4: 7 x 4 x 100 x 10^6 x 100 / 10^8.
        {"grow only", 50, 5, 3, 7, 1000000, 0, 1, 2800},
        // grow x G = 2^32 + 4 wraps to 4 in 32 bits: 400 x 10^6 x 100 / 10^8.
        {"wrapping product", 50, 5, 3, 0x40000001, 1000000, 0, 1, 400},
        {"negative", 0, -100, 0, -7, 200, 0, 0, 0},
        {"attribute 6", 50, 5, 3, 7, 200, 50, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(pet->randPercent), std::end(pet->randPercent), c.rand);
        pet->baseAddend = c.addend;
        pet->unaryAttrs[kCrtUnaryFit] = c.fit;
        pet->grow = c.grow;
        pet->unaryAttrs[kCrtUnaryLevel] = c.level;
        pet->fitAttrFactor = c.factor;
        EXPECT_EQ(pet->CalcAttrBase(c.attr), c.expected);
    }
    SCreature::Free(pet);
}

TEST_F(PetTest, BaseStarPercent)
{
    SCreature* pet = SCreature::Create(5, 1);
    SCreature* flat = SCreature::Create(6, 2);
    ASSERT_TRUE(pet != nullptr && flat != nullptr);
    // D = 2100, m = 2100 x 90 / 100 = 1890.
    std::fill(std::begin(pet->randPercent), std::end(pet->randPercent), 100);
    EXPECT_EQ(pet->CalcBaseStarPercent(), 100);
    std::fill(std::begin(pet->randPercent), std::end(pet->randPercent), 50);
    EXPECT_EQ(pet->CalcBaseStarPercent(), (1050 - 1890) * 100 / 210);
    // D equals m: no range to place the roll in.
    std::fill(std::begin(flat->randPercent), std::end(flat->randPercent), 70);
    EXPECT_EQ(flat->CalcBaseStarPercent(), 0);
    flat->templateId = 99;
    EXPECT_EQ(flat->CalcBaseStarPercent(), 0);
    EXPECT_EQ(pet->GetBaseAttr(5, 1), 90 * 600 / 100);
    EXPECT_EQ(pet->GetBasePhyDefense(0), 50 * 300 / 100);
    SCreature::Free(pet);
    SCreature::Free(flat);
}

TEST_F(PetTest, TemplateValues)
{
    SendAll({Record(7, 1, R"(, "fit": 3, "mix_times": 1, "level": 2)")});
    SCreature* pet = Pet(7);
    EXPECT_STREQ(pet->GetIcon(), "rex.png");
    EXPECT_EQ(pet->GetUseLv(), 10);
    EXPECT_EQ(pet->GetFitAddP(), 6);
    EXPECT_EQ(pet->GetUpMixPro(), 45);
    EXPECT_EQ(pet->GetNextMixLv(), 60);
    EXPECT_EQ(pet->GetMaxLifeTime(), 999);
    EXPECT_EQ(pet->GetCurLvExpUpLimit(), 250);
    EXPECT_EQ(list->CalcUpmixCost(0), 500);
    EXPECT_EQ(list->CalcUpmixCost(1), 0);
    EXPECT_EQ(mgr->GetCreatureName(3), std::string("Elder"));
    EXPECT_EQ(mgr->GetCreatureIcon(4), std::string(""));
    EXPECT_EQ(mgr->GetCreatureColor(3), 3);
    EXPECT_EQ(mgr->GetCreatureColor(4), -1);
    EXPECT_EQ(mgr->GetLockSkillCostIB(1), 11);
    EXPECT_EQ(mgr->GetLockSkillCostIB(3), 33);
    EXPECT_EQ(mgr->GetLockSkillCostIB(4), -1);
    struct Degrade {
        int32_t fit;
        int32_t degrade;
    } degrades[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {10, 4}, {11, 0}};
    for (const Degrade& d : degrades) {
        pet->unaryAttrs[kCrtUnaryFit] = d.fit;
        EXPECT_EQ(pet->GetUpMixDegrade(), d.degrade) << d.fit;
    }
    struct Delta {
        int32_t v;
        int32_t delta;
    } deltas[] = {{-1, 0}, {0, 0}, {4, 2 * (pet->GetBaseAttr(0, 0) - 5) * 4 / 100}, {11, 0}};
    for (const Delta& d : deltas)
        EXPECT_EQ(pet->GetPhyAtkFitDelta(d.v), d.delta) << d.v;
}

// ---------------------------------------------------------------- validity

TEST_F(PetTest, ValidityAndActivation)
{
    const uint32_t now = core->GetClock();
    SendAll({Record(7, 1, R"(, "level": 1, "lifetime": 5)")});
    SCreature* pet = Pet(7);
    // The avatar's level is 0 in this world: any pet of level 1 is above it.
    struct Case {
        const char* what;
        uint32_t timeLimit;
        int32_t lock;
        int32_t level;
        int32_t lifetime;
        int32_t invalid;
        int32_t active;
    } cases[] = {
        {"expired", now - 1, 0, 0, 5, 1, 3},
        {"limit ahead", now + 100, 0, 0, 5, 0, -1},
        {"locked", 0, 1, 0, 5, 0, 6},
        {"above the owner", 0, 0, 1, 5, 2, 4},
        {"no lifetime", 0, 0, 0, 0, 0, 1},
        {"fine", 0, 0, 0, 5, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pet->unaryAttrs[kCrtUnaryTimeLimit] = static_cast<int32_t>(c.timeLimit);
        pet->unaryAttrs[kCrtUnaryLockState] = c.lock;
        pet->unaryAttrs[kCrtUnaryLevel] = c.level;
        pet->unaryAttrs[kCrtUnaryLifetime] = c.lifetime;
        EXPECT_EQ(pet->ChkInvalid(), c.invalid);
        EXPECT_EQ(pet->CanBeActive(), c.active);
        EXPECT_EQ(list->ChkInvalidCreature(7), c.invalid);
    }
    // An id the player does not own answers -1, not a pet's "valid".
    EXPECT_EQ(list->ChkInvalidCreature(8), -1);
    // Without an owner a pet of level 1 or more is invalid.
    pet->ownerIndex = -1;
    pet->unaryAttrs[kCrtUnaryLevel] = 1;
    EXPECT_EQ(pet->ChkInvalid(), 2);
}

// The time limit goes through string 921 as a checked format: a text whose
// conversions do not fit five integers is shown as it stands.
TEST_F(PetTest, OverdateTimeUsesTheCheckedFormat)
{
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    SendAll({Record(7, 1)});
    SCreature* pet = Pet(7);
    EXPECT_STREQ(pet->GetOverdateTime(), "");
    pet->unaryAttrs[kCrtUnaryTimeLimit] = 1700000000;
    EXPECT_STREQ(pet->GetOverdateTime(), "2023-11-14 22:13");
    EXPECT_EQ(pet->GetOverdateTime(), mgr->TextBuffer());
    StringTexts()[kStrCrtOverdateFormat] = "%s until %d%n";
    EXPECT_STREQ(pet->GetOverdateTime(), "%s until %d%n");
    if (oldTz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ---------------------------------------------------------------- the full record

TEST_F(PetTest, LoadFromNetDataReadsTheFullRecord)
{
    const zktest::CommandResult r = zktest::RunTool(
        "pet_codec.py", {"full"},
        R"({"template": 3, "type": 2, "genius": 9, "level": 7, "fit": 4, "skills": [0, 5, 4001, 6],)"
        R"( "model": 0, "rand": [1, 2, 3, 4, 5, 6], "name": "ABCDEFGHIJKLMNOPQ", "time_limit": 77, "flags": 1})"
        "\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string raw = zktest::FromHex(zktest::Lines(r.out).at(0));
    ASSERT_EQ(raw.size(), kCreatureNetDataLen);
    SendAll({Record(7, 1)});
    SCreature* pet = Pet(7);
    const int32_t model = pet->modelNpcTemplate;
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    ClearEvents();
    EXPECT_FALSE(pet->LoadFromNetData(bytes, kCreatureNetDataLen - 1));
    EXPECT_EQ(pet->GetTemplateID(), 1);
    ASSERT_TRUE(pet->LoadFromNetData(bytes, kCreatureNetDataLen));
    EXPECT_EQ(pet->GetID(), 7u);
    EXPECT_EQ(pet->GetTemplateID(), 3);
    EXPECT_EQ(pet->GetType(), 2);
    EXPECT_EQ(pet->GetGenius(), 9);
    EXPECT_EQ(pet->GetLv(), 7);
    EXPECT_EQ(pet->descSkills, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(pet->modelNpcTemplate, model);  // 0 is not taken
    EXPECT_EQ(pet->randPercent[5], 6);
    EXPECT_STREQ(pet->GetName(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(pet->GetTimeLimit(), 77u);
    EXPECT_EQ(pet->CanRecordLog(), 1);
    // No name event: the name is copied directly.
    for (const std::string& e : Events())
        EXPECT_EQ(e.find("OnNameChgd"), std::string::npos) << e;
}

} // namespace
