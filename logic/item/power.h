#pragma once
#include <cstdint>

// The power record and its pool.
//
// A power record is owned by exactly one holder (a player's power
// collection or the power view of another player) until it goes back to
// the pool. The pool holds a full collection (room 0: 20, rooms 1 to 3:
// 8 each, so 44 records) and a full power view (3 x 8 = 24 records) at once.

inline constexpr int32_t kPowerCollectionCapacity = 44;
inline constexpr int32_t kPowerViewCapacity = 24;
inline constexpr int32_t kPowerPoolCapacity = kPowerCollectionCapacity + kPowerViewCapacity;  // 68
// Ids the client makes itself run -1000, -999, ..., -1, 1, 2, ... (0 skipped).
inline constexpr int32_t kFirstLocalPowerId = -1000;

class SPower {
public:
    uint32_t GetID() const { return Id; }
    int32_t GetTemplateID() const { return TemplateId; }
    int32_t GetLevel() const { return Level; }
    int32_t GetExp() const { return Exp; }
    // Experience plus "power_template_swallow_exp" of the template (a
    // missing row or cell counts -1, as the table reads it); saturates at
    // the 32-bit bounds.
    int32_t GetTotalDevourExp() const;

    uint32_t Id = 0;  // 0: a free record
    int32_t TemplateId = 0;
    int32_t Level = 0;
    int32_t Exp = 0;
    int32_t Room = 0;  // 0 to 3
    int32_t Pos = 0;   // position in the room
};

// Creates g_PowerPool for SPower with kPowerPoolCapacity records (the
// capacity argument of the pool hook is ignored: the record count is fixed
// by what one collection and one view hold) and sets the id counter to its
// start. 1 on success, 0 when the pool exists or cannot be made.
int SCreatePowerPool(int32_t capacity);

// A record from the pool: advances the id counter on every call (also when
// a server id is given); id = serverId, or the counter's value when serverId
// is 0; the template id as given; the other fields 0. None when the template
// row does not exist (the record goes back) or the pool is exhausted.
SPower* SPowerRecordCreate(uint32_t serverId, int32_t templateId);
// Gives a record back (nothing for none or without a pool). Callers clear
// the id first.
void SPowerRecordFree(SPower* record);
// Records handed out and not given back.
int32_t SGetPowerRecordLiveCount();

// The next client-made id (never 0). Any thread may draw.
uint32_t SNextLocalPowerId();
// Sets the counter (tests and the pool's creation).
void SSetLocalPowerIdCounter(int32_t next);
