/*
 * Runs the client's missiles: pooled SMissle records, each with a template row, a map cell link
 * and an effect body, and the SMissleSet module that creates, ticks and destroys them by missile
 * id. CreateMissle fills a record from its template and places it on a map. The scheduler then
 * calls SMissleSet::Tick in the 50 ms group, which calls Update on each missile not yet finished.
 * Update launches a placed missile once its start wait is over, runs its steps, and ends it on
 * lifetime, a lost caster or a lost followed NPC. A finished missile stays pooled for m_nFadeOut
 * more ticks; then DestroyMissle unlinks it from the map and frees its slot.
 */
#include "skill/missile/missle.h"

#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_world.h"
#include "platform/graphics/graphic.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that set, so
// an older set's destructor cannot clear a newer one.
SMissleSet* g_missleSet = nullptr;

// The 50 ms group of the frame scheduler.
constexpr int32_t kTickGroup = 3;
// Length of the eased turn SetDirection uses when the change is not immediate.
constexpr uint32_t kTurnMs = 200;
// GetHitRadius: the radius used when none is set, and the least answer.
constexpr int32_t kDefaultHitRadius = 80;
// Example: a hit height of -1 and a collide range of 30 give 30, which is raised to 48.
constexpr int32_t kLeastHitRadius = 48;
// The height above the ground under which a stopped missile counts as
// having struck a barrier.
constexpr int32_t kBarrierClearance = 100;
// The point test of HitsBarrier.
constexpr int32_t kBarrierTestFilter = 4;
constexpr int32_t kBarrierTestMode = 1;
// Sub-skill ids a missile may cast.
constexpr int32_t kSubSkillMax = 4000;

// The scheduler's callback; context is the set that Init registered.
void OnTick(void* context) { static_cast<SMissleSet*>(context)->Tick(); }

SNpc* LiveNpc(int32_t index)
{
    SNpc* npc = SGetNpc(index);
    // An NPC marked m_nDestroy counts as gone, like a missing one.
    return npc != nullptr && npc->m_nDestroy == 0 ? npc : nullptr;
}

// What the map keeps in a missile: map slot, cell and position.
class SMisslePlacement final : public IMapPlacedObjects {
public:
    // Lets the map read and write placement fields by pool index; an index with no missile reads
    // as -1, and writes to it are dropped.
    int32_t GetMapSlot(int32_t index) override
    {
        const SMissle* m = SGetMissle(index);
        return m != nullptr ? m->m_nMapIndex : -1;
    }
    void SetMapSlot(int32_t index, int32_t slot) override
    {
        if (SMissle* m = SGetMissle(index))
            m->m_nMapIndex = slot;
    }
    int32_t GetCellIndex(int32_t index) override
    {
        const SMissle* m = SGetMissle(index);
        return m != nullptr ? m->m_nCellIndex : -1;
    }
    void SetCellIndex(int32_t index, int32_t cell) override
    {
        if (SMissle* m = SGetMissle(index))
            m->m_nCellIndex = cell;
    }
    void SetPosition(int32_t index, const SPoint3& pos) override
    {
        if (SMissle* m = SGetMissle(index))
            m->m_Pos = pos;
    }
};

SMisslePlacement g_placement;

} // namespace

// ================================================================ pool

SMissle* SGetMissle(int32_t index) { return g_Missles.Get<SMissle>(index); }

bool SIsMissleSlotValid(int32_t index) { return SGetMissle(index) != nullptr; }

int SCreateMisslePool(int32_t capacity) { return g_Missles.Create<SMissle>(capacity); }

IMapPlacedObjects& SGetMisslePlacement() { return g_placement; }

// ================================================================ record

SMissleRowRef SMissle::Template() const { return SGetMissleTemplateRow(m_nTemplateId); }

int32_t SMissle::TemplateInt(int32_t column) const
{
    const SMissleRowRef row = Template();
    // -1 when the row is missing, which callers handle the same way as the column's unset value.
    return row.IsValid() ? row.GetInt(column) : -1;
}

