#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AEComparison;
    class AENamedRelationalExpr;
    class AEValueExpr;
    class AEEqualityPredicate;
    class AEInIndexablePredicate;
    class AEPrefixPredicate;
    class AERangePredicate;

    /// What an indexable predicate asks of its column. The values are bits, so that a
    /// consumer can hold a set of kinds in one mask.
    enum AEIndexablePredicateKind : std::int32_t
    {
        AE_IPK_EQUALITY = 1,
        AE_IPK_RANGE = 2,
        AE_IPK_IS_NULL = 4,
        AE_IPK_IS_NOT_NULL = 8,
        AE_IPK_IN_LIST = 16,
        AE_IPK_PREFIX = 32
    };

    /// One bound of a range: the comparison it came from, the value that bounds the column
    /// and whether the bound itself belongs to the range (>= and <=). Both nodes are borrowed.
    struct AEIndexBound
    {
        AEComparison* m_comparison = nullptr;
        AEValueExpr* m_value = nullptr;
        bool m_isInclusive = false;
    };

    /// One condition on one column of one relation in a form an index seek can use. It
    /// remembers the conditions it was made from, so that whoever seeks can drop or keep
    /// them. It borrows every tree node it points at and must not outlive the tree. Kinds 4
    /// (IS NULL) and 8 (IS NOT NULL) are this class itself; the others are subclasses.
    class AEIndexablePredicate
    {
    public:
        /// SEInvalidArgumentException for a null relation or source expression, no source
        /// expression, or a column at or past the relation's column count.
        AEIndexablePredicate(
            std::int32_t in_kind,
            std::vector<AEBooleanExpr*> in_sourceExpressions,
            AENamedRelationalExpr* in_relation,
            std::uint16_t in_column);

        /// The same with one source expression.
        AEIndexablePredicate(std::int32_t in_kind, AEBooleanExpr* in_sourceExpression, AENamedRelationalExpr* in_relation, std::uint16_t in_column);

        AEIndexablePredicate(const AEIndexablePredicate&) = delete;
        AEIndexablePredicate& operator=(const AEIndexablePredicate&) = delete;

        virtual ~AEIndexablePredicate();

        /// Whether rows found through the predicate must still be checked against the source
        /// conditions; only a prefix that does not cover the whole pattern needs it.
        virtual bool NeedsRecheck() const;

        /// The predicate in its own class; the base versions raise SEInvalidOperationException
        /// naming the operation.
        virtual AEEqualityPredicate* GetAsEqualityPredicate();
        virtual AEInIndexablePredicate* GetAsInPredicate();
        virtual AEPrefixPredicate* GetAsPrefixPredicate();
        virtual AERangePredicate* GetAsRangePredicate();

        std::int32_t GetKind() const
        {
            return m_kind;
        }

        const std::vector<AEBooleanExpr*>& GetSourceExpressions() const
        {
            return m_sourceExpressions;
        }

        std::pair<AENamedRelationalExpr*, std::uint16_t> GetRelationAndColumn() const
        {
            return {m_relation, m_column};
        }

    private:
        std::int32_t m_kind;
        std::vector<AEBooleanExpr*> m_sourceExpressions;
        AENamedRelationalExpr* m_relation;
        std::uint16_t m_column;
    };
}
