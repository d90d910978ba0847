#pragma once

// Low-level trace: a process-wide diagnostic channel that works before any
// logger or setting exists, from any thread, and never changes errno.
//
// It is switched on by a short specification, TR4CE=<level>[letters][:path],
// read from the environment at the first trace call or handed over from the
// driver-wide setting at start-up.
//
// Call sites use the macros at the end of this header: they test the trace
// word before evaluating any argument, so a disabled trace costs one load.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Kelvo
{
    // Value of the trace word until the TR4CE setting has been read.
    inline constexpr std::int32_t KELVO_TRACE_UNSET = INT32_MAX;

    // Bits 0 to 7 of the trace word: the level (0 = off).
    inline constexpr std::int32_t KELVO_TRACE_LEVEL_MASK = 0xFF;

    // Flag bits of the trace word and the letters that set them.
    inline constexpr std::int32_t KELVO_TRACE_FLAG_FLUSH   = 0x100;   // 'f': 4096-byte stream buffer, dumps flush at the end
    inline constexpr std::int32_t KELVO_TRACE_FLAG_UPTIME  = 0x200;   // 's': " @%.5f" seconds since tracing started
    inline constexpr std::int32_t KELVO_TRACE_FLAG_THREAD  = 0x400;   // 't': " tid:%s"
    inline constexpr std::int32_t KELVO_TRACE_FLAG_NOFILE  = 0x800;   // 'n': no source-file field
    inline constexpr std::int32_t KELVO_TRACE_FLAG_PID     = 0x1000;  // 'p': " pid:%u"
    inline constexpr std::int32_t KELVO_TRACE_FLAG_LOCK    = 0x2000;  // 'l': whole-file lock around every write, unbuffered
    inline constexpr std::int32_t KELVO_TRACE_FLAG_RESERVED = 0x4000; // no letter
    inline constexpr std::int32_t KELVO_TRACE_FLAG_TIME    = 0x8000;  // 'T': " %02d:%02d:%02d" local time
    inline constexpr std::int32_t KELVO_TRACE_FLAG_MODULE  = 0x10000; // 'm': " module:%s"

    // Flags after which a tab separates the message from the optional fields.
    inline constexpr std::int32_t KELVO_TRACE_FIELD_TAB_MASK = 0xE600;

    // Levels used across the system.
    inline constexpr int KELVO_TRACE_ERROR   = 1; // errors, throws and stacks
    inline constexpr int KELVO_TRACE_WARNING = 2; // warnings and notable events
    inline constexpr int KELVO_TRACE_INFO    = 3; // information
    inline constexpr int KELVO_TRACE_DETAIL  = 4; // detailed tracing

    // The trace word: level in bits 0 to 7, flags above. KELVO_TRACE_UNSET until
    // initialised. Read without a lock by every call site.
    extern std::atomic<std::int32_t> kelvo_trace_word;

    // The trace stream: null until a specification with a non-zero level has been
    // parsed, stderr when no file could be used. Never replaced or closed once set.
    extern std::atomic<std::FILE*> kelvo_trace_file;

    // Path of the open trace file; "" while the trace goes to stderr. Set once,
    // before kelvo_trace_file is published.
    extern std::atomic<const char*> kelvo_trace_path;

    // Seconds on the monotonic clock when the first non-zero specification was
    // parsed; 0.0 before. Origin of the uptime field.
    extern std::atomic<double> kelvo_trace_start;

    // Name of the TR4CE setting: the environment variable and the driver-wide
    // setting, and the name used in messages ("TR4CE").
    const char* kelvo_trace_spec_name();

    // printf-style trace line at in_level. in_function is the caller's function
    // name, in_file its source path, in_line its source line.
    void kelvo_trace(int in_level, const char* in_function, const char* in_file, int in_line,
                     const char* in_format, ...) __attribute__((format(printf, 5, 6)));

    void kelvo_vtrace(int in_level, const char* in_function, const char* in_file, int in_line,
                      const char* in_format, va_list in_args) __attribute__((format(printf, 5, 0)));

    // "Current stack trace:" followed by the call stack and the module list.
    void kelvo_tstack(int in_level, const char* in_function, const char* in_file, int in_line);

    // A heading line "(caption) [length]" and a hexadecimal and printable dump.
    void kelvo_tdump(int in_level, const char* in_function, const char* in_file, int in_line,
                     const void* in_data, std::size_t in_length, const char* in_caption);

    // The current level (bits 0 to 7 of the word), initialising first when unset.
    int kelvo_trace_level();

    // Reads TR4CE from the environment and applies it (once per process).
    void kelvo_trace_init();

    // Parses a specification (null allowed: tracing off) and applies it. A later
    // specification changes level and flags but never the stream.
    void _kelvo_trace_check(const char* in_specification);

    // Composes and writes one line without a level test. in_errnoValue is the
    // value whose symbolic name is appended after a format ending in ' ' or ':'.
    void kelvo_trace_line(const char* in_function, const char* in_file, int in_line, int in_errnoValue,
                          bool in_flush, const char* in_format, ...) __attribute__((format(printf, 6, 7)));

    void kelvo_vtrace_line(const char* in_function, const char* in_file, int in_line, int in_errnoValue,
                           bool in_flush, const char* in_format, va_list in_args)
        __attribute__((format(printf, 6, 0)));

    // Writes bytes to the trace stream; failures end the process.
    void kelvo_trace_write(const char* in_data, std::size_t in_length, bool in_flush);

    // Flushes the trace stream; in_lockHeld when the caller holds the stream.
    void kelvo_trace_flush(bool in_lockHeld);

    // Takes (true) or releases (false) the whole-file lock of the 'l' mode.
    void kelvo_trace_lock_file(bool in_lock);

    // Reports a failed trace operation on stderr and ends the process.
    [[noreturn]] void kelvo_trace_fail(const char* in_operation, const char* in_call);

    // Decimal id of the calling thread; null when it cannot be built.
    const char* GetThreadID();

    // File name (without directory) of the module holding this code; null when unknown.
    const char* GetModuleName();
}

