/*
 * Connects the client's skill logic to the server and to scripts. Outgoing requests are built in a
 * fixed-size SkillPacket, with little-endian fields after the message and sub-operation bytes.
 * Incoming skill messages enter through OnMessage, which picks a member handler by the first byte
 * and passes the data to the own avatar's skill list, the missile set or the talents port. The
 * query methods read the skill template, talent, talent-group and series config tables.
 * Description skills are built in a small ring of scratch SSkill objects owned by the manager.
 * Init must succeed, registering the manager as the Lua global "SkillMgr", before scripts can
 * reach it.
 */
#include "skill/skill_mgr.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "config/skill_tables.h"
#include "config/tab_config.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "platform/graphics/graphic.h"
#include "core/lua_event.h"
#include "skill/missile/missle.h"
#include "skill/missile/missle_cast.h"
#include "skill/skill.h"
#include "skill/skill_list_util.h"
#include "skill/skill_ports.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// The live manager. The constructor sets it, and the destructor clears it only while it still
// points at that instance; SGetSkillMgr returns it.
SSkillMgr* g_skillMgr = nullptr;

// The string-table id of each result code.
constexpr int32_t kResultStringIds[kSkillResultCount] = {0,   44,  14,   15,   16,   175,  17,   18,
                                                         19,  20,  21,   571,  1379, 3102, 1575, 2098,
                                                         2920, 2947, 2949, 2951, 2950, 2948};

// Values of the template's act-style column: IsLifeSkill accepts produce or make, while
// IsProduceSkill accepts make only.
constexpr int32_t kActStyleProduce = 2;
constexpr int32_t kActStyleMake = 3;
constexpr int32_t kActStyleRide = 4;
// The learn-type value that IsPraySkill matches.
constexpr int32_t kLearnPray = 3;
// The default-use types IsShortcutSkill accepts; kDefUseKeep alone also makes NeedPressCast true.
constexpr int32_t kDefUseNormal = 0;
constexpr int32_t kDefUseKeep = 19;
// A skill in any one of these categories counts for IsCreatureSkill.
constexpr int32_t kCreatureCategories[] = {11, 12, 13};

// A cell of the skill's template row; -1 without the row or the column.
int32_t SkillInt(uint32_t id, int32_t column) { return SGetSkillTemplateRow(id).GetInt(column); }
// Several queries check this first, so that a skill without a row gives their own default (0 or
// active status) rather than the -1 of SkillInt.
bool HasSkillRow(uint32_t id) { return SGetSkillTemplateRow(id).IsValid(); }

// Row id - 1 of a table addressed by id (talents, talent groups, series).
SCfgTableRow RowById(ILogicCfg* table, int64_t id) { return SCfgTableRowById(table, id); }

// The own avatar's skill list; null without the avatar.
SNpcSkillList* OwnSkills()
{
    SNpc* me = SGetMyNpc();
    return me != nullptr ? &me->m_skills : nullptr;
}

// One skill message: byte 0 16, byte 1 the sub-operation, the rest 0.
struct SkillPacket {
    uint8_t bytes[kClientMsgSkillLen] = {};
    explicit SkillPacket(uint8_t op)
    {
        bytes[0] = kClientMsgSkill;
        bytes[1] = op;
    }
    // Writes v at offset as four little-endian bytes; callers keep offset + 4 within
    // kClientMsgSkillLen.
    void I32(uint32_t offset, int32_t v) { StoreLe32(bytes + offset, static_cast<uint32_t>(v)); }
    // Always sends the full fixed length, however many fields were set, and returns what
    // SSendPacket returns.
    int Send() const { return SSendPacket(bytes, kClientMsgSkillLen); }
};

} // namespace

// ---------------------------------------------------------------- results

int32_t SSkillResultStringId(int32_t code)
{
    // Codes outside 0 to kSkillResultCount - 1 give id 0, as code 0 does; for example, code -1 or
    // kSkillResultCount both give 0.
    return code >= 0 && code < kSkillResultCount ? kResultStringIds[code] : 0;
}

// Shows the code's string as a system message with value 0 and returns nothing to the caller.
void SGetSkillResultString(int32_t code) { SSysMessageId(SSkillResultStringId(code), 0); }

// Passes the code to scripts as the only argument of the OnSkillEvent "CastFailed" event.
void SFireSkillCastFailed(int32_t code) { SRaiseLuaEvent("OnSkillEvent", "CastFailed", {code}); }

