/*
 * Holds the local player's action bar and the client side of its VIP services. The bar mirrors 56
 * slots; the server's bar message fills them all at once, and each set or clear request changes a
 * slot locally before it is sent. The VIP part reads gift rows from the "vipcfg" table and gift
 * state from player attribute bits. It reaches the VIP level, task categories and app icons
 * through a host installed with SSetVipServicesHost; with no host the level is -1 and icons are
 * not touched. Tick keeps the recharge icon in step with AppShown, so the host sees only changes.
 */
#include "player/shortcut_vip.h"

#include <algorithm>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"

namespace {

enum : int32_t {
    kVipAwardItem = 3,
    kVipDesc0 = 4,
    kVipDescCount = 8,
};
constexpr int32_t kDirectRcvCategory = 3;
constexpr int32_t kDirectRcvBit = 1 << 1;
constexpr int32_t kForceRechargeIconBit = 1 << 4;

// Set by SSetVipServicesHost and null until then; every use checks it.
IVipServicesHost* gVipHost = nullptr;

ILogicCfg* VipTable() { return SGetFixedCfg(SCfgSlotOf("vipcfg")); }

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kShortcutSlots; }

// -1 without a host, so no gift is reachable then.
int32_t VipLevel() { return gVipHost != nullptr ? gVipHost->GetVipLevel() : -1; }

// Gift n is reachable when n + 1 is not above the VIP level; only the 32
// bits of attribute 15 name gifts, so n outside 0..31 is never reachable
// (n = -1 would otherwise pass and shift by a negative count).
bool GiftReachable(int32_t n) { return n >= 0 && n < kVipGiftBits && int64_t{n} + 1 <= VipLevel(); }

bool GiftTaken(const SPlayer& player, int32_t n)
{
    // Bit n of the gift attribute is set once gift n is taken; callers keep n in 0..31 by checking
    // GiftReachable first.
    return (static_cast<uint32_t>(player.GetAttr(kAttrVipGifts)) >> n & 1u) != 0;
}

} // namespace

void SSetVipServicesHost(IVipServicesHost* host) { gVipHost = host; }
IVipServicesHost* SGetVipServicesHost() { return gVipHost; }

// ---------------------------------------------------------------- shortcut bar

void SPlayerShortCut::Reset()
{
    for (SShortcutSlot& s : Slots)
        s = SShortcutSlot{};
}

void SPlayerShortCut::OnShortcutMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length != kShortcutMsgLength)
        return;
    for (int32_t slot = 0; slot < kShortcutSlots; ++slot) {
        // Each 9-byte record after the id byte holds a type byte, then four little-endian 16-bit
        // ids; slot 3 starts at byte 1 + 27 = 28.
        const uint8_t* rec = data + 1 + slot * kShortcutRecordBytes;
        SShortcutSlot& s = Slots[slot];
        s.type = rec[0];
        for (int32_t i = 0; i < kShortcutIds; ++i)
            s.ids[i] = LoadLe16(rec + 1 + 2 * i);
        // One Lua event is raised per slot, so scripts see all 56 slots after each message.
        SRaiseLuaEvent("OnPlayerEvent", "RecvShortcut",
                       {slot, s.type, static_cast<uint32_t>(s.ids[0]), static_cast<uint32_t>(s.ids[1]),
                        static_cast<uint32_t>(s.ids[2]), static_cast<uint32_t>(s.ids[3])});
    }
}

void SPlayerShortCut::SetShortCut(int32_t slot, int32_t type, int32_t id0, int32_t id1, int32_t id2, int32_t id3)
{
    if (!ValidSlot(slot))
        return;
    // The local slot changes before the request is built and stays changed even if the message
    // cannot be sent.
    Slots[slot] = SShortcutSlot{type, {id0, id1, id2, id3}};
    SRpcMsg msg;
    if (msg.Begin("SetShtct") && msg.Args().PutInt(slot) && msg.Args().PutUInt(static_cast<uint32_t>(type)) &&
        msg.Args().PutUIntX2(static_cast<uint32_t>(id0), static_cast<uint32_t>(id1)) &&
        msg.Args().PutUIntX2(static_cast<uint32_t>(id2), static_cast<uint32_t>(id3)))
        msg.Send();
}

void SPlayerShortCut::ClearShortcut(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    Slots[slot] = SShortcutSlot{};
    SRpcMsg msg;
    if (msg.Begin("ClrShtct") && msg.Args().PutInt(slot))
        msg.Send();
}

int32_t SPlayerShortCut::GetShortcutType(int32_t slot) const { return ValidSlot(slot) ? Slots[slot].type : 0; }

