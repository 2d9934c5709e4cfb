#pragma once
#include <cstdint>

// Showing a pet of another player: the viewer asks the server for the pet's
// full record and fills its own pet object with the answer (message 136
// sub-id 5). A view of one of the local player's own pets is answered at
// once from the pet list. Every player record holds a viewer; only the
// local player's is ever filled.

class SCreature;
class SPlayer;

// Sub-id 5: head, owner id, pet id, then the full pet record whose model
// NPC template lies at message offset 141.
inline constexpr uint32_t kCrtViewHeadLen = 10;
inline constexpr uint32_t kCrtViewLen = 181;
inline constexpr uint32_t kCrtViewModelOffset = 141;

class SPlayerCreatureViewer {
public:
    SPlayerCreatureViewer() = default;
    ~SPlayerCreatureViewer();
    SPlayerCreatureViewer(const SPlayerCreatureViewer&) = delete;
    SPlayerCreatureViewer& operator=(const SPlayerCreatureViewer&) = delete;

    // With the player record: the owner slot and, when creature.txt has a
    // row and the pet pool a free object, a view pet of template 1 with a
    // local id. A view pet held from before is released first.
    void Init(int32_t ownerIndex);
    // The view pet's model NPC released and the pet back to the pool.
    void Release();

    // Requests or answers from the own pet list (see the source); 1 when a
    // request was sent or an answer raised.
    int32_t ReqViewCreatureById(uint32_t ownerId, uint32_t petId) const;
    int32_t ReqViewCreatureByName(const char* name, uint32_t petId) const;
    int32_t ReqViewCreatureByUUID(const char* first, const char* second) const;

    // Sub-id 5 (the whole message) into the view pet; false when the
    // message is shorter than 181 bytes or there is no view pet (nothing
    // changed, nothing raised).
    bool OnCreatureView(const uint8_t* msg, uint32_t length);

    SCreature* GetViewPet() const { return viewPet; }

    // ---- fields, in order
    int32_t ownerIndex = -1;
    SCreature* viewPet = nullptr;
};
