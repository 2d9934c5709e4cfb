/*
 * Applies the server's per-object sync messages to an SNpc: enter-view, state, masked update,
 * player info, life and mana, percents, sync words, attribute parts, damage parts, figure parts
 * and title slots. Each reader parses its message into locals with SLeReader and checks Ok before
 * storing anything, so a short message changes nothing. The setters skip equal values, set change
 * flags and the change time, and raise script events for the own avatar (player slot 0) and for
 * the own avatar's target. SetSyncAttr stores a sync word and passes changed ones to
 * OnSyncAttrChanged, which reacts per index. SSelfAttrBatch holds SelfAttrChged back until a
 * message has been applied.
 */
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/ib_shop.h"
#include "player/func_switch.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_sync_layers.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Texts in messages end at their NUL; the setters cut them to their fields.
constexpr uint32_t kAnyTextLen = 0xFFFFFFFEu;
// Columns of the map spawn table that OnSpawnRowChanged and ApplySpawnRow read: the object's name
// and a flag tied to movie playback.
constexpr int32_t kSpawnColName = 15;
constexpr int32_t kSpawnColMovieShow = 18;
// The largest value of the 10-bit spawn field; the enter-view readers turn it into row -1, which
// the spawn-row code skips.
constexpr int32_t kSpawnRowNone = 1023;

// Scripts' event with the world object first (nil when the scripts do not
// know its type), then integers.
void RaiseNpcEvent(const char* table, const char* name, SNpc* npc, std::initializer_list<int32_t> ints = {})
{
    // Nothing is raised when there is no script environment or Lua state, or when the table has no
    // such function.
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, table, name);
    if (!call.IsFound())
        return;
    // When the object cannot be pushed as "SNpc", nil takes its place so the integers keep their
    // argument positions.
    if (npc == nullptr || !env->PushUserType({npc, "SNpc"}))
        env->PushNil();
    for (int32_t v : ints)
        env->PushInt(v);
    call.Call();
}

// Player slot 0 marks the own avatar; that decides which objects raise OnPlayerEvent events.
bool IsSelf(const SNpc* npc) { return npc->m_nPlayerSlot == 0; }

// True when the own avatar's target is this object.
bool IsSelfTarget(const SNpc* npc)
{
    // The own avatar is excluded, so targeting itself raises no target events. The index check
    // keeps an object without a pool index from matching a target index of -1, which SetSyncAttr
    // stores when the target is out of view.
    const SNpc* self = SGetMyNpc();
    return self != nullptr && self != npc && npc->m_nIndex >= 0 && self->m_nTargetIndex == npc->m_nIndex;
}

bool MoviePlaying()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    // A missing movies port is reported once, through the static flag, and counts as no movie
    // playing.
    if (movies == nullptr) {
        static bool reported = false;
        SReportPortAbsent("movies", &reported);
        return false;
    }
    return movies->IsPlaying();
}

// Copies at most size - 1 characters and always ends with NUL, so size must be at least 1. With
// size 8 and "abcdefghij", the field becomes "abcdefg".
void CopyText(char* out, size_t size, std::string_view text)
{
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The text as the field would keep it differs from the field.
bool TextDiffers(const char* field, size_t size, std::string_view text)
{
    // Compares against the text cut to the field, so a longer text whose first size - 1 characters
    // already fill the field counts as equal. Size 8, field "abcdefg", text "abcdefghij": n is 7,
    // the bytes match, and the answer is false.
    const size_t n = std::min(text.size(), size - 1);
    return std::strlen(field) != n || std::memcmp(field, text.data(), n) != 0;
}

// A NUL-terminated text of `msg` at the reader's place, seen where it lies
// (the view's data ends at that NUL); a text without its NUL in what
// remains is an error.
std::string_view TextIn(SLeReader& in, const uint8_t* msg)
{
    // The reader's position is taken as an offset into msg, so the reader must have been built on
    // msg itself. Nothing remaining counts as a missing NUL. The view points into the message and
    // is valid only while it lives. Skipping len + 1 moves past the NUL.
    const uint32_t left = in.Remaining();
    const char* p = reinterpret_cast<const char*>(msg) + in.Pos();
    const void* nul = left != 0 ? std::memchr(p, 0, left) : nullptr;
    if (nul == nullptr) {
        in.Fail();
        return {};
    }
    const auto len = static_cast<uint32_t>(static_cast<const char*>(nul) - p);
    in.Skip(len + 1);
    return {p, len};
}

// The four figure parts packed in a 16-bit word, in the order applied.
struct SPackedParts {
    int32_t part[4];
    int32_t value[4];
};
SPackedParts UnpackParts(uint16_t packed)
{
    // Nibbles from high to low go to parts 19, 20, 21 and 16. For packed 0x1234: part 19 gets 1,
    // 20 gets 2, 21 gets 3 and 16 gets 4.
    return {{19, 20, 21, 16}, {(packed >> 12) & 15, (packed >> 8) & 15, (packed >> 4) & 15, packed & 15}};
}

// Holds back SelfAttrChged while one message is applied, so that the
// scripts see it once, when the message ends.
class SSelfAttrBatch {
public:
    // FlushSelfAttrChanged returns early while the counter is above zero. The destructor lowers
    // the counter and then flushes, so only the outermost batch raises the event. Copying is
    // deleted so the counter is never lowered twice.
    explicit SSelfAttrBatch(SNpc* npc) : m_npc(npc) { ++m_npc->m_nSelfAttrBatch; }
    ~SSelfAttrBatch()
    {
        --m_npc->m_nSelfAttrBatch;
        m_npc->FlushSelfAttrChanged();
    }
    SSelfAttrBatch(const SSelfAttrBatch&) = delete;
    SSelfAttrBatch& operator=(const SSelfAttrBatch&) = delete;

private:
    SNpc* m_npc;
};

}  // namespace

// ----------------------------------------------------------- setters

