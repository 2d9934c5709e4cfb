/*
 * Client-side SNpc methods that start casts, runs, client acts and idle variants by writing an
 * action block into m_action.pending, calling the matching start on m_action and emptying pending
 * again afterwards. Several of them force m_action.free to 1 for the start and put the old value
 * back unless the new action took hold. The other methods change the body model's looks and sound
 * through the graphics and audio services, rebuild the collision obstacle, react to movie roles,
 * set up the dialogue pose between a player object and an NPC, send one request message and pick a
 * scene point from screen coordinates that the scripts supply.
 */
#include <cstdint>
#include <string>

#include "base/fixed_math.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/scene/scene_env.h"
#include "world/ports.h"

// Acts that the client starts on a world object at once, without waiting
// for the server (casts, runs, scripted animations, the dialogue pose), and
// the small appearance requests of the scripts.

namespace {

// Passed in place of a target index when a skill is aimed at a heading rather than at an object or
// a point.
constexpr int32_t kDirectionTarget = -2;
// Action id of the dialogue pose.
constexpr int32_t kDialogueAction = 103;

bool MoviePlays()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->IsPlaying();
}

// The body model's graphics object, or -1.
int32_t BodyHandle(const SNpc* npc)
{
    return npc->m_represent.m_body.m_nHandle;
}

// Once, freeing the action at its end and open to interruption.
void PlayDialogueAction(SNpc* npc)
{
    npc->PlayStateAction(kDialogueAction, 0, 1, 1, 1, 0);
}

} // namespace

// ---------------------------------------------------------------- casts

void SNpc::ClientCastSkill(int32_t skillIndex)
{
    // free is forced to 1 while the skill gate starts; the old value comes back only if no skill
    // action took hold.
    const uint32_t savedFree = m_action.free;
    m_action.free = 1;
    m_action.pending = SActionBlock{npcdo_skill, skillIndex, kDirectionTarget, m_nHeading, 0, {}};
    if (m_nId != 0) {
        const uint32_t id = static_cast<uint32_t>(skillIndex);
        // Only for an object with a nonzero id: the skill is found or added and its enhance mask
        // cleared; a failed add leaves nothing to clear.
        SSkill* skill = m_skills.FindSameSubSkill(id);
        if (skill == nullptr && m_skills.AddSkill(id, 2) != 0)
            skill = m_skills.FindSameSubSkill(id);
        if (skill != nullptr)
            skill->SetEnhanceMask(0);
    }
    m_action.StartSkillGate();
    // pending is emptied once the start has read it.
    m_action.pending.kind = npcdo_none;
    if (m_action.GetKind() != npcdo_skill)
        m_action.free = savedFree;
}

void SNpc::ClientCastSkillToNpc(SNpc* target, SNpc* caster, int32_t skillIndex, int32_t value)
{
    SSkillMgr* skills = SGetSkillMgr();
    SSkill* desc = skills != nullptr ? skills->GetDescSkill(static_cast<uint32_t>(skillIndex)) : nullptr;
    if (target == nullptr || caster == nullptr || desc == nullptr)
        return;
    // Act style 1 or any nonzero style aims the skill at a direction or a point instead of the
    // target object.
    if (desc->GetActStyle() == 1 || desc->GetStyle() != 0) {
        // Not aimed at an object: a direction or a point.
        if (desc->IsDirectionStyle()) {
            // Direction skills take the heading from caster to target; the others take the
            // target's position as a point.
            const int32_t angle = g_MathUtility.GetAngle(target->m_pos.x - caster->m_pos.x,
                                                         target->m_pos.y - caster->m_pos.y);
            caster->m_action.ApplyCommand(npcdo_skill, skillIndex, kDirectionTarget, angle, 0, 0);
        } else {
            caster->m_action.ApplyCommand(npcdo_skill, skillIndex, target->m_pos.x, target->m_pos.y,
                                          static_cast<uint32_t>(target->m_pos.z), 0);
        }
    } else {
        const uint32_t id = static_cast<uint32_t>(skillIndex);
        if (caster->m_skills.FindSameSubSkill(id) == nullptr)
            caster->m_skills.AddSkill(id, 2);
        // The caster is stopped to idle with a stand block pending, then the skill is started on
        // the target's index.
        caster->m_action.pending.kind = npcdo_stand;
        caster->m_action.StopToIdle(0);
        caster->m_action.pending.kind = npcdo_none;
        caster->m_action.StartSkill(skillIndex, -1, target->m_nIndex, 0);
    }
    // Hits are predicted with the given value on every path that reached a cast.
    caster->m_combat.PredictHits(value, target);
}

