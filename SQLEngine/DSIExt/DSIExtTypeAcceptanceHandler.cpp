#include "SQLEngine/DSIExt/DSIExtTypeAcceptanceHandler.h"

#include <sql.h>

#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

namespace Kelvo::SQLEngine
{
    DSIExtTypeAcceptanceHandler::DSIExtTypeAcceptanceHandler(Support::SqlDataTypeUtilities* in_typeUtilities) :
        m_typeUtilities(in_typeUtilities)
    {
    }

    DSIExtTypeAcceptanceHandler::~DSIExtTypeAcceptanceHandler() = default;

    bool DSIExtTypeAcceptanceHandler::AcceptsType(std::int16_t in_sqlType)
    {
        if ((SQL_FLOAT == in_sqlType) || (SQL_DOUBLE == in_sqlType))
        {
            return false;
        }
        const Support::SqlDataTypeUtilities* utilities = (nullptr != m_typeUtilities)
            ? m_typeUtilities
            : Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        return !utilities->IsSupportedCustomSqlType(in_sqlType);
    }
}
