// Pets, the pet list, fusion, the pet module and the pet fight as the
// scripts reach them through the client_all package: the pet fight test
// world (local player 77 in slot 0, the pet pool, pet tables, recorded
// requests) with the package opened on its Lua state.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/text_filter.h"
#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/world/pet_fight_fixture.h"
#include "world/pet/creature.h"
#include "world/pet/creature_activity.h"

namespace {

using zkluaapi_test::EvalOn;

// Settings text in INI form with CRLF line ends. Many expectations below come from it: fitparam 2
// turns a fit of 3 into GetFitAddP 6, and fitupdate3 is GetUpMixPro 45 at fit 3. The
// mixtimes1/2_needlv entries give GetNextMixLv 30 after no fusions and 60 after one. mix_cost is
// Mix:GetCost 2000, and studyskill_lock_costib0 to 2 answer GetLockSkillCostIB(1) to (3).
constexpr const char* kPetSettings =
    "[CreatureCommonVar]\r\nmoney_chg_type=1000\r\nfitparam=2\r\nmix_cost=2000\r\nmax_loyal=100\r\n"
    "max_lifetime=999\r\nsoul_addattr_pro=17\r\n"
    "[CreatureFitLv]\r\nfitupdate3=45\r\n"
    "[CreatureMixTimes]\r\nmixtimes1_needlv=30\r\nmixtimes2_needlv=60\r\n"
    "[CreatureFight]\r\nenablechallenge_cnt=10\r\nenablechallenge_buycnt=5\r\n"
    "[CreatureStudySkill]\r\nstudyskill_lock_costib0=11\r\nstudyskill_lock_costib1=22\r\n"
    "studyskill_lock_costib2=33\r\n";

// Builds on the pet fight world with the client_all package, the pet settings, a one-word name
// filter and the four globals List, Mix, Act and Mgr. Each test then only has to create pets and
// evaluate Lua.
class PetBinding : public pettest::PetFightTest {
protected:
    void SetUp() override
    {
        PetFightTest::SetUp();
        // A fatal failure in the base setup leaves no usable world, and returning keeps the steps
        // below from touching it.
        if (HasFatalFailure())
            return;
        // The type names that Put pushes under belong to this package, so it must be open before
        // any global is published.
        ASSERT_EQ(client_all_open(L()), 1);
        // Every settings-derived expectation in this file depends on these values being loaded.
        ASSERT_TRUE(PetSettings(kPetSettings));
        // Names may not hold "bad".
        auto* filter = new STextFilter();
        filter->AddEntry(0, "bad", 0);
        filter->FinishLoading();
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kTextFilterName), filter));
        // The list belongs to the local player, and Mix and Act are taken from it, which is why
        // List:GetCreatureMix() == Mix holds in the conventions test.
        list = &me->GetCreatureList();
        Put("List", list, "SCreatureList");
        Put("Mix", &list->GetCreatureMix(), "SCreatureMix");
        Put("Act", &list->GetActivity(), "SCreatureActivity");
        Put("Mgr", &mgr, "SCreatureMgr");
    }

    // Pushes the pointer as a tolua userdata of the named type and stores it as a Lua global. Lua
    // then works on the live C++ object, so changes made from C++ after a Put show up in later
    // Eval results.
    void Put(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    // Runs a chunk on the fixture's Lua state and returns its results as text in the EvalCase
    // form.
    std::string Eval(const std::string& text) { return EvalOn(L(), text); }

    // Owned by the fixture and published as Mgr. It answers from the installed tables, e.g. 'Grey
    // Wolf' for template 1 and an empty name for 0 or 4.
    SCreatureMgr mgr;
    // Set in SetUp; null before it.
    SCreatureList* list = nullptr;
};

// An empty piece between '|' signs is an empty string result, and a chunk that returns nothing
// gives an empty expected text.
struct EvalCase {
    const char* lua;
    const char* expected;   // results joined by "|", or "ERROR: " and the message
};

// ---------------------------------------------------------------- conventions

