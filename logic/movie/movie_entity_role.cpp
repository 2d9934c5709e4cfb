#include "movie/movie_entity_role.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "config/npc_tables.h"
#include "core/client_interface.h"
#include "map/map.h"
#include "map/map_set.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/graphic.h"
#include "social/chat_mgr.h"
#include "social/team_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/represent/npc_represent.h"
#include "world/represent/represent_unit.h"

namespace {

// The movie mark of an NPC (SNpc::m_bMovieRole): a world NPC lent to the
// movie, or one made for it. Every world rule that leaves movie NPCs alone
// tests the mark for non-zero.
constexpr int32_t kMovieMarkLent = 1;
constexpr int32_t kMovieMarkMade = 2;
// State bits of a movie's own NPC: 0x10 set, 0x20 cleared.
constexpr int32_t kMovieNpcStateSet = 0x10;
constexpr int32_t kMovieNpcStateClear = 0x20;
constexpr int32_t kMovieNpcAiState = 3;
// The hide reason the movies own (SNpcRepresent::SetHideReason).
constexpr int32_t kHideByMovie = 1;
// Farther than 100 units the NPC is put at its key frame at once.
constexpr int64_t kSnapDistanceSq = 10000;
constexpr int32_t kWalkTurnMs = 200;
constexpr int32_t kNpcActRateAttr = 5;

const SMovieSceneMgr* Mgr() { return SGetMovieSceneMgr(); }
bool MovieInWorld() { return Mgr() != nullptr && Mgr()->InWorld == 1; }
bool MoviePlaying() { return Mgr() != nullptr && Mgr()->PlayState == 1; }
bool BackgroundMode() { return Mgr() != nullptr && Mgr()->BackgroundMode == 1; }

// A number written in a key frame's parameter text; 0 when there is none.
// Values beyond 32 bits are clamped, not wrapped.
int32_t ParamNumber(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool IsMember(int32_t reference) { return reference >= 1 && reference < MovieDefs::runtime_npc_num; }

// Team member `reference` (1 to 4): its figure and, when its avatar is in
// view, that NPC. False when there is no such member.
bool FindMember(int32_t reference, int32_t* figure, SNpc** npc)
{
    *figure = 0;
    *npc = nullptr;
    const SClientTeamMgr* team = SGetTeamMgr();
    int32_t objectId = -1;
    if (team == nullptr || !team->GetMemberFigure(reference - 1, figure, &objectId))
        return false;
    const SNpcSet* npcs = SGetNpcSet();
    if (objectId != -1 && npcs != nullptr)
        *npc = npcs->FindNpcByID(static_cast<uint32_t>(objectId));
    return true;
}

// The NPC of the player a reference role shows: the local player's (0) or
// a team member's (1 to 4); null when there is none.
SNpc* ReferencedNpc(int32_t reference)
{
    if (reference == MovieDefs::runtime_npc_player)
        return SGetMyNpc();
    int32_t figure = 0;
    SNpc* npc = nullptr;
    if (IsMember(reference))
        FindMember(reference, &figure, &npc);
    return npc;
}

bool SamePos(const SMovieKeyFrame& a, const SMovieKeyFrame& b)
{
    return a.Pos[0] == b.Pos[0] && a.Pos[1] == b.Pos[1] && a.Pos[2] == b.Pos[2];
}

bool SameRot(const SMovieKeyFrame& a, const SMovieKeyFrame& b)
{
    return a.Rot[0] == b.Rot[0] && a.Rot[1] == b.Rot[1] && a.Rot[2] == b.Rot[2];
}

SPoint3 PosOf(const SMovieKeyFrame& k) { return SPoint3{k.Pos[0], k.Pos[1], k.Pos[2]}; }

// The map the role's NPC stands in: the movie map in a scene of its own,
// the current map in the world.
SMap* MovieMap()
{
    const SMapSet* maps = SGetMapSet();
    if (maps == nullptr)
        return nullptr;
    return MovieInWorld() ? maps->GetCurMap() : maps->GetMovieMap();
}

void RunNpcCommand(SNpc* npc, const std::string& command)
{
    SMovieRunRoleScript("CurMovieRole", npc, "SNpc", command);
}

// Copies figure part `part` (all 24 for -1) from the player a reference
// role shows onto `target`; nothing when that player's NPC is not there.
void CopyFigureFrom(SNpc& target, int32_t reference, int32_t part)
{
    const SNpc* source = ReferencedNpc(reference);
    if (source == nullptr || source == &target)
        return;
    for (int32_t i = 0; i < kNpcFigureParts; ++i)
        if (part == -1 || part == i)
            target.ClientChgFigure(i, source->m_nFigureParts[i]);
}

}  // namespace

SMovieEntityRole::SMovieEntityRole(const std::string& name, int32_t templateId, int32_t reference)
    : SMovieRole(name, kMovieRoleEntity), Reference(reference), TemplateId(templateId)
{
    // The login screen's background movie shows its characters at once.
    if (BackgroundMode())
        Activate(1);
}

SMovieEntityRole::~SMovieEntityRole()
{
    if (NpcIndex != -1)
        ReleaseNpc(NpcIndex);
    NpcIndex = -1;
}

SNpc* SMovieEntityRole::GetNpc() const { return NpcIndex >= 0 ? SGetNpc(NpcIndex) : nullptr; }

int32_t SMovieEntityRole::TemplateFor() const
{
    const int32_t fallback = TemplateId != 0 ? TemplateId : 2;
    if (Reference == MovieDefs::runtime_npc_player) {
        const SNpc* me = SGetMyNpc();
        return me != nullptr ? me->m_nTemplateId : fallback;
    }
    if (!IsMember(Reference))
        return fallback;
    int32_t figure = 0;
    SNpc* npc = nullptr;
    if (!FindMember(Reference, &figure, &npc))
        return fallback;
    if (MovieInWorld())
        return npc != nullptr ? npc->m_nTemplateId : fallback;
    return figure;
}

void SMovieEntityRole::Preload()
{
    IGraphic* graphic = SGetGraphic();
    const SCfgTableRow row = SGetNpcTemplateRow(TemplateFor());
    const SCfgTableRow figure = SGetNpcFigureRow(row ? row.GetInt(kNpcTaRes) : -1);
    if (graphic != nullptr && figure)
        graphic->PreloadResource(figure.GetStr(kNpcFigureRes), 2);
}

int32_t SMovieEntityRole::CreateOwnNpc(int32_t templateId)
{
    if (templateId <= 0)
        return -1;
    SNpcSet* npcs = SGetNpcSet();
    if (npcs == nullptr)
        return -1;
    if (MovieInWorld()) {
        // A world NPC spawned for this role plays it.
        if (SNpc* lent = npcs->FindNpcBySpawnName(Name.c_str())) {
            lent->m_bMovieRole = kMovieMarkLent;
            return lent->m_nIndex;
        }
    }
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    if (!row || !SGetNpcFigureRow(row.GetInt(kNpcTaRes)))
        return -1;
    uint32_t serial = 0;
    const int32_t index = npcs->AllocSlot(0, &serial);
    SNpc* npc = SGetNpcRecord(index);
    if (npc == nullptr)
        return -1;
    if (npc->Init(index, serial) != 1 || !npc->SetTemplate(-1, templateId, 1, 1, BackgroundMode() ? 0 : 1, 1)) {
        npc->Clear();
        npcs->FreeSlot(index, 0);
        return -1;
    }
    npc->m_nKind = kNpcKindPlain;
    npc->m_represent.SetPickMask(0);
    npc->m_nSync[kSyncStateFlags] = (npc->m_nSync[kSyncStateFlags] | kMovieNpcStateSet) & ~kMovieNpcStateClear;
    npc->m_represent.SetOutlineSelected();
    npc->m_represent.m_body.SetAlpha(0);
    npc->m_represent.m_second.SetAlpha(0);
    npc->m_ai.state = kMovieNpcAiState;
    npc->m_ai.SetAIType();
    for (int32_t part = 0; part < kNpcFigureParts; ++part)
        npc->ClientChgFigure(part, 1);
    npc->m_bMovieRole = kMovieMarkMade;
    return index;
}

int32_t SMovieEntityRole::CreateRefNpc(int32_t reference, int32_t templateId)
{
    if (reference < MovieDefs::runtime_npc_player || reference >= MovieDefs::runtime_npc_num)
        return -1;
    if (MovieInWorld()) {
        // In the world the players themselves act.
        SNpc* real = ReferencedNpc(reference);
        if (real == nullptr)
            return -1;
        real->m_bMovieRole = kMovieMarkLent;
        return real->m_nIndex;
    }
    int32_t made = templateId != 0 ? templateId : 2;
    if (reference == MovieDefs::runtime_npc_player) {
        if (const SNpc* me = SGetMyNpc())
            made = me->m_nTemplateId;
    } else {
        int32_t figure = 0;
        SNpc* member = nullptr;
        if (!FindMember(reference, &figure, &member))
            return -1;
        made = figure;
    }
    const int32_t index = CreateOwnNpc(made);
    SNpc* npc = SGetNpc(index);
    if (npc == nullptr)
        return -1;
    // The stand-in wears what the player wears.
    CopyFigureFrom(*npc, reference, -1);
    npc->m_represent.SetPickMask(0);
    return index;
}

void SMovieEntityRole::CopyFigure(int32_t part)
{
    if (SNpc* npc = GetNpc())
        CopyFigureFrom(*npc, Reference, part);
}

void SMovieEntityRole::ReleaseNpc(int32_t index)
{
    SNpc* npc = SGetNpc(index);
    if (npc == nullptr)
        return;
    if (npc->m_bMovieRole == kMovieMarkMade) {
        if (SNpcSet* npcs = SGetNpcSet())
            npcs->DestroyNpc(index);
        return;
    }
    if (npc->m_bMovieRole != kMovieMarkLent)
        return;
    // A lent NPC goes back to the world as the movie found it; the mark is
    // cleared first, the world's settling skips movie NPCs.
    npc->m_bMovieRole = 0;
    npc->m_represent.SetHideReason(kHideByMovie, 1, 0);
    npc->m_action.SettleOnGround();
    npc->m_action.TurnModelTo(npc->m_nHeading, 1);
    npc->SetSyncAttr(kNpcActRateAttr, ActRate);
}

void SMovieEntityRole::Activate(int32_t flag)
{
    SNpc* npc = GetNpc();
    if (npc == nullptr) {
        const int32_t index = Reference == MovieDefs::runtime_npc_normal ? CreateOwnNpc(TemplateId)
                                                                         : CreateRefNpc(Reference, TemplateId);
        npc = SGetNpc(index);
        NpcIndex = npc != nullptr ? index : -1;
        if (npc == nullptr)
            return;
        ActRate = npc->m_nSync[kSyncActSpeed];
        // Hidden until a key frame shows it.
        npc->m_represent.SetHideReason(kHideByMovie, 0, 0);
    }
    if (flag == 0)
        npc->m_represent.SetHideReason(kHideByMovie, 0, 0);
}

void SMovieEntityRole::Show(int32_t flag)
{
    Shown = flag;
    SNpc* npc = GetNpc();
    if (npc != nullptr && (flag == 0 || CurrentVisible() != 0))
        npc->m_represent.SetHideReason(kHideByMovie, flag != 0 ? 1 : 0, 0);
}

void SMovieEntityRole::Step()
{
    const std::shared_ptr<const bool> alive = AliveFlag();
    SMovieRole::Step();
    if (!*alive)
        return;
    // The key frame's commands may have released the NPC; look it up again.
    SNpc* npc = GetNpc();
    if (npc == nullptr || npc->IsDead())
        return;
    npc->Tick();
    if ((npc = GetNpc()) != nullptr)
        npc->m_ai.Tick();
}

int32_t SMovieEntityRole::AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key)
{
    SMovieRole::AddKeyFrame(frame, key);
    Channels.EraseFrame(frame);
    if (!key.Script.empty()) {
        const std::shared_ptr<const bool> alive = AliveFlag();
        RecordFrame = static_cast<int32_t>(frame);
        SMovieRunRoleScript("CurMovieRole", this, "SMovieEntityRole", key.Script);
        if (*alive)
            RecordFrame = -1;
    }
    return 1;
}

