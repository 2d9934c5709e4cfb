// The league requests the scripts send through the local player's league
// part. Each checks on the client what it can; a failed check shows its
// message and sends nothing. A request goes out only whole: when one of its
// arguments does not fit, nothing is sent.
#include <cstring>
#include <string>

#include "base/checked_format.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/league_tables.h"
#include "config/skill_tables.h"
#include "config/tab_config.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "social/league_config.h"
#include "social/league_mgr.h"
#include "social/league_obj.h"
#include "social/player_league.h"
#include "social/sys_message.h"
#include "task/result_msg.h"

namespace {

// String ids of the refusals.
enum : int32_t {
    // Each id is shown through Refuse or Refused, or returned by CheckLeagueText for its caller to
    // show; the caller then returns 0 or false, and nothing is sent.
    kStrBadArg = 1182,
    kStrDone = 1181,
    kStrInLeague = 1188,
    kStrNoName = 1190,
    kStrBadName = 1191,
    kStrNoDeclaration = 1193,
    kStrTextRefused = 1194,
    kStrUseLevel = 1196,
    kStrNoMoney = 172,
    kStrApplying = 2319,
    kStrResponding = 2320,
    kStrNoLeagueName = 2321,
    kStrNoReason = 2327,
    kStrReasonRefused = 2328,
    kStrNoQuitReason = 2331,
    kStrQuitRefused = 2332,
    kStrNoPower = 2334,
    kStrMemberResign = 2342,
    kStrCreateLevel = 2348,
    kStrNotInLeague = 2436,
    kStrNeedBuildLv = 2427,
    kStrContribute = 2451,
    kStrNotResponding = 2452,
    kStrLeader = 2453,
    kStrGoldMin = 2470,
    kStrNoExchange = 2483,
    kStrNoExchangeItem = 2484,
    kStrExchangeWaiting = 2485,
    kStrResearching = 2497,
    kStrSkillMax = 2498,
    kStrNoResearch = 2499,
    kStrLeagueGold = 2662,
    kStrSameText = 2716,
    kStrNoIB = 2810,
};

// Power bits.
enum : uint32_t {
    // Single bits tested through HavePower or HasPower. In the header's UI numbering (bit 2^(u+1)
    // for UI index u), 2 is UI index 0 and 2048 is UI index 10. kPowReplyApply also gates cleaning
    // and searching the application lists.
    kPowReplyApply = 2,
    kPowKick = 4,
    kPowChgPos = 8,
    kPowBuild = 16,
    kPowDiscussSkill = 32,
    kPowHouseMaster = 128,
    kPowDeclaration = 256,
    kPowBulletin = 512,
    kPowPosName = 1024,
    kPowPosPower = 2048,
};

// Building upgrade codes.
enum : int32_t {
    // BuildCheck returns one of these codes. CanBuild passes every code except kBuildOk and
    // kBuildNeedBuildings to SShowResultMsg, so each value must be one that message table knows.
    kBuildOk = 0,
    kBuildBadArg = 1,
    kBuildNoPower = 31,
    kBuildBusy = 38,
    kBuildAtMax = 39,
    kBuildNeedBuildings = 40,
    kBuildAboveHall = 41,
    kBuildGold = 42,
    kBuildPopularity = 43,
    kBuildProsperity = 44,
    kBuildNotInLeague = 45,
};

// Columns of the building upgrade table.
enum : int32_t {
    // Column indices into the upgrade-table row whose id is a building's current level. The scale
    // columns apply to building 0 (the league level), and column 8 applies to buildings 1 to 5.
    kUpScaleCanUpgrade = 1,
    kUpScaleNeedBuildCnt = 2,
    kUpScaleNeedBuildLv = 3,
    kUpBuildCanUpgrade = 8,
};

// CanDiscussSkill counts a current-research value from 1 to this bound as research in progress.
constexpr int32_t kMaxResearchSkill = 4000;
// A build needs the league to hold this many normal maintenance payments on top of the upgrade
// cost.
constexpr int32_t kMaintainDays = 48;
// Popularity must exceed the prosperity cost by at least this much before a build is allowed.
constexpr int32_t kPopularityMargin = 100;

// A named league request; an argument that does not fit spoils the whole
// request, so that nothing half-built reaches the server.
class LgRequest {
public:
    // m_ok starts false from its initializer and becomes true only when Begin succeeds. A failed
    // Begin therefore spoils every later argument and the send.
    explicit LgRequest(const char* name) { m_ok = m_msg.Begin(name) != 0; }
    LgRequest& S(const char* text)
    {
        // A null text goes out as an empty string rather than being refused. Because &&
        // short-circuits, nothing more is written once m_ok is false.
        m_ok = m_ok && m_msg.Args().PutString(text != nullptr ? text : "") != 0;
        return *this;
    }
    LgRequest& I(int32_t value)
    {
        m_ok = m_ok && m_msg.Args().PutInt(value) != 0;
        return *this;
    }
    LgRequest& U(uint32_t value)
    {
        m_ok = m_ok && m_msg.Args().PutUInt(value) != 0;
        return *this;
    }
    // Returns 1 only when every step and the send itself succeeded. A spoiled request never
    // reaches SRpcMsg::Send.
    int32_t Send() { return m_ok && m_msg.Send() != 0 ? 1 : 0; }

private:
    SRpcMsg m_msg;
    bool m_ok = false;
};

// Shows a refusal; the request is not sent.
int32_t Refuse(int32_t stringId)
{
    // Always returns 0, so a Req method can return its result directly as the failure value.
    SSysMessageId(stringId, 0);
    return 0;
}
bool Refused(int32_t stringId)
{
    // The bool twin of Refuse, used by the Can checks; it always returns false after showing the
    // message.
    SSysMessageId(stringId, 0);
    return false;
}

// Treats a null pointer and an empty string alike, so the Req methods never dereference a null
// text.
bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// A common league value by its key name; -1 when the table lacks it.
int32_t Cfg(const char* key)
{
    // A linear search over the common key names. A missing key yields -1, so a check such as
    // "level < Cfg(...)" is false for any level of 0 or more, and the check passes.
    for (int32_t i = 0; i < kLgCfgCommonCount; ++i) {
        const char* name = SLeagueCfgKeyName(i);
        if (name != nullptr && std::strcmp(name, key) == 0)
            return SGetLeagueCfgInt(i);
    }
    return -1;
}

// A missing player counts as 0 money, so a money check with a positive cost then refuses. The
// result is int64_t, so comparisons with an int32_t amount cannot overflow.
int64_t BagMoney(const SPlayer* player)
{
    return player != nullptr ? player->GetItemList().GetMoney(SPlayerItemList::kBagBox) : 0;
}

// Reads one column of the upgrade-table row whose id is the given level.
int32_t UpgradeCell(int32_t level, int32_t column)
{
    return SCfgRow::GetInt(column, SCfgRowById(SGetLeagueBuildUpgradeTable(), level));
}

// A request of members only that needs one power.
int32_t MembersRequest(const SPlayerLeague& me, uint32_t power, LgRequest& request)
{
    // The request's arguments are already written by the caller, but it is sent only after these
    // checks pass. A power of 0 means membership alone is enough.
    if (me.IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (power != 0 && me.HavePower(power) == 0)
        return Refuse(kStrNoPower);
    return request.Send();
}

// A reply to an application of the apply-in or apply-land list.
template <class Record>
int32_t ReplyApplication(const SPlayerLeague& me, const char* name, Record* (SLeagueObj::*find)(int32_t),
                         int32_t applicantId, uint32_t reply)
{
    // Checks run in this order: membership, then the applicant must be in the client's own list,
    // then the reply power. The id and name sent come from the stored record, not from the script.
    if (me.IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    // Calls FindApplyIn or FindApplyLand on the league object through the member pointer the
    // wrapper passed in.
    const Record* record = (me.GetLeagueObj()->*find)(applicantId);
    if (record == nullptr)
        return Refuse(kStrBadArg);
    if (me.HavePower(kPowReplyApply) == 0)
        return Refuse(kStrNoPower);
    return LgRequest(name).U(reply).I(record->ID).S(record->Name).Send();
}

// A request about a named member that needs a power.
int32_t NamedMemberRequest(const SPlayerLeague& me, uint32_t power, const char* requestName, const char* name,
                           int32_t value)
{
    // An empty name is refused with kStrBadArg before the membership and power checks run.
    if (Empty(name))
        return Refuse(kStrBadArg);
    LgRequest request(requestName);
    return MembersRequest(me, power, request.S(name).I(value));
}

} // namespace

// ---------------------------------------------------------------- founding, joining, leaving

bool SPlayerLeague::CanCreate() const
{
    // A missing player fails silently. The other failures show their message in this order: level,
    // membership, pending application.
    const SPlayer* player = SOwnerPlayer(m_slot);
    if (player == nullptr)
        return false;
    if (player->GetLevel() < Cfg("league_create_lv"))
        return Refused(kStrCreateLevel);
    if (IsInLeague() != 0)
        return Refused(kStrInLeague);
    if (m_applying != 0)
        return Refused(kStrApplying);
    return true;
}

// Uses the use level rather than the create level, and checks a pending application before
// membership.
bool SPlayerLeague::CanApply() const
{
    const SPlayer* player = SOwnerPlayer(m_slot);
    if (player == nullptr)
        return false;
    if (player->GetLevel() < Cfg("league_use_lv"))
        return Refused(kStrUseLevel);
    if (m_applying != 0)
        return Refused(kStrApplying);
    if (IsInLeague() != 0)
        return Refused(kStrInLeague);
    return true;
}

// Same checks as CanApply (membership before the pending application), plus a refusal while a
// response is already pending.
bool SPlayerLeague::CanRespond() const
{
    const SPlayer* player = SOwnerPlayer(m_slot);
    if (player == nullptr)
        return false;
    if (player->GetLevel() < Cfg("league_use_lv"))
        return Refused(kStrUseLevel);
    if (IsInLeague() != 0)
        return Refused(kStrInLeague);
    if (m_applying != 0)
        return Refused(kStrApplying);
    if (m_responding != 0)
        return Refused(kStrResponding);
    return true;
}

// The texts are validated first, so an empty or rejected name is reported before any level,
// membership or money refusal.
int32_t SPlayerLeague::ReqCrt(const char* name, const char* declaration)
{
    if (Empty(name))
        return Refuse(kStrNoName);
    if (Empty(declaration))
        return Refuse(kStrNoDeclaration);
    if (SIsValidName(name) == 0)
        return Refuse(kStrBadName);
    if (SIsTextAllowed(declaration, 0) == 0)
        return Refuse(kStrTextRefused);
    if (!CanCreate())
        return 0;
    // The founding fee is compared with the bag money only; the league's gold plays no part here.
    if (BagMoney(SOwnerPlayer(m_slot)) < Cfg("league_create_gold"))
        return Refuse(kStrNoMoney);
    return LgRequest("LgCrt").S(name).S(declaration).Send();
}

// Only the reason text is run through the text filter; the league name is only checked for being
// non-empty.
int32_t SPlayerLeague::ReqApply(const char* leagueName, const char* reason)
{
    if (Empty(leagueName))
        return Refuse(kStrNoLeagueName);
    if (Empty(reason))
        return Refuse(kStrNoReason);
    if (SIsTextAllowed(reason, 0) == 0)
        return Refuse(kStrReasonRefused);
    if (!CanApply())
        return 0;
    return LgRequest("LgApply").S(leagueName).S(reason).Send();
}

int32_t SPlayerLeague::ReqRespond(const char* name)
{
    if (Empty(name))
        return Refuse(kStrNoLeagueName);
    if (!CanRespond())
        return 0;
    return LgRequest("LgRespond").S(name).Send();
}

// The only client check is that a response is pending; membership is not consulted.
int32_t SPlayerLeague::ReqCancelResp()
{
    if (m_responding == 0)
        return Refuse(kStrNotResponding);
    return LgRequest("LgCancelResp").Send();
}

// A missing name and having no pending application share the same kStrBadArg refusal.
int32_t SPlayerLeague::ReqInviteRespond(const char* name)
{
    if (Empty(name) || m_applying == 0)
        return Refuse(kStrBadArg);
    return LgRequest("LgInviteRsp").S(name).Send();
}

// The leader (position 0) cannot quit and is refused with kStrLeader.
int32_t SPlayerLeague::ReqQuit(const char* reason)
{
    if (Empty(reason))
        return Refuse(kStrNoQuitReason);
    if (SIsTextAllowed(reason, 0) == 0)
        return Refuse(kStrQuitRefused);
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (m_position == 0)
        return Refuse(kStrLeader);
    return LgRequest("LgQuit").S(reason).Send();
}

// ---------------------------------------------------------------- invitations and applications

int32_t SPlayerLeague::ReqInvite(const char* name, const char* text)
{
    // An empty second text is reported as a missing league name.
    if (Empty(name))
        return Refuse(kStrBadArg);
    if (Empty(text))
        return Refuse(kStrNoLeagueName);
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    return LgRequest("LgInvite").S(name).S(text).Send();
}

// Allowed only while outside a league. The reply flag is sent before both texts.
int32_t SPlayerLeague::ReqReplyInvite(uint32_t reply, const char* text1, const char* text2)
{
    if (Empty(text1))
        return Refuse(kStrBadArg);
    if (Empty(text2))
        return Refuse(kStrNoLeagueName);
    if (IsInLeague() != 0)
        return Refuse(kStrInLeague);
    return LgRequest("LgReplyInvite").U(reply).S(text1).S(text2).Send();
}

// Looks the applicant up in the apply-in list; see ReplyApplication.
int32_t SPlayerLeague::ReqReplyApplyIn(int32_t applicantId, uint32_t reply)
{
    return ReplyApplication(*this, "LgReplyApplyIn", &SLeagueObj::FindApplyIn, applicantId, reply);
}

// Looks the applicant up in the apply-land list; see ReplyApplication.
int32_t SPlayerLeague::ReqReplyApplyLand(int32_t applicantId, uint32_t reply)
{
    return ReplyApplication(*this, "LgReplyApplyLand", &SLeagueObj::FindApplyLand, applicantId, reply);
}

// Needs the reply power, the same power that answering single applications needs.
int32_t SPlayerLeague::ReqCleanAppIn()
{
    LgRequest request("LgCleAppIn");
    return MembersRequest(*this, kPowReplyApply, request);
}

int32_t SPlayerLeague::ReqCleanAppLand()
{
    LgRequest request("LgCleAppLand");
    return MembersRequest(*this, kPowReplyApply, request);
}

// Kicking needs kPowKick; the value is passed to the server as given.
int32_t SPlayerLeague::ReqKick(const char* name, int32_t value)
{
    return NamedMemberRequest(*this, kPowKick, "LgKick", name, value);
}

// ---------------------------------------------------------------- texts and names

namespace {

// The checks shared by the bulletin and the declaration. A refusal after the
// text was found new raises `event`, so that the scripts show the stored
// text again.
int32_t CheckLeagueText(const SPlayerLeague& me, const char* text, const char* current, uint32_t power,
                        const char* costKey, const char* event)
{
    // Returns a string id instead of showing it; 0 means the text may be sent. The empty,
    // non-member and same-text refusals raise no event. The power, gold and filter refusals raise
    // `event`, so the scripts restore the stored text.
    if (Empty(text))
        return kStrBadArg;
    if (me.IsInLeague() == 0)
        return kStrNotInLeague;
    // current is never null, because both callers pass "" when there is no league object.
    if (std::strcmp(text, current) == 0)
        return kStrSameText;
    // The gold check uses <=, so holding exactly the cost is refused. With a cost of 1000, gold
    // 1000 gives kStrLeagueGold and gold 1001 passes.
    int32_t refusal = 0;
    if (me.HavePower(power) == 0)
        refusal = kStrNoPower;
    else if (me.GetLeagueObj()->GetGold() <= Cfg(costKey))
        refusal = kStrLeagueGold;
    else if (SIsTextAllowed(text, 0) == 0)
        refusal = kStrTextRefused;
    if (refusal != 0)
        SRaiseLuaEvent("OnLeagueEnv", event);
    return refusal;
}

} // namespace

int32_t SPlayerLeague::ReqModBulletin(const char* text)
{
    // With no league object, the comparison text is "", and the membership check refuses anyway.
    const char* current = m_league != nullptr ? m_league->GetBulletin() : "";
    const int32_t refusal =
        CheckLeagueText(*this, text, current, kPowBulletin, "league_chg_bulletin_gold", "OnRefBulletin");
    if (refusal != 0)
        return Refuse(refusal);
    return LgRequest("LgModBulletin").S(text).Send();
}

int32_t SPlayerLeague::ReqModDeclaration(const char* text)
{
    const char* current = m_league != nullptr ? m_league->GetDeclaration() : "";
    const int32_t refusal =
        CheckLeagueText(*this, text, current, kPowDeclaration, "league_chg_decla_gold", "OnRefDeclaration");
    if (refusal != 0)
        return Refuse(refusal);
    return LgRequest("LgModDeclara").S(text).Send();
}

// The name is validated before membership. No power is checked on the client.
int32_t SPlayerLeague::ReqChgLeagueName(const char* name)
{
    if (Empty(name) || SIsValidName(name) == 0)
        return Refuse(kStrBadName);
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    return LgRequest("LgChgLgN").S(name).Send();
}

int32_t SPlayerLeague::ReqChgPosName(const char* name0, const char* name1, const char* name2, const char* name3,
                                     const char* name4)
{
    // The five names go to the league manager first, and a nonzero code is shown as a result
    // message. Without a manager the code is 0 and the checks go on.
    SLeagueMgr* mgr = SGetLeagueMgr();
    const int32_t code = mgr != nullptr ? mgr->CheckPosNames(name0, name1, name2, name3, name4) : 0;
    if (code != 0) {
        SShowResultMsg(code, 0);
        return 0;
    }
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (!HasPower(kPowPosName))
        return Refuse(kStrNoPower);
    // The fee for renaming positions comes from the bag money, not from the league's gold.
    if (BagMoney(SOwnerPlayer(m_slot)) < Cfg("league_chg_posname_gold"))
        return Refuse(kStrNoMoney);
    return LgRequest("LgChgPosN").S(name0).S(name1).S(name2).S(name3).S(name4).Send();
}

// ---------------------------------------------------------------- positions, powers, the leader

int32_t SPlayerLeague::ReqPromotMem(const char* name, int32_t value)
{
    return NamedMemberRequest(*this, kPowChgPos, "LgPromotMem", name, value);
}

int32_t SPlayerLeague::ReqDemotMem(const char* name, int32_t value)
{
    return NamedMemberRequest(*this, kPowChgPos, "LgDemotMem", name, value);
}

// The leader (0) and the lowest position, index kLeaguePositionCount - 1, are both refused, each
// with its own message.
int32_t SPlayerLeague::ReqResign(int32_t value)
{
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (m_position == 0)
        return Refuse(kStrLeader);
    if (m_position == kLeaguePositionCount - 1)
        return Refuse(kStrMemberResign);
    return LgRequest("LgResign").I(value).Send();
}

// Only the leader may transfer; any other position gets kStrNoPower.
int32_t SPlayerLeague::ReqTransferLeader(const char* name, int32_t value)
{
    if (Empty(name))
        return Refuse(kStrBadArg);
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (m_position != 0)
        return Refuse(kStrNoPower);
    return LgRequest("LgTrfLeader").S(name).I(value).Send();
}

// The range is checked first because the position indexes m_editPower. The value sent is the
// edited power word for that position, not the power the league object stores.
int32_t SPlayerLeague::ReqModPosPower(int32_t position)
{
    if (position < 0 || position >= kLeaguePositionCount)
        return Refuse(kStrBadArg);
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (!HasPower(kPowPosPower))
        return Refuse(kStrNoPower);
    return LgRequest("LgModPower").I(position).U(m_editPower[position]).Send();
}

int32_t SPlayerLeague::ReqApplyLeader()
{
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    // m_league is dereferenced only after IsInLeague has passed.
    if (m_league->CanApplyLeader() == 0)
        return Refuse(kStrBadArg);
    // A second application returns 0 silently, with no message.
    if (m_league->IsAppliedLeader() != 0)
        return 0;
    return LgRequest("LgApplyLeader").Send();
}

int32_t SPlayerLeague::ReqCancelAppLeader()
{
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (m_league->CanApplyLeader() == 0)
        return Refuse(kStrBadArg);
    // With nothing applied there is nothing to cancel, so it returns 0 silently.
    if (m_league->IsAppliedLeader() == 0)
        return 0;
    return LgRequest("LgCelApplyLeader").Send();
}

// ---------------------------------------------------------------- searches

int32_t SPlayerLeague::ReqSrhLeagueLs(int32_t a, const char* textX, const char* textY, int32_t b, int32_t c,
                                      int32_t d, int32_t e, int32_t f)
{
    // No client checks. Null texts are sent as empty strings.
    return LgRequest("LgSrhLgLs").I(a).S(textX).S(textY).I(b).I(c).I(d).I(e).I(f).Send();
}

// Members only, with no power needed (power 0).
int32_t SPlayerLeague::ReqSrhMem(int32_t a, uint32_t b, int32_t c, int32_t d)
{
    LgRequest request("LgSrhMem");
    return MembersRequest(*this, 0, request.I(a).U(b).I(c).I(d));
}

// Needs only a non-empty league name; membership is not required.
int32_t SPlayerLeague::ReqSrhCoreMem(const char* leagueName)
{
    if (Empty(leagueName))
        return Refuse(kStrNoLeagueName);
    return LgRequest("LgSrhCoreMem").S(leagueName).Send();
}

int32_t SPlayerLeague::ReqSrhQuitMem(int32_t a, int32_t b, int32_t c)
{
    LgRequest request("LgSrhQuitMem");
    return MembersRequest(*this, 0, request.I(a).I(b).I(c));
}

// Reading the join applications needs the reply power.
int32_t SPlayerLeague::ReqSrhApplyIn(int32_t a, int32_t b, int32_t c)
{
    LgRequest request("LgSrhAppIn");
    return MembersRequest(*this, kPowReplyApply, request.I(a).I(b).I(c));
}

// Reading the land applications needs the house-master power.
int32_t SPlayerLeague::ReqSrhApplyLand(int32_t a, int32_t b, int32_t c)
{
    LgRequest request("LgSrhAppLand");
    return MembersRequest(*this, kPowHouseMaster, request.I(a).I(b).I(c));
}

int32_t SPlayerLeague::ReqSrhApplyLeader(int32_t n)
{
    LgRequest request("LgSrhAppLeader");
    return MembersRequest(*this, 0, request.I(n));
}

int32_t SPlayerLeague::ReqSrhLandApplyPly(int32_t n)
{
    LgRequest request("LgSrhLandAppPly");
    return MembersRequest(*this, 0, request.I(n));
}

int32_t SPlayerLeague::ReqSrhStatistic(int32_t a, int32_t b, int32_t c, int32_t d)
{
    LgRequest request("LgSrhStatis");
    return MembersRequest(*this, 0, request.I(a).I(b).I(c).I(d));
}

int32_t SPlayerLeague::ReqSrhCourse(int32_t n)
{
    LgRequest request("LgSrhCourse");
    return MembersRequest(*this, 0, request.I(n));
}

// The war sign-up and rank lists need no membership.
int32_t SPlayerLeague::ReqSrhWarLgSignup(int32_t n) { return LgRequest("LgSrhWarSign").I(n).Send(); }

int32_t SPlayerLeague::ReqSrhWarLgRank(int32_t n) { return LgRequest("LgSrhWarRank").I(n).Send(); }

int32_t SPlayerLeague::ReqSrhWarAgainstInfo(int32_t a, int32_t b)
{
    return LgRequest("LgSrhWarAgainst").I(a).I(b).Send();
}

// ---------------------------------------------------------------- treasury and taxes

int32_t SPlayerLeague::ReqStoreGold(int32_t amount)
{
    // A non-positive amount returns 0 with no message. Bag money is checked before the minimum, so
    // with amount 50, a bag of 100 and a minimum of 200, the refusal is kStrGoldMin.
    if (amount <= 0)
        return 0;
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (BagMoney(SOwnerPlayer(m_slot)) < amount)
        return Refuse(kStrNoMoney);
    if (amount < Cfg("league_gold_min_convert_num"))
        return Refuse(kStrGoldMin);
    return LgRequest("LgStoreGold").I(amount).Send();
}

int32_t SPlayerLeague::ReqStoreIB(int32_t amount)
{
    if (amount <= 0)
        return 0;
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    const SPlayer* player = SOwnerPlayer(m_slot);
    // A missing player is reported as too little IB.
    if (player == nullptr || player->GetIB() < amount)
        return Refuse(kStrNoIB);
    return LgRequest("LgStoreIB").I(amount).Send();
}

// Silver requests carry their amount unchecked on the client.
int32_t SPlayerLeague::ReqStoreSilver(int32_t n) { return LgRequest("LgStoreSilver").I(n).Send(); }

int32_t SPlayerLeague::ReqFetchSilver(int32_t n) { return LgRequest("LgFetchSilver").I(n).Send(); }

// The three tax values are sent as given.
int32_t SPlayerLeague::ReqSetTax(int32_t a, int32_t b, int32_t c) { return LgRequest("LgSetTax").I(a).I(b).I(c).Send(); }

// ---------------------------------------------------------------- buildings, lands, the league map

int32_t SPlayerLeague::BuildCheck(int32_t building) const
{
    // Returns a code instead of showing one; CanBuild shows it. Checks run in this order: range,
    // membership, power, running build, table, then the building-specific limits and costs.
    if (building < 0 || building >= kLeagueBuildings)
        return kBuildBadArg;
    if (IsInLeague() == 0)
        return kBuildNotInLeague;
    if (!HasPower(kPowBuild))
        return kBuildNoPower;
    // A current build between 0 and kLeagueBuildings - 1 means construction is running. Any other
    // value, such as -1, means idle.
    const int32_t busy = m_league->GetCurBuild();
    if (busy >= 0 && busy < kLeagueBuildings)
        return kBuildBusy;
    ILogicCfg* table = SGetLeagueBuildUpgradeTable();
    const int32_t level = m_league->GetLeagueBuildLv(building);
    const SCfgRow row = SCfgRowById(table, level);
    // A level with no row, or a row whose can-upgrade column is 0, counts as already at the
    // maximum.
    if (row.row == nullptr || SCfgRow::GetInt(building == 0 ? kUpScaleCanUpgrade : kUpBuildCanUpgrade, row) == 0)
        return kBuildAtMax;
    if (building == 0) {
        // Building 0 is capped by league_scale_maxlv; the other buildings by league_build_maxlv.
        if (level >= Cfg("league_scale_maxlv"))
            return kBuildAtMax;
        const int32_t needLv = SCfgRow::GetInt(kUpScaleNeedBuildLv, row);
        const int32_t needCnt = SCfgRow::GetInt(kUpScaleNeedBuildCnt, row);
        int32_t count = 0;
        // The count includes building 0 itself and stops once it reaches needCnt. With needLv 2,
        // needCnt 3 and levels {2,1,2,3,0,0}, the count reaches 3 at b = 3 and the check passes.
        for (int32_t b = 0; b < kLeagueBuildings && count < needCnt; ++b)
            if (m_league->GetLeagueBuildLv(b) >= needLv)
                ++count;
        if (count < needCnt)
            return kBuildNeedBuildings;
    } else {
        if (level >= Cfg("league_build_maxlv"))
            return kBuildAtMax;
        // Widened so that doubling cannot overflow. A building may reach at most twice the league
        // level minus one: with league level 3, a building at 6 is refused and one at 5 passes.
        if (static_cast<int64_t>(level) >= 2 * static_cast<int64_t>(m_league->GetLevel()))
            return kBuildAboveHall;
    }
    // With normal maintenance 100 and an upgrade cost of 2000, the league needs 48 × 100 + 2000 =
    // 6800 gold.
    const int64_t goldNeeded = int64_t{kMaintainDays} * m_league->GetNormalMaintainGold() +
                               SLeagueBuildUpgradeSet::GetCostGold(table, level, building);
    if (m_league->GetGold() < goldNeeded)
        return kBuildGold;
    const int64_t prosperityCost = SLeagueBuildUpgradeSet::GetCostProsperity(table, building, level);
    // Popularity must cover the prosperity cost plus the margin. With a cost of 300, popularity
    // 399 is refused and 400 passes.
    if (m_league->GetPopularity() < prosperityCost + kPopularityMargin)
        return kBuildPopularity;
    if (m_league->GetProsperity() < prosperityCost)
        return kBuildProsperity;
    return kBuildOk;
}

bool SPlayerLeague::CanBuild(int32_t building) const
{
    const int32_t code = BuildCheck(building);
    if (code == kBuildOk)
        return true;
    // GetLeagueBuildLv(0) is the league level, so UpgradeCell reads the same row BuildCheck used.
    // The required level is then formatted into the text of kStrNeedBuildLv.
    if (code == kBuildNeedBuildings) {
        const int32_t needLv = UpgradeCell(m_league->GetLevel(), kUpScaleNeedBuildLv);
        const std::string text = SFormatChecked(SGetStringResText(kStrNeedBuildLv), {needLv});
        SSysMessage(text.c_str(), kSysMessageKind, 0);
        return false;
    }
    SShowResultMsg(code, 0);
    return false;
}

int32_t SPlayerLeague::ReqBuild(int32_t building)
{
    if (!CanBuild(building))
        return 0;
    return LgRequest("LgBuild").I(building).Send();
}

// Fails silently without any message. A cancel is sent only while a build in range is running.
int32_t SPlayerLeague::ReqCancelBuild()
{
    if (IsInLeague() == 0 || !HasPower(kPowBuild))
        return 0;
    const int32_t busy = m_league->GetCurBuild();
    if (busy < 0 || busy >= kLeagueBuildings)
        return 0;
    return LgRequest("LgCalBuild").Send();
}

bool SPlayerLeague::CanApplyLand() const
{
    if (SOwnerPlayer(m_slot) == nullptr)
        return false;
    if (IsInLeague() == 0)
        return Refused(kStrNotInLeague);
    // Compares the member's lifetime contribution with league_applyland_need_val.
    if (GetAllContribute() < Cfg("league_applyland_need_val"))
        return Refused(kStrContribute);
    return true;
}

int32_t SPlayerLeague::ReqApplyLand(uint32_t a, int32_t b)
{
    if (!CanApplyLand())
        return 0;
    return LgRequest("LgApplyLand").U(a).I(b).Send();
}

int32_t SPlayerLeague::ReqRecoverHouse(const char* name, int32_t n)
{
    // The name is not checked for being empty; only membership and the house-master power are.
    LgRequest request("LgRecHouse");
    return MembersRequest(*this, kPowHouseMaster, request.S(name).I(n));
}

// No client checks; the text goes out as given, with null sent as empty.
int32_t SPlayerLeague::ReqTransToLgMap(const char* text) { return LgRequest("LgToLgMap").S(text).Send(); }

// ---------------------------------------------------------------- league skills

bool SPlayerLeague::CanDiscussSkill(uint32_t skillId) const
{
    if (SOwnerPlayer(m_slot) == nullptr)
        return false;
    if (IsInLeague() == 0)
        return Refused(kStrNotInLeague);
    if (!HasPower(kPowDiscussSkill))
        return Refused(kStrNoPower);
    const int32_t running = m_league->GetCurDisSkill();
    // A value from 1 to kMaxResearchSkill means a research is running. Zero, negative values and
    // values above the bound allow a new one.
    if (running >= 1 && running <= kMaxResearchSkill)
        return Refused(kStrResearching);
    // The cap is the skill template's original maximum level, compared with the league's stored
    // level for that skill.
    const int32_t maxLv = SGetSkillTemplateRow(skillId).GetInt(kSkillAttrOriginalLvMax);
    if (m_league->GetSkillLv(skillId) >= maxLv)
        return Refused(kStrSkillMax);
    return true;
}

bool SPlayerLeague::CanCancelDiscussSkill() const
{
    if (SOwnerPlayer(m_slot) == nullptr)
        return false;
    if (IsInLeague() == 0)
        return Refused(kStrNotInLeague);
    if (!HasPower(kPowDiscussSkill))
        return Refused(kStrNoPower);
    // Any positive value allows a cancel, whereas starting a research treats only 1 to
    // kMaxResearchSkill as running.
    if (m_league->GetCurDisSkill() <= 0)
        return Refused(kStrNoResearch);
    return true;
}

int32_t SPlayerLeague::ReqDiscussSkill(uint32_t skillId)
{
    if (!CanDiscussSkill(skillId))
        return 0;
    return LgRequest("LgDisSkill").U(skillId).Send();
}

int32_t SPlayerLeague::ReqCancelDiscussSkill()
{
    if (!CanCancelDiscussSkill())
        return 0;
    return LgRequest("LgCalDisSkill").Send();
}

// ---------------------------------------------------------------- item exchange

bool SPlayerLeague::CanExchange() const
{
    if (SOwnerPlayer(m_slot) == nullptr)
        return false;
    if (IsInLeague() == 0)
        return Refused(kStrNotInLeague);
    // m_exchangeRemain must be positive. The cost in current contribution is compared against
    // league_pray_cost_conb.
    if (m_exchangeRemain <= 0)
        return Refused(kStrNoExchange);
    if (GetCurContribute() < Cfg("league_pray_cost_conb"))
        return Refused(kStrContribute);
    // -1 means no exchanged item is waiting; any other value blocks a new exchange until the item
    // is received.
    if (m_exchangeItemIdx != -1)
        return Refused(kStrExchangeWaiting);
    return true;
}

int32_t SPlayerLeague::ReqExchange()
{
    if (!CanExchange())
        return 0;
    return LgRequest("LgExchg").Send();
}

int32_t SPlayerLeague::ReqReceiveExchgItem()
{
    // The waiting item index must be within 0 to kLeagueExchangeItems - 1. This is checked before
    // membership.
    if (m_exchangeItemIdx < 0 || m_exchangeItemIdx >= kLeagueExchangeItems)
        return Refuse(kStrNoExchangeItem);
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    return LgRequest("LgRecExgItem").Send();
}

// ---------------------------------------------------------------- tasks, activity, war

int32_t SPlayerLeague::ReqChgTaskPos(int32_t a, int32_t b) { return LgRequest("LgChgTaskPos").I(a).I(b).Send(); }

// Publishing and starting activity are sent without client checks.
int32_t SPlayerLeague::ReqPublishTask(int32_t n) { return LgRequest("LgPubTask").I(n).Send(); }

int32_t SPlayerLeague::ReqStartActive() { return LgRequest("LgStAct").Send(); }

int32_t SPlayerLeague::ReqSignupWar(int32_t amount, uint32_t continued)
{
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    // A continued sign-up uses its own minimum. An amount below the minimum returns 0 with no
    // message.
    const int32_t minimum =
        continued != 0 ? Cfg("leaguewar_min_continue_signupmoney") : Cfg("leaguewar_min_signupmoney");
    if (amount < minimum)
        return 0;
    // The sign-up money is compared with the league's gold, not the bag money.
    if (m_league->GetGold() < amount)
        return Refuse(kStrLeagueGold);
    return LgRequest("LgSignWar").I(amount).U(continued).Send();
}

int32_t SPlayerLeague::ReqWarLimit(int32_t minPosition, int32_t minContribute, int32_t minLevel)
{
    // Out-of-range limits return 0 silently. The position must lie within 0 to
    // kLeaguePositionCount - 1, the contribution must not be negative, and the level must be at
    // least 1.
    if (minPosition < 0 || minPosition >= kLeaguePositionCount || minContribute < 0 || minLevel < 1)
        return 0;
    if (IsInLeague() == 0)
        return Refuse(kStrNotInLeague);
    if (m_position != 0)
        return Refuse(kStrNoPower);
    const SLeagueWarLimitInfo* limit = m_league->GetWarLimintInfo();
    // Values equal to the stored limits are refused with kStrDone and nothing is sent. For
    // example, the defaults 4, 0 and 1 would be refused when unchanged.
    if (limit->MinPosition == minPosition && limit->MinContribute == minContribute && limit->MinLevel == minLevel)
        return Refuse(kStrDone);
    return LgRequest("LgWarLimit").I(minPosition).I(minContribute).I(minLevel).Send();
}
