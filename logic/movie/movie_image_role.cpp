/*
 * Drives one on-screen picture for a movie role through the graphics interface, holding its handle
 * in Image, where -1 means no picture is held. Activate creates the picture lazily from ImageName,
 * and ReleaseImage drops it. When the previous transition kind is movie_trans_null, Apply sets the
 * picture to the key frame's own state; it then starts timed moves, rotations, fades and scales
 * toward the next key frame. Show and the scripts' ChgAlpha and FullScreen act only while a handle
 * exists. RunScript replays the latest recorded alpha and full-screen commands before a frame.
 */
#include "movie/movie_image_role.h"

#include "core/client_interface.h"

namespace {

// Added to every travel duration; a distance that converts to 400 ms gives a 450 ms motion.
constexpr int32_t kTravelOverlapMs = 50;

// Key frames and scripts give alpha and scale in percent: 50 becomes 0.5 and 100 becomes 1.0.
float Percent(int32_t value) { return static_cast<float>(value) / 100.0f; }

} // namespace

SMovieImageRole::SMovieImageRole(const std::string& name, const std::string& imageName)
    : SMovieChannelRole(name, kMovieRoleImage, MovieDefs::image_script_typenum, "SImageRole"), ImageName(imageName)
{
}

SMovieImageRole::~SMovieImageRole() { ReleaseImage(); }

// Callers skip their graphics calls when this returns null, so no call is made with handle -1.
IGraphic* SMovieImageRole::ImageScene() const { return Image.m_nHandle != -1 ? SGetGraphic() : nullptr; }

void SMovieImageRole::ReleaseImage()
{
    // Returns at once when no picture is held, so a second call does nothing; the handle goes back
    // to -1 even when no graphics object exists.
    if (Image.m_nHandle == -1)
        return;
    if (IGraphic* g = SGetGraphic())
        g->ReleaseImage(Image.m_nHandle);
    Image.m_nHandle = -1;
}

int32_t SMovieImageRole::SetParam(const std::string& key, const std::string& value)
{
    // Only "ImageName" is understood; any other key returns 0 and changes nothing.
    if (key != "ImageName")
        return 0;
    ImageName = value;
    // The old picture is dropped so that the next Activate(1) creates one from the new name;
    // Goto(Frame) then re-applies the current frame.
    ReleaseImage();
    Goto(Frame);
    return 1;
}

void SMovieImageRole::Preload()
{
    if (IGraphic* g = SGetGraphic())
        g->PreloadResource(ImageName.c_str(), 6);
}

void SMovieImageRole::Show(int32_t flag)
{
    // Shown is stored even when no picture is held, because Apply reads it to choose between the
    // key frame's alpha and 0.
    Shown = flag;
    IGraphic* g = ImageScene();
    if (g == nullptr)
        return;
    // Hiding sets alpha 0 at once. Showing restores full alpha only when CurrentVisible() is
    // non-zero; otherwise the picture stays transparent.
    if (flag == 0)
        g->SetImageAlpha(Image.m_nHandle, 0.0f);
    else if (CurrentVisible() != 0)
        g->SetImageAlpha(Image.m_nHandle, 1.0f);
}

void SMovieImageRole::Activate(int32_t flag)
{
    // Flag 0 releases the picture. Any other flag creates one only if none is held, so Apply's
    // repeated Activate(1) reuses a single handle.
    if (flag == 0)
        ReleaseImage();
    else if (Image.m_nHandle == -1)
        Image.Create(ImageName.c_str());
}

void SMovieImageRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next,
                            int32_t distance, int32_t prevKind)
{
    // With no key frame, neither the state nor the frame's commands are applied.
    if (key == nullptr)
        return;
    const SMovieKeyFrame& k = *key;
    Activate(1);
    if (IGraphic* g = ImageScene()) {
        const int32_t h = Image.m_nHandle;
        // The key frame's own state is set directly only after a movie_trans_null transition;
        // otherwise the picture keeps the state that the previous travel left it in.
        if (prevKind == MovieDefs::movie_trans_null) {
            g->SetImagePosition(h, k.Pos[0], k.Pos[1], k.Pos[2]);
            g->SetImageRotation(h, k.Rot[0]);
            // A role that is not shown gets alpha 0 instead of Rot[1]; with Shown 1 and Rot[1] 80,
            // the alpha is 0.8.
            Image.SetAlpha(Shown == 1 ? Percent(k.Rot[1]) : 0.0f);
            g->SetImageScale(h, Percent(k.Rot[2]), Percent(k.Rot[2]));
        }
        // Visible 0 overrides whatever alpha was set above.
        if (k.Visible == 0)
            g->SetImageAlpha(h, 0.0f);
        const bool travels = k.MoveKind == MovieDefs::movie_trans_normal || k.MoveKind == MovieDefs::movie_trans_accmove;
        if (next != nullptr && travels) {
            // The gap to the next key frame is converted from frames to ms, then the overlap is
            // added.
            const int32_t d = SMovieFramesToMs(distance) + kTravelOverlapMs;
            const SMovieKeyFrame& n = *next;
            // Each property is animated only when the next key frame changes it; the final
            // argument 1 selects accelerated movement.
            if (n.Pos[0] != k.Pos[0] || n.Pos[1] != k.Pos[1] || n.Pos[2] != k.Pos[2])
                Image.MoveTo(n.Pos[0], n.Pos[1], n.Pos[2], static_cast<uint32_t>(d),
                             k.MoveKind == MovieDefs::movie_trans_accmove ? 1 : 0);
            if (n.Rot[0] != k.Rot[0])
                g->RotateImageTo(h, n.Rot[0], d);
            if (n.Rot[1] != k.Rot[1]) {
                // A hidden role fades to nothing instead of the key frame's alpha.
                if (Shown == 1)
                    Image.FadeTo(Percent(n.Rot[1]), static_cast<uint32_t>(d));
                else
                    Image.SetAlpha(0.0f);
            }
            if (n.Rot[2] != k.Rot[2])
                Image.ScaleTo(Percent(n.Rot[2]), Percent(n.Rot[2]), static_cast<uint32_t>(d));
        }
    }
    // Commands recorded at this frame on both channels run after the key frame's state has been
    // set.
    RunCommandsAt(frame, {MovieDefs::image_script_alpha, MovieDefs::image_script_fullscreen});
}

void SMovieImageRole::Advance(int32_t frames)
{
    if (IGraphic* g = ImageScene())
        g->AdvanceImage(Image.m_nHandle, SMovieFramesToMs(frames));
}

void SMovieImageRole::RunScript(uint32_t frame)
{
    // A negative result ends the replay here, so the full-screen channel is not replayed either.
    const int32_t alpha = RunLatestBefore(MovieDefs::image_script_alpha, frame);
    if (alpha < 0)
        return;
    if (alpha == 0)
        if (IGraphic* g = ImageScene())
            g->SetImageAlpha(Image.m_nHandle, 1.0f);
    // A result of 0 from the full-screen channel turns full screen off.
    if (RunLatestBefore(MovieDefs::image_script_fullscreen, frame) == 0)
        if (IGraphic* g = ImageScene())
            g->SetImageFullScreen(Image.m_nHandle, 0);
}

void SMovieImageRole::ChgAlpha(int32_t alpha, int32_t ms)
{
    IGraphic* g = ImageScene();
    if (g == nullptr)
        return;
    // ChgAlpha(40, 0) sets 0.4 at once; ChgAlpha(40, 200) fades to 0.4 over 200 ms.
    if (ms != 0)
        g->FadeImageTo(Image.m_nHandle, Percent(alpha), ms);
    else
        g->SetImageAlpha(Image.m_nHandle, Percent(alpha));
}

void SMovieImageRole::FullScreen(int32_t flag)
{
    if (IGraphic* g = ImageScene())
        g->SetImageFullScreen(Image.m_nHandle, flag != 0 ? 1 : 0);
}
