// The questions to the game masters: message 135 built by the Python peer
// (tools/auction_codec.py) and handed over in buffers of exactly their
// length, and the three named requests read back by the same peer.
#include "social/gm_mgr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_core.h"
#include "player/player.h"
#include "tests/logic/player/feature_fixture.h"
#include "tests/logic/social/auction_peer.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using auctiontest::Lines;

// Builds one question entry in the peer's JSON form, with the numeric fields unquoted.
std::string Question(uint32_t id, int type, const std::string& question, const std::string& answer, int assess)
{
    return R"({"id": )" + std::to_string(id) + R"(, "type": )" + std::to_string(type) + R"(, "question": ")" +
           question + R"(", "answer": ")" + answer + R"(", "assess": )" + std::to_string(assess) + "}";
}
std::string QuestionList(const std::string& questions, const std::string& more = "")
{
    // The header values -5 and 300 come back in OnRefQueList on either side of the question count.
    // more is spliced in after the array to add keys such as count or cut.
    return R"({"msg": 135, "a": -5, "b": 300, "questions": [)" + questions + "]" + more + "}";
}

class GMTest : public playertest::ZonedFeatureCore {
protected:
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        // Stops here if the base setup failed, so nothing touches a half-built core.
        if (HasFatalFailure())
            return;
        // Logs calls into OnGMEnv and OnPlayerEvent so that Raised can return them as text.
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnGMEnv", "OnPlayerEvent"}).c_str()));
        tolua_usertype(L(), "SClientGameMasterMgr");
        // kGMStrWait gets readable text, which the wait cases expect as the shown message.
        playertest::Strings()[kGMStrWait] = "Wait a while";
        gm = std::make_unique<SClientGameMasterMgr>();
        ASSERT_TRUE(gm->Init());
        // Frames and events from setup are dropped, so each test sees only its own.
        connection.frames.clear();
        ClearRaised();
    }
    void TearDown() override
    {
        gm.reset();
        ZonedFeatureCore::TearDown();
    }

    int SendJson(const std::string& json)
    {
        // Returns what the manager's handler returned: 1 for each accepted list in these tests and
        // 0 for each refused one.
        return worldtest::SendExact(*gm, worldtest::EncodeWithPeer("auction_codec.py", "gm", {json}).at(0));
    }
    // The named requests sent since the last call, as the peer reads them.
    Lines Requests()
    {
        connection.sent.clear();
        return auctiontest::DecodeSent(connection.frames);
    }
    Lines Log()
    {
        // Log empties the event log, so each call returns only events raised since the previous
        // one.
        Lines out = Raised();
        ClearRaised();
        return out;
    }

    std::unique_ptr<SClientGameMasterMgr> gm;
};

TEST_F(GMTest, QuestionListReplacesTheHeldQuestions)
{
    // The question and answer are each 300 q characters, and the stored copies keep 255 of them.
    const std::string longText(300, 'q');   // the peer sends the 260-byte field full
    ASSERT_EQ(SendJson(QuestionList(Question(7, 2, "Where is the smith?", "In the valley.", 1) + ", " +
                                    Question(0xFFFFFFFFu, 3, longText, longText, 255))),
              1);
    EXPECT_EQ(Log(), (Lines{"OnGMEnv.OnRefQueList -5 2 300"}));
    ASSERT_EQ(gm->GetCurQueNum(), 2);
    const SClientGMQuestionDesc* q = gm->GetQueDesc(0);
    EXPECT_EQ(q->QuestionID, 7u);
    EXPECT_EQ(q->QuestionType, 2u);
    EXPECT_STREQ(q->QuestionDesc, "Where is the smith?");
    EXPECT_STREQ(q->AnswerDesc, "In the valley.");
    EXPECT_EQ(q->AssessType, 1);
    const SClientGMQuestionDesc* full = gm->GetQueDesc(1);
    EXPECT_EQ(full->QuestionID, 0xFFFFFFFFu);
    EXPECT_EQ(std::string(full->QuestionDesc), std::string(255, 'q')) << "byte 255 is forced to NUL";
    EXPECT_EQ(std::string(full->AnswerDesc), std::string(255, 'q'));
    EXPECT_EQ(full->AssessType, 255);
    // Index 2, one past the count, and index -1 both return null.
    EXPECT_EQ(gm->GetQueDesc(2), nullptr);
    EXPECT_EQ(gm->GetQueDesc(-1), nullptr);

    // Ten questions are the most a list holds; an empty list empties.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += (i ? ", " : "") + Question(static_cast<uint32_t>(i), 0, "x", "", 0);
    ASSERT_EQ(SendJson(QuestionList(ten)), 1);
    EXPECT_EQ(gm->GetCurQueNum(), 10);
    ASSERT_EQ(SendJson(QuestionList("")), 1);
    EXPECT_EQ(gm->GetCurQueNum(), 0);
    EXPECT_EQ(Log(), (Lines{"OnGMEnv.OnRefQueList -5 10 300", "OnGMEnv.OnRefQueList -5 0 300"}));

    // Leaving the game keeps the list.
    ASSERT_EQ(SendJson(QuestionList(Question(7, 2, "a", "b", 1))), 1);
    gm->Reset();
    gm->Shutdown();
    EXPECT_EQ(gm->GetCurQueNum(), 1);
}

