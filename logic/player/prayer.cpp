/*
 * Holds the player's praying state: the prayable skills grouped by skill group, the NPCs seen
 * praying and the owner index. It also holds the rate, cost and limit formulas built from player
 * config and the feature world. Each request method checks local conditions, then sends one named
 * RPC message with at most one argument. Derived values are formed in int64 and saturated to int32
 * by ClampInt32.
 */
#include "player/prayer.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "social/sys_message.h"

namespace {

int32_t ClampInt32(int64_t v)
{
    // Saturates instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t CommonInt(const char* key) { return SPlayerCfgIntNamed(kPlayerCommonVar, key); }

void SendPlain(const char* name)
{
    SRpcMsg msg;
    // A failed Begin, or in SendInt a failed argument put, sends nothing.
    if (msg.Begin(name))
        msg.Send();
}

void SendInt(const char* name, int32_t value)
{
    SRpcMsg msg;
    if (msg.Begin(name) && msg.Args().PutInt(value))
        msg.Send();
}

} // namespace

void SPrayer::Reset(int32_t ownerIndex)
{
    // Both lists are emptied; Clear does the same with owner -1.
    owner = ownerIndex;
    PrayableSkills.clear();
    PrayingNpcs.clear();
}

void SPrayer::Clear() { Reset(-1); }

void SPrayer::OnPrayableSkills(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kPrayableSkillsHeader || LoadLe16(data + 1) != 1)
        return;
    PrayableSkills.clear();
    const int32_t count = static_cast<int32_t>(LoadLe32(data + 3));
    // Byte 0 is not read; the kind is at byte 1 and the count at byte 3. Example: a length of 15
    // leaves room for (15 - 7) / 4 = 2 records, so a count of 3 is refused after the lists were
    // already emptied.
    const uint64_t room = (uint64_t{length} - kPrayableSkillsHeader) / kPrayableSkillRecord;
    if (count < 0 || static_cast<uint64_t>(count) > room)
        return;
    const uint8_t* p = data + kPrayableSkillsHeader;
    for (int32_t i = 0; i < count; ++i, p += kPrayableSkillRecord)
        PrayableSkills[LoadLe16(p)].insert(LoadLe16(p + 2));
}

int32_t SPrayer::IsSkillCanPray(int32_t skillId) const
{
    if (skillId < 0 || skillId > 0xFFFF)
        return 0;
    // Every group is searched because the caller gives none.
    for (const auto& [group, skills] : PrayableSkills)
        if (skills.count(static_cast<uint16_t>(skillId)) != 0)
            return 1;
    return 0;
}

void SPrayer::ChgSkillPrayable(int32_t skillId, int32_t on)
{
    // on is compared as given with the 0 or 1 answer, so an on of 2 always goes on to insert,
    // where an id already present changes nothing.
    if (IsSkillCanPray(skillId) == on)
        return;
    // Ids outside 1..4000 have no main-skill row: group 0. A set holds only
    // 16-bit ids, so a larger id can be neither added nor found.
    if (skillId < 0 || skillId > 0xFFFF)
        return;
    // Only the low byte of the group is kept, so it fits the uint16 key.
    const int32_t group = skillId >= 1 && skillId <= 4000 ? (SPlayerFeatureWorld().SkillGroup(skillId) & 0xFF) : 0;
    const auto id = static_cast<uint16_t>(skillId);
    if (on != 0) {
        PrayableSkills[static_cast<uint16_t>(group)].insert(id);
    } else {
        // Removal looks only in the group computed here; the same id listed under another group
        // stays prayable.
        auto it = PrayableSkills.find(static_cast<uint16_t>(group));
        if (it != PrayableSkills.end())
            it->second.erase(id);
    }
}

int32_t SPrayer::LevelRate(const SPlayer& player, const char* column)
{
    // With a positive base interval, the level row for the avatar's profession, series attribute
    // and level is read, and its cell times 3600 is returned: a cell of 50 gives 180000.
    if (CommonInt("player_pray_baseinterval") <= 0)
        return 0;
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    const SCfgRow row = SGetPlayerLvRow(world.AvatarProf(), player.Attr[kAttrSeries], world.AvatarLevel());
    return ClampInt32(int64_t{SCfgRowIntNamed(row, column)} * 3600);
}

