/*
 * Passes sign-up messages to SApplySignupMsg and builds the module that handles them.
 */
#include "task/signup_mgr.h"

#include "player/signup.h"

int SSignupMgr::OnMessage(const uint8_t* data, uint32_t length) { return SApplySignupMsg(data, length) ? 1 : 0; }

std::unique_ptr<IClientLogicModule> SMakeSignupMgr() { return std::make_unique<SSignupMgr>(); }
