// Starting, stepping and ending a movie, and the world's switch into and
// out of movie mode.
#include <cstdio>
#include <string>
#include <vector>

#include "config/map_tables.h"
#include "config/player_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "login/login_env.h"
#include "map/map.h"
#include "map/map_set.h"
#include "map/map_set_tables.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_role.h"
#include "movie/movie_scene_mgr.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "platform/graphics/graphic.h"
#include "script/script_env.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/scene/scene_env.h"

namespace {

// The movie that reports its progress at frame 10 never does for this one.
constexpr int32_t kSilentProcessMovie = 17;
// Outside the world, Tick raises OnMovieProcess when CurFrame equals this value.
constexpr int32_t kProcessFrame = 10;
// A movie that always plays in the world, stopped earlier than this many
// frames before its end, first jumps to its last frame.
constexpr int32_t kSkipToEndFrames = 10;
// The server hears the stop request when this many frames are left.
constexpr int32_t kStopRequestLead = 3;
// Length of both scene fade events; SWaitAndPump waits this long after raising each one.
constexpr int32_t kFadeMs = 10;
// Time the camera takes to return to the player's NPC after an in-world movie, unless the
// quick-return flag is set.
constexpr int32_t kCameraReturnMs = 1500;
// Camera mode set when a movie starts; it is blended in over kCameraModeBlendMs.
constexpr int32_t kCameraModeFree = 2;
constexpr int32_t kCameraModeBlendMs = 500;
// Entry played when a new character's intro movie ends.
constexpr int32_t kIntroAudioEntry = 8;
// Load flag passed to BeginGLoad only when the movie is not in the world.
constexpr uint32_t kLoadFlagsLoadingScreen = 8;

// Lua text is dropped when no script environment exists.
void RunLua(const char* text)
{
    if (IScriptEnv* env = SGetScriptEnv())
        env->DoString(text);
}

void RunLuaFormat(const char* format, int32_t movieId)
{
    // snprintf truncates any text longer than the buffer instead of writing past it.
    char text[96];
    std::snprintf(text, sizeof text, format, movieId);
    RunLua(text);
}

// Play, LoadScene and RestoreWorld test Origin with this. Only an all-zero origin loads a scene
// and toggles the NPC set's movie hide flag.
bool IsZero(const int32_t v[3]) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// Applied when a movie seeks, ends play or restores the world.
void SetTimeScaleOne()
{
    if (SClientCore* core = SGetClientCore())
        core->GetScheduler().SetTimeScale(1.0f);
}

// BeginPlay and RestoreWorld pass 0; EndPlay passes 1 for a movie outside the world that is not
// chained and keeps no sound.
void SetMovieSound(int32_t off)
{
    if (IAudio* audio = SGetAudio())
        audio->SetMovieSoundSwitch(off);
}

void ResetMovieAudio()
{
    if (IAudio* audio = SGetAudio())
        audio->ResetMovieAudio();
}

}  // namespace

// ---------------------------------------------------------------- start

int32_t SMovieSceneMgr::Play(int32_t movieId, int32_t inWorld, const SPoint3& origin, int32_t rotA, int32_t rotB,
                             int32_t rotC, int32_t edgeFlag, int32_t edgeVisible, int32_t ignored,
                             int32_t returnCamera, int32_t quickCameraReturn, int32_t backgroundMode,
                             int32_t noEvents, int32_t fadeIn)
{
    // Packs the positional arguments so that both overloads take the same path.
    SMoviePlayArgs args;
    args.inWorld = inWorld;
    args.origin = origin;
    args.rotA = rotA;
    args.rotB = rotB;
    args.rotC = rotC;
    args.edgeFlag = edgeFlag;
    args.edgeVisible = edgeVisible;
    args.ignored = ignored;
    args.returnCamera = returnCamera;
    args.quickCameraReturn = quickCameraReturn;
    args.backgroundMode = backgroundMode;
    args.noEvents = noEvents;
    args.fadeIn = fadeIn;
    return Play(movieId, args);
}

