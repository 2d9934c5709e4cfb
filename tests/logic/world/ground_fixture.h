/*
 * GroundTest extends WorldTest. SetUp installs a SceneGraphic and a recording audio device as the
 * logic devices, creates the object pool, points the module's table lookup at LookupTables, loads
 * map 1 and clears the log and events. A test then calls Templates and ItemSettings, which parse
 * tables and publish them through the two globals that LookupTables hands out by name. It feeds
 * server messages built by AddMsg and RemoveMsg to the object set through Send, and reads results
 * back with Obj, CellObjs and the recorded calls. TearDown releases all of this roughly in reverse
 * order.
 */
#pragma once
// The ground objects' and the scene environment's test world: the world
// objects' test world with the world seams installed, a map set whose
// current map is loaded, the ground-object pool and module, ground-object
// templates and item settings handed to the module by name, and a
// recording graphics library and audio device that also log the scene,
// camera and object-motion calls (and keep the motions, so a test can end
// a pick motion as the library would).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/ini_config.h"
#include "config/tab_config.h"
#include "core/client_interface.h"
#include "core/logic_pools.h"
#include "map/map_set.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/world/world_fixture.h"
#include "world/obj/obj_set.h"
#include "world/scene/scene_env.h"
#include "world/world_seams.h"

namespace groundtest {

using worldtest::Named;

// The recording library with the scene environment's and the ground
// objects' calls logged too.
class SceneGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;

    // One SetObjectMotion call as received: the object handle, the kind and a full copy of the
    // motion record. The copies are kept in call order in motions.
    struct Motion {
        int32_t handle;
        int32_t kind;
        SObjectMotion motion;
    };

