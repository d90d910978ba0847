#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
    class DSIResultSetColumns;
    class IColumn;
    class IColumns;
}

namespace Kelvo::SQLEngine
{
    class AERelationalExpr;
    class AEValueExpr;
    class ICoercionHandler;

    /// The operation code of the column-metadata merge for a comparison.
    inline constexpr std::int32_t AE_COMPARISON_OPERATION = -1;

    /// The operation code LIKE passes to the column-metadata merge.
    inline constexpr std::int32_t AE_LIKE_OPERATION = 7;

    /// The largest precision of an exact numeric result.
    inline constexpr std::int16_t AE_MAX_EXACT_PRECISION = 134;

    /// The largest precision of the server's exact results: arithmetic and aggregates answer
    /// no wider type.
    inline constexpr std::int16_t AE_SERVER_MAX_PRECISION = 38;

    /// The largest scale of an exact numeric arithmetic result.
    inline constexpr std::int16_t AE_MAX_EXACT_SCALE = 37;

    /// The metadata of expression results: precision and scale of exact numeric arithmetic,
    /// collation and the other column attributes of a result, the common type of compared
    /// operands and the column types of set operations. Stateless; new objects pass to the
    /// caller.
    class AEMetadataUtils
    {
    public:
        /// The precision an exact operand counts with in an exact result: the server widens a
        /// BIGINT to DECIMAL(20,0), any other exact type to its own precision.
        static std::int16_t ExactOperandPrecision(const Support::SqlTypeMetadata& in_operand);

        /// The precision of an exact numeric result of the operator (0 add, 1 subtract,
        /// 2 multiply, 3 divide, 8 union, 9 except, 10 intersect), at most 134; another
        /// operator raises SEInvalidArgumentException.
        static std::int16_t CalcPrecision(
            std::int32_t in_operatorId,
            std::int16_t in_leftPrecision,
            std::int16_t in_rightPrecision,
            std::int16_t in_leftScale,
            std::int16_t in_rightScale);

        /// The scale likewise, at most 37.
        static std::int16_t CalcScale(
            std::int32_t in_operatorId,
            std::int16_t in_leftPrecision,
            std::int16_t in_rightPrecision,
            std::int16_t in_leftScale,
            std::int16_t in_rightScale);

        /// Sets the output's collation and coercibility from both sides. Operands that leave
        /// no collation raise IncompatibleCollations in a comparison (code -1) and give
        /// coercibility 3 otherwise; two explicit, different collations always raise it.
        /// SEInvalidArgumentException when a side has no collation object.
        static void CoerceCollationMetadata(
            std::int32_t in_operationCode,
            const DSI::DSIColumnMetadata& in_left,
            const DSI::DSIColumnMetadata& in_right,
            DSI::DSIColumnMetadata& out_metadata);

        /// Merges case sensitivity, auto-uniqueness, nullability, searchability,
        /// updatability and the collation of both sides into the output (which may be the
        /// left one). The type code and signed flag do not change the result.
        static void CoerceColumnMetadata(
            std::int32_t in_operationCode,
            std::int16_t in_sqlType,
            bool in_isSigned,
            const DSI::DSIColumnMetadata& in_left,
            const DSI::DSIColumnMetadata& in_right,
            DSI::DSIColumnMetadata& out_metadata);

        /// The type in which two expressions are compared: a character-string literal on one
        /// side takes the other side's type.
        static std::unique_ptr<Support::SqlTypeMetadata> CoerceTypeMetadataForComparison(
            const AEValueExpr& in_left,
            const AEValueExpr& in_right);

        static std::unique_ptr<Support::SqlTypeMetadata> CoerceTypeMetadataForComparison(
            const Support::SqlTypeMetadata& in_left,
            const Support::SqlTypeMetadata& in_right,
            bool in_isLeftCharLiteral,
            bool in_isRightCharLiteral);

        /// The type text and a value of another kind share in a set operation, CASE,
        /// COALESCE or IFNULL (the other kind's, a BIGINT for any integer, a DOUBLE for any
        /// other number); none where both or neither are text, or the other kind has no such
        /// reading.
        static std::unique_ptr<Support::SqlTypeMetadata> TextReadAsOther(
            const Support::SqlTypeMetadata& in_left,
            const Support::SqlTypeMetadata& in_right);

        /// The column type of a set operation (lookup code 5, 6 or 7).
        static std::unique_ptr<Support::SqlTypeMetadata> CoerceTypeMetadataSetOp(
            const Support::SqlTypeMetadata& in_left,
            const Support::SqlTypeMetadata& in_right,
            std::int32_t in_setOpLookupCode);

        /// The common type and column metadata of several columns as a UNION gives them (the
        /// branches of a CASE); the column metadata comes out unnamed.
        static void CoerceMetadataForUnion(
            ICoercionHandler& in_handler,
            const std::vector<const DSI::IColumn*>& in_resultSetColumn,
            std::unique_ptr<Support::SqlTypeMetadata>& out_metadata,
            std::unique_ptr<DSI::DSIColumnMetadata>& out_colMetadata);

        /// The result columns of a set operation over two column lists of the same count:
        /// per position the handler's type or the standard one, and the merged column
        /// metadata adjusted by the handler.
        static std::unique_ptr<DSI::DSIResultSetColumns> GetMetadataColsForSetOperation(
            ICoercionHandler& in_handler,
            const DSI::IColumns& in_left,
            const DSI::IColumns& in_right,
            std::int32_t in_setOpLookupCode,
            std::int32_t in_sqlErrorCode);

        /// The same over the result columns of two relations; InvalidNumberColumnsSet (the
        /// operation's name) when their widths differ.
        static std::unique_ptr<DSI::DSIResultSetColumns> GetMetadataColsForSetOperation(
            ICoercionHandler& in_handler,
            const AERelationalExpr& in_left,
            const AERelationalExpr& in_right,
            std::int32_t in_setOpLookupCode,
            std::int32_t in_sqlErrorCode);

        /// "UNION", "EXCEPT" or "INTERSECT" for a set-operation lookup code.
        static const char16_t* SetOperationName(std::int32_t in_setOpLookupCode);

        /// The precision an operand brings to a compared type: its own, except that a value
        /// that is no date or time brings none to a time or timestamp (the digits of a number
        /// are no fractional seconds).
        static std::int16_t GetComparedPrecision(const Support::SqlTypeMetadata& in_operand, std::int16_t in_comparedType);

        /// The leading field of an interval type as a single-field interval.
        static std::int16_t GetLeadingIntervalType(std::int16_t in_intervalType);

        /// The octet length of in_length characters of in_bytesPerCharacter bytes each; the
        /// largest signed 64-bit value when the product does not fit.
        static std::int64_t ClampedOctetLength(std::uint64_t in_length, std::uint64_t in_bytesPerCharacter);

        /// A new metadata of the type from the process-wide factory.
        static std::unique_ptr<Support::SqlTypeMetadata> MakeMetadata(std::int16_t in_sqlType, bool in_isUnsigned);
    };
}
