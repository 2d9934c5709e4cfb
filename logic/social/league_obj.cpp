/*
 * Keeps the client's copy of one league: attributes, taxes, position names and power masks, skill
 * levels, skill pairs, texts and lists. Each OnMsg handler receives a whole message, skips its two
 * header bytes, reads little-endian fields and raises OnLeagueEnv events so the scripts refresh.
 * Single attribute updates go through SetAttr, which raises an event only on a change, and a
 * change of league state is mirrored into the local player's SPlayerLeague flags. Init seeds
 * defaults from the configuration; Reset clears only skills, pairs and lists.
 */
#include "social/league_obj.h"

#include <algorithm>
#include <cstring>

#include "base/le_reader.h"
#include "config/league_tables.h"
#include "config/skill_tables.h"
#include "config/npc_tables.h"
#include "config/text_filter.h"
#include "core/lua_event.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/chat_mgr.h"
#include "social/league_config.h"
#include "social/league_lists.h"
#include "social/player_league.h"

namespace {

// Text ids of the chat line shown when the bulletin or declaration changes, and the chat channel
// opened once the league is created.
constexpr int32_t kStrBulletinLine = 2634;
constexpr int32_t kStrDeclarationLine = 2633;
constexpr int32_t kLeagueChatChannel = 7;
// The main skill series whose sub-skills are the league's skills.
constexpr int32_t kLeagueSkillSeries = 18;

// Null when there is no local player; every caller then skips its local update.
SPlayerLeague* LocalLeague()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetLeague() : nullptr;
}

// The name passes when it is not empty and both filter lists allow it.
bool NameAllowed(const char* name)
{
    return name[0] != '\0' && SIsTextAllowed(name, 1) != 0 && SIsTextAllowed(name, 0) != 0;
}

} // namespace

// ---------------------------------------------------------------- skill pairs

uint32_t SIdPairMap::ParseMsg(const uint8_t* data, uint32_t length)
{
    // Layout: a u16 that must be 1, an i32 count, then count pairs of a u16 key and a u16 value;
    // answers the bytes read. A short message or a different first field answers 0 and leaves the
    // map as it was.
    if (data == nullptr || length < 6)
        return 0;
    SLeReader in(data, length);
    if (in.U16() != 1)
        return 0;
    m_map.clear();
    const int32_t count = in.I32();
    // The map is already empty at this point, and the 64-bit product keeps a huge count from
    // wrapping. With length 14, a count of 2 needs 8 bytes after the 6-byte head and fits; a count
    // of 3 needs 12, so the parse answers 6 with the map empty.
    if (count < 0 || uint64_t{length} - 6 < uint64_t{4} * static_cast<uint32_t>(count))
        return 6;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t key = in.U16();
        // Each value is added to its key's entry, so one key can collect several values.
        m_map[key].insert(in.U16());
    }
    return in.Pos();
}

// ---------------------------------------------------------------- lifecycle

// Every list keeps room for the longest list a message can carry (its count
// is one byte), so refilling a list never moves its records: a record that
// a script still holds after the refresh reads the new or stale contents of
// its slot, never freed memory.
SLeagueObj::SLeagueObj()
{
    m_search.reserve(kLgListCapacity);
    m_members.reserve(kLgListCapacity);
    m_coreMembers.reserve(kLgListCapacity);
    m_quitMembers.reserve(kLgListCapacity);
    m_applyIn.reserve(kLgListCapacity);
    m_applyLand.reserve(kLgListCapacity);
    m_applyLeader.reserve(kLgListCapacity);
    m_landApplicants.reserve(kLgListCapacity);
    m_warSign.reserve(kLgListCapacity);
    m_warRank.reserve(kLgListCapacity);
    m_tasks.reserve(kLgListCapacity);
    m_statistics.reserve(kLgListCapacity);
    m_course.reserve(kLgListCapacity);
}

