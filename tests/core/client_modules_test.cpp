/*
 * Checks the client module table and SClientModules, which builds one module per slot from a
 * factory table, runs Init, Reset and Shutdown across the built modules in fixed orders, and maps
 * message ids to the module that owns them. Every slot gets a RecordingModule through generated
 * factories, and each recorder appends to the journal that g_journal points at while a
 * ClientModulesTest runs. Tests then compare the class names in that journal with the registration
 * order, its reverse or the table order. g_failInit chooses which slots answer Init with false.
 */
#include "core/client_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using M = EClientModule;

// What the recording modules saw, in order.
struct Event {
    std::string op;  // "init", "shutdown", "reset", "msg", "destroy"
    M slot;
    std::vector<uint8_t> data;  // messages only
};

// Null outside the ClientModulesTest fixture, so recorders built elsewhere record nothing; SetUp
// points it at m_journal and TearDown clears it again.
std::vector<Event>* g_journal = nullptr;
// Cleared in both SetUp and TearDown so that one test's failing slots never reach the next test.
std::set<M> g_failInit;

class RecordingModule : public IClientLogicModule {
public:
    explicit RecordingModule(M slot) : m_slot(slot) {}
    // Destruction is journaled too, which lets a test check the order in which the container
    // destroys its modules.
    ~RecordingModule() override { Note("destroy"); }
    bool Init() override
    {
        Note("init");
        // The init event is noted before the result is returned, so a failing module still appears
        // in the init list.
        return g_failInit.count(m_slot) == 0;
    }
    void Shutdown() override { Note("shutdown"); }
    void Reset() override { Note("reset"); }
    int OnMessage(const uint8_t* data, uint32_t length) override
    {
        // Keeps a copy of every byte, so routing tests can compare what arrived with what was
        // sent.
        if (g_journal != nullptr)
            g_journal->push_back({"msg", m_slot, std::vector<uint8_t>(data, data + length)});
        return 1;
    }

private:
    void Note(const char* op)
    {
        if (g_journal != nullptr)
            g_journal->push_back({op, m_slot, {}});
    }
    M m_slot;
};

// The factory table holds argument-free function pointers, so each slot needs its own
// instantiation with the slot fixed as a template argument.
template <int Slot>
std::unique_ptr<IClientLogicModule> MakeRecorder()
{
    return std::make_unique<RecordingModule>(static_cast<M>(Slot));
}

// The fold expression assigns make[I] the recorder for slot I, for every index in the pack.
template <size_t... I>
SClientModuleFactories AllRecorders(std::index_sequence<I...>)
{
    SClientModuleFactories f;
    ((f.make[I] = &MakeRecorder<static_cast<int>(I)>), ...);
    return f;
}

SClientModuleFactories AllRecorders()
{
    return AllRecorders(std::make_index_sequence<kClientModuleCount>{});
}

const char* NameOf(M slot)
{
    // The journal stores slots; this turns one into the class name that the expected lists use.
    return SClientModuleInfoOf(slot).className;
}

// The registration order, which is the order of Init.
const std::vector<std::string> kRegistrationOrder = {
    "SClientLoginMgr", "SSkillMgr", "SStatusMgr", "SObjSet", "SMapSet", "SNpcSet", "SMissleSet",
    "SClientDialogMgr", "SItemMgr", "SPlayerSet", "SClientPlayerCtrMgr", "SClientChatMgr",
    "SClientTeamMgr", "SClientFriendMgr", "SClientSocietyUtiliyMgr", "SClientMailMgr",
    "SClientAuctionMgr", "SClientRankingMgr", "STaskMgr", "SMovieSceneMgr", "SClientIBShop",
    "SLeagueMgr", "SClientGameMasterMgr", "SCreatureMgr", "SPreloadMgr", "SSignupMgr",
    "SClientViewUtilityMgr", "SConstellationMgr", "SAnswerMgr", "SFightMgr", "SFirstGiftMgr",
    "SClientVerifyMgr", "SClientRobotMgr", "SPowerMgr", "SBattleRaceMgr"};

class ClientModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_journal = &m_journal;
        g_failInit.clear();
    }
    void TearDown() override
    {
        g_journal = nullptr;
        g_failInit.clear();
    }

    // Class names of the journal entries with this op, in order.
    std::vector<std::string> Ops(const char* op) const
    {
        std::vector<std::string> names;
        for (const Event& e : m_journal)
            if (e.op == op)
                names.push_back(NameOf(e.slot));
        return names;
    }

    std::vector<Event> m_journal;
};

