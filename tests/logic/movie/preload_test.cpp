// Loading ahead for the tiny and web start modes: the link table of maps and
// movies, the walk along a map's chain, and the recorder that stands in for
// the scene manager while a movie's load script runs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/lua_event.h"
#include "movie/movie_preload_mgr.h"
#include "movie/preload_mgr.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/logic/movie/movie_roles_more_fixture.h"

namespace {

using moviemore::BindMethod;
using moviemore::IntArg;
using moviemore::Self;
using moviemore::TextArg;

using Record = std::pair<std::string, int32_t>;
using Records = std::vector<Record>;

// The link table's text: two header rows, then the rows given (cells
// separated by TAB), CR LF line ends.
std::string PreloadTable(const std::vector<std::string>& rows)
{
    std::string text = "preload_map_id\tpreload_type_0\tpreload_id_0\r\nmap\ttype\tid\r\n";
    for (const std::string& row : rows)
        text += row + "\r\n";
    return text;
}

// The links as "table:id->table:id" ("end" for the end marker), in order.
std::vector<std::string> Links(const SPreloadMgr& preload)
{
    std::vector<std::string> out;
    for (int table = 0; table < 2; ++table)
        for (const auto& [id, link] : preload.PreloadLinks[table])
            out.push_back(std::to_string(table) + ":" + std::to_string(id) + "->" +
                          (link.LinkType == -1 && link.LinkId == 0
                               ? std::string("end")
                               : std::to_string(link.LinkType) + ":" + std::to_string(link.LinkId)));
    return out;
}

Records RecordsOf(const SMoviePreloadMgr& recorder)
{
    Records out;
    for (const SPreloadRecord& r : recorder.Records)
        out.emplace_back(r.ResName, r.ResKind);
    return out;
}

class Preload : public moviemore::MovieMoreTest {
protected:
    void SetUp() override
    {
        moviemore::MovieMoreTest::SetUp();
        if (HasFatalFailure())
            return;
        lua_State* L = this->L();
        const char* type = "SMoviePreloadMgr";
        BindMethod(L, type, "CreateScene", [](lua_State* L) {
            Self<SMoviePreloadMgr>(L)->CreateScene(static_cast<uint32_t>(IntArg(L, 2)));
            return 0;
        });
        BindMethod(L, type, "CreateNormalNpcRole", [](lua_State* L) {
            lua_pushinteger(L, Self<SMoviePreloadMgr>(L)->CreateNormalNpcRole(TextArg(L, 2),
                                                                               static_cast<uint32_t>(IntArg(L, 3))));
            return 1;
        });
        BindMethod(L, type, "CreateEffectRole", [](lua_State* L) {
            lua_pushinteger(L, Self<SMoviePreloadMgr>(L)->CreateEffectRole(TextArg(L, 2), TextArg(L, 3)));
            return 1;
        });
        BindMethod(L, type, "CreateAudioRole", [](lua_State* L) {
            lua_pushinteger(L, Self<SMoviePreloadMgr>(L)->CreateAudioRole(TextArg(L, 2), TextArg(L, 3)));
            return 1;
        });
        BindMethod(L, type, "CreateImageRole", [](lua_State* L) {
            lua_pushinteger(L, Self<SMoviePreloadMgr>(L)->CreateImageRole(TextArg(L, 2), TextArg(L, 3)));
            return 1;
        });
        BindMethod(L, type, "CreateScriptRole", [](lua_State* L) {
            lua_pushinteger(L, Self<SMoviePreloadMgr>(L)->CreateScriptRole(TextArg(L, 2)));
            return 1;
        });
        BindMethod(L, type, "FindNpcRole", [](lua_State* L) {
            if (Self<SMoviePreloadMgr>(L)->FindNpcRole(TextArg(L, 2)) == nullptr)
                lua_pushnil(L);
            else
                lua_pushboolean(L, 1);
            return 1;
        });
        ASSERT_TRUE(SPublishLuaGlobal("MovieMgr", mgr.get(), "SMovieSceneMgr"));
        maps = std::make_unique<mapobj::TableScope>();
    }
    void TearDown() override
    {
        maps.reset();
        moviemore::MovieMoreTest::TearDown();
    }

