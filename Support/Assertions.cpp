#include "Support/Assertions.h"

#include "Support/ExceptionMessage.h"
#include "Support/KelvoStringUtils.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Kelvo
{
AbortHelper::AbortHelper(const char* in_function, const char* in_file, int in_line, const char* in_formatText) noexcept :
    m_function(in_function),
    m_file(in_file),
    m_line(in_line),
    m_formatText(in_formatText),
    m_written(false)
{
    std::fprintf(stderr, "kelvo_abort() called from %s%s at %s:%d for reason: ",
                 (in_function != nullptr) ? in_function : "<UNKNOWN>", (in_function != nullptr) ? "()" : "",
                 (in_file != nullptr) ? in_file : "?", in_line);
}

void AbortHelper::Format(const char* in_format, ...)
{
    va_list args;
    va_start(args, in_format);
    try
    {
        VFormat(in_format, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

void AbortHelper::VFormat(const char* in_format, va_list in_args)
{
    std::fputs("\n\n", stderr);
    va_list traceArgs;
    va_copy(traceArgs, in_args);
    try
    {
        kelvo_vtrace(KELVO_TRACE_ERROR, m_function, m_file, m_line, in_format, traceArgs);
    }
    catch (...)
    {
        va_end(traceArgs);
        throw;
    }
    va_end(traceArgs);
    va_list printArgs;
    va_copy(printArgs, in_args);
    std::vfprintf(stderr, in_format, printArgs);
    va_end(printArgs);
    std::fputs("\n", stderr);
    m_written = true;
}

void AbortHelper::Abort() noexcept
{
    if (!m_written)
    {
        bool fixedText = false;
        const char* message = kelvo_getCurrentExceptionMessageNoFail(&fixedText);
        try
        {
            Format("Exception occurred while evaluating abort message [%s]: %s",
                   (m_formatText != nullptr) ? m_formatText : "", message);
        }
        catch (...)
        {
            // The abort goes on: the plain line stands in for the formatted one.
            std::fprintf(stderr, "Exception occurred while evaluating abort message [%s]: %s\n",
                         (m_formatText != nullptr) ? m_formatText : "", message);
        }
    }
    try
    {
        kelvo_tstack(KELVO_TRACE_ERROR, m_function, m_file, m_line);
    }
    catch (...)
    {
        // The process aborts next: a trace that fails must not stop it.
    }
    PrintStackTrace(stderr);
    std::fflush(nullptr);
    std::abort();
}

namespace Impl
{
void throw_assertion_exception(const char* in_function, const char* in_file, int in_line, const char* in_format, ...)
{
    kelvo_string text;
    va_list args;
    va_start(args, in_format);
    try
    {
        const kelvo_string message = Support::VFormatString(in_format, args);
        text = Support::FormatString("Assertion Failed at %s:%s:%d: ", in_function, in_file, in_line) + message;
    }
    catch (...)
    {
        va_end(args);
        KELVO_TSTACK(KELVO_TRACE_ERROR);
        KELVO_RETHROW();
    }
    va_end(args);
    KELVO_TRACE(KELVO_TRACE_ERROR, "%s", text.c_str());
    kelvo_tstack(KELVO_TRACE_ERROR, in_function, in_file, in_line);
    throw AssertionFailure(text);
}
}
}
