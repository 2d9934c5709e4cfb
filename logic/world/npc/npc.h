#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "platform/geometry/geometry.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_combat.h"
#include "world/npc/npc_handle.h"
#include "world/npc/npc_numeric.h"
#include "world/npc/npc_skill_list.h"
#include "world/npc/npc_status_list.h"
#include "world/represent/npc_represent.h"

class SItem;
class SMap;
class SPlayer;
struct SMapCell;
struct SNpcAttrParam;
struct SNpcMotion;  // world/npc/npc_motion.h

// Object kinds (npcta_type).
inline constexpr int32_t kNpcKindAvatar = 0;
inline constexpr int32_t kNpcKindPlain = 1;
inline constexpr int32_t kNpcKindTaskState = 2;
inline constexpr int32_t kNpcKindOwned = 3;
inline constexpr int32_t kNpcKindNoTitle = 4;

// Synchronised words.
inline constexpr int32_t kNpcSyncWords = 13;
inline constexpr int32_t kSyncPkMode = 0;
inline constexpr int32_t kSyncTitleColor = 1;
inline constexpr int32_t kSyncTeamId = 2;
inline constexpr int32_t kSyncStateFlags = 3;
inline constexpr int32_t kSyncTargetId = 4;
inline constexpr int32_t kSyncActSpeed = 5;
inline constexpr int32_t kSyncBaseFigure = 6;
inline constexpr int32_t kSyncSpawnRow = 7;
inline constexpr int32_t kSyncCamp = 8;
inline constexpr int32_t kSyncHairColor = 9;
inline constexpr int32_t kSyncLayerMask = 10;
inline constexpr int32_t kSyncAux = 11;
inline constexpr int32_t kSyncVip = 12;
// State-flag bits of word 3.
inline constexpr int32_t kNpcStateRooted = 0x1;
inline constexpr int32_t kNpcStateFight = 0x4;
inline constexpr int32_t kNpcStateBlocks = 0x8;
inline constexpr int32_t kNpcStateAnger = 0x200;
inline constexpr int32_t kNpcStateCollides = 0x100;
inline constexpr int32_t kNpcStateDead = 0x400;
inline constexpr int32_t kNpcStateCaptain = 0x800;
inline constexpr int32_t kNpcStateShowVip = 0x8000;

// Bits of the template's npcta_barrier_autoflag: 0x2 lets objects that
// stand on this one's obstacle ride along on it.
inline constexpr int32_t kBarrierCarriesRiders = 0x2;

// Change flags (read and cleared by the head-information refresh and by
// FlushSelfAttrChanged).
inline constexpr int32_t kNpcChgSelfAttr = 0x1;
inline constexpr int32_t kNpcChgHeadInfo = 0x2;
inline constexpr int32_t kNpcChgLife = 0x4;
inline constexpr int32_t kNpcChgMana = 0x8;
inline constexpr int32_t kNpcChgMinistun = 0x10;
inline constexpr int32_t kNpcChgHeadValue1 = 0x20;
inline constexpr int32_t kNpcChgHeadValue2 = 0x40;

inline constexpr int32_t kNpcFigureParts = 24;
inline constexpr int32_t kNpcTitleSlots = 8;
inline constexpr int32_t kNpcNameLen = 32;
inline constexpr int32_t kNpcDescLen = 256;

// The dynamic obstacle record that the map geometry holds while the
// obstacle is registered, field by field; `agent` is what the geometry
// wrapper is handed and carries the in-geometry flag.
struct SNpcObstacle {
    int32_t shapeKind = 0;  // 5 cylinder of the figure, 1 the action's navigation shape
    int32_t heading = 0;
    int32_t reserved8[2] = {0, 0};
    int32_t bossBit = 0;  // bit 8 of npcta_function, as 0 or 1
    SPoint3 shapePos{-1, -1, -1};
    int32_t heightOrShape = 0;
    int32_t radius = 0;
    int32_t zero40[2] = {0, 0};
    // The bookkeeping after the shape.
    int32_t collisionMode = -1;
    int32_t minus52 = -1;
    int32_t zero56[3] = {0, 0, 0};
    int32_t poolIndex = -1;
    int32_t collisionClass = 2;  // the agent kind
    int32_t collisionMode2 = -1;
    SPoint3 pos{-1, -1, -1};
    int32_t figureRadius = 0;
    int32_t figureHeight = 0;
    int32_t zero100 = 0;
    int32_t inGeometry = 0;
    SGeoAgent agent;
};

