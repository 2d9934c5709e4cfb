/*
 * Keeps one player's stall on the client, either their own (kStateOwn) or one they are viewing
 * (kStateViewing). The Req methods check what they can locally and send a named RPC through
 * Request. The server's answers arrive through OpenSale, OpenView, CloseSale and the other report
 * methods, and message 111 adds and removes goods through the On handlers. Goods are pool items
 * held by index and creatures held by pointer, and ReleaseGoods gives both back. Each report
 * raises an OnSaleEvent for the scripts, and chat lines stay per channel until the stall closes or
 * is cleared.
 */
#include "item/stall.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/le_reader.h"
#include "config/player_tables.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/creature.h"

namespace {

// Copies at most `chars` characters of a text (null: "") and ends it.
void CopyCut(char* out, size_t chars, const char* text)
{
    // strncpy leaves the copy unterminated when the text has chars characters or more. out
    // therefore needs chars + 1 bytes, and callers pass a field size minus one.
    std::strncpy(out, text != nullptr ? text : "", chars);
    out[chars] = '\0';
}

// Masks the filtered words of a private copy of the text with '*'.
std::string Filtered(const char* text)
{
    // A null text reads as empty, so the filter is never handed a null pointer.
    std::string copy = text != nullptr ? text : "";
    if (!copy.empty())
        SFilterText(copy.data(), SGetTextFilter(), '*');
    // SFilterText works on the bytes up to the first NUL; keep that text.
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

void RaiseSale(const char* name, std::initializer_list<SLuaEventArg> args = {})
{
    // Every sale event goes out under the one Lua event OnSaleEvent, and the name tells the events
    // apart.
    SRaiseLuaEvent("OnSaleEvent", name, args);
}

SLuaUserArg ItemArg(SItem* item) { return {item, "SItem"}; }
SLuaUserArg CreatureArg(SCreature* creature) { return {creature, "SCreature"}; }

// A named request with its arguments; nothing goes out when an argument
// does not fit.
class Request {
public:
    // m_ok starts from Begin's result and each argument ANDs in its own result. Once any put
    // fails, later puts are skipped and Send does nothing.
    explicit Request(const char* name) { m_ok = m_msg.Begin(name) != 0; }
    Request& Int(int32_t v) { m_ok = m_ok && m_msg.Args().PutInt(v) != 0; return *this; }
    Request& UInt(uint32_t v) { m_ok = m_ok && m_msg.Args().PutUInt(v) != 0; return *this; }
    // A null string goes out as an empty one.
    Request& Str(const char* v) { m_ok = m_ok && m_msg.Args().PutString(v != nullptr ? v : "") != 0; return *this; }
    void Send() { if (m_ok) m_msg.Send(); }

private:
    SRpcMsg m_msg;
    bool m_ok = false;
};

// The figure part of the mount: above 1 the avatar rides.
constexpr int32_t kSaleMountFigurePart = 6;

} // namespace

uint32_t SSaleMsgLength(uint8_t kind)
{
    // The fixed whole length of each handled message 111 kind. Kinds not listed give 0.
    switch (kind) {
    case kSaleMsgItemAdded:
        return kSaleItemAddedLen;
    case kSaleMsgCreatureAdded:
        return kSaleCreatureAddedLen;
    case kSaleMsgItemRemoved:
    case kSaleMsgCreatureRemoved:
        return kSaleRemovedLen;
    default:
        return 0;
    }
}

SSaleTime SSaleTimeFor(int32_t duration, int32_t unit, int32_t unitPrice)
{
    // A unit of 0 or less would divide by zero, so it yields a default-built time and cost.
    if (unit <= 0)
        return {};
    // Rounds the duration up to whole units, with at least one unit. Duration 90 with 60-second
    // units gives (60 + 89) / 60 = 2 units: 120 seconds costing 2 x unitPrice. A duration of 0 or
    // below still buys one unit. The 64-bit math keeps units x price from overflowing.
    const int64_t units = std::max<int64_t>(1, (static_cast<int64_t>(unit) + duration - 1) / unit);
    return {units * unit, units * unitPrice};
}

void SReleaseSaleCreature(SCreature* creature)
{
    // After the pet pool is gone (the player record outlives it at exit)
    // there is nothing left to give back.
    if (creature == nullptr || !g_CreaturePool.IsCreated())
        return;
    creature->ReleaseNpc();
    SCreature::Free(creature);
}

// ---------------------------------------------------------------- life cycle

SPlayerSale::SPlayerSale()
{
    // Reserves each channel up front, so the first chat lines do not reallocate.
    for (auto& channel : m_chat)
        channel.reserve(kSaleChatReserve);
}

// The goods go back to their pools when the stall object is destroyed.
SPlayerSale::~SPlayerSale() { ReleaseGoods(); }

void SPlayerSale::Reset(int32_t owner)
{
    // Clear sets the owner to -1, so the new owner has to be stored after it.
    Clear();
    m_owner = owner;
}

void SPlayerSale::Clear()
{
    ReleaseGoods();
    for (auto& channel : m_chat)
        channel.clear();
    m_name[0] = '\0';
    m_intro[0] = '\0';
    m_state = kStateNone;
    m_openTime = 0;
    m_duration = 0;
    m_sellerId = 0;
    m_owner = -1;
}

void SPlayerSale::ReleaseGoods()
{
    // Taken out first: a released item or creature must never be found in
    // the lists again.
    std::vector<int32_t> items;
    items.swap(m_items);
    std::vector<SCreature*> creatures;
    creatures.swap(m_creatures);
    for (int32_t index : items)
        SReleaseItem(index);
    for (SCreature* creature : creatures)
        SReleaseSaleCreature(creature);
    // The cursors restart because both lists are now empty.
    m_itemIter = 0;
    m_creatureIter = 0;
}

SPlayer* SPlayerSale::Owner() const { return SOwnerPlayer(m_owner); }

SNpc* SPlayerSale::Avatar() const
{
    const SPlayer* player = Owner();
    // The avatar is the owner's NPC, found through the owner's NpcIndex.
    return player != nullptr ? SGetNpc(player->NpcIndex) : nullptr;
}

int64_t SPlayerSale::BagMoney() const
{
    SPlayer* player = Owner();
    // Only the bag's money counts toward stall costs. Without an owner it counts as 0.
    return player != nullptr ? player->GetItemList().GetMoney(SPlayerItemList::kBagBox) : 0;
}

int32_t SPlayerSale::GetSaleTimeCost() const { return SPlayerCfgIntNamed(kPlayerCommonVar, "player_sale_min_price"); }

int32_t SPlayerSale::GetSaleMinTime() const { return SPlayerCfgIntNamed(kPlayerCommonVar, "player_sale_min_time"); }

SSaleTime SPlayerSale::TimeFor(int32_t duration) const
{
    return SSaleTimeFor(duration, GetSaleMinTime(), GetSaleTimeCost());
}

// ---------------------------------------------------------------- requests

int32_t SPlayerSale::CanSale()
{
    SNpc* avatar = Avatar();
    // Without an avatar there is nobody to stand at the stall. A stall needs
    // an avatar that is free to start a new action (its action's free flag),
    // stands on its own feet (mount part at most 1) and is not held by
    // another object that has not let go yet (attached with no release
    // counting down).
    if (avatar == nullptr || avatar->IsDead() || avatar->m_action.free == 0 ||
        avatar->m_nFigureParts[kSaleMountFigurePart] > 1 ||
        (avatar->m_action.GetKind() == npcdo_attached && avatar->m_action.state.attachRelease == -1)) {
        SSysMessageId(kStrSaleForbidden, 1);
        return 0;
    }
    const SPlayer* player = Owner();
    // The player's flag attribute must carry the sale-allowed bit. Otherwise the player is told
    // and 0 is returned.
    if ((player->GetAttr(kAttrFlags) & kSaleAllowedFlag) != 0)
        return 1;
    SSysMessageId(kStrSaleNotAllowed, 1);
    return 0;
}

void SPlayerSale::ReqOpenSale(int32_t duration)
{
    // Money is checked first, against the rounded-up time. For example, 90 seconds with 60-second
    // units costs two units. CanSale and its messages run only when the money suffices.
    if (BagMoney() < TimeFor(duration).cost || !CanSale())
        return;
    Request("ReqOpenUserSale").Int(duration).Send();
}

void SPlayerSale::ReqAdd(uint32_t itemId, int32_t price)
{
    SPlayer* player = Owner();
    // Only an item that the owner's own item list holds under this id can be offered.
    if (player == nullptr || player->GetItemList().SearchID(itemId) == nullptr)
        return;
    Request("ReqUsrGAdd").UInt(itemId).Int(price).Send();
}

void SPlayerSale::ReqRmv(uint32_t itemId) { Request("ReqUsrGRmv").UInt(itemId).Send(); }

void SPlayerSale::ReqAddCreature(uint32_t creatureId, int32_t price)
{
    SPlayer* player = Owner();
    // Likewise, only a creature from the owner's creature list can be offered.
    if (player == nullptr || player->GetCreatureList().SearchID(creatureId) == nullptr)
        return;
    Request("ReqUsrAddCreature").UInt(creatureId).Int(price).Send();
}

void SPlayerSale::ReqRmvCreature(uint32_t creatureId) { Request("ReqUsrRmvCreature").UInt(creatureId).Send(); }

int32_t SPlayerSale::ReqRename(const char* name)
{
    // The name is filtered before it is sent, and Rename filters the server's reply again. The
    // return value is 1 whether or not the request went out.
    const std::string filtered = Filtered(name);
    Request("ReqRenameUS").Str(filtered.c_str()).Send();
    return 1;
}

void SPlayerSale::ReqEditIntro(const char* text) { Request("ReqSaleEditIntro").Str(text).Send(); }

void SPlayerSale::ReqTimeExtend(int32_t duration)
{
    const int64_t cost = TimeFor(duration).cost;
    // A cost below 1, such as when the unit price is 0, sends nothing, and so does a cost above
    // the bag money.
    if (cost < 1 || cost > BagMoney())
        return;
    Request("ReqExtendTime").Int(duration).Send();
}

void SPlayerSale::ReqChat(const char* text)
{
    // Null text, or text longer than kSaleChatMaxChars bytes, is not sent.
    if (text == nullptr || std::strlen(text) > kSaleChatMaxChars)
        return;
    Request("ReqSaleChat").Str(text).Send();
}

void SPlayerSale::ReqView(uint32_t playerId) { Request("ReqOpenView").UInt(playerId).Send(); }

void SPlayerSale::ReqBuyItem(uint32_t itemId, int32_t count)
{
    // Goods on one's own stall cannot be bought. Only goods currently in the stall's lists can be
    // bought.
    if (m_state == kStateOwn || FindSaleItem(itemId) == nullptr)
        return;
    Request("ReqUsBuy").UInt(itemId).Int(count).Send();
}

void SPlayerSale::ReqBuyCreature(uint32_t creatureId)
{
    if (m_state == kStateOwn || FindSaleCreature(creatureId) == nullptr)
        return;
    Request("ReqUsBuyCreature").UInt(creatureId).Send();
}

void SPlayerSale::ReqClose() { Request("CloseDlg").Send(); }

// ---------------------------------------------------------------- server reports

void SPlayerSale::OpenSale(int32_t duration)
{
    // Any previous stall or view is closed first, which releases its goods and raises CloseSale.
    CloseSale();
    SNpc* avatar = Avatar();
    if (avatar == nullptr)
        return;
    m_state = kStateOwn;
    m_openTime = plat::UnixTime();
    // m_duration holds the rounded-up seconds, not the duration that was asked for.
    m_duration = TimeFor(duration).seconds;
    m_sellerId = 0;
    // The stall starts under the default name from the string table until a rename arrives.
    CopyCut(m_name, kSaleNameSize - 1, SGetStringResText(kStrSaleDefaultName));
    // The stall action plays only when the avatar's figure has it. The name over the avatar is set
    // either way.
    if (SNpcHasFigureAction(avatar, kSaleStallAction))
        avatar->m_action.StartStateAction(0, 0, 1, kSaleStallAction, -1, 0, 100, 1);
    avatar->SetAppName(m_name);
    RaiseSale("OpenSale", {duration});
}

void SPlayerSale::OpenView(uint32_t sellerId)
{
    CloseSale();
    if (Avatar() == nullptr)
        return;
    m_state = kStateViewing;
    m_openTime = plat::UnixTime();
    m_duration = 0;
    m_sellerId = sellerId;
    RaiseSale("OpenView", {sellerId});
}

void SPlayerSale::CloseSale()
{
    // Without an avatar the method returns at once, leaving the state, goods and chat as they
    // were.
    SNpc* avatar = Avatar();
    if (avatar == nullptr)
        return;
    // Only one's own stall put the avatar into the stall action and set its name, so only then are
    // they undone.
    if (m_state == kStateOwn) {
        avatar->m_action.EndStateAction();
        avatar->SetAppName("");
    }
    ReleaseGoods();
    m_name[0] = '\0';
    m_intro[0] = '\0';
    // Raised after the goods are released but before the chat is cleared, so the chat lines are
    // still readable inside the event.
    RaiseSale("CloseSale");
    for (auto& channel : m_chat)
        channel.clear();
    m_openTime = 0;
    m_duration = 0;
    m_sellerId = 0;
    m_state = kStateNone;
}

void SPlayerSale::ExtendTime(int32_t duration)
{
    // Only one's own stall has a running time to extend.
    if (m_state != kStateOwn)
        return;
    const int64_t added = TimeFor(duration).seconds;
    m_duration += added;
    // The added seconds are 64-bit. The event gets them clamped to the 32-bit range.
    RaiseSale("OnTimeExtend", {static_cast<int32_t>(std::clamp<int64_t>(added, INT32_MIN, INT32_MAX))});
}

int32_t SPlayerSale::Rename(const char* name)
{
    const std::string filtered = Filtered(name);
    // Cut to kSaleNameSize - 1 characters after filtering. The event receives the uncut filtered
    // name, which can be longer than the stored one.
    CopyCut(m_name, kSaleNameSize - 1, filtered.c_str());
    RaiseSale("SaleRename", {filtered.c_str()});
    return 1;
}

int32_t SPlayerSale::EditIntro(const char* text)
{
    // The intro is cut first and then filtered in place, whereas Rename filters before it cuts.
    CopyCut(m_intro, kSaleIntroSize - 1, text);
    if (m_intro[0] != '\0')
        SFilterText(m_intro, SGetTextFilter(), '*');
    RaiseSale("IntroChged");
    return 1;
}

void SPlayerSale::ProcessItemCntChg(uint32_t itemId, int32_t count)
{
    SItem* item = FindSaleItem(itemId);
    // Count changes for goods that are not listed are ignored.
    if (item == nullptr)
        return;
    item->SetItemCount(count);
    RaiseSale("UpdateSale", {ItemArg(item)});
}

void SPlayerSale::OnChatMsg(const char* sender, const char* text)
{
    SSaleChatLine line;
    // Sender and text are cut to the sizes of their fields.
    CopyCut(line.sender, kSaleSenderSize - 1, sender);
    CopyCut(line.text, kSaleChatTextSize - 1, text);
    const char* system = SGetStringResText(kStrSaleSystemSender);
    // A line is a system line only when its sender matches the system sender text exactly. Such a
    // line goes to kSaleChatSystem and the event gets 0; any other line goes to kSaleChatTalk with
    // 1.
    const bool fromSystem = sender != nullptr && system != nullptr && std::strcmp(sender, system) == 0;
    m_chat[fromSystem ? kSaleChatSystem : kSaleChatTalk].push_back(line);
    RaiseSale("ChatMsgCome", {fromSystem ? 0 : 1, sender != nullptr ? sender : "", text != nullptr ? text : ""});
}

// ---------------------------------------------------------------- message 111

bool SPlayerSale::OnSaleItemAdded(const uint8_t* m, uint32_t length)
{
    // The whole layout first: the id, the kind record inside the net
    // record, and the price behind it.
    SLeReader in(m, length);
    in.Skip(kSaleMsgIdAt);
    const uint32_t itemId = in.U32();
    in.Skip(2);
    SItemKind kind;
    kind.general = in.U8();
    kind.detail = in.U16();
    kind.particular = in.U16();
    kind.level = in.U16();
    // Skips from wherever the kind record ended to the fixed offset of the price.
    in.Skip(kSaleItemPriceAt - in.Pos());
    const int32_t price = in.I32();
    // One Ok check after all reads decides rejection. Only here does the handler return false;
    // every later drop still counts as handled.
    if (!in.Ok())
        return false;
    // An item of id 0 counts as not live: the pool would never take it
    // back, so it is not built at all.
    if (itemId == 0)
        return true;
    // Builds a pool item of the announced kind with count 1, then loads it from the net record. If
    // the load fails, the index is given back.
    const int32_t index = SCreateItem(0, kind, 1);
    SItem* item = SGetItem(index);
    if (item == nullptr)
        return true;
    if (!item->LoadFromNetData(m + kSaleMsgRecordAt, kItemNetRecordLen)) {
        SReleaseItem(index);
        return true;
    }
    item->displayPrice = price;
    // The id from the message is set after loading, so it is the one FindSaleItem and removal
    // match against.
    item->id = itemId;
    m_items.push_back(index);
    RaiseSale("AddSale", {ItemArg(item), price});
    return true;
}

bool SPlayerSale::OnSaleItemRemoved(const uint8_t* m, uint32_t length)
{
    SLeReader in(m, length);
    in.Skip(kSaleMsgIdAt);
    const uint32_t itemId = in.U32();
    if (!in.Ok())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Indexes whose item is no longer live are skipped.
        SItem* item = SGetLiveItem(m_items[i]);
        if (item == nullptr || item->GetID() != itemId)
            continue;
        const int32_t index = m_items[i];
        // Taken out of the list before the event, so a script walking the stall during RmvSale no
        // longer finds it.
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        // Still valid inside the event; given back afterwards.
        RaiseSale("RmvSale", {ItemArg(item)});
        SReleaseItem(index);
        return true;
    }
    // An id that is not listed is still accepted as handled.
    return true;
}

