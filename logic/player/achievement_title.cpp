/*
 * Keeps the player's achievement states and owned titles, reading their settings from the fixed
 * achievement and title tables by id. Server messages fill the state array and the title records.
 * Local calls mark gains and rewards, add or remove titles with an expiry, and send RPC requests.
 * Title records live in STitleRecords: an id-ordered index whose erased records go to a free list
 * that the next Put reuses. NextTitle walks that index by remembering the next id, not an
 * iterator. Worn titles sit in slots by colour on the global title wearer, which is used only
 * while it has an avatar.
 */
#include "player/achievement_title.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/cfg_row.h"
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
    // The persist column follows the append columns, so it is kTitleAppendCount columns after
    // kTitleAppend0; the later columns count on from it.
    kTitlePersist = kTitleAppend0 + kTitleAppendCount,
    kTitlePriority,
    kTitleDisplayEf,
    kTitleValid,
    kTitleParent,
    kTitleNameType,
};

// Stays null until SSetTitleWearer is called.
ITitleWearer* gTitleWearer = nullptr;

ILogicCfg* AchTable() { return SGetFixedCfg(SCfgSlotOf(kPlayerAchieveName)); }
ILogicCfg* TitleTable() { return SGetFixedCfg(SCfgSlotOf(kPlayerTitleName)); }

bool ValidAchId(int32_t id) { return id >= 1 && id <= kAchievementCount; }

int32_t TitleInt(int32_t column, int32_t id) { return SCfgGetInt(column, TitleTable(), SCfgRowOfId(id)); }
const char* TitleStr(int32_t column, int32_t id) { return SCfgGetStr(column, TitleTable(), SCfgRowOfId(id)); }

// Null when no wearer is set or the wearer has no avatar, so every slot call is skipped then.
ITitleWearer* Avatar() { return gTitleWearer != nullptr && gTitleWearer->HasAvatar() ? gTitleWearer : nullptr; }

bool ValidColour(int32_t colour) { return colour >= 0 && colour < kTitleColourCount; }

} // namespace

void SSetTitleWearer(ITitleWearer* wearer) { gTitleWearer = wearer; }
ITitleWearer* SGetTitleWearer() { return gTitleWearer; }

// ---------------------------------------------------------------- achievements

void SPlayerAchievement::Reset(int32_t owner)
{
    Owner = owner;
    std::memset(State, 0, sizeof(State));
}

void SPlayerAchievement::OnStatesMessage(const uint8_t* data, uint32_t length)
{
    // Only a message of exactly the expected length is taken; its first byte is skipped by the
    // copy.
    if (data == nullptr || length != kAchievementMsgLength)
        return;
    std::memcpy(State, data + 1, sizeof(State));
    SRaiseLuaEvent("OnPlayerEvent", "OnAchievementLoaded");
}

int32_t SPlayerAchievement::GetAchVal(int32_t id) { return SCfgGetInt(kAchVal, AchTable(), SCfgRowOfId(id)); }

int32_t SPlayerAchievement::GetTotalAchieveVal() const
{
    // The sum is kept in 64 bits and then clamped to the int32 range.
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
    // An id is gained only if it is in range, its valid column is 1 and it is not yet gained, so a
    // repeated gain raises no second event.
    if (!ValidAchId(id) || SCfgGetInt(kAchValid, AchTable(), SCfgRowOfId(id)) != 1 || State[id - 1] != kAchNotGained)
        return;
    State[id - 1] = kAchGained;
    SRaiseLuaEvent("OnPlayerEvent", "GainedAchievement", {static_cast<uint32_t>(id)});
}

void SPlayerAchievement::ProcessAchieveRwded(int32_t id)
{
    if (!ValidAchId(id))
        return;
    // The rewarded state is set whatever the earlier state was.
    State[id - 1] = kAchRewarded;
    SRaiseLuaEvent("OnPlayerEvent", "OnAchievementRwded", {static_cast<uint32_t>(id)});
}

void SPlayerAchievement::ReqRwd(int32_t id) const
{
    // The request is skipped only for an in-range id already rewarded.
    if (ValidAchId(id) && State[id - 1] == kAchRewarded)
        return;
    SRpcMsg msg;
    if (msg.Begin("RqAchRwd") && msg.Args().PutUInt(static_cast<uint32_t>(id)))
        msg.Send();
}

