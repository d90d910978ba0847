#pragma once

// Writing exceptions and prefixed messages to the low-level trace, for catch blocks that
// swallow an exception and for code that traces events without a logger line.

#include <cstdarg>

#include "Support/KelvoStringUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    /// Traces a printf message at level 1 behind a prefix and one blank (no blank and no
    /// prefix when the prefix is empty). The caller's errno survives.
    void kelvo_trace_with_prefix(const kelvo_string& in_prefix, const char* in_functionName, const char* in_file,
                                 int in_line, const char* in_format, ...) __attribute__((format(printf, 5, 6)));

    /// The varargs front of kelvo_vtrace.
    void kelvo_trace_v(int in_level, const char* in_functionName, const char* in_file, int in_line,
                       const char* in_format, ...) __attribute__((format(printf, 5, 6)));
}

namespace Kelvo::Support
{
    class ErrorException;

    /// Traces an exception's text (in the application encoding) at level 1:
    /// "<prefix> Exception: <text>", or "Exception: <text>" with an empty prefix.
    void TraceErrorException(const kelvo_string& in_prefix, const char* in_functionName, const char* in_file,
                             int in_line, const ErrorException& in_exception);

    namespace Impl
    {
        /// The body of KELVO_ERROR_TRACE: traces the exception being handled, converted to an
        /// ErrorException; when that fails, traces a fixed line instead. Never throws. Only
        /// inside a catch block.
        void TraceCurrentException(const kelvo_string& in_prefix, const char* in_functionName, const char* in_file,
                                   int in_line) noexcept;
    }
}

/// For catch blocks that swallow an exception: traces it at level 1 with the caller's
/// position while the trace is on.
#define KELVO_ERROR_TRACE()                                                                     \
    do                                                                                          \
    {                                                                                           \
        if (KELVO_TRACE_ENABLED())                                                              \
        {                                                                                       \
            ::Kelvo::Support::Impl::TraceCurrentException(::Kelvo::kelvo_string(), __func__, __FILE__, __LINE__); \
        }                                                                                       \
    } while (0)
