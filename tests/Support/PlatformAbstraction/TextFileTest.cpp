/*
 * These tests check reading and writing text by lines, formatted output, file locks and reopening,
 * on real files in a temporary directory. The line-splitting cases run as a parameterised test
 * that writes raw bytes and collects lines until ReadLine answers false. The other tests write
 * through the class and compare the raw bytes on disk, or provoke a failure and look at the
 * result, the exception key or the log. Locks are probed from outside the object under test, so
 * its own view of the lock is not trusted.
 */
#include "Support/PlatformAbstraction/TextFile.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "Support/SupportTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;
using KelvoTest::CatchErrorException;
using KelvoTest::CaughtError;
using KelvoTest::LockableElsewhere;
using KelvoTest::ReadAll;
using KelvoTest::Logged;
using KelvoTest::Messages;
using KelvoTest::RecordingLogger;
using KelvoTest::TempDir;
using KelvoTest::ThrownKey;
using KelvoTest::WriteAll;

namespace
{
    // Every line ReadLine gives until it answers false; the string is empty after false.
    std::vector<std::string> ReadLines(TextFile& io_file)
    {
        std::vector<std::string> lines;
        kelvo_string line;
        while (io_file.ReadLine(line))
        {
            lines.push_back(line);
        }
        // ReadLine has to clear the string when it answers false, or a caller could take the
        // previous line for a new one.
        EXPECT_TRUE(line.empty());
        return lines;
    }

    // The attribute lets the compiler check the arguments against the format: parameter 2 is the
    // format string and the variable arguments begin at 3. It stands on a separate declaration
    // because GCC does not accept it in this place on a definition.
    std::int32_t Formatted(TextFile& io_file, const char* in_format, ...) __attribute__((format(printf, 2, 3)));

    std::int32_t Formatted(TextFile& io_file, const char* in_format, ...)
    {
        va_list args;
        va_start(args, in_format);
        std::int32_t result = 0;
        // WriteFormattedString can throw, and va_end must run in this function on either way out,
        // so the exception is caught, the list ended and the exception passed on.
        try
        {
            result = io_file.WriteFormattedString(in_format, args);
        }
        catch (...)
        {
            va_end(args);
            throw;
        }
        va_end(args);
        return result;
    }

    struct ReadLineCase
    {
        // Becomes part of the test's name, so it has to be unique within the suite and made of
        // letters and digits.
        const char* m_name;
        std::string m_content;
        std::vector<std::string> m_lines;
    };

    class TextFileReadLineTest : public testing::TestWithParam<ReadLineCase>
    {
    };

    const std::string LONG_LINE(10000, 'q');
    // With 4094 characters in front, the CR is byte 4095 and the LF byte 4096, the split that the
    // last case below is about.
    const std::string CHUNK_MINUS_ONE(4094, 'c');
}

TEST_P(TextFileReadLineTest, SplitsLinesAsWritten)
{
    const ReadLineCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "t.txt";
    WriteAll(path, c.m_content);
    TextFile file(W(path), OPENMODE_READONLY, nullptr, true, false);
    EXPECT_EQ(c.m_lines, ReadLines(file));
    // Starting with text in the string shows that ReadLine clears it itself and does not rely on
    // the caller.
    kelvo_string line = "left over";
    EXPECT_FALSE(file.ReadLine(line)) << "false again after the end";
    EXPECT_TRUE(line.empty());
}