int32_t SMissle::EffectScalePercent() const
{
    const int32_t range = TemplateInt(kMissleColideRange);
    // Current collide range as a percentage of the template's; for example template 80 and current
    // 120 give 150, and a template range of 0 gives 100.
    return range != 0 ? static_cast<int32_t>(static_cast<int64_t>(m_nCollideRange) * 100 / range) : 100;
}

void SMissle::SetDirection(int32_t x, int32_t y, int32_t z, int32_t immediate)
{
    m_Dir = {x, y, z};
    m_nYaw = g_MathUtility.GetAngle(x, y);
    const int32_t pitch = -g_MathUtility.Atan(z);
    // immediate snaps the body to the new direction; otherwise it turns over kTurnMs.
    if (immediate != 0)
        m_Body.SetRotation(m_nYaw, pitch, 0);
    else
        m_Body.RotateTo(m_nYaw, pitch, 0, kTurnMs);
}

void SMissle::SetPlacement(int32_t x, int32_t y, int32_t z, int32_t sumA, int32_t sumB, int32_t sumC, int32_t branch,
                           int32_t segment, int32_t speedLimits)
{
    m_Pos = {x, y, z};
    m_aPathSums[0] = sumA;
    m_aPathSums[1] = sumB;
    m_aPathSums[2] = sumC;
    m_nPathBranch = branch == 255 ? -1 : branch;
    m_nPathSegment = segment;
    m_bSpeedLimits = speedLimits;
    m_Body.SetPositionWithAction(x, y, z, "", 0);
}

namespace {

// Wraps once only: sums in (-65536, 131072] land in [0, 65536]; for example 70000 gives 4464, and
// 65536 itself is kept.
int32_t WrapPathAngle(int32_t sum)
{
    if (sum > 65536)
        return sum - 65536;
    if (sum < 0)
        return sum + 65536;
    return sum;
}

} // namespace

void SMissle::SetPathAngles(int32_t yaw, int32_t pitch, int32_t roll)
{
    // The deltas add to the stored angles, so two calls apply both.
    m_nPathYaw = WrapPathAngle(m_nPathYaw + yaw);
    m_nPathPitch = WrapPathAngle(m_nPathPitch + pitch);
    m_nPathRoll = WrapPathAngle(m_nPathRoll + roll);
}

void SMissle::SetCaster(int32_t npcIndex)
{
    const SNpc* npc = LiveNpc(npcIndex);
    // The NPC id is kept beside the index so Update can find the NPC again when the index goes
    // stale; a dead or missing NPC stores -1 and 0.
    m_nCasterIndex = npc != nullptr ? npcIndex : -1;
    m_nCasterId = npc != nullptr ? npc->m_nId : 0;
}

void SMissle::SetFollowed(int32_t npcIndex)
{
    const SNpc* npc = LiveNpc(npcIndex);
    m_nFollowIndex = npc != nullptr ? npcIndex : -1;
    m_nFollowId = npc != nullptr ? npc->m_nId : 0;
}

void SMissle::AdjustStartWait(int32_t delta)
{
    // -1 means no start wait is tracked, and it stays -1.
    if (m_nStartWait == -1)
        return;
    const int64_t sum = static_cast<int64_t>(m_nStartWait) + delta;
    // Clamped to 0 .. INT32_MAX; for example 5 with delta -8 gives 0.
    m_nStartWait = sum < 0 ? 0 : static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum);
}

void SMissle::ScaleSpeed(int32_t delta)
{
    const int64_t s = TemplateInt(kMissleSpeed);
    // A zero template speed would divide by zero, so nothing changes.
    if (s == 0)
        return;
    const int64_t f = s + delta;
    // Each value is multiplied by (template speed + delta) / template speed in 64 bits; for
    // example template 200 and delta 50 turn a speed of 200 into 250. The current values are
    // scaled, so repeated calls compound.
    auto scale = [&](int32_t& v) { v = static_cast<int32_t>(static_cast<int64_t>(v) * f / s); };
    scale(m_nSpeed);
    scale(m_nZSpeed);
    for (int32_t& p : m_aPathScale)
        scale(p);
}

