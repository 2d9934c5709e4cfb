/*
 * Tests SPlayerFriends, a friend list kept in numbered groups, by driving its public calls and
 * checking the returned kFrd codes against the groups and records left afterwards. The fixture
 * builds groups 1, 2, 3 and 9 under explicit ids. Its helpers add a friend with a fixed level of 7
 * and read a group's members in order. Where one input breaks several rules, the expected code
 * fixes which check runs first. One standalone test walks the automatic group-id counter on a
 * fresh list.
 */
#include "social/friend_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A list with the built-in groups 1 to 3 and a group 9.
class FriendListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Explicit ids leave the group counter untouched, so later groups created without an id
        // still start from the counter's first value. ASSERT_EQ inside SetUp stops the test as
        // soon as any creation fails.
        for (auto [id, name] : {std::pair{1u, "Friends"}, {2u, "Black"}, {3u, "Contacts"}, {9u, "Pals"}})
            ASSERT_EQ(list.CreateGroup(name, nullptr, id), kFrdOk);
    }
    // Adds the name with a runtime state that carries the given appellation and level 7. The level
    // lets later tests see whether a move keeps the stored state.
    int32_t Add(const std::string& name, uint32_t group, uint32_t appellation = 0)
    {
        SFriendRtInfo state;
        state.AppellationId = appellation;
        state.Level = 7;
        return list.AddFriend(name.c_str(), group, nullptr, &state);
    }
    std::vector<std::string> Members(uint32_t group)
    {
        const SFriendGroup* g = list.FindGroup(group);
        return g != nullptr ? std::vector<std::string>(g->members.begin(), g->members.end())
                            : std::vector<std::string>{"<none>"};
    }

    SPlayerFriends list;
};

// Groups created without an id count up from -999; after -1 the next id is
// 5, so the ids 0 to 4 (no group, the built-in ones, 4) are never handed
// out. An explicit id leaves the counter alone.
TEST(FriendGroupCounter, StartsAtMinus999AndSkipsZeroToFour)
{
    SPlayerFriends list;
    uint32_t id = 0;
    // Id 0 asks for a counter id. The returned uint32_t holds -999 once it is reinterpreted as
    // signed.
    ASSERT_EQ(list.CreateGroup("A", &id, 0), kFrdOk);
    EXPECT_EQ(static_cast<int32_t>(id), -999);
    uint32_t explicitId = 0;
    ASSERT_EQ(list.CreateGroup("B", &explicitId, 70), kFrdOk);
    EXPECT_EQ(explicitId, 70u);
    EXPECT_EQ(list.GroupCounter(), -999) << "an explicit id does not move the counter";
    // After group 70 is deleted, A is the only group left. Each loop round can then delete and
    // recreate it without reaching the group limit.
    ASSERT_EQ(list.DeleteGroup(70), kFrdOk);

    std::vector<int32_t> handed;
    // Each round deletes the last counter group and creates the next one, so only one exists at a
    // time. handed[0] is -998, so handed[997] is -1, and handed[998] jumps to 5.
    for (int i = 0; i < 1005; ++i) {
        ASSERT_EQ(list.DeleteGroup(id), kFrdOk);
        ASSERT_EQ(list.CreateGroup("A", &id, 0), kFrdOk);
        handed.push_back(static_cast<int32_t>(id));
    }
    for (int32_t v : handed)
        EXPECT_FALSE(v >= 0 && v <= 4) << v;
    EXPECT_EQ(handed[997], -1);
    EXPECT_EQ(handed[998], 5);
    EXPECT_EQ(handed[999], 6);
}

TEST_F(FriendListTest, GroupNameChecks)
{
    struct Case {
        const char* name;
        int32_t code;
    };
    // Ten characters is the longest name accepted. Eleven characters, an empty name or a null name
    // break the rule, and "Pals" is already taken by group 9.
    for (const Case& c : {Case{"abcdefghij", kFrdOk}, Case{"abcdefghijk", kFrdGroupNameWrongRule},
                          Case{"", kFrdGroupNameWrongRule}, Case{nullptr, kFrdGroupNameWrongRule},
                          Case{"Pals", kFrdGroupAlreadyExist}}) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(list.CheckGroupName(c.name), c.code);
    }
    ASSERT_EQ(list.CreateGroup("Six", nullptr, 0), kFrdOk);
    ASSERT_EQ(list.CreateGroup("Five", nullptr, 0), kFrdOk);
    EXPECT_EQ(list.CheckGroupName("Pals"), kFrdGroupExceedMax) << "the count is checked before the name";
    EXPECT_EQ(list.CreateGroup("Seven", nullptr, 0), kFrdGroupExceedMax);
    EXPECT_EQ(list.Groups().size(), 6u);
}

