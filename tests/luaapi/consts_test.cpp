// The constant tables that the scripts read: every name with its value, as the
// package registers them in Lua and as the logic uses them in C++.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "luaapi/consts/all_consts.h"
#include "movie/movie_role.h"
#include "tests/script/script_test_util.h"
#include "tolua++.h"

// The package's opener for the constant tables. ConstState calls it on a bare state, and the last
// test calls it on the client's script environment, so the tables under test are registered by
// exactly this call.
int tolua_client_consts_open(lua_State* L);

namespace {

// ---------------------------------------------------------------------------
// C++ side: the names the logic uses carry the values the scripts and the
// server know. A handful per table, among them the ends of every kind of run
// (ranges from -1, powers of two, values given one by one).

static_assert(Playerdef::ZNK_ROLENAME_MAX_SIZE == 17);
static_assert(Playerdef::player_shortcut_skill == 2 && Playerdef::player_shortcut_item == 1);
static_assert(Playerdef::player_svr_managehouse == 27 && Playerdef::player_svr_ui_num == 35);
static_assert(Playerdef::player_newrole_revequip_1 == 1073741824);
// Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so negating it
// would give a long rather than INT_MIN; the Lua side must show -2147483648 for the same name.
static_assert(Playerdef::player_newrole_instrole == -2147483647 - 1);
static_assert(Playerdef::player_newrole_twodimensional == 8388608);
static_assert(Playerdef::login_op_res_authresult == 13 && Playerdef::login_op_res_num == 20);
static_assert(Playerdef::appeffect_show_num == 5);

static_assert(Constelldef::constellation_type_null == -1);
static_assert(Constelldef::constellation_type_num == 12);
static_assert(Constelldef::constell_stamp_attr_num == 16);
static_assert(Constelldef::gain_offlineexp_typecnt == 3);

static_assert(Ctrldef::mouse_state_player == 5);
static_assert(Ctrldef::function_ctrl == 2 && Ctrldef::function_shift == 1);
static_assert(Ctrldef::ctrl_mini_rightdown == 1);

static_assert(Npcdef::ZNK_NPC_WEAPON_ENERGY_LMT == 10000);
static_assert(Npcdef::prof_creator == 3 && Npcdef::prof_num == 5);
static_assert(Npcdef::npcdo_num == 16);
static_assert(Npcdef::npc_elemattr_invalid == -1 && Npcdef::npc_elemattr_type_num == 5);
static_assert(Npcdef::npc_func_tabguide_click == 1073741824);
// One more than npc_func_tabguide_click (2^30 + 1), so this table mixes a power-of-two run with a
// value given on its own.
static_assert(Npcdef::npc_func_type == 1073741825);
static_assert(Npcdef::npc_catetype_other == 12);
static_assert(Npcdef::guart_type_atk == 0 && Npcdef::guard_type_protect == 1);
static_assert(Npcdef::creature_mixing_error_num == 20);
static_assert(Npcdef::cfresult_type_tie == 2);

static_assert(Skilldef::skill_dmg_honor_extendhel == 4096);
static_assert(Skilldef::skill_dmg_honer_speedkill == 512);
static_assert(Skilldef::skill_cost_num == 4);
static_assert(Skilldef::skill_string_num == 22);
static_assert(Skilldef::skill_def_keep == 19 && Skilldef::skill_def_num == 24);
static_assert(Skilldef::skillcate_type_creaturetrigger == 13);
static_assert(Skilldef::skillcate_type_creaturedefence == 31);

static_assert(Itemdef::ZNK_INVENTORY_MAX_MONEY == 2000000000);
static_assert(Itemdef::item_genre_number == 13 && Itemdef::quality_random == 6);
static_assert(Itemdef::itempart_unidentified == -1 && Itemdef::itempart_num == 31);
static_assert(Itemdef::ZNK_ALL_ITEM_POSMASKTYPE == -1);
static_assert(Itemdef::ZNK_EQUIP_ITEMBOX_POSMASKTYPE == 6);
static_assert(Itemdef::item_string_use_sucess == -1 && Itemdef::item_string_op_notenough_money == 10);
static_assert(Itemdef::item_string_op_need_pwd == 15 && Itemdef::item_string_res_num == 29);
static_assert(Itemdef::item_append_attr_elemattr_begin == 40);
static_assert(Itemdef::item_append_attr_num == 118);
static_assert(Itemdef::ZNK_ITEM_FEED_METHOD_CNT == 4);
static_assert(Itemdef::item_op_errortype_suitupgrade_cantupgrade == 50);
static_assert(Itemdef::item_reclaim_errortype_raclaimnum_overstep == 5);

static_assert(Ibdef::ZNK_IBMONYEXCHGE_PAGE_NUM == 12);
static_assert(Ibdef::ibcosttypeid_marriage == 1 && Ibdef::ibcosttypeid_crtstudylockskill == 25);
static_assert(Ibdef::ibshop_limit_week == 3);

static_assert(Aucdef::acution_op_toofast == 3 && Aucdef::auction_str_num == 31);
static_assert(Aucdef::ZNK_AUCTION_SEARCH_RET_MAXRECNUM == 7);

static_assert(Powerdef::power_type_normal == 1 && Powerdef::power_type_num == 3);
static_assert(Powerdef::powerfunc_candevour == 4);
static_assert(Powerdef::powerlist_sync_attr_num == 11);

static_assert(Chatdef::chat_room_num == 12 && Chatdef::chat_sysmsg_type_num == 16);
static_assert(Chatdef::ZNK_MAXSIZE_CHAT_MSG == 256);

static_assert(Frienddef::frined_already_exist == 8);
static_assert(Frienddef::friend_str_opresult_end == 29 && Frienddef::friend_str_resnum == 34);

static_assert(Maildef::ZNK_MAIL_MAX_MONEY == 100000000);
static_assert(Maildef::mail_filter_lefttime == 4);
static_assert(Maildef::mail_op_itemcannot_exchage == 9 && Maildef::mail_str_num == 21);

static_assert(Teamdef::team_op_result_wait == 3 && Teamdef::team_op_invited_already == 17);
static_assert(Teamdef::team_string_createteam_suc == 20 && Teamdef::team_item_result_gain == 39);
static_assert(Teamdef::team_test_null == -1 && Teamdef::team_dest_num == 3);

static_assert(Leaguedef::league_power_replyapply == 2 && Leaguedef::league_power_modpospower == 2048);
// One past league_power_modpospower (2048 + 1), so the limit sits just above the highest power bit
// in the run.
static_assert(Leaguedef::league_power_lmt == 2049);
static_assert(Leaguedef::league_ui_power_num == 11);
static_assert(Leaguedef::leaguemem_sortfield_normal == -1);
static_assert(Leaguedef::leaguemem_sortfield_landpos == 17);
static_assert(Leaguedef::leauge_task_state_normal == 0 && Leaguedef::league_task_state_num == 4);

static_assert(Oflmsgdef::oflmsg_private_chat == 4 && Oflmsgdef::oflmsg_type_num == 7);

static_assert(GMdef::gm_que_status_haveque_havereply == 2 && GMdef::gm_assesstype_num == 4);

static_assert(Taskdef::task_comp_state_failed == -1);
static_assert(Taskdef::aecode_notfound == -1481 && Taskdef::aecode_overdue == -1505);
static_assert(Taskdef::task_objective_type_gain_item == 2);
static_assert(Taskdef::task_objective_type_num == 7);
static_assert(Taskdef::tasknpc_none == -1 && Taskdef::tasknpc_function_num == 5);
static_assert(Taskdef::task_board_type_num == 3 && Taskdef::tt_num == 4);

static_assert(Mapdef::trap_invalid == -1 && Mapdef::trap_trans_outside == 2);
static_assert(Mapdef::map_enter_cond_instclean == 16384);
static_assert(Mapdef::map_special_no_autorun_guide == 65536);
static_assert(Mapdef::ZNK_INVALID_INSTANCE_GROUP_ID == 0);
static_assert(Mapdef::instclean_error_ininstance == 13);

static_assert(Moviedef::entity_script_figure_begin == 2);
static_assert(Moviedef::entity_script_figure_end == 28 && Moviedef::entity_script_typenum == 35);
static_assert(Moviedef::runtime_npc_normal == -1 && Moviedef::runtime_npc_num == 5);
// The movie logic names Moviedef MovieDefs: every value as the scripts see it.
static_assert(MovieDefs::ZNK_SCRIPT_ROLE_FIGURE_RESERVED == Moviedef::ZNK_SCRIPT_ROLE_FIGURE_RESERVED);
static_assert(MovieDefs::entity_script_action == Moviedef::entity_script_action);
static_assert(MovieDefs::entity_script_common == Moviedef::entity_script_common);
static_assert(MovieDefs::entity_script_figure_begin == Moviedef::entity_script_figure_begin);
static_assert(MovieDefs::entity_script_figure_end == Moviedef::entity_script_figure_end);
static_assert(MovieDefs::entity_script_headinfo == Moviedef::entity_script_headinfo);
static_assert(MovieDefs::entity_script_actrate == Moviedef::entity_script_actrate);
static_assert(MovieDefs::entity_script_scale == Moviedef::entity_script_scale);
static_assert(MovieDefs::entity_script_ai == Moviedef::entity_script_ai);
static_assert(MovieDefs::entity_script_sound_scale == Moviedef::entity_script_sound_scale);
static_assert(MovieDefs::entity_script_sound_alpha == Moviedef::entity_script_sound_alpha);
static_assert(MovieDefs::entity_script_typenum == Moviedef::entity_script_typenum);
static_assert(MovieDefs::runtime_npc_normal == Moviedef::runtime_npc_normal);
static_assert(MovieDefs::runtime_npc_player == Moviedef::runtime_npc_player);
static_assert(MovieDefs::runtime_npc_num == Moviedef::runtime_npc_num);
static_assert(MovieDefs::movie_trans_null == Moviedef::movie_trans_null);
static_assert(MovieDefs::movie_trans_normal == Moviedef::movie_trans_normal);
static_assert(MovieDefs::movie_trans_walk == Moviedef::movie_trans_walk);
static_assert(MovieDefs::movie_trans_curve == Moviedef::movie_trans_curve);
static_assert(MovieDefs::movie_trans_accmove == Moviedef::movie_trans_accmove);
static_assert(MovieDefs::movie_trans_keep == Moviedef::movie_trans_keep);
static_assert(MovieDefs::common_script_fog_ctrl == Moviedef::common_script_fog_ctrl);
static_assert(MovieDefs::common_script_scene_ef_ctrl == Moviedef::common_script_scene_ef_ctrl);
static_assert(MovieDefs::common_script_def == Moviedef::common_script_def);
static_assert(MovieDefs::common_script_play_only == Moviedef::common_script_play_only);
static_assert(MovieDefs::common_script_load == Moviedef::common_script_load);
static_assert(MovieDefs::common_script_scene_switch == Moviedef::common_script_scene_switch);
static_assert(MovieDefs::common_script_camera_focus == Moviedef::common_script_camera_focus);
static_assert(MovieDefs::common_script_typenum == Moviedef::common_script_typenum);
static_assert(MovieDefs::image_script_alpha == Moviedef::image_script_alpha);
static_assert(MovieDefs::image_script_fullscreen == Moviedef::image_script_fullscreen);
static_assert(MovieDefs::image_script_typenum == Moviedef::image_script_typenum);
static_assert(MovieDefs::movie_camera_main == Moviedef::movie_camera_main);
static_assert(MovieDefs::movie_camera_edit == Moviedef::movie_camera_edit);

static_assert(Rankdef::player_ranking_invalid == -1 && Rankdef::player_ranking_insttime == 12);
static_assert(Rankdef::player_ranking_end == 17);
static_assert(Rankdef::ZNK_INSTANCE_RKLS_GROUP_ID == 1000);

static_assert(BRDef::ZNK_BR_OPRANK_AWARDPLY_NUM == 10);
static_assert(BRDef::battlerace_state_finalsrace == 3);

// Values travel as 32-bit integers; every table is one int enumeration.
static_assert(std::is_same_v<std::underlying_type_t<decltype(Itemdef::item_equip)>, int>);

// ---------------------------------------------------------------------------
// Lua side.

struct Registration {
    // The table's global name, as passed to lua_getglobal.
    const char* table;
    const char* name;
    // Held as long long so that INT_MIN and every other 32-bit value keep their exact value; it is
    // compared as a double against Lua, which is exact for any 32-bit integer.
    long long value;
};

// Every registration in package order, a name registered twice listed twice.
const Registration kRegistrations[] = {
#include "tests/luaapi/consts_expected.inc"
};

struct TableCount {
    const char* table;
    // Counts a name each time the package registers it, so a name registered twice adds 2 here.
    int registrations;
    // Counts each name once; this is the number of keys the Lua table ends up with, since a second
    // registration overwrites the same key.
    int distinct;
};

// The size of every table: registrations, and distinct names once the names
// that a table registers twice (with the same value) are counted once.
const TableCount kTables[] = {
    {"Playerdef", 191, 191}, {"Constelldef", 36, 36}, {"Ctrldef", 16, 16},
    {"Npcdef", 258, 236},    {"Skilldef", 118, 118},  {"Itemdef", 423, 423},
    {"Ibdef", 74, 74},       {"Aucdef", 18, 18},      {"Powerdef", 30, 30},
    {"Chatdef", 38, 38},     {"Frienddef", 33, 33},   {"Maildef", 31, 31},
    {"Teamdef", 63, 63},     {"Leaguedef", 100, 100}, {"Oflmsgdef", 6, 6},
    {"GMdef", 13, 13},       {"Taskdef", 117, 109},   {"Mapdef", 77, 73},
    {"Moviedef", 34, 34},    {"Rankdef", 24, 24},     {"BRDef", 14, 14},
};

// A bare Lua state with only the constant tables opened.
struct ConstState {
    // Created in the member initializer so the constructor body can open the tables on it straight
    // away.
    lua_State* L = luaL_newstate();
    ConstState() { tolua_client_consts_open(L); }
    ~ConstState() { lua_close(L); }
    // Copying is deleted because two copies would each call lua_close on the same state in their
    // destructors.
    ConstState(const ConstState&) = delete;
    ConstState& operator=(const ConstState&) = delete;

