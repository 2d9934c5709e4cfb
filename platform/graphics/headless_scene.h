#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/null_graphic.h"
#include "platform/graphics/scene_timing.h"

class ISceneCanvas;

// The graphics object of the running client: a scene without meshes that
// keeps what the logic gives it and keeps time.
//
// Kept: the objects (models, effects, images) by handle with position,
// facing, scale, visibility, pick mask, parent, the animation playing on
// each of the two layers (name, start, speed, loop count), a running move;
// the camera (followed object, position, heading, pitch, distance); movie
// mode.
//
// Time: the frame step (LogicFrame, and RenderFrame when the client runs on
// one thread) moves the scene clock on by the program's millisecond timer
// times the library's time scale, advances the moves and fires the events
// that fell due, in this order: models loaded (the node callback), models
// ready to be placed (the model event, for a model the logic named a world
// object for, once it is loaded), hits (kind 2), action triggers (kind 8),
// animation ends (kind 4), move ends (kind 6), scripted motion ends. Every
// callback runs after the scene's lock is let go, so it may call the scene
// again.
//  - An animation ends after its length x its loop count / its speed (a
//    loop count of -1 never ends, 0 plays once); its end handlers for that
//    name fire once and are dropped. Playing, restarting or stopping an
//    animation drops the end handlers of what it replaces: only what runs
//    out reports an end.
//  - A hit handler (including the mark kind) fires once the animation of
//    its name on the object reaches the hit time of the handler's hit index
//    (its third value); when that animation is not playing (not started,
//    already over), at the next frame step, so no hit is lost.
//  - An action trigger handler stays with its object (the logic adds one
//    record per action and lets it fire again and again): it fires each
//    time the animation of its name, on either layer, passes one of its
//    trigger times, in every pass (a looping animation fires once a loop).
//    A step that spans several passes fires at most one pass's worth.
//    Setting an animation's time fires nothing for the part skipped; going
//    back lets the triggers fire again when they are passed anew.
//  - A move to a point (MoveObjectTo, its time) or a motion (StartMotion
//    and its kin: the length of the motion's animation) ends at its time;
//    the motion-end handlers whose name is the motion's, and those with no
//    name, fire. Placing an object (SetObjectPosition) ends a plain move
//    without an event; motions run on.
// Lengths, hit times and pick radii come from the timing table
// (scene_timing.h), loaded from the pack at Init and again at each scene
// load until it is found.
//
// The top-down view, north up, a whole number of world units a pixel:
//  - a map loaded (its size known) and the camera following a placed
//    object (the avatar): centred on that object where it is at the moment,
//    kViewSpan world units across the shorter side of the drawing area, so
//    that the objects around the avatar stand apart; the map's outline is
//    drawn where it is in view;
//  - a map loaded and nothing followed: the whole map fits the drawing area
//    (at least kWorldPerPixel units a pixel, kViewMargin pixels to spare on
//    each side), centred on the map's middle;
//  - no map: centred on the followed object, else the camera's position, at
//    kWorldPerPixel units a pixel.
// Drawing and picks use the same view, so a click maps to the world point
// drawn under it.
//
// Only placed objects are drawn and picked: those given a position or a
// move in the loaded map, and those attached to a placed one. A point
// outside the map is no placement: the logic's (-1, -1) of an object in no
// map (a model the logic made and never put in a map, such as a pet's
// display model) keeps the model out of sight, and one placed before
// leaves it. Without a map's size known, a point with a negative
// coordinate is outside. A move or motion of a model that had no place
// starts at its end point. The ground is picked inside the map only.
//
// Picks: a screen point is a ray straight down through the view; it is
// tested against each candidate's bounding sphere resting on its position,
// the sphere never smaller than the marker drawn for it, so what is clicked
// on screen is hit; the nearest (the highest point hit) wins, else the
// ground (kind 1) is hit.
//
// Drawing: in a window with a canvas (the SDL window) RenderFrame draws the
// top-down view: a faint ground grid and the map's outline, per visible
// model a disc as large as its pick sphere at the view's scale (never
// smaller than kMinMarkerRadius pixels) with its resource name beside it
// (the followed object, the avatar, in green; the target, a model outlined
// as selected or tinted as the target, in red; others yellow), a smaller
// marker per effect (a missile, the move marker; those not attached to a
// model with their name) and a dotted line from the followed object along
// the heading its model faces (the camera's in local-avatar mode, while the
// player control lets it act), with nothing followed the camera's heading
// from the middle. Headings are the logic's: 0 east, a quarter turn (16384) north,
// -16384 south. Moving objects are drawn where they are at the moment of
// drawing (the avatar on its glide to the last ground snap); an attached
// object where its parent is. Names cover no marker and no other name: one
// that would moves down a line. Headless, nothing is drawn.
//
// Tests of the whole client may derive from it to answer the picks under
// the pointer themselves.
class SHeadlessScene : public SNullGraphic {
public:
    static constexpr int32_t kWorldPerPixel = 4;
    static constexpr int32_t kViewMargin = 8;
    // World units across the shorter side when following the avatar.
    static constexpr int32_t kViewSpan = 3000;
    static constexpr int32_t kMinMarkerRadius = 4;
    static constexpr int32_t kMarkerSize = 2 * kMinMarkerRadius + 1;
    static constexpr int32_t kEffectMarkerSize = 5;
    // A name's line: 5 rows of 2-pixel cells and a gap.
    static constexpr int32_t kLabelLine = 12;
    static constexpr uint32_t kBackground = 0x202830;
    static constexpr uint32_t kMapColour = 0x607080;
    static constexpr uint32_t kAvatarColour = 0x00FF00;
    static constexpr uint32_t kTargetColour = 0xFF0000;
    static constexpr uint32_t kModelColour = 0xFFFF00;
    static constexpr uint32_t kEffectColour = 0x00FFFF;
    static constexpr uint32_t kTextColour = 0xFFFFFF;
    static constexpr uint32_t kCameraColour = 0x8080FF;
    // The ground grid inside the map's outline: a line every kGridStep world
    // units, left out where the lines would stand closer than
    // kMinGridPixels.
    static constexpr int32_t kGridStep = 500;
    static constexpr int32_t kMinGridPixels = 4;
    static constexpr uint32_t kGridColour = 0x2C3644;
    // The avatar glides to each place the logic snaps it to over the time
    // since the snap before, at most kMaxGlideMs; a snap farther than
    // kMaxGlideUnits from where it is drawn (a jump to another place) puts
    // it there at once.
    static constexpr int32_t kMaxGlideMs = 250;
    static constexpr int32_t kMaxGlideUnits = 1000;

