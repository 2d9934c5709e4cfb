/*
 * Wraps scene objects (meshes, effects and screen images) around the graphics interface so that
 * callers keep a plain unit and a handle instead of talking to the library. Each unit call does
 * nothing when there is no graphics object or the unit has no handle, and `Release` puts the
 * handle back to -1. Mesh and effect units record their handle in a shared map on creation and
 * remove it on release. Picking, scene-switch placement and the library's callbacks (node loaded
 * or unloaded, animation end, action trigger) all find units through that map. `SMeshUnit` keeps a
 * record of what each of its two animation layers plays, at what speed, with which tag and
 * rotation, so it can end, re-speed and answer queries without asking the library.
 */
#include "world/represent/represent_unit.h"

#include <cmath>
#include <cstring>
#include <map>

#include "config/npc_tables.h"
#include "core/client_interface.h"
#include "world/npc/npc.h"
#include "world/represent/npc_represent.h"

namespace {

// Scene handle -> unit, for picking and the library's callbacks. Made on
// first use (before start-up) and emptied at exit.
std::map<int32_t, SRepresentUnit*>& Registry()
{
    // A function-local static, so the map is built on the first call no matter which unit
    // registers first.
    static std::map<int32_t, SRepresentUnit*> registry;
    return registry;
}

// `AddHitHandler` copies the value held here into each handler when it is added, so a later
// `SSetUnitHitCallback` does not change handlers that were already added.
SObjectEventFn g_hitCallback = nullptr;
// `AddMotionEndHandler` copies this value into each handler in the same way.
SObjectEventFn g_motionEndCallback = nullptr;

// A null pointer and an empty string both count as no name, and the callers treat either one as a
// reason to do nothing.
bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Copies a name into a fixed field, cut to fit with its NUL.
template <size_t N>
void PutName(char (&field)[N], const char* text)
{
    // The whole field is zeroed first and at most N-1 bytes are copied, so the last byte always
    // stays NUL. For example, with N = 32 and a 40-character text, 31 bytes are copied and byte 31
    // is 0.
    std::memset(field, 0, N);
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, N - 1));
}

// A name field as text, never read past its end.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    // `strnlen` is bounded by N, so a field filled to the end with no NUL gives N characters.
    return std::string(field, strnlen(field, N));
}

// A handler record that names what it waits for (an animation, a motion,
// an action's trigger) and whom it reports to.
void AddNamedHandler(IGraphic& g, int32_t handle, int32_t kind, SObjectEventFn callback, int32_t target,
                     const char* name)
{
    SObjectEventHandler h;
    h.callback = callback;
    h.target = target;
    PutName(h.name, name);
    g.AddObjectEventHandler(handle, kind, h);
}

// The mark event's callback: marks are only waited for, never handled.
int32_t IgnoreMark(const SObjectEventHandler&) { return 0; }

// Builds a material record: `kind` selects the setting and `count` says how many of the three
// words it uses, with unused words left at 0. `SetColor` uses kind 0 with one word, `SetColorRGB`
// kind 1 with three, `SetOutlineMode` kind 2 and `SetAlpha` kind 3.
SMaterialParam Material(int32_t kind, int32_t count, int32_t a, int32_t b = 0, int32_t c = 0)
{
    SMaterialParam p;
    p.kind = kind;
    p.count = count;
    p.words[0] = a;
    p.words[1] = b;
    p.words[2] = c;
    return p;
}

// The effect-create record from its defaults, the name and the block's
// fields that every creation copies (node, angles, scale, intensity, C).
SEffectCreateParam EffectRecord(const char* name, const SEffectAttachInfo* info)
{
    // With a null `info` only the name is filled in, and every other field keeps the record's own
    // defaults.
    SEffectCreateParam p;
    PutName(p.name, name);
    if (info != nullptr) {
        p.node = info->node;
        std::memcpy(p.angles, info->angles, sizeof p.angles);
        p.scalePercent = info->scalePercent;
        p.intensity = info->intensity;
        p.valueC = info->valueC;
    }
    return p;
}

int32_t Ms(uint32_t durationMs) { return static_cast<int32_t>(durationMs); }

} // namespace

// Keeps the pitch out of two bands by snapping it to the nearest band edge. For example, 10000
// (inside 5462..32767) becomes 5461, 40000 (inside 32768..60074) becomes 60075, and 5461 or 60075
// pass through unchanged.
int32_t SClampPitch(int32_t pitch)
{
    if (pitch >= 5462 && pitch <= 32767)
        return 5461;
    if (pitch >= 32768 && pitch <= 60074)
        return 60075;
    return pitch;
}

// ---------------------------------------------------------------------------
// SRepresentUnit

SRepresentUnit::~SRepresentUnit() { ReleaseObject(); }

// Each `SRepresentUnit` method starts here: without a handle it gets null and returns early.
IGraphic* SRepresentUnit::Scene() const { return m_nHandle != -1 ? SGetGraphic() : nullptr; }