bool SPlayerSale::OnSaleCreatureAdded(const uint8_t* m, uint32_t length)
{
    SLeReader in(m, length);
    in.Skip(kSaleMsgIdAt);
    const uint32_t creatureId = in.U32();
    in.Skip(kSaleCreatureTemplateAt - in.Pos());
    // Read as a 16-bit template id. A value of 0 builds no creature.
    const int32_t templateId = in.U16();
    in.Skip(kSaleCreaturePriceAt - in.Pos());
    const int32_t price = in.I32();
    if (!in.Ok())
        return false;
    if (templateId == 0)
        return true;
    SCreature* creature = SCreature::Create(creatureId, templateId);
    if (creature == nullptr)
        return true;
    // If the load fails, the creature goes back through SReleaseSaleCreature, which also lets go
    // of its NPC.
    if (!creature->LoadFromNetData(m + kSaleMsgRecordAt, kCreatureNetDataLen)) {
        SReleaseSaleCreature(creature);
        return true;
    }
    creature->sellPrice = price;
    m_creatures.push_back(creature);
    RaiseSale("AddCreatureSale", {CreatureArg(creature), price});
    return true;
}

bool SPlayerSale::OnSaleCreatureRemoved(const uint8_t* m, uint32_t length)
{
    SLeReader in(m, length);
    in.Skip(kSaleMsgIdAt);
    const uint32_t creatureId = in.U32();
    if (!in.Ok())
        return false;
    const auto it = std::find_if(m_creatures.begin(), m_creatures.end(),
                                 [creatureId](const SCreature* c) { return c->GetID() == creatureId; });
    if (it == m_creatures.end())
        return true;
    SCreature* creature = *it;
    // Removed from the list before the event and released after it, so the pointer is still valid
    // inside RmvCreatureSale.
    m_creatures.erase(it);
    RaiseSale("RmvCreatureSale", {CreatureArg(creature)});
    SReleaseSaleCreature(creature);
    return true;
}

