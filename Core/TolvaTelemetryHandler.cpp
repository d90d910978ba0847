#include "Core/TolvaTelemetryHandler.h"

#include <chrono>
#include <iterator>

#include "Core/TolvaLogger.h"
#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryFeatureFlags.h"
#include "Core/TolvaTelemetryPost.h"
#include "Core/TolvaTelemetryTransport.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;

    namespace
    {
        std::int64_t SystemMilliseconds()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        }
    }

    TolvaTelemetryHandler::TolvaTelemetryHandler() : m_clock(&SystemMilliseconds)
    {
    }

    TolvaTelemetryHandler::TolvaTelemetryHandler(const TolvaSettings& in_settings) :
        m_systemConfiguration(InitSystemConfiguration()),
        m_driverConnectionParams(InitDriverConnectionParams(in_settings)),
        m_userAgent(in_settings.m_httpUserAgent),
        m_clock(&SystemMilliseconds)
    {
    }

    TolvaTelemetryHandler::~TolvaTelemetryHandler()
    {
        Stop();
    }

    void TolvaTelemetryHandler::SetClock(Clock in_clock)
    {
        m_clock = std::move(in_clock);
    }

    std::int64_t TolvaTelemetryHandler::Now() const
    {
        return m_clock();
    }

    TelemetryFrontendLog TolvaTelemetryHandler::MakeRecord() const
    {
        // The copies and the id are made outside the lock: other threads only wait for the
        // append.
        TelemetryFrontendLog record;
        record.m_timestamp = Now();
        record.m_userAgent = m_userAgent;
        record.m_entry.m_systemConfiguration = m_systemConfiguration;
        record.m_entry.m_driverConnectionParams = m_driverConnectionParams;
        return record;
    }

    void TolvaTelemetryHandler::Enqueue(TelemetryFrontendLog&& in_record, std::size_t& io_kindCount)
    {
        if (m_isStopped)
        {
            return;
        }
        if (m_pendingLogs.size() >= MAX_PENDING_LOGS)
        {
            m_pendingLogs.pop_front();
            ++m_droppedLogCount;
        }
        m_pendingLogs.push_back(std::move(in_record));
        ++io_kindCount;
    }

    void TolvaTelemetryHandler::AddDriverErrorInfo(const kelvo_string& in_sqlState, const kelvo_string& in_messageKey) noexcept
    {
        try
        {
            TelemetryFrontendLog record = MakeRecord();
            record.m_entry.m_errorInfo.m_errorName = in_sqlState;
            record.m_entry.m_errorInfo.m_stackTrace = in_messageKey;
            CriticalSectionLock lock(m_logsLock);
            record.m_entry.m_sessionId = m_sessionId;
            record.m_entry.m_sqlStatementId = m_sqlStatementId;
            Enqueue(std::move(record), m_driverErrorCount);
        }
        catch (...)
        {
            // Telemetry never fails the error it reports (the caller is logging one).
            ++m_droppedLogCount;
        }
    }

    void TolvaTelemetryHandler::AddDriverConnectionLog() noexcept
    {
        try
        {
            TelemetryFrontendLog record = MakeRecord();
            CriticalSectionLock lock(m_logsLock);
            record.m_entry.m_sessionId = m_sessionId;
            Enqueue(std::move(record), m_driverConnectionLogCount);
        }
        catch (...)
        {
            // Telemetry is best effort: a record that cannot be built is counted as dropped.
            ++m_droppedLogCount;
        }
    }

    void TolvaTelemetryHandler::SetSessionId(const kelvo_string& in_sessionId)
    {
        CriticalSectionLock lock(m_logsLock);
        m_sessionId = in_sessionId;
    }

    kelvo_string TolvaTelemetryHandler::GetSessionId() const
    {
        CriticalSectionLock lock(m_logsLock);
        return m_sessionId;
    }

    void TolvaTelemetryHandler::SetSqlStatementId(const kelvo_string& in_statementId)
    {
        CriticalSectionLock lock(m_logsLock);
        m_sqlStatementId = in_statementId;
    }

    kelvo_string TolvaTelemetryHandler::GetSqlStatementId() const
    {
        CriticalSectionLock lock(m_logsLock);
        return m_sqlStatementId;
    }

    std::size_t TolvaTelemetryHandler::GetDriverConnectionLogCount() const
    {
        CriticalSectionLock lock(m_logsLock);
        return m_driverConnectionLogCount;
    }

    std::size_t TolvaTelemetryHandler::GetDriverErrorCount() const
    {
        CriticalSectionLock lock(m_logsLock);
        return m_driverErrorCount;
    }

    std::size_t TolvaTelemetryHandler::GetDroppedLogCount() const
    {
        return m_droppedLogCount.load();
    }

    std::size_t TolvaTelemetryHandler::GetPendingLogCount() const
    {
        CriticalSectionLock lock(m_logsLock);
        return m_pendingLogs.size();
    }

    std::vector<TelemetryFrontendLog> TolvaTelemetryHandler::TakePendingLogs()
    {
        std::deque<TelemetryFrontendLog> taken;
        {
            CriticalSectionLock lock(m_logsLock);
            taken.swap(m_pendingLogs);
        }
        return std::vector<TelemetryFrontendLog>(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    }

    kelvo_string TolvaTelemetryHandler::GeneratePayload(const std::vector<TelemetryFrontendLog>& in_records) const
    {
        return Tolva::GeneratePayload(in_records, Now());
    }

    void TolvaTelemetryHandler::OnThreadExit()
    {
        SignalStop();
    }

    void TolvaTelemetryHandler::SignalStop() noexcept
    {
        {
            CriticalSectionLock lock(m_logsLock);
            m_isStopped = true;
        }
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            m_isStopping = true;
        }
        m_stopCondition.notify_all();
    }

    void TolvaTelemetryHandler::JoinThread() noexcept
    {
        if (!m_thread.joinable())
        {
            return;
        }
        if (std::this_thread::get_id() == m_thread.get_id())
        {
            // The thread let go of the last owner (the connection released its own
            // meanwhile): it is ending and cannot wait for itself.
            m_thread.detach();
            return;
        }
        m_thread.join();
    }

    void TolvaTelemetryHandler::Stop() noexcept
    {
        SignalStop();
        JoinThread();
    }

    bool TolvaTelemetryHandler::WaitForStop(std::chrono::milliseconds in_time)
    {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        return m_stopCondition.wait_for(lock, in_time, [this] { return m_isStopping; });
    }

    TelemetryThreadSettings TolvaTelemetryHandler::ReadThreadSettings(const TolvaSettings& in_settings)
    {
        TelemetryThreadSettings settings;
        settings.m_host = in_settings.m_host;
        settings.m_featureFlagsEndpoint = in_settings.m_featureFlagsEndpoint;
        settings.m_batchSize = in_settings.m_telemetryBatchSize;
        settings.m_timerMs = in_settings.m_telemetryTimer;
        GetTelemetryUrl(in_settings, settings.m_postUrl);
        const TolvaSettings* const source = &in_settings;
        settings.m_authorization = [source](kelvo_string& out_header) {
            return GetTelemetryAuthorizationHeader(*source, out_header);
        };
        return settings;
    }

    void TolvaTelemetryHandler::Start(TelemetryThreadSettings in_settings, std::unique_ptr<ITelemetryTransport> in_transport,
                                      Support::ILogger* in_log)
    {
        if (m_thread.joinable() || !in_transport)
        {
            return;
        }
        m_threadSettings = std::move(in_settings);
        m_transport = std::move(in_transport);
        m_log = in_log;
        m_thread = std::thread([this] { Run(); });
    }

    std::function<void(bool)> TolvaTelemetryHandler::LoggerAttachment(TolvaLogger* in_logger)
    {
        // The logger shares the handler, so it needs the owner; the detach compares
        // addresses and needs none.
        const std::weak_ptr<TolvaTelemetryHandler> self = weak_from_this();
        const TolvaTelemetryHandler* const address = this;
        return [self, address, in_logger](bool in_attach) {
            std::shared_ptr<TolvaTelemetryHandler> owner = in_attach ? self.lock() : nullptr;
            if (owner)
            {
                in_logger->SetTelemetryHandler(std::move(owner));
            }
            else
            {
                in_logger->DetachTelemetryHandler(address);
            }
        };
    }

    void TolvaTelemetryHandler::StartForConnection(const TolvaSettings& in_settings, Support::ILogger* in_log,
                                                   TolvaLogger* in_errorSource)
    {
        TelemetryThreadSettings settings = ReadThreadSettings(in_settings);
        if (nullptr != in_errorSource)
        {
            settings.m_attachToLogger = LoggerAttachment(in_errorSource);
        }
        Start(std::move(settings),
              std::make_unique<TolvaRESTTelemetryTransport>(
                  in_settings, in_log,
                  [this](std::int64_t in_seconds) { return WaitForStop(std::chrono::seconds(in_seconds)); },
                  FINAL_POST_TIMEOUT_MS),
              in_log);
    }

    void TolvaTelemetryHandler::UpdateTolvaLoggerTelemetryHandler() noexcept
    {
        if (!IsTelemetryEnabled())
        {
            DetachFromLogger();
            return;
        }
        try
        {
            KELVO_LOG_FUNCTION_ENTRANCE(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS);
            if (m_threadSettings.m_attachToLogger)
            {
                m_threadSettings.m_attachToLogger(true);
            }
        }
        catch (...)
        {
            // Without the logger's errors the handler still posts its connection records.
        }
    }

    void TolvaTelemetryHandler::DetachFromLogger() noexcept
    {
        try
        {
            if (m_threadSettings.m_attachToLogger)
            {
                m_threadSettings.m_attachToLogger(false);
            }
        }
        catch (...)
        {
            // A detach releases a reference and compares addresses: nothing to fail.
        }
    }

    void TolvaTelemetryHandler::Run()
    {
        // The logger lets the handler go however the thread ends: a handler whose thread has
        // ended takes no more records.
        struct DetachAtExit
        {
            ~DetachAtExit()
            {
                m_handler.DetachFromLogger();
            }
            TolvaTelemetryHandler& m_handler;
        } detachAtExit{*this};
        // Nothing leaves the thread: records stay queued (bounded) and are freed with the handler.
        try
        {
            if (m_threadSettings.m_postUrl.empty())
            {
                KELVO_LOG_DEBUG(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                "The connection's telemetry has no recipient: nothing is sent.");
                return;
            }
            UpdateTelemetryEnabledByServer();
            UpdateTolvaLoggerTelemetryHandler();
            auto batchStart = std::chrono::steady_clock::now();
            while (!WaitForStop(m_threadSettings.m_passInterval))
            {
                if (Now() / 1000 > m_telemetryEnabledExpiry)
                {
                    KELVO_LOG_DEBUG(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                    "The telemetry enabled flag is expired. Will request a new one from the cache or "
                                    "from the server.");
                    const bool wasEnabled = IsTelemetryEnabled();
                    UpdateTelemetryEnabledByServer();
                    if (wasEnabled != IsTelemetryEnabled())
                    {
                        UpdateTolvaLoggerTelemetryHandler();
                    }
                    if (!wasEnabled && IsTelemetryEnabled())
                    {
                        batchStart = std::chrono::steady_clock::now();
                    }
                    else if (wasEnabled && !IsTelemetryEnabled())
                    {
                        const std::size_t dropped = TakePendingLogs().size();
                        if (0 != dropped)
                        {
                            KELVO_LOG_INFO(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                           "The server disabled the telemetry, dropped %zu telemetry logs", dropped);
                        }
                    }
                }
                if (!IsTelemetryEnabled())
                {
                    continue;
                }
                const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - batchStart)
                                                 .count();
                const std::size_t count = GetPendingLogCount();
                const bool timerPassed = elapsed > m_threadSettings.m_timerMs;
                // A negative batch size never triggers by count; 0 triggers at every pass.
                const bool batchFull = (m_threadSettings.m_batchSize >= 0) &&
                                       (count >= static_cast<std::size_t>(m_threadSettings.m_batchSize));
                if (!((timerPassed && (0 != count)) || batchFull))
                {
                    continue;
                }
                if (timerPassed)
                {
                    KELVO_LOG_DEBUG(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                    "%lld seconds passed, telemetry timer (%d) triggered: posting telemetry with %zu logs",
                                    static_cast<long long>(elapsed / 1000), m_threadSettings.m_timerMs / 1000, count);
                }
                else
                {
                    KELVO_LOG_DEBUG(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                    "Telemetry batch size (%d) reached: posting telemetry with %zu logs",
                                    m_threadSettings.m_batchSize, count);
                }
                PostTelemetry(TakePendingLogs(), false);
                batchStart = std::chrono::steady_clock::now();
            }
            // At the stop what waits is posted once more, while the service wants it; records
            // kept while it did not are freed with the handler.
            if (IsTelemetryEnabled() && (0 != GetPendingLogCount()))
            {
                const std::vector<TelemetryFrontendLog> remaining = TakePendingLogs();
                KELVO_LOG_DEBUG(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                "Stopping the telemetry, posting all %zu logs in the queue", remaining.size());
                PostTelemetry(remaining, true);
            }
        }
        catch (const std::exception& error)
        {
            KELVO_LOG_ERROR(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "The telemetry thread ended: %s",
                            error.what());
        }
        catch (...)
        {
            // The telemetry thread's body: nothing may leave a thread, and telemetry never fails the application.
            KELVO_LOG_ERROR(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "The telemetry thread ended.");
        }
    }

    void TolvaTelemetryHandler::UpdateTelemetryEnabledByServer()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS);
        const kelvo_string& host = m_threadSettings.m_host;
        DriverSupport::DSStringMemoryCache& cache = GetDriverWideFeatureFlagsCache(m_log);
        // The host's connections ask one at a time; a stop ends the wait.
        Support::CriticalSection& hostLock = cache.GetCriticalSection(host);
        while (!hostLock.TryEnter())
        {
            if (WaitForStop(std::chrono::milliseconds(20)))
            {
                return;
            }
        }
        struct HostLockGuard
        {
            ~HostLockGuard()
            {
                m_lock.Leave();
            }
            Support::CriticalSection& m_lock;
        } guard{hostLock};

        const std::int64_t now = Now() / 1000;
        TelemetryFeatureFlag flag;
        if (!GetCachedTelemetryFeatureFlag(GetDriverWideFeatureFlagsCache(m_log), host, now, flag, m_log))
        {
            const kelvo_string& endpoint = m_threadSettings.m_featureFlagsEndpoint;
            if (endpoint.empty())
            {
                KELVO_LOG_WARNING(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                  "Feature flag endpoint is not set, unable to get telemetry enabled flag from server.");
                m_telemetryEnabledExpiry = 0;
                m_isTelemetryEnabled = false;
                return;
            }
            KELVO_LOG_DEBUG(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Requesting from the feature flag endpoint: %s",
                            endpoint.c_str());
            std::vector<std::string> headers;
            kelvo_string authorization;
            if (m_threadSettings.m_authorization && m_threadSettings.m_authorization(authorization))
            {
                headers.push_back(authorization);
            }
            kelvo_string body;
            if (!m_transport->Get(endpoint, headers, body))
            {
                KELVO_LOG_ERROR(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Failed to get response from endpoint: %s",
                                endpoint.c_str());
                flag = UnansweredTelemetryFeatureFlag(now);
            }
            else
            {
                flag = ReadTelemetryFeatureFlag(body, now, m_log);
                CacheTelemetryFeatureFlag(cache, host, flag, now);
            }
        }
        m_telemetryEnabledExpiry = flag.m_expiry;
        m_isTelemetryEnabled = flag.m_isEnabled;
    }

    void TolvaTelemetryHandler::PostTelemetry(const std::vector<TelemetryFrontendLog>& in_batch, bool in_isFinal)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS);
        if (in_batch.empty())
        {
            KELVO_LOG_WARNING(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "PostTelemetry is called but nothing to post.");
            return;
        }
        std::vector<std::string> headers;
        kelvo_string authorization;
        if (!m_threadSettings.m_authorization || !m_threadSettings.m_authorization(authorization))
        {
            KELVO_LOG_ERROR(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                            "The AuthMech is not supported to send telemetry, please check your configuration.");
            return;
        }
        headers.push_back(authorization);
        kelvo_string reply;
        if (!m_transport->Post(m_threadSettings.m_postUrl, headers, GeneratePayload(in_batch), in_isFinal, reply))
        {
            KELVO_LOG_ERROR(m_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Failed to post telemetry to the server");
            return;
        }
        ReadTelemetryPostReply(reply, in_batch.size(), m_log);
    }
}
