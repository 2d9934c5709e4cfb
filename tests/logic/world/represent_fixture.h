#pragma once
// Characters on the recording graphics object: a small game folder with the
// figure, part, body-effect and action-name tables the representation
// reads, on top of the scripts' event log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/logic_cfg.h"
#include "config/npc_tables.h"
#include "core/client_interface.h"
#include "pak/pak_manager.h"
#include "tests/config/table_fixture.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/notify_fixture.h"
#include "world/represent/npc_represent.h"
#include "world/represent/represent_unit.h"

namespace reptest {

// Figures (ids from 1) and their resource folders.
inline constexpr int32_t kHero = 1;    // 170 units tall, with part lists
inline constexpr int32_t kGiant = 2;   // 340 units tall
inline constexpr int32_t kNoRes = 3;   // no resource: an invisible body
inline constexpr int32_t kFlat = 4;    // no height
inline constexpr int32_t kUnsafeFigures[] = {5, 6, 7, 8};

inline const std::vector<cfgtest::Row>& FigureRows()
{
    static const std::vector<cfgtest::Row> rows{
        {{kNpcFigureId, "1"}, {kNpcFigureRes, "hero"}, {kNpcFigureH, "170"}},
        {{kNpcFigureId, "2"}, {kNpcFigureRes, "giant"}, {kNpcFigureH, "340"}},
        {{kNpcFigureId, "3"}, {kNpcFigureRes, ""}, {kNpcFigureH, "170"}},
        {{kNpcFigureId, "4"}, {kNpcFigureRes, "flat"}, {kNpcFigureH, "0"}},
        {{kNpcFigureId, "5"}, {kNpcFigureRes, "../evil"}},
        {{kNpcFigureId, "6"}, {kNpcFigureRes, "/etc/evil"}},
        {{kNpcFigureId, "7"}, {kNpcFigureRes, "\\evil"}},
        {{kNpcFigureId, "8"}, {kNpcFigureRes, "hero/../../evil"}},
    };
    return rows;
}

// Part slots: 0 body, 3 upper, 6 mount, 16 and 19 the hair's two
// parameters, 20 hair, 23 camp; the rest p<n>.
inline std::string PartName(int32_t part)
{
    switch (part) {
    case 0: return "body";
    case 3: return "upper";
    case 6: return "mount";
    case 16: return "hairspec";
    case 19: return "haircolor";
    case 20: return "hair";
    case 23: return "camp";
    default: return "p" + std::to_string(part);
    }
}

// Body effects: id -> group, kind, resource, offsets, scripts.
inline constexpr int32_t kEfPlain = 1;      // group 0, attached
inline constexpr int32_t kEfGroup1 = 2;     // group 1, attached, offsets 5 6 7
inline constexpr int32_t kEfScreen = 3;     // group 2, screen at 500, 250
inline constexpr int32_t kEfScreenZ = 4;    // group 2, screen, offset z 1
inline constexpr int32_t kEfScript = 5;     // group 3, scripts
inline constexpr int32_t kEfTurning = 6;    // group 4, attached
inline constexpr int32_t kEfGroup0 = 7;     // 7..12: six more of group 0
inline constexpr int32_t kEfBadGroup = 13;  // group 7
inline constexpr int32_t kEfNoRes = 14;     // attached without a resource
inline constexpr int32_t kEfCount = 14;

inline std::string BodyEffectText()
{
    std::string t = "body_ef_pos\tbody_ef_type\tbody_ef_resname\tbody_ef_offset_x\tbody_ef_offset_y\t"
                    "body_ef_offset_z\tbody_ef_script_add\tbody_ef_script_rmv\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n";
    t += "0\t0\tef/one\t0\t0\t0\t\t\r\n";
    t += "1\t0\tef/two\t5\t6\t7\t\t\r\n";
    t += "2\t2\tef/screen\t500\t250\t0\t\t\r\n";
    t += "2\t2\tef/screen_z\t500\t250\t1\t\t\r\n";
    t += "3\t1\t\t0\t0\t0\tadded = (added or 0) + 1; seen = (CurNpcRP ~= nil)\tremoved = (removed or 0) + 1\r\n";
    t += "4\t0\tef/turn\t0\t0\t0\t\t\r\n";
    for (int32_t id = kEfGroup0; id < kEfGroup0 + 6; ++id)
        t += "0\t0\tef/g" + std::to_string(id) + "\t0\t0\t0\t\t\r\n";
    t += "7\t0\tef/bad\t0\t0\t0\t\t\r\n";
    t += "0\t0\t\t0\t0\t0\t\t\r\n";
    return t;
}

// Actions: 0 "stand", 1 "run", 2 none, 155 "check", 234 "pose", the rest
// "act<n>".
inline std::string ActionName(int32_t action)
{
    switch (action) {
    case 0: return "stand";
    case 1: return "run";
    case 2: return "";
    case 155: return "check";
    case 234: return "pose";
    default: return "act" + std::to_string(action);
    }
}

inline std::string PartFile(std::initializer_list<const char*> options)
{
    std::string t = "figure_resname\tfigure_afact\tfigure_desc\r\n0\t0\t0\r\n";
    for (const char* o : options)
        t += std::string(o) + "\t\td\r\n";
    return t;
}

// The recording graphics object, with the camera focus the world objects
// drop.
class RepGraphic : public zktest::RecordingGraphic {
public:
    using zktest::RecordingGraphic::RecordingGraphic;
    int32_t SetFocusObject(int32_t handle) override
    {
        log.Add("IGraphic::SetFocusObject", handle);
        return 1;
    }
};

class RepresentTest : public ScriptEventsTest {
protected:
    void SetUp() override
    {
        ScriptEventsTest::SetUp();
        // Timed moves measure their distance with the math tables.
        m_mathBuilt = !g_MathUtility.IsBuilt() && g_MathUtility.Init() == 1;
        WriteTables();
        m_cwd = std::make_unique<zktest::ScopedCwd>(m_dir.path());
        m_pak = SCreatePakfileMgr();
        ASSERT_TRUE(m_pak->Init("./paklist.txt", kPakMgrOpenRead, nullptr));
        SSetPakfileMgr(m_pak);
        LoadTables();
        ASSERT_NE(SGetNpcResSet(), nullptr);
        ASSERT_NE(SGetNpcAniCfg(), nullptr);

        graphic = new RepGraphic(log);
        graphic->screenWidth = 1600;
        graphic->screenHeight = 900;
        SSetLogicDevices(graphic, nullptr);
    }
    void TearDown() override
    {
        // Units still holding scene objects release them while the graphics
        // object is there.
        ReleaseModels();
        SSetLogicDevices(nullptr, nullptr);
        if (graphic != nullptr)
            graphic->Release();
        SClearUnitRegistry();
        m_tables.Clear();
        SSetPakfileMgr(nullptr);
        if (m_pak != nullptr) {
            m_pak->Shutdown();
            m_pak->Release();
        }
        m_cwd.reset();
        if (m_mathBuilt)
            g_MathUtility.Release();
        ScriptEventsTest::TearDown();
    }
    // Objects the test made that hold scene objects.
    virtual void ReleaseModels() {}

