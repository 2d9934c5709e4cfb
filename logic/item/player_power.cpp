/*
 * Holds the client's copy of a player's power state: rooms of position slots holding power ids, a
 * map from id to pooled power records, winger attributes, offer NPCs and an ex-store list of
 * template ids; it also holds a viewer of another player's equipped powers. The On* handlers check
 * the length of a server message and pass its fields to an Apply* method. That method changes
 * slots and records and raises Lua events in the OnPowerEvent table. The Req* methods run the
 * matching Check* first, show the error of a refused check, and otherwise send a request; the
 * state changes only when the server answers. Records come from SPowerRecordCreate and go back
 * through SPowerRecordFree with their Id zeroed, and Clear must run while the pool still exists.
 */
#include "item/player_power.h"

#include <algorithm>
#include <limits>

#include "base/le_reader.h"
#include "config/power_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/power.h"
#include "movie/movie_scene_mgr.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"

namespace {

constexpr const char* kEventTable = "OnPowerEvent";

// Clamps a 64-bit value into int32. For example, 3000000000 gives INT32_MAX, and the cost, energy
// and score results below pass through it.
int32_t Saturate(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The store room has its own capacity, and every other room has the equipment capacity. The
// constructor sizes the slot arrays from this once, so Capacity never changes afterwards.
int32_t RoomCapacity(int32_t room) { return room == kPowerStoreRoom ? kPowerStoreCapacity : kPowerEquipCapacity; }

bool IsRoom(int32_t room) { return room >= 0 && room < kPowerRoomCount; }

// Template row of template id t (row t - 1).
SCfgRow TemplateRow(int32_t templateId) { return SGetPowerTemplateRow(static_cast<int64_t>(templateId) - 1); }
// A missing config row has a null row pointer.
bool HasRow(const SCfgRow& row) { return row.row != nullptr; }
// The template's function flags are a bit set tested against the kPowerFunc bits. A template
// without a row reads through the same getter as every other.
int32_t TemplateFlags(int32_t templateId) { return SCfgRow::GetInt(kPowerTplFunctionFlag, TemplateRow(templateId)); }

void Send(const uint8_t* data, uint32_t length) { SSendPacket(data, length); }

// Each request starts with the power message type and the operation byte. SendOpU32 adds one
// little-endian 32-bit value, for 6 bytes in all.
void SendOp(uint8_t op) { const uint8_t m[2] = {kClientMsgPower, op}; Send(m, 2); }
void SendOpByte(uint8_t op, uint8_t b) { const uint8_t m[3] = {kClientMsgPower, op, b}; Send(m, 3); }
void SendOpU32(uint8_t op, uint32_t v)
{
    uint8_t m[6] = {kClientMsgPower, op};
    StoreLe32(m + 2, v);
    Send(m, 6);
}

} // namespace

// ==================================================================== life cycle

SPlayerPowerList::SPlayerPowerList()
{
    for (int32_t r = 0; r < kPowerRoomCount; ++r)
        m_rooms[static_cast<size_t>(r)].slots.assign(static_cast<size_t>(RoomCapacity(r)), 0);
}

// The records are not touched here: the player gives them back through
// Clear while the pool still exists.
SPlayerPowerList::~SPlayerPowerList() = default;

// Room 0 starts open to the store base size, room 1 to the configured unlocked count of grade 1,
// and every other room is closed with a valid size of 0. All slots are zeroed, but records in the
// map are not freed here.
void SPlayerPowerList::Reset(int32_t owner)
{
    m_owner = owner;
    for (SPowerRoom& room : m_rooms) {
        std::fill(room.slots.begin(), room.slots.end(), 0);
        room.base = room.valid = room.count = 0;
    }
    m_rooms[0].base = m_rooms[0].valid = kPowerStoreBaseSize;
    int32_t unlocked = SGetPowerCommonInt(1, kPowerGradeDefaultUnlockedNum);
    // A value of -1 from the config opens every equipment position. Any other value is cut to the
    // range 0 to capacity.
    if (unlocked == -1)
        unlocked = kPowerEquipCapacity;
    // A valid size beyond the slot array would open positions that have no slot.
    unlocked = std::clamp(unlocked, 0, kPowerEquipCapacity);
    m_rooms[1].base = m_rooms[1].valid = unlocked;

    m_attr.fill(0);
    // Attributes restart at winger level 1, with the model and the physical value read from grade
    // 1.
    m_attr[kWingerLevel] = 1;
    m_attr[kWingerModelType] = SGetPowerCommonInt(1, kPowerGradeWingModel);
    m_attr[kWingerPhysical] = SGetPowerCommonInt(1, kPowerGradeMaxPhysical);
    m_exStore.clear();
    ResetNpcs();
    m_cursor = 0;
    m_locks.clear();
}

// The NPCs form a chain: the first has id 1 and is open, and each later one takes the rouse id
// from the row of the one before it. Trace: id 1 reads row 0; if its rouse id is 3, the next NPC
// has id 3 and the one after that reads row 2. A missing row gives id 0.
void SPlayerPowerList::ResetNpcs()
{
    for (size_t i = 0; i < m_npcs.size(); ++i) {
        SPowerNpc& npc = m_npcs[i];
        if (i == 0) {
            npc.id = 1;
            npc.offerOpen = 1;
        } else {
            const SCfgRow row = SGetPowerNpcRow(static_cast<int64_t>(m_npcs[i - 1].id) - 1);
            npc.id = HasRow(row) ? SCfgRow::GetInt(kPowerNpcRouseId, row) : 0;
            npc.offerOpen = 0;
        }
        npc.value1 = 0;
        npc.value2 = 1;
        npc.value3 = 0;
    }
}

// Frees every record and empties the map without touching the slots, so slot ids must be zeroed
// afterwards, as Clear does.
void SPlayerPowerList::ReleaseAll()
{
    for (auto& [id, power] : m_powers) {
        power->Id = 0;
        SPowerRecordFree(power);
    }
    m_powers.clear();
}

// Slots and counts go to zero, but the valid sizes, attributes, NPCs and ex-store stay as they
// were.
void SPlayerPowerList::Clear()
{
    ReleaseAll();
    for (SPowerRoom& room : m_rooms) {
        std::fill(room.slots.begin(), room.slots.end(), 0);
        room.count = 0;
    }
    m_locks.clear();
}

bool SPlayerPowerList::OwnerValid() const { return SOwnerPlayer(m_owner) != nullptr; }

bool SPlayerPowerList::AffordGoods(int32_t goodsId, int32_t count) const
{
    SPlayer* player = SOwnerPlayer(m_owner);
    return player != nullptr && player->GetItemList().CanAffordPriceFixGoods(goodsId, count);
}

int32_t SPlayerPowerList::VoucherCount() const
{
    const SPlayer* player = SOwnerPlayer(m_owner);
    return player != nullptr ? player->GetAttr(kAttrVoucher) : 0;
}

uint64_t SPlayerPowerList::PlayerExp() const
{
    const SPlayer* player = SOwnerPlayer(m_owner);
    return player != nullptr ? player->GetExp() : 0;
}

// ==================================================================== queries

SPower* SPlayerPowerList::SearchID(uint32_t id) const
{
    // Id 0 marks an empty slot, so it never names a record.
    if (id == 0)
        return nullptr;
    const auto it = m_powers.find(id);
    return it != m_powers.end() ? it->second : nullptr;
}

// Returns 0 for a bad room, a negative position, or a position at or past the valid size or
// capacity, even when the slot array still holds an id there.
uint32_t SPlayerPowerList::IdAt(int32_t room, int32_t pos) const
{
    if (!IsRoom(room) || pos < 0)
        return 0;
    const SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    if (pos >= r.valid || pos >= r.Capacity())
        return 0;
    return r.slots[static_cast<size_t>(pos)];
}

SPower* SPlayerPowerList::FindPowerByPos(int32_t room, int32_t pos) const { return SearchID(IdAt(room, pos)); }

int32_t SPlayerPowerList::GetRoomValidSize(int32_t room) const
{
    return IsRoom(room) ? m_rooms[static_cast<size_t>(room)].valid : -1;
}

// The level's configured maximum plus the bonus attribute, summed in 64 bits. For example, 100
// plus 20 gives 120.
int32_t SPlayerPowerList::GetMaxEnergy() const
{
    return Saturate(static_cast<int64_t>(SGetPowerCommonInt(m_attr[kWingerLevel], kPowerGradeMaxPhysical)) +
                    m_attr[kWingerMaxPhysicalAdd]);
}

int32_t SPlayerPowerList::GetPowerSoarPhase() const
{
    // A negative sum reads as phase 0.
    const int64_t v =
        static_cast<int64_t>(SGetPowerCommonInt(m_attr[kWingerLevel], kPowerGradeSoarPhase)) + m_attr[kWingerSoarPhaseAdd];
    return v < 0 ? 0 : Saturate(v);
}

int32_t SPlayerPowerList::GetPowerAttrModulus(int32_t grade) const
{
    // Grades outside the section range give 100, and the config is not consulted.
    if (grade < kPowerSecGradeFirst || grade > kPowerSecGradeLast)
        return 100;
    return SGetPowerCommonInt(grade, kPowerGradeAttrCutParam);
}

// Returns 0 for a bad room, an open position or one past capacity. In the store every closed
// position up to pos is paid: with valid 10, pos 12 and a unit cost of 50, the cost is 50 × 3 =
// 150. Other rooms multiply the per-position exp cost by the room's grade parameter.
int32_t SPlayerPowerList::GetUnlockCost(int32_t room, int32_t pos) const
{
    if (!IsRoom(room))
        return 0;
    const SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    if (pos < r.valid || pos >= r.Capacity())
        return 0;
    if (room == kPowerStoreRoom) {
        // Opening a position pays for every closed position up to it.
        return Saturate(static_cast<int64_t>(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonBagUnlockCost)) *
                        (static_cast<int64_t>(pos) - r.valid + 1));
    }
    return Saturate(static_cast<int64_t>(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonExpCost0 + pos)) *
                    SGetPowerCommonInt(room, kPowerGradeUnlockExpcostParam));
}

