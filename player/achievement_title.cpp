/*
 * Holds the client's achievement and title state. Achievement states arrive in one fixed-length
 * message and are kept in a flat array indexed by id - 1; each achievement's value, validity,
 * parent and reward items are read from row id - 1 of the achievement table. Titles arrive as
 * records of an id and its remaining seconds, and are kept in a map keyed by id with an absolute
 * expiry time. The title worn in each colour slot lives in the wearer registered through
 * SSetTitleWearer, so slot reads and switches do nothing until a wearer with an avatar is set.
 * Changes raise Lua "OnPlayerEvent" events, and requests go to the server as RPC messages.
 */
#include "player/achievement_title.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "sys/clock.h"

namespace {

// Achievement table columns.
enum : int32_t {
    kAchVal = 5,
    kAchItem0 = 12,
    kAchValid = 18,
    kAchParent = 19,
};
// Title table columns.
enum : int32_t {
    kTitleName = 1,
    kTitleDesc = 2,
    kTitleColor = 3,
    kTitleAppend0 = 4,
    // The persistence column and every column after it sit behind the kTitleAppendCount append
    // columns, so changing that count shifts all of them.
    kTitlePersist = kTitleAppend0 + kTitleAppendCount,
    kTitlePriority,
    kTitleDisplayEf,
    kTitleValid,
    kTitleParent,
    kTitleNameType,
};

ITitleWearer* gTitleWearer = nullptr;

ILogicCfg* AchTable() { return SGetFixedCfg(SCfgSlotOf(kPlayerAchieveName)); }
ILogicCfg* TitleTable() { return SGetFixedCfg(SCfgSlotOf(kPlayerTitleName)); }

bool ValidAchId(int32_t id) { return id >= 1 && id <= kAchievementCount; }

int32_t TitleInt(int32_t column, int32_t id) { return SCfgGetInt(column, TitleTable(), id - 1); }
const char* TitleStr(int32_t column, int32_t id) { return SCfgGetStr(column, TitleTable(), id - 1); }

// Null when no wearer is registered or the wearer has no avatar; every slot operation goes through
// this check.
ITitleWearer* Avatar() { return gTitleWearer != nullptr && gTitleWearer->HasAvatar() ? gTitleWearer : nullptr; }

bool ValidColour(int32_t colour) { return colour >= 0 && colour < kTitleColourCount; }

} // namespace

void SSetTitleWearer(ITitleWearer* wearer) { gTitleWearer = wearer; }

// ---------------------------------------------------------------- achievements

void SPlayerAchievement::Reset(int32_t owner)
{
    Owner = owner;
    std::memset(State, 0, sizeof(State));
}

void SPlayerAchievement::OnStatesMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length != kAchievementMsgLength)
        return;
    // Byte 0 is skipped and State is filled from the bytes after it. A message of any other length
    // is dropped without an event.
    std::memcpy(State, data + 1, sizeof(State));
    SRaiseLuaEvent("OnPlayerEvent", "OnAchievementLoaded");
}

int32_t SPlayerAchievement::GetAchVal(int32_t id) { return SCfgGetInt(kAchVal, AchTable(), id - 1); }

