/*
 * Builds, for each test, a client core with the real map set and player set inside a temporary
 * folder that becomes the working directory. SetUp writes the scripts, obstacle files and pak
 * list, creates the pools, installs the doubles and fakes as the map set's neighbours, and loads
 * the default map and style tables. Only then does it create and initialise the core. Tables are
 * written as tab text, parsed and handed to the config list through fixed readers, so a later
 * SetMaps, SetSpawns or SetTraps replaces the reader in the same slot. Helpers run Lua, switch
 * maps and feed the set byte messages whose fields are little-endian. TearDown ends the core
 * before clearing each global the fixture set.
 */
#pragma once
// A client core with the real map set and player set in a temporary game
// folder: map tables chosen by the test (template rows, spawn, trap and
// style tables), recording doubles of the player control and of the map
// set's neighbours, the fake geometry library with obstacle files, and Lua
// event tables that log every event (tables shown as {k=v,...}).

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/style_tables.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "map/map_set.h"
#include "map/obstacle_files.h"
#include "pak/pak_manager.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/test_support.h"
#include "tolua++.h"
#include "tests/support/lua_event_log.h"

namespace mapsettest {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;

// One map template row; the map id is its place in the list + 1.
struct MapDef {
    // Flags 512 is the 0x200 bit named in DefaultMaps's comment.
    std::string type = "5";
    std::string flags = "512";
    std::string isInstance = "0";
    // SetMaps turns an empty res into "scene" + map id and an empty name into "map" + map id.
    std::string res;  // default "sceneN"
    std::string name;
    std::string swapMusic;
    // One scene effect per level 0..2, written to kMapTplSceneEfLv0 + l.
    std::string sceneEf[3];
    std::string monsterMusic;
    std::string bossMusic;
};

// One spawn row (map_spawn_objtype, objid, x, y, z).
struct SpawnDef {
    // All fields default to 0. SetSpawns numbers the rows from 1 in list order.
    int32_t objType = 0;
    int32_t npc = 0;
    int32_t x = 0, y = 0, z = 0;
};

// One trap row; "" leaves the cell empty.
struct TrapDef {
    // Kept as text so a test can leave a cell empty or write something that is not a number.
    std::string mapId = "0";
    std::string insChoice = "0";
    std::string style = "-1";
};

// The player control and the neighbours, recording every call.
class Doubles final : public IMapControlHost, public IMapSetWorld, public IMapEnterWorld {
public:
    explicit Doubles(zktest::CallLog& log) : log(log) {}

    void BeginGLoad(const std::string& scene, int32_t mode, uint32_t flags) override
    {
        log.Add("BeginGLoad", scene, mode, flags);
    }
    void EndGLoad(int32_t wait, int32_t value) override { log.Add("EndGLoad", wait, value); }
    void ResetOnMapSwitch(int32_t loadFlag, int32_t value) override { log.Add("ResetOnMapSwitch", loadFlag, value); }
    void RequestSceneChange(const std::string& res, const std::string& music, const std::string& effect) override
    {
        log.Add("RequestSceneChange", res, music, effect);
    }
    void OnMapEnterClearAutoRun() override { log.Add("ClearAutoRun"); }
    // Answers from audioOverride without logging, so a test sets the field beforehand.
    bool MapAudioOverride() override { return audioOverride; }

