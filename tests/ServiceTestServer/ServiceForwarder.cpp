/*
 * Relays a client's sessions to a stock Thrift server on the local machine and turns its answers
 * into ServiceScenario values. OpenSession makes one Backend per session id, with its own
 * connection, and the other calls look it up through Find. Statements go through Start, which
 * waits a limited time and hands out a handle for Poll, Cancel and Close if the operation still
 * runs; catalog calls go through ForwardCatalog and block until their rows are read. Two kinds of
 * lock are in play: the forwarder's guards the map of sessions, and each Backend's guards that
 * session's connection and list of unfinished statements.
 */
#include "ServiceTestServer/ServiceForwarder.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <chrono>
#include <map>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

namespace KelvoTest
{
    using apache::thrift::protocol::TBinaryProtocol;
    using apache::thrift::transport::TBufferedTransport;
    using apache::thrift::transport::TSocket;
    using apache::thrift::transport::TTransport;

    namespace
    {
        /// Rows asked per page from the stock server.
        constexpr std::int32_t FORWARDER_PAGE_ROWS = 10000;
        /// Between status calls on a running stock operation.
        constexpr std::chrono::milliseconds FORWARDER_POLL_INTERVAL(20);

        // Only these two codes count as success. Any other one, STILL_EXECUTING_STATUS included,
        // takes the caller's error path.
        bool ForwarderIsSuccess(const thrift_cli::TStatus& in_status)
        {
            return (thrift_cli::TStatusCode::SUCCESS_STATUS == in_status.statusCode) ||
                   (thrift_cli::TStatusCode::SUCCESS_WITH_INFO_STATUS == in_status.statusCode);
        }

        // Builds a scenario that carries an error instead of a result set. An empty SQLSTATE
        // becomes the general error HY000, so the client gets a state even when the server sent
        // none.
        ServiceScenario ForwarderError(const std::string& in_sqlState, std::int32_t in_errorCode, const std::string& in_message)
        {
            ServiceScenario scenario;
            scenario.m_hasResultSet = false;
            scenario.m_error = true;
            scenario.m_sqlState = in_sqlState.empty() ? "HY000" : in_sqlState;
            scenario.m_errorCode = in_errorCode;
            scenario.m_message = in_message;
            return scenario;
        }

        // Fields the server left unset hold Thrift's defaults here, so a bare error status becomes
        // HY000 with code 0 and an empty message.
        ServiceScenario ForwarderError(const thrift_cli::TStatus& in_status)
        {
            return ForwarderError(in_status.sqlState, in_status.errorCode, in_status.errorMessage);
        }

        /// A text literal of Spark's dialect: backslashes and quotes escaped.
        std::string ForwarderQuoted(const std::string& in_text)
        {
            std::string quoted = "'";
            for (const char c : in_text)
            {
                // Both characters get a backslash in front: it's becomes 'it\'s'. An unescaped
                // quote would end the literal early, and an unescaped backslash would swallow the
                // character after it.
                if (('\\' == c) || ('\'' == c))
                {
                    quoted += '\\';
                }
                quoted += c;
            }
            return quoted + "'";
        }

        /// The parameter's type when it is a plain type name (letters, blanks and a precision
        /// and scale); none otherwise, so that nothing the client sent reaches the text unquoted.
        std::string ForwarderTypeName(const thrift_cli::TSparkParameter& in_parameter)
        {
            // regex_match must cover the whole name, so DECIMAL(10, 2) and INTERVAL DAY pass,
            // while a name with an underscore, angle brackets or trailing text does not. The empty
            // result makes ForwarderLiteral write the value as a quoted text literal.
            static const std::regex plain(R"([A-Za-z]+( [A-Za-z]+)?(\(\d+(,\s*\d+)?\))?)");
            if (!in_parameter.__isset.type || !std::regex_match(in_parameter.type, plain))
            {
                return std::string();
            }
            std::string upper = in_parameter.type;
            // Upper case lets ForwarderLiteral compare with fixed names, whatever case the client
            // used. The lambda takes an unsigned char because toupper is undefined for negative
            // values other than EOF.
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return upper;
        }

