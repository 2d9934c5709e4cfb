#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "platform/graphics/graphic.h"

// Units that stand for one scene object, effect or image of the graphics
// library. Every handle is the library's 32-bit handle, -1 for none; a
// unit without a handle ignores everything but its creation.
//
// A unit keeps a copy of what it last applied (position, heading,
// visibility, pick mask, the two animation layers' plays and rotations) so
// that callers can read it back, unchanged rotations are not sent again and
// every model can be placed again after another scene was shown. Every
// operation does nothing (0, false, -1) while there is no graphics object
// (SGetGraphic) or the unit holds no handle, except that letting go of a
// unit always takes it out of the handle registry.
//
// The records passed to the library (SAnimPlayParam, SEffectCreateParam,
// SObjectEventHandler, SPickResult, SUnitNodeEvent, ...) are the graphics
// interface's (platform/graphics/graphic.h).
//
// Units, the registry and the library's callbacks belong to the logic side
// (the logic thread, or the main thread when there is none); nothing here
// is locked. Units sit in the registry by address: they are never copied.

// The client's effect-parameter block that callers fill and the creation
// functions copy into the effect-create record.
struct SEffectAttachInfo {
    int32_t node = -1;
    int32_t offset[3] = {0, 0, 0};
    int32_t angles[3] = {0, 0, 0};
    int32_t scalePercent = 100;
    float intensity = 1.0f;
    int32_t valueC = 0;
    int32_t flagD = 0;
    int32_t flagE = 1;
    int32_t flagF = 1;
};

class SRepresentUnit {
public:
    int32_t m_nHandle = -1;
    int32_t m_nParent = -1;
    int32_t m_nOwnerKind = 0;  // 1: a world object of the NPC pool
    int32_t m_nOwnerIndex = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nZ = 0;
    int32_t m_nHeading = 0;
    uint32_t m_nNode = 0;
    int32_t m_bVisible = 1;
    int32_t m_nPickMask = 0;
    uintptr_t m_pHandlerFunc = 0;
    uintptr_t m_pHandlerContext = 0;

    SRepresentUnit() = default;
    SRepresentUnit(const SRepresentUnit&) = delete;
    SRepresentUnit& operator=(const SRepresentUnit&) = delete;
    virtual ~SRepresentUnit();
    virtual void SetRotation(int32_t a, int32_t b, int32_t c);
    virtual void RotateTo(int32_t a, int32_t b, int32_t c, uint32_t durationMs);
    virtual void Release();
    virtual void SetScale(float scale);
    virtual void ScaleTo(float scale, uint32_t durationMs);
    virtual void SetColor(int32_t value);
    virtual void SetColorRGB(int32_t r, int32_t g, int32_t b);
    virtual void SetOutlineMode(int32_t mode);
    virtual void SetAlpha(int32_t value);
    virtual void Detach();

    int32_t SetPosition(int32_t x, int32_t y, int32_t z, int32_t heading);
    int32_t MoveTo(int32_t x, int32_t y, int32_t z, uint32_t durationMs, int32_t flag);
    void MoveAlongPath(uint32_t durationMs, const char* pathName);
    void SetPositionWithAction(int32_t x, int32_t y, int32_t z, const char* actionName, int32_t value);
    int32_t SetMotionRates(const int32_t rates[6]);
    int32_t GetNodePosition(int32_t* x, int32_t* y, int32_t* z);
    void GetNodeRotation(int32_t angles[3]);
    void SetHandler(uintptr_t func, uintptr_t context);
    void AttachTo(int32_t parent, const char* nodeName, int32_t flag, const char* text);
    void SetVisible(int32_t visible, int32_t fade);
    int32_t IsVisible() const;
    void SetPickMask(int32_t mask);

protected:
    // The graphics object when it exists and the unit holds a handle.
    IGraphic* Scene() const;
    // The base release: the handler taken back and the object destroyed
    // (when the graphics object exists); handler pair 0, handle -1, node 0.
    void ReleaseObject();
};

