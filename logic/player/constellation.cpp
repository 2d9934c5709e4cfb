/*
 * Keeps the local player's star sign state from message 138 and the script callbacks, and answers
 * the scripts' queries about it. Requests check their preconditions here first, then send a named
 * request; a refused stamp shows its result code through the installed host. The server handlers
 * read little-endian bytes at fixed offsets and then raise an "OnPlayerEvent" script event.
 * Per-attribute stamp bonuses are cached in UpAttrCache, where -1 marks an entry not yet computed.
 * Stamp changes refresh one cache entry or all of them. Star costs grow with the stamp level by a
 * configured percentage.
 */
#include "player/constellation.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/cfg_numbers.h"
#include "config/ini_config.h"
#include "config/player_feature_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "task/constellation_mgr.h"

namespace {

// Null until installed: then no result message is shown and every IB price is 0.
IConstellationHost* g_host = nullptr;

// Columns of the sign table and of the star table.
enum : int32_t {
    kSignStatusId = 2,
    kSignStampAddAttr0 = 21,      // .. 23
    kSignStampAddAttrVal0 = 24,   // .. 26
    kStarAddAttr = 5,
    kStarAddAttrVal = 6,
    kStarConsumePoint = 7,
    kStarConsumeExp = 8,
    kStarConsumeMoney = 9,
    kStarCooldown = 10,
};

// Shortest messages of sub-ids 0, 1 and 2; a change record's size.
constexpr uint32_t kFortuneBytes = 15;
// Two header bytes, then three 28-byte player records: 86 bytes.
constexpr uint32_t kSpeedMatchBytes = 2 + 3 * kSMPlayerBytes;
// The last byte read is offset 25.
constexpr uint32_t kStampDataBytes = 26;
// One kind byte followed by a little-endian 32-bit value.
constexpr uint32_t kStampChangeBytes = 5;
// The largest value the 16-bit field of the full stamp sync can carry.
constexpr int32_t kStampExtraResidueMax = 65535;

ILogicCfg* SignTable() { return SGetFixedCfg(SCfgSlotOf("constellation")); }
ILogicCfg* SignCfg() { return SGetFixedCfg(SCfgSlotOf("constellcfg")); }
int32_t SignCfgInt(int32_t key) { return SIniCfgGetInt(SignCfg(), 0, key); }

// The star table's row of entry s of sign c; empty when there is none.
SCfgRow StarRow(int32_t c, int32_t s)
{
    // A star id of 0 means the sign has no such entry; callers test the returned row for null.
    const int32_t id = SConstellationMgr::GetStarId(c, s);
    if (id == 0)
        return SCfgRow{};
    return SGetConstellStarRow(id, SGetConstellStarTable());
}

int64_t NowSeconds() { return static_cast<int64_t>(SSvrUnixTimeStamp()); }

// Sends a request with no arguments and returns the result of Send.
int32_t SendNamed(const char* name)
{
    SRpcMsg msg;
    msg.Begin(name);
    return msg.Send();
}

// Adds a sign's completion bonuses of attribute `attr` (each times
// `factor`): up to three attributes, ending at the first outside 0-15.
int64_t SignStampBonus(int32_t sign, int32_t attr, int64_t factor)
{
    int64_t sum = 0;
    // The three attribute and value column pairs are 21/24, 22/25 and 23/26. Example: attributes
    // 3, 3, -1 with values 10 and 5 give 2 x (10 + 5) = 30 for attribute 3 and factor 2; the -1
    // ends the loop.
    for (int32_t j = 0; j < 3; ++j) {
        const int32_t t = SCfgGetInt(kSignStampAddAttr0 + j, SignTable(), sign);
        if (t < 0 || t >= kStampAttrs)
            break;
        if (t == attr)
            sum += factor * SCfgGetInt(kSignStampAddAttrVal0 + j, SignTable(), sign);
    }
    return sum;
}

} // namespace

void SSetConstellationHost(IConstellationHost* host) { g_host = host; }
IConstellationHost* SGetConstellationHost() { return g_host; }

int32_t SGetConstellOpenLv() { return SignCfgInt(kConstellOpenFuncLv); }

// ---------------------------------------------------------------- the player's member

void SPlayerConstellation::Reset(int32_t owner)
{
    *this = SPlayerConstellation{};
    // Set after the reset, because the reset puts Owner back to -1.
    Owner = owner;
}

