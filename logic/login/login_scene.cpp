/*
 * Drives the login scene's role models: up to kSlotCount slots, each a model made through an
 * ILoginSceneWorld, shown either in the selection view (built from the account's roles) or in the
 * creation view (built from template rows and the scene table). Arm must come first, since
 * EnterView refuses while inactive. Each Prepare call then destroys every slot, moves the
 * background movie to its view's frame and builds the new models. Selection, hover and mouse picks
 * change per-slot actions and outlines and raise OnLoginEvent script events, and OnActionEnd
 * advances the two-step action chain that Select sets up. The other methods answer the selected
 * slot's look options, profession texts from the scene table and name-generator words for the
 * scripts.
 */
#include "login/login_scene.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "config/cfg_list.h"
#include "config/login_scene_table.h"
#include "config/player_tables.h"
#include "core/lua_event.h"
#include "config/style_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "login/login_env.h"
#include "login/login_scene_world.h"
#include "login/role_info.h"
#include "script/script_call.h"

namespace {

// Action numbers of the action name table that the scene plays.
constexpr int32_t kActIdle = 0;         // selection view, looped
constexpr int32_t kActWebIdle = 1;      // creation view in web mode; the pose after the chosen animation
// Idle of the creation view outside web mode: BuildSlot starts it on each new model, and Select
// and MouseHover return a slot to it.
constexpr int32_t kActNewRoleIdle = 101;
constexpr int32_t kActHover = 153;
// One-shot action of a role selected in the selection view; its end chains into kActIdle.
constexpr int32_t kActSelected = 155;
// The creation view's chosen animation outside web mode, played by OnActionEnd at the chain's
// first step with two effects started beside it.
constexpr int32_t kActChosen = 212;

// m_phase values: none until a view is entered; Arm and Deactivate put it back to none.
constexpr int32_t kPhaseNone = 0;
constexpr int32_t kPhaseSelect = 1;
constexpr int32_t kPhaseCreate = 2;

constexpr int32_t kPickMask = 15;
// Added to slot 3's stored direction when its chosen pose starts and when TurnFront faces it; sums
// are taken in 64 bits and cast back.
constexpr int32_t kQuarterTurn = 0x4000;
// Slot 3's model faces sideways in its chosen pose and then holds part 2's
// alternative look.
constexpr int32_t kSideSlot = 3;
constexpr int32_t kSideSlotPart = 2;
constexpr int32_t kSideSlotPartValue = 11;
// Third argument of TurnModel: TurnFront uses kTurnFrontMs, each relative turn kTurnStepMs, and a
// new model is turned with 0.
constexpr int32_t kTurnFrontMs = 200;
constexpr int32_t kTurnStepMs = 100;

constexpr int32_t kPartFace = 21;
constexpr int32_t kPartHairStyle = 19;
constexpr int32_t kPartHairColor = 20;
// Part 6 is stored in the slot's figure but never sent to SetFigurePart when a model is built.
constexpr int32_t kPartNotApplied = 6;
// Role elements run 0 to 4; ElementEffect adds the element to kPlayerElemBuffId0 to choose the
// player setting.
constexpr int32_t kElementCount = 5;

bool IsSlot(int32_t slot) { return slot >= 0 && slot < SLoginScene::kSlotCount; }
bool IsWeb() { return SGetLoginStartMode() == kLoginStartModeWeb; }

// The sound of a profession's selection: audio ids 4, 7, 6, 5 for slots
// 0..3; slot 4 has none.
const char* SelectionSound(int32_t slot)
{
    static constexpr int32_t kAudioIds[] = {4, 7, 6, 5};
    // Slots outside 0..3 answer an empty string, which callers test by its first character before
    // playing or stopping a sound.
    if (slot < 0 || slot >= static_cast<int32_t>(std::size(kAudioIds)))
        return "";
    return SGetAudioName(kAudioIds[slot], SGetAudioCfgTable());
}

// Raises OnLoginEvent.<name> with integer arguments; nothing without the
// core's script environment.
void Raise(const char* name, std::initializer_list<int32_t> args)
{
    // Only the first two arguments are passed on; any further ones are dropped.
    switch (args.size()) {
    case 0:
        SRaiseLuaEvent("OnLoginEvent", name);
        break;
    case 1:
        SRaiseLuaEvent("OnLoginEvent", name, {args.begin()[0]});
        break;
    default:
        SRaiseLuaEvent("OnLoginEvent", name, {args.begin()[0], args.begin()[1]});
        break;
    }
}

// The NPC template row of a role's model, 2 x profession + sex; false when
// it cannot be a row number.
bool RoleTemplateRow(int32_t prof, int32_t sex, int32_t* row)
{
    // Computed in 64 bits so a large profession cannot overflow: profession 3, sex 1 gives row 7,
    // while a negative result or one above INT32_MAX is refused.
    const int64_t r = int64_t{2} * prof + sex;
    if (r < 0 || r > INT32_MAX)
        return false;
    *row = static_cast<int32_t>(r);
    return true;
}

// The number n + 1 as the scripts' option numbers count, wrapping instead of
// overflowing.
int32_t OptionPlusOne(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); }

