#pragma once

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtOperatorFunctorFactory;

    /// Builds the execution node of an arithmetic operator: the data engine's own functor
    /// when its hook supplies one, else the typed node for the operand and result types.
    /// Every operand type the chosen node reads is checked against the types given here, so
    /// a node never reads a value as another type; a combination that has no node raises
    /// the SQL error naming the types. The new node belongs to the caller.
    class ETArithmeticExprFactory
    {
    public:
        /// Left op right. SEInvalidArgumentException for a missing operand; SQL errors
        /// SE_ERR_INVALID_BINARY_ARITH_TYPE (42000) for types that do not combine,
        /// SE_ERR_INVALID_SQL_TYPE (HY004) for types arithmetic knows nothing of. A null
        /// hook asks nobody.
        static ETValueExpr* MakeNewBinaryExpr(
            SEArithmeticExprType in_exprType,
            Support::SqlTypeMetadata* in_resultMetadata,
            Support::SqlTypeMetadata* in_lMetadata,
            ETValueExprPtr in_leftOperand,
            Support::SqlTypeMetadata* in_rMetadata,
            ETValueExprPtr in_rightOperand,
            DSIExtOperatorFunctorFactory* in_hook);

        /// Unary minus (the operand's type is the result's). SE_ERR_INVALID_ARITH_TYPE
        /// (42000) for a type that has no negative (unsigned integers, TIME, character,
        /// binary, BIT).
        static ETValueExpr* MakeNewUnaryExpr(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_operand,
            DSIExtOperatorFunctorFactory* in_hook);

    private:
        /// The type dispatch; the right side is null for negation.
        static ETValueExpr* MakeNewExpr(
            SEArithmeticExprType in_exprType,
            Support::SqlTypeMetadata* in_resultMetadata,
            Support::SqlTypeMetadata* in_lMetadata,
            ETValueExprPtr in_leftOperand,
            Support::SqlTypeMetadata* in_rMetadata,
            ETValueExprPtr in_rightOperand);
    };
}
