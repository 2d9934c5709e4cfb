/*
 * Keeps what the result screen and gift scripts of an instance need: one SInsResultCache per
 * member, the special and boss monsters killed, and the gift-turning seeds and colours.
 * OnInstResult fills the server's rank, experience and total for a member, OnSelfResult writes the
 * local player's counts, and ShowInsResult turns the map into one script event per record.
 * GetInsResult lends records to scripts by address, so Reset must release those script objects
 * before the map is cleared. The file also reads the instance-list and map-template tables for
 * entry limits, sends the gift-turning requests, and parses the world gift list message into
 * SWorldGiftRecord entries.
 */
#include "player/inst_result.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/activity_tables.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/player_tables.h"
#include "config/tab_config.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "core/client_core.h"
#include "script/lua_userdata_release.h"
#include "script/script_env.h"

namespace {

// The message goes out only when Begin succeeds; nothing is reported on failure.
void SendPlain(const char* name)
{
    SRpcMsg msg;
    if (msg.Begin(name))
        msg.Send();
}

void RaiseResult(const SInsResultCache& r)
{
    SRaiseLuaEvent("OnInstanceEvent", "InstanceResult", {r.PlayerId, r.Value2Tenth});
}

} // namespace

void SPlayerInstResults::Reset()
{
    // The records are handed to the scripts by address (GetInsResult).
    if (IScriptEnv* env = SGetScriptEnv())
        for (const auto& [id, r] : InsResults)
            SReleaseLuaObjectsIn(env->GetLuaState(), &r, sizeof(r));
    // Clearing after the release matters: pointers a script got from GetInsResult point into these
    // map nodes.
    InsResults.clear();
    InsSpecial.clear();
    InsBoss.clear();
    std::memset(InstGiftSeed, 0, sizeof(InstGiftSeed));
    std::memset(InstGiftColor, 0, sizeof(InstGiftColor));
}

void SPlayerInstResults::OnInstResult(uint32_t selfId, uint32_t id, int32_t v1, int32_t v2, int32_t v3)
{
    // Without an avatar in a map the result is dropped, including the movie and end flag for the
    // local player.
    if (!SPlayerFeatureWorld().AvatarInMap())
        return;
    if (id == selfId) {
        const int32_t movie = SPlayerCfgIntNamed(kPlayerCommonVar, "player_instance_movie");
        // A movie of 0 means none is configured; one already loaded is not restarted.
        if (movie != 0 && movie != SPlayerFeatureWorld().LoadedMovieId())
            SPlayerFeatureWorld().PlayMovieAtAvatar(movie);
        SPlayerFeatureWorld().SetAvatarMapGameEnd();
    }
    // operator[] creates a zeroed record on first sight, so the counts OnSelfResult stored for
    // this id are kept.
    SInsResultCache& r = InsResults[id];
    r.PlayerId = id;
    r.Rank = v1;
    r.Exp = v2;
    r.Total = v3;
    // Integer division truncates toward zero: v2 = 125 gives 12, v2 = -15 gives -1.
    r.Value2Tenth = v2 / 10;
}

void SPlayerInstResults::OnSelfResult(uint32_t selfId, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    SInsResultCache r;
    r.PlayerId = selfId;
    r.OpCnt = a;
    r.SkillCnt = b;
    r.DmgedCnt = c;
    r.Time = d;
    r.TeamExp = e;
    // This replaces the whole record, so Rank, Exp, Total and Value2Tenth already stored for
    // selfId read 0 afterwards.
    InsResults[selfId] = r;
}

void SPlayerInstResults::ShowInsResult(uint32_t selfId) const
{
    const auto self = InsResults.find(selfId);
    if (self != InsResults.end())
        RaiseResult(self->second);
    // std::map iterates in ascending id order.
    for (const auto& [id, r] : InsResults)
        if (id != selfId)
            RaiseResult(r);
}

SInsResultCache* SPlayerInstResults::GetInsResult(uint32_t id)
{
    const auto it = InsResults.find(id);
    // The pointer stays valid while other ids are added, because std::map nodes do not move; it
    // dangles after Reset.
    return it != InsResults.end() ? &it->second : nullptr;
}

