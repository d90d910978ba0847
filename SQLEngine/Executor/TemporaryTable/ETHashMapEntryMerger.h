#pragma once

#include <vector>

#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"
#include "tools/ValRef.h"

namespace Kelvo::SQLEngine
{
    class IAggStateAllocator;

    /// Merges two entries of one group: column i + 1 of an entry row is the state of
    /// aggregate i.
    class ETHashMapEntryMerger
    {
    public:
        ETHashMapEntryMerger(std::vector<ETHashAggregateFn::AggrFnStateManager*> in_managers, IAggStateAllocator* in_allocator);

        virtual ~ETHashMapEntryMerger() = default;

        /// Each aggregate's MergeState over the three rows; out may be left or right.
        virtual void MergeEntries(
            IAggStateAllocator* io_leftAllocator,
            const std::vector<ValRef>& in_left,
            IAggStateAllocator* io_rightAllocator,
            const std::vector<ValRef>& in_right,
            IAggStateAllocator* io_outAllocator,
            const std::vector<ValRef>& out_entry);

        /// The same with this merger's allocator for all three.
        virtual void MergeEntries(const std::vector<ValRef>& in_left, const std::vector<ValRef>& in_right, const std::vector<ValRef>& out_entry);

    private:
        std::vector<ETHashAggregateFn::AggrFnStateManager*> m_managers;
        IAggStateAllocator* m_allocator;
    };
}