int32_t SPlayerAchievement::GetAchParentId(int32_t id)
{
    const int32_t parent = SCfgGetInt(kAchParent, AchTable(), SCfgRowOfId(id));
    // Any parent below 1 is reported as 0.
    return parent < 1 ? 0 : parent;
}

bool SPlayerAchievement::GetAchRwdItemKeys(int32_t n, int32_t id, int32_t keys[4])
{
    if (n < 0 || n >= kAchieveItemCount)
        return false;
    const char* text = SCfgGetStr(kAchItem0 + n, AchTable(), SCfgRowOfId(id));
    // An empty cell gives false, as does a cell that SParseIntQuad does not answer with 1.
    return text[0] != 0 && SParseIntQuad(text, keys) == 1;
}

SItem* SPlayerAchievement::GetAchRwdItem(int32_t n, int32_t id)
{
    int32_t keys[4] = {};
    return GetAchRwdItemKeys(n, id, keys) ? SPlayerFeatureWorld().GetDescItem(keys, -1, 0) : nullptr;
}

// Ids out of range read 0.
int32_t SPlayerAchievement::GetState(int32_t id) const { return ValidAchId(id) ? State[id - 1] : 0; }

// ---------------------------------------------------------------- title records

const char* SPlayerTitleObj::GetName() const { return TitleStr(kTitleName, Id); }
const char* SPlayerTitleObj::GetDesc() const { return TitleStr(kTitleDesc, Id); }
int32_t SPlayerTitleObj::GetColor() const { return TitleInt(kTitleColor, Id); }
int32_t SPlayerTitleObj::GetAttr(int32_t n) const
{
    // Indexes outside the append columns give -1.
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
    // Release also ends any NextTitle walk.
    Release();
}

void SPlayerTitle::Release()
{
    Titles.Clear();
    m_iterValid = false;
}

void SPlayerTitle::OnTitlesMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 1)
        return;
    const int64_t now = plat::UnixTime();
    // The first byte is skipped and only whole records are read; a trailing partial record is
    // ignored.
    const uint32_t count = (length - 1) / kTitleRecordBytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = data + 1 + i * kTitleRecordBytes;
        // Bytes 2 to 5 hold the remaining seconds, little-endian; a negative value means the title
        // never expires.
        const int32_t remaining = static_cast<int32_t>(LoadLe32(rec + 2));
        // Put returns the existing record for a repeated id, so the last record for an id sets its
        // expiry.
        Titles.Put(LoadLe16(rec)).ExpireTime = remaining < 0 ? -1 : now + remaining;
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnTitleLoaded");
}

SPlayerTitleObj* SPlayerTitle::GetTitleById(int32_t id) const
{
    // Id 0 and ids beyond the table's rows give null; other ids are looked up in the records.
    if (id == 0 || id > SCfgGetRowCount(TitleTable()))
        return nullptr;
    return Titles.Find(id);
}

int32_t SPlayerTitle::GetTitleByColor(int32_t colour)
{
    ITitleWearer* avatar = Avatar();
    // Gives 0 when there is no avatar or the colour is out of range.
    return avatar != nullptr && ValidColour(colour) ? avatar->GetTitleSlot(colour) : 0;
}

void SPlayerTitle::AddTitle(int32_t id)
{
    // Re-adding removes the title first, so it is unworn, OnTitleRmv fires, and the title gets a
    // fresh expiry.
    if (HaveTitle(id))
        RmvTitle(id);
    // A title whose valid column is not 1 is not added, and an older copy removed above stays
    // removed.
    if (TitleInt(kTitleValid, id) != 1)
        return;
    const int32_t persist = TitleInt(kTitlePersist, id);
    // A persist of -1 means no expiry; otherwise the title expires persist seconds from now.
    Titles.Put(id).ExpireTime = persist == -1 ? -1 : plat::UnixTime() + persist;
    SRaiseLuaEvent("OnPlayerEvent", "OnTitleAdd", {static_cast<uint32_t>(id)});
}

