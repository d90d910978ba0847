#include "tools/PrintBuffer.h"

#include "tools/ErrnoKeeper.h"
#include "tools/PlatformProbes.h"
#include "tools/kelvo_trace.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include <dlfcn.h>
#include <execinfo.h>
#include <inttypes.h>
#include <link.h>

namespace Kelvo
{
namespace
{
    // Largest text the formatting paths handle; the C library's printf family
    // reports counts as int.
    constexpr std::size_t s_maxFormatted = INT32_MAX;

    std::string QuotedFormat(const char* in_format)
    {
        std::string text("\"");
        text += (in_format != nullptr) ? in_format : "(null)";
        text += '"';
        return text;
    }

    bool IsPrintableByte(unsigned char in_byte)
    {
        // The C locale's isprint, whatever locale the application set: a row of the
        // dump always has one character per byte.
        return in_byte >= 0x20 && in_byte < 0x7F;
    }

    void EmitWalkItem(void* in_context, WalkStackCallback in_callback, bool in_isFinal, const char* in_format, ...)
        __attribute__((format(printf, 4, 5)));

    void EmitWalkItem(void* in_context, WalkStackCallback in_callback, bool in_isFinal, const char* in_format, ...)
    {
        va_list args;
        va_start(args, in_format);
        try
        {
            in_callback(in_context, in_isFinal, in_format, args);
        }
        catch (...)
        {
            va_end(args);
            throw;
        }
        va_end(args);
    }

    struct ModuleWalk
    {
        void* m_context;
        WalkStackCallback m_callback;
        std::exception_ptr m_failure;
    };

    int ReportModule(dl_phdr_info* in_info, std::size_t, void* in_walk)
    {
        ModuleWalk* walk = static_cast<ModuleWalk*>(in_walk);
        // The loaded extent of the module: its lowest to highest loaded segment.
        ElfW(Addr) low = ~static_cast<ElfW(Addr)>(0);
        ElfW(Addr) high = 0;
        for (ElfW(Half) i = 0; i < in_info->dlpi_phnum; ++i)
        {
            const ElfW(Phdr)& header = in_info->dlpi_phdr[i];
            if (header.p_type == PT_LOAD)
            {
                low = std::min(low, header.p_vaddr);
                high = std::max(high, header.p_vaddr + header.p_memsz);
            }
        }
        if (high == 0)
        {
            low = 0;
        }
        const char* path = in_info->dlpi_name;
        if (path == nullptr || path[0] == '\0')
        {
            // The main program has no name in the loader's list.
            try
            {
                path = getprogname();
            }
            catch (...)
            {
                // No name: the main program is listed without one.
                path = "";
            }
        }
        const char* slash = std::strrchr(path, '/');
        const char* name = (slash != nullptr) ? slash + 1 : path;
        try
        {
            EmitWalkItem(walk->m_context, walk->m_callback, false,
                         "\tName:\"%s\" Path:\"%s\" BaseAddress:0x%016" PRIxPTR " Size:0x%zX", name, path,
                         static_cast<std::uintptr_t>(in_info->dlpi_addr + low),
                         static_cast<std::size_t>(high - low));
        }
        catch (...)
        {
            walk->m_failure = std::current_exception();
            return 1;
        }
        return 0;
    }

