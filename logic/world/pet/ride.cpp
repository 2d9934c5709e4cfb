/*
 * Implements the mount object: a pool of SRide objects numbered by a local id counter, saturated
 * accumulators, template lookups keyed by the template id in unary[0], and two hidden display
 * models. Create takes a pool object and fills it from ride.txt and the common player settings,
 * then builds both models. Release clears the object and returns it to the pool. The readers query
 * ride.txt, ridefeed.txt or the player tables on every call and store no results. SReadRideRecord
 * parses messages 82 and 84 into an SRideRecord, which the list and the viewer then apply.
 */
#include "world/pet/ride.h"

#include <atomic>
#include <cstring>

#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/pet_tables.h"
#include "config/player_tables.h"
#include "config/string_tables.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/ride_internal.h"

namespace {

// Starts at 1. The atomic fetch_add gives concurrent callers distinct ids.
std::atomic<uint32_t> g_nextLocalRideId{1};

// The clamp is symmetric, so -2147483648 comes out as -2147483647. Example: 3000000000 becomes
// 2147483647.
int32_t Saturate(int64_t v)
{
    if (v > 2147483647)
        return 2147483647;
    if (v < -2147483647)
        return -2147483647;
    return static_cast<int32_t>(v);
}

// Action 1 of the action-name table, what the hidden models play.
const char* IdleActionName()
{
    // Without the action table the name is empty.
    const SNpcAniCfgSet* names = SGetNpcAniCfg();
    return names != nullptr ? names->GetActionName(1) : "";
}

void BuildModel(SMeshUnit& unit, int32_t representId)
{
    unit.Create(nullptr, 0, 0);
    const char* res = SGetNpcFigureRes(representId);
    // The resource is loaded and the idle action played only when the figure row exists and the
    // unit got a handle. A unit with a handle but no row stays an empty unit.
    if (SGetNpcFigureRow(representId) && unit.m_nHandle != -1) {
        unit.LoadResource(res);
        unit.PlayAnimation(IdleActionName(), 1, -1, 1.0f, 2, 0, 0, 0);
    }
    // Every unit that got a handle is hidden, whether or not a resource was loaded.
    if (unit.m_nHandle != -1)
        unit.SetVisible(0, 0);
}

} // namespace

// ---------------------------------------------------------------- rows

int32_t SRideTemplateCount()
{
    // With no ride table the count is 0, so Create accepts only template id 0.
    ILogicCfg* table = SGetRideTable();
    return table != nullptr ? SCfgGetRowCount(table) : 0;
}

SRideList* SGetOwnRideList()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetRideList() : nullptr;
}

void SRaiseRideEvent(const char* name, SRide* ride)
{
    SRaiseLuaEvent("OnRideEvent", name, {SLuaUserArg{ride, "SRide"}});
}

// ---------------------------------------------------------------- SRideAcc

void SRideAcc::Recompute()
{
    // Example: base 100, add 20, percent 50 gives 120 x 150 / 100 = 180. A percent of -100 gives
    // 0.
    final = Saturate((static_cast<int64_t>(base) + add) * (static_cast<int64_t>(percent) + 100) / 100);
}

// ---------------------------------------------------------------- pool and ids

int SCreateRidePool(int32_t capacity)
{
    // Local ids start again at 1 with every new pool.
    SResetRideSerial();
    return g_RidePool.Create<SRide>(capacity);
}

void SResetRideSerial() { SSetRideSerialCounter(1); }

void SSetRideSerialCounter(uint32_t next) { g_nextLocalRideId.store(next); }

uint32_t SNextLocalRideId()
{
    // After the counter wraps, fetch_add hands out 0; that value is thrown away and the loop takes
    // the next one. The same happens after SSetRideSerialCounter(0).
    for (;;) {
        const uint32_t id = g_nextLocalRideId.fetch_add(1);
        if (id != 0)
            return id;
    }
}

// ---------------------------------------------------------------- SRide

SRide::~SRide() { DestroyModels(); }