    // Every key of the global table `table` with its value; keys that are not
    // strings or values that are not numbers are reported in `odd`.
    std::map<std::string, double> Read(const char* table, std::vector<std::string>& odd)
    {
        // Keyed by name, so the size of the result is the number of distinct keys and not the
        // number of registrations.
        std::map<std::string, double> out;
        // Pushes the global; a missing table arrives as nil and is reported below rather than
        // indexed.
        lua_getglobal(L, table);
        if (!lua_istable(L, -1)) {
            odd.push_back(std::string(table) + " is not a table");
            // Pops the non-table so that every return leaves the stack as it was found.
            lua_pop(L, 1);
            return out;
        }
        // A nil key starts the lua_next traversal at the first entry.
        lua_pushnil(L);
        // The table is at -2 because the key from the last round sits on top; lua_next pops that
        // key and pushes the next key and value, and returns 0 once no entries are left.
        while (lua_next(L, -2)) {
            // The key's type is tested before lua_tostring is called, because lua_tostring on a
            // number key converts it in place and would break the next lua_next step.
            if (lua_type(L, -2) != LUA_TSTRING)
                odd.push_back(std::string(table) + ": key of type " + luaL_typename(L, -2));
            else if (lua_type(L, -1) != LUA_TNUMBER)
                odd.push_back(std::string(table) + "." + lua_tostring(L, -2) + " holds a " +
                              luaL_typename(L, -1));
            else
                out[lua_tostring(L, -2)] = lua_tonumber(L, -1);
            // Pops only the value, so the key stays on the stack for the next lua_next call.
            lua_pop(L, 1);
        }
        // Pops the table itself once the traversal has ended.
        lua_pop(L, 1);
        return out;
    }
};

// Checks the hand-written per-table sizes against each other and against the transcribed
// registration list, without opening any Lua state.
TEST(ConstTables, SizesAddUpToTheListedTotals)
{
    int registrations = 0;
    int distinct = 0;
    for (const auto& t : kTables) {
        registrations += t.registrations;
        distinct += t.distinct;
    }
    // Worked total: 191 + 36 + 16 + 258 + 118 + 423 + 74 + 18 + 30 + 38 + 33 + 31 + 63 + 100 + 6 +
    // 13 + 117 + 77 + 34 + 24 + 14 = 1714.
    EXPECT_EQ(registrations, 1714);
    // Only Npcdef (258 - 236 = 22), Taskdef (117 - 109 = 8) and Mapdef (77 - 73 = 4) register
    // names twice, so 1714 - 34 = 1680.
    EXPECT_EQ(distinct, 1680);
    EXPECT_EQ(std::size(kTables), 21u);

    // The transcribed registrations agree with the sizes, table by table.
    std::map<std::string, int> regs;
    // A set per table collapses a name that is registered twice, so its size is compared with the
    // distinct count.
    std::map<std::string, std::set<std::string>> names;
    for (const auto& r : kRegistrations) {
        // operator[] creates an entry for any table name met, so regs.size() also catches a
        // registration whose table is not in kTables.
        ++regs[r.table];
        names[r.table].insert(r.name);
    }
    EXPECT_EQ(std::size(kRegistrations), 1714u);
    EXPECT_EQ(regs.size(), std::size(kTables));
    for (const auto& t : kTables) {
        EXPECT_EQ(regs[t.table], t.registrations) << t.table;
        EXPECT_EQ(names[t.table].size(), static_cast<size_t>(t.distinct)) << t.table;
    }
}

// Walks every registration, including both copies of a doubled name. A doubled name therefore
// passes only if its single Lua value equals both listed values.
TEST(ConstTables, EveryRegisteredNameReadsItsValue)
{
    ConstState s;
    std::vector<std::string> wrong;
    for (const auto& r : kRegistrations) {
        lua_getglobal(s.L, r.table);
        lua_getfield(s.L, -1, r.name);
        // The type is checked first, because a missing name reads as nil and lua_tonumber would
        // turn that into 0.
        if (lua_type(s.L, -1) != LUA_TNUMBER)
            wrong.push_back(std::string(r.table) + "." + r.name + " is " + luaL_typename(s.L, -1));
        else if (lua_tonumber(s.L, -1) != static_cast<double>(r.value))
            wrong.push_back(std::string(r.table) + "." + r.name + " = " +
                            std::to_string(lua_tonumber(s.L, -1)) + ", not " +
                            std::to_string(r.value));
        lua_pop(s.L, 2);
    }
    // gtest evaluates the streamed message only when the check fails, so wrong.front() is reached
    // only when wrong is non-empty.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();
    EXPECT_EQ(lua_gettop(s.L), 0);
}

// Checks the other direction from the previous test: a Lua table must hold no name beyond those
// registered, and none may be missing.
TEST(ConstTables, TablesHoldExactlyTheirNames)
{
    ConstState s;
    std::map<std::string, std::set<std::string>> expected;
    // A set per table, so a name registered twice is expected once, just as it appears once as a
    // Lua key.
    for (const auto& r : kRegistrations)
        expected[r.table].insert(r.name);

    std::vector<std::string> odd;
    size_t total = 0;
    for (const auto& t : kTables) {
        const auto got = s.Read(t.table, odd);
        std::string missing, extra;
        for (const auto& name : expected[t.table])
            if (!got.count(name))
                missing += " " + name;
        for (const auto& kv : got)
            if (!expected[t.table].count(kv.first))
                extra += " " + kv.first;
        EXPECT_EQ(missing, "") << t.table << " lacks names";
        EXPECT_EQ(extra, "") << t.table << " holds names it should not";
        // Ties the actual key count to the distinct column, so a wrong count in kTables fails here
        // as well as in the first test.
        EXPECT_EQ(got.size(), static_cast<size_t>(t.distinct)) << t.table;
        total += got.size();
    }
    // As above, odd.front() is reached only when the check fails.
    EXPECT_TRUE(odd.empty()) << odd.front();
    // The key counts summed over all 21 tables must come to the same 1680 distinct names as the
    // listed totals.
    EXPECT_EQ(total, 1680u);
}

// A second path to the values: the data file the tables are generated from,
// read here by itself, against what the package registers in Lua (built by
// tolua++ from the generated declarations and headers).
TEST(ConstTables, LuaRegistrationsMatchTheDataFile)
{
    // ZK_SOURCE_DIR must be defined by the build, so the file is read from the source tree and not
    // from the working directory.
    std::ifstream in(std::string(ZK_SOURCE_DIR) + "/luaapi/lua_consts.tsv");
    ASSERT_TRUE(in.good());
    ConstState s;
    std::vector<std::string> wrong;
    size_t lines = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Skips blank lines, lines starting with '#', and lines starting with "twice" and a tab
        // (rfind at position 0 is a prefix test). None of these count toward lines, so the
        // remaining lines must pair one for one with kRegistrations.
        if (line.empty() || line[0] == '#' || line.rfind("twice\t", 0) == 0)
            continue;
        std::istringstream cells(line);
        std::string table, opening, name, value;
        // Needs four tab-separated cells; the last getline has no delimiter, so value takes the
        // rest of the line. The opening cell is read but never compared.
        ASSERT_TRUE(std::getline(cells, table, '\t') && std::getline(cells, opening, '\t') &&
                    std::getline(cells, name, '\t') && std::getline(cells, value))
            << line;
        // The same registration, in the same place of the package order.
        ASSERT_LT(lines, std::size(kRegistrations));
        // Pairs file line and transcribed entry by position, so a reordering is reported even when
        // every value is right.
        const Registration& r = kRegistrations[lines++];
        // std::stoll throws on a cell that is not a number; gtest reports that as a failure of
        // this test.
        if (table != r.table || name != r.name || std::stoll(value) != r.value)
            wrong.push_back("expected table line " + std::to_string(lines) + " differs: " + line);
        lua_getglobal(s.L, table.c_str());
        lua_getfield(s.L, -1, name.c_str());
        // A name that is missing from Lua reads as nil and fails the type check, rather than
        // comparing as 0.
        if (lua_type(s.L, -1) != LUA_TNUMBER || lua_tonumber(s.L, -1) != static_cast<double>(std::stoll(value)))
            wrong.push_back(table + "." + name + " in Lua is not " + value);
        lua_pop(s.L, 2);
    }
    // Catches a data file that is shorter than the transcription; a longer one already stops at
    // the ASSERT_LT above.
    EXPECT_EQ(lines, std::size(kRegistrations));
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();
}

