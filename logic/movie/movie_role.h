#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "movie/movie_channels.h"
#include "movie/moviedef.h"

// The constants the movie scripts know as the table `Moviedef` (move
// kinds, channel numbers, references, camera kinds), under their script
// names; the header is generated from the same data as the scripts' table.
namespace MovieDefs = Moviedef;

// The role types (`SMovieRole::Type`).
inline constexpr int32_t kMovieRoleCamera = 0;
inline constexpr int32_t kMovieRoleEntity = 1;
inline constexpr int32_t kMovieRoleEffect = 2;
inline constexpr int32_t kMovieRoleScript = 3;
inline constexpr int32_t kMovieRoleAudio = 4;
inline constexpr int32_t kMovieRoleSubtitle = 5;
inline constexpr int32_t kMovieRoleDirector = 6;
inline constexpr int32_t kMovieRoleImage = 7;

// Movies run at 20 frames a second.
inline constexpr int32_t kMovieFramesPerSecond = 20;
// Milliseconds of `frames` movie frames.
inline constexpr int32_t SMovieFramesToMs(int64_t frames)
{
    const int64_t ms = frames * 1000 / kMovieFramesPerSecond;
    return ms > INT32_MAX ? INT32_MAX : (ms < INT32_MIN ? INT32_MIN : static_cast<int32_t>(ms));
}

// One key frame of a role's timeline; copied by value into the role.
struct SMovieKeyFrame {
    // Non-zero: the role's object is shown (images: also the alpha switch).
    int32_t Visible = 1;
    // World units (screen units for images).
    int32_t Pos[3] = {0, 0, 0};
    // Three angles, 65,536 to a turn; images use them as rotation, alpha, scale.
    int32_t Rot[3] = {0, 0, 0};
    // Lua text run when the key frame is added (records channel commands)
    // or, for some roles, when it is applied.
    std::string Script;
    // How the role travels to the next key frame (MovieDefs::movie_trans_*).
    int32_t MoveKind = MovieDefs::movie_trans_null;
    // Camera track or path name; the run flag of a walk.
    std::string Param1;
    // Walk speed.
    std::string Param2;
};

using SMovieKeyFrameMap = std::map<uint32_t, SMovieKeyFrame>;

// A role of a movie: its own timeline of key frames and its own current
// frame. The scene manager owns the roles, moves them together by `Step`,
// `Goto` and `JumpToKeyFrame` and destroys them with the scene. The
// virtual operations keep the order the role classes were laid out in.
class SMovieRole {
public:
    SMovieRole(const std::string& name, int32_t type);
    virtual ~SMovieRole();
    SMovieRole(const SMovieRole&) = delete;
    SMovieRole& operator=(const SMovieRole&) = delete;

    // A named parameter for the editor; 1 when the role knows it.
    virtual int32_t SetParam(const std::string& key, const std::string& value);
    // Loads ahead what the role's key frames will need.
    virtual void Preload();
    // Stores a copy at `frame`, replacing one already there; 1.
    virtual int32_t AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key);
    // 0 when no key frame lies on `frame`, else removes it and answers 1.
    virtual int32_t RemoveKeyFrame(uint32_t frame);
    virtual void Show(int32_t flag);
    virtual void Select(int32_t flag);
    // Creates (1) or releases (0) the role's object in the role classes.
    virtual void Activate(int32_t flag);
    virtual void InitKeyFrame(SMovieKeyFrame* key);
    // One frame forward; applies the key frame that lies on the new frame.
    virtual void Step();
    // Applies `key` at `frame`. `next` is the following key frame (null at
    // the end) `distance` frames away (0 without one); `prevKind` is the
    // previous key frame's move kind while stepping, 0 on seeks and jumps
    // (0 makes the role place its object at once).
    virtual void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
                       int32_t prevKind);
    // Moves the role's object `frames` frames on from the applied key frame.
    virtual void Advance(int32_t frames);
    virtual int32_t EditInput(SMovieKeyFrame* key, int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t flags);
    // Re-establishes the state a seek to `frame` must show (state channels,
    // camera focus, ...).
    virtual void RunScript(uint32_t frame);
    // The key frame lying exactly on `Frame`, or null.
    virtual const SMovieKeyFrame* CurrentKeyFrame() const;

    // Seek: moves to `frame` and rebuilds the state there.
    void Goto(int32_t frame);
    // Moves to `frame`, applying only a key frame that lies exactly on it.
    void JumpToKeyFrame(int32_t frame);
    // The key frame with the largest frame <= `frame`, or null (its frame
    // in *at when given).
    const SMovieKeyFrame* LatestKeyFrame(int32_t frame, uint32_t* at = nullptr) const;
    // `Visible` of the latest key frame at `Frame`; 0 without one.
    int32_t CurrentVisible() const;

    SMovieKeyFrameMap KeyFrames;
    int32_t Frame = -1;
    int32_t Selected = 0;
    int32_t Shown = 1;
    int32_t Type = 0;
    std::string Name;

protected:
    // Applies the key frame at `at` (an iterator of KeyFrames) with its
    // follower and the given previous move kind.
    void ApplyAt(SMovieKeyFrameMap::const_iterator at, int32_t prevKind);
    // False once the role is destroyed. A role's scripts may destroy the
    // scene, and the role with it; an operation that runs scripts keeps a
    // copy and looks at it before it touches the role again.
    std::shared_ptr<const bool> AliveFlag() const { return m_alive; }
    // True while `Goto` applies the latest key frame of a seek.
    bool Seeking() const { return m_seeking; }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_seeking = false;
};
