#pragma once
#include <cstdint>
#include <vector>

// Four small members of the local player: the life-skill resource the
// player has opened, the votes, the wedding choice and the function
// switches the server turns on and off.

inline constexpr int32_t kLifePlantNameSize = 17;
inline constexpr int32_t kFuncSwitchFlagFirst = 16;
inline constexpr int32_t kFuncSwitchFlagCount = 20;
inline constexpr int32_t kFuncSwitchGuide = 36;

// What the life-skill resource needs of the NPC set, the avatar and the
// item templates. The NPC module installs the real side; with none
// installed no NPC exists and there is no avatar.
class ILifePlantWorld {
public:
    // The pool index of the NPC with this id; -1 when none is in view.
    virtual int32_t FindNpcByID(int32_t npcId) const = 0;
    virtual bool HasAvatar() const = 0;
    // The handle names a non-player NPC in the avatar's map.
    virtual bool IsResourceInMap(int32_t npcId, int32_t npcIndex) const = 0;
    virtual int32_t GetNpcStateWord(int32_t npcIndex) const = 0;
    virtual int32_t GetNpcLife(int32_t npcIndex) const = 0;
    // Column 8 of the item template of these keys; empty when none.
    virtual const char* GetItemIcon(const int32_t keys[4]) const = 0;

protected:
    ~ILifePlantWorld() = default;
};
void SSetLifePlantWorld(ILifePlantWorld* world);
ILifePlantWorld* SGetLifePlantWorld();

class SPlayerLifePlant {
public:
    void Reset(int32_t owner);

    void Open(int32_t npcId, int32_t resId, const char* ownerName, int32_t elapsed, int32_t hasHarvest = 0);
    const char* GetName() const;
    const char* GetIcon() const;
    const char* GetOwnerName() const { return OwnerName; }
    uint32_t HasHarvest() const { return static_cast<uint32_t>(m_hasHarvest); }
    int32_t NeedLifeSkillLv() const;
    static int32_t CanHarvest();
    int32_t GetState() const;
    int32_t GetCurVal() const;
    int32_t GetTotalVal() const;
    // Seconds left; negative once passed. Computed in 64 bits and saturated.
    int32_t GetTime() const;
    static void ReqHarvest();

    int32_t Owner = -1;
    int32_t ResId = 0;
    int32_t Elapsed = 0;
    uint32_t OpenTick = 0;
    int32_t m_hasHarvest = 0;
    int32_t ResNpcId = 0;
    int32_t ResNpcIndex = -1;
    char OwnerName[kLifePlantNameSize] = {};
    int32_t HarvestItem[4] = {};

private:
    bool InMap() const;
    int32_t ResInt(int32_t column) const;
};

// The NPC module calls this when the life display of an NPC other than the
// avatar changed and it is the opened resource.
void SFireLifePlantChged();

class SPlayerVote {
public:
    void Reset(int32_t owner);
    // 1 when the kind is not 0 or its votes are used up; 2 when the id was
    // voted; else 0.
    int32_t GetVoteState(int32_t kind, uint32_t id) const;
    static void Vote(int32_t kind, uint32_t id);
    static void CancelVote(int32_t kind, uint32_t id);

    int32_t Owner = -1;
    std::vector<uint32_t> Voted;   // kind 0, the only kind
};

class SPlayerMarriageCooper {
public:
    void Reset(int32_t owner) { Owner = owner; }
    static void ReqCloseWeddingChoose();

    int32_t Owner = -1;
};

// The flags the function switches set, kept by the task module and the
// automatic guide. Installed by them; with none installed no flag is set.
class IFuncSwitchFlags {
public:
    // Flag 0..19.
    virtual void SetFuncFlag(int32_t flag, int32_t enable) = 0;
    virtual void SetGuideAllowed(int32_t enable) = 0;

protected:
    ~IFuncSwitchFlags() = default;
};
void SSetFuncSwitchFlags(IFuncSwitchFlags* flags);
IFuncSwitchFlags* SGetFuncSwitchFlags();

class SPlayerFuncSwitch {
public:
    void Reset(int32_t owner) { Owner = owner; }
    // Sets the client's flag of the function, then, when the switch table
    // has a row for it, tells the scripts through
    // GMConroller.SetUIShowInterface(funcId, enable).
    static void NotifyFuncEnable(int32_t funcId, int32_t enable);

    int32_t Owner = -1;
};
