/*
 * Builds and drives the on-screen form of an NPC: a body mesh unit plus an optional second model
 * that the body hangs on, each reached through a graphics-library handle. CreateModel must run
 * first. It resets figure parts, effect slots, position and heading, creates the body, loads the
 * figure resource and starts the idle action; Release undoes it. Figure part 6 is special: an
 * option of 2 or more builds the second model, and from then on GetActiveModel returns it, so most
 * animation, motion and turning calls go there instead of to the body. Body effects live in fixed
 * slot groups keyed by effect id, and adding, removing, ticking and rotating them all search those
 * slots.
 */
#include "world/represent/npc_represent.h"

#include <cstring>
#include <string>

#include <lua.hpp>

#include "base/fixed_text.h"
#include "config/npc_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "platform/graphics/graphic.h"
#include "script/script_env.h"
#include "world/npc/npc.h"

namespace {

// Figure parts with a meaning of their own.
constexpr int32_t kPartSecondModel = 6;
// Part 20 never swaps a mesh part. SetFigurePart, ApplyPartOption and ClearPartRaw send it to the
// two hair parameters below instead.
constexpr int32_t kPartHair = 20;
// The hair option sets two model parameters named like these parts.
constexpr int32_t kHairParams[2] = {19, 16};

// Action numbers index the action-name table. 0 is played by CreateModel, 155 is queried by
// CheckAction155 and 234 is played by PlayPoseAction.
constexpr int32_t kActionIdle = 0;
constexpr int32_t kActionCheck = 155;
constexpr int32_t kActionPose = 234;

// The colour word handed to the material call in SetTintColor, where it is reinterpreted as
// int32_t.
constexpr uint32_t kTintColour = 0xff11376a;
// Chosen by creation flag 0x1, both for the body in CreateModel and for every effect block.
constexpr float kOwnEffectIntensity = 1.0f;
constexpr float kOtherEffectIntensity = 0.3f;
// Body effects are authored for a figure 170 units tall.
constexpr int64_t kEffectReferenceHeight = 170;

// Creation flags.
constexpr int32_t kFlagOwnIntensity = 0x1;
// CreateModel stores these in m_nFlags. 0x2 starts outline mode 2, 0x4 is only added by
// SetOutlineSelected, and 0x20 is read back by Release.
constexpr int32_t kFlagOutline = 0x2;
constexpr int32_t kFlagSelected = 0x4;
constexpr int32_t kFlagEffectD = 0x10;
constexpr int32_t kFlagHideOnRelease = 0x20;
constexpr int32_t kFlagAlpha = 0x40;
constexpr int32_t kFlagPlainMesh = 0x80;

// Body-effect kinds.
constexpr int32_t kEffectAttached = 0;
// These values are compared with a row's type field. Kind 0 attaches a named resource to the body,
// kind 1 runs the row's add and remove script text, and kind 2 makes a screen effect.
constexpr int32_t kEffectScript = 1;
constexpr int32_t kEffectScreen = 2;

// The result can be null. Calls in this file go through Ready or a direct null check before they
// use it.
IGraphic* Gfx()
{
    return SGetGraphic();
}

// A handle of -1 means the unit has no graphics object, so nothing may be sent for it.
bool Ready(const SRepresentUnit& unit)
{
    return Gfx() != nullptr && unit.m_nHandle != -1;
}

// The name of action 0..255 from the action-name table; empty otherwise.
const char* ActionName(int32_t action)
{
    SNpcAniCfgSet* names = SGetNpcAniCfg();
    // Returning "" instead of null lets callers test *name directly. Most action methods treat an
    // empty name as "do nothing".
    if (names == nullptr || action < 0 || action >= kNpcActionCount)
        return "";
    return names->GetActionName(action);
}

// Gives null when the resource set is not loaded or the part map holds no record for this option,
// figure and part.
const SNpcFigurePartOption* PartOption(int32_t option, int32_t figureId, int32_t part)
{
    SNpcResSet* res = SGetNpcResSet();
    if (res == nullptr)
        return nullptr;
    return SNpcResSet::GetFigurePart(option, &res->GetPartMap(), figureId, part);
}

// A resource name from the data is handed to the library, which reads it
// as a path: only plain names go, anything else reads as no resource.
const char* PlainRes(const char* name)
{
    return name != nullptr && SIsPlainResName(name) ? name : "";
}

// The figure's resource, only when it is plain.
std::string FigureRes(int32_t figureId)
{
    return SGetNpcFigureRes(figureId);
}

// Worked examples: a height of 170 gives 100, 85 gives 50 and 100 gives 58 (10000/170, truncated).
// A missing row or a height of zero or less gives 100.
int32_t EffectScalePercent(int32_t figureId)
{
    SCfgTableRow row = SGetNpcFigureRow(figureId);
    const int64_t height = row ? row.GetInt(kNpcFigureH) : 0;
    if (height <= 0)
        return 100;
    return static_cast<int32_t>(height * 100 / kEffectReferenceHeight);
}

// The parameter block every effect of a character starts from.
SEffectAttachInfo EffectBlock(int32_t flags, int32_t figureId)
{
    SEffectAttachInfo info;
    info.intensity = (flags & kFlagOwnIntensity) != 0 ? kOwnEffectIntensity : kOtherEffectIntensity;
    // PlayEffectById clears this again after building the block.
    info.flagD = (flags & kFlagEffectD) != 0 ? 1 : 0;
    info.scalePercent = EffectScalePercent(figureId);
    return info;
}


// A screen effect of a body effect, placed in thousandths of the screen.
int32_t CreateBodyScreenEffect(const SNpcBodyEffect& row, int32_t autoRelease)
{
    IGraphic* g = Gfx();
    if (g == nullptr)
        return 0;
    int32_t width = 0;
    int32_t height = 0;
    g->GetScreenSize(&width, &height);
    SScreenEffectParam param;
    SCopyFixedText(param.name, row.resName);
    param.autoRelease = autoRelease;
    // The 64-bit product keeps large offsets from overflowing. For example, offsetX 500 on a
    // screen 1280 wide gives 500*1280/1000 = 640.
    param.x = static_cast<int32_t>(static_cast<int64_t>(row.offsetX) * width / 1000);
    param.y = static_cast<int32_t>(static_cast<int64_t>(row.offsetY) * height / 1000);
    // Only a nonzero offsetZ changes screenFlag. Otherwise the parameter's default is kept.
    if (row.offsetZ != 0)
        param.screenFlag = 0;
    return g->CreateScreenEffect(param);
}

// The shorter way round between two headings (0 to 32,768).
int32_t HeadingGap(int32_t a, int32_t b)
{
    // A full turn is 65536 units. For a=100 and b=65000, the masked difference is 636. Reversing
    // them gives 64900, which is over 32768, so the result is again 65536-64900 = 636.
    const uint32_t d = (static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) & 0xFFFFu;
    return static_cast<int32_t>(d > 0x8000u ? 0x10000u - d : d);
}

int32_t TurnDuration(int32_t gap)
{
    // Gives 1 ms per 13 units, clamped to 20–300 ms. A gap of 1300 gives 100 ms, 100 gives 7 and
    // so 20, and a half turn of 32768 gives 2520 and so 300.
    const int32_t ms = gap / 13;
    return ms < 20 ? 20 : (ms > 300 ? 300 : ms);
}

// Layers a selector names: 0 the first, 1 the second, 2 or more both.
bool LayerSelected(int32_t selector, int32_t layer)
{
    return selector >= 2 || selector == layer;
}

// Caches the heading in the unit's layer records, so SetDirection can skip a turn that was already
// made.
void RecordLayerHeading(SMeshUnit& unit, int32_t selector, int32_t heading)
{
    for (int32_t i = 0; i < 2; ++i)
        if (LayerSelected(selector, i))
            unit.m_layers[i].heading = heading;
}

// A stored angle of -1 is sent to the turn call as 0.
int32_t StoredAngle(int32_t value)
{
    return value == -1 ? 0 : value;
}

// Packs the action name, the position and two values into the one record shared by all the motion
// calls.
SMotionParam MotionRecord(int32_t action, const SPoint3& pos, int32_t value, int32_t extra)
{
    SMotionParam param;
    SCopyFixedText(param.name, ActionName(action));
    param.x = pos.x;
    param.y = pos.y;
    param.z = pos.z;
    param.value = value;
    param.extra = extra;
    return param;
}

} // namespace