void SMissle::SetVisualOffset(int32_t x, int32_t y, int32_t z)
{
    m_VisualOffset = {x, y, z};
    // The stored offset is what Launch uses to place the flying body; here the body ends at the
    // missile's own position.
    m_Body.SetPositionWithAction(m_Pos.x + x, m_Pos.y + y, m_Pos.z + z, "", 0);
    m_Body.SetPositionWithAction(m_Pos.x, m_Pos.y, m_Pos.z, "", 0);
}

void SMissle::HideUntilSynced()
{
    // While this flag is set, Update re-finds the caster and the followed NPC, delays ending,
    // catches up skipped steps and shows the body again.
    m_bWaitingSync = 1;
    if (IGraphic* g = SGetGraphic(); g != nullptr && m_Body.m_nHandle != -1) {
        g->SetObjectVisible(m_Body.m_nHandle, 0, 0);
        g->SetObjectActive(m_Body.m_nHandle, 0);
    }
}

namespace {

// The body effect of a kind, (re)created at a point with the missile's
// scale.
void CreateBody(SMissle& m, int32_t kind, int32_t x, int32_t y, int32_t z)
{
    const SMissleRowRef row = m.Template();
    if (!row.IsValid())
        return;
    SEffectAttachInfo info;
    info.node = -1;
    info.scalePercent = m.EffectScalePercent();
    info.intensity = 1.0f;
    // Any earlier body is released first, so a missile holds one effect handle at a time.
    if (m.m_Body.m_nHandle != -1)
        m.m_Body.Release();
    m.m_Body.Create(row.GetStr(kMissleEf0 + kind), x, y, z, &info);
}

void RaiseHeadShow(const SMissle& m, uint32_t show)
{
    const SMissleRowRef row = m.Template();
    if (!row.IsValid())
        return;
    SRaiseLuaEvent("OnSkillEvent", "MissleHeadShow",
                   {static_cast<uint32_t>(m.m_nMissleId), static_cast<uint32_t>(m.m_Body.m_nHandle),
                    row.GetStr(kMissleDesc), show});
}

} // namespace

void SMissle::Prepare()
{
    // Placed state; Update calls Launch once the start wait is over.
    m_nState = kMisslePlaced;
    CreateBody(*this, kMissleEfPlaced, m_Pos.x, m_Pos.y, m_Pos.z);
    m_Body.SetPosition(m_Pos.x, m_Pos.y, m_Pos.z, 0);
    m_Body.SetRotation(m_nYaw, -g_MathUtility.Atan(m_Dir.z), 0);
}

void SMissle::Launch()
{
    // Update calls Launch on every step after the start wait, and this return makes only the first
    // call count; a -1 offset component below is taken as 0.
    if (m_nState == kMissleFlying)
        return;
    const int32_t ox = m_VisualOffset.x == -1 ? 0 : m_VisualOffset.x;
    const int32_t oy = m_VisualOffset.y == -1 ? 0 : m_VisualOffset.y;
    const int32_t oz = m_VisualOffset.z == -1 ? 0 : m_VisualOffset.z;
    CreateBody(*this, kMissleEfFlying, m_Pos.x + ox, m_Pos.y + oy, m_Pos.z + oz);
    m_Body.SetPosition(m_Pos.x + ox, m_Pos.y + oy, m_Pos.z + oz, 0);
    m_Body.SetRotation(m_nYaw, -g_MathUtility.Atan(m_Dir.z), 0);
    if ((static_cast<uint32_t>(TemplateInt(kMissleRepresentFlag)) & kMissleRpHeadShow) != 0)
        RaiseHeadShow(*this, 1);
    m_LaunchPos = m_Pos;
    m_nState = kMissleFlying;
    // The hit shape is rebuilt from defaults at each launch, centred on the launch point with the
    // missile's yaw; a collide range below 1 gives a height of 80.
    m_HitShape = SMissleHitShape{};
    m_HitShape.kind = 5;
    m_HitShape.pos = m_Pos;
    m_HitShape.angle = m_nYaw;
    m_HitShape.radius = GetHitRadius();
    m_HitShape.height = m_nCollideRange >= 1 ? m_nCollideRange : kDefaultHitRadius;
    m_HitShape.flag = 1;
}

