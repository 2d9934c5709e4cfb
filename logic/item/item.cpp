/*
 * Builds an item's state from its template row: the quantity, durability, colour, uses and expiry,
 * plus the repackaged contents parsed from the template's text. Parsing a piece of that text reads
 * up to six comma-separated integers. Pack entries are handed out one at a time through the item
 * manager's shared description item. The inlay items an item holds in its slots can be released.
 * Time comes from the client core's clock when a core exists, else from the platform's Unix time.
 */
#include "item/item.h"

#include <algorithm>
#include <cstring>

#include "config/item_templates.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "item/item_inlay.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "sys/clock.h"
#include "world/ports.h"

using namespace itemimpl;

namespace itemimpl {

// Reads up to n integers from the range, each but the first only if the separator comes right
// after the previous number, and returns how many were read; for "3, -7,x" with ',' it stores 3
// and -7 and returns 2. Whitespace may come before a number, but not before a separator.
int32_t ScanSeparatedInts(const char* p, const char* end, char sep, int32_t* out, int32_t n)
{
    int32_t got = 0;
    while (got < n) {
        if (got > 0) {
            if (p >= end || *p != sep)
                break;
            ++p;
        }
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
            ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p >= end || *p < '0' || *p > '9')
            break;
        int64_t v = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (v <= int64_t{INT32_MAX} + 1)
                v = v * 10 + (*p - '0');
        out[got++] = ClampToInt32(negative ? -v : v);
    }
    return got;
}

uint32_t LocalUnixNow()
{
    if (SClientCore* core = SGetClientCore())
        return core->GetClock();
    return static_cast<uint32_t>(plat::UnixTime());
}

} // namespace itemimpl

SItem::SItem() = default;
SItem::~SItem() = default;

// ---------------------------------------------------------------- template

bool SItem::HasTemplate() const { return tmplPos.reader != nullptr; }

// A missing template reads as 0 here and as "" in TemplateStr.
int32_t SItem::TemplateInt(int32_t column) const
{
    if (tmplPos.reader == nullptr)
        return 0;
    return SCfgGetInt(column, tmplPos.reader->GetCfg(), tmplPos.row);
}

const char* SItem::TemplateStr(int32_t column) const
{
    if (tmplPos.reader == nullptr)
        return "";
    return SCfgGetStr(column, tmplPos.reader->GetCfg(), tmplPos.row);
}

ILogicCfg* SItem::BatchCfg() const { return SGetItemTableByKind(kind); }

SItem* SItem::GetSlotItem(int32_t slot) const { return SGetLiveItem(SItemIndexList::At(slots, slot)); }

// ---------------------------------------------------------------- construction

void SItem::ResetState()
{
    std::fill(std::begin(fields), std::end(fields), 0);
    colour = 0;
    randomRoll = 0;
    batchCount = 0;
    resetRoll = 0;
    resetFlags = 0;
    randomSkill = 0;
    activeElem = 0;
    valueCache = -1;
    inlayEffectStatus = 0;
    for (SItemBatch& b : batches)
        b = {};
    for (SItemBatch& b : resetBatches)
        b = {};
    std::fill(std::begin(randomVals), std::end(randomVals), 0);
    std::fill(std::begin(randomFullVals), std::end(randomFullVals), 0);
    std::memset(batchVals, 0, sizeof batchVals);
    contentText[0] = '\0';
    contents.clear();
    packIter = SIZE_MAX;
    defaultBatchMark = 0;
    displayPrice = 0;
    sellId = 0;
    gainFlags = 0;
    uiParam = -1;
    nameOverride[0] = '\0';
    std::fill(std::begin(resetRandomVals), std::end(resetRandomVals), 0);
    std::memset(resetBatchVals, 0, sizeof resetBatchVals);
    std::fill(std::begin(inlayArrangeStatus), std::end(inlayArrangeStatus), 0u);
    inlayArrangeDesc[0] = '\0';
}

