// A character's skill list: lifecycle, lookups, adding and removing, the
// cooldowns and the skill module's messages 86, 89 and 98. Learning,
// levelling, the main series and prayer are in skill_list_learn.cpp.
#include <algorithm>
#include <string>

#include "base/le_reader.h"
#include "config/player_tables.h"
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/player.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "skill/skill_list_util.h"
#include "skill/skill_mgr.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_skill_list.h"

namespace skilllist {

// Returns null when SGetNpc finds no npc for the stored owner index, so callers check the result
// before using it.
SNpc* Owner(const SNpcSkillList& list) { return SGetNpc(list.owner); }

// True only when the owner exists and sits in player slot 0. Every script event and
// control-manager call in this list is gated on it.
bool IsOwnPlayer(const SNpcSkillList& list)
{
    const SNpc* npc = Owner(list);
    return npc != nullptr && npc->m_nPlayerSlot == 0;
}

// Gives a player only for an avatar-kind owner. A null result is how most of the learning checks
// refuse. A non-null result also means Owner(list) is non-null.
SPlayer* AvatarPlayer(const SNpcSkillList& list)
{
    const SNpc* npc = Owner(list);
    if (npc == nullptr || npc->m_nKind != kNpcKindAvatar)
        return nullptr;
    return SGetPlayerInSlot(npc->m_nPlayerSlot);
}

// The difference is taken in unsigned arithmetic and read as signed, so an end time just past a
// tick-counter wrap still counts as ahead. For example, end 5 and now 0xFFFFFFF0 differ by 21,
// which is running. An end of 0 means no cooldown.
bool IsRunning(uint32_t end, uint32_t now) { return end != 0 && static_cast<int32_t>(end - now) > 0; }

} // namespace skilllist

using namespace skilllist;

void SFireSkillAdded(SSkill* skill)
{
    IClientLoginState* login = SGetClientLoginState();
    // The flag is 0 once the login state reports the game settled and 1 otherwise, including when
    // there is no login state. Scripts can use it to tell skills added while loading.
    const int32_t loading = login != nullptr && login->IsInGameSettled() != 0 ? 0 : 1;
    SRaiseLuaEvent("OnSkillEvent", "AddSkill", {SLuaUserArg{skill, "SSkill"}, loading});
}

// ---------------------------------------------------------------- lifecycle

void SNpcSkillList::Reset(int32_t ownerIndex)
{
    // The skills and series maps are left alone here; Clear frees them. The cursor position of -1
    // makes NextInteratorMainSeries return null until BeginInteratorMainSeries is called.
    owner = ownerIndex;
    commonCooldownEnd = 0;
    skillPoints = 0;
    std::fill(std::begin(actStyleCounts), std::end(actStyleCounts), 0);
    seriesCursorId = 0;
    learnContext1 = 0;
    learnContext2 = 0;
    leagueMode = 0;
    seriesCursorPos = -1;
    prayerSettings.clear();
}

void SNpcSkillList::Clear()
{
    // Frees each skill without touching actStyleCounts or raising events, so the counts stay stale
    // until Reset.
    for (auto& [id, skill] : skills)
        SFreeSkill(skill);
    skills.clear();
    seriesIndex.clear();
}

// ---------------------------------------------------------------- lookups

SSkill* SNpcSkillList::FindSkill(uint32_t id) const
{
    // An id that fails SIsIndexedSkillId is never looked up, so it always yields null.
    if (!SIsIndexedSkillId(id))
        return nullptr;
    const auto it = skills.find(id);
    return it != skills.end() ? it->second : nullptr;
}

SSkill* SNpcSkillList::FindSameSubSkill(uint32_t id) const
{
    if (!SIsIndexedSkillId(id))
        return nullptr;
    // The key becomes the level-1 id from the id's row in the level info set, when that id is
    // indexed, and otherwise the id itself. If id 1203's row lists 1201 in its first level column,
    // the lookup uses 1201. It only hits a skill stored in seriesIndex under that key.
    uint32_t key = id;
    SSkillLvInfoSet* levels = SGetSkillLvInfoSet();
    const int32_t row = levels != nullptr ? levels->GetRowOfSkill(id) : -1;
    if (row >= 0) {
        const int32_t first = SCfgGetInt(SSkillLevelIdColumn(1), levels, row);
        if (SIsIndexedSkillId(first))
            key = static_cast<uint32_t>(first);
    }
    const auto it = seriesIndex.find(key);
    return it != seriesIndex.end() ? it->second : nullptr;
}

// Scans in ascending id order and returns the first usable skill with the given def func.
SSkill* SNpcSkillList::FindSkillByDefFunc(int32_t defFunc) const
{
    for (const auto& [id, skill] : skills)
        if (skill->GetStatus() == kSkillStatusUsable && skill->GetDefFunc() == defFunc)
            return skill;
    return nullptr;
}

// ---------------------------------------------------------------- adding and removing

