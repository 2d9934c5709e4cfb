// The task module against the independent wire codec in tools/: messages
// the peer builds are read as the peer meant them, and what the module
// sends decodes in the peer as the module meant it.
#include <gtest/gtest.h>

#include "player/player.h"
#include "player/player_task.h"
#include "tests/logic/task/task_mgr_fixture.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using tasktest::Bytes;

class TaskPeerTest : public tasktest::TaskWorld {
protected:
    // Each sent message goes to the peer's decode command as one hex line, and each output line is
    // one decoded message.
    std::vector<std::string> Decode(const std::vector<Bytes>& sent)
    {
        std::string input;
        for (const Bytes& m : sent)
            input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
        const zktest::CommandResult r = zktest::RunTool("task_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }
};

TEST_F(TaskPeerTest, PeerMessagesApplyAsBuilt)
{
    ASSERT_TRUE(TaskTable({{{"name", "One"}}, {{"name", "Two"}}, {{"name", "Three"}}}));
    SPlayer* me = MakeMe();
    me->GetTask().Init(0);
    // String 900 receives the two args of sub-id 6, giving the expected "Wolf-Den".
    tasktest::Strings()[900] = "%s-%s";
    const auto msgs = worldtest::EncodeWithPeer(
        "task_codec.py", "task",
        {R"({"msg": 127, "sub": 0, "progress": 4, "done": [[2, 6]], "tasks": [[1, [1, 2, 3, 4, 5], [-3, -3, -3, -3, -3], 0], [3, [0, 0, 0, 0, 9], [-3, -3, -3, -3, -3], 1]]})",
         R"({"msg": 127, "sub": 8, "task": 1, "index": 2, "value": -7})",
         R"({"msg": 127, "sub": 13, "index": 12, "value": 99})",
         R"({"msg": 127, "sub": 11, "task": 2, "done": 8})",
         R"({"msg": 127, "sub": 9, "task": 3, "reason": 1, "done": 2})",
         R"({"msg": 127, "sub": 6, "value": 5, "string": 900, "args": ["Wolf", "Den"]})",
         R"({"msg": 127, "sub": 3, "a": 1, "b": 2, "text": "Hello", "options": ["Yes"]})",
         R"({"msg": 127, "sub": 7, "task": 2, "cut": 5})"});
    ASSERT_EQ(msgs.size(), 8u);
    // The messages apply in order: sub-id 8 then overwrites task 1's param 2 with -7, while param
    // 4 keeps 5, the last of the list values.
    for (const Bytes& m : msgs)
        worldtest::SendExact(*mgr, m);
    SPlayerTask& t = me->GetTask();
    EXPECT_EQ(t.GetMainTaskProgress(), 4u);
    EXPECT_EQ(t.GetProcTaskParam(1, 2), -7);
    EXPECT_EQ(t.GetProcTaskParam(1, 4), 5);
    EXPECT_EQ(t.GetTaskVal(12), 99);
    EXPECT_EQ(t.GetTaskDoneCnt(2), 8);
    EXPECT_EQ(t.IsTaskProc(3), 0);
    EXPECT_EQ(t.GetTaskDoneCnt(3), 2);
    // The sub-id 7 message is cut at 5 bytes by the peer and is refused.
    EXPECT_EQ(t.IsTaskProc(2), 0) << "the cut message is refused";
    const std::vector<std::string> events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "DiagEnv.ShowSayDlg {} 5 Wolf-Den"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "DiagEnv.ShowFixDlg {} nil 1 Hello 2 {1=Yes}"), events.end());
}

TEST_F(TaskPeerTest, SentMessagesDecodeInThePeer)
{
    // ReqRefreshRandTask sends only with a local player, so MakeMe comes first. The recommend
    // value 300 goes out as one byte: 300 - 256 = 44.
    mgr->ReqRecommendTasks(300);
    mgr->ReqTaskTeamSearch(12);
    mgr->ReqRcvRTask(13);
    MakeMe();
    mgr->ReqRefreshRandTask();
    EXPECT_EQ(Decode(Sent()), (std::vector<std::string>{
                                  R"({"msg": 18, "sub": 1, "value": 44})",
                                  R"({"request": "ReqSearchTA", "task": 12})",
                                  R"({"request": "ReqRcvRTsk", "task": 13})",
                                  R"({"request": "ReqRefreshRTsk"})",
                              }));
}

} // namespace
