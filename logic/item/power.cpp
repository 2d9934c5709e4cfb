/*
 * Keeps the pool of power records and the counter behind client-made power ids. SCreatePowerPool
 * sizes the pool to kPowerPoolCapacity and restarts the counter. SPowerRecordCreate draws an id
 * before it takes a record. Freeing and the live count act only on a pool that exists.
 */
#include "item/power.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "config/power_tables.h"
#include "core/logic_pools.h"

namespace {

// Unsigned, so the start value -1000 is stored as 4294966296. It counts up to 4294967295, wraps to
// 0 and goes on at 1.
std::atomic<uint32_t> g_nextLocalPowerId{static_cast<uint32_t>(kFirstLocalPowerId)};

} // namespace

int32_t SPower::GetTotalDevourExp() const
{
    const int64_t swallow = SCfgRow::GetInt(kPowerTplSwallowExp, SGetPowerTemplateRow(int64_t{TemplateId} - 1));
    const int64_t sum = int64_t{Exp} + swallow;
    // Summed in 64 bits, so Exp 2147483000 plus a swallow value of 1000 clamps to 2147483647
    // instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int SCreatePowerPool(int32_t /*capacity*/)
{
    if (g_PowerPool.Create<SPower>(kPowerPoolCapacity) != 1)
        return 0;
    SSetLocalPowerIdCounter(kFirstLocalPowerId);
    return 1;
}

uint32_t SNextLocalPowerId()
{
    for (;;) {
        const uint32_t id = g_nextLocalPowerId.fetch_add(1);
        // Id 0 marks a free record, so a drawn 0 is passed over and the next value is taken.
        if (id != 0)
            return id;
    }
}

void SSetLocalPowerIdCounter(int32_t next) { g_nextLocalPowerId.store(static_cast<uint32_t>(next)); }

SPower* SPowerRecordCreate(uint32_t serverId, int32_t templateId)
{
    // The counter moves on every creation so that the ids the client makes
    // never meet one handed out in between.
    const uint32_t local = SNextLocalPowerId();
    SPower* record = g_PowerPool.New<SPower>();
    if (record == nullptr)
        return nullptr;
    if (SGetPowerTemplateRow(int64_t{templateId} - 1).row == nullptr) {
        g_PowerPool.Delete(record);
        return nullptr;
    }
    record->Id = serverId != 0 ? serverId : local;
    record->TemplateId = templateId;
    return record;
}

void SPowerRecordFree(SPower* record)
{
    if (record == nullptr || !g_PowerPool.IsCreated())
        return;
    g_PowerPool.Delete(record);
}

int32_t SGetPowerRecordLiveCount() { return g_PowerPool.IsCreated() ? g_PowerPool.GetLiveCount() : 0; }