// ---------------------------------------------------------------- sending

int SReqCastSkill(uint32_t skillId, int32_t targetKind, int32_t targetValue, int32_t targetExtra, int32_t flag,
                  int32_t extraValue)
{
    SNpc* me = SGetMyNpc();
    if (me == nullptr || !HasSkillRow(skillId))
        return 0;
    SkillPacket p(kSkillOpCast);
    // The id goes out as 16 little-endian bits.
    StoreLe16(p.bytes + 2, static_cast<uint16_t>(skillId));
    p.I32(4, targetKind);
    // A cast at an object names it by its server id, not its pool slot.
    int32_t value = targetValue;
    if (targetKind == -1) {
        SNpc* target = SGetNpc(targetValue);
        // A slot with no NPC sends object id 0 instead of refusing the request.
        value = target != nullptr ? static_cast<int32_t>(target->m_nId) : 0;
    }
    p.I32(8, value);
    p.I32(12, targetExtra);
    p.I32(16, me->m_pos.x);
    p.I32(20, me->m_pos.y);
    p.I32(24, me->m_pos.z);
    p.I32(28, extraValue);
    // Only the low byte of flag is sent.
    p.bytes[32] = static_cast<uint8_t>(flag);
    return p.Send();
}

// Sends the heading and the two values at offsets 4, 8 and 12; unlike the other senders it needs
// no own avatar.
int SReqSkillOp2(int32_t heading, int32_t first, int32_t second)
{
    SkillPacket p(kSkillOpHeading);
    p.I32(4, heading);
    p.I32(8, first);
    p.I32(12, second);
    return p.Send();
}

// Only the message byte and the sub-operation byte are set.
int SReqCancelSkill() { return SkillPacket(kSkillOpCancel).Send(); }

// Same fields as SReqSkillOp2, followed by the avatar's position at 16 to 24; returns 0 without an
// avatar.
int SReqSkillOp4(int32_t heading, int32_t first, int32_t second)
{
    SNpc* me = SGetMyNpc();
    if (me == nullptr)
        return 0;
    SkillPacket p(kSkillOpHeadingMoving);
    p.I32(4, heading);
    p.I32(8, first);
    p.I32(12, second);
    p.I32(16, me->m_pos.x);
    p.I32(20, me->m_pos.y);
    p.I32(24, me->m_pos.z);
    return p.Send();
}

// The two values go at 16 and 20, leaving 4 to 12 zero; returns 0 without an avatar.
int SReqSkillOp5(int32_t first, int32_t second)
{
    if (SGetMyNpc() == nullptr)
        return 0;
    SkillPacket p(kSkillOpPair);
    p.I32(16, first);
    p.I32(20, second);
    return p.Send();
}

// ---------------------------------------------------------------- module

SSkillMgr::SSkillMgr() : m_scratch(std::make_unique<SSkill[]>(kScratchCount)) { g_skillMgr = this; }

// A manager built after this one keeps its registration when this one is destroyed.
SSkillMgr::~SSkillMgr()
{
    if (g_skillMgr == this)
        g_skillMgr = nullptr;
}

SSkillMgr* SGetSkillMgr() { return g_skillMgr; }

// Factory for the module container; the constructor it calls registers the new manager globally.
std::unique_ptr<IClientLogicModule> SMakeSkillMgr() { return std::make_unique<SSkillMgr>(); }

// Fails without a client core, without its script environment, or when the Lua global cannot be
// set. On success the scratch ring restarts at slot 0.
bool SSkillMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("SkillMgr", this, "SSkillMgr"))
        return false;
    m_scratchIndex = 0;
    return true;
}

// Returns 0 for null, empty or out-of-range messages, and otherwise the handler's own result. For
// example, byte 89 minus kMsgSkillFirst indexes entry 3, OnCoolDown.
int SSkillMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    using Handler = int (SSkillMgr::*)(const uint8_t*, uint32_t);
    // 86 .. 98 in order; 90 to 96 belong to the missiles.
    static constexpr Handler kHandlers[] = {
        &SSkillMgr::OnSkillList,      &SSkillMgr::OnCastResult, &SSkillMgr::OnSkillWords,
        &SSkillMgr::OnCoolDown,       &SSkillMgr::OnMissleMsg,  &SSkillMgr::OnMissleCast,
        &SSkillMgr::OnMissleMsg,      &SSkillMgr::OnMissleMsg,  &SSkillMgr::OnMissleMsg,
        &SSkillMgr::OnMissleMsg,      &SSkillMgr::OnMissleMsg,  &SSkillMgr::OnTalents,
        &SSkillMgr::OnSkillPoints,
    };
    // Keeps one table entry per message id, so the index computed below cannot run past the table.
    static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kMsgSkillLast - kMsgSkillFirst + 1);
    if (data == nullptr || length == 0 || data[0] < kMsgSkillFirst || data[0] > kMsgSkillLast)
        return 0;
    return (this->*kHandlers[data[0] - kMsgSkillFirst])(data, length);
}