int32_t SMovieEntityRole::RemoveKeyFrame(uint32_t frame)
{
    const int32_t removed = SMovieRole::RemoveKeyFrame(frame);
    Channels.EraseFrame(frame);
    return removed;
}

void SMovieEntityRole::ExcScript(int32_t channel, const std::string& text) { Channels.Record(RecordFrame, channel, text); }

void SMovieEntityRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
                             int32_t prevKind)
{
    if (key == nullptr || GetNpc() == nullptr)
        return;
    Activate(1);
    SNpc* npc = GetNpc();
    if (npc == nullptr || npc->IsDead())
        return;
    SRepresentUnit* unit = SMovieSceneMgr::ShownUnitOf(npc);
    const SPoint3 pos = PosOf(*key);

    // Placement: the previous key frame's move kind tells whether the NPC
    // is already on its way here.
    switch (prevKind) {
    case MovieDefs::movie_trans_null:
        if (npc->m_nMapIndex < 0) {
            if (SMap* map = MovieMap())
                map->AddNpc(pos, npc->m_nIndex);
        } else {
            const int64_t dx = int64_t{npc->m_pos.x} - pos.x;
            const int64_t dy = int64_t{npc->m_pos.y} - pos.y;
            const int64_t dz = int64_t{npc->m_pos.z} - pos.z;
            if (dx * dx + dy * dy + dz * dz > kSnapDistanceSq || MovieInWorld() || !MoviePlaying())
                npc->MoveTo(pos, 1, 1);
        }
        npc->SetDirection(key->Rot[2], 1, 1, 1, 0);
        unit->SetRotation(key->Rot[2], key->Rot[1], key->Rot[0]);
        break;
    case MovieDefs::movie_trans_walk:
        npc->ForceIdle();
        npc->SetDirection(key->Rot[2], 0, 1, 1, 0);
        unit->RotateTo(key->Rot[2], key->Rot[1], key->Rot[0], kWalkTurnMs);
        break;
    case MovieDefs::movie_trans_keep:
        npc->SetDirection(key->Rot[2], 1, 1, 1, 0);
        unit->SetRotation(key->Rot[2], key->Rot[1], key->Rot[0]);
        break;
    default:
        break;
    }

    // Travel to the next key frame.
    int32_t ms = SMovieFramesToMs(distance);
    if (next != nullptr) {
        switch (key->MoveKind) {
        case MovieDefs::movie_trans_normal:
            // One frame longer than the segment, so that travels overlap.
            ms += 50;
            if (!SamePos(*key, *next)) {
                npc->MoveTo(PosOf(*next), 0, 1);
                unit->MoveTo(next->Pos[0], next->Pos[1], next->Pos[2], static_cast<uint32_t>(ms),
                             npc->GetPosBlockState() == 1 ? 1 : 0);
            }
            break;
        case MovieDefs::movie_trans_walk:
            npc->ClientRunTo(ParamNumber(key->Param2), next->Pos[0], next->Pos[1], next->Pos[2],
                             ParamNumber(key->Param1));
            break;
        case MovieDefs::movie_trans_curve:
            unit->MoveAlongPath(static_cast<uint32_t>(ms), key->Param1.c_str());
            break;
        default:
            break;
        }
    }

    // The commands recorded at this frame. Head information belongs to the
    // playing movie at the frame it stands on: a step onto the key frame, or
    // a jump that lands exactly on it, while the movie plays; never a seek,
    // which rebuilds the state from the latest key frame.
    const bool headInfo = !Seeking() && MoviePlaying() && int64_t{frame} == Frame;
    const std::shared_ptr<const bool> alive = AliveFlag();
    for (int32_t channel = 0; channel < MovieDefs::entity_script_typenum; ++channel) {
        if (channel == MovieDefs::entity_script_headinfo && !headInfo)
            continue;
        const std::string* command = Channels.At(channel, frame);
        if (command == nullptr)
            continue;
        // A copy: the command may change the role's channels.
        const std::string text = *command;
        RunNpcCommand(npc, text);
        // The command may have ended the role, or its NPC.
        if (!*alive || (npc = GetNpc()) == nullptr)
            return;
    }
    unit = SMovieSceneMgr::ShownUnitOf(npc);

    if (next != nullptr && key->MoveKind == MovieDefs::movie_trans_normal && !SameRot(*key, *next)) {
        npc->SetDirection(next->Rot[2], 0, 1, 1, 0);
        unit->RotateTo(next->Rot[2], next->Rot[1], next->Rot[0], static_cast<uint32_t>(ms));
    }
    npc->m_represent.SetHideReason(kHideByMovie, Shown == 1 ? key->Visible : 0, 0);
}

