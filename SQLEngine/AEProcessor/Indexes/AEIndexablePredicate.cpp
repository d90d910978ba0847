/*
 * Holds the checks and default answers that the predicate classes share. Both constructors end in
 * the same member initializers, where the helpers test the source conditions first and then the
 * relation and column, so a predicate that exists has passed both. The conversion methods throw
 * here, and a subclass overrides the one that fits it.
 */
#include "SQLEngine/AEProcessor/Indexes/AEIndexablePredicate.h"

#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* PREDICATE_UNIT = "AEIndexablePredicate";

        std::vector<AEBooleanExpr*> CheckedSources(std::vector<AEBooleanExpr*> in_sources)
        {
            if (in_sources.empty())
            {
                PS_THROW_INVALID_ARG(PREDICATE_UNIT);
            }
            // One null entry refuses the whole list, so readers of the source expressions need no
            // null test of their own.
            for (const AEBooleanExpr* source : in_sources)
            {
                if (nullptr == source)
                {
                    PS_THROW_INVALID_ARG(PREDICATE_UNIT);
                }
            }
            return in_sources;
        }

        AENamedRelationalExpr* CheckedRelation(AENamedRelationalExpr* in_relation, std::uint16_t in_column)
        {
            // The null test must come first because the column count is read through the pointer.
            // Columns count from zero: a relation with 3 columns accepts 0 to 2 and refuses 3.
            if ((nullptr == in_relation) || (in_column >= in_relation->GetColumnCount()))
            {
                PS_THROW_INVALID_ARG(PREDICATE_UNIT);
            }
            return in_relation;
        }
    }

    AEIndexablePredicate::AEIndexablePredicate(
        std::int32_t in_kind,
        std::vector<AEBooleanExpr*> in_sourceExpressions,
        AENamedRelationalExpr* in_relation,
        std::uint16_t in_column)
        : m_kind(in_kind),
          m_sourceExpressions(CheckedSources(std::move(in_sourceExpressions))),
          m_relation(CheckedRelation(in_relation, in_column)),
          m_column(in_column)
    {
    }

    // The single pointer becomes a list of one, so a null is caught by the same check as in a
    // longer list.
    AEIndexablePredicate::AEIndexablePredicate(
        std::int32_t in_kind,
        AEBooleanExpr* in_sourceExpression,
        AENamedRelationalExpr* in_relation,
        std::uint16_t in_column)
        : AEIndexablePredicate(in_kind, std::vector<AEBooleanExpr*>{in_sourceExpression}, in_relation, in_column)
    {
    }

    // The tree nodes are borrowed, so nothing is deleted through the stored pointers.
    AEIndexablePredicate::~AEIndexablePredicate() = default;

    bool AEIndexablePredicate::NeedsRecheck() const
    {
        return false;
    }

    // A plain IS NULL or IS NOT NULL predicate throws from all four conversions, so callers should
    // look at GetKind first.
    AEEqualityPredicate* AEIndexablePredicate::GetAsEqualityPredicate()
    {
        PS_THROW_INVALID_OPR("GetAsEqualityPredicate", PREDICATE_UNIT);
    }

    AEInIndexablePredicate* AEIndexablePredicate::GetAsInPredicate()
    {
        PS_THROW_INVALID_OPR("GetAsInPredicate", PREDICATE_UNIT);
    }

    AEPrefixPredicate* AEIndexablePredicate::GetAsPrefixPredicate()
    {
        PS_THROW_INVALID_OPR("GetAsPrefixPredicate", PREDICATE_UNIT);
    }

    AERangePredicate* AEIndexablePredicate::GetAsRangePredicate()
    {
        PS_THROW_INVALID_OPR("GetAsRangePredicate", PREDICATE_UNIT);
    }
}
