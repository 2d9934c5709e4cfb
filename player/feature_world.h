#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The item module's item. The features below only hand the item manager's
// description items on to the scripts; they never look inside one.
class SItem;

// What the player's level, gift, instance and prayer features ask of the
// modules that own the world: the avatar, the NPCs in view, the item boxes,
// player control and the task icons. Those modules install the real side;
// until then (and whenever nothing is installed) every answer is the one for
// a missing avatar, map or box, never a success.
class IPlayerFeatureWorld {
public:
    virtual ~IPlayerFeatureWorld() = default;

    // The local avatar; level and profession 0 without one.
    virtual bool HasAvatar() { return false; }
    virtual bool AvatarInMap() { return false; }
    virtual int32_t AvatarLevel() { return 0; }
    virtual int32_t AvatarProf() { return 0; }
    // The act-permission word player control requires before moving.
    virtual int32_t AvatarActPermission() { return 0; }

    // The NPC pool index of a role's avatar in view; -1 when not in view.
    virtual int32_t FindPlayerNpc(uint32_t /*roleId*/) { return -1; }
    // The squared distance between the local avatar and an NPC; -1 when
    // either is missing.
    virtual int64_t DistSqToAvatar(int32_t /*npcIndex*/) { return -1; }
    // Player control walks the avatar to a role.
    virtual void GotoPlayer(uint32_t /*roleId*/) {}

    // Items (general, detail, particular) in the bag box; -1 without a box.
    virtual int32_t CountBagItems(int32_t /*general*/, int32_t /*detail*/, int32_t /*particular*/) { return -1; }
    // The group byte of a main skill; 0 when the skill is unknown.
    virtual int32_t SkillGroup(int32_t /*skillId*/) { return 0; }
    // The friend module's seventh word of friend 1; 0 when absent.
    virtual int32_t FriendOneValue() { return 0; }

    // Application (reminder) icons of the task module.
    virtual void AddApp(int32_t /*icon*/, int32_t /*seconds*/) {}
    virtual void RmvApp(int32_t /*icon*/) {}
    // The task object's activity: its start (local Unix seconds) and its
    // duration in seconds; false without one.
    virtual bool ActivityTime(int64_t* /*start*/, int64_t* /*duration*/) { return false; }

    // The item manager's description item of a key {general, detail,
    // particular, level}, made to show `count` as its stack count and the
    // given display flags (-1: the item's own count); null when no such
    // item exists. Every call may
    // return the same object, re-made.
    virtual SItem* GetDescItem(const int32_t /*keys*/[4], int32_t /*count*/, uint32_t /*displayFlags*/) { return nullptr; }
    // The description item of an item id, with a stack count.
    virtual SItem* GetDescItemById(int32_t /*itemId*/, int32_t /*count*/) { return nullptr; }
    // The bag's item of an item category with the most remaining time; null
    // when the bag holds none.
    virtual SItem* LongestItemOfCategory(int32_t /*category*/) { return nullptr; }
    // Integer column 130 of an item's template (the offline-pray percentage).
    virtual int32_t ItemTemplateInt130(const SItem* /*item*/) { return 0; }
    // A text entry of the item configuration; "" when missing.
    virtual std::string ItemCfgText(const char* /*section*/, const char* /*key*/) { return ""; }
    // Items (general, detail, particular) in the task box; -1 without a box.
    virtual int32_t CountTaskBoxItems(int32_t /*general*/, int32_t /*detail*/, int32_t /*particular*/) { return -1; }
    // Unexpired items of all four keys in the bag box; -1 without a box.
    virtual int32_t CountUnexpiredBagItems(const int32_t /*keys*/[4]) { return -1; }
    // The first-gift goods n of a profession's row, as a description item.
    virtual SItem* FirstGiftGoods(int32_t /*n*/, int32_t /*prof*/) { return nullptr; }
    // The scene handle of first-gift preview model n; 0 for none.
    virtual int32_t FirstGiftRPId(int32_t /*n*/, int32_t /*prof*/) { return 0; }

    // The requirement value of the talent list's current style; 0 when no
    // style is current.
    virtual int32_t CurTalentStyleKey() { return 0; }

    // The NPCs in view other than the local avatar (pool indices), each
    // one's current action kind and display flags.
    virtual void ViewNpcs(std::vector<int32_t>* /*out*/) {}
    virtual int32_t NpcCurAct(int32_t /*npcIndex*/) { return -1; }
    virtual uint32_t NpcDisplayFlags(int32_t /*npcIndex*/) { return 0; }
    // The `npcta_function` cell of an NPC template (row id - 1): false when
    // the template has no row; -1 in *value when the cell is not an integer.
    virtual bool NpcTemplateFunction(int32_t /*templateId*/, int32_t* /*value*/) { return false; }

    // The movie loaded in the movie scene manager; 0 for none. Playing one
    // prepares it at the avatar's position and begins it. Jumping does
    // nothing without a loaded scene.
    virtual int32_t LoadedMovieId() { return 0; }
    virtual void PlayMovieAtAvatar(int32_t /*movieId*/) {}
    virtual void JumpLoadedMovie(int32_t /*position*/, int32_t /*kind*/) {}
    // The avatar's map is told that the game in it ended.
    virtual void SetAvatarMapGameEnd() {}
    // Times the player entered an instance at a hard level today (the
    // instance-choice member's count).
    virtual int32_t InstanceEnterTimes(int32_t /*instanceId*/, int32_t /*hardLv*/) { return 0; }
};

// The installed world, or one answering "missing" for everything. Null
// uninstalls. The caller keeps the object alive while installed.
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
