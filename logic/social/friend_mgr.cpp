/*
 * Makes the friend list a client module: Init binds the manager to the script global FrdMgr,
 * OnMessage routes server messages by their second byte, and each successful change raises a named
 * script event under OnFriendEvent. Requests to the server run the matching local check first; a
 * failing code becomes a system message through the error-string table, and nothing is sent. List
 * and add messages arrive as fixed-size entries applied through CreateGroup and AddFriend, while
 * state messages rewrite known records in place. SGetFriendMgr reaches the last manager
 * constructed, and optional hooks carry friend notices and the marriage movie out of the module.
 */
#include "social/friend_mgr.h"

#include <cstring>

#include "base/le_reader.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/treasure_bowl.h"
#include "social/sys_message.h"
#include "world/ports.h"

namespace {

SClientFriendMgr* g_friendMgr = nullptr;
SFriendMgrHooks g_hooks;

constexpr const char* kEvents = "OnFriendEvent";

// Indexed by error code 0 to 33; SFrdErrorStringId reads it.
constexpr int32_t kErrorStrings[34] = {27,   44,   54,   55,   56,   57,   58,   59,   60,   61,   62,   63,
                                       64,   29,   331,  339,  344,  347,  348,  706,  1153, 1395, 1396, 1397,
                                       2188, 2582, 2583, 2584, 2809, 3008, 69,   70,   71,   0};

// A named request of texts and unsigned values in the order given; a value
// after a text that did not fit is left out.
struct Request {
    // ok turns false when Begin fails or any put fails, and every later put is then skipped.
    explicit Request(const char* name) { ok = msg.Begin(name) != 0; }
    Request& S(const char* text)
    {
        if (ok)
            ok = msg.Args().PutString(text != nullptr ? text : "") != 0;
        return *this;
    }
    Request& U(uint32_t value)
    {
        if (ok)
            ok = msg.Args().PutUInt(value) != 0;
        return *this;
    }
    void Send() { msg.Send(); }

    SRpcMsg msg;
    bool ok = false;
};

const SPlayer* Me() { return SGetMe(); }

// False without a local player or a name; otherwise an exact byte comparison with the player's
// name.
bool IsOwnName(const char* name)
{
    const SPlayer* me = Me();
    return me != nullptr && name != nullptr && std::strcmp(name, me->GetName()) == 0;
}

// One friend entry of 34 bytes: the name and group id to *name / *group.
void ReadEntry(SLeReader& in, char (&name)[kFrdNameBytes], uint32_t& group, SFriendRtInfo& state)
{
    in.FixedText(name, kFrdNameBytes);
    group = in.U32();
    const uint8_t onlineProf = in.U8();
    // Reset first, so the fields the entry does not carry (IntimityVal, IsBusy, IsContacter) stay
    // 0.
    state = SFriendRtInfo{};
    // One byte packs two values: 0x13 gives Online 1 and Prof 3.
    state.Online = onlineProf >> 4;
    state.Prof = onlineProf & 0x0F;
    state.Level = in.U8();
    state.MapTeamplateId = in.U32();
    state.AppellationId = in.U8();
    state.AppendRelation = in.U32();
    state.TBowlCnt = in.U16();
}

SLuaUserArg StateArg(SFriendRtInfo* state) { return SLuaUserArg{state, "SFriendRtInfo"}; }

} // namespace

int32_t SFrdErrorStringId(int32_t code)
{
    // Negative codes wrap to large unsigned values and fall past 33: -1 becomes 4294967295 and
    // maps to 0.
    const uint32_t k = static_cast<uint32_t>(code);
    return k <= 33 ? kErrorStrings[k] : 0;
}

void SSetFriendMgrHooks(const SFriendMgrHooks& hooks) { g_hooks = hooks; }
const SFriendMgrHooks& SGetFriendMgrHooks() { return g_hooks; }

// The newest manager becomes the global one; the destructor clears it only if it is still this
// one.
SClientFriendMgr::SClientFriendMgr() { g_friendMgr = this; }

