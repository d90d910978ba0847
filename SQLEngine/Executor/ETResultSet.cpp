#include "SQLEngine/Executor/ETResultSet.h"

#include "DSI/DSIException.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "Support/Assertions.h"
#include "Support/MessageKeys.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETResultSet::ETResultSet(AEQuery* in_aeQuery, bool in_ownsAEQuery, Support::SharedPtr<ETQuery> in_etQuery) :
        m_aeQuery(in_aeQuery),
        m_ownsAEQuery(in_ownsAEQuery),
        m_etQuery(std::move(in_etQuery))
    {
        try
        {
            KELVO_ASSERT_MSG(nullptr != in_aeQuery, "in_aeQuery");
            KELVO_ASSERT_MSG(!m_etQuery.IsNull(), "!m_etQuery.IsNull()");
            m_columns = m_aeQuery->CreateResultColumns();
            m_etRelExpr = m_etQuery->GetRelationalExpr();
        }
        catch (...)
        {
            if (m_ownsAEQuery)
            {
                delete m_aeQuery;
            }
            KELVO_RETHROW();
        }
    }

    ETResultSet::~ETResultSet()
    {
        // The trees' releases recurse once per level, on whatever thread frees the results.
        try
        {
            Support::RunWithStackRoom(m_walkStackBytes, [this] { ReleaseWithRoom(); });
        }
        catch (...)
        {
            // No stack to be had: the trees are left, where freeing them here could overflow.
        }
    }

    void ETResultSet::ReleaseWithRoom() noexcept
    {
        m_columns.reset();
        if (m_ownsAEQuery)
        {
            delete m_aeQuery;
        }
        m_etQuery.Reset();
    }

    void ETResultSet::CloseCursor()
    {
        // Opening, moving and closing walk the execution tree once per level, on the thread
        // of the application's call.
        Support::RunWithStackRoom(m_walkStackBytes, m_walkStack, [this] { CloseCursorWithRoom(); });
    }

    void ETResultSet::CloseCursorWithRoom()
    {
        ETMemoryManager* memory = m_etQuery->GetMemoryManager();
        try
        {
            m_etRelExpr->Close();
        }
        catch (...)
        {
            m_isOpen = false;
            memory->Deallocate();
            KELVO_RETHROW();
        }
        m_isOpen = false;
        memory->Deallocate();
    }

    bool ETResultSet::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        KELVO_ASSERT_MSG(nullptr != m_etRelExpr, "m_etRelExpr");
        KELVO_ASSERT_MSG(nullptr != io_data, "io_data");
        ETDataRequest request;
        request.SetSqlData(io_data);
        request.SetOffset(in_offset);
        request.SetMaxSize(in_maxSize);
        // A value computed at the read (a nested function call, a CASE in an ELSE) is walked
        // once per level.
        bool hasData = false;
        const SELocalCallDeadline deadline(m_queryTimeoutMs);
        Support::RunReadWithStackRoom(m_walkStackBytes, m_walkStack, [&] { hasData = m_etRelExpr->RetrieveData(in_column, request); });
        return hasData;
    }

    void ETResultSet::MarkCell(const void* in_cellMarker)
    {
        if (nullptr != in_cellMarker)
        {
            m_etRelExpr->MarkCell(*static_cast<const std::uint16_t*>(in_cellMarker));
        }
    }

    bool ETResultSet::HasRowCount()
    {
        std::uint64_t scratch = 0;
        return m_etRelExpr->GetRowCount(scratch);
    }

    bool ETResultSet::GetRowCount(std::uint64_t& out_rowCount)
    {
        return m_etRelExpr->GetRowCount(out_rowCount);
    }

    DSI::IColumns* ETResultSet::GetSelectColumns()
    {
        return m_columns.get();
    }

    void ETResultSet::SetCursorType(std::uint32_t in_cursorType)
    {
        // Opening does the first work of some operators (a join loads its blocks).
        const SELocalCallDeadline deadline(m_queryTimeoutMs);
        Support::RunWithStackRoom(m_walkStackBytes, m_walkStack, [&] { SetCursorTypeWithRoom(in_cursorType); });
    }

    void ETResultSet::SetCursorTypeWithRoom(std::uint32_t in_cursorType)
    {
        ETMemoryManager* memory = m_etQuery->GetMemoryManager();
        memory->Allocate();
        try
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(in_cursorType);
            m_etRelExpr->Open(context);
        }
        catch (...)
        {
            memory->Deallocate();
            KELVO_RETHROW();
        }
        m_isOpen = true;
    }

    bool ETResultSet::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        bool isMoved = false;
        const SELocalCallDeadline deadline(m_queryTimeoutMs);
        Support::RunReadWithStackRoom(m_walkStackBytes, m_walkStack, [&] { isMoved = MoveWithRoom(in_direction, in_offset); });
        return isMoved;
    }

    bool ETResultSet::MoveWithRoom(std::int32_t in_direction, std::int64_t in_offset)
    {
        if (!m_isOpen)
        {
            SETHROW_INVALID_OPR("Move");
        }
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR,
                Support::kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported),
                {Support::NumberConverter::ConvertInt32ToWString(in_direction)}));
        }
        return m_etRelExpr->Move(ETMoveRequest{in_direction, static_cast<std::int32_t>(in_offset)});
    }
}
