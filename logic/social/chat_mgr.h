#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/client_modules.h"

// The chat module: owns server message 126 and turns the server's chat
// traffic (channel and private lines, speech bubbles, texts named by string
// id, banners, roll notices, the partner's typing state) into OnChatEvent and
// OnPlayerEvent calls. Sends the player's lines as client message 17 and the
// loudspeaker line as the named request "ReqChatBS", after a mute check and a
// minimum interval between two lines. Published to the scripts as ChatMgr.
// Runs on the thread that ticks the core; takes no locks.

struct SNpc;

// ---------------------------------------------------------------- server message 126

inline constexpr uint8_t kMsgChat = 126;
enum : uint8_t {
    kChatSubTextById = 0,      // server text by string id, four arguments
    kChatSubText = 1,          // server text given in full
    kChatSubNpcTalkById = 2,   // an NPC speaks a string id
    kChatSubNpcTalk = 3,       // an NPC speaks a text
    kChatSubChannelById = 4,   // channel line, text by string id
    kChatSubChannel = 5,       // channel line with its text
    kChatSubPrivate = 6,       // private line
    kChatSubBanner = 7,        // banner
    kChatSubTyping = 8,        // the partner's typing state
    kChatSubRoll = 9,          // roll notice
    kChatSubTextById7 = 10,    // server text by string id, seven arguments
};

// Fixed parts (bytes 0 and 1 included) of the sub-messages; a message shorter
// than its fixed part, or whose texts do not end with a NUL inside it, is
// dropped whole.
inline constexpr uint32_t kChatTextByIdHead = 16;
inline constexpr uint32_t kChatTextHead = 6;
inline constexpr uint32_t kChatNpcTalkByIdLen = 10;
inline constexpr uint32_t kChatNpcTalkHead = 6;
inline constexpr uint32_t kChatChannelByIdLen = 32;
inline constexpr uint32_t kChatChannelHead = 28;
inline constexpr uint32_t kChatPrivateHead = 25;
inline constexpr uint32_t kChatBannerHead = 14;
inline constexpr uint32_t kChatTypingLen = 20;
inline constexpr uint32_t kChatTextById7Head = 9;

// ---------------------------------------------------------------- client message 17

inline constexpr uint8_t kClientMsgChat = 17;
enum : uint8_t {
    kChatReqChannel = 0,   // 2: i32 channel; 6: text and NUL
    kChatReqPrivate = 1,   // 2: receiver name (17); 19: text and NUL
    kChatReqTyping = 2,    // 2: partner name (17); 19: state byte
};

// ---------------------------------------------------------------- vocabulary

inline constexpr uint32_t kChatNameBytes = 17;        // 16 characters and a NUL
inline constexpr uint32_t kChatMaxLineChars = 255;    // Chatdef.ZNK_MAXSIZE_CHAT_MSG - 1
inline constexpr uint32_t kChatFormatBytes = 1024;    // formatted server texts: 1,023 characters
inline constexpr uint32_t kChatComposeBytes = 256;    // auto-reply and player-link texts

inline constexpr int32_t kChatRoomSys = 1;
inline constexpr int32_t kChatRoomGlobal = 2;
inline constexpr int32_t kChatRoomLocal = 3;
inline constexpr int32_t kChatRoomSpeaker = 8;
inline constexpr int32_t kChatSpeakerBig = 2;

// String ids the module shows or formats.
inline constexpr int32_t kStrChatMuted = 22;
inline constexpr int32_t kStrChatBadLength = 23;
inline constexpr int32_t kStrChatTooFast = 25;
inline constexpr int32_t kStrChatDefaultFormat = 574;
inline constexpr int32_t kStrChatAutoReply = 707;
inline constexpr int32_t kStrChatAutoReplyNoNpc = 708;
inline constexpr int32_t kStrChatBannerFormat = 2099;
inline constexpr int32_t kStrChatPlayerLink = 2825;

// The "PlayerCommonVar" entry that holds the minimum seconds between lines.
inline constexpr int32_t kPlayerChatMinInterval = 52;

// What the chat module needs of the world and of the other social modules.
// The running client uses the default world (the NPC set, the string and
// sound tables, the player control's sound, and the friend and contact hooks
// below); tests put their own in.
class IChatWorld {
public:
    // The NPC in view with this server id; null when none.
    virtual SNpc* FindNpcByID(uint32_t serverId) = 0;
    // The NPC in view that carries this name; null when none.
    virtual SNpc* FindNpcByName(const char* name) = 0;
    // The best function NPC near the local player; null when none.
    virtual SNpc* FindBestFunctionNpc() = 0;
    virtual const char* NpcName(SNpc* npc) = 0;
    // 1 when the NPC's template names a function, it carries a task mark or
    // its head information is shown; else 0.
    virtual int32_t NpcInteractive(SNpc* npc) = 0;
    // True when the player put this friend in the blacklist.
    virtual bool IsBlacklistedFriend(const char* name) = 0;
    // Records a partner of a private line as a recent contact.
    virtual void TouchContact(const char* name) = 0;
    // The sound id in column 1 of the string table's row of string id n.
    virtual int32_t StringAudioId(int32_t id) = 0;
    // Plays a sound id as the player control plays game sounds.
    virtual void PlayAudio(int32_t audioId) = 0;

protected:
    ~IChatWorld() = default;
};

