/*
 * Decodes the sub-messages of server message 143 into the search lists held by SBattleRaceMgr,
 * keeps the tournament state that the scripts push in, and reads the tournament settings from the
 * battle race configuration table. Each decoder parses into locals and swaps them into the members
 * only after the whole message has been read, so a short message changes nothing and raises no
 * event. SPlayerBattleRace's requests first run their matching check, which reads the state
 * through the global module pointer and the player's balances; a failed check shows its result
 * code and nothing is sent. The module must be constructed before the checks can see any state
 * other than free.
 */
#include "task/battle_race.h"

#include <cstring>

#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/quiz_race_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "task/ranking_wire.h"
#include "task/result_msg.h"

namespace {

// Set by each constructor, so it points at the module constructed last; the destructor clears it
// only when it still points at itself.
SBattleRaceMgr* g_battleRaceMgr = nullptr;

constexpr const char* kEventTable = "OnBattleRaceEvent";

// Keys are found by name, so the module does not depend on the order of
// the declaration.
int32_t CfgInt(int32_t section, const char* name)
{
    ILogicCfg* table = SGetBattleRaceCfgTable();
    // A name the section does not declare gives a negative index and -1 here, which a caller
    // cannot tell from a configured -1.
    const int32_t key = SIniCfgKeyIndex(table, section, name);
    return key < 0 ? -1 : SIniCfgGetInt(table, section, key);
}

// A key of the finals section by position; -1 beyond the section (the
// position is worked out in 64 bits, so no kind overflows it).
int32_t FinalsKeyAt(int64_t position)
{
    // For example, watch kind 1 asks for positions 6 and 7, while kind INT32_MAX asks for
    // 8589934590, which stays exact in 64 bits and is refused here instead of wrapping to a valid
    // key.
    if (position < 0 || position > INT32_MAX)
        return -1;
    return SIniCfgGetInt(SGetBattleRaceCfgTable(), kBattleRaceSecFinals, static_cast<int32_t>(position));
}

int32_t BRState()
{
    const SBattleRaceMgr* mgr = SGetBattleRaceMgr();
    // Without a module every check sees the free state and reports that the race is not running.
    return mgr != nullptr ? mgr->GetCurState() : kBRStateFree;
}

bool InWindow(uint32_t kind, int32_t index)
{
    SBRTimeRange range(kind);
    // A window that cannot be loaded counts as outside it.
    return range.Load(index) && range.IsIn();
}

// Cash currency and bound cash currency together, in 64 bits: the two
// values come from the server and their 32-bit sum may wrap.
int64_t AvailableIB(const SPlayer& player)
{
    // For example, 2,000,000,000 plus 2,000,000,000 is 4,000,000,000, which fits here but would
    // wrap to a negative number in 32 bits.
    return int64_t{player.GetIB()} + int64_t{player.GetBindIB()};
}

int64_t BagMoney(const SPlayer& player)
{
    return player.GetItemList().GetMoney(SPlayerItemList::kBagBox);
}

int64_t BagBindMoney(const SPlayer& player)
{
    return player.GetItemList().GetBindMoney(SPlayerItemList::kBagBox);
}

// The ranges shared by the operation and wager checks (compared unsigned,
// so negative values fail them).
bool SpectatorArgsOk(int32_t day, int32_t pairing, int32_t side, int32_t kind, int32_t amount)
{
    // For example, day -1 becomes 4294967295 and fails the day test; kind must be 0 or 1, and side
    // is tested directly because only two values pass.
    return amount > 0 && static_cast<uint32_t>(kind) <= 1 && static_cast<uint32_t>(day) < kBRFinalsDays &&
           static_cast<uint32_t>(pairing) < kBRPairings && (side == 0 || side == 1);
}

int32_t SendBare(const char* name)
{
    // The writer callback writes nothing and reports success, so the request goes out with no
    // arguments.
    return SSendFilledRequest(name, [](SRpcArgWriter&) { return 1; });
}

// A failed check is shown and nothing is sent.
bool Refused(int32_t result)
{
    if (result == kBRResultOk)
        return false;
    SShowResultMsg(result, 0);
    return true;
}

void CopyField(SLeReader& r, char* out, uint32_t size) { r.FixedText(out, size); }

} // namespace

// ---------------------------------------------------------------- module

