/*
 * Removes adjacent duplicates from a sorted operand by reading one row ahead. The two row caches
 * take turns: a step to a new row flips m_toggle and fills the cache that becomes current, the
 * comparator checks it against the other one, and a difference ends the run. DoMove then flips
 * back, so RetrieveData serves the finished run while the next run's first row waits in the other
 * cache. Columns outside the distinct list, and values flagged as cut short, are read from the
 * operand itself, so its position has to match the served row.
 */
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"

#include <algorithm>
#include <cstring>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETRowListener.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    ETDistinctMove::ETDistinctMove(std::unique_ptr<ETRelationalExpr> in_operand,
                                   DSI::IColumns* in_distinctCols,
                                   std::vector<std::uint16_t> in_distinctColNums,
                                   const DSIExtCustomBehaviorProvider* in_provider,
                                   std::uint32_t in_nullCollation,
                                   bool in_guaranteedNoLOB) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_distinctCols(in_distinctCols),
        m_distinctColNums(std::move(in_distinctColNums)),
        m_provider(in_provider),
        m_nullCollation(in_nullCollation),
        m_guaranteedNoLOB(in_guaranteedNoLOB)
    {
        if (!m_operand || (nullptr == m_distinctCols) || (0 == m_distinctCols->GetColumnCount()))
        {
            SETHROW_INVALID_ARG();
        }
        InitCache();
        InitRowComparator();
    }

    ETDistinctMove::~ETDistinctMove() = default;

    void ETDistinctMove::KeepColumns(std::unique_ptr<DSI::IColumns> in_columns)
    {
        KELVO_ASSERT_MSG(in_columns.get() == m_distinctCols, "in_columns");
        m_ownedColumns = std::move(in_columns);
    }

    void ETDistinctMove::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    void ETDistinctMove::InitCache()
    {
        KELVO_ASSERT_MSG(nullptr != m_distinctCols, "!m_distinctCols.IsNull()");
        KELVO_ASSERT_MSG(m_distinctCols->GetColumnCount() == m_distinctColNums.size(),
                         "m_distinctCols->GetColumnCount() == m_distinctColNums.size()");
        for (RowCache& cache : m_caches)
        {
            cache.m_requests.clear();
            cache.m_requests.resize(m_distinctColNums.size());
            cache.m_holders.resize(m_distinctColNums.size());
            cache.m_isCutShort.assign(m_distinctColNums.size(), false);
            for (std::uint16_t i = 0; i < m_distinctColNums.size(); ++i)
            {
                // Whole values: two long values that share a prefix must not look equal.
                cache.m_requests[i].SetMetadata(m_distinctCols->GetColumn(i)->GetMetadata(), true);
                cache.m_requests[i].SetMaxSize(-1);
                // The holders point into the requests, so m_requests must not be resized after
                // this or these pointers would dangle.
                cache.m_holders[i] = cache.m_requests[i].GetSqlData();
            }
        }
    }

    void ETDistinctMove::InitRowComparator()
    {
        KELVO_ASSERT_MSG(m_distinctCols->GetColumnCount() == m_distinctColNums.size(),
                         "m_distinctCols->GetColumnCount() == m_distinctColNums.size()");
        std::vector<SESortSpec> specs;
        for (std::uint16_t i = 0; i < m_distinctColNums.size(); ++i)
        {
            // Keys are numbered by place in the cache, not by operand column: distinct columns {4,
            // 2} become keys 0 and 1.
            specs.push_back(SESortSpec{i, true});
        }
        m_keySet = std::make_unique<ETKeySet>(ETMakeKeyInfos(specs, *m_distinctCols), m_provider, m_nullCollation);
        m_rowComparator = std::make_unique<ETRowComparator>(m_keySet.get());
    }

    // The row number and the listener counter become empty rather than 0, so that the first step
    // of each yields row 0.
    void ETDistinctMove::ForgetPositions()
    {
        m_currRow.reset();
        m_rowListenerCounter.reset();
        m_caches[0].m_hasRow = false;
        m_caches[1].m_hasRow = false;
        m_isComparatorReady = false;
        m_toggle = false;
        m_hasMore = true;
        m_isLookAheadPending = false;
    }

    void ETDistinctMove::Open(const Context& in_context)
    {
        // Only the cursor type is passed down. Unless long data is ruled out, it has to allow the
        // PRIOR and LAST moves that DoMove makes on the operand.
        Context operandContext;
        operandContext.m_cursorType = in_context.m_cursorType;
        m_operand->Open(operandContext);
        ForgetPositions();
    }

    void ETDistinctMove::Close()
    {
        m_operand->Close();
        ForgetPositions();
    }

    void ETDistinctMove::Reset()
    {
        m_operand->Reset();
        ForgetPositions();
    }

    // For repositioning onto rows already known to exist, where a failed move is a logic error and
    // not the end of the data.
    void ETDistinctMove::MoveOperandOrFail(std::int32_t in_direction)
    {
        if (!m_operand->Move(ETMoveRequest{in_direction, 1}))
        {
            SETHROW_LOGIC_ERROR();
        }
    }

    void ETDistinctMove::NormalizeZero(Support::SqlData& io_value)
    {
        // -0.0 and 0.0 are one key, and the server gives the key as 0.0 whichever row of the
        // run comes first; every other value (NaN too) stays as it was.
        if (io_value.IsNull() || !io_value.GetMetadata()->IsApproximateNumericType() || (nullptr == io_value.GetBuffer()))
        {
            return;
        }
        if (Support::TDW_SQL_REAL == io_value.GetMetadata()->GetTDWType())
        {
            float value = 0;
            std::memcpy(&value, io_value.GetBuffer(), sizeof(value));
            // -0.0 compares equal to 0.0 and is replaced by the literal; NaN compares unequal and
            // is written back as it was.
            value = (0.0f == value) ? 0.0f : value;
            std::memcpy(io_value.GetBuffer(), &value, sizeof(value));
            return;
        }
        double value = 0;
        std::memcpy(&value, io_value.GetBuffer(), sizeof(value));
        value = (0.0 == value) ? 0.0 : value;
        std::memcpy(io_value.GetBuffer(), &value, sizeof(value));
    }

    void ETDistinctMove::FetchCurrentRowIntoCache(RowCache& io_cache)
    {
        for (std::size_t i = 0; i < m_distinctColNums.size(); ++i)
        {
            ETDataRequest& request = io_cache.m_requests[i];
            // The requests are reused from row to row, so a NULL flag or an offset left by an
            // earlier row has to be cleared first.
            request.GetSqlData()->SetNull(false);
            request.SetOffset(0);
            io_cache.m_isCutShort[i] = m_operand->RetrieveData(m_distinctColNums[i], request);
            NormalizeZero(*request.GetSqlData());
        }
        KELVO_ASSERT_MSG(m_currRow.has_value(), "m_currRow");
        io_cache.m_rowNumber = *m_currRow;
        io_cache.m_hasRow = true;
    }

    bool ETDistinctMove::MoveAndFetchData()
    {
        m_toggle = !m_toggle;
        if (m_isLookAheadPending)
        {
            // The cache already holds the first row of this run.
            m_isLookAheadPending = false;
            // DoMove had stepped the operand back onto the previous run, so it has to catch up
            // with the cached row. When long data is ruled out, it never left that row.
            if (!m_guaranteedNoLOB)
            {
                MoveOperandOrFail(DSI::DSI_DIR_NEXT);
                *m_currRow += 1;
            }
            return true;
        }
        if (!m_operand->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}))
        {
            return false;
        }
        m_currRow = m_currRow ? (*m_currRow + 1) : 0;
        FetchCurrentRowIntoCache(Current());
        return true;
    }

    bool ETDistinctMove::DoMove(const ETMoveRequest& in_request)
    {
        const bool isNext = (DSI::DSI_DIR_NEXT == in_request.m_direction) ||
                            ((DSI::DSI_DIR_RELATIVE == in_request.m_direction) && (1 == in_request.m_offset));
        if (!isNext)
        {
            SETHROW_INVALID_ARG();
        }
        if (!m_hasMore)
        {
            return false;
        }
        m_hasMore = MoveAndFetchData();
        // Only an operand without rows ends here, since every later run starts from a pending
        // look-ahead. The flip made by MoveAndFetchData is undone.
        if (!m_hasMore)
        {
            m_toggle = !m_toggle;
            return false;
        }
        // Each pass reports one row of the run and fetches the next. For keys A, A, B the first
        // call reports rows 0 and 1, then finds row 2 different; with long data possible the
        // operand goes back to row 1, and B stays cached for the next call.
        for (;;)
        {
            KELVO_ASSERT_MSG(m_currRow.has_value(), "m_currRow.has_value()");
            m_rowListenerCounter = m_rowListenerCounter ? (*m_rowListenerCounter + 1) : 0;
            // At this point the operand stands on the row being reported and the two counters
            // agree, so the listener may read other columns through this node.
            if (nullptr != m_rowListener)
            {
                m_rowListener->NotifyRow();
            }
            m_hasMore = MoveAndFetchData();
            if (!m_hasMore)
            {
                break;
            }
            // Both caches are filled for the first time here. Binding them once is enough, because
            // the holders stay in place while their values change.
            if (!m_isComparatorReady)
            {
                m_rowComparator->SetRowData(&m_caches[0].m_holders, &m_caches[1].m_holders);
                m_isComparatorReady = true;
            }
            if (m_rowComparator->AreEqual(0, 1))
            {
                // A duplicate: it becomes the row compared with the next one.
                continue;
            }
            m_isLookAheadPending = true;
            if (!m_guaranteedNoLOB)
            {
                MoveOperandOrFail(DSI::DSI_DIR_PRIOR);
                *m_currRow -= 1;
            }
            break;
        }
        // The failed step left the operand past its end, though m_currRow still numbers the last
        // row; LAST brings the two together again.
        if (!m_hasMore && !m_guaranteedNoLOB)
        {
            MoveOperandOrFail(DSI::DSI_DIR_LAST);
        }
        // Back to the cache of the row fetched before the look-ahead, or before the failed step at
        // the end.
        m_toggle = !m_toggle;
        return true;
    }

    bool ETDistinctMove::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        const auto found = std::find(m_distinctColNums.begin(), m_distinctColNums.end(), in_column);
        if (found == m_distinctColNums.end())
        {
            // When long data is ruled out, the operand stays on a pending look-ahead, one row past
            // the listener counter, so reading a column outside the distinct list fails here.
            KELVO_ASSERT_MSG(m_rowListenerCounter && m_currRow && (*m_rowListenerCounter == *m_currRow),
                             "m_rowListenerCounter && m_currRow && (m_rowListenerCounter == m_currRow)");
            return m_operand->RetrieveData(in_column, io_request);
        }
        const std::size_t index = static_cast<std::size_t>(found - m_distinctColNums.begin());
        RowCache& cache = Current();
        // The cached part cannot answer the request, so the operand, which DoMove left on the
        // run's last row, is read again.
        if (cache.m_isCutShort[index])
        {
            KELVO_ASSERT_MSG(!m_guaranteedNoLOB, "!m_guaranteedNoLOB");
            return m_operand->RetrieveData(in_column, io_request);
        }
        const Support::SqlData* cached = cache.m_requests[index].GetSqlData();
        // NULL, an empty value and any other alike.
        return SatisfyWith(io_request, *cached);
    }

    bool ETDistinctMove::GotoBookmark(const void* /*in_bookmark*/)
    {
        SETHROW_INVALID_OPR("GotoBookmark");
    }
}
