#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/Common/SEUtilities.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;

    using AEValueListOwner = std::unique_ptr<AEValueList>;
    using AEComparisonBase = AEBinaryExprT<AEBooleanExpr, AEValueList, AEValueList, AEValueListOwner, AEValueListOwner>;

    /// The operator of a comparison whose operands change sides (a < b is b > a).
    SEComparisonType SwapComparisonType(SEComparisonType in_type);

    /// The operator of the negated comparison (NOT a > b is a <= b); SEInvalidArgumentException
    /// for a value that is no operator.
    SEComparisonType NegateComparisonType(SEComparisonType in_type);

    /// A comparison of two value lists with one of the six operators. Only the first value of
    /// each side is typed here; rows of several values are refused when the tree is executed.
    /// When built it settles the type in which both sides are compared (the data engine's
    /// coercion handler first, the engine's rules otherwise) and the column metadata of the
    /// comparison.
    class AEComparison : public AEComparisonBase
    {
    public:
        /// The context (not owned) outlives the construction. SEInvalidArgumentException for
        /// a null list; the type errors of the operands' pair.
        AEComparison(
            DSIExtDataEngineContext* in_context,
            SEComparisonType in_comparisonType,
            AEValueListOwner in_left,
            AEValueListOwner in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the coerced metadata; the handler is not asked again.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_COMPARISON)

        /// "AEComparison: " and the operator ("GE").
        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(Comparison)

        /// Equivalent to a comparison of equivalent operands under the same operator, or of
        /// swapped operands under the swapped operator, that compares text the same way.
        bool IsEquivalent(const AENode* in_another) const override;

        SEComparisonType GetComparisonType() const
        {
            return m_comparisonType;
        }

        /// Replaces the operator by its negation.
        void NegateComparison();

        /// Whether fixed-length text is compared as it is, never extended with blanks: the
        /// server compares the two bounds of a range test (BETWEEN) that way, though it pads
        /// a comparison written on its own. Kept by copies and by negation.
        bool ComparesTextExactly() const
        {
            return m_comparesTextExactly;
        }

        void SetComparesTextExactly()
        {
            m_comparesTextExactly = true;
        }

    private:
        AEComparison(const AEComparison& in_other) = default;

        /// The constructor's typing of the sides and the comparison (in line there: its one
        /// caller).
        [[gnu::always_inline]] inline void InitializeMetadata();

        DSIExtDataEngineContext* m_context;
        SEComparisonType m_comparisonType;
        bool m_comparesTextExactly = false;
    };
}