TEST(ClientModuleTableTest, SlotsAndRegistrationPositionsAgree)
{
    std::set<int32_t> positions;
    for (int32_t i = 0; i < kClientModuleCount; ++i) {
        EXPECT_EQ(static_cast<int32_t>(kClientModuleTable[i].slot), i) << kClientModuleTable[i].className;
        positions.insert(kClientModuleTable[i].regPos);
    }
    // 35 distinct positions whose smallest is 1 and largest is 35 can only be exactly 1 to 35, so
    // no position is skipped or shared.
    ASSERT_EQ(positions.size(), 35u);
    EXPECT_EQ(*positions.begin(), 1);
    EXPECT_EQ(*positions.rbegin(), 35);
}

TEST(ClientModuleTableTest, EveryModuleIdBetween3And143HasExactlyOneOwner)
{
    int owners[kMsgIdCount] = {};
    for (const SClientModuleInfo& info : kClientModuleTable) {
        // A negative firstId marks a module that owns no message ids.
        if (info.firstId < 0)
            continue;
        ASSERT_LE(info.firstId, info.lastId) << info.className;
        for (int32_t id = info.firstId; id <= info.lastId; ++id)
            ++owners[id];
    }
    // Ids 0 to 2 and 144 up must have no owner; two ranges that overlap show up as a count of 2.
    for (int32_t id = 0; id < kMsgIdCount; ++id)
        EXPECT_EQ(owners[id], (id >= 3 && id <= 143) ? 1 : 0) << "id " << id;
}

TEST_F(ClientModulesTest, InitRunsInRegistrationOrder)
{
    SClientModules modules(AllRecorders());
    EXPECT_EQ(modules.GetMissingCount(), 0);
    ASSERT_EQ(modules.GetList().size(), 35u);
    EXPECT_EQ(modules.InitAll(), 1);
    EXPECT_EQ(Ops("init"), kRegistrationOrder);
}

TEST_F(ClientModulesTest, InitGoesOnAfterAFailureAndReportsIt)
{
    // The third module in registration order, and one near the end.
    g_failInit = {M::StatusMgr, M::PowerMgr};
    SClientModules modules(AllRecorders());
    std::vector<M> failed;
    // The optional vector collects the slots whose Init failed, in the order Init ran.
    EXPECT_EQ(modules.InitAll(&failed), 0);
    EXPECT_EQ(Ops("init"), kRegistrationOrder);  // all 35, the 32 after the failure too
    EXPECT_EQ(failed, (std::vector<M>{M::StatusMgr, M::PowerMgr}));
    // Nothing is undone.
    EXPECT_TRUE(Ops("shutdown").empty());
    EXPECT_TRUE(Ops("reset").empty());
}

TEST_F(ClientModulesTest, ShutdownAndResetRunInReverseRegistrationOrder)
{
    SClientModules modules(AllRecorders());
    std::vector<std::string> reversed(kRegistrationOrder.rbegin(), kRegistrationOrder.rend());

    modules.ResetAll();
    EXPECT_EQ(Ops("reset"), reversed);
    EXPECT_EQ(Ops("reset").front(), "SBattleRaceMgr");
    EXPECT_EQ(Ops("reset").back(), "SClientLoginMgr");

    modules.ShutdownAll();
    EXPECT_EQ(Ops("shutdown"), reversed);
}

TEST_F(ClientModulesTest, DestructionRunsInReverseConstructionOrder)
{
    {
        SClientModules modules(AllRecorders());
    }
    // Built from the table index, not from kRegistrationOrder, so destruction is pinned to reverse
    // slot order while Init follows registration order.
    std::vector<std::string> expected;
    for (int32_t i = kClientModuleCount - 1; i >= 0; --i)
        expected.push_back(kClientModuleTable[i].className);
    EXPECT_EQ(Ops("destroy"), expected);
}

