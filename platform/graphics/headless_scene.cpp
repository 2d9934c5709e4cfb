/*
 * Keeps a scene of objects in memory without a renderer and draws it as a flat top-down map onto a
 * canvas found for the window. Creation calls from the base graphic register each handle in
 * m_objects, and position, motion, animation and handler calls edit that record under m_sceneLock.
 * Scene time m_nowMs advances by timer ticks times the time scale. Each Step collects due events
 * under the lock (loads, model events, moves, hits, triggers, animation ends, releases, scripted
 * motions) and fires their callbacks after releasing it. MsUntilEvent predicts the next such
 * event, and Pick and Draw both place objects through DrawnPosition and the current view.
 */
#include "platform/graphics/headless_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/scene_canvas.h"
#include "sys/clock.h"

namespace {

// A whole turn in the heading units used by the camera, the heading line and GetDirectionAngle, so
// 16384 is a quarter turn.
constexpr int32_t kFullTurn = 65536;

// A name field as text, never read past its end.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    // strnlen stops at N when the field holds no terminator, so a full field gives all N bytes and
    // nothing beyond.
    return std::string(field, strnlen(field, N));
}

// A null pointer becomes an empty string instead of being handed to the std::string constructor.
std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// The layers a selector names: 0, 1, or 2 for both.
bool OnLayer(int32_t selector, int layer) { return selector == 2 || selector == layer; }

// ---- the marker names' letters: 3 x 5 cells, rows top down, 3 bits a row.
struct SGlyph {
    char c;
    // Five 3-bit rows: the top row sits in bits 14..12, and within a row the high bit is the
    // leftmost column.
    uint16_t rows;
};
// Packs five row values, each 0..7, into the layout GlyphRows returns; a value above 7 would spill
// into the row above it.
constexpr uint16_t G(int r0, int r1, int r2, int r3, int r4)
{
    return static_cast<uint16_t>(r0 << 12 | r1 << 9 | r2 << 6 | r3 << 3 | r4);
}
// Searched linearly by GlyphRows; '?' must stay in the table because it is the fallback for every
// character not listed.
constexpr SGlyph kGlyphs[] = {
    {'0', G(7, 5, 5, 5, 7)}, {'1', G(2, 6, 2, 2, 7)}, {'2', G(7, 1, 7, 4, 7)}, {'3', G(7, 1, 7, 1, 7)},
    {'4', G(5, 5, 7, 1, 1)}, {'5', G(7, 4, 7, 1, 7)}, {'6', G(7, 4, 7, 5, 7)}, {'7', G(7, 1, 1, 1, 1)},
    {'8', G(7, 5, 7, 5, 7)}, {'9', G(7, 5, 7, 1, 7)}, {'A', G(2, 5, 7, 5, 5)}, {'B', G(6, 5, 6, 5, 6)},
    {'C', G(3, 4, 4, 4, 3)}, {'D', G(6, 5, 5, 5, 6)}, {'E', G(7, 4, 6, 4, 7)}, {'F', G(7, 4, 6, 4, 4)},
    {'G', G(3, 4, 5, 5, 3)}, {'H', G(5, 5, 7, 5, 5)}, {'I', G(7, 2, 2, 2, 7)}, {'J', G(1, 1, 1, 5, 2)},
    {'K', G(5, 5, 6, 5, 5)}, {'L', G(4, 4, 4, 4, 7)}, {'M', G(5, 7, 7, 5, 5)}, {'N', G(6, 5, 5, 5, 5)},
    {'O', G(2, 5, 5, 5, 2)}, {'P', G(6, 5, 6, 4, 4)}, {'Q', G(2, 5, 5, 6, 3)}, {'R', G(6, 5, 6, 5, 5)},
    {'S', G(3, 4, 2, 1, 6)}, {'T', G(7, 2, 2, 2, 2)}, {'U', G(5, 5, 5, 5, 7)}, {'V', G(5, 5, 5, 5, 2)},
    {'W', G(5, 5, 7, 7, 5)}, {'X', G(5, 5, 2, 5, 5)}, {'Y', G(5, 5, 2, 2, 2)}, {'Z', G(7, 1, 2, 4, 7)},
    {'-', G(0, 0, 7, 0, 0)}, {'_', G(0, 0, 0, 0, 7)}, {'.', G(0, 0, 0, 0, 2)}, {'/', G(1, 1, 2, 4, 4)},
    {' ', G(0, 0, 0, 0, 0)}, {'?', G(7, 1, 2, 0, 2)},
};

// Lower-case letters are folded to capitals before the search, so both cases draw the same glyph.
uint16_t GlyphRows(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const SGlyph& g : kGlyphs)
        if (g.c == c)
            return g.rows;
    // The recursion ends at once because '?' is in the table.
    return GlyphRows('?');
}

// At most this many letters of a name are drawn.
constexpr size_t kLabelChars = 24;

// Text in 2-pixel cells, 8 pixels a letter.
void DrawText(ISceneCanvas& canvas, int32_t x, int32_t y, const std::string& text, uint32_t rgb)
{
    constexpr int32_t kCell = 2;
    // Each letter is 3 cells wide and 5 tall; the advance of 4 cells leaves one empty column
    // between letters, and characters past kLabelChars are dropped.
    for (size_t i = 0; i < text.size() && i < kLabelChars; ++i) {
        const uint16_t rows = GlyphRows(text[i]);
        // Bit (4 - r) * 3 + (2 - c) picks row r from the top and column c from the left, matching
        // the packing in G.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if ((rows >> ((4 - r) * 3 + (2 - c))) & 1)
                    canvas.FillRect(x + static_cast<int32_t>(i) * 4 * kCell + c * kCell, y + r * kCell, kCell, kCell,
                                    rgb);
    }
}

// Outlines the inclusive rectangle from (x0, y0) to (x1, y1) with one-pixel lines, the corners
// painted twice; Draw checks x0 <= x1 and y0 <= y1 before calling it.
void DrawFrame(ISceneCanvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb)
{
    canvas.FillRect(x0, y0, x1 - x0 + 1, 1, rgb);
    canvas.FillRect(x0, y1, x1 - x0 + 1, 1, rgb);
    canvas.FillRect(x0, y0, 1, y1 - y0 + 1, rgb);
    canvas.FillRect(x1, y0, 1, y1 - y0 + 1, rgb);
}

} // namespace

// ------------------------------------------------------------ set-up and time

int32_t SHeadlessScene::Init(const SGraphicDisplayDesc& display, const SGraphicStartDesc& start)
{
    // The window is kept only when the base Init returns nonzero; RenderFrame looks up its canvas
    // from this handle on every frame.
    const int32_t ok = SNullGraphic::Init(display, start);
    if (ok != 0) {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        m_window = display.window;
    }
    // Timing is tried even when the base Init fails; a table that fails to load is tried again on
    // each later scene load.
    TryLoadTiming();
    return ok;
}

// Loads the animation timing table once. The file load runs outside m_sceneLock so other scene
// calls are not blocked during it, and the flag is checked again afterwards so a table set
// meanwhile by SetTiming or another loader is not overwritten.
void SHeadlessScene::TryLoadTiming()
{
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        if (m_timingLoaded)
            return;
    }
    SSceneTiming timing;
    // A failed load leaves m_timingLoaded false, so the next call tries again.
    if (!timing.Load())
        return;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (!m_timingLoaded) {
        m_timing = std::move(timing);
        m_timingLoaded = true;
    }
}

// Replaces the table unconditionally and marks it loaded, which stops any later TryLoadTiming from
// loading over it.
void SHeadlessScene::SetTiming(const SSceneTiming& timing)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_timing = timing;
    m_timingLoaded = true;
}

void SHeadlessScene::BeginSceneLoad(const char* scene, int32_t mode)
{
    TryLoadTiming();
    SNullGraphic::BeginSceneLoad(scene, mode);
}

// Always reports success; the scene has nothing to load apart from the timing table.
int32_t SHeadlessScene::LoadScene(const char* scene, int32_t hold)
{
    TryLoadTiming();
    return 1;
}

void SHeadlessScene::LogicFrame()
{
    SNullGraphic::LogicFrame();
    // Events fire on the logic frame, after the base class's work for that frame.
    Step();
}

void SHeadlessScene::RenderFrame()
{
    SNullGraphic::RenderFrame();
    // With one thread the logic runs between the frames drawn here.
    if (!MultiThreaded())
        Step();
    // Only the handle is copied under the lock; the lock is released before drawing because Draw
    // takes m_sceneLock itself.
    SWindowHandle window = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        window = m_window;
    }
    // No canvas for the window means nothing is drawn this frame.
    if (ISceneCanvas* canvas = SFindSceneCanvas(window))
        Draw(*canvas);
}

// Collects due events under m_sceneLock, then calls them after releasing it: a callback may call
// scene methods that take the same non-recursive std::mutex, which would deadlock if it were still
// held.
void SHeadlessScene::Step()
{
    SDue due;
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        // Time moves on before collecting, so every check in CollectDue compares against one and
        // the same m_nowMs.
        CatchUp();
        CollectDue(&due);
    }
    Fire(due);
}

// Advances scene time by the ticks since the last call times TimeScale(); the first call only
// records the tick. Example: 40 ticks at scale 0.5 adds 20 to m_nowMs. Callers hold m_sceneLock.
void SHeadlessScene::CatchUp()
{
    const uint32_t now = plat::TickCount();
    if (m_clockStarted)
        m_nowMs += static_cast<double>(plat::TicksSince(now, m_lastTick)) * TimeScale();
    m_clockStarted = true;
    m_lastTick = now;
}

