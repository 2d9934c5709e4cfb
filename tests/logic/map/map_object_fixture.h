/*
 * Builds the environment the map object is tested in and restores the global state it replaces.
 * TableScope turns rows given by column name into tab text, parses it and installs readers in the
 * client's config block; when it ends, it puts back the earlier readers and releases its own.
 * WorldDouble registers itself, and two PlacedDouble members for missiles and ground objects, as
 * every module hook the map calls. It answers from plain maps that tests edit and records each
 * changing call in its CallLog. MapObjectTest owns one of each, together with the fake geometry
 * library and the cell pool, hands out map and player records from the global pools, and frees
 * those pools when the test ends.
 */
#pragma once
// The map object's test world: tables given by column name and installed in
// the client's reader block, the cell, map and player pools, the recording
// geometry library, and a recording double of every module the map calls.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "map/map_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/fakes/call_log.h"

namespace mapobj {

// One row: column name -> cell text.
using Named = std::map<std::string, std::string>;

// Linear search of the declared columns. A name that is not declared records a non-fatal test
// failure and gives -1, so a misspelt column is reported rather than silently dropped.
inline int32_t ColumnOf(const STabConfigCreator& creator, const std::string& name)
{
    const auto& cols = creator.GetSchema().columns;
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].name == name)
            return static_cast<int32_t>(c);
    ADD_FAILURE() << "no column " << name;
    return -1;
}

// A tab text of the declaration's columns except `without` (the file lacks
// them), then the rows.
inline std::string TabText(const STabConfigCreator& creator, const std::vector<Named>& rows,
                           const std::set<std::string>& without = {})
{
    // Header columns keep their declaration order; names in `without` are left out of the whole
    // text, so the parser sees a file that lacks them.
    std::vector<std::string> names;
    for (const auto& c : creator.GetSchema().columns)
        if (without.count(c.name) == 0)
            names.push_back(c.name);
    // Every cell must name a declared column; a cell for a column in `without` passes this check
    // but is not written.
    for (const Named& row : rows)
        for (const auto& cell : row)
            EXPECT_GE(ColumnOf(creator, cell.first), 0);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? "\t" : "") + names[i];
    text += "\r\n";
    // After the header comes one line with a 0 in every column, before any data row.
    for (size_t i = 0; i < names.size(); ++i)
        text += i ? "\t0" : "0";
    text += "\r\n";
    for (const Named& row : rows) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (i)
                text += "\t";
            // A column the row does not mention stays empty: for columns a, b, c and the row {b:
            // 7}, the line is "\t7\t".
            auto it = row.find(names[i]);
            if (it != row.end())
                text += it->second;
        }
        // Every line, the last included, ends in CR LF.
        text += "\r\n";
    }
    return text;
}

// A template row of a map of the given size (its id is its place + 1).
inline Named MapOfSize(int32_t width, int32_t height, Named more = {})
{
    // Width and height always replace any value in `more`; the resource name and flags get
    // defaults only when `more` lacks them.
    more["map_width"] = std::to_string(width);
    more["map_hight"] = std::to_string(height);
    if (more.count("map_res_name") == 0)
        more["map_res_name"] = "scene";
    if (more.count("map_flags") == 0)
        more["map_flags"] = "0";
    return more;
}

// What the double knows of an NPC.
struct NpcRec {
    // Cleared by DestroyNpc, after which IsNpcValid reports the NPC as invalid.
    bool live = true;
    int32_t kind = 2;
    int32_t placement = 0;
    // Slot and cell stay -1 until the map sets them through the double.
    int32_t mapSlot = -1;
    int32_t cell = -1;
    int32_t templateId = 0;
    bool dead = false;
    bool visible = true;
    // attr7 and attr8 answer GetAttrWord for the spawn-row and camp words and are written by
    // SetAttrWord.
    int32_t attr7 = 0;
    int32_t attr8 = 0;
    int32_t barrierMask = 0;
    bool inSkill = false;
    // GetCollisionRecord hands out this agent's address, which stays valid as long as the record
    // stays in the std::map.
    SGeoAgent agent;
};

struct PlacedRec {
    int32_t mapSlot = -1;
    int32_t cell = -1;
    SPoint3 pos{};
};

