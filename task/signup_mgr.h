#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/client_modules.h"

// Message 137: the month's sign-up data for the local player's sign-up
// member. Not published to the scripts.

inline constexpr uint8_t kMsgSignup = 137;
// The texts shown when the player signs up for an activity and leaves it;
// each takes the activity's task name.
inline constexpr int32_t kStrSignupJoined = 657;
inline constexpr int32_t kStrSignupLeft = 658;

class SSignupMgr final : public IClientLogicModule {
public:
    bool Init() override { return true; }
    // Sub-id 0 to the local player when present; 1 when passed on.
    int OnMessage(const uint8_t* data, uint32_t length) override;
};

std::unique_ptr<IClientLogicModule> SMakeSignupMgr();

// The sign-up text of string `stringId` with the task's name put in through
// the checked formatter (a text whose conversions do not take one name is
// shown as it is), cut to what a runtime message holds.
std::string SFormatSignupText(int32_t stringId, const char* taskName);
// That text as a runtime message of kind 2000; nothing for an empty task
// name. 1 when shown.
int32_t SShowSignupText(int32_t stringId, const char* taskName);
