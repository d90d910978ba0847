/*
 * Fits a value to the type of the column it is assigned to, and names SQL types for error texts.
 * Only DEFAULT markers and numeric literals are changed, in place; the caller keeps the node.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AEAssignment.h"

#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        bool IsNumeric(const Support::SqlTypeMetadata& in_type)
        {
            return in_type.IsIntegerType() || in_type.IsExactNumericType() || in_type.IsApproximateNumericType();
        }
    }

    void AEAdaptAssignedValue(AEValueExpr& io_value, const Support::SqlTypeMetadata& in_target)
    {
        if (AE_NT_VX_DEFAULT == io_value.GetNodeType())
        {
            io_value.GetAsDefault()->SetTargetMetadata(in_target);
            return;
        }
        if (AE_NT_VX_LITERAL != io_value.GetNodeType())
        {
            return;
        }
        AELiteral& literal = *io_value.GetAsLiteral();
        const Support::SqlTypeMetadata& own = *literal.GetMetadata();
        // Equal types need no change, and both sides must be numeric, so a character literal for
        // an integer column keeps its type. An integer literal for a DECIMAL column becomes
        // DECIMAL; for an approximate column, the lookup table's comparison entry for the two
        // types decides.
        if ((own.GetSqlType() != in_target.GetSqlType()) && IsNumeric(in_target) && IsNumeric(own))
        {
            literal.UpdateSqlType(
                in_target.IsExactNumericType() ? in_target.GetSqlType()
                                               : AESqlTypesLookupTable::GetEntry(AE_LTC_COMPARISON, in_target, own));
        }
    }

    Support::kelvo_wstring AESqlTypeName(std::int16_t in_sqlType)
    {
        return Support::kelvo_wstring(
            Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_sqlType));
    }
}
