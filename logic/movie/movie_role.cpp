/*
 * Keeps a movie role's key frames in a map ordered by frame number, together with its current
 * Frame, which starts at -1. Step advances one frame and applies only a key frame lying exactly
 * there, passing the previous key's move kind. Goto seeks: it runs RunScript, applies the latest
 * key frame at or before the target with kind 0, then advances over the remaining frames.
 * JumpToKeyFrame applies only an exact match. ApplyAt hands Apply copies of a key and its
 * follower, plus the distance between them. The alive flag, cleared by the destructor, lets Goto
 * stop once scripts destroy the role.
 */
#include "movie/movie_role.h"

#include <iterator>

SMovieRole::SMovieRole(const std::string& name, int32_t type) : Type(type), Name(name) {}

SMovieRole::~SMovieRole()
{
    *m_alive = false;
    SMovieForgetRoleScriptObject(this);
}

int32_t SMovieRole::SetParam(const std::string& key, const std::string& value)
{
    (void)key, (void)value;
    return 0;
}

void SMovieRole::Preload() {}

int32_t SMovieRole::AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key)
{
    KeyFrames[frame] = key;
    return 1;
}

int32_t SMovieRole::RemoveKeyFrame(uint32_t frame) { return KeyFrames.erase(frame) != 0 ? 1 : 0; }

void SMovieRole::Show(int32_t flag) { Shown = flag; }

void SMovieRole::Select(int32_t flag) { Selected = flag; }

void SMovieRole::Activate(int32_t flag) { (void)flag; }

void SMovieRole::InitKeyFrame(SMovieKeyFrame* key)
{
    if (key != nullptr)
        *key = SMovieKeyFrame{};
}

void SMovieRole::Step()
{
    // Because Frame starts at -1, the first Step reaches frame 0. A negative frame skips the
    // lookup, since casting it to uint32_t would wrap to a huge key.
    ++Frame;
    if (Frame < 0)
        return;
    auto it = KeyFrames.find(static_cast<uint32_t>(Frame));
    if (it == KeyFrames.end())
        return;
    // The previous key frame's move kind tells the role whether its object
    // is already travelling here.
    const int32_t prevKind = it == KeyFrames.begin() ? 0 : std::prev(it)->second.MoveKind;
    ApplyAt(it, prevKind);
}

void SMovieRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
                       int32_t prevKind)
{
    (void)frame, (void)key, (void)next, (void)distance, (void)prevKind;
}

void SMovieRole::Advance(int32_t frames) { (void)frames; }

int32_t SMovieRole::EditInput(SMovieKeyFrame* key, int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t flags)
{
    (void)key, (void)kind, (void)a, (void)b, (void)c, (void)d, (void)flags;
    return 0;
}

void SMovieRole::RunScript(uint32_t frame) { (void)frame; }

const SMovieKeyFrame* SMovieRole::CurrentKeyFrame() const
{
    if (Frame < 0)
        return nullptr;
    auto it = KeyFrames.find(static_cast<uint32_t>(Frame));
    return it == KeyFrames.end() ? nullptr : &it->second;
}

void SMovieRole::ApplyAt(SMovieKeyFrameMap::const_iterator at, int32_t prevKind)
{
    auto next = std::next(at);
    const SMovieKeyFrame* nextKey = next == KeyFrames.end() ? nullptr : &next->second;
    // For example, with key frames at 10 and 25, applying 10 gives a distance of 15.
    const int32_t distance = nextKey == nullptr ? 0 : static_cast<int32_t>(next->first - at->first);
    // A copy: the role's own scripts may change its key frames while it applies one.
    const uint32_t frame = at->first;
    const SMovieKeyFrame key = at->second;
    const SMovieKeyFrame nextCopy = nextKey != nullptr ? *nextKey : SMovieKeyFrame{};
    Apply(frame, &key, nextKey != nullptr ? &nextCopy : nullptr, distance, prevKind);
}

void SMovieRole::Goto(int32_t frame)
{
    Frame = frame;
    uint32_t at = 0;
    // When no key frame lies at or before the target, or the target is negative, the role releases
    // its object instead of applying anything.
    if (LatestKeyFrame(frame, &at) == nullptr) {
        Activate(0);
        return;
    }
    // This copy is taken before any script runs, so the flag can still be read if the role is
    // destroyed.
    const std::shared_ptr<const bool> alive = AliveFlag();
    RunScript(at);
    // RunScript runs role scripts: they may have destroyed the role or
    // changed its key frames; look again.
    if (!*alive)
        return;
    auto it = KeyFrames.find(at);
    if (it == KeyFrames.end())
        return;
    const bool wasSeeking = m_seeking;
    // The previous value is restored only when the role survives, because after destruction the
    // member must not be written.
    m_seeking = true;
    ApplyAt(it, 0);
    // The key frame's commands may have ended the role.
    if (!*alive)
        return;
    m_seeking = wasSeeking;
    // For example, Goto(30) with the latest key at 20 applies that key, then calls Advance(10); a
    // seek landing exactly on a key advances nothing.
    if (frame > static_cast<int64_t>(at))
        Advance(static_cast<int32_t>(frame - static_cast<int64_t>(at)));
}

void SMovieRole::JumpToKeyFrame(int32_t frame)
{
    Frame = frame;
    // Frame is set even for a negative target, but nothing is applied.
    if (frame < 0)
        return;
    auto it = KeyFrames.find(static_cast<uint32_t>(frame));
    if (it != KeyFrames.end())
        ApplyAt(it, 0);
}

const SMovieKeyFrame* SMovieRole::LatestKeyFrame(int32_t frame, uint32_t* at) const
{
    if (frame < 0)
        return nullptr;
    // upper_bound finds the first key past the frame, and stepping back one gives the largest key
    // not past it. For example, with keys 0, 10 and 20, frame 15 yields key 10.
    auto it = KeyFrames.upper_bound(static_cast<uint32_t>(frame));
    if (it == KeyFrames.begin())
        return nullptr;
    --it;
    if (at != nullptr)
        *at = it->first;
    return &it->second;
}

int32_t SMovieRole::CurrentVisible() const
{
    // Visibility carries over from the last key frame until the next one, because this uses the
    // latest key rather than an exact match.
    const SMovieKeyFrame* key = LatestKeyFrame(Frame);
    return key != nullptr ? key->Visible : 0;
}