    bool IsMoviePlaying() override { return moviePlaying; }
    // Clears moviePlaying, so a later IsMoviePlaying reports false.
    void StopMovie() override
    {
        log.Add("StopMovie");
        moviePlaying = false;
    }
    void PlayBackgroundMusic(const std::string& name, int32_t a, int32_t b) override
    {
        log.Add("Music", name, a, b);
    }
    void PreloadSceneAt(const SPoint3& pos, int32_t value) override
    {
        log.Add("PreloadSceneAt", pos.x, pos.y, pos.z, value);
    }
    void PreloadMapRes(int32_t mapId) override { log.Add("PreloadMapRes", mapId); }
    // A negative bestNpc returns false and leaves *functionType untouched. Otherwise the value is
    // written as uint32_t; the field is int64_t so any uint32_t fits besides -1.
    bool FindBestFunctionNpc(uint32_t* functionType) override
    {
        if (bestNpc < 0)
            return false;
        *functionType = static_cast<uint32_t>(bestNpc);
        return true;
    }
    void SetShowAllPlayers(int32_t flag) override { log.Add("SetShowAllPlayers", flag); }
    // An id not in npcs returns false and leaves both outputs untouched.
    bool GetNpcTemplateKind(int32_t id, int32_t* kind, bool* introduced) override
    {
        const auto it = npcs.find(id);
        if (it == npcs.end())
            return false;
        *kind = it->second.first;
        *introduced = it->second.second;
        return true;
    }

    bool AddAvatarToMap(SMap* map, const SPoint3& pos) override
    {
        // A null map is logged with id 0. The call always succeeds.
        log.Add("AddAvatarToMap", map != nullptr ? map->MapId : 0, pos.x, pos.y, pos.z);
        return true;
    }
    void OnGuideMapChanged(int32_t previousMapId) override { log.Add("GuideMapChanged", previousMapId); }
    // Logged and always successful.
    bool SettleAvatarOnGround() override
    {
        log.Add("SettleAvatar");
        return true;
    }

    zktest::CallLog& log;
    bool audioOverride = false;
    bool moviePlaying = false;
    // The best function NPC's function type; -1: none near.
    int64_t bestNpc = -1;
    // NPC template id -> (npcta_type, introduction not empty).
    std::map<int32_t, std::pair<int32_t, bool>> npcs;
};

// The obstacle tables of two figures with files and one without.
class ObstacleTables final : public IObstacleTables {
public:
    // loaded starts false and only SetObstacleLoaded sets it, so a test can see whether the
    // obstacles were loaded.
    bool IsObstacleLoaded() override { return loaded; }
    void SetObstacleLoaded() override { loaded = true; }
    int32_t FigureCount() override { return 3; }
    const char* FigureRes(int32_t row) override
    {
        // SetUp writes .dnav files for "hero" and "beast" only, so "nofile" is the figure without
        // a file.
        static const char* const kFigures[] = {"hero", "beast", "nofile"};
        // Rows outside 0..2 give null.
        return row >= 0 && row < 3 ? kFigures[row] : nullptr;
    }
    const char* AnimationName(int32_t) override { return "anim"; }
    int32_t MotionRowCount() override { return 3; }
    // Obstacle data is discarded.
    void SetObstacle(int32_t, int32_t, int32_t) override {}

    bool loaded = false;
};

// Every event of these tables is logged as "Table.Name arg arg ...".
inline const std::string kEventLogger = zktest::LuaEventLoggerScript(
    {"OnPlayerEvent", "OnMapEvent", "OnCoreEvent", "OnLoginEvent", "OnTaskEvent", "OnInstanceEvent"});

class MapSetCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed test clock, cleared again in TearDown.
        plat::SetTestClock(10000, 1700000000);
        zktest::WriteFile(m_dir / "scripts/s2crpc.lua", kEventLogger);
        // Each script appends its own mark to the global ran: 'p' for the preload, '1' and '3' for
        // maps 1 and 3. The string therefore shows which ran and in what order.
        if (WithPreloadScript())
            zktest::WriteFile(m_dir / "scripts/map/preload_c.lua", "ran = (ran or '') .. 'p'\n");
        if (WithFullResources())
            zktest::WriteFile(m_dir / "fullres.ini", "");
        // An empty player preload script.
        zktest::WriteFile(m_dir / "scripts/player/preload_c.lua", "");
        zktest::WriteFile(m_dir / "scripts/map/map1_c.lua", "ran = (ran or '') .. '1'\n");
        zktest::WriteFile(m_dir / "scripts/map/map3_c.lua", "ran = (ran or '') .. '3'\n");
        for (const char* figure : {"hero", "beast"})
            zktest::WriteFile(m_dir / ("settings/obstacle/" + std::string(figure) + ".dnav"), "nav");
        zktest::WriteFile(m_dir / "paklist.txt", "[PakDir]\npaks\n[Paks]\n\n[Local]\n1\n");
        // The working directory moves into the temporary folder before the pak manager starts, so
        // "./paklist.txt" and the relative script paths resolve there.
        m_cwd = std::make_unique<zktest::ScopedCwd>(m_dir.path());
        m_pakMgr = SCreatePakfileMgr();
        // Init must return 1; the manager is then made the global one.
        ASSERT_EQ(m_pakMgr->Init("./paklist.txt", 0, nullptr), 1);
        SSetPakfileMgr(m_pakMgr);

