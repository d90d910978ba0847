#pragma once

#include "SQLEngine/Executor/ETree/Relational/ETNestedLoopJoin.h"

namespace Kelvo::SQLEngine
{
    /// Every left row with each right row the condition holds for, or once with NULL right
    /// columns when there is none.
    class ETLeftOuterJoin : public ETNestedLoopJoin
    {
    public:
        /// SEInvalidArgumentException for a null condition.
        ETLeftOuterJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right, ETBooleanExprPtr in_condition);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_LEFT_OUTER_JOIN;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETLeftOuterJoin");
        }

        /// Right cells are NULL while the left row has no match.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t in_column) override;

        /// Positions both operands and re-evaluates whether the pair matched.
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

        void ResetFlags() override
        {
            m_moveLeft = true;
            m_isLeftMatched = false;
        }

        /// Reads an inner-operand cell (index as inner left columns, then inner right).
        bool RetrieveInner(std::uint16_t in_column, ETDataRequest& io_request);

        bool MarkInner(std::uint16_t in_column);

        bool m_moveLeft = true;
        bool m_isLeftMatched = false;
    };

    /// A left outer join over the swapped inputs that presents its columns in input order.
    class ETRightOuterJoin : public ETLeftOuterJoin
    {
    public:
        ETRightOuterJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right, ETBooleanExprPtr in_condition);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_RIGHT_OUTER_JOIN;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETRightOuterJoin");
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// SEInvalidArgumentException for a column past the last.
        bool GetDataNeeded(std::uint16_t in_column) const override;

        /// Left input cells are NULL while the right row has no match.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t in_column) override;

    private:
        /// The inner index of an input-order column.
        std::uint16_t ToInner(std::uint16_t in_column) const;

        std::uint16_t m_leftInputColumnCount;
    };
}
