// The world's answers to the player's features that come from the item,
// task, skill, friend and control modules, the features' hosts and their
// installation.
#include "world/world_seams.h"

#include <algorithm>

#include "config/cfg_list.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "config/skill_tables.h"
#include "config/task_tables.h"
#include "control/player_ctrl_mgr.h"
#include "item/item.h"
#include "item/item_box.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "map/instance_choice.h"
#include "map/map.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/talent_list.h"
#include "task/first_gift.h"
#include "task/result_msg.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"

namespace {

// Null when there is no local player or no box at that place. The counting callers turn that into
// -1.
const SItemBox* BoxOfMe(int32_t place)
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetItemList().BoxOfPlace(place) : nullptr;
}

// The icon is passed as unsigned, and the call is dropped silently without a task manager.
// Features, VIP and sign-up all share this helper.
void AddTaskApp(int32_t icon, int32_t value)
{
    if (STaskMgr* tasks = SGetTaskMgr())
        tasks->AddApp(static_cast<uint32_t>(icon), value);
}

void RemoveTaskApp(int32_t icon)
{
    if (STaskMgr* tasks = SGetTaskMgr())
        tasks->RmvApp(static_cast<uint32_t>(icon));
}

// A text key of the item configuration by its section and key names; null
// when the table, the section or the key is not declared.
const char* ItemCfgTextNamed(const char* section, const char* key)
{
    if (section == nullptr || key == nullptr)
        return nullptr;
    const auto& sections = gItemCfgCreator.GetSections();
    // This is a linear scan by name. If a section name repeats, a later section with the same name
    // is still searched when the earlier one lacks the key, and the first match's positions index
    // SItemCfgStr.
    for (size_t s = 0; s < sections.size(); ++s) {
        if (sections[s].name != section)
            continue;
        const auto& keys = sections[s].keys;
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k].name == key)
                return SItemCfgStr(static_cast<int32_t>(s), static_cast<int32_t>(k));
    }
    return nullptr;
}

} // namespace

// ================================================================ features

int32_t SWorldFeatureNpcs::AvatarActPermission()
{
    // The same word player control requires before moving.
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.CanMoveNow() ? 1 : 0;
}

void SWorldFeatureNpcs::GotoPlayer(uint32_t roleId)
{
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->GotoPlayer(roleId);
}

int32_t SWorldFeatureNpcs::CountBagItems(int32_t general, int32_t detail, int32_t particular)
{
    const SItemBox* bag = BoxOfMe(kPosItemBox);
    // -1 means no player or no bag, which is distinct from a bag that holds 0 matching items.
    return bag != nullptr ? SCountItemsInBox(*bag, general, detail, particular) : -1;
}

int32_t SWorldFeatureNpcs::SkillGroup(int32_t skillId)
{
    const SMainSeriesRelationSet* series = SGetMainSeriesRelationSet();
    return series != nullptr ? series->GetMainSeriesOfSkill(skillId) : 0;
}

// The friend list keys its records by name and no friend record carries a
// number, so none is "friend 1": the value the prayer energy adds is always
// the one for an absent record. Nothing names another source for it.
int32_t SWorldFeatureNpcs::FriendOneValue() { return 0; }

void SWorldFeatureNpcs::AddApp(int32_t icon, int32_t seconds) { AddTaskApp(icon, seconds); }

void SWorldFeatureNpcs::RmvApp(int32_t icon) { RemoveTaskApp(icon); }

// The activity's time is the player's sign-up countdown: when it was
// last set and how many seconds it was given.
bool SWorldFeatureNpcs::ActivityTime(int64_t* start, int64_t* duration)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr || start == nullptr || duration == nullptr)
        return false;
    *start = me->GetTask().GetTimerBase();
    *duration = me->GetTask().GetTimerSeconds();
    return true;
}

