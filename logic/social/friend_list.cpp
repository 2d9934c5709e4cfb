/*
 * Keeps the local friend list in two tables: groups by id, each with member names in the order
 * added, and friend records by name, each naming its group. Every mutator runs its matching check
 * first and changes nothing unless the check answers kFrdOk. The checks are virtual, so a
 * subclass's stricter rules also apply inside the base mutators. AddFriend, MoveFriend and
 * RemoveFriend change a friend's record and its group's member list together, keeping them in
 * step; RemoveFriend also steps the walking cursor off an entry it erases.
 */
#include "social/friend_list.h"

#include <cstring>

namespace {

bool BuiltInGroup(uint32_t id) { return id >= kFrdGroupDefault && id <= kFrdGroupContact; }

bool GroupNameFits(const char* name)
{
    return !SFrdNameEmpty(name) && std::strlen(name) <= kFrdGroupNameChars;
}

std::string CutGroupName(const char* name) { return std::string(name, strnlen(name, kFrdGroupNameChars)); }

// Removes only the first matching name; an absent name leaves the list as it is.
void EraseMember(SFriendGroup& group, const std::string& name)
{
    for (auto it = group.members.begin(); it != group.members.end(); ++it)
        if (*it == name) {
            group.members.erase(it);
            return;
        }
}

} // namespace

// The checks run in this order, so a 12-byte name with six groups present answers 2, not 5. The
// cap counts every group, so once six exist even reusing a known id through CreateGroup fails with
// 5.
int32_t SPlayerFriends::CheckGroupName(const char* name)
{
    if (!GroupNameFits(name))
        return kFrdGroupNameWrongRule;
    if (m_groups.size() >= static_cast<size_t>(kFrdMaxGroups))
        return kFrdGroupExceedMax;
    if (FindGroupByName(name) != nullptr)
        return kFrdGroupAlreadyExist;
    return kFrdOk;
}

uint32_t SPlayerFriends::NextGroupId()
{
    // Unsigned steps, so the counter wraps instead of overflowing.
    const int32_t v = m_groupCounter;
    m_groupCounter = static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
    // Trace: the counter starts at -1000, so the first call returns uint32(-999) = 4294966297.
    // Stepping past -1 would give 0, which FindGroup rejects, so the counter restarts at 1.
    if (v == -1)
        m_groupCounter = 1;
    // 1 to 3 are the built-in ids, so the restart's 1 becomes 5.
    if (m_groupCounter >= 1 && m_groupCounter <= 3)
        m_groupCounter += 4;
    return static_cast<uint32_t>(m_groupCounter);
}

int32_t SPlayerFriends::CreateGroup(const char* name, uint32_t* idOut, uint32_t id)
{
    const int32_t code = CheckGroupName(name);
    if (code != kFrdOk)
        return code;
    // FindGroup never finds id 0, so it is swapped for a counter id.
    if (id == 0)
        id = NextGroupId();
    // A group under an id already known keeps its members (their records
    // point at it): only the name changes.
    SFriendGroup& group = m_groups[id];
    group.id = id;
    group.name = CutGroupName(name);
    if (idOut != nullptr)
        *idOut = id;
    return kFrdOk;
}

// Existence, emptiness and built-in status are tested in that order: a built-in group with members
// answers 7, an empty one 1.
int32_t SPlayerFriends::CanDeleteGroup(uint32_t id)
{
    const SFriendGroup* group = FindGroup(id);
    if (group == nullptr)
        return kFrdGroupNotExist;
    if (!group->members.empty())
        return kFrdGroupNotEmpty;
    if (BuiltInGroup(id))
        return kFrdFailed;
    return kFrdOk;
}

int32_t SPlayerFriends::DeleteGroup(uint32_t id)
{
    const int32_t code = CanDeleteGroup(id);
    if (code == kFrdOk)
        m_groups.erase(id);
    return code;
}

int32_t SPlayerFriends::CanAddFriend(const char* name, uint32_t groupId)
{
    if (SFrdNameEmpty(name))
        return kFrdPlayerNotExist;
    if (const SFriendRecord* known = FindFriendByName(name); known != nullptr && known->groupId == groupId) {
        // The server may add a friend of the default group again.
        if (groupId == kFrdGroupDefault && known->AppellationId == 0)
            return kFrdOk;
        // Trace: a default-group friend with AppellationId 5 added to group 1 again gets 8; with
        // AppellationId 0 it passes, and AddFriend's move only sends the name to the end of the
        // member list.
        if (groupId == kFrdGroupDefault)
            return kFrdAlreadyExist;
        if (groupId == kFrdGroupBlack)
            return kFrdAlreadyInBlackList;
        return kFrdFailed;
    }
    // Reached for a new name or for one filed in another group; in the latter case AddFriend then
    // moves it.
    const SFriendGroup* group = FindGroup(groupId);
    if (group == nullptr)
        return kFrdGroupNotExist;
    // Only the default (150) and black (100) groups have a size limit here.
    if (groupId == kFrdGroupDefault && group->members.size() >= kFrdDefaultGroupLimit)
        return kFrdDefaultGroupFull;
    if (groupId == kFrdGroupBlack && group->members.size() >= kFrdBlackGroupLimit)
        return kFrdBlackListFull;
    return kFrdOk;
}

