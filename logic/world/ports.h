#pragma once
#include <cstdint>

#include "base/fixed_math.h"

struct SNpc;
class SMap;
class SItem;
class SRepresentUnit;
struct SItemKind;

// Narrow ports from the world objects to modules of the same library that
// depend on them (items, tasks, movies, social, talents, skills). Each
// module implements its port and the client wiring registers it at start-up
// and takes it back at shutdown; while none is registered (before start-up,
// after shutdown, in tests without that module) SGet...Port() answers null,
// which means "absent": no movie, no role, nothing sent. The caller takes
// the branch it has for that case and reports the missing port once per
// call site (SReportPortAbsent). A port never invents a value.

// Items: the other-player equipment view.
class IWorldItemsPort {
public:
    // Asks for a player's equipment view; the answer later applies the look
    // to the model (a graphics object handle). True when the request went
    // out.
    virtual bool ReqViewEquip(uint32_t roleId, int32_t viewKind, int32_t handle) = 0;
    virtual bool ReqViewEquipByName(const char* name, int32_t viewKind, int32_t handle) = 0;

protected:
    ~IWorldItemsPort() = default;
};

// Tasks: NPC task states.
class IWorldTasksPort {
public:
    // Asks the server for an NPC's task state (at most once per refresh
    // round). True when the request went out.
    virtual bool ReqNpcTaskState(int32_t poolIndex, int32_t flag) = 0;
    // Whether the local player has the task in progress (*inProgress);
    // false when the task module cannot answer.
    virtual bool IsTaskProc(int32_t taskId, bool* inProgress) = 0;

protected:
    ~IWorldTasksPort() = default;
};

// The tasks' answers without a task module: no request goes out, no task
// is known.
class SNoWorldTasksPort : public IWorldTasksPort {
public:
    bool ReqNpcTaskState(int32_t, int32_t) override { return false; }
    bool IsTaskProc(int32_t, bool*) override { return false; }

protected:
    ~SNoWorldTasksPort() = default;
};

// Cut-scene movies.
class IWorldMoviesPort {
public:
    virtual bool IsPlaying() = 0;
    // movie_cfg_flag of the movie's row; 0 for id 0 or an unknown id.
    virtual int32_t GetMovieCfgFlag(int32_t movieId) = 0;
    // Prepares the movie to play at the position and heading, then starts it.
    virtual bool Play(int32_t movieId, const SPoint3& pos, int32_t heading) = 0;
    virtual void BeginPlay() = 0;
    // The world object of the movie role of that name, or null.
    virtual SNpc* FindNpcRole(const char* roleName) = 0;
    // The world object of the movie's entity role whose object has the id.
    virtual SNpc* FindRoleNpcById(uint32_t id) = 0;
    virtual void RelinkRoleNpc(const char* roleName) = 0;
    // A figure part of the own avatar changed: mirrored on the roles that
    // copy the player.
    virtual void OnSelfRPChged(int32_t part, int32_t value) = 0;
    // The model unit that the movie role of that name holds its focus on
    // (what other objects attach to); null when there is no such role or
    // the movie module cannot answer.
    virtual SRepresentUnit* GetRoleFocusNode(const char* roleName) = 0;
    // A movie scene exists (the map set ends it on a switch).
    virtual bool HasScene() = 0;
    // Ends the movie at once (nothing when none plays).
    virtual void StopMovie() = 0;
    // The server's play order: prepares and starts the movie in a scene of
    // its own; true when its scene was made.
    virtual bool PlayServerMovie(int32_t movieId) = 0;
    // movie_cfg_webnouse of the movie's row (the web client skips it).
    virtual bool IsWebNoUse(int32_t movieId) = 0;
    // The movie loaded in the scene manager; 0 for none.
    virtual int32_t LoadedMovieId() = 0;
    // With a scene loaded: jump to the frame (exact 1: only the key frames
    // on it) and play on; nothing without a scene.
    virtual void JumpLoaded(int32_t frame, int32_t exact) = 0;
    // A movie plays inside the world scene: the game's sounds, messages and
    // the avatar's own effects stay on.
    virtual bool PlaysInWorld() = 0;

protected:
    ~IWorldMoviesPort() = default;
};

// The movies' answers without a movie module: nothing plays, no role, no
// scene, no row.
class SNoWorldMoviesPort : public IWorldMoviesPort {
public:
    bool IsPlaying() override { return false; }
    int32_t GetMovieCfgFlag(int32_t) override { return 0; }
    bool Play(int32_t, const SPoint3&, int32_t) override { return false; }
    void BeginPlay() override {}
    SNpc* FindNpcRole(const char*) override { return nullptr; }
    SNpc* FindRoleNpcById(uint32_t) override { return nullptr; }
    void RelinkRoleNpc(const char*) override {}
    void OnSelfRPChged(int32_t, int32_t) override {}
    SRepresentUnit* GetRoleFocusNode(const char*) override { return nullptr; }
    bool HasScene() override { return false; }
    void StopMovie() override {}
    bool PlayServerMovie(int32_t) override { return false; }
    bool IsWebNoUse(int32_t) override { return false; }
    int32_t LoadedMovieId() override { return 0; }
    void JumpLoaded(int32_t, int32_t) override {}
    bool PlaysInWorld() override { return false; }

protected:
    ~SNoWorldMoviesPort() = default;
};

