/*
 * Keeps the one world the player control talks to, plus a fallback world that answers every query
 * with "none" and drops every request. SSetPlayerCtrlWorld stores a pointer the caller keeps
 * alive. SGetPlayerCtrlWorld turns that pointer into a reference and substitutes the fallback
 * while it is null. Control code therefore calls through the reference without checking first, and
 * it runs with no avatar, NPC or team present.
 */
#include "control/player_ctrl_world.h"

namespace {

// No avatar, no NPC, no member, no robot: every question answers "none"
// and every request is dropped.
class SNoPlayerCtrlWorld final : public IPlayerCtrlWorld {
public:
    // -1 matches the "no NPC" value of the index lookups below, so a caller that tests for a
    // missing avatar stops at its first question.
    int32_t AvatarNpcIndex() override { return -1; }
    bool GetWalker(int32_t, SCtrlWalker*) override { return false; }
    bool GetNpcPos(int32_t, SPoint3*) override { return false; }
    bool IsAvatarAlive() override { return false; }
    int32_t ActionBlocksMove() override { return 0; }
    int32_t ActionKind() override { return -1; }
    void StopActionToIdle() override {}
    bool IsPlayerFlag1() override { return false; }
    bool IsRunning() override { return false; }
    int32_t Heading() override { return 0; }
    void FacePoint(const SPoint3&, int32_t) override {}
    void CmdMoveTo(const SPoint3&, int32_t) override {}
    void ReqMoveTo(const SPoint3&, int32_t, int32_t) override {}
    bool InCatchState() override { return false; }
    void MarkHeadingSent(uint32_t) override {}
    void RemoveEffect(int32_t) override {}
    bool IsInterruptible() override { return false; }
    uint32_t RunningSkill() override { return 0; }
    int32_t FigureState() override { return 0; }
    bool HasAniEntry(int32_t) override { return false; }
    void ReqSkillOp2(const int32_t*) override {}
    void ReqSkillOp4(const int32_t*) override {}
    void ReqSkillOp5(int32_t, int32_t) override {}
    bool GetNpcAutoPathPos(int32_t, int32_t*, SPoint3*) override { return false; }
    int32_t FindPlayerNpcIndex(uint32_t) override { return -1; }
    int32_t FindNpcByID(uint32_t) override { return -1; }
    bool FindNpcByFunctionType(uint32_t, SPoint3*, int32_t*) override { return false; }
    int32_t ValidateTargetNpc() override { return -1; }
    int32_t NpcKind(int32_t) override { return -1; }
    void SetTintColor(int32_t, int32_t) override {}
    bool IsPlayerInRange(int32_t) override { return false; }
    bool CanTalk() override { return false; }
    void ReqDialogNpc(uint32_t) override {}
    bool NpcTemplateExists(int32_t) override { return false; }
    int32_t NpcTemplateFunction(int32_t) override { return -1; }
    int32_t NpcTemplateType(int32_t) override { return -1; }
    bool FindTeamMembByID(uint32_t, int32_t*, SPoint3*) override { return false; }
    bool IsRobotEnabled() override { return false; }
    void RobotEnable(int32_t) override {}
};

// A single stateless instance with static storage, so the reference that SGetPlayerCtrlWorld hands
// out for it stays valid for the whole program.
SNoPlayerCtrlWorld g_noWorld;
// Null means the fallback answers.
IPlayerCtrlWorld* g_world = nullptr;

} // namespace

void SSetPlayerCtrlWorld(IPlayerCtrlWorld* world)
{
    // The pointer is read anew on each SGetPlayerCtrlWorld call, so a switch takes effect at the
    // caller's next lookup.
    g_world = world;
}

IPlayerCtrlWorld& SGetPlayerCtrlWorld()
{
    // A reference a caller keeps goes on pointing at the world that was current when it was taken,
    // not at a later one.
    return g_world != nullptr ? *g_world : g_noWorld;
}