        // Writes one parameter as SQL text for BindParameters. The type picks the form: NULL or a
        // typed null, a hex literal, a quoted text, a DATE or TIMESTAMP literal, or a CAST of the
        // quoted text. Value text is quoted or hex-encoded in each of them, so it cannot run on
        // into the statement around it.
        std::string ForwarderLiteral(const thrift_cli::TSparkParameter& in_parameter)
        {
            const std::string type = ForwarderTypeName(in_parameter);
            // The name without precision and scale: DECIMAL(10,2) gives DECIMAL. Without a
            // parenthesis, find returns npos and substr keeps the whole name. The comparisons
            // below use base, while the casts use the full type.
            const std::string base = type.substr(0, type.find('('));
            // An unknown type counts as text. The rfind with position 0 is a "starts with" test,
            // so INTERVAL DAY matches as well as INTERVAL.
            const bool isText = type.empty() || ("STRING" == base) || ("CHAR" == base) || ("VARCHAR" == base) ||
                                (0 == base.rfind("INTERVAL", 0));
            // A parameter without a value is SQL NULL. It keeps its type through a cast where
            // there is one to name: DECIMAL(10,2) gives CAST(NULL AS DECIMAL(10,2)), and
            // VARCHAR(10) gives CAST(NULL AS STRING). Unknown and interval types give a bare NULL.
            if (!in_parameter.__isset.value)
            {
                if (type.empty() || (0 == base.rfind("INTERVAL", 0)))
                {
                    return "NULL";
                }
                return "CAST(NULL AS " + (isText ? std::string("STRING") : type) + ")";
            }
            const thrift_cli::TSparkParameterValue& value = in_parameter.value;
            std::string text;
            if (value.__isset.doubleValue)
            {
                // to_chars writes the shortest digits that read back as the same double,
                // independent of the locale: 0.1 stays 0.1. That form takes at most 24 characters,
                // so the buffer suffices. No terminating zero is written, hence the assign up to
                // end.
                char digits[32];
                const auto end = std::to_chars(digits, digits + sizeof(digits), value.doubleValue).ptr;
                text.assign(digits, end);
            }
            else if (value.__isset.booleanValue)
            {
                text = value.booleanValue ? "true" : "false";
            }
            else
            {
                text = value.stringValue;
            }
            // Each byte becomes two hex digits, high half first: the two bytes of "Az" give
            // X'417A'. Zero bytes and quotes in the data need no escaping this way.
            if ("BINARY" == base)
            {
                static const char* const hex = "0123456789ABCDEF";
                std::string bytes = "X'";
                for (const char c : text)
                {
                    bytes += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                    bytes += hex[static_cast<unsigned char>(c) & 0xF];
                }
                return bytes + "'";
            }
            if (isText)
            {
                return ForwarderQuoted(text);
            }
            // These two use the typed literal form, the type name followed by the quoted text,
            // rather than a cast.
            if (("DATE" == base) || ("TIMESTAMP" == base))
            {
                return base + " " + ForwarderQuoted(text);
            }
            // What remains, numbers and BOOLEAN among them, is quoted and cast: an INT 5 becomes
            // CAST('5' AS INT). Text that is no number thus stays inside the quotes and is left
            // for the server to judge.
            return "CAST(" + ForwarderQuoted(text) + " AS " + type + ")";
        }

        // Takes the column's type from the first entry of its type description when that is a
        // primitive one; otherwise the column keeps the type that ServiceColumn's constructor gave
        // it.
        ServiceColumn ForwarderColumn(const thrift_cli::TColumnDesc& in_desc)
        {
            ServiceColumn column(in_desc.columnName);
            if (!in_desc.typeDesc.types.empty() && in_desc.typeDesc.types[0].__isset.primitiveEntry)
            {
                const thrift_cli::TPrimitiveTypeEntry& entry = in_desc.typeDesc.types[0].primitiveEntry;
                column.m_type = entry.type;
                for (const auto& [name, value] : entry.typeQualifiers.qualifiers)
                {
                    // Only integer qualifiers are taken over; one that carries a string value is
                    // skipped.
                    if (value.__isset.i32Value)
                    {
                        column.m_qualifiers[name] = value.i32Value;
                    }
                }
            }
            return column;
        }
    }

    // One client session's connection to the stock server. A Thrift client writes a request and
    // reads its reply on a single transport, so two threads calling at once would mix up their
    // messages; the methods that use m_client therefore expect the caller to hold m_mutex. Run is
    // the exception: it takes the lock itself and must not be called with it held.
    struct ServiceForwarder::Backend
    {
        std::mutex m_mutex;
        std::shared_ptr<TTransport> m_transport;
        std::unique_ptr<thrift_cli::TCLIServiceClient> m_client;
        thrift_cli::TSessionHandle m_session;
        // The version the stock server answered with. OpenSession sets it before the Backend
        // enters the map, so ServerProtocol can read it without this Backend's lock.
        std::int32_t m_protocol = 0;
        /// The session's statements started and not yet seen ended: the next one waits for
        /// them, so that the session's statements reach the stock server in order (a "use"
        /// takes effect before the statement after it starts).
        std::vector<thrift_cli::TOperationHandle> m_unfinished;