// 86: whole 9-byte records only; a message cut inside a record is refused
// whole, as one too short for the skill points.
int SSkillMgr::OnSkillList(const uint8_t* data, uint32_t length)
{
    // For example, the head plus 18 bytes is two records and passes, while the head plus 17 is
    // refused.
    if (length < kSkillListHeadLen || (length - kSkillListHeadLen) % kSkillListRecordLen != 0)
        return 0;
    // Counts as handled (1) even when there is no own avatar to apply it to.
    if (SNpcSkillList* list = OwnSkills())
        list->OnSkillListMsg(data, length);
    return 1;
}

// 87: an NPC's cast was accepted or refused.
int SSkillMgr::OnCastResult(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    const uint32_t npcId = in.U32();
    const uint8_t accepted = in.U8();
    const int32_t code = in.U8();
    // A message too short for the id, flag and code leaves the reader not Ok and is refused.
    if (!in.Ok())
        return 0;
    const SNpcSet* set = SGetNpcSet();
    SNpc* npc = set != nullptr ? set->FindNpcByID(npcId) : nullptr;
    // A success code, or an NPC that is not in the set, needs nothing further but still counts as
    // handled.
    if (npc == nullptr || code == kSkillResultSucess)
        return 1;
    // An accepted cast with a failing code marks the NPC's action. A refused cast by the player in
    // slot 0 clears the control's skill follow time.
    if (accepted != 0) {
        npc->m_action.MarkSkillCast(0);
    } else if (npc->m_nPlayerSlot == 0) {
        // The own cast the control follows was refused.
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->skillFollowTime = 0;
    }
    // The common-failure code is applied silently; any other code shows its string and raises
    // CastFailed to scripts.
    if (code != kSkillResultCommonFailed) {
        SGetSkillResultString(code);
        SFireSkillCastFailed(code);
    }
    return 1;
}

// 88: words of one skill of the own avatar. Every record is read before
// any is applied; a trailing part of a record is not one.
int SSkillMgr::OnSkillWords(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    // The id is read as signed 16 bits and widened, so 0xFFFF becomes 0xFFFFFFFF.
    const uint32_t skillId = static_cast<uint32_t>(static_cast<int32_t>(in.I16()));
    if (!in.Ok())
        return 0;
    struct Word {
        uint8_t index;
        int32_t value;
    };
    std::vector<Word> words;
    words.reserve(in.Remaining() / kSkillWordsRecordLen);
    // Each record is a 1-byte index followed by a 4-byte value.
    while (in.Remaining() >= kSkillWordsRecordLen) {
        const uint8_t index = in.U8();
        const int32_t value = in.I32();
        words.push_back({index, value});
    }
    SNpcSkillList* list = OwnSkills();
    SSkill* skill = list != nullptr ? list->FindSkill(skillId) : nullptr;
    // A skill the own list does not have still counts as handled.
    if (skill == nullptr)
        return 1;
    // ownSlot gates every act-style change and script event below, and ownPlayer further gates the
    // add and remove events.
    const bool ownSlot = list->owner == SGetOwnPlayerSlot();
    const SNpc* owner = SGetNpc(list->owner);
    const bool ownPlayer = owner != nullptr && owner->m_nPlayerSlot == 0;
    for (const Word& w : words) {
        // A script told of the record before may have removed the skill.
        skill = list->FindSkill(skillId);
        if (skill == nullptr)
            break;
        // Out-of-range indexes are skipped without ending the loop.
        if (w.index >= kSkillWordCount)
            continue;
        if (skill->m_words[w.index] != w.value)
            skill->m_words[w.index] = w.value;
        if (!ownSlot)
            continue;
        const auto id = static_cast<uint32_t>(skill->GetSkillId());
        switch (w.index) {
        case kSkillWordStatus:
            // A usable status adds the skill's act style, and any other status removes it.
            if (w.value == kSkillStatusUsable) {
                list->OnActStyleAdded(skill);
                if (ownPlayer)
                    SFireSkillAdded(skill);
            } else {
                list->OnActStyleRemoved(skill);
                if (ownPlayer)
                    SRaiseLuaEvent("OnSkillEvent", "RmvSkill", {id});
            }
            break;
        case kSkillWordEnhanceMask:
            SRaiseLuaEvent("OnSkillEvent", "EnhanceStateChged", {id});
            break;
        case kSkillWordProficiency:
            SRaiseLuaEvent("OnSkillEvent", "ProfecyChged", {id});
            break;
        case kSkillWordExtraLevel:
            SRaiseLuaEvent("OnSkillEvent", "OnExtraLevelChg", {id});
            break;
        default:
            break;
        }
    }
    return 1;
}

