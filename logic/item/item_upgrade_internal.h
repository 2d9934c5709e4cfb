#pragma once
#include <cstdint>
#include <initializer_list>

#include "config/item_improve_tables.h"
#include "config/tab_config.h"

// Helpers shared by the equipment improvement files (item_upgrade*.cpp).
namespace itemup {

// The server prices equipment work in 32-bit integers that wrap; the
// products are formed in unsigned 64-bit arithmetic (never undefined, even
// for three table factors) and cut to their low 32 bits.
inline int32_t Wrap32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline uint64_t U64(int64_t v) { return static_cast<uint64_t>(v); }

// Sends a named request of unsigned and signed arguments in the order given
// ('u' or 'i' per character of `tags`); nothing when a value does not fit.
// Compound, treasure, lottery and the welfare house send their requests
// the same way.
void SendRequest(const char* name, const char* tags, std::initializer_list<int64_t> values);

// The materials of these operations, told apart by their particular kind.
inline constexpr int32_t kParticularInheritStone = 3;
inline constexpr int32_t kParticularUpgradeStone = 4;
inline constexpr int32_t kParticularResetStone = 5;
inline constexpr int32_t kParticularUnbindStone = 9;

// A cell of the enhance rule row of stone grade g (row g - 1); `outside`
// for a grade outside 1..rows (also without the table).
inline int32_t RuleCell(int32_t column, int64_t grade, int32_t outside)
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    return rules != nullptr ? rules->GradeCell(column, grade, outside) : outside;
}

// The stones a grade needs at least and the server's top percentage of a
// grade (-1 without a row), and whether the grade is switched on (0 without
// a row).
inline int32_t RuleMinStoneNum(int64_t grade)
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    return rules != nullptr ? rules->GetMinStoneNum(grade) : -1;
}
inline int32_t RuleSvrMaxUpgrade(int64_t grade)
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    return rules != nullptr ? rules->GetSvrMaxUpgrade(grade) : -1;
}
inline int32_t RuleIsActive(int64_t grade)
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    return rules != nullptr ? rules->IsActive(grade) : 0;
}

} // namespace itemup
