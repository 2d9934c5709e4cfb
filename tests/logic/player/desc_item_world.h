#pragma once
// The item side of the player features for the tests whose fixture has no
// scripted world: description items by key (every call logged, the given
// keys known), the bag's counts and the first-gift models and goods.
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "player/feature_world.h"

namespace playertest {

class DescItemWorld final : public SNoPlayerFeatureWorld {
public:
    bool avatar = false;
    int32_t prof = 0;
    std::vector<std::string> calls;
    // Keys that name an item; empty: every key does.
    std::set<std::array<int32_t, 4>> known;
    std::map<std::array<int32_t, 3>, int32_t> bag;
    bool bagBox = true;

    bool HasAvatar() override { return avatar; }
    int32_t AvatarProf() override { return avatar ? prof : 0; }
    SItem* GetDescItem(const int32_t k[4], int32_t count, uint32_t flags) override
    {
        calls.push_back("DescItem " + std::to_string(k[0]) + "," + std::to_string(k[1]) + "," + std::to_string(k[2]) +
                        "," + std::to_string(k[3]) + " " + std::to_string(count) + " " + std::to_string(flags));
        if (!known.empty() && known.count({k[0], k[1], k[2], k[3]}) == 0)
            return nullptr;
        // A stand-in address, never read.
        return reinterpret_cast<SItem*>(&m_item);
    }
    SItem* LongestItemOfCategory(int32_t category) override
    {
        calls.push_back("Longest " + std::to_string(category));
        return reinterpret_cast<SItem*>(&m_item);
    }
    int32_t CountBagItems(int32_t g, int32_t d, int32_t p) override
    {
        const auto it = bag.find({g, d, p});
        return !bagBox ? -1 : it != bag.end() ? it->second : 0;
    }
    SItem* FirstGiftGoods(int32_t n, int32_t p) override
    {
        calls.push_back("Goods " + std::to_string(n) + " " + std::to_string(p));
        return nullptr;
    }
    int32_t FirstGiftRPId(int32_t n, int32_t p) override { return 100 * n + p; }

private:
    uint64_t m_item = 0;
};

} // namespace playertest
