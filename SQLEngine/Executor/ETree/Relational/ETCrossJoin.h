#pragma once

#include "SQLEngine/Executor/ETree/Relational/ETNestedLoopJoin.h"

namespace Kelvo::SQLEngine
{
    /// Every left row paired with every right row.
    class ETCrossJoin : public ETNestedLoopJoin
    {
    public:
        ETCrossJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right);

        /// Asserts "in_visitor".
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CROSS_JOIN;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCrossJoin");
        }

        /// L times R when both counts are known; 0 when either is 0; unknown when the product
        /// passes the 64-bit range.
        bool GetRowCount(std::uint64_t& out_count) override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t in_column) override;

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

        void ResetFlags() override
        {
            m_moveLeft = true;
        }

        /// The operand and its column of a join column.
        ETRelationalExpr& OperandOf(std::uint16_t in_column, std::uint16_t& out_column) const;

        bool m_moveLeft = true;
    };

    /// The pairs of a cross join for which the condition is TRUE.
    class ETInnerJoin : public ETCrossJoin
    {
    public:
        /// SEInvalidArgumentException for a null condition.
        ETInnerJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right, ETBooleanExprPtr in_condition);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_INNER_JOIN;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETInnerJoin");
        }

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }
    };
}
