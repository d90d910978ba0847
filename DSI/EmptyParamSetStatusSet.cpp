/*
 * Keeps the one status value of a batch's single parameter set.
 */
#include "DSI/EmptyParamSetStatusSet.h"

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    ParameterSetStatus EmptyParamSetStatusSet::GetStatus(std::uint32_t in_statusIndex)
    {
        // Set numbers start at 1, so index 0 fails too.
        KELVO_ASSERT(in_statusIndex == 1);
        return m_status;
    }

    void EmptyParamSetStatusSet::SetStatus(std::uint32_t in_statusIndex, ParameterSetStatus in_status)
    {
        KELVO_ASSERT(in_statusIndex == 1);
        m_status = in_status;
    }

    std::uint32_t EmptyParamSetStatusSet::GetStatusSetCount()
    {
        return 1;
    }

    bool EmptyParamSetStatusSet::IsEmpty()
    {
        // There is one status to read, even without parameters.
        return false;
    }
}