void SNpc::ClientNormalAct(const char* text, int32_t value1, int32_t value2, int32_t value3, int32_t modelTime)
{
    // A null text becomes empty; the three values go into the block as the act's parameters.
    m_action.pending = SActionBlock{npcdo_clientact, value1, value2, value3, 0, text != nullptr ? text : ""};
    m_action.BeginClientAct();
    m_action.pending.kind = npcdo_none;
    // A nonzero modelTime advances the model by that amount after the act starts.
    if (modelTime != 0)
        m_represent.AdvanceTime(modelTime);
}

void SNpc::ClientRunTo(int32_t speedPercent, int32_t x, int32_t y, int32_t z, int32_t walk)
{
    // A speed of 0 or less means 100 percent.
    if (speedPercent < 1)
        speedPercent = 100;
    if (SMap* map = GetMap()) {
        SPoint3 ground;
        // The object is first put on the ground under its current position, before the arrival
        // test.
        if (map->GetGroundPos(&ground, m_pos, &m_obstacle.agent, GetMoveMode(), 3, GetBarrierMask()))
            MoveTo(ground, 2, 1);
    }
    // Already at the target: nothing more, though the ground step above may have moved it.
    if (m_pos.x == x && m_pos.y == y && m_pos.z == z)
        return;
    // The run goes at the asked pace whatever the object's own speeds.
    for (int32_t attr : {2, 3})
        if (m_attrs[attr].parts[kNpcAttrPartFinal] != speedPercent)
            SetAttrPart(kNpcAttrPartFinal, speedPercent, attr);

    m_action.pending.kind = npcdo_stand;
    m_action.StopToIdle(0);
    // Order matters: stop to idle with a stand block, then load the run block and start the move
    // with free forced to 1.
    m_action.pending = SActionBlock{npcdo_run, x, y, walk, 0, {}};
    const uint32_t savedFree = m_action.free;
    m_action.free = 1;
    if (GetPosBlockState() == 0)
        SnapToGround();
    m_action.StartMove(x, y, walk, 0);
    m_action.pending.kind = npcdo_none;
    // A run that started lingers and keeps free at 1; otherwise free is restored.
    if (m_action.GetKind() == npcdo_run)
        m_action.move.linger = 1;
    else
        m_action.free = savedFree;
}

// ---------------------------------------------------------------- looks

void SNpc::ClientChgFace(const char* expression, int32_t value)
{
    if (IGraphic* g = SGetGraphic())
        g->PlayFaceExpression(BodyHandle(this), expression != nullptr ? expression : "", value, 1.0f, 1);
}

void SNpc::ClientChgScale(int32_t perMille)
{
    // Per mille: 1000 is normal size, 500 half.
    const float scale = static_cast<float>(perMille) / 1000.0f;
    if (m_represent.m_second.m_nHandle >= 0)
        m_represent.m_second.SetScale(scale);
    if (m_represent.m_body.m_nHandle >= 0)
        m_represent.m_body.SetScale(scale);
}

void SNpc::ResetSoundScale(int32_t perMille)
{
    if (IGraphic* g = SGetGraphic())
        g->SetObjectSoundScale(BodyHandle(this), static_cast<float>(perMille) / 1000.0f);
}

void SNpc::ResetAlpha(int32_t percent)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return;
    // Exactly 100 passes 0 with 1.0; any other percent passes 1 with percent / 100, e.g. 50 gives
    // 0.5.
    if (percent == 100)
        g->SetObjectAlpha(BodyHandle(this), 0, 1.0f);
    else
        g->SetObjectAlpha(BodyHandle(this), 1, static_cast<float>(percent) / 100.0f);
}