// Ground objects or missiles.
class PlacedDouble final : public IMapPlacedObjects {
public:
    // The getters check for a record first and give -1 for unknown objects without adding one; the
    // setters add a record on first use.
    int32_t GetMapSlot(int32_t i) override { return recs.count(i) ? recs[i].mapSlot : -1; }
    void SetMapSlot(int32_t i, int32_t slot) override { recs[i].mapSlot = slot; }
    int32_t GetCellIndex(int32_t i) override { return recs.count(i) ? recs[i].cell : -1; }
    void SetCellIndex(int32_t i, int32_t cell) override { recs[i].cell = cell; }
    void SetPosition(int32_t i, const SPoint3& pos) override { recs[i].pos = pos; }
    // Also answers IsObjValid and IsMissleValid: an object is valid once any setter has made its
    // record.
    std::map<int32_t, PlacedRec> recs;
};

// Every neighbour of the map at once; calls that change something are
// recorded as "Name(arg,...)".
class WorldDouble final : public IMapCellObjects, public IMapNpcs, public IMapItems, public IMapMovies {
public:
    // Installs this double as the cell-object, NPC, item and movie hook, and its two PlacedDouble
    // members as the missile and ground-object hooks. The destructor clears all six so that no
    // hook is left pointing at a destroyed double.
    WorldDouble()
    {
        SSetMapCellObjects(this);
        SSetMapNpcs(this);
        SSetMapMissles(&missles);
        SSetMapGroundObjs(&objs);
        SSetMapItems(this);
        SSetMapMovies(this);
    }
    ~WorldDouble()
    {
        SSetMapCellObjects(nullptr);
        SSetMapNpcs(nullptr);
        SSetMapMissles(nullptr);
        SSetMapGroundObjs(nullptr);
        SSetMapItems(nullptr);
        SSetMapMovies(nullptr);
    }
    // Not copyable, because the installed hooks point at this very instance.
    WorldDouble(const WorldDouble&) = delete;
    WorldDouble& operator=(const WorldDouble&) = delete;

    // Creates a default record on first use, which is how tests add NPCs.
    NpcRec& Npc(int32_t i) { return npcs[i]; }

    // ---- the cells' side
    bool IsNpcValid(int32_t npc) override { return npcs.count(npc) != 0 && npcs[npc].live; }
    bool IsObjValid(int32_t obj) override { return objs.recs.count(obj) != 0; }
    bool IsMissleValid(int32_t m) override { return missles.recs.count(m) != 0; }
    bool IsLocalAvatar(int32_t npc) override { return npc == avatar; }
    // Marks the record as not live instead of erasing it, so later IsNpcValid calls report false
    // while the other accessors still find it.
    void DestroyNpc(int32_t npc) override
    {
        log.Add("DestroyNpc", npc);
        npcs[npc].live = false;
    }
    void DetachNpc(int32_t npc) override { log.Add("DetachNpc", npc); }
    void DestroyObj(int32_t obj) override { log.Add("DestroyObj", obj); }
    void DestroyMissle(int32_t m) override { log.Add("DestroyMissle", m); }
    int32_t ObjId(int32_t) override { return 0; }
    int32_t FocusedObjId() override { return 0; }
    void FocusNearestObj() override {}

