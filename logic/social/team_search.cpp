// Team and player search, the team finder's destinations and the
// recommended instance of the current map.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <lua.hpp>

#include "base/checked_format.h"
#include "base/le_reader.h"
#include "core/client_core.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "social/team_mgr.h"
#include "social/team_send.h"

namespace {

// Byte sizes of the message heads and entries parsed below. Each handler reads (length - head) /
// entry-size entries and ignores any trailing bytes.
constexpr uint32_t kSearchHeadBytes = 3;
constexpr uint32_t kSearchEntryBytes = 78;
constexpr uint32_t kDetailHeadBytes = 71;
constexpr uint32_t kDetailEntryBytes = 19;
constexpr uint32_t kPlayerEntryBytes = 40;
constexpr uint32_t kMemInfoHeadBytes = 7;
constexpr uint32_t kMemInfoEntryBytes = 5;
constexpr uint32_t kSpcEntryBytes = 91;
// The instance-choice table has columns for 15 map groups.
constexpr int32_t kChoiceGroupsMax = 15;
// Each map group takes this many columns, and the first group's map id is at column 5. Group k's
// map id is therefore at column 5 + 14*k; for example, group 2 is at column 33.
constexpr int32_t kChoiceGroupCols = 14;
// String resource shown as the main talent when a player has no main talent group.
constexpr int32_t kNoMainTalentString = 66;

// Requires a local player with a nonzero id. The search and destination methods below return early
// without one.
bool Exists()
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetID() != 0;
}

// Copies at most N-1 bytes and always adds the terminator, so longer text is cut. For example,
// with N = 16 a 20-character text keeps its first 15 characters.
template <size_t N> void CopyText(char (&out)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// A user object in slot `key` of the table on top of the stack.
void SetSlot(IScriptEnv* env, lua_State* L, int32_t key, void* object, const char* type)
{
    // Pushes the key, then the object or nil when PushUserType fails; a nil value leaves that slot
    // empty. lua_settable pops both, leaving the table on top again for the next slot.
    lua_pushinteger(L, key);
    if (!env->PushUserType({object, type}))
        lua_pushnil(L);
    lua_settable(L, -3);
}

// Raises OnTeamEvent.<name>(ints..., {records}) with the records as user
// objects of `type` in slots 1, 2, ... (a null record leaves its slot empty).
void RaiseRecords(const char* name, std::initializer_list<int32_t> ints, const std::vector<void*>& records,
                  const char* type)
{
    // With no Lua state, too little stack or no such handler, the records are silently not
    // delivered. The message handlers still return 1.
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    if (L == nullptr || !lua_checkstack(L, 8 + static_cast<int>(ints.size())))
        return;
    SScriptCall call(env, "OnTeamEvent", name);
    if (!call.IsFound())
        return;
    // The integers are pushed before the table, so the handler receives them as its leading
    // arguments and the record table last.
    for (int32_t v : ints)
        env->PushInt(v);
    lua_newtable(L);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] != nullptr)
            SetSlot(env, L, static_cast<int32_t>(i + 1), records[i], type);
    call.Call();
}

// How many entries of `size` bytes follow `head` bytes, at most `limit`.
uint32_t EntryCount(uint32_t length, uint32_t head, uint32_t size, uint32_t limit)
{
    // Callers check length >= head first, so the subtraction cannot wrap. For example, in
    // OnSearchRet a length of 3 + 78*2 + 10 = 169 gives 166 / 78 = 2 entries, then capped at
    // limit.
    return std::min((length - head) / size, limit);
}

// The first `count` records of a module array, cleared for refilling.
template <typename T, size_t N> T* Refill(T (&records)[N], uint32_t count)
{
    // Only the first count entries are reset, with i < N keeping the loop inside the array. Later
    // entries keep their old values, but no caller hands them on.
    for (uint32_t i = 0; i < count && i < N; ++i)
        records[i] = T{};
    return records;
}

// Record i goes to Lua slot i+1.
template <typename T> std::vector<void*> InOrder(T* records, uint32_t count)
{
    std::vector<void*> slots;
    for (uint32_t i = 0; i < count; ++i)
        slots.push_back(&records[i]);
    return slots;
}

