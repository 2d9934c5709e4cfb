// The result-code table of the activities' checks and the message it shows.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "task/result_msg.h"
#include "tests/logic/player/feature_test_util.h"

namespace {

TEST(ResultMsg, CodesToStringIds)
{
    const struct {
        int32_t code;
        int32_t id;
    } cases[] = {
        // The first and last code of every group of sixteen.
        {0, 1181},    {15, 1196},  {16, 2140},  {31, 2334},  {32, 2335},  {47, 2452},  {48, 2453},  {63, 2479},
        {64, 2480},   {79, 2632},  {80, 2634},  {95, 2716},  {96, 3226},  {111, 2810}, {112, 2841}, {127, 3030},
        {128, 2973},  {143, 3149}, {144, 3153}, {159, 3092},
        // Codes that share a text, and the checks' own codes.
        {1, 1182},    {22, 172},   {157, 172},  {114, 2842}, {136, 2842}, {137, 3150}, {140, 3150}, {138, 3198},
        {113, 2843},  {151, 3145}, {153, 3203}, {158, 882},  {116, 23},   {86, 179},   {29, 181},
        // No text: code 134 and every code outside the table.
        {134, 0},     {160, 0},    {-1, 0},     {INT32_MAX, 0}, {INT32_MIN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SGetResultMsgId(c.code), c.id) << c.code;
}

class ResultMsgShow : public playertest::FeatureCore {};

TEST_F(ResultMsgShow, ShowsTheTextWithTheValue)
{
    playertest::Strings()[3150] = "No race is running";
    playertest::Strings()[1181] = "Done";
    SShowResultMsg(137, 5);
    SShowResultMsg(140, -2);
    SShowResultMsg(0, 0);
    EXPECT_EQ(Raised(), (std::vector<std::string>{"OnPlayerEvent.RuntimeMessage No race is running 2000 5",
                                                  "OnPlayerEvent.RuntimeMessage No race is running 2000 -2",
                                                  "OnPlayerEvent.RuntimeMessage Done 2000 0"}));
}

TEST_F(ResultMsgShow, CodesWithoutATextShowNothing)
{
    // String 0 has no row (the table starts at id 1), so nothing shows.
    for (int32_t code : {134, 160, -1, 1000}) {
        SShowResultMsg(code, 1);
        EXPECT_TRUE(Raised().empty()) << code;
    }
    // A code whose string the table lacks shows nothing either.
    SShowResultMsg(2, 1);
    EXPECT_TRUE(Raised().empty());
}

} // namespace