int32_t SPlayerAchievement::GetTotalAchieveVal() const
{
    // The sum is taken in 64 bits and clamped to the int32 range. For example, two achievements
    // worth 2,000,000,000 each add up to 4,000,000,000, which returns INT32_MAX.
    int64_t total = 0;
    for (int32_t i = 0; i < kAchievementCount; ++i)
        if (State[i] != kAchNotGained)
            total += GetAchVal(i + 1);
    if (total > INT32_MAX)
        return INT32_MAX;
    if (total < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(total);
}

void SPlayerAchievement::GainAchievement(int32_t id)
{
    // Only rows whose valid column is 1 and that are still not gained advance, so the event fires
    // once per achievement.
    if (!ValidAchId(id) || SCfgGetInt(kAchValid, AchTable(), id - 1) != 1 || State[id - 1] != kAchNotGained)
        return;
    State[id - 1] = kAchGained;
    SRaiseLuaEvent("OnPlayerEvent", "GainedAchievement", {static_cast<uint32_t>(id)});
}

void SPlayerAchievement::ProcessAchieveRwded(int32_t id)
{
    if (!ValidAchId(id))
        return;
    // The state becomes rewarded whatever it was before.
    State[id - 1] = kAchRewarded;
    SRaiseLuaEvent("OnPlayerEvent", "OnAchievementRwded", {static_cast<uint32_t>(id)});
}

void SPlayerAchievement::ReqRwd(int32_t id) const
{
    // The request is held back only for a valid id that is already rewarded; any other id is sent.
    if (ValidAchId(id) && State[id - 1] == kAchRewarded)
        return;
    SRpcMsg msg;
    if (msg.Begin("RqAchRwd") && msg.Args().PutUInt(static_cast<uint32_t>(id)))
        msg.Send();
}

int32_t SPlayerAchievement::GetAchParentId(int32_t id)
{
    const int32_t parent = SCfgGetInt(kAchParent, AchTable(), id - 1);
    // Table values below 1 mean no parent and come back as 0.
    return parent < 1 ? 0 : parent;
}

bool SPlayerAchievement::GetAchRwdItemKeys(int32_t n, int32_t id, int32_t keys[4])
{
    if (n < 0 || n >= kAchieveItemCount)
        return false;
    const char* text = SCfgGetStr(kAchItem0 + n, AchTable(), id - 1);
    // An empty cell fails without parsing; otherwise the cell counts only when SParseIntQuad
    // returns 1.
    return text[0] != 0 && SParseIntQuad(text, keys) == 1;
}

SItem* SPlayerAchievement::GetAchRwdItem(int32_t n, int32_t id)
{
    int32_t keys[4] = {};
    return GetAchRwdItemKeys(n, id, keys) ? SPlayerFeatureWorld().GetDescItem(keys, -1, 0) : nullptr;
}

int32_t SPlayerAchievement::GetState(int32_t id) const { return ValidAchId(id) ? State[id - 1] : 0; }

// ---------------------------------------------------------------- title records

const char* SPlayerTitleObj::GetName() const { return TitleStr(kTitleName, Id); }
const char* SPlayerTitleObj::GetDesc() const { return TitleStr(kTitleDesc, Id); }
int32_t SPlayerTitleObj::GetColor() const { return TitleInt(kTitleColor, Id); }
int32_t SPlayerTitleObj::GetAttr(int32_t n) const
{
    return n < 0 || n >= kTitleAppendCount ? -1 : TitleInt(kTitleAppend0 + n, Id);
}
const char* SPlayerTitleObj::GetDisplayEF() const { return TitleStr(kTitleDisplayEf, Id); }
int32_t SPlayerTitleObj::GetPriority() const { return TitleInt(kTitlePriority, Id); }
int32_t SPlayerTitleObj::GetParentTitle() const
{
    const int32_t parent = TitleInt(kTitleParent, Id);
    return parent < 1 ? 0 : parent;
}
int32_t SPlayerTitleObj::GetNameType() const { return TitleInt(kTitleNameType, Id); }

// ---------------------------------------------------------------- titles

void SPlayerTitle::Reset(int32_t owner)
{
    Owner = owner;
    Release();
}

void SPlayerTitle::Release()
{
    Titles.clear();
    m_iterValid = false;
}

void SPlayerTitle::OnTitlesMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 1)
        return;
    const int64_t now = plat::UnixTime();
    // Records follow a one-byte header, and a trailing partial record is ignored. Each record
    // holds a little-endian 16-bit id and a signed 32-bit count of remaining seconds; a negative
    // count becomes the no-expiry value -1. Existing titles with the same id are overwritten, and
    // the others are kept.
    const uint32_t count = (length - 1) / kTitleRecordBytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = data + 1 + i * kTitleRecordBytes;
        SPlayerTitleObj title;
        title.Id = LoadLe16(rec);
        const int32_t remaining = static_cast<int32_t>(LoadLe32(rec + 2));
        title.ExpireTime = remaining < 0 ? -1 : now + remaining;
        Titles[title.Id] = title;
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnTitleLoaded");
}

