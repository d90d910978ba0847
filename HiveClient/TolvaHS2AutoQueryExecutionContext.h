#pragma once
// The execution context of a second-generation server: the requests and responses of one
// operation, closed on the server when the context goes unless the server closed it already.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "HiveClient/TolvaFetchHeartbeatHandler.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}
namespace Kelvo::DSI
{
    class IStatement;
}

namespace Kelvo::Tolva
{
    class TolvaBackendCxn;
    class TolvaResultDownloadContext;
    class TolvaSettings;
    class TolvaTCLIServiceIf;

    /// The client's backend connection, as the client holds it (empty until first needed).
    using TolvaBackendCxnSlot = std::unique_ptr<TolvaBackendCxn>;

    /// The connection in the slot, or null.
    TolvaTCLIServiceIf* GetCxnInSlot(const TolvaBackendCxnSlot* in_slot);

    /// Refers to an operation handle and closes that operation when destroyed, while it must
    /// and a connection is at hand. Never throws.
    class TolvaOperationHandleHolder
    {
    public:
        TolvaOperationHandleHolder(
            const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
            TolvaBackendCxnSlot* in_slot,
            Support::ILogger* in_logger)
            : m_handle(in_handle), m_slot(in_slot), m_logger(in_logger)
        {
        }

        ~TolvaOperationHandleHolder();

        TolvaOperationHandleHolder(const TolvaOperationHandleHolder&) = delete;
        TolvaOperationHandleHolder& operator=(const TolvaOperationHandleHolder&) = delete;

        /// Closes the operation now, bounded as BoundBy says (a catalog operation the server's
        /// answer left open). Never throws.
        static void CloseWithin(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                TolvaBackendCxnSlot* in_slot,
                                DSI::IStatement* in_statement,
                                const TolvaSettings& in_settings,
                                Support::ILogger* in_logger);

        /// The close waits for its reply no longer than the query time-out of the statement
        /// (null: the settings' own) as it stands now, which the application may have set
        /// since the execution, and no longer than the socket's time-out; a close of the
        /// connect's own no longer than the connect time-out leaves, and not at all once it
        /// left nothing (GetCloseBoundMs). A close the transport's time-out ended is given up
        /// on: it drops the slot's connection, whose reply may still come, and the next
        /// request borrows another.
        void BoundBy(DSI::IStatement* in_statement, const TolvaSettings& in_settings);

        bool m_mustClose = true;

    private:
        /// How long (milliseconds) the close waits for its reply at most (0: the socket's
        /// time-out).
        std::uint64_t m_closeBoundMs = 0;
        /// The socket's own time-out (milliseconds, 0: none), given back after the close.
        int m_socketTimeoutMs = 0;
        const apache::hive::service::cli::thrift::TOperationHandle& m_handle;
        TolvaBackendCxnSlot* m_slot;
        Support::ILogger* m_logger;
    };

    class TolvaHS2AutoQueryExecutionContext : public TolvaQueryExecutionContext
    {
    public:
        /// The slot, settings and logger are the client's and outlive the context. The
        /// describe names, when given, are the identifiers a DESC statement was built from.
        TolvaHS2AutoQueryExecutionContext(
            TolvaBackendCxnSlot* in_slot,
            TolvaSettings& in_settings,
            const kelvo_string& in_statementText,
            std::atomic<bool>& in_cancelFlag,
            Support::ILogger* in_logger,
            DSI::IStatement* in_statement,
            bool in_isNoResultSet,
            TolvaResultColumnsHolder* in_holder,
            const kelvo_string* in_originalQuery,
            const kelvo_string* in_describeSchema = nullptr,
            const kelvo_string* in_describeTable = nullptr);

        ~TolvaHS2AutoQueryExecutionContext() override;

        const kelvo_string& GetStatementText() const override
        {
            return m_executeRequest.statement;
        }

        void SetStatementText(const kelvo_string& in_text) override
        {
            m_executeRequest.statement = in_text;
        }

        apache::hive::service::cli::thrift::TExecuteStatementReq m_executeRequest;
        apache::hive::service::cli::thrift::TExecuteStatementResp m_executeResponse;
        TolvaOperationHandleHolder m_operationHandle;
        apache::hive::service::cli::thrift::TGetResultSetMetadataReq m_metadataRequest;
        /// Absent until first retrieved.
        std::unique_ptr<apache::hive::service::cli::thrift::TGetResultSetMetadataResp> m_resultSetMetadata;
        apache::hive::service::cli::thrift::TFetchResultsReq m_fetchRequest;

        /// Which parts the direct results carried.
        bool m_hasDirectResultSet = false;
        bool m_hasDirectCloseOperation = false;
        bool m_hasDirectOperationStatus = false;
        bool m_hasDirectResultSetMetadata = false;
        /// The direct results of the execute response, when it carried some.
        apache::hive::service::cli::thrift::TSparkDirectResults* m_directResults = nullptr;

        bool m_isInsert = false;
        bool m_isLz4Accepted = false;
        bool m_isDownloadResultFileAsync = false;
        /// The current page comes from result links; their total row count.
        bool m_isResultLinkMode = false;
        std::int64_t m_totalRowsOfCurrentLinks = 0;
        /// The result's batches are LZ4-compressed.
        bool m_isLz4Compressed = false;
        /// The index of the first row of the next page expected from the server.
        std::int64_t m_driverSideStartRowOffset = 0;
        /// The result links of the current response, their downloads and the straggler
        /// manager; made when the first links arrive.
        std::unique_ptr<TolvaResultDownloadContext> m_downloadContext;

        /// The type index (0 to 80) of each result column.
        std::vector<std::int16_t> m_columnTypes;

        Support::CriticalSection m_contextLock;

        /// The query timeout of the execution in seconds (0: none), its start on the client's
        /// steady clock (milliseconds), and whether it is armed.
        std::uint64_t m_queryTimeout = 0;
        std::uint64_t m_startTimeMs = 0;
        bool m_isTimeoutArmed = false;
        /// The operation handle of the execute reply, published whole under the context lock
        /// once the reply is read, for the thread that cancels.
        std::optional<apache::hive::service::cli::thrift::TOperationHandle> m_publishedOperationHandle;
        /// The fetch heartbeat of the finished operation; stopped before the operation closes.
        TolvaFetchHeartbeatSlot m_fetchHeartbeat;

    protected:
        TolvaSettings& m_settings;
        Support::ILogger* m_logger;
        TolvaBackendCxnSlot* m_slot;
    };

    /// The context of a catalog call: adds the call's own response.
    template <typename TResponse>
    class TolvaHS2AutoQueryExecutionContextForMetadata : public TolvaHS2AutoQueryExecutionContext
    {
    public:
        TolvaHS2AutoQueryExecutionContextForMetadata(
            TolvaBackendCxnSlot* in_slot,
            TolvaSettings& in_settings,
            const kelvo_string& in_statementText,
            std::atomic<bool>& in_cancelFlag,
            Support::ILogger* in_logger);

        ~TolvaHS2AutoQueryExecutionContextForMetadata() override;

        TResponse m_response;
    };
}
