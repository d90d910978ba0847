#include "SQLEngine/Parser/PSThreadKept.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "SQLEngine/Parser/PSLexer.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The thread's record and whether it is gone, in one value of the thread's storage
        /// that needs no construction nor destruction: a look-up finds it at once, with no
        /// guard of a first use to test.
        struct PSThreadKeptSlot
        {
            PSThreadKept* m_kept;
            bool m_isGone;
        };

        thread_local PSThreadKeptSlot t_threadKeptSlot{nullptr, false};

        /// Deletes the thread's record in its exit; made with the record. The slot is marked
        /// first, so what the record's teardown reaches keeps nothing in it.
        struct PSThreadKeptReaper
        {
            ~PSThreadKeptReaper()
            {
                PSThreadKeptSlot& slot = t_threadKeptSlot;
                slot.m_isGone = true;
                delete std::exchange(slot.m_kept, nullptr);
            }
        };

        /// The record of a thread that has none yet; null when memory ran out (the parse
        /// then keeps nothing) or the thread's is gone.
        [[gnu::noinline]] PSThreadKept* MakeThreadKept() noexcept
        {
            PSThreadKeptSlot& slot = t_threadKeptSlot;
            if (slot.m_isGone)
            {
                return nullptr;
            }
            thread_local PSThreadKeptReaper t_reaper;
            (void)t_reaper;
            slot.m_kept = new (std::nothrow) PSThreadKept();
            return slot.m_kept;
        }
    }

    PSThreadKept::~PSThreadKept()
    {
        for (std::size_t i = 0; i < m_blockCount; ++i)
        {
            std::free(m_blocks[i]);
        }
    }

    PSThreadKept* PSGetThreadKept() noexcept
    {
        PSThreadKept* const kept = t_threadKeptSlot.m_kept;
        return (nullptr != kept) ? kept : MakeThreadKept();
    }
}