// Slot 1 for the captain (the last one marked wins), the others from slot 2.
template <typename T> std::vector<void*> CaptainFirst(T* records, uint32_t count, bool (*isCaptain)(const T&))
{
    // Slot 0 starts as null, so when no record is marked captain, Lua slot 1 stays empty and the
    // others still start at slot 2.
    std::vector<void*> slots(1, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        T& r = records[i];
        if (isCaptain(r))
            slots[0] = &r;
        else
            slots.push_back(&r);
    }
    return slots;
}

} // namespace

// ---------------------------------------------------------------- requests

void SClientTeamMgr::SearchLocalTeamLs(const char* text, int32_t n) { STeamRequest("TSerch").S(text).I(n).Send(); }

void SClientTeamMgr::SearchLocalPlayerLs(const char* name, int32_t a, int32_t b, int32_t c, const char* text,
                                         int32_t d, uint32_t e, int32_t f)
{
    STeamRequest("TSerchP").S(name).I(a).I(b).I(c).S(text).I(d).U(e).I(f).Send();
}

void SClientTeamMgr::ReqDetail(uint32_t teamId) { STeamRequest("TSum").U(teamId).Send(); }

void SClientTeamMgr::ReqSearchMemInfo(uint32_t teamId) { STeamRequest("TMInfo").U(teamId).Send(); }

void SClientTeamMgr::ReqTeamRandomInstance(const int32_t (&values)[11])
{
    // Nothing is sent when CanRandomInstance refuses. Otherwise all 11 values go out as ints, in
    // array order.
    if (CanRandomInstance() == 0)
        return;
    STeamRequest request("RandT");
    for (int32_t v : values)
        request.I(v);
    request.Send();
}

int32_t SClientTeamMgr::CanRandomInstance() const
{
    if (!Exists())
        return 0;
    // A player outside a team may always ask. A team member may ask only as captain and only while
    // Members holds fewer than 5 entries.
    if (SGetMe()->IsInTeam() == 0)
        return 1;
    return Members.size() < 5 && IsCaptain() != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- players in view

int32_t SClientTeamMgr::SearchClientPlayerLs()
{
    // The list is cleared first, so on any failure the count is 0 and GetClientPlayerRet returns
    // null for every index.
    m_playersInView.clear();
    ITeamWorld* world = SGetTeamWorld();
    STeamAvatarFacts own;
    // The local avatar's facts are fetched only to confirm it exists. PlayersInView itself leaves
    // out the own avatar and any non-player NPC.
    if (!Exists() || world == nullptr || !world->LocalAvatar(&own))
        return 0;
    m_playersInView = world->PlayersInView();
    return static_cast<int32_t>(m_playersInView.size());
}

SClientPlayerSearchRet* SClientTeamMgr::GetClientPlayerRet(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_playersInView.size())
        return nullptr;
    const STeamAvatarFacts& a = m_playersInView[static_cast<size_t>(index)];
    // m_playerRet is a single shared buffer: each call overwrites the record returned by the
    // previous call. The caller must finish with the pointer before calling again.
    m_playerRet = SClientPlayerSearchRet{};
    m_playerRet.Id = a.playerId;
    m_playerRet.Lv = a.level;
    m_playerRet.Prof = a.prof;
    m_playerRet.X = a.x;
    m_playerRet.Y = a.y;
    m_playerRet.Z = a.z;
    CopyText(m_playerRet.Name, a.name);
    std::string talent;
    ITeamWorld* world = SGetTeamWorld();
    // mainTalentGroup counts from 1: group g reads column 1 of TalentGroup row g-1. The value 0
    // means none and uses the string resource. A failed lookup leaves the talent empty.
    if (a.mainTalentGroup != 0) {
        if (world != nullptr)
            world->TextCell(ETeamTable::TalentGroup, a.mainTalentGroup - 1, 1, &talent);
    } else {
        const char* text = SGetStringResText(kNoMainTalentString);
        talent = text != nullptr ? text : "";
    }
    CopyText(m_playerRet.MainTalent, talent);
    return &m_playerRet;
}

// ---------------------------------------------------------------- destinations

