// The player control's questions about the own avatar's skills and its
// skill requests, answered by the avatar's skill list, the skill records,
// the skill template table and the skill module. A skill the avatar does not
// know answers as missing.
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/lua_event.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/ride.h"
#include "world/world_seams.h"

namespace {

// Every accessor below reaches the avatar's skills through this function or OwnSkill, so a missing
// avatar (SGetMyNpc null) answers the same as a skill the avatar does not know.
SNpcSkillList* AvatarSkills()
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? &avatar->m_skills : nullptr;
}

// The avatar's own record of the skill; null without the avatar or the skill.
SSkill* OwnSkill(uint32_t skill)
{
    SNpcSkillList* list = AvatarSkills();
    return list != nullptr ? list->FindSkill(skill) : nullptr;
}

// Converts a found record to its id and gives 0 when nothing was found; FindSameSubSkill and
// FindSkillByDefFunc hand that 0 back as "no skill".
uint32_t IdOf(const SSkill* skill) { return skill != nullptr ? static_cast<uint32_t>(skill->GetSkillId()) : 0; }

} // namespace

// The three heading elements are passed in array order as separate arguments.
void SWorldCtrlNpcs::ReqSkillOp2(const int32_t heading[3]) { SReqSkillOp2(heading[0], heading[1], heading[2]); }
void SWorldCtrlNpcs::ReqSkillOp4(const int32_t heading[3]) { SReqSkillOp4(heading[0], heading[1], heading[2]); }
void SWorldCtrlNpcs::ReqSkillOp5(int32_t x, int32_t y) { SReqSkillOp5(x, y); }

// Without the avatar the cast fails with the common code; otherwise the avatar's skill list
// decides and its code is returned unchanged.
int32_t SWorldCtrlNpcs::TryCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t checkSet,
                                     SCastCheckOut* out)
{
    SNpcSkillList* list = AvatarSkills();
    if (list == nullptr)
        return kSkillResultCommonFailed;
    SSkillApproach approach;
    // The approach record is asked for only when the caller wants it, so the list can skip filling
    // it when out is null.
    const int32_t code = list->TryCastSkill(skill, first, second, third, checkSet, out != nullptr ? &approach : nullptr);
    // The flags and position are copied whatever code came back, so a caller may read the approach
    // point even after a failed check.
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

// Answers -1 for a skill the avatar lacks, which keeps that case apart from any value the record
// itself returns.
int32_t SWorldCtrlNpcs::SkillDirSensitive(uint32_t skill)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->GetDirSensitive() : -1;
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
    const SSkill* own = list != nullptr ? list->FindSkill(skill) : nullptr;
    // The kind is the record's status, and 0 when the skill is unknown.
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

int32_t SWorldCtrlNpcs::CanActSkill(uint32_t skill)
{
    SNpc* avatar = SGetMyNpc();
    // The avatar's own answer is passed on; only a missing avatar is turned into the common
    // failure code.
    return avatar != nullptr ? avatar->CanActSkill(static_cast<int32_t>(skill)) : kSkillResultCommonFailed;
}

bool SWorldCtrlNpcs::CanCastSkill(uint32_t skill)
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->CanCastSkill(static_cast<int32_t>(skill)) != 0;
}

// The caller's params are written only when the record resolves with code 0; on any failure they
// keep their earlier contents. The npc index goes through SGetNpc and may yield null, which is
// passed to the record as is.
int32_t SWorldCtrlNpcs::ResolveCastTarget(uint32_t skill, int32_t npc, const SPoint3& point, SCastParams* p)
{
    SNpc* avatar = SGetMyNpc();
    const SSkill* own = OwnSkill(skill);
    if (avatar == nullptr || own == nullptr || p == nullptr)
        return kSkillResultCommonFailed;
    // These start at zero so nothing undefined is stored in the params if the record leaves one of
    // them unset.
    int32_t first = 0, second = 0, third = 0, extra = 0;
    const int32_t code = own->ResolveCastTarget(avatar, SGetNpc(npc), &point, &first, &second, &third, &extra);
    if (code == 0) {
        p->skill = skill;
        p->first = first;
        p->second = second;
        p->third = third;
        p->extra = extra;
    }
    return code;
}

// A cell of the skill's template row; false without the row or the column.
bool SWorldCtrlNpcs::SkillTemplateCol(uint32_t skill, int32_t column, int32_t* value)
{
    const SCfgRowRef row = SGetSkillTemplateRow(skill);
    // The upper bound is the template schema's column count, so with 10 columns only indexes 0..9
    // are read. A null value pointer still gets true, which makes this a pure existence test.
    const int32_t columns = static_cast<int32_t>(gSkillTemplateSetCreator.GetSchema().columns.size());
    if (!row.IsValid() || column < 0 || column >= columns)
        return false;
    if (value != nullptr)
        *value = row.GetInt(column);
    return true;
}