void SNpc::SetLife(int32_t value)
{
    // Negative life becomes 0. An equal value returns before any flag or event, so repeated
    // messages stay quiet.
    value = std::max(value, 0);
    if (value == m_nLife)
        return;
    m_nLife = value;
    OnLifeChanged();
    if (IsSelf(this))
        SRaiseLuaEvent("OnPlayerEvent", "LifeChged");
    if (IsSelfTarget(this))
        RaiseNpcEvent("OnTargetNpcEvent", "LifeChged", this);
}

void SNpc::SetMana(int32_t value)
{
    // The held-back SelfAttrChged is flushed before ManaChged, so the scripts see the attribute
    // change first, unless a batch is open.
    value = std::max(value, 0);
    if (value == m_nMana)
        return;
    m_nMana = value;
    m_nChangeFlags |= kNpcChgSelfAttr | kNpcChgMana;
    m_nChangeTime = plat::TickCount();
    if (IsSelf(this)) {
        FlushSelfAttrChanged();
        SRaiseLuaEvent("OnPlayerEvent", "ManaChged");
    }
    if (IsSelfTarget(this))
        RaiseNpcEvent("OnTargetNpcEvent", "ManaChged", this);
}

void SNpc::SetMinistunLine(int32_t value)
{
    // Unlike life and mana, the own avatar's event passes the object itself as its argument.
    value = std::max(value, 0);
    if (value == m_nMinistunLine)
        return;
    m_nMinistunLine = value;
    m_nChangeFlags |= kNpcChgMinistun;
    m_nChangeTime = plat::TickCount();
    if (IsSelf(this))
        RaiseNpcEvent("OnPlayerEvent", "MinistunLChged", this);
    if (IsSelfTarget(this))
        RaiseNpcEvent("OnTargetNpcEvent", "MinistunLChged", this);
}

void SNpc::SetLifePercent(int32_t value)
{
    // Percents are not clamped here. For other objects GetLifePercent answers this stored value,
    // and the own avatar gets no LifeChged from it.
    if (value == m_nLifePercent)
        return;
    m_nLifePercent = value;
    OnLifeChanged();
    if (IsSelfTarget(this))
        RaiseNpcEvent("OnTargetNpcEvent", "LifeChged", this);
}

void SNpc::SetManaPercent(int32_t value)
{
    if (value == m_nManaPercent)
        return;
    m_nManaPercent = value;
    m_nChangeFlags |= kNpcChgSelfAttr | kNpcChgMana;
    m_nChangeTime = plat::TickCount();
    // For the own avatar this only flushes the attribute event; no ManaChged is raised for a
    // percent.
    if (IsSelf(this))
        FlushSelfAttrChanged();
    if (IsSelfTarget(this))
        RaiseNpcEvent("OnTargetNpcEvent", "ManaChged", this);
}

void SNpc::SetMinistunPercent(int32_t value)
{
    if (value == m_nMinistunPercent)
        return;
    m_nMinistunPercent = value;
    m_nChangeFlags |= kNpcChgMinistun;
    m_nChangeTime = plat::TickCount();
    // Percent changes reach only the target's scripts, never OnPlayerEvent.
    if (IsSelfTarget(this))
        RaiseNpcEvent("OnTargetNpcEvent", "MinistunLChged", this);
}

void SNpc::SetSyncAttr(int32_t index, int32_t value)
{
    // Indexes outside the sync words are dropped, which guards ApplySyncWords, whose index is any
    // byte. The value is stored even when equal, but OnSyncAttrChanged runs only when it changed
    // and receives the old value.
    if (index < 0 || index >= kNpcSyncWords)
        return;
    const int32_t old = m_nSync[index];
    m_nSync[index] = value;
    // The target may have entered or left the view since the id was sent.
    if (index == kSyncTargetId) {
        const SNpcSet* set = SGetNpcSet();
        // The index is looked up again even for an unchanged id; -1 when the set is missing or the
        // id is not found.
        m_nTargetIndex = set != nullptr ? set->FindNpcIndex(static_cast<uint32_t>(value)) : -1;
    }
    if (old != value)
        OnSyncAttrChanged(index, old);
}

void SNpc::ChangeFigurePart(int32_t part, int32_t value)
{
    // Out-of-range parts and equal values do nothing. ApplyFigurePart gets 1 only when the new
    // part moved the object into another animation group.
    if (part < 0 || part >= kNpcFigureParts || m_nFigureParts[part] == value)
        return;
    const int32_t groupBefore = GetAniGroup();
    m_nFigureParts[part] = value;
    ApplyFigurePart(part, GetAniGroup() != groupBefore ? 1 : 0);
}

void SNpc::ClientChgFigure(int32_t part, int32_t value) { ChangeFigurePart(part, value); }

void SNpc::SetTitleSlot(int32_t slot, int32_t title)
{
    // Out-of-range slots and equal titles are ignored; a change marks the head info for
    // rebuilding.
    if (slot < 0 || slot >= kNpcTitleSlots || m_nTitles[slot] == title)
        return;
    m_nTitles[slot] = title;
    m_nChangeFlags |= kNpcChgHeadInfo;
}

int32_t SNpc::GetTaskMarkEffect(int32_t level) const
{
    const int32_t function = GetFunctionType();
    // Function bit 0x400 is checked first and takes the effect from the template row, bit 0x800
    // gives no effect, and otherwise levels 1 to 3 map to effects 7 to 9 (level 2 gives 8). Any
    // other level gives 0.
    if ((function & 0x400) != 0) {
        const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
        return row ? row.GetInt(kNpcTaTaskStepEf) : 0;
    }
    if ((function & 0x800) != 0)
        return 0;
    return level >= 1 && level <= 3 ? 6 + level : 0;
}

int32_t SNpc::GetTaskMarkLevel(int32_t flags)
{
    // The highest of the three low bits wins: flags 6 give 3, flags 3 give 2, flags 0 give 0.
    if ((flags & 4) != 0)
        return 3;
    if ((flags & 2) != 0)
        return 2;
    return (flags & 1) != 0 ? 1 : 0;
}