// One world object. A plain record of the NPC pool: constructed in place
// when its slot is first allocated, prepared by Init for each use, emptied
// by Clear. The sections below name the file that holds their bodies.
struct SNpc {
    // ---------------------------------------------------------------- fields
    int32_t m_nDestroy = 0;
    int32_t m_nKind = 1;
    int32_t m_nIndex = -1;
    int32_t m_nPlayerSlot = -1;
    uint32_t m_nId = 0;
    char m_szName[kNpcNameLen] = {};
    char m_szAppName[kNpcNameLen] = {};
    int32_t m_nSex = 0;
    uint32_t m_nFrame = 0;
    uint32_t m_nPosChangeFrame = 0;
    int32_t m_nTemplateId = 0;
    char m_szDesc[kNpcDescLen] = {};
    // Word 0 the creature colour, then achievement value, pray level,
    // constellation, battle point and a value stored only (message 28).
    int32_t m_nDisplayValues[8] = {};
    int32_t m_nMapIndex = -1;
    int32_t m_nCellIndex = -1;
    SNpcObstacle m_obstacle;
    int32_t m_bObstacleRegistered = 0;
    SPoint3 m_spawnPos{-1, -1, -1};
    int32_t m_bMoved = 1;
    SPoint3 m_pos{-1, -1, -1};
    int32_t m_nHeading = 0;
    int32_t m_nTargetHeading = 0;
    int32_t m_nProfession = 0;
    int32_t m_nLevel = 1;
    int32_t m_nLife = 100;
    int32_t m_nMana = 100;
    int32_t m_nMinistunLine = 100;
    int32_t m_nStunValues[2] = {0, 0};  // take the bases of attributes 9 and 10
    int32_t m_nWeaponEnergy = 0;
    int32_t m_nSync[kNpcSyncWords] = {0, -1, 0, 0x190, 0, 100, 0, -1, 0, 0, 0, 0, 0};
    SNpcAttrParts m_attrs[kNpcAttrCount];
    int32_t m_nFigureParts[kNpcFigureParts] = {};
    int32_t m_nTitles[kNpcTitleSlots] = {};
    SNpcAction m_action;
    int32_t m_nRelaxThreshold[2] = {-1, -1};  // outside and in fight stance
    SNpcNumeric m_numeric;
    SNpcSkillList m_skills;
    SNpcStatusList m_statuses;
    int32_t m_nKillExp = 0;
    int32_t m_nTargetIndex = -1;
    // Area bookkeeping.
    std::map<int32_t, int32_t> m_areas;
    int32_t m_nAreaWords[5] = {0, -1, 0, -1, 0};
    int32_t m_nIdCopy = 0;
    int32_t m_nWord39 = -1;
    std::string m_strSpawnGroup;
    // Head-information words.
    int32_t m_nBodyEffectMarks = 0;
    int32_t m_nUiShowType = -1;
    int32_t m_nTaskMarkLevel = 0;
    uint32_t m_nRoleId = 0;
    uint32_t m_nOutOfStepTime = 0;
    SNpcRepresent m_represent;
    SNpcMarkerModel m_marker;
    SNpcMarkerModel m_auxModel;
    SNpcCombat m_combat;
    SNpcClientAI m_ai;
    int32_t m_nLifePercent = 100;
    int32_t m_nManaPercent = 100;
    int32_t m_nMinistunPercent = 100;
    // The two head values (message 37): the physical and magic ministun
    // percentages.
    int32_t m_nHeadValues[2] = {100, 100};
    int32_t m_nBarrierMask = -1;
    int32_t m_nWord51 = 0;
    // Minimap x, y and tab-map x, y last reported, and two more words.
    int32_t m_nMapCoords[6] = {-1, -1, -1, -1, -1, -1};
    int32_t m_nMiniTabMask = 3;
    int32_t m_nMsg29First = 0;  // message 29's first optional field
    int32_t m_nCoordStale = -1;
    std::map<int32_t, int32_t> m_syncExtra;
    int32_t m_nChangeFlags = 0;
    uint32_t m_nChangeTime = 0;
    uint32_t m_nHeadingReportTime = 0;
    int32_t m_bHeadingReportDue = 0;
    int32_t m_nFigureFlag = 0;
    int32_t m_nSkillTurnHeading = 0;
    int32_t m_bMovieRole = 0;
    int32_t m_bNonNegativeAttrs = 1;
    int32_t m_bHeadInfoShown = 1;
    int32_t m_bNameInfoShown = 1;
    int32_t m_bBloodInfoShown = 1;
    int32_t m_bHeadRefreshPending = 0;
    // Texts of the attribute messages.
    char m_szLeagueName[256] = {};
    char m_szOwnerName[32] = {};
    char m_szCoupleName[17] = {};

