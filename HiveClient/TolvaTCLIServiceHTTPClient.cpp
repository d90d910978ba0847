/*
 * Runs each HiveServer2 Thrift call over an HTTP connection made on first use, and repeats it when
 * a token expired, a Retry-After answer came or the connection object declares the failure
 * retriable. The RPC methods end in Run, which resets the per-call state, loops over the attempts
 * and sorts their exceptions by type. HandleRetryAfterResponse picks the status to obey;
 * HandleRetryAfterValues does the waiting, within that status' budget and the deadline from
 * SetWaitLimit. Interrupt and CancelRetryWait may come from another thread, so m_waitMutex guards
 * the flags they set and the change of connection and socket.
 */
#include "HiveClient/TolvaTCLIServiceHTTPClient.h"

#include <algorithm>
#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaTETHttpClient.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/KelvoLogging.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/thrift/TEOAuthTokenExpiredException.h"

namespace Kelvo::Tolva
{
    namespace thrift_cli = apache::hive::service::cli::thrift;
    using ThriftExtension::TERetryAfterSetting;

    namespace
    {
        constexpr const char* HTTP_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* HTTP_CLIENT_LOG_CLASS = "TolvaTCLIServiceHTTPClient";

        /// The status' Retry-After budget (seconds) is spent.
        [[noreturn]] void ThrowRetryAfterTimeout(std::int32_t in_status, std::uint64_t in_seconds, const char* in_message)
        {
            // The message key is put together from the status' name, so a status that gets
            // Retry-After settings also needs a message under this pattern.
            throw Support::ErrorException(
                Support::DIAG_COMM_LINK_FAILURE, 100,
                Support::kelvo_wstring::CreateFromUTF8("Tolva" + ThriftExtension::GetRetryAfterStatusName(in_status) +
                                                      "RetryAfterTimeoutError"),
                Support::LocalizableStringVecBuilder(2).AddParameter(std::to_string(in_seconds)).AddParameter(in_message).GetParameters());
        }

    }

