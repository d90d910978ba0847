#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "DataEngine/TolvaResultSetBase.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class LocalizableString;
    class SqlData;
}
namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaMetadataCache;
    class TolvaBorrowedTables;
    class TolvaQueryExecutionContext;
    class TolvaSettings;

    /// The execution context of a server table and the columns its results report, placed
    /// before the result set that reads them so that they outlive it. The context is made only
    /// when the rows are first asked for: a statement the server runs whole opens the table
    /// for its columns alone.
    struct TolvaTableContextOwner
    {
        TolvaTableContextOwner();
        ~TolvaTableContextOwner();

        std::atomic<bool> m_tableCancelFlag{false};
        TolvaResultColumnsHolder m_tableColumns;
        std::unique_ptr<TolvaQueryExecutionContext> m_tableContext;
    };

    /// A server table the SQL engine reads: a read-only result set whose rows come from
    /// "SELECT * FROM schema.table", sent at the first row move, and whose columns come from
    /// the metadata cache. Also creates and drops server tables for the SQL engine's DDL and
    /// for the emulated temporary tables. Every name the driver writes into a statement is
    /// quoted as one identifier (backticks, inner backticks doubled), whatever the
    /// application chose.
    class TolvaTable : private TolvaTableContextOwner, public TolvaResultSetBase
    {
    public:
        /// Schema and table must not be empty, nor the catalog on a server without catalogs
        /// ("InvalidArgument"). The client, logger, settings and cache outlive the table. The
        /// rows come from the retrieval statement given (derived tables), else from the table.
        TolvaTable(ITolvaHiveClient* in_client,
                   Support::ILogger* in_logger,
                   TolvaSettings* in_settings,
                   TolvaMetadataCache* in_metadataCache,
                   const std::string& in_catalog,
                   const std::string& in_currentCatalog,
                   const std::string& in_schema,
                   const std::string& in_table,
                   const std::string& in_retrievalStatement = std::string());

        /// A table the connection keeps, opened as a reference of an earlier statement was:
        /// its names are the reference's and its select columns the kept ones given.
        TolvaTable(ITolvaHiveClient* in_client,
                   Support::ILogger* in_logger,
                   TolvaSettings* in_settings,
                   const TolvaTableColumnsStore::Opened& in_opened,
                   const TolvaKeptTableColumns& in_kept);

        ~TolvaTable() override;

        /// The columns the metadata cache has for the table; "TolvaTableNoLongerExistError"
        /// (42S02) when it has none.
        DSI::IColumns* GetSelectColumns() override;

        /// Takes the connection's kept columns of the table as its select columns, when the
        /// store keeps them (or the statement holds them already) and the table's columns may
        /// be kept: looked up, and held, as the metadata cache would, under the current schema
        /// given. False otherwise, and when the statement holds as many kept tables as it may
        /// beside a cache; the metadata cache then serves the table.
        bool TakeKeptColumns(TolvaBorrowedTables& io_borrowed,
                             const TolvaTableColumnsStore& in_store,
                             const std::string& in_currentSchema);

        /// The names the table was opened with and the key its kept columns were looked up
        /// under (the current schema given), for a later statement opening it alike.
        void DescribeOpened(TolvaTableColumnsStore::Opened& io_opened, const std::string& in_currentSchema) const;

        /// The cache of a table made before its statement's cache, for the columns.
        void SetMetadataCache(TolvaMetadataCache* in_metadataCache)
        {
            m_metadataCache = in_metadataCache;
        }

        /// The name index of the connection's kept columns when the select columns are those;
        /// null before GetSelectColumns and for columns of this statement alone.
        const SQLEngine::AEColumnNameIndex* GetColumnNameIndex() const override;
        const SQLEngine::AEColumnNameIndex* GetMadeColumnNameIndex() const override;

        /// The connection's kept entry while the select columns are its columns; else null.
        const TolvaKeptTableColumns* GetKeptColumnsInUse() const;

        /// Server tables are read-only: "InsertNotSupportedError", "DeleteNotSupportedError",
        /// "WriteBackNotSupportedError" (HY000).
        void AppendRow() override;
        void DeleteRow() override;
        bool WriteData(std::uint16_t in_column,
                       Support::SqlData* in_data,
                       std::uint32_t in_offset,
                       bool in_useDefault) override;

        /// No table of the driver changes a row in place (a temporary table only appends to
        /// its data file, where the changed row would become a new, partial one): an UPDATE
        /// is refused at its first row with "WriteBackNotSupportedError" (HY000).
        void OnStartRowUpdate() override;

        /// A new table over the same server table, reading its rows on its own (a copied
        /// statement's tree reads through its own tables).
        Support::SharedPtr<SQLEngine::DSIExtResultSet> Duplicate() override;

        /// No: the rows come forward once from the table's own server statement.
        bool CanBeReadAgain() const override
        {
            return false;
        }

        /// The names as stored, decoded from UTF-8 at the first request (most opened tables are
        /// never asked) and kept for the next, unless given already.
        void GetCatalogName(Support::kelvo_wstring& out_catalogName) override;
        void GetSchemaName(Support::kelvo_wstring& out_schemaName) override;
        void GetTableName(Support::kelvo_wstring& out_tableName) override;

        /// Keeps a caller's own texts of the names (null for none): one that is its stored
        /// name as it stands, all ASCII (whose UTF-8 decodes back to the same units), is
        /// handed out as it is instead of decoded; any other is replaced by the decoded name.
        void KeepGivenNames(const Support::kelvo_wstring* in_catalog,
                            const Support::kelvo_wstring* in_schema,
                            const Support::kelvo_wstring* in_table);

        /// The stored names for a caller that writes them as UTF-8, without decoding them and
        /// encoding them back: when all three are ASCII (nearly every name), each is the UTF-8
        /// of what GetCatalogName, GetSchemaName and GetTableName hand out, and true is
        /// returned. Otherwise false, the outputs untouched, and the wide names serve: bytes
        /// that are not well-formed UTF-8 decode to units that encode back to other bytes.
        bool GetNamesIfASCII(const std::string*& out_catalog,
                             const std::string*& out_schema,
                             const std::string*& out_table) const;

        /// Sends the retrieval statement on the first call, then moves as the base does.
        bool MoveToNextRow() override;

        /// The name of the table on the server.
        virtual std::string GetBackendTableName();

        /// The statement that reads the rows.
        virtual const std::string& GetTableDataRetrievalStatment();

        /// "SELECT * FROM `schema`.`table`".
        static std::string BuildRetrievalStatement(const std::string& in_schema, const std::string& in_backendName);

    protected:
        /// The context of the retrieval statement, over the table's cancel flag and columns.
        TolvaQueryExecutionContext* MakeContext() override;

        /// "catalog.schema.table" as stored.
        Support::LocalizableString GetQualifiedName() const;

        /// Sends the retrieval statement unless it was sent.
        void ExecuteRetrieval();

        /// "WriteBackNotSupportedError" (HY000) naming the table.
        [[noreturn]] void ThrowWriteBackNotSupported() const;

        TolvaMetadataCache* m_metadataCache;
        std::string m_catalog;
        std::string m_currentCatalog;
        std::string m_schema;
        std::string m_table;
        /// The retrieval statement given, else empty until GetTableDataRetrievalStatment.
        std::string m_retrievalStatement;
        bool m_isRetrievalSent = false;

    private:
        /// The catalog the metadata cache knows the table's columns under.
        std::string GetColumnsCatalog() const;

        /// The kept columns as the select columns.
        void UseKeptColumns(const TolvaKeptTableColumns& in_kept);

        /// The kept text when it is the name as it stands, else the name decoded (then kept).
        static const Support::kelvo_wstring& WideName(Support::kelvo_wstring& io_kept, const std::string& in_name);

        /// The connection's kept entry the select columns are, held by the metadata cache.
        const TolvaKeptTableColumns* m_keptColumns = nullptr;
        /// The wide texts of m_catalog, m_schema and m_table (null until asked for or given),
        /// compared with them when asked for.
        Support::kelvo_wstring m_givenCatalog;
        Support::kelvo_wstring m_givenSchema;
        Support::kelvo_wstring m_givenTable;
        /// The names are known to be all ASCII (else they are looked at when asked).
        bool m_isAsciiNames = false;

    public:

    public:
        /// Runs the CREATE TABLE statement of BuildCreateTableStatement on the server and adds
        /// the table to the metadata cache (when given).
        static void CreateTable(const Support::kelvo_wstring& in_catalog,
                                const std::string& in_currentCatalog,
                                const std::string& in_schema,
                                const std::string& in_table,
                                const DSI::IColumns& in_columns,
                                const TolvaSettings& in_settings,
                                ITolvaHiveClient& in_client,
                                Support::ILogger* in_logger,
                                bool in_isRowFormatDelimited,
                                const char* in_tableKind,
                                TolvaMetadataCache* in_metadataCache);

        /// "CREATE [kind ]TABLE [catalog.]schema.table (columns)" with the lengths the server
        /// takes for VARCHAR, CHAR and DECIMAL, and with the delimited row format when asked.
        /// A length, precision or scale the server cannot take fails with
        /// "InvalidVarcharColLenError".
        static void BuildCreateTableStatement(const Support::kelvo_wstring& in_catalog,
                                              const std::string& in_currentCatalog,
                                              const std::string& in_schema,
                                              const std::string& in_table,
                                              const DSI::IColumns& in_columns,
                                              const TolvaSettings& in_settings,
                                              Support::ILogger* in_logger,
                                              bool in_isRowFormatDelimited,
                                              const char* in_tableKind,
                                              std::string& out_statement);

        /// Runs "DROP TABLE IF EXISTS" for the table on the server.
        static void DropTable(const Support::kelvo_wstring& in_catalog,
                              const std::string& in_schema,
                              const std::string& in_table,
                              ITolvaHiveClient& in_client,
                              const TolvaSettings& in_settings,
                              Support::ILogger* in_logger);

        /// "DROP TABLE IF EXISTS [catalog.]schema.table"; the catalog only when the server
        /// supports catalogs.
        static void BuildDropTableStatement(const Support::kelvo_wstring& in_catalog,
                                            const std::string& in_schema,
                                            const std::string& in_table,
                                            const TolvaSettings& in_settings,
                                            Support::ILogger* in_logger,
                                            std::string& out_statement);

        /// The delimited row format of the driver's data files: the configured field
        /// delimiter and row terminator, a backslash escape (with carriage return and line
        /// feed escaped as "\r" and "\n") and "\N" for NULL, so that any value reads back as
        /// it was written.
        static void AppendDelimitedRowFormat(const TolvaSettings& in_settings, std::string& io_statement);

        /// Runs one statement without a result set through the client.
        static void ExecuteStatement(ITolvaHiveClient& in_client, const std::string& in_statement);
    };
}
