#include <cstdint>

#include "config/cfg_numbers.h"
#include "config/npc_tables.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_head_events.h"
#include "world/npc/npc_set.h"
#include "world/scene/scene_env.h"

// The scripts draw names, life bars and map icons of world objects; these
// tell them when such an element must appear, change or go. The world
// object goes to the scripts as a user value of type "SNpc".

namespace {

constexpr int32_t kPartCamp = 23;
constexpr int32_t kPartHair = 20;
constexpr int32_t kHairColourParam = 19;
constexpr uint32_t kCampColourEven = 0xff04e3e4;
constexpr uint32_t kCampColourOdd = 0xffffff00;

SLuaUserArg Self(SNpc* npc)
{
    return SNpcEventArg(npc);
}

uint32_t StateBit(const SNpc* npc, int32_t bit)
{
    return (static_cast<uint32_t>(npc->m_nSync[kSyncStateFlags]) >> bit) & 1u;
}

} // namespace

void SNpc::NotifyMiniMapPos()
{
    SRaiseLuaEvent("OnMapEvent", "OnNpcMiniPosChg", {Self(this), m_nMapCoords[0], m_nMapCoords[1]});
    if (SNpcSet* set = SGetNpcSet())
        set->m_bMiniRefresh = 1;
}

void SNpc::NotifyTabMapPos()
{
    SRaiseLuaEvent("OnMapEvent", "OnNpcTabPosChg", {Self(this), m_nMapCoords[2], m_nMapCoords[3]});
    if (SNpcSet* set = SGetNpcSet())
        set->m_bSecondPending = 1;
}

void SNpc::NotifyRevive()
{
    if (IsOwnAvatar())
        SRaiseLuaEvent("OnPlayerEvent", "Revive", {Self(this)});
    m_nChangeFlags |= kNpcChgHeadInfo;
}

void SNpc::NotifyRepresentCreate()
{
    SRaiseRepresentEvent("OnNpcRPCreate", this);
}

void SNpc::NotifyRepresentDestroy()
{
    SRaiseRepresentEvent("OnNpcRPDestroy", this);
}

void SNpc::NotifyRmvHeadInfo()
{
    if (SNpcIsBoss(this))
        if (SNpcSet* set = SGetNpcSet())
            set->ClearBoss(this);
    SRaiseRepresentEvent("RmvHeadInfo", this);
    m_bHeadInfoShown = 0;
    m_nChangeFlags = 0;
}

void SNpc::NotifyMinistunState()
{
    SRaiseRepresentEvent("MinistunLStateChged", this);
    m_nChangeFlags |= kNpcChgMinistun | kNpcChgHeadValue1 | kNpcChgHeadValue2;
}

void SNpc::NotifyAngerState()
{
    SRaiseLuaEvent("OnRepresentEvent", "AngerStateChg", {Self(this), StateBit(this, 9)});
}

void SNpc::NotifyShowVip()
{
    SRaiseLuaEvent("OnPlayerEvent", "EnableShowVipChged", {StateBit(this, 15)});
}

void SNpc::NotifyMapInfoDel()
{
    SRaiseLuaEvent("OnMapEvent", "NpcInfoDel", {Self(this)});
}

void SNpc::NotifyMapInfoUpdate(int32_t uiShowType)
{
    if (uiShowType == m_nUiShowType)
        return;
    SRaiseLuaEvent("OnMapEvent", "NpcInfoUpdate", {Self(this), uiShowType});
    m_nChangeFlags |= kNpcChgHeadInfo;
    m_nUiShowType = uiShowType;
    if (SNpcSet* set = SGetNpcSet())
        set->m_bMiniRefresh = 1;
}

void SNpc::NotifyCommonUpdate()
{
    NotifyMapInfoUpdate(GetUIShowType());
    SRaiseRepresentEvent("NpcCommonUpdate", this);
}

// The own avatar's (player slot 0) hair colour changed: the character views
// that show the avatar (display slots 0, 1 and 9) take it, then the scripts
// are told. Other objects' colours concern nobody else.
void SNpc::OnHairColorChged()
{
    if (m_nPlayerSlot != 0)
        return;
    if (SNpcSet* set = SGetNpcSet())
        for (const int32_t slot : {0, 1, 9})
            if (SNpc* display = SGetNpc(set->m_nDisplay[slot]))
                display->ApplyHairColor(m_nSync[kSyncHairColor]);
    SRaiseLuaEvent("OnRepresentEvent", "UserHairColorChged");
}

