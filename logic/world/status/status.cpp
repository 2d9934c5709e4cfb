/*
 * Implements the status records and the status module. Record accessors read their template's row
 * from the status table. A pool supplies and takes back records, and an atomic counter hands out
 * client-side instance ids when the server sends 0. SStatusMgr registers itself as the
 * process-wide manager when constructed and publishes itself to the scripts in Init. It routes
 * messages 99 to 103 through a handler table, either to the status list of the addressed object or
 * to the own avatar's list.
 */
#include "world/status/status.h"

#include <atomic>
#include <utility>
#include <vector>

#include "base/le_reader.h"
#include "config/status_table.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that
// instance, so destroying an older manager never unregisters a newer one.
SStatusMgr* g_statusMgr = nullptr;

// Kept unsigned so the count wraps through 32 bits without overflow.
std::atomic<uint32_t> g_nextLocalId{static_cast<uint32_t>(kFirstLocalStatusId)};

// Resolves a server object id through the NPC set. The answer is null when there is no set or the
// id is unknown; the handlers then treat the message as read with nothing to apply.
SNpc* FindObject(uint32_t serverId)
{
    const SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->FindNpcByID(serverId) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- SStatus

int32_t SStatus::TemplateInt(int32_t column) const
{
    return SGetStatusTemplateRow(templateId).GetInt(column);
}

const char* SStatus::TemplateStr(int32_t column) const
{
    return SGetStatusTemplateRow(templateId).GetStr(column);
}

bool SStatus::HasIcon() const { return TemplateStr(kStatusIcon)[0] != '\0'; }

bool SStatus::HasProgressBar() const { return TemplateInt(kStatusProcessBar) != -1; }

int32_t SStatus::GetPersist() const
{
    if (!SGetStatusTemplateRow(templateId))
        return 0;
    // Example: status_persist 30 with elapsed 12 gives 18. With elapsed 40 the unsigned difference
    // wraps and converts back to -10. A status_persist of 0 or below is returned as read, and
    // elapsed is ignored.
    const int32_t total = TemplateInt(kStatusPersist);
    // Unsigned, so that an elapsed time the server reports far out of range
    // cannot overflow.
    return total > 0 ? static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(elapsed)) : total;
}

int32_t SStatus::GetTotalPersist() const
{
    return SGetStatusTemplateRow(templateId) ? TemplateInt(kStatusPersist) : 0;
}

int32_t SStatus::GetParam(int32_t n) const
{
    // An n below 0 or at or past kStatusExtraParamCount answers 0 without reading the table.
    if (n < 0 || n >= kStatusExtraParamCount || !SGetStatusTemplateRow(templateId))
        return 0;
    return TemplateInt(kStatusExtraParam0 + n);
}

const char* SStatus::GetIcon() const { return TemplateStr(kStatusIcon); }
const char* SStatus::GetDesc() const { return TemplateStr(kStatusDesc); }
const char* SStatus::GetCustomDesc() const { return TemplateStr(kStatusCustomDesc); }
const char* SStatus::GetName() const { return TemplateStr(kStatusName); }

int32_t SStatus::GetDescParamAffect() const
{
    return SGetStatusTemplateRow(templateId) ? TemplateInt(kStatusDescParamAffect) : 0;
}

// ---------------------------------------------------------------- the pool

int SCreateStatusPool(int32_t capacity) { return g_StatusPool.Create<SStatus>(capacity); }

void SResetStatusSerial() { SSetStatusSerialCounter(kFirstLocalStatusId); }

void SSetStatusSerialCounter(int32_t next) { g_nextLocalId.store(static_cast<uint32_t>(next)); }

int32_t SNextLocalStatusId()
{
    for (;;) {
        // fetch_add returns the value before the step, so from -1000 the ids run -1000, -999 and
        // on to -1. Then 0 is drawn and skipped, and 1 follows; the loop repeats only on that
        // draw.
        const auto id = static_cast<int32_t>(g_nextLocalId.fetch_add(1));
        if (id != 0)
            return id;
    }
}

SStatus* SCreateStatus(int32_t templateId, int32_t instanceId)
{
    // The template is checked before a pool record is taken, so an unknown template costs no
    // record.
    if (!SGetStatusTemplateRow(templateId))
        return nullptr;
    SStatus* status = g_StatusPool.New<SStatus>();
    if (status == nullptr)
        return nullptr;
    // Instance id 0 from the server means none was given, so a local id from the counter takes its
    // place.
    status->id = instanceId != 0 ? instanceId : SNextLocalStatusId();
    status->templateId = templateId;
    return status;
}

