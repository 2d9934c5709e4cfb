/*
 * Keeps a player's talent styles: each holds groups of points per talent, its unspent points, its
 * main group and a suit, plus the tentative points laid on the current style. Message 97 rebuilds
 * all styles from scratch. The scripts' calls move points locally, and the pending list lets
 * tentative points be rolled back (CancelPreAdd) or sent in one ReqPreAdd request (ExcPreAdd).
 * Adding and switching styles change the local record first and then send a named RPC. The player
 * is looked up through its slot index on every call, and the switch cooldown lives as an end stamp
 * in one of the player's task values.
 */
#include "skill/talent_list.h"

#include <cstdio>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/player_tables.h"
#include "config/skill_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "player/player.h"
#include "skill/skill_list_util.h"
#include "skill/skill_mgr.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Point arithmetic wraps like the 32-bit integers it mirrors, never
// overflowing a signed value.
int32_t AddWrap(int32_t a, int32_t b)
{
    // Unsigned addition wraps modulo 2^32, so 2147483647 + 1 gives -2147483648 rather than
    // undefined behaviour; SubWrap does the same the other way.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t SubWrap(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A cell of a talent's row; -1 without the row or the cell.
int32_t TalentCell(int32_t talent, int32_t column)
{
    return SCfgTableRowById(SGetTalentTable(), talent).GetInt(column);
}

// Raises OnTalentEvent with the given sub-name; without arguments the event carries only its name.
void RaiseTalentEvent(const char* name, std::initializer_list<SLuaEventArg> args = {})
{
    SRaiseLuaEvent("OnTalentEvent", name, args);
}

// Reads the common section of PlayerCfg; a missing key reads -1, so a threshold compared with it
// (level, money, main group points) is always met.
int32_t PlayerSetting(const char* key) { return SkillPlayerCfgInt(kPlayerCommonVar, key); }

// The player's avatar while its slot holds a live object.
SNpc* AvatarOf(const SPlayer* player) { return player != nullptr ? SGetNpc(player->NpcIndex) : nullptr; }

// The profession's talent group i (0 or 1): the cell prof_main_talent_%d
// of the profession row; 0 without the row or for a negative cell.
int32_t ProfTalentGroup(const SPlayer* player, int32_t i)
{
    const SNpc* avatar = AvatarOf(player);
    SProfSkillMainSeriesRelationSet* profs = SGetProfSkillMainSeriesRelationSet();
    if (player == nullptr || profs == nullptr || i < 0 || i >= kProfMainTalentCount)
        return 0;
    // Without a live avatar the profession reads as 0, so the row for profession 0 and the
    // player's series is used.
    const int32_t prof = avatar != nullptr ? avatar->m_nProfession : 0;
    const int32_t row = profs->GetProfRow(prof, player->GetAttr(kAttrSeries));
    if (row < 0)
        return 0;
    const int32_t cell = SCfgGetInt(kProfMainTalent0 + i, profs, row);
    // A missing or negative cell becomes 0, so group 0 stands for "no group" in every caller.
    return cell < 0 ? 0 : cell;
}

} // namespace

// A talent without a row yields -1, which as a key (0xFFFFFFFF) matches no group that
// DoAddTalentStyle creates, since those are never negative.
int32_t STalentGroupOf(int32_t talent) { return TalentCell(talent, kTalentParentGroupId); }

// ---------------------------------------------------------------- style

STalentGroup* STalentStyle::FindGroup(uint32_t group)
{
    // Unlike operator[], this lookup never inserts; a group the style was not built with answers
    // null.
    auto it = groups.find(group);
    return it != groups.end() ? &it->second : nullptr;
}

