/*
 * Presents the result set of an already executed procedure call as a result of its own, passing
 * reads and moves on to it. The calls go through Current(), whose pointer is borrowed from the
 * procedure: the constructor takes it, and SetCursorType takes it again. CloseCursor also closes
 * the procedure, so SetCursorType has to come before any further reading.
 */
#include "SQLEngine/Executor/ETProcedureResult.h"

#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Statement/ETProcedureCall.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETProcedureResult::ETProcedureResult(std::unique_ptr<AEProcedureCall> in_procedureCall, const Support::SharedPtr<ETProcedureCall>& in_materialized) :
        m_procedureCall(std::move(in_procedureCall)),
        m_materializedProcedureCall(in_materialized)
    {
        KELVO_ASSERT_MSG(nullptr != m_procedureCall, "!m_procedureCall.IsNull()");
        // The null test comes first because the open test dereferences the tree.
        KELVO_ASSERT_MSG(
            !m_materializedProcedureCall.IsNull() && m_materializedProcedureCall->GetProcedure()->IsOpen(),
            "!m_materializedProcedureCall.IsNull() && m_materializedProcedureCall->GetProcedure() && "
            "m_materializedProcedureCall->GetProcedure()->IsOpen()");
        m_procedureResult = m_materializedProcedureCall->GetProcedure()->GetCurrentResult();
        // GetResultType answers RESULT_SET without asking the inner result, so any other kind must
        // be stopped here.
        KELVO_ASSERT_MSG(
            (nullptr != m_procedureResult) && (DSI::RESULT_SET == m_procedureResult->GetResultType()),
            "m_procedureResult && (RESULT_SET == m_procedureResult->GetResultType())");
    }

    // The tree goes before the statement copy whose nodes it reads.
    ETProcedureResult::~ETProcedureResult()
    {
        // The borrowed pointer is dropped before this object's share of the tree it came from.
        m_procedureResult = nullptr;
        m_materializedProcedureCall = Support::SharedPtr<ETProcedureCall>();
        m_procedureCall.reset();
    }

    DSI::IResult& ETProcedureResult::Current()
    {
        KELVO_ASSERT_MSG(nullptr != m_procedureResult, "m_procedureResult");
        return *m_procedureResult;
    }

    void ETProcedureResult::SetCursorType(std::uint32_t in_cursorType)
    {
        ETProcedure* procedure = m_materializedProcedureCall->GetProcedure();
        // A procedure still open from construction is not run a second time; only one closed by
        // CloseCursor is opened again, with the requested cursor type in its context.
        if (!procedure->IsOpen())
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(in_cursorType);
            procedure->Open(context);
        }
        // A pointer kept from before a reopening belongs to the earlier run, so it is fetched
        // again before use.
        m_procedureResult = procedure->GetCurrentResult();
        Current().SetCursorType(in_cursorType);
    }

    void ETProcedureResult::CloseCursor()
    {
        // The result is closed while the procedure it was borrowed from is still open; the reverse
        // order would call into a result of a closed procedure.
        Current().CloseCursor();
        m_materializedProcedureCall->GetProcedure()->Close();
    }

    bool ETProcedureResult::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        return RetrieveThrough(Current(), in_column, io_data, in_offset, in_maxSize);
    }

    void ETProcedureResult::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        Current().SetDataNeeded(in_column, in_dataNeeded);
    }

    bool ETProcedureResult::GetDataNeeded(std::uint16_t in_column)
    {
        return Current().GetDataNeeded(in_column);
    }

    void ETProcedureResult::MarkCell(const void* in_cellMarker)
    {
        Current().MarkCell(in_cellMarker);
    }

    bool ETProcedureResult::HasRowCount()
    {
        return Current().HasRowCount();
    }

    bool ETProcedureResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        return Current().GetRowCount(out_rowCount);
    }

    DSI::IColumns* ETProcedureResult::GetSelectColumns()
    {
        return Current().GetSelectColumns();
    }

    bool ETProcedureResult::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        return Current().Move(in_direction, in_offset);
    }
}