int32_t SClientTeamMgr::RefreshTeamDestLs()
{
    if (!Exists())
        return 0;
    // m_dests is cleared only after Exists passes, so without a local player the previous list
    // stays. A missing world, by contrast, leaves it empty and returns 0.
    m_dests.clear();
    // The team's AverageLevel is used when it is nonzero, otherwise the player's own level.
    // RefreshRecommandInstance uses the same rule.
    const int32_t level = AverageLevel != 0 ? AverageLevel : SGetMe()->GetLevel();
    ITeamWorld* world = SGetTeamWorld();
    if (world == nullptr)
        return 0;
    const int32_t rows = world->RowCount(ETeamTable::InstanceChoice);
    for (int32_t row = 0; row < rows; ++row) {
        int32_t n = 0;
        // Column 4 holds the row's number of map groups. Rows where that read fails or gives n <=
        // 0 are skipped, and n is capped at 15.
        if (!world->IntCell(ETeamTable::InstanceChoice, row, 4, &n) || n <= 0)
            continue;
        std::string group;
        world->TextCell(ETeamTable::InstanceChoice, row, 1, &group);
        for (int32_t k = 0; k < std::min(n, kChoiceGroupsMax); ++k) {
            int32_t mapId = -1;
            if (!world->IntCell(ETeamTable::InstanceChoice, row, 5 + kChoiceGroupCols * k, &mapId))
                mapId = -1;
            const int32_t mapRow = world->MapTemplateRow(mapId);
            if (mapRow < 0)
                continue;
            // Takes the lowest positive value among MapTemplate columns 13 to 15. A map with none,
            // or whose lowest is above level, is skipped. For example, values 10, 0 and 30 at
            // level 12 give lowest 10, and the map is listed.
            int32_t lowest = 0x7FFFFFFF;
            for (int32_t d = 0; d < 3; ++d) {
                int32_t v = 0;
                if (world->IntCell(ETeamTable::MapTemplate, mapRow, 13 + d, &v) && v > 0)
                    lowest = std::min(lowest, v);
            }
            if (lowest == 0x7FFFFFFF || lowest > level)
                continue;
            SClientTeamDest dest;
            dest.DestType = 0;
            dest.DestId = mapId;
            std::string name;
            world->TextCell(ETeamTable::MapTemplate, mapRow, 1, &name);
            CopyText(dest.DestDesc, name);
            CopyText(dest.DestGroup, group);
            // A map is marked recommended when level - lowest < 5. Level 12 with lowest 10 gives
            // 2, so 1; level 20 gives 10, so 0. The subtraction is done in 64 bits.
            dest.Recommanded = static_cast<int64_t>(level) - lowest < 5 ? 1 : 0;
            m_dests.push_back(dest);
        }
    }
    // Activity tasks come after the maps as type 1, each named from Task row id-1. A zero id ends
    // the list.
    for (int32_t taskId : world->ActivityTaskIds()) {
        if (taskId == 0)
            break;
        SClientTeamDest dest;
        dest.DestType = 1;
        dest.DestId = taskId;
        std::string name;
        world->TextCell(ETeamTable::Task, taskId - 1, 1, &name);
        CopyText(dest.DestDesc, name);
        m_dests.push_back(dest);
    }
    // A type 2 entry with id 19 is appended on every successful refresh, so the count is at least
    // 1 once the checks pass. Its text comes from TaskSeries row 18, and only when that row
    // exists.
    SClientTeamDest battle;
    battle.DestType = 2;
    battle.DestId = 19;
    if (world->RowCount(ETeamTable::TaskSeries) >= 19) {
        std::string name;
        world->TextCell(ETeamTable::TaskSeries, 18, 1, &name);
        CopyText(battle.DestDesc, name);
    }
    m_dests.push_back(battle);
    return static_cast<int32_t>(m_dests.size());
}

SClientTeamDest* SClientTeamMgr::GetTeamDestByIdx(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_dests.size())
        return nullptr;
    // The pointer stays valid only until the next RefreshTeamDestLs clears m_dests.
    return &*std::next(m_dests.begin(), index);
}

