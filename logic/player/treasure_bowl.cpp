/*
 * Keeps the local player's treasure bowl state between server messages and script calls. The
 * scripts fill the counters through UpdateTBowlCnt and the On... handlers, and the two list
 * messages routed by STBowlOnMessage rebuild BowlFriends and Records. The Can... checks read these
 * together with task value 34 and the configured limits. Each Req... repeats its check before
 * sending a named RPC. Records are walked with BeginTBowlIter and then NextTBowlIter; every call
 * that rebuilds the list parks the cursor at the end, so NextTBowlIter answers null until the walk
 * is begun again.
 */
#include "player/treasure_bowl.h"

#include <cstring>
#include <ctime>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/owner_ref.h"
#include "player/player.h"

namespace {

// Reads one key of the bowl section on every call; nothing is cached here.
int32_t BowlCfg(int32_t key) { return SIniCfgGetInt(SGetPlayerCfgTable(), kPlayerTreasureBowl, key); }

// At most `cap` bytes of a wire field that need not end in a NUL.
std::string FieldText(const uint8_t* p, size_t cap)
{
    // strnlen stops at cap, so a field filled to the end without a NUL gives exactly cap
    // characters and nothing past it is read.
    const char* s = reinterpret_cast<const char*>(p);
    return std::string(s, strnlen(s, cap));
}

// Zero-fills and then copies at most size - 1 bytes, so the buffer always ends in a NUL even for
// longer text; a null text leaves it empty.
void CopyText(char* out, size_t size, const char* text)
{
    std::memset(out, 0, size);
    if (text != nullptr)
        std::strncpy(out, text, size - 1);
}

SFrdTBowlInfo MakeRecord(const char* name, uint32_t time)
{
    SFrdTBowlInfo info;
    CopyText(info.TBowlFrdName, sizeof(info.TBowlFrdName), name);
    CopyText(info.TBowlTimeStr, sizeof(info.TBowlTimeStr), STBowlTimeText(time).c_str());
    return info;
}

// The number of records of `recordBytes` after the 6-byte head, or -1 when
// the count is negative or more than the bytes hold.
int64_t CheckedCount(const uint8_t* data, uint32_t length, uint32_t recordBytes)
{
    if (data == nullptr || length < 6)
        return -1;
    // The cast through int32_t makes a count with the top bit set negative, so it is rejected
    // below instead of being read as a huge number.
    const int64_t count = static_cast<int32_t>(LoadLe32(data + 2));
    // The bound divides the body by the record size, so the readers never go past length. Example:
    // 48 bytes with 21-byte records leave 42 bytes, so at most 2 records; a count of 3 rejects the
    // message.
    if (count < 0 || count > static_cast<int64_t>(length - 6) / recordBytes)
        return -1;
    return count;
}

// A request with a name and no arguments; Send's answer is passed on as the 1-when-sent result.
int32_t SendNamed(const char* name)
{
    SRpcMsg msg;
    msg.Begin(name);
    return msg.Send();
}

} // namespace


std::string STBowlTimeText(uint32_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    // localtime_r fills this local tm rather than a shared static one; if it fails, the text is
    // empty.
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return std::string();
    std::string text = SFormatChecked(SGetStringResText(kStrTBowlTime),
                                      {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min});
    // Cut to the 22 characters a TBowlTimeStr holds before its NUL.
    if (text.size() > kTBowlTimeBytes - 1)
        text.resize(kTBowlTimeBytes - 1);
    return text;
}

void SPlayerTreasureBowl::Reset(int32_t owner)
{
    Owner = owner;
    BowlCnt = 0;
    BowlFriends.clear();
    SelfBowlCD = 0;
    Records.clear();
    // The cleared list has no node for the old cursor, so it is parked at end, and NextTBowlIter
    // answers null until BeginTBowlIter.
    Iter = Records.end();
}

// BowlCnt and SelfBowlCD keep their values, but with Owner -1 HasOwner is false and TaskVal
// answers 0.
void SPlayerTreasureBowl::Clear()
{
    BowlFriends.clear();
    Records.clear();
    Iter = Records.end();
    Owner = -1;
}

bool SPlayerTreasureBowl::HasOwner() const { return SOwnerPlayer(Owner) != nullptr; }

uint32_t SPlayerTreasureBowl::TaskVal() const
{
    const SPlayer* owner = SOwnerPlayer(Owner);
    return owner != nullptr ? static_cast<uint32_t>(owner->GetTask().GetTaskVal(kTBowlTaskVal)) : 0;
}