SBattleRaceMgr::SBattleRaceMgr() { g_battleRaceMgr = this; }

SBattleRaceMgr::~SBattleRaceMgr()
{
    // The pointer is left alone when a later module has already replaced it.
    if (g_battleRaceMgr == this)
        g_battleRaceMgr = nullptr;
}

SBattleRaceMgr* SGetBattleRaceMgr() { return g_battleRaceMgr; }

std::unique_ptr<IClientLogicModule> SMakeBattleRaceMgr() { return std::make_unique<SBattleRaceMgr>(); }

bool SBattleRaceMgr::Init()
{
    SClientCore* core = SGetClientCore();
    // Publishing is attempted only with a script environment; the state is reset only after
    // publishing succeeds, so a failed Init leaves it untouched.
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("BRMgr", this, "SBattleRaceMgr"))
        return false;
    m_nCurState = kBRStateFree;
    return true;
}

int SBattleRaceMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // The length test guards the read of the sub-id at data[1].
    if (data == nullptr || length < 2 || data[0] != kMsgBattleRace)
        return 0;
    switch (data[1]) {
    case kBRSubQualifyRank: return OnQualifyRank(data, length);
    case kBRSubOpRank: return OnOpRank(data, length);
    case kBRSubFinalsAgainst: return OnFinalsAgainst(data, length);
    case kBRSubFinalsRace: return OnFinalsRace(data, length);
    default: return 0;
    }
}

namespace {

void ReadQualify(SLeReader& r, SCBRQualityRankInfo& out)
{
    // One record takes 2 + 17 + 33 + 4 + 1 + 1 + 4 + 4 + 4 = 70 bytes, matching
    // kBRQualifyRecordLen; the order of these reads is the wire order.
    out.Rank = r.U16();
    CopyField(r, out.RoleName, kBRRoleNameSize);
    CopyField(r, out.SvrName, kBRSvrNameSize);
    out.SvrID = r.U32();
    out.Prof = r.U8();
    out.Level = r.U8();
    out.Combat = r.I32();
    out.WinTimes = r.I32();
    out.LoseTimes = r.I32();
}

void ReadFinalsRace(SLeReader& r, SCBRFinalsRaceInfo& out)
{
    // One side takes 1 + 4 + 1 + 4 + 4 + 4 + 4 = 22 bytes, matching kBRFinalsRaceRecordLen.
    out.Prof = r.U8();
    out.Combat = static_cast<int32_t>(r.U32());
    out.SubWinTimes = r.U8();
    out.Flowers = static_cast<int32_t>(r.U32());
    out.Eggs = static_cast<int32_t>(r.U32());
    out.WagerIB = static_cast<int32_t>(r.U32());
    out.WagerBingMoney = static_cast<int32_t>(r.U32());
}

} // namespace

// Sub-id 0: record 0 is the player's own entry, passed to the event only;
// the others make the list.
int SBattleRaceMgr::OnQualifyRank(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    // Skips the message id and sub-id; the head is these two bytes and the three single-byte
    // fields, which is 5 bytes.
    r.Skip(2);
    const uint8_t first = r.U8();
    const uint8_t second = r.U8();
    const uint8_t count = r.U8();
    // The count is checked against the length before any record is read, so that with count 3 the
    // message must also hold 3 × 70 = 210 bytes of records after its head.
    if (!r.Ok() || !SRecordsFit(length, kBRQualifyHeadLen, count, kBRQualifyRecordLen))
        return 0;
    SCBRQualityRankInfo own;
    std::vector<SCBRQualityRankInfo> list;
    // Record 0 is kept out of the list, hence count - 1; a count of 0 would make that subtraction
    // wrap, so it reserves nothing instead.
    list.reserve(count > 0 ? count - 1u : 0u);
    for (uint32_t i = 0; i < count; ++i) {
        SCBRQualityRankInfo rec;
        ReadQualify(r, rec);
        // With a count of 0 the own entry stays default-constructed, and the event receives a
        // zeroed record.
        if (i == 0)
            own = rec;
        else
            list.push_back(rec);
    }
    // A read that ran past the end leaves the previous lists and own entry in place.
    if (!r.Ok())
        return 0;
    m_qualify.swap(list);
    m_ownQualify = own;
    // The two head bytes are passed in the order second, then first.
    SRaiseLuaEvent(kEventTable, "OnSrhQualityRankResult",
                   {SLuaUserArg{&m_ownQualify, "SCBRQualityRankInfo"}, int32_t{second}, int32_t{first}});
    return 1;
}

