/*
 * Checks the printf-style buffers, the bounded copy and format wrappers, and the error, dump and
 * stack trace output. The growable buffer starts in a scratch area inside the object, moves to the
 * heap when text and NUL no longer fit, and grows there in powers of two; a buffer mapped over a
 * caller's array throws instead of growing. Many tests run a table of cases whose expected sizes
 * include the terminating NUL. Stream output goes to a temporary file and is read back as text.
 * Several tests hold the process-wide trace word at zero for their duration.
 */
#include "tools/PrintBuffer.h"

#include "tools/kelvo_trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <wchar.h>

using namespace Kelvo;

namespace
{
    // Keeps the process-wide trace off for a test and restores the word after it.
    class TraceOff
    {
    public:
        TraceOff() : m_saved(kelvo_trace_word.load()) { kelvo_trace_word.store(0); }
        ~TraceOff() { kelvo_trace_word.store(m_saved); }

    private:
        std::int32_t m_saved;
    };

    // Calls kelvo_vsnprintf twice on the same va_list: both must see the arguments.
    int FormatTwice(char* out_first, char* out_second, std::size_t in_size, const char* in_format, ...)
    {
        va_list args;
        va_start(args, in_format);
        const int first = kelvo_vsnprintf(out_first, in_size, KELVO_TRUNCATE, in_format, args);
        // The list is passed on without a new va_start, which works only if kelvo_vsnprintf
        // formats from a copy of it. Otherwise this second call would read past the arguments.
        const int second = kelvo_vsnprintf(out_second, in_size, KELVO_TRUNCATE, in_format, args);
        va_end(args);
        // -100 marks two differing results. It can be neither a length nor the -1 of cut text.
        return (first == second) ? first : -100;
    }

    // Turns plain arguments into the va_list that kelvo_vsnprintf takes, so that a table of cases
    // can choose size and count freely.
    int CallVsnprintf(char* out_buffer, std::size_t in_size, std::size_t in_count, const char* in_format, ...)
    {
        va_list args;
        va_start(args, in_format);
        const int result = kelvo_vsnprintf(out_buffer, in_size, in_count, in_format, args);
        va_end(args);
        return result;
    }

    // Returns all that was written to the stream. The flush and rewind are needed because C
    // forbids reading straight after writing without repositioning. The position is left at the
    // end of the file.
    std::string ReadStream(std::FILE* in_stream)
    {
        std::fflush(in_stream);
        std::rewind(in_stream);
        std::string text;
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), in_stream)) > 0)
        {
            text.append(chunk, n);
        }
        return text;
    }
}

TEST(PrintBufferTest, VsnprintfReportsCutTextAsNegative)
{
    // size is the room the callee is told about and count the most characters it may store. With
    // KELVO_TRUNCATE the size alone sets the limit: size 3 leaves room for "he" and the NUL.
    struct Case
    {
        std::size_t size;
        std::size_t count;
        int result;
        int errnoAfter;
        const char* buffer;
    };
    // Formatting "hello" (5 characters).
    const Case cases[] = {
        {16, 15, 5, 0, "hello"},
        {6, 5, 5, 0, "hello"},           // exactly fits with its NUL
        {5, 4, -1, 0, "hell"},           // cut: negative, errno untouched, text ends in a NUL
        {16, 3, -1, 0, "hel"},           // count below the size limits the text
        {6, KELVO_TRUNCATE, 5, 0, "hello"},
        {3, KELVO_TRUNCATE, -1, 0, "he"},
        {4, 4, -1, EINVAL, "xxx"},       // count must be below the size; buffer untouched
    };
    for (const Case& c : cases)
    {
        char buffer[16];
        // The fill makes an untouched buffer read as "xxx", which the rejected case expects. The
        // NUL at index 3 ends that text.
        std::memset(buffer, 'x', sizeof(buffer));
        buffer[3] = '\0';
        // Cleared for each case, since a successful call need not reset errno and the EINVAL of
        // one case would show up in the next.
        errno = 0;
        EXPECT_EQ(c.result, CallVsnprintf(buffer, c.size, c.count, "%s", "hello")) << c.size << "/" << c.count;
        EXPECT_EQ(c.errnoAfter, errno) << c.size << "/" << c.count;
        EXPECT_STREQ(c.buffer, buffer) << c.size << "/" << c.count;
    }
}

