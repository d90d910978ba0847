/*
 * Combines two partial aggregation rows of one group by handing each aggregate's pair of state
 * cells to that aggregate's state manager. The long overload takes a separate allocator for each
 * of the three rows, and the short one forwards to it with the stored allocator.
 */
#include "SQLEngine/Executor/TemporaryTable/ETHashMapEntryMerger.h"

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETHashMapEntryMerger::ETHashMapEntryMerger(
        std::vector<ETHashAggregateFn::AggrFnStateManager*> in_managers,
        IAggStateAllocator* in_allocator) :
        m_managers(std::move(in_managers)),
        m_allocator(in_allocator)
    {
    }

    void ETHashMapEntryMerger::MergeEntries(
        IAggStateAllocator* io_leftAllocator,
        const std::vector<ValRef>& in_left,
        IAggStateAllocator* io_rightAllocator,
        const std::vector<ValRef>& in_right,
        IAggStateAllocator* io_outAllocator,
        const std::vector<ValRef>& out_entry)
    {
        KELVO_ASSERT(in_left.size() == in_right.size());
        KELVO_ASSERT(in_left.size() == out_entry.size());
        // Strictly less, because the loop reads column i + 1: two managers need rows of at least
        // three columns. Column 0 is not touched here, so the caller must fill it in the output
        // row.
        KELVO_ASSERT(m_managers.size() < in_left.size());
        for (std::size_t i = 0; i < m_managers.size(); ++i)
        {
            // Entry rows live in writable buffers; the decoded views are read-only by type.
            m_managers[i]->MergeState(io_leftAllocator, in_left[i + 1].data, io_rightAllocator, in_right[i + 1].data,
                                      io_outAllocator, const_cast<std::uint8_t*>(out_entry[i + 1].data));
        }
    }

    void ETHashMapEntryMerger::MergeEntries(
        const std::vector<ValRef>& in_left,
        const std::vector<ValRef>& in_right,
        const std::vector<ValRef>& out_entry)
    {
        // The call is virtual, so a subclass that overrides the long overload also changes this
        // one.
        MergeEntries(m_allocator, in_left, m_allocator, in_right, m_allocator, out_entry);
    }
}