// ---------------------------------------------------------------- readers

const char* SPlayerSale::GetSellerName() const
{
    // On one's own stall the seller is the owner. On a viewed stall the seller's NPC is looked up
    // by m_sellerId, and the name is "" when it is not found.
    if (m_state == kStateOwn) {
        const SPlayer* player = Owner();
        return player != nullptr ? player->GetName() : "";
    }
    const SNpcSet* set = SGetNpcSet();
    const SNpc* npc = set != nullptr ? SGetNpc(set->FindPlayerNpcIndex(m_sellerId)) : nullptr;
    return npc != nullptr ? npc->m_szName : "";
}

SItem* SPlayerSale::FindSaleItem(uint32_t itemId) const
{
    for (int32_t index : m_items)
        if (SItem* item = SGetLiveItem(index); item != nullptr && item->GetID() == itemId)
            return item;
    return nullptr;
}

SCreature* SPlayerSale::FindSaleCreature(uint32_t creatureId) const
{
    for (SCreature* creature : m_creatures)
        if (creature->GetID() == creatureId)
            return creature;
    return nullptr;
}

int32_t SPlayerSale::GetChatMsgCnt(int32_t channel) const
{
    // A channel outside the range counts 0 lines.
    return channel >= 0 && channel < kSaleChatChannels ? static_cast<int32_t>(m_chat[channel].size()) : 0;
}

