/*
 * Keeps the client's ground objects: records in the g_Objs pool, an id-to-index map, their place
 * in the current map's grid, and their models, effects and script events. Messages 124 and 125
 * arrive through OnMessage. An add builds and places the record, loads its template model, and
 * then leaves it lying, hides it with its carrying owner, or starts a drop flight from the owner.
 * A removal destroys the object, unless the local player picked it; then a pick motion plays and
 * the record lives on until its shortened lifetime runs out. Two scheduler steps, registered in
 * Init, land drops, finish picks and count lifetimes down.
 */
#include "world/obj/obj_set.h"

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_set.h"
#include "map/map_world.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// The live set, used by the motion-end callback and SGetObjSet; the constructor sets it and only
// that same set's destructor clears it.
SObjSet* g_objSet = nullptr;
// When SSetObjCfgLookup has set this, every table and ini lookup in this file goes through it
// instead of SGetCfgByName.
SObjCfgLookup g_cfgLookup = nullptr;

// Scheduler groups of the two steps.
constexpr int32_t kAnimGroup = 4;      // 100 ms
// Lifetimes count in ticks of this group, so a lifetime of 30 lasts about 30 seconds.
constexpr int32_t kLifetimeGroup = 8;  // 1,000 ms

// OnMessage turns these two type bytes into handler slots 0 and 1 by subtraction.
constexpr uint8_t kMsgAddObj = 124;
constexpr uint8_t kMsgRemoveObj = 125;
// Message 124: the fixed part before the name, and the name's room.
constexpr uint32_t kAddFixedLen = 25;
// The name takes at most this many bytes after the fixed part; any further bytes are ignored.
constexpr uint32_t kNameSize = 32;
// Message 125 has a type byte, a 32-bit id, a reason byte and a 32-bit picker id, 10 bytes in all.
constexpr uint32_t kRemoveLen = 10;
constexpr int32_t kReasonPicked = 4;
// Low nibble of byte 24: only this mode, with a living owner, hides the object in the owner's
// carried list.
constexpr int32_t kModeCarried = 3;

// Model set-up of the body and the flight.
constexpr int32_t kOwnerKindObj = 2;
constexpr int32_t kBodyPickMask = 8;
constexpr int32_t kMeshResource = 1;
constexpr int32_t kLayerBoth = 2;
// The drop flight and the pick motion.
constexpr int32_t kFlightRaise = 48;
constexpr uint32_t kFlightReleaseMs = 300;
constexpr uint32_t kPickReleaseMs = 300;
// Squared, so a drop counts as landed once its scene node is within 100 units of the target.
constexpr int64_t kLandedDistSq = 10000;

// Kind mask bits of FindNearestObj for types 1, 2 and 3.
constexpr uint32_t kMaskType1 = 2;
// Types other than 1, 2 and 3 pass any mask.
constexpr uint32_t kMaskType2 = 1;
constexpr uint32_t kMaskType3 = 4;

// Scheduler callbacks; the context is the set that Init passed to Register.
void OnAnimTick(void* context) { static_cast<SObjSet*>(context)->TickAnimations(); }
void OnLifetimeTick(void* context) { static_cast<SObjSet*>(context)->TickLifetimes(); }

// The graphics library calls this when a pick motion ends. It carries only the id, so it reaches
// the set through the global.
void OnPickMotionEnded(uint32_t id)
{
    if (g_objSet != nullptr)
        g_objSet->OnPickMotionEnd(id);
}

ILogicCfg* LookupCfg(const char* name)
{
    return g_cfgLookup != nullptr ? g_cfgLookup(name) : SGetCfgByName(name);
}