void SNpc::DropFocus()
{
    if (m_action.GetKind() == npcdo_death || (m_nSync[kSyncStateFlags] & kNpcStateDead) != 0 ||
        m_action.deathStarted != 0) {
        OnDeath();
        return;
    }
    if (!IsOwnAvatar())
        return;
    SSetFocusObject(0);
}

void SNpc::SetCamp()
{
    SMap* map = GetMap();
    if (map == nullptr)
        return;
    const int32_t marker = m_nSync[kSyncCamp];
    if ((map->GetCampRpStyle() & 0x1) != 0 && marker != 0) {
        m_represent.SetFigurePart(kPartCamp, 2);
        const char* param = SGetNpcResPartName(kPartCamp);
        if (*param != '\0')
            m_represent.m_body.SetColorParam(param, (marker & 1) == 0 ? kCampColourEven : kCampColourOdd);
    } else {
        m_represent.SetFigurePart(kPartCamp, 1);
    }
}

void SNpc::ApplyHairColor(int32_t argb)
{
    if (SGetNpcResSet() == nullptr)
        return;
    const uint32_t colour = static_cast<uint32_t>(argb);
    if ((colour >> 24) != 0) {
        const char* param = SGetNpcResPartName(kHairColourParam);
        if (*param != '\0')
            m_represent.m_body.SetColorParam(param, colour);
        return;
    }
    // No colour: the hair option applied afresh takes the old colour off.
    m_represent.SetFigurePart(kPartHair, 0);
    m_represent.SetFigurePart(kPartHair, m_nFigureParts[kPartHair]);
}

void SNpc::SetMiniStunValues(int32_t first, int32_t second)
{
    const int32_t values[2] = {first, second};
    const int32_t flags[2] = {kNpcChgHeadValue1, kNpcChgHeadValue2};
    for (int32_t i = 0; i < 2; ++i) {
        if (values[i] == m_nHeadValues[i])
            continue;
        m_nHeadValues[i] = values[i];
        m_nChangeFlags |= flags[i];
        m_nChangeTime = plat::TickCount();
    }
}

// Tilts the model to the slope it landed on: the ground is sampled at a
// sixth and a third of the figure height ahead of and behind the object,
// each side averaged with the object's own point.
void SNpc::AlignPitchToGround()
{
    SMap* map = GetMap();
    const int32_t d = GetFigureHeight() / 6;
    int64_t front[3] = {m_pos.x, m_pos.y, m_pos.z};
    int64_t back[3] = {m_pos.x, m_pos.y, m_pos.z};
    for (int32_t side = 0; side < 2; ++side) {
        int64_t* sum = side == 0 ? front : back;
        const int32_t angle = side == 0 ? m_nHeading : (m_nHeading + 32768) & 0xFFFF;
        for (int32_t step = 1; step <= 2; ++step) {
            SPoint3 p = m_pos;
            SMoveAlongAngle(angle, p, d * step);
            SPoint3 ground;
            if (map != nullptr && map->GetGroundPos(&ground, p, &m_obstacle.agent, GetMoveMode(), 3, GetBarrierMask()))
                p.z = ground.z;
            else
                p.z = m_pos.z;
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        front[i] /= 3;
        back[i] /= 3;
    }
    const int64_t dx = front[0] - back[0];
    const int64_t dy = front[1] - back[1];
    const int32_t distance = g_MathUtility.Sqrt64(dx * dx + dy * dy);
    int32_t angle = 0;
    if (distance != 0) {
        const int64_t tangent = (front[2] - back[2]) * 65536 / distance;
        angle = g_MathUtility.Atan(SClampToInt32(tangent));
    }
    m_nSkillTurnHeading = -angle;
    m_action.TurnModelTo(-angle, 1);
}

// The library lost a world object's placement: put its model back where
// the object stands, unless the slot now holds another object.
void SOnNpcModelEvent(const SNpcModelEvent* event)
{
    if (event == nullptr)
        return;
    SNpc* npc = SGetNpc(event->index);
    if (npc == nullptr || npc->m_nId != event->id)
        return;
    npc->m_represent.UpdatePosition(npc->m_pos, -1, 5, npc->GetPosBlockState() == 1 ? 1 : 0, 0, -1);
}
