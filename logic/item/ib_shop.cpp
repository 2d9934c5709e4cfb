/*
 * A client cash shop module: it unpacks the server's search, offer and exact-search messages into
 * a sell list with index lists by class, keeps a purchase box bought one entry per server reply,
 * starts money exchange and smelting requests, and shows tried goods on a preview NPC or on the
 * player's avatar. One field, m_state, serializes the operations: a request sets it, the server's
 * reply returns it to idle, and requests made meanwhile are refused or, for searches, kept as one
 * deferred search. That deferred search is armed when a search result arrives and is sent later by
 * OnTick, which the scheduler calls through TickThunk once Init has registered it.
 */
#include "item/ib_shop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <lzo/lzo1x.h>

#include "base/le_reader.h"
#include "config/activity_tables.h"
#include "config/cfg_list.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "config/player_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "movie/movie_scene_mgr.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// The scheduler group Init registers TickThunk in.
constexpr int32_t kTickGroup100Ms = 4;
// Shown by RefuseWhenBusy whenever any operation is still pending.
constexpr int32_t kStrBusy = 29;       // result 1
// Shown by StartExchange when the request's precondition fails.
constexpr int32_t kStrRefused = 44;    // result 3
// Figure channels copied and tried; also the bound for indexing m_nFigureParts.
constexpr int32_t kFigureChannels = 24;
// Column of "vip_smeltgold_addcnt" in "vipcfg".
constexpr int32_t kVipSmeltAddColumn = 14;
// A search result of this list type is merged into m_rank and leaves the other lists alone; the
// script event reports it as type 0.
constexpr int32_t kIbRankListType = 8;

// Indexed by server result code through SIbResultStringId; entry 0 is never read, since only codes
// 1..23 are looked up.
constexpr int32_t kResultStrings[24] = {0,    29,   923,  44,   924,  882,  2495, 2638, 77,   2684, 2692, 172,
                                        2697, 2698, 2699, 2795, 2808, 2851, 3055, 101,  2496, 2695, 2703, 2707};

// Adapts the scheduler's void* callback; the context is the module passed to Register in Init.
void TickThunk(void* context) { static_cast<SClientIBShop*>(context)->OnTick(); }

// A null player gives null without touching the NPC table.
SNpc* AvatarOf(const SPlayer* player) { return player != nullptr ? SGetNpc(player->NpcIndex) : nullptr; }

// One goods record of 360 bytes; the reader's error is left for the
// caller to check.
void ReadGoods(SLeReader& in, SClientIbItemDesc& d)
{
    // Fields are read in wire order with fixed sizes; reordering or resizing any one shifts every
    // field after it.
    d.SellId = in.U32();
    in.FixedText(d.Name, sizeof d.Name);
    d.TmltId.general = in.I32();
    d.TmltId.detail = in.I32();
    d.TmltId.particular = in.I32();
    d.TmltId.level = in.I32();
    d.count = in.I16();
    d.Tag = in.U8();
    d.Cut = in.U8();
    d.Price = in.I32();
    d.BuyLimitType = in.U8();
    d.BuyTotalLimitCnt = in.I16();
    d.LeftCnt = in.I16();
    // Kept signed so -1 can be told apart before it is stored unsigned.
    const int32_t limitTime = in.I32();
    d.SelfCnt = in.I16();
    d.CanUseBind = in.U8();
    char group[32] = {};
    in.FixedText(group, sizeof group);
    in.FixedText(d.content, sizeof d.content);

    // -1 becomes UINT32_MAX, which ClassListOf reads as no time limit.
    d.BuyLimitTime = static_cast<uint32_t>(limitTime);
    d.IsTimeLimit = limitTime != -1 ? 1 : 0;
    // LeftCnt 5 gives 5; LeftCnt 0 or -1 falls back to SelfCnt.
    d.BuyLimitCnt = d.LeftCnt > 0 ? d.LeftCnt : d.SelfCnt;
    // The group text must be four comma-separated integers, e.g. "1,2,3,4"; any other shape such
    // as "1,2" leaves the group all zero.
    int g[4] = {};
    if (std::sscanf(group, "%d,%d,%d,%d", &g[0], &g[1], &g[2], &g[3]) == 4)
        d.GroupId = {g[0], g[1], g[2], g[3]};
    else
        d.GroupId = {};
}

// The class list a goods record goes to (null: none).
std::vector<int32_t>* ClassListOf(const SClientIbItemDesc& d, int32_t listType, std::vector<int32_t>& rank,
                                  std::vector<int32_t>& timeLimit, std::vector<int32_t>& totalCnt,
                                  std::vector<int32_t>& personalCnt, std::vector<int32_t>& free)
{
    // The order of tests decides the class: rank type first whatever the fields, then free goods
    // (tag 3 or cut 0) even when limited. Example: tag 0, cut 100, limit time -1 and LeftCnt 5
    // gives the total-count list. A record matching no test returns null and stays only in m_sell.
    if (listType == kIbRankListType)
        return &rank;
    if (d.Tag == 3 || d.Cut == 0)
        return &free;
    if (d.BuyLimitTime != UINT32_MAX)
        return &timeLimit;
    if (d.LeftCnt != -1)
        return &totalCnt;
    if (d.BuyTotalLimitCnt != -1)
        return &personalCnt;
    return nullptr;
}

