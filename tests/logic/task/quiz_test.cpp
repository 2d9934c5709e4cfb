/*
 * Tests SAnswerMgr, which reads the quiz state message into the current question id, index and
 * elapsed time, a ranking, and the local player's choice order. It also tests SPlayerAnswer, which
 * reads question texts through that order, keeps prop counts and a score, and sends the quiz
 * requests. State builds the message bytes by hand, and Apply feeds them through SendExact. Apply
 * returns the raised events and, optionally, the handler's result: 1 for an accepted message and 0
 * for a rejected one. A rejected message must leave every earlier value in place.
 */
#include "task/quiz.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/quiz_race_tables.h"
#include "player/player.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;
using activitytest::Events;

struct Rank {
    std::string name;
    int32_t score;
};

// Message 140 sub-id 0; `count` differs from the records when given.
Bytes State(uint32_t id, uint8_t index, int32_t elapsed, std::vector<uint8_t> order, std::vector<Rank> ranks,
            int count = -1)
{
    // Byte 0 is the message and byte 1 the sub-id, bytes 2 to 5 hold the question id, byte 6 the
    // index and byte 7 the record count. The count takes the ranks' size unless one is given.
    Bytes m{kMsgAnswer, 0, 0, 0, 0, 0, index, static_cast<uint8_t>(count < 0 ? ranks.size() : count)};
    StoreLe32(m.data() + 2, id);
    // The message grows to 12 bytes so the elapsed value fits at offsets 8 to 11, little-endian
    // like the id.
    m.resize(12);
    StoreLe32(m.data() + 8, static_cast<uint32_t>(elapsed));
    // The order bytes follow at offset 12. With the usual four, the header ends at 16, which is
    // why cutting at 15 is one byte short.
    m.insert(m.end(), order.begin(), order.end());
    for (const Rank& r : ranks) {
        Bytes rec(kAnswerRankRecordLen, 0);
        // Each record is zero-filled and holds at most kAnswerRankNameLen name bytes, with the
        // score right after them.
        std::memcpy(rec.data(), r.name.data(), std::min<size_t>(r.name.size(), kAnswerRankNameLen));
        StoreLe32(rec.data() + kAnswerRankNameLen, static_cast<uint32_t>(r.score));
        m.insert(m.end(), rec.begin(), rec.end());
    }
    return m;
}

class QuizTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        tolua_usertype(L(), "SAnswerMgr");
        mgr = std::make_unique<SAnswerMgr>();
        ASSERT_TRUE(mgr->Init());
        ClearRaised();
    }
    void TearDown() override
    {
        mgr.reset();
        ActivityCore::TearDown();
    }
    Events Apply(const Bytes& m, int* answer = nullptr)
    {
        ClearRaised();
        const int r = SendExact(*mgr, m);
        if (answer != nullptr)
            *answer = r;
        return Raised();
    }
    std::vector<std::string> RankLines()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < mgr->GetRankMemInfoNum(); ++i) {
            const SAnswerRankDetailInfo* r = mgr->GetAnswerRankInfoByIdx(i);
            // The ranking is read back as "name score" lines in index order.
            out.push_back(std::string(r->Name) + " " + std::to_string(r->Score));
        }
        return out;
    }
    SPlayerAnswer& Answer() { return me->GetAnswer(); }

    std::unique_ptr<SAnswerMgr> mgr;
};

TEST_F(QuizTest, ModuleStates)
{
    EXPECT_EQ(LuaText("AnswerMgr ~= nil"), "true");
    EXPECT_EQ(mgr->GetCurQuestionIdx(), 0);
    // A fresh module has index 0, prepare time 4 and 30 questions. After Reset the index becomes
    // -1, the id 0 and the ranking empty.
    EXPECT_EQ(mgr->GetAnsweringPrepareTime(), 4);
    EXPECT_EQ(mgr->GetQuestionTotalNum(), 30);
    Apply(State(9, 2, 1, {0, 1, 2, 3}, {{"Ann", 5}}));
    mgr->Reset();
    EXPECT_EQ(mgr->GetCurQuestionIdx(), -1);
    EXPECT_EQ(mgr->GetCurQuestionID(), 0u);
    EXPECT_EQ(mgr->GetRankMemInfoNum(), 0);
    EXPECT_EQ(mgr->GetAnswerRankInfoByIdx(0), nullptr);
    EXPECT_EQ(mgr->GetAnswerRankInfoByIdx(-1), nullptr);
}

