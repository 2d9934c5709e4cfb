// State actions, pick-up, attachment, client animation, posture, approach
// and timed turn.
#include "world/npc/npc_action.h"

// Bodies below are filled in by the actions change.
int32_t SNpcAction::StartStateAction(int32_t playKind, int32_t a, int32_t first, int32_t actionId, int32_t b,
                                     int32_t second, int32_t rate, int32_t third)
{
    // Returns 0 whatever the play kind, action id, rate and three numbered arguments are, and
    // leaves the action state as it was.
    return 0;
}
void SNpcAction::EndStateAction() {}
int32_t SNpcAction::StartPickup(int32_t groundObjectIndex) { return 0; }
int32_t SNpcAction::StartApproach(const SPoint3& point, int32_t distancePerStep) { return 0; }
// Each Begin routine here returns 0 without reading or changing the action.
int32_t SNpcAction::BeginStateAction() { return 0; }
int32_t SNpcAction::BeginPickup() { return 0; }
int32_t SNpcAction::BeginAttach() { return 0; }
int32_t SNpcAction::BeginClientAct() { return 0; }
int32_t SNpcAction::BeginPosture() { return 0; }
int32_t SNpcAction::BeginApproach() { return 0; }
int32_t SNpcAction::BeginTimedTurn() { return 0; }
// The Step routines and TurnStateTo return at once, so stepping any action in any order changes
// nothing.
void SNpcAction::StepStateAction() {}
void SNpcAction::StepPickup() {}
void SNpcAction::StepAttach() {}
void SNpcAction::StepPosture() {}
void SNpcAction::StepApproach() {}
void SNpcAction::StepTimedTurn() {}
void SNpcAction::TurnStateTo(int32_t heading, int32_t atOnce) {}
// Returns 256 for every previousShow; that equals the lastShow value SNpcClientAI starts with and
// Reset restores.
int32_t SNpcAction::ChooseIdleShow(int32_t previousShow) const { return 256; }
void SNpcAction::SyncApproach(int32_t mode, int32_t step) {}