    SHeadlessScene() = default;

    int32_t Init(const SGraphicDisplayDesc& display, const SGraphicStartDesc& start) override;
    void RenderFrame() override;
    void LogicFrame() override;
    // The soonest of the scene load, the loads to report, the moves, hits
    // and animations that end, the effects to release and the motions.
    int64_t MsUntilEvent() override;
    void BeginSceneLoad(const char* scene, int32_t mode) override;
    int32_t LoadScene(const char* scene, int32_t hold) override;
    // Kept as the last ground snap (read back by GroundSnap); the followed
    // model, the own avatar, is put at the position, and drawn gliding there
    // from where it was drawn.
    void SnapToGround(const int32_t position[3], int32_t flags, int32_t mode) override;

    // -- objects
    int32_t CreateMesh(int32_t resourceId, int32_t kind) override;
    // The model event for the model, raised once it is loaded.
    void SetObjectModelEvent(int32_t handle, const SNpcModelEvent& record) override;
    int32_t CreateEffect(const SEffectCreateParam& param, int32_t a, int32_t b) override;
    int32_t CreateScreenEffect(const SScreenEffectParam& param) override;
    int32_t CreateScreenEffect(const char* name, int32_t x, int32_t y) override;
    int32_t CreateSceneEffect(const char* name, int32_t x, int32_t y, int32_t z) override;
    int32_t CreateImage(const char* name) override;
    int32_t LoadObjectResource(int32_t handle, const char* name, int32_t mode) override;
    void SetObjectSimpleResource(int32_t handle, const char* resource) override;
    int32_t DestroyObject(int32_t handle) override;
    void DestroyScreenEffect(int32_t handle) override { Remove(handle); }
    void DestroyImage(int32_t handle) override { Remove(handle); }
    void ReleaseImage(int32_t handle) override { Remove(handle); }
    void DetachObjectEffect(int32_t parent, int32_t effect, int32_t group) override;