void SNpc::UpdateTaskState(int32_t flags)
{
    if (flags == m_nTaskFlags)
        return;
    // The old effect is worked out from the flags still stored, before they are replaced;
    // otherwise the effect to remove could not be found.
    const int32_t oldLevel = GetTaskMarkLevel(m_nTaskFlags);
    if (oldLevel != 0)
        ClientRmvBodyEF(GetTaskMarkEffect(oldLevel));
    m_nTaskFlags = flags;
    const int32_t level = GetTaskMarkLevel(flags);
    // The last argument is 1 only for objects of function type 0.
    if (level != 0)
        ClientAddBodyEF(GetTaskMarkEffect(level), &m_represent, GetFunctionType() == 0 ? 1 : 0);
    RaiseNpcEvent("OnTaskEvent", "UpdateNpcTaskState", this);
    if (SNpcSet* set = SGetNpcSet())
        set->m_bTaskMarksChanged = 1;
}

void SNpc::ReqSwitchPK(int32_t mode)
{
    // Only the own avatar asks; the message is sent only when both Begin and PutInt succeed.
    if (!IsSelf(this))
        return;
    SRpcMsg msg;
    if (msg.Begin("SwitchPK") != 0 && msg.Args().PutInt(mode) != 0)
        msg.Send();
}

void SNpc::SetCoupleName(const char* text)
{
    // Null counts as an empty name. Head info is flagged only when the stored text would change.
    const std::string name = text != nullptr ? text : "";
    if (!TextDiffers(m_szCoupleName, sizeof m_szCoupleName, name))
        return;
    CopyText(m_szCoupleName, sizeof m_szCoupleName, name);
    m_nChangeFlags |= kNpcChgHeadInfo;
}

void SNpc::SetPlantEffect(int32_t on)
{
    // The effect id comes from the common NPC config. Removal is limited to ids from 1 to the
    // resource set's body-effect count.
    const int32_t effect = SGetNpcCfgInt(kNpcCommonVar, kNpcPlantEffectId);
    if (on != 0) {
        ClientAddBodyEF(effect, &m_represent, 1);
        return;
    }
    const SNpcResSet* res = SGetNpcResSet();
    if (res != nullptr && effect >= 1 && effect <= res->GetBodyEffectCount())
        ClientRmvBodyEF(effect);
}

// ----------------------------------------------------------- reactions

void SNpc::OnLifeChanged()
{
    // The own avatar's SelfAttrChged goes through the flush, so it waits for any open batch.
    m_nChangeFlags |= kNpcChgSelfAttr | kNpcChgLife;
    m_nChangeTime = plat::TickCount();
    if (IsSelf(this)) {
        FlushSelfAttrChanged();
        return;
    }
    SPlayer* me = SGetMe();
    // Another object raises the life-plant event when its id matches the plant record's NPC id; id
    // 0 is excluded.
    if (me != nullptr && m_nId != 0 && static_cast<uint32_t>(me->GetLifePlant().ResNpcId) == m_nId)
        SFireLifePlantChged();
}

void SNpc::FlushSelfAttrChanged()
{
    // Raised only for the own avatar, only when the flag is set and only outside a batch. Clearing
    // the flag afterwards makes a second flush do nothing.
    if (!IsSelf(this) || (m_nChangeFlags & kNpcChgSelfAttr) == 0 || m_nSelfAttrBatch > 0)
        return;
    SRaiseLuaEvent("OnPlayerEvent", "SelfAttrChged");
    m_nChangeFlags &= ~kNpcChgSelfAttr;
}

void SNpc::OnStateFlagsChanged(int32_t oldFlags)
{
    const int32_t flags = m_nSync[kSyncStateFlags];
    // XOR keeps only the bits that toggled. With old 0x10 and new 0x30, only 0x20 counts as
    // changed, so each reaction below runs once per real change.
    const int32_t changed = flags ^ oldFlags;
    if ((changed & kNpcStateFight) != 0)
        ReapplyAction();
    if ((changed & kNpcStateBlocks) != 0) {
        // The obstacle is unregistered before it is registered again, so it follows the new
        // blocking state.
        UnregisterObstacle();
        RegisterObstacle();
    }
    if ((changed & 0x70) != 0)
        NotifyMinistunState();
    if ((changed & kNpcStateAnger) != 0)
        NotifyAngerState();
    // Revival is announced only when the dead bit clears; focus is dropped in both directions.
    if ((changed & kNpcStateDead) != 0) {
        if ((flags & kNpcStateDead) == 0)
            NotifyRevive();
        DropFocus();
    }
    if ((changed & kNpcStateShowVip) != 0) {
        m_nChangeFlags |= kNpcChgHeadInfo;
        if (IsSelf(this))
            NotifyShowVip();
    }
}

void SNpc::OnSpawnRowChanged()
{
    // Rows outside the table, -1 among them, are ignored. An empty name in the row keeps the
    // current name.
    ILogicCfg* table = SGetMapSpawnTable(GetMapId());
    const int32_t row = m_nSync[kSyncSpawnRow];
    if (table == nullptr || row < 0 || row >= SCfgGetRowCount(table))
        return;
    if (SCfgGetInt(kSpawnColMovieShow, table, row) != 0 && MoviePlaying())
        m_represent.SetHideReason(1, 1, 0);
    const char* name = SCfgGetStr(kSpawnColName, table, row);
    if (name[0] != '\0')
        SetName(name);
}

