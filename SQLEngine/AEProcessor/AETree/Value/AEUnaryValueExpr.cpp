/*
 * Answers questions about the type, nullability and collation of a one-operand value by passing
 * them to that operand. Each getter goes through Operand, which checks that the operand is still
 * in place before it is dereferenced, and passes its own name along for the error.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"

#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* UNARY_VALUE_UNIT = "AEUnaryValueExpr";
    }

    AE_DEFINE_THROWING_CAST(AEUnaryValueExpr, Rename, UNARY_VALUE_UNIT)

    void AEUnaryValueExpr::RefuseTakenOperand(const char* in_operation)
    {
        // Must throw and never return: it is declared noreturn, and Operand dereferences the null
        // pointer right after the call if control comes back.
        PS_THROW_INVALID_OPR(in_operation, UNARY_VALUE_UNIT);
    }

    std::int32_t AEUnaryValueExpr::GetSearchable() const
    {
        return Operand("GetSearchable").GetSearchable();
    }

    Support::SqlTypeMetadata* AEUnaryValueExpr::GetMetadata() const
    {
        return Operand("GetMetadata").GetMetadata();
    }

    DSI::DSIColumnMetadata* AEUnaryValueExpr::GetColumnMetadata() const
    {
        return Operand("GetColumnMetadata").GetColumnMetadata();
    }

    bool AEUnaryValueExpr::IsAutoUnique() const
    {
        return Operand("IsAutoUnique").IsAutoUnique();
    }

    bool AEUnaryValueExpr::IsCaseSensitive() const
    {
        return Operand("IsCaseSensitive").IsCaseSensitive();
    }

    std::int32_t AEUnaryValueExpr::IsNullable() const
    {
        return Operand("IsNullable").IsNullable();
    }

    std::int32_t AEUnaryValueExpr::GetCollatingCoercibility() const
    {
        return Operand("GetCollatingCoercibility").GetCollatingCoercibility();
    }

    Support::SharedPtr<DSI::ICollation> AEUnaryValueExpr::GetCollation() const
    {
        return Operand("GetCollation").GetCollation();
    }
}