    void SetObjectPosition(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t direction) override;
    void SetObjectPositionWithAction(int32_t handle, const SPositionActionParam& param) override;
    void MoveObjectTo(int32_t handle, const SMoveToParam& param, int32_t ms, int32_t distance, int32_t flag) override;
    void MoveObjectAlongPath(const char* path, int32_t handle, int32_t ms, int32_t a, int32_t b) override;
    void SetObjectRotation(int32_t handle, int32_t a, int32_t b, int32_t c) override;
    void RotateObjectTo(int32_t handle, int32_t a, int32_t b, int32_t c, int32_t ms) override;
    void SetObjectOrientation(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t selector,
                              int32_t mask) override;
    void TurnObjectTo(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t ms, int32_t selector,
                      int32_t mask) override;
    void TurnObjectSmooth(int32_t handle, int32_t selector, int32_t pitch, int32_t heading, int32_t roll,
                          int32_t ms) override;
    void SetObjectScale(int32_t handle, float scale) override;
    void ScaleObjectTo(int32_t handle, float scale, float ms) override;
    void SetObjectVisible(int32_t handle, int32_t visible, int32_t fade) override;
    void SetVisible(int32_t handle, int32_t visible, int32_t fade) override;
    void SetVisibleNow(int32_t handle, int32_t visible) override;
    void SetObjectActive(int32_t handle, int32_t active) override;
    void SetObjectMaterial(int32_t handle, const SMaterialParam& param) override;
    void SetObjectPickMask(int32_t handle, int32_t mask) override;
    void UnregisterPick(int32_t handle) override;
    void AttachObject(int32_t parent, int32_t handle, const char* node, int32_t flag, const char* text) override;
    void DetachObject(int32_t parent, int32_t handle, int32_t flag) override;
    void AddObjectEventHandler(int32_t handle, int32_t kind, const SObjectEventHandler& handler) override;
    // On while the player control lets the avatar act (the steering style or
    // a movement key held): the avatar then faces the camera's heading, and
    // the line drawn from it shows that heading.
    void SetLocalAvatarMode(int32_t mode) override;
    void SetObjectMotion(int32_t handle, int32_t kind, const SObjectMotion& motion) override;

    // Node queries: the node of a model is its handle (reported through the
    // node callback once its resource is loaded).
    int32_t GetNodePosition(int32_t out[3], uint32_t node) override;
    int32_t GetNodeRotation(int32_t out[3], uint32_t node) override;
    int32_t GetNodeAngle(uint32_t node, int32_t selector, int32_t out[3]) override;
    // 1 for an animation the timing table lists, on a loaded model.
    int32_t HasAnimation(uint32_t node, const char* name, int32_t flag) override;

