/*
 * Puts test behaviour in front of the service calls of the base client. Each generated override
 * passes RunTestCall two callables, one that only receives a reply and one that makes the base's
 * full call, and exactly one of them runs unless something throws first. The hooks communicate
 * through the settings objects: PrepareHttpApiRetryEmulation writes the emulated status for the
 * current call, and IsAnsweredByEmulation reads it to choose the path. Preparation therefore has
 * to come before that choice on every call.
 */
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceIfTestClient.h"

#include <algorithm>
#include <type_traits>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* TEST_CLIENT_CLASS = "TETCLIServiceIfTestClient";
    }

    TETCLIServiceIfTestClient::TETCLIServiceIfTestClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                                         TESettings* in_settings,
                                                         Support::ILogger* in_log,
                                                         TEHTTPSettings* in_httpSettings) :
        TETCLIServiceWebBasedAuthClient(std::move(in_protocol), in_settings, in_log, in_httpSettings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, TEST_CLIENT_CLASS);
        // The lookup happens once, at construction, so the expected cookies must already be in the
        // settings by then. An empty list checks nothing.
        for (const kelvo_string& name : m_httpSettings->m_expectedAuthCookiesForTesting)
        {
            if (0 == m_httpSettings->m_cookies.count(name))
            {
                ThrowTEError(u"TEMissingExpectedHttpAuthCookieErr", {name});
            }
        }
    }

    TETCLIServiceIfTestClient::~TETCLIServiceIfTestClient() = default;

    void TETCLIServiceIfTestClient::RunCommonTestHooks(const char* in_apiName)
    {
        // Calls made before the connection is marked as connected are neither counted nor delayed.
        if (!m_settings->m_isConnected)
        {
            return;
        }
        TETCLIServiceIfTestClientSettings& tls = m_settings->m_testClientSettings;
        if (tls.m_isEnableSslErrorEmulation && Support::EqualsNoCase(in_apiName, tls.m_thriftApiForSslErrorEmulation))
        {
            // With 2 calls to skip, the first two matching calls raise the count to 1 and 2, and
            // the third sets the flag and resets the count to 0. If emulation stays enabled, the
            // sixth sets it again. With 0 to skip, every matching call sets it. The flag is not
            // cleared here.
            if (tls.m_numThriftApiCallsSkipped < tls.m_numThriftApiCallsToSkipBeforeSslErrorEmulation)
            {
                ++tls.m_numThriftApiCallsSkipped;
            }
            else
            {
                tls.m_isEmulateSslError = true;
                tls.m_numThriftApiCallsSkipped = 0;
            }
        }
        const TEHTTPSettings& http = *m_httpSettings;
        if (http.m_enableHttpApiIdleEmulationTest && (0 != http.m_httpEmulatedApiIdleTime))
        {
            // The cap bounds how long a large setting can hold up a call, and it is applied before
            // the conversion to milliseconds: 5 seconds become 5000.
            const std::uint64_t seconds = std::min<std::uint64_t>(http.m_httpEmulatedApiIdleTime, MAX_RETRY_WAIT_SECONDS);
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, TEST_CLIENT_CLASS, "Emulate idle, wait %s seconds before sending the api call",
                            std::to_string(seconds).c_str());
            m_sleeper(std::chrono::milliseconds(seconds * 1000));
        }
    }

    bool TETCLIServiceIfTestClient::PrepareHttpApiRetryEmulation(const std::string& in_apiName)
    {
        TEHTTPSettings& http = *m_httpSettings;
        TEHttpApiRetryEmulationTestSettings& emulations = http.m_httpApiRetryEmulationTestSettings;
        // The setting is looked up only when emulation is enabled and, if it is to start after
        // connecting, the connection is up. A closed gate and an API without a setting both give
        // null and take the same path below.
        TEHttpApiRetryEmulationTestSetting* const setting =
            (http.m_enableHttpApiRetryEmulationTest && (!emulations.m_isStartAfterConnected || m_settings->m_isConnected))
                ? emulations.GetEmulationSetting(in_apiName)
                : nullptr;
        if (nullptr != setting)
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, TEST_CLIENT_CLASS,
                            "Attempting to apply HTTP API retry emulation setting for API call: %s", in_apiName.c_str());
            setting->ApplyEmulationSettings(http.m_emulatedHttpStatus);
            return true;
        }
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, TEST_CLIENT_CLASS,
                        "HTTP API retry emulation setting is not being applied for API call: %s", in_apiName.c_str());
        // Clears what an earlier call may have left, so that its emulated status does not answer
        // this one. m_isSendToServer can stay as it is, since it has no effect while m_isApplied
        // is false.
        http.m_emulatedHttpStatus.m_statusLine.clear();
        http.m_emulatedHttpStatus.m_isApplied = false;
        return false;
    }

    bool TETCLIServiceIfTestClient::IsAnsweredByEmulation() const
    {
        const TEHTTPSettings& http = *m_httpSettings;
        // An applied status that is marked for sending still takes the base's full call, so the
        // request is not cut short here.
        return http.m_enableHttpApiRetryEmulationTest && http.m_emulatedHttpStatus.m_isApplied &&
               !http.m_emulatedHttpStatus.m_isSendToServer;
    }

    template <typename TRequest, typename TReceive, typename TWrapped>
    void TETCLIServiceIfTestClient::RunTestCall(const char* in_apiName,
                                                const TRequest& in_request,
                                                TReceive&& in_receive,
                                                TWrapped&& in_wrapped)
    {
        // Decided at compile time, because only this branch needs a request with a configuration
        // map; other request types need no such member. A missing property throws before any hook
        // runs or anything is sent.
        if constexpr (std::is_same_v<TRequest, thrift_cli::TOpenSessionReq>)
        {
            const kelvo_string& expected = m_httpSettings->m_expectedSspForTesting;
            if (!expected.empty() && (0 == in_request.configuration.count(expected)))
            {
                ThrowTEError(u"TEMissingExpectedSspErr", {expected});
            }
        }
        RunCommonTestHooks(in_apiName);
        // The returned flag is not needed here, because the next test reads the status this call
        // has just set or cleared.
        PrepareHttpApiRetryEmulation(in_apiName);
        if (IsAnsweredByEmulation())
        {
            // The test transport answers with the emulated status line; nothing of the
            // sign-in or retry wrapping runs for this call.
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, TEST_CLIENT_CLASS, "Emulate http request, not sends to the server");
            // The request is not serialized on this path. Flushing without it gives the transport
            // its turn, and the receive then reads the reply into the caller's response.
            getOutputProtocol()->getTransport()->flush();
            in_receive();
            return;
        }
        in_wrapped();
    }

#define KELVO_TE_TEST_CLIENT_RPC_DEFINITION(NAME)                                                            \
    void TETCLIServiceIfTestClient::NAME(thrift_cli::T##NAME##Resp& _return,                                 \
                                         const thrift_cli::T##NAME##Req& in_request)                         \
    {                                                                                                        \
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, TEST_CLIENT_CLASS);                                 \
        RunTestCall(                                                                                         \
            #NAME, in_request, [&] { recv_##NAME(_return); },                                                \
            [&] { TETCLIServiceWebBasedAuthClient::NAME(_return, in_request); });                            \
    }
    // An entry OpenSession becomes an override that passes "OpenSession" as the API name and
    // recv_OpenSession as the receiver. The header declares the overrides from the same list, so
    // the two stay in step. The base's method is called by its qualified name; an unqualified call
    // would reach this override again and recurse without end.
    KELVO_TE_WEB_AUTH_RPCS(KELVO_TE_TEST_CLIENT_RPC_DEFINITION)
#undef KELVO_TE_TEST_CLIENT_RPC_DEFINITION
}
