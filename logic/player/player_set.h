#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/client_modules.h"

class SPlayer;

// The module that owns the local player and the server messages 4 to 24.
//
// The enter-game message (4) builds the SPlayer in slot 0 of the player
// pool (gPlayers, one slot) and publishes it to the scripts as "Me"; the
// other player messages update it; Reset removes it and sets "Me" to nil.
// The module itself is the Lua global "PlayerSet". Everything runs on the
// thread that ticks the client core.
class SPlayerSet final : public IClientLogicModule {
public:
    static constexpr uint8_t kFirstMsgId = 4;
    static constexpr uint8_t kLastMsgId = 24;
    static constexpr const char* kPreloadScript = "./scripts/player/preload_c.lua";
    // The frame-tick group of the player's one-second tick.
    static constexpr int32_t kTickGroup = 8;

    SPlayerSet() = default;
    ~SPlayerSet() override = default;

    bool Init() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;
    // Leaving the game world removes the local player.
    void Reset() override;
    // The end of the game removes it too: a client closed while in the game
    // gives the player, its avatar and its items back to their pools before
    // the pools' leak report, so that report names only real leaks.
    void Shutdown() override;

    // Lua: runs the preload script again; 1 when it ran.
    int ReloadScripts();
    // Lua: the number of players held (0 or 1).
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    // Lua: the player of a role id when its slot holds it; else null.
    SPlayer* FindPlayer(uint32_t id) const;
    // Lua: "achieve_name" of achievement n (row n - 1); "" out of range.
    const char* GetAchievement(int n) const;

    // The slot stored for a role id; -1 when the id is not held.
    int32_t FindPlayerIndex(uint32_t id) const;
    // A new player in a free slot: refuses id 0, an empty name, an id held
    // already and a full pool.
    bool AddPlayer(uint32_t id, const char* name, const uint8_t* appearance);
    // A fresh SPlayer in a free slot of the pool; its index, or -1.
    int32_t AllocPlayerSlot();
    // Clears and destroys the player of slot 0 and frees the slot.
    void RemoveLocalPlayer();

    // The server value of the last enter-game message and the millisecond
    // clock when it arrived (0, 0 before the first one).
    int32_t GetSvrEnterTime() const { return m_nSvrEnterTime; }
    uint32_t GetSvrEnterTick() const { return m_nSvrEnterTick; }

private:
    static void OnTick(void* context);

    void OnEnterGame(const uint8_t* data, uint32_t length);
    void OnBaseData(const uint8_t* data, uint32_t length);
    void OnExpSync(const uint8_t* data, uint32_t length);
    void OnFatigueSync(const uint8_t* data, uint32_t length);
    void OnInstanceTimes(const uint8_t* data, uint32_t length);
    void OnKicked(const uint8_t* data, uint32_t length);
    void OnSwitchServer(const uint8_t* data, uint32_t length);
    void OnMapTimer(const uint8_t* data, uint32_t length);
    void OnLeaveMap(const uint8_t* data, uint32_t length);
    void OnDelayedAction(const uint8_t* data, uint32_t length);
    void OnScoreRankPercent(const uint8_t* data, uint32_t length);
    void OnScorePercent(const uint8_t* data, uint32_t length);
    void OnPrayableSkills(const uint8_t* data, uint32_t length);
    void OnWorldGifts(const uint8_t* data, uint32_t length);
    void OnDialogBegin(const uint8_t* data, uint32_t length);
    // Messages 17, 18 and 20: applied to the local player when it exists.
    void OnAchievementStates(const uint8_t* data, uint32_t length);
    void OnTitles(const uint8_t* data, uint32_t length);
    void OnShortcuts(const uint8_t* data, uint32_t length);
    void OnAttrMessage(const uint8_t* data, uint32_t length);
    void OnStartGame(const uint8_t* data, uint32_t length);
    // Sets the global "Me" to the player (null: nil) with global
    // modification allowed for that moment.
    void PublishMe(SPlayer* player);

    std::map<uint32_t, int32_t> m_ids;  // role id -> pool slot
    int32_t m_nSvrEnterTime = 0;
    uint32_t m_nSvrEnterTick = 0;
};

// Cuts the Lua values that name the player or a part embedded in it (its
// feature objects), so a script that kept one gets the "invalid 'self'"
// error instead of reaching a destroyed object.
void SReleasePlayerScriptRefs(const SPlayer* player);

// The local player: the player of slot 0 when the pool has it and its Id is
// not 0; else null.
SPlayer* SGetMe();

// The player pool for SPlayer records (the pool hook of the global data
// set-up): 1 when created.
int SCreatePlayerPoolOfPlayers(int32_t capacity);
// The player set's module factory.
std::unique_ptr<IClientLogicModule> SMakePlayerSet();
// The server time of the last enter-game message and the millisecond clock
// when it arrived (the core's server-time hook); false before one arrived.
bool SPlayerSetServerTime(uint32_t* unixTime, uint32_t* stampMs);

// The bound of the local player's combat hit counter
// (SSetHitCountLimitSource): false without a local player. No server
// message carries a bound, so the counter counts every consecutive hit.
bool SLocalHitCountLimit(int32_t* limit);
