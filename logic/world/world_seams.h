#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "control/player_ctrl_world.h"
#include "map/map_cell.h"
#include "map/map_set.h"
#include "map/map_world.h"
#include "player/feature_world.h"
#include "player/func_switch.h"
#include "player/house.h"
#include "player/player_world.h"
#include "player/achievement_title.h"
#include "player/constellation.h"
#include "player/shortcut_vip.h"
#include "player/signup.h"

struct SNpc;

// The world objects' side of the interfaces that the maps, the player, its
// features and the player control declared before the NPC set existed.
// Each class answers from the NPC pool (SGetNpc, SGetMyNpc) and the NPC set
// (SGetNpcSet), and asks the module that owns the rest of an answer (the
// avatar's action, its skills and statuses, the items, the movies, the scene
// environment). Everything runs on the logic thread.

// The cells' question whether a pool index is a live NPC, ground object or
// missile, and the removals a cleared cell asks for.
class SWorldCellObjects final : public IMapCellObjects {
public:
    // Missiles (skill/missile/missle_seams.cpp).
    bool IsMissleValid(int32_t missle) override;
    void DestroyMissle(int32_t missle) override;
    bool IsNpcValid(int32_t npc) override;
    bool IsLocalAvatar(int32_t npc) override;
    void DestroyNpc(int32_t npc) override;
    void DetachNpc(int32_t npc) override;
    // Ground objects (world_seams_ground.cpp).
    bool IsObjValid(int32_t obj) override;
    void DestroyObj(int32_t obj) override;
    int32_t ObjId(int32_t obj) override;
    int32_t FocusedObjId() override;
    void FocusNearestObj() override;
};

// The map's view of the NPCs in its cells: entering and leaving, standing
// tests, client-side spawning and the display switches.
class SWorldMapNpcs final : public IMapNpcs {
public:
    int32_t GetKind(int32_t npc) override;
    int32_t GetPlacementState(int32_t npc) override;
    int32_t GetMapSlot(int32_t npc) override;
    void SetMapSlot(int32_t npc, int32_t slot) override;
    int32_t GetCellIndex(int32_t npc) override;
    void SetCellIndex(int32_t npc, int32_t cell) override;
    int32_t GetTemplateId(int32_t npc) override;
    void SetPositionRaw(int32_t npc, const SPoint3& pos, bool moveModel, bool report) override;
    void RegisterObstacle(int32_t npc) override;
    void UnregisterObstacle(int32_t npc) override;
    void SetGeometryInfo(int32_t npc, int32_t barrierStyle, int32_t queryMode) override;
    void OnEnterMap(int32_t npc) override;
    void LeaveMap(int32_t npc) override;
    bool IsDead(int32_t npc) override;
    void PlayDeathEffect(int32_t npc) override;
    const SGeoAgent* GetCollisionRecord(int32_t npc) override;
    int32_t GetBarrierMask(int32_t npc) override;
    int32_t CreateNpcInMap(int32_t templateId, int32_t level, const SPoint3& pos, int32_t mapSlot) override;
    bool FitSpawnPos(int32_t templateId, int32_t mapSlot, const SPoint3& pos, const SPoint3& origin,
                     SPoint3* out) override;
    bool GetTemplateFacts(int32_t templateId, SNpcTemplateFacts* facts) override;
    void SetHeading(int32_t npc, int32_t heading) override;
    bool IsInSkillAction(int32_t npc) override;
    void SetSkillDirection(int32_t npc) override;
    void SetDirectionNotify(int32_t npc) override;
    void ApplyTargetDirection(int32_t npc) override;
    void SetSpawnHome(int32_t npc, const SPoint3& pos) override;
    int32_t GetAttrWord(int32_t npc, int32_t word) override;
    void SetAttrWord(int32_t npc, int32_t word, int32_t value) override;
    void SetCamp(int32_t npc, int32_t camp) override;
    void SetSpawnName(int32_t npc, const char* name) override;
    void SetHideReason(int32_t npc, int32_t reason, bool hidden, int32_t value) override;
    bool IsBodyVisible(int32_t npc) override;
};

// The map set's neighbours as far as the NPC set answers them: the best
// function NPC nearby, the show-all-players word and template kinds.
class SWorldMapSetNpcs final : public IMapSetWorld {
public:
    bool IsMoviePlaying() override;
    void StopMovie() override;
    void PlayBackgroundMusic(const std::string& name, int32_t a, int32_t b) override;
    void PreloadSceneAt(const SPoint3& pos, int32_t value) override;
    void PreloadMapRes(int32_t mapId) override;
    bool FindBestFunctionNpc(uint32_t* functionType) override;
    void SetShowAllPlayers(int32_t flag) override;
    bool GetNpcTemplateKind(int32_t templateId, int32_t* kind, bool* introduced) override;
};

