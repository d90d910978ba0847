#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETKelvoMaterializer::ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext) :
        m_executorContext(in_executorContext)
    {
        KELVO_ASSERT(!m_executorContext.IsNull());
    }

    ETKelvoMaterializer::~ETKelvoMaterializer() = default;
}
