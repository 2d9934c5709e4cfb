// Bodies are filled in by the module's next change.
#include "world/npc/npc_numeric.h"

#include "world/npc/npc.h"

// The part routines take their arguments in different orders: SetAttrPart is (part, value, attr),
// AddAttrPart is (value, part, attr) and GetAttrPart is (attr, part); both writers leave every
// stored part unchanged.
void SNpc::SetAttrPart(int32_t part, int32_t value, int32_t attr) {}

void SNpc::AddAttrPart(int32_t value, int32_t part, int32_t attr) {}

// Returns 0 for every attribute and part, so a read after SetAttrPart or AddAttrPart still gives
// 0.
int32_t SNpc::GetAttrPart(int32_t attr, int32_t part) const
{
    return 0;
}

void SNpc::SetDamagePart(int32_t part, int32_t value, int32_t kind, int32_t lowHigh) {}

void SNpc::SetLifeLimitPart(int32_t value) {}

void SNpc::SetManaLimitPart(int32_t value) {}

// Here the part comes first and the value second, unlike AddAttrPart.
void SNpc::AddLifeLimitPart(int32_t part, int32_t value) {}

void SNpc::AddManaLimitPart(int32_t part, int32_t value) {}

void SNpc::ClampAttr(int32_t attr) {}

// The limit, speed, rate and defence getters down to GetMagDefense all answer 0.
int32_t SNpc::GetLifeUpLimit() const
{
    return 0;
}

int32_t SNpc::GetManaUpLimit() const
{
    return 0;
}

int32_t SNpc::GetRunSpeed() const
{
    return 0;
}

int32_t SNpc::GetAttackSpeed() const
{
    return 0;
}

int32_t SNpc::GetExplodeRist() const
{
    return 0;
}

int32_t SNpc::GetExplode() const
{
    return 0;
}

int32_t SNpc::GetMiniStun() const
{
    return 0;
}

int32_t SNpc::GetMiniStunRist() const
{
    return 0;
}

int32_t SNpc::GetPhyDefense() const
{
    return 0;
}

int32_t SNpc::GetMagDefense() const
{
    return 0;
}

int32_t SNpc::GetWeaponEnergyRec(int32_t part) const
{
    return 0;
}

// Element and debuff reads give 0 for any key; the matching Set and Mod writers store nothing.
int32_t SNpc::GetElemAttr(int32_t element, int32_t type, int32_t part) const
{
    return 0;
}

int32_t SNpc::GetDebuffAttr(int32_t debuff, int32_t kind, int32_t part) const
{
    return 0;
}

void SNpc::SetElemAttr(int32_t element, int32_t type, int32_t part, int32_t value) {}

void SNpc::SetDebuffAttr(int32_t debuff, int32_t kind, int32_t part, int32_t value) {}

void SNpc::ModElemAttr(int32_t element, int32_t type, int32_t part, int32_t value) {}

void SNpc::ModDebuffAttr(int32_t debuff, int32_t kind, int32_t part, int32_t value) {}

int32_t SNpc::GetPhyDamageLow() const
{
    return 0;
}

int32_t SNpc::GetPhyDamageHigh() const
{
    return 0;
}

int32_t SNpc::GetMagDamageLow() const
{
    return 0;
}

int32_t SNpc::GetMagDamageHigh() const
{
    return 0;
}

int32_t SNpc::GetLifeClamped() const
{
    return 0;
}

int32_t SNpc::GetManaClamped() const
{
    return 0;
}

// Returns null, so the result must be tested before it is dereferenced.
SNpcNumeric* SNpc::GetNumeric()
{
    return nullptr;
}


// The four parts are never read; the final value is 0 for any input.
int32_t SNpcAttr::CalcFinal(const int32_t parts[4])
{
    return 0;
}

void SNpcAttr::SetPart(int32_t part, int32_t value, int32_t parts[4]) {}

// AddPart takes the value before the part, the reverse of SetPart, and neither writes into parts.
void SNpcAttr::AddPart(int32_t value, int32_t part, int32_t parts[4]) {}

int32_t SNpcNumeric::CalcDamageVal() const
{
    return 0;
}

int32_t SNpcNumeric::CalcDefenseVal() const
{
    return 0;
}

int32_t SNpcNumeric::CalcCtrlVal() const
{
    return 0;
}

int32_t SNpcNumeric::CalcCombatVal() const
{
    return 0;
}

int32_t SNpcNumeric::CalcLevelValue(int32_t level, int32_t scale, int32_t a, int32_t b, int32_t c)
{
    return 0;
}

int32_t SNpcNumeric::PairValue(int32_t pair, int32_t v) const
{
    return 0;
}

// Passes value through unbalanced: for example 120 comes back as 120 for any which and element,
// and npc is never read.
int32_t SApplyLevelBalance(const SNpc* npc, ENpcBalanced which, int32_t element, int32_t value)
{
    return value;
}

// Yields a null modifier for every type, so it must be checked before being called.
SNpcAttrModifier SGetNpcAttrModifier(int32_t type)
{
    return nullptr;
}

void SApplyNpcAttrModifier(SNpc* npc, int32_t type, int32_t value) {}
