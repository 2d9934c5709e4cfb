#include "movie/movie_camera_role.h"

#include <cstring>
#include <iterator>

#include "config/map_tables.h"
#include "config/cfg_list.h"
#include "core/client_interface.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/graphic.h"
#include "world/npc/npc.h"
#include "world/represent/represent_unit.h"
#include "world/scene/scene_env.h"

namespace {

// The camera library takes a key frame's angles in the order Rot[1], Rot[2], Rot[0].
void CameraAngles(const SMovieKeyFrame& k, int32_t out[3])
{
    out[0] = k.Rot[1];
    out[1] = k.Rot[2];
    out[2] = k.Rot[0];
}

bool SamePos(const SMovieKeyFrame& a, const SMovieKeyFrame& b)
{
    return a.Pos[0] == b.Pos[0] && a.Pos[1] == b.Pos[1] && a.Pos[2] == b.Pos[2];
}

bool SameRot(const SMovieKeyFrame& a, const SMovieKeyFrame& b)
{
    return a.Rot[0] == b.Rot[0] && a.Rot[1] == b.Rot[1] && a.Rot[2] == b.Rot[2];
}

// A camera focus set from the editing camera's scripts must not reach the view.
bool EditCameraIsCurrent(const SMovieSceneMgr* mgr)
{
    return mgr != nullptr && mgr->CurCamera != nullptr && mgr->CurCamera->Name == kMovieEditCameraName;
}

// The camera glides back to the local player's model (or floats free
// without one) over `ms`, unless the view already follows it.
void GlideToPlayer(IGraphic* graphic, int32_t ms)
{
    SNpc* me = SGetMyNpc();
    SRepresentUnit* unit = me != nullptr ? me->m_represent.GetActiveModel() : nullptr;
    SCameraRecord& record = SGetSceneCamera();
    if (unit != nullptr) {
        if (record.mode == 1 && record.handle == unit->m_nHandle)
            return;
        record.mode = 1;
        record.handle = unit->m_nHandle;
        graphic->SetCameraTarget(unit->m_nHandle);
        graphic->SetCameraMode(1, ms, 1, 0, 0);
        return;
    }
    if (record.mode == 2)
        return;
    record.mode = 2;
    record.handle = -1;
    graphic->SetCameraMode(2, ms, 0, 0, 0);
}

}  // namespace

SMovieCameraRole::SMovieCameraRole(const std::string& name) : SMovieRole(name, kMovieRoleCamera) {}

SMovieCameraRole::~SMovieCameraRole() = default;

void SMovieCameraRole::Preload()
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || Name == kMovieEditCameraName)
        return;
    for (const auto& [frame, k] : KeyFrames) {
        int32_t angles[3];
        CameraAngles(k, angles);
        graphic->PreloadCameraPoint(k.Pos, angles);
    }
}

void SMovieCameraRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
                             int32_t prevKind)
{
    if (key == nullptr || Active != 1)
        return;
    IGraphic* graphic = SGetGraphic();
    const SMovieSceneMgr* mgr = SGetMovieSceneMgr();
    const int32_t returnCamera = mgr != nullptr ? mgr->ReturnCamera : 0;
    const int32_t gotoExact = mgr != nullptr ? mgr->GotoExact : 0;
    if (graphic != nullptr)
        graphic->StopCameraAction();

    // The segment that ends on the movie's last frame glides back to the
    // player instead of reaching its key frame.
    const bool endGlide = returnCamera != 0 && next != nullptr && mgr != nullptr &&
                          int64_t{frame} + distance == int64_t{mgr->TotalFrames} - 1;
    // A returning movie that opens with a travel starts from where the view is.
    const bool atStart = returnCamera != 0 && mgr != nullptr && mgr->CurFrame == 0 &&
                         key->MoveKind == MovieDefs::movie_trans_normal;

    int32_t angles[3];
    if (gotoExact == 0 && prevKind == 0 && !atStart) {
        SSetCameraPosition(key->Pos[0], key->Pos[1], key->Pos[2]);
        if (graphic != nullptr) {
            CameraAngles(*key, angles);
            graphic->SetCameraRotation(angles, 0);
        }
    }

    if (graphic != nullptr && next != nullptr && key->MoveKind == MovieDefs::movie_trans_normal) {
        // One frame longer than the segment, so that travels overlap.
        const int32_t ms = SMovieFramesToMs(distance) + 50;
        if (endGlide) {
            GlideToPlayer(graphic, ms);
        } else {
            if (!SamePos(*key, *next) || gotoExact != 0)
                graphic->MoveCameraTo(next->Pos, ms);
            if (!SameRot(*key, *next) || gotoExact != 0) {
                CameraAngles(*next, angles);
                graphic->RotateCameraTo(angles, ms);
            }
        }
    }

    if (key->MoveKind == MovieDefs::movie_trans_curve && mgr != nullptr) {
        const SCfgRow row = SGetMapTemplateRow(SGetFixedCfg(SCfgSlotOf(kMapTemplateName)), mgr->SceneMapId);
        if (row.row != nullptr) {
            const int32_t anchored = (mgr->Origin[0] | mgr->Origin[1] | mgr->Origin[2] | mgr->OriginRot[0] |
                                      mgr->OriginRot[1] | mgr->OriginRot[2]) != 0
                                         ? 1
                                         : 0;
            SStartCameraTrack(key->Param1.c_str(), mgr->Origin[0], mgr->Origin[1], SCfgRow::GetStr(kMapTplResName, row),
                              mgr->Origin[2], mgr->OriginRot, mgr->RelativePos, mgr->RelativeRot, anchored,
                              prevKind == MovieDefs::movie_trans_curve ? 1 : 0);
        }
    }

    if (!key->Script.empty()) {
        SMovieRunRoleScript("CurCamera", this, "SMovieCameraRole", key->Script);
        // The script may have switched cameras or ended the movie; the
        // focus it set starts from its beginning either way.
        if (IGraphic* now = SGetGraphic())
            now->SeekCameraFocus(0);
    }
}

