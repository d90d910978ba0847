/*
 * Sorts the operand's rows into a temporary table and then answers moves, reads and bookmarks from
 * that table. Open and an invalidated Reset both go through Fill, which loads and sorts the table
 * and marks it as current. A plain Reset only sets m_isRewound, and DoMove turns the next request
 * into one the table can answer from its first row. The operand stays open while its sorted rows
 * are served, and its open state is what IsOpen reports.
 */
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"

#include <cstring>
#include <set>

#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/TemporaryTable/SortedTemporaryTableWrapper.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Compares column numbers only, so the same column listed once ascending and once
        // descending also counts as a duplicate. An empty list has none.
        bool HasDuplicateSortKeys(const std::vector<SESortSpec>& in_sortSpecs)
        {
            std::set<std::uint16_t> seen;
            for (const SESortSpec& spec : in_sortSpecs)
            {
                if (!seen.insert(spec.m_colNumber).second)
                {
                    return true;
                }
            }
            return false;
        }
    }

    ETSort::ETSort(DSI::IMemoryContext* in_memoryRequester,
                   std::unique_ptr<ETRelationalExpr> in_operand,
                   DSI::IColumns* in_columns,
                   const std::vector<SESortSpec>& in_sortSpecs,
                   std::uint16_t in_restrictedColCount,
                   const std::atomic<bool>* in_isCanceled,
                   const DSIExtCustomBehaviorProvider* in_provider,
                   std::uint32_t in_nullCollation,
                   bool in_useCompression,
                   DSI::MemoryManager* in_memoryManager) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        ETCacheInvalidationListener(true),
        m_sortSpecs(in_sortSpecs),
        m_columns(in_columns),
        m_outputColumns(*this),
        m_restrictedColCount(in_restrictedColCount),
        m_isCanceled(in_isCanceled)
    {
        // The base class has already taken the operand here, so the check reads m_operand, not the
        // moved-from parameter.
        if (!m_operand || (nullptr == m_columns))
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT_MSG(
            !m_restrictedColCount || (m_restrictedColCount <= m_operand->GetColumnCount()),
            "!m_restrictedColCount || (m_restrictedColCount <= m_operand->GetColumnCount())");
        KELVO_ASSERT_MSG(!HasDuplicateSortKeys(in_sortSpecs), "!hasDuplicateSortKeys(in_sortSpecs)");
        // Runs before the table is built over the operand, so that any change the operand makes to
        // its bookmarks is done by then.
        m_operand->PrepareBookmarks();
        m_tempTable = std::make_unique<SortedTemporaryTableWrapper>(
            in_memoryRequester, *m_operand, m_columns, in_sortSpecs, m_isCanceled, in_provider, in_nullCollation,
            in_useCompression, in_memoryManager);
    }

    // The table was built over a reference to the operand, so it goes first and never outlives
    // what it refers to.
    ETSort::~ETSort()
    {
        m_tempTable.reset();
        m_operand.reset();
    }

    void ETSort::KeepColumns(std::unique_ptr<DSI::IColumns> in_columns)
    {
        KELVO_ASSERT_MSG(in_columns.get() == m_columns, "in_columns");
        m_ownedColumns = std::move(in_columns);
    }

    void ETSort::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // Needs an open operand positioned before its first row. The invalidated flag is cleared only
    // after Open and Sort have succeeded, so a throw from either leaves the node still marked for
    // a rebuild.
    void ETSort::Fill(const Context& in_context)
    {
        m_tempTable->Open(in_context);
        m_tempTable->Sort();
        m_tempTable->SetCursorType(static_cast<std::uint32_t>(m_cursorType));
        SetInvalidated(false);
        m_isRewound = false;
    }

    void ETSort::Open(const Context& in_context)
    {
        KELVO_ASSERT_MSG(m_tempTable, "!m_tempTable.IsNull()");
        m_cursorType = in_context.m_cursorType;
        if (!m_hasOpened)
        {
            // Kept from the first opening only; later openings do not overwrite it, and Reset
            // builds its context from it.
            m_firstContext = in_context;
            m_hasOpened = true;
        }
        try
        {
            // The operand gets a default context instead of the caller's. A row limit applies to
            // the sorted result: with a limit of 10, the ten first rows in sort order can sit
            // anywhere in the input, so the whole input has to be read.
            m_operand->Open(Context{});
            Fill(in_context);
        }
        catch (...)
        {
            // A failure while opening or sorting leaves neither side open. The operand is asked
            // first because its own Open may be what threw.
            m_tempTable->Close();
            if (m_operand->IsOpen())
            {
                m_operand->Close();
            }
            KELVO_RETHROW();
        }
    }

    bool ETSort::IsOpen() const
    {
        return m_operand->IsOpen();
    }

    void ETSort::Close()
    {
        m_operand->Close();
        m_tempTable->Close();
    }

    void ETSort::Reset()
    {
        if (IsInvalidated())
        {
            // The old rows are dropped and the operand is rewound before Fill reads it again from
            // its start.
            m_tempTable->Close();
            m_operand->Reset();
            Context context = m_firstContext;
            // The limit comes from the first opening, but the cursor type is that of the latest
            // one.
            context.m_cursorType = m_cursorType;
            Fill(context);
            return;
        }
        // The sorted rows stay; the next move starts from before the first of them.
        m_isRewound = true;
    }

    // Without a pending rewind, requests go straight to the table. After one, the table's cursor
    // still stands on some old row, so requests relative to the current position are translated to
    // start from before the first row.
    bool ETSort::DoMove(const ETMoveRequest& in_request)
    {
        if (nullptr != m_isCanceled)
        {
            CheckAndThrowIfCanceled(*m_isCanceled);
        }
        KELVO_ASSERT_MSG(m_tempTable, "!m_tempTable.IsNull()");
        if (!m_isRewound)
        {
            return m_tempTable->Move(in_request.m_direction, in_request.m_offset);
        }
        // Cleared before the move, and set again in the cases below that do not leave the position
        // before the first row.
        m_isRewound = false;
        switch (in_request.m_direction)
        {
            case DSI::DSI_DIR_NEXT:
                return m_tempTable->Move(DSI::DSI_DIR_FIRST, 0);
            case DSI::DSI_DIR_PRIOR:
                m_isRewound = true; // nothing before the first row; still before it
                return false;
            case DSI::DSI_DIR_RELATIVE:
                // An offset of 0 or less from before the first row reaches no row, so the rewound
                // state stays.
                if (in_request.m_offset < 1)
                {
                    m_isRewound = true;
                    return false;
                }
                // FIRST already uses up one step of the offset. With an offset of 3 it lands on
                // the first row and RELATIVE 2 goes on to the third; with an offset of 1 the
                // second move is skipped.
                return m_tempTable->Move(DSI::DSI_DIR_FIRST, 0) &&
                       ((1 == in_request.m_offset) || m_tempTable->Move(DSI::DSI_DIR_RELATIVE, in_request.m_offset - 1));
            default:
                // The remaining directions do not depend on the current row and pass unchanged.
                return m_tempTable->Move(in_request.m_direction, in_request.m_offset);
        }
    }

    bool ETSort::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (!m_tempTable)
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        return m_tempTable->RetrieveData(
            in_column, io_request.GetSqlData(), static_cast<std::int32_t>(io_request.GetOffset()),
            static_cast<std::int32_t>(io_request.GetMaxSize()));
    }

    DSI::IColumn* ETSort::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        return m_columns->GetColumn(in_column);
    }

    DSI::IColumns* ETSort::GetColumns() const
    {
        return const_cast<ETForwardingColumns*>(&m_outputColumns);
    }

    std::uint16_t ETSort::GetColumnCount() const
    {
        // With 5 operand columns and a restricted count of 2, callers see columns 0 and 1, and
        // GetColumn refuses 2 and above.
        return (0 != m_restrictedColCount) ? m_restrictedColCount : m_operand->GetColumnCount();
    }

    bool ETSort::GetRowCount(std::uint64_t& out_count)
    {
        if (!m_tempTable)
        {
            return false;
        }
        out_count = m_tempTable->GetRowCount();
        return true;
    }

    const void* ETSort::GetBookmark()
    {
        // The returned pointer refers to a member that the next call overwrites, so a caller
        // keeping several bookmarks has to copy the bytes.
        m_bookmark = m_tempTable->GetCurrentRow();
        return &m_bookmark;
    }

    bool ETSort::GotoBookmark(const void* in_bookmark)
    {
        if (nullptr == in_bookmark)
        {
            SETHROW_INVALID_ARG();
        }
        std::uint64_t row = 0;
        // Copied bytewise because the caller's buffer need not be aligned for a 64-bit value.
        std::memcpy(&row, in_bookmark, sizeof(row));
        // An absolute position replaces a pending rewind; otherwise the next NEXT would go back to
        // the first row.
        m_isRewound = false;
        return m_tempTable->Move(DSI::DSI_DIR_ABSOLUTE, static_cast<std::int64_t>(row));
    }

    bool ETSort::IsHeapTable() const
    {
        return m_tempTable->IsHeapTable();
    }
}