// A line ends at LF, and a single CR directly before that LF is dropped with it. Any other CR is
// text: "\r\r\nx\n" gives "\r" and "x", and "x\r" keeps its CR because no LF follows. An LF at the
// very end opens no further line, so "a\nb\n" gives two lines, while a last line without LF still
// counts.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    TextFileReadLineTest,
    testing::Values(
        ReadLineCase{"MixedTerminators", "a\r\nb\nc", {"a", "b", "c"}},
        ReadLineCase{"EndsWithLf", "a\nb\n", {"a", "b"}},
        ReadLineCase{"Empty", "", {}},
        ReadLineCase{"CrCrLfKeepsOneCr", "\r\r\nx\n", {"\r", "x"}},
        ReadLineCase{"LoneLfIsAnEmptyLine", "\n", {""}},
        ReadLineCase{"EmptyLinesInside", "a\r\n\r\n\nb", {"a", "", "", "b"}},
        ReadLineCase{"LastLineKeepsItsCr", "x\r", {"x\r"}},
        ReadLineCase{"LongLineInOneCall", LONG_LINE + "\r\n" + "tail", {LONG_LINE, "tail"}},
        ReadLineCase{"LongLastLineWithoutLf", LONG_LINE, {LONG_LINE}},
        ReadLineCase{"CrAtTheEndOfAChunkAndLfInTheNext", CHUNK_MINUS_ONE + "\r\nz", {CHUNK_MINUS_ONE, "z"}}),
    [](const testing::TestParamInfo<ReadLineCase>& in_info) { return std::string(in_info.param.m_name); });

TEST(TextFileTest, WriteLineFormsWriteTheTextThenCrLf)
{
    kelvo_wstring::InitializeAppCharEncoding();
    TempDir dir;
    const std::string path = dir / "w.txt";
    const kelvo_wstring wide(u"gr\u00fc\u00dfe");
    {
        // The inner scope destroys the file before the test reads it back, so output still held in
        // a buffer is on disk by then.
        TextFile file(W(path), OPENMODE_WRITE_NEW, nullptr, true, false);
        file.WriteLine();
        file.WriteLine(kelvo_string("narrow"));
        file.WriteLine("c-string");
        file.WriteLine(wide);
        file.WriteLine(kelvo_string());
        // The second argument limits the length, so only "ab" is written, and unlike WriteLine
        // this adds no line end.
        file.WriteString("abc", 2);
        // The result is the number of characters written: "<42|x>" has six.
        EXPECT_EQ(6, Formatted(file, "<%d|%s>", 42, "x"));
    }
    // The wide line is expected in whatever GetAsAnsiString makes of it, so the test does not
    // depend on one particular encoding.
    EXPECT_EQ("\r\nnarrow\r\nc-string\r\n" + wide.GetAsAnsiString() + "\r\n\r\nab<42|x>", ReadAll(path));
}

TEST(TextFileTest, ReadAndWriteTheSameFile)
{
    TempDir dir;
    const std::string path = dir / "rw.txt";
    WriteAll(path, "one\r\ntwo\r\n");
    TextFile file(W(path), OPENMODE_READWRITE, nullptr, true, false);
    kelvo_string line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ("one", line);
    // The write must land right after the line just read, at byte 5, and not where read-ahead has
    // got to. "TWO" and its CR LF cover "two" and its CR LF exactly, so no old bytes remain.
    file.WriteLine("TWO");
    file.Seek(0, DIRECTION_FROM_START);
    EXPECT_EQ((std::vector<std::string>{"one", "TWO"}), ReadLines(file));
}

TEST(TextFileTest, WriteStringThrowsInEitherModeAndRestoresIt)
{
    TempDir dir;
    const std::string path = dir / "r.txt";
    WriteAll(path, "x");
    TextFile file(W(path), OPENMODE_READONLY, nullptr, true, false);
    EXPECT_EQ("BinaryFileRWError", ThrownKey([&] { file.WriteString("abc", 3); }));
    // The call throws even though the file is in the returning mode, and that mode must be in
    // force again afterwards, also when the exit was an exception.
    EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());
    EXPECT_EQ("x", ReadAll(path));
}

TEST(TextFileTest, ExtendIsRefusedInBothModes)
{
    TempDir dir;
    const std::string path = dir / "e.txt";
    WriteAll(path, "abc");
    RecordingLogger log;
    TextFile file(W(path), OPENMODE_READWRITE, &log, true, false);
    EXPECT_EQ(-1, file.Extend(100));
    file.SetErrorMode(ERRORMODE_THROW);
    // Even the throwing mode answers -1 here, so callers have to check the result in both modes.
    EXPECT_EQ(-1, file.Extend(100));
    EXPECT_TRUE(Logged(log, "LogError", "Cannot simply extend text file"));
    EXPECT_EQ(3u, file.GetSize());
}

