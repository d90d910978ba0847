#pragma once

#include <functional>

#include <gssapi/gssapi.h>

namespace Kelvo::Support
{
    /// The GSSAPI entry points that turn a status value into texts: the linked ones, or
    /// those of a library loaded at run time.
    struct GssStatusFunctions
    {
        OM_uint32 (*m_displayStatus)(OM_uint32*, OM_uint32, int, gss_OID, OM_uint32*, gss_buffer_t);
        OM_uint32 (*m_releaseBuffer)(OM_uint32*, gss_buffer_t);
    };

    /// Hands every message text of one status value (a major status with GSS_C_GSS_CODE, a
    /// mechanism's minor status with GSS_C_MECH_CODE) to in_onMessage, in order, releasing
    /// each buffer after use. False when the library could not display the value; the
    /// messages handed over before stay.
    bool ForEachGssStatusMessage(const GssStatusFunctions& in_functions,
                                 OM_uint32 in_value,
                                 int in_statusType,
                                 gss_OID in_mechanism,
                                 const std::function<void(const char* in_text, std::size_t in_length)>& in_onMessage);
}
