#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "config/power_tables.h"
#include "core/client_modules.h"
#include "world/represent/represent_unit.h"

class SPlayerPowerList;
class SPlayerPowerViewer;

// The power module: owns server message 142, hands each sub-message to the
// local player's power collection or power view, answers a few table
// questions for the scripts and holds the winger model the user interface
// shows. Published to the scripts as PowerMgr. Runs on the logic thread.

// ---------------------------------------------------------------- server message 142

inline constexpr uint8_t kMsgPower = 142;
enum : uint8_t {
    kPowerSubSet = 0,          // OnPowerSet
    kPowerSubRemoved = 1,      // OnPowerRemoved
    kPowerSubMoved = 2,        // OnPowerMoved
    kPowerSubFieldSet = 3,     // OnPowerFieldSet
    kPowerSubWingerAttr = 4,   // OnWingerAttrSet
    kPowerSubRoomSize = 5,     // OnRoomSizeSet
    kPowerSubSync = 6,         // OnSync (full state)
    kPowerSubNpcOffer = 7,     // OnNpcCanOfferSet
    kPowerSubExStoreAdd = 8,   // OnExStoreAdd
    kPowerSubExStoreRmv = 9,   // OnExStoreRemove
    kPowerSubEquipView = 10,   // SPlayerPowerViewer::OnEquipView
    kPowerSubCount = 11,
};

// Whole lengths (bytes 0 and 1 included) of the fixed sub-messages; a
// shorter one is rejected whole.
inline constexpr uint32_t kPowerSetLen = 18;
inline constexpr uint32_t kPowerRemovedLen = 6;
inline constexpr uint32_t kPowerMovedLen = 6;
inline constexpr uint32_t kPowerFieldSetLen = 11;
inline constexpr uint32_t kPowerWingerAttrLen = 7;
inline constexpr uint32_t kPowerRoomSizeLen = 4;
inline constexpr uint32_t kPowerNpcOfferLen = 5;
inline constexpr uint32_t kPowerExStoreAddLen = 6;
inline constexpr uint32_t kPowerExStoreRmvLen = 3;
// Full state: 2 (nothing) or 52 + 4e + 15n.
inline constexpr uint32_t kPowerSyncHeadLen = 52;
// Power view: 30 + 15 per entry.
inline constexpr uint32_t kPowerViewHeadLen = 30;
inline constexpr uint32_t kPowerEntryLen = 15;

// The whole length a sub-message needs, read from its own header bytes;
// 0 when the message is too short even for its header or the sub-id is
// above 10. Sub-id 6 of length 2 needs 2.
uint32_t SPowerMsgNeededLength(const uint8_t* data, uint32_t length);

// ---------------------------------------------------------------- client message 22

inline constexpr uint8_t kClientMsgPower = 22;
enum : uint8_t {
    kPowerReqRmv = 1,          // 6: u32 power id
    kPowerReqMove = 2,         // 6: rs, ps, rd, pd bytes (255: any)
    kPowerReqOfferNpc = 3,     // 3: NPC index
    kPowerReqRouseNpc = 4,     // 3: NPC index
    kPowerReqPickUp = 5,       // 3: ex-store index
    kPowerReqSell = 6,         // 3: ex-store index
    kPowerReqDevour = 7,       // 10: u32 first id, u32 second id
    kPowerReqBuy = 8,          // 6: u32 shop row
    kPowerReqUnlockPos = 9,    // 4: room, position
    kPowerReqAllDevour = 10,   // 3 + 4n: n, n x u32 (ascending)
    kPowerReqAllOffer = 11,    // 2
    kPowerReqAllPickUp = 12,   // 2
    kPowerReqAllSell = 13,     // 2
    kPowerReqWingVisible = 14, // 3: visible
    kPowerReqViewEquip = 15,   // 6: u32 player id
};
inline constexpr uint32_t kPowerReqViewEquipLen = 6;

