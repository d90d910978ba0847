#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"

namespace Kelvo::SQLEngine
{
    ETKelvoMaterializer::ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext) :
        ETMaterializer(in_executorContext)
    {
    }

    ETKelvoMaterializer::~ETKelvoMaterializer() = default;
}
