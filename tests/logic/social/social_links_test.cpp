// The social modules as the client wires them: the friend list answers the
// contacts' questions about a name, and the friend module's notices update
// the recent contacts.
#include "social/social_links.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "social/friend_mgr.h"
#include "social/society_utility.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;

// Flattens the JSON onto one line, encodes it with the peer script and takes the first message
// returned; at(0) throws if none came back.
Bytes FriendMessage(std::string json)
{
    std::replace(json.begin(), json.end(), '\n', ' ');
    return worldtest::EncodeWithPeer("friend_codec.py", "friend", {json}).at(0);
}

class SocialLinks : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        // The two usertypes are registered before the friend module's Init, and
        // SInstallSocialLinks then connects the friend list to the contacts.
        tolua_usertype(L(), "SClientFriendMgr");
        tolua_usertype(L(), "SFriendRtInfo");
        society = std::make_unique<SClientSocietyUtiliyMgr>();
        friends = std::make_unique<SClientFriendMgr>();
        ASSERT_TRUE(friends->Init());
        SInstallSocialLinks();
    }
    void TearDown() override
    {
        // Both modules are destroyed before the hooks and the lookup are cleared, so no later test
        // reaches a hook into a freed object.
        friends.reset();
        society.reset();
        SSetFriendMgrHooks({});
        SSetFriendFactsLookup(nullptr);
        ActivityCore::TearDown();
    }
    // Linear search by name; the pointer points into the contact list.
    const SRecentTouch* Contact(const std::string& name) const
    {
        for (const SRecentTouch& e : society->GetContacts())
            if (e.name == name)
                return &e;
        return nullptr;
    }

    std::unique_ptr<SClientSocietyUtiliyMgr> society;
    std::unique_ptr<SClientFriendMgr> friends;
};

TEST_F(SocialLinks, FriendListAnswersForContactsAndItsNoticesUpdateThem)
{
    // Bo is a contact with the mood "busy" before the friend list arrives.
    society->Touch("Bo");
    society->RpNotify("Bo", "busy", 1, 1, 1);
    SendExact(*friends, FriendMessage(R"({"msg": 129, "sub": 0, "feel": "calm",
        "groups": [{"name": "Friends", "id": 1}],
        "friends": [{"name": "Bo", "group": 1, "online": 1, "prof": 2, "level": 30, "appellation": 5},
                    {"name": "Ann", "group": 1}]})"));

    // The friend-added notice reached the contact, keeping its mood text.
    const SRecentTouch* bo = Contact("Bo");
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(bo->lv, 30);
    EXPECT_EQ(bo->prof, 2);
    EXPECT_EQ(bo->feel, "busy");
    EXPECT_EQ(bo->flags, 1);
    EXPECT_EQ(Contact("Ann"), nullptr) << "a friend is no contact until touched";

    // The contacts look friends up by name.
    SFriendFacts facts;
    ASSERT_TRUE(SFindFriendFacts("Bo", &facts));
    EXPECT_EQ(facts.level, 30);
    EXPECT_EQ(facts.prof, 2);
    EXPECT_EQ(facts.appellationId, 5);
    EXPECT_FALSE(SFindFriendFacts("Cy", &facts));
    society->Touch("Bo");
    // Flags 0 marks the answer as offline, so its level 99 is replaced by the friend record's 30.
    society->RpNotify("Bo", "away", 99, 9, 0);
    EXPECT_EQ(Contact("Bo")->lv, 30) << "an offline answer takes the friend record's level";
}

} // namespace
