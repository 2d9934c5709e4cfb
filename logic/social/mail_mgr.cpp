/*
 * The client side of in-game mail. It keeps the mailbox list and one opened mail, and sends the
 * player's requests as little-endian messages that start with kMailClientMsg and a sub-id.
 * OnMessage routes the server's answers by their second byte. A list answer replaces the whole
 * list through ResetState. An open answer copies the listed header into the opened mail and loads
 * its attachments into item objects that are reused. Fetch-all is a small state machine driven by
 * the 100 ms tick that Init registers: each tick sends one money or attachment take, then waits
 * until OnMoneyTaken or OnPlusTaken sets m_stepAnswered again. Attachments chosen for sending are
 * held by id in the m_plus helper.
 */
#include "social/mail_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/item_templates.h"
#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "item/item.h"
#include "item/player_item_list.h"
#include "item/trade.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"
#include "sys/clock.h"

namespace {

// Null means contacts are left alone; TouchContact passes it the receiver of a sent mail and the
// sender of an opened mail whose sender type is 0.
SMailContactSink g_contactSink = nullptr;

constexpr int32_t kTickGroup100Ms = 4;
constexpr const char* kEvents = "OnMailEvent";

// Indexed by mail result code; SMailResultStringId turns a code into its string id here.
constexpr int32_t kResultStrings[kMailStrNum] = {27,  44,  29,  25,  75,  76,   77,   78,  81,  82,  560,
                                                 2077, 79, 80, 119, 120, 121, 122, 558, 559, 2985};

// Player configuration entries (section "PlayerCommonVar", counted from 0).
constexpr int32_t kCfgTextTax = 42;
constexpr int32_t kCfgPlusTax = 43;
constexpr int32_t kCfgRecvMax = 44;

// The mail texts the module shows, as entries of the result table
// (SMailResultStringId).
constexpr int32_t kTextRefused = kMailOpFailed;
constexpr int32_t kTextNotEnoughMoney = kMailOpNotenouphMoney;
constexpr int32_t kTextTextTooLong = kMailOpToolongContent;
constexpr int32_t kTextTitleTooLong = kMailOpToolongTitile;
constexpr int32_t kTextCannotExchange = kMailOpItemcannotExchage;
constexpr int32_t kTextDeleteWithCost = 11;
constexpr int32_t kTextNewMailCount = kMailStrNewmailCount;
constexpr int32_t kTextNewMail = kMailStrNewmail;
constexpr int32_t kTextNewMailHigh = 18;
constexpr int32_t kTextNewMailLow = 19;
// The string id of the days unit of the expire text.
constexpr int32_t kStrDays = 115;

constexpr int32_t kSecondsPerDay = 86400;
// The item box: the only room attachments are taken from.
constexpr int32_t kItemBoxRoom = 1;
// Texts shown to the player are cut to this many characters.
constexpr size_t kShownTextMax = 255;

// Request sub-ids, sent as byte 1 of each client mail message; the server's answers use their own
// sub-ids 0 to 5, routed in OnMessage.
enum : uint8_t {
    kSubList = 0,
    kSubOpen = 1,
    kSubTakeMoney = 2,
    kSubTakePlus = 3,
    kSubDelete = 4,
    kSubReturn = 5,
    kSubSend = 6,
};

// Scheduler callback; the context is the module that Init registered.
void TickThunk(void* context) { static_cast<SClientMailMgr*>(context)->OnTick(); }

// Copies a text into a fixed field: cut to the field less one byte, always
// NUL-terminated, the rest zero.
void PutText(uint8_t* field, size_t size, const char* text)
{
    // For example, size 17 with a 20-character text copies 16 bytes and leaves byte 16 as the
    // terminator.
    std::memset(field, 0, size);
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, size - 1));
}

// Shows mail text `entry` formatted with the arguments.
void ShowFormatted(int32_t entry, std::initializer_list<SFmtArg> args)
{
    // The cut applies after formatting, so a long sender or title cannot push the shown text past
    // kShownTextMax bytes.
    std::string text = SFormatChecked(SGetStringResText(SMailResultStringId(entry)), args);
    if (text.size() > kShownTextMax)
        text.resize(kShownTextMax);
    SSysMessage(text.c_str(), kSysMessageKind, 0);
}

