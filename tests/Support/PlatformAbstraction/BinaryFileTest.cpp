/*
 * Runs BinaryFile against real files, nearly always in a temporary directory, and compares its
 * answers with what is on disk. The constructor's fourth argument decides whether a failed open
 * throws, and the fifth limits the file to the current user. Later operations follow the error
 * mode instead, which starts as ERRORMODE_RETURN even if the open was told to throw: a failure
 * then gives a return value and a log entry, while ERRORMODE_THROW gives an exception whose
 * message key is checked. Writes are buffered, so tests flush, close or reopen before they look at
 * written bytes through another handle.
 */
#include "Support/PlatformAbstraction/BinaryFile.h"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/SupportTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;
using KelvoTest::CatchErrorException;
using KelvoTest::CaughtError;
using KelvoTest::Exists;
using KelvoTest::PermissionsOf;
using KelvoTest::ReadAll;
using KelvoTest::Logged;
using KelvoTest::Messages;
using KelvoTest::RecordingLogger;
using KelvoTest::TempDir;
using KelvoTest::ThrownKey;
using KelvoTest::WriteAll;

namespace
{
    // Trims the text to the count that was read. A failed read (-1) and the end of the file (0)
    // both give an empty text, so tests that must tell them apart call Read themselves.
    std::string ReadText(BinaryFile& io_file, std::uint32_t in_size)
    {
        std::string text(in_size, '\0');
        const std::int64_t count = io_file.Read(ByteSpan(text.data(), in_size));
        text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return text;
    }

    // Returns the count from Write unchanged, so callers can check short or failed writes.
    std::int64_t WriteText(BinaryFile& io_file, const std::string& in_text)
    {
        return io_file.Write(ConstByteSpan(in_text.data(), static_cast<std::uint32_t>(in_text.size())));
    }

    // One row of the mode table. When m_opens is false the test returns early and the two texts go
    // unused.
    struct OpenModeCase
    {
        OpenMode m_mode;
        bool m_existsBefore;  // the file holds "old!" before the open
        bool m_opens;
        const char* m_readsAtStart; // what a read of 4 bytes at the start gives (after the open)
        const char* m_afterWrite;   // the content after writing "new" at the start; null: not written
    };

    class BinaryFileOpenModeTest : public testing::TestWithParam<OpenModeCase>
    {
    };
}

