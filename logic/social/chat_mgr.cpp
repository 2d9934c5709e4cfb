/*
 * The chat module's sending side, plus helpers other modules call: channel names, the add and
 * remove channel events, the base-data hook, NPC speech bubbles and system texts by string id.
 * Each outgoing line must be non-empty and at most 255 characters. It then passes the mute check
 * against the core clock and the minimum-interval check, and goes out as client message 17 (a
 * fixed head, then the text and its NUL) or as the named request "ReqChatBS". Both checks share
 * m_nMuteEndTime and m_nLastSendTime, which Init and Reset clear. The skill manager's port sends
 * its lines through the same ReqChatInRoom path.
 */
#include "social/chat_mgr.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/player_tables.h"
#include "skill/skill_ports.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_env.h"
#include "social/sys_message.h"
#include "sys/clock.h"

namespace {

// Without a core this answers 0. The mute test is clock <= mute end, and 0 is never after any end
// time, so every line then reads as muted.
uint32_t CoreClock()
{
    const SClientCore* core = SGetClientCore();
    return core != nullptr ? core->GetClock() : 0;
}

// Copies a name into a 17-byte field: at most 16 characters, the rest NUL.
void PutName(uint8_t* field, const char* name)
{
    // Clearing the whole field first means a short name leaves every byte after it NUL.
    std::memset(field, 0, kChatNameBytes);
    // The limit of 16 always leaves byte 16 as the NUL; a 20-character name keeps only its first
    // 16. The name must not be null, which is why ChgPrivateTyping passes "" instead.
    const size_t n = strnlen(name, kChatNameBytes - 1);
    std::memcpy(field, name, n);
}

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

// 0: fits; else the line is too long for the client's 256-byte field.
bool TooLong(const char* text) { return strnlen(text, kChatMaxLineChars + 1) > kChatMaxLineChars; }

} // namespace

// ---------------------------------------------------------------- helpers for every module

const char* SChatChannelName(int32_t channel)
{
    // Channel n takes entry n - 1, so channel 6 shows string 561; any channel above 7 or below 1
    // gets the empty text.
    static constexpr int32_t kNameIds[] = {101, 102, 103, 104, 105, 561, 2541};
    if (channel < 1 || channel > static_cast<int32_t>(std::size(kNameIds)))
        return "";
    return SGetStringResText(kNameIds[channel - 1]);
}

void SFireAddChannel(int32_t channel)
{
    SRaiseLuaEvent("OnChatEvent", "AddChannel", {static_cast<uint32_t>(channel), SChatChannelName(channel)});
}

void SFireRmvChannel(int32_t channel)
{
    SRaiseLuaEvent("OnChatEvent", "RmvChannel", {static_cast<uint32_t>(channel)});
}

void SAddDefaultChatChannels()
{
    // The local channel is added first, then global; the system channel is added only for a local
    // player with the GM flag.
    SFireAddChannel(kChatRoomLocal);
    SFireAddChannel(kChatRoomGlobal);
    const SPlayer* me = SGetMe();
    if (me != nullptr && me->GetGMFlag() != 0)
        SFireAddChannel(kChatRoomSys);
}

void SChatOnBaseData(uint32_t muteEndTime)
{
    // The mute end is stored before the channels are added. Without a chat module the channels are
    // still added.
    if (SClientChatMgr* chat = SGetChatMgr())
        chat->SetMuteEndTime(muteEndTime);
    SAddDefaultChatChannels();
}

void SFireHideNpcMsg(SNpc* npc) { SRaiseLuaEvent("OnChatEvent", "HideNpcMsg", {SLuaUserArg{npc, "SNpc"}}); }

void SChatNpcTalk(SNpc* npc, const char* text)
{
    if (npc == nullptr)
        return;
    SRaiseLuaEvent("OnChatEvent", "ShowNpcMsg",
                   {SLuaUserArg{npc, "SNpc"}, text, SGetChatWorld().NpcInteractive(npc)});
}