// The body effect a role's element gives: the status of the player setting
// "player_elem_buffid_<element>" names it. None (0) without a level row for
// the role, without an element or without that status.
int32_t ElementEffect(ILoginSceneWorld* world, const SClientRoleInfo& role)
{
    if (world == nullptr || role.element < 0 || role.element >= kElementCount)
        return 0;
    // The level row only has to exist; its contents are not used.
    if (SGetPlayerLvRow(role.Prof, 0, role.Level).row == nullptr)
        return 0;
    const int32_t status = SGetPlayerCfgInt(kPlayerElemBuffId0 + role.element);
    int32_t effect = 0;
    // effect stays 0 when the world knows no effect for the status.
    return world->GetStatusEffectId(status, &effect) ? effect : 0;
}

ILogicCfg* NameGenTable(int32_t n)
{
    // Table n is reader n - 1 of the client config list; a number out of range or an unloaded
    // reader gives null.
    if (n < 1 || n > kCfgNameGenSlots)
        return nullptr;
    ILogicCfgReader* reader = SGetClientCfgList().m_nameGen[n - 1];
    return reader != nullptr ? reader->GetCfg() : nullptr;
}

} // namespace

// What a slot's model is built from.
struct SLoginScene::SModelLook {
    // figureKey and place go to CreateModel; figure must point at kFigureParts values; color
    // applies only when its top byte is nonzero; effect 0 adds no body effect.
    int32_t figureKey = 0;
    ILoginSceneWorld::SPlace place;
    const int32_t* figure = nullptr;   // kFigureParts values
    uint32_t color = 0;
    int32_t effect = 0;
};

SLoginScene::SSlot::SSlot() { Reset(); }

void SLoginScene::SSlot::Reset()
{
    built = false;
    handle = -1;
    figureKey = 0;
    x = y = z = dir = 0;
    std::fill(std::begin(figure), std::end(figure), 1);
    chained = false;
    // -1 means no chained action; holdAction 0 means the chain's first step has not been played.
    endAction = -1;
    nextAction = -1;
    holdAction = 0;
}

// With a null world every model operation is skipped, but selection state and script events still
// change.
SLoginScene::SLoginScene() : m_world(SGetLoginSceneWorld()) {}

SLoginScene::~SLoginScene() = default;

void SLoginScene::SetWorld(ILoginSceneWorld* world) { m_world = world; }

// ---------------------------------------------------------------- scene values

void SLoginScene::Arm()
{
    // Needed before any view: EnterView refuses while m_active is 0.
    m_active = 1;
    m_phase = kPhaseNone;
    m_selected = -1;
    m_hovered = -1;
}

