// The role base: key frames, stepping, seeking and jumping, and the script
// channels the character, script and image roles record into.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "movie/movie_channels.h"
#include "movie/movie_role.h"
#include "tests/support/fakes/call_log.h"

namespace {

using zktest::CallLog;

// A role that logs what the base asks of it.
class LoggingRole : public SMovieRole {
public:
    // The role is named "probe" and is a script role. It keeps the log by reference, so the log
    // must outlive the role.
    explicit LoggingRole(CallLog& log) : SMovieRole("probe", kMovieRoleScript), log(log) {}

    void Activate(int32_t flag) override { log.Add("Activate", flag); }
    // Apply logs the frame, the x of this key and of the next one (-1 when there is none), the
    // distance and the previous move kind. Its hook runs after the logging, so a test can change
    // or destroy the role in the middle of the call.
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override
    {
        log.Add("Apply", frame, key != nullptr ? key->Pos[0] : -1, next != nullptr ? next->Pos[0] : -1, distance,
                prevKind);
        if (onApply)
            onApply();
    }
    void Advance(int32_t frames) override { log.Add("Advance", frames); }
    void RunScript(uint32_t frame) override
    {
        log.Add("RunScript", frame);
        if (onRunScript)
            onRunScript();
    }

    CallLog& log;
    std::function<void()> onApply;
    std::function<void()> onRunScript;
};

// Only x, the move kind and the visibility are set, because they are all these tests compare.
SMovieKeyFrame Key(int32_t x, int32_t moveKind = MovieDefs::movie_trans_null, int32_t visible = 1)
{
    SMovieKeyFrame k;
    k.Pos[0] = x;
    k.MoveKind = moveKind;
    k.Visible = visible;
    return k;
}

class MovieRoleTest : public ::testing::Test {
protected:
    // Key frames at 10 (x 100, normal travel) and 20 (x 200, hidden).
    void SetUp() override
    {
        // The travel kind on key 10 becomes the previous kind seen when stepping onto key 20.
        role.AddKeyFrame(10, Key(100, MovieDefs::movie_trans_normal));
        role.AddKeyFrame(20, Key(200, MovieDefs::movie_trans_null, 0));
    }
    CallLog log;
    LoggingRole role{log};
};

TEST(MovieKeyFrame, DefaultsAreAShownKeyFrameWithoutTravel)
{
    const SMovieKeyFrame k;
    EXPECT_EQ(k.Visible, 1);
    EXPECT_EQ(k.MoveKind, MovieDefs::movie_trans_null);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(k.Pos[i], 0);
        EXPECT_EQ(k.Rot[i], 0);
    }
    EXPECT_TRUE(k.Script.empty() && k.Param1.empty() && k.Param2.empty());

    CallLog log;
    LoggingRole role(log);
    SMovieKeyFrame filled = Key(5, MovieDefs::movie_trans_walk, 0);
    // InitKeyFrame overwrites the given key with the defaults, so the x of 5 and the hidden flag
    // of this key are both reset.
    role.InitKeyFrame(&filled);
    EXPECT_EQ(filled.Pos[0], 0);
    EXPECT_EQ(filled.Visible, 1);
    // A fresh role sits on frame -1, before any key frame, and is shown.
    EXPECT_EQ(role.Frame, -1);
    EXPECT_EQ(role.Shown, 1);
}

TEST_F(MovieRoleTest, AddReplacesAndRemoveTellsWhetherOneWasThere)
{
    // Adding at frame 10, which already holds a key, returns 1 and replaces that key, so the count
    // stays at 2.
    EXPECT_EQ(role.AddKeyFrame(10, Key(111)), 1);
    ASSERT_EQ(role.KeyFrames.size(), 2u);
    EXPECT_EQ(role.KeyFrames.at(10).Pos[0], 111);
    // RemoveKeyFrame returns 1 only when a key existed at that frame, so removing the same frame
    // twice gives 1 and then 0.
    EXPECT_EQ(role.RemoveKeyFrame(15), 0);
    EXPECT_EQ(role.RemoveKeyFrame(10), 1);
    EXPECT_EQ(role.RemoveKeyFrame(10), 0);
    EXPECT_EQ(role.KeyFrames.size(), 1u);
    // Adding and removing keys never calls the role's hooks.
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(MovieRoleTest, StepAppliesOnlyOnKeyFramesWithThePreviousMoveKind)
{
    // Starting from frame 8, 14 steps reach frame 22. The Apply at 10 sees next x 200 at a
    // distance of 10 and previous kind 0. The Apply at 20 has no next key and sees previous kind
    // 1, from key 10's normal travel.
    role.Frame = 8;
    for (int i = 0; i < 14; ++i)
        role.Step();
    EXPECT_EQ(role.Frame, 22);
    // Frame 10 is the first key frame (previous kind 0); frame 20 follows a
    // normal travel, so its object is already on the way (previous kind 1).
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"Apply(10,100,200,10,0)", "Apply(20,200,-1,0,1)"}));
}

