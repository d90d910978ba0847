#pragma once

#include <cstdint>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    enum AEJoinType : std::int32_t
    {
        AE_INNER_JOIN = 0,
        AE_LEFT_OUTER_JOIN = 1,
        AE_RIGHT_OUTER_JOIN = 2,
        AE_FULL_OUTER_JOIN = 3
    };

    /// "AE_INNER_JOIN" ...; SEInvalidArgumentException for another value.
    Support::kelvo_wstring GetJoinTypeLogString(AEJoinType in_type);

    /// A join with an ON condition. Children: 0 left, 1 right, 2 the condition. The result
    /// columns are the left operand's followed by the right operand's.
    class AEJoin : public AEBinaryRelationalExpr
    {
    public:
        /// Without condition until SetJoinCond; SEInvalidArgumentException for a null operand
        /// or a type above 3.
        AEJoin(AEJoinType in_joinType, AERelationalExprPtr in_left, AERelationalExprPtr in_right);

        /// SEInvalidArgumentException also for a null condition.
        AEJoin(AEJoinType in_joinType, AERelationalExprPtr in_left, AERelationalExprPtr in_right, AEBooleanExprPtr in_condition);

        /// Leaves the condition, then the right operand, then the left one.
        ~AEJoin() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// The join must have its condition (assertion).
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_JOIN)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override
        {
            return 3;
        }

        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        /// AEInvalidAetException without both operands and the condition.
        void Validate() override;

        AE_OVERRIDE_CAST(Join)

        AEJoinType GetJoinType() const
        {
            return m_joinType;
        }

        AEBooleanExpr* GetJoinCond() const
        {
            return m_joinCond.get();
        }

        /// SEInvalidArgumentException for null; SEInvalidOperationException ("SetJoinCond")
        /// while one is held (nothing changes).
        void SetJoinCond(AEBooleanExprPtr in_condition);

        /// SEInvalidOperationException ("TakeJoinCond") when none is held.
        AEBooleanExprPtr TakeJoinCond();

        /// The sum of the operands' counts; MaxColumnsInSelectExceeded past 65535.
        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        bool FindQColumn(
            const AEQColumnName& in_name,
            bool in_plainCaseSensitive,
            bool in_quotedCaseSensitive,
            AEColumnInfo& io_columnInfo) const override;
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// The operand read again for every row of the other: the left one of a right outer
        /// join, the right one otherwise.
        void MarkRescannedOperands() override;

    private:
        AEJoin(const AEJoin& in_other);

        AEJoinType m_joinType;
        AEBooleanExprPtr m_joinCond;
    };
}