// Sub-id 1: the first record of each operation is the player's own.
int SBattleRaceMgr::OnOpRank(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    // The head is the two id bytes and a 16-bit count, which is 4 bytes; each record is 1 + 17 +
    // 33 + 1 + 4 = 56 bytes.
    const uint16_t count = r.U16();
    if (!r.Ok() || !SRecordsFit(length, kBROpRankHeadLen, count, kBROpRankRecordLen))
        return 0;
    SCBROpRankInfo self[kBROpKinds];
    bool haveSelf[kBROpKinds] = {false, false};
    std::vector<SCBROpRankInfo> lists[kBROpKinds];
    for (uint32_t i = 0; i < count; ++i) {
        SCBROpRankInfo rec;
        rec.Rank = r.U8();
        CopyField(r, rec.RoleName, kBRRoleNameSize);
        CopyField(r, rec.SvrName, kBRSvrNameSize);
        const uint8_t op = r.U8();
        rec.OpNum = static_cast<int32_t>(r.U32());
        // A record with an unknown operation is still read in full before it is skipped, so the
        // next record starts at the right byte.
        if (op >= kBROpKinds)
            continue;
        // The first record of each operation becomes the player's own; when an operation has no
        // record, its own entry is reset to a default record below.
        if (!haveSelf[op]) {
            self[op] = rec;
            haveSelf[op] = true;
        } else {
            lists[op].push_back(rec);
        }
    }
    if (!r.Ok())
        return 0;
    // Both operations are replaced, so an operation missing from this reply ends up with an empty
    // list.
    for (int32_t op = 0; op < kBROpKinds; ++op) {
        m_selfOp[op] = self[op];
        m_opRank[op].swap(lists[op]);
    }
    SRaiseLuaEvent(kEventTable, "OnSrhOpRankResult");
    return 1;
}

int SBattleRaceMgr::OnFinalsAgainst(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    const uint8_t count = r.U8();
    if (!r.Ok() || !SRecordsFit(length, kBRFinalsAgainstHeadLen, count, kBRFinalsAgainstRecordLen))
        return 0;
    // Each record is 2 × (17 + 33 + 4 + 1 + 1 + 1) + 1 = 115 bytes after a 3-byte head.
    std::vector<SCBRFinalsAgainstInfo> list(count);
    for (SCBRFinalsAgainstInfo& rec : list) {
        CopyField(r, rec.Grp1RoleName, kBRRoleNameSize);
        CopyField(r, rec.SvrName1, kBRSvrNameSize);
        rec.SvrID1 = r.U32();
        rec.RoleRank1 = r.U8();
        rec.IsDrawLots1 = r.U8();
        rec.SubWinTimes1 = r.U8();
        CopyField(r, rec.Grp2RoleName, kBRRoleNameSize);
        CopyField(r, rec.SvrName2, kBRSvrNameSize);
        rec.SvrID2 = r.U32();
        rec.RoleRank2 = r.U8();
        rec.IsDrawLots2 = r.U8();
        rec.SubWinTimes2 = r.U8();
        rec.WinGrpID = r.U8();
    }
    if (!r.Ok())
        return 0;
    m_against.swap(list);
    SRaiseLuaEvent(kEventTable, "OnSrhFinalsAgainstResult");
    return 1;
}

// Sub-id 3: the two sides are meant for the event call only.
int SBattleRaceMgr::OnFinalsRace(const uint8_t* data, uint32_t length)
{
    // The message has a fixed size: 4 head bytes and two 22-byte sides make 48, so the size is
    // checked up front in place of a record count.
    if (length < kBRFinalsRaceMsgLen)
        return 0;
    SLeReader r(data, length);
    r.Skip(2);
    const uint8_t first = r.U8();
    const uint8_t second = r.U8();
    SCBRFinalsRaceInfo sides[2];
    ReadFinalsRace(r, sides[0]);
    ReadFinalsRace(r, sides[1]);
    if (!r.Ok())
        return 0;
    // The sides are copied into members so that the pointers handed to the event remain valid
    // after this call returns.
    m_raceSides[0] = sides[0];
    m_raceSides[1] = sides[1];
    SRaiseLuaEvent(kEventTable, "OnSrhFinalsRaceResult",
                   {SLuaUserArg{&m_raceSides[0], "SCBRFinalsRaceInfo"}, SLuaUserArg{&m_raceSides[1], "SCBRFinalsRaceInfo"},
                    int32_t{first}, int32_t{second}});
    return 1;
}