void SLoginScene::Deactivate()
{
    // Slot models and selection stay as they are; only Leave destroys them.
    m_active = 0;
    m_phase = kPhaseNone;
}

bool SLoginScene::IsActive() const { return m_active != 0; }
int32_t SLoginScene::GetPhase() const { return m_phase; }
int32_t SLoginScene::GetSelectedSlot() const { return m_selected; }
int32_t SLoginScene::GetHoveredSlot() const { return m_hovered; }

int32_t SLoginScene::GetSlotHandle(int32_t slot) const { return IsSlot(slot) ? m_slots[slot].handle : -1; }

int32_t SLoginScene::GetSlotFigure(int32_t slot, int32_t part) const
{
    return IsSlot(slot) && part >= 0 && part < kFigureParts ? m_slots[slot].figure[part] : 0;
}

ILoginSceneWorld* SLoginScene::Model(int32_t slot) const
{
    // Answers the world only for a built slot, so callers use a non-null result both as the check
    // and as the pointer; -1 gives null.
    return IsSlot(slot) && m_slots[slot].built ? m_world : nullptr;
}

// ---------------------------------------------------------------- models

void SLoginScene::DestroySlot(int32_t slot)
{
    // slot must be a valid index: it is not checked here.
    SSlot& s = m_slots[slot];
    // Every slot is announced, an empty one with the handle -1: the scripts
    // drop whatever they attached to the slot's node.
    Raise("OnRoleNodeDestroy", {s.handle});
    if (s.built && m_world != nullptr)
        m_world->ReleaseModel(slot);
    s.Reset();
}

void SLoginScene::Leave()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        DestroySlot(slot);
}

void SLoginScene::HideModels()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (ILoginSceneWorld* w = Model(slot))
            w->SetModelVisible(slot, false);
}

void SLoginScene::BuildSlot(int32_t slot, const SModelLook& look)
{
    SSlot& s = m_slots[slot];
    // When the world cannot create the model the slot is left as it was and no creation event is
    // raised.
    if (m_world == nullptr || !m_world->CreateModel(slot, look.figureKey, look.place.x, look.place.y, look.place.z))
        return;
    s.built = true;
    s.figureKey = look.figureKey;
    s.x = look.place.x;
    s.y = look.place.y;
    s.z = look.place.z;
    s.dir = look.place.dir;
    if (look.effect != 0)
        m_world->AddBodyEffect(slot, look.effect);
    m_world->TurnModel(slot, s.dir, 0);

    for (int32_t part = 0; part < kFigureParts; ++part) {
        // Values of 0 or below become 1, so a zeroed role record still gets part 1 everywhere.
        const int32_t v = look.figure[part] > 0 ? look.figure[part] : 1;
        s.figure[part] = v;
        if (part != kPartNotApplied)
            m_world->SetFigurePart(slot, part, v);
    }

    const bool web = IsWeb();
    // EnterView sets the phase before any build, so models made by a Prepare call get that view's
    // idle action and event name.
    if (m_phase == kPhaseCreate) {
        const int32_t idle = web ? kActWebIdle : kActNewRoleIdle;
        m_world->PlayAction(slot, idle, false, false);
        m_world->StartMotion(slot, idle, false);
        if (web)
            m_world->ClearHideReasons(slot);
    } else {
        m_world->PlayAction(slot, kActIdle, true, false);
    }

    // Read after the idle action starts; the creation event hands the scripts this handle with the
    // slot.
    s.handle = m_world->GetModelHandle(slot);
    Raise(m_phase == kPhaseCreate ? "OnNewRoleNodeCret" : "OnRoleNodeCret", {slot, s.handle});

    // Only a colour with its top byte set is applied: 0x00FFFFFF is ignored, 0x80FF0000 applied.
    if ((look.color >> 24) != 0) {
        m_world->SetColorParam(slot, look.color);
        // The hair colour is drawn over the model colour: apply it again.
        m_world->SetFigurePart(slot, kPartHairColor, s.figure[kPartHairColor]);
    }
}

