/*
 * Holds what the local player has seen of other players' items: a fixed set of single-item records
 * and one set of viewed equipment built from equipment-view messages. Each request is first
 * answered from the local player's own list, a cached record or the view cache of
 * SClientViewUtilityMgr; only when none answers is "ViewItem", "ViewEquip" or "ViewEquipN" sent.
 * The replies arrive in OnItemView and OnEquipView, which store the items and raise script events.
 * Records are reused by age, and equipment lives in the shared item pool, released before each new
 * equipment view and on Clear. A static world port forwards view requests to the local player's
 * viewer.
 */
#include "item/item_viewer.h"

#include <cstring>

#include "base/le_reader.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item_inlay.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/view_utility.h"
#include "sys/clock.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// One leading byte, the 4-byte item id, then the record's flags byte and 7-byte kind: 1 + 4 + 1 +
// 7 = 13.
constexpr uint32_t kItemViewHeadLen = 13;       // id, item id, flags, kind record
// The record follows the leading byte and the 4-byte item id.
constexpr uint32_t kItemViewRecordAt = 5;
// OnEquipView reads the flags at byte 12 and the header fields up to byte 11.
constexpr uint32_t kEquipViewMinLen = 16;
// One flags byte plus the 7-byte kind record.
constexpr uint32_t kEquipEntryMinRecord = 8;    // flags and the kind record
// NpcSlot answers 10 for anything it does not map, and every caller refuses slots above this one.
constexpr int32_t kHighestNpcSlot = 9;

SLuaUserArg ItemArg(SItem* item) { return SLuaUserArg{item, "SItem"}; }

// The length an item update record claims by its flags byte.
uint32_t UpdateRecordLength(uint8_t flags)
{
    // The flags byte itself plus one fixed length per flag set; for example, kind and base flags
    // give 1 + kItemUpdKindLen + kItemUpdBaseLen.
    uint32_t length = 1;
    if ((flags & kItemUpdKind) != 0)
        length += kItemUpdKindLen;
    if ((flags & kItemUpdBase) != 0)
        length += kItemUpdBaseLen;
    if ((flags & kItemUpdGainSum) != 0)
        length += kItemUpdGainSumLen;
    if ((flags & kItemUpdInlays) != 0)
        length += kItemUpdInlaysLen;
    if ((flags & kItemUpdBatches) != 0)
        length += kItemUpdBatchesLen;
    return length;
}

// The kind record of an update record (flags at 0, kind at 1..7).
SItemKind UpdateRecordKind(const uint8_t* record)
{
    // Reads little-endian: 1 + 2 + 2 + 2 = 7 bytes.
    SLeReader r(record + 1, kItemUpdKindLen);
    SItemKind kind;
    kind.general = r.U8();
    kind.detail = r.U16();
    kind.particular = r.U16();
    kind.level = r.U16();
    return kind;
}

// Whether the equipment entries after the view cache's bytes fit the
// message whole: each a part number and a complete update record. A
// message with a cut entry is applied in no part; what the entries say
// (parts out of range or named twice) ends the handling later, keeping the
// entries built before.
bool EquipEntriesFit(const uint8_t* message, uint32_t length, uint32_t at)
{
    while (at < length) {
        const uint32_t left = length - at;
        // Each entry needs its 4-byte part number plus at least the flags byte and the kind
        // record.
        if (left < 4 + kEquipEntryMinRecord)
            return false;
        // The flags byte sits right after the part number and decides how long the record claims
        // to be.
        const uint32_t recordLength = UpdateRecordLength(message[at + 4]);
        if (recordLength > left - 4)
            return false;
        // For example, an entry whose flags claim 40 bytes moves on by 44.
        at += 4 + recordLength;
    }
    return true;
}

bool IsLocalPlayer(uint32_t playerId)
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetID() == playerId;
}

} // namespace

SPlayerItemViewer::SPlayerItemViewer()
{
    // -1 marks a part with no viewed item.
    for (int32_t& entry : m_aEquip)
        entry = -1;
}

SPlayerItemViewer::~SPlayerItemViewer() { Clear(); }

void SPlayerItemViewer::Clear()
{
    // Clears the records, the pooled equipment and the armour-set monitor.
    for (Record& record : m_aRecords)
        FreeRecord(record);
    ReleaseEquipment();
    m_monitor.Clear();
}

// ---------------------------------------------------------------- view kinds

int32_t SPlayerItemViewer::NeededParts(int32_t kind)
{
    // The parts value sent with a request; IsViewValid gets it by pointer and may change it before
    // it is sent.
    switch (kind) {
    case kItemViewEquip:
        return 63;
    case kItemViewTeam:
        return 3;
    case kItemViewModel:
        return 2;
    default:
        return 0;
    }
}