// Brings scene time up to date and returns it; every caller here holds m_sceneLock, which
// CatchUp's writes to the clock fields need.
double SHeadlessScene::StampNow()
{
    CatchUp();
    return m_nowMs;
}

// Returns how long the caller may wait before a Step has something to fire: 0 for now, -1 when
// nothing is scheduled, otherwise the wait rounded up to a whole millisecond.
int64_t SHeadlessScene::MsUntilEvent()
{
    // An event the base class has ready now decides the answer before any scene state is examined.
    if (SNullGraphic::MsUntilEvent() == 0)
        return 0;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    // Scene time of the soonest event; -1: none.
    double next = -1;
    const auto consider = [&next](double at) {
        if (next < 0 || at < next)
            next = at;
    };
    for (const auto& [handle, o] : m_objects) {
        (void)handle;
        // A load or model event is reported on the very next step, so there is no wait.
        if (o.loadPending || ModelEventDue(o))
            return 0;
        // A move ends at its start plus its duration, which is when its motion-end handlers fire.
        if (o.move.active)
            consider(o.move.startMs + o.move.durationMs);
        for (const auto& [kind, handler] : o.handlers) {
            if (kind != kObjectEventHit)
                continue;
            const SLayer* layer = nullptr;
            // CollectDue fires a hit at once when its animation is on no layer, so no later time
            // can be waited for.
            if (!Playing(o, FieldText(handler.name), &layer))
                return 0;   // fires on the next step
            // values[2] is the hit's index into the animation's hit times.
            consider(HitAt(*layer, handler.values[2]));
        }
        for (const SLayer& l : o.layers) {
            // Only finite layers end; a layer with loops below 0 plays forever.
            if (!l.name.empty() && l.loops >= 0)
                consider(LayerEnd(l));
            // Trigger times matter only when some action-trigger handler names this layer's
            // animation.
            const bool triggerWanted = std::any_of(o.handlers.begin(), o.handlers.end(), [&l](const auto& h) {
                return h.first == kObjectEventActionTrigger && FieldText(h.second.name) == l.name;
            });
            if (triggerWanted) {
                const double at = NextTriggerAt(l);
                if (at >= 0)
                    consider(at);
            }
        }
        if (o.releaseAtMs >= 0)
            consider(o.releaseAtMs);
    }
    // Scripted motions from SetObjectMotion fire at their due time whether or not their object
    // still exists.
    for (const SScriptedMotion& m : m_motions)
        consider(m.dueMs);
    if (next < 0)
        return -1;
    // Scene time runs at the time scale; the timer has moved on since the
    // last step.
    const double scale = std::max(static_cast<double>(TimeScale()), 1e-3);
    const double passed = m_clockStarted ? static_cast<double>(plat::TicksSince(plat::TickCount(), m_lastTick)) : 0.0;
    // Scene time left becomes real time by dividing by the scale, and the real time passed since
    // the last step is taken off. Example: next 1000, now 900, scale 2 gives 50; with 20 passed
    // the wait is 30.
    const double wait = (next - m_nowMs) / scale - passed;
    return wait <= 0 ? 0 : static_cast<int64_t>(std::ceil(wait));
}

// Hit times are in the animation's own time, so they are divided by the layer's speed: a hit at
// 300 on a layer at speed 2 started at 1000 lands at 1150.
double SHeadlessScene::HitAt(const SLayer& layer, int32_t index) const
{
    return layer.startMs + SSceneTiming::HitTime(m_timing.Animation(layer.name), index) / layer.speed;
}

// loops of 0 counts as one pass. Example: length 500, 3 loops, speed 2, start 100 ends at 100 +
// 1500 / 2 = 850. Callers filter out endless layers (loops below 0) before calling this.
double SHeadlessScene::LayerEnd(const SLayer& layer)
{
    return layer.startMs + layer.lengthMs * std::max(1, layer.loops) / layer.speed;
}

// Finds the first layer playing the name and, when asked, hands back a pointer into o.layers that
// stays valid only while o lives and that layer is not reassigned. An empty name never matches.
bool SHeadlessScene::Playing(const SObject& o, const std::string& name, const SLayer** layer) const
{
    for (const SLayer& l : o.layers)
        if (!l.name.empty() && l.name == name) {
            if (layer != nullptr)
                *layer = &l;
            return true;
        }
    return false;
}

// Applies one step's changes to every object and records the callbacks to make in due, erasing
// one-shot handlers and released objects as it goes. Within an object the order is load report,
// model event, move, hits, triggers, animation ends, release. Callers hold m_sceneLock.
void SHeadlessScene::CollectDue(SDue* due)
{
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        const int32_t handle = it->first;
        SObject& o = it->second;
        // loadPending is set by LoadObjectResource; the node id reported is the handle itself.
        if (o.loadPending) {
            o.loadPending = false;
            o.loadReported = true;
            due->loaded.push_back(SUnitNodeEvent{handle, static_cast<uint32_t>(handle)});
        }
        // A loaded model is ready to be placed: the library names the world
        // object it shows, once.
        if (ModelEventDue(o)) {
            o.modelEventReported = true;
            due->ready.push_back(o.modelEvent);
        }
        // Moves first, so what the handlers read back is where the object is.
        if (o.move.active) {
            // A zero duration counts as done (t = 1). Example: start 100, duration 400, now 300
            // gives t = 0.5, so pos lies halfway from from to to; f clamps t into 0..1.
            const double t = o.move.durationMs > 0 ? (m_nowMs - o.move.startMs) / o.move.durationMs : 1.0;
            const double f = std::min(1.0, std::max(0.0, t));
            for (int i = 0; i < 3; ++i)
                o.pos[i] = o.move.from[i] + (o.move.to[i] - o.move.from[i]) * f;
            if (t >= 1.0) {
                // At the end, motion-end handlers with an empty name or the move's name are fired
                // once and removed; handlers for other names stay for a later move.
                o.move.active = false;
                for (auto h = o.handlers.begin(); h != o.handlers.end();) {
                    const std::string name = FieldText(h->second.name);
                    if (h->first == kObjectEventMotionEnd && (name.empty() || name == o.move.name)) {
                        due->moveEnds.push_back(h->second);
                        h = o.handlers.erase(h);
                    } else {
                        ++h;
                    }
                }
            }
            // state.x, y and z are rounded copies of pos, so they are refreshed on every step of a
            // running move.
            SyncPosition(o);
        }
        // Hits before the end of their animation.
        for (auto h = o.handlers.begin(); h != o.handlers.end();) {
            if (h->first != kObjectEventHit) {
                ++h;
                continue;
            }
            const SLayer* layer = nullptr;
            bool fire = true;
            // A hit on an animation no layer plays fires at once; one on a playing layer waits for
            // its hit time.
            if (Playing(o, FieldText(h->second.name), &layer)) {
                fire = m_nowMs >= HitAt(*layer, h->second.values[2]);
            }
            if (fire) {
                due->hits.push_back(h->second);
                // Hit handlers are one-shot: each fires once and is removed.
                h = o.handlers.erase(h);
            } else {
                ++h;
            }
        }
        // Triggers before the end of their animation, so the last pass's
        // trigger is not lost when the animation ends in the same step.
        CollectTriggers(o, due);
        // Each finite layer whose end time has passed reports the end of its animation once.
        for (SLayer& l : o.layers) {
            if (l.name.empty() || l.loops < 0)
                continue;
            if (m_nowMs < LayerEnd(l))
                continue;
            // The name is copied first because the loop below clears l.name.
            const std::string name = l.name;
            // Both layers may play it: it ends once.
            for (SLayer& other : o.layers)
                if (other.name == name)
                    other.name.clear();
            for (auto h = o.handlers.begin(); h != o.handlers.end();) {
                // End handlers for that name are fired once and removed; handlers for other
                // animations stay.
                if (h->first == kObjectEventAnimEnd && FieldText(h->second.name) == name) {
                    due->animEnds.push_back(h->second);
                    h = o.handlers.erase(h);
                } else {
                    ++h;
                }
            }
        }
        // The object is erased only after its handlers were collected this step, and due holds
        // copies of them, so its own last events still fire.
        if (o.releaseAtMs >= 0 && m_nowMs >= o.releaseAtMs)
            it = m_objects.erase(it);
        else
            ++it;
    }
    // Scripted motions are checked after all objects; each fires once and is removed.
    for (auto m = m_motions.begin(); m != m_motions.end();) {
        if (m_nowMs >= m->dueMs) {
            due->motions.push_back(*m);
            m = m_motions.erase(m);
        } else {
            ++m;
        }
    }
}

// Counts trigger times passed since the layer started, across passes, capped at all passes of a
// finite layer. Example: triggers at 100 and 300 in a 500-long pass, speed 1, 1200 played: 2 whole
// passes and 200 into the third, so 2 * 2 + 1 = 5; with loops 2 the cap is 4.
int64_t SHeadlessScene::TriggersReached(const SLayer& l) const
{
    // No animation, or a length of 0 or less, has no passes to count.
    if (l.name.empty() || l.lengthMs <= 0)
        return 0;
    const std::vector<int32_t> times = SSceneTiming::TriggerTimes(m_timing.Animation(l.name));
    const auto perPass = static_cast<int64_t>(times.size());
    // Where the animation is, in the time of its own passes.
    const double played = std::max(0.0, (m_nowMs - l.startMs) * l.speed);
    const double passes = std::floor(played / l.lengthMs);
    const double within = played - passes * l.lengthMs;
    // upper_bound with t < ms counts the times at or before the point reached, so a trigger
    // exactly at that point counts as reached.
    const int64_t inPass = std::upper_bound(times.begin(), times.end(), within,
                                            [](double t, int32_t ms) { return t < ms; }) -
                           times.begin();
    // Bounded so that an endless loop left running for ages still counts
    // in range.
    const auto whole = static_cast<int64_t>(std::min(passes, 1e12));
    int64_t reached = whole * perPass + inPass;
    if (l.loops >= 0)
        reached = std::min(reached, std::max<int64_t>(1, l.loops) * perPass);
    return reached;
}