int32_t SPlayerConstellation::GetFortuneBuffId() const
{
    // The first speed-match sign chooses the buff row; its initial -1 gives 0.
    const int32_t row = SpeedMatch[0];
    if (row < 0 || row >= kSignCount)
        return 0;
    return SCfgGetInt(kSignStatusId, SignTable(), row);
}

int32_t SPlayerConstellation::CanBeRefreshFortune() const
{
    // 1 only while the sign is known, the birthday is registered and the day's refresh is unused.
    return Constellation >= 0 && Constellation < kSignCount && IsBirthdayRegistered() && FortuneRefreshed == 0 ? 1
                                                                                                              : 0;
}

int32_t SPlayerConstellation::GetStampOriginalMaxCnt() const { return SignCfgInt(kConstellEtchedMaxUseCnt); }

int32_t SPlayerConstellation::GetStampMaxCnt() const
{
    return SClampToInt32(int64_t{GetStampOriginalMaxCnt()} + StampValues[kStampExtraMaxCnt]);
}

int32_t SPlayerConstellation::GetCurStampResidueCnt() const
{
    // Example: a base of 5, an extra of 2 and 9 uses give -2, which is held at 0; an extra residue
    // of 3 then makes 3.
    const int64_t left = int64_t{GetStampOriginalMaxCnt()} + StampValues[kStampExtraMaxCnt] - StampValues[kStampUseCnt];
    return SClampToInt32(std::max<int64_t>(left, 0) + StampValues[kStampExtraResidueCnt]);
}

int32_t SPlayerConstellation::GetStampStarNum(int32_t i) const
{
    return i >= 0 && i < kSignCount ? StampValues[kStampStarNum0 + i] : 0;
}

int32_t SPlayerConstellation::GetTotalStampNum() const
{
    int64_t sum = 0;
    for (int32_t i = 0; i < kSignCount; ++i)
        sum += StampValues[kStampStarNum0 + i];
    return SClampToInt32(sum);
}

int32_t SPlayerConstellation::GetStarTotalUpAttrVal(int32_t i, int32_t attr) const
{
    if (i < 0 || i >= kSignCount)
        return 0;
    return SConstellationMgr::GetStarTotalUpAttrVal(GetStampStarNum(i), i, attr);
}

int32_t SPlayerConstellation::GetTotalUpAttrVal(int32_t attr)
{
    if (attr < 0 || attr >= kStampAttrs)
        return 0;
    // Filled on first use. A computed value of -1 is indistinguishable from "not computed", so it
    // is worked out again on each call.
    if (UpAttrCache[attr] == -1)
        UpAttrCache[attr] = ComputeTotalUpAttrVal(attr);
    return UpAttrCache[attr];
}

int32_t SPlayerConstellation::ComputeTotalUpAttrVal(int32_t attr) const
{
    // A negative stamp level gives no bonus at all.
    const int64_t level = StampValues[kStampLv];
    if (level < 0)
        return 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < kSignCount; ++i) {
        const int32_t stars = SConstellationMgr::GetStarNum(i);
        // Example: level 2, a sign with 3 stars whose full total for the attribute is 10, a
        // completion bonus of 4, all 3 stars stamped: 2x4 + 2x10 + 10 + 4 = 42.
        if (level > 0) {
            sum += SignStampBonus(i, attr, level);
            const int64_t all = level * SConstellationMgr::GetStarTotalUpAttrVal(stars, i, attr);
            if (all > 0)
                sum += all;
        }
        const int32_t stamped = SConstellationMgr::GetStarTotalUpAttrVal(GetStampStarNum(i), i, attr);
        if (stamped > 0)
            sum += stamped;
        // The completion bonus counts once more when the stamped count reaches the sign's star
        // count.
        if (GetStampStarNum(i) >= stars)
            sum += SignStampBonus(i, attr, 1);
    }
    return SClampToInt32(sum);
}

void SPlayerConstellation::RecomputeAll()
{
    // Computes every entry at once. Called when the level changes, or when a sign becomes
    // complete, since either touches every attribute.
    for (int32_t a = 0; a < kStampAttrs; ++a)
        UpAttrCache[a] = ComputeTotalUpAttrVal(a);
}