// Social: teams and speech bubbles.
class IWorldSocialPort {
public:
    // A player object came into view: the team tells the scripts when it is
    // a member of the local player's team.
    virtual void OnMembCome(SNpc* npc) = 0;
    virtual void FireMembLeave(uint32_t id) = 0;
    virtual void FireMembMove(uint32_t id, int32_t x, int32_t y) = 0;
    virtual void ClientTalk(SNpc* npc, const char* text) = 0;

protected:
    ~IWorldSocialPort() = default;
};

// Talents of a player avatar.
class IWorldTalentsPort {
public:
    virtual void RefreshSwitchTalentCD(SNpc* npc, SMap* map) = 0;
    // The current main talent group of the player in a slot (0 none);
    // false when the slot holds no player.
    virtual bool GetCurMainTalent(int32_t playerSlot, int32_t* talent) = 0;

protected:
    ~IWorldTalentsPort() = default;
};

// Skill templates, as far as the world objects read them.
class IWorldSkillsPort {
public:
    // skill_attr_pitch_af of the skill's row. False when the skill has no
    // row; *value is -1 when the column is missing or not an integer.
    virtual bool GetSkillPitchAf(int32_t skillId, int32_t* value) = 0;

protected:
    ~IWorldSkillsPort() = default;
};

// What a skill cast asks of the caster's player beyond the world objects:
// the weapon (items), the power energy (powers), the main talent (talents)
// and the player record's instance-state byte. Each answers false when the
// module behind it has no answer; the caller treats that as absent.
class IWorldCasterPort {
public:
    // The type value of the player's weapon; -1 when there is none.
    virtual bool GetWeaponType(int32_t playerSlot, int32_t* type) = 0;
    // The player's maximum power energy, whether its power list is active
    // and its current energy.
    virtual bool GetPowerEnergy(int32_t playerSlot, int32_t* maxEnergy, bool* active, int32_t* energy) = 0;
    // The player's current main talent group (0 none).
    virtual bool GetCurMainTalent(int32_t playerSlot, int32_t* talent) = 0;
    // The player record's instance-state byte.
    virtual bool GetInstanceState(int32_t playerSlot, int32_t* state) = 0;

protected:
    ~IWorldCasterPort() = default;
};

// Items, as far as the mounts ask of them: the ride-bag box of the local
// player's item list, items by id and in the item box, and the item
// configuration's texts.
class IWorldRideItemsPort {
public:
    // SPlayerItemList::CanResizeRideBag(delta): for delta > 0 the box's
    // capacity reaches its open size + delta; for delta < 0 its last -delta
    // places hold no item.
    virtual bool CanResizeRideBag(int32_t delta) = 0;
    // The ride-bag box's open size, capacity and lower bound; false when the
    // player has no such box.
    virtual bool GetRideBagBox(int32_t* openSize, int32_t* capacity, int32_t* lowerBound) = 0;
    virtual void SetRideBagOpenSize(int32_t openSize) = 0;
    // The item with that id in the player's boxes (SPlayerItemList::SearchID):
    // genre, particular and the skill it teaches (SItem::GetTemplateInt130).
    // False when there is no such item.
    virtual bool FindItemById(uint32_t itemId, int32_t* genre, int32_t* particular, int32_t* taughtSkill) = 0;
    // The id of an item of that genre and particular (any detail type and
    // level) in the item box; false when there is none.
    virtual bool FindBoxItem(int32_t genre, int32_t particular, uint32_t* itemId) = 0;
    // A text key of the item configuration; null when missing.
    virtual const char* GetItemCfgText(int32_t section, int32_t key) = 0;

protected:
    ~IWorldRideItemsPort() = default;
};

