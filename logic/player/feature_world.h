#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The item module's item. The features below only hand the item manager's
// description items on to the scripts; they never look inside one.
class SItem;

// What the player's level, gift, instance and prayer features ask of the
// modules that own the world: the avatar, the NPCs in view, the item boxes,
// player control and the task icons. The world objects answer it in the
// running client (SWorldFeatureNpcs).
class IPlayerFeatureWorld {
public:
    virtual ~IPlayerFeatureWorld() = default;

    // The local avatar; level and profession 0 without one.
    virtual bool HasAvatar() = 0;
    virtual bool AvatarInMap() = 0;
    virtual int32_t AvatarLevel() = 0;
    virtual int32_t AvatarProf() = 0;
    // The act-permission word player control requires before moving.
    virtual int32_t AvatarActPermission() = 0;

    // The NPC pool index of a role's avatar in view; -1 when not in view.
    virtual int32_t FindPlayerNpc(uint32_t roleId) = 0;
    // The squared distance between the local avatar and an NPC; -1 when
    // either is missing.
    virtual int64_t DistSqToAvatar(int32_t npcIndex) = 0;
    // Player control walks the avatar to a role.
    virtual void GotoPlayer(uint32_t roleId) = 0;

    // Items (general, detail, particular) in the bag box; -1 without a box.
    virtual int32_t CountBagItems(int32_t general, int32_t detail, int32_t particular) = 0;
    // The group byte of a main skill; 0 when the skill is unknown.
    virtual int32_t SkillGroup(int32_t skillId) = 0;
    // The friend module's seventh word of friend 1; 0 when absent.
    virtual int32_t FriendOneValue() = 0;

    // Application (reminder) icons of the task module.
    virtual void AddApp(int32_t icon, int32_t seconds) = 0;
    virtual void RmvApp(int32_t icon) = 0;
    // The task object's activity: its start (local Unix seconds) and its
    // duration in seconds; false without one.
    virtual bool ActivityTime(int64_t* start, int64_t* duration) = 0;

    // The item manager's description item of a key {general, detail,
    // particular, level}, made to show `count` as its stack count and the
    // given display flags (-1: the item's own count); null when no such
    // item exists. Every call may
    // return the same object, re-made.
    virtual SItem* GetDescItem(const int32_t keys[4], int32_t count, uint32_t displayFlags) = 0;
    // The bag's item of an item category with the most remaining time; null
    // when the bag holds none.
    virtual SItem* LongestItemOfCategory(int32_t category) = 0;
    // Integer column 130 of an item's template (the offline-pray percentage).
    virtual int32_t ItemTemplateInt130(const SItem* item) = 0;
    // A text entry of the item configuration; "" when missing.
    virtual std::string ItemCfgText(const char* section, const char* key) = 0;
    // Items (general, detail, particular) in the task box; -1 without a box.
    virtual int32_t CountTaskBoxItems(int32_t general, int32_t detail, int32_t particular) = 0;
    // Unexpired items of all four keys in the bag box; -1 without a box.
    virtual int32_t CountUnexpiredBagItems(const int32_t keys[4]) = 0;
    // The first-gift goods n of a profession's row, as a description item.
    virtual SItem* FirstGiftGoods(int32_t n, int32_t prof) = 0;
    // The scene handle of first-gift preview model n; 0 for none.
    virtual int32_t FirstGiftRPId(int32_t n, int32_t prof) = 0;

    // The requirement value of the talent list's current style; 0 when no
    // style is current.
    virtual int32_t CurTalentStyleKey() = 0;

    // The NPCs in view other than the local avatar (pool indices), each
    // one's current action kind and display flags.
    virtual void ViewNpcs(std::vector<int32_t>* out) = 0;
    virtual int32_t NpcCurAct(int32_t npcIndex) = 0;
    virtual uint32_t NpcDisplayFlags(int32_t npcIndex) = 0;
    // The `npcta_function` cell of an NPC template (row id - 1): false when
    // the template has no row; -1 in *value when the cell is not an integer.
    virtual bool NpcTemplateFunction(int32_t templateId, int32_t* value) = 0;