    // -- animation and motion
    void PlayAnimation(const SAnimPlayParam& param) override;
    void StopAnimation(int32_t handle, const char* name, int32_t playTag) override;
    void SetAnimationSpeed(int32_t handle, float speed, const char* name, int32_t playTag) override;
    void SetAnimationLoop(int32_t handle, const char* name, int32_t loop) override;
    int32_t SetAnimationTime(int32_t handle, const SAnimTimeParam& param) override;
    // Plays the action once on both layers; 1 when the object is kept.
    int32_t PlayActionByName(int32_t handle, const char* name, int32_t a, int32_t b, int32_t position, int32_t flag,
                             int32_t c, int32_t d) override;
    int32_t StartMotion(int32_t handle, const SMotionParam& param) override;
    int32_t UpdateMotion(int32_t handle, const SMotionParam& param) override;
    int32_t StartMotionEx(int32_t handle, const SMotionParam& param) override;
    int32_t StartMotionWithSpeed(int32_t handle, const SMotionParam& param) override;
    int32_t StopMotion(int32_t handle, const SMotionParam& param) override;

    // -- picks
    bool PickScene(const char* scene, int32_t mask, int32_t extraMask, int32_t x, int32_t y, int32_t flags,
                   int32_t originX, int32_t originY, int32_t originZ, SScenePick* out) override;
    void PickScene(SPickResult* out, const char* scene, int32_t x, int32_t y, int32_t mask, int32_t flags,
                   int32_t reference, const uint32_t* nodes, int32_t count, int32_t secondMask) override;

    // -- camera
    int32_t GetCameraParam(int32_t kind) override;
    void GetCameraValues(int32_t values[3]) override;
    void RotateCamera(int32_t pitch, int32_t yaw) override;
    void RotateCameraTimed(int32_t pitch, int32_t yaw, int32_t ms) override;
    void ZoomCamera(int32_t amount) override;
    void SetCameraFollowObject(int32_t handle) override;
    void SetCameraTarget(int32_t handle) override;
    int32_t SetFocusObject(int32_t handle) override;
    void SetCameraPosition(int32_t x, int32_t y, int32_t z, int32_t flag) override;
    void SetCameraFree(const int32_t position[3], const int32_t range[3]) override;
    void MoveCameraTo(const int32_t position[3], int32_t ms) override;
    void ResetCamera() override;
    float GetDirectionAngle(const int32_t from[3], const int32_t to[3]) override;

    // -- movie mode and images
    void SetMovieMode(int32_t on) override;
    void OnEnterGameView(float value, int32_t flag) override;
    void SetMovieResolution(int32_t width, int32_t height) override;
    void SetImagePosition(int32_t handle, int32_t x, int32_t y, int32_t z) override;
    void MoveImageTo(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t ms, int32_t flag) override;
    void SetImageAlpha(int32_t handle, float alpha) override;
    void FadeImageTo(int32_t handle, float alpha) override;
    void FadeImageTo(int32_t handle, float alpha, int32_t ms) override;
    void SetImageScale(int32_t handle, float sx, float sy) override;