SSkill* SNpcSkillList::InsertSkill(int32_t state, uint32_t id)
{
    // Rejects a negative state or an id already held; an existing skill is never replaced.
    if (state < 0 || FindSkill(id) != nullptr)
        return nullptr;
    SSkill* skill = SNewSkill(id, state);
    if (skill == nullptr)
        return nullptr;
    skills[id] = skill;
    // Id 0 is kept in skills but never in seriesIndex.
    if (id != 0)
        seriesIndex[id] = skill;
    OnActStyleAdded(skill);
    return skill;
}

int32_t SNpcSkillList::AddSkill(uint32_t id, int32_t state)
{
    // Returns 0 when the list holds kMaxSkills, when InsertSkill refuses or SNewSkill fails, and 1
    // otherwise. The script event fires only for usable skills of the own player.
    if (skills.size() >= static_cast<size_t>(kMaxSkills))
        return 0;
    SSkill* skill = InsertSkill(state, id);
    if (skill == nullptr)
        return 0;
    if (state == kSkillStatusUsable && IsOwnPlayer(*this))
        SFireSkillAdded(skill);
    return 1;
}

void SNpcSkillList::RemoveSkill(uint32_t id)
{
    const auto it = skills.find(id);
    // Unknown ids are ignored without an event. RmvSkill carries only the id, since the skill has
    // been freed by then.
    if (it == skills.end())
        return;
    EraseSkill(it);
    if (IsOwnPlayer(*this))
        SRaiseLuaEvent("OnSkillEvent", "RmvSkill", {id});
}

void SNpcSkillList::EraseSkill(std::map<uint32_t, SSkill*>::iterator it)
{
    SSkill* skill = it->second;
    const uint32_t id = it->first;
    // Out of both maps before anyone is told, so a slot refilled by its
    // control function cannot pick the skill that is going.
    skills.erase(it);
    seriesIndex.erase(id);
    // Runs after both maps have dropped the skill but before it is freed, so the act style and id
    // can still be read.
    OnActStyleRemoved(skill);
    SFreeSkill(skill);
}

void SNpcSkillList::OnActStyleAdded(SSkill* skill)
{
    const int32_t style = skill->GetActStyle();
    // Styles outside 0..kActStyleCount are not counted. IsLearnable uses these counts to refuse a
    // second produce or make skill.
    if (style >= 0 && style < kActStyleCount)
        ++actStyleCounts[style];
    if (skill->GetStatus() == kSkillStatusUsable && IsOwnPlayer(*this))
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->OnSkillAdded(static_cast<uint32_t>(skill->GetSkillId()));
}

void SNpcSkillList::OnActStyleRemoved(SSkill* skill)
{
    const int32_t style = skill->GetActStyle();
    if (style >= 0 && style < kActStyleCount)
        --actStyleCounts[style];
    // Slots are refreshed for every removed skill, whatever its status, whereas an added skill is
    // announced only when usable.
    if (IsOwnPlayer(*this))
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->RefreshSkillSlots(static_cast<uint32_t>(skill->GetSkillId()));
}

// ---------------------------------------------------------------- cooldowns

void SNpcSkillList::StartCommonCoolDown()
{
    const SNpc* npc = Owner(*this);
    // The AvatarPlayer check also ensures npc is non-null before it is read. The key embeds the
    // profession, e.g. profession 2 reads "player_com_cd_series_2". A non-positive duration leaves
    // the current end untouched.
    if (AvatarPlayer(*this) == nullptr || npc->m_nProfession < 0 || npc->m_nProfession >= kProfessionCount)
        return;
    const std::string key = "player_com_cd_series_" + std::to_string(npc->m_nProfession);
    const int32_t duration = SkillPlayerCfgInt(kPlayerCommonVar, key.c_str());
    if (duration > 0)
        commonCooldownEnd = plat::TickCount() + static_cast<uint32_t>(duration) + kCoolDownMargin;
}

void SNpcSkillList::CoolDown(int32_t ms, SSkill* skill)
{
    if (skill == nullptr)
        return;
    const uint32_t now = plat::TickCount();
    // A ms of -1 takes the configured cooldown, and 0 leaves the skill's own end as it was. The
    // common cooldown restarts in both cases if the skill is affected.
    if (ms == -1)
        ms = skill->GetCoolDown();
    if (ms != 0)
        skill->m_nCoolDownEnd = now + static_cast<uint32_t>(ms) + kCoolDownMargin;
    const bool common = skill->IsCommonCDAffect() != 0;
    if (common)
        StartCommonCoolDown();
    if (!IsOwnPlayer(*this))
        return;
    const auto id = static_cast<uint32_t>(skill->GetSkillId());
    // The scripts are told the configured duration whatever the server gave.
    SRaiseLuaEvent("OnSkillEvent", "AddSkillCD",
                   {id, static_cast<uint32_t>(skill->GetCoolDown()) + kCoolDownMargin});
    if (common) {
        // Reports what is left of the common cooldown, or 0 once it has run out, plus the margin.
        const uint32_t left = IsRunning(commonCooldownEnd, now) ? commonCooldownEnd - now : 0;
        SRaiseLuaEvent("OnSkillEvent", "AddCommonCD", {id, left + kCoolDownMargin});
    }
}

// Goes through FindSameSubSkill so that any level id of a skill reaches the stored one.
void SNpcSkillList::CoolDown(uint32_t id) { CoolDown(-1, FindSameSubSkill(id)); }