void TouchContact(const char* name)
{
    if (g_contactSink != nullptr && name != nullptr && name[0] != '\0')
        g_contactSink(name);
}

// Keeps a 64-bit sum, such as the attachment tax, from wrapping when it is narrowed.
int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A list entry of 295 bytes; the reader's error is the caller's to check.
void ReadListEntry(SLeReader& in, SClientListMailInfo& m)
{
    m.ID = in.U32();
    in.FixedText(m.SenderName, sizeof m.SenderName);
    in.FixedText(m.Title, sizeof m.Title);
    m.Money = in.I32();
    m.Cost = in.I32();
    const uint8_t types = in.U8();
    // Two 4-bit fields share one byte: 0x21 gives MailType 1 and SenderType 2; the state byte
    // splits the same way.
    m.MailType = types & 0x0F;
    m.SenderType = types >> 4;
    const uint8_t state = in.U8();
    m.State = state & 0x0F;
    m.HasPlus = state >> 4;
    m.SendTime = in.U32();
    const int32_t expire = in.I32();
    m.ExpireTime = static_cast<uint32_t>(expire);
    // 90000 seconds gives 1 day; 3600 or a negative expire also shows 1, because of the floor of
    // 1.
    const int32_t days = std::max(1, expire / kSecondsPerDay);
    std::snprintf(m.expireText, sizeof m.expireText, "%d%s", days, SGetStringResText(kStrDays));
}

} // namespace

// Codes outside 0 to kMailStrNum-1 give string id 0.
int32_t SMailResultStringId(int32_t code) { return code >= 0 && code < kMailStrNum ? kResultStrings[code] : 0; }

void SSetMailContactSink(SMailContactSink sink) { g_contactSink = sink; }
SMailContactSink SGetMailContactSink() { return g_contactSink; }

// ---------------------------------------------------------------- records

SClientMail::SClientMail()
{
    // Every attachment slot gets its item up front; OnOpenMail then refills them by index and
    // allocates nothing.
    for (auto& item : m_items)
        item = std::make_unique<SItem>();
}

SClientMail::~SClientMail() = default;

SItem* SClientMail::GetPlusItemByIdx(int32_t index) const
{
    return index >= 0 && index < kMailMaxPlus ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void SClientMail::RemovePlus(int32_t i)
{
    // Only reorders the items. The caller, OnPlusTaken, lowers PlusNum. With PlusNum 3 and i 0,
    // [A,B,C] becomes [B,C,A].
    if (i < 0 || i >= PlusNum || PlusNum > kMailMaxPlus)
        return;
    // The removed object goes to the end, where the next open mail reuses it.
    std::rotate(m_items.begin() + i, m_items.begin() + i + 1, m_items.begin() + PlusNum);
}

void SClientMailPlusHelper::PushItem(uint32_t itemId)
{
    // Ids past kMailMaxPlus are dropped without notice. Duplicates are kept here and collapsed
    // when SendMail writes the message.
    if (m_count < kMailMaxPlus)
        m_ids[m_count++] = itemId;
}

void SClientMailPlusHelper::PopItem(uint32_t itemId)
{
    // Removes the first matching id only: later ids shift down and the freed last slot is zeroed;
    // id 0 is ignored.
    if (itemId == 0)
        return;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_ids[i] != itemId)
            continue;
        std::copy(m_ids + i + 1, m_ids + m_count, m_ids + i);
        m_ids[--m_count] = 0;
        return;
    }
}

int32_t SClientMailPlusHelper::CalcTotalTax() const
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    // Only ids still found in the player's item list are charged: with a tax of 10 per attachment
    // and 3 ids, 1 of them gone, the total is 20.
    const int32_t each = SGetPlayerCfgInt(kCfgPlusTax);
    int64_t total = 0;
    for (int32_t i = 0; i < m_count; ++i)
        if (me->GetItemList().SearchID(m_ids[i]) != nullptr)
            total += each;
    return ClampToInt32(total);
}

