#include "DataEngine/TolvaResultSet.h"

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaQueryExecutionContext.h"

namespace Kelvo::Tolva
{
    TolvaResultSet::TolvaResultSet(TolvaQueryExecutionContext* in_context,
                                   ITolvaDataEngineStatement* in_statement,
                                   TolvaSettings* in_settings) :
        TolvaResultSet(in_context, in_statement, in_settings,
                       TolvaHiveResultSetUtilities::IsNonResultSetQuery(in_context->GetStatementText(), *in_settings))
    {
    }

    TolvaResultSet::TolvaResultSet(TolvaQueryExecutionContext* in_context,
                                   ITolvaDataEngineStatement* in_statement,
                                   TolvaSettings* in_settings,
                                   bool in_isRowCountOnly) :
        TolvaResultSetBase(in_statement, in_settings, in_context),
        m_isRowCountOnly(in_isRowCountOnly)
    {
    }

    TolvaResultSet::TolvaResultSet(TolvaQueryExecutionContext* in_context,
                                   ITolvaHiveClient* in_client,
                                   Support::ILogger* in_logger,
                                   TolvaSettings* in_settings,
                                   bool in_isRowCountOnly) :
        TolvaResultSetBase(in_client, in_logger, in_settings, in_context),
        m_isRowCountOnly(in_isRowCountOnly)
    {
    }

    TolvaResultSet::~TolvaResultSet() = default;

    DSI::ResultType TolvaResultSet::GetResultType()
    {
        return m_isRowCountOnly ? DSI::ROW_COUNT : TolvaResultSetBase::GetResultType();
    }

    bool TolvaResultSet::HasRowCount()
    {
        return m_isRowCountOnly;
    }
}