// The object's handler is cleared before the object is destroyed. The fields below are reset even
// when there is no graphics object, so the unit ends with handle -1 and node 0 in every case.
void SRepresentUnit::ReleaseObject()
{
    if (IGraphic* g = Scene()) {
        g->SetObjectHandler(m_nHandle, nullptr, nullptr);
        g->DestroyObject(m_nHandle);
    }
    m_pHandlerFunc = 0;
    m_pHandlerContext = 0;
    m_nHandle = -1;
    m_nNode = 0;
}

void SRepresentUnit::SetRotation(int32_t a, int32_t b, int32_t c)
{
    if (IGraphic* g = Scene())
        g->SetObjectRotation(m_nHandle, a, b, c);
}

void SRepresentUnit::RotateTo(int32_t a, int32_t b, int32_t c, uint32_t durationMs)
{
    if (IGraphic* g = Scene())
        g->RotateObjectTo(m_nHandle, a, b, c, Ms(durationMs));
}

// Plain units only free the object. `SMeshUnit` and `SEffectUnit` override this to also remove the
// handle from the registry.
void SRepresentUnit::Release() { ReleaseObject(); }

void SRepresentUnit::SetScale(float scale)
{
    if (IGraphic* g = Scene())
        g->SetObjectScale(m_nHandle, scale);
}

void SRepresentUnit::ScaleTo(float scale, uint32_t durationMs)
{
    // Unlike the other timed calls, the duration is handed to the library as a float.
    if (IGraphic* g = Scene())
        g->ScaleObjectTo(m_nHandle, scale, static_cast<float>(durationMs));
}

void SRepresentUnit::SetColor(int32_t value)
{
    if (IGraphic* g = Scene())
        g->SetObjectMaterial(m_nHandle, Material(0, 1, value));
}

void SRepresentUnit::SetColorRGB(int32_t r, int32_t gr, int32_t b)
{
    if (IGraphic* g = Scene())
        g->SetObjectMaterial(m_nHandle, Material(1, 3, r, gr, b));
}

void SRepresentUnit::SetOutlineMode(int32_t mode)
{
    if (IGraphic* g = Scene())
        g->SetObjectMaterial(m_nHandle, Material(2, 3, mode != 0 ? 1 : 0, mode == 2 ? 1 : 0, 2));
}

void SRepresentUnit::SetAlpha(int32_t value)
{
    if (IGraphic* g = Scene())
        g->SetObjectMaterial(m_nHandle, Material(3, 1, value));
}

void SRepresentUnit::Detach()
{
    IGraphic* g = Scene();
    // Does nothing unless the unit is attached; afterwards the parent is recorded as -1.
    if (g == nullptr || m_nParent == -1)
        return;
    g->DetachObject(m_nParent, m_nHandle, 0);
    m_nParent = -1;
}

// Stores the position and heading that `MoveTo` starts from and that `SReplaceAllUnits` puts back
// after a scene switch.
int32_t SRepresentUnit::SetPosition(int32_t x, int32_t y, int32_t z, int32_t heading)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return 0;
    g->SetObjectPosition(m_nHandle, x, y, z, heading);
    m_nX = x, m_nY = y, m_nZ = z;
    m_nHeading = heading;
    return 1;
}

// The move starts from the stored position, which is updated at once to the target. A second
// `MoveTo` issued before the first has finished therefore starts from the first move's target. The
// stored heading is left as it is.
int32_t SRepresentUnit::MoveTo(int32_t x, int32_t y, int32_t z, uint32_t durationMs, int32_t flag)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return 0;
    SMoveToParam p;
    p.x = p.x2 = x;
    p.y = p.y2 = y;
    p.z = p.z2 = z;
    p.fromX = m_nX, p.fromY = m_nY, p.fromZ = m_nZ;
    // The distance is measured from the stored position to the target and handed to the library
    // along with the duration.
    const int32_t distance = SCalcDistance(SPoint3{m_nX, m_nY, m_nZ}, SPoint3{x, y, z});
    g->MoveObjectTo(m_nHandle, p, Ms(durationMs), distance, flag);
    m_nX = x, m_nY = y, m_nZ = z;
    return 1;
}

// The stored position is not updated, so `SReplaceAllUnits` still uses the last position set by
// another call.
void SRepresentUnit::MoveAlongPath(uint32_t durationMs, const char* pathName)
{
    if (IGraphic* g = Scene(); g != nullptr && pathName != nullptr)
        g->MoveObjectAlongPath(pathName, m_nHandle, Ms(durationMs), 1, 1);
}

// The stored x, y and z are updated, but the heading is not.
void SRepresentUnit::SetPositionWithAction(int32_t x, int32_t y, int32_t z, const char* actionName, int32_t value)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    SPositionActionParam p;
    PutName(p.action, actionName);
    p.x = x, p.y = y, p.z = z;
    p.value = value;
    g->SetObjectPositionWithAction(m_nHandle, p);
    m_nX = x, m_nY = y, m_nZ = z;
}

// Copies exactly six values and returns the library's own result, or 0 without graphics.
int32_t SRepresentUnit::SetMotionRates(const int32_t rates[6])
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return 0;
    SMotionRates p;
    std::memcpy(p.values, rates, sizeof p.values);
    return g->SetObjectMotionRates(m_nHandle, p);
}