        /// Waits (under the backend's lock) until every statement started before has ended;
        /// throws when the server stops meanwhile.
        void AwaitUnfinished(const std::atomic<bool>& in_isStopping)
        {
            for (const thrift_cli::TOperationHandle& handle : m_unfinished)
            {
                for (;;)
                {
                    // Checked before each status call, so a stop is noticed after at most one poll
                    // interval and one call. The throw leaves m_unfinished as it was.
                    if (in_isStopping.load())
                    {
                        throw std::runtime_error("The service stopped before the session's earlier statement ended.");
                    }
                    thrift_cli::TGetOperationStatusReq request;
                    request.operationHandle = handle;
                    thrift_cli::TGetOperationStatusResp status;
                    m_client->GetOperationStatus(status, request);
                    // A failed status call counts as ended too: a handle the server no longer
                    // knows, for instance one already closed, would otherwise keep this loop going
                    // for good.
                    const bool isRunning = ForwarderIsSuccess(status.status) &&
                                           ((thrift_cli::TOperationState::INITIALIZED_STATE == status.operationState) ||
                                            (thrift_cli::TOperationState::PENDING_STATE == status.operationState) ||
                                            (thrift_cli::TOperationState::RUNNING_STATE == status.operationState));
                    if (!isRunning)
                    {
                        break;
                    }
                    // A real server's work, not a test's timing: the end only comes later.
                    std::this_thread::sleep_for(FORWARDER_POLL_INTERVAL);
                }
            }
            // Clears only the list. The operations themselves stay open on the server, so a later
            // Poll can still read their rows.
            m_unfinished.clear();
        }

        // Matches by the operation's guid. A handle that was never listed, such as that of a
        // catalog call sent through Run, changes nothing.
        void ForgetUnfinished(const thrift_cli::TOperationHandle& in_handle)
        {
            m_unfinished.erase(std::remove_if(m_unfinished.begin(), m_unfinished.end(),
                                              [&](const thrift_cli::TOperationHandle& in_started) {
                                                  return in_started.operationId.guid == in_handle.operationId.guid;
                                              }),
                               m_unfinished.end());
        }

        /// Waits for the operation's end, then reads its columns and rows and closes it.
        ServiceScenario Collect(const thrift_cli::TOperationHandle& in_handle, ServiceResultFormat in_format)
        {
            // Has no deadline and keeps the Backend's lock between polls, since Run holds it
            // around the call. Other calls on the same session wait until this operation has
            // ended.
            for (;;)
            {
                if (std::optional<ServiceScenario> ended = Ended(in_handle, in_format))
                {
                    return std::move(*ended);
                }
                // A real server's work, not a test's timing: the answer only comes later.
                std::this_thread::sleep_for(FORWARDER_POLL_INTERVAL);
            }
        }

        /// One status call: none while the operation runs; once it has ended, its error, or its
        /// columns and rows (the operation then closed).
        std::optional<ServiceScenario> Ended(const thrift_cli::TOperationHandle& in_handle, ServiceResultFormat in_format)
        {
            thrift_cli::TGetOperationStatusReq request;
            request.operationHandle = in_handle;
            thrift_cli::TGetOperationStatusResp status;
            m_client->GetOperationStatus(status, request);
            if (!ForwarderIsSuccess(status.status))
            {
                // A failed status call also ends the tracking, so the next statement does not wait
                // for this handle.
                ForgetUnfinished(in_handle);
                return ForwarderError(status.status);
            }
            // Dropped before Read closes the operation, so AwaitUnfinished does not ask about a
            // closed handle later. The three states tested here are the ones in which the
            // operation is still going on.
            if ((thrift_cli::TOperationState::INITIALIZED_STATE != status.operationState) &&
                (thrift_cli::TOperationState::PENDING_STATE != status.operationState) &&
                (thrift_cli::TOperationState::RUNNING_STATE != status.operationState))
            {
                ForgetUnfinished(in_handle);
            }
            switch (status.operationState)
            {
            case thrift_cli::TOperationState::FINISHED_STATE:
                return Read(in_handle, in_format);
            case thrift_cli::TOperationState::ERROR_STATE:
                return ForwarderError(status.sqlState, status.errorCode, status.errorMessage);
            case thrift_cli::TOperationState::CANCELED_STATE:
            case thrift_cli::TOperationState::CLOSED_STATE:
                // HY008 is the ODBC state for a cancelled operation, which lets the client tell a
                // cancel from a failure.
                return ForwarderError("HY008", 0, "The operation was cancelled on the forwarded server.");
            case thrift_cli::TOperationState::TIMEDOUT_STATE:
            case thrift_cli::TOperationState::UKNOWN_STATE:
                return ForwarderError("HY000", 0, status.errorMessage.empty() ? "The forwarded operation ended unfinished."
                                                                              : status.errorMessage);
            // Initialized, pending and running arrive here: no answer yet, so the caller polls
            // again.
            default:
                return std::nullopt;
            }
        }

