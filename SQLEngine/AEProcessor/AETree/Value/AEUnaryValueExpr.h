#pragma once

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    class AERename;

    using AEUnaryValueExprBase = AEUnaryExprT<AEValueExpr, AEValueExpr, AEValueExprPtr>;

    /// A value computed from one operand (aggregates, aliases, negation): its type, nullability
    /// and collation are the operand's, its names its own.
    class AEUnaryValueExpr : public AEUnaryValueExprBase
    {
    public:
        bool IsUnaryValueExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(UnaryValueExpr)

        AE_DECLARE_CAST(Rename)

        // Forwarded to the operand; SEInvalidOperationException naming the operation while
        // the operand is taken out.
        std::int32_t GetSearchable() const override;
        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;
        bool IsAutoUnique() const override;
        bool IsCaseSensitive() const override;
        std::int32_t IsNullable() const override;
        std::int32_t GetCollatingCoercibility() const override;
        Support::SharedPtr<DSI::ICollation> GetCollation() const override;

    protected:
        // In line: each derived class's constructor folds them into its own.

        /// SEInvalidArgumentException for a null operand.
        explicit AEUnaryValueExpr(AEValueExprPtr&& in_operand) : AEUnaryValueExprBase(std::move(in_operand))
        {
        }

        /// As above, with the column record made as in_columnRecord says.
        AEUnaryValueExpr(AEValueExprPtr&& in_operand, ColumnRecord in_columnRecord)
            : AEUnaryValueExprBase(std::move(in_operand), in_columnRecord)
        {
        }

        AEUnaryValueExpr(const AEUnaryValueExpr& in_other) = default;

    private:
        /// The operand each forwarded question goes to. (In line: the questions are asked of
        /// every result column; the refusal of a taken operand is apart.)
        const AEValueExpr& Operand(const char* in_operation) const
        {
            if (!m_operand)
            {
                RefuseTakenOperand(in_operation);
            }
            return *m_operand;
        }

        /// SEInvalidOperationException naming the operation.
        [[noreturn, gnu::noinline, gnu::cold]] static void RefuseTakenOperand(const char* in_operation);
    };
}