// m_desc is one shared buffer, overwritten by each call. It is returned empty for a missing world
// or an unknown map.
const char* SClientTeamMgr::DestDetailToDesc(int32_t type, int32_t id, int32_t difficulty)
{
    m_desc[0] = '\0';
    ITeamWorld* world = SGetTeamWorld();
    if (world == nullptr)
        return m_desc;
    std::string text;
    switch (type) {
    case 0: {
        const int32_t row = world->MapTemplateRow(id);
        if (row < 0)
            return m_desc;
        std::string name;
        world->TextCell(ETeamTable::MapTemplate, row, 1, &name);
        // The unsigned cast makes a negative difficulty large, so only 0, 1 and 2 get the level
        // suffix. For example, difficulty 1 gives "name(Lv1)", and anything else gives the bare
        // name.
        if (static_cast<uint32_t>(difficulty) < 3)
            SFormatChecked(m_desc, sizeof m_desc, "%s(Lv%d)", {name.c_str(), difficulty});
        else
            SFormatChecked(m_desc, sizeof m_desc, "%s", {name.c_str()});
        return m_desc;
    }
    case 1:
        // For type 1, id is a 1-based Task row. Type 2 is range-checked as a 1-based TaskSeries
        // row. Any other type leaves text empty, so an empty string is returned.
        world->TextCell(ETeamTable::Task, id - 1, 1, &text);
        break;
    case 2:
        if (id >= 1 && id <= world->RowCount(ETeamTable::TaskSeries))
            world->TextCell(ETeamTable::TaskSeries, id - 1, 1, &text);
        break;
    default:
        break;
    }
    CopyText(m_desc, text);
    return m_desc;
}

void SClientTeamMgr::RefreshRecommandInstance()
{
    if (!Exists())
        return;
    // Both results are reset before the world checks, so any early return leaves map 0 and level
    // 0.
    m_recMapId = 0;
    m_recLevel = 0;
    ITeamWorld* world = SGetTeamWorld();
    STeamMapFacts map;
    if (world == nullptr || !world->CurrentMap(&map))
        return;
    const int32_t level = AverageLevel != 0 ? AverageLevel : SGetMe()->GetLevel();
    // Counts Members when in a team, otherwise the player alone counts as 1.
    const int32_t members = SGetMe()->IsInTeam() != 0 ? static_cast<int32_t>(Members.size()) : 1;
    int64_t best = 0x7FFFFFFF;
    // Each trap choice is a 1-based row of InstanceChoice, read with the same column layout as in
    // RefreshTeamDestLs.
    for (int32_t choice : world->TrapInstanceChoices()) {
        int32_t n = 0;
        if (!world->IntCell(ETeamTable::InstanceChoice, choice - 1, 4, &n) || n <= 0)
            continue;
        for (int32_t k = 0; k < std::min(n, kChoiceGroupsMax); ++k) {
            int32_t mapId = -1;
            if (!world->IntCell(ETeamTable::InstanceChoice, choice - 1, 5 + kChoiceGroupCols * k, &mapId))
                continue;
            const int32_t mapRow = world->MapTemplateRow(mapId);
            if (mapRow < 0)
                continue;
            // For each difficulty d from 0 to 2, column 19+d gives the members needed and column
            // 13+d the lowest level. The pick is the map and difficulty whose low level is nearest
            // to, and not above, the level, with enough members. Because the test is strict <, the
            // first one found wins a tie. For example, at level 25 with 3 members, lows 10/20/30
            // and needs 1/3/5, d=1 wins with a difference of 5.
            for (int32_t d = 0; d < 3; ++d) {
                int32_t need = -1;
                int32_t low = -1;
                world->IntCell(ETeamTable::MapTemplate, mapRow, 19 + d, &need);
                world->IntCell(ETeamTable::MapTemplate, mapRow, 13 + d, &low);
                const int64_t diff = std::llabs(static_cast<int64_t>(low) - level);
                if (need <= members && low <= level && diff < best) {
                    m_recMapId = mapId;
                    m_recLevel = d;
                    best = diff;
                }
            }
        }
    }
}