void SMovieEntityRole::RunScript(uint32_t frame)
{
    const std::shared_ptr<const bool> alive = AliveFlag();
    Activate(1);
    SNpc* npc = GetNpc();
    if (npc == nullptr || npc->IsDead())
        return;

    // Figure parts: the latest change before the frame, else the default look.
    for (int32_t part = 0; part < kNpcFigureParts; ++part) {
        const std::string* command = Channels.LatestBefore(MovieDefs::entity_script_figure_begin + part, frame);
        if (command != nullptr) {
            const std::string text = *command;
            RunNpcCommand(npc, text);
        } else if (Reference == MovieDefs::runtime_npc_normal) {
            npc->ClientChgFigure(part, 1);
        } else {
            CopyFigure(part);
        }
        if (!*alive || (npc = GetNpc()) == nullptr)
            return;
    }
    if (!MovieInWorld())
        npc->m_represent.RemoveAllBodyEffects();

    // An action older than the end of the latest walk is over: the
    // character stands where the walk left it.
    int64_t walkEnd = -1;
    for (auto it = KeyFrames.lower_bound(frame); it != KeyFrames.begin();) {
        --it;
        if (it->second.MoveKind == MovieDefs::movie_trans_walk) {
            auto follower = std::next(it);
            if (follower != KeyFrames.end())
                walkEnd = follower->first;
            break;
        }
    }
    uint32_t actionAt = 0;
    const std::string* action = Channels.LatestBefore(MovieDefs::entity_script_action, frame, &actionAt);
    if (action == nullptr || (walkEnd != -1 && int64_t{actionAt} < walkEnd)) {
        for (SMeshUnit* unit : {&npc->m_represent.m_body, &npc->m_represent.m_second}) {
            unit->StopAnimation(0, 0);
            unit->StopAnimation(1, 0);
        }
        npc->m_action.StopToIdle(1);
        npc->m_represent.PlayAction(0, 0, 0, 1, 1.0f, 2, 0);
    } else {
        const std::string text = *action;
        RunNpcCommand(npc, text);
        if (!*alive || (npc = GetNpc()) == nullptr)
            return;
        npc->AdvanceModelTime(static_cast<int32_t>(frame - actionAt));
    }

    SFireHideNpcMsg(npc);
    if (!*alive || (npc = GetNpc()) == nullptr)
        return;

    // The state channels: their latest command, or the state a character
    // starts a movie with.
    for (int32_t channel : {int32_t{MovieDefs::entity_script_actrate}, int32_t{MovieDefs::entity_script_scale},
                            int32_t{MovieDefs::entity_script_sound_scale},
                            int32_t{MovieDefs::entity_script_sound_alpha}}) {
        if (const std::string* command = Channels.LatestBefore(channel, frame)) {
            const std::string text = *command;
            RunNpcCommand(npc, text);
            if (!*alive || (npc = GetNpc()) == nullptr)
                return;
            continue;
        }
        switch (channel) {
        case MovieDefs::entity_script_actrate:
            npc->SetSyncAttr(kNpcActRateAttr, ActRate);
            break;
        case MovieDefs::entity_script_scale:
            npc->ClientChgScale(1000);
            break;
        case MovieDefs::entity_script_sound_scale:
            npc->ResetSoundScale(1000);
            break;
        default:
            if (IGraphic* graphic = SGetGraphic(); graphic != nullptr && npc->m_represent.m_body.m_nHandle != -1)
                graphic->SetSoundAlpha(npc->m_represent.m_body.m_nHandle, 0, 1.0f);
            break;
        }
    }
}

