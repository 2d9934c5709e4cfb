#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"
#include "movie/movie_script_role.h"
#include "world/represent/represent_unit.h"

// A role that shows one picture on the screen over the movie. Its key
// frames read Pos as the screen position, Rot[0] as the rotation, Rot[1] as
// the alpha in percent and Rot[2] as the scale in percent; Visible 0 forces
// alpha 0. Like the script role it records commands on 2 channels (alpha,
// full screen) that its key frames run, and a seek re-runs the latest of
// each. The scripts know the class as SImageRole.
class SMovieImageRole : public SMovieChannelRole {
public:
    SMovieImageRole(const std::string& name, const std::string& imageName);
    ~SMovieImageRole() override;

    // "ImageName": another picture, re-applied at the current frame.
    int32_t SetParam(const std::string& key, const std::string& value) override;
    void Preload() override;
    void Show(int32_t flag) override;
    void Activate(int32_t flag) override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;
    void Advance(int32_t frames) override;
    void RunScript(uint32_t frame) override;

    // ---- the scripts' methods (CurMovieRole)
    // alpha in percent; at once when ms is 0, else faded over ms.
    void ChgAlpha(int32_t alpha, int32_t ms);
    void FullScreen(int32_t flag);
    // ExcScript takes channels 0 and 1.

    std::string ImageName;
    SImageUnit Image;

private:
    // The graphics object while the role holds an image; null otherwise.
    IGraphic* ImageScene() const;
    void ReleaseImage();
};

// The scripts' name of the class.
using SImageRole = SMovieImageRole;
