#include "Support/Security/SecurityReporting.h"

#include <vector>

#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support::SecurityReporting
{
    void LogEntrance(ILogger* in_logger, const char* in_className, const char* in_functionName, const char* in_file,
                     int in_line)
    {
        LogEntranceIn(in_logger, LOG_NAMESPACE, in_className, in_functionName, in_file, in_line);
    }

    void LogEntranceIn(ILogger* in_logger, const char* in_namespace, const char* in_className,
                       const char* in_functionName, const char* in_file, int in_line)
    {
        if (Impl::ShouldLogOrTr4ce(in_logger, Impl::ToLogLevel(LOG_KIND_FUNCTION_ENTRANCE)))
        {
            Impl::LogAndOrTr4ce(in_logger, LOG_KIND_FUNCTION_ENTRANCE, true, in_file, in_namespace, in_className,
                                in_functionName, in_line, "%s", "unused");
        }
    }

    void ThrowFailure(ILogger* in_logger, const char* in_className, const char* in_functionName, const char* in_file,
                      int in_line, const char* in_messageFormat, SupportErrorType in_errorType,
                      const kelvo_wstring& in_text)
    {
        ThrowFailureIn(in_logger, LOG_NAMESPACE, in_className, in_functionName, in_file, in_line, in_messageFormat,
                       in_errorType, in_text);
    }

    void ThrowFailureIn(ILogger* in_logger, const char* in_namespace, const char* in_className,
                        const char* in_functionName, const char* in_file, int in_line, const char* in_messageFormat,
                        SupportErrorType in_errorType, const kelvo_wstring& in_text)
    {
        if (Impl::ShouldLogOrTr4ce(in_logger, Impl::ToLogLevel(LOG_KIND_ERROR)))
        {
            // Log texts are UTF-8.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            Impl::LogAndOrTr4ce(in_logger, LOG_KIND_ERROR, false, in_file, in_namespace, in_className,
                                in_functionName, in_line, in_messageFormat, in_text.GetAsUTF8().c_str());
#pragma GCC diagnostic pop
        }
        KELVO_TRACE_THROW(SupportException(SupportError(in_errorType), {LocalizableString(in_text)}));
        throw SupportException(SupportError(in_errorType), std::vector<LocalizableString>{LocalizableString(in_text)});
    }

    void ThrowUnsupportedOperation(const char* in_operation, const char* in_file, int in_line)
    {
        LocalizableStringVecBuilder parameters(3);
        parameters.AddParameter(in_operation).AddParameter(in_file).AddParameter(static_cast<std::int64_t>(in_line));
        KELVO_THROW(InvalidOperationException(SupportError(KV_ERR_INVALID_OPR), std::move(parameters.GetParameters())));
    }
}
