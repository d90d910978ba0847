#pragma once

#include <cstdarg>

#include "Support/VaListEnd.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ErrorException;
}

namespace Kelvo::DSI
{
    /// The text the DSI loggers write for an exception: localized through the installed DSI
    /// driver's message source in in_locale, or the exception's own text when no driver is
    /// installed.
    Support::kelvo_wstring ExceptionLogText(const Support::ErrorException& in_exception, const kelvo_string& in_locale);

    /// True when a logger whose namespace is in_loggerNamespace admits a record from
    /// in_namespace: the record's namespace begins with the logger's, and an empty logger
    /// namespace admits every record (a null record namespace only then).
    bool NamespaceBeginsWith(const char* in_namespace, const kelvo_string& in_loggerNamespace);
}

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
