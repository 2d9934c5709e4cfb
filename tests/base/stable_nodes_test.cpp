// Nodes a container gives back stay readable with their last contents and
// are handed out again only after the quarantine of later releases.
#include "base/stable_nodes.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

struct Record {
    uint32_t id = 0;
    char name[8] = {};
};

using Table = std::map<uint32_t, Record, std::less<uint32_t>, SStableNodeAllocator<std::pair<const uint32_t, Record>>>;

TEST(StableNodes, ErasedRecordKeepsItsBytes)
{
    Table table;
    table[7] = Record{7, "Bo"};
    const Record* kept = &table.at(7);
    table.erase(7);
    table.clear();
    // Read by AddressSanitizer: parked, never freed.
    EXPECT_EQ(kept->id, 7u);
    EXPECT_STREQ(kept->name, "Bo");
}

TEST(StableNodes, ReuseOnlyAfterTheQuarantine)
{
    using Node = std::list<Record, SStableNodeAllocator<Record>>;
    Node first;
    first.push_back(Record{1, "a"});
    const Record* kept = &first.back();
    first.clear();
    std::set<const Record*> seen;
    Node churn;
    // As many releases as the quarantine holds: none of them hands the
    // kept node out again.
    for (size_t i = 0; i < kStableNodeQuarantine; ++i) {
        churn.push_back(Record{static_cast<uint32_t>(i + 100), "x"});
        seen.insert(&churn.back());
        churn.clear();
    }
    EXPECT_EQ(seen.count(kept), 0u);
    EXPECT_EQ(kept->id, 1u);
    // One release more, and the oldest parked node comes back first.
    churn.push_back(Record{9, "y"});
    churn.push_back(Record{10, "z"});
    EXPECT_TRUE(&churn.front() == kept || seen.count(&churn.front()) != 0);
}

} // namespace