TEST_P(BinaryFileOpenModeTest, OpensCreatesTruncatesAndAppendsAsTheModeSays)
{
    const OpenModeCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "f.bin";
    if (c.m_existsBefore)
    {
        WriteAll(path, "old!");
    }
    RecordingLogger log;
    // Throwing is off, so a refused open shows in IsOpen and in the log and the test can go on to
    // check the disk.
    BinaryFile file(W(path), c.m_mode, &log, false, false);
    ASSERT_EQ(c.m_opens, file.IsOpen());
    if (!c.m_opens)
    {
        EXPECT_EQ(c.m_existsBefore, Exists(path)) << "a failed open creates nothing";
        EXPECT_TRUE(Logged(log, "LogError", "Failed to open file"));
        return;
    }
    // For OPENMODE_APPEND the file holds "old!" and yet "" is expected: the read delivers nothing,
    // and ReadText turns that into an empty text.
    EXPECT_EQ(c.m_readsAtStart, ReadText(file, 4));
    if (nullptr == c.m_afterWrite)
    {
        return;
    }
    // Back to the start after the read. In OPENMODE_READWRITE the three bytes then replace "old",
    // giving "new!"; the append modes still write at the end, giving "old!new".
    ASSERT_EQ(0, file.Seek(0, DIRECTION_FROM_START));
    EXPECT_EQ(3, WriteText(file, "new"));
    file.Flush();
    // A swap file can't be found by name, so its content is read back through the same object.
    if (OPENMODE_SWAP == c.m_mode)
    {
        EXPECT_FALSE(Exists(path)) << "a swap file has no name on disk";
        EXPECT_EQ(0, file.Seek(0, DIRECTION_FROM_START));
        EXPECT_EQ("new", ReadText(file, 10));
    }
    else
    {
        EXPECT_EQ(c.m_afterWrite, ReadAll(path));
    }
    file.Close();
    // Closing keeps an ordinary file, while a swap file is still absent from the directory.
    EXPECT_EQ(OPENMODE_SWAP != c.m_mode, Exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Modes,
    BinaryFileOpenModeTest,
    testing::Values(
        OpenModeCase{OPENMODE_READONLY, true, true, "old!", nullptr},
        OpenModeCase{OPENMODE_READONLY, false, false, "", nullptr},
        OpenModeCase{OPENMODE_WRITE_NEW, true, true, "", "new"},
        OpenModeCase{OPENMODE_WRITE_NEW, false, true, "", "new"},
        OpenModeCase{OPENMODE_APPEND, true, true, "", "old!new"},
        OpenModeCase{OPENMODE_APPEND, false, true, "", "new"},
        OpenModeCase{OPENMODE_READWRITE, true, true, "old!", "new!"},
        OpenModeCase{OPENMODE_READWRITE, false, false, "", nullptr},
        OpenModeCase{OPENMODE_READWRITE_NEW, true, true, "", "new"},
        OpenModeCase{OPENMODE_READAPPEND, true, true, "old!", "old!new"},
        OpenModeCase{OPENMODE_READAPPEND, false, true, "", "new"},
        OpenModeCase{OPENMODE_SWAP, false, true, "", "new"}));

TEST(BinaryFileTest, SwapModeRefusesAnExistingName)
{
    TempDir dir;
    const std::string path = dir / "taken.tmp";
    WriteAll(path, "keep");
    // A swap open must create its file itself. Taking over an existing name would destroy the
    // "keep" content checked next.
    EXPECT_EQ("CannotOpenFile", ThrownKey([&] { BinaryFile file(W(path), OPENMODE_SWAP, nullptr, true, true); }));
    EXPECT_EQ("keep", ReadAll(path));
}

TEST(BinaryFileTest, DescriptorsAreCloseOnExec)
{
    TempDir dir;
    BinaryFile file(W(dir / "f"), OPENMODE_WRITE_NEW, nullptr, true, false);
    // With FD_CLOEXEC set, a program started through exec does not inherit the descriptor.
    const int flags = ::fcntl(file.GetFileDescriptor(), F_GETFD);
    EXPECT_NE(0, flags & FD_CLOEXEC);
}

TEST(BinaryFileTest, OpenRefusalsThatThrowWhateverTheCallerAsked)
{
    // Both settings must throw, so a caller that asked for quiet failures still has to expect
    // exceptions for an empty name or a directory that can't be made.
    for (const bool throwOnError : {false, true})
    {
        EXPECT_EQ("InvalidFileName", ThrownKey([&] { BinaryFile f(kelvo_wstring(), OPENMODE_READONLY, nullptr, throwOnError, false); }));
        EXPECT_EQ("InvalidFileName", ThrownKey([&] { BinaryFile f(W(""), OPENMODE_WRITE_NEW, nullptr, throwOnError, false); }));

        // Only one missing level is created.
        TempDir dir;
        const CaughtError error = CatchErrorException(
            [&] { BinaryFile f(W(dir / "a/b/c.log"), OPENMODE_WRITE_NEW, nullptr, throwOnError, false); });
        EXPECT_EQ("CannotOpenFile", error.m_key);
        ASSERT_EQ(2u, error.m_parameters.size());
        // Both a and a/b are missing. The error names the directory part of the path, with its
        // trailing slash, rather than the file.
        EXPECT_EQ(dir / "a/b/", error.m_parameters[0]);
    }
}

TEST(BinaryFileTest, AnInvalidModeFailsAnAssertionBeforeOpening)
{
    TempDir dir;
    // Both values lie outside the valid modes. The failed assertion arrives as a
    // std::runtime_error, and the absent file shows that the check ran before the open.
    for (const int mode : {0, 8})
    {
        try
        {
            BinaryFile file(W(dir / "x"), static_cast<OpenMode>(mode), nullptr, false, false);
            ADD_FAILURE() << "mode " << mode << " was accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(nullptr, std::strstr(e.what(), "Invalid enum value")) << e.what();
        }
        EXPECT_FALSE(Exists(dir / "x"));
    }
}

TEST(BinaryFileTest, OpensOneMissingDirectoryLevel)
{
    TempDir dir;
    // Only "logs" is missing, which is the single level that the open will create.
    BinaryFile file(W(dir / "logs/a.log"), OPENMODE_WRITE_NEW, nullptr, true, false);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(Exists(dir / "logs/a.log"));
}

TEST(BinaryFileTest, AMissingRelativeNameIsLoggedWithTheWorkingDirectory)
{
    RecordingLogger log;
    BinaryFile file(W("no-such-dir-kelvo/missing.txt"), OPENMODE_READONLY, &log, false, false);
    EXPECT_FALSE(file.IsOpen());
    const std::vector<std::string> errors = Messages(log, "LogError");
    // The order matters: first the failed open with the system's reason, then the working
    // directory, without which a relative name says little about where the search took place.
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Failed to open file \"no-such-dir-kelvo/missing.txt\": open() Failed: "));
    EXPECT_NE(std::string::npos, errors[1].find("Current working directory: " + std::filesystem::current_path().string()));

    EXPECT_EQ("CannotOpenFile",
              ThrownKey([] { BinaryFile f(W("no-such-dir-kelvo/missing.txt"), OPENMODE_READONLY, nullptr, true, false); }));
}