TEST(PrintBufferTest, SprintfWithSizeZeroFailsWithoutTouchingTheBuffer)
{
    char buffer[4] = {'a', 'b', 'c', '\0'};
    errno = 0;
    // Size 0 has no room even for the NUL, so the call must fail before it writes anything.
    EXPECT_EQ(-1, kelvo_sprintf(buffer, 0, "%d", 42));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_STREQ("abc", buffer);
}

TEST(PrintBufferTest, VaListIsNotConsumedByTheWrappers)
{
    char first[32];
    char second[32];
    EXPECT_EQ(9, FormatTwice(first, second, sizeof(first), "%d-%s-%c", 123, "abc", 'z'));
    EXPECT_STREQ("123-abc-z", first);
    EXPECT_STREQ("123-abc-z", second);
}

TEST(PrintBufferTest, FormattingAroundTheScratchBoundary)
{
    // inScratch tells whether the text still lies inside the object. For 5000 characters 5001
    // bytes are needed, and the next power of two is 8192.
    struct Case
    {
        std::size_t length;
        bool inScratch;
        std::size_t size;
    };
    // 1015 characters and the NUL fill the scratch area; one more moves the text
    // to the smallest power of two above (1017 - 1) | 7.
    const Case cases[] = {{0, true, 1016}, {1015, true, 1016}, {1016, false, 1024}, {5000, false, 8192}};
    for (const Case& c : cases)
    {
        const std::string text(c.length, 'q');
        StackPrintBuffer buffer;
        buf_printf(&buffer, "%s", text.c_str());
        EXPECT_EQ(c.inScratch, buffer.InScratch()) << c.length;
        EXPECT_EQ(c.size, buffer.size) << c.length;
        ASSERT_EQ(c.length, buffer.Length()) << c.length;
        EXPECT_EQ(text, std::string(buffer.Data(), buffer.Length()));
        // put stands on the NUL, which Length does not count. The next append therefore overwrites
        // it and the texts join without a gap.
        EXPECT_EQ('\0', buffer.buf[buffer.put]);
    }
}

TEST(PrintBufferTest, AppendingKeepsEarlierTextWhenTheBufferMoves)
{
    StackPrintBuffer buffer;
    const std::string first(1000, 'a');
    const std::string second(3000, 'b');
    buf_printf(&buffer, "%s", first.c_str());
    ASSERT_TRUE(buffer.InScratch());
    buf_printf(&buffer, "%s|%d", second.c_str(), 77);  // moves from the scratch area
    buf_printf(&buffer, "%s", second.c_str());         // grows on the heap
    EXPECT_FALSE(buffer.InScratch());
    EXPECT_EQ(first + second + "|77" + second, std::string(buffer.Data(), buffer.Length()));
    // The text is 1000 + 3000 + 3 + 3000 = 7003 characters. With the NUL that makes 7004 bytes,
    // rounded up to 8192.
    EXPECT_EQ(8192u, buffer.size);
}