SNpcRepresent::SNpcRepresent() = default;

// The members go in reverse order: the second model first, then the body.
SNpcRepresent::~SNpcRepresent() = default;

// ------------------------------------------------------------------ life

int32_t SNpcRepresent::CreateModel(int32_t figureId, int32_t ownerIndex, int32_t pickMask, int32_t flags)
{
    // Calling CreateModel again first frees the old handles and effects so none are left behind.
    if (m_bCreated != 0)
        Release();
    m_nFigureId = figureId;
    m_nFlags = 0;
    // Zeroing makes part 6 read 0, so GetActiveModel returns the body. A later SetFigurePart with
    // option 0 is treated as unchanged and touches nothing.
    std::memset(m_nFigureParts, 0, sizeof(m_nFigureParts));
    for (auto& group : m_effects)
        for (SBodyEffectSlot& slot : group)
            slot = SBodyEffectSlot{};
    m_nX = m_nY = m_nZ = 0;
    // Stays -1 if the SetDirection call below returns early.
    m_nHeading = -1;
    m_nPickMask = pickMask;
    const std::string res = FigureRes(figureId);

    const int32_t owner[2] = {1, ownerIndex};
    // On failure m_bCreated stays 0, so the next CreateModel does not call Release.
    if (m_body.Create(owner, pickMask, (flags & kFlagPlainMesh) != 0 ? 0 : 1) == 0)
        return 0;
    if ((flags & kFlagAlpha) != 0)
        m_body.SetAlpha(1);
    IGraphic* g = Gfx();
    if (!res.empty()) {
        if (Ready(m_body))
            g->LoadObjectResource(m_body.m_nHandle, res.c_str(), 2);
    } else {
        // Without a resource there is nothing to show.
        m_body.SetVisible(0, 0);
    }
    // Kept so that SetSecondModel can reapply it to whichever model is built later.
    m_nOutlineMode = (flags & kFlagOutline) != 0 ? 2 : 0;
    m_body.SetOutlineMode(m_nOutlineMode);
    if (Ready(m_body)) {
        m_body.EnableActionTrigger("", 1, "");
        m_body.EnableActionTrigger("", 2, "");
    }
    // Only the body and the action name are needed here, so this works before m_bCreated is set.
    PlayAction(kActionIdle, 0, 0, -1, 1.0f, 2, 0);
    m_bCreated = 1;
    m_body.SetEffectIntensity((flags & kFlagOwnIntensity) != 0 ? kOwnEffectIntensity : kOtherEffectIntensity);
    // m_nFlags stays 0 until the body exists. A failed create therefore leaves no hide-on-release
    // or intensity bits for EffectBlock or Release to read.
    m_nFlags = flags;
    m_nLocalAvatarMode = 0;
    // All four visibility permits start at 1, so SetHideReason keeps the model shown until some
    // reason is set to 0.
    for (int32_t& permit : m_nVisible)
        permit = 1;
    // Runs after m_nLocalAvatarMode is reset, because that mode makes SetDirection return early.
    // With atOnce set, it snaps to heading 0 and records it.
    SetDirection(0, 1, -1, 0);
    if (Ready(m_body)) {
        SNpcResSet* tables = SGetNpcResSet();
        g->SetObjectFaceName(m_body.m_nHandle, tables != nullptr ? tables->GetCommonName(kCommonNormalFaceName) : "");
    }
    return 1;
}

