#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using AEExistsPredicateBase = AEUnaryExprT<AEBooleanExpr, AERelationalExpr, AERelationalExprPtr>;

    /// EXISTS over an owned subquery.
    class AEExistsPredicate : public AEExistsPredicateBase
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit AEExistsPredicate(AERelationalExprPtr in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_EXISTS)

        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(ExistsPredicate)

        /// The subquery is evaluated by the predicate itself, not before it.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

    private:
        AEExistsPredicate(const AEExistsPredicate& in_other) = default;
    };
}