int32_t SMissle::GetSubSkillId() const
{
    const int32_t id = TemplateInt(kMissleSubSkillId);
    // Ids outside 1 .. 4000, including the -1 of a missing template, answer 0.
    return id >= 1 && id <= kSubSkillMax ? id : 0;
}

int32_t SMissle::GetHitRadius() const
{
    int32_t r = m_nHitHeight;
    if (r == -1)
        r = m_nCollideRange >= 1 ? m_nCollideRange : kDefaultHitRadius;
    return r < kLeastHitRadius ? kLeastHitRadius : r;
}

bool SMissle::HitsBarrier() const
{
    SMap* map = SGetMapInSlot(m_nMapIndex);
    if (map == nullptr)
        return false;
    int32_t hit = 0;
    // A hit of the point test counts as a barrier at once, and so does a failed ground lookup
    // below.
    if (map->Geometry.TestPoint(m_Pos, nullptr, kBarrierTestFilter, kBarrierTestMode, &hit) != 0)
        return true;
    int32_t ground = m_Pos.z;
    if (map->Geometry.GetGroundHeight(m_Pos, nullptr, 0, &ground) != 0)
        return true;
    // Otherwise a missile less than 100 above the ground counts; for example z 150 over ground 80
    // is 70, so it is a barrier.
    return static_cast<int64_t>(m_Pos.z) - ground < kBarrierClearance;
}

void SMissle::OnEndMsg(int32_t op, int32_t /*npcId*/)
{
    // op 0 ignores an ended missile and plays the barrier or impact effect; ops 1 and 2 play the
    // end effect, and op 2 also releases the body before Finish. Any other op does nothing.
    switch (op) {
    case 0:
        if (m_nState == kMissleEnded)
            return;
        PlayEffect(HitsBarrier() ? kMissleEfBarrier : kMissleEfImpact, m_Pos.x, m_Pos.y, m_Pos.z);
        Finish();
        break;
    case 1:
        PlayEffect(kMissleEfEnd, m_Pos.x, m_Pos.y, m_Pos.z);
        Finish();
        break;
    case 2:
        PlayEffect(kMissleEfEnd, m_Pos.x, m_Pos.y, m_Pos.z);
        m_Body.Release();
        Finish();
        break;
    default:
        break;
    }
}

void SMissle::RelinkCell()
{
    SMap* map = SGetMapInSlot(m_nMapIndex);
    if (map == nullptr || m_nCellIndex < 0)
        return;
    const int32_t cell = map->GetCellIndex(m_Pos);
    // Only a move into a different, valid cell relinks; a missile with no cell is left alone, and
    // only a flying body follows the new position.
    if (cell != m_nCellIndex && cell >= 0) {
        map->UnlinkMissleFromCell(m_nCellIndex, m_nPoolIndex);
        map->LinkMissleToCell(m_nPoolIndex, cell);
    }
    if (m_nState == kMissleFlying)
        m_Body.SetPositionWithAction(m_Pos.x, m_Pos.y, m_Pos.z, "", 0);
}

// ---------------------------------------------------------------- life