void SNpcRepresent::Release()
{
    // The body leaves the second model, and its effects are removed, while the body handle is
    // still valid. Attached effects are detached through that handle.
    m_body.Detach();
    RemoveAllBodyEffects();
    if ((m_nFlags & kFlagHideOnRelease) != 0 && Ready(m_body))
        m_body.SetVisible(0, 1);
    m_body.Release();
    m_second.SetAlpha(2);
    m_second.Release();
    // Zeroing m_bCreated keeps the next CreateModel from releasing twice. Figure parts are left as
    // they are until CreateModel zeroes them.
    m_nFigureId = 0;
    m_bCreated = 0;
}

// ------------------------------------------------------- figure and parts

int32_t SNpcRepresent::SetFigurePart(int32_t part, int32_t option)
{
    // Returns 0 for a part out of range and, below, for a part slot that has no name.
    if (part < 0 || part >= kFigureParts)
        return 0;
    if (part == kPartSecondModel)
        return SetSecondModel(option);
    // Setting the same option again returns 1 without touching any resource.
    if (m_nFigureParts[part] == option)
        return 1;
    // Both hair parameters are cleared first and then set from the record. A missing record leaves
    // them cleared.
    if (part == kPartHair) {
        const SNpcFigurePartOption* record = PartOption(option, m_nFigureId, kPartHair);
        for (int32_t sub : kHairParams) {
            const char* param = SGetNpcResPartName(sub);
            if (*param == '\0')
                continue;
            m_body.SetPartParam(param, "");
            if (record != nullptr)
                m_body.SetPartParam(param, PlainRes(record->resName));
        }
    } else {
        const char* slot = SGetNpcResPartName(part);
        if (*slot == '\0')
            return 0;
        // A stored option of 0 means nothing was loaded, so there is nothing to clear.
        if (m_nFigureParts[part] > 0)
            m_body.ClearPart(slot);
        const SNpcFigurePartOption* record = PartOption(option, m_nFigureId, part);
        // With no record the slot stays empty, but the option is still recorded.
        if (record != nullptr)
            m_body.SetPart(slot, PlainRes(record->resName));
    }
    m_nFigureParts[part] = option;
    return 1;
}

int32_t SNpcRepresent::SetSecondModel(int32_t option)
{
    // Unlike SetFigurePart, an unchanged option returns 0 here.
    if (option == m_nFigureParts[kPartSecondModel] || SGetNpcResSet() == nullptr)
        return 0;
    // A stored option of 2 or more means a pair was built. The body is detached before the second
    // model is released, then placed at the stored heading and position.
    if (m_nFigureParts[kPartSecondModel] >= 2) {
        // The body leaves the second model and stands where the pair stood.
        m_body.Detach();
        m_second.Release();
        m_body.SetRotation(m_nHeading, 0, 0);
        // The call is qualified to use the SRepresentUnit version of SetPosition.
        m_body.SRepresentUnit::SetPosition(m_nX, m_nY, m_nZ, 0);
        m_body.SetOutlineMode(m_nOutlineMode);
    }
    // Options 0 and 1 only drop an existing pair. With no plain resource nothing is created, but
    // the option is still recorded at the end.
    if (option >= 2) {
        const SNpcFigurePartOption* record = PartOption(option, m_nFigureId, kPartSecondModel);
        const char* res = record != nullptr ? PlainRes(record->resName) : "";
        if (*res != '\0') {
            if (m_second.Create(nullptr, 0, 1) == 0)
                return 0;
            m_second.LoadResource(res);
            // The second model copies the body's visibility and handler, so events from it reach
            // the same handler.
            m_second.SetVisible(m_body.m_bVisible, 0);
            m_second.SetHandler(m_body.m_pHandlerFunc, m_body.m_pHandlerContext);
            // The second model names the node the body hangs on after its
            // own resource.
            m_body.AttachTo(m_second.m_nHandle, res, 0, "");
            m_second.SetRotation(m_nHeading, 0, 0);
            m_second.SRepresentUnit::SetPosition(m_nX, m_nY, m_nZ, 0);
            m_second.SetOutlineMode(m_nOutlineMode);
        }
    }
    m_nFigureParts[kPartSecondModel] = option;
    return 1;
}

// Acts on whatever handle it is given, not on this object's own units, and quietly does nothing
// without graphics, a handle or a resource.
void SNpcRepresent::LoadFigureRes(int32_t figureId, int32_t handle)
{
    IGraphic* g = Gfx();
    const std::string res = FigureRes(figureId);
    if (g == nullptr || handle == -1 || res.empty())
        return;
    g->LoadObjectResource(handle, res.c_str(), 2);
}

void SNpcRepresent::SetPartColor(int32_t part, uint32_t argb, int32_t handle)
{
    IGraphic* g = Gfx();
    const char* name = SGetNpcResPartName(part);
    if (g == nullptr || handle == -1 || *name == '\0')
        return;
    // A zero alpha byte clears the colour parameter. For example, 0x00ff0000 clears it and
    // 0x80ff0000 sets it.
    if ((argb >> 24) != 0)
        g->SetObjectParamColor(handle, name, argb);
    else
        g->ClearObjectParam(handle, name);
}

