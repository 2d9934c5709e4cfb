// Feeds runs of item records of any length to the loaders of one weapon
// that may open nine slots: net records, update records, add records, and
// net records written by the item and read back. The input is a sequence of
// {selector byte, u16 length, body}; the selector picks byte % 4. Every
// loader reads only inside its record, and no stone is lost or leaked: the
// item pool holds exactly the weapon and the live stones of its slots, and
// nothing once the weapon is released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/byte_order.h"
#include "core/logic_pools.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "tests/logic/item/item_fixture.h"

namespace {

itemtest::ItemWorld& World()
{
    // Made once for the run and kept: the leak check looks at what one input
    // leaves behind.
    static itemtest::ItemWorld* world = new itemtest::ItemWorld(itemtest::FixtureTables());
    return *world;
}

void Check(const SItem& item)
{
    if (item.GetSlotCount() > 9)
        std::abort();
    int32_t stones = 0;
    for (int32_t i = 0; i < item.GetSlotCount(); ++i)
        if (const SItem* stone = item.GetSlotItem(i)) {
            if (stone->GetSlotCount() != 0)
                std::abort();
            ++stones;
        }
    if (g_Items.GetLiveCount() != 1 + stones)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World();
    const int32_t index = SCreateItem(0, itemtest::kBlade, 1);
    if (index < 0)
        std::abort();
    SItem& item = *SGetItem(index);
    size_t pos = 0;
    while (size - pos >= 3) {
        const uint8_t selector = data[pos] % 4;
        const size_t want = LoadLe16(data + pos + 1);
        pos += 3;
        const size_t n = want < size - pos ? want : size - pos;
        // A buffer of exactly the record's length.
        std::unique_ptr<uint8_t[]> body(new uint8_t[n ? n : 1]);
        if (n)
            std::memcpy(body.get(), data + pos, n);
        pos += n;
        switch (selector) {
        case 0:
            item.LoadFromNetData(body.get(), static_cast<uint32_t>(n));
            break;
        case 1: {
            const int32_t used = item.LoadFromUpdate(body.get(), static_cast<uint32_t>(n));
            if (used < 0 || static_cast<size_t>(used) > n)
                std::abort();
            break;
        }
        case 2:
            item.LoadFromAddRecord(body.get(), static_cast<uint32_t>(n));
            break;
        default: {
            uint8_t out[kItemNetRecordLen] = {};
            item.SaveToNetData(out);
            item.LoadFromNetData(out, sizeof out);
            break;
        }
        }
        Check(item);
        item.GetValue();
    }
    SReleaseItem(index);
    if (g_Items.GetLiveCount() != 0)
        std::abort();
    return 0;
}