    // What the scene keeps, read back (tests and diagnostics).
    enum class EObjectKind { Model, Effect, ScreenEffect, Image };
    struct SObjectState {
        EObjectKind kind = EObjectKind::Model;
        std::string name;            // resource, effect or image name
        std::string simpleResource;  // the model's simplified resource, empty when none
        int32_t x = 0, y = 0, z = 0;
        int32_t pitch = 0, heading = 0, roll = 0;
        float scale = 1.0f;
        float alpha = 1.0f;
        bool visible = true;
        bool placed = false;         // given a position or a move in the map
        bool selected = false;       // outlined as the target
        bool tinted = false;         // tinted as the target in range
        int32_t pickMask = 0;
        int32_t parent = -1;
        std::string layerAnim[2];    // playing per layer, empty when none
        bool moving = false;
        size_t handlers = 0;         // event handlers waiting
    };
    bool Object(int32_t handle, SObjectState* out) const;
    size_t ObjectCount() const;
    double SceneTimeMs() const;
    bool MovieMode() const;
    // How many times the game view was entered, and the last values given.
    int32_t EnterGameViewCount(float* value, int32_t* flag) const;
    int32_t CameraFollow() const;
    // The last ground snap: position, flags and mode; false before the first.
    struct SGroundSnap {
        int32_t x = 0, y = 0, z = 0;
        int32_t flags = 0;
        int32_t mode = 0;
    };
    bool GroundSnap(SGroundSnap* out) const;
    // The table's numbers in place of what the pack gave (tests).
    void SetTiming(const SSceneTiming& timing);
    // Screen point of a world point in the current view, and back; the
    // view's world units a pixel.
    void WorldToScreen(int32_t x, int32_t y, int32_t* sx, int32_t* sy) const;
    void ScreenToWorld(int32_t sx, int32_t sy, int32_t* x, int32_t* y) const;
    int32_t ViewScale() const;
    // The radius in pixels of the model's marker in the current view; 0 for
    // an object that is not drawn as a model.
    int32_t MarkerRadius(int32_t handle) const;
    // Draws the top-down view on `canvas` (RenderFrame does it with the
    // window's canvas).
    void Draw(ISceneCanvas& canvas) const;

protected:
    ~SHeadlessScene() override = default;

private:
    struct SLayer {
        std::string name;
        double startMs = 0;
        double lengthMs = 0;
        float speed = 1.0f;
        int32_t loops = 1;           // -1 endless
        int64_t triggersDone = 0;    // trigger times passed since the start
    };
    struct SMove {
        bool active = false;
        bool motion = false;         // a motion of the animation (not ended by placing)
        std::string name;
        double from[3] = {0, 0, 0};
        double to[3] = {0, 0, 0};
        double startMs = 0;
        double durationMs = 0;
    };
    // Where the model is drawn on its way to the place the logic snapped it
    // to (its position): from `from` at startMs, there after durationMs.
    // Drawing only: what the logic reads back is the position.
    struct SGlide {
        bool active = false;
        double from[2] = {0, 0};
        double startMs = 0;
        double durationMs = 0;
    };
    struct SObject {
        SObjectState state;
        double pos[3] = {0, 0, 0};
        SLayer layers[2];
        SMove move;
        SGlide glide;
        double lastSnapMs = -1;      // scene time of the last ground snap
        bool loadReported = false;
        bool loadPending = false;
        // The world object the model event names; reported once loaded.
        SNpcModelEvent modelEvent;
        bool modelEventSet = false;
        bool modelEventReported = false;
        double releaseAtMs = -1;     // auto-released effects
        std::vector<std::pair<int32_t, SObjectEventHandler>> handlers;
    };
    struct SScriptedMotion {
        SObjectMotionEndFn onEnd = nullptr;
        uint32_t id = 0;
        double dueMs = 0;
    };
    // Events that fell due in one step, fired after the lock is let go.
    struct SDue {
        std::vector<SUnitNodeEvent> loaded;
        std::vector<SNpcModelEvent> ready;
        std::vector<SObjectEventHandler> hits;
        std::vector<SObjectEventHandler> triggers;
        std::vector<SObjectEventHandler> animEnds;
        std::vector<SObjectEventHandler> moveEnds;
        std::vector<SScriptedMotion> motions;
    };

