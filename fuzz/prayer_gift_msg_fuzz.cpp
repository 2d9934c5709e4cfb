// Feeds arbitrary bodies to the prayable-skill list (message 21) and the
// world-gift list (message 23) handlers, each in a buffer of exactly the
// given length: neither may read past it, whatever counts it claims, and a
// refused world-gift list keeps the previous one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "player/inst_result.h"
#include "player/prayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<uint8_t> msg(data, data + size);
    const uint32_t length = static_cast<uint32_t>(msg.size());
    const uint8_t* p = msg.empty() ? nullptr : msg.data();

    SPrayer prayer;
    prayer.Reset(0);
    prayer.OnPrayableSkills(p, length);
    size_t total = 0;
    for (const auto& [group, skills] : prayer.PrayableSkills)
        total += skills.size();
    if (total * kPrayableSkillRecord > size)
        std::abort();

    std::vector<SWorldGiftRecord> gifts(1);
    gifts[0].General = 77;
    const bool applied = SApplyWorldGiftList(gifts, p, length);
    if (!applied && (gifts.size() != 1 || gifts[0].General != 77))
        std::abort();
    if (applied && gifts.size() * kWorldGiftRecord + kWorldGiftHeader > size)
        std::abort();
    return 0;
}