void SLoginScene::RebuildSlot(int32_t slot)
{
    const SSlot& s = m_slots[slot];
    if (!s.built)
        return;
    SModelLook look;
    look.figureKey = s.figureKey;
    look.place = {s.x, s.y, s.z, s.dir};
    // Copied out first because DestroySlot's Reset refills s.figure with 1 before BuildSlot reads
    // it. Colour and body effect are not carried over, and the scripts see a destroy and a create
    // event with a new handle.
    int32_t figure[kFigureParts];
    std::copy(std::begin(s.figure), std::end(s.figure), figure);
    look.figure = figure;
    DestroySlot(slot);
    BuildSlot(slot, look);
}

// ---------------------------------------------------------------- movie and views

void SLoginScene::JumpToFrame(int32_t frame)
{
    if (m_world == nullptr)
        return;
    m_world->CameraOperation(2, 0, 1, 0, 0);
    m_world->JumpMovieToFrame(frame);
}

void SLoginScene::ShowStartBackScence()
{
    // Skipped while a movie is playing, so a repeated call does not restart it.
    if (m_world == nullptr || m_world->IsMoviePlaying())
        return;
    ILogicCfg* cfg = SGetLoginScenceTable();
    m_world->PlayBackgroundMovie(SLoginScenceCfg::GetMapInt(cfg, IsWeb() ? kLsWebStartMovieId : kLsStartMovieId));
    m_world->CameraOperation(m_world->GetMovieCameraMode(), 0, 1, 0, 0);
}

bool SLoginScene::EnterView(int32_t phase)
{
    if (!m_active)
        return false;
    // Taken before m_phase changes: re-entering the selection view keeps the movie where it is,
    // while the creation view always jumps to its frame.
    const bool again = m_phase == phase;
    Leave();
    const bool web = IsWeb();
    ILogicCfg* cfg = SGetLoginScenceTable();
    if (phase == kPhaseCreate)
        JumpToFrame(SLoginScenceCfg::GetMapInt(cfg, web ? kLsWebNewRoleFrame : kLsNewRoleFrame));
    else if (!again)
        JumpToFrame(SLoginScenceCfg::GetMapInt(cfg, web ? kLsWebStartFrame : kLsStartFrame));
    m_phase = phase;
    m_selected = -1;
    m_hovered = -1;
    return true;
}

void SLoginScene::PrepareSelRole(const SClientRoleInfo* roles, int32_t count)
{
    if (!EnterView(kPhaseSelect))
        return;
    // A null array or a negative count builds nothing; counts above kMaxKeptRoles are cut to it.
    // Role i goes to slot i.
    const int32_t kept = roles == nullptr ? 0 : std::clamp(count, 0, kMaxKeptRoles);
    const std::string predef = SLoginScenceCfg::GetRoleStr(SGetLoginScenceTable(), kLsMovieRolePredef);
    for (int32_t i = 0; i < kept && m_world != nullptr; ++i) {
        const SClientRoleInfo& role = roles[i];
        int32_t row = 0;
        SModelLook look;
        // A role without a template row or figure key ends the loop, leaving later roles unbuilt;
        // one without a movie place is only skipped.
        if (!RoleTemplateRow(role.Prof, role.sex, &row) || !m_world->GetNpcTemplateFigureKey(row, &look.figureKey))
            break;
        const std::string name = predef + std::to_string(i);
        if (!m_world->FindMovieRole(name.c_str(), &look.place))
            continue;
        look.figure = role.figureParts;
        look.color = role.modelColor;
        look.effect = ElementEffect(m_world, role);
        BuildSlot(i, look);
    }
    // Slot 0 is selected whenever a role was kept, even if its model was not built; OnRoleSel is
    // still raised.
    if (kept > 0)
        Select(0);
}