int32_t SPrayer::GetSinglePrayExpSpeed(const SPlayer& player) const { return LevelRate(player, "lv_exp_pray_rate"); }

int32_t SPrayer::GetSinglePrayEnergyPSpeed(const SPlayer& player) const
{
    return LevelRate(player, "lv_energy_pray_rate");
}

int32_t SPrayer::GetTwinPrayExpSpeed(const SPlayer& player) const
{
    // Example: a twin percentage of 150 with a single rate of 180000 gives 270000.
    return ClampInt32(int64_t{CommonInt("player_twin_pray_p")} * GetSinglePrayExpSpeed(player) / 100);
}

int32_t SPrayer::GetTwinPrayEnergyPSpeed(const SPlayer& player) const
{
    return ClampInt32(int64_t{CommonInt("player_twin_pray_p")} * GetSinglePrayEnergyPSpeed(player) / 100);
}

int32_t SPrayer::CalcGainOfflineExpCostIB(int32_t seconds, int32_t type)
{
    if (seconds <= 0)
        return 0;
    int32_t percent = 0;
    if (type == 1)
        percent = SPlayerCfgIntNamed(kPlayerOfflineBack, "offback_multiple_expcfg0");
    else if (type == 2)
        percent = SPlayerCfgIntNamed(kPlayerOfflineBack, "offback_multiple_expcfg1");
    else
        return 1;
    // Hours use integer division with at least 1, so 5400 seconds count as 1 hour. 36000 seconds
    // at percent 250 cost 10 x 250 / 100 = 25, and a result below 1 is raised to 1.
    const int64_t hours = std::max<int64_t>(1, seconds / 3600);
    return ClampInt32(std::max<int64_t>(1, hours * percent / 100));
}

int32_t SPrayer::GetEnergyPLimit()
{
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    // Without an avatar the level is 0, and so is the limit. Example: factor 2, base 100 and
    // friend value 20 at level 30 give 2 x 120 x 30 = 7200.
    const int64_t level = world.HasAvatar() ? world.AvatarLevel() : 0;
    const int64_t sum = int64_t{world.FriendOneValue()} + CommonInt("player_pray_energy_maxlimit_base");
    // Each factor is within 32 bits, so the product of three may not fit
    // 64 bits only in theory; the first two are kept within int32 first.
    return ClampInt32(int64_t{ClampInt32(CommonInt("player_pray_energy_maxlimit_c") * sum)} * level);
}

int32_t SPrayer::GetEnergyPPrice() { return CommonInt("player_pray_energy_price"); }

void SPrayer::ReqApplyOfflinePray() const { SendPlain("OfflinePray"); }

void SPrayer::ReqGainOfflineExp(const SPlayer* player, int32_t type) const
{
    if (player != nullptr && player->Id != 0)
        SendInt("GainOfflineExp", type);
}

void SPrayer::ResetOfflinePrayItem(int32_t n) const { SendInt("OflSet", n); }

void SPrayer::ReqBuyEnergyPoint(const SPlayer& player, int32_t n) const
{
    const int64_t cost = int64_t{n} * GetEnergyPPrice();
    // Example: n 5 at price 20 costs 100, while n 0 costs 0 and sends nothing. The checks run in
    // this order, and none of them shows a message.
    if (cost < 1)
        return;
    if (player.Attr[kAttrEnergy] >= GetEnergyPLimit())
        return;
    if (player.GetItemList().GetItemboxMoney(0) < cost)
        return;
    SendInt("PrayBuy", n);
}

bool SPrayer::PrayCheck(const SPlayer* player)
{
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    if (player == nullptr || player->Id == 0 || !world.HasAvatar())
        return false;
    // The silent checks come first: no player id, no avatar, a pray state already set or no act
    // permission answer false without any message.
    if (player->Attr[kAttrPrayState] != 0 || world.AvatarActPermission() == 0)
        return false;
    if ((player->Attr[kAttrFlags] & (1 << 3)) != 0)
        return true;
    SSysMessageId(kStrCannotPray, 0);
    return false;
}

