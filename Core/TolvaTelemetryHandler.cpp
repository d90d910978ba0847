#include "Core/TolvaTelemetryHandler.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;

    void TolvaTelemetryHandler::AddDriverErrorInfo(const kelvo_string& /* in_sqlState */, const kelvo_string& /* in_message */)
    {
        CriticalSectionLock lock(m_lock);
        if (!m_isStopped)
        {
            ++m_driverErrorCount;
        }
    }

    void TolvaTelemetryHandler::SetSessionId(const kelvo_string& in_sessionId)
    {
        CriticalSectionLock lock(m_lock);
        m_sessionId = in_sessionId;
    }

    void TolvaTelemetryHandler::SetSqlStatementId(const kelvo_string& in_statementId)
    {
        CriticalSectionLock lock(m_lock);
        m_sqlStatementId = in_statementId;
    }

    kelvo_string TolvaTelemetryHandler::GetSqlStatementId() const
    {
        CriticalSectionLock lock(m_lock);
        return m_sqlStatementId;
    }

    void TolvaTelemetryHandler::AddDriverConnectionLog()
    {
        CriticalSectionLock lock(m_lock);
        if (!m_isStopped)
        {
            ++m_driverConnectionLogCount;
        }
    }

    kelvo_string TolvaTelemetryHandler::GetSessionId() const
    {
        CriticalSectionLock lock(m_lock);
        return m_sessionId;
    }

    std::size_t TolvaTelemetryHandler::GetDriverConnectionLogCount() const
    {
        CriticalSectionLock lock(m_lock);
        return m_driverConnectionLogCount;
    }

    void TolvaTelemetryHandler::OnThreadExit()
    {
        CriticalSectionLock lock(m_lock);
        m_isStopped = true;
    }

    std::size_t TolvaTelemetryHandler::GetDriverErrorCount() const
    {
        CriticalSectionLock lock(m_lock);
        return m_driverErrorCount;
    }
}
