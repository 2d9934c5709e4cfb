#pragma once
#include <cstdint>

#include "base/fixed_math.h"

struct SNpc;
class SMap;
class SRepresentUnit;

// Narrow ports from the world objects to modules that are built later
// (items, tasks, movies, social, talents, skills). Each module implements
// its port and registers it at start-up; until then SGet...Port() answers
// null, which means "absent": no movie, no role, nothing sent. The caller
// takes the branch it has for that case and reports the missing port once
// per call site (SReportPortAbsent). A port never invents a value.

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
    virtual bool IsTaskProc(int32_t taskId, bool* inProgress)
    {
        (void)taskId, (void)inProgress;
        return false;
    }

protected:
    ~IWorldTasksPort() = default;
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
    virtual SRepresentUnit* GetRoleFocusNode(const char* roleName)
    {
        (void)roleName;
        return nullptr;
    }

protected:
    ~IWorldMoviesPort() = default;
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

// Logs "<port> not available" the first time a call site finds its port
// absent; the call site keeps the flag (a static bool: logic thread only).
void SReportPortAbsent(const char* portName, bool* reported);