// Scene time of the trigger after the triggersDone already fired, or -1 when there is none.
// Example: triggers at 100 and 300, pass length 500, speed 1, triggersDone 5: pass 2, index 1, so
// startMs + (1000 + 300) = startMs + 1300.
double SHeadlessScene::NextTriggerAt(const SLayer& l) const
{
    if (l.name.empty() || l.lengthMs <= 0 || l.speed <= 0)
        return -1;
    const std::vector<int32_t> times = SSceneTiming::TriggerTimes(m_timing.Animation(l.name));
    if (times.empty())
        return -1;
    const auto perPass = static_cast<int64_t>(times.size());
    // The triggers fired so far count from the start: the next one is
    // that index, in its pass.
    const int64_t next = l.triggersDone;
    // A finite layer has no trigger past its last pass; loops 0 counts as one pass, as in
    // LayerEnd.
    if (l.loops >= 0 && next >= std::max<int64_t>(1, l.loops) * perPass)
        return -1;
    const double pass = static_cast<double>(next / perPass);
    return l.startMs + (pass * l.lengthMs + times[static_cast<size_t>(next % perPass)]) / l.speed;
}

// Fires action-trigger handlers for the triggers each layer passed since the last step and records
// the new count in triggersDone. Handlers are not removed; each fires once per trigger passed, but
// never more than one pass's count per step, so a step that skips several passes fires only
// perPass copies.
void SHeadlessScene::CollectTriggers(SObject& o, SDue* due) const
{
    for (size_t i = 0; i < 2; ++i) {
        SLayer& l = o.layers[i];
        // An animation on both layers triggers once.
        if (l.name.empty() || (i == 1 && o.layers[0].name == l.name))
            continue;
        const int64_t reached = TriggersReached(l);
        const int64_t passed = reached - l.triggersDone;
        // triggersDone is set even when nothing passed, keeping it equal to the count reached.
        l.triggersDone = reached;
        if (passed <= 0)
            continue;
        const int64_t perPass =
            static_cast<int64_t>(SSceneTiming::TriggerTimes(m_timing.Animation(l.name)).size());
        const int64_t times = std::min(passed, perPass);
        for (const auto& [kind, handler] : o.handlers)
            if (kind == kObjectEventActionTrigger && FieldText(handler.name) == l.name)
                for (int64_t n = 0; n < times; ++n)
                    due->triggers.push_back(handler);
    }
}

// Calls the collected callbacks in a fixed order: loaded nodes, model events, hits, triggers,
// animation ends, move ends, then scripted motion ends. Null callbacks are skipped. Step runs this
// without m_sceneLock.
void SHeadlessScene::Fire(const SDue& due) const
{
    if (SRepresentCallback node = RepresentCallback())
        for (const SUnitNodeEvent& e : due.loaded)
            node(kNodeEventLoaded, &e);
    if (SModelEventCallback ready = ModelEventCallback())
        for (const SNpcModelEvent& e : due.ready)
            ready(&e);
    for (const auto* list : {&due.hits, &due.triggers, &due.animEnds, &due.moveEnds})
        for (const SObjectEventHandler& h : *list)
            if (h.callback != nullptr)
                h.callback(h);
    for (const SScriptedMotion& m : due.motions)
        if (m.onEnd != nullptr)
            m.onEnd(m.id);
}

// ------------------------------------------------------------ objects

SHeadlessScene::SObject* SHeadlessScene::Find(int32_t handle)
{
    auto it = m_objects.find(handle);
    return it != m_objects.end() ? &it->second : nullptr;
}

const SHeadlessScene::SObject* SHeadlessScene::Find(int32_t handle) const
{
    auto it = m_objects.find(handle);
    return it != m_objects.end() ? &it->second : nullptr;
}

// Records a handle made by the base class; -1 from the base means creation failed, and nothing is
// kept. An existing record for the handle is reused, with only its kind and name replaced.
int32_t SHeadlessScene::Keep(int32_t handle, EObjectKind kind, const std::string& name)
{
    if (handle == -1)
        return -1;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject& o = m_objects[handle];
    o.state.kind = kind;
    o.state.name = name;
    return handle;
}

// Erases the record and stops the camera following or focusing it; unlike DestroyObject it reports
// nothing.
void SHeadlessScene::Remove(int32_t handle)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_objects.erase(handle);
    if (m_follow == handle)
        m_follow = -1;
    if (m_focus == handle)
        m_focus = -1;
}

// Rounds pos into the integer state read back by Object and NodeValues; callers hold the lock.
void SHeadlessScene::SyncPosition(SObject& o)
{
    o.state.x = Round(o.pos[0]);
    o.state.y = Round(o.pos[1]);
    o.state.z = Round(o.pos[2]);
}

int32_t SHeadlessScene::CreateMesh(int32_t resourceId, int32_t kind)
{
    return Keep(SNullGraphic::CreateMesh(resourceId, kind), EObjectKind::Model, {});
}

// Only a Model takes a model event. Setting one clears modelEventReported, so a new record is
// reported again once the model's load has been reported.
void SHeadlessScene::SetObjectModelEvent(int32_t handle, const SNpcModelEvent& record)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr || o->state.kind != EObjectKind::Model)
        return;
    o->modelEvent = record;
    o->modelEventSet = true;
    o->modelEventReported = false;
}

// Due once a record is set and the load has been reported, and only until it has itself been
// reported.
bool SHeadlessScene::ModelEventDue(const SObject& o)
{
    return o.modelEventSet && o.loadReported && !o.modelEventReported;
}

int32_t SHeadlessScene::CreateEffect(const SEffectCreateParam& param, int32_t a, int32_t b)
{
    const int32_t handle = Keep(SNullGraphic::CreateEffect(param, a, b), EObjectKind::Effect, FieldText(param.name));
    if (handle == -1)
        return -1;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject& o = m_objects[handle];
    // An attached effect starts at its parent's position plus the offset; when the parent is
    // unknown, the offset is taken as an absolute position and the effect stays free.
    double base[3] = {0, 0, 0};
    if (param.attached != 0)
        if (const SObject* parent = Find(param.parent)) {
            o.state.parent = param.parent;
            std::copy(std::begin(parent->pos), std::end(parent->pos), base);
        }
    o.pos[0] = base[0] + param.x;
    o.pos[1] = base[1] + param.y;
    o.pos[2] = base[2] + param.z;
    // A free effect is made at its point; one on a model is where the model is.
    o.state.placed = o.state.parent == -1 && InLoadedMap(o.pos[0], o.pos[1]);
    // scalePercent 150 gives a scale of 1.5.
    o.state.scale = static_cast<float>(param.scalePercent) / 100.0f;
    SyncPosition(o);
    // An effect the library frees itself lasts one pass of its own length.
    if (param.autoRelease != 0)
        o.releaseAtMs = StampNow() + m_timing.Animation(o.state.name).lengthMs;
    return handle;
}

int32_t SHeadlessScene::CreateScreenEffect(const SScreenEffectParam& param)
{
    const int32_t handle =
        Keep(SNullGraphic::CreateScreenEffect(param), EObjectKind::ScreenEffect, FieldText(param.name));
    if (handle != -1) {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        SObject& o = m_objects[handle];
        o.pos[0] = param.x;
        o.pos[1] = param.y;
        SyncPosition(o);
        if (param.autoRelease != 0)
            o.releaseAtMs = StampNow() + m_timing.Animation(o.state.name).lengthMs;
    }
    return handle;
}

int32_t SHeadlessScene::CreateScreenEffect(const char* name, int32_t x, int32_t y)
{
    SScreenEffectParam p;
    const std::string text = Text(name);
    // Copies at most one byte fewer than the name field holds, so a long name is cut short.
    std::memcpy(p.name, text.data(), std::min(text.size(), sizeof p.name - 1));
    p.x = x;
    p.y = y;
    return CreateScreenEffect(p);
}

int32_t SHeadlessScene::CreateSceneEffect(const char* name, int32_t x, int32_t y, int32_t z)
{
    SEffectCreateParam p;
    const std::string text = Text(name);
    std::memcpy(p.name, text.data(), std::min(text.size(), sizeof p.name - 1));
    p.x = x, p.y = y, p.z = z;
    // The move marker stays until it is destroyed.
    p.autoRelease = 0;
    return CreateEffect(p, 0, 0);
}

int32_t SHeadlessScene::CreateImage(const char* name)
{
    return Keep(SNullGraphic::CreateImage(name), EObjectKind::Image, Text(name));
}

// Renames the object after the resource and queues its loaded report; a load after the report was
// made queues nothing more. Returns 0 for an unknown handle or a missing or empty name.
int32_t SHeadlessScene::LoadObjectResource(int32_t handle, const char* name, int32_t mode)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr || name == nullptr || name[0] == '\0')
        return 0;
    o->state.name = name;
    // The node is reported from the next frame step, as a loaded model is.
    if (!o->loadReported)
        o->loadPending = true;
    return 1;
}

