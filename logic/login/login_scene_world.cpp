// The login scene's world in the running client: the movie module plays and
// jumps the background movie and tells where its named roles stand; the
// world objects' representation draws the role models in the graphics
// object's current scene; the NPC, status and NPC resource tables describe
// them; the audio device plays the selection sounds.
#include "login/login_scene_world.h"

#include <cerrno>
#include <cstdlib>

#include "config/npc_tables.h"
#include "config/status_table.h"
#include "core/client_interface.h"
#include "login/login_mgr.h"
#include "login/login_scene.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/graphic.h"
#include "world/npc/npc.h"
#include "world/represent/npc_represent.h"
#include "world/scene/scene_env.h"

namespace {

// The role models' creation: outlined when selected, body effects at the
// own avatar's intensity.
constexpr int32_t kModelFlags = 0x1 | 0x2;
// The pick mask every role model is created with, passed as CreateModel's third argument.
constexpr int32_t kModelPickMask = 15;
// The placement mode UpdatePosition gets right after creation, so the new model is set at the
// coordinates the scene passed in.
constexpr int32_t kPlaceAtOnce = 1;
// PlayAction's repeat count comes from its `looped` flag: -1 when looped, 0 otherwise.
constexpr int32_t kLoopForever = -1;
constexpr int32_t kPlayOnce = 0;
constexpr int32_t kActionLayer = 2;
// SetOutline stores this mode on the representation when turning the outline on, and 0 when
// turning it off.
constexpr int32_t kOutlineShown = 2;
// ClearHideReasons walks reasons 0 to 3 and sets each one with the same values.
constexpr int32_t kHideReasons = 4;
// The model colour goes where the hair colour of the world's characters
// goes: the parameter named like figure part 19.
constexpr int32_t kColourParamPart = 19;
// The layer whose heading GetModelRotation reports.
constexpr int32_t kHeadingLayer = 2;
// The action whose name CanPlayAction1 looks up among the active model's animations.
constexpr int32_t kWalkAction = 1;

// Every model call checks this before indexing m_models, so -1 or 5 does nothing and never reads
// past the array.
bool IsSlot(int32_t slot) { return slot >= 0 && slot < SLoginScene::kSlotCount; }

// Maps an action index to its name in the action config. It gives "" when the config is absent or
// the index is outside 0..kNpcActionCount-1, so action -1 gives "".
const char* ActionName(int32_t action)
{
    SNpcAniCfgSet* names = SGetNpcAniCfg();
    return names != nullptr && action >= 0 && action < kNpcActionCount ? names->GetActionName(action) : "";
}

// The resource record of option `option` of figure part `part` for a figure key. Null means there
// is no such option, which the two look methods turn into "" or 0.
const SNpcFigurePartOption* LookOption(int32_t figureKey, int32_t part, int32_t option)
{
    return SNpcResSet::GetFigurePart(option, SGetNpcFigurePartMap(), figureKey, part);
}

// A chained action of a role model ran out: the login module's scene runs
// the slot's chain.
void OnModelActionEnd(int32_t /*kind*/, uintptr_t slot, int32_t /*a*/, int32_t /*b*/)
{
    // The hook's user value is the slot set by Chain. The event is dropped when SGetClientLoginMgr
    // returns null.
    if (SClientLoginMgr* login = SGetClientLoginMgr())
        login->GetScene().OnActionEnd(static_cast<int32_t>(slot));
}

// Keeps one SNpcRepresent per slot. Every model method first checks Created, so a call for a slot
// without a model does nothing and answers -1, 0 or false.
class SLoginSceneWorld final : public ILoginSceneWorld {
public:
    // ---------------------------------------------------------------- movie

    bool IsMoviePlaying() override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies != nullptr && movies->IsPlaying() != 0;
    }