        /// Reads the columns and rows of a finished operation and closes it.
        ServiceScenario Read(const thrift_cli::TOperationHandle& in_handle, ServiceResultFormat in_format)
        {
            ServiceScenario scenario;
            scenario.m_format = in_format;
            scenario.m_hasResultSet = in_handle.hasResultSet;
            // A statement without rows reports its row count on the handle instead, where it is a
            // double on the wire; an unset count becomes 0. There is nothing to fetch, so the
            // operation is closed at once.
            if (!in_handle.hasResultSet)
            {
                scenario.m_modifiedRows =
                    in_handle.__isset.modifiedRowCount ? static_cast<std::int64_t>(in_handle.modifiedRowCount) : 0;
                Close(in_handle);
                return scenario;
            }
            thrift_cli::TGetResultSetMetadataReq metadataRequest;
            metadataRequest.operationHandle = in_handle;
            thrift_cli::TGetResultSetMetadataResp metadata;
            m_client->GetResultSetMetadata(metadata, metadataRequest);
            if (!ForwarderIsSuccess(metadata.status))
            {
                return ForwarderError(metadata.status);
            }
            // The columns are read before the rows and kept even when no row follows, so an empty
            // result still has its column names and types.
            for (const thrift_cli::TColumnDesc& desc : metadata.schema.columns)
            {
                scenario.m_columns.push_back(ForwarderColumn(desc));
            }
            // Stock servers report no more rows on every page: an empty page ends the result.
            for (;;)
            {
                thrift_cli::TFetchResultsReq fetch;
                fetch.operationHandle = in_handle;
                fetch.orientation = thrift_cli::TFetchOrientation::FETCH_NEXT;
                fetch.maxRows = FORWARDER_PAGE_ROWS;
                thrift_cli::TFetchResultsResp page;
                m_client->FetchResults(page, fetch);
                if (!ForwarderIsSuccess(page.status))
                {
                    return ForwarderError(page.status);
                }
                const std::vector<thrift_cli::TColumn>& columns = page.results.columns;
                // The first column gives the page's row count, as the columns of one page have
                // equal lengths. A page without columns counts as empty. With 25000 rows and full
                // pages, the fetches bring 10000, 10000, 5000 and then 0 rows, and the fourth one
                // ends the loop.
                const std::size_t count = columns.empty() ? 0 : ServiceForwarder::CellCount(columns[0]);
                if (0 == count)
                {
                    break;
                }
                // The wire holds values by column, the scenario by row, so this turns the page
                // round: one cell from each column for each row.
                for (std::size_t row = 0; row < count; ++row)
                {
                    std::vector<ServiceCell> cells;
                    for (const thrift_cli::TColumn& column : columns)
                    {
                        cells.push_back(ServiceForwarder::CellText(column, row));
                    }
                    scenario.m_rows.push_back(std::move(cells));
                }
            }
            Close(in_handle);
            return scenario;
        }

        // The response's status is not looked at; only a transport or protocol exception reaches
        // the caller. The caller must hold the Backend's lock.
        void Close(const thrift_cli::TOperationHandle& in_handle)
        {
            thrift_cli::TCloseOperationReq request;
            request.operationHandle = in_handle;
            thrift_cli::TCloseOperationResp response;
            m_client->CloseOperation(response, request);
        }

