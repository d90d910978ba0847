#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETMaterializer::ETMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext) :
        m_executorContext(in_executorContext)
    {
        KELVO_ASSERT(!m_executorContext.IsNull());
    }

    ETMaterializer::~ETMaterializer() = default;

    const Support::SharedPtr<DSIExtExecutorContext>& ETMaterializer::GetExecutorContext() const
    {
        KELVO_ASSERT(!m_executorContext.IsNull());
        return m_executorContext;
    }
}
