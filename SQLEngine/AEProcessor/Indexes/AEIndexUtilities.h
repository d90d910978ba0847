#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/Indexes/AEIndexablePredicate.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AENamedRelationalExpr;

    /// Turns the filters of one relation into predicates an index seek can use.
    class AEIndexUtilities
    {
    public:
        /// Appends to io_predicates, in this order: the equalities, IN lists, prefixes, NULL
        /// tests and completed ranges in filter order, then the ranges with only a lower
        /// bound, then those with only an upper one. Each compares a column of in_relation
        /// with something that does not depend on it. Of two inequalities on one column the
        /// first pending bound pairs with the next bound the other way; a second bound the
        /// same way while one is pending is dropped. Predicates appended before a failure
        /// stay in io_predicates. A null filter is SEInvalidArgumentException; a bad LIKE
        /// escape is InvalidEscapeChar or InvalidEscapeSequence.
        static void ExtractIndexablePredicates(
            AENamedRelationalExpr* in_relation,
            const std::vector<AEBooleanExpr*>& in_filters,
            std::vector<std::unique_ptr<AEIndexablePredicate>>& io_predicates);

        /// Whether a value of in_valueType can be looked up in an index over a column of
        /// in_columnType without the lookup disagreeing with the comparison: not over a
        /// custom type, not a non-character value against a character column, not a
        /// timestamp against a date or time, and an interval only against intervals of its
        /// family that end in its last field or a finer one.
        static bool IsSupportedConversionForIndexing(
            const Support::SqlTypeMetadata& in_valueType,
            const Support::SqlTypeMetadata& in_columnType);
    };
}