    // Mirrored values of the attribute messages.
    uint32_t m_nPlayerId = 0;
    uint32_t m_nOwnerId = 0;
    int32_t m_nOwnerIndex = -1;
    int32_t m_nTaskFlags = 0;
    int32_t m_nServerHeading = 0;
    int32_t m_nRebuildFlags = 0;

    // Position bookkeeping.
    int32_t m_nBlockState = -1;
    SNpcHandle m_carrier;
    std::vector<SNpcHandle> m_riders;
    std::vector<int32_t> m_carriedObjs;
    int32_t m_bPosJumped = 0;

    // Last attacker recorded with a contribution flag (message 40).
    uint32_t m_nLastAttackerId = 0;
    int32_t m_nLastAttackerFlag = 0;

    // Values the scripts read: the pet and the mount in use, the task
    // version, the history value and the league name of the head bar.
    uint32_t m_nActiveCreatureId = 0;
    uint32_t m_nActiveRideId = 0;
    int32_t m_nTaskVersion = 0;
    int32_t m_nHistory = 0;
    char m_szHeadLeagueName[256] = {};

    // ====================================================== npc.cpp: life cycle
    SNpc();
    ~SNpc();
    SNpc(const SNpc&) = delete;
    SNpc& operator=(const SNpc&) = delete;

    int32_t Init(int32_t poolIndex, uint32_t id);
    bool SetTemplate(int32_t level, int32_t templateId, int32_t variant, int32_t modelFlag, int32_t optionA,
                     int32_t optionB);
    void ApplyTemplateCurves(int32_t variant);
    void CreateModel(int32_t optionA, int32_t optionB);
    // The body model's simplified resource (CreateModel's title step).
    void SetModelTitle();
    void ApplyFigurePart(int32_t part, int32_t groupChanged);
    void Clear();
    void Tick();
    void SetLevel(int32_t level, int32_t effectFlag);
    // movieIdAndFlag: the movie id in bits 0..15, the flag byte in 16..23.
    bool TeleportTo(int32_t movieIdAndFlag, const SPoint3& pos);
    void OnDeath();
    void StartDeathLocal(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3);

    // ==================================== npc_client_ai*.cpp: the client AI
    SNpcClientAI* GetAICtrl() { return &m_ai; }