// True while the trace is on or not yet initialised (the first call initialises).
#define KELVO_TRACE_ENABLED() \
    (::Kelvo::kelvo_trace_word.load(std::memory_order_relaxed) != 0)

// Trace a printf-style line at a level; arguments are evaluated only when tracing.
#define KELVO_TRACE(in_level, ...)                                                        \
    do                                                                                    \
    {                                                                                     \
        if (KELVO_TRACE_ENABLED())                                                        \
        {                                                                                 \
            ::Kelvo::kelvo_trace((in_level), __func__, __FILE__, __LINE__, __VA_ARGS__);  \
        }                                                                                 \
    } while (0)

#define KELVO_TSTACK(in_level)                                                            \
    do                                                                                    \
    {                                                                                     \
        if (KELVO_TRACE_ENABLED())                                                        \
        {                                                                                 \
            ::Kelvo::kelvo_tstack((in_level), __func__, __FILE__, __LINE__);              \
        }                                                                                 \
    } while (0)

#define KELVO_TDUMP(in_level, in_data, in_length, in_caption)                             \
    do                                                                                    \
    {                                                                                     \
        if (KELVO_TRACE_ENABLED())                                                        \
        {                                                                                 \
            ::Kelvo::kelvo_tdump(                                                         \
                (in_level), __func__, __FILE__, __LINE__, (in_data), (in_length), (in_caption)); \
        }                                                                                 \
    } while (0)

// The throw-site trace: "Throwing: <source text>" and the stack at level 1.
#define KELVO_TRACE_THROW(...)                                                            \
    do                                                                                    \
    {                                                                                     \
        if (KELVO_TRACE_ENABLED())                                                        \
        {                                                                                 \
            ::Kelvo::kelvo_trace(1, __func__, __FILE__, __LINE__, "Throwing: %s", #__VA_ARGS__); \
        }                                                                                 \
        if (KELVO_TRACE_ENABLED())                                                        \
        {                                                                                 \
            ::Kelvo::kelvo_tstack(1, __func__, __FILE__, __LINE__);                       \
        }                                                                                 \
    } while (0)

// Traces the throw site, then throws the expression.
#define KELVO_THROW(...)                                                                  \
    do                                                                                    \
    {                                                                                     \
        KELVO_TRACE_THROW(__VA_ARGS__);                                                   \
        throw __VA_ARGS__;                                                                \
    } while (0)

// For catch blocks that rethrow: "Rethrowing current exception" at level 1.
#define KELVO_RETHROW_TRACE()                                                             \
    do                                                                                    \
    {                                                                                     \
        if (KELVO_TRACE_ENABLED())                                                        \
        {                                                                                 \
            ::Kelvo::kelvo_trace(1, __func__, __FILE__, __LINE__, "%s", "Rethrowing current exception"); \
        }                                                                                 \
    } while (0)

// Traces and rethrows the exception being handled.
#define KELVO_RETHROW()                                                                   \
    do                                                                                    \
    {                                                                                     \
        KELVO_RETHROW_TRACE();                                                            \
        throw;                                                                            \
    } while (0)