namespace {

// d + d x L x e / 100, worked in 128 bits so no table value overflows;
// the result is kept within [lo, hi].
int64_t ScaledCost(int32_t d, int32_t level, int32_t e, int64_t lo, int64_t hi)
{
    // Example: d 100, level 3, e 20 gives 100 + 100x3x20/100 = 160. The division truncates toward
    // zero.
    const __int128 v = __int128{d} + __int128{d} * level * e / 100;
    return v > hi ? hi : v < lo ? lo : static_cast<int64_t>(v);
}

} // namespace

int64_t SPlayerConstellation::StarCost(int32_t c, int32_t s, int32_t column, int64_t lo, int64_t hi) const
{
    const SCfgRow row = StarRow(c, s);
    // This value is returned as it is, without the [lo, hi] bounds.
    if (row.row == nullptr)
        return kStarCostNone;
    return ScaledCost(SCfgRow::GetInt(column, row), GetStampLv(), SignCfgInt(kConstellCostAddPro), lo, hi);
}

int64_t SPlayerConstellation::GetStarCostPoint(int32_t c, int32_t s) const
{
    // Point and exp costs are bounded only by the 64-bit range.
    return StarCost(c, s, kStarConsumePoint, INT64_MIN, INT64_MAX);
}

int64_t SPlayerConstellation::GetStarCostExp(int32_t c, int32_t s) const
{
    return StarCost(c, s, kStarConsumeExp, INT64_MIN, INT64_MAX);
}

// The money is a 32-bit value: a cost beyond it is held at the limit rather
// than wrapped into a small or negative price.
int32_t SPlayerConstellation::GetStarCostMoney(int32_t c, int32_t s) const
{
    return static_cast<int32_t>(StarCost(c, s, kStarConsumeMoney, INT32_MIN, INT32_MAX));
}

int32_t SPlayerConstellation::CalcStampResidueTime() const
{
    const int64_t left = int64_t{StampCDEnd} - NowSeconds();
    // 0 once the cool-down end has passed or is reached now.
    return left < 1 ? 0 : SClampToInt32(left);
}

int32_t SPlayerConstellation::CalcSpeedFinishCostIB(int32_t hours) const
{
    if (SOwnerPlayer(Owner) == nullptr)
        return 0;
    const int64_t price = g_host != nullptr ? g_host->GetPriceIB(SignCfgInt(kConstellCleanOneCdFixCfg)) : 0;
    // Rounds seconds up to whole minutes: 61 seconds count as 2.
    int64_t minutes = (int64_t{CalcStampResidueTime()} + 59) / 60;
    if (minutes <= 0)
        minutes = 0;
    // -1 means no hour limit; otherwise the minutes are capped at hours x 60.
    if (hours != -1)
        minutes = std::min(minutes, int64_t{hours} * 60);
    // Example: 3 minutes at a count of 5 gives 15/10 = 1. A count of 0 is raised to 1, so even a
    // finished cool-down costs one price.
    int64_t k = minutes * SignCfgInt(kConstellCleanOneCdCostItemCnt) / 10;
    if (k <= 0)
        k = 1;
    // k can pass 32 bits (a large count per minute), so the product is
    // taken in 128 bits and held at the 32-bit limit.
    const __int128 cost = __int128{price} * k;
    return cost < 0 ? 0 : cost > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cost);
}

int32_t SPlayerConstellation::CheckStampStar(int32_t c, int32_t s) const
{
    const SPlayer* owner = SOwnerPlayer(Owner);
    if (owner == nullptr)
        return kStampRefused;
    if (owner->GetLevel() < SGetConstellOpenLv())
        return kStampRefused;
    // Cool-down comes before the other checks, so it is the code shown while it runs.
    if (CalcStampResidueTime() > 0)
        return kStampCoolingDown;
    // Only a star at or beyond the stamped count and below the sign's star count may be stamped.
    // An out-of-range c reads a stamped count of 0.
    if (s < GetStampStarNum(c) || s >= SConstellationMgr::GetStarNum(c))
        return kStampRefused;
    if (StarRow(c, s).row == nullptr)
        return kStampRefused;
    if (GetCurStampResidueCnt() < 1)
        return kStampNoneLeft;
    const int64_t point = GetStarCostPoint(c, s);
    // A point cost below 1 is refused as a lack of energy.
    if (point < 1 || owner->GetAttr(kAttrEnergy) < point)
        return kStampNoEnergy;
    const int64_t exp = GetStarCostExp(c, s);
    if (exp <= 0 || owner->GetExp() < static_cast<uint64_t>(exp))
        return kStampNoExp;
    return kStampOk;
}