TEST_F(QuizTest, StateMessageReportsTheRemainingTime)
{
    // Remaining time is 10 minus elapsed for index 0 and 29 minus elapsed for any other index,
    // floored at 0. For example, 29 - 12 = 17 and 29 - (-5) = 34, while 29 - INT32_MIN does not
    // fit in 32 bits and comes out as INT32_MAX.
    struct Case {
        uint8_t index;
        int32_t elapsed;
        int32_t remaining;
    } cases[] = {
        {0, 3, 7},      // the first question runs 10 seconds
        {0, 12, 0},     // never below 0
        {3, 12, 17},    // the others 29
        {3, -5, 34},
        // The server's value in full: no overflow on the way.
        {3, INT32_MIN, INT32_MAX},
        {255, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.elapsed));
        int answer = 0;
        EXPECT_EQ(Apply(State(77, c.index, c.elapsed, {3, 2, 1, 0}, {}), &answer),
                  Events{"OnPlayerEvent.OnReceiveAnswerInfo " + std::to_string(c.index) + " 77 " +
                         std::to_string(c.remaining)});
        // Each message is accepted, and its index and elapsed value are stored as received.
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(mgr->GetCurQuestionIdx(), c.index);
        EXPECT_EQ(mgr->GetElapsedTime(), c.elapsed);
    }
}

TEST_F(QuizTest, StateMessageReplacesTheRanking)
{
    Apply(State(1, 0, 0, {0, 1, 2, 3}, {{"Ann", 5}, {"Bob", -1}, {"Cid", 3}}));
    // Scores are signed, so Bob's -1 stays -1, and records keep their message order.
    EXPECT_EQ(RankLines(), (std::vector<std::string>{"Ann 5", "Bob -1", "Cid 3"}));
    // A name that fills its 17 bytes keeps 16 characters.
    Apply(State(2, 1, 0, {0, 1, 2, 3}, {{"ABCDEFGHIJKLMNOPQ", 9}}));
    EXPECT_EQ(RankLines(), std::vector<std::string>{"ABCDEFGHIJKLMNOP 9"});
    // A message with no records empties the ranking but still takes the new question id.
    Apply(State(3, 2, 0, {0, 1, 2, 3}, {}));
    EXPECT_TRUE(RankLines().empty());
    EXPECT_EQ(mgr->GetCurQuestionID(), 3u);
}

TEST_F(QuizTest, MalformedStateMessagesChangeNothing)
{
    const Bytes good = State(5, 4, 1, {1, 0, 3, 2}, {{"Ann", 5}});
    Apply(good);
    Bytes otherSub = State(6, 5, 1, {0, 1, 2, 3}, {});
    // Byte 1 is the sub-id, and 1 is not one this handler accepts.
    otherSub[1] = 1;
    // Each bad message is either shorter than its count says or has another sub-id. Count 2 with
    // one record and count 255 with none both run past the end.
    struct Case {
        const char* what;
        Bytes msg;
    } cases[] = {
        {"id alone", Bytes{kMsgAnswer}},
        {"header one byte short", Bytes(good.begin(), good.begin() + 15)},
        {"count past the end", State(6, 5, 1, {0, 1, 2, 3}, {{"Bob", 1}}, 2)},
        {"count 255 with no records", State(6, 5, 1, {0, 1, 2, 3}, {}, 255)},
        {"last record one byte short", Bytes(good.begin(), good.end() - 1)},
        {"another sub-id", otherSub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int answer = -1;
        EXPECT_TRUE(Apply(c.msg, &answer).empty());
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(mgr->GetCurQuestionID(), 5u);
        EXPECT_EQ(mgr->GetCurQuestionIdx(), 4);
        EXPECT_EQ(mgr->GetElapsedTime(), 1);
        EXPECT_EQ(RankLines(), std::vector<std::string>{"Ann 5"});
        // Order[0] is 1 from the good message, so none of the rejected cases wrote the player's
        // order.
        EXPECT_EQ(Answer().Order[0], 1);
    }
}

TEST_F(QuizTest, StateWithoutTheLocalPlayerIsIgnored)
{
    // Without the local player the whole state is dropped: no event, no id and no ranking.
    me->Clear();
    EXPECT_TRUE(Apply(State(5, 4, 1, {1, 0, 3, 2}, {{"Ann", 5}})).empty());
    EXPECT_EQ(mgr->GetCurQuestionID(), 0u);
    EXPECT_EQ(mgr->GetRankMemInfoNum(), 0);
}

TEST_F(QuizTest, ChoicesFollowTheServersOrder)
{
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("answerquestion"), gAnswerQuestCfgCreator,
                             {{{1, "Which?"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, "d"}}}));
    // Order 3, 2, 9, 0 maps place 0 to choice 3, place 1 to choice 2, place 2 to a choice 9 that
    // does not exist, and place 3 to choice 0.
    Apply(State(1, 0, 0, {3, 2, 9, 0}, {}));
    EXPECT_STREQ(Answer().GetQuestionContent(1), "Which?");
    // Only id 1 has a row here, so 0 and 2 give "".
    EXPECT_STREQ(Answer().GetQuestionContent(0), "");
    EXPECT_STREQ(Answer().GetQuestionContent(2), "");
    const char* want[] = {"d", "c", "", "a", ""};   // place 2 names choice 9: none
    for (int32_t place = 0; place <= 4; ++place)
        EXPECT_STREQ(Answer().GetQuestionChoice(place, 1), want[place]) << place;
    EXPECT_STREQ(Answer().GetQuestionChoice(-1, 1), "");
}

