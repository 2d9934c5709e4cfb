/*
 * Connects the friend list, chat, mail, society utility and marriage modules through plain
 * function hooks, so no module calls another directly. SInstallSocialLinks registers the
 * friend-facts lookup, the chat's blacklist and contact hooks, the mail contact sink and the
 * friend module's notice and marriage hooks. SRemoveSocialLinks clears them in the reverse order.
 * Each helper looks up its target module on every call and quietly does nothing, or answers false,
 * when that module or the name is absent, so a hook firing before start-up or after shutdown does
 * no harm.
 */
#include "social/social_links.h"

#include <cstdint>
#include <string>

#include "player/player.h"
#include "player/player_set.h"
#include "social/chat_mgr.h"
#include "social/friend_mgr.h"
#include "social/mail_mgr.h"
#include "social/society_utility.h"

namespace {

const SFriendRecord* FindFriend(const char* name)
{
    SClientFriendMgr* friends = SGetFriendMgr();
    return friends != nullptr && name != nullptr ? friends->FindFriendByName(name) : nullptr;
}

bool FriendFacts(const char* name, SFriendFacts* out)
{
    const SFriendRecord* f = FindFriend(name);
    if (f == nullptr)
        return false;
    out->level = f->Level;
    out->prof = f->Prof;
    out->appellationId = static_cast<int32_t>(f->AppellationId);
    return true;
}

bool IsBlacklistedFriend(const char* name)
{
    const SFriendRecord* f = FindFriend(name);
    return f != nullptr && f->blacklisted != 0;
}

void TouchContact(const char* name)
{
    if (SClientSocietyUtiliyMgr* society = SGetSocietyUtility())
        society->Touch(name);
}

void FriendNotice(const char* name, int32_t level, int32_t prof, bool online)
{
    SClientSocietyUtiliyMgr* society = SGetSocietyUtility();
    if (society == nullptr)
        return;
    // The mood text lives in the contact entry RpNotify rewrites.
    const char* feel = society->GetFeel(name);
    // RpNotify assigns the entry's feel from its feel argument, and `feel` points into that very
    // entry, so it is copied first rather than passed straight through.
    const std::string kept = feel != nullptr ? feel : "";
    society->RpNotify(name, kept.c_str(), level, prof, online ? 1 : 0);
}

void MarriageMovie(uint32_t first, uint32_t second)
{
    if (SPlayer* me = SGetMe())
        me->m_Marriager.OnPlayMarriageMovie(first, second);
}

} // namespace

void SInstallSocialLinks()
{
    SSetFriendFactsLookup(FriendFacts);
    SChatSocialHooks chat;
    chat.isBlacklistedFriend = IsBlacklistedFriend;
    chat.touchContact = TouchContact;
    SSetChatSocialHooks(chat);
    SSetMailContactSink(TouchContact);
    // The current hooks are read, changed and written back so that any other fields of
    // SFriendMgrHooks set elsewhere keep their values.
    SFriendMgrHooks friends = SGetFriendMgrHooks();
    friends.friendNotice = FriendNotice;
    friends.marriageMovie = MarriageMovie;
    SSetFriendMgrHooks(friends);
}

void SRemoveSocialLinks()
{
    SFriendMgrHooks friends = SGetFriendMgrHooks();
    friends.friendNotice = nullptr;
    friends.marriageMovie = nullptr;
    SSetFriendMgrHooks(friends);
    SSetMailContactSink(nullptr);
    // An empty hook struct clears both chat hooks at once.
    SSetChatSocialHooks({});
    SSetFriendFactsLookup(nullptr);
}
