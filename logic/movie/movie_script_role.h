#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "movie/movie_channels.h"
#include "movie/movie_role.h"

// Tells whether the role that owns it still exists. A command a role runs
// may destroy the whole scene, the running role included (a script that
// stops the movie), so a role that runs several commands in a row looks
// before each next one and before touching itself again.
class SMovieRoleLife {
public:
    class Watch {
    public:
        explicit Watch(const SMovieRoleLife& life) : m_life(life.m_token) {}
        bool Alive() const { return !m_life.expired(); }

    private:
        std::weak_ptr<const char> m_life;
    };

private:
    std::shared_ptr<const char> m_token = std::make_shared<const char>('\0');
};

// A role whose key frames' scripts record commands on a fixed set of
// channels (ExcScript) instead of acting at once: the script and image
// roles. Adding a key frame runs its script once, with the role as
// CurMovieRole and RecordFrame at the key frame, after dropping what that
// frame had recorded before.
class SMovieChannelRole : public SMovieRole {
public:
    // `typeName`: the role's user type for the scripts.
    SMovieChannelRole(const std::string& name, int32_t type, int32_t channels, const char* typeName);
    ~SMovieChannelRole() override;

    int32_t AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key) override;
    int32_t RemoveKeyFrame(uint32_t frame) override;

    // Records `text` on a channel at RecordFrame; ignored outside the
    // channels or while no key frame is being added.
    void ExcScript(int32_t channel, const char* text);

    int32_t RecordFrame = -1;
    SMovieChannels Channels;

protected:
    // Runs, in the order given, the commands recorded exactly at `frame`;
    // false when a command ended the role (nothing of it may be touched).
    bool RunCommandsAt(uint32_t frame, std::initializer_list<int32_t> channels);
    // Runs the latest command of the channel before `frame`: 1 when one
    // ran, 0 when there was none, -1 when it ended the role.
    int32_t RunLatestBefore(int32_t channel, uint32_t frame);
    // Runs one text with the role as CurMovieRole.
    void RunAsCurrent(const std::string& text);

    SMovieRoleLife m_life;

private:
    const char* m_typeName;
};

// A role without an object of its own whose key frames drive the scene: fog
// and scene effects, fades, blur, screen shakes, scene switches, the time
// scale. Its key frames record commands on 7 channels; applying a key frame
// runs the commands recorded at its frame. After a seek the fog and
// scene-effect channels re-run their latest command, as those are states
// that the frames before the seek would have left. The role "GlobalScript"
// of every scene is one.
class SMovieScriptRole : public SMovieChannelRole {
public:
    explicit SMovieScriptRole(const std::string& name);
    ~SMovieScriptRole() override;

    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;
    void RunScript(uint32_t frame) override;

    // ---- the scripts' methods (CurMovieRole; ExcScript takes channels 0 to 6)
    void EnableFog(int32_t on);
    // The scheduler's time scale becomes n / 1000 (0 leaves it).
    void ChgSceneTimeScale(int32_t n);
    void EnableSceneEF(int32_t on);
    // The movie holds its frames until the player gives input.
    void WaitInput();
    void Fadin(int32_t ms);
    void Fadout(int32_t ms);
    void Blur(int32_t on);
    static void HoldScene(const char* sceneName);
    static void SwitchScene(const char* sceneName);
    void ShakeScreen(int32_t a = 600, int32_t b = 1000, int32_t c = 1000, int32_t d = 1000, int32_t e = 1000,
                     int32_t f = 1800, int32_t g = 1800, int32_t h = 1800, int32_t i = 10, int32_t j = 10,
                     int32_t k = 10, uint32_t l = 1, uint32_t m = 0);
    // OnPlayerEvent.PlayUIEffect(name, a / 1000, b / 1000, c).
    void PlayUiEF(const char* name, int32_t a, int32_t b, uint32_t c);
    // Shows (flag != 0) or hides the NPCs of the current map.
    void ShowHidePlayerUnRlNpc(int32_t flag);
    // Shows the login account when UIHelper.WhetherFirstPlays answers n.
    void ChkShowAccount(int32_t n);
    // OnRepresentEvent.OnHitCnt(n, the hit counter's clear time).
    void Hit(int32_t n);
};
