// The status list of a world object: adding and removing records with their
// script events and body effects, the own avatar's updates, the removal
// requests and the scripts' iteration.
#include <algorithm>

#include "config/status_table.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_status_list.h"
#include "world/status/status.h"

namespace {

constexpr const char* kStatusEvents = "OnStatusEvent";
constexpr const char* kDlyActionEvents = "OnDlyAction";
constexpr const char* kRmvStatusRequest = "RmvStatus";

bool IsSelf(const SNpc* npc)
{
    const SNpc* self = SGetMyNpc();
    return npc != nullptr && self == npc;
}

bool IsSelfTarget(const SNpc* npc)
{
    SNpc* self = SGetMyNpc();
    return npc != nullptr && self != nullptr && self->GetTargetNpc() == npc;
}

void RaiseStatusEvent(const char* name, SStatus* status)
{
    SRaiseLuaEvent(kStatusEvents, name, {SLuaUserArg{status, "SStatus"}});
}

// The add steps, after the record is appended.
void OnAdded(SNpc* owner, SStatus* status)
{
    if (status->HasIcon()) {
        if (IsSelf(owner))
            RaiseStatusEvent("SelfAdd", status);
        if (IsSelfTarget(owner))
            RaiseStatusEvent("TargetAdd", status);
    }
    if (status->HasProgressBar())
        SRaiseLuaEvent(kDlyActionEvents, "New",
                       {status->TemplateInt(kStatusPersist), kDlyActionBuff, status->TemplateInt(kStatusProcessBar)});
    if (owner == nullptr)
        return;
    for (int32_t i = 0; i < kStatusBodyEfCount; ++i) {
        const int32_t effect = status->TemplateInt(kStatusBodyEfId0 + i);
        if (effect > 0)
            SNpc::ClientAddBodyEF(effect, &owner->m_represent, 1);
    }
}

// The remove steps, before the record is taken out.
void OnRemoving(SNpc* owner, SStatus* status)
{
    if (IsSelf(owner))
        RaiseStatusEvent("SelfRmv", status);
    if (status->HasProgressBar())
        SRaiseLuaEvent(kDlyActionEvents, "Cancel", {kDlyActionBuff});
    if (IsSelfTarget(owner))
        RaiseStatusEvent("TargetRmv", status);
    if (owner == nullptr)
        return;
    for (int32_t i = 0; i < kStatusBodyEfCount; ++i) {
        const int32_t effect = status->TemplateInt(kStatusBodyEfId0 + i);
        if (effect > 0)
            owner->m_represent.RemoveBodyEffect(effect);
    }
}

// The object whose list this is: the record at the owner's pool index,
// when that record holds this very list.
SNpc* OwnerOf(const SNpcStatusList& list)
{
    SNpc* npc = SGetNpcRecord(list.owner);
    return npc != nullptr && &npc->m_statuses == &list ? npc : nullptr;
}

void SetElapsed(SStatus* status, int32_t elapsed)
{
    status->elapsed = elapsed;
    if (status->HasIcon())
        RaiseStatusEvent("SelfPersistChg", status);
}

void SetPile(SStatus* status, int32_t pile)
{
    status->pile = pile;
    if (status->HasIcon())
        RaiseStatusEvent("SelfPileChg", status);
}

void SendRmvStatus(int32_t instanceId)
{
    SRpcMsg msg;
    if (msg.Begin(kRmvStatusRequest) != 0 && msg.Args().PutUInt(static_cast<uint32_t>(instanceId)) != 0)
        msg.Send();
}

} // namespace

void SNpcStatusList::SetOwner(int32_t ownerIndex)
{
    owner = ownerIndex;
    cursor = 0;
}

void SNpcStatusList::Clear()
{
    for (SStatus* status : records)
        SReleaseStatus(status);
    records.clear();
    cursor = 0;
}

SStatus* SNpcStatusList::Find(int32_t instanceId) const
{
    for (SStatus* status : records)
        if (status->id == instanceId)
            return status;
    return nullptr;
}

SStatus* SNpcStatusList::FindByTemplate(int32_t templateId) const
{
    for (SStatus* status : records)
        if (status->templateId == templateId)
            return status;
    return nullptr;
}

SStatus* SNpcStatusList::AddIfAbsent(int32_t instanceId, int32_t templateId)
{
    if (Find(instanceId) != nullptr)
        return nullptr;
    SStatus* status = SCreateStatus(templateId, instanceId);
    if (status == nullptr)
        return nullptr;
    records.push_back(status);
    OnAdded(OwnerOf(*this), status);
    return status;
}

void SNpcStatusList::AddOrUpdate(int32_t instanceId, int32_t templateId, int32_t elapsed, int32_t pile)
{
    if (SStatus* held = Find(instanceId)) {
        SetElapsed(held, elapsed);
        // The elapsed event's script may have had the list changed.
        if (SStatus* still = Find(instanceId))
            SetPile(still, pile);
        return;
    }
    SStatus* status = SCreateStatus(templateId, instanceId);
    if (status == nullptr)
        return;
    status->pile = pile;
    status->elapsed = elapsed;
    records.push_back(status);
    OnAdded(OwnerOf(*this), status);
}

void SNpcStatusList::SetField(int32_t instanceId, int32_t field, int32_t value)
{
    SStatus* status = Find(instanceId);
    if (status == nullptr)
        return;
    if (field == kStatusFieldElapsed)
        SetElapsed(status, value);
    else if (field == kStatusFieldPile)
        SetPile(status, value);
}

bool SNpcStatusList::Remove(int32_t instanceId)
{
    SStatus* status = Find(instanceId);
    if (status == nullptr)
        return false;
    OnRemoving(OwnerOf(*this), status);
    // The events ran scripts: the record is looked up again rather than
    // trusting a position taken before them.
    const auto it = std::find(records.begin(), records.end(), status);
    if (it == records.end())
        return true;
    // A script iteration in progress goes on with the status that followed
    // the removed one: the cursor keeps pointing at the same next record.
    if (it - records.begin() < cursor)
        --cursor;
    records.erase(it);
    SReleaseStatus(status);
    return true;
}

void SNpcStatusList::ReqRmvStatus(int32_t instanceId)
{
    const SStatus* status = Find(instanceId);
    // A file without the column lets every status be removed.
    if (status != nullptr && status->TemplateInt(kStatusManual) != kStatusManualForbidden)
        SendRmvStatus(instanceId);
}

void SNpcStatusList::ReqRmvCancelableStatus()
{
    for (const SStatus* status : records)
        if (status->TemplateInt(kStatusManual) == kStatusManualOnRelease)
            SendRmvStatus(status->id);
}

void SNpcStatusList::BeginInterator() { cursor = 0; }

SStatus* SNpcStatusList::NextIterator()
{
    if (cursor < 0 || static_cast<size_t>(cursor) >= records.size())
        return nullptr;
    return records[static_cast<size_t>(cursor++)];
}