SRide* SRide::Create(uint32_t id, SRideList* list, int32_t templateId, int32_t level)
{
    // Template ids from 0 up to and including the row count pass this check.
    if (templateId < 0 || templateId > SRideTemplateCount())
        return nullptr;
    SRide* ride = g_RidePool.New<SRide>();
    if (ride == nullptr)
        return nullptr;
    // A nonzero server id is kept as is. Id 0 draws a fresh local id.
    ride->id = id != 0 ? id : SNextLocalRideId();
    // A ride created without a list, as the viewer's is, gets owner -1.
    ride->ownerIndex = list != nullptr ? list->GetOwner() : -1;
    ride->level = level;
    // The template id must be set before SetName and TemplateInt, since both read the row through
    // unary[0].
    ride->unary[kRideUnaryTemplate] = templateId;
    ride->SetName(ride->TemplateStr(kRideNameCol));
    if (ride->level == -1)
        ride->level = ride->TemplateInt(kRideLv);
    // Add and percent are 0 here, so final equals the configured base, and strength starts full at
    // that value.
    ride->accs[kRideAccMaxStrength].base =
        SPlayerCfgIntNamed(kPlayerCommonVar, "player_instance_ride_max_strength");
    ride->accs[kRideAccMaxStrength].Recompute();
    ride->unary[kRideUnaryStrength] = ride->accs[kRideAccMaxStrength].final;
    // The models are built last, once the template id is in place.
    ride->RebuildModels();
    return ride;
}

void SRide::Release(SRide* ride)
{
    if (ride == nullptr)
        return;
    ride->id = 0;
    ride->ownerIndex = -1;
    ride->DestroyModels();
    // The object stays in the pool and is reused in place; a script still
    // holding it must find an empty skill list there, not a freed buffer.
    std::vector<int32_t>().swap(ride->skills);
    // The object goes back only when the pool exists. Otherwise it is left cleared where it is.
    if (g_RidePool.IsCreated())
        g_RidePool.Delete(ride);
}

int32_t SRide::TemplateInt(int32_t column) const { return SGetRideTemplateRow(GetTemplateId()).GetInt(column); }

const char* SRide::TemplateStr(int32_t column) const { return SGetRideTemplateRow(GetTemplateId()).GetStr(column); }

void SRide::SetName(const char* text)
{
    // The whole buffer is zeroed and at most 31 characters are copied, so the name always ends
    // with a NUL. Example: a 40-character text keeps its first 31.
    std::memset(name, 0, sizeof(name));
    if (text != nullptr)
        std::strncpy(name, text, sizeof(name) - 1);
}

int32_t SRide::GetColor() const { return GetTemplateId() != 0 ? unary[kRideUnaryColor] : 0; }

int32_t SRide::CanRecordLog() const
{
    // 1 only for a ride with a template whose colour is neither 0 nor 1.
    return GetTemplateId() != 0 && unary[kRideUnaryColor] != 0 && unary[kRideUnaryColor] != 1 ? 1 : 0;
}

int32_t SRide::GetAtkAttrVal(int32_t i) const
{
    return i >= 0 && i < kRideAtkAttrCount ? accs[kRideAccAtkAttr0 + i].final : 0;
}

int32_t SRide::CalcValueScore() const
{
    // Summing in unsigned arithmetic makes overflow wrap; the total is then read back as a signed
    // value.
    uint32_t sum = 0;
    for (int32_t i = 0; i < kRideAtkAttrCount; ++i)
        sum += static_cast<uint32_t>(accs[kRideAccAtkAttr0 + i].final);
    return static_cast<int32_t>(sum);
}

SSkill* SRide::GetSkillByIdx(int32_t i) const
{
    if (i < 0 || i >= GetSkillNum())
        return nullptr;
    SSkillMgr* mgr = SGetSkillMgr();
    return mgr != nullptr ? mgr->GetDescSkill(static_cast<uint32_t>(skills[static_cast<size_t>(i)])) : nullptr;
}

