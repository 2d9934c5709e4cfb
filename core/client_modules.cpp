/*
 * Holds the module table rows and the process-wide factory table, and builds, orders, runs and
 * destroys the logic modules of one container. Construction fills each slot from a factory table
 * and counts the slots left empty, then RegisterAll lists the built modules by regPos and points
 * every owned message id at its module. InitAll walks that list forward while ShutdownAll and
 * ResetAll walk it backward; destruction clears the list and message table before freeing modules
 * from the last slot to the first.
 */
#include "core/client_modules.h"

#include <algorithm>

namespace {

using M = EClientModule;

}  // namespace

// Construction order, with the Lua name each module publishes, the server
// ids it owns and its position in registration order.
const SClientModuleInfo kClientModuleTable[kClientModuleCount] = {
    {M::LoginMgr, "SClientLoginMgr", "LoginMgr", 3, 3, 1},
    {M::MapSet, "SMapSet", "MapSet", 139, 139, 5},
    {M::NpcSet, "SNpcSet", "NpcSet", 25, 85, 6},
    {M::DialogMgr, "SClientDialogMgr", nullptr, -1, -1, 8},
    {M::ItemMgr, "SItemMgr", "ItemMgr", 104, 123, 9},
    {M::ObjSet, "SObjSet", nullptr, 124, 125, 4},
    {M::PlayerSet, "SPlayerSet", "PlayerSet", 4, 24, 10},
    {M::SkillMgr, "SSkillMgr", "SkillMgr", 86, 98, 2},
    {M::PlayerCtrMgr, "SClientPlayerCtrMgr", "PlayerCtrl", -1, -1, 11},
    {M::StatusMgr, "SStatusMgr", "StatusMgr", 99, 103, 3},
    {M::ChatMgr, "SClientChatMgr", "ChatMgr", 126, 126, 12},
    {M::MissleSet, "SMissleSet", nullptr, -1, -1, 7},
    {M::TaskMgr, "STaskMgr", "TaskMgr", 127, 127, 19},
    {M::TeamMgr, "SClientTeamMgr", "TeamMgr", 128, 128, 13},
    {M::FriendMgr, "SClientFriendMgr", "FrdMgr", 129, 129, 14},
    {M::SocietyUtiliyMgr, "SClientSocietyUtiliyMgr", "SocietyUtility", -1, -1, 15},
    {M::MailMgr, "SClientMailMgr", "MailMgr", 130, 130, 16},
    {M::AuctionMgr, "SClientAuctionMgr", "AucMgr", 131, 131, 17},
    {M::RankingMgr, "SClientRankingMgr", "RankMgr", 132, 132, 18},
    {M::MovieSceneMgr, "SMovieSceneMgr", "MovieMgr", -1, -1, 20},
    {M::IBShop, "SClientIBShop", "IBMgr", 133, 133, 21},
    {M::LeagueMgr, "SLeagueMgr", "LeagueMgr", 134, 134, 22},
    {M::GameMasterMgr, "SClientGameMasterMgr", "GMMgr", 135, 135, 23},
    {M::PreloadMgr, "SPreloadMgr", nullptr, -1, -1, 25},
    {M::CreatureMgr, "SCreatureMgr", "CreatureMgr", 136, 136, 24},
    {M::SignupMgr, "SSignupMgr", nullptr, 137, 137, 26},
    {M::ViewUtilityMgr, "SClientViewUtilityMgr", nullptr, -1, -1, 27},
    {M::ConstellationMgr, "SConstellationMgr", "ConstellaMgr", 138, 138, 28},
    {M::AnswerMgr, "SAnswerMgr", "AnswerMgr", 140, 140, 29},
    {M::FightMgr, "SFightMgr", "FightMgr", -1, -1, 30},
    {M::FirstGiftMgr, "SFirstGiftMgr", "FirstGiftMgr", -1, -1, 31},
    {M::VerifyMgr, "SClientVerifyMgr", "VerifyMgr", 141, 141, 32},
    {M::RobotMgr, "SClientRobotMgr", "CRobot", -1, -1, 33},
    {M::PowerMgr, "SPowerMgr", "PowerMgr", 142, 142, 34},
    {M::BattleRaceMgr, "SBattleRaceMgr", "BRMgr", 143, 143, 35},
};