    // NPC templates 1 to 4 with figures 1, 0, 9 (no such row) and 2; the
    // figures 1 and 2 name the models "model_a" and "model_b". Map 2 spawns
    // templates 1 (twice), 2, 3 and 4 as NPCs and template 4 as another
    // kind of object. Movie 10's load script builds a scene on map 3.
    void World()
    {
        ASSERT_TRUE(NpcTemplates({{{"npcta_res", "1"}}, {{"npcta_res", "0"}}, {{"npcta_res", "9"}},
                                  {{"npcta_res", "2"}}}));
        ASSERT_TRUE(NpcFigures({{{"npc_figure_res", "model_a"}}, {{"npc_figure_res", "model_b"}}}));
        auto spawn = [](const char* objType, const char* objId) {
            return mapobj::Named{{"map_spawn_objtype", objType}, {"map_spawn_objid", objId},
                                 {"map_spawn_range", "0"}, {"map_spawn_lvoffset", "0"}};
        };
        ASSERT_TRUE(maps->Spawn(2, {spawn("0", "1"), spawn("1", "4"), spawn("0", "1"), spawn("0", "2"),
                                    spawn("0", "3"), spawn("0", "4")}));
        ASSERT_TRUE(Lua(R"(
MovieEnv = {}
function MovieEnv:Load10()
  MovieMgr:CreateScene(3)
  events[#events + 1] = "npc " .. MovieMgr:CreateNormalNpcRole("guard", 1)
  events[#events + 1] = "npc " .. MovieMgr:CreateNormalNpcRole("ghost", 2)
  MovieMgr:CreateEffectRole("fire", "fx_fire")
  MovieMgr:CreateAudioRole("bell", "snd_bell")
  MovieMgr:CreateImageRole("sky", "pic_sky")
  events[#events + 1] = "script " .. MovieMgr:CreateScriptRole("GlobalScript")
  events[#events + 1] = "find " .. tostring(MovieMgr:FindNpcRole("guard"))
end
function MovieEnv:Load11()
  MovieMgr:CreateEffectRole("smoke", "fx_smoke")
  error("the load script fails half way")
end
)"));
        ClearEvents();
    }

    // The link table from rows; Init's answer.
    bool InitFrom(SPreloadMgr& preload, const std::vector<std::string>& rows)
    {
        zktest::WriteFile("settings/map/preloadres.txt", PreloadTable(rows));
        return preload.Init();
    }

    // The object the Lua global MovieMgr holds now (null for anything else).
    void* MovieMgrNow()
    {
        lua_getglobal(L(), "MovieMgr");
        void* object = lua_isuserdata(L(), -1) ? tolua_tousertype(L(), -1, nullptr) : nullptr;
        lua_pop(L(), 1);
        return object;
    }

    std::unique_ptr<mapobj::TableScope> maps;
};

TEST_F(Preload, LinkTableRowsAndPairs)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"headers only", {}, {}},
        {"a chain", {"1\t0\t2\t1\t10"}, {"0:1->0:2", "0:2->1:10", "1:10->end"}},
        {"a map without pairs", {"4"}, {"0:4->end"}},
        // The pairs end at the first id that is 0 or missing.
        {"second pair id 0", {"1\t1\t10\t1\t0\t1\t11"}, {"0:1->1:10", "1:10->end"}},
        {"second pair without id", {"1\t1\t10\t1"}, {"0:1->1:10", "1:10->end"}},
        {"missing map cell", {"\t1\t10"}, {"0:0->1:10", "1:10->end"}},
        // Only types 0 and 1 have a table: another type ends the row.
        {"pair of type 2", {"1\t1\t10\t2\t5\t1\t11"}, {"0:1->1:10", "1:10->end"}},
        {"first pair of type -1", {"1\t-1\t5\t1\t11"}, {"0:1->end"}},
        // A later row naming the same movie resets its own link.
        {"repeated movie", {"1\t1\t10\t1\t11", "2\t1\t10"}, {"0:1->1:10", "0:2->1:10", "1:10->end", "1:11->end"}},
        {"map naming itself", {"3\t0\t3"}, {"0:3->0:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPreloadMgr preload;
        ASSERT_TRUE(InitFrom(preload, c.rows));
        EXPECT_EQ(Links(preload), c.links);
        preload.Shutdown();
        EXPECT_TRUE(Links(preload).empty());
    }
}

TEST_F(Preload, InitNeedsTheTableWithItsHeaders)
{
    SPreloadMgr preload;
    EXPECT_FALSE(preload.Init()) << "no file";
    zktest::WriteFile("settings/map/preloadres.txt", "preload_map_id\r\n");
    EXPECT_FALSE(preload.Init()) << "one row";
    zktest::WriteFile("settings/map/preloadres.txt", "");
    EXPECT_FALSE(preload.Init()) << "empty";
}

// Every chain ends, and each entry it passes adds its resources: a map its
// scene and the models its movie scene spawns (each template once), a
// movie what its load script would load.
TEST_F(Preload, ChainsRecordTheirResourcesAndEnd)
{
    World();
    const Records map2{{"scene2", 7}, {"model_a", 2}, {"model_b", 2}};
    const Records movie10{{"scene3", 7}, {"model_a", 2}, {"fx_fire", 3}, {"snd_bell", 4}};
    auto join = [](std::initializer_list<Records> parts) {
        Records out;
        for (const Records& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::map<std::pair<int32_t, int32_t>, SPreloadLink> extraLinks;
        int32_t mapId;
        Records records;
    };
    const Case cases[] = {
        {"map, map, movie", {"1\t0\t2\t1\t10"}, {}, 1, join({map2, movie10})},
        {"movie first", {"1\t1\t10\t0\t2"}, {}, 1, join({movie10, map2})},
        {"no row for the map", {"1\t0\t2"}, {}, 5, {}},
        {"map without pairs", {"1"}, {}, 1, {}},
        {"map naming itself", {"2\t0\t2"}, {}, 2, map2},
        {"map outside the tables", {"1\t0\t600\t0\t2"}, {}, 1, map2},
        // The file cannot link back to an entry already passed; a table
        // changed afterwards can.
        {"longer cycle", {"1\t0\t2\t1\t10"}, {{{1, 10}, {0, 1}}, {{0, 1}, {0, 2}}}, 1, join({map2, movie10, {{"scene1", 7}}})},
        {"same movie twice in a cycle", {"1\t1\t10"}, {{{1, 10}, {1, 10}}}, 1, movie10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPreloadMgr preload;
        ASSERT_TRUE(InitFrom(preload, c.rows));
        for (const auto& [at, link] : c.extraLinks)
            preload.PreloadLinks[at.first][at.second] = link;
        log.Clear();
        EXPECT_EQ(preload.PreloadMapRes(c.mapId), 1);
        EXPECT_EQ(RecordsOf(SGetMoviePreloadMgr()), c.records);
        // All of it in one call, none when there is nothing.
        if (c.records.empty())
            EXPECT_EQ(log.Count("IGraphic::PreloadResources"), 0u);
        else
            EXPECT_EQ(Named("IGraphic::PreloadResources"),
                      std::vector<std::string>{"IGraphic::PreloadResources(" + std::to_string(c.records.size()) + ")"});
        EXPECT_EQ(MovieMgrNow(), mgr.get());
    }
}

TEST_F(Preload, LoadScriptAnswersOfTheRecorder)
{
    World();
    SPreloadMgr preload;
    ASSERT_TRUE(InitFrom(preload, {"1\t1\t10"}));
    preload.PreloadMapRes(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"npc 1", "npc 0", "script 1", "find nil"}));
}

// MovieMgr is the scene manager again after the load script, whether it
// ran, failed half way or does not exist; the records of a failing script
// stay.
TEST_F(Preload, MovieMgrComesBackOnEveryPath)
{
    World();
    struct Case {
        const char* name;
        const char* row;
        Records records;
    };
    const Case cases[] = {
        {"script runs", "1\t1\t10", {{"scene3", 7}, {"model_a", 2}, {"fx_fire", 3}, {"snd_bell", 4}}},
        {"script fails", "1\t1\t11", {{"fx_smoke", 3}}},
        {"no such script", "1\t1\t12", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPreloadMgr preload;
        ASSERT_TRUE(InitFrom(preload, {c.row}));
        EXPECT_EQ(preload.PreloadMapRes(1), 1);
        EXPECT_EQ(RecordsOf(SGetMoviePreloadMgr()), c.records);
        EXPECT_EQ(MovieMgrNow(), mgr.get());
    }

    // Without the movie table itself the loader's environment gets back what
    // it had before, the scene manager or not.
    ASSERT_TRUE(Lua("MovieEnv = nil"));
    SPreloadMgr preload;
    ASSERT_TRUE(InitFrom(preload, {"1\t1\t10"}));
    EXPECT_EQ(preload.PreloadMapRes(1), 1);
    EXPECT_EQ(MovieMgrNow(), mgr.get());

    SSetMovieSceneMgrForTest(nullptr);
    ASSERT_TRUE(Lua("MovieMgr = 'before'"));
    preload.PreloadMapRes(1);
    EXPECT_TRUE(Lua("assert(MovieMgr == 'before')"));
    SSetMovieSceneMgrForTest(mgr.get());
}

TEST_F(Preload, NothingWithoutGraphics)
{
    World();
    SPreloadMgr preload;
    ASSERT_TRUE(InitFrom(preload, {"1\t0\t2"}));
    SSetLogicDevices(nullptr, audio);
    EXPECT_EQ(preload.PreloadMapRes(1), 0);
    SSetLogicDevices(graphic, audio);
    EXPECT_EQ(preload.PreloadMapRes(1), 1);
}

TEST_F(Preload, RecorderCutsLongNamesAndKeepsItsRoom)
{
    SMoviePreloadMgr recorder;
    recorder.Clear();
    EXPECT_GE(recorder.Records.capacity(), SMoviePreloadMgr::kReserved);
    const std::string longName(300, 'x');
    EXPECT_EQ(recorder.CreateEffectRole("fx", longName.c_str()), 1u);
    EXPECT_EQ(recorder.CreateAudioRole("snd", std::string(255, 'y').c_str()), 1u);
    ASSERT_EQ(recorder.Records.size(), 2u);
    EXPECT_EQ(std::string(recorder.Records[0].ResName), std::string(255, 'x'));
    EXPECT_EQ(recorder.Records[0].ResKind, 3);
    EXPECT_EQ(std::string(recorder.Records[1].ResName), std::string(255, 'y'));
    EXPECT_EQ(recorder.Records[1].ResKind, 4);

    // A scene outside the map table, and the building calls that load
    // nothing, record nothing.
    recorder.Clear();
    recorder.CreateScene(0);
    recorder.CreateScene(99);
    EXPECT_EQ(recorder.CreateRefNpcRole("me", 0), 1u);
    EXPECT_EQ(recorder.CreateCameraRole("cam"), 1u);
    EXPECT_EQ(recorder.CreateImageRole("sky", "pic_sky"), 1u);
    EXPECT_EQ(recorder.ChgRoleKeyFrame("me", 0, 1, 0, 0, 0, 0, 0, 0, "", 0, "", ""), 1u);
    EXPECT_EQ(recorder.RmvRoleKeyFrame("me", 0), 1u);
    EXPECT_EQ(recorder.FindNpcRole("me"), nullptr);
    EXPECT_TRUE(recorder.Records.empty());
}

} // namespace
