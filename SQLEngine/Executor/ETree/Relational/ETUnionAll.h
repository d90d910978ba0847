#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// UNION ALL: the rows of each operand in turn, the first operand's first. All operands
    /// are opened together; the next becomes current at the end of the one before, and Reset
    /// and Close return to the first. A chain of unions is one node with many operands, so a
    /// move costs the same whatever the number of operands.
    class ETUnionAll : public ETRelationalExpr
    {
    public:
        /// Takes both operands; the column list stays the caller's. A null operand or column
        /// list, or an operand with another number of columns than the list, raises
        /// SEInvalidArgumentException.
        ETUnionAll(std::unique_ptr<ETRelationalExpr> in_left, std::unique_ptr<ETRelationalExpr> in_right, DSI::IColumns* in_columns);

        /// Takes the operands, in the order their rows come; fewer than two, a null one, or
        /// one whose column count differs from the list's raises SEInvalidArgumentException.
        ETUnionAll(std::vector<std::unique_ptr<ETRelationalExpr>> in_operands, DSI::IColumns* in_columns);

        ~ETUnionAll() override;

        /// Keeps the column list the node was made with alive as long as the node; another
        /// list is an assertion failure.
        void KeepColumns(std::unique_ptr<DSI::IColumns> in_columns);

        /// The bookmark size of a union of operands with these sizes: 0 when either has none
        /// (or the result would reach the invalid size 65535), else the larger plus the byte
        /// that tells the sides apart. An operand size of 65535 raises SEInvalidArgumentException.
        static std::uint16_t ComputeBookmarkSize(std::uint32_t in_left, std::uint32_t in_right);

        /// The same for any number of operands: the largest size plus the bytes that hold the
        /// operand's place (one up to 256 operands, two up to 65536, else four).
        static std::uint16_t ComputeBookmarkSize(const std::vector<std::uint32_t>& in_sizes);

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
            return m_operands.size();
        }

        /// The operand at that place; past the last raises SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        /// The first operand.
        ETRelationalExpr* GetLeftOperand() const
        {
            return m_operands.front().get();
        }

        /// The last operand.
        ETRelationalExpr* GetRightOperand() const
        {
            return m_operands.back().get();
        }

        /// Each operand in turn with the caller's context; the first becomes current. When
        /// one fails to open, those opened before it are closed again.
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;
        bool GetDataNeeded(std::uint16_t in_column) const override;

        /// Known when every operand knows its own and their sum fits.
        bool GetRowCount(std::uint64_t& out_count) override;
        bool IsOffsetSupported() const override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

        void PrepareBookmarks() override;
        std::uint32_t GetBookmarkSize() override;

        /// The current operand's bookmark, its last bytes the operand's place counted from the
        /// last operand (little-endian): with two operands, 1 for the left, 0 for the right.
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        /// Moves the current operand; at its end the next becomes current and moves.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        ETRelationalExpr& Current() const
        {
            return *m_operands[m_current];
        }

        /// The operands' bookmark sizes, in order.
        std::vector<std::uint32_t> OperandBookmarkSizes();

        std::vector<std::unique_ptr<ETRelationalExpr>> m_operands;
        std::unique_ptr<DSI::IColumns> m_ownedColumns;
        DSI::IColumns* m_columns;
        std::size_t m_current = 0;
        std::uint16_t m_bookmarkSize = 0;
        std::vector<std::uint8_t> m_bookmark;
    };
}
