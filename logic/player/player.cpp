/*
 * Runs the local player's lifetime and turns server data into script events. Init binds every
 * feature member to the pool index and resets it, and Clear releases them when the role leaves,
 * ending with Id 0 so SOwnerPlayer no longer finds the player. Tick steps the periodic features
 * and sends prayer experience that has waited long enough. OnBaseData unpacks the base data
 * message. Attribute, experience and level changes raise OnPlayerEvent and OnCombatEvent events in
 * fixed orders that the scripts rely on.
 */
#include "player/player.h"

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/feature_world.h"
#include "player/player_world.h"
#include "social/chat_mgr.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// The low 32 bits of a gain, as the events carry it.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// No bounds check: callers test the message length first.
int32_t ReadInt(const uint8_t* data, uint32_t offset) { return static_cast<int32_t>(LoadLe32(data + offset)); }

// The number of a declared column of the row's table; -1 when not declared.
int32_t ColumnOf(const SCfgSchema* schema, const char* name)
{
    if (schema == nullptr)
        return -1;
    // Linear search: the first column with this name wins.
    for (size_t i = 0; i < schema->columns.size(); ++i)
        if (schema->columns[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// An undeclared column passes -1 to SCfgRow::GetInt.
int32_t RowInt(const SCfgRow& row, const char* column) { return SCfgRow::GetInt(ColumnOf(row.schema, column), row); }

// The attribute changes a level brings, in the order the scripts expect
// them (the two attack kinds both take "lv_attack", and so do the two magic
// attack kinds "lv_magattack").
struct SLvAttrStep {
    int32_t kind;
    const char* column;
};
// The events are raised in this order, one per non-zero column.
constexpr SLvAttrStep kLvAttrSteps[] = {
    {4, "lv_lifeuplimit"}, {6, "lv_manauplimit"},  {12, "lv_ministun"}, {14, "lv_ministunresist"},
    {10, "lv_explode"},    {8, "lv_exploderesist"}, {16, "lv_attack"},   {18, "lv_attack"},
    {20, "lv_defense"},    {22, "lv_magattack"},   {24, "lv_magattack"}, {26, "lv_magdefense"},
    {28, "lv_weapn_energy_rec"},
};

// The event of an attribute whose change only needs telling; null: none or
// a step of its own.
const char* AttrEventName(int32_t type)
{
    switch (type) {
    case kAttrNewroleFlags:
        return "OnNewroleFlagChged";
    case kAttrActivityTask:
        return "ActivityChg";
    case kAttrIB:
        return "OnIbChged";
    case kAttrPrayState:
        return "OnPrayStateChg";
    case kAttrOfflinePrayItem:
        return "OnOfflineItemChg";
    case kAttrVoucher:
        return "OnVoucherChged";
    case kAttrIBTotal:
        return "VIPChged";
    case kAttrVipGifts:
        return "VIPGiftChged";
    case kAttrVipScore:
        return "OnVipScoreChged";
    case kAttrPrayRank:
        return "OnPrayRankChged";
    default:
        return nullptr;
    }
}

bool IsInGameSettled()
{
    // No login state counts as not settled.
    IClientLoginState* login = SGetClientLoginState();
    return login != nullptr && login->IsInGameSettled() != 0;
}

} // namespace

SPlayer::SPlayer() = default;

void SPlayer::Init(int32_t index, uint32_t id, const char* name, const uint8_t* appearance)
{
    Index = index;
    Id = id;
    NpcIndex = -1;
    if (appearance == nullptr)
        std::memset(Appearance, 0, sizeof(Appearance));
    else if (appearance != Appearance)
        std::memcpy(Appearance, appearance, sizeof(Appearance));
    std::memset(Name, 0, sizeof(Name));
    if (name != nullptr)
        std::strncpy(Name, name, sizeof(Name) - 1);
    BaseValueB = 0;
    GMFlag = 0;
    std::memset(Text32, 0, sizeof(Text32));
    BaseValueA = 0;
    std::memset(Attr, 0, sizeof(Attr));
    Exp = 0;
    Histroy = 0;
    m_nExpOwner = index;
    m_ItemList.Reset(index);
    m_BuySell.Reset(index);
    m_Trade.Reset(index);
    m_Sale.Reset(index);
    m_CreatureList.Init(index);
    m_CreatureViewer.Init(index);
    CreatureContinueWin = 0;
    CreatureChallengeUsed = 0;
    CreatureChallengeBought = 0;
    m_Task.Reset(index);
    m_BattleMan.Reset(index);
    m_Prayer.Reset(index);
    m_InstResults.Reset();
    WorldGifts.clear();
    m_ShortCut.Reset();
    m_Vote.Reset(index);
    m_Achievement.Reset(index);
    m_Title.Reset(index);
    m_IBProvider.Reset(index);
    m_RideList.Init(index);
    m_RideViewer.Init(index);
    m_PowerList.Reset(index);
    m_PowerViewer.Reset(index);
    m_MarriageCooper.Reset(index);
    m_FuncSwitch.Reset(index);
    m_InstClean.Init(index);
    m_LifePlant.Reset(index);
    m_Fatigue.owner = index;
    m_Fatigue.Fatigue = 0;
    m_InstChoicer.Init(index);
    m_GodViewer.Reset(index);
    m_ComInvite.owner = index;
    m_Constellation.Reset(index);
    m_FirstGift.Reset(index);
    m_Answer.Reset(index);
    m_Fight.Reset(index);
    m_TreasureBowl.Reset(index);
    m_WelfareHouse.Init(index);
    m_House.Init(index);
    m_Signup.Init(index);
    m_RechargeRank.Init(index);
    m_BattleRace.Init(index);
    m_Talent.Init(index);
    m_TaskAgents.Init(index);
    m_Compound.Reset(index);
    m_League.Init(index);
    for (int32_t& p : UIPos)
        p = -1;
    BagNoticeShown = 0;
    LastAreaKind = 0;
    LastTransTick = 0;
    LvGiftAppShown = 0;
    NewRoleFlag = 0;
    PendingPrayExp = 0;
    // The delay in Tick is measured from this tick.
    PendingPrayExpTick = plat::TickCount();
    UserCdEnd = 0;
}

void SPlayer::Clear()
{
    // The avatar leaves the world with its player; its slot is the one kept
    // for the next role's avatar.
    if (SNpcSet* npcs = SGetNpcSet(); npcs != nullptr && NpcIndex >= 0)
        npcs->DestroyNpc(NpcIndex);
    NpcIndex = -1;
    // The stall's goods go back to their pools before the lists do.
    m_Sale.Clear();
    m_ItemList.Clear();
    m_CreatureList.Clear();
    m_CreatureViewer.Release();
    m_ItemViewer.Clear();
    m_Title.Release();
    Points.clear();
    // The running tasks belong to the role that leaves: the next role's full
    // list names only its own.
    m_Task.Clean();
    m_Task.owner = -1;
    m_BattleMan.owner = -1;
    m_Trade.Reset(-1);
    m_Prayer.Clear();
    m_InstResults.Reset();
    WorldGifts.clear();
    m_Vote.Owner = -1;
    m_Achievement.Owner = -1;
    m_Title.Owner = -1;
    m_IBProvider.Owner = -1;
    m_MarriageCooper.Owner = -1;
    m_Marriager.Reset();
    m_FuncSwitch.Owner = -1;
    m_InstClean.Clear();
    m_LifePlant.Owner = -1;
    m_nExpOwner = -1;
    m_Fatigue.owner = -1;
    m_InstChoicer.Clear();
    m_GodViewer.Clear();
    m_ComInvite.owner = -1;
    m_Constellation.Owner = -1;
    m_FirstGift.Clear();
    m_Answer.Clear();
    m_Fight.Clear();
    m_TreasureBowl.Clear();
    m_WelfareHouse.Clear();
    m_House.Clear();
    m_Signup.Clear();
    m_RechargeRank.Clear();
    m_BattleRace.Clear();
    m_Compound.Clear();
    m_RideList.Clear();
    m_RideViewer.Clear();
    m_PowerList.Clear();
    m_PowerViewer.Clear();
    m_Talent.Release();
    // The members whose release keeps their owner.
    m_BuySell.Reset(-1);
    m_CreatureViewer.ownerIndex = -1;
    m_CreatureList.GetCreatureMix().Init(-1);
    m_CreatureList.GetActivity().Init(-1);
    m_PowerList.Reset(-1);
    m_PowerViewer.Reset(-1);
    m_TaskAgents.Init(-1);
    m_League.Init(-1);
    // The movie is left in the state the next role starts from.
    m_Movie.Playing = 1;
    m_Movie.StopRequested = 0;
    // Id 0 is what SOwnerPlayer and IsPraying treat as an empty player.
    Id = 0;
    Index = -1;
}

void SPlayer::Tick()
{
    m_GodViewer.Step();
    m_House.Tick();
    UpdateAreaNotice();
    m_ItemViewer.DropStaleEntries();
    m_Signup.Tick();
    m_IBProvider.Tick(*this);
    // ReportEnergy zeroes both the amount and the tick, so each pending amount is sent once.
    if (PendingPrayExpTick != 0 && PendingPrayExp != 0 &&
        plat::TicksSince(plat::TickCount(), PendingPrayExpTick) > kPendingPrayExpDelayMs)
        ReportEnergy(PendingPrayExp, 0);
}

void SPlayer::OnBaseData(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kBaseDataMinLength)
        return;
    // The last field read ends at byte 65, so the minimum length must cover 66 bytes. Bytes 25 to
    // 28 and 61 are not read here.
    BaseValueA = ReadInt(data, 1);
    Exp = LoadLe64(data + 5);
    GMFlag = data[17];
    Attr[kAttrSeries] = data[18];
    Attr[kAttrFlags] = LoadLe16(data + 19);
    const int32_t newroleFlags = ReadInt(data, 21);
    if (newroleFlags != Attr[kAttrNewroleFlags]) {
        Attr[kAttrNewroleFlags] = newroleFlags;
        // The event is raised only when the flags change.
        SRaiseLuaEvent("OnPlayerEvent", "OnNewroleFlagChged");
    }
    BaseValueB = ReadInt(data, 29);

    m_ItemList.SetMoney(ReadInt(data, 37), ReadInt(data, 41), 0);
    m_ItemList.SetBindMoney(ReadInt(data, 45), ReadInt(data, 49));

    SetFatigue(ReadInt(data, 13));

    NewRoleFlag = ReadInt(data, 33);
    const int32_t bindIb = ReadInt(data, 57);
    // IB and bound IB are stored without events here; their events come through
    // OnPlayerAttrChanged.
    if (bindIb != Attr[kAttrBindIB])
        Attr[kAttrBindIB] = bindIb;
    const int32_t ib = ReadInt(data, 53);
    if (ib != Attr[kAttrIB])
        Attr[kAttrIB] = ib;
    // Bytes 62-65 (the chat mute time) and the default chat channels belong
    // to the chat module.
    SChatOnBaseData(static_cast<uint32_t>(ReadInt(data, 62)));
}

void SPlayer::SetExp(uint64_t exp)
{
    // The unsigned difference wraps and then converts back: from 100 to 90 the gain is -10.
    const int64_t gain = static_cast<int64_t>(exp - Exp);
    Exp = exp;
    OnExpChanged(gain);
}

void SPlayer::OnExpChanged(int64_t gain)
{
    // Combat text and pending prayer experience come only with a positive gain, but ExpChged below
    // is always raised, even for 0.
    if (gain >= 1) {
        const std::string text = SFormatChecked(SGetStringResText(kStrExpGain), {gain});
        if (!text.empty())
            SRaiseLuaEvent("OnCombatEvent", "Exp", {text.c_str(), Low32(gain)});
        if (IsPraying()) {
            PendingPrayExp = Low32(gain);
            PendingPrayExpTick = plat::TickCount();
        }
    }
    SRaiseLuaEvent("OnPlayerEvent", "ExpChged", {Low32(gain)});
}

void SPlayer::SetFatigue(int32_t fatigue)
{
    m_Fatigue.Fatigue = fatigue;
    SRaiseLuaEvent("OnPlayerEvent", "FatigueChged", {fatigue});
}

void SPlayer::OnPlayerAttrChanged(int32_t type, int32_t value)
{
    // An unchanged value raises nothing.
    if (type < 0 || type >= kPlayerAttrCount || Attr[type] == value)
        return;
    // Taken in 64 bits, because the difference of two int32 values can overflow before Low32 keeps
    // its low half.
    const int64_t gain = int64_t{value} - Attr[type];
    Attr[type] = value;
    if (type == kAttrHouseNpc)
        m_House.OnHouseNpcIdChanged(static_cast<uint32_t>(value));
    OnAttrEvent(type, Low32(gain));
}

void SPlayer::OnAttrEvent(int32_t type, int32_t gain)
{
    // Attributes that have a plain event raise only that and skip the steps below.
    if (const char* name = AttrEventName(type)) {
        SRaiseLuaEvent("OnPlayerEvent", name);
        return;
    }
    if (type == kAttrEnergy) {
        if (gain > 0) {
            const std::string text = SFormatChecked(SGetStringResText(kStrEnergyGain), {gain});
            if (!text.empty())
                SRaiseLuaEvent("OnCombatEvent", "Energy", {text.c_str(), gain});
        }
        // An energy change also flushes any pending prayer experience at once, whatever the delay.
        ReportEnergy(PendingPrayExp, gain);
    } else if (type == kAttrBindIB) {
        SRaiseLuaEvent("OnPlayerEvent", "OnBindIbChged");
        if (gain >= 1 && IsInGameSettled()) {
            const std::string text = std::string(SGetStringResText(kStrBindIbBefore)) + std::to_string(gain) +
                                     SGetStringResText(kStrBindIbAfter);
            SSysMessage(text.c_str(), kSysMessageKind, 0);
            SRaiseLuaEvent("OnCombatEvent", "BindIb", {text.c_str(), gain});
        }
    }
}

void SPlayer::ReportEnergy(int32_t pending, int32_t gain)
{
    // The pending amount is reported before it is zeroed.
    SRaiseLuaEvent("OnPlayerEvent", "PrayExpChg", {pending});
    PendingPrayExp = 0;
    PendingPrayExpTick = 0;
    SRaiseLuaEvent("OnPlayerEvent", "EnergyPChged", {gain});
}

bool SPlayer::IsPraying() const { return Id != 0 && Index >= 0 && Attr[kAttrPrayState] != 0; }

void SPlayer::OnLevelUp(int32_t level)
{
    if (SClientCore* core = SGetClientCore())
        core->AdvanceLevelChangeCount();
    // Tasks the new level opens are known before the scripts hear of it.
    m_Task.OnLevelUp();
    // Level 0, or a missing row, only skips the message and attribute events; LevelUp and the
    // triggers are still raised.
    const SCfgRow row = SGetPlayerLvRow(GetProf(), Attr[kAttrSeries], level);
    if (row.row != nullptr)
        SSysMessage(SCfgRow::GetStrCol50(row), kSysMessageKind, 0);
    SRaiseLuaEvent("OnPlayerEvent", "LevelUp");
    SRaiseLuaEvent("OnPlayerEvent", "BeginLvUpTrigger");
    // Without a row there are no values to tell (an empty row reads -1 in
    // every column, which is no attribute change).
    if (row.row != nullptr) {
        for (const SLvAttrStep& step : kLvAttrSteps) {
            const int32_t value = RowInt(row, step.column);
            if (value != 0)
                SRaiseLuaEvent("OnPlayerEvent", "AttrChged", {step.kind, value});
        }
    }
    SRaiseLuaEvent("OnPlayerEvent", "EndLvUpTrigger");
    RefreshLvGiftApp();
    if (m_TaskAgents.Upgrade.NeedGuide(level) != 0)
        SPlayerFeatureWorld().AddApp(kUpgradeGuideApp, -1);
    // This compares the avatar's current level, not the level argument.
    if (SPlayerFeatureWorld().AvatarLevel() == kLevelApp8Level)
        SPlayerFeatureWorld().AddApp(kLevelApp8, -1);
}

void SPlayer::UpdateSpaceNotice(int32_t bagCounter)
{
    if (HasAvatar())
        ShowBagNotice(bagCounter);
}

void SPlayer::UpdateAreaNotice()
{
    const SNpc* avatar = SGetNpc(NpcIndex);
    if (avatar == nullptr)
        return;
    const int32_t kind = avatar->GetArea();
    // Each area is announced once per change; an avatar that starts in area 0 is not announced.
    if (kind == LastAreaKind)
        return;
    // A kind outside 0 to 2 is announced with an empty name.
    const char* name = kind >= 0 && kind <= 2 ? SGetStringResText(kStrAreaName + kind) : "";
    char text[kAreaNoticeMaxLength + 1] = {};
    SFormatChecked(text, sizeof(text), SGetStringResText(kStrAreaNotice), {name});
    SSysMessage(text, kSysMessageKind, 0);
    LastAreaKind = kind;
}

void SPlayer::ShowBagNotice(int32_t bagCounter)
{
    // Each notice is shown once per change between full and free, not on every call.
    if (bagCounter > 0 && BagNoticeShown == 0) {
        SSysMessageId(kStrBagFull, 0);
        BagNoticeShown = 1;
    } else if (bagCounter <= 0 && BagNoticeShown == 1) {
        SSysMessageId(kStrBagFree, 0);
        BagNoticeShown = 0;
    }
}

int32_t SPlayer::GetCurFatigueMax() const
{
    SCfgRow row;
    // Row index is level - 1: level 1 reads row 0, and no avatar (level 0) asks for row -1.
    if (!SCfgGetRow(SGetFixedCfg(SCfgSlotOf(kFatigueCfgName)), GetLevel() - 1, &row))
        return 0;
    return RowInt(row, "fatigue_attr_refresh_limit");
}

// The avatar's level and profession, read through the installed world; 0
// without an avatar (or without a world, as in the feature tests).
namespace {
bool AvatarLevelProf(int32_t npcIndex, int32_t* level, int32_t* prof)
{
    IPlayerWorld* world = SGetPlayerWorld();
    return npcIndex >= 0 && world != nullptr && world->GetNpcLevelProf(npcIndex, level, prof);
}
} // namespace

int32_t SPlayer::GetLevel() const
{
    int32_t level = 0;
    int32_t prof = 0;
    // Each getter queries both values; only the one asked for is returned.
    return AvatarLevelProf(NpcIndex, &level, &prof) ? level : 0;
}
int32_t SPlayer::GetProf() const
{
    int32_t level = 0;
    int32_t prof = 0;
    return AvatarLevelProf(NpcIndex, &level, &prof) ? prof : 0;
}
bool SPlayer::HasAvatar() const { return SGetNpc(NpcIndex) != nullptr; }
int32_t SPlayer::GetSex() const
{
    const int32_t prof = GetProf();
    // Professions 1 and 3 give 1; any other, and no avatar, give 0.
    return prof == 1 || prof == 3 ? 1 : 0;
}

void SFireKillExpContributed(const SNpc* npc)
{
    // A null NPC raises no event.
    if (npc != nullptr)
        SRaiseLuaEvent("OnPlayerEvent", "KillExpContributed",
                       {static_cast<uint32_t>(npc->m_represent.m_body.m_nHandle)});
}