void SNpc::OnSyncAttrChanged(int32_t index, int32_t oldValue)
{
    switch (index) {
    case kSyncTitleColor:
        m_nChangeFlags |= kNpcChgHeadInfo;
        break;
    case kSyncTeamId: {
        SPlayer* me = SGetMe();
        // Only another object's team change is handled, and only while the own player is in a
        // team. Leaving the own team fires FireMembLeave; any other change goes to OnMembCome.
        if (me == nullptr || me->IsInTeam() == 0 || IsSelf(this))
            break;
        IWorldSocialPort* social = SGetSocialPort();
        if (social == nullptr) {
            static bool reported = false;
            SReportPortAbsent("social", &reported);
            break;
        }
        if (oldValue == me->GetTeamId())
            social->FireMembLeave(m_nId);
        else
            social->OnMembCome(this);
        break;
    }
    case kSyncStateFlags:
        OnStateFlagsChanged(oldValue);
        break;
    case kSyncActSpeed:
        // The clamped percent becomes a factor: 150 gives 1.5 and 0 gives 0.
        m_represent.SetSpeedFactor(static_cast<float>(GetActAccPercent()) / 100.0f);
        break;
    case kSyncBaseFigure:
        CreateModel(1, 1);
        break;
    case kSyncSpawnRow:
        OnSpawnRowChanged();
        break;
    case kSyncCamp:
        SetCamp();
        break;
    case kSyncHairColor:
        ApplyHairColor(m_nSync[kSyncHairColor]);
        OnHairColorChged();
        break;
    case kSyncLayerMask:
        ApplyLayerMask();
        break;
    case kSyncVip:
        RaiseNpcEvent("OnPlayerEvent", "VipNpcHeadChged", this);
        m_nChangeFlags |= kNpcChgHeadInfo;
        if (IsSelf(this))
            SFireMaxSmeltCntChged();
        break;
    default:
        break;
    }
}

void SNpc::ApplyLayerMask()
{
    // Only a body with a valid model handle (0 or above) gets its layers shown.
    if (m_represent.m_body.m_nHandle >= 0)
        SShowModelLayers(m_represent.m_body.m_nHandle, m_nSync[kSyncLayerMask]);
}

void SNpc::OnAttrFinalChanged(int32_t attr)
{
    // Attribute 59's final part is a percent scale, so 120 makes both models grow to 1.2 over 500.
    if (attr == 59) {
        const float scale = static_cast<float>(m_attrs[59].parts[kNpcAttrPartFinal]) / 100.0f;
        m_represent.m_second.ScaleTo(scale, 500);
        m_represent.m_body.ScaleTo(scale, 500);
    }
    if (!IsSelf(this))
        return;
    const int32_t final = m_attrs[attr].parts[kNpcAttrPartFinal];
    // Events for other objects stop at the scale above; only the own avatar raises them and sets
    // the attribute flag, which a later flush turns into SelfAttrChged.
    if (attr == 0)
        SRaiseLuaEvent("OnPlayerEvent", "LifeChged");
    else if (attr == 1)
        SRaiseLuaEvent("OnPlayerEvent", "ManaChged");
    else if (attr == 14)
        SRaiseLuaEvent("OnPlayerEvent", "WeapEnergySpeedChged", {final});
    else if (attr >= 20 && attr <= 44)
        SRaiseLuaEvent("OnPlayerEvent", "ElemAttrChged", {(attr - 20) / 5, (attr - 20) % 5});
    else if (attr >= 45 && attr <= 56)
        SRaiseLuaEvent("OnPlayerEvent", "DebuffAttrChged", {(attr - 45) / 2, (attr - 45) % 2});
    m_nChangeFlags |= kNpcChgSelfAttr;
}

// ----------------------------------------------------------- getters

int32_t SNpc::GetLife() const { return GetLifeClamped(); }

int32_t SNpc::GetMana() const { return GetManaClamped(); }

namespace {
int32_t PercentOf(int32_t value, int32_t limit)
{
    // A limit of 0 or less gives 0. The value is capped at the limit and multiplied in 64 bits so
    // it cannot overflow; negatives clamp to 0. 750 of 1000 gives 75, 1200 of 1000 gives 100.
    if (limit <= 0)
        return 0;
    const int64_t p = int64_t{std::min(value, limit)} * 100 / limit;
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, 100));
}
}  // namespace

int32_t SNpc::GetLifePercent() const
{
    // The own avatar's percent comes from its absolute life; other objects use the percent the
    // server sent.
    return IsSelf(this) ? PercentOf(m_nLife, GetLifeUpLimit()) : m_nLifePercent;
}

int32_t SNpc::GetManaPercent() const
{
    return IsSelf(this) ? PercentOf(m_nMana, GetManaUpLimit()) : m_nManaPercent;
}

int32_t SNpc::GetMinistunLinePercent() const
{
    if (!IsSelf(this))
        return m_nMinistunPercent;
    // The scale is attribute 8's final part; a scale of 0 or less gives 0.
    const int32_t scale = m_attrs[8].parts[kNpcAttrPartFinal];
    if (scale <= 0)
        return 0;
    const int64_t p = int64_t{m_nMinistunLine} * 100 / scale;
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, 100));
}

int32_t SNpc::GetMinistunLinePByType(int32_t type) const
{
    switch (type) {
    case 0: return GetMinistunLinePercent();
    case 1: return m_nHeadValues[0];
    case 2: return m_nHeadValues[1];
    default: return 0;
    }
}

int32_t SNpc::GetMinistunLine() const { return m_nMinistunLine; }

// Negative or oversized action speeds are clamped to 0 to 255.
int32_t SNpc::GetActAccPercent() const { return std::clamp(m_nSync[kSyncActSpeed], 0, 255); }

void SNpc::SetActAccPercent(int32_t value) { SetSyncAttr(kSyncActSpeed, value); }

SNpc* SNpc::GetOwner()
{
    // Owner id 0 means no owner.
    if (m_nOwnerId == 0)
        return nullptr;
    SNpc* cached = SGetNpc(m_nOwnerIndex);
    // The cached slot may now hold another object, so its id is checked before it is trusted. A
    // miss looks the owner up again and updates the cache, to -1 when not found.
    if (cached != nullptr && cached->m_nId == m_nOwnerId)
        return cached;
    const SNpcSet* set = SGetNpcSet();
    m_nOwnerIndex = set != nullptr ? set->FindNpcIndex(m_nOwnerId) : -1;
    return SGetNpc(m_nOwnerIndex);
}