int32_t SMovieSceneMgr::Play(int32_t movieId, const SMoviePlayArgs& args)
{
    // Movie 0 returns 0 without touching any state.
    if (movieId == 0)
        return 0;
    // Keys held when the movie starts are cleared.
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr()) {
        ctrl->keyMask = 0;
        ctrl->forwardHoldStart = 0;
    }
    // The id may be swapped for the local NPC's profession-specific movie before anything else
    // reads it.
    if (SNpc* me = SGetMyNpc())
        movieId = GetProfMovie(movieId, me->m_nProfession);

    // If a foreground movie is still running, this start marks a chain. While Chained is 1, the
    // Stop below skips the chain-guarded steps: the stop request, the end events and reloading the
    // map scene. ChainedMovieId lets ChainKeepsSound check the new movie's sound flag.
    if (MovieId != 0 && BackgroundMode == 0) {
        Chained = 1;
        ChainedMovieId = movieId;
    } else {
        Chained = 0;
        ChainedMovieId = 0;
    }
    const int32_t cfgFlag = GetMovieCfgFlag(movieId);

    // Fades in for movies outside the world, and for world movies whose config asks for a fade.
    bool fadedIn = false;
    if (args.fadeIn != 0 && (args.inWorld == 0 || (cfgFlag & kMovieCfgWorldFadeIn) != 0)) {
        SceneStartFadeIn();
        fadedIn = true;
    }
    // Stop runs before any new field is written, so it ends the old movie with the old MovieId and
    // InWorld.
    Stop();

    // The config's in-world flag overrides the argument.
    InWorld = (cfgFlag & kMovieCfgInWorld) != 0 ? 1 : args.inWorld;
    Origin[0] = args.origin.x;
    Origin[1] = args.origin.y;
    Origin[2] = args.origin.z;
    OriginRot[0] = args.rotA;
    OriginRot[1] = args.rotB;
    OriginRot[2] = args.rotC;
    BackgroundMode = args.backgroundMode;
    ReturnCamera = args.returnCamera;
    GotoFrame = -1;
    GotoExact = 0;
    QueuedMovieId = 0;
    MovieId = movieId;

    // Config flags have the final say. With edgeVisible 1 and kMovieCfgHideEdge set, the visible
    // bit ends up cleared; kMovieCfgEdge sets the edge bit even when edgeFlag is 0.
    int32_t flags = 0;
    if (args.edgeFlag != 0)
        flags |= kMoviePlayEdge;
    if (args.edgeVisible != 0)
        flags |= kMoviePlayEdgeVisible;
    if (args.quickCameraReturn != 0)
        flags |= kMoviePlayQuickReturn;
    if (args.noEvents != 0)
        flags |= kMoviePlayNoEvents;
    if (fadedIn)
        flags |= kMoviePlayFadedIn;
    if ((cfgFlag & kMovieCfgNoProcess) == 0)
        flags |= kMoviePlayProcess;
    if ((cfgFlag & kMovieCfgEdge) != 0)
        flags |= kMoviePlayEdge;
    if ((cfgFlag & kMovieCfgHideEdge) != 0)
        flags &= ~kMoviePlayEdgeVisible;
    PlayFlags = flags;

    // OnMovieStart reads PlayFlags and InWorld, so both are set first.
    OnMovieStart();
    SCameraRecord& camera = SGetSceneCamera();
    camera.mode = kCameraModeFree;
    camera.handle = -1;
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetCameraMode(kCameraModeFree, kCameraModeBlendMs, 0, 0, 0);
    // RestoreWorld undoes this with SetMovieHide(1) for the same zero origin.
    if (IsZero(Origin)) {
        if (SNpcSet* npcs = SGetNpcSet())
            npcs->SetMovieHide(0);
    }
    StopWorldMusic();

    // The movie's Lua loader runs before the scene loads. LoadScene runs only for movies outside
    // the world or after a fade-in.
    RunLuaFormat("MovieEnv:Load%d()", MovieId);
    if (InWorld == 0 || fadedIn)
        LoadScene();

    // Frame 0 is applied to every role before the graphics side is told the frames are ready.
    SeekFrame(0);
    if (IGraphic* graphic = SGetGraphic())
        graphic->OnMovieFramesReady();
    int32_t restarted = 0;
    if (SClientCore* core = SGetClientCore())
        restarted = static_cast<int32_t>(core->GetScheduler().RestartMovieTick());
    // The chain markers matter only during the Stop and loading above, so they are cleared before
    // returning.
    Chained = 0;
    ChainedMovieId = 0;
    return restarted;
}

