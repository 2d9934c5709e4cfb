/*
 * Keeps the result records, special values and gift seed and color grids of the local player's
 * instance, and decodes the world gift list message. Result records are keyed by role id.
 * OnInstResult stores a role's three values, but only while the avatar is in a map. OnSelfResult
 * stores the player's own five values. ShowInsResult raises one script event per stored record.
 * Gift requests are name-only RPC messages.
 */
#include "player/inst_result.h"

#include <cstring>

#include "base/byte_order.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"

namespace {

void SendPlain(const char* name)
{
    SRpcMsg msg;
    // The message goes out only when Begin accepts the name; otherwise nothing is sent.
    if (msg.Begin(name))
        msg.Send();
}

void RaiseResult(const SInsResultCache& r)
{
    // Scripts get only the id and the second value in tenths, not the whole record.
    SRaiseLuaEvent("OnInstanceEvent", "InstanceResult", {r.Id, r.Value2Tenth});
}

} // namespace

void SPlayerInstResults::Reset()
{
    InsResults.clear();
    InsSpecial.clear();
    InsBoss.clear();
    std::memset(InstGiftSeed, 0, sizeof(InstGiftSeed));
    std::memset(InstGiftColor, 0, sizeof(InstGiftColor));
}

void SPlayerInstResults::OnInstResult(uint32_t selfId, uint32_t id, int32_t v1, int32_t v2, int32_t v3)
{
    // Results that arrive while the avatar is not in a map are dropped.
    if (!SPlayerFeatureWorld().AvatarInMap())
        return;
    // The result movie and the map's end flag come with the movie and map
    // modules; the record is kept either way.
    (void)selfId;
    // operator[] creates the record the first time an id is seen, and updates it in place
    // afterwards.
    SInsResultCache& r = InsResults[id];
    r.Id = id;
    r.Values[0] = v1;
    r.Values[1] = v2;
    r.Values[2] = v3;
    // Integer division truncates toward zero: 57 gives 5, and -57 gives -5.
    r.Value2Tenth = v2 / 10;
}

void SPlayerInstResults::OnSelfResult(uint32_t selfId, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    // A fresh record replaces whatever was stored under selfId, so Values an earlier OnInstResult
    // put there are not kept.
    SInsResultCache r;
    r.Id = selfId;
    const int32_t own[5] = {a, b, c, d, e};
    std::memcpy(r.Own, own, sizeof(own));
    InsResults[selfId] = r;
}

void SPlayerInstResults::ShowInsResult(uint32_t selfId) const
{
    // The player's own record is raised ahead of the others, and is skipped when absent.
    const auto self = InsResults.find(selfId);
    if (self != InsResults.end())
        RaiseResult(self->second);
    for (const auto& [id, r] : InsResults)
        if (id != selfId)
            RaiseResult(r);
}

const SInsResultCache* SPlayerInstResults::GetInsResult(uint32_t id) const
{
    const auto it = InsResults.find(id);
    return it != InsResults.end() ? &it->second : nullptr;
}

int32_t SPlayerInstResults::GetInsSpecial(int32_t n) const
{
    // Indices outside InsSpecial read 0.
    return n >= 0 && static_cast<size_t>(n) < InsSpecial.size() ? InsSpecial[static_cast<size_t>(n)] : 0;
}

void SPlayerInstResults::SetInstGiftSeed(int32_t n, int32_t value)
{
    if (n >= 0 && n < kInstGiftColorRows)
        InstGiftSeed[n] = value;
}

int32_t SPlayerInstResults::GetInstGiftSeed(int32_t n) const
{
    return n >= 0 && n < kInstGiftColorRows ? InstGiftSeed[n] : 0;
}

void SPlayerInstResults::SetInstGiftColor(int32_t n, int32_t m, int32_t value)
{
    if (n >= 0 && n < kInstGiftColorRows && m >= 0 && m < kInstGiftColorCols)
        InstGiftColor[n][m] = value;
}

int32_t SPlayerInstResults::GetInstGiftColor(int32_t n, int32_t m) const
{
    return n >= 0 && n < kInstGiftColorRows && m >= 0 && m < kInstGiftColorCols ? InstGiftColor[n][m] : 0;
}

void SPlayerInstResults::ReqBeginInstGift() { SendPlain("ReqInstGTurn"); }
void SPlayerInstResults::ReqInstGift() { SendPlain("ReqInsGift"); }
void SPlayerInstResults::AcceptInstGift() { SendPlain("AcptGift"); }

bool SApplyWorldGiftList(std::vector<SWorldGiftRecord>& gifts, const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kWorldGiftHeader)
        return false;
    // The record count is the single byte at offset 5, so one message carries at most 255 gifts.
    const uint32_t count = data[5];
    // For example, 3 records need at least the header plus three record sizes; a shorter message
    // is rejected whole.
    if (length < kWorldGiftHeader + kWorldGiftRecord * count)
        return false;
    // Clearing only after both length checks leaves the previous list intact when a message is
    // rejected.
    gifts.clear();
    const uint8_t* p = data + kWorldGiftHeader;
    for (uint32_t i = 0; i < count; ++i, p += kWorldGiftRecord) {
        SWorldGiftRecord g;
        g.General = static_cast<int32_t>(LoadLe32(p));
        g.Detail = static_cast<int32_t>(LoadLe32(p + 4));
        g.Particular = static_cast<int32_t>(LoadLe32(p + 8));
        g.Level = static_cast<int32_t>(LoadLe32(p + 12));
        g.Count = static_cast<int32_t>(LoadLe32(p + 16));
        gifts.push_back(g);
    }
    // The event carries the little-endian word at offset 1, and it is raised only after the list
    // has been replaced.
    SRaiseLuaEvent("OnPlayerEvent", "OnWorldGiftLs", {LoadLe32(data + 1)});
    return true;
}

// A rejected message is dropped without any notice.
void SPlayer::OnWorldGiftList(const uint8_t* data, uint32_t length) { SApplyWorldGiftList(WorldGifts, data, length); }
