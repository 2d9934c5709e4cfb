#pragma once
#include <cstdint>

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
};

// The installed world, or one answering "missing" for everything. Null
// uninstalls. The caller keeps the object alive while installed.
void SSetPlayerFeatureWorld(IPlayerFeatureWorld* world);
IPlayerFeatureWorld& SPlayerFeatureWorld();

// An integer key of "PlayerCfg" by section index and key name; -1 when the
// table or the key is missing.
int32_t SPlayerCfgIntNamed(int32_t section, const char* key);

struct SCfgRow;
// An integer column of a row by its declared name; -1 when the row is
// empty or the column is not declared.
int32_t SCfgRowIntNamed(const SCfgRow& row, const char* column);