// One layer of a mesh's animation.
struct SMeshAnimChannel {
    std::string name;
    float speed = 1.0f;
    int32_t playTag = 0;
    int32_t pitch = -1;
    int32_t heading = -1;
    int32_t roll = -1;
    int32_t loop = 0;

    void Reset()
    {
        ClearPlay();
        pitch = heading = roll = -1;
    }
    // Ends the play; the layer keeps its rotation.
    void ClearPlay()
    {
        name.clear();
        speed = 1.0f;
        playTag = 0;
        loop = 0;
    }
};

// The end hook of a mesh's animation: hook(4, context, 0, 1).
using SMeshEndHook = void (*)(int32_t kind, uintptr_t context, int32_t a, int32_t b);

class SMeshUnit : public SRepresentUnit {
public:
    SMeshAnimChannel m_layers[2];
    std::string m_strEndHookAnim;
    SMeshEndHook m_pEndHook = nullptr;
    uintptr_t m_pEndHookContext = 0;
    // The trigger hook: hook(kObjectEventActionTrigger, context, 0, 0) when
    // the animation reaches the trigger of the action named here.
    std::string m_strTriggerHookAction;
    SMeshEndHook m_pTriggerHook = nullptr;
    uintptr_t m_pTriggerHookContext = 0;
    // Actions whose trigger handler the library already holds for this
    // handle: the library keeps every record it is given, so each action's
    // handler is added once and the hook decides whom it reaches.
    std::vector<std::string> m_triggerHandlerActions;
    float m_fSpeedFactor = 1.0f;
    int32_t m_bGround = 1;
    int32_t m_nLinkFlag = 0;
    int32_t m_nLinkValue = -1;

    SMeshUnit() = default;
    ~SMeshUnit() override;
    void SetRotation(int32_t heading, int32_t pitch, int32_t roll) override;
    void RotateTo(int32_t heading, int32_t pitch, int32_t roll, uint32_t durationMs) override;
    void Release() override;
    void Detach() override;

    // owner: {kind, index}, or null for an anonymous model.
    int32_t Create(const int32_t* owner, int32_t pickMask, int32_t resourceId);
    int32_t LoadResource(const char* name);
    void PlayAnimation(const char* name, int32_t playKind, int32_t loopCount, float speed, int32_t layer,
                       int32_t playTag, int32_t valueA, int32_t valueB);
    void StopAnimation(int32_t layer, int32_t onlyIfLayersDiffer);
    // Ends the name on the layers that play it; the play tag of the last.
    int32_t EndLayerAnimation(const char* name);
    void SetAnimationSpeed(const char* name, float speed);
    void SetSpeedFactor(float factor);
    void StopLooping(const char* name);
    int32_t IsPlaying(const char* name) const;
    int32_t IsLooping(const char* name) const;
    int32_t GetLayerHeading(int32_t selector) const;
    int32_t HasAnimation(const char* name);
    void SetPart(const char* slot, const char* resource);
    void ClearPart(const char* slot);
    void SetPartParam(const char* param, const char* resource);
    void SetColorParam(const char* param, uint32_t argb);
    int32_t GetModelParam(const char* name, int32_t index);
    void SetEffectIntensity(float intensity);
    int32_t SetAnimationTime(const char* name, int32_t time);
    void PlayTargetedEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t value, int32_t radius,
                            int32_t value2, int32_t value3);
    void EnableActionTrigger(const char* actionName, int32_t kind, const char* triggerName);
    // Points the trigger hook at `hook` for the action; a null hook only
    // takes the hook back.
    void SetTriggerHook(const char* actionName, SMeshEndHook hook, uintptr_t context);
    void AddHitHandler(uintptr_t callerObject, int32_t callerValue, const char* name, int32_t v1, int32_t v2,
                       int32_t v3);
    void AddMarkHandler(int32_t callerValue, const char* name);
    void AddMotionEndHandler(int32_t npcIndex, const char* name);
    void TurnLayersTo(int32_t selector, int32_t heading, int32_t pitch, int32_t roll, uint32_t durationMs,
                      int32_t axisMask);

private:
    void ClearTriggerHook();
};