void SLoginScene::PrepareCreateRole()
{
    if (!EnterView(kPhaseCreate))
        return;
    ILogicCfg* cfg = SGetLoginScenceTable();
    const std::string predef = SLoginScenceCfg::GetRoleStr(cfg, kLsNewRolePredef);
    for (int32_t slot = 0; slot < kSlotCount && m_world != nullptr; ++slot) {
        SModelLook look;
        // Template row 2 x slot + 1, the same row SelectedFigureKey reads; a missing row stops the
        // loop.
        if (!m_world->GetNpcTemplateFigureKey(2 * slot + 1, &look.figureKey))
            break;
        int32_t figure[kFigureParts];
        for (int32_t part = 0; part < kFigureParts; ++part)
            figure[part] = std::max(SLoginScenceCfg::GetNewRoleFigure(cfg, slot, part), 1);
        const std::string name = predef + std::to_string(slot);
        if (!m_world->FindMovieRole(name.c_str(), &look.place))
            continue;
        look.figure = figure;
        BuildSlot(slot, look);
    }
    // Only web mode announces the switch and preselects slot 0; otherwise nothing is selected.
    if (IsWeb()) {
        Raise("OnSwitchDone", {});
        Select(0);
    }
}

void SLoginScene::ReturnNewRole()
{
    // Deselecting first restores the previous model and raises OnNewRoleSel with -1 before the
    // camera returns.
    Select(-1);
    JumpToFrame(SLoginScenceCfg::GetMapInt(SGetLoginScenceTable(),
                                           IsWeb() ? kLsWebNewRoleRetFrame : kLsNewRoleRetFrame));
}

// ---------------------------------------------------------------- selection

void SLoginScene::SetChain(int32_t slot, int32_t endAction, int32_t nextAction)
{
    // holdAction 0 makes the next OnActionEnd play endAction; the one after plays nextAction and
    // ends the chain.
    SSlot& s = m_slots[slot];
    s.chained = true;
    s.endAction = endAction;
    s.nextAction = nextAction;
    s.holdAction = 0;
}

void SLoginScene::ShowNewRole(int32_t slot) { Select(slot); }

void SLoginScene::Select(int32_t slot)
{
    // Scripts pass any number; only the slots and "none" select.
    if (slot != -1 && !IsSlot(slot))
        return;
    // Reselecting the current slot changes nothing and raises no event.
    if (slot == m_selected)
        return;
    const int32_t previous = m_selected;
    // The old selection keeps its outline while the pointer still rests on it.
    if (ILoginSceneWorld* w = Model(previous); w != nullptr && previous != m_hovered)
        w->SetOutline(previous, false);

    const bool web = IsWeb();
    if (m_phase == kPhaseCreate) {
        // Hover is forgotten, so the next MouseHover treats any slot as newly entered.
        m_hovered = -1;
        if (IsSlot(previous) && m_slots[previous].built) {
            if (web) {
                m_world->ResetPose(previous);
            } else {
                // The rebuild undoes the chosen pose and slot 3's turn and alternative part, since
                // RebuildSlot uses the stored figure and direction; the model then idles and its
                // sound stops.
                RebuildSlot(previous);
                if (ILoginSceneWorld* w = Model(previous))
                    w->PlayAction(previous, kActNewRoleIdle, false, false);
                const char* sound = SelectionSound(previous);
                if (m_world != nullptr && *sound != '\0')
                    m_world->StopSound(sound, -1);
            }
        }
        if (!web && IsSlot(slot))
            JumpToFrame(SLoginScenceCfg::GetProfInt(SGetLoginScenceTable(), slot, kLsProfFocusFrame));
    }

    // Set before actions and events so scripts reacting to them read the new selection.
    m_selected = slot;
    // Deselecting is announced only in the creation view.
    if (slot == -1) {
        if (m_phase == kPhaseCreate)
            Raise("OnNewRoleSel", {-1});
        return;
    }

    ILoginSceneWorld* w = Model(slot);
    if (m_phase == kPhaseSelect) {
        if (w != nullptr) {
            // Trace: kActSelected plays; at its end OnActionEnd plays kActIdle, and the next end
            // only clears the chain.
            SetChain(slot, kActIdle, -1);
            w->PlayAction(slot, kActSelected, false, true);
            w->SetOutline(slot, true);
        }
        Raise("OnRoleSel", {slot});
    } else if (m_phase == kPhaseCreate) {
        if (w != nullptr) {
            if (web) {
                w->SetModelVisible(slot, true);
                w->PlayAction(slot, kActWebIdle, true, false);
            } else {
                // Trace: the idle motion runs; the first OnActionEnd plays kActChosen with two
                // effects (turning slot 3 first); the second plays kActWebIdle and ends the chain.
                SetChain(slot, kActChosen, kActWebIdle);
                w->StartMotion(slot, kActNewRoleIdle, true);
            }
        }
        const char* sound = SelectionSound(slot);
        if (!web && m_world != nullptr && *sound != '\0')
            m_world->PlaySound(sound, 1.0f, 1.0f, 0, 0, -1, 0);
        Raise("OnNewRoleSel", {slot});
    }
}