TEST(PrintBufferTest, HeapGrowthRoundsToPowersOfTwo)
{
    // put is the number of bytes already held, n the extra room asked for and size the expected
    // allocation. The sum is rounded up to a power of two, at least 8: 1000 + 24 = 1024 fits
    // exactly, while 1000 + 25 = 1025 needs 2048.
    struct Case
    {
        std::size_t put;
        std::size_t n;
        std::size_t size;
    };
    const Case cases[] = {{0, 1, 8}, {0, 8, 8}, {0, 9, 16}, {4, 5, 16}, {8, 9, 32}, {1000, 24, 1024}, {1000, 25, 2048}};
    for (const Case& c : cases)
    {
        PrintBuffer buffer;
        // The first fit, with put still 0, makes room for the bytes to be held. Only then can put
        // be set, so that the second fit has content to carry over.
        _buf_fit(&buffer, c.put);
        // memset must not be given a null pointer, even for zero bytes, so the empty case skips
        // it.
        if (c.put != 0)
        {
            std::memset(buffer.buf, 'p', c.put);
        }
        buffer.put = c.put;
        _buf_fit(&buffer, c.n);
        EXPECT_EQ(c.size, buffer.size) << c.put << "+" << c.n;
        // Growing may move the block, so the bytes below put must have been carried along.
        EXPECT_EQ(std::string(c.put, 'p'), std::string(buffer.buf, buffer.put));
        // A plain PrintBuffer is released by hand here. The cleared pointer shows that the buffer
        // no longer refers to the old block.
        buf_release(&buffer);
        EXPECT_EQ(nullptr, buffer.buf);
    }
}

TEST(PrintBufferTest, CompactMovesContentToTheStart)
{
    StackPrintBuffer buffer;
    buf_printf(&buffer, "%s", "consumed|kept");
    // Marks "consumed|", 8 letters and the bar, as already read. Compacting drops these 9 bytes
    // and moves the other 4 to index 0.
    buffer.get = 9;
    buf_compact(&buffer);
    EXPECT_EQ(0u, buffer.get);
    EXPECT_EQ("kept", std::string(buffer.Data(), buffer.Length()));
}

TEST(PrintBufferTest, MappedBufferNeverGrows)
{
    TraceOff off;
    char area[8];
    PrintBuffer mapped;
    // The buffer only borrows the array, which must outlive it.
    buf_map(&mapped, area, sizeof(area));
    buf_printf(&mapped, "%s", "1234567");
    EXPECT_EQ("1234567", std::string(mapped.buf, mapped.put));
    // 7 characters and the NUL fill the 8 bytes. The NUL is not part of put, so one byte still
    // counts as left.
    EXPECT_EQ(1u, buf_left(&mapped));

    PrintBuffer full;
    buf_map(&full, area, sizeof(area));
    // Moving put to the end by hand leaves 0 bytes, the number the message has to report.
    full.put = sizeof(area);
    try
    {
        buf_printf(&full, "%s", "x");
        FAIL() << "a full mapped buffer must throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("Kelvo::buf_vprintf(): Not enough space left (0 bytes), and cannot reallocate as it was a "
                     "mapped buffer!",
                     e.what());
    }
    EXPECT_THROW(_buf_fit(&full, 1), std::runtime_error);
    // A refused growth must leave the buffer on the caller's array.
    EXPECT_EQ(area, full.buf);
}

TEST(PrintBufferTest, RejectedFormatThrowsWithTheErrorName)
{
    TraceOff off;
    StackPrintBuffer buffer;
    try
    {
        // A lone surrogate has no multibyte form in any locale.
        buf_printf(&buffer, "%lc", static_cast<wint_t>(0xD800));
        FAIL() << "the format must be rejected";
    }
    catch (const std::runtime_error& e)
    {
        // The number is built from EILSEQ because its value differs between platforms.
        EXPECT_EQ("Kelvo::buf_vprintf(): kelvo_vsnprintf(\"%lc\") failed: (" + std::to_string(EILSEQ) + ") EILSEQ",
                  std::string(e.what()));
    }
}

TEST(PrintBufferTest, FormatStringReturnsWholeTexts)
{
    TraceOff off;
    // Longer than the 1016-byte scratch area, so a result cut at that size would show.
    const std::string longText(5000, 'z');
    EXPECT_EQ("", format_string("%s", ""));
    EXPECT_EQ("a=1 b=two", format_string("a=%d b=%s", 1, "two"));
    EXPECT_EQ(longText + "!", format_string("%s!", longText.c_str()));
    try
    {
        format_string("%lc", static_cast<wint_t>(0xD800));
        FAIL() << "the format must be rejected";
    }
    catch (const std::runtime_error& e)
    {
        // The text is measured before it is written, so a rejected format already fails at the
        // measuring call and the message names that function.
        EXPECT_STREQ("Kelvo::format_string_v(): kelvo_vscprintf failed for fmt: \"%lc\"", e.what());
    }
}

