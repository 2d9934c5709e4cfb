// The automatic quest guide. Placeholder bodies: the robot stays off until
// its steps are built.
#include "control/robot_mgr.h"

namespace {
// Points at the manager constructed most recently; SGetRobotMgr answers it.
SClientRobotMgr* g_robotMgr = nullptr;
} // namespace

SClientRobotMgr::SClientRobotMgr()
{
    // A newer manager replaces the registration of an older one that is still alive.
    g_robotMgr = this;
}

SClientRobotMgr::~SClientRobotMgr()
{
    // The check keeps an older manager's destruction from clearing the pointer a newer one set;
    // destroying the newer one first leaves the global null even while the older one still lives.
    if (g_robotMgr == this)
        g_robotMgr = nullptr;
}

SClientRobotMgr* SGetRobotMgr()
{
    return g_robotMgr;
}

std::unique_ptr<IClientLogicModule> SMakeRobotMgr()
{
    // The caller owns the manager through the returned pointer; construction alone registers it
    // for SGetRobotMgr.
    return std::make_unique<SClientRobotMgr>();
}

bool SClientRobotMgr::Init()
{
    return true;
}

void SClientRobotMgr::Reset()
{
    // Back to state 0 (kRobotDecide) and disabled, with no wait, no stuck count and no skill
    // reaches; lastInputTime, target and guideAllowed keep their values.
    waitUntil = 0;
    stuckCount = 0;
    robotState = 0;
    enabled = 0;
    skillReach.clear();
}

void SClientRobotMgr::Enable(int32_t flag)
{
}

void SClientRobotMgr::ChgAutoTrigger(int32_t flag)
{
}

int32_t SClientRobotMgr::GetAutoTrigger()
{
    return 0;
}

int32_t SClientRobotMgr::ChkCanEnable()
{
    return 0;
}

void SClientRobotMgr::OnInstEnd()
{
}

void SClientRobotMgr::NoteInput()
{
}

void SClientRobotMgr::OnMapChanged(int32_t previousMapId)
{
}

void SClientRobotMgr::OnInstanceChoiceOpen()
{
}

void SClientRobotMgr::OnGameStart()
{
}

void SClientRobotMgr::Tick()
{
}

void SClientRobotMgr::ChangeState(int32_t state)
{
}

void SClientRobotMgr::DecideStep()
{
}

void SClientRobotMgr::GuidanceStep()
{
}

void SClientRobotMgr::FightStep()
{
}

void SClientRobotMgr::GuideArrowStep()
{
}

void SClientRobotMgr::UseNpcStep()
{
}

int32_t SClientRobotMgr::FindQuestNpc()
{
    return -1;
}

int32_t SClientRobotMgr::FindFightTarget()
{
    return -1;
}

bool SClientRobotMgr::TakeTarget()
{
    return false;
}

uint32_t SClientRobotMgr::ChooseSkill(int64_t distSq)
{
    return 0;
}

bool SClientRobotMgr::IsUsableSkill(uint32_t skill)
{
    return false;
}