// A named request of integer arguments.
void SendInts(const char* name, std::initializer_list<int32_t> values)
{
    // When Begin returns 0 nothing is sent and the caller is not told.
    SRpcMsg msg;
    if (msg.Begin(name) == 0)
        return;
    for (int32_t v : values)
        msg.Args().PutInt(v);
    msg.Send();
}

} // namespace

// Skips two leading bytes, then reads a and b as 16-bit and count and c as bytes, so count is at
// most 255; the reader's error is left for the caller to check.
SOfferListHeader SReadOfferListHeader(SLeReader& in)
{
    in.Skip(2);
    SOfferListHeader h{};
    h.a = in.I16();
    h.b = in.I16();
    h.count = in.U8();
    h.c = in.U8();
    return h;
}

SNpc* SIbPreviewNpc()
{
    SNpcSet* set = SGetNpcSet();
    // Null when there is no NPC set or the preview slot holds no NPC.
    return set != nullptr ? SGetNpc(set->m_nDisplay[kIbPreviewSlot]) : nullptr;
}

void SIbDestroyPreview()
{
    SNpcSet* set = SGetNpcSet();
    if (set == nullptr)
        return;
    // The NPC is cleared and freed only when the slot names one, but the slot is marked -1 either
    // way.
    const int32_t index = set->m_nDisplay[kIbPreviewSlot];
    if (SNpc* npc = SGetNpc(index)) {
        npc->Clear();
        set->FreeSlot(index, 0);
    }
    set->m_nDisplay[kIbPreviewSlot] = -1;
}

SNpc* SIbCreatePreview(int32_t templateId)
{
    // Any earlier preview is destroyed first, so the slot holds at most one preview.
    SIbDestroyPreview();
    SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->CreateLocalNpc(kIbPreviewSlot, templateId) : nullptr;
}

void SIbCopyLook(SNpc& avatar, SNpc& preview)
{
    // Channel 6 is the base figure the preview's own template gives.
    for (int32_t channel = 0; channel < kFigureChannels; ++channel)
        if (channel != kSyncBaseFigure)
            preview.ClientChgFigure(channel, avatar.m_nFigureParts[channel]);
    if (avatar.m_nSync[kSyncHairColor] != preview.m_nSync[kSyncHairColor]) {
        preview.m_nSync[kSyncHairColor] = avatar.m_nSync[kSyncHairColor];
        preview.ApplyHairColor(preview.m_nSync[kSyncHairColor]);
        preview.OnHairColorChged();
    }
}

// Result 1 gives 29 and result 23 gives 2707; 0, negatives and 24 or more give 0.
int32_t SIbResultStringId(int32_t result) { return result >= 1 && result <= 23 ? kResultStrings[result] : 0; }

int32_t SIbSearchMask(int32_t a3)
{
    // -1 passes through unchanged; any other value becomes one bit, its shift taken modulo 32: 3
    // gives 8, 33 gives 2, 31 gives INT32_MIN.
    if (a3 == -1)
        return -1;
    return static_cast<int32_t>(uint32_t{1} << (static_cast<uint32_t>(a3) & 31u));
}

int32_t SIbDisplayPrice(int32_t price, int32_t cut)
{
    // The product is taken in 64 bits and truncated toward zero: price 250 at cut 80 gives 200;
    // price 2000000000 at cut 200 gives 4000000000, clamped to INT32_MAX.
    const int64_t v = int64_t{price} * cut / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void SFireMaxSmeltCntChged() { SRaiseLuaEvent("OnPlayerEvent", "OnMaxSmeltCntChged"); }

// ---------------------------------------------------------------- module

SClientIBShop::SClientIBShop() : m_unpack(new uint8_t[kIbSearchBufferBytes]())
{
    // Makes this module the cash-shop port; the destructor clears the port only while it still
    // points here, so a newer module's registration survives.
    SSetCashShopPort(this);
}

SClientIBShop::~SClientIBShop()
{
    if (SGetCashShopPort() == this)
        SSetCashShopPort(nullptr);
}

std::unique_ptr<IClientLogicModule> SMakeIBShop() { return std::make_unique<SClientIBShop>(); }

bool SClientIBShop::Init()
{
    // Fails without a script environment or when the global "IBMgr" cannot be set; success then
    // depends on the scheduler accepting the tick.
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("IBMgr", this, "SClientIBShop"))
        return false;
    m_sell.reserve(kIbMaxSearchRecords);
    m_money.reserve(kIbMaxMoneyOffers);
    m_lastSearch = SIbSearchArgs{};
    m_deferred = SIbSearchArgs{};
    m_openMode = 0;
    m_state = kIbStateIdle;
    m_deferredTime = 0;
    m_deferredArmed = false;
    return core->GetScheduler().Register(kTickGroup100Ms, TickThunk, this) != 0;
}

void SClientIBShop::Shutdown()
{
    // UndoAvatarTry must run before m_avatarTry is reset below, or the tried look would stay on
    // the avatar.
    if (SPlayer* me = SGetMe())
        me->GetItemList().ClearTryBox();
    UndoAvatarTry();
    EndOperation();
    m_sell.clear();
    m_rank.clear();
    m_timeLimit.clear();
    m_totalCnt.clear();
    m_personalCnt.clear();
    m_free.clear();
    m_box.clear();
    m_avatarTry = SIbAvatarTry{};
    m_deferredTime = 0;
    m_deferredArmed = false;
    m_openMode = 0;
    m_lastSearch = SIbSearchArgs{};
    m_deferred = SIbSearchArgs{};
}