int32_t SPlayerItemViewer::NpcSlot(int32_t kind, int32_t argument)
{
    switch (kind) {
    case kItemViewEquip:
        return 2;
    case kItemViewTeam:
        // Team arguments -3..6 map to slots 0..9; for example, argument 2 gives slot 5, and any
        // other argument gives 10, which callers refuse.
        return argument >= -3 && argument <= 6 ? argument + 3 : 10;
    case kItemViewModel:
        return 8;
    default:
        return 10;
    }
}

// ---------------------------------------------------------------- records

void SPlayerItemViewer::FreeRecord(Record& record)
{
    // Releases the items in the record item's slots; itemId 0 marks the record as free.
    SItemIndexList::ReleaseAll(record.item.slots);
    record.item.poolIndex = -1;
    record.item.id = 0;
    record.itemId = 0;
}

SPlayerItemViewer::Record* SPlayerItemViewer::FindRecord(uint32_t itemId)
{
    // The itemId != 0 test keeps free records from matching an id of 0.
    for (Record& record : m_aRecords)
        if (record.itemId != 0 && record.itemId == itemId)
            return &record;
    return nullptr;
}

SItem* SPlayerItemViewer::FindRecordItem(uint32_t itemId) const
{
    Record* record = const_cast<SPlayerItemViewer*>(this)->FindRecord(itemId);
    return record != nullptr ? &record->item : nullptr;
}

int32_t SPlayerItemViewer::CountRecords() const
{
    int32_t n = 0;
    for (const Record& record : m_aRecords)
        n += record.itemId != 0 ? 1 : 0;
    return n;
}

int32_t SPlayerItemViewer::CountPoolItems() const
{
    // Counts the filled slots of one item.
    const auto stones = [](const SItem& item) {
        int32_t n = 0;
        for (int32_t i = 0; i < item.GetSlotCount(); ++i)
            n += item.GetSlotItem(i) != nullptr ? 1 : 0;
        return n;
    };
    int32_t n = 0;
    for (const Record& record : m_aRecords)
        if (record.itemId != 0)
            n += stones(record.item);
    // Each live equipment item counts itself plus its stones; records count only their stones.
    for (int32_t entry : m_aEquip)
        if (const SItem* item = SGetLiveItem(entry))
            n += 1 + stones(*item);
    return n;
}

SPlayerItemViewer::Record* SPlayerItemViewer::TakeRecord()
{
    // A free record is used first.
    for (Record& record : m_aRecords)
        if (record.itemId == 0)
            return &record;
    // All in use: the least recently used one, the later on equal ages.
    // Ages are unsigned differences, right across the timer's wrap.
    const uint32_t now = plat::TickCount();
    Record* oldest = &m_aRecords[0];
    for (Record& record : m_aRecords)
        if (plat::TicksSince(now, record.stamp) >= plat::TicksSince(now, oldest->stamp))
            oldest = &record;
    FreeRecord(*oldest);
    return oldest;
}

void SPlayerItemViewer::DropStaleEntries()
{
    const uint32_t now = plat::TickCount();
    for (Record& record : m_aRecords)
        if (record.itemId != 0 && plat::TicksSince(now, record.stamp) > kStaleMs)
            FreeRecord(record);
}

// ---------------------------------------------------------------- single items

int32_t SPlayerItemViewer::ReqViewItem(uint32_t playerId, uint32_t itemId)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    // Own items come from the local item list with no request; an unknown own id raises nothing.
    if (playerId == me->GetID()) {
        if (SItem* own = me->GetItemList().SearchID(itemId))
            SRaiseLuaEvent("OnItemEvent", "RcvItemView", {ItemArg(own)});
        return 0;
    }
    if (itemId != 0) {
        // A cached answer refreshes the record's age so it is evicted later.
        if (Record* record = FindRecord(itemId)) {
            record->stamp = plat::TickCount();
            SRaiseLuaEvent("OnItemEvent", "RcvItemView", {ItemArg(&record->item)});
            return 0;
        }
    }
    SRpcMsg msg;
    if (msg.Begin("ViewItem") == 0 || msg.Args().PutUIntX2(playerId, itemId) == 0)
        return 0;
    return msg.Send();
}

void SPlayerItemViewer::ReqViewDefItem(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    SItem item;
    // A temporary item built from the description (pool index -1, id 0, count 1) is shown, and its
    // inlays are released before it goes out of scope.
    if (item.InitFromDesc(SItemKind{general, detail, particular, level}, -1, 0, 1))
        SRaiseLuaEvent("OnItemEvent", "RcvItemView", {ItemArg(&item)});
    item.ReleaseInlays();
}

