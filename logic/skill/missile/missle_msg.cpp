// The skill module's missile messages: 90 (position, kept by nobody), 92
// and 93 (create), 94 (place), 95 (end) and 96 (speeds). Each is read with
// the bounded reader; a message shorter than its layout changes nothing.

#include "base/le_reader.h"
#include "config/skill_tables.h"
#include "skill/missile/missle.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint8_t kMsgPosition = 90;
constexpr uint8_t kMsgCreate = 92;
constexpr uint8_t kMsgCreateByAngles = 93;
constexpr uint8_t kMsgPlace = 94;
constexpr uint8_t kMsgEnd = 95;
constexpr uint8_t kMsgSpeeds = 96;

// Full message sizes in bytes, id byte included; message 92 is 1 + 4 + 2 + 2 + 12 + 12 + 2 + 2 + 4
// + 4 + 2 = 47, and message 94 is 1 + 4 + 22 placement bytes = 27.
constexpr uint32_t kPositionLen = 17;
constexpr uint32_t kCreateLen = 47;
constexpr uint32_t kCreateByAnglesLen = 52;
constexpr uint32_t kPlaceLen = 27;
constexpr uint32_t kEndLen = 6;
constexpr uint32_t kEndWithNpcLen = 10;
constexpr uint32_t kSpeedsLen = 22;

// The target filter of a skill without a row.
constexpr int32_t kNoRowTargetFilter = 10;

// Placement block as read from the wire: three I32 coordinates, three I16 sums, U8 branch, U16
// segment and U8 speedLimits, 22 bytes in all.
struct SPlacementFields {
    int32_t x = 0, y = 0, z = 0;
    int32_t sums[3] = {0, 0, 0};
    int32_t branch = 0;
    int32_t segment = 0;
    int32_t speedLimits = 0;
};

void ReadPlacement(SLeReader& r, SPlacementFields* p)
{
    p->x = r.I32();
    p->y = r.I32();
    p->z = r.I32();
    // Each sum is read as a signed 16-bit value and widened, so 0xFFFF becomes -1.
    for (int32_t& s : p->sums)
        s = r.I16();
    p->branch = r.U8();
    p->segment = r.U16();
    p->speedLimits = r.U8();
}

void Place(SMissle& m, const SPlacementFields& p)
{
    // Passes the fields in wire order; callers check the reader before placing.
    m.SetPlacement(p.x, p.y, p.z, p.sums[0], p.sums[1], p.sums[2], p.branch, p.segment, p.speedLimits);
}

int32_t SkillTargetFilter(int32_t skillId)
{
    const SCfgRowRef row = SGetSkillTemplateRow(skillId);
    // Without a template row the filter is 10, the same for both create messages.
    return row.IsValid() ? row.GetInt(kSkillAttrTarget) : kNoRowTargetFilter;
}

// The fields both create messages share.
struct SCreateFields {
    int32_t missleId = 0;
    int32_t templateId = 0;
    int32_t skillId = 0;
    uint32_t casterId = 0;
    uint32_t followedId = 0;
};

// The missile a create message names, made anew in the local avatar's map,
// with caster, followed object, skill and target filter; null when it could
// not be made.
SMissle* CreateFromMsg(SMissleSet& set, const SCreateFields& f, const SNpc& avatar, const SPoint3& pos,
                       SPoint3* attachOffset)
{
    // A create for an id already in use destroys the old missile first, handing back its attach
    // offset when asked; with no old missile the caller's offset is left as it was.
    if (SMissle* old = set.FindMissle(f.missleId)) {
        if (attachOffset != nullptr)
            *attachOffset = old->m_AttachOffset;
        set.DestroyMissle(old->m_nPoolIndex);
    }
    SMissle* m = SGetMissle(set.CreateMissle(f.templateId, avatar.m_nMapIndex, pos.x, pos.y, pos.z, f.missleId));
    return m;
}

void SetActors(SMissle& m, const SCreateFields& f)
{
    SNpcSet* npcs = SGetNpcSet();
    m.m_nCasterId = f.casterId;
    // Index -1 marks an actor that was not found or an unavailable NPC set; a followed id of 0
    // always gives -1.
    m.m_nCasterIndex = npcs != nullptr ? npcs->FindNpcIndex(f.casterId) : -1;
    m.m_nFollowId = f.followedId;
    m.m_nFollowIndex = f.followedId != 0 && npcs != nullptr ? npcs->FindNpcIndex(f.followedId) : -1;
    m.m_nSkillId = f.skillId;
}

void FixStartWait(SMissle& m)
{
    // Negative waits other than -1 are clamped, so -5 becomes 0 while -1 is kept.
    if (m.m_nStartWait < 0 && m.m_nStartWait != -1)
        m.m_nStartWait = 0;
}

} // namespace

