#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/SESqlEngineException.h"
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

    ETValueExprPtr ETMaterializer::MaterializeValueExpr(AEValueExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        SETHROW_INVALID_OPR("MaterializeValueExpr");
    }

    ETValueListPtr ETMaterializer::MaterializeValueList(AEValueList* in_list)
    {
        KELVO_ASSERT_MSG(nullptr != in_list, "in_node");
        std::vector<ETValueExprPtr> elements;
        elements.reserve(in_list->GetSize());
        for (std::size_t i = 0; i < in_list->GetSize(); ++i)
        {
            elements.push_back(MaterializeValueExpr(in_list->GetElement(i)));
        }
        return std::make_unique<ETValueList>(std::move(elements));
    }
}