// ----------------------------------------------------------- view helpers

bool SNpc::IsConcernedByShowOthers() const
{
    // Only other avatars and owned objects are concerned; team mates (team 0 means none) and
    // objects owned by the own avatar are not.
    if (IsSelf(this) || (m_nKind != kNpcKindAvatar && m_nKind != kNpcKindOwned))
        return false;
    SPlayer* me = SGetMe();
    const int32_t team = m_nSync[kSyncTeamId];
    if (me != nullptr && team != 0 && me->GetTeamId() == team)
        return false;
    const SNpc* self = SGetMyNpc();
    return !(self != nullptr && self->m_nId != 0 && m_nOwnerId == self->m_nId);
}

void SNpc::TurnToReceivedHeading(int32_t heading)
{
    // The heading is kept to 16 bits. During a skill action it goes through the skill direction
    // with the action's turn parameter; otherwise through the notifying direction setter.
    heading &= 0xFFFF;
    m_nServerHeading = heading;
    if (m_action.GetKind() == npcdo_skill)
        SetSkillDirection(-1, heading, m_action.GetSkillTurnParam());
    else
        SetDirectionNotify(heading, 1, 0);
    ApplyTargetDirection();
}

void SNpc::SetEnterViewVisibility()
{
    // Hide reason 0 is set for other avatars. Reason 2 is set when others are not shown to all and
    // the object is concerned. Reason 1 is set while a movie plays.
    if (m_nKind == kNpcKindAvatar && !IsSelf(this))
        m_represent.SetHideReason(0, 0, 0);
    const SNpcSet* set = SGetNpcSet();
    if (set != nullptr && set->m_bVisibleForAll == 0 && IsConcernedByShowOthers())
        m_represent.SetHideReason(2, 0, 0);
    if (MoviePlaying())
        m_represent.SetHideReason(1, 0, 0);
}

void SNpc::ApplySpawnRow(int32_t row)
{
    // The sync word is written only when the row differs. The name is taken only for map ids 1 to
    // 512 and rows inside the table, so row -1 keeps the name.
    if (row != m_nSync[kSyncSpawnRow])
        SetSyncAttr(kSyncSpawnRow, row);
    const int32_t mapId = GetMapId();
    if (mapId < 1 || mapId > 512 || row < 0)
        return;
    ILogicCfg* table = SGetMapSpawnTable(mapId);
    if (table != nullptr && row < SCfgGetRowCount(table))
        SetName(SCfgGetStr(kSpawnColName, table, row));
}

void SNpc::EndEnterView()
{
    // Zeroing the change time alongside rebuild bit 0 comes before the head-info update.
    m_nRebuildFlags |= 1;
    m_nChangeTime = 0;
    UpdateHeadInfo();
}

// ----------------------------------------------------------- messages

bool SNpc::OnSyncNpcAttrs(const uint8_t* msg, uint32_t length, uint32_t offset)
{
    // An offset past the length is refused before length - offset could wrap.
    if (msg == nullptr || offset > length)
        return false;
    // The block's fields, at their places from byte 8 of the message.
    struct {
        uint16_t life, mana;
        int32_t lifeLimit, manaLimit, ministun;
        int32_t damage[4];  // 61, 60, 63, 62
        int32_t bases[6];   // 6, 5, 7, 8, 12, 13
        int32_t weaponEnergy, weaponRec;
        uint16_t packed;
        int32_t aux;
        std::string name, appName;
    } r;
    // The whole block is read first; a short block returns false with nothing applied.
    SLeReader in(msg + offset, length - offset);
    r.life = in.U16();
    r.mana = in.U16();
    r.lifeLimit = in.I32();
    r.manaLimit = in.I32();
    r.ministun = in.I32();
    for (int32_t& v : r.damage)
        v = in.I32();
    for (int32_t& v : r.bases)
        v = in.I32();
    r.weaponEnergy = in.I32();
    r.weaponRec = in.I32();
    r.packed = in.U16();
    r.aux = in.I32();
    r.name = in.CText(kAnyTextLen);
    r.appName = in.CText(kAnyTextLen);
    if (!in.Ok())
        return false;

    SSelfAttrBatch batch(this);
    // Figure parts are set before life and mana. Damage pairs go to (0,1), (0,0), (1,1) and (1,0),
    // and the weapon recovery is stored as attribute 14.
    m_nKind = kNpcKindAvatar;
    const SPackedParts parts = UnpackParts(r.packed);
    for (int i = 0; i < 4; ++i)
        ChangeFigurePart(parts.part[i], parts.value[i]);
    SetLife(r.life);
    SetMana(r.mana);
    SetMinistunLine(r.ministun);
    SetAttrPart(kNpcAttrPartBase, r.lifeLimit, 0);
    SetAttrPart(kNpcAttrPartBase, r.manaLimit, 1);
    SetDamagePart(kNpcAttrPartBase, r.damage[0], 0, 1);
    SetDamagePart(kNpcAttrPartBase, r.damage[1], 0, 0);
    SetDamagePart(kNpcAttrPartBase, r.damage[2], 1, 1);
    SetDamagePart(kNpcAttrPartBase, r.damage[3], 1, 0);
    constexpr int32_t kBaseAttrs[6] = {6, 5, 7, 8, 12, 13};
    for (int i = 0; i < 6; ++i)
        SetAttrPart(kNpcAttrPartBase, r.bases[i], kBaseAttrs[i]);
    SetAttrPart(kNpcAttrPartBase, r.weaponRec, 14);
    SetWeaponEnergy(r.weaponEnergy);
    m_nSync[kSyncAux] = r.aux;
    // The heading is forced to 0 as this block is applied.
    TurnToReceivedHeading(0);
    SetName(r.name.c_str());
    SetAppName(r.appName.c_str());
    return true;
}