void SMovieSceneMgr::OnMovieStart()
{
    // StartMovie passes the edge and progress bits as 1 or 0.
    if ((PlayFlags & kMoviePlayNoEvents) == 0)
        SRaiseLuaEvent("OnPlayerEvent", "StartMovie",
                       {int32_t{(PlayFlags & kMoviePlayEdge) != 0 ? 1 : 0},
                        int32_t{(PlayFlags & kMoviePlayProcess) != 0 ? 1 : 0}});
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->ResetForMovie();
    // Outside the world, scene objects are hidden and graphics movie mode is turned on; OnMovieEnd
    // reverses both.
    if (InWorld == 0) {
        RunLua("HeadInfo.SetSceneObjsVisible( false )\n");
        if (IGraphic* graphic = SGetGraphic())
            graphic->SetMovieMode(1);
    }
    const int32_t edge = (PlayFlags & kMoviePlayEdgeVisible) != 0 ? 1 : 0;
    // A faded-in start adds a second argument 1 to MovieEdgeVisible.
    if ((PlayFlags & kMoviePlayFadedIn) != 0)
        SRaiseLuaEvent("OnPlayerEvent", "MovieEdgeVisible", {edge, uint32_t{1}});
    else
        SRaiseLuaEvent("OnPlayerEvent", "MovieEdgeVisible", {edge});
}

void SMovieSceneMgr::SceneStartFadeIn()
{
    // The event is raised first, then the call waits kFadeMs.
    SRaiseLuaEvent("OnPlayerEvent", "SceneStartFadeIn", {int32_t{kFadeMs}});
    SWaitAndPump(kFadeMs);
}

void SMovieSceneMgr::SceneStartFadeOut()
{
    SRaiseLuaEvent("OnPlayerEvent", "SceneStartFadeOut", {int32_t{kFadeMs}});
    SWaitAndPump(kFadeMs);
}

bool SMovieSceneMgr::ChainKeepsSound() const
{
    // The next movie in a chain keeps sound only if its own config says so.
    return ChainedMovieId != 0 && (GetMovieCfgFlag(ChainedMovieId) & kMovieCfgKeepSound) != 0;
}

bool SMovieSceneMgr::KeepsSound() const { return InWorld == 1 || ChainKeepsSound(); }

void SMovieSceneMgr::StopWorldMusic()
{
    // World music is stopped only for a foreground movie outside the world that keeps no sound.
    if (InWorld != 0 || BackgroundMode != 0 || KeepsSound())
        return;
    ResetMovieAudio();
    SPlayBackgroundMusic("", 1, 1);
    SSwitchSceneMusicMode(0);
}