// Stops the movie scene manager, if there is one, and returns to idle; every finished or failed
// operation goes through here.
void SClientIBShop::EndOperation()
{
    if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
        movies->Stop();
    m_state = kIbStateIdle;
}

int SClientIBShop::OnMessage(const uint8_t* data, uint32_t length)
{
    // Dispatch is on the second byte; a message shorter than two bytes or of an unknown type is
    // rejected with 0.
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case 0:
        return OnSearchRet(data, length);
    case 1:
        return OnSearchMoneyRet(data, length);
    case 2:
        return OnSearchIBRet(data, length);
    case 3:
        return OnExactSearchRet(data, length);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- messages

int SClientIBShop::OnSearchRet(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    // The body is read only as far as it unpacked: a header or records
    // past its end make the whole message rejected, never read from what
    // the buffer held before.
    lzo_uint outLen = kIbSearchBufferBytes;
    // outLen goes in as the buffer capacity and comes back as the bytes produced; the compressed
    // body starts after the two type bytes.
    if (lzo1x_decompress_safe(data + 2, length - 2, m_unpack.get(), &outLen, nullptr) != LZO_E_OK)
        return 0;
    return ApplySearchBody(m_unpack.get(), static_cast<uint32_t>(outLen));
}

int SClientIBShop::ApplySearchBody(const uint8_t* body, uint32_t length)
{
    SLeReader in(body, length);
    const SOfferListHeader h = SReadOfferListHeader(in);
    const int32_t a = h.a, b = h.b, count = h.count, c = h.c;
    const int32_t listType = in.U8();
    // The count byte is capped by kIbMaxSearchRecords; a failed header read rejects the body.
    if (!in.Ok() || count > kIbMaxSearchRecords)
        return 0;
    // Read every record before anything changes, so that a body too short
    // for its count leaves the lists as they were.
    std::vector<SClientIbItemDesc> records(static_cast<size_t>(count));
    for (SClientIbItemDesc& d : records) {
        ReadGoods(in, d);
        // Each record is tagged with the list type it arrived in.
        d.Type = listType;
    }
    if (!in.Ok())
        return 0;

    // A rank result is appended to the current lists; any other type replaces them all, m_sell
    // included, so stored indices never outlive their records.
    if (listType != kIbRankListType) {
        m_sell.clear();
        m_rank.clear();
        m_timeLimit.clear();
        m_totalCnt.clear();
        m_personalCnt.clear();
        m_free.clear();
    }
    for (const SClientIbItemDesc& d : records) {
        // Goods already in m_sell by SellId keep their old record and index; e.g. SellId 7 already
        // at index 2 adds 2 to the class list and drops the newly read fields.
        int32_t index = FindSell(d.SellId);
        if (index < 0) {
            m_sell.push_back(d);
            index = static_cast<int32_t>(m_sell.size()) - 1;
        }
        if (std::vector<int32_t>* list =
                ClassListOf(d, listType, m_rank, m_timeLimit, m_totalCnt, m_personalCnt, m_free))
            list->push_back(index);
    }
    // Idle even for list type 0, which raises no event and arms no deferred search.
    m_state = kIbStateIdle;
    if (listType == 0)
        return 1;
    SRaiseLuaEvent("OnIBEvent", "OnSearchRet",
                   {a, count, b, listType == kIbRankListType ? 0 : listType, c});
    // A search deferred while busy becomes due: OnTick sends it once kIbDeferredSearchDelayMs has
    // passed since now.
    if (!m_deferred.IsNone()) {
        m_deferredTime = plat::TickCount();
        m_deferredArmed = true;
    }
    return 1;
}

int SClientIBShop::OnMoneyOffers(const uint8_t* data, uint32_t length, const char* event)
{
    // Reads the message uncompressed, starting at its type bytes; all offers are read before
    // m_money is replaced, so a short body leaves the old offers.
    SLeReader in(data, length);
    const SOfferListHeader h = SReadOfferListHeader(in);
    const int32_t a = h.a, b = h.b, count = h.count, c = h.c;
    if (!in.Ok() || count > kIbMaxMoneyOffers)
        return 0;
    std::vector<SClientIbBuyMoneyDesc> offers(static_cast<size_t>(count));
    for (SClientIbBuyMoneyDesc& o : offers) {
        o.SellId = in.U32();
        o.Money = in.U32();
        o.IbPrice = in.I32();
        o.IsSelf = in.U32();
    }
    if (!in.Ok())
        return 0;
    m_money = std::move(offers);
    SRaiseLuaEvent("OnIBEvent", event, {a, count, b, c});
    // Idle is set only after the event, so the script handlers still see the search state.
    m_state = kIbStateIdle;
    return 1;
}

int SClientIBShop::OnSearchMoneyRet(const uint8_t* data, uint32_t length)
{
    return OnMoneyOffers(data, length, "OnSearchMoneyRet");
}

int SClientIBShop::OnSearchIBRet(const uint8_t* data, uint32_t length)
{
    return OnMoneyOffers(data, length, "OnSearchIBRet");
}

int SClientIBShop::OnExactSearchRet(const uint8_t* data, uint32_t length)
{
    // The header order differs from the offer-list header: count, a and b as bytes, then c as
    // 32-bit. Records are full goods records of which only a few fields are kept. m_state is left
    // as it is.
    SLeReader in(data, length);
    in.Skip(2);
    const int32_t count = in.U8();
    const int32_t a = in.U8();
    const int32_t b = in.U8();
    const int32_t c = in.I32();
    if (!in.Ok() || count > kIbMaxExactRecords)
        return 0;
    std::vector<SClientIbExtSrhItemDesc> records(static_cast<size_t>(count));
    for (SClientIbExtSrhItemDesc& r : records) {
        SClientIbItemDesc d;
        ReadGoods(in, d);
        r.SellId = d.SellId;
        r.Price = d.Price;
        r.TmltId = d.TmltId;
        std::memcpy(r.Name, d.Name, sizeof r.Name);
        r.Cut = d.Cut;
        r.Tag = d.Tag;
    }
    if (!in.Ok())
        return 0;
    m_exact = std::move(records);
    SRaiseLuaEvent("OnIBEvent", "OnExactSearchRet", {count, a, b, c});
    return 1;
}

// ---------------------------------------------------------------- lists

int32_t SClientIBShop::FindSell(uint32_t goodsId) const
{
    // Linear search; the first record with the id wins; -1 when absent.
    for (size_t i = 0; i < m_sell.size(); ++i)
        if (m_sell[i].SellId == goodsId)
            return static_cast<int32_t>(i);
    return -1;
}

SClientIbItemDesc* SClientIBShop::GetSellItemByIdx(int32_t i)
{
    if (i < 0 || i >= GetSellItemsCnt())
        return nullptr;
    SItemMgr* items = SGetItemMgr();
    if (items == nullptr)
        return nullptr;
    // The item manager's description item is set up again with this goods' bind flag, count and
    // content on each call, and the pointer is kept in SellItem.
    SClientIbItemDesc& d = m_sell[static_cast<size_t>(i)];
    SItem* item = items->GetDescItem(d.TmltId.general, d.TmltId.detail, d.TmltId.particular, d.TmltId.level);
    if (item == nullptr)
        return nullptr;
    item->uiParam = static_cast<int32_t>(d.CanUseBind);
    item->SetItemCount(d.count);
    item->ParseRepackagedContent(d.content);
    d.SellItem = item;
    return &d;
}

SClientIbItemDesc* SClientIBShop::ByClass(const std::vector<int32_t>& list, int32_t i)
{
    // A class list holds indices into m_sell; i is a position in the class list.
    if (i < 0 || i >= static_cast<int32_t>(list.size()))
        return nullptr;
    return GetSellItemByIdx(list[static_cast<size_t>(i)]);
}

bool SClientIBShop::ClassListsValid() const
{
    // Checks every stored index of every class list against the current m_sell size.
    for (const std::vector<int32_t>* list : {&m_rank, &m_timeLimit, &m_totalCnt, &m_personalCnt, &m_free})
        for (int32_t i : *list)
            if (i < 0 || i >= GetSellItemsCnt())
                return false;
    return true;
}

SClientIbExtSrhItemDesc* SClientIBShop::GetExtSrhItemByIdx(int32_t i)
{
    return i >= 0 && i < GetExtSrhItemsCnt() ? &m_exact[static_cast<size_t>(i)] : nullptr;
}

SClientIbBuyMoneyDesc* SClientIBShop::GetSellMoneyByIdx(int32_t i)
{
    return i >= 0 && i < GetSellMoneyCnt() ? &m_money[static_cast<size_t>(i)] : nullptr;
}

int32_t SClientIBShop::GetAmount(int32_t i) const
{
    // Types outside 0..kItemBuyMoneyTypeCount-1 give 0, which the exchange checks treat as not
    // allowed.
    return i >= 0 && i < kItemBuyMoneyTypeCount ? SItemCfgMoneyAmount(SGetItemCfgTable(), i) : 0;
}

int32_t SClientIBShop::GetIBAmount(int32_t i) const
{
    return i >= 0 && i < kItemBuyIbTypeCount ? SItemCfgIbAmount(SGetItemCfgTable(), i) : 0;
}

// ---------------------------------------------------------------- search

void SClientIBShop::Search(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                           const char* text1, const char* text2, int32_t a8)
{
    // The unsigned cast also rejects negative a2; values above 14 send nothing and are not
    // deferred.
    if (static_cast<uint32_t>(a2) > 14)
        return;
    SIbSearchArgs args;
    const int32_t a[7] = {a1, a2, a3, a4, a5, a6, a7};
    std::copy(a, a + 7, args.a);
    args.text1 = text1 != nullptr ? text1 : "";
    args.text2 = text2 != nullptr ? text2 : "";
    args.a8 = a8;
    // While busy only the latest search is kept, replacing any earlier deferred one.
    if (m_state != kIbStateIdle) {
        m_deferred = std::move(args);
        return;
    }
    // A search sent now drops any deferred search and its timer.
    m_deferred = SIbSearchArgs{};
    m_deferredArmed = false;
    m_deferredTime = 0;
    SRpcMsg msg;
    if (msg.Begin("IBSpSrch") != 0) {
        SRpcArgWriter& w = msg.Args();
        w.PutInt(args.a[0]);
        w.PutInt(args.a[1]);
        // The third argument goes out as a mask, e.g. 2 is sent as 4.
        w.PutInt(SIbSearchMask(args.a[2]));
        w.PutInt(args.a[3]);
        w.PutUInt(static_cast<uint32_t>(args.a[4]));
        w.PutInt(args.a[5]);
        w.PutInt(args.a[6]);
        w.PutString(args.text1.c_str());
        w.PutString(args.text2.c_str());
        w.PutUInt(static_cast<uint32_t>(args.a8));
        msg.Send();
    }
    // Remembered so BuyNext can repeat it once the box is bought.
    m_lastSearch = std::move(args);
    m_state = kIbStateSearch;
}

// Used by OnTick for the deferred search and by BuyNext for the last one; Search rewrites both
// records.
void SClientIBShop::IssueSearch(const SIbSearchArgs& args)
{
    const SIbSearchArgs copy = args;  // Search replaces the record it reads
    Search(copy.a[0], copy.a[1], copy.a[2], copy.a[3], copy.a[4], copy.a[5], copy.a[6], copy.text1.c_str(),
           copy.text2.c_str(), copy.a8);
}

void SClientIBShop::OnTick()
{
    // Nothing runs until a search result arms the timer.
    if (!m_deferredArmed || m_deferred.IsNone())
        return;
    if (plat::TicksSince(plat::TickCount(), m_deferredTime) < kIbDeferredSearchDelayMs)
        return;
    // Disarmed before sending: if Search finds the module busy again, it stores the search as
    // deferred and it waits for the next search result to arm it.
    m_deferredArmed = false;
    m_deferredTime = 0;
    IssueSearch(m_deferred);
}

void SClientIBShop::ExactSearch(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                                int32_t a8)
{
    // Sent whatever the state, and m_state is not changed.
    SendInts("IBExtSrh", {a1, a2, a3, a4, a5, a6, a7, a8});
}

// ---------------------------------------------------------------- box

void SClientIBShop::AddToBox(uint32_t goodsId, const char* friendText, int32_t value1, int32_t value2)
{
    SIbBoxEntry e;
    // Known goods copy their whole record; unknown ones keep only the id.
    const int32_t at = FindSell(goodsId);
    if (at >= 0)
        e.goods = m_sell[static_cast<size_t>(at)];
    else
        e.goods.SellId = goodsId;
    // The copied item pointer is dropped; the box keeps only the record.
    e.goods.SellItem = nullptr;
    e.friendText = friendText != nullptr ? friendText : "";
    e.value1 = value1;
    e.value2 = value2;
    // New entries go to the front while BuyNext buys from the back, so entries are bought in the
    // order they were added.
    m_box.insert(m_box.begin(), std::move(e));
}

void SClientIBShop::DelFromBox(int32_t i)
{
    if (i >= 0 && i < GetBoxCount())
        m_box.erase(m_box.begin() + i);
}

void SClientIBShop::ChgBuyChoice(int32_t i, int32_t timeChoice, int32_t selectedAttr)
{
    if (i < 0 || i >= GetBoxCount())
        return;
    m_box[static_cast<size_t>(i)].timeChoice = timeChoice;
    m_box[static_cast<size_t>(i)].selectedAttr = selectedAttr;
}

int32_t SClientIBShop::GetCurBoxItemTimeChoice(int32_t i) const
{
    return i >= 0 && i < GetBoxCount() ? m_box[static_cast<size_t>(i)].timeChoice : 0;
}

int32_t SClientIBShop::GetCurBoxItemSeledAttr(int32_t i) const
{
    return i >= 0 && i < GetBoxCount() ? m_box[static_cast<size_t>(i)].selectedAttr : 0;
}

const char* SClientIBShop::GetCurBoxItemToFriend(int32_t i) const
{
    return i >= 0 && i < GetBoxCount() ? m_box[static_cast<size_t>(i)].friendText.c_str() : nullptr;
}

void SClientIBShop::BuyItemsInBox()
{
    // Starts only from idle; each server result through OnIBOpRet pops the bought entry and sends
    // the next request.
    if (m_state != kIbStateIdle)
        return;
    m_state = kIbStateBuyBox;
    BuyNext();
}

void SClientIBShop::BuyNext()
{
    // An empty box ends the purchase: idle, OnOpRet with 0 and the last search repeated to refresh
    // the listing. A box empty from the start ends at once the same way.
    if (m_box.empty()) {
        m_state = kIbStateIdle;
        SRaiseLuaEvent("OnIBEvent", "OnOpRet", {0});
        if (!m_lastSearch.IsNone())
            IssueSearch(m_lastSearch);
        return;
    }
    const SIbBoxEntry& e = m_box.back();
    SRpcMsg msg;
    if (msg.Begin("IBBuy") == 0)
        return;
    SRpcArgWriter& w = msg.Args();
    w.PutUInt(e.goods.SellId);
    w.PutString(e.friendText.c_str());
    w.PutInt(e.timeChoice);
    w.PutInt(e.selectedAttr);
    w.PutInt(e.value1);
    w.PutInt(e.value2);
    msg.Send();
}

void SClientIBShop::OnIBOpRet(int32_t result)
{
    switch (m_state) {
    case kIbStateBuyBox:
        // Success removes the back entry, the one just requested.
        if (result == 0) {
            if (!m_box.empty())
                m_box.pop_back();
            BuyNext();
            return;
        }
        // Any failure drops every remaining entry; e.g. three entries with the second failing on
        // result 3 leaves an empty box, the event with 3 and the message kResultStrings[3].
        m_box.clear();
        EndOperation();
        SRaiseLuaEvent("OnIBEvent", "OnOpRet", {result});
        SSysMessageId(SIbResultStringId(result), 0);
        return;
    case kIbStateBuyMoney:
    case kIbStateBuyMoneyIB: {
        const bool ib = m_state == kIbStateBuyMoneyIB;
        // EndOperation must come first: the refresh search below starts only from idle, through
        // StartExchange.
        EndOperation();
        if (result != 0)
            SSysMessageId(SIbResultStringId(result), 0);
        else if (ib)
            IBCxhSearchIB(m_moneySearchType, m_moneySearchValue);
        else
            IBCxhSearch(m_moneySearchType, m_moneySearchValue);
        return;
    }
    case kIbStateSellMoney:
    case kIbStateSellIB: {
        const bool ib = m_state == kIbStateSellIB;
        EndOperation();
        if (result != 0)
            SSysMessageId(SIbResultStringId(result), 0);
        else
            SRaiseLuaEvent("OnIBEvent", ib ? "OnSellIBSuc" : "OnSellMoneySuc");
        return;
    }
    case kIbStateSearch:
    case kIbStateMoneySearch:
    case kIbStateIBSearch:
        EndOperation();
        // A search reply normally ends the state itself; here the state also ends on this result,
        // and only failures are shown.
        if (result != 0)
            SSysMessageId(SIbResultStringId(result), 0);
        return;
    default:
        // With no pending operation only failures are shown and the state is untouched.
        if (result != 0)
            SSysMessageId(SIbResultStringId(result), 0);
        return;
    }
}

// ---------------------------------------------------------------- exchange

bool SClientIBShop::RefuseWhenBusy()
{
    if (m_state == kIbStateIdle)
        return false;
    SSysMessageId(kStrBusy, 0);
    return true;
}

bool SClientIBShop::StartExchange(bool allowed, const char* name, int32_t type, int32_t value, int32_t state)
{
    // Busy is checked before the precondition, so a busy module shows the busy string even when
    // the request would also be refused.
    if (RefuseWhenBusy())
        return false;
    if (!allowed) {
        SSysMessageId(kStrRefused, 0);
        return false;
    }
    // The state changes only after the request is passed to SendInts.
    SendInts(name, {type, value});
    m_state = state;
    return true;
}

void SClientIBShop::BuyOffer(const char* name, uint32_t offerId, int32_t state)
{
    if (RefuseWhenBusy())
        return;
    SRpcMsg msg;
    if (msg.Begin(name) != 0) {
        msg.Args().PutUInt(offerId);
        msg.Send();
    }
    m_state = state;
}

void SClientIBShop::IBCxhSearch(int32_t type, int32_t value)
{
    // Needs a player, type 0..3 (the unsigned cast rejects negatives) and a configured amount
    // above 0. Type and value are stored only when the search starts, for the refresh after a
    // purchase.
    const bool allowed = SGetMe() != nullptr && static_cast<uint32_t>(type) <= 3 && GetAmount(type) > 0;
    if (StartExchange(allowed, "IBSearchMoney", type, value, kIbStateMoneySearch)) {
        m_moneySearchType = type;
        m_moneySearchValue = value;
    }
}

void SClientIBShop::IBCxhSearchIB(int32_t type, int32_t value)
{
    // The same test over types 0..5 and the IB amounts.
    const bool allowed = SGetMe() != nullptr && static_cast<uint32_t>(type) <= 5 && GetIBAmount(type) > 0;
    if (StartExchange(allowed, "IBSearchMoneyIB", type, value, kIbStateIBSearch)) {
        m_moneySearchType = type;
        m_moneySearchValue = value;
    }
}

void SClientIBShop::IBCxhBuy(uint32_t offerId) { BuyOffer("IBBuyMoney", offerId, kIbStateBuyMoney); }

void SClientIBShop::IBCxhBuyIB(uint32_t offerId) { BuyOffer("IBBuyMoneyIB", offerId, kIbStateBuyMoneyIB); }

void SClientIBShop::IBCxhSellMoney(int32_t type, int32_t value)
{
    // value must be positive; GetAmount also range-checks the type, giving 0 and refusal outside
    // it.
    StartExchange(value > 0 && SGetMe() != nullptr && GetAmount(type) > 0, "IBSellMoney", type, value,
                  kIbStateSellMoney);
}

void SClientIBShop::IBCxhSellIB(int32_t type, int32_t value)
{
    StartExchange(value > 0 && SGetMe() != nullptr && GetIBAmount(type) > 0, "IBSellMoneyIB", type, value,
                  kIbStateSellIB);
}

// ---------------------------------------------------------------- smelting

void SClientIBShop::ReqOpenIBTrade(int32_t value) { SendInts("ReqOpRMS", {value}); }

void SClientIBShop::ReqGetSmeltGainGold(int32_t value) { SendInts("ReqGSGG", {value}); }

void SClientIBShop::ReqSmeltGold()
{
    // No request once the count reaches the maximum; e.g. count 3 with maximum 3 sends nothing.
    if (GetCurSmeltCnt() < GetMaxSmeltCnt())
        SendInts("SmeltGold", {});
}

int32_t SClientIBShop::GetCurSmeltCnt() const
{
    const SPlayer* me = SGetMe();
    // 0 without a player.
    return me != nullptr ? me->GetTask().GetTaskVal(kIbSmeltCountTaskVal) : 0;
}

int32_t SClientIBShop::GetMaxSmeltCnt() const
{
    const SPlayer* me = SGetMe();
    const SNpc* avatar = AvatarOf(me);
    if (avatar == nullptr)
        return 0;
    // VIP level v reads row v-1 of "vipcfg"; level 0, a level past the rows or a negative addition
    // gives the base. Example: base 5, level 2, row 1 adding 3 gives 8; the sum is clamped to 32
    // bits.
    const int32_t base = SPlayerCfgIntNamed(kPlayerCommonVar, "player_smeltgold_base_maxcnt");
    const int32_t vip = avatar->m_nSync[kSyncVip];
    ILogicCfg* vipTable = SGetFixedCfg(SCfgSlotOf("vipcfg"));
    if (vip > 0 && vip <= SCfgGetRowCount(vipTable)) {
        const int32_t add = SCfgGetInt(kVipSmeltAddColumn, vipTable, vip - 1);
        if (add >= 0)
            return static_cast<int32_t>(std::clamp<int64_t>(int64_t{base} + add, INT32_MIN, INT32_MAX));
    }
    return base;
}

int32_t SClientIBShop::GetSmeltCostIB(int32_t n) const
{
    const SCfgRow row = SGetSmeltGoldRow(n);
    // 0 when the table has no row for n.
    return row.row != nullptr ? SCfgRow::GetInt(kSmeltGoldCostIb, row) : 0;
}

int32_t SClientIBShop::GetSmeltGainGold(int32_t n) const
{
    const SCfgRow row = SGetSmeltGoldRow(n);
    return row.row != nullptr ? SCfgRow::GetInt(kSmeltGoldGainGold, row) : 0;
}

void SClientIBShop::OnSmeltGoldSuc(int32_t n)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    // Stores n in the task value GetCurSmeltCnt reads, so ReqSmeltGold sees the new count.
    me->GetTask().SetTaskVal(n, kIbSmeltCountTaskVal);
    SRaiseLuaEvent("OnPlayerEvent", "OnSmeltGoldSuc");
}

