// The item records the server and the client exchange: the net record, the
// inlay record, the update record, the add record, the field update and the
// attribute results. Every layout is read byte by byte within the length
// given.
#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/item.h"
#include "item/item_inlay.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"

using namespace itemimpl;

namespace {

// 10 batches of {uint8 percent, uint16 id}.
void LoadPackedBatches(const uint8_t* p, SItemBatch (&out)[kItemBatchCount])
{
    // Each batch takes 3 bytes. Batch 2, for example, has its percent at byte 6 and its id at
    // bytes 7..8.
    for (int32_t b = 0; b < kItemBatchCount; ++b) {
        out[b].percent = p[3 * b];
        out[b].id = LoadLe16(p + 3 * b + 1);
    }
}

// The kind record of an inlay record.
SItemKind InlayKind(const uint8_t* rec)
{
    // The kind is read with general at byte 0, detail at 1..2, particular at 3..4 and level at
    // 5..6.
    return {rec[0], LoadLe16(rec + 1), LoadLe16(rec + 3), LoadLe16(rec + 5)};
}

// A record whose kind reads as not set stands for an empty inlay slot.
bool IsEmptyInlay(const uint8_t* rec) { return !SKindRecordIsSet(InlayKind(rec)); }

// The number of slots an item may open, never negative.
int32_t SlotsToOpen(int32_t wanted, int32_t maxSlots) { return std::max(0, std::min(wanted, maxSlots)); }

} // namespace

// ---------------------------------------------------------------- net record

bool SItem::LoadFromNetData(const uint8_t* r, uint32_t length)
{
    // A short or null record is refused before any field changes.
    if (r == nullptr || length < kItemNetRecordLen)
        return false;
    // The kind sits at bytes 2..8. SaveToNetData writes bytes 0 and 1 as 2 and 0.
    kind = {r[2], LoadLe16(r + 3), LoadLe16(r + 5), LoadLe16(r + 7)};

    // The durability is checked against the maximum held before this
    // record's maximum applies.
    const int32_t durability = static_cast<int32_t>(LoadLe32(r + 96));
    // With a held maximum of 100, a record carrying durability 120 and maximum 150 leaves the
    // durability as it was but sets the maximum to 150.
    if (durability >= 0 && durability <= fields[kItemFldMaxDurability])
        fields[kItemFldDurability] = durability;
    const int32_t maxDurability = static_cast<int32_t>(LoadLe32(r + 100));
    // A negative maximum keeps the one already held.
    if (maxDurability >= 0)
        fields[kItemFldMaxDurability] = maxDurability;

    // The count is 16 bits in this record, so it is at most 65535.
    fields[kItemFldCount] = LoadLe16(r + 104);
    fields[kItemFldBind] = r[106];
    // A colour byte above 5 keeps the current colour.
    if (r[9] <= 5)
        colour = r[9];
    fields[kItemFldExpiry] = static_cast<int32_t>(LoadLe32(r + 10));
    fields[kItemFldFlags] = static_cast<int32_t>(LoadLe32(r + 107));
    // The unbind count sits at 469, past the content area, so packed items read it too.
    fields[kItemFldUnbindCount] = static_cast<int32_t>(LoadLe32(r + 469));
    fields[kItemFldUsesLeft] = static_cast<int32_t>(LoadLe32(r + 115));
    fields[kItemFldPotency] = static_cast<int32_t>(LoadLe32(r + 119));
    fields[kItemFldSellPrice] = static_cast<int32_t>(LoadLe32(r + 130));

    // A packed item returns after parsing its text. Its slots, upgrade gains, batches and inlays
    // are not read from this record.
    if ((fields[kItemFldFlags] & kItemFlagPacked) != 0) {
        // The content text takes the place of the fields from 134 on, up to
        // the unbind count: a text without its NUL ends there.
        char text[kItemNetContentEnd - kItemNetContentAt] = {};
        const uint8_t* at = r + kItemNetContentAt;
        // The length is bounded by the buffer size minus one, so the copy always leaves room for
        // the terminating NUL.
        const size_t n = strnlen(reinterpret_cast<const char*>(at), sizeof text - 1);
        std::memcpy(text, at, n);
        text[n] = '\0';
        ParseRepackagedContent(text);
        CalcLevelRequirement();
        return true;
    }

    fields[kItemFldOrdinaryBonus] = static_cast<int32_t>(LoadLe32(r + 111));
    fields[kItemFldUpgradeLevel] = r[123];
    randomSkill = r[134];
    activeElem = r[135];

    // Byte 136 asks for the open slot count, clamped to 0 .. GetMaxCreateSlot(). Asking for 9 with
    // a maximum of 6 opens 6.
    SItemIndexList::Reset(slots, SlotsToOpen(r[136], GetMaxCreateSlot()));

    int32_t sum = 0;
    // Each grade's gain is stored, and their total goes into the gain sum.
    for (int32_t g = 0; g < kItemUpgradeGradeCount; ++g) {
        fields[kItemFldUpgradeGain1 + g] = r[kItemNetUpgradeGainsAt + g];
        sum += r[kItemNetUpgradeGainsAt + g];
    }
    fields[kItemFldUpgradeGainSum] = sum;
    // Batches here are not packed: percents are at bytes 16..25 and ids at 26..45, two bytes each.
    for (int32_t b = 0; b < kItemBatchCount; ++b) {
        batches[b].percent = r[16 + b];
        batches[b].id = LoadLe16(r + 26 + 2 * b);
    }
    SetRandomRoll(r[14]);

    // The seven inlay records lie in two runs, five at one offset and two at the tail. They are
    // joined into one array in slot order.
    uint8_t inlays[kItemNetInlayRecords * kItemInlayRecordLen];
    std::memcpy(inlays, r + kItemNetInlayAt, 5 * kItemInlayRecordLen);
    std::memcpy(inlays + 5 * kItemInlayRecordLen, r + kItemNetInlayTailAt, 2 * kItemInlayRecordLen);
    // Null ids let each stone keep the local id it is given.
    LoadInlays(inlays, kItemNetInlayRecords, nullptr);
    CalcBatchValues();
    CalcLevelRequirement();
    return true;
}