int32_t SPlayerPowerList::GetOfferNpcCost(int32_t npc) const
{
    if (npc < 0 || npc >= kPowerNpcCount)
        return -1;
    // Offers are free while the offer count stays below the configured free count. After that, the
    // NPC row's voucher cost applies, or -1 when the row is missing.
    if (m_attr[kWingerOfferCnt] < SGetPowerCommonInt(kPowerSecCommon, kPowerCommonFreeCnt))
        return 0;
    const SCfgRow row = SGetPowerNpcRow(static_cast<int64_t>(m_npcs[static_cast<size_t>(npc)].id) - 1);
    return HasRow(row) ? SCfgRow::GetInt(kPowerNpcRouseVocherCost, row) : -1;
}

int32_t SPlayerPowerList::GetRouseNpcCost(int32_t npc) const
{
    if (npc < 0 || npc >= kPowerNpcCount)
        return -1;
    const SCfgRow row = SGetPowerNpcRow(static_cast<int64_t>(m_npcs[static_cast<size_t>(npc)].id) - 1);
    if (!HasRow(row))
        return -1;
    const int32_t rouse = m_attr[kWingerRouseCnt];
    // Computed as param × (rouses + 1) + ib cost and halved while rouses stay under the half-cut
    // count. Trace: param 10, 2 rouses and ib cost 5 give 35, which halves to 17 by integer
    // division.
    int64_t cost = static_cast<int64_t>(SCfgRow::GetInt(kPowerNpcRouseCostParam, row)) * (static_cast<int64_t>(rouse) + 1) +
                   SCfgRow::GetInt(kPowerNpcRouseIbCost, row);
    if (rouse < SGetPowerCommonInt(kPowerSecCommon, kPowerCommonHalfcutRouseCnt))
        cost /= 2;
    return Saturate(cost);
}

int32_t SPlayerPowerList::CanPowerNpcOffer(int32_t npc) const
{
    return npc >= 0 && npc < kPowerNpcCount ? m_npcs[static_cast<size_t>(npc)].offerOpen : 0;
}

