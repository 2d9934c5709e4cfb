#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "item/compound.h"
#include "item/item_viewer.h"
#include "item/npc_shop.h"
#include "item/player_power.h"
#include "item/player_item_list.h"
#include "item/trade.h"
#include "item/stall.h"
#include "item/welfare_house.h"
#include "map/instance_choice.h"
#include "map/instance_clean.h"
#include "player/player_actions.h"
#include "player/inst_result.h"
#include "player/level_gift.h"
#include "player/player_task.h"
#include "player/prayer.h"
#include "player/achievement_title.h"
#include "player/func_switch.h"
#include "player/shortcut_vip.h"
#include "player/constellation.h"
#include "player/treasure_bowl.h"
#include "player/house.h"
#include "player/recharge_rank.h"
#include "player/signup.h"
#include "task/first_gift.h"
#include "task/fight_mgr.h"
#include "task/quiz.h"
#include "world/pet/ride.h"
#include "world/pet/creature.h"
#include "world/pet/creature_viewer.h"
#include "skill/talent_list.h"
#include "task/upgrade_guide.h"
#include "task/battle_race.h"
#include "social/marriage.h"
#include "social/player_league.h"

class SItem;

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
// The names of area kinds 0 to 2, and the notice they are shown in.
inline constexpr int32_t kStrAreaName = 93;
inline constexpr int32_t kStrAreaNotice = 96;
// The longest area notice, in characters.
inline constexpr size_t kAreaNoticeMaxLength = 260;
// Application icons of a level-up: the upgrade guide, and icon 8 that
// opens at level 11.
inline constexpr int32_t kUpgradeGuideApp = 3;
inline constexpr int32_t kLevelApp8 = 8;
inline constexpr int32_t kLevelApp8Level = 11;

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

