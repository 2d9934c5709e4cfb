#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"

// Message 137: the month's sign-up data for the local player's sign-up
// member. Not published to the scripts.

inline constexpr uint8_t kMsgSignup = 137;

class SSignupMgr final : public IClientLogicModule {
public:
    bool Init() override { return true; }
    // Sub-id 0 to the local player when present; 1 when passed on.
    int OnMessage(const uint8_t* data, uint32_t length) override;
};

std::unique_ptr<IClientLogicModule> SMakeSignupMgr();
