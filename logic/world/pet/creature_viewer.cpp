// Views of a pet of another player.
#include "world/pet/creature_viewer.h"

#include <cstring>

#include "base/byte_order.h"
#include "config/pet_tables.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/pet/creature.h"
#include "world/pet/creature_internal.h"

namespace {

// The local player: slot 0 holding a player with a nonzero id.
SPlayer* LocalPlayer() { return crt::PlayerInSlot(0); }

// Raises RcvCreatureView with the owner id and the pet as script userdata; a null pet is passed
// with no type name.
void RaiseView(uint32_t ownerId, SCreature* pet)
{
    crt::RaiseCreatureEvent("RcvCreatureView", {ownerId, SLuaUserArg{pet, pet != nullptr ? "SCreature" : nullptr}});
}

} // namespace

SPlayerCreatureViewer::~SPlayerCreatureViewer() { Release(); }

void SPlayerCreatureViewer::Init(int32_t owner)
{
    // Releasing first means a second Init does not keep a pool object from before.
    Release();
    ownerIndex = owner;
    // Without a creature table row no view pet exists, so OnCreatureView refuses every later
    // message.
    if (SCfgGetRowCount(SGetCreatureTable()) < 1)
        return;
    SCreature* pet = SCreature::Alloc(0);
    if (pet == nullptr)
        return;
    // The pet takes template 1 under the id the pool allocation gave it; if that fails, the object
    // goes straight back to the pool.
    if (!pet->Init(pet->id, 1)) {
        SCreature::Free(pet);
        return;
    }
    viewPet = pet;
}

void SPlayerCreatureViewer::Release()
{
    // The field is cleared before the free, so the viewer never holds a pointer to a returned
    // object.
    SCreature* pet = viewPet;
    viewPet = nullptr;
    SCreature::Free(pet);
}

int32_t SPlayerCreatureViewer::ReqViewCreatureById(uint32_t ownerId, uint32_t petId) const
{
    SPlayer* me = LocalPlayer();
    if (me == nullptr)
        return 0;
    // A view of one of the local player's own pets is answered at once from the local pet list,
    // with no request sent.
    if (ownerId == me->Id) {
        RaiseView(ownerId, me->GetCreatureList().SearchID(petId));
        return 1;
    }
    SRpcMsg msg;
    if (!msg.Begin("ViewCrt") || !msg.Args().PutUInt(ownerId) || !msg.Args().PutUInt(petId))
        return 0;
    return msg.Send();
}

int32_t SPlayerCreatureViewer::ReqViewCreatureByName(const char* name, uint32_t petId) const
{
    SPlayer* me = LocalPlayer();
    if (me == nullptr)
        return 0;
    // A null name is compared as the empty string; the match with the local name is exact and
    // case-sensitive.
    const char* text = name != nullptr ? name : "";
    if (std::strcmp(text, me->GetName()) == 0) {
        RaiseView(me->Id, me->GetCreatureList().SearchID(petId));
        return 1;
    }
    SRpcMsg msg;
    if (!msg.Begin("ViewCrtN"))
        return 0;
    // A name that does not fit ends the argument list there.
    if (msg.Args().PutString(text))
        msg.Args().PutUInt(petId);
    return msg.Send();
}

int32_t SPlayerCreatureViewer::ReqViewCreatureByUUID(const char* first, const char* second) const
{
    if (LocalPlayer() == nullptr)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ViewCrtU"))
        return 0;
    if (msg.Args().PutString(first != nullptr ? first : ""))
        msg.Args().PutString(second != nullptr ? second : "");
    return msg.Send();
}

bool SPlayerCreatureViewer::OnCreatureView(const uint8_t* msg, uint32_t length)
{
    // Checking the 181-byte length first keeps all three fixed reads (offsets 2, 6 and 141) inside
    // the message.
    if (msg == nullptr || length < kCrtViewLen || viewPet == nullptr)
        return false;
    const uint32_t ownerId = LoadLe32(msg + 2);
    const uint32_t petId = LoadLe32(msg + 6);
    // The pet record starts after the 10-byte head (id, sub-id, owner id, pet id); for a 181-byte
    // message the load gets 171 bytes.
    if (!viewPet->LoadFromNetData(msg + kCrtViewHeadLen, length - kCrtViewHeadLen))
        return false;
    viewPet->id = petId;
    // The derived values are recomputed from the freshly loaded record before the model and the
    // event, so scripts see consistent figures.
    viewPet->baseStarPercent = viewPet->CalcBaseStarPercent();
    viewPet->maxGrow = viewPet->CalcMaxGrow();
    viewPet->UpdateModelNpc(static_cast<int32_t>(LoadLe32(msg + kCrtViewModelOffset)));
    RaiseView(ownerId, viewPet);
    return true;
}