TEST(BinaryFileTest, ADirectoryIsNeverOpenedAsAFile)
{
    TempDir dir;
    // OPENMODE_READONLY needs an explicit check, because POSIX lets a directory be opened for
    // reading; opening one for writing fails by itself.
    for (const OpenMode mode : {OPENMODE_READONLY, OPENMODE_READWRITE, OPENMODE_APPEND})
    {
        EXPECT_EQ("CannotOpenFileIsDir", ThrownKey([&] { BinaryFile f(W(dir.Path().string()), mode, nullptr, true, false); }))
            << ToString(mode);
        RecordingLogger log;
        BinaryFile file(W(dir.Path().string()), mode, &log, false, false);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(Logged(log, "LogError", "Failed to open file")) << ToString(mode);
    }
}

TEST(BinaryFileTest, FilesForTheCurrentUserEndWithMode0600)
{
    TempDir dir;
    // With the mask cleared, nothing but BinaryFile can bring the new file down to 0600. The mask
    // belongs to the whole process, so it is put back right after the block.
    const mode_t savedMask = ::umask(0);
    {
        BinaryFile created(W(dir / "new"), OPENMODE_WRITE_NEW, nullptr, true, true);
    }
    ::umask(savedMask);
    EXPECT_EQ(0600u, PermissionsOf(dir / "new"));

    struct Case
    {
        OpenMode m_mode;
        const char* m_content; // content afterwards
    };
    // The modes that truncate leave an empty file and the others keep "planted". In either case
    // the wide rights of the existing file must be narrowed.
    for (const Case c : {Case{OPENMODE_WRITE_NEW, ""}, Case{OPENMODE_APPEND, "planted"}, Case{OPENMODE_READWRITE, "planted"},
                         Case{OPENMODE_READWRITE_NEW, ""}, Case{OPENMODE_READAPPEND, "planted"}})
    {
        const std::string path = dir / "planted";
        WriteAll(path, "planted");
        // Set explicitly, since the rights of a freshly written file depend on the umask.
        ASSERT_EQ(0, ::chmod(path.c_str(), 0666));
        {
            BinaryFile file(W(path), c.m_mode, nullptr, true, true);
            // Checked while the file is still open, so narrowing the rights only on close would
            // not pass.
            EXPECT_EQ(0600u, PermissionsOf(path)) << ToString(c.m_mode);
        }
        EXPECT_EQ(c.m_content, ReadAll(path)) << ToString(c.m_mode);
    }

    // Reading builds no restriction.
    const std::string readable = dir / "readable";
    WriteAll(readable, "r");
    ASSERT_EQ(0, ::chmod(readable.c_str(), 0644));
    // The restriction is requested here too, but reading leaves 0644 as it was.
    BinaryFile reader(W(readable), OPENMODE_READONLY, nullptr, true, true);
    EXPECT_EQ(0644u, PermissionsOf(readable));
}