// ---------------------------------------------------------------- module

SClientMailMgr::SClientMailMgr() = default;

SClientMailMgr::~SClientMailMgr() = default;

std::unique_ptr<IClientLogicModule> SMakeMailMgr() { return std::make_unique<SClientMailMgr>(); }

bool SClientMailMgr::Init()
{
    SClientCore* core = SGetClientCore();
    // The Lua global is set before the reset, and success depends on the tick registration.
    if (core == nullptr || !SSetLuaGlobalObject("MailMgr", this, "SClientMailMgr"))
        return false;
    ResetState();
    return core->GetScheduler().Register(kTickGroup100Ms, TickThunk, this) != 0;
}

void SClientMailMgr::ResetState()
{
    // Closes the opened mail, ends fetch-all without raising OnAutoFetchDone, and re-arms the
    // one-time new-mail count text. m_refTime is set only here, so OnTick's delay counts from the
    // last reset.
    m_plus.Clear();
    m_opened = 0;
    m_fetchingAll = 0;
    m_stepAnswered = 0;
    m_newMail = 0;
    m_countAnnounced = 0;
    m_list.clear();
    m_refTime = plat::TickCount();
    m_noticeTime = m_refTime;
}

int32_t SClientMailMgr::FindMail(uint32_t mailId) const
{
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].ID == mailId)
            return static_cast<int32_t>(i);
    // -1 when the id is not listed.
    return -1;
}

SClientListMailInfo* SClientMailMgr::GetListMailInfo(int32_t index)
{
    return index >= 0 && index < GetCurListCount() ? &m_list[static_cast<size_t>(index)] : nullptr;
}

int32_t SClientMailMgr::GetMaxRcvCount() const { return SGetPlayerCfgInt(kCfgRecvMax); }

int32_t SClientMailMgr::GetFixTax() const { return SGetPlayerCfgInt(kCfgTextTax); }

// ---------------------------------------------------------------- requests

void SClientMailMgr::SendWithId(uint8_t sub, uint32_t mailId)
{
    // Layout: kind, sub-id, then the mail id in 4 little-endian bytes.
    uint8_t m[6] = {kMailClientMsg, sub};
    StoreLe32(m + 2, mailId);
    SSendPacket(m, sizeof m);
}

void SClientMailMgr::FetchList(int32_t first, int32_t second, const char* filter)
{
    // The old list is cleared before the request, so it stays empty until OnMailList answers.
    // first and second are cut to one byte each.
    ResetState();
    uint8_t m[kMailListRequestBytes] = {kMailClientMsg, kSubList, static_cast<uint8_t>(first),
                                        static_cast<uint8_t>(second)};
    PutText(m + 4, kMailTitleSize, filter);
    SSendPacket(m, sizeof m);
}

void SClientMailMgr::OpenMail(uint32_t mailId)
{
    // Reopening the open mail only raises OnMailOpened again, with no request. Opening another
    // mail drops the current one and stops fetch-all without an event.
    if (m_opened != 0) {
        if (m_open.ID == mailId) {
            SRaiseLuaEvent(kEvents, "OnMailOpened");
            return;
        }
        m_plus.Clear();
        m_opened = 0;
        m_fetchingAll = 0;
        m_stepAnswered = 0;
    }
    if (FindMail(mailId) >= 0)
        SendWithId(kSubOpen, mailId);
}

int32_t SClientMailMgr::FetchMoney()
{
    const SPlayer* me = SGetMe();
    // Refused without an opened mail holding money, or when the item box money is below the mail's
    // cost. Returns 1 once sent, which OnTick relies on.
    if (me == nullptr || m_opened == 0 || m_open.Money <= 0 || me->GetItemList().GetItemboxMoney() < m_open.Cost)
        return 0;
    const uint8_t m[2] = {kMailClientMsg, kSubTakeMoney};
    SSendPacket(m, sizeof m);
    return 1;
}