    // ---- NPCs
    int32_t GetKind(int32_t npc) override { return npcs[npc].kind; }
    // Unlike IsNpcValid, which checks presence first, the NPC accessors index with operator[], so
    // an unknown handle gets a default record: alive, visible, kind 2, slot and cell -1.
    int32_t GetPlacementState(int32_t npc) override { return npcs[npc].placement; }
    int32_t GetMapSlot(int32_t npc) override { return npcs[npc].mapSlot; }
    void SetMapSlot(int32_t npc, int32_t slot) override
    {
        log.Add("SetMapSlot", npc, slot);
        npcs[npc].mapSlot = slot;
    }
    int32_t GetCellIndex(int32_t npc) override { return npcs[npc].cell; }
    void SetCellIndex(int32_t npc, int32_t cell) override { npcs[npc].cell = cell; }
    int32_t GetTemplateId(int32_t npc) override { return npcs[npc].templateId; }
    void SetPositionRaw(int32_t npc, const SPoint3& p, bool move, bool report) override
    {
        log.Add("SetPositionRaw", npc, p.x, p.y, p.z, move, report);
    }
    void RegisterObstacle(int32_t npc) override { log.Add("RegisterObstacle", npc); }
    void UnregisterObstacle(int32_t npc) override { log.Add("UnregisterObstacle", npc); }
    void SetGeometryInfo(int32_t npc, int32_t style, int32_t mode) override
    {
        log.Add("SetGeometryInfo", npc, style, mode);
    }
    void OnEnterMap(int32_t npc) override { log.Add("OnEnterMap", npc); }
    void LeaveMap(int32_t npc) override { log.Add("LeaveMap", npc); }
    bool IsDead(int32_t npc) override { return npcs[npc].dead; }
    void PlayDeathEffect(int32_t npc) override { log.Add("PlayDeathEffect", npc); }
    const SGeoAgent* GetCollisionRecord(int32_t npc) override { return &npcs[npc].agent; }
    int32_t GetBarrierMask(int32_t npc) override { return npcs[npc].barrierMask; }
    // Logs every request. When createNpcs is false, nothing is made and -1 is returned. Otherwise
    // handles count up from nextNpc (100 at first), the new record takes the preset newAttr7,
    // newAttr8 and newInSkill, and the position goes into `created`.
    int32_t CreateNpcInMap(int32_t tpl, int32_t level, const SPoint3& p, int32_t slot) override
    {
        log.Add("CreateNpcInMap", tpl, level, p.x, p.y, p.z, slot);
        if (!createNpcs)
            return -1;
        const int32_t index = nextNpc++;
        NpcRec& rec = npcs[index];
        rec.templateId = tpl;
        rec.attr7 = newAttr7;
        rec.attr8 = newAttr8;
        rec.inSkill = newInSkill;
        created.push_back(p);
        return index;
    }
    // When fitOk is false the fit fails and *out is left untouched. Otherwise the result is the
    // first point raised by fitRaise in z; the second point is only logged.
    bool FitSpawnPos(int32_t tpl, int32_t slot, const SPoint3& p, const SPoint3& o, SPoint3* out) override
    {
        log.Add("FitSpawnPos", tpl, slot, p.x, p.y, p.z, o.x, o.y, o.z);
        if (!fitOk)
            return false;
        *out = SPoint3{p.x, p.y, p.z + fitRaise};
        return true;
    }
    // Unknown templates give false and leave *facts as it was.
    bool GetTemplateFacts(int32_t tpl, SNpcTemplateFacts* facts) override
    {
        auto it = templates.find(tpl);
        if (it == templates.end())
            return false;
        *facts = it->second;
        return true;
    }
    void SetHeading(int32_t npc, int32_t h) override { log.Add("SetHeading", npc, h); }
    bool IsInSkillAction(int32_t npc) override { return npcs[npc].inSkill; }
    void SetSkillDirection(int32_t npc) override { log.Add("SetSkillDirection", npc); }
    void SetDirectionNotify(int32_t npc) override { log.Add("SetDirectionNotify", npc); }
    void ApplyTargetDirection(int32_t npc) override { log.Add("ApplyTargetDirection", npc); }
    void SetSpawnHome(int32_t npc, const SPoint3& p) override { log.Add("SetSpawnHome", npc, p.x, p.y, p.z); }
    // The spawn-row word reads attr7, the camp word attr8, and any other word 0.
    int32_t GetAttrWord(int32_t npc, int32_t word) override
    {
        return word == kNpcAttrSpawnRow ? npcs[npc].attr7 : word == kNpcAttrCamp ? npcs[npc].attr8 : 0;
    }
    // Any word other than the spawn-row word is stored in attr8.
    void SetAttrWord(int32_t npc, int32_t word, int32_t value) override
    {
        log.Add("SetAttrWord", npc, word, value);
        (word == kNpcAttrSpawnRow ? npcs[npc].attr7 : npcs[npc].attr8) = value;
    }
    void SetCamp(int32_t npc, int32_t camp) override { log.Add("SetCamp", npc, camp); }
    void SetSpawnName(int32_t npc, const char* name) override { log.Add("SetSpawnName", npc, name); }
    void SetHideReason(int32_t npc, int32_t reason, bool hidden, int32_t value) override
    {
        log.Add("SetHideReason", npc, reason, hidden, value);
    }
    bool IsBodyVisible(int32_t npc) override { return npcs[npc].visible; }