void SItem::SaveToNetData(uint8_t r[kItemNetRecordLen]) const
{
    // The two header bytes are written as fixed values.
    r[0] = 2;
    r[1] = 0;
    r[2] = static_cast<uint8_t>(kind.general);
    StoreLe16(r + 3, static_cast<uint16_t>(kind.detail));
    StoreLe16(r + 5, static_cast<uint16_t>(kind.particular));
    StoreLe16(r + 7, static_cast<uint16_t>(kind.level));
    StoreLe32(r + 96, static_cast<uint32_t>(fields[kItemFldDurability]));
    StoreLe32(r + 100, static_cast<uint32_t>(fields[kItemFldMaxDurability]));
    StoreLe16(r + 104, static_cast<uint16_t>(fields[kItemFldCount]));
    r[106] = static_cast<uint8_t>(fields[kItemFldBind]);
    r[9] = static_cast<uint8_t>(colour);
    StoreLe32(r + 10, static_cast<uint32_t>(fields[kItemFldExpiry]));
    r[14] = static_cast<uint8_t>(randomRoll);
    StoreLe32(r + 469, static_cast<uint32_t>(fields[kItemFldUnbindCount]));
    // Only the flag bits in kItemFlagsSaved are written out.
    StoreLe32(r + 107, static_cast<uint32_t>(fields[kItemFldFlags] & kItemFlagsSaved));
    StoreLe32(r + 111, static_cast<uint32_t>(fields[kItemFldOrdinaryBonus]));
    StoreLe32(r + 115, static_cast<uint32_t>(fields[kItemFldUsesLeft]));
    StoreLe32(r + 119, static_cast<uint32_t>(fields[kItemFldPotency]));
    r[123] = static_cast<uint8_t>(fields[kItemFldUpgradeLevel]);
    StoreLe16(r + 124, static_cast<uint16_t>(fields[kItemFldCompoundFlag]));
    // The sell price comes from the template, not from the sell price field that LoadFromNetData
    // fills.
    StoreLe32(r + 130, static_cast<uint32_t>(TemplateInt(kItemAttrSellPrice)));
    // For a packed item, bytes 134 on are left as the caller passed them.
    if ((fields[kItemFldFlags] & kItemFlagPacked) != 0)
        return;

    r[134] = static_cast<uint8_t>(randomSkill);
    r[135] = static_cast<uint8_t>(activeElem);
    // The slot count is capped at 255 to fit its byte.
    r[136] = static_cast<uint8_t>(std::min<size_t>(slots.size(), 255));
    for (int32_t b = 0; b < kItemBatchCount; ++b) {
        r[16 + b] = static_cast<uint8_t>(batches[b].percent);
        StoreLe16(r + 26 + 2 * b, static_cast<uint16_t>(batches[b].id));
    }
    for (int32_t g = 0; g < kItemUpgradeGradeCount; ++g)
        r[kItemNetUpgradeGainsAt + g] = static_cast<uint8_t>(fields[kItemFldUpgradeGain1 + g]);

    // Seven record places, of which SaveInlays fills six: the seventh goes
    // out as zero.
    uint8_t inlays[kItemNetInlayRecords * kItemInlayRecordLen] = {};
    SaveInlays(inlays);
    // The inlay array is split back into the same two runs that LoadFromNetData joins.
    std::memcpy(r + kItemNetInlayAt, inlays, 5 * kItemInlayRecordLen);
    std::memcpy(r + kItemNetInlayTailAt, inlays + 5 * kItemInlayRecordLen, 2 * kItemInlayRecordLen);
}

