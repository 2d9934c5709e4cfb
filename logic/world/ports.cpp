/*
 * Keeps one global pointer per port, each null until its setter runs; each getter returns the
 * stored pointer as it is, so null keeps meaning the port is absent. A setter overwrites whatever
 * was stored, and a setter given null clears it again; nothing here deletes a port or checks for a
 * previous one. No locking is done around these pointers. SReportPortAbsent logs a missing port
 * once, driven by a flag its caller owns.
 */
#include "world/ports.h"

#include "base/log.h"

namespace {

IWorldItemsPort* g_pItemsPort = nullptr;
IWorldTasksPort* g_pTasksPort = nullptr;
IWorldMoviesPort* g_pMoviesPort = nullptr;
IWorldSocialPort* g_pSocialPort = nullptr;
IWorldTalentsPort* g_pTalentsPort = nullptr;
IWorldSkillsPort* g_pSkillsPort = nullptr;
IWorldCasterPort* g_pCasterPort = nullptr;
IWorldRideItemsPort* g_pRideItemsPort = nullptr;
IWorldPreviewItemsPort* g_pPreviewItemsPort = nullptr;
IWorldItemBoxPort* g_pItemBoxPort = nullptr;

}  // namespace

// Registering a second port replaces the first without notice.
void SSetItemsPort(IWorldItemsPort* port) { g_pItemsPort = port; }
IWorldItemsPort* SGetItemsPort() { return g_pItemsPort; }
void SSetTasksPort(IWorldTasksPort* port) { g_pTasksPort = port; }
IWorldTasksPort* SGetTasksPort() { return g_pTasksPort; }
void SSetMoviesPort(IWorldMoviesPort* port) { g_pMoviesPort = port; }
IWorldMoviesPort* SGetMoviesPort() { return g_pMoviesPort; }
void SSetSocialPort(IWorldSocialPort* port) { g_pSocialPort = port; }
IWorldSocialPort* SGetSocialPort() { return g_pSocialPort; }
void SSetTalentsPort(IWorldTalentsPort* port) { g_pTalentsPort = port; }
IWorldTalentsPort* SGetTalentsPort() { return g_pTalentsPort; }
void SSetSkillsPort(IWorldSkillsPort* port) { g_pSkillsPort = port; }
IWorldSkillsPort* SGetSkillsPort() { return g_pSkillsPort; }
void SSetCasterPort(IWorldCasterPort* port) { g_pCasterPort = port; }
IWorldCasterPort* SGetCasterPort() { return g_pCasterPort; }
void SSetPreviewItemsPort(IWorldPreviewItemsPort* port) { g_pPreviewItemsPort = port; }
IWorldPreviewItemsPort* SGetPreviewItemsPort() { return g_pPreviewItemsPort; }
void SSetRideItemsPort(IWorldRideItemsPort* port) { g_pRideItemsPort = port; }
IWorldRideItemsPort* SGetRideItemsPort() { return g_pRideItemsPort; }
void SSetItemBoxPort(IWorldItemBoxPort* port) { g_pItemBoxPort = port; }
IWorldItemBoxPort* SGetItemBoxPort() { return g_pItemBoxPort; }

// The item list's port.
namespace {
IWorldItemListPort* g_pItemListPort = nullptr;
}  // namespace
void SSetItemListPort(IWorldItemListPort* port) { g_pItemListPort = port; }
IWorldItemListPort* SGetItemListPort() { return g_pItemListPort; }

// The cash shop's port.
namespace {
IWorldCashShopPort* g_pCashShopPort = nullptr;
}  // namespace
void SSetCashShopPort(IWorldCashShopPort* port) { g_pCashShopPort = port; }
IWorldCashShopPort* SGetCashShopPort() { return g_pCashShopPort; }

void SReportPortAbsent(const char* portName, bool* reported)
{
    // A null flag logs nothing; the flag is set before logging, so each flag yields at most one
    // line, and a null name is logged as "port".
    if (!reported || *reported)
        return;
    *reported = true;
    SGlobalLog().Printf("%s not available", portName ? portName : "port");
}
