#include "movie/movie_effect_role.h"

#include "core/client_interface.h"

namespace {

// The creation record of every movie effect: no node, no offset or
// angles, full scale and intensity, the three library flags set.
SEffectAttachInfo MovieEffectInfo()
{
    SEffectAttachInfo info;
    info.node = -1;
    info.scalePercent = 100;
    info.intensity = 1.0f;
    info.valueC = 0;
    info.flagD = 1;
    info.flagE = 1;
    info.flagF = 1;
    return info;
}

bool SamePos(const SMovieKeyFrame& a, const SMovieKeyFrame& b)
{
    return a.Pos[0] == b.Pos[0] && a.Pos[1] == b.Pos[1] && a.Pos[2] == b.Pos[2];
}

bool SameRot(const SMovieKeyFrame& a, const SMovieKeyFrame& b)
{
    return a.Rot[0] == b.Rot[0] && a.Rot[1] == b.Rot[1] && a.Rot[2] == b.Rot[2];
}

// The smoothing of a step onto a key frame the effect already travels to.
constexpr uint32_t kArriveMoveMs = 136;
constexpr uint32_t kArriveTurnMs = 200;
// A straight travel lasts one frame longer than its segment, so that the
// next segment's travel takes over before this one stops.
constexpr int32_t kTravelOverlapMs = 50;

} // namespace

SMovieEffectRole::SMovieEffectRole(const std::string& name, const std::string& effectName)
    : SMovieRole(name, kMovieRoleEffect), EffectName(effectName)
{
}

SMovieEffectRole::~SMovieEffectRole() { Effect.Release(); }

int32_t SMovieEffectRole::SetParam(const std::string& key, const std::string& value)
{
    if (key != "Effectname")
        return 0;
    EffectName = value;
    Goto(Frame);
    return 1;
}

void SMovieEffectRole::Preload()
{
    if (IGraphic* g = SGetGraphic())
        g->PreloadResource(EffectName.c_str(), 3);
}

void SMovieEffectRole::EnsureEffect(int32_t x, int32_t y, int32_t z)
{
    if (Effect.m_nHandle != -1)
        return;
    const SEffectAttachInfo info = MovieEffectInfo();
    Effect.Create(EffectName.c_str(), x, y, z, &info);
}

void SMovieEffectRole::HideNow()
{
    if (Effect.m_nHandle == -1)
        return;
    Effect.m_bVisible = 0;
    if (IGraphic* g = SGetGraphic()) {
        g->SetVisible(Effect.m_nHandle, 0, 0);
        g->SetVisibleNow(Effect.m_nHandle, 0);
    }
}

void SMovieEffectRole::Show(int32_t flag)
{
    Shown = flag;
    if (flag == 0) {
        HideNow();
        return;
    }
    if (CurrentVisible() == 0 || Effect.m_nHandle == -1)
        return;
    Effect.m_bVisible = 1;
    if (IGraphic* g = SGetGraphic()) {
        g->SetVisible(Effect.m_nHandle, 1, 0);
        g->SetVisibleNow(Effect.m_nHandle, 1);
    }
}

void SMovieEffectRole::Activate(int32_t flag)
{
    if (flag == 0)
        Effect.Release();
    else
        EnsureEffect(0, 0, 0);
}

void SMovieEffectRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next,
                             int32_t distance, int32_t prevKind)
{
    (void)frame;
    if (key == nullptr)
        return;
    const SMovieKeyFrame& k = *key;
    EnsureEffect(k.Pos[0], k.Pos[1], k.Pos[2]);

    if (prevKind != MovieDefs::movie_trans_null) {
        // Already on its way here: only smooth the arrival, never jump back.
        Effect.MoveTo(k.Pos[0], k.Pos[1], k.Pos[2], kArriveMoveMs, 0);
        Effect.RotateTo(k.Rot[2], k.Rot[1], k.Rot[0], kArriveTurnMs);
    } else {
        Effect.SetPosition(k.Pos[0], k.Pos[1], k.Pos[2], 0);
        Effect.SetRotation(k.Rot[2], k.Rot[1], k.Rot[0]);
    }

    if (Shown == 1)
        Effect.SetVisible(k.Visible, 0);
    else
        HideNow();

    if (next == nullptr)
        return;
    const int32_t segmentMs = SMovieFramesToMs(distance);
    if (k.MoveKind == MovieDefs::movie_trans_normal) {
        const uint32_t d = static_cast<uint32_t>(segmentMs + kTravelOverlapMs);
        if (!SamePos(k, *next))
            Effect.MoveTo(next->Pos[0], next->Pos[1], next->Pos[2], d, 0);
        if (!SameRot(k, *next))
            Effect.RotateTo(next->Rot[2], next->Rot[1], next->Rot[0], d);
    } else if (k.MoveKind == MovieDefs::movie_trans_curve) {
        Effect.MoveAlongPath(static_cast<uint32_t>(segmentMs), k.Param1.c_str());
    }
}

void SMovieEffectRole::Advance(int32_t frames)
{
    if (Effect.m_nHandle == -1)
        return;
    if (IGraphic* g = SGetGraphic())
        g->AdvanceTime(Effect.m_nHandle, SMovieFramesToMs(frames));
}

void SMovieEffectRole::RunScript(uint32_t frame)
{
    // A fresh effect (Create lets go of the old one), wound forward to
    // where it would stand had it played since the role's first key frame.
    const SEffectAttachInfo info = MovieEffectInfo();
    Effect.Create(EffectName.c_str(), 0, 0, 0, &info);
    if (KeyFrames.empty() || Effect.m_nHandle == -1)
        return;
    const uint32_t first = KeyFrames.begin()->first;
    if (frame == first)
        return;
    if (IGraphic* g = SGetGraphic())
        g->AdvanceTime(Effect.m_nHandle, SMovieFramesToMs(static_cast<int64_t>(frame) - first));
}
