#pragma once

#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class ETPushDownFilter;

    /// Helpers of the materializers.
    class ETMaterializerUtils
    {
    public:
        /// Whether a value of one type can stand for the other without a conversion node:
        /// the same SQL type and custom-type marker; for a custom type every attribute; for
        /// character types the encoding and, with in_compareLengths, the length; for binary
        /// types the length only with in_compareLengths; for the other types precision,
        /// scale, signedness and interval precisions.
        static bool IsMetadataEqual(
            const Support::SqlTypeMetadata* in_left,
            const Support::SqlTypeMetadata* in_right,
            bool in_compareLengths = false);

        /// Appends one new filter per conjunct of the condition: AND nodes are split, the
        /// left operand's conjuncts before the right's. A null condition is an assertion
        /// failure.
        static void SplitFilterForPushDown(
            AEBooleanExpr* in_filter,
            std::vector<std::unique_ptr<ETPushDownFilter>>& io_filters);
    };
}
