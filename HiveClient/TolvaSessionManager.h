#pragma once

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Tolva
{
    /// The connection's session bookkeeping: the initial namespace (catalog and schema) a
    /// session is opened with, so that a session opened again continues where the
    /// application left it.
    ///
    /// Its lock is taken before the current-database manager's whenever both are held:
    /// the manager never calls in here while it holds its own lock.
    class TolvaSessionManager
    {
    public:
        TolvaSessionManager() = default;
        virtual ~TolvaSessionManager() = default;

        TolvaSessionManager(const TolvaSessionManager&) = delete;
        TolvaSessionManager& operator=(const TolvaSessionManager&) = delete;

        virtual void SetCatalogInInitialNamespace(const kelvo_string& in_catalog);
        virtual void SetSchemaInInitialNamespace(const kelvo_string& in_schema);

        kelvo_string GetInitialCatalog() const;
        kelvo_string GetInitialSchema() const;

        /// The session lock; held by the session's own round trips.
        Support::CriticalSection& GetLock()
        {
            return m_lock;
        }

    private:
        mutable Support::CriticalSection m_lock;
        kelvo_string m_initialCatalog;
        kelvo_string m_initialSchema;
    };
}