TEST_F(QuizTest, PropsAndScore)
{
    // Prop 0 starts at 3, while 2 and -1 are not props and give -1.
    EXPECT_EQ(Answer().GetPropCnt(0), 3);
    EXPECT_EQ(Answer().GetPropCnt(2), -1);
    EXPECT_EQ(Answer().GetPropCnt(-1), -1);
    std::vector<int32_t> removed, left;
    for (int i = 0; i < 4; ++i) {
        removed.push_back(Answer().RemovePropCnt(0));
        left.push_back(Answer().GetPropCnt(0));
    }
    // Each removal takes one and returns 1. Once the count is 0, a removal returns 0 and the count
    // stays at 0.
    EXPECT_EQ(removed, (std::vector<int32_t>{1, 1, 1, 0}));
    EXPECT_EQ(left, (std::vector<int32_t>{2, 1, 0, 0}));
    // An index outside the props removes nothing and returns 0.
    EXPECT_EQ(Answer().RemovePropCnt(5), 0);
    Answer().ProcessSyncPlayerScore(40);
    EXPECT_EQ(Answer().GetPlayerScore(), 40);
    Answer().ResetPlayerInfo();
    EXPECT_EQ(Answer().GetPlayerScore(), 0);
    // ResetPlayerInfo zeroes the score and refills prop 0 to 3.
    EXPECT_EQ(Answer().GetPropCnt(0), 3);
}

TEST_F(QuizTest, RequestsCheckIndexChoiceAndProps)
{
    // Question index 3 is current, and Props[1] is emptied for the used-up case.
    Apply(State(8, 3, 0, {0, 1, 2, 3}, {}));
    Answer().Props[1] = 0;
    // A request goes out only for the current index 3, a choice from 0 to 3, and a prop that
    // exists and has a count left. Each call returns 1 exactly when it sends.
    struct Case {
        const char* what;
        std::function<int32_t(SPlayerAnswer&)> call;
        std::vector<std::string> sent;
    } cases[] = {
        {"answer", [](SPlayerAnswer& a) { return a.ReqAnswerQuestion(3, 2); }, {"ReqAns u3 u2"}},
        {"answer another question", [](SPlayerAnswer& a) { return a.ReqAnswerQuestion(2, 2); }, {}},
        {"choice 4", [](SPlayerAnswer& a) { return a.ReqAnswerQuestion(3, 4); }, {}},
        {"prop 0", [](SPlayerAnswer& a) { return a.ReqUseProp(0, 3); }, {"ReqUsP u0 u3"}},
        {"prop 1 used up", [](SPlayerAnswer& a) { return a.ReqUseProp(1, 3); }, {}},
        {"prop 2", [](SPlayerAnswer& a) { return a.ReqUseProp(2, 3); }, {}},
        {"prop for another question", [](SPlayerAnswer& a) { return a.ReqUseProp(0, 4); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(Answer()), c.sent.empty() ? 0 : 1);
        EXPECT_EQ(Sent(), c.sent);
    }
    // Using a prop leaves its count to the scripts.
    EXPECT_EQ(Answer().GetPropCnt(0), 3);
}

TEST_F(QuizTest, OpeningNeedsLevelFifteen)
{
    Apply(State(8, 6, 0, {0, 1, 2, 3}, {}));
    levels.level = 14;
    // Level 14 is refused silently. From level 15 the request carries the state and the current
    // index 6.
    EXPECT_EQ(Answer().ReqChgAnswerState(1), 0);
    EXPECT_TRUE(Sent().empty());
    levels.level = 15;
    EXPECT_EQ(Answer().ReqChgAnswerState(1), 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{"ReqOpnAns u1 u6"});
    // After leaving the game the index is -1 and goes out as such.
    mgr->Reset();
    Answer().ReqChgAnswerState(0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"ReqOpnAns u0 u4294967295"});
}

