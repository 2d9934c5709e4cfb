#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "core/client_modules.h"
#include "script/script_env.h"

class SMovieRole;
class SMovieCameraRole;
class SNpc;
class SRepresentUnit;
class IScriptEnv;

// The cut-scene movie module, published to the scripts as the global
// MovieMgr. A movie is a timeline of named roles that a Lua load script
// builds through this module; the module steps them at 20 frames per second
// from the 50 ms tick group, switches the world into and out of movie mode,
// and restores it at the end. It also serves the movie scripts from the
// preloaded "movie" bundle while they load at start-up.
//
// Other modules read SceneCreated, InWorld, PlayState and MovieId, and write
// GotoFrame, GotoExact and PlayState directly, so the state stays public.
// Everything runs on the thread that ticks the client core.

// PlayFlags bits.
enum : int32_t {
    kMoviePlayLoop = 0x01,          // wrap to frame 0 instead of stopping
    kMoviePlayEdge = 0x02,          // first argument of StartMovie
    kMoviePlayEdgeVisible = 0x04,   // argument of MovieEdgeVisible at the start
    kMoviePlayQuickReturn = 0x08,   // camera back without the glide, immediate scene change
    kMoviePlayProcess = 0x10,       // second argument of StartMovie, OnMovieProcess
    kMoviePlayNoEvents = 0x20,      // no StartMovie / EndMovie
    kMoviePlayFadedIn = 0x40,       // the start faded in
};

// movie_cfg_flag bits of the movie table.
enum : int32_t {
    kMovieCfgKeepSound = 0x01,      // the movie started over a running one keeps its sound
    kMovieCfgNoProcess = 0x04,      // clear: PlayFlags gets kMoviePlayProcess
    kMovieCfgEdge = 0x08,           // PlayFlags gets kMoviePlayEdge
    kMovieCfgHideEdge = 0x10,       // PlayFlags loses kMoviePlayEdgeVisible
    kMovieCfgInWorld = 0x20,        // always in the world; skips to its end when stopped early
    kMovieCfgWorldFadeIn = 0x40,    // fades in although it plays in the world
};

// Names of the roles every scene has.
inline constexpr const char* kMovieDirectorName = "Director";
inline constexpr const char* kMovieSubtitleName = "Subtitle";
inline constexpr const char* kMovieGlobalScriptName = "GlobalScript";
inline constexpr const char* kMovieEditCameraName = "EditCamera";

// The arguments of Play after the movie id, named; the flags are tested for
// non-zero. The world's movie port and the scripts fill what they know.
struct SMoviePlayArgs {
    int32_t inWorld = 0;
    SPoint3 origin{};
    int32_t rotA = 0;
    int32_t rotB = 0;
    int32_t rotC = 0;
    int32_t edgeFlag = 0;
    int32_t edgeVisible = 0;
    int32_t ignored = 0;
    int32_t returnCamera = 0;
    int32_t quickCameraReturn = 0;
    int32_t backgroundMode = 0;
    int32_t noEvents = 0;
    int32_t fadeIn = 0;
};

class SMovieSceneMgr : public IClientLogicModule, public IScriptLoader {
public:
    using RoleMap = std::map<std::string, std::unique_ptr<SMovieRole>>;

    SMovieSceneMgr();
    ~SMovieSceneMgr() override;
    SMovieSceneMgr(const SMovieSceneMgr&) = delete;
    SMovieSceneMgr& operator=(const SMovieSceneMgr&) = delete;