        /// Sends the call with the stock session and collects its operation.
        template <typename TRequest, typename TResponse, typename TCall>
        ServiceScenario Run(TRequest& io_request, TCall in_call, ServiceResultFormat in_format)
        {
            // Held until Collect has returned, so the call, its polls and its fetches form one
            // unbroken sequence on the connection.
            std::lock_guard<std::mutex> lock(m_mutex);
            // The request arrives with the client's own session handle, which the stock server
            // does not know. It is replaced by the handle from OpenSession.
            io_request.sessionHandle = m_session;
            TResponse response;
            (m_client.get()->*in_call)(response, io_request);
            if (!ForwarderIsSuccess(response.status))
            {
                return ForwarderError(response.status);
            }
            return Collect(response.operationHandle, in_format);
        }
    };

    // Connects to nothing: the port is first used when OpenSession makes a session's connection.
    ServiceForwarder::ServiceForwarder(std::uint16_t in_port, ServiceResultFormat in_format)
        : m_port(in_port), m_format(in_format)
    {
    }

    ServiceForwarder::~ServiceForwarder() = default;

    // A Thrift column fills one of its typed value lists and leaves the others empty, so the
    // largest size is the row count, whatever the type: sizes 0, 0, 0, 7, 0, 0, 0, 0 give 7. Null
    // rows count too, since they hold a place in the list.
    std::size_t ServiceForwarder::CellCount(const thrift_cli::TColumn& in_column)
    {
        const std::size_t counts[] = {in_column.boolVal.values.size(),   in_column.byteVal.values.size(),
                                      in_column.i16Val.values.size(),    in_column.i32Val.values.size(),
                                      in_column.i64Val.values.size(),    in_column.doubleVal.values.size(),
                                      in_column.stringVal.values.size(), in_column.binaryVal.values.size()};
        std::size_t most = 0;
        for (std::size_t count : counts)
        {
            most = std::max(most, count);
        }
        return most;
    }

    namespace
    {
        // Reads the null bitmap, one bit per row with the lowest bit first: row 10 is bit 2 of
        // byte 1. A bitmap may be shorter than the rows need; rows beyond its end are not null.
        bool ForwarderIsNullAt(const std::string& in_nulls, std::size_t in_row)
        {
            const std::size_t byte = in_row / 8;
            return (byte < in_nulls.size()) && (0 != ((static_cast<unsigned char>(in_nulls[byte]) >> (in_row % 8)) & 1));
        }

        // Tests the bitmap first, because a null row's entry in the value list is only a
        // placeholder. The row must lie below the column's CellCount, as the index is not checked.
        template <typename TValues, typename TFormat>
        ServiceCell ForwarderCell(const TValues& in_values, std::size_t in_row, TFormat&& in_format)
        {
            if (ForwarderIsNullAt(in_values.nulls, in_row))
            {
                return std::nullopt;
            }
            return in_format(in_values.values[in_row]);
        }

        /// Integers in decimal, doubles in their shortest exact form, both locale-free.
        template <typename TNumber>
        std::string ForwarderNumber(TNumber in_value)
        {
            // The longest results are 20 characters for a 64-bit integer and 24 for a double, so
            // the conversion cannot run out of room and its error code needs no test.
            char text[64];
            const auto result = std::to_chars(text, text + sizeof(text), in_value);
            return std::string(text, result.ptr);
        }
    }

    // Gives one cell as text, or none for a null, by the typed list that is set on the column. A
    // row must be below CellCount.
    ServiceCell ServiceForwarder::CellText(const thrift_cli::TColumn& in_column, std::size_t in_row)
    {
        const auto number = [](auto in_value) { return ForwarderNumber(in_value); };
        const auto bytes = [](const std::string& in_value) { return in_value; };
        if (in_column.__isset.boolVal)
        {
            return ForwarderCell(in_column.boolVal, in_row, [](bool in_value) { return std::string(in_value ? "true" : "false"); });
        }
        if (in_column.__isset.byteVal)
        {
            // Widened to int so that the byte is written as a number: 65 gives "65", not the
            // letter A.
            return ForwarderCell(in_column.byteVal, in_row, [](std::int8_t in_value) { return ForwarderNumber(static_cast<int>(in_value)); });
        }
        if (in_column.__isset.i16Val)
        {
            return ForwarderCell(in_column.i16Val, in_row, number);
        }
        if (in_column.__isset.i32Val)
        {
            return ForwarderCell(in_column.i32Val, in_row, number);
        }
        if (in_column.__isset.i64Val)
        {
            return ForwarderCell(in_column.i64Val, in_row, number);
        }
        if (in_column.__isset.doubleVal)
        {
            return ForwarderCell(in_column.doubleVal, in_row, number);
        }
        if (in_column.__isset.binaryVal)
        {
            // Binary values are passed on as raw bytes, zero bytes included, with no hex form.
            return ForwarderCell(in_column.binaryVal, in_row, bytes);
        }
        // String columns end up here, and so does a column with no list set, which is why CellText
        // must not be asked for a row of an empty column.
        return ForwarderCell(in_column.stringVal, in_row, bytes);
    }