void SShowSysTextById(int32_t id, const char* argument)
{
    // A null argument returns before the format is looked up, so neither text nor sound follows.
    if (argument == nullptr)
        return;
    if (id == 0)
        id = kStrChatDefaultFormat;
    const char* format = SGetStringResText(id);
    if (Empty(format))
        return;
    char text[kChatFormatBytes];
    // The one argument fills the first slot, and six empty texts fill the rest.
    SFormatChecked(text, sizeof text, format, {argument, "", "", "", "", "", ""});
    if (text[0] != '\0')
        SRaiseLuaEvent("OnChatEvent", "ShowSysMsg", {text, 11u, 0u});
    // The sound is looked up by the substituted id (574 for id 0). It plays even when the
    // formatted text came out empty and nothing was shown.
    IChatWorld& world = SGetChatWorld();
    const int32_t audio = world.StringAudioId(id);
    if (audio != 0)
        world.PlayAudio(audio);
}

// ---------------------------------------------------------------- module

bool SClientChatMgr::Init()
{
    // The times are cleared before the core and script checks, so a failed Init still leaves them
    // zero.
    m_nLastSendTime = 0;
    m_nMuteEndTime = 0;
    m_szSecondText[0] = '\0';
    if (SGetClientCore() == nullptr || SGetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("ChatMgr", this, "SClientChatMgr");
}

void SClientChatMgr::Reset()
{
    // Only the two times are cleared; the composed text buffers keep their last contents.
    m_nLastSendTime = 0;
    m_nMuteEndTime = 0;
}

void SClientChatMgr::SysMessage(const char* text, int32_t value) { SSysMessage(text, kSysMessageKind, value); }

bool SClientChatMgr::CheckSendInterval()
{
    // Without the table (or the entry) no second line may follow the first.
    const int32_t entry = SIniCfgGetInt(SGetPlayerCfgTable(), kPlayerCommonVar, kPlayerChatMinInterval);
    const uint32_t interval = static_cast<uint32_t>(entry);
    const uint32_t now = CoreClock();
    if (now - m_nLastSendTime < interval)
        return false;
    // Only a passing line moves the send time, so a rejected line does not restart the wait.
    m_nLastSendTime = now;
    return true;
}

bool SClientChatMgr::CheckMuteAndInterval()
{
    // The mute is checked first, so a muted line never uses up the interval.
    if (CoreClock() <= m_nMuteEndTime) {
        SSysMessageId(kStrChatMuted, 0);
        return false;
    }
    if (!CheckSendInterval()) {
        SSysMessageId(kStrChatTooFast, 0);
        return false;
    }
    return true;
}

bool SClientChatMgr::CheckLine(const char* text)
{
    // The length check runs before the others, so an over-long line neither reaches the mute
    // message nor moves the send time.
    if (TooLong(text)) {
        SSysMessageId(kStrChatBadLength, 0);
        return false;
    }
    return CheckMuteAndInterval();
}

namespace {

// Client message 17: the sub-id's fixed part (at most 19 bytes), then the
// text (at most 255 characters) and its NUL.
int32_t SendLine(const uint8_t* head, uint32_t headLen, const char* text)
{
    // The buffer holds 275 bytes: the largest head (19), 255 characters and the NUL. Callers must
    // have passed TooLong before calling.
    uint8_t msg[19 + kChatMaxLineChars + 1];
    const size_t n = std::strlen(text);
    std::memcpy(msg, head, headLen);
    // The text is copied with its NUL, so a six-byte channel head and "hi" send 9 bytes.
    std::memcpy(msg + headLen, text, n + 1);
    return SSendPacket(msg, static_cast<uint32_t>(headLen + n + 1));
}

} // namespace

int32_t SClientChatMgr::ReqChatInRoom(uint32_t channel, const char* text)
{
    // An empty line and an over-long line both show string 23.
    if (Empty(text) || TooLong(text)) {
        SSysMessageId(kStrChatBadLength, 0);
        return 0;
    }
    // A line of the system channel holding "SSDo" is a script command; only
    // a game master may run one. Anyone else's line goes out as typed.
    if (channel == static_cast<uint32_t>(kChatRoomSys) && std::strstr(text, "SSDo") != nullptr) {
        const SPlayer* me = SGetMe();
        IScriptEnv* env = SGetScriptEnv();
        if (me != nullptr && me->GetGMFlag() != 0 && env != nullptr) {
            env->DoString(text);
            return 1;
        }
    }
    // A GM's script line has already returned, so it skips the mute and interval checks. A
    // non-GM's "SSDo" line falls through and goes out like any other.
    if (!CheckMuteAndInterval())
        return 0;
    // Byte 0 is message 17 and byte 1 is sub-id 0; bytes 2-5 take the channel in little-endian
    // order.
    uint8_t head[6] = {kClientMsgChat, kChatReqChannel};
    StoreLe32(head + 2, channel);
    return SendLine(head, sizeof head, text);
}

int32_t SClientChatMgr::ReqPrivateChat(const char* name, const char* text)
{
    // An empty name or text answers 0 silently, unlike the empty channel line, which shows string
    // 23.
    if (Empty(name) || Empty(text) || !CheckLine(text))
        return 0;
    // The brace init zeroes the 17-byte receiver field, which PutName then fills.
    uint8_t head[19] = {kClientMsgChat, kChatReqPrivate};
    PutName(head + 2, name);
    return SendLine(head, sizeof head, text);
}

int32_t SClientChatMgr::ReqChatBySpeaker(const char* text)
{
    if (Empty(text) || !CheckLine(text))
        return 0;
    SRpcMsg req;
    req.Begin("ReqChatBS");
    // When the text cannot be packed, nothing is sent and the answer is 0.
    if (req.Args().PutString(text) == 0)
        return 0;
    return req.Send();
}

int32_t SClientChatMgr::CancelUseSpeaker()
{
    SRpcMsg req;
    req.Begin("NUseSpk");
    return req.Send();
}

int32_t SClientChatMgr::ChgPrivateTyping(uint32_t state, const char* name)
{
    // All 20 bytes start at zero; the state's low byte lands in the last one.
    uint8_t msg[kChatTypingLen] = {};
    msg[0] = kClientMsgChat;
    msg[1] = kChatReqTyping;
    PutName(msg + 2, name != nullptr ? name : "");
    msg[19] = static_cast<uint8_t>(state);
    return SSendPacket(msg, sizeof msg);
}

const char* SClientChatMgr::TimeToString(double time)
{
    (void)time;
    // The formatted time lands in m_szTime, which the next call overwrites.
    SFormatTime(m_szTime, plat::UnixTime(), sizeof m_szTime);
    return m_szTime;
}

const char* SClientChatMgr::GetCurAutoRply()
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return "";
    IChatWorld& world = SGetChatWorld();
    SNpc* npc = world.FindBestFunctionNpc();
    // Without a function NPC, the answer is the string table's own text (708) rather than the
    // module's buffer.
    if (npc == nullptr)
        return SGetStringResText(kStrChatAutoReplyNoNpc);
    SFormatChecked(m_szAutoReply, sizeof m_szAutoReply, SGetStringResText(kStrChatAutoReply),
                   {me->GetName(), world.NpcName(npc)});
    return m_szAutoReply;
}

