#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/TemporaryTable/RowBlockMemory.h"

using Kelvo::DSI::RowBlockMemory;

namespace
{
    constexpr std::size_t MIB = 1u << 20;

    /// Memory of in_size bytes taken from the keep, and where it lies.
    std::uint8_t* TakeAndGive(std::size_t in_size)
    {
        std::unique_ptr<std::uint8_t[]> memory = RowBlockMemory::Take(in_size);
        std::uint8_t* const address = memory.get();
        RowBlockMemory::Give(std::move(memory), in_size);
        return address;
    }
}

TEST(RowBlockMemoryTest, AThreadKeepsAtMostTwoBlocksWithinItsBoundAndServesOnlyTheirSize)
{
    RowBlockMemory::Clear();
    // The same memory serves the next block of its size, the most recently given first.
    std::uint8_t* const first = TakeAndGive(MIB);
    EXPECT_EQ(first, TakeAndGive(MIB));
    std::unique_ptr<std::uint8_t[]> held = RowBlockMemory::Take(MIB);
    EXPECT_EQ(first, held.get());
    std::unique_ptr<std::uint8_t[]> second = RowBlockMemory::Take(MIB);
    std::uint8_t* const secondAddress = second.get();
    RowBlockMemory::Give(std::move(held), MIB);
    RowBlockMemory::Give(std::move(second), MIB);
    EXPECT_EQ(2u, RowBlockMemory::GetKeptCount());
    EXPECT_EQ(secondAddress, TakeAndGive(MIB));

    // Another size is not served from them; kept, it pushes out the oldest.
    std::unique_ptr<std::uint8_t[]> other = RowBlockMemory::Take(2 * MIB);
    EXPECT_EQ(2u, RowBlockMemory::GetKeptCount());
    RowBlockMemory::Give(std::move(other), 2 * MIB);
    EXPECT_EQ(2u, RowBlockMemory::GetKeptCount());
    EXPECT_EQ(3 * MIB, RowBlockMemory::GetKeptBytes());

    // The bytes kept stay within the bound: a block that would pass it pushes out the oldest,
    // one larger than the bound is freed and leaves the keep as it was.
    RowBlockMemory::Give(RowBlockMemory::Take(3 * MIB), 3 * MIB);
    EXPECT_EQ(1u, RowBlockMemory::GetKeptCount());
    EXPECT_EQ(3 * MIB, RowBlockMemory::GetKeptBytes());
    RowBlockMemory::Give(RowBlockMemory::Take(RowBlockMemory::MAX_KEPT_BYTES + 1), RowBlockMemory::MAX_KEPT_BYTES + 1);
    EXPECT_EQ(3 * MIB, RowBlockMemory::GetKeptBytes());
    RowBlockMemory::Give(nullptr, MIB);
    EXPECT_EQ(1u, RowBlockMemory::GetKeptCount());

    RowBlockMemory::Clear();
    EXPECT_EQ(0u, RowBlockMemory::GetKeptCount());
    EXPECT_EQ(0u, RowBlockMemory::GetKeptBytes());
}

TEST(RowBlockMemoryTest, EachThreadHasItsOwnKeepFreedAtItsEnd)
{
    RowBlockMemory::Clear();
    std::uint8_t* const mine = TakeAndGive(MIB);
    std::vector<std::size_t> seen;
    // A thread starts with nothing kept, and what it keeps at its end is freed (a leak check
    // sees it otherwise).
    std::thread worker([&seen] {
        seen.push_back(RowBlockMemory::GetKeptCount());
        TakeAndGive(MIB);
        TakeAndGive(2 * MIB);
        seen.push_back(RowBlockMemory::GetKeptCount());
    });
    worker.join();
    EXPECT_EQ(std::vector<std::size_t>({0u, 2u}), seen);
    EXPECT_EQ(1u, RowBlockMemory::GetKeptCount());
    EXPECT_EQ(mine, TakeAndGive(MIB));
    RowBlockMemory::Clear();
}