class SEffectUnit : public SRepresentUnit {
public:
    std::string m_strName;

    SEffectUnit() = default;
    ~SEffectUnit() override;
    void Release() override;

    int32_t Create(const char* name, int32_t x, int32_t y, int32_t z, const SEffectAttachInfo* info);
};

// An image of the movie's image role; not polymorphic.
class SImageUnit {
public:
    std::string m_strPicture;
    int32_t m_nHandle = -1;

    SImageUnit() = default;
    SImageUnit(const SImageUnit&) = delete;
    SImageUnit& operator=(const SImageUnit&) = delete;
    ~SImageUnit();

    bool Create(const char* picture);
    void Release();
    void MoveTo(int32_t x, int32_t y, int32_t z, uint32_t durationMs, int32_t flag);
    // Scales the image over `durationMs`.
    void ScaleTo(float sx, float sy, uint32_t durationMs);
    void SetAlpha(float alpha);
    // Fades the image to `alpha` over `durationMs`.
    void FadeTo(float alpha, uint32_t durationMs);
};

class SNpcRepresent;

// Free functions of the units.
int32_t SPlayOneShotEffect(const char* name, const SEffectAttachInfo* info, int32_t x, int32_t y, int32_t z,
                           int32_t valueD, int32_t valueE);
int32_t SCreateAttachedEffect(const SEffectAttachInfo* info, SMeshUnit* mesh, int32_t group, const char* name,
                              int32_t autoRelease);
void SRotateEffectTo(int32_t effectHandle, SMeshUnit* mesh, int32_t heading);

// The registry of units that own a scene object, by handle.
void SRegisterUnitHandle(int32_t handle, SRepresentUnit* unit);
void SUnregisterUnitHandle(int32_t handle);
SRepresentUnit* SFindUnitByHandle(int32_t handle);
void SReplaceAllUnits();
// Empties the registry at exit.
void SClearUnitRegistry();

// The graphics library's node callback (handed over as the core's
// representation callback, IGraphic::SetRepresentCallback): kind 0 a unit's
// model was loaded (the SUnitNodeEvent gives its node), kind 1 unloaded.
// Other kinds, a null record and unknown handles are ignored.
void SOnUnitNodeEvent(int32_t kind, const void* record);
// The animation-end handler every play registers: ends the animation on the
// unit's layers and calls its end hook when that animation was its end-hook
// animation. 0.
int32_t SOnAnimationEnd(const SObjectEventHandler& handler);
// The action-trigger handler a trigger hook registers: calls the unit's
// trigger hook when the record names its hook action. 0.
int32_t SOnActionTrigger(const SObjectEventHandler& handler);
// The combat code's hit callback and the motion code's motion-end callback,
// put into the handler records of AddHitHandler / AddMotionEndHandler; null
// makes the library call nothing. The combat code sets the hit callback
// before each AddHitHandler; nothing registers a motion-end handler (the
// action motion learns of its end through the animation-end hook), so the
// motion-end callback stays null.
void SSetUnitHitCallback(SObjectEventFn callback);
void SSetUnitMotionEndCallback(SObjectEventFn callback);

// The pitch a mesh rotation sends: from 5,462 to 32,767 it is 5,461 and
// from 32,768 to 60,074 it is 60,075 (at most 30 degrees up or down).
int32_t SClampPitch(int32_t pitch);

// Action triggers on a character's body model.
void SSetActTrigger(int32_t actionIndex, const char* triggerName, SNpcRepresent* represent, int32_t enable);

// Scene picking: the loaded units whose pick mask shares a bit with
// `pickMask` or `secondMask` (none when `pickMask` is 0), at most
// kMaxPickCandidates in handle order, are offered to the library with the
// two style flags. 1 with the library's answer in `out` (zero first) when
// the graphics object exists; 0 with `out` untouched otherwise.
inline constexpr int32_t kMaxPickCandidates = 512;
int32_t SPickScene(SPickResult* out, const char* sceneName, int32_t pickMask, int32_t x, int32_t y, int32_t flagA,
                   int32_t flagB, int32_t referenceValue, int32_t secondMask);