TEST_F(MovieRoleTest, FirstStepFromConstructionLandsOnFrameZero)
{
    // From the construction frame -1, one step lands on frame 0, whose next key is the one at 10,
    // ten frames away.
    role.AddKeyFrame(0, Key(7));
    role.Step();
    EXPECT_EQ(role.Frame, 0);
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"Apply(0,7,100,10,0)"}));
}

TEST_F(MovieRoleTest, SeekAndJumpCases)
{
    struct Case {
        const char* what;
        bool jump;
        int32_t frame;
        std::vector<std::string> calls;
    };
    // A seek reruns the script of the latest key at or before the target, applies that key with
    // previous kind 0 and then advances by the frames past it. A jump applies a key only when the
    // target is exactly on one, and it always moves Frame.
    const std::vector<Case> cases = {
        {"seek before the first key frame releases the object", false, 5, {"Activate(0)"}},
        {"seek to a negative frame releases the object", false, -1, {"Activate(0)"}},
        {"seek onto a key frame places at once, no advance", false, 10, {"RunScript(10)", "Apply(10,100,200,10,0)"}},
        {"seek between key frames places, travels and advances", false, 15,
         {"RunScript(10)", "Apply(10,100,200,10,0)", "Advance(5)"}},
        {"seek past the last key frame advances from it", false, 26,
         {"RunScript(20)", "Apply(20,200,-1,0,0)", "Advance(6)"}},
        {"jump between key frames applies nothing", true, 15, {}},
        {"jump before the start applies nothing", true, -3, {}},
        {"jump onto a key frame places at once", true, 20, {"Apply(20,200,-1,0,0)"}},
        {"jump onto the first key frame with its follower", true, 10, {"Apply(10,100,200,10,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        // Every case starts from frame 3, so the role's previous place does not carry over from
        // case to case.
        role.Frame = 3;
        if (c.jump)
            role.JumpToKeyFrame(c.frame);
        else
            role.Goto(c.frame);
        EXPECT_EQ(role.Frame, c.frame);
        EXPECT_EQ(log.Calls(), c.calls);
    }
}

TEST_F(MovieRoleTest, LatestKeyFrameAndCurrentVisible)
{
    struct Case {
        int32_t frame;
        int32_t latestX;  // -1: none
        uint32_t at;
        int32_t visible;
    };
    // No key lies before frame 10, so the lookup gives none and visibility is 0. From 10 the
    // latest key is key 10, which is visible; from 20 on it is key 20, which is hidden.
    const std::vector<Case> cases = {
        {-1, -1, 0, 0}, {0, -1, 0, 0}, {9, -1, 0, 0}, {10, 100, 10, 1}, {19, 100, 10, 1}, {20, 200, 20, 0},
        {500, 200, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        uint32_t at = 777;
        const SMovieKeyFrame* k = role.LatestKeyFrame(c.frame, &at);
        EXPECT_EQ(k != nullptr ? k->Pos[0] : -1, c.latestX);
        if (k != nullptr) {
            EXPECT_EQ(at, c.at);
        }
        role.Frame = c.frame;
        EXPECT_EQ(role.CurrentVisible(), c.visible);
    }
    role.Frame = 10;
    ASSERT_NE(role.CurrentKeyFrame(), nullptr);
    EXPECT_EQ(role.CurrentKeyFrame()->Pos[0], 100);
    // CurrentKeyFrame returns a key only when Frame is exactly on one.
    role.Frame = 11;
    EXPECT_EQ(role.CurrentKeyFrame(), nullptr);
    role.Frame = -1;
    EXPECT_EQ(role.CurrentKeyFrame(), nullptr);
}

// A role's own scripts may change its timeline while a key frame applies.
TEST_F(MovieRoleTest, KeyFramesChangedDuringApplyOrRunScriptAreNotTouchedAfterwards)
{
    // The hook empties the key map during the step's Apply, and the step must not touch any key
    // after that.
    role.onApply = [&] { role.KeyFrames.clear(); };
    role.Frame = 9;
    role.Step();
    EXPECT_TRUE(role.KeyFrames.empty());
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"Apply(10,100,200,10,0)"}));

    role.onApply = nullptr;
    role.AddKeyFrame(10, Key(100));
    // Removing key 10 while its script reruns means the seek applies nothing and does not advance.
    role.onRunScript = [&] { role.RemoveKeyFrame(10); };
    log.Clear();
    role.Goto(12);
    // The key frame the seek found is gone: nothing is applied from it.
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"RunScript(10)"}));
}

