#pragma once
#include <cstdint>

#include "item/armorset_monitor.h"
#include "item/item.h"

// Looking at items that are not in the local player's boxes: one item of
// another player (linked in chat, say), another player's whole equipment,
// a team member's figure, and the template item of any kind.
//
// A member of the local player. Viewed items are kept in 32 records so a
// repeated view is answered without asking the server; a record is freed
// 5 s after its last use, or taken over by a newer view when all are in
// use (least recently used first). The equipment of the last equipment
// view is held as items of the item pool. The rest of a viewed player
// (name, figure, attributes) is the view cache's (social/view_utility.h).
//
// Everything runs on the thread that ticks the client core.

// View kinds of the equipment view.
enum : int32_t {
    kItemViewEquip = 0,   // another player's equipment
    kItemViewTeam = 1,    // a team member, argument -3..6
    kItemViewModel = 2,   // a player's look on a model of the user interface
};

class SPlayerItemViewer {
public:
    static constexpr int32_t kRecords = 32;
    static constexpr int32_t kEquipParts = 31;
    // A record is freed this long after its last use.
    static constexpr uint32_t kStaleMs = 5000;

    SPlayerItemViewer();
    // Every record's item is destroyed, its inlaid stones released; the
    // viewed equipment goes back to the pool.
    ~SPlayerItemViewer();
    SPlayerItemViewer(const SPlayerItemViewer&) = delete;
    SPlayerItemViewer& operator=(const SPlayerItemViewer&) = delete;
    // Leaving the game: every record freed, the viewed equipment back in
    // the pool (which may not outlive the game), the monitor cleared.
    void Clear();

    // ---- the scripts' methods

    // One item of a player: the local player's own at once, a cached one
    // at once (stamped again), any other asked of the server ("ViewItem").
    // 1 when a request went out.
    int32_t ReqViewItem(uint32_t playerId, uint32_t itemId);
    // OnItemEvent.RcvItemView with a temporary item of the kind.
    void ReqViewDefItem(int32_t general, int32_t detail, int32_t particular, int32_t level);
    // A player's equipment view of a kind; answered from the view cache
    // while it holds the parts fresh, else asked ("ViewEquip"). 1 when a
    // request went out.
    int32_t ReqViewEquip(uint32_t playerId, int32_t kind, int32_t argument);
    // The same by name ("ViewEquipN"); `number` goes to the server as it is.
    int32_t ReqViewEquipByName(const char* name, uint32_t number, int32_t kind, int32_t argument);
    // The live viewed item of an equipment part 0..30; null otherwise.
    SItem* GetEquipByPart(int32_t part) const;
    // The viewed equipment's state of an armour set; null for an id below
    // 1 or a set the equipment does not touch.
    const SArmorSetState* GetArmorsetState(int32_t setId) const;

    // ---- the item module's messages (lengths include the id byte)

    // 114: uint32 item id at 1, an item update record at 5 (its kind at
    // 6..12). Shorter than 13 bytes: nothing.
    void OnItemView(const uint8_t* message, uint32_t length);
    // 115: the view cache's header and parts, then, with part flag 0x10,
    // equipment entries {int32 part, item update record} to the end.
    void OnEquipView(const uint8_t* message, uint32_t length);

    // The local player's periodic update: frees the records not used for
    // more than 5 s (stamps compared by unsigned difference).
    void DropStaleEntries();

    // ---- for tests and the bindings
    // The number of records in use.
    int32_t CountRecords() const;
    // The item of the record of an item id; null when none holds it.
    SItem* FindRecordItem(uint32_t itemId) const;
    // The items of the item pool the viewer holds: the stones of its
    // records' items, the viewed equipment and its stones.
    int32_t CountPoolItems() const;
    const SArmorsetMonitor& GetMonitor() const { return m_monitor; }

    // Needed parts and NPC slot of a view kind (10, refused, for other
    // kinds and for a team view outside -3..6).
    static int32_t NeededParts(int32_t kind);
    static int32_t NpcSlot(int32_t kind, int32_t argument);

private:
    struct Record {
        uint32_t itemId = 0;   // 0: free
        uint32_t stamp = 0;    // millisecond timer
        SItem item;
    };

    // Frees a record: its item's stones go back to the pool, the item is
    // marked free.
    static void FreeRecord(Record& record);
    Record* FindRecord(uint32_t itemId);
    Record* TakeRecord();
    void ReleaseEquipment();
    // Builds the NPC of the view in its slot from the cache and tells the
    // scripts (kind 0, 1) or switches the look (kind 2).
    void ApplyView(int32_t kind, int32_t argument, uint32_t playerId);

    Record m_aRecords[kRecords];
    int32_t m_aEquip[kEquipParts];
    SArmorsetMonitor m_monitor;
};

// The local player's viewer; null without a local player.
SPlayerItemViewer* SGetMyItemViewer();

class IWorldItemsPort;
// The world objects' way to the viewer (the NPC set's look switches).
IWorldItemsPort* SItemViewerWorldPort();
