/*
 * Derives the type and the column metadata of a value formed from two operands: the common type of
 * a comparison, or a column of a UNION, EXCEPT or INTERSECT. The type comes from a literal or text
 * rule or from the lookup table, and its precision, scale and length are then filled in from both
 * sides. Column metadata is merged separately, with collation as the last step. In a set operation
 * the coercion handler can choose the type ahead of the standard rules and adjusts the column
 * metadata after the merge. Nothing is kept between calls, but a merge may write into one of its
 * own operands.
 */
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"

#include <algorithm>
#include <limits>

#include <sql.h>
#include <sqlext.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    using Support::SqlTypeMetadata;
    using DSI::DSIColumnMetadata;

    namespace
    {
        constexpr std::int64_t MAX_OCTET_LENGTH = std::numeric_limits<std::int64_t>::max();

        bool IsSetOperationCode(std::int32_t in_code)
        {
            return (AE_LTC_UNION == in_code) || (AE_LTC_EXCEPT == in_code) || (AE_LTC_INTERSECT == in_code);
        }

        // A negative length counts as zero. Converted directly, -1 would become the largest
        // unsigned value and win every maximum taken over the two sides.
        std::uint64_t LengthOf(const SqlTypeMetadata& in_metadata)
        {
            return static_cast<std::uint64_t>(std::max<std::int64_t>(in_metadata.GetLength(), 0));
        }

        /// A length as the metadata stores it; the largest signed value when it does not fit.
        std::int64_t StoredLength(std::uint64_t in_length)
        {
            return (in_length > static_cast<std::uint64_t>(MAX_OCTET_LENGTH)) ? MAX_OCTET_LENGTH
                                                                              : static_cast<std::int64_t>(in_length);
        }

        /// The type of a set operation's column: the handler's hook of the operation, else
        /// the engine's set-operation type.
        std::unique_ptr<SqlTypeMetadata> CoerceTypeMetadataSetOpDSII(
            ICoercionHandler& in_handler,
            std::int32_t in_setOprID,
            std::int32_t in_setOpLookupCode,
            const SqlTypeMetadata& in_left,
            const SqlTypeMetadata& in_right)
        {
            std::unique_ptr<SqlTypeMetadata> type;
            switch (in_setOprID)
            {
                case SE_OP_UNION:
                    type = in_handler.CoerceUnionType(&in_left, &in_right);
                    break;
                case SE_OP_EXCEPT:
                    type = in_handler.CoerceExceptType(&in_left, &in_right);
                    break;
                default:
                    KELVO_ASSERT(SE_OP_INTERSECT == in_setOprID);
                    type = in_handler.CoerceIntersectType(&in_left, &in_right);
                    break;
            }
            // A null from the hook means that the handler leaves the choice to the engine. The
            // lookup code is passed along with the operator id because the engine's rules are
            // keyed by the former and the hooks above by the latter.
            return type ? std::move(type) : AEMetadataUtils::CoerceTypeMetadataSetOp(in_left, in_right, in_setOpLookupCode);
        }

        /// The column metadata of a set operation's column: the left column's merged with the
        /// right one's, then adjusted by the handler's hook of the operation.
        std::unique_ptr<DSIColumnMetadata> CoerceColumnMetadataSetOpDSII(
            ICoercionHandler& in_handler,
            std::int32_t in_setOprID,
            const SqlTypeMetadata& in_type,
            const DSIColumnMetadata& in_left,
            const DSIColumnMetadata& in_right)
        {
            // Cloning the left side supplies the fields that the merge does not write. The
            // handler's hook runs after the merge, so its changes are the last ones, and it still
            // receives both sides unmodified because the result is a separate object.
            std::unique_ptr<DSIColumnMetadata> result = in_left.Clone();
            AEMetadataUtils::CoerceColumnMetadata(in_setOprID, in_type.GetSqlType(), !in_type.IsUnsigned(), in_left, in_right, *result);
            switch (in_setOprID)
            {
                case SE_OP_UNION:
                    in_handler.CoerceUnionColumnMetadata(&in_left, &in_right, result.get());
                    break;
                case SE_OP_EXCEPT:
                    in_handler.CoerceExceptColumnMetadata(&in_left, &in_right, result.get());
                    break;
                default:
                    KELVO_ASSERT(SE_OP_INTERSECT == in_setOprID);
                    in_handler.CoerceIntersectColumnMetadata(&in_left, &in_right, result.get());
                    break;
            }
            return result;
        }

        /// "table.column" of a result column, for messages.
        Support::kelvo_wstring QualifiedName(const DSI::IColumn& in_column)
        {
            Support::kelvo_wstring name = in_column.GetTableName();
            name += Support::kelvo_wstring(u".");
            name += in_column.GetName();
            return name;
        }
    }

    std::unique_ptr<SqlTypeMetadata> AEMetadataUtils::MakeMetadata(std::int16_t in_sqlType, bool in_isUnsigned)
    {
        return Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(
            in_sqlType, in_isUnsigned);
    }

    // The character length times the bytes per character, held at the largest signed value. The
    // limit is divided rather than the length multiplied, because the product itself could wrap:
    // 2^62 characters of 4 bytes would give 2^64, which is 0 in 64 bits. Zero bytes per character
    // skips the division and gives 0.
    std::int64_t AEMetadataUtils::ClampedOctetLength(std::uint64_t in_length, std::uint64_t in_bytesPerCharacter)
    {
        if ((0 != in_bytesPerCharacter) && (in_length > static_cast<std::uint64_t>(MAX_OCTET_LENGTH) / in_bytesPerCharacter))
        {
            return MAX_OCTET_LENGTH;
        }
        return static_cast<std::int64_t>(in_length * in_bytesPerCharacter);
    }

    namespace
    {
        // Precision counts all digits, including those after the point, so precision minus scale
        // is the number of integral digits.
        struct ExactShape
        {
            std::int32_t m_precision;
            std::int32_t m_scale;
        };

        /// The server's precision and scale of an exact result: the exact shape of the
        /// operation, then, where that is wider than 38 digits, the integral digits kept and
        /// the scale cut down to what is left, but never below six digits (or the exact
        /// scale, when smaller). A set operation's column is the wider operand's, bounded.
        ExactShape ServerExactShape(std::int32_t in_operatorId, std::int32_t in_lp, std::int32_t in_rp, std::int32_t in_ls, std::int32_t in_rs)
        {
            constexpr std::int32_t MAX_PRECISION = AE_SERVER_MAX_PRECISION;
            constexpr std::int32_t LEAST_ADJUSTED_SCALE = 6;
            ExactShape shape{0, 0};
            switch (in_operatorId)
            {
                // The wider integral part and the wider scale are kept, plus one digit for a
                // carry. DECIMAL(10,2) with DECIMAL(8,4) has scale 4 and precision max(8, 4) + 4 +
                // 1 = 13.
                case SE_OP_ADD:
                case SE_OP_SUBTRACT:
                    shape.m_scale = std::max(in_ls, in_rs);
                    shape.m_precision = std::max(in_lp - in_ls, in_rp - in_rs) + shape.m_scale + 1;
                    break;
                // DECIMAL(10,2) times DECIMAL(5,1) gives precision 10 + 5 + 1 = 16 and scale 2 + 1
                // = 3.
                case SE_OP_MULTIPLY:
                    shape.m_precision = in_lp + in_rp + 1;
                    shape.m_scale = in_ls + in_rs;
                    break;
                // The scale is set first because the precision is built on it. DECIMAL(10,2)
                // divided by DECIMAL(5,1) has scale max(6, 2 + 5 + 1) = 8 and precision 10 - 2 + 1
                // + 8 = 17.
                case SE_OP_DIVIDE:
                    shape.m_scale = std::max(LEAST_ADJUSTED_SCALE, in_ls + in_rp + 1);
                    shape.m_precision = in_lp - in_ls + in_rs + shape.m_scale;
                    break;
                // This case returns before the cut below, so a shape that is too wide keeps its
                // scale and gives up integral digits instead. DECIMAL(38,0) with DECIMAL(10,10)
                // needs 48 digits and becomes precision 38, scale 10.
                case SE_OP_UNION:
                case SE_OP_EXCEPT:
                case SE_OP_INTERSECT:
                    shape.m_scale = std::min(std::max(in_ls, in_rs), MAX_PRECISION);
                    shape.m_precision = std::min(std::max(in_lp - in_ls, in_rp - in_rs) + std::max(in_ls, in_rs), MAX_PRECISION);
                    return shape;
                default:
                    SETHROW_INVALID_ARG();
            }
            // Two worked cuts: a product of DECIMAL(20,10) and DECIMAL(20,12) is (41,22) with 19
            // integral digits, which leaves 38 - 19 = 19 for the scale, so (38,19). A product of
            // two DECIMAL(38,10) is (77,20) with 57 integral digits; 38 - 57 is negative, so the
            // floor of six applies and the result is (38,6).
            if (shape.m_precision > MAX_PRECISION)
            {
                const std::int32_t integral = shape.m_precision - shape.m_scale;
                const std::int32_t leastScale = std::min(shape.m_scale, LEAST_ADJUSTED_SCALE);
                shape.m_scale = std::max(MAX_PRECISION - integral, leastScale);
                shape.m_precision = MAX_PRECISION;
            }
            return shape;
        }
    }

    // A BIGINT counts as 20 digits here, whatever precision its metadata reports. In a UNION with
    // DECIMAL(10,4), a BIGINT of scale 0 gives max(20, 6) + 4 = 24 digits, scale 4.
    std::int16_t AEMetadataUtils::ExactOperandPrecision(const SqlTypeMetadata& in_operand)
    {
        return (SQL_BIGINT == in_operand.GetSqlType()) ? 20 : in_operand.GetPrecision();
    }

    // Computes the whole shape and returns its precision half. CalcScale must be given the same
    // operator and operands, since the two halves are only meaningful together. An operator that
    // the shape does not know throws.
    std::int16_t AEMetadataUtils::CalcPrecision(
        std::int32_t in_operatorId,
        std::int16_t in_leftPrecision,
        std::int16_t in_rightPrecision,
        std::int16_t in_leftScale,
        std::int16_t in_rightScale)
    {
        return static_cast<std::int16_t>(
            ServerExactShape(in_operatorId, in_leftPrecision, in_rightPrecision, in_leftScale, in_rightScale).m_precision);
    }

    std::int16_t AEMetadataUtils::CalcScale(
        std::int32_t in_operatorId,
        std::int16_t in_leftPrecision,
        std::int16_t in_rightPrecision,
        std::int16_t in_leftScale,
        std::int16_t in_rightScale)
    {
        return static_cast<std::int16_t>(
            ServerExactShape(in_operatorId, in_leftPrecision, in_rightPrecision, in_leftScale, in_rightScale).m_scale);
    }

    // Chooses the collation of a combined value by the coercibility of each side. The value 1
    // marks an explicit collation and beats anything but a different explicit one; 2 beats 0; two
    // sides of 2 must agree; and 3 marks a value without a usable collation. Both sides must carry
    // a collation object, even where its coercibility is 0 or 3, otherwise the call throws.
    void AEMetadataUtils::CoerceCollationMetadata(
        std::int32_t in_operationCode,
        const DSIColumnMetadata& in_left,
        const DSIColumnMetadata& in_right,
        DSIColumnMetadata& out_metadata)
    {
        // Read where the sides keep them: every comparison of a statement merges its sides'
        // collations, and the output, which may be a side, takes one only when it changes.
        const Support::SharedPtr<DSI::ICollation>& leftCollation = in_left.ReadCollation();
        const Support::SharedPtr<DSI::ICollation>& rightCollation = in_right.ReadCollation();
        if (!leftCollation || !rightCollation)
        {
            SETHROW_INVALID_ARG();
        }
        // Copied to locals because the output may be one of the sides, and its coercibility is
        // overwritten further down.
        const std::int32_t left = in_left.m_collatingCoercibility;
        const std::int32_t right = in_right.m_collatingCoercibility;
        const bool equal = leftCollation->IsEqual(*rightCollation);

        // The starting state stands for "no collation chosen". It survives when two sides of 2
        // differ, and when a side of 3 meets anything other than 1.
        std::int32_t coercibility = 3;
        // Points at the side's own shared pointer rather than copying it, which saves a reference
        // count change when the output already holds the chosen collation.
        const Support::SharedPtr<DSI::ICollation>* chosen = nullptr;
        if ((0 == left) && (0 == right))
        {
            coercibility = 0;
            chosen = &leftCollation;
        }
        else if ((0 == left) && (2 == right))
        {
            coercibility = 2;
            chosen = &rightCollation;
        }
        else if ((2 == left) && (0 == right))
        {
            coercibility = 2;
            chosen = &leftCollation;
        }
        else if ((2 == left) && (2 == right))
        {
            // Unequal collations leave nothing chosen here instead of throwing at once, because
            // only a comparison treats that as an error.
            if (equal)
            {
                coercibility = 2;
                chosen = &leftCollation;
            }
        }
        else if ((1 == left) && (1 == right))
        {
            if (!equal)
            {
                // Two explicit collations never combine, whatever the operation.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_COLLS));
            }
            coercibility = 1;
            chosen = &leftCollation;
        }
        else if (1 == left)
        {
            // The other side is not 1 at this point, so the explicit collation wins even over a
            // side of 3.
            coercibility = 1;
            chosen = &leftCollation;
        }
        else if (1 == right)
        {
            coercibility = 1;
            chosen = &rightCollation;
        }

        if (nullptr == chosen)
        {
            // A comparison cannot be evaluated without one collation, so it fails here. Other
            // operations go on with coercibility 3, and the output keeps whatever collation object
            // it already had. A later comparison that uses such a value fails in turn unless its
            // other side is explicit.
            if (AE_COMPARISON_OPERATION == in_operationCode)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_COLLS));
            }
            out_metadata.m_collatingCoercibility = 3;
            return;
        }
        out_metadata.m_collatingCoercibility = coercibility;
        // Compares the objects' identity, not their equality. When the output is the chosen side,
        // this also avoids assigning a shared pointer to itself.
        if (out_metadata.ReadCollation().Get() != chosen->Get())
        {
            out_metadata.SetCollation(*chosen);
        }
    }

    // Merges two columns' attributes field by field. The type and sign arguments are not read, so
    // the outcome depends only on the two columns and the operation code. Fields not assigned
    // below keep the value that the output came in with, which is why callers pass a clone of the
    // left side or the left side itself.
    void AEMetadataUtils::CoerceColumnMetadata(
        std::int32_t in_operationCode,
        std::int16_t /* in_sqlType */,
        bool /* in_isSigned */,
        const DSIColumnMetadata& in_left,
        const DSIColumnMetadata& in_right,
        DSIColumnMetadata& out_metadata)
    {
        // Everything is read before anything is written: the output may be the left side.
        const bool caseSensitive = in_left.m_caseSensitive || in_right.m_caseSensitive;
        const bool autoUnique = in_left.m_autoUnique || in_right.m_autoUnique;
        // A side that can be NULL decides the result, then a side whose nullability is unknown.
        // Zero, meaning no NULLs, remains only when neither side reports either: nullable with
        // unknown gives nullable, and not nullable with unknown gives unknown.
        std::int32_t nullable = 0;
        if ((SQL_NULLABLE == in_left.m_nullable) || (SQL_NULLABLE == in_right.m_nullable))
        {
            nullable = SQL_NULLABLE;
        }
        else if ((SQL_NULLABLE_UNKNOWN == in_left.m_nullable) || (SQL_NULLABLE_UNKNOWN == in_right.m_nullable))
        {
            nullable = SQL_NULLABLE_UNKNOWN;
        }
        const std::int32_t searchable = std::min(in_left.m_searchable, in_right.m_searchable);
        // Read-only on either side outranks unknown, and unknown outranks writable.
        std::int32_t updatable = SQL_ATTR_WRITE;
        if ((SQL_ATTR_READONLY == in_left.m_updatable) || (SQL_ATTR_READONLY == in_right.m_updatable))
        {
            updatable = SQL_ATTR_READONLY;
        }
        else if ((SQL_ATTR_READWRITE_UNKNOWN == in_left.m_updatable) || (SQL_ATTR_READWRITE_UNKNOWN == in_right.m_updatable))
        {
            updatable = SQL_ATTR_READWRITE_UNKNOWN;
        }
        // The collation step reads only the sides' collations and coercibilities, which the
        // writes below leave alone even when the output is a side: no copies of the sides.
        out_metadata.m_caseSensitive = caseSensitive;
        out_metadata.m_autoUnique = autoUnique;
        out_metadata.m_nullable = nullable;
        out_metadata.m_searchable = searchable;
        out_metadata.m_updatable = updatable;
        // Runs last, and may throw on incompatible collations. By then the five fields above have
        // been written, so the output is partly updated when that happens.
        CoerceCollationMetadata(in_operationCode, in_left, in_right, out_metadata);
    }

    // Adds to the type-only overload what metadata cannot show: whether a side is a character
    // string literal in the query text, which gives way to the other side's type.
    std::unique_ptr<SqlTypeMetadata> AEMetadataUtils::CoerceTypeMetadataForComparison(
        const AEValueExpr& in_left,
        const AEValueExpr& in_right)
    {
        const auto isCharLiteral = [](const AEValueExpr& in_expr) {
            return (AE_NT_VX_LITERAL == in_expr.GetNodeType()) &&
                   (PS_LITERAL_CHARSTR == in_expr.GetAsLiteral()->GetLiteralType());
        };
        return CoerceTypeMetadataForComparison(
            *in_left.GetMetadata(), *in_right.GetMetadata(), isCharLiteral(in_left), isCharLiteral(in_right));
    }

    std::unique_ptr<SqlTypeMetadata> AEMetadataUtils::CoerceTypeMetadataForComparison(
        const SqlTypeMetadata& in_left,
        const SqlTypeMetadata& in_right,
        bool in_isLeftCharLiteral,
        bool in_isRightCharLiteral)
    {
        // Checked up front because the literal rule below takes a type without consulting the
        // lookup table.
        AESemantics::ValidatePredicateOperands(in_left.GetSqlType(), in_right.GetSqlType(), AE_PREDICATE_COMPARISON);
        std::int16_t type = 0;
        // With exactly one character literal, the other side's type is used as it is: a DATE
        // column compared with a quoted string is compared as a DATE. When both or neither are
        // literals, the lookup table decides.
        if (in_isLeftCharLiteral != in_isRightCharLiteral)
        {
            type = in_isLeftCharLiteral ? in_right.GetSqlType() : in_left.GetSqlType();
        }
        else
        {
            type = AESqlTypesLookupTable::GetEntry(AE_LTC_COMPARISON, in_left, in_right);
        }
        try
        {
            const bool isUnsigned = AEUtils::IsCommonTypeUnsigned(type, in_left.IsUnsigned(), in_right.IsUnsigned());
            std::unique_ptr<SqlTypeMetadata> metadata = MakeMetadata(type, isUnsigned);
            // An approximate type is returned as created, without precision or scale from the
            // operands. A custom type does not take this exit, even when it is approximate.
            if ((0 == metadata->GetCustomTypeFlag()) && metadata->IsApproximateNumericType())
            {
                return metadata;
            }
            const bool exact = metadata->IsExactNumericType();
            std::int16_t precision = std::max(GetComparedPrecision(in_left, type), GetComparedPrecision(in_right, type));
            std::int16_t scale = std::max(in_left.GetScale(), in_right.GetScale());
            // Precision is limited first and the scale then held within it, so the scale can never
            // exceed the number of digits.
            if (exact)
            {
                precision = std::min(precision, AE_MAX_EXACT_PRECISION);
                scale = std::min(scale, precision);
            }
            if (metadata->IsIntervalType())
            {
                // The leading field precisions can be compared only when both intervals start with
                // the same field. YEAR and YEAR TO MONTH do, so the larger precision is taken; DAY
                // and HOUR do not, and neither does an interval beside a literal, so those use 9.
                const bool sameLeading = in_left.IsIntervalType() && in_right.IsIntervalType() &&
                                         (GetLeadingIntervalType(in_left.GetSqlType()) ==
                                          GetLeadingIntervalType(in_right.GetSqlType()));
                metadata->SetIntervalPrecision(
                    sameLeading ? std::max(in_left.GetIntervalPrecision(), in_right.GetIntervalPrecision()) : 9);
            }
            else if (metadata->IsCharacterOrBinaryType())
            {
                // The longer side sets the length, so neither operand has to be cut: lengths 10
                // and 40 give 40.
                metadata->SetLength(StoredLength(std::max(LengthOf(in_left), LengthOf(in_right))));
            }
            metadata->SetPrecision(precision);
            metadata->SetScale(scale);
            return metadata;
        }
        catch (...)
        {
            // An invalid pair reports itself as such rather than as whatever failed first.
            AESqlTypesLookupTable::GetEntry(AE_LTC_COMPARISON, in_left, in_right);
            // Reached only when the table accepts the pair. The first failure then goes on to the
            // caller unchanged.
            throw;
        }
    }

    std::unique_ptr<SqlTypeMetadata> AEMetadataUtils::TextReadAsOther(const SqlTypeMetadata& in_left, const SqlTypeMetadata& in_right)
    {
        // Text beside a value of another kind is read as that kind, as the server reads it:
        // beside any integer as a BIGINT, beside a DECIMAL or a floating number as a DOUBLE,
        // beside a date, a timestamp or a truth value as one of those. Text that does not read
        // so is an error of the row that holds it.
        const bool leftText = in_left.IsAnyCharacterType();
        const bool rightText = in_right.IsAnyCharacterType();
        // Equal flags mean that both sides are text or neither is. Null then tells the caller to
        // use the lookup table.
        if (leftText == rightText)
        {
            return nullptr;
        }
        const SqlTypeMetadata& other = leftText ? in_right : in_left;
        if (other.IsIntegerType())
        {
            return MakeMetadata(SQL_BIGINT, false);
        }
        if (other.IsExactNumericType() || other.IsApproximateNumericType())
        {
            return MakeMetadata(SQL_DOUBLE, false);
        }
        // These types are cloned, so the other side's own attributes, such as a timestamp's
        // precision, carry over to the result.
        switch (other.GetSqlType())
        {
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIMESTAMP:
            case SQL_BIT:
                return other.Clone();
            // Beside any remaining kind, such as a TIME or an interval, text gets no special
            // reading and the lookup table decides.
            default:
                return nullptr;
        }
    }

    // Works in two passes: the operands give the type code and its measures, then metadata of that
    // type is created and receives the measures that apply to it. The lookup code must be one of
    // the three set operations, since it selects both the table and the shape rule.
    std::unique_ptr<SqlTypeMetadata> AEMetadataUtils::CoerceTypeMetadataSetOp(
        const SqlTypeMetadata& in_left,
        const SqlTypeMetadata& in_right,
        std::int32_t in_setOpLookupCode)
    {
        KELVO_ASSERT(IsSetOperationCode(in_setOpLookupCode));
        const std::int32_t operatorId = AESqlTypesLookupTable::LUTCodeToOperatorID(in_setOpLookupCode);
        // Comes before the table lookup, so a text and number pair never reaches it. An INTEGER
        // column united with a VARCHAR one is a BIGINT, and this metadata is returned without
        // taking any measure from the operands.
        if (std::unique_ptr<SqlTypeMetadata> read = TextReadAsOther(in_left, in_right))
        {
            return read;
        }
        std::int16_t type = AESqlTypesLookupTable::GetEntry(in_setOpLookupCode, in_left, in_right);

        std::int16_t precision = 0;
        std::int16_t scale = 0;
        std::uint64_t length = 0;
        std::int32_t intervalPrecision = 0;
        const Support::SqlDataTypeUtilities& types = *Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        if (types.IsExactNumericType(type))
        {
            // Both calculations must use these adjusted precisions. Taking the plain precision for
            // one of them would pair a scale with a precision from a different shape.
            const std::int16_t leftPrecision = ExactOperandPrecision(in_left);
            const std::int16_t rightPrecision = ExactOperandPrecision(in_right);
            precision = CalcPrecision(operatorId, leftPrecision, rightPrecision, in_left.GetScale(), in_right.GetScale());
            scale = CalcScale(operatorId, leftPrecision, rightPrecision, in_left.GetScale(), in_right.GetScale());
        }
        else if (types.IsCharacterOrBinaryType(type))
        {
            length = std::max(LengthOf(in_left), LengthOf(in_right));
            // Beyond 255 characters the type moves to its long counterpart: when the table gives
            // SQL_VARCHAR for lengths of 200 and 300, the column becomes SQL_LONGVARCHAR of length
            // 300, while at exactly 255 it stays SQL_VARCHAR. Binary types are not changed. This
            // has to happen before the metadata is created, because the type is fixed there.
            if (length > 255)
            {
                if ((SQL_CHAR == type) || (SQL_VARCHAR == type))
                {
                    type = SQL_LONGVARCHAR;
                }
                else if ((SQL_WCHAR == type) || (SQL_WVARCHAR == type))
                {
                    type = SQL_WLONGVARCHAR;
                }
            }
        }
        else if (types.IsIntervalType(type))
        {
            // Intervals carry two measures: the precision of the leading field and that of the
            // fractional seconds. Each takes its own maximum, possibly from different sides.
            intervalPrecision = std::max(in_left.GetIntervalPrecision(), in_right.GetIntervalPrecision());
            precision = std::max(in_left.GetPrecision(), in_right.GetPrecision());
        }
        else if (types.IsDatetimeType(type))
        {
            precision = std::max(in_left.GetPrecision(), in_right.GetPrecision());
        }

        // The column is created as signed, whatever the signs of the operands.
        std::unique_ptr<SqlTypeMetadata> metadata = MakeMetadata(type, false);
        if (metadata->IsExactNumericType())
        {
            metadata->SetPrecision(precision);
            metadata->SetScale(scale);
        }
        else if (metadata->IsAnyCharacterType())
        {
            metadata->SetLength(StoredLength(length));
            // The octet length is derived here only in mode 0; in other modes none is set by this
            // function. It depends on the encoding of the new metadata, not on that of the
            // operands, and is clamped because the product may not fit.
            if (0 == metadata->GetCharOctetLengthMode())
            {
                metadata->SetOctetLength(
                    ClampedOctetLength(length, Support::EncodingInfo::GetMaxBytesPerCharacter(metadata->GetEncoding())));
            }
        }
        else if (metadata->IsBinaryType())
        {
            metadata->SetLength(StoredLength(length));
            if (0 == metadata->GetBinaryOctetLengthMode())
            {
                metadata->SetOctetLength(StoredLength(length));
            }
        }
        else if (metadata->IsIntervalType())
        {
            metadata->SetIntervalPrecision(intervalPrecision);
            metadata->SetPrecision(precision);
        }
        else if (metadata->IsDateTimeType())
        {
            metadata->SetPrecision(precision);
        }
        return metadata;
    }

    // Folds the columns of several UNION branches, one from each branch at the same position, into
    // one type and one column metadata. The list must not be empty, since the first entry seeds
    // both. A single branch goes through with its own type. The outputs are assigned only at the
    // end, so an exception on the way leaves them as they were.
    void AEMetadataUtils::CoerceMetadataForUnion(
        ICoercionHandler& in_handler,
        const std::vector<const DSI::IColumn*>& in_resultSetColumn,
        std::unique_ptr<SqlTypeMetadata>& out_metadata,
        std::unique_ptr<DSIColumnMetadata>& out_colMetadata)
    {
        KELVO_ASSERT(in_resultSetColumn.size());
        const DSI::IColumn& first = *in_resultSetColumn.front();
        std::unique_ptr<SqlTypeMetadata> type = first.GetMetadata()->Clone();
        std::unique_ptr<DSIColumnMetadata> colMetadata = first.GetColumnMetadata()->Clone();
        for (std::size_t index = 1; index < in_resultSetColumn.size(); ++index)
        {
            const DSI::IColumn& column = *in_resultSetColumn[index];
            const SqlTypeMetadata* columnType = column.GetMetadata();
            const std::unique_ptr<DSIColumnMetadata> columnColMetadata = column.GetColumnMetadata()->Clone();
            // The handler sees the first branch's type, not the type folded so far.
            std::unique_ptr<SqlTypeMetadata> coerced = in_handler.CoerceUnionType(first.GetMetadata(), columnType);
            // The standard rule works on the type folded so far. For DECIMAL(5,2), DECIMAL(8,0)
            // and DECIMAL(6,4), the first step gives scale 2 and precision 8 + 2 = 10, and the
            // second gives scale 4 and precision 8 + 4 = 12.
            type = coerced ? std::move(coerced) : CoerceTypeMetadataSetOp(*type, *columnType, AE_LTC_UNION);
            // The merge below writes into its own left side, so the state before it is copied for
            // the handler, which is shown the inputs as well as the result.
            const std::unique_ptr<DSIColumnMetadata> previous = colMetadata->Clone();
            CoerceColumnMetadata(SE_OP_UNION, type->GetSqlType(), !type->IsUnsigned(), *colMetadata, *columnColMetadata, *colMetadata);
            in_handler.CoerceUnionColumnMetadata(previous.get(), columnColMetadata.get(), colMetadata.get());
        }
        // The metadata began as a clone of the first branch's, so the flag is set explicitly on
        // the merged column.
        colMetadata->m_unnamed = true;
        out_metadata = std::move(type);
        out_colMetadata = std::move(colMetadata);
    }

    namespace
    {
        /// One result column per position below in_count: the handler's type or the standard
        /// one, the merged column metadata adjusted by the handler.
        template <typename TLeft, typename TRight>
        std::unique_ptr<DSI::DSIResultSetColumns> MakeSetOperationColumns(
            ICoercionHandler& in_handler,
            std::uint16_t in_count,
            const TLeft& in_left,
            const TRight& in_right,
            std::int32_t in_setOpLookupCode,
            std::int32_t in_sqlErrorCode)
        {
            KELVO_ASSERT(IsSetOperationCode(in_setOpLookupCode));
            const std::int32_t operatorId = AESqlTypesLookupTable::LUTCodeToOperatorID(in_setOpLookupCode);
            auto result = std::make_unique<DSI::DSIResultSetColumns>(true);
            for (std::uint16_t index = 0; index < in_count; ++index)
            {
                const DSI::IColumn& left = *in_left.GetColumn(index);
                const DSI::IColumn& right = *in_right.GetColumn(index);
                // A bare NULL takes the other branch's type, as a NULL branch of a CASE does.
                const auto isNull = [](const DSI::IColumn& in_column) {
                    // A column that is not an expression of this tree gives a null pointer here
                    // and counts as not NULL, so plain result set columns go through the ordinary
                    // coercion.
                    const auto* value = dynamic_cast<const AEValueExpr*>(&in_column);
                    // Renames are peeled off first, however deeply nested, so that NULL AS a is
                    // still recognized as a bare NULL.
                    while ((nullptr != value) && (AE_NT_VX_RENAME == value->GetNodeType()))
                    {
                        value = static_cast<const AEUnaryValueExpr*>(value)->GetOperand();
                    }
                    return (nullptr != value) && (AE_NT_VX_NULL == value->GetNodeType());
                };
                // Applies when exactly one side is a bare NULL: NULL united with a DECIMAL(10,2)
                // column is DECIMAL(10,2), and the handler's type hook is not asked. Two bare
                // NULLs have no type to borrow and go through the ordinary coercion. The column
                // metadata below is merged in both cases, handler included.
                std::unique_ptr<SqlTypeMetadata> type =
                    (isNull(left) != isNull(right))
                        ? (isNull(left) ? right : left).GetMetadata()->Clone()
                        : CoerceTypeMetadataSetOpDSII(in_handler, operatorId, in_setOpLookupCode, *left.GetMetadata(), *right.GetMetadata());
                if (!type)
                {
                    SETHROW_SQL_ERROR(
                        SESqlError(static_cast<SESqlErrorType>(in_sqlErrorCode)),
                        AEMakeTextParams({QualifiedName(left), QualifiedName(right)}));
                }
                std::unique_ptr<DSIColumnMetadata> colMetadata =
                    CoerceColumnMetadataSetOpDSII(in_handler, operatorId, *type, *left.GetColumnMetadata(), *right.GetColumnMetadata());
                // The operation's column is called what the left column is called where it is
                // shown: an alias keeps the renamed expression's own name in its metadata and
                // shows the alias, and a query over the operation refers to the alias.
                colMetadata->m_name = left.GetName();
                result->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(std::move(type), std::move(colMetadata)));
            }
            return result;
        }
    }

    std::unique_ptr<DSI::DSIResultSetColumns> AEMetadataUtils::GetMetadataColsForSetOperation(
        ICoercionHandler& in_handler,
        const DSI::IColumns& in_left,
        const DSI::IColumns& in_right,
        std::int32_t in_setOpLookupCode,
        std::int32_t in_sqlErrorCode)
    {
        // Equal column counts are a precondition here, whereas the overload for relational
        // expressions reports a mismatch as an SQL error. The loop runs to the left count, so a
        // shorter right side would be read past its end.
        KELVO_ASSERT(in_left.GetColumnCount() == in_right.GetColumnCount());
        return MakeSetOperationColumns(in_handler, in_left.GetColumnCount(), in_left, in_right, in_setOpLookupCode, in_sqlErrorCode);
    }

    std::unique_ptr<DSI::DSIResultSetColumns> AEMetadataUtils::GetMetadataColsForSetOperation(
        ICoercionHandler& in_handler,
        const AERelationalExpr& in_left,
        const AERelationalExpr& in_right,
        std::int32_t in_setOpLookupCode,
        std::int32_t in_sqlErrorCode)
    {
        // The count is taken once and used for both the check and the loop, so each position
        // visited exists on both sides.
        const std::uint16_t count = in_left.GetColumnCount();
        if (count != in_right.GetColumnCount())
        {
            // A column of one side would have no partner on the other.
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INVALID_NUM_COLUMNS_SET),
                AEMakeTextParams({Support::kelvo_wstring(SetOperationName(in_setOpLookupCode))}));
        }
        return MakeSetOperationColumns(in_handler, count, in_left, in_right, in_setOpLookupCode, in_sqlErrorCode);
    }

    const char16_t* AEMetadataUtils::SetOperationName(std::int32_t in_setOpLookupCode)
    {
        switch (in_setOpLookupCode)
        {
            case AE_LTC_UNION:
                return u"UNION";
            case AE_LTC_EXCEPT:
                return u"EXCEPT";
            default:
                KELVO_ASSERT(AE_LTC_INTERSECT == in_setOpLookupCode);
                return u"INTERSECT";
        }
    }

    // For a time or timestamp result, an operand that is not itself a datetime counts as 0. The
    // precision of a string or number does not measure fractional seconds, so a literal beside a
    // TIMESTAMP of precision 3 leaves max(0, 3) = 3. For other results the operand's own precision
    // is used.
    std::int16_t AEMetadataUtils::GetComparedPrecision(const SqlTypeMetadata& in_operand, std::int16_t in_comparedType)
    {
        const bool timeResult = (SQL_TYPE_TIME == in_comparedType) || (SQL_TYPE_TIMESTAMP == in_comparedType) ||
                                (SQL_TIME == in_comparedType) || (SQL_TIMESTAMP == in_comparedType);
        return (timeResult && !in_operand.IsDateTimeType()) ? std::int16_t(0) : in_operand.GetPrecision();
    }

    // Maps an interval type to the single-field type of its first field, so two intervals can be
    // compared by where they start: DAY TO SECOND and DAY TO HOUR both give DAY. The argument must
    // be an interval type, as the default branch asserts that only SECOND is left.
    std::int16_t AEMetadataUtils::GetLeadingIntervalType(std::int16_t in_intervalType)
    {
        switch (in_intervalType)
        {
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return SQL_INTERVAL_YEAR;
            case SQL_INTERVAL_MONTH:
                return SQL_INTERVAL_MONTH;
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_DAY_TO_HOUR:
            case SQL_INTERVAL_DAY_TO_MINUTE:
            case SQL_INTERVAL_DAY_TO_SECOND:
                return SQL_INTERVAL_DAY;
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_HOUR_TO_MINUTE:
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return SQL_INTERVAL_HOUR;
            case SQL_INTERVAL_MINUTE:
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return SQL_INTERVAL_MINUTE;
            default:
                KELVO_ASSERT(SQL_INTERVAL_SECOND == in_intervalType);
                return SQL_INTERVAL_SECOND;
        }
    }
}
