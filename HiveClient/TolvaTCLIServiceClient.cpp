/*
 * Talks to the server over a pooled connection: it obtains connection and session when first
 * needed, fetches and checks result descriptions and row sets, and rebuilds the link when the
 * transport breaks. A statement's state lives in its execution context and is filled in order: the
 * server's description, then the result columns made from it, then the retrievers that read the
 * pages. The protocol version, settled once a session exists, decides whether pages are read as
 * columns or as rows. Where both locks are needed, the connection lock comes before the session
 * manager's.
 */
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <chrono>
#include <limits>
#include <thread>

#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaCancelCourier.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaNullBitmap.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSSPropertyManager.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CLIENT_LOG_CLASS = "QOTCLIServiceClient";

        // Carries exactly one parameter, given as UTF-8, for the message named by the key; errors
        // with more parameters are thrown directly. As it never returns, callers need no return or
        // else branch after it.
        [[noreturn]] void ClientThrow(Support::DiagState in_state, const char16_t* in_key, const kelvo_string& in_parameter)
        {
            throw Support::ErrorException(in_state, 100, kelvo_wstring(in_key),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_parameter))});
        }

        /// The number of values of a column, from whichever member of the union is present;
        /// -1 when none is.
        /// Stores the rows of a fetched row set where the sub-page steps read them; the
        /// buffer counts rows in 32 bits, so a larger count from the server is refused.
        void ClientSetRowSetRowCount(TolvaRowSetBuffer& io_buffer, std::int64_t in_count)
        {
            // The check must precede the cast: 4,294,967,295 rows still fit, while 4,294,967,296
            // would wrap to 0 and read as an empty page.
            if ((in_count < 0) || (in_count > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())))
            {
                ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidServerSchemaError",
                            "a row set announces " + std::to_string(in_count) + " rows");
            }
            io_buffer.m_rowSetRowCount = static_cast<std::uint32_t>(in_count);
        }

        /// Refuses a page of columns or rows that is not as wide as the result: a page without
        /// columns would read as a result without rows, a narrower one would lose its last
        /// columns and a wider one would shift what the retrievers read.
        void ClientCheckRowSetWidth(const thrift::TRowSet& in_rows, bool in_isColumnar, std::size_t in_resultColumns)
        {
            const auto text = [](std::size_t in_number) {
                return Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_number)));
            };
            if (in_isColumnar)
            {
                // Only the number of columns is compared here. Whether the columns are equally
                // long is checked by GetRowSetInformation afterwards.
                if (in_rows.columns.size() != in_resultColumns)
                {
                    throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                                  kelvo_wstring(u"TolvaRowSetColumnCountError"),
                                                  {text(in_rows.columns.size()), text(in_resultColumns)});
                }
                return;
            }
            // Each row carries its own width, so each is checked, and the first one that differs
            // is reported with its number counted from 1. For a result of 3 columns whose second
            // row holds 2 values, the parameters are 2, 2 and 3. A page without rows passes.
            for (std::size_t row = 0; row < in_rows.rows.size(); ++row)
            {
                const std::size_t width = in_rows.rows[row].colVals.size();
                if (width != in_resultColumns)
                {
                    throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                                  kelvo_wstring(u"TolvaRowSetRowWidthError"),
                                                  {text(row + 1), text(width), text(in_resultColumns)});
                }
            }
        }
    }

    // Pairs every successful begin notification with an end notification for the length of the
    // scope. The listeners and the context are used again when the scope ends, so both must
    // outlive it.
    TolvaExecutionListenerScope::TolvaExecutionListenerScope(const std::vector<TolvaSSPropertyManager*>& in_listeners,
                                                             TolvaQueryExecutionContext& io_context,
                                                             ITolvaHiveClient* in_client)
        : m_listeners(in_listeners), m_context(io_context)
    {
        try
        {
            for (TolvaSSPropertyManager* listener : m_listeners)
            {
                listener->NotifyExecBegin(m_context, in_client);
                // Counted only after the call has returned: a listener whose own begin throws is
                // not told the end.
                ++m_begun;
            }
        }
        catch (...)
        {
            // The listeners already told the begin are told the end before the failure
            // leaves, so none keeps its lock.
            NotifyEnd();
            // The end was sent by hand above because a constructor that throws gets no destructor
            // call.
            throw;
        }
    }

    TolvaExecutionListenerScope::~TolvaExecutionListenerScope()
    {
        NotifyEnd();
    }

    // Tells the first m_begun listeners the end, in the order in which they were told the begin.
    // Failures must stay inside: this runs from the destructor, where an escaping exception would
    // terminate the process.
    void TolvaExecutionListenerScope::NotifyEnd()
    {
        for (std::size_t i = 0; i < m_begun; ++i)
        {
            try
            {
                m_listeners[i]->NotifyExecEnd(m_context);
            }
            catch (...)
            {
                // One listener's failure does not keep the others from being told.
            }
        }
        // With the count back at zero, a second call notifies nobody.
        m_begun = 0;
    }

    // Goes by the presence flags and not by the vectors, because an empty column and an absent one
    // mean different things: a present column without values gives 0, an empty page, while -1
    // makes GetRowSetInformation refuse the page.
    std::int64_t TolvaTCLIServiceClient::ColumnValueCount(const thrift::TColumn& in_column)
    {
        if (in_column.__isset.boolVal) return static_cast<std::int64_t>(in_column.boolVal.values.size());
        if (in_column.__isset.byteVal) return static_cast<std::int64_t>(in_column.byteVal.values.size());
        if (in_column.__isset.i16Val) return static_cast<std::int64_t>(in_column.i16Val.values.size());
        if (in_column.__isset.i32Val) return static_cast<std::int64_t>(in_column.i32Val.values.size());
        if (in_column.__isset.i64Val) return static_cast<std::int64_t>(in_column.i64Val.values.size());
        if (in_column.__isset.doubleVal) return static_cast<std::int64_t>(in_column.doubleVal.values.size());
        if (in_column.__isset.stringVal) return static_cast<std::int64_t>(in_column.stringVal.values.size());
        if (in_column.__isset.binaryVal) return static_cast<std::int64_t>(in_column.binaryVal.values.size());
        return -1;
    }

    // The base interface hands contexts around by their general type, but this client needs its
    // own kind. The pointer form of dynamic_cast yields null for another kind, which becomes a
    // driver error here instead of a std::bad_cast.
    TolvaHS2AutoQueryExecutionContext& TolvaTCLIServiceClient::AsHS2Context(TolvaQueryExecutionContext& in_context)
    {
        auto* const context = dynamic_cast<TolvaHS2AutoQueryExecutionContext*>(&in_context);
        if (nullptr == context)
        {
            ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaClientCallNotAvailable", "foreign execution context");
        }
        return *context;
    }

    TolvaTCLIServiceClient::TolvaTCLIServiceClient(Support::ILogger* in_logger,
                                                   TolvaSettings& in_settings,
                                                   Support::IWarningListener* in_connectionWarningListener,
                                                   Support::IWarningListener* in_statementWarningListener,
                                                   TolvaHiveCxnPool& in_pool,
                                                   TolvaSessionManager& in_sessionManager,
                                                   const std::vector<TolvaSSPropertyManager*>& in_executionListeners)
        : m_logger(in_logger),
          m_settings(in_settings),
          m_connectionWarningListener(in_connectionWarningListener),
          m_statementWarningListener(in_statementWarningListener),
          m_pool(in_pool),
          m_sessionManager(in_sessionManager),
          m_executionListeners(in_executionListeners)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
    }

    TolvaTCLIServiceClient::~TolvaTCLIServiceClient()
    {
        KELVO_LOG_TRACE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS, "%s", "~QOTCLIServiceClient");
        m_backendCxn.reset();
    }

    // Borrows a connection from the pool on the first call and returns the same one until it is
    // replaced. It takes no lock itself, so a caller that may run beside other users of the
    // connection holds m_connectionLock. A reconnect replaces the connection, so ask again
    // afterwards instead of keeping the pointer.
    TolvaTCLIServiceIf* TolvaTCLIServiceClient::GetBackendCxn()
    {
        if (!m_backendCxn)
        {
            try
            {
                m_backendCxn = m_pool.GetHS2Cxn();
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                // A new connection that cannot reach the server is a failed link, as a
                // connection in use that breaks is, whichever call needed it.
                ClientThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", e.what());
            }
        }
        return m_backendCxn->GetCxn();
    }

    TolvaTCLIServiceIf* TolvaTCLIServiceClient::Connect()
    {
        return GetBackendCxn();
    }

    // The first call can be costly and can throw, since it may open both the connection and the
    // session. The answer is then kept, so later calls need no server.
    std::int32_t TolvaTCLIServiceClient::GetProtocolVersion()
    {
        if (!m_protocolVersion)
        {
            // Decided once a session exists, so that a client made before the first session
            // does not settle on the row form for good.
            m_sessionManager.GetSession(GetBackendCxn());
            m_protocolVersion = m_sessionManager.GetServerProtocolVersion();
            // Strictly later than V5: V5 itself still uses the row form. The flag means something
            // only once m_protocolVersion is filled, which is why IsColumnBasedRows calls
            // GetProtocolVersion before reading it.
            m_isColumnBasedRows = *m_protocolVersion > thrift::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V5;
        }
        return *m_protocolVersion;
    }

    bool TolvaTCLIServiceClient::IsColumnBasedRows()
    {
        GetProtocolVersion();
        return m_isColumnBasedRows;
    }

    bool TolvaTCLIServiceClient::IsNullCellInfosRequired()
    {
        return IsColumnBasedRows();
    }

    bool TolvaTCLIServiceClient::IsRowParsingRequired()
    {
        return false;
    }

    std::unique_ptr<TolvaQueryExecutionContext> TolvaTCLIServiceClient::CreateQueryExecutionContext(
        const std::string& in_statementText,
        std::atomic<bool>& in_cancelFlag,
        bool in_isNoResultSet,
        DSI::IStatement* in_statement,
        TolvaResultColumnsHolder* in_holder,
        const std::string* in_originalQuery)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
        // The context gets the address of the member that holds the connection, not the connection
        // itself, so a replacement made by a reconnect is reachable through the same pointer. The
        // context must therefore not outlive this client.
        auto context = std::make_unique<TolvaHS2AutoQueryExecutionContext>(
            &m_backendCxn, m_settings, in_statementText, in_cancelFlag, m_logger, in_statement, in_isNoResultSet,
            in_holder, in_originalQuery);
        context->m_isLz4Accepted = m_settings.m_isEnableQueryResultLZ4Compression;
        return context;
    }

    // Appends one name and value to a page in the form that the session's protocol uses, so that
    // the usual reading code can serve it. With row parsing on, key "a" and value "b" become the
    // single text "a=b", which ParseCurrentRow splits later; with it off they become two values at
    // once.
    void TolvaTCLIServiceClient::AddSysEnvTableRowTorBuffer(const std::string& in_key,
                                                            const std::string& in_value,
                                                            TolvaRowSetBuffer& io_buffer)
    {
        const bool isRowParsing = m_settings.m_systemTableRequresRowParsing;
        thrift::TRowSet& rows = io_buffer.m_fetchResultsResp.results;
        if (IsColumnBasedRows())
        {
            if (rows.columns.empty())
            {
                thrift::TColumn column;
                // ColumnValueCount and the readers recognise a column by its presence flag;
                // without it the column would count as absent whatever it holds.
                column.__isset.stringVal = true;
                rows.columns.push_back(column);
                io_buffer.m_columnStates.reserve(2);
            }
            if (isRowParsing)
            {
                rows.columns[0].stringVal.values.push_back(in_key + "=" + in_value);
                return;
            }
            rows.columns[0].stringVal.values.push_back(in_key);
            // The second column is made with the first unparsed row. From then on both columns
            // grow by one value per call, so the same index addresses a name and its value.
            if (rows.columns.size() < 2)
            {
                thrift::TColumn column;
                column.__isset.stringVal = true;
                rows.columns.push_back(column);
            }
            rows.columns[1].stringVal.values.push_back(in_value);
            return;
        }
        thrift::TRow row;
        thrift::TColumnValue first;
        thrift::TStringValue firstText;
        firstText.__set_value(isRowParsing ? in_key + "=" + in_value : in_key);
        first.__set_stringVal(firstText);
        row.colVals.push_back(first);
        if (!isRowParsing)
        {
            thrift::TColumnValue second;
            thrift::TStringValue secondText;
            secondText.__set_value(in_value);
            second.__set_stringVal(secondText);
            row.colVals.push_back(second);
        }
        rows.rows.push_back(row);
    }

    // Makes room for the value that ParseCurrentRow writes, so it has to run before the rows are
    // parsed. In either form the page ends up with a place for a name and a value in each row.
    void TolvaTCLIServiceClient::PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer& io_buffer,
                                                                           TolvaQueryExecutionContext&)
    {
        thrift::TRowSet& rows = io_buffer.m_fetchResultsResp.results;
        if (!IsColumnBasedRows())
        {
            // A row of "name=value" text gets the second value ParseCurrentRow fills.
            for (thrift::TRow& row : rows.rows)
            {
                if (1 == row.colVals.size())
                {
                    row.colVals.emplace_back();
                }
            }
            return;
        }
        std::vector<thrift::TColumn>& columns = rows.columns;
        while (columns.size() < 2)
        {
            columns.emplace_back();
        }
        for (std::size_t i = 0; i < 2; ++i)
        {
            // The row count is signed, and a negative one cast to an unsigned size would ask for
            // an enormous reservation; it is taken as 0. The reservation only saves reallocations
            // and adds no values.
            columns[i].stringVal.values.reserve(static_cast<std::size_t>(std::max<std::int64_t>(io_buffer.m_rowCount, 0)));
            columns[i].__isset.stringVal = true;
        }
        // The value column holds a value for every row of the name column.
        if (columns[1].stringVal.values.size() < columns[0].stringVal.values.size())
        {
            // The added values are empty strings, which ParseCurrentRow replaces for rows whose
            // text has an "=". Without them it would refuse the row, as it requires a value cell
            // at the same index.
            columns[1].stringVal.values.resize(columns[0].stringVal.values.size());
        }
    }

    // Splits one "name=value" text in place, leaving the name in the first cell and the value in
    // the second. It expects the page to have been through
    // PrepareSysEnvResultBufferForDataRetrieval. A row may be parsed twice: the second pass finds
    // only the name, sees no value and leaves the one already stored.
    void TolvaTCLIServiceClient::ParseCurrentRow(TolvaRowSetBuffer& io_buffer, std::int64_t in_currentRow)
    {
        // A negative index stands for no current row, and nothing is parsed.
        if (in_currentRow < 0)
        {
            return;
        }
        thrift::TRowSet& rows = io_buffer.m_fetchResultsResp.results;
        const auto row = static_cast<std::size_t>(in_currentRow);
        // Columns and rows are counted from 0 in the code and from 1 in the message, hence the two
        // additions.
        const auto refuse = [&](std::size_t in_column) {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaInvalidRowSetColumn"),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_column + 1))),
                                           Support::LocalizableString(kelvo_wstring(u"string")),
                                           Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(row + 1)))});
        };
        const bool isColumnar = IsColumnBasedRows();
        if (isColumnar)
        {
            for (std::size_t column = 0; column < 2; ++column)
            {
                if ((column >= rows.columns.size()) || (row >= rows.columns[column].stringVal.values.size()))
                {
                    refuse(column);
                }
            }
        }
        else if ((row >= rows.rows.size()) || (rows.rows[row].colVals.size() < 2))
        {
            // Names the first column that is missing: a row with one value reports column 2, and a
            // row index beyond the page reports column 1.
            refuse((row >= rows.rows.size()) ? 0 : rows.rows[row].colVals.size());
        }
        // This refers to the very cell that is overwritten below. That works because the pieces
        // are copies, taken before anything is written.
        const std::string& text =
            isColumnar ? rows.columns[0].stringVal.values[row] : rows.rows[row].colVals[0].stringVal.value;
        // Two pieces: each "=" ends one and the text after the last forms one more; missing
        // pieces read "NULL", pieces beyond the second are dropped.
        std::string pieces[2] = {"NULL", "NULL"};
        std::size_t start = 0;
        // "a=b=c" gives "a" and "b", and "c" is dropped. "a" gives "a" and leaves the second piece
        // at "NULL". "a=" gives "a" and an empty value, since a search and a substring that start
        // exactly at the end of the text are both allowed.
        for (std::size_t piece = 0; piece < 2; ++piece)
        {
            const std::size_t end = text.find('=', start);
            pieces[piece] = text.substr(start, (std::string::npos == end) ? std::string::npos : end - start);
            if (std::string::npos == end)
            {
                break;
            }
            start = end + 1;
        }
        const std::string name = pieces[0];
        const std::string& value = pieces[1];
        if (isColumnar)
        {
            // A null cell has no text to split, so both cells stay as they are.
            if (TolvaNullBitmap::IsNull(rows.columns[0].stringVal.nulls, row))
            {
                return;
            }
            // "NULL" here means that no value was found, so the value cell keeps its content. A
            // value that is literally the text NULL is treated the same way.
            if ("NULL" != value)
            {
                rows.columns[1].stringVal.values[row] = value;
            }
            rows.columns[0].stringVal.values[row] = name;
            return;
        }
        std::vector<thrift::TColumnValue>& values = rows.rows[row].colVals;
        if ("NULL" != value)
        {
            values[1].stringVal.__set_value(value);
            values[1].__isset.stringVal = true;
        }
        // The loop always replaces the first piece, so this name comes from the text itself, as in
        // "NULL=x". The cell is then marked as having no value.
        if ("NULL" == name)
        {
            values[0].stringVal.__isset.value = false;
        }
        else
        {
            values[0].stringVal.__set_value(name);
            values[0].__isset.stringVal = true;
        }
    }

    // Fills the type list once and keeps a list that is already there. CreateDataRetrievers builds
    // the same list anew, so this matters when types are needed before retrievers exist. Without
    // result columns the list stays empty.
    void TolvaTCLIServiceClient::InitializeColumnInfo(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        if (!io_context.m_columnTypes.empty())
        {
            return;
        }
        const DSI::DSIResultSetColumns* const columns = io_context.GetResultColumns().m_currentColumns;
        for (std::uint16_t i = 0; (nullptr != columns) && (i < columns->GetColumnCount()); ++i)
        {
            io_context.m_columnTypes.push_back(static_cast<std::int16_t>(columns->GetColumn(i)->GetMetadata()->GetTDWType()));
        }
    }

    // Opens the session and turns transport and Thrift failures into driver errors. The order of
    // the handlers matters: TTransportException derives from TException, so behind the general
    // handler it would never be reported as a failed link.
    void TolvaTCLIServiceClient::OpenSessionForTest()
    {
        try
        {
            m_sessionManager.GetSession(GetBackendCxn());
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            // The server cannot be reached: a connection failure with the transport's text.
            KELVO_LOG_ERROR(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS, "TTransportException: %s", e.what());
            ClientThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", e.what());
        }
        catch (const Support::ErrorException&)
        {
            throw;
        }
        catch (const apache::thrift::TException& e)
        {
            ThrowReplyFault(e, "OpenSession");
        }
    }

    void TolvaTCLIServiceClient::TestConnection()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
        // Opens the session and, if the server reports an empty initial catalog and the settings
        // allow the default instead, tries exactly once more. An error of the second attempt
        // leaves unchanged, so this cannot loop.
        const auto openSession = [this] {
            try
            {
                OpenSessionForTest();
            }
            catch (const Support::ErrorException& e)
            {
                if (!m_settings.m_isUseDefaultForEmptyInitCatalogName ||
                    !Support::EqualsNoCase(e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8(),
                                           "TEServerReturnsEmptyInitCatalogError"))
                {
                    throw;
                }
                OpenSessionForTest();
            }
        };
        const std::uint64_t limitMs = static_cast<std::uint64_t>(m_settings.GetConnectTimeoutSeconds()) * 1000u;
        // A time-out of 0 means no bound: the session is opened with neither scope nor deadline,
        // and errors leave as they are.
        if (0 == limitMs)
        {
            openSession();
            return;
        }
        // The connect time-out bounds the whole attempt, whatever the socket time-out (none
        // at all with 0): the opening of the connection (its TLS or SASL handshake too) and
        // every request until the session stands (OpenSession, the session's set-up). The
        // application stops waiting at that time; the attempt ends with it, so that the
        // driver manager's free of the failed connection, which joins the attempt, does not
        // wait for a server that never answers.
        const auto start = std::chrono::steady_clock::now();
        const auto elapsedMs = [&start] {
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        };
        const auto timedOut = [] {
            return Support::ErrorException(Support::DIAG_CONN_TIMEOUT_EXPIRED, 100, kelvo_wstring(u"TolvaConnTimeoutError"));
        };
        bool isFired = false;
        try
        {
            // Bounds the opening of the connection, which happens in the next statement, before
            // there is a connection that a reply deadline could be set on.
            const TolvaOpenBoundScope opening(limitMs, nullptr);
            TolvaTCLIServiceIf& cxn = *GetBackendCxn();
            const std::uint64_t elapsed = elapsedMs();
            // Checked before the subtraction below, because both numbers are unsigned and a late
            // result would wrap to a huge allowance. With a limit of 15,000 ms and 4,000 ms spent
            // on connecting, the requests get the remaining 11,000 ms.
            if (elapsed >= limitMs)
            {
                throw timedOut();
            }
            // Each request's wait ends at the time left, by the transport's own deadline.
            const TolvaReplyDeadline deadline(cxn, SocketTimeoutMilliseconds(m_settings.m_socketTimeout), limitMs - elapsed);
            try
            {
                openSession();
            }
            catch (...)
            {
                // Read here because the deadline is a local of the outer try block and is already
                // destroyed when the outer handler runs.
                isFired = deadline.IsTimedOut();
                throw;
            }
        }
        catch (const Support::ErrorException& e)
        {
            const bool isTimedOut = (Support::DIAG_CONN_TIMEOUT_EXPIRED == e.GetDiagState());
            // An error counts as a time-out if it says so, if the deadline fired, or if the limit
            // has passed by now. A quick refusal, such as a rejected login well within the limit,
            // fits none of these and keeps its own message.
            if (!isTimedOut && !isFired && (elapsedMs() < limitMs))
            {
                throw;
            }
            // The connection given up on may still get the reply: it is never lent again.
            ReplaceBrokenCxn();
            if (isTimedOut)
            {
                throw;
            }
            throw timedOut();
        }
    }

    // Runs a statement whose result nobody reads, so the context is made without statement, holder
    // or original query. The second parameter is ignored.
    void TolvaTCLIServiceClient::ExecuteStatement(const kelvo_string& in_statement, void*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
        // Declared before the context, which is given a reference to it, so that it is destroyed
        // after the context. No caller can reach it, so a run started here cannot be cancelled
        // through it.
        std::atomic<bool> cancel{false};
        std::unique_ptr<TolvaQueryExecutionContext> context =
            CreateQueryExecutionContext(in_statement, cancel, true, nullptr, nullptr, nullptr);
        Execute(*context);
    }

    // Returns the description of the statement's result, asking for it at most once per context.
    // The reference points into the context and holds as long as the context keeps that
    // description. A statement that has not been executed is refused, unless it is a system table
    // query.
    thrift::TGetResultSetMetadataResp& TolvaTCLIServiceClient::GetHiveResultSetSchema(
        TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
        if (!io_context.m_isExecuted && !io_context.m_isSystemTableQuery)
        {
            ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaQueryNotExecutedError", "GetHiveResultSetSchema");
        }
        // System table descriptions come from the client's cache, so a later statement may need no
        // request at all. Only the columns are filled in, and the second block below is then
        // skipped.
        if (!io_context.m_resultSetMetadata && io_context.m_isSystemTableQuery)
        {
            auto response = std::make_unique<thrift::TGetResultSetMetadataResp>();
            response->__isset.schema = true;
            response->schema.columns = RetrieveAndCacheResultSetMetadata(
                io_context.m_metadataRequest, CACHED_SET_QUERY,
                io_context.m_hasDirectResultSetMetadata ? io_context.m_directResults : nullptr);
            io_context.m_resultSetMetadata = std::move(response);
        }
        if (!io_context.m_resultSetMetadata)
        {
            auto response = std::make_unique<thrift::TGetResultSetMetadataResp>();
            GetHiveResultSetSchemaWithProtocolShortCut(io_context.m_metadataRequest, *response,
                                                       io_context.m_hasDirectResultSetMetadata ? io_context.m_directResults
                                                                                               : nullptr);
            // Checked before the response is stored: a refused request leaves the context empty,
            // and a later call asks again instead of returning the failed answer.
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(response->status, "GetResultSetMetadata", m_logger, &m_settings);
            io_context.m_resultSetMetadata = std::move(response);
        }
        return *io_context.m_resultSetMetadata;
    }

    // Takes the description that came with the execute reply if there is one, and otherwise asks
    // the server. A bad status is only returned, not thrown, so the caller has to check it; a
    // broken transport does throw.
    bool TolvaTCLIServiceClient::GetHiveResultSetSchemaWithProtocolShortCut(thrift::TGetResultSetMetadataReq& io_request,
                                                                           thrift::TGetResultSetMetadataResp& out_response,
                                                                           thrift::TSparkDirectResults* in_directResults)
    {
        if ((nullptr != in_directResults) && in_directResults->__isset.resultSetMetadata)
        {
            KELVO_LOG_DEBUG(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS, "%s",
                            "Using ResultSetMetadataResp from TSparkDirectResults");
            thrift::swap(out_response, in_directResults->resultSetMetadata);
            // Taken out: a later reader must not mistake the emptied copy for the description.
            in_directResults->__isset.resultSetMetadata = false;
        }
        else
        {
            try
            {
                // The connection is looked up inside the lambda, so a run that follows a
                // replacement uses the new connection.
                SendServerRequest("GetResultSetMetadata",
                                  [&] { GetBackendCxn()->GetResultSetMetadata(out_response, io_request); });
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                KELVO_LOG_ERROR(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS, "TTransportException: %s", e.what());
                ClientThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", e.what());
            }
        }
        return IsSuccessStatus(out_response.status);
    }

    // Turns the server's description into the driver's result columns, once per holder. Driver
    // errors pass through unchanged, so their state and message survive; Thrift and other standard
    // exceptions are converted.
    void TolvaTCLIServiceClient::GetResultSetSchemaInternal(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
        TolvaResultColumnsHolder& holder = io_context.GetResultColumns();
        if (holder.m_serverColumns)
        {
            return;
        }
        try
        {
            const thrift::TGetResultSetMetadataResp& metadata = GetHiveResultSetSchema(io_context);
            holder.m_serverColumns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
                metadata, holder.GetCallerNames(), io_context.m_isProbe, m_settings, m_logger);
        }
        catch (const Support::ErrorException&)
        {
            throw;
        }
        catch (const apache::thrift::TException& e)
        {
            ThrowReplyFault(e, "GetResultSetMetadata");
        }
        catch (const std::exception& e)
        {
            ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaGetRSSchemaError", e.what());
        }
        // A plain pointer into the columns owned by the holder. It is set only after they were
        // created without an error, so a failed attempt does not leave it pointing at columns that
        // do not exist.
        holder.m_currentColumns = holder.m_serverColumns.get();
    }

    // Works out from a fetched page how many rows it brings, in which form, and whether more will
    // follow. Arrow batches are looked for first, then result links, and anything else is read as
    // columns or rows. The context may be null, as for catalog pages, and the direct results may
    // be null too.
    void TolvaTCLIServiceClient::GetRowSetInformation(TolvaRowSetBuffer& io_buffer,
                                                      TolvaHS2AutoQueryExecutionContext* io_context,
                                                      thrift::TSparkDirectResults* io_directResults)
    {
        if (nullptr != io_context)
        {
            // Cleared on each page, since a statement's pages may differ: the link mode and total
            // of the page before must not be taken for this one's.
            io_context->m_isResultLinkMode = false;
            io_context->m_totalRowsOfCurrentLinks = 0;
            if (io_context->m_resultSetMetadata && io_context->m_resultSetMetadata->__isset.lz4Compressed)
            {
                io_context->m_isLz4Compressed = io_context->m_resultSetMetadata->lz4Compressed;
            }
        }
        const thrift::TFetchResultsResp& response = io_buffer.m_fetchResultsResp;
        // A failed fetch carries no rows to count. The buffer is left untouched and raising the
        // error is left to the caller.
        if (!IsSuccessStatus(response.status))
        {
            return;
        }
        const thrift::TRowSet& rows = response.results;
        std::int64_t count = 0;
        bool isDone = false;
        if (response.__isset.results)
        {
            // Catalog pages, read without a context, may come as Arrow batches too: counted as
            // columns they would read as empty.
            if (rows.__isset.arrowBatches && !rows.arrowBatches.empty())
            {
                // The page's count is the sum over its batches: batches of 1,000 and 500 rows give
                // 1,500. The built-in returns true when the sum no longer fits the 64-bit count.
                for (const thrift::TSparkArrowBatch& batch : rows.arrowBatches)
                {
                    // The counts come from the server: a negative or overflowing sum would
                    // move the row position anywhere.
                    if ((batch.rowCount < 0) || __builtin_add_overflow(count, batch.rowCount, &count))
                    {
                        ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidServerSchemaError",
                                    "an Arrow batch announces " + std::to_string(batch.rowCount) + " rows");
                    }
                }
                ClientSetRowSetRowCount(io_buffer, count);
                // Only an execution asks for compressed results.
                io_buffer.m_isLZ4Compressed = (nullptr != io_context) && io_context->m_isLz4Compressed;
                io_buffer.m_hasRows = 0 != count;
                isDone = true;
            }
            else if ((nullptr != io_context) && rows.__isset.resultLinks && !rows.resultLinks.empty())
            {
                io_context->m_isResultLinkMode = true;
                // The page itself holds no rows, only links to files, so the buffer counts 0. The
                // announced rows are summed in the context instead.
                io_buffer.m_rowSetRowCount = 0;
                io_buffer.m_hasRows = false;
                for (const thrift::TSparkArrowResultLink& link : rows.resultLinks)
                {
                    if ((link.rowCount < 0) ||
                        __builtin_add_overflow(io_context->m_totalRowsOfCurrentLinks, link.rowCount,
                                               &io_context->m_totalRowsOfCurrentLinks))
                    {
                        ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidServerSchemaError",
                                    "a result link announces " + std::to_string(link.rowCount) + " rows");
                    }
                }
                isDone = true;
            }
        }
        if (!isDone)
        {
            // The statement's pages of columns or rows are held to its description. Not
            // those of a result the server sends as Arrow batches or result files (a page
            // without batches or links is empty), the system-environment rows (the driver's
            // own), nor a result without columns (nothing of it is read).
            const thrift::TGetResultSetMetadataResp* const metadata =
                (nullptr != io_context) ? io_context->m_resultSetMetadata.get() : nullptr;
            const bool isArrowResult = (nullptr != metadata) && metadata->__isset.resultFormat &&
                                       ((thrift::TSparkRowSetFormat::ARROW_BASED_SET == metadata->resultFormat) ||
                                        (thrift::TSparkRowSetFormat::URL_BASED_SET == metadata->resultFormat));
            const std::size_t resultColumns = (nullptr != metadata) ? metadata->schema.columns.size() : 0;
            // The context is used here without its own null check: a column count other than 0 can
            // only have come from a context's description.
            if (response.__isset.results && (0 != resultColumns) && !isArrowResult && !io_context->m_isSystemTableQuery)
            {
                ClientCheckRowSetWidth(rows, IsColumnBasedRows(), resultColumns);
            }
            if (IsColumnBasedRows())
            {
                if (!rows.columns.empty())
                {
                    // The first column sets the row count for the whole page, and the loop below
                    // holds the others to it. A first column of 3 values and a second of 2 end in
                    // "column 2 holds 2 values, not 3".
                    count = ColumnValueCount(rows.columns[0]);
                    if (count < 0)
                    {
                        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                                      kelvo_wstring(u"HS2ResultColNotSetError"));
                    }
                    for (std::size_t i = 1; i < rows.columns.size(); ++i)
                    {
                        // A cell is read from each column at the row's index: a column with
                        // fewer values than the first would be read past its end.
                        if (ColumnValueCount(rows.columns[i]) != count)
                        {
                            ClientThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidServerSchemaError",
                                        "column " + std::to_string(i + 1) + " holds " +
                                            std::to_string(ColumnValueCount(rows.columns[i])) + " values, not " +
                                            std::to_string(count));
                        }
                    }
                }
            }
            else
            {
                count = static_cast<std::int64_t>(rows.rows.size());
            }
            ClientSetRowSetRowCount(io_buffer, count);
            io_buffer.m_hasRows = 0 != count;
        }
        const bool hasMoreRows = SetServerHasMoreRowsInfo(io_buffer.m_hasRows, io_buffer);
        if (nullptr != io_context)
        {
            io_context->m_hasMoreRows = hasMoreRows;
        }
        if (nullptr != io_directResults)
        {
            // The outcome is written back into the direct results, so whoever reads the first page
            // from there sees the same answer as the context, also under a protocol whose server
            // flag is not used.
            io_directResults->resultSet.__isset.hasMoreRows = true;
            io_directResults->resultSet.hasMoreRows = hasMoreRows;
        }
    }

    // From SPARK_CLI_SERVICE_PROTOCOL_V1 on, the server's own flag decides. Under older versions a
    // page with rows means that another fetch is worth making, and the first page without rows
    // ends the result; the price is one extra, empty fetch.
    bool TolvaTCLIServiceClient::SetServerHasMoreRowsInfo(bool in_hasRows, const TolvaRowSetBuffer& in_buffer)
    {
        return (GetProtocolVersion() >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1)
                   ? in_buffer.m_fetchResultsResp.hasMoreRows
                   : in_hasRows;
    }

    void TolvaTCLIServiceClient::ThrowBulkRetrieveDataNotSupported()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaBulkRetrieveDataNotSupported"));
    }

    // Returns a copy, made while the lock is held, so the caller can use it after another thread
    // has touched the cache. The lock is not held during the request, so a slow server does not
    // block the cache's other users.
    std::vector<thrift::TColumnDesc> TolvaTCLIServiceClient::RetrieveAndCacheResultSetMetadata(
        thrift::TGetResultSetMetadataReq& io_request,
        CachedResultKind in_kind,
        thrift::TSparkDirectResults* in_directResults)
    {
        {
            Support::CriticalSectionLock lock(m_cacheLock);
            // An empty list doubles as the mark for "not fetched yet". A reply without columns is
            // therefore not remembered, and the next call asks the server again.
            if (!m_cachedColumns[in_kind].empty())
            {
                return m_cachedColumns[in_kind];
            }
        }
        // Asked without the lock: another thread of the statement may fill the cache
        // meanwhile, and the first filling stays.
        thrift::TGetResultSetMetadataResp response;
        GetHiveResultSetSchemaWithProtocolShortCut(io_request, response, in_directResults);
        TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "GetResultSetMetadata", m_logger, &m_settings);
        Support::CriticalSectionLock lock(m_cacheLock);
        // Looked at again because the lock was released for the request. If another thread was
        // faster, its columns are the ones returned and this reply is dropped.
        if (m_cachedColumns[in_kind].empty())
        {
            m_cachedColumns[in_kind] = response.schema.columns;
        }
        return m_cachedColumns[in_kind];
    }

    void TolvaTCLIServiceClient::CreateArrowDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        // With the Arrow retrievers off, the row-set buffer copies every Arrow page into
        // HiveServer2 columns, which the columnar retrievers read.
        CreateDataRetrievers(io_context,
                             m_settings.m_isDisableArrowDataRetriever ? TolvaResultShape::Columnar : TolvaResultShape::Arrow);
    }

    void TolvaTCLIServiceClient::CreateColumnarDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        CreateDataRetrievers(io_context, TolvaResultShape::Columnar);
    }

    void TolvaTCLIServiceClient::CreateRowBasedDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        CreateDataRetrievers(io_context, TolvaResultShape::RowBased);
    }

    // Describes each result column to the factory, which fills the context's retrievers. The
    // description is fetched first; GetResultSetSchemaInternal then finds it in the context, so
    // the reference stays valid and no second request is made.
    void TolvaTCLIServiceClient::CreateDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context, TolvaResultShape in_shape)
    {
        const thrift::TGetResultSetMetadataResp& metadata = GetHiveResultSetSchema(io_context);
        GetResultSetSchemaInternal(io_context);
        const DSI::DSIResultSetColumns* const columns = io_context.GetResultColumns().m_currentColumns;
        std::vector<TolvaRetrieverColumn> described;
        // Cleared first, or a second call for the same context would append the types again and
        // shift every index behind the first set.
        io_context.m_columnTypes.clear();
        for (std::uint16_t i = 0; (nullptr != columns) && (i < columns->GetColumnCount()); ++i)
        {
            TolvaRetrieverColumn column;
            column.m_metadata = columns->GetColumn(i)->GetMetadata();
            column.m_typeIndex = static_cast<std::int16_t>(column.m_metadata->GetTDWType());
            // The result columns and the server's description are separate lists, so the index is
            // checked against the second as well. The pointer leads into the description held by
            // the context, not to a copy.
            if (i < metadata.schema.columns.size())
            {
                column.m_typeDesc = &metadata.schema.columns[i].typeDesc;
            }
            io_context.m_columnTypes.push_back(column.m_typeIndex);
            described.push_back(column);
        }
        // Passed beside the shape because the two can differ: with the Arrow retrievers turned
        // off, the shape is Columnar while the server's format is still Arrow.
        const bool isArrowFormat = metadata.__isset.resultFormat &&
                                   ((thrift::TSparkRowSetFormat::ARROW_BASED_SET == metadata.resultFormat) ||
                                    (thrift::TSparkRowSetFormat::URL_BASED_SET == metadata.resultFormat));
        TolvaDataRetrieverFactory::CreateRetrievers(in_shape, described, isArrowFormat, io_context.m_isSystemTableQuery,
                                                    io_context.m_columnTypes, m_statementWarningListener, m_settings,
                                                    io_context.m_retrievers, &io_context.m_rowCursor);
    }

    void TolvaTCLIServiceClient::Reconnect(const apache::thrift::transport::TTransportException& in_exception, bool in_flag)
    {
        ReconnectBoundedBy(nullptr, in_exception, in_flag, nullptr);
    }

    void TolvaTCLIServiceClient::ReconnectWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                                 const apache::thrift::transport::TTransportException& in_exception,
                                                 bool in_flag,
                                                 const char16_t* in_timeoutKey)
    {
        ReconnectBoundedBy(&io_context, in_exception, in_flag, in_timeoutKey);
    }

    // Suppression needs both test settings, and they are read under one lock so that the pair
    // belongs together.
    bool TolvaTCLIServiceClient::IsReconnectSuppressed()
    {
        Support::CriticalSectionLock lock(m_settings.m_testClientSettings.m_testSettingsLock);
        return m_settings.m_testClientSettings.m_isErrorEmulationEnabled &&
               m_settings.m_testClientSettings.m_isSuppressReconnect;
    }

    // Common path of both reconnect calls. With a context, the replacement goes through the
    // statement's own bounded calls; without one, it is made directly on the pool. It only
    // restores connection and session: the request that failed is not sent again here.
    void TolvaTCLIServiceClient::ReconnectBoundedBy(TolvaHS2AutoQueryExecutionContext* io_context,
                                                    const apache::thrift::transport::TTransportException& in_exception,
                                                    bool in_flag,
                                                    const char16_t* in_timeoutKey)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS);
        const std::string cause = in_exception.what();
        {
            Support::CriticalSectionLock lock(m_interruptLock);
            if (m_isFetchInterrupted.load())
            {
                // The owner broke the wait on purpose: a reconnect would only wait again. The
                // fetch's publication drops the connection as it ends.
                ClientThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", cause);
            }
        }
        // With automatic reconnect off, the broken link ends the call here, and the transport's
        // text goes into the error.
        if (!m_settings.m_isAutoReconnect)
        {
            ClientThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaAutoReconnectNotAllowedError", cause);
        }
        if (IsReconnectSuppressed())
        {
            KELVO_LOG_TRACE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS, "%s",
                            "Suppressing reconnect request according to connection configuration.");
        }
        else
        {
            KELVO_LOG_TRACE(m_logger, CLIENT_LOG_NAMESPACE, CLIENT_LOG_CLASS,
                            "Attempting to reconnect because TTransportException received from backend                     "
                            "client. Error message from TTransportException: %s",
                            cause.c_str());
            if (nullptr != io_context)
            {
                ReplaceCxnWithin(*io_context, in_flag, in_timeoutKey);
            }
            else
            {
                try
                {
                    // The member is emptied and filled again in one statement, so the lock must
                    // cover all of it; another thread using the connection would otherwise find it
                    // missing. The lock ends with this block, before the session is dealt with.
                    Support::CriticalSectionLock lock(m_connectionLock);
                    m_backendCxn = m_pool.Reconnect(std::move(m_backendCxn), in_flag);
                }
                catch (const apache::thrift::transport::TTransportException& e)
                {
                    ClientThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaReconnectFailed", e.what());
                }
            }
        }
        // A new connection alone does not help when the server no longer knows the session, which
        // shows only in the text of the failure. Other failures keep the session and are done
        // here. A suppressed reconnect reaches this point too, so the session can still be renewed
        // on the old connection.
        if (!m_settings.m_invalidSessionAutoRecover || (std::string::npos == cause.find("Invalid SessionHandle")))
        {
            return;
        }
        if (nullptr != io_context)
        {
            // One of the statement's requests: its time-out and cancel end it.
            OpenNewSessionWithin(*io_context, nullptr, in_timeoutKey);
            return;
        }
        {
            // The new session is opened on the connection under its lock, as every other call
            // on it is: the execute path comes here without holding it, and a heartbeat may be
            // using the connection at the same time. The connection lock comes before the
            // session manager's, as everywhere.
            Support::CriticalSectionLock lock(m_connectionLock);
            TolvaTCLIServiceIf* const cxn = GetBackendCxn();
            // The session in use is read first and handed over, so the session manager knows which
            // one the new session is to replace.
            thrift::TSessionHandle session = m_sessionManager.GetSession(cxn);
            m_sessionManager.OpenNewSession(session, cxn);
        }
    }
}