int32_t SPlayerConstellation::ReqSetBirthday(int32_t year, int32_t month, int32_t day) const
{
    // Only one registration is allowed; a registered birthday refuses every later one.
    if (year < 1 || month < 1 || day < 1 || IsBirthdayRegistered())
        return 0;
    SRpcMsg msg;
    msg.Begin("ReqSetBrd");
    // Years before 1970 are sent as 1970.
    if (msg.Args().PutInt(std::max(year, 1970)) == 0 || msg.Args().PutInt2(month, day) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerConstellation::ReqRefreshFortune() const
{
    if (!IsBirthdayRegistered() || CanBeRefreshFortune() != 1)
        return 0;
    return SendNamed("ReqRfFte");
}

int32_t SPlayerConstellation::ReqSpeedMatch() const
{
    // Needs a registered birthday on which the fortune check fails, that is, the refresh is used
    // or the sign is unknown.
    if (!IsBirthdayRegistered() || CanBeRefreshFortune() != 0)
        return 0;
    return SendNamed("ReqSM");
}

int32_t SPlayerConstellation::ReqStampStarEx(int32_t c, int32_t s) const
{
    // The sign range is checked here because CheckStampStar does not check c itself.
    if (c < 0 || c >= kSignCount || SOwnerPlayer(Owner) == nullptr)
        return 0;
    const int32_t code = CheckStampStar(c, s);
    // A refused check shows its code, if a host is installed, and sends nothing.
    if (code != kStampOk) {
        if (g_host != nullptr)
            g_host->ShowResultMsg(code, 0);
        return 0;
    }
    SRpcMsg msg;
    msg.Begin("RepStampEx");
    if (msg.Args().PutInt2(c, s) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerConstellation::ReqSpeedFinish(int32_t hours) const
{
    const SPlayer* owner = SOwnerPlayer(Owner);
    // Only sent while a cool-down is running.
    if (owner == nullptr || owner->GetLevel() < SGetConstellOpenLv() || CalcStampResidueTime() < 1)
        return 0;
    SRpcMsg msg;
    msg.Begin("ReqCSF");
    if (msg.Args().PutInt(hours) == 0)
        return 0;
    return msg.Send();
}

void SPlayerConstellation::OnSyncBirthday(uint32_t time, uint32_t v)
{
    // A time of 0 leaves the birthday unregistered.
    if (time == 0)
        return;
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // The date is taken in the local time zone.
    if (localtime_r(&t, &local) == nullptr)
        return;
    BirthdayYear = static_cast<uint32_t>(local.tm_year + 1900);
    BirthdayMonth = static_cast<uint32_t>(local.tm_mon + 1);
    BirthdayDay = static_cast<uint32_t>(local.tm_mday);
    // The month is passed zero-based, as tm_mon holds it.
    Constellation = SConstellationMgr::GetConstellByDataTime(local.tm_mday, local.tm_mon);
    SRaiseLuaEvent("OnPlayerEvent", "OnSyncBirthday", {BirthdayYear, BirthdayMonth, BirthdayDay, v});
}

void SPlayerConstellation::OnStampExSucess(int32_t c, int32_t s)
{
    const SCfgRow row = StarRow(c, s);
    // Without the star's row nothing changes and no event is raised.
    if (row.row == nullptr)
        return;
    StampCDEnd = SClampToInt32(NowSeconds() + SCfgRow::GetInt(kStarCooldown, row));
    StampExConstell = c;
    StampExStar = s;
    SRaiseLuaEvent("OnPlayerEvent", "OnStampExSucess");
}

void SPlayerConstellation::OnStampExFinish()
{
    StampCDEnd = 0;
    StampExConstell = 0;
    StampExStar = 0;
    SRaiseLuaEvent("OnPlayerEvent", "OnStampExFinish");
}

void SPlayerConstellation::OnSpeedFinishSucess(int32_t t)
{
    // The server's value becomes the new cool-down end directly.
    StampCDEnd = t;
    SRaiseLuaEvent("OnPlayerEvent", "OnSpeedFinishStampSuc");
}

bool SPlayerConstellation::OnChgFortune(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kFortuneBytes)
        return false;
    // Bytes 0-1 and 4-7 are not read; the three speed-match signs are bytes 12-14.
    WealthFortune = data[2];
    LoveFortune = data[3];
    FortuneRefreshed = static_cast<int32_t>(LoadLe32(data + 8));
    for (int32_t i = 0; i < 3; ++i)
        SpeedMatch[i] = data[12 + i];
    SRaiseLuaEvent("OnPlayerEvent", "OnChgFortune");
    return true;
}

bool SPlayerConstellation::OnSpeedMatch(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kSpeedMatchBytes)
        return false;
    for (int32_t i = 0; i < 3; ++i) {
        // Each record holds the profession at 0, the level at 4 and the name at 8..27.
        const uint8_t* rec = data + 2 + kSMPlayerBytes * i;
        SSMPlayerData& p = SMPlayers[i];
        p.Prof = rec[0];
        p.Level = static_cast<int32_t>(LoadLe32(rec + 4));
        // The name fills its 20 bytes when it is that long: no NUL then.
        std::memset(p.Name, 0, sizeof(p.Name));
        std::memcpy(p.Name, rec + 8, kSMNameBytes);
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnSpeedMatch");
    return true;
}

bool SPlayerConstellation::OnSyncStampData(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kStampDataBytes)
        return false;
    // The extra maximum count is not in this message; it keeps its last value.
    StampValues[kStampLv] = LoadLe16(data + 2);
    StampValues[kStampUseCnt] = LoadLe16(data + 4);
    StampValues[kStampExtraResidueCnt] = LoadLe16(data + 6);
    for (int32_t i = 0; i < kSignCount; ++i)
        StampValues[kStampStarNum0 + i] = data[8 + i];
    StampCDEnd = static_cast<int32_t>(LoadLe32(data + 20));
    StampExConstell = data[24];
    StampExStar = data[25];
    SRaiseLuaEvent("OnPlayerEvent", "OnSyncStampData");
    return true;
}

void SPlayerConstellation::OnStampChanges(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return;
    // The loop reads whole records after the 2-byte head, and at never passes length, so the
    // subtraction cannot wrap. Example: length 13 reads records at 2 and 7 and ignores the last
    // byte.
    for (uint32_t at = 2; length - at >= kStampChangeBytes; at += kStampChangeBytes)
        ApplyStampChange(data[at], static_cast<int32_t>(LoadLe32(data + at + 1)));
}

void SPlayerConstellation::ApplyStampChange(int32_t kind, int32_t value)
{
    if (kind < 0 || kind >= kStampKinds)
        return;
    if (kind == kStampExtraResidueCnt && value > kStampExtraResidueMax)
        value = kStampExtraResidueMax;
    // An unchanged value raises no event.
    if (StampValues[kind] == value)
        return;
    StampValues[kind] = value;
    // Kinds 0-2 are counts and do not touch the bonus cache.
    if (kind <= kStampExtraResidueCnt) {
        SRaiseLuaEvent("OnPlayerEvent", "OnStampUseCntChged");
    } else if (kind == kStampLv) {
        RecomputeAll();
        SRaiseLuaEvent("OnPlayerEvent", "OnStampLevelChged");
    } else {
        const int32_t sign = kind - kStampStarNum0;
        SRaiseLuaEvent("OnPlayerEvent", "OnStampStarChged", {sign});
        // A sign reaching its star count gains its completion bonus, which can touch several
        // attributes, so everything is recomputed.
        if (value >= SConstellationMgr::GetStarNum(sign)) {
            RecomputeAll();
        } else {
            // A server value of 0 or below names no star (and value - 1
            // must not wrap).
            const SCfgRow row = value >= 1 ? StarRow(sign, value - 1) : SCfgRow{};
            // Otherwise only the attribute of the now-last stamped star is refreshed.
            const int32_t attr = row.row != nullptr ? SCfgRow::GetInt(kStarAddAttr, row) : -1;
            if (attr >= 0 && attr < kStampAttrs)
                UpAttrCache[attr] = ComputeTotalUpAttrVal(attr);
        }
    }
}

SItem* SPlayerConstellation::GetStampEtchedItem() const
{
    if (SOwnerPlayer(Owner) == nullptr)
        return nullptr;
    int32_t keys[4] = {};
    const char* text = SIniCfgGetStr(SignCfg(), 0, kConstellEtchedItemId);
    if (text == nullptr || SParseIntQuad(text, keys) != 1)
        return nullptr;
    IPlayerFeatureWorld& world = SPlayerFeatureWorld();
    // Without a bag box the count is -1, which is shown as 0.
    return world.GetDescItem(keys, std::max(0, world.CountBagItems(keys[0], keys[1], keys[2])), 0);
}
