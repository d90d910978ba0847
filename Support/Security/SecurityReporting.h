#pragma once

// Logging and failure reports shared by the security classes.

#include "Support/Exceptions/SupportError.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;

    namespace SecurityReporting
    {
        /// Namespace of every log line of the security classes.
        inline constexpr const char* LOG_NAMESPACE = "Kelvo::Support";

        /// The function-entrance line (TRACE) of an operation, under its given name.
        void LogEntrance(ILogger* in_logger, const char* in_className, const char* in_functionName,
                         const char* in_file, int in_line);

        /// The same, for a class of another namespace.
        void LogEntranceIn(ILogger* in_logger, const char* in_namespace, const char* in_className,
                           const char* in_functionName, const char* in_file, int in_line);

        /// Logs in_messageFormat (one "%s" for the text) at ERROR, then throws a
        /// SupportException of the type with the text as its one parameter.
        [[noreturn]] void ThrowFailure(ILogger* in_logger, const char* in_className, const char* in_functionName,
                                       const char* in_file, int in_line, const char* in_messageFormat,
                                       SupportErrorType in_errorType, const kelvo_wstring& in_text);

        /// The same, for a class of another namespace.
        [[noreturn]] void ThrowFailureIn(ILogger* in_logger, const char* in_namespace, const char* in_className,
                                         const char* in_functionName, const char* in_file, int in_line,
                                         const char* in_messageFormat, SupportErrorType in_errorType,
                                         const kelvo_wstring& in_text);

        /// Throws InvalidOperationException (KV_ERR_INVALID_OPR) for an operation the
        /// credentials refuse, with the operation's name, the source file and the line.
        [[noreturn]] void ThrowUnsupportedOperation(const char* in_operation, const char* in_file, int in_line);
    }
}

/// The entrance line of the calling operation under an explicit name.
#define KELVO_SECURITY_ENTRANCE(in_logger, in_className, in_functionName) \
    ::Kelvo::Support::SecurityReporting::LogEntrance((in_logger), (in_className), (in_functionName), __FILE__, __LINE__)

/// A failure report from the calling operation (its own name).
#define KELVO_SECURITY_FAIL(in_logger, in_className, in_messageFormat, in_errorType, in_text)                   \
    ::Kelvo::Support::SecurityReporting::ThrowFailure((in_logger), (in_className), __func__, __FILE__, __LINE__, \
                                                      (in_messageFormat), (in_errorType), (in_text))
