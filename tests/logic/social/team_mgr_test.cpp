#include "social/team_mgr.h"

#include <gtest/gtest.h>

namespace {

SClientTeamMemberInfo Member(uint32_t id, int32_t sex, int32_t prof)
{
    SClientTeamMemberInfo m;
    m.PlayerID = id;
    m.Sex = sex;
    m.Prof = prof;
    return m;
}

// Members out of view: the figure comes from sex and profession, in the
// order of player ids, and a k past the members answers nothing.
TEST(TeamMemberFigure, OutOfViewMembersInIdOrder)
{
    SClientTeamMgr team;
    team.Members[900] = Member(900, 0, 0);
    team.Members[70] = Member(70, 1, 2);
    struct Case {
        int32_t k;
        bool found;
        int32_t figure;
    };
    for (const Case& c : {Case{0, true, 6}, Case{1, true, 1}, Case{2, false, 0}, Case{-1, false, 0}}) {
        SCOPED_TRACE(c.k);
        int32_t figure = 99, object = 99;
        EXPECT_EQ(team.GetMemberFigure(c.k, &figure, &object), c.found);
        EXPECT_EQ(figure, c.figure);
        EXPECT_EQ(object, -1);
    }
}

TEST(TeamMemberFigure, CaptainMark)
{
    SClientTeamMgr team;
    EXPECT_FALSE(team.IsCaptain());
    team.OwnMemberKind = kTeamMemCaptain;
    EXPECT_TRUE(team.IsCaptain());
    EXPECT_EQ(SGetTeamMgr(), nullptr) << "no core, no module";
}

} // namespace