    // ================================================ npc_query.cpp: queries
    // Target.
    void SetTargetNpc(int32_t index);
    void ClearTargetNpc();
    void ValidateTargetNpc();
    SNpc* GetTargetNpc();
    void OnTargetChanged(int32_t oldIndex);
    // Heading.
    void SetDirection(int32_t heading, int32_t notify, int32_t turn, int32_t setTarget, int32_t value);
    void ApplyTargetDirection();
    void FacePoint(const SPoint3& point);
    void SetSkillDirection(int32_t pitchParam, int32_t heading, int32_t pitch);
    void ApplySkillHeading(int32_t heading, int32_t pitch, int32_t pitchParam);
    // Actions.
    void CmdMoveTo(const SPoint3& target, int32_t value);
    void PlayStateAction(int32_t actionId, int32_t playKind, int32_t first, int32_t second, int32_t third,
                         int32_t force);
    void StartTurnAction(const SPoint3& target, int32_t distancePerStep);
    void ForceIdle();
    void SkipActionSteps(int32_t count);
    void SetFightState(int32_t flag);
    void ReapplyAction();
    // Position hooks.
    void OnPositionChanged(const SPoint3& oldPos, const SPoint3& newPos);
    void FireStepEvents();
    void SnapToGround();
    int32_t GetHeightAboveGround(SPoint3* out, int32_t probeOffset);
    // Queries and small setters.
    bool IsAlive() const;
    bool IsDead() const;
    int32_t GetCastingSkill() const;
    // 1 when a status of the template lies on the object.
    int32_t IsHaveStatus(int32_t statusId) const;
    // The first status of the template on the object, or null.
    SStatus* FindStatus(int32_t templateId) const;
    void ClientRmvBodyEF(int32_t effectId);
    int32_t GetCalcLevel() const;
    int32_t GetTransCnt() const;
    int32_t GetTransLevel() const;
    int32_t GetMaxElemDmgType() const;
    int32_t IsPlayerOrPlainNpc() const;
    int32_t HasAnimationSet() const;
    int32_t HasProf1Or3() const;
    int32_t GetFunctionType() const;
    int32_t GetSpawnHeading() const;
    int32_t IsAction4Free();
    int32_t IsCastingOrAction11();
    int32_t GetActionStateParam() const;
    int32_t GetSkillActionFlag4() const;
    int32_t IsInHurtState() const;
    int32_t GetRadius() const;
    int32_t GetDiaId() const;
    int32_t GetRelaxDlgInterval() const;
    int32_t GetDlgStyle() const;
    int32_t GetTemplateCol17() const;
    int32_t GetBarrierAutoFlag() const;
    int32_t GetDeathMovieId() const;
    int32_t NeedTabView() const;
    int32_t IsCate(int32_t category) const;
    int32_t GetFigureRadius() const;
    int32_t GetFigureHeight() const;
    int32_t GetPopupChance() const;
    int32_t GetBarrierMask() const;
    int32_t GetMoveMode() const;
    void SetName(const char* text);
    void SetAppName(const char* text);
    void SetDescText(const char* text, int32_t flag);
    void SetHairColor(int32_t argb);
    SMapCell* GetCell() const;
    SPlayer* GetPlayer() const;
    SMap* GetMap() const;
    int32_t GetMapId() const;
    int32_t GetArea() const;
    int32_t IsInPeaceMap() const;
    int32_t IsInType2Map() const;
    std::string GetMovieRoleName() const;
    uint64_t GetDistSqTo(const SNpc* other) const;
    int32_t IsPlayerFlag1() const;
    int32_t IsPraying() const;
    int32_t IsFallStartFree();
    int32_t CanCastSkill(int32_t skillId);
    // The action state's cast check: 0 when the skill may start now (the
    // actions change answers it; until then nothing may start).
    int32_t CanActSkill(int32_t skillId);
    int32_t IsRunning() const;
    int32_t GetCurAct() const;
    bool IsOwnAvatar() const;

    // ==================================== npc_sync.cpp: attribute messages
    // Setters.
    void SetLife(int32_t value);
    void SetMana(int32_t value);
    void SetMinistunLine(int32_t value);
    void SetLifePercent(int32_t value);
    void SetManaPercent(int32_t value);
    void SetSyncAttr(int32_t index, int32_t value);
    void ClientChgFigure(int32_t part, int32_t value);
    void SetTitleSlot(int32_t slot, int32_t title);
    void UpdateTaskState(int32_t flags);
    void ReqSwitchPK(int32_t mode);
    void SetCoupleName(const char* text);
    void SetPlantEffect(int32_t on);
    int32_t GetTaskMarkEffect(int32_t level) const;
    // The mark level of task flags: 3 with bit 2, else 2 with bit 1, else 1
    // with bit 0, else 0.
    static int32_t GetTaskMarkLevel(int32_t flags);
    // Reactions.
    void OnLifeChanged();
    void FlushSelfAttrChanged();
    void OnSyncAttrChanged(int32_t index, int32_t oldValue);
    void OnAttrFinalChanged(int32_t attr);
    // Getters.
    int32_t GetLife() const;
    int32_t GetMana() const;
    int32_t GetLifePercent() const;
    int32_t GetManaPercent() const;
    int32_t GetMinistunLinePercent() const;
    int32_t GetMinistunLinePByType(int32_t type) const;
    int32_t GetMinistunLine() const;
    int32_t GetActAccPercent() const;
    void SetActAccPercent(int32_t value);
    SNpc* GetOwner();
    // Message bodies (the whole message from its id byte). A short message,
    // or one whose counts or texts do not fit, is rejected whole: false and
    // nothing applied.
    bool OnSyncNpcAttrs(const uint8_t* msg, uint32_t length, uint32_t offset);  // 25 from `offset`
    bool ApplyEnterView(const uint8_t* msg, uint32_t length);                   // 26
    bool ApplySpawnEnterView(const uint8_t* msg, uint32_t length);              // 27
    bool ApplyStateInfo(const uint8_t* msg, uint32_t length);                   // 28
    bool ApplyMaskedUpdate(const uint8_t* msg, uint32_t length);                // 29
    bool ApplyPlayerInfo(const uint8_t* msg, uint32_t length);                  // 30
    bool ApplyLifeMana(const uint8_t* msg, uint32_t length);                    // 32
    bool ApplyPercents(const uint8_t* msg, uint32_t length);                    // 33
    bool ApplySyncWords(const uint8_t* msg, uint32_t length);                   // 34
    bool ApplyAttrParts(const uint8_t* msg, uint32_t length);                   // 35
    bool ApplyDamageParts(const uint8_t* msg, uint32_t length);                 // 36
    bool ApplyFigureParts(const uint8_t* msg, uint32_t length);                 // 70
    bool ApplyTitleSlots(const uint8_t* msg, uint32_t length);                  // 71
    // Helpers of the messages above.
    void SetMinistunPercent(int32_t value);
    void SetWeaponEnergy(int32_t value);
    void SetLeagueName(const std::string& name);
    // Stores a changed figure part and re-applies it, telling whether the
    // animation group changed with it.
    void ChangeFigurePart(int32_t part, int32_t value);
    void OnStateFlagsChanged(int32_t oldFlags);
    void OnSpawnRowChanged();
    void ApplyLayerMask();
    // Not the own avatar, kind 0 or 3, not in the local player's team and
    // not the own avatar's: hidden while the show-others switch is off.
    bool IsConcernedByShowOthers() const;
    void TurnToReceivedHeading(int32_t heading);
    void SetEnterViewVisibility();
    void ApplySpawnRow(int32_t row);
    void EndEnterView();
    // Above 0 while a message is applied: SelfAttrChged waits for its end.
    int32_t m_nSelfAttrBatch = 0;