// Returns 1 when a message is applied and 0 otherwise; the first byte picks the case, and each
// case checks the total length against its full layout before it reads any further.
int SMissleSet::OnSkillMsg(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length == 0)
        return 0;
    SLeReader r(msg, length);
    const uint8_t id = r.U8();
    switch (id) {
    case kMsgPosition: {
        // Only the missile id is read; the answer just says whether that missile exists.
        if (length < kPositionLen)
            return 0;
        // The position is not kept: neither the missile nor its body moves.
        return FindMissleIndex(r.I32()) != -1 ? 1 : 0;
    }
    case kMsgCreate: {
        if (length < kCreateLen)
            return 0;
        SCreateFields f;
        f.missleId = r.I32();
        f.templateId = r.U16();
        f.skillId = r.U16();
        SPoint3 pos;
        pos.x = r.I32();
        pos.y = r.I32();
        pos.z = r.I32();
        SPoint3 dir;
        dir.x = r.I32();
        dir.y = r.I32();
        dir.z = r.I32();
        const int32_t speed = r.I16();
        const int32_t zSpeed = r.I16();
        f.casterId = r.U32();
        f.followedId = r.U32();
        const int32_t tick = r.U16();
        const SNpc* avatar = SGetMyNpc();
        // Reader state is checked once after all reads; the avatar supplies the map the missile is
        // made in.
        if (!r.Ok() || avatar == nullptr)
            return 0;
        SPoint3 attach{0, 0, 0};
        SMissle* m = CreateFromMsg(*this, f, *avatar, pos, &attach);
        if (m == nullptr)
            return 0;
        m->SetDirection(dir.x, dir.y, dir.z, 1);
        SetActors(*m, f);
        // Restores the offset saved from any missile this create replaced, otherwise leaves it at
        // zero.
        m->m_AttachOffset = attach;
        m->m_nTargetFilter = SkillTargetFilter(f.skillId);
        FixStartWait(*m);
        m->Prepare();
        // Tick and speeds are assigned after Prepare, so these fields end with the message values.
        m->m_nTick = tick;
        m->m_nSpeed = speed;
        m->m_nZSpeed = zSpeed;
        m->HideUntilSynced();
        return 1;
    }
    case kMsgCreateByAngles: {
        if (length < kCreateByAnglesLen)
            return 0;
        SCreateFields f;
        f.missleId = r.I32();
        f.templateId = r.U16();
        f.skillId = r.U16();
        f.casterId = r.U32();
        f.followedId = r.U32();
        // Here the tick is a 32-bit value, unlike the 16-bit tick of message 92.
        const int32_t tick = r.I32();
        r.Skip(3);
        const int32_t yaw = r.U16();
        const int32_t pitch = r.U16();
        const int32_t roll = r.U16();
        SPlacementFields p;
        ReadPlacement(r, &p);
        const SNpc* avatar = SGetMyNpc();
        if (!r.Ok() || avatar == nullptr)
            return 0;
        SMissle* m = CreateFromMsg(*this, f, *avatar, SPoint3{p.x, p.y, p.z}, nullptr);
        if (m == nullptr)
            return 0;
        // Direction comes from the angles: sin and cos of yaw for x and y, tan of pitch for z.
        m->SetDirection(g_MathUtility.Sin(yaw), g_MathUtility.Cos(yaw), g_MathUtility.Tan(pitch), 1);
        SetActors(*m, f);
        // A skill without a row gets the filter that message 92 gives it.
        m->m_nTargetFilter = SkillTargetFilter(f.skillId);
        FixStartWait(*m);
        m->Prepare();
        m->m_nTick = tick;
        m->HideUntilSynced();
        m->m_nPathYaw = yaw;
        m->m_nPathPitch = pitch;
        m->m_nPathRoll = roll;
        // Placement is applied last, after the path angles are stored.
        Place(*m, p);
        return 1;
    }
    case kMsgPlace: {
        if (length < kPlaceLen)
            return 0;
        const int32_t missleId = r.I32();
        SPlacementFields p;
        ReadPlacement(r, &p);
        SMissle* m = FindMissle(missleId);
        // Fails on a short read, a missing avatar or an unknown missile id.
        if (!r.Ok() || SGetMyNpc() == nullptr || m == nullptr)
            return 0;
        Place(*m, p);
        return 1;
    }
    case kMsgEnd: {
        if (length < kEndLen)
            return 0;
        const int32_t missleId = r.I32();
        const int32_t op = r.U8();
        int32_t npcId = 0;
        // Only op 1 carries an NPC id, so op 1 needs 10 bytes and a 6-to-9-byte op 1 message is
        // rejected; other ops pass npcId 0.
        if (op == 1) {
            if (length < kEndWithNpcLen)
                return 0;
            npcId = r.I32();
        }
        SMissle* m = FindMissle(missleId);
        if (!r.Ok() || m == nullptr)
            return 0;
        m->OnEndMsg(op, npcId);
        return 1;
    }
    case kMsgSpeeds: {
        if (length < kSpeedsLen)
            return 0;
        const int32_t missleId = r.I32();
        // Skips the 12 bytes from offset 5 to 17 that sit before the speeds.
        r.Skip(12);
        const int32_t speed = r.I16();
        const int32_t zSpeed = r.I16();
        const int32_t limits = r.U8();
        SMissle* m = FindMissle(missleId);
        if (!r.Ok() || m == nullptr)
            return 0;
        // The new limits are stored before RelinkCell runs.
        m->m_bSpeedLimits = limits;
        m->RelinkCell();
        m->m_nSpeed = speed;
        m->m_nZSpeed = zSpeed;
        return 1;
    }
    default:
        return 0;
    }
}