    // ---- display items: item n is &itemStore[n]; (g, d, p, l) = (1, 2, 3, n)
    // for n < 16, and the reward items 235 .. 237 as 20 + (detail - 235).
    SItem* GetDisplyItem(int32_t g, int32_t d, int32_t p, int32_t l) override
    {
        log.Add("GetDisplyItem", g, d, p, l);
        if (g == 1 && d == 2 && p == 3 && l >= 0 && l < 16)
            return Item(l);
        if (g == 1 && d >= 235 && d <= 237 && p == 0 && l == 0)
            return Item(20 + d - 235);
        return nullptr;
    }
    void SetColor(SItem* item, int32_t colour) override { log.Add("SetColor", ItemNo(item), colour); }
    void SetUIParam(SItem* item, int32_t value) override { log.Add("SetUIParam", ItemNo(item), value); }
    // An item is the address of byte n of itemStore, so items are distinct pointers one byte apart
    // that the double never reads through. ItemNo turns such a pointer back into n by the byte
    // difference.
    SItem* Item(int32_t n) { return reinterpret_cast<SItem*>(&itemStore[n]); }
    int32_t ItemNo(SItem* item) { return static_cast<int32_t>(reinterpret_cast<char*>(item) - itemStore); }

    // ---- movies
    bool IsMoviePlaying() override { return moviePlaying; }

    zktest::CallLog log;
    std::map<int32_t, NpcRec> npcs;
    std::map<int32_t, SNpcTemplateFacts> templates;
    PlacedDouble missles;
    PlacedDouble objs;
    int32_t avatar = -1;
    bool createNpcs = true;
    int32_t nextNpc = 100;
    int32_t newAttr7 = -1;
    int32_t newAttr8 = 0;
    bool newInSkill = false;
    bool fitOk = true;
    int32_t fitRaise = 0;
    bool moviePlaying = false;
    std::vector<SPoint3> created;
    // Room for item numbers 0..31; the display lookups hand out 0..15 and 20..22.
    char itemStore[32] = {};
};

// Tables in the client's reader block for the fixture's scope; everything
// the block held before comes back afterwards.
class TableScope {
public:
    // Saves the template slot and the whole map reader block on construction; the destructor
    // writes both back before releasing the readers this scope made.
    TableScope() : m_fixed(SGetClientCfgList().m_fixed[kTemplateSlot]), m_maps(SGetClientCfgList().m_maps) {}
    ~TableScope()
    {
        SGetClientCfgList().m_fixed[kTemplateSlot] = m_fixed;
        SGetClientCfgList().m_maps = m_maps;
        // Release runs in the destructor body, before the member m_tables is destroyed, so each
        // reader goes while the table it points at still exists.
        for (ILogicCfgReader* r : m_readers)
            r->Release();
    }
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;