// ---------------------------------------------------------------- inlays

void SItem::SaveInlays(uint8_t records[kItemSavedInlaysLen]) const
{
    // The buffer is cleared first, so records for empty slots, or slots past the count, go out as
    // zero bytes.
    std::memset(records, 0, kItemSavedInlaysLen);
    // At most kItemUpdateInlayRecords records are written, even when more slots are open.
    const size_t n = std::min<size_t>(slots.size(), kItemUpdateInlayRecords);
    for (size_t i = 0; i < n; ++i) {
        const SItem* stone = GetSlotItem(static_cast<int32_t>(i));
        if (stone == nullptr)
            continue;
        uint8_t* rec = records + i * kItemInlayRecordLen;
        // The kind layout is the one InlayKind reads back.
        rec[0] = static_cast<uint8_t>(stone->kind.general);
        StoreLe16(rec + 1, static_cast<uint16_t>(stone->kind.detail));
        StoreLe16(rec + 3, static_cast<uint16_t>(stone->kind.particular));
        StoreLe16(rec + 5, static_cast<uint16_t>(stone->kind.level));
        rec[7] = static_cast<uint8_t>(stone->colour);
        StoreLe32(rec + 8, static_cast<uint32_t>(stone->fields[kItemFldExpiry]));
        rec[12] = static_cast<uint8_t>(stone->randomRoll);
        // In an inlay record, batch percents are at bytes 14..23 and ids at 24..43. Byte 13 is not
        // written.
        for (int32_t b = 0; b < kItemBatchCount; ++b) {
            rec[14 + b] = static_cast<uint8_t>(stone->batches[b].percent);
            StoreLe16(rec + 24 + 2 * b, static_cast<uint16_t>(stone->batches[b].id));
        }
    }
}

void SItem::ApplyInlayRecord(SItem* stone, const uint8_t* rec, const uint32_t* stoneId)
{
    // Every stone loaded from an inlay record is marked bound.
    stone->fields[kItemFldBind] = 1;
    if (rec[7] <= 5)
        stone->colour = rec[7];
    stone->randomRoll = rec[12];
    // An id of 0 would leave the stone in its slot as a free entry that
    // nothing releases: it keeps its local id then.
    if (stoneId != nullptr && *stoneId != 0)
        stone->id = *stoneId;
    // The batches are stored before SetRandomRoll runs with the record's roll byte.
    for (int32_t b = 0; b < kItemBatchCount; ++b) {
        stone->batches[b].percent = rec[14 + b];
        stone->batches[b].id = LoadLe16(rec + 24 + 2 * b);
    }
    stone->SetRandomRoll(rec[12]);
}