TEST_F(PetBinding, CallsFollowTheConventions)
{
    // The id has its top bit set (0x80000005 is 2147483653), so both the returned id and the
    // SearchID argument cross the 2^31 - 1 boundary.
    SCreature* pet = AddPet(0x80000005u, 1);
    ASSERT_NE(pet, nullptr);
    pet->ApplyUnary(kCrtUnaryLevel, 12);
    Put("P", pet, "SCreature");
    // These are tolua's argument checks: a nil where an object or number belongs, a nil or
    // wrong-type self, and calls the binding adapts. Every error names the Lua-side function.
    const EvalCase cases[] = {
        {"return P:GetLv()", "12"},
        {"return P:GetLv(nil)",
         "ERROR: error in function 'GetLv'.\n     argument #2 is 'nil'; '[no object]' expected.\n"},
        {"return SCreature.GetLv(nil)", "ERROR: invalid 'self' in function 'GetLv'"},
        {"return List.GetCreatureCnt(nil)", "ERROR: invalid 'self' in function 'GetCreatureCnt'"},
        {"return Act.GetSelfRank(nil)", "ERROR: invalid 'self' in function 'GetSelfRank'"},
        {"return P.GetLv(List)",
         "ERROR: error in function 'GetLv'.\n     argument #1 is 'SCreatureList'; 'SCreature' expected.\n"},
        // An id with the top bit set arrives above 2^31 - 1, both ways.
        {"return P:GetID()", "2147483653"},
        {"return List:SearchID(2147483653):GetID()", "2147483653"},
        // Optional arguments: left out they take their default, nil fails.
        {"return List:GetCurGuardCretureIdx()", "-1"},
        {"return List:GetCurGuardCretureIdx(nil)",
         "ERROR: error in function 'GetCurGuardCretureIdx'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"return tostring(P:GetBasePhyAtk() == P:GetBasePhyAtk(0))", "true"},
        {"return P:GetBasePhyAtk(nil)",
         "ERROR: error in function 'GetBasePhyAtk'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"return Act:ReqSearchRank(nil)",
         "ERROR: error in function 'ReqSearchRank'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        // A truth-value result is a number.
        {"return P:IsGuard(), P:IsOriginal()", "0|1"},
        // Without a model object the representation id is all ones.
        {"return P:GetResId()", "4294967295"},
        {"return P:GetModelNpc()", "nil"},
        {"return tostring(List:GetCreatureMix() == Mix), tostring(List:GetActivity() == Act)", "true|true"},
        {"return Mgr.GetCreatureName(nil, 1)", "ERROR: invalid 'self' in function 'GetCreatureName'"},
        // The calls that the binding adapts name the Lua function too.
        {"return P.CanBeActive(nil)", "ERROR: invalid 'self' in function 'CanBeActive'"},
        {"return P.IsBind(nil)", "ERROR: invalid 'self' in function 'IsBind'"},
        {"return List.ChkInvalidCreature(nil, 1)", "ERROR: invalid 'self' in function 'ChkInvalidCreature'"},
    };
    // Each failure names the chunk that produced it.
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;
}

// Argument numbers are brought to 32 bits before the logic sees them. -1 becomes 4294967295, 2^32
// + 5 wraps to 5 and 2.9 truncates to 2, while NaN, both infinities and 1e20 find no pet.
TEST_F(PetBinding, NumbersReachTheLogicGuarded)
{
    // Pets whose ids are what each conversion of the argument gives.
    for (uint32_t id : {4294967295u, 5u, 2u})
        ASSERT_NE(AddPet(id, 1), nullptr);
    // The list holds ids 4294967295, 5 and 2 in that order. An index of 1.9 truncates to 1 (id 5),
    // and -0.9 or NaN land on 0 (id 4294967295). An index of -1.5 gives -1, and the count itself
    // is one past the end, so both give nil.
    const EvalCase cases[] = {
        {"return List:SearchID(-1):GetID()", "4294967295"},
        {"return List:SearchID(4294967296 + 5):GetID()", "5"},
        {"return List:SearchID(2.9):GetID()", "2"},
        {"return List:SearchID(0/0)", "nil"},
        {"return List:SearchID(1/0)", "nil"},
        {"return List:SearchID(-1/0)", "nil"},
        {"return List:SearchID(1e20)", "nil"},
        // Indexes: 1.9 is 1, -0.9 is 0, -1.5 is -1 and out of the list.
        {"return List:GetCreatureByIdx(1.9):GetID()", "5"},
        {"return List:GetCreatureByIdx(-0.9):GetID()", "4294967295"},
        {"return List:GetCreatureByIdx(-1.5)", "nil"},
        {"return List:GetCreatureByIdx(List:GetCreatureCnt())", "nil"},
        {"return List:GetCreatureByIdx(0/0):GetID()", "4294967295"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;
    // An unsigned flag of -1 reaches the logic as all ones.
    SCreature* pet = list->SearchID(5);
    Put("P", pet, "SCreature");
    // Both arguments go through the same conversion: -2.9 truncates to -2 and -1 reaches the
    // unsigned flag as all ones. The Lua result must therefore equal a direct C++ call with (-2,
    // -1).
    EXPECT_EQ(Eval("return P:GetSkillNumByType(-2.9, -1)"), std::to_string(pet->GetSkillNumByType(-2, -1)));
}

// ---------------------------------------------------------------- the pet

TEST_F(PetBinding, PetValuesFromTheRecordAndTheSettings)
{
    // Template 2 is the one named 'Tusk Boar' in the pet tables.
    SCreature* pet = AddPet(40, 2);
    ASSERT_NE(pet, nullptr);
    // A fit of 3 times fitparam 2 gives GetFitAddP 6, and fitupdate3 supplies GetUpMixPro 45.
    pet->ApplyUnary(kCrtUnaryFit, 3);
    pet->ApplyUnary(kCrtUnaryGuardState, 3);
    pet->ApplyUnary(kCrtUnaryBind, 1);
    pet->ApplyUnary(kCrtUnaryFlags, kCrtFlagPlayerLock);
    // With one fusion done, the next fusion level is mixtimes2_needlv, which is 60.
    pet->ApplyUnary(kCrtUnaryMixTimes, 1);
    pet->type = 4;
    Put("P", pet, "SCreature");
    // GetOverdateTime gives an empty string for a pet that is not time-limited. No skills were
    // applied, so the skill getters give nil and a count of 0.
    const EvalCase cases[] = {
        {"return P:GetName(), P:GetTemplateID()", "Tusk Boar|2"},
        {"return P:GetFit(), P:GetFitAddP()", "3|6"},
        {"return P:GetUpMixPro()", "45"},
        {"return P:GetMaxLifeTime()", "999"},
        {"return P:GetNextMixLv()", "60"},
        {"return P:GetGuardState(), P:GetGuardCate(), P:IsGuard()", "3|1|1"},
        {"return P:IsBind(), P:IsPlayerLock(), P:IsOriginal()", "1|1|0"},
        {"return P:IsTimeLimit(), P:IsOverdate(), P:GetOverdateTime()", "0|0|"},
        {"return P:GetMaunualSkill(), P:GetDescSkillByIdx(0), P:GetDescSkillCnt()", "nil|nil|0"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;

    // No fusions look up mixtimes1_needlv (30). Two fusions have no mixtimes3_needlv in the
    // settings and give -1.
    pet->ApplyUnary(kCrtUnaryMixTimes, 0);
    EXPECT_EQ(Eval("return P:GetNextMixLv()"), "30");
    pet->ApplyUnary(kCrtUnaryMixTimes, 2);
    EXPECT_EQ(Eval("return P:GetNextMixLv()"), "-1");
    // With guard state 0, the guard category falls back to -1 and IsGuard to 0.
    pet->ApplyUnary(kCrtUnaryGuardState, 0);
    EXPECT_EQ(Eval("return P:GetGuardCate(), P:IsGuard()"), "-1|0");
    // The six fit deltas keep the attribute order 0 to 5, the amount
    // truncated toward zero.
    for (int32_t n = 0; n < kCreatureAttrCount; ++n) {
        // The Lua names must follow attribute indexes 0 to 5. The 7.9 passed from Lua is truncated
        // to 7, matching the direct call.
        const char* names[] = {"PhyAtk", "MagAtk", "PhyDefense", "MagDefense", "Explode", "ExplodeDefense"};
        EXPECT_EQ(Eval(std::string("return P:Get") + names[n] + "FitDelta(7.9)"),
                  std::to_string(pet->GetFitDelta(n, 7)))
            << names[n];
    }
    // CanBeActive: 1 only when nothing prevents it.
    EXPECT_EQ(Eval("return P:CanBeActive()"), pet->CanBeActive() == kCrtActiveOk ? "1" : "0");
    // A set lock state alone makes CanBeActive answer 0.
    pet->ApplyUnary(kCrtUnaryLockState, 1);
    EXPECT_EQ(Eval("return P:CanBeActive()"), "0");
}

// Checks renames, guard selection and fusion requests made from Lua against the pet and the
// recorded request frames.
TEST_F(PetBinding, RequestsAndNamesReachThePet)
{
    SCreature* pet = AddPet(40, 1);
    ASSERT_NE(pet, nullptr);
    // Slot 0 is the local player's index in the pet fight world.
    pet->ownerIndex = 0;
    Put("P", pet, "SCreature");
    // ResetName returns nothing to Lua, so its effect is checked on the C++ name.
    EXPECT_EQ(Eval("return List:ResetName(40, 'Brindle')"), "");
    EXPECT_STREQ(pet->name, "Brindle");
    // An unknown id changes nothing and raises nothing.
    EXPECT_EQ(Eval("return List:ResetName(41, 'Other')"), "");
    // 'badger' contains the filtered word 'bad', so the rename is refused without an error and the
    // name stays 'Brindle'.
    EXPECT_EQ(Eval("return List:ResetName(40, 'badger')"), "");
    EXPECT_STREQ(pet->name, "Brindle");
    // An id that is not in the list answers -1, while a known id answers the pet's own ChkInvalid
    // result.
    EXPECT_EQ(Eval("return List:ChkInvalidCreature(41)"), "-1");
    EXPECT_EQ(Eval("return List:ChkInvalidCreature(40)"), std::to_string(pet->ChkInvalid()));
    EXPECT_EQ(Eval("return List:CanOpGuard(), List:CanOpView()"), "1|1");
    // Matches money_chg_type in kPetSettings.
    EXPECT_EQ(Eval("return List:CalcSwitchGuardTypeCost()"), "1000");
    // Before any guard is set, both an in-range slot and a negative one answer -1.
    EXPECT_EQ(Eval("return List:GetCurGuardCretureIdx(2), List:GetCurGuardCretureIdx(-1)"), "-1|-1");
    EXPECT_EQ(Eval("return List:GetCurGuardCreture()"), "nil");
    // After the guard is set from C++, slot 0 names pet 40 and GetCurGuardCreture returns it.
    list->SendCurGuardCreature(40, 1, 0);
    EXPECT_EQ(Eval("return List:GetCurGuardCretureIdx(0), List:GetCurGuardCreture():GetID()"), "0|40");
    // mix_cost from the settings.
    EXPECT_EQ(Eval("return Mix:GetCost()"), "2000");
    // A fusion of a pet with itself is never asked for.
    sent.frames.clear();
    // Frames were cleared just before, so the emptiness check sees only what this self-fusion call
    // sends.
    EXPECT_EQ(Eval("Mix:ReqSelfMix(5, 5)"), "");
    EXPECT_TRUE(sent.frames.empty());
    // The -1 given as the second id travels in the request as 4294967295.
    EXPECT_EQ(Eval("Mix:ReqSelfMix(5, -1)"), "");
    const auto requests = SentRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The decoded line carries the request's name and its values, so substring checks cover both.
    EXPECT_NE(requests[0].find("SelfMix"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("4294967295"), std::string::npos) << requests[0];
}

// ---------------------------------------------------------------- the pet module

TEST_F(PetBinding, PetModuleAnswersFromTheTables)
{
    const EvalCase cases[] = {
        {"return Mgr:GetCreatureName(1)", "Grey Wolf"},
        {"return Mgr:GetCreatureName(0), Mgr:GetCreatureName(4)", "|"},
        {"return Mgr:GetCreatureColor(9)", "-1"},
        {"return Mgr:GetExtractSkillItem(15)", "nil"},
        {"return Mgr:GetLockSkillCostIB(1), Mgr:GetLockSkillCostIB(3)", "11|33"},
        {"return Mgr:GetLockSkillCostIB(0), Mgr:GetLockSkillCostIB(4)", "-1|-1"},
        {"return Mgr:GetSoulAddAttrPro()", "17"},
        {"return Mgr:GetDefStudySkillItem(), Mgr:GetLockSkillItem()", "nil|nil"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;
}

// ---------------------------------------------------------------- lifetimes

// A pet value kept after its pet left the list reads the pool's object,
// never freed memory; the object reused for the next pet shows that pet.
TEST_F(PetBinding, RemovedPetsStayInThePool)
{
    // Pet 11 gets three descriptive skills (3, 4 and 5); the zeros leave the other slots empty.
    SCreature* pet = AddPet(11, 1);
    ASSERT_NE(pet, nullptr);
    const uint32_t skills[kCreatureDescSkillSlots] = {3, 4, 5, 0, 0, 0, 0, 0, 0};
    pet->ApplySkills(skills);
    ASSERT_EQ(pet->GetDescSkillCnt(), 3);
    // old keeps the userdata for the pet's pool object.
    EXPECT_EQ(Eval("old = List:GetCreatureByIdx(0) return old:GetDescSkillCnt()"), "3");
    // The first Remove finds pet 11 and answers 1; the second finds nothing and answers 0.
    EXPECT_EQ(Eval("return List:Remove(11), List:Remove(11)"), "1|0");
    EXPECT_EQ(Eval("return List:GetCreatureCnt()"), "0");
    // The kept value still reads the pool's object, now cleared: no skills and no manual skill.
    EXPECT_EQ(Eval("return old:GetDescSkillCnt(), old:GetDescSkillByIdx(2), old:GetMaunualSkill()"), "0|nil|nil");
    SCreature* next = AddPet(12, 2);
    ASSERT_NE(next, nullptr);
    // The next pet is not bound to reuse the same pool object, so the kept value is checked
    // against it only when the pointers match.
    if (next == pet) {
        EXPECT_EQ(Eval("return old:GetID(), old:GetName()"), "12|Tusk Boar");
    }
}

// ---------------------------------------------------------------- the pet fight

TEST_F(PetBinding, FightRecordsAreVariables)
{
    // Two messages of type 136. Sub 6 is a fight rank board of two entries; sub 7 is a challenge
    // list of one entry, rank 8, that replaces the old list.
    const auto m = Encode({R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[3, "Ann"], [4, "Bo"]]})",
                           R"({"msg": 136, "sub": 7, "replace": 1, "entries": [{"rank": 8, "name": "Cy"}]})"});
    ASSERT_EQ(m.size(), 2u);
    SCreatureActivity& act = list->GetActivity();
    // The handlers take the raw bytes and report whether they accepted them.
    ASSERT_TRUE(act.OnFightRank(m[0].data(), static_cast<uint32_t>(m[0].size())));
    ASSERT_TRUE(act.OnChallengeData(m[1].data(), static_cast<uint32_t>(m[1].size())));
    // The records reach Lua as tolua variables. Numeric fields refuse strings and truncate numbers
    // (9.7 becomes 9), RoleName has no setter, and a getter called with a nil self fails. CrtTmpId
    // stores -1 as 4294967295.
    const EvalCase cases[] = {
        {"return Act:GetFightRankNum()", "2"},
        {"line = Act:GetFightRankByIdx(1) return line.Rank, line.RoleName", "4|Bo"},
        {"return Act:GetFightRankByIdx(Act:GetFightRankNum()), Act:GetFightRankByIdx(-1)", "nil|nil"},
        {"line.Rank = 'x'",
         "ERROR: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
        {"return line.Rank", "4"},
        {"line.Rank = 9.7 return line.Rank", "9"},
        {"return getmetatable(line)['.set'].RoleName", "nil"},
        {"local get = getmetatable(line)['.get'].Rank return get(nil)",
         "ERROR: invalid 'self' in accessing variable 'Rank'"},
        {"Act:BeginChallengeIter() ch = Act:NextChallengeIter() return ch.Rank, ch.RoleName", "8|Cy"},
        {"ch.CrtTmpId = -1 return ch.CrtTmpId", "4294967295"},
        {"return getmetatable(ch)['.set'].RoleName", "nil"},
        {"return Act:NextChallengeIter(), Act:NextChallengeIter()", "nil|nil"},
        {"return Act:GetAwardItemIcon(0), Act:GetAwardItemTips(0)", "|"},
        {"return Act:GetMaxChallengeCnt(), Act:GetMaxChallengeBuyCnt()", "10|5"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(c.lua), c.expected) << c.lua;
    // The Lua assignments reached the C++ records; challenges are keyed by rank, here 8.
    EXPECT_EQ(act.GetFightRankByIdx(1)->Rank, 9);
    EXPECT_EQ(act.challenges.at(8)->CrtTmpId, 4294967295u);
    // Assigning to a text field leaves the record's text alone.
    Eval("line.RoleName = 'Zed'");
    // RoleName has no entry in the setter table, so the stored text stays 'Bo'.
    EXPECT_STREQ(act.GetFightRankByIdx(1)->RoleName, "Bo");
}

// SetSelfRank raises OnCreatureEvent.OnRefCrtFightInfo only when the truncated value differs.
// Setting 4 over 4 raises nothing; 6.5 becomes 6 and raises the event once.
TEST_F(PetBinding, SelfRankRaisesOnlyOnAChange)
{
    SCreatureActivity& act = list->GetActivity();
    act.selfRank = 4;
    // Events are cleared after the starting rank is set from C++, so only the Lua calls count.
    ClearEvents();
    EXPECT_EQ(Eval("Act:SetSelfRank(4) return Act:GetSelfRank()"), "4");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Eval("Act:SetSelfRank(6.5) return Act:GetSelfRank()"), "6");
    EXPECT_EQ(Events(), std::vector<std::string>{"OnCreatureEvent.OnRefCrtFightInfo"});
}

// Records kept across a replaced board or challenge list read storage that
// is still there, and a walk over a replaced list ends.
TEST_F(PetBinding, ReplacedBoardsAndListsLeaveOldValuesReadable)
{
    // A board of three, then a board of one. Then a challenge list of three, a replacing list of
    // one, and an appending list of one (replace 0).
    const auto m = Encode({
        R"({"msg": 136, "sub": 6, "entries": [[1, "Ann"], [2, "Bo"], [3, "Cy"]]})",
        R"({"msg": 136, "sub": 6, "entries": [[7, "Dee"]]})",
        R"({"msg": 136, "sub": 7, "replace": 1, "entries": [{"rank": 1, "name": "Eve"}, {"rank": 2, "name": "Fay"},
            {"rank": 3, "name": "Gus"}]})",
        R"({"msg": 136, "sub": 7, "replace": 1, "entries": [{"rank": 5, "name": "Hal"}]})",
        R"({"msg": 136, "sub": 7, "replace": 0, "entries": [{"rank": 9, "name": "Ivy"}]})",
    });
    ASSERT_EQ(m.size(), 5u);
    SCreatureActivity& act = list->GetActivity();
    // Byte 1 of each encoded message is its sub type. Boards go to OnFightRank and everything else
    // to OnChallengeData.
    auto send = [&](size_t i) {
        const bool board = m[i][1] == kCreatureSubFightRank;
        return board ? act.OnFightRank(m[i].data(), static_cast<uint32_t>(m[i].size()))
                     : act.OnChallengeData(m[i].data(), static_cast<uint32_t>(m[i].size()));
    };
    ASSERT_TRUE(send(0));
    // last and first keep the records at indexes 2 and 0 of the three-entry board.
    EXPECT_EQ(Eval("last = Act:GetFightRankByIdx(2) first = Act:GetFightRankByIdx(0) return last.RoleName"), "Cy");
    ASSERT_TRUE(send(1));
    // The one-entry board shrinks the count to 1, so index 1 is now out of range.
    EXPECT_EQ(Eval("return Act:GetFightRankNum(), Act:GetFightRankByIdx(1)"), "1|nil");
    // first points at slot 0 of the same storage and now shows the new entry 7/Dee. last still
    // reads Cy from storage past the new count.
    EXPECT_EQ(Eval("return first.Rank, first.RoleName"), "7|Dee");
    EXPECT_EQ(Eval("return last.RoleName"), "Cy");

    ASSERT_TRUE(send(2));
    // The walk has returned two of the three entries when the list is replaced.
    EXPECT_EQ(Eval("Act:BeginChallengeIter() a = Act:NextChallengeIter() b = Act:NextChallengeIter() "
                   "return a.RoleName, b.RoleName"),
              "Eve|Fay");
    // Replaced between two calls: the walk ends, the old values still read.
    ASSERT_TRUE(send(3));
    // A replacement between two NextChallengeIter calls ends the walk.
    EXPECT_EQ(Eval("return Act:NextChallengeIter()"), "nil");
    EXPECT_EQ(Eval("return type(a.RoleName), type(b.Rank)"), "string|number");
    // A new walk sees the new list; an entry added during the walk is
    // reached after the last one returned.
    EXPECT_EQ(Eval("Act:BeginChallengeIter() return Act:NextChallengeIter().RoleName"), "Hal");
    // With replace 0, Ivy is appended to the list whose walk has already returned Hal, so the same
    // walk goes on to Ivy and then ends.
    ASSERT_TRUE(send(4));
    EXPECT_EQ(Eval("return Act:NextChallengeIter().RoleName, Act:NextChallengeIter()"), "Ivy|nil");
    // Once the walk has ended, it keeps answering nil.
    EXPECT_EQ(Eval("return Act:NextChallengeIter()"), "nil");
}

} // namespace