// Returns 0 and leaves the outputs untouched until the model's node has been loaded
// (`SOnUnitNodeEvent` sets `m_nNode`).
int32_t SRepresentUnit::GetNodePosition(int32_t* x, int32_t* y, int32_t* z)
{
    IGraphic* g = Scene();
    if (g == nullptr || m_nNode == 0)
        return 0;
    int32_t out[3] = {0, 0, 0};
    g->GetNodePosition(out, m_nNode);
    *x = out[0], *y = out[1], *z = out[2];
    return 1;
}

// Leaves `angles` unchanged when there is no graphics object or no loaded node.
void SRepresentUnit::GetNodeRotation(int32_t angles[3])
{
    IGraphic* g = Scene();
    if (g == nullptr || m_nNode == 0)
        return;
    int32_t out[3] = {0, 0, 0};
    g->GetNodeRotation(out, m_nNode);
    std::memcpy(angles, out, sizeof out);
}

// The function and context are stored only after the library has taken them, and `ReleaseObject`
// clears them again.
void SRepresentUnit::SetHandler(uintptr_t func, uintptr_t context)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    g->SetObjectHandler(m_nHandle, reinterpret_cast<SObjectHandlerFn>(func), reinterpret_cast<void*>(context));
    m_pHandlerFunc = func;
    m_pHandlerContext = context;
}

// Any current attachment is undone first, so the unit records only one parent, the latest.
void SRepresentUnit::AttachTo(int32_t parent, const char* nodeName, int32_t flag, const char* text)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    Detach();
    g->AttachObject(parent, m_nHandle, nodeName, flag, text);
    m_nParent = parent;
}

// Visibility and activity are always set to the same value, and the value is stored for
// `IsVisible`.
void SRepresentUnit::SetVisible(int32_t visible, int32_t fade)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    g->SetObjectVisible(m_nHandle, visible, fade);
    g->SetObjectActive(m_nHandle, visible);
    m_bVisible = visible;
}

// A unit without a handle reports 0 whatever value it has stored.
int32_t SRepresentUnit::IsVisible() const { return Scene() != nullptr ? m_bVisible : 0; }

// The stored mask is what `SPickScene` tests when it collects candidates.
void SRepresentUnit::SetPickMask(int32_t mask)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    g->SetObjectPickMask(m_nHandle, mask);
    m_nPickMask = mask;
}

// ---------------------------------------------------------------------------
// SMeshUnit

SMeshUnit::~SMeshUnit() { SMeshUnit::Release(); }

// Creating again releases the old mesh first. If `CreateMesh` fails, the call returns 0 with the
// handle left at -1. On success the unit is registered, so the library's callbacks can find it,
// and every piece of play state is reset. The node stays 0 until the library reports the model as
// loaded.
int32_t SMeshUnit::Create(const int32_t* owner, int32_t pickMask, int32_t resourceId)
{
    if (m_nHandle != -1)
        Release();
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return 0;
    const int32_t handle = g->CreateMesh(resourceId, 1);
    if (handle == -1)
        return 0;
    m_nHandle = handle;
    g->SetObjectPickMask(m_nHandle, pickMask);
    m_nPickMask = pickMask;
    SRegisterUnitHandle(m_nHandle, this);
    // `owner` is optional; when given, word 0 becomes the owner kind and word 1 the owner index.
    m_nOwnerKind = owner != nullptr ? owner[0] : 0;
    m_nOwnerIndex = owner != nullptr ? owner[1] : 0;
    m_nNode = 0;
    m_bVisible = 1;
    m_fSpeedFactor = 1.0f;
    m_bGround = 1;
    m_nLinkFlag = 0;
    m_nLinkValue = -1;
    m_strEndHookAnim.clear();
    m_pEndHook = nullptr;
    m_pEndHookContext = 0;
    ClearTriggerHook();
    m_layers[0].Reset();
    m_layers[1].Reset();
    return 1;
}

int32_t SMeshUnit::LoadResource(const char* name)
{
    IGraphic* g = Scene();
    if (g == nullptr || name == nullptr)
        return 0;
    return g->LoadObjectResource(m_nHandle, name, 2);
}