TEST(PrintBufferTest, ErrorNames)
{
    struct Case
    {
        int error;
        const char* name;
    };
    // The sign is ignored, so -4 reads as EINTR. INT_MIN has no positive counterpart in an int and
    // must still give the fallback name, as the unknown 10004 does. Zero means no error and has an
    // empty name.
    const Case cases[] = {{0, ""},          {4, "EINTR"},      {-4, "EINTR"},         {EAGAIN, "EAGAIN"},
                          {ENOMEM, "ENOMEM"}, {ECONNRESET, "ECONNRESET"}, {10004, "Eunknown"}, {INT_MIN, "Eunknown"}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.name, errname(c.error)) << c.error;
    }
}

TEST(PrintBufferTest, ErrorTextsComeFromTheCLibrary)
{
    // The std::string on the left makes this a comparison of texts and not of addresses.
    EXPECT_EQ(std::string(std::strerror(ENOENT)), Win32ErrorToString(ENOENT, false));
    EXPECT_EQ(std::string(std::strerror(EACCES)), Win32ErrorToString(EACCES, true));
    EXPECT_EQ(std::string(std::strerror(EPIPE)), kelvo_strerror(EPIPE));
}

TEST(PrintBufferTest, BoundedCopies)
{
    char destination[4] = {'a', 'b', 'c', '\0'};
    // With a count of 0 the source may be null and the destination stays as it was.
    EXPECT_EQ(destination, kelvo_memcpy(destination, sizeof(destination), nullptr, 0));
    EXPECT_STREQ("abc", destination);
    // The 4 bytes are the three letters and the literal's own NUL.
    EXPECT_EQ(destination, kelvo_memcpy(destination, sizeof(destination), "xyz", 4));
    EXPECT_STREQ("xyz", destination);
    // Source and destination overlap: "yz" and its NUL move one place to the left, which only a
    // memmove may do.
    EXPECT_EQ(destination, kelvo_memmove(destination, sizeof(destination), destination + 1, 3));
    EXPECT_STREQ("yz", destination);
}

TEST(PrintBufferDeathTest, OversizedCopyEndsTheProcess)
{
    TraceOff off;
    char destination[4];
    // 8 bytes do not fit into 4. The call must abort before copying, and the report shows the
    // failed check with both values.
    EXPECT_DEATH(kelvo_memcpy(destination, sizeof(destination), "12345678", 8),
                 "TABORT called at kelvo_memcpy:[0-9]+ in .*PrintBuffer.cpp: .*in_destSize = 4 < 8 = in_size_toCopy");
    // buf_gain only advances put and makes no room itself, so going past the size is a caller's
    // error caught by an assertion. The buffer is static because its address leaves the lambda.
    EXPECT_DEATH(buf_gain([] {
                     static StackPrintBuffer b;
                     return static_cast<PrintBuffer*>(&b);
                 }(), PRINTBUFFER_SCRATCH_SIZE + 1),
                 "Assertion failed: my->put \\+ n <= my->size");
}