TEST(BinaryFileTest, FilesForTheCurrentUserRefuseLinksAndOtherUsersFiles)
{
    TempDir dir;
    const std::string target = dir / "target";
    WriteAll(target, "secret");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0644));
    const std::string link = dir / "link";
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));

    // OPENMODE_WRITE_NEW would empty the target if the link were followed, so the content and
    // rights of the target are both checked afterwards.
    EXPECT_EQ("CannotOpenFile", ThrownKey([&] { BinaryFile f(W(link), OPENMODE_WRITE_NEW, nullptr, true, true); }));
    EXPECT_EQ("secret", ReadAll(target));
    EXPECT_EQ(0644u, PermissionsOf(target));

    // Without the restriction a link is followed as usual.
    {
        BinaryFile followed(W(link), OPENMODE_APPEND, nullptr, true, false);
        EXPECT_TRUE(followed.IsOpen());
    }

    // Only root can give a file away. The checks above have already run by then, although
    // GoogleTest reports the test as skipped.
    if (0 != ::geteuid())
    {
        GTEST_SKIP() << "handing a file to another user needs root";
    }
    const std::string foreign = dir / "foreign";
    WriteAll(foreign, "theirs");
    ASSERT_EQ(0, ::chmod(foreign.c_str(), 0644));
    // Now owned by someone other than the root user running the test. Root could open it
    // regardless, so the refusal has to come from an ownership check in BinaryFile.
    ASSERT_EQ(0, ::chown(foreign.c_str(), 4321, 4321));
    for (const OpenMode mode : {OPENMODE_WRITE_NEW, OPENMODE_READWRITE, OPENMODE_READAPPEND})
    {
        EXPECT_EQ("CannotOpenFile", ThrownKey([&] { BinaryFile f(W(foreign), mode, nullptr, true, true); }))
            << ToString(mode);
        RecordingLogger log;
        BinaryFile quiet(W(foreign), mode, &log, false, true);
        EXPECT_FALSE(quiet.IsOpen());
        // This holds for OPENMODE_WRITE_NEW only if the owner is checked before the file is
        // truncated; truncating as part of the open would leave it empty.
        EXPECT_EQ("theirs", ReadAll(foreign)) << "never emptied";
        EXPECT_EQ(0644u, PermissionsOf(foreign)) << "rights left alone";
    }
}

namespace
{
    // A request that the checks turn down, with the log text expected in ERRORMODE_RETURN and the
    // message key expected in ERRORMODE_THROW.
    struct RefusedRequest
    {
        const char* m_name;
        bool m_nullBuffer;
        std::int64_t m_size;
        bool m_closed;
        const char* m_key;
        const char* m_logText;
    };
}

TEST(BinaryFileTest, RequestChecksRefuseOrThrowByErrorMode)
{
    // The null buffer row also has size 0, so its key shows that the buffer is checked before the
    // size.
    const RefusedRequest cases[] = {
        {"null buffer", true, 0, false, "BinaryFileRWNullBuffer", "!in_buffer on"},
        {"negative size", false, -1, false, "BinaryFileNegSize", "in_size(-1) <= 0 on"},
        {"too large", false, 4294967296LL, false, "BinaryFileRWSizeTooLarge", "in_size(4294967296) > KELVO_SIZE_MAX"},
        {"closed", false, 4, true, "BinaryFileNotOpen", "is not open!"},
    };
    TempDir dir;
    char buffer[4] = {};
    for (const RefusedRequest& c : cases)
    {
        for (const bool isForRead : {true, false})
        {
            RecordingLogger log;
            BinaryFile file(W(dir / "f"), OPENMODE_READWRITE_NEW, &log, true, false);
            if (c.m_closed)
            {
                file.Close();
            }
            const void* data = c.m_nullBuffer ? nullptr : buffer;
            // The static check is called directly so that it can be given sizes such as -1 and
            // 4294967296. It takes the error mode from the file, so the same request is refused
            // quietly here and throws after SetErrorMode.
            EXPECT_FALSE(BinaryFile::DoRWParamChecks(file, &log, data, c.m_size, isForRead, false, "NS", "Cls"))
                << c.m_name;
            EXPECT_TRUE(Logged(log, "LogError", c.m_logText)) << c.m_name;

            file.SetErrorMode(ERRORMODE_THROW);
            EXPECT_EQ(c.m_key, ThrownKey([&] {
                          BinaryFile::DoRWParamChecks(file, &log, data, c.m_size, isForRead, false, "NS", "Cls");
                      }))
                << c.m_name;
        }
    }
}

