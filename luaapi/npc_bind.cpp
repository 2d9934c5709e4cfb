/*
 * Adapts world objects to the script package. Most wrappers read one SNpc field or one slot of its
 * synced-value array, and give each condition to the scripts as 1 or 0. Fixed text fields become
 * std::string, bounded by the field size. Action wrappers forward to SNpc or the graphic
 * interface, drop unused script arguments, add fixed values, and return early when a target, a
 * body handle or the graphic interface is missing. The NPC set's pool slots are resolved to
 * objects, with -1 giving null, and set-level calls find an object by id before changing its names
 * or display values.
 */
#include "luaapi/npc_bind.h"

#include <cstring>

#include "core/client_interface.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/graphic.h"

namespace {

// A fixed text field up to its first NUL, never past its end.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its end without a NUL still gives at most N
    // characters.
    return std::string(field, strnlen(field, N));
}

int32_t Flag(bool v) { return v ? 1 : 0; }

// The captain, fight, show-VIP and ministun tests all read this one slot of the synced-value
// array.
int32_t StateFlags(const SNpc* npc) { return npc->m_nSync[kSyncStateFlags]; }

// The NPC set's object at a pool slot, null for -1 or an empty slot.
SNpc* SetObject(int32_t slot) { return slot >= 0 ? SGetNpcRecord(slot) : nullptr; }

SNpc* PreviewNpc()
{
    SNpcSet* set = SGetNpcSet();
    // Without an NPC set there is no preview slot to read, so the result is null.
    return set != nullptr ? SetObject(set->m_nPreviewNpc) : nullptr;
}

// Function-type bits 7 to 12: the object serves a function in the UI.
constexpr int32_t kUiFunctionMask = 8064;
// Template flag bit 23 keeps the object off the tab view.
constexpr uint32_t kNoTabViewBit = 1u << 23;
// The ministun kinds 0 to 2 are enabled by state flags 4 to 6.
constexpr int32_t kMinistunKinds = 3;
constexpr int32_t kMinistunFirstBit = 4;

}  // namespace

