#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IConnection;

    /// The transaction capability of a data source, numbered as ODBC's SQL_TXN_CAPABLE
    /// answer.
    enum DSITransactionCapability : std::uint16_t
    {
        DSI_TC_NONE = 0,
        DSI_TC_DML = 1,
        DSI_TC_ALL = 2,
        DSI_TC_DDL_COMMIT = 3,
        DSI_TC_DDL_IGNORE = 4
    };

    /// Reads and writes groups of related connection properties as one switch: catalog,
    /// schema and procedure support, a read-only data source, the transaction capability.
    /// Every operation goes through the connection's virtual GetProperty and SetProperty,
    /// so a driver's overrides see them; a missing property throws what GetProperty throws.
    class DSIPropertyUtilities
    {
    public:
        DSIPropertyUtilities() = delete;

        /// DSI_CONN_CATALOG_NAME is not exactly "N", DSI_CONN_CATALOG_TERM is not empty and
        /// DSI_CONN_CATALOG_USAGE is not 0; tested in that order.
        static bool HasCatalogSupport(IConnection* in_connection);

        /// DSI_CONN_SCHEMA_TERM is not empty and DSI_CONN_SCHEMA_USAGE is not 0.
        static bool HasSchemaSupport(IConnection* in_connection);

        /// DSI_CONN_PROCEDURE_TERM is not empty and DSI_CONN_PROCEDURES is exactly "Y".
        static bool HasStoredProcedureSupport(IConnection* in_connection);

        /// Catalog name "Y"/"N", catalog term "catalog"/empty, catalog usage 31/0.
        static void SetCatalogSupport(IConnection* in_connection, bool in_isSupported);

        /// Schema term "schema"/empty, schema usage 31/0, maximum schema name length 256/0.
        static void SetSchemaSupport(IConnection* in_connection, bool in_isSupported);

        /// Procedure term "procedure"/empty, procedures "Y"/"N".
        static void SetStoredProcedureSupport(IConnection* in_connection, bool in_isSupported);

        /// Access mode 0 (read-write) either way; data source read-only "Y"/"N".
        static void SetReadOnly(IConnection* in_connection, bool in_isReadOnly);

        /// Stores the level (DSI_TC_NONE to DSI_TC_DDL_IGNORE) as DSI_CONN_TXN_CAPABLE; any
        /// other value is an assertion failure and stores nothing.
        static void SetTransactionSupport(IConnection* in_connection, std::uint16_t in_txnLevel);
    };
}
