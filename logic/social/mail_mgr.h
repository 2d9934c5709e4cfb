#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client_modules.h"

class SItem;

// The mailbox: one page of the player's mails as the server lists them, the
// one mail that is open (its text and up to six attached items), and the
// items chosen for the next mail. Owns server message 130, sends the mailbox
// requests as client message 19, checks a mail before it goes out, announces
// new mail and can take the money and every attachment of the open mail one
// after another (the automatic fetch, on the 100 ms frame tick). Published to
// the scripts as MailMgr; they hear of every change through OnMailEvent.
//
// Everything runs on the thread that ticks the client core.

inline constexpr uint8_t kMailServerMsg = 130;
inline constexpr uint8_t kMailClientMsg = 19;

inline constexpr int32_t kMailNameSize = 17;
inline constexpr int32_t kMailTitleSize = 256;
inline constexpr int32_t kMailTextSize = 512;
inline constexpr int32_t kMailMaxPlus = 6;
inline constexpr int32_t kMailMaxMoney = 100000000;
inline constexpr uint32_t kMailListEntryBytes = 295;
inline constexpr uint32_t kMailPlusRecordBytes = 473;
inline constexpr uint32_t kMailListRequestBytes = 260;
inline constexpr uint32_t kMailSendHeadBytes = 310;
// The automatic fetch waits this long after the module state was reset.
inline constexpr uint32_t kMailFetchDelayMs = 200;
// Box and slot the automatic fetch passes: the server chooses the place.
inline constexpr int32_t kMailFetchBox = 14;
inline constexpr int32_t kMailFetchSlot = -1;

// Result codes of the mailbox (the scripts see them as Maildef constants);
// each indexes the table of string ids below.
enum : int32_t {
    kMailOpSucess = 0,
    kMailOpFailed = 1,
    kMailOpSysbusy = 2,
    kMailOpToofast = 3,
    kMailOpRedong = 4,
    kMailOpNotenouphMoney = 5,
    kMailOpNotenouphItemspace = 6,
    kMailOpToolongContent = 7,
    kMailOpToolongTitile = 8,
    kMailOpItemcannotExchage = 9,
    kMailStrNewmailCount = 12,
    kMailStrNewmail = 13,
    kMailStrNum = 21,
};
// The string id of a result code; 0 outside the table.
int32_t SMailResultStringId(int32_t code);

// The fields a listed mail and the open mail share.
struct SMailHead {
    uint32_t ID = 0;
    char SenderName[kMailNameSize] = {};
    char Title[kMailTitleSize] = {};
    int32_t Money = 0;
    int32_t Cost = 0;   // paid by the receiver on taking the attachments
    int32_t SenderType = 0;
    int32_t MailType = 0;
    int32_t HasPlus = 0;
    int32_t State = 0;
    // Signed on the wire, read by the scripts unsigned.
    uint32_t SendTime = 0;
    uint32_t ExpireTime = 0;   // seconds left
};

// One mail of the list.
struct SClientListMailInfo : SMailHead {
    // "<days><text of string id 115>", the whole days left and at least 1.
    char expireText[64] = {};
    const char* GetExpireTimeStr() const { return expireText; }
};

// The open mail.
struct SClientMail : SMailHead {
    SClientMail();
    ~SClientMail();
    SClientMail(const SClientMail&) = delete;
    SClientMail& operator=(const SClientMail&) = delete;

    char Text[kMailTextSize] = {};
    int32_t PlusNum = 0;
    // Attachment object 0 to 5 (present or not); null for any other index.
    SItem* GetPlusItemByIdx(int32_t index) const;
    // Removes attachment i: the later ones move down one place.
    void RemovePlus(int32_t i);

private:
    std::array<std::unique_ptr<SItem>, kMailMaxPlus> m_items;
};