    // A table parsed from `text`, seen through a reader put in `*slot`.
    bool Install(ILogicCfgReader** slot, STabConfigCreator& creator, const std::string& text)
    {
        // On a parse failure the slot keeps its reader and nothing is recorded.
        cfgtest::TablePtr table = cfgtest::ParseTab(creator, text);
        if (table == nullptr)
            return false;
        // The reader holds a raw pointer to the table; keeping the TablePtr in m_tables ties the
        // table's life to this scope.
        auto* reader = new maptest::FixedReader(table.get());
        m_tables.push_back(std::move(table));
        m_readers.push_back(reader);
        *slot = reader;
        return true;
    }
    bool Template(const std::vector<Named>& rows, const std::set<std::string>& without = {})
    {
        return Install(&SGetClientCfgList().m_fixed[kTemplateSlot], gMapTemplateSetCreator,
                       TabText(gMapTemplateSetCreator, rows, without));
    }
    bool Spawn(int32_t mapId, const std::vector<Named>& rows)
    {
        return Numbered(SGetClientCfgList().m_maps.spawn, gMapSpawnCfgCreators, mapId, rows);
    }
    bool Revive(int32_t mapId, const std::vector<Named>& rows)
    {
        return Numbered(SGetClientCfgList().m_maps.revive, gMapReviveCfgCreators, mapId, rows);
    }
    bool Trap(int32_t mapId, const std::vector<Named>& rows)
    {
        return Numbered(SGetClientCfgList().m_maps.trap, gMapTrapCfgCreators, mapId, rows);
    }
    bool Area(int32_t mapId, const std::vector<Named>& rows)
    {
        return Numbered(SGetClientCfgList().m_maps.area, gMapAreaCfgCreators, mapId, rows);
    }
    bool InstRwd(int32_t n, const std::vector<Named>& rows)
    {
        return Numbered(SGetClientCfgList().m_maps.instRwd, gInstRwdCreators, n, rows);
    }

private:
    // Table n of a numbered family (slot and declaration n - 1).
    template <class Creator>
    bool Numbered(ILogicCfgReader** slots, Creator* creators, int32_t n, const std::vector<Named>& rows)
    {
        // Family member n lives at index n - 1 of both the slot and declaration arrays: InstRwd(6,
        // rows) parses with gInstRwdCreators[5] and installs into instRwd[5].
        return Install(&slots[n - 1], creators[n - 1], TabText(creators[n - 1], rows));
    }

    static constexpr int32_t kTemplateSlot = SCfgSlotOf(kMapTemplateName);
    ILogicCfgReader* m_fixed;
    // Held by value, so the assignment in the destructor puts back every family's reader at once.
    SMapCfgReaders m_maps;
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_readers;
};

// The pools, the geometry library and the world double.
class MapObjectTest : public ::testing::Test {
protected:
    // The math utility is built only if nothing has built it yet, and m_builtMath records that, so
    // only a build made here is released.
    MapObjectTest()
    {
        if (!g_MathUtility.IsBuilt()) {
            g_MathUtility.Init();
            m_builtMath = true;
        }
        // The geometry cache starts empty for each test and is freed in the destructor.
        SResetGeometryCache();
    }
    ~MapObjectTest() override
    {
        // Maps go back to their pool before the pools themselves are freed.
        for (SMap* m : m_maps)
            SMap::Release(m);
        gMaps.Free();
        gPlayers.Free();
        SFreeGeometryCache();
        if (m_builtMath)
            g_MathUtility.Release();
    }

    // A map record of the map pool (made on first use, two records).
    SMap* NewMap()
    {
        if (!gMaps.IsCreated()) {
            // SCreateMapPool is expected to return 1 on success.
            EXPECT_EQ(1, SCreateMapPool(0));
        }
        SMap* m = gMaps.New<SMap>();
        EXPECT_NE(m, nullptr);
        if (m != nullptr)
            m_maps.push_back(m);
        return m;
    }
    // Sets a map up in its own pool slot.
    bool Init(SMap* m, int32_t mapId, int32_t instanceLv = 0)
    {
        // The map's pool index doubles as its slot in the map system.
        return SMap::Init(gMaps.IndexOf(m), m, mapId, instanceLv);
    }
    // The local player (pool slot 0, id 77).
    SPlayer* MakeMe()
    {
        // Creates the player pool on each call and expects the first record it hands out to be the
        // one SGetMe reports.
        EXPECT_EQ(1, SCreatePlayerPoolOfPlayers(0));
        SPlayer* me = gPlayers.New<SPlayer>();
        EXPECT_NE(me, nullptr);
        if (me != nullptr)
            me->Id = 77;
        EXPECT_EQ(SGetMe(), me);
        return me;
    }

    // Members are built in this order and destroyed in reverse. geoLog must exist before lib,
    // which records into it, and lib before installed, which points at it. At teardown world goes
    // first, clearing its hooks while the tables and pools are still in place.
    TableScope tables;
    zktest::CallLog geoLog;
    zktest::FakeGeometryLibrary lib{geoLog};
    zktest::ScopedGeometryLibrary installed{&lib};
    maptest::ScopedCellPool cellPool;
    WorldDouble world;
    bool m_builtMath = false;

private:
    std::vector<SMap*> m_maps;
};

} // namespace mapobj