    // ===================================== npc_numeric.cpp: numeric attributes
    void SetAttrPart(int32_t part, int32_t value, int32_t attr);
    void AddAttrPart(int32_t value, int32_t part, int32_t attr);
    int32_t GetAttrPart(int32_t attr, int32_t part) const;
    void SetDamagePart(int32_t part, int32_t value, int32_t kind, int32_t lowHigh);
    void SetLifeLimitPart(int32_t value);
    void SetManaLimitPart(int32_t value);
    void AddLifeLimitPart(int32_t part, int32_t value);
    void AddManaLimitPart(int32_t part, int32_t value);
    // Applies the clamp flag to an accumulator's final value.
    void ClampAttr(int32_t attr);
    int32_t GetLifeUpLimit() const;
    int32_t GetManaUpLimit() const;
    int32_t GetRunSpeed() const;
    int32_t GetAttackSpeed() const;
    int32_t GetExplodeRist() const;
    int32_t GetExplode() const;
    int32_t GetMiniStun() const;
    int32_t GetMiniStunRist() const;
    int32_t GetPhyDefense() const;
    int32_t GetMagDefense() const;
    int32_t GetWeaponEnergyRec(int32_t part) const;
    int32_t GetElemAttr(int32_t element, int32_t type, int32_t part) const;
    int32_t GetDebuffAttr(int32_t debuff, int32_t kind, int32_t part) const;
    void SetElemAttr(int32_t element, int32_t type, int32_t part, int32_t value);
    void SetDebuffAttr(int32_t debuff, int32_t kind, int32_t part, int32_t value);
    void ModElemAttr(int32_t element, int32_t type, int32_t part, int32_t value);
    void ModDebuffAttr(int32_t debuff, int32_t kind, int32_t part, int32_t value);
    int32_t GetPhyDamageLow() const;
    int32_t GetPhyDamageHigh() const;
    int32_t GetMagDamageLow() const;
    int32_t GetMagDamageHigh() const;
    int32_t GetLifeClamped() const;
    int32_t GetManaClamped() const;
    SNpcNumeric* GetNumeric();