void SMissle::Update()
{
    // Skips a finished missile, a record whose pool slot no longer resolves to it, and a missile
    // not linked into a map cell.
    if (m_bFinished != 0 || SGetMissle(m_nPoolIndex) != this || m_nCellIndex < 0)
        return;
    if (m_bWaitingSync != 0) {
        SNpcSet* set = SGetNpcSet();
        if (LiveNpc(m_nCasterIndex) == nullptr && set != nullptr)
            m_nCasterIndex = set->FindNpcIndex(m_nCasterId);
        if (LiveNpc(m_nFollowIndex) == nullptr && set != nullptr)
            m_nFollowIndex = set->FindNpcIndex(m_nFollowId);
    }
    // While waiting for sync, a followed NPC that left the map is kept for up to m_nSyncWaitB
    // ticks and is then forgotten.
    if (m_nFollowId != 0 && !SIsNpcHandleInMap(SNpcHandle{m_nFollowId, m_nFollowIndex}, m_nMapIndex)) {
        if (m_bWaitingSync != 0 && m_nSyncWaitB-- > 0)
            return;
        m_nFollowIndex = -1;
        m_nFollowId = 0;
    }
    if (ShouldEnd()) {
        // Likewise, ending waits up to m_nSyncWaitA ticks during sync; then the end effect plays
        // and the body is hidden before Finish.
        if (m_bWaitingSync != 0 && m_nSyncWaitA-- > 0)
            return;
        PlayEffect(kMissleEfEnd, m_Pos.x, m_Pos.y, m_Pos.z);
        if (IGraphic* g = SGetGraphic(); g != nullptr && m_Body.m_nHandle != -1)
            g->SetObjectVisible(m_Body.m_nHandle, 0, 0);
        Finish();
        return;
    }
    int32_t n = 1;
    if (m_bWaitingSync != 0) {
        // The ticks spent waiting are run now as steps. Example: with kMissleSyncWaitSteps 5 and
        // counters at 5 and 2, a is 0 and b is 3, so 3 steps run. If both counters still equal the
        // constant, n is 0 and this tick only shows the body.
        const int32_t a = kMissleSyncWaitSteps - m_nSyncWaitA;
        const int32_t b = kMissleSyncWaitSteps - m_nSyncWaitB;
        n = a > b ? a : b;
        if (IGraphic* g = SGetGraphic(); g != nullptr && m_Body.m_nHandle != -1) {
            g->SetObjectVisible(m_Body.m_nHandle, 1, 0);
            g->SetObjectActive(m_Body.m_nHandle, 1);
        }
        m_bWaitingSync = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        // Lifetime counts from the end of the start wait: a lifetime of 40 with a start wait of 10
        // expires when m_nTick reaches 50. A lifetime of -1 never expires.
        if (m_nLifetime != -1 && static_cast<int64_t>(m_nTick) >= static_cast<int64_t>(m_nLifetime) + m_nStartWait &&
            m_nState != kMissleEnded) {
            Expire();
            return;
        }
        ++m_nTick;
        if (m_nTick >= m_nStartWait && m_nState != kMissleEnded)
            Launch();
        // Placed missiles are tested where they rest; flying ones move.
        if (m_nState == kMisslePlaced)
            TestAtRest();
        else if (m_nState == kMissleFlying)
            Fly();
    }
}

bool SMissle::IsNearCaster() const
{
    const SNpc* caster = LiveNpc(m_nCasterIndex);
    const SMap* map = SGetMapInSlot(m_nMapIndex);
    if (caster == nullptr || map == nullptr)
        return false;
    const SMapCell* mine = map->Cell(m_nCellIndex);
    const SMapCell* theirs = map->Cell(caster->m_nCellIndex);
    if (mine == nullptr || theirs == nullptr)
        return false;
    const int32_t dc = mine->Column - theirs->Column;
    const int32_t dr = mine->Row - theirs->Row;
    // Near means within one cell in both column and row, the 3 by 3 block around the caster's
    // cell.
    return dc > -2 && dc < 2 && dr > -2 && dr < 2;
}

