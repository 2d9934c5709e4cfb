/*
 * Describes the login-scene INI file and reads it back by number. The constructor adds sections
 * and keys in the same order as the section and key numbers in the header: map 0, role 1, five
 * figure sections at 2..6, five intro sections at 7..11. The static getters pass those numbers to
 * SIniCfgGetInt/SIniCfgGetStr, so reordering an Add call here moves every later index.
 */
#include "config/login_scene_table.h"

#include <cstdio>

#include "config/cfg_family.h"

SLoginScenceCfgCreator gLoginScenceCfgCreator;

namespace {

constexpr int32_t kText64 = 64;
constexpr int32_t kText256 = 256;

// Guards the profession offset: without it, GetNewRoleFigure(table, 5, part) would read section 2
// + 5 = 7, the first intro section, instead of failing.
bool ValidProf(int32_t prof) { return prof >= 0 && prof < kLoginSceneProfCount; }

} // namespace

SLoginScenceCfgCreator::SLoginScenceCfgCreator() : SIniCreatorOf<SLoginScenceCfg>(kLoginScencePath)
{
    AddSection("login_scence_map");
    for (const char* key : {"login_scence_mapname", "login_start_scence_map", "login_start_scence_cameraction",
                            "login_newrole_scence_map"})
        AddStrKey(key, kText64);
    SAddIntKeys(*this, {"login_start_movie_id", "login_webstart_movie_id", "login_start_frame",
                        "login_webstart_frame", "login_newrole_frame", "login_webnewrole_frame",
                        "login_newroleret_frame", "login_webnewroleret_frame", "login_newroletosel_frame"});
    AddStrKey("login_sel_sound", kText64);

    AddSection("login_scence_role");
    AddStrKey("login_scene_movierole_predef", kText64);
    AddStrKey("login_scene_newrole_predef", kText64);

    // The longest name built here, "login_scence_prof_4_intro", fits well inside 64 bytes, and
    // snprintf truncates rather than overruns.
    char name[64];
    for (int32_t p = 0; p < kLoginSceneProfCount; ++p) {
        std::snprintf(name, sizeof name, "login_scence_newrole%d", p);
        AddSection(name);
        // One key per part, figure_0 through figure_23 (the range is inclusive), so key n is part
        // n.
        SAddIntKeys(*this, "figure_%d", 0, kLoginSceneFigureParts - 1);
    }
    for (int32_t p = 0; p < kLoginSceneProfCount; ++p) {
        std::snprintf(name, sizeof name, "login_scence_prof_%d_intro", p);
        AddSection(name);
        AddStrKey("gamemethord", kText64);
        AddStrKey("histroy", kText64);
        AddStrKey("profname", kText64);
        AddIntKey("focuseframe");
        AddStrKey("basicintro", kText256);
        AddStrKey("skilldesc", kText64);
        AddIntKey("difficult");
        AddStrKey("pos", kText64);
    }
}

int32_t SLoginScenceCfg::GetMapInt(ILogicCfg* table, int32_t key)
{
    return SIniCfgGetInt(table, kLoginScenceMap, key);
}

const char* SLoginScenceCfg::GetMapStr(ILogicCfg* table, int32_t key)
{
    return SIniCfgGetStr(table, kLoginScenceMap, key);
}

const char* SLoginScenceCfg::GetRoleStr(ILogicCfg* table, int32_t key)
{
    return SIniCfgGetStr(table, kLoginScenceRole, key);
}

int32_t SLoginScenceCfg::GetNewRoleFigure(ILogicCfg* table, int32_t prof, int32_t part)
{
    // -1 for a bad profession matches the value a missing integer key reads.
    return ValidProf(prof) ? SIniCfgGetInt(table, kLoginScenceNewRole0 + prof, part) : -1;
}

int32_t SLoginScenceCfg::GetProfInt(ILogicCfg* table, int32_t prof, int32_t key)
{
    return ValidProf(prof) ? SIniCfgGetInt(table, kLoginScenceProfIntro0 + prof, key) : -1;
}

const char* SLoginScenceCfg::GetProfStr(ILogicCfg* table, int32_t prof, int32_t key)
{
    return ValidProf(prof) ? SIniCfgGetStr(table, kLoginScenceProfIntro0 + prof, key) : "";
}