    void PrintWalkItem(void* in_stream, bool, const char* in_format, va_list in_args)
    {
        StackPrintBuffer line;
        buf_vprintf(&line, in_format, in_args);
        buf_append(&line, "\n", 1);
        std::fwrite(line.Data(), line.Length(), 1, static_cast<std::FILE*>(in_stream));
    }
}

StackPrintBuffer::StackPrintBuffer()
{
    buf_init_scratch(this, m_scratch, sizeof(m_scratch));
}

StackPrintBuffer::~StackPrintBuffer()
{
    buf_release(this);
}

void buf_init_scratch(PrintBuffer* out_buffer, char* in_scratch, std::size_t in_size)
{
    out_buffer->buf = in_scratch;
    out_buffer->size = in_size;
    out_buffer->flag = PRINTBUFFER_SCRATCH;
    out_buffer->get = 0;
    out_buffer->put = 0;
    if (in_size > 0)
    {
        in_scratch[0] = '\0';
    }
}

void buf_map(PrintBuffer* out_buffer, char* in_area, std::size_t in_size)
{
    out_buffer->buf = in_area;
    out_buffer->size = in_size;
    out_buffer->flag = PRINTBUFFER_MAPPED;
    out_buffer->get = 0;
    out_buffer->put = 0;
}

void buf_release(PrintBuffer* io_buffer)
{
    ErrnoKeeper keeper;
    if ((io_buffer->flag & (PRINTBUFFER_MAPPED | PRINTBUFFER_SCRATCH)) == 0)
    {
        std::free(io_buffer->buf);
    }
    io_buffer->buf = nullptr;
    io_buffer->size = 0;
    io_buffer->flag = 0;
    io_buffer->get = 0;
    io_buffer->put = 0;
}

std::size_t buf_left(const PrintBuffer* in_buffer)
{
    return in_buffer->size - in_buffer->put;
}

void buf_gain(PrintBuffer* io_buffer, std::size_t in_n)
{
    if (in_n > io_buffer->size - io_buffer->put)
    {
        TABORT("Assertion failed: %s", "my->put + n <= my->size");
    }
    io_buffer->put += in_n;
}

void buf_compact(PrintBuffer* io_buffer)
{
    if (io_buffer->get == 0)
    {
        return;
    }
    if (io_buffer->get < io_buffer->put)
    {
        kelvo_memmove(io_buffer->buf, io_buffer->size, io_buffer->buf + io_buffer->get,
                      io_buffer->put - io_buffer->get);
    }
    io_buffer->put -= io_buffer->get;
    io_buffer->get = 0;
}

void _buf_fit(PrintBuffer* io_buffer, std::size_t in_n)
{
    if (buf_left(io_buffer) >= in_n)
    {
        return;
    }
    if ((io_buffer->flag & PRINTBUFFER_MAPPED) != 0)
    {
        KELVO_THROW(std::runtime_error("Kelvo::_buf_fit(): Cannot grow as size unalterable due to being set by buf_map*()"));
    }
    buf_compact(io_buffer);
    if (buf_left(io_buffer) >= in_n)
    {
        return;
    }
    const std::size_t put = io_buffer->put;
    if (in_n > (SIZE_MAX >> 2) - put)
    {
        KELVO_THROW(std::bad_alloc());
    }
    // The smallest power of two above ((put + n - 1) | 7): at least 8 and at least put + n.
    const std::size_t newSize = std::bit_ceil(((put + in_n - 1) | 7) + 1);
    if ((io_buffer->flag & PRINTBUFFER_SCRATCH) != 0)
    {
        char* storage = static_cast<char*>(MALLOC(newSize));
        kelvo_memcpy(storage, newSize, io_buffer->buf, put);
        io_buffer->buf = storage;
        io_buffer->flag &= ~PRINTBUFFER_SCRATCH;
    }
    else
    {
        void* storage = io_buffer->buf;
        REALLOC(storage, newSize, false);
        io_buffer->buf = static_cast<char*>(storage);
    }
    io_buffer->size = newSize;
}

std::size_t _GetNeededSpace(const char* in_format, va_list in_args, std::size_t in_spaceAvailable)
{
    const int n = kelvo_vscprintf(in_format, in_args);
    if (n < 0)
    {
        KELVO_THROW(std::runtime_error("Kelvo::buf_vprintf(): kelvo_vscprintf(" + QuotedFormat(in_format) + ") => " +
                                       std::to_string(n) + " < 0 (Failed?)"));
    }
    if (static_cast<std::size_t>(n) >= s_maxFormatted)
    {
        KELVO_THROW(std::runtime_error("Kelvo::buf_vprintf(): kelvo_vsnprintf(" + QuotedFormat(in_format) +
                                       ") needed more than INT_MAX bytes!"));
    }
    if (static_cast<std::size_t>(n) < in_spaceAvailable)
    {
        // A text that did not fit cannot need less room than was offered.
        TABORT("Assertion failed: %s", "spaceAvailable <= size");
    }
    return static_cast<std::size_t>(n) + 1;
}

void buf_vprintf(PrintBuffer* io_buffer, const char* in_format, va_list in_args)
{
    for (;;)
    {
        const std::size_t left = std::min(buf_left(io_buffer), s_maxFormatted);
        if (left != 0)
        {
            errno = 0;
            const int n = kelvo_vsnprintf(io_buffer->buf + io_buffer->put, left, left - 1, in_format, in_args);
            if (n >= 0)
            {
                buf_gain(io_buffer, static_cast<std::size_t>(n));
                return;
            }
            const int error = errno;
            if (error != 0 && error != ENOMEM)
            {
                KELVO_THROW(std::runtime_error("Kelvo::buf_vprintf(): kelvo_vsnprintf(" + QuotedFormat(in_format) +
                                               ") failed: (" + std::to_string(error) + ") " + errname(error)));
            }
            if (left == s_maxFormatted)
            {
                KELVO_THROW(std::runtime_error("Kelvo::buf_vprintf(): kelvo_vsnprintf(" + QuotedFormat(in_format) +
                                               ") needed more than INT_MAX bytes!"));
            }
        }
        if ((io_buffer->flag & PRINTBUFFER_MAPPED) != 0)
        {
            KELVO_THROW(std::runtime_error("Kelvo::buf_vprintf(): Not enough space left (" +
                                           std::to_string(buf_left(io_buffer)) +
                                           " bytes), and cannot reallocate as it was a mapped buffer!"));
        }
        const std::size_t need = _GetNeededSpace(in_format, in_args, left);
        if (buf_left(io_buffer) < need)
        {
            _buf_fit(io_buffer, need);
        }
    }
}

void buf_printf(PrintBuffer* io_buffer, const char* in_format, ...)
{
    va_list args;
    va_start(args, in_format);
    try
    {
        buf_vprintf(io_buffer, in_format, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

void buf_append(PrintBuffer* io_buffer, const void* in_data, std::size_t in_length)
{
    // One more byte keeps room for the NUL that follows a text.
    if (buf_left(io_buffer) <= in_length)
    {
        _buf_fit(io_buffer, in_length + (((io_buffer->flag & PRINTBUFFER_MAPPED) != 0) ? 0 : 1));
    }
    kelvo_memcpy(io_buffer->buf + io_buffer->put, buf_left(io_buffer), in_data, in_length);
    buf_gain(io_buffer, in_length);
    if (buf_left(io_buffer) > 0)
    {
        io_buffer->buf[io_buffer->put] = '\0';
    }
}

void* kelvo_memcpy(void* out_dest, std::size_t in_destSize, const void* in_src, std::size_t in_count)
{
    if (in_count == 0)
    {
        return out_dest;
    }
    if (out_dest != nullptr && in_src != nullptr && in_count <= in_destSize)
    {
        return std::memcpy(out_dest, in_src, in_count);
    }
    if (out_dest != nullptr)
    {
        std::memset(out_dest, 0, in_destSize);
    }
    TABORT("in_destSize = %zu < %zu = in_size_toCopy", in_destSize, in_count);
}

void* kelvo_memmove(void* out_dest, std::size_t in_destSize, const void* in_src, std::size_t in_count)
{
    if (in_count == 0)
    {
        return out_dest;
    }
    if (out_dest != nullptr && in_src != nullptr && in_count <= in_destSize)
    {
        return std::memmove(out_dest, in_src, in_count);
    }
    if (out_dest != nullptr)
    {
        std::memset(out_dest, 0, in_destSize);
    }
    TABORT("out_dest=%p in_src=%p in_sizeToCopy=%zu in_destSize=%zu", out_dest, in_src, in_count, in_destSize);
}

void* MALLOC(std::size_t in_size)
{
    void* block = std::malloc(in_size);
    if (block == nullptr && in_size != 0)
    {
        KELVO_THROW(std::bad_alloc());
    }
    return block;
}

void REALLOC(void*& io_pointer, std::size_t in_size, bool in_freeOnFailure)
{
    void* block = std::realloc(io_pointer, in_size);
    if (block != nullptr || in_size == 0)
    {
        io_pointer = block;
        return;
    }
    if (in_freeOnFailure)
    {
        std::free(io_pointer);
        io_pointer = nullptr;
    }
    KELVO_THROW(std::bad_alloc());
}

std::string format_string_v(const char* in_format, va_list in_args)
{
    if (in_format == nullptr)
    {
        TABORT("Assertion failed: %s", "fmt");
    }
    const int needed = kelvo_vscprintf(in_format, in_args);
    if (needed < 0)
    {
        KELVO_THROW(std::runtime_error("Kelvo::format_string_v(): kelvo_vscprintf failed for fmt: " +
                                       QuotedFormat(in_format)));
    }
    if (static_cast<std::size_t>(needed) >= s_maxFormatted)
    {
        KELVO_THROW(std::runtime_error(
            "Kelvo::format_string_v(): format result would exceed INT_MAX bytes for fmt: " + QuotedFormat(in_format)));
    }
    const std::size_t needed_size = static_cast<std::size_t>(needed);
    std::string text(needed_size + 1, '\0');
    const int num_bytes = kelvo_vsnprintf(text.data(), needed_size + 1, needed_size, in_format, in_args);
    if (num_bytes < 0)
    {
        KELVO_THROW(std::runtime_error("Kelvo::format_string_v(): kelvo_vsnprintf failed for fmt: " +
                                       QuotedFormat(in_format)));
    }
    if (static_cast<std::size_t>(num_bytes) != needed_size)
    {
        TABORT("Assertion failed: %s", "static_cast<size_t>(num_bytes) == needed_size");
    }
    text.resize(needed_size);
    return text;
}

std::string format_string(const char* in_format, ...)
{
    if (in_format == nullptr)
    {
        TABORT("Assertion failed: %s", "fmt");
    }
    va_list args;
    va_start(args, in_format);
    try
    {
        std::string text = format_string_v(in_format, args);
        va_end(args);
        return text;
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
}

std::string Win32ErrorToString(int in_error, bool in_callingFromTrace)
{
    char scratch[256];
    // The GNU strerror_r never fails: unknown numbers get "Unknown error N".
    const char* message = strerror_r(in_error, scratch, sizeof(scratch));
    try
    {
        return std::string(message);
    }
    catch (const std::bad_alloc&)
    {
        if (in_callingFromTrace)
        {
            TABORT_NOTRACE("Memory allocation failure");
        }
        throw;
    }
}

void DumpBytes(std::FILE* in_stream, const void* in_data, std::size_t in_length, const char* in_caption)
{
    std::FILE* stream = (in_stream != nullptr) ? in_stream : stderr;
    const unsigned char* data = static_cast<const unsigned char*>(in_data);
    char row[KELVO_DUMP_ROW_MAX + 1];
    for (std::size_t offset = 0; offset < in_length; offset += 32)
    {
        if (in_caption != nullptr && in_caption[0] != '\0')
        {
            std::fprintf(stream, "%s\t", in_caption);
        }
        std::size_t length = FormatDumpRow(row, data + offset, std::min<std::size_t>(32, in_length - offset));
        row[length++] = '\n';
        std::fwrite(row, length, 1, stream);
    }
}

std::size_t FormatDumpRow(char* out_row, const void* in_data, std::size_t in_count)
{
    static const char s_hex[] = "0123456789ABCDEF";
    const unsigned char* data = static_cast<const unsigned char*>(in_data);
    const std::size_t count = std::min<std::size_t>(in_count, KELVO_DUMP_ROW_BYTES);
    char* p = out_row;
    *p++ = ' ';
    *p++ = ' ';
    for (std::size_t i = 0; i < KELVO_DUMP_ROW_BYTES; ++i)
    {
        if (i == 16)
        {
            *p++ = ' ';
        }
        if (i < count)
        {
            *p++ = IsPrintableByte(data[i]) ? static_cast<char>(data[i]) : '.';
        }
        else
        {
            *p++ = ' ';
        }
    }
    *p++ = '|';
    for (std::size_t i = 0; i < count; ++i)
    {
        *p++ = ' ';
        if (i == 16)
        {
            *p++ = ' ';
        }
        *p++ = s_hex[data[i] >> 4];
        *p++ = s_hex[data[i] & 0x0F];
    }
    return static_cast<std::size_t>(p - out_row);
}

void WalkStackAndModules(void* in_context, WalkStackCallback in_callback)
{
    void* frames[256];
    const int count = backtrace(frames, static_cast<int>(sizeof(frames) / sizeof(frames[0])));
    for (int i = 0; i < count; ++i)
    {
        EmitWalkItem(in_context, in_callback, false, "\tat 0x%016" PRIxPTR,
                     reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    EmitWalkItem(in_context, in_callback, false, "%s", "Modules loaded in current process:");
    ModuleWalk walk{in_context, in_callback, nullptr};
    dl_iterate_phdr(&ReportModule, &walk);
    if (walk.m_failure)
    {
        std::rethrow_exception(walk.m_failure);
    }
    EmitWalkItem(in_context, in_callback, true, "%s", "<END OF MODULE LIST>");
}

void PrintStackTrace(std::FILE* in_stream)
{
    ErrnoKeeper keeper;
    std::fputs("Current stack trace:\n", in_stream);
    try
    {
        WalkStackAndModules(in_stream, &PrintWalkItem);
    }
    catch (...)
    {
        // Printing while failing anyway: the trace ends with a note instead.
        std::fputs("<stack trace incomplete: out of memory>\n", in_stream);
    }
}

const char* errname(int in_error)
{
    if (in_error == 0)
    {
        return "";
    }
    const int error = (in_error == INT_MIN) ? INT_MAX : (in_error < 0 ? -in_error : in_error);
    const char* name = strerrorname_np(error);
    return (name != nullptr) ? name : "Eunknown";
}

int kelvo_vsnprintf(char* out_buffer, std::size_t in_size, std::size_t in_count, const char* in_format,
                    va_list in_args)
{
    std::size_t count = in_count;
    if (count == KELVO_TRUNCATE && in_size != 0)
    {
        count = in_size - 1;
    }
    if (count >= in_size || out_buffer == nullptr || in_format == nullptr)
    {
        errno = EINVAL;
        return -1;
    }
    va_list args;
    va_copy(args, in_args);
    const int written = std::vsnprintf(out_buffer, count + 1, in_format, args);
    va_end(args);
    if (written < 0)
    {
        return -1;
    }
    // The C library reports the length the text needed; callers of this wrapper
    // grow their buffer when they get a negative result instead.
    if (static_cast<std::size_t>(written) > count)
    {
        return -1;
    }
    return written;
}

int kelvo_sprintf(char* out_buffer, std::size_t in_size, const char* in_format, ...)
{
    if (in_size == 0)
    {
        errno = EINVAL;
        return -1;
    }
    va_list args;
    va_start(args, in_format);
    const int written = kelvo_vsnprintf(out_buffer, in_size, KELVO_TRUNCATE, in_format, args);
    va_end(args);
    return written;
}

int kelvo_vscprintf(const char* in_format, va_list in_args)
{
    if (in_format == nullptr)
    {
        errno = EINVAL;
        return -1;
    }
    va_list args;
    va_copy(args, in_args);
    const int needed = std::vsnprintf(nullptr, 0, in_format, args);
    va_end(args);
    return (needed < 0) ? -1 : needed;
}

int kelvo_fprintf(std::FILE* in_stream, const char* in_format, ...)
{
    va_list args;
    va_start(args, in_format);
    const int written = std::vfprintf(in_stream, in_format, args);
    va_end(args);
    return written;
}

int kelvo_vfprintf(std::FILE* in_stream, const char* in_format, va_list in_args)
{
    va_list args;
    va_copy(args, in_args);
    const int written = std::vfprintf(in_stream, in_format, args);
    va_end(args);
    return written;
}

std::FILE* kelvo_fopen(std::FILE*& out_stream, const char* in_path, const char* in_mode)
{
    out_stream = std::fopen(in_path, in_mode);
    return out_stream;
}

char* kelvo_dupenv(const char* in_name)
{
    if (in_name == nullptr)
    {
        return nullptr;
    }
    const char* value = std::getenv(in_name);
    return (value != nullptr) ? strdup(value) : nullptr;
}

std::string kelvo_strerror(int in_error)
{
    char scratch[256];
    return std::string(strerror_r(in_error, scratch, sizeof(scratch)));
}

char* kelvo_strncpy(char* out_dest, std::size_t in_destSize, const char* in_src, std::size_t in_count)
{
    if (out_dest == nullptr || in_destSize == 0)
    {
        return nullptr;
    }
    if (in_src == nullptr)
    {
        out_dest[0] = '\0';
        return nullptr;
    }
    if (in_count == KELVO_TRUNCATE)
    {
        const std::size_t length = strnlen(in_src, in_destSize);
        const std::size_t copied = std::min(length, in_destSize - 1);
        std::memcpy(out_dest, in_src, copied);
        out_dest[copied] = '\0';
        // A cut text is kept but reported.
        return (copied == length) ? out_dest : nullptr;
    }
    const std::size_t length = strnlen(in_src, in_count);
    if (length >= in_destSize)
    {
        out_dest[0] = '\0';
        return nullptr;
    }
    std::memcpy(out_dest, in_src, length);
    out_dest[length] = '\0';
    return out_dest;
}

TabortHelper::TabortHelper(const char* in_function, const char* in_file, int in_line, const char* in_argumentsText,
                           bool in_traceFlag) noexcept :
    m_function(in_function),
    m_file(in_file),
    m_line(in_line),
    m_argumentsText(in_argumentsText),
    m_traceFlag(in_traceFlag),
    m_written(false)
{
    std::fprintf(stderr, "TABORT called at %s:%d in %s: ", in_function, in_line, in_file);
}

void TabortHelper::Format(const char* in_format, ...) noexcept
{
    va_list args;
    va_start(args, in_format);
    VFormat(in_format, args);
    va_end(args);
}

void TabortHelper::VFormat(const char* in_format, va_list in_args) noexcept
{
    try
    {
        std::fputs("\n\n", stderr);
        if (m_traceFlag)
        {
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
        }
        va_list printArgs;
        va_copy(printArgs, in_args);
        std::vfprintf(stderr, in_format, printArgs);
        va_end(printArgs);
        std::fputs("\n", stderr);
        m_written = true;
    }
    catch (...)
    {
        // m_written stays false, so Abort prints its own line instead.
    }
}

void TabortHelper::Abort() noexcept
{
    if (!m_written)
    {
        Format("Exception occurred while attempting to print/trace [%s]", m_argumentsText);
    }
    if (m_traceFlag)
    {
        try
        {
            kelvo_tstack(KELVO_TRACE_ERROR, m_function, m_file, m_line);
        }
        catch (...)
        {
            // The process aborts next: a trace that fails must not stop it.
        }
    }
    PrintStackTrace(stderr);
    std::fflush(nullptr);
    std::abort();
}
}
