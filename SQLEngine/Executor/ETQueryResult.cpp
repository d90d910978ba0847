/*
 * Collects the result sets of a query, each with its parameter set number, and hands them out in
 * one of two ways. Without coalescing, GetCurrentResult gives the single sets and Next steps
 * through them. With coalescing, the object itself is the one result, and Move reads the sets one
 * after another as if they were one. In both modes m_index tells which set is current, and the
 * methods that act as a result assert the coalesced mode.
 */
#include "SQLEngine/Executor/ETQueryResult.h"

#include <limits>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETResultSet.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Every parameter set must give rows of the same shape: the DSI reads them as one.
        void ValidateMetadataEqual(DSI::IColumns* in_first, DSI::IColumns* in_next)
        {
            // Null columns count as none, so two sets without columns match and the loop below
            // never touches a null pointer.
            const std::uint16_t count = (nullptr == in_first) ? 0 : in_first->GetColumnCount();
            if (count != ((nullptr == in_next) ? 0 : in_next->GetColumnCount()))
            {
                SETHROW_INVALID_ARG();
            }
            for (std::uint16_t column = 0; column < count; ++column)
            {
                if (!ETMaterializerUtils::IsMetadataEqual(
                        in_first->GetColumn(column)->GetMetadata(), in_next->GetColumn(column)->GetMetadata()))
                {
                    SETHROW_INVALID_ARG();
                }
            }
        }
    }

    ETQueryResult::ETQueryResult(bool in_coalesceResultsets) : m_coalesceResultsets(in_coalesceResultsets)
    {
    }

    ETQueryResult::~ETQueryResult() = default;

    void ETQueryResult::AddResult(ETResultSet* in_resultSet, std::uint32_t in_paramSet)
    {
        // Ownership is taken before any check, so a set refused below is deleted as the exception
        // leaves; the caller must not delete it.
        std::unique_ptr<ETResultSet> resultSet(in_resultSet);
        if (!resultSet)
        {
            SETHROW_INVALID_ARG();
        }
        if (m_results.size() >= MAX_RESULTS)
        {
            SETHROW_INVALID_OPR("AddResult");
        }
        if (!m_results.empty())
        {
            // Comparing with the first set is enough, since each later one held has already been
            // checked against it.
            ValidateMetadataEqual(m_results.front().m_resultSet->GetSelectColumns(), resultSet->GetSelectColumns());
        }
        m_results.push_back(Record{std::move(resultSet), in_paramSet});
    }

    DSI::IResult* ETQueryResult::GetCurrentResult()
    {
        if (m_results.empty())
        {
            return nullptr;
        }
        if (m_coalesceResultsets)
        {
            // A coalesced collection has a single result, this object, at index 0; after Next
            // there is none.
            return (0 == m_index) ? static_cast<DSI::IResult*>(this) : nullptr;
        }
        return (m_index < m_results.size()) ? m_results[m_index].m_resultSet.get() : nullptr;
    }

    bool ETQueryResult::GetSourceParameterSet(std::uint32_t& out_paramSet)
    {
        if (m_results.empty())
        {
            return false;
        }
        if (m_coalesceResultsets)
        {
            // Rows merged from several sets have no single source, so an answer is given only when
            // exactly one set is held.
            if (1 != m_results.size())
            {
                return false;
            }
            out_paramSet = m_results.front().m_paramSet;
        }
        else
        {
            if (m_index >= m_results.size())
            {
                return false;
            }
            out_paramSet = m_results[m_index].m_paramSet;
        }
        // Number 0 means no source is reported: a set added with 3 gives true, one added with 0
        // gives false, although the output has been written by then.
        return 0 != out_paramSet;
    }

    std::uint64_t ETQueryResult::GetResultsCount()
    {
        if (m_results.empty())
        {
            return 0;
        }
        if (m_coalesceResultsets)
        {
            return 1;
        }
        KELVO_ASSERT_MSG(m_results.size() <= MAX_RESULTS, "m_results.size() < KELVO_UINT16_MAX");
        return m_results.size();
    }

    bool ETQueryResult::Next()
    {
        const std::uint64_t count = GetResultsCount();
        // The index stops at the count, so calls past the end keep returning false. With two
        // separate sets the first call gives true at index 1, the second false at index 2, and a
        // third changes nothing.
        if (m_index < count)
        {
            ++m_index;
        }
        return m_index < count;
    }

    void ETQueryResult::CheckCoalesced() const
    {
        KELVO_ASSERT_MSG(m_coalesceResultsets, "m_coalesceResultsets");
    }

    std::uint64_t ETQueryResult::BulkFetch(const DSI::BulkFetchRequest& /*in_request*/)
    {
        CheckCoalesced();
        // Agrees with IsBulkFetchSupported, which answers false for any request.
        SETHROW_INVALID_OPR("BulkFetch");
    }

    void ETQueryResult::CloseCursor()
    {
        CheckCoalesced();
        // This covers all sets, also those Move has already closed or has not reached yet.
        for (Record& record : m_results)
        {
            record.m_resultSet->CloseCursor();
        }
    }

    void ETQueryResult::SetDataNeeded(std::uint16_t /*in_column*/, bool /*in_dataNeeded*/)
    {
        // The hint is dropped, which is why GetDataNeeded reports each column as needed.
        CheckCoalesced();
    }

    bool ETQueryResult::GetDataNeeded(std::uint16_t /*in_column*/)
    {
        CheckCoalesced();
        KELVO_ASSERT_MSG(!m_results.empty(), "!m_results.empty()");
        return true;
    }

    bool ETQueryResult::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        CheckCoalesced();
        // Once Move has returned false the index equals the number of sets, and there is no row to
        // read.
        KELVO_ASSERT_MSG(m_index < m_results.size(), "m_index < m_results.size()");
        KELVO_ASSERT_MSG(nullptr != io_data, "in_data");
        return ETResult::RetrieveThrough(*m_results[m_index].m_resultSet, in_column, io_data, in_offset, in_maxSize);
    }

    void ETQueryResult::MarkCell(const void* in_cellMarker)
    {
        CheckCoalesced();
        KELVO_ASSERT_MSG(m_index < m_results.size(), "m_index < m_results.size()");
        m_results[m_index].m_resultSet->MarkCell(in_cellMarker);
    }

    DSI::ResultType ETQueryResult::GetResultType()
    {
        CheckCoalesced();
        return DSI::RESULT_SET;
    }

    bool ETQueryResult::HasRowCount()
    {
        CheckCoalesced();
        for (Record& record : m_results)
        {
            // One set without a count makes the total unknown. An empty collection passes and
            // gives a total of 0.
            if (!record.m_resultSet->HasRowCount())
            {
                return false;
            }
        }
        return true;
    }

    bool ETQueryResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        if (!HasRowCount())
        {
            return false;
        }
        std::uint64_t sum = 0;
        for (Record& record : m_results)
        {
            std::uint64_t count = 0;
            // The room left is computed by subtraction because adding first could wrap around:
            // with sum 5 below the maximum, a count of 6 is refused and a count of 5 still fits.
            // On failure the output stays untouched.
            if (!record.m_resultSet->GetRowCount(count) || (count > std::numeric_limits<std::uint64_t>::max() - sum))
            {
                return false;
            }
            sum += count;
        }
        out_rowCount = sum;
        return true;
    }

    DSI::IColumns* ETQueryResult::GetSelectColumns()
    {
        CheckCoalesced();
        KELVO_ASSERT_MSG(!m_results.empty(), "!m_results.empty()");
        // The first set can speak for all because AddResult refuses sets of another shape.
        return m_results.front().m_resultSet->GetSelectColumns();
    }

    bool ETQueryResult::IsBulkFetchSupported(const DSI::BulkFetchRequest& /*in_request*/)
    {
        CheckCoalesced();
        return false;
    }

    void ETQueryResult::SetCursorType(std::uint32_t in_cursorType)
    {
        CheckCoalesced();
        KELVO_ASSERT_MSG(0 == in_cursorType, "DSI_FORWARD_ONLY == in_cursorType");
        KELVO_ASSERT_MSG(!m_results.empty(), "!m_results.empty()");
        // Only the first set is opened here; Move opens each later one when it gets there.
        m_results.front().m_resultSet->SetCursorType(0);
    }

    void ETQueryResult::SetFetchRowsetSize(std::uint64_t in_rowsetSize)
    {
        CheckCoalesced();
        for (Record& record : m_results)
        {
            record.m_resultSet->SetFetchRowsetSize(in_rowsetSize);
        }
    }

    bool ETQueryResult::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        CheckCoalesced();
        KELVO_ASSERT_MSG(DSI::DSI_DIR_NEXT == in_direction, "DSI_DIR_NEXT == in_direction");
        // The loop passes over sets without rows. With sets of 2, 0 and 1 rows, the third call
        // finds the first set used up, opens and closes the second, and returns the row of the
        // third; the fourth call returns false.
        while (m_index < m_results.size())
        {
            ETResultSet& current = *m_results[m_index].m_resultSet;
            if (current.Move(DSI::DSI_DIR_NEXT, in_offset))
            {
                return true;
            }
            // The finished set is closed before the next is opened, so the walk keeps one cursor
            // open at a time.
            current.CloseCursor();
            ++m_index;
            if (m_index < m_results.size())
            {
                // The next set needs its cursor set before the loop moves on it, just as
                // SetCursorType did for the first.
                m_results[m_index].m_resultSet->SetCursorType(0);
            }
        }
        return false;
    }
}