bool SLeagueObj::Init()
{
    m_name[0] = m_leaderName[0] = '\0';
    std::fill(std::begin(m_attrs), std::end(m_attrs), 0);
    std::fill(std::begin(m_taxes), std::end(m_taxes), 0);
    m_bulletin[0] = m_declaration[0] = '\0';
    // The array was just zeroed, so these two -1 writes count as changes and raise OnRefBuildLs
    // and OnRefLeagueSkill during Init.
    SetAttr(kLgAttrCurBuild, -1);
    SetAttr(kLgAttrCurDisSkill, -1);
    m_skillPairs.Clear();
    m_warLimit = SLeagueWarLimitInfo{};
    for (int32_t p = 0; p < kLgPositions; ++p) {
        // Each position starts with its configured default name and its kLgDefaultPowers mask
        // until a base info or position message replaces them.
        SLgCopyText(m_positions[p].Name, SLeagueCfgDefPosName(p));
        m_positions[p].Power = kLgDefaultPowers[p];
    }
    m_skillLevels.clear();
    const SMainSeriesRelationSet* series = SGetMainSeriesRelationSet();
    if (series != nullptr) {
        const SCfgTableRow row = SCfgTableRowById(const_cast<SMainSeriesRelationSet*>(series), kLeagueSkillSeries);
        const int32_t count = std::min(series->GetSubSkillCount(kLeagueSkillSeries - 1), kMainSeriesSubSkillCount);
        // Each sub-skill of the league series is seeded at level 0, and a non-positive id goes
        // under key 0. With no table or no row the map stays empty. The lists are not touched
        // here.
        for (int32_t i = 0; row && i < count; ++i) {
            const int32_t id = row.GetInt(kMainSeriesSubSkill0 + i);
            m_skillLevels[id > 0 ? static_cast<uint32_t>(id) : 0u] = 0;
        }
    }
    m_warAgainstCnt = 0;
    m_warAgainstGroup = -1;
    m_buildInfo = SLeagueBuildInfo{};
    return true;
}

void SLeagueObj::Reset()
{
    // Attributes, names, positions and texts keep their values; only skills, pairs and lists are
    // cleared.
    m_skillPairs.Clear();
    m_skillLevels.clear();
    ClearLists();
}

// ---------------------------------------------------------------- attributes

int32_t SLeagueObj::GetAttr(int32_t index) const
{
    return index >= 0 && index < kLgAttrCount ? m_attrs[index] : 0;
}

int32_t SLeagueObj::GetTax(int32_t index) const { return index >= 0 && index < kLgTaxCount ? m_taxes[index] : 0; }

void SLeagueObj::SetAttr(int32_t index, int32_t value)
{
    // Out-of-range indices are dropped, and an unchanged value raises nothing, so resending the
    // same attribute is silent.
    if (index < 0 || index >= kLgAttrCount || m_attrs[index] == value)
        return;
    m_attrs[index] = value;
    RaiseAttrEvent(index, value);
}

void SLeagueObj::RaiseAttrEvent(int32_t index, int32_t value)
{
    const char* event = nullptr;
    // A state change syncs the local player instead of raising a single event. The active limit
    // raises nothing. The three free-land entries pass the new count but not the area. Any
    // unlisted index falls back to OnRefBaseInfo.
    switch (index) {
    case kLgAttrMemCnt:
        event = "OnRefMemCnt";
        break;
    case kLgAttrGold:
        event = "OnRefMoney";
        break;
    case kLgAttrCoffers:
    case kLgAttrShop:
    case kLgAttrHouse:
    case kLgAttrStore:
    case kLgAttrCollege:
    case kLgAttrCurBuild:
    case kLgAttrCurProgress:
        event = "OnRefBuildLs";
        break;
    case kLgAttrState:
        SyncLocalMembership();
        return;
    case kLgAttrDiscussExp:
    case kLgAttrCurDisSkill:
        event = "OnRefLeagueSkill";
        break;
    case kLgAttrActiveLmt:
        return;
    case kLgAttrFreeLandA:
    case kLgAttrFreeLandA + 1:
    case kLgAttrFreeLandA + 2:
        SLgRaise("OnRefFreeLand", {value});
        return;
    default:
        event = "OnRefBaseInfo";
        break;
    }
    SLgRaise(event);
}

void SLeagueObj::ApplyStateToLocal(int32_t state)
{
    SPlayerLeague* local = LocalLeague();
    if (local == nullptr)
        return;
    // While applying, position 0 marks the player as applying and the last position marks them as
    // responding; every other position keeps its flags. Any state other than these two leaves the
    // local record unchanged.
    if (state == kLgStateApplying) {
        const int32_t position = local->GetPosition();
        if (position == 0) {
            local->SetApplying(1);
            local->SetResponding(0);
            local->SetInLeague(0);
        } else if (position == kLgPositions - 1) {
            local->SetResponding(1);
            local->SetApplying(0);
            local->SetInLeague(0);
        }
    } else if (state == kLgStateCreated) {
        local->SetInLeague(1);
        local->SetApplying(0);
        local->SetResponding(0);
        // On creation the league chat channel opens and the title refreshes before the scripts
        // hear OnPlyLgInfoChg.
        SFireAddChannel(kLeagueChatChannel);
        local->RefreshTitle(1);
        SLgRaise("OnPlyLgInfoChg");
    }
}