// A null resource is stored as an empty string.
void SHeadlessScene::SetObjectSimpleResource(int32_t handle, const char* resource)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        o->state.simpleResource = resource != nullptr ? resource : "";
}

// Stores the last snap for GroundSnap, then moves the followed model to it.
void SHeadlessScene::SnapToGround(const int32_t position[3], int32_t flags, int32_t mode)
{
    if (position == nullptr)
        return;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_snap = SGroundSnap{position[0], position[1], position[2], flags, mode};
    m_snapped = true;
    // The logic hands the scene the own avatar's position on every change;
    // the avatar is the model the camera follows. The scene has no animation
    // that carries the model along, so the model stands where the logic
    // puts it; its ground is flat, so the height is the logic's too. A
    // running move or motion keeps its time and end event, but from here on
    // stays at that point.
    SObject* o = Find(m_follow);
    if (o == nullptr || o->state.kind != EObjectKind::Model)
        return;
    // The logic snaps a walking avatar on at each of its steps, a few times
    // a second: drawn at each snap at once, a walk would hop. It is drawn
    // gliding from where it is drawn now to the new place over the time the
    // last step took, so it arrives as the next snap comes.
    const double now = StampNow();
    double drawnX = 0, drawnY = 0;
    DrawnPosition(*o, now, &drawnX, &drawnY);
    const bool wasPlaced = o->state.placed;
    // The first snap has no earlier one to time against, so it allows the longest glide.
    const double since = o->lastSnapMs >= 0 ? now - o->lastSnapMs : kMaxGlideMs;
    o->lastSnapMs = now;
    SGlide& glide = o->glide;
    // A snap that follows the one before at once keeps the time left of
    // the glide it interrupts.
    const double left = glide.active ? glide.startMs + glide.durationMs - now : 0.0;
    for (int i = 0; i < 3; ++i) {
        o->pos[i] = position[i];
        o->move.from[i] = o->move.to[i] = position[i];
    }
    o->state.placed = InLoadedMap(position[0], position[1]);
    SyncPosition(*o);
    const double dx = position[0] - drawnX, dy = position[1] - drawnY;
    const double reach = kMaxGlideUnits;
    glide = SGlide{};
    // A glide starts only for a model already placed, and only over a short, nonzero jump: a jump
    // farther than kMaxGlideUnits, or a model's first placing, is drawn at the new point at once.
    if (wasPlaced && (dx != 0 || dy != 0) && dx * dx + dy * dy <= reach * reach) {
        glide.active = true;
        glide.from[0] = drawnX, glide.from[1] = drawnY;
        glide.startMs = now;
        // Example: snaps 250 apart with no glide running give a 250 glide; a snap 50 after one
        // that left 200 keeps 200; both are capped at kMaxGlideMs.
        glide.durationMs = std::min<double>(kMaxGlideMs, std::max(since, left));
    }
}

// Copies the last snap out and tells whether any snap has happened yet; out may be null.
bool SHeadlessScene::GroundSnap(SGroundSnap* out) const
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (out != nullptr)
        *out = m_snap;
    return m_snapped;
}

// Returns 0 for an unknown handle and 1 when erased. Attached objects keep the parent handle; with
// it gone, DrawnPosition uses their own pos and Placed looks no further up.
int32_t SHeadlessScene::DestroyObject(int32_t handle)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (m_objects.erase(handle) == 0)
        return 0;
    if (m_follow == handle)
        m_follow = -1;
    if (m_focus == handle)
        m_focus = -1;
    return 1;
}

// Detaching an effect removes it; the parent and group are not consulted.
void SHeadlessScene::DetachObjectEffect(int32_t parent, int32_t effect, int32_t group)
{
    Remove(effect);
}

// A plain move is cancelled but a motion is kept, so the next step puts pos back on the motion's
// path. Any glide stops, so the object is drawn at the new point at once.
void SHeadlessScene::SetObjectPosition(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t direction)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return;
    if (!o->move.motion)
        o->move.active = false;
    o->glide.active = false;
    o->pos[0] = x, o->pos[1] = y, o->pos[2] = z;
    o->state.heading = direction;
    o->state.placed = InLoadedMap(x, y);
    SyncPosition(*o);
}

void SHeadlessScene::SetObjectPositionWithAction(int32_t handle, const SPositionActionParam& param)
{
    // The current heading is read so the position change leaves it as it was; the lock is released
    // before SetObjectPosition and PlayAnimation, which each take it themselves.
    int32_t heading = 0;
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        if (const SObject* o = Find(handle))
            heading = o->state.heading;
    }
    SetObjectPosition(handle, param.x, param.y, param.z, heading);
    if (param.action[0] != '\0') {
        SAnimPlayParam play;
        play.object = handle;
        // The whole name field is copied and its last byte then forced to a terminator, so the
        // played name is always bounded.
        std::memcpy(play.name, param.action, sizeof play.name);
        play.name[kSceneNameSize - 1] = '\0';
        play.loopCount = 1;
        PlayAnimation(play);
    }
}

// Starts an unnamed, non-motion move from the object's pos to the target, or in place when to is
// null; a duration below 0 counts as 0, which ends the move on the next step.
void SHeadlessScene::StartPlainMove(int32_t handle, const int32_t* to, int32_t ms)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return;
    SMove& m = o->move;
    m = SMove{};
    m.active = true;
    std::copy(std::begin(o->pos), std::end(o->pos), m.from);
    std::copy(std::begin(o->pos), std::end(o->pos), m.to);
    if (to != nullptr) {
        std::copy(to, to + 3, m.to);
        // A model that had no place does not come from where it was kept.
        if (!o->state.placed)
            std::copy(to, to + 3, m.from);
        o->state.placed = InLoadedMap(to[0], to[1]);
    }
    m.startMs = StampNow();
    m.durationMs = std::max(0, ms);
}

void SHeadlessScene::MoveObjectTo(int32_t handle, const SMoveToParam& param, int32_t ms, int32_t distance,
                                  int32_t flag)
{
    const int32_t to[3] = {param.x, param.y, param.z};
    StartPlainMove(handle, to, ms);
}

// The scene has no path shapes: the object stays where it is for the path's
// time, then the move ends.
void SHeadlessScene::MoveObjectAlongPath(const char* path, int32_t handle, int32_t ms, int32_t a, int32_t b)
{
    StartPlainMove(handle, nullptr, ms);
}

// mask bits: 1 sets pitch, 2 heading, 4 roll; 7 sets all three.
void SHeadlessScene::SetFacing(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t mask)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return;
    if (mask & 1)
        o->state.pitch = pitch;
    if (mask & 2)
        o->state.heading = heading;
    if (mask & 4)
        o->state.roll = roll;
}

// Turns take their end value at once: nothing waits for a turn to end.
void SHeadlessScene::SetObjectRotation(int32_t handle, int32_t a, int32_t b, int32_t c) { SetFacing(handle, a, b, c, 7); }

void SHeadlessScene::RotateObjectTo(int32_t handle, int32_t a, int32_t b, int32_t c, int32_t ms)
{
    SetFacing(handle, a, b, c, 7);
}

void SHeadlessScene::SetObjectOrientation(int32_t handle, int32_t pitch, int32_t heading, int32_t roll,
                                          int32_t selector, int32_t mask)
{
    SetFacing(handle, pitch, heading, roll, mask);
}

void SHeadlessScene::TurnObjectTo(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t ms,
                                  int32_t selector, int32_t mask)
{
    SetFacing(handle, pitch, heading, roll, mask);
}

void SHeadlessScene::TurnObjectSmooth(int32_t handle, int32_t selector, int32_t pitch, int32_t heading, int32_t roll,
                                      int32_t ms)
{
    SetFacing(handle, pitch, heading, roll, 7);
}

// A nonzero mode makes Draw point the avatar's heading line along the camera heading instead of
// the model's own heading.
void SHeadlessScene::SetLocalAvatarMode(int32_t mode)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_localAvatarMode = mode;
}

void SHeadlessScene::SetObjectScale(int32_t handle, float scale)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        o->state.scale = scale;
}

// The time is ignored: the scale applies at once.
void SHeadlessScene::ScaleObjectTo(int32_t handle, float scale, float ms) { SetObjectScale(handle, scale); }

// Visibility decides whether Draw and Pick consider the object at all.
void SHeadlessScene::SetShown(int32_t handle, bool visible)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        o->state.visible = visible;
}

void SHeadlessScene::SetObjectVisible(int32_t handle, int32_t visible, int32_t fade) { SetShown(handle, visible != 0); }
void SHeadlessScene::SetVisible(int32_t handle, int32_t visible, int32_t fade) { SetShown(handle, visible != 0); }
void SHeadlessScene::SetVisibleNow(int32_t handle, int32_t visible) { SetShown(handle, visible != 0); }
// An inactive object is hidden just like an invisible one.
void SHeadlessScene::SetObjectActive(int32_t handle, int32_t active) { SetShown(handle, active != 0); }

// Unknown kinds, and kinds with fewer words than they read, leave the state unchanged.
void SHeadlessScene::SetObjectMaterial(int32_t handle, const SMaterialParam& param)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return;
    // Outline (kind 2): on, and its second word marks the selected target.
    if (param.kind == 2 && param.count >= 2)
        o->state.selected = param.words[0] != 0 && param.words[1] != 0;
    // Tint (kind 5): on or off, the target in range.
    if (param.kind == 5 && param.count >= 1)
        o->state.tinted = param.words[0] != 0;
    // Alpha (kind 3): a percentage.
    if (param.kind == 3 && param.count >= 1)
        o->state.alpha = static_cast<float>(param.words[0]) / 100.0f;
}

