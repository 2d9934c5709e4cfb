// Bodies are filled in by the module's next change.
#include "world/npc/npc.h"

// Setting, clearing and validating the target change nothing, so GetTargetNpc still answers null
// afterwards.
void SNpc::SetTargetNpc(int32_t index) {}

void SNpc::ClearTargetNpc() {}

void SNpc::ValidateTargetNpc() {}

SNpc* SNpc::GetTargetNpc()
{
    return nullptr;
}

void SNpc::OnTargetChanged(int32_t oldIndex) {}

// SetDirection takes heading first, while SetSkillDirection puts pitchParam first and
// ApplySkillHeading puts it last; none of them turns the object.
void SNpc::SetDirection(int32_t heading, int32_t notify, int32_t turn, int32_t setTarget, int32_t value) {}

void SNpc::ApplyTargetDirection() {}

void SNpc::FacePoint(const SPoint3& point) {}

void SNpc::SetSkillDirection(int32_t pitchParam, int32_t heading, int32_t pitch) {}

void SNpc::ApplySkillHeading(int32_t heading, int32_t pitch, int32_t pitchParam) {}

// Move commands, state actions, turns and the action skips below leave the object's action as it
// was.
void SNpc::CmdMoveTo(const SPoint3& target, int32_t value) {}

void SNpc::PlayStateAction(int32_t actionId, int32_t playKind, int32_t first, int32_t second, int32_t third, int32_t force) {}

void SNpc::StartTurnAction(const SPoint3& target, int32_t distancePerStep) {}

void SNpc::ForceIdle() {}

void SNpc::SkipActionSteps(int32_t count) {}

void SNpc::SetFightState(int32_t flag) {}

void SNpc::ReapplyAction() {}

void SNpc::OnPositionChanged(const SPoint3& oldPos, const SPoint3& newPos) {}

void SNpc::FireStepEvents() {}

void SNpc::SnapToGround() {}

// Returns a height of 0 for any probeOffset and does not write out.
int32_t SNpc::GetHeightAboveGround(SPoint3* out, int32_t probeOffset)
{
    return 0;
}

// IsAlive and IsDead both return false, so an object is neither; a check written as !IsAlive()
// would not give the same answer as IsDead().
bool SNpc::IsAlive() const
{
    return false;
}

bool SNpc::IsDead() const
{
    return false;
}

int32_t SNpc::GetCastingSkill() const
{
    return 0;
}

int32_t SNpc::IsHaveStatus(int32_t statusId) const
{
    return 0;
}

void SNpc::ClientRmvBodyEF(int32_t effectId) {}

int32_t SNpc::GetCalcLevel() const
{
    return 0;
}

int32_t SNpc::GetTransCnt() const
{
    return 0;
}

int32_t SNpc::GetTransLevel() const
{
    return 0;
}

// Unlike the other getters, which answer 0, this one returns -1.
int32_t SNpc::GetMaxElemDmgType() const
{
    return -1;
}

int32_t SNpc::IsPlayerOrPlainNpc() const
{
    return 0;
}

int32_t SNpc::HasAnimationSet() const
{
    return 0;
}

int32_t SNpc::HasProf1Or3() const
{
    return 0;
}

int32_t SNpc::GetFunctionType() const
{
    return 0;
}

int32_t SNpc::GetSpawnHeading() const
{
    return 0;
}

// The action predicates below answer 0 for every object, so each of these tests comes out false.
int32_t SNpc::IsAction4Free()
{
    return 0;
}

int32_t SNpc::IsCastingOrAction11()
{
    return 0;
}

int32_t SNpc::GetActionStateParam() const
{
    return 0;
}

int32_t SNpc::GetSkillActionFlag4() const
{
    return 0;
}

int32_t SNpc::IsInHurtState() const
{
    return 0;
}

int32_t SNpc::GetRadius() const
{
    return 0;
}

int32_t SNpc::GetDiaId() const
{
    return 0;
}

int32_t SNpc::GetRelaxDlgInterval() const
{
    return 0;
}

int32_t SNpc::GetDlgStyle() const
{
    return 0;
}

int32_t SNpc::GetTemplateCol17() const
{
    return 0;
}

int32_t SNpc::GetBarrierAutoFlag() const
{
    return 0;
}

int32_t SNpc::GetDeathMovieId() const
{
    return 0;
}

int32_t SNpc::NeedTabView() const
{
    return 0;
}

int32_t SNpc::IsCate(int32_t category) const
{
    return 0;
}

int32_t SNpc::GetFigureRadius() const
{
    return 0;
}

int32_t SNpc::GetFigureHeight() const
{
    return 0;
}

int32_t SNpc::GetPopupChance() const
{
    return 0;
}

int32_t SNpc::GetBarrierMask() const
{
    return 0;
}

int32_t SNpc::GetMoveMode() const
{
    return 0;
}

// The text and hair-colour setters store nothing; the pointer is not read, so null text is
// accepted.
void SNpc::SetName(const char* text) {}

void SNpc::SetAppName(const char* text) {}

void SNpc::SetDescText(const char* text, int32_t flag) {}

void SNpc::SetHairColor(int32_t argb) {}

// Cell, player and map are all null; GetMapId and GetArea give 0.
SMapCell* SNpc::GetCell() const
{
    return nullptr;
}

SPlayer* SNpc::GetPlayer() const
{
    return nullptr;
}

SMap* SNpc::GetMap() const
{
    return nullptr;
}

int32_t SNpc::GetMapId() const
{
    return 0;
}

int32_t SNpc::GetArea() const
{
    return 0;
}

int32_t SNpc::IsInPeaceMap() const
{
    return 0;
}

int32_t SNpc::IsInType2Map() const
{
    return 0;
}

std::string SNpc::GetMovieRoleName() const
{
    return {};
}

// Returns 0 for any other object, so every pair reads as zero apart when distances are compared.
uint64_t SNpc::GetDistSqTo(const SNpc* other) const
{
    return 0;
}

int32_t SNpc::IsPlayerFlag1() const
{
    return 0;
}

int32_t SNpc::IsPraying() const
{
    return 0;
}

int32_t SNpc::IsFallStartFree()
{
    return 0;
}

// Neither skill check passes for any skillId.
int32_t SNpc::CanCastSkill(int32_t skillId)
{
    return 0;
}

int32_t SNpc::CanActSkill(int32_t skillId)
{
    return 0;
}

int32_t SNpc::IsRunning() const
{
    return 0;
}

int32_t SNpc::GetCurAct() const
{
    return 0;
}

// No object is reported as the own avatar.
bool SNpc::IsOwnAvatar() const
{
    return false;
}

void SSetNpcTarget(SNpc* target, SNpc* npc) {}

void SInitCastActionIds() {}

// Returns -1 for every cast action index; SInitCastActionIds fills nothing for it to read.
int32_t SGetActionAniIndex(int32_t castActionIndex)
{
    return -1;
}

int32_t SGetDefaultGravity()
{
    return 0;
}

// Range and same-map tests all answer false, whatever the slot, index, handle or map.
bool SIsPlayerInRange(int32_t playerSlot, const SNpc* npc)
{
    return false;
}

bool SIsNpcInSameMap(int32_t index, const SNpcHandle& handle)
{
    return false;
}

bool SIsNpcHandleInMap(const SNpcHandle& handle, int32_t mapIndex)
{
    return false;
}

