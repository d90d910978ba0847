/*
 * Negotiates with the condition handler which part of a filter the data engine will apply, and
 * trims the filter to match. Passdown counts the clauses and offers the whole condition; if that
 * is declined, DeletePassdownClauses offers the clauses singly and notes the positions taken.
 * Removal waits until the handler has delivered a table, so a filter is not lost without something
 * to apply it.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownFilter.h"

#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AECNFWalker.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    AEPassdownFilter::AEPassdownFilter(PassdownConditionHandler* in_filterHandler) : m_filterHandler(in_filterHandler)
    {
        KELVO_ASSERT(in_filterHandler);
    }

    Support::SharedPtr<DSIExtResultSet> AEPassdownFilter::Passdown(AEBooleanExprPtr& io_filter)
    {
        KELVO_ASSERT(io_filter);
        std::uint32_t clauseCount = 0;
        {
            // The inner scope ends the walker, which was given the address of io_filter, before
            // the filter may be reset.
            AECNFWalker walker(&io_filter);
            clauseCount = walker.GetClauseCount();
        }
        KELVO_ASSERT(clauseCount > 0);

        if (m_filterHandler->PassdownCondition(io_filter.get()))
        {
            Support::SharedPtr<DSIExtResultSet> result = m_filterHandler->TakeResult();
            KELVO_ASSERT(!result.IsNull());
            io_filter.reset();
            return result;
        }
        // A single clause is the whole condition just declined, so offering it again would gain
        // nothing.
        if (clauseCount > 1)
        {
            return DeletePassdownClauses(io_filter);
        }
        return m_filterHandler->TakeResult();
    }

    Support::SharedPtr<DSIExtResultSet> AEPassdownFilter::DeletePassdownClauses(AEBooleanExprPtr& io_filter)
    {
        AECNFWalker walker(&io_filter);
        const std::uint32_t clauseCount = walker.GetClauseCount();
        std::vector<std::uint32_t> taken;
        for (std::uint32_t position = 0; walker.HasMoreClauses(); ++position)
        {
            if (m_filterHandler->PassdownCondition(walker.GetNextClause()))
            {
                taken.push_back(position);
            }
            // Asked after the answer is recorded, so a clause that fills the handler up still
            // counts as taken.
            if (!m_filterHandler->AcceptsMoreConditions())
            {
                break;
            }
        }

        Support::SharedPtr<DSIExtResultSet> result = m_filterHandler->TakeResult();
        if (result.IsNull())
        {
            return result;
        }
        if (taken.size() == clauseCount)
        {
            walker.RemoveAllClauses();
            return result;
        }
        // Positions count the clauses as they stood before any removal: a removal cuts the
        // current clause out and the walk goes on with the one after it.
        walker.Reset();
        std::uint32_t position = 0;
        // The positions ascend, so one forward walk is enough. With clauses a, b, c, d and
        // positions 1 and 3 taken, the walk passes a, removes b, passes c and removes d, leaving a
        // AND c; position keeps counting across removals.
        for (const std::uint32_t index : taken)
        {
            KELVO_ASSERT(index < clauseCount);
            for (;;)
            {
                KELVO_ASSERT(walker.HasMoreClauses());
                walker.GetNextClause();
                if (position++ == index)
                {
                    break;
                }
            }
            walker.RemoveCurClause();
        }
        return result;
    }
}
