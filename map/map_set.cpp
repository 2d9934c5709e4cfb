// Placeholder bodies until the map set is built.
#include "map/map_set.h"

#include "map/map.h"

namespace {
// Process-wide registrations read back by the matching getters below. Each is null until set.
IMapControlHost* g_controlHost = nullptr;
IMapSetWorld* g_mapSetWorld = nullptr;
SMapSet* g_mapSet = nullptr;
}  // namespace

void SSetMapControlHost(IMapControlHost* host)
{
    g_controlHost = host;
}

IMapControlHost* SGetMapControlHost()
{
    return g_controlHost;
}

void SSetMapSetWorld(IMapSetWorld* world)
{
    g_mapSetWorld = world;
}

IMapSetWorld* SGetMapSetWorld()
{
    return g_mapSetWorld;
}

SMapSet::SMapSet()
{
    // Each constructed SMapSet becomes the one SGetMapSet returns, replacing any earlier set.
    g_mapSet = this;
}

SMapSet::~SMapSet()
{
    // Clears the global only if it still points here, so destroying an older set does not drop a
    // newer set's registration.
    if (g_mapSet == this)
        g_mapSet = nullptr;
}

SMapSet* SGetMapSet()
{
    return g_mapSet;
}

std::unique_ptr<IClientLogicModule> SMakeMapSet()
{
    return std::make_unique<SMapSet>();
}

void SAcquireMapSlot(int32_t) {}

void SReleaseMapSlot() {}

bool SMapSet::Init()
{ return false; }

void SMapSet::Shutdown()
{}

int SMapSet::OnMessage(const uint8_t*, uint32_t)
{ return 0; }

void SMapSet::Reset()
{}

void SMapSet::SwitchMap(uint16_t, const SPoint3&, uint8_t)
{}

// No current map, so IInstanceWorld::GetCurMap and GetAvatarMap both return false.
SMap* SMapSet::GetCurMap() const
{ return nullptr; }

SMap* SMapSet::GetMovieMap() const
{ return nullptr; }

bool SMapSet::ReloadScripts()
{ return false; }

void SMapSet::AcquireMapSlot(int32_t)
{}

void SMapSet::ReleaseMapSlot()
{}
