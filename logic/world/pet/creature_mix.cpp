// Pet mixing requests and confirmations, and the entry of message 136's
// sub-ids 5 to 8.
#include "world/pet/creature_mix.h"

#include "config/pet_tables.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "world/pet/creature.h"
#include "world/pet/creature_internal.h"

namespace {

// Starts a message with no arguments and sends it; 0 when Begin fails.
int32_t SendBare(const char* name)
{
    SRpcMsg msg;
    if (!msg.Begin(name))
        return 0;
    return msg.Send();
}

} // namespace

int32_t SCreatureMix::ReqChgCreature(uint32_t id) const
{
    // Id 0 and a slot without a player are refused before anything is built.
    if (id == 0 || crt::PlayerInSlot(ownerIndex) == nullptr)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqChgCrt") || !msg.Args().PutUInt(id))
        return 0;
    return msg.Send();
}

int32_t SCreatureMix::ReqestLock() const { return SendBare("MixLock"); }
int32_t SCreatureMix::ReqTwinMix() const { return SendBare("TwinMix"); }
int32_t SCreatureMix::CancelTwinMix() const { return SendBare("CelTwnMix"); }

int32_t SCreatureMix::ReqSelfMix(uint32_t first, uint32_t second) const
{
    // The same id twice is refused here; neither id is looked up in the pet list.
    if (first == second)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("SelfMix") || !msg.Args().PutUInt(first) || !msg.Args().PutUInt(second))
        return 0;
    return msg.Send();
}

// Read from the common pet table on each call.
int32_t SCreatureMix::GetCost() const { return SGetCreatureCfgInt(kCrtCfgCommonVar, kCrtMixCost); }

// These only raise the script events; no mix state changes.
void SCreatureMix::SelfLock() const { crt::RaiseCreatureEvent("OnSelfLock", {}); }
void SCreatureMix::TargetLock() const { crt::RaiseCreatureEvent("OnTargetLock", {}); }
void SCreatureMix::SelfMixOK() const { crt::RaiseCreatureEvent("OnSelfMixOK", {}); }
void SCreatureMix::TarMixOK() const { crt::RaiseCreatureEvent("OnTarMixOK", {}); }

// ---------------------------------------------------------------- message 136

int SCreatureOnViewMsg(SCreatureList& list, const uint8_t* msg, uint32_t length)
{
    // Sub-id 5 needs the owner player, whose viewer reads the whole message.
    SPlayer* owner = list.OwnerPlayer();
    if (owner == nullptr)
        return 0;
    return owner->GetCreatureViewer().OnCreatureView(msg, length) ? 1 : 0;
}

int SCreatureOnFightRankMsg(SCreatureList& list, const uint8_t* msg, uint32_t length)
{
    // The fight handlers turn the activity's bool into the 1 or 0 the dispatcher passes back.
    return list.GetActivity().OnFightRank(msg, length) ? 1 : 0;
}

int SCreatureOnChallengeMsg(SCreatureList& list, const uint8_t* msg, uint32_t length)
{
    return list.GetActivity().OnChallengeData(msg, length) ? 1 : 0;
}

int SCreatureOnFightResultMsg(SCreatureList& list, const uint8_t* msg, uint32_t length)
{
    return list.GetActivity().OnFightResult(msg, length) ? 1 : 0;
}

int SCreatureOnFightMsg(SCreatureList& list, const uint8_t* msg, uint32_t length)
{
    // Fewer than two bytes leave no sub-id to read, so the message counts as unread.
    if (msg == nullptr || length < 2)
        return 0;
    switch (msg[1]) {
    case kCreatureSubView:
        return SCreatureOnViewMsg(list, msg, length);
    case kCreatureSubFightRank:
        return SCreatureOnFightRankMsg(list, msg, length);
    case kCreatureSubChallenge:
        return SCreatureOnChallengeMsg(list, msg, length);
    case kCreatureSubFightResult:
        return SCreatureOnFightResultMsg(list, msg, length);
    // Sub-ids other than 5 to 8 answer 0, as an unread message.
    default:
        return 0;
    }
}