TEST(BinaryFileTest, ZeroByteTransfersAreLoggedAndMoveNothing)
{
    TempDir dir;
    // A zero size is milder than the other refused requests: even in ERRORMODE_THROW it returns 0
    // and leaves just a log entry.
    for (const ErrorMode mode : {ERRORMODE_RETURN, ERRORMODE_THROW})
    {
        RecordingLogger log;
        BinaryFile file(W(dir / "f"), OPENMODE_READWRITE_NEW, &log, true, false);
        file.SetErrorMode(mode);
        char byte = 0;
        EXPECT_EQ(0, file.Read(ByteSpan(&byte, 0)));
        EXPECT_EQ(0, file.Write(ConstByteSpan(&byte, 0)));
        EXPECT_TRUE(Logged(log, "LogError", "in_size(0) <= 0 on"));
        EXPECT_EQ(0, file.GetPosition());
    }
}

TEST(BinaryFileTest, ShortReadsAtTheEndAreNoFailureAndSeeLaterAppends)
{
    TempDir dir;
    const std::string path = dir / "f";
    WriteAll(path, std::string(30, 'x'));
    RecordingLogger log;
    BinaryFile file(W(path), OPENMODE_READONLY, &log, true, false);
    // In this mode a short read treated as a failure would throw and end the test.
    file.SetErrorMode(ERRORMODE_THROW);
    char buffer[100];
    // The file has 30 bytes, so a request for 100 returns 30 and the next one 0, which marks the
    // end and not an error.
    EXPECT_EQ(30, file.Read(ByteSpan(buffer, 100)));
    EXPECT_EQ(0, file.Read(ByteSpan(buffer, 100)));
    EXPECT_TRUE(Messages(log, "LogError").empty());

    BinaryFile writer(W(path), OPENMODE_APPEND, nullptr, true, false);
    EXPECT_EQ(2, WriteText(writer, "yz"));
    // Hands the two bytes to the system; until then they may sit in the writer's buffer, where the
    // reader can't see them.
    writer.Flush();
    // The reader has already met the end of the file. The end-of-file state of its stream must not
    // stick, or the appended bytes would never arrive.
    EXPECT_EQ("yz", ReadText(file, 100));
}

TEST(BinaryFileTest, ReadingAfterWritingContinuesAtThePosition)
{
    TempDir dir;
    const std::string path = dir / "f";
    WriteAll(path, "0123456789");
    BinaryFile file(W(path), OPENMODE_READWRITE, nullptr, true, false);
    // "ab" covers bytes 0 and 1, the read takes 2 to 4, "XY" covers 5 and 6, and the last read
    // returns byte 7. A C stream needs repositioning or a flush when switching direction; the
    // caller does neither, so BinaryFile must handle it.
    EXPECT_EQ(2, WriteText(file, "ab"));
    EXPECT_EQ("234", ReadText(file, 3));
    EXPECT_EQ(2, WriteText(file, "XY"));
    EXPECT_EQ(7, file.GetPosition());
    EXPECT_EQ("7", ReadText(file, 1));
    file.Close();
    EXPECT_EQ("ab234XY789", ReadAll(path));
}