void SLeagueObj::SyncLocalMembership()
{
    ApplyStateToLocal(m_attrs[kLgAttrState]);
    SLgRaise("OnRefBaseInfo");
}

// ---------------------------------------------------------------- queries

int32_t SLeagueObj::GetLeagueBuildLv(int32_t building) const
{
    // Building 0 is the league level. Buildings 1 to 5 read the five building attributes stored in
    // a row from kLgAttrCoffers; for example, building 3 reads kLgAttrCoffers + 2.
    if (building == 0)
        return m_attrs[kLgAttrLevel];
    if (building >= 1 && building <= 5)
        return m_attrs[kLgAttrCoffers + building - 1];
    return 0;
}

int32_t SLeagueObj::GetFreeLandCnt() const
{
    return m_attrs[kLgAttrFreeLandA] + m_attrs[kLgAttrFreeLandA + 1] + m_attrs[kLgAttrFreeLandA + 2];
}

int32_t SLeagueObj::GetFreeLandCntByArea(int32_t area) const
{
    return area >= 0 && area <= 2 ? m_attrs[kLgAttrFreeLandA + area] : 0;
}

const char* SLeagueObj::GetPositionName(int32_t position) const
{
    return position >= 0 && position < kLgPositions ? m_positions[position].Name : "";
}

uint32_t SLeagueObj::GetPositionPower(int32_t position) const
{
    return position >= 0 && position < kLgPositions ? m_positions[position].Power : 0;
}

int32_t SLeagueObj::GetSkillLv(uint32_t skillId) const
{
    const auto it = m_skillLevels.find(skillId);
    return it != m_skillLevels.end() ? it->second : 0;
}

uint32_t SLeagueObj::UiPowerBit(int32_t uiPower)
{
    // Bit 0 is never used: power 0 maps to 2 and power 2 maps to 8. An out-of-range power gives 0,
    // so HavePowerByUI answers 0 for it.
    return uiPower >= 0 && uiPower < kLgUiPowerCount ? 2u << uiPower : 0u;
}

uint32_t SLeagueObj::HavePowerByUI(int32_t position, int32_t uiPower) const
{
    return UiPowerBit(uiPower) & GetPositionPower(position);
}

// ---------------------------------------------------------------- messages 0 to 10 and 19

void SLeagueObj::SetFilteredName(const char* text)
{
    // A refused name empties the field rather than keeping the previous one.
    if (NameAllowed(text))
        SLgCopyText(m_name, text);
    else
        m_name[0] = '\0';
}