const char* SClientChatMgr::GetPlayerLinkStr(const char* name, int32_t number)
{
    if (Empty(name))
        return "";
    static constexpr char kMark[] = "\xFF";
    // The same one-byte mark is passed first and last, around the number and the name.
    SFormatChecked(m_szPlayerLink, sizeof m_szPlayerLink, SGetStringResText(kStrChatPlayerLink),
                   {kMark, number, name, kMark});
    return m_szPlayerLink;
}

SClientChatMgr* SGetChatMgr()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // When the module in the chat slot is of another type, the dynamic_cast yields null.
    return dynamic_cast<SClientChatMgr*>(core->GetModules().GetModule(EClientModule::ChatMgr));
}

std::unique_ptr<IClientLogicModule> SMakeChatMgr() { return std::make_unique<SClientChatMgr>(); }

namespace {

// The skill manager's lines go out as the player's own chat lines.
class SkillChatAnswers final : public ISkillChatPort {
public:
    void ReqChatInRoom(const char* text, int32_t channel) override
    {
        // The channel is cast to unsigned, and the chat module's answer is dropped.
        if (SClientChatMgr* chat = SGetChatMgr())
            chat->ReqChatInRoom(static_cast<uint32_t>(channel), text);
    }
};

// A single instance lives for the whole program; SChatSkillPort hands out its address.
SkillChatAnswers g_skillChat;

} // namespace

ISkillChatPort* SChatSkillPort() { return &g_skillChat; }
