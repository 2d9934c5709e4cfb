#pragma once
#include <cstdint>

struct SClientRoleInfo;
class ILoginSceneWorld;

// The 3D scene behind the login and role screens: the login movie, which the
// flow jumps to fixed frames, and five role-model slots placed at the
// movie's named roles. The login module owns one and forwards its Lua
// methods to it. Everything runs on the thread that ticks the client core.
//
// The movie and the role models are reached through ILoginSceneWorld (one
// narrow interface of exactly the calls the scene makes); without one
// (SetWorld(nullptr), the movie and world-object modules not part of the
// build) the scene keeps its values and selection logic and shows nothing.
class SLoginScene {
public:
    SLoginScene();
    ~SLoginScene();
    SLoginScene(const SLoginScene&) = delete;
    SLoginScene& operator=(const SLoginScene&) = delete;

    void SetWorld(ILoginSceneWorld* world);

    // The scene values the login module drives.
    // Arm: active 1, phase 0, selected and hovered slots -1.
    void Arm();
    // Active 0, phase 0 (entering the game).
    void Deactivate();
    bool IsActive() const;
    int32_t GetPhase() const;          // 0 none, 1 role selection, 2 role creation
    int32_t GetSelectedSlot() const;   // 0..4, -1 none (Lua GetCurSelIdx)
    int32_t GetHoveredSlot() const;

    // Leaving the scene: every slot raises OnRoleNodeDestroy, is released
    // and reset.
    void Leave();
    // Both scene objects of every slot made invisible.
    void HideModels();
    void ShowStartBackScence();
    // The role-selection view with the kept roles' models; selects slot 0
    // when at least one role was given.
    void PrepareSelRole(const SClientRoleInfo* roles, int32_t count);
    void PrepareCreateRole();
    void ReturnNewRole();
    void ShowNewRole(int32_t slot);
    void MouseHover(int32_t x, int32_t y);
    int32_t MouseClick(int32_t x, int32_t y);
    // The slot 0..4 of the model under the screen point, -1 when none (the
    // double click's lookup; selects nothing).
    int32_t PickSlot(int32_t x, int32_t y);
    void TurnFront();
    void TurnRole(int32_t delta);
};