int32_t SClientTeamMgr::BeginIterInstanceMapId()
{
    // BeginIterInstanceMapId gathers the current map's instance maps into m_instanceMaps and
    // returns the first id. NextIterInstanceMapId returns each later id in turn. Both return 0
    // once nothing is left or the map lookup failed, so 0 marks the end.
    m_instanceMaps.clear();
    m_instanceIt = m_instanceMaps.end();
    ITeamWorld* world = SGetTeamWorld();
    STeamMapFacts map;
    if (world == nullptr || !world->CurrentMap(&map))
        return 0;
    for (int32_t id : world->InstanceMapsOf(map.id))
        m_instanceMaps.insert(id);
    m_instanceIt = m_instanceMaps.begin();
    return NextIterInstanceMapId();
}

int32_t SClientTeamMgr::NextIterInstanceMapId()
{
    if (m_instanceIt == m_instanceMaps.end())
        return 0;
    return *m_instanceIt++;
}

// ---------------------------------------------------------------- result messages

int SClientTeamMgr::OnSearchRet(const uint8_t* data, uint32_t length)
{
    if (length < kSearchHeadBytes)
        return 0;
    // Byte 2 packs two values that are passed to the script: the low nibble first, then the high
    // nibble. For example, 0x35 gives a=5 and b=3.
    const int32_t a = data[2] & 0x0F;
    const int32_t b = data[2] >> 4;
    const uint32_t count = EntryCount(length, kSearchHeadBytes, kSearchEntryBytes, kTeamSearchRetMax);
    // The records live in m_searchRets, and Lua receives pointers to them. They stay valid only
    // until the next message of this kind refills the array.
    SClientTeamSearchRet* records = Refill(m_searchRets, count);
    SLeReader in(data + kSearchHeadBytes, length - kSearchHeadBytes);
    for (uint32_t i = 0; i < count; ++i) {
        SClientTeamSearchRet& r = records[i];
        r.DestType = in.I8();
        r.DestId = in.I32();
        r.DestLv = in.U8();
        in.FixedText(r.Desc, kTeamDescBytes);
        r.LvLimitLow = in.U8();
        r.LvLimitHigh = in.U8();
        r.MembTotal = in.U8();
        r.TeamId = in.U32();
        r.MembCurrent = in.U8();
    }
    RaiseRecords("OnSearchRet", {a, b}, InOrder(records, count), "SClientTeamSearchRet");
    return 1;
}

int SClientTeamMgr::OnSearchDetailRet(const uint8_t* data, uint32_t length)
{
    if (length < kDetailHeadBytes)
        return 0;
    // The last head byte, at offset 70, is passed to the script as the only integer argument.
    const int32_t c = data[70];
    const uint32_t count = EntryCount(length, kDetailHeadBytes, kDetailEntryBytes, kTeamDetailRetMax);
    SClientTeamSearchDetailRet* records = Refill(m_detailRets, count);
    SLeReader in(data + kDetailHeadBytes, length - kDetailHeadBytes);
    for (uint32_t i = 0; i < count; ++i) {
        SClientTeamSearchDetailRet& r = records[i];
        in.FixedText(r.MembName, kTeamMemberNameLen);
        r.Lv = in.U8();
        // One byte packs the profession in its high nibble and the member kind in its low nibble.
        // For example, 0x31 gives Prof 3 and kind 1, which is then compared with kTeamMemCaptain.
        const uint8_t profKind = in.U8();
        r.Prof = profKind >> 4;
        r.IsCaptain = (profKind & 0x0F) == kTeamMemCaptain ? 1 : 0;
    }
    RaiseRecords("OnSearchDetailRet", {c},
                 CaptainFirst<SClientTeamSearchDetailRet>(records, count, [](const SClientTeamSearchDetailRet& r) {
                     return r.IsCaptain != 0;
                 }),
                 "SClientTeamSearchDetailRet");
    return 1;
}