// The library gets the speed multiplied by the speed factor, but the layer record keeps the
// unscaled speed so that `SetSpeedFactor` can scale it again later. Every call also adds an
// animation-end handler named after this play, which reports to `SOnAnimationEnd` through this
// unit's handle.
void SMeshUnit::PlayAnimation(const char* name, int32_t playKind, int32_t loopCount, float speed, int32_t layer,
                              int32_t playTag, int32_t valueA, int32_t valueB)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(name))
        return;
    SAnimPlayParam p;
    p.object = m_nHandle;
    PutName(p.name, name);
    p.playKind = playKind;
    p.loopCount = loopCount;
    p.speed = speed * m_fSpeedFactor;
    p.layer = layer;
    p.playTag = playTag;
    p.valueA = valueA;
    p.valueB = valueB;
    p.fadeMs = 200;
    g->PlayAnimation(p);

    SObjectEventHandler end;
    end.callback = SOnAnimationEnd;
    end.target = m_nHandle;
    PutName(end.name, name);
    g->AddObjectEventHandler(m_nHandle, kObjectEventAnimEnd, end);

    // Plays of kind 3 are sent to the library but not recorded, so `IsPlaying`, `IsLooping` and
    // `EndLayerAnimation` never see them.
    if (playKind == 3)
        return;
    auto record = [&](SMeshAnimChannel& c) {
        c.name = name;
        c.speed = speed;
        c.playTag = playTag;
        // Only a loop count of -1 is recorded as looping.
        c.loop = loopCount == -1 ? 1 : 0;
    };
    if (playKind == 2 && (layer == 0 || layer == 1) && !m_layers[1 - layer].name.empty()) {
        // A play over what the other layer keeps playing (the upper body
        // waves while the legs run): that layer alone, its rotation kept.
        record(m_layers[layer]);
        return;
    }
    // In every other case both layers take the play, and layer 1 copies layer 0's angles. For
    // example, a kind-2 play on layer 0 records on layer 0 alone while layer 1 has a name, but
    // records on both layers when layer 1 is empty.
    record(m_layers[0]);
    record(m_layers[1]);
    m_layers[1].pitch = m_layers[0].pitch;
    m_layers[1].heading = m_layers[0].heading;
    m_layers[1].roll = m_layers[0].roll;
}

// Returns the ended play's tag, or 0 when neither layer has this name. When both layers have the
// name, both are cleared and layer 0's tag is returned. This is called both by `SOnAnimationEnd`
// and by `StopAnimation`.
int32_t SMeshUnit::EndLayerAnimation(const char* name)
{
    if (Empty(name))
        return 0;
    const bool on0 = m_layers[0].name == name;
    const bool on1 = m_layers[1].name == name;
    if (!on0 && !on1)
        return 0;
    if (on0 && on1) {
        const int32_t tag = m_layers[0].playTag;
        m_layers[0].ClearPlay();
        m_layers[1].ClearPlay();
        return tag;
    }
    SMeshAnimChannel& ended = m_layers[on0 ? 0 : 1];
    const SMeshAnimChannel& other = m_layers[on0 ? 1 : 0];
    const int32_t tag = ended.playTag;
    // The layer goes back to what the other one plays.
    ended.ClearPlay();
    ended.name = other.name;
    ended.speed = other.speed;
    ended.playTag = other.playTag;
    ended.loop = other.loop;
    return tag;
}

void SMeshUnit::StopAnimation(int32_t layer, int32_t onlyIfLayersDiffer)
{
    if (layer != 0 && layer != 1)
        return;
    // With the flag set, the call returns when both layers hold the same name, and that includes
    // both being empty.
    if (onlyIfLayersDiffer != 0 && m_layers[0].name == m_layers[1].name)
        return;
    IGraphic* g = Scene();
    const std::string name = m_layers[layer].name;   // a copy: ending the play clears the layer
    if (g == nullptr || name.empty())
        return;
    // The layer records are updated before the library is told to stop, and the play tag they held
    // is passed along with the stop.
    const int32_t tag = EndLayerAnimation(name.c_str());
    g->StopAnimation(m_nHandle, name.c_str(), tag);
}

// Each layer with this name is updated, so when both layers share the name the library is called
// twice.
void SMeshUnit::SetAnimationSpeed(const char* name, float speed)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(name))
        return;
    for (SMeshAnimChannel& c : m_layers) {
        if (c.name != name)
            continue;
        g->SetAnimationSpeed(m_nHandle, speed * m_fSpeedFactor, name, c.playTag);
        c.speed = speed;
    }
}

void SMeshUnit::SetSpeedFactor(float factor)
{
    IGraphic* g = Scene();
    if (g == nullptr || std::fabs(factor - m_fSpeedFactor) < 0.005f)
        return;
    m_fSpeedFactor = factor;
    for (const SMeshAnimChannel& c : m_layers) {
        const std::string name = c.name;
        SetAnimationSpeed(name.c_str(), c.speed);
    }
    g->SetObjectTimeScale(m_nHandle, factor);
}

// Does nothing unless a layer has this name; the library's loop is turned off and the name's loop
// flags are cleared.
void SMeshUnit::StopLooping(const char* name)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(name) || (m_layers[0].name != name && m_layers[1].name != name))
        return;
    g->SetAnimationLoop(m_nHandle, name, 0);
    for (SMeshAnimChannel& c : m_layers)
        if (c.name == name)
            c.loop = 0;
}

// Answers from the layer records only, not from the library.
int32_t SMeshUnit::IsPlaying(const char* name) const
{
    if (Scene() == nullptr || Empty(name))
        return 0;
    return m_layers[0].name == name || m_layers[1].name == name ? 1 : 0;
}

int32_t SMeshUnit::IsLooping(const char* name) const
{
    if (Scene() == nullptr || Empty(name))
        return 0;
    for (const SMeshAnimChannel& c : m_layers)
        if (c.name == name)
            return c.loop;
    return 0;
}