namespace zk_luanpc {

std::string GetName(SNpc* npc) { return FieldText(npc->m_szName); }
std::string GetAppendName(SNpc* npc) { return FieldText(npc->m_szAppName); }
uint32_t GetID(SNpc* npc) { return npc->m_nId; }
int32_t GetIndex(SNpc* npc) { return npc->m_nIndex; }
uint32_t GetPlayerID(SNpc* npc) { return npc->m_nPlayerId; }
int32_t GetVip(SNpc* npc) { return npc->m_nSync[kSyncVip]; }
int32_t GetType(SNpc* npc) { return npc->m_nKind; }
// These four tests compare the one kind field with different constants, so at most one of them
// gives 1 for an object.
int32_t IsPlayer(SNpc* npc) { return Flag(npc->m_nKind == kNpcKindAvatar); }
int32_t IsNormal(SNpc* npc) { return Flag(npc->m_nKind == kNpcKindPlain); }
int32_t IsCreature(SNpc* npc) { return Flag(npc->m_nKind == kNpcKindOwned); }
int32_t IsDialoger(SNpc* npc) { return Flag(npc->m_nKind == kNpcKindTaskState); }
uint32_t GetTemplateId(SNpc* npc) { return static_cast<uint32_t>(npc->m_nTemplateId); }
// Player slot 0 marks the object this client controls; any other slot gives 0.
int32_t IsClientPlayer(SNpc* npc) { return Flag(npc->m_nPlayerSlot == 0); }
int32_t GetPosX(SNpc* npc) { return npc->m_pos.x; }
int32_t GetPosY(SNpc* npc) { return npc->m_pos.y; }
int32_t GetLevel(SNpc* npc) { return npc->m_nLevel; }
uint32_t GetProf(SNpc* npc) { return static_cast<uint32_t>(npc->m_nProfession); }
// Comes from the profession alone: 1 and 3 give 1, and every other value, 0 and 2 included, gives
// 0.
uint32_t GetSex(SNpc* npc) { return npc->m_nProfession == 1 || npc->m_nProfession == 3 ? 1u : 0u; }
// The object returns a flag word, and the script gets 1 when bit 23 is clear. For example, flags
// 0x800000 give 0 and flags 0x1 give 1.
int32_t NeedTabView(SNpc* npc) { return Flag((static_cast<uint32_t>(npc->NeedTabView()) & kNoTabViewBit) == 0); }
int32_t GetLife(SNpc* npc) { return npc->GetLife(); }
int32_t GetMana(SNpc* npc) { return npc->GetMana(); }
int32_t GetDir(SNpc* npc) { return npc->m_nHeading; }
uint32_t GetTeamId(SNpc* npc) { return static_cast<uint32_t>(npc->m_nSync[kSyncTeamId]); }
int32_t IsCaptain(SNpc* npc) { return Flag((StateFlags(npc) & kNpcStateCaptain) != 0); }

void SetTargetNpc(SNpc* npc, SNpc* target)
{
    // nil from a script clears the target; otherwise the target is set by its index, not by
    // pointer.
    if (target == nullptr)
        npc->ClearTargetNpc();
    else
        npc->SetTargetNpc(target->m_nIndex);
}

int32_t GetTaskVersion(SNpc* npc) { return npc->m_nTaskVersion; }
int32_t IsActDead(SNpc* npc) { return Flag(npc->m_action.GetKind() == npcdo_death); }
int32_t GetMiniPosX(SNpc* npc) { return npc->m_nMapCoords[0]; }
int32_t GetMiniPosY(SNpc* npc) { return npc->m_nMapCoords[1]; }
int32_t GetTabPosX(SNpc* npc) { return npc->m_nMapCoords[2]; }
int32_t GetTabPosY(SNpc* npc) { return npc->m_nMapCoords[3]; }
// Only the low bit of the stored value reaches the script.
int32_t NeedHeadInfo(SNpc* npc) { return npc->m_bHeadInfoShown & 1; }
int32_t ChkFunctionType(SNpc* npc, int32_t mask) { return Flag((npc->GetFunctionType() & mask) != 0); }
// Only an avatar with a non-empty append name gives 1, and only the first character is tested.
int32_t IsHeadUIAf(SNpc* npc) { return Flag(npc->m_nKind == kNpcKindAvatar && npc->m_szAppName[0] != '\0'); }
int32_t GetDoing(SNpc* npc) { return npc->m_action.GetKind(); }
// The guard is cleared while an action started from the client side runs.
int32_t IsActionBusy(SNpc* npc) { return Flag(npc->m_action.free == 0); }
uint32_t GetCurCastSkillID(SNpc* npc) { return static_cast<uint32_t>(npc->GetCastingSkill()); }

int32_t IsDoSpecial(SNpc* npc, int32_t stateId)
{
    if (npc->m_action.GetKind() != npcdo_specialaction)
        return 0;
    // -1 matches any special action, and any other id must equal the current action's first
    // parameter. Another action kind gives 0 before the id is looked at.
    return Flag(stateId == -1 || stateId == npc->m_action.current.p1);
}

int32_t CanActSkill(SNpc* npc, uint32_t skillId)
{
    // The object's test returns 0 when the skill can be used, so 0 becomes 1 and any other code
    // becomes 0.
    return Flag(npc->CanActSkill(static_cast<int32_t>(skillId)) == 0);
}

int32_t IsFightState(SNpc* npc) { return Flag((StateFlags(npc) & kNpcStateFight) != 0); }
int32_t GetPKMode(SNpc* npc) { return npc->m_nSync[kSyncPkMode]; }
int32_t GetNpcTitleColor(SNpc* npc) { return npc->m_nSync[kSyncTitleColor]; }
int32_t IsEnableShowVip(SNpc* npc) { return Flag((StateFlags(npc) & kNpcStateShowVip) != 0); }

int32_t IsMinistunTypeEnabled(SNpc* npc, int32_t type)
{
    if (type < 0 || type >= kMinistunKinds)
        return 0;
    // Kind 0 reads bit 4 and kind 2 reads bit 6. For example, flags 0x40 give 1 for kind 2 and 0
    // for kinds 0 and 1.
    return (StateFlags(npc) >> (kMinistunFirstBit + type)) & 1;
}

void SetElemAttr(SNpc* npc, int32_t element, int32_t kind, int32_t part, int32_t value)
{
    npc->SetElemAttr(element, kind, part, value);
}

void SetDebuffAttr(SNpc* npc, int32_t debuff, int32_t kind, int32_t part, int32_t value)
{
    npc->SetDebuffAttr(debuff, kind, part, value);
}

void ModDebuffAttr(SNpc* npc, int32_t debuff, int32_t kind, int32_t part, int32_t amount)
{
    // A negative debuff would land on the element attributes below 45.
    if (debuff < 0)
        return;
    npc->ModDebuffAttr(debuff, kind, part, amount);
}

SNpcSkillList* GetSkillList(SNpc* npc) { return &npc->m_skills; }
SNpcStatusList* GetStatusList(SNpc* npc) { return &npc->m_statuses; }
uint32_t GetRepresentID(SNpc* npc) { return static_cast<uint32_t>(npc->m_represent.m_body.m_nHandle); }

uint32_t GetModelID(SNpc*)
{
    // The object argument is not read; the set's model slot decides the result.
    SNpcSet* set = SGetNpcSet();
    const SNpc* model = set != nullptr ? SetObject(set->m_nModelNpc) : nullptr;
    // With no set or no model object the script gets 0xFFFFFFFF, the value a -1 handle gives
    // through GetRepresentID's cast.
    return model != nullptr ? static_cast<uint32_t>(model->m_represent.m_body.m_nHandle) : 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- actions

void ClientCastSkill(SNpc* npc, uint32_t skillId, int32_t) { npc->ClientCastSkill(static_cast<int32_t>(skillId)); }

void ClientRunTo(SNpc* npc, int32_t x, int32_t y, int32_t z, int32_t, int32_t flag)
{
    // The fifth script argument is dropped, and a fixed 100 is passed ahead of the coordinates.
    npc->ClientRunTo(100, x, y, z, flag);
}

void ClientAddBodyEF(SNpc* npc, uint32_t effectId)
{
    SNpc::ClientAddBodyEF(static_cast<int32_t>(effectId), &npc->m_represent, 1);
}

void ClientCastSkillToMovieRole(SNpc* npc, const char* roleName, uint32_t skillId, int32_t level)
{
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    // A null role name is searched as "". With no movie manager or no role of that name, nothing
    // is cast. The role goes first and this object second, the same order ClientCastSkillToNpc
    // uses with its target.
    SNpc* role = movies != nullptr ? movies->FindNpcRole(roleName != nullptr ? roleName : "") : nullptr;
    if (role != nullptr)
        SNpc::ClientCastSkillToNpc(role, npc, static_cast<int32_t>(skillId), level);
}

void ClientCastSkillToNpc(SNpc* npc, SNpc* target, uint32_t skillId, int32_t level)
{
    // nil passes the object test; there is nobody to cast at.
    if (target == nullptr)
        return;
    SNpc::ClientCastSkillToNpc(target, npc, static_cast<int32_t>(skillId), level);
}

// The object is passed both as receiver and as the first argument.
void ClientCombatBlood(SNpc* npc, int32_t amount) { npc->ClientCombatBlood(npc, amount); }

void ClientSleepTrigger(SNpc* npc, const char* actionName, const char* triggerName)
{
    // A handle of -1 means the body has no graphic object, so the trigger is skipped then, and
    // also when there is no graphic interface.
    if (npc->m_represent.m_body.m_nHandle == -1 || SGetGraphic() == nullptr)
        return;
    SNpc::ClientSleepTrigger(&npc->m_represent.m_body, actionName, 0, triggerName);
}

void SetFightState(SNpc* npc, int32_t flag, int32_t) { npc->SetFightState(flag); }

void PreModAttr(SNpc* npc, SNpcAttrParam* param) { npc->PreModAttr(param); }

// The object argument is not read.
SNpc* GetPreModResult(SNpc*) { return PreviewNpc(); }
SNpc* GetCompModResult(SNpc*) { return PreviewNpc(); }

void PreCompItemAttr(SNpc* npc, SItem* first, SItem* second)
{
    // If either item is missing, no preview is made.
    if (first == nullptr || second == nullptr)
        return;
    npc->PreCompItemAttr(first, second);
}

void PreCompAttr(SNpc* npc, SNpcAttrParam* first, SNpcAttrParam* second)
{
    if (first == nullptr || second == nullptr)
        return;
    npc->PreCompAttr(first, second);
}

int32_t IsUIStaticNpc(SNpc* npc) { return Flag((npc->GetFunctionType() & kUiFunctionMask) == 0); }

// Any nonzero flag passes 1, and 0 passes 2.
void Fade(SNpc* npc, int32_t flag) { npc->m_represent.Fade(flag != 0 ? 1 : 2); }

void EnableActTrigger(SNpc* npc, const char* triggerName, uint32_t flag)
{
    SSetActTrigger(npc->GetCurAct(), triggerName, &npc->m_represent, static_cast<int32_t>(flag));
}

void SetCamp(SNpc* npc, int32_t camp)
{
    // An unchanged camp returns early, so SetCamp runs only after the synced value really changes
    // and has been stored.
    if (npc->m_nSync[kSyncCamp] == camp)
        return;
    npc->m_nSync[kSyncCamp] = camp;
    npc->SetCamp();
}

void ResetSoundType(SNpc* npc, uint32_t type)
{
    const int32_t handle = npc->m_represent.m_body.m_nHandle;
    IGraphic* graphic = SGetGraphic();
    if (handle != -1 && graphic != nullptr)
        graphic->SetObjectSoundType(handle, type);
}

uint32_t CurNeedShowName(SNpc* npc) { return static_cast<uint32_t>(npc->m_bNameInfoShown); }

std::string GetSaleStr(SNpc* npc)
{
    // Only avatars report their append name here; every other kind gets "".
    return npc->m_nKind == kNpcKindAvatar ? FieldText(npc->m_szAppName) : std::string();
}

int32_t GetHistroy(SNpc* npc) { return npc->m_nHistory; }

uint32_t GetTitle(SNpc* npc, int32_t slot)
{
    // The unsigned comparison also rejects negative slots (-1 becomes 4294967295), so only 0 to
    // kNpcTitleSlots-1 index the array and the rest give 0.
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kNpcTitleSlots))
        return 0;
    return static_cast<uint32_t>(npc->m_nTitles[slot]);
}