TEST(BinaryFileTest, SeekMovesFromEveryReferencePoint)
{
    TempDir dir;
    BinaryFile file(W(dir / "f"), OPENMODE_READWRITE_NEW, nullptr, true, false);
    ASSERT_EQ(10, WriteText(file, "0123456789"));
    // The write left the position at 10, so 5 back gives 5 and 2 forward gives 7. From the end, -2
    // gives 10 - 2 = 8, and 10 forward from there gives 18.
    EXPECT_EQ(5, file.Seek(5, DIRECTION_BACKWARD));
    EXPECT_EQ(7, file.Seek(2, DIRECTION_FORWARD));
    EXPECT_EQ(1, file.Seek(1, DIRECTION_FROM_START));
    EXPECT_EQ(8, file.Seek(-2, DIRECTION_FROM_END));
    EXPECT_EQ(18, file.Seek(10, DIRECTION_FORWARD)) << "past the end is allowed";
    EXPECT_EQ(18, file.GetPosition());
    EXPECT_EQ(10u, file.GetSize()) << "the file grows only when written";

    RecordingLogger log;
    BinaryFile quiet(W(dir / "g"), OPENMODE_READWRITE_NEW, &log, true, false);
    // Moving backward negates the distance, and INT64_MIN has no positive counterpart: the largest
    // value is 9223372036854775807, one short. It must be refused before the negation overflows.
    EXPECT_EQ(-1, quiet.Seek(INT64_MIN, DIRECTION_BACKWARD));
    EXPECT_TRUE(Logged(log, "LogError", "is not supported, as the negation of -9223372036854775808"));
    // This one gets as far as fseeko, which rejects a position before the start of the file.
    EXPECT_EQ(-1, quiet.Seek(-1, DIRECTION_FROM_START));
    EXPECT_TRUE(Logged(log, "LogError", "fseeko(-1, SEEK_SET)"));

    quiet.SetErrorMode(ERRORMODE_THROW);
    const CaughtError error = CatchErrorException([&] { quiet.Seek(INT64_MIN, DIRECTION_BACKWARD); });
    EXPECT_EQ("BinaryFileSeekCannotNegateINT64MIN", error.m_key);
    EXPECT_EQ((std::vector<std::string>{"Kelvo::Support::BinaryFile", "-9223372036854775808"}), error.m_parameters);
    EXPECT_EQ("BinaryFileSeekError", ThrownKey([&] { quiet.Seek(-1, DIRECTION_FROM_START); }));
}

TEST(BinaryFileTest, ExtendGrowsLeavesThePositionAtTheStartAndNeverShrinks)
{
    TempDir dir;
    const std::string path = dir / "f";
    RecordingLogger log;
    BinaryFile file(W(path), OPENMODE_READWRITE_NEW, &log, true, false);
    ASSERT_EQ(4, WriteText(file, "abcd"));
    // Extending to the present size is allowed and returns that size.
    EXPECT_EQ(4, file.Extend(4));
    EXPECT_EQ(4u, file.GetSize());

    EXPECT_EQ(100, file.Extend(100));
    EXPECT_EQ(100u, file.GetSize());
    // The position was 4 before the call, so code that extends a file and then wants to go on
    // writing must seek back itself.
    EXPECT_EQ(0, file.GetPosition());
    // The next write lands where the position says, not at the new end.
    EXPECT_EQ(2, WriteText(file, "XY"));
    file.Flush();
    const std::string content = ReadAll(path);
    ASSERT_EQ(100u, content.size());
    EXPECT_EQ("XYcd", content.substr(0, 4));
    // The 100 - 4 = 96 added bytes read as zero.
    EXPECT_EQ(std::string(96, '\0'), content.substr(4));

    EXPECT_EQ(-1, file.Extend(50));
    EXPECT_TRUE(Logged(log, "LogError", "in_size(50) < size(100)"));
    EXPECT_EQ(-1, file.Extend(-1));
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("BinaryFileExtendTooSmall", ThrownKey([&] { file.Extend(50); }));
    EXPECT_EQ("BinaryFileNegSize", ThrownKey([&] { file.Extend(-1); }));
    // The refused calls, quiet or thrown, have not changed the size.
    EXPECT_EQ(100u, file.GetSize());
}

TEST(BinaryFileTest, ClearEmptiesAndThrowsOnAClosedFile)
{
    TempDir dir;
    const std::string path = dir / "f";
    BinaryFile file(W(path), OPENMODE_READWRITE_NEW, nullptr, true, false);
    ASSERT_EQ(5, WriteText(file, "hello"));
    file.Clear();
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_EQ(0u, file.GetSize());
    EXPECT_EQ("", ReadAll(path));
    // Clear throws on failure whatever the error mode is, and the caller's mode must be the same
    // after it, both here and after the exception below.
    EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());

    file.Close();
    const CaughtError error = CatchErrorException([&] { file.Clear(); });
    EXPECT_EQ("BinaryFileNotOpen", error.m_key);
    ASSERT_EQ(4u, error.m_parameters.size());
    // On a closed file Clear fails at its seek, so the error names Seek as the operation.
    EXPECT_EQ("Seek", error.m_parameters[2]);
    EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());
}

