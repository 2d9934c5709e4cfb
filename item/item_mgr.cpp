/*
 * Holds the installed item module and the uses-changed hook in file-local pointers, which start
 * null. The three description queries go through MakeDesc. Each rebuilds one of the manager's
 * scratch items in place and returns a pointer to that item, so the pointer's contents are
 * overwritten by the next query on the same item. Item sounds and uses-left changes are passed on
 * only when their target (the audio device, the hook) is present.
 */
#include "item/item_mgr.h"

#include "core/client_interface.h"
#include "item/item_pool.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/graphic.h"
#include "world/ports.h"

namespace {

SItemMgr* g_itemMgr = nullptr;
SItemUsesChangedHook g_usesChanged = nullptr;

} // namespace

// Clears the process pointer only while it still names this module, so destroying a module that
// was replaced or never installed leaves the current one installed.
SItemMgr::~SItemMgr()
{
    if (g_itemMgr == this)
        g_itemMgr = nullptr;
}

bool SItemMgr::MakeDesc(SItem& item, const SItemKind& kind, bool roll)
{
    // On failure returns false at once and leaves the item as InitFromDesc left it; the caller
    // then hands out null.
    if (!item.InitFromDesc(kind, -1, 0, 1))
        return false;
    if (roll)
        item.RollDescRandoms();
    // Set after the roll, so a description item's bind state is 0 whatever RollDescRandoms wrote.
    item.fields[kItemFldBind] = 0;
    return true;
}

SItem* SItemMgr::GetDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    return MakeDesc(m_descItem, {general, detail, particular, level}, false) ? &m_descItem : nullptr;
}

SItem* SItemMgr::GetDisplyItem(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    // Shares m_descItem with GetDescItem, so a call to either overwrites the item the other
    // returned.
    return MakeDesc(m_descItem, {general, detail, particular, level}, true) ? &m_descItem : nullptr;
}

SItem* SItemMgr::GetPackDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    return MakeDesc(m_packDescItem, {general, detail, particular, level}, false) ? &m_packDescItem : nullptr;
}

void SSetItemMgr(SItemMgr* mgr) { g_itemMgr = mgr; }
SItemMgr* SGetItemMgr() { return g_itemMgr; }

bool SItemSoundsSilencedByMovie()
{
    const SMovieSceneMgr* movie = SGetMovieSceneMgr();
    // The movie editor object is never present in this client, so a movie
    // inside the world scene leaves the sounds on.
    return movie != nullptr && movie->HoldsScreen();
}

void SPlayItemSound(const char* name, bool respectMovie)
{
    IAudio* audio = SGetAudio();
    // A null device is checked first, so with no audio the movie state is never queried.
    if (audio == nullptr || (respectMovie && SItemSoundsSilencedByMovie()))
        return;
    // A null name is played as an empty string.
    audio->PlaySound(name != nullptr ? name : "", 1.0f, 1.0f, 0, 0, -1, 0);
}

void SSetItemUsesChangedHook(SItemUsesChangedHook hook) { g_usesChanged = hook; }

void SNotifyItemUsesChanged(SItem* item, int32_t delta)
{
    if (g_usesChanged == nullptr) {
        // Shared by every call, so SReportPortAbsent gets the same flag each time the hook is
        // missing; the change itself is dropped.
        static bool reported = false;
        SReportPortAbsent("item list (uses left)", &reported);
        return;
    }
    g_usesChanged(item, delta);
}
