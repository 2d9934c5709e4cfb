// Bodies are filled in by the module's next change.
#include "world/npc/npc_set.h"

#include "world/npc/npc.h"

// Both relation queries answer 0 for every pair of indices.
int32_t SNpcSet::GetRelation(int32_t indexA, int32_t indexB) const
{
    return 0;
}

int32_t SNpcSet::GetNpcRelationMask(int32_t indexA, int32_t indexB) const
{
    return 0;
}

// Returns false and leaves out unwritten, so out holds only what the caller put there.
bool SNpcSet::FitSpawnPos(const SPoint3& wanted, int32_t templateId, int32_t mapIndex, const SPoint3& origin, SPoint3* out) const
{
    return false;
}

// Template-keyed lookups find nothing: names are empty, ids and flags 0.
std::string SNpcSet::GetNpcName(int32_t templateId) const
{
    return {};
}

int32_t SNpcSet::GetNpcDlgId(int32_t templateId) const
{
    return 0;
}

int32_t SNpcSet::IsNpcAutoLsVisible(int32_t templateId) const
{
    return 0;
}

int32_t SNpcSet::IsNpcCate(int32_t templateId, int32_t category) const
{
    return 0;
}

// Image names come back as null pointers, not empty strings, so they must be tested before use as
// C strings.
const char* SNpcSet::GetNpcUserTabFlagImage(int32_t templateId) const
{
    return nullptr;
}

int32_t SNpcSet::GetNpcUserTabFlagX(int32_t templateId) const
{
    return 0;
}

int32_t SNpcSet::GetNpcUserTabFlagY(int32_t templateId) const
{
    return 0;
}

const char* SNpcSet::GetNpcUserTabClickFlagImag(int32_t templateId) const
{
    return nullptr;
}

int32_t SNpcSet::GetNpcUserTabClickFlagX(int32_t templateId) const
{
    return 0;
}

int32_t SNpcSet::GetNpcUserTabClickFlagY(int32_t templateId) const
{
    return 0;
}

// Returns false without writing out.
bool SNpcSet::GetNpcAutoPathPos(int32_t templateId, SNpcMapPos* out) const
{
    return false;
}

int32_t SNpcSet::GetNpcMapId(int32_t templateId) const
{
    return 0;
}

// No description NPC is found or created: GetDescNpc and CreateLocalNpc return null and
// ProcessNpcDesc keeps no text.
SNpc* SNpcSet::GetDescNpc(int32_t templateId)
{
    return nullptr;
}

void SNpcSet::ProcessNpcDesc(uint32_t id, const char* text) {}

SNpc* SNpcSet::CreateLocalNpc(int32_t slot, int32_t templateId)
{
    return nullptr;
}

// Visibility, boss and look switches change nothing, for any flag, npc or handle.
void SNpcSet::SetMovieHide(int32_t flag) {}

void SNpcSet::VisibleForAllPlayer(int32_t flag) {}

void SNpcSet::SetBoss(SNpc* npc) {}

void SNpcSet::ClearBoss(SNpc* npc) {}

// RequestNpcInfo and ReloadScripts report false for every call.
bool SNpcSet::RequestNpcInfo(uint32_t id)
{
    return false;
}

void SNpcSet::SwitchRPByPlayerID(uint32_t roleId, int32_t handle) {}

void SNpcSet::SwitchRPByPlayerName(int32_t handle, const char* name) {}

void SNpcSet::SwitchRPByNpc(SNpc* npc, int32_t handle) {}

void SNpcSet::ApplyLookToModel(int32_t profession, int32_t handle, const int32_t parts[24], int32_t hairColor) {}

bool SNpcSet::ReloadScripts()
{
    return false;
}

// No map counts as the special type.
bool SIsCurMapSpecialType()
{
    return false;
}