bool SNpc::ApplyEnterView(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // Layout: 13 skipped bytes, run speed at 13, heading at 15, action kind at 17, four int32
    // parameters from 18 and the spawn word at 34, so 36 bytes are needed. The message is checked
    // even for an object on no map, which then answers true without applying anything.
    in.Skip(13);
    const uint8_t runSpeed = in.U8();
    in.Skip(1);
    const uint16_t heading = in.U16();
    const uint8_t actionKind = in.U8();
    int32_t params[4];
    for (int32_t& p : params)
        p = in.I32();
    const uint16_t spawnWord = in.U16();
    if (!in.Ok())
        return false;
    if (m_nMapIndex < 0)
        return true;

    SetAttrPart(kNpcAttrPartFinal, runSpeed, 2);
    // The low 10 bits are the row: 0x0C05 gives row 5, and 0x03FF gives -1.
    const int32_t row = (spawnWord & 0x3FF) == kSpawnRowNone ? -1 : spawnWord & 0x3FF;
    ApplySpawnRow(row);
    if (m_bMovieRole == 0)
        SetEnterViewVisibility();
    TurnToReceivedHeading(heading);
    // The action is stopped to idle first, so the received command starts from a clean state.
    m_action.StopToIdle(0);
    m_action.ApplyCommand(actionKind, params[0], params[1], params[2], static_cast<uint32_t>(params[3]), 0);
    EndEnterView();
    return true;
}

bool SNpc::ApplySpawnEnterView(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // Needs 14 bytes. The spawn row is split: the upper six bits of byte 9 are its low bits and
    // byte 10 is shifted up by 6. With byte 9 0x14 and byte 10 0x01, the row is 5 | 64 = 69.
    in.Skip(9);
    const uint8_t b9 = in.U8();
    const uint8_t b10 = in.U8();
    in.Skip(3);
    if (!in.Ok())
        return false;
    if (m_nMapIndex < 0)
        return true;

    const int32_t field = (b9 >> 2) | (int32_t{b10} << 6);
    ApplySpawnRow(field == kSpawnRowNone ? -1 : field);
    // The heading comes from GetSpawnHeading, not from the message. Movie roles keep their action
    // and visibility.
    TurnToReceivedHeading(GetSpawnHeading());
    if (m_bMovieRole == 0) {
        m_action.StopToIdle(0);
        SetEnterViewVisibility();
    }
    EndEnterView();
    return true;
}

bool SNpc::ApplyStateInfo(const uint8_t* msg, uint32_t length)
{
    // Layout: flags at 5, life, mana and stun percents at 7 to 9, colour at 10, then two NUL-ended
    // texts.
    SLeReader in(msg, length);
    in.Skip(5);
    const uint16_t flags = in.U16();
    const uint8_t lifePercent = in.U8();
    const uint8_t manaPercent = in.U8();
    const uint8_t ministunPercent = in.U8();
    const uint8_t colour = in.U8();
    const std::string name = in.CText(kAnyTextLen);
    const std::string appName = in.CText(kAnyTextLen);
    if (!in.Ok())
        return false;

    SSelfAttrBatch batch(this);
    SetName(name.c_str());
    SetAppName(appName.c_str());
    // State flags go through SetSyncAttr, so OnStateFlagsChanged sees which bits toggled.
    SetSyncAttr(kSyncStateFlags, flags);
    SetLifePercent(lifePercent);
    SetManaPercent(manaPercent);
    SetMinistunPercent(ministunPercent);
    m_nDisplayValues[0] = colour;
    m_nRebuildFlags |= 2;
    m_nChangeTime = 0;
    UpdateHeadInfo();
    return true;
}

namespace {

// Message 29 read whole before anything of it is applied. The texts are
// views into the message, which outlives the update.
struct SMaskedUpdate {
    uint16_t mask = 0;
    uint32_t ownerId = 0;
    int32_t titleColor = 0;
    int16_t attackSpeed = 0;
    int32_t teamId = 0;
    int32_t targetId = 0;
    uint8_t actSpeed = 0;
    uint16_t baseFigure = 0;
    uint16_t camp = 0;
    uint8_t pkMode = 0;
    uint8_t layerMask = 0;
    uint16_t aux = 0;
    uint16_t packed = 0;
    uint8_t figureCount = 0;
    // Only the first figureCount entries are written and read.
    uint16_t figureEntries[255];
    int32_t display[6] = {};
    std::string_view displayLeague;
    uint8_t vip = 0;
    uint8_t showVip = 0;
    std::string_view ownerName;
    std::string_view league;
    std::string_view coupleName;

    bool Has(int bit) const { return (mask & (1u << bit)) != 0; }

    bool Read(SLeReader& in, const uint8_t* msg)
    {
        // Fields follow the message's layout: bits 0 to 5 and 7 to 12 first, then 6, 13, 14 and
        // 15. A field is present only when its bit is set.
        in.Skip(5);
        mask = in.U16();
        if (Has(0))
            ownerId = in.U32();
        if (Has(1))
            titleColor = in.I32();
        if (Has(2))
            attackSpeed = in.I16();
        if (Has(3))
            teamId = in.I32();
        if (Has(4))
            targetId = in.I32();
        if (Has(5))
            actSpeed = in.U8();
        if (Has(7))
            baseFigure = in.U16();
        if (Has(8))
            camp = in.U16();
        if (Has(9))
            pkMode = in.U8();
        if (Has(10))
            layerMask = in.U8();
        if (Has(11))
            aux = in.U16();
        if (Has(12)) {
            packed = in.U16();
            const uint8_t n = in.U8();
            // Each entry needs 2 bytes, so a count larger than half the remaining bytes fails
            // before any entry is read: with 3 bytes left, a count of 2 fails.
            if (n > in.Remaining() / 2) {
                in.Fail();
            } else {
                figureCount = n;
                for (uint8_t i = 0; i < n; ++i)
                    figureEntries[i] = in.U16();
            }
        }
        if (Has(6)) {
            for (int32_t& v : display)
                v = in.I32();
            displayLeague = TextIn(in, msg);
        }
        if (Has(13)) {
            vip = in.U8();
            showVip = in.U8();
        }
        if (Has(14))
            ownerName = TextIn(in, msg);
        if (Has(15)) {
            league = TextIn(in, msg);
            coupleName = TextIn(in, msg);
        }
        return in.Ok();
    }
};

// Stores a text into its field when the field would read differently.
void StoreText(char* field, size_t size, std::string_view text)
{
    if (TextDiffers(field, size, text))
        CopyText(field, size, text);
}

}  // namespace

