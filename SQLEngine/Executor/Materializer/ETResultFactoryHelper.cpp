#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"

#include <atomic>

#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        std::atomic<ETResultFactoryHelper::Creator>& InstalledResultFactoryCreator()
        {
            // Constant-initialised and trivially destructible: nothing to destroy at exit.
            static std::atomic<ETResultFactoryHelper::Creator> s_creator{nullptr};
            return s_creator;
        }
    }

    std::unique_ptr<ETResultFactory> ETResultFactoryHelper::Create(
        AEStatement& in_statement,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext)
    {
        const Creator creator = InstalledResultFactoryCreator().load();
        std::unique_ptr<ETResultFactory> factory;
        if (nullptr != creator)
        {
            factory = creator(in_statement, in_executorContext);
        }
        if (!factory)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_OPT_FEAT_NOT_IMPL));
        }
        return factory;
    }

    ETResultFactoryHelper::Creator ETResultFactoryHelper::SetCreator(Creator in_creator)
    {
        return InstalledResultFactoryCreator().exchange(in_creator);
    }
}
