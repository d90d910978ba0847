/*
 * Joins two data sources with an inner nested-block join and drops each candidate pair whose key
 * columns are not all equal. Two wrappers are pointed at the current pair of join units, so the
 * comparisons built once by AddFilter read whatever rows the inner join stands on. Assign has to
 * reserve the two buffer blocks before the first Open, which hands one to each source as its
 * cache; Close takes the caches back and frees the blocks.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBFallBackJoinAlgorithm.h"

#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    NBFallBackJoinAlgorithm::NBFallBackJoinAlgorithm(HHDataSource* in_left, HHDataSource* in_right, std::int32_t in_joinType,
                                                     std::uint64_t in_leftRowSize, std::uint64_t in_rightRowSize,
                                                     std::uint32_t in_blockSize,
                                                     DSIExtOperatorFunctorFactory* in_comparisonContext,
                                                     const std::atomic<bool>* in_isCanceled) :
        m_leftSource(in_left),
        m_rightSource(in_right),
        m_comparisonContext(in_comparisonContext),
        m_blockSize(in_blockSize),
        m_leftRowSize(in_leftRowSize),
        m_rightRowSize(in_rightRowSize)
    {
        if ((nullptr == in_left) || (nullptr == in_right) || (nullptr == in_comparisonContext))
        {
            SETHROW_INVALID_ARG();
        }
        // The wrappers must exist before AddFilter runs, since the column references of each key
        // comparison are built on raw pointers to them. The filters are declared after the
        // wrappers and are therefore destroyed before them.
        m_leftWrapper = std::make_unique<ETJoinedUnitWrapper>(in_left);
        m_rightWrapper = std::make_unique<ETJoinedUnitWrapper>(in_right);
        // The join type and the cancel flag are not checked above: this constructor refuses a type
        // out of range and a null flag.
        m_nbJoin = std::make_unique<NBJoinAlgorithm>(in_left, in_right, in_joinType, in_isCanceled);
    }

    NBFallBackJoinAlgorithm::~NBFallBackJoinAlgorithm() = default;

    void NBFallBackJoinAlgorithm::AddFilter(std::uint16_t in_leftColumn, std::uint16_t in_rightColumn, std::uint32_t in_flag)
    {
        if (0 != in_flag)
        {
            SETHROW_INVALID_ARG();
        }
        DSI::IColumn* column = static_cast<ETRelationalExpr*>(m_leftSource)->GetColumn(in_leftColumn);
        KELVO_ASSERT(column);
        // A NULL key must never match here, whatever the connection says about empty
        // strings: the hash partitions never pair NULL keys, and the rows of a join must not
        // depend on whether it ran out of memory.
        std::unique_ptr<ETBooleanExpr> boolExpr = ETComparisonFactory::MakeNewComparison(
            SE_COMP_EQ, column->GetMetadata(), column->GetColumnMetadata(),
            ETValueExprPtr(new ETColumnRef(m_leftWrapper.get(), in_leftColumn)),
            ETValueExprPtr(new ETColumnRef(m_rightWrapper.get(), in_rightColumn)), m_comparisonContext, false);
        KELVO_ASSERT_MSG(boolExpr, "!boolExpr.IsNull()");
        m_filters.push_back(std::move(boolExpr));
    }

    void NBFallBackJoinAlgorithm::Open(std::int32_t in_cursorType)
    {
        // The blocks are missing on the first Open and again after a Close. The reservation made
        // by Assign outlives Close, so a reopened join allocates them anew without another offer.
        if (m_blocks.empty())
        {
            KELVO_ASSERT_MSG(2 == m_numBlocksAvailable, "2 == m_numBlocksAvailable");
            auto leftBlock = std::make_unique<MemBlock>(m_leftSource->GetMappedColumnCount(), m_leftRowSize);
            leftBlock->AddCapacity(m_blockSize);
            auto rightBlock = std::make_unique<MemBlock>(m_rightSource->GetMappedColumnCount(), m_rightRowSize);
            rightBlock->AddCapacity(m_blockSize);
            m_blocks.push_back(std::move(leftBlock));
            m_blocks.push_back(std::move(rightBlock));
        }
        KELVO_ASSERT_MSG(2 == m_blocks.size(), "2 == m_blocks.size()");
        // The caches must be in place before the inner join opens, because its Open already moves
        // the slave source to its first row.
        m_leftSource->SetCache(m_blocks[0].get());
        m_rightSource->SetCache(m_blocks[1].get());
        for (const std::unique_ptr<ETBooleanExpr>& filter : m_filters)
        {
            filter->Open();
        }
        m_nbJoin->Open(in_cursorType);
    }

    void NBFallBackJoinAlgorithm::Close()
    {
        // The sources were given raw pointers to the blocks, so they let go of them before the
        // blocks are destroyed.
        m_leftSource->ReleaseCache();
        m_rightSource->ReleaseCache();
        m_blocks.clear();
        for (const std::unique_ptr<ETBooleanExpr>& filter : m_filters)
        {
            filter->Close();
        }
        m_nbJoin->Close();
    }

    bool NBFallBackJoinAlgorithm::LoadNextJoinUnit(JoinUnitPair& out_pair)
    {
        if (!m_nbJoin->LoadNextJoinUnit(out_pair))
        {
            return false;
        }
        // The filters see rows only through the wrappers; without this step they would go on
        // comparing rows of the previous pair of units.
        m_leftWrapper->SetJoinUnit(out_pair.first);
        m_rightWrapper->SetJoinUnit(out_pair.second);
        return true;
    }

    bool NBFallBackJoinAlgorithm::MoveToNextSlaveRow()
    {
        for (;;)
        {
            if (!m_nbJoin->MoveToNextSlaveRow())
            {
                return false;
            }
            // An outer row has no partner whose keys could be compared, so it passes the filters
            // untested.
            if (m_nbJoin->IsOuterRow())
            {
                return true;
            }
            bool accepted = true;
            for (const std::unique_ptr<ETBooleanExpr>& filter : m_filters)
            {
                // The filters are joined by AND and only a definite true counts: an unknown result
                // rejects the pair just as false does. With no filter added, every candidate is
                // accepted.
                if (ET_TRUE != static_cast<ETBoolean::Value>(filter->Evaluate()))
                {
                    accepted = false;
                    break;
                }
            }
            if (accepted)
            {
                return true;
            }
        }
    }

    std::uint64_t NBFallBackJoinAlgorithm::Assign(std::uint64_t in_bytes)
    {
        // Widened before use as a byte count. With blocks of 1000 bytes, an offer of 1500 is below
        // the 2000 needed and goes to the inner join whole; a later offer of 5000 reserves the
        // buffers and passes on 3000. The reservation is made once, and the answer leaves the 2000
        // out.
        const std::uint64_t buffers = 2 * static_cast<std::uint64_t>(m_blockSize);
        if ((0 == m_numBlocksAvailable) && (in_bytes >= buffers))
        {
            m_numBlocksAvailable = 2;
            return m_nbJoin->Assign(in_bytes - buffers);
        }
        return m_nbJoin->Assign(in_bytes);
    }

    std::uint64_t NBFallBackJoinAlgorithm::GetMemoryRequest()
    {
        return m_nbJoin->GetMemoryRequest() + 2 * static_cast<std::uint64_t>(m_blockSize);
    }
}