TEST_F(GMTest, BadListsChangeNothing)
{
    ASSERT_EQ(SendJson(QuestionList(Question(7, 2, "a", "b", 1))), 1);
    ClearRaised();
    std::string eleven;
    // Eleven entries, one more than the ten a list holds.
    for (int i = 0; i < 11; ++i)
        eleven += (i ? ", " : "") + Question(static_cast<uint32_t>(i), 0, "x", "", 0);
    struct Case {
        const char* what;
        std::string json;
    } cases[] = {
        {"11 questions", QuestionList(eleven)},
        {"count 2, one entry", QuestionList(Question(1, 0, "x", "", 0), R"(, "count": 2)")},
        {"entry cut by a byte", QuestionList(Question(1, 0, "x", "", 0), R"(, "cut": 535)")},
        {"header cut", QuestionList("", R"(, "cut": 6)")},
        {"sub-id 1", R"({"msg": 135, "sub": 1})"},
    };
    // Each bad list returns 0, raises nothing and leaves question 7 as the only one held.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendJson(c.json), 0);
        EXPECT_TRUE(Log().empty());
        ASSERT_EQ(gm->GetCurQueNum(), 1);
        EXPECT_EQ(gm->GetQueDesc(0)->QuestionID, 7u);
    }
}

TEST_F(GMTest, RequestsAsATable)
{
    // now is the server time, and the wait cases set QuestionTime relative to it.
    const uint32_t now = SSvrUnixTimeStamp();
    const std::string none;
    const std::string text255(255, 'a');
    // Only types 0 to 3 with 1 to 255 characters of text go out. A question time later than now
    // shows the wait text, and one at or before now lets the question through. A refused type is
    // rejected without showing the wait. ReqGetQue and ReqAssess send their values as unsigned, so
    // -1 appears as 4294967295, and ratings outside 0 to 3 send nothing.
    struct Case {
        const char* what;
        uint32_t questionTime;
        std::function<void(SClientGameMasterMgr&)> call;
        std::string sent, shown;
    } cases[] = {
        {"question", 0, [](auto& g) { g.ReqCmtQue(1, "Help"); },
         R"({"request": "ReqCmtQue", "type": 1, "text": "Help"})", none},
        {"255 characters", 0, [&](auto& g) { g.ReqCmtQue(3, text255.c_str()); },
         R"({"request": "ReqCmtQue", "type": 3, "text": ")" + text255 + R"("})", none},
        {"256 characters", 0, [&](auto& g) { g.ReqCmtQue(0, (text255 + "a").c_str()); }, none, none},
        {"empty text", 0, [](auto& g) { g.ReqCmtQue(0, ""); }, none, none},
        {"no text", 0, [](auto& g) { g.ReqCmtQue(0, nullptr); }, none, none},
        {"type 4", 0, [](auto& g) { g.ReqCmtQue(4, "Help"); }, none, none},
        {"type -1", 0, [](auto& g) { g.ReqCmtQue(-1, "Help"); }, none, none},
        // The wait: the question time less the server's time.
        {"a second to wait", now + 1, [](auto& g) { g.ReqCmtQue(0, "Help"); }, none, "Wait a while"},
        {"an hour to wait", now + 3600, [](auto& g) { g.ReqCmtQue(0, "Help"); }, none, "Wait a while"},
        {"time reached", now, [](auto& g) { g.ReqCmtQue(0, "Help"); },
         R"({"request": "ReqCmtQue", "type": 0, "text": "Help"})", none},
        {"time passed", now - 1, [](auto& g) { g.ReqCmtQue(2, "Help"); },
         R"({"request": "ReqCmtQue", "type": 2, "text": "Help"})", none},
        // A refused question shows nothing even while the player waits.
        {"type 4 while waiting", now + 5, [](auto& g) { g.ReqCmtQue(4, "Help"); }, none, none},
        {"fetch", 0, [](auto& g) { g.ReqGetQue(); }, R"({"request": "ReqGetQue", "value": 0})", none},
        {"fetch -1", 0, [](auto& g) { g.ReqGetQue(-1); }, R"({"request": "ReqGetQue", "value": 4294967295})",
         none},
        {"rate", 0, [](auto& g) { g.ReqAssess(7, 3); }, R"({"request": "ReqAssess", "id": 7, "rating": 3})", none},
        {"rate 0", 0, [](auto& g) { g.ReqAssess(-1, 0); },
         R"({"request": "ReqAssess", "id": 4294967295, "rating": 0})", none},
        {"rate -1", 0, [](auto& g) { g.ReqAssess(7, -1); }, none, none},
        {"rate 4", 0, [](auto& g) { g.ReqAssess(7, 4); }, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QuestionTime is set for each case. 0 lies in the past, so no wait applies.
        me->QuestionTime = c.questionTime;
        c.call(*gm);
        EXPECT_EQ(Requests(), c.sent.empty() ? Lines{} : Lines{c.sent});
        EXPECT_EQ(Log(), auctiontest::Shown(c.shown));
    }
}

TEST_F(GMTest, WithoutTheLocalPlayerOnlyTheRatingGoesOut)
{
    me->QuestionTime = SSvrUnixTimeStamp() + 60;
    // Resetting the player set removes the local player, after which QuestionWait reports 0.
    set->Reset();
    ASSERT_EQ(SGetMe(), nullptr);
    EXPECT_EQ(SClientGameMasterMgr::QuestionWait(), 0);
    gm->ReqCmtQue(0, "Help");
    gm->ReqGetQue(0);
    gm->ReqAssess(7, 1);
    // Only the rating is sent. The question and the fetch go out only with a local player, and
    // nothing is shown.
    EXPECT_EQ(Requests(), (Lines{R"({"request": "ReqAssess", "id": 7, "rating": 1})"}));
    EXPECT_TRUE(Log().empty());
}

} // namespace
