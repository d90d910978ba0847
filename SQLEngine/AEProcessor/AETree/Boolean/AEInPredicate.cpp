/*
 * Settles, while an IN predicate is being built, the one type in which the left value and all
 * right values are compared. The constructor passes both operands to the base and runs
 * InitializeMetadata, which gathers a type and a column for each right value, from list elements
 * or subquery columns alike. The coercion handler is asked for the type first; without an answer
 * ComputeStandardType folds the right values into one type and pairs that with the left. The
 * gathered entries are borrowed pointers, so the operands must stay alive while they are read.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"

#include <algorithm>

#include <sql.h>

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* IN_UNIT = "AEInPredicate";

        // The two types whose precision is capped at AE_MAX_EXACT_PRECISION and whose scale may
        // not exceed their precision.
        bool IsExactType(std::int16_t in_type)
        {
            return (SQL_NUMERIC == in_type) || (SQL_DECIMAL == in_type);
        }

        // Guards the folds below: several of them seed from front(), which is undefined on an
        // empty vector.
        void RequireValues(std::size_t in_count)
        {
            if (0 == in_count)
            {
                PS_THROW_INVALID_ARG(IN_UNIT);
            }
        }
    }

    AEInPredicate::AEInPredicate(DSIExtDataEngineContext* in_context, std::unique_ptr<AEValueList> in_left, std::unique_ptr<AENode> in_right)
        : AEInPredicateBase(std::move(in_left), std::move(in_right)), m_context(in_context)
    {
        // Runs in the body because it reads m_left, m_right and m_context, which the initializer
        // list has set by then.
        InitializeMetadata();
    }

    void AEInPredicate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitInPredicate(this);
    }

    AENode* AEInPredicate::Clone() const
    {
        return new AEInPredicate(*this);
    }

    Support::kelvo_wstring AEInPredicate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    std::vector<AEInPredicate::RightValue> AEInPredicate::GetRelationValues(const AEQueryOperation& in_relation)
    {
        const std::uint16_t count = in_relation.GetColumnCount();
        // A subquery without columns is reported as an invalid tree, while an empty value list
        // ends in the invalid argument error of RequireValues.
        if (0 == count)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(IN_UNIT, __LINE__)));
        }
        std::vector<RightValue> values;
        values.reserve(count);
        for (std::uint16_t index = 0; index < count; ++index)
        {
            const DSI::IColumn& column = *in_relation.GetColumn(index);
            // Both pointers are borrowed from the relation's column, so the entries are good only
            // as long as the relation is.
            values.push_back({column.GetMetadata(), &column});
        }
        return values;
    }

    std::vector<AEInPredicate::RightValue> AEInPredicate::GetRightOperandMetadata(AELiteralTypeRecords& io_literalRecords) const
    {
        // Anything that is not a value list is taken for a relational expression here;
        // InitializeMetadata has ruled out other node kinds before it calls.
        if (AE_NT_VALUELIST != m_right->GetNodeType())
        {
            // A subquery's values are its result columns.
            return GetRelationValues(*m_right->GetAsRelationalExpr());
        }
        const AEValueList& list = *m_right->GetAsValueList();
        std::vector<RightValue> values;
        values.reserve(list.GetSize());
        for (std::size_t index = 0; index < list.GetSize(); ++index)
        {
            const AEValueExpr& value = *list.GetElement(index);
            // A literal's record is only read here: literals of one shape share one.
            const Support::SqlTypeMetadata* metadata = (AE_NT_VX_LITERAL == value.GetNodeType())
                                                           ? &io_literalRecords.Of(*value.GetAsLiteral())
                                                           : value.GetMetadata();
            values.push_back({metadata, &value});
        }
        return values;
    }

    // Folds the right values from left to right into their dominant type. The column metadata
    // handed out is a copy of that of the last value that changed the running type, or of the
    // first value if none did: when the type changes at the second value and stays so through the
    // fourth, the second one's column is copied.
    std::int16_t AEInPredicate::ComputeRightOprResultType(
        const std::vector<RightValue>& in_values,
        std::unique_ptr<DSI::DSIColumnMetadata>& out_colMetadata,
        bool& out_isUnsigned)
    {
        RequireValues(in_values.size());
        std::int16_t type = in_values.front().m_metadata->GetSqlType();
        bool isUnsigned = in_values.front().m_metadata->IsUnsigned();
        const DSI::IColumn* raisedBy = in_values.front().m_column;
        for (std::size_t index = 1; index < in_values.size(); ++index)
        {
            const RightValue& value = in_values[index];
            const std::int16_t combined = AEUtils::GetDominantSqlType(type, value.m_metadata->GetSqlType());
            if (combined != type)
            {
                raisedBy = value.m_column;
                type = combined;
            }
            // The result is unsigned only if every value is: one signed value among unsigned ones
            // makes the whole right side signed.
            isUnsigned = isUnsigned && value.m_metadata->IsUnsigned();
        }
        out_colMetadata = raisedBy->GetColumnMetadata()->Clone();
        out_isUnsigned = isUnsigned;
        return type;
    }

    std::int16_t AEInPredicate::ComputeCoercedPrecision(
        const std::vector<RightValue>& in_values,
        const Support::SqlTypeMetadata& in_left,
        std::int16_t in_type)
    {
        RequireValues(in_values.size());
        // The seed is not capped yet, but the loop folds the first value in again, so an exact
        // type is capped from its first round on.
        std::int16_t precision = AEMetadataUtils::GetComparedPrecision(*in_values.front().m_metadata, in_type);
        // Takes the larger precision and, for an exact type, cuts it to the maximum at once.
        // Compared precisions of 10, 12 and 8 give 12.
        const auto fold = [&](std::int16_t in_next) {
            precision = std::max(precision, in_next);
            if (IsExactType(in_type))
            {
                precision = std::min(precision, AE_MAX_EXACT_PRECISION);
            }
        };
        for (const RightValue& value : in_values)
        {
            fold(AEMetadataUtils::GetComparedPrecision(*value.m_metadata, in_type));
        }
        fold(AEMetadataUtils::GetComparedPrecision(in_left, in_type));
        return precision;
    }

    std::int16_t AEInPredicate::ComputeCoercedScale(
        const std::vector<RightValue>& in_values,
        const Support::SqlTypeMetadata& in_left,
        std::int16_t in_type,
        std::int16_t in_precision)
    {
        // The widest scale of both sides wins, but an exact type's scale is held to the precision
        // computed before: scales 2 and 6 under precision 4 give 4, not 6.
        RequireValues(in_values.size());
        std::int16_t scale = in_values.front().m_metadata->GetScale();
        for (const RightValue& value : in_values)
        {
            scale = std::max(scale, value.m_metadata->GetScale());
        }
        scale = std::max(scale, in_left.GetScale());
        return IsExactType(in_type) ? std::min(scale, in_precision) : scale;
    }

    std::int64_t AEInPredicate::ComputeCoercedLength(const std::vector<RightValue>& in_values, const Support::SqlTypeMetadata& in_left)
    {
        // Without this check an empty right side would quietly yield the left length alone; the
        // interval precision below is guarded in the same way.
        RequireValues(in_values.size());
        std::int64_t length = in_left.GetLength();
        for (const RightValue& value : in_values)
        {
            length = std::max(length, value.m_metadata->GetLength());
        }
        return length;
    }

    std::int32_t AEInPredicate::ComputeCoercedIntervalPrecision(
        const std::vector<RightValue>& in_values,
        const Support::SqlTypeMetadata& in_left)
    {
        RequireValues(in_values.size());
        std::int32_t precision = in_left.GetIntervalPrecision();
        for (const RightValue& value : in_values)
        {
            precision = std::max(precision, value.m_metadata->GetIntervalPrecision());
        }
        return precision;
    }

    // Reduces the right side to one type and signedness first, so that the validation and the
    // lookup table deal with a single pair instead of one pair per value. The attributes are then
    // taken from all values again, since the dominant type alone does not tell the widest
    // precision, scale or length.
    std::unique_ptr<Support::SqlTypeMetadata> AEInPredicate::ComputeStandardType(
        const Support::SqlTypeMetadata& in_left,
        const std::vector<RightValue>& in_values,
        std::unique_ptr<DSI::DSIColumnMetadata>& out_rightColMetadata)
    {
        bool rightUnsigned = false;
        const std::int16_t rightType = ComputeRightOprResultType(in_values, out_rightColMetadata, rightUnsigned);
        AESemantics::ValidatePredicateOperands(in_left.GetSqlType(), rightType, AE_PREDICATE_COMPARISON);
        const std::int16_t code =
            AESqlTypesLookupTable::GetEntry(AE_LTC_COMPARISON, in_left.GetSqlType(), in_left.IsUnsigned(), rightType, rightUnsigned);
        std::unique_ptr<Support::SqlTypeMetadata> type =
            AEMetadataUtils::MakeMetadata(code, AEUtils::IsCommonTypeUnsigned(code, in_left.IsUnsigned(), rightUnsigned));
        // A standard approximate type keeps the attributes MakeMetadata gave it; a type with a
        // custom flag has them computed even if it is approximate.
        if ((0 != type->GetCustomTypeFlag()) || !type->IsApproximateNumericType())
        {
            const std::int16_t precision = ComputeCoercedPrecision(in_values, in_left, code);
            type->SetPrecision(precision);
            // Needs the final precision, which bounds the scale of an exact type.
            type->SetScale(ComputeCoercedScale(in_values, in_left, code, precision));
            if (type->IsCharacterOrBinaryType())
            {
                type->SetLength(ComputeCoercedLength(in_values, in_left));
            }
            else if (type->IsIntervalType())
            {
                type->SetIntervalPrecision(ComputeCoercedIntervalPrecision(in_values, in_left));
            }
        }
        return type;
    }

    void AEInPredicate::InitializeMetadata()
    {
        KELVO_ASSERT(m_context);
        ICoercionHandler* handler = m_context->GetCustomBehaviorProvider()->GetCoercionHandler();
        KELVO_ASSERT(handler);
        // Only the first value of the left list takes part in the typing.
        const AEValueExpr& leftValue = *m_left->GetElement(0);
        const Support::SqlTypeMetadata& left = *leftValue.GetMetadata();

        // Must come before the right values are gathered, as that step casts every node other than
        // a value list to a relational expression.
        const AENodeType rightKind = m_right->GetNodeType();
        if ((AE_NT_VALUELIST != rightKind) && (AE_NT_RX_SUBQUERY != rightKind))
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, __LINE__)));
        }
        // Declared ahead of the values and kept to the end of the method, because entries for
        // literals point at records obtained through it.
        AELiteralTypeRecords literalRecords;
        const std::vector<RightValue> values = GetRightOperandMetadata(literalRecords);
        // Stops an empty right side before the handler is given a zero count and before front() is
        // read below.
        RequireValues(values.size());

        std::vector<const Support::SqlTypeMetadata*> rightMetadata;
        rightMetadata.reserve(values.size());
        for (const RightValue& value : values)
        {
            rightMetadata.push_back(value.m_metadata);
        }

        std::unique_ptr<DSI::DSIColumnMetadata> rightColMetadata;
        // A type from the handler is final: the engine's operand validation and its type lookup
        // are then skipped.
        std::unique_ptr<Support::SqlTypeMetadata> type = handler->CoerceInType(&left, rightMetadata.data(), rightMetadata.size());
        if (type)
        {
            // No fold has run on this path to single out a value, so the first one stands for the
            // right side.
            rightColMetadata = values.front().m_column->GetColumnMetadata()->Clone();
        }
        else
        {
            type = ComputeStandardType(left, values, rightColMetadata);
        }

        auto colMetadata = std::make_unique<DSI::DSIColumnMetadata>();
        AEMetadataUtils::CoerceColumnMetadata(
            AE_COMPARISON_OPERATION,
            type->GetSqlType(),
            !type->IsUnsigned(),
            *leftValue.GetColumnMetadata(),
            *rightColMetadata,
            *colMetadata);
        // Comes after the engine's own coercion has filled the column metadata, so the handler
        // works on the finished result and has the last word.
        handler->CoerceInColumnMetadata(leftValue.GetColumnMetadata(), rightColMetadata.get(), colMetadata.get());
        // Ownership moves to the node only now, since the column coercion above still reads the
        // type.
        SetCoercedMetadata(std::move(type));
        SetCoercedColumnMetadata(std::move(colMetadata));
    }
}
