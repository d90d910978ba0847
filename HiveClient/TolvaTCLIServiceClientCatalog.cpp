// The catalog calls of the service client: catalogs, schemas, tables into the connection's
// tables cache or as lists, columns, keys, function names and procedures.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <iterator>
#include <charconv>
#include <chrono>
#include <thread>

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSQLGenerationServices.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* CATALOG_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CATALOG_LOG_CLASS = "QOTCLIServiceClient";
        // The page size asked of the server for name lists: catalogs, schemas, SHOW TABLES and
        // SHOW VIEWS. CATALOG_ROWS_PER_FETCH below serves the GetColumns and procedure results,
        // while function names, GetTables and DESC take m_rowsFetchedPerBlock from the settings
        // instead.
        constexpr std::int64_t CATALOG_LIST_ROWS_PER_FETCH = 100000;
        constexpr std::int64_t CATALOG_ROWS_PER_FETCH = 50000;
        // The catalog name that GetCatalogs reports when the server has no catalogs of its own. On
        // a server that has them, the ThrowIfSynthetic checks can refuse this same name, depending
        // on two settings.
        constexpr const char* CATALOG_SYNTHETIC = "SPARK";
        // Replaces the empty schema of a table or column row, so that temporary objects sit under
        // a schema name in the cache and in the column descriptions. Requests go the other way: a
        // schema that CatalogIsTempSchema accepts is sent as "default".
        constexpr const char* CATALOG_TEMP_SCHEMA = TolvaHiveClientUtils::LOCAL_TEMP_SCHEMA;

        // Builds an ErrorException from a message key and UTF-8 parameters. Because it is
        // noreturn, it can end a catch clause of a function that has to return a value, as in
        // CatalogMapFailures, with no return statement after it.
        [[noreturn]] void CatalogThrow(Support::DiagState in_state,
                                       std::int32_t in_component,
                                       const char16_t* in_key,
                                       const std::vector<std::string>& in_parameters = {})
        {
            std::vector<Support::LocalizableString> parameters;
            for (const std::string& parameter : in_parameters)
            {
                parameters.emplace_back(kelvo_wstring::CreateFromUTF8(parameter));
            }
            throw Support::ErrorException(in_state, in_component, kelvo_wstring(in_key), parameters);
        }

        /// UTF-8 of a wide argument; NULL as empty text.
        std::string CatalogUtf8(const kelvo_wstring& in_text)
        {
            // An unset name and an empty one become the same text here. A caller that has to tell
            // them apart, as GetTables does before it falls back to "%", must test IsNull on the
            // wide argument itself.
            return in_text.IsNull() ? std::string() : in_text.GetAsUTF8();
        }

        // Decides two things for its callers: GetTablesInternal sends such a schema down the SHOW
        // TABLES path, and the methods that put a schema into a request or statement write
        // "default" in its place.
        bool CatalogIsTempSchema(const std::string& in_schema)
        {
            return TolvaHiveClientUtils::IsLocalTempSchema(in_schema);
        }

        /// A name escaped so that, as a LIKE pattern, it matches only itself.
        std::string CatalogLikeLiteral(const std::string& in_name)
        {
            // Unescaped, a name such as my_db would also match myXdb, because in a LIKE pattern _
            // stands for one arbitrary character and % for a run of them. Use this where an exact
            // name goes into a request field that is read as a pattern.
            kelvo_wstring escaped;
            TolvaUtils::EscapeLikePatternValue(escaped, kelvo_wstring::CreateFromUTF8(in_name), kelvo_wstring());
            return escaped.GetAsUTF8();
        }

        /// The flag of catalog calls made for no statement (the connection's own): always clear.
        std::atomic<bool>& CatalogNeverCancelled()
        {
            // Allocated once and deliberately not destroyed, so references handed out by
            // CatalogCancelFlag stay valid even while static objects are torn down at exit. The
            // flag is shared by the calls that have no statement flag, so setting it would cancel
            // all of them at once.
            static std::atomic<bool>* const flag = new std::atomic<bool>(false);
            return *flag;
        }

        // A NULL cell and an empty one both come back as empty text. Code that must keep them
        // apart, such as the remarks handling, calls ReadCellText directly and tests the optional.
        std::string CatalogText(const thrift::TRowSet& in_rows, bool in_isColumnar, std::size_t in_column, std::int64_t in_row)
        {
            return TolvaTCLIServiceClient::ReadCellText(in_rows, in_isColumnar, in_column, in_row).value_or(std::string());
        }

        std::int64_t CatalogNumber(const thrift::TRowSet& in_rows, bool in_isColumnar, std::size_t in_column, std::int64_t in_row)
        {
            const std::string text = CatalogText(in_rows, in_isColumnar, in_column, in_row);
            std::int64_t value = 0;
            // The result of from_chars is not looked at, since value keeps its 0 when the text has
            // no leading digits or the number does not fit. NULL, abc and 99999999999999999999
            // therefore give 0, while 12abc gives 12.
            std::from_chars(text.data(), text.data() + text.size(), value);
            return value;
        }

        /// The narrowest row width of a page, so that a short row is refused before its cells
        /// are read.
        std::size_t CatalogPageWidth(const thrift::TRowSet& in_rows, bool in_isColumnar, std::int64_t in_rowCount)
        {
            if (in_isColumnar)
            {
                // A columnar page has one width for all its rows. The number of values inside the
                // columns is not compared here; CatalogCheckRowWidth does that for a single row.
                return in_rows.columns.size();
            }
            std::size_t width = SIZE_MAX;
            // Stops at the rows that really arrived, even if the count promises more. Rows of 5, 4
            // and 5 cells give 4, so that one short row is enough to fail the check for the page.
            for (std::int64_t i = 0; (i < in_rowCount) && (static_cast<std::size_t>(i) < in_rows.rows.size()); ++i)
            {
                width = std::min(width, in_rows.rows[static_cast<std::size_t>(i)].colVals.size());
            }
            // SIZE_MAX survives when the loop saw no row. Returned as it is, it would pass a width
            // check, so a page that claims rows but carries none counts as having no columns.
            return (SIZE_MAX == width) ? 0 : width;
        }

        // Checks a whole page once, before its cells are read by position. The error names the
        // result, the width found and the width needed, in that order.
        void CatalogCheckWidth(const thrift::TRowSet& in_rows,
                               bool in_isColumnar,
                               std::int64_t in_rowCount,
                               std::size_t in_needed,
                               const char* in_resultName)
        {
            // An empty page passes whatever its shape, because no cell of it will be read and a
            // server may leave out its columns.
            if (in_rowCount <= 0)
            {
                return;
            }
            const std::size_t width = CatalogPageWidth(in_rows, in_isColumnar, in_rowCount);
            if (width < in_needed)
            {
                CatalogThrow(Support::DIAG_GENERAL_ERROR, 100, u"TolvaCatalogRowTooNarrowError",
                             {in_resultName, std::to_string(width), std::to_string(in_needed)});
            }
        }

        /// Refuses a row of a page that holds fewer than the needed columns: for a columnar
        /// page, fewer columns or a needed column without a value for the row.
        void CatalogCheckRowWidth(const thrift::TRowSet& in_rows,
                                  bool in_isColumnar,
                                  std::int64_t in_row,
                                  std::size_t in_needed,
                                  const char* in_resultName)
        {
            std::size_t width = 0;
            const std::size_t row = static_cast<std::size_t>(in_row);
            if (in_isColumnar)
            {
                // Counts the leading columns that hold a value for this row and stops at the first
                // that does not. For row 7 and columns of 10, 10, 7 and 10 values the width is 2,
                // as the third column ends at row 6, so a need of 4 is refused.
                while ((width < in_rows.columns.size()) && (static_cast<std::int64_t>(row) < TolvaTCLIServiceClient::ColumnValueCount(in_rows.columns[width])))
                {
                    ++width;
                }
            }
            else if ((0 <= in_row) && (row < in_rows.rows.size()))
            {
                // A row index outside the page leaves the width at 0, which fails the check for a
                // positive need instead of reading past the rows.
                width = in_rows.rows[row].colVals.size();
            }
            if (width < in_needed)
            {
                CatalogThrow(Support::DIAG_GENERAL_ERROR, 100, u"TolvaCatalogRowTooNarrowError",
                             {in_resultName, std::to_string(width), std::to_string(in_needed)});
            }
        }

        /// The index of the first described column of that name (any case), or the fallback.
        std::size_t CatalogColumnIndex(const std::vector<thrift::TColumnDesc>& in_columns,
                                       std::initializer_list<const char*> in_names,
                                       std::size_t in_fallback)
        {
            // The names form the outer loop, so their order decides before the order of the
            // columns. With the names tableName, viewName and columns viewName, tableName, the
            // result is 1, the position of tableName. The fallback is returned as given and is not
            // checked against the number of columns.
            for (const char* name : in_names)
            {
                for (std::size_t i = 0; i < in_columns.size(); ++i)
                {
                    if (Support::EqualsNoCase(in_columns[i].columnName, name))
                    {
                        return i;
                    }
                }
            }
            return in_fallback;
        }

        // Works for the request types here that share these two Thrift fields. The __set_ methods
        // matter: they also mark an optional field as present, and a plain assignment would leave
        // the field out of the message that is written.
        template <typename TRequest>
        void CatalogApplyOptions(TRequest& io_request, bool in_isAsync, bool in_isDirect, std::int32_t in_maxRows)
        {
            if (in_isAsync)
            {
                io_request.__set_runAsync(true);
            }
            // The row limit goes out only together with the wish for direct results. Without that
            // wish the field stays absent and in_maxRows has no effect.
            if (in_isDirect)
            {
                thrift::TSparkGetDirectResults direct;
                direct.maxRows = in_maxRows;
                io_request.__set_getDirectResults(direct);
            }
        }

        /// Runs one catalog call and maps what escapes it: an ErrorException passes, a lost
        /// transport becomes a connection failure, another Thrift failure the server's error or
        /// an unreadable reply (each request names itself; this is the fallback), anything else
        /// the call's own error.
        template <typename TCall>
        auto CatalogMapFailures(TCall&& in_call, const char16_t* in_otherKey, const std::vector<std::string>& in_otherParameters)
        {
            // The order of the clauses carries the mapping. TTransportException derives from
            // TException, and that from std::exception, so each must be caught before its base.
            // ErrorException comes first, so that a diagnosis already made keeps its state and
            // message.
            try
            {
                return in_call();
            }
            catch (const Support::ErrorException&)
            {
                throw;
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                CatalogThrow(Support::DIAG_COMM_LINK_FAILURE, 100, u"TolvaConnFailedWithError", {e.what()});
            }
            catch (const apache::thrift::TException& e)
            {
                ThrowReplyFault(e, "a catalog request");
            }
            catch (const std::exception&)
            {
                CatalogThrow(Support::DIAG_GENERAL_ERROR, 100, in_otherKey, in_otherParameters);
            }
        }
    }

    // The choices made for one catalog request. CatalogApplyOptions writes them into the request,
    // and the caller keeps m_isAsync to know whether it has to wait for the operation before it
    // reads the result.
    struct TolvaTCLIServiceClient::CatalogRequestOptions
    {
        bool m_isAsync = false;
        bool m_isDirect = false;
        std::int32_t m_maxRows = 0;
    };

    // The caller decides about asynchronous execution, because keys requests follow another
    // setting than listings do. Direct results and the row limit come from the session's settings.
    // A null request name just leaves out the log line.
    TolvaTCLIServiceClient::CatalogRequestOptions TolvaTCLIServiceClient::MakeCatalogRequestOptions(bool in_isAsync,
                                                                                                   const char* in_requestName)
    {
        CatalogRequestOptions options;
        options.m_isAsync = in_isAsync;
        options.m_isDirect = m_settings.m_isDirectResultsEnabledForSession;
        options.m_maxRows = m_settings.m_rowsFetchedPerBlock;
        if (options.m_isDirect && (nullptr != in_requestName))
        {
            KELVO_LOG_DEBUG(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS, "Setting the getDirectResults field in %s",
                            in_requestName);
        }
        return options;
    }

    // Checks of the catalog names -------------------------------------------------------------

    void TolvaTCLIServiceClient::ThrowIfSyntheticCatalog(const std::string& in_catalog,
                                                         const char* in_kind,
                                                         const char* in_name) const
    {
        // The name is refused, in upper or lower case alike, only if the server has catalogs of
        // its own. Without them "SPARK" is the name that GetCatalogs reported, so callers may well
        // hand it back.
        if (m_settings.m_isServerSupportsCatalogs && Support::EqualsNoCase(in_catalog, CATALOG_SYNTHETIC))
        {
            CatalogThrow(Support::DIAG_GENERAL_ERROR, 200, u"TEServerSupportsCatalogButSyntheticCatalogUsedError",
                         {in_catalog, in_kind, in_name});
        }
    }

    void TolvaTCLIServiceClient::ThrowIfSyntheticCatalogUsedWithApiCall(const std::string& in_catalog,
                                                                        const char* in_apiName) const
    {
        // The setting here permits the name, whereas the one used for metadata queries switches
        // the check on. Take care with the negation when changing either: false means "check" here
        // and "do not check" there.
        if (!m_settings.m_isSyntheticCatalogAllowedInApiCalls)
        {
            ThrowIfSyntheticCatalog(in_catalog, "API", in_apiName);
        }
    }

    void TolvaTCLIServiceClient::ThrowIfMetadataExpectedFromSyntheticCatalogForMetadataQuery(const std::string& in_catalog,
                                                                                             const char* in_query) const
    {
        // Guards the paths that run a statement such as SHOW SCHEMAS, SHOW TABLES or DESCRIBE. The
        // statement's name goes into the error, so the user sees which one needed a real catalog.
        if (m_settings.m_isEnableSyntheticCatalogCheckOnMetadataQuery)
        {
            ThrowIfSyntheticCatalog(in_catalog, "query", in_query);
        }
    }

    void TolvaTCLIServiceClient::ThrowIfNotCurrentCatalogForMetadataQuery(const std::string& in_catalog,
                                                                         const std::string& in_currentCatalog) const
    {
        // SHOW SCHEMAS and its like are sent without a catalog name, so they answer for the
        // session's current catalog. Asking for catalog a while b is current would return the
        // names of b under the label a; this check refuses that. Case is ignored, so Main and MAIN
        // agree.
        if (m_settings.m_isEnableCurrentCatalogCheckOnMetadataQuery && m_settings.m_isServerSupportsCatalogs &&
            !Support::EqualsNoCase(in_catalog, in_currentCatalog))
        {
            CatalogThrow(Support::DIAG_GENERAL_ERROR, 200, u"TEGetMetadataWithQueryNotFromCurrentCatalogError",
                         {in_catalog, in_currentCatalog});
        }
    }

    // Sending, waiting, fetching ----------------------------------------------------------------

    std::atomic<bool>& TolvaTCLIServiceClient::CatalogCancelFlag()
    {
        // The flag belongs to the statement being served, and the contexts made in this unit are
        // given a reference to it. If there is no flag, the shared one that stays clear takes its
        // place, so callers need no null test.
        std::atomic<bool>* const flag = TolvaHiveClientUtils::GetStatementCancelFlag(GetServedStatement());
        return (nullptr == flag) ? CatalogNeverCancelled() : *flag;
    }

    // Prepares a context for requests that are sent by hand and not through Execute. The bounding
    // statement is set first because the time-out step works on the context after it; the last
    // step looks for a cancel before anything is sent.
    void TolvaTCLIServiceClient::ArmCatalogContext(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        io_context.m_boundingStatement = GetServedStatement();
        SetQueryTimeout(io_context);
        CheckCancel(io_context, nullptr);
    }

    // Sends one read-only catalog request and recovers from a lost connection and from a vanished
    // session. At most three sends happen: the first, one after a reconnect, and one on a new
    // session. The status in the response is otherwise left for the caller to check.
    template <typename TRequest, typename TResponse>
    void TolvaTCLIServiceClient::SendCatalogRequest(TolvaHS2AutoQueryExecutionContext& io_context,
                                                    TRequest& io_request,
                                                    TResponse& out_response,
                                                    void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                                    const char* in_name,
                                                    bool in_isLogged)
    {
        // Captures the request and response by reference, so a repeat picks up the new session
        // handle and the emptied response without being built again.
        const auto send = [&]() {
            SendWithinStatementBounds(io_context, u"TolvaCatalogCallTimeout",
                                      [&](TolvaTCLIServiceIf& io_cxn) {
                                          SendServerRequest(in_name, [&] { (io_cxn.*in_call)(out_response, io_request); });
                                      });
        };
        // Fetching the session may itself need requests, so it runs under the same time-out and
        // cancel as the call. It stands outside the try block: a transport failure here is not
        // retried by this method.
        thrift::TSessionHandle session = SessionWithin(io_context, u"TolvaCatalogCallTimeout");
        io_request.__set_sessionHandle(session);
        try
        {
            send();
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            // A lost connection, not a cancel or a time-out (those end the call above): the
            // request only reads, so it goes once more on a new connection.
            if (in_isLogged)
            {
                KELVO_LOG_ERROR(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS, "TTransportException: %s", e.what());
            }
            ReconnectWithin(io_context, e, true, u"TolvaCatalogCallTimeout");
            // The old handle belonged to the lost connection's session. It has to be fetched again
            // and written into the request, or the repeat would name a session that is no longer
            // the client's.
            session = SessionWithin(io_context, u"TolvaCatalogCallTimeout");
            io_request.__set_sessionHandle(session);
            // Thrift sets the fields that it reads but does not clear those missing from the new
            // message. A leftover directResults flag from the failed attempt would make old data
            // look like part of the new reply.
            out_response = TResponse();
            send();
        }
        // The server reports a vanished session as a status in a normal reply, not as an
        // exception, so it needs a test of its own. The test comes after the reconnect block and
        // covers the repeated send as well.
        if (IsInvalidSessionStatus(out_response.status, &m_settings))
        {
            KELVO_LOG_DEBUG(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS, "%s: the session is gone, opening a new one",
                            in_name);
            // The new session is one of the call's requests: bounded and cancelled as it is.
            OpenNewSessionWithin(io_context, &session, u"TolvaCatalogCallTimeout");
            io_request.__set_sessionHandle(session);
            out_response = TResponse();
            // The last attempt. A second invalid-session status is left in the response for the
            // caller's status check, and a transport failure here leaves the method.
            send();
        }
    }

    template <typename TResponse>
    void TolvaTCLIServiceClient::WaitForCatalogOperation(TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>& io_context,
                                                         const char* in_name)
    {
        TResponse& response = io_context.m_response;
        // The completion step and the heartbeat refer to the context's operation; the catalog
        // call closes it itself (the context is never marked executed).
        io_context.m_executeResponse.__set_operationHandle(response.operationHandle);
        // Direct results may already carry the state of the operation, so they are looked at
        // before polling starts. The isset flag must be tested first, because the member exists,
        // empty, even when the server sent none.
        if (response.__isset.directResults)
        {
            CheckDirectResults(io_context, &response.directResults);
        }
        // Polling writes its outcome into response.status, and the next line turns a failure into
        // an exception. Callers can therefore read the result as soon as this method returns.
        PollAsyncOpStatus(io_context, response.operationHandle, response.status, in_name);
        TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, in_name, m_logger, &m_settings);
    }

    // Runs a metadata statement through the ordinary execution path and hands the context to the
    // caller. The callers hold references into it (operation handle, direct results, column
    // descriptions), so it must outlive the fetch and the close. The schema and table are passed
    // for DESCRIBE.
    std::unique_ptr<TolvaHS2AutoQueryExecutionContext> TolvaTCLIServiceClient::RunCatalogStatement(
        const std::string& in_text,
        const std::string* in_describeSchema,
        const std::string* in_describeTable)
    {
        // Made for the served statement, without being its statement: its query time-out and
        // cancel bound the execution, its row limit and other properties do not apply.
        auto context = std::make_unique<TolvaHS2AutoQueryExecutionContext>(
            &m_backendCxn, m_settings, in_text, CatalogCancelFlag(), m_logger, nullptr, false, nullptr, nullptr,
            in_describeSchema, in_describeTable);
        // Must be set before Execute, which is where the time-out and the cancel of the served
        // statement have to take effect.
        context->m_boundingStatement = GetServedStatement();
        Execute(*context);
        return context;
    }

    // Reads whole columns as text. The result has one list for each requested position, in the
    // order of the request: with {1, 2, 3}, values[0] holds column 1. Callers rely on that, and
    // index values[0] even when there are no rows.
    std::vector<std::vector<std::string>> TolvaTCLIServiceClient::FetchEntireStringColumns(
        const thrift::TOperationHandle& in_handle,
        thrift::TSparkDirectResults* io_directResults,
        const std::vector<std::size_t>& in_columns,
        std::int64_t in_maxRows,
        const char* in_resultName,
        const std::vector<thrift::TColumnDesc>& in_metadata)
    {
        // The fetch path's own loop: its page checks hold for catalog results too.
        const std::vector<std::uint32_t> columns(in_columns.begin(), in_columns.end());
        std::vector<std::vector<std::string>> values;
        // The row limit is forced into the range of an unsigned 32-bit number with a minimum of 1.
        // A setting of 0 or -5 asks for 1 row per fetch, and 5000000000 for 4294967295.
        FetchEntireStringColumns(in_handle, columns,
                                 static_cast<std::uint32_t>(std::clamp<std::int64_t>(in_maxRows, 1, UINT32_MAX)), values,
                                 in_metadata, nullptr, io_directResults, in_resultName);
        return values;
    }

    // Gets the column descriptions of an API result. The kind selects the cache they are kept
    // under, so two results may share a kind only if their columns are the same.
    std::vector<thrift::TColumnDesc> TolvaTCLIServiceClient::CatalogResultColumns(const thrift::TOperationHandle& in_handle,
                                                                                 CachedResultKind in_kind,
                                                                                 thrift::TSparkDirectResults* in_directResults)
    {
        thrift::TGetResultSetMetadataReq request;
        request.__set_operationHandle(in_handle);
        // Direct results are passed on only if they hold a description. Otherwise null is passed,
        // and the description has to come from the cache or from the request prepared above.
        return RetrieveAndCacheResultSetMetadata(
            request, in_kind,
            ((nullptr != in_directResults) && in_directResults->__isset.resultSetMetadata) ? in_directResults : nullptr);
    }

    // Returns a reference into the context, so it is valid only as long as the context lives.
    // Callers keep the unique_ptr from RunCatalogStatement in scope until they are done with the
    // columns.
    const std::vector<thrift::TColumnDesc>& TolvaTCLIServiceClient::CatalogStatementColumns(
        TolvaHS2AutoQueryExecutionContext& io_context)
    {
        // Execution already read the result's description (taking it out of the direct
        // results when they carried one): the context's copy is the only one left.
        return GetHiveResultSetSchema(io_context).schema.columns;
    }

    // Ends the server side of a catalog operation. Callers run it last, after the rows have been
    // read, because the operation handle is of no use for fetching afterwards.
    void TolvaTCLIServiceClient::CloseCatalogOperation(const thrift::TOperationHandle& in_handle,
                                                       const thrift::TSparkDirectResults* in_directResults,
                                                       bool in_hasDirectResults)
    {
        // The separate flag is needed because GetColumns passes the address of a member that
        // exists in every response. The pointer alone would not tell whether the server really
        // sent direct results.
        if (in_hasDirectResults && (nullptr != in_directResults) && in_directResults->__isset.closeOperation)
        {
            // The server closed the operation with its direct results.
            return;
        }
        if (m_backendCxn)
        {
            // Held no longer than the served statement's query time-out, as a result's close.
            TolvaOperationHandleHolder::CloseWithin(in_handle, &m_backendCxn, GetServedStatement(), m_settings, m_logger);
        }
    }

    // Catalogs and schemas ----------------------------------------------------------------------

    template <typename TInternal>
    void TolvaTCLIServiceClient::RunCatalogListing(TInternal&& in_internal,
                                                   const char* in_name,
                                                   const char16_t* in_otherKey,
                                                   const std::vector<std::string>& in_otherParameters)
    {
        // Wraps the recovery of the listing calls around a function that does one complete
        // attempt. That function may run up to three times: first, after a reconnect, and on a new
        // session. It reports the server's answer through the status, and an invalid session must
        // reach this method that way.
        CatalogMapFailures(
            [&]() {
                // The reconnect and the new session are the call's requests too: the served
                // statement's time-out and cancel bound them, as they bound the listing's own.
                TolvaHS2AutoQueryExecutionContext context(&m_backendCxn, m_settings, "", CatalogCancelFlag(), m_logger, nullptr,
                                                          false, nullptr, nullptr);
                thrift::TStatus status;
                try
                {
                    in_internal(status);
                }
                catch (const apache::thrift::transport::TTransportException& e)
                {
                    KELVO_LOG_ERROR(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS, "TTransportException: %s", e.what());
                    // The context is armed only when a recovery is needed. On the normal path it
                    // sends nothing, since the attempt makes and bounds contexts of its own.
                    ArmCatalogContext(context);
                    ReconnectWithin(context, e, true, u"TolvaCatalogCallTimeout");
                    // A fresh status keeps the failed attempt's outcome from being taken for that
                    // of the repeat.
                    status = thrift::TStatus();
                    in_internal(status);
                }
                // Tested after the reconnect block too, so a repeat that meets an expired session
                // still gets a new one. No handle is asked for (nullptr), because the attempt
                // looks up the client's current session itself.
                if (IsInvalidSessionStatus(status, &m_settings))
                {
                    ArmCatalogContext(context);
                    OpenNewSessionWithin(context, nullptr, u"TolvaCatalogCallTimeout");
                    status = thrift::TStatus();
                    in_internal(status);
                }
                // The last word on the listing: a failed status from whichever attempt ran last
                // becomes an exception here, inside CatalogMapFailures, which lets an
                // ErrorException pass.
                TolvaTCLIServiceUtils::ThrowOnNotSuccess(status, in_name, m_logger, &m_settings);
            },
            in_otherKey, in_otherParameters);
    }

    // Appends to the list and does not clear it. A server without catalogs is not asked at all;
    // the one synthetic name is enough for the caller to go on with.
    void TolvaTCLIServiceClient::GetCatalogs(std::vector<std::string>& out_catalogs)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        if (!m_settings.m_isServerSupportsCatalogs)
        {
            out_catalogs.push_back(CATALOG_SYNTHETIC);
            return;
        }
        RunCatalogListing([&](thrift::TStatus& out_status) { GetCatalogsInternal(out_status, out_catalogs); }, "GetCatalogs",
                          u"TolvaGetCatalogsError");
    }

    // One attempt at a listing whose answer is the first column of its result. It does not use
    // SendCatalogRequest, because reconnecting and opening a new session are the work of
    // RunCatalogListing around it; a transport failure simply leaves this method.
    template <typename TRequest, typename TResponse>
    void TolvaTCLIServiceClient::ListFirstColumn(TRequest& io_request,
                                                 void (thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                                 CachedResultKind in_kind,
                                                 bool in_isAsync,
                                                 const char* in_pollName,
                                                 thrift::TStatus& out_status,
                                                 std::vector<std::string>& io_names)
    {
        TolvaHS2AutoQueryExecutionContextForMetadata<TResponse> context(&m_backendCxn, m_settings, "", CatalogCancelFlag(),
                                                                        m_logger);
        ArmCatalogContext(context);
        TResponse& response = context.m_response;
        io_request.__set_sessionHandle(SessionWithin(context, u"TolvaCatalogCallTimeout"));
        SendWithinStatementBounds(context, u"TolvaCatalogCallTimeout",
                                  [&](TolvaTCLIServiceIf& io_cxn) { (io_cxn.*in_call)(response, io_request); });
        // Handed out before the test, so that RunCatalogListing sees a failed status and can
        // choose between a new session and an error. Throwing here instead would skip the new
        // session.
        out_status = response.status;
        if (!IsSuccessStatus(response.status))
        {
            return;
        }
        // An asynchronous call returns once the operation has been started, not when it has
        // finished. Its rows may be read only after this wait, which throws if the operation
        // fails.
        if (in_isAsync)
        {
            WaitForCatalogOperation(context, in_pollName);
        }
        thrift::TSparkDirectResults* const direct = response.__isset.directResults ? &response.directResults : nullptr;
        const std::vector<thrift::TColumnDesc> columns = CatalogResultColumns(response.operationHandle, in_kind, direct);
        std::vector<std::vector<std::string>> values =
            FetchEntireStringColumns(response.operationHandle, direct, {0}, CATALOG_LIST_ROWS_PER_FETCH, in_pollName, columns);
        // The names are added only after the whole result has been fetched, so a fetch that breaks
        // off halfway leaves the caller's list as it was.
        std::move(values[0].begin(), values[0].end(), std::back_inserter(io_names));
        CloseCatalogOperation(response.operationHandle, direct, nullptr != direct);
    }

    // The common part of the GetSchemas and GetTables listing requests. It applies the options
    // and, on a server with catalogs, the catalog name; the caller adds the fields that differ and
    // uses the returned options to decide on waiting.
    template <typename TRequest>
    TolvaTCLIServiceClient::CatalogRequestOptions TolvaTCLIServiceClient::PrepareListingRequest(TRequest& io_request,
                                                                                               const char* in_requestName,
                                                                                               const std::string& in_catalog,
                                                                                               const char* in_apiName)
    {
        const CatalogRequestOptions options = MakeCatalogRequestOptions(IsCatalogAsyncMetadata(), in_requestName);
        CatalogApplyOptions(io_request, options.m_isAsync, options.m_isDirect, options.m_maxRows);
        if (m_settings.m_isServerSupportsCatalogs)
        {
            // The check uses the name as given, before it is escaped. On a server without catalogs
            // neither step applies and the request carries no catalog at all.
            ThrowIfSyntheticCatalogUsedWithApiCall(in_catalog, in_apiName);
            io_request.__set_catalogName(CatalogLikeLiteral(in_catalog));
        }
        return options;
    }

    // Asynchronous metadata needs both the setting and a protocol of at least V9, so the setting
    // alone has no effect on an older server. The keys requests do not ask this; they go by
    // m_useAsyncExec.
    bool TolvaTCLIServiceClient::IsCatalogAsyncMetadata()
    {
        return m_settings.m_useAsyncMetadata &&
               (GetProtocolVersion() >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9);
    }

    void TolvaTCLIServiceClient::GetCatalogsInternal(thrift::TStatus& out_status, std::vector<std::string>& io_catalogs)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        // No request name is given, so the getDirectResults log line is left out for this call.
        const CatalogRequestOptions options = MakeCatalogRequestOptions(IsCatalogAsyncMetadata(), nullptr);
        thrift::TGetCatalogsReq request;
        CatalogApplyOptions(request, options.m_isAsync, options.m_isDirect, options.m_maxRows);
        ListFirstColumn(request, &thrift::TCLIServiceIf::GetCatalogs, CACHED_CATALOGS, options.m_isAsync, "GetCatalogsInternal", out_status,
                        io_catalogs);
    }

    void TolvaTCLIServiceClient::GetSchemaNames(const std::string& in_catalog,
                                                const std::string& in_currentCatalog,
                                                std::vector<std::string>& out_schemas)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        RunCatalogListing(
            [&](thrift::TStatus& out_status) { GetSchemaNamesInternal(in_catalog, in_currentCatalog, out_status, out_schemas); },
            "GetSchemas", u"TolvaGetSchemaNamesError");
    }

    void TolvaTCLIServiceClient::GetSchemaNamesInternal(const std::string& in_catalog,
                                                        const std::string& in_currentCatalog,
                                                        thrift::TStatus& out_status,
                                                        std::vector<std::string>& io_schemas)
    {
        // Chooses the path for each attempt. Both paths append to the same list and report through
        // the same status, so RunCatalogListing need not know which one ran. Only the query path
        // needs the current catalog.
        if (m_settings.m_getSchemasWithQuery)
        {
            GetSchemaNamesWithQuery(in_catalog, in_currentCatalog, out_status, io_schemas);
        }
        else
        {
            GetSchemaNamesWithAPI(in_catalog, out_status, io_schemas);
        }
    }

    void TolvaTCLIServiceClient::GetSchemaNamesWithAPI(const std::string& in_catalog,
                                                       thrift::TStatus& out_status,
                                                       std::vector<std::string>& io_schemas)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        thrift::TGetSchemasReq request;
        const CatalogRequestOptions options = PrepareListingRequest(request, "TGetSchemasReq", in_catalog, "GetSchemas");
        ListFirstColumn(request, &thrift::TCLIServiceIf::GetSchemas, CACHED_SCHEMAS, options.m_isAsync, "GetSchemaNamesWithAPI", out_status,
                        io_schemas);
    }

    // Lists schemas with SHOW SCHEMAS. The statement names no catalog, so both catalog checks have
    // to come before it; they apply only to a server that has catalogs.
    void TolvaTCLIServiceClient::GetSchemaNamesWithQuery(const std::string& in_catalog,
                                                         const std::string& in_currentCatalog,
                                                         thrift::TStatus& out_status,
                                                         std::vector<std::string>& io_schemas)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        if (m_settings.m_isServerSupportsCatalogs)
        {
            ThrowIfMetadataExpectedFromSyntheticCatalogForMetadataQuery(in_catalog, "SHOW SCHEMAS");
            ThrowIfNotCurrentCatalogForMetadataQuery(in_catalog, in_currentCatalog);
        }
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context = RunCatalogStatement("SHOW SCHEMAS");
        // Returned without throwing, so that RunCatalogListing can open a new session for an
        // invalid one and run this again.
        out_status = context->m_executeResponse.status;
        if (!IsSuccessStatus(out_status))
        {
            return;
        }
        const thrift::TOperationHandle& handle = context->m_executeResponse.operationHandle;
        thrift::TSparkDirectResults* const direct = context->m_directResults;
        // The handle, the direct results and the columns all point into the context, which
        // therefore has to stay alive until the operation is closed below.
        std::vector<std::vector<std::string>> values =
            FetchEntireStringColumns(handle, direct, {0}, CATALOG_LIST_ROWS_PER_FETCH, "SHOW SCHEMAS", CatalogStatementColumns(*context));
        std::move(values[0].begin(), values[0].end(), std::back_inserter(io_schemas));
        CloseCatalogOperation(handle, direct, nullptr != direct);
        if (m_settings.m_isServerProtocolV2OrLaterForSchemas)
        {
            // The schema of global temporary views is added here from the settings. The list is
            // then sorted to put it in its place: default, sales and an added global_temp become
            // default, global_temp, sales. The sort covers the whole list, including names the
            // caller had in it before.
            io_schemas.push_back(m_settings.m_globalTempViewSchemaName);
            std::sort(io_schemas.begin(), io_schemas.end());
        }
    }

    // Keys ----------------------------------------------------------------------------------------

    template <typename TRequest, typename TResponse>
    std::unique_ptr<TolvaQueryExecutionContext> TolvaTCLIServiceClient::RunKeysRequest(
        TRequest& io_request,
        void (thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
        const char* in_operationName,
        bool in_isAsync,
        DSI::IColumns* in_columns)
    {
        // Allocated on the heap because this context is the result of the call: it goes on to
        // serve the fetches of the keys, unlike the local contexts of the listings.
        auto keysContext = std::make_unique<TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>>(
            &m_backendCxn, m_settings, "", CatalogCancelFlag(), m_logger);
        ArmCatalogContext(*keysContext);
        try
        {
            SendCatalogRequest(*keysContext, io_request, keysContext->m_response, in_call, in_operationName, true);
        }
        catch (const apache::thrift::TApplicationException& e)
        {
            // Covers a server that does not know the call, which Thrift reports as a
            // TApplicationException. The operation name lets the error say which call was missing.
            ThrowOnUnknownThriftApi(e, in_operationName);
        }
        // Does everything that turns the bare response into a context ready for fetching,
        // including the status check that SendCatalogRequest leaves to its caller.
        InitializeExecutionContextForPrimaryKeysForeignKeys(*keysContext, in_columns, in_operationName, in_isAsync);
        return std::unique_ptr<TolvaQueryExecutionContext>(keysContext.release());
    }

    // Brings a keys response into the state that executing a statement would have left: handles
    // set, description read, columns built, retrievers made. The steps build on one another, so
    // keep their order.
    template <typename TResponse>
    void TolvaTCLIServiceClient::InitializeExecutionContextForPrimaryKeysForeignKeys(
        TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>& io_context,
        DSI::IColumns* in_columns,
        const char* in_operationName,
        bool in_wait)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        TResponse& response = io_context.m_response;
        // A reference into the response inside the context. It stays valid for as long as the
        // context does, and the later requests are given this same handle.
        const thrift::TOperationHandle& handle = response.operationHandle;
        // The context closes the operation it refers to when it goes.
        io_context.m_executeResponse.__set_operationHandle(handle);
        CheckDirectResults(io_context, response.__isset.directResults ? &response.directResults : nullptr);
        // The wait applies to asynchronous calls whose start succeeded. After a failed start there
        // is nothing to wait for, and the check below reports the error.
        if (in_wait && IsSuccessStatus(response.status))
        {
            WaitForOperation(io_context, handle, response.status, true, false, in_operationName);
        }
        TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, in_operationName, m_logger, &m_settings);
        // Set only after the status check has passed. The catalog listings do the opposite and
        // leave their contexts unmarked, because they close the operation themselves.
        io_context.m_isExecuted = true;
        io_context.m_isSucceeded = true;
        io_context.m_isSystemTableQuery = false;
        io_context.m_metadataRequest.__set_operationHandle(handle);
        io_context.m_fetchRequest.__set_operationHandle(handle);

        auto metadata = std::make_unique<thrift::TGetResultSetMetadataResp>();
        // The description comes out of the direct results if they hold one. The flag is cleared
        // right after, so that nothing later looks there for a description that has already been
        // used.
        GetHiveResultSetSchemaWithProtocolShortCut(io_context.m_metadataRequest, *metadata,
                                                   io_context.m_hasDirectResultSetMetadata ? io_context.m_directResults : nullptr);
        io_context.m_hasDirectResultSetMetadata = false;
        TolvaTCLIServiceUtils::ThrowOnNotSuccess(metadata->status, "GetResultSetMetadata", m_logger, &m_settings);
        LogHiveResultSetSchema(metadata->schema);
        io_context.m_resultSetMetadata = std::move(metadata);

        // The caller's column definitions name the result's columns.
        io_context.GetResultColumns().m_callerColumns = dynamic_cast<DSI::DSIResultSetColumns*>(in_columns);
        GetResultSetSchemaInternal(io_context);
        // Comes last, since the retrievers are made for the columns that the previous step set up.
        CreateResultDataRetrievers(io_context);
    }

    // Returns a context from which the caller fetches the keys; the operation stays open until
    // that context goes. Asynchronous execution follows m_useAsyncExec here, not the metadata
    // setting of the listings.
    std::unique_ptr<TolvaQueryExecutionContext> TolvaTCLIServiceClient::GetPrimaryKeys(const kelvo_wstring& in_catalog,
                                                                                       const kelvo_wstring& in_schema,
                                                                                       const kelvo_wstring& in_table,
                                                                                       DSI::IColumns* in_columns)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        return CatalogMapFailures(
            [&]() -> std::unique_ptr<TolvaQueryExecutionContext> {
                const CatalogRequestOptions options = MakeCatalogRequestOptions(m_settings.m_useAsyncExec, "TGetPrimaryKeysReq");
                thrift::TGetPrimaryKeysReq request;
                // A null name leaves its field out of the request, while an empty name is sent as
                // empty text. The two mean different things to the server, so do not merge them
                // through CatalogUtf8.
                if (!in_catalog.IsNull()) request.__set_catalogName(in_catalog.GetAsUTF8());
                if (!in_schema.IsNull()) request.__set_schemaName(in_schema.GetAsUTF8());
                if (!in_table.IsNull()) request.__set_tableName(in_table.GetAsUTF8());
                CatalogApplyOptions(request, options.m_isAsync, options.m_isDirect, options.m_maxRows);
                return RunKeysRequest(request, &thrift::TCLIServiceIf::GetPrimaryKeys, "GetPrimaryKeys", options.m_isAsync,
                                      in_columns);
            },
            u"TolvaClientUnknownError", {"GetPrimaryKeys"});
    }

    // The primary-key side goes into the request's parent fields and the foreign-key side into its
    // foreign fields. Either side may be null in whole or in part, and its fields are then absent
    // from the request.
    std::unique_ptr<TolvaQueryExecutionContext> TolvaTCLIServiceClient::GetForeignKeys(const kelvo_wstring& in_pkCatalog,
                                                                                       const kelvo_wstring& in_pkSchema,
                                                                                       const kelvo_wstring& in_pkTable,
                                                                                       const kelvo_wstring& in_fkCatalog,
                                                                                       const kelvo_wstring& in_fkSchema,
                                                                                       const kelvo_wstring& in_fkTable,
                                                                                       DSI::IColumns* in_columns)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        return CatalogMapFailures(
            [&]() -> std::unique_ptr<TolvaQueryExecutionContext> {
                const CatalogRequestOptions options =
                    MakeCatalogRequestOptions(m_settings.m_useAsyncExec, "TGetCrossReferenceReq");
                thrift::TGetCrossReferenceReq request;
                if (!in_pkCatalog.IsNull()) request.__set_parentCatalogName(in_pkCatalog.GetAsUTF8());
                if (!in_pkSchema.IsNull()) request.__set_parentSchemaName(in_pkSchema.GetAsUTF8());
                if (!in_pkTable.IsNull()) request.__set_parentTableName(in_pkTable.GetAsUTF8());
                if (!in_fkCatalog.IsNull()) request.__set_foreignCatalogName(in_fkCatalog.GetAsUTF8());
                if (!in_fkSchema.IsNull()) request.__set_foreignSchemaName(in_fkSchema.GetAsUTF8());
                if (!in_fkTable.IsNull()) request.__set_foreignTableName(in_fkTable.GetAsUTF8());
                CatalogApplyOptions(request, options.m_isAsync, options.m_isDirect, options.m_maxRows);
                return RunKeysRequest(request, &thrift::TCLIServiceIf::GetCrossReference, "GetCrossReference",
                                      options.m_isAsync, in_columns);
            },
            u"TolvaClientUnknownError", {"GetForeignKeys"});
    }

    // Function names and procedures -----------------------------------------------------------

    const std::vector<std::string>& TolvaTCLIServiceClient::GetFunctions()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        // The names are read from the server once and answered from memory afterwards. The flag,
        // not the size of the list, says that they were read, so an empty answer is remembered
        // too. The returned reference is to the member itself.
        if (m_isFunctionNamesFilled)
        {
            return m_functionNames;
        }
        CatalogMapFailures(
            [&]() {
                // This inner try decides how a lost transport is reported. Without it the
                // exception would reach CatalogMapFailures, which would turn it into a connection
                // failure instead of a server error.
                try
                {
                    std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context = RunCatalogStatement("SHOW FUNCTIONS");
                    TolvaTCLIServiceUtils::ThrowOnNotSuccess(context->m_executeResponse.status, "GetFunctions", m_logger,
                                                             &m_settings);
                    const thrift::TOperationHandle& handle = context->m_executeResponse.operationHandle;
                    std::vector<std::string> names = FetchEntireStringColumns(
                        handle, context->m_directResults, {0}, m_settings.m_rowsFetchedPerBlock, "SHOW FUNCTIONS",
                        CatalogStatementColumns(*context))[0];
                    // Closes the operation before the names are stored. If the close throws, the
                    // flag stays clear and the next call asks the server again.
                    CloseCatalogOperation(handle, context->m_directResults, nullptr != context->m_directResults);
                    std::sort(names.begin(), names.end());
                    m_functionNames = std::move(names);
                    // Set after the names are in place. A failure anywhere above leaves it clear,
                    // so a half-done call is not taken for a filled list.
                    m_isFunctionNamesFilled = true;
                }
                catch (const apache::thrift::transport::TTransportException& e)
                {
                    // A lost transport that the statement let through is a server error here.
                    CatalogThrow(Support::DIAG_GENERAL_ERROR, 100, u"TolvaHiveError", {e.what()});
                }
            },
            u"TolvaGetFunctionNamesError", {});
        return m_functionNames;
    }

    // Copies a row cell by cell without interpreting it, and keeps NULL apart from empty text
    // through the optional. AddProcedureRow, in contrast, sorts a row into procedures and
    // parameters.
    void TolvaTCLIServiceClient::AddProcedureMetadataRow(const TolvaRowSetBuffer& in_buffer,
                                                         std::int64_t in_row,
                                                         TolvaProcedureMetadataRows& io_rows)
    {
        const thrift::TRowSet& rows = in_buffer.m_fetchResultsResp.results;
        const bool isColumnar = IsColumnBasedRows();
        // A row-based page gives the width of this very row, and 0 if the row is not there; a
        // columnar page gives its number of columns. A width of 0 still adds a row, one without
        // cells.
        const std::size_t width = isColumnar ? rows.columns.size()
                                             : ((static_cast<std::size_t>(in_row) < rows.rows.size())
                                                    ? rows.rows[static_cast<std::size_t>(in_row)].colVals.size()
                                                    : 0);
        std::vector<std::optional<std::string>> row;
        row.reserve(width);
        for (std::size_t column = 0; column < width; ++column)
        {
            row.push_back(TolvaTCLIServiceClient::ReadCellText(rows, isColumnar, column, in_row));
        }
        io_rows.push_back(std::move(row));
    }

    // Files one result row under catalog, schema and procedure name. With parameters, a procedure
    // arrives as several rows, one for each parameter: three rows of the same procedure make one
    // entry with three parameters and one place in m_order.
    void TolvaTCLIServiceClient::AddProcedureRow(const thrift::TRowSet& in_rows,
                                                 bool in_isColumnar,
                                                 bool in_withParameters,
                                                 std::int64_t in_row,
                                                 TolvaProcedureCatalog& io_catalog)
    {
        // The procedures query has four columns, the procedure-columns query sixteen; a row
        // narrower than its query is refused before any of it is read.
        const std::size_t needed = in_withParameters ? 16 : 4;
        CatalogCheckRowWidth(in_rows, in_isColumnar, in_row, needed, "GetProcedures");
        const auto text = [&](std::size_t in_column) { return CatalogText(in_rows, in_isColumnar, in_column, in_row); };
        const auto number = [&](std::size_t in_column) { return CatalogNumber(in_rows, in_isColumnar, in_column, in_row); };
        // Turns both NULL and empty text into "no value", so remarks, defaults and comments that
        // are blank count as missing.
        const auto optionalText = [&](std::size_t in_column) -> std::optional<kelvo_wstring> {
            const std::string value = text(in_column);
            if (value.empty())
            {
                return std::nullopt;
            }
            return kelvo_wstring::CreateFromUTF8(value);
        };

        const std::string catalog = text(0);
        const std::string schema = text(1);
        const std::string name = text(2);
        // Indexing creates the catalog and schema levels when they are new. The width check above
        // has to come first, so that a refused row leaves no empty levels behind.
        auto& procedures = io_catalog.m_procedures[catalog][schema];
        auto found = procedures.find(name);
        if (found == procedures.end())
        {
            TolvaProcedureEntry entry;
            entry.m_name = name;
            // Column 3 means different things in the two queries: the remarks in the four-column
            // one, a parameter's name in the sixteen-column one. It may be read as remarks only in
            // the first case.
            if (!in_withParameters)
            {
                entry.m_remarks = optionalText(3);
            }
            found = procedures.emplace(name, std::move(entry)).first;
            // Recorded once, when the procedure is first met, so m_order keeps the order in which
            // the server listed the procedures whatever order the maps have.
            io_catalog.m_order.push_back({kelvo_wstring::CreateFromUTF8(catalog), kelvo_wstring::CreateFromUTF8(schema),
                                          kelvo_wstring::CreateFromUTF8(name)});
        }
        // Without parameters a further row of the same name changes nothing: the entry and its
        // remarks stay those of the first row.
        if (!in_withParameters)
        {
            return;
        }
        TolvaProcedureParameter parameter;
        parameter.m_name = text(3);
        parameter.m_mode = text(4);
        parameter.m_isResult = text(5);
        parameter.m_dataType = text(6);
        parameter.m_fullDataType = text(7);
        // A number that is NULL or unreadable arrives as 0 from CatalogNumber, so 0 here can mean
        // either "zero" or "not given".
        parameter.m_numericPrecision = static_cast<std::int32_t>(number(8));
        parameter.m_numericPrecisionRadix = static_cast<std::int32_t>(number(9));
        parameter.m_numericScale = static_cast<std::int32_t>(number(10));
        parameter.m_characterMaximumLength = number(11);
        parameter.m_characterOctetLength = number(12);
        parameter.m_ordinalPosition = static_cast<std::int32_t>(number(13));
        parameter.m_default = optionalText(14);
        parameter.m_comment = optionalText(15);
        found->second.m_parameters.push_back(std::move(parameter));
    }

    // Reads procedures, or their parameters, from information_schema as raw rows. "There are none"
    // and "cannot be asked" both end normally with no rows added; other failures are thrown.
    void TolvaTCLIServiceClient::GetProcedures(const kelvo_wstring& in_catalog,
                                               const kelvo_wstring& in_schemaPattern,
                                               const kelvo_wstring& in_procedurePattern,
                                               const kelvo_wstring& in_columnPattern,
                                               bool in_isProcedureColumns,
                                               TolvaProcedureMetadataRows& io_rows)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        if (!m_settings.m_isServerProtocolV1OrLaterForProcedures || m_settings.m_isGetProceduresWithShowFunctionsQuery)
        {
            return;
        }
        // The queries are built for a given catalog, so without a name there is none to ask and
        // the answer is an empty list.
        if (in_catalog.IsNull() || (0 == in_catalog.GetLength()))
        {
            return;
        }
        try
        {
            // Three layers of handling work together. The innermost turns a lost transport into a
            // server error, CatalogMapFailures maps what else escapes, and the outermost looks at
            // the finished ErrorException. The last must stay outside, since it recognises the
            // message key.
            CatalogMapFailures(
                [&]() {
                    try
                    {
                        const std::string query =
                            in_isProcedureColumns
                                ? TolvaUtils::BuildProcedureColumnsQuery(in_catalog, in_schemaPattern, in_procedurePattern,
                                                                         in_columnPattern)
                                : TolvaUtils::BuildProceduresQuery(in_catalog, in_schemaPattern, in_procedurePattern);
                        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context = RunCatalogStatement(query);
                        TolvaTCLIServiceUtils::ThrowOnNotSuccess(context->m_executeResponse.status, "GetProcedures", m_logger,
                                                                 &m_settings);
                        const thrift::TOperationHandle& handle = context->m_executeResponse.operationHandle;
                        // The minimum width follows the query that was built: 16 columns for
                        // parameters, 4 for procedures. It is passed in so that narrow pages are
                        // refused before AddProcedureMetadataRow sees them.
                        ForEachResultPage(handle, CATALOG_ROWS_PER_FETCH, &CatalogStatementColumns(*context), nullptr,
                                          context->m_directResults,
                                          in_isProcedureColumns ? 16 : 4, "GetProcedures",
                                          [&](const TolvaRowSetBuffer& in_buffer) {
                                              // A fetched buffer may expose only a part of its
                                              // rows. Going from the first row to the end row of
                                              // that part keeps rows from being skipped or copied
                                              // twice.
                                              for (std::size_t row = in_buffer.GetSubPageFirstRow();
                                                   row < in_buffer.GetSubPageEndRow(); ++row)
                                              {
                                                  AddProcedureMetadataRow(in_buffer, row, io_rows);
                                              }
                                          });
                        CloseCatalogOperation(handle, context->m_directResults, nullptr != context->m_directResults);
                    }
                    catch (const apache::thrift::transport::TTransportException& e)
                    {
                        CatalogThrow(Support::DIAG_GENERAL_ERROR, 100, u"TolvaHiveError", {e.what()});
                    }
                },
                u"TolvaGetProceduresError", {});
        }
        catch (const Support::ErrorException& e)
        {
            // A catalog without information_schema answers with a syntax or semantic error:
            // it has no procedures.
            if (!Support::EqualsNoCase(e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8(),
                                       "TolvaHQLSyntaxOrSemanticError"))
            {
                throw;
            }
            KELVO_LOG_DEBUG(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS, "%s",
                            "The catalog lists no procedures: its information_schema query was refused");
        }
    }

    // Tables ----------------------------------------------------------------------------------

    namespace
    {
        /// Copies one page of a GetTables result into the cache.
        void CatalogCacheTableRows(const TolvaSettings& in_settings,
                                   const std::string& in_catalog,
                                   const TolvaRowSetBuffer& in_buffer,
                                   bool in_isColumnar,
                                   const std::vector<thrift::TColumnDesc>& in_columns,
                                   bool in_isRowBased,
                                   TolvaCatalogMetadataCache& io_cache)
        {
            const thrift::TRowSet& rows = in_buffer.m_fetchResultsResp.results;
            const std::int64_t count = static_cast<std::int64_t>(in_buffer.GetSubPageEndRow());
            // The remarks column is optional and is recognised by its exact name at position 4. It
            // raises the needed width from 4 to 5; without it, catalog, schema, table and type are
            // enough.
            const bool hasRemarks = (in_columns.size() > 4) && ("REMARKS" == in_columns[4].columnName);
            CatalogCheckWidth(rows, in_isColumnar, count, hasRemarks ? 5 : 4, "GetTables");
            std::string lastCatalog;
            std::string lastSchema;
            // Remembers the table list of the previous row, so that a run of rows from one schema
            // needs a single lookup. It points at an object owned by a unique_ptr, which does not
            // move when the maps grow.
            TolvaTablesMetadataCache* tables = nullptr;
            for (std::int64_t row = static_cast<std::int64_t>(in_buffer.GetSubPageFirstRow()); row < count; ++row)
            {
                // A server without catalogs gives nothing useful in column 0, so the caller's
                // catalog becomes the cache key.
                const std::string catalog =
                    in_settings.m_isServerSupportsCatalogs ? CatalogText(rows, in_isColumnar, 0, row) : in_catalog;
                std::string schema = CatalogText(rows, in_isColumnar, 1, row);
                if (schema.empty())
                {
                    schema = CATALOG_TEMP_SCHEMA;
                }
                // The null test covers the first row. Without it, a first row with an empty
                // catalog would depend on the schema comparison alone before any list had been
                // looked up. Rows of a.s1, a.s1 and a.s2 cause two lookups.
                if ((nullptr == tables) || (catalog != lastCatalog) || (schema != lastSchema))
                {
                    std::unique_ptr<TolvaSchemasMetadataCache>& schemas = io_cache.m_catalogs[catalog];
                    if (!schemas)
                    {
                        schemas = std::make_unique<TolvaSchemasMetadataCache>();
                    }
                    std::unique_ptr<TolvaTablesMetadataCache>& found = schemas->m_schemas[schema];
                    if (!found)
                    {
                        found = std::make_unique<TolvaTablesMetadataCache>();
                        // Set when this function creates the list. A list that was in the cache
                        // already is added to and keeps its own mark.
                        found->m_isTablesLoaded = true;
                    }
                    tables = found.get();
                    lastCatalog = catalog;
                    lastSchema = schema;
                }
                kelvo_wstring remarks;
                if (hasRemarks)
                {
                    // Reads the optional directly, so a NULL remark leaves the default-constructed
                    // string while an empty one is converted and stored.
                    const std::optional<std::string> cell = TolvaTCLIServiceClient::ReadCellText(rows, in_isColumnar, 4, row);
                    if (cell)
                    {
                        remarks = kelvo_wstring::CreateFromUTF8(*cell);
                    }
                }
                std::string type = CatalogText(rows, in_isColumnar, 3, row);
                // On older protocols an empty type is kept as it came. CatalogTableType applies
                // the same rule on the list path, so change both together.
                if (type.empty() && in_settings.m_isServerProtocolV2OrLater)
                {
                    type = "TABLE";
                }
                tables->m_tables.emplace(CatalogText(rows, in_isColumnar, 2, row), std::move(remarks), std::move(type));
                if (in_isRowBased)
                {
                    io_cache.m_catalogNames.insert(catalog);
                }
            }
            if (in_isRowBased)
            {
                io_cache.m_isAllCatalogsLoaded = true;
            }
        }

        /// The type a table listing reports: an empty type is a table from protocol 0xA502 on.
        std::string CatalogTableType(const TolvaSettings& in_settings, const std::string& in_type)
        {
            return (in_type.empty() && in_settings.m_isServerProtocolV2OrLater) ? std::string("TABLE") : in_type;
        }

        // Appends names that came without remarks or a type of their own, giving all of them the
        // same type. The SHOW statements tell tables from views by the statement, not by a column.
        void CatalogAppendNames(std::vector<TolvaTableMetadata>& io_list, const std::vector<std::string>& in_names, const char* in_type)
        {
            for (const std::string& name : in_names)
            {
                io_list.emplace_back(name, kelvo_wstring(), in_type);
            }
        }

        /// The sorted names of the first list that the second does not hold.
        std::vector<std::string> CatalogWithout(std::vector<std::string> in_names, const std::vector<std::string>& in_removed)
        {
            // Only the first list is sorted here. The second must come sorted already, because
            // binary_search gives wrong answers on an unsorted one. From t2, v1, t1 without v1 the
            // result is t1, t2.
            std::sort(in_names.begin(), in_names.end());
            std::vector<std::string> kept;
            for (std::string& name : in_names)
            {
                if (!std::binary_search(in_removed.begin(), in_removed.end(), name))
                {
                    kept.push_back(std::move(name));
                }
            }
            return kept;
        }
    }

    // For pages laid out by column. Catalog names are not recorded here; GetTables does that once
    // the last page has been read.
    void TolvaTCLIServiceClient::CacheColumnarTablesMetadata(const std::string& in_catalog,
                                                             const TolvaRowSetBuffer& in_buffer,
                                                             const std::vector<thrift::TColumnDesc>& in_columns,
                                                             TolvaCatalogMetadataCache& io_cache)
    {
        CatalogCacheTableRows(m_settings, in_catalog, in_buffer, true, in_columns, false, io_cache);
    }

    // For pages laid out by row. In this layout the catalog names are noted along with the rows.
    void TolvaTCLIServiceClient::CacheRowBasedTablesMetadata(const std::string& in_catalog,
                                                             const TolvaRowSetBuffer& in_buffer,
                                                             const std::vector<thrift::TColumnDesc>& in_columns,
                                                             TolvaCatalogMetadataCache& io_cache)
    {
        CatalogCacheTableRows(m_settings, in_catalog, in_buffer, false, in_columns, true, io_cache);
    }

    bool TolvaTCLIServiceClient::GetTables(const kelvo_wstring& in_catalog,
                                           const kelvo_wstring& in_schemaPattern,
                                           const kelvo_wstring& in_tablePattern,
                                           TolvaCatalogMetadataCache& io_cache)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        // False tells the caller that nothing was asked and the cache is unchanged, because the
        // settings want tables listed by query. True means that the cache was filled.
        if (m_settings.m_isGetTablesWithQuery)
        {
            return false;
        }
        return CatalogMapFailures(
            [&]() {
                const CatalogRequestOptions options = MakeCatalogRequestOptions(IsCatalogAsyncMetadata(),
                    "TGetTablesReq");
                thrift::TGetTablesReq request;
                CatalogApplyOptions(request, options.m_isAsync, options.m_isDirect, options.m_maxRows);
                const std::string catalog = CatalogUtf8(in_catalog);
                if (m_settings.m_isServerSupportsCatalogs)
                {
                    ThrowIfSyntheticCatalogUsedWithApiCall(catalog, "GetTables");
                    // A null catalog leaves the field out and so does not restrict the request.
                    // The name goes out unescaped here, in contrast to PrepareListingRequest,
                    // which makes it match itself alone.
                    if (!in_catalog.IsNull())
                    {
                        request.__set_catalogName(catalog);
                    }
                }
                const std::string schema = CatalogUtf8(in_schemaPattern);
                // Null becomes the pattern that matches all schemas, and the temporary schema
                // becomes "default". Other text is passed on as the pattern it is, so its _ and %
                // keep their wildcard meaning.
                request.__set_schemaName(in_schemaPattern.IsNull() ? std::string("%")
                                                                   : (CatalogIsTempSchema(schema) ? std::string("default") : schema));
                request.__set_tableName(in_tablePattern.IsNull() ? std::string("%") : in_tablePattern.GetAsUTF8());
                TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetTablesResp> context(
                    &m_backendCxn, m_settings, "", CatalogCancelFlag(), m_logger);
                ArmCatalogContext(context);
                thrift::TGetTablesResp& response = context.m_response;
                // Reconnecting and a new session are handled inside this call, since GetTables
                // does not go through RunCatalogListing. The cache is first touched after it has
                // succeeded.
                SendCatalogRequest(context, request, response, &TolvaTCLIServiceIf::GetTables, "GetTables", true);
                if (options.m_isAsync && IsSuccessStatus(response.status))
                {
                    WaitForCatalogOperation(context, "GetTables");
                }
                TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "GetTables(\"%\")", m_logger, &m_settings);
                thrift::TSparkDirectResults* const direct = response.__isset.directResults ? &response.directResults : nullptr;
                const std::vector<thrift::TColumnDesc> columns =
                    CatalogResultColumns(response.operationHandle, CACHED_TABLES, direct);
                // The fetch size is at least 1, even if the setting is 0 or negative. The minimum
                // width is given as 0 because the real one depends on the remarks column;
                // CatalogCacheTableRows checks it for each page.
                ForEachResultPage(response.operationHandle, std::max(m_settings.m_rowsFetchedPerBlock, 1), &columns, nullptr,
                                  direct, 0, "GetTables", [&](const TolvaRowSetBuffer& in_buffer) {
                                      KELVO_LOG_TRACE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS, "%s",
                                                      "CacheTablesMetadata");
                                      if (IsColumnBasedRows())
                                      {
                                          CacheColumnarTablesMetadata(catalog, in_buffer, columns, io_cache);
                                      }
                                      else
                                      {
                                          CacheRowBasedTablesMetadata(catalog, in_buffer, columns, io_cache);
                                      }
                                  });
                {
                    // Runs after the last page, because a schema may turn up in any of them. It
                    // derives the schema names from the table lists and so treats columnar and
                    // row-based results alike.
                    for (auto& [name, schemas] : io_cache.m_catalogs)
                    {
                        for (const auto& entry : schemas->m_schemas)
                        {
                            schemas->m_schemaNames.insert(entry.first);
                        }
                        schemas->m_isSchemasLoaded = true;
                        io_cache.m_catalogNames.insert(name);
                    }
                    io_cache.m_isAllCatalogsLoaded = true;
                }
                CloseCatalogOperation(response.operationHandle, direct, nullptr != direct);
                return true;
            },
            u"TolvaGetTableNamesError", {"%"});
    }

    void TolvaTCLIServiceClient::GetTableNames(std::vector<TolvaTableMetadata>& out_tables,
                                               std::vector<TolvaTableMetadata>& out_tempTables,
                                               std::vector<TolvaTableMetadata>& out_globalTempTables,
                                               const std::string& in_catalog,
                                               const std::string& in_currentCatalog,
                                               const std::string& in_schema)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        // Collected apart and handed over on success, so that a run repeated after a reconnect
        // or on a new session lists nothing twice.
        std::vector<TolvaTableMetadata> tables;
        std::vector<TolvaTableMetadata> tempTables;
        std::vector<TolvaTableMetadata> globalTempTables;
        // The attempt is handed to RunCatalogListing, which may run it again after a failure. It
        // therefore starts by emptying the three lists, as an earlier run may have filled them in
        // part.
        RunCatalogListing(
            [&](thrift::TStatus& out_status) {
                tables.clear();
                tempTables.clear();
                globalTempTables.clear();
                out_status = thrift::TStatus();
                GetTablesInternal(tables, tempTables, globalTempTables, in_catalog, in_currentCatalog, in_schema, out_status);
            },
            "GetTables", u"TolvaGetTableNamesError", {in_schema});
        // Appended, not assigned: what the caller's lists held before stays in front. This point
        // is reached only if an attempt succeeded, as RunCatalogListing throws otherwise.
        std::move(tables.begin(), tables.end(), std::back_inserter(out_tables));
        std::move(tempTables.begin(), tempTables.end(), std::back_inserter(out_tempTables));
        std::move(globalTempTables.begin(), globalTempTables.end(), std::back_inserter(out_globalTempTables));
    }

    void TolvaTCLIServiceClient::GetTablesInternal(std::vector<TolvaTableMetadata>& out_tables,
                                                   std::vector<TolvaTableMetadata>& out_tempTables,
                                                   std::vector<TolvaTableMetadata>& out_globalTempTables,
                                                   const std::string& in_catalog,
                                                   const std::string& in_currentCatalog,
                                                   const std::string& in_schema,
                                                   thrift::TStatus& out_status)
    {
        out_status.__set_statusCode(thrift::TStatusCode::SUCCESS_STATUS);
        // The temporary schema goes to the query even when the API is preferred, because SHOW
        // TABLES says for each name whether it is temporary. Only the query path needs the current
        // catalog.
        if (!m_settings.m_isGetTablesWithQuery && !CatalogIsTempSchema(in_schema))
        {
            GetTalbeNamesWithGetTablesAPICall(out_tables, out_tempTables, out_globalTempTables, in_catalog, in_schema, out_status);
        }
        else
        {
            GetTableNamesWithQuery(out_tables, out_tempTables, out_globalTempTables, in_catalog, in_currentCatalog, in_schema,
                                   out_status);
        }
    }

    // One attempt at listing a schema with the GetTables call. As in ListFirstColumn, a failed
    // status is returned and a transport failure is thrown, so that RunCatalogListing can recover
    // and start again.
    void TolvaTCLIServiceClient::GetTalbeNamesWithGetTablesAPICall(std::vector<TolvaTableMetadata>& out_tables,
                                                                   std::vector<TolvaTableMetadata>& out_tempTables,
                                                                   std::vector<TolvaTableMetadata>& out_globalTempTables,
                                                                   const std::string& in_catalog,
                                                                   const std::string& in_schema,
                                                                   thrift::TStatus& out_status)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        thrift::TGetTablesReq request;
        const CatalogRequestOptions options = PrepareListingRequest(request, "TGetTablesReq", in_catalog, "GetTables");
        // Escaped so that the schema matches itself alone: sales_eu must not bring in the tables
        // of salesXeu. No table name is set, so the request does not narrow the tables.
        request.__set_schemaName(CatalogLikeLiteral(CatalogIsTempSchema(in_schema) ? std::string("default") : in_schema));
        TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetTablesResp> context(&m_backendCxn, m_settings, "",
                                                                                    CatalogCancelFlag(), m_logger);
        ArmCatalogContext(context);
        thrift::TGetTablesResp& response = context.m_response;
        request.__set_sessionHandle(SessionWithin(context, u"TolvaCatalogCallTimeout"));
        SendWithinStatementBounds(context, u"TolvaCatalogCallTimeout",
                                  [&](TolvaTCLIServiceIf& io_cxn) { io_cxn.GetTables(response, request); });
        out_status = response.status;
        if (!IsSuccessStatus(response.status))
        {
            return;
        }
        if (options.m_isAsync)
        {
            WaitForCatalogOperation(context, "GetTablesWithGetTablesAPICall");
        }
        thrift::TSparkDirectResults* const direct = response.__isset.directResults ? &response.directResults : nullptr;
        // Described by the cache of GetTables results, whose columns these share; SHOW
        // TABLES results, whose columns differ, keep a cache of their own.
        const std::vector<thrift::TColumnDesc> columns = CatalogResultColumns(response.operationHandle, CACHED_TABLES, direct);
        // Reads columns 1, 2 and 3, so values[0] is the schema, values[1] the table and values[2]
        // the type. The indexes in the loop below are positions in this request, not in the
        // result.
        const std::vector<std::vector<std::string>> values = FetchEntireStringColumns(
            response.operationHandle, direct, {1, 2, 3}, m_settings.m_rowsFetchedPerBlock, "GetTables", columns);
        for (std::size_t row = 0; row < values[0].size(); ++row)
        {
            const std::string& schema = values[0][row];
            // The schema of the row picks the list: empty means a local temporary table, the
            // global temporary schema in any case means a global one, anything else an ordinary
            // table. A row with an empty schema, name tmp1 and type VIEW ends in the second list
            // as a VIEW.
            std::vector<TolvaTableMetadata>& list =
                schema.empty() ? out_tempTables
                               : (Support::EqualsNoCase(schema, m_settings.m_globalTempViewSchemaName) ? out_globalTempTables
                                                                                                     : out_tables);
            list.emplace_back(values[1][row], kelvo_wstring(), CatalogTableType(m_settings, values[2][row]));
        }
        CloseCatalogOperation(response.operationHandle, direct, nullptr != direct);
    }

    void TolvaTCLIServiceClient::GetTableNamesWithQuery(std::vector<TolvaTableMetadata>& out_tables,
                                                        std::vector<TolvaTableMetadata>& out_tempTables,
                                                        std::vector<TolvaTableMetadata>& out_globalTempTables,
                                                        const std::string& in_catalog,
                                                        const std::string& in_currentCatalog,
                                                        const std::string& in_schema,
                                                        thrift::TStatus& out_status)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        // The statements below name a schema but no catalog, so these checks must pass before
        // either of them is sent.
        if (m_settings.m_isServerSupportsCatalogs)
        {
            ThrowIfMetadataExpectedFromSyntheticCatalogForMetadataQuery(in_catalog, "SHOW TABLES");
            ThrowIfNotCurrentCatalogForMetadataQuery(in_catalog, in_currentCatalog);
        }
        kelvo_string quoted;
        // Quoted because the schema becomes part of a statement's text here and not a request
        // field. Escaping for LIKE, as the API path does it, would be wrong in this place.
        TolvaUtils::QuoteIdentifier(CatalogIsTempSchema(in_schema) ? std::string("default") : in_schema, quoted);

        // Both statements are read into these lists first and the results are put together at the
        // end. A failure of the second statement therefore leaves the output lists untouched.
        std::vector<std::string> tables;
        std::vector<std::string> tempTables;
        std::vector<std::string> views;
        std::vector<std::string> tempViews;
        std::vector<std::string> globalTempViews;
        // Reads a SHOW TABLES or SHOW VIEWS result by its own column names.
        const auto readShow = [&](const char* in_statement, bool in_isViews) {
            // Runs one statement and sorts its rows into the lists above. It returns false, with
            // the status in out_status, if the statement failed, so that RunCatalogListing can
            // still react to an invalid session.
            std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context = RunCatalogStatement(in_statement + (" " + quoted));
            out_status = context->m_executeResponse.status;
            if (!IsSuccessStatus(out_status))
            {
                return false;
            }
            const thrift::TOperationHandle& handle = context->m_executeResponse.operationHandle;
            const std::vector<thrift::TColumnDesc>& columns = CatalogStatementColumns(*context);
            // The name column is called differently by different servers and statements, so known
            // names are tried in order. The position from the settings is used only when none of
            // them is found.
            const std::size_t nameIndex =
                CatalogColumnIndex(columns, {"tableName", "viewName", "tab_name"}, m_settings.m_showTablesTableNameColIdx);
            const std::size_t tempIndex =
                CatalogColumnIndex(columns, {"isTemporary"}, m_settings.m_showTablesIsTempTableColIdx);
            // The namespace column may be missing, and SIZE_MAX marks that. It must be filtered
            // out as done below, as it is not a position that could be fetched.
            const std::size_t namespaceIndex = CatalogColumnIndex(columns, {"namespace", "database"}, SIZE_MAX);
            std::vector<std::size_t> wanted{nameIndex, tempIndex};
            if (SIZE_MAX != namespaceIndex)
            {
                wanted.push_back(namespaceIndex);
            }
            const std::vector<std::vector<std::string>> values = FetchEntireStringColumns(
                handle, context->m_directResults, wanted, CATALOG_LIST_ROWS_PER_FETCH, in_statement, columns);
            for (std::size_t row = 0; row < values[0].size(); ++row)
            {
                // Compared without regard to case; text other than "true", including an empty
                // cell, counts as not temporary.
                const bool isTemporary = Support::EqualsNoCase(values[1][row], "true");
                // Needs the third list, which exists only if a namespace column was found. Without
                // it a global temporary view cannot be told apart and is filed as a local
                // temporary one.
                const bool isGlobal = isTemporary && (values.size() > 2) &&
                                      Support::EqualsNoCase(values[2][row], m_settings.m_globalTempViewSchemaName);
                if (!in_isViews)
                {
                    // A global temporary view is one of SHOW VIEWS' global list, never a
                    // temporary table.
                    if (!isGlobal)
                    {
                        (isTemporary ? tempTables : tables).push_back(values[0][row]);
                    }
                }
                else
                {
                    (isGlobal ? globalTempViews : (isTemporary ? tempViews : views)).push_back(values[0][row]);
                }
            }
            CloseCatalogOperation(handle, context->m_directResults, nullptr != context->m_directResults);
            return true;
        };
        if (!readShow("SHOW TABLES IN", false))
        {
            return;
        }
        // Older protocols get no SHOW VIEWS. The view lists then stay empty, nothing is subtracted
        // below, and the names from SHOW TABLES are all reported as TABLE.
        if (m_settings.m_isServerProtocolV2OrLater && !readShow("SHOW VIEWS IN", true))
        {
            return;
        }
        // Needed for the binary search in CatalogWithout, which expects the names to remove in
        // sorted order. It also fixes the order in which the views are listed.
        std::sort(views.begin(), views.end());
        std::sort(tempViews.begin(), tempViews.end());
        // SHOW TABLES may list views as well, so names known as views are taken out before the
        // rest is typed TABLE. From b, v, a with the view v come a and b as TABLE, and the next
        // line adds v as VIEW.
        CatalogAppendNames(out_tables, CatalogWithout(std::move(tables), views), "TABLE");
        CatalogAppendNames(out_tables, views, "VIEW");
        CatalogAppendNames(out_tempTables, CatalogWithout(std::move(tempTables), tempViews), "TABLE");
        CatalogAppendNames(out_tempTables, tempViews, "VIEW");
        CatalogAppendNames(out_globalTempTables, globalTempViews, "VIEW");
    }

    // Columns -----------------------------------------------------------------------------------

    bool TolvaTCLIServiceClient::IsGetColumnsWithQuery() const
    {
        return TolvaHiveClientUtils::IsGetColumnsWithQuery(m_settings);
    }

    // Describes the columns that match the given patterns by the API call. It returns false
    // without asking the server when the settings want columns read by query, and the caller then
    // has to get them another way.
    bool TolvaTCLIServiceClient::GetColumns(DSI::DSIResultSetColumns& out_columns,
                                            const kelvo_wstring& in_catalog,
                                            const kelvo_wstring& in_schemaPattern,
                                            const kelvo_wstring& in_tablePattern,
                                            const kelvo_wstring& in_columnPattern,
                                            TolvaColumnRemarksMap* io_remarks)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        if (IsGetColumnsWithQuery())
        {
            return false;
        }
        GetTableSchemaWithGetColumnsAPICall(in_catalog, in_schemaPattern, in_tablePattern, in_columnPattern, out_columns,
                                            io_remarks);
        return true;
    }

    // Describes one table, named exactly, in one of three ways: from fixed definitions, with
    // DESCRIBE, or with the GetColumns call. The three fill the same column set, and failures are
    // reported with the schema and table name.
    void TolvaTCLIServiceClient::GetTableSchema(DSI::DSIResultSetColumns& out_columns,
                                                const kelvo_wstring& in_catalog,
                                                const std::string& in_currentCatalog,
                                                const kelvo_wstring& in_schema,
                                                const kelvo_wstring& in_table,
                                                TolvaColumnRemarksMap* io_remarks)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        const std::string catalog = CatalogUtf8(in_catalog);
        const std::string schema = CatalogUtf8(in_schema);
        const std::string table = CatalogUtf8(in_table);
        CatalogMapFailures(
            [&]() {
                if (Support::EqualsNoCase(catalog, CATALOG_SYNTHETIC) && Support::EqualsNoCase(schema, "spark_system") &&
                    Support::EqualsNoCase(table, "spark_system"))
                {
                    // The system-environment table is the driver's own: described without
                    // asking the server.
                    const std::int16_t type = m_settings.m_useUnicodeSqlCharacterTypes ? SQL_WVARCHAR : SQL_VARCHAR;
                    for (const char* name : {"envkey", "envvalue"})
                    {
                        out_columns.AddColumn(TolvaHiveResultSetUtilities::CreateTypedColumn(catalog, schema, table, name,
                                                                                             m_settings, type, ""));
                    }
                    return;
                }
                // Asked per schema, so the answer can differ between tables of one connection. The
                // statement takes exact names, and the unescaped texts are passed on for that
                // reason.
                if (TolvaHiveClientUtils::IsDescribedByStatement(schema, m_settings))
                {
                    GetTableSchemaWithDescQuery(catalog, in_currentCatalog, schema, table, out_columns, io_remarks);
                    return;
                }
                // With catalogs the name is escaped, and the rows bring their own catalog to label
                // the columns. Without them the text is not sent but used as that label by
                // FetchTableSchemaResult, so it must stay unescaped.
                const kelvo_wstring catalogPattern = m_settings.m_isServerSupportsCatalogs
                                                         ? kelvo_wstring::CreateFromUTF8(CatalogLikeLiteral(catalog))
                                                         : in_catalog;
                // The call reads its arguments as patterns, so schema and table are escaped to
                // match themselves alone; otherwise the columns of a_b and axb would be mixed in
                // one description. The default-constructed column pattern stands for no
                // restriction.
                GetTableSchemaWithGetColumnsAPICall(catalogPattern, kelvo_wstring::CreateFromUTF8(CatalogLikeLiteral(schema)),
                                                    kelvo_wstring::CreateFromUTF8(CatalogLikeLiteral(table)), kelvo_wstring(),
                                                    out_columns, io_remarks);
            },
            u"TolvaGetTableSchemaError", {schema, table});
    }

    // Describes a table by running the DESCRIBE statement and reading its rows as name, type and
    // comment. The type is text, from which CreateSelectColumn makes the column.
    void TolvaTCLIServiceClient::GetTableSchemaWithDescQuery(const std::string& in_catalog,
                                                             const std::string& in_currentCatalog,
                                                             const std::string& in_schema,
                                                             const std::string& in_table,
                                                             DSI::DSIResultSetColumns& out_columns,
                                                             TolvaColumnRemarksMap* io_remarks)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        if (m_settings.m_isServerSupportsCatalogs)
        {
            ThrowIfMetadataExpectedFromSyntheticCatalogForMetadataQuery(in_catalog, "DESCRIBE");
            ThrowIfNotCurrentCatalogForMetadataQuery(in_catalog, in_currentCatalog);
        }
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context = RunCatalogStatement(
            TolvaSQLGenerationServices::BuildDescTableQuery(in_schema, in_table, m_settings), &in_schema, &in_table);
        const thrift::TOperationHandle& handle = context->m_executeResponse.operationHandle;
        const std::vector<std::vector<std::string>> values =
            FetchEntireStringColumns(handle, context->m_directResults, {0, 1, 2}, m_settings.m_rowsFetchedPerBlock, "DESC",
                                     CatalogStatementColumns(*context));
        for (std::size_t row = 0; row < values[0].size(); ++row)
        {
            const std::string& name = values[0][row];
            // For a table partitioned by dt the rows may run: id, dt, an empty name, the partition
            // heading, dt again. Stopping at the first empty name or at the heading gives id and
            // dt once each.
            if (name.empty() || ("# Partition Information" == name))
            {
                // The partition columns repeat below this line.
                break;
            }
            out_columns.AddColumn(TolvaHiveResultSetUtilities::CreateSelectColumn(in_catalog, in_schema, in_table, name,
                                                                                  values[1][row], m_logger, m_settings));
            TolvaSQLGenerationServices::AddColumnRemarks(io_remarks, in_catalog, in_schema, in_table, name,
                                                         kelvo_wstring::CreateFromUTF8(values[2][row]));
        }
        CloseCatalogOperation(handle, context->m_directResults, nullptr != context->m_directResults);
    }

    // Sends the arguments as the patterns they are; a caller that means exact names must escape
    // them first, as GetTableSchema does. Null arguments leave their fields out of the request.
    void TolvaTCLIServiceClient::GetTableSchemaWithGetColumnsAPICall(const kelvo_wstring& in_catalog,
                                                                     const kelvo_wstring& in_schema,
                                                                     const kelvo_wstring& in_table,
                                                                     const kelvo_wstring& in_column,
                                                                     DSI::DSIResultSetColumns& out_columns,
                                                                     TolvaColumnRemarksMap* io_remarks)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CATALOG_LOG_NAMESPACE, CATALOG_LOG_CLASS);
        const CatalogRequestOptions options = MakeCatalogRequestOptions(IsCatalogAsyncMetadata(),
            "TGetColumnsReq");
        thrift::TGetColumnsReq request;
        CatalogApplyOptions(request, options.m_isAsync, options.m_isDirect, options.m_maxRows);
        if (m_settings.m_isServerSupportsCatalogs)
        {
            // Sees the name as the caller passed it, which may be the escaped form. That makes no
            // difference for the synthetic name, as it contains no wildcard characters.
            ThrowIfSyntheticCatalogUsedWithApiCall(CatalogUtf8(in_catalog), "GetColumns");
            if (!in_catalog.IsNull()) request.__set_catalogName(in_catalog.GetAsUTF8());
        }
        if (!in_schema.IsNull()) request.__set_schemaName(in_schema.GetAsUTF8());
        if (!in_table.IsNull()) request.__set_tableName(in_table.GetAsUTF8());
        if (!in_column.IsNull()) request.__set_columnName(in_column.GetAsUTF8());
        TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetColumnsResp> context(&m_backendCxn, m_settings, "",
                                                                                     CatalogCancelFlag(), m_logger);
        ArmCatalogContext(context);
        // Does the reconnect and the new session itself, as no RunCatalogListing stands around
        // this method. No column has been added yet at this point, so a repeated send cannot list
        // anything twice.
        SendCatalogRequest(context, request, context.m_response, &TolvaTCLIServiceIf::GetColumns, "GetColumns", false);
        // Checked before the wait: if the server refused to start the operation, there is none to
        // poll.
        TolvaTCLIServiceUtils::ThrowOnNotSuccess(context.m_response.status, "GetColumns", m_logger, &m_settings);
        if (options.m_isAsync)
        {
            WaitForCatalogOperation(context, "GetTableSchemaWithGetColumnsAPICall");
        }
        // The rows must be read before the close that follows, and the context has to live through
        // both, because the handle and the direct results are parts of its response.
        FetchTableSchemaResult(CatalogUtf8(in_catalog), context, out_columns, io_remarks);
        CloseCatalogOperation(context.m_response.operationHandle, &context.m_response.directResults,
                              context.m_response.__isset.directResults);
    }

    // Turns the rows of a GetColumns result into column descriptions, in the order in which the
    // server sends them, and records their remarks. Several tables may be mixed in one result, so
    // each row supplies its own schema, table and column name.
    void TolvaTCLIServiceClient::FetchTableSchemaResult(
        const std::string& in_catalog,
        TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetColumnsResp>& io_context,
        DSI::DSIResultSetColumns& out_columns,
        TolvaColumnRemarksMap* io_remarks)
    {
        thrift::TGetColumnsResp& response = io_context.m_response;
        thrift::TSparkDirectResults* const direct = response.__isset.directResults ? &response.directResults : nullptr;
        // The buffer reads Arrow pages by these descriptions.
        const std::vector<thrift::TColumnDesc> columns = CatalogResultColumns(response.operationHandle, CACHED_COLUMNS, direct);
        const bool isColumnar = IsColumnBasedRows();
        // The minimum width is 12 because the highest position read below is 11, the remark. If a
        // further column is read, this number has to grow with it.
        ForEachResultPage(response.operationHandle, CATALOG_ROWS_PER_FETCH, &columns, nullptr, direct, 12, "GetColumns",
                          [&](const TolvaRowSetBuffer& in_buffer) {
            const thrift::TRowSet& rows = in_buffer.m_fetchResultsResp.results;
            for (std::int64_t row = static_cast<std::int64_t>(in_buffer.GetSubPageFirstRow());
                 row < static_cast<std::int64_t>(in_buffer.GetSubPageEndRow()); ++row)
            {
                // The server's own catalog is used where it has catalogs; otherwise the caller's
                // name labels the column. An empty schema is replaced below, as in the tables
                // cache, so that both use the same key for temporary tables.
                const std::string catalog =
                    m_settings.m_isServerSupportsCatalogs ? CatalogText(rows, isColumnar, 0, row) : in_catalog;
                std::string schema = CatalogText(rows, isColumnar, 1, row);
                if (schema.empty())
                {
                    schema = CATALOG_TEMP_SCHEMA;
                }
                const std::string table = CatalogText(rows, isColumnar, 2, row);
                const std::string name = CatalogText(rows, isColumnar, 3, row);
                const std::string typeName = CatalogText(rows, isColumnar, 5, row);
                // The meaning of these two depends on the type: the length for VARCHAR and CHAR,
                // precision and scale for DECIMAL. A NULL or unreadable cell gives 0.
                const std::int64_t size = CatalogNumber(rows, isColumnar, 6, row);
                const std::int64_t digits = CatalogNumber(rows, isColumnar, 8, row);
                // Read as an optional, so that a column without a remark is recorded with a
                // default-constructed string and not with converted empty text.
                const std::optional<std::string> remark = TolvaTCLIServiceClient::ReadCellText(rows, isColumnar, 11, row);
                TolvaSQLGenerationServices::AddColumnRemarks(io_remarks, catalog, schema, table, name,
                                                             remark ? kelvo_wstring::CreateFromUTF8(*remark) : kelvo_wstring());
                // A measure carries the suffix after its full type, so the decimal test has to be
                // looser for it. "DECIMAL(10,2) measure" counts by its beginning, while an
                // ordinary type must be exactly "DECIMAL".
                const bool isMeasure = typeName.ends_with(" measure");
                const bool isDecimal = isMeasure ? typeName.starts_with("DECIMAL") : ("DECIMAL" == typeName);
                std::unique_ptr<DSI::DSIResultSetColumn> column;
                // The types whose size comes from the result's own columns are built here by name.
                // The comparison is exact, so a type text with a length in it, such as
                // VARCHAR(20), goes to the general case at the end.
                if ("VARCHAR" == typeName)
                {
                    column = TolvaHiveResultSetUtilities::CreateVarcharColumn(catalog, schema, table, name, m_settings, size);
                }
                else if ("CHAR" == typeName)
                {
                    column = TolvaHiveResultSetUtilities::CreateCharColumn(catalog, schema, table, name, m_settings, size);
                }
                else if (isDecimal && (m_settings.m_hiveVersionLevel >= 4))
                {
                    column = TolvaHiveResultSetUtilities::CreateDecimalColumn(
                        catalog, schema, table, name, m_settings, static_cast<std::int16_t>(size),
                        static_cast<std::int16_t>(digits), isMeasure ? typeName : std::string());
                }
                else if (("VOID" == typeName) && m_settings.m_isServerProtocolV1OrLater)
                {
                    column = TolvaHiveResultSetUtilities::CreateVoidColumn(catalog, schema, table, name, m_settings);
                }
                else
                {
                    // The general case works from the type's text alone, so size and digits are
                    // not used. A measure that is not a decimal, such as "BIGINT measure", ends
                    // here with its suffix still on.
                    column = TolvaHiveResultSetUtilities::CreateSelectColumn(catalog, schema, table, name, typeName, m_logger,
                                                                             m_settings);
                }
                out_columns.AddColumn(std::move(column));
            }
        });
    }
}