        // The map, map cell and player pools must exist before the core is created; each create
        // returns 1 on success.
        ASSERT_EQ(gMaps.Create<SMap>(2), 1);
        ASSERT_EQ(SCreateMapCellPool(0), 1);
        ASSERT_EQ(SCreatePlayerPoolOfPlayers(0), 1);
        // The geometry cache is reset before the fake library is installed, and freed again in
        // TearDown.
        SResetGeometryCache();
        SSetGeometryLibrary(&lib);
        SSetObstacleTables(&obstacles);
        // The same doubles object is installed as all three neighbours.
        SSetMapControlHost(&doubles);
        SSetMapSetWorld(&doubles);
        SSetMapEnterWorld(&doubles);

        // The default tables are installed before the core exists, so its Init reads them.
        SetMaps(DefaultMaps());
        SetStyles({"flag", "tower"});

        SClientCoreHooks hooks;
        // openLuaApi stays null unless a subclass overrides LuaApi.
        hooks.openLuaApi = LuaApi();
        SSetClientCoreHooks(hooks);
        SClientModuleFactories factories;
        // Only the map set and player set modules are given factories.
        factories.make[static_cast<int>(EClientModule::MapSet)] = SMakeMapSet;
        factories.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        ASSERT_EQ(1, SNewClientCore(&factories));
        core = SGetClientCore();
        if (LuaApi() == nullptr) {
            // The user types as the Lua API package would register them.
            lua_State* L = core->GetScriptEnv()->GetLuaState();
            // Done only without an API package, before Init, so the set's objects can be pushed to
            // Lua under these type names.
            tolua_open(L);
            for (const char* type : {"SMapSet", "SMap", "SPlayerSet", "SPlayer"})
                tolua_usertype(L, type);
        }
        // Init's result is stored rather than asserted, so a test can check a failing Init.
        initOk = core->Init();
        set = dynamic_cast<SMapSet*>(core->GetModules().GetModule(EClientModule::MapSet));
        ASSERT_NE(set, nullptr);
        // The set found through the core's modules must also be the global map set.
        ASSERT_EQ(SGetMapSet(), set);
        // Drops the events and calls made during startup, so each test sees only its own.
        Clear();
    }
    void TearDown() override
    {
        // The core may already have been deleted by the test.
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        SSetMapControlHost(nullptr);
        SSetMapSetWorld(nullptr);
        SSetMapEnterWorld(nullptr);
        SSetObstacleTables(nullptr);
        // Readers are released only after the core has ended.
        DropTables();
        SSetClientCoreHooks({});
        gPlayers.Free();
        gMaps.Free();
        g_MapCells.Free();
        SFreeGeometryCache();
        SSetGeometryLibrary(nullptr);
        SSetPakfileMgr(nullptr);
        // The manager is released after it stops being the global one.
        if (m_pakMgr != nullptr)
            m_pakMgr->Release();
        plat::ClearTestClock();
        // Reset last, after everything that used the temporary folder.
        m_cwd.reset();
    }
    // Read during SetUp, so subclasses override these to change how the core is built.
    virtual bool WithPreloadScript() const { return true; }
    virtual bool WithFullResources() const { return false; }
    // Returns a Lua open function, int(lua_State*), to be installed as openLuaApi; null means
    // none.
    virtual int (*LuaApi() const)(lua_State*) { return nullptr; }

    // Maps 1 (outside, bit 0x200, "forest"), 2 (city, no 0x200), 3 (game
    // instance), 4 (outside, no 0x200).
    static std::vector<MapDef> DefaultMaps()
    {
        MapDef forest;
        forest.res = "forest";
        forest.swapMusic = "wind";
        forest.sceneEf[0] = "ef0";
        forest.sceneEf[1] = "ef1";
        forest.sceneEf[2] = "ef2";
        forest.monsterMusic = "fight";
        forest.bossMusic = "boss";
        MapDef city;
        // Type and flags "0", so the city lacks the 0x200 bit.
        city.type = "0";
        city.flags = "0";
        MapDef dungeon;
        dungeon.type = "1";
        // isInstance "1" marks the game instance; the dungeon has fight and boss music but no swap
        // music.
        dungeon.isInstance = "1";
        dungeon.monsterMusic = "fight";
        dungeon.bossMusic = "boss";
        MapDef plain;
        plain.flags = "0";
        return {forest, city, dungeon, plain};
    }

    // The template table of the maps; `dropColumn` leaves one column out of
    // the file.
    void SetMaps(const std::vector<MapDef>& maps, const std::string& dropColumn = "")
    {
        std::vector<cfgtest::Row> rows;
        for (size_t i = 0; i < maps.size(); ++i) {
            const MapDef& m = maps[i];
            cfgtest::Row r;
            // Map ids follow list order from 1, matching MapDef's rule.
            r[kMapTplId] = std::to_string(i + 1);
            r[kMapTplName] = m.name.empty() ? "map" + std::to_string(i + 1) : m.name;
            r[kMapTplResName] = m.res.empty() ? "scene" + std::to_string(i + 1) : m.res;
            // Every map is 16000 by 16000.
            r[kMapTplWidth] = "16000";
            r[kMapTplHight] = "16000";
            r[kMapTplType] = m.type;
            r[kMapTplIsInstance] = m.isInstance;
            r[kMapTplFlags] = m.flags;
            r[kMapTplSwapMusic] = m.swapMusic;
            r[kMapTplMonsterMusic] = m.monsterMusic;
            r[kMapTplBossMusic] = m.bossMusic;
            for (int l = 0; l < 3; ++l)
                r[kMapTplSceneEfLv0 + l] = m.sceneEf[l];
            rows.push_back(r);
        }
        std::string text = cfgtest::TabText(gMapTemplateSetCreator, rows);
        if (!dropColumn.empty())
            text = DropColumn(text, dropColumn);
        // The template table goes into the fixed slot for the map template name, replacing any
        // reader installed there before.
        Install(&SGetClientCfgList().m_fixed[SCfgSlotOf(kMapTemplateName)], gMapTemplateSetCreator, text);
    }
    void SetSpawns(int32_t mapId, const std::vector<SpawnDef>& spawns)
    {
        std::vector<cfgtest::Row> rows;
        for (size_t i = 0; i < spawns.size(); ++i) {
            const SpawnDef& s = spawns[i];
            rows.push_back({{kSpawnId, std::to_string(i + 1)},
                            {kSpawnObjType, std::to_string(s.objType)},
                            {kSpawnObjId, std::to_string(s.npc)},
                            {kSpawnX, std::to_string(s.x)},
                            {kSpawnY, std::to_string(s.y)},
                            {kSpawnZ, std::to_string(s.z)},
                            {kSpawnRange, "0"},
                            {kSpawnLvOffset, "0"}});
        }
        // mapId must be at least 1; the spawn slots and creators are indexed by mapId - 1. Range
        // and level offset are always "0".
        Install(&SGetClientCfgList().m_maps.spawn[mapId - 1], gMapSpawnCfgCreators[mapId - 1],
                cfgtest::TabText(gMapSpawnCfgCreators[mapId - 1], rows));
    }
    void SetTraps(int32_t mapId, const std::vector<TrapDef>& traps, const std::string& dropColumn = "")
    {
        std::vector<cfgtest::Row> rows;
        for (size_t i = 0; i < traps.size(); ++i) {
            const TrapDef& t = traps[i];
            // Trap ids follow list order from 1, and every trap's shape is "1".
            rows.push_back({{kTrapId, std::to_string(i + 1)},
                            {kTrapShape, "1"},
                            {kTrapMapId, t.mapId},
                            {kTrapInsChoiceId, t.insChoice},
                            {kTrapStyle, t.style}});
        }
        std::string text = cfgtest::TabText(gMapTrapCfgCreators[mapId - 1], rows);
        if (!dropColumn.empty())
            text = DropColumn(text, dropColumn);
        Install(&SGetClientCfgList().m_maps.trap[mapId - 1], gMapTrapCfgCreators[mapId - 1], text);
    }
    void SetStyles(const std::vector<std::string>& styles)
    {
        std::vector<cfgtest::Row> rows;
        for (const std::string& s : styles)
            rows.push_back({{0, s}});
        Install(&SGetClientCfgList().m_fixed[SCfgSlotOf(kRepresentStyleName)], gRepresentStyleCreator,
                cfgtest::TabText(gRepresentStyleCreator, rows));
    }

    // The text without the column of that header name.
    static std::string DropColumn(const std::string& text, const std::string& name)
    {
        // Splits the text on "\r\n" into lines and each line on tabs into cells. It finds the
        // header name in the first line and erases that position from every line. For example,
        // dropping "b" from "a\tb\r\n1\t2\r\n" gives "a\r\n1\r\n".
        std::vector<std::vector<std::string>> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            std::vector<std::string> cells;
            const std::string line = text.substr(start, end - start);
            size_t c = 0;
            while (true) {
                const size_t tab = line.find('\t', c);
                // The cell runs to the next tab or to the line's end. Empty cells are kept, so
                // positions stay aligned with the header.
                cells.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
                if (tab == std::string::npos)
                    break;
                c = tab + 1;
            }
            lines.push_back(cells);
            // Skips the two bytes of "\r\n".
            start = end + 2;
        }
        size_t drop = 0;
        // When the name is not in the header, drop equals the header's size and no line the width
        // of the header loses a cell.
        while (drop < lines[0].size() && lines[0][drop] != name)
            ++drop;
        std::string out;
        for (auto& cells : lines) {
            // Lines shorter than the dropped position are written back unchanged.
            if (drop < cells.size())
                cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(drop));
            for (size_t i = 0; i < cells.size(); ++i)
                out += (i ? "\t" : "") + cells[i];
            out += "\r\n";
        }
        return out;
    }

    lua_State* L() { return core->GetScriptEnv()->GetLuaState(); }
    bool Lua(const std::string& text) { return core->GetScriptEnv()->DoString(text.c_str()); }
    std::string LuaText(const std::string& expr)
    {
        // The expression passes through tostring into the global probe, so numbers, booleans and
        // nil come back as text.
        Lua("probe = tostring(" + expr + ")");
        lua_getglobal(L(), "probe");
        // Anything that is not a string or number on the stack gives "".
        std::string s = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return s;
    }
    Events Raised() { return zktest::LuaEventsRaised(L()); }
    // Forgets the events raised and the calls recorded so far.
    void Clear()
    {
        Lua("events = {}");
        log.Clear();
    }
    Events Switch(uint16_t mapId, uint8_t level = 0, SPoint3 pos = {100, 200, 300})
    {
        // Clearing first means only this switch's events are returned. By default the switch goes
        // to level 0 at (100, 200, 300).
        Clear();
        set->SwitchMap(mapId, pos, level);
        return Raised();
    }
    std::vector<std::string> ControlCalls() const
    {
        std::vector<std::string> out;
        // Entries beginning with "Lib::" are left out, so only the doubles' calls remain.
        for (const std::string& c : log.Calls())
            if (c.rfind("Lib::", 0) != 0)
                out.push_back(c);
        return out;
    }
    Events Message(const Bytes& msg)
    {
        Clear();
        // The whole buffer is passed with its size narrowed to uint32_t.
        set->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        return Raised();
    }

    static Bytes MarkerRemove(uint32_t marker)
    {
        // A 6-byte message: byte 0 is 139, byte 1 stays 0, and the marker is written little-endian
        // at bytes 2..5.
        Bytes m(6, 0);
        m[0] = 139;
        StoreLe32(m.data() + 2, marker);
        return m;
    }
    static Bytes MarkerUpdate(uint32_t marker, uint32_t style, int32_t x, int32_t y)
    {
        // Like MarkerRemove but 18 bytes long with byte 1 set to 1. The style follows at 6, then x
        // and y at 10 and 14 as two's-complement words.
        Bytes m(18, 0);
        m[0] = 139;
        m[1] = 1;
        StoreLe32(m.data() + 2, marker);
        StoreLe32(m.data() + 6, style);
        StoreLe32(m.data() + 10, static_cast<uint32_t>(x));
        StoreLe32(m.data() + 14, static_cast<uint32_t>(y));
        return m;
    }
    static Bytes MapEnter(uint16_t mapId, int32_t line, SPoint3 pos, uint8_t level, const std::string& owner)
    {
        // kMapEnterMsgLength bytes, zero-filled: id at 1, line at 3, position at 8, 12 and 16,
        // level at 20, owner from 22.
        Bytes m(kMapEnterMsgLength, 0);
        m[0] = 11;
        StoreLe16(m.data() + 1, mapId);
        StoreLe32(m.data() + 3, static_cast<uint32_t>(line));
        m[7] = 0xEE;  // reserved
        StoreLe32(m.data() + 8, static_cast<uint32_t>(pos.x));
        StoreLe32(m.data() + 12, static_cast<uint32_t>(pos.y));
        StoreLe32(m.data() + 16, static_cast<uint32_t>(pos.z));
        m[20] = level;
        m[21] = 0xEE;  // reserved
        // At most 256 owner bytes are copied; a shorter owner leaves the remaining bytes zero.
        std::memcpy(m.data() + 22, owner.data(), std::min<size_t>(owner.size(), 256));
        return m;
    }

    // Declared before lib and doubles, so it is constructed before the two objects that hold
    // references to it.
    zktest::CallLog log;
    zktest::FakeGeometryLibrary lib{log};
    Doubles doubles{log};
    ObstacleTables obstacles;
    SClientCore* core = nullptr;
    SMapSet* set = nullptr;
    int32_t initOk = 0;

