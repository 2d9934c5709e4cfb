#pragma once
#include <cstdint>

#include "config/ini_config.h"

// The login scene's settings: which movie and frames the login and role
// screens show, the movie roles the role models stand at, the figure parts
// of the five profession models on the creation screen and the texts that
// introduce each profession. One INI file, registered as "LoginScence" at
// stage 0 and held in the core's reader block.

constexpr const char* kLoginScenceName = "LoginScence";
constexpr const char* kLoginScencePath = "./settings/map/loginscence.ini";

inline constexpr int32_t kLoginSceneProfCount = 5;
inline constexpr int32_t kLoginSceneFigureParts = 24;

// Sections by index.
enum : int32_t {
    kLoginScenceMap = 0,           // "login_scence_map"
    kLoginScenceRole = 1,          // "login_scence_role"
    kLoginScenceNewRole0 = 2,      // "login_scence_newrole0" .. 4 at 2..6
    kLoginScenceProfIntro0 = 7,    // "login_scence_prof_0_intro" .. 4 at 7..11
    kLoginScenceSectionCount = 12,
};

// Keys of "login_scence_map".
enum : int32_t {
    kLsMapName = 0,             // text 64
    kLsStartSceneMap = 1,       // text 64
    kLsStartCameraAction = 2,   // text 64
    kLsNewRoleSceneMap = 3,     // text 64
    kLsStartMovieId = 4,
    kLsWebStartMovieId = 5,
    kLsStartFrame = 6,
    kLsWebStartFrame = 7,
    kLsNewRoleFrame = 8,
    kLsWebNewRoleFrame = 9,
    kLsNewRoleRetFrame = 10,
    kLsWebNewRoleRetFrame = 11,
    kLsNewRoleToSelFrame = 12,
    kLsSelSound = 13,           // text 64
    kLsMapKeyCount = 14,
};

// Keys of "login_scence_role".
enum : int32_t {
    kLsMovieRolePredef = 0,     // text 64
    kLsNewRolePredef = 1,       // text 64
};

// Keys of a "login_scence_prof_%d_intro" section.
enum : int32_t {
    kLsProfGameMethod = 0,      // "gamemethord", text 64
    kLsProfHistory = 1,         // "histroy", text 64
    kLsProfName = 2,            // "profname", text 64
    kLsProfFocusFrame = 3,      // "focuseframe"
    kLsProfBasicIntro = 4,      // "basicintro", text 256
    kLsProfSkillDesc = 5,       // "skilldesc", text 64
    kLsProfDifficult = 6,       // "difficult"
    kLsProfPos = 7,             // "pos", text 64
    kLsProfKeyCount = 8,
};

class SLoginScenceCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

    // Keys by name; -1 or "" when the table is null or a number is out of
    // range (a missing integer key reads -1, a missing text "").
    static int32_t GetMapInt(ILogicCfg* table, int32_t key);
    static const char* GetMapStr(ILogicCfg* table, int32_t key);
    static const char* GetRoleStr(ILogicCfg* table, int32_t key);
    // Figure part `part` (0..23) of the creation model of profession `prof`.
    static int32_t GetNewRoleFigure(ILogicCfg* table, int32_t prof, int32_t part);
    // A key of the intro section of profession 0..4.
    static int32_t GetProfInt(ILogicCfg* table, int32_t prof, int32_t key);
    static const char* GetProfStr(ILogicCfg* table, int32_t prof, int32_t key);

protected:
    ~SLoginScenceCfg() override = default;
};

class SLoginScenceCfgCreator : public SIniCreatorOf<SLoginScenceCfg> {
public:
    SLoginScenceCfgCreator();
};

extern SLoginScenceCfgCreator gLoginScenceCfgCreator;
