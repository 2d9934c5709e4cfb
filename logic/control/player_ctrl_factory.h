#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"

// What the client wiring needs of the player control without its class:
// the module factory and the module's face as the map set's control host.
class IMapControlHost;
void SSetMapControlHost(IMapControlHost* host);

std::unique_ptr<IClientLogicModule> SMakePlayerCtrMgr();
// The player control module behind `module` as a control host; null for
// any other module.
IMapControlHost* SAsMapControlHost(IClientLogicModule* module);

// The GM tools switch of the player control's mouse half
// (GMAddBuffToFocuseNpc sends script text for the server to run, so it works
// only where the application's settings turn the tools on). The source
// answers non-zero when on; none set, or null, means off.
using SCtrlGmToolsSource = int32_t (*)();
void SSetCtrlGmToolsSource(SCtrlGmToolsSource source);
SCtrlGmToolsSource SGetCtrlGmToolsSource();
// The longest a map load waits for the graphics library, in milliseconds,
// read at every wait; null or an answer of 0: 60,000.
using SLoadTimeoutSource = uint32_t (*)();
void SSetLoadTimeoutSource(SLoadTimeoutSource timeoutMs);
SLoadTimeoutSource SGetLoadTimeoutSource();