// ---------------------------------------------------------------- trying on

void SClientIBShop::Open(int32_t mode)
{
    // An earlier avatar try is undone and the try box emptied before the mode changes; mode 0
    // sends tries to the try box, mode 1 to the avatar.
    UndoAvatarTry();
    if (SPlayer* me = SGetMe())
        me->GetItemList().ClearTryBox();
    m_openMode = mode;
    SNpc* avatar = AvatarOf(SGetMe());
    if (avatar == nullptr)
        return;
    // The preview starts from the avatar's template and copies its look.
    if (SNpc* preview = SIbCreatePreview(avatar->m_nTemplateId))
        SIbCopyLook(*avatar, *preview);
}

void SClientIBShop::Close()
{
    // The preview is destroyed as well as the tries undone.
    m_openMode = 0;
    SIbDestroyPreview();
    UndoAvatarTry();
    if (SPlayer* me = SGetMe())
        me->GetItemList().ClearTryBox();
}

int32_t SClientIBShop::PreviewProf(const SPlayer& me) const
{
    // The profession set by ChgModelByProf when it lies in 0..3, the player's own otherwise.
    return m_modelProf >= 0 && m_modelProf <= 3 ? m_modelProf : me.GetProf();
}

void SClientIBShop::ChgModelByProf(int32_t profession)
{
    // Outside 0..3 nothing changes.
    if (static_cast<uint32_t>(profession) > 3)
        return;
    m_modelProf = profession;
    SPlayer* me = SGetMe();
    SNpc* avatar = AvatarOf(me);
    if (avatar == nullptr)
        return;
    // Template id is profession*2 + variant + 1; e.g. profession 2 with variant 0 gives template
    // 5. The player's look is copied only for the player's own profession.
    SNpc* preview = SIbCreatePreview(profession * 2 + SGetProfModelVariant(profession) + 1);
    if (preview != nullptr && profession == me->GetProf())
        SIbCopyLook(*avatar, *preview);
    // Raised even when the preview could not be created.
    SRaiseLuaEvent("OnIBEvent", "ChgModelReady");
}