// The columns of the template table are found by name, so a file that
// lacks one reads as "none" for it.
int32_t ColumnOf(ILogicCfg* table, const char* name)
{
    // Only tab tables carry a schema; any other config kind gives -1.
    auto* tab = dynamic_cast<STabConfigHelper*>(table);
    if (tab == nullptr || tab->GetSchema() == nullptr)
        return -1;
    const auto& columns = tab->GetSchema()->columns;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Null when the object has no template or its row is past the end, e.g. row 40 of a 40-row table.
ILogicCfg* TemplateTable(const SObj& obj)
{
    if (obj.templateRow < 0)
        return nullptr;
    ILogicCfg* table = LookupCfg("obj");
    return table != nullptr && obj.templateRow < SCfgGetRowCount(table) ? table : nullptr;
}

// A missing table or column gives the empty string, so callers test Empty rather than null.
const char* TemplateStr(const SObj& obj, const char* column)
{
    ILogicCfg* table = TemplateTable(obj);
    const int32_t col = ColumnOf(table, column);
    if (table == nullptr || col < 0)
        return "";
    const char* text = SCfgGetStr(col, table, obj.templateRow);
    return text != nullptr ? text : "";
}

// A missing table or column gives -1, which OnAdd treats as no lifetime.
int32_t TemplateInt(const SObj& obj, const char* column)
{
    ILogicCfg* table = TemplateTable(obj);
    const int32_t col = ColumnOf(table, column);
    return table != nullptr && col >= 0 ? SCfgGetInt(col, table, obj.templateRow) : -1;
}

// The colour effect of a colour: the key at that position of "ItemStrVar".
const char* ColorEffect(int32_t color)
{
    // The colour picks a key of section ItemStrVar by position, e.g. colour 2 picks the third key,
    // which must be a string key.
    auto* ini = dynamic_cast<SIniConfigHelper*>(LookupCfg("ItemCfg"));
    if (ini == nullptr || ini->GetSections() == nullptr)
        return "";
    const auto& sections = *ini->GetSections();
    for (size_t s = 0; s < sections.size(); ++s) {
        if (sections[s].name != "ItemStrVar")
            continue;
        if (color < 0 || static_cast<size_t>(color) >= sections[s].keys.size() ||
            sections[s].keys[static_cast<size_t>(color)].type != kCfgColStr)
            return "";
        const char* text = SIniCfgGetStr(ini, static_cast<int32_t>(s), color);
        return text != nullptr ? text : "";
    }
    return "";
}

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

// Empty names, such as those from a template without the sound column, play nothing.
void PlaySoundOnce(const char* name)
{
    if (IAudio* audio = SGetAudio(); audio != nullptr && !Empty(name))
        audio->PlaySound(name, 1.0f, 1.0f, 0, 0, -1, 0);
}

void RaiseWithObj(const char* table, const char* name, SObj& obj)
{
    SRaiseLuaEvent(table, name, {SLuaUserArg{&obj, "SObj"}});
}

SMap* CurrentMap()
{
    SMapSet* maps = SGetMapSet();
    return maps != nullptr ? maps->GetCurMap() : nullptr;
}

// A slot counts as loaded only when its map has a nonzero MapId.
bool IsLoadedMapSlot(int32_t slot)
{
    const SMap* map = SGetMapInSlot(slot);
    return map != nullptr && map->MapId != 0;
}

int64_t DistSq(const SPoint3& a, const SPoint3& b)
{
    // Widened to 64 bits so that squared differences of int32 coordinates cannot overflow.
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y, dz = int64_t{a.z} - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void CopyName(char* out, size_t size, const uint8_t* from, size_t available)
{
    // At most size bytes are copied and the last byte is forced to zero, so a name that fills the
    // buffer loses its last byte.
    const size_t n = std::min(size, available);
    std::memset(out, 0, size);
    std::memcpy(out, from, n);
    out[size - 1] = '\0';
}

// Both models faded out and let go, the effect let go.
void ReleaseRepresent(SObj& obj)
{
    for (SMeshUnit* mesh : {&obj.body, &obj.flight}) {
        mesh->SetAlpha(2);
        mesh->Release();
    }
    obj.effect.Release();
}

// The pick motion ended, or the library never reports it (no model).
void EnterPicked(SObj& obj)
{
    // The flight model plays its stand loop, and pickTime starts the 300 ms wait that
    // TickAnimations keeps before it releases the body.
    obj.state = kObjPicked;
    obj.flight.PlayAnimation("fightstand", 1, 1, 1.0f, kLayerBoth, 0, 0, 0);
    obj.pickTime = plat::TickCount();
    // Without a revive animation the body stays until a later tick finds one; with it, the body
    // goes now and the wait is skipped.
    if (!obj.body.HasAnimation("revive"))
        return;
    obj.body.SetAlpha(2);
    obj.body.Release();
    obj.state = kObjPickedReleased;
}

} // namespace

// ---------------------------------------------------------------- the record

void SObj::SetPosition(int32_t x, int32_t y, int32_t z)
{
    // Only the body follows, and it keeps its heading.
    pos = SPoint3{x, y, z};
    body.SetPosition(x, y, z, body.m_nHeading);
}

SPoint3 SObj::GetScenePosition() const
{
    // A failed node query gives (-1,-1,-1), and TickAnimations measures from it like any other
    // point.
    SPoint3 at{-1, -1, -1};
    // The node query does not change the unit; it only asks the library.
    if (const_cast<SMeshUnit&>(body).GetNodePosition(&at.x, &at.y, &at.z) == 0)
        at = SPoint3{-1, -1, -1};
    return at;
}

void SObj::CastEF(const char* effectName)
{
    // Zero-filled and cut to one byte less than the buffer. TickAnimations attaches this name when
    // a drop lands, and a null name leaves it empty.
    std::memset(landingEffect, 0, sizeof landingEffect);
    if (effectName != nullptr)
        std::strncpy(landingEffect, effectName, sizeof landingEffect - 1);
}

SObj* SGetObj(int32_t index) { return g_Objs.Get<SObj>(index); }

int SCreateObjPool(int32_t capacity) { return g_Objs.Create<SObj>(capacity); }

void SSetObjCfgLookup(SObjCfgLookup lookup) { g_cfgLookup = lookup; }

// ---------------------------------------------------------------- module

SObjSet::SObjSet() { g_objSet = this; }

SObjSet::~SObjSet()
{
    // Only the set still registered clears the global, so destroying an older set leaves a newer
    // one reachable.
    if (g_objSet == this)
        g_objSet = nullptr;
}

bool SObjSet::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return false;
    // Both registrations are tried even if the first fails, and Init succeeds only when each
    // returns 1.
    const bool lifetimes = core->GetScheduler().Register(kLifetimeGroup, OnLifetimeTick, this) == 1;
    const bool animations = core->GetScheduler().Register(kAnimGroup, OnAnimTick, this) == 1;
    return lifetimes && animations;
}