// The map-enter message's world: the own avatar enters the new map and
// settles, the automatic quest guide hears of the change.
class SWorldMapEnter : public IMapEnterWorld {
public:
    bool AddAvatarToMap(SMap* map, const SPoint3& pos) override;
    void OnGuideMapChanged(int32_t previousMapId) override;
    bool SettleAvatarOnGround() override;
};

// The local player's own actions and queries.
class SWorldPlayerNpcs final : public IPlayerWorld {
public:
    bool HasAvatar() override;
    bool GetAvatarMap(SPlayerMapFacts* facts) override;
    bool GetAvatarPos(int32_t pos[3]) override;
    bool GetAvatarDisplayFlags(uint32_t* flags) override;
    int32_t GetTransCnt() override;
    int32_t GetTransLevel() override;
    int32_t GetAvatarTeamId() override;
    void SetAvatarTeamId(int32_t id) override;
    bool ObjectsAroundAvatar() override;
    bool GetGroundObject(int32_t index, SGroundObjectFacts* facts) override;
    int32_t BagFullState() override;
    int32_t CountItemsInBag(int32_t general, int32_t detail, int32_t particular) override;
    bool FindItemInBag(int32_t general, int32_t detail, int32_t particular, int32_t level) override;
    bool GetNpcId(int32_t npcIndex, uint32_t* id) override;
    bool GetNpcLevelProf(int32_t npcIndex, int32_t* level, int32_t* prof) override;
    bool IsAvatarInNpcRange(int32_t npcIndex) override;
    bool IsNpcHandleInAvatarMap(uint32_t id, int32_t npcIndex) override;
    int32_t FindNpcIndex(uint32_t id) override;
    void SetAvatarHiddenForView(bool hidden) override;
    void ClearAvatarEffectFlag() override;
    void SetCameraTarget(int32_t npcIndex) override;
    void MoveAvatarTo(int32_t npcIndex) override;
    bool MovieIsWebNoUse(int32_t movieId) override;
    bool PlayMovieScene(int32_t movieId) override;
    void StopMovieScene() override;
    bool GetGraphicsDevice(char* text, uint32_t capacity, uint32_t* first, uint32_t* second) override;
};

// The player's level, gift, instance and prayer features: the avatar and
// the NPCs in view, player control, the item manager and the local
// player's items, skills, friends, talents, tasks and first gift
// (item and task answers in world_seams_feature.cpp).
class SWorldFeatureNpcs final : public IPlayerFeatureWorld {
public:
    bool HasAvatar() override;
    bool AvatarInMap() override;
    int32_t AvatarLevel() override;
    int32_t AvatarProf() override;
    int32_t AvatarActPermission() override;
    int32_t FindPlayerNpc(uint32_t roleId) override;
    int64_t DistSqToAvatar(int32_t npcIndex) override;
    void GotoPlayer(uint32_t roleId) override;
    int32_t CountBagItems(int32_t general, int32_t detail, int32_t particular) override;
    int32_t SkillGroup(int32_t skillId) override;
    int32_t FriendOneValue() override;
    void AddApp(int32_t icon, int32_t seconds) override;
    void RmvApp(int32_t icon) override;
    bool ActivityTime(int64_t* start, int64_t* duration) override;
    SItem* GetDescItem(const int32_t keys[4], int32_t count, uint32_t displayFlags) override;
    SItem* LongestItemOfCategory(int32_t category) override;
    int32_t ItemTemplateInt130(const SItem* item) override;
    std::string ItemCfgText(const char* section, const char* key) override;
    int32_t CountTaskBoxItems(int32_t general, int32_t detail, int32_t particular) override;
    int32_t CountUnexpiredBagItems(const int32_t keys[4]) override;
    SItem* FirstGiftGoods(int32_t n, int32_t prof) override;
    int32_t FirstGiftRPId(int32_t n, int32_t prof) override;
    int32_t CurTalentStyleKey() override;
    void ViewNpcs(std::vector<int32_t>* out) override;
    int32_t NpcCurAct(int32_t npcIndex) override;
    uint32_t NpcDisplayFlags(int32_t npcIndex) override;
    bool NpcTemplateFunction(int32_t templateId, int32_t* value) override;
    int32_t LoadedMovieId() override;
    void PlayMovieAtAvatar(int32_t movieId) override;
    void JumpLoadedMovie(int32_t position, int32_t kind) override;
    void SetAvatarMapGameEnd() override;
    int32_t InstanceEnterTimes(int32_t instanceId, int32_t hardLv) override;
};