int32_t SClientMailMgr::FetchPlus(int32_t index, int32_t box, int32_t slot)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr || m_opened == 0 || m_open.HasPlus == 0 || me->GetItemList().GetItemboxMoney() < m_open.Cost)
        return 0;
    // Layout: attachment index as 4 bytes at 2, box at 6, slot at 7; byte 8 stays zero.
    uint8_t m[9] = {kMailClientMsg, kSubTakePlus};
    StoreLe32(m + 2, static_cast<uint32_t>(index));
    m[6] = static_cast<uint8_t>(box);
    m[7] = static_cast<uint8_t>(slot);
    SSendPacket(m, sizeof m);
    return 1;
}

void SClientMailMgr::FetchAll()
{
    m_fetchingAll = 1;
    // Marked as answered so the first tick may send at once, once the delay has passed.
    m_stepAnswered = 1;
}

void SClientMailMgr::CancelFetchAll()
{
    // OnAutoFetchDone is raised only when a fetch-all was running.
    if (m_fetchingAll == 0)
        return;
    m_fetchingAll = 0;
    SRaiseLuaEvent(kEvents, "OnAutoFetchDone");
}

void SClientMailMgr::DelMail(uint32_t mailId)
{
    const int32_t i = FindMail(mailId);
    if (i < 0)
        return;
    // A mail that still has a cost cannot be deleted; the player gets a text and no request is
    // sent.
    if (m_list[static_cast<size_t>(i)].Cost > 0) {
        SSysMessageId(SMailResultStringId(kTextDeleteWithCost), 0);
        return;
    }
    SendWithId(kSubDelete, mailId);
}

void SClientMailMgr::ReturnMail(uint32_t mailId)
{
    if (FindMail(mailId) < 0)
        return;
    // The list is cleared before the request, as in FetchList.
    ResetState();
    SendWithId(kSubReturn, mailId);
}

int32_t SClientMailMgr::SendMail(const char* receiver, const char* title, const char* text, int32_t money,
                                 int32_t cost)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    receiver = receiver != nullptr ? receiver : "";
    title = title != nullptr ? title : "";
    text = text != nullptr ? text : "";
    auto refuse = [](int32_t entry) {
        SSysMessageId(SMailResultStringId(entry), 0);
        return 0;
    };

    // Checks run in order: self-send, title, then text length including its NUL. A title of
    // kMailTitleSize-1 characters passes, and one of kMailTitleSize fails.
    if (std::strcmp(receiver, me->GetName()) == 0)
        return refuse(kTextRefused);
    if (std::strlen(title) + 1 > static_cast<size_t>(kMailTitleSize))
        return refuse(kTextTitleTooLong);
    const size_t textBytes = std::strlen(text) + 1;
    if (textBytes > static_cast<size_t>(kMailTextSize))
        return refuse(kTextTextTooLong);
    // Money sent and cash on delivery exclude each other.
    if ((money > 0 && cost != 0) || (cost > 0 && money != 0))
        return 0;
    // Reached only once the pairing rule above holds; the range check is shown as a refusal,
    // unlike the pairing failure, which returns 0 without a text.
    if (money < 0 || cost < 0 || money > kMailMaxMoney || cost > kMailMaxMoney)
        return refuse(kTextRefused);

    SPlayerItemList& items = me->GetItemList();
    const int32_t count = m_plus.GetCurNum();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = m_plus.GetId(i);
        if (id == 0)
            continue;
        // Each nonzero id must be found in the item box room and be exchangeable right now; any
        // other room counts as missing.
        int32_t room = -1;
        SItem* item = nullptr;
        if (items.FindItemLocation(id, &room, nullptr, nullptr))
            item = room == kItemBoxRoom ? items.SearchID(id) : nullptr;
        if (item == nullptr)
            return refuse(kTextRefused);
        if (!item->CurCanExchange())
            return refuse(kTextCannotExchange);
    }
    // Cash on delivery needs at least one attachment entry.
    if (cost > 0 && count < 1)
        return refuse(kTextRefused);

    // The two postage checks are separate: neither includes the other.
    const int64_t have = items.GetItemboxMoney();
    const int64_t fixTax = GetFixTax();
    const int64_t moneyTax = money != 0 ? SCalcTaxedAmount(money, me->GetTrade().GetTax()) : 0;
    const int64_t forMoney = moneyTax + fixTax + money;
    if (forMoney < 0 || forMoney > have)
        return refuse(kTextNotEnoughMoney);
    // If have is 1000, fixTax 30, money 500, and SCalcTaxedAmount gives 25, then forMoney is 555
    // and passes. With two attachments taxed at 10 each, forItems is 50 and also passes.
    const int64_t forItems = int64_t{m_plus.CalcTotalTax()} + fixTax;
    if (forItems < 0 || forItems > have)
        return refuse(kTextNotEnoughMoney);

    // Layout: kind, sub-id, receiver at 2, title at 19, money at 275, cost at 279, attachment
    // count at 283, ids 4 bytes each from 284, text length at 308, and the text with its NUL from
    // kMailSendHeadBytes.
    std::vector<uint8_t> m(kMailSendHeadBytes + textBytes, 0);
    m[0] = kMailClientMsg;
    m[1] = kSubSend;
    PutText(&m[2], kMailNameSize, receiver);
    PutText(&m[19], kMailTitleSize, title);
    StoreLe32(&m[275], static_cast<uint32_t>(money));
    StoreLe32(&m[279], static_cast<uint32_t>(cost));
    uint8_t written = 0;
    // Ids are written once each: [5,7,5] writes 5 and 7, with a count of 2.
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = m_plus.GetId(i);
        bool seen = false;
        for (int32_t j = 0; j < written; ++j)
            seen = seen || LoadLe32(&m[284 + 4 * j]) == id;
        if (!seen)
            StoreLe32(&m[284 + 4 * written++], id);
    }
    m[283] = written;
    StoreLe16(&m[308], static_cast<uint16_t>(textBytes));
    std::memcpy(&m[kMailSendHeadBytes], text, textBytes);
    SSendPacket(m.data(), static_cast<uint32_t>(m.size()));
    // The contact is touched only after the message has gone out.
    TouchContact(receiver);
    return 1;
}

