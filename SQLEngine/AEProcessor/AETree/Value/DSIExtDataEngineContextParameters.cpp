// The data-engine context's parameter registry, kept with the parameter type it reads: the
// context itself stands below the algebraic tree and knows a parameter only by name.
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "Support/Assertions.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The context's reference to a registered parameter. The context holds shared
        /// objects by their common base, and a value node keeps a count of its own; the
        /// keeper is cut with the statement's nodes.
        class ParameterKeeper final : public Support::UnsafeSharedObject
        {
        public:
            KELVO_AE_NODE_ALLOCATION

            explicit ParameterKeeper(AEParameter* in_parameter) : m_parameter(in_parameter)
            {
            }

        private:
            const AEValueExprPtr m_parameter;
        };
    }

    void DSIExtDataEngineContext::RegisterParameter(AEParameter* in_parameter)
    {
        KELVO_ASSERT(in_parameter);
        Support::SharedPtr<Support::UnsafeSharedObject> keeper(new ParameterKeeper(in_parameter));
        m_parameterReferences.push_back(std::move(keeper));
        m_allParameters.push_back(in_parameter);
        if (in_parameter->UseDefaultValue())
        {
            m_defaultParameters.push_back(in_parameter);
        }
        else
        {
            m_nonDefaultParameters.push_back(in_parameter);
        }
    }
}
