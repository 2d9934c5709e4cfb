/*
 * Runs the item module. The live instance is kept in a process-wide pointer that construction
 * sets. Init publishes it to scripts as ItemMgr, and each server message is passed to a member
 * handler that the message's first byte picks from a fixed table. Description queries reuse two
 * scratch items that are re-initialised on every call, so a returned pointer keeps its address but
 * its contents are replaced by the next query on the same scratch item. Free functions route item
 * sounds, the uses-left hook, the global representation rebuild and the maps' display items
 * through whichever module is installed.
 */
#include "item/item_mgr.h"

#include "config/item_settings.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "map/map_world.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/graphic.h"
#include "world/ports.h"
#include "world/represent/represent_unit.h"

namespace {

// Written by every constructed module and by SSetItemMgr, so the last writer wins; null means no
// module is installed.
SItemMgr* g_itemMgr = nullptr;
SItemUsesChangedHook g_usesChanged = nullptr;

} // namespace

// Construction alone installs the module globally, before Init publishes it to the scripts.
SItemMgr::SItemMgr() : m_preview(std::make_unique<SMeshUnit>()) { g_itemMgr = this; }

SItemMgr::~SItemMgr()
{
    if (m_preview)
        m_preview->Release();
    // Cleared only while this module is still the installed one, so destroying an older instance
    // leaves a newer or test-installed module in place.
    if (g_itemMgr == this)
        g_itemMgr = nullptr;
}

std::unique_ptr<IClientLogicModule> SMakeItemMgr() { return std::make_unique<SItemMgr>(); }

bool SItemMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("ItemMgr", this, "SItemMgr");
}

// 104 .. 123 in order: every message of the item module has its handler.
const SItemMgr::Handler SItemMgr::kHandlers[kItemMsgHandlerCount] = {
    &SItemMgr::OnItemAdd,   &SItemMgr::OnItemField,  &SItemMgr::OnItemDelete,  &SItemMgr::OnClearPlace,
    &SItemMgr::OnItemMove,  &SItemMgr::OnResetAttr,  &SItemMgr::OnReplaceAttr, &SItemMgr::OnSaleStall,
    &SItemMgr::OnMoney,     &SItemMgr::OnBindMoney,  &SItemMgr::OnItemView,    &SItemMgr::OnEquipView,
    &SItemMgr::OnItemSlots, &SItemMgr::OnShopOpen,   &SItemMgr::OnShopRow,     &SItemMgr::OnSuits,
    &SItemMgr::OnTreasureLinks, &SItemMgr::OnWelfareItems, &SItemMgr::OnSecretItems, &SItemMgr::OnCoolDown,
};

int SItemMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Anything outside 104..123 is answered 0 without touching the table, which keeps the index
    // below within 0..19.
    if (data == nullptr || length == 0 || data[0] < kMsgItemFirst || data[0] > kMsgItemLast)
        return 0;
    // The first byte minus 104 indexes the table; for example message 116 gives entry 12,
    // OnItemSlots.
    const Handler handler = kHandlers[data[0] - kMsgItemFirst];
    return handler != nullptr ? (this->*handler)(data, length) : 0;
}

bool SItemMgr::MakeDesc(SItem& item, const SItemKind& kind, bool roll)
{
    if (!item.InitFromDesc(kind, -1, 0, 1))
        return false;
    if (roll)
        item.RollDescRandoms();
    // The bind state is zeroed after InitFromDesc and any roll, so a description item always
    // reports bind state 0.
    item.fields[kItemFldBind] = 0;
    return true;
}

SItem* SItemMgr::GetDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    // GetDescItem and GetDisplyItem both refill m_descItem, so a pointer kept from either sees the
    // other's next call.
    return MakeDesc(m_descItem, {general, detail, particular, level}, false) ? &m_descItem : nullptr;
}

SItem* SItemMgr::GetDisplyItem(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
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
    if (audio == nullptr || (respectMovie && SItemSoundsSilencedByMovie()))
        return;
    // A null name is played as the empty name rather than passed on.
    audio->PlaySound(name != nullptr ? name : "", 1.0f, 1.0f, 0, 0, -1, 0);
}

void SPlayItemSoundKey(int32_t key) { SPlayItemSound(SItemCfgStr(kItemCfgStrVar, key), true); }

void SSetItemUsesChangedHook(SItemUsesChangedHook hook) { g_usesChanged = hook; }

void SNotifyItemUsesChanged(SItem* item, int32_t delta)
{
    if (g_usesChanged == nullptr) {
        // The function-local flag is shared by every call, so a missing hook is reported once for
        // the process, not on every change.
        static bool reported = false;
        SReportPortAbsent("item list (uses left)", &reported);
        return;
    }
    g_usesChanged(item, delta);
}

void SRecreateGlobalItemRp(SItem* item)
{
    // Without an installed module the request is dropped silently.
    if (SItemMgr* mgr = SGetItemMgr())
        mgr->ReCreateGlobalItemRp(item);
}

namespace {

// The maps' reward lists show the item module's display items.
class MapItemsAnswers final : public IMapItems {
public:
    SItem* GetDisplyItem(int32_t general, int32_t detail, int32_t particular, int32_t level) override
    {
        SItemMgr* mgr = SGetItemMgr();
        // Without a module the map gets null, the same answer as a kind with no template.
        return mgr != nullptr ? mgr->GetDisplyItem(general, detail, particular, level) : nullptr;
    }
    void SetColor(SItem* item, int32_t colour) override
    {
        if (item != nullptr)
            item->SetColor(colour);
    }
    void SetUIParam(SItem* item, int32_t value) override
    {
        if (item != nullptr)
            item->uiParam = value;
    }
};

MapItemsAnswers g_mapItems;

} // namespace

IMapItems* SItemMgrMapItems() { return &g_mapItems; }
