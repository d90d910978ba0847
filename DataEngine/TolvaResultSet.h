#pragma once

#include "DataEngine/TolvaResultSetBase.h"

namespace Kelvo::Tolva
{
    /// The result of a statement executed on the server. A statement that the statement
    /// classification finds returns no result set reports a row count instead.
    class TolvaResultSet : public TolvaResultSetBase
    {
    public:
        /// The context's text classified here.
        TolvaResultSet(TolvaQueryExecutionContext* in_context, ITolvaDataEngineStatement* in_statement, TolvaSettings* in_settings);

        /// in_isRowCountOnly: whether the context's text returns no result set, as its
        /// executor classified it (not classified again).
        TolvaResultSet(TolvaQueryExecutionContext* in_context,
                       ITolvaDataEngineStatement* in_statement,
                       TolvaSettings* in_settings,
                       bool in_isRowCountOnly);

        /// The statement's parts given one by one (see TolvaResultSetBase).
        TolvaResultSet(TolvaQueryExecutionContext* in_context,
                       ITolvaHiveClient* in_client,
                       Support::ILogger* in_logger,
                       TolvaSettings* in_settings,
                       bool in_isRowCountOnly);

        ~TolvaResultSet() override;

        /// The row-count type for a statement without a result set.
        DSI::ResultType GetResultType() override;

        bool HasRowCount() override;

    private:
        bool m_isRowCountOnly;
    };
}
