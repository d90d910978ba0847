#pragma once

#include <cstdarg>

#include "Support/VaListEnd.h"

/// The body of the printf-style operations of the DSI loggers (their parameters named
/// in_namespace, in_className, in_functionName and in_messageFormat, then "..."): the
/// logger's level and namespace filter (IsAccepted), then one line handed to in_writer with
/// in_first, the names, the format and the started argument list.
#define KELVO_DSI_LOG_ACCEPTED_LINE(in_level, in_writer, in_first)                                       \
    do                                                                                                 \
    {                                                                                                  \
        if (!IsAccepted((in_level), in_namespace))                                                     \
        {                                                                                              \
            return;                                                                                    \
        }                                                                                              \
        va_list args;                                                                                  \
        va_start(args, in_messageFormat);                                                              \
        const ::Kelvo::Support::VaListEnd end(args);                                                   \
        in_writer((in_first), in_namespace, in_className, in_functionName, in_messageFormat, args);    \
    } while (0)