// These five getters read indices 0 to 4 of the array that ProcessNpcSynvValBuff writes by index.
int32_t GetCreatureNpcColor(SNpc* npc) { return npc->m_nDisplayValues[0]; }
int32_t GetAchieveVal(SNpc* npc) { return npc->m_nDisplayValues[1]; }
int32_t GetPrayLv(SNpc* npc) { return npc->m_nDisplayValues[2]; }
int32_t GetConstellation(SNpc* npc) { return npc->m_nDisplayValues[3]; }
int32_t GetBattlePoint(SNpc* npc) { return npc->m_nDisplayValues[4]; }
std::string GetPlayerLeagueName(SNpc* npc) { return FieldText(npc->m_szDesc); }
uint32_t GetActiveCreatureId(SNpc* npc) { return npc->m_nActiveCreatureId; }
uint32_t GetActiveRideId(SNpc* npc) { return npc->m_nActiveRideId; }
std::string GetClientLgName(SNpc* npc) { return FieldText(npc->m_szLeagueName); }
std::string GetClientHeadLgName(SNpc* npc) { return FieldText(npc->m_szHeadLeagueName); }
std::string GetClientCoupleName(SNpc* npc) { return FieldText(npc->m_szCoupleName); }

// ---------------------------------------------------------------- numeric