    TolvaTCLIServiceHTTPClient::TolvaTCLIServiceHTTPClient(TolvaSettings& in_settings,
                                                           TolvaHiveCxnFactory& in_factory,
                                                           Support::ILogger* in_logger) :
        TolvaTCLIServiceIf(in_logger),
        m_settings(in_settings),
        m_factory(in_factory),
        m_logger(in_logger),
        m_httpSettings(in_settings.m_httpSettings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS);
        // Only the ordinary Retry-After wait goes through m_sleeper. The wait that ends at the
        // statement's deadline calls WaitUntil directly, so a replaced sleeper does not shorten
        // it.
        m_sleeper = [this](std::uint64_t in_seconds) { return WaitSeconds(in_seconds); };
    }

    TolvaTCLIServiceHTTPClient::~TolvaTCLIServiceHTTPClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS);
    }

    void TolvaTCLIServiceHTTPClient::ReleaseConnection()
    {
        {
            // Interrupt reads the socket under this mutex from another thread. Deleting the
            // connection and clearing m_socket in one locked step keeps it from using a socket
            // that is already gone.
            std::lock_guard<std::mutex> lock(m_waitMutex);
            m_connection.reset();
            m_socket = nullptr;
        }
        // The next connection object starts on a new connection anyway.
        m_httpSettings.m_resetCxnWhenRetryOrException = false;
    }

    ThriftExtension::TETCLIServiceWebBasedAuthClient& TolvaTCLIServiceHTTPClient::GetConnection()
    {
        if (!m_connection)
        {
            // The factory stores the new transport's socket in the slot.
            apache::thrift::transport::TSocket* socket = nullptr;
            // Made outside the lock, because connecting can take long and Interrupt would block on
            // m_waitMutex meanwhile. If the factory throws, m_connection stays null and
            // RetryFailedCall then declines a retry.
            auto connection = m_factory.CreateNonThreadSafeHS2HttpCxn(socket, &m_httpSettings, &m_oauthProvider);
            std::lock_guard<std::mutex> lock(m_waitMutex);
            m_connection = std::move(connection);
            m_socket = socket;
            if (m_isInterrupted)
            {
                // Interrupted while the socket was being made, before Interrupt could reach
                // it: the request must not wait on it.
                TolvaTCLIServiceIf::Interrupt();
            }
        }
        return *m_connection;
    }

    void TolvaTCLIServiceHTTPClient::Connect()
    {
        GetConnection();
    }

    // Used after a token expiry only, where the connection may be kept if the transport did not
    // ask for a new one. The Retry-After handlers in Run release it in any case.
    void TolvaTCLIServiceHTTPClient::DropConnectionIfAsked()
    {
        // The transport left the rest of a refused response unread: the next attempt goes
        // over a new connection.
        if (m_httpSettings.m_resetCxnWhenRetryOrException)
        {
            m_httpSettings.m_resetCxnWhenRetryOrException = false;
            ReleaseConnection();
        }
    }

    void TolvaTCLIServiceHTTPClient::CancelRetryWait()
    {
        {
            // The flag changes under the mutex so that a waiter cannot test it, find it false and
            // then miss the notification before it falls asleep. It stays set until
            // ResetHTTPSettings clears it at the start of the next call.
            std::lock_guard<std::mutex> lock(m_waitMutex);
            m_waitCancelled = true;
        }
        m_waitChanged.notify_all();
    }

    void TolvaTCLIServiceHTTPClient::Interrupt()
    {
        {
            // Flag and socket shutdown share one locked step with GetConnection's store: either
            // the new socket is already in place and is shut down here, or GetConnection sees the
            // flag and shuts it down itself. The block must end before CancelRetryWait, which
            // locks the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_waitMutex);
            m_isInterrupted = true;
            TolvaTCLIServiceIf::Interrupt();
        }
        CancelRetryWait();
    }

    void TolvaTCLIServiceHTTPClient::ResetInterrupt()
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_isInterrupted = false;
    }

    bool TolvaTCLIServiceHTTPClient::IsInterrupted()
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        return m_isInterrupted;
    }

    bool TolvaTCLIServiceHTTPClient::WaitSeconds(std::uint64_t in_seconds)
    {
        return WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(in_seconds));
    }

    // Returns true when the deadline passed and false when the wait was cancelled or interrupted.
    // The predicate is tested before sleeping, so a cancellation that came earlier in the call
    // ends the wait at once, and spurious wake-ups do not shorten it.
    bool TolvaTCLIServiceHTTPClient::WaitUntil(std::chrono::steady_clock::time_point in_deadline)
    {
        std::unique_lock<std::mutex> lock(m_waitMutex);
        return !m_waitChanged.wait_until(lock, in_deadline, [this] { return m_waitCancelled || m_isInterrupted; });
    }

    // Turns the time left into a fixed point on the steady clock, so connecting, attempts and
    // waits all draw on the same allowance: with 5000 ms given and 2000 ms used by a first
    // attempt, the second gets 3000. A value of 0 is a limit already reached, while an empty
    // optional means no limit.
    void TolvaTCLIServiceHTTPClient::SetWaitLimit(std::optional<std::uint64_t> in_leftMs)
    {
        m_waitDeadline.reset();
        if (in_leftMs)
        {
            m_waitDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*in_leftMs);
        }
    }

    bool TolvaTCLIServiceHTTPClient::IsWaitLimitReached() const
    {
        return m_waitDeadline && (*m_waitDeadline <= std::chrono::steady_clock::now());
    }

    std::uint64_t TolvaTCLIServiceHTTPClient::WaitLimitLeftMs() const
    {
        if (!m_waitDeadline)
        {
            return 0;
        }
        // Rounded up: a socket that gave up a little early would read as a lost connection.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_waitDeadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            throw apache::thrift::transport::TTransportException(apache::thrift::transport::TTransportException::TIMED_OUT,
                                                                 "The query timeout ended the call");
        }
        return static_cast<std::uint64_t>(left.count());
    }

    // Clears what an earlier call left behind, once per call and not per attempt, because the
    // Retry-After bookkeeping has to add up over the attempts of one call. m_isInterrupted is left
    // alone on purpose: an interrupt that came between two calls must still stop the next one,
    // until ResetInterrupt.
    void TolvaTCLIServiceHTTPClient::ResetHTTPSettings()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS);
        m_httpSettings.m_processRetryAfter = false;
        ThriftExtension::TEUtils::ResetHttpRetryStates(m_httpSettings.m_retryAfterSettings);
        m_httpSettings.m_processAuthTokenErr = false;
        m_httpSettings.m_processThriftErrorMsg = false;
        m_httpSettings.m_serverErrorMessage = Support::kelvo_wstring();
        m_httpSettings.m_lastHttpStatusCode = Support::kelvo_wstring();
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_waitCancelled = false;
    }

    // Both in-out arguments live in Run, so the retry budget and the single extra sign-in hold for
    // the whole call, not for one attempt. The connection object is asked about the status first;
    // the sign-in is considered only when it declines.
    bool TolvaTCLIServiceHTTPClient::RetryFailedCall(const char* in_name, std::uint64_t& io_budget, bool& io_signInRetried)
    {
        // Opening the connection itself failed, so there is no object to ask.
        if (!m_connection)
        {
            return false;
        }
        // The connection object decides on HTTP statuses (and waits and reopens itself).
        if (m_connection->ShouldRetry(in_name, io_budget))
        {
            return true;
        }
        // The server refused the credentials and the next call signs in again: once.
        if (!io_signInRetried && m_connection->IsBrowserSignInPending())
        {
            io_signInRetried = true;
            return true;
        }
        return false;
    }

    void TolvaTCLIServiceHTTPClient::SetCallFlags(const char* in_name)
    {
        // A status of an earlier attempt says nothing about this one.
        m_httpSettings.m_lastHttpStatusCode = Support::kelvo_wstring();
        // The setting lists API calls by name, so the flag has to be worked out anew for each
        // call: a call that is not in the list gets no default when the server sends no
        // Retry-After value.
        m_httpSettings.m_isUseDefaultRetryAfterVal = (0 != m_httpSettings.m_apiCallsAllowingDefaultRetryAfterVal.count(in_name));
        m_httpSettings.m_isHttpRespCodeEmulationEnabled = m_settings.m_isConnected &&
                                                          !m_httpSettings.m_emulatedHttpRespCode.empty() &&
                                                          (m_httpSettings.m_apiCallForHttpRespCodeEmulation == in_name);
    }

    // Run calls this on every way out of an attempt, success or exception, so that the flags of
    // one call do not reach other traffic on the same settings.
    void TolvaTCLIServiceHTTPClient::ClearCallFlags()
    {
        m_httpSettings.m_isUseDefaultRetryAfterVal = false;
        m_httpSettings.m_isHttpRespCodeEmulationEnabled = false;
    }

    // Returning normally means "call again"; otherwise the exception goes on to the caller of Run,
    // since it is thrown from inside a handler there.
    void TolvaTCLIServiceHTTPClient::CheckTokenExpiration(const ThriftExtension::TEOAuthTokenExpiredException& in_exception)
    {
        // Mechanism 11 is OAuth 2.0: only its tokens can be renewed below.
        if ((11 != m_settings.m_authMech) || !in_exception.IsRetriable())
        {
            throw ThriftExtension::TEOAuthTokenExpiredException(in_exception);
        }
        KELVO_LOG_DEBUG(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS,
                        "Token expired while executing API call. Retrying the request again.");
    }

    // Finds the status to obey, waits for it and returns its code, which Run keeps to reset that
    // status' counter after a success. An entry marked as the current response is settled first by
    // its time-out flag, then by a missing value. An unmarked entry counts only if it still holds
    // a value; -1 means none. The map is walked in order and the first entry that qualifies
    // decides.
    std::int32_t TolvaTCLIServiceHTTPClient::HandleRetryAfterResponse(const char* in_message)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS);
        for (auto& entry : m_httpSettings.m_retryAfterSettings)
        {
            TERetryAfterSetting& state = entry.second;
            if (!state.m_isCurrentResponse)
            {
                if (-1 == state.m_retryAfterValue)
                {
                    continue;
                }
                HandleRetryAfterValues(state, in_message);
                m_httpSettings.m_resetCxnWhenRetryOrException = true;
                return state.m_statusCode;
            }
            // The mark is taken back before anything can throw, so a later answer is not mistaken
            // for this one.
            state.m_isCurrentResponse = false;
            m_httpSettings.m_resetCxnWhenRetryOrException = true;
            if (state.m_isRetryTimedOut)
            {
                state.m_isRetryTimedOut = false;
                ThrowRetryAfterTimeout(state.m_statusCode, state.m_retryTimeout, in_message);
            }
            // The server named a retriable status but no waiting time is known, so there is
            // nothing to base a retry on.
            if (-1 == state.m_retryAfterValue)
            {
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                              Support::kelvo_wstring(u"TolvaMissingRetryAfterError"),
                                              Support::LocalizableStringVecBuilder(2).AddParameter(std::to_string(state.m_statusCode)).AddParameter(in_message).GetParameters());
            }
            HandleRetryAfterValues(state, in_message);
            m_httpSettings.m_resetCxnWhenRetryOrException = true;
            return state.m_statusCode;
        }
        // No entry applies, so the failure had nothing to do with Retry-After. It leaves as a
        // plain TException with the same text, also when Run caught a TApplicationException.
        throw apache::thrift::TException(in_message);
    }

    // Waits the shorter of the asked time and what the budget leaves, then adds it to the elapsed
    // time. With a budget of 120 s, 90 s spent and 60 s asked, it waits 30 s and the total becomes
    // 120. Returning means the retry may go out; a cancelled wait, a spent cap or the statement's
    // deadline end in an exception.
    void TolvaTCLIServiceHTTPClient::HandleRetryAfterValues(TERetryAfterSetting& io_state, const char* in_message)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS);
        const std::int64_t asked = std::max<std::int64_t>(io_state.m_retryAfterValue, 0);
        // The value is used up here. If it stayed, HandleRetryAfterResponse would take the entry
        // for a fresh answer on a later failure.
        io_state.m_retryAfterValue = -1;
        // A status without a budget of its own still waits at most the cap in one call; with a
        // budget no wait goes past it, and the next answer of that status ends the call.
        const std::uint64_t limit = (0 != io_state.m_retryTimeout) ? io_state.m_retryTimeout : UNBOUNDED_RETRY_AFTER_CAP_SECONDS;
        const std::uint64_t spent = io_state.m_elapsedTime;
        // Only the cap is enforced here. With 3500 s spent and 600 s asked, the call waits 100 s
        // more and reaches 3600; the next such answer ends it.
        if ((0 == io_state.m_retryTimeout) && (spent >= limit))
        {
            ThrowRetryAfterTimeout(io_state.m_statusCode, limit, in_message);
        }
        // The test against the limit comes before the subtraction because the values are unsigned:
        // once more than the limit is spent, the difference would wrap to a huge wait.
        const std::uint64_t seconds = std::min<std::uint64_t>(static_cast<std::uint64_t>(asked), (spent < limit) ? limit - spent : 0);
        // With 10 s left and 30 s to wait, the call waits the 10 s and fails. A wait that ends
        // exactly at the deadline still takes the normal path.
        if (m_waitDeadline && (*m_waitDeadline < std::chrono::steady_clock::now() + std::chrono::seconds(seconds)))
        {
            // The statement's time-out comes first: the retry would go out after it. Waiting
            // until then keeps the call as long as the application allowed, and no longer.
            KELVO_LOG_DEBUG(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS,
                            "Retry-after of %llu seconds outlasts the query timeout: waiting until the timeout",
                            static_cast<unsigned long long>(seconds));
            if (!WaitUntil(*m_waitDeadline))
            {
                throw Support::ErrorException(Support::DIAG_OPER_CANCELED, 100, Support::kelvo_wstring(u"TolvaRetryAfterWaitCancelled"),
                                              Support::LocalizableStringVecBuilder(1).AddParameter(std::to_string(io_state.m_statusCode)).GetParameters());
            }
            // Set here because this exception is thrown from inside one of Run's handlers, and the
            // sibling handlers do not see it.
            m_isLastCallTimedOut = true;
            throw TolvaWaitLimitReachedException(Support::DIAG_TIMEOUT_EXPIRED, 100, Support::kelvo_wstring(u"TolvaRetryAfterWaitTimedOut"),
                                                 Support::LocalizableStringVecBuilder(1).AddParameter(std::to_string(io_state.m_statusCode)).GetParameters());
        }
        KELVO_LOG_DEBUG(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS,
                        "Sleeping for %llu seconds according to retry-after value", static_cast<unsigned long long>(seconds));
        if (!m_sleeper(seconds))
        {
            throw Support::ErrorException(Support::DIAG_OPER_CANCELED, 100, Support::kelvo_wstring(u"TolvaRetryAfterWaitCancelled"),
                                          Support::LocalizableStringVecBuilder(1).AddParameter(std::to_string(io_state.m_statusCode)).GetParameters());
        }
        // The sum is capped before it is narrowed to 32 bits; a wrapped total would look like an
        // almost unused budget.
        io_state.m_elapsedTime = static_cast<std::uint32_t>(std::min<std::uint64_t>(spent + seconds, UINT32_MAX));
        if (0 != io_state.m_retryTimeout)
        {
            KELVO_LOG_TRACE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS,
                            "Sleep succeeded, current timeout accumulator is: %u", static_cast<unsigned>(io_state.m_elapsedTime));
        }
    }

    // Called after a success, so that waits for this status in the finished call do not count
    // against a later one. A status without settings is ignored.
    void TolvaTCLIServiceHTTPClient::ResetRetryAfterCounters(std::int32_t in_status)
    {
        const auto found = m_httpSettings.m_retryAfterSettings.find(in_status);
        if (m_httpSettings.m_retryAfterSettings.end() == found)
        {
            return;
        }
        KELVO_LOG_TRACE(m_logger, HTTP_CLIENT_LOG_NAMESPACE, HTTP_CLIENT_LOG_CLASS, "Reseting timeout counter for %s settings.",
                        ThriftExtension::GetRetryAfterStatusName(in_status).c_str());
        found->second.m_elapsedTime = 0;
    }

    template <typename TResponse, typename TRequest>
    void TolvaTCLIServiceHTTPClient::Run(const char* in_name,
                                         void (thrift_cli::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                         TResponse& out_response,
                                         const TRequest& in_request,
                                         bool* out_retriedAfterWait)
    {
        // Everything up to the loop is set once per call; inside the loop only the call flags are
        // set again. The retry budget, tokenRetried and signInRetried therefore limit the call as
        // a whole.
        ResetHTTPSettings();
        m_isLastCallTimedOut = false;
        std::int32_t handledStatus = 0;
        std::uint64_t budget = m_httpSettings.m_maxNumHttpApiRtries;
        bool tokenRetried = false;
        bool signInRetried = false;
        while (true)
        {
            // An interrupted call sends nothing more, a retry after a wait included.
            if (IsInterrupted())
            {
                throw Support::OperationCanceledException(100, Support::kelvo_wstring(u"TolvaQueryCancelled"));
            }
            SetCallFlags(in_name);
            try
            {
                // Opened inside the try block, so that a failure to connect goes through the same
                // handlers as a failed request. Opening also comes before WaitLimitLeftMs, which
                // then measures what is left after connecting.
                thrift_cli::TCLIServiceIf& connection = GetConnection();
                // The socket is made inside the call (so the statement's caller cannot bound it
                // beforehand, as it does a TCP connection's): bounded here for the attempt.
                const TolvaSocketTimeoutBound limit(m_waitDeadline ? m_socket : nullptr,
                                                    SocketTimeoutMilliseconds(m_settings.m_socketTimeout), WaitLimitLeftMs());
                (connection.*in_call)(out_response, in_request);
                ClearCallFlags();
                if (0 != handledStatus)
                {
                    ResetRetryAfterCounters(handledStatus);
                }
                return;
            }
            catch (const ThriftExtension::TEOAuthTokenExpiredException& e)
            {
                ClearCallFlags();
                // Renewed tokens get one more call; a second expiry reaches the caller.
                if (tokenRetried)
                {
                    throw ThriftExtension::TEOAuthTokenExpiredException(e);
                }
                CheckTokenExpiration(e);
                DropConnectionIfAsked();
                tokenRetried = true;
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                ClearCallFlags();
                // Nothing goes out again once the statement's time-out is over.
                if (!IsInterrupted() && !IsWaitLimitReached() && RetryFailedCall(in_name, budget, signInRetried))
                {
                    continue;
                }
                // The socket's time-out (bounded by the deadline) or a deadline already over.
                m_isLastCallTimedOut = (apache::thrift::transport::TTransportException::TIMED_OUT == e.getType());
                throw apache::thrift::transport::TTransportException(e);
            }
            catch (const TolvaRetryException& e)
            {
                ClearCallFlags();
                // The refused response was left unread, whatever comes of it.
                ReleaseConnection();
                // What this throws leaves Run, since handlers of the same try block do not catch
                // each other's exceptions. If it returns, the wait is over and the loop starts the
                // next attempt on a new connection.
                handledStatus = HandleRetryAfterResponse(e.what());
                m_httpSettings.m_resetCxnWhenRetryOrException = false;
                if (nullptr != out_retriedAfterWait)
                {
                    *out_retriedAfterWait = true;
                }
            }
            catch (const apache::thrift::TApplicationException& e)
            {
                ClearCallFlags();
                // The refused response was left unread, whatever comes of it.
                ReleaseConnection();
                handledStatus = HandleRetryAfterResponse(e.what());
                m_httpSettings.m_resetCxnWhenRetryOrException = false;
                if (nullptr != out_retriedAfterWait)
                {
                    *out_retriedAfterWait = true;
                }
            }
            catch (const Support::ErrorException& e)
            {
                ClearCallFlags();
                // There is no deadline test here: if the limit is over, WaitLimitLeftMs ends the
                // next attempt before it sends.
                if (RetryFailedCall(in_name, budget, signInRetried))
                {
                    continue;
                }
                ReleaseConnection();
                throw Support::ErrorException(e);
            }
            catch (...)
            {
                ClearCallFlags();
                throw;
            }
        }
    }

    void TolvaTCLIServiceHTTPClient::OpenSession(thrift_cli::TOpenSessionResp& out_response,
                                                 const thrift_cli::TOpenSessionReq& in_request)
    {
        m_settings.AddSessionTagHeader(m_logger);
        Run("OpenSession", &thrift_cli::TCLIServiceIf::OpenSession, out_response, in_request);
    }

    void TolvaTCLIServiceHTTPClient::CloseSession(thrift_cli::TCloseSessionResp& out_response,
                                                  const thrift_cli::TCloseSessionReq& in_request)
    {
        // The tag header that OpenSession added is removed whether or not the server closed the
        // session. Removal comes after Run, so the settings keep the header while the request and
        // its retries are under way.
        try
        {
            Run("CloseSession", &thrift_cli::TCLIServiceIf::CloseSession, out_response, in_request);
        }
        catch (...)
        {
            m_settings.RemoveSessionTagHeader(m_logger);
            throw;
        }
        m_settings.RemoveSessionTagHeader(m_logger);
    }

    void TolvaTCLIServiceHTTPClient::FetchResults(thrift_cli::TFetchResultsResp& out_response,
                                                  const thrift_cli::TFetchResultsReq& in_request)
    {
        bool retried = false;
        // The flag is set only after a Retry-After wait ran to its end, not by retries for tokens,
        // sign-in or transport failures.
        Run("FetchResults", &thrift_cli::TCLIServiceIf::FetchResults, out_response, in_request, &retried);
        if (retried)
        {
            // Thrown after a success, with out_response already filled: a caller must catch it and
            // use the rows, not fetch them again.
            throw TolvaRetryOccuredException();
        }
    }

// The name passed to Run as text is compared with the call names in the HTTP settings, so it must
// be spelled exactly like the Thrift method. OpenSession, CloseSession and FetchResults have
// bodies of their own above and must stay out of the list expanded here, or they would be defined
// twice.
#define KELVO_TOLVA_HTTP_RPC(in_name)                                                                      \
    void TolvaTCLIServiceHTTPClient::in_name(thrift_cli::T##in_name##Resp& out_response,                    \
                                             const thrift_cli::T##in_name##Req& in_request)                 \
    {                                                                                                      \
        Run(#in_name, &thrift_cli::TCLIServiceIf::in_name, out_response, in_request);                      \
    }
    KELVO_TOLVA_PLAIN_RPCS(KELVO_TOLVA_HTTP_RPC)
#undef KELVO_TOLVA_HTTP_RPC
}