    // ------------------------------------------------------------ state
    int32_t SceneMapId = 0;          // map template id of the scene; 0 none
    RoleMap Roles;                   // the movie's roles, in name order
    std::set<int32_t> SceneNpcs;     // pool indices of the NPCs spawned for the scene
    int32_t TotalFrames = 0;
    int32_t RelativePos[3] = {-1, -1, -1};  // reference point of key-frame coordinates
    int32_t RelativeRot[3] = {0, 0, 0};     // reference rotation of key-frame coordinates
    int32_t PlayState = 0;           // 1: frames advance
    int32_t QueuedMovieId = 0;       // started at the next tick; 0 none
    int32_t FirstChainMovieId = 0;   // movie a ContiPlay chain started from; 0 none
    int32_t GotoFrame = -1;          // jump at the next tick; -1 none
    int32_t GotoExact = 0;           // 1: apply only key frames exactly on GotoFrame
    int32_t LoopCount = 0;
    int32_t PlayFlags = 0;           // kMoviePlay* bits
    int32_t WaitInput = 0;           // 1: frames hold until OnUserInput
    // 1 between CreateScene and DestroyScene.
    int32_t SceneCreated = 0;
    int32_t CurFrame = 0;
    // 1: the movie plays inside the current world scene at a world
    // position; 0: it plays in a scene of its own.
    int32_t InWorld = 0;
    int32_t ReturnCamera = 0;        // camera glides back over the last segment
    int32_t Chained = 0;             // 1 while a movie is started over a running one
    int32_t ChainedMovieId = 0;      // that movie's id while Chained is 1
    int32_t Origin[3] = {-1, -1, -1};  // world anchor; (0, 0, 0) not anchored
    int32_t OriginRot[3] = {0, 0, 0};
    int32_t MovieId = 0;             // current movie after the profession variant; 0 none
    int32_t BackgroundMode = 0;      // 1: the login screen's background scene
    SMovieCameraRole* CurCamera = nullptr;  // the camera that drives the view (owned by Roles)

    // A movie holds the screen: its scene exists and it plays in a scene of
    // its own.
    bool HoldsScreen() const { return SceneCreated == 1 && InWorld == 0; }

    // ------------------------------------------------------------ module
    // Registers the tick, clears the state, publishes MovieMgr, sets the
    // movie resolution and loads the movie scripts. False without a script
    // environment, or when the tick or the publication fails.
    bool Init() override;
    void Shutdown() override;  // Stop
    void Reset() override;     // Stop
    // Serves a movie script from the preloaded "movie" bundle.
    bool LoadScript(const char* path, const char** data, uint32_t* length) override;

    // Publishes this module as the Lua global MovieMgr (user type
    // SMovieSceneMgr). The preload recorder calls it to take the global back
    // after it borrowed it. False without a script environment.
    bool PublishToLua();

    // ------------------------------------------------------------ play
    // Prepares a movie and returns the movie tick's restart time (0 when
    // movieId is 0). Callers follow it with BeginPlay.
    int32_t Play(int32_t movieId, const SMoviePlayArgs& args);
    // The same with the arguments in the scripts' order.
    int32_t Play(int32_t movieId, int32_t inWorld, const SPoint3& origin, int32_t rotA, int32_t rotB,
                 int32_t rotC, int32_t edgeFlag, int32_t edgeVisible, int32_t ignored, int32_t returnCamera,
                 int32_t quickCameraReturn, int32_t backgroundMode, int32_t noEvents, int32_t fadeIn);
    void BeginPlay(int32_t extraFlags);
    void Stop();
    void EndPlay();
    void RestoreWorld();
    void OnMovieEnd();
    // One movie frame; the 50 ms tick callback.
    void Tick();
    void SeekFrame(int32_t frame);
    void JumpToKeyFrames(int32_t frame);

    // ------------------------------------------------------------ sound
    // True when the movie plays in the world, or the movie chained over it
    // keeps the sound (its movie flag 0x01).
    bool KeepsSound() const;
    // Only the chained movie's test of KeepsSound.
    bool ChainKeepsSound() const;

    // ------------------------------------------------------------ scripts (MovieMgr)
    void CreateScene(int32_t mapId);
    void DestroyScene();
    void SetRelativePos(int32_t x, int32_t y, int32_t z);
    void SetRelativeRoltation(int32_t a, int32_t b, int32_t c);
    // Role creation: 1 when the role was added, 0 when the name is in use,
    // missing, or the role could not be created.
    int32_t CreateNormalNpcRole(const char* roleName, int32_t templateId);
    // reference 0: the local player; 1 to 4: team member reference - 1.
    int32_t CreateRefNpcRole(const char* roleName, int32_t reference);
    int32_t CreateEffectRole(const char* roleName, const char* effectName);
    int32_t CreateAudioRole(const char* roleName, const char* audioName);
    int32_t CreateScriptRole(const char* roleName);
    // "EditCamera" creates nothing and answers 1.
    int32_t CreateCameraRole(const char* roleName);
    int32_t CreateImageRole(const char* roleName, const char* imageName);
    // n != 0: the length becomes n; a movie already past it seeks to n - 1.
    void ChgTotalFrames(int32_t n);
    // Adds or replaces a key frame, placed in the world by the anchor; 1 or
    // 0 (refused while playing or for a name of no role).
    int32_t ChgRoleKeyFrame(const char* roleName, int32_t frame, int32_t visible, int32_t x, int32_t y,
                            int32_t z, int32_t rotA, int32_t rotB, int32_t rotC, const char* script,
                            int32_t moveKind, const char* param1, const char* param2);
    int32_t RmvRoleKeyFrame(const char* roleName, int32_t frame);
    int32_t IsPlaying() const { return PlayState == 1 ? 1 : 0; }
    // Asks the server to stop the movie it started (once per movie).
    void ReqStop();
    void OnUserInput() { WaitInput = 0; }
    void Suspend();
    void Resume();
    void Goto(int32_t frame, int32_t exact);
    void ContiPlay(int32_t movieId) { QueuedMovieId = movieId; }