void SLeagueObj::OnMsgBaseInfo(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < kLgBaseFixedBytes)
        return;
    // The fixed part is always applied. The variable tail (skill run, pair
    // block, texts) is checked first and applied only when all of it fits:
    // a skill run or pair block reaching past the end leaves the skills,
    // pairs and texts as they were, rather than dropping the fixed fields
    // that did arrive whole.
    uint64_t b = kLgBaseHeadBytes;
    uint32_t skills = 0;
    uint32_t pairBytes = 0;
    bool tail = len > kLgBaseHeadBytes;
    if (tail) {
        // Byte 153 counts the 6-byte skill records (u32 id, u16 level) that start at
        // kLgBaseHeadBytes, and bytes 154 to 157 give the pair block's length. With 2 skills and
        // len equal to head + 12, b reaches len and only the skill run applies. With len head + 20
        // and a 10-byte pair block, head + 22 passes len and the whole tail is skipped.
        skills = msg[153];
        pairBytes = LoadLe32(msg + 154);
        b += uint64_t{6} * skills;
        tail = b <= len && (b >= len || b + pairBytes <= len);
    }
    // Fixed fields are written straight into the arrays, bypassing SetAttr and the name filter, so
    // no per-field events fire; the four events at the end cover them.
    SLeReader in(msg + 2, kLgBaseFixedBytes - 2);
    in.FixedText(m_name, kLgNameBytes);
    in.FixedText(m_leaderName, kLgNameBytes);
    m_attrs[kLgAttrLevel] = in.U8();
    m_attrs[kLgAttrState] = in.U8();
    m_attrs[kLgAttrMemCnt] = in.U16();
    for (int32_t i = 0; i < 5; ++i)
        m_attrs[kLgAttrCoffers + i] = in.U8();
    m_mayApplyLeader = in.U8();
    m_attrs[kLgAttrGold] = in.I32();
    m_attrs[kLgAttrProsperity] = in.I32();
    m_attrs[kLgAttrPopularity] = in.I32();
    m_attrs[kLgAttrResource] = in.I32();
    m_attrs[kLgAttrCurBuild] = in.I8();
    m_attrs[kLgAttrCurProgress] = in.I32();
    m_attrs[kLgAttrDiscussExp] = in.I32();
    m_attrs[kLgAttrCurDisSkill] = in.I32();
    for (int32_t i = 0; i < 3; ++i)
        m_attrs[kLgAttrFreeLandA + i] = in.I32();
    m_attrs[kLgAttrActiveLmt] = in.U8();
    for (SLeaguePosition& position : m_positions) {
        in.FixedText(position.Name, kLgPosNameBytes);
        position.Power = in.U32();
    }
    if (tail) {
        // The run replaces the levels wholesale, so skills missing from it are dropped, including
        // the zero levels Init seeded.
        m_skillLevels.clear();
        SLeReader run(msg + kLgBaseHeadBytes, len - kLgBaseHeadBytes);
        for (uint32_t i = 0; i < skills; ++i) {
            const uint32_t id = run.U32();
            m_skillLevels[id] = run.U16();
        }
    }
    if (tail && b < len) {
        const uint32_t at = static_cast<uint32_t>(b);
        // The pair parser gets exactly pairBytes and its answer is not used: the texts start right
        // after the block, whatever the parser consumed.
        m_skillPairs.ParseMsg(msg + at, pairBytes);
        const uint64_t textAt = b + pairBytes;
        if (textAt < len) {
            const uint32_t bulletinLen =
                SLgTextAt(m_bulletin, msg + textAt, static_cast<uint32_t>(len - textAt));
            // The declaration starts one past the bulletin's NUL, and a bulletin that runs to the
            // end leaves the declaration unchanged. Neither text is filtered or shown as a chat
            // line here.
            const uint64_t declAt = textAt + bulletinLen + 1;
            if (declAt < len)
                SLgTextAt(m_declaration, msg + declAt, static_cast<uint32_t>(len - declAt));
        }
    }
    // The local flags follow the state on every base info, whether it changed or not.
    ApplyStateToLocal(m_attrs[kLgAttrState]);
    for (const char* event : {"OnRefBaseInfo", "OnRefMemCnt", "OnRefBuildLs", "OnRefLeagueSkill"})
        SLgRaise(event);
}

void SLeagueObj::OnMsgNames(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 2 + 2 * kLgNameBytes)
        return;
    char name[kLgNameBytes];
    SLeReader in(msg + 2, len - 2);
    in.FixedText(name, kLgNameBytes);
    // The leader name is stored as sent; only the league name goes through the filter.
    in.FixedText(m_leaderName, kLgNameBytes);
    SetFilteredName(name);
    for (const char* event : {"OnRefBaseInfo", "OnRefTaskLs", "OnRefBuildLs"})
        SLgRaise(event);
    if (SPlayerLeague* local = LocalLeague())
        local->RefreshTitle(1);
}

void SLeagueObj::OnMsgAttrs(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 2)
        return;
    SLeReader in(msg + 2, len - 2);
    // Records are 5 bytes (u8 index, i32 value) and leftover bytes are ignored: len 13 gives 11 /
    // 5 = 2 records. Each record goes through SetAttr, so only changes raise events.
    for (uint32_t n = (len - 2) / 5; n > 0; --n) {
        const int32_t index = in.U8();
        SetAttr(index, in.I32());
    }
}

void SLeagueObj::OnMsgTaxes(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 2)
        return;
    SLeReader in(msg + 2, len - 2);
    for (uint32_t n = (len - 2) / 5; n > 0; --n) {
        const int32_t index = in.U8();
        const int32_t value = in.I32();
        // The index is unsigned, so only the upper bound needs checking. Tax 0 refreshes the base
        // info and the others raise OnRefTax, once per changed entry.
        if (index >= kLgTaxCount || m_taxes[index] == value)
            continue;
        m_taxes[index] = value;
        SLgRaise(index == 0 ? "OnRefBaseInfo" : "OnRefTax");
    }
}