SClientFriendMgr::~SClientFriendMgr()
{
    if (g_friendMgr == this)
        g_friendMgr = nullptr;
}

SClientFriendMgr* SGetFriendMgr() { return g_friendMgr; }

std::unique_ptr<IClientLogicModule> SMakeFriendMgr() { return std::make_unique<SClientFriendMgr>(); }

bool SClientFriendMgr::Init()
{
    SClientCore* core = SGetClientCore();
    // Without a core or a script environment, or if binding FrdMgr fails, the module does not
    // start.
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("FrdMgr", this, "SClientFriendMgr"))
        return false;
    m_feel[0] = '\0';
    m_prevent = 0;
    return true;
}

// Shutdown keeps m_prevent and Reset keeps the feel text; both keep the group counter, which Clear
// leaves alone.
void SClientFriendMgr::Shutdown()
{
    Clear();
    m_feel[0] = '\0';
}

void SClientFriendMgr::Reset()
{
    Clear();
    m_prevent = 0;
}

int SClientFriendMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // The message type is byte 1, so fewer than two bytes cannot be routed; unknown types answer
    // 0.
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case 0:
        return OnFriendList(data, length);
    case 1:
        return OnFriendAdd(data, length);
    case 2:
        return OnFriendState(data, length);
    case 3:
    case 4:
        // The local player's treasure bowl: its log and its name list.
        return STBowlOnMessage(data, length) ? 1 : 0;
    case 5:
        return OnMarriageMovie(data, length);
    default:
        return 0;
    }
}

bool SClientFriendMgr::Passed(int32_t code)
{
    // A success code shows nothing; any other code is shown as its system message.
    if (code == kFrdOk)
        return true;
    SSysMessageId(SFrdErrorStringId(code), 0);
    return false;
}

// ---------------------------------------------------------------- overrides

int32_t SClientFriendMgr::DeleteGroup(uint32_t id)
{
    const int32_t code = SPlayerFriends::DeleteGroup(id);
    if (code == kFrdOk)
        SRaiseLuaEvent(kEvents, "OnGroupDeled", {id});
    return code;
}

int32_t SClientFriendMgr::CanAddFriend(const char* name, uint32_t groupId)
{
    // Base checks come before the own-name test, so adding yourself to a full default group
    // answers 28. Because AddFriend calls this virtually, server entries are also refused without
    // a local player or for the own name.
    if (Me() == nullptr)
        return kFrdFailed;
    const int32_t code = SPlayerFriends::CanAddFriend(name, groupId);
    if (code != kFrdOk)
        return code;
    return IsOwnName(name) ? kFrdFailed : kFrdOk;
}

int32_t SClientFriendMgr::MoveFriend(const char* name, uint32_t groupId)
{
    // AddFriend reaches this for a known friend too, so such an add raises OnFriendChgGroup.
    const int32_t code = SPlayerFriends::MoveFriend(name, groupId);
    if (code == kFrdOk)
        SRaiseLuaEvent(kEvents, "OnFriendChgGroup", {name, groupId});
    return code;
}

int32_t SClientFriendMgr::RenameGroup(uint32_t id, const char* name)
{
    const int32_t code = SPlayerFriends::RenameGroup(id, name);
    if (code == kFrdOk)
        SRaiseLuaEvent(kEvents, "OnGroupRenamed", {id, name});
    return code;
}

int32_t SClientFriendMgr::RemoveFriend(const char* name)
{
    const SFriendRecord* record = FindFriendByName(name);
    if (record == nullptr)
        return kFrdNotAdded;
    // Read before removal, since the record is gone afterwards.
    const uint32_t groupId = record->groupId;
    // The name may point into the record's own key: keep a copy for the event.
    const std::string kept(name);
    const int32_t code = SPlayerFriends::RemoveFriend(kept.c_str());
    if (code == kFrdOk)
        SRaiseLuaEvent(kEvents, "OnFriendRmved", {groupId, kept.c_str()});
    return code;
}