// Items: the local player's item boxes, as the pets' requests check them.
class IWorldItemBoxPort {
public:
    // The id of an item of the described kind in the player's item box
    // (SPlayerItemList::MatchItemInItemBox); false when there is none.
    virtual bool MatchItemInItemBox(int32_t playerSlot, const SItem* desc, uint32_t* itemId) = 0;
    // An item of the same kind as the description is in the item box
    // (SPlayerItemList::FindSameItemInItemBox).
    virtual bool FindSameItemInItemBox(int32_t playerSlot, const SItem* desc) = 0;
    // The number of free places of the item box.
    virtual int32_t GetFreePlaceCount(int32_t playerSlot) = 0;
    // Genre and particular of the player's item with that id; false when
    // the player holds no such item.
    virtual bool GetItemKind(int32_t playerSlot, uint32_t itemId, int32_t* genre, int32_t* particular) = 0;
    // SPlayerItemList::ReqUseItem; true when the request went out.
    virtual bool ReqUseItem(int32_t playerSlot, uint32_t itemId, int32_t target) = 0;
    // The live item with that id in the player's bag (box 0) or store
    // (box 1), as an item is looked for when another item is used on it;
    // null when neither holds it.
    virtual SItem* FindItemInBagOrStore(int32_t playerSlot, uint32_t itemId) = 0;

protected:
    ~IWorldItemBoxPort() = default;
};

// The item boxes' answers without a local player's item list: nothing is
// held, no place is free, no request goes out.
class SNoWorldItemBoxPort : public IWorldItemBoxPort {
public:
    bool MatchItemInItemBox(int32_t, const SItem*, uint32_t*) override { return false; }
    bool FindSameItemInItemBox(int32_t, const SItem*) override { return false; }
    int32_t GetFreePlaceCount(int32_t) override { return 0; }
    bool GetItemKind(int32_t, uint32_t, int32_t*, int32_t*) override { return false; }
    bool ReqUseItem(int32_t, uint32_t, int32_t) override { return false; }
    SItem* FindItemInBagOrStore(int32_t, uint32_t) override { return nullptr; }

protected:
    ~SNoWorldItemBoxPort() = default;
};

// Items, as far as the attribute previews apply them to scratch objects.
class IWorldPreviewItemsPort {
public:
    // SItem::ApplyToNpc: what the equipped item gives, added to the object.
    virtual void ApplyItemToNpc(SItem* item, SNpc* npc) = 0;
    // SApplyDressItems: each valid item among the 16 of the player's dress
    // composition box adds its part to the object. False when the player
    // has no such box.
    virtual bool ApplyDressItems(int32_t playerSlot, SNpc* npc) = 0;

protected:
    ~IWorldPreviewItemsPort() = default;
};

void SSetItemsPort(IWorldItemsPort* port);
IWorldItemsPort* SGetItemsPort();
void SSetTasksPort(IWorldTasksPort* port);
IWorldTasksPort* SGetTasksPort();
void SSetMoviesPort(IWorldMoviesPort* port);
IWorldMoviesPort* SGetMoviesPort();
void SSetSocialPort(IWorldSocialPort* port);
IWorldSocialPort* SGetSocialPort();
void SSetTalentsPort(IWorldTalentsPort* port);
IWorldTalentsPort* SGetTalentsPort();
void SSetSkillsPort(IWorldSkillsPort* port);
IWorldSkillsPort* SGetSkillsPort();
void SSetCasterPort(IWorldCasterPort* port);
IWorldCasterPort* SGetCasterPort();
void SSetPreviewItemsPort(IWorldPreviewItemsPort* port);
IWorldPreviewItemsPort* SGetPreviewItemsPort();
void SSetRideItemsPort(IWorldRideItemsPort* port);
IWorldRideItemsPort* SGetRideItemsPort();
void SSetItemBoxPort(IWorldItemBoxPort* port);
IWorldItemBoxPort* SGetItemBoxPort();

// Trade and tasks, as far as a player's item list tells them of its
// changes.
class IWorldItemListPort {
public:
    // Whether the player in that slot trades now (SPlayerTrade).
    virtual bool IsTrading(int32_t playerSlot) = 0;
    // SPlayerTrade::Cancel(a, b) of the player's trade.
    virtual void CancelTrade(int32_t playerSlot, int32_t a, int32_t b) = 0;
    // A quest item of that key left the player's items
    // (SPlayerTask::OnCondItemChg).
    virtual void OnCondItemChg(int32_t playerSlot, const SItemKind& key) = 0;

protected:
    ~IWorldItemListPort() = default;
};

void SSetItemListPort(IWorldItemListPort* port);
IWorldItemListPort* SGetItemListPort();

// Logs "<port> not available" the first time a call site finds its port
// absent; the call site keeps the flag (a static bool: logic thread only).
void SReportPortAbsent(const char* portName, bool* reported);

// The cash shop's shopping box, as the fitting box hands it the tried goods.
class IWorldCashShopPort {
public:
    // SClientIBShop::AddToBox(goods id, friend text, value 1, value 2).
    virtual void AddToBox(uint32_t goodsId, const char* friendText, int32_t value1, int32_t value2) = 0;

protected:
    ~IWorldCashShopPort() = default;
};

void SSetCashShopPort(IWorldCashShopPort* port);
IWorldCashShopPort* SGetCashShopPort();