int32_t SPlayerTreasureBowl::GetTBowlCntLmt() const { return BowlCfg(kTBowlLimitDo); }
// Bit 31 is masked off to leave only the self-bowl count; for example 0x80000003 gives 3.
int32_t SPlayerTreasureBowl::GetSelfTBowlCnt() const { return static_cast<int32_t>(TaskVal() & ~kTBowlGainsBit); }
int32_t SPlayerTreasureBowl::GetSelfTBowlCntLmt() const { return BowlCfg(kTBowlSelfLimitDo); }
int32_t SPlayerTreasureBowl::GetTBowlGainsIB() const { return BowlCfg(kTBowlBindMoneyEarn); }

int32_t SPlayerTreasureBowl::GetTBowlToFrdGains() const
{
    const SPlayer* owner = SOwnerPlayer(Owner);
    if (owner == nullptr)
        return 0;
    // 32-bit arithmetic as the value travels; wrapping, never undefined.
    const uint32_t gains = static_cast<uint32_t>(owner->GetLevel()) * static_cast<uint32_t>(BowlCfg(kTBowlBindIbA)) +
                           static_cast<uint32_t>(BowlCfg(kTBowlBindIbB));
    return static_cast<int32_t>(gains);
}

int32_t SPlayerTreasureBowl::CanBeSelfTBowl() const
{
    // The total limit comes first: once BowlCnt reaches it, no self bowl is allowed even under the
    // self limit.
    if (BowlCnt >= GetTBowlCntLmt())
        return 0;
    if (GetSelfTBowlCnt() >= GetSelfTBowlCntLmt())
        return 0;
    // Without an avatar the cool-down is not known to the client.
    const SPlayer* owner = SOwnerPlayer(Owner);
    // SelfBowlCD is 1 while the last RefSelfTBowlCDTime reported a nonzero time.
    if (owner != nullptr && owner->HasAvatar() && SelfBowlCD == 1)
        return 0;
    return 1;
}

int32_t SPlayerTreasureBowl::IsTBowlFriend(const char* name) const
{
    return name != nullptr && name[0] != '\0' && BowlFriends.count(name) != 0 ? 1 : 0;
}

int32_t SPlayerTreasureBowl::CanBeTBowlGains() const
{
    // Gains need an owner and a clear gains bit, and they open only once BowlCnt reaches the total
    // limit.
    if (!HasOwner() || (TaskVal() & kTBowlGainsBit) != 0)
        return 0;
    return BowlCnt >= GetTBowlCntLmt() ? 1 : 0;
}

void SPlayerTreasureBowl::BeginTBowlIter() { Iter = Records.begin(); }

const SFrdTBowlInfo* SPlayerTreasureBowl::NextTBowlIter()
{
    if (Iter == Records.end())
        return nullptr;
    // The record is returned before the cursor advances; AddTBowlRecord's push_front lands before
    // the cursor, so a walk already in progress does not meet it.
    const SFrdTBowlInfo* info = &*Iter;
    ++Iter;
    return info;
}

int32_t SPlayerTreasureBowl::ReqSelfTBowl() const
{
    if (!HasOwner() || CanBeSelfTBowl() != 1)
        return 0;
    return SendNamed("ReqSTB");
}