// PickScene matches this mask against the pick's masks; 0 keeps the object out of mask-based
// picks.
void SHeadlessScene::SetObjectPickMask(int32_t handle, int32_t mask)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        o->state.pickMask = mask;
}

void SHeadlessScene::UnregisterPick(int32_t handle) { SetObjectPickMask(handle, 0); }

// The child takes the parent's current position; after that DrawnPosition draws it wherever the
// parent is drawn. Attaching to itself or to an unknown parent does nothing.
void SHeadlessScene::AttachObject(int32_t parent, int32_t handle, const char* node, int32_t flag, const char* text)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    const SObject* p = Find(parent);
    if (o == nullptr || p == nullptr || parent == handle)
        return;
    o->state.parent = parent;
    std::copy(std::begin(p->pos), std::end(p->pos), o->pos);
    SyncPosition(*o);
}

// Detaches only when the given parent is the current one; the object keeps its last pos.
void SHeadlessScene::DetachObject(int32_t parent, int32_t handle, int32_t flag)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle); o != nullptr && o->state.parent == parent)
        o->state.parent = -1;
}

// Stores only hit, animation-end, motion-end and action-trigger handlers; any other kind is
// dropped. Handlers keep their order, and duplicates are all kept, each firing on its own.
void SHeadlessScene::AddObjectEventHandler(int32_t handle, int32_t kind, const SObjectEventHandler& handler)
{
    if (kind != kObjectEventHit && kind != kObjectEventAnimEnd && kind != kObjectEventMotionEnd &&
        kind != kObjectEventActionTrigger)
        return;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        o->handlers.emplace_back(kind, handler);
}

void SHeadlessScene::SetObjectMotion(int32_t handle, int32_t kind, const SObjectMotion& motion)
{
    // Only the kind that reports its end is timed; it lasts one pass of the
    // default length.
    if (kind != 3 || motion.onEnd == nullptr)
        return;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (Find(handle) == nullptr)
        return;
    // The motion is tracked apart from the object, so it still fires if the object is destroyed
    // first.
    m_motions.push_back({motion.onEnd, motion.id, StampNow() + SSceneTiming::kDefaultLengthMs});
}

// ------------------------------------------------------------ node queries

int32_t SHeadlessScene::NodeValues(uint32_t node, bool rotation, int32_t out[3]) const
{
    // The node id is the handle; node 0 and unknown handles give zeros and return 0. rotation
    // selects pitch, heading and roll instead of x, y and z.
    std::lock_guard<std::mutex> hold(m_sceneLock);
    const SObject* o = node != 0 ? Find(static_cast<int32_t>(node)) : nullptr;
    if (o == nullptr) {
        out[0] = out[1] = out[2] = 0;
        return 0;
    }
    const SObjectState& s = o->state;
    out[0] = rotation ? s.pitch : s.x;
    out[1] = rotation ? s.heading : s.y;
    out[2] = rotation ? s.roll : s.z;
    return 1;
}

int32_t SHeadlessScene::GetNodePosition(int32_t out[3], uint32_t node) { return NodeValues(node, false, out); }

int32_t SHeadlessScene::GetNodeRotation(int32_t out[3], uint32_t node) { return NodeValues(node, true, out); }

int32_t SHeadlessScene::GetNodeAngle(uint32_t node, int32_t selector, int32_t out[3])
{
    return GetNodeRotation(out, node);
}

// True only for a model whose load was reported and an animation listed in the timing table; the
// flag is ignored.
int32_t SHeadlessScene::HasAnimation(uint32_t node, const char* name, int32_t flag)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    const SObject* o = Find(static_cast<int32_t>(node));
    return node != 0 && o != nullptr && o->loadReported && name != nullptr && m_timing.Listed(name) ? 1 : 0;
}

// ------------------------------------------------------------ animation

void SHeadlessScene::DropEndHandlers(SObject& o, const std::string& name, int32_t kind)
{
    // Removes handlers of the given kind for a name no layer still plays, so an animation cut
    // short reports no end; empty names are left alone.
    if (name.empty() || Playing(o, name))
        return;
    o.handlers.erase(std::remove_if(o.handlers.begin(), o.handlers.end(),
                                    [&](const auto& h) { return h.first == kind && FieldText(h.second.name) == name; }),
                     o.handlers.end());
}

// Starts the animation on layer 0, 1 or both; a speed of 0 or below plays at 1, and the new
// layer's trigger count starts at 0.
void SHeadlessScene::PlayAnimation(const SAnimPlayParam& param)
{
    const std::string name = FieldText(param.name);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(param.object);
    if (o == nullptr || name.empty())
        return;
    SLayer next;
    next.name = name;
    next.startMs = StampNow();
    next.lengthMs = m_timing.Animation(name).lengthMs;
    next.speed = param.speed > 0 ? param.speed : 1.0f;
    next.loops = param.loopCount;
    for (int layer = 0; layer < 2; ++layer) {
        if (!OnLayer(param.layer, layer))
            continue;
        const std::string replaced = o->layers[layer].name;
        // The layer is cleared before DropEndHandlers, so the replaced name counts as ended unless
        // the other layer still plays it.
        o->layers[layer] = SLayer{};
        // The replaced one (or the same one restarted) reports no end; the
        // caller registers the new end handler after this call.
        DropEndHandlers(*o, replaced, kObjectEventAnimEnd);
        o->layers[layer] = next;
    }
}

// Stops every layer playing the name and drops its end handlers without firing them; playTag is
// not consulted.
void SHeadlessScene::StopAnimation(int32_t handle, const char* name, int32_t playTag)
{
    const std::string text = Text(name);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return;
    for (SLayer& l : o->layers)
        if (!l.name.empty() && l.name == text)
            l = SLayer{};
    DropEndHandlers(*o, text, kObjectEventAnimEnd);
}

void SHeadlessScene::SetAnimationSpeed(int32_t handle, float speed, const char* name, int32_t playTag)
{
    const std::string text = Text(name);
    // Speeds of 0 or below are ignored.
    if (speed <= 0)
        return;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return;
    for (SLayer& l : o->layers)
        if (!l.name.empty() && l.name == text) {
            // Keep the point reached: only what remains runs at the new speed.
            const double progress = (StampNow() - l.startMs) * l.speed;
            l.speed = speed;
            // Example: started at 0 at speed 1, now 1000, so progress is 1000; at speed 2 the
            // start becomes 500, and (1000 - 500) * 2 is still 1000.
            l.startMs = StampNow() - progress / speed;
        }
}

// The new loop count changes the end time at once: a layer already past its new end ends on the
// next step, and a negative count makes it endless.
void SHeadlessScene::SetAnimationLoop(int32_t handle, const char* name, int32_t loop)
{
    const std::string text = Text(name);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        for (SLayer& l : o->layers)
            if (!l.name.empty() && l.name == text)
                l.loops = loop;
}

// Moves every layer playing the name to param.time in its own time, with negative times counted as
// 0; returns 1 when any layer matched.
int32_t SHeadlessScene::SetAnimationTime(int32_t handle, const SAnimTimeParam& param)
{
    const std::string text = FieldText(param.name);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return 0;
    int32_t found = 0;
    for (SLayer& l : o->layers)
        if (!l.name.empty() && l.name == text) {
            // Example: time 600 at speed 2 puts the start 300 before now.
            l.startMs = StampNow() - std::max(0, param.time) / l.speed;
            // The part skipped fires no trigger; a part gone back over fires
            // again when it is passed anew.
            l.triggersDone = TriggersReached(l);
            found = 1;
        }
    return found;
}

// Plays the named animation once; the other arguments are not consulted. Returns 0 for an unknown
// handle or an empty name, and the lock is released before PlayAnimation takes it again.
int32_t SHeadlessScene::PlayActionByName(int32_t handle, const char* name, int32_t a, int32_t b, int32_t position,
                                         int32_t flag, int32_t c, int32_t d)
{
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        if (Find(handle) == nullptr || name == nullptr || name[0] == '\0')
            return 0;
    }
    SAnimPlayParam play;
    play.object = handle;
    const std::string text = name;
    std::memcpy(play.name, text.data(), std::min(text.size(), sizeof play.name - 1));
    play.loopCount = 1;
    PlayAnimation(play);
    return 1;
}

// ------------------------------------------------------------ motions

int32_t SHeadlessScene::StartMove(int32_t handle, const SMotionParam& param, bool restart)
{
    // Starts or re-aims a named motion towards param's point. Timing restarts when asked, or when
    // no motion of this name runs, and then lasts one pass of the animation's length.
    const std::string name = FieldText(param.name);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr)
        return 0;
    SMove& m = o->move;
    if (restart || !m.active || !m.motion || m.name != name) {
        m = SMove{};
        m.startMs = StampNow();
        m.durationMs = m_timing.Animation(name).lengthMs;
    }
    // A motion keeps its time when it is only aimed anew.
    m.active = true;
    m.motion = true;
    m.name = name;
    std::copy(std::begin(o->pos), std::end(o->pos), m.from);
    const double elapsed = StampNow() - m.startMs;
    // Example: a 1000-long motion aimed anew 400 in gets 600 more from now; when elapsed is 0 or
    // past the end, the timing is left as it is.
    if (elapsed > 0 && elapsed < m.durationMs) {
        // Aimed anew mid-way: the rest of the way in the rest of the time.
        m.startMs = StampNow();
        m.durationMs -= elapsed;
    }
    m.to[0] = param.x, m.to[1] = param.y, m.to[2] = param.z;
    // An object not yet placed starts at the target instead of sliding in from where it was kept.
    if (!o->state.placed)
        std::copy(std::begin(m.to), std::end(m.to), m.from);
    o->state.placed = InLoadedMap(param.x, param.y);
    return 1;
}