// 1 for professions 1 and 3 (the try-on model variant), else 0.
inline int32_t SGetProfModelVariant(int32_t prof) { return prof == 1 || prof == 3 ? 1 : 0; }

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
    // The bag changed (the item list passes its bag counter, above 0 while
    // the bag has no free slot): the bag notice when there is an avatar.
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
    // The avatar is in the world: its pool slot holds a live object.
    bool HasAvatar() const;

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
    // The trade with another player.
    SPlayerTrade& GetTrade() { return m_Trade; }
    // 1 when an equipment slot holds a live item of that detail, particular
    // and level (the general kind is not compared), else 0.
    int32_t HaveItemEquiped(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    // The NPC shop that is open.
    SPlayerBuySell& GetBuySell() { return m_BuySell; }
    const SPlayerBuySell& GetBuySell() const { return m_BuySell; }
    SPlayerTask& GetTask() { return m_Task; }
    const SPlayerTask& GetTask() const { return m_Task; }
    SPrayer& GetPrayer() { return m_Prayer; }
    SPlayerBattleMan& GetBattleMan() { return m_BattleMan; }
    SPlayerInstResults& GetInstResults() { return m_InstResults; }

    // Level-up and level gifts (level_gift.cpp). The experience the current
    // level needs (a missing half of the row reads all bits set).
    uint64_t GetCurLvExp() const;
    // A row for the next level exists and the level is below the open maximum.
    bool IsBelowMaxLevel() const;
    bool CanLevelUp() const;
    void ReqLevelUp() const;
    // The smaller of the open maximum and the level table's rows.
    int32_t GetMaxLv() const;
    int32_t GetLvLearnableSkill(int32_t level, int32_t n) const;
    void ReqLvUpGift(int32_t level) const;
    bool IsLvUPGiftGained(int32_t level) const;
    // Shows or removes the level-gift icon when a gift waits.
    void RefreshLvGiftApp();
    int32_t GetDoubleExpTime() const;
    int32_t GetTribbleExpTime() const;
    void ProcessHistroy(int32_t value);
    const char* GetDisplyHistroy();
    // The experience of the current level; 0 at the maximum level.
    uint64_t GetLvExp() const;
    static int32_t GetLvLearnableMxCnt() { return kLvLearnableSkillCount; }
    // Gift item n (0..7) of a level's row with its count; null when the row,
    // the item or a positive count is missing.
    SItem* GetLvUpGift(int32_t n, int32_t level) const;
    int32_t HasLvUpGift(int32_t level) const { return GetLvUpGift(0, level) != nullptr ? 1 : 0; }
    // The low and high bound of the player's battle group, the first and
    // second result of TaskEnv.BattleGroup(player); 0 when it gives fewer.
    int32_t GetBattleGroupLow() const { return GetBattleGroup(1); }
    int32_t GetBattleGroupHigh() const { return GetBattleGroup(2); }
    int32_t GetBattleGiftScore() const { return m_BattleMan.GiftScore; }
    // Result n (1 to 3) of TaskEnv.BattleGroup(player) as an integer; 0 when
    // the function is missing, fails, or gives fewer results or a non-number.
    int32_t GetBattleGroupResult(int32_t n) const { return GetBattleGroup(n); }

    // Message 23 (inst_result.cpp).
    void OnWorldGiftList(const uint8_t* data, uint32_t length);
    void ReqWorldGiftLs(uint32_t n) const;
    void AcptGainWorldGift(int32_t n) const;
    int32_t GetWorldGiftCnt() const { return static_cast<int32_t>(WorldGifts.size()); }
    // Gift i as a description item with the gift's count; null outside the list.
    SItem* GetWorldGiftByIdx(int32_t i) const;
    const SPlayerItemList& GetItemList() const { return m_ItemList; }
    SPlayerShortCut& GetShortCut() { return m_ShortCut; }
    SPlayerVote& GetVote() { return m_Vote; }
    SPlayerAchievement& GetAchievement() { return m_Achievement; }
    SPlayerTitle& GetTitle() { return m_Title; }
    SPlayerIBProvider& GetIBProvider() { return m_IBProvider; }
    SPlayerMarriageCooper& GetMarriageCooperate() { return m_MarriageCooper; }
    SPlayerFuncSwitch& GetFuncSwitch() { return m_FuncSwitch; }
    SPlayerLifePlant& GetLifePlant() { return m_LifePlant; }

    // Actions, requests and queries (player_actions.cpp). Requests answer 1
    // when they were sent, 0 when a condition failed or nothing was sent.
    int32_t ReqRevive(int32_t type);
    int32_t ReqLocalRevive() { return ReqRevive(0); }
    int32_t ReqDefPosRevive() { return ReqRevive(1); }
    int32_t ReqRemoteRevive();
    int32_t ReqLeaveInstance();
    int32_t ReqLeaveCurMap() { return ReqLeaveInstance(); }
    int32_t ReqEnterTeach();
    int32_t ChgMapChnl(uint32_t line);
    int32_t ReqTrans(uint32_t mapId);
    int32_t ReqPick(int32_t groundObjectIndex);
    int32_t ReqDialogNpc(int32_t npcIndex);
    // `bits` are new-role flag bits: sent only when one of them is not set
    // yet; they are set locally afterwards.
    int32_t ReqChgNewroleFlag(int32_t bits);
    int32_t ChkNewroleFlags(int32_t bits) const { return (Attr[kAttrNewroleFlags] & bits) != 0 ? 1 : 0; }
    // The extended new-role flags (task value 45): asks the server to set
    // (set != 0) or clear `bits`, when that changes one of them, and keeps
    // the change locally. The scripts' form passes set 1.
    int32_t ReqChgNewroleFlagEx(int32_t set, int32_t bits);
    int32_t ChkNewroleFlagEx(int32_t bits) const;
    // Application icon 10 with the activity's remaining seconds; 1 when added.
    int32_t TranActivityToApp() const;
    int32_t GetCurTalentStyleKey() const;
    int32_t ReqSetEnableShowVip(uint32_t flag);
    int32_t ReqStopMovie();
    // 1 when handled, 0 when refused (a movie plays, or id 0).
    int32_t PlayMovie(int32_t movieId);
    void StopMovie();
    int32_t GetTeamId() const;
    int32_t IsInTeam() const { return GetTeamId() != 0 ? 1 : 0; }
    void SetTeamId(int32_t id);
    int32_t GetTransCnt() const;
    int32_t GetTransLevel() const;
    int32_t GetTransNeedLevel() const;
    int32_t CanUserRevive() const;
    int32_t HasReviveItem() const;
    int32_t CountReviveItem() const;
    int32_t GetRevivePriceFixId() const;
    int32_t CountItemInBox(int32_t general, int32_t detail, int32_t particular) const;
    void RegUIPos();
    // The pool slot of the last dialogue NPC while it is in our map; -1
    // otherwise (and the record is forgotten).
    int32_t GetLastDlgerIndex();
    int32_t ObjAround() const;
    void SetPoint(int32_t kind, int32_t value);
    int32_t GetPointVal(int32_t kind) const;
    int32_t GetCombatVal() const { return GetPointVal(1); }
    int32_t GetEquipValTotal() const { return GetPointVal(7); }
    int32_t GetBattleWintimes(int32_t n) const { return n == 0 ? GetPointVal(39) : n == 1 ? GetPointVal(41) : 0; }
    int32_t GetBattleFailedTimes(int32_t n) const { return n == 0 ? GetPointVal(40) : n == 1 ? GetPointVal(42) : 0; }
    void ShowGuide(int32_t n);
    std::string GetAppTips(int32_t id) const;
    int32_t TriggerApp(int32_t id) const;
    void OnDeath();
    // Sends the system report (message 21); 1 when sent.
    int32_t OnChkSys();
    void Focus(uint32_t targetId) { m_GodViewer.Focus(targetId); }
    void StopView() { m_GodViewer.StopView(); }
    SPlayerComInvite& GetComInvite() { return m_ComInvite; }
    SPlayerConstellation& GetConstellation() { return m_Constellation; }
    SPlayerFirstGift& GetFirstGift() { return m_FirstGift; }
    SPlayerAnswer& GetAnswer() { return m_Answer; }
    SPlayerFight& GetFight() { return m_Fight; }
    SPlayerTreasureBowl& GetTreasureBowl() { return m_TreasureBowl; }
    SPlayerInstanceChoicer& GetInstanceChoicer() { return m_InstChoicer; }
    const SPlayerInstanceChoicer& GetInstanceChoicer() const { return m_InstChoicer; }
    SPlayerInstanceClean& GetInstanceClean() { return m_InstClean; }
    // Mounts: the own list and the view of another player's mount.
    SRideList& GetRideList() { return m_RideList; }
    SPlayerRideViewer& GetRideViewer() { return m_RideViewer; }
    // The pets.
    SCreatureList& GetCreatureList() { return m_CreatureList; }
    const SCreatureList& GetCreatureList() const { return m_CreatureList; }
    // Views of other players' pets (only the local player's is filled).
    SPlayerCreatureViewer& GetCreatureViewer() { return m_CreatureViewer; }
    STalentList& GetTalent() { return m_Talent; }
    // The view of other players' items and equipment.
    SPlayerItemViewer& GetItemViewer() { return m_ItemViewer; }
    // The daily card-turning draw.
    SWelfareHouse& GetWelfareHouse() { return m_WelfareHouse; }
    // The battle race requests.
    SPlayerBattleRace& GetBattleRace() { return m_BattleRace; }
    // Compound: the current compound shop and the window requests.
    SPlayerCompound& GetCompound() { return m_Compound; }
    // The powers and the last viewed powers of another player.
    SPlayerPowerList& GetPowerList() { return m_PowerList; }
    SPlayerPowerViewer& GetPowerViewer() { return m_PowerViewer; }
    // The sale stall (own or viewed).
    SPlayerSale& GetPlayerSale() { return m_Sale; }
    const STalentList& GetTalent() const { return m_Talent; }
    // The player's league membership; HasLeague is its in-league test.
    SPlayerLeague& GetLeague() { return m_League; }
    const SPlayerLeague& GetLeague() const { return m_League; }
    bool HasLeague() const { return m_League.IsInLeague() != 0; }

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
    SPlayerBuySell m_BuySell;
    SPlayerTrade m_Trade;
    SPlayerTask m_Task;
    SPlayerShortCut m_ShortCut;
    SPlayerMovieState m_Movie;
    SPlayerFatigue m_Fatigue;
    SPlayerInstanceChoicer m_InstChoicer;
    SPlayerGodViewer m_GodViewer;
    SPlayerComInvite m_ComInvite;
    SPlayerBattleMan m_BattleMan;
    SPlayerVote m_Vote;
    SPlayerHouse m_House;
    SPlayerAchievement m_Achievement;
    SPlayerTitle m_Title;
    SPlayerSigngup m_Signup;
    SPlayerConstellation m_Constellation;
    // The activities' members: first gift and activity rewards, quiz, duels.
    SPlayerFirstGift m_FirstGift;
    SPlayerAnswer m_Answer;
    SPlayerFight m_Fight;
    SPrayer m_Prayer;
    SPlayerIBProvider m_IBProvider;
    SPlayerTreasureBowl m_TreasureBowl;
    SPlayerMarriageCooper m_MarriageCooper;
    SPlayerFuncSwitch m_FuncSwitch;
    SPlayerInstanceClean m_InstClean;
    SPlayerRechargeRank m_RechargeRank;
    int32_t BagNoticeShown = 0;
    int32_t LastAreaKind = 0;
    int32_t UIPos[3] = {-1, -1, -1};
    SPlayerDialogNpc LastDialogNpc;
    SPlayerInstResults m_InstResults;
    uint32_t LastTransTick = 0;
    int32_t LvGiftAppShown = 0;
    int32_t NewRoleFlag = 0;
    SPlayerLifePlant m_LifePlant;
    std::map<int32_t, int32_t> Points;
    int32_t PendingPrayExp = 0;
    uint32_t PendingPrayExpTick = 0;
    std::vector<SWorldGiftRecord> WorldGifts;
    // End of the user cooldown (Unix seconds) that skills of user-cooldown
    // kind 2 wait for; the skill list only reads it.
    uint32_t UserCdEnd = 0;
    SRideList m_RideList;
    SPlayerRideViewer m_RideViewer;
    SCreatureList m_CreatureList;
    SPlayerCreatureViewer m_CreatureViewer;
    // Pet-fight counters: fights won in a row, challenges used and
    // challenges bought.
    int32_t CreatureContinueWin = 0;
    int32_t CreatureChallengeUsed = 0;
    int32_t CreatureChallengeBought = 0;
    // The talent styles.
    STalentList m_Talent;
    SPlayerItemViewer m_ItemViewer;
    SWelfareHouse m_WelfareHouse;
    // Equipment reclaims done so far (the server keeps it up to date).
    int32_t EquipReclaimTimes = 0;
    // The upgrade guide, cool-down clearing and the counters the task
    // requests read.
    SPlayerTaskAgents m_TaskAgents;
    SPlayerBattleRace m_BattleRace;
    SPlayerCompound m_Compound;
    SPlayerPowerList m_PowerList;
    SPlayerPowerViewer m_PowerViewer;
    SPlayerSale m_Sale;
    // The marriage: proposals, the wedding and its gift (GetMarriage).
    SPlayerMarriager m_Marriager{this};
    // Until this server time (Unix seconds) no further question may go to
    // the game masters.
    uint32_t QuestionTime = 0;
    // The league membership, positions and league requests.
    SPlayerLeague m_League;

private:
    // PrayExpChg(pending), the pending pray experience cleared, then
    // EnergyPChged(gain).
    void ReportEnergy(int32_t pending, int32_t gain);
    // The avatar entered an area of another kind: its name as a system
    // message. Nothing without an avatar.
    void UpdateAreaNotice();
    void OnAttrEvent(int32_t type, int32_t gain);
    bool IsPraying() const;
    bool IsLvGiftRowTaken(int32_t row) const;
    int32_t GetBattleGroup(int32_t result) const;

    char HistroyText[32] = {};
};

struct SNpc;
// OnPlayerEvent.KillExpContributed with the scene handle of the NPC's model
// (unsigned; all bits set when the model has none): the NPC died of the
// avatar's hand and its experience counted for the player.
void SFireKillExpContributed(const SNpc* npc);