int32_t SPlayerInstResults::GetInsSpecial(int32_t n) const
{
    // The sign check comes before the size_t cast, so a negative n cannot wrap into a large index.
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

void SPlayerInstResults::HideInsResult()
{
    SPlayerFeatureWorld().JumpLoadedMovie(kInsResultMovieJump, 1);
}

void SPlayerInstResults::OnSpecialKilled(int32_t templateId)
{
    int32_t function = -1;
    if (!SPlayerFeatureWorld().NpcTemplateFunction(templateId, &function))
        return;
    // A cell that is not an integer reads -1: every bit of the byte set.
    const uint32_t kind = (static_cast<uint32_t>(function) >> 8) & 0xFFu;
    // The special bit is tested first, so a kind with both bits set, such as 0x11, lands only in
    // InsSpecial.
    if ((kind & 0x10u) != 0)
        InsSpecial.push_back(templateId);
    else if ((kind & 0x01u) != 0)
        InsBoss.push_back(templateId);
}

int32_t SPlayerInstResults::CanInstReGift()
{
    int32_t keys[4] = {};
    const std::string text = SPlayerFeatureWorld().ItemCfgText("ItemStrVar", "item_inst_lucky_coin");
    // Only a parse result of 1 counts; otherwise no coins are reported. Only the first three keys
    // reach the count.
    if (SParseIntQuad(text.c_str(), keys) != 1)
        return 0;
    // A negative count from the task box is reported as 0.
    return std::max(0, SPlayerFeatureWorld().CountTaskBoxItems(keys[0], keys[1], keys[2]));
}

namespace {

ILogicCfg* InstanList() { return SGetFixedCfg(SCfgSlotOf("instanlist")); }

int32_t InstanListCell(const char* column, int32_t n)
{
    SCfgRow row;
    // A row outside the table reads 0 in every column.
    return SCfgGetRow(InstanList(), n, &row) ? SCfgRowIntNamed(row, column) : 0;
}

// The map template row of row n's instance; empty when n is out of range
// or the instance has no template.
SCfgRow InstanceTemplate(int32_t n)
{
    // Checked here because the instance id is read from the same row index.
    if (n < 0 || n >= SPlayerInstResults::GetCompInstCnt())
        return {};
    return SGetMapTemplateRow(SGetFixedCfg(SCfgSlotOf(kMapTemplateName)), SPlayerInstResults::GetCompInstId(n));
}

} // namespace

int32_t SPlayerInstResults::GetCompInstCnt() { return SCfgGetRowCount(InstanList()); }
int32_t SPlayerInstResults::GetCompInstId(int32_t n) { return InstanListCell("instanlist_instance_id", n); }
int32_t SPlayerInstResults::GetCompInstLv(int32_t n) { return InstanListCell("instanlist_hard_lv", n); }

int32_t SPlayerInstResults::GetCompInstTotalTimes(int32_t n)
{
    const SCfgRow row = InstanceTemplate(n);
    if (row.row == nullptr)
        return 0;
    // Level 3 reads column "map_instance_timeslimit_lv_3".
    const std::string column = "map_instance_timeslimit_lv_" + std::to_string(GetCompInstLv(n));
    return SCfgRowIntNamed(row, column.c_str());
}

int32_t SPlayerInstResults::GetCompInstAveTimes(int32_t n)
{
    if (InstanceTemplate(n).row == nullptr)
        return 0;
    // The subtraction is done in 64 bits so two int32 values cannot overflow. The result can go
    // below zero: a limit of 5 with 7 entries gives -2.
    const int64_t left = int64_t{GetCompInstTotalTimes(n)} -
                         SPlayerFeatureWorld().InstanceEnterTimes(GetCompInstId(n), GetCompInstLv(n));
    return static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

void SPlayerInstResults::ReqBeginInstGift() { SendPlain("ReqInstGTurn"); }
void SPlayerInstResults::ReqInstGift() { SendPlain("ReqInsGift"); }
void SPlayerInstResults::AcceptInstGift() { SendPlain("AcptGift"); }

bool SApplyWorldGiftList(std::vector<SWorldGiftRecord>& gifts, const uint8_t* data, uint32_t length)
{
    // Anything shorter than the 6-byte header is rejected before byte 5 is read.
    if (data == nullptr || length < kWorldGiftHeader)
        return false;
    // The count is one byte, so at most 255 records: 6 + 20 * 255 fits easily in uint32.
    const uint32_t count = data[5];
    // Two records need 6 + 40 = 46 bytes. The check comes before clear(), so a short message
    // leaves the old list in place.
    if (length < kWorldGiftHeader + kWorldGiftRecord * count)
        return false;
    gifts.clear();
    const uint8_t* p = data + kWorldGiftHeader;
    for (uint32_t i = 0; i < count; ++i, p += kWorldGiftRecord) {
        SWorldGiftRecord g;
        // Each record is five little-endian int32 values at offsets 0, 4, 8, 12 and 16.
        g.General = static_cast<int32_t>(LoadLe32(p));
        g.Detail = static_cast<int32_t>(LoadLe32(p + 4));
        g.Particular = static_cast<int32_t>(LoadLe32(p + 8));
        g.Level = static_cast<int32_t>(LoadLe32(p + 12));
        g.Count = static_cast<int32_t>(LoadLe32(p + 16));
        gifts.push_back(g);
    }
    // Bytes 1 to 4 carry the value the event reports.
    SRaiseLuaEvent("OnPlayerEvent", "OnWorldGiftLs", {LoadLe32(data + 1)});
    return true;
}

// The applied or rejected result is not used here; a rejected message simply leaves WorldGifts as
// it was.
void SPlayer::OnWorldGiftList(const uint8_t* data, uint32_t length) { SApplyWorldGiftList(WorldGifts, data, length); }

void SPlayer::ReqWorldGiftLs(uint32_t n) const
{
    SRpcMsg msg;
    // Sent only if both Begin and adding the argument succeed.
    if (msg.Begin("ReqWGift") && msg.Args().PutUInt(n))
        msg.Send();
}

void SPlayer::AcptGainWorldGift(int32_t n) const
{
    SRpcMsg msg;
    if (msg.Begin("AcptWGift") && msg.Args().PutInt(n))
        msg.Send();
}

SItem* SPlayer::GetWorldGiftByIdx(int32_t i) const
{
    if (i < 0 || static_cast<size_t>(i) >= WorldGifts.size())
        return nullptr;
    const SWorldGiftRecord& g = WorldGifts[static_cast<size_t>(i)];
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    // Gifts of general 7 are money and experience kinds that have no item of
    // their own: each detail is shown as an item of general 2 made for it.
    static constexpr int32_t kShownDetail[] = {756, 755, 758, 757, 759, 863};
    // A detail outside 0 to 5 skips the mapping and uses the gift's own keys.
    if (g.General == 7 && g.Detail >= 0 && g.Detail < static_cast<int32_t>(std::size(kShownDetail))) {
        // Detail 2, for example, picks the third table entry as the item detail.
        const int32_t shown[4] = {2, kShownDetail[g.Detail], 0, 0};
        if (SItem* item = world.GetDescItem(shown, g.Count, 0))
            return item;
    }
    const int32_t keys[4] = {g.General, g.Detail, g.Particular, g.Level};
    return world.GetDescItem(keys, g.Count, 0);
}
