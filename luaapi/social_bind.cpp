/*
 * Adapts chat, chat-image and society calls for scripts. Image numbers are 1-based: HasImage
 * accepts 1 through the row count, and image n reads column 1 of row n - 1. The mood text lives in
 * the friend module, fetched anew on each call; without one, setting does nothing and reading
 * yields "".
 */
#include "luaapi/social_bind.h"

#include "config/player_feature_tables.h"
#include "config/tab_config.h"
#include "social/chat_mgr.h"
#include "social/friend_mgr.h"
#include "social/society_utility.h"

namespace {

constexpr int32_t kChatImageColumn = 1;

bool HasImage(SChatImageSet* set, uint32_t image)
{
    return image >= 1 && image <= static_cast<uint32_t>(set->GetRowCount());
}

}  // namespace

namespace zk_luasocial {

void SysMessage(SClientChatMgr* chat, const char* text, int32_t, int32_t) { chat->SysMessage(text, 0); }

int32_t GetImageNum(SChatImageSet* set) { return set->GetRowCount(); }

int32_t IsValidImage(SChatImageSet* set, uint32_t image) { return HasImage(set, image) ? 1 : 0; }

const char* GetImage(SChatImageSet* set, uint32_t image)
{
    if (!HasImage(set, image))
        return "";
    return SCfgGetStr(kChatImageColumn, set, static_cast<int32_t>(image - 1));
}

void SetFeel(SClientSocietyUtiliyMgr*, const char* text)
{
    if (SClientFriendMgr* friends = SGetFriendMgr())
        friends->SetFeel(text);
}

const char* SelfFeel(SClientSocietyUtiliyMgr*)
{
    const SClientFriendMgr* friends = SGetFriendMgr();
    return friends != nullptr ? friends->SelfFeel() : "";
}

}  // namespace zk_luasocial
