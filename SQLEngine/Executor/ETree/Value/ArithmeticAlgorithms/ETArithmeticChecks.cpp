/*
 * Holds the non-template helpers of the arithmetic functors: raising their errors, fitting exact
 * numeric results to the result type, checking an interval's leading field, and rendering an
 * operation as text. The functors call the throwing helpers once they have detected a failure,
 * whereas CoerceExactNumericResult and CheckLeadingPrecision do the test themselves.
 */
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticChecks.h"

#include <sqlext.h>

#include <array>
#include <charconv>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Indexed by the numeric value of SEArithmeticExprType, so the order here must follow the
        // enumerators' values.
        constexpr std::array<const char*, 4> ARITHMETIC_SYMBOLS = {"+", "-", "*", "/"};

        void AppendFixed(std::string& io_text, double in_value)
        {
            // DBL_MAX in fixed notation takes 316 characters with its six decimals.
            std::array<char, 400> buffer{};
            const auto result =
                std::to_chars(buffer.data(), buffer.data() + buffer.size(), in_value, std::chars_format::fixed, 6);
            KELVO_ASSERT(std::errc() == result.ec);
            // to_chars writes no terminating zero, so the end comes from result.ptr.
            io_text.append(buffer.data(), result.ptr);
        }
    }

    const char* GetArithmeticSymbol(SEArithmeticExprType in_exprType)
    {
        // A negative kind turns into a huge index in the unsigned cast, so the one upper bound
        // check covers both ends.
        const auto index = static_cast<std::size_t>(in_exprType);
        return (index < ARITHMETIC_SYMBOLS.size()) ? ARITHMETIC_SYMBOLS[index] : "?";
    }

    // For 1.5 and 2 with the plus kind the text is "(1.500000 + 2.000000)".
    std::string MakeBinaryExpr(double in_left, double in_right, SEArithmeticExprType in_exprType)
    {
        std::string text("(");
        AppendFixed(text, in_left);
        text.append(" ").append(GetArithmeticSymbol(in_exprType)).append(" ");
        AppendFixed(text, in_right);
        text.append(")");
        return text;
    }

    void ThrowDivisionByZero()
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_DIVISION_BY_ZERO));
    }

    void ThrowIntegerOverflow()
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_ARITHMETIC_OVERFLOW_ERROR));
    }

    void ETOperatorUtils::CoerceExactNumericResult(
        Support::TDWExactNumericType& io_result,
        const Support::SqlTypeMetadata& in_medadata,
        Coercion in_coercion)
    {
        KELVO_ASSERT(in_medadata.IsExactNumericType());
        const std::int16_t sqlType = in_medadata.GetSqlType();
        const std::int16_t expectedScale = in_medadata.GetScale();
        const std::int16_t expectedPrecision = in_medadata.GetPrecision();
        (io_result.*in_coercion)(expectedScale);
        // Precision is read after the coercion because rounding can change the digit count: for
        // NUMERIC(2,1), 9.96 becomes 10.0, which needs three digits and raises.
        const auto actualPrecision = static_cast<std::int16_t>(io_result.GetPrecision());
        // A DECIMAL result has been brought to scale by now; it just skips the precision check.
        if (SQL_DECIMAL == sqlType)
        {
            return;
        }
        if (actualPrecision > expectedPrecision)
        {
            Support::LocalizableStringVecBuilder parameters(3);
            parameters.AddParameter(Support::NumberConverter::ConvertInt16ToWString(expectedPrecision));
            parameters.AddParameter(Support::NumberConverter::ConvertInt16ToWString(expectedScale));
            parameters.AddParameter(Support::NumberConverter::ConvertInt16ToWString(actualPrecision));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_ARITHMETIC_OVERFLOW_ERROR), parameters.GetParameters());
        }
    }

    void CheckLeadingPrecision(std::uint32_t in_leadingField, const Support::SqlTypeMetadata& in_resultMetadata)
    {
        // The digits of the value count, not its size against a field limit: with a leading
        // precision of 2, 99 passes and 100 raises.
        if (Support::NumberConverter::CountDigitsUInt32(in_leadingField) > in_resultMetadata.GetIntervalPrecision())
        {
            Support::LocalizableStringVecBuilder parameters(1);
            parameters.AddParameter(Support::NumberConverter::ConvertUInt32ToWString(in_leadingField));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_LEADING_PRECISION_EXCEEDED), parameters.GetParameters());
        }
    }
}