TEST(ConstTables, SecondOpeningAddsToTheSameTable)
{
    // Taskdef is opened twice: names of both openings live in one table, and
    // the names of the first opening survive the second.
    ConstState s;
    // luaL_dostring returns 0 on success and leaves the chunk's returns on the stack. The fresh
    // state's stack was empty before the call, so the three values sit at indices 1 to 3.
    ASSERT_EQ(luaL_dostring(s.L,
                            "return Taskdef.aecode_useralreadyactive, "
                            "Taskdef.tasknpc_function_num, Taskdef.tt_activity"),
              0);
    // A name from one opening of Taskdef.
    EXPECT_EQ(lua_tonumber(s.L, 1), -1414);
    // tasknpc_function_num is 5, matching the static_assert above.
    EXPECT_EQ(lua_tonumber(s.L, 2), 5);
    // A third name read back from the same merged Taskdef table.
    EXPECT_EQ(lua_tonumber(s.L, 3), 3);
}

struct ScriptCase {
    const char* expr;
    // Compared as text, so a name that is absent shows as "nil" rather than failing the lookup.
    const char* result;  // tostring of the value the script sees
};

TEST(ConstTables, ScriptsReadThemInTheScriptEnvironment)
{
    // Opened on the client's own script environment, as the client does, the
    // tables are plain globals that scripts index by name.
    zkscript_test::EnvFixture fx;
    // The remaining steps dereference env, so the test stops here if the environment was not
    // created.
    ASSERT_NE(fx.env, nullptr);
    tolua_client_consts_open(fx.L());
    const ScriptCase cases[] = {
        {"Playerdef.player_newrole_instrole", "-2147483648"},
        {"Npcdef.npc_func_type", "1073741825"},
        {"Itemdef.ZNK_INVENTORY_MAX_MONEY", "2000000000"},
        {"Itemdef.item_string_use_sucess", "-1"},
        {"Mapdef.trap_trans", "0"},
        {"Ctrldef.ctrl_num", "2"},
        {"BRDef.br_watchtype_vip", "1"},
        {"Itemdef.no_such_name", "nil"},
        {"Skilldef.skill_def_num + Npcdef.ZNK_NPC_AI_FPS", "27"},
    };
    for (const auto& c : cases) {
        // Wraps the expression in tostring and stores it in the global r, so fx.Global can read
        // back one string whatever type the expression has.
        const std::string text = std::string("r = tostring(") + c.expr + ")";
        // On failure, the printer's collected output is streamed with the message, so the script's
        // own error text is shown.
        ASSERT_TRUE(fx.env->DoString(text.c_str())) << c.expr << ": " << fx.printer.Joined();
        // Worked case: the last expression adds skill_def_num (24) and ZNK_NPC_AI_FPS, and the sum
        // is expected to be 27, which puts ZNK_NPC_AI_FPS at 3.
        EXPECT_EQ(fx.Global("r"), c.result) << c.expr;
    }
}

} // namespace