TEST_F(ClientModulesTest, IdsRouteToTheirModule)
{
    SClientModules modules(AllRecorders());
    struct Case {
        int id;
        const char* module;  // null: no module
    };
    const Case cases[] = {
        {0, nullptr}, {1, nullptr}, {2, nullptr},  // the core's own ids
        {3, "SClientLoginMgr"},
        {4, "SPlayerSet"}, {24, "SPlayerSet"},
        {25, "SNpcSet"}, {85, "SNpcSet"},
        {86, "SSkillMgr"}, {97, "SSkillMgr"}, {98, "SSkillMgr"},
        {99, "SStatusMgr"}, {103, "SStatusMgr"},
        {104, "SItemMgr"}, {123, "SItemMgr"},
        {124, "SObjSet"}, {125, "SObjSet"},
        {126, "SClientChatMgr"}, {127, "STaskMgr"}, {128, "SClientTeamMgr"},
        {129, "SClientFriendMgr"}, {130, "SClientMailMgr"}, {131, "SClientAuctionMgr"},
        {132, "SClientRankingMgr"}, {133, "SClientIBShop"}, {134, "SLeagueMgr"},
        {135, "SClientGameMasterMgr"}, {136, "SCreatureMgr"}, {137, "SSignupMgr"},
        {138, "SConstellationMgr"}, {139, "SMapSet"}, {140, "SAnswerMgr"},
        {141, "SClientVerifyMgr"}, {142, "SPowerMgr"}, {143, "SBattleRaceMgr"},
        {144, nullptr}, {150, nullptr}, {255, nullptr},
    };
    for (const Case& c : cases) {
        m_journal.clear();
        IClientLogicModule* module = modules.GetMsgModule(static_cast<uint8_t>(c.id));
        if (c.module == nullptr) {
            EXPECT_EQ(module, nullptr) << "id " << c.id;
            continue;
        }
        ASSERT_NE(module, nullptr) << "id " << c.id;
        // The first byte repeats the id and the other bytes are arbitrary; the check below
        // requires them to arrive unchanged.
        const uint8_t msg[] = {static_cast<uint8_t>(c.id), 7, 0, 9};
        module->OnMessage(msg, sizeof msg);
        ASSERT_EQ(m_journal.size(), 1u) << "id " << c.id;
        EXPECT_EQ(NameOf(m_journal[0].slot), std::string(c.module)) << "id " << c.id;
        EXPECT_EQ(m_journal[0].data, std::vector<uint8_t>(msg, msg + sizeof msg));
    }
}

TEST_F(ClientModulesTest, MissingModulesAreLeftOutAndTheirIdsIgnored)
{
    SClientModuleFactories f;
    f.make[static_cast<int>(M::LoginMgr)] = &MakeRecorder<static_cast<int>(M::LoginMgr)>;
    f.make[static_cast<int>(M::SkillMgr)] = &MakeRecorder<static_cast<int>(M::SkillMgr)>;
    // A factory that builds nothing counts as missing.
    f.make[static_cast<int>(M::NpcSet)] = [] { return std::unique_ptr<IClientLogicModule>(); };

    SClientModules modules(f);
    // Only LoginMgr and SkillMgr are built, since the NpcSet factory yields null, so 35 - 2 = 33
    // slots are missing.
    EXPECT_EQ(modules.GetMissingCount(), 33);
    EXPECT_EQ(modules.GetModule(M::NpcSet), nullptr);
    // 25 is an NpcSet id, so a missing owner leaves its ids without a module.
    EXPECT_EQ(modules.GetMsgModule(25), nullptr);
    EXPECT_EQ(modules.GetMsgModule(3), modules.GetModule(M::LoginMgr));
    // 90 lies inside the SkillMgr range of 86 to 98 that IdsRouteToTheirModule checks.
    EXPECT_EQ(modules.GetMsgModule(90), modules.GetModule(M::SkillMgr));
    // Only built modules are listed, in registration order.
    EXPECT_EQ(modules.GetListSlots(), (std::vector<M>{M::LoginMgr, M::SkillMgr}));

    // Missing modules are skipped and do not count as Init failures.
    EXPECT_EQ(modules.InitAll(), 1);
    modules.ResetAll();
    EXPECT_EQ(Ops("init"), (std::vector<std::string>{"SClientLoginMgr", "SSkillMgr"}));
    EXPECT_EQ(Ops("reset"), (std::vector<std::string>{"SSkillMgr", "SClientLoginMgr"}));
}

TEST_F(ClientModulesTest, DefaultContainerUsesTheProcessFactories)
{
    // The process-wide factory set here is what the default constructor uses; only MapSet has one,
    // so 34 slots are missing and its id 139 routes.
    SSetClientModuleFactory(M::MapSet, &MakeRecorder<static_cast<int>(M::MapSet)>);
    {
        SClientModules modules;
        EXPECT_EQ(modules.GetMissingCount(), 34);
        EXPECT_NE(modules.GetMsgModule(139), nullptr);
    }
    // Clearing the factory again keeps it from reaching later tests; with nothing built, InitAll
    // still returns 1.
    SSetClientModuleFactory(M::MapSet, nullptr);
    SClientModules empty;
    EXPECT_EQ(empty.GetMissingCount(), 35);
    EXPECT_EQ(empty.InitAll(), 1);
}

// A module that keeps the defaults answers Init with true and ignores the rest.
TEST(ClientLogicModuleTest, DefaultsDoNothingAndInitSucceeds)
{
    // IClientLogicModule can be built on its own, so none of the five methods called here is pure.
    IClientLogicModule plain;
    EXPECT_TRUE(plain.Init());
    const uint8_t msg[] = {3};
    EXPECT_EQ(plain.OnMessage(msg, 1), 0);
    plain.Shutdown();
    plain.Reset();
    plain.OnReserved(5);
}

}  // namespace