    // The calls since the last Clear, "IGraphic::" left out.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const std::string& c : log.Calls())
            out.push_back(c.rfind("IGraphic::", 0) == 0 ? c.substr(10) : c);
        return out;
    }
    std::vector<std::string> Named(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const std::string& c : log.Named("IGraphic::" + name))
            out.push_back(c.substr(10));
        return out;
    }

    zktest::CallLog log;
    RepGraphic* graphic = nullptr;

private:
    void WriteTables()
    {
        auto file = [this](const std::string& rel, const std::string& text) {
            zktest::WriteFile(m_dir / rel, text);
        };
        // Loose files: the figure resource files are read through the pack
        // manager instead of the start-up bundle.
        file("paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n"
                            "[Paks]\n\n[Local]\n1\n");
        file("settings/npc/npcfigures.txt", cfgtest::TabText(gNpcFigureSetCreator, FigureRows()));
        file("settings/npc/res/common.ini",
             "[Data]\r\nCommonNormalFaceName=face_normal\r\nCommonFightFaceName=face_fight\r\n"
             "CommonNpcSimpResName=simple_npc\r\nCommonProfSimpResName0=simple_prof0\r\n"
             "CommonProfSimpResName4=simple_prof4\r\n");
        std::string desc = "figure_name\tfigure_desc\r\n0\t0\r\n";
        for (int32_t part = 0; part < kNpcFigurePartCount; ++part)
            desc += PartName(part) + "\tpart\r\n";
        file("settings/npc/res/figuredesc.txt", desc);
        file("settings/npc/res/bodyef.txt", BodyEffectText());
        file("settings/npc/res/hero/body.txt", PartFile({"hero_body"}));
        file("settings/npc/res/hero/upper.txt", PartFile({"robe", "mail", "../../etc/passwd", "/abs/robe"}));
        file("settings/npc/res/hero/mount.txt", PartFile({"saddle", "horse", "dragon", "../dragon"}));
        file("settings/npc/res/hero/hair.txt", PartFile({"hair01", "hair02"}));
        file("settings/npc/res/hero/camp.txt", PartFile({"camp1", "camp2"}));
    }

    void LoadTables()
    {
        std::string names = "aniname\r\n0\r\n";
        for (int32_t a = 0; a < kNpcActionCount; ++a)
            names += ActionName(a) + "\r\n";
        const std::string groups = "action_group_name\r\n0\r\nunarmed\r\n";
        auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
        ASSERT_TRUE(m_tables.Install(SCfgSlotOf("Anicfgs"), ani));
        ASSERT_TRUE(ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()));
        cfgtest::TablePtr figures = cfgtest::ParseRows(gNpcFigureSetCreator, FigureRows());
        ASSERT_NE(figures, nullptr);
        auto* res = static_cast<SNpcResSet*>(gNpcResSetCreator.Create());
        ASSERT_TRUE(m_tables.Install(SCfgSlotOf("NpcRes"), res));
        ASSERT_TRUE(res->ParseWith(ani, figures.get()));
        ASSERT_TRUE(m_tables.Install(SCfgSlotOf("NpcFigure"), figures.release()));
    }

    zktest::TempDir m_dir;
    std::unique_ptr<zktest::ScopedCwd> m_cwd;
    IPakfileMgr* m_pak = nullptr;
    worldtest::ScopedTables m_tables;
    bool m_mathBuilt = false;
};

} // namespace reptest