    // Connects and opens the stock session before the Backend goes into the map, so other threads
    // never find a half-opened one. On failure out_error is filled, false is returned, and the new
    // connection goes away with the local pointer.
    bool ServiceForwarder::OpenSession(const std::string& in_sessionId, std::string& out_error)
    {
        auto backend = std::make_shared<Backend>();
        try
        {
            auto socket = std::make_shared<TSocket>("127.0.0.1", m_port);
            backend->m_transport = std::make_shared<TBufferedTransport>(socket);
            backend->m_client = std::make_unique<thrift_cli::TCLIServiceClient>(std::make_shared<TBinaryProtocol>(backend->m_transport));
            backend->m_transport->open();
            // The stock protocol only: the highest a stock server knows, no extension field.
            thrift_cli::TOpenSessionReq request;
            request.__set_client_protocol(thrift_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V10);
            thrift_cli::TOpenSessionResp response;
            backend->m_client->OpenSession(response, request);
            if (!ForwarderIsSuccess(response.status))
            {
                out_error = response.status.errorMessage;
                return false;
            }
            backend->m_session = response.sessionHandle;
            backend->m_protocol = response.serverProtocolVersion;
        }
        catch (const std::exception& e)
        {
            out_error = std::string("The forwarded server cannot be reached: ") + e.what();
            return false;
        }
        // Taken only now, so a slow connect does not hold up the lookups of other sessions.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_backends[in_sessionId] = std::move(backend);
        return true;
    }

