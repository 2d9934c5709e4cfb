#pragma once
#include <cstdint>

#include "base/fixed_math.h"
#include "world/represent/represent_unit.h"

// One kept body effect.
struct SBodyEffectSlot {
    int32_t id = 0;  // body-effect id, 0 = empty
    int32_t handle = -1;
};

// A row of the body-effect table ("NpcRes", config/npc_tables.h).
struct SNpcBodyEffect;


// The models of one character in the scene: the body, a second model (the
// mount or shape, while figure part 6 is 2 or more, with the body hung on
// it), kept body effects and the four visibility permits. Every request does
// nothing without the graphics object or when its target model has no
// handle; action indexes of 256 or more, empty action names, unknown
// body-effect ids and part indexes outside 0 to 23 are ignored.
class SNpcRepresent {
public:
    static constexpr int32_t kFigureParts = 24;
    static constexpr int32_t kEffectGroups = 5;
    static constexpr int32_t kEffectSlots = 5;

    int32_t m_bCreated = 0;
    int32_t m_nFigureId = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nZ = 0;
    int32_t m_nHeading = -1;
    SMeshUnit m_body;
    SMeshUnit m_second;
    // 0 owner permit, 1 movies, 2 hiding of other players, 3 the map's switch.
    int32_t m_nVisible[4] = {1, 1, 1, 1};
    int32_t m_nFigureParts[kFigureParts] = {};
    SBodyEffectSlot m_effects[kEffectGroups][kEffectSlots];
    int32_t m_nPickMask = 0;
    int32_t m_nOutlineMode = 0;
    int32_t m_nFlags = 0;
    int32_t m_nLocalAvatarMode = 0;
    // The last fade asked for: 1 in, 2 out, 0 none.
    int32_t m_nFadeMode = 0;

    SNpcRepresent();
    ~SNpcRepresent();
    SNpcRepresent(const SNpcRepresent&) = delete;
    SNpcRepresent& operator=(const SNpcRepresent&) = delete;

    int32_t CreateModel(int32_t figureId, int32_t ownerIndex, int32_t pickMask, int32_t flags);
    void Release();

    // ---- figure and parts
    int32_t SetFigurePart(int32_t part, int32_t option);
    // Figure part 6: 1 when applied.
    int32_t SetSecondModel(int32_t option);
    void LoadFigureRes(int32_t figureId, int32_t handle);
    void SetPartColor(int32_t part, uint32_t argb, int32_t handle);
    void ApplyPartOption(int32_t part, int32_t option, int32_t handle, int32_t figureId);
    void ClearPartRaw(int32_t part, int32_t handle);
    void StartJump(const SObjectJumpParam* jump);
    void PlayPoseAction(int32_t handle);

    // ---- effects
    void RemoveBodyEffect(int32_t effectId);
    void RemoveEffect(const SNpcBodyEffect* row, int32_t effectId);
    void RemoveAllBodyEffects();
    void PlayEffectById(int32_t effectId, int32_t value);
    void PlayEffect(const char* name, int32_t attached);
    void TurnBodyEffect6(int32_t heading);
    void RunScript(const char* text);

    // ---- actions and animation (action index into the action-name table)
    void PlayAction(int32_t action, int32_t valueB, int32_t playKind, int32_t loopCount, float speed, int32_t layer,
                    int32_t valueA);
    void StopAction(int32_t action);
    void SetActionSpeed(int32_t action, float speed);
    void SetSpeedFactor(float factor);
    int32_t IsPlayingAction(int32_t action);
    int32_t IsActionLooping(int32_t action);
    void StopActionLoop(int32_t action);
    int32_t SetActionTime(int32_t action, int32_t time);
    int32_t CheckAction155();
    // `position` is where in the action the models start (handed to the
    // library as it is).
    int32_t PlayActionByIndex(int32_t position, int32_t action, int32_t a, int32_t b, int32_t flag, int32_t c,
                              int32_t d);
    void SetActionEndHook(int32_t action, SMeshEndHook hook, uintptr_t context);
    // The active model's trigger hook for the action (SMeshUnit::SetTriggerHook).
    void SetActionTriggerHook(int32_t action, SMeshEndHook hook, uintptr_t context);
    int32_t StartMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t flag1, int32_t flag2);
    int32_t UpdateMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t flag1, int32_t flag2);
    int32_t StartMotionEx(int32_t action, const SPoint3& pos, int32_t value);
    int32_t StartMotionWithSpeed(int32_t action, const SPoint3& pos, int32_t value, int32_t value2);
    int32_t StopMotion(int32_t action, const SPoint3& pos, int32_t value, int32_t value2);

    // ---- placement, direction and appearance
    void UpdatePosition(const SPoint3& pos, int32_t action, int32_t kind, int32_t b, int32_t c, int32_t d);
    void SetDirection(int32_t heading, int32_t atOnce, int32_t durationMs, int32_t smooth);
    void TurnLayer(int32_t heading, int32_t layer, int32_t atOnce, int32_t skipIfSame, int32_t durationMs);
    int32_t GetModelHeading(int32_t layer);
    int32_t GetNodePosition(int32_t* x, int32_t* y, int32_t* z);
    void GetModelRotation(int32_t angles[3]);
    SMeshUnit* GetActiveModel();
    SMeshUnit* GetSecondModelInUse();
    void SetHideReason(int32_t condition, int32_t value, int32_t fade);
    void SetOutlineSelected();
    void SetTintColor(int32_t on);
    void SetPickMask(int32_t mask);
    void SetGroundFlag(int32_t flag);
    void SetLocalAvatarMode(int32_t mode);
    // Fades the body in (1: opaque) or out (2: transparent).
    void Fade(int32_t mode);
    void LinkModels(int32_t value);
    // The geometry record: move mode, agent kind, 3, 3, the 12-word shape.
    void SetGeometryInfo(const int32_t* record, int32_t words);
    void SetUpdateInterval(int32_t ms);
    void AdvanceTime(int32_t ms);
    void AttachBodyTo(SRepresentUnit* parent, const char* nodeName, const char* text);
};

// A world object's marker model (and its second auxiliary model): placed
// and shown by message 69.
struct SNpcMarkerModel {
    SPoint3 pos{-1, -1, -1};
    SMeshUnit unit;
    int32_t shown = 0;
};

void SPlaceMarkerModel(const SPoint3& pos, SNpcMarkerModel* marker);
