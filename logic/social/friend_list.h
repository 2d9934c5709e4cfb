#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <type_traits>

#include "base/stable_nodes.h"

// The local player's friend list as the client knows it: groups with their
// names and members, and one record per friend with the state the server
// last reported. Every change runs a check first and answers an error code
// (0: success); the codes are the ones the scripts see in Frienddef and the
// friend module turns into messages.

// Error codes of the checks (the scripts' Frienddef values, and two more).
enum : int32_t {
    kFrdOk = 0,
    kFrdFailed = 1,
    kFrdGroupNameWrongRule = 2,
    kFrdGroupNameChgSame = 3,
    kFrdGroupAlreadyExist = 4,
    kFrdGroupExceedMax = 5,
    kFrdGroupNotExist = 6,
    kFrdGroupNotEmpty = 7,
    kFrdAlreadyExist = 8,
    kFrdBlackListFull = 9,
    kFrdPlayerNotExist = 10,
    kFrdNotAdded = 11,
    kFrdAlreadyInBlackList = 24,
    kFrdDefaultGroupFull = 28,
};

// The built-in groups: they can be neither deleted nor renamed.
inline constexpr uint32_t kFrdGroupDefault = 1;
inline constexpr uint32_t kFrdGroupBlack = 2;
inline constexpr uint32_t kFrdGroupContact = 3;

inline constexpr int32_t kFrdMaxGroups = 6;
inline constexpr size_t kFrdGroupNameChars = 10;
inline constexpr size_t kFrdDefaultGroupLimit = 150;
inline constexpr size_t kFrdBlackGroupLimit = 100;
// The first value of the counter that names groups created without an id.
inline constexpr int32_t kFrdGroupCounterStart = -1000;

// One friend as the scripts see it.
struct SFriendRtInfo {
    uint32_t Online = 0;
    int32_t Prof = 0;
    int32_t Level = 0;
    uint32_t MapTeamplateId = 0;
    uint32_t IntimityVal = 0;
    uint32_t AppellationId = 0;
    uint32_t AppendRelation = 0;
    uint32_t IsBusy = 0;
    // Non-zero when the friend also counts as a member of group 3.
    uint32_t IsContacter = 0;
    uint16_t TBowlCnt = 0;
};

// The stored record: the state and where the friend belongs.
struct SFriendRecord : SFriendRtInfo {
    int32_t blacklisted = 0;  // 1 while the friend is in group 2
    uint32_t groupId = 0;
};

static_assert(std::is_trivially_destructible_v<SFriendRecord>);

struct SFriendGroup {
    std::list<std::string> members;  // in the order they were added
    uint32_t id = 0;
    std::string name;                // at most 10 characters
};

class SPlayerFriends {
public:
    // The scripts get friend records by address and may keep one after the
    // friend was removed: the nodes come from stable storage, so such a
    // record reads stale data, never freed memory.
    using FriendTable = std::map<std::string, SFriendRecord, std::less<std::string>,
                                 SStableNodeAllocator<std::pair<const std::string, SFriendRecord>>>;
    using GroupTable = std::map<uint32_t, SFriendGroup>;

    SPlayerFriends() : m_iter(m_friends.begin()) {}
    virtual ~SPlayerFriends() = default;
    SPlayerFriends(const SPlayerFriends&) = delete;
    SPlayerFriends& operator=(const SPlayerFriends&) = delete;

    // 2 for a null, empty or over-long name, 5 with six groups already, 4
    // when a group has the name.
    virtual int32_t CheckGroupName(const char* name);
    // Id 0 takes the next counter id. A group that already has the id keeps
    // its members and only takes the new name. The id used goes to *idOut.
    virtual int32_t CreateGroup(const char* name, uint32_t* idOut, uint32_t id);
    virtual int32_t CanDeleteGroup(uint32_t id);
    virtual int32_t DeleteGroup(uint32_t id);
    virtual int32_t CanAddFriend(const char* name, uint32_t groupId);
    // Adds the friend, or moves one already known (*moved = 1). A null
    // state stores zeros.
    virtual int32_t AddFriend(const char* name, uint32_t groupId, int32_t* moved, const SFriendRtInfo* state);
    virtual int32_t MoveFriend(const char* name, uint32_t groupId);
    virtual int32_t CanRenameGroup(uint32_t id, const char* name);
    virtual int32_t RenameGroup(uint32_t id, const char* name);
    virtual int32_t CanRemoveFriend(const char* name);
    virtual int32_t RemoveFriend(const char* name);
    virtual int32_t CanSummon(const char* name);
    virtual int32_t CanImtAction(const char* name);

    SFriendRecord* FindFriendByName(const char* name);
    const SFriendRecord* FindFriendByName(const char* name) const;
    SFriendGroup* FindGroup(uint32_t id);
    SFriendGroup* FindGroupByName(const char* name);
    // Empties both tables; the group counter keeps its value.
    void Clear();

    // Walking the friends in name order; null after the last one. A friend
    // removed while the walk is on it is stepped over.
    void BeginFriendIter() { m_iter = m_friends.begin(); }
    const SFriendRecord* NextFriend(const char** name = nullptr);

    const FriendTable& Friends() const { return m_friends; }
    const GroupTable& Groups() const { return m_groups; }
    int32_t GroupCounter() const { return m_groupCounter; }

private:
    // The next id for a group created without one; never 0 to 4.
    uint32_t NextGroupId();
    // Same rule for remove, summon and intimate-action checks.
    int32_t KnownFriendCheck(const char* name) const;

    FriendTable m_friends;
    FriendTable::iterator m_iter;
    GroupTable m_groups;
    int32_t m_groupCounter = kFrdGroupCounterStart;
};

// True for a name that is null or empty.
inline bool SFrdNameEmpty(const char* name) { return name == nullptr || name[0] == '\0'; }