SCBRQualityRankInfo* SBattleRaceMgr::GetSearchQRInfoByIdx(int32_t i)
{
    return i >= 0 && static_cast<size_t>(i) < m_qualify.size() ? &m_qualify[static_cast<size_t>(i)] : nullptr;
}

int32_t SBattleRaceMgr::GetSearchOPRInfoNum(int32_t op) const
{
    // The index is checked before it reaches the two-element array; any other operation reports 0
    // entries.
    return op == 0 || op == 1 ? static_cast<int32_t>(m_opRank[op].size()) : 0;
}

SCBROpRankInfo* SBattleRaceMgr::GetSearchOPRInfoByIdx(int32_t op, int32_t i)
{
    if (op != 0 && op != 1)
        return nullptr;
    std::vector<SCBROpRankInfo>& list = m_opRank[op];
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

SCBROpRankInfo* SBattleRaceMgr::GetSelfSearchOPRInfo(int32_t op)
{
    return op == 0 || op == 1 ? &m_selfOp[op] : nullptr;
}

SCBRFinalsAgainstInfo* SBattleRaceMgr::GetSearchFAInfoByIdx(int32_t i)
{
    return i >= 0 && static_cast<size_t>(i) < m_against.size() ? &m_against[static_cast<size_t>(i)] : nullptr;
}

int32_t SBattleRaceMgr::GetFinalsWatchMaxCnt(int32_t watchType) const
{
    // Each watch kind owns four keys of the finals section, so kind 0 reads its maximum at
    // position 2 and kind 1 reads it at position 6.
    return FinalsKeyAt(int64_t{4} * watchType + 2);
}

int32_t SBattleRaceMgr::GetWatchCostIB(int32_t watchType) const
{
    return FinalsKeyAt(int64_t{4} * watchType + 3);
}

int32_t SBattleRaceMgr::GetPlayerOpCostIB(int32_t op) const
{
    if (op == 0)
        return CfgInt(kBattleRaceSecCommon, "com_flower_costib");
    if (op == 1)
        return CfgInt(kBattleRaceSecCommon, "com_egg_costib");
    return 0;
}

int32_t SBattleRaceMgr::GetWinWagerMinPro() const { return CfgInt(kBattleRaceSecCommon, "com_winwager_minpro"); }

int32_t SBattleRaceMgr::GetLostWagerPro() const { return CfgInt(kBattleRaceSecCommon, "com_losewager_pro"); }

int32_t SBattleRaceMgr::GetNeedLevel() { return CfgInt(kBattleRaceSecCommon, "com_need_level"); }

void SBattleRaceMgr::ProcSyncCurState(int32_t state)
{
    // The state is stored before the event is raised, so handlers and later checks both see the
    // new value.
    m_nCurState = state;
    SRaiseLuaEvent(kEventTable, "OnCurStateChange", {state});
}

void SBattleRaceMgr::ProcDrawLotsResult(uint32_t a, int32_t b)
{
    SRaiseLuaEvent(kEventTable, "OnDrawLotsResult", {a, b});
}

int32_t SBattleRaceMgr::ChkShowEffect(int32_t day) const
{
    // The window is loaded only during the finals, because the state test short-circuits.
    return m_nCurState == kBRStateFinals && InWindow(SBRTimeRange::kEffect, day) ? 1 : 0;
}

int32_t SBattleRaceMgr::ChkFinalsSort() const
{
    // Sorting is allowed whenever the race is not in the draw or the finals; inside those states
    // it is blocked during window 7.
    if (m_nCurState != kBRStateDrawLots && m_nCurState != kBRStateFinals)
        return 1;
    SBRTimeRange range(SBRTimeRange::kFinalsSort);
    if (!range.Load(0))
        return 0;
    return range.IsIn() ? 0 : 1;
}

// ---------------------------------------------------------------- checks

int32_t SPlayerBattleRace::ChkSignup() const
{
    // The checks run in a fixed order, so the shown code is the first failure: not running, not
    // the qualifying time, level too low, or outside every qualifying period.
    const int32_t state = BRState();
    if (state == kBRStateFree)
        return kBRResultNotRunning;
    if (state != kBRStateQualify)
        return kBRResultNotQualifyTime;
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr || player->GetLevel() < SBattleRaceMgr::GetNeedLevel())
        return kBRResultLevelLow;
    // Signing up is allowed when any of the five qualifying windows contains the current time.
    for (int32_t period = 0; period < kBRQualifyPeriods; ++period)
        if (InWindow(SBRTimeRange::kQualify, period))
            return kBRResultOk;
    return kBRResultNotQualifyTime;
}

