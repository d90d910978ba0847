#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETResult.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEProcedureCall;
    class ETProcedureCall;

    /// The result set a procedure call left as its current result, read straight through.
    /// It keeps the call's tree (and the statement copy it was made from) alive; closing the
    /// cursor closes the procedure, and setting the cursor again runs it anew.
    class ETProcedureResult : public ETResult
    {
    public:
        /// The procedure must be open on a result set (assertions otherwise); in_procedureCall
        /// (taken) is the statement copy the tree was made from.
        ETProcedureResult(std::unique_ptr<AEProcedureCall> in_procedureCall, const Support::SharedPtr<ETProcedureCall>& in_materialized);
        ~ETProcedureResult() override;

        /// Opens the procedure when it was closed, then passes the type on.
        void SetCursorType(std::uint32_t in_cursorType) override;

        /// Closes the current result, then the procedure.
        void CloseCursor() override;

        using ETResult::RetrieveData;
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;

        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;
        void MarkCell(const void* in_cellMarker) override;
        bool HasRowCount() override;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        using ETResult::GetRowCount;
        DSI::IColumns* GetSelectColumns() override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        DSI::ResultType GetResultType() override
        {
            return DSI::RESULT_SET;
        }

        void SetFetchRowsetSize(std::uint64_t /*in_rowsetSize*/) override
        {
        }

        ETProcedureResult* GetAsProcedureResult() override
        {
            return this;
        }

    private:
        DSI::IResult& Current();

        std::unique_ptr<AEProcedureCall> m_procedureCall;
        Support::SharedPtr<ETProcedureCall> m_materializedProcedureCall;
        DSI::IResult* m_procedureResult = nullptr;
    };
}