int32_t SHeadlessScene::StartMotion(int32_t handle, const SMotionParam& param) { return StartMove(handle, param, true); }
// Re-aims without restarting the time of a running motion of the same name.
int32_t SHeadlessScene::UpdateMotion(int32_t handle, const SMotionParam& param) { return StartMove(handle, param, false); }
int32_t SHeadlessScene::StartMotionEx(int32_t handle, const SMotionParam& param) { return StartMove(handle, param, true); }

int32_t SHeadlessScene::StartMotionWithSpeed(int32_t handle, const SMotionParam& param)
{
    return StartMove(handle, param, true);
}

// An empty name stops any running motion, and another motion's name stops nothing; returns 1 only
// when a motion was stopped.
int32_t SHeadlessScene::StopMotion(int32_t handle, const SMotionParam& param)
{
    const std::string name = FieldText(param.name);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    SObject* o = Find(handle);
    if (o == nullptr || !o->move.active || !o->move.motion || (!name.empty() && name != o->move.name))
        return 0;
    // Stopped where it is; a stop is the caller's own and reports no end.
    o->move.active = false;
    return 1;
}

// ------------------------------------------------------------ view and picks

bool SHeadlessScene::Placed(const SObject& o) const
{
    // A chain of attachments is short; the bound keeps a loop of them finite.
    const SObject* at = &o;
    // An object counts as placed if it or an ancestor within 8 steps is placed, so attached
    // effects show wherever their model does.
    for (int depth = 0; depth < 8 && at != nullptr; ++depth) {
        if (at->state.placed)
            return true;
        at = at->state.parent != -1 ? Find(at->state.parent) : nullptr;
    }
    return false;
}

// With no map size known (width or height 0 or less), every non-negative point counts as inside.
bool SHeadlessScene::InLoadedMap(double x, double y) const
{
    // No map has a negative coordinate: the logic's (-1, -1) means "in no
    // map".
    if (x < 0 || y < 0)
        return false;
    const SGeoMapSize map = MapSize();
    return map.width <= 0 || map.height <= 0 || (x < map.width && y < map.height);
}

// Scene time as CatchUp would make it now, without changing the clock, so const drawing and
// picking see the moment between steps.
double SHeadlessScene::DrawNow() const
{
    double now = m_nowMs;
    if (m_clockStarted)
        now += static_cast<double>(plat::TicksSince(plat::TickCount(), m_lastTick)) * TimeScale();
    return now;
}

// The centre comes from the followed model if it is placed, else a position set by
// SetCameraPosition, else the map's middle, which is (0, 0) with no map.
void SHeadlessScene::CameraCentre(double now, double* x, double* y) const
{
    if (const SObject* o = Find(m_follow); o != nullptr && Placed(*o)) {
        DrawnPosition(*o, now, x, y);
    } else if (m_camPosSet) {
        *x = m_camPos[0], *y = m_camPos[1];
    } else {
        const SGeoMapSize map = MapSize();
        *x = std::max(0, map.width) / 2.0;
        *y = std::max(0, map.height) / 2.0;
    }
}

// Chooses the centre and world units per pixel: following a placed avatar in a loaded map,
// kViewSpan fits the shorter side; otherwise the whole map fits inside the margins; otherwise
// CameraCentre with SView's own scale.
SHeadlessScene::SView SHeadlessScene::ViewOf(int32_t w, int32_t h, double now) const
{
    SView v;
    v.width = w, v.height = h;
    const SGeoMapSize map = MapSize();
    const bool mapLoaded = map.width > 0 && map.height > 0;
    const SObject* followed = Find(m_follow);
    if (mapLoaded && followed != nullptr && Placed(*followed) && w > 0 && h > 0) {
        // Around the avatar: the objects near it stand apart.
        const int32_t side = std::min(w, h);
        // Integer ceiling of kViewSpan over the shorter side, and never below 1.
        v.scale = std::max(1, (kViewSpan + side - 1) / side);
        DrawnPosition(*followed, now, &v.cx, &v.cy);
        return v;
    }
    const int32_t roomW = w - 2 * kViewMargin, roomH = h - 2 * kViewMargin;
    if (mapLoaded && roomW > 0 && roomH > 0) {
        // The whole map in view: the smallest whole scale that holds it.
        const int64_t byWidth = (static_cast<int64_t>(map.width) + roomW - 1) / roomW;
        const int64_t byHeight = (static_cast<int64_t>(map.height) + roomH - 1) / roomH;
        // Example: a 4000 by 3000 map in 800 by 600 of room needs 5 both ways, so the scale is 5
        // unless kWorldPerPixel is larger.
        v.scale = static_cast<int32_t>(std::max<int64_t>(kWorldPerPixel, std::max(byWidth, byHeight)));
        v.cx = map.width / 2.0;
        v.cy = map.height / 2.0;
        return v;
    }
    CameraCentre(now, &v.cx, &v.cy);
    return v;
}

// Target() is read before locking; ViewOf runs under the lock because it reads the objects and the
// clock.
SHeadlessScene::SView SHeadlessScene::CurrentView() const
{
    const SGraphicTargetRect target = Target();
    std::lock_guard<std::mutex> hold(m_sceneLock);
    return ViewOf(target.clientWidth, target.clientHeight, DrawNow());
}

// World y grows upwards and screen y downwards, hence the minus. Example: width 800, cx 1000,
// scale 5: world x 1500 lands at 400 + 100 = 500.
void SHeadlessScene::ToScreen(const SView& v, double x, double y, int32_t* sx, int32_t* sy)
{
    *sx = v.width / 2 + Round((x - v.cx) / v.scale);
    *sy = v.height / 2 - Round((y - v.cy) / v.scale);
}

// The inverse of ToScreen, up to rounding.
void SHeadlessScene::ToWorld(const SView& v, int32_t sx, int32_t sy, int32_t* x, int32_t* y)
{
    *x = Round(v.cx + static_cast<double>(sx - v.width / 2) * v.scale);
    *y = Round(v.cy - static_cast<double>(sy - v.height / 2) * v.scale);
}

void SHeadlessScene::WorldToScreen(int32_t x, int32_t y, int32_t* sx, int32_t* sy) const
{
    ToScreen(CurrentView(), x, y, sx, sy);
}

void SHeadlessScene::ScreenToWorld(int32_t sx, int32_t sy, int32_t* x, int32_t* y) const
{
    ToWorld(CurrentView(), sx, sy, x, y);
}

int32_t SHeadlessScene::ViewScale() const { return CurrentView().scale; }

// The table's radius times the object's scale, turned into pixels at this view scale and held
// between kMinMarkerRadius and 200; a view scale of 0 gives the minimum.
int32_t SHeadlessScene::MarkerPixels(const SObject& o, int32_t scale) const
{
    // A bound keeps an odd radius in the table from filling the window.
    constexpr double kMaxPixels = 200;
    const double sphere = m_timing.Radius(o.state.name) * static_cast<double>(o.state.scale);
    const double pixels = scale > 0 ? std::min(kMaxPixels, sphere / scale) : 0.0;
    return std::max(kMinMarkerRadius, Round(pixels));
}

// 0 for an object with no radius in the table, which Pick then never hits.
double SHeadlessScene::PickRadius(const SObject& o, int32_t scale) const
{
    const double sphere = m_timing.Radius(o.state.name) * static_cast<double>(o.state.scale);
    if (sphere <= 0)
        return 0.0;
    // Every pixel of the marker hits: its centre is rounded to a pixel, so
    // a pixel's world point lies up to 0.71 pixels further out.
    return std::max(sphere, (MarkerPixels(o, scale) + 0.75) * scale);
}

// ViewScale takes the lock itself, so it is read before this method locks.
int32_t SHeadlessScene::MarkerRadius(int32_t handle) const
{
    const int32_t scale = ViewScale();
    std::lock_guard<std::mutex> hold(m_sceneLock);
    const SObject* o = Find(handle);
    return o != nullptr && o->state.kind == EObjectKind::Model ? MarkerPixels(*o, scale) : 0;
}

// Turns the click into a world point and records the candidate whose sphere top is highest there;
// hidden, unplaced and unknown candidates are skipped.
void SHeadlessScene::Pick(int32_t sx, int32_t sy, const std::vector<int32_t>& candidates, SScenePick* out) const
{
    const SView view = CurrentView();
    int32_t wx = 0, wy = 0;
    ToWorld(view, sx, sy, &wx, &wy);
    const int32_t scale = view.scale;
    std::lock_guard<std::mutex> hold(m_sceneLock);
    *out = SScenePick{};
    double bestTop = -1e300;
    const double now = DrawNow();
    for (int32_t handle : candidates) {
        const SObject* o = Find(handle);
        // What is not drawn is not hit.
        if (o == nullptr || !o->state.visible || !Placed(*o))
            continue;
        // A click on the marker drawn for a model hits it, however small the
        // model is at this scale.
        const double r = PickRadius(*o, scale);
        double x = 0, y = 0;
        DrawnPosition(*o, now, &x, &y);
        const double dx = wx - x, dy = wy - y;
        const double d2 = dx * dx + dy * dy;
        if (r <= 0 || d2 > r * r)
            continue;
        // The ray comes from above: it meets the sphere (resting on the
        // object's position) first at its upper surface.
        const double top = o->pos[2] + r + std::sqrt(r * r - d2);
        // A tie keeps the earlier candidate.
        if (top > bestTop) {
            bestTop = top;
            *out = SScenePick{0, wx, wy, Round(top), static_cast<uint32_t>(handle)};
        }
    }
    if (out->kind == 0)
        return;
    // The ground of the flat world, inside the loaded map only.
    if (InLoadedMap(wx, wy))
        *out = SScenePick{1, wx, wy, 0, 0};
}