// Selector 0 reads layer 0, and selectors 1 and 2 read layer 1. Any other selector, or a unit
// without a handle, gives -1.
int32_t SMeshUnit::GetLayerHeading(int32_t selector) const
{
    if (Scene() == nullptr)
        return -1;
    if (selector == 0)
        return m_layers[0].heading;
    if (selector == 1 || selector == 2)
        return m_layers[1].heading;
    return -1;
}

int32_t SMeshUnit::HasAnimation(const char* name)
{
    IGraphic* g = Scene();
    // A model that is not loaded yet counts as having every animation.
    if (g == nullptr || m_nNode == 0 || Empty(name))
        return 1;
    return g->HasAnimation(m_nNode, name, 0);
}

void SMeshUnit::SetPart(const char* slot, const char* resource)
{
    if (IGraphic* g = Scene(); g != nullptr && !Empty(slot) && !Empty(resource))
        g->SetObjectPart(m_nHandle, slot, resource);
}

void SMeshUnit::ClearPart(const char* slot)
{
    if (IGraphic* g = Scene(); g != nullptr && !Empty(slot))
        g->ClearObjectPart(m_nHandle, slot);
}

// An empty or null resource clears the parameter instead of setting it.
void SMeshUnit::SetPartParam(const char* param, const char* resource)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(param))
        return;
    if (!Empty(resource))
        g->SetObjectParamResource(m_nHandle, param, resource);
    else
        g->ClearObjectParam(m_nHandle, param);
}

// Only the top byte (bits 24 to 31) decides: 0x00FF0000 clears the parameter, while 0x80FF0000
// sets it.
void SMeshUnit::SetColorParam(const char* param, uint32_t argb)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(param))
        return;
    if ((argb >> 24) != 0)
        g->SetObjectParamColor(m_nHandle, param, argb);
    else
        g->ClearObjectParam(m_nHandle, param);
}

// Gives 0 when the model is not loaded, or the initial 0 when the library leaves the value
// unwritten.
int32_t SMeshUnit::GetModelParam(const char* name, int32_t index)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(name) || m_nNode == 0)
        return 0;
    int32_t value = 0;
    g->GetModelValue(m_nNode, name, index, &value);
    return value;
}

// Material kind 6 carries a float in `real` rather than in the integer words.
void SMeshUnit::SetEffectIntensity(float intensity)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    SMaterialParam p;
    p.kind = 6;
    p.real = intensity;
    g->SetObjectMaterial(m_nHandle, p);
}

int32_t SMeshUnit::SetAnimationTime(const char* name, int32_t time)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(name))
        return 0;
    SAnimTimeParam p;
    PutName(p.name, name);
    p.time = time;
    return g->SetAnimationTime(m_nHandle, p);
}

void SMeshUnit::PlayTargetedEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t value, int32_t radius,
                                   int32_t value2, int32_t value3)
{
    IGraphic* g = Scene();
    if (g == nullptr || Empty(name))
        return;
    STargetedEffectParam p;
    p.object = m_nHandle;
    PutName(p.name, name);
    p.x = x, p.y = y, p.z = z;
    p.value = value;
    p.radius = radius;
    p.value2 = value2;
    p.value3 = value3;
    g->PlayTargetedEffect(p);
}

void SMeshUnit::EnableActionTrigger(const char* actionName, int32_t kind, const char* triggerName)
{
    if (IGraphic* g = Scene())
        g->EnableActionTrigger(m_nHandle, kind, triggerName, actionName, 0);
}

// The action, hook and context are stored even without graphics or with a null hook, and a later
// call replaces them. A library handler is added only once per action name, because the names
// already registered are remembered below.
void SMeshUnit::SetTriggerHook(const char* actionName, SMeshEndHook hook, uintptr_t context)
{
    if (Empty(actionName))
        return;
    m_strTriggerHookAction = actionName;
    m_pTriggerHook = hook;
    m_pTriggerHookContext = context;
    IGraphic* g = Scene();
    if (hook == nullptr || g == nullptr)
        return;
    for (const std::string& known : m_triggerHandlerActions)
        if (known == actionName)
            return;
    AddNamedHandler(*g, m_nHandle, kObjectEventActionTrigger, SOnActionTrigger, m_nHandle, actionName);
    m_triggerHandlerActions.push_back(actionName);
}

// Clearing the remembered names means the next `SetTriggerHook` after `Create` or `Release`
// registers its handler again on the new handle.
void SMeshUnit::ClearTriggerHook()
{
    m_strTriggerHookAction.clear();
    m_pTriggerHook = nullptr;
    m_pTriggerHookContext = 0;
    m_triggerHandlerActions.clear();
}

// A hit handler carries the caller's object and value, the name, three values and sub-kind 1.
void SMeshUnit::AddHitHandler(uintptr_t callerObject, int32_t callerValue, const char* name, int32_t v1, int32_t v2,
                              int32_t v3)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    SObjectEventHandler h;
    h.callback = g_hitCallback;
    h.callerObject = reinterpret_cast<void*>(callerObject);
    h.callerValue = callerValue;
    PutName(h.name, name);
    h.values[0] = v1;
    h.values[1] = v2;
    h.values[2] = v3;
    h.subKind = 1;
    g->AddObjectEventHandler(m_nHandle, kObjectEventHit, h);
}

