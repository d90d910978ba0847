/*
 * Stores the rows of its operand in a temporary table and serves moves and reads from that table.
 * Open fills the table in one go, DoMove positions its cursor, and RetrieveData reads from the row
 * the cursor is on. Reset merely sets m_rewind, which the next DoMove turns into a move to the
 * first row. The table exists from a successful Open until Close, and its presence is what DoMove,
 * RetrieveData and GetRowCount test.
 */
#include "SQLEngine/Executor/ETree/Relational/ETRelationalCache.h"

#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/TemporaryTable/ETRelationalRetriever.h"
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETRelationalCache::ETRelationalCache(std::unique_ptr<ETRelationalExpr> in_operand,
                                         std::unique_ptr<DSI::IColumns> in_columns,
                                         DSI::IMemoryContext* in_memoryRequester,
                                         const std::atomic<bool>* in_isCanceled,
                                         bool in_useCompression,
                                         DSI::MemoryManager* in_memoryManager) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_columns(std::move(in_columns)),
        m_memoryRequester(in_memoryRequester),
        m_isCanceled(in_isCanceled),
        m_useCompression(in_useCompression),
        m_memoryManager(in_memoryManager)
    {
        if (!m_operand || !m_columns)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETRelationalCache::~ETRelationalCache()
    {
        // The table was created with a pointer to the operand, so it is destroyed first.
        m_table.reset();
        m_operand.reset();
    }

    void ETRelationalCache::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    void ETRelationalCache::Open(const Context& in_context)
    {
        // Opening twice is a caller error: Close has to come between two calls of Open.
        KELVO_ASSERT_MSG(!m_isCursorOpened, "!m_isCursorOpened");
        try
        {
            // The operand gets a default context because it is just read through once. The
            // caller's cursor type is applied to the table below, where the moves take place.
            m_operand->Open(Context{});
            // A fresh table per Open: the rows of the last execution are not this one's.
            m_table = ETRelationalRetriever::CreateTable(
                m_memoryRequester, m_columns.get(), m_operand.get(), m_useCompression, BLOCK_SIZE, SWAP_BUDGET_COUNT, false,
                m_memoryManager);
            // The cancel flag is passed along so that a long fill can be interrupted. Nothing is
            // served before this call has returned.
            ETRelationalRetriever::RetrieveAll(*m_columns, *m_operand, *m_table, m_isCanceled);
            // The operand stays open but goes back to its start; Close is what closes it.
            m_operand->Reset();
            m_table->SetCursorType(static_cast<std::uint32_t>(in_context.m_cursorType));
        }
        catch (...)
        {
            // After a failure neither table nor open operand remains and m_isCursorOpened is still
            // false. The operand is asked first because its own Open may be the call that failed.
            m_table.reset();
            if (m_operand->IsOpen())
            {
                m_operand->Close();
            }
            KELVO_RETHROW();
        }
        m_isCursorOpened = true;
        m_rewind = true;
    }

    void ETRelationalCache::Close()
    {
        // The flag is set at the end of Open, so when it is true both the table and the operand
        // are there to be closed. A second Close changes nothing.
        if (m_isCursorOpened)
        {
            m_table->CloseCursor();
            m_table.reset();
            m_operand->Close();
        }
        m_isCursorOpened = false;
        m_rewind = true;
    }

    void ETRelationalCache::Reset()
    {
        KELVO_ASSERT_MSG(m_isCursorOpened, "m_isCursorOpened");
        // Neither table nor operand is touched, so a replay costs no new execution of the
        // subquery.
        m_rewind = true;
    }

    bool ETRelationalCache::DoMove(const ETMoveRequest& in_request)
    {
        // A null flag means the moves cannot be canceled.
        if (nullptr != m_isCanceled)
        {
            CheckAndThrowIfCanceled(*m_isCanceled);
        }
        if (!m_table)
        {
            SETHROW_INVALID_OPR("Move");
        }
        if (m_rewind)
        {
            // The requested direction gives way to FIRST for this one move: after a Reset, a move
            // to the next row lands on row one, and the one after it on row two.
            m_rewind = false;
            return m_table->Move(DSI::DSI_DIR_FIRST, in_request.m_offset);
        }
        return m_table->Move(in_request.m_direction, in_request.m_offset);
    }

    bool ETRelationalCache::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (!m_table)
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        KELVO_ASSERT_MSG(nullptr != io_request.GetSqlData(), "io_dataRequest.GetSqlData()");
        return m_table->RetrieveData(in_column, io_request.GetSqlData(), static_cast<std::int32_t>(io_request.GetOffset()),
                                     static_cast<std::int32_t>(io_request.GetMaxSize()));
    }

    DSI::IColumn* ETRelationalCache::GetColumn(std::uint16_t in_column) const
    {
        // The descriptions are the cache's own, so they can be read before Open and after Close.
        return m_columns->GetColumn(in_column);
    }

    DSI::IColumns* ETRelationalCache::GetColumns() const
    {
        return m_columns.get();
    }

    std::uint16_t ETRelationalCache::GetColumnCount() const
    {
        return m_columns->GetColumnCount();
    }

    bool ETRelationalCache::GetRowCount(std::uint64_t& out_count)
    {
        // Before Open the count is unknown, reported as false. Afterwards it is exact even before
        // the first move, because the table is already full.
        if (!m_table)
        {
            return false;
        }
        out_count = m_table->GetNumRows();
        return true;
    }
}