// Sends the power view request for a player (22, 15, u32 id): 1 sent, 0
// not (no connection). SPlayerPowerViewer::ReqViewEquip calls it.
int32_t SSendPowerViewRequest(uint32_t playerId);

// ---------------------------------------------------------------- errors

inline constexpr int32_t kPowerErrorCount = 20;
// System message id of a power error code; 0 for a code outside 0 to 19.
int32_t SGetPowerErrorMsgId(int32_t code);

// ---------------------------------------------------------------- module

// The handler calls, for the local player (slot 0, valid) only, with the
// whole message (bytes 0 and 1 included) once it holds at least the length
// SPowerMsgNeededLength gives, SPlayerPowerList::OnPowerSet (sub-id 0) ...
// OnExStoreRemove (9) and SPlayerPowerViewer::OnEquipView (10), each
// returning false when it rejects the message.
class SPowerMgr : public IClientLogicModule {
public:
    SPowerMgr();
    ~SPowerMgr() override;

    // Publishes the module as the global "PowerMgr" (script type
    // "SPowerMgr"); false without a core or script environment.
    bool Init() override;
    // Message 142 for the local player (slot 0, valid): 1 when a handler
    // took it, 0 when it was ignored (sub-id above 10, no local player) or
    // rejected whole (shorter than its layout needs).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- the scripts' table questions (template = template id)
    const char* GetPowerName(int32_t templateId) const;
    int32_t GetPowerAttrCnt() const { return kPowerAttrCount; }
    // "power_template_attr%d_id" of attribute 0 to 4; -1 when absent.
    int32_t GetPowerAttrType(int32_t templateId, int32_t attrIndex) const;
    // "power_template_attr%d_val" x level as the 32-bit product the display
    // shows: it wraps modulo 2^32 rather than saturating or overflowing. -1
    // for an attribute index outside 0 to 4; a template without a row reads
    // the value -1.
    int32_t GetPowerAttrValue(int32_t templateId, int32_t attrIndex, int32_t level = 1) const;
    const char* GetPowerEffect(int32_t templateId) const;
    int32_t GetPowerQuality(int32_t templateId) const;
    int32_t GetPowerPrice(int32_t templateId) const;
    int32_t GetPowerType(int32_t templateId) const;
    // One attribute among 0 to 3: its display name; several: the template's
    // attribute description; none: "".
    std::string GetPowerUserDesc(int32_t templateId) const;
    // "power_soar_phase" of a grade section (1 to 3).
    int32_t GetSoarPhase(int32_t grade) const;
    // "power_template_original_exp" x (2^L - 1) for 1 <= L <=
    // "power_common_max_lv"; -1 otherwise. 64-bit and defined for any
    // configured level: the result saturates instead of shifting 31 or more.
    int64_t GetMaxExpByLv(int32_t templateId, int32_t level) const;
    // Rebuilds the user interface's winger model from "powermodel_modelres"
    // of model m.
    void ReCreateGlobalWingerRp(int32_t modelId);
    // The winger unit's graphics handle; 4294967295 when it has none.
    uint32_t GetGlobalWingerRp() const;
    const char* GetWingerMiniImage(int32_t modelId) const;
    // The template's function flags AND mask.
    uint32_t CanPowerExcFunc(int32_t templateId, int32_t mask) const;
    int32_t GetPowerShopTotalCnt() const;
    int32_t GetPowerTempIDByIdxInShop(int32_t shopIndex) const;
    const char* GetPowerDescByIdxInShop(int32_t shopIndex) const;
    int32_t GetPowerPriceByIdxInShop(int32_t shopIndex) const;
    // "power_wing_model" / "power_active_score_limit" of a grade section.
    int32_t GetOriginalModelID(int32_t grade) const;
    int32_t GetPowerDevourExp(int32_t templateId) const;
    int32_t GetPowerScoreLimit(int32_t grade) const;

    SMeshUnit& GetWingerUnit() { return m_winger; }

private:
    SMeshUnit m_winger;
};

// The slot's factory.
std::unique_ptr<IClientLogicModule> SMakePowerMgr();
