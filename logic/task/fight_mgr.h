#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"

// Duels between players. The module only publishes itself as FightMgr; the
// player's member checks and sends the three duel requests.

inline constexpr int32_t kStrFightLevelTooLow = 2811;
inline constexpr int32_t kStrFightNoTarget = 2813;

class SFightMgr final : public IClientLogicModule {
public:
    bool Init() override;
};

std::unique_ptr<IClientLogicModule> SMakeFightMgr();

class SPlayerFight {
public:
    void Reset(int32_t owner) { Owner = owner; }
    void Clear() { Owner = -1; }

    // Requests; 1 when sent. A refusal shows its system message.
    int32_t ReqFight(uint32_t id);
    int32_t ReqFightByName(const char* name);
    int32_t ReplyInvite(const char* name, uint32_t answer);
    // 1 when the avatar's map allows duels (map types 0, 4, 5).
    int32_t CanInviteFight() const;

    int32_t Owner = -1;

private:
    // 0 when the owner may duel; else the refusal's string id (shown).
    int32_t CheckNamed(const char* name) const;
};
