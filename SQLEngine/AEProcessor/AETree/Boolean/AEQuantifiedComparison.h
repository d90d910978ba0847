#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/Common/SEUtilities.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;

    using AEQuantifiedComparisonBase =
        AEBinaryExprT<AEBooleanExpr, AEValueList, AERelationalExpr, std::unique_ptr<AEValueList>, AERelationalExprPtr>;

    /// A value compared with ALL or ANY rows of a subquery. When built it settles the type in
    /// which the value meets the subquery's columns (the coercion handler's comparison hook
    /// first, the engine's rules otherwise). Children: 0 the left list, 1 the subquery.
    class AEQuantifiedComparison : public AEQuantifiedComparisonBase
    {
    public:
        /// The context (not owned) outlives the construction. SEInvalidArgumentException for a
        /// null operand; InvalidAET for a subquery without columns; the comparison's type
        /// errors.
        AEQuantifiedComparison(
            DSIExtDataEngineContext* in_context,
            SEComparisonType in_comparisonType,
            SECompQuantifier in_quantifier,
            std::unique_ptr<AEValueList> in_left,
            AERelationalExprPtr in_subquery);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the coerced metadata; the handler is not asked again.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_QUANTIFIED_COMPARISON)

        /// "AEQuantifiedComparison: " and the operator.
        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(QuantifiedComparison)

        SEComparisonType GetComparisonType() const
        {
            return m_comparisonType;
        }

        SECompQuantifier GetQuantifier() const
        {
            return m_quantifier;
        }

    private:
        AEQuantifiedComparison(const AEQuantifiedComparison& in_other) = default;

        void InitializeMetadata();

        DSIExtDataEngineContext* m_context;
        SEComparisonType m_comparisonType;
        SECompQuantifier m_quantifier;
    };
}
