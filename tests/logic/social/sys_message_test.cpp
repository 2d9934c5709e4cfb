/*
 * These tests check how the system message calls reach the scripts as OnPlayerEvent messages. That
 * covers text with a duration and a kind, error texts, and texts looked up by string id in the
 * table that Strings() fills. They also check what the calls return and that they still return
 * when the client core has been deleted.
 */
#include "social/sys_message.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/ui_edge.h"
#include "tests/logic/player/player_test_util.h"

namespace {

using Events = std::vector<std::string>;
using playertest::Strings;

using SysMessageTest = playertest::PlayerCore;

TEST_F(SysMessageTest, RuntimeAndErrorMessages)
{
    EXPECT_EQ(SSysMessage("Hello", 2000, 7), 1);
    // Empty text and null text both return 0 and raise nothing. Only "Hello" shows up in the
    // events.
    EXPECT_EQ(SSysMessage("", 2000, 7), 0);
    EXPECT_EQ(SSysMessage(nullptr, 2000, 7), 0);
    SFireErrorMessage("Failed");
    // A null error text still raises an ErrorMessage, with an empty text: this is the third
    // expected event.
    SFireErrorMessage(nullptr);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.RuntimeMessage Hello 2000 7", "OnPlayerEvent.ErrorMessage Failed",
                                "OnPlayerEvent.ErrorMessage "}));
}

TEST_F(SysMessageTest, MessageByStringId)
{
    Strings() = {{73, "Bag full"}};
    // A message by id always shows for 2000. The second argument, 1, becomes the kind that ends
    // the event line.
    SSysMessageId(73, 1);
    SSysMessageId(74, 1);   // no text: nothing shown
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.RuntimeMessage Bag full 2000 1"});
}

// Texts reach the scripts as Lua strings, whatever they hold.
TEST_F(SysMessageTest, TextIsPassedAsAStringNotAsCode)
{
    SSysMessage("\") os.exit() --", 2000, 0);
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.RuntimeMessage \") os.exit() -- 2000 0"});
}

TEST_F(SysMessageTest, NothingHappensWithoutACore)
{
    SGetClientCore()->EndGame();
    SDeleteClientCore();
    // Without a core, SSysMessage still returns 1. The calls after it are only required to return.
    EXPECT_EQ(SSysMessage("Hello", 2000, 0), 1);
    SFireErrorMessage("x");
    SSysMessageId(1, 0);
    SFireUIEdgeVisible();
}

} // namespace