int32_t SPlayerPowerList::GetPowerTotalScore() const
{
    int64_t sum = 0;
    // Room 0 is left out of the score; each open position of the other rooms adds the power's exp
    // plus its template's swallow exp. For example, a sum of 2000 with a parameter of 1500 gives
    // 3000.
    for (int32_t room = 1; room < kPowerRoomCount; ++room) {
        const SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
        for (int32_t pos = 0; pos < r.valid && pos < r.Capacity(); ++pos) {
            if (const SPower* p = SearchID(r.slots[static_cast<size_t>(pos)]))
                sum += static_cast<int64_t>(p->Exp) + SCfgRow::GetInt(kPowerTplSwallowExp, TemplateRow(p->TemplateId));
        }
    }
    // At most 24 terms of two 32-bit values: the product fits in 64 bits.
    return Saturate(sum * SGetPowerCommonInt(kPowerSecCommon, kPowerCommonScoreParam) / 1000);
}

const char* SPlayerPowerList::GetPowerNpcName(int32_t npc) const
{
    if (npc < 0 || npc >= kPowerNpcCount)
        return "";
    return SCfgRow::GetStr(kPowerNpcName, SGetPowerNpcRow(static_cast<int64_t>(m_npcs[static_cast<size_t>(npc)].id) - 1));
}

const char* SPlayerPowerList::GetPowerNpcTip(int32_t npc) const
{
    if (npc < 0 || npc >= kPowerNpcCount)
        return "";
    return SCfgRow::GetStr(kPowerNpcTips, SGetPowerNpcRow(static_cast<int64_t>(m_npcs[static_cast<size_t>(npc)].id) - 1));
}

int32_t SPlayerPowerList::GetPowerNpcRouseLimit(int32_t npc) const
{
    if (npc < 0 || npc >= kPowerNpcCount)
        return -1;
    return SCfgRow::GetInt(kPowerNpcRouseIbcntLimit,
                           SGetPowerNpcRow(static_cast<int64_t>(m_npcs[static_cast<size_t>(npc)].id) - 1));
}

// Begin and Next walk the ex-store by a shared cursor, returning template ids and 0 at the end.
// Next stops moving once the cursor is past the end, so further calls keep returning 0.
int32_t SPlayerPowerList::BeginExStoreIter()
{
    m_cursor = 0;
    return m_exStore.empty() ? 0 : m_exStore[0];
}

int32_t SPlayerPowerList::NextExStoreIter()
{
    if (m_cursor >= m_exStore.size())
        return 0;
    ++m_cursor;
    return m_cursor < m_exStore.size() ? m_exStore[m_cursor] : 0;
}

// ==================================================================== checks

bool SPlayerPowerList::CanPlace(int32_t room, int32_t pos, int32_t templateId) const
{
    // Room 0 and template 0 are never restricted. Otherwise the template's positive group values
    // are gathered, and a template with no group places anywhere.
    if (templateId == 0 || room < 1 || room >= kPowerRoomCount)
        return true;
    const SCfgRow row = TemplateRow(templateId);
    std::vector<int32_t> groups;
    for (int32_t g = 0; g < kPowerGroupCount; ++g) {
        const int32_t v = SCfgRow::GetInt(kPowerTplGroup0 + g, row);
        if (v > 0)
            groups.push_back(v);
    }
    if (groups.empty())
        return true;
    const SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    // A placement is refused when any other power at an open position in the room shares a
    // positive group. Template groups {3, 7} against a neighbour with {7} give false; pos itself
    // is skipped, so a swap partner does not block.
    for (int32_t p = 0; p < r.valid && p < r.Capacity(); ++p) {
        if (p == pos)
            continue;
        const SPower* other = SearchID(r.slots[static_cast<size_t>(p)]);
        if (other == nullptr)
            continue;
        const SCfgRow otherRow = TemplateRow(other->TemplateId);
        for (int32_t g = 0; g < kPowerGroupCount; ++g) {
            const int32_t v = SCfgRow::GetInt(kPowerTplGroup0 + g, otherRow);
            if (v > 0 && std::find(groups.begin(), groups.end(), v) != groups.end())
                return false;
        }
    }
    return true;
}