void SPrayer::ReqSinglePray(const SPlayer* player) const
{
    if (PrayCheck(player))
        SendPlain("SiPray");
}

void SPrayer::ReqTwinPray(const SPlayer* player, uint32_t roleId) const
{
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    if (!PrayCheck(player) || !world.AvatarInMap())
        return;
    const int32_t partner = world.FindPlayerNpc(roleId);
    if (partner < 0)
        return;
    const int64_t distSq = world.DistSqToAvatar(partner);
    if (distSq < 0)
        return;
    const int64_t reach = CommonInt("player_twin_pray_dist");
    // The distance is compared squared in 64 bits, so a reach of 300 allows distSq up to 90000.
    // Beyond that, the avatar is sent toward the partner and no request goes out; a negative
    // partner index or distance sends nothing.
    if (distSq > reach * reach) {
        world.GotoPlayer(roleId);
        return;
    }
    SRpcMsg msg;
    if (msg.Begin("TwiPray") && msg.Args().PutUInt(roleId))
        msg.Send();
}

namespace {

// The keys of offline-pray item n (0..2); false for another n or a text
// that does not parse.
bool OfflinePrayKeys(int32_t n, int32_t keys[4])
{
    if (n < 0 || n >= kOfflinePrayItems)
        return false;
    const std::string key = "item_pray_" + std::to_string(n);
    // The four keys are accepted only when the parse answers exactly 1.
    return SParseIntQuad(SPlayerFeatureWorld().ItemCfgText("PrayItems", key.c_str()).c_str(), keys) == 1;
}

} // namespace

SItem* SPrayer::GetOfflinePrayItem(int32_t n)
{
    int32_t keys[4] = {};
    if (!OfflinePrayKeys(n, keys))
        return nullptr;
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    // The bag count of the first three keys, floored at 0, becomes the described item's count.
    const int32_t held = std::max(0, world.CountBagItems(keys[0], keys[1], keys[2]));
    return world.GetDescItem(keys, held, 0);
}

int32_t SPrayer::OfflineRate(int32_t n, int32_t singleRate)
{
    const SItem* item = GetOfflinePrayItem(n);
    if (item == nullptr)
        return 0;
    // The template value acts as a percentage: 50 with a single rate of 180000 gives 90000.
    return ClampInt32(int64_t{SPlayerFeatureWorld().ItemTemplateInt130(item)} * singleRate / 100);
}

int32_t SPrayer::GetOfflinePrayExpSpeed(const SPlayer& player, int32_t n) const
{
    return OfflineRate(n, GetSinglePrayExpSpeed(player));
}

int32_t SPrayer::GetOfflinePrayEnergyPSpeed(const SPlayer& player, int32_t n) const
{
    return OfflineRate(n, GetSinglePrayEnergyPSpeed(player));
}

int32_t SPrayer::GetTotalAveOfflineTime(int32_t n)
{
    int32_t keys[4] = {};
    if (!OfflinePrayKeys(n, keys))
        return 0;
    // A negative answer from the world reads as 0.
    return std::max(0, SPlayerFeatureWorld().CountUnexpiredBagItems(keys));
}

int32_t SPrayer::RefreshPrayingPlayers()
{
    PrayingNpcs.clear();
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    const int32_t prayAct = CommonInt("player_pray_act_id");
    std::vector<int32_t> inView;
    world.ViewNpcs(&inView);
    // The list is rebuilt on each call in the world's view order. An NPC joins when its current
    // act equals the configured pray act and its display flags lack kDisplayFlagNoPrayList.
    for (int32_t npc : inView)
        if (world.NpcCurAct(npc) == prayAct && (world.NpcDisplayFlags(npc) & kDisplayFlagNoPrayList) == 0)
            PrayingNpcs.push_back(npc);
    return static_cast<int32_t>(PrayingNpcs.size());
}

int32_t SPrayer::GetPrayingPlayerNpcs(int32_t i) const
{
    return i >= 0 && static_cast<size_t>(i) < PrayingNpcs.size() ? PrayingNpcs[static_cast<size_t>(i)] : -1;
}