TEST(BinaryFileTest, FlushDoesNothingOnReadOnlyFilesAndThrowsWhenClosed)
{
    TempDir dir;
    const std::string path = dir / "f";
    WriteAll(path, "x");
    BinaryFile file(W(path), OPENMODE_READONLY, nullptr, true, false);
    EXPECT_NO_THROW(file.Flush());
    file.Close();
    EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());
    // Flush has no return value to report a failure with, so it throws even in ERRORMODE_RETURN.
    EXPECT_EQ("BinaryFileNotOpen", ThrownKey([&] { file.Flush(); }));
}

TEST(BinaryFileTest, ClosedFilesAnswerByErrorMode)
{
    TempDir dir;
    RecordingLogger log;
    BinaryFile file(W(dir / "f"), OPENMODE_WRITE_NEW, &log, true, false);
    file.Close();
    // Closing twice is allowed and has no further effect.
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(-1, file.Read(ByteSpan(buffer, 4)));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ(-1, file.Seek(0, DIRECTION_FROM_START));
    EXPECT_FALSE(file.ReOpen(OPENMODE_READONLY));
    file.SetErrorMode(ERRORMODE_THROW);
    // The calls are wrapped in functions so that one loop can expect the same key from each.
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { file.Read(ByteSpan(buffer, 4)); }, [&] { file.GetPosition(); }, [&] { file.Extend(10); },
             [&] { file.ReOpen(OPENMODE_READONLY); }})
    {
        EXPECT_EQ("BinaryFileNotOpen", ThrownKey(operation));
    }
}

TEST(BinaryFileTest, SetErrorModeRefusesOtherValues)
{
    TempDir dir;
    BinaryFile file(W(dir / "f"), OPENMODE_WRITE_NEW, nullptr, true, false);
    // The exception is thrown before the value is stored, so the earlier mode stays in force.
    EXPECT_THROW(file.SetErrorMode(static_cast<ErrorMode>(2)), InvalidArgumentException);
    EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());
}

TEST(BinaryFileTest, ReOpenSwitchesTheModeAndAFailedReOpenLeavesTheFileClosed)
{
    TempDir dir;
    const std::string path = dir / "f";
    BinaryFile file(W(path), OPENMODE_WRITE_NEW, nullptr, true, true);
    EXPECT_EQ(5, WriteText(file, "hello"));
    EXPECT_TRUE(file.IsOpenedForWrite());
    // No Flush comes before this, so ReOpen itself has to write out the buffered "hello" before
    // the old stream goes.
    ASSERT_TRUE(file.ReOpen(OPENMODE_READONLY));
    EXPECT_FALSE(file.IsOpenedForWrite());
    EXPECT_EQ("hello", ReadText(file, 10)) << "the old stream's bytes were written out";
    // Reopening may give the stream a fresh descriptor, which does not take over the flag, so it
    // has to be set again.
    EXPECT_NE(0, ::fcntl(file.GetFileDescriptor(), F_GETFD) & FD_CLOEXEC);

    // An unknown mode throws even in ERRORMODE_RETURN. It is checked before the old stream is
    // touched, which is why the file is still open afterwards.
    EXPECT_EQ("UnrecognizedOpenMode", ThrownKey([&] { file.ReOpen(static_cast<OpenMode>(9)); }));
    EXPECT_TRUE(file.IsOpen());

    ASSERT_EQ(0, ::unlink(path.c_str()));
    RecordingLogger log;
    BinaryFile gone(W(dir / "g"), OPENMODE_WRITE_NEW, &log, true, false);
    // The open descriptor keeps working after the unlink, but a reopen by name finds nothing, and
    // OPENMODE_READWRITE does not create files.
    ASSERT_EQ(0, ::unlink((dir / "g").c_str()));
    EXPECT_FALSE(gone.ReOpen(OPENMODE_READWRITE));
    // freopen closes the old stream even when it fails, so the object must count as closed from
    // then on; the read below gets -1 instead of using a dead stream.
    EXPECT_FALSE(gone.IsOpen());
    EXPECT_TRUE(Logged(log, "LogError", "reopen("));
    char buffer[2];
    EXPECT_EQ(-1, gone.Read(ByteSpan(buffer, 2)));
    EXPECT_TRUE(Logged(log, "LogError", "is not open!"));

    BinaryFile thrower(W(dir / "h"), OPENMODE_WRITE_NEW, nullptr, true, false);
    ASSERT_EQ(0, ::unlink((dir / "h").c_str()));
    thrower.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("FreopenFailed", ThrownKey([&] { thrower.ReOpen(OPENMODE_READONLY); }));
    EXPECT_FALSE(thrower.IsOpen());
}