// Candidates are the models whose pick mask shares a bit with mask or extraMask; the hit goes
// through out, and the return value only tells whether a scene name was given.
bool SHeadlessScene::PickScene(const char* scene, int32_t mask, int32_t extraMask, int32_t x, int32_t y,
                               int32_t flags, int32_t originX, int32_t originY, int32_t originZ, SScenePick* out)
{
    std::vector<int32_t> candidates;
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        for (const auto& [handle, o] : m_objects)
            if (o.state.kind == EObjectKind::Model && (o.state.pickMask & (mask | extraMask)) != 0)
                candidates.push_back(handle);
    }
    Pick(x, y, candidates, out);
    return scene != nullptr;
}

// Candidates come from the caller's node list instead of pick masks; a null list or a count of 0
// or less gives none.
void SHeadlessScene::PickScene(SPickResult* out, const char* scene, int32_t x, int32_t y, int32_t mask, int32_t flags,
                               int32_t reference, const uint32_t* nodes, int32_t count, int32_t secondMask)
{
    std::vector<int32_t> candidates;
    if (nodes != nullptr)
        for (int32_t i = 0; i < count; ++i)
            candidates.push_back(static_cast<int32_t>(nodes[i]));
    Pick(x, y, candidates, out);
}

// ------------------------------------------------------------ camera

int32_t SHeadlessScene::GetCameraParam(int32_t kind)
{
    // Only kind 10 has a value, the heading; every other kind reads 0.
    std::lock_guard<std::mutex> hold(m_sceneLock);
    return kind == 10 ? m_camHeading : 0;
}

void SHeadlessScene::GetCameraValues(int32_t values[3])
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    // The library's order: pitch, distance, heading (the readers take the
    // heading from the third word).
    values[0] = m_camPitch;
    values[1] = m_camDistance;
    values[2] = m_camHeading;
}

// Pitch is summed without bounds; the heading wraps into 0..65535. Example: 100 turned by -200
// gives 65436.
void SHeadlessScene::RotateCamera(int32_t pitch, int32_t yaw)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_camPitch += pitch;
    m_camHeading = ((m_camHeading + yaw) % kFullTurn + kFullTurn) % kFullTurn;
}

// The camera takes the end of a timed turn at once.
void SHeadlessScene::RotateCameraTimed(int32_t pitch, int32_t yaw, int32_t ms) { RotateCamera(pitch, yaw); }

void SHeadlessScene::ZoomCamera(int32_t amount)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    // The distance never goes below 0.
    m_camDistance = std::max(0, m_camDistance + amount);
}

// The handle is stored as given, even one with no object; Draw and ViewOf then find nothing to
// follow.
void SHeadlessScene::SetCameraFollowObject(int32_t handle)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_follow = handle;
}

void SHeadlessScene::SetCameraTarget(int32_t handle) { SetCameraFollowObject(handle); }

// The focus is stored even for an unknown handle; the result tells whether it is 0 or a known
// object.
int32_t SHeadlessScene::SetFocusObject(int32_t handle)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_focus = handle;
    return handle == 0 || Find(handle) != nullptr ? 1 : 0;
}

void SHeadlessScene::SetCameraPosition(int32_t x, int32_t y, int32_t z, int32_t flag)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_camPos[0] = x, m_camPos[1] = y, m_camPos[2] = z;
    m_camPosSet = true;
}

// SetCameraPosition takes the lock itself, so following stops in a second lock section just after
// it.
void SHeadlessScene::SetCameraFree(const int32_t position[3], const int32_t range[3])
{
    SetCameraPosition(position[0], position[1], position[2], 0);
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_follow = -1;
}

void SHeadlessScene::MoveCameraTo(const int32_t position[3], int32_t ms)
{
    SetCameraPosition(position[0], position[1], position[2], 0);
}

// Following is left as it was.
void SHeadlessScene::ResetCamera()
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_camHeading = m_camPitch = m_camDistance = 0;
    m_camPosSet = false;
}

// Angle in degrees within -180..180 of the line from to towards from, measured from +y and reduced
// by the camera heading. Example: from lying straight +x of to gives 90; a heading of 16384 takes
// 90 off, giving 0.
float SHeadlessScene::GetDirectionAngle(const int32_t from[3], const int32_t to[3])
{
    const double dx = static_cast<double>(from[0]) - to[0];
    const double dy = static_cast<double>(from[1]) - to[1];
    if (dx == 0 && dy == 0)
        return 0.0f;
    // North up on the screen, turned by the camera's heading.
    int32_t heading = 0;
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        heading = m_camHeading;
    }
    double deg = std::atan2(dx, dy) * 180.0 / M_PI - heading * 360.0 / kFullTurn;
    while (deg > 180.0)
        deg -= 360.0;
    while (deg < -180.0)
        deg += 360.0;
    return static_cast<float>(deg);
}

// ------------------------------------------------------------ movie mode and images

void SHeadlessScene::SetMovieMode(int32_t on)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_movie = on != 0;
}

// Counts calls and keeps only the last value and flag, read back by EnterGameViewCount.
void SHeadlessScene::OnEnterGameView(float value, int32_t flag)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    ++m_enterGameViews;
    m_enterGameValue = value;
    m_enterGameFlag = flag;
}

int32_t SHeadlessScene::EnterGameViewCount(float* value, int32_t* flag) const
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    *value = m_enterGameValue;
    *flag = m_enterGameFlag;
    return m_enterGameViews;
}

void SHeadlessScene::SetMovieResolution(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    m_movieWidth = width, m_movieHeight = height;
}

// An image counts as placed wherever it is put, inside the map or not.
void SHeadlessScene::SetImagePosition(int32_t handle, int32_t x, int32_t y, int32_t z)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle)) {
        o->pos[0] = x, o->pos[1] = y, o->pos[2] = z;
        o->state.placed = true;
        SyncPosition(*o);
    }
}

// Image moves, fades and scalings take their end values at once.
void SHeadlessScene::MoveImageTo(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t ms, int32_t flag)
{
    SetImagePosition(handle, x, y, z);
}

void SHeadlessScene::SetImageAlpha(int32_t handle, float alpha)
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    if (SObject* o = Find(handle))
        o->state.alpha = alpha;
}

void SHeadlessScene::FadeImageTo(int32_t handle, float alpha) { SetImageAlpha(handle, alpha); }
void SHeadlessScene::FadeImageTo(int32_t handle, float alpha, int32_t ms) { SetImageAlpha(handle, alpha); }
// Only the horizontal scale is kept.
void SHeadlessScene::SetImageScale(int32_t handle, float sx, float sy) { SetObjectScale(handle, sx); }

// ------------------------------------------------------------ read back

bool SHeadlessScene::Object(int32_t handle, SObjectState* out) const
{
    // Copies the state with each layer's animation name, whether a move runs and how many handlers
    // wait; an unknown handle returns false and leaves out untouched.
    std::lock_guard<std::mutex> hold(m_sceneLock);
    const SObject* o = Find(handle);
    if (o == nullptr)
        return false;
    *out = o->state;
    for (int i = 0; i < 2; ++i)
        out->layerAnim[i] = o->layers[i].name;
    out->moving = o->move.active;
    out->handlers = o->handlers.size();
    return true;
}

size_t SHeadlessScene::ObjectCount() const
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    return m_objects.size();
}

double SHeadlessScene::SceneTimeMs() const
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    return m_nowMs;
}

bool SHeadlessScene::MovieMode() const
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    return m_movie;
}

int32_t SHeadlessScene::CameraFollow() const
{
    std::lock_guard<std::mutex> hold(m_sceneLock);
    return m_follow;
}

// ------------------------------------------------------------ drawing

void SHeadlessScene::DrawnPosition(const SObject& o, double now, double* x, double* y) const
{
    // The position to draw at time now: an attached object uses its parent's, a running move is
    // interpolated at now instead of the last step, and a running glide blends from where it began
    // towards that point.
    const SObject* at = &o;
    // What is attached to a model goes where the model goes.
    if (o.state.parent != -1)
        if (const SObject* parent = Find(o.state.parent))
            at = parent;
    *x = at->pos[0], *y = at->pos[1];
    const SMove& m = at->move;
    if (m.active) {
        const double t = m.durationMs > 0 ? (now - m.startMs) / m.durationMs : 1.0;
        const double f = std::min(1.0, std::max(0.0, t));
        *x = m.from[0] + (m.to[0] - m.from[0]) * f;
        *y = m.from[1] + (m.to[1] - m.from[1]) * f;
    }
    const SGlide& g = at->glide;
    if (!g.active || g.durationMs <= 0 || now >= g.startMs + g.durationMs)
        return;
    // Example: a glide from x 0 towards 100 lasting 200, 50 in: f is 0.25, so x is drawn at 25;
    // once the duration ends the glide no longer applies.
    const double f = std::max(0.0, (now - g.startMs) / g.durationMs);
    *x = g.from[0] + (*x - g.from[0]) * f;
    *y = g.from[1] + (*y - g.from[1]) * f;
}