namespace {

// The bulletin and the declaration: a text the filter refuses empties the
// field and is not shown; any other (the empty one too) is stored and shown
// as a chat line.
void SetShownText(char (&field)[kLgTextBytes], const uint8_t* msg, uint32_t len, int32_t lineId,
                  const char* event)
{
    if (msg == nullptr || len < 2)
        return;
    char text[kLgTextBytes];
    // The kept copy is cut to the field and ends at the first NUL or at the message end.
    SLgTextAt(text, msg + 2, len - 2);
    // The filter sees the whole text, not just the part that is kept.
    const std::string whole(reinterpret_cast<const char*>(msg + 2),
                            strnlen(reinterpret_cast<const char*>(msg + 2), len - 2));
    // A refused text still raises the event, so the scripts see the emptied field, but no chat
    // line is shown.
    if (!whole.empty() && SIsTextAllowed(whole.c_str(), 0) == 0) {
        field[0] = '\0';
        SLgRaise(event);
        return;
    }
    std::memcpy(field, text, sizeof field);
    SShowSysTextById(lineId, field);
    SLgRaise(event);
}

} // namespace

void SLeagueObj::OnMsgBulletin(const uint8_t* msg, uint32_t len)
{
    SetShownText(m_bulletin, msg, len, kStrBulletinLine, "OnRefBulletin");
}

void SLeagueObj::OnMsgDeclaration(const uint8_t* msg, uint32_t len)
{
    SetShownText(m_declaration, msg, len, kStrDeclarationLine, "OnRefDeclaration");
}

void SLeagueObj::OnMsgName(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 2 + kLgNameBytes)
        return;
    char name[kLgNameBytes];
    SLeReader in(msg + 2, len - 2);
    in.FixedText(name, kLgNameBytes);
    // Only the name changes here, and the event raised is OnRefDeclaration, not OnRefBaseInfo.
    SetFilteredName(name);
    SLgRaise("OnRefDeclaration");
}

void SLeagueObj::OnMsgPosNames(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 2 + kLgPositions * kLgPosNameBytes)
        return;
    SLeReader in(msg + 2, len - 2);
    // One fixed field per position, stored without the name filter.
    for (SLeaguePosition& position : m_positions)
        in.FixedText(position.Name, kLgPosNameBytes);
    SLgRaise("OnRefDeclaration");
    if (SPlayerLeague* local = LocalLeague())
        local->RefreshTitle(1);
}

void SLeagueObj::OnMsgPosPower(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 7)
        return;
    const int32_t position = msg[2];
    // Byte 2 is the position, read unsigned, so only the upper bound is checked; bytes 3 to 6 hold
    // the power mask.
    if (position >= kLgPositions)
        return;
    // Stored first because the local restore below reads the mask from this object.
    m_positions[position].Power = LoadLe32(msg + 3);
    // The local edit copy takes the position's new powers from this object.
    if (SPlayerLeague* local = LocalLeague())
        local->RestorePosPower(position);
    SLgRaise("OnRefPosPower", {position});
}

void SLeagueObj::OnMsgSkillLv(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 10)
        return;
    // Any id is stored, whether the series knows it or not, and the scripts get both the id and
    // the level.
    const uint32_t id = LoadLe32(msg + 2);
    const int32_t level = static_cast<int32_t>(LoadLe32(msg + 6));
    m_skillLevels[id] = level;
    SLgRaise("OnSkillUpLvLmt", {id, level});
}

void SLeagueObj::OnMsgSkillPairs(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 6)
        return;
    const uint32_t blockBytes = LoadLe32(msg + 2);
    // len is at least 6, so len - 6 cannot wrap. A block longer than the rest of the message
    // leaves the pairs unchanged.
    if (blockBytes > len - 6)
        return;
    m_skillPairs.ParseMsg(msg + 6, blockBytes);
}

void SLeagueObj::OnMsgCanApplyLeader(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 6)
        return;
    // Stored silently: no event tells the scripts it changed.
    m_mayApplyLeader = static_cast<int32_t>(LoadLe32(msg + 2));
}