// Marks use the same event kind as hits, with sub-kind 4 and a callback that returns 0.
void SMeshUnit::AddMarkHandler(int32_t callerValue, const char* name)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    SObjectEventHandler h;
    h.callback = IgnoreMark;
    h.callerValue = callerValue;
    PutName(h.name, name);
    h.subKind = 4;
    g->AddObjectEventHandler(m_nHandle, kObjectEventHit, h);
}

// The NPC index, not this unit's handle, is what the handler reports to.
void SMeshUnit::AddMotionEndHandler(int32_t npcIndex, const char* name)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    AddNamedHandler(*g, m_nHandle, kObjectEventMotionEnd, g_motionEndCallback, npcIndex, name);
}

// The library gets the clamped pitch, but the layers store the pitch as given. For example, a
// pitch of 10000 is sent as 5461 and stored as 10000, and `TurnLayersTo` later compares against
// 10000.
void SMeshUnit::SetRotation(int32_t heading, int32_t pitch, int32_t roll)
{
    IGraphic* g = Scene();
    if (g == nullptr)
        return;
    g->SetObjectOrientation(m_nHandle, SClampPitch(pitch), heading, roll, 2, 7);
    for (SMeshAnimChannel& c : m_layers) {
        c.pitch = pitch;
        c.heading = heading;
        c.roll = roll;
    }
}

// Selector 2 turns both layers, and mask 7 covers pitch, heading and roll.
void SMeshUnit::RotateTo(int32_t heading, int32_t pitch, int32_t roll, uint32_t durationMs)
{
    TurnLayersTo(2, heading, pitch, roll, durationMs, 7);
}

// Selectors 0 and 1 turn one layer, 2 or more turn both, and negative selectors are ignored. Only
// axes in the mask (1 pitch, 2 heading, 4 roll) are compared and stored. For example, with
// selector 1, mask 2 and heading 100 while layer 1 already holds 100, nothing is sent.
void SMeshUnit::TurnLayersTo(int32_t selector, int32_t heading, int32_t pitch, int32_t roll, uint32_t durationMs,
                             int32_t axisMask)
{
    IGraphic* g = Scene();
    if (g == nullptr || selector < 0)
        return;
    bool changed = false;
    auto take = [&changed](int32_t& stored, int32_t value) {
        if (stored != value) {
            stored = value;
            changed = true;
        }
    };
    for (int i = 0; i < 2; ++i) {
        if (selector < 2 && selector != i)
            continue;
        SMeshAnimChannel& c = m_layers[i];
        if (axisMask & 1)
            take(c.pitch, pitch);
        if (axisMask & 2)
            take(c.heading, heading);
        if (axisMask & 4)
            take(c.roll, roll);
    }
    if (changed)
        g->TurnObjectTo(m_nHandle, SClampPitch(pitch), heading, roll, Ms(durationMs), selector, axisMask);
}

// The handle is removed from the registry while it is still valid, because `ReleaseObject` sets it
// to -1 at the end.
void SMeshUnit::Release()
{
    if (m_nHandle != -1)
        SUnregisterUnitHandle(m_nHandle);
    m_layers[0].Reset();
    m_layers[1].Reset();
    ClearTriggerHook();
    ReleaseObject();
}

void SMeshUnit::Detach()
{
    SRepresentUnit::Detach();
    // The model's orientation was relative to its parent while attached:
    // layer 0's rotation is put back (when the layers' stored angles differ).
    RotateTo(m_layers[0].heading, m_layers[0].pitch, m_layers[0].roll, 200);
}

// ---------------------------------------------------------------------------
// SEffectUnit

SEffectUnit::~SEffectUnit() { SEffectUnit::Release(); }

// The handle is removed from the registry before `ReleaseObject` resets it to -1.
void SEffectUnit::Release()
{
    if (m_nHandle != -1)
        SUnregisterUnitHandle(m_nHandle);
    ReleaseObject();
    m_strName.clear();
}

// An empty name returns 0 and keeps any existing effect. Otherwise the old effect is released
// first. The effect is neither attached nor freed on its own, so it lasts until `Release`. With a
// pick mask of 0 it is never a pick candidate.
int32_t SEffectUnit::Create(const char* name, int32_t x, int32_t y, int32_t z, const SEffectAttachInfo* info)
{
    if (Empty(name))
        return 0;
    if (m_nHandle != -1)
        Release();
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return 0;
    m_strName = name;
    m_nNode = 0;
    m_bVisible = 1;
    m_nPickMask = 0;
    SEffectCreateParam p = EffectRecord(name, info);
    p.attached = 0;
    p.autoRelease = 0;
    p.x = x, p.y = y, p.z = z;
    const int32_t handle = g->CreateEffect(p, 0, 0);
    if (handle == -1)
        return 0;
    m_nHandle = handle;
    // Kept so that the effect goes back to its place after a scene switch
    // (SReplaceAllUnits) instead of to the origin.
    m_nX = x, m_nY = y, m_nZ = z;
    m_nHeading = 0;
    SRegisterUnitHandle(m_nHandle, this);
    m_nOwnerKind = 0;
    m_nOwnerIndex = 0;
    g->SetObjectPickMask(m_nHandle, 0);
    return 1;
}