    // Returns sceneLoadResult, which is 1 unless a test changes it, so a test can choose what the
    // scene loader is told.
    int32_t LoadScene(const char* scene, int32_t hold) override
    {
        log.Add("IGraphic::LoadScene", scene, hold);
        return sceneLoadResult;
    }
    void UnloadScene(const char* scene) override { log.Add("IGraphic::UnloadScene", scene); }
    void ActivateScene(const char* scene) override { log.Add("IGraphic::ActivateScene", scene); }
    void AddSubScene(const char* scene, const char* sub) override { log.Add("IGraphic::AddSubScene", scene, sub); }
    void RemoveSubScene(const char* scene, const char* sub) override
    {
        log.Add("IGraphic::RemoveSubScene", scene, sub);
    }
    void PreloadSceneAt(int32_t x, int32_t y, int32_t z, int32_t value) override
    {
        log.Add("IGraphic::PreloadSceneAt", x, y, z, value);
    }
    void SetSceneAudioMode(int32_t mode) override { log.Add("IGraphic::SetSceneAudioMode", mode); }
    void FadeSceneAudioOut(int32_t ms, int32_t value) override { log.Add("IGraphic::FadeSceneAudioOut", ms, value); }
    void FadeSceneAudioIn(int32_t ms, int32_t value) override { log.Add("IGraphic::FadeSceneAudioIn", ms, value); }
    void SetCameraFollowObject(int32_t handle) override { log.Add("IGraphic::SetCameraFollowObject", handle); }
    void SetCameraMode(int32_t mode, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        log.Add("IGraphic::SetCameraMode", mode, a, b, c, d);
    }
    void SetCameraFree(const int32_t p[3], const int32_t r[3]) override
    {
        log.Add("IGraphic::SetCameraFree", p[0], p[1], p[2], r[0], r[1], r[2]);
    }
    void SetCameraPosition(int32_t x, int32_t y, int32_t z, int32_t flag) override
    {
        log.Add("IGraphic::SetCameraPosition", x, y, z, flag);
    }
    void ApplyCamera() override { log.Add("IGraphic::ApplyCamera"); }
    // The camera queries log the record they were handed, then fill it.
    void GetCameraValue(int32_t kind, int32_t v[3]) override
    {
        log.Add("IGraphic::GetCameraValue", kind, v[0], v[1], v[2]);
        // The incoming record is logged before it is overwritten. The filled values depend on the
        // kind so a test can tell which kind was asked: kind 2 yields {-1, 2000, -3}.
        v[0] = -1;
        v[1] = kind * 1000;
        v[2] = -3;
    }
    void GetCameraValues(int32_t v[3]) override
    {
        log.Add("IGraphic::GetCameraValues", v[0], v[1], v[2]);
        // Copies cameraValues, {11, 22, 33} unless a test changes them, over the record after its
        // old contents were logged.
        std::copy(cameraValues, cameraValues + 3, v);
    }
    void StartCameraShake(const SCameraShakeParam& p) override
    {
        std::string values;
        // Joins the values with single spaces and no leading space, so {1, 2, 3} logs as "1 2 3".
        for (int32_t value : p.values)
            values += (values.empty() ? "" : " ") + std::to_string(value);
        log.Add("IGraphic::StartCameraShake", p.durationMs, values.c_str(), p.enabled);
    }
    void StartCameraTrack(const char* track, int32_t flag, const char* scene, const int32_t r[4][3],
                          int32_t anchored, int32_t blendMs, int32_t continued) override
    {
        log.Add("IGraphic::StartCameraTrack", track, flag, scene, r[0][0], r[0][1], r[0][2], r[1][0], r[1][1],
                r[1][2], r[2][0], r[2][1], r[2][2], r[3][0], r[3][1], r[3][2], anchored, blendMs, continued);
    }
    void TraceCameraRay(int32_t kind, float distance, int32_t out[3], const int32_t* target, int32_t d, int32_t e,
                        int32_t f, int32_t g) override
    {
        // A null target is logged as "none"; otherwise its three coordinates are joined with
        // spaces.
        const std::string to = target != nullptr ? std::to_string(target[0]) + " " + std::to_string(target[1]) +
                                                       " " + std::to_string(target[2])
                                                 : "none";
        log.Add("IGraphic::TraceCameraRay", kind, distance, out[0], out[1], out[2], to.c_str(), d, e, f, g);
        // The caller's out record is logged first and then replaced by rayEnd.
        std::copy(rayEnd, rayEnd + 3, out);
    }
    int32_t LockCameraFocus(int32_t kind, const SCameraFocusNode* focus, int32_t duration) override
    {
        // A null focus logs handle -1 and value 0 and leaves lastFocus unchanged. A non-null one
        // is copied into lastFocus.
        log.Add("IGraphic::LockCameraFocus", kind, focus != nullptr ? focus->handle : -1,
                focus != nullptr ? focus->value : 0, duration);
        if (focus != nullptr)
            lastFocus = *focus;
        return focusResult;
    }
    int32_t SetFocusObject(int32_t handle) override
    {
        log.Add("IGraphic::SetFocusObject", handle);
        return focusResult;
    }
    void SetCtrlStyleFlag(bool direct) override { log.Add("IGraphic::SetCtrlStyleFlag", direct); }
    void SetObjectMotion(int32_t handle, int32_t kind, const SObjectMotion& m) override
    {
        std::string values;
        // Logs only the first count values and never more than 11, whatever count says. A count of
        // zero or less logs an empty string.
        for (int32_t i = 0; i < m.count && i < 11; ++i)
            values += (i != 0 ? " " : "") + std::to_string(m.values[i]);
        log.Add("IGraphic::SetObjectMotion", handle, kind, values.c_str(), m.id);
        motions.push_back({handle, kind, m});
    }

    int32_t sceneLoadResult = 1;
    std::vector<Motion> motions;
    int32_t cameraValues[3] = {11, 22, 33};
    int32_t rayEnd[3] = {700, 800, 90};
    int32_t focusResult = 1;
    SCameraFocusNode lastFocus;

protected:
    // The destructor is protected, so instances end through Release, as TearDown does, and not
    // through delete.
    ~SceneGraphic() override = default;
};

