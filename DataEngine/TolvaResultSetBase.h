#pragma once
// The common base of the driver's row sources that read one server operation: query
// results, the key results of the catalog functions and server tables.

#include <cstdint>
#include <memory>

#include "SQLEngine/DSIExt/DSIExtSimpleResultSet.h"
#include "Support/SharedPtr.h"
#include "shared-driversupport/Source/BulkFetch/IBulkFetchDataProvider.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
}

namespace Kelvo::DriverSupport
{
    class DSBulkFetcher;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaFetchThread;
    class TolvaQueryExecutionContext;
    class TolvaSettings;
    class ITolvaDataEngineStatement;

    /// Reads the rows of one execution context through a fetch thread that keeps one row set
    /// ahead of the reader; row by row (MoveToNextRow, RetrieveData) or in bulk for the
    /// driver-support bulk fetcher. The context, the statement, the client and the settings
    /// outlive the result set. One statement call uses it at a time; the only other thread
    /// is the pooled thread that runs a fetch of its fetch thread object, which it makes on
    /// the first row move and ends when destroyed.
    class TolvaResultSetBase : public SQLEngine::DSIExtSimpleResultSet, public DriverSupport::IBulkFetchDataProvider
    {
    public:
        /// The client, the logger and the warning listener are the statement's. The columns,
        /// when given, are owned by the result set. Without a context, the first request for
        /// it makes one through MakeContext.
        TolvaResultSetBase(ITolvaDataEngineStatement* in_statement,
                           TolvaSettings* in_settings,
                           TolvaQueryExecutionContext* in_context,
                           std::unique_ptr<DSI::DSIResultSetColumns> in_columns = nullptr);

        /// The statement's parts given one by one (a statement that is not the driver's own,
        /// or none); the client and the logger must be given.
        TolvaResultSetBase(ITolvaHiveClient* in_client,
                           Support::ILogger* in_logger,
                           TolvaSettings* in_settings,
                           TolvaQueryExecutionContext* in_context,
                           std::unique_ptr<DSI::DSIResultSetColumns> in_columns = nullptr);

        /// Ends the fetch thread's work first (a fetch may be waiting on the server).
        ~TolvaResultSetBase() override;

        // DSI::IResult
        /// Hands the request to the bulk fetcher; before IsBulkFetchSupported made one,
        /// "TolvaBulkFetchHelperNotInitialized" (HY000).
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;
        using SQLEngine::DSIExtSimpleResultSet::RetrieveData;
        /// The column's retriever in the context reads the current row.
        bool RetrieveData(std::uint16_t in_column,
                          Support::SqlData* io_data,
                          std::int32_t in_offset,
                          std::int32_t in_maxSize) override;
        /// The column's retriever gives the current row's text cell where it lies.
        bool ReadTextCellInPlace(std::uint16_t in_column, std::string_view& out_bytes) override;
        bool HasRowCount() override;
        std::int64_t GetRowCount() override;
        using SQLEngine::DSIExtSimpleResultSet::GetRowCount;
        /// An empty list for a row count; otherwise the server's columns of the context.
        DSI::IColumns* GetSelectColumns() override;
        /// False when EnableBulkFetch is off or the request names no column; otherwise
        /// makes the bulk fetcher (once) with one worker per bound column, at most one per
        /// processor.
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;

        // SQLEngine::DSIExtResultSet
        /// Query results have no table: "TolvaIllegalOperation" (HY000).
        void GetCatalogName(Support::kelvo_wstring& out_catalogName) override;
        void GetSchemaName(Support::kelvo_wstring& out_schemaName) override;
        void GetTableName(Support::kelvo_wstring& out_tableName) override;
        bool IsOffsetSupported() override;

        /// A new result set over the same statement, settings and context (not its rows or
        /// its fetch thread), with one reference taken.
        Support::SharedPtr<TolvaResultSetBase> Clone();

        // DriverSupport::IBulkFetchDataProvider (and the row walk of the simple result set)
        /// The next row: starts the fetch thread on the first call; false at the end. A
        /// cancel of the execution raises "TolvaQueryCancelled" (HY008); a failed fetch
        /// raises the server's error.
        bool MoveToNextRow() override;
        bool RetrieveData(std::uint16_t in_column,
                          Support::SqlData* io_data,
                          std::int64_t in_offset,
                          std::int64_t in_maxLength) override;
        bool SupportsBulkRetrieveData() override;
        /// Copies up to in_rowCount rows of every bound column into its buffer, run by run;
        /// the rows copied (fewer only at the end of the result).
        std::uint32_t BulkRetrieveData(const std::vector<std::unique_ptr<DriverSupport::DSBulkColumnBuffer>>& io_buffers,
                                       std::uint32_t in_rowCount) override;

    protected:
        /// Detaches the row state from the buffer being read; the fetch thread keeps running
        /// until the result set goes.
        void DoCloseCursor() override;
        void MoveToBeforeFirstRow() override;

        /// Advances the row state by the rows the bulk path consumed (the bulk path's row
        /// move); false at the end.
        bool MoveToNextRowBatch(std::uint32_t in_rowCountToAdvance);

        /// The context of the rows; made on the first request when the result set was made
        /// without one.
        TolvaQueryExecutionContext* GetContext()
        {
            return (nullptr != m_context) ? m_context : (m_context = MakeContext());
        }

        /// The context of a result set made without one (the base has none to make).
        virtual TolvaQueryExecutionContext* MakeContext();

        ITolvaHiveClient* GetClient() const
        {
            return m_client;
        }

        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

        TolvaSettings* GetSettings() const
        {
            return m_settings;
        }

    private:
        /// Raises "TolvaQueryCancelled" when the execution's cancel flag is set.
        void ThrowIfCanceled();

        /// Makes and starts the fetch thread.
        void StartFetchThread();

        /// Takes the next buffer from the fetch thread and stands on its first row; false
        /// (and no more rows) when none with data came.
        bool MoveToNextBuffer(bool in_isParsingRows);

        /// Stands on the first row of the buffer's current sub-page.
        void MoveToSubPageStart(bool in_isParsingRows);

        /// The error stored in the buffer being read, raised (nothing when none).
        void ThrowOnFetchFailure();

        /// Marks the buffer as failed by the bulk row move and raises that failure.
        [[noreturn]] void ThrowMoveToNextRowBatchError();

        std::unique_ptr<DSI::DSIResultSetColumns> m_resultColumns;
        ITolvaDataEngineStatement* m_statement;
        ITolvaHiveClient* m_client;
        TolvaSettings* m_settings;
        TolvaQueryExecutionContext* m_context;
        Support::ILogger* m_logger;
        bool m_isRowParsingRequired;
        std::unique_ptr<TolvaFetchThread> m_fetchThread;
        bool m_isNullCellInfosRequired;
        bool m_hasMoreRows = true;
        std::unique_ptr<DriverSupport::DSBulkFetcher> m_bulkFetcher;
        std::uint32_t m_rowsToAdvance = 0;
    };
}
