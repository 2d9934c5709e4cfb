#pragma once
// The skill tests' world: the position tests' world (maps over the fake
// geometry, the NPC pool and set, tables in the reader block) with the
// skill tables given by column number, a caster port whose answers the test
// sets, and helpers that put world objects on the map.

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "config/map_tables.h"
#include "config/skill_tables.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "tests/logic/world/pos_fixture.h"
#include "world/ports.h"

namespace skilltest {

using cfgtest::Row;

inline constexpr int32_t kSkillSlot = SCfgSlotOf(kSkillTemplateName);
inline constexpr int32_t kMissleSlot = SCfgSlotOf(kMissleTemplateName);
inline constexpr int32_t kEnhanceSlot = SCfgSlotOf(kSkillEnhanceName);
inline constexpr int32_t kLevelSlot = SCfgSlotOf(kSkillRtCfgName);

// The battle map (3) keeps camps apart and forbids skills of category 7;
// the instance map (5) is a gaming instance with the same limit.
inline constexpr int32_t kBattleMap = 3;
inline constexpr int32_t kInstanceMap = 5;
inline constexpr int32_t kLimitedCategory = 7;

// A row that passes the skill table's checks: an object skill at enemies
// (target bits 0x2 and 0x8), free, level 1 of 10, attack radius 500.
inline Row SkillRow(Row more = {})
{
    Row row = {{kSkillAttrId, "1"},          {kSkillAttrName, "slash"},      {kSkillAttrStyle, "0"},
               {kSkillAttrActStyle, "0"},    {kSkillAttrBasicType, "0"},     {kSkillAttrLv, "1"},
               {kSkillAttrMaxLv, "10"},      {kSkillAttrCooldown, "0"},      {kSkillAttrTarget, "10"},
               {kSkillAttrType, "0"},        {kSkillAttrDamageType, "0"},    {kSkillAttrHurtPercent, "0"},
               {kSkillAttrCostVal, "0"},     {kSkillAttrCostType, "-1"},     {kSkillAttrCostP, "0"},
               {kSkillAttrExplodeProb, "0"}, {kSkillAttrExplodeDamage, "0"}, {kSkillAttrMissleForm, "0"},
               {kSkillAttrMissleWaitTime, "0"}, {kSkillAttrMissleGenData, "0"}, {kSkillAttrAttackRadius, "500"},
               {kSkillAttrCastRadius, "800"}, {kSkillAttrFilterType, "1"},   {kSkillAttrNeedWeapon, "0"},
               {kSkillAttrTalentReq, "0"},   {kSkillAttrCategory0, "0"},     {kSkillAttrCategory0 + 1, "0"},
               {kSkillAttrCategory0 + 2, "0"}};
    for (const auto& [column, cell] : more)
        row[column] = cell;
    return row;
}

// The caster's player as the later modules would answer; an unset answer
// is "absent".
class FakeCasterPort final : public IWorldCasterPort {
public:
    FakeCasterPort() { SSetCasterPort(this); }
    ~FakeCasterPort() { SSetCasterPort(nullptr); }
    FakeCasterPort(const FakeCasterPort&) = delete;
    FakeCasterPort& operator=(const FakeCasterPort&) = delete;

    bool GetWeaponType(int32_t, int32_t* type) override { return Answer(weapon, type); }
    bool GetPowerEnergy(int32_t, int32_t* maxEnergy, bool* active, int32_t* energy) override
    {
        if (!powerMax)
            return false;
        *maxEnergy = *powerMax;
        *active = powerActive;
        *energy = powerEnergy;
        return true;
    }
    bool GetCurMainTalent(int32_t, int32_t* talent) override { return Answer(mainTalent, talent); }
    bool GetInstanceState(int32_t, int32_t* state) override { return Answer(instanceState, state); }

    std::optional<int32_t> weapon;
    std::optional<int32_t> powerMax;
    bool powerActive = false;
    int32_t powerEnergy = 0;
    std::optional<int32_t> mainTalent;
    std::optional<int32_t> instanceState;

private:
    static bool Answer(const std::optional<int32_t>& value, int32_t* out)
    {
        if (!value)
            return false;
        *out = *value;
        return true;
    }
};

class SkillPosWorld : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Ready()) << "the NPC pool and world objects did not come up";
        map = LoadMap(kBattleMap);
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override
    {
        for (SSkill* s : m_skills)
            SFreeSkill(s);
        m_skills.clear();
        PosWorld::TearDown();
        g_SkillPool.Free();
    }
    std::vector<maptest::MapRow> MapRows() const override
    {
        std::vector<maptest::MapRow> rows = postest::PosMapRows();
        for (int32_t id : {kBattleMap, kInstanceMap})
            rows[static_cast<size_t>(id - 1)].extra[kMapTplSkillLimitCate0] = std::to_string(kLimitedCategory);
        rows[static_cast<size_t>(kInstanceMap - 1)].extra[kMapTplIsInstance] = "1";
        return rows;
    }

    // The skill table of these rows (skill id = place + 1).
    void Skills(const std::vector<Row>& rows) { ASSERT_TRUE(Rows(kSkillSlot, gSkillTemplateSetCreator, rows)); }
    // A skill record of the pool, usable (status 2), given back at the end.
    SSkill* NewSkill(uint32_t id, int32_t status = kSkillStatusUsable)
    {
        SSkill* s = SNewSkill(id, status);
        if (s != nullptr)
            m_skills.push_back(s);
        return s;
    }

    // A world object standing in the map; an avatar gets the local
    // player's slot and record.
    SNpc* At(uint32_t id, const SPoint3& pos, int32_t kind = kNpcKindPlain, int32_t camp = 2)
    {
        SNpc* npc = Make(id, kind);
        EXPECT_NE(npc, nullptr);
        if (npc == nullptr)
            return nullptr;
        EXPECT_TRUE(Place(npc, map, pos));
        npc->m_nSync[kSyncCamp] = camp;
        if (kind == kNpcKindAvatar) {
            MakeMe();
            npc->m_nPlayerSlot = 0;
        }
        return npc;
    }

    FakeCasterPort port;
    SMap* map = nullptr;

private:
    std::vector<SSkill*> m_skills;
};

} // namespace skilltest
