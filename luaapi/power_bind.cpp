/*
 * Gives scripts the power module's experience cap for a level, narrowed from 64 to 32 bits.
 */
#include "luaapi/power_bind.h"

#include <cstdint>
#include <limits>

#include "config/power_tables.h"
#include "item/power_mgr.h"

namespace zk_luapower {

int32_t GetMaxExpByLv(SPowerMgr* mgr, int32_t templateId, int32_t level)
{
    const int64_t exp = mgr->GetMaxExpByLv(templateId, level);
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    // Saturates instead of wrapping: a cap of 5000000000 returns 2147483647.
    return static_cast<int32_t>(exp > kHigh ? kHigh : exp < kLow ? kLow : exp);
}

}  // namespace zk_luapower
