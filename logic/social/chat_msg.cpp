// Message 126. Every handler measures its fixed part and finds the NUL of
// each text inside the message before it raises anything, so a message cut
// short anywhere is dropped whole and nothing is read past its end.
#include <cstring>
#include <string>

#include "base/checked_format.h"
#include "base/le_reader.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/chat_mgr.h"
#include "social/sys_message.h"

namespace {

// This is the most texts any sub-id carries, which is the seven-argument form's count.
constexpr int32_t kMaxArgs = 7;

// The NUL-terminated texts from `offset` on: at most `max` of them, stopping
// when the message ends. False when a text has no NUL inside the message.
struct ArgTexts {
    // Slots past count stay null.
    const char* text[kMaxArgs] = {};
    int32_t count = 0;
};

// Example: from offset 16, the bytes "ab\0c\0" fill text[0] with "ab" and text[1] with "c". The
// position then reaches the length and stops with a count of 2. An offset at or past the length
// yields true with no texts. The count is not reset, so each call needs a fresh ArgTexts.
bool ReadArgs(const uint8_t* data, uint32_t length, uint32_t offset, int32_t max, ArgTexts* out)
{
    uint32_t at = offset;
    while (at < length && out->count < max) {
        const void* nul = std::memchr(data + at, 0, length - at);
        if (nul == nullptr)
            return false;
        out->text[out->count++] = reinterpret_cast<const char*>(data + at);
        at = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - data) + 1;
    }
    return true;
}

// The text that fills the message from `offset`; false when it has no NUL
// inside the message.
bool ReadTail(const uint8_t* data, uint32_t length, uint32_t offset, std::string* out)
{
    // An offset equal to the length leaves no room even for a NUL, so a message exactly as long as
    // its fixed part is dropped.
    if (offset >= length)
        return false;
    const void* nul = std::memchr(data + offset, 0, length - offset);
    if (nul == nullptr)
        return false;
    // Only the bytes before the first NUL are kept; anything after it is ignored.
    out->assign(reinterpret_cast<const char*>(data + offset),
                static_cast<const uint8_t*>(nul) - (data + offset));
    return true;
}

// A server text shown by its display kind.
struct ShownText {
    const char* text;
    const char* title;
    uint32_t a;
    int32_t b;
    uint32_t c;
    uint32_t d;
};

void ShowByKind(uint8_t kind, const ShownText& t)
{
    // Kind 1 passes a as the runtime kind and b as its value. Kind 4 passes d before c. Only kinds
    // 2 and 4 drop an empty text.
    switch (kind) {
    case 0: SFireErrorMessage(t.text); break;
    case 1: SSysMessage(t.text, static_cast<int32_t>(t.a), t.b); break;
    case 2:
        if (*t.text != '\0')
            SRaiseLuaEvent("OnPlayerEvent", "MessageToPlayer", {t.title, t.text, t.a, t.b});
        break;
    case 4:
        if (*t.text != '\0')
            SRaiseLuaEvent("OnChatEvent", "ShowSysMsg", {t.text, t.d, t.c});
        break;
    case 5: SRaiseLuaEvent("OnPlayerEvent", "AntiAddictionMsg", {t.text, t.a}); break;
    case 6: SRaiseLuaEvent("OnPlayerEvent", "ActivityMsg", {t.text}); break;
    default: break;   // 3 and 7 and above show nothing
    }
}

// A channel line, whichever way its text came.
void ShowChannelLine(const char* sender, uint8_t flags, int32_t channel, int32_t kind, const char* text)
{
    IChatWorld& world = SGetChatWorld();
    // The flags byte splits into nibbles: 0x35 gives low 5 and high 3.
    const int32_t low = flags & 0x0F;
    const int32_t high = flags >> 4;
    if (channel == kChatRoomLocal) {
        // The bubble appears only when an NPC in view carries the sender's name; the line still
        // goes on to the channel.
        if (SNpc* npc = world.FindNpcByName(sender))
            SRaiseLuaEvent("OnChatEvent", "ShowLocalMsg", {SLuaUserArg{npc, "SNpc"}, text});
    }
    // A blacklisted sender on the global channel is dropped before any event is raised.
    if (channel == kChatRoomGlobal && world.IsBlacklistedFriend(sender))
        return;
    if (channel == kChatRoomSpeaker && kind == kChatSpeakerBig)
        SRaiseLuaEvent("OnChatEvent", "BigSpeakerMsg", {sender, low, text, high});
    SRaiseLuaEvent("OnChatEvent", "ShowMsgInChannel", {sender, low, text, static_cast<uint32_t>(channel), high});
}

} // namespace