TEST(PrintBufferTest, StrncpyFollowsBoundedCopyRules)
{
    // An explicit count must leave room for the NUL. Count 5 of "abcdef" would need 6 bytes in a
    // destination of 4, so the call fails and empties it, while "ab" fits whatever the count.
    // KELVO_TRUNCATE stores what fits.
    struct Case
    {
        std::size_t count;
        const char* source;
        bool succeeds;
        const char* result;
    };
    const Case cases[] = {
        {3, "abcdef", true, "abc"},         {KELVO_TRUNCATE, "abc", true, "abc"},
        {KELVO_TRUNCATE, "abcdef", false, "abc"}, // cut to fit, reported
        {5, "abcdef", false, ""},           {5, "ab", true, "ab"},
    };
    for (const Case& c : cases)
    {
        char destination[4] = {'x', 'x', 'x', '\0'};
        char* result = kelvo_strncpy(destination, sizeof(destination), c.source, c.count);
        // Null does not imply an empty destination: after a cut with KELVO_TRUNCATE it still holds
        // "abc".
        EXPECT_EQ(c.succeeds ? destination : nullptr, result) << c.source << "/" << c.count;
        EXPECT_STREQ(c.result, destination) << c.source << "/" << c.count;
    }
}

TEST(PrintBufferTest, DupenvCopiesTheValue)
{
    ::setenv("KELVO_PRINTBUFFER_TEST", "value", 1);
    char* value = kelvo_dupenv("KELVO_PRINTBUFFER_TEST");
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("value", value);
    // The copy belongs to the caller and is released with free.
    std::free(value);
    ::unsetenv("KELVO_PRINTBUFFER_TEST");
    EXPECT_EQ(nullptr, kelvo_dupenv("KELVO_PRINTBUFFER_TEST"));
}

TEST(PrintBufferTest, DumpBytesRows)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(nullptr, stream);
    unsigned char data[40];
    for (unsigned i = 0; i < sizeof(data); ++i)
    {
        // The first four bytes are control codes, which the text column shows as dots. The rest
        // run through the alphabet: index 4 gives E, and index 26 starts again at A.
        data[i] = static_cast<unsigned char>(i < 4 ? i : 'A' + (i % 26));
    }
    DumpBytes(stream, data, sizeof(data), "cap");
    // Zero bytes print no row at all, so the label "none" must not appear in the output.
    DumpBytes(stream, data, 0, "none");
    // A row holds 32 bytes in two groups of 16, so 40 bytes give a full row and one of 8. The
    // short text column is padded to keep the bar in line.
    const std::string expected =
        "cap\t  ....EFGHIJKLMNOP QRSTUVWXYZABCDEF| 00 01 02 03 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  51 52 53 54 "
        "55 56 57 58 59 5A 41 42 43 44 45 46\n"
        "cap\t  GHIJKLMN                         | 47 48 49 4A 4B 4C 4D 4E\n";
    EXPECT_EQ(expected, ReadStream(stream));
    std::fclose(stream);
}

TEST(PrintBufferTest, StackTraceListsFramesAndModules)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(nullptr, stream);
    // Printing a trace must not disturb errno, so that a caller can still report the error that
    // led to it.
    errno = EPIPE;
    PrintStackTrace(stream);
    EXPECT_EQ(EPIPE, errno);
    const std::string text = ReadStream(stream);
    std::fclose(stream);
    // Position 0 means that nothing comes before the heading.
    EXPECT_EQ(0u, text.find("Current stack trace:\n\tat 0x"));
    EXPECT_NE(std::string::npos, text.find("\nModules loaded in current process:\n\tName:\""));
    EXPECT_NE(std::string::npos, text.find("Name:\"test_tools\" Path:\"/"));
    const std::string end = "\n<END OF MODULE LIST>\n";
    // Without this check a shorter text would make the unsigned subtraction below wrap.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(end, text.substr(text.size() - end.size()));
}

TEST(PrintBufferDeathTest, TabortWithoutTracePrintsReasonAndStack)
{
    TraceOff off;
    // The expected text shows the order of the report: place, formatted reason, stack and module
    // list.
    EXPECT_EXIT(TABORT_NOTRACE("reason %d", 42), testing::KilledBySignal(SIGABRT),
                "TABORT called at .*:[0-9]+ in .*PrintBufferTest.cpp: \n\nreason 42\nCurrent stack trace:\n.*"
                "<END OF MODULE LIST>");
}