void SItem::LoadInlays(const uint8_t* records, int32_t count, const uint32_t* ids)
{
    // Only the records given are read, however many slots the settings
    // allow.
    const int32_t n = records != nullptr ? std::min(count, GetMaxCreateSlot()) : 0;
    // Record i always belongs to slot i.
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* rec = records + static_cast<size_t>(i) * kItemInlayRecordLen;
        // The stone already in slot i is released before its record is looked at, so an empty
        // record still clears that slot.
        if (static_cast<size_t>(i) < slots.size() && SGetLiveItem(slots[static_cast<size_t>(i)]) != nullptr) {
            SReleaseItem(slots[static_cast<size_t>(i)]);
            // The released entry may be handed out again at once.
            slots[static_cast<size_t>(i)] = -1;
        }
        if (IsEmptyInlay(rec))
            continue;
        const int32_t index = SAllocItem();
        // When the pool has no free entry, the record is skipped.
        if (index < 0)
            continue;
        SItem* stone = SGetItem(index);
        if (!stone->InitFromDesc(InlayKind(rec), index, SNextLocalItemId(), 1)) {
            // An entry whose setup failed is handed back with SFreeItemEntry, not SReleaseItem.
            SFreeItemEntry(index);
            continue;
        }
        const uint32_t expiry = LoadLe32(rec + 8);
        stone->fields[kItemFldExpiry] = static_cast<int32_t>(expiry);
        // An expiry of 0 never expires. A nonzero expiry already behind the server time drops the
        // stone.
        if (expiry != 0 && SSvrUnixTimeStamp() > expiry) {
            SReleaseItem(index);
            continue;
        }
        // If the slot list refuses index i, the new stone is released and the slot stays empty.
        if (!SItemIndexList::SetAt(slots, i, index)) {
            SReleaseItem(index);
            continue;
        }
        ApplyInlayRecord(stone, rec, ids != nullptr ? ids + i : nullptr);
    }
    // The inlay effect is recalculated once, after every record has been handled.
    CalcInlayEffect();
}

// ---------------------------------------------------------------- update record

int32_t SItem::LoadFromUpdate(const uint8_t* data, uint32_t length)
{
    // The result is the number of bytes read. A section cut short returns 0, but the sections
    // before it stay applied.
    if (data == nullptr || length == 0)
        return 0;
    const uint8_t flags = data[0];
    uint32_t pos = 1;
    // `pos` never passes `length`, because it only advances after `has` succeeds. So the
    // subtraction cannot wrap.
    auto has = [&](uint32_t size) { return length - pos >= size; };

    // Sections follow in flag-bit order. Base plus gain sum, for example, reads 1 +
    // kItemUpdBaseLen + kItemUpdGainSumLen bytes.
    if ((flags & kItemUpdKind) != 0) {
        // The caller has read the kind record.
        if (!has(kItemUpdKindLen))
            return 0;
        pos += kItemUpdKindLen;
    }
    if ((flags & kItemUpdBase) != 0) {
        if (!has(kItemUpdBaseLen))
            return 0;
        const uint8_t* s = data + pos;
        // Here the new maximum applies before the durability check. With a held maximum of 100, an
        // update of 150 and durability 120 sets both.
        const int32_t maxDurability = static_cast<int32_t>(LoadLe32(s + 4));
        if (maxDurability >= 0)
            fields[kItemFldMaxDurability] = maxDurability;
        const int32_t durability = static_cast<int32_t>(LoadLe32(s));
        if (durability >= 0 && durability <= fields[kItemFldMaxDurability])
            fields[kItemFldDurability] = durability;
        fields[kItemFldCount] = LoadLe16(s + 8);
        fields[kItemFldUpgradeLevel] = s[10];
        fields[kItemFldCompoundFlag] = LoadLe16(s + 11);
        fields[kItemFldExpiry] = static_cast<int32_t>(LoadLe32(s + 13));
        // The flags are a single byte in this record, so higher flag bits are cleared.
        fields[kItemFldFlags] = s[17];
        // A selected attribute outside 0..2 becomes -1.
        fields[kItemFldSelectedAttr] = s[18] > 2 ? -1 : s[18];
        if (s[19] <= 5)
            colour = s[19];
        randomSkill = s[21];
        activeElem = s[22];
        // A live entry must stay live: an id of 0 would turn it into a free
        // entry nobody releases.
        const uint32_t newId = LoadLe32(s + 23);
        if (newId != 0)
            id = newId;
        fields[kItemFldBind] = s[27];
        fields[kItemFldPotency] = s[28];
        fields[kItemFldOrdinaryBonus] = s[29];
        SetRandomRoll(s[20]);
        pos += kItemUpdBaseLen;
    }
    if ((flags & kItemUpdGainSum) != 0) {
        if (!has(kItemUpdGainSumLen))
            return 0;
        fields[kItemFldUpgradeGainSum] = static_cast<int32_t>(LoadLe32(data + pos));
        pos += kItemUpdGainSumLen;
    }
    if ((flags & kItemUpdInlays) != 0) {
        if (!has(kItemUpdInlaysLen))
            return 0;
        // The first byte of the inlay section gives the slot count, and the records follow it.
        SItemIndexList::Reset(slots, SlotsToOpen(data[pos], GetMaxCreateSlot()));
        LoadInlays(data + pos + 1, kItemUpdateInlayRecords, nullptr);
        CalcLevelRequirement();
        pos += kItemUpdInlaysLen;
    }
    if ((flags & kItemUpdBatches) != 0) {
        if (!has(kItemUpdBatchesLen))
            return 0;
        // Batches in the update record use the packed 3-byte layout.
        LoadPackedBatches(data + pos, batches);
        CalcBatchValues();
        pos += kItemUpdBatchesLen;
    }
    return static_cast<int32_t>(pos);
}