void SMovieEntityRole::Advance(int32_t frames)
{
    SNpc* npc = GetNpc();
    if (npc != nullptr && !npc->IsDead())
        npc->AdvanceModelTime(frames);
}

int32_t SMovieEntityRole::SetParam(const std::string& key, const std::string& value)
{
    int32_t index = -1;
    int32_t templateId = TemplateId;
    int32_t reference = Reference;
    if (key == "NpcId") {
        templateId = ParamNumber(value);
        if (templateId == TemplateId)
            return 0;
        index = Reference == MovieDefs::runtime_npc_normal ? CreateOwnNpc(templateId)
                                                          : CreateRefNpc(Reference, templateId);
    } else if (key == "NpcType") {
        reference = ParamNumber(value);
        if (reference == MovieDefs::runtime_npc_normal && templateId < 1)
            templateId = 2;
        index = reference == MovieDefs::runtime_npc_normal ? CreateOwnNpc(templateId)
                                                          : CreateRefNpc(reference, templateId);
    } else {
        return 0;
    }
    if (SGetNpc(index) == nullptr || index == NpcIndex)
        return 0;
    if (NpcIndex != -1)
        ReleaseNpc(NpcIndex);
    NpcIndex = index;
    TemplateId = templateId;
    Reference = reference;
    Goto(Frame);
    return 1;
}