bool SMissle::ShouldEnd() const
{
    if (m_bFinished != 0)
        return true;
    // A missile with a caster ends when the caster leaves the map or moves more than one cell
    // away.
    if (m_nCasterId != 0 || m_nCasterIndex != -1) {
        if (!SIsNpcHandleInMap(SNpcHandle{m_nCasterId, m_nCasterIndex}, m_nMapIndex) || !IsNearCaster())
            return true;
    }
    // The followed object's tests apply to a missile that follows one.
    if (m_nTick > 10 && (m_nFollowId != 0 || m_nFollowIndex != -1)) {
        SNpc* followed = LiveNpc(m_nFollowIndex);
        // These tests start only after 10 ticks. Hurt-away ends the missile when the followed NPC
        // is gone or not free. A skill-state value other than -1 or 0 ends it when the NPC stops
        // casting this skill or GetSkillActionFlag4 is nonzero.
        if (TemplateInt(kMissleFollowHurtAway) != 0 && (followed == nullptr || followed->IsAction4Free() == 0))
            return true;
        const int32_t skillState = TemplateInt(kMissleFollowSkillState);
        if (skillState != -1 && skillState != 0 &&
            (followed == nullptr || followed->GetCastingSkill() != m_nSkillId || followed->GetSkillActionFlag4() != 0))
            return true;
    }
    return false;
}

void SMissle::Finish()
{
    // Runs once; afterwards SMissleSet::Tick stops calling Update and counts m_nFadeOut down
    // before DestroyMissle.
    if (m_nState == kMissleEnded)
        return;
    m_nState = kMissleEnded;
    RaiseHeadShow(*this, 0);
    m_Body.Release();
    m_bFinished = 1;
}

void SMissle::Expire()
{
    // An auto-exploding missile gets one more rest test before the end effect.
    if (TemplateInt(kMissleAutoExplode) != 0)
        TestAtRest();
    PlayEffect(kMissleEfEnd, m_Pos.x, m_Pos.y, m_Pos.z);
    m_Body.Release();
    Finish();
}

void SMissle::PlayEffect(int32_t kind, int32_t x, int32_t y, int32_t z) const
{
    const SMissleRowRef row = Template();
    if (!row.IsValid())
        return;
    const char* name = row.GetStr(kMissleEf0 + kind);
    // A missing or empty effect name plays nothing.
    if (name == nullptr || *name == '\0')
        return;
    const bool pitched = (static_cast<uint32_t>(row.GetInt(kMissleRepresentFlag)) & kMissleRpPitchEffects) != 0;
    SEffectAttachInfo info;
    info.node = -1;
    info.scalePercent = EffectScalePercent();
    const SNpc* caster = LiveNpc(m_nCasterIndex);
    // Effects of the local player's own missiles play at full intensity, all others at 0.3.
    info.intensity = caster != nullptr && caster == SGetMyNpc() ? 1.0f : 0.3f;
    SPlayOneShotEffect(name, &info, x, y, z, pitched ? -g_MathUtility.Atan(m_Dir.z) : 0, m_nYaw);
}

// True only when the template column is set and no hits are left.
bool SMissle::Vanishes() const { return TemplateInt(kMissleColideVanlish) != 0 && m_nHitsLeft == 0; }

// ================================================================ module

SMissleSet::SMissleSet() { g_missleSet = this; }

SMissleSet::~SMissleSet()
{
    if (g_missleSet == this)
        g_missleSet = nullptr;
}

SMissleSet* SGetMissleSet() { return g_missleSet; }

std::unique_ptr<IClientLogicModule> SMakeMissleSet() { return std::make_unique<SMissleSet>(); }

bool SMissleSet::Init()
{
    SClientCore* core = SGetClientCore();
    // Fails without a core; Register answers 1 on success.
    return core != nullptr && core->GetScheduler().Register(kTickGroup, OnTick, this) == 1;
}