void SMovieSceneMgr::LoadScene()
{
    // Nothing is loaded without a script environment or with a non-zero origin.
    if (SGetScriptEnv() == nullptr || !IsZero(Origin))
        return;
    // The scene name comes from column 2 of the map-set row for SceneMapId.
    const SCfgRow row = mapsettables::TemplateRow(SceneMapId);
    if (row.row == nullptr)
        return;
    const std::string scene = SCfgRow::GetStr(2, row);
    IGraphic* graphic = SGetGraphic();
    SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();

    // In background mode, scene updates are paused while the scene changes. The director and
    // camera are put on frame 0 before updates resume, then the Pre hook runs.
    if (BackgroundMode == 1) {
        if (graphic != nullptr)
            graphic->EnableSceneUpdate(0);
        if (ctrl != nullptr)
            ctrl->BeginGLoad(scene, int32_t{0}, 0u);
        RunLuaFormat("MovieEnv:Load%dPreDo()", MovieId);
        if (ctrl != nullptr) {
            ctrl->EndGLoad(1, 0);
            ctrl->ChangeScene(scene, 0, 1, 0);
        }
        if (graphic != nullptr)
            graphic->OnMovieSceneChanged();
        if (SMovieRole* director = FindRole(kMovieDirectorName))
            director->Goto(0);
        if (CurCamera != nullptr)
            CurCamera->Goto(0);
        if (graphic != nullptr)
            graphic->EnableSceneUpdate(1);
        RunLuaFormat("MovieEnv:Load%dPre()", MovieId);
        // Graphics hears of the loaded background movie only in login start mode.
        if (graphic != nullptr && SGetLoginStartMode() != 0)
            graphic->OnBackgroundMovieLoaded();
        return;
    }

    // Scene updates are paused around the preload and scene change only for in-world movies.
    if (InWorld == 1 && graphic != nullptr)
        graphic->EnableSceneUpdate(0);
    if (ctrl != nullptr)
        ctrl->BeginGLoad(scene, 1, InWorld == 1 ? 0u : kLoadFlagsLoadingScreen);
    // A role's preload may run scripts that change the roles.
    ForEachRoleByName([](SMovieRole& role) { role.Preload(); });
    // Builds the Lua method name, for example Load12Extra for movie 12.
    char name[48];
    std::snprintf(name, sizeof name, "Load%dExtra", MovieId);
    SRaiseLuaMethodEvent("MovieEnv", name);
    if (ctrl != nullptr) {
        ctrl->EndGLoad(1, 0);
        ctrl->ChangeScene(scene, 0, 1, 0);
    }
    // Called again after the scene change, with the same conditions as before.
    StopWorldMusic();
    if (InWorld == 1 && graphic != nullptr)
        graphic->EnableSceneUpdate(1);
}

void SMovieSceneMgr::BeginPlay(int32_t extraFlags)
{
    // Without a created scene, play never starts.
    if (SceneCreated == 0)
        return;
    if (IGraphic* graphic = SGetGraphic())
        graphic->ResetMoviePlayback();
    SetMovieSound(0);
    // Extra flags are OR'd in, so the flags set up by Play are kept.
    PlayFlags |= extraFlags;
    // PlayState 1 lets Tick step the movie; the loop counter starts from zero.
    PlayState = 1;
    LoopCount = 0;
}

// ---------------------------------------------------------------- end

void SMovieSceneMgr::EndPlay()
{
    // Does nothing when play is not running, so a second call is harmless.
    if (PlayState == 0)
        return;
    if (InWorld == 0) {
        if (IGraphic* graphic = SGetGraphic())
            graphic->StopMoviePlayback();
        // The movie sound switch is set only for the last movie of a chain that keeps no sound.
        if (Chained != 1 && !KeepsSound())
            SetMovieSound(1);
    }
    SetTimeScaleOne();
    PlayState = 0;
}

void SMovieSceneMgr::Stop()
{
    if (SceneCreated == 0)
        return;
    const int32_t flags = GetMovieCfgFlag(MovieId);
    // With 200 frames, an in-world config movie stopped at frame 150 has 50 frames left, which is
    // more than 10. It gets the fade flag and is sought to frame 199 before the scene is
    // destroyed.
    const bool skipToEnd = (flags & kMovieCfgInWorld) != 0 && TotalFrames - CurFrame > kSkipToEndFrames;
    if (skipToEnd)
        PlayFlags |= kMoviePlayFadedIn;
    // In-world movies that are not skipped end without a fade or a seek.
    if (InWorld != 1 || skipToEnd) {
        if ((PlayFlags & kMoviePlayFadedIn) != 0)
            SceneStartFadeIn();
        if (skipToEnd)
            SeekFrame(TotalFrames - 1);
    }
    // RestoreWorld and OnMovieEnd still read MovieId, InWorld and PlayFlags, so these are cleared
    // only afterwards.
    DestroyScene();
    RestoreWorld();
    MovieId = 0;
    InWorld = 0;
    ReturnCamera = 0;
}