// The league house's NPCs.
class SWorldHouseNpcs final : public IHouseWorld {
public:
    uint32_t NpcId(int32_t index) override;
    int32_t FindNpcIndex(uint32_t id) override;
    std::string NpcName(int32_t index) override;
    void SetNpcName(int32_t index, const char* name) override;
    std::string NpcDesc(int32_t index) override;
    void SetNpcDesc(int32_t index, const char* text) override;
    int32_t NpcPartLevel(int32_t index, int32_t part) override;
    int32_t NpcPlantLandNum(int32_t index) override;
    int32_t NpcOutputAddition(int32_t index) override;
    bool NpcHasStatus(int32_t index, int32_t status) override;
    int32_t NpcTemplateId(int32_t index) override;
    int32_t FindNearbyNpcByName(int32_t index, const char* name) override;
    void AddBodyEffect(int32_t index, int32_t effect) override;
    void RemoveBodyEffect(int32_t index, int32_t effect) override;
    int32_t LeagueId() override;
    int32_t LeagueLandId() override;
    int32_t LeagueRegion() override;
    int32_t Contribution() override;
    int32_t AvatarMapId() override;
    int32_t MapCoordToTab(int32_t mapId, int32_t coord, bool isY) override;
    void ShowResultMsg(int32_t code) override;
};

// The life-skill resource's NPC.
class SWorldLifePlantNpcs final : public ILifePlantWorld {
public:
    int32_t FindNpcByID(int32_t npcId) const override;
    bool HasAvatar() const override;
    bool IsResourceInMap(int32_t npcId, int32_t npcIndex) const override;
    int32_t GetNpcStateWord(int32_t npcIndex) const override;
    int32_t GetNpcLife(int32_t npcIndex) const override;
    const char* GetItemIcon(const int32_t keys[4]) const override;
};

// The VIP services' host: the avatar's VIP level, the task table and the
// task module's reminder icons.
class SWorldVipServices final : public IVipServicesHost {
public:
    int32_t GetVipLevel() const override;
    int32_t GetTaskCategory(uint32_t taskId) const override;
    void AddApp(int32_t app, int32_t param) override;
    void RmvApp(int32_t app) override;
};

// The star sign's host: result messages and the item list's IB prices.
class SWorldConstellationHost final : public IConstellationHost {
public:
    void ShowResultMsg(int32_t code, int32_t arg) override;
    int32_t GetPriceIB(int32_t priceCfg) override;
};

// The sign-up's host: the local player's boxes, the reminder icons and the
// item configuration.
class SWorldSignupHost final : public ISignupHost {
public:
    int32_t HasItemOfCategory(int32_t category) override;
    void SetReminder(int32_t icon, bool add, int32_t argument) override;
    int32_t GetMemberGiftCoolDown() override;
};

// The local avatar's title slots.
class SWorldTitleWearer final : public ITitleWearer {
public:
    bool HasAvatar() const override;
    int32_t GetTitleSlot(int32_t colour) const override;
    void SetTitleSlot(int32_t colour, int32_t id) override;
    void MarkHeadRefresh() override;
};

// Installs the instance world and the player features' hosts above in
// their modules; Remove puts the answers without neighbours back.
void SInstallFeatureSeams();
void SRemoveFeatureSeams();

