/*
 * Holds the one live league manager, a client module that hands Init, Shutdown and Reset to its
 * league object and returns 0, unhandled, for every message.
 */
#include "social/league_mgr.h"

namespace {
SLeagueMgr* g_leagueMgr = nullptr;
} // namespace

SLeagueMgr::SLeagueMgr() { g_leagueMgr = this; }

SLeagueMgr::~SLeagueMgr()
{
    if (g_leagueMgr == this)
        g_leagueMgr = nullptr;
}

SLeagueMgr* SGetLeagueMgr() { return g_leagueMgr; }

std::unique_ptr<IClientLogicModule> SMakeLeagueMgr() { return std::make_unique<SLeagueMgr>(); }

bool SLeagueMgr::Init() { return m_obj.Init(); }
void SLeagueMgr::Shutdown() { m_obj.Reset(); }
void SLeagueMgr::Reset() { m_obj.Reset(); }
int SLeagueMgr::OnMessage(const uint8_t* data, uint32_t length) { return 0; }