int32_t SPlayerBattleRace::ChkPlayerOp(int32_t day, int32_t pairing, int32_t side, int32_t op, int32_t count) const
{
    if (!SpectatorArgsOk(day, pairing, side, op, count))
        return kBRResultBadArg;
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr)
        return kBRResultBadArg;
    const int32_t state = BRState();
    if (state == kBRStateFree)
        return kBRResultNotRunning;
    if (state != kBRStateFinals)
        return kBRResultNotFinals;
    const SBattleRaceMgr* mgr = SGetBattleRaceMgr();
    // The cost is worked in 64 bits, so 10 flowers at 50 each needs 500; without a module the cost
    // is 0 and the check passes.
    const int64_t cost = int64_t{count} * (mgr != nullptr ? mgr->GetPlayerOpCostIB(op) : 0);
    if (AvailableIB(*player) < cost)
        return kBRResultNoIB;
    return kBRResultOk;
}

int32_t SPlayerBattleRace::ChkWager(int32_t day, int32_t pairing, int32_t side, int32_t wagerType,
                                   int32_t amount) const
{
    if (!SpectatorArgsOk(day, pairing, side, wagerType, amount))
        return kBRResultBadArg;
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr)
        return kBRResultBadArg;
    const int32_t state = BRState();
    if (state == kBRStateFree)
        return kBRResultNotRunning;
    if (state != kBRStateFinals)
        return kBRResultNotFinals;
    // Wager kind 0 is paid in cash currency, counting bound cash too; kind 1 is paid from the
    // bound money in the bag.
    if (wagerType == 0 && AvailableIB(*player) < amount)
        return kBRResultNoIB;
    if (wagerType == 1 && BagBindMoney(*player) < amount)
        return kBRResultNoBindMoney;
    return kBRResultOk;
}

int32_t SPlayerBattleRace::ChkReceiveWAward(int32_t day, int32_t pairing) const
{
    // Only the ranges are checked here; there is no state or player test.
    return static_cast<uint32_t>(day) < kBRFinalsDays && static_cast<uint32_t>(pairing) < kBRPairings
               ? kBRResultOk
               : kBRResultBadArg;
}

int32_t SPlayerBattleRace::ChkEnterWatch(int32_t pairing, int32_t watchType) const
{
    if (static_cast<uint32_t>(pairing) >= kBRPairings)
        return kBRResultBadArg;
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr)
        return kBRResultBadArg;
    const int32_t state = BRState();
    if (state == kBRStateFree)
        return kBRResultNotRunning;
    if (state != kBRStateFinals)
        return kBRResultNotFinals;
    const SBattleRaceMgr* mgr = SGetBattleRaceMgr();
    const int64_t cost = mgr != nullptr ? mgr->GetWatchCostIB(watchType) : 0;
    // Watch kind 1 is paid in cash currency and kind 0 in bag money.
    if (watchType == 1 && AvailableIB(*player) < cost)
        return kBRResultNoIB;
    if (watchType == 0 && BagMoney(*player) < cost)
        return kBRResultNoMoney;
    // Entry is allowed when the watch window of any finals day contains the current time.
    for (int32_t day = 0; day < kBRFinalsDays; ++day)
        if (InWindow(SBRTimeRange::kFinalsWatch, day))
            return kBRResultOk;
    return kBRResultNotWatchTime;
}

