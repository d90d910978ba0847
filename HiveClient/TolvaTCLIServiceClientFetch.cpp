// Fetching the row sets of an executed operation, resuming a fetch after a reconnect or a
// retried call, and the reconnect itself.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <sys/socket.h>

#include <thrift/TApplicationException.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "HiveClient/ITolvaDriverServices.h"
#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaDownloadedFileReceiver.h"
#include "HiveClient/TolvaResultDownloadContext.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaMessageText.h"
#include "HiveClient/TolvaNullBitmap.h"
#include "HiveClient/TolvaReceiveSpares.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceHTTPClient.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/KelvoStringUtils.h"
#include "Support/SQLState.h"
#include "shared-thriftextension/Source/thrift/TEOAuthTokenExpiredException.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* FETCH_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* FETCH_LOG_CLASS = "QOTCLIServiceClient";

        /// Resuming a fetch is always allowed, at most this many passes (0 would be
        /// unlimited); no connection key changes either.
        constexpr bool FETCH_RETRY_ENABLED = true;
        // The count is tested before a pass starts, so ten counted passes run and the eleventh is
        // refused; with 0 the test is left out altogether. FETCH_NEXT steps that walk forward to
        // the wanted row are not counted, so a long result can still be crossed from its first
        // page.
        constexpr std::uint64_t FETCH_RETRY_LIMIT = 10;

        /// Empty pages that announce more rows are skipped, but not for ever: a server that
        /// keeps answering them would hold the fetch thread.
        constexpr std::uint32_t FETCH_MAX_EMPTY_PAGES = 1000;

        // Raises an error made of a message key and its parameters, which are converted from UTF-8
        // in the order given, so the order must fit the message text. It is declared noreturn:
        // callers put no return after it and read on as if the tested condition held.
        [[noreturn]] void FetchThrow(Support::DiagState in_state, const char16_t* in_key, std::vector<std::string> in_parameters)
        {
            std::vector<Support::LocalizableString> parameters;
            for (const std::string& parameter : in_parameters)
            {
                parameters.emplace_back(kelvo_wstring::CreateFromUTF8(parameter));
            }
            throw Support::ErrorException(in_state, 100, kelvo_wstring(in_key), parameters);
        }

        // A state set explicitly on the exception wins; otherwise the five-character code is
        // derived from its DiagState. The result is copied into a std::string, so it outlives the
        // temporary SQLState.
        std::string FetchSqlStateOf(const Support::ErrorException& in_exception)
        {
            return in_exception.HasCustomState() ? in_exception.GetCustomState().GetCString()
                                                 : Support::SQLState(in_exception.GetDiagState()).GetCString();
        }

        // Clears the flag and the count together and leaves the status alone. With a successful
        // status the buffer then reads as the end of the result; a caller that means a failure
        // must also record one, as the paths through SetDriverFetchError do. The zero count also
        // keeps UpdateDriverSideStartRowOffset from moving the position.
        void FetchMarkNoRows(TolvaRowSetBuffer& io_buffer)
        {
            io_buffer.m_hasRows = false;
            io_buffer.m_rowSetRowCount = 0;
        }

        /// Fails the buffer's status (which the fetch's own steps read) and keeps the error the
        /// application is to see in its place.
        void FetchSetError(TolvaRowSetBuffer& io_buffer, const std::string& in_statusText, const char* in_sqlState,
                           const Support::ErrorException& in_error)
        {
            // Two records of one failure are written. The status is what IsSuccessStatus tests in
            // the retry steps see, while m_fetchError is what ThrowOnFetchFailure and
            // ForEachResultPage rethrow in preference to the status. Setting just one of them
            // would either let a step go on or show the driver's finding as if the server had sent
            // it.
            thrift::TStatus& status = io_buffer.m_fetchResultsResp.status;
            status.__set_statusCode(thrift::TStatusCode::ERROR_STATUS);
            status.__set_errorMessage(in_statusText);
            status.__set_sqlState(in_sqlState);
            io_buffer.m_fetchError = std::make_exception_ptr(in_error);
        }

        /// A page reply that did not arrive as one. An exception the server answered with is
        /// the server's; one the client raised (a reply it could not decode, of another call
        /// or without a result) is the driver's finding.
        void FetchSetReplyError(TolvaRowSetBuffer& io_buffer, const apache::thrift::TException& in_exception)
        {
            const std::string text = in_exception.what();
            const char16_t* const key = (TolvaReplyFault::Server == ClassifyReplyFault(in_exception))
                                            ? u"TolvaFetchServerError"
                                            : u"TolvaServerReplyUnreadable";
            // HY000 is the general error state; the thrift exception carries none of its own. The
            // same text goes into the status and into the message parameter, so logs and the
            // application's error agree.
            FetchSetError(io_buffer, text, "HY000",
                          Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(key),
                                                  {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(text))}));
        }

        // Looks at the first type entry alone and needs it to be a primitive one. A column
        // described by a nested entry such as an array, or without any entry, is no string column
        // here, even if its values arrive as text. The emptiness test must stay first, as the
        // entry is indexed right after it.
        bool FetchIsStringType(const thrift::TColumnDesc& in_column)
        {
            if (in_column.typeDesc.types.empty() || !in_column.typeDesc.types[0].__isset.primitiveEntry)
            {
                return false;
            }
            const thrift::TTypeId::type type = in_column.typeDesc.types[0].primitiveEntry.type;
            return (thrift::TTypeId::STRING_TYPE == type) || (thrift::TTypeId::VARCHAR_TYPE == type) ||
                   (thrift::TTypeId::CHAR_TYPE == type);
        }

        // Same reading of the type description as for strings: the && chain tests for an entry,
        // then that it is primitive, and only then reads its type. A column that fails an earlier
        // test yields false and raises nothing.
        bool FetchIsBooleanType(const thrift::TColumnDesc& in_column)
        {
            return !in_column.typeDesc.types.empty() && in_column.typeDesc.types[0].__isset.primitiveEntry &&
                   (thrift::TTypeId::BOOLEAN_TYPE == in_column.typeDesc.types[0].primitiveEntry.type);
        }

        /// Refuses a page whose rows hold fewer than the needed columns (a columnar page's
        /// columns were checked to hold one value per row when it arrived).
        void FetchCheckPageWidth(const TolvaRowSetBuffer& in_buffer, std::size_t in_needed, const char* in_resultName)
        {
            // A columnar page has one width for all its rows, the number of columns. A row-wise
            // page is as wide as its narrowest row in the current sub-page: rows of 5, 5 and 3
            // cells give 3, which is refused when 4 are needed. Cells can then be read by index
            // without a further width test.
            const thrift::TRowSet& rows = in_buffer.m_fetchResultsResp.results;
            std::size_t width = rows.columns.size();
            if (rows.columns.empty())
            {
                // Starting from the largest value lets the minimum settle on the first row seen,
                // and lets a sub-page without rows pass, since there is no cell in it to miss.
                width = SIZE_MAX;
                // The sub-page's end is capped by the rows really received, so the loop cannot
                // index past the vector when the two disagree.
                const std::size_t count = std::min<std::size_t>(in_buffer.GetSubPageEndRow(), rows.rows.size());
                for (std::size_t row = in_buffer.GetSubPageFirstRow(); row < count; ++row)
                {
                    width = std::min(width, rows.rows[row].colVals.size());
                }
            }
            if (width < in_needed)
            {
                FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidServerSchemaError",
                           {std::string("the rows of ") + in_resultName + " hold " + std::to_string(width) + " columns; " +
                            std::to_string(in_needed) + " are needed"});
            }
        }

        /// Raises unless the page holds the cell.
        void FetchCheckCell(bool in_isHeld, std::size_t in_column, std::size_t in_row)
        {
            // The indexes are zero-based in the code and one-based in the message: row 0, column 2
            // is reported as row 1, column 3.
            if (!in_isHeld)
            {
                FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidServerSchemaError",
                           {"the page holds no value of the expected type at row " + std::to_string(in_row + 1) +
                            ", column " + std::to_string(in_column + 1)});
            }
        }

        // Tests the row before the cell, because the second operand indexes the row. Rows of one
        // page can differ in length, so the answer holds for this row alone.
        bool FetchIsRowHeld(const thrift::TRowSet& in_rows, std::size_t in_column, std::size_t in_row)
        {
            return (in_row < in_rows.rows.size()) && (in_column < in_rows.rows[in_row].colVals.size());
        }

        /// The string cell of the page (NULL cells as stored, empty).
        const std::string& FetchStringCell(const thrift::TRowSet& in_rows, std::size_t in_column, std::size_t in_row)
        {
            // A page with any column is read as columnar, one without as row-wise. For a columnar
            // page the test against stringVal also catches a column of another type: its string
            // list is empty, so no row is held. The returned reference points into the page and
            // lasts until the page is replaced, so callers copy what they keep.
            if (!in_rows.columns.empty())
            {
                FetchCheckCell((in_column < in_rows.columns.size()) &&
                                   (in_row < in_rows.columns[in_column].stringVal.values.size()),
                               in_column, in_row);
                return in_rows.columns[in_column].stringVal.values[in_row];
            }
            FetchCheckCell(FetchIsRowHeld(in_rows, in_column, in_row), in_column, in_row);
            return in_rows.rows[in_row].colVals[in_column].stringVal.value;
        }

        // Follows the same layout choice and cell checks as FetchStringCell but returns by value:
        // thrift keeps a list of booleans in a std::vector<bool>, which has no bool elements to
        // refer to.
        bool FetchBooleanCell(const thrift::TRowSet& in_rows, std::size_t in_column, std::size_t in_row)
        {
            if (!in_rows.columns.empty())
            {
                FetchCheckCell((in_column < in_rows.columns.size()) &&
                                   (in_row < in_rows.columns[in_column].boolVal.values.size()),
                               in_column, in_row);
                return in_rows.columns[in_column].boolVal.values[in_row];
            }
            FetchCheckCell(FetchIsRowHeld(in_rows, in_column, in_row), in_column, in_row);
            return in_rows.rows[in_row].colVals[in_column].boolVal.value;
        }

        // Null when no driver object is found, or when the driver hands out none.
        // FetchNRowsInternal tests for this and turns it into a fetch error on the buffer instead
        // of dereferencing it.
        TolvaResultFileDownloadManager* FetchDownloadManager()
        {
            ITolvaDriverServices* const driver = ITolvaDriverServices::Find();
            return (nullptr == driver) ? nullptr : driver->GetResultDownloadManager();
        }

        /// The storage of the Arrow batches of the buffer's page, taken out of it.
        std::vector<std::string> TakePageBytes(TolvaRowSetBuffer& io_buffer)
        {
            std::vector<std::string> bytes;
            for (thrift::TSparkArrowBatch& batch : io_buffer.m_fetchResultsResp.results.arrowBatches)
            {
                // Tested by capacity and not by size: an emptied string can still own storage
                // worth lending. The strings are moved from, so the page's Arrow data is gone
                // after this call and must not be read again, although the batch entries
                // themselves remain.
                if (0 != batch.batch.capacity())
                {
                    bytes.push_back(std::move(batch.batch));
                }
            }
            return bytes;
        }

        /// Sends FetchResults into the buffer's response (emptied first, so that nothing of
        /// the previous page stays when the server leaves a field out).
        void FetchSend(TolvaTCLIServiceIf& io_cxn,
                       TolvaRowSetBuffer& io_buffer,
                       thrift::TFetchResultsReq& io_request,
                       const TolvaHS2AutoQueryExecutionContext* in_context,
                       TolvaPageShelf& io_shelf)
        {
            // Only a statement's fetch carries the application's position; the client's own
            // results are read without a context and leave the field as it is. The field is set
            // anew for each send because the request object is reused while the offset advances.
            if (nullptr != in_context)
            {
                io_request.__set_startRowOffset(in_context->m_driverSideStartRowOffset);
            }
            // The previous page's Arrow batches go, their storage lent to the next page's;
            // a buffer without one borrows what finished results left.
            std::vector<std::string> spares = TakePageBytes(io_buffer);
            // The storage was taken before the response is replaced below; in the other order the
            // assignment would free it. The shelf is asked only when the buffer brought nothing,
            // so a running result keeps cycling its own storage.
            if (spares.empty())
            {
                io_shelf.TakeAll(spares);
            }
            // A fresh response also resets the status. If the call below throws, the buffer
            // therefore does not show the previous page's error or rows, and
            // FetchNRowsWithConnRetry can tell from the status whether some step has already
            // recorded a failure.
            io_buffer.m_fetchResultsResp = thrift::TFetchResultsResp();
            io_buffer.m_fetchError = nullptr;
            // Must be alive while the reply is received, so it is built before the call. What the
            // reply did not use comes back from it at the end and goes to the shelf.
            TolvaReceiveSpares lent(std::move(spares));
            try
            {
                io_cxn.FetchResults(io_buffer.m_fetchResultsResp, io_request);
            }
            catch (const TolvaRetryOccuredException&)
            {
                // The response is complete, but the page may not be the one asked for.
                io_buffer.m_isRetryOccurred = true;
            }
            // Reached when a response arrived, including one that came by a retried call. Any
            // other exception leaves the function before this line, so nothing is put on the shelf
            // then.
            io_shelf.Put(lent.TakeUnused());
        }
    }

    // Hands the storage of a page that is done with to the shelf from which FetchSend borrows.
    // Call it only when nobody reads the buffer's Arrow batches any more, since their contents are
    // moved out.
    void TolvaTCLIServiceClient::ShelvePageBytes(TolvaRowSetBuffer& io_buffer)
    {
        m_pageShelf.Put(TakePageBytes(io_buffer));
    }

    // Fills the fields that are the same for every page of a result. FETCH_NEXT is the resting
    // orientation; resuming after a reconnect works on a copy of the request, so the prepared one
    // keeps it. The row limit is the configured block size, which ForEachResultPage replaces by
    // its caller's.
    void TolvaTCLIServiceClient::InitializeFetchResultsReq(thrift::TFetchResultsReq& out_request,
                                                           const thrift::TOperationHandle& in_handle)
    {
        out_request.__set_operationHandle(in_handle);
        out_request.__set_orientation(thrift::TFetchOrientation::FETCH_NEXT);
        out_request.__set_maxRows(static_cast<std::int64_t>(m_settings.m_rowsFetchedPerBlock));
        // A byte limit is sent only with Arrow on; otherwise the field stays unset and maxRows is
        // the sole bound named in the request.
        if (m_settings.m_enableArrow)
        {
            out_request.__set_maxBytes(static_cast<std::int64_t>(m_settings.m_maxBytesPerFetchReq));
        }
    }

    // Needs the result's metadata to be present, which FetchNext tests before calling. The result
    // replaces the buffer's list in one step.
    void TolvaTCLIServiceClient::CreateColumnPreparers(TolvaRowSetBuffer& io_buffer,
                                                      const TolvaHS2AutoQueryExecutionContext& in_context)
    {
        // The preparers follow the retrievers made at execution: one per described column,
        // made once per buffer and re-run on each of its sub-pages.
        const thrift::TGetResultSetMetadataResp& metadata = *in_context.m_resultSetMetadata;
        const std::vector<thrift::TColumnDesc>& columns = metadata.schema.columns;
        // The source kinds are chosen as for the retrievers, so each preparer readies the
        // member its column's retriever reads.
        const bool isArrowFormat = metadata.__isset.resultFormat &&
                                   ((thrift::TSparkRowSetFormat::ARROW_BASED_SET == metadata.resultFormat) ||
                                    (thrift::TSparkRowSetFormat::URL_BASED_SET == metadata.resultFormat));
        // The types and the described columns are paired by index below, so without equal counts
        // no pairing is possible. The buffer then keeps its empty list, and FetchNext comes back
        // here with its next page.
        if (in_context.m_columnTypes.size() != columns.size())
        {
            return;
        }
        // Built in a local list and moved into the buffer at the end. If making one of them
        // throws, the buffer's list stays empty, never half filled, and the empty() test in
        // FetchNext still tells the truth.
        std::vector<std::unique_ptr<ITolvaColumnPreparer>> preparers;
        preparers.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            const std::int16_t sourceKind = TolvaDataRetrieverFactory::GetSourceKind(
                &columns[i].typeDesc, TolvaResultShape::Columnar, isArrowFormat, in_context.m_isSystemTableQuery, m_settings);
            preparers.push_back(TolvaDataRetrieverFactory::CreatePreparer(in_context.m_columnTypes[i], sourceKind,
                                                                          static_cast<std::uint16_t>(i)));
        }
        io_buffer.m_colPreparers = std::move(preparers);
    }

    // Moves the position past the rows of this page the application has not had before. With the
    // position at 2300 and a page of 1000 rows starting at 2000, 300 rows are skipped and 700
    // added, giving 3000, the start of the next page. The floor of 0 keeps the position from
    // moving back when a page is marked as having no rows.
    void TolvaTCLIServiceClient::UpdateDriverSideStartRowOffset(const TolvaRowSetBuffer& in_buffer,
                                                                TolvaHS2AutoQueryExecutionContext& io_context)
    {
        io_context.m_driverSideStartRowOffset += std::max<std::int64_t>(static_cast<std::int64_t>(in_buffer.m_rowSetRowCount) - in_buffer.m_rowsToSkip, 0);
    }

    /// Marks a fetch in progress for InterruptFetch while it runs (the caller holds the
    /// connection lock); each of its requests is published as it is sent
    /// (SendFetchWithinBounds).
    class TolvaTCLIServiceClient::FetchPublication
    {
    public:
        // Clears an interrupt left from an earlier fetch before announcing this one, both under
        // the interrupt lock. An InterruptFetch that comes before this point finds no fetch and
        // does nothing; one that comes after it sticks.
        explicit FetchPublication(TolvaTCLIServiceClient& io_client) : m_client(io_client)
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            m_client.m_isFetchInterrupted = false;
            m_client.m_isFetchInProgress = true;
        }

        // Withdraws the announcement first, then deals with an interrupt. The order matters: once
        // m_isFetchInProgress is false under the lock, no later InterruptFetch can act on a
        // connection that is about to be dropped.
        ~FetchPublication()
        {
            bool isInterrupted = false;
            {
                Support::CriticalSectionLock lock(m_client.m_interruptLock);
                m_client.m_isFetchInProgress = false;
                // Reads and clears in one step, under the lock that InterruptFetch sets it under,
                // so an interrupt is acted on once and is not carried into the next fetch. The
                // inner scope releases the lock before the pool is called.
                isInterrupted = m_client.m_isFetchInterrupted.exchange(false);
            }
            if (!isInterrupted || !m_client.m_backendCxn)
            {
                return;
            }
            // The interrupt shut the socket down, whether or not the fetch saw it: the
            // connection is dropped, never given back for the next statement to borrow, which
            // borrows a sound one. The caller still holds the connection lock.
            try
            {
                // A destructor must let nothing escape, least of all while another exception
                // unwinds the fetch, hence the catch for everything around this call.
                m_client.m_pool.Discard(std::move(m_client.m_backendCxn));
            }
            catch (...)
            {
                // The connection is gone from the client either way.
            }
        }

        FetchPublication(const FetchPublication&) = delete;
        FetchPublication& operator=(const FetchPublication&) = delete;

    private:
        TolvaTCLIServiceClient& m_client;
    };

    // Ends whatever fetch is running on this client, from another thread; the context passed in is
    // not looked at. It takes the interrupt lock and not the connection lock, because the fetch
    // holds the latter for its whole run and waiting for it would mean waiting for the very call
    // to be ended.
    void TolvaTCLIServiceClient::InterruptFetch(TolvaQueryExecutionContext&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        Support::CriticalSectionLock lock(m_interruptLock);
        // Without a fetch there is nothing to wake, and setting the flag would be of no effect, as
        // the next FetchPublication clears it. Testing under the lock keeps a fetch that is just
        // ending from being taken for a running one.
        if (!m_isFetchInProgress)
        {
            return;
        }
        // Sticks until the fetch ends: a request of it not yet sent is never sent.
        m_isFetchInterrupted = true;
        // The request waiting for its reply (if any) is woken, under the same hold of the
        // lock: what is published is the fetch's; the transport stays owned by the fetch.
        InterruptCallInProgress();
    }

    // The time left is worked out from the statement bound to the context, because the query
    // time-out belongs to the statement's call. A context of another kind has no such statement
    // and gets no value.
    std::optional<std::uint64_t> TolvaTCLIServiceClient::FetchWaitLeftMs(TolvaQueryExecutionContext& io_context)
    {
        const auto* const context = dynamic_cast<const TolvaHS2AutoQueryExecutionContext*>(&io_context);
        if (nullptr == context)
        {
            return std::nullopt;
        }
        DSI::IStatement* const statement = context->BoundingStatement();
        return TolvaHiveClientUtils::GetCallTimeLeftMs(statement, m_settings, m_logger);
    }

    bool TolvaTCLIServiceClient::CancelFetchOnServer(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        // A statement that was not executed has no operation handle to cancel, so the answer is
        // false. True means that the cancel was handed to the pool, not that the server has
        // carried it out.
        const auto* const context = dynamic_cast<const TolvaHS2AutoQueryExecutionContext*>(&io_context);
        if ((nullptr == context) || !context->m_isExecuted)
        {
            return false;
        }
        // The application's call ends at its time-out: the cancel's own wait (a server that
        // holds the fetch may not answer it either) is the connection's, not the call's.
        m_pool.CancelLater(context->m_executeResponse.operationHandle);
        return true;
    }

    // Sends one page request for a statement. The lambda is given the connection to use and does
    // not pick one itself, so the bounds and the send work on the same connection. FetchSend fills
    // the buffer's response in place; this method adds only what must happen when the wait is
    // cancelled.
    void TolvaTCLIServiceClient::SendFetchWithinBounds(TolvaRowSetBuffer& io_buffer,
                                                       thrift::TFetchResultsReq& io_request,
                                                       TolvaHS2AutoQueryExecutionContext& io_context)
    {
        try
        {
            SendWithinStatementBounds(io_context, std::nullopt, u"TolvaQueryExecTimeoutError", [&](TolvaTCLIServiceIf& io_cxn) {
                FetchSend(io_cxn, io_buffer, io_request, &io_context, m_pageShelf);
            });
        }
        catch (const Support::OperationCanceledException&)
        {
            // The statement's cancel ended the wait: the statement still runs on the server,
            // which is asked to cancel it without holding the cancelled call (a server that
            // holds the fetch may not answer that either). An interrupt of the fetch's owner
            // asks the server itself.
            if (!m_isFetchInterrupted.load() && !IsCancelSentBySQLCancel())
            {
                m_pool.CancelLater(io_context.m_executeResponse.operationHandle);
            }
            // The exception goes on to the caller: the cancel on the server is a side task, and
            // swallowing the exception here would let the fetch go on with an empty response.
            throw;
        }
    }

    // Sends one page request for a result the client reads for itself, where no statement context
    // exists. Which bound applies depends on what the rows are read for: the connect that is under
    // way on this thread of calls, or the application's catalog call.
    void TolvaTCLIServiceClient::SendOwnFetchWithinBounds(TolvaRowSetBuffer& io_buffer, thrift::TFetchResultsReq& io_request)
    {
        TolvaTCLIServiceIf& cxn = *GetBackendCxn();
        // The context is null, so no start offset is set in the request. The closure is shared by
        // both branches below, so they differ in their time bound alone.
        const auto fetch = [&] { FetchSend(cxn, io_buffer, io_request, nullptr, m_pageShelf); };
        if (nullptr != TolvaConnectSetUpScope::Current())
        {
            // Read for the connect (the server's version by its query): what the connect
            // time-out leaves.
            SendWithinConnectSetUp(cxn, fetch);
            return;
        }
        // A catalog call's own statement, run for the served statement: its query time-out
        // bounds the reading of the rows as it bounds the execution, counted from the
        // application's call.
        const std::optional<std::uint64_t> leftMs =
            TolvaHiveClientUtils::GetCallTimeLeftMs(GetServedStatement(), m_settings, m_logger);
        const thrift::TOperationHandle handle = io_request.operationHandle;
        // The first lambda runs when the bound expires. It returns the error for the helper to
        // raise and does not throw it, after queuing the cancel. FetchSend runs as the second one,
        // within the remaining time.
        SendWithinReplyBound(cxn, leftMs,
                             [&] {
                                 // The caller gives the result up without closing it: the
                                 // server is asked to cancel it without holding the call (a
                                 // server that holds the fetch may not answer that either).
                                 m_pool.CancelLater(handle);
                                 return Support::ErrorException(Support::DIAG_TIMEOUT_EXPIRED, 100,
                                                                kelvo_wstring(u"TolvaCatalogCallTimeout"));
                             },
                             fetch);
    }

    // Tells whether the next fetch can be answered from what the client already holds, without a
    // wait for the server. It mirrors the branches FetchNext and FetchFromServer take, so a change
    // of their order or conditions must be made here too. Where the answer is not certain it is
    // false.
    bool TolvaTCLIServiceClient::IsNextFetchLocal(const TolvaQueryExecutionContext& in_context)
    {
        const auto* const context = dynamic_cast<const TolvaHS2AutoQueryExecutionContext*>(&in_context);
        if (nullptr == context)
        {
            return false;
        }
        // FetchNext answers such a context at once with a buffer without rows, so no request is
        // involved.
        if (!context->m_isExecuted)
        {
            return true;
        }
        if (context->m_isResultLinkMode)
        {
            // The files are downloaded.
            return false;
        }
        if (context->m_hasDirectResultSet && (nullptr != context->m_directResults))
        {
            // Only a page that says it is the last (read as the fetch reads it): after any
            // other the fetch goes on to the server (for more rows, for a page without rows,
            // or to run the statement again on a lost session).
            const thrift::TFetchResultsResp& page = context->m_directResults->resultSet;
            // Links count as remote although the page itself is here, since their rows still have
            // to be downloaded. An inline page of 20 rows with hasMoreRows false is local; the
            // same page with hasMoreRows true is not, nor is one from a protocol below V1, where
            // that field is not relied on.
            const bool hasLinks = page.results.__isset.resultLinks && !page.results.resultLinks.empty();
            return (GetProtocolVersion() >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1) &&
                   IsSuccessStatus(page.status) && !page.hasMoreRows && !hasLinks;
        }
        // Once the last page said that no rows are left, FetchFromServer marks the buffer as empty
        // without sending anything; while rows are left it has to send.
        return !context->m_hasMoreRows;
    }

    // Fetches the statement's next page into the buffer and advances the position. True means that
    // the buffer holds rows. False covers both the end of the result and a failure: the failure is
    // kept in the buffer, and ThrowOnFetchFailure is what raises it, so a caller must not take
    // false alone for the end.
    bool TolvaTCLIServiceClient::FetchNext(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        auto* const context = dynamic_cast<TolvaHS2AutoQueryExecutionContext*>(&io_context);
        if (nullptr == context)
        {
            // The context is dereferenced without a further test below, so this call must not
            // return.
            RefuseCall("FetchNext");
        }
        // The operation lock: a heartbeat's reconnect never replaces the connection this
        // fetch uses.
        Support::CriticalSectionLock lock(m_connectionLock);
        // A cancelled or unexecuted statement yields no rows and no error from here. The test runs
        // after the lock is taken, so a cancel that came in while waiting for the lock is seen
        // before anything is sent.
        if (!context->m_isExecuted || context->GetCancelFlag().load())
        {
            FetchMarkNoRows(io_buffer);
            return false;
        }
        if (context->m_resultSetMetadata)
        {
            io_buffer.SetHS2ResultSetColsMetadata(&context->m_resultSetMetadata->schema.columns);
        }
        {
            // The inner scope ends the publication as soon as the fetch is over but still under
            // the connection lock, which its destructor relies on when it drops an interrupted
            // connection.
            FetchPublication publication(*this);
            FetchNRowsWithConnRetry(io_buffer, *context);
        }
        // A fetch keeps the operation's heartbeats from reaching the idle timeout.
        RecordActivity();

        const thrift::TFetchResultsResp& response = io_buffer.m_fetchResultsResp;
        // Everything after this test reads the page. The return value is true in one case only:
        // rows are present and the status is good but the response has no results field. Such a
        // page is handed on without column preparation and without moving the position.
        if (!io_buffer.m_hasRows || io_buffer.HasFetchFailure() || !IsSuccessStatus(response.status) ||
            !response.__isset.results)
        {
            return io_buffer.m_hasRows && !io_buffer.HasFetchFailure() && IsSuccessStatus(response.status);
        }
        if (context->m_isSystemTableQuery)
        {
            PrepareSysEnvResultBufferForDataRetrieval(io_buffer, *context);
        }
        else
        {
            // The optional format is looked at only when the server set it, as an unset thrift
            // field still reads as some value.
            const bool isArrow = m_settings.m_enableArrow && context->m_resultSetMetadata &&
                                 context->m_resultSetMetadata->__isset.resultFormat &&
                                 ((thrift::TSparkRowSetFormat::ARROW_BASED_SET == context->m_resultSetMetadata->resultFormat) ||
                                  (thrift::TSparkRowSetFormat::URL_BASED_SET == context->m_resultSetMetadata->resultFormat));
            const std::size_t columnCount = context->m_resultSetMetadata ? context->m_resultSetMetadata->schema.columns.size() : 0;
            // With the Arrow retrievers off, Arrow pages are copied into columns and read by
            // the columnar retrievers, which need the preparers as columnar pages do.
            const bool isColumnar = !isArrow || m_settings.m_isDisableArrowDataRetriever;
            // Grown but never shrunk, so states of columns already there are kept when the buffer
            // is used again. New entries start at 0, one for each described column.
            if (isColumnar && (io_buffer.m_columnStates.size() < columnCount))
            {
                io_buffer.m_columnStates.resize(columnCount, 0);
            }
            // Row-wise pages have no columns to prepare, so they are left out. The empty() test
            // makes the list once for the buffer; later pages run the same preparers again.
            if (isColumnar && context->m_resultSetMetadata && (isArrow || IsColumnBasedRows()) && io_buffer.m_colPreparers.empty())
            {
                CreateColumnPreparers(io_buffer, *context);
            }
        }
        // The page's start compared with where the application stands: page start plus the
        // rows skipped is the driver-side offset.
        if (!m_settings.IsStartRowOffsetAsExpected(context->m_driverSideStartRowOffset, response.results.startRowOffset,
                                                   io_buffer.m_rowsToSkip))
        {
            KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS,
                            "Driver expects cursor index to be %lld, however server returned startRowOffset as %lld with "
                            "m_rowSetBufferStartRowIdx as %lld.",
                            static_cast<long long>(context->m_driverSideStartRowOffset),
                            static_cast<long long>(response.results.startRowOffset),
                            static_cast<long long>(io_buffer.m_rowsToSkip));
            // The setting stays with the client after this fetch. From then on
            // SetFetchFirstOrFetchPrior no longer offers FETCH_PRIOR, because stepping back
            // depends on the server naming the start of its pages correctly.
            m_settings.SetServerReportsIncorrectStartRowOffset();
        }
        // Comes after the comparison above, which needs the position as it was before this page.
        // This is the one place where a statement's ordinary fetch advances it: the inner calls
        // pass false for in_updateOffset, otherwise the rows would be counted twice.
        UpdateDriverSideStartRowOffset(io_buffer, *context);
        return true;
    }

    // Runs one fetch with its recovery and leaves every outcome in the buffer, not in an
    // exception. A broken connection is reopened and the fetch resumed; when that fails and no
    // page was delivered yet, the statement is run again. The catch blocks then sort failures into
    // the flags that ThrowOnFetchFailure reads.
    void TolvaTCLIServiceClient::FetchNRowsWithConnRetry(TolvaRowSetBuffer& io_buffer, TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        if (!io_context.m_isExecuted)
        {
            return;
        }
        // A reference into the buffer's response. Sending assigns the response and direct results
        // are swapped into it, both in place, so this name keeps showing the status of the latest
        // page.
        thrift::TStatus& status = io_buffer.m_fetchResultsResp.status;
        try
        {
            bool isReexecute = false;
            try
            {
                FetchNRowsInternal(io_buffer, io_context.m_fetchRequest, false, &io_context, nullptr, false);
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                // If the reconnect itself fails, its exception leaves this handler and is sorted
                // by the outer catch blocks. The page is then not resumed, and the statement is
                // not run again.
                ReconnectForFetch(io_context, e);
                // False means that the resume gave up. That leads to a new execution only before
                // the first page is done; later the error that the resume left in the status
                // stands and reaches the application.
                isReexecute = !ContinueFetchAfterReconnectOrAPIRetry(io_buffer, io_context);
            }
            if (io_buffer.m_isRetryOccurred)
            {
                // A call retried below this level may have been carried out twice by the server.
                // With the position at 2000, the reply starting at 2000 could be lost and the
                // retry answer with the page from 3000, which would drop a thousand rows
                // unnoticed. Hence the start is compared, and the fetch is resumed by position if
                // it does not fit.
                io_buffer.m_isRetryOccurred = false;
                if (!m_settings.IsStartRowOffsetAsExpected(io_context.m_driverSideStartRowOffset,
                                                           io_buffer.m_fetchResultsResp.results.startRowOffset,
                                                           io_buffer.m_rowsToSkip))
                {
                    isReexecute = !ContinueFetchAfterReconnectOrAPIRetry(io_buffer, io_context);
                }
            }
            // Running the statement again is limited to the time before any page was delivered.
            // Later, rows of a second run could repeat or contradict the ones the application
            // already has, since nothing promises the same rows in the same order.
            if (!io_context.m_isFirstFetchDone)
            {
                const bool isInvalidSession = IsInvalidSessionStatus(status, &m_settings);
                if (isReexecute || isInvalidSession)
                {
                    // With an invalid session the operation went with it, so there is nothing left
                    // to close. Otherwise the old operation is given up here, and a failure to
                    // close it must not stop the new run, hence the variant that does not throw.
                    if (!isInvalidSession)
                    {
                        CloseOperationNoThrow(io_context.m_executeResponse.operationHandle, GetBackendCxn(), m_logger);
                    }
                    // Nothing of the result reached the application yet: it starts again.
                    io_context.m_isExecuted = false;
                    // The position, the row flag, the link mode and the downloads all describe the
                    // old run. Any of them left over would make the new run start at a wrong row,
                    // be taken for finished, or wait for files of the old result.
                    io_context.m_driverSideStartRowOffset = 0;
                    io_context.m_hasMoreRows = true;
                    io_context.m_isResultLinkMode = false;
                    if (io_context.m_downloadContext)
                    {
                        io_context.m_downloadContext->DiscardDownloads();
                    }
                    Execute(io_context);
                    // This attempt is not resumed again: a transport failure now goes straight to
                    // the outer handler and is reported as a connection error.
                    FetchNRowsInternal(io_buffer, io_context.m_fetchRequest, false, &io_context, nullptr, false);
                }
            }
            // Set whenever the steps above ended without an exception, even if the status says
            // that the page failed. From then on a lost fetch can be resumed by position but not
            // repeated by a new execution.
            io_context.m_isFirstFetchDone = true;
        }
        catch (const sasl::SaslExceedRecBufSizeException&)
        {
            io_buffer.m_hasSaslBufferError = true;
        }
        catch (const ThriftExtension::TEOAuthTokenExpiredException& e)
        {
            // The token error derives from ErrorException, so this handler must stand before that
            // one. It sets its own flag, which makes ThrowOnFetchFailure use the token message,
            // while the server's text and state travel in the status.
            io_buffer.m_isTokenExpired = true;
            status.__set_statusCode(thrift::TStatusCode::ERROR_STATUS);
            status.__set_errorMessage(e.what());
            status.__set_sqlState(FetchSqlStateOf(e));
        }
        catch (const Support::ErrorException& e)
        {
            // A status that already says failed was set by a more specific step, such as the
            // resume loop, and is kept: the first finding is the one reported.
            if (thrift::TStatusCode::ERROR_STATUS != status.statusCode)
            {
                // The status says the fetch failed; the application sees the driver's own
                // error as it is, not as a status the server sent.
                status.__set_statusCode(thrift::TStatusCode::ERROR_STATUS);
                status.__set_errorMessage(RenderErrorTextEnUS(e, m_sessionManager.GetMessageSource()));
                status.__set_sqlState(FetchSqlStateOf(e));
                // The exception in flight is kept as it is, with its real type, so that rethrowing
                // it later gives the application the same error, even though the fetch has ended
                // by then.
                io_buffer.m_fetchError = std::current_exception();
            }
            // A lost link is flagged as well. ThrowOnFetchFailure tests this flag before
            // m_fetchError, so the application gets the communication link failure with the
            // rendered text, whatever else was stored.
            if (Support::DIAG_COMM_LINK_FAILURE == e.GetDiagState())
            {
                io_buffer.m_hasConnectionError = true;
                io_buffer.m_connectionErrorMessage = RenderErrorTextEnUS(e, m_sessionManager.GetMessageSource());
            }
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            // Transport exceptions derive from TException, so they are caught first; the general
            // handler below would report a broken connection as an unreadable reply.
            io_buffer.m_hasConnectionError = true;
            io_buffer.m_connectionErrorMessage = e.what();
        }
        catch (const apache::thrift::TException& e)
        {
            // An exception reply or an unreadable one: the page was not delivered, and
            // whatever the buffer held before is no page of this fetch. The application
            // sees the failure, never a result that silently lacks the page.
            FetchMarkNoRows(io_buffer);
            // A successful status here means that no step recorded an error, since sending starts
            // from an empty response. An error already recorded is left in place.
            if (IsSuccessStatus(status))
            {
                FetchSetReplyError(io_buffer, e);
            }
        }
        catch (...)
        {
            // The exception's details are dropped, and the application gets the generic fetch
            // error. Nothing may leave this method, as callers learn of failures from the buffer.
            io_buffer.m_hasUnexpectedError = true;
        }
    }

    // Delivers one page either from the server or from a downloaded result file. Without a link
    // mode the server is asked first, and its answer may itself switch the context to links; this
    // is why the loop below follows the first fetch as a separate step and is not its else branch.
    void TolvaTCLIServiceClient::FetchNRowsInternal(TolvaRowSetBuffer& io_buffer,
                                                    thrift::TFetchResultsReq& io_request,
                                                    bool in_checkStatus,
                                                    TolvaHS2AutoQueryExecutionContext* io_context,
                                                    thrift::TSparkDirectResults* io_directResults,
                                                    bool in_updateOffset)
    {
        // Cleared before any path is chosen, so that a fetch that ends early does not leave the
        // previous page announced as new.
        io_buffer.m_isNewRowSetPending = false;
        // Without a context there is no link mode and no position to keep, so in_updateOffset has
        // no effect here and one server page is all there is to do.
        if (nullptr == io_context)
        {
            FetchFromServer(io_buffer, io_request, in_checkStatus, nullptr, io_directResults);
            return;
        }
        if (!io_context->m_isResultLinkMode)
        {
            FetchFromServer(io_buffer, io_request, in_checkStatus, io_context, io_directResults);
        }
        while (io_context->m_isResultLinkMode)
        {
            TolvaResultFileDownloadManager* const manager = FetchDownloadManager();
            auto* const receiver = dynamic_cast<ITolvaDownloadedFileReceiver*>(&io_buffer);
            // All three are needed to read a result file: the manager that downloads it, a buffer
            // able to receive it, and the context that holds the links. If one is missing the
            // buffer gets an error, as an empty page alone would look like the end of the result.
            if ((nullptr == manager) || (nullptr == receiver) || !io_context->m_downloadContext)
            {
                FetchMarkNoRows(io_buffer);
                SetDriverFetchError(io_buffer,
                                    "The result arrived as result files, which this row buffer cannot read.");
                break;
            }
            // False ends the loop: the manager has no need of more links and what the receiver got
            // stands. True means that new links are needed; they are fetched below and the loop
            // comes back here to read their first file. The loop also ends if the server answers
            // with inline rows, since link mode is then off.
            if (!manager->GetNextDownloadedFile(*io_context->m_downloadContext, *receiver))
            {
                break;
            }
            // The links ran out, or those of the last page failed (expired) and are asked for
            // again from the next needed row: ask the server, even when its last answer said
            // no rows were left after that page.
            io_context->m_hasMoreRows = true;
            FetchFromServer(io_buffer, io_request, in_checkStatus, io_context, io_directResults);
        }
        if (in_updateOffset)
        {
            UpdateDriverSideStartRowOffset(io_buffer, *io_context);
        }
    }

    // Gets the next page that has rows or links, skipping empty ones, from the first source that
    // applies: the context's direct results, the end already known, the caller's direct results,
    // or a request. The response lands in the buffer, and GetRowSetInformation takes the row count
    // and mode from it.
    void TolvaTCLIServiceClient::FetchFromServer(TolvaRowSetBuffer& io_buffer,
                                                 thrift::TFetchResultsReq& io_request,
                                                 bool in_checkStatus,
                                                 TolvaHS2AutoQueryExecutionContext* io_context,
                                                 thrift::TSparkDirectResults* io_directResults)
    {
        // The skip belongs to a single page. It is zeroed before each fetch, and the resume loop
        // sets it afterwards, when it knows where in the page the application stands.
        io_buffer.m_rowsToSkip = 0;
        if ((nullptr != io_context) && io_context->m_downloadContext)
        {
            // Links of the previous page must be gone before the new ones arrive, and the
            // straggler figures with them, since those are kept per batch of links.
            io_context->m_downloadContext->m_resultLinks.clear();
            io_context->m_downloadContext->m_stragglerManager.ResetStragglerMitigation();
        }
        thrift::TFetchResultsResp& response = io_buffer.m_fetchResultsResp;
        // A statement's page is asked for as a published request, which its cancel ends; a
        // page of a result of the client's own waits no longer than the call it is read for.
        const auto send = [&] {
            if (nullptr != io_context)
            {
                SendFetchWithinBounds(io_buffer, io_request, *io_context);
                return;
            }
            SendOwnFetchWithinBounds(io_buffer, io_request);
        };
        if ((nullptr != io_context) && io_context->m_hasDirectResultSet && (nullptr != io_context->m_directResults))
        {
            KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s", "Using TFetchResultsResp from TSparkDirectResults");
            // The generated swap: std::swap would copy the page three times over (the
            // generated types have no move).
            thrift::swap(response, io_context->m_directResults->resultSet);
            // FetchSend clears an old error on its own; a page that comes from the direct results
            // does not pass through it, so the error is cleared here. The flag below makes the
            // page usable once: the next fetch goes on to the other branches.
            io_buffer.m_fetchError = nullptr;
            io_context->m_hasDirectResultSet = false;
        }
        else if ((nullptr != io_context) && !io_context->m_hasMoreRows)
        {
            // The last page said that there is nothing more, so no request is sent. The status
            // stays as that page left it, and the buffer reads as a normal end of the result.
            FetchMarkNoRows(io_buffer);
            return;
        }
        else if ((nullptr == io_context) && (nullptr != io_directResults) && io_directResults->__isset.resultSet &&
                 io_directResults->resultSet.__isset.results)
        {
            KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s", "Using TFetchResultsResp from TSparkDirectResults");
            // Worked out before the swap, which replaces the source. Below protocol V1, or when
            // the server left the field out, true is assumed: that costs one more request at
            // worst, while false could cut the result short.
            const bool hasMoreRows = (GetProtocolVersion() >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1) &&
                                             io_directResults->resultSet.__isset.hasMoreRows
                                         ? io_directResults->resultSet.hasMoreRows
                                         : true;
            thrift::swap(response, io_directResults->resultSet);
            io_buffer.m_fetchError = nullptr;
            // After the swap this object holds what the buffer had before, possibly with its
            // results field set. Clearing the mark keeps the next call from serving that old page
            // as a direct result.
            io_directResults->resultSet.__isset.results = false;
            response.__set_hasMoreRows(hasMoreRows);
        }
        else if ((nullptr == io_context) && (nullptr != io_directResults) &&
                 ((io_directResults->__isset.resultSet && io_directResults->resultSet.__isset.hasMoreRows &&
                   !io_directResults->resultSet.hasMoreRows) ||
                  io_directResults->__isset.closeOperation))
        {
            // The direct results say that no rows follow, or that the operation was already closed
            // along with them. A request would then at best return nothing and at worst fail on a
            // closed handle.
            FetchMarkNoRows(io_buffer);
            return;
        }
        else
        {
            send();
        }
        // Callers reading for themselves ask for an exception at once. A statement's fetch passes
        // false and leaves the status in the buffer, where the retry steps and later
        // ThrowOnFetchFailure look at it.
        if (in_checkStatus)
        {
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "FetchResults", m_logger, &m_settings);
        }

        const bool isProtocolV1 = GetProtocolVersion() >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1;
        // Goes past pages without rows while the server announces more. The first page is examined
        // with the count at 0, so up to FETCH_MAX_EMPTY_PAGES further requests are sent before the
        // run is given up.
        for (std::uint32_t emptyPages = 0;; ++emptyPages)
        {
            GetRowSetInformation(io_buffer, io_context, io_directResults);
            // The loop ends at a page with rows, at a failed status, at the announced end, or at
            // links whose files hold rows although the page itself has none. Below protocol V1 it
            // ends after the first page, as hasMoreRows is not relied on there.
            if (!isProtocolV1 || io_buffer.m_hasRows || !IsSuccessStatus(response.status) ||
                ((nullptr != io_context) && io_context->m_isResultLinkMode && (io_context->m_totalRowsOfCurrentLinks > 0)) ||
                !response.hasMoreRows)
            {
                break;
            }
            // Read per page: a cancel ends a run of empty pages too.
            if ((nullptr != io_context) && io_context->GetCancelFlag().load())
            {
                // No error is recorded for the cancel: the buffer just has no rows, as when
                // FetchNext sees the cancel before sending.
                FetchMarkNoRows(io_buffer);
                return;
            }
            if (emptyPages >= FETCH_MAX_EMPTY_PAGES)
            {
                FetchMarkNoRows(io_buffer);
                SetDriverFetchError(io_buffer, "The server answered " + std::to_string(emptyPages) +
                                                   " empty pages in a row while announcing more rows.");
                return;
            }
            send();
            if (in_checkStatus)
            {
                // Each page of the run needs its own check, because send has replaced the response
                // since the one before the loop.
                TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "FetchResults", m_logger, &m_settings);
            }
        }

        const bool isLinks = (nullptr != io_context) && io_context->m_isResultLinkMode;
        if (isLinks)
        {
            if (!io_context->m_downloadContext)
            {
                // Made with the first links and then kept for the rest of the result. It is given
                // the address of the context's cancel flag, so the context must outlive it, which
                // holds as the context owns it.
                io_context->m_downloadContext = std::make_unique<TolvaResultDownloadContext>(&m_settings, m_logger,
                                                                                             &io_context->GetCancelFlag());
            }
            TolvaResultDownloadContext& downloads = *io_context->m_downloadContext;
            downloads.m_resultLinks = std::move(response.results.resultLinks);
            // A vector that was moved from is valid but its content is not specified; clearing it
            // makes sure that the response no longer shows links which the download context now
            // owns.
            response.results.resultLinks.clear();
            downloads.m_serverHasMoreRows = io_context->m_hasMoreRows;
            // Records the row the application needs next, so that files can be matched against the
            // position and links asked for again from there when they fail.
            downloads.m_nextRowOffset = io_context->m_driverSideStartRowOffset;
            downloads.m_isResultLZ4Compressed = io_context->m_isLz4Compressed;
            // Counted from the download context, since the response's list was emptied just above.
            downloads.m_stragglerManager.SetNumUrlsInBatch(downloads.m_resultLinks.size());
        }

        // Applies to the test setting and to statements that begin with SELECT and a blank, in any
        // case. Pages are overwritten by the next request until the end, a failure or a cancel,
        // and the application is shown a result without rows.
        if ((nullptr != io_context) && m_settings.m_testClientSettings.m_isFetchPerformanceBaselineTest)
        {
            const kelvo_string& text = io_context->GetStatementText();
            if (Support::StartsWithNoCase(text, "SELECT "))
            {
                // Measures the transfer alone: every page is read and dropped.
                while (io_context->m_hasMoreRows && IsSuccessStatus(response.status) && !io_context->GetCancelFlag().load())
                {
                    send();
                    GetRowSetInformation(io_buffer, io_context, nullptr);
                }
                FetchMarkNoRows(io_buffer);
                return;
            }
        }
        // A page of links has no rows of its own to announce. FetchNRowsInternal goes on from here
        // to the downloaded file that does.
        if (!isLinks)
        {
            io_buffer.NewRowSetFetched();
        }
    }

    // Opens a new connection for a fetch that lost its own. Only the execute request is adapted to
    // the new session; the fetch request keeps its operation handle, because the resume goes on
    // reading the same operation. Exceptions are left to FetchNRowsWithConnRetry.
    void TolvaTCLIServiceClient::ReconnectForFetch(TolvaHS2AutoQueryExecutionContext& io_context,
                                                   const apache::thrift::transport::TTransportException& in_exception)
    {
        // The time-out counts from the start of the application's fetch, not of the
        // execution: a result read long after it still gets the whole time-out for the
        // reconnect, and a server that accepts and then stays silent ends it.
        SetQueryTimeout(io_context);
        // Both this step and the session lookup below carry the same time-out message, so the
        // application is told of the reconnect whichever of them runs out of time.
        ReconnectWithin(io_context, in_exception, true, u"TolvaFetchReconnectTimeout");
        // A statement run again after the reconnect runs in the new connection's session.
        io_context.m_executeRequest.__set_sessionHandle(SessionWithin(io_context, u"TolvaFetchReconnectTimeout"));
    }

    // Brings the buffer back to the row the application needs next. The server's own position is
    // unknown after a lost reply, so a page is fetched with FETCH_FIRST or FETCH_PRIOR and its
    // start compared with the target, stepping on until a page covers it. Returns false with a
    // failed status in the buffer when that is not possible.
    bool TolvaTCLIServiceClient::ContinueFetchAfterReconnectOrAPIRetry(TolvaRowSetBuffer& io_buffer,
                                                                       TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        thrift::TStatus& status = io_buffer.m_fetchResultsResp.status;
        if (!FETCH_RETRY_ENABLED)
        {
            SetDriverFetchError(io_buffer,
                                "Unable to continue fetch after reconnect. Fetch retry feature has been disabled.");
            return false;
        }
        // A copy, so that the changed orientations stay in here. The context's request remains
        // FETCH_NEXT and the fetch after this one continues in the normal way.
        thrift::TFetchResultsReq request = io_context.m_fetchRequest;
        thrift::TFetchOrientation::type orientation = thrift::TFetchOrientation::FETCH_NEXT;
        // A position of 0 means that no row was delivered, so starting over with FETCH_FIRST is
        // preferred. The helper returns true when neither orientation can be used; it has then
        // recorded the error.
        if (SetFetchFirstOrFetchPrior(orientation, io_buffer, io_context.m_driverSideStartRowOffset <= 0))
        {
            return false;
        }
        // The server must answer afresh: links or downloads of the broken fetch are of no use.
        io_context.m_isResultLinkMode = false;
        // Downloads still running or finished for the old links would otherwise be handed out as
        // the next file, at a position that is only now being worked out.
        if (io_context.m_downloadContext)
        {
            io_context.m_downloadContext->DiscardDownloads();
        }
        // Stays fixed during the loop, because the fetches below pass false for in_updateOffset.
        // FetchNext advances the position once, after the resume has succeeded.
        const std::int64_t target = io_context.m_driverSideStartRowOffset;
        // The start of the page the server will answer next, when known.
        bool isExpectedKnown = false;
        // Used only while isExpectedKnown is true. It is the driver's own reckoning of the next
        // page's start, against which the server's report is checked.
        std::int64_t expectedStart = 0;
        std::uint64_t attempts = 0;
        while (true)
        {
            // Every pass counts except a step forward to the next page, which always moves
            // on by at least one row.
            if ((0 != FETCH_RETRY_LIMIT) && (attempts >= FETCH_RETRY_LIMIT))
            {
                KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "Fetch retry limit \"%llu\" exceeded.",
                                static_cast<unsigned long long>(FETCH_RETRY_LIMIT));
                SetDriverFetchError(io_buffer, "Unable to continue fetch after reconnect. Retry limit exceeded.");
                return false;
            }
            if (io_context.GetCancelFlag().load())
            {
                SetDriverFetchError(io_buffer, "Operation canceled.", "HY008");
                return false;
            }
            // Set in each pass, as the previous one may have chosen another orientation.
            request.__set_orientation(orientation);
            try
            {
                FetchNRowsInternal(io_buffer, request, false, &io_context, nullptr, false);
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                // The connection broke again while resuming. It is reopened and counted, so a
                // server that keeps dropping the connection ends at the limit. The earlier
                // reckoning is given up, since the page under way may or may not have moved the
                // server's position.
                ++attempts;
                ReconnectForFetch(io_context, e);
                if (SetFetchFirstOrFetchPrior(orientation, io_buffer, false))
                {
                    return false;
                }
                isExpectedKnown = false;
                continue;
            }
            if (!IsSuccessStatus(status))
            {
                // HY106 is the state for a fetch type out of range: the server does not support
                // the orientation. That is worth another try with the other one; any other failure
                // is final and stays in the status for the application.
                if ("HY106" != status.sqlState)
                {
                    return false;
                }
                ++attempts;
                bool isPreferFirst = false;
                // The refusal is remembered in the settings, so later resumes do not try that
                // orientation again. After a refused FETCH_PRIOR the helper is told to prefer
                // FETCH_FIRST, after a refused FETCH_FIRST it is left with FETCH_PRIOR.
                if (thrift::TFetchOrientation::FETCH_PRIOR == orientation)
                {
                    m_settings.SetServerNotSupportsFetchPrior();
                    isPreferFirst = true;
                }
                else if (thrift::TFetchOrientation::FETCH_FIRST == orientation)
                {
                    m_settings.SetServerNotSupportsFetchFirst();
                }
                else
                {
                    // A refused FETCH_NEXT leaves nothing to fall back to, since that is the step
                    // both ways of resuming depend on.
                    return false;
                }
                if (SetFetchFirstOrFetchPrior(orientation, io_buffer, isPreferFirst))
                {
                    return false;
                }
                continue;
            }
            // A good answer without rows means that nothing is left to deliver. The resume counts
            // as done, and the buffer shows the end of the result.
            if (!io_buffer.m_hasRows)
            {
                return true;
            }
            const std::int64_t serverStart = io_buffer.m_fetchResultsResp.results.startRowOffset;
            // FETCH_FIRST returns the start of the result by definition, so its page begins at row
            // 0 whatever the server reports.
            if (thrift::TFetchOrientation::FETCH_FIRST == orientation)
            {
                expectedStart = 0;
                isExpectedKnown = true;
            }
            else if (!isExpectedKnown)
            {
                // A negative start is no row of the result: as untrustworthy as a wrong one.
                if (serverStart < 0)
                {
                    m_settings.SetServerReportsIncorrectStartRowOffset();
                }
                if (!m_settings.IsServerReportsCorrectStartRowOffset())
                {
                    KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s",
                                    "The server does not report the correct start-row-offset so we can't                             "
                                    "safely use FETCH_PRIOR to resume the fetch operation after reconnect                             "
                                    "or FetchResults API retry. Attempting to fall back to using FETCH_FIRST                            "
                                    "continue fetch starting from the first rowset then a series of                             "
                                    "FETCH_NEXT requests to 'move' to the correct RowSet.");
                    ++attempts;
                    if (SetFetchFirstOrFetchPrior(orientation, io_buffer, true))
                    {
                        return false;
                    }
                    continue;
                }
                // The first page after FETCH_PRIOR gives the only hint of where the server stands,
                // so its report is taken as the base. That is why the server's record of correct
                // starts was tested just before.
                expectedStart = serverStart;
                isExpectedKnown = true;
            }
            if (expectedStart != serverStart)
            {
                KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS,
                                "Value %lld expected for StartRowOffset for fetch operation but server returned %lld",
                                static_cast<long long>(expectedStart), static_cast<long long>(serverStart));
                // From here on the server's starts are not relied on, which rules out FETCH_PRIOR.
                // After FETCH_FIRST or FETCH_NEXT the loop goes on in spite of the mismatch, since
                // the position is then reckoned by counting rows.
                m_settings.SetServerReportsIncorrectStartRowOffset();
                if (thrift::TFetchOrientation::FETCH_PRIOR == orientation)
                {
                    KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s",
                                    "The RowSet we just retrieved from the server is not safe to use for                             "
                                    "resuming fetch after reconnect or FetchResults API retry because                             "
                                    "the server did not return the correct start-row-offset value for the                             "
                                    "RowSet. Attempting to use FETCH_FIRST to resume fetch from the of the                             "
                                    "beginning result set.");
                    ++attempts;
                    if (SetFetchFirstOrFetchPrior(orientation, io_buffer, true))
                    {
                        return false;
                    }
                    continue;
                }
            }
            // The reckoned start is used, not the reported one. With pages of 1000 rows and a
            // target of 2500, FETCH_FIRST gives page start 0, the next two steps give 1000 and
            // 2000, and there 500 is less than 1000, so 500 rows are skipped and the resume is
            // done.
            const std::int64_t pageStart = expectedStart;
            const std::int64_t pageRows = static_cast<std::int64_t>(io_buffer.m_rowSetRowCount);
            // The page lies after the wanted row, so the way leads back: by another FETCH_PRIOR
            // or, if that is ruled out, from the beginning.
            if (target < pageStart)
            {
                ++attempts;
                if (SetFetchFirstOrFetchPrior(orientation, io_buffer, false))
                {
                    return false;
                }
                if (thrift::TFetchOrientation::FETCH_PRIOR == orientation)
                {
                    // Assumes that the page before is a full one: from 3000 with maxRows 1000 it
                    // should start at 2000, and from 500 at 0, as no page starts before the
                    // result. A server that sends a shorter page reports another start, which the
                    // check above treats as a mismatch.
                    expectedStart = std::max<std::int64_t>(pageStart - request.maxRows, 0);
                }
                else
                {
                    isExpectedKnown = false;
                }
                continue;
            }
            if (target - pageStart < pageRows)
            {
                // The page covers the target. The skip is 0 when the target is its first row, and
                // at most one less than the page's rows, so at least one new row is left for the
                // application.
                io_buffer.m_rowsToSkip = target - pageStart;
                return true;
            }
            // The target lies beyond this page. The next one must begin right after its last row:
            // a page from 1000 with 1000 rows makes 2000 the expected start.
            orientation = thrift::TFetchOrientation::FETCH_NEXT;
            expectedStart = pageStart + pageRows;
        }
    }

    // Chooses how to resume and returns true when there is no way to, not when it succeeded;
    // callers give up on true. in_beforeFirstRowSetConsumed decides which orientation is tried
    // first, the other being the fallback. On true the orientation is unchanged and the error is
    // already in the buffer.
    bool TolvaTCLIServiceClient::SetFetchFirstOrFetchPrior(thrift::TFetchOrientation::type& out_orientation,
                                                           TolvaRowSetBuffer& io_buffer,
                                                           bool in_beforeFirstRowSetConsumed)
    {
        const bool isFirst = m_settings.IsServerSupportsFetchFirst();
        // FETCH_PRIOR needs two things: the server must accept it, and it must name the start of
        // its pages correctly, as the driver otherwise cannot tell which page it was given.
        // FETCH_FIRST needs just the first, its start being known.
        const bool isPriorSafe = m_settings.IsServerSupportsFetchPrior() && m_settings.IsServerReportsCorrectStartRowOffset();
        if (in_beforeFirstRowSetConsumed)
        {
            KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s",
                            "Reconnect occurred before the first RowSet has been consumed. Attempting to use             "
                            "FETCH_FIRST to resume fetch.");
            if (isFirst)
            {
                out_orientation = thrift::TFetchOrientation::FETCH_FIRST;
                return false;
            }
            if (isPriorSafe)
            {
                KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s",
                                "FETCH_FIRST is not supported. Attempting to use FETCH_PRIOR to resume fetch.");
                out_orientation = thrift::TFetchOrientation::FETCH_PRIOR;
                return false;
            }
        }
        else
        {
            KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s",
                            "Reconnect occurred after the first RowSet has been consumed. Attempting to use             "
                            "FETCH_PRIOR to resume fetch.");
            // Going back one page is preferred here because it is close to the position, while
            // FETCH_FIRST has to read the result again from row 0 up to it.
            if (isPriorSafe)
            {
                out_orientation = thrift::TFetchOrientation::FETCH_PRIOR;
                return false;
            }
            if (isFirst)
            {
                KELVO_LOG_TRACE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS, "%s",
                                "FETCH_PRIOR is either not supported or not safe to use because server does not                 "
                                "return the correct start-row_offset for each RowSet. Attempting to use FETCH_FIRST                 "
                                "to resume fetch.");
                out_orientation = thrift::TFetchOrientation::FETCH_FIRST;
                return false;
            }
        }
        SetDriverFetchError(io_buffer, "Unable to continue fetch after reconnect because both FETCH_PRIOR and "
                                       "FETCH_FIRST are either not supported or not safe to use as server does not "
                                       "report the correct start-row-offset for each RowSet.");
        return true;
    }

    // Records a failure that the driver found itself, with its own message key and the given
    // state. It does not touch the row flag or the count; where rows from an earlier page may
    // still be marked, the caller also calls FetchMarkNoRows.
    void TolvaTCLIServiceClient::SetDriverFetchError(TolvaRowSetBuffer& io_buffer, const std::string& in_message,
                                                     const char* in_sqlState)
    {
        FetchSetError(io_buffer, in_message, in_sqlState,
                      Support::ErrorException(Support::SQLState(in_sqlState), 100,
                                              kelvo_wstring(u"TolvaFetchDriverError"),
                                              {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_message))}));
    }

    // Reads one cell as text from either layout. No value is returned for NULL, for a cell the
    // page does not hold and for a type not listed below, so a caller cannot tell these apart and
    // must check the page's width beforehand if it matters.
    std::optional<std::string> TolvaTCLIServiceClient::ReadCellText(const thrift::TRowSet& in_rows,
                                                                    bool in_isColumnar,
                                                                    std::size_t in_column,
                                                                    std::int64_t in_row)
    {
        // Tested before the cast: a negative row would turn into a huge unsigned index.
        if (in_row < 0)
        {
            return std::nullopt;
        }
        const auto row = static_cast<std::size_t>(in_row);
        if (in_isColumnar)
        {
            // The column is tested first because the second operand indexes it. The count is taken
            // from the column itself, so a column shorter than the others gives no value and is
            // not read past its end.
            if ((in_column >= in_rows.columns.size()) || (in_row >= ColumnValueCount(in_rows.columns[in_column])))
            {
                return std::nullopt;
            }
            const thrift::TColumn& column = in_rows.columns[in_column];
            // The NULL test comes before the value is read: a NULL cell still has a placeholder in
            // the value list, such as an empty string, which would pass for real data.
            const auto cell = [&](const auto& in_values, auto in_text) -> std::optional<std::string> {
                if (TolvaNullBitmap::IsNull(in_values.nulls, row))
                {
                    return std::nullopt;
                }
                return in_text(in_values.values[row]);
            };
            const auto number = [](auto in_value) { return std::to_string(in_value); };
            // The first list that is set decides, as a column holds values of one type. Numbers
            // are written in decimal and booleans as true or false, so an i32 cell 42 becomes
            // "42".
            if (column.__isset.stringVal) return cell(column.stringVal, [](const std::string& in_value) { return in_value; });
            if (column.__isset.i32Val) return cell(column.i32Val, number);
            if (column.__isset.i16Val) return cell(column.i16Val, number);
            if (column.__isset.i64Val) return cell(column.i64Val, number);
            if (column.__isset.boolVal) return cell(column.boolVal, [](bool in_value) { return std::string(in_value ? "true" : "false"); });
            return std::nullopt;
        }
        if ((row >= in_rows.rows.size()) || (in_column >= in_rows.rows[row].colVals.size()))
        {
            return std::nullopt;
        }
        const thrift::TColumnValue& value = in_rows.rows[row].colVals[in_column];
        // In the row-wise layout NULL is shown by the cell's inner value field being unset, with
        // no bitmap; the outer mark tested below only tells the type.
        const auto cell = [](const auto& in_value, auto in_text) -> std::optional<std::string> {
            return in_value.__isset.value ? std::optional<std::string>(in_text(in_value.value)) : std::nullopt;
        };
        const auto number = [](auto in_value) { return std::to_string(in_value); };
        if (value.__isset.stringVal) return cell(value.stringVal, [](const std::string& in_value) { return in_value; });
        if (value.__isset.i32Val) return cell(value.i32Val, number);
        if (value.__isset.i16Val) return cell(value.i16Val, number);
        if (value.__isset.i64Val) return cell(value.i64Val, number);
        if (value.__isset.boolVal) return cell(value.boolVal, [](bool in_value) { return std::string(in_value ? "true" : "false"); });
        return std::nullopt;
    }

    // Reads a whole result for the client's own use and calls in_visit for each sub-page that has
    // rows. Failures are raised as exceptions, unlike in FetchNext, so a return means that the
    // result was read to its end. in_maxRows bounds one request and not the total.
    void TolvaTCLIServiceClient::ForEachResultPage(const thrift::TOperationHandle& in_handle,
                                                   std::int64_t in_maxRows,
                                                   const std::vector<thrift::TColumnDesc>* in_metadata,
                                                   TolvaHS2AutoQueryExecutionContext* io_context,
                                                   thrift::TSparkDirectResults* io_directResults,
                                                   std::size_t in_neededWidth,
                                                   const char* in_resultName,
                                                   const std::function<void(const TolvaRowSetBuffer&)>& in_visit)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        thrift::TFetchResultsReq request;
        InitializeFetchResultsReq(request, in_handle);
        // Replaces the configured block size that the line above has just put in; the order must
        // stay.
        request.__set_maxRows(in_maxRows);
        std::unique_ptr<TolvaRowSetBuffer> buffer = TolvaRowSetBuffer::CreateRowSetBuffer(m_logger, m_settings, true);
        if (nullptr != in_metadata)
        {
            buffer->SetHS2ResultSetColsMetadata(in_metadata);
        }
        // A context brings its own direct results, which FetchFromServer takes from it. The
        // caller's are passed on only without a context, so that one page is not looked for in two
        // places.
        thrift::TSparkDirectResults* const direct = (nullptr == io_context) ? io_directResults : nullptr;
        // A page that failed without an exception (its status set, no rows) must not end the
        // loop as if the result had no more rows: the caller would take a cut list for whole.
        const auto fetchPage = [&]() {
            // Asks for the status check and, when there is a context, for the position to be
            // advanced: no FetchNext runs here that would do it, and the next request sends that
            // position as its start offset.
            FetchNRowsInternal(*buffer, request, true, io_context, direct, nullptr != io_context);
            if (buffer->m_fetchError)
            {
                // A failure the driver found is raised as its own, not as the server's status.
                std::rethrow_exception(buffer->m_fetchError);
            }
            // Needed besides the check inside the fetch, which covers a page when it arrives. A
            // status that was turned into a failure afterwards is caught here.
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(buffer->m_fetchResultsResp.status, "FetchResults", m_logger, &m_settings);
        };
        fetchPage();
        // A fetched page is split into sub-pages, and all of them are visited before the next
        // fetch overwrites the buffer. The visitor must therefore copy what it wants to keep. The
        // width is checked per sub-page, ahead of the visitor's first read.
        while (buffer->m_hasRows)
        {
            while (buffer->MoveToNextNonEmptySubPage())
            {
                FetchCheckPageWidth(*buffer, in_neededWidth, in_resultName);
                in_visit(*buffer);
            }
            fetchPage();
        }
    }

    // Gathers the named columns of a whole result as text, one output list per entry of in_columns
    // and in that order. in_rowCount is the page size to ask for.
    void TolvaTCLIServiceClient::FetchEntireStringColumns(const thrift::TOperationHandle& in_handle,
                                                          const std::vector<std::uint32_t>& in_columns,
                                                          std::uint32_t in_rowCount,
                                                          std::vector<std::vector<std::string>>& out_values,
                                                          const std::vector<thrift::TColumnDesc>& in_metadata,
                                                          TolvaHS2AutoQueryExecutionContext* io_context,
                                                          thrift::TSparkDirectResults* io_directResults,
                                                          const char* in_resultName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        // Only the number of lists is adjusted. Lists that already hold values keep them, and the
        // new ones are appended, so a caller that wants just this result passes an empty vector.
        out_values.resize(in_columns.size());
        // The page must reach the highest index asked for: columns 0 and 3 need a width of 4.
        // Without columns nothing is needed and max_element, which must not be dereferenced for an
        // empty range, is not called.
        const std::size_t needed =
            in_columns.empty() ? 0 : (static_cast<std::size_t>(*std::max_element(in_columns.begin(), in_columns.end())) + 1);
        ForEachResultPage(in_handle, static_cast<std::int64_t>(in_rowCount), &in_metadata, io_context, io_directResults, needed,
                          in_resultName, [&](const TolvaRowSetBuffer& in_buffer) {
                              const thrift::TRowSet& rows = in_buffer.m_fetchResultsResp.results;
                              // An end index within the page, not a number of rows; the loop runs
                              // from the sub-page's first row up to it.
                              const std::size_t count = in_buffer.GetSubPageEndRow();
                              // NULL reads as empty text; the page's width was checked.
                              const bool isColumnar = !rows.columns.empty();
                              for (std::size_t c = 0; c < in_columns.size(); ++c)
                              {
                                  out_values[c].reserve(out_values[c].size() + count);
                                  for (std::size_t row = in_buffer.GetSubPageFirstRow(); row < count; ++row)
                                  {
                                      // One value is pushed for each row, NULL included, so the
                                      // lists stay equally long and index n of each belongs to the
                                      // same row.
                                      out_values[c].push_back(
                                          ReadCellText(rows, isColumnar, in_columns[c], static_cast<std::int64_t>(row))
                                              .value_or(std::string()));
                                  }
                              }
                          });
    }

    // Same reading with the configured block size as the page size.
    void TolvaTCLIServiceClient::FetchEntireStringColumns(const thrift::TOperationHandle& in_handle,
                                                          const std::vector<std::uint32_t>& in_columns,
                                                          std::vector<std::vector<std::string>>& out_values,
                                                          const std::vector<thrift::TColumnDesc>& in_metadata,
                                                          TolvaHS2AutoQueryExecutionContext* io_context,
                                                          thrift::TSparkDirectResults* io_directResults)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        // The floor of 1 comes before the cast: a setting of 0 would ask for pages of no rows, and
        // a negative one would become a number in the billions.
        FetchEntireStringColumns(in_handle, in_columns, static_cast<std::uint32_t>(std::max(m_settings.m_rowsFetchedPerBlock, 1)),
                                 out_values, in_metadata, io_context, io_directResults);
    }

    // One column read through the list version above.
    void TolvaTCLIServiceClient::FetchEntireStringColumn(const thrift::TOperationHandle& in_handle,
                                                         std::uint32_t in_column,
                                                         std::uint32_t in_rowCount,
                                                         std::vector<std::string>& out_values,
                                                         const std::vector<thrift::TColumnDesc>& in_metadata,
                                                         TolvaHS2AutoQueryExecutionContext* io_context,
                                                         thrift::TSparkDirectResults* io_directResults)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        std::vector<std::vector<std::string>> values;
        FetchEntireStringColumns(in_handle, {in_column}, in_rowCount, values, in_metadata, io_context, io_directResults);
        // Here the caller's vector is replaced, while the version for several columns appends.
        // Entry 0 exists even for a result without rows, because the lists are sized before
        // reading.
        out_values = std::move(values[0]);
    }

    // As above with the configured block size, again at least 1.
    void TolvaTCLIServiceClient::FetchEntireStringColumn(const thrift::TOperationHandle& in_handle,
                                                         std::uint32_t in_column,
                                                         std::vector<std::string>& out_values,
                                                         const std::vector<thrift::TColumnDesc>& in_metadata,
                                                         TolvaHS2AutoQueryExecutionContext* io_context,
                                                         thrift::TSparkDirectResults* io_directResults)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        FetchEntireStringColumn(in_handle, in_column, static_cast<std::uint32_t>(std::max(m_settings.m_rowsFetchedPerBlock, 1)),
                                out_values, in_metadata, io_context, io_directResults);
    }

    // Reads the names of a SHOW TABLES or SHOW VIEWS result and sorts them into permanent,
    // temporary and global temporary ones by the row's other cells. The output lists are appended
    // to. Which columns hold the name and the temporary mark comes from the settings.
    void TolvaTCLIServiceClient::FetchShowTablesOrViewsResults(const thrift::TOperationHandle& in_handle,
                                                               std::uint32_t in_rowLimit,
                                                               std::vector<std::string>& out_permanent,
                                                               std::vector<std::string>& out_temporary,
                                                               std::vector<std::string>& out_globalTemporary,
                                                               TolvaHS2AutoQueryExecutionContext* io_context,
                                                               bool in_isShowTables)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        thrift::TGetResultSetMetadataReq metadataRequest;
        metadataRequest.__set_operationHandle(in_handle);
        // The direct results serve here only as a source for the description, and only while the
        // context says that they still hold it. The rows are read through the context.
        thrift::TSparkDirectResults* const direct =
            ((nullptr != io_context) && io_context->m_hasDirectResultSetMetadata) ? io_context->m_directResults : nullptr;
        // An executed context already holds the description (execution takes it out of the
        // direct results). SHOW TABLES has its own cache: GetTables results are shaped otherwise.
        const std::vector<thrift::TColumnDesc> columns =
            ((nullptr != io_context) && io_context->m_resultSetMetadata)
                ? io_context->m_resultSetMetadata->schema.columns
                : RetrieveAndCacheResultSetMetadata(metadataRequest, in_isShowTables ? CACHED_TABLES_EXTENDED : CACHED_VIEWS,
                                                    direct);

        const std::size_t nameColumn = m_settings.m_showTablesTableNameColIdx;
        const std::size_t tempColumn = m_settings.m_showTablesIsTempTableColIdx;
        // The checks run with the first sub-page and not before the reading, so a result without
        // rows raises no error about its columns. Later sub-pages go by the same answers, as the
        // description does not change.
        bool isChecked = false;
        bool hasTempColumn = false;
        bool hasNamespaceColumn = false;
        // The column choice is checked against the description before any cell is read; each
        // cell read checks that the page holds it.
        ForEachResultPage(in_handle, static_cast<std::int64_t>(in_rowLimit), &columns, io_context, nullptr, 0,
                          in_isShowTables ? "SHOW TABLES" : "SHOW VIEWS", [&](const TolvaRowSetBuffer& in_buffer) {
            if (!isChecked)
            {
                if (nameColumn >= columns.size())
                {
                    FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaInvalidTableNameColIdx",
                               {std::to_string(nameColumn), std::to_string(columns.size())});
                }
                if (!FetchIsStringType(columns[nameColumn]))
                {
                    FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaTableNameColInvalidDataType", {std::to_string(nameColumn)});
                }
                // Without a boolean column at the configured index, no row can be told to be
                // temporary, and all names go to the permanent list.
                hasTempColumn = (tempColumn < columns.size()) && FetchIsBooleanType(columns[tempColumn]);
                // The namespace is expected directly left of the name. The test for an index above
                // 0 comes first, as subtracting 1 from 0 would wrap around in the unsigned type.
                hasNamespaceColumn = (nameColumn > 0) && FetchIsStringType(columns[nameColumn - 1]);
                isChecked = true;
            }
            const thrift::TRowSet& rows = in_buffer.m_fetchResultsResp.results;
            const std::size_t count = in_buffer.GetSubPageEndRow();
            for (std::size_t row = in_buffer.GetSubPageFirstRow(); row < count; ++row)
            {
                const std::string& name = FetchStringCell(rows, nameColumn, row);
                // A name at column 1 whose temporary mark is true is compared by its column 0: if
                // that equals the configured global schema in any case, the name is global
                // temporary, otherwise plain temporary. For SHOW TABLES the comparison is left
                // out, so the global list stays untouched.
                if (!hasTempColumn || !FetchBooleanCell(rows, tempColumn, row))
                {
                    out_permanent.push_back(name);
                }
                else if (!in_isShowTables && hasNamespaceColumn &&
                         Support::EqualsNoCase(FetchStringCell(rows, nameColumn - 1, row),
                                               m_settings.m_globalTempViewSchemaName))
                {
                    out_globalTemporary.push_back(name);
                }
                else
                {
                    out_temporary.push_back(name);
                }
            }
        });
    }

    // Turns what a fetch left in the buffer into an exception, or returns if nothing failed.
    // Several marks can be set at once, so the order of the tests decides what the application
    // sees: buffer size, server error, connection, token, unexpected error, and last the stored
    // error or the status.
    void TolvaTCLIServiceClient::ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_LOG_NAMESPACE, FETCH_LOG_CLASS);
        const thrift::TStatus& status = io_buffer.m_fetchResultsResp.status;
        if (!io_buffer.HasFetchFailure() && IsSuccessStatus(status))
        {
            return;
        }
        if (m_settings.m_isEnableTestStopHeartbeat)
        {
            FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaUncaughtHeartbeatTestFetchError", {});
        }
        if (io_buffer.m_hasSaslBufferError)
        {
            FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaFetchSizeTooBig", {});
        }
        if (io_buffer.m_hasServerError)
        {
            // A server text stored by the fetching side is raised each time; a failed status
            // already raised once leaves only the generic error.
            if (!io_buffer.m_serverErrorMessage.empty())
            {
                FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaFetchServerError", {io_buffer.m_serverErrorMessage});
            }
            // Reached when a failure was already raised from this buffer by the end of this
            // method, which sets the flag without a text. Repeated calls thus keep failing and
            // never look like success.
            FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaGenericRSFetchError", {});
        }
        if (io_buffer.m_hasConnectionError)
        {
            FetchThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", {io_buffer.m_connectionErrorMessage});
        }
        if (io_buffer.m_isTokenExpired)
        {
            const Support::LocalizableString text(kelvo_wstring::CreateFromUTF8(status.errorMessage));
            Support::SQLState serverState;
            // The server's state is used if it can be read as one; otherwise the error falls back
            // to the general state with the same message and text.
            if (ReadServerSqlState(status.sqlState, serverState))
            {
                throw Support::ErrorException(serverState, 100, kelvo_wstring(u"TolvaFetchTokenError"), {text});
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaFetchTokenError"), {text});
        }
        if (io_buffer.m_hasUnexpectedError)
        {
            FetchThrow(Support::DIAG_GENERAL_ERROR, u"TolvaGenericRSFetchError", {});
        }
        // Set before raising, since neither way below comes back here on a failure. It is what
        // makes the next call give the generic error.
        io_buffer.m_hasServerError = true;
        if (io_buffer.m_fetchError)
        {
            // Raised once, as a failed status is: the next check finds the generic error.
            std::rethrow_exception(std::exchange(io_buffer.m_fetchError, nullptr));
        }
        // Raises from the status the server sent, as no error of the driver's own was stored.
        TolvaTCLIServiceUtils::ThrowOnNotSuccess(status, "FetchResults", m_logger, &m_settings);
    }

    // Same check for a statement with a context, whose fetch heartbeat must not go on once the
    // fetch has failed. Without a failure the heartbeat is left alone.
    void TolvaTCLIServiceClient::ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context)
    {
        try
        {
            ThrowOnFetchFailure(io_buffer);
        }
        catch (const std::exception&)
        {
            // With EnableTestStopHeartbeat the stop raises its own proof instead.
            auto* const context = dynamic_cast<TolvaHS2AutoQueryExecutionContext*>(&io_context);
            // Runs while the failure is being handled, so an exception raised by the stop itself
            // replaces it. A context of another kind has no heartbeat to pass, hence the null.
            StopHeartbeat((nullptr != context) ? context->m_fetchHeartbeat.Get() : nullptr);
            throw;
        }
    }
}