void SObjSet::Shutdown() {}
void SObjSet::Reset() {}

int SObjSet::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return 0;
    using Handler = void (SObjSet::*)(const uint8_t*, uint32_t);
    static constexpr Handler kHandlers[2] = {&SObjSet::OnAdd, &SObjSet::OnRemove};
    // Unsigned subtraction maps 124 to 0 and 125 to 1. Any other byte, lower ones included, wraps
    // to 2 or more and is refused with 0.
    const uint32_t slot = static_cast<uint32_t>(data[0]) - kMsgAddObj;
    if (slot >= 2)
        return 0;
    (this->*kHandlers[slot])(data, length);
    return 1;
}

int32_t SObjSet::FindObjIndex(uint32_t id) const
{
    // Gives -1 for an id not in the set, and callers pass that straight to SGetObj.
    auto it = m_ids.find(id);
    return it != m_ids.end() ? it->second : -1;
}

int32_t SObjSet::FindNearestObj(const SPoint3& pos, uint32_t kindMask) const
{
    int32_t best = -1;
    int64_t bestDist = 0;
    for (const auto& [id, index] : m_ids) {
        const SObj* obj = SGetObj(index);
        // Objects whose pick has started are never offered.
        if (obj == nullptr || obj->pickStarted != 0)
            continue;
        // With mask 3, types 1 and 2 pass and type 3 is skipped.
        if ((obj->type == 1 && (kindMask & kMaskType1) == 0) || (obj->type == 2 && (kindMask & kMaskType2) == 0) ||
            (obj->type == 3 && (kindMask & kMaskType3) == 0))
            continue;
        const int64_t d = DistSq(pos, obj->pos);
        // Strictly smaller: on a tie the first in id order stays.
        if (best == -1 || d < bestDist) {
            best = index;
            bestDist = d;
        }
    }
    return best;
}

