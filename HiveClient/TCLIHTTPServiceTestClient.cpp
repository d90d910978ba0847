/*
 * Answers selected calls of a connection with prepared faults and passes the others on to the base
 * client. The generated call methods each ask CheckHTTPEmulation first, which numbers the call and
 * looks that number up in the emulation settings. A hit goes to EmulateHTTPResponse, which picks
 * the exception to throw from the Retry-After state kept for the status in the HTTP settings. That
 * state is also written here just before most throws, so whoever catches the exception can read
 * from it what kind of response was emulated. Both the call counter and the Retry-After state live
 * outside this object, in settings held by reference.
 */
#include "HiveClient/TCLIHTTPServiceTestClient.h"

#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaTETHttpClient.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace thrift_cli = apache::hive::service::cli::thrift;
    using apache::thrift::TApplicationException;
    using apache::thrift::transport::TTransportException;
    using ThriftExtension::TERetryAfterSetting;

    namespace
    {
        constexpr const char* HTTP_TEST_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* HTTP_TEST_CLIENT_LOG_CLASS = "TCLIHTTPServiceTestClient";
        // Shared by the three TApplicationException throws below, so the message alone does not
        // tell which branch raised it; the flags left in the Retry-After state do.
        constexpr const char* HTTP_TEST_CLIENT_THRIFT_ERROR = "Emulating a server returned thrift exception.";
    }

    // The emulation settings are bound by reference, not copied, so the call count advances in the
    // settings object itself and goes on from its current value if another client is built over
    // the same settings.
    TCLIHTTPServiceTestClient::TCLIHTTPServiceTestClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                                         TolvaSettings& in_settings,
                                                         ThriftExtension::TEHTTPSettings& in_httpSettings,
                                                         Support::ILogger* in_logger) :
        ThriftExtension::TETCLIServiceWebBasedAuthClient(std::move(in_protocol), &in_settings, in_logger, &in_httpSettings),
        m_emulation(in_settings.m_testClientSettings)
    {
        KELVO_LOG_WARNING(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS,
                          "HTTP error emulation is on for this server connection: chosen calls are answered with "
                          "emulated HTTP errors instead of being sent. Use it for testing only.");
    }

    TCLIHTTPServiceTestClient::~TCLIHTTPServiceTestClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS);
    }

    // Returning true and throwing both mean that the call must not be sent. False means it goes to
    // the server, either because it was not counted or because no entry has its number.
    bool TCLIHTTPServiceTestClient::CheckHTTPEmulation()
    {
        // The connection's own queries while it connects are not counted.
        if (m_emulation.m_isSysEnvQueryInProgress)
        {
            return false;
        }
        // The results are declared outside the locked block so that logging and the emulation
        // itself, which usually ends in a throw, run after the lock is released.
        std::uint32_t callNumber = 0;
        TolvaHttpRetryRespEmulation entry;
        bool found = false;
        {
            std::unique_ptr<Support::CriticalSectionLock> lock;
            // The lock is optional: without a lock object in the settings, the count and the
            // lookup run unguarded.
            if (nullptr != m_emulation.m_testSettingsLock)
            {
                lock = std::make_unique<Support::CriticalSectionLock>(*m_emulation.m_testSettingsLock);
            }
            // Post-increment makes the numbering start at the counter's old value: with a counter
            // at 0, the first counted call looks up entry 0 and the third looks up entry 2.
            // Counting and lookup share one lock, so two threads cannot take the same number.
            callNumber = m_emulation.m_httpApiCallCount++;
            const auto it = m_emulation.m_httpRetryRespEmulationInfo.find(callNumber);
            if (m_emulation.m_httpRetryRespEmulationInfo.end() != it)
            {
                // Copied, because the entry is used after the lock is gone.
                entry = it->second;
                found = true;
            }
        }
        KELVO_LOG_DEBUG(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS, "Current HTTP API Count: %zu",
                        static_cast<std::size_t>(callNumber));
        if (!found)
        {
            return false;
        }
        // The entry's fields are used by position: m_repeatCount becomes the retry-after seconds
        // and m_isEmulated decides whether a status without Retry-After state raises a transport
        // error.
        EmulateHTTPResponse(static_cast<std::int32_t>(entry.m_httpStatus), static_cast<std::uint16_t>(entry.m_repeatCount),
                            entry.m_isRetryAfterSent, entry.m_isEmulated);
        return true;
    }

    // Returns normally only for a status that has no Retry-After state and no transport error
    // asked for; the call then ends with its response object untouched.
    void TCLIHTTPServiceTestClient::EmulateHTTPResponse(std::int32_t in_status,
                                                        std::uint16_t in_retryAfterSeconds,
                                                        bool in_hasRetryAfter,
                                                        bool in_transportError)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS);
        const auto state = m_httpSettings->m_retryAfterSettings.find(in_status);
        if (m_httpSettings->m_retryAfterSettings.end() != state)
        {
            // Does not return, so in_transportError matters only for statuses missing from the
            // map.
            EmulateRetryAfterResponse(state->second, in_retryAfterSeconds, in_hasRetryAfter);
        }
        if (in_transportError)
        {
            throw TTransportException("Emulating server " + std::to_string(in_status) + " with TEST_ERR_MSG");
        }
        KELVO_LOG_TRACE(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS, "+++++ exit +++++: ");
    }

    // Chooses the exception in a fixed order: retry disabled, header missing, retry time used up,
    // then an ordinary retry response. The order matters, since an earlier case hides the later
    // ones; a missing header, for instance, is reported even when the time is used up.
    void TCLIHTTPServiceTestClient::EmulateRetryAfterResponse(TERetryAfterSetting& io_state,
                                                              std::uint16_t in_retryAfterSeconds,
                                                              bool in_hasRetryAfter)
    {
        const std::string name = ThriftExtension::GetRetryAfterStatusName(io_state.m_statusCode);
        if (!io_state.m_isRetryEnabled)
        {
            throw TTransportException("Emulating unknown status code for " + name);
        }
        if (!in_hasRetryAfter)
        {
            // A status that must carry the header fails with a driver error when it is absent. One
            // that need not carry it is marked as the current response and fails as a Thrift
            // server error instead.
            if (io_state.m_isRetryAfterExpected)
            {
                io_state.m_isCurrentResponse = false;
                throw Support::ErrorException(
                    Support::DIAG_COMM_LINK_FAILURE, 100, Support::kelvo_wstring(u"TolvaMissingRetryAfterError"),
                    {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(io_state.m_statusCode))),
                     Support::LocalizableString(Support::kelvo_wstring(u"Emulating missing retry-after header"))});
            }
            io_state.m_isCurrentResponse = true;
            throw TApplicationException(HTTP_TEST_CLIENT_THRIFT_ERROR);
        }
        // A timeout of 0 means no limit. Otherwise reaching the limit is enough: with a timeout of
        // 60, an elapsed time of 60 times out and 59 does not. The elapsed time is only read here,
        // so it has to be advanced elsewhere.
        if ((0 != io_state.m_retryTimeout) && (io_state.m_elapsedTime >= io_state.m_retryTimeout))
        {
            io_state.m_isCurrentResponse = true;
            EmulateTimeout(io_state);
        }
        // Stored before the throw because the exception carries the wait only inside its message
        // text; the state holds it as a number.
        io_state.m_retryAfterValue = in_retryAfterSeconds;
        io_state.m_isCurrentResponse = false;
        if (io_state.m_isRetryAfterExpected)
        {
            throw TolvaRetryException("Emulating a " + name + " HTTP response with a retry-after value of " +
                                      std::to_string(in_retryAfterSeconds));
        }
        throw TApplicationException(HTTP_TEST_CLIENT_THRIFT_ERROR);
    }

    // Expects the caller to have set m_isCurrentResponse already. The exception type follows
    // m_isRetryAfterExpected, the same split as for an ordinary retry response.
    void TCLIHTTPServiceTestClient::EmulateTimeout(TERetryAfterSetting& io_state)
    {
        const std::string name = ThriftExtension::GetRetryAfterStatusName(io_state.m_statusCode);
        KELVO_LOG_DEBUG(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS,
                        "Emulating retry timeout for %s retry-timeout settings.", name.c_str());
        io_state.m_isRetryTimedOut = true;
        // A fixed value overwrites the stored one; the seconds configured in the entry are not
        // used on this path, as the caller stores them only after the timeout check.
        io_state.m_retryAfterValue = 30;
        if (io_state.m_isRetryAfterExpected)
        {
            throw TolvaRetryTimeoutException("Emulating a " + name + " HTTP response");
        }
        throw TApplicationException(HTTP_TEST_CLIENT_THRIFT_ERROR);
    }

// Builds one override per call name; OpenSession, for example, takes a TOpenSessionResp and a
// TOpenSessionReq. An emulated exception passes straight through to the caller, as one from the
// base call would.
#define KELVO_TOLVA_HTTP_EMULATED_RPC(in_name)                                                             \
    void TCLIHTTPServiceTestClient::in_name(thrift_cli::T##in_name##Resp& out_response,                    \
                                            const thrift_cli::T##in_name##Req& in_request)                 \
    {                                                                                                      \
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, HTTP_TEST_CLIENT_LOG_NAMESPACE, HTTP_TEST_CLIENT_LOG_CLASS); \
        if (CheckHTTPEmulation())                                                                          \
        {                                                                                                  \
            return;                                                                                        \
        }                                                                                                  \
        ThriftExtension::TETCLIServiceWebBasedAuthClient::in_name(out_response, in_request);               \
    }
    // The same list declares the overrides in the class, so a name added there gets its
    // declaration and its definition together.
    KELVO_TOLVA_HTTP_EMULATED_RPCS(KELVO_TOLVA_HTTP_EMULATED_RPC)
#undef KELVO_TOLVA_HTTP_EMULATED_RPC
}