void SMovieCameraRole::Advance(int32_t frames)
{
    IGraphic* graphic = SGetGraphic();
    if (Active != 1 || graphic == nullptr)
        return;
    const int32_t ms = SMovieFramesToMs(frames);
    graphic->SeekCameraTrack(ms);
    graphic->SeekCameraFocus(ms);
}

void SMovieCameraRole::RunScript(uint32_t frame)
{
    if (Active != 1)
        return;
    // The latest focus script strictly before the frame restores the focus
    // a seek skipped over.
    const SMovieKeyFrame* found = nullptr;
    uint32_t at = 0;
    for (auto it = KeyFrames.lower_bound(frame); it != KeyFrames.begin();) {
        --it;
        if (!it->second.Script.empty()) {
            found = &it->second;
            at = it->first;
            break;
        }
    }
    if (found == nullptr) {
        if (IGraphic* graphic = SGetGraphic())
            graphic->LockCameraFocus(kCameraFocusRelease, nullptr, 0);
        return;
    }
    // A copy: the script may change the key frames.
    const std::string script = found->Script;
    SMovieRunRoleScript("CurCamera", this, "SMovieCameraRole", script);
    if (IGraphic* graphic = SGetGraphic())
        graphic->SeekCameraFocus(SMovieFramesToMs(int64_t{frame} - at));
}

const SMovieKeyFrame* SMovieCameraRole::CurrentKeyFrame() const
{
    if (Kind != MovieDefs::movie_camera_edit)
        return SMovieRole::CurrentKeyFrame();
    auto it = KeyFrames.find(0);
    return it == KeyFrames.end() ? nullptr : &it->second;
}

void SMovieCameraRole::LockFocusPos(int32_t x, int32_t y, int32_t z, int32_t value)
{
    const SMovieSceneMgr* mgr = SGetMovieSceneMgr();
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || EditCameraIsCurrent(mgr))
        return;
    // The point lies in the movie's own coordinates, like a key frame's position.
    int32_t point[3] = {x, y, z};
    if (mgr != nullptr) {
        const SPoint3 placed = mgr->PlacePoint(x, y, z);
        point[0] = placed.x;
        point[1] = placed.y;
        point[2] = placed.z;
    }
    graphic->LockCameraFocusPoint(point, value);
}

void SMovieCameraRole::LockFocusNode(const std::string& roleName, int32_t value, int32_t mode,
                                     const std::string& nodeName)
{
    const SMovieSceneMgr* mgr = SGetMovieSceneMgr();
    SRepresentUnit* unit = mgr != nullptr ? mgr->GetRoleFocusNode(roleName.c_str()) : nullptr;
    if (unit == nullptr || SGetGraphic() == nullptr || EditCameraIsCurrent(mgr))
        return;
    SLockCameraFocus(unit->m_nHandle, mode, value, nodeName.c_str());
}

void SMovieCameraRole::StopFocus()
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->LockCameraFocus(kCameraFocusRelease, nullptr, 0);
}
