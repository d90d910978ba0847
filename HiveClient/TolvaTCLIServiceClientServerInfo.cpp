// The service client's questions about the server: its name, version and property values.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <optional>

#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::Tolva
{
    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        // Asks the server about itself in two ways: by the GetInfo call, or by running a small
        // statement and reading its first cell. GetServerVersion picks the statement for a Livy
        // server and GetInfo otherwise. GetInfo sends through SendWithinConnectSetUp, which works
        // out the time left and hands it to SendWithinReplyBound to enforce. Failures differ by
        // path: GetInfo answers many of them with an empty string, while the version query answers
        // with a fixed version.
        constexpr const char* SERVER_INFO_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SERVER_INFO_LOG_CLASS = "QOTCLIServiceClient";
        /// The version assumed when the server will not tell it.
        constexpr const char* SERVER_INFO_FALLBACK_VERSION = "2.4.4";
    }

    // An empty string stands for a transport failure, a refused status or a reply without a string
    // value, and the caller cannot tell these apart. An expired connect time-out is an
    // ErrorException, which the catch below does not take, so it still reaches the caller.
    std::string TolvaTCLIServiceClient::GetInfo(thrift::TGetInfoType::type in_infoType)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SERVER_INFO_LOG_NAMESPACE, SERVER_INFO_LOG_CLASS);
        TolvaTCLIServiceIf* const cxn = GetBackendCxn();
        thrift::TGetInfoReq request;
        // The session is looked up for the very connection that carries the request, so both must
        // come from the same cxn.
        request.__set_sessionHandle(m_sessionManager.GetSession(cxn));
        request.__set_infoType(in_infoType);
        thrift::TGetInfoResp response;
        try
        {
            SendWithinConnectSetUp(*cxn, [&] { SendServerRequest("GetInfo", [&] { cxn->GetInfo(response, request); }); });
        }
        catch (const apache::thrift::transport::TTransportException&)
        {
            // The caller records an unknown name or version and goes on.
            return std::string();
        }
        if ((thrift::TStatusCode::SUCCESS_STATUS != response.status.statusCode) &&
            (thrift::TStatusCode::SUCCESS_WITH_INFO_STATUS != response.status.statusCode))
        {
            return std::string();
        }
        return response.infoValue.__isset.stringValue ? response.infoValue.stringValue : std::string();
    }

    void TolvaTCLIServiceClient::SendWithinConnectSetUp(TolvaTCLIServiceIf& io_cxn, const std::function<void()>& in_send)
    {
        // Bounded only in a connect's set-up, by what the connect time-out leaves.
        SendWithinReplyBound(io_cxn, TolvaHiveClientUtils::GetCallTimeLeftMs(nullptr, m_settings, m_logger),
                             [] {
                                 return Support::ErrorException(Support::DIAG_CONN_TIMEOUT_EXPIRED, 100,
                                                                Support::kelvo_wstring(u"TolvaConnTimeoutError"));
                             },
                             in_send);
    }

    // Runs in_send under an optional time limit. No value means no limit, 0 means the time is
    // already used up, and 1500 lets the reply take up to 1500 ms. in_timedOut only builds the
    // exception, so each caller chooses its own error and pays for it only when it is thrown.
    void TolvaTCLIServiceClient::SendWithinReplyBound(TolvaTCLIServiceIf& io_cxn,
                                                      std::optional<std::uint64_t> in_leftMs,
                                                      const std::function<Support::ErrorException()>& in_timedOut,
                                                      const std::function<void()>& in_send)
    {
        // With nothing left the request is never sent, so the connection stays as it was and needs
        // no replacement.
        if (in_leftMs && (0 == *in_leftMs))
        {
            throw in_timedOut();
        }
        // Declared outside the try block so that the handler can still ask whether the limit
        // caused the failure.
        std::optional<TolvaReplyDeadline> deadline;
        if (in_leftMs)
        {
            deadline.emplace(io_cxn, SocketTimeoutMilliseconds(m_settings.m_socketTimeout), *in_leftMs);
        }
        try
        {
            in_send();
        }
        catch (const apache::thrift::transport::TTransportException&)
        {
            // A time-out surfaces as the same exception type as a broken connection; only the
            // deadline tells them apart.
            if (deadline && deadline->IsTimedOut())
            {
                // The reply may still come: the connection carries nothing else.
                deadline.reset();
                // The deadline was built on io_cxn, so it is ended above before that connection is
                // replaced. From here on io_cxn must not be used.
                ReplaceBrokenCxn();
                throw in_timedOut();
            }
            // Other transport failures pass on unchanged, which lets GetInfo turn them into an
            // empty string.
            throw;
        }
    }

    std::string TolvaTCLIServiceClient::GetServerName()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SERVER_INFO_LOG_NAMESPACE, SERVER_INFO_LOG_CLASS);
        return GetInfo(thrift::TGetInfoType::CLI_SERVER_NAME);
    }

    std::string TolvaTCLIServiceClient::GetServerVersion()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SERVER_INFO_LOG_NAMESPACE, SERVER_INFO_LOG_CLASS);
        if (m_settings.m_isLivyServer)
        {
            return GetServerVersionViaVersionQuery();
        }
        return GetInfo(thrift::TGetInfoType::CLI_DBMS_VER);
    }

    // Runs a statement and returns the first row of its first column, or an empty string when
    // there are no rows. All rows of that column are fetched, so it suits statements with small
    // results.
    std::string TolvaTCLIServiceClient::ReadFirstValue(const std::string& in_statement)
    {
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context = RunCatalogStatement(in_statement);
        // A reference into the context, which therefore has to live until the operation is closed
        // below.
        const thrift::TOperationHandle& handle = context->m_executeResponse.operationHandle;
        const std::vector<std::vector<std::string>> values =
            FetchEntireStringColumns(handle, context->m_directResults, {0}, m_settings.m_rowsFetchedPerBlock, in_statement.c_str(),
                                     CatalogStatementColumns(*context));
        CloseCatalogOperation(handle, context->m_directResults, nullptr != context->m_directResults);
        // Only column 0 was requested, so values[0] is that column and values[0][0] its first row.
        return values[0].empty() ? std::string() : values[0][0];
    }

    // The first cell is returned as the server sent it; nothing here separates a key from its
    // value.
    std::string TolvaTCLIServiceClient::GetServerSideProperty(const std::string& in_key)
    {
        return ReadFirstValue("SET " + in_key);
    }

    std::string TolvaTCLIServiceClient::GetServerVersionViaVersionQuery()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SERVER_INFO_LOG_NAMESPACE, SERVER_INFO_LOG_CLASS);
        // Only an ErrorException leads to the assumed version. A query that succeeds without rows
        // gives an empty string instead.
        try
        {
            return ReadFirstValue("select version()");
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_WARNING(m_logger, SERVER_INFO_LOG_NAMESPACE, SERVER_INFO_LOG_CLASS,
                              "Server version query failed, the driver will proceed with the server version as %s. Error "
                              "detail: %s",
                              SERVER_INFO_FALLBACK_VERSION, DriverSupport::GetErrorExceptionLogText(e).c_str());
            return SERVER_INFO_FALLBACK_VERSION;
        }
    }
}