// ---------------------------------------------------------------- automatic fetch

void SClientMailMgr::OnTick()
{
    // Waits while a step is still unanswered. Fetch-all cancels once no mail is open, and a step
    // is sent only after more than kMailFetchDelayMs have passed since m_refTime.
    if (m_fetchingAll == 0 || m_stepAnswered == 0)
        return;
    if (m_opened == 0) {
        CancelFetchAll();
        return;
    }
    if (plat::TicksSince(plat::TickCount(), m_refTime) <= kMailFetchDelayMs)
        return;
    int32_t sent = 0;
    // Money goes first, then attachment 0. RemovePlus moves the remaining attachments forward, so
    // index 0 is always the next one. A refused or impossible step ends fetch-all.
    if (m_open.Money != 0)
        sent = FetchMoney();
    else if (m_open.PlusNum != 0)
        sent = FetchPlus(0, kMailFetchBox, kMailFetchSlot);
    if (sent != 0)
        m_stepAnswered = 0;   // the server's answer (sub-id 4 or 5) sets it again
    else
        CancelFetchAll();
}

// ---------------------------------------------------------------- server messages

int SClientMailMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Only byte 1 selects the handler, and unknown sub-ids return 0. The check here lets the
    // handlers read from data + 2.
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case 0:
        return OnNewMailCount(data, length);
    case 1:
        return OnNewMailNotice(data, length);
    case 2:
        return OnMailList(data, length);
    case 3:
        return OnOpenMail(data, length);
    case 4:
        return OnMoneyTaken(data, length);
    case 5:
        return OnPlusTaken(data, length);
    default:
        return 0;
    }
}

