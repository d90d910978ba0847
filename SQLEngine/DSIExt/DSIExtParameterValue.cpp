/*
 * Sets up one argument of a call: the typed request that receives the value, the borrowed
 * expression that supplies it and a type index reduced to one entry per family of types.
 */
#include "SQLEngine/DSIExt/DSIExtParameterValue.h"

#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::SQLEngine
{
    // in_type must not be null, as it is dereferenced for the index. An argument without an
    // expression counts as a default even when in_isDefault is false.
    DSIExtParameterValue::DSIExtParameterValue(
        Support::SqlTypeMetadata* in_type,
        ETValueExpr* in_expression,
        bool in_isDefault) :
        m_request(in_type, true),
        m_expression(in_expression),
        m_typeIndex(NormalizedTypeIndex(*in_type)),
        m_isDefault(in_isDefault || (nullptr == in_expression))
    {
        m_request.SetMaxSize(-1);
    }

    std::int32_t DSIExtParameterValue::NormalizedTypeIndex(const Support::SqlTypeMetadata& in_type)
    {
        switch (in_type.GetTDWType())
        {
            case Support::TDW_SQL_VARCHAR:
            case Support::TDW_SQL_LONGVARCHAR: return Support::TDW_SQL_CHAR;
            case Support::TDW_SQL_WVARCHAR:
            case Support::TDW_SQL_WLONGVARCHAR: return Support::TDW_SQL_WCHAR;
            case Support::TDW_SQL_VARBINARY:
            case Support::TDW_SQL_LONGVARBINARY: return Support::TDW_SQL_BINARY;
            case Support::TDW_SQL_DECIMAL: return Support::TDW_SQL_NUMERIC;
            case Support::TDW_SQL_FLOAT: return Support::TDW_SQL_DOUBLE;
            // Types not listed keep their own index: LONGVARCHAR becomes CHAR, while CHAR itself
            // comes back unchanged.
            default: return in_type.GetTDWType();
        }
    }
}