// The effect frees itself, and its handle is neither kept nor registered. Its rotation is set with
// `valueE` as the first angle and `valueD` as the second.
int32_t SPlayOneShotEffect(const char* name, const SEffectAttachInfo* info, int32_t x, int32_t y, int32_t z,
                           int32_t valueD, int32_t valueE)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr || Empty(name))
        return 0;
    SEffectCreateParam p = EffectRecord(name, info);
    p.attached = 0;
    p.autoRelease = 1;
    p.x = x, p.y = y, p.z = z;
    const int32_t handle = g->CreateEffect(p, 0, 0);
    if (handle == -1)
        return 0;
    g->SetObjectRotation(handle, valueE, valueD, 0);
    return 1;
}

// The effect is created as a child of the mesh in the given group, with the block's offset as its
// position. The caller gets the library's handle (or -1) and must keep it, because the handle is
// not registered here.
int32_t SCreateAttachedEffect(const SEffectAttachInfo* info, SMeshUnit* mesh, int32_t group, const char* name,
                              int32_t autoRelease)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr || mesh == nullptr || mesh->m_nHandle == -1 || Empty(name))
        return -1;
    SEffectCreateParam p = EffectRecord(name, info);
    p.attached = 1;
    p.autoRelease = autoRelease;
    p.parent = mesh->m_nHandle;
    p.group = group;
    if (info != nullptr) {
        p.x = info->offset[0], p.y = info->offset[1], p.z = info->offset[2];
        p.flagD = info->flagD;
        p.flagE = info->flagE;
        p.flagF = info->flagF;
    }
    return g->CreateEffect(p, 0, 0);
}

// Turns only the heading, over 200 ms; the mesh is checked for a handle but not otherwise used.
void SRotateEffectTo(int32_t effectHandle, SMeshUnit* mesh, int32_t heading)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr || mesh == nullptr || mesh->m_nHandle == -1 || effectHandle == -1)
        return;
    g->RotateObjectTo(effectHandle, 0, heading, 0, 200);
}

// ---------------------------------------------------------------------------
// SImageUnit

SImageUnit::~SImageUnit() { Release(); }

// The checks come before `Release`, so a null or empty picture keeps the current image. A failed
// creation leaves the handle at -1 and returns false.
bool SImageUnit::Create(const char* picture)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr || Empty(picture))
        return false;
    Release();
    m_nHandle = g->CreateImage(picture);
    return m_nHandle != -1;
}

void SImageUnit::Release()
{
    if (m_nHandle == -1)
        return;
    if (IGraphic* g = SGetGraphic())
        g->DestroyImage(m_nHandle);
    m_nHandle = -1;
}

void SImageUnit::MoveTo(int32_t x, int32_t y, int32_t z, uint32_t durationMs, int32_t flag)
{
    if (IGraphic* g = SGetGraphic(); g != nullptr && m_nHandle != -1)
        g->MoveImageTo(m_nHandle, x, y, z, Ms(durationMs), flag);
}

void SImageUnit::ScaleTo(float sx, float sy, uint32_t durationMs)
{
    if (IGraphic* g = SGetGraphic(); g != nullptr && m_nHandle != -1)
        g->ScaleImageTo(m_nHandle, sx, sy, Ms(durationMs));
}

void SImageUnit::SetAlpha(float alpha)
{
    if (IGraphic* g = SGetGraphic(); g != nullptr && m_nHandle != -1)
        g->SetImageAlpha(m_nHandle, alpha);
}

void SImageUnit::FadeTo(float alpha, uint32_t durationMs)
{
    if (IGraphic* g = SGetGraphic(); g != nullptr && m_nHandle != -1)
        g->FadeImageTo(m_nHandle, alpha, Ms(durationMs));
}

// ---------------------------------------------------------------------------
// Registry and the library's callbacks

void SRegisterUnitHandle(int32_t handle, SRepresentUnit* unit)
{
    // Handle -1 is ignored, and registering a handle again replaces the unit stored for it.
    if (handle != -1)
        Registry()[handle] = unit;
}

void SUnregisterUnitHandle(int32_t handle)
{
    if (handle != -1)
        Registry().erase(handle);
}

SRepresentUnit* SFindUnitByHandle(int32_t handle)
{
    if (handle == -1)
        return nullptr;
    const auto it = Registry().find(handle);
    return it != Registry().end() ? it->second : nullptr;
}

// Puts each registered unit back at its stored position and heading. Units moved by `MoveTo` or
// `SetPositionWithAction` keep the heading from the last `SetPosition`.
void SReplaceAllUnits()
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return;
    for (const auto& [handle, unit] : Registry())
        if (unit != nullptr && unit->m_nHandle != -1)
            g->SetObjectPosition(unit->m_nHandle, unit->m_nX, unit->m_nY, unit->m_nZ, unit->m_nHeading);
}

// Only the map is emptied; the units keep their handles.
void SClearUnitRegistry() { Registry().clear(); }

