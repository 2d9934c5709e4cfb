// Hurt, death, revive, jump and get-up actions, and settling on the ground.
#include "world/npc/npc_action.h"

// Bodies below are filled in by the actions change.
int32_t SNpcAction::StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4) { return 0; }
int32_t SNpcAction::StartDeath(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3) { return 0; }
void SNpcAction::CorrectJump(int32_t vx, int32_t vy, int32_t vz) {}
int32_t SNpcAction::BeginHurt() { return 0; }
int32_t SNpcAction::BeginDeath() { return 0; }
int32_t SNpcAction::BeginRevive() { return 0; }
int32_t SNpcAction::BeginJump() { return 0; }
int32_t SNpcAction::StartGetUp() { return 0; }
void SNpcAction::StepHurt() {}
void SNpcAction::StepDeath() {}
void SNpcAction::StepRevive() {}
int32_t SNpcAction::StepJump(int32_t withAnimation) { return 1; }
void SNpcAction::SettleOnGround() {}
void SNpcAction::StartFallImpulse() {}
void SNpcAction::OnApex(int32_t flag) {}
