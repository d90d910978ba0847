#include "ODBC/Statement/QueryManager.h"

#include <atomic>

#include "DSI/IResult.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// Refuses to execute: the build has no execution layer installed.
        class UnavailableQueryManagerFactory : public IQueryManagerFactory
        {
        public:
            std::unique_ptr<QueryManager> MakePreparedQueryManager(
                QueryKind,
                DSI::IDataEngine&,
                const Support::kelvo_wstring&,
                Statement&) override
            {
                Refuse();
            }

            std::unique_ptr<QueryManager> MakeCatalogQueryManager(std::unique_ptr<DSI::IResult>, Statement&) override
            {
                Refuse();
            }

        private:
            [[noreturn]] static void Refuse()
            {
                throw Support::ErrorException(
                    Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, Support::kelvo_wstring(u"FeatureNotImplemented"));
            }
        };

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
        // Never destroyed: statements may still be freed while the process exits.
        static UnavailableQueryManagerFactory* const s_default = new UnavailableQueryManagerFactory();
        return *s_default;
    }

    void IQueryManagerFactory::SetInstance(IQueryManagerFactory* in_factory)
    {
        InstalledQueryManagerFactory().store(in_factory, std::memory_order_release);
    }
}
