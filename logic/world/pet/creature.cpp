// One pet: creation from the pool, the template, the record messages, the
// model NPC, the attribute formulas, validity and the pet's own requests.
#include "world/pet/creature.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "base/checked_format.h"
#include "base/le_reader.h"
#include "config/pet_tables.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/creature_internal.h"

namespace {

// Kept unsigned so the count wraps through 32 bits without overflow.
std::atomic<uint32_t> g_nextLocalId{static_cast<uint32_t>(kFirstLocalCreatureId)};

// The text GetOverdateTime returns while no module exists.
char g_overdateFallback[1024];

// Template-driven readers fetch their row through this. A missing template gives a row that tests
// false, so readers that check it answer 0 instead of reading.
SCfgTableRow Row(int32_t templateId) { return SGetCreatureTemplateRow(templateId); }

// Answers the largest of count consecutive integer columns starting at first; the first column is
// read unconditionally, so count must be at least 1. Example: columns holding 80, 95, 90 give 95.
int32_t MaxOfRun(const SCfgTableRow& row, int32_t first, int32_t count)
{
    int32_t best = row.GetInt(first);
    for (int32_t k = 1; k < count; ++k)
        best = std::max(best, row.GetInt(first + k));
    return best;
}

} // namespace

namespace crt {

int32_t Mul(int32_t a, int32_t b)
{
    // The multiplication is done on unsigned values so an overflowing product wraps modulo 2^32
    // instead of being signed overflow. Example: 65536 * 65536 gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t Add(int32_t a, int32_t b)
{
    // Wraps like Mul. Example: INT32_MAX + 1 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Truncating division that answers the wrapped value where the quotient
// does not fit (INT32_MIN / -1); 0 for a divisor of 0.
int32_t Div(int32_t a, int32_t b)
{
    // A zero divisor answers 0, so formulas whose configured span or divisor is zero do not trap.
    if (b == 0)
        return 0;
    // Negating through Sub makes INT32_MIN / -1 come back as INT32_MIN instead of overflowing the
    // native division.
    if (b == -1)
        return Sub(0, a);
    return a / b;
}

int64_t Mul64(int64_t a, int64_t b)
{
    // The 64-bit counterpart of Mul, used by CalcAttrBase where the sum no longer fits 32 bits.
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

uint32_t NowUnix()
{
    // Prefers the client core's clock, so expiry checks follow the core's time while a core
    // exists; the platform clock is used only without one.
    if (SClientCore* core = SGetClientCore())
        return core->GetClock();
    return static_cast<uint32_t>(plat::UnixTime());
}

SPlayer* PlayerInSlot(int32_t slot)
{
    // A negative owner index means the pet has no owner slot.
    if (slot < 0)
        return nullptr;
    SPlayer* player = gPlayers.Get<SPlayer>(slot);
    // A pooled player record whose Id is 0 counts as an empty slot.
    return player != nullptr && player->Id != 0 ? player : nullptr;
}

// A name must pass SIsTextAllowed in mode 1 and in mode 0. The && stops after a mode-1 failure, so
// mode 0 is checked only for text that passed mode 1.
bool NameAllowed(const char* text) { return SIsTextAllowed(text, 1) != 0 && SIsTextAllowed(text, 0) != 0; }

void RaiseCreatureEvent(const char* name, std::initializer_list<SLuaEventArg> args)
{
    SRaiseLuaEvent(kCreatureEvents, name, args);
}

int32_t CfgInt(int32_t section, int32_t key) { return SGetCreatureCfgInt(section, key); }
const char* CfgStr(int32_t section, int32_t key) { return SGetCreatureCfgStr(section, key); }

} // namespace crt

using namespace crt;

// ---------------------------------------------------------------- the pool

int SCreateCreaturePool(int32_t capacity)
{
    // Create answers 1 on success; any other result leaves the serial counter untouched and
    // reports failure.
    if (g_CreaturePool.Create<SCreature>(capacity) != 1)
        return 0;
    // Each new pool restarts local ids at kFirstLocalCreatureId.
    SSetCreatureSerialCounter(kFirstLocalCreatureId);
    return 1;
}

void SSetCreatureSerialCounter(int32_t next) { g_nextLocalId.store(static_cast<uint32_t>(next)); }

int32_t SNextLocalCreatureId()
{
    for (;;) {
        // fetch_add hands back the value before the increment, so concurrent callers each get a
        // distinct value.
        const auto id = static_cast<int32_t>(g_nextLocalId.fetch_add(1));
        // Id 0 is skipped because Alloc reads 0 as "assign a local id". The counter can land on 0
        // after wrapping through 2^32.
        if (id != 0)
            return id;
    }
}

SCreature* SCreature::Alloc(uint32_t id)
{
    SCreature* pet = g_CreaturePool.New<SCreature>();
    if (pet == nullptr)
        return nullptr;
    // A server id is kept as given; only id 0 draws a local id.
    pet->id = id != 0 ? id : static_cast<uint32_t>(SNextLocalCreatureId());
    return pet;
}

void SCreature::Free(SCreature* pet)
{
    if (pet == nullptr)
        return;
    // The model NPC goes back to its own pool before the record is released, so no NPC slot stays
    // held by a dead pet.
    pet->ReleaseNpc();
    // The object stays in the pool and is reused in place; a script still
    // holding it must find an empty skill list there, not a freed buffer.
    std::vector<int32_t>().swap(pet->descSkills);
    // Without a created pool there is nothing to give back; the record is only cleaned.
    if (g_CreaturePool.IsCreated())
        g_CreaturePool.Delete(pet);
}

SCreature* SCreature::Create(uint32_t id, int32_t templateId)
{
    // Template ids up to and including the row count pass this bound; an id with no row still
    // fails later in ApplyTemplate.
    if (templateId > SCfgGetRowCount(SGetCreatureTable()))
        return nullptr;
    SCreature* pet = Alloc(id);
    if (pet == nullptr)
        return nullptr;
    // On a failed Init the record is freed, so a caller gets either a fully set pet or null, never
    // a half-built one.
    if (!pet->Init(pet->id, templateId)) {
        Free(pet);
        return nullptr;
    }
    return pet;
}

bool SCreature::Init(uint32_t newId, int32_t newTemplateId)
{
    id = newId;
    modelNpcTemplate = 0;
    ownerIndex = -1;
    templateId = newTemplateId;
    std::memset(name, 0, sizeof(name));
    type = mixProb = baseAddend = fitAttrFactor = genius = grow = character = baseStarPercent = 0;
    manualSkillIndex = -1;
    descSkills.clear();
    std::fill(std::begin(unaryAttrs), std::end(unaryAttrs), 0);
    for (SNpcAttrParts& acc : attrAccs)
        acc = SNpcAttrParts{};
    std::fill(std::begin(randPercent), std::end(randPercent), 0);
    // Cleared so ApplyTemplate refills it from the template's random-percent columns.
    maxRandPercent = 0;
    npcSlot = -1;
    maxGrow = 0;
    sellPrice = 0;
    // Init succeeds only when the template row exists.
    return ApplyTemplate();
}

bool SCreature::ApplyTemplate()
{
    const SCfgTableRow row = Row(templateId);
    if (!row)
        return false;
    modelNpcTemplate = row.GetInt(kCrtAttrBaseNpcId);
    type = row.GetInt(kCrtAttrType);
    std::memset(name, 0, sizeof(name));
    std::strncpy(name, row.GetStr(kCrtAttrName), kCreatureNameChars);
    maxGrow = CalcMaxGrow();
    // A nonzero value is kept. After Init it is always 0, so a freshly created pet takes the
    // template's highest random percent.
    if (maxRandPercent == 0)
        maxRandPercent = MaxOfRun(row, kCrtAttrBaseRandP0, kCrtStarCount);
    unaryAttrs[kCrtUnaryGuardType] = row.GetInt(kCrtAttrGuardType);
    unaryAttrs[kCrtUnaryLevel] = 1;
    unaryAttrs[kCrtUnaryExp] = 0;
    unaryAttrs[kCrtUnaryFit] = 0;
    // A new pet starts at the configured maximum loyalty.
    unaryAttrs[kCrtUnaryLoyal] = CfgInt(kCrtCfgCommonVar, kCrtMaxLoyal);
    unaryAttrs[kCrtUnaryGuardState] = 0;
    unaryAttrs[kCrtUnaryLockState] = 0;
    // Runs after level is set to 1, because CalcAttrBase scales with the level.
    RecalcAttrs();
    return true;
}

int32_t SCreature::CalcMaxGrow() const
{
    const SCfgTableRow row = Row(templateId);
    // The largest of the template's hold columns, or 0 without a template.
    return row ? MaxOfRun(row, kCrtAttrHold0, kCrtStarCount) : 0;
}

// ---------------------------------------------------------------- records

bool SCreature::ReadRecord(const uint8_t* data, uint32_t length, Record* out)
{
    // Fields are read into a local Record and copied to out only when every read succeeded. A
    // short or malformed message leaves *out unchanged and answers false.
    SLeReader in(data, length);
    Record r;
    // The first two bytes of the message are not part of the record.
    in.Skip(2);
    r.id = in.U32();
    r.templateId = in.U16();
    r.modelNpcTemplate = static_cast<int32_t>(in.U32());
    r.type = in.U8();
    r.mixProb = in.U8();
    r.baseAddend = in.I32();
    r.fitAttrFactor = in.U8();
    r.genius = in.I32();
    r.grow = in.I32();
    r.character = in.U8();
    r.guardType = in.U8();
    r.lifetime = in.I32();
    r.level = in.U16();
    r.exp = in.U32();
    // Four bytes between exp and fit are skipped.
    in.Skip(4);
    r.fit = in.I32();
    r.loyal = in.I32();
    r.manualSkillIndex = in.U8();
    r.mixTimes = in.U8();
    r.timeLimit = in.U32();
    r.bind = in.U8();
    r.value11 = in.I32();
    r.flags = in.U32();
    for (int32_t& p : r.randPercent)
        p = in.U8();
    // The name must end inside the message; longer names are cut to 16
    // characters when stored.
    const std::string text = in.CText(length);
    if (!in.Ok())
        return false;
    std::strncpy(r.name, text.c_str(), kCreatureNameChars);
    *out = r;
    return true;
}

void SCreature::ApplyRecord(const Record& r, int32_t owner)
{
    // The owner must be set before SetName, which refuses to rename a pet whose owner slot holds
    // no player.
    ownerIndex = owner;
    id = r.id;
    templateId = r.templateId;
    modelNpcTemplate = r.modelNpcTemplate;
    type = r.type;
    mixProb = r.mixProb;
    baseAddend = r.baseAddend;
    fitAttrFactor = r.fitAttrFactor;
    genius = r.genius;
    grow = r.grow;
    character = r.character;
    unaryAttrs[kCrtUnaryGuardType] = r.guardType;
    unaryAttrs[kCrtUnaryLifetime] = r.lifetime;
    unaryAttrs[kCrtUnaryLevel] = r.level;
    unaryAttrs[kCrtUnaryExp] = static_cast<int32_t>(r.exp);
    unaryAttrs[kCrtUnaryFit] = r.fit;
    unaryAttrs[kCrtUnaryLoyal] = r.loyal;
    manualSkillIndex = r.manualSkillIndex;
    unaryAttrs[kCrtUnaryMixTimes] = r.mixTimes;
    unaryAttrs[kCrtUnaryTimeLimit] = static_cast<int32_t>(r.timeLimit);
    unaryAttrs[kCrtUnaryBind] = r.bind;
    unaryAttrs[kCrtUnaryValue11] = r.value11;
    unaryAttrs[kCrtUnaryFlags] = static_cast<int32_t>(r.flags);
    std::copy(std::begin(r.randPercent), std::end(r.randPercent), std::begin(randPercent));
    // SetName raises OnNameChgd when the name changes, so scripts run here with the record already
    // filled in.
    SetName(r.name);
    // A script that hears of the new name may have removed the pet.
    if (!IsLive())
        return;
    // The model NPC is rebuilt before the attributes are recalculated. RecalcAttrs can itself run
    // scripts, so liveness is tested again before the star percent is stored.
    UpdateModelNpc(modelNpcTemplate);
    RecalcAttrs();
    if (IsLive())
        baseStarPercent = CalcBaseStarPercent();
}

bool SCreature::IsLive() const
{
    // A freed record is no longer what the pool holds at its index, so this comparison tells a
    // live pet from one a script released.
    return g_CreaturePool.Get<SCreature>(g_CreaturePool.IndexOf(this)) == this;
}

bool SCreature::LoadFromNetData(const uint8_t* data, uint32_t length)
{
    // Messages shorter than kCreatureNetDataLen are rejected before anything is read.
    if (data == nullptr || length < kCreatureNetDataLen)
        return false;
    SLeReader in(data, length);
    // The first 52 bytes are not used by this parse; id and owner are left as they are.
    in.Skip(52);
    const int32_t newTemplate = in.U16();
    const int32_t newType = in.U8();
    const int32_t newMixProb = in.U8();
    const int32_t newAddend = in.I32();
    const int32_t newFitFactor = in.U8();
    const int32_t newGenius = in.I32();
    const int32_t newGrow = in.I32();
    const int32_t newCharacter = in.U8();
    const int32_t guardType = in.U8();
    const int32_t lifetime = in.I32();
    const int32_t level = in.U16();
    const uint32_t exp = in.U32();
    in.Skip(4);
    const int32_t fit = in.I32();
    const int32_t loyal = in.I32();
    const int32_t manual = in.U8();
    const int32_t mixTimes = in.U8();
    uint32_t skills[kCreatureDescSkillSlots];
    for (uint32_t& s : skills)
        s = in.U32();
    const uint32_t model = in.U32();
    int32_t rand[kCreatureAttrCount];
    for (int32_t& p : rand)
        p = in.U8();
    char newName[kCreatureNameSize] = {};
    in.FixedText(newName, kCreatureNameSize);
    const uint32_t timeLimit = in.U32();
    const int32_t bind = in.U8();
    const int32_t value11 = in.I32();
    const uint32_t flags = in.U32();
    // Fields are committed only after every read succeeded, so a bad buffer leaves the pet
    // unchanged. No events are raised and the model NPC is not rebuilt here.
    if (!in.Ok())
        return false;

    templateId = newTemplate;
    type = newType;
    mixProb = newMixProb;
    baseAddend = newAddend;
    fitAttrFactor = newFitFactor;
    genius = newGenius;
    grow = newGrow;
    character = newCharacter;
    unaryAttrs[kCrtUnaryGuardType] = guardType;
    unaryAttrs[kCrtUnaryLifetime] = lifetime;
    unaryAttrs[kCrtUnaryLevel] = level;
    unaryAttrs[kCrtUnaryExp] = static_cast<int32_t>(exp);
    unaryAttrs[kCrtUnaryFit] = fit;
    unaryAttrs[kCrtUnaryLoyal] = loyal;
    manualSkillIndex = manual;
    unaryAttrs[kCrtUnaryMixTimes] = mixTimes;
    // A model id of 0 keeps the current model template.
    if (model != 0)
        modelNpcTemplate = static_cast<int32_t>(model);
    std::copy(std::begin(rand), std::end(rand), std::begin(randPercent));
    std::memcpy(name, newName, sizeof(name));
    unaryAttrs[kCrtUnaryTimeLimit] = static_cast<int32_t>(timeLimit);
    unaryAttrs[kCrtUnaryBind] = bind;
    unaryAttrs[kCrtUnaryValue11] = value11;
    unaryAttrs[kCrtUnaryFlags] = static_cast<int32_t>(flags);
    // Slots holding ids outside 1..kCreatureMaxSkillId, such as 0, are dropped rather than stored.
    descSkills.clear();
    for (uint32_t s : skills)
        if (s >= 1 && s <= kCreatureMaxSkillId)
            descSkills.push_back(static_cast<int32_t>(s));
    // Recalculation raises CompoundAttrChg for each base that changed.
    RecalcAttrs();
    return true;
}

// ---------------------------------------------------------------- message bodies

void SCreature::ApplyUnary(int32_t index, int32_t value)
{
    // An out-of-range index or an unchanged value raises no event.
    if (index < 0 || index >= kCreatureUnaryCount || unaryAttrs[index] == value)
        return;
    unaryAttrs[index] = value;
    RaiseUnaryEvents(index);
}

void SCreature::RaiseUnaryEvents(int32_t index) const
{
    // Copied first: a script that hears the first event may remove the pet.
    const uint32_t id = this->id;
    // The value is copied before any event for the same reason as the id.
    const int32_t value = unaryAttrs[index];
    switch (index) {
    case kCrtUnaryLevel:
        // Experience is passed as unsigned because it is read as a 32-bit unsigned count.
        RaiseCreatureEvent("OnLevelUp", {id, value});
        break;
    case kCrtUnaryExp:
        RaiseCreatureEvent("OnExpChgd", {id, static_cast<uint32_t>(value)});
        break;
    case kCrtUnaryLoyal:
        RaiseCreatureEvent("OnLoyalChgd", {id, value});
        break;
    case kCrtUnaryLifetime:
        RaiseCreatureEvent("OnLifeTimeChgd", {id, value});
        break;
    case kCrtUnaryGuardState:
        RaiseCreatureEvent("OnGuardStateChgd", {id, value});
        break;
    case kCrtUnaryLockState:
        RaiseCreatureEvent("OnLockStateChgd", {id, value});
        break;
    default:
        break;
    }
    // Raised after every accepted change, including indices with no specific event above.
    RaiseCreatureEvent("UnaryAttrChg", {id});
}

void SCreature::ApplyCompound(int32_t attr, int32_t part, int32_t value)
{
    // Part indices run from 0 through kNpcAttrPartFinal inclusive.
    if (attr < 0 || attr >= kCreatureAttrCount || part < 0 || part > kNpcAttrPartFinal)
        return;
    int32_t* parts = attrAccs[attr].parts;
    if (parts[part] == value)
        return;
    // An equal value returns early, so scripts hear of a compound attribute only when a part
    // actually changes.
    SNpcAttr::SetPart(part, value, parts);
    RaiseCreatureEvent("CompoundAttrChg", {id});
}

void SCreature::ApplySkills(const uint32_t ids[kCreatureDescSkillSlots])
{
    // The list is rebuilt whole and the event fires even when the ids are unchanged. Ids outside
    // 1..kCreatureMaxSkillId are skipped.
    descSkills.clear();
    for (int32_t k = 0; k < kCreatureDescSkillSlots; ++k)
        if (ids[k] >= 1 && ids[k] <= static_cast<uint32_t>(kCreatureMaxSkillId))
            descSkills.push_back(static_cast<int32_t>(ids[k]));
    RaiseCreatureEvent("DescSkillChged", {id});
}

// ---------------------------------------------------------------- model NPC

void SCreature::UpdateModelNpc(int32_t npcTemplate)
{
    uint32_t npcId = 0;
    int32_t index = npcSlot;
    // A held model NPC is cleared and reused with its old id. Only a pet without one takes a new
    // pool record and a new serial.
    if (SNpc* held = SGetNpcRecord(npcSlot)) {
        npcId = held->m_nId;
        held->Clear();
    } else {
        SNpc* fresh = g_NpcPool.New<SNpc>();
        if (fresh == nullptr) {
            // With the NPC pool full, the pet is left without a model NPC, and GetResId answers
            // -1.
            npcSlot = -1;
            return;
        }
        index = g_NpcPool.IndexOf(fresh);
        npcId = SNextNpcSerial();
    }
    npcSlot = index;
    SNpc* npc = SGetNpcRecord(index);
    npc->Init(index, npcId);
    npc->SetTemplate(1, npcTemplate, 0, 1, 0, 1);
    for (int32_t condition = 0; condition < 4; ++condition)
        npc->m_represent.SetHideReason(condition, 1, 0);
    npc->m_action.StopToIdle(1);
}

// Safe to call twice: the slot is -1 afterwards, so a second call finds no record.
void SCreature::ReleaseNpc()
{
    if (SNpc* npc = SGetNpcRecord(npcSlot)) {
        npc->Clear();
        g_NpcPool.DeleteIndex(npcSlot);
    }
    npcSlot = -1;
}

SNpc* SCreature::GetModelNpc() const { return SGetNpcRecord(npcSlot); }

int32_t SCreature::GetResId() const
{
    const SNpc* npc = GetModelNpc();
    // -1 when the pet has no model NPC.
    return npc != nullptr ? npc->m_represent.m_body.m_nHandle : -1;
}

// ---------------------------------------------------------------- attributes

void SCreature::RecalcAttrs()
{
    // Only attributes whose computed base differs from the stored base part are written, each with
    // one CompoundAttrChg.
    for (int32_t n = 0; n < kCreatureAttrCount; ++n) {
        const int32_t base = CalcAttrBase(n);
        int32_t* parts = attrAccs[n].parts;
        if (base == parts[kNpcAttrPartBase])
            continue;
        SNpcAttr::SetPart(kNpcAttrPartBase, base, parts);
        RaiseCreatureEvent("CompoundAttrChg", {id});
        // If a script released the pet, the remaining attributes are left as they were.
        if (!IsLive())
            return;
    }
}

int32_t SCreature::GetBaseAttr(int32_t n, int32_t best) const
{
    const SCfgTableRow row = Row(templateId);
    // An attribute index out of range or a missing template gives 0.
    if (n < 0 || n >= kCreatureAttrCount || !row)
        return 0;
    // With best nonzero, the template's highest roll replaces the pet's own roll. The value is p *
    // column / 100 + baseAddend. Example: p 90, column 200, addend 5 gives 180 + 5 = 185.
    const int32_t p = best != 0 ? maxRandPercent : randPercent[n];
    return Add(Mul(p, row.GetInt(kCrtAttrBaseAttr0 + n)) / 100, baseAddend);
}

// Products wrap in 32 bits; the sum and the divisions are 64-bit.
int32_t SCreature::CalcAttrBase(int32_t n) const
{
    if (n < 0 || n >= kCreatureAttrCount)
        return 0;
    const SCfgTableRow row = Row(templateId);
    const int32_t f = CfgInt(kCrtCfgFitProb, n);
    const int32_t g = CfgInt(kCrtCfgGrew, n);
    const int32_t c = CfgInt(kCrtCfgFitConst, n);
    const int32_t fitParam = CfgInt(kCrtCfgCommonVar, kCrtFitParam);
    // The fit constant is subtracted from the rolled base before scaling.
    const int32_t d = Sub(GetBaseAttr(n, 0), c);
    const int32_t x = Mul(Mul(Add(Mul(fitParam, GetFit()), 100), d), f);
    const int32_t y = Mul(Mul(grow, g), 100);
    const int64_t sum = int64_t{x} + int64_t{y};
    // Effectively sum * level / 1,000,000 with truncation at each step. Example: fitParam*fit 0, d
    // 100, f 100 gives x = 1,000,000; grow 0 gives y 0; at level 3 the result is 3,000,000 / 10000
    // / 100 / 100 = 3.
    int64_t r = Mul64(Mul64(sum, GetLv()), 100) / 10000 / 100 / 100;
    const int32_t fitAttr = row ? row.GetInt(kCrtAttrFitAttr0 + n) : 0;
    r += Mul(fitAttrFactor, fitAttr) / 100;
    // Negative results clamp to 0; the result is not bounded above before the narrowing cast.
    return r < 0 ? 0 : static_cast<int32_t>(r);
}

// 0 when D equals m: the template leaves no room above its lowest roll.
int32_t SCreature::CalcBaseStarPercent() const
{
    const SCfgTableRow row = Row(templateId);
    if (!row)
        return 0;
    int32_t s = 0;
    int32_t d = 0;
    // s sums the pet's rolled bases; d sums the template bases plus the addend at 100 percent.
    for (int32_t n = 0; n < kCreatureAttrCount; ++n) {
        s = Add(s, GetBaseAttr(n, 0));
        d = Add(d, Add(row.GetInt(kCrtAttrBaseAttr0 + n), baseAddend));
    }
    // m is d scaled by the template's fifth random-percent column.
    const int32_t m = Mul(d, row.GetInt(kCrtAttrBaseRandP0 + 4)) / 100;
    const int32_t span = Sub(d, m);
    if (span == 0)
        return 0;
    // The percentage of the way from m to d that s reaches. Example: d 1000, column 80 gives m
    // 800; with s 900 the result is 100 * 100 / 200 = 50.
    return Div(Mul(Sub(s, m), 100), span);
}

int32_t SCreature::CalcFightVal() const
{
    // The final values of all attributes are summed in 64 bits.
    int64_t a = 0;
    for (const SNpcAttrParts& acc : attrAccs)
        a += acc.parts[kNpcAttrPartFinal];
    int64_t d = 100;
    if (SSkillMgr* mgr = SGetSkillMgr()) {
        for (int32_t skillId : descSkills) {
            if (const SSkill* skill = mgr->GetDescSkill(static_cast<uint32_t>(skillId)))
                d += skill->GetSpecialUserData0();
        }
    }
    return static_cast<int32_t>(d * a / 100);
}

int32_t SCreature::GetFitDelta(int32_t n, int32_t v) const
{
    // v outside 0..the configured maximum fit gives 0.
    if (v < 0 || v > CfgInt(kCrtCfgCommonVar, kCrtMaxFit))
        return 0;
    const int32_t fitParam = CfgInt(kCrtCfgCommonVar, kCrtFitParam);
    // Example: fitParam 2, rolled base minus fit constant 100, v 5 gives 2 * 100 * 5 / 100 = 10.
    return Mul(Mul(fitParam, Sub(GetBaseAttr(n, 0), CfgInt(kCrtCfgFitConst, n))), v) / 100;
}

// ---------------------------------------------------------------- names and requests

bool SCreature::HasOwnerPlayer() const { return PlayerInSlot(ownerIndex) != nullptr; }

int32_t SCreature::SetName(const char* text)
{
    // Answers 0 with no change for empty text, disallowed text, or a pet whose owner slot holds no
    // player.
    if (text == nullptr || *text == '\0' || !NameAllowed(text) || !HasOwnerPlayer())
        return 0;
    char cut[kCreatureNameSize] = {};
    std::strncpy(cut, text, kCreatureNameChars);
    // The comparison uses the cut text, so a long name equal to the stored one in its first
    // kCreatureNameChars characters changes nothing.
    if (std::strcmp(cut, name) == 0)
        return 0;
    std::memcpy(name, cut, sizeof(name));
    RaiseCreatureEvent("OnNameChgd", {id, static_cast<const char*>(name)});
    return 1;
}

int32_t SCreature::ReqResetName(const char* text) const
{
    // Nothing changes locally; the new name only arrives later through a record. Unlike SetName,
    // the check against the current name uses the uncut text.
    if (text == nullptr || *text == '\0' || std::strcmp(text, name) == 0 || !NameAllowed(text))
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqRstName") || !msg.Args().PutUInt(id) || !msg.Args().PutString(text))
        return 0;
    return msg.Send();
}

int32_t SCreature::ReqSwitchGuardType(int32_t value) const
{
    SPlayer* owner = PlayerInSlot(ownerIndex);
    // The request is not sent unless the owner's bag holds at least the configured guard-type
    // change cost.
    if (owner == nullptr ||
        owner->GetItemList().GetItemboxMoney(SPlayerItemList::kBagBox) < CfgInt(kCrtCfgCommonVar, kCrtMoneyChgType))
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqChgGudType") || !msg.Args().PutUInt(id) || !msg.Args().PutInt(value))
        return 0;
    return msg.Send();
}

int32_t SCreature::ReqSwitchGuardState(int32_t a, int32_t b) const
{
    SRpcMsg msg;
    if (!msg.Begin("ReqChgGudState") || !msg.Args().PutUInt(id) || !msg.Args().PutInt2(a, b))
        return 0;
    return msg.Send();
}

int32_t SCreature::Dismiss() const
{
    SRpcMsg msg;
    if (!msg.Begin("Dismiss") || !msg.Args().PutUInt(id))
        return 0;
    return msg.Send();
}

int32_t SCreature::ReqPlayerLock(uint32_t lock) const
{
    // Asking for the lock state the pet already has sends nothing.
    if (lock == static_cast<uint32_t>(IsPlayerLock()))
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("LockCrt") || !msg.Args().PutUIntX2(id, lock))
        return 0;
    return msg.Send();
}

// ---------------------------------------------------------------- validity

int32_t SCreature::IsOverdate() const
{
    // A time limit of 0 means the pet never expires.
    return GetTimeLimit() != 0 && GetTimeLimit() < NowUnix() ? 1 : 0;
}

int32_t SCreature::ChkInvalid() const
{
    // Expiry is checked first, so an overdue pet reports 1 whatever its level.
    if (IsOverdate())
        return 1;
    if (const SPlayer* owner = PlayerInSlot(ownerIndex))
        return owner->GetLevel() < GetLv() ? 2 : 0;
    // Without an owner player, any pet of level 1 or more reports 2.
    return GetLv() >= 1 ? 2 : 0;
}

int32_t SCreature::CanBeActive() const
{
    // The checks run in a fixed order and the first match decides the code. Example: an overdue
    // and locked pet reports 3, not 6.
    if (IsOverdate())
        return 3;
    if (unaryAttrs[kCrtUnaryLockState] > 0)
        return 6;
    if (const SPlayer* owner = PlayerInSlot(ownerIndex)) {
        if (owner->GetLevel() < GetLv())
            return 4;
    } else if (GetLv() > 0) {
        return 4;
    }
    if (GetLifetime() < 1)
        return 1;
    return kCrtActiveOk;
}

const char* SCreature::GetOverdateTime() const
{
    SCreatureMgr* mgr = SGetCreatureMgr();
    // The text lives in a shared buffer, the manager's or the fallback, so each call overwrites
    // what the previous call returned.
    char* out = mgr != nullptr ? mgr->TextBuffer() : g_overdateFallback;
    constexpr size_t kCap = 1024;
    out[0] = '\0';
    if (GetTimeLimit() == 0)
        return out;
    const time_t when = static_cast<time_t>(GetTimeLimit());
    std::tm local{};
    // Empty text is returned when there is no limit or localtime_r cannot convert it.
    if (localtime_r(&when, &local) == nullptr)
        return out;
    // The string table's text is a format from the data: checked against
    // the five integers before anything is printed.
    SFormatChecked(out, kCap, SGetStringResText(kStrCrtOverdateFormat),
                   {int32_t{local.tm_year + 1900}, int32_t{local.tm_mon + 1}, int32_t{local.tm_mday},
                    int32_t{local.tm_hour}, int32_t{local.tm_min}});
    return out;
}

// ---------------------------------------------------------------- readers

SSkill* SCreature::GetDescSkillByIdx(int32_t i) const
{
    SSkillMgr* mgr = SGetSkillMgr();
    // The index is checked against the current list, and the stored id is checked again before the
    // lookup.
    if (mgr == nullptr || i < 0 || i >= GetDescSkillCnt())
        return nullptr;
    const int32_t skillId = descSkills[static_cast<size_t>(i)];
    if (skillId < 1 || skillId > kCreatureMaxSkillId)
        return nullptr;
    return mgr->GetDescSkill(static_cast<uint32_t>(skillId));
}

SSkill* SCreature::GetMaunualSkill() const
{
    SSkillMgr* mgr = SGetSkillMgr();
    if (mgr == nullptr)
        return nullptr;
    int32_t skillId = 0;
    // An index outside the template's manual skill columns leaves the id 0, which the range check
    // turns into null.
    if (manualSkillIndex >= 0 && manualSkillIndex < kCrtManualSkillCount)
        skillId = Row(templateId).GetInt(kCrtAttrManualSkill0 + manualSkillIndex);
    if (skillId < 1 || skillId > kCreatureMaxSkillId)
        return nullptr;
    return mgr->GetDescSkill(static_cast<uint32_t>(skillId));
}

int32_t SCreature::GetSkillNumByType(int32_t category, int32_t excludePassive) const
{
    SSkillMgr* mgr = SGetSkillMgr();
    if (mgr == nullptr)
        return 0;
    const SCfgTableRow row = Row(templateId);
    int32_t count = 0;
    for (int32_t skillId : descSkills) {
        if (!mgr->IsCate(static_cast<uint32_t>(skillId), category))
            continue;
        if (excludePassive != 0) {
            bool passive = false;
            for (int32_t k = 0; k < kCrtPassiveSkillCount && !passive; ++k)
                passive = row && row.GetInt(kCrtAttrPassiveSkill0 + k) == skillId;
            if (passive)
                continue;
        }
        ++count;
    }
    return count;
}

int32_t SCreature::CanRecordLog() const
{
    const int32_t color = GetColor();
    // Logging is allowed by the flag bit or by template colour 2 or 3.
    return (unaryAttrs[kCrtUnaryFlags] & kCrtFlagLog) != 0 || color == 2 || color == 3 ? 1 : 0;
}

int32_t SCreature::GetGuardCate() const
{
    // Guard states 1 and 2 both map to category 0, state 3 to 1, and any other state to -1.
    switch (GetGuardState()) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    default:
        return -1;
    }
}

const char* SCreature::GetIcon() const { return Row(templateId).GetStr(kCrtAttrIcon); }
const char* SCreature::GetSquareIcon() const { return Row(templateId).GetStr(kCrtAttrSquareIcon); }

int32_t SCreature::GetUseLv() const
{
    const SCfgTableRow row = Row(templateId);
    return row ? row.GetInt(kCrtAttrUseLv) : 0;
}

int32_t SCreature::GetColor() const
{
    const SCfgTableRow row = Row(templateId);
    return row ? row.GetInt(kCrtAttrColor) : 0;
}

int32_t SCreature::GetFitAddP() const { return Mul(CfgInt(kCrtCfgCommonVar, kCrtFitParam), GetFit()); }

int32_t SCreature::GetUpMixPro() const
{
    const int32_t fit = GetFit();
    // The fit level indexes the configured upgrade keys; a fit outside 0..kCrtFitLvCount-1 gives
    // -1.
    return fit >= 0 && fit < kCrtFitLvCount ? CfgInt(kCrtCfgFitLv, kCrtFitUpdate0 + fit) : -1;
}

int32_t SCreature::GetUpMixDegrade() const
{
    const int32_t fit = GetFit();
    if (fit <= 0)
        return 0;
    // The first configured range whose bound reaches the fit decides, so the bounds are expected
    // in ascending order. Example: bounds 3, 6, 9 and fit 5 give the second degrade level. A fit
    // above every bound gives 0.
    for (int32_t k = 0; k < kCrtFitFaildCount; ++k)
        if (CfgInt(kCrtCfgFitFaild, kCrtFitFaildLevelRange0 + k) >= fit)
            return CfgInt(kCrtCfgFitFaild, kCrtFitFaildDegradeLv0 + k);
    return 0;
}

// mixtimes<n>_needlv with n = mix times + 1 lies at key n - 1.
int32_t SCreature::GetNextMixLv() const
{
    const int32_t key = GetMixTimes();
    // A mix count outside the configured keys gives -1.
    return key >= 0 && key < kCrtMixTimesCount ? CfgInt(kCrtCfgMixTimes, key) : -1;
}

int32_t SCreature::GetMaxLifeTime() const { return CfgInt(kCrtCfgCommonVar, kCrtMaxLifetime); }

int32_t SCreature::GetCurLvExpUpLimit() const
{
    const SCfgTableRow row = SGetCreatureLvRow(GetLv());
    // 0 when the level table has no row for the pet's level.
    return row ? row.GetInt(kCrtLvExpLow) : 0;
}