const SPlayerTitleObj* SPlayerTitle::GetTitleById(int32_t id) const
{
    // Id 0 and ids beyond the title table's row count give null without a lookup.
    if (id == 0 || id > SCfgGetRowCount(TitleTable()))
        return nullptr;
    const auto it = Titles.find(id);
    return it == Titles.end() ? nullptr : &it->second;
}

int32_t SPlayerTitle::GetTitleByColor(int32_t colour)
{
    ITitleWearer* avatar = Avatar();
    return avatar != nullptr && ValidColour(colour) ? avatar->GetTitleSlot(colour) : 0;
}

void SPlayerTitle::AddTitle(int32_t id)
{
    // Adding a title that is already held first removes it, which clears its worn slot and fires
    // OnTitleRmv. If the row is not valid, the title stays removed.
    if (HaveTitle(id))
        RmvTitle(id);
    if (TitleInt(kTitleValid, id) != 1)
        return;
    const int32_t persist = TitleInt(kTitlePersist, id);
    SPlayerTitleObj title;
    title.Id = id;
    // A persistence of -1 never expires; any other value is seconds counted from now.
    title.ExpireTime = persist == -1 ? -1 : plat::UnixTime() + persist;
    Titles[id] = title;
    SRaiseLuaEvent("OnPlayerEvent", "OnTitleAdd", {static_cast<uint32_t>(id)});
}

void SPlayerTitle::RmvTitle(int32_t id)
{
    // A missing row reads colour -1, which no slot has.
    const int32_t colour = TitleInt(kTitleColor, id);
    // A title worn in its colour slot is taken off before the record is erased.
    if (ValidColour(colour) && GetTitleByColor(colour) == id && id != 0)
        SwitchTitle(colour, 0);
    const auto it = Titles.find(id);
    if (it == Titles.end())
        return;
    // Erasing the element that NextTitle's iterator points at would invalidate the iterator, so it
    // is moved past that element first. Iterators to other map elements stay valid.
    if (m_iterValid && m_iter == it)
        ++m_iter;
    Titles.erase(it);
    SRaiseLuaEvent("OnPlayerEvent", "OnTitleRmv", {static_cast<uint32_t>(id)});
}

void SPlayerTitle::SwitchTitle(int32_t colour, int32_t id)
{
    if (!ValidColour(colour))
        return;
    ITitleWearer* avatar = Avatar();
    if (avatar == nullptr)
        return;
    // The head is marked for refresh only when a worn title is cleared. The event fires even when
    // the slot was empty and id is 0.
    if (avatar->GetTitleSlot(colour) != 0) {
        avatar->SetTitleSlot(colour, 0);
        avatar->MarkHeadRefresh();
    }
    if (id != 0)
        avatar->SetTitleSlot(colour, id);
    SRaiseLuaEvent("OnPlayerEvent", "SwitchTitle", {colour, static_cast<uint32_t>(id)});
}

void SPlayerTitle::ReqSwitchTitle(int32_t colour, int32_t id) const
{
    // Nothing is sent without an avatar, for the title already worn in that slot, or for a title
    // not held; id 0 asks for the slot to be emptied.
    if (Avatar() == nullptr || id == GetTitleByColor(colour) || (id != 0 && !HaveTitle(id)))
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqSwtTitle") && msg.Args().PutInt(colour) && msg.Args().PutUInt(static_cast<uint32_t>(id)))
        msg.Send();
}

const SPlayerTitleObj* SPlayerTitle::NextTitle()
{
    // Returns null after Release or once the map is exhausted; each call steps forward by one
    // title.
    if (!m_iterValid || m_iter == Titles.end())
        return nullptr;
    const SPlayerTitleObj* title = &m_iter->second;
    ++m_iter;
    return title;
}