// Keeps no state and works on any handle and figure. Unlike SetFigurePart, a non-hair part with an
// empty resource leaves the existing part in place, while hair with an empty resource clears both
// parameters.
void SNpcRepresent::ApplyPartOption(int32_t part, int32_t option, int32_t handle, int32_t figureId)
{
    IGraphic* g = Gfx();
    if (g == nullptr || handle == -1 || part < 0 || part >= kFigureParts)
        return;
    const SNpcFigurePartOption* record = PartOption(option, figureId, part);
    if (record == nullptr)
        return;
    const char* res = PlainRes(record->resName);
    if (part == kPartHair) {
        for (int32_t sub : kHairParams) {
            const char* param = SGetNpcResPartName(sub);
            if (*param == '\0')
                continue;
            if (*res != '\0')
                g->SetObjectParamResource(handle, param, res);
            else
                g->ClearObjectParam(handle, param);
        }
        return;
    }
    const char* slot = SGetNpcResPartName(part);
    if (*slot != '\0' && *res != '\0')
        g->SetObjectPart(handle, slot, res);
}

// Undoes ApplyPartOption for the same part on the same handle.
void SNpcRepresent::ClearPartRaw(int32_t part, int32_t handle)
{
    IGraphic* g = Gfx();
    if (g == nullptr || handle == -1 || part < 0 || part >= kFigureParts)
        return;
    if (part == kPartHair) {
        for (int32_t sub : kHairParams)
            if (*SGetNpcResPartName(sub) != '\0')
                g->ClearObjectParam(handle, SGetNpcResPartName(sub));
        return;
    }
    if (*SGetNpcResPartName(part) != '\0')
        g->ClearObjectPart(handle, SGetNpcResPartName(part));
}

void SNpcRepresent::StartJump(const SObjectJumpParam* jump)
{
    if (jump != nullptr && Ready(m_body))
        Gfx()->StartObjectJump(m_body.m_nHandle, *jump);
}

// Plays action 234 on an arbitrary handle, on layer 2, with a 200 ms fade.
void SNpcRepresent::PlayPoseAction(int32_t handle)
{
    IGraphic* g = Gfx();
    const char* name = ActionName(kActionPose);
    if (g == nullptr || handle == -1 || *name == '\0')
        return;
    SAnimPlayParam param;
    param.object = handle;
    SCopyFixedText(param.name, name);
    param.playKind = 1;
    param.layer = 2;
    param.loopCount = -1;
    param.speed = 1.0f;
    param.fadeMs = 200;
    g->PlayAnimation(param);
}

// ---------------------------------------------------------------- effects

void SNpc::ClientAddBodyEF(int32_t effectId, SNpcRepresent* represent, int32_t value)
{
    SNpcResSet* tables = SGetNpcResSet();
    const SNpcBodyEffect* row = tables != nullptr ? tables->GetBodyEffect(effectId) : nullptr;
    if (represent == nullptr || row == nullptr)
        return;
    // Only the attached kind needs a resource name. Script and screen rows may leave it empty.
    if (row->resName[0] == '\0' && row->type == kEffectAttached)
        return;
    const int32_t group = row->pos;
    if (group < 0 || group >= SNpcRepresent::kEffectGroups)
        return;
    SBodyEffectSlot* slots = represent->m_effects[group];
    SBodyEffectSlot* free = nullptr;
    // An id already in the group returns at once, so the same effect never takes two slots. If
    // every slot is full, nothing is added.
    for (int32_t i = 0; i < SNpcRepresent::kEffectSlots; ++i) {
        if (slots[i].id == effectId)
            return;
        if (slots[i].id == 0)
            free = &slots[i];  // the last empty slot is the one used
    }
    if (free == nullptr)
        return;
    switch (row->type) {
    case kEffectScript:
        // The add script runs before the slot is filled and is stored with handle -1, so
        // AdvanceTime skips it.
        represent->RunScript(row->scriptAdd.c_str());
        *free = {effectId, -1};
        break;
    case kEffectScreen:
        *free = {effectId, CreateBodyScreenEffect(*row, 0)};
        break;
    case kEffectAttached: {
        SEffectAttachInfo info = EffectBlock(represent->m_nFlags, represent->m_nFigureId);
        info.offset[0] = row->offsetX;
        info.offset[1] = row->offsetY;
        info.offset[2] = row->offsetZ;
        // Only group 1 takes the caller's value; every other group uses 1.
        info.flagE = group == 1 ? value : 1;
        info.flagF = 1;
        *free = {effectId, SCreateAttachedEffect(&info, &represent->m_body, group, row->resName, 0)};
        break;
    }
    default:
        break;
    }
}

// Only ids from 1 to the row count are looked up; anything else does nothing.
void SNpcRepresent::RemoveBodyEffect(int32_t effectId)
{
    SNpcResSet* tables = SGetNpcResSet();
    if (tables != nullptr && effectId >= 1 && effectId <= tables->GetBodyEffectCount())
        RemoveEffect(tables->GetBodyEffect(effectId), effectId);
}