int32_t SPlayerTreasureBowl::ReqTBowlFriend(const char* name) const
{
    const SPlayer* owner = SOwnerPlayer(Owner);
    // Refuses an empty name, the player's own name (compared with strcmp, case-sensitive) and a
    // friend already served today.
    if (name == nullptr || name[0] == '\0' || owner == nullptr || std::strcmp(name, owner->GetName()) == 0 ||
        IsTBowlFriend(name) != 0)
        return 0;
    SRpcMsg msg;
    msg.Begin("ReqTBFrd");
    // A name the argument buffer refuses leaves the request unsent and answers 0.
    if (msg.Args().PutString(name) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerTreasureBowl::ReqTBowlGains() const
{
    // The same test as CanBeTBowlGains, written out.
    if (!HasOwner() || (TaskVal() & kTBowlGainsBit) != 0 || BowlCnt < GetTBowlCntLmt())
        return 0;
    return SendNamed("ReqTBG");
}

void SPlayerTreasureBowl::UpdateTBowlCnt(int32_t n)
{
    BowlCnt = n;
    SRaiseLuaEvent("OnPlayerEvent", "UpdateTBowlCnt", {n});
}

void SPlayerTreasureBowl::OnSelfTBowlSucess(int32_t n, int32_t v)
{
    UpdateTBowlCnt(n);
    SRaiseLuaEvent("OnPlayerEvent", "OnSelfTBowlSucess", {v});
}

void SPlayerTreasureBowl::OnTBowlGainsSucess()
{
    UpdateTBowlCnt(0);
    SRaiseLuaEvent("OnPlayerEvent", "OnTBowlGainsSucess");
}

void SPlayerTreasureBowl::RefSelfTBowlCDTime(uint32_t t)
{
    // Only whether the time is nonzero is kept; the scripts get the time itself.
    SelfBowlCD = t != 0 ? 1 : 0;
    SRaiseLuaEvent("OnPlayerEvent", "OnRefSelfTBowlCDTime", {t});
}

void SPlayerTreasureBowl::AddTBowlRecord(const char* name, uint32_t time, int32_t n)
{
    UpdateTBowlCnt(n);
    // The newest record goes first; the event reads the stored copies, so the scripts see the name
    // and time as cut to their buffers.
    Records.push_front(MakeRecord(name, time));
    const SFrdTBowlInfo& info = Records.front();
    SRaiseLuaEvent("OnPlayerEvent", "OnAddFrdTBowlRecord", {info.TBowlFrdName, info.TBowlTimeStr});
}

void SPlayerTreasureBowl::TBowlToFriends(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    // A name already in the set stays once, but the event is still raised.
    BowlFriends.insert(name);
    SRaiseLuaEvent("OnPlayerEvent", "OnTBowlToFrdSucess", {name});
}

void SPlayerTreasureBowl::RefFrdTBowl(const char* name, int32_t v)
{
    SRaiseLuaEvent("OnPlayerEvent", "OnRefFrdTBowl", {name, v});
}

void SPlayerTreasureBowl::CleanTBowlInfoByDay()
{
    // The gains flag first, then the count: the task module sees two
    // changes, as the server's day change does.
    if (SPlayer* owner = SOwnerPlayer(Owner))
        owner->GetTask().SetTaskVal(static_cast<int32_t>(TaskVal() & ~kTBowlGainsBit), kTBowlTaskVal);
    // Friends served are forgotten between the two writes, so afterwards IsTBowlFriend is 0 for
    // every name.
    BowlFriends.clear();
    // Masking with the gains bit after it was cleared leaves 0; for example 0x80000003 becomes 3
    // and then 0. BowlCnt and Records are not touched.
    if (SPlayer* owner = SOwnerPlayer(Owner))
        owner->GetTask().SetTaskVal(static_cast<int32_t>(TaskVal() & kTBowlGainsBit), kTBowlTaskVal);
    SRaiseLuaEvent("OnPlayerEvent", "OnClearTBInfoByDay");
}

bool SPlayerTreasureBowl::OnLoadTBowlInfo(const uint8_t* data, uint32_t length)
{
    // A rejected message returns before the clear, so the old records survive it.
    const int64_t count = CheckedCount(data, length, kTBowlLogRecordBytes);
    if (count < 0)
        return false;
    Records.clear();
    Iter = Records.end();
    for (int64_t i = 0; i < count; ++i) {
        // Each 21-byte record holds a 17-byte name field, of which at most 16 bytes are read,
        // followed by the little-endian time at byte 17.
        const uint8_t* rec = data + 6 + kTBowlLogRecordBytes * i;
        const std::string name = FieldText(rec, kTBowlNameBytes - 1);
        Records.push_back(MakeRecord(name.c_str(), LoadLe32(rec + kTBowlNameBytes)));
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnLoadTBowlInfo");
    return true;
}

bool SPlayerTreasureBowl::OnTBowlNameList(const uint8_t* data, uint32_t length)
{
    const int64_t count = CheckedCount(data, length, kTBowlNameBytes);
    if (count < 0)
        return false;
    // The list replaces the set instead of adding to it; each entry is a bare 17-byte name field.
    BowlFriends.clear();
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = FieldText(data + 6 + kTBowlNameBytes * i, kTBowlNameBytes - 1);
        BowlFriends.insert(name);
    }
    return true;
}

bool STBowlOnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return false;
    SPlayer* me = SOwnerPlayer(0);
    if (me == nullptr)
        return false;
    // data[1] is the sub-id; any other sub-id answers false.
    switch (data[1]) {
    case 3:
        return me->GetTreasureBowl().OnLoadTBowlInfo(data, length);
    case 4:
        return me->GetTreasureBowl().OnTBowlNameList(data, length);
    default:
        return false;
    }
}