void SLoginScene::OnActionEnd(int32_t slot)
{
    ILoginSceneWorld* w = Model(slot);
    // Only built slots with a chain pending react; other action ends are ignored.
    if (w == nullptr || !m_slots[slot].chained)
        return;
    SSlot& s = m_slots[slot];
    if (s.holdAction) {
        s.chained = false;
        if (s.nextAction >= 0)
            w->PlayAction(slot, s.nextAction, true, false);
        return;
    }
    // Slot 3's turn and part 2 value are not stored in the slot, so RebuildSlot and TurnFront work
    // from the stored values.
    if (slot == kSideSlot && s.endAction == kActChosen) {
        w->TurnModel(slot, static_cast<int32_t>(int64_t{s.dir} + kQuarterTurn), 0);
        w->SetFigurePart(slot, kSideSlotPart, kSideSlotPartValue);
    }
    if (s.nextAction < 0) {
        w->PlayAction(slot, s.endAction, true, false);
    } else {
        w->PlayAction(slot, s.endAction, false, true);
        w->StartEffect(slot, "E_zts03");
        w->StartEffect(slot, "E_zts04");
    }
    // Marks the first step done so the next action end takes the branch above.
    s.holdAction = 1;
}

// ---------------------------------------------------------------- picking

bool SLoginScene::Pick(int32_t x, int32_t y, int32_t* slot) const
{
    *slot = -1;
    // slot stays -1 on every false answer; with no current scene name nothing is picked.
    if (m_world == nullptr || m_world->IsCurrentSceneNameEmpty())
        return false;
    return m_world->PickInCurrentScene(x, y, kPickMask, slot);
}

int32_t SLoginScene::PickSlot(int32_t x, int32_t y)
{
    int32_t slot = -1;
    return Pick(x, y, &slot) && IsSlot(slot) ? slot : -1;
}

int32_t SLoginScene::MouseClick(int32_t x, int32_t y)
{
    // Clicks are ignored in the web creation view, whose selection changes only through Select.
    if (IsWeb() && m_phase == kPhaseCreate)
        return m_selected;
    int32_t slot = -1;
    if (!Pick(x, y, &slot))
        return -1;
    // A click on nothing keeps the selection; a hit beyond the slots answers -1 without changing
    // it.
    if (slot < 0)
        return m_selected;
    if (slot >= kSlotCount)
        return -1;
    Select(slot);
    return m_selected;
}