int32_t SPlayerBattleRace::ChkEnterMatch() const
{
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr)
        return kBRResultBadArg;
    const int32_t state = BRState();
    if (state == kBRStateFree)
        return kBRResultNotRunning;
    if (state != kBRStateFinals)
        return kBRResultNotFinals;
    if (player->GetLevel() < SBattleRaceMgr::GetNeedLevel())
        return kBRResultLevelLow;
    return kBRResultOk;
}

int32_t SPlayerBattleRace::ChkDrawLots() const
{
    const int32_t state = BRState();
    if (state == kBRStateFree)
        return kBRResultNotRunning;
    if (state != kBRStateDrawLots)
        return kBRResultNotDrawTime;
    // Even in the draw state, the request must also fall inside the draw window.
    return InWindow(SBRTimeRange::kDrawLots, 0) ? kBRResultOk : kBRResultNotDrawTime;
}

// ---------------------------------------------------------------- requests

int32_t SPlayerBattleRace::ReqSrhQulifyRank(int32_t n)
{
    if (SOwnerPlayer(Owner) == nullptr)
        return 0;
    return SSendFilledRequest("BRSrhQR", [n](SRpcArgWriter& w) { return w.PutInt(n); });
}

int32_t SPlayerBattleRace::ReqSrhPlyOpRank()
{
    return SOwnerPlayer(Owner) != nullptr ? SendBare("BRSrhOPR") : 0;
}

int32_t SPlayerBattleRace::ReqSrhFinalsAgainst()
{
    return SOwnerPlayer(Owner) != nullptr ? SendBare("BRSrhFA") : 0;
}

int32_t SPlayerBattleRace::ReqSrhFinalsRaceInfo(int32_t a, int32_t b)
{
    if (SOwnerPlayer(Owner) == nullptr)
        return 0;
    return SSendFilledRequest("BRSrhFRI", [a, b](SRpcArgWriter& w) { return w.PutInt2(a, b); });
}

int32_t SPlayerBattleRace::ReqSignupQulify()
{
    // The check runs only when the player exists, so a missing player shows no result message.
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkSignup()))
        return 0;
    return SendBare("BRSignQR");
}

int32_t SPlayerBattleRace::ReqPlayerOp(int32_t day, int32_t pairing, int32_t side, int32_t op, int32_t count)
{
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkPlayerOp(day, pairing, side, op, count)))
        return 0;
    return SSendFilledRequest("BRPlyOp", [&](SRpcArgWriter& w) {
        // The writer reports success only when the four ints and the count were all written.
        return w.PutIntX4(day, pairing, side, op) != 0 && w.PutInt(count) != 0 ? 1 : 0;
    });
}

int32_t SPlayerBattleRace::ReqWager(int32_t day, int32_t pairing, int32_t side, int32_t wagerType, int32_t amount)
{
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkWager(day, pairing, side, wagerType, amount)))
        return 0;
    return SSendFilledRequest("BRWager", [&](SRpcArgWriter& w) {
        return w.PutIntX4(day, pairing, side, wagerType) != 0 && w.PutInt(amount) != 0 ? 1 : 0;
    });
}

int32_t SPlayerBattleRace::ReqReceiveWAward(int32_t day, int32_t pairing)
{
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkReceiveWAward(day, pairing)))
        return 0;
    return SSendFilledRequest("BRReceiveWA", [&](SRpcArgWriter& w) { return w.PutInt2(day, pairing); });
}

int32_t SPlayerBattleRace::ReqEnterWatch(int32_t pairing, int32_t watchType)
{
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkEnterWatch(pairing, watchType)))
        return 0;
    return SSendFilledRequest("BREnterW", [&](SRpcArgWriter& w) { return w.PutInt2(pairing, watchType); });
}

int32_t SPlayerBattleRace::ReqEnterMatch()
{
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkEnterMatch()))
        return 0;
    return SendBare("BREnterM");
}

int32_t SPlayerBattleRace::ReqDrawLots(uint32_t n)
{
    if (SOwnerPlayer(Owner) == nullptr || Refused(ChkDrawLots()))
        return 0;
    // The number is sent unsigned; by default it is 0.
    return SSendFilledRequest("BRDrawLots", [n](SRpcArgWriter& w) { return w.PutUInt(n); });
}

// The score shop opens without the player.
int32_t SPlayerBattleRace::ReqOpenScoreShop() { return SendBare("BROpenShop"); }