bool SItem::InitFromDesc(const SItemKind& desc, int32_t pool, uint32_t itemId, int32_t count)
{
    // If this fails, the item is left exactly as it was, since nothing has been assigned yet.
    tmplPos = SGetItemTemplateIndex().FindTemplate(desc);
    if (tmplPos.reader == nullptr || tmplPos.row < 0 || tmplPos.row >= SCfgGetRowCount(tmplPos.reader->GetCfg()))
        return false;
    poolIndex = pool;
    id = itemId;
    kind = desc;
    ResetState();

    // The row found may stand for a group of kinds: it names the exact one.
    const int32_t particular = TemplateInt(kItemAttrParticular);
    if (particular != kind.particular)
        kind.particular = particular;
    const int32_t level = TemplateInt(kItemAttrLevel);
    if (level != kind.level)
        kind.level = level;

    fields[kItemFldMaxDurability] = TemplateInt(kItemAttrDurability);
    fields[kItemFldDurability] = fields[kItemFldMaxDurability];
    fields[kItemFldSelectedAttr] = -1;

    const int32_t stack = TemplateInt(kItemAttrStack);
    // Level-1 task items and rows with no stack size always hold 1; otherwise the count is capped
    // at the stack, so 50 with stack 20 gives 20.
    if ((desc.general == kItemGenreTask && desc.level == 1) || stack < 1)
        fields[kItemFldCount] = 1;
    else
        fields[kItemFldCount] = std::min(count, stack);

    fields[kItemFldLevelReq] = SItemCfgRef::GetCol34(tmplPos);
    const int32_t color = TemplateInt(kItemAttrColor);
    // Template colour 6 is stored as 0.
    colour = color == 6 ? 0 : color;
    fields[kItemFldUsesLeft] = std::max(TemplateInt(kItemAttrUseTimes), 1);

    const int32_t lifetime = TemplateInt(kItemAttrOverdateTime);
    // The lifetime is added to the current time in unsigned arithmetic, so a lifetime of 3600
    // expires one hour after creation.
    if (lifetime > 0)
        fields[kItemFldExpiry] = static_cast<int32_t>(static_cast<uint32_t>(lifetime) + LocalUnixNow());

    ParseRepackagedContent(TemplateStr(kItemAttrUserDefinedPackItem));
    return true;
}

// ---------------------------------------------------------------- content

void SItem::ParseRepackagedContent(const char* text)
{
    if (text == nullptr)
        text = "";
    // Text longer than kItemTextSize - 1 is cut off there; empty text leaves contents and packIter
    // unchanged.
    const size_t len = strnlen(text, kItemTextSize - 1);
    std::memcpy(contentText, text, len);
    contentText[len] = '\0';
    if (len == 0)
        return;

    contents.clear();
    packIter = SIZE_MAX;
    const char* p = contentText;
    const char* const end = contentText + len;
    // The pieces are "general,detail,particular,level,count,bind", separated by '|'. A piece whose
    // first four values are all zero is dropped, which covers a trailing '|': for that piece p
    // equals end, so memchr finds nothing and the loop stops.
    while (p <= end) {
        const char* bar = static_cast<const char*>(std::memchr(p, '|', static_cast<size_t>(end - p)));
        const char* pieceEnd = bar != nullptr ? bar : end;
        int32_t v[6] = {};
        ScanSeparatedInts(p, pieceEnd, ',', v, 6);
        if (v[0] != 0 || v[1] != 0 || v[2] != 0 || v[3] != 0)
            contents.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
        if (bar == nullptr)
            break;
        p = bar + 1;
    }
    if (!contents.empty())
        fields[kItemFldFlags] |= kItemFlagPacked;
}

// packIter is SIZE_MAX until it is set to an index, so before that this returns null. It advances
// even when the entry fails to build.
SItem* SItem::NextPackItemIter()
{
    if (packIter >= contents.size())
        return nullptr;
    const SItemPackEntry entry = contents[packIter++];
    SItemMgr* mgr = SGetItemMgr();
    if (mgr == nullptr) {
        static bool reported = false;
        SReportPortAbsent("item module", &reported);
        return nullptr;
    }
    // Every call rebuilds the same item owned by the manager, so the pointer returned earlier now
    // shows the newest entry.
    SItem& desc = mgr->PackDescItem();
    if (!desc.InitFromDesc({entry.general, entry.detail, entry.particular, entry.level}, -1, 0, 1))
        return nullptr;
    desc.RollDescRandoms();
    desc.fields[kItemFldBind] = 0;

    const int32_t stack = desc.TemplateInt(kItemAttrStack);
    // Unlike InitFromDesc, the count here comes from the entry and is capped at the stack size.
    if (desc.kind.general == kItemGenreTask && desc.kind.level == 1)
        desc.fields[kItemFldCount] = 1;
    else if (stack > 0)
        desc.fields[kItemFldCount] = std::min(stack, entry.count);
    else
        desc.fields[kItemFldCount] = 1;
    desc.fields[kItemFldBind] = entry.bind;
    return &desc;
}

// ---------------------------------------------------------------- inlays

void SItem::ReleaseInlays()
{
    // Only indices that still resolve to a live item are released.
    for (const int32_t index : slots)
        if (SGetLiveItem(index) != nullptr)
            SReleaseItem(index);
}