void SLoginScene::MouseHover(int32_t x, int32_t y)
{
    if (IsWeb() && m_phase == kPhaseCreate)
        return;
    int32_t picked = -1;
    const int32_t slot = Pick(x, y, &picked) && IsSlot(picked) ? picked : -1;
    if (slot == m_hovered)
        return;
    const bool creating = m_phase == kPhaseCreate;
    const int32_t left = m_hovered;
    if (ILoginSceneWorld* w = Model(left)) {
        // Hover actions play only in the creation view with nothing selected; leaving returns the
        // model to idle, slot 3 only restarting its motion.
        if (creating && m_selected == -1) {
            if (left != kSideSlot)
                w->PlayAction(left, kActNewRoleIdle, false, false);
            w->StartMotion(left, kActNewRoleIdle, false);
        }
        // In the selection view the selected slot keeps its outline after the pointer leaves; in
        // the creation view leaving always clears it.
        if (creating || left != m_selected)
            w->SetOutline(left, false);
    }
    m_hovered = slot;
    if (ILoginSceneWorld* w = Model(slot)) {
        if (creating && m_selected == -1 && slot != kSideSlot) {
            w->PlayAction(slot, kActHover, false, false);
            w->StartMotion(slot, kActHover, false);
        }
        // In the creation view the selected slot gets no hover outline.
        if (!creating || slot != m_selected)
            w->SetOutline(slot, true);
    }
}

// ---------------------------------------------------------------- turning

void SLoginScene::TurnFront()
{
    ILoginSceneWorld* w = Model(m_selected);
    // Outside web mode turning waits until CanPlayAction1 allows it.
    if (w == nullptr || (!IsWeb() && !w->CanPlayAction1(m_selected)))
        return;
    // Stored direction plus a quarter turn for slot 3, matching its sideways chosen pose.
    const int64_t dir = int64_t{m_slots[m_selected].dir} + (m_selected == kSideSlot ? kQuarterTurn : 0);
    w->TurnModel(m_selected, static_cast<int32_t>(dir), kTurnFrontMs);
}

void SLoginScene::TurnRole(int32_t delta)
{
    ILoginSceneWorld* w = Model(m_selected);
    if (w == nullptr || (!IsWeb() && !w->CanPlayAction1(m_selected)))
        return;
    // Relative to the current rotation, not the stored direction: two calls with 100 turn the
    // model by 200.
    const int64_t dir = int64_t{w->GetModelRotation(m_selected)} + delta;
    w->TurnModel(m_selected, static_cast<int32_t>(dir), kTurnStepMs);
}

// ---------------------------------------------------------------- looks

int32_t SLoginScene::SelectedFigureKey() const
{
    int32_t key = 0;
    // Row 2 x slot + 1 in either view; -1 without a world, a valid selection or that template.
    if (m_world == nullptr || !IsSlot(m_selected) || !m_world->GetNpcTemplateFigureKey(2 * m_selected + 1, &key))
        return -1;
    return key;
}

int32_t SLoginScene::GetLookOptionNum(int32_t part) const
{
    const int32_t key = SelectedFigureKey();
    // A key of 0 or more means SelectedFigureKey found the world, so m_world is not null here.
    return key < 0 ? 0 : m_world->GetLookOptionCount(key, part);
}

std::string SLoginScene::GetLookOptionDesc(int32_t part, int32_t option) const
{
    const int32_t key = SelectedFigureKey();
    return key < 0 ? std::string() : m_world->GetLookOptionDesc(key, part, option);
}

uint32_t SLoginScene::GetHairColor(int32_t option) const
{
    const int32_t key = SelectedFigureKey();
    return key < 0 ? 0u : m_world->GetLookOptionColor(key, kPartHairColor, option);
}

void SLoginScene::SetSelectedFigurePart(int32_t part, int32_t option)
{
    ILoginSceneWorld* w = Model(m_selected);
    if (w == nullptr)
        return;
    // Options count from 0, figure values from 1: option 0 sets value 1.
    const int32_t value = OptionPlusOne(option);
    // Kept, so that putting the model back after another selection keeps
    // the look the player chose.
    m_slots[m_selected].figure[part] = value;
    w->SetFigurePart(m_selected, part, value);
}