void SClientChatMgr::OnTextById(const uint8_t* data, uint32_t length, bool sevenArgs)
{
    // Sub-id 0: D, C, format id, title id, A, kind, B, four arguments.
    // Sub-id 10: format id, A, kind, seven arguments (B = C = 0, D = 11).
    SLeReader r(data + 2, length - 2);
    // The struct starts zeroed, so the seven-argument form keeps b and c at 0.
    ShownText shown{};
    int32_t formatId = 0;
    int32_t titleId = 0;
    uint8_t kind = 0;
    if (sevenArgs) {
        // The seven-argument layout is format id at bytes 2-5, A at 6-7 and kind at 8, which is
        // the 9-byte head.
        formatId = r.I32();
        shown.a = r.U16();
        kind = r.U8();
        shown.d = 11;
    } else {
        // The four-argument layout is D at 2, C at 3, format id at 4-7, title id at 8-11, A at
        // 12-13, kind at 14 and B at 15, which is the 16-byte head.
        shown.d = r.U8();
        shown.c = r.U8();
        formatId = r.I32();
        titleId = r.I32();
        shown.a = r.U16();
        kind = r.U8();
        shown.b = r.U8();
    }
    ArgTexts args;
    const uint32_t head = sevenArgs ? kChatTextById7Head : kChatTextByIdHead;
    if (!r.Ok() || !ReadArgs(data, length, head, sevenArgs ? 7 : 4, &args))
        return;
    if (formatId == 0)
        formatId = kStrChatDefaultFormat;
    const char* format = SGetStringResText(formatId);
    if (format == nullptr || *format == '\0')
        return;
    // Slots the message does not fill print as empty texts.
    char text[kChatFormatBytes];
    const char* const* a = args.text;
    if (sevenArgs)
        SFormatChecked(text, sizeof text, format, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    else
        SFormatChecked(text, sizeof text, format, {a[0], a[1], a[2], a[3]});
    shown.text = text;
    // The title is looked up only for sub-id 0.
    shown.title = sevenArgs ? "" : SGetStringResText(titleId);
    ShowByKind(kind, shown);
    // The sound plays even for kinds that show nothing, such as 3.
    IChatWorld& world = SGetChatWorld();
    const int32_t audio = world.StringAudioId(formatId);
    if (audio != 0)
        world.PlayAudio(audio);
}

int SClientChatMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    IChatWorld& world = SGetChatWorld();
    // The reader starts past the message and sub-id bytes; every case reads its fixed part through
    // it.
    SLeReader r(data + 2, length - 2);
    switch (data[1]) {
    case kChatSubTextById:
        if (length < kChatTextByIdHead)
            return 0;
        OnTextById(data, length, false);
        return 1;
    case kChatSubTextById7:
        if (length < kChatTextById7Head)
            return 0;
        OnTextById(data, length, true);
        return 1;
    case kChatSubText: {
        // The layout is D, C, B and kind at bytes 2-5, with the text from 6.
        const uint8_t d = r.U8();
        const uint8_t c = r.U8();
        const uint8_t b = r.U8();
        const uint8_t kind = r.U8();
        std::string text;
        if (!r.Ok() || !ReadTail(data, length, kChatTextHead, &text))
            return 0;
        ShowByKind(kind, ShownText{text.c_str(), "", kSysMessageKind, b, c, d});
        return 1;
    }
    case kChatSubNpcTalkById:
    case kChatSubNpcTalk: {
        // The NPC id is at bytes 2-5. The by-id form adds a string id at 6-9, while the text form
        // starts its text at 6.
        const uint32_t npcId = r.U32();
        std::string text;
        if (data[1] == kChatSubNpcTalkById) {
            const int32_t stringId = r.I32();
            if (!r.Ok())
                return 0;
            text = SGetStringResText(stringId);
        } else if (!r.Ok() || !ReadTail(data, length, kChatNpcTalkHead, &text)) {
            return 0;
        }
        // An NPC not in view gives null, and SChatNpcTalk then shows nothing.
        SChatNpcTalk(world.FindNpcByID(npcId), text.c_str());
        return 1;
    }
    case kChatSubChannelById:
    case kChatSubChannel: {
        // The layout is sender at bytes 2-18, flags at 19 and channel at 20-23. Then come either
        // string id 24-27 and kind 28-31, or kind 24-27 with the text from 28.
        char sender[kChatNameBytes] = {};
        r.FixedText(sender, kChatNameBytes);
        const uint8_t flags = r.U8();
        const int32_t channel = r.I32();
        std::string text;
        int32_t kind = 0;
        if (data[1] == kChatSubChannelById) {
            const int32_t stringId = r.I32();
            kind = r.I32();
            if (!r.Ok())
                return 0;
            text = SGetStringResText(stringId);
        } else {
            kind = r.I32();
            if (!r.Ok() || !ReadTail(data, length, kChatChannelHead, &text))
                return 0;
            // A 300-character server line is cut to 255.
            if (text.size() > kChatMaxLineChars)
                text.resize(kChatMaxLineChars);
        }
        ShowChannelLine(sender, flags, channel, kind, text.c_str());
        return 1;
    }
    case kChatSubPrivate: {
        // The layout is partner at bytes 2-18, flags at 19, direction at 20, value at 21-24 and
        // text from 25.
        char partner[kChatNameBytes] = {};
        r.FixedText(partner, kChatNameBytes);
        const uint8_t flags = r.U8();
        const uint8_t direction = r.U8();
        const uint32_t value = r.U32();
        std::string text;
        if (!r.Ok() || !ReadTail(data, length, kChatPrivateHead, &text))
            return 0;
        const SPlayer* me = SGetMe();
        if (me == nullptr)
            return 0;
        // A non-zero high nibble of the direction byte marks a line from the partner; only such
        // lines record the partner as a contact.
        const bool fromPartner = (direction >> 4) != 0;
        if (fromPartner)
            world.TouchContact(partner);
        const char* sender = fromPartner ? partner : me->GetName();
        const char* receiver = fromPartner ? me->GetName() : partner;
        SRaiseLuaEvent("OnChatEvent", "ShowMsgP2P",
                       {sender, receiver, static_cast<int32_t>(flags >> 4), text.c_str(),
                        static_cast<int32_t>(direction & 0x0F), static_cast<uint32_t>(flags & 0x0F), value});
        return 1;
    }
    case kChatSubBanner: {
        // The layout is inner id at bytes 2-5, value at 6-7, skipped bytes 8-11, then p at 12 and
        // q at 13, with the texts from 14.
        int32_t innerId = r.I32();
        const uint16_t value = r.U16();
        r.U32();   // not used by the client
        const uint8_t p = r.U8();
        const uint8_t q = r.U8();
        ArgTexts args;
        if (!r.Ok() || !ReadArgs(data, length, kChatBannerHead, 4, &args))
            return 0;
        if (SGetMe() == nullptr)
            return 0;
        if (innerId == 0)
            innerId = kStrChatBannerFormat;
        const char* const* a = args.text;
        // The inner text is formatted without a size limit, cut to 1,023 characters, and then
        // wrapped in format 574.
        const std::string inner = SFormatChecked(SGetStringResText(innerId), {a[0], a[1], a[2], a[3]});
        char banner[kChatFormatBytes];
        // The inner text itself is capped as the outer one is.
        const std::string innerCut = inner.substr(0, kChatFormatBytes - 1);
        SFormatChecked(banner, sizeof banner, SGetStringResText(kStrChatDefaultFormat), {innerCut});
        SRaiseLuaEvent("OnPlayerEvent", "ShowBanner",
                       {banner, static_cast<uint32_t>(value), static_cast<int32_t>(p), static_cast<int32_t>(q == 0 ? 1 : q)});
        return 1;
    }
    case kChatSubTyping: {
        // The layout is partner at bytes 2-18 and state at 19, which is the 20-byte length.
        char partner[kChatNameBytes] = {};
        r.FixedText(partner, kChatNameBytes);
        const uint8_t state = r.U8();
        if (!r.Ok())
            return 0;
        SRaiseLuaEvent("OnChatEvent", "PrivateTypingChg", {partner, static_cast<int32_t>(state)});
        return 1;
    }
    // No bytes beyond the two ids are read, and the event carries no arguments.
    case kChatSubRoll: SRaiseLuaEvent("OnChatEvent", "OnRollMsg"); return 1;
    default: return 0;
    }
}
