// Bodies are filled in by the module's next change.
#include "world/npc/npc.h"

// Every notifier and display refresh in this file returns at once: no object state changes and
// nothing is sent, so calls may come in any order.
void SNpc::NotifyMiniMapPos() {}

void SNpc::NotifyTabMapPos() {}

void SNpc::NotifyRevive() {}

void SNpc::NotifyRepresentCreate() {}

void SNpc::NotifyRepresentDestroy() {}

void SNpc::NotifyRmvHeadInfo() {}

void SNpc::NotifyMinistunState() {}

void SNpc::NotifyAngerState() {}

void SNpc::NotifyShowVip() {}

void SNpc::NotifyMapInfoDel() {}

// The uiShowType value changes nothing; every value leads to the same empty return.
void SNpc::NotifyMapInfoUpdate(int32_t uiShowType) {}

void SNpc::NotifyCommonUpdate() {}

void SNpc::OnHairColorChged() {}

void SNpc::DropFocus() {}

void SNpc::SetCamp() {}

void SNpc::ApplyHairColor(int32_t argb) {}

void SNpc::SetMiniStunValues(int32_t first, int32_t second) {}

void SNpc::UpdateHeadInfo() {}

void SNpc::ResetHeadInfoDisplay() {}

void SNpc::RefreshHeadDisplay() {}

void SNpc::HideHeadInfo() {}

void SNpc::RefreshCampDisplay() {}

void SNpc::RefreshIdlePose(int32_t part) {}

void SNpc::UpdateFunctionMarks() {}

void SNpc::UpdateGatherMark() {}

void SNpc::RequestStateWhenOutOfStep() {}

void SNpc::AlignPitchToGround() {}

// The event pointer is never read, so a null event is accepted the same as any other.
void SOnNpcModelEvent(const SNpcModelEvent* event) {}