const STalentGroup* STalentStyle::FindGroup(uint32_t group) const
{
    auto it = groups.find(group);
    return it != groups.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------- life cycle

void STalentList::Init(int32_t playerIndex)
{
    // Release drops any previous styles and pending points before the record is bound to a new
    // slot.
    Release();
    m_player = playerIndex;
}

void STalentList::Release()
{
    // The record lives in a pool that never destroys it: its memory is
    // given back here.
    std::vector<STalentPreAdd>().swap(m_pending);
    std::vector<STalentStyle>().swap(m_styles);
    // -1 means no style is selected, the same value OnTalentMsg uses when the message's index is
    // out of range.
    m_curStyle = -1;
    m_player = -1;
}

// The player is looked up again on each call, not cached, so a slot that has emptied answers null.
SPlayer* STalentList::LivePlayer() const { return SGetPlayerInSlot(m_player); }

STalentStyle* STalentList::Style(int32_t style)
{
    // Negative or too-large indices answer null, so the current index -1 yields no style.
    return style >= 0 && style < GetTalentStyleCnt() ? &m_styles[static_cast<size_t>(style)] : nullptr;
}

const STalentStyle* STalentList::Style(int32_t style) const
{
    return style >= 0 && style < GetTalentStyleCnt() ? &m_styles[static_cast<size_t>(style)] : nullptr;
}

// ---------------------------------------------------------------- queries

int32_t STalentList::GetSuitByTalent(int32_t style) const
{
    // A missing style answers -1 for its suit, while the point queries below answer 0.
    const STalentStyle* s = Style(style);
    return s != nullptr ? s->suit : -1;
}

int32_t STalentList::GetTalentGroupId(int32_t i) const { return ProfTalentGroup(SGetPlayerInSlot(m_player), i); }

int32_t STalentList::GetTalentLeftPoint(int32_t style) const
{
    const STalentStyle* s = Style(style);
    return s != nullptr ? s->leftPoints : 0;
}

int32_t STalentList::GetTalentGroupArranged(int32_t style, int32_t group) const
{
    const STalentStyle* s = Style(style);
    const STalentGroup* g = s != nullptr ? s->FindGroup(static_cast<uint32_t>(group)) : nullptr;
    // total is the sum of the group's talent points; DoAddPoint, PreRmvPoint and ClearTalentStyle
    // keep it in step with the map.
    return g != nullptr ? g->total : 0;
}

int32_t STalentList::GetTalentP(int32_t style, int32_t talent) const
{
    const STalentStyle* s = Style(style);
    // The group is found through the talent's parent group, so a talent the style's groups do not
    // hold answers 0.
    const STalentGroup* g = s != nullptr ? s->FindGroup(static_cast<uint32_t>(STalentGroupOf(talent))) : nullptr;
    if (g == nullptr)
        return 0;
    auto it = g->talents.find(static_cast<uint32_t>(talent));
    return it != g->talents.end() ? it->second : 0;
}

int32_t STalentList::GetMainTalent(int32_t style) const
{
    const STalentStyle* s = Style(style);
    return s != nullptr ? s->mainTalent : 0;
}

int32_t STalentList::GetCurMainTalent() const
{
    const STalentStyle* s = CurStyle();
    return s != nullptr ? s->mainTalent : 0;
}

int32_t STalentList::CalcCurLvPoints() const
{
    const SPlayer* player = SGetPlayerInSlot(m_player);
    const SNpc* avatar = AvatarOf(player);
    if (avatar == nullptr || avatar->m_nLevel <= 1)
        return 0;
    const int32_t prof = avatar->m_nProfession;
    // player is not null here, because AvatarOf answers null without it. Only series 0 earns level
    // points, and prof must index m_playerLv.
    if (prof < 0 || prof >= kCfgPlayerLvSlots || player->GetAttr(kAttrSeries) != 0)
        return 0;
    ILogicCfgReader* table = SGetClientCfgList().m_playerLv[prof];
    if (table == nullptr || table->GetCfg() == nullptr)
        return 0;
    // Rows 0 to L - 2: the points of every level above the first. A
    // missing row reads -1 and is added as it reads.
    int32_t sum = 0;
    // At level 4 the loop adds the talent points of the rows that SGetPlayerLvRow gives for levels
    // 1, 2 and 3.
    for (int32_t level = 1; level < avatar->m_nLevel; ++level)
        sum = AddWrap(sum, SPlayerLvCfg::GetTalent(SGetPlayerLvRow(prof, 0, level)));
    return sum;
}

bool STalentList::IsProfMainTalent(int32_t main) const
{
    const SPlayer* player = SGetPlayerInSlot(m_player);
    // Missing cells read 0, so main 0 matches whenever one of the profession's groups is missing.
    for (int32_t i = 0; i < kProfMainTalentCount; ++i)
        if (ProfTalentGroup(player, i) == main)
            return true;
    return false;
}

int32_t STalentList::CalcFirstStylePoints() const
{
    const STalentStyle* first = Style(0);
    if (first == nullptr)
        return 0;
    // The first style's whole budget, unspent plus spent: 3 left with groups totalling 10 and 5
    // gives 18.
    int32_t points = first->leftPoints;
    for (const auto& [id, group] : first->groups)
        points = AddWrap(points, group.total);
    return points;
}

// ---------------------------------------------------------------- local changes

void STalentList::DoAddTalentStyle(int32_t main)
{
    // A player owns at most two styles: message 97 has room for two, so a
    // third made by a script would be a style the server never sends back. The callers that add on request check the count
    // first; this only holds the limit for the direct script call.
    if (GetTalentStyleCnt() >= kTalentMaxStyles)
        return;
    const SPlayer* player = SGetPlayerInSlot(m_player);
    STalentStyle style;
    for (int32_t i = 0; i < kProfMainTalentCount; ++i)
        style.groups[static_cast<uint32_t>(ProfTalentGroup(player, i))];
    style.mainTalent = main;
    m_styles.push_back(std::move(style));
    // The count already includes the new style here. The first style starts with the level points;
    // a second starts with the first style's whole budget.
    m_styles.back().leftPoints = GetTalentStyleCnt() == 1 ? CalcCurLvPoints() : CalcFirstStylePoints();
    RaiseTalentEvent("AddMainTalent");
    // Pending points are rolled back while the old style is still current, because CancelPreAdd
    // works on the current style; only then does the new style become current.
    CancelPreAdd();
    DoSwitchStyle(GetTalentStyleCnt() - 1);
}

void STalentList::DoSwitchStyle(int32_t style)
{
    // Switching to the style already current raises no SwitchTalent event.
    if (style == m_curStyle)
        return;
    m_curStyle = style;
    RaiseTalentEvent("SwitchTalent", {style});
}

void STalentList::DoAddPoint(int32_t, int32_t talent, int32_t points)
{
    STalentStyle* s = CurStyle();
    STalentGroup* g = s != nullptr ? s->FindGroup(static_cast<uint32_t>(STalentGroupOf(talent))) : nullptr;
    if (g == nullptr)
        return;
    // operator[] adds the talent at 0 when the group lacks it. Limits are PreCanAddPoint's job;
    // this only moves points from leftPoints into the talent and the group total, and negative
    // points move them back.
    int32_t& p = g->talents[static_cast<uint32_t>(talent)];
    p = AddWrap(p, points);
    g->total = AddWrap(g->total, points);
    s->leftPoints = SubWrap(s->leftPoints, points);
}

void STalentList::AddLeftPoints(int32_t n)
{
    // Every style gains the points, not only the current one.
    for (STalentStyle& s : m_styles)
        s.leftPoints = AddWrap(s.leftPoints, n);
}

void STalentList::AddTalentRes(int32_t n)
{
    AddLeftPoints(n);
    RaiseTalentEvent("AddRes", {n});
}

void STalentList::ClearTalentStyle(int32_t style)
{
    STalentStyle* s = Style(style);
    if (s == nullptr)
        return;
    // Each talent's points go back to leftPoints and leave the group total: 5 points in a group of
    // 7 give left +5 and total 2. The groups stay, emptied.
    for (auto& [id, group] : s->groups) {
        for (const auto& [talent, points] : group.talents) {
            s->leftPoints = AddWrap(s->leftPoints, points);
            group.total = SubWrap(group.total, points);
        }
        group.talents.clear();
    }
    RaiseTalentEvent("OnClearTalentSucess", {style});
}

void STalentList::SelectStyle(int32_t style)
{
    if (Style(style) == nullptr)
        return;
    // Pending points leave the old style before the switch, as in DoAddTalentStyle.
    CancelPreAdd();
    DoSwitchStyle(style);
}

// ---------------------------------------------------------------- tentative points

STalentPreAdd* STalentList::FindPreAdd(uint32_t talent)
{
    // PreAddPoint keeps at most one entry per talent, so the first match is the only one.
    for (STalentPreAdd& e : m_pending)
        if (e.talent == talent)
            return &e;
    return nullptr;
}

const STalentPreAdd* STalentList::FindPreAdd(uint32_t talent) const
{
    for (const STalentPreAdd& e : m_pending)
        if (e.talent == talent)
            return &e;
    return nullptr;
}

void STalentList::BeginPreAdd(int32_t main)
{
    // The pending points are rolled back first. When the player has no style yet, one is created
    // with this main group and becomes current.
    CancelPreAdd();
    if (m_styles.empty())
        DoAddTalentStyle(main);
}

int32_t STalentList::PreCanAddPoint(int32_t talent) const
{
    const STalentStyle* s = CurStyle();
    // Checks in order: points left, the talent's group held by the style, the main group's
    // threshold, the level cap, the group condition, the talent conditions, and the required
    // skill.
    if (s == nullptr || s->leftPoints < 1)
        return 0;
    const int32_t groupId = STalentGroupOf(talent);
    const STalentGroup* g = s->FindGroup(static_cast<uint32_t>(groupId));
    if (g == nullptr)
        return 0;
    if (groupId != s->mainTalent) {
        const STalentGroup* main = s->FindGroup(static_cast<uint32_t>(s->mainTalent));
        // Points outside the main group need the main group to hold the common setting's number of
        // points first.
        if ((main != nullptr ? main->total : 0) < PlayerSetting("player_talent_maintalent_p"))
            return 0;
    }
    auto held = g->talents.find(static_cast<uint32_t>(talent));
    // Held in 64 bits so that p + 1 cannot overflow when p is 2147483647; a missing lv-max cell
    // (-1) refuses every point.
    const int64_t p = held != g->talents.end() ? held->second : 0;
    if (TalentCell(talent, kTalentLvMax) < p + 1)
        return 0;
    const int32_t groupCond = TalentCell(talent, kTalentGroupCond);
    // With a group condition of 10 and a group total of 8, the point is refused.
    if (groupCond >= 1 && g->total < groupCond)
        return 0;
    for (int32_t n = 0; n < kTalentCondCount; ++n) {
        // Conditions are (talent, points) pairs in consecutive columns; the first id of 0 or less
        // ends the list. A named talent must sit in this same group, so one needing 3 points while
        // 2 are held refuses.
        const int32_t cond = TalentCell(talent, kTalentCondId0 + 2 * n);
        if (cond <= 0)
            break;
        auto it = g->talents.find(static_cast<uint32_t>(cond));
        if (it == g->talents.end() || it->second < TalentCell(talent, kTalentCondId0 + 2 * n + 1))
            return 0;
    }
    const int32_t skill = TalentCell(talent, kTalentCondSkill);
    if (skill >= 1) {
        const SNpc* avatar = AvatarOf(SGetPlayerInSlot(m_player));
        // The avatar must own a skill of the same sub-skill as the required one.
        if (avatar == nullptr || avatar->m_skills.FindSameSubSkill(static_cast<uint32_t>(skill)) == nullptr)
            return 0;
    }
    return 1;
}

void STalentList::PreAddPoint(int32_t talent, int32_t points)
{
    // The point is applied to the current style at once; the pending entry only records it so it
    // can be rolled back or sent. Two adds of 1 to talent 7 leave one entry {7, 2}.
    DoAddPoint(0, talent, points);
    if (STalentPreAdd* e = FindPreAdd(static_cast<uint32_t>(talent)))
        e->points = AddWrap(e->points, points);
    else
        m_pending.push_back({static_cast<uint32_t>(talent), points});
}

int32_t STalentList::PreCanRmvPoint(int32_t talent) const
{
    const STalentStyle* s = CurStyle();
    const STalentPreAdd* entry = FindPreAdd(static_cast<uint32_t>(talent));
    // Only tentative points can be taken back: the talent needs a pending entry holding at least
    // one.
    if (s == nullptr || entry == nullptr || entry->points < 1)
        return 0;
    const STalentGroup* g = s->FindGroup(static_cast<uint32_t>(STalentGroupOf(talent)));
    if (g == nullptr)
        return 0;
    auto held = g->talents.find(static_cast<uint32_t>(talent));
    if (held == g->talents.end())
        return 0;
    const int64_t left = int64_t{held->second} - 1;
    if (left < 0)
        return 0;
    // D: what the group holds without any pending point, grown by the
    // pending points of the entries that passed.
    int64_t d = s->mainTalent != 0 ? g->total : 0;
    for (const STalentPreAdd& e : m_pending)
        d -= e.points;
    for (const STalentPreAdd& j : m_pending) {
        if (j.talent == entry->talent)
            continue;
        auto jt = g->talents.find(j.talent);
        if (jt == g->talents.end() || jt->second <= 0)
            continue;
        const int32_t k = SSkillMgr::GetTalentMaxGroupCond(static_cast<int32_t>(j.talent));
        // With a total of 12 and pending A:2 then B:1, removing A leaves d = 9 at B; if B's
        // largest group condition is 10, the removal is refused.
        if (k > 0 && d < k)
            return 0;
        for (int32_t n = 0; n < kTalentCondCount; ++n) {
            const int32_t j0 = static_cast<int32_t>(j.talent);
            // Only the leading condition slots of j that name this talent are checked; the first
            // slot naming another talent ends the check.
            if (TalentCell(j0, kTalentCondId0 + 2 * n) != talent)
                break;
            if (left < TalentCell(j0, kTalentCondId0 + 2 * n + 1))
                return 0;
        }
        d += j.points;
    }
    return 1;
}

void STalentList::PreRmvPoint(int32_t talent, int32_t points)
{
    STalentStyle* s = CurStyle();
    STalentGroup* g = s != nullptr ? s->FindGroup(static_cast<uint32_t>(STalentGroupOf(talent))) : nullptr;
    STalentPreAdd* entry = FindPreAdd(static_cast<uint32_t>(talent));
    // The entry must exist, but its points are not checked here; the counts are moved back even
    // past zero.
    if (g == nullptr || entry == nullptr)
        return;
    int32_t& p = g->talents[static_cast<uint32_t>(talent)];
    p = SubWrap(p, points);
    g->total = SubWrap(g->total, points);
    entry->points = SubWrap(entry->points, points);
    s->leftPoints = AddWrap(s->leftPoints, points);
}

void STalentList::CancelPreAdd()
{
    // PreRmvPoint finds each entry again; the list does not change meanwhile.
    for (size_t i = 0; i < m_pending.size(); ++i)
        PreRmvPoint(static_cast<int32_t>(m_pending[i].talent), m_pending[i].points);
    // Every pending point is back in leftPoints by now, and the zeroed entries are dropped.
    m_pending.clear();
}

void STalentList::ExcPreAdd()
{
    SRpcMsg msg;
    SRpcArgWriter& args = msg.Args();
    bool built = msg.Begin("ReqPreAdd") && args.PutInt(m_curStyle) && args.BeginTable();
    uint32_t n = 0;
    for (const STalentPreAdd& e : m_pending) {
        if (!built)
            break;
        ++n;
        char key[16];
        // Pending {7,2},{9,1} yields 1P=7, 1V=2, 2P=9, 2V=1, Cnt=2. A key is at most ten digits, a
        // letter and a terminator, so 12 of the 16 bytes.
        std::snprintf(key, sizeof(key), "%uP", n);
        built = args.PutString(key) && args.PutUInt(e.talent);
        std::snprintf(key, sizeof(key), "%uV", n);
        built = built && args.PutString(key) && args.PutInt(e.points);
    }
    built = built && args.PutString("Cnt") && args.PutInt(static_cast<int32_t>(m_pending.size())) && args.PutNil();
    // A request that does not fit is not sent in part.
    if (built)
        msg.Send();
    // The list is emptied whether or not the request went out; the points stay applied locally and
    // can no longer be rolled back.
    m_pending.clear();
}

// ---------------------------------------------------------------- requests

bool STalentList::CanAddTalentStyle(int32_t main) const
{
    const SPlayer* player = LivePlayer();
    const SNpc* avatar = AvatarOf(player);
    // More than one style already refuses, which keeps the count at two at most.
    if (player == nullptr || GetTalentStyleCnt() > 1)
        return false;
    const int32_t level = avatar != nullptr ? avatar->m_nLevel : 0;
    if (m_styles.empty()) {
        if (level < PlayerSetting("player_talent_gainfirtgroup_lv"))
            return false;
    } else {
        if (level < PlayerSetting("player_talent_gainscdgroup_lv"))
            return false;
        // A second style also costs bag money, which must reach the common setting.
        const int64_t money = player->GetItemList().GetItemboxMoney(SPlayerItemList::kBagBox);
        if (money < PlayerSetting("player_talent_gainextratalent_money"))
            return false;
    }
    return IsProfMainTalent(main);
}

bool STalentList::TryAddTalentStyle(int32_t main)
{
    if (!CanAddTalentStyle(main) || AvatarOf(LivePlayer()) == nullptr)
        return false;
    int32_t chosen = main;
    // When a first style exists, the new style takes the first profession group other than the
    // first style's main group; the request still carries the main group asked for.
    if (const STalentStyle* first = Style(0)) {
        const SPlayer* player = LivePlayer();
        for (int32_t i = 0; i < kProfMainTalentCount; ++i) {
            const int32_t group = ProfTalentGroup(player, i);
            if (group != first->mainTalent) {
                chosen = group;
                break;
            }
        }
    }
    // The style is added locally before sending, and true is answered whether or not the request
    // could be sent.
    DoAddTalentStyle(chosen);
    SRpcMsg msg;
    if (msg.Begin("ReqAddTalentStlye") && msg.Args().PutUInt(static_cast<uint32_t>(main)))
        msg.Send();
    return true;
}

void STalentList::ReqAddTalentStyle(int32_t main) { TryAddTalentStyle(main); }

void STalentList::ReqSwitchTalentStyle(int32_t style)
{
    if (LivePlayer() == nullptr)
        return;
    const bool needsCd = CanNeedCDSwtTalent() != 0;
    // While the cooldown runs, the refusal shows the talent cooldown text, and no request or
    // switch happens.
    if (needsCd && GetSwitchCDTime() > 0) {
        SendTalentOpResult(0, m_curStyle, -1);
        return;
    }
    // The cooldown starts before the request is sent; the local switch happens only for a
    // non-negative index, but the index is sent either way.
    if (needsCd)
        StartSwitchCD(PlayerSetting("player_common_talent_cd_time"));
    if (style >= 0)
        SelectStyle(style);
    SRpcMsg msg;
    if (msg.Begin("ReqSwtchTalentStlye") && msg.Args().PutInt(style))
        msg.Send();
}

void STalentList::ReqSaveSuitByTalent(int32_t style, int32_t suit)
{
    if (LivePlayer() == nullptr || Style(style) == nullptr)
        return;
    SRpcMsg msg;
    // The local suit changes only through SaveSuitByTalent, not here.
    if (msg.Begin("ReqSaveSBT") && msg.Args().PutInt2(style, suit))
        msg.Send();
}

void STalentList::SaveSuitByTalent(int32_t style, int32_t suit)
{
    STalentStyle* s = Style(style);
    if (LivePlayer() == nullptr || s == nullptr)
        return;
    s->suit = suit;
    RaiseTalentEvent("OnSaveSuitTalentSuc", {style, suit});
}

void STalentList::SendTalentOpResult(int32_t result, int32_t style, int32_t cooldown)
{
    // Only result 0 acts. A cooldown of -1 leaves the stored end as it is; the talent cooldown
    // text is shown in every case.
    if (result != 0)
        return;
    if (cooldown != -1 && LivePlayer() != nullptr)
        StartSwitchCD(cooldown);
    DoSwitchStyle(style);
    SSysMessageId(SSkillResultStringId(kSkillResultTalentCoolDown), 0);
}

// ---------------------------------------------------------------- switch cooldown

void STalentList::StartSwitchCD(int64_t seconds) const
{
    SPlayer* player = LivePlayer();
    if (player == nullptr)
        return;
    // The task value is 32 bits wide; the end is stored as its low bits.
    const int64_t end = int64_t{SSvrUnixTimeStamp()} + seconds;
    // Server time 1000 and 30 seconds store 1030; GetSwitchCDTime then answers 10 at time 1020 and
    // 0 from time 1030 on.
    player->GetTask().SetTaskVal(static_cast<int32_t>(static_cast<uint32_t>(end)), kTalentSwitchCdTask);
}

void STalentList::ClearSwitchCD()
{
    if (SPlayer* player = LivePlayer())
        player->GetTask().SetTaskVal(0, kTalentSwitchCdTask);
}

int32_t STalentList::CanNeedCDSwtTalent() const
{
    const SNpc* avatar = AvatarOf(LivePlayer());
    const SMap* map = avatar != nullptr ? avatar->GetMap() : nullptr;
    if (map == nullptr)
        return 0;
    // Switching needs a cooldown only on a map of one of kTalentCdMapCates; without an avatar or a
    // map it needs none.
    for (int32_t cate : kTalentCdMapCates)
        if (map->IsCate(cate))
            return 1;
    return 0;
}

int32_t STalentList::GetSwitchCDTime() const
{
    const SPlayer* player = LivePlayer();
    if (player == nullptr)
        return 0;
    // The difference is taken in 64 bits so the subtraction cannot overflow; an end already passed
    // answers 0.
    const int64_t left = int64_t{player->GetTask().GetTaskVal(kTalentSwitchCdTask)} - int64_t{SSvrUnixTimeStamp()};
    return left >= 1 ? static_cast<int32_t>(left) : 0;
}

void STalentList::RefreshSwitchTalentCD(SMap* map)
{
    if (LivePlayer() == nullptr)
        return;
    // The map passed only gates the call; the category check reads the avatar's own map. Entering
    // a map without the cooldown rule clears the stored end.
    if (map != nullptr && CanNeedCDSwtTalent() == 0)
        ClearSwitchCD();
}

// ---------------------------------------------------------------- message 97

namespace {

uint32_t StyleOffset(int32_t i) { return kTalentMsgHeadLen + static_cast<uint32_t>(i) * kTalentStyleRecordLen; }
uint32_t GroupOffset(int32_t i, int32_t j)
{
    return StyleOffset(i) + kTalentStyleHeadLen + static_cast<uint32_t>(j) * kTalentGroupRecordLen;
}

// Every count fits the room the message has.
bool CountsFit(const uint8_t* msg)
{
    // Byte 1 is the style count; byte 9 of each style record is its group count, and byte 2 of
    // each group record is its entry count.
    const int32_t styles = msg[1];
    if (styles > kTalentMsgStyles)
        return false;
    for (int32_t i = 0; i < styles; ++i) {
        // The caps are checked before any record is walked, so OnTalentMsg reads only records the
        // fixed-size message has room for.
        const int32_t groups = msg[StyleOffset(i) + 9];
        if (groups > kTalentMsgGroups)
            return false;
        for (int32_t j = 0; j < groups; ++j)
            if (msg[GroupOffset(i, j) + 2] > kTalentMsgEntries)
                return false;
    }
    return true;
}

} // namespace

int32_t STalentList::OnTalentMsg(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length < kTalentMsgLen || !CountsFit(msg))
        return 0;
    // The message holds the whole state: it replaces the styles, and with
    // them whatever was pending on them. Appending would only match for a
    // fresh record; a second message would add its styles after the old
    // ones while its values (taken by record index) landed on the old ones.
    m_pending.clear();
    m_styles.clear();
    m_curStyle = -1;
    const int32_t styles = msg[1];
    for (int32_t i = 0; i < styles; ++i) {
        const uint8_t* record = msg + StyleOffset(i);
        // m_styles was just cleared, so the two-style limit does not block. Each call raises
        // AddMainTalent, and SwitchTalent makes style i current.
        DoAddTalentStyle(record[0]);
        const int32_t groups = record[9];
        for (int32_t j = 0; j < groups; ++j) {
            const uint8_t* group = msg + GroupOffset(i, j);
            for (int32_t k = 0; k < group[2]; ++k) {
                const uint8_t* entry = group + kTalentGroupHeadLen + static_cast<uint32_t>(k) * kTalentEntryLen;
                // Style i is current, so each entry's points land on it. They raise its group
                // totals and lower its leftPoints; an entry whose talent's group the style lacks
                // is dropped.
                DoAddPoint(0, entry[0], entry[1]);
            }
        }
        STalentStyle& s = m_styles[static_cast<size_t>(i)];
        s.mainTalent = record[0];
        // These assignments replace what DoAddTalentStyle computed and what the points subtracted.
        // Bytes 05 00 00 00 read as 5 unspent points.
        s.leftPoints = static_cast<int32_t>(LoadLe32(record + 1));
        s.suit = static_cast<int32_t>(LoadLe32(record + 5));
    }
    // After the loop the last style is current. With two styles, index 0 switches back to the
    // first with an event; index 1 raises none; an out-of-range index selects no style.
    DoSwitchStyle(msg[2] < styles ? msg[2] : -1);
    return 1;
}
