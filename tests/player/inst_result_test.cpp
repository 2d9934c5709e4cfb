// Instance results, the instance-gift values and the world-gift message.
#include "tests/player/feature_test_util.h"

namespace {

using namespace playertest;

// Builds the message as follows. Byte 0 is 23, bytes 1 to 4 hold the value in little-endian order,
// and byte 5 holds count. After that come five little-endian ints per record, 20 bytes each. count
// is written as given, not taken from records, so a test can make the two disagree. GiftList(4, 0,
// {}) is exactly 6 bytes.
Bytes GiftList(uint32_t value, int count, const std::vector<std::array<int32_t, 5>>& records)
{
    Bytes m(6, 0);
    m[0] = 23;
    StoreLe32(m.data() + 1, value);
    m[5] = static_cast<uint8_t>(count);
    for (const auto& r : records)
        for (int32_t v : r) {
            const size_t at = m.size();
            m.resize(at + 4);
            StoreLe32(m.data() + at, static_cast<uint32_t>(v));
        }
    return m;
}

class InstResult : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter(7);
        me = SGetMe();
    }
    SPlayer* me = nullptr;
};

TEST_F(InstResult, WorldGiftListReplacesOrIsIgnoredWhole)
{
    // 3000000000 is logged unsigned, but a record's Count keeps its sign: -6 reads back as -6.
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnWorldGiftLs 3000000000"},
              SendAndLog(GiftList(3000000000u, 2, {{7, 2, 0, 0, 5}, {1, 2, 3, 4, -6}})));
    ASSERT_EQ(2u, me->WorldGifts.size());
    EXPECT_EQ(7, me->WorldGifts[0].General);
    EXPECT_EQ(2, me->WorldGifts[0].Detail);
    EXPECT_EQ(5, me->WorldGifts[0].Count);
    EXPECT_EQ(-6, me->WorldGifts[1].Count);

    struct Case {
        const char* what;
        Bytes msg;
    } const ignored[] = {
        {"one byte short", [] { Bytes m = GiftList(1, 1, {{9, 9, 9, 9, 9}}); m.pop_back(); return m; }()},
        {"count beyond the bytes", GiftList(1, 255, {{9, 9, 9, 9, 9}})},
        {"no count", Short({23, 1, 0, 0, 0})},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SendAndLog(c.msg).empty());
        EXPECT_EQ(2u, me->WorldGifts.size());
        EXPECT_EQ(7, me->WorldGifts[0].General);
    }

    // A count of 0 still raises the event and empties the list.
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnWorldGiftLs 4"}, SendAndLog(GiftList(4, 0, {})));
    EXPECT_TRUE(me->WorldGifts.empty());

    // Without the local player the message changes nothing.
    Send(GiftList(1, 1, {{1, 1, 1, 1, 1}}));
    ASSERT_EQ(1u, me->WorldGifts.size());
}

TEST_F(InstResult, ResultsAreKeptPerMemberAndShownOwnFirst)
{
    SPlayerInstResults& r = me->GetInstResults();
    // With the avatar out of a map, a result is not recorded at all.
    world.inMap = false;
    r.OnInstResult(7, 3, 1, 2, 3);
    EXPECT_EQ(nullptr, r.GetInsResult(3));   // no avatar in a map

    world.inMap = true;
    // Value2Tenth is the value divided by 10 with truncation: -25 gives -2, 40 gives 4 and 95
    // gives 9.
    r.OnInstResult(7, 9, 1, -25, 3);
    r.OnInstResult(7, 3, 1, 40, 3);
    r.OnSelfResult(7, 1, 2, 3, 4, 5);
    // Member 7's later result replaces Values and Value2Tenth, while the Own values from
    // OnSelfResult stay, so Own[4] remains 5.
    r.OnInstResult(7, 7, 8, 95, 10);         // keeps the own values
    const SInsResultCache* own = r.GetInsResult(7);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(8, own->Values[0]);
    EXPECT_EQ(9, own->Value2Tenth);
    EXPECT_EQ(5, own->Own[4]);
    EXPECT_EQ(-2, r.GetInsResult(9)->Value2Tenth);   // towards zero

    ClearRaised();
    // The own member, 7, is raised first and the others follow: here 3 comes before 9, although 9
    // was recorded first.
    r.ShowInsResult(7);
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.InstanceResult 7 9", "OnInstanceEvent.InstanceResult 3 4",
                                        "OnInstanceEvent.InstanceResult 9 -2"}),
              Raised());

    // A new self result starts the record again.
    r.OnSelfResult(7, 0, 0, 0, 0, 1);
    EXPECT_EQ(0, r.GetInsResult(7)->Values[0]);
    EXPECT_EQ(0, r.GetInsResult(7)->Value2Tenth);
}

TEST_F(InstResult, GiftValuesAndListsAtTheirBounds)
{
    SPlayerInstResults& r = me->GetInstResults();
    // Only seed index 1 and colour (1, 11) are kept here; indexes 2, -1 and 12 read back 0, as
    // does every special and boss value before anything is set.
    r.SetInstGiftSeed(1, 5);
    r.SetInstGiftSeed(2, 6);
    r.SetInstGiftSeed(-1, 6);
    r.SetInstGiftColor(1, 11, 8);
    r.SetInstGiftColor(1, 12, 9);
    r.SetInstGiftColor(2, 0, 9);
    EXPECT_EQ(5, r.GetInstGiftSeed(1));
    EXPECT_EQ(0, r.GetInstGiftSeed(2));
    EXPECT_EQ(8, r.GetInstGiftColor(1, 11));
    EXPECT_EQ(0, r.GetInstGiftColor(1, 12));
    EXPECT_EQ(0, r.GetInsSpecial(0));
    EXPECT_EQ(0, r.GetInsSpecial(-1));
    EXPECT_EQ(0, r.GetInsBoss());

    // A new entry into the game starts empty.
    me->Init(0, 7, "Hero", nullptr);
    EXPECT_EQ(0, r.GetInstGiftSeed(1));
    EXPECT_EQ(0, r.GetInstGiftColor(1, 11));
}

TEST_F(InstResult, GiftRequests)
{
    // The three requests are static; each sends one frame with no arguments, in call order.
    SPlayerInstResults::ReqBeginInstGift();
    SPlayerInstResults::ReqInstGift();
    SPlayerInstResults::AcceptInstGift();
    EXPECT_EQ((std::vector<std::string>{"ReqInstGTurn", "ReqInsGift", "AcptGift"}), TakeRequests());
    EXPECT_EQ(Expected("AcptGift"), sentFrames[2]);
}

} // namespace
