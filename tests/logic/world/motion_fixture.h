#pragma once
// Motion tables for the world tests: one figure's motion file written by
// the Python writer from a JSON list of actions, parsed with the action
// names given and installed as "MotionCfg" in the reader block.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "platform/geometry/geometry.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/action_motion.h"
#include "world/npc/npc.h"

namespace motiontest {

// Action names where action N is called "aN", for tests that name their
// actions by number; one animation group, "unarmed".
inline std::string NumberedActionNames()
{
    std::string names = "name\r\n0\r\n";
    for (int32_t id = 0; id < kMotionActionCount; ++id)
        names += "a" + std::to_string(id) + "\r\n";
    return names;
}
inline const std::string kUnarmedGroup = "action_group_name\r\n0\r\nunarmed\r\n";

// One action of the motion file as the writer's JSON; `more` adds fields.
inline std::string Act(const std::string& name, int32_t frames, const std::string& more = "")
{
    return "{\"name\":\"" + name + "\",\"frames\":" + std::to_string(frames) + (more.empty() ? "" : "," + more) +
           "}";
}

// The same for an action named by number.
inline std::string ActId(int32_t action, int32_t frames, const std::string& more = "")
{
    return Act("a" + std::to_string(action), frames, more);
}

// Installs a motion table whose `figure` has the actions given (group
// "unarmed"), the names read from `aniNames` and `aniGroups`.
inline void InstallMotions(worldtest::ScopedTables& tables, int32_t figure, const std::vector<std::string>& actions,
                           const std::string& aniNames = NumberedActionNames(),
                           const std::string& aniGroups = kUnarmedGroup)
{
    std::string json = "{\"version\":2,\"groups\":[{\"name\":\"unarmed\",\"actions\":[";
    for (size_t i = 0; i < actions.size(); ++i)
        json += (i ? "," : "") + actions[i];
    json += "]}]}";
    zktest::TempDir dir;
    const zktest::CommandResult r = zktest::RunTool("sct_writer.py", {dir / "f.sct"}, json);
    ASSERT_EQ(r.exitCode, 0) << json;
    const std::string bytes = zktest::ReadFile(dir / "f.sct");
    struct AniRelease {
        void operator()(SNpcAniCfgSet* a) const { a->Release(); }
    };
    std::unique_ptr<SNpcAniCfgSet, AniRelease> ani(static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create()));
    ASSERT_TRUE(ani->ParseTexts(aniNames.data(), aniNames.size(), aniGroups.data(), aniGroups.size()));
    auto* set = static_cast<SNpcMotionSet*>(gNpcMotionSetCreator.Create());
    set->Table().Reset(figure);
    set->Table().ParseFigureFile(figure, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *ani);
    ASSERT_TRUE(tables.Install(SCfgSlotOf(kNpcMotionName), set));
}

// Ticks the object's machine until its motion stands on its last frame (at
// most `limit` ticks), then reports the animation's end the way the
// graphics library does: a motion ends when both have happened.
inline void PlayMotionToEnd(SNpc* npc, int32_t limit = 100)
{
    SActionMotion& m = npc->m_action.motion;
    for (int32_t i = 0; i < limit && m.frame < m.GetFrameCount(); ++i)
        npc->m_action.Tick(50);
    SOnActionMotionEnd(npc->m_nIndex * 65536 + m.serial);
}

// The next sweep through the fake geometry stops on the ground at `at`: a
// downward trace lands there.
inline void ScriptGroundStop(zktest::FakeGeometryLibrary& geometry, const SPoint3& at)
{
    SGeoResult stop;
    stop.kind = kGeoResultStopped;
    stop.point = at;
    stop.flags = kGeoSweepHeight;
    geometry.Script("Sweep", 0, stop);
}

} // namespace motiontest