    // ------------------------------------------------------------ roles
    // The role of that name; null when there is none.
    SMovieRole* FindRole(const std::string& name) const;
    // Makes the camera role of that name the current camera.
    void SwitchCamera(const char* cameraName);
    // The NPC of the entity role of that name, or null.
    SNpc* FindNpcRole(const char* roleName) const;
    // The NPC of the first entity role (name order) whose NPC has the id.
    SNpc* FindRoleNpcById(uint32_t id) const;
    // The entity role NPC's shown model unit, or the effect role's unit.
    SRepresentUnit* GetRoleFocusNode(const char* roleName) const;
    void RelinkRoleNpc(const char* roleName);
    void SetRoleNpcModelVal(const char* roleName, int32_t value);
    // A representation part of an NPC changed; mirrored on the roles that
    // copy the local player when the NPC is the local player's.
    void OnSelfRPChged(int32_t npcIndex, int32_t part, int32_t value);

    // Places a key-frame position in the world: rotated by OriginRot -
    // RelativeRot around RelativePos, then moved to Origin. The camera
    // role's focus point goes through the same placement.
    SPoint3 PlacePoint(int32_t x, int32_t y, int32_t z) const;

    // movie_cfg_flag of a movie; 0 for an id outside the table.
    int32_t GetMovieCfgFlag(int32_t movieId) const;
    // The movie id that replaces movieId for a profession; movieId itself
    // when the table names none.
    int32_t GetProfMovie(int32_t movieId, int32_t prof) const;
    // The intro movie of a profession (0 none).
    static int32_t IntroMovieOf(int32_t prof);
    // The scene named in column 2 of a map's template row; "" without one.
    static std::string SceneNameOf(int32_t mapId);
    // The model unit an NPC shows: the second model while it rides, else
    // its body.
    static SRepresentUnit* ShownUnitOf(SNpc* npc);

private:
    // Keeps the roles that a walk over the roles (a tick, a seek, a jump,
    // a role's script) took out of the scene alive until the outermost walk
    // ends: the role whose script stopped the movie is still running.
    class WalkGuard {
    public:
        explicit WalkGuard(SMovieSceneMgr& mgr);
        ~WalkGuard();
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;

    private:
        SMovieSceneMgr& m_mgr;
    };

    void ClearState();
    // The anchor and the reference of the key-frame coordinates back to 0.
    void ClearPlacement();
    // The role names as they stand; walks look each one up again, since
    // role scripts may change Roles under them.
    std::vector<std::string> RoleNames() const;
    // The scene a walk started in was destroyed (or replaced).
    bool SceneGone(uint64_t serial) const;
    void ForEachRoleByName(const std::function<void(SMovieRole&)>& fn);
    void SpawnSceneNpcs(int32_t mapId);
    void ReleaseSceneNpcs();
    void OnMovieStart();
    void StopWorldMusic();
    void LoadScene();
    void SceneStartFadeIn();
    void SceneStartFadeOut();
    void LoadMovieScripts();
    int32_t AddRole(const std::string& name, std::unique_ptr<SMovieRole> role);

    bool m_tickRegistered = false;
    // Counts scene creations and destructions.
    uint64_t m_sceneSerial = 0;
    int32_t m_walkDepth = 0;
    std::vector<std::unique_ptr<SMovieRole>> m_graveyard;
};

// The movie module of the client core's container, or the one a test
// installed; null without either.
SMovieSceneMgr* SGetMovieSceneMgr();
// Lets unit tests without a client core hand a manager to the roles; null
// removes it.
void SSetMovieSceneMgrForTest(SMovieSceneMgr* mgr);
// The module factory the client wiring registers for its container slot.
std::unique_ptr<IClientLogicModule> SMakeMovieSceneMgr();
