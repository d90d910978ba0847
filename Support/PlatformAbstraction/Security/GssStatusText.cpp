#include "Support/PlatformAbstraction/Security/GssStatusText.h"

namespace Kelvo::Support
{
    bool ForEachGssStatusMessage(const GssStatusFunctions& in_functions,
                                 OM_uint32 in_value,
                                 int in_statusType,
                                 gss_OID in_mechanism,
                                 const std::function<void(const char* in_text, std::size_t in_length)>& in_onMessage)
    {
        OM_uint32 messageContext = 0;
        do
        {
            OM_uint32 minor = 0;
            gss_buffer_desc text{0, nullptr};
            if (GSS_ERROR(in_functions.m_displayStatus(&minor, in_value, in_statusType, in_mechanism, &messageContext,
                                                       &text)))
            {
                return false;
            }
            in_onMessage(static_cast<const char*>(text.value), text.length);
            in_functions.m_releaseBuffer(&minor, &text);
        } while (0 != messageContext);
        return true;
    }
}