// Stored only when the field would read differently, and cut to the field's size.
void SNpc::SetLeagueName(const std::string& name) { StoreText(m_szLeagueName, sizeof m_szLeagueName, name); }

// Applied in the order 0 to 5, 7 to 12, then 6, 13, 14 and 15. When bits 6 and 15 are both set,
// bit 15's league name overwrites bit 6's.
bool SNpc::ApplyMaskedUpdate(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    SMaskedUpdate r;
    if (!r.Read(in, msg))
        return false;

    SSelfAttrBatch batch(this);
    // Only the id is stored; GetOwner resolves it to an index later, since the cached index fails
    // its id check.
    if (r.Has(0))
        m_nOwnerId = r.ownerId;
    if (r.Has(1))
        SetSyncAttr(kSyncTitleColor, r.titleColor);
    if (r.Has(2))
        SetAttrPart(kNpcAttrPartFinal, r.attackSpeed, 4);
    if (r.Has(3))
        SetSyncAttr(kSyncTeamId, r.teamId);
    if (r.Has(4))
        SetSyncAttr(kSyncTargetId, r.targetId);
    if (r.Has(5))
        SetSyncAttr(kSyncActSpeed, r.actSpeed);
    if (r.Has(7))
        SetSyncAttr(kSyncBaseFigure, r.baseFigure);
    if (r.Has(8))
        SetSyncAttr(kSyncCamp, r.camp);
    if (r.Has(9))
        SetSyncAttr(kSyncPkMode, r.pkMode);
    if (r.Has(10))
        SetSyncAttr(kSyncLayerMask, r.layerMask);
    if (r.Has(11))
        SetSyncAttr(kSyncAux, r.aux);
    if (r.Has(12)) {
        // Each entry holds the part in its low 5 bits and the value above them: 0x0067 gives part
        // 7, value 3. The packed nibbles are applied after the entries, so they decide parts 16
        // and 19 to 21.
        for (uint8_t i = 0; i < r.figureCount; ++i)
            ChangeFigurePart(r.figureEntries[i] & 31, r.figureEntries[i] >> 5);
        const SPackedParts parts = UnpackParts(r.packed);
        for (int i = 0; i < 4; ++i)
            ChangeFigurePart(parts.part[i], parts.value[i]);
    }
    if (r.Has(6)) {
        for (int i = 0; i < 6; ++i)
            m_nDisplayValues[i] = r.display[i];
        StoreText(m_szLeagueName, sizeof m_szLeagueName, r.displayLeague);
    }
    if (r.Has(13)) {
        SetSyncAttr(kSyncVip, r.vip);
        const int32_t flags = m_nSync[kSyncStateFlags];
        // The show-VIP bit is changed through the state flags, so OnStateFlagsChanged marks the
        // head info and notifies the own avatar.
        SetSyncAttr(kSyncStateFlags, r.showVip != 0 ? flags | kNpcStateShowVip : flags & ~kNpcStateShowVip);
        m_nChangeFlags |= kNpcChgHeadInfo;
    }
    if (r.Has(14) && TextDiffers(m_szOwnerName, sizeof m_szOwnerName, r.ownerName)) {
        CopyText(m_szOwnerName, sizeof m_szOwnerName, r.ownerName);
        SPlayer* me = SGetMe();
        // An owner name equal to the own player's name raises UpdateNpcByTabMap with 1 and shows
        // the plant effect; an empty name never matches.
        if (me != nullptr && m_szOwnerName[0] != '\0' && std::strcmp(m_szOwnerName, me->GetName()) == 0) {
            RaiseNpcEvent("OnPlayerEvent", "UpdateNpcByTabMap", this, {1});
            SetPlantEffect(1);
        }
    }
    if (r.Has(15)) {
        StoreText(m_szLeagueName, sizeof m_szLeagueName, r.league);
        // The view ends at the text's NUL in the message.
        SetCoupleName(r.coupleName.data());
        m_nChangeFlags |= kNpcChgHeadInfo;
    }
    m_nRebuildFlags |= 4;
    if (m_bMovieRole == 0) {
        const SNpcSet* set = SGetNpcSet();
        const bool showAll = set == nullptr || set->m_bVisibleForAll != 0;
        // Unless the object is a movie role, hide reason 2 is set again on every update.
        m_represent.SetHideReason(2, showAll || !IsConcernedByShowOthers() ? 1 : 0, 0);
    }
    return true;
}

bool SNpc::ApplyPlayerInfo(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    // Layout: role id at 5, flags at 9, then the hair int32 when bit 0 is set and one byte per
    // title slot when bit 1 is set.
    const uint32_t roleId = in.U32();
    const uint8_t flags = in.U8();
    int32_t hair = 0;
    uint8_t titles[kNpcTitleSlots] = {};
    if ((flags & 1) != 0)
        hair = in.I32();
    if ((flags & 2) != 0)
        in.Bytes(titles, sizeof titles);
    if (!in.Ok())
        return false;

    m_nPlayerId = roleId;
    m_nRoleId = roleId;
    // Hide reason 0 is set only on avatars.
    if (m_nKind == kNpcKindAvatar)
        m_represent.SetHideReason(0, 1, 1);
    if ((flags & 1) != 0)
        SetSyncAttr(kSyncHairColor, hair);
    if ((flags & 2) != 0)
        for (int32_t i = 0; i < kNpcTitleSlots; ++i)
            SetTitleSlot(i, titles[i]);
    return true;
}