int32_t CalcDamageVal(SNpcNumeric* numeric) { return numeric->CalcDamageVal(); }

// ---------------------------------------------------------------- represent

void CoverBeatEF(SNpcRepresent* represent, const char* effectName)
{
    const int32_t handle = represent->m_body.m_nHandle;
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || handle == -1)
        return;
    // A null or empty name reaches the graphic interface as null, not as an empty string.
    graphic->SetObjectBeatCover(handle, effectName != nullptr && *effectName != '\0' ? effectName : nullptr);
}

// ---------------------------------------------------------------- the set

uint32_t ReloadScripts(SNpcSet* set) { return set->ReloadScripts() ? 1u : 0u; }

SNpcAttrParam* GetModParam(SNpcSet* set) { return set->GetModParam(); }

SNpcAttrParam* GetCompParam(SNpcSet* set) { return set->GetCompParam(); }

// Accepted from scripts and does nothing.
void GetNpcTasks(SNpcSet*, const char*, int32_t) {}

void ProcessNpcName(SNpcSet* set, uint32_t id, const char* name)
{
    // An id with no object is ignored, and a null name is stored as "".
    if (SNpc* npc = set->FindNpcByID(id))
        npc->SetName(name != nullptr ? name : "");
}

void ProcessNpcAppName(SNpcSet* set, uint32_t id, const char* text)
{
    if (SNpc* npc = set->FindNpcByID(id))
        npc->SetAppName(text != nullptr ? text : "");
}

void ProcessNpcCoupleName(SNpcSet* set, uint32_t id, const char* name)
{
    if (SNpc* npc = set->FindNpcByID(id))
        npc->SetCoupleName(name != nullptr ? name : "");
}

void ProcessNpcSynvValBuff(SNpcSet* set, uint32_t id, int32_t index, int32_t value)
{
    SNpc* npc = set->FindNpcByID(id);
    // Indices 0 to 5 are written. A negative index fails the unsigned test like 6 and above, and
    // an unknown id writes nothing.
    if (npc == nullptr || static_cast<uint32_t>(index) >= 6)
        return;
    npc->m_nDisplayValues[index] = value;
}

std::string GetNpcUserTabFlagImage(SNpcSet* set, uint32_t templateId)
{
    const char* text = set->GetNpcUserTabFlagImage(static_cast<int32_t>(templateId));
    // A null text from the set becomes "", so the string is never built from null.
    return text != nullptr ? text : "";
}

std::string GetNpcUserTabClickFlagImag(SNpcSet* set, uint32_t templateId)
{
    const char* text = set->GetNpcUserTabClickFlagImag(static_cast<int32_t>(templateId));
    return text != nullptr ? text : "";
}

// A slot of -1 or an empty pool slot gives nil to the script.
SNpc* GetIBModelNpc(SNpcSet* set) { return SetObject(set->m_nIBModelNpc); }
SNpc* GetIBTryModelNpc(SNpcSet* set) { return SetObject(set->m_nIBTryModelNpc); }
uint32_t GetVisibleForOtherPlayers(SNpcSet* set) { return static_cast<uint32_t>(set->m_bVisibleForAll); }

}  // namespace zk_luanpc