const SSaleChatLine* SPlayerSale::ChatLine(int32_t channel, int32_t i) const
{
    // Any bad channel or line index yields null, which GetChatMsg and GetChatSender turn into "".
    if (channel < 0 || channel >= kSaleChatChannels || i < 0 || static_cast<size_t>(i) >= m_chat[channel].size())
        return nullptr;
    return &m_chat[channel][static_cast<size_t>(i)];
}

const char* SPlayerSale::GetChatMsg(int32_t channel, int32_t i) const
{
    const SSaleChatLine* line = ChatLine(channel, i);
    return line != nullptr ? line->text : "";
}

const char* SPlayerSale::GetChatSender(int32_t channel, int32_t i) const
{
    const SSaleChatLine* line = ChatLine(channel, i);
    return line != nullptr ? line->sender : "";
}

SItem* SPlayerSale::NextIterItems()
{
    // Steps past indexes whose item is no longer live. Only ReleaseGoods sets the cursor back to
    // 0.
    while (m_itemIter < m_items.size()) {
        if (SItem* item = SGetLiveItem(m_items[m_itemIter++]))
            return item;
    }
    return nullptr;
}

SCreature* SPlayerSale::NextIterCreatures()
{
    // Creatures are held by pointer and handed out without a liveness check, unlike items.
    return m_creatureIter < m_creatures.size() ? m_creatures[m_creatureIter++] : nullptr;
}
