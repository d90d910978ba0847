#include "ODBC/Statement/QueryManager.h"

#include <atomic>

#include "ODBC/QueryManager/QueryManagerFactory.h"

namespace Kelvo::ODBC
{
    namespace
    {
        std::atomic<IQueryManagerFactory*>& InstalledQueryManagerFactory()
        {
            static std::atomic<IQueryManagerFactory*> s_factory{nullptr};
            return s_factory;
        }
    }

    IQueryManagerFactory& IQueryManagerFactory::GetInstance()
    {
        IQueryManagerFactory* const installed = InstalledQueryManagerFactory().load(std::memory_order_acquire);
        if (nullptr != installed)
        {
            return *installed;
        }
        return QueryManagerFactory::GetDefault();
    }

    void IQueryManagerFactory::SetInstance(IQueryManagerFactory* in_factory)
    {
        InstalledQueryManagerFactory().store(in_factory, std::memory_order_release);
    }
}