int32_t SMissleSet::CreateMissle(int32_t templateId, int32_t mapIndex, int32_t x, int32_t y, int32_t z,
                                 int32_t missleId)
{
    SMap* map = SGetMapInSlot(mapIndex);
    // An unknown map or a missile id already in use rejects the create.
    if (map == nullptr || m_ids.count(missleId) != 0)
        return -1;
    SMissle* m = g_Missles.New<SMissle>();
    if (m == nullptr)
        return -1;
    const int32_t index = g_Missles.IndexOf(m);
    m->m_nTemplateId = templateId;
    m->m_nMissleId = missleId;
    m->m_nPoolIndex = index;
    m->m_VisualOffset = {0, 0, 0};
    m->m_AttachOffset = {0, 0, 0};
    const SMissleRowRef row = SGetMissleTemplateRow(templateId);
    if (!row.IsValid()) {
        // A missing template frees the slot that was just taken.
        g_Missles.DeleteIndex(index);
        return -1;
    }
    m->m_nMoveKind = row.GetInt(kMissleMoveKind);
    m->m_nHitsLeft = row.GetInt(kMissleMaxHitCount);
    m->m_nStartWait = row.GetInt(kMissleStartWaitTime);
    m->m_nSpeed = row.GetInt(kMissleSpeed);
    m->m_nZSpeed = row.GetInt(kMissleZSpeed);
    m->m_nAccel = row.GetInt(kMissleAccelerate);
    m->m_nZAccel = row.GetInt(kMissleZAcceleration);
    m->m_nCollideRange = row.GetInt(kMissleColideRange);
    m->m_nHitHeight = row.GetInt(kMissleMColideZ);
    m->m_nLifetime = row.GetInt(kMissleLifetime);
    m->m_nMaxDist = row.GetInt(kMissleMaxFlyedDist);
    for (int32_t a = 0; a < 3; ++a) {
        const int32_t scale = row.GetInt(kMissleComMoveLineScaleX + a);
        // A scale of -1 stands for 100.
        m->m_aPathScale[a] = scale == -1 ? 100 : scale;
    }
    m->SetPathAngles(row.GetInt(kMissleComMoveLineYaw), row.GetInt(kMissleComMoveLinePitch),
                     row.GetInt(kMissleComMoveLineRol));
    // The id is registered before AddMissle so that DestroyMissle, which needs the id entry, can
    // undo a failed placement.
    m_ids[missleId] = index;
    if (!map->AddMissle(SPoint3{x, y, z}, index)) {
        DestroyMissle(index);
        return -1;
    }
    return index;
}

int32_t SMissleSet::FindMissleIndex(int32_t missleId) const
{
    const auto it = m_ids.find(missleId);
    return it != m_ids.end() ? it->second : -1;
}

SMissle* SMissleSet::FindMissle(int32_t missleId) const { return SGetMissle(FindMissleIndex(missleId)); }

void SMissleSet::DestroyMissle(int32_t index)
{
    SMissle* m = SGetMissle(index);
    if (m == nullptr)
        return;
    const auto it = m_ids.find(m->m_nMissleId);
    // Nothing happens unless m_ids maps the missile's id to this very index.
    if (it == m_ids.end() || it->second != index)
        return;
    m_ids.erase(it);
    if (SMap* map = SGetMapInSlot(m->m_nMapIndex))
        map->RemoveMissle(index);
    RaiseHeadShow(*m, 0);
    m->m_Body.Release();
    g_Missles.DeleteIndex(index);
}

void SMissleSet::Tick()
{
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        const int32_t index = it->second;
        // The iterator moves on before any work, because DestroyMissle erases the current entry.
        ++it;
        SMissle* m = SGetMissle(index);
        if (m == nullptr)
            continue;
        if (m->m_bFinished != 0) {
            // The decrement comes after the test: with m_nFadeOut 2 the missile is destroyed on
            // the third tick after finishing (2, 1, then 0).
            if (m->m_nFadeOut-- <= 0)
                DestroyMissle(index);
        } else {
            m->Update();
        }
    }
}

uint16_t SMissleSet::NextCastSerial()
{
    ++m_nCastSerial;
    // Zero is skipped on wrap, so 65535 is followed by 1.
    if (m_nCastSerial == 0)
        m_nCastSerial = 1;
    return m_nCastSerial;
}
