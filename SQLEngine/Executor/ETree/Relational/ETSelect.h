#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// WHERE or HAVING: passes on the operand's rows for which the condition is TRUE.
    class ETSelect : public ETRelationalExpr
    {
    public:
        /// Operand rows read between two looks at the cancel flag.
        static constexpr std::uint32_t CANCEL_CHECK_ROWS = 1024;

        /// Takes the operand and the condition (null: SEInvalidArgumentException). The cancel
        /// flag (may be null) is the statement's and stays its own.
        ETSelect(std::unique_ptr<ETRelationalExpr> in_operand, ETBooleanExprPtr in_condition,
                 const std::atomic<bool>* in_isCanceled = nullptr);

        /// The condition goes first, then the operand.
        ~ETSelect() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SELECT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSelect");
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// 0 the operand, 1 the condition; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        /// The condition first; the operand gets the cursor type and no row limit (a limit on
        /// the selected rows says nothing about how many operand rows must be read).
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_operand->GetColumn(in_column);
        }

        DSI::IColumns* GetColumns() const override
        {
            return m_operand->GetColumns();
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_operand->GetColumnCount();
        }

        bool GetDataNeeded(std::uint16_t in_column) const override
        {
            return m_operand->GetDataNeeded(in_column);
        }

        /// Unknown: the condition decides.
        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool IsOffsetSupported() const override
        {
            return m_operand->IsOffsetSupported();
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            return m_operand->RetrieveData(in_column, io_request);
        }

        bool MarkCell(std::uint16_t in_column) override
        {
            return m_operand->MarkCell(in_column);
        }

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
        /// Moves the operand until a row meets the condition. A rejected row reached by a
        /// positioning move (first, last, absolute, relative) is left in the direction that
        /// move took, one row at a time, so that the search never lands on it again.
        bool DoMove(const ETMoveRequest& in_moveRequest) override;

    private:
        std::unique_ptr<ETRelationalExpr> m_operand;
        ETBooleanExprPtr m_condition;
        const std::atomic<bool>* m_isCanceled;
        std::uint32_t m_rowsSinceCancelCheck = 0;
    };
}
