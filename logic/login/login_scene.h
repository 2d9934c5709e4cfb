#pragma once
#include <cstdint>
#include <string>

struct SClientRoleInfo;
class ILoginSceneWorld;

// The 3D scene behind the login and role screens: the login movie, which the
// flow jumps to fixed frames, and five role-model slots placed at the
// movie's named roles. The login module owns one and forwards its Lua
// methods to it. Everything runs on the thread that ticks the client core.
//
// The movie and the role models are reached through ILoginSceneWorld (one
// narrow interface of exactly the calls the scene makes). A scene starts
// with the installed world of the running client (SGetLoginSceneWorld);
// without one (SetWorld(nullptr)) it keeps its values and selection logic
// and shows nothing.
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
    // Selects slot 0..4 or none (-1); other numbers select nothing.
    void ShowNewRole(int32_t slot);
    // The slot under the point becomes the hover (outlined).
    void MouseHover(int32_t x, int32_t y);
    // Selects the slot under the point; answers the selected slot, or -1
    // when nothing usable was picked.
    int32_t MouseClick(int32_t x, int32_t y);
    // The slot 0..4 of the model under the screen point, -1 when none (the
    // double click's lookup; selects nothing).
    int32_t PickSlot(int32_t x, int32_t y);
    void TurnFront();
    void TurnRole(int32_t delta);

    // ---------------------------------------------------------------- chains, looks and texts

    // The world reports the end of an action that the scene played chained
    // on a slot; runs the slot's action end chain.
    void OnActionEnd(int32_t slot);

    // The look options of the selected slot's creation model (its NPC
    // template row 2 x slot + 1): the count of figure part `part`, and the
    // description and colour of option `option` (1-based). 0 / "" without a
    // selection or a world.
    int32_t GetLookOptionNum(int32_t part) const;
    std::string GetLookOptionDesc(int32_t part, int32_t option) const;
    // The colour value of hair-colour option `option` (1-based).
    uint32_t GetHairColor(int32_t option) const;
    // Figure part 21, 19 or 20 of the selected model set to option + 1;
    // nothing without a selected model.
    void SwitchNewRoleFace(int32_t option);
    void SwitchNewRoleHairStyle(int32_t option);
    void SwitchNewRoleHairColor(int32_t option);

    // The intro texts of profession 0..4 (the scene table's
    // "login_scence_prof_%d_intro"); "" or -1 outside 0..4.
    const char* GetProfGameTrick(int32_t prof) const;
    const char* GetProfHistroy(int32_t prof) const;
    const char* GetProfNickName(int32_t prof) const;
    const char* GetProfIntro(int32_t prof) const;
    const char* GetProfSkillDesc(int32_t prof) const;
    int32_t GetProfDiff(int32_t prof) const;
    const char* GetProfDef(int32_t prof) const;

    // Name words: table n (1..10) is "namegen<n>". The word of row `row`
    // (1-based) and the row count; "" and 0 outside 1..10, for a table that
    // is not loaded or a row out of range.
    const char* GetNewroleName(int32_t table, int32_t row) const;
    int32_t GetNewroleTbWordCnt(int32_t table) const;
    // Publishes a Lua table of the words of rows 1, 3, 5, ... (key k holds
    // row k) as the global `globalName` of the core's script environment.
    // False for a table number outside 1..10, without a name or without an
    // environment.
    bool GainAllNewroleWord(int32_t table, const char* globalName) const;

    // A slot's model handle (-1 when it has no model) and applied figure
    // part values.
    int32_t GetSlotHandle(int32_t slot) const;
    int32_t GetSlotFigure(int32_t slot, int32_t part) const;

    static constexpr int32_t kSlotCount = 5;
    static constexpr int32_t kFigureParts = 24;

private:
    struct SSlot {
        bool built = false;
        int32_t handle = -1;
        int32_t figureKey = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        int32_t dir = 0;
        int32_t figure[kFigureParts];
        // The action end chain.
        bool chained = false;
        int32_t endAction = -1;
        int32_t nextAction = -1;
        int32_t holdAction = 0;

        SSlot();
        void Reset();
    };
    struct SModelLook;

    bool EnterView(int32_t phase);
    void JumpToFrame(int32_t frame);
    void BuildSlot(int32_t slot, const SModelLook& look);
    void DestroySlot(int32_t slot);
    void RebuildSlot(int32_t slot);
    void Select(int32_t slot);
    void SetChain(int32_t slot, int32_t endAction, int32_t nextAction);
    // The slot's world while it holds a model; null otherwise.
    ILoginSceneWorld* Model(int32_t slot) const;
    // The pick in the current scene: false when it fails; *slot is the
    // picked unit's slot number, -1 when the handle belongs to no unit.
    bool Pick(int32_t x, int32_t y, int32_t* slot) const;
    int32_t SelectedFigureKey() const;
    void SetSelectedFigurePart(int32_t part, int32_t option);

    ILoginSceneWorld* m_world = nullptr;
    int32_t m_active = 0;
    int32_t m_phase = 0;
    int32_t m_selected = -1;
    int32_t m_hovered = -1;
    SSlot m_slots[kSlotCount];
};