bool SWorldCtrlNpcs::SkillTemplateInt(uint32_t skill, const char* column, int32_t* value)
{
    // The column name becomes an index first and then goes through the same row and range checks.
    return SkillTemplateCol(skill, SSkillTemplateColumnOf(column), value);
}

bool SWorldCtrlNpcs::SkillTemplateExists(uint32_t skill) { return SGetSkillTemplateRow(skill).IsValid(); }

bool SWorldCtrlNpcs::IsSkillCate(uint32_t skill, int32_t cate)
{
    // This asks the skill manager directly, so it works for skills the avatar does not know; it is
    // false only when there is no manager or the category does not match.
    const SSkillMgr* mgr = SGetSkillMgr();
    return mgr != nullptr && mgr->IsCate(skill, cate);
}

bool SWorldCtrlNpcs::TestHitTarget(uint32_t skill, int32_t npc, const SCastParams& p)
{
    SNpc* avatar = SGetMyNpc();
    SNpc* target = SGetNpc(npc);
    const SSkill* own = OwnSkill(skill);
    // Needs the avatar, the target and the own record; only first, second and third of the params
    // take part, and extra is ignored.
    return avatar != nullptr && target != nullptr && own != nullptr &&
           own->TestHitTarget(avatar, target, p.first, p.second, p.third);
}

int32_t SWorldCtrlNpcs::GetDefFunc(uint32_t skill)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->GetDefFunc() : -1;
}

int32_t SWorldCtrlNpcs::GetCanUserCast(uint32_t skill)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->GetCanUserCast() : 0;
}

bool SWorldCtrlNpcs::CanUiDragout(uint32_t skill)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr && own->CanUiDragout();
}

int32_t SWorldCtrlNpcs::GetDamageVal(uint32_t skill, int32_t index)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->GetDamageVal(index) : 0;
}

int32_t SWorldCtrlNpcs::GetDamageLvP(uint32_t skill, int32_t index)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->GetDamageLvP(index) : 0;
}

int32_t SWorldCtrlNpcs::GetCastAction(uint32_t skill)
{
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->GetCastAction() : -1;
}

int32_t SWorldCtrlNpcs::GetActionAniIndex(int32_t castAction) { return SGetActionAniIndex(castAction); }

int32_t SWorldCtrlNpcs::CalcAttackRadius(uint32_t skill, int32_t frame)
{
    const SNpc* avatar = SGetMyNpc();
    const SSkill* own = OwnSkill(skill);
    // The avatar pointer is handed over unchecked; a found record already implies an avatar,
    // because OwnSkill is null without one.
    return own != nullptr ? own->CalcAttackRadius(avatar, frame) : 0;
}

int32_t SWorldCtrlNpcs::CalcMissleReach(uint32_t skill)
{
    const SNpc* avatar = SGetMyNpc();
    const SSkill* own = OwnSkill(skill);
    return own != nullptr ? own->CalcMissleReach(avatar) : 0;
}

int32_t SWorldCtrlNpcs::FindAutoTarget(uint32_t skill, int32_t heading)
{
    const SNpc* avatar = SGetMyNpc();
    const SSkill* own = OwnSkill(skill);
    // Dereferencing the avatar here relies on the same rule: own is non-null only when the avatar
    // exists. An unknown skill gives -1.
    return own != nullptr ? own->FindAutoTarget(avatar->m_nIndex, heading) : -1;
}

void SWorldCtrlNpcs::FireSkillOut(uint32_t skill)
{
    // Scripts receive the skill record itself as an SSkill user argument; nothing is raised for an
    // unknown skill.
    if (SSkill* own = OwnSkill(skill))
        SRaiseLuaEvent("OnPlayerEvent", "SkillOut", {SLuaUserArg{own, "SSkill"}});
}

// Its own cooldown or the common one still runs.
bool SWorldCtrlNpcs::IsSkillCoolingDown(uint32_t skill)
{
    const SNpcSkillList* list = AvatarSkills();
    // A missing avatar counts as cooling down, so callers never start a cast without one;
    // otherwise the total remaining cooldown must be above zero.
    return list == nullptr || list->GetSkillTotalLeftCD(skill) > 0;
}

bool SWorldCtrlNpcs::CanPayCost(uint32_t skill)
{
    const SNpc* avatar = SGetMyNpc();
    const SSkill* own = OwnSkill(skill);
    return own != nullptr && own->CanPayCost(avatar);
}

// The ride skill is cast like a skill key the player pressed.
void SWorldCtrlNpcs::CastSkill12()
{
    // Nothing happens when there is no player control manager.
    if (SClientPlayerCtrMgr* control = SGetPlayerCtrMgr())
        control->ForceCastSkill(kRideCountSkill);
}