// 89: at least the 8 bytes of one cooldown record.
int SSkillMgr::OnCoolDown(const uint8_t* data, uint32_t length)
{
    // Only the length is checked here; the list reads the record itself.
    if (length < kSkillCoolDownLen)
        return 0;
    if (SNpcSkillList* list = OwnSkills())
        list->OnCoolDownMsg(data);
    return 1;
}

// 98: the skill points.
int SSkillMgr::OnSkillPoints(const uint8_t* data, uint32_t length)
{
    if (length < kSkillPointsLen)
        return 0;
    if (SNpcSkillList* list = OwnSkills())
        list->OnSkillPointMsg(data);
    return 1;
}

// 90, 92 to 96: the missile module reads them.
int SSkillMgr::OnMissleMsg(const uint8_t* data, uint32_t length)
{
    SMissleSet* missles = SGetMissleSet();
    // Returns 0, not handled, when there is no missile set.
    return missles != nullptr ? missles->OnSkillMsg(data, length) : 0;
}

// 91: a missile casts its sub-skill.
int SSkillMgr::OnMissleCast(const uint8_t* data, uint32_t length) { return SOnMissleCastMsg(data, length); }

// 97: the talents, a module of their own.
int SSkillMgr::OnTalents(const uint8_t* data, uint32_t length)
{
    // Talent messages that arrive before a player exists in slot 0 are dropped but reported as
    // handled.
    if (SGetPlayerInSlot(0) == nullptr)
        return 1;
    if (ISkillTalentsPort* talents = SGetSkillTalentsPort()) {
        talents->OnTalentMsg(data, length);
        return 1;
    }
    // A flag that lives across calls, one per call site, handed to the reporter.
    static bool reported = false;
    SReportPortAbsent("talents", &reported);
    return 1;
}

// ---------------------------------------------------------------- queries

SSkill* SSkillMgr::GetDescSkill(uint32_t id)
{
    // Returns a scratch skill freshly set to the id with usable status. The ring has kScratchCount
    // slots, so a returned pointer is overwritten after that many further calls.
    if (!HasSkillRow(id))
        return nullptr;
    SSkill* skill = &m_scratch[m_scratchIndex];
    skill->Init(static_cast<int32_t>(id), kSkillStatusUsable);
    m_scratchIndex = (m_scratchIndex + 1) % kScratchCount;
    return skill;
}

// Maps each id to the level-1 skill id in its level-table row and is true only when both ids map
// to the same indexed id. Unindexed ids map to themselves and fail the final check, so even two
// equal unindexed ids compare false.
bool SSkillMgr::IsSameSubSkill(uint32_t a, uint32_t b) const
{
    const SSkillLvInfoSet* levels = SGetSkillLvInfoSet();
    auto first = [levels](uint32_t id) -> int64_t {
        if (levels == nullptr || !SIsIndexedSkillId(id))
            return id;
        const int32_t row = levels->GetRowOfSkill(id);
        return row < 0 ? int64_t{id} : SCfgGetInt(SSkillLevelIdColumn(1), const_cast<SSkillLvInfoSet*>(levels), row);
    };
    const int64_t x = first(a);
    const int64_t y = first(b);
    return SIsIndexedSkillId(x) && x == y;
}