void SObjSet::RemoveObj(int32_t index)
{
    SObj* obj = SGetObj(index);
    if (obj == nullptr)
        return;
    if (SMap* map = SGetMapInSlot(obj->mapSlot))
        map->RemoveObj(index);
    auto it = m_ids.find(obj->id);
    // The entry goes only if it still points at this index, so a stale record whose id now maps to
    // a newer object leaves that mapping alone. The pool slot is freed by DestroyObj, not here.
    if (it != m_ids.end() && it->second == index)
        m_ids.erase(it);
}

void SObjSet::DestroyObj(int32_t index)
{
    SObj* obj = SGetObj(index);
    if (obj == nullptr)
        return;
    // Kept for the focus check below, since the record's id is zeroed before it.
    const uint32_t id = obj->id;
    RemoveObj(index);
    // Scripts get ObjRmv after the object has left the grid and the id map, but while its models
    // still exist.
    RaiseWithObj("OnRepresentEvent", "ObjRmv", *obj);
    ReleaseRepresent(*obj);
    obj->id = 0;
    obj->index = -1;
    g_Objs.DeleteIndex(index);
    IMapCellObjects& cells = SGetMapCellObjects();
    // If the cell view had focused this object, focus moves to the nearest one left.
    if (id != 0 && static_cast<uint32_t>(cells.FocusedObjId()) == id)
        cells.FocusNearestObj();
}

void SObjSet::RemoveAll()
{
    // Each DestroyObj erases the first entry, which moves the loop on.
    while (!m_ids.empty())
        DestroyObj(m_ids.begin()->second);
}

// ---------------------------------------------------------------- message 124

void SObjSet::OnAdd(const uint8_t* data, uint32_t length)
{
    // The fixed part must be there whole; the name may be cut short.
    if (length < kAddFixedLen)
        return;
    // Layout: byte 0 type, 1-4 id, 5-6 signed template id, 7-10 owner id, 11-22 x, y and z, 23
    // colour, 24 type and mode.
    const uint32_t id = LoadLe32(data + 1);
    const int32_t templateId = static_cast<int16_t>(LoadLe16(data + 5));
    const uint32_t ownerId = LoadLe32(data + 7);
    const SPoint3 at{static_cast<int32_t>(LoadLe32(data + 11)), static_cast<int32_t>(LoadLe32(data + 15)),
                     static_cast<int32_t>(LoadLe32(data + 19))};
    const int32_t color = data[23];
    // E.g. byte 24 = 0x13 gives type 1 and mode 3.
    const int32_t type = data[24] >> 4;
    const int32_t mode = data[24] & 0x0F;

    // A second add for an id in the set replaces the object: the old one
    // must leave the grid and the pool, or its record would never return.
    if (const int32_t old = FindObjIndex(id); old != -1)
        DestroyObj(old);

    SObj* obj = g_Objs.New<SObj>();
    if (obj == nullptr)
        return;
    const int32_t index = g_Objs.IndexOf(obj);
    obj->index = index;
    obj->templateId = templateId;
    // Template ids count from 1: id 5 reads row 4, and 0 or a negative id means no template.
    obj->templateRow = templateId > 0 ? templateId - 1 : -1;
    int32_t lifetime = TemplateInt(*obj, "obj_attr_lifetime");
    // A missing column (-1) or a zero takes the default, and the result is capped at
    // kObjMaxLifetime.
    if (lifetime < 1)
        lifetime = kObjDefaultLifetime;
    obj->lifetime = std::min(lifetime, kObjMaxLifetime);
    obj->state = kObjLying;
    // Only bytes that are present are read: with a length of 30, five name bytes are copied.
    CopyName(obj->name, sizeof obj->name, data + kAddFixedLen, std::min(length - kAddFixedLen, kNameSize));
    obj->type = type;
    obj->color = color;
    obj->id = id;

    SMap* map = CurrentMap();
    // On failure the map is still told to remove the index and the pool slot is freed, so the id
    // never enters m_ids.
    if (map == nullptr || !map->AddObj(index, at)) {
        if (map != nullptr)
            map->RemoveObj(index);
        obj->index = -1;
        g_Objs.DeleteIndex(index);
        return;
    }
    // Registered only after placement succeeds; any earlier object with this id was destroyed
    // above.
    m_ids[id] = index;

    if (const char* represent = TemplateStr(*obj, "obj_attr_represent"); !Empty(represent)) {
        // The body names this object, kind 2 and pool index, as its owner, with pick mask 8.
        const int32_t owner[2] = {kOwnerKindObj, index};
        obj->body.Create(owner, kBodyPickMask, kMeshResource);
        obj->body.LoadResource(represent);
        obj->body.SetPosition(obj->pos.x, obj->pos.y, obj->pos.z, 0);
        obj->body.PlayAnimation("stand", 0, -1, 1.0f, kLayerBoth, 0, 0, 0);
        // Only type 1 gets the colour effect from ColorEffect.
        if (obj->type == 1) {
            const SEffectAttachInfo info;
            SCreateAttachedEffect(&info, &obj->body, 0, ColorEffect(color), 1);
        }
    }
    RaiseWithObj("OnRepresentEvent", "ObjAdd", *obj);

    SNpcSet* npcs = SGetNpcSet();
    SNpc* owner = npcs != nullptr ? npcs->FindNpcByID(ownerId) : nullptr;
    // Without a known owner the object just lies where the message put it.
    if (owner == nullptr)
        return;
    // A dead owner, or any mode but 3, sends the object flying from the owner to the spot.
    if (owner->IsDead() || mode != kModeCarried) {
        StartDropFlight(*obj, *owner, at);
        return;
    }
    // Hidden while carried; DropCarried shows it again.
    obj->body.SetVisible(0, 0);
    owner->AddCarriedObj(static_cast<int32_t>(id));
}