SItem* SWorldFeatureNpcs::GetDescItem(const int32_t keys[4], int32_t count, uint32_t displayFlags)
{
    SItemMgr* items = SGetItemMgr();
    if (items == nullptr || keys == nullptr)
        return nullptr;
    // The four keys are used in order. The item returned is the manager's own object, and the
    // count and flags below change it in place.
    SItem* item = items->GetDescItem(keys[0], keys[1], keys[2], keys[3]);
    if (item == nullptr)
        return nullptr;
    // A count of -1 keeps the item's existing count.
    if (count != -1)
        item->SetItemCount(count);
    // The display flags are OR-ed in, so bits already set stay set.
    item->fields[kItemFldFlags] |= static_cast<int32_t>(displayFlags);
    return item;
}

SItem* SWorldFeatureNpcs::LongestItemOfCategory(int32_t category)
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetItemList().FindCateItemWithMostTime(category) : nullptr;
}

int32_t SWorldFeatureNpcs::ItemTemplateInt130(const SItem* item)
{
    return item != nullptr ? item->GetTemplateInt130() : 0;
}

std::string SWorldFeatureNpcs::ItemCfgText(const char* section, const char* key)
{
    const char* text = ItemCfgTextNamed(section, key);
    // Turns null into an empty string so that std::string is never built from a null pointer.
    return text != nullptr ? text : "";
}

int32_t SWorldFeatureNpcs::CountTaskBoxItems(int32_t general, int32_t detail, int32_t particular)
{
    const SItemBox* box = BoxOfMe(kPosTaskBox);
    return box != nullptr ? SCountItemsInBox(*box, general, detail, particular) : -1;
}

int32_t SWorldFeatureNpcs::CountUnexpiredBagItems(const int32_t keys[4])
{
    const SItemBox* bag = BoxOfMe(kPosItemBox);
    // Counts through the box's own CountItems rather than SCountItemsInBox; -1 when there is no
    // bag or the keys are null.
    return bag != nullptr && keys != nullptr ? bag->CountItems(keys[0], keys[1], keys[2], keys[3]) : -1;
}

SItem* SWorldFeatureNpcs::FirstGiftGoods(int32_t n, int32_t prof)
{
    SPlayer* me = SGetMe();
    // The arguments go to GetFirstGiftGoods as (prof, n), while FirstGiftRPId passes them to
    // GetGiftRPId as (n, prof).
    return me != nullptr ? me->GetFirstGift().GetFirstGiftGoods(prof, n) : nullptr;
}

int32_t SWorldFeatureNpcs::FirstGiftRPId(int32_t n, int32_t prof)
{
    SPlayer* me = SGetMe();
    return me != nullptr ? me->GetFirstGift().GetGiftRPId(n, prof) : 0;
}

// The requirement key of a style is the group of its main talent, the word
// the item requirements index their eight talent series by.
int32_t SWorldFeatureNpcs::CurTalentStyleKey()
{
    const SPlayer* me = SGetMe();
    const STalentStyle* style = me != nullptr ? me->GetTalent().CurStyle() : nullptr;
    return style != nullptr ? style->mainTalent : 0;
}

void SWorldFeatureNpcs::SetAvatarMapGameEnd()
{
    const SNpc* avatar = SGetMyNpc();
    // Does nothing when there is no avatar or the avatar is on no map.
    if (SMap* map = avatar != nullptr ? avatar->GetMap() : nullptr)
        map->GameEnd = 1;
}

int32_t SWorldFeatureNpcs::InstanceEnterTimes(int32_t instanceId, int32_t hardLv)
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetInstanceChoicer().GetEnterTimes(instanceId, hardLv) : 0;
}

// ================================================================ house, life plant

void SWorldHouseNpcs::ShowResultMsg(int32_t code) { SShowResultMsg(code, 0); }

const char* SWorldLifePlantNpcs::GetItemIcon(const int32_t keys[4]) const
{
    if (keys == nullptr)
        return "";
    // An empty string is returned for null keys or an unknown template. Otherwise the image string
    // comes straight from the template table.
    const SCfgRowPos pos = SGetItemTemplateIndex().FindTemplate(SItemKind{keys[0], keys[1], keys[2], keys[3]});
    return SCfgRowPos::IsValid(pos) ? SCfgRowPos::GetString(pos, kItemAttrImage) : "";
}