TEST(BinaryFileTest, SwapModeFilesOnlyCloseOnDeleteAndRefuseReOpen)
{
    TempDir dir;
    RecordingLogger log;
    BinaryFile file(W(dir / "s.tmp"), OPENMODE_SWAP, &log, true, true);
    // A swap file has no name to open it by again, so the request is turned down before the stream
    // is closed, and the contents stay within reach.
    EXPECT_FALSE(file.ReOpen(OPENMODE_READWRITE));
    EXPECT_TRUE(file.IsOpen());
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("BinaryFileReOpenSwapFile", ThrownKey([&] { file.ReOpen(OPENMODE_READWRITE); }));
    // ERRORMODE_THROW is still set, so an attempt to remove the missing name, if reported as an
    // error, would fail the test here.
    file.Delete();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(BinaryFileTest, DeleteRemovesTheFileAndLogsAFailure)
{
    TempDir dir;
    const std::string path = dir / "f";
    BinaryFile file(W(path), OPENMODE_WRITE_NEW, nullptr, true, false);
    file.Delete();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(Exists(path));

    RecordingLogger log;
    BinaryFile other(W(dir / "g"), OPENMODE_WRITE_NEW, &log, true, false);
    // Takes the name away first so that the removal inside Delete fails. That is only logged, and
    // the file is closed all the same.
    ASSERT_EQ(0, ::unlink((dir / "g").c_str()));
    EXPECT_NO_THROW(other.Delete());
    EXPECT_TRUE(Logged(log, "LogError", "Failed to delete"));
    EXPECT_FALSE(other.IsOpen());
}

TEST(BinaryFileTest, WholeFileLocksHoldAgainstOtherDescriptions)
{
    TempDir dir;
    const std::string path = dir / "f";
    BinaryFile file(W(path), OPENMODE_READWRITE_NEW, nullptr, true, false);
    // True asks for an exclusive lock, which keeps out even a shared lock (false) from elsewhere.
    // The shared lock taken further down admits other shared locks but no exclusive one.
    file.LockEntireFile(true);
    EXPECT_FALSE(KelvoTest::LockableElsewhere(path, false));
    file.UnlockEntireFile(false);
    EXPECT_TRUE(KelvoTest::LockableElsewhere(path, true));

    file.LockEntireFile(false);
    EXPECT_TRUE(KelvoTest::LockableElsewhere(path, false));
    EXPECT_FALSE(KelvoTest::LockableElsewhere(path, true));
    file.UnlockEntireFile(false);

    file.Close();
    // Locking a closed file throws although the error mode is still ERRORMODE_RETURN, and so does
    // asking for its descriptor.
    const CaughtError error = CatchErrorException([&] { file.LockEntireFile(true); });
    EXPECT_EQ("IOErrorWContext", error.m_key);
    ASSERT_EQ(3u, error.m_parameters.size());
    EXPECT_EQ("Kelvo::LockEntireFile", error.m_parameters[1]);
    EXPECT_EQ("IOErrorWContext", ThrownKey([&] { file.GetFileDescriptor(); }));
}

TEST(BinaryFileTest, WritesReportTheSystemsFailure)
{
    TempDir dir;
    const std::string path = dir / "f";
    WriteAll(path, "abc");
    RecordingLogger log;
    BinaryFile file(W(path), OPENMODE_READONLY, &log, true, false);
    // The stream is read-only, so fwrite accepts nothing. In ERRORMODE_RETURN the caller gets the
    // short count 0, not -1, and has to compare it with the size requested.
    EXPECT_EQ(0, WriteText(file, "x"));
    EXPECT_TRUE(Logged(log, "LogError", "fwrite(1) returned 0"));
    file.SetErrorMode(ERRORMODE_THROW);
    const CaughtError error = CatchErrorException([&] { WriteText(file, "xy"); });
    EXPECT_EQ("BinaryFileRWError", error.m_key);
    ASSERT_EQ(4u, error.m_parameters.size());
    EXPECT_EQ("Write", error.m_parameters[0]);
    // The size requested, not the number of bytes written.
    EXPECT_EQ("2", error.m_parameters[1]);
    EXPECT_EQ("abc", ReadAll(path));
}
