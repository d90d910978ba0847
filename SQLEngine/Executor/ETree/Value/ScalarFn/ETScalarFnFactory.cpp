/*
 * Turns an AEScalarFn node into the executor node that computes it. One MakeNewScalarFn overload
 * gathers what construction may need into an ETScalarFnCall and hands it to the other, which uses
 * the function id as an index into a constexpr table of maker functions. The table is generated
 * from AE_SCALAR_FN_ROWS, so a row's position must equal its id. A maker picks the node class, and
 * where needed its template argument, from the types in the call and moves the argument list into
 * the node. The type and EXTRACT field checks run here, while the tree is built, not during
 * evaluation.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"

#include <sqlext.h>

#include <string>

#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "DSI/DSIConnProperties.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "Support/AttributeData.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETDateTimeFns.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETNumericFns.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETOtherFns.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"
#include "Support/Assertions.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using Meta = std::vector<Support::SqlTypeMetadata*>;

        // Gives the readable type name that the error messages below use in place of the numeric
        // SQL code.
        std::string TypeName(std::int16_t in_sqlType)
        {
            return Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(
                in_sqlType);
        }

        // Callers pass their own __LINE__, so the error points to the check that refused the type
        // and not to this helper. Being noreturn, it can end a switch or a branch of a
        // value-returning function without a return after it.
        [[noreturn]] void ThrowInvalidType(std::int16_t in_sqlType, int in_line)
        {
            Support::LocalizableStringVecBuilder parameters(3);
            parameters.AddParameter(TypeName(in_sqlType).c_str());
            parameters.AddParameter(__FILE__);
            parameters.AddParameter(static_cast<std::int64_t>(in_line));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE), parameters.GetParameters());
        }

        /// A string function's selector must be a narrow or wide character type.
        void CheckCharacterSelector(const Support::SqlTypeMetadata* in_type)
        {
            KELVO_ASSERT_MSG(nullptr != in_type, "selector type");
            if (!in_type->IsAnyCharacterType())
            {
                ThrowInvalidType(in_type->GetSqlType(), __LINE__);
            }
        }

        // Null stands for a call without arguments. MakeWhole, MakeTruncate and
        // MakeIntegralQuotient test for it before reading the type, and CheckCharacterSelector
        // asserts on it.
        const Support::SqlTypeMetadata* FirstExpected(const ETScalarFnCall& in_call)
        {
            return in_call.m_expected.empty() ? nullptr : in_call.m_expected[0];
        }

        // Instantiates TFn for the C++ type that holds the result's SQL type. TFn has a single
        // type parameter for operand and result, so the two must agree. MakeWhole and MakeTruncate
        // therefore divert their mixed pairs, DOUBLE to BIGINT and REAL to DOUBLE, before they
        // call this.
        template <template <typename> class TFn>
        ETValueExpr* MakeByOperandType(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            const Meta& meta = in_call.m_expected;
            // The switch reads the result type, although the operand gives the function its name.
            // A SMALLINT result, for example, selects TFn<std::int16_t>, and an argument reader
            // typed that way casts the holder's buffer to the same type.
            switch (in_call.m_result->GetTDWType())
            {
                // NUMERIC and DECIMAL share one exact representation, so both use the same
                // instantiation.
                case Support::TDW_SQL_NUMERIC:
                case Support::TDW_SQL_DECIMAL: return new TFn<Support::TDWExactNumericType>(meta, std::move(io_arguments));
                case Support::TDW_SQL_STINYINT: return new TFn<std::int8_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_UTINYINT: return new TFn<std::uint8_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_SSMALLINT: return new TFn<std::int16_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_USMALLINT: return new TFn<std::uint16_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_SINTEGER: return new TFn<std::int32_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_UINTEGER: return new TFn<std::uint32_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_SBIGINT: return new TFn<std::int64_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_UBIGINT: return new TFn<std::uint64_t>(meta, std::move(io_arguments));
                case Support::TDW_SQL_REAL: return new TFn<float>(meta, std::move(io_arguments));
                // In ODBC, SQL_FLOAT is a double-precision type like SQL_DOUBLE; only SQL_REAL
                // maps to the C++ float.
                case Support::TDW_SQL_FLOAT:
                case Support::TDW_SQL_DOUBLE: return new TFn<double>(meta, std::move(io_arguments));
                // Character, binary, date, interval and other non-numeric results end here with an
                // SQL error.
                default: ThrowInvalidType(in_call.m_result->GetSqlType(), __LINE__);
            }
        }

        /// CEILING (in_up) or FLOOR: a DOUBLE operand's BIGINT, any other in its own type.
        template <bool UP>
        ETValueExpr* MakeWhole(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            const Support::SqlTypeMetadata* operand = FirstExpected(in_call);
            // Both types must match. A DOUBLE operand with a BIGINT result takes the special
            // class; a BIGINT operand with a BIGINT result falls through to TFn<std::int64_t>, and
            // a DOUBLE result to TFn<double>.
            if ((SQL_BIGINT == in_call.m_result->GetSqlType()) && (nullptr != operand) && (SQL_DOUBLE == operand->GetSqlType()))
            {
                return new ETWholeOfDoubleFn<UP>(in_call.m_expected, std::move(io_arguments));
            }
            // UP is a compile-time constant, but both calls are still compiled, so both templates
            // must accept every type in MakeByOperandType. Only the chosen call is evaluated, so
            // the argument list is moved once.
            return UP ? MakeByOperandType<ETCeilingFn>(in_call, std::move(io_arguments))
                      : MakeByOperandType<ETFloorFn>(in_call, std::move(io_arguments));
        }

        /// TRUNCATE: of a REAL, a DOUBLE (the builder types it so); any other in its own type.
        ETValueExpr* MakeTruncate(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            const Support::SqlTypeMetadata* operand = FirstExpected(in_call);
            // The buffer holds a float while the result is a double, so TFn<double> would read the
            // operand with the wrong width. A DOUBLE operand with a DOUBLE result does not match
            // here and goes on to ETTruncateFn<double>.
            if ((SQL_DOUBLE == in_call.m_result->GetSqlType()) && (nullptr != operand) && (SQL_REAL == operand->GetSqlType()))
            {
                return new ETTruncateRealFn(in_call.m_expected, std::move(io_arguments));
            }
            return MakeByOperandType<ETTruncateFn>(in_call, std::move(io_arguments));
        }

        // A plain function over MakeWhole<true>, giving the table an entry with the common maker
        // signature.
        ETValueExpr* MakeCeiling(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return MakeWhole<true>(in_call, std::move(io_arguments));
        }

        ETValueExpr* MakeFloor(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return MakeWhole<false>(in_call, std::move(io_arguments));
        }

        // The default maker, for classes whose constructor takes just the expected types and the
        // argument list. Classes that need more, such as an encoding, a clock form or the executor
        // context, have makers of their own below.
        template <typename TFn>
        ETValueExpr* Make(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return new TFn(in_call.m_expected, std::move(io_arguments));
        }

        /// A string function whose class is chosen for a character type (narrow and wide
        /// text are told apart by each holder's encoding).
        template <typename TFn>
        ETValueExpr* MakeText(const Support::SqlTypeMetadata* in_selector, const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            // The check comes before construction, so a wrong type is reported as an SQL error and
            // no node is created. TFn itself does not depend on whether the selector is narrow or
            // wide.
            CheckCharacterSelector(in_selector);
            return Make<TFn>(in_call, std::move(io_arguments));
        }

        // The field is passed as an enum value already resolved from the keyword, so the keyword
        // text is parsed once per node and not once per row. TValue must be the type stored in the
        // buffer of argument 1.
        template <typename TValue>
        ETValueExpr* MakeExtractOf(const ETScalarFnCall& in_call, ETValueListPtr io_arguments, SEDatePart in_part)
        {
            return new ETExtractFn<TValue>(in_call.m_expected, std::move(io_arguments), in_part);
        }

        // EXTRACT(field FROM value) has two arguments: index 0 is the field keyword and index 1
        // the value, whose type selects the class. Two checks come first, the value's type and
        // then the field against that type, and each raises its own error.
        ETValueExpr* MakeExtract(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            KELVO_ASSERT_MSG(2 == in_call.m_expected.size(), "expectedMeta.size() == 2");
            const std::int16_t valueType = in_call.m_expected[1]->GetSqlType();
            // A VARCHAR value, for example, stops here with the invalid-type error, before the
            // keyword is looked at.
            if (!ETScalarFnFactory::IsExtractType(valueType))
            {
                ThrowInvalidType(valueType, __LINE__);
            }
            const SEDatePart part = SEGetDatePartFromString(in_call.m_extractKeyword);
            // HOUR from a DATE fails here: the type is extractable, but a date carries only year,
            // month and day. The error names both the type and the keyword as written.
            if (!ETScalarFnFactory::IsExtractPartAllowed(valueType, part))
            {
                Support::LocalizableStringVecBuilder parameters(2);
                parameters.AddParameter(TypeName(valueType).c_str());
                parameters.AddParameter(in_call.m_extractKeyword);
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_EXTRACT_TYPE), parameters.GetParameters());
            }
            switch (valueType)
            {
                // Date, time and timestamp each have two codes, the ODBC 3 SQL_TYPE_ form and the
                // older ODBC 2 form. Both are accepted and lead to the same value type.
                case SQL_TYPE_DATE:
                case SQL_DATE: return MakeExtractOf<Support::TDWDate>(in_call, std::move(io_arguments), part);
                case SQL_TYPE_TIME:
                case SQL_TIME: return MakeExtractOf<Support::TDWTime>(in_call, std::move(io_arguments), part);
                case SQL_TYPE_TIMESTAMP:
                case SQL_TIMESTAMP:
                    return MakeExtractOf<Support::TDWTimestamp>(in_call, std::move(io_arguments), part);
                // These five intervals have one field each and share a value type; SECOND has a
                // separate one.
                case SQL_INTERVAL_YEAR:
                case SQL_INTERVAL_MONTH:
                case SQL_INTERVAL_DAY:
                case SQL_INTERVAL_HOUR:
                case SQL_INTERVAL_MINUTE: return MakeExtractOf<Support::TDWSingleFieldInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_SECOND: return MakeExtractOf<Support::TDWSecondInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_YEAR_TO_MONTH: return MakeExtractOf<Support::TDWYearMonthInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_DAY_TO_HOUR: return MakeExtractOf<Support::TDWDayHourInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_DAY_TO_MINUTE: return MakeExtractOf<Support::TDWDayMinuteInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_DAY_TO_SECOND: return MakeExtractOf<Support::TDWDaySecondInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_HOUR_TO_MINUTE: return MakeExtractOf<Support::TDWHourMinuteInterval>(in_call, std::move(io_arguments), part);
                case SQL_INTERVAL_HOUR_TO_SECOND: return MakeExtractOf<Support::TDWHourSecondInterval>(in_call, std::move(io_arguments), part);
                // IsExtractType has already refused everything else, so the one type left for the
                // default is MINUTE TO SECOND. A type newly admitted by IsExtractType needs its
                // own case above, or it would be read as this interval.
                default: return MakeExtractOf<Support::TDWMinuteSecondInterval>(in_call, std::move(io_arguments), part);
            }
        }

        /// The factory entries of AE_SCALAR_FN_ROWS that build their nodes in a way of their own.
        ETValueExpr* MakeSpace(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            // SPACE has no character argument to take an encoding from, so the result type decides
            // between narrow and wide output.
            return new ETSpaceFn(in_call.m_expected, std::move(io_arguments), ETText::EncodingOf(*in_call.m_result));
        }

        /// The bare LENGTH: trailing spaces counted.
        ETValueExpr* MakeLengthOfBareName(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return new ETLengthFn(in_call.m_expected, std::move(io_arguments), true);
        }

        // The argument list is unnamed because the node takes none; the parameter is there to fit
        // the table's signature.
        ETValueExpr* MakeCurDate(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            return new ETCurrentFn(ETNowForm::DATE, "ETCurDateFn", in_call.m_executorContext);
        }

        ETValueExpr* MakeCurTime(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            return new ETCurrentFn(ETNowForm::TIME, "ETCurTimeFn", in_call.m_executorContext);
        }

        ETValueExpr* MakeCurTimestamp(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            return new ETCurrentFn(ETNowForm::TIMESTAMP, "ETCurTimestampFn", in_call.m_executorContext);
        }

        // Builds the same node as MakeCurTimestamp, apart from the name string.
        ETValueExpr* MakeNow(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            return new ETCurrentFn(ETNowForm::TIMESTAMP, "ETNowFn", in_call.m_executorContext);
        }

        // Unlike MakeCurTime, this hands over the argument list, since the precision is an
        // argument that the node has to evaluate.
        ETValueExpr* MakeCurTimeWithPrecision(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return new ETCurrentPrecisionFn(in_call.m_expected, std::move(io_arguments), ETNowForm::TIME, in_call.m_executorContext);
        }

        ETValueExpr* MakeCurTimestampWithPrecision(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return new ETCurrentPrecisionFn(in_call.m_expected, std::move(io_arguments), ETNowForm::TIMESTAMP, in_call.m_executorContext);
        }

        ETValueExpr* MakePi(const ETScalarFnCall&, ETValueListPtr)
        {
            return new ETPiFn();
        }

        // The node that takes no seed draws on the executor context's generator. The overload that
        // reads an AEScalarFn sets m_random only when it is given a context, which is why the
        // assertion message names the context.
        ETValueExpr* MakeRand(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            KELVO_ASSERT_MSG(nullptr != in_call.m_random, "in_executorContext");
            return new ETRand0Fn(*in_call.m_random);
        }

        // The seed comes in as an argument, so neither the shared generator nor an executor
        // context is needed.
        ETValueExpr* MakeRandWithSeed(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return new ETRand1Fn(in_call.m_expected, std::move(io_arguments));
        }

        /// DIV: of BIGINTs, or of decimals (the builder reads both operands as one or the other).
        ETValueExpr* MakeIntegralQuotient(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            const Support::SqlTypeMetadata* operand = FirstExpected(in_call);
            // Testing the first operand is enough, because both operands are read as the same
            // kind. Whatever is not BIGINT goes to the exact-decimal class.
            if ((nullptr != operand) && (SQL_BIGINT == operand->GetSqlType()))
            {
                return Make<ETIntegerQuotientFn>(in_call, std::move(io_arguments));
            }
            return Make<ETExactQuotientFn>(in_call, std::move(io_arguments));
        }

        // The exponent's type, not the base's or the result's, picks the class: INTEGER gives
        // ETPowerFn<std::int32_t> and DOUBLE gives ETPowerFn<double>. No other exponent type is
        // converted here; it is refused.
        ETValueExpr* MakePower(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            KELVO_ASSERT_MSG(2 == in_call.m_expected.size(), "expectedMeta.size() == 2");
            const std::int16_t exponentType = in_call.m_expected[1]->GetSqlType();
            if (SQL_INTEGER == exponentType)
            {
                return Make<ETPowerFn<std::int32_t>>(in_call, std::move(io_arguments));
            }
            if (SQL_DOUBLE == exponentType)
            {
                return Make<ETPowerFn<double>>(in_call, std::move(io_arguments));
            }
            // The message carries the numeric type code, not the type's name: a BIGINT exponent is
            // reported as -5. The "2" is the exponent's position, counted from one.
            Support::LocalizableStringVecBuilder parameters(3);
            parameters.AddParameter(std::to_string(exponentType).c_str());
            parameters.AddParameter("2");
            parameters.AddParameter("POWER");
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_ARG_TYPE_FOR_SCALAR_FN), parameters.GetParameters());
        }

        ETValueExpr* MakeNull(const ETScalarFnCall&, ETValueListPtr)
        {
            return new ETNullFn();
        }

        ETValueExpr* MakeIfNull(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return new ETIfNullFn(in_call.m_expected, std::move(io_arguments));
        }

        // Differs from MakeUser only in the name string. Which connection property the text came
        // from was settled earlier, when the call was filled.
        ETValueExpr* MakeDatabase(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            return new ETConnectionTextFn("ETDatabaseFn", in_call.m_connectionText);
        }

        ETValueExpr* MakeUser(const ETScalarFnCall& in_call, ETValueListPtr)
        {
            return new ETConnectionTextFn("ETUserFn", in_call.m_connectionText);
        }

        /// CONVERT and CAST: the materializer writes them as conversions, never through here.
        [[noreturn]] ETValueExpr* RefuseConversion(const ETScalarFnCall&, ETValueListPtr)
        {
            // The entry fills the table slot of these ids, so a call that does arrive fails with a
            // logic error instead of building a node.
            SETHROW_LOGIC_ERROR();
        }

        // For functions whose own result is the character type to check.
        template <typename TFn>
        ETValueExpr* MakeTextOfResult(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return MakeText<TFn>(in_call.m_result, in_call, std::move(io_arguments));
        }

        // For functions where the first argument has to be text, whatever the result type is. With
        // no arguments the selector is null and the assertion in CheckCharacterSelector reports
        // it.
        template <typename TFn>
        ETValueExpr* MakeTextOfArgument(const ETScalarFnCall& in_call, ETValueListPtr io_arguments)
        {
            return MakeText<TFn>(FirstExpected(in_call), in_call, std::move(io_arguments));
        }

        using ETScalarFnMaker = ETValueExpr* (*)(const ETScalarFnCall&, ETValueListPtr);

        /// The factory entries by id, from the last column of AE_SCALAR_FN_ROWS.
#define ET_FN_NEW(in_class) &Make<in_class>
// These wrappers turn a class named in a row into a function pointer. They must be defined before
// the rows are expanded below, and they are undefined right after it.
#define ET_FN_TEXT(in_class) &MakeTextOfResult<in_class>
#define ET_FN_TEXT_ARG(in_class) &MakeTextOfArgument<in_class>
// Takes the name of a class template, not of a class, because MakeByOperandType supplies the type
// argument itself.
#define ET_FN_NUMERIC(in_class) &MakeByOperandType<in_class>
#define ET_FN_BY(in_function) &in_function
// Keeps the maker column of a row and drops the others. The trailing comma makes each row one
// array element.
#define ET_SCALAR_FN_MAKER(in_id, in_enum, in_name, in_suffix, in_min, in_max, in_result, in_classes, in_literal, in_domain, in_labelUse, in_maker, in_getInfo) in_maker,
        // Indexed directly by function id, so the order of the rows matters as much as their
        // number.
        constexpr ETScalarFnMaker SCALAR_FN_MAKERS[] = {AE_SCALAR_FN_ROWS(ET_SCALAR_FN_MAKER)};
#undef ET_SCALAR_FN_MAKER
#undef ET_FN_BY
#undef ET_FN_NUMERIC
#undef ET_FN_TEXT_ARG
#undef ET_FN_TEXT
#undef ET_FN_NEW
        // Catches a row count that differs from AE_SCALAR_FN_COUNT, the bound MakeNewScalarFn
        // tests ids against. It compares sizes only and does not check the order of the rows.
        static_assert(std::size(SCALAR_FN_MAKERS) == AE_SCALAR_FN_COUNT);
    }

    // Tells whether EXTRACT can read a value of this type at all; IsExtractPartAllowed then
    // decides on the field.
    bool ETScalarFnFactory::IsExtractType(std::int16_t in_sqlType)
    {
        switch (in_sqlType)
        {
            case SQL_TYPE_DATE:
            case SQL_DATE:
            case SQL_TYPE_TIME:
            case SQL_TIME:
            case SQL_TYPE_TIMESTAMP:
            case SQL_TIMESTAMP: return true;
            // Relies on the ODBC interval codes being consecutive, from SQL_INTERVAL_YEAR (101) to
            // SQL_INTERVAL_MINUTE_TO_SECOND (113), which covers all thirteen interval types in one
            // comparison.
            default: return (in_sqlType >= SQL_INTERVAL_YEAR) && (in_sqlType <= SQL_INTERVAL_MINUTE_TO_SECOND);
        }
    }

    // Builds a bit mask of the fields the type carries, one bit per SEDatePart value, and tests
    // the requested part's bit. The types listed must stay in step with IsExtractType and with the
    // switch in MakeExtract.
    bool ETScalarFnFactory::IsExtractPartAllowed(std::int16_t in_sqlType, SEDatePart in_part)
    {
        // The fields a value of each type carries; every keyword outside them (WEEK, QUARTER,
        // DAYOFWEEK, an unknown one) is refused before anything is evaluated.
        constexpr unsigned Y = 1u << SE_DATEPART_YEAR;
        constexpr unsigned MO = 1u << SE_DATEPART_MONTH;
        constexpr unsigned D = 1u << SE_DATEPART_DAY;
        constexpr unsigned H = 1u << SE_DATEPART_HOUR;
        constexpr unsigned MI = 1u << SE_DATEPART_MINUTE;
        constexpr unsigned S = 1u << SE_DATEPART_SECOND;
        unsigned allowed = 0;
        switch (in_sqlType)
        {
            case SQL_TYPE_DATE:
            case SQL_DATE: allowed = Y | MO | D; break;
            case SQL_TYPE_TIME:
            case SQL_TIME: allowed = H | MI | S; break;
            case SQL_TYPE_TIMESTAMP:
            case SQL_TIMESTAMP: allowed = Y | MO | D | H | MI | S; break;
            case SQL_INTERVAL_YEAR: allowed = Y; break;
            case SQL_INTERVAL_MONTH: allowed = MO; break;
            case SQL_INTERVAL_DAY: allowed = D; break;
            case SQL_INTERVAL_HOUR: allowed = H; break;
            case SQL_INTERVAL_MINUTE: allowed = MI; break;
            case SQL_INTERVAL_SECOND: allowed = S; break;
            case SQL_INTERVAL_YEAR_TO_MONTH: allowed = Y | MO; break;
            // Example: for DAY TO HOUR the mask is D | H, so DAY and HOUR are allowed, while
            // MINUTE finds its bit clear and gives false.
            case SQL_INTERVAL_DAY_TO_HOUR: allowed = D | H; break;
            case SQL_INTERVAL_DAY_TO_MINUTE: allowed = D | H | MI; break;
            case SQL_INTERVAL_DAY_TO_SECOND: allowed = D | H | MI | S; break;
            case SQL_INTERVAL_HOUR_TO_MINUTE: allowed = H | MI; break;
            case SQL_INTERVAL_HOUR_TO_SECOND: allowed = H | MI | S; break;
            case SQL_INTERVAL_MINUTE_TO_SECOND: allowed = MI | S; break;
            default: return false;
        }
        // The range tests must come first: shifting by a negative count, or by the width of
        // unsigned or more, is undefined, and && stops before the shift. SE_DATEPART_NONE and
        // anything above it are refused the same way.
        return (in_part >= 0) && (in_part < SE_DATEPART_NONE) && (0 != (allowed & (1u << in_part)));
    }

    // Reads the node and the executor context into a call record, then delegates. The context may
    // be null: most functions can still be built, but the random generator, the executor context
    // and the connection text are then not set.
    ETValueExpr* ETScalarFnFactory::MakeNewScalarFn(
        const AEScalarFn& in_node,
        DSIExtExecutorContext* in_executorContext,
        ETValueListPtr in_arguments)
    {
        ETScalarFnCall call;
        // The id first: it says whether the connection's text is read.
        call.m_id = in_node.GetScalarFnId();
        if (nullptr != in_executorContext)
        {
            // The call stores addresses of objects that belong to the context, not copies of them.
            call.m_random = &in_executorContext->GetRandomGenerator();
            call.m_executorContext = in_executorContext;
            // Only these two functions use the text, so the property is not looked up for any
            // other id. Inside the branch, an id that is not DATABASE must be USER, which lets the
            // choice below test just one of them.
            if ((SE_FN_DATABASE == call.m_id) || (SE_FN_USER == call.m_id))
            {
                const Support::AttributeData* property =
                    in_executorContext->GetDataEngineContext()->GetConnectionProperty(
                        (SE_FN_DATABASE == call.m_id) ? DSI::DSI_CONN_CURRENT_CATALOG : DSI::DSI_CONN_USER_NAME);
                // A missing property and a NULL value are treated alike: m_connectionText is not
                // assigned, and the function yields NULL.
                if ((nullptr != property) && !property->GetWStringValue().IsNull())
                {
                    const Support::kelvo_wstring& text = property->GetWStringValue();
                    // Copies the text by explicit length into the call, so the node built from it
                    // does not depend on the property staying unchanged.
                    call.m_connectionText = std::u16string(text.GetConstBuffer(), static_cast<std::size_t>(text.GetLength()));
                }
            }
        }
        call.m_result = in_node.GetMetadata();
        for (const Support::SqlTypeMetadata* type : in_node.GetArgumentMetadata())
        {
            // The node constructors take vectors of non-const pointers, hence the cast. The
            // pointers still refer to the AE node's metadata, and their order is the argument
            // order that makers index, as with m_expected[1].
            call.m_expected.push_back(const_cast<Support::SqlTypeMetadata*>(type));
        }
        const AEValueList* arguments = in_node.GetArguments();
        // A function without arguments may have no list or an empty one; both skip this block.
        if ((nullptr != arguments) && (0 < arguments->GetChildCount()))
        {
            const auto* first = static_cast<const AEValueExpr*>(arguments->GetChild(0));
            if (SE_FN_LENGTH == call.m_id)
            {
                call.m_firstArgument = first->GetMetadata();
            }
            // In EXTRACT(YEAR FROM d) the first argument is a literal holding YEAR. Its text is
            // stored here for MakeExtract to turn into a date part; a first argument that is not a
            // literal leaves the keyword unset.
            if ((SE_FN_EXTRACT == call.m_id) && (nullptr != first->GetAsLiteral()))
            {
                call.m_extractKeyword = first->GetAsLiteral()->GetLiteralValue();
            }
        }
        return MakeNewScalarFn(call, std::move(in_arguments));
    }

    // Common end of both overloads, usable directly with a call filled by hand. The node comes
    // back as a raw pointer from new, so the caller has to take ownership of it.
    ETValueExpr* ETScalarFnFactory::MakeNewScalarFn(const ETScalarFnCall& in_call, ETValueListPtr in_arguments)
    {
        // Guards the table access below; valid ids run from 0 to AE_SCALAR_FN_COUNT - 1. The cast
        // to long long in the failure branch matches the %lld in the format string.
        if ((in_call.m_id < 0) || (in_call.m_id >= AE_SCALAR_FN_COUNT))
        {
            Kelvo::Impl::throw_assertion_exception(
                __func__, __FILE__, __LINE__, "Invalid enum value %lld", static_cast<long long>(in_call.m_id));
        }
        // Checked once here because makers such as MakeByOperandType, MakeWhole and MakeSpace
        // dereference the result type without testing it.
        KELVO_ASSERT_MSG(nullptr != in_call.m_result, "result metadata");
        return SCALAR_FN_MAKERS[in_call.m_id](in_call, std::move(in_arguments));
    }
}
