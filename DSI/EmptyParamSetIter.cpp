/*
 * Steps once over a single parameter set without parameters.
 */
#include "DSI/EmptyParamSetIter.h"

namespace Kelvo::DSI
{
    bool EmptyParamSetIter::Next()
    {
        // m_current is both set number and end mark: 0 before the first Next, 1 from then on.
        if (0 != m_current)
        {
            return false;
        }
        m_current = 1;
        return true;
    }

    IParameterSet* EmptyParamSetIter::GetParameterSet()
    {
        // Points into this iterator, so it must not outlive it.
        return &m_set;
    }

    std::uint32_t EmptyParamSetIter::GetCurrentParameterSetNumber()
    {
        return m_current;
    }

    std::uint32_t EmptyParamSetIter::GetParameterSetCount()
    {
        return 1;
    }

    bool EmptyParamSetIter::IsEmpty()
    {
        return true;
    }

    void EmptyParamSetIter::EmptyParameterSet::GetParameters(std::vector<IParameterSource*>& out_parameters)
    {
        out_parameters.clear();
    }

    std::uint16_t EmptyParamSetIter::EmptyParameterSet::GetParameterCount()
    {
        return 0;
    }
}