// The order of the tests decides which error the player sees. A destination with no free position
// is refused before pd is read, even when pd names a power to swap with, and pd -1 means any free
// position.
int32_t SPlayerPowerList::CheckMovePower(int32_t rs, int32_t ps, int32_t rd, int32_t pd) const
{
    if (!IsRoom(rs) || !IsRoom(rd) || ps < 0 || ps >= m_rooms[static_cast<size_t>(rs)].valid)
        return kPowerErrInvalid;
    const SPowerRoom& dest = m_rooms[static_cast<size_t>(rd)];
    if (dest.valid <= 0)
        return kPowerErrNoOpenPos;
    if (dest.count >= dest.valid)
        return kPowerErrNoPlace;
    if (pd != -1 && (pd < 0 || pd >= dest.valid))
        return kPowerErrInvalid;
    const SPower* moving = FindPowerByPos(rs, ps);
    if (moving == nullptr)
        return kPowerErrNotFound;
    const SPower* other = pd != -1 ? FindPowerByPos(rd, pd) : nullptr;
    // For a swap, both directions are checked: the moving power in the destination and the
    // displaced power back in the source.
    if (!CanPlace(rd, pd, moving->TemplateId) || (other != nullptr && !CanPlace(rs, ps, other->TemplateId)))
        return kPowerErrGroup;
    // A template without the equip flag may only go to room 0.
    if ((TemplateFlags(moving->TemplateId) & kPowerFuncCanEquip) == 0 && rd >= 1)
        return kPowerErrNoEquip;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckOfferNpc(int32_t npc) const
{
    // Checks run in a fixed order: a valid NPC, an open offer, a config row, enough vouchers, then
    // room in the ex-store. GetOfferNpcCost returns 0 while offers are free.
    if (!OwnerValid() || npc < 0 || npc >= kPowerNpcCount || m_npcs[static_cast<size_t>(npc)].id <= 0)
        return kPowerErrInvalid;
    const SPowerNpc& n = m_npcs[static_cast<size_t>(npc)];
    if (n.offerOpen == 0)
        return kPowerErrNpcNotOpen;
    if (!HasRow(SGetPowerNpcRow(static_cast<int64_t>(n.id) - 1)))
        return kPowerErrInvalid;
    if (VoucherCount() < GetOfferNpcCost(npc))
        return kPowerErrVoucher;
    if (GetExStorePowerCnt() >= kPowerExStoreMax)
        return kPowerErrNoPlace;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckRouseNpc(int32_t npc) const
{
    if (!OwnerValid() || npc < 0 || npc >= kPowerNpcCount || m_npcs[static_cast<size_t>(npc)].id <= 0)
        return kPowerErrInvalid;
    const SPowerNpc& n = m_npcs[static_cast<size_t>(npc)];
    if (n.offerOpen != 0)
        return kPowerErrNpcOpen;
    const SCfgRow row = SGetPowerNpcRow(static_cast<int64_t>(n.id) - 1);
    if (!HasRow(row))
        return kPowerErrInvalid;
    // Rousing applies only to a closed NPC, and the rouse count must stay under the limit in its
    // row. A cost of at least 1 is paid in the goods named by the common config.
    if (m_attr[kWingerRouseCnt] >= SCfgRow::GetInt(kPowerNpcRouseIbcntLimit, row))
        return kPowerErrRouseLimit;
    const int32_t cost = GetRouseNpcCost(npc);
    if (cost >= 1 && !AffordGoods(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonRouseCost), cost))
        return kPowerErrCost;
    if (GetExStorePowerCnt() >= kPowerExStoreMax)
        return kPowerErrNoPlace;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckPickUpPower(int32_t index) const
{
    if (index < 0 || index >= GetExStorePowerCnt())
        return kPowerErrInvalid;
    const SPowerRoom& store = m_rooms[kPowerStoreRoom];
    // Picking up needs one free open position in the store room and the pickup flag on the
    // ex-store template.
    if (store.valid - store.count < 1)
        return kPowerErrNoPlace;
    if ((TemplateFlags(m_exStore[static_cast<size_t>(index)]) & kPowerFuncCanPickup) == 0)
        return kPowerErrInvalid;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckSellPower(int32_t index) const
{
    if (index < 0 || index >= GetExStorePowerCnt())
        return kPowerErrInvalid;
    if ((TemplateFlags(m_exStore[static_cast<size_t>(index)]) & kPowerFuncCanSell) == 0)
        return kPowerErrNoSell;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckDevour(uint32_t first, uint32_t second) const
{
    if (!OwnerValid())
        return kPowerErrInvalid;
    const SPower* a = SearchID(first);
    const SPower* b = SearchID(second);
    if (a == nullptr || b == nullptr || !HasRow(TemplateRow(a->TemplateId)) || !HasRow(TemplateRow(b->TemplateId)))
        return kPowerErrNotFound;
    // Only the second power's template is tested for the devour flag; the first only has to exist
    // with a config row.
    if ((TemplateFlags(b->TemplateId) & kPowerFuncCanDevour) == 0)
        return kPowerErrNoDevour;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckBuyPower(int32_t shopRow) const
{
    if (!OwnerValid())
        return kPowerErrInvalid;
    const SCfgRow row = SGetPowerShopRow(shopRow);
    if (!HasRow(row) || SCfgRow::GetInt(kPowerShopTempId, row) == 0)
        return kPowerErrInvalid;
    // The shop price is compared against the winger's fragment count.
    if (SCfgRow::GetInt(kPowerShopPowerPrice, row) > m_attr[kWingerFragmentCnt])
        return kPowerErrFragment;
    if (GetExStorePowerCnt() >= kPowerExStoreMax)
        return kPowerErrNoPlace;
    return kPowerOk;
}

int32_t SPlayerPowerList::CheckUnlockPosition(int32_t room, int32_t pos) const
{
    if (!OwnerValid() || !IsRoom(room))
        return kPowerErrInvalid;
    const SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    if (pos < r.valid)
        return kPowerErrPosOpen;
    if (pos >= r.Capacity())
        return kPowerErrInvalid;
    // An equipment room opens only when the winger level reaches its number. For example, level 2
    // may unlock in rooms 1 and 2 but not in room 3.
    if (room >= 1 && room > m_attr[kWingerLevel])
        return kPowerErrInvalid;
    const int32_t cost = GetUnlockCost(room, pos);
    // Store positions are paid in goods, and other rooms are paid in player exp, compared as
    // unsigned 64-bit.
    if (room == kPowerStoreRoom) {
        if (cost > 0 && !AffordGoods(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonUnlockCost), cost))
            return kPowerErrCost;
    } else if (cost > 0 && PlayerExp() < static_cast<uint64_t>(cost)) {
        return kPowerErrExp;
    }
    return kPowerOk;
}

void SPlayerPowerList::ShowError(int32_t code) const { SSysMessageId(SGetPowerErrorMsgId(code), 0); }

namespace {

// Shows the message of a failed check; true when it failed.
bool Refused(const SPlayerPowerList& list, int32_t code)
{
    if (code != kPowerOk)
        list.ShowError(code);
    return code != kPowerOk;
}

} // namespace

// ==================================================================== requests

void SPlayerPowerList::ReqRmvPower(uint32_t id)
{
    // The only local check is that the id names a known record.
    if (SearchID(id) == nullptr) {
        ShowError(kPowerErrInvalid);
        return;
    }
    SendOpU32(kPowerReqRmv, id);
}

void SPlayerPowerList::ReqMovePower(int32_t rs, int32_t ps, int32_t rd, int32_t pd)
{
    // Rooms and positions are sent as single bytes, so a value of 256 or more would be sent as its
    // low byte.
    if (Refused(*this, CheckMovePower(rs, ps, rd, pd)))
        return;
    // -1 (any free position) goes out as 255.
    const uint8_t m[6] = {kClientMsgPower,          kPowerReqMove,
                          static_cast<uint8_t>(rs), static_cast<uint8_t>(ps),
                          static_cast<uint8_t>(rd), static_cast<uint8_t>(pd)};
    Send(m, sizeof m);
}

void SPlayerPowerList::ReqOfferNpc(int32_t npc)
{
    if (!Refused(*this, CheckOfferNpc(npc)))
        SendOpByte(kPowerReqOfferNpc, static_cast<uint8_t>(npc));
}

void SPlayerPowerList::ReqRouseNpc(int32_t npc)
{
    if (!Refused(*this, CheckRouseNpc(npc)))
        SendOpByte(kPowerReqRouseNpc, static_cast<uint8_t>(npc));
}

void SPlayerPowerList::ReqPickUpPower(int32_t index)
{
    if (!Refused(*this, CheckPickUpPower(index)))
        SendOpByte(kPowerReqPickUp, static_cast<uint8_t>(index));
}

void SPlayerPowerList::ReqSellPower(int32_t index)
{
    if (!Refused(*this, CheckSellPower(index)))
        SendOpByte(kPowerReqSell, static_cast<uint8_t>(index));
}

void SPlayerPowerList::ReqDevour(uint32_t first, uint32_t second)
{
    if (Refused(*this, CheckDevour(first, second)))
        return;
    // Two header bytes followed by both ids as little-endian 32-bit values, for 10 bytes.
    uint8_t m[10] = {kClientMsgPower, kPowerReqDevour};
    StoreLe32(m + 2, first);
    StoreLe32(m + 6, second);
    Send(m, sizeof m);
}

void SPlayerPowerList::ReqBuyPower(int32_t shopRow)
{
    if (!Refused(*this, CheckBuyPower(shopRow)))
        SendOpU32(kPowerReqBuy, static_cast<uint32_t>(shopRow));
}

void SPlayerPowerList::ReqUnlockPosition(int32_t room, int32_t pos)
{
    if (Refused(*this, CheckUnlockPosition(room, pos)))
        return;
    const uint8_t m[4] = {kClientMsgPower, kPowerReqUnlockPos, static_cast<uint8_t>(room), static_cast<uint8_t>(pos)};
    Send(m, sizeof m);
}

void SPlayerPowerList::ReqAllDevour(int32_t room)
{
    // The room is used only for the count test and is not part of the message. The room must hold
    // at least 2 powers more than the lock set: 5 powers with 3 locks passes, 5 with 4 does not.
    if (!IsRoom(room))
        return;
    // Signed: a lock set larger than the room's count must not wrap into a
    // large difference. The count byte holds at most 255 ids.
    const int64_t locked = static_cast<int64_t>(m_locks.size());
    if (static_cast<int64_t>(m_rooms[static_cast<size_t>(room)].count) - locked < 2 || locked > kPowerAllDevourMaxIds)
        return;
    // The message is sized at 3 bytes plus 4 per locked id and carries the lock count in one byte,
    // followed by each id.
    std::vector<uint8_t> m(3 + 4 * m_locks.size());
    m[0] = kClientMsgPower;
    m[1] = kPowerReqAllDevour;
    m[2] = static_cast<uint8_t>(locked);
    size_t at = 3;
    for (int32_t id : m_locks) {
        StoreLe32(m.data() + at, static_cast<uint32_t>(id));
        at += 4;
    }
    Send(m.data(), static_cast<uint32_t>(m.size()));
}

void SPlayerPowerList::ReqAllOffer()
{
    if (!OwnerValid())
        return;
    // The voucher test uses the cost of NPC 0 only.
    if (VoucherCount() < GetOfferNpcCost(0)) {
        ShowError(kPowerErrVoucher);
        return;
    }
    if (GetExStorePowerCnt() >= kPowerExStoreMax) {
        ShowError(kPowerErrNoPlace);
        return;
    }
    SendOp(kPowerReqAllOffer);
}

void SPlayerPowerList::ReqAllPickUp()
{
    if (!m_exStore.empty())
        SendOp(kPowerReqAllPickUp);
}

void SPlayerPowerList::ReqAllSell()
{
    if (!m_exStore.empty())
        SendOp(kPowerReqAllSell);
}

// Locking only records the id locally and sends nothing. The set travels with the next
// ReqAllDevour and is emptied by Reset and Clear.
void SPlayerPowerList::ReqLockPower(int32_t id, int32_t /*ignored*/) { m_locks.insert(id); }

void SPlayerPowerList::ReqChangeWingVisible(int32_t visible)
{
    // A request is sent only when the wanted visibility differs from the current attribute.
    if (visible != m_attr[kWingerModelVisible])
        SendOpByte(kPowerReqWingVisible, static_cast<uint8_t>(visible));
}

void SPlayerPowerList::PlayDeathMove()
{
    if (!OwnerValid())
        return;
    const SNpc* avatar = SGetMyNpc();
    SMovieSceneMgr* movie = SGetMovieSceneMgr();
    if (avatar == nullptr || movie == nullptr)
        return;
    // The movie is played at the local avatar's position and heading, and playback then starts.
    movie->Play(kPowerDeathMovie, 1, avatar->m_pos, 0, 0, avatar->m_nHeading, 1, 0, 0, 1, 1, 0, 0, 1);
    movie->BeginPlay(0);
}

// ==================================================================== records and slots

SPower* SPlayerPowerList::AddRecord(uint32_t id, int32_t templateId)
{
    // Id 0 skips the duplicate test, and the record's id then comes from SPowerRecordCreate. A
    // record whose template has no row is never created.
    if (!HasRow(TemplateRow(templateId)))
        return nullptr;
    if (id != 0 && m_powers.count(id) != 0)
        return nullptr;
    SPower* power = SPowerRecordCreate(id, templateId);
    if (power == nullptr)
        return nullptr;
    if (!m_powers.emplace(power->Id, power).second) {
        // A client-made id that the map already holds.
        power->Id = 0;
        SPowerRecordFree(power);
        return nullptr;
    }
    return power;
}

bool SPlayerPowerList::TakeOut(int32_t room, int32_t pos)
{
    // Only an occupied, open position can be emptied, so the room count never drops for an empty
    // slot.
    if (IdAt(room, pos) == 0)
        return false;
    SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    r.slots[static_cast<size_t>(pos)] = 0;
    --r.count;
    return true;
}

bool SPlayerPowerList::PutIn(int32_t room, int32_t pos, uint32_t id)
{
    // Only an open, empty position takes an id, and id 0 is refused so it cannot be counted.
    if (!IsRoom(room) || pos < 0 || id == 0)
        return false;
    SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    if (pos >= r.valid || pos >= r.Capacity() || r.slots[static_cast<size_t>(pos)] != 0)
        return false;
    r.slots[static_cast<size_t>(pos)] = id;
    ++r.count;
    return true;
}

uint32_t SPlayerPowerList::PlaceNewPower(int32_t templateId, int32_t room, int32_t pos, uint32_t id)
{
    if (!OwnerValid() || templateId == 0 || !IsRoom(room) || pos < 0)
        return 0;
    const SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    // Returns the new id, or 0 when the owner, template, position, group check or record creation
    // fails. The slot is filled only after the record exists in the map.
    if (pos >= r.valid || pos >= r.Capacity() || r.count > r.valid || !CanPlace(room, pos, templateId) ||
        r.slots[static_cast<size_t>(pos)] != 0)
        return 0;
    SPower* power = AddRecord(id, templateId);
    if (power == nullptr)
        return 0;
    PutIn(room, pos, power->Id);
    power->Room = room;
    power->Pos = pos;
    return power->Id;
}

void SPlayerPowerList::RemoveRecord(SPower* power)
{
    const uint32_t id = power->Id;
    m_powers.erase(id);
    // The record's place can be rewritten by the server without moving the
    // slot, so the slot is cleared only where it holds this id: another
    // power's slot stays and the room's count stays true.
    if (IdAt(power->Room, power->Pos) == id) {
        TakeOut(power->Room, power->Pos);
    } else {
        for (int32_t room = 0; room < kPowerRoomCount; ++room) {
            SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
            for (size_t p = 0; p < r.slots.size(); ++p) {
                if (r.slots[p] == id) {
                    r.slots[p] = 0;
                    --r.count;
                }
            }
        }
    }
    power->Id = 0;
    SPowerRecordFree(power);
}

void SPlayerPowerList::ApplyMove(int32_t rs, int32_t ps, int32_t rd, int32_t pd)
{
    const uint32_t a = IdAt(rs, ps);
    const uint32_t b = IdAt(rd, pd);
    SPower* pa = SearchID(a);
    if (pa == nullptr)
        return;
    SPower* pb = nullptr;
    if (b != 0) {
        pb = SearchID(b);
        if (pb == nullptr)
            return;
    }
    // Both rooms are copied whole, slots included, so a failed put restores every slot and count.
    // When rs equals rd, the second copy is the same room and restoring it is harmless.
    const SPowerRoom saved[2] = {m_rooms[static_cast<size_t>(rs)], m_rooms[static_cast<size_t>(rd)]};
    auto restore = [&] {
        m_rooms[static_cast<size_t>(rs)] = saved[0];
        m_rooms[static_cast<size_t>(rd)] = saved[1];
    };
    TakeOut(rs, ps);
    if (b != 0)
        TakeOut(rd, pd);
    if (!PutIn(rd, pd, a) || (b != 0 && !PutIn(rs, ps, b))) {
        restore();
        return;
    }
    pa->Room = rd;
    pa->Pos = pd;
    if (pb != nullptr) {
        pb->Room = rs;
        pb->Pos = ps;
    }
    // One event is raised for each side. The source event carries b, which is 0 when the source
    // position is left empty.
    SRaiseLuaEvent(kEventTable, "OnPowerRoomChange", {rs, ps, b});
    SRaiseLuaEvent(kEventTable, "OnPowerRoomChange", {rd, pd, a});
}

// ==================================================================== server operations

void SPlayerPowerList::ApplyPowerSet(int32_t room, int32_t pos, int32_t level, uint32_t id, int32_t templateId,
                                  int32_t exp)
{
    if (!OwnerValid() || !IsRoom(room) || pos >= m_rooms[static_cast<size_t>(room)].valid || id == 0)
        return;
    // An unknown id is first placed as a new power and must come back with that same id. A known
    // id only updates its level and exp and is not moved, yet the event still names the room and
    // position given.
    if (SearchID(id) == nullptr && PlaceNewPower(templateId, room, pos, id) != id)
        return;
    SPower* power = SearchID(id);
    if (power == nullptr)
        return;
    power->Exp = exp;
    power->Level = level;
    SRaiseLuaEvent(kEventTable, "OnPowerRoomChange", {room, pos, id});
}

void SPlayerPowerList::ApplyPowerRemoved(uint32_t id)
{
    if (!OwnerValid())
        return;
    SPower* power = SearchID(id);
    if (power == nullptr)
        return;
    // The place is read before RemoveRecord frees the record.
    const int32_t room = power->Room;
    const int32_t pos = power->Pos;
    RemoveRecord(power);
    SRaiseLuaEvent(kEventTable, "OnPowerRoomChange", {room, pos});
}

void SPlayerPowerList::ApplyPowerMoved(int32_t rs, int32_t ps, int32_t rd, int32_t pd)
{
    if (!OwnerValid() || FindPowerByPos(rs, ps) == nullptr || !IsRoom(rs) || !IsRoom(rd))
        return;
    ApplyMove(rs, ps, rd, pd);
}

void SPlayerPowerList::ApplyFieldSet(int32_t field, uint32_t id, int32_t value)
{
    if (!OwnerValid() || field < 0 || field > 3)
        return;
    SPower* power = SearchID(id);
    if (power == nullptr)
        return;
    // Writing Room or Pos changes only the record and not the slots. RemoveRecord therefore
    // searches every room when the two disagree.
    switch (field) {
    case 0: power->Level = value; break;
    case 1: power->Exp = value; break;
    case 2: power->Room = value; break;
    default: power->Pos = value; break;
    }
}

void SPlayerPowerList::ApplyWingerAttr(int32_t index, int32_t value)
{
    // The event is raised only when the value actually changes.
    if (!OwnerValid() || index < 0 || index >= kWingerAttrCount || m_attr[static_cast<size_t>(index)] == value)
        return;
    m_attr[static_cast<size_t>(index)] = value;
    SRaiseLuaEvent(kEventTable, "OnWingerAttrChange", {index});
}

void SPlayerPowerList::ApplyRoomSize(int32_t lastPos, int32_t room)
{
    if (!OwnerValid() || !IsRoom(room))
        return;
    SPowerRoom& r = m_rooms[static_cast<size_t>(room)];
    const int32_t v = r.valid;
    // The valid size can only grow or stay the same: it never drops below its current value or the
    // base, and never passes capacity. Trace: valid 6 and lastPos 7 give valid 8 and an event
    // delta of 2.
    if (v > lastPos + 1 || lastPos >= r.Capacity() || lastPos + 1 < r.base)
        return;
    r.valid = lastPos + 1;
    SRaiseLuaEvent(kEventTable, "OnRoomSizeChange", {room, lastPos + 1 - v});
}

void SPlayerPowerList::ApplyNpcCanOffer(int32_t flag, int32_t npc)
{
    if (!OwnerValid() || npc < 0 || npc >= kPowerNpcCount)
        return;
    SPowerNpc& n = m_npcs[static_cast<size_t>(npc)];
    if (n.offerOpen == flag)
        return;
    n.offerOpen = flag;
    // Opening an NPC clears value3, and closing it clears value1.
    if (flag != 0)
        n.value3 = 0;
    else
        n.value1 = 0;
    SRaiseLuaEvent(kEventTable, "OnNpcCanOffer", {npc});
}

void SPlayerPowerList::ApplyExStoreAdd(int32_t templateId)
{
    if (!OwnerValid() || templateId == 0 || GetExStorePowerCnt() >= kPowerExStoreMax)
        return;
    m_exStore.push_back(templateId);
    SRaiseLuaEvent(kEventTable, "OnAddToExStore", {templateId});
}

void SPlayerPowerList::ApplyExStoreRemove(int32_t index)
{
    if (!OwnerValid() || index < 0 || index >= GetExStorePowerCnt())
        return;
    m_exStore.erase(m_exStore.begin() + index);
    SRaiseLuaEvent(kEventTable, "OnPowerRmvEx", {index});
}

// ==================================================================== message 142

bool SPlayerPowerList::OnPowerSet(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(3);
    const int32_t room = in.U8();
    const int32_t pos = in.U8();
    const int32_t level = in.U8();
    const uint32_t id = in.U32();
    const int32_t templateId = in.I32();
    const int32_t exp = in.I32();
    // Each handler skips its header, reads fixed fields through the bounds-checked reader, and
    // applies them only when every read stayed inside the message. A short message returns false
    // with nothing changed.
    if (!in.Ok())
        return false;
    ApplyPowerSet(room, pos, level, id, templateId, exp);
    return true;
}

bool SPlayerPowerList::OnPowerRemoved(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const uint32_t id = in.U32();
    if (!in.Ok())
        return false;
    ApplyPowerRemoved(id);
    return true;
}

bool SPlayerPowerList::OnPowerMoved(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t rs = in.U8();
    const int32_t ps = in.U8();
    const int32_t rd = in.U8();
    const int32_t pd = in.U8();
    if (!in.Ok())
        return false;
    ApplyPowerMoved(rs, ps, rd, pd);
    return true;
}

bool SPlayerPowerList::OnPowerFieldSet(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t field = in.U8();
    const uint32_t id = in.U32();
    const int32_t value = in.I32();
    if (!in.Ok())
        return false;
    ApplyFieldSet(field, id, value);
    return true;
}

bool SPlayerPowerList::OnWingerAttrSet(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t index = in.U8();
    const int32_t value = in.I32();
    if (!in.Ok())
        return false;
    ApplyWingerAttr(index, value);
    return true;
}

bool SPlayerPowerList::OnRoomSizeSet(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t room = in.U8();
    const int32_t lastPos = in.U8();
    if (!in.Ok())
        return false;
    ApplyRoomSize(lastPos, room);
    return true;
}

bool SPlayerPowerList::OnNpcCanOfferSet(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t npc = in.U8();
    const int32_t flag = in.U8();
    const int32_t value1 = in.U8();
    if (!in.Ok())
        return false;
    // An out-of-range NPC, or a message arriving without an owner, is consumed without effect.
    // value1 is written after ApplyNpcCanOffer, so the server's value replaces the one the flag
    // change cleared.
    if (npc >= kPowerNpcCount || !OwnerValid())
        return true;
    ApplyNpcCanOffer(flag, npc);
    m_npcs[static_cast<size_t>(npc)].value1 = value1;
    return true;
}

bool SPlayerPowerList::OnExStoreAdd(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t templateId = in.I32();
    if (!in.Ok())
        return false;
    ApplyExStoreAdd(templateId);
    return true;
}

bool SPlayerPowerList::OnExStoreRemove(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(2);
    const int32_t index = in.U8();
    if (!in.Ok())
        return false;
    ApplyExStoreRemove(index);
    return true;
}

bool SPlayerPowerList::OnSync(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 2)
        return false;
    if (len == 2)
        return true;  // an empty full state: nothing to apply
    if (len < kPowerSyncHeadLen)
        return false;
    // The whole state must be there before anything of it is applied.
    const uint64_t e = msg[3];
    const uint64_t n = msg[4];
    // Byte 3 counts the ex-store ids and byte 4 counts the power entries. With 2 ids and 3
    // entries, the message must hold the head plus 8 bytes plus three entry lengths.
    if (kPowerSyncHeadLen + 4 * e + kPowerEntryLen * n > len)
        return false;
    // Without an owner the message still counts as handled, and nothing is applied.
    if (OwnerValid())
        ApplySync(msg, len);
    return true;
}

void SPlayerPowerList::ApplySync(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    in.Skip(3);
    const uint32_t e = in.U8();
    const uint32_t n = in.U8();
    const int32_t wingerLevel = in.U8();
    const int32_t visible = in.U8();
    const int32_t enable = in.U8();
    uint8_t open[kPowerRoomCount] = {};
    in.Bytes(open, sizeof open);
    uint8_t npcs[kPowerNpcCount][4] = {};
    in.Bytes(npcs, sizeof npcs);
    const int32_t physical = in.I32();
    const int32_t fragments = in.I32();
    const int32_t offers = in.I32();
    const int32_t rouses = in.I32();
    // Four bytes of the head are not used here.
    in.Skip(4);

    m_attr[kWingerFragmentCnt] = fragments;
    m_attr[kWingerOfferCnt] = offers;
    m_attr[kWingerRouseCnt] = rouses;
    m_attr[kWingerLevel] = wingerLevel;
    m_attr[kWingerModelVisible] = visible;
    m_attr[kWingerSystemEnable] = enable;
    m_attr[kWingerModelType] = SGetPowerCommonInt(wingerLevel, kPowerGradeWingModel);
    const int32_t maxEnergy = GetMaxEnergy();
    // Physical energy is capped at the maximum computed from the new level.
    m_attr[kWingerPhysical] = physical > maxEnergy ? maxEnergy : physical;
    for (int32_t r = 0; r < kPowerRoomCount; ++r) {
        SPowerRoom& room = m_rooms[static_cast<size_t>(r)];
        // An open size larger than the room's capacity is ignored, and that room keeps its
        // previous valid size.
        if (open[r] <= room.Capacity())
            room.valid = open[r];
    }
    for (int32_t i = 0; i < kPowerNpcCount; ++i) {
        SPowerNpc& npc = m_npcs[static_cast<size_t>(i)];
        npc.offerOpen = npcs[i][0];
        npc.value1 = npcs[i][1];
        npc.value2 = npcs[i][2];
        npc.value3 = npcs[i][3];
    }
    // The full state replaces the ex-store; it never holds more than 16.
    m_exStore.clear();
    for (uint32_t i = 0; i < e; ++i) {
        const int32_t templateId = in.I32();
        if (m_exStore.size() < static_cast<size_t>(kPowerExStoreMax))
            m_exStore.push_back(templateId);
    }
    m_cursor = 0;
    // Slots are not emptied first. An id already known fails to place but is still found and
    // updated. An unknown id that fails to place ends the sync, and the later entries are dropped.
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t room = in.U8();
        const int32_t pos = in.U8();
        const int32_t level = in.U8();
        const uint32_t id = in.U32();
        const int32_t templateId = in.I32();
        const int32_t exp = in.I32();
        PlaceNewPower(templateId, room, pos, id);
        SPower* power = SearchID(id);
        if (power == nullptr)
            return;
        power->Level = level;
        power->Exp = exp;
    }
}

// ==================================================================== viewer

SPlayerPowerViewer::~SPlayerPowerViewer() = default;

// Only the owner slot is set; records from an earlier view stay until Clear or the next view.
void SPlayerPowerViewer::Reset(int32_t owner) { m_owner = owner; }

void SPlayerPowerViewer::ReleaseRecords()
{
    for (SPower*& slot : m_slots) {
        if (slot != nullptr) {
            slot->Id = 0;
            SPowerRecordFree(slot);
            slot = nullptr;
        }
    }
}

void SPlayerPowerViewer::Clear() { ReleaseRecords(); }

int32_t SPlayerPowerViewer::RecordCount() const
{
    return static_cast<int32_t>(std::count_if(m_slots.begin(), m_slots.end(), [](const SPower* p) { return p != nullptr; }));
}

int32_t SPlayerPowerViewer::GetRoomValidSize(int32_t room) const
{
    return IsRoom(room) ? m_open[static_cast<size_t>(room)] : -1;
}

SPower* SPlayerPowerViewer::FindPowerByPos(int32_t room, int32_t pos) const
{
    // Only equipment rooms are kept, each in a block of equipment capacity. Room 2, position 3
    // sits at slot capacity + 3.
    if (room < 1 || room >= kPowerRoomCount || pos < 0 || pos >= kPowerEquipCapacity ||
        pos >= m_open[static_cast<size_t>(room)])
        return nullptr;
    return m_slots[static_cast<size_t>((room - 1) * kPowerEquipCapacity + pos)];
}

bool SPlayerPowerViewer::OnEquipView(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < kPowerViewHeadLen)
        return false;
    SLeReader in(msg, len);
    in.Skip(2);
    const uint32_t viewed = in.U32();
    const int32_t soar = in.U8();
    const int32_t wingLevel = in.U8();
    const int32_t wingModel = in.U8();
    const uint32_t count = in.U8();
    const int32_t cur = in.I32();
    const int32_t max = in.I32();
    const int32_t fragments = in.I32();
    const int32_t score = in.I32();
    uint8_t open[kPowerRoomCount] = {};
    in.Bytes(open, sizeof open);
    // The entries the count names must all be there.
    if (!in.Ok() || kPowerViewHeadLen + static_cast<uint64_t>(kPowerEntryLen) * count > len)
        return false;

    ReleaseRecords();
    m_viewedId = viewed;
    m_soarPhase = soar;
    m_wingLevel = wingLevel;
    m_wingModel = wingModel;
    m_curPhysical = cur;
    m_maxPhysical = max;
    m_fragmentCnt = fragments;
    m_score = score;
    std::copy(std::begin(open), std::end(open), m_open.begin());
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t room = in.U8();
        const int32_t pos = in.U8();
        const int32_t level = in.U8();
        const uint32_t id = in.U32();
        const int32_t templateId = in.I32();
        const int32_t exp = in.I32();
        const int32_t slot = (room - 1) * kPowerEquipCapacity + pos;
        // An entry mapping past the view's slots ends parsing. Records placed so far stay, but
        // OnPowerEquipView is not raised.
        if (slot >= kPowerViewSlots)
            return true;  // ends here, without the event
        // Entries in room 0, at closed positions, or with id or template 0 are skipped one by one.
        if (room < 1 || room >= kPowerRoomCount || pos >= kPowerEquipCapacity || pos >= m_open[static_cast<size_t>(room)] ||
            id == 0 || templateId == 0)
            continue;
        SPower*& held = m_slots[static_cast<size_t>(slot)];
        if (held != nullptr) {
            // A second entry for the same place replaces the first.
            held->Id = 0;
            SPowerRecordFree(held);
            held = nullptr;
        }
        SPower* power = SPowerRecordCreate(id, templateId);
        // A failed creation also ends parsing without the event.
        if (power == nullptr)
            return true;
        power->Level = level;
        power->Exp = exp;
        power->Room = room;
        power->Pos = pos;
        held = power;
    }
    SRaiseLuaEvent(kEventTable, "OnPowerEquipView");
    return true;
}
