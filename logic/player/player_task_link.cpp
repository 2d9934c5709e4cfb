/*
 * Keeps the single installed task-manager link; null until SSetTaskMgrLink sets one.
 */
#include "player/player_task.h"

namespace {

ITaskMgrLink* gInstalledLink = nullptr;

}  // namespace

void SSetTaskMgrLink(ITaskMgrLink* link) { gInstalledLink = link; }

ITaskMgrLink* SGetTaskMgrLink() { return gInstalledLink; }
