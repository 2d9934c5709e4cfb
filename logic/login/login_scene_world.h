#pragma once
#include <cstdint>
#include <string>

// What the login scene asks of the movie, the world objects, the graphics
// library and the audio device: exactly the calls it makes, nothing more.
// The running client's world (SInstallLoginSceneWorld) answers from the
// movie module, the world objects' representation and tables, the graphics
// object and the audio device; tests use a recording fake. Role models are
// addressed by their slot 0..4; the world keeps one model per slot.
class ILoginSceneWorld {
public:
    // Where a named role of the movie stands.
    struct SPlace {
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        int32_t dir = 0;   // world objects' direction units
    };

    // ---------------------------------------------------------------- movie

    virtual bool IsMoviePlaying() = 0;
    // Plays the movie from its start as a looped background and begins
    // playing it.
    virtual void PlayBackgroundMovie(int32_t movieId) = 0;
    // Sets the movie's target frame with a jump request, sets it playing
    // when its scene is loaded and runs one movie step at once.
    virtual void JumpMovieToFrame(int32_t frame) = 0;
    // The movie system's current camera mode value.
    virtual int32_t GetMovieCameraMode() = 0;
    // The named role of the playing movie; false when it has none.
    virtual bool FindMovieRole(const char* name, SPlace* out) = 0;
    // The graphics library's camera operation with its five values.
    virtual void CameraOperation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;

    // ---------------------------------------------------------------- models

    // Creates the slot's model from a figure key and places it; false when
    // no model could be made.
    virtual bool CreateModel(int32_t slot, int32_t figureKey, int32_t x, int32_t y, int32_t z) = 0;
    virtual void ReleaseModel(int32_t slot) = 0;
    // The model's scene handle; -1 when it has none.
    virtual int32_t GetModelHandle(int32_t slot) = 0;
    virtual void SetFigurePart(int32_t slot, int32_t part, int32_t value) = 0;
    // Plays an action (an index of the action name table); `chained` asks
    // for SLoginScene::OnActionEnd when it ends.
    virtual void PlayAction(int32_t slot, int32_t action, bool looped, bool chained) = 0;
    // Starts the action as a motion at the model's node position.
    virtual void StartMotion(int32_t slot, int32_t action, bool chained) = 0;
    virtual void SetOutline(int32_t slot, bool on) = 0;
    // Turns the model to a direction over `ms` milliseconds (0: at once).
    virtual void TurnModel(int32_t slot, int32_t dir, int32_t ms) = 0;
    virtual int32_t GetModelRotation(int32_t slot) = 0;
    // Both scene objects of the model shown or hidden.
    virtual void SetModelVisible(int32_t slot, bool visible) = 0;
    // The model colour under the colour parameter name of the NPC resource
    // configuration.
    virtual void SetColorParam(int32_t slot, uint32_t argb) = 0;
    virtual void AddBodyEffect(int32_t slot, int32_t effectId) = 0;
    // Starts a named effect on the model.
    virtual void StartEffect(int32_t slot, const char* name) = 0;
    virtual void ClearHideReasons(int32_t slot) = 0;
    // Back to the model's standing pose (the creation view in web mode).
    virtual void ResetPose(int32_t slot) = 0;
    virtual bool CanPlayAction1(int32_t slot) = 0;

    // ---------------------------------------------------------------- world tables

    // The figure key (column 9) of NPC template row `row`; false when the
    // row does not exist.
    virtual bool GetNpcTemplateFigureKey(int32_t row, int32_t* figureKey) = 0;
    // The effect id (column 27) of a status; false when the status does not
    // exist.
    virtual bool GetStatusEffectId(int32_t statusId, int32_t* effectId) = 0;
    // The figure-part options of the NPC resource configuration for a
    // figure key: their count, and description text and colour value of
    // option n (1-based); "" and 0 when none.
    virtual int32_t GetLookOptionCount(int32_t figureKey, int32_t part) = 0;
    virtual std::string GetLookOptionDesc(int32_t figureKey, int32_t part, int32_t option) = 0;
    virtual uint32_t GetLookOptionColor(int32_t figureKey, int32_t part, int32_t option) = 0;

    // ---------------------------------------------------------------- picking

    // True while the scene loader has made no scene current.
    virtual bool IsCurrentSceneNameEmpty() = 0;
    // Picks the unit under the screen point in the current scene with the
    // unit mask. False when the pick fails; otherwise *slot is the picked
    // unit's slot number, or -1 when the handle belongs to no unit.
    virtual bool PickInCurrentScene(int32_t x, int32_t y, int32_t mask, int32_t* slot) = 0;

    // ---------------------------------------------------------------- audio

    // The audio device's play and stop operations with the values the
    // scene passes (1.0, 1.0, 0, 0, -1, 0 and -1).
    virtual void PlaySound(const char* name, float v1, float v2, int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void StopSound(const char* name, int32_t channel) = 0;

protected:
    ~ILoginSceneWorld() = default;
};

// The running client's world of the login scene, which the login module
// gives its scene when it is made; removing it releases the role models it
// still holds. Null before it is installed and after it is removed.
void SInstallLoginSceneWorld();
void SRemoveLoginSceneWorld();
ILoginSceneWorld* SGetLoginSceneWorld();