void SObjSet::StartDropFlight(SObj& obj, const SNpc& owner, const SPoint3& target)
{
    SPoint3 start = owner.m_pos;
    // Starts at half the owner's figure height: owner z 100 with height 180 gives a start z of
    // 190.
    start.z = static_cast<int32_t>(int64_t{start.z} + owner.GetFigureHeight() / 2);
    obj.body.SetPosition(start.x, start.y, start.z, obj.body.m_nHeading);
    // On a slot that is not loaded, the body only moves to the start. Flight, sound and state
    // change are skipped, so the object stays lying.
    if (!IsLoadedMapSlot(obj.mapSlot))
        return;
    if (const char* show = TemplateStr(obj, "obj_attr_showef"); !Empty(show)) {
        // The flight model comes only from obj_attr_showef; without it, only the body moves.
        obj.flight.Create(nullptr, 0, kMeshResource);
        obj.flight.LoadResource(show);
        obj.flight.SetPosition(start.x, start.y, start.z, 0);
        obj.flight.PlayAnimation("revive", 0, 1, 1.0f, kLayerBoth, 0, 0, 0);
    }
    obj.body.PlayAnimation("revive", 0, -1, 1.0f, kLayerBoth, 0, 0, 0);
    PlaySoundOnce(TemplateStr(obj, "obj_attr_dropsound"));
    if (IGraphic* graphic = SGetGraphic()) {
        SObjectMotion body;
        const int32_t bodyValues[11] = {-1, 1, target.x, target.y, target.z, 1, 800, 1000, 0, 3600, 1};
        std::memcpy(body.values, bodyValues, sizeof bodyValues);
        body.count = 11;
        if (obj.body.m_nHandle != -1)
            graphic->SetObjectMotion(obj.body.m_nHandle, 1, body);
        SObjectMotion flight;
        const int32_t flightValues[11] = {-1, 1, start.x, start.y, static_cast<int32_t>(int64_t{target.z} + kFlightRaise),
                                          1, 800, 1000, 0, 960, 1};
        std::memcpy(flight.values, flightValues, sizeof flightValues);
        flight.count = 11;
        if (obj.flight.m_nHandle != -1)
            graphic->SetObjectMotion(obj.flight.m_nHandle, 1, flight);
    }
    // From here pos is the landing point, which TickAnimations compares with the body's scene
    // node.
    obj.pos = target;
    obj.state = kObjDropping;
    obj.dropTime = plat::TickCount();
    SRaiseLuaEvent("OnPlayerEvent", "OnCanPick");
}