int SClientMailMgr::OnNewMailCount(const uint8_t* data, uint32_t length)
{
    SLeReader in(data + 2, length - 2);
    const int32_t count = in.I16();
    if (!in.Ok())
        return 0;
    SRaiseLuaEvent(kEvents, "OnNewMailCount", {count});
    // The count text is shown once until the next ResetState; the Lua event fires on every answer.
    if (m_countAnnounced == 0 && count != 0) {
        ShowFormatted(kTextNewMailCount, {count});
        m_countAnnounced = 1;
    }
    // m_newMail follows the latest count, so a count of 0 clears it.
    m_newMail = count != 0 ? 1 : 0;
    m_noticeTime = plat::TickCount();
    return 1;
}

int SClientMailMgr::OnNewMailNotice(const uint8_t* data, uint32_t length)
{
    SLeReader in(data + 2, length - 2);
    const uint8_t flags = in.U8();
    char sender[kMailNameSize] = {};
    in.FixedText(sender, sizeof sender);
    if (!in.Ok())
        return 0;
    // The title runs to its NUL or to the end of the message.
    const uint32_t at = 2 + in.Pos();
    // The title is cut at its NUL, at the end of the message, or at 255 bytes, whichever comes
    // first.
    const std::string title(reinterpret_cast<const char*>(data + at),
                            strnlen(reinterpret_cast<const char*>(data + at), std::min<size_t>(length - at, kShownTextMax)));
    SRaiseLuaEvent(kEvents, "OnNewMail");
    // The low nibble wins: flags 0x11 and 0x01 pick the low text, 0x10 picks the high text, and
    // 0x00 picks the plain one.
    const int32_t entry = (flags & 0x0F) != 0 ? kTextNewMailLow : (flags >> 4) != 0 ? kTextNewMailHigh : kTextNewMail;
    ShowFormatted(entry, {sender, title});
    m_newMail = 1;
    m_noticeTime = plat::TickCount();
    return 1;
}

int SClientMailMgr::OnMailList(const uint8_t* data, uint32_t length)
{
    SLeReader in(data + 2, length - 2);
    // v and w are passed to Lua unchanged with the count n.
    const int32_t v = in.U8();
    const int32_t n = in.I16();
    const int32_t w = in.I16();
    // Every entry is read before anything changes: a list shorter than its
    // count (or a negative count) leaves the mailbox as it was.
    if (!in.Ok() || n < 0 || uint64_t{static_cast<uint32_t>(n)} * kMailListEntryBytes > in.Remaining())
        return 0;
    // For example, n = 3 needs at least 3 × 295 bytes left before any entry is read.
    std::vector<SClientListMailInfo> list(static_cast<size_t>(n));
    for (SClientListMailInfo& m : list)
        ReadListEntry(in, m);
    if (!in.Ok())
        return 0;
    ResetState();
    m_list = std::move(list);
    SRaiseLuaEvent(kEvents, "OnMailList", {v, n, w});
    return 1;
}