// The running client's world: the NPC set, the string table, the player
// control's sound and the friend and contact hooks. The client wiring
// installs it; without it (null) no NPC is found and nothing sounds.
IChatWorld* SClientChatWorld();
void SSetChatWorld(IChatWorld* world);
IChatWorld& SGetChatWorld();

// The friend and society modules answer these for the default world; with
// none set no friend is blacklisted and no contact is recorded (there is no
// friend list or contact list to consult).
struct SChatSocialHooks {
    bool (*isBlacklistedFriend)(const char* name) = nullptr;
    void (*touchContact)(const char* name) = nullptr;
};
void SSetChatSocialHooks(const SChatSocialHooks& hooks);
const SChatSocialHooks& SGetChatSocialHooks();

// ---------------------------------------------------------------- helpers for every module

// The display name of channel 1 to 11 (string ids 101-105, 561, 2541; empty
// for 8 to 11 and outside the range).
const char* SChatChannelName(int32_t channel);
// OnChatEvent.AddChannel(channel, name) / RmvChannel(channel).
void SFireAddChannel(int32_t channel);
void SFireRmvChannel(int32_t channel);
// Channels 3 and 2, then 1 when the local player has the GM flag. The local
// player's base-data message calls it after SetMuteEndTime.
void SAddDefaultChatChannels();
// The local player's base-data message: the mute end time (bytes 62-65) for
// the chat module in the core, then the default channels.
void SChatOnBaseData(uint32_t muteEndTime);
// OnChatEvent.HideNpcMsg(npc).
void SFireHideNpcMsg(SNpc* npc);
// OnChatEvent.ShowNpcMsg(npc, text, interactive 0 or 1): an NPC's speech
// bubble.
void SChatNpcTalk(SNpc* npc, const char* text);
// The text of a string id (0 stands for 574) filled with one argument text
// and six empty ones, shown as OnChatEvent.ShowSysMsg(text, 11, 0), then the
// string's sound. Nothing for a null argument or a missing format.
void SShowSysTextById(int32_t id, const char* argument);

// ---------------------------------------------------------------- module

class SClientChatMgr final : public IClientLogicModule {
public:
    SClientChatMgr() = default;

    // Publishes the module as the global ChatMgr (type "SClientChatMgr");
    // false without a core or script environment. Clears the times.
    bool Init() override;
    // Message 126: 1 when a handler took it, 0 when it was ignored (unknown
    // sub-id, no local player where one is needed) or dropped whole.
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override;

    // ---- what the scripts call (see the binding's Lua names)
    // Shows a text as a runtime message (kind 2000).
    void SysMessage(const char* text, int32_t value);
    // Each answers 1 when the line went out (or, for a GM's script line, ran),
    // else 0; rejections are shown to the player as runtime texts.
    int32_t ReqChatInRoom(uint32_t channel, const char* text);
    int32_t ReqPrivateChat(const char* name, const char* text);
    int32_t ReqChatBySpeaker(const char* text);
    int32_t CancelUseSpeaker();
    // Client message 17 sub-id 2 with the low byte of the state; no checks.
    int32_t ChgPrivateTyping(uint32_t state, const char* name);
    void ReqIterpt(const char* text) { (void)text; }
    // The current local time as "YYYY-MM-DD hh:mm:ss"; the argument is ignored.
    const char* TimeToString(double time);
    // The automatic reply (string 707 with the player's and the nearest
    // function NPC's names, or 708 without such an NPC); "" without a player.
    const char* GetCurAutoRply();
    // The chat markup linking to a player (string 2825); "" for an empty name.
    const char* GetPlayerLinkStr(const char* name, int32_t number);

    // ---- the local player's base-data message
    void SetMuteEndTime(uint32_t unixSeconds) { m_nMuteEndTime = unixSeconds; }
    uint32_t GetMuteEndTime() const { return m_nMuteEndTime; }
    uint32_t GetLastSendTime() const { return m_nLastSendTime; }
    // Passes when at least "player_chat_mininterval" seconds went by since the
    // last line that passed, and then takes the core clock as that time.
    bool CheckSendInterval();

private:
    // The mute and interval checks of a line that passed its length check.
    bool CheckMuteAndInterval();
    // The length check (string id 23), then mute and interval.
    bool CheckLine(const char* text);
    void OnTextById(const uint8_t* data, uint32_t length, bool sevenArgs);

    uint32_t m_nLastSendTime = 0;
    uint32_t m_nMuteEndTime = 0;
    char m_szAutoReply[kChatComposeBytes] = {};
    char m_szSecondText[kChatComposeBytes] = {};
    char m_szPlayerLink[kChatComposeBytes] = {};
    char m_szTime[32] = {};
};

// The module in the core's chat slot; null when there is none.
SClientChatMgr* SGetChatMgr();
std::unique_ptr<IClientLogicModule> SMakeChatMgr();

// The chat as the skill manager sends its lines (SSetSkillChatPort).
class ISkillChatPort;
ISkillChatPort* SChatSkillPort();