    // ===================================== npc_position.cpp: position and cells
    void MoveTo(const SPoint3& pos, int32_t representKind, int32_t flag = 0);
    void SetPositionRaw(const SPoint3& pos, int32_t representKind, int32_t notify);
    uint32_t TryMoveAlong(const SPoint3& direction, int32_t distance, SPoint3* out);
    int32_t GetPosBlockState();
    // Tests the position again: 0 free (in the air), 1 touching, 2 sunk in;
    // `obstacle` (optional, preset 0) receives the handle of the dynamic
    // obstacle touched, 0 for the ground or the static world.
    int32_t TestPosBlockState(int32_t* obstacle = nullptr);
    // The world object in use whose dynamic obstacle in this object's map
    // has that handle; null for none.
    SNpc* FindObstacleOwner(int32_t obstacle) const;
    int32_t GetNearbyCells(SMapCell** out, int32_t margin);
    SNpc* FindNearbyNpcByName(const char* name);
    SNpc* FindAroundNpc(uint32_t id);
    // Heading and the own avatar's movement messages (4, 6, 7, 10).
    void SetDirectionNotify(int32_t heading, int32_t notify, int32_t value);
    void ReportHeading();
    void ReqMoveTo(const SPoint3& target, int32_t value, int32_t flag);
    void SendMsg7(int32_t value);
    // Map membership.
    void OnEnterMap();
    void LeaveMap();
    // Obstacles.
    void RegisterObstacle();
    void UnregisterObstacle();
    void RefreshObstacleShape();
    // Riders and carried ground objects.
    void LinkToCarrier(int32_t carrierIndex);
    void UnlinkFromCarrier();
    void MoveRiders(const SPoint3& delta);
    void TurnRiders(int32_t angle);
    void AddCarriedObj(int32_t id);
    void DropCarriedObjs();
    // Template and figure accessors.
    std::string GetHeadImage() const;
    int32_t GetHealthBarSize() const;
    int32_t GetAIParam(int32_t n) const;
    int32_t GetTemplateColFilter() const;
    int32_t GetTemplateCol176() const;
    int32_t GetTemplateCol189() const;
    int32_t GetDeathLieFrame() const;
    std::string GetRandomDlgSound() const;
    std::string GetDeathEffect() const;
    std::string GetReviveEffect() const;
    std::string GetPickEffect() const;
    int32_t GetFigureRunDistance(int32_t forward, int32_t raw) const;
    int32_t GetFigureWalkDistance(int32_t forward, int32_t raw) const;
    int32_t GetStepDistance(int32_t direction, int32_t mode, int32_t raw) const;
    int32_t GetFigureId() const;
    int32_t GetAniGroup() const;
    const SNpcMotion* GetAniEntry(int32_t action) const;
    const uint8_t* GetActionAniKey(int32_t index, int32_t action) const;
    int32_t GetActionShapeKey(int32_t action) const;
    int32_t GetActionFrameCount(int32_t action) const;
    // Other.
    SNpc* GetKind9ActionNpc();
    void StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4);
    bool IsValidTarget(int32_t targetIndex, int32_t flags);

    // ============================ npc_notify.cpp: representation events
    void NotifyMiniMapPos();
    void NotifyTabMapPos();
    void NotifyRevive();
    void NotifyRepresentCreate();
    void NotifyRepresentDestroy();
    void NotifyRmvHeadInfo();
    void NotifyMinistunState();
    void NotifyAngerState();
    void NotifyShowVip();
    void NotifyMapInfoDel();
    void NotifyMapInfoUpdate(int32_t uiShowType);
    void NotifyCommonUpdate();
    void OnHairColorChged();
    void DropFocus();
    void SetCamp();
    void ApplyHairColor(int32_t argb);
    void SetMiniStunValues(int32_t first, int32_t second);  // message 37
    // Head-information steps (the head-information change fills them; until
    // then they do nothing).
    void UpdateHeadInfo();
    void ResetHeadInfoDisplay();
    void RefreshHeadDisplay();
    void HideHeadInfo();
    void RefreshCampDisplay();
    void RefreshIdlePose(int32_t part);
    void UpdateFunctionMarks();
    void UpdateGatherMark();
    void RequestStateWhenOutOfStep();
    void AlignPitchToGround();

    // ===================== npc_head.cpp: head information and map entries
    // The head-information step's two questions (their order of tests is
    // the rule: movie role and model first, then boss, kind and range).
    bool WantsHeadInfo() const;
    bool WantsBloodInfo() const;
    // The show step of UpdateHeadInfo when head info is wanted.
    void ShowHeadInfoStep();
    int32_t GetUIShowType() const;
    int32_t GetPKDisplayRelation() const;
    int32_t IsOtherPlayersObject() const;
    int32_t HasTaskRelation(int32_t taskId) const;
    int32_t GetTaskRelationMode() const;
    int32_t GetTaskSpecialEffect() const;
    std::string GetIntro() const;
    std::string GetMainTalent() const;
    int32_t GetSpawnInt18() const;
    void CheckOwnPlant();
    // Fires "OnCombatInfo"(target, 0, 0, value).
    void ClientCombatBlood(SNpc* target, int32_t value);
    // Fires "OnChatEvent"."ShowNpcMsg"(this, text).
    void ClientTalk(const char* text);
    // The history value as the UI shows it.
    std::string GetDisplyHistroy() const;
    // The main talent-group id of another player's view (0 none).
    int32_t m_nMainTalentGroup = 0;

    // ============ npc_client_cast.cpp: client-side acts and appearance
    void ClientCastSkill(int32_t skillIndex);
    static void ClientCastSkillToNpc(SNpc* target, SNpc* caster, int32_t skillIndex, int32_t value);
    void ClientNormalAct(const char* text, int32_t value1, int32_t value2, int32_t value3, int32_t modelTime);
    void ClientRunTo(int32_t speedPercent, int32_t x, int32_t y, int32_t z, int32_t walk);
    void ClientChgFace(const char* expression, int32_t value);
    void ClientChgScale(int32_t perMille);
    void ResetSoundScale(int32_t perMille);
    void ResetAlpha(int32_t percent);
    void ClientResetColFilterToNut();
    void ClientHurtByMovieRole(const char* roleName, int32_t skillId);
    void ClientAttachMovieRole(const char* roleName, const char* nodeName, const char* text);
    void PlayDlgAudio();
    static void BeginDialogWith(SNpc* player, SNpc* npc);
    static void DialoguePose(SNpc* player, SNpc* npc);
    void FaceLastDialogNpc();
    void ReqSwFight();
    // The ground point under the mouse for a ground-target skill: the pick's
    // hit kind (the control style without a shown scene).
    static int32_t FetchScreenPick(SNpc* npc, SPoint3* out);
    void GetSkillTargetPos(int32_t skillId, int32_t* heading, int32_t* pitch, int32_t* secondHeading);
    void AdvanceModelTime(int32_t count);
    void PlayIdleVariant(int32_t number);

    // ================= npc_move_msg.cpp: movement and action messages
    // Server messages that move a world object or drive its action, each
    // the whole message from its id byte. A message shorter than its layout
    // is rejected whole: false and nothing applied.
    bool ApplyHurtMsg(const uint8_t* msg, uint32_t length);           // 38
    bool ApplyStaggerEndMsg(const uint8_t* msg, uint32_t length);     // 39
    bool ApplyDeathMsg(const uint8_t* msg, uint32_t length);          // 40
    bool ApplyPostureMsg(const uint8_t* msg, uint32_t length);        // 41
    bool ApplyTurnMsg(const uint8_t* msg, uint32_t length);           // 42
    bool ApplyMoveMsg(const uint8_t* msg, uint32_t length);           // 43, 45, 47
    bool ApplyCheckedMoveMsg(const uint8_t* msg, uint32_t length);    // 44, 46, 48
    bool ApplyStopMsg(const uint8_t* msg, uint32_t length);           // 49
    bool ApplySkillMsg(const uint8_t* msg, uint32_t length);          // 50
    bool ApplyPosSkillMsg(const uint8_t* msg, uint32_t length);       // 51
    bool ApplyJumpSkillMsg(const uint8_t* msg, uint32_t length);      // 52
    bool ApplyCastTurnMsg(const uint8_t* msg, uint32_t length);       // 53
    bool ApplyCastPosMsg(const uint8_t* msg, uint32_t length);        // 54
    bool ApplyCastFromMsg(const uint8_t* msg, uint32_t length);       // 55
    bool ApplyCastMsg(const uint8_t* msg, uint32_t length);           // 56
    bool ApplyApproachMsg(const uint8_t* msg, uint32_t length);       // 58
    bool ApplyStateActMsg(const uint8_t* msg, uint32_t length);       // 59
    bool ApplyAttachMsg(const uint8_t* msg, uint32_t length);         // 60
    bool ApplyJumpMsg(const uint8_t* msg, uint32_t length);           // 63
    bool ApplyJumpFixMsg(const uint8_t* msg, uint32_t length);        // 64
    bool ApplyTeleportMsg(const uint8_t* msg, uint32_t length);       // 65
    bool ApplyEffectMsg(const uint8_t* msg, uint32_t length);         // 66
    bool ApplyBodyEffectMsg(const uint8_t* msg, uint32_t length);     // 67
    bool ApplyReviveMsg(const uint8_t* msg, uint32_t length);         // 68
    bool ApplyDisplacement(const uint8_t* msg, uint32_t length);      // 76
    bool ApplyMoveFixMsg(const uint8_t* msg, uint32_t length);        // 77
    bool ApplyActionSync(const uint8_t* msg, uint32_t length);        // 79

    // ========================= npc_represent.cpp / represent_unit.cpp
    static void ClientAddBodyEF(int32_t effectId, SNpcRepresent* represent, int32_t value);
    static void ClientSleepTrigger(SMeshUnit* unit, const char* actionName, int32_t kind, const char* triggerName);

    // ============================ npc_preview.cpp: attribute previews
    // The source's 13 synchronised words and its 64 accumulators copied
    // into this object.
    void CopyAttributeBlocks(const SNpc* source);
    // The target gets the source's attribute blocks and every pair of the
    // record added. The one-argument form previews this object into the NPC
    // set's comparison object.
    static void PreModAttr(SNpc* source, const SNpcAttrParam* record, SNpc* target);
    void PreModAttr(const SNpcAttrParam* record);
    // The comparison object holds what wearing the second item instead of
    // the first (or the second record instead of the first) changes of the
    // compared attributes: differences only.
    static void PreCompItemAttr(SNpc* source, SItem* first, SItem* second);
    void PreCompItemAttr(SItem* first, SItem* second) { PreCompItemAttr(this, first, second); }
    static void PreCompAttr(SNpc* source, const SNpcAttrParam* first, const SNpcAttrParam* second);
    void PreCompAttr(const SNpcAttrParam* first, const SNpcAttrParam* second) { PreCompAttr(this, first, second); }
    // For a player avatar: the comparison object holding the avatar's value
    // minus the value with the dress composition box's items, for every
    // compared attribute; null otherwise.
    SNpc* GetDressCompResult();
};