void SMovieSceneMgr::RestoreWorld()
{
    IGraphic* graphic = SGetGraphic();
    SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    if (graphic != nullptr) {
        graphic->StopCameraAction();
        graphic->ResetMoviePlayback();
        graphic->OnMovieFramesReady();
    }
    // The controller is told whether the movie was outside the world.
    if (ctrl != nullptr)
        ctrl->ResumeAfterMovie(InWorld == 0 ? 1 : 0);
    if (graphic != nullptr) {
        graphic->StopCameraAction();
        graphic->ResetCamera();
        graphic->LockCameraFocus(kCameraFocusRelease, nullptr, 0);
    }
    // Pairs with the SetMovieHide(0) in Play.
    if (IsZero(Origin)) {
        if (SNpcSet* npcs = SGetNpcSet())
            npcs->SetMovieHide(1);
    }
    if (InWorld == 0) {
        // World music and the sound switch come back unless the next chained movie keeps sound.
        if (!ChainKeepsSound()) {
            ResetMovieAudio();
            SPlayBackgroundMusic("", 1, 1);
            SSwitchSceneMusicMode(1);
            SetMovieSound(0);
        }
        // Only an unchained movie outside the world reloads the current map's scene, passing the
        // quick-return bit.
        if (Chained == 0) {
            SMapSet* maps = SGetMapSet();
            SMap* current = maps != nullptr ? maps->GetCurMap() : nullptr;
            if (current != nullptr && ctrl != nullptr) {
                const std::string scene = SceneNameOf(current->GetTemplateID());
                ctrl->BeginGLoad(scene, int32_t{0}, 0u);
                ctrl->EndGLoad(1, 0);
                ctrl->ChangeScene(scene, 1, 1, (PlayFlags & kMoviePlayQuickReturn) != 0 ? 1 : 0);
            }
            if (graphic != nullptr)
                graphic->EnableFog(1);
        }
    }
    // After an in-world movie the camera returns to the player's NPC: at once with quick return,
    // otherwise over 1500 ms.
    if (InWorld == 1) {
        if (SNpc* me = SGetMyNpc()) {
            const bool quick = (PlayFlags & kMoviePlayQuickReturn) != 0;
            SSetCameraTarget(ShownUnitOf(me), PlayFlags & kMoviePlayQuickReturn, &SGetSceneCamera(),
                             quick ? 0 : kCameraReturnMs, IsZero(Origin) ? 1 : 0);
        }
    }
    OnMovieEnd();
    if (graphic != nullptr)
        graphic->BlurOff();
    SetTimeScaleOne();
    // Cleared last, because OnMovieEnd reads it.
    PlayFlags = 0;
}