void SReleaseStatus(SStatus* status)
{
    if (status == nullptr)
        return;
    // Only id and templateId are cleared; elapsed and pile keep their values.
    status->id = 0;
    status->templateId = 0;
    if (g_StatusPool.IsCreated())
        g_StatusPool.Delete(status);
}

// ---------------------------------------------------------------- module

SStatusMgr::SStatusMgr() { g_statusMgr = this; }

SStatusMgr::~SStatusMgr()
{
    if (g_statusMgr == this)
        g_statusMgr = nullptr;
}

SStatusMgr* SGetStatusMgr() { return g_statusMgr; }

std::unique_ptr<IClientLogicModule> SMakeStatusMgr() { return std::make_unique<SStatusMgr>(); }

bool SStatusMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("StatusMgr", this, "SStatusMgr");
}

SStatus* SStatusMgr::GetDescStatus(int32_t templateId)
{
    if (templateId <= 0)
        return nullptr;
    // Reset whole so that elapsed and pile from an earlier description read 0. Every call returns
    // the same address.
    m_desc = SStatus{};
    m_desc.templateId = templateId;
    return &m_desc;
}

int SStatusMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    using Handler = bool (SStatusMgr::*)(const uint8_t*, uint32_t);
    // The table is indexed by message id minus kMsgStatusList, so its order must follow ids 99 to
    // 103. For example, id 101 picks index 2, OnSelfStatusSync.
    static constexpr Handler kHandlers[] = {&SStatusMgr::OnStatusList, &SStatusMgr::OnStatusAdd,
                                            &SStatusMgr::OnSelfStatusSync, &SStatusMgr::OnStatusRemove,
                                            &SStatusMgr::OnSelfStatusField};
    // The range check keeps the index between 0 and 4. An empty message, or one with another id,
    // answers 0.
    if (data == nullptr || length == 0 || data[0] < kMsgStatusList || data[0] > kMsgSelfStatusField)
        return 0;
    return (this->*kHandlers[data[0] - kMsgStatusList])(data, length) ? 1 : 0;
}

// 99: the statuses of an object, {instance id, template id} each; a byte
// left over after the last whole entry is ignored.
bool SStatusMgr::OnStatusList(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    const uint32_t objectId = in.U32();
    if (!in.Ok())
        return false;
    std::vector<std::pair<int32_t, int32_t>> entries;
    entries.reserve(in.Remaining() / kStatusListEntryLen);
    // Each entry is a 4-byte instance id and a 2-byte template id. Example: length 18 leaves 13
    // bytes after the 5-byte head, which gives two entries and one ignored byte.
    while (in.Remaining() >= kStatusListEntryLen) {
        const int32_t instanceId = in.I32();
        const int32_t templateId = in.I16();
        entries.emplace_back(instanceId, templateId);
    }
    // All entries are decoded before any list changes, so a failed read adds nothing.
    if (!in.Ok())
        return false;
    SNpc* npc = FindObject(objectId);
    if (npc == nullptr)
        return true;
    for (const auto& [instanceId, templateId] : entries)
        npc->m_statuses.AddIfAbsent(instanceId, templateId);
    return true;
}

// 100: one status of an object.
bool SStatusMgr::OnStatusAdd(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    const uint32_t objectId = in.U32();
    const int32_t instanceId = in.I32();
    const int32_t templateId = in.I16();
    if (!in.Ok())
        return false;
    if (SNpc* npc = FindObject(objectId))
        npc->m_statuses.AddIfAbsent(instanceId, templateId);
    return true;
}

// 101: a status of the own avatar with its elapsed time and pile.
bool SStatusMgr::OnSelfStatusSync(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    const int32_t instanceId = in.I32();
    const int32_t templateId = in.I16();
    const int32_t elapsed = in.I32();
    const int32_t pile = in.U8();
    if (!in.Ok())
        return false;
    if (SNpc* self = SGetMyNpc())
        self->m_statuses.AddOrUpdate(instanceId, templateId, elapsed, pile);
    return true;
}

// 102: a status ends on an object.
bool SStatusMgr::OnStatusRemove(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    const uint32_t objectId = in.U32();
    const int32_t instanceId = in.I32();
    if (!in.Ok())
        return false;
    if (SNpc* npc = FindObject(objectId))
        npc->m_statuses.Remove(instanceId);
    return true;
}

// 103: one field of a status of the own avatar.
bool SStatusMgr::OnSelfStatusField(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(1);
    const int32_t instanceId = in.I32();
    const int32_t field = in.U8();
    const int32_t value = in.I32();
    if (!in.Ok())
        return false;
    if (SNpc* self = SGetMyNpc())
        self->m_statuses.SetField(instanceId, field, value);
    return true;
}
