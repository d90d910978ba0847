// The data-engine context's parameter registry, kept with the parameter type it reads: the
// context itself stands below the algebraic tree and knows a parameter only by name.
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"

#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void DSIExtDataEngineContext::RegisterParameter(AEParameter* in_parameter)
    {
        KELVO_ASSERT(in_parameter);
        m_parameterReferences.emplace_back(in_parameter);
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