private:
    void Install(ILogicCfgReader** slot, STabConfigCreator& creator, const std::string& text)
    {
        // ASSERT_NE returns from Install on a parse failure, so nothing is installed then.
        cfgtest::TablePtr table = cfgtest::ParseTab(creator, text);
        ASSERT_NE(table, nullptr);
        auto* reader = new maptest::FixedReader(table.get());
        // Only a reader this fixture installed in the same slot is released and forgotten before
        // the new one goes in.
        if (*slot != nullptr)
            for (auto it = m_installed.begin(); it != m_installed.end(); ++it)
                if (it->first == slot) {
                    it->second->Release();
                    m_installed.erase(it);
                    break;
                }
        *slot = reader;
        m_installed.emplace_back(slot, reader);
        // m_tables owns every parsed table until DropTables, including those whose reader was
        // replaced.
        m_tables.push_back(std::move(table));
    }
    void DropTables()
    {
        // Each slot is set to null before its reader is released.
        for (auto& [slot, reader] : m_installed) {
            *slot = nullptr;
            reader->Release();
        }
        m_installed.clear();
        m_tables.clear();
    }

    zktest::TempDir m_dir;
    std::unique_ptr<zktest::ScopedCwd> m_cwd;
    IPakfileMgr* m_pakMgr = nullptr;
    // Each slot this fixture filled, paired with the reader it put there.
    std::vector<std::pair<ILogicCfgReader**, ILogicCfgReader*>> m_installed;
    std::vector<cfgtest::TablePtr> m_tables;
};

} // namespace mapsettest