int64_t SRide::GetExpLimit() const
{
    // The player-level row depends on the owner avatar's profession and the ride's level. A ride
    // with no owner or no avatar uses profession 0. The limit is read from column 53.
    SPlayer* owner = ownerIndex >= 0 ? gPlayers.Get<SPlayer>(ownerIndex) : nullptr;
    SNpc* avatar = owner != nullptr ? SGetNpc(owner->NpcIndex) : nullptr;
    const int32_t prof = avatar != nullptr ? avatar->m_nProfession : 0;
    const SCfgRow row = SGetPlayerLvRow(prof, 0, level);
    return SCfgRow::GetInt(kRideExpLimitColumn, row);
}

const char* SRide::GetAtkAttrName(int32_t i) const
{
    if (i < 0 || i >= kRideAtkAttrCount)
        return "";
    // A template value of -1 means the slot has no attribute, so the name is empty.
    const int32_t attr = TemplateInt(kRideBaseAttr0 + i);
    if (attr == -1)
        return "";
    return SGetAttrTransName(attr, SGetStringResTable());
}

// The colour's share of the attack attributes; 0 for no template.
static int32_t ColorAttrPercent(const SRide& ride)
{
    if (ride.GetTemplateId() == 0)
        return 0;
    // Example: colour 3 reads the setting "player_ride_color_attr_p_3".
    const std::string key = "player_ride_color_attr_p_" + std::to_string(ride.GetColor());
    return SPlayerCfgIntNamed(kPlayerCommonVar, key.c_str());
}

int32_t SRide::GetAtkAttrGrowVal(int32_t i) const
{
    if (i < 0 || i >= kRideAtkAttrCount)
        return 0;
    // Unsigned, so that table values far out of range wrap instead of
    // overflowing; the quotient of the wrapped product, as 32 bits.
    const uint32_t product = static_cast<uint32_t>(TemplateInt(kRideAppendAttr0 + i)) *
                             static_cast<uint32_t>(unary[kRideUnaryGrowth0 + i]) *
                             static_cast<uint32_t>(ColorAttrPercent(*this));
    // Example: append 50, growth 20 and percent 100 give 100000 / 10000 = 10.
    return static_cast<int32_t>(product) / 10000;
}

int32_t SRide::GetAtkAttrGrowMaxVal(int32_t i) const
{
    if (i < 0 || i >= kRideAtkAttrCount)
        return 0;
    const uint32_t product =
        static_cast<uint32_t>(ColorAttrPercent(*this)) * static_cast<uint32_t>(TemplateInt(kRideAppendAttr0 + i));
    // Example: percent 150 times append 40 gives 6000 / 100 = 60.
    return static_cast<int32_t>(product) / 100;
}

int32_t SRide::GetFeedSucExtraRate() const
{
    // The limit comes from the feed row at the current feed level. A limit of 0 or less returns 0
    // before any division.
    const int32_t failedMax = SRideFeedRowAtLv(GetFeedLv()).GetInt(kRideFeedFailedMax);
    if (failedMax <= 0)
        return 0;
    // Each step divides, as the figures shown always did.
    const int64_t step = static_cast<int64_t>(GetCurFailedG()) * 100 / 10;
    // Example: 3 failed feeds give 3 x 100 / 10 = 30; with a limit of 6 the bonus is 5.
    return static_cast<int32_t>(step / failedMax);
}

int32_t SRide::GetFeedSucRate() const
{
    // The base rate and the bonus are added as unsigned values, so an overflowing sum wraps.
    return static_cast<int32_t>(static_cast<uint32_t>(SRideFeedRowAtLv(GetFeedLv()).GetInt(kRideFeedSucRate)) +
                                static_cast<uint32_t>(GetFeedSucExtraRate()));
}

