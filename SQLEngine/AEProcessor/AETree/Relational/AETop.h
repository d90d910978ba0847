#pragma once

#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// TOP / LIMIT over the operand: a number (or with PERCENT a percentage) of rows, after
    /// skipping some (OFFSET). The two expressions are the node's but not its children.
    class AETop : public AEUnaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand, skip or row count.
        AETop(AERelationalExprPtr in_operand, AEValueExprPtr in_skip, AEValueExprPtr in_rowCount);

        /// Without a skip.
        AETop(AERelationalExprPtr in_operand, AEValueExprPtr in_rowCount, bool in_isPercent);

        /// Leaves no expression pointing back at the node.
        ~AETop() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_TOP)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Top)

        AEValueExpr* GetSkipExpr() const
        {
            return m_skip.Get();
        }

        AEValueExpr* GetRowCountExpr() const
        {
            return m_rowCount.Get();
        }

        /// Puts in_value in place of the row count and returns the old one, which stays alive
        /// while the caller holds it. SEInvalidArgumentException for null; the node is then
        /// unchanged.
        AEValueExprPtr ReplaceTopValueExpr(AEValueExprPtr in_value);

        /// The same on the skip value (a TOP without a skip gets one).
        AEValueExprPtr ReplaceSkipValueExpr(AEValueExprPtr in_value);

        bool IsPercent() const
        {
            return m_isPercent;
        }

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

    private:
        AETop(const AETop& in_other);

        AEValueExprPtr m_skip;
        AEValueExprPtr m_rowCount;
        bool m_isPercent;
    };

    /// Takes the expression and makes in_parent its parent; SEInvalidArgumentException for
    /// null. Shared by the TOP nodes.
    AEValueExprPtr AEAttachTopExpr(AEValueExprPtr in_expr, AENode* in_parent);

    /// Clears the parent of an expression whose parent is in_parent (the expression may
    /// outlive the node through other references).
    void AEDetachTopExpr(const AEValueExprPtr& in_expr, const AENode* in_parent);
}