// ================================================================ hosts

int32_t SWorldVipServices::GetVipLevel() const
{
    const SNpc* avatar = SGetMyNpc();
    // -1 without an avatar, so callers can tell it apart from a real level 0.
    return avatar != nullptr ? avatar->m_nSync[kSyncVip] : -1;
}

int32_t SWorldVipServices::GetTaskCategory(uint32_t taskId) const
{
    ILogicCfg* tasks = SGetFixedCfg(SCfgSlotOf(kTaskCfgName));
    // Ids above INT32_MAX are rejected, so the signed cast below never turns negative; 0x80000000,
    // for example, gives -1.
    if (tasks == nullptr || taskId > INT32_MAX)
        return -1;
    return SGetTaskCategory(static_cast<int32_t>(taskId), tasks);
}

void SWorldVipServices::AddApp(int32_t app, int32_t param) { AddTaskApp(app, param); }

void SWorldVipServices::RmvApp(int32_t app) { RemoveTaskApp(app); }

void SWorldConstellationHost::ShowResultMsg(int32_t code, int32_t arg) { SShowResultMsg(code, arg); }

int32_t SWorldConstellationHost::GetPriceIB(int32_t priceCfg)
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetItemList().GetPriceFixCfgIB(priceCfg) : 0;
}

int32_t SWorldSignupHost::HasItemOfCategory(int32_t category)
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetItemList().FindCateItemInBoxes(category) != nullptr ? 1 : 0;
}

void SWorldSignupHost::SetReminder(int32_t icon, bool add, int32_t argument)
{
    // argument is used only when adding; removal needs just the icon.
    if (add)
        AddTaskApp(icon, argument);
    else
        RemoveTaskApp(icon);
}

int32_t SWorldSignupHost::GetMemberGiftCoolDown()
{
    return SItemCfgInt(kItemCfgMemberGains, kItemMemberGainsTimestamp);
}

bool SWorldTitleWearer::HasAvatar() const { return SGetMyNpc() != nullptr; }

int32_t SWorldTitleWearer::GetTitleSlot(int32_t colour) const
{
    const SNpc* avatar = SGetMyNpc();
    // Out of range colours, below 0 or at or above kNpcTitleSlots, read as 0 rather than indexing
    // past the array.
    return avatar != nullptr && colour >= 0 && colour < kNpcTitleSlots ? avatar->m_nTitles[colour] : 0;
}

void SWorldTitleWearer::SetTitleSlot(int32_t colour, int32_t id)
{
    // The colour is not range-checked here and goes to the avatar unchanged.
    if (SNpc* avatar = SGetMyNpc())
        avatar->SetTitleSlot(colour, id);
}

void SWorldTitleWearer::MarkHeadRefresh()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_bHeadRefreshPending = 1;
}

// ================================================================ install

namespace {

// These hosts live for the whole program, so the addresses handed out by SInstallFeatureSeams stay
// valid until SRemoveFeatureSeams clears them.
SMapInstanceWorld g_instanceWorld;
SWorldVipServices g_vipServices;
SWorldConstellationHost g_constellationHost;
SWorldSignupHost g_signupHost;
SWorldTitleWearer g_titleWearer;

} // namespace

// Registers each of the five static hosts with its slot.
void SInstallFeatureSeams()
{
    SSetInstanceWorld(&g_instanceWorld);
    SSetVipServicesHost(&g_vipServices);
    SSetConstellationHost(&g_constellationHost);
    SSetSignupHost(&g_signupHost);
    SSetTitleWearer(&g_titleWearer);
}

void SRemoveFeatureSeams()
{
    // Sets the same five slots back to null, undoing SInstallFeatureSeams.
    SSetInstanceWorld(nullptr);
    SSetVipServicesHost(nullptr);
    SSetConstellationHost(nullptr);
    SSetSignupHost(nullptr);
    SSetTitleWearer(nullptr);
}
