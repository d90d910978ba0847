#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// The operations whose result types the lookup tables give. Note that code 2 is division
    /// and code 3 multiplication, while the operator ids have multiply 2 and divide 3.
    enum AELookupTableCode : std::int32_t
    {
        AE_LTC_ADD = 0,
        AE_LTC_SUBTRACT = 1,
        AE_LTC_DIVIDE = 2,
        AE_LTC_MULTIPLY = 3,
        AE_LTC_COMPARISON = 4,
        AE_LTC_UNION = 5,
        AE_LTC_EXCEPT = 6,
        AE_LTC_INTERSECT = 7
    };

    /// The operator ids of the engine's operations.
    enum SEOperatorId : std::int32_t
    {
        SE_OP_ADD = 0,
        SE_OP_SUBTRACT = 1,
        SE_OP_MULTIPLY = 2,
        SE_OP_DIVIDE = 3,
        SE_OP_UNION = 8,
        SE_OP_EXCEPT = 9,
        SE_OP_INTERSECT = 10
    };

    /// The type algebra of two-operand operations: for addition, subtraction, multiplication,
    /// division, comparison and the set operations, the result SQL type of every ordered pair
    /// of the 36 operand types (rows the left operand, columns the right one), or no type.
    /// The six tables are constant data computed by the compiler from the rules of each
    /// operation; nothing is built at start-up.
    class AESqlTypesLookupTable
    {
    public:
        /// The number of operand types.
        static constexpr std::size_t TYPE_COUNT = 36;

        /// The entry of a pair without a result type.
        static constexpr std::int16_t INVALID_ENTRY = -999;

        /// The result type of the operation for the two operand types. When exactly one side
        /// is unsigned its type is widened first (TINYINT to SMALLINT, SMALLINT to INTEGER,
        /// INTEGER to BIGINT, BIGINT to DECIMAL). A type outside the 36 raises
        /// InvalidSqlDataType; a pair without a result IncompatibleBinaryOperandTypes (the
        /// types as looked up and the operation's text); another code
        /// SEInvalidArgumentException.
        static std::int16_t GetEntry(
            std::int32_t in_lookupCode,
            const Support::SqlTypeMetadata& in_left,
            const Support::SqlTypeMetadata& in_right);

        /// The same for type codes and unsigned flags.
        static std::int16_t GetEntry(
            std::int32_t in_lookupCode,
            std::int16_t in_leftType,
            bool in_leftUnsigned,
            std::int16_t in_rightType,
            bool in_rightUnsigned);

        /// The operation's text in messages ("binary plus" ...); SEInvalidArgumentException
        /// for another code.
        static Support::kelvo_wstring GetStringForLUTCode(std::int32_t in_lookupCode);

        /// The operator id of an arithmetic or set operation; SEInvalidArgumentException for
        /// the comparison and for another code.
        static std::int32_t LUTCodeToOperatorID(std::int32_t in_lookupCode);

        /// The table index of an SQL type (DATE, TIME and TIMESTAMP also by their older codes
        /// 9, 10 and 11); InvalidSqlDataType for a type outside the 36.
        static std::size_t GetIndexForType(std::int16_t in_sqlType);

        /// The SQL type at a table index (the newer codes for dates and times).
        static std::int16_t GetTypeForIndex(std::size_t in_index);

        /// A raw entry: the result type, or INVALID_ENTRY; SEInvalidArgumentException for a
        /// code or index out of range.
        static std::int16_t GetTableEntry(std::int32_t in_lookupCode, std::size_t in_leftIndex, std::size_t in_rightIndex);

        /// The type an unsigned side is looked up as.
        static std::int16_t PromoteUnsignedType(std::int16_t in_sqlType);
    };
}