// ---------------------------------------------------------------- scripts

int32_t SClientFriendMgr::CreateGroup(uint32_t id, const char* name)
{
    // The event names the group by the id it got: a group created without
    // one gets the counter's id, and an event carrying 0 would name a group
    // the scripts can neither find, rename nor delete.
    uint32_t used = 0;
    const int32_t code = SPlayerFriends::CreateGroup(name, &used, id);
    if (code == kFrdOk && name != nullptr)
        SRaiseLuaEvent(kEvents, "OnGroupAdded", {used, name});
    return code;
}

int32_t SClientFriendMgr::HaveFrdInGroup(const char* name, uint32_t groupId) const
{
    const SFriendRecord* record = FindFriendByName(name);
    if (record == nullptr)
        return 0;
    if (record->groupId == groupId)
        return 1;
    // A default-group friend with IsContacter set also counts as a member of group 3: asking for
    // group 3 then answers 1.
    return groupId == kFrdGroupContact && record->groupId == kFrdGroupDefault && record->IsContacter != 0 ? 1 : 0;
}

int32_t SClientFriendMgr::IsAppendRelation(const char* name, uint32_t bits) const
{
    if (SFrdNameEmpty(name))
        return 0;
    const SFriendRecord* record = FindFriendByName(name);
    // Any shared bit counts: AppendRelation 2 with bits 3 answers 1.
    return record != nullptr && (record->AppendRelation & bits) != 0 ? 1 : 0;
}

void SClientFriendMgr::OnReqAddFrd(const char* name)
{
    if (name != nullptr)
        SRaiseLuaEvent(kEvents, "OnReqAddFrd", {name});
}

void SClientFriendMgr::OnReqSummon(const char* name, uint32_t id) { SRaiseLuaEvent(kEvents, "OnReqSummon", {name, id}); }

void SClientFriendMgr::OnReqImtAction(const char* name, uint32_t id)
{
    SRaiseLuaEvent(kEvents, "OnReqImtAction", {name, id});
}

void SClientFriendMgr::OnSetPrevent(uint32_t value)
{
    // Set from the server's confirmation; SetPreventUnFamiliar compares against it and sends
    // nothing for an unchanged value.
    m_prevent = value;
    SRaiseLuaEvent(kEvents, "OnSetPreventSuc", {value});
}

void SClientFriendMgr::SetFeel(const char* text)
{
    if (text == nullptr)
        return;
    // Cut to kFrdFeelBytes - 1 bytes and terminated; the stored copy is what the server receives.
    const size_t n = strnlen(text, kFrdFeelBytes - 1);
    std::memcpy(m_feel, text, n);
    m_feel[n] = '\0';
    Request("Fl").S(m_feel).Send();
}

// ---------------------------------------------------------------- requests

void SClientFriendMgr::ReqCrtGrp(const char* name)
{
    // Each request runs its local check and sends nothing on failure, after the check's code was
    // shown as a message.
    if (Passed(CheckGroupName(name)))
        Request("FCrtGrp").S(name).Send();
}

void SClientFriendMgr::ReqDelGrp(uint32_t id)
{
    if (Passed(CanDeleteGroup(id)))
        Request("FDelGrp").U(id).Send();
}

void SClientFriendMgr::ReqRenGrp(uint32_t id, const char* name)
{
    if (Passed(CanRenameGroup(id, name)))
        Request("FRenGrp").U(id).S(name).Send();
}

void SClientFriendMgr::ReqRmvFrd(const char* name)
{
    if (Passed(CanRemoveFriend(name)))
        Request("FRmvFrd").S(name).Send();
}

void SClientFriendMgr::ReqSummon(const char* name)
{
    if (Passed(CanSummon(name)))
        Request("FReqSummon").S(name).Send();
}

void SClientFriendMgr::ReqImtAction(const char* name)
{
    if (Passed(CanImtAction(name)))
        Request("FReqImtAction").S(name).Send();
}