// Searches only the group named by the row's pos. The first slot with the id is released according
// to its kind and then emptied. An id that is not present does nothing.
void SNpcRepresent::RemoveEffect(const SNpcBodyEffect* row, int32_t effectId)
{
    if (row == nullptr || effectId == 0 || row->pos < 0 || row->pos >= kEffectGroups)
        return;
    const int32_t group = row->pos;
    for (SBodyEffectSlot& slot : m_effects[group]) {
        if (slot.id != effectId)
            continue;
        IGraphic* g = Gfx();
        switch (row->type) {
        case kEffectAttached:
            // Attached effects are detached through the body's handle and are skipped when either
            // handle is -1.
            if (g != nullptr && m_body.m_nHandle != -1 && slot.handle != -1)
                g->DetachObjectEffect(m_body.m_nHandle, slot.handle, group);
            break;
        case kEffectScript:
            // Script effects have no handle; their row's remove text is run instead.
            RunScript(row->scriptRmv.c_str());
            break;
        case kEffectScreen:
            // 0 is what was kept when no graphics object made the effect.
            if (g != nullptr && slot.handle != 0 && slot.handle != -1)
                g->DestroyScreenEffect(slot.handle);
            break;
        default:
            break;
        }
        slot = SBodyEffectSlot{};
        return;
    }
}

// Every slot ends up empty even without tables. With tables, each filled slot is first released by
// its kind through RemoveEffect.
void SNpcRepresent::RemoveAllBodyEffects()
{
    SNpcResSet* tables = SGetNpcResSet();
    for (auto& group : m_effects) {
        for (SBodyEffectSlot& slot : group) {
            if (slot.id != 0 && tables != nullptr)
                RemoveEffect(tables->GetBodyEffect(slot.id), slot.id);
            slot = SBodyEffectSlot{};
        }
    }
}

// Plays a row once without taking a slot, so nothing is kept for RemoveEffect or AdvanceTime. The
// screen kind is made with autoRelease 1, and its handle is dropped.
void SNpcRepresent::PlayEffectById(int32_t effectId, int32_t value)
{
    SNpcResSet* tables = SGetNpcResSet();
    const SNpcBodyEffect* row = tables != nullptr ? tables->GetBodyEffect(effectId) : nullptr;
    if (row == nullptr)
        return;
    switch (row->type) {
    case kEffectAttached:
        if (row->resName[0] != '\0') {
            SEffectAttachInfo info = EffectBlock(m_nFlags, m_nFigureId);
            // The caller's value goes into info.node, and flagD is forced off whatever the
            // creation flags say.
            info.flagD = 0;
            info.node = value;
            SCreateAttachedEffect(&info, &m_body, row->pos, row->resName, 1);
        }
        break;
    case kEffectScript:
        RunScript(row->scriptAdd.c_str());
        break;
    case kEffectScreen:
        if (Gfx() != nullptr)
            CreateBodyScreenEffect(*row, 1);
        break;
    default:
        break;
    }
}

// The effect is named directly rather than through a row. Attached effects go on the body in group
// 0; others play once at the stored position m_nX, m_nY, m_nZ.
void SNpcRepresent::PlayEffect(const char* name, int32_t attached)
{
    if (name == nullptr || *name == '\0')
        return;
    SEffectAttachInfo info = EffectBlock(m_nFlags, m_nFigureId);
    if (attached != 0)
        SCreateAttachedEffect(&info, &m_body, 0, name, 1);
    else
        SPlayOneShotEffect(name, &info, m_nX, m_nY, m_nZ, 0, 0);
}

// Only effect id 6 is handled. Its row decides which group to search, and the first slot holding
// that id is rotated.
void SNpcRepresent::TurnBodyEffect6(int32_t heading)
{
    constexpr int32_t kTurningEffect = 6;
    SNpcResSet* tables = SGetNpcResSet();
    const SNpcBodyEffect* row = tables != nullptr ? tables->GetBodyEffect(kTurningEffect) : nullptr;
    if (row == nullptr || row->pos < 0 || row->pos >= kEffectGroups)
        return;
    for (const SBodyEffectSlot& slot : m_effects[row->pos]) {
        if (slot.id == kTurningEffect) {
            SRotateEffectTo(slot.handle, &m_body, heading);
            return;
        }
    }
}

void SNpcRepresent::RunScript(const char* text)
{
    IScriptEnv* env = SGetScriptEnv();
    if (text == nullptr || *text == '\0' || env == nullptr)
        return;
    // The script sees this representation as "CurNpcRP" while it runs and
    // may make globals; the guard is put back as it was found.
    lua_State* L = env->GetLuaState();
    const int top = env->GetTop();
    bool guarded = false;
    // A metatable on the globals table counts as the guard being on. Only in that case is
    // global-modification mode turned off again afterwards.
    if (L != nullptr && lua_getmetatable(L, LUA_GLOBALSINDEX) != 0) {
        guarded = true;
        lua_pop(L, 1);
    }
    env->SetGlobalModiMode(true);
    // If this object cannot be pushed as a user type, nil is pushed so the global is still
    // assigned.
    if (!env->PushUserType({this, "SNpcRepresent"}))
        env->PushNil();
    env->SetGlobal("CurNpcRP");
    env->DoString(text);
    // Drops whatever DoString left on the stack. Afterwards CurNpcRP is set back to nil, so later
    // scripts do not see this object.
    env->SetTop(top);
    env->PushNil();
    env->SetGlobal("CurNpcRP");
    env->SetTop(top);
    if (guarded)
        env->SetGlobalModiMode(false);
}

// ---------------------------------------------------- actions and animation

void SNpcRepresent::PlayAction(int32_t action, int32_t valueB, int32_t playKind, int32_t loopCount, float speed,
                               int32_t layer, int32_t valueA)
{
    const char* name = ActionName(action);
    if (*name == '\0')
        return;
    m_body.PlayAnimation(name, playKind, loopCount, speed, layer, 0, valueA, valueB);
    if (GetSecondModelInUse() != nullptr)
        m_second.PlayAnimation(name, playKind, loopCount, speed, layer, 0, valueA, valueB);
}