void SClientIBShop::OnlyTry(uint32_t goodsId)
{
    SPlayer* me = SGetMe();
    SItemMgr* items = SGetItemMgr();
    // Refused while any operation is pending; only the preview changes, not the avatar or the try
    // box.
    if (m_state != kIbStateIdle || me == nullptr || items == nullptr)
        return;
    const int32_t at = FindSell(goodsId);
    if (at < 0)
        return;
    const SItemTemplateId& kind = m_sell[static_cast<size_t>(at)].TmltId;
    SItem* desc = items->GetDescItem(kind.general, kind.detail, kind.particular, kind.level);
    if (desc == nullptr)
        return;
    const int32_t prof = PreviewProf(*me);
    const int32_t channel = desc->GetFigurePart();
    // The resource is chosen for the preview's profession, not the player's.
    const int32_t value = desc->GetResId(prof, SGetProfModelVariant(prof));
    SNpc* preview = SIbPreviewNpc();
    if (preview == nullptr)
        return;
    preview->ClientChgFigure(channel, value);
    SRaiseLuaEvent("OnIBEvent", "OnlyTrySucess", {SLuaUserArg{desc, "SItem"}});
}

void SClientIBShop::OnlyClearTryed(int32_t channel)
{
    SPlayer* me = SGetMe();
    if (m_state != kIbStateIdle || me == nullptr)
        return;
    SNpc* preview = SIbPreviewNpc();
    SNpc* avatar = AvatarOf(me);
    if (preview == nullptr || avatar == nullptr)
        return;
    // For the player's own profession the channel goes back to the avatar's part (0 for a channel
    // outside 0..23); for another profession it is set to 1.
    if (PreviewProf(*me) == me->GetProf())
        preview->ClientChgFigure(channel,
                                 channel >= 0 && channel < kFigureChannels ? avatar->m_nFigureParts[channel] : 0);
    else
        preview->ClientChgFigure(channel, 1);
    SRaiseLuaEvent("OnIBEvent", "OnlyClearTryedSucess", {channel});
}