TEST_F(QuizTest, BeginAnswerAsksOnQuizMapsOnly)
{
    struct Case {
        int32_t level, mapType;
        bool asks;
    } cases[] = {
        {15, 0, true}, {15, 4, true}, {15, 5, true}, {15, 6, true},
        {15, 1, false}, {15, -1, false}, {14, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " on map type " + std::to_string(c.mapType));
        levels.level = c.level;
        maps.mapType = c.mapType;
        // Score and prop 0 are changed before each BeginAnswer so that its reset is visible.
        Answer().ProcessSyncPlayerScore(9);
        Answer().Props[0] = 1;
        ClearRaised();
        Answer().BeginAnswer();
        EXPECT_EQ(Raised(), c.asks ? Events{"OnPlayerEvent.OnOpenAnswerCofirm"} : Events{});
        // The quiz state starts afresh either way.
        EXPECT_EQ(Answer().GetPlayerScore(), 0);
        EXPECT_EQ(Answer().GetPropCnt(0), 3);
    }
    ClearRaised();
    Answer().ProcessSyncPlayerScore(9);
    // EndAnswer passes its text and number into the close event and zeroes the score.
    Answer().EndAnswer("Well done", 12);
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.OnCloseAnswerWnd Well done 12"});
    EXPECT_EQ(Answer().GetPlayerScore(), 0);
}

} // namespace

namespace {

// The quiz traffic as the independent codec writes and reads it.
TEST_F(QuizTest, PeerMessagesAndRequests)
{
    const auto msgs = activitytest::PeerMessages({
        R"({"msg": "quiz_state", "id": 12, "index": 2, "elapsed": 4, "order": [2, 3, 0, 1], )"
        R"("ranks": [["Ann", 30], ["Bob", 25]]})",
        R"({"msg": "quiz_state", "id": 13, "index": 3, "ranks": [["Cid", 1]], "count": 2})",
        R"({"msg": "quiz_state", "id": 14, "index": 3, "ranks": [["Cid", 1]], "cut": 36})",
        R"({"msg": "quiz_state", "id": 15, "index": 3, "extra": 3})",
    });
    ASSERT_EQ(msgs.size(), 4u);
    // Index 2 with elapsed 4 leaves 29 - 4 = 25.
    EXPECT_EQ(Apply(msgs[0]), Events{"OnPlayerEvent.OnReceiveAnswerInfo 2 12 25"});
    EXPECT_EQ(RankLines(), (std::vector<std::string>{"Ann 30", "Bob 25"}));
    EXPECT_EQ(Answer().Order[0], 2);
    // A count of 2 over one record and a message cut short are both rejected, so id 12 stays.
    EXPECT_TRUE(Apply(msgs[1]).empty());
    EXPECT_TRUE(Apply(msgs[2]).empty());
    EXPECT_EQ(mgr->GetCurQuestionID(), 12u);
    // Bytes after the last record are not a record.
    EXPECT_EQ(Apply(msgs[3]), Events{"OnPlayerEvent.OnReceiveAnswerInfo 3 15 29"});
    EXPECT_EQ(mgr->GetRankMemInfoNum(), 0);

    levels.level = 20;
    // Level 20 passes the level 15 check, and all three requests carry the current index 3.
    Answer().ReqChgAnswerState(1);
    Answer().ReqAnswerQuestion(3, 0);
    Answer().ReqUseProp(1, 3);
    EXPECT_EQ(activitytest::PeerDecode(SentRaw()),
              (std::vector<std::string>{R"({"request": "ReqOpnAns", "state": 1, "index": 3})",
                                        R"({"request": "ReqAns", "index": 3, "choice": 0})",
                                        R"({"request": "ReqUsP", "prop": 1, "index": 3})"}));
}

} // namespace
