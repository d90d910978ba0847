#pragma once

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"

namespace Kelvo::SQLEngine
{
    class AELiteralTypeRecords;
    class AEQueryOperation;
    class DSIExtDataEngineContext;

    using AEInPredicateBase = AEBinaryExprT<AEBooleanExpr, AEValueList, AENode, std::unique_ptr<AEValueList>, std::unique_ptr<AENode>>;

    /// value IN (list) and value IN (subquery); NOT IN is a NOT over it. When built it settles
    /// one type in which the left value is compared with every right value, and the column
    /// metadata that goes with it. Children: 0 the left list, 1 the right operand.
    class AEInPredicate : public AEInPredicateBase
    {
    public:
        /// The context (not owned) outlives the construction. SEInvalidArgumentException for
        /// a null operand or an empty right side; AEInvalidAetException for a right operand
        /// that is neither a value list nor a subquery; the type errors of the operands.
        AEInPredicate(DSIExtDataEngineContext* in_context, std::unique_ptr<AEValueList> in_left, std::unique_ptr<AENode> in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the coerced metadata; the handler is not asked again.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_IN)

        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(InPredicate)

        /// The metadata of one right value and the value itself, whose column metadata is
        /// asked only of the value that settles the type (not owned): a literal makes its
        /// column record only when asked.
        struct RightValue
        {
            const Support::SqlTypeMetadata* m_metadata;
            const DSI::IColumn* m_column;
        };

        /// The values a relation gives: its result columns in order; AEInvalidAetException
        /// for a relation without columns.
        static std::vector<RightValue> GetRelationValues(const AEQueryOperation& in_relation);

        /// The engine's own type for comparing in_left with every right value (the binary
        /// and type-pair refusals of comparisons), with the column metadata of the right
        /// value that settled the type.
        static std::unique_ptr<Support::SqlTypeMetadata> ComputeStandardType(
            const Support::SqlTypeMetadata& in_left,
            const std::vector<RightValue>& in_values,
            std::unique_ptr<DSI::DSIColumnMetadata>& out_rightColMetadata);

    private:
        AEInPredicate(const AEInPredicate& in_other) = default;

        void InitializeMetadata();

        /// The right values in order: the list's values or the subquery's columns.
        /// The records of literals without their own come from io_literalRecords.
        std::vector<RightValue> GetRightOperandMetadata(AELiteralTypeRecords& io_literalRecords) const;

        /// The combined type of the right values, with the column metadata of the value that
        /// last raised it and whether every value is unsigned.
        static std::int16_t ComputeRightOprResultType(
            const std::vector<RightValue>& in_values,
            std::unique_ptr<DSI::DSIColumnMetadata>& out_colMetadata,
            bool& out_isUnsigned);

        static std::int16_t ComputeCoercedPrecision(
            const std::vector<RightValue>& in_values,
            const Support::SqlTypeMetadata& in_left,
            std::int16_t in_type);

        static std::int16_t ComputeCoercedScale(
            const std::vector<RightValue>& in_values,
            const Support::SqlTypeMetadata& in_left,
            std::int16_t in_type,
            std::int16_t in_precision);

        static std::int64_t ComputeCoercedLength(const std::vector<RightValue>& in_values, const Support::SqlTypeMetadata& in_left);

        static std::int32_t ComputeCoercedIntervalPrecision(
            const std::vector<RightValue>& in_values,
            const Support::SqlTypeMetadata& in_left);

        DSIExtDataEngineContext* m_context;
    };
}
