#pragma once

#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETNestedLoopJoin.h"

namespace Kelvo::SQLEngine
{
    /// A left outer join followed by the right rows that matched no left row, with NULL left
    /// columns. One flag per right row remembers which matched.
    class ETFullOuterJoin : public ETNestedLoopJoin
    {
    public:
        /// The most flags reserved up front: the right operand's row count comes from the
        /// server and is only a hint; the flags grow as right rows arrive.
        static constexpr std::uint64_t MAX_PRESIZED_FLAGS = std::uint64_t(1) << 20;

        /// The flags reserved when the right operand cannot tell its row count.
        static constexpr std::uint64_t UNKNOWN_COUNT_FLAGS = 1000;

        /// SEInvalidArgumentException for a null condition.
        ETFullOuterJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right, ETBooleanExprPtr in_condition);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_FULL_OUTER_JOIN;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETFullOuterJoin");
        }

        /// Opens condition, left and right, then sizes the flags from the right row count.
        void Open(const Context& in_context) override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t in_column) override;

        bool GotoBookmark(const void* in_bookmark) override;

        /// The flags held now (for callers that watch memory).
        std::size_t GetMatchedFlagCount() const
        {
            return m_matched.size();
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

        void ResetFlags() override;

    private:
        /// Whether right cells are NULL now (true) or left cells (false).
        bool IsCellNull(std::uint16_t in_column) const;

        void GrowFlags();

        // 64 bits: a right operand may hold more rows than a 32-bit index counts.
        std::int64_t m_rightRowIndex = -1;
        std::vector<std::uint8_t> m_matched;
        bool m_isLeftMatched = false;
        bool m_moveLeft = true;
        bool m_isLeftExhausted = false;
    };
}