void SClientFriendMgr::ReqAddFrd(const char* name, uint32_t groupId)
{
    // Returning here, before the override's own player test, keeps a missing player from showing a
    // failure message.
    if (Me() == nullptr)
        return;
    if (Passed(CanAddFriend(name, groupId)))
        Request("FAddFrd").S(name).U(groupId).Send();
}

void SClientFriendMgr::ReqAddStarFrd(const char* name)
{
    const SFriendRecord* record = FindFriendByName(name);
    // The add is requested only for a friend not already in the default group; the relation
    // request with bit 1 goes out whatever the add check answered.
    if (record == nullptr || record->groupId != kFrdGroupDefault)
        ReqAddFrd(name, kFrdGroupDefault);
    ReqAddAppendRelation(name, 1);
}

void SClientFriendMgr::SendRelation(const char* request, const char* name, uint32_t bits)
{
    // No friend-list check: only a missing player, a null name or the own name stop the request,
    // and they do so silently.
    if (Me() == nullptr || name == nullptr || IsOwnName(name))
        return;
    Request(request).S(name).U(bits).Send();
}

void SClientFriendMgr::ReqAddAppendRelation(const char* name, uint32_t bits) { SendRelation("FAddAR", name, bits); }
void SClientFriendMgr::ReqRmvAppendRelation(const char* name, uint32_t bits) { SendRelation("FRmvAR", name, bits); }

void SClientFriendMgr::SetPreventUnFamiliar(uint32_t value)
{
    if (value != m_prevent)
        Request("ReqSetPrevent").U(value).Send();
}

void SClientFriendMgr::ReplyReqAddFrd(uint32_t a, const char* name, uint32_t b)
{
    // a and b pass through unchanged; a null name goes as an empty text.
    Request("FRplAddFrd").U(a).S(name).U(b).Send();
}

void SClientFriendMgr::ReplyReqSummon(uint32_t a, const char* name, uint32_t b)
{
    if (name != nullptr)
        Request("FRplSummon").U(a).S(name).U(b).Send();
}

void SClientFriendMgr::ReplyReqImtAction(uint32_t a, const char* name, uint32_t b)
{
    if (name != nullptr)
        Request("FRplImtAction").U(a).S(name).U(b).Send();
}

// ---------------------------------------------------------------- messages

void SClientFriendMgr::FriendAddedNotice(const char* name, uint32_t groupId, SFriendRtInfo* state)
{
    // Only the hook reads state's fields; the script event carries state in both branches.
    if (g_hooks.friendNotice != nullptr) {
        g_hooks.friendNotice(name, state->Level, state->Prof, state->Online != 0);
    } else {
        static bool reported = false;
        SReportPortAbsent("friend notice (society utility)", &reported);
    }
    SRaiseLuaEvent(kEvents, "OnFriendAdded", {name, groupId, StateArg(state)});
}

bool SClientFriendMgr::ApplyFriendEntry(SLeReader& in)
{
    char name[kFrdNameBytes];
    uint32_t groupId = 0;
    SFriendRtInfo state;
    ReadEntry(in, name, groupId, state);
    if (!in.Ok())
        return false;
    // The add result is ignored; only a read failure makes the entry fail.
    AddFriend(name, groupId, nullptr, &state);
    // The scripts get the stored record when the friend was taken in, else
    // the server's state kept by the module, so that what they hold stays
    // readable (the notice runs whatever the result).
    m_shown = state;
    SFriendRtInfo* arg = &m_shown;
    // A known friend that the add refused (already in the default group) or only moved still
    // passes its stored record, whose state the entry did not change. m_shown is one buffer, so
    // the next entry overwrites what the scripts got from it.
    if (SFriendRecord* stored = FindFriendByName(name); stored != nullptr && stored->groupId == groupId)
        arg = stored;
    FriendAddedNotice(name, groupId, arg);
    return true;
}

