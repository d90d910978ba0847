/*
 * Checks a buffer class over three kinds of memory: scratch blocks on the stack or heap, memory it
 * allocates itself, and borrowed memory. The tests look at where a block lands by its size, what
 * destruction releases and leaves alone, and which pointers the constructor refuses.
 */
#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Buf.h"

using Kelvo::Buf;
namespace Impl = Kelvo::Impl;

namespace
{
    struct ScratchCase
    {
        std::size_t m_size;
        std::uint32_t m_expectedMarker;
    };

    class BufScratchTest : public testing::TestWithParam<ScratchCase>
    {
    };

    // Small blocks come from the stack, larger ones from the heap; the whole usable area can be
    // written (the sanitizer build checks the bounds and that only heap blocks are freed).
    TEST_P(BufScratchTest, PlacesTheBlockByItsSizeAndReleasesIt)
    {
        const std::size_t size = GetParam().m_size;
        // A stack block belongs to this function's frame, so the allocation and the Buf that uses
        // it must stay in the same function.
        void* const block = KELVO_SCRATCH_ALLOC(size);
        Buf buffer(block, size);
        EXPECT_EQ(GetParam().m_expectedMarker, Impl::GetScratchType(buffer.GetData()));
        EXPECT_EQ(Buf::BUF_SCRATCH, buffer.GetKind());
        EXPECT_EQ(size, buffer.GetSize());
        std::memset(buffer.GetData(), 'x', size);
        // The last usable byte, at index size - 1.
        EXPECT_EQ('x', buffer.GetChars()[size - 1]);
    }

    // The header counts towards the stack limit: a block of limit minus header size still fits on
    // the stack, and one byte more goes to the heap.
    INSTANTIATE_TEST_SUITE_P(
        Sizes,
        BufScratchTest,
        testing::Values(
            ScratchCase{1, Impl::SCRATCH_STACK_MARKER},
            ScratchCase{Impl::SCRATCH_STACK_LIMIT - Impl::SCRATCH_HEADER_SIZE, Impl::SCRATCH_STACK_MARKER},
            ScratchCase{Impl::SCRATCH_STACK_LIMIT - Impl::SCRATCH_HEADER_SIZE + 1, Impl::SCRATCH_HEAP_MARKER},
            ScratchCase{100000, Impl::SCRATCH_HEAP_MARKER}));

    TEST(BufTest, ReleasingKeepsErrnoOfEveryKind)
    {
        char borrowed[16];
        {
            void* const heapBlock = KELVO_SCRATCH_ALLOC(4096);
            Buf scratch(heapBlock, 4096);
            Buf owned = Buf::Allocate(4096);
            Buf lent = Buf::Borrow(borrowed, sizeof(borrowed));
            EXPECT_EQ(Buf::BUF_BORROWED, lent.GetKind());
            // Set last in the scope, so only the three destructors run between this line and the
            // check.
            errno = EDOM;
        }
        EXPECT_EQ(EDOM, errno);
    }

    TEST(BufTest, BorrowedMemoryStaysWithItsOwner)
    {
        std::vector<char> memory(8, 'a');
        {
            Buf lent = Buf::Borrow(memory.data(), memory.size());
            lent.GetChars()[0] = 'b';
        }
        // Read after the Buf is gone: the write went to the vector's own memory, which is still
        // there.
        EXPECT_EQ('b', memory[0]);
    }

    TEST(BufDeathTest, RefusesMemoryThatIsNoScratchBlock)
    {
        // Runs the death test in a freshly started process instead of a plain fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::vector<char> plain(64, 0);
        // Points into the middle of the zeroed vector, so the bytes before it are owned too and
        // hold no marker.
        EXPECT_DEATH(Buf(plain.data() + 8, 8), "Assertion Failed: \\(SCRATCH_HEAP_MARKER == type\\)");
        EXPECT_DEATH(Buf(nullptr, 8), "Assertion Failed: in_allocatedBuffer");
    }
}