int SClientMailMgr::OnOpenMail(const uint8_t* data, uint32_t length)
{
    SLeReader in(data + 2, length - 2);
    const uint32_t mailId = in.U32();
    const int32_t textLen = in.I16();
    const int32_t plusLen = in.I16();
    if (!in.Ok() || textLen < 0 || plusLen < 0)
        return 0;
    // A mail that is not listed drops the answer before any state changes.
    const int32_t index = FindMail(mailId);
    if (index < 0)
        return 0;
    const uint8_t* text = data + 2 + in.Pos();
    in.Skip(static_cast<uint32_t>(textLen));
    // plusLen is in bytes, and trailing bytes short of a whole record are ignored.
    const int32_t plusNum = plusLen / static_cast<int32_t>(kMailPlusRecordBytes);
    // A message shorter than its lengths say is dropped whole.
    if (!in.Ok() || (plusNum <= kMailMaxPlus && uint64_t{static_cast<uint32_t>(plusNum)} * kMailPlusRecordBytes >
                                                      in.Remaining()))
        return 0;

    // From here the old opened mail is gone. More than kMailMaxPlus records leaves no mail open
    // and returns 0.
    m_plus.Clear();
    m_opened = 0;
    m_fetchingAll = 0;
    m_stepAnswered = 0;
    if (plusNum > kMailMaxPlus)
        return 0;

    SClientListMailInfo& listed = m_list[static_cast<size_t>(index)];
    // Copies the shared header fields from the list entry. The text stops at its NUL, at textLen,
    // or at kMailTextSize-1 bytes.
    static_cast<SMailHead&>(m_open) = listed;
    const size_t copied = strnlen(reinterpret_cast<const char*>(text),
                                  std::min<size_t>(static_cast<size_t>(textLen), kMailTextSize - 1));
    std::memset(m_open.Text, 0, sizeof m_open.Text);
    std::memcpy(m_open.Text, text, copied);

    for (int32_t i = 0; i < plusNum; ++i) {
        // Records follow the text back to back. The kind is byte 2 plus three 16-bit fields at 3,
        // 5 and 7, the 16-bit value at 104 goes to InitFromDesc, and the whole record goes to
        // LoadFromNetData.
        const uint8_t* r = data + 2 + in.Pos() + kMailPlusRecordBytes * static_cast<uint32_t>(i);
        const SItemKind kind{r[2], LoadLe16(r + 3), LoadLe16(r + 5), LoadLe16(r + 7)};
        SItem* item = m_open.GetPlusItemByIdx(i);
        item->InitFromDesc(kind, -1, 0, LoadLe16(r + 104));
        item->LoadFromNetData(r, kMailPlusRecordBytes);
    }
    m_open.PlusNum = plusNum;
    m_opened = 1;

    // The first open marks the mail read in both the list and the opened copy.
    if (listed.State == 0) {
        listed.State = 1;
        m_open.State = 1;
        SRaiseLuaEvent(kEvents, "OnListMailChged", {index});
    }
    SRaiseLuaEvent(kEvents, "OnMailOpened");
    if (m_open.SenderType == 0)
        TouchContact(m_open.SenderName);
    return 1;
}

int SClientMailMgr::OnMoneyTaken(const uint8_t* data, uint32_t length)
{
    SLeReader in(data + 2, length - 2);
    const uint32_t mailId = in.U32();
    if (!in.Ok())
        return 0;
    const int32_t index = FindMail(mailId);
    if (index < 0)
        return 0;
    SClientListMailInfo& listed = m_list[static_cast<size_t>(index)];
    // The list entry is updated even when another mail is open; the opened copy changes only when
    // it is the same mail.
    listed.Money = 0;
    listed.Cost = 0;
    SRaiseLuaEvent(kEvents, "OnListMailChged", {index});
    if (m_opened != 0 && m_open.ID == mailId) {
        m_open.Money = 0;
        m_open.Cost = 0;
        SRaiseLuaEvent(kEvents, "OnCurMailChged");
    }
    // Lets OnTick send the next fetch-all step.
    if (m_fetchingAll != 0)
        m_stepAnswered = 1;
    return 1;
}

int SClientMailMgr::OnPlusTaken(const uint8_t* data, uint32_t length)
{
    SLeReader in(data + 2, length - 2);
    const uint32_t mailId = in.U32();
    const int32_t plusIndex = in.I32();
    if (!in.Ok())
        return 0;
    // For other mails only the fetch-all step is released. With PlusNum 2 the mail keeps HasPlus;
    // going from 1 to 0 clears HasPlus and Cost in the list entry too.
    if (m_opened != 0 && m_open.ID == mailId) {
        m_open.Cost = 0;
        m_open.RemovePlus(plusIndex);
        // Never below 0: a repeated answer for an empty mail counts nothing.
        if (m_open.PlusNum > 0 && --m_open.PlusNum == 0) {
            m_open.HasPlus = 0;
            const int32_t index = FindMail(mailId);
            if (index >= 0) {
                m_list[static_cast<size_t>(index)].Cost = 0;
                m_list[static_cast<size_t>(index)].HasPlus = 0;
                SRaiseLuaEvent(kEvents, "OnListMailChged", {index});
            }
        }
        SRaiseLuaEvent(kEvents, "OnCurMailChged");
    }
    if (m_fetchingAll != 0)
        m_stepAnswered = 1;
    return 1;
}