// A loaded event stores the node and an unloaded event resets it to 0. Other event kinds and
// handles not in the registry are ignored. Picking, node position and rotation, `HasAnimation` and
// `GetModelParam` all depend on this node.
void SOnUnitNodeEvent(int32_t kind, const void* record)
{
    if (record == nullptr || (kind != kNodeEventLoaded && kind != kNodeEventUnloaded))
        return;
    const auto* event = static_cast<const SUnitNodeEvent*>(record);
    SRepresentUnit* unit = SFindUnitByHandle(event->handle);
    if (unit != nullptr)
        unit->m_nNode = kind == kNodeEventLoaded ? event->node : 0;
}

// The cast skips units that are not meshes. The layer records are updated before the end hook
// runs, and the hook runs only when the ended name equals the stored end-hook animation. The
// callback returns 0 on every path.
int32_t SOnAnimationEnd(const SObjectEventHandler& handler)
{
    auto* mesh = dynamic_cast<SMeshUnit*>(SFindUnitByHandle(handler.target));
    if (mesh == nullptr)
        return 0;
    const std::string name = FieldText(handler.name);
    mesh->EndLayerAnimation(name.c_str());
    if (mesh->m_pEndHook != nullptr && !name.empty() && name == mesh->m_strEndHookAnim)
        mesh->m_pEndHook(4, mesh->m_pEndHookContext, 0, 1);
    return 0;
}

// Only the latest hook's action is reported; handlers left from earlier actions reach here but do
// not match.
int32_t SOnActionTrigger(const SObjectEventHandler& handler)
{
    auto* mesh = dynamic_cast<SMeshUnit*>(SFindUnitByHandle(handler.target));
    if (mesh == nullptr || mesh->m_pTriggerHook == nullptr)
        return 0;
    const std::string name = FieldText(handler.name);
    if (!name.empty() && name == mesh->m_strTriggerHookAction)
        mesh->m_pTriggerHook(kObjectEventActionTrigger, mesh->m_pTriggerHookContext, 0, 0);
    return 0;
}

void SSetUnitHitCallback(SObjectEventFn callback) { g_hitCallback = callback; }

void SSetUnitMotionEndCallback(SObjectEventFn callback) { g_motionEndCallback = callback; }

// ---------------------------------------------------------------------------
// Action triggers

void SSetActTrigger(int32_t actionIndex, const char* triggerName, SNpcRepresent* represent, int32_t enable)
{
    // Nothing is done unless the body model has a handle and graphics exist.
    if (represent == nullptr || represent->m_body.m_nHandle == -1 || SGetGraphic() == nullptr)
        return;
    // Actions 0..255 of the action-name table; any other index (or no
    // table) names the empty action.
    const SNpcAniCfgSet* names = SGetNpcAniCfg();
    const char* action = names != nullptr ? names->GetActionName(actionIndex) : "";
    // A nonzero `enable` turns the trigger on, and 0 puts it to sleep through
    // `ClientSleepTrigger`; both use kind 0.
    if (enable != 0)
        represent->m_body.EnableActionTrigger(action, 0, triggerName);
    else
        SNpc::ClientSleepTrigger(&represent->m_body, action, 0, triggerName);
}

void SNpc::ClientSleepTrigger(SMeshUnit* unit, const char* actionName, int32_t kind, const char* triggerName)
{
    if (unit == nullptr || unit->m_nHandle == -1)
        return;
    if (IGraphic* g = SGetGraphic())
        g->SleepActionTrigger(unit->m_nHandle, kind, triggerName, actionName, 0);
}

// ---------------------------------------------------------------------------
// Pick

int32_t SPickScene(SPickResult* out, const char* sceneName, int32_t pickMask, int32_t x, int32_t y, int32_t flagA,
                   int32_t flagB, int32_t referenceValue, int32_t secondMask)
{
    // Without graphics the call returns 0 and `out` is left untouched.
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return 0;
    *out = SPickResult{0, 0, 0, 0, 0};
    uint32_t nodes[kMaxPickCandidates];
    int32_t count = 0;
    // A `pickMask` of 0 gives no candidates even when `secondMask` is set. Candidates are taken in
    // ascending handle order and stop at `kMaxPickCandidates`.
    if (pickMask != 0) {
        for (const auto& [handle, unit] : Registry()) {
            if (count == kMaxPickCandidates)
                break;
            // A model that is not loaded yet has no node to test.
            if (unit == nullptr || unit->m_nNode == 0)
                continue;
            // A unit qualifies when its mask shares a bit with either mask.
            if ((unit->m_nPickMask & pickMask) != 0 || (unit->m_nPickMask & secondMask) != 0)
                nodes[count++] = unit->m_nNode;
        }
    }
    // `flagA` sets bit 0 and `flagB` sets bit 1; for example, `flagA` = 5 with `flagB` = 0 gives
    // 1, and both nonzero give 3.
    const int32_t flags = (flagB != 0 ? 2 : 0) | (flagA != 0 ? 1 : 0);
    SPickResult result{0, 0, 0, 0, 0};
    g->PickScene(&result, sceneName, x, y, pickMask, flags, referenceValue, nodes, count, secondMask);
    *out = result;
    // Returns 1 whenever graphics exist, hit or not; the result record tells the outcome.
    return 1;
}
