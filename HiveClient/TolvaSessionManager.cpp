#include "HiveClient/TolvaSessionManager.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;

    void TolvaSessionManager::SetCatalogInInitialNamespace(const kelvo_string& in_catalog)
    {
        CriticalSectionLock lock(m_lock);
        m_initialCatalog = in_catalog;
    }

    void TolvaSessionManager::SetSchemaInInitialNamespace(const kelvo_string& in_schema)
    {
        CriticalSectionLock lock(m_lock);
        m_initialSchema = in_schema;
    }

    kelvo_string TolvaSessionManager::GetInitialCatalog() const
    {
        CriticalSectionLock lock(m_lock);
        return m_initialCatalog;
    }

    kelvo_string TolvaSessionManager::GetInitialSchema() const
    {
        CriticalSectionLock lock(m_lock);
        return m_initialSchema;
    }
}