    // The movie loaded in the movie scene manager; 0 for none. Playing one
    // prepares it at the avatar's position and begins it. Jumping does
    // nothing without a loaded scene.
    virtual int32_t LoadedMovieId() = 0;
    virtual void PlayMovieAtAvatar(int32_t movieId) = 0;
    virtual void JumpLoadedMovie(int32_t position, int32_t kind) = 0;
    // The avatar's map is told that the game in it ended.
    virtual void SetAvatarMapGameEnd() = 0;
    // Times the player entered an instance at a hard level today (the
    // instance-choice member's count).
    virtual int32_t InstanceEnterTimes(int32_t instanceId, int32_t hardLv) = 0;
};

// The answers before login and without an avatar: every answer is the one
// for a missing avatar, map or box, never a success.
class SNoPlayerFeatureWorld : public IPlayerFeatureWorld {
public:
    bool HasAvatar() override { return false; }
    bool AvatarInMap() override { return false; }
    int32_t AvatarLevel() override { return 0; }
    int32_t AvatarProf() override { return 0; }
    int32_t AvatarActPermission() override { return 0; }
    int32_t FindPlayerNpc(uint32_t) override { return -1; }
    int64_t DistSqToAvatar(int32_t) override { return -1; }
    void GotoPlayer(uint32_t) override {}
    int32_t CountBagItems(int32_t, int32_t, int32_t) override { return -1; }
    int32_t SkillGroup(int32_t) override { return 0; }
    int32_t FriendOneValue() override { return 0; }
    void AddApp(int32_t, int32_t) override {}
    void RmvApp(int32_t) override {}
    bool ActivityTime(int64_t*, int64_t*) override { return false; }
    SItem* GetDescItem(const int32_t[4], int32_t, uint32_t) override { return nullptr; }
    SItem* LongestItemOfCategory(int32_t) override { return nullptr; }
    int32_t ItemTemplateInt130(const SItem*) override { return 0; }
    std::string ItemCfgText(const char*, const char*) override { return ""; }
    int32_t CountTaskBoxItems(int32_t, int32_t, int32_t) override { return -1; }
    int32_t CountUnexpiredBagItems(const int32_t[4]) override { return -1; }
    SItem* FirstGiftGoods(int32_t, int32_t) override { return nullptr; }
    int32_t FirstGiftRPId(int32_t, int32_t) override { return 0; }
    int32_t CurTalentStyleKey() override { return 0; }
    void ViewNpcs(std::vector<int32_t>*) override {}
    int32_t NpcCurAct(int32_t) override { return -1; }
    uint32_t NpcDisplayFlags(int32_t) override { return 0; }
    bool NpcTemplateFunction(int32_t, int32_t*) override { return false; }
    int32_t LoadedMovieId() override { return 0; }
    void PlayMovieAtAvatar(int32_t) override {}
    void JumpLoadedMovie(int32_t, int32_t) override {}
    void SetAvatarMapGameEnd() override {}
    int32_t InstanceEnterTimes(int32_t, int32_t) override { return 0; }
};

// The installed world, or the one without an avatar. Null uninstalls. The
// caller keeps the object alive while installed.
void SSetPlayerFeatureWorld(IPlayerFeatureWorld* world);
IPlayerFeatureWorld& SPlayerFeatureWorld();

// An integer key of "PlayerCfg" by section index and key name; -1 when the
// table or the key is missing.
int32_t SPlayerCfgIntNamed(int32_t section, const char* key);

// The description item of an item text "%d,%d,%d,%d" with a stack count and
// display flags; null for an empty or unparsable text, or no such item.
// A count of -1 leaves the item's own stack count.
SItem* SDescItemOfText(const char* text, int32_t count, uint32_t displayFlags = 0);

struct SCfgRow;
// An integer column of a row by its declared name; -1 when the row is
// empty or the column is not declared.
int32_t SCfgRowIntNamed(const SCfgRow& row, const char* column);
// A text column by its declared name; "" in the same cases.
const char* SCfgRowStrNamed(const SCfgRow& row, const char* column);
