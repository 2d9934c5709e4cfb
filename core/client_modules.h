#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// The logic modules and the container that holds them.
//
// Every piece of game logic (login, players, NPCs, items, skills, tasks,
// chat, ...) is one logic module. The container builds all of them when the
// client core is built, initialises them in a fixed registration order,
// shuts them down and resets them in the reverse order, and knows for each
// of the 256 server message ids the module that handles it.

// Interface of the init/shutdown half of a module. No reference counting:
// the container owns its modules.
class ILogicModule {
public:
    virtual ~ILogicModule() = default;
    // Publishes the module to the scripts, loads its preload scripts and
    // registers its frame-tick callbacks. True on success.
    virtual bool Init() { return true; }
    // End of the game.
    virtual void Shutdown() {}
};

// Interface of every logic module.
class IClientLogicModule : public ILogicModule {
public:
    // A server message with an id registered for this module, already
    // checked against the core's length table. The answer is not used.
    // A module that owns a range of ids picks its handler by data[0] minus
    // its first id; one that owns a single id picks it by data[1].
    virtual int OnMessage(const uint8_t* data, uint32_t length)
    {
        (void)data;
        (void)length;
        return 0;
    }
    // Leave the game world (disconnect, back to login, back to the role list).
    virtual void Reset() {}
    // Kept for the interface's shape; no module implements it and nothing
    // calls it.
    virtual void OnReserved(int32_t value) { (void)value; }
};

// The modules in construction order: the order of the container's members,
// so the order in which they are built (and the reverse of the order in
// which they are destroyed). Registration order is another order; see
// SClientModuleInfo::regPos.
enum class EClientModule : int32_t {
    LoginMgr,              // SClientLoginMgr
    MapSet,                // SMapSet
    NpcSet,                // SNpcSet
    DialogMgr,             // SClientDialogMgr
    ItemMgr,               // SItemMgr
    ObjSet,                // SObjSet
    PlayerSet,             // SPlayerSet
    SkillMgr,              // SSkillMgr
    PlayerCtrMgr,          // SClientPlayerCtrMgr
    StatusMgr,             // SStatusMgr
    ChatMgr,               // SClientChatMgr
    MissleSet,             // SMissleSet
    TaskMgr,               // STaskMgr
    TeamMgr,               // SClientTeamMgr
    FriendMgr,             // SClientFriendMgr
    SocietyUtiliyMgr,      // SClientSocietyUtiliyMgr
    MailMgr,               // SClientMailMgr
    AuctionMgr,            // SClientAuctionMgr
    RankingMgr,            // SClientRankingMgr
    MovieSceneMgr,         // SMovieSceneMgr
    IBShop,                // SClientIBShop
    LeagueMgr,             // SLeagueMgr
    GameMasterMgr,         // SClientGameMasterMgr
    PreloadMgr,            // SPreloadMgr
    CreatureMgr,           // SCreatureMgr
    SignupMgr,             // SSignupMgr
    ViewUtilityMgr,        // SClientViewUtilityMgr
    ConstellationMgr,      // SConstellationMgr
    AnswerMgr,             // SAnswerMgr
    FightMgr,              // SFightMgr
    FirstGiftMgr,          // SFirstGiftMgr
    VerifyMgr,             // SClientVerifyMgr
    RobotMgr,              // SClientRobotMgr
    PowerMgr,              // SPowerMgr
    BattleRaceMgr,         // SBattleRaceMgr
};

inline constexpr int32_t kClientModuleCount = 35;
inline constexpr int32_t kMsgIdCount = 256;

// One row of the module table.
struct SClientModuleInfo {
    EClientModule slot;
    const char* className;  // the module's class
    const char* luaName;    // global name its Init publishes; null: none
    int32_t firstId;        // first server message id it owns; -1: none
    int32_t lastId;         // last id it owns (== firstId for a single id)
    int32_t regPos;         // 1-based position in registration order
};

// The module table, in construction order (kClientModuleTable[i].slot == i).
extern const SClientModuleInfo kClientModuleTable[kClientModuleCount];

inline const SClientModuleInfo& SClientModuleInfoOf(EClientModule slot)
{
    return kClientModuleTable[static_cast<int32_t>(slot)];
}

// Builds one module. Each module's own code supplies the factory for its
// slot (the core layer cannot name the module classes, which live above it).
using SClientModuleFactory = std::unique_ptr<IClientLogicModule> (*)();

// A factory per slot, indexed by EClientModule; null: that slot stays
// empty.
struct SClientModuleFactories {
    SClientModuleFactory make[kClientModuleCount] = {};
};

// The process-wide factory table that a default-constructed container uses.
// Filled before the core is built (the application sets each module's
// factory at start-up); empty at program start.
SClientModuleFactories& SGetClientModuleFactories();
void SSetClientModuleFactory(EClientModule slot, SClientModuleFactory factory);

// The container. One per client core; every call comes from the thread
// that owns the core.
//
// A slot whose factory is missing (or whose factory answers null) stays
// empty: it is left out of the list and of the message table, so its ids
// are ignored like ids without a module. GetMissingCount tells how many.
class SClientModules {
public:
    // Builds the modules with the process-wide factory table.
    SClientModules();
    explicit SClientModules(const SClientModuleFactories& factories);
    // Frees the list, then destroys the modules, last constructed first.
    ~SClientModules();
    SClientModules(const SClientModules&) = delete;
    SClientModules& operator=(const SClientModules&) = delete;

    // Calls Init on every module in registration order, going on after a
    // failure so that every module gets its Init. 1 when all succeeded,
    // else 0; the failed slots are appended to `failed` when given.
    int InitAll(std::vector<EClientModule>* failed = nullptr);
    // Shutdown on every module, last registered first.
    void ShutdownAll();
    // Reset on every module, last registered first.
    void ResetAll();

    // The module in a slot; null when the slot is empty.
    IClientLogicModule* GetModule(EClientModule slot) const;
    // The module whose OnMessage receives server messages with this id;
    // null: no module (ids 0-2 belong to the core itself, 144-255 to nobody).
    IClientLogicModule* GetMsgModule(uint8_t id) const { return m_aMsgTable[id]; }
    // The modules in registration order (empty slots left out).
    const std::vector<IClientLogicModule*>& GetList() const { return m_list; }
    // The slots of GetList(), entry by entry.
    const std::vector<EClientModule>& GetListSlots() const { return m_listSlots; }
    // Slots left empty because no factory makes their module.
    int32_t GetMissingCount() const { return m_nMissing; }

private:
    void Build(const SClientModuleFactories& factories);
    // Fills the list in registration order and the message table.
    void RegisterAll();

    std::unique_ptr<IClientLogicModule> m_aModules[kClientModuleCount];
    std::vector<IClientLogicModule*> m_list;
    std::vector<EClientModule> m_listSlots;  // the slot of each list entry
    IClientLogicModule* m_aMsgTable[kMsgIdCount] = {};
    int32_t m_nMissing = 0;
};
