/*
 * Drives the scene's subtitle. Activate(0) clears the text, and Apply runs the latest key frame's
 * script with the role as CurMovieRole. The script's methods raise OnPlayerEvent events that set
 * or clear the UI text.
 */
#include "movie/movie_subtitle_role.h"

#include "core/lua_event.h"

SMovieSubtitileRole::SMovieSubtitileRole(const std::string& name) : SMovieRole(name, kMovieRoleSubtitle) {}

SMovieSubtitileRole::~SMovieSubtitileRole() = default;

void SMovieSubtitileRole::Activate(int32_t flag)
{
    if (flag == 0)
        ClearContent();
}

void SMovieSubtitileRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next,
                                int32_t distance, int32_t prevKind)
{
    (void)frame, (void)next, (void)distance, (void)prevKind;
    // Seeks run it too: the text shown is the one of the latest key frame.
    if (key != nullptr)
        SMovieRunRoleScript("CurMovieRole", this, "SMovieSubtitileRole", key->Script);
}

void SMovieSubtitileRole::ResetContent(const char* text)
{
    // A null text is sent as the empty string.
    SRaiseLuaEvent("OnPlayerEvent", "SceneSetText", {text != nullptr ? text : ""});
}

void SMovieSubtitileRole::ClearContent() { SRaiseLuaEvent("OnPlayerEvent", "SceneClear"); }