// ---------------------------------------------------------------- message 125

void SObjSet::OnRemove(const uint8_t* data, uint32_t length)
{
    if (length < kRemoveLen)
        return;
    const uint32_t id = LoadLe32(data + 1);
    // Layout: byte 0 type, 1-4 id, 5 reason, 6-9 picker id.
    const int32_t reason = data[5];
    const uint32_t picker = LoadLe32(data + 6);
    const int32_t index = FindObjIndex(id);
    SObj* obj = SGetObj(index);
    if (obj == nullptr)
        return;
    SPlayer* me = SGetMe();
    // Only a pick by the local player keeps the record and animates it; every other removal
    // destroys it at once.
    if (reason == kReasonPicked && SGetMyNpc() != nullptr && me != nullptr && me->Id == picker) {
        // A repeated pick message replays the animation but does not reset the shortened lifetime.
        if (obj->pickStarted == 0) {
            obj->lifetime = kObjPickLifetime;
            obj->pickStarted = 1;
        }
        // The record stays in the set until TickLifetimes runs its lifetime out.
        RunPickAnimation(*obj);
        if (obj->type == 1)
            SRaiseLuaEvent("OnPlayerEvent", "OnPickUp");
        return;
    }
    DestroyObj(index);
}

void SObjSet::RunPickAnimation(SObj& obj)
{
    obj.body.PlayAnimation("deathex", 0, -1, 1.0f, kLayerBoth, 0, 0, 0);
    const SEffectAttachInfo info;
    SPlayOneShotEffect(TemplateStr(obj, "obj_attr_destroyef"), &info, obj.pos.x, obj.pos.y, obj.pos.z, 0, 0);
    PlaySoundOnce(TemplateStr(obj, "obj_attr_picksound"));

    SObjectMotion motion;
    // Default motion values; the script may replace the first three.
    const int32_t start[4] = {0, 0, 1000, 100};
    std::memcpy(motion.values, start, sizeof start);
    motion.count = 4;
    if (IScriptEnv* env = SGetScriptEnv(); env != nullptr && env->GetLuaState() != nullptr) {
        SScriptCall call(env, "OnRepresentEvent", "ObjTryMove");
        env->PushUInt(obj.id);
        env->PushInt(obj.type);
        if (call.Call()) {
            // At most three results are read, and a result that is neither int nor bool leaves its
            // default.
            for (int k = 0; k < 3 && k < call.GetResultCount(); ++k) {
                int32_t value = 0;
                if (env->ToIntOrBool(call.GetFuncIndex() + k, &value))
                    motion.values[k] = value;
            }
        }
    }
    // Scripts get ObjRmv now, and again from DestroyObj when the lifetime ends.
    RaiseWithObj("OnRepresentEvent", "ObjRmv", obj);
    IGraphic* graphic = SGetGraphic();
    // Without graphics or a body model no end callback is set, so EnterPicked is never reached and
    // the state stays as it is until the lifetime ends.
    if (graphic != nullptr && obj.body.m_nHandle != -1) {
        motion.onEnd = OnPickMotionEnded;
        motion.id = obj.id;
        graphic->SetObjectMotion(obj.body.m_nHandle, 3, motion);
    }
}

void SObjSet::OnPickMotionEnd(uint32_t id)
{
    // Found by id, so an object already destroyed gives index -1 rather than a slot reused by
    // another record.
    if (SObj* obj = SGetObj(FindObjIndex(id)))
        EnterPicked(*obj);
}

// ---------------------------------------------------------------- steps