int32_t SPlayerFriends::AddFriend(const char* name, uint32_t groupId, int32_t* moved, const SFriendRtInfo* state)
{
    if (moved != nullptr)
        *moved = 0;
    const int32_t code = CanAddFriend(name, groupId);
    if (code != kFrdOk)
        return code;
    // A known friend is moved and the given state is ignored, so its stored state stays as it was.
    if (FindFriendByName(name) != nullptr) {
        if (moved != nullptr)
            *moved = 1;
        return MoveFriend(name, groupId);
    }
    SFriendGroup* group = FindGroup(groupId);
    if (group == nullptr)
        return kFrdGroupNotExist;
    group->members.emplace_back(name);
    SFriendRecord record;
    if (state != nullptr)
        static_cast<SFriendRtInfo&>(record) = *state;
    record.blacklisted = groupId == kFrdGroupBlack ? 1 : 0;
    record.groupId = groupId;
    m_friends[name] = record;
    return kFrdOk;
}

// The target may equal the current group: the name is erased and appended again, landing last.
int32_t SPlayerFriends::MoveFriend(const char* name, uint32_t groupId)
{
    if (SFrdNameEmpty(name))
        return kFrdPlayerNotExist;
    SFriendRecord* record = FindFriendByName(name);
    if (record == nullptr)
        return kFrdNotAdded;
    SFriendGroup* from = FindGroup(record->groupId);
    SFriendGroup* to = FindGroup(groupId);
    if (from == nullptr || to == nullptr)
        return kFrdGroupNotExist;
    EraseMember(*from, name);
    to->members.emplace_back(name);
    // The clear on leaving group 2 and the set on entering it leave blacklisted at 1 for a move
    // from 2 to 2.
    if (record->groupId == kFrdGroupBlack)
        record->blacklisted = 0;
    if (groupId == kFrdGroupBlack)
        record->blacklisted = 1;
    record->groupId = groupId;
    return kFrdOk;
}

// The built-in test comes first, so group 1 with a bad name answers 1, not 2; a name equal to the
// current one answers 3.
int32_t SPlayerFriends::CanRenameGroup(uint32_t id, const char* name)
{
    if (BuiltInGroup(id))
        return kFrdFailed;
    if (!GroupNameFits(name))
        return kFrdGroupNameWrongRule;
    const SFriendGroup* group = FindGroup(id);
    if (group == nullptr)
        return kFrdGroupNotExist;
    if (group->name == name)
        return kFrdGroupNameChgSame;
    return kFrdOk;
}

int32_t SPlayerFriends::RenameGroup(uint32_t id, const char* name)
{
    const int32_t code = CanRenameGroup(id, name);
    if (code == kFrdOk)
        FindGroup(id)->name = CutGroupName(name);
    return code;
}

int32_t SPlayerFriends::KnownFriendCheck(const char* name) const
{
    return FindFriendByName(name) != nullptr ? kFrdOk : kFrdNotAdded;
}

int32_t SPlayerFriends::CanRemoveFriend(const char* name) { return KnownFriendCheck(name); }
int32_t SPlayerFriends::CanSummon(const char* name) { return KnownFriendCheck(name); }
int32_t SPlayerFriends::CanImtAction(const char* name) { return KnownFriendCheck(name); }

int32_t SPlayerFriends::RemoveFriend(const char* name)
{
    const int32_t code = CanRemoveFriend(name);
    if (code != kFrdOk)
        return code;
    auto it = m_friends.find(name);
    if (it == m_friends.end())
        return kFrdNotAdded;
    SFriendGroup* group = FindGroup(it->second.groupId);
    if (group == nullptr)
        return kFrdNotAdded;
    // The member entry goes first, while the record's key string it is compared with still exists.
    EraseMember(*group, it->first);
    // Erasing from std::map invalidates only iterators to that element; stepping the cursor first
    // keeps a walk valid.
    if (m_iter == it)
        ++m_iter;
    m_friends.erase(it);
    return kFrdOk;
}

SFriendRecord* SPlayerFriends::FindFriendByName(const char* name)
{
    if (SFrdNameEmpty(name))
        return nullptr;
    auto it = m_friends.find(name);
    return it != m_friends.end() ? &it->second : nullptr;
}

const SFriendRecord* SPlayerFriends::FindFriendByName(const char* name) const
{
    return const_cast<SPlayerFriends*>(this)->FindFriendByName(name);
}

SFriendGroup* SPlayerFriends::FindGroup(uint32_t id)
{
    if (id == 0)
        return nullptr;
    auto it = m_groups.find(id);
    return it != m_groups.end() ? &it->second : nullptr;
}

SFriendGroup* SPlayerFriends::FindGroupByName(const char* name)
{
    if (SFrdNameEmpty(name))
        return nullptr;
    for (auto& [id, group] : m_groups)
        if (group.name == name)
            return &group;
    return nullptr;
}

void SPlayerFriends::Clear()
{
    m_friends.clear();
    m_groups.clear();
    // clear invalidates the cursor, so it is reset; m_groupCounter is not touched.
    m_iter = m_friends.begin();
}

const SFriendRecord* SPlayerFriends::NextFriend(const char** name)
{
    if (m_iter == m_friends.end())
        return nullptr;
    // The cursor moves on before the record is returned, so removing that friend afterwards does
    // not disturb the walk.
    const auto at = m_iter++;
    if (name != nullptr)
        *name = at->first.c_str();
    return &at->second;
}
