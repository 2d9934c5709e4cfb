#pragma once
#include <cstdint>

#include "config/item_templates.h"
#include "item/item.h"

// The item module. This far it holds the three scratch items the
// descriptions are built in and the description queries the item object
// needs; its messages, its publishing to the scripts and the rest of its
// queries come with the module's own work.
//
// The scratch items are re-initialised by every description query and stay
// valid until the next one of the same kind.
class SItemMgr {
public:
    SItemMgr() = default;
    ~SItemMgr();
    SItemMgr(const SItemMgr&) = delete;
    SItemMgr& operator=(const SItemMgr&) = delete;

    // The description item of a kind record (bind state 0); null when the
    // kind has no template.
    SItem* GetDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level);
    // As GetDescItem, with the random roll, batches and skill a shown item
    // gets (SItem::RollDescRandoms).
    SItem* GetDisplyItem(int32_t general, int32_t detail, int32_t particular, int32_t level);
    // The same on the pack description item (the content of repackaged
    // items).
    SItem* GetPackDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level);

    // The scratch items themselves.
    SItem& DescItem() { return m_descItem; }
    SItem& PackDescItem() { return m_packDescItem; }

private:
    // Makes a scratch item a description of the kind; false without
    // template.
    static bool MakeDesc(SItem& item, const SItemKind& kind, bool roll);

    SItem m_descItem;
    SItem m_packDescItem;
    // Constructed and destroyed with the module; nothing fills it yet.
    SItem m_spareItem;
};

// The process's item module: set by whoever owns it (the module container
// once the module is registered; the client wiring until then). Null
// uninstalls.
void SSetItemMgr(SItemMgr* mgr);
SItemMgr* SGetItemMgr();

// Whether a cut-scene movie holds the screen for the item sounds: the movie
// manager's scene exists and the movie plays in a scene of its own (or the
// movie editor is present, which this client never is).
bool SItemSoundsSilencedByMovie();
// Plays a named item sound once at full volume through the audio device
// (nothing without one); with `respectMovie` nothing while a movie holds the
// screen.
void SPlayItemSound(const char* name, bool respectMovie);

// The local player's item list follows the uses left of its items (the
// free-move uses): the item tells it of every change through this hook,
// which the item list installs. Without it the change is reported absent
// once.
using SItemUsesChangedHook = void (*)(SItem* item, int32_t delta);
void SSetItemUsesChangedHook(SItemUsesChangedHook hook);
void SNotifyItemUsesChanged(SItem* item, int32_t delta);
