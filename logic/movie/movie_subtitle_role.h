#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"

// The role "Subtitle" of every scene: its key frames' scripts set or clear
// the text the UI shows under the movie. Every application runs the key
// frame's script, seeks included, so the text always matches the frame.
class SMovieSubtitileRole : public SMovieRole {
public:
    explicit SMovieSubtitileRole(const std::string& name);
    ~SMovieSubtitileRole() override;

    // 0 clears the text.
    void Activate(int32_t flag) override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;

    // ---- the scripts' methods (CurMovieRole)
    // OnPlayerEvent.SceneSetText(text).
    void ResetContent(const char* text);
    // OnPlayerEvent.SceneClear.
    void ClearContent();
};