void SPlayerItemViewer::OnItemView(const uint8_t* message, uint32_t length)
{
    if (message == nullptr || length < kItemViewHeadLen)
        return;
    // The whole record must be there before anything of it is applied.
    if (UpdateRecordLength(message[kItemViewRecordAt]) > length - kItemViewRecordAt)
        return;
    SLeReader r(message + 1, 4);
    const uint32_t itemId = r.U32();
    // A record already held for this id is kept, and the duplicate is ignored without an event.
    if (itemId != 0 && FindRecord(itemId) != nullptr)
        return;

    // May evict the oldest record when every record is in use.
    Record* record = TakeRecord();
    record->itemId = itemId;
    record->stamp = plat::TickCount();
    // The kind is set first, and the rest of the update record is then loaded over it.
    record->item.InitFromDesc(UpdateRecordKind(message + kItemViewRecordAt), -1, 0, 1);
    record->item.LoadFromUpdate(message + kItemViewRecordAt, length - kItemViewRecordAt);
    SRaiseLuaEvent("OnItemEvent", "RcvItemView", {ItemArg(&record->item)});
}

// ---------------------------------------------------------------- equipment

SItem* SPlayerItemViewer::GetEquipByPart(int32_t part) const
{
    if (part < 0 || part >= kEquipParts)
        return nullptr;
    return SGetLiveItem(m_aEquip[part]);
}

const SArmorSetState* SPlayerItemViewer::GetArmorsetState(int32_t setId) const
{
    // Set ids below 1 have no state.
    return setId >= 1 ? m_monitor.FindState(setId) : nullptr;
}

void SPlayerItemViewer::ReleaseEquipment()
{
    for (int32_t& entry : m_aEquip) {
        // Only live pool entries are released; every part is reset to -1 either way.
        if (SGetLiveItem(entry) != nullptr)
            SReleaseItem(entry);
        entry = -1;
    }
}