// ======================================================= npc.cpp
// Raises a script event whose arguments are world objects (null: nil); at
// most two are passed.
bool SRaiseNpcEvent(const char* table, const char* name, std::initializer_list<const SNpc*> npcs);
// The figure of the object has the action for its animation group (0 to 5,
// others as 0): not disabled there, and the group's motion record for it has
// frames, or the group has none and group 0 has one.
bool SNpcHasFigureAction(const SNpc* npc, int32_t action);
// The player of a slot of the player list (0 the local player) when the
// slot holds one; else null.
SPlayer* SGetPlayerInSlot(int32_t slot);

// ======================================================= npc_query.cpp
void SSetNpcTarget(SNpc* target, SNpc* npc);
void SInitCastActionIds();
int32_t SGetActionAniIndex(int32_t castActionIndex);
int32_t SGetDefaultGravity();
bool SIsPlayerInRange(int32_t playerSlot, const SNpc* npc);
bool SIsNpcInSameMap(int32_t index, const SNpcHandle& handle);
bool SIsNpcHandleInMap(const SNpcHandle& handle, int32_t mapIndex);

// ======================================================= npc_position.cpp
SNpc* SGetMyNpc();
// Message 6 with the NPC's position and heading.
void SendMoveReport(SNpc* npc, int32_t direction, int32_t flagA, int32_t flagB);
// The own avatar's client messages: id and length.
inline constexpr uint8_t kMsgHeadingReport = 4;
inline constexpr uint32_t kMsgHeadingReportLen = 5;
inline constexpr uint8_t kMsgNpcInfoRequest = 5;
inline constexpr uint32_t kMsgNpcInfoRequestLen = 5;
inline constexpr uint8_t kMsgMoveReport = 6;
inline constexpr uint32_t kMsgMoveReportLen = 19;
inline constexpr uint8_t kMsgValueReport = 7;
inline constexpr uint32_t kMsgValueReportLen = 5;
inline constexpr uint8_t kMsgMoveRequest = 10;
inline constexpr uint32_t kMsgMoveRequestLen = 12;
// The obstacle record as the geometry library lays it out (little-endian
// words), followed by the NPC's own registered mark at byte 108.
inline constexpr uint32_t kNpcObstacleBytes = 112;
void SPackNpcObstacle(const SNpc& npc, uint8_t out[kNpcObstacleBytes]);

// ======================================================= npc_move_msg.cpp
// Sees every request that the movement and action messages make of a world
// object's action, by name and values, before the action gets it (the
// tests watch the messages through it; null: none).
using SNpcActionTap = void (*)(const SNpc& npc, const char* what, const int64_t* values, int32_t count);
void SSetNpcActionTap(SNpcActionTap tap);

// ======================================================= npc_notify.cpp
// The graphics library's model event {pool index, object identity}
// (SNpcModelEvent, platform/graphics/graphic.h).
void SOnNpcModelEvent(const SNpcModelEvent* event);