void SClientIBShop::ClearTryed()
{
    if (SPlayer* me = SGetMe())
        me->GetItemList().ClearTryBox();
}

void SClientIBShop::ReqRmvIBSuit(int32_t column)
{
    // Negative columns are ignored.
    if (column < 0)
        return;
    if (SPlayer* me = SGetMe())
        me->GetItemList().RemoveTryItem(column);
}

void SClientIBShop::MoveAllTryedToBox(const char* friendText)
{
    if (SPlayer* me = SGetMe())
        me->GetItemList().BuyAllTried(friendText != nullptr ? friendText : "");
}

void SClientIBShop::PutIntoTryBox(const SItemTemplateId& kind, uint32_t goodsId, int32_t price, int32_t cut)
{
    SPlayer* me = SGetMe();
    SItemMgr* items = SGetItemMgr();
    if (me == nullptr || items == nullptr)
        return;
    SItem* desc = items->GetDescItem(kind.general, kind.detail, kind.particular, kind.level);
    if (desc == nullptr)
        return;
    // The description item is stamped with the goods id and its discounted price before it enters
    // the try box.
    desc->sellId = goodsId;
    desc->displayPrice = SIbDisplayPrice(price, cut);
    me->GetItemList().AddTryItem(desc);
}

void SClientIBShop::Try(uint32_t goodsId)
{
    if (m_state != kIbStateIdle || SGetMe() == nullptr)
        return;
    const int32_t at = FindSell(goodsId);
    if (at < 0)
        return;
    const SClientIbItemDesc& goods = m_sell[static_cast<size_t>(at)];
    // Mode 0 uses the try box, mode 1 the avatar; any other mode tries nothing. Refused while
    // busy.
    if (m_openMode == 0)
        PutIntoTryBox(goods.TmltId, goods.SellId, goods.Price, goods.Cut);
    else if (m_openMode == 1)
        AvatarTry(goods);
}