// A neutral cylinder of the figure's size in place of whatever shape the
// object had, so nothing it did before changes how others collide with it.
void SNpc::ClientResetColFilterToNut()
{
    // The old shape is unregistered first; without a map nothing is registered again.
    UnregisterObstacle();
    if (GetMap() == nullptr)
        return;
    // Only the agent and the in-geometry flag survive the reset; every other field is rebuilt from
    // the figure size and the current position.
    const SGeoAgent agent = m_obstacle.agent;
    const int32_t registered = m_obstacle.inGeometry;
    m_obstacle = SNpcObstacle{};
    m_obstacle.agent = agent;
    m_obstacle.inGeometry = registered;
    m_obstacle.shapeKind = 5;
    m_obstacle.heightOrShape = GetFigureHeight();
    m_obstacle.radius = GetFigureRadius();
    m_obstacle.figureHeight = GetFigureHeight();
    m_obstacle.figureRadius = GetFigureRadius();
    m_obstacle.collisionMode = -1;
    m_obstacle.minus52 = -1;
    m_obstacle.collisionClass = 1;
    m_obstacle.collisionMode2 = 2;
    m_obstacle.poolIndex = m_nIndex;
    m_obstacle.shapePos = m_pos;
    m_obstacle.pos = m_pos;
    m_obstacle.heading = m_nHeading;
    if (m_bObstacleRegistered == 0)
        RegisterObstacle();
}

void SNpc::ClientHurtByMovieRole(const char* roleName, int32_t skillId)
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    if (movies == nullptr) {
        // The static flag is handed to SReportPortAbsent with each absence.
        static bool reported = false;
        SReportPortAbsent("movies", &reported);
        return;
    }
    SSkillMgr* skills = SGetSkillMgr();
    // The role and the skill are only checked to exist; the hurt played is the same whichever they
    // are.
    if (roleName == nullptr || movies->FindNpcRole(roleName) == nullptr || skills == nullptr ||
        skills->GetDescSkill(static_cast<uint32_t>(skillId)) == nullptr)
        return;
    m_action.StartHurt(0, 102, 0, 0, 1, -1, -1, -1, 0, 0);
}

void SNpc::ClientAttachMovieRole(const char* roleName, const char* nodeName, const char* text)
{
    // Every name must be present and non-empty before the movies service is consulted.
    if (roleName == nullptr || nodeName == nullptr || text == nullptr || *roleName == '\0' || *nodeName == '\0' ||
        *text == '\0')
        return;
    IWorldMoviesPort* movies = SGetMoviesPort();
    if (movies == nullptr) {
        static bool reported = false;
        SReportPortAbsent("movies", &reported);
        return;
    }
    m_represent.AttachBodyTo(movies->GetRoleFocusNode(roleName), nodeName, text);
}

void SNpc::AdvanceModelTime(int32_t count)
{
    IGraphic* g = SGetGraphic();
    for (int32_t n = 0; n < count; ++n) {
        // Each count is one 50 ms tick for the motion and for every model part and body effect
        // with a graphics object; without graphics only the motion advances. A count of 4 advances
        // 200 ms.
        m_action.motion.Step(50);
        if (g == nullptr)
            continue;
        for (const SMeshUnit* unit : {&m_represent.m_body, &m_represent.m_second})
            if (unit->m_nHandle >= 0)
                g->AdvanceObjectTime(unit->m_nHandle, 50);
        for (const auto& group : m_represent.m_effects)
            for (const SBodyEffectSlot& slot : group)
                if (slot.id != 0 && slot.handle >= 0)
                    g->AdvanceObjectTime(slot.handle, 50);
    }
}

void SNpc::PlayIdleVariant(int32_t number)
{
    // The number comes from the scripts: an action id out of range is no
    // variant (and the sum must not overflow).
    const int64_t wide = int64_t{109} + number;
    // Variant n is action 109 + n: 0 gives 109, 2 gives 111.
    if (wide < 0 || wide > 0xFFFF)
        return;
    const int32_t action = static_cast<int32_t>(wide);
    // Only an action the object has an animation entry for is played.
    if (GetAniEntry(action) == nullptr)
        return;
    m_action.StartStateAction(0, 0, 1, action, -1, 1, 100, 1);
}

// ---------------------------------------------------------------- dialogue