const char* SRide::GetDesc() const { return TemplateStr(kRideDesc); }
int32_t SRide::GetFoodType() const { return TemplateInt(kRideFood); }
const char* SRide::GetOriginalName() const { return TemplateStr(kRideNameCol); }
int32_t SRide::GetBaseSpeed() const { return TemplateInt(kRideBaseSpeed); }
// 1 when any bit of the mask is set in the template's flag column.
int32_t SRide::ChkFalg(int32_t mask) const { return (mask & TemplateInt(kRideFlag)) != 0 ? 1 : 0; }
int32_t SRide::GetFeedLvLimit() const { return SRideFeedRowAtLv(GetFeedLv()).GetInt(kRideFeedFailedMax); }
int32_t SRide::GetCurFailedUplimitG() const { return GetFeedLvLimit(); }

void SRide::Rename(const char* text)
{
    SetName(text);
    // Only the local copy changes and the event is raised; nothing is sent.
    SRaiseRideEvent("OnRideChged", this);
}

int32_t SRide::CurrentRepresentId() const
{
    // Starts from the template's NPC id. Every stage with a positive id whose level the feed level
    // has reached replaces it, so the last such stage wins. Example: stages at feed levels 2 and 5
    // with feed level 3 pick the first stage's id.
    int32_t current = TemplateInt(kRideNpcId);
    for (int32_t stage = 0; stage < kRideRpStageCount; ++stage) {
        const int32_t rp = TemplateInt(SRideRpChgRpColumn(stage));
        if (rp > 0 && TemplateInt(SRideRpChgLvColumn(stage)) <= GetFeedLv())
            current = rp;
    }
    return current;
}

int32_t SRide::NextRepresentId(int32_t current) const
{
    // Returns the first stage not yet reached whose nonzero id differs from the current one. If
    // there is none, both models show the current id.
    for (int32_t stage = 0; stage < kRideRpStageCount; ++stage) {
        const int32_t rp = TemplateInt(SRideRpChgRpColumn(stage));
        if (TemplateInt(SRideRpChgLvColumn(stage)) > GetFeedLv() && rp != 0 && rp != current)
            return rp;
    }
    return current;
}

void SRide::RebuildModels()
{
    // Both units are destroyed first, so the rebuild does not keep the old handles.
    DestroyModels();
    const int32_t current = CurrentRepresentId();
    BuildModel(model, current);
    BuildModel(nextModel, NextRepresentId(current));
}

void SRide::DestroyModels()
{
    model.Release();
    nextModel.Release();
}

// ---------------------------------------------------------------- the record

bool SReadRideRecord(const uint8_t* msg, uint32_t length, bool view, SRideRecord* out)
{
    // Only the length is checked before reading: 121 bytes for a view, 117 for a record.
    if (out == nullptr || length < (view ? kRideViewLen : kRideRecordLen))
        return false;
    SLeReader in(msg, length);
    // Skips the message id byte.
    in.Skip(1);
    SRideRecord r;
    r.id = in.U32();
    r.templateId = in.U16();
    // A view carries a 4-byte signed experience followed by 4 skipped bytes; message 82 carries
    // the low word and then the high word.
    if (view) {
        r.exp = in.I32();
        in.Skip(4);
    } else {
        const uint32_t low = in.U32();
        const uint32_t high = in.U32();
        // Example: high 1 and low 5 give 4294967301.
        r.exp = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    }
    r.level = in.I32();
    in.FixedText(r.name, kRideNameSize);
    r.strength = in.U16();
    r.color = in.U8();
    r.feedLv = in.U8();
    r.unary3 = in.U8();
    r.failedFeeds = in.U16();
    r.bind = in.U8();
    for (int32_t& g : r.growth)
        g = in.U8();
    for (int32_t& f : r.finals)
        f = in.I32();
    // All 10 slots are read, but only ids from 1 to 4000 are kept, in order, so empty or
    // out-of-range slots are dropped.
    for (int32_t i = 0; i < kRideRecordSkillCount; ++i) {
        const int32_t skill = in.U16();
        if (skill >= 1 && skill <= kRideRecordSkillMax)
            r.skills.push_back(skill);
    }
    if (view)
        r.ownerId = in.U32();
    // Any read past the end fails the whole parse, and out is left untouched.
    if (!in.Ok())
        return false;
    *out = std::move(r);
    return true;
}