void SObjSet::TickAnimations()
{
    const uint32_t now = plat::TickCount();
    for (const auto& [id, index] : m_ids) {
        SObj* obj = SGetObj(index);
        if (obj == nullptr)
            continue;
        // The flight model goes 300 ms after the drop once it has a revive animation, and dropTime
        // 0 marks it done.
        if (obj->dropTime != 0 && plat::TicksSince(now, obj->dropTime) > kFlightReleaseMs &&
            obj->flight.HasAnimation("revive")) {
            obj->flight.Release();
            obj->dropTime = 0;
        }
        if (obj->state == kObjDropping) {
            // Landed when the node is under 100 units from pos, e.g. 60 units away gives 3600 <
            // 10000.
            if (DistSq(obj->GetScenePosition(), obj->pos) < kLandedDistSq) {
                obj->body.PlayAnimation("stand", 0, -1, 1.0f, kLayerBoth, 0, 0, 0);
                const SEffectAttachInfo info;
                SCreateAttachedEffect(&info, &obj->body, 0, obj->landingEffect, 1);
                obj->state = kObjLying;
            }
        } else if (obj->state == kObjPicked) {
            // The 300 ms wait is timed once; zeroing pickTime lets later ticks go straight to the
            // release test.
            if (obj->pickTime != 0) {
                if (plat::TicksSince(now, obj->pickTime) < kPickReleaseMs)
                    continue;
                obj->pickTime = 0;
            }
            if (!obj->body.HasAnimation("revive"))
                continue;
            obj->body.SetAlpha(2);
            obj->body.Release();
            obj->state = kObjPickedReleased;
        }
    }
}

void SObjSet::TickLifetimes()
{
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        const int32_t index = it->second;
        ++it;  // the removal below erases the current entry
        SObj* obj = SGetObj(index);
        // Each tick takes one from the lifetime and the object goes when it falls below 1, so a
        // lifetime of 3 is destroyed on the third tick.
        if (obj != nullptr && --obj->lifetime < 1)
            DestroyObj(index);
    }
}

void SObjSet::DropCarried(uint32_t id, const SPoint3& at)
{
    SObj* obj = SGetObj(FindObjIndex(id));
    if (obj == nullptr)
        return;
    // The heading is kept. The graphics object is made visible and active, and the flag is set
    // even without graphics.
    obj->body.SetPosition(at.x, at.y, at.z, obj->body.m_nHeading);
    if (IGraphic* graphic = SGetGraphic(); graphic != nullptr && obj->body.m_nHandle != -1) {
        graphic->SetObjectVisible(obj->body.m_nHandle, 1, 0);
        graphic->SetObjectActive(obj->body.m_nHandle, 1);
    }
    obj->body.m_bVisible = 1;
}

namespace {

// The map's view of the pool: through these calls the map stores slot, cell and position in the
// records, and reads -1 for an index with no record.
class SObjPlacement final : public IMapPlacedObjects {
public:
    int32_t GetMapSlot(int32_t index) override
    {
        const SObj* obj = SGetObj(index);
        return obj != nullptr ? obj->mapSlot : -1;
    }
    void SetMapSlot(int32_t index, int32_t slot) override
    {
        if (SObj* obj = SGetObj(index))
            obj->mapSlot = slot;
    }
    int32_t GetCellIndex(int32_t index) override
    {
        const SObj* obj = SGetObj(index);
        return obj != nullptr ? obj->cell : -1;
    }
    void SetCellIndex(int32_t index, int32_t cell) override
    {
        if (SObj* obj = SGetObj(index))
            obj->cell = cell;
    }
    void SetPosition(int32_t index, const SPoint3& pos) override
    {
        // Going through SObj::SetPosition moves the body model along with the record.
        if (SObj* obj = SGetObj(index))
            obj->SetPosition(pos.x, pos.y, pos.z);
    }
};

SObjPlacement g_placement;

} // namespace

IMapPlacedObjects& SGetObjPlacement() { return g_placement; }

SObjSet* SGetObjSet() { return g_objSet; }
std::unique_ptr<IClientLogicModule> SMakeObjSet() { return std::make_unique<SObjSet>(); }
