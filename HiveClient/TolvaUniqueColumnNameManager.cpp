/*
 * Turns the text of one server setting into an atomic flag and, for callers that find the setting
 * unsettled, reads that flag under the value lock.
 */
#include "HiveClient/TolvaUniqueColumnNameManager.h"

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* UNIQUE_NAME_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* UNIQUE_NAME_LOG_CLASS = "QOTolvaUniqueColumnNameManager";
    }

    TolvaUniqueColumnNameManager::~TolvaUniqueColumnNameManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, UNIQUE_NAME_LOG_NAMESPACE, UNIQUE_NAME_LOG_CLASS);
    }

    std::string TolvaUniqueColumnNameManager::GetSSPKeyName() const
    {
        return "hive.resultset.use.unique.column.names";
    }

    void TolvaUniqueColumnNameManager::ApplySettingsFromSSPValue(const std::string& in_value)
    {
        if (in_value.empty())
        {
            return;
        }
        // "FALSE" gives off, while "0", "no" or " false" give on. Relaxed order is enough because
        // the flag publishes no other data.
        m_isEnabled.store(!Support::EqualsNoCase(in_value, "false"), std::memory_order_relaxed);
    }

    bool TolvaUniqueColumnNameManager::ReadUnderValueLock(ITolvaHiveClient* in_client)
    {
        // RefreshSSProperty and the load stay under one lock, so the value cannot be changed
        // between them by a holder of that lock.
        Support::CriticalSectionLock lock(m_valueLock);
        RefreshSSProperty(in_client);
        return m_isEnabled.load(std::memory_order_relaxed);
    }
}
