#pragma once
// The missile tests' world: the world objects' test world (core, recording
// graphics, maps over the fake geometry, the NPC pool and set) with the
// missile pool, the missile module, the world seams (so the map's cells
// know live missiles), a missile template table given by column name and a
// figure table whose figure 1 is 50 units wide and 200 high.
//
// The k-th template row a test gives (0-based) is template id k + 1. Cells
// are written as the file has them: speeds per second, times in
// milliseconds.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/motion_table.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "skill/missile/missle.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/support/lua_event_log.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/world_seams.h"

namespace missiletest {

using worldtest::Named;

// Template id of the k-th row a test gives.
constexpr int32_t Tpl(int32_t k) { return k + 1; }

constexpr int32_t kCasterCamp = 1;
constexpr int32_t kTargetCamp = 2;
// The target filter that lets a caster hit NPCs of another camp.
constexpr int32_t kEnemyFilter = 0x2;

// A template row: `base` with the cells of `extra` put over it.
inline Named WithCells(Named base, const Named& extra)
{
    for (const auto& cell : extra)
        base[cell.first] = cell.second;
    return base;
}

class MissileTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, SCreateMisslePool(0));
        SInstallWorldSeams();
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnSkillEvent"})));
        set = std::make_unique<SMissleSet>();
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(NpcFigures({{{"npc_figure_r", "50"}, {"npc_figure_h", "200"}}}));
        log.Clear();
        geoLog.Clear();
    }
    void TearDown() override
    {
        if (set != nullptr)
            while (!set->m_ids.empty())
                set->DestroyMissle(set->m_ids.begin()->second);
        set.reset();
        g_Missles.Free();
        SRemoveWorldSeams();
        WorldTest::TearDown();
    }

    // The move lines of the motion table, written by the Python writer from
    // the JSON of their actions and installed as "MotionCfg"; call before
    // Templates, whose rows name them.
    bool MoveLines(const std::string& actionsJson)
    {
        zktest::TempDir dir;
        const std::string json = "{\"version\":2,\"groups\":[{\"name\":\"lines\",\"actions\":[" + actionsJson + "]}]}";
        if (zktest::RunTool("sct_writer.py", {dir / "moveline.sct"}, json).exitCode != 0)
            return false;
        const std::string bytes = zktest::ReadFile(dir / "moveline.sct");
        auto* set = static_cast<SNpcMotionSet*>(gNpcMotionSetCreator.Create());
        set->Table().ParseMoveLines(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        moveLines = &set->Table();
        return tables.Install(SCfgSlotOf(kNpcMotionName), set);
    }

    // The missile templates by column name.
    bool Templates(const std::vector<Named>& rows)
    {
        ILogicCfg* t = gMissleTemplateSetCreator.Create();
        auto* table = static_cast<SMissleTemplateSet*>(t);
        table->SetText(cfgtest::Dup(mapobj::TabText(gMissleTemplateSetCreator, rows)), true);
        if (!table->STabConfigHelper::Parse(nullptr) ||
            !table->BuildRecords(moveLines != nullptr ? moveLines : &motions)) {
            t->Release();
            return false;
        }
        return tables.Install(SCfgSlotOf(kMissleTemplateName), t);
    }

    // A world object of the pool with the id in view of the set, standing
    // in the test map at `pos` with figure 1, in the camp.
    SNpc* Npc(uint32_t id, const SPoint3& pos, int32_t camp = kTargetCamp, int32_t kind = kNpcKindNoTitle)
    {
        SNpc* npc = PoolNpc(false, id);
        if (npc == nullptr)
            return nullptr;
        npc->m_nKind = kind;
        npc->m_nSync[kSyncBaseFigure] = 1;
        npc->m_nSync[kSyncCamp] = camp;
        npcs->m_ids[id] = npc->m_nIndex;
        npc->m_nMapIndex = map->SlotIndex;
        EXPECT_TRUE(map->LinkNpcToCell(npc->m_nIndex, map->GetCellIndex(pos)));
        npc->m_pos = pos;
        return npc;
    }
    // The local player's avatar (id 77) at `pos`.
    SNpc* Me(const SPoint3& pos)
    {
        MakeMe();
        SNpc* avatar = PoolNpc(true, 77);
        if (avatar == nullptr)
            return nullptr;
        avatar->m_nSync[kSyncBaseFigure] = 1;
        avatar->m_nSync[kSyncCamp] = kCasterCamp;
        npcs->m_ids[77] = avatar->m_nIndex;
        avatar->m_nMapIndex = map->SlotIndex;
        EXPECT_TRUE(map->LinkNpcToCell(avatar->m_nIndex, map->GetCellIndex(pos)));
        avatar->m_pos = pos;
        return avatar;
    }

    // A missile of the template at `pos`, flying along `dir` for `caster`
    // (an NPC index, -1 none) at the template's values.
    SMissle* Make(int32_t templateId, const SPoint3& pos, const SPoint3& dir, int32_t caster, int32_t id = 1)
    {
        const int32_t index = set->CreateMissle(templateId, map->SlotIndex, pos.x, pos.y, pos.z, id);
        SMissle* m = SGetMissle(index);
        EXPECT_NE(m, nullptr);
        if (m == nullptr)
            return nullptr;
        m->SetCaster(caster);
        m->m_nTargetFilter = kEnemyFilter;
        m->SetDirection(dir.x, dir.y, dir.z, 1);
        m->Prepare();
        return m;
    }

    // A missile already launched (state 1) at `pos`.
    SMissle* Launched(int32_t templateId, const SPoint3& pos, const SPoint3& dir, int32_t caster, int32_t id = 1)
    {
        SMissle* m = Make(templateId, pos, dir, caster, id);
        if (m != nullptr)
            m->Launch();
        return m;
    }

    // The NPC ids a missile recorded as hit, in the order of the ring.
    static std::vector<uint32_t> HitIds(const SMissle& m)
    {
        std::vector<uint32_t> out;
        for (int32_t k = 1; k <= kMissleRecentHits; ++k) {
            const int32_t index = m.m_aRecentHits[(m.m_nRecentHitPos + k) % kMissleRecentHits];
            if (const SNpc* npc = SGetNpc(index))
                out.push_back(npc->m_nId);
        }
        return out;
    }

    // The x extent of each ray cast the geometry was asked for (end x minus
    // start x): one ray per move of a free-flying missile.
    std::vector<int64_t> RayLengthsX() const
    {
        std::vector<int64_t> out;
        for (const std::string& c : geoLog.Named("Geo::RayCast")) {
            std::vector<int64_t> numbers;
            const std::regex number("-?[0-9]+");
            const std::string args = c.substr(c.find('('));
            for (auto it = std::sregex_iterator(args.begin(), args.end(), number); it != std::sregex_iterator(); ++it)
                numbers.push_back(std::stoll(it->str()));
            if (numbers.size() >= 6)
                out.push_back(numbers[3] - numbers[0]);
        }
        return out;
    }

    bool HasEvent(const std::string& e)
    {
        const auto events = Events();
        return std::find(events.begin(), events.end(), e) != events.end();
    }

    SNpcMotionTable motions;
    const SNpcMotionTable* moveLines = nullptr;
    std::unique_ptr<SMissleSet> set;
    SMap* map = nullptr;
};

} // namespace missiletest