    // Takes the session out of the map first, then ends it on the server. From the erase on, Find
    // throws for this id, while a call that already holds the Backend finishes before the close
    // gets the lock. An unknown id is ignored.
    void ServiceForwarder::CloseSession(const std::string& in_sessionId)
    {
        // Declared before the lock on its mutex, so that the lock is released before the last
        // reference can destroy the Backend. The map's lock is given up in the inner block, so
        // waiting for a running call here does not block other sessions.
        std::shared_ptr<Backend> backend;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_backends.find(in_sessionId);
            if (found == m_backends.end())
            {
                return;
            }
            backend = found->second;
            m_backends.erase(found);
        }
        std::lock_guard<std::mutex> lock(backend->m_mutex);
        try
        {
            thrift_cli::TCloseSessionReq request;
            request.sessionHandle = backend->m_session;
            thrift_cli::TCloseSessionResp response;
            backend->m_client->CloseSession(response, request);
            backend->m_transport->close();
        }
        catch (const std::exception&)
        {
            // The stock server went away: its session went with it.
        }
    }

    // Returns 0 for an id without a session instead of throwing as Find does.
    std::int32_t ServiceForwarder::ServerProtocol(const std::string& in_sessionId) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_backends.find(in_sessionId);
        return (found == m_backends.end()) ? 0 : found->second->m_protocol;
    }

    // Hands out shared ownership, so the Backend outlives a CloseSession that erases it from the
    // map during the caller's work. Throws for an unknown id; Cancel and Close catch that, Start
    // and Poll let it through.
    std::shared_ptr<ServiceForwarder::Backend> ServiceForwarder::Find(const std::string& in_sessionId) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_backends.find(in_sessionId);
        if (found == m_backends.end())
        {
            throw std::runtime_error("no forwarded session");
        }
        return found->second;
    }

    // Replaces each ? marker with its parameter's literal in one pass, stepping over quoted text
    // and comments, where a ? is plain text. With one INT parameter 5, SELECT '?', ? becomes
    // SELECT '?', CAST('5' AS INT).
    std::string ServiceForwarder::BindParameters(const std::string& in_statement,
                                                 const std::vector<thrift_cli::TSparkParameter>& in_parameters)
    {
        if (in_parameters.empty())
        {
            return in_statement;
        }
        // By ordinal when the parameters carry one, else in the order sent.
        std::map<std::int32_t, const thrift_cli::TSparkParameter*> byOrdinal;
        for (std::size_t i = 0; i < in_parameters.size(); ++i)
        {
            const thrift_cli::TSparkParameter& parameter = in_parameters[i];
            // Ordinals count from 1, so the first parameter without one gets 1. If two share an
            // ordinal, the later one wins. The map keeps pointers into in_parameters, which
            // outlives this call.
            byOrdinal[parameter.__isset.ordinal ? parameter.ordinal : static_cast<std::int32_t>(i + 1)] = &parameter;
        }
        std::string bound;
        bound.reserve(in_statement.size());
        std::int32_t marker = 0;
        const std::size_t length = in_statement.size();
        for (std::size_t i = 0; i < length;)
        {
            const char c = in_statement[i];
            const char next = (i + 1 < length) ? in_statement[i + 1] : '\0';
            if (('\'' == c) || ('"' == c) || ('`' == c))
            {
                // A literal or a quoted name, copied whole (a backslash escapes in literals).
                std::size_t end = i + 1;
                while (end < length && in_statement[end] != c)
                {
                    // A backslash skips the next character too, so an escaped quote does not end
                    // the literal. In backticks it is an ordinary character. A doubled quote, as
                    // in 'it''s', is read as two literals side by side, which copies the same
                    // text.
                    end += (('`' != c) && ('\\' == in_statement[end])) ? 2 : 1;
                }
                // Moves past the closing quote. The limit covers an unterminated literal and one
                // ending in a backslash, where end would pass the text's length; the rest is then
                // copied as it is.
                end = std::min(end + 1, length);
                bound.append(in_statement, i, end - i);
                i = end;
            }
            else if (('-' == c) && ('-' == next))
            {
                // Stops before the line break, which the next round copies as an ordinary
                // character. Without one, find returns npos and min makes that the text's length.
                const std::size_t end = std::min(in_statement.find('\n', i), length);
                bound.append(in_statement, i, end - i);
                i = end;
            }
            else if (('/' == c) && ('*' == next))
            {
                const std::size_t close = in_statement.find("*/", i + 2);
                const std::size_t end = (std::string::npos == close) ? length : close + 2;
                bound.append(in_statement, i, end - i);
                i = end;
            }
            else if ('?' == c)
            {
                // The count goes up for each marker, matched or not, so a missing ordinal does not
                // shift the later ones. A marker without a parameter stays a ?.
                const auto found = byOrdinal.find(++marker);
                bound += (found == byOrdinal.end()) ? std::string("?") : ForwarderLiteral(*found->second);
                ++i;
            }
            else
            {
                bound += c;
                ++i;
            }
        }
        return bound;
    }

    // Makes a Start that is waiting in AwaitUnfinished throw at its next check, so a long-running
    // earlier statement cannot hold up the shutdown there.
    void ServiceForwarder::StopWaiting()
    {
        m_isStopping = true;
    }

    // Runs a statement and waits up to in_wait for its end. If out_running is empty on return, the
    // scenario is the final result or error. If it is set, the scenario only tells whether rows
    // will come, and the caller goes on with Poll. Throws for an unknown session or a broken
    // connection.
    ServiceScenario ServiceForwarder::Start(const std::string& in_sessionId, const std::string& in_statement,
                                            std::chrono::milliseconds in_wait,
                                            std::optional<thrift_cli::TOperationHandle>& out_running)
    {
        out_running.reset();
        const std::shared_ptr<Backend> backend = Find(in_sessionId);
        thrift_cli::TOperationHandle handle;
        {
            std::lock_guard<std::mutex> lock(backend->m_mutex);
            thrift_cli::TExecuteStatementReq request;
            request.sessionHandle = backend->m_session;
            request.statement = in_statement;
            // The server then answers with a handle while the statement still runs. Errors of its
            // execution show up later, through Ended.
            request.__set_runAsync(true);
            // Must come before ExecuteStatement and under the same lock: otherwise this statement
            // could overtake an earlier "use", or another thread's statement could slip in
            // between.
            backend->AwaitUnfinished(m_isStopping);
            thrift_cli::TExecuteStatementResp response;
            backend->m_client->ExecuteStatement(response, request);
            if (!ForwarderIsSuccess(response.status))
            {
                return ForwarderError(response.status);
            }
            handle = response.operationHandle;
            backend->m_unfinished.push_back(handle);
        }
        // Counted from here, so the time spent waiting for earlier statements does not use up
        // in_wait.
        const auto deadline = std::chrono::steady_clock::now() + in_wait;
        for (;;)
        {
            {
                // Taken per call: a cancel or close of another of the session's operations
                // goes between two polls.
                std::lock_guard<std::mutex> lock(backend->m_mutex);
                if (std::optional<ServiceScenario> ended = backend->Ended(handle, m_format))
                {
                    return std::move(*ended);
                }
            }
            // Tested after the status call, so even a wait of 0 makes one call and can return a
            // quick result directly. With 50 ms and instant calls, the polls fall at about 0, 20,
            // 40 and 60 ms.
            if (std::chrono::steady_clock::now() >= deadline)
            {
                break;
            }
            std::this_thread::sleep_for(FORWARDER_POLL_INTERVAL);
        }
        out_running = handle;
        ServiceScenario running;
        running.m_format = m_format;
        running.m_hasResultSet = handle.hasResultSet;
        return running;
    }

    // One status call for a handle from Start; none means it still runs. When the result's rows
    // have been read, the operation is closed on the server, so the same handle must not be polled
    // for them again.
    std::optional<ServiceScenario> ServiceForwarder::Poll(const std::string& in_sessionId,
                                                          const thrift_cli::TOperationHandle& in_running)
    {
        const std::shared_ptr<Backend> backend = Find(in_sessionId);
        std::lock_guard<std::mutex> lock(backend->m_mutex);
        return backend->Ended(in_running, m_format);
    }

    // Only sends the request and ignores the reply's status. The handle stays in m_unfinished
    // until a status call shows that the operation has ended, so the next statement still waits
    // for that.
    void ServiceForwarder::Cancel(const std::string& in_sessionId, const thrift_cli::TOperationHandle& in_running)
    {
        try
        {
            const std::shared_ptr<Backend> backend = Find(in_sessionId);
            std::lock_guard<std::mutex> lock(backend->m_mutex);
            thrift_cli::TCancelOperationReq request;
            request.operationHandle = in_running;
            thrift_cli::TCancelOperationResp response;
            backend->m_client->CancelOperation(response, request);
        }
        catch (const std::exception&)
        {
            // The session or the stock server went away: the operation went with it.
        }
    }

    // The handle may stay in m_unfinished. AwaitUnfinished then gets a failed or a closed status
    // for it, and counts either as ended.
    void ServiceForwarder::Close(const std::string& in_sessionId, const thrift_cli::TOperationHandle& in_running)
    {
        try
        {
            const std::shared_ptr<Backend> backend = Find(in_sessionId);
            std::lock_guard<std::mutex> lock(backend->m_mutex);
            backend->Close(in_running);
        }
        catch (const std::exception&)
        {
            // The session or the stock server went away: the operation went with it.
        }
    }

    // Takes the request by value, since its fields are changed here and its session handle in Run.
    // TResponse is deduced from the member pointer, so the wrappers below name only the call.
    template <typename TRequest, typename TResponse>
    ServiceScenario ServiceForwarder::ForwardCatalog(const std::string& in_sessionId, TRequest in_request,
                                                     void (thrift_cli::TCLIServiceClient::*in_call)(TResponse&, const TRequest&))
    {
        // Only the stock fields travel on.
        in_request.__isset.getDirectResults = false;
        // Thrift leaves out an optional field whose __isset flag is false. Without runAsync and
        // getDirectResults, the server gets a plain request, and Run collects the rows through the
        // handle.
        in_request.__isset.runAsync = false;
        return Find(in_sessionId)->Run<TRequest, TResponse>(in_request, in_call, m_format);
    }

    ServiceScenario ServiceForwarder::GetCatalogs(const std::string& in_sessionId, const thrift_cli::TGetCatalogsReq& in_request)
    {
        return ForwardCatalog(in_sessionId, in_request, &thrift_cli::TCLIServiceClient::GetCatalogs);
    }

    ServiceScenario ServiceForwarder::GetSchemas(const std::string& in_sessionId, const thrift_cli::TGetSchemasReq& in_request)
    {
        return ForwardCatalog(in_sessionId, in_request, &thrift_cli::TCLIServiceClient::GetSchemas);
    }

    ServiceScenario ServiceForwarder::GetTables(const std::string& in_sessionId, const thrift_cli::TGetTablesReq& in_request)
    {
        return ForwardCatalog(in_sessionId, in_request, &thrift_cli::TCLIServiceClient::GetTables);
    }

    ServiceScenario ServiceForwarder::GetColumns(const std::string& in_sessionId, const thrift_cli::TGetColumnsReq& in_request)
    {
        return ForwardCatalog(in_sessionId, in_request, &thrift_cli::TCLIServiceClient::GetColumns);
    }
}