    int32_t Keep(int32_t handle, EObjectKind kind, const std::string& name);
    void Remove(int32_t handle);
    SObject* Find(int32_t handle);
    const SObject* Find(int32_t handle) const;
    void Step();
    // Brings the scene's time up to the clock (under the lock). What the
    // logic starts between two steps starts at the time it is started, not
    // at the last step: a long frame would otherwise bring its events early.
    void CatchUp();
    // The scene's time now, for what the logic starts (under the lock).
    double StampNow();
    void CollectDue(SDue* due);
    void Fire(const SDue& due) const;
    void SyncPosition(SObject& o);
    // Drops the end handlers of `name` on `o` when it no longer plays.
    void DropEndHandlers(SObject& o, const std::string& name, int32_t kind);
    // A node's position (or its pitch, heading, roll); zeros and 0 when the
    // node is unknown.
    int32_t NodeValues(uint32_t node, bool rotation, int32_t out[3]) const;
    bool Playing(const SObject& o, const std::string& name, const SLayer** layer = nullptr) const;
    // How many trigger times the layer's animation has passed since it
    // started (every pass counted, capped at its loop count's).
    int64_t TriggersReached(const SLayer& layer) const;
    // Queues the trigger handlers of the triggers passed since the last step.
    void CollectTriggers(SObject& o, SDue* due) const;
    // Scene time of the layer's next trigger; -1 when none is left.
    double NextTriggerAt(const SLayer& layer) const;
    // Scene times of hit `index` of a playing layer and of the layer's end.
    double HitAt(const SLayer& layer, int32_t index) const;
    static double LayerEnd(const SLayer& layer);
    int32_t StartMove(int32_t handle, const SMotionParam& param, bool restart);
    // A move over `ms` to `to` (null: staying in place), ended by placing.
    void StartPlainMove(int32_t handle, const int32_t* to, int32_t ms);
    void SetFacing(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t mask);
    void SetShown(int32_t handle, bool visible);
    // The followed object where it is at `now`, else the camera's position,
    // else the map's middle (under the lock).
    void CameraCentre(double now, double* x, double* y) const;
    // Placed itself or attached to a placed object (under the lock).
    bool Placed(const SObject& o) const;
    // Whether a point lies in the loaded map, so that putting an object
    // there places it.
    bool InLoadedMap(double x, double y) const;
    // A model loaded whose model event is still to come (under the lock).
    static bool ModelEventDue(const SObject& o);
    // The scene's time at the moment of drawing: it moves on between the
    // logic's steps (under the lock).
    double DrawNow() const;
    // The model's marker radius in pixels at `scale` and its pick radius in
    // world units (0: not pickable) (under the lock).
    int32_t MarkerPixels(const SObject& o, int32_t scale) const;
    double PickRadius(const SObject& o, int32_t scale) const;
    struct SView {
        double cx = 0, cy = 0;       // world point at the middle of the area
        int32_t scale = kWorldPerPixel;
        int32_t width = 0, height = 0;
    };
    // The view on an area of w x h pixels at scene time `now` (under the
    // lock).
    SView ViewOf(int32_t w, int32_t h, double now) const;
    SView CurrentView() const;
    static void ToScreen(const SView& v, double x, double y, int32_t* sx, int32_t* sy);
    static void ToWorld(const SView& v, int32_t sx, int32_t sy, int32_t* x, int32_t* y);
    // Where the object is drawn at scene time `now` (a running move between
    // its steps, a glide to the last ground snap; an attached effect at its
    // model).
    void DrawnPosition(const SObject& o, double now, double* x, double* y) const;
    // The ground grid inside the map's outline on the view's area.
    static void DrawGrid(ISceneCanvas& canvas, const SView& view, const SGeoMapSize& map);
    void Pick(int32_t sx, int32_t sy, const std::vector<int32_t>& candidates, SScenePick* out) const;
    void TryLoadTiming();

    mutable std::mutex m_sceneLock;  // everything below
    std::map<int32_t, SObject> m_objects;
    std::vector<SScriptedMotion> m_motions;
    SSceneTiming m_timing;
    bool m_timingLoaded = false;
    SWindowHandle m_window = nullptr;
    double m_nowMs = 0;
    uint32_t m_lastTick = 0;
    bool m_clockStarted = false;
    int32_t m_follow = -1;
    int32_t m_focus = -1;
    double m_camPos[3] = {0, 0, 0};
    bool m_camPosSet = false;
    int32_t m_camHeading = 0;
    int32_t m_camPitch = 0;
    int32_t m_camDistance = 0;
    int32_t m_localAvatarMode = 0;
    bool m_movie = false;
    int32_t m_enterGameViews = 0;
    float m_enterGameValue = 0.0f;
    int32_t m_enterGameFlag = 0;
    int32_t m_movieWidth = 0, m_movieHeight = 0;
    SGroundSnap m_snap;
    bool m_snapped = false;
};