// A group created again under its id keeps its members, whose records still
// name it, and only takes the new name.
TEST_F(FriendListTest, CreatingUnderAnExistingIdKeepsTheMembers)
{
    ASSERT_EQ(Add("Bo", 9), kFrdOk);
    // Group 9 already holds Bo. Creating under id 9 returns kFrdOk and changes only the name.
    ASSERT_EQ(list.CreateGroup("Mates", nullptr, 9), kFrdOk);
    EXPECT_EQ(list.FindGroup(9)->name, "Mates");
    EXPECT_EQ(Members(9), std::vector<std::string>{"Bo"});
    // Bo still counts as a member, so the group cannot be deleted until he is removed.
    EXPECT_EQ(list.CanDeleteGroup(9), kFrdGroupNotEmpty);
    EXPECT_EQ(list.RemoveFriend("Bo"), kFrdOk);
    EXPECT_TRUE(Members(9).empty());
}

TEST_F(FriendListTest, DeleteGroupChecks)
{
    ASSERT_EQ(Add("Cy", 2), kFrdOk);
    struct Case {
        uint32_t id;
        int32_t code;
    };
    // Members are checked before the built-in groups.
    for (const Case& c : {Case{2, kFrdGroupNotEmpty}, Case{3, kFrdFailed}, Case{1, kFrdFailed},
                          Case{77, kFrdGroupNotExist}, Case{0, kFrdGroupNotExist}, Case{9, kFrdOk}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(list.DeleteGroup(c.id), c.code);
    }
    // The kFrdOk case for group 9 ran last, so group 9 is gone. The non-empty group 2 survives its
    // refused delete.
    EXPECT_EQ(list.FindGroup(9), nullptr);
    EXPECT_NE(list.FindGroup(2), nullptr);
}

TEST_F(FriendListTest, AddFriendChecks)
{
    ASSERT_EQ(Add("Ann", 1), kFrdOk);
    ASSERT_EQ(Add("Titled", 1, 4), kFrdOk);
    ASSERT_EQ(Add("Cy", 2), kFrdOk);
    ASSERT_EQ(Add("Bo", 9), kFrdOk);
    // Ann re-added to her own group passes, while Titled, who has a non-zero appellation, is a
    // duplicate. A name in group 2 reports the blacklist, and Bo re-added to group 9 gives the
    // generic failure. A missing group is reported even for a known name.
    struct Case {
        const char* name;
        uint32_t group;
        int32_t code;
    };
    for (const Case& c : {Case{"", 1, kFrdPlayerNotExist}, Case{nullptr, 1, kFrdPlayerNotExist},
                          Case{"Ann", 1, kFrdOk},  // the server may add her again
                          Case{"Titled", 1, kFrdAlreadyExist}, Case{"Cy", 2, kFrdAlreadyInBlackList},
                          Case{"Bo", 9, kFrdFailed}, Case{"Dee", 50, kFrdGroupNotExist},
                          Case{"Bo", 50, kFrdGroupNotExist}, Case{"Dee", 3, kFrdOk}}) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + " " + std::to_string(c.group));
        EXPECT_EQ(list.CanAddFriend(c.name, c.group), c.code);
    }
}

// The group limits: 150 in group 1, 100 in group 2, none in group 3.
TEST_F(FriendListTest, GroupLimits)
{
    struct Case {
        uint32_t group;
        int32_t limit;
        int32_t code;
    };
    // Group 1 stops at 150 and group 2 at 100, each with its own code. Group 3 accepts a 301st
    // friend, so it shows no limit at that size.
    for (const Case& c : {Case{1, 150, kFrdDefaultGroupFull}, Case{2, 100, kFrdBlackListFull}, Case{3, 300, kFrdOk}}) {
        SCOPED_TRACE(c.group);
        for (int32_t i = 0; i < c.limit; ++i)
            ASSERT_EQ(Add("g" + std::to_string(c.group) + "_" + std::to_string(i), c.group), kFrdOk);
        EXPECT_EQ(Add("one_more" + std::to_string(c.group), c.group), c.code);
    }
    // The refused add stores no record, while the accepted extra friend in group 3 is stored.
    EXPECT_EQ(list.FindFriendByName("one_more1"), nullptr);
    EXPECT_NE(list.FindFriendByName("one_more3"), nullptr);
}

