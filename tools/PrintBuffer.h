#pragma once

// Print buffers: growable byte buffers that start in a scratch area on the
// caller's stack and move to the heap only when a text outgrows it, or that are
// laid over a fixed area and never grow. Also the tools' formatting wrappers,
// bounded copies, the tools' fatal assertion TABORT and the stack printer.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Kelvo
{
    // PrintBuffer::flag bits; both clear means heap storage owned by the buffer.
    inline constexpr std::uint32_t PRINTBUFFER_MAPPED  = 1; // laid over a fixed area: never grows, never freed
    inline constexpr std::uint32_t PRINTBUFFER_SCRATCH = 2; // the owner's scratch area: never freed

    // Bytes of the scratch area that owners keep on their stack.
    inline constexpr std::size_t PRINTBUFFER_SCRATCH_SIZE = 1016;

    // Count argument of kelvo_vsnprintf: write as much as fits and report the cut.
    inline constexpr std::size_t KELVO_TRUNCATE = SIZE_MAX;

    // A byte buffer; the bytes [get, put) are the content, followed by a NUL at put
    // whenever room allows (not counted). Invariant: get <= put <= size.
    struct PrintBuffer
    {
        char* buf = nullptr;
        std::size_t size = 0;
        std::uint32_t flag = 0;
        std::size_t get = 0;
        std::size_t put = 0;
    };

    // A print buffer that owns a scratch area on the stack and releases any heap
    // storage it moved to when it goes out of scope.
    class StackPrintBuffer : public PrintBuffer
    {
    public:
        StackPrintBuffer();
        ~StackPrintBuffer();
        StackPrintBuffer(const StackPrintBuffer&) = delete;
        StackPrintBuffer& operator=(const StackPrintBuffer&) = delete;

        // The content [get, put) and its length.
        const char* Data() const { return buf + get; }
        std::size_t Length() const { return put - get; }

        // True while the content still lives in the scratch area.
        bool InScratch() const { return (flag & PRINTBUFFER_SCRATCH) != 0; }

    private:
        alignas(8) char m_scratch[PRINTBUFFER_SCRATCH_SIZE];
    };

    // Starts a buffer on an owner's scratch area (flag PRINTBUFFER_SCRATCH).
    void buf_init_scratch(PrintBuffer* out_buffer, char* in_scratch, std::size_t in_size);

    // Lays a buffer over a fixed area (flag PRINTBUFFER_MAPPED); it never grows.
    void buf_map(PrintBuffer* out_buffer, char* in_area, std::size_t in_size);

    // Frees heap storage (scratch and mapped storage are left alone) and clears
    // every field; errno is preserved.
    void buf_release(PrintBuffer* io_buffer);

    // Appends a formatted text at put, growing the buffer as needed.
    void buf_vprintf(PrintBuffer* io_buffer, const char* in_format, va_list in_args)
        __attribute__((format(printf, 2, 0)));
    void buf_printf(PrintBuffer* io_buffer, const char* in_format, ...) __attribute__((format(printf, 2, 3)));

    // Appends raw bytes at put, growing the buffer as needed (no NUL added).
    void buf_append(PrintBuffer* io_buffer, const void* in_data, std::size_t in_length);

    // Advances put by in_n; passing size is fatal.
    void buf_gain(PrintBuffer* io_buffer, std::size_t in_n);

    // size - put.
    std::size_t buf_left(const PrintBuffer* in_buffer);

    // Moves the content [get, put) to the start of the storage.
    void buf_compact(PrintBuffer* io_buffer);

    // Makes room for in_n more bytes after put.
    void _buf_fit(PrintBuffer* io_buffer, std::size_t in_n);

    // Bytes a format needs including its NUL; in_spaceAvailable is the room that
    // proved too small.
    std::size_t _GetNeededSpace(const char* in_format, va_list in_args, std::size_t in_spaceAvailable)
        __attribute__((format(printf, 1, 0)));

    // Bounded copies: end the process when the copy does not fit (or a pointer is
    // null with a non-zero count), after clearing the destination.
    void* kelvo_memcpy(void* out_dest, std::size_t in_destSize, const void* in_src, std::size_t in_count);
    void* kelvo_memmove(void* out_dest, std::size_t in_destSize, const void* in_src, std::size_t in_count);

    // Allocations that trace and throw std::bad_alloc on failure (size 0 may give null).
    void* MALLOC(std::size_t in_size);
    // Replaces *io_pointer on success; on failure frees it first when in_freeOnFailure.
    void REALLOC(void*& io_pointer, std::size_t in_size, bool in_freeOnFailure);

    // A formatted std::string.
    std::string format_string(const char* in_format, ...) __attribute__((format(printf, 1, 2)));
    std::string format_string_v(const char* in_format, va_list in_args) __attribute__((format(printf, 1, 0)));

    // The system message of an errno value. With in_callingFromTrace it never
    // traces and never throws.
    std::string Win32ErrorToString(int in_error, bool in_callingFromTrace);

    // Hexadecimal and printable dump of a byte range to a stream (null: stderr).
    void DumpBytes(std::FILE* in_stream, const void* in_data, std::size_t in_length, const char* in_caption);

    // Bytes per dump row, and the most characters FormatDumpRow writes.
    inline constexpr std::size_t KELVO_DUMP_ROW_BYTES = 32;
    inline constexpr std::size_t KELVO_DUMP_ROW_MAX = 2 + 33 + 1 + 32 * 3 + 1;

    // One dump row of up to 32 bytes: two blanks, each byte as itself when
    // printable or '.', blanks past the end, '|', then " %02X" per byte; an extra
    // blank goes before the 17th byte in both parts. Returns the characters
    // written (no NUL, no line end).
    std::size_t FormatDumpRow(char* out_row, const void* in_data, std::size_t in_count);

    // Prints "Current stack trace:", the stack and the module list to a stream.
    void PrintStackTrace(std::FILE* in_stream);

    // Receives each text of a stack walk: in_format with in_args; in_isFinal on the last.
    using WalkStackCallback = void (*)(void* in_context, bool in_isFinal, const char* in_format, va_list in_args);

    // Walks the call stack ("\tat 0x...") and the loaded modules, handing each text
    // to the callback.
    void WalkStackAndModules(void* in_context, WalkStackCallback in_callback);

    // Symbolic name of an error number ("EINTR"); "" for 0, "Eunknown" when unknown.
    const char* errname(int in_error);

    // C runtime wrappers.
    // Writes at most in_count characters plus a NUL into a buffer of in_size bytes.
    // Returns the number of characters, or -1 when the text was cut (errno untouched)
    // or formatting failed (errno set); in_count >= in_size (other than
    // KELVO_TRUNCATE) gives -1 with errno EINVAL. in_args is not consumed.
    int kelvo_vsnprintf(char* out_buffer, std::size_t in_size, std::size_t in_count, const char* in_format,
                        va_list in_args) __attribute__((format(printf, 4, 0)));
    // in_size 0 gives -1 with errno EINVAL.
    int kelvo_sprintf(char* out_buffer, std::size_t in_size, const char* in_format, ...)
        __attribute__((format(printf, 3, 4)));
    // Characters the format produces without the NUL; -1 on failure. in_args is not consumed.
    int kelvo_vscprintf(const char* in_format, va_list in_args) __attribute__((format(printf, 1, 0)));
    int kelvo_fprintf(std::FILE* in_stream, const char* in_format, ...) __attribute__((format(printf, 2, 3)));
    int kelvo_vfprintf(std::FILE* in_stream, const char* in_format, va_list in_args)
        __attribute__((format(printf, 2, 0)));
    // Opens a stream into out_stream; the stream, or null on failure.
    std::FILE* kelvo_fopen(std::FILE*& out_stream, const char* in_path, const char* in_mode);
    // A malloc'ed copy of an environment variable, null when absent; free() it.
    char* kelvo_dupenv(const char* in_name);
    std::string kelvo_strerror(int in_error);
    // Copies at most in_count characters (KELVO_TRUNCATE: as many as fit) and a NUL;
    // the destination, or null (destination emptied) when the copy does not fit.
    char* kelvo_strncpy(char* out_dest, std::size_t in_destSize, const char* in_src, std::size_t in_count);

    // Reports a fatal condition of the low-level tools and ends the process.
    // Lives on the stack of the failing function for the duration of the report.
    class TabortHelper
    {
    public:
        // Prints "TABORT called at <function>:<line> in <file>: " to stderr.
        TabortHelper(const char* in_function, const char* in_file, int in_line, const char* in_argumentsText,
                     bool in_traceFlag) noexcept;

        // Prints the reason to stderr and, with the trace flag, to the trace.
        void Format(const char* in_format, ...) noexcept __attribute__((format(printf, 2, 3)));
        void VFormat(const char* in_format, va_list in_args) noexcept __attribute__((format(printf, 2, 0)));

        // Prints the fallback reason when none was printed, the stack, flushes every
        // stream and ends the process with abort().
        [[noreturn]] void Abort() noexcept;

    private:
        const char* m_function;
        const char* m_file;
        int m_line;
        const char* m_argumentsText;
        bool m_traceFlag;
        bool m_written;
    };
}