void SNpcRepresent::StopAction(int32_t action)
{
    const char* name = ActionName(action);
    if (*name == '\0')
        return;
    // The second model is handled before the body. Each ready unit ends the layer animation to get
    // the tag that StopAnimation needs.
    for (SMeshUnit* unit : {&m_second, &m_body}) {
        if (!Ready(*unit))
            continue;
        const int32_t tag = unit->EndLayerAnimation(name);
        Gfx()->StopAnimation(unit->m_nHandle, name, tag);
    }
}

void SNpcRepresent::SetActionSpeed(int32_t action, float speed)
{
    const char* name = ActionName(action);
    if (*name == '\0')
        return;
    // Both units are changed, whether or not the second model is in use.
    m_body.SetAnimationSpeed(name, speed);
    m_second.SetAnimationSpeed(name, speed);
}

void SNpcRepresent::SetSpeedFactor(float factor)
{
    GetActiveModel()->SetSpeedFactor(factor);
}

int32_t SNpcRepresent::IsPlayingAction(int32_t action)
{
    const char* name = ActionName(action);
    return *name != '\0' ? GetActiveModel()->IsPlaying(name) : 0;
}

int32_t SNpcRepresent::IsActionLooping(int32_t action)
{
    const char* name = ActionName(action);
    return *name != '\0' ? GetActiveModel()->IsLooping(name) : 0;
}

void SNpcRepresent::StopActionLoop(int32_t action)
{
    const char* name = ActionName(action);
    if (*name != '\0')
        GetActiveModel()->StopLooping(name);
}

int32_t SNpcRepresent::SetActionTime(int32_t action, int32_t time)
{
    const char* name = ActionName(action);
    return *name != '\0' ? GetActiveModel()->SetAnimationTime(name, time) : 0;
}

int32_t SNpcRepresent::CheckAction155()
{
    const char* name = ActionName(kActionCheck);
    // Unlike the other queries, an unnamed action gives 1 here.
    return *name != '\0' ? GetActiveModel()->HasAnimation(name) : 1;
}

int32_t SNpcRepresent::PlayActionByIndex(int32_t position, int32_t action, int32_t a, int32_t b, int32_t flag,
                                         int32_t c, int32_t d)
{
    const char* name = ActionName(action);
    if (*name == '\0')
        return 0;
    int32_t result = 0;
    // When both units are ready, the second model's result overwrites the body's. A flag of 0 is
    // sent as 1 and anything else as 0.
    for (SMeshUnit* unit : {&m_body, &m_second})
        if (Ready(*unit))
            result = Gfx()->PlayActionByName(unit->m_nHandle, name, a, b, position, flag == 0 ? 1 : 0, c, d);
    return result;
}

void SNpcRepresent::SetActionEndHook(int32_t action, SMeshEndHook hook, uintptr_t context)
{
    const char* name = ActionName(action);
    SMeshUnit* unit = GetActiveModel();
    if (*name == '\0' || unit->m_nHandle == -1)
        return;
    // One hook is stored per unit, so a new call replaces the previous name, hook and context.
    unit->m_strEndHookAnim = name;
    unit->m_pEndHook = hook;
    unit->m_pEndHookContext = context;
}

void SNpcRepresent::SetActionTriggerHook(int32_t action, SMeshEndHook hook, uintptr_t context)
{
    SMeshUnit* unit = GetActiveModel();
    // The name is passed on even when it is empty, unlike in SetActionEndHook.
    if (unit->m_nHandle != -1)
        unit->SetTriggerHook(ActionName(action), hook, context);
}

int32_t SNpcRepresent::StartMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t flag1, int32_t flag2)
{
    SMeshUnit* unit = GetActiveModel();
    if (*ActionName(action) == '\0' || !Ready(*unit))
        return 0;
    // The extra word packs the flags: flag2 adds 1 and flag1 adds 2, so both set gives 3.
    return Gfx()->StartMotion(unit->m_nHandle,
                              MotionRecord(action, pos, value, (flag2 != 0 ? 1 : 0) + (flag1 != 0 ? 2 : 0)));
}

int32_t SNpcRepresent::UpdateMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t flag1, int32_t flag2)
{
    SMeshUnit* unit = GetActiveModel();
    if (*ActionName(action) == '\0' || !Ready(*unit))
        return 0;
    return Gfx()->UpdateMotion(unit->m_nHandle,
                               MotionRecord(action, pos, value, (flag2 != 0 ? 1 : 0) + (flag1 != 0 ? 2 : 0)));
}

int32_t SNpcRepresent::StartMotionEx(int32_t action, const SPoint3& pos, int32_t value)
{
    SMeshUnit* unit = GetActiveModel();
    if (*ActionName(action) == '\0' || !Ready(*unit))
        return 0;
    return Gfx()->StartMotionEx(unit->m_nHandle, MotionRecord(action, pos, value, 0));
}

int32_t SNpcRepresent::StartMotionWithSpeed(int32_t action, const SPoint3& pos, int32_t value, int32_t value2)
{
    SMeshUnit* unit = GetActiveModel();
    if (*ActionName(action) == '\0' || !Ready(*unit))
        return 0;
    return Gfx()->StartMotionWithSpeed(unit->m_nHandle, MotionRecord(action, pos, value, value2));
}

int32_t SNpcRepresent::StopMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t value2)
{
    SMeshUnit* unit = GetActiveModel();
    if (*ActionName(action) == '\0' || !Ready(*unit))
        return 0;
    return Gfx()->StopMotion(unit->m_nHandle, MotionRecord(action, pos, value, value2));
}

// ------------------------------------------ placement, direction and looks