// Adding a known friend to another group moves him; group 2 marks him
// blacklisted and leaving it clears the mark.
TEST_F(FriendListTest, AddingAKnownFriendMovesHim)
{
    ASSERT_EQ(Add("Ann", 1), kFrdOk);
    ASSERT_EQ(Add("Bo", 1), kFrdOk);
    int32_t moved = -1;
    // The third argument receives the group the friend left, here 1. With a null state his stored
    // record is kept, as the Level check shows.
    ASSERT_EQ(list.AddFriend("Ann", 2, &moved, nullptr), kFrdOk);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(list.FindFriendByName("Ann")->groupId, 2u);
    EXPECT_EQ(list.FindFriendByName("Ann")->blacklisted, 1);
    EXPECT_EQ(list.FindFriendByName("Ann")->Level, 7) << "a move keeps the stored state";
    EXPECT_EQ(Members(1), std::vector<std::string>{"Bo"});
    EXPECT_EQ(Members(2), std::vector<std::string>{"Ann"});

    // MoveFriend appends Ann at the end of the target group and clears the blacklist mark when she
    // leaves group 2.
    ASSERT_EQ(list.MoveFriend("Ann", 1), kFrdOk);
    EXPECT_EQ(list.FindFriendByName("Ann")->blacklisted, 0);
    EXPECT_EQ(Members(1), (std::vector<std::string>{"Bo", "Ann"})) << "appended at the end";

    // Each of these moves fails on one input: an empty name, an unknown friend or a missing group.
    // None of them changes Ann's group.
    EXPECT_EQ(list.MoveFriend("", 1), kFrdPlayerNotExist);
    EXPECT_EQ(list.MoveFriend("Zed", 1), kFrdNotAdded);
    EXPECT_EQ(list.MoveFriend("Ann", 50), kFrdGroupNotExist);
    EXPECT_EQ(list.FindFriendByName("Ann")->groupId, 1u);
}

TEST_F(FriendListTest, RenameGroupChecks)
{
    // Built-in groups 1 and 3 cannot be renamed, and group 9 rejects empty and eleven-character
    // names. Giving group 9 its current name reports no change, and a ten-character name passes.
    struct Case {
        uint32_t id;
        const char* name;
        int32_t code;
    };
    for (const Case& c : {Case{1, "X", kFrdFailed}, Case{3, "X", kFrdFailed}, Case{9, "", kFrdGroupNameWrongRule},
                          Case{9, "abcdefghijk", kFrdGroupNameWrongRule}, Case{50, "X", kFrdGroupNotExist},
                          Case{9, "Pals", kFrdGroupNameChgSame}, Case{9, "abcdefghij", kFrdOk}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(list.RenameGroup(c.id, c.name), c.code);
    }
    EXPECT_EQ(list.FindGroup(9)->name, "abcdefghij");
}

// Removing the friend a walk stands on steps the walk over him.
TEST_F(FriendListTest, RemoveDuringAWalk)
{
    for (const char* name : {"Ann", "Bo", "Cy"})
        ASSERT_EQ(Add(name, 1), kFrdOk);
    EXPECT_EQ(list.RemoveFriend("Zed"), kFrdNotAdded);
    EXPECT_EQ(list.CanSummon("Zed"), kFrdNotAdded);
    EXPECT_EQ(list.CanImtAction("Ann"), kFrdOk);
    // A walk is started with BeginFriendIter and advanced with NextFriend. NextFriend fills the
    // name when given a pointer and returns null at the end; here it yields Ann first.
    list.BeginFriendIter();
    const char* name = nullptr;
    ASSERT_NE(list.NextFriend(&name), nullptr);
    EXPECT_STREQ(name, "Ann");
    // Bo is removed between two steps of the walk. The next step yields Cy, and group 1 keeps Ann
    // and Cy in that order.
    ASSERT_EQ(list.RemoveFriend("Bo"), kFrdOk);
    ASSERT_NE(list.NextFriend(&name), nullptr);
    EXPECT_STREQ(name, "Cy");
    EXPECT_EQ(list.NextFriend(), nullptr);
    EXPECT_EQ(Members(1), (std::vector<std::string>{"Ann", "Cy"}));

    // Clear drops the friends and every group, including the built-in ones from SetUp, so a new
    // walk ends at once.
    list.Clear();
    list.BeginFriendIter();
    EXPECT_EQ(list.NextFriend(), nullptr);
    EXPECT_TRUE(list.Groups().empty());
}

} // namespace
