#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"

namespace Kelvo::SQLEngine
{
    using AENullPredicateBase = AEUnaryExprT<AEBooleanExpr, AEValueList, std::unique_ptr<AEValueList>>;

    /// IS NULL over an owned value list; IS NOT NULL is a NOT over it.
    class AENullPredicate : public AENullPredicateBase
    {
    public:
        /// SEInvalidArgumentException for a null list.
        explicit AENullPredicate(std::unique_ptr<AEValueList> in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_NULL)

        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(NullPredicate)

        /// The metadata of the tested list's first value; null while the list is taken out or
        /// empty.
        const Support::SqlTypeMetadata* GetCoercedMetadata() const override;

    private:
        AENullPredicate(const AENullPredicate& in_other) = default;
    };
}