// The items chosen for the next mail.
class SClientMailPlusHelper {
public:
    int32_t GetCurNum() const { return m_count; }
    void Clear() { m_count = 0; }
    // Appends the id while fewer than six are held (repeats are kept: the
    // send message writes each id once).
    void PushItem(uint32_t itemId);
    // Removes the first slot holding the id; nothing for 0 or an id not held.
    void PopItem(uint32_t itemId);
    // Postage of the items the local player still holds: the per-item
    // postage of the player configuration for each; 0 without a local player.
    int32_t CalcTotalTax() const;
    uint32_t GetId(int32_t i) const { return i >= 0 && i < m_count ? m_ids[i] : 0; }

private:
    uint32_t m_ids[kMailMaxPlus] = {};
    int32_t m_count = 0;
};

// Where a mail's receiver or a player mail's sender is recorded as a recent
// contact; the application sets it to the society utility's contact list.
using SMailContactSink = void (*)(const char* name);
void SSetMailContactSink(SMailContactSink sink);
SMailContactSink SGetMailContactSink();

class SClientMailMgr final : public IClientLogicModule {
public:
    SClientMailMgr();
    ~SClientMailMgr() override;
    SClientMailMgr(const SClientMailMgr&) = delete;
    SClientMailMgr& operator=(const SClientMailMgr&) = delete;

    // Publishes MailMgr, resets the state and registers the automatic fetch
    // on the 100 ms tick.
    bool Init() override;
    void Shutdown() override { ResetState(); }
    void Reset() override { ResetState(); }
    // 1 when the message was applied, 0 when it was ignored or rejected (a
    // rejected message changes nothing).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- scripts
    void FetchList(int32_t first, int32_t second = 0, const char* filter = "");
    int32_t GetCurListCount() const { return static_cast<int32_t>(m_list.size()); }
    SClientListMailInfo* GetListMailInfo(int32_t index);
    void OpenMail(uint32_t mailId);
    SClientMail* GetCurOpenedMail() { return m_opened ? &m_open : nullptr; }
    int32_t FetchMoney();
    int32_t FetchPlus(int32_t index, int32_t box, int32_t slot);
    void FetchAll();
    void CancelFetchAll();
    void DelMail(uint32_t mailId);
    void ReturnMail(uint32_t mailId);
    int32_t SendMail(const char* receiver, const char* title, const char* text, int32_t money, int32_t cost);
    SClientMailPlusHelper* GetPlusHelper() { return &m_plus; }
    int32_t GetMaxRcvCount() const;
    int32_t GetFixTax() const;

    // The automatic fetch's step (frame-tick group 4; tests call it).
    void OnTick();

    // ---- state
    // Set by a new-mail notice or a non-zero count; the NPC code marks the
    // NPCs that offer the mail service by it.
    bool HasNewMail() const { return m_newMail != 0; }
    bool IsFetchingAll() const { return m_fetchingAll != 0; }
    bool IsStepAnswered() const { return m_stepAnswered != 0; }
    uint32_t GetNoticeTime() const { return m_noticeTime; }

private:
    void ResetState();
    int32_t FindMail(uint32_t mailId) const;
    int OnNewMailCount(const uint8_t* data, uint32_t length);
    int OnNewMailNotice(const uint8_t* data, uint32_t length);
    int OnMailList(const uint8_t* data, uint32_t length);
    int OnOpenMail(const uint8_t* data, uint32_t length);
    int OnMoneyTaken(const uint8_t* data, uint32_t length);
    int OnPlusTaken(const uint8_t* data, uint32_t length);
    // Client message 19 with a sub-id and an i32 mail id.
    static void SendWithId(uint8_t sub, uint32_t mailId);

    uint32_t m_refTime = 0;
    std::vector<SClientListMailInfo> m_list;
    SClientMail m_open;
    int32_t m_opened = 0;
    SClientMailPlusHelper m_plus;
    int32_t m_newMail = 0;
    int32_t m_countAnnounced = 0;
    uint32_t m_noticeTime = 0;
    int32_t m_fetchingAll = 0;
    int32_t m_stepAnswered = 0;
};

std::unique_ptr<IClientLogicModule> SMakeMailMgr();