// Rewrites hit `index` of the figure's action. second and first are scaled by 2/3 and rounded into
// bytes 0 and 4, and value goes into the 16-bit field at 550. For example, second 30.0 gives 30 *
// 2 / 3 + 0.5 = 20.5, stored as 20. Graphics get the unscaled values, and the call is echoed into
// chat. Returns 0 for an unknown action or an out-of-range index.
int SSkillMgr::ModifySkillDmgParam(const char* figure, const char* action, int32_t index, int32_t value,
                                   double first, double second)
{
    const SNpcMotion* found = SFindAniEntryByNames(SGetMotionTable(), figure, action);
    if (found == nullptr || index < 0 || static_cast<size_t>(index) >= found->hits.size())
        return 0;
    // The motion table is the client's own copy: tuning it is what this
    // developer tool is for.
    SNpcMotionHit& hit = const_cast<SNpcMotion*>(found)->hits[static_cast<size_t>(index)];
    StoreLe32(hit.bytes.data(), static_cast<uint32_t>(static_cast<int32_t>(second * 2 / 3 + 0.5)));
    StoreLe32(hit.bytes.data() + 4, static_cast<uint32_t>(static_cast<int32_t>(first * 2 / 3 + 0.5)));
    StoreLe16(hit.bytes.data() + 550, static_cast<uint16_t>(value));
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetMotionHitParam(figure != nullptr ? figure : "", action != nullptr ? action : "", index, second,
                                   first);
    char line[512];
    // snprintf cuts the line at 511 characters when the names are long.
    std::snprintf(line, sizeof line, "SkillMgr:ModifySkillDmgParam('%s','%s',%d,%d,%f,%f)", figure != nullptr ? figure : "",
                  action != nullptr ? action : "", index, value, first, second);
    if (ISkillChatPort* chat = SGetSkillChatPort()) {
        chat->ReqChatInRoom(line, 1);
    } else {
        static bool reported = false;
        SReportPortAbsent("chat", &reported);
    }
    return 1;
}

// Builds a scratch description skill, copies the state of the own skill in the same sub-skill if
// one exists, then forces the given level.
SSkill* SSkillMgr::GetClientDsplySkill(uint32_t id, int32_t level)
{
    SSkill* skill = GetDescSkill(id);
    if (skill == nullptr)
        return nullptr;
    if (SNpcSkillList* list = OwnSkills())
        if (const SSkill* own = list->FindSameSubSkill(id))
            SSkill::CopyState(own, skill);
    skill->m_nLevel = level;
    return skill;
}

// Removing the extra-level word leaves the level without its bonus.
SSkill* SSkillMgr::GetClientDsplyOrgLvSkill(uint32_t id, int32_t level)
{
    SSkill* skill = GetClientDsplySkill(id, level);
    if (skill != nullptr)
        skill->AddExtraLevel(-skill->m_words[kSkillWordExtraLevel]);
    return skill;
}

// The own skill's base level, or 1 when there is no own avatar or no matching skill.
int32_t SSkillMgr::GetClientDsplySkillOrgLv(uint32_t id) const
{
    SNpcSkillList* list = OwnSkills();
    const SSkill* own = list != nullptr ? list->FindSameSubSkill(id) : nullptr;
    return own != nullptr ? own->m_nLevel : 1;
}

// Base level plus the extra-level word; for example, level 5 with extra 2 gives 7, and with no
// matching own skill the result is 1.
int32_t SSkillMgr::GetClientDsplySkillLv(uint32_t id) const
{
    SNpcSkillList* list = OwnSkills();
    const SSkill* own = list != nullptr ? list->FindSameSubSkill(id) : nullptr;
    return own != nullptr ? own->m_nLevel + own->m_words[kSkillWordExtraLevel] : 1;
}

// Both this and the next getter read named values from the player common-variable config.
int32_t SSkillMgr::GetExTalentGainLv() const { return SkillPlayerCfgInt(kPlayerCommonVar, "player_talent_gainscdgroup_lv"); }

int32_t SSkillMgr::GetEnableTalentStyleCost() const
{
    return SkillPlayerCfgInt(kPlayerCommonVar, "player_talent_gainextratalent_money");
}

