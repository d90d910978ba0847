/*
 * Decides which catalog name the ODBC layer gets for a catalog function. Primary keys get an empty
 * name, and so do the two procedure functions when the connection's settings allow it. Every other
 * case takes the base class's answer.
 */
#include "Core/TolvaODBCSemantics.h"

#include "Core/TolvaConnection.h"
#include "DSI/IStatement.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr std::int32_t SEMANTICS_PRIMARY_KEYS = 8;
        constexpr std::int32_t SEMANTICS_PROCEDURES = 11;
        constexpr std::int32_t SEMANTICS_PROCEDURE_COLUMNS = 12;
    }

    Support::kelvo_wstring TolvaODBCSemantics::GetCatalogName(std::int32_t in_catalogFunctionId, DSI::IStatement* in_statement)
    {
        if (SEMANTICS_PRIMARY_KEYS == in_catalogFunctionId)
        {
            return Support::kelvo_wstring();
        }
        if ((SEMANTICS_PROCEDURES == in_catalogFunctionId) || (SEMANTICS_PROCEDURE_COLUMNS == in_catalogFunctionId))
        {
            // A parent of another type casts to null and falls through to the base class's answer.
            auto* const connection = dynamic_cast<TolvaConnection*>(in_statement->GetParentConnection());
            if (nullptr != connection)
            {
                const TolvaSettings& settings = connection->GetSettings();
                // Both settings count: a V1 or later protocol with the SHOW FUNCTIONS query
                // switched on still takes the base answer.
                if (settings.m_isServerProtocolV1OrLaterForProcedures && !settings.m_isGetProceduresWithShowFunctionsQuery)
                {
                    return Support::kelvo_wstring();
                }
            }
        }
        return DSODBCSemantics::GetCatalogName(in_catalogFunctionId, in_statement);
    }
}