void SNpcSkillList::ClearCoolDown(uint32_t id)
{
    SSkill* skill = FindSameSubSkill(id);
    const uint32_t now = plat::TickCount();
    // A cooldown that is not running is left alone, with no events.
    if (skill == nullptr || !IsRunning(skill->m_nCoolDownEnd, now))
        return;
    skill->m_nCoolDownEnd = 0;
    const bool common = skill->IsCommonCDAffect() != 0;
    // Setting the end to now makes IsRunning read it as over at once.
    if (common)
        commonCooldownEnd = now;
    if (!IsOwnPlayer(*this))
        return;
    SRaiseLuaEvent("OnSkillEvent", "RmvSkillCD", {id});
    if (common)
        SRaiseLuaEvent("OnSkillEvent", "RmvCommonCD", {id});
}

uint32_t SNpcSkillList::GetSkillTotalLeftCD(uint32_t id) const
{
    const SSkill* skill = FindSameSubSkill(id);
    if (skill == nullptr)
        return 0;
    const uint32_t now = plat::TickCount();
    const uint32_t own = IsRunning(skill->m_nCoolDownEnd, now) ? skill->m_nCoolDownEnd - now : 0;
    const uint32_t common = IsRunning(commonCooldownEnd, now) ? commonCooldownEnd - now : 0;
    // Returns the longer of the two waits. An own end 3000 ms away and a common end 1000 ms away
    // give 3000.
    return std::max(own, common);
}

int32_t SNpcSkillList::TryCastSkill(uint32_t id, int32_t p1, int32_t p2, int32_t p3, int32_t flags,
                                    SSkillApproach* out)
{
    // Flags are cleared first so that every early return leaves out->flags at 0.
    if (out != nullptr)
        out->flags = 0;
    SSkill* skill = FindSkill(id);
    if (skill == nullptr)
        return kSkillResultCommonFailed;
    // Bit 0 of flags turns on the common-cooldown and user-cooldown checks. The user cooldown
    // compares UserCdEnd with SkillLocalUnixTime.
    if ((flags & 1) != 0) {
        if (skill->IsCommonCDAffect() != 0 && IsRunning(commonCooldownEnd, plat::TickCount()))
            return kSkillResultCoolDowning;
        if (skill->IsUserCd2()) {
            const SNpc* npc = Owner(*this);
            const SPlayer* player = npc != nullptr ? SGetPlayerInSlot(npc->m_nPlayerSlot) : nullptr;
            if (player != nullptr && static_cast<int64_t>(player->UserCdEnd) > SkillLocalUnixTime())
                return kSkillResultCoolDowning;
        }
    }
    return skill->CanCast(owner, p1, p2, p3, flags, out);
}

// ---------------------------------------------------------------- messages

void SNpcSkillList::OnSkillListMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // The layout is one skipped byte, then the int32 skill points, then records of an int16 id,
    // level, state and enhance mask bytes, and an int32 remaining time in ms. All fields are
    // little-endian.
    in.Skip(1);
    skillPoints = in.I32();
    const uint32_t now = plat::TickCount();
    const bool own = IsOwnPlayer(*this);
    // Trailing bytes shorter than a record are ignored.
    while (in.Remaining() >= kSkillListRecordLen) {
        const int32_t id = in.I16();
        const int32_t level = in.U8();
        const int32_t state = in.U8();
        const int32_t mask = in.U8();
        const int32_t remaining = in.I32();
        // Unlike AddSkill, there is no kMaxSkills cap here. Duplicate ids are skipped.
        SSkill* skill = InsertSkill(state, static_cast<uint32_t>(id));
        if (skill == nullptr)
            continue;
        skill->m_nLevel = level;
        // A remaining time of 0 gives end == now, which IsRunning treats as not running.
        skill->m_nCoolDownEnd = now + static_cast<uint32_t>(remaining);
        skill->SetEnhanceMask(mask);
        if (own && state == kSkillStatusUsable)
            SFireSkillAdded(skill);
    }
}

void SNpcSkillList::OnCoolDownMsg(const uint8_t* msg)
{
    // The id at bytes 1-2 is read as signed 16-bit and sign-extended, so 0xFFFF becomes
    // 0xFFFFFFFF. The op is at byte 3 and ms at bytes 4-7. Op values other than 0 and 1 are
    // ignored.
    const auto id = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(LoadLe16(msg + 1))));
    const uint8_t op = msg[3];
    const auto ms = static_cast<int32_t>(LoadLe32(msg + 4));
    if (op == 0) {
        if (SSkill* skill = FindSameSubSkill(id))
            CoolDown(ms, skill);
    } else if (op == 1) {
        ClearCoolDown(id);
    }
}

void SNpcSkillList::OnSkillPointMsg(const uint8_t* msg)
{
    // The skill points sit at byte 1. The event is raised for every owner, not only the own
    // player.
    skillPoints = static_cast<int32_t>(LoadLe32(msg + 1));
    SRaiseLuaEvent("OnSkillEvent", "SkillPointChged", {skillPoints});
}