// ---------------------------------------------------------------- add record

bool SItem::LoadFromAddRecord(const uint8_t* r, uint32_t length)
{
    // A record shorter than its fixed part is refused before any field changes.
    if (r == nullptr || length < kItemAddRecordFixedLen)
        return false;
    // As in the update record, the maximum applies before durability is checked against it.
    const int32_t maxDurability = static_cast<int32_t>(LoadLe32(r + 17));
    if (maxDurability >= 0)
        fields[kItemFldMaxDurability] = maxDurability;
    const int32_t durability = static_cast<int32_t>(LoadLe32(r + 21));
    if (durability >= 0 && durability <= fields[kItemFldMaxDurability])
        fields[kItemFldDurability] = durability;
    fields[kItemFldBind] = r[25];
    fields[kItemFldLockCount] = static_cast<int32_t>(LoadLe32(r + 28));
    fields[kItemFldUpgradeLevel] = r[32];
    fields[kItemFldCompoundFlag] = LoadLe16(r + 33);
    fields[kItemFldSellPrice] = static_cast<int32_t>(LoadLe32(r + 35));
    fields[kItemFldReserved7] = static_cast<int32_t>(LoadLe32(r + 39));
    fields[kItemFldSelectedAttr] = r[43] > 2 ? -1 : r[43];
    fields[kItemFldFlags] = r[44];
    fields[kItemFldExpiry] = static_cast<int32_t>(LoadLe32(r + 45));
    if (r[49] <= 5)
        colour = r[49];
    // The packed batches take bytes 51..80, and the upgrade gains start at 81.
    LoadPackedBatches(r + 51, batches);
    for (int32_t g = 0; g < kItemUpgradeGradeCount; ++g)
        fields[kItemFldUpgradeGain1 + g] = r[81 + g];
    fields[kItemFldPotency] = static_cast<int32_t>(LoadLe32(r + 105));
    fields[kItemFldUsesLeft] = static_cast<int32_t>(LoadLe32(r + 109));
    // The active element takes four bytes here, but one byte in the other records.
    activeElem = static_cast<int32_t>(LoadLe32(r + 113));
    fields[kItemFldOrdinaryBonus] = r[117];
    fields[kItemFldUpgradeGainSum] = static_cast<int32_t>(LoadLe32(r + 118));
    fields[kItemFldLevelReq] = static_cast<int32_t>(LoadLe32(r + 122));
    fields[kItemFldUnbindCount] = static_cast<int32_t>(LoadLe32(r + 126));
    SetRandomRoll(r[50]);
    CalcBatchValues();

    // The content text runs to its NUL, or to the end of the record.
    char text[kItemTextSize] = {};
    // The length is at least the fixed part, so `room` cannot wrap. It counts the bytes of content
    // text.
    const uint32_t room = length - kItemAddRecordFixedLen;
    // The text stops at the first NUL, at the end of the record, or one byte short of the buffer.
    // With a room of 0 an empty text is parsed.
    const size_t n = strnlen(reinterpret_cast<const char*>(r + kItemAddRecordFixedLen),
                             std::min<size_t>(room, kItemTextSize - 1));
    std::memcpy(text, r + kItemAddRecordFixedLen, n);
    // Unlike the net record, the add record always parses its content text, packed or not.
    ParseRepackagedContent(text);
    GetValue();
    return true;
}

