#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/graphic.h"

class SNpc;

// The stand-in for the scene manager while a movie's load script runs for
// loading ahead: the building calls the scripts make on MovieMgr only write
// down what they would load (map scene, NPC models, effects, sounds). The
// scripts know it as SMoviePreloadMgr; its methods have the scene manager's
// names and arguments. One object for the client, made on first use.
class SMoviePreloadMgr {
public:
    // Resource kinds of the records (SPreloadRecord::ResKind).
    static constexpr int32_t kKindModel = 2;
    static constexpr int32_t kKindEffect = 3;
    static constexpr int32_t kKindSound = 4;
    static constexpr int32_t kKindScene = 7;
    static constexpr size_t kReserved = 100;

    // Empties the list and keeps room for kReserved records.
    void Clear();
    // Appends a record; a name longer than 255 characters is cut.
    void Record(const char* name, int32_t kind);
    // The model resource of an NPC template (its figure's column 1); false
    // when the template row is missing, its figure id is 0 or the figure row
    // is missing.
    static bool ModelOfTemplate(int64_t templateId, std::string* model);

    // ---- the scripts' methods (MovieMgr while a load script runs)
    void CreateScene(uint32_t mapId);
    void DestroyScene() {}
    void SetRelativePos(int32_t x, int32_t y, int32_t z) { (void)x, (void)y, (void)z; }
    void SetRelativeRoltation(int32_t x, int32_t y, int32_t z) { (void)x, (void)y, (void)z; }
    uint32_t CreateNormalNpcRole(const char* roleName, uint32_t templateId);
    uint32_t CreateRefNpcRole(const char* roleName, int32_t reference) { return (void)roleName, (void)reference, 1; }
    uint32_t CreateEffectRole(const char* roleName, const char* effectName);
    uint32_t CreateAudioRole(const char* roleName, const char* audioName);
    uint32_t CreateScriptRole(const char* roleName) { return (void)roleName, 1; }
    uint32_t CreateCameraRole(const char* roleName) { return (void)roleName, 1; }
    void ChgTotalFrames(int32_t frames) { (void)frames; }
    uint32_t ChgRoleKeyFrame(const char* roleName, uint32_t frame, uint32_t visible, int32_t x, int32_t y,
                             int32_t z, int32_t rotA, int32_t rotB, int32_t rotC, const char* script,
                             int32_t moveKind, const char* param1, const char* param2)
    {
        (void)roleName, (void)frame, (void)visible, (void)x, (void)y, (void)z, (void)rotA, (void)rotB, (void)rotC;
        (void)script, (void)moveKind, (void)param1, (void)param2;
        return 1;
    }
    uint32_t RmvRoleKeyFrame(const char* roleName, uint32_t frame) { return (void)roleName, (void)frame, 1; }
    uint32_t CreateImageRole(const char* roleName, const char* imageName)
    {
        return (void)roleName, (void)imageName, 1;
    }
    SNpc* FindNpcRole(const char* roleName) { return (void)roleName, nullptr; }

    std::vector<SPreloadRecord> Records;
};

// The recorder of the client, made on first use.
SMoviePreloadMgr& SGetMoviePreloadMgr();