int32_t SPlayerItemViewer::ReqViewEquip(uint32_t playerId, int32_t kind, int32_t argument)
{
    // Only the plain equipment view of oneself is refused; team and model views of oneself go
    // ahead.
    if (SGetMe() == nullptr || (kind == kItemViewEquip && IsLocalPlayer(playerId)))
        return 0;
    if (kind < kItemViewEquip || kind > kItemViewModel || NpcSlot(kind, argument) > kHighestNpcSlot)
        return 0;
    uint32_t parts = static_cast<uint32_t>(NeededParts(kind));
    SClientViewUtilityMgr* cache = SGetViewUtilityMgr();
    // When the cache holds a valid view, it is applied without a request; otherwise the parts
    // value IsViewValid may have changed is the one sent.
    if (cache != nullptr && cache->IsViewValid(playerId, &parts)) {
        ApplyView(kind, argument, playerId);
        return 0;
    }
    SRpcMsg msg;
    if (msg.Begin("ViewEquip") == 0 || msg.Args().PutUInt(playerId) == 0 ||
        msg.Args().PutInt(static_cast<int32_t>(parts)) == 0 || msg.Args().PutInt2(kind, argument) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerItemViewer::ReqViewEquipByName(const char* name, uint32_t number, int32_t kind, int32_t argument)
{
    const SPlayer* me = SGetMe();
    if (name == nullptr || name[0] == '\0' || me == nullptr)
        return 0;
    // Refuses viewing one's own equipment by name.
    if (kind == kItemViewEquip && std::strcmp(name, me->GetName()) == 0)
        return 0;
    if (NpcSlot(kind, argument) > kHighestNpcSlot)
        return 0;
    uint32_t parts = static_cast<uint32_t>(NeededParts(kind));
    SClientViewUtilityMgr* cache = SGetViewUtilityMgr();
    // The name is looked up in the cache; 0 when the cache is missing or does not know the name.
    const uint32_t playerId = cache != nullptr ? cache->FindViewByName(name) : 0;
    if (cache != nullptr && cache->IsViewValid(playerId, &parts)) {
        ApplyView(kind, argument, playerId);
        return 0;
    }
    SRpcMsg msg;
    if (msg.Begin("ViewEquipN") == 0 || msg.Args().PutString(name) == 0 || msg.Args().PutUInt(number) == 0 ||
        msg.Args().PutInt(static_cast<int32_t>(parts)) == 0 || msg.Args().PutInt2(kind, argument) == 0)
        return 0;
    return msg.Send();
}

void SPlayerItemViewer::ApplyView(int32_t kind, int32_t argument, uint32_t playerId)
{
    const int32_t slot = NpcSlot(kind, argument);
    SClientViewUtilityMgr* cache = SGetViewUtilityMgr();
    if (cache == nullptr || slot > kHighestNpcSlot)
        return;
    // The cache applies the view to an NPC in the chosen slot, and that NPC is handed on to the
    // scripts.
    SNpc* npc = cache->ApplyView(playerId, slot);
    const SLuaUserArg npcArg{npc, "SNpc"};
    switch (kind) {
    case kItemViewEquip:
        SRaiseLuaEvent("OnItemEvent", "RcvEquipView", {npcArg, argument});
        break;
    case kItemViewTeam:
        SRaiseLuaEvent("OnItemEvent", "OnRecvTeamView", {npcArg, argument});
        break;
    case kItemViewModel:
        // The model view switches the NPC through the NPC set instead of raising a script event.
        if (SNpcSet* set = SGetNpcSet())
            set->SwitchRPByNpc(npc, argument);
        break;
    default:
        break;
    }
}

void SPlayerItemViewer::OnEquipView(const uint8_t* message, uint32_t length)
{
    if (message == nullptr || length < kEquipViewMinLen)
        return;
    SClientViewUtilityMgr* cache = SGetViewUtilityMgr();
    if (cache == nullptr)
        return;
    const uint8_t flags = message[12];
    // Checked whole first: a cut entry leaves the cache and the viewed
    // equipment as they were.
    const uint32_t viewBytes = SClientViewUtilityMgr::PacketLength(message, length);
    if (viewBytes == 0 || ((flags & kViewPartEquip) != 0 && !EquipEntriesFit(message, length, viewBytes)))
        return;
    // The cache stores its part and reports how many bytes it consumed; 0 or less ends the
    // handling.
    const int32_t used = cache->OnViewData(message, length);
    if (used <= 0)
        return;

    if ((flags & kViewPartEquip) != 0) {
        // The old equipment is released before any entry is built.
        ReleaseEquipment();
        uint32_t at = static_cast<uint32_t>(used);
        while (at < length) {
            SLeReader r(message + at, length - at);
            const int32_t part = r.I32();
            // A short entry, a part out of range or a part named twice ends the handling, keeping
            // the parts already built.
            if (!r.Ok() || part < 0 || part >= kEquipParts || r.Remaining() < kEquipEntryMinRecord ||
                SGetLiveItem(m_aEquip[part]) != nullptr)
                return;
            const uint8_t* record = message + at + 4;
            const uint32_t left = r.Remaining();
            // Takes a pool entry; if it cannot be initialised, the entry is freed and the part
            // left empty.
            const int32_t index = SAllocItem();
            SItem* item = SGetItem(index);
            if (item == nullptr || !item->InitFromDesc(UpdateRecordKind(record), index, SNextLocalItemId(), 1)) {
                if (index >= 0)
                    SFreeItemEntry(index);
                m_aEquip[part] = -1;
                return;
            }
            m_aEquip[part] = index;
            // The bytes the record used move the cursor to the next entry; 0 or less stops.
            const int32_t consumed = item->LoadFromUpdate(record, left);
            if (consumed <= 0)
                return;
            at += 4 + static_cast<uint32_t>(consumed);
        }
    }

    // Reached only when every entry was applied; any early return skips the monitor update and the
    // view event.
    m_monitor.OnEquipChanged(m_aEquip);
    // The header is the leading byte, the player id at 1..4, two skipped bytes, the kind byte at 7
    // and the argument at 8..11.
    SLeReader head(message, length);
    head.Skip(1);
    const uint32_t playerId = head.U32();
    head.Skip(2);
    const int32_t kind = head.U8();
    const int32_t argument = head.I32();
    ApplyView(kind, argument, playerId);
}

// ---------------------------------------------------------------- local player, world port

SPlayerItemViewer* SGetMyItemViewer()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetItemViewer() : nullptr;
}

namespace {

class SViewerWorldPort final : public IWorldItemsPort {
public:
    bool ReqViewEquip(uint32_t roleId, int32_t viewKind, int32_t handle) override
    {
        SPlayerItemViewer* viewer = SGetMyItemViewer();
        // True only when a request was sent, since cached and refused views return 0.
        return viewer != nullptr && viewer->ReqViewEquip(roleId, viewKind, handle) != 0;
    }
    bool ReqViewEquipByName(const char* name, int32_t viewKind, int32_t handle) override
    {
        SPlayerItemViewer* viewer = SGetMyItemViewer();
        // The name form sends number 0.
        return viewer != nullptr && viewer->ReqViewEquipByName(name, 0, viewKind, handle) != 0;
    }
};

} // namespace

IWorldItemsPort* SItemViewerWorldPort()
{
    // One port for the whole program, made on first use.
    static SViewerWorldPort port;
    return &port;
}
