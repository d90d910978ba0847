#pragma once

// Assertions of the Support library and every layer above it:
// - KELVO_ASSERT throws an AssertionFailure (a std::runtime_error) "Assertion Failed at
//   <function>:<file>:<line>: <condition>", for the trace and the tests: the ODBC layer
//   shows applications a fixed text instead (GetCurrentExceptionMessageForApplication);
// - kelvo_abort / KELVO_ABORT_ASSERT report the reason to stderr and to the trace,
//   print the stack and end the process, for places an exception must not leave
//   (destructors, reference counts, clean-up paths).

#include <cstdarg>
#include <stdexcept>

namespace Kelvo
{
    /// A failed KELVO_ASSERT: what() names the function, the source file and line and the
    /// condition.
    class AssertionFailure : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Reports a fatal condition and ends the process; lives on the stack of the
    // failing function for the duration of the report.
    class AbortHelper
    {
    public:
        // Prints "kelvo_abort() called from <function>() at <file>:<line> for reason: " to stderr.
        AbortHelper(const char* in_function, const char* in_file, int in_line, const char* in_formatText) noexcept;

        // Prints the reason to stderr and to the trace. May throw when the reason
        // cannot be formatted; Abort then prints a fallback text.
        void Format(const char* in_format, ...) __attribute__((format(printf, 2, 3)));
        void VFormat(const char* in_format, va_list in_args) __attribute__((format(printf, 2, 0)));

        // Prints the fallback reason when none was printed (call it inside the
        // handler of the exception that stopped Format), the stack, flushes every
        // stream and ends the process with abort().
        [[noreturn]] void Abort() noexcept;

    private:
        const char* m_function;
        const char* m_file;
        int m_line;
        const char* m_formatText;
        bool m_written;
    };

    namespace Impl
    {
        // Throws AssertionFailure "Assertion Failed at <function>:<file>:<line>: "
        // followed by the formatted message, after tracing it and the stack.
        [[noreturn]] void throw_assertion_exception(const char* in_function, const char* in_file, int in_line,
                                                    const char* in_format, ...)
            __attribute__((format(printf, 4, 5)));
    }
}

// Fatal report with a printf-style reason; never returns.
#define kelvo_abort(in_format, ...)                                                        \
    do                                                                                     \
    {                                                                                      \
        ::Kelvo::AbortHelper kelvo_abort_helper_(__func__, __FILE__, __LINE__, (in_format)); \
        try                                                                                \
        {                                                                                  \
            kelvo_abort_helper_.Format((in_format)__VA_OPT__(, ) __VA_ARGS__);             \
        }                                                                                  \
        catch (...)                                                                        \
        {                                                                                  \
            kelvo_abort_helper_.Abort();                                                   \
        }                                                                                  \
        kelvo_abort_helper_.Abort();                                                       \
    } while (0)

// Fatal assertion: "Assertion Failed: <condition>".
#define KELVO_ABORT_ASSERT(in_condition)                                                   \
    do                                                                                     \
    {                                                                                      \
        if (!(in_condition))                                                               \
        {                                                                                  \
            kelvo_abort("Assertion Failed: %s", #in_condition);                            \
        }                                                                                  \
    } while (0)

// Throwing assertion: "Assertion Failed at <function>:<file>:<line>: <condition>".
#define KELVO_ASSERT(in_condition)                                                         \
    do                                                                                     \
    {                                                                                      \
        if (!(in_condition))                                                               \
        {                                                                                  \
            ::Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "%s", #in_condition); \
        }                                                                                  \
    } while (0)

// Throwing assertion with its own printf-style message.
#define KELVO_ASSERT_MSG(in_condition, ...)                                                \
    do                                                                                     \
    {                                                                                      \
        if (!(in_condition))                                                               \
        {                                                                                  \
            ::Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, __VA_ARGS__); \
        }                                                                                  \
    } while (0)