// A role's scripts may destroy the scene and the role with it, in the
// middle of the role's own seek.
TEST(MovieRoleLife, ARoleDestroyedByItsOwnScriptsIsNotTouchedAgain)
{
    struct Case {
        const char* what;
        bool inRunScript;  // else in Apply
    };
    for (const Case& c : {Case{"while rebuilding the state", true}, Case{"while applying the key frame", false}}) {
        SCOPED_TRACE(c.what);
        CallLog log;
        auto owner = std::make_unique<LoggingRole>(log);
        owner->AddKeyFrame(10, Key(100));
        // Resetting the owner destroys the role in the middle of its own Goto, and nothing is
        // logged after that. In the Apply case the next x is -1 because key 10 is the only key.
        auto end = [&] { owner.reset(); };
        if (c.inRunScript)
            owner->onRunScript = end;
        else
            owner->onApply = end;
        owner->Goto(15);
        EXPECT_EQ(owner, nullptr);
        const std::vector<std::string> expected =
            c.inRunScript ? std::vector<std::string>{"RunScript(10)"}
                          : std::vector<std::string>{"RunScript(10)", "Apply(10,100,-1,0,0)"};
        EXPECT_EQ(log.Calls(), expected);
    }
}

TEST(MovieChannels, RecordJoinsCommandsAndIgnoresWhatIsOutOfRange)
{
    // Record takes the frame first and the channel second, while At takes the channel first and
    // the frame second. Commands recorded on the same frame and channel are joined, each with a
    // leading space.
    SMovieChannels channels(MovieDefs::entity_script_typenum);
    EXPECT_EQ(channels.Count(), 35);
    EXPECT_TRUE(channels.Record(4, 0, "a()"));
    EXPECT_TRUE(channels.Record(4, 0, "b()"));
    EXPECT_TRUE(channels.Record(4, 34, "c()"));
    EXPECT_FALSE(channels.Record(4, 35, "lost()"));
    EXPECT_FALSE(channels.Record(4, -1, "lost()"));
    EXPECT_FALSE(channels.Record(-1, 0, "lost()"));
    ASSERT_NE(channels.At(0, 4), nullptr);
    EXPECT_EQ(*channels.At(0, 4), " a() b()");
    EXPECT_EQ(*channels.At(34, 4), " c()");
    EXPECT_EQ(channels.At(35, 4), nullptr);
    EXPECT_EQ(channels.At(0, 5), nullptr);
    EXPECT_EQ(channels.Get(35), nullptr);
    EXPECT_EQ(channels.Get(-1), nullptr);

    // EraseFrame drops frame 4 from every channel.
    channels.EraseFrame(4);
    EXPECT_EQ(channels.At(0, 4), nullptr);
    EXPECT_EQ(channels.At(34, 4), nullptr);

    // With zero channels, recording fails and lookups return null.
    SMovieChannels none(0);
    EXPECT_FALSE(none.Record(0, 0, "x"));
    EXPECT_EQ(none.LatestBefore(0, 10), nullptr);
}

TEST(MovieChannels, LatestBeforeIsStrictlyEarlierAndSkipsEmptyCommands)
{
    SMovieChannels channels(2);
    channels.Record(2, 1, "two");
    channels.Record(6, 1, "six");
    // An empty command (left by an erase of a joined text, say) is skipped.
    const_cast<SMovieChannel*>(channels.Get(1))->emplace(8, "");
    struct Case {
        uint32_t frame;
        const char* command;  // null: none
        uint32_t at;
    };
    // The lookup is strictly earlier: frame 2 finds nothing, while frame 3 finds " two" at 2.
    // Frame 9 skips the empty command at 8 and returns " six" from 6.
    const std::vector<Case> cases = {
        {0, nullptr, 0}, {2, nullptr, 0}, {3, " two", 2}, {6, " two", 2}, {7, " six", 6}, {9, " six", 6},
        {1000, " six", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        uint32_t at = 999;
        const std::string* found = channels.LatestBefore(1, c.frame, &at);
        if (c.command == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, c.command);
        EXPECT_EQ(at, c.at);
    }
    // Channel 0 has nothing recorded, so even a far frame finds nothing.
    EXPECT_EQ(channels.LatestBefore(0, 1000), nullptr);
}

TEST(MovieFrames, MillisecondsOfFrames)
{
    // A frame is 50 ms, and a negative count keeps its sign, so -3 frames give -150.
    EXPECT_EQ(SMovieFramesToMs(0), 0);
    EXPECT_EQ(SMovieFramesToMs(1), 50);
    EXPECT_EQ(SMovieFramesToMs(10), 500);
    EXPECT_EQ(SMovieFramesToMs(-3), -150);
    // Far frames saturate instead of wrapping.
    EXPECT_EQ(SMovieFramesToMs(int64_t{1} << 40), INT32_MAX);
}

}  // namespace