int32_t SPlayerShortCut::GetShortcutId(int32_t slot, int32_t n) const
{
    return ValidSlot(slot) && n >= 0 && n < kShortcutIds ? Slots[slot].ids[n] : 0;
}

// ---------------------------------------------------------------- VIP services

void SPlayerIBProvider::Reset(int32_t owner)
{
    Owner = owner;
    // Setting AppShown back to 0 lets the next Tick add the recharge icon again if it is wanted.
    AppShown = 0;
}

void SPlayerIBProvider::ReqOpenVIPCardUI(int32_t n)
{
    SRpcMsg msg;
    if (msg.Begin("ReqOpenVip") && msg.Args().PutInt(n))
        msg.Send();
}

bool SPlayerIBProvider::GetVipGiftKeys(int32_t n, int32_t keys[4])
{
    const char* text = SCfgGetStr(kVipAwardItem, VipTable(), n);
    // An empty cell, or one that does not parse as four integers, gives no keys.
    return text[0] != 0 && SParseIntQuad(text, keys) == 1;
}

SItem* SPlayerIBProvider::GetVipGift(int32_t n)
{
    int32_t keys[4] = {};
    return GetVipGiftKeys(n, keys) ? SPlayerFeatureWorld().GetDescItem(keys, -1, 0) : nullptr;
}

int32_t SPlayerIBProvider::GetFirstGiftRPId(int32_t n)
{
    return SPlayerFeatureWorld().FirstGiftRPId(n, SPlayerFeatureWorld().AvatarProf());
}

SItem* SPlayerIBProvider::GetRechargeGift(int32_t n)
{
    // A negative profession is clamped to 0 for the goods lookup, while GetFirstGiftRPId passes it
    // as it is.
    return SPlayerFeatureWorld().FirstGiftGoods(n, std::max(0, SPlayerFeatureWorld().AvatarProf()));
}

int32_t SPlayerIBProvider::GetVipGiftState(const SPlayer& player, int32_t n) const
{
    if (!GiftReachable(n))
        return 0;
    // For example, at VIP level 3 gifts 0..2 are reachable, and gift 1 answers 2 when bit 1 of the
    // gift attribute is set.
    return GiftTaken(player, n) ? 2 : 1;
}

const char* SPlayerIBProvider::GetVipGiftDesc(int32_t level, int32_t n)
{
    if (n < 0 || n >= kVipDescCount)
        return "";
    // Level 3 reads row 2; level 0 or below asks for row -1.
    return SCfgGetStr(kVipDesc0 + n, VipTable(), level <= 0 ? -1 : level - 1);
}

void SPlayerIBProvider::ReqVipGift(const SPlayer& player, int32_t n) const
{
    // Nothing is sent for a gift that is unreachable or already taken.
    if (!GiftReachable(n) || GiftTaken(player, n))
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqVipGift") && msg.Args().PutInt(n))
        msg.Send();
}

void SPlayerIBProvider::ReqDirectRcv(const SPlayer& player, uint32_t taskId)
{
    const int32_t category = gVipHost != nullptr ? gVipHost->GetTaskCategory(taskId) : -1;
    // Sent only for tasks of category 3 while bit 1 of the power flags is set; without a host the
    // category is -1, so nothing is sent.
    if (category != kDirectRcvCategory || (player.GetAttr(kAttrPowerFlags) & kDirectRcvBit) == 0)
        return;
    SRpcMsg msg;
    if (msg.Begin("VCardRcvT") && msg.Args().PutUInt(taskId))
        msg.Send();
}

void SPlayerIBProvider::IBTrans(int32_t a, int32_t b, int32_t c, int32_t d)
{
    SRpcMsg msg;
    if (msg.Begin("ReqFreeTrans") && msg.Args().PutIntX4(a, b, c, d))
        msg.Send();
}

void SPlayerIBProvider::Tick(const SPlayer& player)
{
    // The icon is wanted while the player has no recharge total, or while bit 4 of the flags
    // forces it.
    const bool wanted =
        player.GetAttr(kAttrIBTotal) == 0 || (player.GetAttr(kAttrFlags) & kForceRechargeIconBit) != 0;
    if (wanted) {
        // AddApp is called only on the change from not shown. AppShown turns 1 even with no host,
        // so a host installed later gets no AddApp until the icon has been removed and is wanted
        // again.
        if (AppShown != 1 && gVipHost != nullptr)
            gVipHost->AddApp(kRechargeAppId, -1);
        AppShown = 1;
    } else if (AppShown != 0) {
        if (gVipHost != nullptr)
            gVipHost->RmvApp(kRechargeAppId);
        AppShown = 0;
    }
}
