#pragma once
#include <cstdint>

#include "world/pet/creature_activity.h"
#include "world/pet/creature_viewer.h"

// Pet mixing: the requests that mix two of the player's own pets or, under
// a lock on both sides, one pet each of two players (a twin mix), and the
// lock and mix confirmations passed on to the scripts. The server decides
// every mix; the client keeps no mixing state.
//
// This header is also the entry of message 136's sub-ids 5 to 8 for the pet
// module: SCreatureList holds an SCreatureMix (GetCreatureMix) and an
// SCreatureActivity (GetActivity) and calls Init(ownerIndex) on both when
// it is set up with the player record.

class SCreatureList;

class SCreatureMix {
public:
    void Init(int32_t owner) { ownerIndex = owner; }

    // Requests; 1 when sent.
    // "ReqChgCrt" for pet id, when the owner slot holds a player with a
    // nonzero id and id is not 0.
    int32_t ReqChgCreature(uint32_t id) const;
    int32_t ReqestLock() const;
    int32_t ReqTwinMix() const;
    // Nothing when first equals second.
    int32_t ReqSelfMix(uint32_t first, uint32_t second) const;
    int32_t CancelTwinMix() const;
    // `mix_cost` of the pet settings (-1 when missing).
    int32_t GetCost() const;

    // The server's confirmations, raised as OnCreatureEvent functions.
    void SelfLock() const;
    void TargetLock() const;
    void SelfMixOK() const;
    void TarMixOK() const;

    int32_t ownerIndex = -1;
};

// Message 136 for the local player's pet list; `msg` is the whole message
// (byte 0 is 136, byte 1 the sub-id) and the caller has checked that there
// is a local player. Each answers 1 when the message was read and 0 when it
// was refused: shorter than its layout (sub-id 5: 181 bytes, 6: 9 + 19 n,
// 8: 220; sub-id 7 reads only whole entries and needs its 3-byte head), or
// sub-id 5 without a view pet. A refused message changes nothing.
int SCreatureOnViewMsg(SCreatureList& list, const uint8_t* msg, uint32_t length);
int SCreatureOnFightRankMsg(SCreatureList& list, const uint8_t* msg, uint32_t length);
int SCreatureOnChallengeMsg(SCreatureList& list, const uint8_t* msg, uint32_t length);
int SCreatureOnFightResultMsg(SCreatureList& list, const uint8_t* msg, uint32_t length);
// The four by msg[1]; 0 for another sub-id or a message shorter than 2 bytes.
int SCreatureOnFightMsg(SCreatureList& list, const uint8_t* msg, uint32_t length);
