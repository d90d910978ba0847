#pragma once

#include <memory>
#include <string>

#include "DataEngine/TolvaTable.h"

namespace Kelvo::Tolva
{
    class TolvaRowSetBuffer;

    /// The system-environment table "SPARK"."spark_system"."spark_system": the key-value rows
    /// of the server's "set -v" (or "set") command, then two rows of the driver's own
    /// ("sys.env.server.version", "sys.env.distribution.vendor"). A server that refuses the
    /// set command, or fails while its rows are fetched, leaves the driver's rows; a
    /// cancellation or a lost connection is raised, never taken for the end of the rows.
    class TolvaSysEnvTable : public TolvaTable
    {
    public:
        /// Sends the set command at once, unless in_isServerRead is false (a statement only
        /// translated, never run): then the table holds the driver's rows alone and sends
        /// nothing. The server version is the connection's DBMS version text.
        TolvaSysEnvTable(ITolvaHiveClient* in_client,
                         Support::ILogger* in_logger,
                         TolvaSettings* in_settings,
                         TolvaMetadataCache* in_metadataCache,
                         const std::string& in_currentCatalog,
                         const std::string& in_serverVersion,
                         bool in_isServerRead = true);

        ~TolvaSysEnvTable() override;

        /// The server's rows, then the driver's.
        bool MoveToNextRow() override;

        /// A new system-environment table: it sends the set command again (if this one did)
        /// and reads its own rows.
        Support::SharedPtr<SQLEngine::DSIExtResultSet> Duplicate() override;

        /// Whether a failure of the set command or of its fetch ends only the server's rows:
        /// not for a cancellation or a lost connection.
        static bool IsServerRowsFailure(const std::exception& in_exception);

    private:
        /// Points the row state before the driver's first row.
        void SwitchToOwnRows();

        std::string m_serverVersion;
        std::unique_ptr<TolvaRowSetBuffer> m_ownRows;
        std::int64_t m_ownRowCount = 0;
        bool m_isServerRead = true;
        bool m_isServingOwnRows = false;
        bool m_isRowParsing = false;
    };
}
