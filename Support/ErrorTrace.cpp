/*
 * Turns messages and exceptions into lines of the low-level trace. The variadic functions pass
 * their arguments to kelvo_vtrace, or print them into a buffer first when a prefix must go in
 * front. For an exception being handled, Impl::TraceCurrentException converts it to an
 * ErrorException and lets TraceErrorException write its text, falling back to a fixed line if that
 * fails.
 */
#include "Support/ErrorTrace.h"

#include <cerrno>

#include "Support/ErrorException.h"
#include "tools/ErrnoKeeper.h"
#include "tools/PrintBuffer.h"

namespace Kelvo
{
    void kelvo_trace_with_prefix(const kelvo_string& in_prefix, const char* in_functionName, const char* in_file,
                                 int in_line, const char* in_format, ...)
    {
        // Declared first, so it is destroyed last, after the buffer and the trace calls that could
        // change errno.
        ErrnoKeeper keeper;
        va_list args;
        va_start(args, in_format);
        try
        {
            if (in_prefix.empty())
            {
                kelvo_vtrace(KELVO_TRACE_ERROR, in_functionName, in_file, in_line, in_format, args);
            }
            else
            {
                // Prefix and message are joined before tracing: prefix "conn" with format "rows
                // %d" and 3 gives "conn rows 3". The result goes out through "%s", because a
                // percent sign in it would otherwise be read as a new conversion.
                StackPrintBuffer buffer;
                buf_append(&buffer, in_prefix.data(), in_prefix.size());
                buf_append(&buffer, " ", 1);
                buf_vprintf(&buffer, in_format, args);
                kelvo_trace(KELVO_TRACE_ERROR, in_functionName, in_file, in_line, "%s", buffer.Data());
            }
        }
        catch (...)
        {
            va_end(args);
            KELVO_RETHROW();
        }
        va_end(args);
    }

    void kelvo_trace_v(int in_level, const char* in_functionName, const char* in_file, int in_line,
                       const char* in_format, ...)
    {
        va_list args;
        va_start(args, in_format);
        try
        {
            kelvo_vtrace(in_level, in_functionName, in_file, in_line, in_format, args);
        }
        catch (...)
        {
            // A va_start needs its va_end in the same function, so the throwing path must close
            // the list too.
            va_end(args);
            throw;
        }
        va_end(args);
    }
}

namespace Kelvo::Support
{
    void TraceErrorException(const kelvo_string& in_prefix, const char* in_functionName, const char* in_file,
                             int in_line, const ErrorException& in_exception)
    {
        const kelvo_string text = in_exception.GetMessageText().GetAsAnsiString();
        if (in_prefix.empty())
        {
            kelvo_trace(KELVO_TRACE_ERROR, in_functionName, in_file, in_line, "Exception: %s", text.c_str());
        }
        else
        {
            kelvo_trace(KELVO_TRACE_ERROR, in_functionName, in_file, in_line, "%s Exception: %s", in_prefix.c_str(),
                        text.c_str());
        }
    }

    namespace Impl
    {
        void TraceCurrentException(const kelvo_string& in_prefix, const char* in_functionName, const char* in_file,
                                   int in_line) noexcept
        {
            try
            {
                // Conversion, text building and tracing all run inside the try, since an exception
                // leaving a noexcept function would terminate the program.
                TraceErrorException(in_prefix, in_functionName, in_file, in_line,
                                    ErrorException::GetCurrentExceptionAsErrorException());
            }
            catch (...)
            {
                // Tracing must not throw: a plain line stands in for the error's.
                try
                {
                    kelvo_trace(KELVO_TRACE_ERROR, in_functionName, in_file, in_line, "%s",
                                "KELVO_ERROR_TRACE(ErrorException::GetCurrentExceptionAsErrorException()) threw!");
                }
                catch (...)
                {
                    // Nothing is left to report with.
                }
            }
        }
    }
}