void SMovieSceneMgr::OnMovieEnd()
{
    SPlayer* me = SGetMe();
    // A chained stop sends no stop request, because the next movie is about to play.
    if (Chained == 0 && me != nullptr)
        me->ReqStopMovie();
    if (InWorld == 0) {
        if (Chained == 0) {
            // The first movie of a chain is checked. If an intro movie queued a follow-up,
            // FirstChainMovieId still holds the intro's id.
            const int32_t checked = FirstChainMovieId != 0 ? FirstChainMovieId : MovieId;
            if (me != nullptr && me->NewRoleFlag != 0 && checked != 0 && checked == IntroMovieOf(me->GetProf())) {
                if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr()) {
                    ctrl->PlayAudio(kIntroAudioEntry, 0, 0, 0);
                    ctrl->ScheduleIntroAudio();
                }
                SRaiseLuaEvent("OnPlayerEvent", "NewMovieEnd");
            }
            FirstChainMovieId = 0;
            RunLua("HeadInfo.SetSceneObjsVisible( true )\n");
        }
        if (IGraphic* graphic = SGetGraphic())
            graphic->SetMovieMode(0);
    }
    // An unchained end hides the edge and fades out; EndMovie is also raised unless events are
    // off.
    if (Chained == 0) {
        if ((PlayFlags & kMoviePlayNoEvents) == 0)
            SRaiseLuaEvent("OnPlayerEvent", "EndMovie", {uint32_t{0}, static_cast<uint32_t>(MovieId)});
        SRaiseLuaEvent("OnPlayerEvent", "MovieEdgeVisible", {uint32_t{0}});
        SceneStartFadeOut();
    }
    // Raises OnInstRwdEnd when this movie matches the player's configured instance movie.
    if (SPlayerCfgIntNamed(kPlayerCommonVar, "player_instance_movie") == MovieId)
        SRaiseLuaEvent("OnPlayerEvent", "OnInstRwdEnd");
}

// ---------------------------------------------------------------- frames

void SMovieSceneMgr::Tick()
{
    // A suspended movie, or one waiting for input, does not advance.
    if (PlayState != 1 || WaitInput != 0)
        return;
    // A queued movie starts on the next tick with a zero origin, edges visible and a fade-in.
    // Because MovieId is still set, Play marks a chain. FirstChainMovieId keeps the movie that
    // started the chain.
    if (QueuedMovieId != 0) {
        const int32_t previous = MovieId;
        Play(QueuedMovieId, InWorld, SPoint3{}, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1);
        BeginPlay(0);
        if (FirstChainMovieId == 0)
            FirstChainMovieId = previous;
        return;
    }
    // A pending goto uses up the whole tick; an exact goto jumps key frames, otherwise the frame
    // is sought.
    if (GotoFrame != -1) {
        if (IGraphic* graphic = SGetGraphic())
            graphic->OnMovieJump();
        const int32_t target = GotoFrame;
        CurFrame = target;
        if (GotoExact != 0)
            JumpToKeyFrames(target);
        else
            SeekFrame(target);
        GotoFrame = -1;
        GotoExact = 0;
        return;
    }
    if (InWorld == 0 && CurFrame == kProcessFrame && MovieId != kSilentProcessMovie)
        SRaiseLuaEvent("OnPlayerEvent", "OnMovieProcess",
                       {int32_t{(PlayFlags & kMoviePlayProcess) != 0 ? 1 : 0}});
    // With 100 frames, every tick from frame 97 on sends a stop request.
    const int32_t stopBound = TotalFrames > kStopRequestLead ? TotalFrames - kStopRequestLead : TotalFrames;
    if (CurFrame >= stopBound) {
        if (SPlayer* me = SGetMe())
            me->ReqStopMovie();
    }
    const int32_t next = CurFrame + 1;
    // At the last frame a looping movie counts a loop and seeks to 0; any other movie stops.
    if (next >= TotalFrames) {
        if ((PlayFlags & kMoviePlayLoop) != 0) {
            ++LoopCount;
            SeekFrame(0);
        } else {
            Stop();
        }
        return;
    }
    CurFrame = next;

    // A role's step can run scripts that stop or replace the scene. Checking the serial after each
    // step stops the walk once the scene is gone.
    const uint64_t scene = m_sceneSerial;
    WalkGuard walk(*this);
    // Step order is the global script, then the director, then every other role by name.
    if (SMovieRole* global = FindRole(kMovieGlobalScriptName))
        global->Step();
    if (SceneGone(scene))
        return;
    if (SMovieRole* director = FindRole(kMovieDirectorName))
        director->Step();
    if (SceneGone(scene))
        return;
    for (const std::string& name : RoleNames()) {
        if (name == kMovieGlobalScriptName || name == kMovieDirectorName)
            continue;
        SMovieRole* role = FindRole(name);
        if (role == nullptr)
            continue;
        role->Step();
        if (SceneGone(scene))
            return;
    }
}

