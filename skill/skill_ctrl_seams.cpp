// The player control's questions about the own avatar's skills and its
// skill requests, answered by the avatar's skill list and the skill module.
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/world_seams.h"

namespace {

// Null when SGetMyNpc finds no own avatar. Each question below then gives its failure value:
// kSkillResultCommonFailed, false or 0.
SNpcSkillList* AvatarSkills()
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? &avatar->m_skills : nullptr;
}

// 0 means that no skill was found. Both finders below answer it for a missing avatar as well as
// for a missing skill.
uint32_t IdOf(const SSkill* skill) { return skill != nullptr ? static_cast<uint32_t>(skill->GetSkillId()) : 0; }

} // namespace

// `heading` must hold at least three values. They are passed on one by one, in order.
void SWorldCtrlNpcs::ReqSkillOp2(const int32_t heading[3]) { SReqSkillOp2(heading[0], heading[1], heading[2]); }
void SWorldCtrlNpcs::ReqSkillOp4(const int32_t heading[3]) { SReqSkillOp4(heading[0], heading[1], heading[2]); }
void SWorldCtrlNpcs::ReqSkillOp5(int32_t x, int32_t y) { SReqSkillOp5(x, y); }

int32_t SWorldCtrlNpcs::TryCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t checkSet,
                                     SCastCheckOut* out)
{
    SNpcSkillList* list = AvatarSkills();
    if (list == nullptr)
        return kSkillResultCommonFailed;
    SSkillApproach approach;
    // The approach is asked for only when the caller wants it. Its flags and position are copied
    // into `out` whatever code the cast gives back, failures included.
    const int32_t code = list->TryCastSkill(skill, first, second, third, checkSet, out != nullptr ? &approach : nullptr);
    if (out != nullptr) {
        out->flags = approach.flags;
        out->point = approach.pos;
    }
    return code;
}

bool SWorldCtrlNpcs::HasSkill(uint32_t skill)
{
    SNpcSkillList* list = AvatarSkills();
    return list != nullptr && list->FindSkill(skill) != nullptr;
}

uint32_t SWorldCtrlNpcs::FindSameSubSkill(uint32_t skill)
{
    SNpcSkillList* list = AvatarSkills();
    return list != nullptr ? IdOf(list->FindSameSubSkill(skill)) : 0;
}

uint32_t SWorldCtrlNpcs::FindSkillByDefFunc(int32_t defFunc)
{
    SNpcSkillList* list = AvatarSkills();
    return list != nullptr ? IdOf(list->FindSkillByDefFunc(defFunc)) : 0;
}

int32_t SWorldCtrlNpcs::GetSkillKind(uint32_t skill)
{
    SNpcSkillList* list = AvatarSkills();
    // The skill must be in the avatar's own list. A skill it lacks, or a missing avatar, gives
    // kind 0, and otherwise the kind is that skill's status.
    const SSkill* own = list != nullptr ? list->FindSkill(skill) : nullptr;
    return own != nullptr ? own->GetStatus() : 0;
}

void SWorldCtrlNpcs::ReqCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t flag,
                                  int32_t extra)
{
    SReqCastSkill(skill, first, second, third, flag, extra);
}

void SWorldCtrlNpcs::ReqCancelSkill() { SReqCancelSkill(); }
void SWorldCtrlNpcs::ShowSkillResult(int32_t code) { SGetSkillResultString(code); }
void SWorldCtrlNpcs::FireSkillCastFailed(int32_t code) { SFireSkillCastFailed(code); }