void SPlayerTitle::RmvTitle(int32_t id)
{
    // A missing row reads colour -1, which no slot has.
    const int32_t colour = TitleInt(kTitleColor, id);
    // A title being removed is first taken out of its colour slot if it is the one worn there.
    if (ValidColour(colour) && GetTitleByColor(colour) == id && id != 0)
        SwitchTitle(colour, 0);
    if (!Titles.Erase(id))
        return;
    SRaiseLuaEvent("OnPlayerEvent", "OnTitleRmv", {static_cast<uint32_t>(id)});
}

void SPlayerTitle::SwitchTitle(int32_t colour, int32_t id)
{
    if (!ValidColour(colour))
        return;
    ITitleWearer* avatar = Avatar();
    if (avatar == nullptr)
        return;
    // An occupied slot is emptied and the head refreshed before the new id is set; id 0 leaves the
    // slot empty.
    if (avatar->GetTitleSlot(colour) != 0) {
        avatar->SetTitleSlot(colour, 0);
        avatar->MarkHeadRefresh();
    }
    if (id != 0)
        avatar->SetTitleSlot(colour, id);
    // The event is raised even when the slot already held that id.
    SRaiseLuaEvent("OnPlayerEvent", "SwitchTitle", {colour, static_cast<uint32_t>(id)});
}

void SPlayerTitle::ReqSwitchTitle(int32_t colour, int32_t id) const
{
    // No request is sent without an avatar, for the title already worn, or for an id not owned; id
    // 0 asks to unwear.
    if (Avatar() == nullptr || id == GetTitleByColor(colour) || (id != 0 && !HaveTitle(id)))
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqSwtTitle") && msg.Args().PutInt(colour) && msg.Args().PutUInt(static_cast<uint32_t>(id)))
        msg.Send();
}

SPlayerTitleObj* SPlayerTitle::NextTitle()
{
    // Once a walk has run out, calls keep returning null until m_iterValid is set again.
    if (!m_iterValid)
        return nullptr;
    SPlayerTitleObj* title = Titles.FirstFrom(m_iterNext);
    if (title == nullptr) {
        m_iterValid = false;
        return nullptr;
    }
    // The next id is kept in 64 bits so that a title with id INT32_MAX does not wrap; FirstFrom
    // then returns null.
    m_iterNext = int64_t{title->Id} + 1;
    return title;
}

SPlayerTitleObj* SPlayerTitle::GetDescTitle(int32_t id)
{
    const int32_t rows = SCfgGetRowCount(TitleTable());
    if (id < 1 || id > rows)
        return nullptr;
    // One shared record serves every call, so each call overwrites what an earlier returned
    // pointer shows.
    m_descTitle.Id = id;
    m_descTitle.ExpireTime = 0;
    return &m_descTitle;
}

// ---------------------------------------------------------------- title records

SPlayerTitleObj* STitleRecords::Find(int32_t id) const
{
    const auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : it->second;
}

SPlayerTitleObj* STitleRecords::FirstFrom(int64_t id) const
{
    if (id > INT32_MAX)
        return nullptr;
    // Ids below the int32 range are clamped, so the walk starts at the lowest id.
    const auto it = m_index.lower_bound(id < INT32_MIN ? INT32_MIN : static_cast<int32_t>(id));
    return it == m_index.end() ? nullptr : it->second;
}

SPlayerTitleObj& STitleRecords::Put(int32_t id)
{
    // An existing record is returned with its fields unchanged.
    if (SPlayerTitleObj* held = Find(id))
        return *held;
    SPlayerTitleObj* record = nullptr;
    if (!m_free.empty()) {
        record = m_free.back();
        m_free.pop_back();
    } else {
        record = &m_records.emplace_back();
    }
    *record = SPlayerTitleObj{};
    record->Id = id;
    m_index[id] = record;
    return *record;
}

bool STitleRecords::Erase(int32_t id)
{
    const auto it = m_index.find(id);
    if (it == m_index.end())
        return false;
    // The record is kept for reuse on the free list, not freed.
    m_free.push_back(it->second);
    m_index.erase(it);
    return true;
}

void STitleRecords::Clear()
{
    // Every indexed record moves to the free list, so later Puts reuse them.
    for (const auto& held : m_index)
        m_free.push_back(held.second);
    m_index.clear();
}