void SLoginScene::SwitchNewRoleFace(int32_t option) { SetSelectedFigurePart(kPartFace, option); }
void SLoginScene::SwitchNewRoleHairStyle(int32_t option) { SetSelectedFigurePart(kPartHairStyle, option); }
void SLoginScene::SwitchNewRoleHairColor(int32_t option) { SetSelectedFigurePart(kPartHairColor, option); }

// ---------------------------------------------------------------- profession texts

const char* SLoginScene::GetProfGameTrick(int32_t prof) const
{
    return SLoginScenceCfg::GetProfStr(SGetLoginScenceTable(), prof, kLsProfGameMethod);
}
const char* SLoginScene::GetProfHistroy(int32_t prof) const
{
    return SLoginScenceCfg::GetProfStr(SGetLoginScenceTable(), prof, kLsProfHistory);
}
const char* SLoginScene::GetProfNickName(int32_t prof) const
{
    return SLoginScenceCfg::GetProfStr(SGetLoginScenceTable(), prof, kLsProfName);
}
const char* SLoginScene::GetProfIntro(int32_t prof) const
{
    return SLoginScenceCfg::GetProfStr(SGetLoginScenceTable(), prof, kLsProfBasicIntro);
}
const char* SLoginScene::GetProfSkillDesc(int32_t prof) const
{
    return SLoginScenceCfg::GetProfStr(SGetLoginScenceTable(), prof, kLsProfSkillDesc);
}
int32_t SLoginScene::GetProfDiff(int32_t prof) const
{
    return SLoginScenceCfg::GetProfInt(SGetLoginScenceTable(), prof, kLsProfDifficult);
}
const char* SLoginScene::GetProfDef(int32_t prof) const
{
    return SLoginScenceCfg::GetProfStr(SGetLoginScenceTable(), prof, kLsProfPos);
}

// ---------------------------------------------------------------- name words

const char* SLoginScene::GetNewroleName(int32_t table, int32_t row) const
{
    ILogicCfg* cfg = NameGenTable(table);
    // Rows count from 1: row 1 is the table's first word; out of range or no table gives an empty
    // string.
    if (cfg == nullptr || row < 1 || row > SCfgGetRowCount(cfg))
        return "";
    return SCfgGetStr(0, cfg, row - 1);
}

int32_t SLoginScene::GetNewroleTbWordCnt(int32_t table) const
{
    ILogicCfg* cfg = NameGenTable(table);
    return cfg == nullptr ? 0 : SCfgGetRowCount(cfg);
}

bool SLoginScene::GainAllNewroleWord(int32_t table, const char* globalName) const
{
    IScriptEnv* env = SGetScriptEnv();
    // Refused before the script stack is touched.
    if (table < 1 || table > kCfgNameGenSlots || globalName == nullptr || *globalName == '\0' || env == nullptr)
        return false;
    ILogicCfg* cfg = NameGenTable(table);
    const int32_t rows = cfg == nullptr ? 0 : SCfgGetRowCount(cfg);
    // The top is saved so every path, failing or not, leaves the stack as it found it.
    const int top = env->GetTop();
    if (!env->NewTable()) {
        env->SetTop(top);
        return false;
    }
    // Only odd rows are taken, keyed by their 1-based number: with 5 rows the keys are 1, 3 and 5,
    // holding the words at indices 0, 2 and 4.
    for (int32_t k = 1; k <= rows; k += 2) {
        env->PushInt(k);
        env->PushString(SCfgGetStr(0, cfg, k - 1));
        // Key and value sit above the new table, which is therefore at -3.
        env->SetTable(-3);
    }
    // An unloaded table still sets the global, to an empty table.
    const bool ok = env->SetGlobal(globalName);
    env->SetTop(top);
    return ok;
}
