#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "item/player_item_list.h"
#include "player/house.h"
#include "player/recharge_rank.h"
#include "player/signup.h"

// The local player: the role this client plays, as the server describes it.
// It lives in slot 0 of the player pool (gPlayers), built there by the
// player set when the server admits the role and destroyed when the game is
// left. Its body in the world (the avatar) is an NPC of the NPC module; the
// player keeps that NPC's pool index only. The feature members (tasks,
// skills, titles, ...) are added by the modules that own them.
//
// Every operation runs on the thread that ticks the client core.

// The one-value attributes (Attr[type]).
enum EPlayerAttr : int32_t {
    kAttrSeries = 0,
    kAttrFlags = 1,
    kAttrNewroleFlags = 2,
    kAttrAvatarState = 3,
    kAttrActivityTask = 4,
    kAttrIB = 5,
    kAttrBindIB = 6,
    kAttrHouseNpc = 7,
    kAttrEnergy = 8,
    kAttrPrayState = 9,
    kAttrOfflinePrayItem = 10,
    kAttrVoucher = 11,
    kAttrIBTotal = 12,
    kAttrPowerFlags = 13,
    kAttrValue14 = 14,
    kAttrVipGifts = 15,
    kAttrValue16 = 16,
    kAttrVipScore = 17,
    kAttrPrayRank = 18,
    kPlayerAttrCount = 19,
};

inline constexpr int32_t kPlayerNameSize = 17;        // 16 characters and a NUL
inline constexpr int32_t kPlayerAppearanceSize = 50;
inline constexpr int32_t kPlayerText32Size = 32;
// The shortest base-data message that is applied.
inline constexpr uint32_t kBaseDataMinLength = 66;
// Pray experience waits this long for an energy change to report it with.
inline constexpr uint32_t kPendingPrayExpDelayMs = 200;

// String ids of the player's own notices.
inline constexpr int32_t kStrExpGain = 13;
inline constexpr int32_t kStrBagFull = 73;
inline constexpr int32_t kStrBagFree = 74;
inline constexpr int32_t kStrBindIbBefore = 83;
inline constexpr int32_t kStrBindIbAfter = 86;
inline constexpr int32_t kStrEnergyGain = 2466;

struct SPlayerFatigue {
    int32_t owner = -1;
    int32_t Fatigue = 0;
};

struct SPlayerMovieState {
    int32_t Playing = 0;
    int32_t StopRequested = 0;
};

struct SPlayerDialogNpc {
    int32_t id = 0;
    int32_t index = -1;
};

// A world gift: genre, detail, particular, level, count.
using SWorldGiftRecord = std::array<uint8_t, 20>;

class SPlayer {
public:
    // A fresh, empty player (Id 0) in a pool item.
    SPlayer();
    ~SPlayer() = default;
    SPlayer(const SPlayer&) = delete;
    SPlayer& operator=(const SPlayer&) = delete;

    // A new entry into the game: slot index, role id, name (at most 16
    // characters are kept) and the 50-byte appearance block (null: zeros).
    void Init(int32_t index, uint32_t id, const char* name, const uint8_t* appearance);
    // Releases what the player holds; Id 0, Index -1 afterwards.
    void Clear();
    // Every 1,000 ms while in the game.
    void Tick();

    // Message 5: the base data. Shorter than 66 bytes: ignored whole.
    void OnBaseData(const uint8_t* data, uint32_t length);
    // Message 6: the new experience; the gain is new minus old.
    void SetExp(uint64_t exp);
    void OnExpChanged(int64_t gain);
    // Message 7.
    void SetFatigue(int32_t fatigue);
    // Message 19: one attribute; types above 18 are ignored.
    void OnPlayerAttrChanged(int32_t type, int32_t value);
    // The avatar's level changed to `level`.
    void OnLevelUp(int32_t level);
    // The bag changed (the item module passes its bag counter): the bag
    // notice when there is an avatar.
    void UpdateSpaceNotice(int32_t bagCounter);
    // The bag notice for a bag counter (above 0: full): string 73 once when
    // it becomes full, 74 once when it is no longer full.
    void ShowBagNotice(int32_t bagCounter);

    // The fatigue limit of the avatar's level ("fatigue_attr_refresh_limit"
    // of row level - 1 of the fatigue table): 0 without that row, -1 when
    // the column is missing or not an integer column.
    int32_t GetCurFatigueMax() const;

    // The avatar's values: 0 without an avatar.
    int32_t GetLevel() const;
    int32_t GetProf() const;
    // 1 for professions 1 and 3.
    int32_t GetSex() const;
    bool HasAvatar() const { return false; }

    const char* GetName() const { return Name; }
    uint32_t GetID() const { return Id; }
    int32_t GetIndex() const { return Index; }
    uint64_t GetExp() const { return Exp; }
    uint32_t GetGMFlag() const { return static_cast<uint32_t>(GMFlag); }
    int32_t GetAttr(int32_t type) const { return type >= 0 && type < kPlayerAttrCount ? Attr[type] : 0; }
    int32_t GetIB() const { return Attr[kAttrIB]; }
    int32_t GetBindIB() const { return Attr[kAttrBindIB]; }
    // IB and bound IB added as 32-bit integers (wrapping, never undefined).
    int32_t GetAvalebleIB() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(Attr[kAttrIB]) + static_cast<uint32_t>(Attr[kAttrBindIB]));
    }
    // The fatigue, 0 when negative.
    int32_t GetTotalFatigue() const { return m_Fatigue.Fatigue < 0 ? 0 : m_Fatigue.Fatigue; }
    SPlayerItemList& GetItemList() { return m_ItemList; }
    const SPlayerItemList& GetItemList() const { return m_ItemList; }

    int32_t Index = -1;
    uint32_t Id = 0;
    int32_t NpcIndex = -1;
    uint8_t Appearance[kPlayerAppearanceSize] = {};
    char Name[kPlayerNameSize] = {};
    int32_t BaseValueB = 0;
    int32_t GMFlag = 0;
    char Text32[kPlayerText32Size] = {};
    int32_t BaseValueA = 0;
    int32_t Attr[kPlayerAttrCount] = {};
    uint64_t Exp = 0;
    int32_t m_nExpOwner = -1;
    int32_t Histroy = 0;
    SPlayerItemList m_ItemList;
    SPlayerMovieState m_Movie;
    SPlayerFatigue m_Fatigue;
    SPlayerHouse m_House;
    SPlayerSigngup m_Signup;
    SPlayerRechargeRank m_RechargeRank;
    int32_t BagNoticeShown = 0;
    int32_t LastAreaKind = 0;
    int32_t UIPos[3] = {-1, -1, -1};
    SPlayerDialogNpc LastDialogNpc;
    uint32_t LastTransTick = 0;
    int32_t LvGiftAppShown = 0;
    int32_t NewRoleFlag = 0;
    std::map<int32_t, int32_t> Points;
    int32_t PendingPrayExp = 0;
    uint32_t PendingPrayExpTick = 0;
    std::vector<SWorldGiftRecord> WorldGifts;

private:
    // PrayExpChg(pending), the pending pray experience cleared, then
    // EnergyPChged(gain).
    void ReportEnergy(int32_t pending, int32_t gain);
    void OnAttrEvent(int32_t type, int32_t gain);
    bool IsPraying() const;
};