TEST(TextFileTest, LockFileLocksByModeAndCloseReleases)
{
    TempDir dir;
    const std::string path = dir / "l.txt";
    {
        TextFile writer(W(path), OPENMODE_WRITE_NEW, nullptr, true, false);
        writer.LockFile();
        writer.WriteLine("pending");
        // The second argument asks for an exclusive lock when true and a shared one when false.
        // Not even a shared lock is to be had, so the writer's lock is exclusive.
        EXPECT_FALSE(LockableElsewhere(path, false));
        // A second LockFile on the same object throws without the throwing mode being set, and the
        // first lock stays in place until Close.
        const CaughtError error = CatchErrorException([&] { writer.LockFile(); });
        EXPECT_EQ("IOErrorWContext", error.m_key);
        EXPECT_EQ((std::vector<std::string>{path, "Kelvo::Support::TextFile::LockFile", "Already locked!"}),
                  error.m_parameters);
        writer.Close();
        EXPECT_TRUE(LockableElsewhere(path, true));
        EXPECT_EQ("pending\r\n", ReadAll(path)) << "written out before the lock went";
    }
    TextFile reader(W(path), OPENMODE_READONLY, nullptr, true, false);
    reader.LockFile();
    EXPECT_TRUE(LockableElsewhere(path, false)) << "a reader's lock is shared";
    EXPECT_FALSE(LockableElsewhere(path, true));
}

TEST(TextFileTest, AReOpenKeepsTheLockTruthful)
{
    TempDir dir;
    const std::string path = dir / "r.txt";
    TextFile file(W(path), OPENMODE_WRITE_NEW, nullptr, true, false);
    file.LockFile();
    // The writer's exclusive lock does not survive as it was: after reopening for reading, others
    // can share the file but cannot lock it exclusively.
    ASSERT_TRUE(file.ReOpen(OPENMODE_READONLY));
    EXPECT_TRUE(LockableElsewhere(path, false));
    EXPECT_FALSE(LockableElsewhere(path, true)) << "locked again, shared now that it only reads";

    // Removing the name makes the next reopening fail, because OPENMODE_READWRITE does not create
    // a missing file. The object then ends up closed, with its old handle given up.
    ASSERT_EQ(0, ::unlink(path.c_str()));
    EXPECT_FALSE(file.ReOpen(OPENMODE_READWRITE));
    EXPECT_FALSE(file.IsOpen());
    file.Close(); // no lock is left to release
}

TEST(TextFileTest, FailedOpenWithoutThrowingGivesAClosedFile)
{
    TempDir dir;
    // With false as the fourth argument a failed open does not throw, so the caller has to ask
    // IsOpen.
    TextFile file(W(dir / "missing.txt"), OPENMODE_READONLY, nullptr, false, false);
    EXPECT_FALSE(file.IsOpen());
    kelvo_string line = "x";
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_TRUE(line.empty());
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("BinaryFileNotOpen", ThrownKey([&] { file.ReadLine(line); }));
}

TEST(TextFileTest, FormattedWriteFailureEscapesTheName)
{
    TempDir dir;
    const std::string path = dir / "back\\slash \"q\".txt";
    WriteAll(path, "");
    RecordingLogger log;
    TextFile file(W(path), OPENMODE_READONLY, &log, true, false);
    const CaughtError error = CatchErrorException([&] { Formatted(file, "%s", "text"); });
    EXPECT_EQ("VFPrintFError", error.m_key);
    ASSERT_EQ(2u, error.m_parameters.size());
    // In the reported name each backslash and each double quote gains a backslash in front:
    // back\slash "q".txt becomes back\\slash \"q\".txt.
    EXPECT_EQ(dir / "back\\\\slash \\\"q\\\".txt", error.m_parameters[0]);
    EXPECT_TRUE(Logged(log, "LogError", "vfprintf("));
}