void SNpcRepresent::UpdatePosition(const SPoint3& pos, int32_t action, int32_t kind, int32_t b, int32_t c, int32_t d)
{
    // The stored position is updated for every kind, even unknown ones. SetSecondModel and
    // PlayEffect read it.
    m_nX = pos.x;
    m_nY = pos.y;
    m_nZ = pos.z;
    SMeshUnit* unit = GetActiveModel();
    switch (kind) {
    case 1:
        unit->SetPosition(pos.x, pos.y, pos.z, b);
        break;
    case 2:
        unit->MoveTo(pos.x, pos.y, pos.z, 136, b);
        break;
    case 3:
        unit->MoveTo(pos.x, pos.y, pos.z, 100, b);
        break;
    case 4:
        // The speed argument is c plus 20; for example, c=80 gives 100.
        unit->MoveTo(pos.x, pos.y, pos.z, static_cast<uint32_t>(c) + 20u, b);
        break;
    case 5:
        // An action of -1 passes an empty name.
        unit->SetPositionWithAction(pos.x, pos.y, pos.z, action == -1 ? "" : ActionName(action), d);
        break;
    default:
        break;
    }
}

void SNpcRepresent::SetDirection(int32_t heading, int32_t atOnce, int32_t durationMs, int32_t smooth)
{
    // In local avatar mode, or with smooth 2, nothing turns and m_nHeading is left unchanged.
    if (m_nLocalAvatarMode != 0 || smooth == 2)
        return;
    SMeshUnit* unit = GetActiveModel();
    if (!Ready(*unit))
        return;
    IGraphic* g = Gfx();
    if (atOnce != 0) {
        RecordLayerHeading(*unit, 2, heading);
        g->SetObjectOrientation(unit->m_nHandle, 0, heading, 0, 2, 2);
    } else {
        // A negative durationMs is derived from the gap to the current layer-2 heading. For
        // example, a gap of 2600 gives 200 ms.
        const int32_t ms = durationMs >= 0 ? durationMs : TurnDuration(HeadingGap(heading, GetModelHeading(2)));
        if (smooth != 0) {
            RecordLayerHeading(*unit, 2, heading);
            // The smooth turn keeps the cached layer-0 pitch and roll.
            g->TurnObjectSmooth(unit->m_nHandle, 2, StoredAngle(unit->m_layers[0].pitch), heading,
                                StoredAngle(unit->m_layers[0].roll), ms);
        } else if (unit->m_layers[0].heading != heading || unit->m_layers[1].heading != heading) {
            RecordLayerHeading(*unit, 2, heading);
            g->TurnObjectTo(unit->m_nHandle, 0, heading, 0, ms, 2, 2);
        }
    }
    m_nHeading = heading;
}

void SNpcRepresent::TurnLayer(int32_t heading, int32_t layer, int32_t atOnce, int32_t skipIfSame, int32_t durationMs)
{
    // Only layer 0 is blocked by local avatar mode.
    if (layer == 0 && m_nLocalAvatarMode != 0)
        return;
    if (skipIfSame != 0 && m_body.GetLayerHeading(layer) == heading)
        return;
    IGraphic* g = Gfx();
    if (Ready(m_body)) {
        // Here a durationMs of 0 is derived as well, unlike SetDirection where only negative
        // values are. The gap is measured on the active model.
        const int32_t ms = durationMs > 0 ? durationMs : TurnDuration(HeadingGap(heading, GetModelHeading(layer)));
        if (atOnce != 0) {
            RecordLayerHeading(m_body, layer, heading);
            g->SetObjectOrientation(m_body.m_nHandle, 0, heading, 0, layer, 2);
        } else {
            m_body.TurnLayersTo(layer, heading, 0, 0, static_cast<uint32_t>(ms), 2);
        }
    }
    if (Ready(m_second)) {
        if (skipIfSame != 0 && m_second.GetLayerHeading(layer) == heading)
            return;
        // The second model uses a fixed 200 ms instead of a derived time.
        const int32_t ms = durationMs > 0 ? durationMs : 200;
        if (atOnce != 0) {
            RecordLayerHeading(m_second, layer, heading);
            g->SetObjectOrientation(m_second.m_nHandle, 0, heading, 0, layer, 2);
        } else {
            m_second.TurnLayersTo(layer, heading, 0, 0, static_cast<uint32_t>(ms), 2);
        }
    }
}

int32_t SNpcRepresent::GetModelHeading(int32_t layer)
{
    SMeshUnit* unit = GetActiveModel();
    // Returns 0 when the unit is not ready or has no node. Otherwise it returns the middle of the
    // three node angles.
    if (!Ready(*unit) || unit->m_nNode == 0)
        return 0;
    int32_t angles[3] = {0, 0, 0};
    Gfx()->GetNodeAngle(unit->m_nNode, layer, angles);
    return angles[1];
}

int32_t SNpcRepresent::GetNodePosition(int32_t* x, int32_t* y, int32_t* z)
{
    return GetActiveModel()->GetNodePosition(x, y, z);
}

void SNpcRepresent::GetModelRotation(int32_t angles[3])
{
    GetActiveModel()->GetNodeRotation(angles);
}

SMeshUnit* SNpcRepresent::GetActiveModel()
{
    // Chooses by the recorded part-6 option alone, whether or not a second model was actually
    // created.
    return m_nFigureParts[kPartSecondModel] >= 2 ? &m_second : &m_body;
}

SMeshUnit* SNpcRepresent::GetSecondModelInUse()
{
    return m_nFigureParts[kPartSecondModel] >= 2 ? &m_second : nullptr;
}

