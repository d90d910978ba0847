#pragma once

// The forwarding side of the service test server: every session, statement and catalog call
// runs on a stock HiveServer2-protocol server on loopback (buffered binary transport, no
// SASL), and each operation's result comes back as a scenario (columns and text cells) that
// the service test server answers as the service does: newer protocol, direct results, Arrow
// batches.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ServiceTestServer/ServiceTestServer.h"
#include "generated/TCLIService.h"

namespace KelvoTest
{
    class ServiceForwarder
    {
    public:
        /// Connects nothing yet; each forwarded session gets its own connection.
        ServiceForwarder(std::uint16_t in_port, ServiceResultFormat in_format);
        ~ServiceForwarder();

        ServiceForwarder(const ServiceForwarder&) = delete;
        ServiceForwarder& operator=(const ServiceForwarder&) = delete;

        /// Opens a session on the stock server for the session of the id; the stock server's
        /// own failure text when it cannot.
        bool OpenSession(const std::string& in_sessionId, std::string& out_error);
        void CloseSession(const std::string& in_sessionId);
        /// The protocol the stock server answered for the session; 0 when unknown.
        std::int32_t ServerProtocol(const std::string& in_sessionId) const;

        /// Ends every wait of Start for an earlier statement of its session (the server stops).
        void StopWaiting();

        /// Starts the statement on the session's stock session once every statement started
        /// there before has ended (so that the session's statements take effect in their
        /// order: a "use" before the statement after it), and waits for its end as long as
        /// in_wait, as the service holds a statement back for its direct results. Ended: the
        /// result (or the error), out_running empty. Still running: out_running is the stock
        /// operation (for Poll, Cancel and Close) and the scenario only says whether it has a
        /// result set.
        ServiceScenario Start(const std::string& in_sessionId, const std::string& in_statement,
                              std::chrono::milliseconds in_wait, std::optional<thrift_cli::TOperationHandle>& out_running);
        /// One status call on a running stock operation: none while it runs; its result (or
        /// its error) once it has ended, read whole and the stock operation closed.
        std::optional<ServiceScenario> Poll(const std::string& in_sessionId, const thrift_cli::TOperationHandle& in_running);
        /// Cancels, or closes, a running stock operation; a stock server gone is no failure.
        void Cancel(const std::string& in_sessionId, const thrift_cli::TOperationHandle& in_running);
        void Close(const std::string& in_sessionId, const thrift_cli::TOperationHandle& in_running);

        /// Catalog calls, with the driver's request (its session handle is replaced).
        ServiceScenario GetCatalogs(const std::string& in_sessionId, const thrift_cli::TGetCatalogsReq& in_request);
        ServiceScenario GetSchemas(const std::string& in_sessionId, const thrift_cli::TGetSchemasReq& in_request);
        ServiceScenario GetTables(const std::string& in_sessionId, const thrift_cli::TGetTablesReq& in_request);
        ServiceScenario GetColumns(const std::string& in_sessionId, const thrift_cli::TGetColumnsReq& in_request);

        /// The statement with its native parameters bound, as a stock server without them
        /// needs it: the n-th parameter marker ("?" outside literals, quoted names and
        /// comments) becomes the value of the parameter of ordinal n (the n-th sent when none
        /// carries an ordinal) as a typed literal of Spark's dialect, quoted and escaped: text
        /// 'it\'s', DATE '...', TIMESTAMP '...', X'hex' for BINARY, CAST('...' AS type) for
        /// numbers and booleans, CAST(NULL AS type) for NULL. Markers without a parameter stay.
        static std::string BindParameters(const std::string& in_statement,
                                          const std::vector<thrift_cli::TSparkParameter>& in_parameters);

        /// The number of cells of a columnar column, and one cell as text (NULL as none):
        /// numbers in their shortest exact decimal form, booleans "true"/"false".
        static std::size_t CellCount(const thrift_cli::TColumn& in_column);
        static ServiceCell CellText(const thrift_cli::TColumn& in_column, std::size_t in_row);

    private:
        struct Backend;

        template <typename TRequest, typename TResponse>
        ServiceScenario ForwardCatalog(const std::string& in_sessionId, TRequest in_request,
                                       void (thrift_cli::TCLIServiceClient::*in_call)(TResponse&, const TRequest&));

        /// The session's backend; throws when the session is unknown.
        std::shared_ptr<Backend> Find(const std::string& in_sessionId) const;

        std::uint16_t m_port;
        ServiceResultFormat m_format;
        std::atomic<bool> m_isStopping{false};
        mutable std::mutex m_mutex;
        std::map<std::string, std::shared_ptr<Backend>> m_backends;
    };
}