int SClientFriendMgr::OnFriendList(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    const uint32_t groups = in.U8();
    const uint32_t friends = in.U8();
    // Trace: 2 groups and 3 friends need kFrdListHeadBytes + 2 × kFrdGroupEntryBytes + 3 ×
    // kFrdEntryBytes bytes; the sum is formed in 64 bits.
    if (!in.Ok() || uint64_t{kFrdListHeadBytes} + uint64_t{groups} * kFrdGroupEntryBytes +
                            uint64_t{friends} * kFrdEntryBytes > length)
        return 0;
    // The feel text comes right after the two counts, before the group entries.
    in.FixedText(m_feel, kFrdFeelBytes);
    SRaiseLuaEvent(kEvents, "OnRefSelfFeel");
    for (uint32_t g = 0; g < groups; ++g) {
        char name[kFrdGroupNameChars + 1];
        in.FixedText(name, sizeof name);
        const uint32_t id = in.U32();
        uint32_t used = 0;
        // Announced under the id it got, as CreateGroup does.
        if (SPlayerFriends::CreateGroup(name, &used, id) == kFrdOk)
            SRaiseLuaEvent(kEvents, "OnGroupAdded", {used, name});
    }
    // The counts were checked against the length: every entry is there.
    for (uint32_t f = 0; f < friends; ++f)
        ApplyFriendEntry(in);
    // Answers 1 even when some friend entries were refused.
    return 1;
}

int SClientFriendMgr::OnFriendAdd(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    return ApplyFriendEntry(in) ? 1 : 0;
}

int SClientFriendMgr::OnFriendState(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    char name[kFrdNameBytes];
    in.FixedText(name, kFrdNameBytes);
    const uint8_t onlineProf = in.U8();
    const int32_t level = in.U8();
    const uint32_t map = in.U32();
    const uint32_t appellation = in.U8();
    const uint32_t relations = in.U32();
    const uint16_t bowls = in.U16();
    const uint32_t contact = in.U8();
    if (!in.Ok())
        return 0;
    SFriendRecord* record = FindFriendByName(name);
    // A state for an unknown name is consumed and ignored.
    if (record == nullptr)
        return 1;
    const uint32_t online = onlineProf >> 4;
    // Level and map are stored before the online event, so its handlers already see them.
    record->Level = level;
    record->MapTeamplateId = map;
    // m_onlineNotices gates only this event; the online value is stored either way.
    if (online != record->Online && m_onlineNotices != 0) {
        SRaiseLuaEvent(kEvents, "OnFriendOnline", {name, online});
        // The scripts may have removed the friend meanwhile.
        record = FindFriendByName(name);
        if (record == nullptr)
            return 1;
    }
    record->Online = online;
    record->Prof = onlineProf & 0x0F;
    record->AppellationId = appellation;
    record->AppendRelation = relations;
    record->TBowlCnt = bowls;
    // Trace: IsContacter 0 with contact 1 raises OnFriendUpdate, then OnFriendAdded under group 3;
    // a change from 1 to 0 raises OnFriendRmved for group 3 instead.
    const bool contactChanged = record->IsContacter != contact;
    record->IsContacter = contact;
    SRaiseLuaEvent(kEvents, "OnFriendUpdate", {name, record->groupId, StateArg(record)});
    if (!contactChanged)
        return 1;
    // The scripts may have removed the friend meanwhile.
    record = FindFriendByName(name);
    if (contact != 0 && record != nullptr)
        FriendAddedNotice(name, kFrdGroupContact, record);
    else if (contact == 0)
        SRaiseLuaEvent(kEvents, "OnFriendRmved", {kFrdGroupContact, name});
    return 1;
}

int SClientFriendMgr::OnMarriageMovie(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(6);
    const uint32_t first = in.U32();
    const uint32_t second = in.U32();
    // Needs both values and a local player; otherwise the message answers 0 and no hook runs.
    if (!in.Ok() || SGetMe() == nullptr)
        return 0;
    if (g_hooks.marriageMovie != nullptr) {
        g_hooks.marriageMovie(first, second);
    } else {
        static bool reported = false;
        SReportPortAbsent("marriage movie", &reported);
    }
    return 1;
}
