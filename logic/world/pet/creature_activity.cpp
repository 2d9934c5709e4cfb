// The local player's creature-fight state: rank, challenge list, rank list,
// challenge counts and prices, awards and the fight requests.
#include "world/pet/creature_activity.h"

#include <algorithm>
#include <cstring>

#include "base/le_reader.h"
#include "config/pet_tables.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "world/pet/creature.h"
#include "world/pet/creature_internal.h"

namespace {

// A fixed-width text of the message copied whole, its last byte then made
// the terminator (a full-width name keeps its first n - 1 characters).
template <size_t N>
bool ReadText(SLeReader& in, char (&out)[N])
{
    // Callers ignore this result and instead check in.Ok() once after every field is read, so a
    // short read is caught there.
    if (!in.Bytes(out, N))
        return false;
    out[N - 1] = '\0';
    return true;
}

// 32-bit arithmetic of the award formula, wrapping instead of overflowing.
int32_t WrapMul(int32_t a, int32_t b)
{
    // Multiplies as unsigned and keeps the low 32 bits, so 65536 * 65536 gives 0 rather than
    // signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b)
{
    // WrapSub(INT32_MIN, 1) gives INT32_MAX in the same way, with no signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

void SCreatureActivity::Init(int32_t owner)
{
    // selfRank is set directly, not through SetSelfRank, so Init raises no OnRefCrtFightInfo
    // event.
    ownerIndex = owner;
    selfRank = 0;
    ClearChallenges();
}

void SCreatureActivity::ClearChallenges()
{
    // Records go to the free list for PutChallenge to reuse; challengeStore still owns them, so
    // none is destroyed here.
    for (const auto& [rank, record] : challenges)
        challengeFree.push_back(record);
    challenges.clear();
    // With the cursor at the end, NextChallengeIter returns null until BeginChallengeIter is
    // called again.
    challengeCursor = kCursorAtEnd;
}

SCrtFightChallengeInfo* SCreatureActivity::PutChallenge(const SCrtFightChallengeInfo& info)
{
    // operator[] makes a null entry for a new rank; a rank already present keeps its record, which
    // is overwritten in place.
    SCrtFightChallengeInfo*& slot = challenges[info.Rank];
    if (slot == nullptr) {
        if (!challengeFree.empty()) {
            slot = challengeFree.back();
            challengeFree.pop_back();
        } else {
            // Only when no freed record is left is a new one allocated; the store owns it and the
            // map holds a raw pointer.
            slot = challengeStore.emplace_back(std::make_unique<SCrtFightChallengeInfo>()).get();
        }
    }
    *slot = info;
    return slot;
}

void SCreatureActivity::FreeRecords()
{
    // The map is emptied before the store is released, so no map entry is left pointing at a
    // destroyed record.
    challenges.clear();
    challengeCursor = kCursorAtEnd;
    // Swapping with empty vectors frees their capacity too, which clear() would keep.
    std::vector<SCrtFightChallengeInfo*>().swap(challengeFree);
    std::vector<std::unique_ptr<SCrtFightChallengeInfo>>().swap(challengeStore);
    std::vector<SClientCrtFightRankDesc>().swap(fightRanks);
    fightRankCount = 0;
}

SPlayer* SCreatureActivity::OwnerPlayer() const { return crt::PlayerInSlot(ownerIndex); }

void SCreatureActivity::SetSelfRank(int32_t rank)
{
    // An unchanged rank raises no event.
    if (rank == selfRank)
        return;
    selfRank = rank;
    crt::RaiseCreatureEvent("OnRefCrtFightInfo", {});
}

int32_t SCreatureActivity::GetMaxChallengeCnt() const
{
    return SGetCreatureCfgInt(kCrtCfgFight, kCrtEnableChallengeCnt);
}

int32_t SCreatureActivity::GetMaxChallengeBuyCnt() const
{
    return SGetCreatureCfgInt(kCrtCfgFight, kCrtEnableChallengeBuyCnt);
}

int32_t SCreatureActivity::GetResidueChallengeCnt() const
{
    const SPlayer* owner = OwnerPlayer();
    // The difference can go negative: with a max of 5 and 7 used it is -2, and ReqChallenge treats
    // any value <= 0 as none left.
    return owner != nullptr ? WrapSub(GetMaxChallengeCnt(), owner->CreatureChallengeUsed) : 0;
}

int32_t SCreatureActivity::GetResidueChallengeBuyCnt() const
{
    const SPlayer* owner = OwnerPlayer();
    return owner != nullptr ? WrapSub(GetMaxChallengeBuyCnt(), owner->CreatureChallengeBought) : 0;
}

int32_t SCreatureActivity::GetContinueWinCnt() const
{
    const SPlayer* owner = OwnerPlayer();
    return owner != nullptr ? owner->CreatureContinueWin : 0;
}

int32_t SCreatureActivity::GetChallengeIBCost() const
{
    ILogicCfg* table = SGetCrtFightCostTable();
    const int32_t rows = SCfgGetRowCount(table);
    // The last row's increase value is the fallback; an empty table gives -1.
    const int32_t fallback = rows > 0 ? SCfgGetInt(kCrtFightCostIncreaseParam, table, rows - 1) : -1;
    const SPlayer* owner = OwnerPlayer();
    if (owner == nullptr)
        return fallback;
    // Done in unsigned so that INT32_MAX bought wraps instead of overflowing. Example: 2 bought
    // gives next 3; if the row found has a value of 10, the cost is 30.
    const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(owner->CreatureChallengeBought) + 1u);
    const int32_t row = SCfgFirstRowReaching(table, kCrtFightCostBuyCntRange, next);
    if (row >= 0)
        return WrapMul(next, SCfgGetInt(kCrtFightCostIncreaseParam, table, row));
    return WrapMul(next, fallback);
}

int32_t SCreatureActivity::GetAwardMoney(int32_t flag, int32_t kind) const
{
    ILogicCfg* table = SGetCrtFightAwardTable();
    // The rank is capped at the configured lower bound, and the found row's base and step replace
    // the config base and the default step.
    const int32_t r = std::min(selfRank, SGetCreatureCfgInt(kCrtCfgFight, kCrtFightAwardRankLower));
    int32_t base = SGetCreatureCfgInt(kCrtCfgFight, kCrtFightAwardCfg);
    const int32_t rows = SCfgGetRowCount(table);
    int32_t step = rows > 0 ? SCfgGetInt(kCrtFightAwardRankParam, table, rows - 1)
                            : SGetCreatureCfgInt(kCrtCfgFight, kCrtFightAwardDecreaseCfg);
    const int32_t row = SCfgFirstRowReaching(table, kCrtFightAwardRankRange, r);
    if (row >= 0) {
        base = SCfgGetInt(kCrtFightAwardRankBase, table, row);
        step = SCfgGetInt(kCrtFightAwardRankParam, table, row);
    }
    // Example: base 1000, step 10 and r 5 give 1000 - 10 * 4 = 960.
    const int32_t amount = WrapSub(base, WrapMul(step, WrapSub(r, 1)));
    switch (kind) {
    case 0:
        return flag == 0 ? amount : 0;
    case 1: {
        const int32_t failed = SGetCreatureCfgInt(kCrtCfgFight, kCrtFightAwardFailedCfg);
        // The flag is not used here. With 960 and a failed value of 50 this gives 480, and the
        // division truncates toward zero.
        return WrapMul(amount, failed) / 100;
    }
    default:
        return 0;
    }
}

const char* SCreatureActivity::GetAwardItemIcon(int32_t n) const
{
    return SGetCrtAwardRow(n).GetStr(kCrtAwardItemIcon);
}

const char* SCreatureActivity::GetAwardItemTips(int32_t n) const
{
    return SGetCrtAwardRow(n).GetStr(kCrtAwardItemTips);
}

// No map iterator is kept. NextChallengeIter resumes with upper_bound after the last rank
// returned, so records added or removed between calls do not break the walk, and ranks come in
// ascending order.
void SCreatureActivity::BeginChallengeIter() { challengeCursor = kCursorAtStart; }

SCrtFightChallengeInfo* SCreatureActivity::NextChallengeIter()
{
    if (challengeCursor == kCursorAtEnd)
        return nullptr;
    const auto it =
        challengeCursor == kCursorAtStart ? challenges.begin() : challenges.upper_bound(challengeCursorRank);
    if (it == challenges.end()) {
        challengeCursor = kCursorAtEnd;
        return nullptr;
    }
    challengeCursor = kCursorAfter;
    challengeCursorRank = it->first;
    return it->second;
}

SClientCrtFightRankDesc* SCreatureActivity::GetFightRankByIdx(int32_t i)
{
    // The vector never shrinks, so it can hold more lines than fightRankCount; both bounds are
    // checked so that stale lines are not returned.
    if (i < 0 || i >= fightRankCount || static_cast<size_t>(i) >= fightRanks.size())
        return nullptr;
    return &fightRanks[static_cast<size_t>(i)];
}

int32_t SCreatureActivity::ReqSearchRank(int32_t n) const
{
    if (OwnerPlayer() == nullptr)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqCFSR") || !msg.Args().PutInt(n))
        return 0;
    // The result is whatever Send reports. Beginning the message or adding its argument failing
    // gives 0.
    return msg.Send();
}

int32_t SCreatureActivity::ReqChallenge(int32_t n) const
{
    SPlayer* owner = OwnerPlayer();
    // The request is refused only when both the free and the bought challenges are used up, or the
    // player has no pets.
    if (owner == nullptr || (GetResidueChallengeCnt() <= 0 && GetResidueChallengeBuyCnt() <= 0) ||
        owner->GetCreatureList().GetCreatureCnt() == 0)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqChall") || !msg.Args().PutInt(n))
        return 0;
    return msg.Send();
}

int32_t SCreatureActivity::ReqLookResult(const char* text) const
{
    if (OwnerPlayer() == nullptr)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqCFLR"))
        return 0;
    // A text that does not fit ends the argument list; the request still goes.
    msg.Args().PutString(text != nullptr ? text : "");
    return msg.Send();
}

// ---------------------------------------------------------------- message 136

bool SCreatureActivity::OnFightRank(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length < kCrtFightRankHeadLen)
        return false;
    SLeReader in(msg, length);
    // Skips the two header bytes (message id and sub-id).
    in.Skip(2);
    const uint32_t first = in.U32();
    const int32_t second = in.U16();
    const uint32_t n = in.U8();
    // The subtraction cannot wrap, because the length was checked against the head first. n fits
    // in one byte, so there are at most 255 entries.
    if (length - kCrtFightRankHeadLen < n * kCrtFightRankEntryLen)
        return false;
    // Entries are parsed into a temporary vector, so a failed read leaves the stored lines
    // untouched.
    std::vector<SClientCrtFightRankDesc> entries(n);
    for (SClientCrtFightRankDesc& e : entries) {
        e.Rank = in.U16();
        ReadText(in, e.RoleName);
    }
    if (!in.Ok())
        return false;
    // In place: lines the scripts hold keep their storage.
    if (fightRanks.size() < entries.size()) {
        // Reserving the maximum once means later growth up to that many lines does not reallocate,
        // so pointers to the lines stay valid.
        fightRanks.reserve(kCrtFightRankMaxLines);
        fightRanks.resize(entries.size());
    }
    std::copy(entries.begin(), entries.end(), fightRanks.begin());
    fightRankCount = static_cast<int32_t>(entries.size());
    // The event arguments are in the order second, count, first, not the order they were read.
    crt::RaiseCreatureEvent("OnRefCFRank", {second, static_cast<int32_t>(n), static_cast<int32_t>(first)});
    return true;
}

bool SCreatureActivity::OnChallengeData(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length < kCrtChallengeHeadLen)
        return false;
    SLeReader in(msg, length);
    in.Skip(2);
    const bool replace = in.U8() != 0;
    // Only whole entries are counted, up to the cap; a tail shorter than one entry is ignored.
    const uint32_t k = std::min<uint32_t>((length - kCrtChallengeHeadLen) / kCrtChallengeEntryLen,
                                          static_cast<uint32_t>(kCrtChallengeMaxEntries));
    std::vector<SCrtFightChallengeInfo> entries(k);
    for (SCrtFightChallengeInfo& e : entries) {
        e.Rank = in.U16();
        e.CrtTmpId = in.U16();
        ReadText(in, e.RoleName);
        e.RoleProf = in.U8();
        e.FightVal = in.I32();
    }
    if (!in.Ok())
        return false;
    if (replace) {
        // A walk over the old list ends: the cursor stands at the end until
        // the next BeginChallengeIter.
        ClearChallenges();
    }
    for (const SCrtFightChallengeInfo& e : entries) {
        PutChallenge(e);
        // In a merge, each entry raises its own event with a pointer to a local copy, not to the
        // stored record.
        if (!replace) {
            SCrtFightChallengeInfo copy = e;
            crt::RaiseCreatureEvent("SwtChallengeData", {e.Rank, SLuaUserArg{&copy, "SCrtFightChallengeInfo"}});
        }
    }
    // A full replacement raises one RefChallengeData event after all entries are stored.
    if (replace)
        crt::RaiseCreatureEvent("RefChallengeData", {});
    return true;
}

bool SCreatureActivity::OnFightResult(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length < kCrtFightResultLen)
        return false;
    SLeReader in(msg, length);
    in.Skip(2);
    SClientCFResultData r;
    ReadText(in, r.FightUUID);
    ReadText(in, r.TargetName);
    r.TargetProf = in.U8();
    ReadText(in, r.SelfCrtUUID);
    ReadText(in, r.SelfCrtName);
    r.SelfCrtTmpID = in.U16();
    ReadText(in, r.TarCrtUUID);
    ReadText(in, r.TarCrtName);
    r.TarCrtTmpID = in.U16();
    const uint8_t types = in.U8();
    // The high 4 bits are the result type and the low 4 bits the rank change: 0x21 gives 2 and 1.
    r.ResultType = types >> 4;
    r.RankChgType = types & 0x0F;
    r.IsChallenge = in.U8();
    r.GainGold = in.I32();
    r.GainSilver = in.I32();
    r.ResultRank = in.U16();
    if (!in.Ok())
        return false;
    // The argument points at a local that ends with this call.
    crt::RaiseCreatureEvent("OnCrtFightResult", {SLuaUserArg{&r, "SClientCFResultData"}});
    return true;
}