void SNpc::SetWeaponEnergy(int32_t value)
{
    // Raised for any object whose energy changes, not only the own avatar.
    if (value == m_nWeaponEnergy)
        return;
    m_nWeaponEnergy = value;
    SRaiseLuaEvent("OnPlayerEvent", "WeapEnergyChged", {value});
}

bool SNpc::ApplyLifeMana(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // Four absolute int32 values from byte 5, 21 bytes in all; the stun value goes through
    // SetMinistunLine.
    in.Skip(5);
    const int32_t life = in.I32();
    const int32_t mana = in.I32();
    const int32_t ministun = in.I32();
    const int32_t energy = in.I32();
    if (!in.Ok())
        return false;
    SSelfAttrBatch batch(this);
    SetLife(life);
    SetMana(mana);
    SetMinistunLine(ministun);
    SetWeaponEnergy(energy);
    return true;
}

bool SNpc::ApplyPercents(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const uint8_t life = in.U8();
    const uint8_t mana = in.U8();
    const uint8_t ministun = in.U8();
    if (!in.Ok())
        return false;
    SSelfAttrBatch batch(this);
    // While holdEnd is nonzero, the new life percent is held and the one held before is shown; -1
    // means none was held. With 80 held and 60 received, 80 is shown and 60 is held.
    if (m_combat.holdEnd != 0) {
        const int32_t held = m_combat.heldLife;
        m_combat.heldLife = life;
        if (held != -1)
            SetLifePercent(held);
    } else {
        SetLifePercent(life);
    }
    SetManaPercent(mana);
    SetMinistunPercent(ministun);
    return true;
}

namespace {

// The body after the 5-byte header split into entries of `size` bytes; a
// body that does not end on a whole entry is refused.
bool EntryCount(uint32_t length, uint32_t size, uint32_t* count)
{
    // Length 15 with size 5 gives 2 entries; length 14 is refused.
    if (length < 5 || (length - 5) % size != 0)
        return false;
    *count = (length - 5) / size;
    return true;
}

// Groups of messages 35 and 36: {byte index, byte mask, one int32 per set
// bit in bit order}.
struct SPartGroup {
    uint8_t index;
    uint8_t mask;
    int32_t values[8];
};

// maskBits limits which mask bits carry a value: 0x0F lets a group carry up to four, 0xFF up to
// eight. Other bits read nothing and their values stay 0. A body with no groups still answers
// true.
bool ReadPartGroups(const uint8_t* msg, uint32_t length, uint8_t maskBits, std::vector<SPartGroup>* out)
{
    SLeReader in(msg, length);
    in.Skip(5);
    if (!in.Ok())
        return false;
    while (in.Remaining() > 0) {
        SPartGroup g{};
        g.index = in.U8();
        g.mask = in.U8();
        // Mask 0x05 under 0x0F reads two values, for bits 0 and 2: 8 bytes after the index and
        // mask.
        for (int bit = 0; bit < 8; ++bit)
            if ((g.mask & maskBits & (1u << bit)) != 0)
                g.values[bit] = in.I32();
        if (!in.Ok())
            return false;
        out->push_back(g);
    }
    return true;
}

}  // namespace

bool SNpc::ApplySyncWords(const uint8_t* msg, uint32_t length)
{
    uint32_t n = 0;
    if (msg == nullptr || !EntryCount(length, 5, &n))
        return false;
    SSelfAttrBatch batch(this);
    // Each entry is an index byte and an int32; EntryCount has already checked that whole entries
    // fill the body, and SetSyncAttr drops out-of-range indexes.
    SLeReader in(msg + 5, length - 5);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t index = in.U8();
        SetSyncAttr(index, in.I32());
    }
    return true;
}

bool SNpc::ApplyAttrParts(const uint8_t* msg, uint32_t length)
{
    std::vector<SPartGroup> groups;
    if (!ReadPartGroups(msg, length, 0x0F, &groups))
        return false;
    SSelfAttrBatch batch(this);
    for (const SPartGroup& g : groups) {
        // Groups with an index at or above kNpcAttrGeneric are skipped whole; only mask bits 0 to
        // 3 are used.
        if (g.index >= kNpcAttrGeneric)
            continue;
        for (int part = 0; part < 4; ++part)
            if ((g.mask & (1u << part)) != 0)
                SetAttrPart(part, g.values[part], g.index);
    }
    return true;
}

bool SNpc::ApplyDamageParts(const uint8_t* msg, uint32_t length)
{
    std::vector<SPartGroup> groups;
    if (!ReadPartGroups(msg, length, 0xFF, &groups))
        return false;
    SSelfAttrBatch batch(this);
    for (const SPartGroup& g : groups) {
        // Only indexes 0 and 1 are taken. The low two bits give the part and bit >> 2 the last
        // argument: bit 6 gives part 2 with 1.
        if (g.index > 1)
            continue;
        for (int bit = 0; bit < 8; ++bit)
            if ((g.mask & (1u << bit)) != 0)
                SetDamagePart(bit & 3, g.values[bit], g.index, bit >> 2);
    }
    return true;
}

bool SNpc::ApplyFigureParts(const uint8_t* msg, uint32_t length)
{
    uint32_t n = 0;
    if (msg == nullptr || !EntryCount(length, 2, &n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        // Each 2-byte entry is a part and a value; parts out of range are skipped here, and
        // ChangeFigurePart checks the range too.
        const uint8_t* e = msg + 5 + 2 * i;
        if (e[0] < kNpcFigureParts)
            ChangeFigurePart(e[0], e[1]);
    }
    return true;
}

bool SNpc::ApplyTitleSlots(const uint8_t* msg, uint32_t length)
{
    uint32_t n = 0;
    if (msg == nullptr || !EntryCount(length, 2, &n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = msg + 5 + 2 * i;
        // Each 2-byte entry is a slot and a title; SetTitleSlot drops slots out of range.
        SetTitleSlot(e[0], e[1]);
    }
    return true;
}
