#pragma once
#include <cstdint>

struct SNpc;
class SMap;

// Numeric attributes: 64 accumulators of four signed 32-bit parts per world
// object (base, addition, percent, final) and the values computed from them.

inline constexpr int32_t kNpcAttrCount = 64;
// Attributes 0..59 are reachable through the generic part operations;
// 60..63 (damages) only through the damage operations and the messages.
inline constexpr int32_t kNpcAttrGeneric = 60;
inline constexpr int32_t kNpcAttrPartBase = 0;
inline constexpr int32_t kNpcAttrPartAdd = 1;
inline constexpr int32_t kNpcAttrPartPercent = 2;
inline constexpr int32_t kNpcAttrPartFinal = 3;
// The saturation bounds; the lower one is -2147483647, not INT32_MIN.
inline constexpr int32_t kNpcAttrMax = 2147483647;
inline constexpr int32_t kNpcAttrMin = -2147483647;

// One accumulator.
struct SNpcAttrParts {
    int32_t parts[4] = {0, 0, 0, 0};
};

// Accumulator operations on the four parts.
namespace SNpcAttr {
// final = (base + addition) x (percent + 100) / 100 in 64 bits, saturated.
int32_t CalcFinal(const int32_t parts[4]);
// Stores the part when it differs; parts 0..2 recompute the final value.
void SetPart(int32_t part, int32_t value, int32_t parts[4]);
// Adds with saturation; a changed part 0..2 recomputes the final value.
void AddPart(int32_t value, int32_t part, int32_t parts[4]);
}  // namespace SNpcAttr

// The combat values shown to the player, computed from a world object's
// final values and the tuning keys of npccfg.ini.
class SNpcNumeric {
public:
    SNpc* m_pNpc = nullptr;

    int32_t CalcDamageVal() const;
    int32_t CalcDefenseVal() const;
    int32_t CalcCtrlVal() const;
    int32_t CalcCombatVal() const;

    // ((a x level + b) x level + c) x scale / 100 in 64 bits, clamped to
    // 0..2147483647.
    static int32_t CalcLevelValue(int32_t level, int32_t scale, int32_t a, int32_t b, int32_t c);
    // The contribution of v under tuning pair k (type 0, type 1, else 0).
    int32_t PairValue(int32_t pair, int32_t v) const;
};

// Which getters the level balance scales, and the parameter each takes
// under the fixed method.
enum class ENpcBalanced : int32_t {
    LifeLimit,
    ManaLimit,
    Explode,
    ExplodeResist,
    PhyDamage,
    MagDamage,
    PhyDefense,
    MagDefense,
    WeaponEnergyRec,
    ElemType0,
    ElemType3,
    ElemType4,
};

// The level balance of a getter's value for a world object (the value
// unchanged when the object or its map does not balance).
int32_t SApplyLevelBalance(const SNpc* npc, ENpcBalanced which, int32_t element, int32_t value);

// What the balance reads of a player avatar besides its map.
struct SNpcBalanceSubject {
    int32_t profession = 0;
    int32_t level = 1;
    bool hasPlayer = false;  // the ratio method leaves avatars without a player alone
};
// The balance of a player avatar's value on a map: method 1 scales by the
// player-level table's theory columns (32-bit product that wraps), method 2
// answers the map's parameter, any other method the value.
int32_t SBalanceOnMap(const SMap& map, const SNpcBalanceSubject& subject, ENpcBalanced which, int32_t element,
                      int32_t value);

// The tuning keys of npccfg.ini the shown values are computed with; every
// missing key reads -1.
inline constexpr int32_t kNpcTuningPairs = 15;
struct SNpcTuning {
    int32_t type[kNpcTuningPairs] = {};
    int32_t value[kNpcTuningPairs] = {};
    int32_t valueParam = -1;  // npc_value_param: divides the combat value when above 0
    int32_t funcA = -1;       // npc_damage_func_a .. c
    int32_t funcB = -1;
    int32_t funcC = -1;

    // The contribution of v under pair k: type 0 v x value / 100, type 1
    // value x level x v / 100 (32-bit products), any other type 0.
    int32_t Contribution(int32_t pair, int32_t level, int32_t v) const;
    int32_t DefenseVal(const SNpc& npc) const;
    int32_t CombatVal(const SNpc& npc) const;
    // ((A x R + A x M) x 1000 + T) x D / T with T = L x B + 1000 x C,
    // clamped to 0..2147483647; 0 when T is 0.
    int32_t CtrlVal(int32_t defense, int32_t calcLevel, int32_t ministun, int32_t ministunResist) const;
};
SNpcTuning SReadNpcTuning();

// The item modifier table: 118 operations indexed by the append-attribute
// type; types outside 0..117 are ignored.
inline constexpr int32_t kItemAppendAttrNum = 118;
using SNpcAttrModifier = void (*)(SNpc* npc, int32_t value);
// The operation of a type, null outside 0..117.
SNpcAttrModifier SGetNpcAttrModifier(int32_t type);
// The attribute a type adds to, with the part (1 addition, 2 percent);
// -1 outside 0..117.
int32_t SNpcAttrModifierTarget(int32_t type, int32_t* part);
// Applies a type's operation (an item's value, or its negation to remove).
void SApplyNpcAttrModifier(SNpc* npc, int32_t type, int32_t value);