void SNpc::PlayDlgAudio()
{
    const std::string name = GetRandomDlgSound();
    IAudio* audio = SGetAudio();
    // No sound name, a playing movie or no audio service means silence.
    if (name.empty() || MoviePlays() || audio == nullptr)
        return;
    const SNpc* me = SGetMyNpc();
    // The sound is attached to the player's body when it has a model, else played unattached.
    if (me != nullptr && me->m_represent.m_body.m_nHandle >= 0)
        audio->PlaySoundOnObject(name.c_str(), 1.0f, 0, static_cast<uint32_t>(me->m_represent.m_body.m_nHandle), 1,
                                 0);
    else
        audio->PlaySound(name.c_str(), 1.0f, 1.0f, 0, 0, -1, 0);
}

void SNpc::BeginDialogWith(SNpc* player, SNpc* npc)
{
    // Only an avatar can start a dialogue.
    if (player == nullptr || npc == nullptr || player->m_nKind != kNpcKindAvatar)
        return;
    SNpcClientAI& ai = npc->m_ai;
    // An AI of nonzero type that is not server-driven and is attending moves to sub-state 4,
    // talking.
    if (ai.aiType != 0 && ai.serverDriven == 0 && ai.state == 1)
        ai.SetSubState(4);
    DialoguePose(player, npc);
}

void SNpc::DialoguePose(SNpc* player, SNpc* npc)
{
    if (player == nullptr || npc == nullptr)
        return;
    // Style bits: with 0x8 clear the NPC plays the dialogue action; 0x1 turns the NPC to the
    // player; 0x2 plays the action on the player too, unless 0x4 is set and the player's state
    // flags have bit 0x4. The player always turns to the NPC.
    const int32_t style = npc->GetDlgStyle();
    if ((style & 0x8) == 0)
        PlayDialogueAction(npc);
    if ((style & 0x1) != 0)
        npc->FacePoint(player->m_pos);
    if ((style & 0x2) != 0 && !((style & 0x4) != 0 && (player->m_nSync[kSyncStateFlags] & 0x4) != 0))
        PlayDialogueAction(player);
    player->FacePoint(npc->m_pos);
}

void SNpc::FaceLastDialogNpc()
{
    if (m_nKind != kNpcKindAvatar)
        return;
    SPlayer* player = GetPlayer();
    // The NPC of the player's last dialogue gets the pose again; no player or no such NPC does
    // nothing.
    SNpc* npc = player != nullptr ? SGetNpc(player->GetLastDlgerIndex()) : nullptr;
    if (npc != nullptr)
        DialoguePose(this, npc);
}

// ---------------------------------------------------------------- requests

void SNpc::ReqSwFight()
{
    // Sent only for the own avatar; a message that fails to begin is not sent.
    if (!IsOwnAvatar())
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqSwFight") != 0)
        msg.Send();
}

// ---------------------------------------------------------------- aiming

int32_t SNpc::FetchScreenPick(SNpc* npc, SPoint3* out)
{
    // The screen coordinates stay 0, 0 when no script environment answers.
    int32_t screen[2] = {0, 0};
    IScriptEnv* env = SGetScriptEnv();
    if (env != nullptr && env->GetLuaState() != nullptr) {
        // Only numbers count; anything else the script answers is 0.
        SScriptCall call(env, "OnPlayerEvent", "OnFetchScreenPos");
        if (call.Call()) {
            if (call.GetResultCount() >= 1)
                env->ToInt(call.GetFuncIndex(), &screen[0]);
            call.GetSecondIntResult(&screen[1]);
        }
    }
    const SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    const int32_t style = ctrl != nullptr ? ctrl->GetCtrlStyle() : 0;
    IGraphic* g = SGetGraphic();
    const char* scene = SGetShownSceneName();
    if (g == nullptr || scene == nullptr || *scene == '\0')
        return style;
    const SPoint3 from = npc != nullptr ? npc->m_pos : SPoint3{0, 0, 0};
    SScenePick pick;
    // Control style 1 passes 1 to the pick, which starts from the object's position, or from the
    // origin without one.
    g->PickScene(scene, 4, 2, screen[0], screen[1], style == 1 ? 1 : 0, from.x, from.y, from.z, &pick);
    if (out != nullptr) {
        // Kinds 0 and 1 write the hit point, kind 3 writes the origin, other kinds leave out as it
        // was; kind 3 is returned as 0.
        if (pick.kind == 0 || pick.kind == 1)
            *out = SPoint3{pick.x, pick.y, pick.z};
        else if (pick.kind == 3)
            *out = SPoint3{0, 0, 0};
    }
    return pick.kind == 3 ? 0 : pick.kind;
}
