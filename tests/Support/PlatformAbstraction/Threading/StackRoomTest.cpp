// Work that recurses once per level of a tree is given the stack it needs on the thread that
// calls it: a thread of 128 KiB runs a walk that needs several times that, and the walk still
// runs on that thread (the locks it holds, its thread's records are the walk's).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "SmallStack.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"

namespace
{
    using Kelvo::Support::RunWithStackRoom;

    /// The stack one level of Descend takes at most (its buffer and frame).
    constexpr std::size_t LEVEL_BYTES = 1024 + 256;

    constexpr std::uint32_t NO_THROW = UINT32_MAX;

    /// Recurses in_levels deep, each level holding a buffer on the stack; the sum of the
    /// levels' numbers. Throws at the level in_throwAt (NO_THROW: at none).
    [[gnu::noinline]] std::uint64_t Descend(std::uint32_t in_levels, std::uint32_t in_throwAt)
    {
        volatile char buffer[1024];
        buffer[0] = static_cast<char>(in_levels);
        buffer[sizeof(buffer) - 1] = buffer[0];
        if (in_levels == in_throwAt)
        {
            throw std::runtime_error("deep");
        }
        if (0 == in_levels)
        {
            return 0;
        }
        return in_levels + Descend(in_levels - 1, in_throwAt) + static_cast<std::uint64_t>(buffer[sizeof(buffer) - 1] - buffer[0]);
    }

    constexpr std::uint32_t LEVELS = 2000;
    constexpr std::uint64_t LEVELS_SUM = std::uint64_t{LEVELS} * (LEVELS + 1) / 2;

    thread_local int t_mark = 0;

    TEST(StackRoomTest, AWalkDeeperThanTheThreadRunsOnTheCallingThread)
    {
        // 2,000 levels take about 2.5 MiB: far past a thread of 128 KiB.
        Kelvo::Support::CriticalSection lock;
        std::uint64_t sum = 0;
        bool isSameThread = false;
        bool isLockOwned = false;
        int mark = 0;
        std::size_t leftBefore = 0;
        std::size_t leftAfter = 0;
        std::size_t leftInside = 0;
        KelvoTest::RunOnStack(128 * 1024, [&] {
            const std::thread::id caller = std::this_thread::get_id();
            t_mark = 7;
            Kelvo::Support::CriticalSectionLock held(lock);
            leftBefore = Kelvo::Support::StackLeftOnThisThread();
            RunWithStackRoom(LEVELS * LEVEL_BYTES, [&] {
                isSameThread = (caller == std::this_thread::get_id());
                // A recursive lock the caller holds is this call's too: another thread would
                // wait for it for as long as the caller waits for that thread.
                isLockOwned = lock.IsHeldByCurrentThread();
                mark = t_mark;
                leftInside = Kelvo::Support::StackLeftOnThisThread();
                sum = Descend(LEVELS, NO_THROW);
            });
            leftAfter = Kelvo::Support::StackLeftOnThisThread();
        });
        EXPECT_EQ(LEVELS_SUM, sum);
        EXPECT_TRUE(isSameThread);
        EXPECT_TRUE(isLockOwned);
        EXPECT_EQ(7, mark);
        EXPECT_LT(leftBefore, 128u * 1024);
        EXPECT_GE(leftInside, std::size_t{LEVELS} * LEVEL_BYTES);
        // The thread's own stack again once the call is back.
        EXPECT_EQ(leftBefore, leftAfter);
    }

    TEST(StackRoomTest, AnExceptionOfTheWalkReachesTheCaller)
    {
        bool isCaught = false;
        std::uint64_t after = 0;
        KelvoTest::RunOnStack(128 * 1024, [&] {
            try
            {
                RunWithStackRoom(LEVELS * LEVEL_BYTES, [] { Descend(LEVELS, 3); });
            }
            catch (const std::runtime_error& e)
            {
                isCaught = (std::string("deep") == e.what());
            }
            // The room is given again after a walk that raised.
            RunWithStackRoom(LEVELS * LEVEL_BYTES, [&] { after = Descend(LEVELS, NO_THROW); });
        });
        EXPECT_TRUE(isCaught);
        EXPECT_EQ(LEVELS_SUM, after);
    }