// ---------------------------------------------------------------- field update

void SItem::SetFieldByIndex(const uint8_t* message, uint32_t length)
{
    if (message == nullptr || length < kItemFieldUpdateLen)
        return;
    // The field index is byte 5 and the value is bytes 6..9.
    SetFieldByIndex(message[5], static_cast<int32_t>(LoadLe32(message + 6)));
}

void SItem::SetFieldByIndex(int32_t index, int32_t value)
{
    // An index outside the field table is ignored.
    if (index < 0 || index >= kItemFieldCount)
        return;
    // The drop sound plays only when the upgrade level goes down, compared with the value still
    // held.
    if (index == kItemFldUpgradeLevel && value < fields[index])
        SPlayItemSound(SItemCfgStr(kItemCfgStrVar, kItemDegradeSound), false);
    // The notice carries the change. Going from 5 uses to 3 passes -2.
    if (index == kItemFldUsesLeft)
        SNotifyItemUsesChanged(this, value - fields[index]);
    fields[index] = value;
}

// ---------------------------------------------------------------- attribute results

void SItem::OnResetAttrResult(const uint8_t* m, uint32_t length)
{
    if (m == nullptr || length < kItemResetResultLen)
        return;
    // The results go into `resetBatches`; the current batches are left alone until a replace.
    LoadPackedBatches(m + 5, resetBatches);
    CalcResetBatchValues();
    // The reset kind is read at byte 35 and a second value at byte 39. Both are passed to Lua.
    const int32_t resetKind = static_cast<int32_t>(LoadLe32(m + 35));
    const int32_t second = static_cast<int32_t>(LoadLe32(m + 39));
    // Both kind flags are cleared first. A kind of 1 or 2 sets its own flag, and any other kind
    // sets neither.
    resetFlags &= ~(kItemResetBatchKind1 | kItemResetBatchKind2);
    if (resetKind == 2)
        resetFlags |= kItemResetBatchKind2;
    else if (resetKind == 1)
        resetFlags |= kItemResetBatchKind1;
    SRaiseLuaEvent("OnItemEvent", "OnResetAttrSucess", {resetKind, second});
}

void SItem::OnReplaceAttrResult(const uint8_t* m, uint32_t length)
{
    if (m == nullptr || length < kItemReplaceResultLen)
        return;
    // The replace result overwrites the current batches. The item's value is then recalculated.
    LoadPackedBatches(m + 5, batches);
    CalcBatchValues();
    GetValue();
    // Any pending reset batches and their values are cleared along with the kind flags.
    resetFlags &= ~(kItemResetBatchKind1 | kItemResetBatchKind2);
    for (SItemBatch& b : resetBatches)
        b = {};
    std::memset(resetBatchVals, 0, sizeof resetBatchVals);
    // The value at byte 35 is the only argument passed to the Lua event.
    SRaiseLuaEvent("OnItemEvent", "OnReplaceAttrSucess", {static_cast<int32_t>(LoadLe32(m + 35))});
}