void SClientIBShop::Try(int32_t general, int32_t detail, int32_t particular, int32_t level, uint32_t goodsId,
                        int32_t price, int32_t cut)
{
    // Try box only, and only in mode 0; m_state is not checked.
    if (m_openMode != 0 || SGetMe() == nullptr)
        return;
    PutIntoTryBox({general, detail, particular, level}, goodsId, price, cut);
}

void SClientIBShop::AvatarTry(const SClientIbItemDesc& goods)
{
    // The look the avatar had before any try comes back first: saving the
    // tried look of an earlier try would keep it on the avatar for good.
    UndoAvatarTry();
    m_avatarTry = SIbAvatarTry{};
    SNpc* avatar = AvatarOf(SGetMe());
    const SCfgRowPos row = SGetItemTemplateIndex().FindTemplate(goods.TmltId);
    if (avatar == nullptr || !SCfgRowPos::IsValid(row))
        return;
    // Reads the template's figure part and its kItemAttrResProf0Man resource.
    const int32_t channel = SCfgRowPos::GetInt(row, kItemAttrFigurePart);
    const int32_t value = SCfgRowPos::GetInt(row, kItemAttrResProf0Man);
    // A figure part outside the avatar's channels is not tried: there is
    // nothing to change and nothing to restore.
    if (channel == 0 || value == 0 || channel < 0 || channel >= kFigureChannels)
        return;
    // The avatar's current part is saved so UndoAvatarTry can put it back.
    m_avatarTry = {channel, value, avatar->m_nFigureParts[channel], goods.SellId};
    avatar->ClientChgFigure(channel, value);
}

void SClientIBShop::UndoAvatarTry()
{
    SNpc* avatar = AvatarOf(SGetMe());
    // A goods id of 0 marks no try; the channel is checked again before the saved part is
    // restored.
    if (avatar == nullptr || m_avatarTry.goodsId == 0)
        return;
    if (m_avatarTry.channel != 0 && m_avatarTry.value != 0 && m_avatarTry.channel >= 0 &&
        m_avatarTry.channel < kFigureChannels)
        avatar->ClientChgFigure(m_avatarTry.channel, m_avatarTry.savedValue);
    m_avatarTry = SIbAvatarTry{};
}
