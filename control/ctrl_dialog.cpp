// Player control: dialogue replies and special input capture.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

void SClientPlayerCtrMgr::BeginCatchUserInput(int32_t kind, uint32_t interval)
{
}

void SClientPlayerCtrMgr::UserInput(int32_t kind)
{
}

void SClientPlayerCtrMgr::EndCatchUserInput()
{
}

void SClientPlayerCtrMgr::ReqCloseCurDlg()
{
}

void SClientPlayerCtrMgr::ResponseDialogInput(const std::string& text)
{
}

int32_t SClientPlayerCtrMgr::TriggerAutoActScript()
{
    return 0;
}
