#pragma once
// The position and service tests' world: the world objects' test world
// (a core whose scripts log the world's events, the recording graphics,
// maps over the fake geometry, pools, the NPC set, tables in the reader
// block) with maps of every type, a connection that records what the
// client sends, and the map's view of NPCs answered from the pool's
// records themselves.
//
// Tests on world objects of the pool skip while the pool and the world
// object's basics are not there (Ready()).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "core/client_core.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_world.h"
#include "tests/config/table_fixture.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace postest {

inline constexpr uint32_t kStart = worldtest::kStart;

// The map's view of NPCs, read from and written to the pool's records.
class PoolSeams final : public SNoMapCellObjects, public IMapNpcs {
public:
    PoolSeams()
    {
        SSetMapCellObjects(this);
        SSetMapNpcs(this);
    }
    ~PoolSeams()
    {
        SSetMapCellObjects(nullptr);
        SSetMapNpcs(nullptr);
    }
    PoolSeams(const PoolSeams&) = delete;
    PoolSeams& operator=(const PoolSeams&) = delete;

    bool IsNpcValid(int32_t npc) override { return SGetNpc(npc) != nullptr; }
    int32_t GetKind(int32_t npc) override { return Npc(npc).m_nKind; }
    int32_t GetPlacementState(int32_t) override { return 0; }
    int32_t GetMapSlot(int32_t npc) override { return Npc(npc).m_nMapIndex; }
    void SetMapSlot(int32_t npc, int32_t slot) override { Npc(npc).m_nMapIndex = slot; }
    int32_t GetCellIndex(int32_t npc) override { return Npc(npc).m_nCellIndex; }
    void SetCellIndex(int32_t npc, int32_t cell) override { Npc(npc).m_nCellIndex = cell; }
    int32_t GetTemplateId(int32_t npc) override { return Npc(npc).m_nTemplateId; }
    void SetPositionRaw(int32_t npc, const SPoint3& pos, bool, bool) override { Npc(npc).SetPositionRaw(pos, 0, 0); }
    void RegisterObstacle(int32_t npc) override { Npc(npc).RegisterObstacle(); }
    void UnregisterObstacle(int32_t npc) override { Npc(npc).UnregisterObstacle(); }
    void SetGeometryInfo(int32_t, int32_t, int32_t) override {}
    void OnEnterMap(int32_t npc) override { Npc(npc).OnEnterMap(); }
    void LeaveMap(int32_t npc) override { Npc(npc).LeaveMap(); }
    bool IsDead(int32_t npc) override { return Npc(npc).IsDead(); }
    void PlayDeathEffect(int32_t) override {}
    const SGeoAgent* GetCollisionRecord(int32_t npc) override { return &Npc(npc).m_obstacle.agent; }
    int32_t GetBarrierMask(int32_t npc) override { return Npc(npc).GetBarrierMask(); }
    int32_t CreateNpcInMap(int32_t, int32_t, const SPoint3&, int32_t) override { return -1; }
    bool FitSpawnPos(int32_t, int32_t, const SPoint3&, const SPoint3&, SPoint3*) override { return false; }
    bool GetTemplateFacts(int32_t, SNpcTemplateFacts*) override { return false; }
    void SetHeading(int32_t, int32_t) override {}
    bool IsInSkillAction(int32_t) override { return false; }
    void SetSkillDirection(int32_t) override {}
    void SetDirectionNotify(int32_t) override {}
    void ApplyTargetDirection(int32_t) override {}
    void SetSpawnHome(int32_t, const SPoint3&) override {}
    int32_t GetAttrWord(int32_t npc, int32_t word) override { return Npc(npc).m_nSync[word]; }
    void SetAttrWord(int32_t npc, int32_t word, int32_t value) override { Npc(npc).m_nSync[word] = value; }
    void SetCamp(int32_t, int32_t) override {}
    void SetSpawnName(int32_t, const char*) override {}
    void SetHideReason(int32_t, int32_t, bool, int32_t) override {}
    bool IsBodyVisible(int32_t) override { return false; }

private:
    static SNpc& Npc(int32_t index) { return *SGetNpcRecord(index); }
};

