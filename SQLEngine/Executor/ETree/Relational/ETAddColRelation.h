#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IColumns.h"
#include "SQLEngine/Executor/ETree/Relational/ETForwardingColumns.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::Support
{
    class IWarningListener;
}

namespace Kelvo::SQLEngine
{
    class ETValueList;

    /// A relation with computed columns appended: the operand's columns, then one column per
    /// value of the list (a hash join's key expressions). Tree walks do not enter it.
    class ETAddColRelation : public ETRelationalExpr
    {
    public:
        /// Neither the operand nor the values are owned; the column source (the added
        /// columns' descriptions) is.
        ETAddColRelation(ETRelationalExpr* in_operand, ETValueList* in_values, std::unique_ptr<DSI::IColumns> in_addedColumns,
                         Support::IWarningListener* in_warningListener);

        ~ETAddColRelation() override;

        /// Refused: SEInvalidOperationException ("AcceptVisitor").
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return m_operand->GetNodeType();
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// 0 the operand, 1 the value list (though GetChildCount answers 0).
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAddColRelation");
        }

        /// Opens the operand, then the values; when the values fail the operand is closed.
        void Open(const Context& in_context) override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;

        std::uint16_t GetColumnCount() const override
        {
            return m_colCount;
        }

        /// True for every added column.
        bool GetDataNeeded(std::uint16_t in_column) const override;

        bool GetRowCount(std::uint64_t& out_count) override
        {
            return m_operand->GetRowCount(out_count);
        }

        bool IsOffsetSupported() const override
        {
            return m_operand->IsOffsetSupported();
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        /// False for an added column.
        bool MarkCell(std::uint16_t in_column) override;

        std::uint32_t GetBookmarkSize() override
        {
            return m_operand->GetBookmarkSize();
        }

        const void* GetBookmark() override
        {
            return m_operand->GetBookmark();
        }

        bool GotoBookmark(const void* in_bookmark) override
        {
            return m_operand->GotoBookmark(in_bookmark);
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override
        {
            return m_operand->Move(in_request);
        }

    private:
        ETRelationalExpr* m_operand;
        ETValueList* m_values;
        std::unique_ptr<DSI::IColumns> m_addedColumns;
        Support::IWarningListener* m_warningListener;
        std::uint16_t m_operandColCount;
        std::uint16_t m_colCount;
        std::unique_ptr<ETForwardingColumns> m_columns;
    };
}
