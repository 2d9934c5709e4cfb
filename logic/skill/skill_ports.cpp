/*
 * Keeps the registered implementation of each of the four skill ports in a file-local pointer. A
 * setter replaces it, and passing null withdraws it. The getter answers whatever was last set, or
 * null before any registration.
 */
#include "skill/skill_ports.h"

namespace {

ISkillLeaguePort* g_leaguePort = nullptr;
ISkillTalentsPort* g_talentsPort = nullptr;
ISkillAppsPort* g_appsPort = nullptr;
ISkillChatPort* g_chatPort = nullptr;

}  // namespace

void SSetSkillLeaguePort(ISkillLeaguePort* port) { g_leaguePort = port; }
ISkillLeaguePort* SGetSkillLeaguePort() { return g_leaguePort; }
void SSetSkillTalentsPort(ISkillTalentsPort* port) { g_talentsPort = port; }
ISkillTalentsPort* SGetSkillTalentsPort() { return g_talentsPort; }
void SSetSkillAppsPort(ISkillAppsPort* port) { g_appsPort = port; }
ISkillAppsPort* SGetSkillAppsPort() { return g_appsPort; }
void SSetSkillChatPort(ISkillChatPort* port) { g_chatPort = port; }
ISkillChatPort* SGetSkillChatPort() { return g_chatPort; }