int SClientTeamMgr::OnSearchPlayerRet(const uint8_t* data, uint32_t length)
{
    if (length < kSearchHeadBytes)
        return 0;
    const int32_t a = data[2] & 0x0F;
    const int32_t b = data[2] >> 4;
    const uint32_t count = EntryCount(length, kSearchHeadBytes, kPlayerEntryBytes, kPlayerSearchRetMax);
    SClientPlayerSearchRet* records = Refill(m_playerRets, count);
    SLeReader in(data + kSearchHeadBytes, length - kSearchHeadBytes);
    for (uint32_t i = 0; i < count; ++i) {
        SClientPlayerSearchRet& r = records[i];
        // Each player entry is read in wire order: name, level, profession, social text, then id.
        in.FixedText(r.Name, kTeamMemberNameLen);
        r.Lv = in.U8();
        r.Prof = in.U8();
        in.FixedText(r.Social, kTeamMemberNameLen);
        r.Id = in.U32();
    }
    RaiseRecords("OnSearchPlayerRet", {a, b}, InOrder(records, count), "SClientPlayerSearchRet");
    return 1;
}

int SClientTeamMgr::OnSearchTeamMemInfo(const uint8_t* data, uint32_t length)
{
    if (length < kMemInfoHeadBytes)
        return 0;
    const uint32_t count = EntryCount(length, kMemInfoHeadBytes, kMemInfoEntryBytes, kTeamMemInfoRetMax);
    SClientTeamSearchMemInfoRet* records = Refill(m_memInfoRets, count);
    SLeReader in(data + kMemInfoHeadBytes, length - kMemInfoHeadBytes);
    for (uint32_t i = 0; i < count; ++i) {
        SClientTeamSearchMemInfoRet& r = records[i];
        r.PlayerID = in.U32();
        // Here the whole byte, not a nibble, is compared with kTeamMemCaptain.
        r.IsCaptain = in.U8() == kTeamMemCaptain ? 1 : 0;
    }
    RaiseRecords("OnSearchTeamMemInfo", {},
                 CaptainFirst<SClientTeamSearchMemInfoRet>(records, count, [](const SClientTeamSearchMemInfoRet& r) {
                     return r.IsCaptain != 0;
                 }),
                 "SClientTeamSearchMemInfoRet");
    return 1;
}

int SClientTeamMgr::OnSpcTeamSearchRet(const uint8_t* data, uint32_t length)
{
    if (length < kSearchHeadBytes)
        return 0;
    // Only the entries that the count names and the message holds.
    const uint32_t count = std::min<uint32_t>(data[2], (length - kSearchHeadBytes) / kSpcEntryBytes);
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    // With no Lua state, too little stack or no handler, the message still counts as handled (1).
    // Only a short message returns 0.
    if (L == nullptr || !lua_checkstack(L, 10))
        return 1;
    SScriptCall call(env, "OnTaskEvent", "OnSpcTeamSearchRet");
    if (!call.IsFound())
        return 1;
    SLeReader in(data + kSearchHeadBytes, length - kSearchHeadBytes);
    lua_newtable(L);
    for (uint32_t i = 0; i < count; ++i) {
        // Fields are read in wire order. Each entry becomes a table stored at integer key i+1,
        // with named fields.
        const uint32_t teamId = in.U32();
        char capName[kTeamMemberNameLen];
        in.FixedText(capName, kTeamMemberNameLen);
        char teamName[kTeamDescBytes];
        in.FixedText(teamName, kTeamDescBytes);
        const int32_t capLv = in.U8();
        const int32_t membCnt = in.U8();
        const uint32_t capFloor = in.U32();
        lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
        lua_newtable(L);
        // TeamId and CapFloor are pushed as Lua numbers rather than integers. The level and member
        // count go as integers.
        lua_pushnumber(L, static_cast<lua_Number>(teamId));
        lua_setfield(L, -2, "TeamId");
        lua_pushstring(L, capName);
        lua_setfield(L, -2, "CapName");
        lua_pushstring(L, teamName);
        lua_setfield(L, -2, "TeamName");
        lua_pushinteger(L, capLv);
        lua_setfield(L, -2, "CapLv");
        lua_pushinteger(L, membCnt);
        lua_setfield(L, -2, "MembCnt");
        lua_pushnumber(L, static_cast<lua_Number>(capFloor));
        lua_setfield(L, -2, "CapFloor");
        // lua_settable pops the key and the entry table, leaving the outer table on top for the
        // next entry and as the handler's single argument.
        lua_settable(L, -3);
    }
    call.Call();
    return 1;
}