// The tools' fatal assertion with its own message; in_traceFlag false where the
// caller is the trace itself, so that a failing trace never recurses into it.
#define KELVO_TABORT_IMPL(in_traceFlag, ...)                                               \
    do                                                                                     \
    {                                                                                      \
        ::Kelvo::TabortHelper kelvo_tabort_helper_(                                        \
            __func__, __FILE__, __LINE__, #__VA_ARGS__, (in_traceFlag));                   \
        try                                                                                \
        {                                                                                  \
            kelvo_tabort_helper_.Format(__VA_ARGS__);                                      \
        }                                                                                  \
        catch (...)                                                                        \
        {                                                                                  \
        /* Abort prints a line of its own when Format did not. */                           \
        }                                                                                  \
        kelvo_tabort_helper_.Abort();                                                      \
    } while (0)

#define TABORT(...) KELVO_TABORT_IMPL(true, __VA_ARGS__)
#define TABORT_NOTRACE(...) KELVO_TABORT_IMPL(false, __VA_ARGS__)

// Condition forms: "Assertion failed: %s" with the condition's source text.
#define TASSERT(in_condition)                                                              \
    do                                                                                     \
    {                                                                                      \
        if (!(in_condition))                                                               \
        {                                                                                  \
            TABORT("Assertion failed: %s", #in_condition);                                 \
        }                                                                                  \
    } while (0)

#define TASSERT_TRACE(in_traceFlag, in_condition)                                          \
    do                                                                                     \
    {                                                                                      \
        if (!(in_condition))                                                               \
        {                                                                                  \
            KELVO_TABORT_IMPL((in_traceFlag), "Assertion failed: %s", #in_condition);      \
        }                                                                                  \
    } while (0)
