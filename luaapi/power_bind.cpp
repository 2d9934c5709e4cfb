#include "luaapi/power_bind.h"

#include <cstdint>
#include <limits>

#include "config/power_tables.h"
#include "item/power_mgr.h"

namespace zk_luapower {

int32_t GetPowerAttrValue(SPowerMgr*, int32_t templateId, int32_t index, int32_t level)
{
    if (index < 0 || index >= kPowerAttrCount)
        return -1;
    const SCfgRow row = SGetPowerTemplateRow(int64_t{templateId} - 1);
    const int32_t value = SCfgRow::GetInt(kPowerTplAttr0Val + 2 * index, row);
    // Unsigned multiplication is defined modulo 2^32; the cast back is the
    // two's-complement reading of the product.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(level));
}

int32_t GetMaxExpByLv(SPowerMgr* mgr, int32_t templateId, int32_t level)
{
    const int64_t exp = mgr->GetMaxExpByLv(templateId, level);
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(exp > kHigh ? kHigh : exp < kLow ? kLow : exp);
}

}  // namespace zk_luapower
