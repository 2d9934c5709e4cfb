/*
 * Drives the league request methods of SPlayerLeague through tables of cases. For each, it checks
 * what the player is shown, which events are raised and what request goes to the peer. Run resets
 * a fixed baseline, applies the case's given step, empties the raised and sent lists, makes the
 * one call, and compares Happened(), whose lines come in order and show a sent request as its
 * decoded JSON. The return value is checked too: 1 when the expected lines end in a request,
 * otherwise 0. Text, Flags and SkillLevel build raw 134 messages and hand them straight to the
 * object's handlers.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/skill_tables.h"
#include "social/player_league.h"
#include "tests/logic/social/player_league_fixture.h"

namespace {

using leaguetest::Bytes;
using leaguetest::Lines;

// A league request case: the state before, the call, and what it showed,
// raised and sent (requests as the peer decodes them).
struct Case {
    // Names the case in failure output.
    const char* label;
    // Runs after Reset and may be empty; most cases use a join at some position.
    std::function<void()> given;
    // Returns the request method's result, which Run compares with the 1 or 0 it derives.
    std::function<int32_t(SPlayerLeague&)> call;
    // Shown messages, raised events and decoded requests in the order they happened; empty means
    // the call did nothing visible.
    Lines happened;
};

class LeagueRequestTest : public leaguetest::LeagueFixture {
protected:
    // Cases share one fixture, so each is reset first. Raised events and sent requests are cleared
    // after the given step, so setup output stays out of the comparison.
    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            Reset();
            if (c.given)
                c.given();
            ClearRaised();
            SentRaw();
            const int32_t sent = c.call(Lg());
            const Lines happened = Happened();
            EXPECT_EQ(happened, c.happened) << c.label;
            // A case sends exactly when its last expected line is a request; rfind at position 0
            // tests that prefix. "dismiss" expects nothing, so 0. "silver" ends in a request, and
            // its two results 1 & 1 give 1.
            const bool expectSent = !c.happened.empty() && c.happened.back().rfind("{\"request\"", 0) == 0;
            EXPECT_EQ(sent, expectSent ? 1 : 0) << c.label;
        }
    }
    // Outside any league, level 30, 1,000 gold in the bag, a created league
    // with plenty of everything and no building or research running.
    void Reset()
    {
        // Level 30 passes the level checks that 19 and 9 fail; 1,000 bag money passes where 499
        // and 299 fail.
        world.level = 30;
        SetBagMoney(1000);
        // No IB held until a case gives some.
        me->OnPlayerAttrChanged(kAttrIB, 0);
        // Large gold, prosperity and popularity pass the league-side cost checks. -1 for the
        // current building and the research means neither is running. Level 2 is the hall level
        // the upgrade cases start from.
        for (const auto& [index, value] :
             {std::pair{kLgAttrState, 1}, std::pair{kLgAttrGold, 100000}, std::pair{kLgAttrProsperity, 1000},
              std::pair{kLgAttrPopularity, 1000}, std::pair{kLgAttrCurBuild, -1}, std::pair{kLgAttrCurDisSkill, -1},
              std::pair{kLgAttrLevel, 2}})
            Obj().SetAttr(index, value);
        // Buildings 1 to 5 at level 1, below the hall.
        for (int32_t b = 1; b <= 5; ++b)
            Obj().SetAttr(kLgAttrCoffers + b - 1, 1);
        *Obj().GetWarLimintInfo() = SLeagueWarLimitInfo{};
        // Known texts so the same-text cases can repeat them.
        Text(4, "Old news");
        Text(5, "Old words");
        // Not allowed to apply for leader and no application held.
        Flags(0, 0);
        // Clears the task value that the exchange cases later set to 30 (enough) or 29 (short).
        me->GetTask().SetTaskVal(0, 24);
        // Point 43 starts at 0; the land cases set it to 40 (enough) or 39 (short).
        me->SetPoint(43, 0);
        // Last: a created league makes the local player a member.
        Lg().Init(me->GetIndex());
    }
    // Bulletin (4) or declaration (5) text messages.
    void Text(uint8_t sub, const char* text)
    {
        // Message id, sub-id, then the text with its NUL.
        Bytes m{134, sub};
        m.insert(m.end(), text, text + std::strlen(text) + 1);
        if (sub == 4)
            Obj().OnMsgBulletin(m.data(), static_cast<uint32_t>(m.size()));
        else
            Obj().OnMsgDeclaration(m.data(), static_cast<uint32_t>(m.size()));
    }
    // The may-apply-for-leader flag (sub-id 19) and the has-applied flag of
    // an empty apply-leader list (sub-id 32).
    void Flags(uint8_t mayApply, uint8_t applied)
    {
        // The flag as a 32-bit little-endian value after the id and sub-id.
        const Bytes may{134, 19, mayApply, 0, 0, 0};
        Obj().OnMsgCanApplyLeader(may.data(), static_cast<uint32_t>(may.size()));
        const Bytes list{134, 32, 0, 0, applied, 0};
        Obj().OnMsgApplyLeaderList(list.data(), static_cast<uint32_t>(list.size()));
    }
    // Same text as Msg(stringId); the building and position-name cases use this name for their
    // results.
    static std::string Result(int32_t stringId) { return Msg(stringId); }
    void SkillLevel(uint32_t skill, uint32_t level)
    {
        // Skill id and level as 32-bit little-endian values at offsets 2 and 6.
        Bytes m{134, 9, 0, 0, 0, 0, 0, 0, 0, 0};
        StoreLe32(m.data() + 2, skill);
        StoreLe32(m.data() + 6, level);
        Obj().OnMsgSkillLv(m.data(), static_cast<uint32_t>(m.size()));
    }
};

using PL = SPlayerLeague;

TEST_F(LeagueRequestTest, FoundingJoiningLeaving)
{
    // in(p) makes a given step that only joins the league at position p; position 0 is the leader.
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Each failing founding case changes one thing from the baseline. Bag money of 499 is refused
    // where Reset's 1,000 is accepted. Dismissing as the leader shows and sends nothing and
    // returns 0.
    Run({
        {"create", nullptr, [](PL& l) { return l.ReqCrt("Alpha", "We build"); },
         {R"({"request": "LgCrt", "name": "Alpha", "declaration": "We build"})"}},
        {"create without name", nullptr, [](PL& l) { return l.ReqCrt("", "We build"); }, {Msg(1190)}},
        {"create without declaration", nullptr, [](PL& l) { return l.ReqCrt("Alpha", nullptr); }, {Msg(1193)}},
        {"create refused name", nullptr, [](PL& l) { return l.ReqCrt("badname", "We"); }, {Msg(1191)}},
        {"create refused declaration", nullptr, [](PL& l) { return l.ReqCrt("Alpha", "so bad"); }, {Msg(1194)}},
        {"create below level", [this] { world.level = 19; }, [](PL& l) { return l.ReqCrt("Alpha", "We"); },
         {Msg(2348)}},
        {"create in league", in(4), [](PL& l) { return l.ReqCrt("Alpha", "We"); }, {Msg(1188)}},
        {"create while applying", [this] { Lg().SetApplying(1); }, [](PL& l) { return l.ReqCrt("Alpha", "We"); },
         {Msg(2319)}},
        {"create short of gold", [this] { SetBagMoney(499); }, [](PL& l) { return l.ReqCrt("Alpha", "We"); },
         {Msg(172)}},
        {"apply", nullptr, [](PL& l) { return l.ReqApply("Alpha", "Let me"); },
         {R"({"request": "LgApply", "league": "Alpha", "reason": "Let me"})"}},
        {"apply without league", nullptr, [](PL& l) { return l.ReqApply("", "Let me"); }, {Msg(2321)}},
        {"apply without reason", nullptr, [](PL& l) { return l.ReqApply("Alpha", ""); }, {Msg(2327)}},
        {"apply refused reason", nullptr, [](PL& l) { return l.ReqApply("Alpha", "bad"); }, {Msg(2328)}},
        {"apply below level", [this] { world.level = 9; }, [](PL& l) { return l.ReqApply("Alpha", "Hi"); },
         {Msg(1196)}},
        // Applying is checked before membership when applying ...
        {"apply applying and in league",
         [this] {
             // Both applying and a member: ReqApply reports 2319 and ReqRespond 1188, so the two
             // methods check these in opposite order.
             Join(4);
             Lg().SetApplying(1);
         },
         [](PL& l) { return l.ReqApply("Alpha", "Hi"); }, {Msg(2319)}},
        // ... and after it when responding.
        {"respond applying and in league",
         [this] {
             Join(4);
             Lg().SetApplying(1);
         },
         [](PL& l) { return l.ReqRespond("Alpha"); }, {Msg(1188)}},
        {"respond", nullptr, [](PL& l) { return l.ReqRespond("Alpha"); },
         {R"({"request": "LgRespond", "name": "Alpha"})"}},
        {"respond twice", [this] { Lg().SetResponding(1); }, [](PL& l) { return l.ReqRespond("Alpha"); },
         {Msg(2320)}},
        {"respond without name", nullptr, [](PL& l) { return l.ReqRespond(""); }, {Msg(2321)}},
        {"cancel response", [this] { Lg().SetResponding(1); }, [](PL& l) { return l.ReqCancelResp(); },
         {R"({"request": "LgCancelResp"})"}},
        {"cancel without response", nullptr, [](PL& l) { return l.ReqCancelResp(); }, {Msg(2452)}},
        {"invite response", [this] { Lg().SetApplying(1); }, [](PL& l) { return l.ReqInviteRespond("Bo"); },
         {R"({"request": "LgInviteRsp", "name": "Bo"})"}},
        {"invite response not applying", nullptr, [](PL& l) { return l.ReqInviteRespond("Bo"); }, {Msg(1182)}},
        {"quit", in(3), [](PL& l) { return l.ReqQuit("Bye"); }, {R"({"request": "LgQuit", "reason": "Bye"})"}},
        {"quit by the leader", in(0), [](PL& l) { return l.ReqQuit("Bye"); }, {Msg(2453)}},
        {"quit outside", nullptr, [](PL& l) { return l.ReqQuit("Bye"); }, {Msg(2436)}},
        {"quit without reason", in(3), [](PL& l) { return l.ReqQuit(""); }, {Msg(2331)}},
        {"quit refused reason", in(3), [](PL& l) { return l.ReqQuit("bad"); }, {Msg(2332)}},
        {"dismiss", in(0), [](PL& l) { return l.ReqDismissLg(); }, {}},
    });
}

TEST_F(LeagueRequestTest, InvitationsApplicationsAndKicks)
{
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Joins at the position, then stores an application from Bo with id 5 and a land application
    // from Cy with id 6. Replies look the applicant up by id and send the stored name.
    auto applicants = [this](int32_t position) {
        return [this, position] {
            Join(position);
            Obj().RecvApplyIn(5, "Bo", 30, 2, "hi");
            // The land list is separate, so id 5 is unknown there.
            Obj().RecvApplyLand(6, "Cy", 31, 4);
        };
    };
    // Position 2 may answer and clean applications and may kick, while 3 may do neither. Position
    // 1 may answer land applications, but 4 may not clean them. A null kick name reports 1182.
    Run({
        {"invite", in(4), [](PL& l) { return l.ReqInvite("Bo", "Join us"); },
         {R"({"request": "LgInvite", "name": "Bo", "text": "Join us"})"}},
        {"invite outside", nullptr, [](PL& l) { return l.ReqInvite("Bo", "Join us"); }, {Msg(2436)}},
        {"invite without text", in(4), [](PL& l) { return l.ReqInvite("Bo", ""); }, {Msg(2321)}},
        {"reply to invitation", nullptr, [](PL& l) { return l.ReqReplyInvite(1, "Alpha", "Ann"); },
         {R"({"request": "LgReplyInvite", "reply": 1, "text1": "Alpha", "text2": "Ann"})"}},
        {"reply to invitation in league", in(4), [](PL& l) { return l.ReqReplyInvite(1, "Alpha", "Ann"); },
         {Msg(1188)}},
        {"accept applicant", applicants(2), [](PL& l) { return l.ReqReplyApplyIn(5, 1); },
         {R"({"request": "LgReplyApplyIn", "reply": 1, "id": 5, "name": "Bo"})"}},
        {"unknown applicant", applicants(2), [](PL& l) { return l.ReqReplyApplyIn(9, 1); }, {Msg(1182)}},
        {"applicant without power", applicants(3), [](PL& l) { return l.ReqReplyApplyIn(5, 1); }, {Msg(2334)}},
        {"accept land applicant", applicants(1), [](PL& l) { return l.ReqReplyApplyLand(6, 0); },
         {R"({"request": "LgReplyApplyLand", "reply": 0, "id": 6, "name": "Cy"})"}},
        {"unknown land applicant", applicants(1), [](PL& l) { return l.ReqReplyApplyLand(5, 0); }, {Msg(1182)}},
        {"clean applications", in(2), [](PL& l) { return l.ReqCleanAppIn(); }, {R"({"request": "LgCleAppIn"})"}},
        {"clean land applications without power", in(4), [](PL& l) { return l.ReqCleanAppLand(); },
         {Msg(2334)}},
        {"kick", in(2), [](PL& l) { return l.ReqKick("Bo", 7); },
         {R"({"request": "LgKick", "name": "Bo", "value": 7})"}},
        {"kick without power", in(3), [](PL& l) { return l.ReqKick("Bo", 7); }, {Msg(2334)}},
        {"kick nobody", in(2), [](PL& l) { return l.ReqKick(nullptr, 7); }, {Msg(1182)}},
    });
}

TEST_F(LeagueRequestTest, TextsAndNames)
{
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Modifying a text raises its event before the power, gold and filter checks, but not when the
    // text is unchanged, empty or the player is outside.
    const std::string bulletin = "OnLeagueEnv.OnRefBulletin";
    const std::string declaration = "OnLeagueEnv.OnRefDeclaration";
    // Gold equal to the cost (100 for the bulletin, 200 for the declaration) is refused with 2662.
    // Position names show 2339 for a repeat, checked before membership, and 2337 for an empty
    // name. 299 bag money is refused for the rename.
    Run({
        {"bulletin", in(0), [](PL& l) { return l.ReqModBulletin("New news"); },
         {R"({"request": "LgModBulletin", "text": "New news"})"}},
        // The same text is refused before the power is looked at.
        {"same bulletin without power", in(4), [](PL& l) { return l.ReqModBulletin("Old news"); }, {Msg(2716)}},
        {"bulletin without power", in(4), [](PL& l) { return l.ReqModBulletin("New news"); },
         {bulletin, Msg(2334)}},
        // The league's gold has to exceed the cost.
        {"bulletin at equal gold", [this] { Join(0), Obj().SetAttr(kLgAttrGold, 100); },
         [](PL& l) { return l.ReqModBulletin("New news"); }, {bulletin, Msg(2662)}},
        {"bulletin refused text", in(0), [](PL& l) { return l.ReqModBulletin("bad news"); },
         {bulletin, Msg(1194)}},
        {"bulletin outside", nullptr, [](PL& l) { return l.ReqModBulletin("New news"); }, {Msg(2436)}},
        {"empty bulletin", in(0), [](PL& l) { return l.ReqModBulletin(""); }, {Msg(1182)}},
        {"declaration", in(0), [](PL& l) { return l.ReqModDeclaration("New words"); },
         {R"({"request": "LgModDeclara", "text": "New words"})"}},
        // The vice leader's default powers (766) lack the declaration.
        {"declaration without power", in(1), [](PL& l) { return l.ReqModDeclaration("New words"); },
         {declaration, Msg(2334)}},
        {"declaration at equal gold", [this] { Join(0), Obj().SetAttr(kLgAttrGold, 200); },
         [](PL& l) { return l.ReqModDeclaration("New words"); }, {declaration, Msg(2662)}},
        {"same declaration", in(0), [](PL& l) { return l.ReqModDeclaration("Old words"); }, {Msg(2716)}},
        {"league name", in(0), [](PL& l) { return l.ReqChgLeagueName("Beta"); },
         {R"({"request": "LgChgLgN", "name": "Beta"})"}},
        {"league name refused", in(0), [](PL& l) { return l.ReqChgLeagueName("badly"); }, {Msg(1191)}},
        {"league name outside", nullptr, [](PL& l) { return l.ReqChgLeagueName("Beta"); }, {Msg(2436)}},
        {"position names", in(0), [](PL& l) { return l.ReqChgPosName("A", "B", "C", "D", "E"); },
         {R"({"request": "LgChgPosN", "name0": "A", "name1": "B", "name2": "C", "name3": "D", "name4": "E"})"}},
        // Two equal names are reported before membership is checked.
        {"equal position names outside", nullptr, [](PL& l) { return l.ReqChgPosName("A", "B", "A", "D", "E"); },
         {Result(2339)}},
        {"empty position name", in(0), [](PL& l) { return l.ReqChgPosName("A", "", "C", "D", "E"); },
         {Result(2337)}},
        {"position names without power", in(1), [](PL& l) { return l.ReqChgPosName("A", "B", "C", "D", "E"); },
         {Msg(2334)}},
        {"position names short of bag money", [this] { Join(0), SetBagMoney(299); },
         [](PL& l) { return l.ReqChgPosName("A", "B", "C", "D", "E"); }, {Msg(172)}},
    });
}

TEST_F(LeagueRequestTest, PositionsPowersAndTheLeader)
{
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Position 2 may promote; 3 may not demote, but 1 may. The leader may neither quit nor resign,
    // and a member at 4 cannot resign. Only the leader may hand over or edit powers. Applying for
    // leader needs the may-apply flag. Applying again while an application is held, or cancelling
    // without one, does nothing and returns 0.
    Run({
        {"promote", in(2), [](PL& l) { return l.ReqPromotMem("Bo", 3); },
         {R"({"request": "LgPromotMem", "name": "Bo", "value": 3})"}},
        {"demote without power", in(3), [](PL& l) { return l.ReqDemotMem("Bo", 3); }, {Msg(2334)}},
        {"demote", in(1), [](PL& l) { return l.ReqDemotMem("Bo", -3); },
         {R"({"request": "LgDemotMem", "name": "Bo", "value": -3})"}},
        {"resign", in(2), [](PL& l) { return l.ReqResign(1); }, {R"({"request": "LgResign", "value": 1})"}},
        {"resign as leader", in(0), [](PL& l) { return l.ReqResign(1); }, {Msg(2453)}},
        {"resign as member", in(4), [](PL& l) { return l.ReqResign(1); }, {Msg(2342)}},
        {"hand over", in(0), [](PL& l) { return l.ReqTransferLeader("Bo", 2); },
         {R"({"request": "LgTrfLeader", "name": "Bo", "value": 2})"}},
        {"hand over as vice leader", in(1), [](PL& l) { return l.ReqTransferLeader("Bo", 2); }, {Msg(2334)}},
        {"position powers edited",
         [this] {
             Join(0);
             // Position 2's default power is 14. Caching ui 9 as on sets bit 2^(9+1) = 1024, so
             // the request carries 14 + 1024 = 1038.
             Lg().CachePosPower(2, 9, 1);
         },
         [](PL& l) { return l.ReqModPosPower(2); },
         {R"({"request": "LgModPower", "position": 2, "power": 1038})"}},
        {"position 5", in(0), [](PL& l) { return l.ReqModPosPower(5); }, {Msg(1182)}},
        {"position powers as vice leader", in(1), [](PL& l) { return l.ReqModPosPower(2); }, {Msg(2334)}},
        {"apply for leader", [this] { Join(3), Flags(1, 0); }, [](PL& l) { return l.ReqApplyLeader(); },
         {R"({"request": "LgApplyLeader"})"}},
        {"apply for leader not allowed", in(3), [](PL& l) { return l.ReqApplyLeader(); }, {Msg(1182)}},
        // A running application is not sent again, silently.
        {"apply for leader twice", [this] { Join(3), Flags(1, 1); }, [](PL& l) { return l.ReqApplyLeader(); }, {}},
        {"cancel leader application", [this] { Join(3), Flags(1, 1); },
         [](PL& l) { return l.ReqCancelAppLeader(); }, {R"({"request": "LgCelApplyLeader"})"}},
        {"cancel without application", [this] { Join(3), Flags(1, 0); },
         [](PL& l) { return l.ReqCancelAppLeader(); }, {}},
    });
}

TEST_F(LeagueRequestTest, SearchesWithDefaults)
{
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Omitted arguments get defaults, visible in the decoded requests. ReqSrhLeagueLs adds e 1 and
    // f 0, the member and quit-member searches add -1 and 0, and statistics add 14, 0 and 2.
    // Member id 4000000000 stays unsigned. Application searches need position 2, land application
    // searches position 1.
    Run({
        {"league list", nullptr, [](PL& l) { return l.ReqSrhLeagueLs(1, "x", "y", 2, 3, 4); },
         {R"({"request": "LgSrhLgLs", "a": 1, "x": "x", "y": "y", "b": 2, "c": 3, "d": 4, "e": 1, "f": 0})"}},
        {"members", in(4), [](PL& l) { return l.ReqSrhMem(1, 4000000000u); },
         {R"({"request": "LgSrhMem", "a": 1, "b": 4000000000, "c": -1, "d": 0})"}},
        {"members outside", nullptr, [](PL& l) { return l.ReqSrhMem(1, 2); }, {Msg(2436)}},
        {"core members", nullptr, [](PL& l) { return l.ReqSrhCoreMem("Alpha"); },
         {R"({"request": "LgSrhCoreMem", "league": "Alpha"})"}},
        {"core members of no league", nullptr, [](PL& l) { return l.ReqSrhCoreMem(""); }, {Msg(2321)}},
        {"quit members", in(4), [](PL& l) { return l.ReqSrhQuitMem(2); },
         {R"({"request": "LgSrhQuitMem", "a": 2, "b": -1, "c": 0})"}},
        {"applications", in(2), [](PL& l) { return l.ReqSrhApplyIn(2, 4, 1); },
         {R"({"request": "LgSrhAppIn", "a": 2, "b": 4, "c": 1})"}},
        {"applications without power", in(3), [](PL& l) { return l.ReqSrhApplyIn(2); }, {Msg(2334)}},
        {"land applications", in(1), [](PL& l) { return l.ReqSrhApplyLand(0); },
         {R"({"request": "LgSrhAppLand", "a": 0, "b": -1, "c": 0})"}},
        {"land applications without power", in(2), [](PL& l) { return l.ReqSrhApplyLand(0); }, {Msg(2334)}},
        {"leader applications", in(4), [](PL& l) { return l.ReqSrhApplyLeader(3); },
         {R"({"request": "LgSrhAppLeader", "n": 3})"}},
        {"land applicants", in(4), [](PL& l) { return l.ReqSrhLandApplyPly(3); },
         {R"({"request": "LgSrhLandAppPly", "n": 3})"}},
        {"statistics", in(4), [](PL& l) { return l.ReqSrhStatistic(1); },
         {R"({"request": "LgSrhStatis", "a": 1, "b": 14, "c": 0, "d": 2})"}},
        {"course outside", nullptr, [](PL& l) { return l.ReqSrhCourse(1); }, {Msg(2436)}},
        {"war sign-up", nullptr, [](PL& l) { return l.ReqSrhWarLgSignup(1); },
         {R"({"request": "LgSrhWarSign", "n": 1})"}},
        {"war rank", nullptr, [](PL& l) { return l.ReqSrhWarLgRank(2); }, {R"({"request": "LgSrhWarRank", "n": 2})"}},
        {"war pairings", nullptr, [](PL& l) { return l.ReqSrhWarAgainstInfo(3, 4); },
         {R"({"request": "LgSrhWarAgainst", "a": 3, "b": 4})"}},
    });
}

TEST_F(LeagueRequestTest, TreasuryLandsSkillsExchangeTasksAndWar)
{
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Skills 1 to 7 with the cells every row needs; skill 7 may be
    // researched up to level 5.
    std::vector<cfgtest::Row> skills;
    // Seven skill rows with every column set; skill 7's original maximum level of 5 bounds its
    // research below.
    for (int32_t id = 1; id <= 7; ++id)
        skills.push_back({{kSkillAttrId, std::to_string(id)}, {kSkillAttrName, "s"}, {kSkillAttrStyle, "0"},
                          {kSkillAttrBasicType, "0"}, {kSkillAttrLv, "1"}, {kSkillAttrMaxLv, "1"},
                          {kSkillAttrCooldown, "0"}, {kSkillAttrTarget, "0"}, {kSkillAttrType, "0"},
                          {kSkillAttrDamageType, "0"}, {kSkillAttrHurtPercent, "0"}, {kSkillAttrCostVal, "0"},
                          {kSkillAttrExplodeProb, "0"}, {kSkillAttrExplodeDamage, "0"}, {kSkillAttrMissleForm, "0"},
                          {kSkillAttrMissleWaitTime, "0"}, {kSkillAttrMissleGenData, "0"},
                          {kSkillAttrOriginalLvMax, "5"}});
    // Installs the rows as the skill template table.
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("SkillTemplate"), gSkillTemplateSetCreator, skills));
    // Storing 0 or negative gold returns 0 silently, 1,001 exceeds the bag's 1,000, 49 is below
    // the minimum, and 60 passes. A 1,000 war sign-up passes, and 999 is dropped silently unless
    // it is continued (then 500 passes). League gold of 999 refuses a 1,000 sign-up. War limits of
    // position 5, contribution -1 or level 0 are dropped, and the defaults 4, 0, 1 report 1181.
    Run({
        {"store gold", in(4), [](PL& l) { return l.ReqStoreGold(60); }, {R"({"request": "LgStoreGold", "amount": 60})"}},
        {"store no gold", in(4), [](PL& l) { return l.ReqStoreGold(0); }, {}},
        {"store negative gold", in(4), [](PL& l) { return l.ReqStoreGold(-5); }, {}},
        {"store gold outside", nullptr, [](PL& l) { return l.ReqStoreGold(60); }, {Msg(2436)}},
        {"store more gold than the bag", in(4), [](PL& l) { return l.ReqStoreGold(1001); }, {Msg(172)}},
        {"store gold below the minimum", in(4), [](PL& l) { return l.ReqStoreGold(49); }, {Msg(2470)}},
        {"store IB", [this] { Join(4), me->OnPlayerAttrChanged(kAttrIB, 30); },
         [](PL& l) { return l.ReqStoreIB(30); }, {R"({"request": "LgStoreIB", "amount": 30})"}},
        {"store more IB than held", [this] { Join(4), me->OnPlayerAttrChanged(kAttrIB, 30); },
         [](PL& l) { return l.ReqStoreIB(31); }, {Msg(2810)}},
        {"silver", nullptr, [](PL& l) { return l.ReqStoreSilver(5) & l.ReqFetchSilver(6); },
         {R"({"request": "LgStoreSilver", "n": 5})", R"({"request": "LgFetchSilver", "n": 6})"}},
        {"taxes", nullptr, [](PL& l) { return l.ReqSetTax(1, 2, 3); },
         {R"({"request": "LgSetTax", "a": 1, "b": 2, "c": 3})"}},
        {"apply for land", [this] { Join(4), me->SetPoint(43, 40); }, [](PL& l) { return l.ReqApplyLand(3u); },
         {R"({"request": "LgApplyLand", "a": 3, "b": 0})"}},
        {"apply for land short of contribution", [this] { Join(4), me->SetPoint(43, 39); },
         [](PL& l) { return l.ReqApplyLand(3u, 1); }, {Msg(2451)}},
        {"recover house", in(0), [](PL& l) { return l.ReqRecoverHouse("Bo", 2); },
         {R"({"request": "LgRecHouse", "name": "Bo", "n": 2})"}},
        {"recover house without power", in(2), [](PL& l) { return l.ReqRecoverHouse("Bo", 2); }, {Msg(2334)}},
        {"league map", nullptr, [](PL& l) { return l.ReqTransToLgMap("gate"); },
         {R"({"request": "LgToLgMap", "text": "gate"})"}},
        {"research while researching", [this] { Join(0), Obj().SetAttr(kLgAttrCurDisSkill, 1200); },
         [](PL& l) { return l.ReqDiscussSkill(7); }, {Msg(2497)}},
        // Values above 4000 are not a research.
        {"research past an odd value",
         [this] {
             // 4001 is past 4000, so no research is running. At level 3, skill 7 may still rise;
             // level 4 passes and level 5 is refused.
             Join(0);
             Obj().SetAttr(kLgAttrCurDisSkill, 4001);
             SkillLevel(7, 3);
         },
         [](PL& l) { return l.ReqDiscussSkill(7); }, {R"({"request": "LgDisSkill", "skill": 7})"}},
        {"research", [this] { Join(1), SkillLevel(7, 4); }, [](PL& l) { return l.ReqDiscussSkill(7); },
         {R"({"request": "LgDisSkill", "skill": 7})"}},
        {"research at the skill's maximum", [this] { Join(1), SkillLevel(7, 5); },
         [](PL& l) { return l.ReqDiscussSkill(7); }, {Msg(2498)}},
        {"research without power", in(2), [](PL& l) { return l.ReqDiscussSkill(7); }, {Msg(2334)}},
        {"cancel research", [this] { Join(1), Obj().SetAttr(kLgAttrCurDisSkill, 1200); },
         [](PL& l) { return l.ReqCancelDiscussSkill(); }, {R"({"request": "LgCalDisSkill"})"}},
        {"cancel no research", in(1), [](PL& l) { return l.ReqCancelDiscussSkill(); }, {Msg(2499)}},
        {"exchange",
         [this] {
             Join(4);
             // This sync gives the state an exchange needs; without it ReqExchange reports 2483.
             Lg().ProcSyncAttr(0, 1);
             me->GetTask().SetTaskVal(30, 24);
         },
         [](PL& l) { return l.ReqExchange(); }, {R"({"request": "LgExchg"})"}},
        {"exchange none left", in(4), [](PL& l) { return l.ReqExchange(); }, {Msg(2483)}},
        {"exchange short of contribution",
         [this] {
             Join(4);
             Lg().ProcSyncAttr(0, 1);
             // 29 is one short of the 30 that passes, so the exchange reports 2451.
             me->GetTask().SetTaskVal(29, 24);
         },
         [](PL& l) { return l.ReqExchange(); }, {Msg(2451)}},
        {"exchange while an item waits",
         [this] {
             Join(4);
             me->GetTask().SetTaskVal(30, 24);
             // A waiting item blocks a new exchange with 2485. ExchgItemSuc(7, 2) gives an index
             // past the items, and receiving then reports 2484.
             Lg().ExchgItemSuc(2, 1);
         },
         [](PL& l) { return l.ReqExchange(); }, {Msg(2485)}},
        {"receive the item", [this] { Join(4), Lg().ExchgItemSuc(2, 1); },
         [](PL& l) { return l.ReqReceiveExchgItem(); }, {R"({"request": "LgRecExgItem"})"}},
        {"receive nothing waiting", in(4), [](PL& l) { return l.ReqReceiveExchgItem(); }, {Msg(2484)}},
        {"receive an index past the items", [this] { Join(4), Lg().ExchgItemSuc(7, 2); },
         [](PL& l) { return l.ReqReceiveExchgItem(); }, {Msg(2484)}},
        {"tasks", nullptr, [](PL& l) { return l.ReqChgTaskPos(1, 2) & l.ReqPublishTask(3) & l.ReqStartActive(); },
         {R"({"request": "LgChgTaskPos", "a": 1, "b": 2})", R"({"request": "LgPubTask", "n": 3})",
          R"({"request": "LgStAct"})"}},
        {"war sign-up", in(0), [](PL& l) { return l.ReqSignupWar(1000, 0); },
         {R"({"request": "LgSignWar", "amount": 1000, "continued": 0})"}},
        {"war sign-up below the minimum", in(0), [](PL& l) { return l.ReqSignupWar(999, 0); }, {}},
        {"continued war sign-up", in(0), [](PL& l) { return l.ReqSignupWar(500, 1); },
         {R"({"request": "LgSignWar", "amount": 500, "continued": 1})"}},
        {"war sign-up beyond the league's gold", [this] { Join(0), Obj().SetAttr(kLgAttrGold, 999); },
         [](PL& l) { return l.ReqSignupWar(1000, 0); }, {Msg(2662)}},
        {"war limit", in(0), [](PL& l) { return l.ReqWarLimit(3, 0, 1); },
         {R"({"request": "LgWarLimit", "position": 3, "contribute": 0, "level": 1})"}},
        {"war limit unchanged", in(0), [](PL& l) { return l.ReqWarLimit(4, 0, 1); }, {Msg(1181)}},
        {"war limit out of range", in(0), [](PL& l) { return l.ReqWarLimit(5, 0, 1) + l.ReqWarLimit(1, -1, 1) +
                                                             l.ReqWarLimit(1, 0, 0); },
         {}},
        {"war limit by a vice leader", in(1), [](PL& l) { return l.ReqWarLimit(3, 0, 1); }, {Msg(2334)}},
    });
}

// The upgrade rules in their order; the league starts at level 2 with every
// building at level 1, so the hall lacks buildings at its level.
TEST_F(LeagueRequestTest, BuildingUpgrades)
{
    auto in = [this](int32_t position) { return [this, position] { Join(position); }; };
    // Raises buildings 1 to 3 to level 2, the hall level from Reset, which lets the hall upgrade.
    auto hallReady = [this] {
        Join(0);
        for (int32_t b = 1; b <= 3; ++b)
            Obj().SetAttr(kLgAttrCoffers + b - 1, 2);
    };
    // Building 6 is out of range. A shop at 4, twice the hall's level 2, reports 2431. Below that,
    // kMaintainFloor + kBuildingGold passes while kMaintainFloor + 99 is refused. Popularity needs
    // the prosperity cost plus 100, so +99 is refused, and prosperity one below the cost is
    // refused. Cancelling sends only when a building runs and the player has the power.
    Run({
        {"building 1", in(0), [](PL& l) { return l.ReqBuild(1); }, {R"({"request": "LgBuild", "building": 1})"}},
        {"building 6", in(0), [](PL& l) { return l.ReqBuild(6); }, {Result(1182)}},
        {"outside", nullptr, [](PL& l) { return l.ReqBuild(1); }, {Result(2436)}},
        {"without power", in(2), [](PL& l) { return l.ReqBuild(1); }, {Result(2334)}},
        {"while building", [this] { Join(0), Obj().SetAttr(kLgAttrCurBuild, 0); },
         [](PL& l) { return l.ReqBuild(1); }, {Result(2425)}},
        {"a level without a row", [this] { Join(0), Obj().SetAttr(kLgAttrCoffers, 7); },
         [](PL& l) { return l.ReqBuild(1); }, {Result(2426)}},
        {"a level that cannot be upgraded", [this] { Join(0), Obj().SetAttr(kLgAttrLevel, 6); },
         [](PL& l) { return l.ReqBuild(0); }, {Result(2426)}},
        {"hall at the maximum", [this] { Join(0), Obj().SetAttr(kLgAttrLevel, 5); },
         [](PL& l) { return l.ReqBuild(0); }, {Result(2426)}},
        // Three buildings at the hall's level when four are needed.
        {"hall lacking buildings", [this] { Join(0), Obj().SetAttr(kLgAttrCoffers, 2), Obj().SetAttr(kLgAttrShop, 2); },
         [](PL& l) { return l.ReqBuild(0); }, {"OnPlayerEvent.RuntimeMessage needs level 2 2000 0"}},
        {"hall", hallReady, [](PL& l) { return l.ReqBuild(0); }, {R"({"request": "LgBuild", "building": 0})"}},
        {"building at the maximum", [this] { Join(0), Obj().SetAttr(kLgAttrLevel, 5), Obj().SetAttr(kLgAttrShop, 5); },
         [](PL& l) { return l.ReqBuild(2); }, {Result(2426)}},
        {"building twice the hall", [this] { Join(0), Obj().SetAttr(kLgAttrShop, 4); },
         [](PL& l) { return l.ReqBuild(2); }, {Result(2431)}},
        // Below twice the hall the gold decides next.
        {"building short of gold",
         [this] { Join(0), Obj().SetAttr(kLgAttrShop, 3), Obj().SetAttr(kLgAttrGold, leaguetest::kMaintainFloor + 99); },
         [](PL& l) { return l.ReqBuild(2); }, {Result(2428)}},
        {"building at exactly the gold",
         [this] { Join(0), Obj().SetAttr(kLgAttrGold, leaguetest::kMaintainFloor + leaguetest::kBuildingGold); },
         [](PL& l) { return l.ReqBuild(2); }, {R"({"request": "LgBuild", "building": 2})"}},
        // Popularity is compared with the prosperity cost and a margin of 100.
        {"popularity at prosperity cost + 99",
         [this] { Join(0), Obj().SetAttr(kLgAttrPopularity, leaguetest::kBuildingProsperity + 99); },
         [](PL& l) { return l.ReqBuild(3); }, {Result(2429)}},
        {"popularity at prosperity cost + 100",
         [this] { Join(0), Obj().SetAttr(kLgAttrPopularity, leaguetest::kBuildingProsperity + 100); },
         [](PL& l) { return l.ReqBuild(3); }, {R"({"request": "LgBuild", "building": 3})"}},
        {"prosperity short",
         [this] { Join(0), Obj().SetAttr(kLgAttrProsperity, leaguetest::kBuildingProsperity - 1); },
         [](PL& l) { return l.ReqBuild(4); }, {Result(2430)}},
        {"cancel", [this] { Join(0), Obj().SetAttr(kLgAttrCurBuild, 5); }, [](PL& l) { return l.ReqCancelBuild(); },
         {R"({"request": "LgCalBuild"})"}},
        {"cancel nothing", in(0), [](PL& l) { return l.ReqCancelBuild(); }, {}},
        {"cancel without power", [this] { Join(3), Obj().SetAttr(kLgAttrCurBuild, 5); },
         [](PL& l) { return l.ReqCancelBuild(); }, {}},
    });
}

// A request that would not fit whole is not sent at all.
TEST_F(LeagueRequestTest, OversizedRequestIsNotSent)
{
    Join(0);
    // Two of these strings do not fit in one request, so nothing goes out and the result is 0; one
    // long string with a short one fits and is sent.
    const std::string big(5000, 'x');
    EXPECT_EQ(Lg().ReqSrhLeagueLs(1, big.c_str(), big.c_str(), 2, 3, 4), 0);
    EXPECT_EQ(SentRaw().size(), 0u);
    EXPECT_EQ(Lg().ReqSrhLeagueLs(1, big.c_str(), "y", 2, 3, 4), 1);
    EXPECT_EQ(SentRaw().size(), 1u);
}

} // namespace
