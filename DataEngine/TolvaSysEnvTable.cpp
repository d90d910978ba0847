/*
 * Serves the rows of the server's set command through the base table, followed by two rows held in
 * a buffer this table owns. The constructor fills that buffer first, then either sends the command
 * or goes straight to the own rows. Both row sources are read through the one cursor in the
 * execution context; SwitchToOwnRows points it at the own buffer, and m_isServingOwnRows records
 * that. The change goes one way, so once the server's rows have ended, failed or passed the limit,
 * MoveToNextRow does not return to them.
 */
#include "DataEngine/TolvaSysEnvTable.h"

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* SYS_ENV_TABLE_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SYS_ENV_TABLE_LOG_CLASS = "QOSysEnvTable";
    }

    TolvaSysEnvTable::TolvaSysEnvTable(ITolvaHiveClient* in_client,
                                       Support::ILogger* in_logger,
                                       TolvaSettings* in_settings,
                                       TolvaMetadataCache* in_metadataCache,
                                       const std::string& in_currentCatalog,
                                       const std::string& in_serverVersion,
                                       bool in_isServerRead)
        : TolvaTable(in_client, in_logger, in_settings, in_metadataCache, TolvaMetadataCache::SYNTHETIC_CATALOG,
                     in_currentCatalog, TolvaMetadataCache::SYSTEM_ENV_NAME, TolvaMetadataCache::SYSTEM_ENV_NAME,
                     in_settings->m_useSetCommandForSystemTable ? "set" : "set -v"),
          m_serverVersion(in_serverVersion),
          m_ownRows(TolvaRowSetBuffer::CreateRowSetBuffer(in_logger, *in_settings, false)),
          m_isServerRead(in_isServerRead)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, SYS_ENV_TABLE_LOG_NAMESPACE, SYS_ENV_TABLE_LOG_CLASS);
        // Set before ExecuteRetrieval, so the context already carries the mark when it is
        // executed.
        GetContext()->m_isSystemTableQuery = true;
        in_client->AddSysEnvTableRowTorBuffer("sys.env.server.version", in_serverVersion, *m_ownRows);
        in_client->AddSysEnvTableRowTorBuffer("sys.env.distribution.vendor", in_settings->m_distro, *m_ownRows);
        // Must equal the number of rows added just above: MoveToNextRow stops at this count, so a
        // third row added without raising it would not be served.
        m_ownRowCount = 2;
        m_ownRows->m_rowCount = m_ownRowCount;
        m_ownRows->m_subPageEndRow = static_cast<std::uint32_t>(m_ownRowCount);
        // Called for its effect: it fills the column holder that MakeContext hands to the context.
        // It stands outside the try block, so a missing column list is raised and not taken for a
        // refused command.
        GetSelectColumns();
        try
        {
            if (!m_isServerRead)
            {
                SwitchToOwnRows();
            }
            else
            {
                // ExecuteRetrieval records that it has sent the statement, so the first
                // MoveToNextRow does not send it a second time.
                ExecuteRetrieval();
            }
        }
        catch (const Support::ErrorException& e)
        {
            if (!IsServerRowsFailure(e))
            {
                throw;
            }
            // A server that refuses the set command still has the driver's two rows.
            KELVO_LOG_WARNING(in_logger, SYS_ENV_TABLE_LOG_NAMESPACE, SYS_ENV_TABLE_LOG_CLASS,
                              "The server refused \"%s\"; only the driver's rows follow: %s",
                              GetTableDataRetrievalStatment().c_str(), e.what());
            SwitchToOwnRows();
        }
        // Reached whether the command ran, was refused or was not sent, so the own rows are
        // prepared in all three cases.
        in_client->PrepareSysEnvResultBufferForDataRetrieval(*m_ownRows, *GetContext());
        m_isRowParsing = in_settings->m_systemTableRequresRowParsing;
    }

    TolvaSysEnvTable::~TolvaSysEnvTable()
    {
        KELVO_LOG_TRACE(GetLogger(), SYS_ENV_TABLE_LOG_NAMESPACE, SYS_ENV_TABLE_LOG_CLASS, "%s", "~QOSysEnvTable");
        // Members of this class, m_ownRows among them, are destroyed before the base destructor
        // runs, so a cursor left pointing at the buffer would dangle there.
        if (m_isServingOwnRows)
        {
            // The base must not see the buffer this table owns.
            GetContext()->m_rowCursor.m_rowSetBuffer = nullptr;
        }
    }

    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaSysEnvTable::Duplicate()
    {
        return Support::SharedPtr<SQLEngine::DSIExtResultSet>(
            new TolvaSysEnvTable(GetClient(), GetLogger(), GetSettings(), m_metadataCache, m_currentCatalog, m_serverVersion,
                                 m_isServerRead));
    }

    // Works by exclusion: an ErrorException whose state and key are not listed here counts as a
    // refusal by the server. A new error key for a lost connection or a cancellation must be added
    // to the list, or callers will go on to the driver's rows as if the server's had simply ended.
    bool TolvaSysEnvTable::IsServerRowsFailure(const std::exception& in_exception)
    {
        const auto* const error = dynamic_cast<const Support::ErrorException*>(&in_exception);
        if (nullptr == error)
        {
            // Transport and other failures below the service client.
            return false;
        }
        if (Support::DIAG_OPER_CANCELED == error->GetDiagState())
        {
            return false;
        }
        const std::string key = error->GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        return ("TolvaHiveError" != key) && ("TolvaServerRequestError" != key) && ("TolvaServerReplyUnreadable" != key) &&
               ("TolvaConnFailedWithError" != key) && ("TolvaReconnectFailed" != key) &&
               ("TolvaQueryCancelled" != key) && ("OperationCanceled" != key);
    }

    void TolvaSysEnvTable::SwitchToOwnRows()
    {
        TolvaQueryExecutionContext& context = *GetContext();
        TolvaRowCursor& cursor = context.m_rowCursor;
        // Readers already made for the server's result are kept and reused for the own rows. The
        // list is also empty when the command was not sent at all.
        if (context.m_retrievers.empty())
        {
            // The set command brought no result (refused): the driver's rows need readers of
            // their own, over the table's columns.
            DSI::IColumns* const columns = GetSelectColumns();
            std::vector<TolvaRetrieverColumn> described;
            std::vector<std::int16_t> types;
            // The cursor's types, the described columns and the type list are filled in the same
            // loop, so index i means the same column in all three.
            cursor.m_columnTypes.clear();
            for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
            {
                TolvaRetrieverColumn column;
                column.m_metadata = columns->GetColumn(i)->GetMetadata();
                column.m_typeIndex = static_cast<std::int16_t>(column.m_metadata->GetTDWType());
                described.push_back(column);
                types.push_back(column.m_typeIndex);
                cursor.m_columnTypes.push_back(column.m_typeIndex);
            }
            // The shape is read from the own buffer: an empty column list means its rows are
            // stored row by row.
            const TolvaResultShape shape = m_ownRows->m_fetchResultsResp.results.columns.empty() ? TolvaResultShape::RowBased
                                                                                                 : TolvaResultShape::Columnar;
            TolvaDataRetrieverFactory::CreateRetrievers(shape, described, false, true, types, nullptr, *GetSettings(),
                                                        context.m_retrievers, &cursor);
        }
        cursor.m_rowSetBuffer = m_ownRows.get();
        // MoveToNextRow increments before it reads. From -1 the moves give rows 0 and 1, and the
        // third gives 2, which equals m_ownRowCount and ends the set.
        cursor.m_currentRow = -1;
        m_isServingOwnRows = true;
    }

    bool TolvaSysEnvTable::MoveToNextRow()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), SYS_ENV_TABLE_LOG_NAMESPACE, SYS_ENV_TABLE_LOG_CLASS);
        if (!m_isServingOwnRows)
        {
            const TolvaSettings& settings = *GetSettings();
            // The counter is -1 before the first move: no row read yet is no row past the limit.
            const bool isPastLimit = (1 == settings.m_serverType) &&
                                     (static_cast<std::int64_t>(settings.m_sysTblRowLimit) < GetRowCounter());
            bool hasServerRow = false;
            if (!isPastLimit)
            {
                try
                {
                    hasServerRow = TolvaTable::MoveToNextRow();
                }
                catch (const Support::ErrorException& e)
                {
                    // Rethrown before SwitchToOwnRows, so a cancelled fetch does not continue into
                    // the driver's rows.
                    if (!IsServerRowsFailure(e))
                    {
                        throw;
                    }
                    KELVO_LOG_WARNING(GetLogger(), SYS_ENV_TABLE_LOG_NAMESPACE, SYS_ENV_TABLE_LOG_CLASS,
                                      "Fetching the server's rows failed; the driver's rows follow: %s", e.what());
                }
            }
            if (hasServerRow)
            {
                return true;
            }
            // Control falls through to the code below, so the same call that finds no further
            // server row returns the first own row.
            SwitchToOwnRows();
        }
        TolvaRowCursor& cursor = GetContext()->m_rowCursor;
        ++cursor.m_currentRow;
        if (cursor.m_currentRow >= m_ownRowCount)
        {
            return false;
        }
        // Follows the bounds test, so the client is asked to parse row 0 or 1 and not a row past
        // the end.
        if (m_isRowParsing)
        {
            GetClient()->ParseCurrentRow(*m_ownRows, cursor.m_currentRow);
        }
        return true;
    }
}
