#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// UNION ALL: the rows of the left operand, then those of the right one. Both operands
    /// are opened together; the right becomes current once, at the left's end, and Reset and
    /// Close return to the left.
    class ETUnionAll : public ETRelationalExpr
    {
    public:
        /// Takes both operands; the column list stays the caller's. A null operand or column
        /// list, or an operand with another number of columns than the list, raises
        /// SEInvalidArgumentException.
        ETUnionAll(std::unique_ptr<ETRelationalExpr> in_left, std::unique_ptr<ETRelationalExpr> in_right, DSI::IColumns* in_columns);

        ~ETUnionAll() override;

        /// Keeps the column list the node was made with alive as long as the node; another
        /// list is an assertion failure.
        void KeepColumns(std::unique_ptr<DSI::IColumns> in_columns);

        /// The bookmark size of a union of operands with these sizes: 0 when either has none
        /// (or the result would reach the invalid size 65535), else the larger plus the byte
        /// that tells the sides apart. An operand size of 65535 raises SEInvalidArgumentException.
        static std::uint16_t ComputeBookmarkSize(std::uint32_t in_left, std::uint32_t in_right);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_UNION_ALL;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETUnionAll");
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// 0 the left operand, 1 the right; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        ETRelationalExpr* GetLeftOperand() const
        {
            return m_left.get();
        }

        ETRelationalExpr* GetRightOperand() const
        {
            return m_right.get();
        }

        /// Left, then right, with the caller's context; the left becomes current. When the
        /// right fails to open, the left is closed again.
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;
        bool GetDataNeeded(std::uint16_t in_column) const override;

        /// Known when both operands know theirs and their sum fits.
        bool GetRowCount(std::uint64_t& out_count) override;
        bool IsOffsetSupported() const override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

        void PrepareBookmarks() override;
        std::uint32_t GetBookmarkSize() override;

        /// The current operand's bookmark, its last byte 1 for the left side, 0 for the right.
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        /// Moves the current operand; at the left's end the right becomes current and moves.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        ETRelationalExpr& Current() const
        {
            return m_isLeftCurrent ? *m_left : *m_right;
        }

        std::unique_ptr<ETRelationalExpr> m_left;
        std::unique_ptr<ETRelationalExpr> m_right;
        std::unique_ptr<DSI::IColumns> m_ownedColumns;
        DSI::IColumns* m_columns;
        bool m_isLeftCurrent = true;
        std::uint16_t m_bookmarkSize = 0;
        std::vector<std::uint8_t> m_bookmark;
    };
}
