#include "Core/TolvaTelemetryHandler.h"

#include <chrono>
#include <iterator>

#include "Core/TolvaSettings.h"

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
        CriticalSectionLock lock(m_logsLock);
        m_isStopped = true;
    }
}
