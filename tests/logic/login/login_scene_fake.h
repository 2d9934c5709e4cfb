/*
 * A recording test double of ILoginSceneWorld. Every logged call becomes one text line in `calls`:
 * the call's name followed by its integer arguments, separated by spaces. Queries are answered
 * from the public fields, which the test fills beforehand. Tests read the log by prefix with Calls
 * and Count, and empty it between steps with Clear. CreateModel hands out increasing handles into
 * `handles`, ReleaseModel drops them, and GetModelHandle answers -1 for a slot without a model.
 * Several queries are never logged, so they never appear in expected call lists: camera mode,
 * model handle, rotation, CanPlayAction1, template keys, look options and the scene-name check.
 */
#pragma once
// A recording stand-in for the login scene's world: every call is logged as
// its name and arguments, and the answers are set by the test.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "login/login_scene_world.h"

namespace scenetest {

class RecordingWorld final : public ILoginSceneWorld {
public:
    // ---- answers
    bool moviePlaying = false;
    // Returned unlogged by GetMovieCameraMode. The StartBackground test expects the default 7 to
    // come back as the first CameraOperation argument.
    int32_t cameraMode = 7;
    // FindMovieRole copies the matching SPlace out. A name with no entry answers false and leaves
    // the output untouched.
    std::map<std::string, SPlace> movieRoles;
    std::map<int32_t, int32_t> templateKeys;       // NPC template row -> figure key
    std::map<int32_t, int32_t> statusEffects;      // status id -> effect id
    std::map<int32_t, int32_t> lookCounts;         // part -> count (any figure key)
    std::map<int32_t, int32_t> lookCountKey;       // figure key the counts were asked for, by part
    std::map<std::pair<int32_t, int32_t>, std::string> lookDescs;   // {part, option}
    std::map<int32_t, uint32_t> hairColors;        // option -> colour
    // When set, CreateModel still logs the call but returns false, stores no handle and does not
    // advance nextHandle.
    bool createFails = false;
    bool sceneNameEmpty = false;
    // When false, PickInCurrentScene logs and fails without writing the slot. Otherwise pickedSlot
    // is written as it is, so -1 or out-of-range slots reach the scene.
    bool pickOk = true;
    int32_t pickedSlot = -1;
    // Answered for every slot alike by GetModelRotation.
    int32_t rotation = 0;
    bool canPlayAction1 = true;
    // Handle given to the next successful CreateModel; each success adds one. The tests' handles
    // 100, 101, and so on come from here.
    int32_t nextHandle = 100;

    // ---- the log
    std::vector<std::string> calls;

    // Empties only the log: handles, nextHandle and all answers are kept.
    void Clear() { calls.clear(); }
    // The calls whose text starts with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    int Count(const std::string& prefix) const { return static_cast<int>(Calls(prefix).size()); }

    // ---- movie
    bool IsMoviePlaying() override
    {
        Log("IsMoviePlaying");
        return moviePlaying;
    }
    void PlayBackgroundMovie(int32_t movieId) override { Log("PlayBackgroundMovie", {movieId}); }
    void JumpMovieToFrame(int32_t frame) override { Log("JumpMovieToFrame", {frame}); }
    int32_t GetMovieCameraMode() override { return cameraMode; }
    bool FindMovieRole(const char* name, SPlace* out) override
    {
        // The name is logged even when no role is found.
        Log(std::string("FindMovieRole ") + name);
        auto it = movieRoles.find(name);
        if (it == movieRoles.end())
            return false;
        *out = it->second;
        return true;
    }
    void CameraOperation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override
    {
        Log("CameraOperation", {a, b, c, d, e});
    }

