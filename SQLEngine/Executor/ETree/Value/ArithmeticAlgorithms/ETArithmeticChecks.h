#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "SQLEngine/Common/SEUtilities.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
    class TDWExactNumericType;
}

namespace Kelvo::SQLEngine
{
    /// "(" left " " symbol " " right ")" with both operands in fixed notation, six decimals,
    /// independent of the process locale and of the operands' magnitude.
    std::string MakeBinaryExpr(double in_left, double in_right, SEArithmeticExprType in_exprType);

    /// The symbol of a binary operator kind: "+", "-", "*", "/"; "?" for another kind.
    const char* GetArithmeticSymbol(SEArithmeticExprType in_exprType);

    /// SE_ERR_DIVISION_BY_ZERO (22012).
    [[noreturn]] void ThrowDivisionByZero();

    /// SE_ERR_ARITHMETIC_OVERFLOW_ERROR (22003) for an integer result that has no value of its
    /// width (a sum, difference or product beyond it, the smallest signed value divided by -1).
    [[noreturn]] void ThrowIntegerOverflow();

    class ETOperatorUtils
    {
    public:
        using Coercion = void (Support::TDWExactNumericType::*)(std::int16_t);

        /// Fits an exact result to the result type's scale with the coercion; a NUMERIC result wider than its precision raises
        /// SE_ERR_ARITHMETIC_OVERFLOW_ERROR with the expected precision, the expected scale
        /// and the actual precision. A DECIMAL result may carry more digits.
        static void CoerceExactNumericResult(
            Support::TDWExactNumericType& io_result,
            const Support::SqlTypeMetadata& in_medadata,
            Coercion in_coercion);
    };

    /// SE_ERR_LEADING_PRECISION_EXCEEDED (22015) with the leading field when it has more
    /// digits than the result type's leading precision allows.
    void CheckLeadingPrecision(std::uint32_t in_leadingField, const Support::SqlTypeMetadata& in_resultMetadata);
}