// The player control's world: the avatar and its action, the NPC set and
// the NPCs by pool index, the avatar's skills, the ground objects, the team,
// the player's tasks and rides, the scene and the movies.
class SWorldCtrlNpcs final : public IPlayerCtrlWorld {
public:
    // ---- the local avatar
    int32_t AvatarNpcIndex() override;
    bool GetWalker(int32_t npcIndex, SCtrlWalker* out) override;
    bool GetNpcPos(int32_t npcIndex, SPoint3* out) override;
    bool IsAvatarAlive() override;
    // The local player belongs to a league.
    bool HasLeague() override;
    int32_t ActionBlocksMove() override;
    int32_t ActionKind() override;
    void StopActionToIdle() override;
    bool IsPlayerFlag1() override;
    bool IsRunning() override;
    int32_t Heading() override;
    void FacePoint(const SPoint3& point, int32_t flag) override;
    void CmdMoveTo(const SPoint3& point, int32_t run) override;
    void ReqMoveTo(const SPoint3& point, int32_t heading, int32_t run) override;
    bool InCatchState() override;
    void MarkHeadingSent(uint32_t now) override;
    void RemoveEffect(int32_t effect) override;
    bool IsInterruptible() override;
    uint32_t RunningSkill() override;
    int32_t FigureState() override;
    bool HasAniEntry(int32_t action) override;
    // ---- the avatar's skill list and the skill manager's requests and
    // reports (skill/skill_ctrl_seams.cpp)
    void ReqSkillOp2(const int32_t heading[3]) override;
    void ReqSkillOp4(const int32_t heading[3]) override;
    void ReqSkillOp5(int32_t x, int32_t y) override;
    int32_t TryCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t checkSet,
                         SCastCheckOut* out) override;
    bool HasSkill(uint32_t skill) override;
    int32_t SkillDirSensitive(uint32_t skill) override;
    uint32_t FindSameSubSkill(uint32_t skill) override;
    uint32_t FindSkillByDefFunc(int32_t defFunc) override;
    int32_t GetSkillKind(uint32_t skill) override;
    void ReqCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t flag,
                      int32_t extra) override;
    void ReqCancelSkill() override;
    void ShowSkillResult(int32_t code) override;
    void FireSkillCastFailed(int32_t code) override;
    int32_t CanActSkill(uint32_t skill) override;
    bool CanCastSkill(uint32_t skill) override;
    int32_t ResolveCastTarget(uint32_t skill, int32_t npc, const SPoint3& point, SCastParams* p) override;
    bool SkillTemplateInt(uint32_t skill, const char* column, int32_t* value) override;
    bool SkillTemplateCol(uint32_t skill, int32_t column, int32_t* value) override;
    bool SkillTemplateExists(uint32_t skill) override;
    bool IsSkillCate(uint32_t skill, int32_t cate) override;
    bool TestHitTarget(uint32_t skill, int32_t npc, const SCastParams& p) override;
    int32_t GetDefFunc(uint32_t skill) override;
    int32_t GetCanUserCast(uint32_t skill) override;
    bool CanUiDragout(uint32_t skill) override;
    int32_t GetDamageVal(uint32_t skill, int32_t index) override;
    int32_t GetDamageLvP(uint32_t skill, int32_t index) override;
    int32_t GetCastAction(uint32_t skill) override;
    int32_t GetActionAniIndex(int32_t castAction) override;
    int32_t CalcAttackRadius(uint32_t skill, int32_t frame) override;
    int32_t CalcMissleReach(uint32_t skill) override;
    int32_t FindAutoTarget(uint32_t skill, int32_t heading) override;
    void FireSkillOut(uint32_t skill) override;
    bool IsSkillCoolingDown(uint32_t skill) override;
    bool CanPayCost(uint32_t skill) override;
    void CastSkill12() override;
    // ---- the local player's talents (skill/talent_ports.cpp)
    int32_t GetCurMainTalent() override;
    // ---- ground objects and the scene environment (world_seams_ground.cpp)
    bool FindNearestObj(uint32_t mask, SCtrlGroundObj* out) override;
    bool FindObjByID(uint32_t id, SCtrlGroundObj* out) override;
    void ReqPick(uint32_t id) override;
    bool StartPickup(int32_t objIndex) override;
    void* GetObjObject(int32_t objIndex) override;
    std::string CurrentSceneName() override;
    bool MovieKeepsSounds() override;
    bool MovieKeepsLocalEffects() override;
    void FireReqMarriage() override;
    void HoldScene(const std::string& scene) override;
    void SwitchScene(const std::string& scene) override;
    bool LoadScene(const std::string& scene) override;
    void SetSceneAltMusic(const std::string& music) override;
    void SetCameraTarget(int64_t model, int32_t mode, int32_t ms, int32_t force) override;
    // ---- the NPC set
    bool GetNpcAutoPathPos(int32_t templateId, int32_t* mapId, SPoint3* pos) override;
    int32_t FindPlayerNpcIndex(uint32_t roleId) override;
    int32_t FindNpcByID(uint32_t serverId) override;
    bool FindNpcByFunctionType(uint32_t mask, SPoint3* pos, int32_t* templateId) override;
    int32_t ValidateTargetNpc() override;
    int32_t NpcKind(int32_t npcIndex) override;
    void SetTintColor(int32_t npcIndex, int32_t inRange) override;
    bool IsPlayerInRange(int32_t npcIndex) override;
    bool CanTalk() override;
    void ReqDialogNpc(uint32_t npcId) override;
    bool NpcTemplateExists(int32_t templateId) override;
    int32_t NpcTemplateFunction(int32_t templateId) override;
    int32_t NpcTemplateType(int32_t templateId) override;
    bool FindTeamMembByID(uint32_t roleId, int32_t* mapId, SPoint3* pos) override;
    bool IsRobotEnabled() override;
    void RobotEnable(int32_t on) override;
    // ---- NPCs by pool index
    bool IsNpcInUse(int32_t npc) override;
    uint32_t NpcServerId(int32_t npc) override;
    bool IsNpcDead(int32_t npc) override;
    uint32_t NpcFlags(int32_t npc) override;
    uint32_t NpcStateFlags(int32_t npc) override;
    int32_t NpcMapId(int32_t npc) override;
    int64_t GetDistSq(int32_t a, int32_t b) override;
    int32_t GetRelation(int32_t a, int32_t b) override;
    uint32_t GetFunctionType(int32_t npc) override;
    // ---- the avatar
    int32_t GetActionStateParam() override;
    bool IsActionBusy() override;
    int32_t GetPosBlockState() override;
    int32_t GetTargetNpc() override;
    void SetTargetNpc(int32_t npc) override;
    void SetTargetDirection(int32_t heading) override;
    void ApplyTargetDirection() override;
    void ClientAddBodyEF(int32_t effect, int32_t flag) override;
    void ReqRmvCancelableStatus() override;
    bool IsPlayerAvatar(int32_t npc) override;
    bool IsCastingOrAction11() override;
    void* GetNpcObject(int32_t npc) override;
    bool IsFallingToward(int32_t angle) override;
    bool IsFallStartFree() override;
    void SendMsg7(int32_t heading) override;
    int32_t GetFigureRunDistance() override;
    int32_t GetLifePercent() override;
    bool IsAction4Free() override;
    void SendMoveReport(int32_t heading, int32_t dirFlag, int32_t running) override;
    int32_t NeedTabView(int32_t npc) override;
    bool IsValidTarget(int32_t npc, uint32_t mask) override;
    bool GetSkillTargetPos(uint32_t skill, int32_t* heading, int32_t* a, int32_t* b) override;
    void ApplySkillHeading(int32_t heading, int32_t a, int32_t b) override;
    void ReqSwitchPK(int32_t mode) override;
    void ReqSwFight() override;
    void FaceLastDialogNpc() override;
    int32_t FindNpcByTemplateId(int32_t templateId) override;
    int32_t GetNearbyCells(int32_t npc, SMapCell** out, int32_t maxCount, int32_t margin) override;
    int32_t GetOwner(int32_t npc) override;
    int32_t NpcActionKind(int32_t npc) override;
    int32_t GetTemplateCol17(int32_t npc) override;
    void SetFightState(int32_t fight) override;
    bool GetAvatarModels(int64_t* body, int64_t* second, int32_t* displayState) override;
    void SetAvatarHeading(int32_t heading) override;
    void MarkHeadingUnsent(uint32_t now) override;
    void SetSkillDirection() override;
    void SetDirectionNotify() override;
    // ---- the avatar's action and representation
    std::string NpcResCommonText(const char* key) override;
    int32_t SceneState() override;
    bool FindUnitByHandle(uint32_t handle, int32_t* unitKind, int32_t* npc) override;
    bool IsInSkillWindow() override;
    bool IsSkillFlagged() override;
    int32_t GetActionSubState() override;
    bool CanJump() override;
    bool GetAvatarMotionFrames(int32_t ani, int32_t* frames) override;
    bool PredictPosition(SPoint3* out) override;
    void TurnBodyEffect6(int32_t heading) override;
    int32_t BodyEffectCount() override;
    bool GetCastProgress(int32_t* frames, int32_t* step) override;
    bool HasTaskRelation(int32_t npc, int32_t taskId) override;
    // ---- the local player: chat, tasks, rides, prayer and dialogue
    void ReqChatInRoom(const std::string& text, int32_t channel) override;
    bool AnyProcTaskFlag4() override;
    int32_t GetCurMainTask() override;
    bool IsTaskBlocking() override;
    bool HasRideAbove(int32_t value) override;
    void ReqTwinPray(uint32_t roleId) override;
    int32_t ReqDialogNpcIndex(int32_t npc) override;
    bool GetLastDlgerMovieStyle(int32_t* style) override;
};

// Turn an NPC to the heading it already stores: in a skill action through
// the skill's turn parameter, otherwise with a change report.
void SSeamSetSkillDirection(SNpc* npc);
void SSeamSetDirectionNotify(SNpc* npc);

// Installs every seam above in its module (the client's start-up does this
// once); Remove puts the "none" answers back.
void SInstallWorldSeams();
void SRemoveWorldSeams();
