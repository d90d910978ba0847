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