    TEST(StackRoomTest, AWalkThatFitsRunsWhereItIsAndANestedOneFindsItsRoom)
    {
        std::size_t outerLeft = 0;
        std::size_t innerLeft = 0;
        std::uint64_t sum = 0;
        KelvoTest::RunOnStack(8 * 1024 * 1024, [&] {
            const std::size_t left = Kelvo::Support::StackLeftOnThisThread();
            // Room enough here: the call runs on this stack, a little below this frame.
            RunWithStackRoom(64 * 1024, [&] {
                outerLeft = left - Kelvo::Support::StackLeftOnThisThread();
            });
        });
        KelvoTest::RunOnStack(128 * 1024, [&] {
            RunWithStackRoom(256 * 1024, [&] {
                // Inside a stack of its own, a walk that needs more than is left there gets
                // its own again.
                RunWithStackRoom(LEVELS * LEVEL_BYTES, [&] {
                    innerLeft = Kelvo::Support::StackLeftOnThisThread();
                    sum = Descend(LEVELS, NO_THROW);
                });
            });
        });
        EXPECT_LT(outerLeft, 8u * 1024);
        EXPECT_GE(innerLeft, std::size_t{LEVELS} * LEVEL_BYTES);
        EXPECT_EQ(LEVELS_SUM, sum);
    }

    /// The lowest address of the stack a call runs on: the same address for two calls is the
    /// same mapping.
    [[gnu::noinline]] std::uintptr_t StackBottomHere()
    {
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - Kelvo::Support::StackLeftOnThisThread();
    }

    TEST(StackRoomTest, AKeptStackServesEveryCallOfItsOwnerAndGrowsWhenACallNeedsMore)
    {
        using Kelvo::Support::KeptStack;
        using Kelvo::Support::RunReadWithStackRoom;
        std::uintptr_t bottoms[3] = {};
        std::uint64_t sums[3] = {};
        std::uintptr_t grownBottom = 0;
        std::uintptr_t nestedBottom = 0;
        std::uint64_t nestedSum = 0;
        bool wasMappedBefore = true;
        bool smallRanWhereItWas = false;
        KelvoTest::RunOnStack(128 * 1024, [&] {
            KeptStack kept;
            wasMappedBefore = kept.IsMapped();
            // A read that needs little runs where it is and maps nothing.
            const std::uintptr_t here = StackBottomHere();
            RunReadWithStackRoom(1024, kept, [&] { smallRanWhereItWas = (here == StackBottomHere()) && !kept.IsMapped(); });
            for (std::uint64_t& sum : sums)
            {
                const std::size_t i = static_cast<std::size_t>(&sum - sums);
                RunReadWithStackRoom(LEVELS * LEVEL_BYTES, kept, [&] {
                    bottoms[i] = StackBottomHere();
                    sum = Descend(LEVELS, NO_THROW);
                });
            }
            // A deeper walk than the kept stack holds gets a larger one; a walk started from
            // inside a call on the kept stack gets a stack of its own, not the frames in use.
            RunReadWithStackRoom(2 * LEVELS * LEVEL_BYTES, kept, [&] {
                grownBottom = StackBottomHere();
                RunReadWithStackRoom(8 * LEVELS * LEVEL_BYTES, kept, [&] {
                    nestedBottom = StackBottomHere();
                    nestedSum = Descend(LEVELS, NO_THROW);
                });
            });
        });
        EXPECT_FALSE(wasMappedBefore);
        EXPECT_TRUE(smallRanWhereItWas);
        for (const std::uint64_t sum : sums)
        {
            EXPECT_EQ(LEVELS_SUM, sum);
        }
        EXPECT_EQ(bottoms[0], bottoms[1]);
        EXPECT_EQ(bottoms[0], bottoms[2]);
        EXPECT_NE(0u, grownBottom);
        EXPECT_NE(grownBottom, nestedBottom);
        EXPECT_EQ(LEVELS_SUM, nestedSum);
    }
}