    // The background plays in a scene of its own, raises no movie events
    // for the screens in front of it and loops.
    void PlayBackgroundMovie(int32_t movieId) override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        if (movies == nullptr)
            return;
        // The movie is set up in background mode without events, then BeginPlay starts it looping.
        // Nothing plays without a movie manager.
        SMoviePlayArgs args;
        args.backgroundMode = 1;
        args.noEvents = 1;
        movies->Play(movieId, args);
        movies->BeginPlay(kMoviePlayLoop);
    }

    void JumpMovieToFrame(int32_t frame) override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        if (movies == nullptr)
            return;
        // A jump is a request written to the manager's fields: the target frame, GotoExact 0, and
        // the playing state only when the scene exists. The Tick that follows runs one step at
        // once instead of waiting for the next frame.
        movies->GotoFrame = frame;
        movies->GotoExact = 0;
        if (movies->SceneCreated == 1)
            movies->PlayState = 1;
        movies->Tick();
    }

    int32_t GetMovieCameraMode() override { return SGetSceneCamera().mode; }

    bool FindMovieRole(const char* name, SPlace* out) override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        const SNpc* npc = movies != nullptr ? movies->FindNpcRole(name) : nullptr;
        // A missing role or a missing movie manager leaves *out untouched and answers false.
        if (npc == nullptr)
            return false;
        *out = SPlace{npc->m_pos.x, npc->m_pos.y, npc->m_pos.z, npc->m_nHeading};
        return true;
    }

    void CameraOperation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override
    {
        if (IGraphic* graphic = SGetGraphic())
            graphic->SetCameraMode(a, b, c, d, e);
    }

    // ---------------------------------------------------------------- models

    // The model's owner index is its slot: a pick of the model answers it.
    bool CreateModel(int32_t slot, int32_t figureKey, int32_t x, int32_t y, int32_t z) override
    {
        if (!IsSlot(slot))
            return false;
        SNpcRepresent& model = m_models[slot];
        // A result of 0 means creation failed; the representation is released before answering
        // false.
        if (model.CreateModel(figureKey, slot, kModelPickMask, kModelFlags) == 0) {
            model.Release();
            return false;
        }
        model.UpdatePosition(SPoint3{x, y, z}, -1, kPlaceAtOnce, 0, 0, 0);
        return true;
    }

    void ReleaseModel(int32_t slot) override
    {
        if (IsSlot(slot))
            m_models[slot].Release();
    }

    int32_t GetModelHandle(int32_t slot) override
    {
        // The handle is read from the representation's active model.
        return Created(slot) ? m_models[slot].GetActiveModel()->m_nHandle : -1;
    }

    void SetFigurePart(int32_t slot, int32_t part, int32_t value) override
    {
        if (Created(slot))
            m_models[slot].SetFigurePart(part, value);
    }

    void PlayAction(int32_t slot, int32_t action, bool looped, bool chained) override
    {
        if (!Created(slot))
            return;
        SNpcRepresent& model = m_models[slot];
        // The action plays on kActionLayer at speed 1.0. Chain then sets or clears the end hook
        // for this action.
        model.PlayAction(action, 0, 0, looped ? kLoopForever : kPlayOnce, 1.0f, kActionLayer, 0);
        Chain(slot, action, chained);
    }

    void StartMotion(int32_t slot, int32_t action, bool chained) override
    {
        if (!Created(slot))
            return;
        SNpcRepresent& model = m_models[slot];
        // The node starts as the model's own coordinates and GetNodePosition writes into it; the
        // motion starts from the result.
        SPoint3 node{model.m_nX, model.m_nY, model.m_nZ};
        model.GetNodePosition(&node.x, &node.y, &node.z);
        model.StartMotion(action, node, 0, 0, 0);
        Chain(slot, action, chained);
    }

    void SetOutline(int32_t slot, bool on) override
    {
        if (!Created(slot))
            return;
        SNpcRepresent& model = m_models[slot];
        // The mode is pushed to the body, and to the second unit only while GetSecondModelInUse
        // answers one.
        model.m_nOutlineMode = on ? kOutlineShown : 0;
        model.m_body.SetOutlineMode(model.m_nOutlineMode);
        if (model.GetSecondModelInUse() != nullptr)
            model.m_second.SetOutlineMode(model.m_nOutlineMode);
    }

    void TurnModel(int32_t slot, int32_t dir, int32_t ms) override
    {
        if (Created(slot))
            m_models[slot].SetDirection(dir, ms == 0 ? 1 : 0, ms, 0);
    }

    int32_t GetModelRotation(int32_t slot) override
    {
        return Created(slot) ? m_models[slot].GetModelHeading(kHeadingLayer) : 0;
    }

    void SetModelVisible(int32_t slot, bool visible) override
    {
        if (!Created(slot))
            return;
        // Units whose handle is -1 are skipped.
        for (SMeshUnit* unit : {&m_models[slot].m_body, &m_models[slot].m_second})
            if (unit->m_nHandle != -1)
                unit->SetVisible(visible ? 1 : 0, 0);
    }

    void SetColorParam(int32_t slot, uint32_t argb) override
    {
        // The colour goes under the parameter name of figure part 19. When that name is empty, no
        // parameter is set.
        const char* param = SGetNpcResPartName(kColourParamPart);
        if (Created(slot) && *param != '\0')
            m_models[slot].m_body.SetColorParam(param, argb);
    }

    void AddBodyEffect(int32_t slot, int32_t effectId) override
    {
        if (Created(slot))
            SNpc::ClientAddBodyEF(effectId, &m_models[slot], 0);
    }

    void StartEffect(int32_t slot, const char* name) override
    {
        if (Created(slot))
            m_models[slot].PlayEffect(name, 1);
    }

    void ClearHideReasons(int32_t slot) override
    {
        if (!Created(slot))
            return;
        for (int32_t reason = 0; reason < kHideReasons; ++reason)
            m_models[slot].SetHideReason(reason, 1, 0);
    }

    void ResetPose(int32_t slot) override
    {
        if (Created(slot))
            m_models[slot].PlayPoseAction(m_models[slot].m_body.m_nHandle);
    }

    bool CanPlayAction1(int32_t slot) override
    {
        return Created(slot) && m_models[slot].GetActiveModel()->HasAnimation(ActionName(kWalkAction)) != 0;
    }

    // ---------------------------------------------------------------- world tables

    // Row r of the table is template id r + 1.
    bool GetNpcTemplateFigureKey(int32_t row, int32_t* figureKey) override
    {
        // The sum is taken in 64 bits, so row INT32_MAX cannot overflow. For example, slot 1's
        // creation row 3 reads template id 4.
        const SCfgTableRow tpl = SGetNpcTemplateRow(int64_t{row} + 1);
        if (!tpl)
            return false;
        *figureKey = tpl.GetInt(kNpcTaRes);
        return true;
    }

    bool GetStatusEffectId(int32_t statusId, int32_t* effectId) override
    {
        const SCfgTableRow status = SGetStatusTemplateRow(statusId);
        if (!status)
            return false;
        *effectId = status.GetInt(kStatusBodyEfId0);
        return true;
    }

    int32_t GetLookOptionCount(int32_t figureKey, int32_t part) override
    {
        return SGetFigurePartOptionCount(figureKey, SGetNpcFigurePartMap(), part);
    }

    std::string GetLookOptionDesc(int32_t figureKey, int32_t part, int32_t option) override
    {
        const SNpcFigurePartOption* record = LookOption(figureKey, part, option);
        return record != nullptr ? std::string(record->desc) : std::string();
    }

    // A colour option names its colour as its resource: an ARGB number
    // ("0xFF603020" or decimal). Any other name has no colour to show.
    uint32_t GetLookOptionColor(int32_t figureKey, int32_t part, int32_t option) override
    {
        const SNpcFigurePartOption* record = LookOption(figureKey, part, option);
        // A missing record or an empty resource name gives 0.
        if (record == nullptr || record->resName[0] == '\0')
            return 0;
        char* end = nullptr;
        // errno is cleared first so that only this call's overflow is seen. Base 0 accepts "0x"
        // hex, leading-0 octal and decimal.
        errno = 0;
        const unsigned long long value = std::strtoull(record->resName, &end, 0);
        // The value is rejected when text is left after the number, when it exceeds 32 bits or
        // when it starts with '-'. For example, "0xFF603020" gives 4284493856, while "12abc" and
        // "0x1FFFFFFFF" give 0.
        if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull || record->resName[0] == '-')
            return 0;
        return static_cast<uint32_t>(value);
    }

    // ---------------------------------------------------------------- picking

    bool IsCurrentSceneNameEmpty() override { return *SGetCurrentSceneName() == '\0'; }

    bool PickInCurrentScene(int32_t x, int32_t y, int32_t mask, int32_t* slot) override
    {
        SPickResult pick;
        // A failed pick answers false and leaves *slot unset.
        if (SPickInCurrentScene(0, 0, &pick, mask, x, y, 0, 0) == 0)
            return false;
        // Only unit hits are looked up by handle. The unit's owner index is the slot given to
        // CreateModel, so a hit on a role model yields its slot directly. Other kinds give -1.
        const SRepresentUnit* unit = pick.kind == kPickKindUnit ? SFindUnitByHandle(static_cast<int32_t>(pick.handle))
                                                                 : nullptr;
        *slot = unit != nullptr ? unit->m_nOwnerIndex : -1;
        return true;
    }

    // ---------------------------------------------------------------- audio

    void PlaySound(const char* name, float v1, float v2, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        // Nothing plays or stops when there is no audio device.
        if (IAudio* audio = SGetAudio())
            audio->PlaySound(name, v1, v2, a, b, c, d);
    }

    void StopSound(const char* name, int32_t channel) override
    {
        if (IAudio* audio = SGetAudio())
            audio->StopSound(name, channel);
    }