void SNpcRepresent::SetHideReason(int32_t condition, int32_t value, int32_t fade)
{
    if (condition < 0 || condition >= 4)
        return;
    m_nVisible[condition] = value;
    // The model is shown only while all four permits are nonzero. For example, setting reason 2 to
    // 0 hides it until reason 2 is set nonzero again.
    const int32_t visible = (m_nVisible[0] != 0 && m_nVisible[1] != 0 && m_nVisible[2] != 0 && m_nVisible[3] != 0)
                                ? 1
                                : 0;
    for (SMeshUnit* unit : {&m_body, &m_second})
        if (Ready(*unit))
            unit->SetVisible(visible, fade);
}

void SNpcRepresent::SetOutlineSelected()
{
    // Also stores mode 2 in m_nOutlineMode, so SetSecondModel reapplies it to a later pair.
    m_nFlags |= kFlagOutline | kFlagSelected;
    m_nOutlineMode = 2;
    m_body.SetOutlineMode(2);
    m_second.SetOutlineMode(2);
}

void SNpcRepresent::SetTintColor(int32_t on)
{
    if (!Ready(m_body))
        return;
    SMaterialParam param;
    param.kind = 5;
    param.count = 2;
    param.words[0] = on;
    param.words[1] = static_cast<int32_t>(kTintColour);
    Gfx()->SetObjectMaterial(m_body.m_nHandle, param);
}

void SNpcRepresent::SetPickMask(int32_t mask)
{
    // Only the body receives the mask; the second model does not.
    m_nPickMask = mask;
    m_body.SetPickMask(mask);
}

void SNpcRepresent::SetGroundFlag(int32_t flag)
{
    for (SMeshUnit* unit : {&m_body, &m_second}) {
        // A unit whose cached flag already matches is skipped. Floating is sent as the inverse of
        // the ground flag.
        if (!Ready(*unit) || unit->m_bGround == flag)
            continue;
        Gfx()->SetObjectFloating(unit->m_nHandle, flag == 0 ? 1 : 0);
        unit->m_bGround = flag;
    }
}

void SNpcRepresent::Fade(int32_t mode)
{
    // The mode is kept even without graphics. Mode 1 gives alpha 1.0 and any other mode gives 0.0.
    m_nFadeMode = mode;
    if (Ready(m_body))
        Gfx()->SetObjectAlpha(m_body.m_nHandle, 1, mode == 1 ? 1.0f : 0.0f);
}

void SNpcRepresent::SetLocalAvatarMode(int32_t mode)
{
    if (mode == m_nLocalAvatarMode)
        return;
    // The graphics call takes no handle. While the mode is nonzero, SetDirection and layer-0
    // TurnLayer do nothing.
    if (Ready(m_body))
        Gfx()->SetLocalAvatarMode(mode);
    m_nLocalAvatarMode = mode;
}

void SNpcRepresent::LinkModels(int32_t value)
{
    for (SMeshUnit* unit : {&m_body, &m_second}) {
        // The cached flag and value skip repeat calls for a unit that is already linked with this
        // value.
        if (!Ready(*unit) || (unit->m_nLinkFlag == 1 && unit->m_nLinkValue == value))
            continue;
        Gfx()->LinkObject(unit->m_nHandle, 1, value);
        unit->m_nLinkFlag = 1;
        unit->m_nLinkValue = value;
    }
}

void SNpcRepresent::SetGeometryInfo(const int32_t* record, int32_t words)
{
    if (record == nullptr)
        return;
    SObjectGeometryInfo info;
    // Words 0–3 fill the four named fields and words 4–15 fill shape[0..11]. For example, words=6
    // fills the named fields plus shape[0] and shape[1]. Words past 16 are ignored, and missing
    // words keep their defaults.
    int32_t* out[16] = {&info.moveMode, &info.agentKind, &info.barrierStyle, &info.queryMode};
    for (int32_t i = 0; i < 12; ++i)
        out[4 + i] = &info.shape[i];
    for (int32_t i = 0; i < words && i < 16; ++i)
        *out[i] = record[i];
    for (SMeshUnit* unit : {&m_body, &m_second})
        if (Ready(*unit))
            Gfx()->SetObjectGeometryInfo(unit->m_nHandle, info);
}

void SNpcRepresent::SetUpdateInterval(int32_t ms)
{
    for (SMeshUnit* unit : {&m_body, &m_second})
        if (Ready(*unit))
            Gfx()->SetObjectUpdateInterval(unit->m_nHandle, ms);
}

void SNpcRepresent::AdvanceTime(int32_t ms)
{
    IGraphic* g = Gfx();
    if (g == nullptr)
        return;
    // Checks only the handle, since g is known to be non-null. Slots holding -1, such as script
    // effects, are skipped.
    for (SMeshUnit* unit : {&m_second, &m_body})
        if (unit->m_nHandle != -1)
            g->AdvanceObjectTime(unit->m_nHandle, ms);
    for (const auto& group : m_effects)
        for (const SBodyEffectSlot& slot : group)
            if (slot.id != 0 && slot.handle != -1)
                g->AdvanceObjectTime(slot.handle, ms);
}

void SNpcRepresent::AttachBodyTo(SRepresentUnit* parent, const char* nodeName, const char* text)
{
    // The parent needs a real handle. The third argument is 1 here, where SetSecondModel passes 0.
    if (parent == nullptr || parent->m_nHandle == -1)
        return;
    m_body.AttachTo(parent->m_nHandle, nodeName, 1, text);
}

void SPlaceMarkerModel(const SPoint3& pos, SNpcMarkerModel* marker)
{
    if (marker == nullptr)
        return;
    // The position is stored even when the unit is not ready. shown is set only once the unit has
    // actually been placed.
    marker->pos = pos;
    if (!Ready(marker->unit))
        return;
    marker->unit.SetVisible(1, 0);
    marker->unit.SetPosition(pos.x, pos.y, pos.z, 0);
    marker->shown = 1;
}
