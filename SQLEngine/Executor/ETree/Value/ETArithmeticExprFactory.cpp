/*
 * Builds the execution-tree node that computes + - * / or unary minus for operands whose SQL types
 * are already settled. The two public makers reject null operands, offer the operation to an
 * optional hook, and fall back on MakeNewExpr when the hook supplies no functor. MakeNewExpr picks
 * a dispatch type from the result and left metadata and hands an Operands bundle to the maker for
 * numbers, characters, datetimes or intervals. That maker checks that operand and result types
 * agree, then instantiates a node template directly or through a constexpr table of function
 * pointers indexed by value kind. Type combinations without a node end in a SQL error, and no
 * operand is converted here.
 */
#include "SQLEngine/Executor/ETree/Value/ETArithmeticExprFactory.h"

#include <sqlext.h>

#include <array>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETAddCharFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticFunctorsT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETBinaryArithmeticExprT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETIntervalFunctorsT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETNegateFunctorT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETOperIntervalFunctorT.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryArithmeticExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryArithmeticExpr.h"
#include "Support/Assertions.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using Support::SqlTypeMetadata;
        using Support::TDWType;

        /// The value types arithmetic reads, the eleven number types first, in the order of
        /// NumberTypes.
        enum ValueKind : std::size_t
        {
            VK_S8,
            VK_U8,
            VK_S16,
            VK_U16,
            VK_S32,
            VK_U32,
            VK_S64,
            VK_U64,
            VK_REAL,
            VK_DOUBLE,
            // Last of the number kinds; NUMERIC and DECIMAL both map here and share
            // TDWExactNumericType. A number kind added after it would fall outside
            // NUMBER_KIND_COUNT.
            VK_EXACT,
            VK_DATE,
            VK_TIME,
            VK_TIMESTAMP,
            VK_CHAR,
            VK_WCHAR,
            // Not a number kind, so BIT operands get no number arithmetic; only ScalingKindOf lets
            // one through, as a factor or divisor of an interval.
            VK_BIT,
            VK_INTERVAL,
            // Stands for a type without arithmetic and for null metadata. Being the largest value,
            // it fails the "less than count" tests that guard the table lookups.
            VK_OTHER
        };

        // The enumerators start at 0, so VK_EXACT is 10 and this is 11. It is the size of the
        // tables indexed by number kind, and a kind must be below it before it is used as an
        // index.
        constexpr std::size_t NUMBER_KIND_COUNT = VK_EXACT + 1;
        // VK_U64 is 7, so this is 8: the integer kinds are the values 0 to 7, ahead of the
        // floating-point and exact ones. The day-count tables have this many entries.
        constexpr std::size_t INTEGER_KIND_COUNT = VK_U64 + 1;

        using NumberTypes = std::tuple<
            std::int8_t,
            std::uint8_t,
            std::int16_t,
            std::uint16_t,
            std::int32_t,
            std::uint32_t,
            std::int64_t,
            std::uint64_t,
            float,
            double,
            Support::TDWExactNumericType>;

        // Catches a type added to only one of the two lists. It compares the counts, not the
        // order, so swapping two entries would still compile and pair a kind with the wrong C++
        // type.
        static_assert(std::tuple_size_v<NumberTypes> == NUMBER_KIND_COUNT);

        // Turns a kind into its C++ type at compile time: NumberType<VK_S32> is element 4 of the
        // tuple, std::int32_t.
        template <std::size_t K>
        using NumberType = std::tuple_element_t<K, NumberTypes>;

        // Folds types that share one value representation into one kind, such as FLOAT with
        // DOUBLE, or CHAR with VARCHAR and LONGVARCHAR. Signedness stays apart because the integer
        // kinds have separate C++ types.
        ValueKind KindOf(TDWType in_type)
        {
            switch (in_type)
            {
                case Support::TDW_SQL_STINYINT: return VK_S8;
                case Support::TDW_SQL_UTINYINT: return VK_U8;
                case Support::TDW_SQL_SSMALLINT: return VK_S16;
                case Support::TDW_SQL_USMALLINT: return VK_U16;
                case Support::TDW_SQL_SINTEGER: return VK_S32;
                case Support::TDW_SQL_UINTEGER: return VK_U32;
                case Support::TDW_SQL_SBIGINT: return VK_S64;
                case Support::TDW_SQL_UBIGINT: return VK_U64;
                case Support::TDW_SQL_REAL: return VK_REAL;
                case Support::TDW_SQL_FLOAT:
                case Support::TDW_SQL_DOUBLE: return VK_DOUBLE;
                case Support::TDW_SQL_NUMERIC:
                case Support::TDW_SQL_DECIMAL: return VK_EXACT;
                case Support::TDW_SQL_TYPE_DATE: return VK_DATE;
                case Support::TDW_SQL_TYPE_TIME: return VK_TIME;
                case Support::TDW_SQL_TYPE_TIMESTAMP: return VK_TIMESTAMP;
                case Support::TDW_SQL_CHAR:
                case Support::TDW_SQL_VARCHAR:
                case Support::TDW_SQL_LONGVARCHAR: return VK_CHAR;
                case Support::TDW_SQL_WCHAR:
                case Support::TDW_SQL_WVARCHAR:
                case Support::TDW_SQL_WLONGVARCHAR: return VK_WCHAR;
                case Support::TDW_SQL_BIT: return VK_BIT;
                case Support::TDW_SQL_INTERVAL_YEAR:
                case Support::TDW_SQL_INTERVAL_MONTH:
                case Support::TDW_SQL_INTERVAL_DAY:
                case Support::TDW_SQL_INTERVAL_HOUR:
                case Support::TDW_SQL_INTERVAL_MINUTE:
                case Support::TDW_SQL_INTERVAL_SECOND:
                case Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                case Support::TDW_SQL_INTERVAL_DAY_TO_HOUR:
                case Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                case Support::TDW_SQL_INTERVAL_DAY_TO_SECOND:
                case Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                case Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                case Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND: return VK_INTERVAL;
                default: return VK_OTHER;
            }
        }

        // Accepts null so that the missing right side of a unary minus can be classified without a
        // check in the caller; it yields VK_OTHER, which matches no number, character or datetime
        // kind.
        ValueKind KindOf(const SqlTypeMetadata* in_metadata)
        {
            return (nullptr == in_metadata) ? VK_OTHER : KindOf(in_metadata->GetTDWType());
        }

        // One comparison is enough because the integer kinds come first in ValueKind. A true
        // result also means that the kind is a valid index into a day-count table.
        bool IsInteger(ValueKind in_kind)
        {
            return in_kind < INTEGER_KIND_COUNT;
        }

        /// The interval class of an interval type: single-field types share one class.
        enum IntervalClass : std::size_t
        {
            IC_SINGLE_FIELD,
            IC_YEAR_MONTH,
            IC_DAY_HOUR,
            IC_DAY_MINUTE,
            IC_HOUR_MINUTE,
            // SECOND has a single field too, but its values are held in TDWSecondInterval and not
            // in TDWSingleFieldInterval, so it needs a class of its own.
            IC_SECOND,
            IC_DAY_SECOND,
            IC_HOUR_SECOND,
            IC_MINUTE_SECOND,
            // Equals no value of INTERVAL_CLASS_OF, so null metadata and types that are not
            // intervals fail the class comparisons in MakeIntervalExpr.
            IC_NONE
        };

        // Tells at run time which C++ interval type holds values of the described SQL type.
        // MakeIntervalExpr compares it with INTERVAL_CLASS_OF, the compile-time counterpart; the
        // two mappings must agree, or a node would be built for the wrong value layout.
        IntervalClass IntervalClassOf(const SqlTypeMetadata* in_metadata)
        {
            if (nullptr == in_metadata)
            {
                return IC_NONE;
            }
            switch (in_metadata->GetTDWType())
            {
                case Support::TDW_SQL_INTERVAL_YEAR:
                case Support::TDW_SQL_INTERVAL_MONTH:
                case Support::TDW_SQL_INTERVAL_DAY:
                case Support::TDW_SQL_INTERVAL_HOUR:
                case Support::TDW_SQL_INTERVAL_MINUTE: return IC_SINGLE_FIELD;
                case Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH: return IC_YEAR_MONTH;
                case Support::TDW_SQL_INTERVAL_DAY_TO_HOUR: return IC_DAY_HOUR;
                case Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE: return IC_DAY_MINUTE;
                case Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE: return IC_HOUR_MINUTE;
                case Support::TDW_SQL_INTERVAL_SECOND: return IC_SECOND;
                case Support::TDW_SQL_INTERVAL_DAY_TO_SECOND: return IC_DAY_SECOND;
                case Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND: return IC_HOUR_SECOND;
                case Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND: return IC_MINUTE_SECOND;
                default: return IC_NONE;
            }
        }

        // The last branch is a catch-all: a type not named in the chain becomes IC_MINUTE_SECOND.
        // A new interval type therefore needs its own test here as well as a case in
        // IntervalClassOf.
        template <typename I>
        constexpr IntervalClass INTERVAL_CLASS_OF = std::is_same_v<I, Support::TDWSingleFieldInterval> ? IC_SINGLE_FIELD
            : std::is_same_v<I, Support::TDWYearMonthInterval>                                         ? IC_YEAR_MONTH
            : std::is_same_v<I, Support::TDWDayHourInterval>                                           ? IC_DAY_HOUR
            : std::is_same_v<I, Support::TDWDayMinuteInterval>                                         ? IC_DAY_MINUTE
            : std::is_same_v<I, Support::TDWHourMinuteInterval>                                        ? IC_HOUR_MINUTE
            : std::is_same_v<I, Support::TDWSecondInterval>                                            ? IC_SECOND
            : std::is_same_v<I, Support::TDWDaySecondInterval>                                         ? IC_DAY_SECOND
            : std::is_same_v<I, Support::TDWHourSecondInterval>                                        ? IC_HOUR_SECOND
                                                                                                       : IC_MINUTE_SECOND;

        // Errors ------------------------------------------------------------------------

        /// SE_ERR_INVALID_BINARY_ARITH_TYPE with the two type names in the order given and
        /// the operator's text.
        [[noreturn]] void ThrowBinaryTypeError(
            const SqlTypeMetadata* in_first,
            const SqlTypeMetadata* in_second,
            SEArithmeticExprType in_exprType)
        {
            // The first metadata must not be null, as its name is read unconditionally. The second
            // may be null and then contributes an empty string, which keeps the number of message
            // parameters at three.
            Support::LocalizableStringVecBuilder parameters(3);
            parameters.AddParameter(in_first->GetTypeName());
            parameters.AddParameter(
                (nullptr == in_second) ? Support::kelvo_wstring("") : Support::kelvo_wstring(in_second->GetTypeName()));
            parameters.AddParameter(SEGetStringForArithmeticFn(in_exprType));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_BINARY_ARITH_TYPE), parameters.GetParameters());
        }

        // Returns the name by value. Callers pass c_str() of the temporary straight into
        // AddParameter, where it lives until that full expression ends; storing the pointer for
        // later use would leave it dangling.
        std::string GetSqlTypeName(std::int16_t in_sqlType)
        {
            return Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(
                in_sqlType);
        }

        /// SE_ERR_INVALID_ARITH_TYPE: unary minus of a type that has no negative.
        [[noreturn]] void ThrowNegationTypeError(std::int16_t in_sqlType)
        {
            // Works from a SQL type code, not from metadata, so the message names the type the
            // operation was dispatched on.
            Support::LocalizableStringVecBuilder parameters(2);
            parameters.AddParameter(GetSqlTypeName(in_sqlType).c_str());
            parameters.AddParameter(SEGetStringForArithmeticFn(SE_ARITH_NEGATE));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ARITH_TYPE), parameters.GetParameters());
        }

        /// The rejection of an operation whose operand types do not fit the node's value
        /// types: the binary error, or the negation error for unary minus.
        [[noreturn]] void ThrowTypeError(
            SEArithmeticExprType in_exprType,
            std::int16_t in_dispatchType,
            const SqlTypeMetadata* in_lMetadata,
            const SqlTypeMetadata* in_rMetadata)
        {
            // Negation is tested first because it has only one operand; the binary message would
            // have no second type to name.
            if (SE_ARITH_NEGATE == in_exprType)
            {
                ThrowNegationTypeError(in_dispatchType);
            }
            ThrowBinaryTypeError(in_lMetadata, in_rMetadata, in_exprType);
        }

        // Node creators ------------------------------------------------------------------

        /// What a node is built from; the makers exchange the sides where the node wants the
        /// datetime or the interval on its left.
        struct Operands
        {
            // The metadata pointers are only borrowed: nothing in this code frees them. For unary
            // minus m_rMetadata is null and m_right is an empty pointer.
            SEArithmeticExprType m_exprType;
            SqlTypeMetadata* m_lMetadata;
            ETValueExprPtr m_left;
            SqlTypeMetadata* m_rMetadata;
            ETValueExprPtr m_right;

            // Swaps metadata and expression together so that each expression stays paired with the
            // description of its own type. The operator is left as it is, so this is valid only
            // where the order does not matter, which is why it is called for + and * but not for -
            // or /.
            void Exchange()
            {
                std::swap(m_lMetadata, m_rMetadata);
                std::swap(m_left, m_right);
            }
        };

        using Creator = ETValueExpr* (*)(const Operands&);

        // One instantiation per functor, all with the same signature, so their addresses fit into
        // the Creator tables. The functor type fixes the result and operand value types at compile
        // time; the caller must have checked the metadata against them, as nothing is checked
        // here. The node is allocated with new and returned as a raw pointer, so the caller takes
        // ownership.
        template <typename Functor>
        ETValueExpr* CreateBinary(const Operands& in_operands)
        {
            return new ETBinaryArithmeticExprT<Functor>(
                in_operands.m_exprType,
                in_operands.m_lMetadata,
                in_operands.m_left,
                in_operands.m_rMetadata,
                in_operands.m_right);
        }

        // Reads only the left side of the operands. The single metadata given to the node
        // describes its operand, which the makers have required to match the result.
        template <typename T>
        ETValueExpr* CreateNegation(const Operands& in_operands)
        {
            return new ETNegateExprT<T>(in_operands.m_lMetadata, in_operands.m_left);
        }

        // Yields null for an unsigned type, so the table keeps one slot per number kind and the
        // gap is found at run time. The constexpr branch also prevents ETNegateExprT from being
        // instantiated for unsigned types.
        template <typename T>
        constexpr Creator NegationCreator()
        {
            if constexpr (std::is_unsigned_v<T>)
            {
                return nullptr;
            }
            else
            {
                return &CreateNegation<T>;
            }
        }

        /// + - * / of one number type, by value kind.
        template <SEArithmeticExprType Op, std::size_t... K>
        constexpr std::array<Creator, sizeof...(K)> MakeNumberCreators(std::index_sequence<K...>)
        {
            // The pack expands in index order, so the entry at position K handles kind K. For K =
            // 4 that is int32 op int32 giving int32, reached through VK_S32.
            return {&CreateBinary<ETArithmeticOpFunctorT<Op, NumberType<K>, NumberType<K>, NumberType<K>>>...};
        }

        template <std::size_t... K>
        constexpr std::array<Creator, sizeof...(K)> MakeNegationCreators(std::index_sequence<K...>)
        {
            // Same layout as the number tables, but the slots of VK_U8, VK_U16, VK_U32 and VK_U64
            // hold null, so an entry must be tested before it is called.
            return {NegationCreator<NumberType<K>>()...};
        }

        // Passed as arguments only so that the table builders can deduce their index packs, 0 to
        // 10 here and 0 to 7 for the integers.
        constexpr auto NUMBER_INDICES = std::make_index_sequence<NUMBER_KIND_COUNT>();
        constexpr auto INTEGER_INDICES = std::make_index_sequence<INTEGER_KIND_COUNT>();

        // The outer index is the operator's own enum value, so the rows must stay in the order of
        // SEArithmeticExprType, with plus at 0. Reordering either side would silently select a
        // different operation.
        constexpr std::array<std::array<Creator, NUMBER_KIND_COUNT>, 4> NUMBER_CREATORS = {
            MakeNumberCreators<SE_ARITH_PLUS>(NUMBER_INDICES),
            MakeNumberCreators<SE_ARITH_MINUS>(NUMBER_INDICES),
            MakeNumberCreators<SE_ARITH_MULTIPLY>(NUMBER_INDICES),
            MakeNumberCreators<SE_ARITH_DIVIDE>(NUMBER_INDICES)};

        constexpr std::array<Creator, NUMBER_KIND_COUNT> NEGATION_CREATORS = MakeNegationCreators(NUMBER_INDICES);

        /// A date or timestamp moved by an integer day count, by the count's value kind.
        template <SEArithmeticExprType Op, typename D, std::size_t... K>
        constexpr std::array<Creator, sizeof...(K)> MakeDayCountCreators(std::index_sequence<K...>)
        {
            // Result and left operand share the datetime type D and only the count's type varies.
            // The tables are built over the integer kinds alone, so REAL, DOUBLE and exact numeric
            // counts have no entry and must be turned away before the lookup.
            return {&CreateBinary<ETArithmeticOpFunctorT<Op, D, D, NumberType<K>>>...};
        }

        /// The 23 datetime-interval pairs, one direction.
        template <SEArithmeticExprType Op, std::size_t... P>
        constexpr std::array<Creator, sizeof...(P)> MakeDatetimeIntervalCreators(std::index_sequence<P...>)
        {
            // P is a position in DATETIME_INTERVAL_PAIRS, and the functor takes its types from
            // that pair. Position P of the table therefore serves pair P.
            return {&CreateBinary<ETOperIntervalFunctorT<P, Op>>...};
        }

        // Taken from the size of the pair list, so a pair added there gets an entry in both tables
        // below without a change here.
        constexpr auto PAIR_INDICES = std::make_index_sequence<DATETIME_INTERVAL_PAIRS.size()>();

        // Both tables have the layout of DATETIME_INTERVAL_PAIRS, so one index from
        // FindDatetimeIntervalPair works for either. An index equal to or above the list's size
        // means that there is no such pair and must not be used.
        constexpr std::array<Creator, DATETIME_INTERVAL_PAIRS.size()> DATETIME_INTERVAL_ADDERS =
            MakeDatetimeIntervalCreators<SE_ARITH_PLUS>(PAIR_INDICES);
        constexpr std::array<Creator, DATETIME_INTERVAL_PAIRS.size()> DATETIME_INTERVAL_SUBTRACTERS =
            MakeDatetimeIntervalCreators<SE_ARITH_MINUS>(PAIR_INDICES);

        /// Interval times or divided by a number, by the number's value kind.
        template <typename I, std::size_t... K>
        constexpr std::array<Creator, sizeof...(K)> MakeIntervalMultiplyCreators(std::index_sequence<K...>)
        {
            // The interval is the functor's left type and the number its right one; a number
            // written first has to be moved to the right before this table is used.
            return {&CreateBinary<ETMultiplyIntervalFunctorT<I, I, NumberType<K>>>...};
        }

        template <typename I, std::size_t... K>
        constexpr std::array<Creator, sizeof...(K)> MakeIntervalDivideCreators(std::index_sequence<K...>)
        {
            // Interval types with a seconds part are divided by a separate functor. The test is
            // made at compile time, so only the functor that applies is instantiated for I.
            if constexpr (ETIntervalOps::HAS_SECONDS<I>)
            {
                return {&CreateBinary<ETDivideIntervalSecondFunctorT<I, I, NumberType<K>>>...};
            }
            else
            {
                return {&CreateBinary<ETDivideFunctorT<I, I, NumberType<K>>>...};
            }
        }

        /// The number kind an interval is scaled by: BIT counts as an unsigned 8-bit value.
        ValueKind ScalingKindOf(const SqlTypeMetadata* in_metadata)
        {
            const ValueKind kind = KindOf(in_metadata);
            if (VK_BIT == kind)
            {
                return VK_U8;
            }
            return (kind < NUMBER_KIND_COUNT) ? kind : VK_OTHER;
        }

        // Makers ------------------------------------------------------------------------

        /// Every operator on an interval of class I: + and - of two values of I, I times or
        /// divided by a number (a number times I is built with the operands exchanged), and
        /// unary minus.
        template <typename I>
        ETValueExpr* MakeIntervalExpr(const SqlTypeMetadata* in_resultMetadata, std::int16_t in_dispatchType, Operands in_operands)
        {
            constexpr IntervalClass CLASS = INTERVAL_CLASS_OF<I>;
            const SEArithmeticExprType exprType = in_operands.m_exprType;
            // Computed once for all operators: in each accepted case the result is an interval of
            // the same class as the interval operand.
            const bool resultFits = (CLASS == IntervalClassOf(in_resultMetadata));
            switch (exprType)
            {
                case SE_ARITH_NEGATE:
                {
                    if (!resultFits || (CLASS != IntervalClassOf(in_operands.m_lMetadata)))
                    {
                        ThrowNegationTypeError(in_dispatchType);
                    }
                    return CreateNegation<I>(in_operands);
                }
                case SE_ARITH_PLUS:
                case SE_ARITH_MINUS:
                {
                    KELVO_ASSERT(in_operands.m_rMetadata);
                    if (!resultFits || (CLASS != IntervalClassOf(in_operands.m_lMetadata)) ||
                        (CLASS != IntervalClassOf(in_operands.m_rMetadata)))
                    {
                        ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
                    }
                    return (SE_ARITH_PLUS == exprType) ? CreateBinary<ETAddFunctorT<I, I, I>>(in_operands)
                                                       : CreateBinary<ETSubtractFunctorT<I, I, I>>(in_operands);
                }
                case SE_ARITH_MULTIPLY:
                {
                    // Static, so the table exists once per interval type as constant data and is
                    // not rebuilt for each call.
                    static constexpr auto CREATORS = MakeIntervalMultiplyCreators<I>(NUMBER_INDICES);
                    KELVO_ASSERT(in_operands.m_rMetadata);
                    // With 3 * INTERVAL DAY the left side is the number, so the sides are swapped
                    // and the node computes INTERVAL DAY * 3. The number's kind has to be read
                    // after this step, since only then is the number on the right.
                    if (!in_operands.m_lMetadata->IsIntervalType())
                    {
                        in_operands.Exchange();
                    }
                    // Named as they stand in the node: the interval first.
                    const ValueKind number = ScalingKindOf(in_operands.m_rMetadata);
                    if (!resultFits || (CLASS != IntervalClassOf(in_operands.m_lMetadata)) || (VK_OTHER == number))
                    {
                        ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
                    }
                    // The index is in range because ScalingKindOf returns a number kind or
                    // VK_OTHER, and VK_OTHER has just been rejected.
                    return CREATORS[number](in_operands);
                }
                case SE_ARITH_DIVIDE:
                {
                    static constexpr auto CREATORS = MakeIntervalDivideCreators<I>(NUMBER_INDICES);
                    KELVO_ASSERT(in_operands.m_rMetadata);
                    // No exchange here: a number divided by an interval has no meaning in this
                    // table, so the interval must already be on the left.
                    const ValueKind number = ScalingKindOf(in_operands.m_rMetadata);
                    if (!resultFits || (CLASS != IntervalClassOf(in_operands.m_lMetadata)) || (VK_OTHER == number))
                    {
                        ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
                    }
                    return CREATORS[number](in_operands);
                }
                // Operators other than the five above have no interval form. The throw does not
                // return, so control cannot run off the end of the function.
                default:
                    KELVO_ASSERT(in_operands.m_rMetadata);
                    ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
            }
        }

        template <typename I>
        ETValueExpr* MakeNewIntervalExpression(
            const SqlTypeMetadata* in_resultMetadata,
            std::int16_t in_dispatchType,
            Operands in_operands)
        {
            // Ties the dispatch cases to the value type: sending an interval with seconds through
            // this maker fails to compile. MakeNewIntervalSecondsExpression holds the opposite
            // condition, and both then share MakeIntervalExpr.
            static_assert(!ETIntervalOps::HAS_SECONDS<I>);
            return MakeIntervalExpr<I>(in_resultMetadata, in_dispatchType, std::move(in_operands));
        }

        template <typename I>
        ETValueExpr* MakeNewIntervalSecondsExpression(
            const SqlTypeMetadata* in_resultMetadata,
            std::int16_t in_dispatchType,
            Operands in_operands)
        {
            static_assert(ETIntervalOps::HAS_SECONDS<I>);
            return MakeIntervalExpr<I>(in_resultMetadata, in_dispatchType, std::move(in_operands));
        }

        /// The numbers: + - * / and unary minus of one number type, which the result fixes
        /// (the width from the dispatch type, the sign from the result) and both operands
        /// must carry.
        ETValueExpr* MakeNumberExpr(
            const SqlTypeMetadata* in_resultMetadata,
            std::int16_t in_dispatchType,
            const Operands& in_operands)
        {
            // Signedness is taken from the result because the SQL type codes used for dispatch are
            // the same for signed and unsigned integers.
            const bool isUnsigned = in_resultMetadata->IsUnsigned();
            ValueKind kind = VK_OTHER;
            switch (in_dispatchType)
            {
                case SQL_TINYINT: kind = isUnsigned ? VK_U8 : VK_S8; break;
                case SQL_SMALLINT: kind = isUnsigned ? VK_U16 : VK_S16; break;
                case SQL_INTEGER: kind = isUnsigned ? VK_U32 : VK_S32; break;
                case SQL_BIGINT: kind = isUnsigned ? VK_U64 : VK_S64; break;
                case SQL_REAL: kind = VK_REAL; break;
                case SQL_FLOAT:
                case SQL_DOUBLE: kind = VK_DOUBLE; break;
                // Only SQL_NUMERIC and SQL_DECIMAL get here, since MakeNewExpr calls this maker
                // for number types alone.
                default: kind = VK_EXACT; break;
            }
            const SEArithmeticExprType exprType = in_operands.m_exprType;
            // Has to come before the table lookup: the operator is used as an array index below,
            // and a value outside plus to negate would read beyond the table.
            if ((exprType < SE_ARITH_PLUS) || (exprType > SE_ARITH_NEGATE))
            {
                SETHROW_INVALID_ARG();
            }
            const bool isNegation = (SE_ARITH_NEGATE == exprType);
            // All sides must be of exactly one kind. A SQL_INTEGER left operand with an unsigned
            // result selects VK_U32; if that operand is itself signed, its kind is VK_S32 and the
            // operation is rejected. The right side is skipped for negation, which has none.
            if ((kind != KindOf(in_resultMetadata)) || (kind != KindOf(in_operands.m_lMetadata)) ||
                (!isNegation && (kind != KindOf(in_operands.m_rMetadata))))
            {
                ThrowTypeError(exprType, in_dispatchType, in_operands.m_lMetadata, in_operands.m_rMetadata);
            }
            if (isNegation)
            {
                const Creator creator = NEGATION_CREATORS[kind];
                // Null marks the unsigned integer kinds. They pass the kind check above, so this
                // is where their unary minus is refused.
                if (nullptr == creator)
                {
                    ThrowNegationTypeError(in_dispatchType);
                }
                return creator(in_operands);
            }
            // Negation has returned by now, so the operator is one of the four rows, and the kind
            // check limits the column to the number kinds. A plus on VK_DOUBLE reads row 0, column
            // 9.
            return NUMBER_CREATORS[exprType][kind](in_operands);
        }

        /// Character +: the narrow or the wide concatenation; both operands and the result
        /// must be character data of the same width and encoding, since bytes are copied as
        /// they are.
        ETValueExpr* MakeCharacterExpr(
            const SqlTypeMetadata* in_resultMetadata,
            std::int16_t in_dispatchType,
            const Operands& in_operands,
            ValueKind in_kind)
        {
            const SEArithmeticExprType exprType = in_operands.m_exprType;
            // Handled apart so that a unary minus on text reports the negation error; the binary
            // message expects two operands.
            if (SE_ARITH_NEGATE == exprType)
            {
                ThrowNegationTypeError(in_dispatchType);
            }
            const SqlTypeMetadata* left = in_operands.m_lMetadata;
            const SqlTypeMetadata* right = in_operands.m_rMetadata;
            // The kind tests come before the encoding tests on purpose: KindOf accepts null
            // metadata and gives VK_OTHER, so the short-circuit stops before GetEncoding is called
            // on a null right side.
            if ((SE_ARITH_PLUS != exprType) || (in_kind != KindOf(left)) || (in_kind != KindOf(right)) ||
                (in_kind != KindOf(in_resultMetadata)) || (left->GetEncoding() != right->GetEncoding()) ||
                (left->GetEncoding() != in_resultMetadata->GetEncoding()))
            {
                ThrowBinaryTypeError(left, right, exprType);
            }
            return (VK_CHAR == in_kind) ? CreateBinary<ETAddCharFunctor>(in_operands)
                                        : CreateBinary<ETAddWCharFunctor>(in_operands);
        }

        // Timestamp is the fallback for a type that is neither date nor time, so D must be one of
        // the three datetime types.
        template <typename D>
        constexpr ValueKind DATETIME_KIND = std::is_same_v<D, Support::TDWDate> ? VK_DATE
            : std::is_same_v<D, Support::TDWTime>                              ? VK_TIME
                                                                               : VK_TIMESTAMP;

        /// The day difference of two dates or timestamps, by the classes of both sides.
        template <typename L>
        ETValueExpr* MakeDayDifference(const Operands& in_operands)
        {
            // Relies on the caller having checked that the right side is a DATE or a TIMESTAMP;
            // whatever is not a DATE is read as a TIMESTAMP. The result is a double in both cases,
            // and L is the left side's type, so DATE - TIMESTAMP needs no conversion beforehand.
            if (VK_DATE == KindOf(in_operands.m_rMetadata))
            {
                return CreateBinary<ETSubtractFunctorT<double, L, Support::TDWDate>>(in_operands);
            }
            return CreateBinary<ETSubtractFunctorT<double, L, Support::TDWTimestamp>>(in_operands);
        }

        /// DATE, TIME and TIMESTAMP: moved by an interval (either order for +), DATE and
        /// TIMESTAMP also by a day count and subtracted from each other, DATE and TIMESTAMP
        /// negated.
        template <typename D>
        ETValueExpr* MakeDatetimeExpr(const SqlTypeMetadata* in_resultMetadata, std::int16_t in_dispatchType, Operands in_operands)
        {
            constexpr ValueKind KIND = DATETIME_KIND<D>;
            // False for TIME. The branches under it are then dropped at compile time, so no
            // day-count, day-difference or negation code is instantiated for times.
            constexpr bool MOVES_BY_DAYS = (VK_TIME != KIND);
            const SEArithmeticExprType exprType = in_operands.m_exprType;
            const bool resultFits = (KIND == KindOf(in_resultMetadata));
            // This is the result's type and not always a datetime: for a subtraction of two
            // datetimes it can be an interval or a number, which the minus case tests.
            const TDWType datetimeType = in_resultMetadata->GetTDWType();
            switch (exprType)
            {
                case SE_ARITH_NEGATE:
                {
                    if constexpr (MOVES_BY_DAYS)
                    {
                        if (resultFits && (KIND == KindOf(in_operands.m_lMetadata)))
                        {
                            return CreateNegation<D>(in_operands);
                        }
                    }
                    // Reached for TIME and for mismatched types. It throws, so control does not
                    // fall into the addition case.
                    ThrowNegationTypeError(in_dispatchType);
                }
                case SE_ARITH_PLUS:
                {
                    // The datetime goes to the node's left whichever side it stands on.
                    const bool exchanged = (KIND != KindOf(in_operands.m_lMetadata));
                    // For INTERVAL DAY + DATE the left side is not a DATE, so the sides change
                    // places and one table entry serves both orders. If neither side is of this
                    // kind, the check after the swap fails and the operation is rejected.
                    if (exchanged)
                    {
                        in_operands.Exchange();
                    }
                    // Read after the exchange, when the right side holds the interval or the day
                    // count.
                    const ValueKind other = KindOf(in_operands.m_rMetadata);
                    if (resultFits && (KIND == KindOf(in_operands.m_lMetadata)))
                    {
                        if constexpr (MOVES_BY_DAYS)
                        {
                            // DATE + INTEGER has VK_S32 on the right and uses entry 4, which reads
                            // the count as std::int32_t. This test must precede the lookup because
                            // the table has entries for integer kinds only.
                            if (IsInteger(other))
                            {
                                static constexpr auto CREATORS =
                                    MakeDayCountCreators<SE_ARITH_PLUS, D>(INTEGER_INDICES);
                                return CREATORS[other](in_operands);
                            }
                        }
                        // The result's type can stand in for the left operand's here, because both
                        // were just found to be of the same datetime kind, and each of these kinds
                        // comes from a single type.
                        const std::size_t pair =
                            FindDatetimeIntervalPair(datetimeType, in_operands.m_rMetadata->GetTDWType());
                        if (pair < DATETIME_INTERVAL_PAIRS.size())
                        {
                            return DATETIME_INTERVAL_ADDERS[pair](in_operands);
                        }
                    }
                    // The datetime's name comes first either way.
                    ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
                }
                case SE_ARITH_MINUS:
                {
                    const ValueKind left = KindOf(in_operands.m_lMetadata);
                    const ValueKind right = KindOf(in_operands.m_rMetadata);
                    // Subtraction is never turned round, so the datetime must be on the left;
                    // INTERVAL - DATE goes straight to the error.
                    if (KIND == left)
                    {
                        if constexpr (MOVES_BY_DAYS)
                        {
                            // The result kind is checked along with the count: DATE - INTEGER must
                            // give a DATE, while two datetimes subtracted give another type and
                            // are handled below.
                            if (resultFits && IsInteger(right))
                            {
                                static constexpr auto CREATORS =
                                    MakeDayCountCreators<SE_ARITH_MINUS, D>(INTEGER_INDICES);
                                return CREATORS[right](in_operands);
                            }
                            // The difference of two datetimes has two forms, chosen by the
                            // result's type. INTERVAL DAY TO SECOND gives an interval, DOUBLE a
                            // number of days. DATE and TIMESTAMP may be mixed, since each side is
                            // read as its own type.
                            if (((VK_DATE == right) || (VK_TIMESTAMP == right)) &&
                                (Support::TDW_SQL_INTERVAL_DAY_TO_SECOND == datetimeType))
                            {
                                return (VK_DATE == right)
                                           ? CreateBinary<ETSubtractFunctorT<Support::TDWDaySecondInterval, D, Support::TDWDate>>(in_operands)
                                           : CreateBinary<ETSubtractFunctorT<Support::TDWDaySecondInterval, D, Support::TDWTimestamp>>(
                                                 in_operands);
                            }
                            if ((VK_DOUBLE == KindOf(in_resultMetadata)) && ((VK_DATE == right) || (VK_TIMESTAMP == right)))
                            {
                                return MakeDayDifference<D>(in_operands);
                            }
                        }
                        // Uses the left operand's type, not the result's, because in a subtraction
                        // the result has not yet been shown to be a datetime; that is tested
                        // together with the index below.
                        const std::size_t pair =
                            FindDatetimeIntervalPair(in_operands.m_lMetadata->GetTDWType(), in_operands.m_rMetadata->GetTDWType());
                        if (resultFits && (pair < DATETIME_INTERVAL_PAIRS.size()))
                        {
                            return DATETIME_INTERVAL_SUBTRACTERS[pair](in_operands);
                        }
                    }
                    ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
                }
                default:
                    ThrowBinaryTypeError(in_operands.m_lMetadata, in_operands.m_rMetadata, exprType);
            }
        }
    }

    // The metadata describes operands and result as they already are; an operand of another type
    // must be converted before the call. The returned node is newly allocated and belongs to the
    // caller, and the operand pointers are moved into it or into the operands it is built from.
    ETValueExpr* ETArithmeticExprFactory::MakeNewBinaryExpr(
        SEArithmeticExprType in_exprType,
        Support::SqlTypeMetadata* in_resultMetadata,
        Support::SqlTypeMetadata* in_lMetadata,
        ETValueExprPtr in_leftOperand,
        Support::SqlTypeMetadata* in_rMetadata,
        ETValueExprPtr in_rightOperand,
        DSIExtOperatorFunctorFactory* in_hook)
    {
        // Checked before the hook is asked, so a hook is not called for an operation that cannot
        // be built.
        if (in_leftOperand.IsNull() || in_rightOperand.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
        std::unique_ptr<IETArithmeticFunctor> functor;
        if (nullptr != in_hook)
        {
            // The hook answers through the functor reference; leaving it empty declines the
            // operation and selects the built-in node.
            in_hook->CreateBinaryArithmeticFunctor(functor, in_exprType, in_resultMetadata);
        }
        // A functor from the hook takes precedence, and the type checks of the built-in makers are
        // then not run: the functor has to suit the operand and result types by itself. The result
        // metadata goes to the hook but not to the node.
        if (functor)
        {
            return new ETBinaryArithmeticExpr(
                in_exprType,
                in_lMetadata,
                std::move(in_leftOperand),
                in_rMetadata,
                std::move(in_rightOperand),
                std::move(functor));
        }
        return MakeNewExpr(
            in_exprType,
            in_resultMetadata,
            in_lMetadata,
            std::move(in_leftOperand),
            in_rMetadata,
            std::move(in_rightOperand));
    }

    // One metadata serves as both operand and result type, so unary minus cannot change the type.
    ETValueExpr* ETArithmeticExprFactory::MakeNewUnaryExpr(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_operand,
        DSIExtOperatorFunctorFactory* in_hook)
    {
        if (in_operand.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
        std::unique_ptr<IETArithmeticFunctor> functor;
        if (nullptr != in_hook)
        {
            in_hook->CreateUnaryArithmeticFunctor(functor, in_metadata);
        }
        if (functor)
        {
            return new ETUnaryArithmeticExpr(in_metadata, std::move(in_operand), std::move(functor));
        }
        // The right side is given as null metadata and an empty pointer, the form that the makers
        // expect for negation.
        return MakeNewExpr(SE_ARITH_NEGATE, in_metadata, in_metadata, std::move(in_operand), nullptr, ETValueExprPtr());
    }

    // Chooses the maker. Neither operand's type is enough alone, because an interval or a number
    // may stand on the left of an operation whose result is a datetime or an interval; the
    // result's type therefore overrides the left one in those cases.
    ETValueExpr* ETArithmeticExprFactory::MakeNewExpr(
        SEArithmeticExprType in_exprType,
        Support::SqlTypeMetadata* in_resultMetadata,
        Support::SqlTypeMetadata* in_lMetadata,
        ETValueExprPtr in_leftOperand,
        Support::SqlTypeMetadata* in_rMetadata,
        ETValueExprPtr in_rightOperand)
    {
        KELVO_ASSERT((SE_ARITH_NEGATION == in_exprType) || in_rMetadata);
        KELVO_ASSERT(in_resultMetadata && in_lMetadata);

        // The left operand decides unless the switch below replaces it. That covers TIMESTAMP -
        // DATE with an interval or double result, which must still reach the timestamp maker.
        std::int16_t dispatchType = in_lMetadata->GetSqlType();
        // With INTERVAL DAY + DATE giving DATE, the left type would lead to the interval maker,
        // which has no datetime form; the result's type sends it to the date maker, where the
        // sides are exchanged.
        switch (in_resultMetadata->GetTDWType())
        {
            case Support::TDW_SQL_TYPE_TIMESTAMP: dispatchType = SQL_TYPE_TIMESTAMP; break;
            case Support::TDW_SQL_TYPE_DATE: dispatchType = SQL_TYPE_DATE; break;
            case Support::TDW_SQL_TYPE_TIME: dispatchType = SQL_TYPE_TIME; break;
            default:
                // For 3 * INTERVAL DAY the left type is a number, and MakeNumberExpr would reject
                // it. Division needs no such rule, as its interval is on the left already.
                if ((SE_ARITH_MULTIPLY == in_exprType) && in_resultMetadata->IsIntervalType())
                {
                    dispatchType = in_resultMetadata->GetSqlType();
                }
                break;
        }

        // The operand pointers are moved from here on and must be reached through the bundle. The
        // metadata pointers are plain copies, so the parameters stay usable for the error messages
        // below.
        Operands operands{in_exprType, in_lMetadata, std::move(in_leftOperand), in_rMetadata, std::move(in_rightOperand)};
        switch (dispatchType)
        {
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                // The dispatch type goes along because MakeNumberExpr derives the width from it,
                // and the other makers name it in negation errors.
                return MakeNumberExpr(in_resultMetadata, dispatchType, operands);
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
                // The kind tells one shared maker which width to demand: VK_CHAR here, VK_WCHAR
                // for the wide types below.
                return MakeCharacterExpr(in_resultMetadata, dispatchType, operands, VK_CHAR);
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
                return MakeCharacterExpr(in_resultMetadata, dispatchType, operands, VK_WCHAR);
            case SQL_BIT:
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                // No arithmetic exists with these types on the left, whatever the operator. The
                // call never returns, so there is no fall-through into the date case.
                ThrowTypeError(in_exprType, dispatchType, in_lMetadata, in_rMetadata);
            // Both codes are listed for each datetime type because the dispatch type may come from
            // the left operand's own SQL type, not only from the SQL_TYPE_ constants assigned
            // above.
            case SQL_DATE:
            case SQL_TYPE_DATE:
                return MakeDatetimeExpr<Support::TDWDate>(in_resultMetadata, dispatchType, std::move(operands));
            case SQL_TIME:
            case SQL_TYPE_TIME:
                return MakeDatetimeExpr<Support::TDWTime>(in_resultMetadata, dispatchType, std::move(operands));
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return MakeDatetimeExpr<Support::TDWTimestamp>(in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                // These five types share one C++ value type and so one instantiation; SECOND is
                // dispatched separately to the makers for intervals with seconds.
                return MakeNewIntervalExpression<Support::TDWSingleFieldInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return MakeNewIntervalExpression<Support::TDWYearMonthInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_DAY_TO_HOUR:
                return MakeNewIntervalExpression<Support::TDWDayHourInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return MakeNewIntervalExpression<Support::TDWDayMinuteInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return MakeNewIntervalExpression<Support::TDWHourMinuteInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_SECOND:
                return MakeNewIntervalSecondsExpression<Support::TDWSecondInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_DAY_TO_SECOND:
                return MakeNewIntervalSecondsExpression<Support::TDWDaySecondInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return MakeNewIntervalSecondsExpression<Support::TDWHourSecondInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return MakeNewIntervalSecondsExpression<Support::TDWMinuteSecondInterval>(
                    in_resultMetadata, dispatchType, std::move(operands));
            // Leaves the switch to report a SQL type that no case covers; the other paths have
            // returned or thrown.
            default:
                break;
        }
        // Names the left operand's SQL type and adds the source position, so the message shows
        // where the dispatch gave up.
        Support::LocalizableStringVecBuilder parameters(3);
        parameters.AddParameter(GetSqlTypeName(in_lMetadata->GetSqlType()).c_str());
        parameters.AddParameter(__FILE__);
        parameters.AddParameter(static_cast<std::int64_t>(__LINE__));
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE), parameters.GetParameters());
    }
}
