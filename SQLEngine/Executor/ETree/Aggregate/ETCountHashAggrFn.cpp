/*
 * Does the overflow-checked 64-bit arithmetic behind COUNT states, which AVG borrows for its own
 * counts: adding or merging throws instead of wrapping, and a finished count is copied out as raw
 * bytes.
 */
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"

#include <limits>
#include <stdexcept>

#include "tools/kelvo_trace.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    void CountAggrFnFamily::Merge(const CountAggrFnState& in_left, const CountAggrFnState& in_right, CountAggrFnState& io_result)
    {
        io_result.m_count = CheckedSum(in_left.m_count, in_right.m_count);
    }

    std::uint64_t CountAggrFnFamily::CheckedSum(std::uint64_t in_left, std::uint64_t in_right)
    {
        // Compares with the room left above in_left, because the sum itself would wrap before it
        // could be tested: with in_left = 2^64 - 3 the room is 2, so 2 passes and 3 throws.
        if (in_right > std::numeric_limits<std::uint64_t>::max() - in_left)
        {
            KELVO_THROW(std::runtime_error("ETCountHashAggrFn<>::CountAggrFnStateManager::MergeState(): Overflow during merge!"));
        }
        return in_left + in_right;
    }

    void CountAggrFnFamily::Retrieve(const CountAggrFnState& in_state, ETDataRequest& io_request)
    {
        std::memcpy(io_request.GetSqlData()->GetBuffer(), &in_state.m_count, sizeof(in_state.m_count));
    }

    void CountAggrFnFamily::CheckedIncrement(std::uint64_t& io_count)
    {
        if (std::numeric_limits<std::uint64_t>::max() == io_count)
        {
            KELVO_THROW(std::runtime_error("ETCountHashAggrFn: Overflow on increment!"));
        }
        ++io_count;
    }
}