// Each talent-group getter reads one string column of the group's row in the table addressed by
// id.
const char* SSkillMgr::GetTalentGroupName(int32_t group) const
{
    return RowById(SGetTalentGroupTable(), group).GetStr(kTalentGroupNameColumn);
}
const char* SSkillMgr::GetTalentGroupIcon(int32_t group) const
{
    return RowById(SGetTalentGroupTable(), group).GetStr(kTalentGroupIcon);
}
const char* SSkillMgr::GetTalentGroupCateIcon(int32_t group) const
{
    return RowById(SGetTalentGroupTable(), group).GetStr(kTalentGroupMainIcon);
}
const char* SSkillMgr::GetTalentGroupDesc(int32_t group) const
{
    return RowById(SGetTalentGroupTable(), group).GetStr(kTalentGroupDesc);
}
const char* SSkillMgr::GetTalentGroupTips(int32_t group) const
{
    return RowById(SGetTalentGroupTable(), group).GetStr(kTalentGroupTips);
}

// n runs from 0 to kTalentGroupSkillCount - 1 over consecutive columns; outside that range the
// result is 0.
int32_t SSkillMgr::GetTalentSpecialSkillId(int32_t group, int32_t n) const
{
    if (n < 0 || n >= kTalentGroupSkillCount)
        return 0;
    return RowById(SGetTalentGroupTable(), group).GetInt(kTalentGroupSkillId0 + n);
}

const char* SSkillMgr::GetTalentName(int32_t talent) const
{
    return RowById(SGetTalentTable(), talent).GetStr(kTalentNameColumn);
}
const char* SSkillMgr::GetTalentIcon(int32_t talent) const
{
    return RowById(SGetTalentTable(), talent).GetStr(kTalentIcon);
}
const char* SSkillMgr::GetTalentIntro(int32_t talent) const
{
    return RowById(SGetTalentTable(), talent).GetStr(kTalentDesc);
}

// n counts from 1, and detail n sits in column 3n + 16, so n 2 reads column 22. Out of range gives
// an empty string.
const char* SSkillMgr::GetTalentDesc(int32_t talent, int32_t n) const
{
    if (n < 1 || n > kTalentDetailCount)
        return "";
    return RowById(SGetTalentTable(), talent).GetStr(3 * n + 16);
}

int32_t SSkillMgr::GetTalentMaxP(int32_t talent) const
{
    return RowById(SGetTalentTable(), talent).GetInt(kTalentLvMax);
}

// Cell values below 1 are returned as 0.
int32_t SSkillMgr::GetTalentCondSkillId(int32_t talent) const
{
    const int32_t skill = RowById(SGetTalentTable(), talent).GetInt(kTalentCondSkill);
    return skill < 1 ? 0 : skill;
}

int32_t SSkillMgr::GetTalentCondGroupP(int32_t talent) const
{
    return RowById(SGetTalentTable(), talent).GetInt(kTalentGroupCond);
}

// Condition n takes a pair of columns, id then count, from kTalentCondId0 + 2n. For example, n 1
// reads column kTalentCondId0 + 2 here and + 3 in the count getter. Out of range gives -1.
int32_t SSkillMgr::GetTalentRltCondId(int32_t talent, int32_t n) const
{
    if (n < 0 || n >= kTalentCondCount)
        return -1;
    return RowById(SGetTalentTable(), talent).GetInt(kTalentCondId0 + 2 * n);
}

int32_t SSkillMgr::GetTalentRltCondCnt(int32_t talent, int32_t n) const
{
    if (n < 0 || n >= kTalentCondCount)
        return -1;
    return RowById(SGetTalentTable(), talent).GetInt(kTalentCondId0 + 2 * n + 1);
}

bool SSkillMgr::IsLifeSkill(uint32_t id) const
{
    const int32_t style = SkillInt(id, kSkillAttrActStyle);
    return style == kActStyleProduce || style == kActStyleMake;
}

bool SSkillMgr::IsProduceSkill(uint32_t id) const { return SkillInt(id, kSkillAttrActStyle) == kActStyleMake; }

// Prices learning on a scratch skill set to level 0 by calling the given SSkill cost member for
// level 1; returns 0 when the skill has no template row.
int32_t SSkillMgr::LearnCost(uint32_t id, int32_t (SSkill::*cost)(int32_t) const)
{
    SSkill* skill = GetDescSkill(id);
    if (skill == nullptr)
        return 0;
    // Learning is the step from level 0 to level 1.
    skill->m_nLevel = 0;
    return (skill->*cost)(1);
}

