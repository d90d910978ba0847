/*
 * Derives the result type of the four arithmetic operators, and of character concatenation, from
 * the types of two operands. A node calls InitializeMetadata with its operator's lookup code; this
 * first retypes number literals to suit the other operand, then settles NULL operands, then asks
 * the coercion handler, and falls back to the lookup table and its precision, scale and length
 * rules. The column metadata is completed last, again with the handler having the final say.
 * RefreshMetadata repeats this when the table's type no longer matches the stored one.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"

#include <algorithm>
#include <limits>

#include <sql.h>
#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr const char* BINARY_VALUE_UNIT = "AEBinaryValueExpr";

        /// A concatenation this long or longer is a long character type.
        constexpr std::uint64_t LONG_CONCATENATION = 4097;

        bool IsLiteral(const AEValueExpr& in_expr)
        {
            return AE_NT_VX_LITERAL == in_expr.GetNodeType();
        }

        /// Integer, exact or approximate numeric.
        bool IsNumber(const SqlTypeMetadata& in_metadata)
        {
            return in_metadata.IsIntegerType() || in_metadata.IsExactNumericType() || in_metadata.IsApproximateNumericType();
        }

        // Bits count as numbers when an interval is multiplied or divided, but not when literals
        // are retyped, which uses IsNumber.
        bool IsNumberOrBit(const SqlTypeMetadata& in_metadata)
        {
            return IsNumber(in_metadata) || (SQL_BIT == in_metadata.GetSqlType());
        }

        bool IsTimeOrTimestamp(const SqlTypeMetadata& in_metadata)
        {
            const std::int16_t type = in_metadata.GetSqlType();
            return (SQL_TYPE_TIME == type) || (SQL_TIME == type) || (SQL_TYPE_TIMESTAMP == type) || (SQL_TIMESTAMP == type);
        }

        // A null answer means the handler has no opinion and the built-in rules apply.
        std::unique_ptr<SqlTypeMetadata> AskType(
            ICoercionHandler& in_handler,
            std::int32_t in_lookupCode,
            const SqlTypeMetadata* in_left,
            const SqlTypeMetadata* in_right)
        {
            switch (in_lookupCode)
            {
                case AE_LTC_ADD:
                    return in_handler.CoerceAddType(in_left, in_right);
                case AE_LTC_SUBTRACT:
                    return in_handler.CoerceSubtractType(in_left, in_right);
                case AE_LTC_DIVIDE:
                    return in_handler.CoerceDivideType(in_left, in_right);
                case AE_LTC_MULTIPLY:
                    return in_handler.CoerceMultiplyType(in_left, in_right);
                default:
                    PS_THROW_INVALID_ARG(BINARY_VALUE_UNIT);
            }
        }

        void AskColumnMetadata(
            ICoercionHandler& in_handler,
            std::int32_t in_lookupCode,
            const DSI::DSIColumnMetadata* in_left,
            const DSI::DSIColumnMetadata* in_right,
            DSI::DSIColumnMetadata* io_result)
        {
            switch (in_lookupCode)
            {
                case AE_LTC_ADD:
                    in_handler.CoerceAddColumnMetadata(in_left, in_right, io_result);
                    break;
                case AE_LTC_SUBTRACT:
                    in_handler.CoerceSubtractColumnMetadata(in_left, in_right, io_result);
                    break;
                case AE_LTC_DIVIDE:
                    in_handler.CoerceDivideColumnMetadata(in_left, in_right, io_result);
                    break;
                default:
                    // Multiplication is what remains: InitializeMetadata, the only caller, has
                    // already refused codes outside the four operators.
                    in_handler.CoerceMultiplyColumnMetadata(in_left, in_right, io_result);
                    break;
            }
        }

        /// The precision of a non-exact result: a time or timestamp operand's, raised to an
        /// interval operand's larger one.
        std::int16_t TemporalPrecision(const SqlTypeMetadata& in_left, const SqlTypeMetadata& in_right)
        {
            const SqlTypeMetadata* temporal = nullptr;
            const SqlTypeMetadata* other = nullptr;
            // The left operand is preferred when both are times or timestamps; the right one's
            // precision is then ignored, since only an interval can raise the result.
            if (IsTimeOrTimestamp(in_left))
            {
                temporal = &in_left;
                other = &in_right;
            }
            else if (IsTimeOrTimestamp(in_right))
            {
                temporal = &in_right;
                other = &in_left;
            }
            if (nullptr == temporal)
            {
                // Dates, characters and plain numbers have no fraction of a second to carry over.
                return 0;
            }
            std::int16_t precision = temporal->GetPrecision();
            if (other->IsIntervalType())
            {
                // TIMESTAMP(3) with an interval of precision 6 gives 6, while TIMESTAMP(6) with an
                // interval of precision 3 stays at 6.
                precision = std::max(precision, other->GetPrecision());
            }
            return precision;
        }

        /// The display sizes added; all ones when the sum does not fit 64 bits.
        std::uint64_t ConcatenatedLength(const SqlTypeMetadata& in_left, const SqlTypeMetadata& in_right)
        {
            const auto size = [](const SqlTypeMetadata& in_metadata) {
                // A negative display size counts as 0, since cast to unsigned it would become a
                // huge length.
                return static_cast<std::uint64_t>(std::max<std::int64_t>(in_metadata.GetDisplaySize(), 0));
            };
            const std::uint64_t left = size(in_left);
            const std::uint64_t right = size(in_right);
            // Tested by subtraction, because the addition itself would wrap round to a small
            // number. The all-ones result is above LONG_CONCATENATION, so such a concatenation
            // becomes a long type.
            if (left > std::numeric_limits<std::uint64_t>::max() - right)
            {
                return std::numeric_limits<std::uint64_t>::max();
            }
            return left + right;
        }

        // Narrow and wide types keep their width; a type that is already long comes back
        // unchanged.
        std::int16_t LongForm(std::int16_t in_type)
        {
            switch (in_type)
            {
                case SQL_CHAR:
                case SQL_VARCHAR:
                    return SQL_LONGVARCHAR;
                case SQL_WCHAR:
                case SQL_WVARCHAR:
                    return SQL_WLONGVARCHAR;
                default:
                    return in_type;
            }
        }
    }

    AEBinaryValueExpr::AEBinaryValueExpr(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right)
        : AEBinaryValueExprBase(std::move(in_left), std::move(in_right)), m_coercionHandler(in_coercionHandler)
    {
        KELVO_ASSERT(in_coercionHandler);
        // Reads the members, because the constructor's arguments have been moved from. One
        // parameter in either operand marks the whole node.
        SetContainsParameter(m_left->ContainsParameter() || m_right->ContainsParameter());
    }

    // Changes at most one operand, and only when both are numbers of different types. It alters
    // the literal node itself, so a later call sees the new type and usually finds nothing left to
    // do.
    void AEBinaryValueExpr::RetypeLiterals(std::int32_t in_lookupCode)
    {
        const SqlTypeMetadata& left = *m_left->GetMetadata();
        const SqlTypeMetadata& right = *m_right->GetMetadata();
        // A literal with an exponent is a DOUBLE and stays one: it makes the other operand's
        // arithmetic approximate, as the server computes it.
        const bool leftLiteral = IsLiteral(*m_left) && !left.IsApproximateNumericType();
        const bool rightLiteral = IsLiteral(*m_right) && !right.IsApproximateNumericType();
        if (!leftLiteral && !rightLiteral)
        {
            return;
        }
        if ((left.GetSqlType() == right.GetSqlType()) || !IsNumber(left) || !IsNumber(right))
        {
            return;
        }
        const std::int16_t result = AESqlTypesLookupTable::GetEntry(in_lookupCode, left, right);
        // Of two literals, an exact one keeps its digits and the other takes its type.
        const bool keepLeft = rightLiteral && left.IsExactNumericType() && !right.IsExactNumericType();
        if (leftLiteral && !keepLeft)
        {
            // An exact operand imposes its own type: in 2 * price with a DECIMAL price, the 2
            // becomes a DECIMAL. Otherwise the literal takes the type the table gives for the
            // operation.
            const std::int16_t target = right.IsExactNumericType() ? right.GetSqlType() : result;
            m_left->GetAsLiteral()->UpdateSqlType(target);
            return;
        }
        // Reached when the right operand is the literal, or when both are and the left is the
        // exact one. In 1.5 + 2 the 1.5 stays and the 2 becomes exact; in 2 + 1.5 the branch above
        // has changed the 2 instead.
        const std::int16_t target = left.IsExactNumericType() ? left.GetSqlType() : result;
        m_right->GetAsLiteral()->UpdateSqlType(target);
    }

    void AEBinaryValueExpr::InitializeMetadata(std::int32_t in_lookupCode)
    {
        // The four operator codes are treated as one continuous range from add to multiply.
        if ((in_lookupCode < AE_LTC_ADD) || (in_lookupCode > AE_LTC_MULTIPLY))
        {
            PS_THROW_INVALID_ARG(BINARY_VALUE_UNIT);
        }
        // Must come before the metadata is read below, so that the type rules see the literals as
        // retyped.
        RetypeLiterals(in_lookupCode);
        const SqlTypeMetadata& left = *m_left->GetMetadata();
        const SqlTypeMetadata& right = *m_right->GetMetadata();
        const DSI::DSIColumnMetadata& leftColumn = *m_left->GetColumnMetadata();
        const DSI::DSIColumnMetadata& rightColumn = *m_right->GetColumnMetadata();

        // Settled before the handler is asked, so the handler has no part in typing a NULL result.
        // If both operands are NULL, the right one supplies the type.
        if (m_left->IsNullValue() || m_right->IsNullValue())
        {
            // NULL with anything is NULL, typed as the other operand.
            const AEValueExpr& typed = m_left->IsNullValue() ? *m_right : *m_left;
            SetNullValue(true);
            std::unique_ptr<DSI::DSIColumnMetadata> colMetadata = typed.GetColumnMetadata()->Clone();
            colMetadata->m_label = Support::kelvo_wstring();
            colMetadata->m_unnamed = true;
            SetTypeMetadata(typed.GetMetadata()->Clone());
            m_colMetadata = std::move(colMetadata);
            return;
        }

        const std::int32_t operatorId = AESqlTypesLookupTable::LUTCodeToOperatorID(in_lookupCode);
        // An answer here skips the whole block below, including the precision and length rules and
        // the update of m_isNativeArithmetic.
        std::unique_ptr<SqlTypeMetadata> metadata = AskType(*m_coercionHandler, in_lookupCode, &left, &right);
        if (!metadata)
        {
            std::int16_t type = AESqlTypesLookupTable::GetEntry(in_lookupCode, left, right);
            // The table can yield a binary type, but this operation has no rule for one.
            if ((SQL_BINARY == type) || (SQL_VARBINARY == type) || (SQL_LONGVARBINARY == type))
            {
                PS_THROW_INVALID_OPR("InitializeMetadata", BINARY_VALUE_UNIT);
            }
            // The old value is part of the condition, so this method can clear the flag but not
            // set it again.
            bool isNative = m_isNativeArithmetic && !left.IsDateTimeType() && !right.IsDateTimeType();
            if ((AE_LTC_MULTIPLY == in_lookupCode) || (AE_LTC_DIVIDE == in_lookupCode))
            {
                // An interval scaled by a number or a bit, on either side, is also kept out of
                // native arithmetic.
                if ((left.IsIntervalType() && IsNumberOrBit(right)) || (right.IsIntervalType() && IsNumberOrBit(left)))
                {
                    isNative = false;
                }
            }

            std::int16_t precision = 0;
            std::int16_t scale = 0;
            const bool exact = (SQL_DECIMAL == type) || (SQL_NUMERIC == type);
            // The interval type codes in sqlext.h are consecutive, from year to minute-to-second,
            // so a range test finds them all.
            const bool interval = (SQL_INTERVAL_YEAR <= type) && (type <= SQL_INTERVAL_MINUTE_TO_SECOND);
            if (exact)
            {
                // Both operands are first expressed as digit counts, which lets an integer take
                // part in the same formulas as a DECIMAL.
                const std::int16_t leftDigits = AEMetadataUtils::ServerExactDigits(left);
                const std::int16_t rightDigits = AEMetadataUtils::ServerExactDigits(right);
                precision = AEMetadataUtils::CalcPrecision(operatorId, leftDigits, rightDigits, left.GetScale(), right.GetScale());
                scale = AEMetadataUtils::CalcScale(operatorId, leftDigits, rightDigits, left.GetScale(), right.GetScale());
            }
            else if (interval)
            {
                if (left.IsDateTimeType() && right.IsDateTimeType())
                {
                    // A difference of dates: the server's day interval, nine fraction digits.
                    precision = 9;
                }
                else if (AEUtils::IsTypeNumeric(&left))
                {
                    // The number only scales the interval, so the interval's precision is kept.
                    precision = right.GetPrecision();
                }
                else if (AEUtils::IsTypeNumeric(&right))
                {
                    precision = left.GetPrecision();
                }
                else
                {
                    // With two intervals the finer one decides, so no fraction digits are lost.
                    precision = std::max(left.GetPrecision(), right.GetPrecision());
                }
            }
            else
            {
                precision = TemporalPrecision(left, right);
            }

            const bool character = (SQL_CHAR == type) || (SQL_VARCHAR == type) || (SQL_LONGVARCHAR == type) ||
                                   (SQL_WCHAR == type) || (SQL_WVARCHAR == type) || (SQL_WLONGVARCHAR == type);
            std::uint64_t length = 0;
            if (character)
            {
                // Only addition can produce text; a character type for another operator is
                // refused.
                if (AE_LTC_ADD != in_lookupCode)
                {
                    PS_THROW_INVALID_ARG(BINARY_VALUE_UNIT);
                }
                length = ConcatenatedLength(left, right);
                // Display sizes of 4000 and 96 add up to 4096 and keep the table's type; 4000 and
                // 97 reach 4097 and turn VARCHAR into LONGVARCHAR.
                if (length >= LONG_CONCATENATION)
                {
                    type = LongForm(type);
                }
            }

            // Created only now, because the length test above may still have changed the type.
            metadata = AEMetadataUtils::MakeMetadata(type, false);
            if (interval)
            {
                // The interval precision is fixed at 9 whatever the operands have; only the other
                // precision is derived from them.
                metadata->SetIntervalPrecision(9);
                metadata->SetPrecision(precision);
            }
            else if (exact)
            {
                metadata->SetPrecision(precision);
                metadata->SetScale(scale);
            }
            else if (metadata->IsDateTimeType())
            {
                metadata->SetPrecision(precision);
            }
            else if (character)
            {
                // The length is counted in characters, hence the factor 1, while the octet length
                // below uses the size of one code unit in the result's encoding.
                metadata->SetLength(AEMetadataUtils::ClampedOctetLength(length, 1));
                if (0 == metadata->GetCharOctetLengthMode())
                {
                    metadata->SetOctetLength(AEMetadataUtils::ClampedOctetLength(
                        length, Support::EncodingInfo::GetNumBytesInCodeUnit(metadata->GetEncoding())));
                }
            }
            // Stored only after the checks above, so an operation they refuse leaves the flag as
            // it was.
            m_isNativeArithmetic = isNative;
        }

        // The built-in rules fill the column metadata first and the handler then adjusts it in
        // place. Both steps run for a handler's type as well as for a derived one, and this call
        // must precede the move of metadata at the end.
        AEMetadataUtils::CoerceColumnMetadata(
            operatorId, metadata->GetSqlType(), !metadata->IsUnsigned(), leftColumn, rightColumn, *m_colMetadata);
        AskColumnMetadata(*m_coercionHandler, in_lookupCode, &leftColumn, &rightColumn, m_colMetadata.get());
        SetTypeMetadata(std::move(metadata));
    }

    bool AEBinaryValueExpr::HasEquivalentOperandsInEitherOrder(const AENode* in_another) const
    {
        const AENode* otherLeft = in_another->GetChild(0);
        const AENode* otherRight = in_another->GetChild(1);
        // With an operand missing there is nothing to swap, so the ordinary comparison decides.
        if (!m_left || !m_right || (nullptr == otherLeft) || (nullptr == otherRight))
        {
            return AENode::IsEquivalent(in_another);
        }
        // Only the two direct operands may change places: a + b matches b + a, but (a + b) + c
        // does not match a + (b + c), as the grouping differs.
        return (m_left->IsEquivalent(otherLeft) && m_right->IsEquivalent(otherRight)) ||
               (m_left->IsEquivalent(otherRight) && m_right->IsEquivalent(otherLeft));
    }

    void AEBinaryValueExpr::RefreshMetadata(std::int32_t in_lookupCode)
    {
        const std::int16_t type = AESqlTypesLookupTable::GetEntry(in_lookupCode, *m_left->GetMetadata(), *m_right->GetMetadata());
        // Only the type code is compared, so an unchanged type leaves the stored metadata alone. A
        // concatenation promoted to a long type differs from the table's entry, so it is computed
        // again on each call; the same applies when the handler chose another type.
        if (!m_typeMetadata || (type != m_typeMetadata->GetSqlType()))
        {
            InitializeMetadata(in_lookupCode);
        }
    }
}