    // ---- models
    bool CreateModel(int32_t slot, int32_t figureKey, int32_t x, int32_t y, int32_t z) override
    {
        Log("CreateModel", {slot, figureKey, x, y, z});
        if (createFails)
            return false;
        // A slot that already has a model is overwritten with a fresh handle, and the old handle
        // is not reported.
        handles[slot] = nextHandle++;
        return true;
    }
    void ReleaseModel(int32_t slot) override
    {
        Log("ReleaseModel", {slot});
        // Erasing a slot without a model does nothing.
        handles.erase(slot);
    }
    int32_t GetModelHandle(int32_t slot) override
    {
        auto it = handles.find(slot);
        return it == handles.end() ? -1 : it->second;
    }
    void SetFigurePart(int32_t slot, int32_t part, int32_t value) override
    {
        Log("SetFigurePart", {slot, part, value});
    }
    void PlayAction(int32_t slot, int32_t action, bool looped, bool chained) override
    {
        Log("PlayAction", {slot, action, looped ? 1 : 0, chained ? 1 : 0});
    }
    void StartMotion(int32_t slot, int32_t action, bool chained) override
    {
        Log("StartMotion", {slot, action, chained ? 1 : 0});
    }
    void SetOutline(int32_t slot, bool on) override { Log("SetOutline", {slot, on ? 1 : 0}); }
    void TurnModel(int32_t slot, int32_t dir, int32_t ms) override { Log("TurnModel", {slot, dir, ms}); }
    int32_t GetModelRotation(int32_t) override { return rotation; }
    void SetModelVisible(int32_t slot, bool visible) override { Log("SetModelVisible", {slot, visible ? 1 : 0}); }
    void SetColorParam(int32_t slot, uint32_t argb) override
    {
        char text[64];
        // The colour is printed as eight upper-case hex digits, zero-padded. For example,
        // 0x80112233 appears as "SetColorParam 0 80112233".
        std::snprintf(text, sizeof text, "SetColorParam %d %08X", slot, argb);
        Log(text);
    }
    void AddBodyEffect(int32_t slot, int32_t effectId) override { Log("AddBodyEffect", {slot, effectId}); }
    void StartEffect(int32_t slot, const char* name) override
    {
        Log("StartEffect " + std::to_string(slot) + " " + name);
    }
    void ClearHideReasons(int32_t slot) override { Log("ClearHideReasons", {slot}); }
    void ResetPose(int32_t slot) override { Log("ResetPose", {slot}); }
    bool CanPlayAction1(int32_t) override { return canPlayAction1; }

    // ---- world tables
    bool GetNpcTemplateFigureKey(int32_t row, int32_t* figureKey) override
    {
        auto it = templateKeys.find(row);
        if (it == templateKeys.end())
            return false;
        *figureKey = it->second;
        return true;
    }
    bool GetStatusEffectId(int32_t statusId, int32_t* effectId) override
    {
        Log("GetStatusEffectId", {statusId});
        auto it = statusEffects.find(statusId);
        if (it == statusEffects.end())
            return false;
        *effectId = it->second;
        return true;
    }
    int32_t GetLookOptionCount(int32_t figureKey, int32_t part) override
    {
        // Records which figure key was asked for each part before answering; a part with no count
        // set answers 0.
        lookCountKey[part] = figureKey;
        auto it = lookCounts.find(part);
        return it == lookCounts.end() ? 0 : it->second;
    }
    std::string GetLookOptionDesc(int32_t, int32_t part, int32_t option) override
    {
        auto it = lookDescs.find({part, option});
        return it == lookDescs.end() ? std::string() : it->second;
    }
    uint32_t GetLookOptionColor(int32_t, int32_t part, int32_t option) override
    {
        auto it = hairColors.find(option);
        // Only part 20 consults hairColors, and the figure key is ignored. For example, option 2
        // of part 20 gives its colour, while option 2 of part 19 gives 0.
        return part == 20 && it != hairColors.end() ? it->second : 0u;
    }

    // ---- picking
    bool IsCurrentSceneNameEmpty() override { return sceneNameEmpty; }
    bool PickInCurrentScene(int32_t x, int32_t y, int32_t mask, int32_t* slot) override
    {
        // Logged under the short name "Pick", with the click position and mask.
        Log("Pick", {x, y, mask});
        if (!pickOk)
            return false;
        *slot = pickedSlot;
        return true;
    }

    // ---- audio
    void PlaySound(const char* name, float v1, float v2, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        char text[160];
        // Volumes are printed with one decimal, so 1.0f appears as "1.0".
        std::snprintf(text, sizeof text, "PlaySound %s %.1f %.1f %d %d %d %d", name, v1, v2, a, b, c, d);
        Log(text);
    }
    void StopSound(const char* name, int32_t channel) override
    {
        Log(std::string("StopSound ") + name + " " + std::to_string(channel));
    }

    // Filled by CreateModel and emptied by ReleaseModel. Public so tests can inspect which slots
    // hold a model.
    std::map<int32_t, int32_t> handles;   // slot -> handle of its live model

private:
    // Joins the name and each argument with single spaces. Without arguments, only the name is
    // logged.
    void Log(const std::string& name, std::initializer_list<int32_t> args = {})
    {
        std::string text = name;
        for (int32_t a : args)
            text += " " + std::to_string(a);
        calls.push_back(text);
    }
};

} // namespace scenetest
