#include "base/le_reader.h"
#include "skill/missile/missle.h"
#include "skill/missile/missle_cast.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint32_t kMissleCastMsgLen = 32;

}  // namespace

// Message 91: bytes 1-4 the missile id, 5-16 not read, 17-20 the target
// kind, 21-24 the target value, 25-28 the cast parameter, 29-30 the cast
// serial, 31 the class mask.
int SOnMissleCastMsg(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length < kMissleCastMsgLen)
        return 0;
    SLeReader r(msg, length);
    r.U8();
    const int32_t missleId = r.I32();
    uint8_t unread[12];
    r.Bytes(unread, sizeof unread);
    const int32_t targetKind = r.I32();
    const int32_t targetValue = r.I32();
    const int32_t castParam = r.I32();
    const uint16_t serial = r.U16();
    const uint8_t classMask = r.U8();
    if (!r.Ok())
        return 0;

    SMissleSet* missles = SGetMissleSet();
    const int32_t index = missles != nullptr ? missles->FindMissleIndex(missleId) : -1;
    SMissle* missle = SGetMissle(index);
    if (missle == nullptr)
        return 1;
    missle->RelinkCell();
    const int32_t caster = missle->m_nCasterIndex;
    if (SGetNpc(caster) == nullptr)
        return 1;
    const int32_t subSkill = missle->GetSubSkillId();
    SSkillMgr* mgr = SGetSkillMgr();
    if (subSkill == 0 || mgr == nullptr)
        return 1;
    SSkill* skill = mgr->GetDescSkill(static_cast<uint32_t>(subSkill));
    if (skill == nullptr)
        return 1;

    int32_t target = targetValue;
    if (targetKind == -1) {
        const SNpcSet* npcs = SGetNpcSet();
        target = npcs != nullptr ? npcs->FindNpcIndex(static_cast<uint32_t>(targetValue)) : -1;
    }
    // The sub-skill's own missile starts from this missile's place and
    // heading; the answer of the cast is not used.
    SSkill::StartCast(target, caster, skill, targetKind, castParam, index, -1, 0, -1, serial, nullptr, classMask);
    return 1;
}