void SMovieSceneMgr::SeekFrame(int32_t frame)
{
    // Frames past the end are ignored: with 100 frames, frame 100 does nothing and leaves CurFrame
    // unchanged.
    if (frame >= TotalFrames)
        return;
    GotoFrame = -1;
    SetTimeScaleOne();

    const uint64_t scene = m_sceneSerial;
    WalkGuard walk(*this);
    // A missing role counts as success; the walk stops only when a Goto removed the scene.
    auto gotoRole = [&](SMovieRole* role) {
        if (role == nullptr)
            return true;
        role->Goto(frame);
        return !SceneGone(scene);
    };
    // Order is the global script, then ordinary roles, then the director, then the cameras, so the
    // cameras are placed after the director.
    if (!gotoRole(FindRole(kMovieGlobalScriptName)))
        return;
    // The name list is read once and used for both passes.
    const std::vector<std::string> names = RoleNames();
    for (const std::string& name : names) {
        if (name == kMovieGlobalScriptName || name == kMovieDirectorName)
            continue;
        SMovieRole* role = FindRole(name);
        if (role == nullptr || role->Type == kMovieRoleCamera || role->Type == kMovieRoleDirector)
            continue;
        if (!gotoRole(role))
            return;
    }
    if (!gotoRole(FindRole(kMovieDirectorName)))
        return;
    for (const std::string& name : names) {
        if (name == kMovieGlobalScriptName || name == kMovieDirectorName)
            continue;
        SMovieRole* role = FindRole(name);
        if (role == nullptr || role->Type != kMovieRoleCamera)
            continue;
        if (!gotoRole(role))
            return;
    }
    // CurFrame is updated only when every role has reached the frame.
    CurFrame = frame;
}

void SMovieSceneMgr::JumpToKeyFrames(int32_t frame)
{
    // Frame 0 is left untouched.
    if (frame == 0)
        return;
    const uint64_t scene = m_sceneSerial;
    WalkGuard walk(*this);
    // The director jumps first, then every other role, including the global script.
    if (SMovieRole* director = FindRole(kMovieDirectorName)) {
        director->JumpToKeyFrame(frame);
        if (SceneGone(scene))
            return;
    }
    for (const std::string& name : RoleNames()) {
        if (name == kMovieDirectorName)
            continue;
        SMovieRole* role = FindRole(name);
        if (role == nullptr)
            continue;
        role->JumpToKeyFrame(frame);
        if (SceneGone(scene))
            return;
    }
}

// ---------------------------------------------------------------- script controls

void SMovieSceneMgr::ReqStop()
{
    if (SPlayer* me = SGetMe())
        me->ReqStopMovie();
}

void SMovieSceneMgr::Suspend()
{
    // Has no effect before the scene is created.
    if (SceneCreated == 1)
        PlayState = 0;
}

void SMovieSceneMgr::Resume()
{
    if (SceneCreated == 1)
        PlayState = 1;
}

void SMovieSceneMgr::Goto(int32_t frame, int32_t exact)
{
    // Stored for the next Tick, which consumes it; the call also resumes a suspended movie.
    GotoFrame = frame;
    GotoExact = exact;
    if (SceneCreated == 1)
        PlayState = 1;
}

void SMovieSceneMgr::ChgTotalFrames(int32_t n)
{
    // A count of 0 is ignored. Shrinking to 50 frames while at frame 70 seeks to frame 49, which
    // passes SeekFrame's bound because TotalFrames is already 50.
    if (n == 0)
        return;
    TotalFrames = n;
    if (CurFrame > n - 1)
        SeekFrame(n - 1);
}
