#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IResult;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtProcedure;

    /// A call of a data-engine procedure as a leaf of an execution tree: Open runs the
    /// procedure with the current values of its arguments, and the rows are those of the
    /// procedure's current result.
    class ETProcedure : public ETRelationalExpr
    {
    public:
        /// in_metadata: one type per parameter position of the call, the position of a
        /// return-value placeholder included (null there when the procedure has no return
        /// value; not owned, they outlive the operator).
        /// in_hasPlaceholder: the call was written {? = CALL ...}. A null procedure or
        /// argument list raises SEInvalidArgumentException.
        ETProcedure(
            const Support::SharedPtr<DSIExtProcedure>& in_procedure,
            std::vector<Support::SqlTypeMetadata*> in_metadata,
            ETValueListPtr in_arguments,
            bool in_hasPlaceholder);

        ~ETProcedure() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_PROCEDURE;
        }

        std::size_t GetChildCount() const override
        {
            return m_arguments->GetChildCount();
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            return m_arguments->GetChild(in_index);
        }

        /// "ETProcedure: catalog.schema.name", an empty catalog or schema left out with its
        /// dot.
        Support::kelvo_wstring GetLogString() const override;

        /// Runs the procedure unless already open.
        void Open(const Context& in_context) override;

        /// Closes the procedure's results.
        void Close() override;

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        /// Rewinds the current result to before its first row. The procedure is not run
        /// again: a call may write, and a rewind must not repeat its writes. A result that
        /// cannot rewind raises SEInvalidOperationException ("Reset").
        void Reset() override;

        /// SELogicErrorException without one.
        DSI::IResult* GetCurrentResult() const;

        /// From the current result's columns; SELogicErrorException without a result set.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;

        bool GetDataNeeded(std::uint16_t in_column) const override;
        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

        /// SEInvalidOperationException ("RetrieveData") without a current result.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        /// SEInvalidOperationException ("MarkCell") without a current result.
        bool MarkCell(std::uint16_t in_column) override;

        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GetBookmark").
        const void* GetBookmark() override;

        bool GotoBookmark(const void* /*in_bookmark*/) override
        {
            return false;
        }

    protected:
        /// SEInvalidOperationException ("DoMove") without a current result.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// Runs the procedure with the argument values and takes its current result.
        void Execute();

        DSI::IResult& CurrentResult(const char* in_operation) const;

        /// The type of a position that passes a value; SELogicErrorException for none.
        Support::SqlTypeMetadata* TypeOf(std::size_t in_position) const;

        Support::SharedPtr<DSIExtProcedure> m_procedure;
        std::vector<Support::SqlTypeMetadata*> m_metadata;
        ETValueListPtr m_arguments;
        DSI::IResult* m_currentResult = nullptr;
        bool m_isOpen = false;
        bool m_hasPlaceholder;
    };
}