inline constexpr int32_t kTemplateSlot = SCfgSlotOf(kNpcTemplateName);
inline constexpr int32_t kFigureSlot = SCfgSlotOf(kNpcFigureName);
inline constexpr int32_t kPkSlot = SCfgSlotOf(kNpcPKRelationName);

// Maps of the test world (id = place + 1), 16,000 units square (4 x 4
// cells), by map type: 1 outside (5), 2 activity (2), 3 battle (3), 4 city
// (0), 5 instance (1), 6 type 4; 7 is an outside map whose flags refuse
// dynamic obstacles.
inline constexpr int32_t kMapNoObstacles = 7;
inline std::vector<maptest::MapRow> PosMapRows()
{
    const char* types[] = {"5", "2", "3", "0", "1", "4", "5"};
    std::vector<maptest::MapRow> rows(std::size(types));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].extra[kMapTplType] = types[i];
    rows[kMapNoObstacles - 1].flags = "8192";
    return rows;
}

class PosWorld : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (!HasFatalFailure())
            SSetServerConnection(&connection);
    }
    void TearDown() override
    {
        if (SGetClientCore() != nullptr)
            SSetServerConnection(nullptr);
        WorldTest::TearDown();
    }
    std::vector<maptest::MapRow> MapRows() const override { return PosMapRows(); }

    // A table of rows given by column number in a slot of the reader block.
    bool Rows(int32_t slot, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
    {
        cfgtest::TablePtr table = cfgtest::ParseRows(creator, rows);
        return table != nullptr && tables.Install(slot, table.release());
    }

    // Tests on world objects of the pool need the pool, the world object's
    // preparation for a slot, its own-avatar test and its models' permits;
    // they skip while any of these is missing.
    bool Ready() const { return poolReady && ObjectsBuilt(); }
    static bool ObjectsBuilt()
    {
        auto probe = std::make_unique<SNpc>();
        probe->Init(SGetOwnPlayerSlot(), 2);
        probe->m_represent.SetHideReason(2, 0, 0);
        return probe->m_nId == 2 && probe->IsOwnAvatar() && probe->m_represent.m_nVisible[2] == 0;
    }

    // A world object of the pool with a server id, in view of the set.
    // With `reserved` it takes the own player's reserved slot.
    SNpc* Make(uint32_t id, int32_t kind = kNpcKindPlain, bool reserved = false)
    {
        uint32_t serial = 0;
        const int32_t index = npcs->AllocSlot(reserved ? 1 : 0, &serial);
        SNpc* npc = SGetNpcRecord(index);
        EXPECT_NE(npc, nullptr);
        if (npc == nullptr)
            return nullptr;
        npc->Init(index, id);
        npc->m_nIndex = index;
        npc->m_nId = id;
        npc->m_nKind = kind;
        npcs->m_ids[id] = index;
        return npc;
    }
    // Puts an object into a map's cell grid at a position.
    bool Place(SNpc* npc, SMap* map, const SPoint3& pos)
    {
        const int32_t cell = map->GetCellIndex(pos);
        npc->m_nMapIndex = map->SlotIndex;
        if (!map->LinkNpcToCell(npc->m_nIndex, cell))
            return false;
        npc->SetPositionRaw(pos, 0, 0);
        return true;
    }

    // The frames sent, as lower-case hex.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const std::string& f : connection.frames)
            out.push_back(zktest::ToHex(f));
        return out;
    }

    PoolSeams seams;
    zktest::RecordingConnection connection;
};

// The Python decoder's reading of client messages given as hex, one line
// each (the test peers' codec).
inline std::vector<std::string> DecodeClient(const std::vector<std::string>& hex)
{
    std::string input;
    for (const std::string& h : hex)
        input += h + "\n";
    const zktest::CommandResult r = zktest::RunTool("npc_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

} // namespace postest