SClientModuleFactories& SGetClientModuleFactories()
{
    // Built on first call with every factory null.
    static SClientModuleFactories factories;
    return factories;
}

void SSetClientModuleFactory(EClientModule slot, SClientModuleFactory factory)
{
    const auto i = static_cast<int32_t>(slot);
    // An out-of-range slot is ignored without notice.
    if (i >= 0 && i < kClientModuleCount)
        SGetClientModuleFactories().make[i] = factory;
}

SClientModules::SClientModules()
{
    Build(SGetClientModuleFactories());
}

SClientModules::SClientModules(const SClientModuleFactories& factories)
{
    Build(factories);
}

void SClientModules::Build(const SClientModuleFactories& factories)
{
    for (int32_t i = 0; i < kClientModuleCount; ++i) {
        if (factories.make[i] != nullptr)
            m_aModules[i] = factories.make[i]();
        // Tests the module rather than the factory, so a null factory and a factory answering null
        // both count as missing; two such slots give a count of 2.
        if (!m_aModules[i])
            ++m_nMissing;
    }
    RegisterAll();
}

SClientModules::~SClientModules()
{
    // The list and message table hold raw pointers, so they are emptied before the modules they
    // point at are freed.
    m_list.clear();
    std::fill(std::begin(m_aMsgTable), std::end(m_aMsgTable), nullptr);
    for (int32_t i = kClientModuleCount - 1; i >= 0; --i)
        m_aModules[i].reset();
}

void SClientModules::RegisterAll()
{
    // Slots sorted by registration position.
    int32_t order[kClientModuleCount];
    for (int32_t i = 0; i < kClientModuleCount; ++i)
        order[i] = i;
    // The regPos values in the table are 1 to 35 without repeats, so the order is fixed: LoginMgr,
    // SkillMgr, StatusMgr, ObjSet, MapSet come first.
    std::sort(std::begin(order), std::end(order), [](int32_t a, int32_t b) {
        return kClientModuleTable[a].regPos < kClientModuleTable[b].regPos;
    });

    // Cleared so that a repeated call rebuilds the list instead of appending to it.
    m_list.clear();
    m_listSlots.clear();
    std::fill(std::begin(m_aMsgTable), std::end(m_aMsgTable), nullptr);
    for (int32_t slot : order) {
        IClientLogicModule* module = m_aModules[slot].get();
        if (module == nullptr)
            continue;
        m_list.push_back(module);
        m_listSlots.push_back(static_cast<EClientModule>(slot));
        const SClientModuleInfo& info = kClientModuleTable[slot];
        // Modules without ids are still listed and get Init, Shutdown and Reset.
        if (info.firstId < 0)
            continue;
        // The range is inclusive and capped at the table size: NpcSet's 25 to 85 fills 61 entries;
        // a later registered module would take over an id shared with an earlier one.
        for (int32_t id = info.firstId; id <= info.lastId && id < kMsgIdCount; ++id)
            m_aMsgTable[id] = module;
    }
}

int SClientModules::InitAll(std::vector<EClientModule>* failed)
{
    int ok = 1;
    for (size_t i = 0; i < m_list.size(); ++i) {
        // A failure is recorded but the loop goes on, so later modules still get their Init.
        if (!m_list[i]->Init()) {
            ok = 0;
            if (failed != nullptr)
                failed->push_back(m_listSlots[i]);
        }
    }
    return ok;
}

void SClientModules::ShutdownAll()
{
    // The test runs before the decrement, so i goes from size-1 down to 0 and an empty list runs
    // no round without wrapping the unsigned index.
    for (size_t i = m_list.size(); i-- > 0;)
        m_list[i]->Shutdown();
}

void SClientModules::ResetAll()
{
    for (size_t i = m_list.size(); i-- > 0;)
        m_list[i]->Reset();
}

IClientLogicModule* SClientModules::GetModule(EClientModule slot) const
{
    const auto i = static_cast<int32_t>(slot);
    if (i < 0 || i >= kClientModuleCount)
        return nullptr;
    return m_aModules[i].get();
}
