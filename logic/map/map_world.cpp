#include "map/map_world.h"

namespace {

// The answers while a neighbour is not there: nothing exists, nothing is made.
class SNoMapNpcs final : public IMapNpcs {
public:
    // A kind of -1 equals neither kNpcKindPlayer nor kNpcKindHiddenFromMovies, so no kind test
    // passes.
    int32_t GetKind(int32_t) override { return -1; }
    int32_t GetPlacementState(int32_t) override { return 0; }
    // The setters store nothing, so slot and cell read -1 whatever was set before.
    int32_t GetMapSlot(int32_t) override { return -1; }
    void SetMapSlot(int32_t, int32_t) override {}
    int32_t GetCellIndex(int32_t) override { return -1; }
    void SetCellIndex(int32_t, int32_t) override {}
    int32_t GetTemplateId(int32_t) override { return 0; }
    void SetPositionRaw(int32_t, const SPoint3&, bool, bool) override {}
    void RegisterObstacle(int32_t) override {}
    void UnregisterObstacle(int32_t) override {}
    void SetGeometryInfo(int32_t, int32_t, int32_t) override {}
    void OnEnterMap(int32_t) override {}
    void LeaveMap(int32_t) override {}
    bool IsDead(int32_t) override { return false; }
    void PlayDeathEffect(int32_t) override {}
    const SGeoAgent* GetCollisionRecord(int32_t) override { return nullptr; }
    int32_t GetBarrierMask(int32_t) override { return 0; }
    // Spawning fails at each step, and FitSpawnPos and GetTemplateFacts leave their out-parameters
    // untouched, so callers must not read them after a false.
    int32_t CreateNpcInMap(int32_t, int32_t, const SPoint3&, int32_t) override { return -1; }
    bool FitSpawnPos(int32_t, int32_t, const SPoint3&, const SPoint3&, SPoint3*) override { return false; }
    bool GetTemplateFacts(int32_t, SNpcTemplateFacts*) override { return false; }
    void SetHeading(int32_t, int32_t) override {}
    bool IsInSkillAction(int32_t) override { return false; }
    void SetSkillDirection(int32_t) override {}
    void SetDirectionNotify(int32_t) override {}
    void ApplyTargetDirection(int32_t) override {}
    void SetSpawnHome(int32_t, const SPoint3&) override {}
    int32_t GetAttrWord(int32_t, int32_t) override { return 0; }
    void SetAttrWord(int32_t, int32_t, int32_t) override {}
    void SetCamp(int32_t, int32_t) override {}
    void SetSpawnName(int32_t, const char*) override {}
    void SetHideReason(int32_t, int32_t, bool, int32_t) override {}
    bool IsBodyVisible(int32_t) override { return false; }
};

class SNoMapPlacedObjects final : public IMapPlacedObjects {
public:
    int32_t GetMapSlot(int32_t) override { return -1; }
    void SetMapSlot(int32_t, int32_t) override {}
    int32_t GetCellIndex(int32_t) override { return -1; }
    void SetCellIndex(int32_t, int32_t) override {}
    void SetPosition(int32_t, const SPoint3&) override {}
};

class SNoMapItems final : public IMapItems {
public:
    SItem* GetDisplyItem(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    void SetColor(SItem*, int32_t) override {}
    void SetUIParam(SItem*, int32_t) override {}
};

class SNoMapMovies final : public IMapMovies {
public:
    bool IsMoviePlaying() override { return false; }
};

SNoMapNpcs g_noNpcs;
SNoMapPlacedObjects g_noMissles;
SNoMapPlacedObjects g_noObjs;
SNoMapItems g_noItems;
SNoMapMovies g_noMovies;

IMapNpcs* g_pNpcs = &g_noNpcs;
IMapPlacedObjects* g_pMissles = &g_noMissles;
IMapPlacedObjects* g_pObjs = &g_noObjs;
IMapItems* g_pItems = &g_noItems;
IMapMovies* g_pMovies = &g_noMovies;

} // namespace

// The old pointer is only overwritten: nothing is freed or told, and the caller keeps ownership of
// what it installs.
void SSetMapNpcs(IMapNpcs* npcs) { g_pNpcs = npcs != nullptr ? npcs : &g_noNpcs; }
void SSetMapMissles(IMapPlacedObjects* missles) { g_pMissles = missles != nullptr ? missles : &g_noMissles; }
void SSetMapGroundObjs(IMapPlacedObjects* objs) { g_pObjs = objs != nullptr ? objs : &g_noObjs; }
void SSetMapItems(IMapItems* items) { g_pItems = items != nullptr ? items : &g_noItems; }
void SSetMapMovies(IMapMovies* movies) { g_pMovies = movies != nullptr ? movies : &g_noMovies; }
IMapNpcs& SGetMapNpcs() { return *g_pNpcs; }
IMapPlacedObjects& SGetMapMissles() { return *g_pMissles; }
IMapPlacedObjects& SGetMapGroundObjs() { return *g_pObjs; }
IMapItems& SGetMapItems() { return *g_pItems; }
IMapMovies& SGetMapMovies() { return *g_pMovies; }