int32_t SSkillMgr::GetSkillLearnExp(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpCostExpOnetime); }
int32_t SSkillMgr::GetSkillLearnMoney(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpCostMoney); }
int32_t SSkillMgr::GetSkillLearnLv(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpReqOnetime); }
int32_t SSkillMgr::GetSkillLearnProfeciency(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpCostProfeciency); }
int32_t SSkillMgr::GetLearnContribute(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpCostContributeOnetime); }
int32_t SSkillMgr::GetLearnLeagueRes(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpLeagueResOnetime); }
int32_t SSkillMgr::GetLearnEnergy(uint32_t id) { return LearnCost(id, &SSkill::GetLvUpCostEnergyOnetime); }

// Without a row the status is active; with a row, the init-usable column chooses usable or active.
int32_t SSkillMgr::GetSkillInitStatus(uint32_t id) const
{
    if (!HasSkillRow(id))
        return kSkillStatusActive;
    return SkillInt(id, kSkillAttrInitUsable) != 0 ? kSkillStatusUsable : kSkillStatusActive;
}

int32_t SSkillMgr::GetLearnOriginalMax(uint32_t id) const
{
    return HasSkillRow(id) ? SkillInt(id, kSkillAttrOriginalLvMax) : 0;
}

// Checks the three category columns of the template row, starting at kSkillAttrCategory0.
bool SSkillMgr::IsCate(uint32_t id, int32_t category) const
{
    const SCfgRowRef row = SGetSkillTemplateRow(id);
    if (!row.IsValid())
        return false;
    for (int32_t n = 0; n < 3; ++n)
        if (row.GetInt(kSkillAttrCategory0 + n) == category)
            return true;
    return false;
}

bool SSkillMgr::IsCreatureSkill(uint32_t id) const
{
    for (int32_t category : kCreatureCategories)
        if (IsCate(id, category))
            return true;
    return false;
}

int32_t SSkillMgr::GetSkillLearnType(uint32_t id) const
{
    return HasSkillRow(id) ? SkillInt(id, kSkillAttrLearnType) : 0;
}

bool SSkillMgr::MatchLearnSkill(uint32_t id, int32_t type) const { return GetSkillLearnType(id) == type; }

int32_t SSkillMgr::GetMainSeriesLearnType(int32_t series) const
{
    return RowById(SGetMainSeriesRelationSet(), series).GetInt(kMainSeriesLearnType);
}

bool SSkillMgr::MatchLearnSeries(int32_t series, int32_t type) const
{
    return GetMainSeriesLearnType(series) == type;
}

// True only for a row with no positive parent skill group and a default use of normal or keep.
bool SSkillMgr::IsShortcutSkill(uint32_t id) const
{
    const SCfgRowRef row = SGetSkillTemplateRow(id);
    if (!row.IsValid() || row.GetInt(kSkillAttrParentSkillGroup) > 0)
        return false;
    const int32_t use = row.GetInt(kSkillAttrDefUseType);
    return use == kDefUseNormal || use == kDefUseKeep;
}

bool SSkillMgr::NeedPressCast(uint32_t id) const { return SkillInt(id, kSkillAttrDefUseType) == kDefUseKeep; }

// n is passed straight to the level runtime config as the row index.
int32_t SSkillMgr::GetSkillUplimitEnhanceExp(int32_t n) const
{
    return SCfgGetInt(kSkillLvMaxEnhance, SGetSkillLvRtCfg(), n);
}

bool SSkillMgr::IsPraySkill(uint32_t id) { return SkillInt(id, kSkillAttrLearnType) == kLearnPray; }

// The largest group condition over the talent and every talent reachable through its condition
// ids, each talent's ids read until the first 0. For example, if A names B and B names A, each is
// visited once and the larger of their two values is returned.
int32_t SSkillMgr::GetTalentMaxGroupCond(int32_t talent)
{
    ILogicCfg* table = SGetTalentTable();
    // Each talent is visited once, by an explicit stack: the table may name
    // talents in a cycle or in a chain as long as the table.
    std::set<int32_t> visited{talent};
    std::vector<int32_t> pending{talent};
    int32_t best = RowById(table, talent).GetInt(kTalentGroupCond);
    while (!pending.empty()) {
        const SCfgTableRow row = RowById(table, pending.back());
        pending.pop_back();
        best = std::max(best, row.GetInt(kTalentGroupCond));
        for (int32_t n = 0; n < kTalentCondCount; ++n) {
            const int32_t next = row.GetInt(kTalentCondId0 + 2 * n);
            if (next == 0)
                break;
            if (visited.insert(next).second)
                pending.push_back(next);
        }
    }
    return best;
}
