#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// A search condition used as a value, typed BIT. It owns the condition.
    class AEBooleanValueExpr : public AEValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null condition.
        explicit AEBooleanValueExpr(AEBooleanExprPtr in_operand);

        ~AEBooleanValueExpr() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_BOOLEAN_VALUE)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override
        {
            return 1;
        }

        /// SEInvalidOperationException ("GetChild") while the condition is taken out;
        /// SEInvalidArgumentException for an index other than 0.
        const AENode* GetChild(std::uint32_t in_index) const override;

        AENode* GetChild(std::uint32_t in_index) override;

        /// AEInvalidAetException without a condition or a type; then validates the condition.
        void Validate() override;

        AE_OVERRIDE_CAST(BooleanValueExpr)

        AEBooleanExpr* GetOperand() const
        {
            return m_operand.get();
        }

        /// Installs the condition, freeing the one held before; SEInvalidArgumentException
        /// for null.
        void SetOperand(AEBooleanExprPtr in_operand);

        /// Hands the condition to the caller; SEInvalidOperationException when there is none.
        AEBooleanExprPtr TakeOperand();

    private:
        AEBooleanValueExpr(const AEBooleanValueExpr& in_other);

        AEBooleanExprPtr m_operand;
    };
}
