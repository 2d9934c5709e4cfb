#include "base/zeroed_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool AllZero(const SZeroedBlock& b)
{
    const auto* p = static_cast<const uint8_t*>(b.Get());
    for (size_t i = 0; i < b.Size(); ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

} // namespace

// Heap blocks and mapped blocks, on both sides of where the way changes:
// each reads as zeros, can be written to its last byte, and a block taken
// again after use is zero again.
TEST(ZeroedBlock, EverySizeStartsZeroAndIsWritable)
{
    for (size_t bytes : {size_t{1}, size_t{4095}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{(1u << 20) + 3}}) {
        SCOPED_TRACE(bytes);
        SZeroedBlock b;
        ASSERT_TRUE(b.Allocate(bytes));
        ASSERT_NE(nullptr, b.Get());
        EXPECT_EQ(bytes, b.Size());
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b.Get()) % alignof(std::max_align_t));
        EXPECT_TRUE(AllZero(b));
        std::memset(b.Get(), 0xA5, bytes);
        ASSERT_TRUE(b.Allocate(bytes));
        EXPECT_TRUE(AllZero(b)) << "a block taken again is zero again";
    }
}

TEST(ZeroedBlock, EmptyFreedAndMoved)
{
    SZeroedBlock b;
    EXPECT_TRUE(b.Allocate(0));
    EXPECT_EQ(nullptr, b.Get());
    EXPECT_EQ(0u, b.Size());

    ASSERT_TRUE(b.Allocate(100000));
    void* held = b.Get();
    SZeroedBlock moved(std::move(b));
    EXPECT_EQ(nullptr, b.Get());
    EXPECT_EQ(0u, b.Size());
    EXPECT_EQ(held, moved.Get());
    EXPECT_EQ(100000u, moved.Size());

    SZeroedBlock other;
    ASSERT_TRUE(other.Allocate(10));
    other = std::move(moved);   // frees its own heap block, takes the mapping
    EXPECT_EQ(held, other.Get());
    other.Free();
    EXPECT_EQ(nullptr, other.Get());
    EXPECT_EQ(0u, other.Size());
}
