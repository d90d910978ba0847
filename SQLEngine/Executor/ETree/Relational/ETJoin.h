#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETForwardingColumns.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using ETRelationalExprPtr = std::unique_ptr<ETRelationalExpr>;

    /// A join of two relations: its columns are the left operand's followed by the right
    /// operand's. It owns both operands.
    class ETJoin : public ETRelationalExpr
    {
    public:
        /// Answers 0 (no bookmarks) when either operand has none, else the sum of both sizes.
        std::uint32_t GetBookmarkSize() override;

        /// The left operand's bookmark followed by the right operand's.
        const void* GetBookmark() override;

        /// Positions the left operand, then the right one; true when both succeeded.
        bool GotoBookmark(const void* in_bookmark) override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        DSI::IColumns* GetColumns() const override;

        std::uint16_t GetColumnCount() const override;

        /// SEInvalidArgumentException for a column past the last.
        bool GetDataNeeded(std::uint16_t in_column) const override;

        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override;

        ETJoin* GetAsJoin() override
        {
            return this;
        }

        bool IsJoin() const override
        {
            return true;
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// 0 the left operand, 1 the right; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        ETRelationalExpr* GetLeftOperand() const
        {
            return m_leftOperand.get();
        }

        ETRelationalExpr* GetRightOperand() const
        {
            return m_rightOperand.get();
        }

        std::uint16_t GetLeftColumnCount() const
        {
            return m_leftColumnCount;
        }

    protected:
        /// SEInvalidArgumentException for a null operand.
        ETJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right);

        /// The bookmark sizes must have been read (GetBookmarkSize) and be supported.
        void CheckBookmarksUsable(bool in_shortText);

        /// Makes the request's value NULL; answers false (nothing more to read).
        static bool RetrieveNull(ETDataRequest& io_request);

        /// A context for an operand: the caller's cursor type, no row limit.
        static Context OperandContext(const Context& in_context);

        ETRelationalExprPtr m_leftOperand;
        ETRelationalExprPtr m_rightOperand;
        bool m_bookmarkSizesCached = false;
        std::uint16_t m_leftBookmarkSize = 0xFFFF;
        std::uint16_t m_rightBookmarkSize = 0xFFFF;
        std::uint16_t m_leftColumnCount;

    private:
        ETForwardingColumns m_columns;
        std::vector<std::uint8_t> m_bookmark;
    };
}