// The ground-object template table's columns, as the item data declare them.
inline STabConfigCreator& ObjTemplateCreator()
{
    // Built once per process by the lambda. The same creator both writes the rows' text and parses
    // it, so the column order matches in both directions.
    static STabConfigCreator creator = [] {
        STabConfigCreator c("./settings/item/obj.txt");
        c.AddIntColumn("obj_attr_id");
        c.AddStrColumn("obj_attr_name");
        c.AddIntColumn("obj_attr_lifetime");
        c.AddStrColumn("obj_attr_represent");
        c.AddStrColumn("obj_attr_showef");
        c.AddStrColumn("obj_attr_destroyef");
        c.AddStrColumn("obj_attr_select_ef");
        c.AddStrColumn("obj_attr_picksound");
        c.AddStrColumn("obj_attr_dropsound");
        return c;
    }();
    return creator;
}

// The item settings' colour effects (section "ItemStrVar").
inline SIniConfigCreator& ItemCfgCreator()
{
    static SIniConfigCreator creator = [] {
        SIniConfigCreator c("./settings/item/itemcfg.ini");
        c.AddSection("ItemStrVar");
        // Declares the keys item_obj_color_ef_0 through item_obj_color_ef_5, each with 64 passed
        // as its size argument.
        for (int i = 0; i < 6; ++i)
            c.AddStrKey(("item_obj_color_ef_" + std::to_string(i)).c_str(), 64);
        return c;
    }();
    return creator;
}

// The tables the module finds by name while a test runs.
inline ILogicCfg* g_objTable = nullptr;
inline ILogicCfg* g_itemCfg = nullptr;
// Any other name gives null, and so do "obj" and "ItemCfg" until the test has installed those
// tables.
inline ILogicCfg* LookupTables(const char* name)
{
    const std::string n = name;
    return n == "obj" ? g_objTable : n == "ItemCfg" ? g_itemCfg : nullptr;
}

// Message 124 as the server sends it; `nameBytes` as many bytes of the name
// field as are sent.
inline std::vector<uint8_t> AddMsg(uint32_t id, int16_t templateId, uint32_t owner, SPoint3 at, uint8_t color,
                                   int32_t type, int32_t mode, const std::string& name = "gold",
                                   size_t nameBytes = 32)
{
    // The layout is: byte 0 holds 124; id at 1; template at 5; owner at 7; x, y, z at 11, 15, 19;
    // colour at 23; byte 24 packs type into the high nibble and mode into the low one (type 2,
    // mode 1 gives 0x21).
    std::vector<uint8_t> m(25, 0);
    m[0] = 124;
    StoreLe32(&m[1], id);
    StoreLe16(&m[5], static_cast<uint16_t>(templateId));
    StoreLe32(&m[7], owner);
    StoreLe32(&m[11], static_cast<uint32_t>(at.x));
    StoreLe32(&m[15], static_cast<uint32_t>(at.y));
    StoreLe32(&m[19], static_cast<uint32_t>(at.z));
    m[23] = color;
    m[24] = static_cast<uint8_t>(((type & 0x0F) << 4) | (mode & 0x0F));
    // The name is padded with zero bytes to 32 and then cut to nameBytes. The default gives a
    // 57-byte message, and nameBytes 0 leaves only the 25-byte header.
    std::string field = name;
    field.resize(32, '\0');
    m.insert(m.end(), field.begin(), field.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(nameBytes, 32)));
    return m;
}

inline std::vector<uint8_t> RemoveMsg(uint32_t id, uint8_t reason, uint32_t picker)
{
    // A 10-byte message: 125 at byte 0, id at 1, reason at 5, picker at 6.
    std::vector<uint8_t> m(10, 0);
    m[0] = 125;
    StoreLe32(&m[1], id);
    m[5] = reason;
    StoreLe32(&m[6], picker);
    return m;
}

class GroundTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Stops if the base world did not come up, before anything is installed on top of it.
        if (HasFatalFailure())
            return;
        // The fixture owns both devices and releases them in TearDown after unhooking them.
        scene = new SceneGraphic(log);
        audio = new zktest::RecordingAudio(log, 1);
        SSetLogicDevices(scene, audio);
        // The core's background track is process-wide: start without one.
        SPlayBackgroundMusic("", 0, 0);
        SInstallWorldSeams();
        // An assertion failure here ends SetUp early while TearDown still runs, which is why
        // TearDown checks objs, scene and audio for null.
        ASSERT_EQ(1, SCreateObjPool(0));
        SSetObjCfgLookup(LookupTables);
        SInitSceneEnv();
        mapSet = std::make_unique<SMapSet>();
        map = LoadMap(1, 0);
        ASSERT_NE(map, nullptr);
        mapSet->CurMapSlot = 0;
        objs = std::make_unique<SObjSet>();
        // Clears the log and events so SetUp's own device calls never show up in a test's
        // expectations.
        log.Clear();
        ClearEvents();
    }
    void TearDown() override
    {
        // Removes the objects while the map set and scene environment still exist, since both are
        // freed only afterwards.
        if (objs != nullptr)
            objs->RemoveAll();
        objs.reset();
        mapSet.reset();
        SFreeSceneEnv();
        SPlayBackgroundMusic("", 0, 0);
        SSetObjCfgLookup(nullptr);
        // The globals are cleared before their tables are freed, so LookupTables can never hand
        // out a freed table.
        g_objTable = g_itemCfg = nullptr;
        objTable.reset();
        itemCfg.reset();
        g_Objs.Free();
        SRemoveWorldSeams();
        SSetLogicDevices(nullptr, nullptr);
        if (scene != nullptr)
            scene->Release();
        if (audio != nullptr)
            audio->Release();
        WorldTest::TearDown();
    }

    // Ground-object templates by column name; template id n is row n.
    void Templates(const std::vector<Named>& rows)
    {
        // Builds tab text from the named rows with the same creator and parses it. objTable owns
        // the result, and the global only points into it.
        objTable = cfgtest::ParseTab(ObjTemplateCreator(), mapobj::TabText(ObjTemplateCreator(), rows, {}));
        ASSERT_NE(objTable, nullptr);
        g_objTable = objTable.get();
    }
    void ItemSettings(const std::string& ini)
    {
        // The parsed settings stay owned by itemCfg; the global is a borrowed pointer into it for
        // LookupTables.
        itemCfg = cfgtest::ParseIni(ItemCfgCreator(), ini);
        ASSERT_NE(itemCfg, nullptr);
        g_itemCfg = itemCfg.get();
    }
    void Send(const std::vector<uint8_t>& m) { objs->OnMessage(m.data(), static_cast<uint32_t>(m.size())); }
    // Maps the message id to a pool index through the object set, then fetches the pool's object
    // at that index.
    SObj* Obj(uint32_t id) { return SGetObj(objs->FindObjIndex(id)); }
    // The ground-object pool indices in the cell of a position.
    std::vector<int32_t> CellObjs(const SPoint3& at)
    {
        std::vector<int32_t> out;
        // A null cell, for instance when no cell is found for the position, yields an empty list.
        SMapCell* cell = map->Cell(map->GetCellIndex(at));
        for (int32_t i = 0; cell != nullptr && i < cell->Objs.Size(); ++i)
            out.push_back(cell->Objs.At(i));
        return out;
    }

    SceneGraphic* scene = nullptr;
    zktest::RecordingAudio* audio = nullptr;
    std::unique_ptr<SMapSet> mapSet;
    SMap* map = nullptr;
    std::unique_ptr<SObjSet> objs;
    cfgtest::TablePtr objTable;
    cfgtest::TablePtr itemCfg;
};

} // namespace groundtest