private:
    static constexpr int32_t kPickKindUnit = 0;

    bool Created(int32_t slot) const { return IsSlot(slot) && m_models[slot].m_bCreated != 0; }

    // A chained action reports its end to the scene; another action drops
    // the report of the one before.
    void Chain(int32_t slot, int32_t action, bool chained)
    {
        // The slot is the hook's user value, which OnModelActionEnd casts back into the slot it
        // passes to the scene.
        m_models[slot].SetActionEndHook(action, chained ? &OnModelActionEnd : nullptr, static_cast<uintptr_t>(slot));
    }

    // Each entry lives as long as the world and is reused across create and release.
    SNpcRepresent m_models[SLoginScene::kSlotCount];
};

// Points at the function-local static world while it is installed, and is null otherwise.
SLoginSceneWorld* g_world = nullptr;

} // namespace

void SInstallLoginSceneWorld()
{
    // One static world serves the process. Installing again only re-points g_world at it, so
    // models created earlier remain.
    static SLoginSceneWorld world;
    g_world = &world;
}

void SRemoveLoginSceneWorld()
{
    // Each slot's model is released before the pointer is dropped. The static world itself lives
    // on, so a later install returns the same object.
    if (g_world != nullptr)
        for (int32_t slot = 0; slot < SLoginScene::kSlotCount; ++slot)
            g_world->ReleaseModel(slot);
    g_world = nullptr;
}

ILoginSceneWorld* SGetLoginSceneWorld() { return g_world; }
