/*
 * Turns a short specification into one atomic trace word and one output stream, then composes
 * diagnostic lines, stack listings and hex dumps and writes them to that stream. Level-tested
 * entry points go through kelvo_trace_level, which applies the environment's specification on
 * first use, and their output ends in WriteWithWord. Parsing runs under a mutex and publishes
 * path, stream and word in that order, while writers read these atomics without taking the mutex.
 * The stream is chosen once and kept, and later specifications change just level and flags. A
 * failed write, flush or descriptor lookup on the stream ends the process through
 * kelvo_trace_fail.
 */
#include "tools/kelvo_trace.h"

#include "tools/AsciiCase.h"
#include "tools/CurrentUserFile.h"
#include "tools/ErrnoKeeper.h"
#include "tools/LogText.h"
#include "tools/PlatformProbes.h"
#include "tools/PrintBuffer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace Kelvo
{
std::atomic<std::int32_t> kelvo_trace_word{KELVO_TRACE_UNSET};
std::atomic<std::FILE*> kelvo_trace_file{nullptr};
std::atomic<const char*> kelvo_trace_path{""};
std::atomic<double> kelvo_trace_start{0.0};

namespace
{
    // Serialises parsing of specifications, so that the stream is opened once.
    std::mutex s_specificationLock;

    // Buffer of the trace file in its 'f' mode; the stream is never closed.
    char s_streamBuffer[4096];

    struct FlagLetter
    {
        char m_letter;
        std::int32_t m_bit;
    };

    // Letters are case-sensitive: 't' adds the thread id and 'T' the local time.
    // ApplySpecification walks this table, so a new flag needs only a row here and a bit that is
    // clear of the level mask 0xFF.
    constexpr FlagLetter s_flagLetters[] = {
        {'f', KELVO_TRACE_FLAG_FLUSH}, {'s', KELVO_TRACE_FLAG_UPTIME}, {'t', KELVO_TRACE_FLAG_THREAD},
        {'n', KELVO_TRACE_FLAG_NOFILE}, {'p', KELVO_TRACE_FLAG_PID},   {'l', KELVO_TRACE_FLAG_LOCK},
        {'T', KELVO_TRACE_FLAG_TIME},  {'m', KELVO_TRACE_FLAG_MODULE},
    };

    // Lets optional texts go to a "%s" conversion, for which a null pointer is undefined
    // behaviour.
    const char* OrUnknown(const char* in_text)
    {
        return (in_text != nullptr) ? in_text : "<UNKNOWN>";
    }

    // A trace file on a network file system is refused: writes and whole-file locks
    // there may block or be unreliable.
    bool IsNetworkPath(const std::string& in_path)
    {
        // The directory is examined because the file itself may not exist yet. "/var/log/a.log"
        // gives "/var/log", "/a.log" gives "/", and "a.log" gives ".".
        const std::string::size_type slash = in_path.rfind('/');
        const std::string directory =
            (slash == std::string::npos) ? std::string(".") : (slash == 0 ? std::string("/") : in_path.substr(0, slash));
        struct statfs info;
        // A directory that cannot be queried counts as local, which leaves the decision to the
        // open that follows.
        if (statfs(directory.c_str(), &info) != 0)
        {
            return false;
        }
        // Where f_type is a signed 32-bit type, a value such as 0xFE534D42 would be negative; the
        // cast lets it match the unsigned constants.
        switch (static_cast<unsigned long>(info.f_type))
        {
            case 0x6969UL:     // NFS
            case 0x517BUL:     // SMB
            case 0xFE534D42UL: // SMB2
            case 0xFF534D42UL: // CIFS
            case 0x5346414FUL: // AFS
            case 0x73757245UL: // Coda
            case 0x564CUL:     // NCP
            case 0x00C36400UL: // Ceph
                return true;
            default:
                return false;
        }
    }

    // Opens the trace file for appending, readable and writable only by the user:
    // it can receive socket dumps and setting values.
    std::FILE* OpenTraceFile(const std::string& in_path)
    {
        // With O_APPEND each write lands at the current end of the file, so processes sharing one
        // trace file do not overwrite each other.
        const int fd = OpenForCurrentUser(in_path.c_str(), O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0)
        {
            return nullptr;
        }
        // On success the stream owns the descriptor. On failure it still belongs to this function
        // and must be closed, with errno kept across close because ApplySpecification prints the
        // reason.
        std::FILE* stream = ::fdopen(fd, "a");
        if (stream == nullptr)
        {
            ErrnoKeeper keeper;
            ::close(fd);
        }
        return stream;
    }

    // Starts a line with "name:line" and a tab; a null name becomes "?".
    void AppendFunction(PrintBuffer* io_line, const char* in_function, int in_line)
    {
        const char* function = (in_function != nullptr) ? in_function : "?";
        if (function[0] == '`')
        {
            // "`anonymous namespace'::Name" reads "::Name".
            const char* quote = std::strstr(function, "':");
            if (quote != nullptr)
            {
                function = quote + 1;
            }
        }
        buf_printf(io_line, "%s:%d\t", function, in_line);
    }

    void AppendUptime(PrintBuffer* io_line)
    {
        // Written without the C locale's decimal separator, whatever the application set.
        char text[64];
        // The field is " @" followed by seconds with five decimals: a start of 12.5 and a current
        // uptime of 14.0 give " @1.50000". If the number does not fit the buffer, the whole field
        // is left out.
        text[0] = ' ';
        text[1] = '@';
        const double seconds = GetUptimeSeconds() - kelvo_trace_start.load(std::memory_order_relaxed);
        const std::to_chars_result result =
            std::to_chars(text + 2, text + sizeof(text), seconds, std::chars_format::fixed, 5);
        if (result.ec == std::errc())
        {
            buf_append(io_line, text, static_cast<std::size_t>(result.ptr - text));
        }
    }

    // Writes bytes under the given word (its 'l' flag decides the locking).
    void WriteWithWord(std::int32_t in_word, const char* in_data, std::size_t in_length, bool in_flush)
    {
        // The acquire load pairs with the release store in ApplySpecification, so a thread that
        // sees the stream also sees its buffering set up and its path stored. Before that store
        // there is no stream and the bytes are dropped.
        std::FILE* stream = kelvo_trace_file.load(std::memory_order_acquire);
        if (stream == nullptr)
        {
            return;
        }
        // The stderr test is needed as well as the flag test, because the unset word INT32_MAX has
        // every flag bit set, this one included.
        if ((in_word & KELVO_TRACE_FLAG_LOCK) != 0 && stream != stderr)
        {
            // The whole-file lock belongs to the open file description that every
            // thread shares, so the stream's own lock orders the threads of this
            // process and the file lock the other processes.
            flockfile(stream);
            kelvo_trace_lock_file(true);
            // The data is written as one item, so the result is 1 for complete success and 0
            // otherwise. An empty write also returns 0 and would be taken for a failure, hence the
            // length test.
            if (in_length != 0 && fwrite_unlocked(in_data, in_length, 1, stream) != 1)
            {
                kelvo_trace_fail("kelvo_trace_write", "kelvo_trace_fwrite(true)");
            }
            // Flushes whatever in_flush says: bytes still buffered when the file lock is released
            // would reach the file outside it. The unlocked variants suffice because this thread
            // holds the stream.
            kelvo_trace_flush(true);
            kelvo_trace_lock_file(false);
            funlockfile(stream);
            return;
        }
        if (in_length != 0 && std::fwrite(in_data, in_length, 1, stream) != 1)
        {
            kelvo_trace_fail("kelvo_trace_write", "kelvo_trace_fwrite(false)");
        }
        if (in_flush)
        {
            kelvo_trace_flush(false);
        }
    }

    // Declared separately because GCC does not accept the attribute in this position on a
    // definition. The 7 is the position of in_format, and the 0 says that a va_list cannot be
    // checked against it.
    void VTraceLineWithWord(std::int32_t in_word, const char* in_function, const char* in_file, int in_line,
                            int in_errnoValue, bool in_flush, const char* in_format, va_list in_args)
        __attribute__((format(printf, 7, 0)));

    // Builds the complete line in memory and hands it over in one write, so lines of other threads
    // cannot land inside it. With word 0x8402 (level 2, 't' and 'T'), a format "connect failed: "
    // and errno ECONNREFUSED, the result is like "Open:42", tab, "connect failed: ECONNREFUSED",
    // tab, " 10:20:30 tid:77 net.cpp".
    void VTraceLineWithWord(std::int32_t in_word, const char* in_function, const char* in_file, int in_line,
                            int in_errnoValue, bool in_flush, const char* in_format, va_list in_args)
    {
        ErrnoKeeper keeper;
        StackPrintBuffer line;
        AppendFunction(&line, in_function, in_line);
        const char* format = (in_format != nullptr) ? in_format : "";
        const std::size_t formatLength = std::strlen(format);
        {
            // Escaped like every log line's message (AppendEscapedLogText): what it quotes
            // must not start a trace line of its own.
            StackPrintBuffer message;
            buf_vprintf(&message, format, in_args);
            const std::string escaped = EscapeLogText(std::string_view(message.Data(), message.Length()));
            buf_append(&line, escaped.data(), escaped.size());
        }
        // The format decides, not the finished message: "open failed:" gets the errno name, while
        // "%s" with an argument that ends in a colon does not.
        if (formatLength != 0 && (format[formatLength - 1] == ' ' || format[formatLength - 1] == ':'))
        {
            const char* name = errname(in_errnoValue);
            buf_append(&line, name, std::strlen(name));
        }
        // The mask 0xE600 covers uptime, thread, lock, reserved and time. With 'p' alone (0x1000)
        // no bit matches and no tab is written.
        if ((in_word & KELVO_TRACE_FIELD_TAB_MASK) != 0)
        {
            buf_append(&line, "\t", 1);
        }
        if ((in_word & KELVO_TRACE_FLAG_TIME) != 0)
        {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            if (localtime_r(&now, &local) != nullptr)
            {
                buf_printf(&line, " %02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
            }
        }
        if ((in_word & KELVO_TRACE_FLAG_UPTIME) != 0)
        {
            AppendUptime(&line);
        }
        if ((in_word & KELVO_TRACE_FLAG_THREAD) != 0)
        {
            buf_printf(&line, " tid:%s", OrUnknown(GetThreadID()));
        }
        if ((in_word & KELVO_TRACE_FLAG_PID) != 0)
        {
            buf_printf(&line, " pid:%u", static_cast<unsigned>(::getpid()));
        }
        if ((in_word & KELVO_TRACE_FLAG_MODULE) != 0)
        {
            buf_printf(&line, " module:%s", OrUnknown(GetModuleName()));
        }
        if ((in_word & KELVO_TRACE_FLAG_NOFILE) == 0)
        {
            const char* file = (in_file != nullptr) ? in_file : "?";
            const char* slash = std::strrchr(file, '/');
            buf_printf(&line, " %s", (slash != nullptr) ? slash + 1 : file);
        }
        // A null or empty format gets no newline, so the next write continues on the same line.
        if (formatLength != 0)
        {
            buf_append(&line, "\n", 1);
        }
        WriteWithWord(in_word, line.Data(), line.Length(), in_flush);
    }

    // Variadic form that takes the word as an argument. ApplySpecification needs it to announce
    // the trace before the global word is stored.
    void TraceLineWithWord(std::int32_t in_word, const char* in_function, const char* in_file, int in_line,
                           int in_errnoValue, bool in_flush, const char* in_format, ...)
        __attribute__((format(printf, 7, 8)));

    void TraceLineWithWord(std::int32_t in_word, const char* in_function, const char* in_file, int in_line,
                           int in_errnoValue, bool in_flush, const char* in_format, ...)
    {
        va_list args;
        va_start(args, in_format);
        // Composing the line builds a std::string and can throw; va_end has to run on that path
        // too.
        try
        {
            VTraceLineWithWord(in_word, in_function, in_file, in_line, in_errnoValue, in_flush, in_format, args);
        }
        catch (...)
        {
            va_end(args);
            throw;
        }
        va_end(args);
    }

    // Parses and applies a specification; s_specificationLock is held.
    void ApplySpecification(const char* in_specification)
    {
        ErrnoKeeper keeper;
        // Switching off clears only the word. A stream that is already open stays published, and a
        // later specification picks it up again.
        if (in_specification == nullptr)
        {
            kelvo_trace_word.store(0);
            return;
        }
        // Levels beyond 0 to 255 are limited to that range: the number must not
        // spill into the flag bits (a negative number would set every flag).
        const long level = std::strtol(in_specification, nullptr, 10);
        // Parsing stops at the first letter, so "3tT:x" gives 3, and text without a leading number
        // gives 0, which is off. Unclamped, 300 (0x12C) would read as level 44 with the 'f' flag
        // set.
        std::int32_t word = static_cast<std::int32_t>(std::clamp(level, 0L, 255L));
        if (word == 0)
        {
            kelvo_trace_word.store(0);
            return;
        }
        // Set only once, so uptimes stay comparable across later changes of the specification.
        if (kelvo_trace_start.load() == 0.0)
        {
            kelvo_trace_start.store(GetUptimeSeconds());
        }
        // Only the part before the first colon is searched for flags, so letters in the path do
        // not count: "2:/tmp/fast.log" sets none. Further colons belong to the path.
        const char* colon = std::strchr(in_specification, ':');
        const char* prefixEnd = (colon != nullptr) ? colon : in_specification + std::strlen(in_specification);
        for (const FlagLetter& flag : s_flagLetters)
        {
            // Order and repetition do not matter and unknown letters are ignored. "2tT" gives 2 |
            // 0x400 | 0x8000 = 0x8402.
            if (std::find(in_specification, prefixEnd, flag.m_letter) != prefixEnd)
            {
                word |= flag.m_bit;
            }
        }

        std::FILE* current = kelvo_trace_file.load(std::memory_order_acquire);
        if (current != nullptr)
        {
            // Level and flags change; the stream, its buffering and its path stay.
            if (current == stderr)
            {
                word &= ~KELVO_TRACE_FLAG_LOCK;
            }
            kelvo_trace_word.store(word);
            return;
        }

        const char* name = kelvo_trace_spec_name();
        std::FILE* stream = nullptr;
        const char* path = "";
        if (colon != nullptr)
        {
            try
            {
                std::string filePath(colon + 1);
                // "trace" becomes "trace.log" and "trace.LOG" stays as it is. The size test comes
                // first because the pointer to the last four characters would otherwise start
                // before the string.
                if (filePath.size() < 4 || !EqualsAsciiNoCase(filePath.c_str() + filePath.size() - 4, ".log"))
                {
                    filePath += ".log";
                }
                if (IsNetworkPath(filePath))
                {
                    std::fprintf(stderr, "\"%s\" is a network path for %s, reverting to stderr.\n", filePath.c_str(),
                                 name);
                }
                else
                {
                    stream = OpenTraceFile(filePath);
                    if (stream == nullptr)
                    {
                        std::fprintf(stderr, "Failed to open \"%s\" for %s, reverting to stderr: %s\n",
                                     filePath.c_str(), name, errname(errno));
                    }
                    else
                    {
                        // Never freed: the path lives as long as the stream.
                        path = strdup(filePath.c_str());
                        // Without memory for the copy the file is still used; only its name is
                        // lost to the messages of kelvo_trace_fail.
                        if (path == nullptr)
                        {
                            path = "";
                        }
                    }
                }
            }
            catch (const std::bad_alloc&)
            {
                std::fprintf(stderr, "Failed to compute filename for %s, reverting to stderr: %s\n", name,
                             errname(ENOMEM));
            }
        }
        // Reached with no stream when no path was given, the path was refused, the open failed or
        // memory ran out. The stream is shared with the rest of the process here, so the lock flag
        // is dropped.
        if (stream == nullptr)
        {
            stream = stderr;
            path = "";
            word &= ~KELVO_TRACE_FLAG_LOCK;
        }
        else if ((word & KELVO_TRACE_FLAG_LOCK) != 0)
        {
            // Buffering must be chosen before the first output on the stream, hence before it is
            // published and the announcement written. 'l' takes precedence over 'f'.
            std::setvbuf(stream, nullptr, _IONBF, 0);
        }
        else if ((word & KELVO_TRACE_FLAG_FLUSH) != 0)
        {
            std::setvbuf(stream, s_streamBuffer, _IOFBF, sizeof(s_streamBuffer));
        }
        // Stored before the stream, whose release store makes the path visible to every thread
        // that acquires the stream.
        kelvo_trace_path.store(path);
        kelvo_trace_file.store(stream, std::memory_order_release);

        // The announcement always carries time, thread and no source file.
        const std::int32_t announceWord =
            (word & ~(KELVO_TRACE_FLAG_MODULE | KELVO_TRACE_FLAG_PID | KELVO_TRACE_FLAG_UPTIME)) |
            KELVO_TRACE_FLAG_TIME | KELVO_TRACE_FLAG_NOFILE | KELVO_TRACE_FLAG_THREAD;
        // The stream must be published by now, since WriteWithWord loads it, but the word is not,
        // so announceWord is passed along. Nothing called from here may use the KELVO_TRACE
        // macros: while the word is unset they would enter kelvo_trace_init and lock the mutex
        // this thread already holds.
        TraceLineWithWord(announceWord, __func__, __FILE__, __LINE__, 0, true,
                          "Starting to trace with %s=\"%s\" from PID=%d and Module=%s", name, in_specification,
                          static_cast<int>(::getpid()), OrUnknown(GetModuleName()));
        if (stream == stderr && colon != nullptr)
        {
            TraceLineWithWord(announceWord, __func__, __FILE__, __LINE__, 0, true, "%s",
                              "Failed to open trace file, reverted to stderr");
        }
        // Stored last, so level-tested calls that wait for the first specification write after the
        // announcement. If the announcement throws, the word keeps its former value.
        kelvo_trace_word.store(word);
    }

    // Receives the rows of WalkStackAndModules. Each row carries the thread id whatever the flags
    // say, so that rows of stacks traced at the same time can be told apart, and only the final
    // row asks for a flush.
    void StackRowToTrace(void*, bool in_isFinal, const char* in_format, va_list in_args)
    {
        StackPrintBuffer row;
        buf_vprintf(&row, in_format, in_args);
        buf_printf(&row, " tid:%s\n", OrUnknown(GetThreadID()));
        kelvo_trace_write(row.Data(), row.Length(), in_isFinal);
    }
}

const char* kelvo_trace_spec_name()
{
    static const char s_name[] = "TR4CE";
    return s_name;
}

void kelvo_trace_init()
{
    ErrnoKeeper keeper;
    std::lock_guard<std::mutex> guard(s_specificationLock);
    // Several threads can see the unset word and arrive here together. The first applies the
    // specification; the others find the word set once they get the mutex.
    if (kelvo_trace_word.load() != KELVO_TRACE_UNSET)
    {
        return;
    }
    // The copy is owned here and released with std::free on both the normal and the exception
    // path.
    char* specification = kelvo_dupenv(kelvo_trace_spec_name());
    if (specification == nullptr)
    {
        // Storing 0 replaces the unset value, so the macros stop at their first test from now on.
        kelvo_trace_word.store(0);
        return;
    }
    try
    {
        ApplySpecification(specification);
    }
    catch (...)
    {
        std::free(specification);
        throw;
    }
    std::free(specification);
}

// Applies the specification whether or not one was applied before. When this runs before the first
// trace call, the word is no longer unset and kelvo_trace_init never reads the environment.
void _kelvo_trace_check(const char* in_specification)
{
    ErrnoKeeper keeper;
    std::lock_guard<std::mutex> guard(s_specificationLock);
    ApplySpecification(in_specification);
}

int kelvo_trace_level()
{
    // Without this step the unset word INT32_MAX would read as level 255 and let every message
    // through.
    if (kelvo_trace_word.load(std::memory_order_relaxed) == KELVO_TRACE_UNSET)
    {
        kelvo_trace_init();
    }
    return kelvo_trace_word.load(std::memory_order_relaxed) & KELVO_TRACE_LEVEL_MASK;
}

void kelvo_vtrace(int in_level, const char* in_function, const char* in_file, int in_line, const char* in_format,
                  va_list in_args)
{
    ErrnoKeeper keeper;
    // A message passes when its level is at or below the current one: at level 2, errors (1) and
    // warnings (2) are written and information (3) is not.
    if (kelvo_trace_level() >= in_level)
    {
        va_list args;
        // Works on a copy so that the caller's in_args is not consumed and va_end here ends only
        // the copy.
        va_copy(args, in_args);
        try
        {
            // Passes the errno captured on entry, because initialising and the level test may have
            // changed it since.
            VTraceLineWithWord(kelvo_trace_word.load(std::memory_order_relaxed), in_function, in_file, in_line,
                               keeper.Saved(), true, in_format, args);
        }
        catch (...)
        {
            va_end(args);
            throw;
        }
        va_end(args);
    }
}

void kelvo_trace(int in_level, const char* in_function, const char* in_file, int in_line, const char* in_format,
                 ...)
{
    va_list args;
    va_start(args, in_format);
    try
    {
        kelvo_vtrace(in_level, in_function, in_file, in_line, in_format, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

// Neither tests the level nor initialises, so callers do that first, as kelvo_tstack and
// kelvo_tdump do. Without a stream the line is composed and then dropped.
void kelvo_vtrace_line(const char* in_function, const char* in_file, int in_line, int in_errnoValue, bool in_flush,
                       const char* in_format, va_list in_args)
{
    va_list args;
    va_copy(args, in_args);
    try
    {
        VTraceLineWithWord(kelvo_trace_word.load(std::memory_order_relaxed), in_function, in_file, in_line,
                           in_errnoValue, in_flush, in_format, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

void kelvo_trace_line(const char* in_function, const char* in_file, int in_line, int in_errnoValue, bool in_flush,
                      const char* in_format, ...)
{
    va_list args;
    va_start(args, in_format);
    try
    {
        kelvo_vtrace_line(in_function, in_file, in_line, in_errnoValue, in_flush, in_format, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

void kelvo_trace_write(const char* in_data, std::size_t in_length, bool in_flush)
{
    WriteWithWord(kelvo_trace_word.load(std::memory_order_relaxed), in_data, in_length, in_flush);
}

void kelvo_trace_flush(bool in_lockHeld)
{
    std::FILE* stream = kelvo_trace_file.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        return;
    }
    // The unlocked flush is for callers already holding the stream, such as the 'l' path of
    // WriteWithWord; others need the locking std::fflush.
    if (in_lockHeld)
    {
        if (fflush_unlocked(stream) != 0)
        {
            kelvo_trace_fail("kelvo_trace_flush", "fflush_unlocked");
        }
    }
    else if (std::fflush(stream) != 0)
    {
        kelvo_trace_fail("kelvo_trace_flush", "fflush");
    }
}

void kelvo_trace_lock_file(bool in_lock)
{
    std::FILE* stream = kelvo_trace_file.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        return;
    }
    const int fd = fileno_unlocked(stream);
    // kelvo_trace_fail does not return, so an invalid descriptor never reaches the handle lookup
    // below.
    if (fd == -1)
    {
        kelvo_trace_fail("kelvo_trace_get_fd", "fileno");
    }
    const int handle = GetHandleFromFileDescriptor(fd, false, true);
    if (in_lock)
    {
        LockFileHandle(handle, true, true);
    }
    else
    {
        UnlockFileHandle(handle, true);
    }
}

void kelvo_trace_fail(const char* in_operation, const char* in_call)
{
    // Read before any other call can overwrite it. The report goes to stderr since the trace
    // stream is what failed, for example "kelvo_trace_write: Failed to kelvo_trace_fwrite(true)
    // with errno=28(ENOSPC) to tracefile '/tmp/a.log', aborting...".
    const int error = errno;
    const char* path = kelvo_trace_path.load();
    const bool toFile = path != nullptr && path[0] != '\0';
    std::fprintf(stderr, "%s: Failed to %s with errno=%d(%s) to %s%s%s, aborting...\n", in_operation, in_call, error,
                 errname(error), toFile ? "tracefile '" : "", toFile ? path : "stderr", toFile ? "'" : "");
    // std::abort does not promise to write out buffered streams, so all of them are flushed first.
    std::fflush(nullptr);
    std::abort();
}

void kelvo_tstack(int in_level, const char* in_function, const char* in_file, int in_line)
{
    if (kelvo_trace_level() < in_level)
    {
        return;
    }
    ErrnoKeeper keeper;
    // The heading goes through "%s" because a format ending in ':' would have an errno name
    // appended. It is not flushed; the last stack row does that.
    kelvo_trace_line(in_function, in_file, in_line, 0, false, "%s", "Current stack trace:");
    WalkStackAndModules(nullptr, &StackRowToTrace);
}

// Writes a heading and then one write per row, so output of other threads can fall between rows. A
// length of 0 gives the heading alone and in_data is not read.
void kelvo_tdump(int in_level, const char* in_function, const char* in_file, int in_line, const void* in_data,
                 std::size_t in_length, const char* in_caption)
{
    if (kelvo_trace_level() < in_level)
    {
        return;
    }
    ErrnoKeeper keeper;
    if (in_caption != nullptr && in_caption[0] != '\0')
    {
        kelvo_trace_line(in_function, in_file, in_line, 0, false, "(%s) [%zu]", in_caption, in_length);
    }
    else
    {
        kelvo_trace_line(in_function, in_file, in_line, 0, false, "[%zu]", in_length);
    }
    // Read once, so that a specification applied during the dump cannot change the row suffix or
    // the final flush halfway.
    const std::int32_t word = kelvo_trace_word.load(std::memory_order_relaxed);
    char suffix[40];
    int suffixLength = 0;
    if ((word & KELVO_TRACE_FLAG_THREAD) != 0)
    {
        suffixLength = std::snprintf(suffix, sizeof(suffix), " tid:%s\n", OrUnknown(GetThreadID()));
    }
    else
    {
        suffixLength = std::snprintf(suffix, sizeof(suffix), "\n");
    }
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative value on
    // error. Limiting it to 0 to 39 keeps the memcpy below inside suffix.
    suffixLength = std::clamp(suffixLength, 0, static_cast<int>(sizeof(suffix)) - 1);
    const unsigned char* data = static_cast<const unsigned char*>(in_data);
    char row[KELVO_DUMP_ROW_MAX + sizeof(suffix)];
    for (std::size_t offset = 0; offset < in_length; offset += KELVO_DUMP_ROW_BYTES)
    {
        // The last row takes what is left: if KELVO_DUMP_ROW_BYTES were 16, 40 bytes would give
        // rows of 16, 16 and 8.
        std::size_t length = FormatDumpRow(row, data + offset, std::min(KELVO_DUMP_ROW_BYTES, in_length - offset));
        std::memcpy(row + length, suffix, static_cast<std::size_t>(suffixLength));
        length += static_cast<std::size_t>(suffixLength);
        kelvo_trace_write(row, length, false);
    }
    // The rows were written without asking for a flush and may still sit in the 4096-byte buffer
    // of the 'f' mode.
    if ((word & KELVO_TRACE_FLAG_FLUSH) != 0)
    {
        std::FILE* stream = kelvo_trace_file.load(std::memory_order_acquire);
        if (stream != nullptr && std::fflush(stream) != 0)
        {
            kelvo_trace_fail("kelvo_trace_flush", "fflush");
        }
    }
}

// Formats the id once per thread and keeps it in thread-local storage, so the pointer must not be
// used after the thread ends. A 64-bit number needs at most 20 characters and the terminator,
// which fits in 24.
const char* GetThreadID()
{
    thread_local char s_threadText[24] = "";
    if (s_threadText[0] == '\0')
    {
        std::snprintf(s_threadText, sizeof(s_threadText), "%ld", static_cast<long>(::gettid()));
    }
    return s_threadText;
}

const char* GetModuleName()
{
    static char s_moduleText[PATH_MAX] = "";
    static std::once_flag s_once;
    // Looks up the module that contains this function's own address, which is the shared library
    // when the code is linked into one. The lookup runs once; after a failure the text stays empty
    // and every call returns null.
    std::call_once(s_once, [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetModuleName), &info) == 0 || info.dli_fname == nullptr)
        {
            std::fprintf(stderr, "GetModuleName: dladdr failed\n");
            return;
        }
        const char* slash = std::strrchr(info.dli_fname, '/');
        const char* name = (slash != nullptr) ? slash + 1 : info.dli_fname;
        std::snprintf(s_moduleText, sizeof(s_moduleText), "%s", name);
    });
    return (s_moduleText[0] != '\0') ? s_moduleText : nullptr;
}
}
