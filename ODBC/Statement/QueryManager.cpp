/*
 * Keeps two process-wide factory pointers, an installed one and a default one, and hands out the
 * installed one whenever it is set. Both are borrowed, stored with release order and read with
 * acquire order.
 */
#include "ODBC/Statement/QueryManager.h"

#include <atomic>

namespace Kelvo::ODBC
{
    namespace
    {
        std::atomic<IQueryManagerFactory*>& InstalledQueryManagerFactory()
        {
            // A function-local static is initialized on first use, so a factory can register
            // itself while the library loads, whatever the initialization order.
            static std::atomic<IQueryManagerFactory*> s_factory{nullptr};
            return s_factory;
        }

        std::atomic<IQueryManagerFactory*>& DefaultQueryManagerFactory()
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
        // Precondition: with nothing installed, SetDefault has already run.
        return *DefaultQueryManagerFactory().load(std::memory_order_acquire);
    }

    void IQueryManagerFactory::SetDefault(IQueryManagerFactory& in_factory)
    {
        DefaultQueryManagerFactory().store(&in_factory, std::memory_order_release);
    }

    void IQueryManagerFactory::SetInstance(IQueryManagerFactory* in_factory)
    {
        InstalledQueryManagerFactory().store(in_factory, std::memory_order_release);
    }
}
