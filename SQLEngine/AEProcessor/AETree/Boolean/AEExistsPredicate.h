#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    using AEExistsPredicateBase = AEUnaryExprT<AEBooleanExpr, AENode, std::unique_ptr<AENode>>;

    /// EXISTS over an owned subquery: a relational node, held through its node part.
    class AEExistsPredicate : public AEExistsPredicateBase
    {
    public:
        /// SEInvalidArgumentException for a null operand or one that is not relational.
        explicit AEExistsPredicate(std::unique_ptr<AENode> in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AENodeType GetNodeType() const override
        {
            return AE_NT_BX_EXISTS;
        }

        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(ExistsPredicate)

        /// SEInvalidArgumentException also for an operand that is not relational.
        void SetOperand(std::unique_ptr<AENode> in_operand) override;

        /// The subquery is evaluated by the predicate itself, not before it.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

    private:
        AEExistsPredicate(const AEExistsPredicate& in_other) = default;
    };
}