// Draws grid lines every kGridStep world units inside the map, clipped to the window, and none at
// all when they would be closer than kMinGridPixels.
void SHeadlessScene::DrawGrid(ISceneCanvas& canvas, const SView& view, const SGeoMapSize& map)
{
    if (map.width <= 0 || map.height <= 0 || view.scale <= 0 || kGridStep / view.scale < kMinGridPixels)
        return;
    // The map's part of the area, in pixels.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ToScreen(view, 0, map.height, &left, &top);
    ToScreen(view, map.width, 0, &right, &bottom);
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, view.width - 1), bottom = std::min(bottom, view.height - 1);
    if (left > right || top > bottom)
        return;
    // The world lines in view: multiples of the step inside the map.
    const auto lines = [&view](double centre, int32_t pixels, int32_t size, int64_t* first, int64_t* last) {
        // half reaches one pixel past each edge; first and last are the outermost multiples of the
        // step within that reach, clamped to 0 and the map's size.
        const double half = (pixels / 2.0 + 1) * view.scale;
        *first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil((centre - half) / kGridStep)) * kGridStep);
        *last = std::min<int64_t>(size, static_cast<int64_t>(std::floor((centre + half) / kGridStep)) * kGridStep);
    };
    int64_t first = 0, last = 0;
    int32_t sx = 0, sy = 0;
    lines(view.cx, view.width, map.width, &first, &last);
    for (int64_t x = first; x <= last; x += kGridStep) {
        ToScreen(view, static_cast<double>(x), 0, &sx, &sy);
        canvas.FillRect(sx, top, 1, bottom - top + 1, kGridColour);
    }
    lines(view.cy, view.height, map.height, &first, &last);
    for (int64_t y = first; y <= last; y += kGridStep) {
        ToScreen(view, 0, static_cast<double>(y), &sx, &sy);
        canvas.FillRect(left, sy, right - left + 1, 1, kGridColour);
    }
}

// Gathers markers under the lock, then draws outside it: background, grid, map outline, heading
// line, markers by rank, and names. When BeginScene fails nothing is drawn and EndScene is not
// called.
void SHeadlessScene::Draw(ISceneCanvas& canvas) const
{
    int32_t w = 0, h = 0;
    if (!canvas.BeginScene(&w, &h))
        return;
    canvas.FillRect(0, 0, w, h, kBackground);
    struct SMark {
        int32_t sx, sy;
        int32_t radius;   // half the marker's side, in pixels
        uint32_t rgb;
        bool model;
        bool named;
        std::string name;
    };
    std::vector<SMark> marks;
    // The line from the avatar: the heading its model faces, the way a cast
    // of it goes.
    int32_t heading = 0;
    int32_t headingX = w / 2, headingY = h / 2, headingFrom = kMinMarkerRadius;
    SView view;
    {
        std::lock_guard<std::mutex> hold(m_sceneLock);
        // The moment of drawing: the scene's time moves on between the
        // logic's steps.
        const double now = DrawNow();
        view = ViewOf(w, h, now);
        heading = m_camHeading;
        for (const auto& [handle, o] : m_objects) {
            // Images, screen effects, and hidden or unplaced objects get no marker.
            if (!o.state.visible || o.state.kind == EObjectKind::Image ||
                o.state.kind == EObjectKind::ScreenEffect || !Placed(o))
                continue;
            const bool model = o.state.kind == EObjectKind::Model;
            const uint32_t rgb = !model                                ? kEffectColour
                                 : handle == m_follow                 ? kAvatarColour
                                 : o.state.selected || o.state.tinted ? kTargetColour
                                                                      : kModelColour;
            double x = 0, y = 0;
            DrawnPosition(o, now, &x, &y);
            const int32_t radius = model ? MarkerPixels(o, view.scale) : kEffectMarkerSize / 2;
            // Attached effects carry no name, so only models and free effects are labelled.
            SMark m{0, 0, radius, rgb, model, model || o.state.parent == -1, o.state.name};
            ToScreen(view, x, y, &m.sx, &m.sy);
            marks.push_back(std::move(m));
            if (handle == m_follow) {
                headingX = marks.back().sx, headingY = marks.back().sy, headingFrom = radius;
                // With no followed model drawn, the line starts at the window centre and points
                // along the camera heading.
                heading = m_localAvatarMode != 0 ? m_camHeading : o.state.heading;
            }
        }
    }
    const SGeoMapSize map = MapSize();
    DrawGrid(canvas, view, map);
    // The map's outline, where it is in view.
    if (map.width > 0 && map.height > 0) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ToScreen(view, 0, map.height, &x0, &y0);
        ToScreen(view, map.width, 0, &x1, &y1);
        // Sides out of view stay just outside the area.
        x0 = std::max(x0, -1), y0 = std::max(y0, -1), x1 = std::min(x1, w), y1 = std::min(y1, h);
        if (x0 <= x1 && y0 <= y1)
            DrawFrame(canvas, x0, y0, x1, y1, kMapColour);
    }
    // The heading beyond the marker, as the logic counts it: 0 east, growing
    // towards north (up); under the markers, which it must not hide.
    const double a = heading * 2.0 * M_PI / kFullTurn;
    const int32_t lineFrom = headingFrom + 4, lineTo = headingFrom + 26;
    const int32_t lineX0 = headingX + Round(std::cos(a) * lineFrom), lineY0 = headingY - Round(std::sin(a) * lineFrom);
    const int32_t lineX1 = headingX + Round(std::cos(a) * lineTo), lineY1 = headingY - Round(std::sin(a) * lineTo);
    // Dots every 2 pixels, from 4 to 26 pixels beyond the marker's edge.
    for (int32_t i = lineFrom; i <= lineTo; i += 2)
        canvas.FillRect(headingX + Round(std::cos(a) * i) - 1, headingY - Round(std::sin(a) * i) - 1, 2, 2,
                        kCameraColour);
    // Effects under the models, the avatar and its target over the others.
    std::stable_sort(marks.begin(), marks.end(), [](const SMark& a, const SMark& b) {
        // The rank comes from the colour: effects 0, plain models 1, the avatar and targets 2;
        // stable_sort keeps map order within a rank.
        auto rank = [](const SMark& m) { return !m.model ? 0 : m.rgb == kModelColour ? 1 : 2; };
        return rank(a) < rank(b);
    });
    for (const SMark& m : marks) {
        if (!m.model) {
            canvas.FillRect(m.sx - m.radius, m.sy - m.radius, 2 * m.radius + 1, 2 * m.radius + 1, m.rgb);
            continue;
        }
        // A model's marker is the disc its pick sphere covers on the ground.
        for (int32_t dy = -m.radius; dy <= m.radius; ++dy) {
            // Each row's half-width is the integer part of sqrt(r * r - dy * dy), so a radius of 3
            // gives rows 1, 5, 5, 7, 5, 5, 1 pixels wide.
            const auto half = static_cast<int32_t>(std::sqrt(static_cast<double>(m.radius * m.radius - dy * dy)));
            canvas.FillRect(m.sx - half, m.sy + dy, 2 * half + 1, 1, m.rgb);
        }
    }
    // The names last, each beside its marker, moved down a line while it
    // would cover a marker, the heading's line or a name already drawn:
    // models at one spot list their names, every marker stays in sight to
    // be clicked, and the line drawn east of the avatar is not hidden by
    // its name.
    struct SBox {
        int32_t x0, y0, x1, y1;
    };
    std::vector<SBox> placed;
    // Every marker's box and the heading line's box are reserved before any name is placed.
    for (const SMark& m : marks)
        placed.push_back({m.sx - m.radius, m.sy - m.radius, m.sx + m.radius + 1, m.sy + m.radius + 1});
    placed.push_back({std::min(lineX0, lineX1) - 1, std::min(lineY0, lineY1) - 1, std::max(lineX0, lineX1) + 1,
                      std::max(lineY0, lineY1) + 1});
    // Names are placed in reverse order, so the avatar and targets, drawn last, claim the first
    // free lines.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        const SMark& m = *it;
        if (!m.named || m.name.empty())
            continue;
        const int32_t chars = static_cast<int32_t>(std::min<size_t>(m.name.size(), kLabelChars));
        // The box starts 3 pixels right of the marker near its top and is 8 pixels wide per letter
        // drawn.
        SBox box{m.sx + m.radius + 3, m.sy - std::min(m.radius, kLabelLine / 2), 0, 0};
        box.x1 = box.x0 + chars * 8;
        box.y1 = box.y0 + kLabelLine;
        auto covers = [&box](const SBox& b) { return box.x0 < b.x1 && b.x0 < box.x1 && box.y0 < b.y1 && b.y0 < box.y1; };
        // The box moves down one label line at a time until it overlaps no reserved box.
        while (std::any_of(placed.begin(), placed.end(), covers)) {
            box.y0 += kLabelLine;
            box.y1 += kLabelLine;
        }
        placed.push_back(box);
        DrawText(canvas, box.x0, box.y0, m.name, kTextColour);
    }
    canvas.EndScene();
}

// Each call creates a new scene on the heap.
IGraphic* SCreateGraphic()
{
    return new SHeadlessScene();
}
