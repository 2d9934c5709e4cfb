#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"
#include "social/friend_list.h"

// The friend module: owns server message 129, keeps the friend list, the
// player's own mood text and the setting that keeps strangers away, checks
// the player's friend requests before sending them, and tells the scripts
// of every change through OnFriendEvent. Published to the scripts as FrdMgr.

// Message 129: the fixed sizes of its records.
inline constexpr uint32_t kFrdMsgId = 129;
inline constexpr uint32_t kFrdNameBytes = 17;
inline constexpr uint32_t kFrdEntryBytes = 34;
inline constexpr uint32_t kFrdGroupEntryBytes = 15;
inline constexpr uint32_t kFrdFeelBytes = 33;
inline constexpr uint32_t kFrdListHeadBytes = 4 + kFrdFeelBytes;   // groups start at byte 37
inline constexpr uint32_t kFrdStateMsgBytes = 33;
inline constexpr uint32_t kFrdMovieMsgBytes = 14;

// The string id shown for a friend error code; 0 (nothing) above 33.
int32_t SFrdErrorStringId(int32_t code);

// What the friend module tells the modules built beside it; a hook left
// null is reported once and skipped.
struct SFriendMgrHooks {
    // A friend was added or became a recent contact: the society utility's
    // contact record takes the level, profession and online state.
    void (*friendNotice)(const char* name, int32_t level, int32_t prof, bool online) = nullptr;
    // The server's order to play the marriage movie (sub-id 5).
    void (*marriageMovie)(uint32_t first, uint32_t second) = nullptr;
};
// Set the hooks as a whole; a module that fills one of them reads the
// others first (SGetFriendMgrHooks) and keeps them.
void SSetFriendMgrHooks(const SFriendMgrHooks& hooks);
const SFriendMgrHooks& SGetFriendMgrHooks();

class SLeReader;

class SClientFriendMgr final : public IClientLogicModule, public SPlayerFriends {
public:
    SClientFriendMgr();
    ~SClientFriendMgr() override;

    bool Init() override;
    void Shutdown() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override;

    // ---- list operations that raise events on success
    int32_t DeleteGroup(uint32_t id) override;
    // Without a local player 1; a failing base check answers its own code;
    // the player's own name 1.
    int32_t CanAddFriend(const char* name, uint32_t groupId) override;
    int32_t MoveFriend(const char* name, uint32_t groupId) override;
    int32_t RenameGroup(uint32_t id, const char* name) override;
    int32_t RemoveFriend(const char* name) override;

    // ---- scripts
    using SPlayerFriends::CreateGroup;
    // OnGroupAdded carries the id the group got (the counter's for id 0).
    int32_t CreateGroup(uint32_t id, const char* name);
    int32_t DestroyGroup(uint32_t id) { return DeleteGroup(id); }
    int32_t ChgGroup(const char* name, uint32_t groupId) { return MoveFriend(name, groupId); }
    int32_t HaveFrdInGroup(const char* name, uint32_t groupId) const;
    int32_t IsAppendRelation(const char* name, uint32_t bits) const;
    void ChgFriendOnlineNotify(int32_t flag) { m_onlineNotices = flag; }
    void OnReqAddFrd(const char* name);
    void OnReqSummon(const char* name, uint32_t id);
    void OnReqImtAction(const char* name, uint32_t id);
    void OnSetPrevent(uint32_t value);
    // The society utility's SetFeel and SelfFeel act on these.
    void SetFeel(const char* text);
    const char* SelfFeel() const { return m_feel; }

    void ReqCrtGrp(const char* name);
    void ReqDelGrp(uint32_t id);
    void ReqRenGrp(uint32_t id, const char* name);
    void ReqRmvFrd(const char* name);
    void ReqSummon(const char* name);
    void ReqImtAction(const char* name);
    void ReqAddFrd(const char* name, uint32_t groupId);
    void ReqAddStarFrd(const char* name);
    void ReqAddAppendRelation(const char* name, uint32_t bits);
    void ReqRmvAppendRelation(const char* name, uint32_t bits);
    void SetPreventUnFamiliar(uint32_t value);
    void ReplyReqAddFrd(uint32_t a, const char* name, uint32_t b);
    void ReplyReqSummon(uint32_t a, const char* name, uint32_t b);
    void ReplyReqImtAction(uint32_t a, const char* name, uint32_t b);

    // ---- sub-ids of message 129; 0 when the message is rejected whole
    int OnFriendList(const uint8_t* data, uint32_t length);
    int OnFriendAdd(const uint8_t* data, uint32_t length);
    int OnFriendState(const uint8_t* data, uint32_t length);
    int OnMarriageMovie(const uint8_t* data, uint32_t length);

    int32_t GetOnlineNotify() const { return m_onlineNotices; }
    uint32_t GetPrevent() const { return m_prevent; }

private:
    // Shows the error's text; true when the code is a success.
    static bool Passed(int32_t code);
    // Reads a friend entry, adds the friend, then the added notice whatever
    // the result; false when the entry is cut short (nothing applied).
    bool ApplyFriendEntry(SLeReader& in);
    void FriendAddedNotice(const char* name, uint32_t groupId, SFriendRtInfo* state);
    void SendRelation(const char* request, const char* name, uint32_t bits);

    int32_t m_onlineNotices = 1;
    char m_feel[kFrdFeelBytes] = {};
    uint32_t m_prevent = 0;
    // The state of the last friend the server named but the list refused.
    SFriendRtInfo m_shown;
};

// The module in its slot; null when there is none.
SClientFriendMgr* SGetFriendMgr();
std::unique_ptr<IClientLogicModule> SMakeFriendMgr();
