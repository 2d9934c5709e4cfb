/*
 * Checks the sign-up handler from both ends. Sign-up messages are built by MonthData or by the
 * peer codec, sent through SendExact to a fresh SSignupMgr, and the test checks the answer, the
 * raised events and what the local player's m_Signup then holds. SignupTexts drives the task
 * manager's Signup with join and leave texts from the string table. It expects only a single name
 * conversion to be expanded; any other text is shown as written.
 */
#include "task/signup_mgr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "player/player.h"
#include "tests/logic/task/activity_test_util.h"
#include "tests/logic/task/task_mgr_fixture.h"

namespace {

using activitytest::Bytes;
using activitytest::Events;

// Message 137 sub-id 0: month, the two flags, then the sign-up times.
Bytes MonthData(int32_t month, std::vector<int32_t> times, uint8_t sub = 0)
{
    // The header is eight bytes: the id, the sub-id, the month as little-endian 32 bits at offset
    // 2, then two zero flag bytes. Each time follows as four little-endian bytes, so MonthData(3,
    // {a, b}) is 16 bytes long.
    Bytes m{kMsgSignup, sub, 0, 0, 0, 0, 0, 0};
    StoreLe32(m.data() + 2, static_cast<uint32_t>(month));
    for (int32_t t : times) {
        Bytes v(4);
        StoreLe32(v.data(), static_cast<uint32_t>(t));
        m.insert(m.end(), v.begin(), v.end());
    }
    return m;
}

class SignupMgrTest : public activitytest::ActivityCore {
protected:
    SSignupMgr mgr;
};

TEST_F(SignupMgrTest, MonthDataGoesToTheLocalPlayer)
{
    const Bytes good = MonthData(3, {1700000000, 1700086400});
    struct Case {
        const char* what;
        Bytes msg;
        int answer;
        Events events;
    } cases[] = {
        {"another sub-id", MonthData(4, {1}, 1), 0, {}},
        {"header one byte short", Bytes(good.begin(), good.begin() + 7), 0, {}},
        {"id alone", Bytes{kMsgSignup}, 0, {}},
        // A time cut short at the end is not a time.
        {"month data", Bytes(good.begin(), good.end() - 1), 1, {"OnPlayerEvent.OnSignupMonthData 3"}},
    };
    // The cases share one manager and one player. Only the last case is accepted (answer 1); it
    // drops the final byte, so just the first of its two times is whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        EXPECT_EQ(SendExact(mgr, c.msg), c.answer);
        EXPECT_EQ(Raised(), c.events);
    }
    // The one accepted case left its single whole time, 1700000000.
    EXPECT_EQ(me->m_Signup.GetSignupDateCnt(), 1);
    EXPECT_EQ(me->m_Signup.GetSignupDate(0), 1700000000);
    // Once the player is cleared, even the full, well-formed message is expected to answer 0 and
    // raise nothing.
    me->Clear();
    ClearRaised();
    EXPECT_EQ(SendExact(mgr, good), 0);
    EXPECT_TRUE(Raised().empty());
}

TEST_F(SignupMgrTest, PeerMessages)
{
    // The second message is cut by the peer at 7 bytes, one short of the eight-byte header.
    const auto msgs = activitytest::PeerMessages({
        R"({"msg": "signup", "month": 5, "sets_count": 1, "times": [1700000000, 1700086400, 0, 5]})",
        R"({"msg": "signup", "month": 6, "cut": 7})",
    });
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(SendExact(mgr, msgs[0]), 1);
    // A time of 0 ends the list.
    EXPECT_EQ(me->m_Signup.GetSignupDateCnt(), 2);
    EXPECT_EQ(me->m_Signup.GetAccSignupTimes(), 2);
    // The refused cut message leaves the month from the first message in place.
    EXPECT_EQ(SendExact(mgr, msgs[1]), 0);
    EXPECT_EQ(me->m_Signup.DataMonth, 5);
}

// The sign-up texts are data used as formats with one task name: whatever
// else they ask for is shown as written, never handed to printf.
class SignupTexts : public tasktest::TaskWorld {};

// Each case first leaves with mode 3 and clears the events, so only the join text and the change
// event of the case remain. "%8s" pads "Arena" to eight characters; the 3000-character name shows
// whole.
TEST_F(SignupTexts, FormatsFromDataAreChecked)
{
    const std::string longName(3000, 'n');
    ASSERT_TRUE(TaskTable({{{"name", "Arena"}}, {{"name", longName}}}));
    struct Case {
        const char* what;
        uint32_t id;
        std::string join;
        std::string shown;   // empty: no text
    } cases[] = {
        {"the name", 1, "Joined %s!", "Joined Arena!"},
        {"a write-back conversion", 1, "Joined %s%n", "Joined %s%n"},
        {"a width from the arguments", 1, "Joined %*d %s", "Joined %*d %s"},
        {"two names asked for", 1, "%s and %s", "%s and %s"},
        {"a width on the name", 1, "[%8s]", "[   Arena]"},
        {"no conversion", 1, "Joined.", "Joined."},
        {"a long name", 2, "%s", longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tasktest::Strings()[kStrSignupJoin] = c.join;
        mgr->Signup(0, 3);
        ClearEvents();
        mgr->Signup(c.id, 0);
        EXPECT_EQ(Events(), (activitytest::Events{"OnPlayerEvent.RuntimeMessage " + c.shown + " 2000 0",
                                    "OnPlayerEvent.ActivityChg"}));
    }
    // Leaving shows the left activity's name with text 658.
    tasktest::Strings()[kStrSignupLeave] = "Left %s%%";
    // Join Arena and then leave with id 0; "%%" in the leave text comes out as one percent sign.
    mgr->Signup(1, 0);
    ClearEvents();
    mgr->Signup(0, 0);
    EXPECT_EQ(Events(), (activitytest::Events{"OnPlayerEvent.RuntimeMessage Left Arena% 2000 0", "OnAppEvent.Rmv 10",
                                "OnPlayerEvent.ActivityChg"}));
}

} // namespace
